// Velkoran Zu renderer: debug print line cursor.
#include "zu_render.h"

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
void zu_render_shader(int, void *, int, int, int, int, int) {}
void zu_render_sprite(float, float, float, float, float) {}
