// Velkoran Zu renderer: debug print line cursor and the software back
// end's entry points.
#include "zu_render.h"

#include "zu_driver.h"
#include "zu_eng3d.h"

trender ptr_trender;

// The z-buffer and the visible runs come with the rasteriser; until then
// install and uninstall only clear their pointers.
void zu_render_install(void)
{
    ptr_trender.zbuffer = nullptr;
    ptr_trender.visiblerun = nullptr;
}

void zu_render_uninstall(void) { zu_render_install(); }

void zu_render_fastprint(const char *, int) { ptr_teng3d.debuglinecursor += 12; }

// The rasteriser fills these; until then polygons are taken and dropped.
void zu_render_start(void) {}
void zu_render_stop(void) {}
void zu_render_polygonshader(zu_tmaterial3d *, int, int, int) {}
void zu_render_polygonbegin(int) {}
void zu_render_polygonvertex(float, float, float, float, float, float, float, float) {}
void zu_render_polygonend(void) {}
int zu_render_flush(void) { return zu_driver_screenflush2d(); }
void zu_render_clearscreen(void) {}

void zu_render_zbufferinstall(void) {}
void zu_render_zbufferuninstall(void) {}
void zu_render_zbufferreset(void) {}

void zu_render_screencapture(uint16_t *, int, int) {}
void zu_render_updatematerial(zu_tmaterial3d *) {}
void zu_render_screentomaterial(zu_tmaterial3d *) {}
