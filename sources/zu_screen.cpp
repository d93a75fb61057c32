// Velkoran Zu screen: mode list and the 16-bit screen buffer.
#include "zu_screen.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>

// Holds the list of screen modes, a copy of the chosen one and the pointer to the 16-bit buffer,
// and draws pixels, lines and boxes into that buffer. All of that state sits in this one global.
// Modes are inserted first; setting one copies its record into current, and the drawing calls clip
// to the size in that copy. Each drawing call turns its colour and factors into a screenpaint
// once, then applies it pixel by pixel. The buffer is set separately, and drawing does nothing
// while it is null.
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

// A valid index wins outright, whatever the size, depth and name. Otherwise an exact match is
// tried, then the nearest size under the same driver name. The list must not be empty, since
// mode[0] supplies the default name; zu_screen_setmode checks that.
int choosemode(int sizex, int sizey, int bits, int index, const char *drivername)
{
    int n = ptr_tscreen.nbmode;
    if (index < -1 || index >= n) index = -1;
    if (index >= 0) return index;
    const char *name = drivername != nullptr && drivername[0] != 0 ? drivername : ptr_tscreen.mode[0].drivername;
    for (int i = 0; i < n; i++) {
        const tscreenmode &m = ptr_tscreen.mode[i];
        if (m.sizex == sizex && m.sizey == sizey && m.bitpixel == bits && samename(m.drivername, name)) return i;
    }
    // If no mode carries the name, best stays 0 and the first mode is returned.
    int best = 0, bestdepth = 0;
    int32_t bestdistance = INT32_MAX;
    for (int i = 0; i < n; i++) {
        const tscreenmode &m = ptr_tscreen.mode[i];
        if (!samename(m.drivername, name)) continue;
        int32_t dx = sizex - m.sizex, dy = sizey - m.sizey;
        // For a wanted 800x600, a 640x480 mode scores 25600 + 14400 = 40000 and a 1024x768 mode
        // 50176 + 28224 = 78400, so the smaller one is taken.
        int32_t d = (int32_t)((uint32_t)(dx * dx) + (uint32_t)(dy * dy));
        if (d < bestdistance || (d == bestdistance && betterdepth(bestdepth, m.bitpixel))) {
            best = i;
            bestdepth = m.bitpixel;
            bestdistance = d;
        }
    }
    return best;
}

// The draw-mode arithmetic on one screen pixel.
int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Factors: 0..192 stay, 193..255 gain one, so 255 scales exactly.
int normfactor(int f) { return f < 0 ? 0 : (f > 255 ? 256 : (f > 192 ? f + 1 : f)); }

// Colour and factors of one call, with the mode reduced; mode -1 draws
// nothing. The pixel does not reduce and multiplies colour, pixel and
// factor in gourmul; the line and the box multiply the scaled colour.
struct screenpaint {
    // sr, sg and sb are the colour scaled by the factors, k is the blend weight 0..256, and packed
    // is filled only for the modes that replace the pixel.
    int mode, alpha, r, g, b, sr, sg, sb, fr, fg, fb, k;
    bool pixelmul;
    uint16_t packed;
};

// Keeps the top 5, 6 and 5 bits: 255, 128, 0 becomes 0xF800 | 0x0400 = 0xFC00. Blue is shifted
// without a mask, so a value above 255 would spill into green.
uint16_t pack(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// With reduce set, an odd mode whose colour factors are full becomes the even mode below it, and a
// call that cannot change the screen becomes -1. Callers must test for -1 before painting, because
// channel would treat it as a plain replace.
screenpaint makepaint(int alpha, int red, int green, int blue, int mode, int fa, int fr, int fg, int fb, bool reduce)
{
    screenpaint p{};
    p.alpha = clamp255(alpha);
    p.r = clamp255(red);
    p.g = clamp255(green);
    p.b = clamp255(blue);
    fa = normfactor(fa);
    p.fr = fr = normfactor(fr);
    p.fg = fg = normfactor(fg);
    p.fb = fb = normfactor(fb);
    p.sr = (p.r * fr) >> 8;
    p.sg = (p.g * fg) >> 8;
    p.sb = (p.b * fb) >> 8;
    p.k = (p.alpha * fa) >> 8;
    // The extra one lets full strength reach 256, which >> 8 scales exactly: alpha 255 with factor
    // 255 gives 255 * 256 >> 8 = 255, then 256.
    if (p.k > 192) p.k++;
    p.pixelmul = !reduce;
    bool full = fr > 254 && fg > 254 && fb > 254;
    p.mode = mode;
    if (mode < 0 || mode > 11)
        p.mode = -1;
    else if (!reduce)
        p.mode = mode;
    else if (full && (mode & 1))
        p.mode = mode - 1;
    else if (mode == 3 && fr == 0 && fg == 0 && fb == 0)
        p.mode = -1;
    else if (mode == 11 && fa == 0)
        p.mode = -1;
    // Modes 8 and 9 use alpha only as a yes or no. One colour serves the whole call, so the test
    // is made once here and not per pixel.
    if ((p.mode == 8 || p.mode == 9) && p.alpha <= 127) p.mode = -1;
    if (p.mode == 0 || p.mode == 8) p.packed = pack(p.r, p.g, p.b);
    if (p.mode == 1 || p.mode == 9) p.packed = pack(p.sr, p.sg, p.sb);
    return p;
}

// s is the screen channel, v the colour, sv the colour already scaled and f its factor. Each
// result stays in 0..255, as pack needs.
int channel(const screenpaint &p, int s, int v, int sv, int f)
{
    switch (p.mode) {
    case 2:
        return s + v > 255 ? 255 : s + v;
    case 3:
        return s + sv > 255 ? 255 : s + sv;
    case 4:
        return s - v < 0 ? 0 : s - v;
    case 5:
        return s - sv < 0 ? 0 : s - sv;
    case 6:
        return (s * v) >> 7 > 255 ? 255 : (s * v) >> 7;
    case 7: {
        // The two forms round differently: for s 248, v 3 and f 128 the single product gives 95232
        // >> 15 = 2, while the scaled colour is 1 and gives 248 >> 7 = 1.
        int m = p.pixelmul ? (s * v * f) >> 15 : (s * sv) >> 7;
        return m > 255 ? 255 : m;
    }
    case 10:
        // The result lies between s and v, reaching v exactly at k 256, so it needs no clamp.
        return s + (((v - s) * p.k) >> 8);
    case 11:
        return s + (((sv - s) * p.k) >> 8);
    default:
        return v;
    }
}

bool replaces(int mode) { return mode == 0 || mode == 1 || mode == 8 || mode == 9; }

void paintpixel(uint16_t *pixel, const screenpaint &p)
{
    // These modes ignore what is on the screen, so the pixel is not read or unpacked.
    if (replaces(p.mode)) {
        *pixel = p.packed;
        return;
    }
    int q = *pixel;
    int r = channel(p, (q >> 8) & 0xF8, p.r, p.sr, p.fr);
    int g = channel(p, (q >> 3) & 0xFC, p.g, p.sg, p.fg);
    int b = channel(p, (q << 3) & 0xF8, p.b, p.sb, p.fb);
    *pixel = pack(r, g, b);
}

} // namespace

// A mode equal in every field, with the name compared without case, is not listed twice. Growing
// the list may move it, so pointers into it must not be kept across an insert.
void zu_screen_insertmode(int width, int height, int bitpixel, int driverid, void *buffer1, void *buffer2,
                          const char *drivername)
{
    if (drivername == nullptr) drivername = "";
    for (int i = 0; i < ptr_tscreen.nbmode; i++) {
        const tscreenmode &m = ptr_tscreen.mode[i];
        if (m.sizex == width && m.sizey == height && m.bitpixel == bitpixel && m.driverid == driverid &&
            m.buffer1 == buffer1 && m.buffer2 == buffer2 && samename(m.drivername, drivername))
            return;
    }
    int n = ptr_tscreen.nbmode;
    ptr_tscreen.mode = static_cast<tscreenmode *>(zu_mem_realloc(ptr_tscreen.mode, (n + 1) * (int)sizeof(tscreenmode)));
    tscreenmode &m = ptr_tscreen.mode[n];
    // Clearing the record leaves a zero behind the name, which is copied below without its
    // terminator and cut at ZU_STRSIZE - 1 characters.
    memset(&m, 0, sizeof m);
    m.sizex = width;
    m.sizey = height;
    m.bitpixel = bitpixel;
    m.driverid = driverid;
    m.buffer1 = buffer1;
    m.buffer2 = buffer2;
    size_t len = strnlen(drivername, ZU_STRSIZE - 1);
    memcpy(m.drivername, drivername, len);
    ptr_tscreen.nbmode = n + 1;
}

// The current mode survives as a copy. With the count at 0, the getters for listed modes answer 0
// or null and zu_screen_setmode returns at once.
void zu_screen_freemode(void)
{
    zu_mem_dealloc(ptr_tscreen.mode);
    ptr_tscreen.mode = nullptr;
    ptr_tscreen.nbmode = 0;
}

// The record is copied before the driver call, so the size getters already answer for the new mode
// while it runs, though zu_screen_getcurrentmode still gives the old index. The mouse clipping is
// reset last, when both are up to date.
void zu_screen_setmode(int sizex, int sizey, int bitpixel, int nummode, const char *drivername)
{
    if (ptr_tscreen.nbmode <= 0) return;
    int i = choosemode(sizex, sizey, bitpixel, nummode, drivername);
    ptr_tscreen.current = ptr_tscreen.mode[i];
    zu_driver_screensetmode(i);
    ptr_tscreen.currentmode = i;
    zu_mouse_resetclipping();
}

int zu_screen_getnbmode(void) { return ptr_tscreen.nbmode; }

void zu_screen_flush(void)
{
    zu_profile_clear();
    zu_profile_beginelementtime(10);
    zu_driver_screenflush2d();
    zu_profile_endelementtime(10);
}

// Outside the screen or without a buffer the colour is 0, 0, 0. White reads back as 248, 252, 248,
// because the bits dropped in packing return as zero.
void zu_screen_getpixel(int x, int y, int *red, int *green, int *blue)
{
    int r = 0, g = 0, b = 0;
    uint32_t sx = (uint32_t)zu_screen_getsizex(), sy = (uint32_t)zu_screen_getsizey();
    // A negative coordinate becomes huge as unsigned, so one comparison per axis covers both
    // edges.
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

// Copies the screen area under the bitmap into it. Bitmap pixels that fall off the screen keep
// what they held.
void zu_screen_capturebitmap(int startx, int starty, zu_tbitmap *bitmap)
{
    int sx = zu_screen_getsizex(), sy = zu_screen_getsizey();
    if (bitmap == nullptr || bitmap->bitpixel != 16 || startx >= sx || starty >= sy || ptr_tscreen.buffer == nullptr)
        return;
    if (bitmap->crunch != 0) zu_bitmap_crunch(bitmap, 0);
    int w = bitmap->sizex, h = bitmap->sizey, bx = 0, by = 0;
    if (startx < 0) {
        // What is cut from the left is skipped in the bitmap too: startx -10 with 64 columns
        // leaves 54, read from screen column 0 and written from bitmap column 10.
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
    // An unknown type draws as mode 0 here, whereas the line and the box draw nothing for one.
    if (drawtype < 1 || drawtype > 11) drawtype = 0;
    screenpaint p = makepaint(alpha, red, green, blue, drawtype, drawalpha, drawred, drawgreen, drawblue, false);
    if (p.mode >= 0) paintpixel(&ptr_tscreen.buffer[(size_t)y * sx + (uint32_t)x], p);
}

int zu_screen_getcurrentmode(void) { return ptr_tscreen.currentmode; }

namespace {

// The listed mode nummode, null outside the list.
const tscreenmode *listed(int nummode)
{
    if (nummode < 0 || nummode >= ptr_tscreen.nbmode) return nullptr;
    return &ptr_tscreen.mode[nummode];
}

// Bytes of a 16-bit buffer of the mode's size, in the device's int.
int buffersize(const tscreenmode &m) { return (int32_t)((uint32_t)m.sizex * (uint32_t)m.sizey * 2u); }

} // namespace

int zu_screen_getmodesizex(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? 0 : m->sizex;
}

int zu_screen_getmodesizey(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? 0 : m->sizey;
}

int zu_screen_getmodebitpixel(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? 0 : m->bitpixel;
}

int zu_screen_getmodedriverid(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? 0 : m->driverid;
}

// Counts two bytes per pixel whatever the mode's bitpixel: 640x480 gives 614400.
int zu_screen_getmodesize(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? 0 : buffersize(*m);
}

void *zu_screen_getmodebuffer1(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? nullptr : m->buffer1;
}

void *zu_screen_getmodebuffer2(int nummode)
{
    const tscreenmode *m = listed(nummode);
    return m == nullptr ? nullptr : m->buffer2;
}

// Points into the list itself, so the text is good only until the list grows or is freed.
char *zu_screen_getmodedrivername(int nummode)
{
    if (nummode < 0 || nummode >= ptr_tscreen.nbmode) return nullptr;
    return ptr_tscreen.mode[nummode].drivername;
}

int zu_screen_getsizex(void) { return current()->sizex; }
int zu_screen_getsizey(void) { return current()->sizey; }
int zu_screen_getbitpixel(void) { return current()->bitpixel; }
int zu_screen_getdriverid(void) { return current()->driverid; }
char *zu_screen_getdrivername(void) { return current()->drivername; }
int zu_screen_getsize(void) { return buffersize(*current()); }
// Changes the copy alone, like the two buffer setters below; the listed record keeps its value,
// and setting that mode again brings it back.
void zu_screen_setbitpixel(int bitpixel) { current()->bitpixel = bitpixel; }
void *zu_screen_getbuffer1(void) { return current()->buffer1; }
void zu_screen_setbuffer1(void *buffer) { current()->buffer1 = buffer; }
void *zu_screen_getbuffer2(void) { return current()->buffer2; }
void zu_screen_setbuffer2(void *buffer) { current()->buffer2 = buffer; }
void *zu_screen_getbuffer(void) { return ptr_tscreen.buffer; }
// Only the pointer is stored, and nothing here frees it. The memory must hold sizex * sizey 16-bit
// pixels of the current mode, the only size that drawing checks against.
void zu_screen_setbuffer(void *buffer) { ptr_tscreen.buffer = static_cast<uint16_t *>(buffer); }

void zu_screen_clear(void)
{
    if (ptr_tscreen.buffer != nullptr)
        zu_dsp_fill(ptr_tscreen.buffer, 0, zu_screen_getsizex() * zu_screen_getsizey() * 2);
}

// The right and bottom edges are exclusive. A negative size extends the box the other way: x 10
// with width -4 covers columns 6 to 9.
void zu_screen_drawbox(int x, int y, int width, int height, int alpha, int red, int green, int blue, int drawmode,
                       int factoralpha, int factorred, int factorgreen, int factorblue)
{
    uint16_t *buffer = ptr_tscreen.buffer;
    int sx = zu_screen_getsizex(), sy = zu_screen_getsizey();
    if (buffer == nullptr || sx <= 0 || sy <= 0) return;
    // Summed in 64 bits, so a large start plus a large size cannot wrap before the clipping.
    int64_t left = x, right = (int64_t)x + width, top = y, bottom = (int64_t)y + height;
    if (right < left) {
        int64_t t = left;
        left = right;
        right = t;
    }
    if (bottom < top) {
        int64_t t = top;
        top = bottom;
        bottom = t;
    }
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > sx) right = sx;
    if (bottom > sy) bottom = sy;
    screenpaint p = makepaint(alpha, red, green, blue, drawmode, factoralpha, factorred, factorgreen, factorblue, true);
    if (p.mode < 0 || bottom <= top || right <= left) return;
    for (int64_t row = top; row < bottom; row++) {
        uint16_t *line = buffer + row * sx;
        if (replaces(p.mode))
            std::fill(line + left, line + right, p.packed);
        else
            for (int64_t col = left; col < right; col++)
                paintpixel(line + col, p);
    }
}

void zu_screen_drawline(float x1, float y1, float x2, float y2, int alpha, int red, int green, int blue, int drawmode,
                        int factoralpha, int factorred, int factorgreen, int factorblue)
{
    uint16_t *buffer = ptr_tscreen.buffer;
    int sx = zu_screen_getsizex(), sy = zu_screen_getsizey();
    if (buffer == nullptr || sx <= 0 || sy <= 0) return;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    // With y1 the smaller, only the first end can need cutting at the top and only the second at
    // the bottom.
    if (y1 > y2) {
        float tx = x1, ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    float bottom = (float)(sy - 1), edge = (float)(sx - 1);
    if (y2 < 0.0f || y1 > bottom) return;
    if (y1 < 0.0f) {
        // The divisor is not zero, since y1 is above the screen and y2 is not. The cuts below rely
        // on the same thing: each runs only when the ends lie on different sides of its edge.
        x1 = x1 + (0.0f - y1) * (x2 - x1) / (y2 - y1);
        y1 = 0.0f;
    }
    if (y2 > bottom) {
        x2 = x1 + (bottom - y1) * (x2 - x1) / (y2 - y1);
        y2 = bottom;
    }
    if (x1 < 0.0f) {
        if (x2 < 0.0f) return;
        // A line from (-10, 0) to (10, 20) enters at y = 0 + 10 * 20 / 20 = 10, so its first end
        // becomes (0, 10).
        y1 = y1 + (0.0f - x1) * (y2 - y1) / (x2 - x1);
        x1 = 0.0f;
    } else if (x2 < 0.0f) {
        y2 = y2 + (0.0f - x2) * (y2 - y1) / (x2 - x1);
        x2 = 0.0f;
    }
    if (x1 > edge) {
        if (x2 > edge) return;
        y1 = y2 + (edge - x2) * (y2 - y1) / (x2 - x1);
        x1 = edge;
    } else if (x2 > edge) {
        y2 = y1 + (edge - x1) * (y2 - y1) / (x2 - x1);
        x2 = edge;
    }
    screenpaint p = makepaint(alpha, red, green, blue, drawmode, factoralpha, factorred, factorgreen, factorblue, true);
    if (p.mode < 0) return;
    float ax = std::fabs(x2 - x1), ay = std::fabs(y2 - y1);
    int n = zu_ftoi(ax > ay ? ax : ay);
    // Extreme ends can overflow the clipping into infinities.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    if (n < 0 || n > sx + sy) return;
    // Dividing by n + 1 allows for a single point, where n is 0. The loop paints n + 1 points
    // starting at the first end: from x 0 to 9, n is 9, the step 0.9 and the last sample 8.1.
    float dx = (x2 - x1) / (float)(n + 1), dy = (y2 - y1) / (float)(n + 1), x = x1, y = y1;
    for (int i = 0; i <= n; i++) {
        int px = zu_ftoi(x), py = zu_ftoi(y);
        // Rounding at the clipped ends may step one pixel out.
        if ((uint32_t)px < (uint32_t)sx && (uint32_t)py < (uint32_t)sy) paintpixel(buffer + (size_t)py * sx + px, p);
        x += dx;
        y += dy;
    }
}
