// Velkoran Zu pictures: code-book tables and the code-book generator that
// colour reduction uses.
#include "zu_bitmap.h"

#include "zu_mem.h"
#include "zu_xarray.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Turns pictures into code-book form and back. A table is an array of 68-byte cells, each with
// room for 4 x 4 pixels of alpha, red, green and blue and an index that holds first a distance,
// later a code number. The generator seeds the book with data blocks far apart, assigns the data
// to the nearest codes, moves the codes to their members' means and assigns again. The picture
// encoder cuts blocks, runs it with 256 codes, then writes 16-bit colours followed by one index
// byte per block. The picture decoder reads that layout for 2 x 2 blocks.
static_assert(sizeof(tbitmapvqblock) == 68, "code-book cell is 64 colour bytes and an index");

namespace {

// Callers take this pointer after the cells have been inserted, and index it directly without a
// range check.
tbitmapvqblock *cells(zu_tbitmapvqtable *t) { return static_cast<tbitmapvqblock *>(zu_xarray_getptrcell(t->blocks)); }

tbitmapvqblock *cell(zu_tbitmapvqtable *t, int blockindex)
{
    return static_cast<tbitmapvqblock *>(zu_xarray_getcell(t->blocks, blockindex, 0));
}

// Row sums of the differences, so differences within a row cancel; for
// one-pixel blocks the plain sum of absolute channel differences.
int blockdistance(const tbitmapvqblock &a, const tbitmapvqblock &b, int size)
{
    if (size == 1) {
        const uint8_t *p = a.colors[0], *q = b.colors[0];
        return abs(q[0] - p[0]) + abs(q[1] - p[1]) + abs(q[2] - p[2]) + abs(q[3] - p[3]);
    }
    int total = 0;
    for (int y = 0; y < size; y++) {
        int sum[4] = {0, 0, 0, 0};
        // Red differences of +10 and -10 in one row add 0, while +10 and +10 add 20. Distance 0
        // between larger blocks therefore does not mean equal pixels.
        for (int x = 0; x < size; x++)
            for (int c = 0; c < 4; c++)
                sum[c] += b.colors[x + y * size][c] - a.colors[x + y * size][c];
        total += abs(sum[0]) + abs(sum[1]) + abs(sum[2]) + abs(sum[3]);
    }
    return total;
}

// Every data block's index becomes its nearest code-book block, the first
// on ties.
void assign(tbitmapvqblock *data, int nbdata, const tbitmapvqblock *book, int nbbook, int size)
{
    for (int k = 0; k < nbdata; k++) {
        int best = 0, min = INT32_MAX;
        // The strict comparison keeps the lowest code number among equals. Starting from INT32_MAX
        // lets the first code block win whatever its distance.
        for (int i = 0; i < nbbook; i++) {
            int d = blockdistance(data[k], book[i], size);
            if (d < min) {
                min = d;
                best = i;
            }
        }
        data[k].index = best;
    }
}

// One-pixel blocks, the case of colour reduction, by channel as floats:
// sums of absolute byte differences are exact in them and the loops over
// them vectorise. The results are those of blockdistance.
struct tplanes {
    // Four separate arrays of n floats, in the channel order of the cells. makeplanes allocates
    // them and freeplanes must release them.
    float *c[4];
    int n;
};

tplanes makeplanes(const tbitmapvqblock *b, int n)
{
    tplanes p;
    p.n = n;
    for (int c = 0; c < 4; c++) {
        p.c[c] = static_cast<float *>(zu_mem_alloc(n * (int)sizeof(float)));
        for (int k = 0; k < n; k++)
            p.c[c][k] = b[k].colors[0][c];
    }
    return p;
}

void freeplanes(tplanes *p)
{
    for (int c = 0; c < 4; c++)
        zu_mem_dealloc(p->c[c]);
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
// GCC builds an AVX2 and a plain version of each marked function and the right one is picked at
// run time for the processor. Elsewhere the macro is empty and the same source is compiled once.
#define ZU_BITMAP_VECTOR __attribute__((target_clones("avx2", "default")))
#else
#define ZU_BITMAP_VECTOR
#endif

// Lowers every block's distance to that of colour q; the largest after.
ZU_BITMAP_VECTOR int lowerplanes(const tplanes *p, int32_t *__restrict dist, const uint8_t *q)
{
    // The restrict promise tells the compiler that writing dist cannot change the planes, which it
    // needs to know to vectorise the loop.
    const float *__restrict c0 = p->c[0], *__restrict c1 = p->c[1], *__restrict c2 = p->c[2], *__restrict c3 = p->c[3];
    const float q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    int32_t max = 0;
    for (int k = 0; k < p->n; k++) {
        float d = (__builtin_fabsf(c0[k] - q0) + __builtin_fabsf(c1[k] - q1)) +
                  (__builtin_fabsf(c2[k] - q2) + __builtin_fabsf(c3[k] - q3));
        int32_t v = (int32_t)d; // at most 4 x 255
        // Both minimum and maximum are selections rather than branches, so several blocks can be
        // handled at once.
        int32_t m = v < dist[k] ? v : dist[k];
        dist[k] = m;
        max = m > max ? m : max;
    }
    return max;
}

// The nearest code colour to q, the first on ties: the distance goes above
// the code number in one int, whose least is the answer.
ZU_BITMAP_VECTOR int nearestplane(const tplanes *book, int shift, const uint8_t *q)
{
    const float *__restrict c0 = book->c[0], *__restrict c1 = book->c[1], *__restrict c2 = book->c[2],
                            *__restrict c3 = book->c[3];
    const float q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    int32_t min = INT32_MAX;
    for (int i = 0; i < book->n; i++) {
        float d = (__builtin_fabsf(c0[i] - q0) + __builtin_fabsf(c1[i] - q1)) +
                  (__builtin_fabsf(c2[i] - q2) + __builtin_fabsf(c3[i] - q3));
        // With shift 8, distance 5 to code 3 gives 5 * 256 + 3 = 1283 and the same distance to
        // code 7 gives 1287, so the lower code wins the tie. The distance needs 10 bits, as it is
        // at most 1020, which leaves 21 of the 31 value bits for the code.
        int32_t rank = (int32_t)d << shift | i;
        min = rank < min ? rank : min;
    }
    // Masking drops the distance again: 1283 & 255 is code 3.
    return min & ((1 << shift) - 1);
}

// Bits that hold the code numbers below n; above 21 the distance would not
// fit beside them.
int codebits(int n)
{
    // 256 codes need 8 bits and 257 need 9; a single code still gets 1. The limit of 31 keeps the
    // shift inside an int.
    int bits = 1;
    while (bits < 31 && (1 << bits) < n)
        bits++;
    return bits;
}

// Seeding of one-pixel blocks, as the general seeding below.
void seedplanes(tbitmapvqblock *d, int nbdata, tbitmapvqblock *book, int nbvq)
{
    tplanes p = makeplanes(d, nbdata);
    int32_t *dist = static_cast<int32_t *>(zu_mem_alloc(nbdata * (int)sizeof(int32_t)));
    for (int k = 0; k < nbdata; k++)
        dist[k] = INT32_MAX;
    // dist starts at INT32_MAX, so this pass stores the plain distance to seed 0. With a single
    // code block the loop below does not run and this pass alone fills dist.
    lowerplanes(&p, dist, book[0].colors[0]);
    for (int m = 1; m < nbvq; m++) {
        int max = lowerplanes(&p, dist, book[m - 1].colors[0]);
        // Codes left unseeded keep what the insertion gave them. They cannot win the next
        // assignment, because every block already has distance 0 to a lower code number.
        if (max <= 0) break; // every block equals a seed
        int far = 0;
        // The search needs no end test: max is above 0 here and was taken from dist, so some entry
        // equals it. Stopping at the first one matches the tie rule of the general path.
        while (dist[far] != max)
            far++;
        memcpy(book[m].colors, d[far].colors, sizeof book[m].colors);
    }
    for (int k = 0; k < nbdata; k++)
        d[k].index = dist[k];
    zu_mem_dealloc(dist);
    freeplanes(&p);
}

void assignplanes(tbitmapvqblock *d, int nbdata, const tbitmapvqblock *book, int nbvq)
{
    tplanes p = makeplanes(book, nbvq);
    // The packed rank holds only for up to 21 code bits, which assignall checks before it comes
    // here.
    int shift = codebits(nbvq);
    for (int k = 0; k < nbdata; k++)
        d[k].index = nearestplane(&p, shift, d[k].colors[0]);
    freeplanes(&p);
}

// Seeding: index holds each block's distance to the nearest seed; the
// farthest block, the first of equals, seeds the next code block.
void seed(tbitmapvqblock *d, int nbdata, tbitmapvqblock *book, int nbvq, int size)
{
    memcpy(book[0].colors, d[0].colors, sizeof book[0].colors);
    if (size == 1) {
        seedplanes(d, nbdata, book, nbvq);
        return;
    }
    for (int k = 0; k < nbdata; k++)
        d[k].index = blockdistance(d[k], book[0], size);
    // Only the newest seed is measured in each round, since index already holds the minimum over
    // the earlier ones. For one-channel values 10, 12 and 200 the seeds are 10, then 200 at
    // distance 190, then 12 at distance 2.
    for (int m = 1; m < nbvq; m++) {
        // Starting max at 0 with a strict comparison means a block at distance 0 is never picked,
        // so far stays -1 once nothing is left to cover.
        int far = -1, max = 0;
        for (int k = 0; k < nbdata; k++) {
            int dist = blockdistance(d[k], book[m - 1], size);
            if (dist < d[k].index) d[k].index = dist;
            if (d[k].index > max) {
                max = d[k].index;
                far = k;
            }
        }
        if (far < 0) break; // every block equals a seed
        memcpy(book[m].colors, d[far].colors, sizeof book[m].colors);
    }
}

// Both paths give the same indexes. One-pixel books above 2,097,152 codes need more than 21 bits
// and go through the general search.
void assignall(tbitmapvqblock *d, int nbdata, const tbitmapvqblock *book, int nbvq, int size)
{
    if (size == 1 && codebits(nbvq) <= 21)
        assignplanes(d, nbdata, book, nbvq);
    else
        assign(d, nbdata, book, nbvq, size);
}

} // namespace

zu_tbitmapvqtable *zu_bitmap_newvqtable(int blocksize)
{
    zu_tbitmapvqtable *t = static_cast<zu_tbitmapvqtable *>(zu_mem_clearalloc((int)sizeof(zu_tbitmapvqtable)));
    // Any other size, such as 3, silently becomes 2. Cells have the same 64 colour bytes whatever
    // the block size.
    t->blocksize = blocksize == 1 || blocksize == 2 || blocksize == 4 ? blocksize : 2;
    t->blocks = zu_xarray_newarray((int)sizeof(tbitmapvqblock));
    return t;
}

void zu_bitmap_freevqtable(zu_tbitmapvqtable *table)
{
    if (table == nullptr) return;
    // The array goes first, because its pointer is lost with the table.
    zu_xarray_free(table->blocks);
    zu_mem_dealloc(table);
}

void zu_bitmap_addvqblock(zu_tbitmapvqtable *table, int nbblock)
{
    if (table == nullptr || nbblock < 1) return;
    // A table never holds more cells than an int can count in bytes.
    int64_t total = (int64_t)zu_xarray_getnbcell(table->blocks) + nbblock;
    // The limit is 31,580,641 cells of 68 bytes. A refused request leaves the table as it was and
    // reports nothing, so callers compare the cell count afterwards.
    if (total * (int64_t)sizeof(tbitmapvqblock) > INT32_MAX) return;
    zu_xarray_insertblock(table->blocks, zu_xarray_getnbcell(table->blocks), nbblock);
}

int zu_bitmap_getvqnbblock(zu_tbitmapvqtable *table)
{
    return table == nullptr ? 0 : zu_xarray_getnbcell(table->blocks);
}

void zu_bitmap_setvqcolor(zu_tbitmapvqtable *table, int blockindex, int x, int y, int alpha, int red, int green,
                          int blue)
{
    if (table == nullptr || x < 0 || x >= table->blocksize || y < 0 || y >= table->blocksize) return;
    tbitmapvqblock *b = cell(table, blockindex);
    if (b == nullptr) return;
    // Pixels are packed by the table's own block size: pixel (1, 1) is entry 3 in a 2 x 2 table
    // and entry 5 in a 4 x 4 one.
    uint8_t *c = b->colors[x + y * table->blocksize];
    c[0] = (uint8_t)alpha;
    c[1] = (uint8_t)red;
    c[2] = (uint8_t)green;
    c[3] = (uint8_t)blue;
}

void zu_bitmap_getvqcolor(zu_tbitmapvqtable *table, int blockindex, int x, int y, int *alpha, int *red, int *green,
                          int *blue)
{
    *alpha = *red = *green = *blue = 0;
    // The four results are already 0 here, so a refused request reads as transparent black. The
    // result pointers must not be null.
    if (table == nullptr || x < 0 || x >= table->blocksize || y < 0 || y >= table->blocksize) return;
    const tbitmapvqblock *b = cell(table, blockindex);
    if (b == nullptr) return;
    const uint8_t *c = b->colors[x + y * table->blocksize];
    *alpha = c[0];
    *red = c[1];
    *green = c[2];
    *blue = c[3];
}

int zu_bitmap_getvqindex(zu_tbitmapvqtable *table, int blockindex)
{
    // The answer 0 stands for a missing table or cell as well as for code 0. The index is a code
    // number only once the generator has run over the table.
    if (table == nullptr) return 0;
    const tbitmapvqblock *b = cell(table, blockindex);
    return b == nullptr ? 0 : b->index;
}

// A farthest-point seed, then one k-means pass. Data block 0 seeds code
// block 0, so without a data block or a code block there is nothing to do.
void zu_bitmap_generatevq(zu_tbitmapvqtable *data, zu_tbitmapvqtable *codebook, int nbvq)
{
    // One table cannot play both parts, since the book's cells are deleted before the data is
    // read.
    if (data == nullptr || codebook == nullptr || data == codebook || nbvq < 1) return;
    // The sums take 512 bytes per code, so this allows at most 4,194,303 codes and keeps the int
    // size of the allocation below from overflowing.
    if ((int64_t)nbvq * 64 * (int64_t)sizeof(int64_t) > INT32_MAX) return;
    int nbdata = zu_xarray_getnbcell(data->blocks);
    if (nbdata < 1) return;
    // The data's block size governs the distances. The book should have been made with the same
    // size, because its colours are later read by its own.
    int size = data->blocksize;
    zu_xarray_deleteall(codebook->blocks);
    zu_bitmap_addvqblock(codebook, nbvq);
    if (zu_xarray_getnbcell(codebook->blocks) != nbvq) return;
    tbitmapvqblock *d = cells(data), *book = cells(codebook);

    seed(d, nbdata, book, nbvq, size);
    // This turns index from the seeding's distance into a code number, which the update below uses
    // as a subscript.
    assignall(d, nbdata, book, nbvq, size);

    // One update: each code block becomes the truncated mean of its members.
    int64_t *sums = static_cast<int64_t *>(zu_mem_clearalloc(nbvq * 64 * (int)sizeof(int64_t)));
    int *counts = static_cast<int *>(zu_mem_clearalloc(nbvq * (int)sizeof(int)));
    for (int k = 0; k < nbdata; k++) {
        int i = d[k].index;
        counts[i]++;
        for (int j = 0; j < 64; j++)
            sums[i * 64 + j] += d[k].colors[j >> 2][j & 3];
    }
    for (int i = 0; i < nbvq; i++) {
        // A code without members keeps its seed colours, and the division by zero is avoided.
        if (counts[i] == 0) continue;
        // Members of 10, 11 and 11 sum to 32 and give 10.
        for (int j = 0; j < 64; j++)
            book[i].colors[j >> 2][j & 3] = (uint8_t)(sums[i * 64 + j] / counts[i]);
    }
    zu_mem_dealloc(sums);
    zu_mem_dealloc(counts);

    // The means have moved, so the indexes are taken afresh; they then fit the final book, which
    // does not change again.
    assignall(d, nbdata, book, nbvq, size);
}

int zu_bitmap_converttovq(zu_tbitmap *bitmap, int blocksize, void *buffer)
{
    int b = blocksize;
    // The buffer must hold 512 * b * b bytes of colours and nx * ny index bytes. The 0 returned
    // for bad arguments is also the answer for a picture without alpha.
    if (bitmap == nullptr || buffer == nullptr || (b != 1 && b != 2 && b != 4)) return 0;
    // Partial blocks count as whole ones: a width of 5 gives 3 blocks of size 2, or 2 blocks of
    // size 4.
    int nx = b == 1   ? bitmap->sizex
             : b == 2 ? (bitmap->sizex >> 1) + (bitmap->sizex & 1)
                      : ((bitmap->sizex - 1) >> 2) + 1;
    int ny = b == 1   ? bitmap->sizey
             : b == 2 ? (bitmap->sizey >> 1) + (bitmap->sizey & 1)
                      : ((bitmap->sizey - 1) >> 2) + 1;
    int alpha = zu_bitmap_isalphapresent(bitmap);
    bool plain = zu_bitmap_unpacked(bitmap);
    zu_tbitmapvqtable *data = zu_bitmap_newvqtable(b), *book = zu_bitmap_newvqtable(b);
    zu_bitmap_addvqblock(data, nx * ny);
    uint8_t *out = static_cast<uint8_t *>(buffer);
    // The count is checked because the table may have refused the cells. It is then empty, the
    // generator does nothing, and the buffer is still filled, with zero colours and indexes.
    if (plain && zu_bitmap_getvqnbblock(data) == nx * ny) {
        tbitmapvqblock *d = cells(data);
        for (int by = 0; by < ny; by++)
            for (int bx = 0; bx < nx; bx++)
                for (int i = 0; i < b * b; i++) {
                    int c[4];
                    // Edge blocks ask for pixels outside the picture: at width 5 and size 2 the
                    // third block wants columns 4 and 5.
                    zu_bitmap_loadclamped(bitmap, b * bx + i % b, b * by + i / b, c);
                    for (int k = 0; k < 4; k++)
                        d[by * nx + bx].colors[i][k] = (uint8_t)c[k];
                }
    }
    // A picture without pixels codes as zero blocks.
    zu_bitmap_generatevq(data, book, 256);
    for (int e = 0; e < 256; e++)
        for (int i = 0; i < b * b; i++) {
            int a = 0, r = 0, g = 0, bl = 0;
            zu_bitmap_getvqcolor(book, e, i % b, i / b, &a, &r, &g, &bl);
            // The alpha answer selects the 16-bit format for the whole book and is returned, so
            // the caller can tell which was written. The high byte goes first, as the decoder
            // expects.
            int v = alpha ? zu_bitmap_pixelconvert32to16(a, r, g, bl) : zu_bitmap_pixelconvert24to16(r, g, bl);
            *out++ = (uint8_t)(v >> 8);
            *out++ = (uint8_t)v;
        }
    for (int k = 0; k < nx * ny; k++)
        *out++ = (uint8_t)zu_bitmap_getvqindex(data, k);
    zu_bitmap_freevqtable(data);
    zu_bitmap_freevqtable(book);
    return alpha;
}

void zu_bitmap_convertfromvq(zu_tbitmap *bitmap, const void *buffer)
{
    if (bitmap == nullptr || buffer == nullptr || bitmap->sizex < 1 || bitmap->sizey < 1) return;
    // The buffer does not name its format; the picture's depth decides how the colours are read,
    // so it must agree with what the encoder returned.
    bool argb = bitmap->bitpixel == 32;
    const uint8_t *in = static_cast<const uint8_t *>(buffer);
    uint8_t book[256][4][4];
    for (int e = 0; e < 256; e++)
        for (int i = 0; i < 4; i++, in += 2) {
            int h = in[0], l = in[1];
            uint8_t *c = book[e][i];
            if (argb) {
                // Alpha nibbles from 9 up get their low bits filled, so 15 becomes 255 and 9
                // becomes 0x9F, while 8 stays 0x80 and 0 stays 0.
                c[0] = (uint8_t)((h & 0xF0) | (h >= 0x90 ? 0x0F : 0));
                c[1] = (uint8_t)((h & 0x0F) << 4);
                c[2] = (uint8_t)(l & 0xF0);
                c[3] = (uint8_t)((l & 0x0F) << 4);
            } else {
                c[0] = 255;
                c[1] = (uint8_t)(h & 0xF8);
                // Green's six bits straddle the two bytes: three from the high byte, three from
                // the low one. All set, they give 224 + 28 = 252.
                c[2] = (uint8_t)(((h & 0x07) << 5) | ((l >> 5) << 2));
                c[3] = (uint8_t)((l & 0x1F) << 3);
            }
        }
    int nx = (bitmap->sizex >> 1) + (bitmap->sizex & 1), ny = (bitmap->sizey >> 1) + (bitmap->sizey & 1);
    if (bitmap->bitpixel == 8 && (ptr_tglobalbitmap.flag & 15) == 15 && zu_bitmap_isplain(bitmap)) {
        // Each of the book's colours looks for its palette entry once, not
        // once for every pixel that shows it: the search costs 256 steps.
        zu_tbitmap *scratch = zu_bitmap_create("", 1, 1, 8);
        if (scratch == nullptr) return;
        // The search must run against the target's palette for the indexes to be valid there.
        memcpy(scratch->palette, bitmap->palette, sizeof(tpalette));
        // This costs 1024 searches in all; a 256 x 256 picture would otherwise need 65,536.
        uint8_t index[256][4];
        for (int e = 0; e < 256; e++)
            for (int i = 0; i < 4; i++) {
                const uint8_t *c = book[e][i];
                zu_bitmap_storepixel(scratch, 0, c[0], c[1], c[2], c[3]);
                index[e][i] = scratch->picture[0];
            }
        zu_bitmap_free(scratch);
        for (int by = 0; by < ny; by++)
            for (int bx = 0; bx < nx; bx++) {
                const uint8_t *e = index[*in++];
                for (int i = 0; i < 4; i++) {
                    int x = 2 * bx + (i & 1), y = 2 * by + (i >> 1);
                    // The pixels are written directly, so the part of an edge block beyond an odd
                    // width or height has to be skipped here.
                    if (x < bitmap->sizex && y < bitmap->sizey) bitmap->picture[(size_t)y * bitmap->sizex + x] = e[i];
                }
            }
        return;
    }
    for (int by = 0; by < ny; by++)
        for (int bx = 0; bx < nx; bx++) {
            const uint8_t(*e)[4] = book[*in++];
            for (int i = 0; i < 4; i++)
                zu_bitmap_putpixel(bitmap, 2 * bx + (i & 1), 2 * by + (i >> 1), e[i][0], e[i][1], e[i][2], e[i][3]);
        }
}
