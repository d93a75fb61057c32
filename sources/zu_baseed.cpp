// Velkoran Zu base editor: state record and life cycle.
#include "zu_baseed.h"

#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_scn3d.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstring>

tbaseed ptr_tbaseed;

void zu_baseed_install(void)
{
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
    ptr_tbaseed.viewmatrix = zu_eng3d_newmatrix();
    ptr_tbaseed.workmatrix = zu_eng3d_newmatrix();
    ptr_tbaseed.selectionobj3d = zu_xarray_newarray(4);
    ptr_tbaseed.cameraspeed = 16.0f;
    ptr_tbaseed.camerapos[1] = -1000.0f;
    ptr_tbaseed.camerapos[2] = 2000.0f;
    // Every later read and write of the view mode goes through this index.
    ptr_tbaseed.viewmodekey = zu_field_getkeyindex(zu_sys_getfield(), "velkoran_viewmode");
}

void zu_baseed_uninstall(void)
{
    if (ptr_tbaseed.selectionobj3d != nullptr) zu_xarray_free(ptr_tbaseed.selectionobj3d);
    if (ptr_tbaseed.viewmatrix != nullptr) zu_eng3d_freematrix(ptr_tbaseed.viewmatrix);
    if (ptr_tbaseed.workmatrix != nullptr) zu_eng3d_freematrix(ptr_tbaseed.workmatrix);
    // The scene the ground generator handed over is freed here until the
    // desktop's exit command frees the edited objects.
    if (ptr_tbaseed.scn3d != nullptr) zu_scn3d_free(ptr_tbaseed.scn3d);
    memset(&ptr_tbaseed, 0, sizeof ptr_tbaseed);
}

zu_tscn3d *zu_baseed_getptrscn3d(void) { return ptr_tbaseed.scn3d; }

void zu_baseed_setptrscn3d(zu_tscn3d *scene)
{
    ptr_tbaseed.scn3d = scene;
    ptr_tbaseed.currentobj3d = 0;
    if (ptr_tbaseed.selectionobj3d != nullptr) zu_xarray_deleteall(ptr_tbaseed.selectionobj3d);
}
