// Velkoran Zu renderer: the software rasteriser's entry points of the 3D
// back-end table, its z-buffer and relays, and the calls the profiler's
// overlays make. The rasteriser itself, text and sprites come with the
// software back end; until then its slots draw nothing.
#pragma once

#include "zu_eng3d.h"
#include "zu_types.h"

struct zu_tmaterial3d;
struct zu_twex;

struct trender {
    void *zbuffer;
    void *visiblerun;
};

extern trender ptr_trender;

void zu_render_install(void);
void zu_render_uninstall(void);

void zu_render_fastprint(const char *text, int colour);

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

// Immediate drawing (zu_render_immediate.cpp): a camera, four shader slots
// and one polygon at a time, transformed, clipped and queued like a face.
#define ZU_RENDER_NBVERTEX 256

struct trenderdirectslot {
    int32_t material; // index into the loaded material set
    int32_t alpha, red, green, blue;
    int32_t rendermode;
};

struct trenderdirect {
    int32_t mode; // 0 screen, 1 world culled, 2 world, 3 world in camera axes
    float camerax, cameray, cameraz;
    zu_teng3dmatrix cameramatrix;
    trenderdirectslot slot[4];
    int32_t currentchannel;
    int32_t nbchannel;
};

extern trenderdirect ptr_trenderdirect;

int zu_render_immediate_ginstall(zu_twex *wexclass);
int zu_render_camera(float x, float y, float z, zu_teng3dmatrix *matrix);
// A slot outside 0..3, a material index outside the loaded set (0 is always
// taken) or a mode outside 0..25 is refused (-1).
int zu_render_shader(int slot, int material, int alpha, int red, int green, int blue, int rendermode);
int zu_render_begin(int mode);
int zu_render_vertex(float x, float y, float z, float red, float green, float blue);
int zu_render_mapchannel(float u, float v);
int zu_render_end(void);
int zu_render_abort(void);
int zu_render_sprite(float x, float y, float depth, float width, float height);
int zu_render_point(float x, float y, float depth);
int zu_render_line2d(float x0, float y0, float z0, float x1, float y1, float z1);
int zu_render_line3d(float x0, float y0, float z0, float x1, float y1, float z1);
int zu_render_sphere(float x, float y, float z, float radius, int segments);
int zu_render_box(float x, float y, float z, float hx, float hy, float hz);
