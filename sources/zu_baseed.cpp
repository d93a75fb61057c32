// Velkoran Zu base editor: state.
#include "zu_baseed.h"

#include <cstring>

tbaseed ptr_tbaseed;

void zu_baseed_install(void)
{
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
    ptr_tbaseed.installed = 1;
}

void zu_baseed_uninstall(void) { memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed); }
