// Pictures: depth conversion, colour reduction by code book and by YUV
// cells, colour counts, the ARGB1555 forms, resizing, and the code-book
// tables with their generator.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_mem.h"

#include <array>
#include <cstring>
#include <random>

namespace {

// Runs with the option "velkoran_dithering" set as the test asks.
class BitmapConvertTest : public ZuDriverTest {
  protected:
    // Owned by the fixture: made in SetUp, edited by dithering(), freed in TearDown.
    zu_tfield *options = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
        options = zu_field_new();
        zu_field_insertkey(options, "velkoran_dithering", "1", "bool");
        // The key is inserted before the field is handed over, so each test starts with the option
        // at 1, which is the code-book route for a conversion to 8 bits.
        zu_sys_setfield(options);
    }
    void TearDown() override
    {
        // The global field is cleared first, so that no pointer to the field outlives the free on
        // the next step.
        zu_sys_setfield(nullptr);
        zu_field_free(options);
        ZuDriverTest::TearDown();
    }
    // Edits the field already given to zu_sys_setfield and does not hand it over again; the tests
    // rely on the library reading the new value from that same field.
    void dithering(int on) { zu_field_setnamedkeyint(options, "velkoran_dithering", on); }
};

using Bytes = std::vector<int>;

// Fetches the pointer afresh on each call because crunching, converting and resizing may replace
// the buffer. On a crunched picture these are the packed bytes, not pixels.
uint8_t *data(zu_tbitmap *bm) { return static_cast<uint8_t *>(zu_bitmap_getpicture(bm)); }
// Takes its length from the picture, so comparing with a literal list checks the byte count as
// well as the values.
Bytes bytes(zu_tbitmap *bm) { return Bytes(data(bm), data(bm) + zu_bitmap_getsize(bm)); }

// Fills from the first byte on. The list may be shorter than the picture, whose other bytes then
// stay as zu_bitmap_create left them, but it must not be longer, since nothing checks the bound.
// The caller frees the picture.
zu_tbitmap *picture(int sizex, int sizey, int bits, const Bytes &pixels)
{
    zu_tbitmap *bm = zu_bitmap_create("p", sizex, sizey, bits);
    for (size_t i = 0; i < pixels.size(); i++)
        data(bm)[i] = (uint8_t)pixels[i];
    return bm;
}

Pixel entry(zu_tbitmap *bm, int i)
{
    Pixel p{};
    zu_bitmap_getpalette(bm, i, &p.a, &p.r, &p.g, &p.b);
    return p;
}

TEST_F(BitmapConvertTest, DepthConversionByTheTable)
{
    // 24-bit pixels are stored R, G, B and 32-bit ones A, R, G, B; 12- and 16-bit ones are words
    // with the low byte first. For 24 to 16, 200, 100, 50 shift down to 25, 25, 6 and pack as
    // 0xCB26, stored 0x26, 0xCB. Going back up fills the low bits with zero, so blue 50 returns as
    // 48 and 16-bit white as 248, 252, 248. Sources without alpha become opaque.
    struct {
        const char *what;
        int from;
        Bytes source;
        int to;
        Bytes expected;
    } cases[] = {
        {"16 white to 32", 16, {0xFF, 0xFF}, 32, {255, 248, 252, 248}},
        {"12 white to 32", 12, {0xFF, 0xFF}, 32, {240, 240, 240, 240}},
        {"16 blue 31 to 12", 16, {0x9F, 0xB5}, 12, {0xBF, 0xFB}},
        {"12 to 16", 12, {0x9A, 0x7B}, 16, {0x94, 0xB4}}, // R4 << 12 | G4 << 7 | B4 << 1
        {"12 to 24, alpha dropped", 12, {0x9A, 0x7B}, 24, {0xB0, 0x90, 0xA0}},
        {"24 to 12", 24, {0x12, 0x34, 0x56}, 12, {0x35, 0xF1}},
        {"24 to 16", 24, {200, 100, 50}, 16, {0x26, 0xCB}},
        {"24 to 32", 24, {1, 2, 3}, 32, {255, 1, 2, 3}},
        {"32 to 24", 32, {9, 1, 2, 3}, 24, {1, 2, 3}},
        {"32 to 16", 32, {128, 200, 100, 50}, 16, {0x26, 0xCB}},
        {"32 to 12", 32, {0x80, 0x12, 0x34, 0x56}, 12, {0x35, 0x81}},
        {"16 to 24", 16, {0x26, 0xCB}, 24, {200, 100, 48}},
    };
    for (auto &c : cases) {
        zu_tbitmap *bm = picture(1, 1, c.from, c.source);
        zu_bitmap_convert(bm, c.to);
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), c.to) << c.what;
        EXPECT_EQ(bytes(bm), c.expected) << c.what;
        zu_bitmap_free(bm);
    }

    // From 8 bits through the palette: the entry's bytes, its shadow, its
    // 4444 packing.
    struct {
        int to;
        Bytes expected;
    } fromeight[] = {{32, {0x80, 200, 100, 50}}, {24, {200, 100, 50}}, {16, {0x26, 0xCB}}, {12, {0x63, 0x8C}}};
    for (auto &c : fromeight) {
        zu_tbitmap *bm = picture(1, 1, 8, {5});
        // Entry 5 matches the single pixel's index. At 12 bits each component keeps its top
        // nibble: 0x80, 200, 100, 50 give 8, 12, 6, 3, the word 0x8C63. At 24 and 16 bits the
        // alpha is lost.
        zu_bitmap_setpalette(bm, 5, 0x80, 200, 100, 50);
        zu_bitmap_convert(bm, c.to);
        EXPECT_EQ(bytes(bm), c.expected) << c.to;
        zu_bitmap_free(bm);
    }
}

TEST_F(BitmapConvertTest, SameOrUnknownDepthChangesNothing)
{
    zu_tbitmap *bm = picture(4, 4, 24, {1, 2, 3});
    zu_bitmap_crunch(bm, 5);
    void *packed = zu_bitmap_getpicture(bm);
    zu_bitmap_convert(bm, 24); // not even unpacked
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 5);
    zu_bitmap_convert(bm, 15);
    // An unchanged pointer shows that the unknown depth 15 was turned down before any unpacking or
    // reallocation.
    EXPECT_EQ(zu_bitmap_getpicture(bm), packed);
    // A real change of depth has to unpack first, hence level 0 and 4 * 4 * 4 = 64 plain bytes.
    zu_bitmap_convert(bm, 32);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
    EXPECT_EQ(zu_bitmap_getsize(bm), 64);
    zu_bitmap_convert(nullptr, 16);
    zu_bitmap_free(bm);
}

// A new depth or size whose bytes do not fit an int leaves the picture as
// it was instead of wrapping into a short buffer.
TEST_F(BitmapConvertTest, ByteCountsBeyondAnIntAreRefused)
{
    zu_tbitmap *bm = picture(1, 1, 8, {7});
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits; 40000 * 65536 on the next call is
    // 2621440000, above the int limit of 2147483647. A zero or negative side is refused as well.
    zu_bitmap_changesize(bm, 65536, 65536);
    zu_bitmap_setsize(bm, 40000, 65536);
    zu_bitmap_setsize(bm, 0, 5);
    zu_bitmap_setsize(bm, 5, -1);
    EXPECT_EQ(zu_bitmap_getsizex(bm), 1);
    EXPECT_EQ(zu_bitmap_getsizey(bm), 1);
    EXPECT_EQ(bytes(bm), Bytes({7}));

    // A record whose pixels fit an int at 8 bits but not at 32: nothing is
    // read or allocated.
    int32_t sizex = bm->sizex, sizey = bm->sizey, size = bm->size;
    bm->sizex = 40000;
    bm->sizey = 30000;
    // 40000 * 30000 fits an int, but two bytes a pixel already make 2400000000, so 12 and 16 bits
    // must be refused like 24 and 32. The buffer still holds a single byte, so a conversion that
    // began to read would run past it.
    bm->size = 1200000000;
    void *before = zu_bitmap_getpicture(bm);
    for (int bits : {12, 16, 24, 32}) {
        zu_bitmap_convert(bm, bits);
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), 8) << bits;
    }
    zu_bitmap_converttoargb15(bm);
    zu_bitmap_changesize(bm, 65536, 40000);
    EXPECT_EQ(zu_bitmap_getpicture(bm), before);
    EXPECT_EQ(zu_bitmap_getsize(bm), 1200000000);
    // The true sizes go back before the free, so that the record agrees with its one-byte buffer
    // again.
    bm->sizex = sizex;
    bm->sizey = sizey;
    bm->size = size;
    zu_bitmap_free(bm);
}

TEST_F(BitmapConvertTest, ChangeSizeSamplesNearestFromTheLeft)
{
    zu_tbitmap *bm = picture(4, 1, 8, {10, 11, 12, 13});
    zu_bitmap_crunch(bm, 1);
    // Column x takes source column x * 4 / 3 rounded down: 0, 1, 2, so 13 is dropped. Growing to 8
    // uses x * 4 / 8, which doubles each pixel. The picture is packed beforehand to show that
    // resizing unpacks it.
    zu_bitmap_changesize(bm, 3, 1);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
    EXPECT_EQ(bytes(bm), Bytes({10, 11, 12}));
    zu_bitmap_free(bm);
    bm = picture(4, 1, 8, {10, 11, 12, 13});
    zu_bitmap_changesize(bm, 8, 1);
    EXPECT_EQ(bytes(bm), Bytes({10, 10, 11, 11, 12, 12, 13, 13}));
    EXPECT_EQ(zu_bitmap_getsize(bm), 8);
    zu_bitmap_free(bm);
}

TEST_F(BitmapConvertTest, SetSizeCropsAndExtendsFromTheCorner)
{
    zu_tbitmap *bm = picture(2, 2, 16, {1, 2, 3, 4, 5, 6, 7, 8});
    // The top row 1, 2, 3, 4 stays and one zero pixel is added on its right; the second row is
    // lost. The next call therefore finds no second row to bring back and fills it with zero.
    zu_bitmap_setsize(bm, 3, 1);
    EXPECT_EQ(zu_bitmap_getsizex(bm), 3);
    EXPECT_EQ(zu_bitmap_getsizey(bm), 1);
    EXPECT_EQ(bytes(bm), Bytes({1, 2, 3, 4, 0, 0}));
    zu_bitmap_setsize(bm, 1, 2);
    EXPECT_EQ(bytes(bm), Bytes({1, 2, 0, 0}));
    zu_bitmap_free(bm);
}

TEST_F(BitmapConvertTest, ArgbFifteenForms)
{
    // Alpha sits in bit 15, red from bit 10, green from bit 5, blue from bit 0. A 4-bit component
    // is doubled to five bits, so red 7 lands as 7 << 11. An 8-bit one is shifted down by 3: 0x08,
    // 0x10, 0x18 give 1, 2, 3. Alpha keeps just its top bit, so 0x7F counts as clear and 0x80 as
    // set.
    struct {
        int from;
        Bytes source;
        int expected;
    } cases[] = {
        {12, {0x9A, 0xF7}, 0x8000 | 7 << 11 | 9 << 6 | 10 << 1},
        {16, {0xFF, 0xFF}, 0xFFFF},
        {16, {0xE0, 0x07}, 0x83E0}, // green's top five bits
        {24, {0x08, 0x10, 0x18}, 0x8000 | 1 << 10 | 2 << 5 | 3},
        {32, {0x7F, 0x08, 0x10, 0x18}, 1 << 10 | 2 << 5 | 3},
        {32, {0x80, 0, 0, 0}, 0x8000},
    };
    for (auto &c : cases) {
        zu_tbitmap *bm = picture(1, 1, c.from, c.source);
        zu_bitmap_converttoargb15(bm);
        // The depth reads 16 just as for RGB565, so it cannot tell the two layouts apart; the
        // caller has to know which one the pixels hold.
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), 16);
        EXPECT_EQ(data(bm)[0] | data(bm)[1] << 8, c.expected) << c.from;
        zu_bitmap_free(bm);
    }
    zu_tbitmap *bm = picture(1, 1, 8, {3});
    zu_bitmap_setpalette(bm, 3, 0x80, 0x08, 0x10, 0x18);
    zu_bitmap_converttoargb15(bm);
    EXPECT_EQ(data(bm)[0] | data(bm)[1] << 8, 0x8000 | 1 << 10 | 2 << 5 | 3);
    zu_bitmap_free(bm);

    // The words are 0x8000 and 0x7FFF. A set alpha bit comes back as 128, not 255, and a full
    // component of 31 as 31 << 3 = 248.
    bm = picture(2, 1, 16, {0x00, 0x80, 0xFF, 0x7F});
    zu_bitmap_convertfromargb15(bm);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 32);
    EXPECT_EQ(bytes(bm), Bytes({128, 0, 0, 0, 0, 248, 248, 248}));
    zu_bitmap_convertfromargb15(bm); // 32 bits: left alone
    EXPECT_EQ(zu_bitmap_getsize(bm), 8);
    zu_bitmap_free(bm);
}

TEST_F(BitmapConvertTest, ColourCountsByDepth)
{
    // At 8 bits the count is of distinct palette entries, not of colours in use: this picture has
    // one pixel and still counts 256.
    zu_tbitmap *bm = zu_bitmap_create("p", 1, 1, 8);
    EXPECT_EQ(zu_bitmap_getnbcolor(bm), 256); // the default palette
    zu_bitmap_setpalette(bm, 1, 0, 0, 0, 0);  // now equal to entry 0
    EXPECT_EQ(zu_bitmap_getnbcolor(bm), 255);
    zu_bitmap_free(bm);

    // At 32 bits alpha is part of the colour: 1, 2, 3, 4 and 2, 2, 3, 4 differ in nothing else and
    // count as two.
    struct {
        int bits;
        Bytes pixels;
        int expected;
    } cases[] = {
        {12, {1, 2, 1, 2, 3, 4, 0, 0}, 3},
        {16, {1, 2, 1, 2, 1, 2, 1, 2}, 1},
        {24, {1, 2, 3, 1, 2, 3, 3, 2, 1, 0, 0, 0}, 3},
        {32, {1, 2, 3, 4, 2, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 5}, 3},
    };
    for (auto &c : cases) {
        bm = picture(4, 1, c.bits, c.pixels);
        // Packed first, so the right count also shows that the pixels were unpacked before
        // counting.
        zu_bitmap_crunch(bm, 2);
        EXPECT_EQ(zu_bitmap_getnbcolor(bm), c.expected) << c.bits;
        zu_bitmap_free(bm);
    }
    EXPECT_EQ(zu_bitmap_getnbcolor(nullptr), 0);
}

// With the option off, eight bits come from YUV cells: palette entries in
// the order the colours first appear from the bottom row up, each taken to
// YUV and back; cells never used read (0, 0, 135, 0).
TEST_F(BitmapConvertTest, FastReductionOrdersColoursByFirstAppearance)
{
    dithering(0);
    // Rows top to bottom: red, green / blue, white.
    zu_tbitmap *bm = picture(2, 2, 24, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    zu_bitmap_convert(bm, 8);
    ASSERT_EQ(zu_bitmap_getbitpixel(bm), 8);
    // The bottom row is met first, so blue is 0 and white 1, then red 2 and green 3 from the top
    // row; the picture itself keeps its rows in place.
    EXPECT_EQ(bytes(bm), Bytes({2, 3, 0, 1}));
    const int colours[4][3] = {{0, 0, 255}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
    for (int i = 0; i < 4; i++) {
        int y, u, v, r, g, b;
        // The expected entry goes through the library's own two conversions, because the trip to
        // YUV and back need not return the exact colour.
        zu_bitmap_pixelconvertrgbtoyuv(colours[i][0], colours[i][1], colours[i][2], &y, &u, &v);
        zu_bitmap_pixelconvertyuvtorgb(y, u, v, &r, &g, &b);
        EXPECT_EQ(entry(bm, i), (Pixel{255, r, g, b})) << i;
    }
    for (int i = 4; i < 256; i++)
        EXPECT_EQ(entry(bm, i), (Pixel{0, 0, 135, 0})) << i;
    zu_bitmap_free(bm);
}

// Past 256 cells, pixels join the nearest cell and alike cells merge: a
// gradient of more colours than cells still maps pixels near their own
// colour, not onto a few cells.
TEST_F(BitmapConvertTest, FastReductionOfManyColoursStaysClose)
{
    dithering(0);
    // Red follows the column and green the row, so all 4096 pixels differ, sixteen times as many
    // colours as the palette holds.
    zu_tbitmap *bm = zu_bitmap_create("g", 64, 64, 32);
    for (int i = 0; i < 64 * 64; i++) {
        uint8_t *p = data(bm) + 4 * i;
        p[0] = 255;
        p[1] = (uint8_t)(i % 64 * 4);
        p[2] = (uint8_t)(i / 64 * 4);
        p[3] = (uint8_t)((i % 64 + i / 64) * 2);
    }
    // The reduction overwrites the picture in place, so the error has to be measured against a
    // copy taken before it.
    zu_tbitmap *original = zu_bitmap_copy(bm);
    zu_bitmap_fastconvert8(bm);
    ASSERT_EQ(zu_bitmap_getbitpixel(bm), 8);
    int64_t error = 0;
    for (int i = 0; i < 64 * 64; i++) {
        Pixel e = entry(bm, data(bm)[i]);
        const uint8_t *o = data(original) + 4 * i;
        error += (e.r - o[1]) * (e.r - o[1]) + (e.g - o[2]) * (e.g - o[2]) + (e.b - o[3]) * (e.b - o[3]);
    }
    // The limit on the mean squared error is 3072. Mapping the whole gradient to its one average
    // colour would give about 5460 + 5460 + 2730 = 13650, so a collapse onto a few cells fails
    // here.
    EXPECT_LT(error / (64 * 64), 3 * 32 * 32); // within 32 a channel on average
    zu_bitmap_free(bm);
    zu_bitmap_free(original);
}

TEST_F(BitmapConvertTest, CodeBookReductionMakesThePalette)
{
    // Greys 0, 10, 100, 110: seeds 0 and 110, then one mean each.
    zu_tbitmap *bm = picture(4, 1, 24, {0, 0, 0, 10, 10, 10, 100, 100, 100, 110, 110, 110});
    // 10 is nearer to 0 and 100 nearer to 110, so the means are (0 + 10) / 2 = 5 and (100 + 110) /
    // 2 = 105. Entries made from pixels get alpha 255.
    zu_bitmap_limitcolor(bm, 2);
    ASSERT_EQ(zu_bitmap_getbitpixel(bm), 8);
    EXPECT_EQ(bytes(bm), Bytes({0, 0, 1, 1}));
    EXPECT_EQ(entry(bm, 0), (Pixel{255, 5, 5, 5}));
    EXPECT_EQ(entry(bm, 1), (Pixel{255, 105, 105, 105}));
    // Entries past the colour count keep what they had (the default).
    EXPECT_EQ(entry(bm, 255), (Pixel{0, 255, 255, 255}));
    zu_bitmap_free(bm);

    // Greys 100, 0, 200: both ends are as far from the first seed; the
    // first of them becomes the second seed, and 200 joins 100.
    bm = picture(3, 1, 24, {100, 100, 100, 0, 0, 0, 200, 200, 200});
    // The mean of 100 and 200 is 150. In the second assignment 100 is 50 away from it and 100 away
    // from 0, so the indices stand.
    zu_bitmap_limitcolor(bm, 2);
    EXPECT_EQ(bytes(bm), Bytes({0, 1, 0}));
    EXPECT_EQ(entry(bm, 0), (Pixel{255, 150, 150, 150}));
    EXPECT_EQ(entry(bm, 1), (Pixel{255, 0, 0, 0}));
    zu_bitmap_free(bm);

    // Fewer colours than entries: exact entries, the rest zero.
    bm = picture(3, 1, 24, {1, 2, 3, 200, 100, 0, 1, 2, 3});
    // With the option on, this conversion takes the code-book route and rewrites the whole
    // palette, so unused entries become zero instead of keeping the default as they do past a
    // smaller limit.
    zu_bitmap_convert(bm, 8);
    EXPECT_EQ(bytes(bm), Bytes({0, 1, 0}));
    EXPECT_EQ(entry(bm, 0), (Pixel{255, 1, 2, 3}));
    EXPECT_EQ(entry(bm, 1), (Pixel{255, 200, 100, 0}));
    EXPECT_EQ(entry(bm, 2), (Pixel{0, 0, 0, 0}));
    const tpalette *p = static_cast<const tpalette *>(zu_bitmap_getptrpalette(bm));
    // The shadow holds each entry packed to 16 bits and must follow the palette; 200, 100, 0 packs
    // as 0xCB20.
    EXPECT_EQ(p->shadow[1], zu_bitmap_pixelconvert24to16(200, 100, 0));
    zu_bitmap_free(bm);
}

TEST_F(BitmapConvertTest, LimitColourBounds)
{
    zu_tbitmap *bm = picture(3, 1, 24, {0, 0, 0, 128, 128, 128, 255, 255, 255});
    // More than 256 colours cannot be indexed by a byte, and the picture is left at 24 bits.
    zu_bitmap_limitcolor(bm, 300);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 24);
    zu_bitmap_limitcolor(bm, 1); // counts as 2
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 8);
    // The seeds are 0 and 255; 128 is 128 from the first and 127 from the second, so it joins the
    // second.
    EXPECT_EQ(bytes(bm), Bytes({0, 1, 1}));
    // An 8-bit picture is reduced through its palette.
    zu_bitmap_setpalette(bm, 2, 9, 9, 9, 9);
    // The pixels use two colours, so of the 16 entries rewritten, 2 to 15 become zero and the 9s
    // set above vanish. Entry 16 is the first one out of reach.
    zu_bitmap_limitcolor(bm, 16);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 8);
    EXPECT_EQ(entry(bm, 2), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(entry(bm, 16), (Pixel{0, 0, 170, 0})); // default entry 16 kept
    zu_bitmap_free(bm);
}

// Code-book tables -------------------------------------------------------

TEST_F(BitmapConvertTest, VqTablesHoldBlocksOfTheirSize)
{
    // A block size of 3 is not available and gives 2.
    zu_tbitmapvqtable *t = zu_bitmap_newvqtable(3);
    EXPECT_EQ(t->blocksize, 2);
    zu_bitmap_freevqtable(t);
    t = zu_bitmap_newvqtable(4);
    EXPECT_EQ(t->blocksize, 4);
    zu_bitmap_addvqblock(t, 2);
    // Adding zero blocks is allowed and leaves the count at 2.
    zu_bitmap_addvqblock(t, 0);
    EXPECT_EQ(zu_bitmap_getvqnbblock(t), 2);
    // 0x101 does not fit a byte and reads back as its low eight bits, 1.
    zu_bitmap_setvqcolor(t, 1, 3, 3, 0x101, 2, 3, 4);
    zu_bitmap_setvqcolor(t, 1, 4, 0, 9, 9, 9, 9); // outside: ignored
    Pixel c{-1, -1, -1, -1};
    zu_bitmap_getvqcolor(t, 1, 3, 3, &c.a, &c.r, &c.g, &c.b);
    EXPECT_EQ(c, (Pixel{1, 2, 3, 4}));
    // A block past the end, a column outside the block and a negative block. Presetting -1 shows
    // that the getter writes zeros to its outputs rather than leaving them alone.
    for (auto at : {std::vector<int>{2, 0, 0}, std::vector<int>{1, 4, 0}, std::vector<int>{-1, 0, 0}}) {
        c = {-1, -1, -1, -1};
        zu_bitmap_getvqcolor(t, at[0], at[1], at[2], &c.a, &c.r, &c.g, &c.b);
        EXPECT_EQ(c, (Pixel{0, 0, 0, 0}));
    }
    EXPECT_EQ(zu_bitmap_getvqindex(t, 5), 0);
    EXPECT_EQ(zu_bitmap_getvqnbblock(nullptr), 0);
    zu_bitmap_freevqtable(t);
    zu_bitmap_freevqtable(nullptr);
}

TEST_F(BitmapConvertTest, GeneratorComparesRowSums)
{
    // Red 0 | 255 and 255 | 0 in both rows: equal row sums, distance 0.
    zu_tbitmapvqtable *data = zu_bitmap_newvqtable(2), *book = zu_bitmap_newvqtable(2);
    zu_bitmap_addvqblock(data, 2);
    for (int y = 0; y < 2; y++) {
        zu_bitmap_setvqcolor(data, 0, 1, y, 0, 255, 0, 0);
        zu_bitmap_setvqcolor(data, 1, 0, y, 0, 255, 0, 0);
    }
    // Four code blocks are asked for, but no data block lies at a distance above 0 from the first
    // seed, so there is no second one. On a tie the lowest index wins, which puts both blocks on
    // 0.
    zu_bitmap_generatevq(data, book, 4);
    EXPECT_EQ(zu_bitmap_getvqnbblock(book), 4);
    EXPECT_EQ(zu_bitmap_getvqindex(data, 0), 0);
    EXPECT_EQ(zu_bitmap_getvqindex(data, 1), 0);
    // Seeding stopped: blocks 1 to 3 stay zero.
    Pixel c{-1, -1, -1, -1};
    zu_bitmap_getvqcolor(book, 1, 0, 0, &c.a, &c.r, &c.g, &c.b);
    EXPECT_EQ(c, (Pixel{0, 0, 0, 0}));
    // Block 0 is the mean of the two: 127 everywhere.
    zu_bitmap_getvqcolor(book, 0, 1, 1, &c.a, &c.r, &c.g, &c.b);
    // Each position averages 0 and 255, and the integer division cuts 127.5 to 127. The mean is
    // taken position by position, although the distance looks at row sums.
    EXPECT_EQ(c, (Pixel{0, 127, 0, 0}));
    zu_bitmap_freevqtable(data);
    zu_bitmap_freevqtable(book);
}

// Without a data block, or asked for no code block, the generator leaves
// both tables as they are.
TEST_F(BitmapConvertTest, GeneratorWithNothingToDoLeavesTheTables)
{
    zu_tbitmapvqtable *data = zu_bitmap_newvqtable(1), *book = zu_bitmap_newvqtable(1);
    zu_bitmap_addvqblock(book, 3);
    zu_bitmap_setvqcolor(book, 0, 0, 0, 1, 2, 3, 4);
    zu_bitmap_generatevq(data, book, 256);
    EXPECT_EQ(zu_bitmap_getvqnbblock(book), 3);
    // Data is present from here on, so the calls below test the count and the null tables, not the
    // empty table again.
    zu_bitmap_addvqblock(data, 2);
    zu_bitmap_generatevq(data, book, 0);
    zu_bitmap_generatevq(data, book, -4);
    zu_bitmap_generatevq(data, nullptr, 4);
    zu_bitmap_generatevq(nullptr, book, 4);
    EXPECT_EQ(zu_bitmap_getvqnbblock(book), 3);
    Pixel c{};
    zu_bitmap_getvqcolor(book, 0, 0, 0, &c.a, &c.r, &c.g, &c.b);
    EXPECT_EQ(c, (Pixel{1, 2, 3, 4}));
    zu_bitmap_freevqtable(data);
    zu_bitmap_freevqtable(book);
}

// The generator step by step as written, on plain vectors: a farthest-
// point seed, assignment, one mean, assignment again.
struct RefBlock {
    // Room for 4 x 4 pixels of four channels. Smaller blocks use the front part and leave the rest
    // zero.
    std::array<int, 64> c{};
    // Used twice: while seeding it holds the distance to the nearest seed so far, afterwards the
    // number of the chosen code block.
    int index = 0;
};

// Signed differences are added along a row before the absolute value is taken, so opposite ones
// cancel: 0, 255 against 255, 0 gives 255 - 255 = 0. At size 1 it is the plain sum of absolute
// channel differences.
int refdistance(const RefBlock &a, const RefBlock &b, int size)
{
    int total = 0;
    for (int y = 0; y < size; y++)
        for (int ch = 0; ch < 4; ch++) {
            int sum = 0;
            for (int x = 0; x < size; x++)
                sum += b.c[(x + y * size) * 4 + ch] - a.c[(x + y * size) * 4 + ch];
            total += std::abs(sum);
        }
    return total;
}

// Both vectors must hold at least one block, as element 0 of each is read at once. The first data
// block is the first seed.
void refgenerate(std::vector<RefBlock> &d, std::vector<RefBlock> &book, int size)
{
    int n = (int)book.size();
    book[0].c = d[0].c;
    for (auto &b : d)
        b.index = refdistance(b, book[0], size);
    for (int m = 1; m < n; m++) {
        int far = -1, max = 0;
        for (int k = 0; k < (int)d.size(); k++) {
            // Comparing with the newest seed is enough, because index already holds the minimum
            // over the earlier ones.
            d[k].index = std::min(d[k].index, refdistance(d[k], book[m - 1], size));
            // The strict comparison keeps the first of equally far blocks, and with max starting
            // at 0 a block equal to a seed can't be picked.
            if (d[k].index > max) max = d[k].index, far = k;
        }
        // Each data block is at distance 0 from some seed. The remaining code blocks stay zero but
        // still take part in the assignment.
        if (far < 0) break;
        book[m].c = d[far].c;
    }
    auto assign = [&] {
        for (auto &b : d) {
            int best = 0;
            // Strictly less, so ties go to the lowest code block.
            for (int i = 1; i < n; i++)
                if (refdistance(b, book[i], size) < refdistance(b, book[best], size)) best = i;
            b.index = best;
        }
    };
    assign();
    for (int i = 0; i < n; i++) {
        std::array<int64_t, 64> sum{};
        int count = 0;
        for (auto &b : d)
            if (b.index == i) {
                count++;
                for (int j = 0; j < 64; j++)
                    sum[j] += b.c[j];
            }
        // A code block that no data chose keeps its seed or its zeros; the count test also
        // prevents a division by zero.
        for (int j = 0; count > 0 && j < 64; j++)
            book[i].c[j] = (int)(sum[j] / count);
    }
    // The means have moved the code blocks, so the indices are taken again to fit the final book;
    // the means are not computed a second time.
    assign();
}

TEST_F(BitmapConvertTest, GeneratorMatchesTheStepsAsWritten)
{
    // Few levels put the values on a coarse grid, 8 levels giving multiples of 32, so equal
    // distances are common and the tie rules get tested. The case with 300 code blocks goes beyond
    // what a byte can index.
    struct {
        int size, nbdata, nbvq, levels;
    } cases[] = {{1, 3000, 256, 256}, {1, 500, 16, 8}, {1, 700, 300, 64}, {2, 400, 32, 256}, {4, 120, 9, 4}};
    // A fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (auto &c : cases) {
        zu_tbitmapvqtable *data = zu_bitmap_newvqtable(c.size), *book = zu_bitmap_newvqtable(c.size);
        zu_bitmap_addvqblock(data, c.nbdata);
        std::vector<RefBlock> ref((size_t)c.nbdata), refbook((size_t)c.nbvq);
        for (int k = 0; k < c.nbdata; k++)
            for (int p = 0; p < c.size * c.size; p++) {
                int v[4];
                for (int ch = 0; ch < 4; ch++) {
                    v[ch] = (int)(rng() % (unsigned)c.levels) * (256 / c.levels);
                    ref[(size_t)k].c[p * 4 + ch] = v[ch];
                }
                zu_bitmap_setvqcolor(data, k, p % c.size, p / c.size, v[0], v[1], v[2], v[3]);
            }
        // The book starts empty; the generator itself gives it nbvq blocks, while refbook was
        // sized by hand above.
        zu_bitmap_generatevq(data, book, c.nbvq);
        refgenerate(ref, refbook, c.size);
        // Indices are compared exactly, not by closeness, so a different tie choice or rounding in
        // the generator fails here or in the block check below.
        for (int k = 0; k < c.nbdata; k++)
            ASSERT_EQ(zu_bitmap_getvqindex(data, k), ref[(size_t)k].index) << c.size << " " << c.nbvq << " " << k;
        for (int i = 0; i < c.nbvq; i++)
            for (int p = 0; p < c.size * c.size; p++) {
                Pixel got{};
                zu_bitmap_getvqcolor(book, i, p % c.size, p / c.size, &got.a, &got.r, &got.g, &got.b);
                const int *e = &refbook[(size_t)i].c[p * 4];
                ASSERT_EQ(got, (Pixel{e[0], e[1], e[2], e[3]})) << c.size << " " << c.nbvq << " block " << i;
            }
        zu_bitmap_freevqtable(data);
        zu_bitmap_freevqtable(book);
    }
}

} // namespace
