// Velkoran Zu screen: mode list and the 16-bit screen buffer.
#include "zu_screen.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_profile.h"
#include "zu_wex.h"
#include "zu_wextools.h"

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

// The draw-mode arithmetic on one screen pixel.
int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Factors: 0..192 stay, 193..255 gain one, so 255 scales exactly.
int normfactor(int f) { return f < 0 ? 0 : (f > 255 ? 256 : (f > 192 ? f + 1 : f)); }

// Colour and factors of one call, with the mode reduced; mode -1 draws
// nothing.
struct screenpaint {
    int mode, alpha, r, g, b, sr, sg, sb, k;
    uint16_t packed;
};

uint16_t pack(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

screenpaint makepaint(int alpha, int red, int green, int blue, int mode, int fa, int fr, int fg, int fb)
{
    screenpaint p{};
    p.alpha = clamp255(alpha);
    p.r = clamp255(red);
    p.g = clamp255(green);
    p.b = clamp255(blue);
    fa = normfactor(fa);
    fr = normfactor(fr);
    fg = normfactor(fg);
    fb = normfactor(fb);
    p.sr = (p.r * fr) >> 8;
    p.sg = (p.g * fg) >> 8;
    p.sb = (p.b * fb) >> 8;
    p.k = (p.alpha * fa) >> 8;
    if (p.k > 192) p.k++;
    bool full = fr > 254 && fg > 254 && fb > 254;
    p.mode = mode;
    if (mode < 0 || mode > 11)
        p.mode = -1;
    else if (full && (mode & 1))
        p.mode = mode - 1;
    else if (mode == 3 && fr == 0 && fg == 0 && fb == 0)
        p.mode = -1;
    else if (mode == 11 && fa == 0)
        p.mode = -1;
    if ((p.mode == 8 || p.mode == 9) && p.alpha <= 127) p.mode = -1;
    if (p.mode == 0 || p.mode == 8) p.packed = pack(p.r, p.g, p.b);
    if (p.mode == 1 || p.mode == 9) p.packed = pack(p.sr, p.sg, p.sb);
    return p;
}

int channel(int mode, int s, int v, int sv, int k)
{
    switch (mode) {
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
    case 7:
        return (s * sv) >> 7 > 255 ? 255 : (s * sv) >> 7;
    case 10:
        return s + (((v - s) * k) >> 8);
    case 11:
        return s + (((sv - s) * k) >> 8);
    default:
        return v;
    }
}

void paintpixel(uint16_t *pixel, const screenpaint &p)
{
    if (p.mode == 0 || p.mode == 1 || p.mode == 8 || p.mode == 9) {
        *pixel = p.packed;
        return;
    }
    int q = *pixel;
    int r = channel(p.mode, (q >> 8) & 0xF8, p.r, p.sr, p.k);
    int g = channel(p.mode, (q >> 3) & 0xFC, p.g, p.sg, p.k);
    int b = channel(p.mode, (q << 3) & 0xF8, p.b, p.sb, p.k);
    *pixel = pack(r, g, b);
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
    screenpaint p = makepaint(alpha, red, green, blue, drawtype, drawalpha, drawred, drawgreen, drawblue);
    if (p.mode >= 0) paintpixel(&ptr_tscreen.buffer[(size_t)y * sx + (uint32_t)x], p);
}

namespace {

// Pictures on the screen. Factors here stop at 255, not 256: full
// strength is 255.
int picturefactor(int f) { return f < 0 ? 0 : f > 192 ? (f + 1 > 255 ? 255 : f + 1) : f; }

struct picturepaint {
    int fr, fg, fb, fa;
};

// One source pixel as channels, its alpha weight k and its flat copy. The
// alpha of 16- and 24-bit sources is the factor itself.
struct sourcepixel {
    int r, g, b, a;
    uint16_t flat;
};

template <int bits> sourcepixel readsource(const uint8_t *p, const tpalette *palette)
{
    sourcepixel s;
    if constexpr (bits == 8) {
        const tpaletteentry &e = palette->entries[*p];
        s = {e.red, e.green, e.blue, e.alpha, palette->shadow[*p]};
    } else if constexpr (bits == 12) {
        int v = p[0] | p[1] << 8;
        int a = (v >> 8) & 0xF0;
        if (a > 128) a += 15;
        s = {(v >> 4) & 0xF0, v & 0xF0, (v << 4) & 0xF0, a,
             (uint16_t)(((v << 4) & 0xF000) | ((v & 0xF0) << 3) | ((v << 1) & 0x1E))};
    } else if constexpr (bits == 16) {
        int v = p[0] | p[1] << 8;
        s = {(v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xF8, 255, (uint16_t)v};
    } else if constexpr (bits == 24) {
        s = {p[0], p[1], p[2], 255, pack(p[0], p[1], p[2])};
    } else {
        s = {p[1], p[2], p[3], p[0], pack(p[1], p[2], p[3])};
    }
    return s;
}

constexpr bool hasalpha(int bits) { return bits == 8 || bits == 12 || bits == 32; }

template <int bits, int mode>
void paintsource(uint16_t *pixel, const uint8_t *p, const tpalette *pal, const picturepaint &f)
{
    sourcepixel v = readsource<bits>(p, pal);
    if constexpr (mode == 0) {
        *pixel = v.flat;
        return;
    }
    if constexpr (mode == 8 || mode == 9) {
        if (hasalpha(bits) && v.a <= 127) return;
        if constexpr (mode == 8) {
            *pixel = v.flat;
        } else {
            *pixel = pack((v.r * f.fr) >> 8, (v.g * f.fg) >> 8, (v.b * f.fb) >> 8);
        }
        return;
    }
    if constexpr (mode == 1) {
        *pixel = pack((v.r * f.fr) >> 8, (v.g * f.fg) >> 8, (v.b * f.fb) >> 8);
        return;
    }
    int k = f.fa;
    if constexpr (hasalpha(bits)) {
        k = (v.a * f.fa) >> 8;
        if (k > 192) k++;
    }
    int q = *pixel;
    int S[3] = {(q >> 8) & 0xF8, (q >> 3) & 0xFC, (q << 3) & 0xF8};
    int c[3] = {v.r, v.g, v.b};
    int fc[3] = {f.fr, f.fg, f.fb};
    int out[3];
    for (int i = 0; i < 3; i++) {
        int s = (c[i] * fc[i]) >> 8;
        int r;
        switch (mode) {
        case 2:
            r = S[i] + c[i];
            break;
        case 3:
            r = S[i] + s;
            break;
        case 4:
            r = S[i] - c[i];
            break;
        case 5:
            r = S[i] - s;
            break;
        case 6:
            r = (S[i] * c[i]) >> 7;
            break;
        case 7:
            r = (S[i] * c[i] * fc[i]) >> 15;
            break;
        case 10:
            r = S[i] + (((c[i] - S[i]) * k) >> 8);
            break;
        default:
            r = S[i] + (((s - S[i]) * k) >> 8);
            break;
        }
        out[i] = clamp255(r);
    }
    *pixel = pack(out[0], out[1], out[2]);
}

// A clipped block: screen rows and columns [x1, x2) x [y1, y2) take source
// pixels from (sx, sy) on, one for one.
struct pictureblock {
    int x1, y1, x2, y2, sx, sy;
};

template <int bits, int mode> void drawrows(const pictureblock &c, const zu_tbitmap *bm, const picturepaint &f)
{
    constexpr int bytes = bits == 12 ? 2 : bits / 8;
    int screenx = zu_screen_getsizex();
    for (int y = c.y1; y < c.y2; y++) {
        uint16_t *d = ptr_tscreen.buffer + (size_t)y * screenx + c.x1;
        const uint8_t *p = bm->picture + ((size_t)(c.sy + y - c.y1) * bm->sizex + c.sx) * bytes;
        for (int x = c.x1; x < c.x2; x++, d++, p += bytes)
            paintsource<bits, mode>(d, p, bm->palette, f);
    }
}

using rowdrawer = void (*)(const pictureblock &, const zu_tbitmap *, const picturepaint &);

template <int bits> rowdrawer pickmode(int mode)
{
    static const rowdrawer table[12] = {drawrows<bits, 0>, drawrows<bits, 1>, drawrows<bits, 2>,  drawrows<bits, 3>,
                                        drawrows<bits, 4>, drawrows<bits, 5>, drawrows<bits, 6>,  drawrows<bits, 7>,
                                        drawrows<bits, 8>, drawrows<bits, 9>, drawrows<bits, 10>, drawrows<bits, 11>};
    return table[mode];
}

rowdrawer pickdrawer(int bits, int mode)
{
    switch (bits) {
    case 8:
        return pickmode<8>(mode);
    case 12:
        return pickmode<12>(mode);
    case 16:
        return pickmode<16>(mode);
    case 24:
        return pickmode<24>(mode);
    case 32:
        return pickmode<32>(mode);
    default:
        return nullptr;
    }
}

// Gour modes at full colour strength draw as their flat twins; -1 for a
// call that cannot change a pixel.
int reducemode(int mode, const picturepaint &f)
{
    if (mode < 0 || mode > 11) return -1;
    bool full = f.fr == 255 && f.fg == 255 && f.fb == 255;
    if ((mode & 1) && full) return mode - 1;
    if (mode == 3 && f.fr == 0 && f.fg == 0 && f.fb == 0) return -1;
    if (mode == 11 && f.fa == 0) return -1;
    return mode;
}

void drawblock(int startx, int starty, int blockx, int blocky, int blocksizex, int blocksizey, zu_tbitmap *bm,
               int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (bm == nullptr) return;
    picturepaint f = {picturefactor(drawred), picturefactor(drawgreen), picturefactor(drawblue),
                      picturefactor(drawalpha)};
    int mode = reducemode(drawtype, f);
    if (mode < 0) return;
    if (bm->crunch != 0) zu_bitmap_crunch(bm, 0);
    int pixels = zu_bitmap_calculatepixelsize(bm->sizex, bm->sizey, bm->bitpixel);
    rowdrawer draw = pickdrawer(bm->bitpixel, mode);
    if (draw == nullptr || bm->crunch != 0 || pixels <= 0 || bm->size < pixels || bm->palette == nullptr) return;
    uint16_t *buffer = ptr_tscreen.buffer;
    int64_t screenx = zu_screen_getsizex(), screeny = zu_screen_getsizey();
    if (buffer == nullptr) return;
    int64_t x1 = startx, y1 = starty, sx = blockx, sy = blocky;
    int64_t x2 = x1 + blocksizex, y2 = y1 + blocksizey;
    if (x1 < 0) {
        sx -= x1;
        x1 = 0;
    }
    if (x2 > screenx) x2 = screenx;
    if (y1 < 0) {
        sy -= y1;
        y1 = 0;
    }
    if (y2 > screeny) y2 = screeny;
    if (sx >= bm->sizex || sy >= bm->sizey) return;
    if (sx < 0) {
        x1 -= sx;
        sx = 0;
    }
    if (sy < 0) {
        y1 -= sy;
        sy = 0;
    }
    if (x2 > x1 + (bm->sizex - sx)) x2 = x1 + (bm->sizex - sx);
    if (y2 > y1 + (bm->sizey - sy)) y2 = y1 + (bm->sizey - sy);
    if (y2 <= y1 || x2 <= x1) return;
    draw({(int)x1, (int)y1, (int)x2, (int)y2, (int)sx, (int)sy}, bm, f);
}

} // namespace

// The whole picture at (x, y), clipped, in one of the twelve modes.
void zu_screen_drawbitmap(int x, int y, zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred, int drawgreen,
                          int drawblue)
{
    if (bitmap == nullptr) return;
    drawblock(x, y, 0, 0, bitmap->sizex, bitmap->sizey, bitmap, drawtype, drawalpha, drawred, drawgreen, drawblue);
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

void zu_screen_drawbox(int x, int y, int width, int height, int alpha, int red, int green, int blue, int drawmode,
                       int factoralpha, int factorred, int factorgreen, int factorblue)
{
    uint16_t *buffer = ptr_tscreen.buffer;
    int sx = zu_screen_getsizex(), sy = zu_screen_getsizey();
    if (buffer == nullptr || sx <= 0 || sy <= 0) return;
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
    screenpaint p = makepaint(alpha, red, green, blue, drawmode, factoralpha, factorred, factorgreen, factorblue);
    if (p.mode < 0 || bottom <= top || right <= left) return;
    for (int64_t row = top; row < bottom; row++) {
        uint16_t *line = buffer + row * sx;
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
        x1 = x1 + (0.0f - y1) * (x2 - x1) / (y2 - y1);
        y1 = 0.0f;
    }
    if (y2 > bottom) {
        x2 = x1 + (bottom - y1) * (x2 - x1) / (y2 - y1);
        y2 = bottom;
    }
    if (x1 < 0.0f) {
        if (x2 < 0.0f) return;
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
    screenpaint p = makepaint(alpha, red, green, blue, drawmode, factoralpha, factorred, factorgreen, factorblue);
    if (p.mode < 0) return;
    float ax = std::fabs(x2 - x1), ay = std::fabs(y2 - y1);
    int n = zu_ftoi(ax > ay ? ax : ay);
    // Clipped ends lie on the screen; only non-finite input gets past that.
    if (n < 0 || n > sx + sy) return;
    float dx = (x2 - x1) / (float)(n + 1), dy = (y2 - y1) / (float)(n + 1), x = x1, y = y1;
    for (int i = 0; i <= n; i++) {
        int px = zu_ftoi(x), py = zu_ftoi(y);
        // Rounding at the clipped ends may step one pixel out.
        if ((uint32_t)px < (uint32_t)sx && (uint32_t)py < (uint32_t)sy) paintpixel(buffer + (size_t)py * sx + px, p);
        x += dx;
        y += dy;
    }
}

// Script operations -----------------------------------------------------------

namespace {

int32_t zu_gscreen_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_screen_ginstall(c);
}

int32_t zu_gscreen_getpixel(void)
{
    int red = 0, green = 0, blue = 0;
    zu_screen_getpixel(zu_wex_argint(0), zu_wex_argint(1), &red, &green, &blue);
    zu_wex_setargumentint(2, red);
    zu_wex_setargumentint(3, green);
    zu_wex_setargumentint(4, blue);
    return 0;
}

} // namespace

// The operations the screen has so far, under their own names.
int zu_screen_ginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_screen_ginstall", zu_gscreen_ginstall);
    ZU_WEX_BIND(wexclass, zu_screen_insertmode);
    ZU_WEX_BIND(wexclass, zu_screen_freemode);
    ZU_WEX_BIND(wexclass, zu_screen_setmode);
    ZU_WEX_BIND(wexclass, zu_screen_getcurrentmode);
    ZU_WEX_BIND(wexclass, zu_screen_getnbmode);
    ZU_WEX_BIND(wexclass, zu_screen_getsizex);
    ZU_WEX_BIND(wexclass, zu_screen_getsizey);
    ZU_WEX_BIND(wexclass, zu_screen_getbuffer);
    ZU_WEX_BIND(wexclass, zu_screen_setbuffer);
    ZU_WEX_BIND(wexclass, zu_screen_setbuffer1);
    ZU_WEX_BIND(wexclass, zu_screen_setbuffer2);
    ZU_WEX_BIND(wexclass, zu_screen_clear);
    ZU_WEX_BIND(wexclass, zu_screen_flush);
    zu_wex_registerintfunction(wexclass, "zu_screen_getpixel", zu_gscreen_getpixel);
    ZU_WEX_BIND(wexclass, zu_screen_capturebitmap);
    ZU_WEX_BIND(wexclass, zu_screen_drawpixel);
    ZU_WEX_BIND(wexclass, zu_screen_drawline);
    ZU_WEX_BIND(wexclass, zu_screen_drawbox);
    ZU_WEX_BIND(wexclass, zu_screen_drawbitmap);
    return 0;
}
