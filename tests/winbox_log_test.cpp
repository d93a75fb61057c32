// The console's log file: one "console.log" line per printed text while the
// log is on, appended to what the file already holds.
#include "zu_test.h"

#include "zu_file.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the console log's tests in a fresh temporary directory, because the log is looked for under
// the relative name console.log. SetUp saves the working directory before it moves, and TearDown
// switches the log off, moves back and then deletes the directory. The tests print through the
// console calls and compare the whole file, read by readlog, with the bytes expected.
class ConsoleLogTest : public ZuDriverTest {
  protected:
    fs::path dir, oldcwd;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        char name[] = "/tmp/zu_log_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        oldcwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        zu_sys_disablelog();
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        ZuDriverTest::TearDown();
    }
};

std::string readlog()
{
    std::ifstream in("console.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(ConsoleLogTest, LinesAppendWhileTheLogIsOn)
{
    zu_winbox_printconsol("not logged");
    EXPECT_FALSE(fs::exists("console.log"));
    std::ofstream("console.log") << "earlier\n";
    zu_sys_enablelog();
    std::string longtext(300, 'x');
    longtext += "\nsecond half";
    zu_winbox_printconsol(longtext.c_str());
    zu_winbox_printcolorconsol("red line", 0xF800);
    // A direct print adds no line: the expected text goes from "red line" straight to the empty
    // line of the next call.
    zu_winbox_printdirectconsol("direct only", 0);
    zu_winbox_printconsol("");
    // The text unwrapped, one line per call.
    EXPECT_EQ(readlog(), "earlier\n" + longtext + "\nred line\n\n");
    EXPECT_EQ(zu_test_consollines(1)[0], "");
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0);
    zu_sys_clearlog();
    EXPECT_FALSE(fs::exists("console.log"));
    zu_sys_disablelog();
    zu_winbox_printconsol("off again");
    EXPECT_FALSE(fs::exists("console.log"));
}

TEST_F(ConsoleLogTest, PrintingKeepsTheCallersFileError)
{
    zu_sys_enablelog();
    int h;
    // The failed open leaves -1 in zu_file_error, and the logged print that follows must keep that
    // value although it writes to a file itself.
    zu_file_open("missing", &h, 1);
    ASSERT_EQ(zu_file_error, -1);
    zu_winbox_printconsol("Error: missing not found");
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(readlog(), "Error: missing not found\n");
}

} // namespace
