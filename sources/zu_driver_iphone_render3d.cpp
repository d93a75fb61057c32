// Velkoran Zu device driver: the hardware back end of the 3D pipeline.
// Its frame, shading, vertex, texture and geometry operations come with
// the hardware renderer; until then the pipeline's table reaches these
// entry points and they draw nothing.
#include "zu_driver.h"

#include "zu_mem.h"

void zu_driver_render3dinstall(void) {}
void zu_driver_render3duninstall(void)
{
    if (ptr_tdriver.render3dcapturebuffer != nullptr) zu_mem_dealloc(ptr_tdriver.render3dcapturebuffer);
    ptr_tdriver.render3dcapturebuffer = nullptr;
    ptr_tdriver.render3dcapturesize = 0;
}
void zu_driver_render3dstart(void) {}
void zu_driver_render3dstop(void) {}
void zu_driver_render3dshader(zu_tmaterial3d *, int, int, int) {}
void zu_driver_render3dbegin(int) {}
void zu_driver_render3dvertex(float, float, float, float, float, float, float, float) {}
void zu_driver_render3dend(void) {}
void zu_driver_render3dclearscreen(void) {}
