// Velkoran Zu screen: pictures drawn onto the screen at their own size,
// scaled and rotated, in the twelve draw modes from every picture depth.
#include "zu_screen.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Draws pictures of 8, 12, 16, 24 or 32 bits into the 16-bit screen buffer, one for one, scaled or
// rotated. A rotation by angle 0 is passed on to the scaled call, and a scaled call whose size
// equals its block goes to the one-for-one call. Each path normalises the factors, reduces the
// mode, unpacks the picture if needed and clips in 64 bits. It then picks a loop compiled for that
// pair of depth and mode, so the depth and mode are not tested again per pixel. The loops share
// paintsource, which combines one source pixel with one screen pixel.
uint16_t pack(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Factors for pictures stop at 255, not 256: full strength is 255.
int picturefactor(int f) { return f < 0 ? 0 : f > 192 ? (f + 1 > 255 ? 255 : f + 1) : f; }

// Holds picturefactor results, 0..255. Scaling by 255 with >> 8 falls just short of exact, 255
// becoming 254, so reducemode sends calls with three full colour factors to the unscaled modes.
struct picturepaint {
    int fr, fg, fb, fa;
};

// One source pixel as channels and its flat copy.
struct sourcepixel {
    int r, g, b, a;
    uint16_t flat;
};

// Bytes are read one at a time, so the picture needs no alignment. The palette is used only at 8
// bits, where shadow supplies the flat copy.
template <int bits> inline sourcepixel readsource(const uint8_t *p, const tpalette *palette)
{
    sourcepixel s;
    if constexpr (bits == 8) {
        const tpaletteentry &e = palette->entries[*p];
        s = {e.red, e.green, e.blue, e.alpha, palette->shadow[*p]};
    } else if constexpr (bits == 12) {
        int v = p[0] | p[1] << 8;
        // From the top, the nibbles are alpha, red, green and blue. Alpha above 128 gains 15 so
        // that the top value reaches 255: 0xF84C gives alpha 255, red 0x80, green 0x40, blue 0xC0
        // and the flat copy 0x8218.
        int a = (v >> 8) & 0xF0;
        if (a > 128) a += 15;
        s = {(v >> 4) & 0xF0, v & 0xF0, (v << 4) & 0xF0, a,
             (uint16_t)(((v << 4) & 0xF000) | ((v & 0xF0) << 3) | ((v << 1) & 0x1E))};
    } else if constexpr (bits == 16) {
        int v = p[0] | p[1] << 8;
        // The alpha of 255 is a filler here and at 24 bits; paintsource asks hasalpha before it
        // reads that field.
        s = {(v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xF8, 255, (uint16_t)v};
    } else if constexpr (bits == 24) {
        s = {p[0], p[1], p[2], 255, pack(p[0], p[1], p[2])};
    } else {
        // At 32 bits alpha is the first byte, ahead of red, green and blue.
        s = {p[1], p[2], p[3], p[0], pack(p[1], p[2], p[3])};
    }
    return s;
}

constexpr bool hasalpha(int bits) { return bits == 8 || bits == 12 || bits == 32; }
// A 12-bit pixel fills two bytes, which bits / 8 would make one.
constexpr int bytesof(int bits) { return bits == 12 ? 2 : bits / 8; }

// One screen pixel combined with one source pixel. Sources without alpha
// are weighed by the factor itself.
template <int bits, int mode>
inline void paintsource(uint16_t *pixel, const uint8_t *p, const tpalette *pal, const picturepaint &f)
{
    // Mode 0 at 16 and 8 bits already has the finished screen value at hand, so the channels are
    // not unpacked.
    if constexpr (mode == 0 && bits == 16) {
        *pixel = (uint16_t)(p[0] | p[1] << 8);
        return;
    } else if constexpr (mode == 0 && bits == 8) {
        *pixel = pal->shadow[*p];
        return;
    }
    sourcepixel v = readsource<bits>(p, pal);
    if constexpr (mode == 0) {
        *pixel = v.flat;
    } else if constexpr (mode == 8 || mode == 9) {
        // A pixel at or below the cut leaves the screen as it is. Depths without alpha draw every
        // pixel.
        if (hasalpha(bits) && v.a <= 127) return;
        if constexpr (mode == 8)
            *pixel = v.flat;
        else
            *pixel = pack((v.r * f.fr) >> 8, (v.g * f.fg) >> 8, (v.b * f.fb) >> 8);
    } else if constexpr (mode == 1) {
        *pixel = pack((v.r * f.fr) >> 8, (v.g * f.fg) >> 8, (v.b * f.fb) >> 8);
    } else {
        int k = f.fa;
        if constexpr (hasalpha(bits)) {
            // Pixel alpha and factor combine into one weight, with the same lift above 192 as the
            // factors: 255 * 255 >> 8 is 254, then 255.
            k = (v.a * f.fa) >> 8;
            if (k > 192) k++;
        }
        // A blend of weight 0 leaves the pixel as it is: glyphs are mostly
        // such pixels.
        if constexpr (mode == 10 || mode == 11)
            if (k == 0) return;
        int q = *pixel;
        const int S[3] = {(q >> 8) & 0xF8, (q >> 3) & 0xFC, (q << 3) & 0xF8};
        const int c[3] = {v.r, v.g, v.b};
        const int fc[3] = {f.fr, f.fg, f.fb};
        int out[3];
        for (int i = 0; i < 3; i++) {
            // s is the scaled colour that modes 3, 5 and 11 use. Mode 7 multiplies all three
            // values before its single shift and so loses less to rounding: 200 * 128 * 128 >> 15
            // is 100. In mode 6 a source value of 128 leaves the screen channel unchanged.
            int s = (c[i] * fc[i]) >> 8, r;
            if constexpr (mode == 2)
                r = S[i] + c[i];
            else if constexpr (mode == 3)
                r = S[i] + s;
            else if constexpr (mode == 4)
                r = S[i] - c[i];
            else if constexpr (mode == 5)
                r = S[i] - s;
            else if constexpr (mode == 6)
                r = (S[i] * c[i]) >> 7;
            else if constexpr (mode == 7)
                r = (S[i] * c[i] * fc[i]) >> 15;
            else if constexpr (mode == 10)
                r = S[i] + (((c[i] - S[i]) * k) >> 8);
            else
                r = S[i] + (((s - S[i]) * k) >> 8);
            // Sums can pass 255 and differences can fall below 0, and pack needs channels within
            // 0..255.
            out[i] = clamp255(r);
        }
        *pixel = pack(out[0], out[1], out[2]);
    }
}

// Screen columns [x1, x2) and rows [y1, y2) take source pixels from
// (sx, sy) on, one for one; the caller clipped both sides.
struct blockarea {
    int x1, y1, x2, y2, sx, sy;
};

// Screen rectangle (x, y, w, h) sampling source (bx + (i * stepx >> 12),
// by + (j * stepy >> 12)); samples outside the picture leave the screen.
struct zoomarea {
    int x, y, w, h;
    // Steps carry 12 fraction bits: 4096 is one source pixel per screen pixel, and 2048 shows each
    // source pixel twice.
    int64_t bx, by, stepx, stepy;
};

// Screen square [left, right) x [top, bottom) around (cx, cy) turned back
// into the source block [bx0, bx1) x [by0, by1) around (ux, vy).
struct rotoarea {
    int left, right, top, bottom;
    // ax, bx, ay and by carry 12 fraction bits as well; the centres and block edges are whole
    // pixels.
    int64_t cx, cy, ux, vy, ax, bx, ay, by, bx0, bx1, by0, by1;
};

// Does no bounds checks of its own, so zu_screen_drawbitmapblock must have cut the area to both
// the screen and the picture.
template <int bits, int mode> struct blockloop {
    static void run(const blockarea &c, const zu_tbitmap *bm, const picturepaint &f)
    {
        constexpr int bytes = bytesof(bits);
        int screenx = zu_screen_getsizex();
        uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
        const uint16_t *shadow = bm->palette->shadow;
        int n = c.x2 - c.x1;
        for (int y = c.y1; y < c.y2; y++) {
            uint16_t *d = screen + (size_t)y * screenx + c.x1;
            // Picture rows follow each other without padding, sizex * bytes apart.
            const uint8_t *p = bm->picture + ((size_t)(c.sy + y - c.y1) * bm->sizex + c.sx) * bytes;
            // Flat rows of 16-bit and 8-bit pictures are plain copies.
            if constexpr (mode == 0 && bits == 16) {
                // Matches the byte order paintsource uses, low byte first, on machines that store
                // 16-bit values that way.
                memcpy(d, p, (size_t)n * 2);
            } else if constexpr (mode == 0 && bits == 8) {
                for (int x = 0; x < n; x++)
                    d[x] = shadow[p[x]];
            } else {
                for (int x = 0; x < n; x++, p += bytes)
                    paintsource<bits, mode>(d + x, p, bm->palette, f);
            }
        }
    }
};

// The rectangle is already cut to the screen, but its samples may still miss the picture, so the
// checks for that are made here.
template <int bits, int mode> struct zoomloop {
    static void run(const zoomarea &c, const zu_tbitmap *bm, const picturepaint &f)
    {
        constexpr int bytes = bytesof(bits);
        int screenx = zu_screen_getsizex();
        uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
        int64_t w = bm->sizex, h = bm->sizey;
        auto column = [&](int64_t i) { return c.bx + ((i * c.stepx) >> 12); };
        // Columns step forwards, so those that sample inside the picture
        // are one run; a step cut negative checks every column.
        int64_t i0 = 0, i1 = c.w;
        if (c.stepx >= 0) {
            // With bx -3 and a step of 2048, columns 0 to 5 sample below 0 and i0 ends at 6, where
            // -3 + (12288 >> 12) is 0. The inner loop can then run without a test per pixel.
            while (i0 < i1 && column(i0) < 0)
                i0++;
            while (i1 > i0 && column(i1 - 1) >= w)
                i1--;
        }
        int64_t ay = 0;
        for (int j = 0; j < c.h; j++, ay += c.stepy) {
            int64_t sy = c.by + (ay >> 12);
            // Rows that sample outside the picture are skipped and the screen keeps its pixels
            // there.
            if (sy < 0 || sy >= h) continue;
            const uint8_t *row = bm->picture + (size_t)(sy * w) * bytes;
            uint16_t *d = screen + (size_t)(c.y + j) * screenx + c.x;
            // Starts at the product for column i0, so the running sum agrees with column() at each
            // step.
            int64_t ax = i0 * c.stepx;
            if (c.stepx >= 0) {
                for (int64_t i = i0; i < i1; i++, ax += c.stepx)
                    paintsource<bits, mode>(d + i, row + (size_t)(c.bx + (ax >> 12)) * bytes, bm->palette, f);
                continue;
            }
            for (int64_t i = i0; i < i1; i++, ax += c.stepx) {
                int64_t sx = c.bx + (ax >> 12);
                if (sx >= 0 && sx < w) paintsource<bits, mode>(d + i, row + (size_t)sx * bytes, bm->palette, f);
            }
        }
    }
};

// Walks the screen and looks up the source for each pixel, so an enlarged or turned picture has no
// holes.
template <int bits, int mode> struct rotoloop {
    static void run(const rotoarea &c, const zu_tbitmap *bm, const picturepaint &f)
    {
        constexpr int bytes = bytesof(bits);
        int screenx = zu_screen_getsizex();
        uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
        int64_t dx0 = c.left - c.cx;
        for (int y = c.top; y < c.bottom; y++) {
            int64_t dy = y - c.cy;
            // Products kept incrementally: one addition per axis per pixel.
            int64_t u = c.bx * dx0 + c.ax * dy, v = c.ay * dx0 - c.by * dy;
            uint16_t *d = screen + (size_t)y * screenx + c.left;
            for (int x = c.left; x < c.right; x++, d++, u += c.bx, v += c.ay) {
                int64_t sx = c.ux + (u >> 12), sy = c.vy - (v >> 12);
                // The square is larger than the turned picture, so many of its pixels can miss the
                // block. The block was cut to the picture beforehand, which makes this test enough
                // to keep the read inside it.
                if (sx < c.bx0 || sx >= c.bx1 || sy < c.by0 || sy >= c.by1) continue;
                paintsource<bits, mode>(d, bm->picture + (size_t)(sy * bm->sizex + sx) * bytes, bm->palette, f);
            }
        }
    }
};

template <typename A> using drawer = void (*)(const A &, const zu_tbitmap *, const picturepaint &);

// Builds the table of twelve run functions for one loop and depth at compile time. The index is
// not checked, so mode must be 0..11, which reducemode ensures for the drawing calls.
template <template <int, int> class L, typename A, int bits, size_t... M>
drawer<A> modeof(int mode, std::index_sequence<M...>)
{
    static constexpr std::array<drawer<A>, 12> table = {L<bits, (int)M>::run...};
    return table[(size_t)mode];
}

// The loop of one (depth, mode) pair; null for a depth without one.
template <template <int, int> class L, typename A> drawer<A> pick(int bits, int mode)
{
    auto modes = std::make_index_sequence<12>{};
    switch (bits) {
    case 8:
        return modeof<L, A, 8>(mode, modes);
    case 12:
        return modeof<L, A, 12>(mode, modes);
    case 16:
        return modeof<L, A, 16>(mode, modes);
    case 24:
        return modeof<L, A, 24>(mode, modes);
    case 32:
        return modeof<L, A, 32>(mode, modes);
    default:
        // readytodraw relies on this null to turn away depths that have no loop.
        return nullptr;
    }
}

picturepaint makefactors(int drawalpha, int drawred, int drawgreen, int drawblue)
{
    // The structure keeps alpha last, though the calls take it first.
    return {picturefactor(drawred), picturefactor(drawgreen), picturefactor(drawblue), picturefactor(drawalpha)};
}

// Gour modes at full colour strength draw as their flat twins; -1 for a
// call that cannot change a pixel.
int reducemode(int mode, const picturepaint &f)
{
    if (mode < 0 || mode > 11) return -1;
    bool full = f.fr == 255 && f.fg == 255 && f.fb == 255;
    // Tested before the zero alpha case, so mode 11 with full colours and alpha factor 0 goes on
    // as mode 10; paintsource then finds weight 0 and leaves each pixel alone.
    if ((mode & 1) && full) return mode - 1;
    if (mode == 3 && f.fr == 0 && f.fg == 0 && f.fb == 0) return -1;
    if (mode == 11 && f.fa == 0) return -1;
    return mode;
}

// Unpacks the picture; true when it then holds plain pixels of a depth
// that draws and the screen has a buffer.
bool readytodraw(zu_tbitmap *bm)
{
    // Unpacking comes first, because the tests below look at the picture as the loops will read
    // it.
    if (bm->crunch != 0) zu_bitmap_crunch(bm, 0);
    // The palette is required at every depth, since blockloop reads its shadow table before it
    // looks at any pixel.
    return zu_bitmap_isplain(bm) && bm->palette != nullptr && zu_screen_getbuffer() != nullptr &&
           pick<blockloop, blockarea>(bm->bitpixel, 0) != nullptr;
}

} // namespace

void zu_screen_drawbitmapblock(int startx, int starty, int blockstartx, int blockstarty, int blocksizex, int blocksizey,
                               zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred, int drawgreen,
                               int drawblue)
{
    if (bitmap == nullptr) return;
    picturepaint f = makefactors(drawalpha, drawred, drawgreen, drawblue);
    int mode = reducemode(drawtype, f);
    // The mode is tested first, so a call that draws nothing does not unpack the picture.
    if (mode < 0 || !readytodraw(bitmap)) return;
    int64_t screenx = zu_screen_getsizex(), screeny = zu_screen_getsizey();
    int64_t x1 = startx, y1 = starty, sx = blockstartx, sy = blockstarty;
    int64_t x2 = x1 + blocksizex, y2 = y1 + blocksizey;
    if (x1 < 0) {
        // Columns cut off at the left of the screen are skipped in the picture too: startx -5
        // moves the source start 5 to the right.
        sx -= x1;
        x1 = 0;
    }
    if (x2 > screenx) x2 = screenx;
    if (y1 < 0) {
        sy -= y1;
        y1 = 0;
    }
    if (y2 > screeny) y2 = screeny;
    // Tested in 64 bits, before the values are narrowed to int for the loop.
    if (sx >= bitmap->sizex || sy >= bitmap->sizey) return;
    if (sx < 0) {
        // A block that starts left of the picture has nothing to show there, so the screen start
        // moves right instead: blockstartx -3 leaves three screen columns untouched and the rest
        // stays in place.
        x1 -= sx;
        sx = 0;
    }
    if (sy < 0) {
        y1 -= sy;
        sy = 0;
    }
    // Limits the width to what the picture still holds from sx on. This must follow both shifts
    // above, as it uses the final x1 and sx.
    if (x2 > x1 + (bitmap->sizex - sx)) x2 = x1 + (bitmap->sizex - sx);
    if (y2 > y1 + (bitmap->sizey - sy)) y2 = y1 + (bitmap->sizey - sy);
    if (y2 <= y1 || x2 <= x1) return;
    pick<blockloop, blockarea>(bitmap->bitpixel, mode)({(int)x1, (int)y1, (int)x2, (int)y2, (int)sx, (int)sy}, bitmap,
                                                       f);
}

void zu_screen_drawbitmap(int startx, int starty, zu_tbitmap *bitmap, int drawtype, int drawalpha, int drawred,
                          int drawgreen, int drawblue)
{
    if (bitmap == nullptr) return;
    zu_screen_drawbitmapblock(startx, starty, 0, 0, bitmap->sizex, bitmap->sizey, bitmap, drawtype, drawalpha, drawred,
                              drawgreen, drawblue);
}

void zu_screen_drawbitmapzoom(int startx, int starty, int sizex, int sizey, int blockstartx, int blockstarty,
                              int blocksizex, int blocksizey, zu_tbitmap *bitmap, int drawtype, int drawalpha,
                              int drawred, int drawgreen, int drawblue)
{
    // Equal sizes need no sampling, so the one-for-one path with its faster copies takes over.
    if (sizex == blocksizex && sizey == blocksizey) {
        zu_screen_drawbitmapblock(startx, starty, blockstartx, blockstarty, blocksizex, blocksizey, bitmap, drawtype,
                                  drawalpha, drawred, drawgreen, drawblue);
        return;
    }
    // Zero sizes must go before the divisions below.
    if (bitmap == nullptr || sizex <= 0 || sizey <= 0 || blocksizex <= 0 || blocksizey <= 0) return;
    if (!readytodraw(bitmap)) return;
    // In 64 bits, then cut to the device's 32: no script argument overflows.
    int64_t stepx = (int32_t)(((int64_t)blocksizex << 12) / sizex);
    int64_t stepy = (int32_t)(((int64_t)blocksizey << 12) / sizey);
    int64_t screenx = zu_screen_getsizex(), screeny = zu_screen_getsizey();
    int64_t x = startx, y = starty, w = sizex, h = sizey, bx = blockstartx, by = blockstarty;
    if (x < 0) {
        // The cut is turned into source pixels through the step: x -10 at step 2048 gives -20480
        // >> 12 = -5, so the source start moves 5 to the right.
        bx -= (x * stepx) >> 12;
        w += x;
        x = 0;
    }
    if (x + w > screenx) w = screenx - x;
    if (y < 0) {
        by -= (y * stepy) >> 12;
        h += y;
        y = 0;
    }
    if (y + h > screeny) h = screeny - y;
    // Only starts beyond the far edges are dropped here; a negative start may still reach the
    // picture further on, and zoomloop sorts that out.
    if (bx >= bitmap->sizex || by >= bitmap->sizey) return;
    picturepaint f = makefactors(drawalpha, drawred, drawgreen, drawblue);
    int mode = reducemode(drawtype, f);
    if (mode < 0 || w <= 0 || h <= 0) return;
    pick<zoomloop, zoomarea>(bitmap->bitpixel, mode)({(int)x, (int)y, (int)w, (int)h, bx, by, stepx, stepy}, bitmap, f);
}

void zu_screen_drawbitmaprotozoom(int startx, int starty, int sizex, int sizey, int blockstartx, int blockstarty,
                                  int blocksizex, int blocksizey, int angle, zu_tbitmap *bitmap, int drawtype,
                                  int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (angle == 0) {
        zu_screen_drawbitmapzoom(startx, starty, sizex, sizey, blockstartx, blockstarty, blocksizex, blocksizey, bitmap,
                                 drawtype, drawalpha, drawred, drawgreen, drawblue);
        return;
    }
    if (bitmap == nullptr || sizex <= 0 || sizey <= 0 || blocksizex <= 0 || blocksizey <= 0) return;
    if (!readytodraw(bitmap)) return;
    // The block moves into the picture rather than being cut, then ends at
    // its edge.
    int64_t bx0 = blockstartx < 0 ? 0 : blockstartx, by0 = blockstarty < 0 ? 0 : blockstarty;
    int64_t bw = blocksizex, bh = blocksizey;
    // A 32-wide block at column 40 of a 64-wide picture is cut to 24, and the scale below then
    // stretches those 24 over the full sizex.
    if (bx0 + bw > bitmap->sizex) bw = bitmap->sizex - bx0;
    if (by0 + bh > bitmap->sizey) bh = bitmap->sizey - by0;
    if (bw <= 0 || bh <= 0) return;
    int64_t ux = bx0 + (bw >> 1), vy = by0 + (bh >> 1);
    int64_t cx = (int64_t)startx + (sizex >> 1), cy = (int64_t)starty + (sizey >> 1);
    // Source pixels per screen pixel, the inverse of the enlargement, because rotoloop goes from
    // the screen back to the picture.
    float kx = (float)bw / (float)sizex, ky = (float)bh / (float)sizey;
    float c = zu_eng3d_getfcos(angle + 2048), s = zu_eng3d_getfsin(angle + 2048);
    // The factor 4096 matches the >> 12 in rotoloop. The a and b pairs are scaled apart, by kx for
    // source columns and by ky for source rows.
    int64_t ax = zu_ftoi(c * kx * 4096.0f), bx = zu_ftoi(s * kx * 4096.0f);
    int64_t ay = zu_ftoi(c * ky * 4096.0f), by = zu_ftoi(s * ky * 4096.0f);
    float hx = (float)(sizex >> 1), hy = (float)(sizey >> 1);
    // Half the diagonal of the drawn size bounds the picture at any angle: 60x80 gives the root of
    // 30 * 30 + 40 * 40, which is 50.
    int64_t r = zu_ftoi(zu_driver_sqrt(hx * hx + hy * hy));
    int64_t screenx = zu_screen_getsizex(), screeny = zu_screen_getsizey();
    int64_t left = cx - r, right = cx + r, top = cy - r, bottom = cy + r;
    if (left < 0) left = 0;
    // A square past the right edge shrinks to the last column, and rotoloop's block test then
    // decides each pixel in it.
    if (left >= screenx) left = screenx - 1;
    if (right < 0) right = 0;
    if (right > screenx) right = screenx;
    if (top < 0) top = 0;
    if (top >= screeny) top = screeny - 1;
    if (bottom < 0) bottom = 0;
    if (bottom > screeny) bottom = screeny;
    if (right <= startx || bottom <= starty) return;
    picturepaint f = makefactors(drawalpha, drawred, drawgreen, drawblue);
    int mode = reducemode(drawtype, f);
    if (mode < 0 || right <= left || bottom <= top) return;
    // The block's far edges are passed as exclusive bounds, as the tests in rotoloop expect.
    rotoarea a = {(int)left, (int)right, (int)top, (int)bottom, cx,  cy,       ux,  vy,
                  ax,        bx,         ay,       by,          bx0, bx0 + bw, by0, by0 + bh};
    pick<rotoloop, rotoarea>(bitmap->bitpixel, mode)(a, bitmap, f);
}
