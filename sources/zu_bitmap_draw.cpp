// Velkoran Zu pictures: pictures drawn into pictures (at their size,
// scaled, rotated), the mirrors and the cyclic shift, and boxes, lines and
// brush lines and text in pictures.
#include "zu_bitmap.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Picture drawers: factors stop at 255.
int blitfactor(int f) { return f < 0 ? 0 : f > 192 ? (f + 1 > 255 ? 255 : f + 1) : f; }

// Box and line: 255 becomes 256 so that full strength scales exactly.
int shapefactor(int f) { return f < 0 ? 0 : f <= 192 ? f : f <= 255 ? f + 1 : 256; }

int min255(int v) { return v > 255 ? 255 : v; }
int max0(int v) { return v < 0 ? 0 : v; }

// Channels a, r, g, b of pixel i of a plain picture. The blit pipeline
// reads a 12-bit alpha nibble of 9 or more with its low bits filled.
void readpixel(const zu_tbitmap *bm, size_t i, bool fillalpha, int c[4])
{
    zu_bitmap_loadpixel(bm, i, c);
    // A nibble of 9 arrives as 144 and becomes 159, 15 arrives as 240 and becomes 255, while 8
    // arrives as 128 and stays.
    if (fillalpha && bm->bitpixel == 12 && c[0] > 128) c[0] += 15;
}

// The mode and factors of one picture-to-picture call; mode -1 draws
// nothing. Zoomed and turned drawers add the weight to the target alpha
// in flatalpha, the block drawer stores the weight.
struct blit {
    int mode;
    // In the order a, r, g, b, each from 0 to 255 once it has passed blitfactor.
    int f[4];
    bool addalpha;
};

// Settles once per call what does not change from pixel to pixel. blitpixel relies on a mode from
// 0 to 11, so a drawer has to leave on -1 before its pixel loop.
blit makeblit(int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue, bool addalpha)
{
    blit b = {
        drawtype, {blitfactor(drawalpha), blitfactor(drawred), blitfactor(drawgreen), blitfactor(drawblue)}, addalpha};
    // An unknown drawtype falls back to 0, the plain copy, whereas makeshape turns one into -1 and
    // draws nothing.
    if (b.mode < 0 || b.mode > 11) b.mode = 0;
    // Each odd mode is the form of the even mode below it with scaled colours. At factor 255 the
    // scaling would still lose a step, 255 * 255 >> 8 being 254, so full colours take the even
    // mode. This also drops the alpha factor in modes 1, 3, 5 and 7, but not in 9 and 11, whose
    // even partners still use f[0].
    bool full = b.f[1] == 255 && b.f[2] == 255 && b.f[3] == 255;
    if (b.mode == 3 && b.f[1] == 0 && b.f[2] == 0 && b.f[3] == 0)
        b.mode = -1;
    else if (b.mode == 11 && b.f[0] == 0)
        b.mode = -1;
    else if (full && (b.mode & 1))
        b.mode--;
    return b;
}

// Source pixel si of src combined with target pixel ti of dst.
void blitpixel(zu_tbitmap *dst, size_t ti, const zu_tbitmap *src, size_t si, const blit &b)
{
    int s[4], t[4] = {0, 0, 0, 0}, o[4];
    readpixel(src, si, true, s);
    // Modes 0, 1, 8 and 9 replace the target without looking at it, so the read is spared and t
    // stays zero.
    if (b.mode >= 2 && b.mode != 8 && b.mode != 9) readpixel(dst, ti, true, t);
    // The blend weight is source alpha times alpha factor. Values above 192 go up by one to make
    // good the loss of the shift: 255 with factor 255 gives 254, then 255; 128 with factor 128
    // stays 64.
    int k = (s[0] * b.f[0]) >> 8;
    if (k > 192) k++;
    for (int i = 0; i < 4; i++) {
        int u = (s[i] * b.f[i]) >> 8;
        switch (b.mode) {
        case 1:
        case 9:
            o[i] = u;
            break;
        case 2:
            o[i] = min255(t[i] + s[i]);
            break;
        case 3:
            o[i] = min255(t[i] + u);
            break;
        case 4:
            o[i] = max0(t[i] - s[i]);
            break;
        case 5:
            o[i] = max0(t[i] - u);
            break;
        case 6:
            // 128 is the neutral value here: a source of 128 leaves the target as it is, 64 halves
            // it, and 255 on a target of 200 gives 398, which is cut to 255.
            o[i] = min255((s[i] * t[i]) >> 7);
            break;
        case 7:
            // Shifts by 7 for the product and by 8 for the factor in one go, so the precision is
            // kept to the end. Source 128, target 200 and factor 128 give 100; three times 255
            // still fits an int.
            o[i] = min255((s[i] * t[i] * b.f[i]) >> 15);
            break;
        case 8:
            o[i] = i == 0 ? u : s[i];
            break;
        case 10:
            // Colours move from target towards source by k / 256. With k at 255, white over black
            // gives 254 and black over white gives 0, since the shift rounds a negative product
            // down.
            o[i] = i == 0 ? (b.addalpha ? min255(t[0] + k) : k) : t[i] + (((s[i] - t[i]) * k) >> 8);
            break;
        case 11:
            // Blends towards the scaled source u instead of s. The target alpha grows by the
            // weight here whatever addalpha says.
            o[i] = i == 0 ? min255(t[0] + k) : t[i] + (((u - t[i]) * k) >> 8);
            break;
        default:
            o[i] = s[i];
            break;
        }
    }
    // The cut-out test looks at the source alpha before scaling, so drawalpha changes the alpha
    // that is stored but not which pixels are drawn.
    if ((b.mode == 8 || b.mode == 9) && s[0] <= 127) return;
    // Without this, mode 10 in the block drawer would store alpha 0 over target pixels that the
    // source does not cover.
    if ((b.mode == 10 || b.mode == 11) && k == 0) return;
    zu_bitmap_storepixel(dst, ti, o[0], o[1], o[2], o[3]);
}

// Both pictures unpacked and plain.
bool unpackboth(zu_tbitmap *dst, zu_tbitmap *src)
{
    // Both calls are made before the results are joined, so the source is unpacked even when the
    // target fails.
    bool a = zu_bitmap_unpacked(dst);
    bool b = zu_bitmap_unpacked(src);
    return a && b && dst->palette != nullptr && src->palette != nullptr;
}

// In 64 bits, then cut to the device's 32: extreme sizes never overflow.
int64_t zoomstep(int blocksize, int size) { return (int32_t)(((int64_t)blocksize << 12) / size); }

} // namespace

// The base of the other same-size drawers, the mirrors and the shift. Pixels go row by row from
// the top left and are written at once, so when source and target are one picture, overlapping
// areas would read pixels already changed; callers that move a picture within itself therefore go
// through a copy.
void zu_bitmap_drawbitmapblock(zu_tbitmap *bitmap, int startx, int starty, int blockstartx, int blockstarty,
                               int blocksizex, int blocksizey, zu_tbitmap *src_tbitmap, int drawtype, int drawalpha,
                               int drawred, int drawgreen, int drawblue)
{
    if (bitmap == nullptr || src_tbitmap == nullptr || !unpackboth(bitmap, src_tbitmap)) return;
    blit b = makeblit(drawtype, drawalpha, drawred, drawgreen, drawblue, false);
    if (b.mode < 0 || blocksizex <= 0 || blocksizey <= 0) return;
    // Block offsets (i, j) whose source and target pixels both lie inside.
    int64_t i0 = 0, j0 = 0, i1 = blocksizex, j1 = blocksizey;
    // A start left of either picture skips that many columns in both: startx -10 makes i0 10, so
    // source column blockstartx + 10 lands in target column 0. The casts keep the negation of the
    // smallest int from overflowing.
    i0 = std::max({i0, -(int64_t)startx, -(int64_t)blockstartx});
    j0 = std::max({j0, -(int64_t)starty, -(int64_t)blockstarty});
    // The upper ends shrink to what is left in each picture: 100 columns and startx 90 leave 10.
    // When nothing overlaps, i1 is not above i0 and the loops do not run.
    i1 = std::min({i1, (int64_t)bitmap->sizex - startx, (int64_t)src_tbitmap->sizex - blockstartx});
    j1 = std::min({j1, (int64_t)bitmap->sizey - starty, (int64_t)src_tbitmap->sizey - blockstarty});
    for (int64_t j = j0; j < j1; j++)
        for (int64_t i = i0; i < i1; i++)
            blitpixel(bitmap, (size_t)((starty + j) * bitmap->sizex + startx + i), src_tbitmap,
                      (size_t)((blockstarty + j) * src_tbitmap->sizex + blockstartx + i), b);
}

void zu_bitmap_drawbitmap(zu_tbitmap *bitmap, int startx, int starty, zu_tbitmap *src_tbitmap, int drawtype,
                          int drawalpha, int drawred, int drawgreen, int drawblue)
{
    // Checked here because the sizes are read for the call; a null target is left to the block
    // drawer.
    if (src_tbitmap == nullptr) return;
    zu_bitmap_drawbitmapblock(bitmap, startx, starty, 0, 0, src_tbitmap->sizex, src_tbitmap->sizey, src_tbitmap,
                              drawtype, drawalpha, drawred, drawgreen, drawblue);
}

void zu_bitmap_drawbitmapzoom(zu_tbitmap *bitmap, int startx, int starty, int sizex, int sizey, int blockstartx,
                              int blockstarty, int blocksizex, int blocksizey, zu_tbitmap *src_tbitmap, int drawtype,
                              int drawalpha, int drawred, int drawgreen, int drawblue)
{
    // Equal sizes take the block drawer, which stores the weight as alpha in mode 10 where the
    // zoom path adds it.
    if (sizex == blocksizex && sizey == blocksizey) {
        zu_bitmap_drawbitmapblock(bitmap, startx, starty, blockstartx, blockstarty, blocksizex, blocksizey, src_tbitmap,
                                  drawtype, drawalpha, drawred, drawgreen, drawblue);
        return;
    }
    // The size test also keeps zoomstep from dividing by zero.
    if (bitmap == nullptr || src_tbitmap == nullptr || sizex <= 0 || sizey <= 0 || blocksizex <= 0 || blocksizey <= 0)
        return;
    if (!unpackboth(bitmap, src_tbitmap)) return;
    // Steps are source pixels per target pixel with 12 fractional bits: a block of 64 drawn at
    // size 128 gives 2048, half a pixel.
    int64_t stepx = zoomstep(blocksizex, sizex), stepy = zoomstep(blocksizey, sizey);
    int64_t x = startx, y = starty, w = sizex, h = sizey, bx = blockstartx, by = blockstarty;
    if (x < 0) {
        // The hidden columns must be skipped in the source too, scaled by the step. With x at -10
        // and a step of 2048, bx moves on by 5 and w loses 10. w may fall to zero or below, and
        // then the loop draws nothing.
        bx -= (x * stepx) >> 12;
        w += x;
        x = 0;
    }
    if (x + w > bitmap->sizex) w = bitmap->sizex - x;
    if (y < 0) {
        by -= (y * stepy) >> 12;
        h += y;
        y = 0;
    }
    if (y + h > bitmap->sizey) h = bitmap->sizey - y;
    if (bx >= src_tbitmap->sizex || by >= src_tbitmap->sizey) return;
    blit b = makeblit(drawtype, drawalpha, drawred, drawgreen, drawblue, true);
    if (b.mode < 0) return;
    for (int64_t j = 0; j < h; j++) {
        int64_t sy = by + ((j * stepy) >> 12);
        // Rows outside the source are skipped, not repeated from the edge, so a block that reaches
        // beyond its picture leaves those target pixels untouched.
        if (sy < 0 || sy >= src_tbitmap->sizey) continue;
        for (int64_t i = 0; i < w; i++) {
            // Takes the nearest lower source column without smoothing: at a step of 2048 the
            // offsets 0, 0, 1, 1 follow each other.
            int64_t sx = bx + ((i * stepx) >> 12);
            if (sx < 0 || sx >= src_tbitmap->sizex) continue;
            blitpixel(bitmap, (size_t)((y + j) * bitmap->sizex + x + i), src_tbitmap,
                      (size_t)(sy * src_tbitmap->sizex + sx), b);
        }
    }
}

void zu_bitmap_drawbitmaprotozoom(zu_tbitmap *bitmap, int startx, int starty, int sizex, int sizey, int blockstartx,
                                  int blockstarty, int blocksizex, int blocksizey, int angle, zu_tbitmap *src_tbitmap,
                                  int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (angle == 0) {
        zu_bitmap_drawbitmapzoom(bitmap, startx, starty, sizex, sizey, blockstartx, blockstarty, blocksizex, blocksizey,
                                 src_tbitmap, drawtype, drawalpha, drawred, drawgreen, drawblue);
        return;
    }
    if (bitmap == nullptr || src_tbitmap == nullptr || sizex <= 0 || sizey <= 0 || blocksizex <= 0 || blocksizey <= 0)
        return;
    // Here the block is cut to the source before the scale is worked out, so what remains is
    // stretched over the full sizex by sizey. The zoom drawer instead keeps the scale and leaves
    // gaps.
    int64_t bx0 = blockstartx < 0 ? 0 : blockstartx, by0 = blockstarty < 0 ? 0 : blockstarty;
    int64_t bw = blocksizex, bh = blocksizey;
    if (bx0 + bw > src_tbitmap->sizex) bw = src_tbitmap->sizex - bx0;
    if (by0 + bh > src_tbitmap->sizey) bh = src_tbitmap->sizey - by0;
    if (!unpackboth(bitmap, src_tbitmap) || bw <= 0 || bh <= 0) return;
    // The middle of the block is laid on the middle of the target box, and the turn goes around
    // that point.
    int64_t bcx = bx0 + (bw >> 1), bcy = by0 + (bh >> 1);
    int64_t cx = (int64_t)startx + (sizex >> 1), cy = (int64_t)starty + (sizey >> 1);
    float kx = (float)bw / (float)sizex, ky = (float)bh / (float)sizey;
    float c = zu_eng3d_getfcos(angle + 2048), s = zu_eng3d_getfsin(angle + 2048);
    // Scale and turn are combined into factors with 12 fractional bits. When s is 1 and c is 0,
    // the mapping below is the plain zoom about the centre.
    int64_t c1 = zu_ftoi(c * kx * 4096.0f), s1 = zu_ftoi(s * kx * 4096.0f);
    int64_t c2 = zu_ftoi(c * ky * 4096.0f), s2 = zu_ftoi(s * ky * 4096.0f);
    float hx = (float)(sizex >> 1), hy = (float)(sizey >> 1);
    // Half the diagonal reaches the corners at any angle, so a square of side r around the centre
    // on each side bounds the turned box: 100 by 100 gives about 70.
    int64_t r = zu_ftoi(zu_driver_sqrt(hx * hx + hy * hy));
    int64_t w = bitmap->sizex, h = bitmap->sizey;
    int64_t xmin = cx - r, xmax = cx + r, ymin = cy - r, ymax = cy + r;
    xmin = xmin < 0 ? 0 : xmin >= w ? w - 1 : xmin;
    xmax = xmax < 0 ? 0 : xmax > w ? w : xmax;
    ymin = ymin < 0 ? 0 : ymin >= h ? h - 1 : ymin;
    ymax = ymax < 0 ? 0 : ymax > h ? h : ymax;
    if (xmax <= startx || ymax <= starty) return;
    blit b = makeblit(drawtype, drawalpha, drawred, drawgreen, drawblue, true);
    if (b.mode < 0) return;
    // Walks the target and maps each pixel back into the source, which leaves no holes when the
    // picture is enlarged. Pixels of the square that map outside the block are the corners around
    // the turned box and are skipped.
    for (int64_t y = ymin; y < ymax; y++) {
        int64_t dy = y - cy;
        for (int64_t x = xmin; x < xmax; x++) {
            int64_t dx = x - cx;
            int64_t sx = bcx + ((s1 * dx + c1 * dy) >> 12);
            int64_t sy = bcy - ((c2 * dx - s2 * dy) >> 12);
            if (sx < bx0 || sx >= bx0 + bw || sy < by0 || sy >= by0 + bh) continue;
            blitpixel(bitmap, (size_t)(y * w + x), src_tbitmap, (size_t)(sy * src_tbitmap->sizex + sx), b);
        }
    }
}

// Mirrors left and right: column i receives column w - 1 - i. It reads from a copy because past
// the middle the picture's own columns are already overwritten. If the copy fails, the picture
// stays as it was.
void zu_bitmap_vflip(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    zu_tbitmap *copy = zu_bitmap_copy(bitmap);
    if (copy == nullptr) return;
    int w = bitmap->sizex;
    for (int i = 0; i < w; i++)
        zu_bitmap_drawbitmapblock(bitmap, i, 0, w - 1 - i, 0, 1, bitmap->sizey, copy, 0, 255, 255, 255, 255);
    zu_bitmap_free(copy);
}

// Mirrors top and bottom in the same way, row by row: with four rows, row 0 receives row 3.
void zu_bitmap_hflip(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    zu_tbitmap *copy = zu_bitmap_copy(bitmap);
    if (copy == nullptr) return;
    int h = bitmap->sizey;
    for (int i = 0; i < h; i++)
        zu_bitmap_drawbitmapblock(bitmap, 0, i, 0, h - 1 - i, bitmap->sizex, 1, copy, 0, 255, 255, 255, 255);
    zu_bitmap_free(copy);
}

void zu_bitmap_shift(zu_tbitmap *bitmap, int x, int y)
{
    if (bitmap == nullptr || bitmap->sizex <= 0 || bitmap->sizey <= 0) return;
    int w = bitmap->sizex, h = bitmap->sizey;
    // The remainder keeps the sign of x, so whole turns drop out and -13 on a width of 10 leaves
    // -3, which becomes a move of 7 to the right below.
    int sx = x % w, sy = y % h;
    if (sx == 0 && sy == 0) return;
    zu_tbitmap *copy = zu_bitmap_copy(bitmap);
    if (copy == nullptr) return;
    if (sx != 0) {
        int m = sx > 0 ? sx : w + sx; // columns that move right
        // Two blocks fill the copy completely: the first w - m columns move right by m, and the
        // last m wrap round to the left edge. With w 10 and m 3, columns 0 to 6 go to 3 to 9, and
        // 7 to 9 go to 0 to 2.
        zu_bitmap_drawbitmapblock(copy, m, 0, 0, 0, w - m, h, bitmap, 0, 255, 255, 255, 255);
        zu_bitmap_drawbitmapblock(copy, 0, 0, w - m, 0, m, h, bitmap, 0, 255, 255, 255, 255);
        // Written back before the vertical pass, which reads from bitmap and must find the columns
        // already moved.
        zu_bitmap_drawbitmap(bitmap, 0, 0, copy, 0, 255, 255, 255, 255);
    }
    if (sy != 0) {
        int m = sy > 0 ? sy : h + sy;
        zu_bitmap_drawbitmapblock(copy, 0, m, 0, 0, w, h - m, bitmap, 0, 255, 255, 255, 255);
        zu_bitmap_drawbitmapblock(copy, 0, 0, 0, h - m, w, m, bitmap, 0, 255, 255, 255, 255);
        zu_bitmap_drawbitmap(bitmap, 0, 0, copy, 0, 255, 255, 255, 255);
    }
    zu_bitmap_free(copy);
}

// Boxes, lines and brush lines ------------------------------------------

namespace {

// Colour and factors of one box or line; mode -1 draws nothing. The colour
// is used as given.
struct shape {
    int mode, k;
    // v is the colour as given, s the same colour scaled by the factors, both in the order a, r,
    // g, b.
    int v[4], s[4];
};

shape makeshape(int alpha, int red, int green, int blue, int drawtype, int drawalpha, int drawred, int drawgreen,
                int drawblue)
{
    shape p{};
    int f[4] = {shapefactor(drawalpha), shapefactor(drawred), shapefactor(drawgreen), shapefactor(drawblue)};
    int v[4] = {alpha, red, green, blue};
    for (int i = 0; i < 4; i++) {
        p.v[i] = v[i];
        p.s[i] = (v[i] * f[i]) >> 8;
    }
    // Factor 255 counts as 256 here, so opaque alpha gives 255, then 256, and a blend reaches the
    // colour exactly. blitpixel stops at 255.
    p.k = (alpha * f[0]) >> 8;
    if (p.k > 192) p.k++;
    p.mode = drawtype;
    bool full = f[1] >= 255 && f[2] >= 255 && f[3] >= 255;
    if (drawtype < 0 || drawtype > 11)
        p.mode = -1;
    else if (drawtype == 3 && f[1] == 0 && f[2] == 0 && f[3] == 0)
        p.mode = -1;
    else if (drawtype == 11 && f[0] == 0)
        p.mode = -1;
    else if (full && (drawtype & 1))
        p.mode = drawtype - 1;
    // The colour is the same for the whole shape, so the alpha test of modes 8 and 9 is made once
    // here and not per pixel.
    if ((p.mode == 8 || p.mode == 9) && alpha <= 127) p.mode = -1;
    return p;
}

void shapepixel(zu_tbitmap *bm, size_t i, const shape &p)
{
    int t[4] = {0, 0, 0, 0}, o[4];
    if (p.mode >= 2 && p.mode != 8 && p.mode != 9) readpixel(bm, i, false, t);
    for (int c = 0; c < 4; c++) {
        switch (p.mode) {
        case 1:
        case 9:
            o[c] = p.s[c];
            break;
        case 2:
            o[c] = min255(t[c] + p.v[c]);
            break;
        case 3:
            o[c] = min255(t[c] + p.s[c]);
            break;
        case 4:
            o[c] = max0(t[c] - p.v[c]);
            break;
        case 5:
            o[c] = max0(t[c] - p.s[c]);
            break;
        case 6:
            o[c] = min255((t[c] * p.v[c]) >> 7);
            break;
        case 7:
            // The factor is already in p.s, so a shift by 7 is enough, unlike in blitpixel.
            o[c] = min255((t[c] * p.s[c]) >> 7);
            break;
        case 10:
            // The target alpha becomes the mean of itself and the weight, where the picture
            // drawers add or store the weight.
            o[c] = c == 0 ? (t[0] + p.k) >> 1 : t[c] + (((p.v[c] - t[c]) * p.k) >> 8);
            break;
        case 11:
            o[c] = c == 0 ? (t[0] + p.k) >> 1 : t[c] + (((p.s[c] - t[c]) * p.k) >> 8);
            break;
        default:
            // Mode 8 ends here too and stores the colour with its alpha unscaled.
            o[c] = p.v[c];
            break;
        }
    }
    zu_bitmap_storepixel(bm, i, o[0], o[1], o[2], o[3]);
}

// Clips the segment to a width x height area in float; false when nothing
// is left or an end is not a finite number.
bool clipline(float &x1, float &y1, float &x2, float &y2, int width, int height)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    // With the upper end first, each vertical edge test needs to look at one end. The caller's
    // ends may come back exchanged.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    float bottom = (float)(height - 1), right = (float)(width - 1);
    if (y2 < 0.0f || y1 > bottom) return false;
    if (y1 < 0.0f) {
        // y1 is negative and y2 is not, so the divisor is above zero. A line from (0, -10) to (20,
        // 10) starts at (10, 0) afterwards. The later cuts likewise divide only when the two ends
        // lie on different sides of an edge.
        x1 += (0.0f - y1) * (x2 - x1) / (y2 - y1);
        y1 = 0.0f;
    }
    if (y2 > bottom) {
        x2 = x1 + (bottom - y1) * (x2 - x1) / (y2 - y1);
        y2 = bottom;
    }
    if (x1 < 0.0f) {
        if (x2 < 0.0f) return false;
        y1 += (y2 - y1) * (0.0f - x1) / (x2 - x1);
        x1 = 0.0f;
    } else if (x2 < 0.0f) {
        y2 += (0.0f - x2) * (y2 - y1) / (x2 - x1);
        x2 = 0.0f;
    }
    if (x1 > right) {
        if (x2 > right) return false;
        y1 = y2 + (right - x2) * (y2 - y1) / (x2 - x1);
        x1 = right;
    } else if (x2 > right) {
        y2 = y1 + (right - x1) * (y2 - y1) / (x2 - x1);
        x2 = right;
    }
    // Extreme ends can overflow the clipping into infinities.
    return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
}

} // namespace

void zu_bitmap_drawbox(zu_tbitmap *bitmap, int startx, int starty, int sizex, int sizey, int alpha, int red, int green,
                       int blue, int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (bitmap == nullptr || !zu_bitmap_unpacked(bitmap) || bitmap->palette == nullptr) return;
    int64_t x1 = startx, x2 = (int64_t)startx + sizex, y1 = starty, y2 = (int64_t)starty + sizey;
    // A negative size extends left or up from the start: startx 10 with sizex -4 covers columns 6
    // to 9.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, bitmap->sizex);
    y2 = std::min<int64_t>(y2, bitmap->sizey);
    if (x2 <= x1 || y2 <= y1) return;
    shape p = makeshape(alpha, red, green, blue, drawtype, drawalpha, drawred, drawgreen, drawblue);
    if (p.mode < 0) return;
    for (int64_t y = y1; y < y2; y++)
        for (int64_t x = x1; x < x2; x++)
            shapepixel(bitmap, (size_t)(y * bitmap->sizex + x), p);
}

void zu_bitmap_drawline(zu_tbitmap *bitmap, float x1, float y1, float x2, float y2, int alpha, int red, int green,
                        int blue, int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (bitmap == nullptr || !zu_bitmap_unpacked(bitmap) || bitmap->palette == nullptr) return;
    int w = bitmap->sizex, h = bitmap->sizey;
    if (!clipline(x1, y1, x2, y2, w, h)) return;
    shape p = makeshape(alpha, red, green, blue, drawtype, drawalpha, drawred, drawgreen, drawblue);
    if (p.mode < 0) return;
    float dx = x2 - x1, dy = y2 - y1;
    // One step per pixel of the longer axis leaves no gaps. Dividing by n + 1 keeps each step
    // below one pixel and avoids a division by zero when both ends coincide, which draws a single
    // point.
    int n = std::fabs(dx) > std::fabs(dy) ? zu_ftoi(std::fabs(dx)) : zu_ftoi(std::fabs(dy));
    float count = (float)n + 1.0f, stepx = dx / count, stepy = dy / count, x = x1, y = y1;
    for (int i = 0; i <= n; i++) {
        int px = zu_ftoi(x), py = zu_ftoi(y);
        // Rounding at the clipped ends may step one pixel out.
        if (px >= 0 && px < w && py >= 0 && py < h) shapepixel(bitmap, (size_t)py * (size_t)w + (size_t)px, p);
        x += stepx;
        y += stepy;
    }
}

void zu_bitmap_drawbitmapline(zu_tbitmap *bitmap, float x1, float y1, float x2, float y2, zu_tbitmap *src_tbitmap,
                              int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue)
{
    if (bitmap == nullptr || src_tbitmap == nullptr) return;
    // Clips the path of the brush centre; the brush itself is cut at the edges by the block
    // drawer, which also unpacks both pictures.
    if (!clipline(x1, y1, x2, y2, bitmap->sizex, bitmap->sizey)) return;
    float dx = x2 - x1, dy = y2 - y1;
    int len = zu_ftoi(zu_driver_sqrt(dx * dx + dy * dy));
    int m = src_tbitmap->sizex < src_tbitmap->sizey ? src_tbitmap->sizex : src_tbitmap->sizey;
    // Stamps lie about a quarter of the smaller brush side apart, so they overlap: a 16 by 32
    // brush gives 5, and a line of 50 gets 11 stamps. In the adding and blending modes the
    // overlaps build up.
    int spacing = (m >> 2) + 1;
    int n = len / (spacing > 0 ? spacing : 1);
    float count = (float)n + 1.0f, stepx = dx / count, stepy = dy / count, x = x1, y = y1;
    int hx = src_tbitmap->sizex >> 1, hy = src_tbitmap->sizey >> 1;
    for (int i = 0; i <= n; i++) {
        zu_bitmap_drawbitmap(bitmap, zu_ftoi(x) - hx, zu_ftoi(y) - hy, src_tbitmap, drawtype, drawalpha, drawred,
                             drawgreen, drawblue);
        x += stepx;
        y += stepy;
    }
}

void zu_bitmap_drawtext(zu_tbitmap *bitmap, int posx, int posy, const char *text, int font, int drawtype, int drawalpha,
                        int drawred, int drawgreen, int drawblue)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    if (bitmap == nullptr || text == nullptr || f == nullptr || f->bitmap == nullptr || f->sizex < 1) return;
    int perrow = f->bitmap->sizex / f->sizex;
    if (perrow < 1) return;
    // Widths are never negative, so once past the right edge nothing more
    // shows; stopping there also keeps posx from overflowing.
    for (const char *c = text; *c != 0 && posx < bitmap->sizex; c++) {
        // Bytes from 128 up turn negative and, like control characters, are shown as a dot. This
        // keeps code within 32 to 127 for the glyph and width lookups; a line break is a dot too.
        int code = (signed char)*c;
        if (code < 32) code = '.';
        int g = code - 32;
        // The font picture is a grid of equal cells starting at the space. With 16 cells per row,
        // 'A' is 65, so g is 33: column 1 of row 2. The full cell is drawn, but posx advances by
        // the character's own width.
        zu_bitmap_drawbitmapblock(bitmap, posx, posy, g % perrow * f->sizex, g / perrow * f->sizey, f->sizex, f->sizey,
                                  f->bitmap, drawtype, drawalpha, drawred, drawgreen, drawblue);
        posx += f->width[code];
    }
}
