// Screen modes, the software screen and its present: the picture read back
// from GL in both orientations, the tile layout, the mode choice.
#include "zu_test.h"

#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_wextools.h"
#include "../platform/zu_platform.h"

#include <vector>

namespace {

// The device with its window at given screen bounds.
class ScreenTest : public ZuDriverTest {
  protected:
    void start(int width, int height)
    {
        zu_mouse_install();
        zu_test_startsurface(width, height);
        ASSERT_NE(ptr_tdriver.view, nullptr) << "no GL ES 1.1 surface";
    }
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_platform_testclock(1, 1000000000000LL);
    }
    void TearDown() override
    {
        zu_driver_stopscreen();
        zu_mouse_uninstall();
        zu_platform_setscreenbounds(320, 480);
        zu_platform_testclock(0, 0);
        ZuDriverTest::TearDown();
    }
};

// Sets a mode and answers the index it took.
int setmode(int sizex, int sizey, int bitpixel, int nummode, const char *name)
{
    zu_screen_setmode(sizex, sizey, bitpixel, nummode, name);
    return zu_screen_getcurrentmode();
}

uint16_t pattern(int x, int y) { return (uint16_t)(((x * 7 & 31) << 11) | ((y * 3 & 63) << 5) | ((x + y) * 5 & 31)); }

void drawpattern()
{
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    int w = zu_screen_getsizex(), h = zu_screen_getsizey();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            screen[y * w + x] = pattern(x, y);
}

uint16_t narrowed(const uint8_t *rgba)
{
    return (uint16_t)(((rgba[0] >> 3) << 11) | ((rgba[1] >> 2) << 5) | (rgba[2] >> 3));
}

// Pixels of the read-back picture that differ from the screen pattern.
int mismatches(const std::vector<uint8_t> &rgba, int width, int height)
{
    int bad = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (narrowed(&rgba[((size_t)y * width + x) * 4]) != pattern(x, y)) bad++;
    return bad;
}

std::vector<zu_tplatformpiece> pieces()
{
    std::vector<zu_tplatformpiece> p(16);
    p.resize((size_t)zu_platform_testgetpieces(p.data(), 16));
    return p;
}

void expectpiece(const zu_tplatformpiece &p, int px, int py, int pw, int ph)
{
    EXPECT_EQ(p.px, px);
    EXPECT_EQ(p.py, py);
    EXPECT_EQ(p.pw, pw);
    EXPECT_EQ(p.ph, ph);
    EXPECT_FLOAT_EQ(p.s, pw / 256.0f);
    EXPECT_FLOAT_EQ(p.t, ph / 256.0f);
}

TEST_F(ScreenTest, DeviceListsPortraitAndLandscapeModes)
{
    start(320, 480);
    ASSERT_EQ(zu_screen_getnbmode(), 2);
    EXPECT_EQ(ptr_tscreen.mode[0].sizex, 320);
    EXPECT_EQ(ptr_tscreen.mode[0].sizey, 480);
    EXPECT_EQ(ptr_tscreen.mode[1].sizex, 480);
    EXPECT_EQ(ptr_tscreen.mode[1].sizey, 320);
    EXPECT_STREQ(ptr_tscreen.mode[1].drivername, "iphone");
    EXPECT_EQ(ptr_tdriver.backingwidth, 320);
    EXPECT_EQ(ptr_tdriver.backingheight, 480);
    // The device lists both again only once.
    zu_screen_insertmode(480, 320, 16, 0, nullptr, nullptr, "IPHONE");
    EXPECT_EQ(zu_screen_getnbmode(), 2);
}

TEST_F(ScreenTest, SetModeChoosesIndexExactOrNearest)
{
    start(320, 480);
    // 800 x 600 is nearer to 480 x 320 in squared size.
    EXPECT_EQ(setmode(800, 600, 16, -1, ""), 1);
    EXPECT_EQ(zu_screen_getsizex(), 480);
    EXPECT_EQ(setmode(320, 480, 16, -1, "iphone"), 0);
    EXPECT_EQ(setmode(0, 0, 0, 1, ""), 1);
    // An index outside the list is a search.
    EXPECT_EQ(setmode(330, 470, 16, 7, ""), 0);
    // The buffer is cleared and the mouse clipped to the new screen.
    uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen[320 * 480 - 1], 0);
    EXPECT_EQ(zu_mouse_getclippingxmax(), 319);
    EXPECT_EQ(zu_mouse_getclippingymax(), 479);
    EXPECT_EQ(ptr_tscreen.current.buffer1, zu_screen_getbuffer());
    EXPECT_EQ(ptr_tscreen.current.buffer2, zu_screen_getbuffer());
}

TEST_F(ScreenTest, TieOfDistancePrefersSixteenBits)
{
    start(320, 480);
    zu_screen_freemode();
    zu_screen_insertmode(640, 480, 24, 0, nullptr, nullptr, "x");
    zu_screen_insertmode(640, 480, 32, 0, nullptr, nullptr, "x");
    zu_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "x");
    zu_screen_insertmode(640, 480, 15, 0, nullptr, nullptr, "x");
    EXPECT_EQ(setmode(600, 400, 8, -1, "x"), 2);
    // A driver name no mode carries falls back to mode 0.
    EXPECT_EQ(setmode(600, 400, 8, -1, "none"), 0);
    // The current mode is a copy: freeing the list keeps it.
    zu_screen_freemode();
    EXPECT_EQ(zu_screen_getsizex(), 640);
    // With no listed mode nothing changes.
    EXPECT_EQ(setmode(1, 1, 16, -1, ""), 0);
    EXPECT_EQ(zu_screen_getsizex(), 640);
}

TEST_F(ScreenTest, PortraitPresentShowsTheScreen)
{
    start(320, 480);
    zu_screen_setmode(0, 0, 0, 0, "");
    drawpattern();
    zu_driver_screenflush2d();

    auto p = pieces();
    ASSERT_EQ(p.size(), 4u);
    expectpiece(p[0], 0, 0, 256, 256);
    expectpiece(p[1], 256, 0, 64, 256);
    expectpiece(p[2], 0, 256, 256, 224);
    expectpiece(p[3], 256, 256, 64, 224);

    std::vector<uint8_t> rgba(320 * 480 * 4);
    int w = 0, h = 0;
    ASSERT_EQ(zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h), 0);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(mismatches(rgba, w, h), 0);
    // The renderbuffer holds the same upright picture.
    ASSERT_EQ(zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &w, &h), 0);
    EXPECT_EQ(mismatches(rgba, w, h), 0);
}

TEST_F(ScreenTest, LandscapePresentIsTurnedOnTheDeviceAndUprightInTheWindow)
{
    start(320, 480);
    zu_screen_setmode(0, 0, 0, 1, "");
    ASSERT_EQ(zu_screen_getsizex(), 480);
    drawpattern();
    zu_driver_screenflush2d();

    auto p = pieces();
    ASSERT_EQ(p.size(), 4u);
    expectpiece(p[0], 0, 0, 256, 256);
    expectpiece(p[1], 256, 0, 224, 256);
    expectpiece(p[2], 0, 256, 256, 64);
    expectpiece(p[3], 256, 256, 224, 64);
    EXPECT_FLOAT_EQ(p[3].s, 0.875f);
    EXPECT_FLOAT_EQ(p[3].t, 0.25f);

    std::vector<uint8_t> rgba(480 * 320 * 4);
    int w = 0, h = 0;
    ASSERT_EQ(zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h), 0);
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 320);
    EXPECT_EQ(mismatches(rgba, w, h), 0);

    // On the device the picture lies a quarter turn round: screen (x, y)
    // is view pixel (319 - y, x), where a touch at that view point maps
    // back to (x, y).
    ASSERT_EQ(zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &w, &h), 0);
    ASSERT_EQ(w, 320);
    int bad = 0;
    for (int y = 0; y < 320; y++)
        for (int x = 0; x < 480; x++)
            if (narrowed(&rgba[((size_t)x * 320 + (319 - y)) * 4]) != pattern(x, y)) bad++;
    EXPECT_EQ(bad, 0);
}

TEST_F(ScreenTest, SquareTileScreenIsOnePiece)
{
    start(256, 256);
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_driver_screenflush2d();
    auto p = pieces();
    ASSERT_EQ(p.size(), 1u);
    expectpiece(p[0], 0, 0, 256, 256);
}

TEST_F(ScreenTest, SmallScreenIsTheCornerAlone)
{
    start(200, 100);
    zu_screen_setmode(0, 0, 0, 0, "");
    drawpattern();
    zu_driver_screenflush2d();
    auto p = pieces();
    ASSERT_EQ(p.size(), 1u);
    expectpiece(p[0], 0, 0, 200, 100);
    std::vector<uint8_t> rgba(200 * 100 * 4);
    int w = 0, h = 0;
    ASSERT_EQ(zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h), 0);
    EXPECT_EQ(mismatches(rgba, w, h), 0);
}

// Twelve pieces, more than the present keeps tile textures for: pieces
// that share a texture within one frame still show their own pixels, in
// both orientations and over two frames.
TEST_F(ScreenTest, ScreenOfManyPiecesShowsEveryPiece)
{
    start(900, 600);
    for (int mode : {0, 1, 0}) {
        zu_screen_setmode(0, 0, 0, mode, "");
        drawpattern();
        zu_driver_screenflush2d();
        EXPECT_EQ(pieces().size(), 12u);
        int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        std::vector<uint8_t> rgba((size_t)w * h * 4);
        int rw = 0, rh = 0;
        ASSERT_EQ(zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &rw, &rh), 0);
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        EXPECT_EQ(mismatches(rgba, w, h), 0) << "mode " << mode;
    }
}

TEST_F(ScreenTest, FlushPresentsWithoutChangingTheBuffer)
{
    start(320, 480);
    zu_screen_setmode(0, 0, 0, 0, "");
    drawpattern();
    zu_screen_flush();
    const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
    EXPECT_EQ(screen[5 * 320 + 7], pattern(7, 5));
    std::vector<uint8_t> rgba(320 * 480 * 4);
    int w = 0, h = 0;
    ASSERT_EQ(zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h), 0);
    EXPECT_EQ(mismatches(rgba, w, h), 0);
}

TEST_F(ScreenTest, PixelReadAndCapture)
{
    start(320, 480);
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_screen_drawpixel(3, 4, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    int r, g, b;
    zu_screen_getpixel(3, 4, &r, &g, &b);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 252);
    EXPECT_EQ(b, 248);
    zu_screen_getpixel(-1, 4, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    zu_screen_drawpixel(320, 4, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    EXPECT_EQ(static_cast<uint16_t *>(zu_screen_getbuffer())[5 * 320], 0);
}

// A script sets the mode, presents a frame in 2D and 3D and pumps input
// through the driver's operations, bound by the script tools.
TEST_F(ScreenTest, ScriptsSetTheModePresentAndPumpInput)
{
    start(320, 480);
    zu_twex *keep = zu_wex_new("keep"); // keeps the result registers between calls
    auto run = [](const char *operation, std::initializer_list<zu_testarg> args) {
        zu_twex *c = zu_testcall("device", operation, args);
        zu_wextools_ginstall(c);
        bool bound = c->instruction[0].operand[0].pointer != 0;
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
        EXPECT_TRUE(bound) << operation;
        return zu_wex_getvariabledresult();
    };
    zu_screen_setmode(0, 0, 0, 0, "");
    // Setting the mode again gives a fresh, cleared buffer of the mode's size.
    drawpattern();
    run("zu_driver_screensetmode", {zu_testint(0)});
    ASSERT_NE(zu_screen_getbuffer(), nullptr);
    EXPECT_EQ(static_cast<const uint16_t *>(zu_screen_getbuffer())[5 * 320 + 7], 0);
    EXPECT_EQ(run("zu_driver_screengetsizex", {}), 320);
    EXPECT_EQ(run("zu_driver_screengetsizey", {}), 480);

    drawpattern();
    run("zu_driver_screenflush2d", {});
    std::vector<uint8_t> rgba(320 * 480 * 4);
    int w = 0, h = 0;
    ASSERT_EQ(zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h), 0);
    EXPECT_EQ(mismatches(rgba, w, h), 0);
    EXPECT_EQ(run("zu_driver_screenflush3d", {}), 0);

    // A touch waiting in the event queue reaches the driver only when the
    // script pumps input.
    zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, 10, 20);
    zu_platform_testmouse(ZU_PLATFORM_TOUCHMOVED, 30, 40);
    zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 30, 40);
    run("zu_driver_readinput", {});
    EXPECT_EQ(ptr_tdriver.touch[0].x, 30);
    EXPECT_EQ(ptr_tdriver.touch[0].y, 40);
    zu_wex_free(keep);
}

// The mode list and its queries, with no driver behind them.
class ScreenModeTest : public ZuDriverTest {
  protected:
    tscreen saved{};
    zu_twex *keep = nullptr; // keeps the result registers between calls
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        saved = ptr_tscreen;
        ptr_tscreen = tscreen{};
        keep = zu_wex_new("keep");
    }
    void TearDown() override
    {
        zu_wex_free(keep);
        zu_screen_freemode();
        ptr_tscreen = saved;
        ZuDriverTest::TearDown();
    }
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_twex *c = zu_testcall("screens", operation, args);
        zu_wextools_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
    }
};

TEST_F(ScreenModeTest, ListedModesAnswerTheirFields)
{
    int a = 0, b = 0;
    zu_screen_insertmode(320, 480, 16, 0, &a, &b, "iphone");
    zu_screen_insertmode(320, 480, 16, 0, &a, &b, "IPHONE"); // the same mode
    zu_screen_insertmode(320, 480, 16, 1, &a, &b, "iphone");
    ASSERT_EQ(zu_screen_getnbmode(), 2);
    EXPECT_EQ(zu_screen_getmodedriverid(1), 1);
    EXPECT_EQ(zu_screen_getmodesize(0), 320 * 480 * 2);
    EXPECT_EQ(zu_screen_getmodebuffer1(0), &a);
    EXPECT_EQ(zu_screen_getmodebuffer2(1), &b);
    // The name is the start of the listed record.
    EXPECT_EQ(static_cast<void *>(zu_screen_getmodedrivername(1)), static_cast<void *>(&ptr_tscreen.mode[1]));
    EXPECT_STREQ(zu_screen_getmodedrivername(0), "iphone");
    for (int i : {-1, 2, INT32_MIN}) {
        EXPECT_EQ(zu_screen_getmodesizex(i) | zu_screen_getmodesizey(i) | zu_screen_getmodebitpixel(i) |
                      zu_screen_getmodedriverid(i) | zu_screen_getmodesize(i),
                  0);
        EXPECT_EQ(zu_screen_getmodebuffer1(i), nullptr);
        EXPECT_EQ(zu_screen_getmodebuffer2(i), nullptr);
        EXPECT_EQ(zu_screen_getmodedrivername(i), nullptr);
    }
    // Before any set-mode the current mode is all zero.
    EXPECT_EQ(zu_screen_getsizex() | zu_screen_getsize() | zu_screen_getbitpixel(), 0);
    EXPECT_STREQ(zu_screen_getdrivername(), "");
    zu_screen_setbitpixel(15);
    zu_screen_setbuffer1(&b);
    EXPECT_EQ(zu_screen_getbitpixel(), 15);
    EXPECT_EQ(zu_screen_getbuffer1(), &b);
    EXPECT_EQ(zu_screen_getbuffer2(), nullptr);
}

TEST_F(ScreenModeTest, ScriptsReachEveryQueryWithItsResultKind)
{
    zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_insertmode(480, 320, 16, 7, nullptr, nullptr, "iphone");
    run("zu_screen_getnbmode", {});
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    run("zu_screen_getmodedriverid", {zu_testint(1)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 7);
    run("zu_screen_getmodesize", {zu_testint(1)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 480 * 320 * 2);
    run("zu_screen_getmodedrivername", {zu_testint(1)});
    EXPECT_EQ(zu_wex_getvariablearesult(), zu_screen_getmodedrivername(1));
    run("zu_screen_setbitpixel", {zu_testint(24)});
    EXPECT_EQ(zu_screen_getbitpixel(), 24);
    // A null class given to the installer is reported.
    zu_winbox_printconsol("-");
    run("zu_screen_ginstall", {zu_testpointer(nullptr)});
    auto lines = zu_test_consollines(6);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[1], "Wex execution error detected:");
}

} // namespace
