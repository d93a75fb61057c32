// The toolkit's font table (the four faces of the in-program pack, the
// width rule of inserted fonts, size queries) and text drawn in pictures
// with it.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace {

// Serves the built-in font pack from memory, then checks the toolkit's shared font table,
// ptr_twinbox, and the text drawn from it. SetUp registers the buffer as a file before opening it
// as a pack; TearDown empties the font table first and then takes the pack down. Apart from the
// test that loads the pack, the tests insert sheets of 8 x 12 cells as faces and compare widths or
// pixels with values worked out separately. An inserted sheet is not freed by the test that made
// it.
class WinboxFontTest : public ZuDriverTest {
  protected:
    zu_tfilevirtual *pack = nullptr;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_bitmap_install();
        zu_filevirtual_install();
        // The name is the key that the insert below opens and that TearDown removes, so all of
        // these must agree.
        zu_filememory_directinstall("velkoran_filebuffer.dsk", zu_velkoran_getfilebufferpointer(),
                                    zu_velkoran_getfilebuffersize());
        pack = zu_filevirtual_insert("velkoran_filebuffer.dsk", 0);
    }
    void TearDown() override
    {
        zu_winbox_uninstall();
        zu_filevirtual_delete(pack);
        zu_filememory_uninstall("velkoran_filebuffer.dsk");
        zu_filevirtual_uninstall();
        ZuDriverTest::TearDown();
    }
};

// A 32-bit sheet of 8 x 12 cells, 8 per row; glyph g lit (white, opaque) in
// the single pixel (g % 8, g / 8) of its cell, so every glyph differs.
zu_tbitmap *markersheet()
{
    // 8 columns by 12 rows give 96 glyphs, codes 32 to 127. For 'a', g is 97 - 32 = 65, so its
    // cell starts at (8, 96) and the lit pixel is (9, 104). The last glyph, 95, uses (7, 11),
    // still inside its cell.
    zu_tbitmap *bm = zu_bitmap_create("markers", 64, 144, 32);
    for (int g = 0; g < 96; g++)
        zu_bitmap_drawpixel(bm, g % 8 * 8 + g % 8, g / 8 * 12 + g / 8, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    return bm;
}

// Copies the raw picture memory, so a snapshot keeps its content when the picture is drawn on
// later.
std::vector<uint8_t> bytes(zu_tbitmap *bm)
{
    const uint8_t *p = static_cast<const uint8_t *>(zu_bitmap_getpicture(bm));
    return std::vector<uint8_t>(p, p + zu_bitmap_getsize(bm));
}

std::set<std::pair<int, int>> litpixels(zu_tbitmap *bm)
{
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < zu_bitmap_getsizey(bm); y++)
        for (int x = 0; x < zu_bitmap_getsizex(bm); x++) {
            int a = 0, r, g, b;
            zu_bitmap_getpixel(bm, x, y, &a, &r, &g, &b);
            if (a != 0) lit.insert({x, y});
        }
    return lit;
}

TEST_F(WinboxFontTest, InstallLoadsTheFourFacesOfThePack)
{
    zu_winbox_uninstall(); // installed by the fixture before the pack was there
    zu_winbox_install();
    ASSERT_EQ(ptr_twinbox.nbfont, 4);
    // Each row is cell width, cell height and face type; the third face alone has type 1.
    const int sizes[4][3] = {{4, 6, 0}, {8, 12, 0}, {8, 12, 1}, {8, 12, 0}};
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(zu_winbox_getfontsizex(f), sizes[f][0]) << f;
        EXPECT_EQ(zu_winbox_getfontsizey(f), sizes[f][1]) << f;
        EXPECT_EQ(zu_winbox_getfonttype(f), sizes[f][2]) << f;
        EXPECT_EQ(zu_bitmap_getbitpixel(ptr_twinbox.ptrfont[f].bitmap), 8) << f;
        EXPECT_EQ(zu_bitmap_getcrunch(ptr_twinbox.ptrfont[f].bitmap), 0) << f;
    }
    EXPECT_EQ(zu_winbox_getfontcellsize(zu_winboxfont_medium0, 'i'), 8);
    // The proportional face is narrower on a thin letter than on a wide one,
    // and its space, an empty cell, is a whole cell.
    EXPECT_LT(zu_winbox_getfontcellsize(zu_winboxfont_proportional0, 'i'),
              zu_winbox_getfontcellsize(zu_winboxfont_proportional0, 'M'));
    EXPECT_EQ(zu_winbox_getfontcellsize(zu_winboxfont_proportional0, ' '), 8);
    zu_winbox_uninstall();
    EXPECT_EQ(ptr_twinbox.nbfont, 0);
    EXPECT_EQ(zu_winbox_getfontsizex(0), 0);
}

TEST_F(WinboxFontTest, InsertMeasuresProportionalGlyphsAndRefusesBadSheets)
{
    zu_tbitmap *sheet = zu_bitmap_create("p", 64, 144, 32);
    // 'A' lit in column 4, 'B' in column 7, 'C' in columns 0 and 2.
    auto lit = [&](int code, int x) {
        int g = code - 32;
        zu_bitmap_drawpixel(sheet, g % 8 * 8 + x, g / 8 * 12 + 5, 255, 9, 9, 9, 0, 255, 255, 255, 255);
    };
    lit('A', 4), lit('B', 7), lit('C', 0), lit('C', 2);
    zu_tbitmap *copy = zu_bitmap_copy(sheet);
    int prop = zu_winbox_insertfont(sheet, 8, 12, zu_winboxfont_typeproportional);
    int fixed = zu_winbox_insertfont(copy, 8, 12, zu_winboxfont_typemonospaced);
    // The fixture's toolkit was installed without the pack, so the table starts empty and the
    // indices are 0 and 1.
    ASSERT_EQ(prop, 0);
    ASSERT_EQ(fixed, 1);
    // The proportional widths equal the rightmost lit column plus 3, capped at the cell width: 'A'
    // gives 4 + 3 = 7, 'B' gives 10 cut to 8, 'C' gives 2 + 3 = 5. An empty cell and codes outside
    // the sheet, here 200 and -5, count as a whole cell.
    const struct {
        int code, prop, fixed;
    } cases[] = {{'A', 7, 8}, {'B', 8, 8}, {'C', 5, 8}, {' ', 8, 8}, {200, 8, 8}, {-5, 8, 8}};
    for (auto &c : cases) {
        EXPECT_EQ(zu_winbox_getfontcellsize(prop, c.code), c.prop) << c.code;
        EXPECT_EQ(zu_winbox_getfontcellsize(fixed, c.code), c.fixed) << c.code;
    }
    EXPECT_EQ(zu_winbox_getfonttextsize(fixed, "ab"), 16);
    // The line feed takes a whole cell instead of ending the measurement, which makes 20.
    EXPECT_EQ(zu_winbox_getfonttextsize(prop, "AC\n"), 7 + 5 + 8);
    EXPECT_EQ(zu_winbox_getfonttextsize(prop, nullptr), 0);
    EXPECT_EQ(zu_winbox_getfonttextsize(2, "ab"), 0);
    EXPECT_EQ(zu_winbox_getfontcellsize(-1, 'a'), 0);
    // 599 characters and a terminator: measuring stops after 512, giving 4096 and not 4792.
    std::vector<char> longtext(600, 'x');
    longtext.back() = 0;
    EXPECT_EQ(zu_winbox_getfonttextsize(fixed, longtext.data()), 512 * 8);

    // Nothing is added for a null sheet or a cell the sheet cannot hold.
    EXPECT_EQ(zu_winbox_insertfont(nullptr, 8, 12, 0), -1);
    EXPECT_EQ(zu_winbox_insertfont(zu_bitmap_create("z", 8, 8, 8), 0, 8, 0), -1);
    EXPECT_EQ(zu_winbox_insertfont(zu_bitmap_create("z", 8, 8, 8), 9, 8, 0), -1);
    EXPECT_EQ(ptr_twinbox.nbfont, 2);
}

// "a", a line feed and "b": the feed prints as '.', each one cell further.
TEST_F(WinboxFontTest, TextPrintsControlBytesAsDotsOneCellApart)
{
    int font = zu_winbox_insertfont(markersheet(), 8, 12, zu_winboxfont_typemonospaced);
    // Gives the place where a glyph's single pixel lands when its cell is drawn at x, y: 'a' at
    // (3, 2) lights (3 + 1, 2 + 8), so (4, 10).
    auto marker = [](int x, int y, int code) {
        int g = code - 32;
        return std::pair<int, int>{x + g % 8, y + g / 8};
    };
    // The literal is split after \xff because the b would otherwise be read as another hex digit.
    // The negative positions make the picture's edge cut cells.
    const struct {
        const char *text;
        int x, y;
    } cases[] = {{"a\nb", 3, 2},
                 {"a\xff"
                  "b",
                  3, 2},
                 {"a.b", -8, 2},
                 {"a\x7f", 3, -5}};
    for (auto &c : cases) {
        zu_tbitmap *target = zu_bitmap_create("t", 40, 20, 32);
        zu_bitmap_drawtext(target, c.x, c.y, c.text, font, zu_bitmap_drawflat, 255, 255, 255, 255);
        std::set<std::pair<int, int>> expect;
        for (int i = 0; c.text[i] != 0; i++) {
            // The signed cast turns 0xff into -1 even where plain char is unsigned, so it falls
            // below 32 and is expected as a dot; 0x7f stays 127, the sheet's last cell.
            int code = (signed char)c.text[i] < 32 ? '.' : (signed char)c.text[i];
            auto p = marker(c.x + 8 * i, c.y, code);
            if (p.first >= 0 && p.first < 40 && p.second >= 0 && p.second < 20) expect.insert(p);
        }
        EXPECT_EQ(litpixels(target), expect) << c.text << " at " << c.x << ", " << c.y;
        zu_bitmap_free(target);
    }
}

// Each character is the block drawer's cell in the caller's mode, for every
// depth, and the proportional advance is the measured width.
TEST_F(WinboxFontTest, TextDrawsCellsLikeTheBlockDrawerInEveryModeAndDepth)
{
    zu_tbitmap *sheet = markersheet();
    zu_bitmap_drawbox(sheet, 0, 0, 64, 144, 0, 30, 60, 90, zu_bitmap_drawflatadd, 255, 255, 255, 255);
    int fixed = zu_winbox_insertfont(zu_bitmap_copy(sheet), 8, 12, zu_winboxfont_typemonospaced);
    int prop = zu_winbox_insertfont(sheet, 8, 12, zu_winboxfont_typeproportional);
    // Both faces were inserted with the same pixels, so this bitmap is the source of the expected
    // picture for either; just the advance differs.
    const twinboxfont *f = zu_winbox_getfont(fixed);
    const struct {
        int bits, mode, fa, fr;
    } cases[] = {{32, zu_bitmap_drawflat, 255, 255},     {32, zu_bitmap_drawgouralpha, 200, 100},
                 {24, zu_bitmap_drawflatadd, 255, 255},  {16, zu_bitmap_drawgourmul, 255, 50},
                 {12, zu_bitmap_drawflatalpha, 90, 255}, {8, zu_bitmap_drawflat, 255, 255}};
    for (auto &c : cases)
        for (int font : {fixed, prop}) {
            zu_tbitmap *got = zu_bitmap_create("g", 30, 16, c.bits);
            // The ground is not black, so the adding and multiplying modes have something to act
            // on.
            zu_bitmap_drawbox(got, 0, 0, 30, 16, 255, 20, 40, 60, 0, 255, 255, 255, 255);
            zu_tbitmap *want = zu_bitmap_copy(got);
            zu_bitmap_drawtext(got, 2, 1, "Ab\tz", font, c.mode, c.fa, c.fr, 255, 255);
            int x = 2;
            // The tab is expected as a dot. All 8 columns are drawn even where the advance is
            // smaller, so order matters: a later cell can cover the right part of the one before.
            // In the fixed face the cells start at 2, 10, 18 and 26, and the last is cut at column
            // 30.
            for (int code : {'A', 'b', '.', 'z'}) {
                int g = code - 32;
                zu_bitmap_drawbitmapblock(want, x, 1, g % 8 * 8, g / 8 * 12, 8, 12, f->bitmap, c.mode, c.fa, c.fr, 255,
                                          255);
                x += zu_winbox_getfontcellsize(font, code);
            }
            EXPECT_EQ(bytes(got), bytes(want)) << c.bits << " bits, mode " << c.mode << ", font " << font;
            zu_bitmap_free(got);
            zu_bitmap_free(want);
        }
}

TEST_F(WinboxFontTest, TextOutsideTheTableOrThePictureWritesNothing)
{
    int font = zu_winbox_insertfont(markersheet(), 8, 12, zu_winboxfont_typemonospaced);
    zu_tbitmap *target = zu_bitmap_create("t", 16, 16, 32);
    const std::vector<uint8_t> blank = bytes(target);
    // The indices lie just below and just above the one valid face. At INT_MAX and INT_MIN, a
    // coordinate that wrapped while advancing could land back in the picture; x = 16 is the first
    // column past its edge.
    const struct {
        int x, y, font;
        const char *text;
    } cases[] = {{0, 0, -1, "a"},           {0, 0, font + 1, "a"},     {0, 0, font, nullptr},
                 {INT_MAX, 0, font, "abc"}, {INT_MIN, 0, font, "abc"}, {0, INT_MAX, font, "abc"},
                 {0, INT_MIN, font, "abc"}, {16, 0, font, "abc"},      {0, 0, font, ""}};
    for (auto &c : cases) {
        zu_bitmap_drawtext(target, c.x, c.y, c.text, c.font, zu_bitmap_drawflat, 255, 255, 255, 255);
        EXPECT_EQ(bytes(target), blank) << c.x << ", " << c.y << " font " << c.font;
    }
    zu_bitmap_drawtext(nullptr, 0, 0, "a", font, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_free(target);
}

} // namespace
