// DCT codec: the tables, the work block, uniform blocks through both
// transforms, the picture coder's block layout and edge repetition, and the
// forward transform against libjpeg-turbo's float DCT.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// libjpeg-turbo exports its float forward DCT without declaring it: 64
// samples in place, rows then columns, the same factorisation.
extern "C" void jpeg_fdct_float(float *data);

namespace {

typedef std::vector<int8_t> coefficients;

class BitmapDctTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
    }
};

void fillblock(int v)
{
    for (int i = 0; i < 64; i++)
        zu_bitmap_writedctblock(i & 7, i >> 3, v);
}

TEST_F(BitmapDctTest, QuantizerAndZigZag)
{
    const float first[8] = {128, 88, 80, 128, 192, 320, 408, 488};
    const float last[8] = {576, 736, 760, 784, 896, 800, 824, 792};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(zu_bitmap_dctluminancequantizer[i], first[i]);
        EXPECT_EQ(zu_bitmap_dctluminancequantizer[56 + i], last[i]);
    }
    const int start[10] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24};
    const int end[6] = {61, 54, 47, 55, 62, 63};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(zu_bitmap_dctsort[i], start[i]);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(zu_bitmap_dctsort[58 + i], end[i]);
    std::vector<int> order(zu_bitmap_dctsort, zu_bitmap_dctsort + 64);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(order[i], i);
}

TEST_F(BitmapDctTest, WorkBlockIgnoresOutsideCoordinates)
{
    fillblock(3);
    EXPECT_EQ(zu_bitmap_readdctblock(7, 7), 3);
    EXPECT_EQ(zu_bitmap_readdctblock(8, 0), 0);
    EXPECT_EQ(zu_bitmap_readdctblock(-1, 0), 0);
    zu_bitmap_writedctblock(0, 8, 5);
    zu_bitmap_writedctblock(-1, 0, 5);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(zu_bitmap_getdctbuffer()[i], 3) << i;
    zu_bitmap_getdctbuffer()[9] = 11;
    EXPECT_EQ(zu_bitmap_readdctblock(1, 1), 11);
}

// A uniform block codes as DC = v / 2 alone and decodes to 2 x DC.
TEST_F(BitmapDctTest, UniformBlocks)
{
    struct {
        int v, dc, back;
    } cases[] = {{255, 127, 254}, {100, 50, 100}, {0, 0, 0}, {1, 0, 0}};
    for (auto c : cases) {
        fillblock(c.v);
        zu_bitmap_blockconverttodct();
        EXPECT_EQ(zu_bitmap_getdctbuffer()[0], c.dc) << c.v;
        for (int k = 1; k < 64; k++)
            EXPECT_EQ(zu_bitmap_getdctbuffer()[k], 0) << c.v << " coefficient " << k;
        zu_bitmap_blockconvertfromdct();
        for (int i = 0; i < 64; i++)
            EXPECT_EQ(zu_bitmap_getdctbuffer()[i], c.back) << c.v << " sample " << i;
    }
    // Coefficients beyond a byte are clamped: a block of 10000 gives 127.
    fillblock(10000);
    zu_bitmap_blockconverttodct();
    EXPECT_EQ(zu_bitmap_getdctbuffer()[0], 127);
}

// 9 x 8 without alpha: two blocks of 96 bytes; the second repeats column 8.
TEST_F(BitmapDctTest, PictureBlocksRepeatTheEdge)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 9, 8, 24);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 9; x++)
            zu_bitmap_drawpixel(bm, x, y, 255, x == 8 ? 200 : x * 30, 100, y * 20, 0, 255, 255, 255, 255);
    ASSERT_EQ(zu_bitmap_getdctsize(bm), 192);
    coefficients buffer(200, 0x55);
    EXPECT_EQ(zu_bitmap_converttodct(bm, buffer.data()), 0);
    EXPECT_EQ(buffer[192], 0x55);
    // Second block: red uniform 200, green uniform 100, blue the row ramp.
    EXPECT_EQ(buffer[96], 100);
    EXPECT_EQ(std::count(buffer.begin() + 97, buffer.begin() + 128, 0), 31);
    EXPECT_EQ(buffer[128], 50);
    EXPECT_EQ(buffer[160], 35); // mean of 0, 20, .. 140 is 70
    EXPECT_EQ(buffer[32 + 0], buffer[128]);
    // The blue planes of both blocks are the same ramp.
    EXPECT_TRUE(std::equal(buffer.begin() + 64, buffer.begin() + 96, buffer.begin() + 160));

    zu_tbitmap *one = zu_bitmap_create("one", 1, 1, 24);
    zu_bitmap_drawpixel(one, 0, 0, 255, 80, 90, 100, 0, 255, 255, 255, 255);
    coefficients single(96);
    zu_bitmap_converttodct(one, single.data());
    EXPECT_EQ((std::vector<int>{single[0], single[32], single[64]}), (std::vector<int>{40, 45, 50}));
    EXPECT_EQ(std::count(single.begin(), single.end(), 0), 93);
    zu_bitmap_free(one);
    zu_bitmap_free(bm);
}

// Alpha planes follow blue; an opaque block comes back at 254.
TEST_F(BitmapDctTest, AlphaPlane)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 16, 8, 32);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            zu_bitmap_drawpixel(bm, x, y, x < 8 ? 255 : 0, 60, 60, 60, 0, 255, 255, 255, 255);
    ASSERT_EQ(zu_bitmap_getdctsize(bm), 256);
    coefficients buffer(256);
    EXPECT_EQ(zu_bitmap_converttodct(bm, buffer.data()), 1);
    EXPECT_EQ(buffer[96], 127);
    EXPECT_EQ(buffer[128 + 96], 0);
    zu_tbitmap *out = zu_bitmap_create("o", 16, 8, 8);
    zu_bitmap_convertfromdct(out, buffer.data(), 1);
    EXPECT_EQ(zu_bitmap_getbitpixel(out), 32);
    EXPECT_EQ(zu_testreadpixel(out, 3, 3), (Pixel{254, 60, 60, 60}));
    EXPECT_EQ(zu_testreadpixel(out, 12, 3), (Pixel{0, 60, 60, 60}));
    zu_bitmap_convertfromdct(out, buffer.data(), 0); // without alpha: 24 bits
    EXPECT_EQ(zu_bitmap_getbitpixel(out), 24);
    EXPECT_EQ(zu_testreadpixel(out, 3, 3), (Pixel{255, 60, 60, 60}));
    zu_bitmap_free(out);
    zu_bitmap_free(bm);
}

TEST_F(BitmapDctTest, ForwardTransformAgreesWithLibjpeg)
{
    std::mt19937 random(11);
    for (int n = 0; n < 200; n++) {
        float ours[64], theirs[64];
        for (int i = 0; i < 64; i++)
            ours[i] = theirs[i] = (float)(n < 100 ? random() % 256 : (int)(random() % 256) - 128);
        zu_bitmap_dctforward(ours);
        jpeg_fdct_float(theirs);
        for (int i = 0; i < 64; i++) {
            float tolerance = 1e-5f * std::max(1.0f, std::abs(theirs[i])) * 64;
            ASSERT_NEAR(ours[i], theirs[i], tolerance) << "block " << n << " coefficient " << i;
        }
    }
}

} // namespace
