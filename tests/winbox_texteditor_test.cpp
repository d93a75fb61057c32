// The text editor window driven through injected input: keys, the clipboard
// commands, find and replace replayed through the key queue, the jumps,
// the modes, the drawing of the text and the document handed back.
#include "zu_testwinbox.h"

#include "zu_str.h"
#include "zu_winbox_texteditor.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// USB usage codes of the keys the editor reads.
enum {
    kenter = 0x28,
    kescape = 0x29,
    kbackspace = 0x2A,
    ktab = 0x2B,
    kinsert = 0x49,
    khome = 0x4A,
    kdelete = 0x4C,
    kend = 0x4D,
    kright = 0x4F,
    kleft = 0x50,
    kdown = 0x51,
    kup = 0x52,
    kf1 = 0x3A, // F2 to F12 follow
};

int fkey(int n) { return kf1 + n - 1; }

// Screen layout of an editor opened at (X, Y) with COLS x ROWS characters.
constexpr int X = 40, Y = 30, COLS = 48, ROWS = 12;

int headx() { return ptr_twinbox.winborderleft != nullptr ? ptr_twinbox.winborderleft->sizex : 0; }
int heady() { return ptr_twinbox.winbutton != nullptr ? ptr_twinbox.winbutton->sizey : 0; }

// The text origin: the "Editor" box at (2, 10) units inside the client,
// plus 3 pixels.
int originx() { return X + headx() + 4 + 3; }
int originy() { return Y + heady() + 20 + 3; }

// Pixels of a character cell that differ from the background colour.
int ink(int col, int row, uint16_t background)
{
    int n = 0, x0 = originx() + col * 8, y0 = originy() + row * 12;
    for (int y = y0; y < y0 + 10; y++)
        for (int x = x0; x < x0 + 8; x++)
            n += zu_testscreenpixel(x, y) != background;
    return n;
}

// Glyphs are drawn through their own shading: a printed colour comes out
// within a few steps of each channel.
bool near(uint16_t p, uint16_t color)
{
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    return d(p >> 11, color >> 11) <= 2 && d((p >> 5) & 63, (color >> 5) & 63) <= 4 && d(p & 31, color & 31) <= 2;
}

bool anypixel(int x0, int y0, int w, int h, uint16_t color)
{
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            if (near(zu_testscreenpixel(x, y), color)) return true;
    return false;
}

constexpr uint16_t WHITE = 0xFFFF, BLACK = 0, YELLOW = 0xFFE0;
// The cursor line: white less 16 on each channel.
constexpr uint16_t CURSORLINE = ((239 >> 3) << 11) | ((239 >> 2) << 5) | (239 >> 3);

struct line {
    std::string text;
    int color = -1;
    int numbitmap = -1;
};

} // namespace

class WinboxTextEditorTest : public ZuWinboxTest {
  protected:
    zu_twbtexteditor *doc = nullptr;
    ttexteditorstate seen{}; // the editor as a step saw it
    int32_t seenshifty = 0;

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
        doc = zu_winbox_texteditornew();
    }
    void TearDown() override
    {
        zu_winbox_texteditorfree(doc);
        zu_winbox_clearanswer();
        ZuWinboxTest::TearDown();
    }

    void make(const std::vector<std::string> &lines)
    {
        zu_winbox_texteditordeleteallline(doc);
        for (const std::string &l : lines)
            zu_winbox_texteditorinsertline(doc, l.c_str(), -1, -1, -1);
    }
    std::vector<std::string> lines() { return zu_testlines(doc); }
    int colorof(int i)
    {
        int32_t c = 0;
        zu_winbox_texteditorgetline(doc, nullptr, &c, nullptr, i);
        return c;
    }
    std::vector<std::string> clipboard()
    {
        std::vector<std::string> out;
        for (int i = 0; i < ptr_twinbox.nbtextbuffer; i++)
            out.emplace_back(ptr_twinbox.ptrtextbuffer + 512 * i);
        return out;
    }

    // Opens the editor with the cursor gliding to (x, y); the passes the
    // glide takes are idle steps.
    int open(int x, int y, int flag = 0, int cols = COLS, int rows = ROWS)
    {
        zu_winbox_texteditorsetstartupcursor(x, y);
        return zu_winbox_texteditor("Text", &doc, X, Y, cols, rows, flag);
    }
    void glide() { idle(12); }
    void press(int usage) { key(usage); }
    // Looks at the open editor once the passes before have been drawn.
    void look(std::function<void(ttexteditorstate *)> f)
    {
        idle(2);
        step([this, f] {
            ttexteditorstate *ed = zu_winbox_texteditorcurrent();
            ASSERT_NE(ed, nullptr);
            seen = *ed;
            seenshifty = ptr_twinbox.editorshifty;
            f(ed);
        });
    }
    // Closes through the header's close button; outside read-only the
    // quit question takes the queued Ok.
    void closewindow(bool ask = true, int cols = COLS)
    {
        int cw = 2 * (4 * cols + 23) + 2;
        if (ask) step([] { zu_winbox_pushanswer("0"); });
        click(X + cw + 2 * headx() - 3, Y + 3);
    }
    // Picks an item of the editor's menu bar: title t, row k (from 0).
    void menu(int t, int k)
    {
        int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2);
        int sx = X + headx() + 5 + t * (fx * 7 + 3), popy = Y + heady() + fy + 4;
        click(sx + 4, Y + heady() + 3);
        click(sx + 30, popy + 10 + k * fy + fy / 2);
    }
};

// Keys ---------------------------------------------------------------------------

struct keycase {
    const char *name;
    std::vector<std::string> before;
    int x, y;
    std::vector<int> keys; // usage codes; negative: a typed character
    std::vector<std::string> after;
    int cx, cy;
};

class WinboxTextEditorKeys : public WinboxTextEditorTest {};

TEST_P(WinboxTextEditorKeys, EditingKeysChangeTheDocumentAndTheCursor)
{
    const keycase cases[] = {
        {"typing", {""}, 0, 0, {-'a', -'b', -'c'}, {"abc"}, 3, 0},
        {"typing inside", {"ad"}, 1, 0, {-'b', -'c'}, {"abcd"}, 3, 0},
        {"overwrite", {"abcd"}, 1, 0, {kinsert, -'X', -'Y'}, {"aXYd"}, 3, 0},
        {"overwrite at the end appends", {"ab"}, 2, 0, {kinsert, -'c'}, {"abc"}, 3, 0},
        {"enter keeps the indentation", {"    abc  def"}, 7, 0, {kenter}, {"    abc", "    def"}, 4, 1},
        {"enter at column 0 moves the line", {"  x"}, 0, 0, {kenter}, {"", "  x"}, 0, 1},
        {"backspace", {"abc"}, 2, 0, {kbackspace}, {"ac"}, 1, 0},
        {"backspace joins", {"ab", "cd"}, 0, 1, {kbackspace}, {"abcd"}, 2, 0},
        {"backspace on the first column", {"ab", "cd"}, 0, 0, {kbackspace}, {"ab", "cd"}, 0, 0},
        {"delete", {"abc"}, 1, 0, {kdelete}, {"ac"}, 1, 0},
        {"delete joins", {"ab", "cd"}, 2, 0, {kdelete}, {"abcd"}, 2, 0},
        {"delete on the last line end", {"ab"}, 2, 0, {kdelete}, {"ab"}, 2, 0},
        {"tab inserts two blanks", {"ab"}, 1, 0, {ktab}, {"a  b"}, 3, 0},
        {"tab in overwrite mode", {"ab"}, 1, 0, {kinsert, ktab}, {"ab"}, 1, 0},
        {"tab indents the selected lines",
         {"a", "b", "c", "d"},
         0,
         0,
         {fkey(1), kdown, kdown, ktab},
         {"  a", "  b", "c", "d"},
         0,
         2},
        {"tab in overwrite mode unindents",
         {"x", "  a", " b", "   c", "  d"},
         0,
         1,
         {kinsert, fkey(1), kdown, kdown, kdown, ktab},
         {"x", "a", "b", " c", "  d"},
         0,
         4},
        {"typed text replaces the selection", {"abcdef"}, 1, 0, {fkey(1), kright, kright, -'X'}, {"aXdef"}, 2, 0},
        {"home, end and arrows",
         {"abc", "de"},
         1,
         0,
         {kend, kdown, -'X', khome, -'Y', kup, kright, -'Z'},
         {"abZc", "YdeX"},
         3,
         0},
        {"escape drops the selection", {"abc"}, 0, 0, {fkey(1), kright, kescape, kdelete}, {"ac"}, 1, 0},
    };
    for (const keycase &c : cases) {
        SCOPED_TRACE(c.name);
        make(c.before);
        glide();
        for (int k : c.keys)
            if (k < 0)
                type(std::string(1, (char)-k));
            else
                press(k);
        // The text on the screen: ink in every cell of a non-blank
        // character, none past the line's end.
        look([&](ttexteditorstate *ed) {
            if (ed->anchory != -1) return; // selections are drawn apart
            for (size_t row = 0; row < c.after.size(); row++) {
                if ((int)row == c.cy) continue;
                const std::string &t = c.after[row];
                for (int col = 0; col < (int)t.size() + 2; col++) {
                    bool letter = col < (int)t.size() && t[col] != ' ';
                    EXPECT_EQ(ink(col, (int)row, WHITE) > 0, letter) << "row " << row << " col " << col;
                }
            }
        });
        closewindow();
        EXPECT_EQ(open(c.x, c.y), 0);
        EXPECT_EQ(lines(), c.after);
        int32_t x = -1, y = -1;
        zu_winbox_texteditorgetstartupcursor(&x, &y);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
        EXPECT_FALSE(starved());
        if (starved()) return;
    }
}

TEST_P(WinboxTextEditorKeys, JoinsTakeTheLowerLinesAttributesAndLinesStopAt511)
{
    make({"red", "plain"});
    zu_winbox_texteditorsetline(doc, "red", 0xF800, -1, 0);
    glide();
    press(kdelete);
    closewindow();
    open(3, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"redplain"});
    EXPECT_EQ(colorof(0), -1);

    make({std::string(510, 'a')});
    idle(40);
    type("bc");
    closewindow();
    open(510, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{std::string(510, 'a') + "b"});
    EXPECT_FALSE(starved());
}

// Clipboard ------------------------------------------------------------------------

TEST_P(WinboxTextEditorKeys, CutCopyAndPasteAcrossLines)
{
    // Cut from (1, 3) to (3, 2): the anchor's head and the cursor's tail.
    make({"l0", "abcdef", "ghijkl", "mnopqr", "l4"});
    zu_winbox_texteditorsetline(doc, "l4", 0x07E0, -1, 4);
    zu_winbox_texteditorsetline(doc, "mnopqr", 0x001F, -1, 3);
    glide();
    press(fkey(1));
    press(kdown);
    press(kdown);
    press(kleft);
    look([&](ttexteditorstate *ed) {
        // The selection prints yellow on black on the lines it covers.
        EXPECT_EQ(ed->anchory, 1);
        EXPECT_TRUE(anypixel(originx() + 3 * 8, originy() + 12, 3 * 8, 12, YELLOW));
        EXPECT_EQ(zu_testscreenpixel(originx() + 4 * 8 + 1, originy() + 2 * 12 + 11), BLACK);
        EXPECT_FALSE(anypixel(originx(), originy() + 12, 3 * 8, 12, YELLOW));
    });
    press(fkey(2));
    closewindow();
    open(3, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"l0", "abcopqr", "l4"}));
    EXPECT_EQ(clipboard(), (std::vector<std::string>{"def", "ghijkl", "mn"}));
    EXPECT_EQ(colorof(1), 0x001F);
    EXPECT_EQ(colorof(2), 0x07E0);
    int32_t x, y;
    zu_winbox_texteditorgetstartupcursor(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 1);

    // Paste into the middle of a line: the tail follows the last line.
    make({"abcd"});
    glide();
    press(fkey(4));
    closewindow();
    open(2, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abdef", "ghijkl", "mncd"}));
    zu_winbox_texteditorgetstartupcursor(&x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);

    // Copy leaves the text; an empty selection empties the clipboard.
    make({"one", "two"});
    glide();
    press(fkey(1));
    press(kdown);
    press(fkey(3));
    press(fkey(1));
    press(fkey(3));
    closewindow();
    open(1, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(clipboard().empty());

    make({"one", "two"});
    glide();
    press(fkey(1));
    press(kdown);
    press(fkey(3));
    press(kend);
    press(fkey(4));
    closewindow();
    open(1, 0);
    EXPECT_EQ(clipboard(), (std::vector<std::string>{"ne", "t"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "twone", "t"}));

    // Delete line, and on the last line only the text goes.
    make({"a", "b"});
    glide();
    press(fkey(12));
    press(fkey(12));
    closewindow();
    open(0, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{""});
    EXPECT_FALSE(starved());
}

// Find and replace ------------------------------------------------------------------

class WinboxTextEditorFind : public WinboxTextEditorTest {
  protected:
    // Clicks into a control of a dialog centred on the screen, picture
    // 264 x sizey units; the control at (ux, uy) units.
    void dialogclick(int sizey, int ux, int uy, int dx = 6, int dy = 6)
    {
        int w = 2 * 264 + 2, h = 2 * sizey + 2;
        int px = (width - w) >> 1, py = (height - h - heady()) >> 1;
        click(px + headx() + 2 * ux + dx, py + heady() + 2 * uy + dy);
    }
    void typeinto(int sizey, int ux, int uy, const std::string &text)
    {
        dialogclick(sizey, ux, uy);
        type(text);
        press(kenter);
    }
};

TEST_P(WinboxTextEditorFind, ReplaceRunsThroughTheQueueAndKeepsOverwriteMode)
{
    // The word-only search goes on along a line past "in" inside "int".
    make({"int i; in", "for in x"});
    glide();
    press(kinsert); // overwrite mode
    menu(2, 2);     // Find > Replace
    typeinto(71, 2, 8, "in");
    typeinto(71, 2, 27, "OUT");
    dialogclick(71, 2, 39); // Word only
    dialogclick(71, 2, 59); // Replace
    look([](ttexteditorstate *ed) {
        EXPECT_EQ(ed->insertmode, 0);
        EXPECT_EQ(ed->nbkeyqueue, 0);
        EXPECT_STREQ(ed->status + strlen(ed->status) - 3, "OVR");
    });
    press(fkey(7)); // Replace nxt: the next match, from the cursor on
    press(fkey(7)); // none left: nothing changes, the mode stays
    look([](ttexteditorstate *ed) { EXPECT_EQ(ed->insertmode, 0); });
    closewindow();
    open(0, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"int i; OUT", "for OUT x"}));
    EXPECT_FALSE(starved());
}

TEST_P(WinboxTextEditorFind, FindSelectsTheMatchAndTheNextSearchStartsAfterIt)
{
    struct findcase {
        const char *name;
        std::vector<std::string> text;
        int x, y;
        bool wordonly, matchcase;
        int mx, my; // -1: no match
    };
    const findcase cases[] = {
        {"word only skips a match inside a word", {"int i; in"}, 0, 0, true, false, 7, 0},
        {"word only from the cursor", {"int i; in"}, 7, 0, true, false, 7, 0},
        {"ignoring case", {"abc", "xINy"}, 0, 0, false, false, 1, 1},
        {"matching case", {"IN", "in"}, 0, 0, false, true, 0, 1},
        {"word only across lines", {"inside", "begin", "x in"}, 0, 0, true, false, 2, 2},
        {"none", {"abc"}, 0, 0, true, false, -1, -1},
    };
    for (const findcase &c : cases) {
        SCOPED_TRACE(c.name);
        make(c.text);
        glide();
        press(fkey(6)); // Find next with no text opens the dialog
        typeinto(53, 2, 9, "in");
        if (c.wordonly) dialogclick(53, 2, 21);
        if (c.matchcase) dialogclick(53, 2, 31);
        dialogclick(53, 2, 41);
        look([&](ttexteditorstate *ed) {
            if (c.mx < 0) {
                EXPECT_EQ(ed->anchory, -1);
                return;
            }
            EXPECT_EQ(ed->anchorx, c.mx);
            EXPECT_EQ(ed->anchory, c.my);
            EXPECT_EQ(ptr_twinbox.startupcursorx, c.mx + 2);
            EXPECT_EQ(ptr_twinbox.startupcursory, c.my);
        });
        look([&](ttexteditorstate *) {
            if (c.mx >= 0) {
                EXPECT_TRUE(anypixel(originx() + 8 * c.mx, originy() + 12 * c.my, 16, 12, YELLOW));
            }
        });
        closewindow();
        open(c.x, c.y);
        EXPECT_EQ(lines(), c.text);
        EXPECT_FALSE(starved());
        if (starved()) return;
        zu_winbox_texteditorsetstartupcursor(0, 0);
    }
}

// Jumps, modes and closing ---------------------------------------------------------

TEST_P(WinboxTextEditorKeys, GotoLineMovesOnlyWhenTheValueChanges)
{
    struct gotocase {
        const char *answer;
        int x, y;
    };
    // 2 is where the cursor stands: nothing moves; past the end the
    // cursor stops on the last line.
    const gotocase cases[] = {{"4", 0, 3}, {"2", 1, 1}, {"", 1, 1}, {"99", 0, 5}};
    make({"a", "b", "c", "d", "e", "f"});
    for (const gotocase &c : cases) {
        SCOPED_TRACE(c.answer);
        glide();
        step([&] { zu_winbox_pushanswer(c.answer); });
        menu(2, 6); // Find > Goto line
        look([&](ttexteditorstate *) { EXPECT_EQ(ptr_twinbox.startupcursory, c.y); });
        closewindow();
        open(1, 1);
        int32_t x, y;
        zu_winbox_texteditorgetstartupcursor(&x, &y);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(x, c.x);
        EXPECT_FALSE(starved());
    }
}

TEST_P(WinboxTextEditorKeys, SelectOnlyClickReturnsOneAndTheClickedLine)
{
    std::vector<std::string> text;
    for (int i = 0; i < 30; i++)
        text.push_back("line " + std::to_string(i));
    make(text);
    int px = originx() + 8 * 3 + 2, py = originy() + 2 * 12 + 5;
    buttonpress(2, px, py); // the middle button only moves the pointer here
    buttonrelease(2, px, py);
    idle(2);
    step([] {
        // Scrolled by ten lines, the pointer on the third visible one.
        zu_winbox_texteditorcurrent()->targety = 12;
        ptr_twinbox.startupcursory = 12;
        ptr_twinbox.editorshifty = 10;
    });
    look([&](ttexteditorstate *ed) {
        // The line under the pointer is inverted: yellow on black.
        EXPECT_EQ(ptr_twinbox.startupcursory, 12);
        EXPECT_EQ(zu_testscreenpixel(originx() + 40 * 8, py), BLACK);
        EXPECT_TRUE(anypixel(originx(), originy() + 2 * 12, 6 * 8, 12, YELLOW));
        EXPECT_EQ(ed->flag, zu_winbox_texteditor_flagselectonly | zu_winbox_texteditor_flagreadonly);
    });
    type("x"); // read-only: typing changes nothing
    click(px, py);
    EXPECT_EQ(open(0, 0, zu_winbox_texteditor_flagselectonly), 1);
    int32_t x, y;
    zu_winbox_texteditorgetstartupcursor(&x, &y);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(lines(), text);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxTextEditorKeys, TheQuitQuestionIsAskedOnlyOutsideReadOnly)
{
    struct quitcase {
        int flag;
        bool asked;
    };
    const quitcase cases[] = {{0, true}, {zu_winbox_texteditor_flagreadonly, false}};
    make({"abc"});
    for (const quitcase &c : cases) {
        SCOPED_TRACE(c.flag);
        glide();
        type("x");
        // A Cancel keeps the editor open; the next close takes the Ok.
        if (c.asked) {
            step([] { zu_winbox_pushanswer("-1"); });
            closewindow(false);
        }
        step([] { zu_winbox_pushanswer("0"); });
        closewindow(false);
        EXPECT_EQ(open(0, 0, c.flag), 0);
        EXPECT_EQ(zu_winbox_getnbanswer(), c.asked ? 0 : 1);
        zu_winbox_clearanswer();
        // Read-only typing left the first run's text as it was.
        EXPECT_EQ(lines()[0], "xabc");
        EXPECT_FALSE(starved());
    }
}

TEST_P(WinboxTextEditorKeys, TheDocumentComesBackPackedAtLevelTwo)
{
    make({"first", "second"});
    glide();
    closewindow();
    open(2, 1);
    EXPECT_EQ(doc->pack, 2);
    char *t = nullptr;
    zu_winbox_texteditorgetline(doc, &t, nullptr, nullptr, 1);
    EXPECT_EQ(doc->pack, 0);
    EXPECT_STREQ(t, "second");

    // A null document opens nothing and resets the scroll.
    zu_twbtexteditor *none = nullptr;
    ptr_twinbox.editorshifty = 5;
    EXPECT_EQ(zu_winbox_texteditor("Text", &none, X, Y, COLS, ROWS, 0), 0);
    EXPECT_EQ(zu_winbox_texteditor("Text", nullptr, X, Y, COLS, ROWS, 0), 0);
    EXPECT_EQ(ptr_twinbox.editorshifty, 0);

    // An emptied document gets its line back.
    zu_winbox_texteditordeleteallline(doc);
    glide();
    closewindow();
    open(0, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{""});
    EXPECT_FALSE(starved());
}

TEST_P(WinboxTextEditorKeys, SizesComeFromTheRequestAndTheScreen)
{
    struct sizecase {
        int cols, rows, wantcols, wantrows;
    };
    const sizecase cases[] = {{10, 5, 48, 12}, {60, 20, 60, 20}, {48, -1, 48, (768 - 90) / 12}};
    make({"a"});
    for (const sizecase &c : cases) {
        look([&](ttexteditorstate *ed) {
            EXPECT_EQ(ed->nbcharx, c.wantcols);
            EXPECT_EQ(ed->nbchary, c.wantrows);
        });
        closewindow(true, c.wantcols);
        open(0, 0, 0, c.cols, c.rows);
        EXPECT_FALSE(starved());
    }
}

// Drawing -----------------------------------------------------------------------------

TEST_P(WinboxTextEditorKeys, LinesDrawWithPicturesSyntaxAndLineColours)
{
    make({"ab 12", "green", "pic", "none"});
    zu_winbox_texteditorsetline(doc, "green", 0x07E0, -1, 1);
    zu_tbitmap *p = zu_bitmap_create("redpic", 20, 30, 16);
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 20; x++)
            zu_bitmap_setrawpixel(p, x, y, 0xF800);
    ASSERT_EQ(zu_winbox_texteditorinsertbitmap(doc, p), 0);
    zu_winbox_texteditorsetline(doc, "pic", -1, 0, 2);
    // A picture index past the pictures draws nothing.
    zu_winbox_texteditorsetline(doc, "none", -1, -1, 3);
    doc->ptrxline[3].numbitmap = 1;
    glide();
    look([&](ttexteditorstate *) {
        int boxw = 2 * (4 * COLS + 6);
        // Digits print red, letters black, by syntax.
        EXPECT_TRUE(anypixel(originx() + 3 * 8, originy(), 16, 12, 0xF800));
        EXPECT_TRUE(anypixel(originx(), originy(), 16, 12, BLACK));
        EXPECT_TRUE(anypixel(originx(), originy() + 12, 5 * 8, 12, 0x07E0));
        // The picture is centred on its line and reaches down past it.
        int px = originx() + (boxw - 20 - 6) / 2;
        EXPECT_EQ(zu_testscreenpixel(px + 10, originy() + 2 * 12 + 1), 0xF800);
        EXPECT_EQ(zu_testscreenpixel(px + 10, originy() + 2 * 12 + 25), 0xF800);
        EXPECT_NE(zu_testscreenpixel(px + 10, originy() + 2 * 12 + 31), 0xF800);
        EXPECT_NE(zu_testscreenpixel(px - 2, originy() + 2 * 12 + 1), 0xF800);
        // The cursor line is shaded, the others white.
        EXPECT_EQ(zu_testscreenpixel(originx() + 30 * 8, originy() + 5), CURSORLINE);
        EXPECT_EQ(zu_testscreenpixel(originx() + 30 * 8, originy() + 12 + 5), WHITE);
    });
    closewindow();
    open(0, 0);
    EXPECT_EQ(zu_winbox_texteditorgetnbbitmap(doc), 1);
    EXPECT_FALSE(starved());
}

INSTANTIATE_TEST_SUITE_P(Desktop, WinboxTextEditorKeys, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);
INSTANTIATE_TEST_SUITE_P(Desktop, WinboxTextEditorFind, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

// Format commands and Select all --------------------------------------------------------

TEST_P(WinboxTextEditorKeys, FormatCommandsActOnTheCursorLineOrTheSelectedLines)
{
    struct formatcase {
        const char *name;
        std::vector<std::string> before;
        int x, y;
        std::vector<int> keys; // usage codes
        const char *answer;    // queued for the command's dialog, or null
        int row;               // of the Format menu
        int flag;
        std::vector<std::string> after;
        std::vector<int> colors;    // empty: not looked at
        std::vector<int> numbitmap; // empty: not looked at
    };
    enum { indent = 0, unindent = 1, upper = 2, lower = 3, color = 5, resetcolor = 6, setbitmap = 8 };
    const formatcase cases[] = {
        {"uppercase on one line",
         {"abc def"},
         1,
         0,
         {fkey(1), kright, kright, kright, kright},
         nullptr,
         upper,
         0,
         {"aBC Def"},
         {},
         {}},
        {"lowercase across lines",
         {"ABC", "DEF", "GHI"},
         1,
         0,
         {fkey(1), kdown, kdown},
         nullptr,
         lower,
         0,
         {"Abc", "def", "gHI"},
         {},
         {}},
        {"read-only refuses",
         {"abc"},
         0,
         0,
         {fkey(1), kend},
         nullptr,
         upper,
         zu_winbox_texteditor_flagreadonly,
         {"abc"},
         {},
         {}},
        {"indent leaves a last line selected from column 0",
         {"a", "b", "c"},
         0,
         0,
         {fkey(1), kdown, kdown},
         nullptr,
         indent,
         0,
         {"  a", "  b", "c"},
         {},
         {}},
        {"unindent", {"   a", " b"}, 0, 0, {fkey(1), kdown, kend}, nullptr, unindent, 0, {" a", "b"}, {}, {}},
        {"colour of the selected lines",
         {"a", "b", "c"},
         0,
         0,
         {fkey(1), kdown, kdown},
         "255 255 0 8",
         color,
         0,
         {"a", "b", "c"},
         {0xF801, 0xF801, -1},
         {}},
        {"colour of the cursor line", {"a", "b"}, 0, 1, {}, "0 0 255 0", color, 0, {"a", "b"}, {0x1234, 0x07E0}, {}},
        {"reset colour", {"a"}, 0, 0, {}, nullptr, resetcolor, 0, {"a"}, {-1}, {}},
        {"set bitmap", {"a", "b"}, 0, 1, {}, "0", setbitmap, 0, {"a", "b"}, {}, {-1, 0}},
        {"set bitmap cancelled", {"a", "b"}, 0, 1, {}, "", setbitmap, 0, {"a", "b"}, {}, {-1, -1}},
    };
    for (const formatcase &c : cases) {
        SCOPED_TRACE(c.name);
        make(c.before);
        zu_winbox_texteditorsetline(doc, c.before[0].c_str(), 0x1234, -1, 0);
        if (zu_winbox_texteditorgetnbbitmap(doc) == 0)
            zu_winbox_texteditorinsertbitmap(doc, zu_bitmap_create("picture", 4, 4, 16));
        glide();
        for (int k : c.keys)
            press(k);
        if (c.answer != nullptr) step([&] { zu_winbox_pushanswer(c.answer); });
        menu(3, c.row);
        closewindow(c.flag == 0);
        open(c.x, c.y, c.flag);
        EXPECT_EQ(lines(), c.after);
        for (size_t i = 0; i < c.colors.size(); i++)
            EXPECT_EQ(colorof((int)i), c.colors[i]) << "line " << i;
        for (size_t i = 0; i < c.numbitmap.size(); i++) {
            int32_t n = 0;
            zu_winbox_texteditorgetline(doc, nullptr, nullptr, &n, (int)i);
            EXPECT_EQ(n, c.numbitmap[i]) << "line " << i;
        }
        EXPECT_FALSE(starved());
        if (starved()) return;
    }
}

TEST_P(WinboxTextEditorKeys, PasswordScramblingGoesThroughTheMaskedDialogOnly)
{
    make({"Hello, world", "second line"});
    zu_twbtexteditor *expected = zu_winbox_texteditorcopy(doc);
    zu_winbox_texteditorencrypt(expected, "key1");
    glide();
    step([] { zu_winbox_pushanswer("key1"); });
    menu(3, 11); // Set password
    step([] { zu_winbox_pushanswer("key1"); });
    menu(3, 12); // Encrypt, offering the password as it is
    look([](ttexteditorstate *ed) { EXPECT_STREQ(ed->password, "key1"); });
    closewindow();
    open(0, 0);
    std::vector<std::string> scrambled = lines();
    for (int i = 0; i < 2; i++) {
        char *t = nullptr;
        zu_winbox_texteditorgetline(expected, &t, nullptr, nullptr, i);
        EXPECT_EQ(scrambled[i], t);
    }
    zu_winbox_texteditorfree(expected);
    // Decrypt with the same password restores the text.
    glide();
    step([] { zu_winbox_pushanswer("key1"); });
    menu(3, 13);
    closewindow();
    open(0, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Hello, world", "second line"}));
    // The password never reached the console.
    for (int i = 0; i < zu_winbox_getconsolnbline(); i++) {
        char text[ZU_WINBOX_CONSOLWIDTH + 1] = {};
        int color = 0;
        zu_winbox_getconsolline(i, text, &color);
        EXPECT_EQ(strstr(text, "key1"), nullptr) << text;
    }
    EXPECT_FALSE(starved());
}

TEST_P(WinboxTextEditorKeys, SelectAllReplaysTheAnchorAndTheEnd)
{
    make({"ab", "cde"});
    glide();
    menu(1, 5); // Edit > Select all
    look([](ttexteditorstate *ed) {
        EXPECT_EQ(ed->anchorx, 0);
        EXPECT_EQ(ed->anchory, 0);
        EXPECT_EQ(ptr_twinbox.startupcursorx, 3);
        EXPECT_EQ(ptr_twinbox.startupcursory, 1);
    });
    press(fkey(2));
    closewindow();
    open(1, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{""});
    EXPECT_EQ(clipboard(), (std::vector<std::string>{"ab", "cde"}));
    EXPECT_FALSE(starved());
}

TEST_P(WinboxTextEditorFind, AnEmptyReplacementRemovesTheMatch)
{
    make({"a in b"});
    glide();
    menu(2, 2);
    typeinto(71, 2, 8, "in");
    dialogclick(71, 2, 59);
    closewindow();
    open(0, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"a  b"});
    EXPECT_FALSE(starved());
}

// Opening -------------------------------------------------------------------------------

TEST_P(WinboxTextEditorKeys, TheCursorGlidesToTheStartupLine)
{
    std::vector<std::string> text(300, "x");
    make(text);
    std::vector<int> seenlines;
    for (int i = 0; i < 40; i++)
        step([&] { seenlines.push_back(ptr_twinbox.startupcursory); });
    look([](ttexteditorstate *) {
        EXPECT_EQ(ptr_twinbox.startupcursory, 200);
        EXPECT_EQ(ptr_twinbox.editorshifty, 200 - ROWS + 1);
    });
    closewindow();
    open(0, 200);
    ASSERT_FALSE(seenlines.empty());
    EXPECT_LT(seenlines.front(), 200);
    EXPECT_GT(seenlines.front(), 0);
    for (size_t i = 1; i < seenlines.size(); i++)
        EXPECT_GE(seenlines[i], seenlines[i - 1]);
    EXPECT_EQ(seenlines.back(), 200);
    EXPECT_FALSE(starved());
}

class WinboxTextEditorSmall : public WinboxTextEditorTest {};

TEST_P(WinboxTextEditorSmall, TheDefaultSizeFollowsTheNarrowScreen)
{
    make({"a"});
    look([](ttexteditorstate *ed) {
        EXPECT_EQ(ed->nbcharx, 72);
        EXPECT_EQ(ed->nbchary, 70);
    });
    // The window is wider than the screen: it closes through the header
    // menu's "Close", without a question in read-only mode.
    int fy = zu_winbox_getfontsizey(2);
    click(X + 2, Y + 3);
    click(X + 2 + 30, Y + 3 + 10 + 4 * fy + fy / 2);
    EXPECT_EQ(open(0, 0, zu_winbox_texteditor_flagreadonly, -1, -1), 0);
    EXPECT_FALSE(starved());
}

INSTANTIATE_TEST_SUITE_P(Handheld, WinboxTextEditorSmall, ::testing::Values(zu_testscreensize{320, 480}),
                         zu_testscreensizename);

TEST_P(WinboxTextEditorKeys, AClickIntoTheTextMovesTheCursorToTheCell)
{
    make({"abcdef", "ghijkl"});
    glide();
    click(originx() + 3 * 8 + 4, originy() + 12 + 6);
    type("X");
    closewindow();
    EXPECT_EQ(open(0, 0), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"abcdef", "ghiXjkl"}));
    EXPECT_FALSE(starved());
}
