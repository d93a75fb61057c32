// Velkoran Zu device driver: the hardware back end of the 3D pipeline.
// Its frame, shading, vertex, texture and geometry operations come with
// the hardware renderer; until then the pipeline's table reaches these
// entry points and they draw nothing.
#include "zu_driver.h"

void zu_driver_render3dinstall(void) {}
void zu_driver_render3duninstall(void) {}
void zu_driver_render3dstart(void) {}
void zu_driver_render3dstop(void) {}
void zu_driver_render3dshader(zu_tmaterial3d *, int, int, int) {}
void zu_driver_render3dbegin(int) {}
void zu_driver_render3dvertex(float, float, float, float, float, float, float, float) {}
void zu_driver_render3dend(void) {}
void zu_driver_render3dclearscreen(void) {}
void zu_driver_render3dscreencapture(uint16_t *, int, int) {}
void zu_driver_render3dupdatematerial(zu_tmaterial3d *, uint16_t *, int, int) {}
void zu_driver_render3dscreentomaterial(zu_tmaterial3d *) {}
void zu_driver_render3dloadmaterial(int, zu_tmaterial3d *) {}
void zu_driver_render3dunloadmaterial(int, zu_tmaterial3d *) {}
