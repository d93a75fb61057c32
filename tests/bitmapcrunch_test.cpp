// Picture compression levels: packing and unpacking in place, stored data
// that ends early or is damaged, the alpha test and the codec data sizes.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"
#include "zu_mem.h"

#include <cstring>

namespace {

class BitmapCrunchTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
        zu_bitmap_setquantization(0);
    }
};

uint8_t *data(zu_tbitmap *bm) { return static_cast<uint8_t *>(zu_bitmap_getpicture(bm)); }

// Runs, gradients and a little noise, so that every method has work.
zu_tbitmap *sample(int sizex, int sizey, int bits)
{
    zu_tbitmap *bm = zu_bitmap_create("sample", sizex, sizey, bits);
    uint32_t seed = 12345;
    for (int i = 0; i < zu_bitmap_getsize(bm); i++) {
        seed = seed * 1103515245 + 12345;
        data(bm)[i] = (uint8_t)(i < zu_bitmap_getsize(bm) / 3       ? 40
                                : i < zu_bitmap_getsize(bm) * 2 / 3 ? i
                                                                    : seed >> 24);
    }
    return bm;
}

// Few colours in every 8 x 8 block, all of which frame method 9 keeps
// exactly at quantization 0.
zu_tbitmap *blocky(int sizex, int sizey, int bits)
{
    zu_tbitmap *bm = zu_bitmap_create("blocky", sizex, sizey, bits);
    int bytes = bits == 12 ? 2 : bits / 8;
    for (int y = 0; y < sizey; y++)
        for (int x = 0; x < sizex; x++)
            for (int k = 0; k < bytes; k++)
                data(bm)[(y * sizex + x) * bytes + k] =
                    (uint8_t)((x / 8) * 37 + (y / 8) * 91 + ((x + y) & 3) * 50 + k * 13);
    return bm;
}

std::vector<uint8_t> bytes(zu_tbitmap *bm) { return std::vector<uint8_t>(data(bm), data(bm) + zu_bitmap_getsize(bm)); }

TEST_F(BitmapCrunchTest, LevelsOneToFiveRoundTripAtEveryDepth)
{
    for (int bits : {8, 12, 16, 24, 32}) {
        zu_tbitmap *bm = sample(37, 23, bits);
        std::vector<uint8_t> plain = bytes(bm);
        for (int level = 1; level <= 5; level++) {
            zu_bitmap_crunch(bm, level);
            ASSERT_EQ(zu_bitmap_getcrunch(bm), level) << bits;
            EXPECT_EQ(zu_bitmap_getbitpixel(bm), bits);
            // Exactly the packed bytes are kept.
            zu_bitmap_crunch(bm, 0);
            EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
            EXPECT_EQ(bytes(bm), plain) << bits << " bits, level " << level;
        }
        zu_bitmap_free(bm);
    }
}

TEST_F(BitmapCrunchTest, LevelChangesRepackAndBadLevelsDoNothing)
{
    zu_tbitmap *bm = sample(16, 16, 24);
    std::vector<uint8_t> plain = bytes(bm);
    zu_bitmap_crunch(bm, 5);
    void *packed = zu_bitmap_getpicture(bm);
    zu_bitmap_crunch(bm, 5); // never coded twice at the same level
    EXPECT_EQ(zu_bitmap_getpicture(bm), packed);
    for (int level : {-1, 11}) {
        zu_bitmap_crunch(bm, level);
        EXPECT_EQ(zu_bitmap_getcrunch(bm), 5) << level;
        EXPECT_EQ(zu_bitmap_getpicture(bm), packed) << level;
    }
    zu_bitmap_crunch(bm, 3);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 3);
    zu_bitmap_decrunch(bm);
    EXPECT_EQ(bytes(bm), plain);
    zu_bitmap_crunch(nullptr, 5);
    zu_bitmap_free(bm);
}

// Levels 9 and 10 store the RGB565 conversion, exactly at quantization 0.
TEST_F(BitmapCrunchTest, FrameLevelsGiveTheSixteenBitConversion)
{
    for (int level : {9, 10}) {
        for (int bits : {8, 12, 16, 24, 32}) {
            zu_tbitmap *bm = blocky(32, 16, bits);
            zu_tbitmap *expected = zu_bitmap_copy(bm);
            zu_bitmap_convert(expected, 16);
            zu_bitmap_crunch(bm, level);
            ASSERT_EQ(zu_bitmap_getcrunch(bm), level);
            EXPECT_EQ(zu_bitmap_getbitpixel(bm), 16);
            zu_bitmap_crunch(bm, 0);
            EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
            EXPECT_EQ(zu_bitmap_getsize(bm), 32 * 16 * 2);
            EXPECT_EQ(bytes(bm), bytes(expected)) << "level " << level << ", " << bits << " bits";
            zu_bitmap_free(bm);
            zu_bitmap_free(expected);
        }
    }
}

// The frame methods code whole 8 x 8 blocks: a picture of another size
// comes back at its size, its whole blocks exact.
TEST_F(BitmapCrunchTest, FrameLevelsKeepOddSizes)
{
    for (int level : {9, 10}) {
        zu_tbitmap *bm = blocky(13, 9, 16);
        std::vector<uint8_t> plain = bytes(bm);
        zu_bitmap_crunch(bm, level);
        ASSERT_EQ(zu_bitmap_getcrunch(bm), level);
        zu_bitmap_crunch(bm, 0);
        EXPECT_EQ(zu_bitmap_getsize(bm), 13 * 9 * 2);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(zu_bitmap_getrawpixel(bm, x, y), plain[(y * 13 + x) * 2] | plain[(y * 13 + x) * 2 + 1] << 8);
        zu_bitmap_free(bm);
    }
}

// Levels 6 to 8 code the picture with a lossy codec and set the depth by
// its alpha: 24 without, 32 with. Pictures made of what each codec keeps
// exactly come back exactly: one 565 colour per 4 x 4 block (zutc), one
// even value per 8 x 8 block (DCT), few 2 x 2 blocks on the 565 or 4444
// grid (VQ).
TEST_F(BitmapCrunchTest, CodecLevelsRoundTripAndSetTheDepth)
{
    struct {
        int level, bits;
        bool alpha;
        int depth;
    } cases[] = {
        {6, 24, false, 24}, {6, 32, true, 32}, {6, 16, false, 24}, {6, 8, false, 24}, {7, 24, false, 24},
        {7, 32, true, 32},  {7, 12, true, 32}, {8, 24, false, 24}, {8, 32, true, 32}, {8, 8, true, 32},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.bits << " bits");
        const int w = 19, h = 10;
        auto colour = [&](int block) {
            return Pixel{c.alpha && (block & 1) ? 0 : 255, (block * 32) & 0xE0, (block * 48) & 0xC0,
                         (255 - block * 16) & 0xC0};
        };
        zu_tbitmap *bm = zu_bitmap_create("codec", w, h, c.bits);
        for (int i = 0; i < 256 && c.bits == 8; i++) {
            Pixel p = colour(i);
            zu_bitmap_setpalette(bm, i, p.a, p.r, p.g, p.b);
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                Pixel p = colour(c.level == 7 ? x / 8 + 3 * (y / 8) : x / 4 + 5 * (y / 4));
                zu_bitmap_drawpixel(bm, x, y, p.a, p.r, p.g, p.b, 0, 255, 255, 255, 255);
            }
        zu_tbitmap *expected = zu_bitmap_copy(bm);
        tpalette before;
        memcpy(&before, zu_bitmap_getptrpalette(bm), sizeof before);
        zu_bitmap_crunch(bm, c.level);
        ASSERT_EQ(zu_bitmap_getcrunch(bm), c.level);
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), c.depth);
        EXPECT_LT(zu_bitmap_getsize(bm), w * h * 3);
        zu_bitmap_crunch(bm, 0);
        EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), c.depth);
        EXPECT_EQ(zu_bitmap_getsize(bm), w * h * c.depth / 8);
        EXPECT_EQ(memcmp(&before, zu_bitmap_getptrpalette(bm), sizeof before), 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                Pixel want = zu_testreadpixel(expected, x, y);
                if (c.level == 7 && want.a == 255 && c.alpha) want.a = 254; // a uniform 255 comes back 254
                ASSERT_EQ(zu_testreadpixel(bm, x, y), want) << x << "," << y;
            }
        zu_bitmap_free(expected);
        zu_bitmap_free(bm);
    }
}

// The decoders write every channel of a cleared buffer whatever the
// channel-write mask says (the picture editor sets one), and the mask is
// put back afterwards.
TEST_F(BitmapCrunchTest, CodecLevelsDecodeTheSameUnderAnyMask)
{
    for (int level : {6, 7, 8}) {
        zu_tbitmap *bm = sample(21, 13, 32);
        zu_bitmap_crunch(bm, level);
        ASSERT_EQ(zu_bitmap_getcrunch(bm), level);
        zu_tbitmap *masked = zu_bitmap_copy(bm);
        zu_bitmap_crunch(bm, 0);
        zu_bitmap_setglobalflag(zu_globalbitmap_flagdrawred);
        zu_bitmap_crunch(masked, 0);
        EXPECT_EQ(zu_bitmap_getglobalflag(), zu_globalbitmap_flagdrawred);
        zu_bitmap_setglobalflag(15);
        EXPECT_EQ(bytes(masked), bytes(bm)) << level;
        zu_bitmap_free(masked);
        zu_bitmap_free(bm);
    }
}

// Stored bytes that end early, or are not what the packer wrote, unpack
// into a plain picture without a read past them; what they do not give is
// zero.
TEST_F(BitmapCrunchTest, ShortOrDamagedStoredDataGivesAPlainPicture)
{
    for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        zu_tbitmap *bm = sample(32, 24, 24);
        zu_bitmap_crunch(bm, level);
        ASSERT_EQ(zu_bitmap_getcrunch(bm), level);
        int packed = zu_bitmap_getsize(bm);
        int plain = zu_bitmap_calculatepixelsize(32, 24, level >= 9 ? 16 : 24);
        struct {
            const char *what;
            int keep;
            bool scramble;
        } damages[] = {{"empty", 0, false},
                       {"one byte", 1, false},
                       {"half", packed / 2, false},
                       {"all but one", packed - 1, false},
                       {"scrambled", packed, true}};
        for (auto d : damages) {
            zu_tbitmap *c = zu_bitmap_copy(bm);
            // The stored bytes in a block of exactly their size.
            uint8_t *cut = static_cast<uint8_t *>(zu_mem_alloc(d.keep < 1 ? 1 : d.keep));
            memcpy(cut, data(bm), (size_t)d.keep);
            for (int i = 0; d.scramble && i < d.keep; i++)
                cut[i] = (uint8_t)(cut[i] * 77 + i);
            zu_mem_dealloc(c->picture);
            c->picture = cut;
            c->size = d.keep;
            zu_bitmap_crunch(c, 0);
            EXPECT_EQ(zu_bitmap_getcrunch(c), 0) << level << " " << d.what;
            EXPECT_EQ(zu_bitmap_getsize(c), plain) << level << " " << d.what;
            if (d.keep == 0) {
                std::vector<uint8_t> zero((size_t)plain, 0);
                EXPECT_EQ(bytes(c), zero) << level;
            }
            zu_bitmap_free(c);
        }
        zu_bitmap_free(bm);
    }
}

// Bytes no packer wrote, of any length, at every level.
TEST_F(BitmapCrunchTest, RandomStoredDataGivesAPlainPicture)
{
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1664525 + 1013904223; };
    for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        for (int round = 0; round < 40; round++) {
            zu_tbitmap *bm = zu_bitmap_create("r", 16, 8, level >= 9 ? 16 : 24);
            int n = (int)(next() % 300);
            uint8_t *stored = static_cast<uint8_t *>(zu_mem_alloc(n < 1 ? 1 : n));
            for (int i = 0; i < n; i++)
                stored[i] = (uint8_t)(next() >> 24);
            zu_mem_dealloc(bm->picture);
            bm->picture = stored;
            bm->size = n;
            bm->crunch = level;
            zu_bitmap_getrawpixel(bm, 15, 7); // the first touch unpacks
            EXPECT_EQ(zu_bitmap_getcrunch(bm), 0) << level << " " << round;
            EXPECT_EQ(zu_bitmap_getsize(bm), zu_bitmap_calculatepixelsize(16, 8, zu_bitmap_getbitpixel(bm)));
            zu_bitmap_free(bm);
        }
}

TEST_F(BitmapCrunchTest, AlphaTestByDepth)
{
    zu_tbitmap *bm = zu_bitmap_create("a", 2, 2, 8);
    zu_bitmap_setpalette(bm, 0, 0, 0, 0, 0);
    zu_bitmap_setpalette(bm, 1, 255, 0, 0, 0); // no pixel uses it
    for (int i = 2; i < 256; i++)
        zu_bitmap_setpalette(bm, i, 0, 0, 0, 0);
    EXPECT_EQ(zu_bitmap_isalphapresent(bm), 1);
    zu_bitmap_free(bm);

    // 32 bits: all opaque, one partial, clear and opaque mixed.
    struct {
        std::vector<int> alphas;
        int expected;
    } cases32[] = {{{255, 255, 255, 255}, 0}, {{255, 128, 255, 255}, 1}, {{0, 0, 0, 0}, 0}, {{0, 255, 0, 0}, 1}};
    for (auto c : cases32) {
        bm = zu_bitmap_create("a", 2, 2, 32);
        for (int i = 0; i < 4; i++)
            data(bm)[4 * i] = (uint8_t)c.alphas[i];
        zu_bitmap_crunch(bm, 4);
        EXPECT_EQ(zu_bitmap_isalphapresent(bm), c.expected);
        EXPECT_EQ(zu_bitmap_getcrunch(bm), 0); // the pixels were looked at
        zu_bitmap_free(bm);
    }

    // 12 bits: the top nibble, 0 clear and 15 opaque.
    struct {
        int top, expected;
    } cases12[] = {{0xF0, 0}, {0x70, 1}};
    for (auto c : cases12) {
        bm = zu_bitmap_create("a", 2, 1, 12);
        data(bm)[1] = data(bm)[3] = (uint8_t)c.top;
        EXPECT_EQ(zu_bitmap_isalphapresent(bm), c.expected) << c.top;
        zu_bitmap_free(bm);
    }
    for (int bits : {16, 24}) {
        bm = zu_bitmap_create("a", 2, 1, bits);
        EXPECT_EQ(zu_bitmap_isalphapresent(bm), 0);
        zu_bitmap_free(bm);
    }
    // Levels 6 and 7 answer by their depth without unpacking.
    bm = zu_bitmap_create("a", 2, 1, 32);
    bm->crunch = 6;
    EXPECT_EQ(zu_bitmap_isalphapresent(bm), 1);
    bm->bitpixel = 24;
    bm->crunch = 7;
    EXPECT_EQ(zu_bitmap_isalphapresent(bm), 0);
    bm->bitpixel = 32;
    bm->crunch = 0;
    zu_bitmap_free(bm);
    EXPECT_EQ(zu_bitmap_isalphapresent(nullptr), 0);
}

TEST_F(BitmapCrunchTest, CodecDataSizes)
{
    zu_tbitmap *b53 = zu_bitmap_create("s", 5, 3, 24);
    EXPECT_EQ(zu_bitmap_getvqsize(b53, 2), 2054);
    EXPECT_EQ(zu_bitmap_getvqsize(b53, 1), 512 + 15);
    EXPECT_EQ(zu_bitmap_getvqsize(b53, 4), 8192 + 2);
    EXPECT_EQ(zu_bitmap_getvqsize(b53, 3), 0);
    zu_bitmap_free(b53);

    zu_tbitmap *b55 = zu_bitmap_create("s", 5, 5, 24);
    EXPECT_EQ(zu_bitmap_getzutcsize(b55, 0), 32);
    EXPECT_EQ(zu_bitmap_getzutcsize(b55, 1), 64);
    EXPECT_EQ(zu_bitmap_getzutcsize(b55, 2), 64);
    EXPECT_EQ(zu_bitmap_getzutcsize(b55, 3), 0);
    EXPECT_EQ(zu_bitmap_getzutcsize(b55, -1), 32);
    zu_bitmap_free(b55);

    zu_tbitmap *b98 = zu_bitmap_create("s", 9, 8, 24);
    EXPECT_EQ(zu_bitmap_getdctsize(b98), 192);
    zu_bitmap_convert(b98, 32);
    data(b98)[0] = 100; // partial alpha
    EXPECT_EQ(zu_bitmap_getdctsize(b98), 256);
    EXPECT_EQ(zu_bitmap_getzutcsize(b98, -1), 6 * 16);
    zu_bitmap_free(b98);

    // A null picture has no blocks; the code book still counts.
    EXPECT_EQ(zu_bitmap_getvqsize(nullptr, 2), 2048);
    EXPECT_EQ(zu_bitmap_getzutcsize(nullptr, 0), 0);
    EXPECT_EQ(zu_bitmap_getdctsize(nullptr), 0);
}

TEST_F(BitmapCrunchTest, QuantizationIsClamped)
{
    zu_bitmap_setquantization(100);
    EXPECT_EQ(zu_bitmap_getquantization(), 64);
    zu_bitmap_setquantization(-3);
    EXPECT_EQ(zu_bitmap_getquantization(), 0);
    zu_bitmap_setquantization(10);
    EXPECT_EQ(zu_bitmap_getquantization(), 10);
}

} // namespace
