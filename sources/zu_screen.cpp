// Velkoran Zu screen: mode list and the 16-bit screen buffer.
#include "zu_screen.h"

#include "zu_dsp.h"

tscreen ptr_tscreen;

namespace {

tscreenmode *current()
{
    int i = ptr_tscreen.currentmode;
    if (ptr_tscreen.mode == nullptr || i < 0 || i >= ptr_tscreen.nbmode) return nullptr;
    return &ptr_tscreen.mode[i];
}

} // namespace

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
    if (ptr_tscreen.buffer != nullptr) zu_dsp_fill(ptr_tscreen.buffer, 0, zu_screen_getsizex() * zu_screen_getsizey() * 2);
}

// Line and box drawing into the screen buffer.

namespace {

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
