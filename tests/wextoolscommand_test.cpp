// The console command interpreter in the program and the text console
// program compil driven through a pipe.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wextools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the interpreter inside the test process. It works on the process's own current directory,
// console and Wex class list, so one command's effects are still there for the next one in the
// same test.
class WexCommandTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        // The base set-up comes first because the tests use relative file names and expect the
        // current directory to be the test folder.
        ZuFolderTest::SetUp();
        zu_wex_install();
        zu_wextools_install();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        // Classes a test left loaded are freed here, so the class counts checked in other tests
        // start from zero.
        zu_wex_freeall();
        ZuFolderTest::TearDown();
    }
    // The console lines a command printed.
    std::vector<std::string> command(const char *line)
    {
        int before = zu_winbox_getconsolnbline();
        // The console keeps a fixed number of lines and may still hold older output, so a marker
        // line shows where this command's output begins.
        zu_winbox_printconsol("--mark--");
        zu_wextools_command(line);
        (void)before;
        std::vector<std::string> lines = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
        // The search runs backwards because markers of earlier calls can still be in the console,
        // and only the newest one counts. For "echo hello" the tail is "--mark--", "hello".
        auto mark = std::find(lines.rbegin(), lines.rend(), "--mark--");
        // The base of a reverse iterator points one past the element found, so the marker itself
        // is left out. Were the marker scrolled away, base would be the beginning and the whole
        // console would be returned.
        return std::vector<std::string>(mark.base(), lines.end());
    }
};

using lines = std::vector<std::string>;

// Builds a line as ls prints it, with the tag starting after 59 characters.
std::string padded(const std::string &name, const std::string &tag)
{
    // "sub" has 3 characters and gets 56 blanks. A name of 59 or more gets a single blank; the
    // size test also keeps the unsigned subtraction from wrapping round.
    return name + std::string(name.size() < 59 ? 59 - name.size() : 1, ' ') + tag;
}

TEST_F(WexCommandTest, CommandsIgnoreCaseAndReadQuotedFields)
{
    // Quotes keep the blank inside one field, and the field after the comma is not printed. An
    // echo without a field still prints one empty line, while exit prints none.
    const struct {
        const char *line;
        lines printed;
    } cases[] = {
        {"ECHO hello", {"hello"}}, {"echo \"two words\", more", {"two words"}}, {"Echo", {""}}, {"exit", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(command(c.line), c.printed);
    }
}

// Scripts reach the interpreter through the standard header.
TEST_F(WexCommandTest, ScriptsRunCommands)
{
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before it is loaded.
    std::ofstream("command.wex") << "zu_wextools_command \"string::echo scripted\"\nend 0\n";
    zu_twex *c = zu_wextools_loadwex("command.wex");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "scripted");
    zu_wex_freelink(c);
}

TEST_F(WexCommandTest, HelpListsEveryCommand)
{
    // The count is asserted before the indexing below, since reading entry 24 of a shorter list
    // would be undefined.
    lines printed = command("help");
    // The two longest entries wrap onto a second console line.
    ASSERT_EQ(printed.size(), 25u);
    EXPECT_EQ(printed[0], "Usage");
    EXPECT_EQ(printed[2], "Usage 1: compil -> Enter interactive mode.");
    EXPECT_EQ(printed[5], "");
    EXPECT_EQ(printed[8], "help -> This help.");
    // Finding the text at position 0 is a prefix test; the rest of the line is left open.
    EXPECT_EQ(printed[19].rfind("exec \"filename\",\"arguments\" -> Execute an executable process", 0), 0u);
    EXPECT_EQ(printed[24], "other -> Execute an Velkoran Zu Wex command.");
}

TEST_F(WexCommandTest, FilesAndDirectoriesAreMadeListedAndRemoved)
{
    EXPECT_EQ(command("mk \"new file.txt\""), lines{});
    // The size is asked through the program's own file layer and existence through the standard
    // library, so the two have to agree on the name with the blank in it.
    EXPECT_EQ(zu_file_getsize("new file.txt"), 0);
    EXPECT_TRUE(std::filesystem::exists("new file.txt"));
    std::ofstream("three.bin") << "abc";
    // A name past the padding width keeps one blank before its size.
    std::string longname(60, 'n');
    std::ofstream(longname) << "12345";
    command("mkdir sub");
    EXPECT_TRUE(std::filesystem::is_directory("sub"));

    lines listed = command("ls");
    // One volume line, one folder and three files. The assertion also guards the step past the
    // first two entries below.
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0], padded("/", "<vol>"));
    EXPECT_EQ(listed[1], padded("sub", "<dir>"));
    // The volume and the folder have fixed places, but the order of the files is not relied on, so
    // both lists are sorted before they are compared.
    lines files(listed.begin() + 2, listed.end());
    std::sort(files.begin(), files.end());
    lines expected = {padded("new file.txt", "0"), padded("three.bin", "3"), longname + " 5"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);

    // mk empties a file that exists.
    command("mk three.bin");
    EXPECT_EQ(std::filesystem::file_size("three.bin"), 0u);
    command("rm three.bin");
    command("rmdir sub");
    EXPECT_FALSE(std::filesystem::exists("three.bin"));
    EXPECT_FALSE(std::filesystem::exists("sub"));
}

// A command that fails says why in one line and fails the status; one
// that works says nothing and leaves the status 0.
TEST_F(WexCommandTest, FailedCommandsSayWhyAndFail)
{
    // The table needs an empty folder, a folder with something in it and a file of one byte. The
    // cases share them, so a command that wrongly succeeded would also upset later cases.
    std::filesystem::create_directories("sub");
    std::filesystem::create_directories("full/inner");
    std::ofstream("plain.txt") << "x";
    const struct {
        const char *line, *said;
    } cases[] = {
        {"rm nosuchfile", "rm: nosuchfile: no such file"},
        {"rm sub", "rm: sub: is a folder (rmdir deletes folders)"},
        {"rm", "rm: no name given (rm \"filename\")"},
        {"mk missing/x.txt", "mk: missing/x.txt: the folder missing is not there"},
        {"mk plain.txt/x.txt", "mk: plain.txt/x.txt: plain.txt is not a folder"},
        {"mk sub", "mk: sub: is a folder"},
        {"mk", "mk: no name given (mk \"filename\")"},
        {"cd nowhere", "cd: nowhere: no such folder"},
        {"cd plain.txt", "cd: plain.txt: not a folder"},
        {"cd", "cd: no name given (cd \"dirname\")"},
        {"mkdir sub", "mkdir: sub: is already there"},
        {"mkdir missing/inner", "mkdir: missing/inner: the folder it would lie in is not there"},
        {"mkdir", "mkdir: no name given (mkdir \"dirname\")"},
        {"rmdir nowhere", "rmdir: nowhere: no such folder"},
        {"rmdir full", "rmdir: full: Directory not empty"},
        {"rmdir plain.txt", "rmdir: plain.txt: not a folder"},
        {"exec /bin/true", "exec: starting programs is not available on this host"},
        {"run /bin/true,", "run: starting programs is not available on this host"},
        {"zu_velkoran_main", "zu_velkoran_main: waits for a person; not run from a console command"},
        {"zu_wextools_command \"string::\"", "the console: waits for a person; not run from a console command"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(command(c.line), lines{c.said});
        EXPECT_EQ(zu_wextools_getstatus(), 1);
        int colour = 0;
        char text[ZU_WINBOX_CONSOLWIDTH + 1];
        // The newest line sits at the highest index. As the command printed exactly one line, this
        // is its message, and the colour tells it from ordinary output.
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &colour);
        EXPECT_EQ(colour, 0xF800);
    }
    // Nothing was made or taken on the way.
    EXPECT_TRUE(std::filesystem::is_directory("sub"));
    EXPECT_TRUE(std::filesystem::is_directory("full/inner"));
    EXPECT_EQ(std::filesystem::file_size("plain.txt"), 1u);
    EXPECT_FALSE(std::filesystem::exists("missing"));
    // A failed cd must leave the current directory alone, because the relative names used
    // afterwards depend on it.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    // The same commands that can work say nothing.
    for (const char *line : {"mk made.txt", "rm made.txt", "mkdir made", "cd made", "cd ..", "rmdir made"}) {
        // The order matters: rm needs the file from mk, and "cd .." has to come before rmdir,
        // which would otherwise look for "made" inside itself.
        SCOPED_TRACE(line);
        EXPECT_EQ(command(line), lines{});
        // The table above left the status at 1, so the first pass also shows that a working
        // command sets it back to 0.
        EXPECT_EQ(zu_wextools_getstatus(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists("made"));
}

TEST_F(WexCommandTest, PwdAndUnamePrintTheirFields)
{
    EXPECT_EQ(command("pwd"), lines{"/:" + folder});
    command("mkdir inner");
    command("cd inner");
    // The change of folder made by one command is seen by the next, and the upper-case spelling
    // reaches the same command.
    EXPECT_EQ(command("PWD"), lines{"/:" + folder + "/inner"});

    lines printed = command("uname");
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[0], zu_velkoran_getname());
    EXPECT_EQ(printed[1], std::string("Machine name: ") + zu_driver_getmachinename());
    EXPECT_EQ(printed[2].rfind("Hardware id: velkoranzu-", 0), 0u);
    EXPECT_EQ(printed[3], "Date: 0x00000000");
    EXPECT_EQ(printed[4], "Time: 0x00000000");
}

// Any other line is a Wex source of its own: compiled, run and freed.
TEST_F(WexCommandTest, OtherLinesRunAsOneLinePrograms)
{
    lines printed = command("zu_wextools_print \"string::from wex\"");
    EXPECT_EQ(printed, lines{"from wex"});
    // A count of zero shows that the class compiled for the line was freed after its run.
    EXPECT_EQ(zu_wex_getnbclass(), 0);

    // A line that does not compile prints the compiler's error and leaves
    // no class behind.
    printed = command("nosuchword 1,2");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed[0].rfind("Error:", 0), 0u);
    EXPECT_EQ(zu_wex_getnbclass(), 0);
}

TEST_F(WexCommandTest, EmptyLineWithoutConsoleReadsNothing)
{
    // Pins the precondition: with console mode off, an empty line has to return without waiting
    // for input.
    EXPECT_EQ(zu_driver_isconsolemode(), 0);
    EXPECT_EQ(command(""), lines{});
}

TEST_F(WexCommandTest, MainPrintsTheBannerThenRunsTheCommandLine)
{
    // Has to be set before zu_wextools_main runs, which takes its command from here.
    zu_sys_setcommandline("echo \"from the command line\"");
    zu_winbox_printconsol("--mark--");
    zu_wextools_main();
    lines all = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
    // The same backward marker search as in command(), repeated because the output comes from
    // zu_wextools_main and not from one command line.
    lines after(std::find(all.rbegin(), all.rend(), "--mark--").base(), all.end());
    // The first three and the last three lines are looked at, so six are needed for them not to
    // overlap.
    ASSERT_GE(after.size(), 6u);
    EXPECT_EQ(after[0], "");
    EXPECT_EQ(after[1], "Velkoran Zu compiler");
    // Only the first 20 characters of the name are compared, or the whole name if it is shorter.
    EXPECT_EQ(after[2].rfind(std::string(zu_velkoran_getname()).substr(0, 20), 0), 0u);
    // The banner's empty line, the file name echoed by the open-by-extension
    // try, then the command's own output.
    lines last(after.end() - 3, after.end());
    EXPECT_EQ(last, (lines{"", "echo", "from the command line"}));
}

// The program: a session piped into its standard input. --------------------

std::string compilpath() { return std::string(ZU_TEST_BUILD_DIR) + "/compil"; }

// Runs compil with the arguments and the input in the folder; its standard
// output and exit status.
std::string runcompil(const std::string &folder, const std::string &arguments, const std::string &input, int *status)
{
    // The file lies beside the folder, not in it: "/tmp/a" gives "/tmp/a.input". Inside, it would
    // turn up in the listings that ls prints.
    std::string inputfile = folder + ".input";
    std::ofstream(inputfile) << input;
    // The cd happens in the child shell, so the test's own directory stays put. The SDL drivers
    // make a display and sound device unnecessary. The paths are quoted, but the arguments are
    // left bare for the shell to split and unquote.
    std::string command = "cd '" + folder + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                          "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0 '" + compilpath() + "' " +
                          arguments + " < '" + inputfile + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    // Reads up to the end of output before pclose, so the child cannot block on a full pipe.
    // Appending by count keeps any zero bytes.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // pclose waits for the child and returns a wait status, not an exit code. A child ended by a
    // signal is reported as -1.
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::filesystem::remove(inputfile);
    return output;
}

// Runs compil with the arguments and no input, cut after 30 seconds
// (status 124); its standard error.
std::string compilerror(const std::string &folder, const std::string &arguments, int *status)
{
    // Beside the folder as well, so the command under test does not find an extra file there.
    std::string errorfile = folder + ".err";
    std::string command = "cd '" + folder + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                          "ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0 timeout 30 '" + compilpath() +
                          "' " + arguments + " < /dev/null > /dev/null 2> '" + errorfile + "'";
    int raw = system(command.c_str());
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errorfile);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string error((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(errorfile);
    return error;
}

// What follows the banner's empty line.
std::string session(const std::string &output)
{
    size_t banner = output.find("Velkoran Zu compiler\n");
    // Returning the raw output makes a failed comparison show what the program printed instead.
    if (banner == std::string::npos) return "no banner:" + output;
    // The first empty line after the banner ends it, and both newlines are skipped: "...\n\n>
    // hello\n> " gives "> hello\n> ".
    size_t start = output.find("\n\n", banner);
    return start == std::string::npos ? "" : output.substr(start + 2);
}

// Needs only the folder: the interpreter runs in a child process, so nothing is installed in this
// one.
class CompilTest : public ZuFolderTest {};

TEST_F(CompilTest, PipedSessionGivesTheTranscript)
{
    std::string input = "echo hello\n"
                        "mk made.txt\n"
                        "ls\n"
                        "rm made.txt\n"
                        "ls\n"
                        "zu_wextools_print \"string::one line\"\n"
                        "exit\n"
                        "echo never\n";
    int status = -1;
    std::string output = runcompil(folder, "", input, &status);
    EXPECT_EQ(status, 0);
    std::string vol = padded("/", "<vol>") + "\n";
    // The prompt "> " has no newline and piped input is not echoed, so a silent command leaves its
    // prompt directly before the next: "> > " is mk followed by ls. Seven prompts answer the seven
    // lines up to exit, and "echo never" gets none.
    EXPECT_EQ(session(output), "> hello\n"
                               "> > " +
                                   vol + padded("made.txt", "0") +
                                   "\n"
                                   "> > " +
                                   vol +
                                   "> one line\n"
                                   "> ");
    EXPECT_FALSE(std::filesystem::exists(folder + "/made.txt"));
}

TEST_F(CompilTest, EndOfInputEndsTheSession)
{
    int status = -1;
    std::string output = runcompil(folder, "", "echo last\n", &status);
    EXPECT_EQ(status, 0);
    // The second prompt is printed before the read that meets the end of input, so it stays as the
    // last text.
    EXPECT_EQ(session(output), "> last\n> ");
}

// The text console's failures: one line on standard error and status 1;
// the desktop typed as a command is refused, not started again and again.
TEST_F(CompilTest, FailedCommandsSayWhyOnceAndExitOne)
{
    const struct {
        const char *arguments, *error;
    } cases[] = {
        {"zu_velkoran_main", "zu_velkoran_main: waits for a person; not run from a console command\n"},
        {"rm nosuchfile", "rm: nosuchfile: no such file\n"},
        {"mk missing/x.txt", "mk: missing/x.txt: the folder missing is not there\n"},
        {"exec /bin/true", "exec: starting programs is not available on this host\n"},
        {"cd nowhere", "cd: nowhere: no such folder\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        // The whole of standard error is compared, so a message printed twice would fail as well
        // as a wrong one.
        EXPECT_EQ(compilerror(folder, c.arguments, &status), c.error);
        EXPECT_EQ(status, 1);
    }
}

TEST_F(CompilTest, CommandLineRunsOneCommand)
{
    int status = -1;
    std::string output = runcompil(folder, "echo \"given here\"", "echo not read\n", &status);
    EXPECT_EQ(status, 0);
    // The shell strips the quotes and hands over "given here" as one argument. There is no prompt
    // and no "not read", so standard input was left alone.
    EXPECT_EQ(session(output), "echo\ngiven here\n");
}

} // namespace
