// zutc blocks: the coder's worked blocks, the mode choice, alpha in both
// alpha layouts, the decoder's three-colour form, partial blocks, and
// agreement with libsquish in both directions.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"

#include <squish.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

class BitmapZutcTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
    }
};

// A 4 x 4 block of pixels given as a function of x and y.
template <typename F> void fillblock(uint8_t px[16][4], F f)
{
    for (int i = 0; i < 16; i++) {
        Pixel p = f(i & 3, i >> 2);
        px[i][0] = (uint8_t)p.a;
        px[i][1] = (uint8_t)p.r;
        px[i][2] = (uint8_t)p.g;
        px[i][3] = (uint8_t)p.b;
    }
}

TEST_F(BitmapZutcTest, CoderGivesTheWorkedBlocks)
{
    const Pixel white{255, 255, 255, 255}, black{255, 0, 0, 0};
    struct {
        const char *name;
        Pixel left, right;
        bytes expected;
    } cases[] = {
        // Equal codes move Q's green down by 4 (up would pass 255).
        {"white", white, white, {0xFF, 0xFF, 0xDF, 0xFF, 0, 0, 0, 0}},
        // Q's green rises to 4, the swap puts it first, every index is 1.
        {"black", black, black, {0x20, 0x00, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55}},
        {"black and white", black, white, {0xFF, 0xFF, 0x00, 0x00, 0x05, 0x05, 0x05, 0x05}},
    };
    for (auto &c : cases) {
        uint8_t px[16][4], block[8];
        fillblock(px, [&](int x, int) { return x < 2 ? c.left : c.right; });
        zu_bitmap_zutcencodeblock(px, 0, block);
        EXPECT_EQ(bytes(block, block + 8), c.expected) << c.name;
        uint8_t out[16][4];
        zu_bitmap_zutcdecodeblock(block, 0, out);
        for (int i = 0; i < 16; i++) {
            const Pixel &p = (i & 3) < 2 ? c.left : c.right;
            EXPECT_EQ((Pixel{out[i][0], out[i][1], out[i][2], out[i][3]}),
                      (Pixel{255, p.r & 0xF8, p.g & 0xFC, p.b & 0xF8}))
                << c.name << " " << i;
        }
    }
}

TEST_F(BitmapZutcTest, AlphaLayouts)
{
    // Mode 2: alphas 0 and 255 only give alpha0 255, alpha1 0, indices 0 and 1.
    uint8_t px[16][4], block[16], out[16][4];
    fillblock(px, [](int x, int y) { return Pixel{(x + y) & 1 ? 0 : 255, 10, 20, 30}; });
    zu_bitmap_zutcencodeblock(px, 2, block);
    EXPECT_EQ(block[0], 255);
    EXPECT_EQ(block[1], 0);
    // Pixels 0..7 alternate 0, 1 in rows 0 and 1 (row 1 starts with 1).
    uint64_t bits = 0;
    for (int j = 0; j < 6; j++)
        bits |= (uint64_t)block[2 + j] << (8 * j);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ((int)((bits >> (3 * i)) & 7), (((i & 3) + (i >> 2)) & 1)) << i;
    zu_bitmap_zutcdecodeblock(block, 2, out);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(out[i][0], px[i][0]) << i;

    // Mode 1 keeps the top nibble: 200 is stored as 12 and reads 192.
    fillblock(px, [](int x, int) { return Pixel{x == 1 ? 200 : 255, 0, 0, 0}; });
    zu_bitmap_zutcencodeblock(px, 1, block);
    EXPECT_EQ(block[0], 0xCF);
    EXPECT_EQ(block[1], 0xFF);
    zu_bitmap_zutcdecodeblock(block, 1, out);
    EXPECT_EQ(out[1][0], 192);
    EXPECT_EQ(out[0][0], 240);

    // Mode 2's six-value form (alpha0 <= alpha1): indices 6 and 7 are 0 and 255.
    uint8_t six[16] = {40, 90, 6 | 7 << 3 | 2 << 6, 0, 0, 0, 0, 0};
    zu_bitmap_zutcdecodeblock(six, 2, out);
    EXPECT_EQ(out[0][0], 0);
    EXPECT_EQ(out[1][0], 255);
    EXPECT_EQ(out[2][0], (4 * 40 + 90 + 2) / 5);
    EXPECT_EQ(out[3][0], 40);
}

TEST_F(BitmapZutcTest, DecoderThreeColourFormIsOpaque)
{
    // colour0 0x001F (blue) <= colour1 0xF800 (red): index 2 the midpoint,
    // index 3 black with full alpha. Modes 1 and 2 always use four colours.
    uint8_t block[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    uint8_t out[16][4];
    zu_bitmap_zutcdecodeblock(block + 8, 0, out);
    EXPECT_EQ((Pixel{out[0][0], out[0][1], out[0][2], out[0][3]}), (Pixel{255, 0, 0, 248}));
    EXPECT_EQ((Pixel{out[1][0], out[1][1], out[1][2], out[1][3]}), (Pixel{255, 248, 0, 0}));
    EXPECT_EQ((Pixel{out[2][0], out[2][1], out[2][2], out[2][3]}), (Pixel{255, 124, 0, 124}));
    EXPECT_EQ((Pixel{out[3][0], out[3][1], out[3][2], out[3][3]}), (Pixel{255, 0, 0, 0}));
    zu_bitmap_zutcdecodeblock(block, 1, out);
    EXPECT_EQ((Pixel{out[2][0], out[2][1], out[2][2], out[2][3]}), (Pixel{0, 83, 0, 165}));
    EXPECT_EQ((Pixel{out[3][0], out[3][1], out[3][2], out[3][3]}), (Pixel{0, 165, 0, 83}));
}

TEST_F(BitmapZutcTest, ModeChoiceAndBufferSizes)
{
    struct {
        int alpha;
        int expectedmode, blockbytes;
    } cases[] = {{255, 0, 8}, {128, 2, 16}};
    for (auto &c : cases) {
        zu_tbitmap *bm = zu_bitmap_create("p", 5, 5, 32);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 5; x++)
                zu_bitmap_drawpixel(bm, x, y, 255, 50, 60, 70, 0, 255, 255, 255, 255);
        zu_bitmap_drawpixel(bm, 4, 4, c.alpha, 50, 60, 70, 0, 255, 255, 255, 255);
        zu_bitmap_crunch(bm, 3); // the coder unpacks on first use
        bytes buffer(4 * 16 + 8, 0xEE);
        EXPECT_EQ(zu_bitmap_converttozutc(bm, buffer.data(), -1), c.expectedmode);
        EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
        for (size_t i = 4 * c.blockbytes; i < buffer.size(); i++)
            EXPECT_EQ(buffer[i], 0xEE) << c.alpha << " byte " << i;
        EXPECT_EQ(zu_bitmap_converttozutc(bm, buffer.data(), 3), 0);
        zu_bitmap_free(bm);
    }
}

// A 5 x 5 picture is four blocks; decoding writes its 25 pixels only, and
// a picture of one 565 colour per block comes back exactly.
TEST_F(BitmapZutcTest, PartialBlocksRoundTrip)
{
    auto colour = [](int x, int y) { return Pixel{255, (x / 4) * 200, 4 * (y / 4 + 3), x < 4 && y < 4 ? 248 : 8}; };
    zu_tbitmap *bm = zu_bitmap_create("p", 5, 5, 24);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) {
            Pixel p = colour(x, y);
            zu_bitmap_drawpixel(bm, x, y, p.a, p.r, p.g, p.b, 0, 255, 255, 255, 255);
        }
    bytes buffer(zu_bitmap_getzutcsize(bm, 0));
    ASSERT_EQ(buffer.size(), 32u);
    zu_bitmap_converttozutc(bm, buffer.data(), 0);
    zu_tbitmap *out = zu_bitmap_create("o", 5, 5, 32);
    zu_bitmap_convertfromzutc(out, buffer.data(), 0);
    EXPECT_EQ(zu_bitmap_getbitpixel(out), 24);
    EXPECT_EQ(zu_bitmap_getsize(out), 75);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) {
            Pixel p = colour(x, y);
            EXPECT_EQ(zu_testreadpixel(out, x, y), (Pixel{255, p.r & 0xF8, p.g, p.b})) << x << "," << y;
        }
    zu_bitmap_free(bm);
    zu_bitmap_free(out);
}

// libsquish expands 565 fields by repeating their high bits where we keep
// the low bits zero: channels at most 8 apart, DXT3 alpha its top nibble,
// and DXT1's three-colour black (transparent there) opaque here.
TEST_F(BitmapZutcTest, AgreesWithLibsquish)
{
    const int w = 16, h = 12;
    std::mt19937 random(7);
    std::vector<uint8_t> rgba(w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &rgba[(y * w + x) * 4];
            int noise = (int)(random() % 40);
            p[0] = (uint8_t)(x * 15 + noise);
            p[1] = (uint8_t)(y * 20 + noise / 2);
            p[2] = (uint8_t)((x * y * 3 + noise) & 255);
            p[3] = (uint8_t)((x + y) & 4 ? 255 : (x * 37 + y * 11) & 255);
        }
    zu_tbitmap *bm = zu_bitmap_create("p", w, h, 32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t *p = &rgba[(y * w + x) * 4];
            zu_bitmap_drawpixel(bm, x, y, p[3], p[0], p[1], p[2], 0, 255, 255, 255, 255);
        }
    struct {
        int mode, flags;
    } modes[] = {{0, squish::kDxt1}, {1, squish::kDxt3}, {2, squish::kDxt5}};
    for (auto m : modes) {
        SCOPED_TRACE(m.mode);
        auto compare = [&](zu_tbitmap *ours, const std::vector<uint8_t> &theirs, const bytes &blocks) {
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    Pixel p = zu_testreadpixel(ours, x, y);
                    const uint8_t *q = &theirs[(y * w + x) * 4];
                    int c[3] = {p.r, p.g, p.b};
                    for (int k = 0; k < 3; k++)
                        EXPECT_LE(abs(c[k] - q[k]), 8) << x << "," << y << " channel " << k;
                    const uint8_t *block = &blocks[((y / 4) * (w / 4) + x / 4) * (m.mode == 0 ? 8 : 16)];
                    if (m.mode == 0) {
                        int c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
                        int index = (block[4 + (y & 3)] >> (2 * (x & 3))) & 3;
                        EXPECT_EQ(p.a, 255);
                        EXPECT_EQ(q[3], c0 <= c1 && index == 3 ? 0 : 255) << x << "," << y;
                    } else if (m.mode == 1) {
                        EXPECT_EQ(p.a, q[3] & 0xF0) << x << "," << y;
                    } else {
                        EXPECT_LE(abs(p.a - q[3]), 8) << x << "," << y;
                    }
                }
        };
        // libsquish decodes our blocks.
        bytes ours(zu_bitmap_getzutcsize(bm, m.mode));
        ASSERT_EQ(zu_bitmap_converttozutc(bm, ours.data(), m.mode), m.mode);
        zu_tbitmap *decoded = zu_bitmap_create("d", w, h, 32);
        zu_bitmap_convertfromzutc(decoded, ours.data(), m.mode);
        std::vector<uint8_t> theirs(w * h * 4);
        squish::DecompressImage(theirs.data(), w, h, ours.data(), m.flags);
        compare(decoded, theirs, ours);
        // We decode libsquish's blocks.
        bytes blocks((size_t)squish::GetStorageRequirements(w, h, m.flags));
        ASSERT_EQ(blocks.size(), ours.size());
        squish::CompressImage(rgba.data(), w, h, blocks.data(), m.flags);
        zu_bitmap_convertfromzutc(decoded, blocks.data(), m.mode);
        squish::DecompressImage(theirs.data(), w, h, blocks.data(), m.flags);
        compare(decoded, theirs, blocks);
        zu_bitmap_free(decoded);
    }
    zu_bitmap_free(bm);
}

} // namespace
