// Velkoran Zu file layer.
#include "zu_file.h"

#include <cstdio>

int zu_file_kill(const char *name)
{
    if (name == nullptr) return -1;
    return remove(name) == 0 ? 0 : -1;
}
