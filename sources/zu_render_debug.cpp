// Velkoran Zu renderer: direct debug drawing. Points, lines, circles, boxes
// and text go straight into the 16-bit screen buffer, in clip-window
// coordinates or projected through the camera given with each call.
#include "zu_render.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_screen.h"
#include "zu_winbox.h"

#include <cmath>
#include <cstring>

namespace {

// The depth beyond which a projected point is refused, whatever the far plane.
constexpr float ZU_RENDER_FASTDEPTHMAX = 8388352.0f;

// Sets screen pixel (x, y) when it lies inside the clip window (and the screen).
inline void plot(int x, int y, int colour)
{
    const teng3d &e = ptr_teng3d;
    if (x < e.clipxmin || x > e.clipxmax || y < e.clipymin || y > e.clipymax) return;
    int width = zu_screen_getsizex();
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    if (screen == nullptr || x >= width || y >= zu_screen_getsizey()) return;
    screen[(size_t)y * (size_t)width + (size_t)x] = (uint16_t)colour;
}

// Camera-space depth, screen position and projection factor of a point.
struct tprojected {
    float depth, x, y, scale;
};

tprojected project(float cx, float cy, float cz, const zu_teng3dmatrix *m, float x, float y, float z)
{
    const float *r = m->cell;
    float dx = x - cx, dy = y - cy, dz = z - cz;
    tprojected p;
    p.depth = r[6] * dx + r[7] * dy + r[8] * dz;
    p.scale = 1.0f / ((p.depth > 1.0f ? p.depth : 1.0f) * ptr_teng3d.genericfov);
    p.x = ptr_teng3d.centrex + (r[0] * dx + r[1] * dy + r[2] * dz) * p.scale;
    p.y = ptr_teng3d.centrey + (r[3] * dx + r[4] * dy + r[5] * dz) * p.scale;
    return p;
}

// What every direct line reads of the renderer and the screen, read again
// only when they have changed.
const zu_trenderlinestate &linestate()
{
    static zu_trenderlinestate state{};
    zu_render_refreshlinestate(&state);
    return state;
}

// A line along a row, in screen coordinates, clipped and stepped exactly
// as a slanted line is (its rise is nought all the way), but without the
// work that only a slope needs: most grid lines of the flat views are such.
void rowline(const zu_trenderlinestate &s, float tx, float bx, float y, int colour)
{
    const float ymin = s.ymin, ymax = s.ymax;
    const float xmin = s.xmin, xmax = s.xmax;
    if (y < ymin || y > ymax) return;
    if (tx >= xmin && bx < xmin) {
        bx = xmin;
    } else if (tx < xmin) {
        if (bx < xmin) return;
        tx = xmin;
    }
    float dx;
    if (tx <= xmax) {
        dx = bx <= xmax ? bx - tx : xmax - tx;
    } else {
        if (bx > xmax) return;
        dx = bx - xmax;
        tx = xmax;
    }
    const float adx = dx < 0.0f ? -dx : dx;
    const int n = (adx > 0.0f ? (int)adx : 0) + 1;
    const float sx = dx / (float)n;
    uint16_t *screen = s.screen;
    if (screen == nullptr) return;
    const int width = s.width, height = s.height;
    const int py = (int)y;
    if (py < s.clipymin || py > s.clipymax || py >= height || py < 0) return;
    const int xlo = s.xlo, xhi = s.xhi;
    uint16_t *row = screen + (size_t)py * (size_t)width;
    float x = tx;
    for (int i = 0; i < n; i++, x += sx) {
        const int px = (int)x;
        if (px >= xlo && px <= xhi) row[px] = (uint16_t)colour;
    }
}

// A line between two points relative to the clip window.
void line2d(const zu_trenderlinestate &s, float x0, float y0, float x1, float y1, int colour)
{
    float tx = x0 + s.fxmin, ty = y0 + s.fymin, bx = x1 + s.fxmin, by = y1 + s.fymin;
    if (zu_render_fastinsideline2d(s, tx, ty, bx, by, colour)) return;
    // Far grid lines are often shorter than a pixel: inside the window such
    // a line sets the one pixel of its upper end (of its first for a row).
    if (std::fabs(bx - tx) < 1.0f && std::fabs(by - ty) < 1.0f && tx >= s.xmin && tx <= s.xmax &&
        bx >= s.xmin && bx <= s.xmax && ty >= s.ymin && ty <= s.ymax && by >= s.ymin && by <= s.ymax &&
        s.screen != nullptr) {
        const bool first = ty <= by;
        const int px = (int)(first ? tx : bx), py = (int)(first ? ty : by);
        if (px >= s.xlo && px <= s.xhi && py >= s.ylo && py <= s.yhi)
            s.screen[(size_t)py * (size_t)s.width + (size_t)px] = (uint16_t)colour;
        return;
    }
    if (ty == by && std::fabs(ty) < 16777216.0f && std::fabs(tx) < 16777216.0f && std::fabs(bx) < 16777216.0f) {
        rowline(s, tx, bx, ty, colour);
        return;
    }
    if (by < ty) {
        float t;
        t = tx, tx = bx, bx = t;
        t = ty, ty = by, by = t;
    }
    const float ymin = s.ymin, ymax = s.ymax;
    const float xmin = s.xmin, xmax = s.xmax;
    if (by < ymin || ty > ymax) return;
    if (ty < ymin) {
        tx += (ymin - ty) * (bx - tx) / (by - ty);
        ty = ymin;
    }
    if (by > ymax) {
        bx = tx + (ymax - ty) * (bx - tx) / (by - ty);
        by = ymax;
    }
    if (tx >= xmin && bx < xmin) {
        by += (xmin - bx) * (by - ty) / (bx - tx);
        bx = xmin;
    } else if (tx < xmin) {
        if (bx < xmin) return;
        ty += (xmin - tx) * (by - ty) / (bx - tx);
        tx = xmin;
    }
    float dx;
    if (tx <= xmax) {
        if (bx <= xmax) {
            dx = bx - tx;
        } else {
            dx = xmax - tx;
            by = ty + dx * (by - ty) / (bx - tx);
        }
    } else {
        if (bx > xmax) return;
        ty = by + (xmax - bx) * (by - ty) / (bx - tx);
        dx = bx - xmax;
        tx = xmax;
    }
    float dy = by - ty;
    float adx = dx < 0.0f ? -dx : dx, ady = dy < 0.0f ? -dy : dy;
    int count = zu_ftoi(adx > ady ? adx : ady);
    // After clipping a line is never longer than the window; only NaN or
    // infinite ends get here with more.
    const int width = s.width, height = s.height;
    const int limit = width + height;
    if (count < 0 || count > limit) count = count < 0 ? 0 : limit;
    int n = count + 1;
    float sx = dx / (float)n, sy = dy / (float)n, x = tx, y = ty;
    uint16_t *screen = s.screen;
    if (screen == nullptr) return;
    const int xlo = s.xlo, ylo = s.ylo, xhi = s.xhi, yhi = s.yhi;
    if (xhi < xlo || yhi < ylo) return;
    const uint16_t value = (uint16_t)colour;
    const auto within = [](int v, int lo, int hi) { return (unsigned)(v - lo) <= (unsigned)(hi - lo); };
    // The steps are summed exactly as before, so the same pixels are set;
    // with finite ends near the window the truncation needs no saturation,
    // and a line along a column tests its column once.
    const float near = 16777216.0f;
    const bool plain = std::fabs(tx) < near && std::fabs(ty) < near && std::fabs(tx + dx) < near &&
                       std::fabs(ty + dy) < near && std::fabs(sx) < near && std::fabs(sy) < near;
    if (plain && sx == 0.0f) {
        const int px = (int)x;
        if (!within(px, xlo, xhi)) return;
        for (int i = 0; i < n; i++, y += sy) {
            const int py = (int)y;
            if (within(py, ylo, yhi)) screen[(size_t)py * (size_t)width + (size_t)px] = value;
        }
    } else if (plain) {
        for (int i = 0; i < n; i++, x += sx, y += sy) {
            const int px = (int)x, py = (int)y;
            if (within(px, xlo, xhi) && within(py, ylo, yhi)) screen[(size_t)py * (size_t)width + (size_t)px] = value;
        }
    } else {
        for (int i = 0; i < n; i++, x += sx, y += sy) {
            const int px = zu_ftoi(x), py = zu_ftoi(y);
            if (within(px, xlo, xhi) && within(py, ylo, yhi)) screen[(size_t)py * (size_t)width + (size_t)px] = value;
        }
    }
}

// The screen pixel that each entry of a palette gives text of one colour
// (bit 16 set where the entry is opaque), for the last two palettes and
// colours; kept only while the palette's entries are the same.
struct tglyphshades {
    struct tslot {
        tpaletteentry entries[256];
        uint32_t shade[256];
        int colour = -1;
        uint32_t made = 0; // when the slot was filled: its opaque entries may differ from then on
    } slot[2];
    int older = 0;
    uint32_t fills = 0;

    const tslot &get(const tpaletteentry *palette, int colour)
    {
        for (int k = 0; k < 2; k++)
            if (slot[k].colour == colour && std::memcmp(slot[k].entries, palette, sizeof slot[k].entries) == 0) {
                older = 1 - k;
                return slot[k];
            }
        tslot &t = slot[older];
        older = 1 - older;
        std::memcpy(t.entries, palette, sizeof t.entries);
        t.colour = colour;
        t.made = ++fills;
        const int fr = (colour >> 8) & 0xF8, fg = (colour >> 3) & 0xFC, fb = (colour << 3) & 0xF8;
        for (int i = 0; i < 256; i++) {
            const tpaletteentry &c = palette[i];
            const int r = c.red * fr >> 8, gr = c.green * fg >> 8, b = c.blue * fb >> 8;
            const uint32_t pixel = (uint32_t)(((r & 0xF8) << 8) | ((gr & 0xFC) << 3) | (b >> 3));
            t.shade[i] = pixel | (c.alpha > 192 ? 0x10000u : 0u);
        }
        return t;
    }
} glyphshades;

// Which of eight texels in a row (the eight bytes as one word) are opaque,
// for the shades of one slot as it was filled: most rows of a text are
// the same few rows of its glyphs, and few of their texels are opaque.
struct topaquerows {
    struct tentry {
        uint64_t texels = 0;
        uint32_t made = 0; // 0: empty
        uint32_t opaque = 0;
    } entry[512];

    // Bit j for texel[j], j = 0 to 7.
    uint32_t get(const tglyphshades::tslot &shades, const uint8_t *texel)
    {
        uint64_t texels;
        std::memcpy(&texels, texel, sizeof texels);
        tentry &e = entry[(texels * 0x9E3779B97F4A7C15ull) >> 55];
        if (e.made == shades.made && e.texels == texels) return e.opaque;
        uint32_t opaque = 0;
        for (int j = 0; j < 8; j++)
            opaque |= ((shades.shade[texel[j]] >> 16) & 1u) << j;
        e.texels = texels, e.made = shades.made, e.opaque = opaque;
        return opaque;
    }
} opaquerows;

inline float windowx(float x) { return x - ptr_teng3d.fclipxmin; }
inline float windowy(float y) { return y - ptr_teng3d.fclipymin; }

} // namespace

void zu_render_getlinestate(zu_trenderlinestate *state)
{
    zu_trenderlinestate &s = *state;
    const teng3d &e = ptr_teng3d;
    s.fxmin = e.fclipxmin, s.fymin = e.fclipymin;
    s.xmin = e.fclipxmin, s.xmax = e.fclipxmax - 1.0f;
    s.ymin = e.fclipymin, s.ymax = e.fclipymax - 1.0f;
    s.clipxmin = e.clipxmin, s.clipxmax = e.clipxmax, s.clipymin = e.clipymin, s.clipymax = e.clipymax;
    s.screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    s.width = zu_screen_getsizex(), s.height = zu_screen_getsizey();
    s.xlo = s.clipxmin > 0 ? s.clipxmin : 0, s.ylo = s.clipymin > 0 ? s.clipymin : 0;
    s.xhi = s.clipxmax < s.width - 1 ? s.clipxmax : s.width - 1;
    s.yhi = s.clipymax < s.height - 1 ? s.clipymax : s.height - 1;
    s.drawable = s.screen != nullptr && s.xlo <= s.xhi && s.ylo <= s.yhi;
    // A line's steps drift by less than a quarter pixel over 4096 pixels.
    s.dxmin = std::fmax(s.xmin, (float)s.xlo + 0.5f), s.dxmax = std::fmin(s.xmax, (float)s.xhi + 0.5f);
    s.dymin = std::fmax(s.ymin, (float)s.ylo + 0.5f), s.dymax = std::fmin(s.ymax, (float)s.yhi + 0.5f);
    if (!s.drawable || s.width > 4096 || s.height > 4096) s.dxmin = 1.0f, s.dxmax = 0.0f;
}

void zu_render_refreshlinestate(zu_trenderlinestate *state)
{
    const zu_trenderlinestate &s = *state;
    const teng3d &e = ptr_teng3d;
    if (s.screen == nullptr || s.screen != zu_screen_getbuffer() || s.width != zu_screen_getsizex() ||
        s.height != zu_screen_getsizey() || s.clipxmin != e.clipxmin || s.clipxmax != e.clipxmax ||
        s.clipymin != e.clipymin || s.clipymax != e.clipymax || s.fxmin != e.fclipxmin || s.fymin != e.fclipymin ||
        s.xmax != e.fclipxmax - 1.0f || s.ymax != e.fclipymax - 1.0f)
        zu_render_getlinestate(state);
}

void zu_render_fastpoint2d(float x, float y, int colour)
{
    plot(zu_ftoi(x + ptr_teng3d.fclipxmin), zu_ftoi(y + ptr_teng3d.fclipymin), colour);
}

void zu_render_fastpoint3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z, int colour)
{
    if (m == nullptr) return;
    tprojected p = project(cx, cy, cz, m, x, y, z);
    if (p.depth < 1.0f || p.depth > ZU_RENDER_FASTDEPTHMAX) return;
    plot(zu_ftoi(p.x), zu_ftoi(p.y), colour);
}

void zu_render_fastline2d(float x0, float y0, float x1, float y1, int colour)
{
    line2d(linestate(), x0, y0, x1, y1, colour);
}

void zu_render_fastline2din(const zu_trenderlinestate &state, float x0, float y0, float x1, float y1, int colour)
{
    line2d(state, x0, y0, x1, y1, colour);
}

void zu_render_fastlines2d(const zu_trenderline2d *lines, int count)
{
    if (lines == nullptr || count <= 0) return;
    const zu_trenderlinestate &s = linestate();
    for (int i = 0; i < count; i++) {
        const zu_trenderline2d &l = lines[i];
        if (!zu_render_fastinsideline2d(s, l.x0 + s.fxmin, l.y0 + s.fymin, l.x1 + s.fxmin, l.y1 + s.fymin, l.colour))
            line2d(s, l.x0, l.y0, l.x1, l.y1, l.colour);
    }
}

void zu_render_fastline3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x0, float y0, float z0, float x1,
                          float y1, float z1, int colour)
{
    if (m == nullptr) return;
    tprojected a = project(cx, cy, cz, m, x0, y0, z0), b = project(cx, cy, cz, m, x1, y1, z1);
    if (a.depth < 1.0f && b.depth < 1.0f) return;
    zu_render_fastline2d(windowx(a.x), windowy(a.y), windowx(b.x), windowy(b.y), colour);
}

void zu_render_fastsphere2d(float x, float y, float radius, int colour)
{
    float px[32], py[32];
    for (int k = 0; k < 32; k++) {
        px[k] = x + radius * zu_eng3d_fcos[(256 * k) & 8191];
        py[k] = y + radius * zu_eng3d_fsin[(256 * k) & 8191];
    }
    const zu_trenderlinestate &s = linestate();
    for (int k = 0; k < 32; k++)
        line2d(s, px[k], py[k], px[(k + 1) & 31], py[(k + 1) & 31], colour);
}

void zu_render_fastsphere3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z, float radius,
                            int colour)
{
    if (m == nullptr) return;
    tprojected p = project(cx, cy, cz, m, x, y, z);
    if (p.depth < 1.0f || p.depth > ptr_teng3d.fzfar) return;
    zu_render_fastsphere2d(windowx(p.x), windowy(p.y), radius * p.scale, colour);
}

void zu_render_fastbox2d(float x, float y, float hx, float hy, int colour)
{
    zu_render_fastline2d(x - hx, y - hy, x + hx, y - hy, colour);
    zu_render_fastline2d(x + hx, y - hy, x + hx, y + hy, colour);
    zu_render_fastline2d(x + hx, y + hy, x - hx, y + hy, colour);
    zu_render_fastline2d(x - hx, y + hy, x - hx, y - hy, colour);
}

void zu_render_fastbox3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z, float hx,
                         float hy, float hz, int colour)
{
    if (m == nullptr) return;
    float x0 = x - hx, x1 = x + hx, y0 = y - hy, y1 = y + hy, z0 = z - hz, z1 = z + hz;
    // The faces z = z1, x = x1, x = x0 and z = z0, each a closed loop.
    const float face[4][4][3] = {
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
        {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}},
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
    };
    for (const auto &f : face)
        for (int k = 0; k < 4; k++) {
            const float *a = f[k], *b = f[(k + 1) & 3];
            zu_render_fastline3d(cx, cy, cz, m, a[0], a[1], a[2], b[0], b[1], b[2], colour);
        }
}

void zu_render_fastprint2d(float x, float y, const char *text, int colour)
{
    // The toolkit's third font: without it there is nothing to draw with.
    const twinboxfont *font = zu_winbox_getfont(zu_winboxfont_proportional0);
    if (text == nullptr || font == nullptr || font->bitmap == nullptr || font->sizex <= 0 || font->sizey <= 0) return;
    zu_tbitmap *bitmap = font->bitmap;
    const int perrow = bitmap->sizex / font->sizex;
    if (perrow <= 0) return;
    // A packed picture or one of no known depth has no opaque texel.
    if (!zu_bitmap_unpacked(bitmap)) return;
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    if (screen == nullptr) return;
    const teng3d &e = ptr_teng3d;
    const int width = zu_screen_getsizex(), height = zu_screen_getsizey();
    // The pixels that may be set: the clip window within the screen.
    const int xlo = e.clipxmin > 0 ? e.clipxmin : 0, ylo = e.clipymin > 0 ? e.clipymin : 0;
    const int xhi = e.clipxmax < width - 1 ? e.clipxmax : width - 1;
    const int yhi = e.clipymax < height - 1 ? e.clipymax : height - 1;
    const int fr = (colour >> 8) & 0xF8, fg = (colour >> 3) & 0xFC, fb = (colour << 3) & 0xF8;
    const int length = (int)std::strlen(text);
    // Text placed this far out cannot reach the screen (and its glyph
    // positions would overflow).
    const int far = 1 << 24;
    if (!(x > (float)-far && x < (float)far && y > (float)-far && y < (float)far) || length > far) return;
    int left = zu_ftoi(x) - 4 * length, top = zu_ftoi(y) - 6;
    // A text wholly above or below the pixels that may be set, or starting
    // right of them (glyphs only move on to the right), draws nothing.
    if (top + e.clipymin + font->sizey - 1 < ylo || top + e.clipymin > yhi || left + e.clipxmin > xhi) return;
    // Texels are read as the picture's pixel reader reads them, with the
    // coordinates held to the picture's edges; an 8-bit picture (the
    // toolkit's own) through its palette without a call per texel.
    const tpaletteentry *palette = bitmap->bitpixel == 8 && bitmap->palette != nullptr ? bitmap->palette->entries : nullptr;
    const uint8_t *picture = bitmap->picture;
    const int bx = bitmap->sizex, by = bitmap->sizey;
    auto held = [](int v, int size) { return v < size ? (v > 0 ? v : 0) : (size - 1 > 0 ? size - 1 : 0); };
    auto put = [&](uint16_t *pixel, int r, int gr, int b) {
        r = r * fr >> 8, gr = gr * fg >> 8, b = b * fb >> 8;
        *pixel = (uint16_t)(((r & 0xF8) << 8) | ((gr & 0xFC) << 3) | (b >> 3));
    };
    const tglyphshades::tslot *slot = palette != nullptr ? &glyphshades.get(palette, colour) : nullptr;
    const uint32_t *shades = slot != nullptr ? slot->shade : nullptr;
    // Eight-texel glyphs read whole rows of eight (the texels are bytes).
    const bool eightwide = font->sizex == 8;
    for (int k = 0; k < length; k++) {
        int ch = (signed char)text[k];
        if (ch < 32 || ch > 127) ch = '.';
        const int g = ch - 32;
        const int px = (g % perrow) * font->sizex, py = (g / perrow) * font->sizey;
        const int gx = left + e.clipxmin, gy = top + e.clipymin;
        left += font->width[ch];
        // The glyph's rows and columns that land inside, found once.
        const int i0 = ylo - gy > 0 ? ylo - gy : 0, i1 = yhi - gy < font->sizey - 1 ? yhi - gy : font->sizey - 1;
        const int j0 = xlo - gx > 0 ? xlo - gx : 0, j1 = xhi - gx < font->sizex - 1 ? xhi - gx : font->sizex - 1;
        if (i0 > i1 || j0 > j1) continue;
        if (palette != nullptr && eightwide && py + i0 >= 0 && py + i1 < by) {
            // Only the opaque texels of the columns inside are set; the
            // cell's rows lie within the sheet (perrow cells fit a row).
            const uint32_t columns = ((2u << j1) - 1u) & ~((1u << j0) - 1u);
            size_t at = (size_t)(gy + i0) * (size_t)width;
            const uint8_t *texel = picture + (size_t)(py + i0) * (size_t)bx + (size_t)px;
            for (int i = i0; i <= i1; i++, at += (size_t)width, texel += bx)
                for (uint32_t opaque = opaquerows.get(*slot, texel) & columns; opaque != 0; opaque &= opaque - 1u) {
                    const int j = __builtin_ctz(opaque);
                    screen[at + (size_t)(gx + j)] = (uint16_t)shades[texel[j]];
                }
            continue;
        }
        // Columns need holding only where the glyph's cell passes the edge.
        const bool incell = px + j0 >= 0 && px + j1 < bx;
        for (int i = i0; i <= i1; i++) {
            uint16_t *row = screen + (size_t)(gy + i) * (size_t)width + (size_t)(gx + j0);
            const size_t line = (size_t)held(py + i, by) * (size_t)bx;
            if (palette != nullptr && incell) {
                // The screen keeps its pixel where the texel is faint,
                // without a branch: a glyph's shape gives it no pattern.
                const uint8_t *texel = picture + line + (size_t)(px + j0);
                for (int j = 0; j <= j1 - j0; j++) {
                    const uint32_t shade = shades[texel[j]];
                    const uint16_t kept = row[j];
                    row[j] = (shade & 0x10000u) != 0 ? (uint16_t)shade : kept;
                }
            } else {
                for (int j = 0; j <= j1 - j0; j++) {
                    const size_t at = line + (size_t)held(px + j0 + j, bx);
                    int c[4] = {0, 0, 0, 0};
                    if (palette != nullptr) {
                        const tpaletteentry &p = palette[picture[at]];
                        c[0] = p.alpha, c[1] = p.red, c[2] = p.green, c[3] = p.blue;
                    } else {
                        zu_bitmap_loadpixel(bitmap, at, c);
                    }
                    if (c[0] > 192) put(row + j, c[1], c[2], c[3]);
                }
            }
        }
    }
}

void zu_render_fastprint(const char *text, int colour)
{
    int length = text ? (int)std::strlen(text) : 0;
    zu_render_fastprint2d(4.0f * (float)length + 2.0f, (float)ptr_teng3d.debuglinecursor + 8.0f, text, colour);
    ptr_teng3d.debuglinecursor += 12;
}

void zu_render_fastprint3d(float cx, float cy, float cz, zu_teng3dmatrix *m, float x, float y, float z,
                           const char *text, int colour)
{
    if (m == nullptr) return;
    tprojected p = project(cx, cy, cz, m, x, y, z);
    if (p.depth < 1.0f) return;
    zu_render_fastprint2d(windowx(p.x), windowy(p.y), text, colour);
}
