// The runtime's hooks upward: the console text without the toolkit and with
// a window handed to it, the progress bar's label runner, the profiler's
// instruction count, and the field splitter the runtime and the compiler
// share.
#include "zu_test.h"

#include "zu_console.h"
#include "zu_lowmem.h"
#include "zu_profile.h"
#include "zu_str.h"
#include "zu_unicode.h"

#include <cerrno>
#include <tuple>

namespace {

// The driver alone, no toolkit: the runtime floor by itself.
class ConsoleTextTest : public ::testing::Test {
  protected:
    zu_texternplugin *table = nullptr;
    void SetUp() override { table = zu_driver_start(nullptr, 0x100000, "zu_tests"); }
    void TearDown() override
    {
        zu_console_setwindow(nullptr, nullptr, nullptr);
        zu_console_uninstall();
        zu_driver_stop(table);
    }
};

TEST_F(ConsoleTextTest, TheRingKeepsLinesWithoutTheToolkit)
{
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    zu_winbox_printconsol("before the ring");
    EXPECT_EQ(zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, nullptr), 0);
    EXPECT_STREQ(text, "");
    int blocks = zu_lowmem_getnbusedblock();
    zu_console_install();
    zu_winbox_printcolorconsol("red", zu_console_color(255, 0, 0));
    zu_winbox_printdirectconsol("direct", 0x07E0);
    int color = 0;
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 2, text, &color);
    EXPECT_STREQ(text, "red");
    EXPECT_EQ(color, 0xF800);
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
    EXPECT_STREQ(text, "direct");
    EXPECT_EQ(color, 0x07E0);
    zu_console_clear();
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
    EXPECT_STREQ(text, "");
    // No window: nothing to flash, nobody to wait for.
    zu_console_show(-1, -1);
    EXPECT_EQ(zu_console_wait(), 0);
    zu_console_uninstall();
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(ConsoleTextTest, ErrorsReachTheWindowHandedToTheConsole)
{
    static int shown, waited, opened;
    shown = waited = opened = 0;
    zu_console_install();
    zu_console_setwindow([](int, int) { shown++; }, [] { return ++waited; }, [] { opened++; });
    zu_winbox_printerror("quiet", 0xF800);
    EXPECT_EQ(opened, 0);
    zu_winbox_consolerror("loud", 0xF800);
    EXPECT_EQ(opened, 1);
    zu_console_show(3, 4);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(zu_console_wait(), 1);
    // The reason of a failed save comes from the file layer the driver's
    // start handed over; here a stand-in.
    zu_console_setsaveerror([] { return ENOSPC; });
    EXPECT_EQ(zu_winbox_savefailed("zu_test_save()", "a.bin"), -1);
    std::vector<std::string> lines = zu_test_consollines(1);
    EXPECT_EQ(lines[0], std::string("zu_test_save() error: \"a.bin\" not saved: ") + strerror(ENOSPC));
    zu_console_setsaveerror([] { return 0; });
    zu_winbox_savefailed("zu_test_save()", "a.bin");
    // Past 70 characters the line goes on on the next.
    lines = zu_test_consollines(2);
    EXPECT_EQ(lines[0] + lines[1], "zu_test_save() error: \"a.bin\" not saved: the write failed, the old file is kept");
}

TEST(SysLabelRunnerTest, TheProgressLabelRunsThroughTheKernelsRunner)
{
    static std::vector<std::string> runs;
    runs.clear();
    int fakeclass = 0;
    zu_twex *c = reinterpret_cast<zu_twex *>(&fakeclass);
    zu_sys_setlabelrunner(nullptr);
    zu_sys_setprogressbar(c, 7, nullptr);
    zu_sys_launchprogressbar("no runner yet");
    EXPECT_TRUE(runs.empty());
    zu_sys_setlabelrunner(
        [](zu_twex *, int label, const char *text) { runs.push_back(std::to_string(label) + " " + text); });
    zu_sys_launchprogressbar("Loading");
    zu_sys_setprogressbar(nullptr, 7, nullptr);
    zu_sys_launchprogressbar("no class");
    zu_sys_setlabelrunner(nullptr);
    EXPECT_EQ(runs, std::vector<std::string>{"7 Loading"});
}

TEST(ProfileCounterTest, EachFrameReadsAndResetsTheLanguagesCount)
{
    static int resets;
    resets = 0;
    zu_texternplugin *table = zu_driver_start(nullptr, 0x100000, "zu_tests");
    zu_profile_install();
    zu_profile_enable();
    zu_profile_setinstructioncounter([] { return 42; }, [] { resets++; });
    zu_profile_clear();
    zu_profile_clear();
    EXPECT_EQ(resets, 2);
    zu_profile_lock(); // a locked profiler records nothing
    zu_profile_clear();
    EXPECT_EQ(resets, 2);
    zu_profile_unlock();
    zu_profile_setinstructioncounter(nullptr, nullptr);
    zu_profile_clear(); // without the language: no count, no harm
    zu_profile_uninstall();
    zu_driver_stop(table);
}

// The runtime's splitter gives what the compiler's kept fields give, field
// by field, and so does the cursor that goes on along one line.
TEST(StrFieldTest, TheRuntimeSplitterAgreesWithTheCompilers)
{
    const char *lines[] = {
        "move x,y , z",
        "  call(a, \"b, c\", 'd''e')",
        "print \"say \"\"hi\"\"\" ; comment",
        "set a,b # hash comment",
        "label:",
        ",starts with a comma",
        "f(x",
        "name(\"value\",\"int1limit(0,5)\")",
        "a // b, c",
        "x /* y */, z",
        "",
        "key  value,  spaced  out ,last",
    };
    for (const char *line : lines) {
        zu_tstrfieldcursor cursor;
        for (int n = 0; n < 8; n++) {
            tstr a, b, c;
            int ra = zu_str_getfield(a, line, n), rb = zu_wex_getfield(b, line, n);
            int rc = zu_str_getfieldfrom(c, line, n, &cursor);
            EXPECT_EQ(ra, rb) << line << " field " << n;
            EXPECT_STREQ(a, b) << line << " field " << n;
            EXPECT_EQ(rc, ra) << line << " field " << n;
            EXPECT_STREQ(c, a) << line << " field " << n;
        }
    }
    const std::tuple<const char *, int, int, const char *> cases[] = {
        {"move x,y", 0, 0, "move"},         {"move x,y", 1, 32, "x"}, {"move x,y", 2, 44, "y"}, {"move x,y", 3, -1, ""},
        {"p \"a b\"", 1, 32 | 0x80, "a b"}, {"f(a,b)", 2, 44, "b"},   {"f(a,b", 2, -1, ""},     {"x ; y", 1, -1, ""},
    };
    for (const auto &[line, n, code, field] : cases) {
        tstr out;
        EXPECT_EQ(zu_str_getfield(out, line, n), code) << line << " field " << n;
        EXPECT_STREQ(out, field) << line << " field " << n;
    }
    uint16_t wide[32], out[ZU_STRSIZE];
    const char *text = "say #not a comment";
    for (int i = 0; i <= (int)strlen(text); i++)
        wide[i] = (uint16_t)text[i];
    EXPECT_EQ(zu_unicode_getfield(out, wide, 1), 32);
    EXPECT_EQ(out[0], '#');
}

} // namespace
