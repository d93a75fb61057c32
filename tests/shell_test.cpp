// The device shell: the device's start and stop, the touch view's slot
// rules, the accelerometer's rate, the application loop with its options
// and delegate, and the host program run whole.
#include "zu_test.h"

#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(DeviceShell, StartBringsUpTheDeviceAndStopTakesItDown)
{
    zu_platform_setscreenbounds(200, 300);
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    EXPECT_NE(ptr_tdriver.window, nullptr);
    EXPECT_EQ(ptr_tdriver.view, nullptr); // tests run without a drawing surface
    ASSERT_EQ(zu_screen_getnbmode(), 2);
    const tscreenmode &portrait = ptr_tscreen.mode[0], &landscape = ptr_tscreen.mode[1];
    EXPECT_EQ(portrait.sizex, 200);
    EXPECT_EQ(portrait.sizey, 300);
    EXPECT_EQ(landscape.sizex, 300);
    EXPECT_EQ(landscape.sizey, 200);
    EXPECT_EQ(landscape.bitpixel, 16);
    EXPECT_EQ(landscape.driverid, 0);
    EXPECT_STREQ(portrait.drivername, "iphone");
    EXPECT_EQ(zu_keyboard_gettranslation(16), 170);
    EXPECT_NE(ptr_tdriver.accelerometerdelegate, nullptr);
    EXPECT_NE(ptr_tdriver.audiounit, nullptr);
    EXPECT_EQ(zu_driver_gettimer(), 14);

    zu_driver_stop(t);
    EXPECT_EQ(zu_screen_getnbmode(), 0);
    EXPECT_EQ(ptr_tdriver.window, nullptr);
    EXPECT_EQ(ptr_tdriver.accelerometerdelegate, nullptr);
    EXPECT_EQ(ptr_tdriver.ring, nullptr);
    // Touches no longer reach the slots.
    zu_tplatformtouch touch = {1, 5.0f, 5.0f};
    zu_platform_testtouches(ZU_PLATFORM_TOUCHBEGAN, &touch, 1);
    zu_platform_runloop(0.0);
    EXPECT_EQ(ptr_tdriver.touch[0].touch, 0);

    // With a drawing surface the view has the window's backing size.
    zu_platform_testsurface(1);
    t = zu_driver_start(nullptr, 0x100000, "x");
    zu_platform_testsurface(0);
    EXPECT_NE(ptr_tdriver.view, nullptr);
    EXPECT_NE(ptr_tdriver.context, nullptr);
    EXPECT_EQ(ptr_tdriver.backingwidth, 200);
    EXPECT_EQ(ptr_tdriver.backingheight, 300);
    zu_driver_stop(t);
    EXPECT_EQ(ptr_tdriver.context, nullptr);
    zu_platform_setscreenbounds(320, 480);
}

// The device in portrait mode with a manual clock, the device lying flat.
class TouchTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_platform_testclock(1, 1000000000000LL);
        zu_platform_testtilt(1, 0.0f, 0.0f, -1.0f);
        zu_mouse_install();
        zu_screen_setmode(0, 0, 0, 0, "");
    }
    void TearDown() override
    {
        zu_mouse_uninstall();
        zu_platform_testtilt(0, 0.0f, 0.0f, 0.0f);
        zu_platform_testclock(0, 0);
        ZuDriverTest::TearDown();
    }
    // One set of touches handed to the view at the next turn of the loop.
    void touches(int phase, std::initializer_list<zu_tplatformtouch> set)
    {
        std::vector<zu_tplatformtouch> v(set);
        zu_platform_testtouches(phase, v.data(), (int)v.size());
    }
    void pump()
    {
        zu_platform_teststep(20);
        zu_driver_readinput();
    }
    const tdrivertouch &slot(int i) { return ptr_tdriver.touch[i]; }
};

TEST_F(TouchTest, LandscapeTouchIsTurnedBackToTheScreen)
{
    zu_screen_setmode(0, 0, 0, 1, "");
    touches(ZU_PLATFORM_TOUCHBEGAN, {{1, 10.0f, 100.0f}});
    pump();
    EXPECT_EQ(slot(0).x, 100);
    EXPECT_EQ(slot(0).y, 310);
    EXPECT_EQ(zu_mouse_getposx(), 100);
    EXPECT_EQ(zu_mouse_getposy(), 310);
}

TEST_F(TouchTest, TouchBetweenTwoPumpsLeavesItsSlotFreeWithTheLastPosition)
{
    touches(ZU_PLATFORM_TOUCHBEGAN, {{7, 10.5f, 20.9f}});
    touches(ZU_PLATFORM_TOUCHMOVED, {{7, 30.0f, 40.0f}});
    touches(ZU_PLATFORM_TOUCHENDED, {{7, 30.0f, 40.0f}});
    pump();
    EXPECT_EQ(slot(0).touch, 0);
    EXPECT_EQ(slot(0).x, 30);
    EXPECT_EQ(slot(0).y, 40);
    EXPECT_EQ(zu_mouse_getleftbutton(), 0);
    EXPECT_EQ(zu_driver_extgetint(87), 0);
    EXPECT_EQ(zu_driver_extgetint(88), 30);
}

TEST_F(TouchTest, FifthTouchTakesARandomSlotAndTheDisplacedTouchIsLost)
{
    // A set begins in its order in the lowest free slots.
    touches(ZU_PLATFORM_TOUCHBEGAN, {{1, 10, 10}, {2, 20, 20}, {3, 30, 30}, {4, 40, 40}});
    pump();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(slot(i).touch, i + 1);
        EXPECT_EQ(slot(i).x, 10 * (i + 1));
    }
    touches(ZU_PLATFORM_TOUCHBEGAN, {{5, 50, 50}});
    pump();
    int taken = -1;
    for (int i = 0; i < 4; i++)
        if (slot(i).touch == 5) taken = i;
    ASSERT_NE(taken, -1);
    EXPECT_EQ(slot(taken).x, 50);
    int64_t displaced = taken + 1;

    // The displaced touch's end finds no slot and changes nothing.
    touches(ZU_PLATFORM_TOUCHENDED, {{displaced, 1, 1}});
    pump();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(slot(i).touch, i == taken ? 5 : i + 1);

    // A cancel ends like an end; then the displaced touch moves without a
    // slot: the whole set begins again, the other touch of the set moves.
    touches(ZU_PLATFORM_TOUCHCANCELLED, {{5, 50, 50}});
    pump();
    EXPECT_EQ(slot(taken).touch, 0);
    int other = taken == 0 ? 1 : 0;
    touches(ZU_PLATFORM_TOUCHMOVED, {{displaced, 77, 77}, {other + 1, 88, 88}});
    pump();
    EXPECT_EQ(slot(taken).touch, displaced);
    EXPECT_EQ(slot(taken).x, 77);
    EXPECT_EQ(slot(other).touch, other + 1);
    EXPECT_EQ(slot(other).x, 88);
}

TEST_F(TouchTest, AccelerometerSamplesTwentyFiveTimesASecond)
{
    zu_platform_teststep(1000);
    zu_driver_readinput();
    EXPECT_FLOAT_EQ(ptr_tdriver.lastaccelerationz, -25.0f);
    EXPECT_FLOAT_EQ(ptr_tdriver.lastaccelerationx, 0.0f);
}

// --- The application ---------------------------------------------------------------

std::vector<std::string> events;
std::string launchfolder, launchdocuments;
uint64_t launchstack;

void scheduled(void *name)
{
    events.push_back(static_cast<const char *>(name));
    if (events.back() == "first") zu_platform_performonmainthread(scheduled, (void *)"nested");
}

void launched(void)
{
    int local = 0;
    launchstack = reinterpret_cast<uintptr_t>(&local);
    tstr text;
    zu_platform_getresourcedirectory(text, sizeof text);
    launchfolder = text;
    zu_platform_getdocumentsoption(text, sizeof text);
    launchdocuments = text;
    zu_platform_performonmainthread(scheduled, (void *)"first");
    zu_platform_performonmainthread(scheduled, (void *)"second");
    events.push_back("launched");
}

void terminating(void) { events.push_back("terminate"); }

TEST(Application, TakesTheHostOptionsThenRunsTheDelegateAndTheScheduledCalls)
{
    const zu_tplatformapplication delegate = {launched, terminating};
    std::vector<std::string> args = {"prog", "--screen",    "240x400", "one", "--resources",
                                     "/res", "--documents", "/docs",   "two"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = (int)args.size();
    events.clear();
    EXPECT_EQ(zu_platform_applicationmain(&argc, argv.data(), &delegate), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "one");
    EXPECT_STREQ(argv[2], "two");
    EXPECT_EQ(argv[3], nullptr);
    int w, h;
    zu_platform_getscreenbounds(&w, &h);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 400);
    zu_platform_setscreenbounds(320, 480);
    EXPECT_EQ(launchfolder, "/res");
    EXPECT_EQ(launchdocuments, "/docs");
    EXPECT_LT(launchstack, 0x100000000ull);
    // The launch returns before anything scheduled runs.
    EXPECT_EQ(events, (std::vector<std::string>{"launched", "first", "second", "nested", "terminate"}));

    // Without the option the resources lie beside the executable.
    args = {"prog", "game"};
    argv = {args[0].data(), args[1].data(), nullptr};
    argc = 2;
    EXPECT_EQ(zu_platform_applicationmain(&argc, argv.data(), &delegate), 0);
    EXPECT_EQ(argc, 2);
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    *strrchr(exe, '/') = 0;
    EXPECT_EQ(launchfolder, exe);
    EXPECT_EQ(launchdocuments, "");
}

// Runs the host program built beside the tests; what it says on either
// stream (its failures go to stderr) and its exit status.
int runhost(const std::string &arguments, std::string *output)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = 0;
    *strrchr(exe, '/') = 0;
    std::string host = std::string(exe) + "/brimfold";
    if (access(host.c_str(), X_OK) != 0) return -1;
    FILE *p = popen((host + " " + arguments + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p) != nullptr)
        *output += buffer;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Application, HostProgramRunsTheGameFromItsResourceFolder)
{
    // The build directory holds the demo game's pack beside the program.
    std::string out;
    ASSERT_EQ(runhost(std::string("--resources ") + ZU_TEST_BUILD_DIR + " game.arg", &out), 0) << out;
    EXPECT_NE(out.find("Starting Brimfold...\nBrimfold demo: hello from init.wxc\n"), std::string::npos) << out;
    // A folder without the pack: the game says so and the program fails.
    out.clear();
    ASSERT_EQ(runhost("--resources /", &out), 1) << out;
    EXPECT_NE(out.find("\"velkoranzu_iphone.dsk\" was not found"), std::string::npos) << out;
    // A folder that does not exist fails before any game starts.
    out.clear();
    EXPECT_EQ(runhost("--resources /nonexistent/folder", &out), 1) << out;
    EXPECT_EQ(out.find("Starting Brimfold"), std::string::npos) << out;
}

} // namespace
