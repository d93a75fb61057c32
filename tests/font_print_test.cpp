// Text printing, measuring and word wrap with a proportional picture font:
// glyphs read back from the screen buffer or the target picture, the 8- and
// 16-bit operations run side by side.
#include "zu_testfont.h"

#include <string>

namespace {

// Cells of 8 x 8 for 'w' to 'z', inked over columns 1-7, 2-6, 0-5 and 4-6:
// 7, 5, 6 and 3 pixels wide. With a symbol spacing of 1 the advances are
// w 8, x 6, y 7, z 4 and the blank 4 + 1 = 5.
class FontPrintTest : public ZuFontTest {
  protected:
    zu_tfont *font = nullptr;
    void SetUp() override
    {
        ZuFontTest::SetUp();
        font = zu_font_new("text", zu_testglyphs(8, 8, 4, {{1, 7}, {2, 6}, {0, 5}, {4, 6}}), nullptr, "", 'w', 4, 8, 8,
                           0.0f, 0.0f, 4, zu_font_type2dproportionnal);
        ASSERT_NE(font, nullptr);
        zu_font_setsymbolspacing(font, 1);
    }
    // Lines of wrapped text: the lit columns of each 8-row band.
    std::vector<tink> bands(int n)
    {
        std::vector<tink> v;
        for (int i = 0; i < n; i++)
            v.push_back(span(8 * i, 8));
        return v;
    }
};

TEST_F(FontPrintTest, MeasuresInGlyphPixels)
{
    EXPECT_EQ(zu_font_strgettextsize(font, "xy z"), 22);
    EXPECT_EQ(zu_font_unicodegettextsize(font, zu_testunicode("xy z").data()), 22);
    // A code no font holds counts as a blank.
    EXPECT_EQ(zu_font_strgettextsize(font, "x#"), 11);
    // Only the first 512 characters count.
    EXPECT_EQ(zu_font_strgettextsize(font, std::string(600, 'x').c_str()), 512 * 6);
    EXPECT_EQ(zu_font_strgettextsize(nullptr, "xy"), 0);

    zu_tfont *mono = zu_font_new("mono", zu_testglyphs(8, 8, 4, {{2, 3}}), nullptr, "", ' ', 4, 8, 8, 0.0f, 0.0f, 4,
                                 zu_font_type2dmonospaced);
    zu_font_setspacesizex(mono, 3);
    // Cells count whole; the blank, though inside the font, is the space.
    EXPECT_EQ(zu_font_strgettextsize(mono, "!! \""), 8 + 8 + 3 + 8);
}

TEST_F(FontPrintTest, GlyphsLandWhereTheMeasureSays)
{
    for (int twin = 0; twin < 2; twin++) {
        clear();
        if (twin == 0)
            zu_font_strprint(font, "xy z", 3.0f, 2.0f, 255, 255, 0, 0);
        else
            zu_font_unicodeprint(font, zu_testunicode("xy z").data(), 3.0f, 2.0f, 255, 255, 0, 0);
        // x at 3 (5 wide), y at 3 + 6, the blank, z at 3 + 6 + 7 + 5.
        EXPECT_EQ(row(2, 0, 26), "...#####.######......###..") << twin;
        EXPECT_EQ(row(9, 0, 26), row(2, 0, 26)) << twin;
        EXPECT_EQ(span(0, 2), tink(-1, -1)) << twin;
        EXPECT_EQ(span(10, H - 10), tink(-1, -1)) << twin;
        // Opaque white glyphs times the print colour.
        EXPECT_EQ(at(4, 4), 0xF800) << twin;
    }
    // A null font and an empty text draw nothing.
    clear();
    zu_font_strprint(nullptr, "xy", 0.0f, 0.0f, 255, 255, 255, 255);
    zu_font_strprint(font, "", 0.0f, 0.0f, 255, 255, 255, 255);
    EXPECT_EQ(span(0, H), tink(-1, -1));
}

TEST_F(FontPrintTest, APictureTargetTakesTheGlyphs)
{
    zu_tbitmap *page = zu_bitmap_create("page", 40, 10, 32);
    zu_font_settarget(page);
    zu_font_strprint(font, "zw", 1.0f, 1.0f, 255, 0, 255, 0);
    EXPECT_EQ(span(0, H), tink(-1, -1));
    std::string lit;
    for (int x = 0; x < 16; x++) {
        int a = 0, r = 0, g = 0, b = 0;
        zu_bitmap_getpixel(page, x, 4, &a, &r, &g, &b);
        lit += g != 0 ? '#' : '.';
        if (x == 1) {
            EXPECT_EQ(std::vector<int>({r, g > 240, b}), std::vector<int>({0, 1, 0}));
        }
    }
    EXPECT_EQ(lit, ".###.#######....");
    zu_font_settarget(nullptr);
    zu_bitmap_free(page);
}

// Codes beyond the font come from linked fonts, the one linked last first,
// with that font's own width; 8-bit codes above 127 are unsigned.
TEST_F(FontPrintTest, LinkedFontsHoldTheCodesTheFontLacks)
{
    zu_tfont *narrow = zu_font_new("narrow", zu_testglyphs(8, 8, 2, {{0, 1}, {0, 0}}), nullptr, "", 0xE9, 2, 8, 8, 0.0f,
                                   0.0f, 2, zu_font_type2dproportionnal);
    zu_tfont *wide = zu_font_new("wide", zu_testglyphs(8, 8, 1, {{0, 5}}), nullptr, "", 0xE9, 1, 8, 8, 0.0f, 0.0f, 1,
                                 zu_font_type2dproportionnal);
    zu_font_setsymbolspacing(narrow, 1);
    zu_font_setsymbolspacing(wide, 2);
    zu_font_linkfont(font, narrow);
    zu_font_linkfont(font, wide);
    const std::string text = "\xE9\xEA"
                             "x";
    // 0xE9 from the wide font (6 + 2), 0xEA only in the narrow one (1 + 1).
    EXPECT_EQ(zu_font_strgettextsize(font, text.c_str()), 8 + 2 + 6);
    for (int twin = 0; twin < 2; twin++) {
        clear();
        if (twin == 0)
            zu_font_strprint(font, text.c_str(), 0.0f, 0.0f, 255, 255, 255, 255);
        else
            zu_font_unicodeprint(font, zu_testunicode(text).data(), 0.0f, 0.0f, 255, 255, 255, 255);
        EXPECT_EQ(row(3, 0, 16), "######..#.#####.") << twin;
    }
    // Once the wide font is gone the narrow one answers; once both are,
    // the codes are blanks.
    zu_font_free(wide);
    EXPECT_EQ(zu_font_strgettextsize(font, text.c_str()), 3 + 2 + 6);
    zu_font_free(narrow);
    EXPECT_EQ(zu_font_strgettextsize(font, text.c_str()), 5 + 5 + 6);
    clear();
    zu_font_strprint(font, text.c_str(), 0.0f, 0.0f, 255, 255, 255, 255);
    EXPECT_EQ(row(3, 0, 16), "..........#####.");
}

// 16-bit codes beyond a byte print from a font that holds them; a 0 ends
// the text.
TEST_F(FontPrintTest, SixteenBitCodesReachWideFonts)
{
    zu_tfont *wide = zu_font_new("cjk", zu_testglyphs(8, 8, 2, {{0, 2}, {0, 6}}), nullptr, "", 0x4E00, 2, 8, 8, 0.0f,
                                 0.0f, 2, zu_font_type2dproportionnal);
    zu_font_linkfont(font, wide);
    const uint16_t text[] = {0x4E01, 'x', 0x4E00, 0, 'x'};
    EXPECT_EQ(zu_font_unicodegettextsize(font, text), 7 + 6 + 3);
    zu_font_unicodeprint(font, text, 0.0f, 0.0f, 255, 255, 255, 255);
    EXPECT_EQ(row(0, 0, 18), "############.###..");
    // The same codes cut to bytes are outside every font: blanks.
    EXPECT_EQ(zu_font_strgettextsize(font, "\x01x"), 5 + 6);
}

// Three cells for a five-character print: the last cell's colour and
// offset stay for the rest. The offset moves the glyph down.
TEST_F(FontPrintTest, EffectCellsChangeColourAndOffsetPerCharacter)
{
    zu_font_seteffecttablesize(3);
    zu_font_seteffecttablecell(0, 0.0f, 255, 255, 0, 0, 0.0f);
    zu_font_seteffecttablecell(1, 2.0f, 255, 0, 255, 0, 0.0f);
    zu_font_seteffecttablecell(2, 4.0f, 255, 0, 0, 255, 0.0f);
    zu_font_strprint(font, "xxxxx", 0.0f, 0.0f, 255, 255, 255, 255);
    // The table is set but not enabled: plain white, one line.
    EXPECT_EQ(at(2, 0), 0xFFFF);
    EXPECT_EQ(span(8, H - 8), tink(-1, -1));

    zu_font_enableeffecttable();
    for (int twin = 0; twin < 2; twin++) {
        clear();
        if (twin == 0)
            zu_font_strprint(font, "xxxxx", 0.0f, 0.0f, 255, 255, 255, 255);
        else
            zu_font_unicodeprint(font, zu_testunicode("xxxxx").data(), 0.0f, 0.0f, 255, 255, 255, 255);
        const struct {
            int x, top;
            uint16_t colour;
        } want[] = {{2, 0, 0xF800}, {8, 2, 0x07E0}, {14, 4, 0x001F}, {20, 4, 0x001F}, {26, 4, 0x001F}};
        for (auto &w : want) {
            EXPECT_EQ(at(w.x, w.top), w.colour) << w.x;
            EXPECT_EQ(at(w.x, w.top + 7), w.colour) << w.x;
            if (w.top > 0) {
                EXPECT_EQ(at(w.x, w.top - 1), 0) << w.x;
            }
        }
    }
    // Every wrapped line starts again at cell 0.
    clear();
    zu_font_strprintwrap(font, "xx xx", 0.0f, 0.0f, 255, 255, 255, 255, 12, zu_font_alignleft);
    EXPECT_EQ(at(2, 0), 0xF800);
    EXPECT_EQ(at(2, 8), 0xF800);
    EXPECT_EQ(at(8, 10), 0x07E0);
    zu_font_seteffecttablesize(0);
}

// One table drives printing and counting: each text wrapped into a width
// with an alignment, the lit columns of each printed line, and the count.
TEST_F(FontPrintTest, WrapPrintsAndCountsTheSameLines)
{
    const tink none{-1, -1};
    std::string many;
    for (int i = 0; i < 300; i++)
        many += "xx ";
    const std::string longwords = std::string(300, 'w') + " " + std::string(200, 'w');
    struct {
        std::string text;
        int width, align;
        float posx;
        std::vector<tink> lines; // empty: not checked on the screen
        int count;
    } cases[] = {
        // "xx yy " (36) fits 40, "zz" does not follow: no trailing blanks.
        {"xx yy zz", 40, zu_font_alignleft, 2.0f, {{2, 31}, {2, 8}}, 2},
        {"xx yy zz", 40, zu_font_aligncenter, 48.0f, {{32, 61}, {44, 50}}, 2},
        {"xx yy zz", 40, zu_font_alignright, 90.0f, {{59, 88}, {82, 88}}, 2},
        // Justified: the blank grows to (40 - 31) / 1 = 9; the last line
        // stays left aligned.
        {"xx yy zz", 40, zu_font_alignjustified, 2.0f, {{2, 36}, {2, 8}}, 2},
        // The separator breaks where more would fit, and its line is left
        // aligned even when justified.
        {"xx yy\\zz", 400, zu_font_alignjustified, 2.0f, {{2, 31}, {2, 8}}, 2},
        {"xx\\yy zz", 400, zu_font_alignleft, 2.0f, {{2, 12}, {2, 27}}, 2},
        // A word wider than the width after other words and before the
        // separator: a line of its own, then one empty line.
        {"xx wwwwww\\zz", 30, zu_font_alignleft, 2.0f, {{2, 12}, {2, 48}, none, {2, 8}}, 4},
        {"wwwwww xx", 30, zu_font_alignleft, 2.0f, {{2, 48}, {2, 12}}, 2},
        // An unknown alignment prints nothing but counts alike.
        {"xx yy zz", 40, 7, 2.0f, {none, none, none}, 2},
        // Only the first 512 characters: 170 words, two per line, and the
        // cut word joins the last line.
        {many, 40, zu_font_alignleft, 2.0f, {}, 85},
        // Width 0 is 8 x 512 = 4096 pixels: 2405 + 1600 fit.
        {longwords, 0, zu_font_alignleft, 0.0f, {}, 1},
        {longwords, 4004, zu_font_alignleft, 0.0f, {}, 2},
        {"", 40, zu_font_alignleft, 2.0f, {none}, 0},
    };
    for (auto &c : cases) {
        const std::vector<uint16_t> u = zu_testunicode(c.text);
        EXPECT_EQ(zu_font_strgetwrapnbline(font, c.text.c_str(), c.width), c.count) << c.text << " " << c.width;
        EXPECT_EQ(zu_font_unicodegetwrapnbline(font, u.data(), c.width), c.count) << c.text << " " << c.width;
        clear();
        zu_font_strprintwrap(font, c.text.c_str(), c.posx, 0.0f, 255, 255, 255, 255, c.width, c.align);
        std::vector<uint16_t> eight = screen;
        if (!c.lines.empty()) {
            EXPECT_EQ(bands((int)c.lines.size()), c.lines) << c.text << " align " << c.align;
        }
        clear();
        zu_font_unicodeprintwrap(font, u.data(), c.posx, 0.0f, 255, 255, 255, 255, c.width, c.align);
        EXPECT_TRUE(screen == eight) << c.text << " align " << c.align;
        EXPECT_EQ(zu_font_getspacesizex(font), 4);
    }
    EXPECT_EQ(zu_font_strgetwrapnbline(nullptr, "xx", 10), 0);
}

} // namespace
