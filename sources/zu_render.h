// Velkoran Zu renderer: the software rasteriser (its entry points of the 3D
// back-end table, z-buffer, polygon set-up, span fillers, software textures
// and capture), the direct debug drawing and the calls the profiler's
// overlays make.
//
// Sources: zu_render.cpp (start-up, script bindings), zu_render_soft.cpp
// (back end, z-buffer, lines, polygon set-up), zu_render_soft_fill.cpp (span
// fillers), zu_render_soft_texture.cpp (software textures, capture),
// zu_render_debug.cpp (fast debug drawing).
#pragma once

#include "zu_eng3d.h"
#include "zu_types.h"
#include <cmath>
#include <utility>

struct zu_tmaterial3d;
struct zu_tbitmap;
struct zu_twex;

void zu_render_install(void);
void zu_render_uninstall(void);

// ---------------------------------------------------------------------------
// Software rasteriser: state.

// One run of consecutive pixels of a span that passed the depth test (first
// and last x, both inclusive).
struct trenderzbufscan {
    int32_t first;
    int32_t last;
};

// The software renderer handle of a material: kind 0 (8-bit palette
// picture, 256 x 256), 3 (RGB565, 512 x 512) or 4 (4-bit alpha and 4-bit
// channels, 512 x 512). The record owns its picture.
struct trendertexture {
    int32_t kind;
    zu_tbitmap *picture;
};

// One row of the scanline edge table: the two edges crossing it.
struct trenderedge {
    float x[2], w[2];
    float red[2], green[2], blue[2];
    float u[2], v[2];
};
static_assert(sizeof(trenderedge) == 56, "an edge row is 14 floats");

// Vertex values in slot order: x, y, w (1 / depth), red, green, blue, u, v.
enum {
    ZU_RENDER_VX,
    ZU_RENDER_VY,
    ZU_RENDER_VW,
    ZU_RENDER_VRED,
    ZU_RENDER_VGREEN,
    ZU_RENDER_VBLUE,
    ZU_RENDER_VU,
    ZU_RENDER_VV
};

struct trenderpolygon {
    zu_tmaterial3d *material;
    int32_t alpha; // 0..255
    int32_t rendermode;
    int32_t toprow;    // first row of the triangle being filled
    int32_t bottomrow; // row after its last
    int32_t nbvertex;  // received since the begin slot
    float first[8];
    float previous[8];
    // The texture record the textured fillers sample, looked up from the
    // material for each triangle.
    const trendertexture *texture;
};

extern uint32_t *zu_render_zbuffer; // 512 x depth per pixel; 0xFFFFFFFF is empty
extern trenderzbufscan *ptr_trenderzbufscan;
extern int32_t zu_render_eng3dflag; // pipeline flags at the last material load
extern trenderpolygon ptr_trenderpolygon;

// Ordered dither (red and blue, then green) and the Bayer sub-texel offsets
// for 512- and 256-texel textures: [y & 3][column].
extern const int32_t zu_render_ditheringmatrix[2][4][4];
extern const int32_t zu_render_bilinearmatrix32[4][4];
extern const int32_t zu_render_bilinearmatrix8[4][4];

// ---------------------------------------------------------------------------
// Software back end (the table of the 3D pipeline).

// Frame start: also checks that the screen still has the size the z-buffer,
// run list and edge table were made for; while it does not, nothing is drawn.
void zu_render_start(void);
void zu_render_stop(void);
void zu_render_polygonshader(zu_tmaterial3d *material, int alpha, int rendermode, int flag);
void zu_render_polygonbegin(int nbpoint);
void zu_render_polygonvertex(float x, float y, float z, float red, float green, float blue, float u, float v);
void zu_render_polygonend(void);
// Walks one edge (a and b: x, y, w, red, green, blue, u, v) into side of the
// edge table from row rowa to row rowb.
void zu_render_polygonline(const float *a, int rowa, const float *b, int rowb, int side);
// Presents the 2D screen through the driver.
int zu_render_flush(void);
void zu_render_clearscreen(void);

// Software z-buffer.
void zu_render_zbufferinstall(void);
void zu_render_zbufferuninstall(void);
void zu_render_zbufferreset(void);
// Depth-test pixels firstx .. lastx of row y; the runs that pass go to the
// run list, their count is returned. The read-only form stores no depth.
int zu_render_zbufferspan(int firstx, float w0, int lastx, float w1, int y);
int zu_render_zbufferspanreadonly(int firstx, float w0, int lastx, float w1, int y);
// One depth-tested line (the wire render mode); colour channels 0..255.
void zu_render_wire16(float x0, float y0, float w0, float x1, float y1, float w1, int red, int green, int blue);

// Span fillers, one per render mode and texel width. They fill the rows
// toprow .. bottomrow - 1 of the edge table for the polygon state.
void zu_render_flat16(void);
void zu_render_flattrans16(void);
void zu_render_flatadd16(void);
void zu_render_flatsub16(void);
void zu_render_flatmul16(void);
void zu_render_gour16(void);
void zu_render_gourtrans16(void);
void zu_render_gouradd16(void);
void zu_render_goursub16(void);
void zu_render_gourmul16(void);
#define ZU_RENDER_TEXTUREDFILLERS(width)                                                                               \
    void zu_render_map##width(void);                                                                                   \
    void zu_render_maptrans##width(void);                                                                              \
    void zu_render_mapadd##width(void);                                                                                \
    void zu_render_mapsub##width(void);                                                                                \
    void zu_render_mapmul##width(void);                                                                                \
    void zu_render_gourmap##width(void);                                                                               \
    void zu_render_gourmaptrans##width(void);                                                                          \
    void zu_render_gourmapadd##width(void);                                                                            \
    void zu_render_gourmapsub##width(void);                                                                            \
    void zu_render_gourmapmul##width(void);
ZU_RENDER_TEXTUREDFILLERS(16)
ZU_RENDER_TEXTUREDFILLERS(12)
ZU_RENDER_TEXTUREDFILLERS(8)
#undef ZU_RENDER_TEXTUREDFILLERS
void zu_render_mapbinary12(void);
void zu_render_mapbinary8(void);
void zu_render_mapalpha12(void);
void zu_render_mapalpha8(void);
void zu_render_gourmapbinary12(void);
void zu_render_gourmapbinary8(void);
void zu_render_gourmapalpha12(void);
void zu_render_gourmapalpha8(void);
// A 16-bit texel has no alpha: these modes are the same operation as another.
inline constexpr void (&zu_render_mapbinary16)(void) = zu_render_map16;
inline constexpr void (&zu_render_mapalpha16)(void) = zu_render_maptrans16;
inline constexpr void (&zu_render_gourmapbinary16)(void) = zu_render_gourmap16;
inline constexpr void (&zu_render_gourmapalpha16)(void) = zu_render_gourmaptrans16;
// The filler of a render mode and texel width (16, 12 or 8), null for none.
void (*zu_render_getfiller(int rendermode, int texelwidth))(void);

// Software textures and capture.
// The software texture record of a material (its renderer handle), or null.
const trendertexture *zu_render_gettexture(zu_tmaterial3d *material);
void zu_render_loadmaterial(int count, zu_tmaterial3d *materials);
void zu_render_unloadmaterial(int count, zu_tmaterial3d *materials);
void zu_render_screencapture(uint16_t *buffer, int width, int height);
void zu_render_updatematerial(zu_tmaterial3d *material);
void zu_render_screentomaterial(zu_tmaterial3d *material);

// ---------------------------------------------------------------------------
// Direct debug drawing: straight into the screen buffer, no depth, no
// blending. 2D coordinates are relative to the clip window's top-left
// corner; the 3D forms project through the camera given with each call.

int zu_render_ginstall(zu_twex *wexclass);
void zu_render_fastpoint2d(float x, float y, int colour);
void zu_render_fastpoint3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z, int colour);
void zu_render_fastline2d(float x0, float y0, float x1, float y1, int colour);
// Many lines in order, each as zu_render_fastline2d draws it.
struct zu_trenderline2d {
    float x0, y0, x1, y1;
    int colour;
};
void zu_render_fastlines2d(const zu_trenderline2d *lines, int count);
// For callers that draw many short lines: the clip window and the screen as
// the direct lines read them, read once.
struct zu_trenderlinestate {
    float fxmin, fymin, xmin, xmax, ymin, ymax; // the clip window in floats, far edges less one
    int clipxmin, clipxmax, clipymin, clipymax;
    uint16_t *screen;
    int width, height;
    int xlo, xhi, ylo, yhi; // the pixels that may be set: the clip window within the screen
    bool drawable;          // a screen and some pixels to set
    // Lines with all ends in this box set their pixels without a test:
    // inside the window and half a pixel inside the pixels that may be set
    // (the steps of a line of at most 4096 pixels drift by less than a
    // quarter); empty when nothing is drawable or the screen is wider or
    // taller than that.
    float dxmin, dxmax, dymin, dymax;
};
void zu_render_getlinestate(zu_trenderlinestate *state);
// The same, but only when the window or the screen has changed since the
// state was read (a state never read has no screen).
void zu_render_refreshlinestate(zu_trenderlinestate *state);
// zu_render_fastline2d with the window and screen read before.
void zu_render_fastline2din(const zu_trenderlinestate &state, float x0, float y0, float x1, float y1, int colour);
// zu_render_fastinsideline2d (at the end) draws such a line inside the window.
void zu_render_fastline3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x0, float y0, float z0, float x1,
                          float y1, float z1, int colour);
void zu_render_fastsphere2d(float x, float y, float radius, int colour);
void zu_render_fastsphere3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z, float radius,
                            int colour);
void zu_render_fastbox2d(float x, float y, float hx, float hy, int colour);
void zu_render_fastbox3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z, float hx,
                         float hy, float hz, int colour);
void zu_render_fastprint(const char *text, int colour);
void zu_render_fastprint2d(float x, float y, const char *text, int colour);
void zu_render_fastprint3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z,
                           const char *text, int colour);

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

// Direct lines inside the clip window ---------------------------------------

// A line from (tx, ty) to (bx, by) in screen coordinates whose two ends lie
// inside the clip window, drawn as zu_render_fastline2d draws it (relative
// to the window): there clipping changes nothing, the ends are finite and
// small, and only the stepping is left. Most lines of a view are such.
// Draws nothing and returns false for any other line.
__attribute__((always_inline)) inline bool zu_render_fastinsideline2d(const zu_trenderlinestate &s, float tx,
                                                                      float ty, float bx, float by, int colour)
{
    uint16_t *screen = s.screen;
    const int width = s.width;
    const uint16_t value = (uint16_t)colour;
    if (tx >= s.dxmin && tx <= s.dxmax && bx >= s.dxmin && bx <= s.dxmax && ty >= s.dymin && ty <= s.dymax &&
        by >= s.dymin && by <= s.dymax) {
        // Well inside: every pixel the steps reach may be set.
        if (std::fabs(bx - tx) < 1.0f && std::fabs(by - ty) < 1.0f) {
            // Shorter than a pixel: the pixel of the upper end (of the
            // first for a row).
            const bool first = ty <= by;
            screen[(size_t)(int)(first ? ty : by) * (size_t)width + (size_t)(int)(first ? tx : bx)] = value;
            return true;
        }
        if (ty == by) {
            // Along a row, stepped from its first end.
            const float dx = bx - tx, adx = dx < 0.0f ? -dx : dx;
            const int n = (int)adx + 1;
            const float sx = dx / (float)n;
            uint16_t *row = screen + (size_t)(int)ty * (size_t)width;
            float x = tx;
            for (int i = 0; i < n; i++, x += sx)
                row[(int)x] = value;
            return true;
        }
        if (by < ty) {
            std::swap(tx, bx);
            std::swap(ty, by);
        }
        const float dx = bx - tx, dy = by - ty;
        const float adx = dx < 0.0f ? -dx : dx, ady = dy < 0.0f ? -dy : dy;
        const int n = (int)(adx > ady ? adx : ady) + 1;
        const float sx = dx / (float)n, sy = dy / (float)n;
        float x = tx, y = ty;
        for (int i = 0; i < n; i++, x += sx, y += sy)
            screen[(size_t)(int)y * (size_t)width + (size_t)(int)x] = value;
        return true;
    }
    if (!(tx >= s.xmin && tx <= s.xmax && bx >= s.xmin && bx <= s.xmax && ty >= s.ymin && ty <= s.ymax &&
          by >= s.ymin && by <= s.ymax && s.drawable))
        return false;
    // Near the window's or the screen's edge: each pixel is tested.
    const auto within = [](int v, int lo, int hi) { return (unsigned)(v - lo) <= (unsigned)(hi - lo); };
    const int xlo = s.xlo, ylo = s.ylo, xhi = s.xhi, yhi = s.yhi;
    if (std::fabs(bx - tx) < 1.0f && std::fabs(by - ty) < 1.0f) {
        const bool first = ty <= by;
        const int px = (int)(first ? tx : bx), py = (int)(first ? ty : by);
        if (within(px, xlo, xhi) && within(py, ylo, yhi)) screen[(size_t)py * (size_t)width + (size_t)px] = value;
        return true;
    }
    if (ty == by) {
        const float dx = bx - tx, adx = dx < 0.0f ? -dx : dx;
        const int n = (adx > 0.0f ? (int)adx : 0) + 1;
        const float sx = dx / (float)n;
        const int py = (int)ty;
        if (py < s.clipymin || py > s.clipymax || py >= s.height || py < 0) return true;
        uint16_t *row = screen + (size_t)py * (size_t)width;
        float x = tx;
        for (int i = 0; i < n; i++, x += sx) {
            const int px = (int)x;
            if (px >= xlo && px <= xhi) row[px] = value;
        }
        return true;
    }
    if (by < ty) {
        std::swap(tx, bx);
        std::swap(ty, by);
    }
    const float dx = bx - tx, dy = by - ty;
    const float adx = dx < 0.0f ? -dx : dx, ady = dy < 0.0f ? -dy : dy;
    int count = (int)(adx > ady ? adx : ady);
    const int limit = width + s.height;
    if (count > limit) count = limit;
    const int n = count + 1;
    const float sx = dx / (float)n, sy = dy / (float)n;
    float x = tx, y = ty;
    if (sx == 0.0f) {
        const int px = (int)x;
        if (!within(px, xlo, xhi)) return true;
        for (int i = 0; i < n; i++, y += sy) {
            const int py = (int)y;
            if (within(py, ylo, yhi)) screen[(size_t)py * (size_t)width + (size_t)px] = value;
        }
    } else {
        for (int i = 0; i < n; i++, x += sx, y += sy) {
            const int px = (int)x, py = (int)y;
            if (within(px, xlo, xhi) && within(py, ylo, yhi)) screen[(size_t)py * (size_t)width + (size_t)px] = value;
        }
    }
    return true;
}
