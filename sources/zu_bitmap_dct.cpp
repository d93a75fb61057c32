// Velkoran Zu pictures: the DCT codec. 8 x 8 blocks through a single-
// precision AAN transform, divided by a fixed quantizer, 32 zig-zag
// coefficients per plane kept as signed bytes.
#include "zu_bitmap.h"

#include <cstring>

// Eight times the standard luminance table, row = vertical frequency.
const float zu_bitmap_dctluminancequantizer[64] = {
    128, 88,  80,  128, 192, 320, 408, 488, //
    96,  96,  112, 152, 208, 464, 480, 440, //
    112, 104, 128, 192, 320, 456, 552, 448, //
    112, 136, 176, 232, 408, 696, 640, 496, //
    144, 176, 296, 448, 544, 872, 824, 616, //
    192, 280, 440, 512, 648, 832, 904, 736, //
    392, 512, 624, 696, 824, 968, 960, 808, //
    576, 736, 760, 784, 896, 800, 824, 792, //
};

// Entry k is the row * 8 + column position of the k-th stored coefficient; entry 3 is 16, so row
// 2, column 0. Both directions use this table, and only the first 32 entries reach the stored
// data, so a new order would make existing data decode wrongly.
const int32_t zu_bitmap_dctsort[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63, //
};

namespace {

// Eight samples s[0], s[step], ... in place.
void forward8(float *s, int step)
{
    // All eight samples are read before any is written, which is what allows the work in place.
    // Step 1 walks a row, step 8 a column.
    float d0 = s[0], d1 = s[step], d2 = s[2 * step], d3 = s[3 * step];
    float d4 = s[4 * step], d5 = s[5 * step], d6 = s[6 * step], d7 = s[7 * step];
    float t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
    float t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;

    float e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    s[0] = e10 + e11;
    s[4 * step] = e10 - e11;
    float z1 = (e12 + e13) * 0.70710677f;
    s[2 * step] = e13 + z1;
    s[6 * step] = e13 - z1;

    // The differences t4 to t7 give the odd outputs; the sums above gave the even ones.
    float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    float z5 = (o10 - o12) * 0.38268343f;
    float z2 = 0.5411961f * o10 + z5;
    float z4 = 1.306563f * o12 + z5;
    float z3 = o11 * 0.70710677f;
    float z11 = t7 + z3, z13 = t7 - z3;
    s[5 * step] = z13 + z2;
    s[3 * step] = z13 - z2;
    s[step] = z11 + z4;
    s[7 * step] = z11 - z4;
}

// The inverse pass down the eight columns of m at once (lane c is column
// c), each output multiplied by scale; the lanes vectorise.
void inversecolumns(float (*m)[8], float scale)
{
    for (int c = 0; c < 8; c++) {
        float d0 = m[0][c], d1 = m[1][c], d2 = m[2][c], d3 = m[3][c];
        float d4 = m[4][c], d5 = m[5][c], d6 = m[6][c], d7 = m[7][c];
        // Even rows are combined here and odd rows below; the last step adds and subtracts the two
        // halves.
        float a10 = d0 + d4, a11 = d0 - d4, a13 = d2 + d6;
        float a12 = (d2 - d6) * 1.4142135f - a13;
        float b0 = a10 + a13, b3 = a10 - a13, b1 = a11 + a12, b2 = a11 - a12;

        float z13 = d5 + d3, z10 = d5 - d3, z11 = d1 + d7, z12 = d1 - d7;
        float c7 = z11 + z13;
        float c11 = (z11 - z13) * 1.4142135f;
        float z5 = (z10 + z12) * 1.847759f;
        float c10 = 1.0823922f * z12 - z5;
        float c12 = -2.613126f * z10 + z5;
        // Each term uses the one before it, so the order matters. c4 has the opposite sign sense
        // to the others, which is why row 3 subtracts it and row 4 adds it.
        float c6 = c12 - c7, c5 = c11 - c6, c4 = c10 + c5;

        m[0][c] = (b0 + c7) * scale;
        m[1][c] = (b1 + c6) * scale;
        m[2][c] = (b2 + c5) * scale;
        m[3][c] = (b3 - c4) * scale;
        m[4][c] = (b3 + c4) * scale;
        m[5][c] = (b2 - c5) * scale;
        m[6][c] = (b1 - c6) * scale;
        m[7][c] = (b0 - c7) * scale;
    }
}

// Holds a coefficient to the signed byte range, so the int8_t cast in zu_bitmap_converttodct loses
// nothing.
int clampbyte(int v) { return v < -128 ? -128 : v > 127 ? 127 : v; }

// Alpha, red, green, blue of the four planes in stored order.
const int planechannel[4] = {1, 2, 3, 0};

} // namespace

// Outside the 8 x 8 block a read gives 0 and a write is ignored. After zu_bitmap_blockconverttodct
// the block is in zig-zag order, so x and y no longer mean column and row.
int zu_bitmap_readdctblock(int x, int y)
{
    if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
    return ptr_tglobalbitmap.dctblock[y * 8 + x];
}

void zu_bitmap_writedctblock(int x, int y, int value)
{
    if (x < 0 || x > 7 || y < 0 || y > 7) return;
    ptr_tglobalbitmap.dctblock[y * 8 + x] = value;
}

// This is the shared working block itself; converting a whole picture in either direction
// overwrites it.
int32_t *zu_bitmap_getdctbuffer(void) { return ptr_tglobalbitmap.dctblock; }

// Rows first, then columns, in place. The result is not normalised: a flat block of 100 gives 6400
// at position 0.
void zu_bitmap_dctforward(float block[64])
{
    for (int row = 0; row < 8; row++)
        forward8(block + 8 * row, 1);
    for (int col = 0; col < 8; col++)
        forward8(block + col, 8);
}

void zu_bitmap_blockconverttodct(void)
{
    int32_t *block = ptr_tglobalbitmap.dctblock;
    // The transform works on a copy, since storing in zig-zag order straight into block would
    // overwrite values still to be read.
    float f[64];
    for (int i = 0; i < 64; i++)
        f[i] = (float)block[i];
    zu_bitmap_dctforward(f);
    for (int k = 0; k < 64; k++) {
        int p = zu_bitmap_dctsort[k];
        // Samples are not centred around zero, so the first coefficient can reach the clamp. A
        // flat 100 gives 6400 / 128 = 50, but a flat 255 gives 16320 / 128 = 127.5, is held to 127
        // and decodes as 254.
        block[k] = clampbyte(zu_ftoi(f[p] / zu_bitmap_dctluminancequantizer[p]));
    }
}

void zu_bitmap_blockconvertfromdct(void)
{
    int32_t *block = ptr_tglobalbitmap.dctblock;
    float m[8][8], t[8][8];
    for (int k = 0; k < 64; k++) {
        int p = zu_bitmap_dctsort[k];
        m[p >> 3][p & 7] = (float)block[k] * zu_bitmap_dctluminancequantizer[p];
    }
    // Columns, then rows as the columns of the transposed block (scaling
    // by 1.0 changes nothing).
    inversecolumns(m, 1.0f);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            t[x][y] = m[y][x];
    // The factor is 1/64 and undoes the gain of the unnormalised forward transform: a stored 50
    // becomes 50 * 128 = 6400, then 100 in each sample.
    inversecolumns(t, 0.015625f);
    // Reading t[x][y] turns the block back upright. Results are not clamped, so they may fall
    // outside 0 to 255.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            block[y * 8 + x] = zu_ftoi(t[x][y]);
}

// The buffer must hold zu_bitmap_getdctsize bytes. The return value tells the caller whether a
// fourth plane was written.
int zu_bitmap_converttodct(zu_tbitmap *bitmap, void *buffer)
{
    if (bitmap == nullptr || buffer == nullptr) return 0;
    // Asked before unpacking, so a picture at level 6 or 7 answers from its depth, as it did when
    // the buffer was sized. Testing the decoded pixels could give another plane count.
    int alpha = zu_bitmap_isalphapresent(bitmap);
    bool plain = zu_bitmap_unpacked(bitmap);
    int nx = ((bitmap->sizex - 1) >> 3) + 1, ny = ((bitmap->sizey - 1) >> 3) + 1;
    int8_t *out = static_cast<int8_t *>(buffer);
    int32_t *block = ptr_tglobalbitmap.dctblock;
    int px[64][4];
    memset(px, 0, sizeof px); // a picture without pixels reads as zero
    for (int by = 0; by < ny; by++)
        for (int bx = 0; bx < nx; bx++) {
            // Edge blocks reach past the picture: at width 20 the third block asks for columns 16
            // to 23.
            for (int i = 0; plain && i < 64; i++)
                zu_bitmap_loadclamped(bitmap, 8 * bx + (i & 7), 8 * by + (i >> 3), px[i]);
            // Alpha is the last plane, so a picture without it simply stops after three.
            for (int plane = 0; plane < 3 + alpha; plane++) {
                for (int i = 0; i < 64; i++)
                    block[i] = px[i][planechannel[plane]];
                zu_bitmap_blockconverttodct();
                for (int k = 0; k < 32; k++)
                    *out++ = (int8_t)block[k];
            }
        }
    return alpha;
}

// A nonzero mode means four planes and must match how the data was written. The buffer length is
// not checked: a 20 x 10 picture reads 6 blocks of 96 or 128 bytes.
void zu_bitmap_convertfromdct(zu_tbitmap *bitmap, const void *buffer, int mode)
{
    if (bitmap == nullptr || buffer == nullptr) return;
    int planes = mode != 0 ? 4 : 3;
    zu_bitmap_convert(bitmap, mode != 0 ? 32 : 24);
    if (bitmap->sizex < 1 || bitmap->sizey < 1) return;
    int nx = ((bitmap->sizex - 1) >> 3) + 1, ny = ((bitmap->sizey - 1) >> 3) + 1;
    const int8_t *in = static_cast<const int8_t *>(buffer);
    int32_t *block = ptr_tglobalbitmap.dctblock;
    int32_t px[64][4];
    // Set once for all blocks, because with three planes nothing below touches channel 0.
    for (int i = 0; i < 64; i++)
        px[i][0] = 255; // without the alpha plane
    for (int by = 0; by < ny; by++)
        for (int bx = 0; bx < nx; bx++) {
            for (int plane = 0; plane < planes; plane++) {
                for (int k = 0; k < 32; k++)
                    block[k] = *in++;
                // The upper half must be cleared for each plane, as block still holds the samples
                // of the previous inverse transform.
                for (int k = 32; k < 64; k++)
                    block[k] = 0;
                zu_bitmap_blockconvertfromdct();
                for (int i = 0; i < 64; i++)
                    px[i][planechannel[plane]] = block[i];
            }
            zu_bitmap_putblock(bitmap, 8 * bx, 8 * by, 8, px);
        }
}
