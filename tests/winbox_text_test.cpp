// Toolkit text on the screen: widths, syntax colouring, styles, password
// stars and the two line editors driven by injected keys.
#include "zu_testwinbox.h"

#include <string>

namespace {

using WinboxTextTest = ZuWinboxTest;

uint32_t cell(int x, int y, int w, int h) { return zu_testscreenchecksum(x, y, w, h); }

TEST_P(WinboxTextTest, WidthsComeFromTheCellOrTheGlyph)
{
    EXPECT_EQ(zu_winbox_getfontcellsize(2, 200), zu_winbox_getfontcellsize(2, '.'));
    EXPECT_EQ(zu_winbox_getfontcellsize(2, ' '), 8);
    EXPECT_EQ(zu_winbox_getfonttextsize(1, "ab"), 16);
    EXPECT_EQ(zu_winbox_getfonttextsize(1, ""), 0);
    EXPECT_EQ(zu_winbox_getfonttextsize(7, "ab"), 0);
    // The proportional face: narrow letters advance less than wide ones.
    EXPECT_LT(zu_winbox_getfontcellsize(2, 'i'), zu_winbox_getfontcellsize(2, 'M'));
    EXPECT_LE(zu_winbox_getfontcellsize(2, 'M'), 8);
}

TEST_P(WinboxTextTest, SyntaxColouringFollowsNamesNumbersStringsAndComments)
{
    const char *line = "a = 12; // x";
    const int colours[] = {0x0000, 0x001F, 0x001F, 0x001F, 0xF800, 0xF800,
                           0x001F, 0x001F, 0x0400, 0x0400, 0x0400, 0x0400};
    zu_screen_clear();
    zu_winbox_printfont(line, 0, 0, 1, -1);
    for (int i = 0; line[i] != 0; i++) {
        char one[2] = {line[i], 0};
        zu_winbox_printfont(one, i * 8, 20, 1, colours[i]);
        EXPECT_EQ(cell(i * 8, 0, 8, 12), cell(i * 8, 20, 8, 12)) << "character " << i;
    }
    const struct {
        const char *text;
        int index, state;
    } states[] = {{"ab\"cd", 4, -3}, {"/* c */ x", 9, -1}, {"/* c", 4, -2},
                  {"x'y", 3, -4},    {"", 5, -1},          {"\"q\"", 0, -1}};
    for (const auto &s : states)
        EXPECT_EQ(zu_winbox_getsyntaxcolorfont(s.text, s.index), s.state) << s.text;
    // Passing the state on prints the rest of a line in the right colours.
    zu_winbox_printfont("x\"", 0, 40, 1, -3);
    zu_winbox_printfont("x", 0, 60, 1, 0x0410);
    EXPECT_EQ(cell(0, 40, 8, 12), cell(0, 60, 8, 12));
}

TEST_P(WinboxTextTest, StylesDrawCopiesAndUnderlines)
{
    zu_screen_clear();
    zu_winbox_printfontextended("Ab", 10, 10, 1, 0xFFFF, -1, -1, 0x20);
    EXPECT_EQ(cell(0, 0, 40, 40), cell(100, 100, 40, 40)); // nothing at all
    zu_winbox_printfontextended("Ab", 10, 10, 1, 0xFFFF, -1, -1, 0x3);
    for (int x = 10; x < 26; x++)
        EXPECT_EQ(zu_testscreenpixel(x, 10 + 12 + 2), 0xFFFF) << x;
    EXPECT_NE(zu_testscreenpixel(26, 10 + 12 + 2), 0xFFFF);
    zu_screen_clear();
    zu_winbox_printfontextended("Ab", 10, 10, 1, 0xFFFF, -1, -1, 0x1);
    EXPECT_EQ(zu_testscreenpixel(12, 10 + 12 + 1), 0xFFFF);
    // Shadowed: the low colour one pixel down and right, then the text.
    zu_screen_clear();
    zu_winbox_printfontextended("A", 10, 10, 1, 0xFFFF, 0xF800, -1, 0x8);
    zu_winbox_printfont("A", 51, 11, 1, 0xF800);
    zu_winbox_printfont("A", 50, 10, 1, 0xFFFF);
    EXPECT_EQ(cell(9, 9, 12, 16), cell(49, 9, 12, 16));
    // Password print: one star per character, in black for a syntax colour.
    zu_screen_clear();
    zu_winbox_printpasswordfont("abc", 10, 60, 1, 0xFFFF);
    zu_winbox_printfont("***", 10, 80, 1, 0xFFFF);
    EXPECT_EQ(cell(10, 60, 24, 12), cell(10, 80, 24, 12));
}

// Keys by USB usage; a text step is typed.
struct edit {
    int usage;
    const char *text;
};
constexpr int ENTER = 0x28, ESC = 0x29, BACKSPACE = 0x2A, INSERT = 0x49, HOME = 0x4A, DEL = 0x4C, END = 0x4D,
              RIGHT = 0x4F, LEFT = 0x50;

TEST_P(WinboxTextTest, BlockingEditorSessions)
{
    const std::string a510(510, 'a');
    const struct {
        std::string start;
        std::vector<edit> input;
        std::string result;
    } sessions[] = {
        {"", {{0, "abc"}, {ENTER, nullptr}}, "abc"},
        {"hello", {{HOME, nullptr}, {DEL, nullptr}, {END, nullptr}, {BACKSPACE, nullptr}, {ESC, nullptr}}, "ell"},
        {"abc", {{LEFT, nullptr}, {LEFT, nullptr}, {INSERT, nullptr}, {0, "XYZ"}, {ENTER, nullptr}}, "aXYZ"},
        {"abc",
         {{LEFT, nullptr}, {BACKSPACE, nullptr}, {RIGHT, nullptr}, {RIGHT, nullptr}, {0, "!"}, {ESC, nullptr}},
         "ac!"},
        // A 510-character text takes one more; with the cursor moved back
        // the next insertion drops the last character.
        {a510, {{0, "b"}, {ESC, nullptr}}, a510 + "b"},
        {a510, {{0, "b"}, {LEFT, nullptr}, {0, "c"}, {RIGHT, nullptr}, {0, "d"}, {ESC, nullptr}}, a510 + "c"},
    };
    for (const auto &s : sessions) {
        char text[512];
        snprintf(text, sizeof text, "%s", s.start.c_str());
        for (const edit &e : s.input)
            if (e.text != nullptr)
                type(e.text);
            else
                key(e.usage);
        zu_winbox_inputfont(text, 40, 4, 40, 0xFFFF, 1, 0);
        EXPECT_EQ(std::string(text), s.result) << s.start.substr(0, 8);
        settle();
    }
    // The password editor edits the same way; a press ends it too.
    char secret[512] = "pw";
    type("x");
    click(5, 5);
    zu_winbox_inputpasswordfont(secret, 10, 4, 40, 0xFFFF, 1, 0);
    EXPECT_STREQ(secret, "pwx");
    EXPECT_FALSE(starved());
}

TEST_P(WinboxTextTest, OnePassEditorAppendsAndReportsEnter)
{
    char text[512] = "ab";
    const struct {
        edit input;
        int result;
        const char *after;
    } passes[] = {
        {{LEFT, nullptr}, 0, "ab"},      {{ESC, nullptr}, 0, "ab"},   {{0, "c"}, 0, "abc"},
        {{BACKSPACE, nullptr}, 0, "ab"}, {{ENTER, nullptr}, 1, "ab"},
    };
    for (const auto &p : passes) {
        if (p.input.text != nullptr)
            type(p.input.text);
        else
            key(p.input.usage);
        settle();
        EXPECT_EQ(zu_winbox_inputfontdynamic(text, 20, 4, 40, 0, 1, 0xFFFF), p.result);
        EXPECT_STREQ(text, p.after);
    }
    EXPECT_EQ(zu_winbox_inputfontdynamic(text, 20, 4, 40, 0, 7, 0xFFFF), 0);
}

TEST_P(WinboxTextTest, ReplacingAFontKeepsItsTypeOrRefusesThePicture)
{
    zu_tbitmap *sheet = zu_bitmap_copy(ptr_twinbox.ptrfont[1].bitmap);
    zu_winbox_replacefont(sheet, 4, 6, 1, zu_winboxfont_typemonospaced);
    EXPECT_EQ(zu_winbox_getfontsizex(1), 4);
    EXPECT_EQ(zu_winbox_getfontcellsize(1, 'a'), 8); // a fixed font keeps its widths
    // A different type or a font outside the table: the picture is freed.
    zu_winbox_replacefont(zu_bitmap_copy(sheet), 8, 12, 1, zu_winboxfont_typeproportional);
    zu_winbox_replacefont(zu_bitmap_copy(sheet), 8, 12, 9, zu_winboxfont_typemonospaced);
    zu_winbox_replacefont(nullptr, 8, 12, 1, zu_winboxfont_typemonospaced);
    EXPECT_EQ(zu_winbox_getfontsizex(1), 4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxTextTest, ZU_WINBOX_TEST_SIZES);

} // namespace
