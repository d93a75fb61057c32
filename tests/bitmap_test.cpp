// Pictures: the record and its palette, the pixel value converters, and
// single pixels drawn in the twelve modes under the channel-write mask.
#include "zu_test.h"
#include "zu_testbitmap.h"

#include "zu_bitmap.h"
#include "zu_mem.h"

#include <cstring>

namespace {

// Checks pictures by what they hold: tests write pixels through the drawing calls, raw pixel calls
// or the bytes themselves, then compare the bytes, palette entries or channels read back. Most
// build small pictures by hand so that expected values can be worked out on paper, and free them
// before they end. The channel-write mask and the release counter are global, so a test that
// changes or counts on them has to restore or reset them. Packed pictures add hidden state: an
// access inside the picture unpacks it, and even a read counts as one.
class BitmapTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        // An override replaces the base fixture's setup, so it has to be called here by hand;
        // GoogleTest runs this before each test, so the install below is repeated for each one as
        // well.
        ZuDriverTest::SetUp();
        zu_bitmap_install();
    }
};

// Coordinates outside are clamped to the nearest edge instead of refused, and a packed picture is
// unpacked by the read.
Pixel read(zu_tbitmap *bm, int x, int y) { return zu_testreadpixel(bm, x, y); }

// Ask for the pointer again after a merge: the first picture then holds the second's buffer, and
// an older pointer no longer belongs to it.
uint8_t *data(zu_tbitmap *bm) { return static_cast<uint8_t *>(zu_bitmap_getpicture(bm)); }

// Record and palette ------------------------------------------------------

TEST_F(BitmapTest, CreateRoundsDepthAndSizeAndLaysDownTheDefaultPalette)
{
    // Width 0 and height -5 both become 1, 13 bits go up to 16, and the name loses its folder and
    // extension. One 16-bit pixel makes the 2 bytes checked below, and they start as zero.
    zu_tbitmap *bm = zu_bitmap_create("a/b.c", 0, -5, 13);
    ASSERT_NE(bm, nullptr);
    EXPECT_STREQ(zu_bitmap_getname(bm), "b");
    EXPECT_EQ(zu_bitmap_getsizex(bm), 1);
    EXPECT_EQ(zu_bitmap_getsizey(bm), 1);
    EXPECT_EQ(zu_bitmap_getbitpixel(bm), 16);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
    EXPECT_EQ(zu_bitmap_getsize(bm), 2);
    EXPECT_EQ(data(bm)[0] | data(bm)[1], 0);
    const tpalette *p = static_cast<const tpalette *>(zu_bitmap_getptrpalette(bm));
    EXPECT_EQ(Pixel({p->entries[255].alpha, p->entries[255].red, p->entries[255].green, p->entries[255].blue}),
              (Pixel{0, 255, 255, 255}));
    // Index 0x24 is 001 00 100, read as three bits of red, two of green and three of blue: red 1 *
    // 255 / 7 = 36, green 0, blue 4 * 255 / 7 = 145. The 3-3-2 split of the 24to8 converter would
    // give blue 0 here.
    EXPECT_EQ(Pixel({p->entries[0x24].alpha, p->entries[0x24].red, p->entries[0x24].green, p->entries[0x24].blue}),
              (Pixel{0, 36, 0, 145}));
    // The shadow holds the entry's colour as a 5-6-5 value, so white has all 16 bits set.
    EXPECT_EQ(p->shadow[255], 0xFFFF);
    zu_bitmap_free(bm);

    // A depth goes up to the next of 8, 12, 16, 24 and 32, never down; anything below 8 becomes 8
    // and anything above 32 becomes 32.
    struct {
        int bits, expected;
    } depths[] = {{-3, 8}, {8, 8}, {9, 12}, {16, 16}, {17, 24}, {25, 32}, {99, 32}};
    for (auto d : depths) {
        bm = zu_bitmap_create("x", 2, 2, d.bits);
        EXPECT_EQ(zu_bitmap_getbitpixel(bm), d.expected) << d.bits;
        zu_bitmap_free(bm);
    }
}

// Byte counts are taken in 64 bits: a picture whose bytes do not fit an
// int is refused instead of getting a wrapped, short buffer.
TEST_F(BitmapTest, PicturesTooLargeForAnIntAreRefused)
{
    EXPECT_EQ(zu_bitmap_create("big", 65536, 65536, 8), nullptr);  // 2^32 wraps to 0
    EXPECT_EQ(zu_bitmap_create("big", 40000, 40000, 32), nullptr); // 6.4e9 wraps positive
    // 65536 * 32768 is 2^31, just one more than the largest int, so this is the tightest case of
    // the limit.
    EXPECT_EQ(zu_bitmap_calculatepixelsize(65536, 32768, 8), 0);
    // Unlike create, the size calculation does not round the depth: 15 is no stored depth and
    // gives 0.
    EXPECT_EQ(zu_bitmap_calculatepixelsize(10, 10, 15), 0);
    // A 12-bit pixel takes two whole bytes, hence 10 * 10 * 2.
    EXPECT_EQ(zu_bitmap_calculatepixelsize(10, 10, 12), 200);
}

int released = 0;
void *releasedwith = nullptr;
// The callback receives only the parent object, so the count and the last object go through
// globals. They outlive a test; set the count to 0 before the step to be measured.
void release(void *parent)
{
    released++;
    releasedwith = parent;
}

TEST_F(BitmapTest, FreeCopyAndMergeKeepTheParentPairAndTheData)
{
    // Only the addresses of these two matter: they tell which parent a release was called for.
    int owner = 0, other = 0;
    zu_tbitmap *a = zu_bitmap_create("a", 2, 1, 24);
    data(a)[0] = 7;
    zu_bitmap_setparentclass(a, &owner, release);
    EXPECT_EQ(zu_bitmap_getparentclass(a), &owner);

    // A copy gets its own pixels and its own palette but no parent pair. Were the pair copied too,
    // freeing the copy would release an owner that the original still uses.
    zu_tbitmap *copy = zu_bitmap_copy(a);
    EXPECT_EQ(zu_bitmap_getparentclass(copy), nullptr);
    EXPECT_NE(zu_bitmap_getpicture(copy), zu_bitmap_getpicture(a));
    EXPECT_NE(zu_bitmap_getptrpalette(copy), zu_bitmap_getptrpalette(a));
    EXPECT_EQ(data(copy)[0], 7);
    released = 0;
    zu_bitmap_free(copy);
    EXPECT_EQ(released, 0);

    // Merge: both parents released, the first takes over the second's
    // content, the caller frees the second record's own memory only.
    zu_tbitmap *b = zu_bitmap_create("bee", 3, 4, 32);
    data(b)[5] = 9;
    zu_bitmap_setparentclass(b, &other, release);
    void *bdata = zu_bitmap_getpicture(b);
    // The count was 0 before this call, so 2 means one release for each picture. The last object
    // seen is the second's, which shows that the first parent is released first.
    zu_bitmap_merge(a, b);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(releasedwith, &other);
    EXPECT_STREQ(zu_bitmap_getname(a), "bee");
    EXPECT_EQ(zu_bitmap_getsizex(a), 3);
    EXPECT_EQ(zu_bitmap_getbitpixel(a), 32);
    EXPECT_EQ(zu_bitmap_getpicture(a), bdata);
    EXPECT_EQ(zu_bitmap_getpicture(b), bdata);
    // Both records now point to one buffer. Only the record's own memory may go here; freeing the
    // second as a whole picture would take the pixels away from the first, which are read just
    // below.
    zu_mem_dealloc(b);
    EXPECT_EQ(data(a)[5], 9);
    // The second's pair was released with it: it does not come along.
    EXPECT_EQ(zu_bitmap_getparentclass(a), nullptr);

    // Freeing calls the release callback once, with its object.
    zu_bitmap_setparentclass(a, &owner, release);
    // The merge left the count at 2.
    released = 0;
    zu_bitmap_free(a);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(releasedwith, &owner);

    zu_bitmap_merge(nullptr, nullptr);
    EXPECT_EQ(zu_bitmap_copy(nullptr), nullptr);
}

TEST_F(BitmapTest, NamesArePlainTextsCutAt511)
{
    zu_tbitmap *bm = zu_bitmap_create("x", 1, 1, 8);
    // Longer than the limit, so 511 of the 600 characters stay.
    std::string longname(600, 'n');
    zu_bitmap_setname(bm, longname.c_str());
    EXPECT_EQ(strlen(zu_bitmap_getname(bm)), 511u);
    // Create takes a path and keeps the bare name, but setname stores the text as given, extension
    // included.
    zu_bitmap_setname(bm, "plain name.tga");
    EXPECT_STREQ(zu_bitmap_getname(bm), "plain name.tga");
    EXPECT_EQ(zu_bitmap_getname(nullptr), nullptr);
    zu_bitmap_free(bm);
}

TEST_F(BitmapTest, PaletteEntriesAndShadowsMoveTogether)
{
    zu_tbitmap *bm = zu_bitmap_create("x", 1, 1, 24);
    // This points at the picture's live palette, not at a snapshot: the changes made below show
    // through it without asking again.
    const tpalette *p = static_cast<const tpalette *>(zu_bitmap_getptrpalette(bm));
    zu_bitmap_setpalette(bm, 4, 0x101, 200, 100, 50); // low 8 bits kept
    Pixel e{-1, -1, -1, -1};
    zu_bitmap_getpalette(bm, 4, &e.a, &e.r, &e.g, &e.b);
    EXPECT_EQ(e, (Pixel{1, 200, 100, 50}));
    // 200 / 8 = 25 in the red bits gives 0xC800, 100 / 4 = 25 in green gives 0x0320, and 50 / 8 =
    // 6 is blue: together 0xCB26.
    EXPECT_EQ(p->shadow[4], 0xCB26);

    // Outside 0..255: nothing set, out-parameters untouched.
    zu_bitmap_setpalette(bm, 256, 1, 2, 3, 4);
    Pixel untouched{-1, -1, -1, -1};
    zu_bitmap_getpalette(bm, -1, &untouched.a, &untouched.r, &untouched.g, &untouched.b);
    EXPECT_EQ(untouched, (Pixel{-1, -1, -1, -1}));

    tpaletteentry table[256];
    for (int i = 0; i < 256; i++)
        table[i] = {255, (uint8_t)i, 0, 0};
    // Replacing the whole table has to rebuild the shadows too: red 255 alone is 0xF800, and entry
    // 4 loses the 200 set earlier.
    zu_bitmap_setallpalette(bm, table);
    EXPECT_EQ(p->shadow[255], 0xF800);
    EXPECT_EQ(p->entries[4].red, 4);
    zu_bitmap_free(bm);
}

TEST_F(BitmapTest, ChangePaletteMovesPixelsToTheNearestEntry)
{
    zu_tbitmap *bm = zu_bitmap_create("x", 4, 1, 8);
    // Entries not named here are all zero, far enough from the colours in use that no pixel is
    // drawn to them.
    tpaletteentry table[256] = {};
    table[3] = {255, 10, 20, 30};
    table[7] = {255, 10, 20, 30};
    table[9] = {255, 200, 200, 200};
    zu_bitmap_setallpalette(bm, table);
    uint8_t px[4] = {7, 9, 7, 3};
    memcpy(data(bm), px, 4);
    // Entries 3 and 7 hold the old colour of 7: its pixels move to 3.
    zu_bitmap_changepalette(bm, 7, 255, 0, 0, 255);
    EXPECT_EQ(std::vector<int>(data(bm), data(bm) + 4), (std::vector<int>{3, 9, 3, 3}));
    const tpalette *p = static_cast<const tpalette *>(zu_bitmap_getptrpalette(bm));
    EXPECT_EQ(p->shadow[7], 0x001F);

    // Without a twin the pixels follow their entry's new colour.
    zu_bitmap_changepalette(bm, 9, 255, 190, 190, 190);
    EXPECT_EQ(data(bm)[1], 9);

    // A packed picture is unpacked first, then remapped.
    zu_bitmap_crunch(bm, 3);
    ASSERT_EQ(zu_bitmap_getcrunch(bm), 3);
    zu_bitmap_changepalette(bm, 3, 255, 200, 0, 0);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 0);
    zu_bitmap_free(bm);
}

TEST_F(BitmapTest, ChangeAllPaletteRemapsOnlyWhenTheTableDiffers)
{
    zu_tbitmap *bm = zu_bitmap_create("x", 3, 1, 8);
    tpaletteentry table[256];
    for (int i = 0; i < 256; i++)
        table[i] = {0, (uint8_t)i, (uint8_t)i, (uint8_t)i};
    zu_bitmap_setallpalette(bm, table);
    uint8_t px[3] = {0, 100, 255};
    memcpy(data(bm), px, 3);

    zu_bitmap_changeallpalette(bm, table);
    EXPECT_EQ(std::vector<int>(data(bm), data(bm) + 3), (std::vector<int>{0, 100, 255}));

    // Reversed greys, one alpha byte different: every pixel is remapped.
    tpaletteentry reversed[256];
    for (int i = 0; i < 256; i++)
        reversed[i] = {0, (uint8_t)(255 - i), (uint8_t)(255 - i), (uint8_t)(255 - i)};
    // Old white had alpha 0. Entry 0 is now off by one in alpha alone, while entry 1, grey 254, is
    // off by one in three channels, so pixel 255 still lands on 0.
    reversed[0].alpha = 1;
    zu_bitmap_changeallpalette(bm, reversed);
    // Grey g now sits at index 255 - g: 0 goes to 255, 100 to 155 and 255 to 0, so the picture
    // looks the same although each index changed.
    EXPECT_EQ(std::vector<int>(data(bm), data(bm) + 3), (std::vector<int>{255, 155, 0}));
    Pixel e;
    zu_bitmap_getpalette(bm, 0, &e.a, &e.r, &e.g, &e.b);
    EXPECT_EQ(e, (Pixel{1, 255, 255, 255}));
    zu_bitmap_free(bm);
}

// With 8 bits the palette decides: alphas all 0 or all 255 count as no alpha, while one entry that
// differs from the rest is enough. At the other depths the format alone decides.
TEST_F(BitmapTest, QuickAlphaTestLooksAtThePaletteAndTheDepth)
{
    zu_tbitmap *bm = zu_bitmap_create("x", 1, 1, 8);
    EXPECT_EQ(zu_bitmap_isalphapresentfast(bm), 0); // default palette: all 0
    tpaletteentry table[256];
    for (auto &e : table)
        e = {255, 1, 2, 3};
    zu_bitmap_setallpalette(bm, table);
    EXPECT_EQ(zu_bitmap_isalphapresentfast(bm), 0);
    zu_bitmap_setpalette(bm, 0, 0, 1, 2, 3);
    EXPECT_EQ(zu_bitmap_isalphapresentfast(bm), 1);
    zu_bitmap_setpalette(bm, 0, 128, 1, 2, 3);
    EXPECT_EQ(zu_bitmap_isalphapresentfast(bm), 1);
    zu_bitmap_free(bm);

    // These pictures are fresh, with all bytes zero, yet 12 and 32 bits answer 1: pixels are not
    // looked at, so 1 means that the format can hold alpha, not that some pixel is see-through.
    struct {
        int bits, expected;
    } depths[] = {{12, 1}, {16, 0}, {24, 0}, {32, 1}};
    for (auto d : depths) {
        bm = zu_bitmap_create("x", 1, 1, d.bits);
        EXPECT_EQ(zu_bitmap_isalphapresentfast(bm), d.expected) << d.bits;
        zu_bitmap_free(bm);
    }
    EXPECT_EQ(zu_bitmap_isalphapresentfast(nullptr), 0);
}

// Pixel value converters ------------------------------------------------

TEST_F(BitmapTest, PackersFollowTheirFormulasWithoutMasking)
{
    // In the 15-bit rows the top bit is alpha: 24to15 sets it even for black, and 32to15 leaves it
    // clear for alpha 127. Green changes between 5 and 6 bits, so 15to16 leaves its lowest bit 0
    // and white becomes 0xFFDF. 32to16 takes four bits of each channel: 8, C, 6, 3.
    struct {
        const char *name;
        int value, expected;
    } cases[] = {
        {"24to8", zu_bitmap_pixelconvert24to8(200, 100, 50), 0xCC},
        {"24to16", zu_bitmap_pixelconvert24to16(200, 100, 50), 0xCB26},
        // Blue is not masked: out of range, it reaches into green.
        {"24to16 blue", zu_bitmap_pixelconvert24to16(0, 0, 0x100), 0x20},
        {"24to16 red", zu_bitmap_pixelconvert24to16(0x1F8, 0, 0), 0xF800},
        {"24to15", zu_bitmap_pixelconvert24to15(0, 0, 0), 0x8000},
        {"15to16", zu_bitmap_pixelconvert15to16(0xFFFF), 0xFFDF},
        {"16to15", zu_bitmap_pixelconvert16to15(0x07E0), 0x83E0},
        {"32to16", zu_bitmap_pixelconvert32to16(128, 200, 100, 50), 0x8C63},
        {"32to15", zu_bitmap_pixelconvert32to15(127, 255, 255, 255), 0x7FFF},
        {"yuv24to16", zu_bitmap_pixelconvertyuv24to16(235, 128, 128), 0xEB88},
        {"yuv24to8", zu_bitmap_pixelconvertyuv24to8(235, 128, 128), 0xEA},
        {"24to16cpu", zu_bitmap_pixelconvert24to16cpu(200, 100, 50), 0xCB26},
        {"32to15cpu", zu_bitmap_pixelconvert32to15cpu(127, 255, 255, 255), 0x7FFF},
    };
    for (auto c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST_F(BitmapTest, UnpackersShiftWithoutReplicatingBits)
{
    // A three-channel converter has no alpha to write, so alpha keeps its -1 and the expected
    // pixels carry it too.
    auto three = [](void (*f)(int, int *, int *, int *), int v) {
        Pixel p{-1, -1, -1, -1};
        f(v, &p.r, &p.g, &p.b);
        return p;
    };
    auto four = [](void (*f)(int, int *, int *, int *, int *), int v) {
        Pixel p{-1, -1, -1, -1};
        f(v, &p.a, &p.r, &p.g, &p.b);
        return p;
    };
    // 110 011 00 goes back to 6 * 32 = 192, 3 * 32 = 96 and 0. The dropped bits return as zeros,
    // so white 0xFF reads 224, 224, 192 and never 255.
    EXPECT_EQ(three(zu_bitmap_pixelconvert8to24, 0xCC), (Pixel{-1, 192, 96, 0}));
    EXPECT_EQ(three(zu_bitmap_pixelconvert8to24, 0xFF), (Pixel{-1, 224, 224, 192}));
    EXPECT_EQ(three(zu_bitmap_pixelconvert16to24, 0xCB26), (Pixel{-1, 200, 100, 48}));
    EXPECT_EQ(three(zu_bitmap_pixelconvert16to24cpu, 0xFFFF), (Pixel{-1, 248, 252, 248}));
    EXPECT_EQ(three(zu_bitmap_pixelconvert15to24, 0x7FFF), (Pixel{-1, 248, 248, 248}));
    EXPECT_EQ(three(zu_bitmap_pixelconvertyuv16to24, 0xEB88), (Pixel{-1, 224, 128, 128}));
    // Here the r, g and b fields hold Y, U and V. 0xEA is 1110 10 10: Y 14 * 16 = 224, U and V 2 *
    // 64 = 128.
    EXPECT_EQ(three(zu_bitmap_pixelconvertyuv8to24, 0xEA), (Pixel{-1, 224, 128, 128}));
    // The 4444 alpha nibble fills its low bits above 8 only.
    EXPECT_EQ(four(zu_bitmap_pixelconvert16to32, 0x9000).a, 0x9F);
    // Eight itself is not filled and stays 128, the middle value, while fifteen becomes a full
    // 255. Colour nibbles get no such filling: 15 gives 240.
    EXPECT_EQ(four(zu_bitmap_pixelconvert16to32, 0x8000).a, 0x80);
    EXPECT_EQ(four(zu_bitmap_pixelconvert16to32, 0xF000).a, 0xFF);
    EXPECT_EQ(four(zu_bitmap_pixelconvert16to32cpu, 0xFFFF), (Pixel{255, 240, 240, 240}));
    // The single alpha bit stands for 128 when set, not for 255.
    EXPECT_EQ(four(zu_bitmap_pixelconvert15to32, 0x8000), (Pixel{128, 0, 0, 0}));
}

TEST_F(BitmapTest, YuvRoundTripsOfTheWorkedColours)
{
    // Y runs from 16 for black to 235 for white, and a colour without hue has U and V at 128.
    struct {
        int r, g, b, y, u, v;
    } cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 82, 90, 240}};
    for (auto c : cases) {
        int y, u, v;
        zu_bitmap_pixelconvertrgbtoyuv(c.r, c.g, c.b, &y, &u, &v);
        EXPECT_EQ(std::vector<int>({y, u, v}), std::vector<int>({c.y, c.u, c.v})) << c.r << " " << c.g << " " << c.b;
    }
    int r, g, b;
    zu_bitmap_pixelconvertyuvtorgb(235, 128, 128, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 255, 255}));
    zu_bitmap_pixelconvertyuvtorgb(16, 128, 128, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 0}));
    // Y 0 lies below black and U and V 128 below neutral: red and blue would turn negative and
    // stop at 0, while green is pushed up to 135.
    zu_bitmap_pixelconvertyuvtorgb(0, 0, 0, &r, &g, &b); // clamped
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 135, 0}));
}

// Single pixels -----------------------------------------------------------

TEST_F(BitmapTest, PixelsReadByDepthWithClampedCoordinates)
{
    zu_tbitmap *b16 = zu_bitmap_create("p", 10, 10, 16);
    data(b16)[2 * 90] = 0xFF; // pixel (0, 9): white 0xFFFF reads 248, 252, 248
    data(b16)[2 * 90 + 1] = 0xFF;
    // -5 becomes column 0 and 1000 becomes row 9, the only pixel that is not zero. The format
    // stores no alpha, so it reads 255.
    EXPECT_EQ(read(b16, -5, 1000), (Pixel{255, 248, 252, 248}));
    EXPECT_EQ(read(b16, 0, 9), (Pixel{255, 248, 252, 248}));

    zu_tbitmap *b8 = zu_bitmap_create("p", 2, 2, 8);
    zu_bitmap_setpalette(b8, 7, 10, 20, 30, 40);
    // Byte 3 of a 2 x 2 picture is pixel (1, 1), where 5, 5 is clamped to; the entry's alpha comes
    // along with its colour.
    data(b8)[3] = 7;
    EXPECT_EQ(read(b8, 5, 5), (Pixel{10, 20, 30, 40}));

    zu_tbitmap *b12 = zu_bitmap_create("p", 1, 1, 12);
    // The low byte comes first, so these two bytes are 0x1234, one nibble for each of alpha, red,
    // green and blue, and each is read times 16.
    uint8_t argb4444[2] = {0x34, 0x12};
    memcpy(data(b12), argb4444, 2);
    EXPECT_EQ(read(b12, 0, 0), (Pixel{0x10, 0x20, 0x30, 0x40}));
    zu_bitmap_free(b16);
    zu_bitmap_free(b8);
    zu_bitmap_free(b12);
}

TEST_F(BitmapTest, FlatWhiteStoredByDepth)
{
    // At 12 bits alpha reads 240: reading a pixel does not fill the nibble up to 255 as
    // pixelconvert16to32 does. An untouched pixel reads alpha 0 where alpha is stored and 255
    // where it is not.
    struct {
        int bits;
        Pixel expected;
    } cases[] = {
        {12, {240, 240, 240, 240}}, {16, {255, 248, 252, 248}}, {24, {255, 255, 255, 255}}, {32, {255, 255, 255, 255}}};
    for (auto c : cases) {
        zu_tbitmap *bm = zu_bitmap_create("p", 2, 2, c.bits);
        zu_bitmap_drawpixel(bm, 1, 1, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
        EXPECT_EQ(read(bm, 1, 1), c.expected) << c.bits;
        EXPECT_EQ(read(bm, 0, 0), (Pixel{c.bits == 12 || c.bits == 32 ? 0 : 255, 0, 0, 0})) << c.bits;
        zu_bitmap_free(bm);
    }
}

// One draw on a single 32-bit pixel. The mode may lie outside the known ones, which draws flat.
// Flat, flatadd, flatsub and flatmul ignore the factor, so 0 there still draws in full, but
// flatalpha weighs with it.
struct ModeCase {
    const char *what;
    Pixel before;
    Pixel colour;
    int mode;
    int factor; // all four draw factors
    Pixel after;
};

// Scaling is by factor / 256, cut down: 255 * 192 / 256 = 191, and 255 * 64 / 256 = 63 for
// gouradd's 163 and goursub's 37; only 255 counts as full strength. Multiplying divides by 128:
// 100 * 255 / 128 = 199. Gourmul scales the product before the limit: 200 * 255 / 128 = 398,
// halved 199.
TEST_F(BitmapTest, DrawModesCombineColourAndPixel)
{
    const ModeCase cases[] = {
        {"gour full strength is exact", {0, 0, 0, 0}, {200, 255, 100, 7}, zu_bitmap_drawgour, 255, {200, 255, 100, 7}},
        {"gour at 192", {0, 0, 0, 0}, {255, 255, 255, 255}, zu_bitmap_drawgour, 192, {191, 191, 191, 191}},
        {"flatalpha opaque replaces",
         {50, 10, 20, 30},
         {255, 200, 100, 0},
         zu_bitmap_drawflatalpha,
         255,
         {255, 200, 100, 0}},
        {"flatalpha at factor 0 keeps",
         {50, 10, 20, 30},
         {255, 200, 100, 0},
         zu_bitmap_drawflatalpha,
         0,
         {0, 10, 20, 30}},
        {"gouralpha adds the weight", {200, 0, 0, 0}, {100, 0, 0, 0}, zu_bitmap_drawgouralpha, 255, {255, 0, 0, 0}},
        {"flatbinary at 127 draws nothing", {1, 2, 3, 4}, {127, 9, 9, 9}, zu_bitmap_drawflatbinary, 255, {1, 2, 3, 4}},
        {"flatbinary at 128 draws flat", {1, 2, 3, 4}, {128, 9, 9, 9}, zu_bitmap_drawflatbinary, 255, {128, 9, 9, 9}},
        {"gourbinary scales", {1, 2, 3, 4}, {255, 255, 255, 255}, zu_bitmap_drawgourbinary, 192, {191, 191, 191, 191}},
        {"mode 12 is flat", {1, 2, 3, 4}, {5, 6, 7, 8}, 12, 0, {5, 6, 7, 8}},
        {"mode -1 is flat", {1, 2, 3, 4}, {5, 6, 7, 8}, -1, 0, {5, 6, 7, 8}},
        {"flatadd saturates", {0, 100, 0, 0}, {0, 200, 0, 0}, zu_bitmap_drawflatadd, 0, {0, 255, 0, 0}},
        {"flatsub saturates", {0, 100, 50, 0}, {0, 200, 20, 0}, zu_bitmap_drawflatsub, 0, {0, 0, 30, 0}},
        {"gouradd scales then adds", {0, 100, 0, 0}, {0, 255, 0, 0}, zu_bitmap_drawgouradd, 64, {0, 163, 0, 0}},
        {"goursub scales then subtracts", {0, 100, 0, 0}, {0, 255, 0, 0}, zu_bitmap_drawgoursub, 64, {0, 37, 0, 0}},
        {"flatmul 128 is neutral",
         {0, 100, 200, 50},
         {128, 128, 128, 128},
         zu_bitmap_drawflatmul,
         0,
         {0, 100, 200, 50}},
        {"flatmul 255 nearly doubles",
         {0, 100, 200, 50},
         {0, 255, 255, 255},
         zu_bitmap_drawflatmul,
         0,
         {0, 199, 255, 99}},
        {"gourmul at half factor", {0, 100, 200, 50}, {0, 255, 255, 255}, zu_bitmap_drawgourmul, 128, {0, 99, 199, 49}},
        {"clamped colour", {0, 0, 0, 0}, {300, -5, 256, 255}, zu_bitmap_drawflat, 0, {255, 0, 255, 255}},
    };
    for (const ModeCase &c : cases) {
        zu_tbitmap *bm = zu_bitmap_create("p", 1, 1, 32);
        // In memory a 32-bit pixel is alpha, red, green, blue, so as a raw number alpha is the
        // lowest byte.
        uint8_t px[4] = {(uint8_t)c.before.a, (uint8_t)c.before.r, (uint8_t)c.before.g, (uint8_t)c.before.b};
        memcpy(data(bm), px, 4);
        zu_bitmap_drawpixel(bm, 0, 0, c.colour.a, c.colour.r, c.colour.g, c.colour.b, c.mode, c.factor, c.factor,
                            c.factor, c.factor);
        EXPECT_EQ(read(bm, 0, 0), c.after) << c.what;
        zu_bitmap_free(bm);
    }
}

TEST_F(BitmapTest, ChannelMaskKeepsClearedChannels)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 1, 1, 32);
    uint8_t px[4] = {1, 2, 3, 4};
    memcpy(data(bm), px, 4);
    // The mask is global and would limit the drawing of later tests, so it is kept here and put
    // back at the end. The checks between use EXPECT, which goes on after a failure and so still
    // reaches that line.
    int before = zu_bitmap_getglobalflag();
    EXPECT_EQ(before, 15);
    zu_bitmap_setglobalflag(zu_globalbitmap_flagdrawred);
    zu_bitmap_drawpixel(bm, 0, 0, 200, 200, 200, 200, zu_bitmap_drawflat, 255, 255, 255, 255);
    EXPECT_EQ(read(bm, 0, 0), (Pixel{1, 200, 3, 4}));
    zu_bitmap_setglobalflag(zu_globalbitmap_flagdrawalpha | zu_globalbitmap_flagdrawblue);
    zu_bitmap_drawpixel(bm, 0, 0, 9, 9, 9, 9, zu_bitmap_drawflat, 255, 255, 255, 255);
    // Red 200 is left from the first draw and green 3 from the start: neither mask let green
    // through.
    EXPECT_EQ(read(bm, 0, 0), (Pixel{9, 200, 3, 9}));
    zu_bitmap_setglobalflag(before);
    zu_bitmap_free(bm);
}

TEST_F(BitmapTest, EightBitPicturesStoreTheFirstNearestEntry)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 2, 1, 8);
    tpaletteentry table[256];
    for (auto &e : table)
        e = {0, 0, 0, 0};
    table[3] = {255, 40, 50, 60};
    table[7] = {255, 40, 50, 60};
    table[9] = {0, 40, 50, 60}; // same colour, transparent: alpha counts
    zu_bitmap_setallpalette(bm, table);
    // Entries 3 and 7 both match exactly, and the lower index wins the tie.
    zu_bitmap_drawpixel(bm, 0, 0, 255, 40, 50, 60, zu_bitmap_drawflat, 255, 255, 255, 255);
    EXPECT_EQ(data(bm)[0], 3);
    // Entry 9 is 10 off in alpha and 1 in red; entry 3 has the same colour but is 245 off in
    // alpha, so the near-transparent pixel goes to 9.
    zu_bitmap_drawpixel(bm, 1, 0, 10, 41, 50, 60, zu_bitmap_drawflat, 255, 255, 255, 255);
    EXPECT_EQ(data(bm)[1], 9);
    zu_bitmap_free(bm);
}

TEST_F(BitmapTest, RawPixelsByDepth)
{
    // Values are cut to the pixel's width and stored low byte first. 24 bits have no room for a
    // fourth byte, so reading puts 0xFF on top whatever was given.
    struct {
        int bits, value, stored;
        std::vector<int> bytes;
    } cases[] = {{8, 0x1234, 0x34, {0x34}},
                 {12, 0x12345, 0x2345, {0x45, 0x23}},
                 {16, 0xABCD, 0xABCD, {0xCD, 0xAB}},
                 {24, 0x030201, (int)0xFF030201, {1, 2, 3}},
                 {32, (int)0x80FF0001, (int)0x80FF0001, {1, 0, 0xFF, 0x80}}};
    for (auto c : cases) {
        zu_tbitmap *bm = zu_bitmap_create("p", 3, 2, c.bits);
        zu_bitmap_setrawpixel(bm, 2, 1, c.value);
        int bytes = (int)c.bytes.size();
        // Pixel (2, 1) in a row of three is number 1 * 3 + 2 = 5.
        uint8_t *p = data(bm) + 5 * bytes;
        EXPECT_EQ(std::vector<int>(p, p + bytes), c.bytes) << c.bits;
        EXPECT_EQ(zu_bitmap_getrawpixel(bm, 2, 1), c.stored) << c.bits;
        // Outside: nothing stored, 0 read.
        zu_bitmap_setrawpixel(bm, 3, 0, c.value);
        EXPECT_EQ(zu_bitmap_getrawpixel(bm, 3, 0), 0);
        EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 0), c.bits == 24 ? (int)0xFF000000 : 0);
        zu_bitmap_free(bm);
    }
    zu_tbitmap *bm = zu_bitmap_create("p", 1, 1, 24);
    zu_bitmap_drawpixel(bm, 0, 0, 0, 1, 2, 3, zu_bitmap_drawflat, 255, 255, 255, 255);
    // Red is the lowest byte and blue the third. The alpha 0 that was drawn is lost, and 255 is
    // read in its place.
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, 0, 0), (int)(255u << 24 | 3 << 16 | 2 << 8 | 1));
    zu_bitmap_free(bm);
}

TEST_F(BitmapTest, PixelAccessUnpacksOnlyInside)
{
    zu_tbitmap *bm = zu_bitmap_create("p", 10, 10, 24);
    // Runs of seven equal bytes give the packer something to shorten.
    for (int i = 0; i < 300; i++)
        data(bm)[i] = (uint8_t)(i / 7);
    zu_bitmap_crunch(bm, 5);
    // ASSERT, because the checks below mean nothing on a picture that is not packed.
    ASSERT_EQ(zu_bitmap_getcrunch(bm), 5);
    // Writes and raw reads outside do nothing and must not cost an unpacking. Only getpixel, tried
    // below with the same -5, 1000, clamps its position, so for it no position is outside.
    zu_bitmap_drawpixel(bm, -5, 1000, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_drawpixel(bm, 10, 0, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_setrawpixel(bm, 0, 10, 0);
    EXPECT_EQ(zu_bitmap_getrawpixel(bm, -1, 0), 0);
    EXPECT_EQ(zu_bitmap_getcrunch(bm), 5);

    struct {
        const char *what;
        void (*touch)(zu_tbitmap *);
    } touches[] = {
        {"getpixel", [](zu_tbitmap *b) { read(b, -5, 1000); }},
        {"drawpixel", [](zu_tbitmap *b) { zu_bitmap_drawpixel(b, 1, 1, 0, 0, 0, 0, 0, 255, 255, 255, 255); }},
        {"setrawpixel", [](zu_tbitmap *b) { zu_bitmap_setrawpixel(b, 1, 1, 0); }},
        {"getrawpixel", [](zu_tbitmap *b) { zu_bitmap_getrawpixel(b, 1, 1); }},
    };
    for (auto t : touches) {
        // The first access unpacks for good, so each one gets a fresh copy of the packed picture,
        // and the copy has to stay packed until it is touched.
        zu_tbitmap *c = zu_bitmap_copy(bm);
        t.touch(c);
        EXPECT_EQ(zu_bitmap_getcrunch(c), 0) << t.what;
        // 10 * 10 pixels of 3 bytes: the reported size is that of the unpacked data again.
        EXPECT_EQ(zu_bitmap_getsize(c), 300) << t.what;
        zu_bitmap_free(c);
    }
    zu_bitmap_free(bm);
}

} // namespace
