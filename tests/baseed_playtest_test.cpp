// Base editor: the play test. The level runs with its compiled scripts
// until they quit or escape is pressed, with the fast rendering option
// forced off and put back, on the software renderer and on GL ES; the
// command line opens a level file the same way.
#include "zu_testbaseed.h"

#include "zu_file.h"

#include <fstream>

namespace {

using zu_testbaseed::option;
using zu_testbaseed::setoption;

// What the event loop's turns saw while a play test ran. A test that runs
// away is stopped by escape after BOUND turns and fails.
struct tturns {
    int turns = 0;
    int escapeat = -1; // the frame in whose input escape goes down, -1 never
    bool escaped = false;
    bool bounded = false;
    int editmode = -1;
    std::string fastrendering;
    bool hardware = false;
    bool shown = false; // a presented frame was not of one colour
};
tturns seen;
constexpr int BOUND = 400;

void turn(int)
{
    // Only the turns of the play test count.
    if (ptr_tbaseed.editmode != 2) return;
    if (seen.turns == 0) {
        seen.editmode = ptr_tbaseed.editmode;
        seen.fastrendering = option("baseeditor_fastrendering");
        seen.hardware = ptr_teng3d.installed && (ptr_teng3d.flags & ZU_ENG3D_HARDWARE) != 0;
    }
    seen.turns++;
    if (seen.hardware && !seen.shown) {
        bool blank = true;
        zu_testharness::framecrc(&blank);
        seen.shown = !blank;
    }
    if (seen.escapeat > 0 && !seen.escaped) {
        // The frame the level has run, as its hero's x counts them.
        zu_tbase *b = zu_base_getinstalledbase();
        zu_tactor *hero = b != nullptr ? zu_base_getnamedactor(b, "hero") : nullptr;
        if (hero != nullptr && hero->pos[0] >= (float)seen.escapeat) {
            zu_platform_testkey(zu_testharness::KEYESCAPE, 1);
            seen.escaped = true;
        }
    }
    if (seen.turns == BOUND) {
        seen.bounded = true;
        zu_platform_testkey(zu_testharness::KEYESCAPE, 1);
    }
}

// The level's class: every frame moves the hero one unit along x, and
// from frame `quitat` on asks to quit with 5.
zu_testplay::tsource counter(int quitat)
{
    return {"class base",
            "dim level,long",
            "dim hero,long",
            "dim pass,int",
            "dim frame,int",
            "dim x,float",
            "install:",
            "    pop level",
            "    pop pass",
            "    if pass, ==, 0",
            "        hero = zu_base_getnamedactor(level, \"string::hero\")",
            "    endif",
            "    end 0",
            "manage:",
            "    pop pass",
            "    if pass, >, 0",
            "        end 0",
            "    endif",
            "    frame = frame + 1",
            "    x = x + 1.0",
            "    zu_actor_setpos hero, x, 0.0, -100.0",
            "    if frame, >=, " + std::to_string(quitat),
            "        zu_base_setflagquit level, 5",
            "    endif",
            "    end 0"};
}

class BaseedPlayTest : public ZuBaseedTest {
  protected:
    void SetUp() override
    {
        ZuBaseedTest::SetUp();
        seen = tturns();
        zu_platform_testturnhook(turn);
    }
    void TearDown() override
    {
        zu_platform_testturnhook(nullptr);
        // Escape goes up again before the next test.
        zu_platform_testkey(zu_testharness::KEYESCAPE, 0);
        zu_driver_readinput();
        ZuBaseedTest::TearDown();
    }
    zu_tbase *level(int quitat)
    {
        return zu_testplay::level({counter(quitat)}, {{"hero", "", 0.0f, 0.0f, -100.0f}});
    }
    float herox(zu_tbase *b) { return zu_base_getnamedactor(b, "hero")->pos[0]; }
};

TEST_F(BaseedPlayTest, ScriptsQuittingEndTheTestAtThatFrame)
{
    base = level(3);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(zu_baseed_test(base), 0);
    EXPECT_FALSE(seen.bounded) << "the test did not end on the quit value";
    // Three frames ran; what the scripts did stays in the edited base.
    EXPECT_FLOAT_EQ(herox(base), 3.0f);
    EXPECT_FALSE(zu_base_isinstalled(base));
    EXPECT_FALSE(ptr_teng3d.installed);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
}

TEST_F(BaseedPlayTest, EscapeInTheFirstFrameEndsTheTestAfterIt)
{
    base = level(1000000);
    ASSERT_NE(base, nullptr);
    // Pressed before the test starts: the first frame's input brings it.
    zu_platform_testkey(zu_testharness::KEYESCAPE, 1);
    zu_baseed_test(base);
    EXPECT_FALSE(seen.bounded);
    EXPECT_FLOAT_EQ(herox(base), 1.0f);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
}

TEST_F(BaseedPlayTest, EscapeLaterEndsTheTestAfterThatFrame)
{
    base = level(1000000);
    ASSERT_NE(base, nullptr);
    seen.escapeat = 2;
    zu_baseed_test(base);
    EXPECT_FALSE(seen.bounded);
    // Pressed while the second frame reads its input: it is the last.
    EXPECT_FLOAT_EQ(herox(base), 2.0f);
}

TEST_F(BaseedPlayTest, FastRenderingIsOffWhileTheTestRunsAndPutBackAfter)
{
    struct tcase {
        const char *before, *during, *after;
    };
    const tcase cases[] = {{"1", "0", "1"}, {"0", "0", "0"}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.before);
        seen = tturns();
        setoption("baseeditor_fastrendering", c.before);
        base = level(1);
        ASSERT_NE(base, nullptr);
        zu_baseed_test(base);
        EXPECT_EQ(seen.editmode, 2);
        EXPECT_EQ(seen.fastrendering, c.during);
        EXPECT_EQ(option("baseeditor_fastrendering"), c.after);
        // With the option off the level's program ran.
        EXPECT_FLOAT_EQ(herox(base), 1.0f);
        zu_base_free(base);
        base = nullptr;
    }
}

TEST_F(BaseedPlayTest, NoBaseReturnsAtOnceAndChangesNothing)
{
    setoption("baseeditor_fastrendering", "1");
    EXPECT_EQ(zu_baseed_test(nullptr), 0);
    EXPECT_EQ(seen.turns, 0);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
    EXPECT_EQ(option("baseeditor_fastrendering"), "1");
    EXPECT_FALSE(ptr_teng3d.installed);
}

TEST_F(BaseedPlayTest, CommandLineOpensALevelFileAndTestsIt)
{
    std::string folder = zu_test_tempfile("");
    std::filesystem::create_directories(folder);
    std::filesystem::path previous = std::filesystem::current_path();
    std::string file = folder + "/play.bse";
    {
        zu_tbase *made = level(2);
        ASSERT_NE(made, nullptr);
        zu_base_save(made, file.c_str());
        zu_base_free(made);
    }
    EXPECT_EQ(zu_velkoran_command(file.c_str()), 1);
    EXPECT_FALSE(seen.bounded);
    EXPECT_GT(seen.turns, 0);
    EXPECT_EQ(seen.editmode, 2);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
    EXPECT_FALSE(ptr_teng3d.installed);

    // A file that is no level, and a missing one, test nothing.
    seen = tturns();
    std::string junk = folder + "/junk.bse";
    std::ofstream(junk) << "not a level at all";
    EXPECT_EQ(zu_velkoran_command(junk.c_str()), 0);
    EXPECT_EQ(zu_velkoran_command((folder + "/missing.bse").c_str()), 0);
    EXPECT_EQ(seen.turns, 0);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// The play test on the GL ES back end: the 3D engine goes in with the
// hardware flag, which the options allow.
class BaseedPlayGlesTest : public BaseedPlayTest {
  protected:
    void SetUp() override
    {
        start(320, 480, true);
        seen = tturns();
        zu_platform_testturnhook(turn);
        if (ptr_tdriver.view == nullptr) GTEST_SKIP() << "no GL ES 1.1 surface";
    }
};

TEST_F(BaseedPlayGlesTest, RunsOnTheHardwareBackEnd)
{
    base = level(3);
    ASSERT_NE(base, nullptr);
    zu_baseed_test(base);
    EXPECT_TRUE(seen.hardware);
    EXPECT_FALSE(seen.bounded);
    EXPECT_FLOAT_EQ(herox(base), 3.0f);
    // The presented frames show the level.
    EXPECT_TRUE(seen.shown);
}

} // namespace
