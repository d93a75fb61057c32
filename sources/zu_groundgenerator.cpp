// Velkoran Zu ground generator: state.
#include "zu_groundgenerator.h"

#include <cstring>

tgroundgenerator ptr_tgroundgenerator;

void zu_groundgenerator_install(void)
{
    memset(&ptr_tgroundgenerator, 0, sizeof ptr_tgroundgenerator);
    ptr_tgroundgenerator.installed = 1;
}

void zu_groundgenerator_uninstall(void) { memset(&ptr_tgroundgenerator, 0, sizeof ptr_tgroundgenerator); }
