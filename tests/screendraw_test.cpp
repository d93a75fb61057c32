// Screen drawing on the raw RGB565 buffer: pixels, lines and boxes in the
// draw modes, and pictures of every depth drawn at their size, scaled and
// turned.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_screen.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A W x H screen of our own in place of the driver's.
class ScreenPaintTest : public ZuDriverTest {
  protected:
    // The sides differ, so a drawer that swaps x and y, or uses the height as the row stride,
    // lands on another pixel.
    static constexpr int W = 32, H = 24;
    std::vector<uint16_t> screen = std::vector<uint16_t>(W * H, 0);
    tscreen saved{};
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
        // The whole state is copied before its fields are replaced, as TearDown puts it back. The
        // buffer then points into the vector's storage, so a test may write the vector's elements
        // but must not resize it.
        saved = ptr_tscreen;
        ptr_tscreen.current.sizex = W;
        ptr_tscreen.current.sizey = H;
        ptr_tscreen.buffer = screen.data();
    }
    void TearDown() override
    {
        // The saved state goes back before the base class tears down and before the vector is
        // destroyed, so the screen buffer does not outlive the storage it points to.
        ptr_tscreen = saved;
        ZuDriverTest::TearDown();
    }
    // There is no range check: x must lie in 0 to W - 1 and y in 0 to H - 1. An x of W would
    // quietly give the first pixel of the next row.
    uint16_t &at(int x, int y) { return screen[(size_t)y * W + x]; }
    // Answers the five red bits at their place in a byte, so values run from 0 to 248 in steps of
    // 8 and a stored 1 reads as 8.
    int red(int x, int y) { return (at(x, y) >> 8) & 0xF8; }
    void fill(uint16_t v) { std::fill(screen.begin(), screen.end(), v); }
};

// Packs by cutting the low bits off, not by rounding: red and blue lose three bits, green two. So
// rgb(127, 0, 0) equals rgb(120, 0, 0), and a channel below 8 in red or blue becomes 0.
uint16_t rgb(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// A picture whose pixels are given raw, row by row.
zu_tbitmap *picture(int w, int h, int bits, const std::vector<uint32_t> &raw)
{
    // A list shorter than the picture is repeated from its start. It must not be empty, since its
    // size is the divisor. The caller frees the picture.
    zu_tbitmap *bm = zu_bitmap_create("p", w, h, bits);
    for (int i = 0; i < w * h; i++)
        zu_bitmap_setrawpixel(bm, i % w, i / w, (int)raw[(size_t)i % raw.size()]);
    return bm;
}

// A w x h picture of distinct colours at every depth.
zu_tbitmap *gradient(int w, int h, int bits)
{
    // Alpha runs from 40 to 180 in steps of 20, so the pictures have pixels on both sides of the
    // 128 at which mode 8 begins to draw. The caller frees the picture.
    zu_tbitmap *bm = zu_bitmap_create("g", w, h, bits);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            zu_bitmap_drawpixel(bm, x, y, 40 + 20 * ((x + y) & 7), 16 * x & 255, 24 * y & 255, 8 * (x ^ y) & 255, 0,
                                255, 255, 255, 255);
    return bm;
}

// Pixels, lines and boxes ---------------------------------------------------

TEST_F(ScreenPaintTest, PixelDrawsEveryModeWithoutReducingIt)
{
    struct Case {
        int mode, a, r, g, b, f;
        uint16_t before, after;
    };
    const Case cases[] = {
        {0, 255, 255, 255, 255, 255, 0, 0xFFFF},
        {1, 255, 8, 0, 0, 255, 0, rgb(8, 0, 0)},
        {1, 255, 8, 0, 0, 254, 0, 0},                            // 8 x 255 / 256 = 7
        {6, 255, 255, 0, 0, 255, rgb(64, 0, 0), rgb(120, 0, 0)}, // 64 x 255 >> 7 = 127
        {6, 255, 128, 128, 128, 255, rgb(64, 64, 64), rgb(64, 64, 64)},
        {7, 255, 0, 7, 0, 160, rgb(0, 252, 0), rgb(0, 8, 0)}, // 252 x 7 x 160 >> 15
        {10, 255, 200, 100, 40, 255, 0x1234, rgb(200, 100, 40)},
        {3, 255, 200, 100, 40, 0, 0x1234, 0x1234}, // no reduction: rewritten unchanged
        {8, 127, 255, 255, 255, 255, 0x1234, 0x1234},
        {8, 128, 255, 255, 255, 255, 0x1234, 0xFFFF},
        {12, 0, 255, 255, 255, 255, 0x1234, 0xFFFF}, // draws as flat
    };
    // The old pixel is set again for each case, because several modes compute their result from
    // it.
    for (const Case &c : cases) {
        at(3, 4) = c.before;
        zu_screen_drawpixel(3, 4, c.a, c.r, c.g, c.b, c.mode, c.f, c.f, c.f, c.f);
        EXPECT_EQ(at(3, 4), c.after) << "mode " << c.mode << " factor " << c.f;
    }
    fill(0);
    // Each call is one step outside an edge. An unclipped x of W in row 0 would be index 32, which
    // is pixel (0, 1) and still inside the buffer, so the count over the whole screen is what
    // shows it.
    zu_screen_drawpixel(-1, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    zu_screen_drawpixel(W, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    zu_screen_drawpixel(0, H, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H);
}

TEST_F(ScreenPaintTest, LineAndBoxReduceAndMultiplyTheScaledColour)
{
    struct Case {
        int mode, r, g, f;
        uint16_t before, after;
    };
    // These results differ from the pixel drawer's. Factor 254 counts as full here and keeps red
    // 8, where the pixel drawer gets 7 and stores 0. In mode 7 the colour is scaled and cut first:
    // 7 x 161 >> 8 = 4, then 252 x 4 >> 7 = 7, stored as green 4, where the pixel drawer reaches
    // 8.
    const Case cases[] = {
        {1, 8, 0, 254, 0, rgb(8, 0, 0)},              // full factors: flat
        {7, 0, 7, 160, rgb(0, 252, 0), rgb(0, 4, 0)}, // 252 x ((7 x 161) >> 8) >> 7
        {3, 200, 100, 0, 0x1234, 0x1234},             // gouradd with no colour
        {12, 255, 255, 255, 0x1234, 0x1234},
        {-1, 255, 255, 255, 0x1234, 0x1234},
    };
    for (const Case &c : cases) {
        at(5, 5) = c.before;
        zu_screen_drawbox(5, 5, 1, 1, 255, c.r, c.g, 0, c.mode, c.f, c.f, c.f, c.f);
        EXPECT_EQ(at(5, 5), c.after) << "box mode " << c.mode;
        at(5, 6) = c.before;
        // A line whose ends are equal draws one pixel, and the half is dropped: (5.5, 6.5) is
        // pixel (5, 6).
        zu_screen_drawline(5.5f, 6.5f, 5.5f, 6.5f, 255, c.r, c.g, 0, c.mode, c.f, c.f, c.f, c.f);
        EXPECT_EQ(at(5, 6), c.after) << "line mode " << c.mode;
    }
}

TEST_F(ScreenPaintTest, LineStepsShortOfItsEndAndDrawsSharedPixelsTwice)
{
    // Mode 2 adds to the pixel, so red counts the visits: 8 for one, 16 for the start pixel drawn
    // twice, and 0 for the end pixel at x = 10, which is not reached.
    zu_screen_drawline(0, 0, 10, 0, 255, 8, 0, 0, 2, 255, 255, 255, 255);
    EXPECT_EQ(red(0, 0), 16);
    for (int x = 1; x < 10; x++)
        EXPECT_EQ(red(x, 0), 8) << x;
    EXPECT_EQ(red(10, 0), 0);
    fill(0);
    zu_screen_drawline(3, 3, 3, 3, 255, 255, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H - 1);
    EXPECT_EQ(red(3, 3), 248);
    fill(0);
    // The part left of the screen is cut off, leaving x = 0 to 9. The next line lies wholly to the
    // left and adds nothing, so the count stays ten short.
    zu_screen_drawline(-10, 5, 10, 5, 255, 255, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(red(0, 5), 248);
    zu_screen_drawline(-10, 5, -1, 50, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H - 10);
}

TEST_F(ScreenPaintTest, LineWithAnEndThatIsNotFiniteDrawsNothing)
{
    // The first four rows put a bad value in each of the four coordinates in turn. Converting such
    // a float to int is undefined in C++, so it has to be caught before any pixel position is made
    // from it.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float ends[][4] = {{nan, 5, 10, 5}, {0, nan, 10, 5}, {0, 5, inf, 5}, {0, 5, 10, -inf}, {nan, nan, nan, nan}};
    for (const auto &e : ends) {
        zu_screen_drawline(e[0], e[1], e[2], e[3], 255, 255, 255, 255, 0, 255, 255, 255, 255);
        EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H) << e[0] << " " << e[1] << " " << e[2];
    }
    // Extreme finite ends clip without stepping out of the screen.
    zu_screen_drawline(-3e38f, 5, 3e38f, 5, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    // The span from -3e38 to 3e38 is 6e38, past the largest float of about 3.4e38, so a difference
    // taken in float becomes infinite although both ends are finite.
    zu_screen_drawline(-3e38f, -3e38f, 3e38f, 3e38f, 255, 255, 255, 255, 2, 255, 255, 255, 255);
}

TEST_F(ScreenPaintTest, BoxOfNegativeSizeCoversThePixelsBeforeItsStart)
{
    // Start 20 with width -10 covers columns 10 to 19: the start column is left out and the far
    // end is included.
    zu_screen_drawbox(20, 5, -10, 3, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            EXPECT_EQ(at(x, y), (x >= 10 && x < 20 && y >= 5 && y < 8) ? 0xFFFF : 0) << x << "," << y;
    fill(0);
    // Neither box may draw: the first has no width, and the second has alpha 127, one below what
    // mode 8 needs.
    zu_screen_drawbox(3, 3, 0, 5, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    zu_screen_drawbox(0, 0, 5, 5, 127, 255, 255, 255, 8, 255, 255, 255, 255);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H);
    // Ends computed beyond the int range: the first box ends at -1, the
    // second starts at -1 and covers the screen.
    zu_screen_drawbox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 128, 255, 255, 255, 8, 255, 255, 255, 255);
    // Alpha 128 is enough for mode 8 to draw, so the blank screen here comes from clipping and not
    // from the alpha.
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H);
    zu_screen_drawbox(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 128, 255, 255, 255, 8, 255, 255, 255, 255);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0xFFFF), W * H);
}

// Pictures onto the screen ----------------------------------------------------

TEST_F(ScreenPaintTest, FlatCopiesEachDepthsColourPacked)
{
    zu_tbitmap *p16 = picture(2, 1, 16, {0x1234, 0xFFFF});
    zu_screen_drawbitmap(0, 0, p16, 0, 255, 255, 255, 255);
    EXPECT_EQ(at(0, 0), 0x1234);
    EXPECT_EQ(at(1, 0), 0xFFFF);
    zu_tbitmap *p8 = picture(1, 1, 8, {0x24});
    zu_screen_drawbitmap(0, 1, p8, 0, 255, 255, 255, 255);
    // An 8-bit pixel is a palette index, and the shadow table holds the colour already packed as
    // the screen stores it.
    EXPECT_EQ(at(0, 1), static_cast<tpalette *>(zu_bitmap_getptrpalette(p8))->shadow[0x24]);
    // Nibbles alpha 15, red 8, green 12, blue 4: red 128, green 192, blue 64.
    zu_tbitmap *p12 = picture(3, 1, 12, {0xF8C4, 0x7FFF, 0x8FFF});
    zu_screen_drawbitmap(0, 2, p12, 0, 255, 255, 255, 255);
    EXPECT_EQ(at(0, 2), rgb(128, 192, 64));
    // Flatbinary: alpha nibble 7 is clear, 8 is drawn.
    zu_screen_drawbitmap(0, 3, p12, 8, 255, 255, 255, 255);
    EXPECT_EQ(at(1, 3), 0);
    // A nibble is widened by 16, so a full 15 gives 240 and not 255.
    EXPECT_EQ(at(2, 3), rgb(240, 240, 240));
    zu_tbitmap *p24 = picture(1, 1, 24, {0x102030});
    zu_screen_drawbitmap(0, 4, p24, 0, 255, 255, 255, 255);
    // Red is the lowest byte of a raw 24-bit pixel and blue the highest, so 0x102030 has red 0x30
    // and blue 0x10.
    EXPECT_EQ(at(0, 4), rgb(0x30, 0x20, 0x10));
    for (zu_tbitmap *p : {p16, p8, p12, p24})
        zu_bitmap_free(p);
}

TEST_F(ScreenPaintTest, PictureModesWeighByTheSourceAlpha)
{
    struct Case {
        int bits;
        uint32_t raw;
        int mode, f;
        uint16_t before, after;
    };
    // In the raw 32-bit values alpha is the lowest byte and red the next. Red 248 at weight 255
    // gives 248 x 255 >> 8 = 247, stored as 240. Factor 253 gives 255 x 254 >> 8 = 253, stored as
    // 248. In mode 7 the 16-bit 0x0800 is red 8, and 248 x 8 >> 7 = 15 is stored as 8.
    const Case cases[] = {
        // The picture never blends fully: 8 x 255 >> 8 = 7.
        {24, 0x000008, 10, 255, 0, 0},
        {24, 0x0000F8, 10, 255, 0, rgb(240, 0, 0)},
        // Alpha 255, drawalpha 255: weight 254 + 1.
        {32, 0x0000F8FF, 10, 255, 0, rgb(240, 0, 0)},
        {32, 0x0000F87F, 9, 255, 0x1234, 0x1234},
        // Full factors draw gour as flat; 253 scales by 254 / 256.
        {24, 0x0000FF, 1, 255, 0, rgb(255, 0, 0)},
        {24, 0x0000FF, 1, 253, 0, rgb(248, 0, 0)},
        {24, 0x000080, 1, 253, 0, rgb(120, 0, 0)},
        {16, 0xF800, 3, 0, 0x1234, 0x1234},
        {16, 0xF800, 11, 0, 0x1234, 0x1234},
        {16, 0xF800, 12, 255, 0x1234, 0x1234},
        {16, 0x0800, 7, 255, rgb(248, 0, 0), rgb(8, 0, 0)},
    };
    for (const Case &c : cases) {
        zu_tbitmap *bm = picture(1, 1, c.bits, {c.raw});
        at(0, 0) = c.before;
        zu_screen_drawbitmap(0, 0, bm, c.mode, c.f, c.f, c.f, c.f);
        EXPECT_EQ(at(0, 0), c.after) << c.bits << " bits, mode " << c.mode << ", factor " << c.f;
        zu_bitmap_free(bm);
    }
}

TEST_F(ScreenPaintTest, BlockClipsAgainstPictureAndScreen)
{
    zu_tbitmap *bm = gradient(20, 4, 16);
    const uint16_t *src = static_cast<const uint16_t *>(zu_bitmap_getpicture(bm));
    // The picture is 20 wide, so from source column 10 just ten of the 30 pixels asked for exist;
    // the rest of the row keeps its 0.
    zu_screen_drawbitmapblock(0, 0, 10, 0, 30, 1, bm, 0, 255, 255, 255, 255);
    for (int x = 0; x < W; x++)
        EXPECT_EQ(at(x, 0), x < 10 ? src[10 + x] : 0) << x;
    // Cutting at one side must move the other by the same amount. Five columns lost left of the
    // screen start the source at column 5; a source start of -3 moves the first drawn pixel from 2
    // to 5.
    zu_screen_drawbitmapblock(-5, 1, 0, 0, 20, 1, bm, 0, 255, 255, 255, 255);
    EXPECT_EQ(at(0, 1), src[5]);
    zu_screen_drawbitmapblock(2, 2, -3, 0, 20, 1, bm, 0, 255, 255, 255, 255);
    EXPECT_EQ(at(4, 2), 0);
    EXPECT_EQ(at(5, 2), src[0]);
    zu_bitmap_free(bm);
}

// Every mode from every depth: the zoom at the block's size, and the
// rotozoom at angle 0, give the block drawer's bytes.
TEST_F(ScreenPaintTest, ZoomAtBlockSizeAndRotozoomAtAngleZeroMatchTheBlock)
{
    for (int bits : {8, 12, 16, 24, 32}) {
        zu_tbitmap *bm = gradient(9, 7, bits);
        for (int mode = 0; mode < 12; mode++) {
            std::vector<uint16_t> block;
            // The block drawer must come first, since its screen is what the other two are
            // compared with.
            for (int op = 0; op < 3; op++) {
                // All three drawers start from the same varied background, because blending modes
                // read the old pixel. The product is unsigned, so it wraps without undefined
                // behaviour.
                for (int i = 0; i < W * H; i++)
                    screen[(size_t)i] = (uint16_t)(i * 2654435761u >> 7);
                if (op == 0) zu_screen_drawbitmapblock(-2, 3, 1, 1, 8, 6, bm, mode, 200, 180, 255, 90);
                if (op == 1) zu_screen_drawbitmapzoom(-2, 3, 8, 6, 1, 1, 8, 6, bm, mode, 200, 180, 255, 90);
                if (op == 2) zu_screen_drawbitmaprotozoom(-2, 3, 8, 6, 1, 1, 8, 6, 0, bm, mode, 200, 180, 255, 90);
                if (op == 0)
                    block = screen;
                else
                    EXPECT_EQ(screen, block) << bits << " bits, mode " << mode << ", op " << op;
            }
        }
        zu_bitmap_free(bm);
    }
}

TEST_F(ScreenPaintTest, ZoomRepeatsAndSkipsSourcePixels)
{
    // Pixel (x, y) holds y x 4 + x + 1, so each value read back names the source pixel it came
    // from.
    zu_tbitmap *bm = picture(4, 4, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    zu_screen_drawbitmapzoom(0, 0, 4, 4, 0, 0, 2, 2, bm, 0, 255, 255, 255, 255);
    const uint16_t two[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {5, 5, 6, 6}, {5, 5, 6, 6}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(at(x, y), two[y][x]) << x << "," << y;
    // Three source pixels over two give a step of 1.5: positions 0 and 1.5 take columns 0 and 1,
    // the fraction being dropped.
    zu_screen_drawbitmapzoom(10, 0, 2, 1, 0, 0, 3, 1, bm, 0, 255, 255, 255, 255);
    EXPECT_EQ(at(10, 0), 1);
    EXPECT_EQ(at(11, 0), 2);
    zu_screen_drawbitmapzoom(10, 2, 2, 2, 0, 0, 4, 4, bm, 0, 255, 255, 255, 255);
    // The step is 2 both ways, so the second pixel of the second row comes from source (2, 2),
    // which holds 11.
    EXPECT_EQ(at(11, 3), 11);
    // A left edge off the screen moves the block start by whole pixels.
    zu_screen_drawbitmapzoom(-2, 5, 8, 1, 0, 0, 4, 1, bm, 0, 255, 255, 255, 255);
    // Screen x = 0 is the third pixel of the block; at half a source pixel a step it takes column
    // 1, holding 2. The block ends at screen x = 5 with column 3, holding 4.
    EXPECT_EQ(at(0, 5), 2);
    EXPECT_EQ(at(5, 5), 4);
    EXPECT_EQ(at(6, 5), 0);
    zu_bitmap_free(bm);
}

TEST_F(ScreenPaintTest, RotozoomTurnsAboutTheCentres)
{
    zu_tbitmap *bm = gradient(9, 9, 16);
    const uint16_t *src = static_cast<const uint16_t *>(zu_bitmap_getpicture(bm));
    // Angle 4096 is a half turn, so a full turn is 8192. The 9 x 9 block at (4, 4) has its centre
    // at (8, 8), and a pixel d right and e below it shows the source the same distance left and
    // above.
    zu_screen_drawbitmaprotozoom(4, 4, 9, 9, 0, 0, 9, 9, 4096, bm, 0, 255, 255, 255, 255);
    const int cx = 8, cy = 8, sx = 4, sy = 4;
    for (int e = -3; e <= 3; e++)
        for (int d = -3; d <= 3; d++)
            EXPECT_EQ(at(cx + d, cy + e), src[(sy - e) * 9 + sx - d]) << d << "," << e;
    // Clearing first keeps pixels of the half turn from passing for those of the quarter turn
    // below, where a step right on the screen is a step down in the picture.
    fill(0);
    zu_screen_drawbitmaprotozoom(4, 4, 9, 9, 0, 0, 9, 9, 2048, bm, 0, 255, 255, 255, 255);
    for (int d = -4; d <= 4; d++)
        EXPECT_EQ(at(cx + d, cy), src[(sy + d) * 9 + sx]) << d;
    zu_bitmap_free(bm);
}

TEST_F(ScreenPaintTest, ExtremeArgumentsStayInsideScreenAndPicture)
{
    zu_tbitmap *bm = gradient(5, 5, 32);
    // The values reach positions and sizes alike, in every pairing. Sums at the int limits
    // overflow, 70000 x 70000 is past the int range, and a size of 0 would be a zero divisor in a
    // scale. The calls have no expected picture; they must return without leaving the buffers.
    const int v[] = {INT_MIN, INT_MIN + 1, -70000, -1, 0, 1, 3, 70000, INT_MAX - 1, INT_MAX};
    for (int a : v)
        for (int b : v) {
            zu_screen_drawbitmapblock(a, b, b, a, a, b, bm, 2, 255, 255, 255, 255);
            zu_screen_drawbitmapzoom(a, 1, b, 3, 1, a, 2, b, bm, 3, 200, 200, 200, 200);
            zu_screen_drawbitmapzoom(1, a, 3, a, b, 1, b, 2, bm, 0, 255, 255, 255, 255);
            zu_screen_drawbitmaprotozoom(a, b, b, 4, 1, 1, a, 3, 1000, bm, 10, 255, 255, 255, 255);
            zu_screen_drawbitmaprotozoom(3, 3, a, b, b, a, 3, b, a, bm, 0, 255, 255, 255, 255);
        }
    zu_bitmap_free(bm);
}

TEST_F(ScreenPaintTest, PictureIsUnpackedEvenWhenNothingShows)
{
    zu_tbitmap *bm = gradient(8, 8, 16);
    zu_bitmap_crunch(bm, 1);
    // Without this the check after the draw would prove nothing, as a picture that was not packed
    // also answers 0.
    ASSERT_EQ(zu_bitmap_getcrunch(bm), 1);
    // The target lies wholly off the 32 x 24 screen. The picture must be unpacked before clipping
    // ends the call, so an early return placed ahead of the unpacking breaks this test.
    zu_screen_drawbitmapzoom(1000, 1000, 16, 16, 0, 0, 8, 8, bm, 0, 255, 255, 255, 255);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), W * H);
    zu_bitmap_free(bm);
}

} // namespace
