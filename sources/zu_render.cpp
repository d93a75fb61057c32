// Velkoran Zu renderer: debug print line cursor.
#include "zu_render.h"

#include "zu_eng3d.h"

void zu_render_fastprint(const char *, int) { ptr_teng3d.debuglinecursor += 12; }
void zu_render_shader(int, void *, int, int, int, int, int) {}
void zu_render_sprite(float, float, float, float, float) {}
