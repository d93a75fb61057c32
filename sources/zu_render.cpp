// Velkoran Zu renderer: start-up and shut-down of the module.
#include "zu_render.h"

#include "zu_driver.h"
#include "zu_eng3d.h"

// The rasteriser's buffers belong to the pipeline's install; here their
// pointers only start out null.
void zu_render_install(void)
{
    zu_render_zbuffer = nullptr;
    ptr_trenderzbufscan = nullptr;
}

void zu_render_uninstall(void) { zu_render_install(); }
