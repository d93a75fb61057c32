// Pictures drawn into pictures through the four channels, the mirrors and
// the shift, and boxes, lines and brush lines in pictures.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"
#include "zu_wextools.h"

#include <climits>
#include <limits>
#include <vector>

namespace {

// Draws small pictures into other pictures and checks the result against known values or against
// another drawer's output. The helpers picture, gradient and rgbcolumns build sources and targets;
// a test draws, then looks at single channels through read, at stored words through the raw pixel,
// or at the whole buffer through bytes. Each test frees the pictures it creates, so none is
// shared. The fixture runs the driver's set-up first and installs the picture functions after it.
// The last test reaches the drawers through script calls with null pointers instead of direct
// calls.
class BitmapDrawTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
    }
};

Pixel read(zu_tbitmap *bm, int x, int y) { return zu_testreadpixel(bm, x, y); }

// Fills row by row and starts raw again when it runs out: one value floods the picture, three
// values in a 3-wide picture form columns. raw must not be empty, because its size is the divisor
// of the remainder.
zu_tbitmap *picture(int w, int h, int bits, const std::vector<uint32_t> &raw)
{
    zu_tbitmap *bm = zu_bitmap_create("p", w, h, bits);
    for (int i = 0; i < w * h; i++)
        zu_bitmap_setrawpixel(bm, i % w, i / w, (int)raw[(size_t)i % raw.size()]);
    return bm;
}

// Red follows x, green follows y, and alpha runs from 40 to 180 along the diagonals, so in a
// 32-bit picture a sample taken one pixel off shows up.
zu_tbitmap *gradient(int w, int h, int bits)
{
    zu_tbitmap *bm = zu_bitmap_create("g", w, h, bits);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            zu_bitmap_drawpixel(bm, x, y, 40 + 20 * ((x + y) & 7), 16 * x & 255, 24 * y & 255, 8 * (x ^ y) & 255, 0,
                                255, 255, 255, 255);
    return bm;
}

std::vector<uint8_t> bytes(zu_tbitmap *bm)
{
    const uint8_t *p = static_cast<const uint8_t *>(zu_bitmap_getpicture(bm));
    return std::vector<uint8_t>(p, p + zu_bitmap_getsize(bm));
}

// Columns red, green, blue of a 3-pixel-wide 32-bit picture.
zu_tbitmap *rgbcolumns(int h) { return picture(3, h, 32, {0x0000FFFF, 0x00FF00FF, 0xFF0000FF}); }

// Channels stand in the order alpha, red, green, blue, while a 32-bit raw word holds alpha in its
// lowest byte and blue in its highest: 0x0000FFFF is R.
Pixel R{255, 255, 0, 0}, G{255, 0, 255, 0}, B{255, 0, 0, 255};

// Pictures into pictures --------------------------------------------------------

TEST_F(BitmapDrawTest, PipelineConvertsDepthsAndWeighsByMode)
{
    struct Case {
        int srcbits;
        uint32_t src;
        int dstbits;
        uint32_t dst;
        int mode, fa, f;
        Pixel after;
    };
    // The first two rows go through a 5-6-5 word, whose lost low bits read back as zeros: 255
    // becomes 248 or 252. Mode 8 judges the source alpha before the factor: 0x7F leaves the
    // target, 0x80 is drawn, although the stored alpha is then only (128 x 128) >> 8 = 64.
    const Case cases[] = {
        {16, 0xFFFF, 32, 0, 0, 255, 255, {255, 248, 252, 248}},
        {32, 0x00FFFFFF, 16, 0, 0, 255, 255, {255, 248, 252, 0}},
        // A 12-bit alpha nibble of 15 reads 255, 8 reads 128.
        {12, 0xF000, 32, 0, 0, 255, 255, {255, 0, 0, 0}},
        {12, 0x8000, 32, 0, 0, 255, 255, {128, 0, 0, 0}},
        // Flatalpha weighs 254 + 1 = 255 at most: red 255 over 0 gives 254.
        {32, 0x0000FFFF, 32, 0, 10, 255, 255, {255, 254, 0, 0}},
        {32, 0x0000FFFF, 32, 0x00000080, 10, 0, 255, {0x80, 0, 0, 0}},
        // Gour with full colour factors copies, alpha unscaled.
        {32, 0x40302010, 32, 0, 1, 0, 255, {0x10, 0x20, 0x30, 0x40}},
        {32, 0x40302010, 32, 0x04030201, 3, 255, 0, {1, 2, 3, 4}},
        {24, 0x000080, 32, 0x00004080, 6, 255, 255, {255, 0x40, 0, 0}},
        {32, 0x0000FF7F, 32, 0x04030201, 8, 255, 255, {1, 2, 3, 4}},
        {32, 0x0000FF80, 32, 0, 8, 128, 255, {64, 255, 0, 0}},
        {32, 0x0000FFFF, 32, 0, 99, 0, 0, {255, 255, 0, 0}}, // outside 0..11: flat
    };
    for (const Case &c : cases) {
        zu_tbitmap *src = picture(1, 1, c.srcbits, {c.src}), *dst = picture(1, 1, c.dstbits, {c.dst});
        zu_bitmap_drawbitmap(dst, 0, 0, src, c.mode, c.fa, c.f, c.f, c.f);
        EXPECT_EQ(read(dst, 0, 0), c.after) << c.srcbits << " -> " << c.dstbits << " mode " << c.mode;
        zu_bitmap_free(src);
        zu_bitmap_free(dst);
    }
    // An 8-bit target takes its nearest palette entry, alpha included.
    zu_tbitmap *src = picture(1, 1, 32, {0x0000FFFF}), *dst = picture(1, 1, 8, {0});
    zu_bitmap_setpalette(dst, 7, 255, 255, 0, 0);
    zu_bitmap_drawbitmap(dst, 0, 0, src, 0, 255, 255, 255, 255);
    EXPECT_EQ(zu_bitmap_getrawpixel(dst, 0, 0), 7);
    zu_bitmap_free(src);
    zu_bitmap_free(dst);
}

TEST_F(BitmapDrawTest, ZoomedFlatalphaAddsTheWeightToTheTargetAlpha)
{
    // The block replaces the target alpha 64 with the weight 127, while the stretching zoom ends
    // at 64 + 127 = 191. Red comes out alike in both, so blending code shared by the two drawers
    // must still keep their alpha rules apart.
    zu_tbitmap *src = picture(1, 1, 32, {0x0000FF80}), *block = picture(2, 2, 32, {0x00000040});
    zu_tbitmap *zoom = picture(2, 2, 32, {0x00000040});
    zu_bitmap_drawbitmap(block, 0, 0, src, 10, 255, 255, 255, 255);
    zu_bitmap_drawbitmapzoom(zoom, 0, 0, 2, 2, 0, 0, 1, 1, src, 10, 255, 255, 255, 255);
    EXPECT_EQ(read(block, 0, 0).a, 127); // k = (128 x 255) >> 8
    EXPECT_EQ(read(zoom, 1, 1).a, 0x40 + 127);
    EXPECT_EQ(read(zoom, 1, 1).r, read(block, 0, 0).r);
    for (zu_tbitmap *p : {src, block, zoom})
        zu_bitmap_free(p);
}

TEST_F(BitmapDrawTest, BlockClipsOnBothSides)
{
    zu_tbitmap *src = gradient(10, 1, 32);
    zu_tbitmap *dst = zu_bitmap_create("d", 20, 1, 32);
    zu_bitmap_drawbitmapblock(dst, -3, 0, 0, 0, 10, 1, src, 0, 255, 255, 255, 255);
    for (int x = 0; x < 20; x++)
        EXPECT_EQ(read(dst, x, 0), x < 7 ? read(src, x + 3, 0) : (Pixel{0, 0, 0, 0})) << x;
    zu_tbitmap *dst2 = zu_bitmap_create("d", 20, 1, 32);
    // Here the source rectangle starts outside its picture. Source column 0 lands at 5 + 3 = 8,
    // and the span of ten ends at x = 14 with source column 6.
    zu_bitmap_drawbitmapblock(dst2, 5, 0, -3, 0, 10, 1, src, 0, 255, 255, 255, 255);
    for (int x = 0; x < 20; x++)
        EXPECT_EQ(read(dst2, x, 0), x >= 8 && x < 15 ? read(src, x - 8, 0) : (Pixel{0, 0, 0, 0})) << x;
    for (zu_tbitmap *p : {src, dst, dst2})
        zu_bitmap_free(p);
}

// Zoom at the block's size and rotozoom at angle 0 give the block drawer's
// bytes, for every target depth and mode.
TEST_F(BitmapDrawTest, ZoomAtBlockSizeAndRotozoomAtAngleZeroMatchTheBlock)
{
    // The 8 x 6 rectangle from (1, 1) ends exactly at the last column and row of this 9 x 7
    // source, while x = -2 makes the target clip on the left.
    zu_tbitmap *src = gradient(9, 7, 32);
    for (int bits : {8, 12, 16, 24, 32})
        for (int mode = 0; mode < 12; mode++) {
            zu_tbitmap *t[3];
            for (int op = 0; op < 3; op++) {
                t[op] = gradient(12, 10, bits);
                zu_bitmap_hflip(t[op]);
            }
            zu_bitmap_drawbitmapblock(t[0], -2, 3, 1, 1, 8, 6, src, mode, 200, 180, 255, 90);
            zu_bitmap_drawbitmapzoom(t[1], -2, 3, 8, 6, 1, 1, 8, 6, src, mode, 200, 180, 255, 90);
            zu_bitmap_drawbitmaprotozoom(t[2], -2, 3, 8, 6, 1, 1, 8, 6, 0, src, mode, 200, 180, 255, 90);
            // Mode 10 is included, although the flatalpha test above expects a stretching zoom to
            // leave another alpha than the block. At equal size the zoom has to follow the block's
            // rule.
            EXPECT_EQ(bytes(t[1]), bytes(t[0])) << bits << " bits, mode " << mode;
            EXPECT_EQ(bytes(t[2]), bytes(t[0])) << bits << " bits, mode " << mode;
            for (zu_tbitmap *p : t)
                zu_bitmap_free(p);
        }
    zu_bitmap_free(src);
}

TEST_F(BitmapDrawTest, ZoomAndRotozoomSampleNearestPixels)
{
    // Each raw value names its place, 4y + x + 1, so a result tells which source pixel was
    // sampled.
    zu_tbitmap *src = picture(4, 4, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    zu_tbitmap *dst = zu_bitmap_create("d", 4, 4, 16);
    zu_bitmap_drawbitmapzoom(dst, 0, 0, 4, 4, 0, 0, 2, 2, src, 0, 255, 255, 255, 255);
    const int two[16] = {1, 1, 2, 2, 1, 1, 2, 2, 5, 5, 6, 6, 5, 5, 6, 6};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(zu_bitmap_getrawpixel(dst, i % 4, i / 4), two[i]) << i;
    zu_tbitmap *half = zu_bitmap_create("h", 2, 2, 16);
    zu_bitmap_drawbitmapzoom(half, 0, 0, 2, 2, 0, 0, 4, 4, src, 0, 255, 255, 255, 255);
    // Shrinking by two samples from the top left of each step: target (1, 1) takes source (2, 2),
    // which is 2 x 4 + 2 + 1 = 11.
    EXPECT_EQ(zu_bitmap_getrawpixel(half, 1, 1), 11);
    // A half turn shows the picture upside down and mirrored.
    zu_tbitmap *turned = zu_bitmap_create("t", 4, 4, 16);
    zu_bitmap_drawbitmaprotozoom(turned, 0, 0, 4, 4, 0, 0, 4, 4, 4096, src, 0, 255, 255, 255, 255);
    // An angle of 4096 is half a turn, and (1, 1) shows source (3, 3), the value 16. Row 0 and
    // column 0 would need source index 4, past the last one, so the loops start at 1.
    for (int y = 1; y < 4; y++)
        for (int x = 1; x < 4; x++)
            EXPECT_EQ(zu_bitmap_getrawpixel(turned, x, y), zu_bitmap_getrawpixel(src, 4 - x, 4 - y)) << x << "," << y;
    // A 1 x 1 rectangle has radius 0.
    zu_tbitmap *one = zu_bitmap_create("o", 4, 4, 16);
    zu_bitmap_drawbitmaprotozoom(one, 1, 1, 1, 1, 0, 0, 4, 4, 100, src, 0, 255, 255, 255, 255);
    EXPECT_EQ(bytes(one), std::vector<uint8_t>(32, 0));
    for (zu_tbitmap *p : {src, dst, half, turned, one})
        zu_bitmap_free(p);
}

TEST_F(BitmapDrawTest, ExtremeArgumentsStayInsideBothPictures)
{
    zu_tbitmap *src = gradient(5, 5, 32), *dst = gradient(6, 4, 12);
    // At the ends of the int range a sum such as x + width, or a negated INT_MIN, overflows. The
    // small values fall in and around the pictures.
    const int v[] = {INT_MIN, INT_MIN + 1, -70000, -1, 0, 1, 3, 70000, INT_MAX - 1, INT_MAX};
    for (int a : v)
        for (int b : v) {
            // Over the 100 pairs a and b serve as position, size, source offset and, in the second
            // rotozoom, angle. No pixel is compared: the calls need only return without touching
            // memory outside the two pictures.
            zu_bitmap_drawbitmapblock(dst, a, b, b, a, a, b, src, 2, 255, 255, 255, 255);
            zu_bitmap_drawbitmapzoom(dst, a, 1, b, 3, 1, a, 2, b, src, 3, 200, 200, 200, 200);
            zu_bitmap_drawbitmapzoom(dst, 1, a, 3, a, b, 1, b, 2, src, 0, 255, 255, 255, 255);
            zu_bitmap_drawbitmaprotozoom(dst, a, b, b, 4, 1, 1, a, 3, 1000, src, 10, 255, 255, 255, 255);
            zu_bitmap_drawbitmaprotozoom(dst, 3, 3, a, b, b, a, 3, b, a, src, 0, 255, 255, 255, 255);
            zu_bitmap_drawbox(dst, a, b, b, a, 255, 1, 2, 3, 2, 255, 255, 255, 255);
            zu_bitmap_shift(dst, a, b);
        }
    for (zu_tbitmap *p : {src, dst})
        zu_bitmap_free(p);
}

TEST_F(BitmapDrawTest, MirrorsAndShiftMoveColumnsAndRows)
{
    zu_tbitmap *bm = rgbcolumns(2);
    zu_bitmap_vflip(bm);
    EXPECT_EQ(read(bm, 0, 1), B);
    EXPECT_EQ(read(bm, 1, 1), G);
    EXPECT_EQ(read(bm, 2, 1), R);
    zu_bitmap_vflip(bm);
    EXPECT_EQ(read(bm, 0, 0), R);
    zu_bitmap_free(bm);

    struct Case {
        int x, y;
        Pixel cols[3];
    };
    // A shift wraps around: +1 brings the blue last column to the front, 3 columns or 2 rows are a
    // full round, and 4 acts as 1. Both rows are alike, so these cases show only the horizontal
    // part; the one-column picture below shows the vertical one.
    const Case shifts[] = {
        {1, 0, {B, R, G}}, {-1, 0, {G, B, R}}, {3, 0, {R, G, B}}, {0, 2, {R, G, B}}, {4, 5, {B, R, G}}};
    for (const Case &c : shifts) {
        bm = rgbcolumns(2);
        zu_bitmap_shift(bm, c.x, c.y);
        for (int x = 0; x < 3; x++)
            for (int y = 0; y < 2; y++)
                EXPECT_EQ(read(bm, x, y), c.cols[x]) << "shift " << c.x << "," << c.y << " at " << x;
        zu_bitmap_free(bm);
    }

    bm = picture(1, 3, 16, {1, 2, 3});
    zu_bitmap_hflip(bm);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 0), 3);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 2), 1);
    zu_bitmap_shift(bm, 0, 1);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 0), 1);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 1), 3);
    zu_bitmap_free(bm);
}

// Boxes, lines and brush lines ---------------------------------------------------

TEST_F(BitmapDrawTest, BoxModesUseTheirOwnArithmetic)
{
    struct Case {
        uint32_t before;
        int alpha, red, mode, fa;
        Pixel after;
    };
    // In mode 3 the sum 300 is capped at 255. In the third row alpha becomes (200 + 0) >> 1 = 100
    // while the colour stays. Modes 12 and -1 leave the pixel alone, unlike the picture drawer,
    // which takes mode 99 as flat.
    const Case cases[] = {
        {0x00000064, 200, 0, 3, 255, {255, 0, 0, 0}},    // gouradd: alpha 100 + 200
        {0x00000000, 255, 77, 10, 255, {128, 77, 0, 0}}, // k 256, alpha (0 + 256) >> 1
        {0x000000C8, 0, 77, 10, 255, {100, 0, 0, 0}},    // weight 0 still halves alpha
        {0x04030201, 127, 77, 8, 255, {1, 2, 3, 4}},     {0x04030201, 128, 77, 8, 255, {128, 77, 0, 0}},
        {0x04030201, 255, 77, 12, 255, {1, 2, 3, 4}},    {0x04030201, 255, 77, -1, 255, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        zu_tbitmap *bm = picture(1, 1, 32, {c.before});
        zu_bitmap_drawbox(bm, 0, 0, 1, 1, c.alpha, c.red, 0, 0, c.mode, c.fa, 255, 255, 255);
        EXPECT_EQ(read(bm, 0, 0), c.after) << "mode " << c.mode << " alpha " << c.alpha;
        zu_bitmap_free(bm);
    }
}

TEST_F(BitmapDrawTest, BoxCoversItsHalfOpenSpanAndStillUnpacks)
{
    zu_tbitmap *bm = zu_bitmap_create("b", 16, 4, 16);
    // A negative width extends the box to the left: 10 with -5 covers x = 5 to 9, without the
    // start column 10 itself.
    zu_bitmap_drawbox(bm, 10, 1, -5, 2, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(zu_bitmap_getrawpixel(bm, x, y), x >= 5 && x < 10 && y >= 1 && y < 3 ? 0xFFFF : 0) << x << y;
    zu_bitmap_crunch(bm, 1);
    ASSERT_EQ(zu_bitmap_getcrunch(bm), 1);
    // This box lies wholly right of the 16 columns and paints nothing, yet the picture must be
    // unpacked afterwards. An early return for an empty span has to come after the unpacking.
    zu_bitmap_drawbox(bm, 20, 0, 5, 5, 255, 0, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
    zu_bitmap_drawbox(bm, 0, 0, 0, 5, 255, 0, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 5, 1), 0xFFFF);
    zu_bitmap_free(bm);
}

TEST_F(BitmapDrawTest, LineStepsShortOfItsEnd)
{
    zu_tbitmap *bm = zu_bitmap_create("l", 12, 8, 32);
    // Mode 2 adds, so red counts the hits: the start is hit twice and reads 16, the pixels after
    // it once, the end not at all.
    zu_bitmap_drawline(bm, 0, 5, 10, 5, 255, 8, 0, 0, 2, 255, 255, 255, 255);
    EXPECT_EQ(read(bm, 0, 5).r, 16);
    for (int x = 1; x < 10; x++)
        EXPECT_EQ(read(bm, x, 5).r, 8) << x;
    EXPECT_EQ(read(bm, 10, 5).r, 0);
    zu_tbitmap *narrow = zu_bitmap_create("n", 10, 8, 32);
    // The count follows the clipped line: of -10 to 20 only 0 to 9 is left, and now x = 0 is hit
    // twice and x = 9 not at all.
    zu_bitmap_drawline(narrow, -10, 5, 20, 5, 255, 8, 0, 0, 2, 255, 255, 255, 255);
    EXPECT_EQ(read(narrow, 0, 5).r, 16);
    EXPECT_EQ(read(narrow, 8, 5).r, 8);
    EXPECT_EQ(read(narrow, 9, 5).r, 0);
    zu_bitmap_drawline(narrow, 3, 3, 3, 3, 255, 9, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(read(narrow, 3, 3).r, 9);
    zu_tbitmap *none = zu_bitmap_create("z", 10, 8, 32);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    zu_bitmap_drawline(none, 0, 5, 9, 5, 255, 9, 0, 0, 12, 255, 255, 255, 255);
    // Converting a NaN or an infinity to int is undefined in C++, so such coordinates have to be
    // turned away before any conversion.
    zu_bitmap_drawline(none, nan, 5, 9, 5, 255, 9, 0, 0, 0, 255, 255, 255, 255);
    zu_bitmap_drawline(none, 0, 5, 9, inf, 255, 9, 0, 0, 0, 255, 255, 255, 255);
    zu_bitmap_drawbitmapline(none, 0, nan, 9, 5, bm, 0, 255, 255, 255, 255);
    // Each coordinate is finite, but the distance of 6e38 exceeds the largest float, about 3.4e38.
    // A check of the ends alone therefore does not keep the length finite.
    zu_bitmap_drawline(none, -3e38f, -3e38f, 3e38f, 3e38f, 255, 9, 0, 0, 2, 255, 255, 255, 255);
    zu_bitmap_drawbitmapline(none, -3e38f, 1, 3e38f, -3e38f, bm, 0, 255, 255, 255, 255);
    zu_tbitmap *blank = zu_bitmap_create("z", 10, 8, 32);
    zu_bitmap_drawline(blank, 0, 5, 9, 5, 255, 9, 0, 0, 12, 255, 255, 255, 255);
    EXPECT_EQ(bytes(blank), std::vector<uint8_t>(320, 0));
    for (zu_tbitmap *p : {bm, narrow, none, blank})
        zu_bitmap_free(p);
}

TEST_F(BitmapDrawTest, BrushLineStampsAQuarterBrushApart)
{
    // Length 30, brush 8 x 8: 30 / 3 = 10 intervals, 11 stamps of 64 pixels.
    zu_tbitmap *brush = picture(8, 8, 32, {0x000001FF});
    zu_tbitmap *bm = zu_bitmap_create("b", 60, 20, 32);
    zu_bitmap_drawbitmapline(bm, 10, 10, 40, 10, brush, 2, 255, 255, 255, 255);
    // The sum counts stamped pixels exactly because nothing is lost: the stamps span x = 6 to 43,
    // inside the 60 columns, and at 3 pixels apart no more than three overlap, so red stays far
    // below 255.
    int sum = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 60; x++)
            sum += read(bm, x, y).r;
    EXPECT_EQ(sum, 11 * 64);
    EXPECT_EQ(read(bm, 6, 10).r, 1); // first stamp at 10 - 4
    EXPECT_EQ(read(bm, 5, 10).r, 0);
    for (zu_tbitmap *p : {brush, bm})
        zu_bitmap_free(p);
}

// Scripts: each null target is reported, a null source too for the block
// and whole-picture drawers, and every wrapper answers 0.
TEST_F(BitmapDrawTest, ScriptWrappersReportNullPictures)
{
    zu_twex *keep = zu_wex_new("keep");
    struct {
        const char *operation;
        int reports;
    } cases[] = {{"zu_bitmap_drawbitmapblock", 2}, {"zu_bitmap_drawbitmap", 2},
                 {"zu_bitmap_drawbitmapzoom", 1},  {"zu_bitmap_drawbitmaprotozoom", 1},
                 {"zu_bitmap_vflip", 1},           {"zu_bitmap_shift", 1},
                 {"zu_bitmap_drawbox", 1},         {"zu_bitmap_drawline", 1},
                 {"zu_bitmap_drawbitmapline", 1}, {"zu_bitmap_drawtext", 1}};
    for (auto &c : cases) {
        // This marker divides the call's output from earlier lines. A report takes five lines, so
        // two reports and the marker make 11, with the marker at index 0 and the headings at 1 and
        // 6.
        zu_winbox_printconsol("-");
        std::initializer_list<zu_testarg> nulls = {
            zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr),
            zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr)};
        zu_twex *cl = zu_testcall("pictures", c.operation, nulls);
        zu_wextools_ginstall(cl);
        zu_wex_callengine(cl, 0);
        zu_wex_free(cl);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << c.operation;
        auto lines = zu_test_consollines(5 * c.reports + 1);
        EXPECT_EQ(lines[0], "-") << c.operation;
        for (int r = 0; r < c.reports; r++)
            EXPECT_EQ(lines[1 + 5 * r], "Wex execution error detected:") << c.operation;
    }
    zu_wex_free(keep);
}

} // namespace
