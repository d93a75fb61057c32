// Velkoran Zu renderer. So far: install state and the calls the profiler's overlays make;
// text and sprites are drawn once fonts and the face pipeline exist.
#pragma once

#include "zu_types.h"

struct trender {
    void *zbuffer;
    void *visiblerun;
};

extern trender ptr_trender;

void zu_render_install(void);
void zu_render_uninstall(void);

void zu_render_fastprint(const char *text, int colour);
void zu_render_shader(int slot, void *material, int alpha, int red, int green, int blue, int rendermode);
void zu_render_sprite(float x, float y, float z, float width, float height);
