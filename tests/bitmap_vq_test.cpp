// VQ picture coder and decoder: the stored layout (code book most
// significant byte first, then one index per block), edge repetition,
// exact code books for pictures of few blocks, and the decoder's
// expansion of both value forms.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"

#include <cstring>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

class BitmapVqTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
    }
};

int value(const bytes &b, int entry, int i) { return b[(entry * 4 + i) * 2] << 8 | b[(entry * 4 + i) * 2 + 1]; }

// 3 x 3 at block size 2: four blocks, 2052 bytes; the right column and the
// bottom row of blocks repeat the edge pixels.
TEST_F(BitmapVqTest, ThreeByThreePicture)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 3, 3, 24);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            zu_bitmap_drawpixel(bm, x, y, 255, 8 * (x + 3 * y + 1), 0, 0, 0, 255, 255, 255, 255);
    ASSERT_EQ(zu_bitmap_getvqsize(bm, 2), 2052);
    bytes buffer(2060, 0xEE);
    EXPECT_EQ(zu_bitmap_converttovq(bm, 2, buffer.data()), 0);
    EXPECT_EQ(buffer[2052], 0xEE);
    auto red = [](int x, int y) { return (8 * (x + 3 * y + 1)) << 8; };
    // Each block is its own entry: the four distinct blocks are exact.
    struct {
        int block;
        int expected[4];
    } blocks[] = {
        {0, {red(0, 0), red(1, 0), red(0, 1), red(1, 1)}},
        {1, {red(2, 0), red(2, 0), red(2, 1), red(2, 1)}},
        {2, {red(0, 2), red(1, 2), red(0, 2), red(1, 2)}},
        {3, {red(2, 2), red(2, 2), red(2, 2), red(2, 2)}},
    };
    for (auto &b : blocks) {
        int entry = buffer[2048 + b.block];
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(value(buffer, entry, i), b.expected[i]) << "block " << b.block << " pixel " << i;
    }
    // Entries past the four used ones stay zero.
    for (int e = 4; e < 256; e++)
        for (int i = 0; i < 4; i++)
            ASSERT_EQ(value(buffer, e, i), 0) << e;
    EXPECT_EQ(zu_bitmap_converttovq(bm, 3, buffer.data()), 0);
    EXPECT_EQ(buffer[2052], 0xEE);
    zu_bitmap_free(bm);
}

// Channels are truncated to their fields; with alpha the values are
// ARGB4444, and the decoder fills alpha nibbles of 9 and more.
TEST_F(BitmapVqTest, ValueFormsAndAlphaNibbles)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 2, 2, 32);
    const Pixel px[4] = {{0x8F, 0x1F, 0x2F, 0x3F}, {0x9F, 0x1F, 0x2F, 0x3F}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; i++)
        zu_bitmap_drawpixel(bm, i & 1, i >> 1, px[i].a, px[i].r, px[i].g, px[i].b, 0, 255, 255, 255, 255);
    bytes buffer(2049);
    EXPECT_EQ(zu_bitmap_converttovq(bm, 2, buffer.data()), 1);
    EXPECT_EQ(buffer[2048], 0);
    EXPECT_EQ((bytes(buffer.begin(), buffer.begin() + 8)), (bytes{0x81, 0x23, 0x91, 0x23, 0xFF, 0xFF, 0x00, 0x00}));
    zu_tbitmap *out = zu_bitmap_create("o", 2, 2, 32);
    zu_bitmap_convertfromvq(out, buffer.data());
    EXPECT_EQ(zu_testreadpixel(out, 0, 0), (Pixel{128, 0x10, 0x20, 0x30}));
    EXPECT_EQ(zu_testreadpixel(out, 1, 0), (Pixel{159, 0x10, 0x20, 0x30}));
    EXPECT_EQ(zu_testreadpixel(out, 0, 1), (Pixel{255, 0xF0, 0xF0, 0xF0}));
    EXPECT_EQ(zu_testreadpixel(out, 1, 1), (Pixel{0, 0, 0, 0}));

    // RGB565 form for any other depth, alpha 255.
    bytes rgb(2049, 0);
    rgb[0] = 0xCB;
    rgb[1] = 0x26;
    zu_tbitmap *flat = zu_bitmap_create("f", 1, 1, 24);
    zu_bitmap_convertfromvq(flat, rgb.data());
    EXPECT_EQ(zu_testreadpixel(flat, 0, 0), (Pixel{255, 200, 100, 48}));
    zu_bitmap_free(flat);
    zu_bitmap_free(out);
    zu_bitmap_free(bm);
}

// 8-bit pictures take each book colour's nearest palette entry: looked up
// once per colour, it must be what a per-pixel search gives.
TEST_F(BitmapVqTest, EightBitDecodeMatchesThePixelSearch)
{
    bytes buffer(2048 + 3 * 2);
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = (uint8_t)(i * 97 + (i >> 3) * 13);
    zu_tbitmap *wide = zu_bitmap_create("w", 5, 3, 24);
    zu_bitmap_convertfromvq(wide, buffer.data());
    zu_tbitmap *expected = zu_bitmap_create("e", 5, 3, 8);
    zu_tbitmap *got = zu_bitmap_create("g", 5, 3, 8);
    for (int i = 0; i < 256; i++) {
        tpaletteentry entry = {(uint8_t)(255 - i), (uint8_t)(i * 7), (uint8_t)(i * 3), (uint8_t)(i * 11)};
        expected->palette->entries[i] = got->palette->entries[i] = entry;
    }
    memset(got->picture, 0xEE, (size_t)got->size);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            Pixel p = zu_testreadpixel(wide, x, y);
            zu_bitmap_storepixel(expected, (size_t)y * 5 + x, p.a, p.r, p.g, p.b);
        }
    int flag = zu_bitmap_getglobalflag();
    zu_bitmap_setglobalflag(flag | zu_globalbitmap_flagdrawalpha | zu_globalbitmap_flagdrawred |
                            zu_globalbitmap_flagdrawgreen | zu_globalbitmap_flagdrawblue);
    zu_bitmap_convertfromvq(got, buffer.data());
    zu_bitmap_setglobalflag(flag);
    EXPECT_EQ(bytes(got->picture, got->picture + 15), bytes(expected->picture, expected->picture + 15));
    zu_bitmap_free(got);
    zu_bitmap_free(expected);
    zu_bitmap_free(wide);
}

} // namespace
