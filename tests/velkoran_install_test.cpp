// Engine install and uninstall: module order, what embedded game mode sets
// up, the in-program pack's lifetime, leaks, the splash screen's frames and
// the 3D pipeline's flags from the options.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_profile.h"
#include "zu_screen.h"
#include "zu_velkoran.h"
#include "zu_wex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The tests run the engine's install and uninstall and compare what happened with written-out
// expectations. Install, uninstall and the splash report their steps through zu_velkoran_settrace
// to record, which appends to this shared list, so a test clears it before each run it measures
// and takes the trace off when it is done. The other tests look at what an install left behind:
// options, screen mode, console lines, mounted packs and the 3D pipeline's flags. The fixtures
// differ in where the install runs: in the test body, after a start-up script is written, or in
// SetUp.
std::vector<std::string> steps;
// Starts at -1 so that a run in which the toolkit's install step was not reported can be told from
// one where the pack file had size 0, the size read when the file is not there.
int packsizeduringwinbox = -1;

// Runs inside the install, at the moment a step is reported. That is why the pack's size is taken
// here: by the time zu_velkoran_install returns, the memory file has been removed again.
void record(const char *step)
{
    steps.emplace_back(step);
    if (steps.back() == "zu_winbox_install") packsizeduringwinbox = zu_file_getsize("velkoran_filebuffer.dsk");
}

using VelkoranInstallTest = ZuDriverTest;

TEST_F(VelkoranInstallTest, EmbeddedGameOrder)
{
    zu_velkoran_settrace(record);
    EXPECT_EQ(zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME), 1);
    const std::vector<std::string> install = {
        "zu_sys_install",      "zu_filevirtual_install", "zu_mouse_install",  "zu_profile_install",
        "zu_wex_install",      "zu_bitmap_install",      "zu_font_install",   "zu_winbox_install",
        "zu_wextools_install", "zu_render_install",      "zu_baseed_install", "zu_groundgenerator_install"};
    EXPECT_EQ(steps, install);
    // The toolkit installs while the in-program pack is there as a memory
    // file; afterwards it is gone.
    EXPECT_EQ(packsizeduringwinbox, 281411);
    EXPECT_EQ(zu_file_getsize("velkoran_filebuffer.dsk"), 0);
    EXPECT_EQ(zu_filevirtual_getnamedfilevirtual("velkoran_filebuffer.dsk"), nullptr);

    steps.clear();
    zu_velkoran_uninstall();
    // Not the install list turned round: there is no bitmap entry, the profiler goes after the
    // renderer and the mouse after the font. The eleven names are therefore written out instead of
    // being derived from the twelve above.
    const std::vector<std::string> uninstall = {"zu_groundgenerator_uninstall",
                                                "zu_baseed_uninstall",
                                                "zu_render_uninstall",
                                                "zu_profile_uninstall",
                                                "zu_wextools_uninstall",
                                                "zu_winbox_uninstall",
                                                "zu_font_uninstall",
                                                "zu_mouse_uninstall",
                                                "zu_wex_uninstall",
                                                "zu_filevirtual_uninstall",
                                                "zu_sys_uninstall"};
    EXPECT_EQ(steps, uninstall);
    EXPECT_EQ(zu_sys_getfield(), nullptr);

    steps.clear();
    // With the trace taken off, a second install and uninstall must report nothing. The round also
    // shows that the engine can be installed again after an uninstall in the same process.
    zu_velkoran_settrace(nullptr);
    zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME);
    zu_velkoran_uninstall();
    EXPECT_TRUE(steps.empty());
}

TEST_F(VelkoranInstallTest, EmbeddedGameSetsUpEngine)
{
    // Two 800 x 600 modes tell the requested depth apart.
    zu_screen_insertmode(800, 600, 32, 0, nullptr, nullptr, "iphone");
    zu_screen_insertmode(800, 600, 16, 0, nullptr, nullptr, "iphone");
    // The 16-bit mode was inserted last, so its index is the count minus one. Install has to pick
    // it although the 32-bit mode of the same size stands before it.
    int mode16 = zu_screen_getnbmode() - 1;
    // A value other than the expected 1, so that the check after the install proves the install
    // wrote it. The missing field on the next line does the same for the 57 option keys.
    zu_sys_setdebugmode(2);
    ASSERT_EQ(zu_sys_getfield(), nullptr);

    EXPECT_EQ(zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME), 1);
    EXPECT_STREQ(zu_velkoran_getname(), ZU_VELKORAN_NAME);
    tstr here;
    zu_file_getcurrentdirectory(here);
    EXPECT_STREQ(zu_velkoran_getstartupdirectory(), here);
    ASSERT_NE(zu_sys_getfield(), nullptr);
    EXPECT_EQ(zu_field_getnbkey(zu_sys_getfield()), 57);
    EXPECT_EQ(zu_sys_getdebugmode(), 1);
    EXPECT_EQ(zu_profile_isenabled(), 1);
    EXPECT_EQ(zu_sys_islogenabled(), 0);
    EXPECT_EQ(zu_bitmap_getquantization(), 10);
    EXPECT_EQ(zu_eng3d_getweldingsize(), 32.0f / 256.0f);
    EXPECT_EQ(zu_screen_getcurrentmode(), mode16);
    EXPECT_EQ(zu_screen_getsizex(), 800);
    EXPECT_EQ(zu_screen_getsizey(), 600);
    EXPECT_EQ(zu_velkoran_getnbplugin(), 0);

    // The banner closes the console: two lines in colour 15, the name line
    // (wrapped at the console's width) in colour 0 and an empty line.
    std::string nameline =
        std::string(ZU_VELKORAN_NAME) + " - " + zu_driver_getmachinename() + " - Mar 16 2010 - 00:10:22";
    // Rounds up: on a console 80 characters wide, a name line of 100 would give (100 + 79) / 80 =
    // 2 pieces. The banner then takes n + 3 lines: two titles, the n pieces and the empty line.
    int n = ((int)nameline.size() + ZU_WINBOX_CONSOLWIDTH - 1) / ZU_WINBOX_CONSOLWIDTH;
    std::vector<std::string> lines = zu_test_consollines(n + 3);
    EXPECT_EQ(lines[0], "Velkoran Zu 3d game engine");
    EXPECT_EQ(lines[1], "(c) The Velkoran Zu developers");
    std::string joined;
    for (int i = 0; i < n; i++)
        joined += lines[2 + i];
    EXPECT_EQ(joined, nameline);
    EXPECT_EQ(lines[n + 2], "");
    // Console lines are indexed from the top and the newest is the last. With n = 1 the banner
    // starts at ZU_WINBOX_CONSOLNBLINE - 4, and the four places checked are its four lines; with a
    // longer name line only the first piece's colour is looked at.
    int first = ZU_WINBOX_CONSOLNBLINE - (n + 3);
    const int colours[4] = {15, 15, 0, 0};
    const int at[4] = {first, first + 1, first + 2, ZU_WINBOX_CONSOLNBLINE - 1};
    for (int i = 0; i < 4; i++) {
        char text[ZU_WINBOX_CONSOLWIDTH + 1];
        int colour = -1;
        zu_winbox_getconsolline(at[i], text, &colour);
        EXPECT_EQ(colour, colours[i]) << i;
    }
    zu_velkoran_uninstall();
}

// A plain test without the driver fixture, because it has to stop the driver itself: what
// zu_driver_stop prints is the result under test.
TEST(VelkoranInstall, CleanRunLeaksNothing)
{
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    zu_driver_setexternplugin(t);
    EXPECT_EQ(zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME), 1);
    zu_velkoran_uninstall();
    // The precondition of the check below. If the leak listing did not run, empty output would
    // prove nothing. The capture starts after the uninstall, so it holds just what the stop
    // prints.
    EXPECT_EQ(zu_sys_getdebugmode(), 1); // the listing runs
    testing::internal::CaptureStdout();
    zu_driver_stop(t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The splash counts its frames by half the frame time: 40 ms gives 13
// fade-in frames and 26 hold frames; a frame time of 1 ms (half of it 0)
// still ends, one unit per frame.
TEST_F(VelkoranInstallTest, SplashFrames)
{
    zu_platform_testclock(1, 0);
    zu_screen_insertmode(16, 16, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_setmode(16, 16, 16, -1, "");
    zu_tbitmap *picture = zu_bitmap_create("splash", 16, 16, 16);
    zu_velkoran_settrace(record);
    // Fade-in covers 256 units and hold 512, each frame advancing by half the frame time, rounded
    // up to whole frames. At 40 ms the step is 20: 12.8 becomes 13 and 25.6 becomes 26. At 2000 ms
    // the step of 1000 passes both lengths at once, one frame each.
    const struct {
        float timer;
        size_t frames;
    } cases[] = {{40.0f, 13 + 26}, {1.0f, 256 + 512}, {2000.0f, 1 + 1}};
    for (const auto &c : cases) {
        steps.clear();
        zu_sys_forcetimer(c.timer);
        zu_velkoran_splashscreen(picture);
        EXPECT_EQ(steps.size(), c.frames) << c.timer;
        for (const std::string &s : steps)
            EXPECT_EQ(s, "zu_screen_flush");
    }
    steps.clear();
    zu_velkoran_splashscreen(nullptr);
    EXPECT_TRUE(steps.empty());
    zu_velkoran_settrace(nullptr);
    zu_bitmap_free(picture);
}

// A normal start in a scratch folder holding the desktop pack and a
// compiled start-up script whose "startup" and "main" labels end with the
// given values.
class VelkoranStartupScriptTest : public ZuFolderTest {
  protected:
    // The base SetUp comes first because the files below have relative names and must land in the
    // scratch folder. The pack is complete only after zu_filevirtual_createclose, so a test may
    // mount it from then on.
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        FILE *f = fopen("readme.txt", "w");
        fputs("desktop resources\n", f);
        fclose(f);
        zu_filevirtual_createopen("velkoranzu.dsk");
        zu_filevirtual_createaddfile("readme.txt", "readme.txt");
        zu_filevirtual_createclose();
    }
    // Each label is followed by a single end instruction carrying the value as an immediate
    // operand, so running a label does nothing but return its number. Saving under init.wxx
    // replaces the script of the case before.
    static void script(int32_t startup, int32_t main)
    {
        zu_twex *c = zu_wex_new("startuptest");
        for (auto [label, value] : {std::pair{"startup", startup}, std::pair{"main", main}}) {
            zu_wex_addlabel(c, label);
            zu_wex_addinstruction(c, ZU_WEX_OPEND, c->nbinstruction + 1);
            std::string text = std::to_string(value);
            zu_wex_addoperand(c, text.c_str(), ZU_WEX_IMMINT, value, (float)value, (uint32_t)value);
        }
        zu_wex_save(c, "init.wxx");
        zu_wex_free(c);
    }
};

TEST_F(VelkoranStartupScriptTest, LabelsDecideHowInstallEnds)
{
    const int32_t embedded = (int32_t)ZU_VELKORAN_EMBEDDEDGAME;
    const struct {
        int32_t startup, main;
        int result;
        bool desktopmounted, splash;
    } cases[] = {
        {embedded, embedded, 1, true, false}, // the game goes on with the desktop pack
        {embedded, 5, 1, false, false},       // pack unmounted, plug-in script looked for
        {0, 0, 0, false, true},               // a normal start whose main asks to end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.startup << " " << c.main);
        script(c.startup, c.main);
        steps.clear();
        zu_velkoran_settrace(record);
        EXPECT_EQ(zu_velkoran_install(0), c.result);
        zu_velkoran_settrace(nullptr);
        EXPECT_EQ(zu_filevirtual_getnamedfilevirtual("velkoranzu.dsk") != nullptr, c.desktopmounted);
        bool flushed = std::find(steps.begin(), steps.end(), "zu_screen_flush") != steps.end();
        EXPECT_EQ(flushed, c.splash);
        // The first case leaves the pack mounted, and it would still be there when the next case
        // looks for it. In the other cases the lookup gives null here. The uninstall follows even
        // where install returned 0.
        zu_filevirtual_delete(zu_filevirtual_getnamedfilevirtual("velkoranzu.dsk"));
        zu_velkoran_uninstall();
    }
}

class VelkoranInstalledTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME);
    }
    void TearDown() override
    {
        zu_velkoran_uninstall();
        ZuDriverTest::TearDown();
    }
    // Works on the engine's own option field, which exists only between install and uninstall, so
    // it can be used from a test body but not before SetUp has finished.
    static void set(const char *name, const char *value) { zu_field_setnamedkeyvalue(zu_sys_getfield(), name, value); }
};

TEST_F(VelkoranInstalledTest, Eng3dFlagsFromOptions)
{
    // Reading the rows against each other gives the bits. A request of 0x40 brings 0x200 and 0x400
    // with it: 0x1 + 0x40 + 0x100 + 0x200 + 0x400 = 0x741. Static geometry off takes 0x200 away
    // (0x541), dynamic off takes 0x400 (0x341), and without hardware rendering the 0x40 itself
    // goes, leaving 0x1.
    const struct {
        const char *name;
        const char *value;
        int flags;
        int expected;
    } cases[] = {
        // Install adds 0x1 (clip window valid), 0x100 with the hardware
        // back end, and drops the hardware geometry without it.
        {nullptr, nullptr, 0, 0x1},
        {nullptr, nullptr, 0x40, 0x741},
        {nullptr, nullptr, 0x8, 0x9}, // options only add
        {"render_hardwarerender", "0", 0x40, 0x1},
        {"render_hardwarerender", "0", 0x0, 0x1},
        {"render_mode", "WireFrame", 0, 0x7},
        {"render_multichannel", "0", 0, 0x5},
        {"render_highquality", "1", 0, 0x9},
        {"render_texturemipmap", "0", 0, 0x21},
        {"render_hardwarestaticgeom", "0", 0x40, 0x541},
        {"render_hardwaredynamicgeom", "0", 0x40, 0x341},
    };
    for (const auto &c : cases) {
        // Each case starts from a new field filled with the defaults, so an option set by the case
        // before cannot carry over. The option under test is set after zu_velkoran_updateoption
        // and before the flags are worked out.
        zu_field_free(zu_sys_getfield());
        zu_sys_setfield(zu_field_new());
        zu_velkoran_updateoption();
        if (c.name != nullptr) set(c.name, c.value);
        zu_velkoran_installeng3d(c.flags);
        EXPECT_EQ(ptr_teng3d.flags, c.expected) << (c.name ? c.name : "defaults") << " " << c.flags;
        EXPECT_EQ(ptr_teng3d.installed, 1);
        zu_velkoran_uninstalleng3d();
        EXPECT_EQ(ptr_teng3d.installed, 0);
    }
}

TEST_F(VelkoranInstalledTest, Eng3dViewFromOptions)
{
    set("render_facebuffer", "5000");
    set("render_farclipping", "70000");
    set("render_fov", "1500");
    set("render_backgroundcolor", "255,10,20,30");
    zu_velkoran_installeng3d(0);
    EXPECT_EQ(ptr_teng3d.nbface, 5000);
    EXPECT_EQ(ptr_teng3d.clipxmin, 0);
    // The clip window's limits are inclusive, hence the minus one: a screen 800 wide clips at 799.
    EXPECT_EQ(ptr_teng3d.clipxmax, zu_screen_getsizex() - 1);
    EXPECT_EQ(ptr_teng3d.clipymax, zu_screen_getsizey() - 1);
    EXPECT_EQ(ptr_teng3d.zfar, 70000.0f);
    EXPECT_EQ(ptr_teng3d.fov, 1500);
    // The colour option holds four numbers; red, green and blue are the last three, so 10, 20 and
    // 30 are expected and the leading 255 is not among them.
    EXPECT_EQ(ptr_teng3d.backgroundred, 10);
    EXPECT_EQ(ptr_teng3d.backgroundgreen, 20);
    EXPECT_EQ(ptr_teng3d.backgroundblue, 30);
    zu_velkoran_uninstalleng3d();
}

TEST_F(VelkoranInstalledTest, Bindings)
{
    zu_twex *c = zu_testcall("Kernel", "zu_velkoran_installeng3d", {zu_testint(0x40)});
    zu_velkoran_ginstall(c);
    zu_wex_callengine(c, 0);
    // The same value as the direct call with 0x40 gives, which shows that the script's argument
    // reached the function.
    EXPECT_EQ(ptr_teng3d.flags, 0x741);
    zu_wex_free(c);

    c = zu_testcall("Kernel", "zu_velkoran_ginstall", {zu_testpointer(nullptr)});
    zu_velkoran_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);

    for (const char *op : {"zu_velkoran_updateoption", "zu_velkoran_option", "zu_velkoran_uninstalleng3d"}) {
        c = zu_testcall("Kernel", op, {});
        zu_velkoran_ginstall(c);
        // The options dialog's field editor closes on a queued answer.
        if (strcmp(op, "zu_velkoran_option") == 0) zu_winbox_pushanswer("0");
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << op;
        zu_wex_free(c);
    }
    // The uninstall stands last in the list above and ends the pipeline that the first call of
    // this test installed.
    EXPECT_EQ(ptr_teng3d.installed, 0);
    EXPECT_EQ(zu_field_getnbkey(zu_sys_getfield()), 57);
}

} // namespace
