// The script debugger: the console version's printout and answer, and the
// "Wex debugger" window driven through injected input: each button's
// answer, Quit and closing, Change class and Registers through the select
// dialog's queued answers, the stopped row's colour and the screen put
// back.
#include "zu_testwinbox.h"
#include "zu_testwexasm.h"

#include "zu_wextools.h"

#include <string>
#include <vector>

namespace {

class WextoolsDebuggerTest : public ZuWinboxTest {
  protected:
    zu_twex *first = nullptr;
    zu_twex *second = nullptr;

    void SetUp() override
    {
        ZuWinboxTest::SetUp();
        zu_wex_install();
        zu_sys_setdebugmode(0);
        zu_winbox_clearanswer();
        // first: 0 mov $d5, 1 / 1 nop / 2 nop / 3 end $d0; second: 0 nop / 1 end 0
        ZuWexAsm a("first");
        a.op(ZU_WEX_OPMOV).reg("$d5").num(1);
        a.op(ZU_WEX_OPNOP).op(ZU_WEX_OPNOP);
        a.op(ZU_WEX_OPEND).reg("$d0");
        first = a.link();
        ZuWexAsm b("second");
        b.op(ZU_WEX_OPNOP).op(ZU_WEX_OPEND).num(0);
        second = b.link();
        clientsize();
    }
    void TearDown() override
    {
        zu_driver_setconsolemode(0);
        zu_winbox_clearanswer();
        zu_wex_freeall();
        ZuWinboxTest::TearDown();
    }

    // The window is centred; its client picture is made for 318 x 217
    // units with the menu bar.
    int cw = 0, ch = 0;
    void clientsize()
    {
        zu_twinboxmenu *m = zu_winbox_createmenu();
        zu_winbox_addmenu(m, "Debug", "Quit");
        zu_tbitmap *b = zu_winbox_windowcreatebitmap("Wex debugger", 318, 217, m, 0x4208, 0x8410, 0xC618);
        cw = b->sizex;
        ch = b->sizey;
        zu_bitmap_free(b);
        zu_winbox_freemenu(m);
    }
    int hx() { return ptr_twinbox.winborderleft->sizex; }
    int hy() { return ptr_twinbox.winbutton->sizey; }
    int posx() { return (width - cw) >> 1; }
    int posy() { return (height - ch - hy()) >> 1; }
    int ux() { return posx() + hx(); }
    int uy() { return posy() + hy(); }
    // A push button of the bottom row, by the next one's column in units:
    // buttons are wider than their spacing and a press takes every button
    // under it, so the press goes just before the next one.
    void button(int next) { click(ux() + 2 * next - 4, uy() + 2 * 214 + 6); }
    // The "Debug" menu's row (0 Change class, 2 Quit).
    void menu(int row)
    {
        int fy = zu_winbox_getfontsizey(2);
        int sx = ux() + 5, top = uy() + fy + 4;
        click(sx + 4, uy() + 5);
        click(sx + 20, top + 10 + row * fy + fy / 2);
    }
    void closebox()
    {
        int W = ptr_twinbox.winbutton->sizex;
        click(posx() + cw + 2 * hx() - W / 4, posy() + 4);
    }
    // The stopped row's 0xC400 as the font blends it: red well above
    // green, no blue.
    static bool orange(uint16_t p)
    {
        int r = (p >> 8) & 0xF8, g = (p >> 3) & 0xFC, b = (p << 3) & 0xF8;
        return b == 0 && r >= 128 && r > g + 32;
    }
    // The disassembly box: its checksum and its pixels in the stopped
    // row's colour, taken inside the window with the pointer off it.
    struct tview {
        uint32_t sum = 0;
        int stopped = 0;
    };
    void capture(tview *v)
    {
        click(1, 1);
        idle(2);
        step([this, v] {
            int x = ux() + 4, y = uy() + 22, w = 600, h = 372;
            v->sum = zu_testscreenchecksum(x, y, w, h);
            v->stopped = 0;
            for (int j = y; j < y + h; j++)
                for (int i = x; i < x + w; i++)
                    v->stopped += orange(zu_testscreenpixel(i, j));
        });
    }
    int classindex(zu_twex *c)
    {
        for (int i = 0; i < zu_wex_getnbclass(); i++)
            if (zu_wex_getindexedclass(i) == c) return i;
        return -1;
    }
};

TEST_P(WextoolsDebuggerTest, ConsoleModePrintsTheStateAndFortyLinesAndRunsOn)
{
    zu_driver_setconsolemode(1);
    zu_winbox_printconsol("before");
    EXPECT_EQ(zu_wextools_debugger(first, 2), zu_wex_tracedisable);
    // The red line, the state dump, then the 40 lines from address - 20.
    int n = 0;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    int color = 0;
    for (int i = ZU_WINBOX_CONSOLNBLINE - 1; i >= 0; i--) {
        zu_winbox_getconsolline(i, text, &color);
        if (std::string(text) == "before") break;
        n++;
    }
    int start = ZU_WINBOX_CONSOLNBLINE - n;
    zu_winbox_getconsolline(start, text, &color);
    EXPECT_STREQ(text, "Breakpoint detected, disassembling:");
    EXPECT_EQ(color, 0xF800);
    zu_winbox_getconsolline(start + 1, text, &color);
    EXPECT_STREQ(text, "Wex state informations");
    struct trow {
        int index; // among the 40
        const char *text;
        int color;
    } const rows[] = {
        {0, "-18:0       (out of code) ", 0},    {18, "0:1         mov       $d5(0),1(1)", 0},
        {19, "1:2         nop       ", 0},       {20, "2:3         nop       ", 0xC400},
        {21, "3:4         end       $d0(0)", 0}, {22, "4:0         (out of code) ", 0},
        {39, "21:0        (out of code) ", 0},
    };
    for (const trow &r : rows) {
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 40 + r.index, text, &color);
        EXPECT_STREQ(text, r.text) << r.index;
        EXPECT_EQ(color, r.color) << r.index;
    }
}

TEST_P(WextoolsDebuggerTest, ConsoleModeBreakpointStopsTheRunOnce)
{
    zu_driver_setconsolemode(1);
    zu_sys_setdebugmode(1);
    zu_wex_setbreakpoint();
    EXPECT_EQ(zu_wex_execute(first, 0, 9, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(5)), 1);
    EXPECT_EQ(zu_wex_getvariabledresult(), 9);
    int stops = 0;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        zu_winbox_getconsolline(i, text, nullptr);
        stops += std::string(text) == "Breakpoint detected, disassembling:";
    }
    EXPECT_EQ(stops, 1);
}

TEST_P(WextoolsDebuggerTest, EachButtonAnswersAndTheScreenComesBack)
{
    struct tcase {
        const char *how;
        int column; // the next button's, or -1 menu Quit, -2 the close box
        int answer;
    } const cases[] = {
        {"Run", 21, zu_wex_tracedisable},          {"Trace into", 68, zu_wex_tracestepinto},
        {"Trace over", 115, zu_wex_tracestepover}, {"Terminate", 158, zu_wex_traceterminate},
        {"Quit", -1, zu_wex_tracedisable},         {"close", -2, zu_wex_tracedisable},
    };
    for (const tcase &c : cases) {
        zu_screen_clear();
        uint32_t before = zu_testscreenchecksum(0, 0, width, height);
        tview v;
        capture(&v);
        if (c.column >= 0)
            button(c.column);
        else if (c.column == -1)
            menu(2);
        else
            closebox();
        EXPECT_EQ(zu_wextools_debugger(first, 2), c.answer) << c.how;
        EXPECT_FALSE(starved()) << c.how;
        EXPECT_GT(v.stopped, 0) << c.how;
        EXPECT_EQ(zu_testscreenchecksum(0, 0, width, height), before) << c.how;
        char text[ZU_WINBOX_CONSOLWIDTH + 1];
        int color = 0;
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
        EXPECT_STREQ(text, "Breakpoint detected, calling debugger.");
        EXPECT_EQ(color, 0xF800);
    }
}

TEST_P(WextoolsDebuggerTest, ChangeClassShowsAnotherClassWithoutTheHighlight)
{
    tview a, b, back;
    // The select dialog answers with the class's place in the list.
    zu_winbox_pushanswer(std::to_string(classindex(second)).c_str());
    zu_winbox_pushanswer(std::to_string(classindex(first)).c_str());
    capture(&a);
    menu(0);
    capture(&b);
    menu(0);
    capture(&back);
    button(21); // Run
    EXPECT_EQ(zu_wextools_debugger(first, 2), zu_wex_tracedisable);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_GT(a.stopped, 0);
    EXPECT_EQ(b.stopped, 0);
    EXPECT_NE(b.sum, a.sum);
    // Back on the stopped class, the highlight is back.
    EXPECT_EQ(back.sum, a.sum);
}

TEST_P(WextoolsDebuggerTest, RegistersAndMemoryOpenTheirDialogs)
{
    // Registers asks the select dialog, which takes the queued answer;
    // Memory opens the memory viewer at 0, closed by its close box.
    zu_winbox_pushanswer("0");
    button(250); // Registers, the last
    idle(4);
    button(189); // Memory
    idle(4);
    int W = ptr_twinbox.winbutton->sizex;
    int mx = (width - 598) >> 1, my = (height - 376 - hy()) >> 1;
    click(mx + 598 + 2 * hx() - W / 4, my + 4);
    idle(4);
    button(21); // Run
    EXPECT_EQ(zu_wextools_debugger(first, 2), zu_wex_tracedisable);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WextoolsDebuggerTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
