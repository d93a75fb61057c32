// Velkoran Zu software rasteriser: the back end's slots, the z-buffer with
// its span test, the clear, the two line modes and the polygon set-up that
// walks each fan triangle into the edge table and hands it to its filler.
#include "zu_render.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_screen.h"

#include <climits>
#include <cstring>

// Draws polygons on the processor into the 16-bit screen, with a depth buffer beside it. The
// shader call fixes mode and alpha, begin restarts the vertex count, and from the third vertex on
// each one closes a fan triangle, whose edges are stepped into the edge table before the mode's
// filler runs. In line modes each vertex after the first draws a line instead, and the end call
// closes the outline. Fillers call back for the span tests. Polygons are drawn only while
// soft.ready holds, so zu_render_zbufferinstall has to come first.
uint32_t *zu_render_zbuffer = nullptr;
// Visible runs of the latest span test, both ends included. Each test writes from the start again,
// so use them before the next.
trenderzbufscan *ptr_trenderzbufscan = nullptr;
int32_t zu_render_eng3dflag = 0;
trenderpolygon ptr_trenderpolygon;

namespace {

// What the buffers were made for at install. The screen may change size
// later; until the pipeline is installed again the rasteriser draws nothing
// rather than overrun them.
struct tsoftsize {
    int width = 0, height = 0;
    bool ready = false;
};
tsoftsize soft;

// The window and screen as the wireframe's lines read them, looked at again
// for each polygon (a polygon's lines share them).
struct toutlinewindow {
    zu_trenderlinestate lines{};
    bool fresh = false;
} outlinewindow;

int edgerows() { return soft.width > soft.height ? soft.width : soft.height; }

// Compares the live screen with the size taken at install and the buffer the engine holds; the
// latter catches a screen remade at the same size but at another address.
bool checkready()
{
    // A screen shut down leaves its size behind: no buffer, nothing drawn.
    soft.ready = zu_render_zbuffer != nullptr && ptr_teng3d.screenbuffer != nullptr &&
                 zu_screen_getsizex() == soft.width &&
                 zu_screen_getsizey() == soft.height && zu_screen_getbuffer() == ptr_teng3d.screenbuffer;
    return soft.ready;
}

inline uint16_t pack565(int red, int green, int blue)
{
    return (uint16_t)(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}

inline int clampchannel(int c) { return c < 0 ? 0 : c > 255 ? 255 : c; }

bool wireframe() { return ((ptr_teng3d.flags | zu_render_eng3dflag) & ZU_ENG3D_WIREFRAME) != 0; }

// Returns the number of visible runs in firstx..lastx on row y; store also writes the passing
// depths. Depth is 512 / w, stepped by the pixel count, so w from 1 to 0.5 over four pixels
// compares 512, 640, 768 and 896.
template <bool store> int spantest(int firstx, float w0, int lastx, float w1, int y)
{
    int n = lastx - firstx + 1;
    if (n <= 0 || zu_render_zbuffer == nullptr) return 0;
    if (y < 0 || y >= soft.height || firstx < 0 || lastx >= soft.width) return 0;
    float d0 = 512.0f / w0, d1 = 512.0f / w1;
    float step = (d1 - d0) / (float)n, d = d0;
    uint32_t *z = zu_render_zbuffer + (size_t)y * (size_t)soft.width + (size_t)firstx;
    trenderzbufscan *run = ptr_trenderzbufscan;
    int count = 0, start = -1;
    for (int i = 0; i < n; i++, d += step) {
        uint32_t v = zu_ftou(d);
        // Smaller is nearer, and equal passes, so of two faces at one depth the later is drawn.
        if (v <= z[i]) {
            if (store) z[i] = v;
            if (start < 0) start = i;
        } else if (start >= 0) {
            // A hidden pixel closes the open run. Starting at column 10 with seen, seen, hidden,
            // seen, this writes 10..11 and the line after the loop writes 13..13.
            run[count++] = {firstx + start, firstx + i - 1};
            start = -1;
        }
    }
    if (start >= 0) run[count++] = {firstx + start, firstx + n - 1};
    return count;
}

// The face colour a line takes from the vertex that ends it.
int vertexchannel(const float *v, int channel)
{
    // Channels arrive multiplied by w and 65536; dividing undoes both. With w 0.5, 6553600 becomes
    // 200.
    return clampchannel(zu_ftoi(v[channel] / (v[ZU_RENDER_VW] * 65536.0f)));
}

void outline(const float *a, const float *b, const float *colour)
{
    // The wireframe flag draws plain white lines with no depth passed; ZU_RENDER_WIRE alone goes
    // on to the depth-tested, coloured line below.
    if (wireframe()) {
        float fx = ptr_teng3d.fclipxmin, fy = ptr_teng3d.fclipymin;
        if (!outlinewindow.fresh) zu_render_refreshlinestate(&outlinewindow.lines), outlinewindow.fresh = true;
        const zu_trenderlinestate &s = outlinewindow.lines;
        // Relative to the window, and back as the direct line takes them.
        const float x0 = a[0] - fx, y0 = a[1] - fy, x1 = b[0] - fx, y1 = b[1] - fy;
        if (!zu_render_fastinsideline2d(s, x0 + s.fxmin, y0 + s.fymin, x1 + s.fxmin, y1 + s.fymin, 0xFFFF))
            zu_render_fastline2din(s, x0, y0, x1, y1, 0xFFFF);
        return;
    }
    zu_render_wire16(a[0], a[1], a[2], b[0], b[1], b[2], vertexchannel(colour, ZU_RENDER_VRED),
                     vertexchannel(colour, ZU_RENDER_VGREEN), vertexchannel(colour, ZU_RENDER_VBLUE));
}

bool linemode() { return ptr_trenderpolygon.rendermode == ZU_RENDER_WIRE || wireframe(); }

// A picture that does not fit its kind gives 0, on which filltriangle draws nothing. Sizes are
// fixed because the fillers index texels with constant strides and masks.
int texelwidth(const trendertexture *t)
{
    if (t == nullptr || t->picture == nullptr || t->picture->picture == nullptr) return 0;
    const zu_tbitmap *p = t->picture;
    switch (t->kind) {
    case 3:
        return p->sizex == 512 && p->sizey == 512 && p->bitpixel == 16 && p->crunch == 0 ? 16 : 0;
    case 4: // 16-bit words, marked 12 bits by the texture cache
        return p->sizex == 512 && p->sizey == 512 && (p->bitpixel == 12 || p->bitpixel == 16) && p->crunch == 0 ? 12
                                                                                                                : 0;
    case 0:
        return p->sizex == 256 && p->sizey == 256 && p->bitpixel == 8 && p->crunch == 0 && p->palette ? 8 : 0;
    default:
        return 0;
    }
}

// Completes the fan triangle first, previous, t. An edge going down the screen fills side 0 and
// one going up side 1, so each row gets one value on either side: with rows 10, 20 and 30, side 0
// takes 10..19 and 20..29 and side 1 takes 10..29.
void filltriangle(const float *t)
{
    trenderpolygon &p = ptr_trenderpolygon;
    const float *f = p.first, *q = p.previous;
    int yf = zu_ftoi(f[1]), yp = zu_ftoi(q[1]), yt = zu_ftoi(t[1]);
    // An empty range that the first extend replaces. bottomrow ends one past the last filled row,
    // as an edge stops before its lower row.
    p.toprow = INT_MAX, p.bottomrow = INT_MIN;
    auto extend = [&](int y) {
        if (y < p.toprow) p.toprow = y;
        if (y > p.bottomrow) p.bottomrow = y;
    };
    zu_render_polygonline(f, yf, q, yp, yf > yp ? 1 : 0);
    extend(yf);
    zu_render_polygonline(q, yp, t, yt, yp > yt ? 1 : 0);
    extend(yp);
    zu_render_polygonline(t, yt, f, yf, yt > yf ? 1 : 0);
    extend(yt);

    int mode = p.rendermode, width = 16;
    if (mode >= ZU_RENDER_MAP && mode < ZU_RENDER_NBMODE) {
        // A face without a material keeps the record set with its shader.
        if (p.material) p.texture = zu_render_gettexture(p.material);
        width = texelwidth(p.texture);
        if (width == 0) return;
    }
    void (*filler)(void) = zu_render_getfiller(mode, width);
    if (filler) filler();
}

} // namespace

// --- Slots -------------------------------------------------------------------

void zu_render_start(void) { checkready(); }
void zu_render_stop(void) {}

void zu_render_polygonshader(zu_tmaterial3d *material, int alpha, int rendermode, int)
{
    trenderpolygon &p = ptr_trenderpolygon;
    p.material = material;
    // Fog layers pass negative alphas on; a negative factor would invert
    // the blend.
    p.alpha = clampchannel(alpha);
    p.rendermode = wireframe() ? ZU_RENDER_WIRE : rendermode;
    p.texture = nullptr;
}

void zu_render_polygonbegin(int)
{
    ptr_trenderpolygon.nbvertex = 0;
    outlinewindow.fresh = false;
}

void zu_render_polygonvertex(float x, float y, float z, float red, float green, float blue, float u, float v)
{
    trenderpolygon &p = ptr_trenderpolygon;
    if (!soft.ready || ptr_teng3d.spanbuffer == nullptr) return;
    // The pipeline keeps vertices inside the clip window; pulling stray ones
    // onto the screen keeps every row and span inside the buffers.
    x = x >= 0.0f ? (x <= (float)soft.width ? x : (float)soft.width) : 0.0f;
    // A NaN fails the first comparison and becomes 0. The height itself is allowed because edges
    // stop before their lower row.
    y = y >= 0.0f ? (y <= (float)soft.height ? y : (float)soft.height) : 0.0f;
    float values[8] = {x, y, z, red, green, blue, u, v};
    int k = p.nbvertex;
    if (k == 0) {
        std::memcpy(p.first, values, sizeof values);
        std::memcpy(p.previous, values, sizeof values);
    } else {
        if (linemode())
            outline(p.previous, values, values);
        else if (k >= 2)
            filltriangle(values);
        // Only previous moves on, while first stays as the fan's corner: five vertices give 0-1-2,
        // 0-2-3 and 0-3-4.
        std::memcpy(p.previous, values, sizeof values);
    }
    p.nbvertex = k + 1;
}

void zu_render_polygonend(void)
{
    trenderpolygon &p = ptr_trenderpolygon;
    if (!soft.ready || p.nbvertex == 0 || !linemode()) return;
    outline(p.previous, p.first, p.first);
    outlinewindow.fresh = false;
}

// Steps one edge from its upper to its lower row into the given side of the table. Colour, u and v
// are carried multiplied by w, so linear steps on screen stay right in perspective once the filler
// divides by w.
void zu_render_polygonline(const float *a, int rowa, const float *b, int rowb, int side)
{
    if (rowb < rowa) {
        const float *t = a;
        a = b, b = t;
        int r = rowa;
        rowa = rowb, rowb = r;
    }
    int64_t rows = (int64_t)rowb - rowa;
    trenderedge *table = static_cast<trenderedge *>(ptr_teng3d.spanbuffer);
    if (rows <= 0 || table == nullptr) return;
    // Divides by one more than the row count, so the far end is not quite reached: rows 10 to 14
    // with x from 0 to 10 write 0, 2, 4 and 6.
    float f = 1.0f / (float)(rows + 1);
    float value[7], step[7];
    static const int field[7] = {ZU_RENDER_VX,    ZU_RENDER_VW, ZU_RENDER_VRED, ZU_RENDER_VGREEN,
                                 ZU_RENDER_VBLUE, ZU_RENDER_VU, ZU_RENDER_VV};
    for (int c = 0; c < 7; c++) {
        value[c] = a[field[c]];
        step[c] = (b[field[c]] - a[field[c]]) * f;
    }
    // Rows outside the table are skipped (only stray calls have any).
    int64_t first = rowa < 0 ? -(int64_t)rowa : 0, end = (int64_t)edgerows() - rowa;
    if (end > rows) end = rows;
    if (first > 0)
        for (int c = 0; c < 7; c++)
            value[c] += step[c] * (float)first;
    side &= 1;
    for (int64_t i = first; i < end; i++) {
        trenderedge &e = table[rowa + i];
        e.x[side] = value[0], e.w[side] = value[1];
        e.red[side] = value[2], e.green[side] = value[3], e.blue[side] = value[4];
        e.u[side] = value[5], e.v[side] = value[6];
        for (int c = 0; c < 7; c++)
            value[c] += step[c];
    }
}

int zu_render_flush(void) { return zu_driver_screenflush2d(); }

void zu_render_clearscreen(void)
{
    const teng3d &e = ptr_teng3d;
    if (!(e.flags & ZU_ENG3D_CLIPVALID) || !checkready()) return;
    int32_t red = 0, green = 0, blue = 0;
    zu_eng3d_getbackgroundcolor(&red, &green, &blue);
    uint16_t colour = pack565(red, green, blue);
    int count = e.clipxmax - e.clipxmin + 1;
    for (int y = e.clipymin; y <= e.clipymax; y++) {
        uint16_t *row = e.screenbuffer + (size_t)y * (size_t)e.screenwidth + (size_t)e.clipxmin;
        // zu_dsp_fill is given a single byte to repeat, which black and white allow because their
        // two bytes are equal.
        if (colour == 0x0000 || colour == 0xFFFF)
            zu_dsp_fill(row, colour & 0xFF, count * 2);
        else
            for (int x = 0; x < count; x++)
                row[x] = colour;
    }
}

// --- Z-buffer ------------------------------------------------------------------

void zu_render_zbufferinstall(void)
{
    // Frees earlier buffers and clears soft even when the hardware flag ends the install below.
    zu_render_zbufferuninstall();
    if (ptr_teng3d.flags & ZU_ENG3D_HARDWARE) return;
    const teng3d &e = ptr_teng3d;
    soft.width = zu_screen_getsizex(), soft.height = zu_screen_getsizey();
    // One record per window column is ample: runs are separated by hidden pixels, so n pixels hold
    // at most (n + 1) / 2 runs.
    int runs = e.clipxmax - e.clipxmin + 1;
    ptr_trenderzbufscan = (trenderzbufscan *)zu_mem_alloc(runs * (int)sizeof(trenderzbufscan));
    int bytes = soft.width * soft.height * 4;
    zu_render_zbuffer = (uint32_t *)zu_mem_alloc(bytes);
    // All ones is the farthest depth, so whatever is drawn first passes.
    zu_dsp_fill(zu_render_zbuffer, 0xFF, bytes);
    soft.ready = true;
}

void zu_render_zbufferuninstall(void)
{
    if (ptr_trenderzbufscan) zu_mem_dealloc(ptr_trenderzbufscan);
    if (zu_render_zbuffer) zu_mem_dealloc(zu_render_zbuffer);
    ptr_trenderzbufscan = nullptr;
    zu_render_zbuffer = nullptr;
    // Also clears ready, which stops vertices and lines from reaching the freed buffers.
    soft = tsoftsize{};
}

void zu_render_zbufferreset(void)
{
    if (zu_render_zbuffer) zu_dsp_fill(zu_render_zbuffer, 0xFF, soft.width * soft.height * 4);
}

int zu_render_zbufferspan(int firstx, float w0, int lastx, float w1, int y)
{
    return spantest<true>(firstx, w0, lastx, w1, y);
}

// For blended fills, which leave depth alone, and for colour-keyed ones, which write it themselves
// for the pixels they keep.
int zu_render_zbufferspanreadonly(int firstx, float w0, int lastx, float w1, int y)
{
    return spantest<false>(firstx, w0, lastx, w1, y);
}

void zu_render_wire16(float x0, float y0, float w0, float x1, float y1, float w1, int red, int green, int blue)
{
    const teng3d &e = ptr_teng3d;
    if (!soft.ready) return;
    if (x0 >= e.fclipxmax) x0 = e.fclipxmax - 1.0f;
    if (x1 >= e.fclipxmax) x1 = e.fclipxmax - 1.0f;
    if (y0 >= e.fclipymax) y0 = e.fclipymax - 1.0f;
    if (y1 >= e.fclipymax) y1 = e.fclipymax - 1.0f;
    float d0 = 512.0f / w0, d1 = 512.0f / w1;
    // Walks from the upper end, with the depths swapped along, so a sloping line is stepped alike
    // whichever end comes first.
    if (y0 > y1) {
        float t;
        t = x0, x0 = x1, x1 = t;
        t = y0, y0 = y1, y1 = t;
        t = d0, d0 = d1, d1 = t;
    }
    float dx = x1 - x0, dy = y1 - y0;
    float adx = dx < 0.0f ? -dx : dx, ady = dy < 0.0f ? -dy : dy;
    int count = zu_ftoi(adx > ady ? adx : ady);
    // Stray ends far off the screen would step for ever over nothing.
    if (count < 0 || count > soft.width + soft.height) count = count < 0 ? 0 : soft.width + soft.height;
    int n = count + 1;
    float sx = dx / (float)n, sy = dy / (float)n, sd = (d1 - d0) / (float)n;
    uint16_t colour = pack565(red, green, blue);
    float x = x0, y = y0, d = d0;
    for (int k = 0; k < n; k++, x += sx, y += sy, d += sd) {
        int px = zu_ftoi(x), py = zu_ftoi(y);
        if (px < 0 || py < 0 || px >= soft.width || py >= soft.height) continue;
        size_t i = (size_t)py * (size_t)soft.width + (size_t)px;
        uint32_t v = zu_ftou(d);
        if (v <= zu_render_zbuffer[i]) {
            zu_render_zbuffer[i] = v;
            e.screenbuffer[i] = colour;
        }
    }
}
