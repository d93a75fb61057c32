// The event loops driven by injected presses: control actions, the close
// button, drags with their lock flags, the header and window menus, and
// the one-pass loop's differences.
#include "zu_testwinbox.h"

namespace {

// The tests queue presses, moves and keys first, then call an event loop that consumes them, and
// compare the return value, the bound variables and the reported position with what the queue
// should cause. open() makes the one window a test works on, and TearDown() kills it after the
// test body has ended. x and y are shared by test() and the checks: after a press on a control
// they hold a client position, while -1 and -2 mark other outcomes. Input has to be queued before
// test(), because that loop waits until something ends it.
class WinboxEventTest : public ZuWinboxTest {
  protected:
    zu_twbwindow *w = nullptr;
    int x = 0, y = 0;

    void open(int flag = 0, zu_twinboxmenu *menu = nullptr)
    {
        w = zu_winbox_windowcreate("Events",
                                   zu_winbox_windowcreatebitmap("Events", 140, 100, menu, 0x4208, 0x8410, 0xC618), menu,
                                   flag, 10, 10);
        ASSERT_NE(w, nullptr);
        zu_winbox_windowdisplay(w);
    }
    void TearDown() override
    {
        // w is null here after the header drag test, which kills each of its windows itself.
        zu_winbox_windowkill(w);
        ZuWinboxTest::TearDown();
    }
    int test() { return zu_winbox_windowtest(w, &x, &y); }
    int ux() { return zu_winbox_windowgetuserposx(w); }
    int uy() { return zu_winbox_windowgetuserposy(w); }
};

TEST_P(WinboxEventTest, SwitchesToggleTheirVariableByMaskOrCompareValue)
{
    open();
    // Static because the window holds these addresses until TearDown(), when the body's locals are
    // already gone. Each screen size runs the body again, so the values are assigned afresh below.
    static int32_t masked, compared;
    masked = 5;
    compared = 3;
    zu_winbox_windowcreatecheckboxressource(w, "masked", "", 5, 5, 4, 0, &masked, 0);
    zu_winbox_windowcreatetogglebuttonressource(w, "compared", "Go", 5, 30, 0, 3, &compared, 0);
    const struct {
        const char *name;
        int32_t *value;
        // With mask 4 a click flips one bit: 5 (binary 101) becomes 1, then 5 again. With mask 0
        // and compare value 3 the variable alternates between 3 and 0.
        int first, second;
    } cases[] = {{"masked", &masked, 1, 5}, {"compared", &compared, 0, 3}};
    for (const auto &c : cases) {
        clickcontrol(w, c.name);
        EXPECT_EQ(test(), 0);
        EXPECT_EQ(*c.value, c.first) << c.name;
        // Reading the pressed flag clears it, hence 1 and then 0 for a single click.
        EXPECT_EQ(zu_winbox_windowtestressource(w, c.name), 1);
        EXPECT_EQ(zu_winbox_windowtestressource(w, c.name), 0);
        clickcontrol(w, c.name);
        EXPECT_EQ(test(), 0);
        EXPECT_EQ(*c.value, c.second) << c.name;
    }
    // The last click was on the centre of "compared", and the loop reports it relative to the
    // client area, not the screen.
    EXPECT_EQ(x,
              zu_winbox_windowgetposxressource(w, "compared") + zu_winbox_windowgetsizexressource(w, "compared") / 2);
}

TEST_P(WinboxEventTest, CloseButtonEndsTheLoopAndKeepsThePressTaken)
{
    open();
    int W = ptr_twinbox.winbutton->sizex;
    // The outer right edge is posx plus the client width plus headsizex for both sides; the point
    // lies a quarter of the button picture's width in from it.
    click(w->posx + w->sizex + 2 * w->headsizex - W / 4, w->posy + 4);
    EXPECT_EQ(test(), -1);
    // State 1 is a fresh press and 2 one already seen, so a loop started next would not take this
    // press as new.
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, HeaderMenuCloseEndsTheLoop)
{
    open();
    press(w->posx + 3, w->posy + 3);
    release(w->posx + 3, w->posy + 3);
    // "Close" is the fifth row of the pop-up at the pointer.
    int fy = zu_winbox_getfontsizey(2);
    // Rows start 10 pixels below the press and are one font height tall, so 4 * fy + 2 falls two
    // pixels into the row of index 4.
    click(w->posx + 3 + 20, w->posy + 3 + 10 + 4 * fy + 2);
    EXPECT_EQ(test(), -1);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, HeaderMenuSystemOpensTheSystemWindowAndTheLoopWaitsOn)
{
    open();
    // The system window takes the queued answer instead of opening.
    zu_winbox_pushanswer("");
    int fy = zu_winbox_getfontsizey(2);
    // A single test() call handles both rounds: row 0 opens the system window and the loop goes
    // on, then row 4 closes the window and gives the -1.
    for (int row : {0, 4}) {
        press(w->posx + 3, w->posy + 3);
        release(w->posx + 3, w->posy + 3);
        click(w->posx + 3 + 20, w->posy + 3 + 10 + row * fy + 2);
    }
    EXPECT_EQ(test(), -1);
    // The answer is gone only if row 0 really reached the system window.
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, ColourControlEditsItsVariablesAndRepaintsTheSwatch)
{
    open();
    static int32_t a, r, g, b;
    a = 255, r = g = b = 0;
    zu_winbox_windowcreatecolorressource(w, "colour", "", 5, 5, &a, &r, &g, &b, 0);
    zu_winbox_windowdisplay(w);
    int sx = zu_winbox_windowgetrealposxressource(w, "colour"), sy = zu_winbox_windowgetrealposyressource(w, "colour");
    // The picker takes the queued answer: alpha, red, green, blue.
    zu_winbox_pushanswer("128 248 0 248");
    clickcontrol(w, "colour");
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_EQ(a, 128);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 248);
    zu_winbox_windowdisplay(w);
    // 248 shifted right by 3 is 31, so full red and blue with no green pack into 5-6-5 as 0xF800 +
    // 0x1F = 0xF81F.
    EXPECT_EQ(zu_testscreenpixel(sx + 4, sy + 4), 0xF81F);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, RightPressInsideIsADragThatMayNotMove)
{
    open();
    buttonpress(3, ux() + 50, uy() + 50);
    buttonrelease(3, ux() + 50, uy() + 50);
    EXPECT_EQ(test(), 0);
    // -2 tells the caller that the press was taken as a window drag, even though nothing moved.
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(w->posx, 10);
    EXPECT_EQ(w->posy, 10);
}

TEST_P(WinboxEventTest, HeaderDragMovesTheWindowUnlessLocked)
{
    struct drag {
        int flag;
        bool dynamic;
        int dx, dy, result;
    };
    // Every case drags by 30, 20; a locked axis drops its own part only, so locking x still moves
    // y by 20.
    const drag cases[] = {
        {0, false, 30, 20, 0},
        {zu_wbwindow_flaglockposx, false, 0, 20, 0},
        {zu_wbwindow_flaglockposx | zu_wbwindow_flaglockposy, false, 0, 0, 0},
        {zu_wbwindow_flaglockposx | zu_wbwindow_flaglockposy, true, 0, 0, 0},
    };
    for (const drag &d : cases) {
        open(d.flag);
        int hx = w->posx + 40, hy = w->posy + 5;
        press(hx, hy);
        move(hx + 30, hy + 20);
        move(hx + 30, hy + 20);
        release(hx + 30, hy + 20);
        int r;
        if (d.dynamic) {
            // The one-pass loop is called just once and does not wait, so the queued input is
            // pumped in beforehand.
            pump();
            pump();
            r = zu_winbox_windowtestdynamic(w, &x, &y);
            settle();
            // The one-pass loop gives -1 where the waiting loop gives -2 for the same locked drag.
            EXPECT_EQ(x, -1);
        } else {
            r = test();
            EXPECT_EQ(x, -2);
        }
        EXPECT_EQ(r, d.result);
        EXPECT_EQ(w->posx, 10 + d.dx) << d.flag;
        EXPECT_EQ(w->posy, 10 + d.dy) << d.flag;
        settle();
        // The next open() overwrites w, so the window must be killed here; the null keeps
        // TearDown() from killing it a second time.
        zu_winbox_windowkill(w);
        w = nullptr;
    }
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, ScrollerStepZoneReachesMaxMinusOne)
{
    open();
    static int32_t lo, hi, cursor, target;
    lo = 0, hi = 10, cursor = 0, target = 0;
    zu_winbox_windowcreatehscrollerressource(w, "s", "", 5, 5, &lo, &hi, 8, &cursor, &target, 0);
    // Steps of 8 from 0 give 8, then 16 held to hi - 1 = 9, and a further press stays at 9.
    for (int expected : {8, 9, 9}) {
        clickcontrol(w, "s", 130, 10);
        EXPECT_EQ(test(), 0);
        EXPECT_EQ(target, expected);
        // The waiting loop has brought the cursor to the target by the time it returns.
        EXPECT_EQ(cursor, target);
    }
    // The step-of-one zone at the other end goes back by one.
    clickcontrol(w, "s", 10, 10);
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(target, 8);
}

TEST_P(WinboxEventTest, SliderFollowsThePressAndTheDrag)
{
    open();
    static int32_t value;
    value = 0;
    zu_winbox_windowcreatesliderressource(w, "s", "", 10, 10, 0, 100, &value, 0);
    int sx = zu_winbox_windowgetrealposxressource(w, "s"), sy = zu_winbox_windowgetrealposyressource(w, "s") + 4;
    press(sx + 32, sy);
    release(sx + 32, sy);
    EXPECT_EQ(test(), 0);
    // An offset of 32 gives 50 of 100, which puts the full range at 64 pixels; the drag to 80 goes
    // past that and is held at 100.
    EXPECT_EQ(value, 50);
    press(sx + 32, sy);
    move(sx + 80, sy);
    move(sx + 80, sy);
    release(sx + 80, sy);
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(value, 100);
}

TEST_P(WinboxEventTest, SpinnerStepsWithinItsRange)
{
    open();
    static int32_t value;
    value = 9;
    zu_winbox_windowcreatespinnerressource(w, "s", "", 10, 10, 0, 9, &value, 0);
    // A press near the top edge steps up, which 9 as the maximum refuses; one near the bottom edge
    // steps down to 8.
    clickcontrol(w, "s", -1, 1);
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(value, 9);
    clickcontrol(w, "s", -1, zu_winbox_windowgetsizeyressource(w, "s") - 1);
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(value, 8);
}

TEST_P(WinboxEventTest, OverlappingControlsAllTakeThePressUnlessOneWaits)
{
    open();
    static int32_t a, b;
    a = b = 0;
    zu_winbox_windowcreatecheckboxressource(w, "a", "", 5, 5, 1, 0, &a, 0);
    zu_winbox_windowcreatecheckboxressource(w, "b", "", 6, 6, 1, 0, &b, 0);
    // The boxes start at 5, 5 and 6, 6, so this point lies in both and one press toggles each.
    click(ux() + 14, uy() + 14);
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);

    zu_winbox_windowcreatebuttonressource(w, "push", "Push", nullptr, 40, 40, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "after", "", 41, 41, 1, 0, &a, 0);
    a = 0;
    // This point also lies in "push", which was made earlier. It holds the press until release, so
    // the checkbox made after it gets nothing and a stays 0.
    clickcontrol(w, "after", 3, 3);
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(zu_winbox_windowtestressource(w, "push"), 1);
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, IntInputIsEditedAndClamped)
{
    open();
    static int32_t value;
    value = 5;
    zu_winbox_windowcreateintinputressource(w, "n", "", 5, 5, 6, 0, 99, &value, 0);
    clickcontrol(w, "n");
    key(0x2A);
    type("123");
    key(0x28);
    EXPECT_EQ(test(), 0);
    // The entered 123 is above the maximum, so the limit is stored.
    EXPECT_EQ(value, 99);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, MenuBarTitlesPopUpAndGiveCodes)
{
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    zu_winbox_addmenu(menu, "File", "Open");
    zu_winbox_addmenu(menu, "File", "Save");
    zu_winbox_addmenu(menu, "Edit", "Copy");
    ptr_twinbox.menupage = 0;
    open(0, menu);
    int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2);
    // Skips the first title's width, 7 characters plus 3 pixels, to land on "Edit"; top is where
    // its pop-up begins.
    int sx = ux() + 5 + (fx * 7 + 3), top = uy() + fy + 4;
    click(sx + 4, uy() + 5);
    click(sx + 20, top + 10 + fy / 2);
    // A code is 256 for the second title plus 1 for its first entry.
    EXPECT_EQ(test(), 256 + 1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(zu_winbox_getmenu(menu, "Edit", "Copy"), 257);
    EXPECT_FALSE(starved());
}

TEST_P(WinboxEventTest, OnePassLoopReportsNothingWithoutAPressAndMovesTargetsWhileHeld)
{
    open();
    static int32_t lo, hi, cursor, target;
    lo = 0, hi = 100, cursor = 0, target = 0;
    zu_winbox_windowcreatehscrollerressource(w, "s", "", 5, 5, &lo, &hi, 8, &cursor, &target, 0);
    EXPECT_EQ(zu_winbox_windowtestdynamic(w, &x, &y), 0);
    EXPECT_EQ(x, -1);
    int sx = zu_winbox_windowgetrealposxressource(w, "s"), sy = zu_winbox_windowgetrealposyressource(w, "s");
    press(sx + 58 + 25, sy + 10);
    settle();
    EXPECT_EQ(zu_winbox_windowtestdynamic(w, &x, &y), 0);
    // The track begins 58 pixels in and each pixel is worth 2 here: 25 pixels give 50, and 40 give
    // the 80 below.
    EXPECT_EQ(target, 50);
    EXPECT_EQ(cursor, 0); // the display glides it
    move(sx + 58 + 40, sy + 10);
    settle();
    // The button is only held now, not freshly pressed, yet the target must still follow the
    // pointer.
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);
    EXPECT_EQ(zu_winbox_windowtestdynamic(w, &x, &y), 0);
    EXPECT_EQ(target, 80);
    release(sx, sy);
    settle();
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxEventTest, ZU_WINBOX_TEST_SIZES);

} // namespace

namespace {

using WinboxMouseTest = ZuWinboxTest;

// The mouse's right and middle buttons and its wheel reach the pointer
// state beside the touches.
TEST_P(WinboxMouseTest, RightMiddleAndWheelReachThePointerState)
{
    buttonpress(3, 40, 50);
    settle();
    // The state is 1 when the press arrives and turns to 2 at the next pump while the button stays
    // down.
    EXPECT_EQ(zu_mouse_getrightbutton(), 1);
    pump();
    EXPECT_EQ(zu_mouse_getrightbutton(), 2);
    EXPECT_EQ(zu_mouse_getposx(), 40);
    EXPECT_EQ(zu_mouse_getposy(), 50);
    EXPECT_EQ(zu_mouse_getleftbutton(), 0);
    buttonrelease(3, 40, 50);
    buttonpress(2, 60, 70);
    settle();
    EXPECT_EQ(zu_mouse_getrightbutton(), 0);
    EXPECT_EQ(zu_mouse_getmiddlebutton(), 1);
    EXPECT_EQ(zu_mouse_getposx(), 60);
    buttonrelease(2, 60, 70);
    wheel(3);
    // The cap of 50 makes a queue that never empties fail the checks instead of hanging the test.
    for (int i = 0; i < 50 && !zu_testinput::get().steps.empty(); i++)
        pump();
    pump();
    int z = zu_mouse_getdeltaz();
    // The wheel step may show up some pumps after the queue empties; stopping at the first nonzero
    // value keeps a further pump from replacing it.
    for (int i = 0; i < 3 && z == 0; i++) {
        pump();
        z = zu_mouse_getdeltaz();
    }
    EXPECT_EQ(z, 3);
    EXPECT_EQ(zu_mouse_getmiddlebutton(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxMouseTest, ZU_WINBOX_TEST_SIZES);

} // namespace
