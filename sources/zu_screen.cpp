// Velkoran Zu screen: mode list and the 16-bit screen buffer.
#include "zu_screen.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_profile.h"

#include <cstring>
#include <strings.h>
#include <utility>

tscreen ptr_tscreen;

namespace {

tscreenmode *current() { return &ptr_tscreen.current; }

bool samename(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// Among equally near modes: 16 bits over 15, both over 32 and 24, 32 over
// 24; any other depth keeps its place.
bool betterdepth(int best, int candidate)
{
    switch (best) {
    case 15:
        return candidate == 16;
    case 32:
        return candidate == 15 || candidate == 16;
    case 24:
        return candidate == 15 || candidate == 16 || candidate == 32;
    default:
        return false;
    }
}

int choosemode(int sizex, int sizey, int bits, int index, const char *drivername)
{
    int n = ptr_tscreen.nbmode;
    if (index < -1 || index >= n) index = -1;
    if (index >= 0) return index;
    const char *name = drivername != nullptr && drivername[0] != 0 ? drivername : ptr_tscreen.mode[0].drivername;
    for (int i = 0; i < n; i++) {
        const tscreenmode &m = ptr_tscreen.mode[i];
        if (m.sizex == sizex && m.sizey == sizey && m.bitsperpixel == bits && samename(m.drivername, name)) return i;
    }
    int best = 0, bestdepth = 0;
    int32_t bestdistance = INT32_MAX;
    for (int i = 0; i < n; i++) {
        const tscreenmode &m = ptr_tscreen.mode[i];
        if (!samename(m.drivername, name)) continue;
        int32_t dx = sizex - m.sizex, dy = sizey - m.sizey;
        int32_t d = (int32_t)((uint32_t)(dx * dx) + (uint32_t)(dy * dy));
        if (d < bestdistance || (d == bestdistance && betterdepth(bestdepth, m.bitsperpixel))) {
            best = i;
            bestdepth = m.bitsperpixel;
            bestdistance = d;
        }
    }
    return best;
}

// Screen form of the draw-mode arithmetic on one channel.
int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

int normalisefactor(int f) { return f < 0 ? 0 : f <= 192 ? f : f <= 255 ? f + 1 : 256; }

int channel(int mode, int screen, int v, int f, int k)
{
    int s = (v * f) >> 8;
    switch (mode) {
    case 1:
        return s;
    case 2:
        return screen + v > 255 ? 255 : screen + v;
    case 3:
        return screen + s > 255 ? 255 : screen + s;
    case 4:
        return screen - v < 0 ? 0 : screen - v;
    case 5:
        return screen - s < 0 ? 0 : screen - s;
    case 6:
        return clamp255((screen * v) >> 7);
    case 7:
        return clamp255((screen * v * f) >> 15);
    case 9:
        return s;
    case 10:
        return screen + (((v - screen) * k) >> 8);
    case 11:
        return screen + (((s - screen) * k) >> 8);
    default:
        return v;
    }
}

uint16_t pack(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

struct drawcolour {
    int alpha, red, green, blue;
    int fred, fgreen, fblue;
    int k;
    int mode;
};

drawcolour makecolour(int alpha, int red, int green, int blue, int drawtype, int drawalpha, int drawred, int drawgreen,
                      int drawblue)
{
    drawcolour c;
    c.alpha = clamp255(alpha);
    c.red = clamp255(red);
    c.green = clamp255(green);
    c.blue = clamp255(blue);
    c.fred = normalisefactor(drawred);
    c.fgreen = normalisefactor(drawgreen);
    c.fblue = normalisefactor(drawblue);
    c.k = (c.alpha * normalisefactor(drawalpha)) >> 8;
    if (c.k > 192) c.k++;
    c.mode = drawtype;
    return c;
}

void plot(uint16_t *p, const drawcolour &c)
{
    if ((c.mode == 8 || c.mode == 9) && c.alpha <= 127) return;
    int sr = (*p >> 8) & 0xF8, sg = (*p >> 3) & 0xFC, sb = (*p << 3) & 0xF8;
    *p = pack(channel(c.mode, sr, c.red, c.fred, c.k), channel(c.mode, sg, c.green, c.fgreen, c.k),
              channel(c.mode, sb, c.blue, c.fblue, c.k));
}

} // namespace

void zu_screen_insertmode(int width, int height, int bitsperpixel, int driverid, void *buffer1, void *buffer2,
                          const char *drivername)
{
    if (drivername == nullptr) drivername = "";
    for (int i = 0; i < ptr_tscreen.nbmode; i++) {
        const tscreenmode &m = ptr_tscreen.mode[i];
        if (m.sizex == width && m.sizey == height && m.bitsperpixel == bitsperpixel && m.driverid == driverid &&
            m.buffer1 == buffer1 && m.buffer2 == buffer2 && samename(m.drivername, drivername))
            return;
    }
    int n = ptr_tscreen.nbmode;
    ptr_tscreen.mode = static_cast<tscreenmode *>(zu_mem_realloc(ptr_tscreen.mode, (n + 1) * (int)sizeof(tscreenmode)));
    tscreenmode &m = ptr_tscreen.mode[n];
    memset(&m, 0, sizeof m);
    m.sizex = width;
    m.sizey = height;
    m.bitsperpixel = bitsperpixel;
    m.driverid = driverid;
    m.buffer1 = buffer1;
    m.buffer2 = buffer2;
    size_t len = strnlen(drivername, ZU_STRSIZE - 1);
    memcpy(m.drivername, drivername, len);
    ptr_tscreen.nbmode = n + 1;
}

void zu_screen_freemode(void)
{
    zu_mem_dealloc(ptr_tscreen.mode);
    ptr_tscreen.mode = nullptr;
    ptr_tscreen.nbmode = 0;
}

int zu_screen_setmode(int width, int height, int bits, int index, const char *drivername)
{
    if (ptr_tscreen.nbmode <= 0) return -1;
    int i = choosemode(width, height, bits, index, drivername);
    ptr_tscreen.current = ptr_tscreen.mode[i];
    zu_driver_screensetmode(i);
    ptr_tscreen.currentmode = i;
    zu_mouse_resetclipping();
    return i;
}

int zu_screen_getnbmode(void) { return ptr_tscreen.nbmode; }

void zu_screen_flush(void)
{
    zu_profile_clear();
    zu_profile_beginelementtime(10);
    zu_driver_screenflush2d();
    zu_profile_endelementtime(10);
}

void zu_screen_getpixel(int x, int y, int *red, int *green, int *blue)
{
    int r = 0, g = 0, b = 0;
    uint32_t sx = (uint32_t)zu_screen_getsizex(), sy = (uint32_t)zu_screen_getsizey();
    if (ptr_tscreen.buffer != nullptr && (uint32_t)x < sx && (uint32_t)y < sy) {
        uint16_t p = ptr_tscreen.buffer[(size_t)y * sx + (uint32_t)x];
        r = (p >> 8) & 0xF8;
        g = (p >> 3) & 0xFC;
        b = (p << 3) & 0xF8;
    }
    if (red != nullptr) *red = r;
    if (green != nullptr) *green = g;
    if (blue != nullptr) *blue = b;
}

void zu_screen_capturebitmap(int startx, int starty, zu_tbitmap *bitmap)
{
    int sx = zu_screen_getsizex(), sy = zu_screen_getsizey();
    if (bitmap == nullptr || bitmap->bitpixel != 16 || startx >= sx || starty >= sy || ptr_tscreen.buffer == nullptr)
        return;
    if (bitmap->crunch != 0) zu_bitmap_crunch(bitmap, 0);
    int w = bitmap->sizex, h = bitmap->sizey, bx = 0, by = 0;
    if (startx < 0) {
        w += startx;
        bx = -startx;
        startx = 0;
    }
    if (starty < 0) {
        h += starty;
        by = -starty;
        starty = 0;
    }
    if (startx + w > sx) w = sx - startx;
    if (starty + h > sy) h = sy - starty;
    if (w <= 0 || h <= 0) return;
    uint16_t *picture = reinterpret_cast<uint16_t *>(bitmap->picture);
    for (int row = 0; row < h; row++)
        zu_dsp_move(ptr_tscreen.buffer + (size_t)(starty + row) * sx + startx,
                    picture + (size_t)(by + row) * bitmap->sizex + bx, w * 2);
}

void zu_screen_drawpixel(int x, int y, int alpha, int red, int green, int blue, int drawtype, int drawalpha,
                         int drawred, int drawgreen, int drawblue)
{
    uint32_t sx = (uint32_t)zu_screen_getsizex(), sy = (uint32_t)zu_screen_getsizey();
    if (ptr_tscreen.buffer == nullptr || (uint32_t)x >= sx || (uint32_t)y >= sy) return;
    if (drawtype < 1 || drawtype > 11) drawtype = 0;
    drawcolour c = makecolour(alpha, red, green, blue, drawtype, drawalpha, drawred, drawgreen, drawblue);
    plot(&ptr_tscreen.buffer[(size_t)y * sx + (uint32_t)x], c);
}

// 16-bit pictures are drawn pixel by pixel with the pixel's arithmetic;
// other depths wait for the picture drawers.
void zu_screen_drawbitmap(int x, int y, zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred, int drawgreen,
                          int drawblue)
{
    if (bitmap == nullptr || bitmap->bitpixel != 16 || ptr_tscreen.buffer == nullptr) return;
    if (bitmap->crunch != 0) zu_bitmap_crunch(bitmap, 0);
    const uint16_t *picture = reinterpret_cast<const uint16_t *>(bitmap->picture);
    for (int row = 0; row < bitmap->sizey; row++)
        for (int col = 0; col < bitmap->sizex; col++) {
            uint16_t p = picture[(size_t)row * bitmap->sizex + col];
            zu_screen_drawpixel(x + col, y + row, 255, (p >> 8) & 0xF8, (p >> 3) & 0xFC, (p << 3) & 0xF8, drawtype,
                                drawalpha, drawred, drawgreen, drawblue);
        }
}

void zu_screen_drawbox(int x, int y, int width, int height, int alpha, int red, int green, int blue, int drawmode,
                       int factoralpha, int factorred, int factorgreen, int factorblue)
{
    int sx = zu_screen_getsizex(), sy = zu_screen_getsizey();
    if (ptr_tscreen.buffer == nullptr || drawmode < 0 || drawmode > 11) return;
    int x0 = x, x1 = x + width, y0 = y, y1 = y + height;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > sx) x1 = sx;
    if (y1 > sy) y1 = sy;
    drawcolour c = makecolour(alpha, red, green, blue, drawmode, factoralpha, factorred, factorgreen, factorblue);
    bool full = c.fred > 254 && c.fgreen > 254 && c.fblue > 254;
    if (full && (c.mode == 1 || c.mode == 3 || c.mode == 5 || c.mode == 7 || c.mode == 9 || c.mode == 11)) c.mode--;
    if (c.mode == 3 && c.fred == 0 && c.fgreen == 0 && c.fblue == 0) return;
    if (c.mode == 11 && normalisefactor(factoralpha) == 0) return;
    if (c.mode == 7) {
        // The box multiplies by the scaled colour.
        c.mode = 6;
        c.red = (c.red * c.fred) >> 8;
        c.green = (c.green * c.fgreen) >> 8;
        c.blue = (c.blue * c.fblue) >> 8;
    }
    for (int row = y0; row < y1; row++)
        for (int col = x0; col < x1; col++)
            plot(&ptr_tscreen.buffer[(size_t)row * sx + col], c);
}

int zu_screen_getcurrentmode(void) { return ptr_tscreen.currentmode; }

int zu_screen_getsizex(void)
{
    tscreenmode *m = current();
    return m == nullptr ? 0 : m->sizex;
}

int zu_screen_getsizey(void)
{
    tscreenmode *m = current();
    return m == nullptr ? 0 : m->sizey;
}

void *zu_screen_getbuffer(void) { return ptr_tscreen.buffer; }
void zu_screen_setbuffer(void *buffer) { ptr_tscreen.buffer = static_cast<uint16_t *>(buffer); }

void zu_screen_setbuffer1(void *buffer)
{
    if (tscreenmode *m = current()) m->buffer1 = buffer;
}

void zu_screen_setbuffer2(void *buffer)
{
    if (tscreenmode *m = current()) m->buffer2 = buffer;
}

void zu_screen_clear(void)
{
    if (ptr_tscreen.buffer != nullptr)
        zu_dsp_fill(ptr_tscreen.buffer, 0, zu_screen_getsizex() * zu_screen_getsizey() * 2);
}
