// The console views and the progress window on the screen.
#include "zu_testwinbox.h"

#include "zu_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class WinboxConsoleTest : public ZuWinboxTest {
  protected:
    std::vector<uint16_t> screen()
    {
        const uint16_t *s = static_cast<const uint16_t *>(zu_screen_getbuffer());
        return std::vector<uint16_t>(s, s + width * height);
    }
};

TEST_P(WinboxConsoleTest, FullScreenPageFramesTheNewestLinesInTheScreensFont)
{
    zu_winbox_printconsol("newest line");
    zu_winbox_showdirectconsol();
    bool large = width > 639;
    int fx = large ? 8 : 4, fy = large ? 12 : 6, m = large ? 4 : 2;
    int tl = (width - 70 * fx) / 2, t = (height - 28 * fy) / 2;
    EXPECT_EQ(zu_testscreenpixel(0, 0), 0x0008);
    // The frame: corners and an edge point, white.
    EXPECT_EQ(zu_testscreenpixel(tl - m, t - m), 0xFFFF);
    EXPECT_EQ(zu_testscreenpixel(tl + 70 * fx + m, t - m), 0xFFFF);
    EXPECT_EQ(zu_testscreenpixel(tl - m, t + 28 * fy + m), 0xFFFF);
    EXPECT_EQ(zu_testscreenpixel(tl - m + 1, t - m + 1), 0x0008);
    EXPECT_EQ(ptr_twinbox.consolline, 473);
    // The newest line is the last of the 27 printed, in white.
    bool lit = false;
    for (int x = tl; x < tl + 11 * fx && !lit; x++)
        for (int y = t + 26 * fy; y < t + 27 * fy; y++)
            lit = lit || zu_testscreenpixel(x, y) != 0x0008;
    EXPECT_TRUE(lit);
}

TEST_P(WinboxConsoleTest, FlashShowsTheConsoleForOneFrameAndPutsTheScreenBack)
{
    std::vector<uint16_t> before = screen();
    ptr_twinbox.consolline = 0;
    zu_winbox_showconsol(5, 5);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(ptr_twinbox.consolline, 473);
}

TEST_P(WinboxConsoleTest, InteractiveConsoleEchoesACommandToTheRingButNotTheLogFile)
{
    char name[] = "/tmp/zu_consolXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(name);
    zu_sys_enablelog();
    type("secret");
    key(0x28);
    idle(12);
    // Then the Close button: it lies at 265, 183 units of the 298 x 195
    // client picture, so on a narrow screen the window is moved left.
    int wx = width >= 700 ? 10 : width - 620;
    click(wx + 4 + 530 + 10, 18 + 366 + 8);
    zu_winbox_consol(wx, 0);
    zu_sys_disablelog();
    bool echoed = false;
    for (const std::string &line : zu_test_consollines(10))
        echoed = echoed || line == "> secret";
    EXPECT_TRUE(echoed);
    std::ifstream log("console.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("> secret"), std::string::npos);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(name);
    EXPECT_FALSE(starved());
}

// A typed line runs through the script tools' command interpreter.
TEST_P(WinboxConsoleTest, InteractiveConsoleRunsATypedCommand)
{
    type("echo typed");
    key(0x28);
    idle(12);
    int wx = width >= 700 ? 10 : width - 620;
    click(wx + 4 + 530 + 10, 18 + 366 + 8);
    zu_winbox_consol(wx, 0);
    std::vector<std::string> lines = zu_test_consollines(10);
    auto echo = std::find(lines.begin(), lines.end(), "> echo typed");
    ASSERT_NE(echo, lines.end());
    ASSERT_NE(echo + 1, lines.end());
    EXPECT_EQ(*(echo + 1), "typed");
    EXPECT_FALSE(starved());
}

// An error opens the interactive console only where a person can close
// it: a window the user reaches, in a program that shows the console (not
// a game host). Elsewhere it is on the console and standard error, and
// nothing waits. Windows read as closed here, so an opened console
// returns at once; opening it scrolls it to its newest lines.
TEST_P(WinboxConsoleTest, ErrorsOpenTheConsoleOnlyWhereSomeoneCanCloseIt)
{
    struct tcase {
        const char *what;
        int reachable, window;
        bool opens;
    };
    const tcase cases[] = {
        {"headless", 0, 1, false},
        {"a game host with a window", 1, 0, false},
        {"an editor with a window", 1, 1, true},
    };
    zu_winbox_setnoanswer(1);
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_platform_testreachable(c.reachable);
        zu_winbox_setconsolwindow(c.window);
        ptr_twinbox.consolline = 0;
        testing::internal::CaptureStderr();
        zu_winbox_consolerror("loader error: [SCEN] not found", 0x8000);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "loader error: [SCEN] not found\n");
        EXPECT_EQ(zu_test_consollines(1)[0], "loader error: [SCEN] not found");
        EXPECT_EQ(ptr_twinbox.consolline == 473, c.opens);
    }
    zu_winbox_setnoanswer(0);
    zu_winbox_setconsolwindow(1);
    zu_platform_testreachable(-1);
}

TEST_P(WinboxConsoleTest, ProgressDrawsABarTwiceTheValueWideAndItsPercentage)
{
    zu_twbwindow *w = zu_winbox_installprogress(0, 0);
    ASSERT_NE(w, nullptr);
    int ux = zu_winbox_windowgetuserposx(w), uy = zu_winbox_windowgetuserposy(w);
    // Bar columns differ from what an empty bar leaves there.
    zu_winbox_progress(w, "Working", 0, 0);
    std::vector<uint16_t> empty;
    for (int x = 0; x < 530; x++)
        empty.push_back(zu_testscreenpixel(ux + 26 + x < width ? ux + 26 + x : width - 1, uy + 40));
    const struct {
        int value, bar;
    } cases[] = {{128, 256}, {256, 512}, {300, 512}, {-5, 0}, {1, 1}};
    for (const auto &c : cases) {
        zu_winbox_progress(w, "Working", 0, c.value);
        int drawn = 0;
        for (int x = 0; x < 530 && ux + 26 + x < width; x++)
            if (zu_testscreenpixel(ux + 26 + x, uy + 40) != empty[x]) drawn = x + 1;
        if (ux + 26 + c.bar < width) {
            EXPECT_EQ(drawn, c.bar) << c.value;
        }
        EXPECT_EQ(ptr_twinbox.consolline, 492);
    }
    zu_winbox_uninstallprogress(w);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinboxConsoleTest, ZU_WINBOX_TEST_SIZES);

} // namespace
