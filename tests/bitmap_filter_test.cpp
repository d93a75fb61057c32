// Picture filters: the smoothing kernels' rounding on one bright pixel,
// quarter turns, normal and height maps, dithering's carried error, and
// the channel-write mask.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"

#include <cstdlib>

namespace {

class BitmapFilterTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
    }
};

void put(zu_tbitmap *bm, int x, int y, Pixel p)
{
    zu_bitmap_drawpixel(bm, x, y, p.a, p.r, p.g, p.b, 0, 255, 255, 255, 255);
}

zu_tbitmap *filled(int w, int h, int bits, Pixel p)
{
    zu_tbitmap *bm = zu_bitmap_create("p", w, h, bits);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put(bm, x, y, p);
    return bm;
}

// One pixel of 255 on 0 in the middle of 7 x 7: smooth gives 127 there
// (2040, remainder 8 adds nothing) and 16 around (255, remainder 15 adds
// one); smoothmore 28 there (510) and 14 at the sixteen taps (255).
TEST_F(BitmapFilterTest, SmoothingOneBrightPixel)
{
    struct {
        const char *name;
        void (*filter)(zu_tbitmap *);
        int centre, tap, near, far;
    } cases[] = {
        {"smooth", zu_bitmap_smooth, 127, 16, 16, 0},
        {"smoothmore", zu_bitmap_smoothmore, 28, 14, 14, 14},
    };
    for (auto &c : cases) {
        zu_tbitmap *bm = filled(7, 7, 32, Pixel{255, 0, 0, 0});
        put(bm, 3, 3, Pixel{255, 255, 0, 0});
        c.filter(bm);
        EXPECT_EQ(zu_testreadpixel(bm, 3, 3), (Pixel{255, c.centre, 0, 0})) << c.name;
        EXPECT_EQ(zu_testreadpixel(bm, 4, 3).r, c.tap) << c.name;
        EXPECT_EQ(zu_testreadpixel(bm, 2, 2).r, c.near) << c.name;
        EXPECT_EQ(zu_testreadpixel(bm, 5, 5).r, c.far) << c.name;
        EXPECT_EQ(zu_testreadpixel(bm, 4, 5).r, 0) << c.name; // a knight's move is no tap
        zu_bitmap_free(bm);

        // One colour stays as it is, edges included.
        bm = filled(3, 2, 24, Pixel{255, 10, 200, 77});
        c.filter(bm);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(zu_testreadpixel(bm, i % 3, i / 3), (Pixel{255, 10, 200, 77})) << c.name;
        zu_bitmap_free(bm);
    }
    zu_bitmap_smooth(nullptr);
    zu_bitmap_smoothmore(nullptr);
}

TEST_F(BitmapFilterTest, QuarterTurns)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 3, 2, 24);
    for (int i = 0; i < 6; i++)
        put(bm, i % 3, i / 3, Pixel{255, 10 * (i + 1), 0, 0});
    zu_bitmap_crunch(bm, 4);
    zu_bitmap_rotateright(bm);
    ASSERT_EQ(zu_bitmap_getsizex(bm), 2);
    ASSERT_EQ(zu_bitmap_getsizey(bm), 3);
    // Rows of the turned picture: the old columns read from the bottom up.
    const int expected[3][2] = {{40, 10}, {50, 20}, {60, 30}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(zu_testreadpixel(bm, x, y).r, expected[y][x]) << x << "," << y;
    zu_bitmap_rotateleft(bm);
    ASSERT_EQ(zu_bitmap_getsizex(bm), 3);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(zu_testreadpixel(bm, i % 3, i / 3).r, 10 * (i + 1)) << i;
    zu_bitmap_rotateleft(nullptr);
    zu_bitmap_free(bm);
}

TEST_F(BitmapFilterTest, NormalAndHeightMaps)
{
    struct {
        int bits;
        Pixel normal;
        int grey;
    } cases[] = {
        {24, {255, 127, 127, 255}, 252}, {24, {255, 127, 127, 192}, 0},   {24, {255, 0, 0, 200}, 32},
        {32, {255, 127, 127, 255}, 252}, {16, {255, 127, 127, 255}, 224}, // blue reads 248 in 16 bits
    };
    for (auto &c : cases) {
        zu_tbitmap *bm = filled(2, 2, c.bits, c.normal);
        zu_bitmap_normaltoheightmap(bm);
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), c.bits);
        Pixel p = zu_testreadpixel(bm, 1, 1);
        EXPECT_EQ(p.r, c.grey) << c.bits << " " << c.normal;
        EXPECT_EQ(p.b, c.grey) << c.bits << " " << c.normal;
        zu_bitmap_free(bm);
    }
    // 8 bits: a grey ramp, and the index is the height.
    zu_tbitmap *bm = zu_bitmap_create("p", 2, 1, 8);
    zu_bitmap_setpalette(bm, 5, 255, 127, 127, 255);
    zu_bitmap_setrawpixel(bm, 0, 0, 5);
    zu_bitmap_normaltoheightmap(bm);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 0), 252);
    EXPECT_EQ(zu_testreadpixel(bm, 0, 0), (Pixel{255, 252, 252, 252}));
    zu_bitmap_free(bm);

    // Height to normal: one colour gives the flat normal; a step of 100 in
    // height leans the normal (blue 255 - trunc(100 / 1.42) = 185).
    bm = filled(3, 1, 24, Pixel{255, 0, 0, 0});
    put(bm, 1, 0, Pixel{255, 100, 0, 0});
    zu_bitmap_heighttonormalmap(bm);
    EXPECT_EQ(zu_testreadpixel(bm, 0, 0), (Pixel{255, 227, 127, 185}));
    EXPECT_EQ(zu_testreadpixel(bm, 1, 0), (Pixel{255, 27, 127, 185}));
    EXPECT_EQ(zu_testreadpixel(bm, 2, 0), (Pixel{255, 127, 127, 255}));
    zu_bitmap_free(bm);
    bm = filled(2, 2, 16, Pixel{255, 200, 100, 50});
    zu_bitmap_heighttonormalmap(bm);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 16);
    EXPECT_EQ(zu_testreadpixel(bm, 1, 1), (Pixel{255, 120, 124, 248}));
    zu_bitmap_free(bm);
}

TEST_F(BitmapFilterTest, DitherCarriesTheErrorAlongTheRow)
{
    // 16 bits cannot hold red 6: the error grows until red 8 shows. Row 0:
    // 6 at x = 0, then 6 + 6 / 4 at x = 1 (even row, odd column).
    zu_tbitmap *ref = filled(3, 2, 24, Pixel{255, 6, 0, 0});
    zu_tbitmap *bm = filled(3, 2, 16, Pixel{255, 0, 0, 0});
    zu_bitmap_dither(bm, ref);
    EXPECT_EQ(zu_testreadpixel(bm, 0, 0).r, 0);
    EXPECT_EQ(zu_testreadpixel(bm, 1, 0).r, 0);
    EXPECT_EQ(zu_testreadpixel(bm, 2, 0).r, 8);
    // Odd row: 6 + 6 / 2 = 9 at x = 0 already shows 8 at x = 1.
    EXPECT_EQ(zu_testreadpixel(bm, 0, 1).r, 0);
    EXPECT_EQ(zu_testreadpixel(bm, 1, 1).r, 8);
    zu_bitmap_free(bm);

    // A picture that holds the reference exactly does not change.
    zu_tbitmap *varied = zu_bitmap_create("v", 5, 3, 24);
    for (int i = 0; i < 15; i++)
        put(varied, i % 5, i / 5, Pixel{255, i * 17, 255 - i * 9, (i * 53) & 255});
    bm = zu_bitmap_copy(varied);
    zu_bitmap_dither(bm, varied);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(zu_testreadpixel(bm, i % 5, i / 5), zu_testreadpixel(varied, i % 5, i / 5)) << i;
    zu_bitmap_dither(bm, nullptr);
    zu_bitmap_free(bm);
    zu_bitmap_free(varied);
    zu_bitmap_free(ref);
}

// The filters write through the mask: masked channels keep what was there.
TEST_F(BitmapFilterTest, ChannelMaskIsHonoured)
{
    zu_tbitmap *bm = filled(3, 3, 32, Pixel{255, 0, 40, 0});
    put(bm, 1, 1, Pixel{255, 255, 200, 0});
    zu_bitmap_setglobalflag(zu_globalbitmap_flagdrawred);
    zu_bitmap_smooth(bm);
    zu_bitmap_setglobalflag(15);
    EXPECT_EQ(zu_testreadpixel(bm, 1, 1), (Pixel{255, 127, 200, 0}));
    EXPECT_EQ(zu_testreadpixel(bm, 0, 0), (Pixel{255, 16, 40, 0}));
    zu_bitmap_free(bm);
}

} // namespace
