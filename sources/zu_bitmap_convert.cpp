// Velkoran Zu pictures: depth conversion, colour reduction to 8 bits,
// colour counts, the ARGB1555 forms and resizing.
#include "zu_bitmap.h"

#include "zu_field.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A 12-bit pixel is stored in two bytes, like a 16-bit one, and plain division would give 1.
int bytesof(int bitpixel) { return bitpixel == 12 ? 2 : bitpixel / 8; }

// Lets zu_bitmap_converttoargb15 turn away a depth it has no branch for before it unpacks or
// allocates.
bool knowndepth(int bitpixel)
{
    return bitpixel == 8 || bitpixel == 12 || bitpixel == 16 || bitpixel == 24 || bitpixel == 32;
}

size_t pixels(const zu_tbitmap *b) { return (size_t)b->sizex * (size_t)b->sizey; }

// A buffer for the picture at a new depth or size; null when its bytes
// would not fit an int.
uint8_t *newbuffer(int64_t sizex, int64_t sizey, int bitpixel, int *size)
{
    // zu_bitmap_bytes gives 0 for an unknown depth, so the test below rejects that as well as an
    // oversized picture. The 64-bit count is compared before it is narrowed to int.
    int64_t n = zu_bitmap_bytes(sizex, sizey, bitpixel);
    if (n < 1 || n > INT32_MAX) return nullptr;
    *size = (int)n;
    return static_cast<uint8_t *>(zu_mem_clearalloc((int)n));
}

// Takes ownership of data and frees the old pixels, so a caller must have finished reading
// b->picture. Neither sizex and sizey nor crunch is touched: the picture has to be unpacked
// already, and the resizing functions set the new size themselves.
void replace(zu_tbitmap *b, uint8_t *data, int size, int bitpixel)
{
    zu_mem_dealloc(b->picture);
    b->picture = data;
    b->size = size;
    b->bitpixel = bitpixel;
}

inline void readpixel(const zu_tbitmap *b, size_t i, int c[4]) { zu_bitmap_loadpixel(b, i, c); }

inline void writeword(uint8_t *p, size_t i, int v)
{
    p[2 * i] = (uint8_t)v;
    p[2 * i + 1] = (uint8_t)(v >> 8);
}

// Converts a plain picture to 12, 16, 24 or 32 bits: narrowing keeps the
// top bits, widening shifts left with zero low bits.
void convertto(zu_tbitmap *b, int bitpixel)
{
    // Unpacking can itself change the depth, since levels 6 to 8 come back at 24 or 32 bits, so
    // the loop below looks at b->bitpixel afresh.
    if (b == nullptr || b->bitpixel == bitpixel || !zu_bitmap_unpacked(b)) return;
    int size = 0;
    uint8_t *out = newbuffer(b->sizex, b->sizey, bitpixel, &size);
    if (out == nullptr) return;
    size_t n = pixels(b);
    for (size_t i = 0; i < n; i++) {
        int c[4];
        // The palette's shadow already holds the RGB565 word, so no channels are needed. This
        // relies on the shadows being up to date with the entries.
        if (b->bitpixel == 8 && bitpixel == 16) {
            writeword(out, i, b->palette->shadow[b->picture[i]]);
            continue;
        }
        readpixel(b, i, c);
        switch (bitpixel) {
        case 12:
            // Four bits a channel, alpha on top: alpha 0xFF, red 0x12, green 0x34, blue 0x56
            // become 0xF135.
            writeword(out, i, ((c[0] & 0xF0) << 8) | ((c[1] & 0xF0) << 4) | (c[2] & 0xF0) | (c[3] >> 4));
            break;
        case 16:
            // Alpha is dropped here: red 255, green 128, blue 64 become 0xFC08.
            writeword(out, i, ((c[1] & 0xF8) << 8) | ((c[2] & 0xFC) << 3) | (c[3] >> 3));
            break;
        case 24:
            out[3 * i] = (uint8_t)c[1];
            out[3 * i + 1] = (uint8_t)c[2];
            out[3 * i + 2] = (uint8_t)c[3];
            break;
        default:
            for (int k = 0; k < 4; k++)
                out[4 * i + k] = (uint8_t)c[k];
            break;
        }
    }
    replace(b, out, size, bitpixel);
}

// The code-book reduction: one-pixel blocks, nbcolor code blocks; palette
// entries 0 .. nbcolor - 1 take the code book, pixels their block's index.
void reduce(zu_tbitmap *b, int nbcolor)
{
    // Unlike the depth conversions this does not stop at 8-bit pictures, so zu_bitmap_limitcolor
    // can reduce a palette picture further. The code book counts its blocks in an int, hence the
    // limit on n.
    if (!zu_bitmap_unpacked(b)) return;
    int64_t n = (int64_t)b->sizex * b->sizey;
    if (n > INT32_MAX) return;
    zu_tbitmapvqtable *data = zu_bitmap_newvqtable(1), *book = zu_bitmap_newvqtable(1);
    zu_bitmap_addvqblock(data, (int)n);
    int size = 0;
    // If the table did not get all n blocks, out stays null: the picture is left as it was and
    // only the two tables are freed.
    uint8_t *out = zu_bitmap_getvqnbblock(data) == n ? newbuffer(b->sizex, b->sizey, 8, &size) : nullptr;
    if (out != nullptr) {
        tbitmapvqblock *d = static_cast<tbitmapvqblock *>(zu_xarray_getptrcell(data->blocks));
        // Every pixel is copied out before the palette changes, because an 8-bit source still
        // reads its colours through the entries that are overwritten below.
        for (int64_t i = 0; i < n; i++) {
            int c[4];
            readpixel(b, (size_t)i, c);
            for (int k = 0; k < 4; k++)
                d[i].colors[0][k] = (uint8_t)c[k];
        }
        zu_bitmap_generatevq(data, book, nbcolor);
        // The book starts empty and is filled by zu_bitmap_generatevq, so its cell pointer can
        // only be fetched after that call.
        const tbitmapvqblock *book0 = static_cast<const tbitmapvqblock *>(zu_xarray_getptrcell(book->blocks));
        // Entries from nbcolor on keep their former colours.
        for (int j = 0; j < nbcolor && j < zu_bitmap_getvqnbblock(book); j++) {
            const uint8_t *c = book0[j].colors[0];
            b->palette->entries[j] = {c[0], c[1], c[2], c[3]};
        }
        for (int64_t i = 0; i < n; i++)
            out[i] = (uint8_t)d[i].index;
        // Callers ask for at most 256 colours, so an index fits the byte.
        replace(b, out, size, 8);
        zu_bitmap_updatepalette(b);
    }
    zu_bitmap_freevqtable(data);
    zu_bitmap_freevqtable(book);
}

// Fast reduction: up to 256 cells of pixels alike in alpha and YUV.
constexpr uint32_t cellmask = 0xF8FCF8F8; // alpha, Y, U, V bits that must agree

// A cell is free when its count is 0, which is why the memory must start cleared. For an occupied
// cell count and sum are the exact state, while mean, fmean and key are derived from them and have
// to be refreshed together after each change.
struct tcells {
    int32_t count[256];
    int64_t sum[4][256];
    int32_t mean[4][256];
    uint32_t key[256];   // masked means
    float fmean[4][256]; // the means again, for distances that vectorise
};

// Alpha, U and V agree within bands of 8 and Y within bands of 4: alpha 255, Y 130, U 77, V 201
// give the key 0xF88048C8.
inline uint32_t keyof(int a, int y, int u, int v)
{
    return ((uint32_t)(a & 0xFF) << 24 | (uint32_t)(y & 0xFF) << 16 | (uint32_t)(u & 0xFF) << 8 |
            (uint32_t)(v & 0xFF)) &
           cellmask;
}

// A pixel's alpha and YUV, each within 0..255 for 8-bit channels.
inline void toyuv(const uint8_t *argb, int q[4])
{
    // Integer weights scaled by 256, with 128 added for rounding. White gives Y 235, black Y 16,
    // and every grey has U and V at 128 because their weights sum to zero.
    int r = argb[1], g = argb[2], b = argb[3];
    q[0] = argb[0];
    q[1] = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    q[2] = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    q[3] = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// Writes both copies of a mean, so that nearestcell measures against the same values from which
// the key is made.
void setmean(tcells *t, int c, int i, int32_t v)
{
    t->mean[c][i] = v;
    t->fmean[c][i] = (float)v;
}

// Needs count[i] above zero. The division drops the fraction.
void setmeans(tcells *t, int i)
{
    for (int c = 0; c < 4; c++)
        setmean(t, c, i, (int32_t)(t->sum[c][i] / t->count[i]));
    t->key[i] = keyof(t->mean[0][i], t->mean[1][i], t->mean[2][i], t->mean[3][i]);
}

// A pixel that matched the cell's key leaves the means within their bands, so the key stays. One
// forced in as merely the nearest can shift the key, and two cells may then come to share one.
void addpixel(tcells *t, int i, const int q[4])
{
    t->count[i]++;
    for (int c = 0; c < 4; c++)
        t->sum[c][i] += q[c];
    setmeans(t, i);
}

// The occupied cell nearest to the pixel's values, the first on ties; -1
// when none is occupied. The loop vectorises: single floats hold these
// squares and sums exactly, and the distance goes above the cell number in
// one int, so that the least of them is the nearest cell and the first.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
int nearestcell(const tcells *t, const int q[4])
{
    const float q0 = (float)q[0], q1 = (float)q[1], q2 = (float)q[2], q3 = (float)q[3];
    int32_t min = INT32_MAX;
    for (int i = 0; i < 256; i++) {
        float d0 = t->fmean[0][i] - q0, d1 = t->fmean[1][i] - q1, d2 = t->fmean[2][i] - q2, d3 = t->fmean[3][i] - q3;
        int32_t v = (int32_t)((d0 * d0 + d1 * d1) + (d2 * d2 + d3 * d3));         // at most 4 x 255 x 255
        // The distance is at most 260100, so shifted by 8 it stays far below INT32_MAX. At
        // distance 25, cell 3 ranks 6403 and cell 7 ranks 6407, so cell 3 wins and the low byte
        // gives its number back. An empty cell's rank becomes INT32_MAX.
        int32_t rank = (v << 8 | i) | (-(int32_t)(t->count[i] == 0) & INT32_MAX); // empty cells never win
        min = rank < min ? rank : min;
    }
    return min == INT32_MAX ? -1 : min & 255;
}

// Every other occupied cell whose means agree with cell i's joins it.
void mergeinto(tcells *t, int i)
{
    // Adding sums and counts weights each cell by its pixels. Cell i must be occupied; its key
    // holds through the loop, since the joined means lie in the same bands.
    for (int j = 0; j < 256; j++) {
        if (j == i || t->count[j] == 0 || t->key[j] != t->key[i]) continue;
        t->count[i] += t->count[j];
        for (int c = 0; c < 4; c++) {
            t->sum[c][i] += t->sum[c][j];
            t->sum[c][j] = 0;
        }
        // The freed cell keeps its old means and key, so lookups must go by the count. The next
        // pixel that finds no earlier match can claim it.
        t->count[j] = 0;
        setmeans(t, i);
    }
}

// The first cell that is empty or whose means the key matches; 256 when
// none. Whole groups are tested first, so that the test vectorises.
int firstcell(const tcells *t, uint32_t key)
{
    // The first pass over a group has no early exit, and only a group with a hit is searched again
    // for the exact cell. An empty cell ahead of a matching one is taken, so after a merge two
    // cells can hold the same key.
    for (int base = 0; base < 256; base += 32) {
        int any = 0;
        for (int i = base; i < base + 32; i++)
            any |= (t->count[i] == 0) | (t->key[i] == key);
        if (any == 0) continue;
        for (int i = base; i < base + 32; i++)
            if (t->count[i] == 0 || t->key[i] == key) return i;
    }
    return 256;
}

// Three outcomes: a free cell is opened with the pixel's own values as means, a matching cell
// absorbs the pixel, or, with all cells taken and none matching, the nearest one does.
void samplepixel(tcells *t, const int q[4], bool merge)
{
    uint32_t key = keyof(q[0], q[1], q[2], q[3]);
    int i = firstcell(t, key);
    if (i < 256 && t->count[i] == 0) {
        t->count[i] = 1;
        for (int c = 0; c < 4; c++) {
            t->sum[c][i] = q[c];
            setmean(t, c, i, q[c]);
        }
        t->key[i] = key;
        return;
    }
    if (i < 256) {
        addpixel(t, i, q);
        return;
    }
    // Reached only when all 256 cells are occupied, so nearestcell cannot give -1 here.
    i = nearestcell(t, q);
    addpixel(t, i, q);
    if (merge) mergeinto(t, i);
}

// The first occupied cell of each key, in a small open-addressed table.
struct tkeys {
    uint32_t key[1024];
    int16_t cell[1024]; // -1: free slot
};

// Multiplicative hash; the top 10 bits of the product give a slot from 0 to 1023.
inline uint32_t keyslot(uint32_t key) { return (key * 2654435761u) >> 22; }

// Built once sampling is over, as any later change of a mean could make a stored key stale. At
// most 256 of the 1024 slots fill up, so every probe run meets a free slot and ends.
void buildkeys(const tcells *t, tkeys *k)
{
    for (int s = 0; s < 1024; s++)
        k->cell[s] = -1;
    for (int i = 0; i < 256; i++) {
        if (t->count[i] == 0) continue;
        uint32_t s = keyslot(t->key[i]);
        while (k->cell[s] >= 0 && k->key[s] != t->key[i])
            s = (s + 1) & 1023;
        // Cells come in ascending order and a key already present is not replaced, so the lowest
        // cell of a shared key is kept.
        if (k->cell[s] < 0) {
            k->key[s] = t->key[i];
            k->cell[s] = (int16_t)i;
        }
    }
}

// The first occupied cell the pixel matches, else the nearest.
int mapcell(const tcells *t, const tkeys *k, const int q[4])
{
    // Probing stops at the first free slot, which proves the key absent; only then is the full
    // distance search paid for.
    uint32_t key = keyof(q[0], q[1], q[2], q[3]);
    for (uint32_t s = keyslot(key); k->cell[s] >= 0; s = (s + 1) & 1023)
        if (k->key[s] == key) return k->cell[s];
    return nearestcell(t, q);
}

// Off when there is no options field or the key is missing.
bool ditheringon()
{
    zu_tfield *options = zu_sys_getfield();
    return options != nullptr && zu_field_getnamedkeyint(options, "velkoran_dithering", 0) != 0;
}

} // namespace

void zu_bitmap_convert(zu_tbitmap *bitmap, int bitpixel)
{
    // A picture already at the wanted depth is left alone, even if it is packed. Other depths than
    // the five below change nothing.
    if (bitmap == nullptr || bitmap->bitpixel == bitpixel) return;
    switch (bitpixel) {
    case 8:
        zu_bitmap_convert8(bitmap);
        break;
    case 12:
        zu_bitmap_convert12(bitmap);
        break;
    case 16:
        zu_bitmap_convert16(bitmap);
        break;
    case 24:
        zu_bitmap_convert24(bitmap);
        break;
    case 32:
        zu_bitmap_convert32(bitmap);
        break;
    default:
        break;
    }
}

void zu_bitmap_convert8(zu_tbitmap *bitmap)
{
    // The velkoran_dithering option picks the code-book reduction to 256 colours; without it the
    // quicker cell reduction runs.
    if (bitmap == nullptr || bitmap->bitpixel == 8) return;
    if (!ditheringon())
        zu_bitmap_fastconvert8(bitmap);
    else
        reduce(bitmap, 256);
}

void zu_bitmap_convert12(zu_tbitmap *bitmap) { convertto(bitmap, 12); }
void zu_bitmap_convert16(zu_tbitmap *bitmap) { convertto(bitmap, 16); }
void zu_bitmap_convert24(zu_tbitmap *bitmap) { convertto(bitmap, 24); }
void zu_bitmap_convert32(zu_tbitmap *bitmap) { convertto(bitmap, 32); }

void zu_bitmap_fastconvert8(zu_tbitmap *bitmap)
{
    // Works in two passes: the first samples pixels into cells, whose means become the palette,
    // and the second maps every pixel to a cell, whose number is its palette index.
    if (bitmap == nullptr || bitmap->bitpixel == 8) return;
    zu_bitmap_convert(bitmap, 32);
    // The conversion leaves the depth as it was when it fails, and returns at once for a picture
    // already at 32 bits, which may therefore still be packed.
    if (bitmap->bitpixel != 32 || !zu_bitmap_unpacked(bitmap)) return;
    int size = 0;
    uint8_t *out = newbuffer(bitmap->sizex, bitmap->sizey, 8, &size);
    if (out == nullptr) return;
    tcells *t = static_cast<tcells *>(zu_mem_clearalloc((int)sizeof(tcells)));
    int sx = bitmap->sizex, sy = bitmap->sizey;
    const uint8_t *p = bitmap->picture;
    // Huge pictures are sampled on a grid.
    int stepx = 1, stepy = 1;
    // The step keeps at most 2048 samples in each direction: 4096 x 4096 pixels give a step of 3,
    // so 1366 columns are read. Only the sampling skips pixels; the mapping below covers all of
    // them.
    if ((int64_t)sx * sy > 8388607) {
        stepx = (sx >> 11) + 1;
        stepy = (sy >> 11) + 1;
    }
    // Cells are opened in order of arrival, so the scan direction, bottom row first, affects the
    // resulting palette.
    for (int y = sy - 1; y >= 0; y -= stepy) {
        const uint8_t *row = p + (size_t)y * sx * 4;
        for (int x = 0; x < sx; x += stepx) {
            int q[4];
            toyuv(row + (size_t)x * 4, q);
            // Merging scans all the cells, so it is allowed only at every 16th column counted from
            // the right edge: for a width of 100 these are columns 3, 19 and so on to 99.
            samplepixel(t, q, (sx - 1 - x) % 16 == 0);
        }
    }
    // Entry i must be cell i, because the cell number is stored as the pixel. Empty cells get an
    // entry too, but no pixel maps to them.
    for (int i = 0; i < 256; i++) {
        int r, g, b;
        zu_bitmap_pixelconvertyuvtorgb(t->mean[1][i], t->mean[2][i], t->mean[3][i], &r, &g, &b);
        bitmap->palette->entries[i] = {(uint8_t)t->mean[0][i], (uint8_t)r, (uint8_t)g, (uint8_t)b};
    }
    tkeys *keys = static_cast<tkeys *>(zu_mem_alloc((int)sizeof(tkeys)));
    buildkeys(t, keys);
    // The cell depends only on the pixel's value: remember recent ones.
    constexpr int cachesize = 4096;
    uint32_t *cachekey = static_cast<uint32_t *>(zu_mem_alloc(cachesize * 4));
    uint8_t *cachecell = static_cast<uint8_t *>(zu_mem_clearalloc(cachesize));
    // The keys are not cleared and 0 is a valid pixel value, so a separate flag marks the slots in
    // use.
    bool *cacheused = static_cast<bool *>(zu_mem_clearalloc(cachesize));
    size_t n = pixels(bitmap);
    for (size_t i = 0; i < n; i++) {
        const uint8_t *px = p + 4 * i;
        uint32_t v = (uint32_t)px[0] << 24 | (uint32_t)px[1] << 16 | (uint32_t)px[2] << 8 | px[3];
        // The top 12 bits of the product select one of 4096 slots. Values that collide simply
        // overwrite each other, which costs a new lookup but never a wrong cell, since the full
        // value is compared.
        uint32_t h = (v * 2654435761u) >> 20;
        if (!cacheused[h] || cachekey[h] != v) {
            int q[4];
            toyuv(px, q);
            cachekey[h] = v;
            cachecell[h] = (uint8_t)mapcell(t, keys, q);
            cacheused[h] = true;
        }
        out[i] = cachecell[h];
    }
    zu_mem_dealloc(cachekey);
    zu_mem_dealloc(cachecell);
    zu_mem_dealloc(cacheused);
    zu_mem_dealloc(keys);
    zu_mem_dealloc(t);
    // This frees the 32-bit pixels that p points to, so it has to follow the mapping loop.
    replace(bitmap, out, size, 8);
    zu_bitmap_updatepalette(bitmap);
}

void zu_bitmap_limitcolor(zu_tbitmap *bitmap, int nbcolor)
{
    // More than 256 colours is ignored and fewer than 2 is raised to 2. Exactly 256 goes through
    // the normal conversion, which leaves an 8-bit picture as it is.
    if (bitmap == nullptr || nbcolor > 256) return;
    if (nbcolor == 256) {
        zu_bitmap_convert(bitmap, 8);
        return;
    }
    reduce(bitmap, nbcolor < 2 ? 2 : nbcolor);
}

int zu_bitmap_getnbcolor(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr) return 0;
    // For a palette picture the distinct entries are counted, alpha included, whether or not a
    // pixel uses them. The pixels are not read, so a packed picture stays packed.
    if (bitmap->bitpixel == 8) {
        if (bitmap->palette == nullptr) return 0;
        uint32_t v[256];
        memcpy(v, bitmap->palette->entries, sizeof v);
        std::sort(v, v + 256);
        return (int)(std::unique(v, v + 256) - v);
    }
    if (!zu_bitmap_unpacked(bitmap)) return 0;
    size_t n = pixels(bitmap);
    int count = 0;
    if (bitmap->bitpixel == 32) {
        // Four bytes a pixel: a sorted copy fits an int as the picture does.
        uint32_t *v = static_cast<uint32_t *>(zu_mem_alloc(bitmap->size));
        memcpy(v, bitmap->picture, n * 4);
        std::sort(v, v + n);
        count = (int)(std::unique(v, v + n) - v);
        zu_mem_dealloc(v);
        return count;
    }
    // 12 and 16 bits have 65536 raw values, 24 bits 2^24: one bit each.
    // Distinct raw values are distinct channel values in these layouts.
    int bits = bitmap->bitpixel == 24 ? 24 : 16;
    // One bit per possible value takes 8192 bytes for 16 bits and 2 MB for 24.
    uint8_t *seen = static_cast<uint8_t *>(zu_mem_clearalloc(1 << (bits - 3)));
    const uint8_t *p = bitmap->picture;
    for (size_t i = 0; i < n; i++) {
        uint32_t v = bits == 24 ? (uint32_t)(p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16)
                                : (uint32_t)(p[2 * i] | p[2 * i + 1] << 8);
        // The low three bits choose the bit and the rest the byte: value 0x1234 is bit 4 of byte
        // 0x246.
        uint8_t bit = (uint8_t)(1 << (v & 7));
        if ((seen[v >> 3] & bit) == 0) {
            seen[v >> 3] |= bit;
            count++;
        }
    }
    zu_mem_dealloc(seen);
    return count;
}

// The result is marked as 16 bits, just like RGB565, and nothing in the record tells them apart.
// The caller must remember the form and undo it with zu_bitmap_convertfromargb15 before other
// functions read the pixels as RGB565.
void zu_bitmap_converttoargb15(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr || !knowndepth(bitmap->bitpixel) || !zu_bitmap_unpacked(bitmap)) return;
    int size = 0;
    uint8_t *out = newbuffer(bitmap->sizex, bitmap->sizey, 16, &size);
    if (out == nullptr) return;
    size_t n = pixels(bitmap);
    const uint8_t *p = bitmap->picture;
    for (size_t i = 0; i < n; i++) {
        int w;
        if (bitmap->bitpixel == 16) {
            int v = p[2 * i] | p[2 * i + 1] << 8;
            // The alpha bit is set and green loses its lowest bit: pure green 0x07E0 becomes
            // 0x83E0.
            w = 0x8000 | ((v >> 11) & 0x1F) << 10 | ((v >> 6) & 0x1F) << 5 | (v & 0x1F);
        } else if (bitmap->bitpixel == 12) {
            int v = p[2 * i] | p[2 * i + 1] << 8;
            // The stored alpha nibble is ignored and the pixel made opaque. Each four-bit channel
            // moves up to five bits with a zero below: 0x0F00 becomes 0xF800.
            w = 0x8000 | ((v >> 8) & 0xF) << 11 | ((v >> 4) & 0xF) << 6 | (v & 0xF) << 1;
        } else {
            int c[4];
            readpixel(bitmap, i, c);
            // Alpha from 128 up counts as opaque; 24-bit pixels have none and are always opaque.
            int a = bitmap->bitpixel == 24 ? 1 : c[0] >> 7;
            w = a << 15 | (c[1] >> 3) << 10 | (c[2] >> 3) << 5 | c[3] >> 3;
        }
        writeword(out, i, w);
    }
    replace(bitmap, out, size, 16);
}

void zu_bitmap_convertfromargb15(zu_tbitmap *bitmap)
{
    if (bitmap == nullptr || bitmap->bitpixel != 16 || !zu_bitmap_unpacked(bitmap)) return;
    int size = 0;
    uint8_t *out = newbuffer(bitmap->sizex, bitmap->sizey, 32, &size);
    if (out == nullptr) return;
    size_t n = pixels(bitmap);
    for (size_t i = 0; i < n; i++) {
        int w = bitmap->picture[2 * i] | bitmap->picture[2 * i + 1] << 8;
        // A set alpha bit becomes 128, the lowest value that zu_bitmap_converttoargb15 turns into
        // a set bit again. Channels get zero low bits, so a full red of 31 comes back as 248.
        out[4 * i] = (uint8_t)((w & 0x8000) != 0 ? 128 : 0);
        out[4 * i + 1] = (uint8_t)((w >> 7) & 0xF8);
        out[4 * i + 2] = (uint8_t)((w >> 2) & 0xF8);
        out[4 * i + 3] = (uint8_t)((w << 3) & 0xF8);
    }
    replace(bitmap, out, size, 32);
}

// Nearest neighbour from the top-left of each 8.8 step, no filtering:
// 8-bit pictures keep their indices and palette.
void zu_bitmap_changesize(zu_tbitmap *bitmap, int sizex, int sizey)
{
    if (bitmap == nullptr || sizex < 1 || sizey < 1) return;
    if (sizex == bitmap->sizex && sizey == bitmap->sizey) return;
    if (!zu_bitmap_unpacked(bitmap)) return;
    int bytes = bytesof(bitmap->bitpixel), size = 0;
    uint8_t *out = newbuffer(sizex, sizey, bitmap->bitpixel, &size);
    if (out == nullptr) return;
    // Steps are in 1/256 of a source pixel and rounded down, so the last sample stays inside the
    // source. From 100 to 30 columns the step is 853 and column 29 reads source column 96; from 2
    // to 3 columns, the sources are 0, 0 and 1.
    int64_t stepx = (int64_t)bitmap->sizex * 256 / sizex, stepy = (int64_t)bitmap->sizey * 256 / sizey;
    uint8_t *d = out;
    int64_t fy = 0;
    for (int y = 0; y < sizey; y++, fy += stepy) {
        const uint8_t *row = bitmap->picture + (size_t)(fy >> 8) * bitmap->sizex * bytes;
        int64_t fx = 0;
        for (int x = 0; x < sizex; x++, fx += stepx, d += bytes)
            memcpy(d, row + (size_t)(fx >> 8) * bytes, (size_t)bytes);
    }
    // The new size is set only after the copy, since the row offsets above need the old sizex.
    replace(bitmap, out, size, bitmap->bitpixel);
    bitmap->sizex = sizex;
    bitmap->sizey = sizey;
}

void zu_bitmap_setsize(zu_tbitmap *bitmap, int sizex, int sizey)
{
    if (bitmap == nullptr || sizex < 1 || sizey < 1) return;
    if (sizex == bitmap->sizex && sizey == bitmap->sizey) return;
    if (!zu_bitmap_unpacked(bitmap)) return;
    int bytes = bytesof(bitmap->bitpixel), size = 0;
    uint8_t *out = newbuffer(sizex, sizey, bitmap->bitpixel, &size);
    if (out == nullptr) return;
    // Only the overlap of both sizes is copied, row by row because the row lengths differ. The
    // buffer starts cleared, so added pixels are zero bytes: palette index 0 at 8 bits, fully
    // clear black at 32.
    size_t w = (size_t)std::min(sizex, bitmap->sizex) * bytes;
    int h = std::min(sizey, bitmap->sizey);
    for (int y = 0; y < h; y++)
        memcpy(out + (size_t)y * sizex * bytes, bitmap->picture + (size_t)y * bitmap->sizex * bytes, w);
    replace(bitmap, out, size, bitmap->bitpixel);
    bitmap->sizex = sizex;
    bitmap->sizey = sizey;
}
