// The standard dialogs driven through injected input: each checks what it
// hands back, what it shows while open and that closing it puts the screen
// back. Queued answers still answer without opening a window.
#include "zu_testwinbox.h"

#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class WinboxDialogTest : public ZuWinboxTest {
  protected:
    int wx = 0, wy = 0; // the dialog's window position

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_winbox_clearanswer();
        // A pattern under the dialogs, so that a wrong restore shows.
        auto *s = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int i = 0; i < width * height; i++)
            s[i] = (uint16_t)(i * 2654435761u >> 16);
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_driver_setconsolemode(0);
        ZuWinboxTest::TearDown();
    }
    int bx() const { return ptr_twinbox.winborderleft->sizex; }
    int hy() const { return ptr_twinbox.winbutton->sizey; }
    // Screen position of a client pixel of the dialog.
    int sx(int cx) const { return wx + bx() + cx; }
    int sy(int cy) const { return wy + hy() + cy; }
    // A press inside the control created at units ux, uy.
    void clickunit(int ux, int uy) { click(sx(2 * ux + 4), sy(2 * uy + 4)); }
    // A press on a push button at units ux, uy, right of where the button
    // before it may reach: the skin's buttons are wider than the gaps the
    // dialogs leave between them, and the earlier one takes the press.
    void clickbutton(int ux, int uy) { click(sx(2 * ux + 20), sy(2 * uy + 4)); }
    // A press far from the dialog, so that the pointer's arrow is out of
    // the regions read.
    void park() { click(width - 3, height - 3); }
    // The close button of a dialog whose client is units wide.
    void closebutton(int units)
    {
        int W = ptr_twinbox.winbutton->sizex;
        click(wx + 2 * units + 2 + 2 * bx() - W / 4, wy + 4);
    }
    // A region of the screen read once the steps before it were handled.
    void snap(uint32_t *sum, int x, int y, int w, int h)
    {
        idle(2);
        step([=] { *sum = zu_testscreenchecksum(x, y, w, h); });
    }
    uint32_t screen() const { return zu_testscreenchecksum(0, 0, width, height); }
    std::vector<uint16_t> grab() const
    {
        auto *s = static_cast<const uint16_t *>(zu_screen_getbuffer());
        return std::vector<uint16_t>(s, s + (size_t)width * height);
    }
    // The screen as it was before the dialog, except for a band of 16
    // columns right of a dialog units wide after its Cancel was pressed: the
    // event loop draws a pushed button's look straight onto the screen,
    // unclipped, and the mask dialog's Cancel reaches past the client edge
    // with this skin. The other dialogs' Cancel lies inside: no band.
    void expectrestored(const std::vector<uint16_t> &before, int units, bool cancel)
    {
        std::vector<uint16_t> now = grab();
        int right = wx + 2 * units + 2 + 2 * bx(), wrong = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                if (cancel && x >= right && x < right + 16) continue;
                if (now[(size_t)y * width + x] != before[(size_t)y * width + x]) wrong++;
            }
        EXPECT_EQ(wrong, 0);
    }

    void backspaces(int n)
    {
        for (int i = 0; i < n; i++)
            key(0x2A);
    }
};

class WinboxWideDialogTest : public WinboxDialogTest {};

// Int dialog at 10, 10: "Value" at 2, 2; "Ok" at 3, 14; "Cancel" at 99, 14.
TEST_P(WinboxDialogTest, IntDialogOkCancelAndClose)
{
    wx = wy = 10;
    enum { OK, CANCEL, CLOSE };
    const struct {
        const char *typed;
        int end, expected;
    } cases[] = {
        {"42", OK, 42}, {"42", CANCEL, 5}, {"42", CLOSE, 42}, {"999", OK, 100}, {"-7", OK, -3},
    };
    for (const auto &c : cases) {
        std::vector<uint16_t> before = grab();
        int32_t value = 5;
        clickunit(2, 2);
        backspaces(1);
        type(c.typed);
        key(0x28);
        if (c.end == OK) clickbutton(3, 14);
        if (c.end == CANCEL) clickbutton(99, 14);
        if (c.end == CLOSE) closebutton(136);
        zu_winbox_modify("Int", &value, -3, 100, wx, wy);
        EXPECT_EQ(value, c.expected) << c.typed << " " << c.end;
        expectrestored(before, 136, false);
        EXPECT_FALSE(starved());
    }
}

// Float dialog at 10, 10, range 0..1: "Value" at 2, 1.
TEST_P(WinboxDialogTest, FloatDialogClampsTheTypedValue)
{
    wx = wy = 10;
    const struct {
        const char *typed;
        bool cancel;
        float expected;
    } cases[] = {{"2.5", false, 1.0f}, {"-4", false, 0.0f}, {"0.5", false, 0.5f}, {"2.5", true, 0.25f}};
    uint32_t clamped = 0, one = 1;
    for (const auto &c : cases) {
        std::vector<uint16_t> before = grab();
        float value = 0.25f;
        clickunit(2, 1);
        backspaces(7); // "0.25000"
        type(c.typed);
        key(0x28);
        // The field's text once read back: the clamped value, as text.
        park();
        if (c.expected == 1.0f) snap(&clamped, sx(4), sy(2), 8 * 32 + 6, 17);
        clickbutton(c.cancel ? 99 : 3, 14);
        zu_winbox_floatmodify("ignored", &value, 0.0f, 1.0f, wx, wy);
        EXPECT_EQ(value, c.expected) << c.typed;
        expectrestored(before, 136, false);
    }
    // A dialog opened on 1.0 shows the same field: "1.00000".
    float value = 1.0f;
    snap(&one, sx(4), sy(2), 8 * 32 + 6, 17);
    clickbutton(3, 14);
    zu_winbox_floatmodify("ignored", &value, 0.0f, 1.0f, wx, wy);
    EXPECT_EQ(clamped, one);
    EXPECT_FALSE(starved());
}

// Mask dialog at 10, 10: box n at (2 + 32 (n mod 4), 2 + 10 (n div 4));
// "Ok" 1, 89; "Cancel" 100, 89; "None" 22, 89; "All" 45, 89; "Invert" 64, 89.
TEST_P(WinboxDialogTest, MaskDialogButtonsAndBoxes)
{
    wx = wy = 10;
    auto box = [](int n, int *ux, int *uy) {
        *ux = 2 + 32 * (n % 4);
        *uy = 2 + 10 * (n / 4);
    };
    const struct {
        int32_t given;
        std::vector<std::pair<int, int>> presses; // units
        int32_t expected;
    } cases[] = {
        {0xF, {{64, 89}}, (int32_t)0xFFFFFFF0u},
        {0x100, {{45, 89}}, -1},
        {0, {{2 + 32 * 1, 2 + 10 * 1}}, 32}, // box "05"
        {0x7, {{22, 89}}, 0},
        {0x7, {{45, 89}, {100, 89}}, 0x7}, // Cancel restores without closing
    };
    for (const auto &c : cases) {
        std::vector<uint16_t> before = grab();
        int32_t mask = c.given;
        for (auto p : c.presses)
            if (p.second == 89)
                clickbutton(p.first, p.second);
            else
                clickunit(p.first, p.second);
        // The crosses shown match the bits, read before Ok.
        int32_t shown = 0;
        idle(2);
        step([&] {
            for (int n = 0; n < 32; n++) {
                int ux, uy;
                box(n, &ux, &uy);
                if (zu_testscreenpixel(sx(2 * ux + 4), sy(2 * uy + 4)) == 0) shown |= (int32_t)(1u << n);
            }
        });
        clickbutton(1, 89);
        zu_winbox_idmodify("Mask", &mask, wx, wy);
        EXPECT_EQ(mask, c.expected);
        EXPECT_EQ(shown, c.expected);
        expectrestored(before, 130, c.presses.back().first == 100);
    }
    EXPECT_FALSE(starved());
}

// Request at 10, 10: "Consol" 2, 2; "Cancel" 249, 60; "Ok" 2, 60.
TEST_P(WinboxWideDialogTest, RequestEndsOnlyOnOkOrCancel)
{
    wx = wy = 10;
    enum { OK, CANCEL, CLOSETHENOK };
    const struct {
        int end, result;
        const char *last;
    } cases[] = {{OK, 0, "Ok."}, {CANCEL, -1, "Cancel."}, {CLOSETHENOK, 0, "Ok."}};
    for (const auto &c : cases) {
        std::vector<uint16_t> before = grab();
        uint32_t blank = 0, shown = 0;
        // The white box shows the last console lines, the question among
        // them; an empty box is one colour.
        snap(&shown, sx(8), sy(6), 8 * 40, 8 * 12);
        if (c.end == CLOSETHENOK) closebutton(286);
        clickbutton(c.end == CANCEL ? 249 : 2, 60);
        int result = zu_winbox_request("Delete the level?", wx, wy);
        EXPECT_EQ(result, c.result);
        auto lines = zu_test_consollines(3);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "Delete the level?");
        EXPECT_EQ(lines[2], c.last);
        expectrestored(before, 286, false);
        // The same region as an empty white box: one white area.
        auto *s = static_cast<uint16_t *>(zu_screen_getbuffer());
        std::vector<uint16_t> saved(s, s + (size_t)width * height);
        zu_screen_drawbox(sx(8), sy(6), 8 * 40, 8 * 12, 255, 255, 255, 255, 0, 255, 255, 255, 255);
        blank = zu_testscreenchecksum(sx(8), sy(6), 8 * 40, 8 * 12);
        memcpy(s, saved.data(), saved.size() * 2);
        EXPECT_NE(shown, blank);
        EXPECT_NE(shown, 0u);
    }
    EXPECT_FALSE(starved());
}

TEST_P(WinboxDialogTest, RequestInConsoleModeSaysOkOnly)
{
    zu_winbox_printconsol("before");
    zu_driver_setconsolemode(1);
    uint32_t before = screen();
    EXPECT_EQ(zu_winbox_request("Quit?", -1, -1), 0);
    auto lines = zu_test_consollines(2);
    EXPECT_EQ(lines[0], "before");
    EXPECT_EQ(lines[1], "Ok.");
    EXPECT_EQ(screen(), before);
}

// String dialog at 10, 10: "Name" 2, 2; "Ok" 2, 14; "Cancel" 227, 14.
TEST_P(WinboxWideDialogTest, StringDialogCancelShowsTheTextAgain)
{
    wx = wy = 10;
    enum { OK, CANCELTHENOK, CLOSE };
    const struct {
        int end;
        const char *expected;
    } cases[] = {{OK, "level one"}, {CANCELTHENOK, "level"}, {CLOSE, "level one"}};
    for (const auto &c : cases) {
        std::vector<uint16_t> before = grab();
        uint32_t field = 0, original = 0;
        tstr text = "level";
        snap(&original, sx(4), sy(4), 8 * 64 + 6, 17);
        clickunit(2, 2);
        type(" one");
        key(0x28);
        if (c.end == CANCELTHENOK) {
            clickbutton(227, 14);
            snap(&field, sx(4), sy(4), 8 * 64 + 6, 17);
            clickbutton(2, 14);
        } else if (c.end == OK) {
            clickbutton(2, 14);
        } else {
            closebutton(264);
        }
        zu_winbox_stringmodify("Name", text, wx, wy);
        EXPECT_STREQ(text, c.expected);
        if (c.end == CANCELTHENOK) {
            EXPECT_EQ(field, original);
        }
        expectrestored(before, 264, false);
    }
    EXPECT_FALSE(starved());
}

// The password field shows stars only: it looks like a text field holding
// stars, and the typed text reaches neither the console nor console.log.
TEST_P(WinboxWideDialogTest, PasswordDialogShowsStarsOnly)
{
    namespace fs = std::filesystem;
    char folder[] = "/tmp/zu_password_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    zu_sys_enablelog();
    zu_winbox_printconsol("log on");

    wx = wy = 10;
    uint32_t password = 0, stars = 0, plain = 0;
    tstr secret = "";
    clickunit(2, 2);
    type("abc");
    key(0x28);
    park();
    snap(&password, sx(4), sy(4), 8 * 64 + 6, 17);
    clickbutton(2, 14);
    uint32_t before = screen();
    zu_winbox_passwordmodify("Password", secret, wx, wy);
    EXPECT_STREQ(secret, "abc");
    EXPECT_EQ(screen(), before);

    for (auto [text, sum] : {std::pair<const char *, uint32_t *>{"***", &stars}, {"abc", &plain}}) {
        tstr shown;
        strcpy(shown, text);
        snap(sum, sx(4), sy(4), 8 * 64 + 6, 17);
        clickbutton(2, 14);
        zu_winbox_stringmodify("Password", shown, wx, wy);
    }
    EXPECT_EQ(password, stars);
    EXPECT_NE(password, plain);
    EXPECT_FALSE(starved());

    zu_sys_disablelog();
    std::ifstream in("console.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("log on"), std::string::npos);
    EXPECT_EQ(log.str().find("abc"), std::string::npos);
    for (const std::string &line : zu_test_consollines(ZU_WINBOX_CONSOLNBLINE))
        EXPECT_EQ(line.find("abc"), std::string::npos) << line;
    fs::current_path(previous);
    fs::remove_all(folder);
}

// The colour picker: a press outside its controls picks the screen pixel
// under the pointer; the caller's values glide to it while the window is
// open; alpha is not picked.
TEST_P(WinboxWideDialogTest, ColourPickerPicksAScreenPixel)
{
    ASSERT_NE(ptr_twinbox.colorpck, nullptr);
    // A red square in the corner, outside the centred window.
    zu_screen_drawbox(0, 0, 6, 6, 255, 248, 0, 0, 0, 255, 255, 255, 255);
    uint32_t before = screen();
    int32_t a = 200, r = 0, g = 100, b = 100;
    // Twice the skin picture, at least as large as its controls need.
    int cw = std::max(2 * ptr_twinbox.colorpck->sizex, 700), ch = std::max(2 * ptr_twinbox.colorpck->sizey, 420);
    wx = (width - cw) >> 1;
    wy = (height - ch - hy()) >> 1;
    ASSERT_GT(wy, 8);
    click(2, 2);
    idle(60);
    uint32_t preview = 0;
    snap(&preview, sx(370), sy(264), 24, 18);
    int W = ptr_twinbox.winbutton->sizex;
    click(wx + cw + 2 * bx() - W / 4, wy + 4);
    zu_winbox_selectcolor(&a, &r, &g, &b);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(screen(), before);
    // The preview box showed the picked colour.
    zu_screen_drawbox(0, 0, 24, 18, 255, 248, 0, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(preview, zu_testscreenchecksum(0, 0, 24, 18));
    EXPECT_FALSE(starved());
}

// The System window: live figures, its bars and the Ok button.
TEST_P(WinboxWideDialogTest, SystemWindowReadsTheFiguresOnEveryPass)
{
    uint32_t before = screen();
    int cw = 2 * 256 + 2, ch = 2 * 231 + 2;
    wx = (width - cw) >> 1;
    wy = (height - ch - hy()) >> 1;
    uint32_t first = 0, second = 0;
    void *block = nullptr;
    // "Free memory" at 2, 139 and its bar below.
    snap(&first, sx(4), sy(2 * 139), 500, 2 * 165 - 2 * 139);
    step([&] { block = zu_mem_alloc(200000); });
    clickunit(112, 122); // the "Heap" label: a pass, nothing else
    snap(&second, sx(4), sy(2 * 139), 500, 2 * 165 - 2 * 139);
    clickbutton(2, 219);
    zu_winbox_system();
    EXPECT_NE(block, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(screen(), before);
    zu_mem_dealloc(block);
    EXPECT_FALSE(starved());
}

// "Screen" goes through the screen-mode chooser, "Consol" through the
// console window; either way the System window comes back.
TEST_P(WinboxWideDialogTest, SystemWindowScreenAndConsolComeBack)
{
    int cw = 2 * 256 + 2, ch = 2 * 231 + 2;
    wx = (width - cw) >> 1;
    wy = (height - ch - hy()) >> 1;
    uint32_t before = screen();
    zu_winbox_pushanswer("0");
    clickbutton(115, 219);
    idle(2);
    // The console window, centred: its "Close" at 265, 183.
    clickbutton(219, 219);
    int consolx = ((width - (2 * 298 + 2)) >> 1) + bx(), consoly = ((height - (2 * 195 + 2) - hy()) >> 1) + hy();
    idle(4);
    click(consolx + 2 * 265 + 20, consoly + 2 * 183 + 4);
    idle(2);
    clickbutton(2, 219);
    zu_winbox_system();
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_EQ(zu_screen_getsizex(), width);
    EXPECT_EQ(screen(), before);
    EXPECT_FALSE(starved());
}

// The chooser lists every mode and answers its number whatever the order
// shown (here a queued answer stands for the pick).
TEST_P(WinboxDialogTest, ScreenModeChooserAnswersTheModeNumber)
{
    int n = zu_screen_getnbmode();
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) {
        zu_winbox_pushanswer(std::to_string(i).c_str());
        EXPECT_EQ(zu_winbox_screenselect(-1, -1), i);
    }
    zu_winbox_pushanswer("");
    EXPECT_EQ(zu_winbox_screenselect(-1, -1), -1);
}

// Queued answers answer every dialog without a window.
TEST_P(WinboxDialogTest, QueuedAnswersOpenNoWindow)
{
    uint32_t before = screen();
    int32_t value = 5, mask = 1, a = 1, r = 2, g = 3, b = 4;
    float real = 0.5f;
    tstr text = "old", password = "old";
    for (const char *answer : {"0", "-1", "77", "", "2.5", "new", "secret", "0x80000001", "10 20 30 40", "x"})
        zu_winbox_pushanswer(answer);
    EXPECT_EQ(zu_winbox_request("?", -1, -1), 0);
    EXPECT_EQ(zu_winbox_request("?", -1, -1), -1);
    zu_winbox_modify("v", &value, 0, 50, -1, -1);
    EXPECT_EQ(value, 50);
    zu_winbox_modify("v", &value, 0, 50, -1, -1); // empty: cancelled
    EXPECT_EQ(value, 50);
    zu_winbox_floatmodify("f", &real, 0.0f, 1.0f, -1, -1);
    EXPECT_EQ(real, 1.0f);
    zu_winbox_stringmodify("s", text, -1, -1);
    EXPECT_STREQ(text, "new");
    zu_winbox_passwordmodify("p", password, -1, -1);
    EXPECT_STREQ(password, "secret");
    zu_winbox_idmodify("m", &mask, -1, -1);
    EXPECT_EQ(mask, (int32_t)0x80000001u);
    zu_winbox_selectcolor(&a, &r, &g, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 40);
    zu_winbox_system();
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_EQ(screen(), before);
}

// The script forms write the edited values back into their arguments.
TEST_P(WinboxDialogTest, ScriptFormsWriteTheirValuesBack)
{
    // A class kept alive keeps the registers between the calls.
    zu_twex *keep = zu_wex_new("keep");
    // The colour picker's four values, alpha first.
    zu_winbox_pushanswer("9 8 7 6");
    zu_twex *c = zu_testcall(
        "dialog", "zu_winbox_selectcolor",
        {zu_testregister('d', 5), zu_testregister('d', 6), zu_testregister('d', 7), zu_testregister('d', 8)});
    zu_winbox_ginstall(c);
    zu_wex_callengine(c, 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ((int32_t)zu_testregistervalue(3 * (5 + i)), 9 - i) << i;
    zu_wex_free(c);

    zu_winbox_pushanswer("12");
    c = zu_testcall("dialog", "zu_winbox_modify",
                    {zu_teststring("Value"), zu_testregister('d', 5), zu_testint(0), zu_testint(10), zu_testint(-1),
                     zu_testint(-1)});
    zu_winbox_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ((int32_t)zu_testregistervalue(3 * 5), 10);
    zu_wex_free(c);

    static tstr text;
    strcpy(text, "old");
    zu_winbox_pushanswer("typed");
    c = zu_testcall("dialog", "zu_winbox_stringmodify",
                    {zu_teststring("Name"), zu_testpointer(text), zu_testint(-1), zu_testint(-1)});
    zu_winbox_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_STREQ(text, "typed");
    zu_wex_free(c);
    zu_wex_free(keep);
}

INSTANTIATE_TEST_SUITE_P(Screens, WinboxDialogTest, ZU_WINBOX_TEST_SIZES);
INSTANTIATE_TEST_SUITE_P(Screens, WinboxWideDialogTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
