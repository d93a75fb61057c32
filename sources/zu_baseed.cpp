// Velkoran Zu base editor: state and the scene being edited.
#include "zu_baseed.h"

#include "zu_scn3d.h"

#include <cstring>

tbaseed ptr_tbaseed;

void zu_baseed_install(void)
{
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
    ptr_tbaseed.installed = 1;
}

void zu_baseed_uninstall(void)
{
    if (ptr_tbaseed.scn3d != nullptr) zu_scn3d_free(ptr_tbaseed.scn3d);
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
}

zu_tscn3d *zu_baseed_getptrscn3d(void) { return ptr_tbaseed.scn3d; }

void zu_baseed_setptrscn3d(zu_tscn3d *scene) { ptr_tbaseed.scn3d = scene; }
