// Velkoran Zu renderer: the software rasteriser's entry points of the 3D
// back-end table, its z-buffer and relays, and the calls the profiler's
// overlays make. The rasteriser itself, text and sprites come with the
// software back end; until then its slots draw nothing.
#pragma once

#include "zu_types.h"

struct zu_tmaterial3d;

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

// Software back end (the table of the 3D pipeline).
void zu_render_start(void);
void zu_render_stop(void);
void zu_render_polygonshader(zu_tmaterial3d *material, int alpha, int rendermode, int flag);
void zu_render_polygonbegin(int nbpoint);
void zu_render_polygonvertex(float x, float y, float z, float red, float green, float blue, float u, float v);
void zu_render_polygonend(void);
// Presents the 2D screen through the driver.
int zu_render_flush(void);
void zu_render_clearscreen(void);

// Software z-buffer.
void zu_render_zbufferinstall(void);
void zu_render_zbufferuninstall(void);
void zu_render_zbufferreset(void);

// Relays of the pipeline for the software back end.
void zu_render_screencapture(uint16_t *buffer, int width, int height);
void zu_render_updatematerial(zu_tmaterial3d *material);
void zu_render_screentomaterial(zu_tmaterial3d *material);
