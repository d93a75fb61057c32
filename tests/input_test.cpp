// The input pump on the device and the pointer, keyboard and joystick state
// it writes: frame timer, touches, tilt, keys, and the modules' own rules.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_joystick.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "../platform/zu_platform.h"

#include <cstring>

namespace {

// The device started (with its window), portrait mode set, a manual clock
// and the device lying flat.
class InputTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        // Cleared before the device start fills the key translation.
        memset(&ptr_tjoystick, 0, sizeof ptr_tjoystick);
        memset(&ptr_tkeyboard, 0, sizeof ptr_tkeyboard);
        ZuDriverTest::SetUp();
        zu_platform_testclock(1, 1000000000000LL);
        zu_platform_testtilt(1, 0.0f, 0.0f, -1.0f);
        zu_mouse_install();
        zu_screen_setmode(0, 0, 0, 0, "");
    }
    void TearDown() override
    {
        zu_keyboard_uninstall();
        zu_driver_stopscreen();
        zu_mouse_uninstall();
        zu_platform_testtilt(0, 0.0f, 0.0f, 0.0f);
        zu_platform_testclock(0, 0);
        ZuDriverTest::TearDown();
    }
    // One frame of the given length.
    void frame(int ms)
    {
        zu_platform_teststep(ms);
        zu_driver_readinput();
    }
};

TEST_F(InputTest, FrameTimerGrowsByAQuarterDropsAtOnceAndKeepsItsBounds)
{
    EXPECT_EQ(zu_driver_gettimer(), 14);
    // The first update measures the time since the origin: capped, then
    // smoothed to 14 + 3.
    frame(0);
    EXPECT_EQ(zu_driver_gettimer(), 17);
    frame(100);
    EXPECT_EQ(zu_driver_gettimer(), 21);
    frame(100);
    EXPECT_EQ(zu_driver_gettimer(), 26);
    frame(10);
    EXPECT_EQ(zu_driver_gettimer(), 10);

    // A frame shorter than 7 ms waits for the rest in 1 ms sleeps.
    int before = ptr_tdriver.timenow;
    frame(3);
    EXPECT_EQ(zu_driver_gettimer(), 7);
    EXPECT_EQ(ptr_tdriver.timenow - before, 7);

    // Long pauses count as 2000 ms.
    for (int i = 0; i < 40; i++)
        frame(10000);
    EXPECT_EQ(zu_driver_gettimer(), 2000);
}

TEST_F(InputTest, TouchBecomesThePointerWithItsButtonStates)
{
    zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 100, 50);
    frame(20);
    EXPECT_EQ(zu_mouse_getposx(), 100);
    EXPECT_EQ(zu_mouse_getposy(), 50);
    EXPECT_EQ(zu_mouse_getdeltax(), 0);
    EXPECT_EQ(zu_mouse_getleftbutton(), 1);

    zu_platform_testmouse(ZU_PLATFORM_TOUCHMOVED, 110, 50);
    frame(20);
    EXPECT_EQ(zu_mouse_getdeltax(), 10);
    EXPECT_EQ(zu_mouse_getposx(), 110);
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);

    // A second finger does not move the pointer while the first stays.
    zu_platform_testfinger(ZU_PLATFORM_TOUCHBEGAN, 7, 200, 300);
    frame(20);
    EXPECT_EQ(zu_mouse_getposx(), 110);
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);
    EXPECT_NE(ptr_tdriver.touch[1].touch, 0);
    EXPECT_EQ(ptr_tdriver.touch[1].x, 200);
    EXPECT_EQ(ptr_tdriver.touch[1].y, 300);

    zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 110, 50);
    frame(20);
    // The finger is now the active touch: held, so the pointer follows it.
    EXPECT_EQ(zu_mouse_getposx(), 200);
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);
    zu_platform_testfinger(ZU_PLATFORM_TOUCHENDED, 7, 200, 300);
    frame(20);
    EXPECT_EQ(zu_mouse_getleftbutton(), 0);
    EXPECT_EQ(zu_mouse_getdeltax(), 0);
    EXPECT_EQ(zu_mouse_getdeltay(), 0);
}

TEST_F(InputTest, TouchBetweenTwoPumpsLeavesItsLastPosition)
{
    zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 10, 20);
    zu_platform_testmouse(ZU_PLATFORM_TOUCHMOVED, 30, 40);
    zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 30, 40);
    frame(20);
    EXPECT_EQ(ptr_tdriver.touch[0].touch, 0);
    EXPECT_EQ(ptr_tdriver.touch[0].x, 30);
    EXPECT_EQ(ptr_tdriver.touch[0].y, 40);
    EXPECT_EQ(zu_mouse_getleftbutton(), 0);
}

TEST_F(InputTest, FifthTouchTakesOverASlot)
{
    for (int f = 1; f <= 5; f++)
        zu_platform_testfinger(ZU_PLATFORM_TOUCHBEGAN, f, 10 * f, 10 * f);
    frame(20);
    int held = 0, fifth = 0;
    for (const tdrivertouch &s : ptr_tdriver.touch) {
        held += s.touch != 0;
        fifth += s.x == 50 && s.y == 50;
    }
    EXPECT_EQ(held, 4);
    EXPECT_EQ(fifth, 1);
    // Every end finds its slot or nothing; all slots end up free.
    for (int f = 1; f <= 5; f++)
        zu_platform_testfinger(ZU_PLATFORM_TOUCHENDED, f, 10 * f, 10 * f);
    frame(20);
    for (const tdrivertouch &s : ptr_tdriver.touch)
        EXPECT_EQ(s.touch, 0);
}

TEST_F(InputTest, LandscapeTouchesMapBackToTheScreen)
{
    zu_test_startsurface();
    zu_screen_setmode(0, 0, 0, 1, "");
    zu_driver_screenflush2d(); // the window now shows the turned picture
    // Window point (100, 310) is view point (10, 100) of the device.
    zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 100, 310);
    frame(20);
    EXPECT_EQ(ptr_tdriver.touch[0].x, 100);
    EXPECT_EQ(ptr_tdriver.touch[0].y, 310);
    EXPECT_EQ(zu_mouse_getposx(), 100);
    EXPECT_EQ(zu_mouse_getposy(), 310);
}

TEST_F(InputTest, TiltBecomesJoystickZero)
{
    zu_platform_testtilt(1, 0.5f, -0.125f, -0.8f);
    frame(100);
    EXPECT_EQ(zu_joystick_getdeltax(0, 0), 255);
    EXPECT_EQ(zu_joystick_getdeltay(0, 0), 64);
    EXPECT_EQ(zu_joystick_getdeltaz(0, 0), -255);
    float lastx = ptr_tdriver.lastaccelerationx;
    EXPECT_GT(lastx, 0.9f); // a sum over the samples of 100 ms

    // No sample between two reads: all axes 0, the last sums kept.
    zu_driver_readinput();
    EXPECT_EQ(zu_joystick_getdeltax(0, 0), 0);
    EXPECT_EQ(zu_joystick_getdeltaz(0, 0), 0);
    EXPECT_FLOAT_EQ(ptr_tdriver.lastaccelerationx, lastx);

    // Lying flat: x and y read 0.
    zu_platform_testtilt(1, 0.0f, 0.0f, -1.0f);
    frame(100);
    EXPECT_EQ(zu_joystick_getdeltax(0, 0), 0);
    EXPECT_EQ(zu_joystick_getdeltay(0, 0), 0);
}

TEST_F(InputTest, JoystickSteersThePointerUntilTheKeyboardIsInstalled)
{
    zu_mouse_setposx(100);
    zu_mouse_setposy(100);
    zu_platform_testtilt(1, 0.5f, 0.5f, -0.7f); // right edge and top edge down
    frame(100);
    EXPECT_EQ(zu_mouse_getposx(), 101);
    EXPECT_EQ(zu_mouse_getposy(), 99);

    zu_keyboard_install();
    frame(100);
    EXPECT_EQ(zu_mouse_getposx(), 101);
    EXPECT_EQ(zu_mouse_getposy(), 99);
}

TEST_F(InputTest, JoystickButtonsArePointerButtonsWithoutKeyboard)
{
    zu_joystick_setbutton(0, 0, 1);
    zu_joystick_setbutton(0, 1, 3);
    frame(20);
    EXPECT_EQ(zu_mouse_getleftbutton(), 1);
    EXPECT_EQ(zu_mouse_getrightbutton(), 3);
    frame(20);
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);

    zu_keyboard_install();
    frame(20);
    EXPECT_EQ(zu_mouse_getleftbutton(), 0);
    EXPECT_EQ(zu_mouse_getrightbutton(), 0);
}

TEST_F(InputTest, PointerStaysInsideTheClippingBox)
{
    zu_mouse_setclipping(10, 50, 10, 50, 0, 0);
    zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 200, 5);
    frame(20);
    EXPECT_EQ(zu_mouse_getposx(), 50);
    EXPECT_EQ(zu_mouse_getposy(), 10);
}

TEST_F(InputTest, HostKeysReachTheKeyboard)
{
    struct {
        int usage;
        int virtualkey;
    } keys[] = {
        {0x04, 66}, // a
        {0x29, 0},  // escape
        {0xE1, 16}, // left shift
        {0x28, 1},  // enter; keypad enter shares its scan code
        {0x27, 36}, // 0
        {0x52, 8},  // arrow up
        {0x3A, 24}, // F1
    };
    for (auto k : keys) {
        zu_platform_testkey(k.usage, 1);
        zu_driver_readinput();
        EXPECT_EQ(zu_keyboard_getkey(k.virtualkey), 1) << k.usage;
        if (k.virtualkey == 1) {
            EXPECT_EQ(zu_keyboard_getkey(2), 1);
        }
        zu_platform_testkey(k.usage, 0);
        zu_driver_readinput();
        EXPECT_EQ(zu_keyboard_getkey(k.virtualkey), 0) << k.usage;
    }
    EXPECT_EQ(zu_keyboard_gettranslation(16), 170);
    EXPECT_EQ(zu_keyboard_gettranslation(19), 56);
    EXPECT_EQ(zu_keyboard_gettranslation(22), 0);
    EXPECT_EQ(zu_keyboard_gettranslation(46), 82);
    EXPECT_EQ(zu_keyboard_gettranslation(81), 50);

    // Typed characters arrive as the engine's character codes.
    while (zu_keyboard_inkey() != 0) {
    }
    zu_platform_testtext("Hi");
    zu_platform_testkey(0x3A, 1); // F1
    zu_platform_testkey(0x50, 1); // arrow left
    zu_platform_testkey(0x4C, 1); // delete
    zu_driver_readinput();
    EXPECT_EQ(zu_keyboard_inkey(), 'H');
    EXPECT_EQ(zu_keyboard_inkey(), 'i');
    EXPECT_EQ(zu_keyboard_inkey(), 0x80);
    EXPECT_EQ(zu_keyboard_inkey(), 0x13);
    EXPECT_EQ(zu_keyboard_inkey(), 0x04);
    EXPECT_EQ(zu_keyboard_inkey(), 0);
}

TEST_F(InputTest, ArrowKeysTiltTheDevice)
{
    zu_platform_testtilt(0, 0.0f, 0.0f, 0.0f);
    zu_platform_testkey(0x4F, 1); // arrow right
    frame(100);
    EXPECT_EQ(zu_joystick_getdeltax(0, 0), 255);
    EXPECT_EQ(zu_joystick_getdeltay(0, 0), 0);
    zu_platform_testkey(0x4F, 0);
    frame(100);
    EXPECT_EQ(zu_joystick_getdeltax(0, 0), 0);
}

TEST_F(InputTest, ModalDisplayReturnsOnAPress)
{
    zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 40, 60);
    zu_mouse_display();
    EXPECT_EQ(zu_mouse_getleftbutton(), 1);
    EXPECT_EQ(zu_mouse_getposx(), 40);
    // The arrow was taken off the screen again.
    int r, g, b;
    zu_screen_getpixel(40, 60, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
}

TEST_F(InputTest, DynamicDisplayThrottlesAfterHalfASecondIdle)
{
    zu_sys_forcetimer(100.0f);
    for (int i = 0; i < 5; i++)
        zu_mouse_displaydynamic();
    EXPECT_EQ(ptr_tmouse.idle, 500);
    // Idle: each frame now pumps up to 70 times and idle keeps its value.
    zu_mouse_displaydynamic();
    EXPECT_EQ(ptr_tmouse.idle, 500);
    // Input ends the throttle.
    zu_keyboard_outkey('x');
    zu_mouse_displaydynamic();
    EXPECT_EQ(ptr_tmouse.idle, 0);
    zu_sys_forcetimer(0.0f);
}

// Pointer state ------------------------------------------------------------------

TEST_F(InputTest, ClippingIsOrderedAndClamped)
{
    zu_screen_setmode(0, 0, 0, 1, ""); // 480 x 320
    zu_mouse_setclipping(100, 20, -5, 5000, 9, 40000);
    EXPECT_EQ(zu_mouse_getclippingxmin(), 20);
    EXPECT_EQ(zu_mouse_getclippingxmax(), 100);
    EXPECT_EQ(zu_mouse_getclippingymin(), 0);
    EXPECT_EQ(zu_mouse_getclippingymax(), 319);
    EXPECT_EQ(zu_mouse_getclippingzmin(), 9);
    EXPECT_EQ(zu_mouse_getclippingzmax(), 32767);
    zu_mouse_setposx(-3);
    EXPECT_EQ(zu_mouse_getposx(), 20);
    zu_mouse_setposx(500);
    EXPECT_EQ(zu_mouse_getposx(), 100);
}

TEST_F(InputTest, ButtonsAsSpeedsAndPresses)
{
    zu_sys_forcetimer(20.0f);
    zu_mouse_setdeltay(-10);
    EXPECT_EQ(zu_mouse_getbutton(0), 128);
    EXPECT_EQ(zu_mouse_getbutton(1), 0);
    zu_mouse_setbutton(3, 5); // right: delta x = 5
    EXPECT_EQ(zu_mouse_getdeltax(), 5);
    EXPECT_EQ(zu_mouse_getbutton(3), 64);
    EXPECT_EQ(zu_mouse_getbutton(2), 0);
    zu_sys_forcetimer(0.0f);

    EXPECT_EQ(zu_mouse_getbutton(6), 0);
    zu_mouse_setbutton(6, 0);
    EXPECT_EQ(zu_mouse_getleftbutton(), 1);
    EXPECT_EQ(zu_mouse_getbutton(6), 255);
    zu_mouse_setbutton(6, 0);
    EXPECT_EQ(zu_mouse_getleftbutton(), 2);
    EXPECT_EQ(zu_mouse_getbutton(9), 0);
    EXPECT_EQ(zu_mouse_getbutton(-1), 0);
}

TEST_F(InputTest, ReadingDeltaXThroughTheScriptResetsIdle)
{
    zu_mouse_setdeltax(3);
    ptr_tmouse.idle = 300;
    EXPECT_EQ(zu_mouse_getdeltax(), 3);
    EXPECT_EQ(ptr_tmouse.idle, 300);
    zu_twex *c = zu_testcall("t", "zu_mouse_getdeltax", {});
    zu_mouse_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 3);
    EXPECT_EQ(ptr_tmouse.idle, 0);
    zu_wex_free(c);
}

TEST_F(InputTest, CursorOffsetWrittenBackToTheScript)
{
    zu_mouse_setcursoroffset(4, 9);
    zu_twex *c = zu_testcall("t", "zu_mouse_getcursoroffset", {zu_testregister('d', 5), zu_testregister('d', 6)});
    zu_mouse_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(15), 4u);
    EXPECT_EQ(zu_testregistervalue(18), 9u);
    zu_wex_free(c);

    zu_twex *g = zu_testcall("t", "zu_mouse_ginstall", {zu_testpointer(nullptr)});
    zu_mouse_ginstall(g);
    zu_wex_callengine(g, 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(g);
}

TEST_F(InputTest, ArrowIsDrawnClippedAndRestored)
{
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    for (int i = 0; i < 320 * 480; i++)
        screen[i] = 0x1234;
    zu_mouse_setarrow(317, 470);
    // Three columns and ten rows fit: the outline keeps its 0x0001, the
    // inside is white, transparent cells keep the screen.
    EXPECT_EQ(screen[470 * 320 + 317], 0x0001);
    EXPECT_EQ(screen[470 * 320 + 318], 0x1234);
    EXPECT_EQ(screen[472 * 320 + 318], 0xFFFF);
    EXPECT_EQ(screen[479 * 320 + 319], 0x0001);
    zu_mouse_resetarrow(317, 470);
    int changed = 0;
    for (int i = 0; i < 320 * 480; i++)
        changed += screen[i] != 0x1234;
    EXPECT_EQ(changed, 0);
}

TEST_F(InputTest, CursorPictureSavesAndRestoresTheScreenUnderIt)
{
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    for (int i = 0; i < 320 * 480; i++)
        screen[i] = (uint16_t)i;
    zu_tbitmap *cursor = zu_bitmap_create("c", 4, 3, 16);
    uint16_t *pixels = reinterpret_cast<uint16_t *>(cursor->picture);
    for (int i = 0; i < 12; i++)
        pixels[i] = 0xF800;
    zu_mouse_setcursorbitmap(cursor, 0);
    zu_mouse_setcursoroffset(1, 1);
    ASSERT_NE(ptr_tmouse.capturebitmap, nullptr);
    EXPECT_EQ(ptr_tmouse.capturebitmap->sizex, 4);
    zu_mouse_setarrow(10, 10);
    EXPECT_EQ(screen[9 * 320 + 9], 0xF800);
    EXPECT_EQ(screen[11 * 320 + 12], 0xF800);
    EXPECT_EQ(screen[12 * 320 + 12], (uint16_t)(12 * 320 + 12));
    zu_mouse_resetarrow(10, 10);
    int changed = 0;
    for (int i = 0; i < 320 * 480; i++)
        changed += screen[i] != (uint16_t)i;
    EXPECT_EQ(changed, 0);
    zu_mouse_setcursorbitmap(nullptr, 0);
    EXPECT_EQ(ptr_tmouse.capturebitmap, nullptr);
    zu_bitmap_free(cursor);
}

// Keyboard state -----------------------------------------------------------------

TEST_F(InputTest, PushedBackKeyAndLastKey)
{
    zu_keyboard_outkey(27);
    EXPECT_EQ(zu_keyboard_inkey(), 27);
    EXPECT_EQ(zu_keyboard_getlastkey(), 27);
    EXPECT_EQ(zu_keyboard_inkey(), 0);
    EXPECT_EQ(zu_keyboard_getlastkey(), 0);

    // The pushed-back key comes before a character typed meanwhile, and
    // neither is lost.
    zu_keyboard_outkey('q');
    zu_platform_testtext("z");
    zu_driver_readinput();
    EXPECT_EQ(zu_keyboard_inkey(), 'q');
    EXPECT_EQ(zu_keyboard_inkey(), 'z');
    EXPECT_EQ(zu_keyboard_inkey(), 0);
}

TEST_F(InputTest, TextTypedFasterThanFramesReachesAModalLoopWhole)
{
    // Every frame peeks at the keyboard and pushes the key back; a whole
    // word arriving within one frame must still come out in order.
    zu_platform_testtext("word");
    zu_driver_readinput();
    std::string typed;
    for (int frame = 0; frame < 8; frame++) {
        zu_mouse_displaydynamic();
        if (int key = zu_keyboard_inkey()) typed += (char)key;
    }
    EXPECT_EQ(typed, "word");
}

TEST_F(InputTest, VirtualKeysReadTheirScanCodes)
{
    EXPECT_EQ(zu_keyboard_getkey(82), 0);
    EXPECT_EQ(zu_keyboard_getkey(-1), 0);
    zu_keyboard_setkey(0, 300);
    EXPECT_EQ(zu_keyboard_getkey(0), 44);
    EXPECT_EQ(zu_keyboard_gettablevalue(1), 44);
    // Virtual key 27 is F4, not escape.
    EXPECT_EQ(zu_keyboard_getkey(27), 0);
    zu_keyboard_settablevalue(1, 200);
    EXPECT_EQ(zu_keyboard_getkey(0), -56);
    // Out-of-range table indexes read 0 and write nothing.
    EXPECT_EQ(zu_keyboard_gettablevalue(256), 0);
    zu_keyboard_settablevalue(-1, 5);
    zu_keyboard_settranslation(82, 5);
    EXPECT_EQ(zu_keyboard_gettranslation(82), 0);
}

TEST_F(InputTest, InstallingTwiceCallsTheDriverOnce)
{
    zu_keyboard_settablevalue(30, 1);
    zu_keyboard_install();
    EXPECT_EQ(zu_keyboard_gettablevalue(30), 0);
    EXPECT_EQ(ptr_tdriver.keyboardinstalled, 1);
    zu_keyboard_settablevalue(30, 1);
    zu_keyboard_install();
    EXPECT_EQ(zu_keyboard_gettablevalue(30), 1);
    EXPECT_EQ(zu_keyboard_isinstalled(), 1);

    // Uninstall drains the typed characters.
    zu_platform_testtext("abc");
    zu_driver_readinput();
    zu_keyboard_uninstall();
    EXPECT_EQ(ptr_tdriver.keyboardinstalled, 0);
    EXPECT_EQ(zu_keyboard_inkey(), 0);
    zu_keyboard_uninstall();
    EXPECT_EQ(zu_keyboard_isinstalled(), 0);
}

// Joystick state -----------------------------------------------------------------

TEST_F(InputTest, AxesAreClampedWithADeadZone)
{
    const int cases[][2] = {{31, 0}, {32, 32}, {-31, 0}, {-300, -255}, {1000, 255}};
    for (auto c : cases) {
        zu_joystick_setdeltax(0, 0, c[0]);
        EXPECT_EQ(zu_joystick_getdeltax(0, 0), c[1]) << c[0];
    }
    zu_joystick_setdeltax(4, 0, 100);
    zu_joystick_setdeltax(0, -1, 100);
    EXPECT_EQ(zu_joystick_getdeltax(4, 0), 0);
    EXPECT_EQ(zu_joystick_getdeltay(0, 4), 0);
}

TEST_F(InputTest, ButtonsAndDirectionButtons)
{
    const int states[][2] = {{7, 1}, {-2, 0}, {3, 3}};
    for (auto s : states) {
        zu_joystick_setbutton(0, 5, s[0]);
        EXPECT_EQ(zu_joystick_getbutton(0, 5), s[1]) << s[0];
    }
    zu_joystick_setbutton(1, 70, 100); // up of axis 1
    EXPECT_EQ(zu_joystick_getdeltay(1, 1), -100);
    EXPECT_EQ(zu_joystick_getbutton(1, 70), 100);
    EXPECT_EQ(zu_joystick_getbutton(1, 71), 0);
    zu_joystick_setbutton(0, 69, 20); // bottom of axis 0: inside the dead zone
    EXPECT_EQ(zu_joystick_getdeltaz(0, 0), 0);
    EXPECT_EQ(zu_joystick_getbutton(0, 69), 0);
    zu_joystick_setbutton(2, 87, -400); // bottom of axis 3, negative
    EXPECT_EQ(zu_joystick_getdeltaz(2, 3), -255);
    EXPECT_EQ(zu_joystick_getbutton(2, 86), 255);
    EXPECT_EQ(zu_joystick_getbutton(4, 0), 0);
    EXPECT_EQ(zu_joystick_getbutton(0, 88), 0);
}

TEST_F(InputTest, NonZeroJoystickReadResetsIdle)
{
    ptr_tmouse.idle = 400;
    EXPECT_EQ(zu_joystick_getbutton(0, 3), 0);
    EXPECT_EQ(ptr_tmouse.idle, 400);
    zu_joystick_setbutton(0, 3, 1);
    zu_joystick_getbutton(0, 3);
    EXPECT_EQ(ptr_tmouse.idle, 0);
}

} // namespace
