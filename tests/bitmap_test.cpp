// Pictures, the least part so far: reading one pixel of every depth with
// clamped coordinates, and depth conversion between 16, 24 and 32 bits.
#include "zu_test.h"

#include "zu_bitmap.h"

#include <cstring>

namespace {

using BitmapTest = ZuDriverTest;

struct Pixel {
    int a, r, g, b;
    bool operator==(const Pixel &o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
};

Pixel read(zu_tbitmap *bm, int x, int y)
{
    Pixel p{-1, -1, -1, -1};
    zu_bitmap_getpixel(bm, x, y, &p.a, &p.r, &p.g, &p.b);
    return p;
}

TEST_F(BitmapTest, PixelsReadByDepthWithClampedCoordinates)
{
    zu_tbitmap *b16 = zu_bitmap_create("p", 10, 10, 16);
    uint8_t *p = static_cast<uint8_t *>(zu_bitmap_getpicture(b16));
    p[2 * 90] = 0xFF; // pixel (0, 9): white 0xFFFF reads 248, 252, 248
    p[2 * 90 + 1] = 0xFF;
    EXPECT_EQ(read(b16, -5, 1000), (Pixel{255, 248, 252, 248}));
    EXPECT_EQ(read(b16, 0, 9), (Pixel{255, 248, 252, 248}));

    zu_tbitmap *b8 = zu_bitmap_create("p", 2, 2, 8);
    b8->palette->entries[7] = {10, 20, 30, 40};
    static_cast<uint8_t *>(zu_bitmap_getpicture(b8))[3] = 7;
    EXPECT_EQ(read(b8, 5, 5), (Pixel{10, 20, 30, 40}));

    zu_tbitmap *b12 = zu_bitmap_create("p", 1, 1, 12);
    uint8_t argb4444[2] = {0x34, 0x12};
    memcpy(zu_bitmap_getpicture(b12), argb4444, 2);
    EXPECT_EQ(read(b12, 0, 0), (Pixel{0x10, 0x20, 0x30, 0x40}));

    // A picture still packed has no pixels to read: outputs untouched.
    b16->crunch = 5;
    EXPECT_EQ(read(b16, 0, 0), (Pixel{-1, -1, -1, -1}));
    b16->crunch = 0;
    zu_bitmap_free(b16);
    zu_bitmap_free(b8);
    zu_bitmap_free(b12);
}

TEST_F(BitmapTest, DepthConversionKeepsTheTopBits)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 2, 1, 32);
    uint8_t argb[8] = {128, 200, 100, 50, 0, 255, 255, 255};
    memcpy(zu_bitmap_getpicture(bm), argb, 8);
    zu_bitmap_convert(bm, 16);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 16);
    EXPECT_EQ(zu_bitmap_getsize(bm), 4);
    const uint8_t *p = static_cast<const uint8_t *>(zu_bitmap_getpicture(bm));
    EXPECT_EQ(p[0] | p[1] << 8, 0xCB26); // alpha dropped
    EXPECT_EQ(p[2] | p[3] << 8, 0xFFFF);
    zu_bitmap_convert(bm, 24);
    EXPECT_EQ(zu_bitmap_getsize(bm), 6);
    p = static_cast<const uint8_t *>(zu_bitmap_getpicture(bm));
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{200, 100, 48, 248, 252, 248}));
    zu_bitmap_convert(bm, 32);
    EXPECT_EQ(read(bm, 1, 0), (Pixel{255, 248, 252, 248}));
    // The same depth, or one without a converter yet, changes nothing.
    void *data = zu_bitmap_getpicture(bm);
    zu_bitmap_convert(bm, 32);
    zu_bitmap_convert(bm, 8);
    zu_bitmap_convert(nullptr, 16);
    EXPECT_EQ(zu_bitmap_getpicture(bm), data);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 32);
    zu_bitmap_free(bm);
}

} // namespace
