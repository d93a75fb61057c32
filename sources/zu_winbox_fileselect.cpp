// Velkoran Zu window toolkit: the file selector.
#include "zu_winbox.h"

#include "zu_str.h"

void zu_winbox_fileselect(const char *, const char *, char *path, int, int)
{
    if (path == nullptr) return;
    tstr answer;
    zu_str_copy(path, zu_winbox_takeanswer(answer, (int)sizeof answer) ? answer : "");
}
