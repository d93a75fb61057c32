// Velkoran Zu pictures: whole-picture filters (dithering against a
// reference, quarter turns, normal and height maps, smoothing) and the
// pixel access that the codecs and filters share.
#include "zu_bitmap.h"

#include "zu_driver.h"
#include "zu_mem.h"

namespace {

int clampchannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

int clampto(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A plain copy to read the unfiltered picture from while it is written.
zu_tbitmap *plaincopy(zu_tbitmap *b)
{
    // A null return from here makes the filters leave without writing a pixel; a copy that is
    // returned belongs to the caller, who frees it.
    if (!zu_bitmap_unpacked(b)) return nullptr;
    zu_tbitmap *copy = zu_bitmap_copy(b);
    if (!zu_bitmap_isplain(copy)) {
        zu_bitmap_free(copy);
        return nullptr;
    }
    return copy;
}

// Every channel of every pixel becomes f(copy, x, y, channel).
template <typename F> void kernel(zu_tbitmap *b, F f)
{
    // Results go to the picture while all reads come from the copy, so a pixel already filtered
    // never feeds into its neighbours.
    zu_tbitmap *copy = plaincopy(b);
    if (copy == nullptr) return;
    for (int y = 0; y < b->sizey; y++)
        for (int x = 0; x < b->sizex; x++) {
            int v[4];
            for (int c = 0; c < 4; c++)
                v[c] = f(copy, x, y, c);
            zu_bitmap_putpixel(b, x, y, v[0], v[1], v[2], v[3]);
        }
    zu_bitmap_free(copy);
}

// Coordinates may lie outside the picture: they give the nearest edge pixel, so the kernels need
// no border cases. Channels count 0 alpha, 1 red, 2 green, 3 blue.
int channel(const zu_tbitmap *b, int x, int y, int c)
{
    int v[4] = {0, 0, 0, 0};
    zu_bitmap_loadclamped(b, x, y, v);
    return v[c];
}

void turn(zu_tbitmap *b, bool right)
{
    zu_tbitmap *copy = plaincopy(b);
    if (copy == nullptr) return;
    int w = b->sizex, h = b->sizey;
    // The sides must change places before the first write, as putpixel takes both its bounds and
    // its row length from them. The pixel count stays the same. In a 3 x 2 picture, pixel (2, 1)
    // goes to (0, 2) turning right and to (1, 0) turning left.
    b->sizex = h;
    b->sizey = w;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int c[4];
            zu_bitmap_loadclamped(copy, x, y, c);
            if (right)
                zu_bitmap_putpixel(b, h - 1 - y, x, c[0], c[1], c[2], c[3]);
            else
                zu_bitmap_putpixel(b, y, w - 1 - x, c[0], c[1], c[2], c[3]);
        }
    zu_bitmap_free(copy);
}

// Height of a pixel: the length of its colour vector, 0..441.
int height(const zu_tbitmap *b, int x, int y)
{
    int c[4];
    zu_bitmap_loadclamped(b, x, y, c);
    // Alpha takes no part. A grey of 100 gives the root of 30000, which is 173.
    return zu_ftoi(zu_driver_sqrt((float)(c[1] * c[1] + c[2] * c[2] + c[3] * c[3])));
}

} // namespace

// The picture must have at least one pixel each way, since a side of 0 would clamp to index -1.
void zu_bitmap_loadclamped(const zu_tbitmap *bitmap, int x, int y, int c[4])
{
    x = x >= bitmap->sizex ? bitmap->sizex - 1 : x < 0 ? 0 : x;
    y = y >= bitmap->sizey ? bitmap->sizey - 1 : y < 0 ? 0 : y;
    zu_bitmap_loadpixel(bitmap, (size_t)y * (size_t)bitmap->sizex + (size_t)x, c);
}

void zu_bitmap_putpixel(zu_tbitmap *bitmap, int x, int y, int a, int r, int g, int b)
{
    if (x < 0 || x >= bitmap->sizex || y < 0 || y >= bitmap->sizey) return;
    // The low four flag bits are the channel mask. Only with all four set may a pixel be
    // overwritten whole; otherwise the drawing routine gets the values, unclamped.
    if ((ptr_tglobalbitmap.flag & 15) == 15 && zu_bitmap_isplain(bitmap))
        zu_bitmap_storepixel(bitmap, (size_t)y * (size_t)bitmap->sizex + (size_t)x, clampchannel(a), clampchannel(r),
                             clampchannel(g), clampchannel(b));
    else
        zu_bitmap_drawpixel(bitmap, x, y, a, r, g, b, zu_bitmap_drawflat, 255, 255, 255, 255);
}

void zu_bitmap_putblock(zu_tbitmap *bitmap, int x0, int y0, int size, const int32_t (*pixels)[4])
{
    int bytes = bitmap->bitpixel / 8;
    if ((ptr_tglobalbitmap.flag & 15) != 15 || (bytes != 3 && bytes != 4) || !zu_bitmap_isplain(bitmap)) {
        for (int i = 0; i < size * size; i++) {
            const int32_t *c = pixels[i];
            zu_bitmap_putpixel(bitmap, x0 + i % size, y0 + i / size, c[0], c[1], c[2], c[3]);
        }
        return;
    }
    // Straight into 24- or 32-bit pixels, the common case of the decoders.
    int w = bitmap->sizex - x0 < size ? bitmap->sizex - x0 : size;
    // Clips at the bottom edge: with sizey 10, y0 8 and size 4, two rows remain. A block wholly
    // below gives a count of zero or less, and the loop does not run.
    int h = bitmap->sizey - y0 < size ? bitmap->sizey - y0 : size;
    if (x0 < 0 || y0 < 0) w = h = 0;
    for (int y = 0; y < h; y++) {
        uint8_t *p = bitmap->picture + ((size_t)(y0 + y) * (size_t)bitmap->sizex + (size_t)x0) * (size_t)bytes;
        // The source row length stays `size` even when the width written is clipped.
        const int32_t(*row)[4] = pixels + y * size;
        for (int x = 0; x < w; x++, p += bytes) {
            const int32_t *c = row[x];
            int k = bytes - 3; // the alpha byte first in 32 bits
            if (k) p[0] = (uint8_t)clampchannel(c[0]);
            p[k] = (uint8_t)clampchannel(c[1]);
            p[k + 1] = (uint8_t)clampchannel(c[2]);
            p[k + 2] = (uint8_t)clampchannel(c[3]);
        }
    }
}

void zu_bitmap_dither(zu_tbitmap *bitmap, zu_tbitmap *origin_tbitmap)
{
    if (bitmap == nullptr || origin_tbitmap == nullptr || !zu_bitmap_unpacked(bitmap)) return;
    for (int y = 0; y < bitmap->sizey; y++) {
        // The error starts afresh on each row and is carried only to the right.
        int error[4] = {0, 0, 0, 0};
        for (int x = 0; x < bitmap->sizex; x++) {
            int p[4], q[4] = {0, 0, 0, 0}, n[4];
            zu_bitmap_loadclamped(bitmap, x, y, p);
            zu_bitmap_getpixel(origin_tbitmap, x, y, &q[0], &q[1], &q[2], &q[3]);
            zu_bitmap_putpixel(bitmap, x, y, p[0] + error[0], p[1] + error[1], p[2] + error[2], p[3] + error[3]);
            // Reading the pixel back shows what the picture's format really kept, so the
            // difference includes its loss of precision.
            zu_bitmap_loadclamped(bitmap, x, y, n);
            for (int c = 0; c < 4; c++) {
                int d = q[c] - n[c];
                // The share added follows a checkerboard: the whole difference where x and y are
                // both even or both odd, about 1.5 times on the rest of the odd rows, about 1.25
                // times on the rest of the even ones. The shifts round down, so 5 adds 7 or 6, and
                // -5 adds -8 or -7.
                if ((x & 1) == (y & 1))
                    error[c] += d;
                else if (y & 1)
                    error[c] += d + (d >> 1);
                else
                    error[c] += d + (d >> 2);
                // The limit keeps a long run of one-sided differences from building up and
                // smearing along the row.
                error[c] = clampto(error[c], -16, 16);
            }
        }
    }
}

void zu_bitmap_rotateright(zu_tbitmap *bitmap)
{
    if (bitmap != nullptr) turn(bitmap, true);
}

void zu_bitmap_rotateleft(zu_tbitmap *bitmap)
{
    if (bitmap != nullptr) turn(bitmap, false);
}

void zu_bitmap_normaltoheightmap(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    zu_tbitmap *copy = plaincopy(bitmap);
    if (copy == nullptr) return;
    int depth = bitmap->bitpixel;
    // Only blue counts: 192 or less gives 0, 200 gives 32 and 255 gives 252.
    auto h = [&](int x, int y) { return clampto((channel(copy, x, y, 3) - 192) * 4, 0, 255); };
    if (depth == 8) {
        // With a grey ramp as palette, each pixel byte can be the height itself.
        for (int i = 0; i < 256; i++)
            bitmap->palette->entries[i] = {255, (uint8_t)i, (uint8_t)i, (uint8_t)i};
        zu_bitmap_updatepalette(bitmap);
        for (int y = 0; y < bitmap->sizey; y++)
            for (int x = 0; x < bitmap->sizex; x++)
                bitmap->picture[(size_t)y * (size_t)bitmap->sizex + (size_t)x] = (uint8_t)h(x, y);
    } else {
        // Greys are written at 24 bits and then brought back to the old depth; the copy is not
        // converted.
        zu_bitmap_convert(bitmap, 24);
        for (int y = 0; y < bitmap->sizey; y++)
            for (int x = 0; x < bitmap->sizex; x++) {
                int v = h(x, y);
                zu_bitmap_putpixel(bitmap, x, y, 255, v, v, v);
            }
        zu_bitmap_convert(bitmap, depth);
    }
    zu_bitmap_free(copy);
}

void zu_bitmap_heighttonormalmap(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    zu_tbitmap *copy = plaincopy(bitmap);
    if (copy == nullptr) return;
    int depth = bitmap->bitpixel;
    zu_bitmap_convert(bitmap, 24);
    for (int y = 0; y < bitmap->sizey; y++)
        for (int x = 0; x < bitmap->sizex; x++) {
            int here = height(copy, x, y);
            // Slopes run to the right and lower neighbours; in the last column or row the
            // neighbour is the pixel itself, so that slope is 0.
            int dx = height(copy, x + 1, y) - here, dy = height(copy, x, y + 1) - here;
            // For slopes 30 and 40 the length is 50 and z is 35, giving 157, 167, 220; flat ground
            // gives 127, 127, 255. Steep slopes can leave 0..255 and rely on the clamping in
            // putpixel.
            int z = zu_ftoi(zu_driver_sqrt((float)(dx * dx + dy * dy)) / 1.42f);
            zu_bitmap_putpixel(bitmap, x, y, 255, 127 + dx, 127 + dy, 255 - z);
        }
    zu_bitmap_free(copy);
    zu_bitmap_convert(bitmap, depth);
}

void zu_bitmap_smooth(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    kernel(bitmap, [](const zu_tbitmap *c, int x, int y, int k) {
        // The centre weighs 8 and its eight neighbours 1 each, 16 in all. Alpha is smoothed like
        // the colours.
        int s = 8 * channel(c, x, y, k);
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (dx != 0 || dy != 0) s += channel(c, x + dx, y + dy, k);
        // Divides by 16 to the nearest, an exact half going down: 1608 gives 100, 1609 gives 101.
        return (s >> 4) + ((s & 15) > 8 ? 1 : 0);
    });
}

void zu_bitmap_smoothmore(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return;
    kernel(bitmap, [](const zu_tbitmap *c, int x, int y, int k) {
        int s = 2 * channel(c, x, y, k);
        // Steps of d take eight pixels from each ring, its corners and side middles, so the
        // weights add up to 2 + 8 + 8 = 18.
        for (int d = 1; d <= 2; d++)
            for (int dy = -d; dy <= d; dy += d)
                for (int dx = -d; dx <= d; dx += d)
                    if (dx != 0 || dy != 0) s += channel(c, x + dx, y + dy, k);
        // Rounds as above, with 18: 189 gives 10, 190 gives 11.
        int v = s / 18 + (s % 18 > 9 ? 1 : 0);
        return v > 255 ? 255 : v;
    });
}
