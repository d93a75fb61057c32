// The programs as users meet them: brimfold, compil and makewexheader run as
// child processes over a table of cases, each checked for its exit status
// and the first line of what it says. Every child has a deadline, so a
// program that hangs fails its case instead of holding up the run.
#include "zu_test.h"
#include "zu_testchild.h"

#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zu_testchild::run;
using zu_testchild::tchild;
using zu_testchild::trun;

// The folder comes from a macro set at compile time, so the tests find the programs wherever they
// are started from. The cases also use it as a resource folder, because the built demo pack lies
// in it.
const std::string builddir = ZU_TEST_BUILD_DIR;

// Without a newline find gives npos, and substr then returns the whole text, so empty or
// unfinished output needs no special case.
std::string firstline(const std::string &text) { return text.substr(0, text.find('\n')); }

using zu_testchild::readfile;
using zu_testchild::tscratch;
using zu_testchild::writefile;

// A game folder whose pack holds init.wex compiled by the build's own
// tool; the checksum brimfold must be told, as the build would tell it.
std::string makepack(const fs::path &folder, const std::string &script)
{
    // The tool gets paths under the case's own folder, so the pack, settings.h and the script end
    // up together and go away with it. An empty return means that the tool failed or wrote no
    // checksum line.
    fs::create_directories(folder / "game");
    writefile(folder / "game" / "init.wex", script);
    tchild tool;
    tool.argv = {builddir + "/makedemopack", (folder / "velkoranzu_iphone.dsk").string(),
                 (folder / "settings.h").string(), (folder / "game").string()};
    trun made = run(tool);
    if (made.status != 0) return "";
    std::ifstream in(folder / "settings.h");
    std::string line;
    // The prefix is 29 characters long, 8 for "#define " and 21 for the name with its blank, so
    // the value starts at index 29. Ten characters are taken, the width of a form like 0x12345678.
    // A change to the macro's name must change the 29 too.
    while (std::getline(in, line))
        if (line.rfind("#define BRIMFOLD_DEMOINITCRC ", 0) == 0) return line.substr(29, 10);
    return "";
}

// The print comes before the bad heap number so that the test can prove the script was running
// when the error struck. The last line is not reached.
const char *const fatalscript = "class brimfold\n"
                                "main:\n"
                                "    zu_wextools_print \"string::going down\"\n"
                                "    zu_lowmem_setprimaryheap 12345\n"
                                "    end 1\n";

// The body sets n back to 0, so the condition holds for good and only a signal or the deadline
// ends the script. It prints "spinning" before the loop, which gives the test a mark to wait for
// before it sends the signal.
const char *const spinscript = "class spin\n"
                               "main:\n"
                               "    dim n,int\n"
                               "    n = 0\n"
                               "    zu_wextools_print \"string::spinning\"\n"
                               "    while n, ==, 0\n"
                               "        n = 0\n"
                               "    wend\n"
                               "    end 0\n";

// One row of the table. The loop in the test calls make to fill the scratch folder and the child,
// runs the child, compares status and message, and calls also last for what those two cannot
// express.
struct tcase {
    const char *what;
    std::function<void(const fs::path &folder, tchild &child)> make;
    // For a program ended by a signal this is 128 plus the signal's number: 143 for SIGTERM (15)
    // and 130 for SIGINT (2).
    int status;
    const char *stream;  // "err" or "out": where the message is
    // An empty string is found in any text, so "" switches this check off and leaves the case to
    // its status and to also.
    const char *message; // the first line of the message holds this
    std::function<void(const fs::path &folder, const trun &r)> also = nullptr;
};

std::string compil() { return builddir + "/compil"; }
std::string brimfold() { return builddir + "/brimfold"; }

TEST(Programs, AnswerWithHonestStatusesAndOneClearLine)
{
    // "echo " and 506 letters make exactly 511 characters, the console's limit. A reader that cut
    // the line there would take "mk injected.txt" as a command of its own and create the file, so
    // the tail shows whether the rest of a refused line runs.
    const std::string longline = "echo " + std::string(506, 'a') + "mk injected.txt\n";
    const tcase cases[] = {
        {"fatal error headless",
         [](const fs::path &f, tchild &c) {
             std::string crc = makepack(f, fatalscript);
             c.argv = {brimfold(), "--resources", f.string()};
             // The script was compiled a moment ago, so its checksum differs from the one of the
             // build's own pack and has to be handed over in the environment.
             c.setenv["BRIMFOLD_INITCRC"] = crc;
         },
         1, "err", "Fatal error: Error found in zu_lowmem_setprimaryheap(), unknow heap used",
         [](const fs::path &, const trun &r) {
             // What the script printed before the error must still reach standard output, and the
             // prompt that waits for a click must not appear, since nobody could answer it here.
             EXPECT_NE(r.out.find("going down"), std::string::npos) << r.out;
             EXPECT_EQ(r.out.find("Click to quit program..."), std::string::npos) << r.out;
         }},
        {"fatal error in the console",
         [](const fs::path &, tchild &c) {
             c.argv = {compil(), "zu_lowmem_setprimaryheap", "12345"};
         },
         1, "err", "Fatal error: Error found in zu_lowmem_setprimaryheap()"},
        {"SIGTERM at the prompt",
         [](const fs::path &, tchild &c) {
             c.argv = {compil()};
             // Input stays open, otherwise compil would meet the end of its input and leave by
             // itself before the signal came. The prompt "> " in the output shows that it is
             // waiting.
             c.closeinput = false;
             c.signalafter = "> ";
             c.sig = SIGTERM;
         },
         143, "err", ""},
        {"SIGINT at the prompt",
         [](const fs::path &, tchild &c) {
             c.argv = {compil()};
             c.closeinput = false;
             c.signalafter = "> ";
             c.sig = SIGINT;
         },
         130, "err", ""},
        {"SIGTERM during a spinning script",
         [](const fs::path &f, tchild &c) {
             writefile(f / "spin.wex", spinscript);
             c.argv = {compil(), "spin.wex"};
             c.signalafter = "spinning";
             c.sig = SIGTERM;
             // The script never ends by itself, so a lost signal shows as a timeout after these
             // ten seconds.
             c.seconds = 10;
         },
         143, "err", ""},
        {"console line too long",
         [&](const fs::path &, tchild &c) {
             c.argv = {compil()};
             c.input = longline;
         },
         1, "err", "Console: a line longer than 511 characters was refused; nothing of it ran.",
         [](const fs::path &f, const trun &) { EXPECT_FALSE(fs::exists(f / "injected.txt")); }},
        {"command line too long",
         [](const fs::path &, tchild &c) {
             // The 520 letters pass the limit of 511 on their own, however the words before them
             // are counted.
             c.argv = {compil(), "echo", std::string(520, 'b')};
         },
         1, "err", "compil: the command line is longer than 511 characters"},
        {"text file in the console",
         [](const fs::path &f, tchild &c) {
             writefile(f / "note.txt", "hello\n");
             c.argv = {compil(), "note.txt"};
         },
         1, "err", "note.txt: cannot open a viewer or editor in the text console"},
        {"world file in the console: no walk-through nobody could end",
         [](const fs::path &f, tchild &c) {
             // The extension is in capitals on purpose: the answer must be the same as for a
             // small-letter name. The single byte is no level, so the refusal cannot depend on
             // reading one.
             writefile(f / "room.WLD", "x");
             c.argv = {compil(), "room.WLD"};
         },
         1, "err", "room.WLD: cannot open a viewer or editor in the text console"},
        {"compile errors",
         [](const fs::path &f, tchild &c) {
             writefile(f / "bad.wex", "main:\n    nosuchword 1,2\n    end 0\n");
             c.argv = {compil(), "bad.wex"};
         },
         1, "err", "bad.wex"},
        {"a script that runs well",
         [](const fs::path &f, tchild &c) {
             // The message is empty because standard output need not start with a fixed line. The
             // closing "Operations done." is looked for in the whole output instead.
             writefile(f / "fine.wex", "main:\n    zu_wextools_print \"string::fine\"\n    end 0\n");
             c.argv = {compil(), "fine.wex"};
         },
         0, "out", "",
         [](const fs::path &, const trun &r) {
             EXPECT_NE(r.out.find("Operations done."), std::string::npos) << r.out;
         }},
        {"missing file",
         [](const fs::path &, tchild &c) {
             c.argv = {compil(), "nosuch.wex"};
         },
         1, "err", "nosuch.wex: no such file"},
        {"empty file",
         [](const fs::path &f, tchild &c) {
             writefile(f / "empty.wex", "");
             c.argv = {compil(), "empty.wex"};
         },
         1, "err", "empty.wex: the file is empty"},
        {"kind not opened",
         [](const fs::path &f, tchild &c) {
             // The hex escape stops at P, which is no hex digit, so the file starts with the byte
             // 0x89 followed by the letters PNG.
             writefile(f / "red.png", "\x89PNG not really");
             c.argv = {compil(), "red.png"};
         },
         1, "err", "red.png: .png files are not opened here"},
        {"a folder",
         [](const fs::path &f, tchild &c) {
             // The folder carries the extension of a script, so a check of the name alone would
             // let it through to the compiler.
             fs::create_directory(f / "dir.wex");
             c.argv = {compil(), "dir.wex"};
         },
         1, "err", "dir.wex: is a folder, not a file"},
        {"usage",
         [](const fs::path &, tchild &c) {
             // The usage text is expected on standard output with status 0. The empty message
             // leaves standard error unchecked, and the second test in also makes sure that asking
             // for help is not taken for a bad command.
             c.argv = {compil(), "--help"};
         },
         0, "err", "",
         [](const fs::path &, const trun &r) {
             EXPECT_NE(r.out.find("Usage 2: compil filename.wex -> Execute a Wex file."), std::string::npos) << r.out;
             EXPECT_EQ(r.out.find("Syntax error"), std::string::npos) << r.out;
         }},
        {"last command decides",
         [](const fs::path &, tchild &c) {
             c.argv = {compil()};
             // The status follows the last line of input: the bad word comes first and the good
             // echo after it, so the result is 0. The next case swaps the two lines and expects 1.
             c.input = "nosuchword 1,2\necho fine\n";
         },
         0, "err", ""},
        {"last command failed",
         [](const fs::path &, tchild &c) {
             c.argv = {compil()};
             c.input = "echo fine\nnosuchword 1,2\n";
         },
         1, "err", ""},
        {"headers folder missing",
         [](const fs::path &, tchild &c) {
             c.argv = {builddir + "/makewexheader", "out.cpp", "/nonexistent"};
         },
         1, "err", "makewexheader: cannot read the headers folder /nonexistent"},
        {"checksum setting not a number",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             c.setenv["BRIMFOLD_INITCRC"] = "abc";
         },
         1, "err", "Brimfold: the setting BRIMFOLD_INITCRC is not a 32-bit number"},
        {"checksum setting negative",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             c.setenv["BRIMFOLD_INITCRC"] = "-1";
         },
         1, "err", "Brimfold: the setting BRIMFOLD_INITCRC is not a 32-bit number"},
        {"checksum setting too large",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             // This value needs 33 bits, one more than fits. Cutting it down to 32 bits would give
             // 0xFFFFFFFF, a legal number, so the range must be checked before the value is
             // narrowed.
             c.setenv["BRIMFOLD_INITCRC"] = "0x1FFFFFFFF";
         },
         1, "err", "Brimfold: the setting BRIMFOLD_INITCRC is not a 32-bit number"},
        {"checksum setting with a trailing blank",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             // The digits are a good number and only the blank after them is wrong, so a parser
             // that stops at the first odd character would accept it. The value itself must not be
             // repeated in either stream.
             c.setenv["BRIMFOLD_INITCRC"] = "0x12345678 ";
         },
         1, "err", "Brimfold: the setting BRIMFOLD_INITCRC is not a 32-bit number",
         [](const fs::path &, const trun &r) { EXPECT_EQ((r.out + r.err).find("12345678"), std::string::npos); }},
        {"wrong loader key",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             // The message names the script that failed to load. Neither the word "key" nor a
             // piece of the setting's value may show up on standard error.
             c.setenv["BRIMFOLD_LOADERKEY"] = "another key entirely, not the one the pack was made with....";
         },
         1, "err", "Brimfold: the start-up script \"init.wxc\" could not be loaded",
         [](const fs::path &, const trun &r) {
             EXPECT_EQ(r.err.find("key"), std::string::npos) << r.err;
             EXPECT_EQ(r.err.find("another"), std::string::npos) << r.err;
         }},
        {"resource folder missing",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", "/nonexistent/dir"};
         },
         1, "err", "Resource folder not found: /nonexistent/dir",
         [](const fs::path &, const trun &r) { EXPECT_EQ(r.out.find("Starting Brimfold"), std::string::npos); }},
        {"screen not a size",
         [](const fs::path &, tchild &c) {
             // The text has the form WxH, but its width is zero, so the form alone is not enough.
             // Errors in brimfold's own options end with status 2, while failures to run the game
             // end with 1.
             c.argv = {brimfold(), "--resources", builddir, "--screen", "0x5"};
         },
         2, "err", "brimfold: --screen needs a size WxH"},
        {"usage asked for: the game is not played",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir, "--help"};
         },
         0, "out", "usage: brimfold [command line] [--resources DIR] [--documents DIR] [--screen WxH]",
         [](const fs::path &, const trun &r) {
             EXPECT_EQ(r.out.find("Starting Brimfold"), std::string::npos) << r.out;
             EXPECT_EQ(r.err, "");
         }},
        {"unknown option: a usage error, the game is not played",
         [](const fs::path &, tchild &c) {
             // The newline in front of "usage:" in the check below requires the usage text to
             // start on a later line, after the error that names the option.
             c.argv = {brimfold(), "--resources", builddir, "--frobnicate"};
         },
         2, "err", "brimfold: unknown option --frobnicate",
         [](const fs::path &, const trun &r) {
             EXPECT_EQ(r.out.find("Starting Brimfold"), std::string::npos) << r.out;
             EXPECT_NE(r.err.find("\nusage: brimfold "), std::string::npos) << r.err;
         }},
        {"unknown option after a word of the command line",
         [](const fs::path &, tchild &c) {
             // A plain word before the options belongs to the game's command line. It must not
             // stop the search for unknown options behind it.
             c.argv = {brimfold(), "level2", "--resources", builddir, "--fast"};
         },
         2, "err", "brimfold: unknown option --fast"},
        {"a failure is said once, on standard error",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             // This setting is well formed, so it passes the number check of the cases above and
             // fails only when it is compared with the script's real checksum.
             c.setenv["BRIMFOLD_INITCRC"] = "0x12345678";
         },
         1, "err", "Brimfold: the start-up script \"init.wxc\" does not match its expected checksum",
         [](const fs::path &, const trun &r) {
             EXPECT_EQ(r.out.find("expected checksum"), std::string::npos) << r.out;
             // The first and the last place of the phrase are the same only when it occurs once.
             EXPECT_EQ(r.err.find("expected checksum"), r.err.rfind("expected checksum")) << r.err;
         }},
        {"option without its value",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--screen"};
         },
         2, "err", "brimfold: --screen needs a value"},
        {"no display",
         [](const fs::path &, tchild &c) {
             c.argv = {brimfold(), "--resources", builddir};
             // The x11 driver is forced while no display is named, so opening a window must fail.
             // The game is still expected to play its 240 frames without one and end with status
             // 0.
             c.setenv["SDL_VIDEODRIVER"] = "x11";
             c.setenv["DISPLAY"] = "";
             c.setenv["WAYLAND_DISPLAY"] = "";
         },
         0, "err", "Velkoran Zu: no window could open",
         [](const fs::path &, const trun &r) {
             EXPECT_NE(r.out.find("Brimfold demo: frames played:240"), std::string::npos) << r.out;
         }},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        tscratch scratch("zu_programs");
        // An ASSERT leaves the whole test, so the remaining cases are skipped when no folder can
        // be made. The checks after the run are EXPECTs, and one failing case does not hide the
        // others.
        ASSERT_FALSE(scratch.path.empty());
        fs::path folder = scratch.path;
        tchild child;
        // The child works in the scratch folder, which is why the cases can pass bare names such
        // as spin.wex. It is set before make, which writes its files to the same folder.
        child.folder = folder.string();
        c.make(folder, child);
        trun r = run(child);
        // A hang is a failure like any other.
        EXPECT_FALSE(r.timedout) << "out:\n" << r.out << "\nerr:\n" << r.err;
        EXPECT_EQ(r.status, c.status) << "out:\n" << r.out << "\nerr:\n" << r.err;
        // The stream's name is turned into a string so that its letters are compared, not two
        // pointers.
        const std::string &stream = std::string(c.stream) == "err" ? r.err : r.out;
        EXPECT_NE(firstline(stream).find(c.message), std::string::npos) << stream;
        // A signal is answered within seconds, not at the deadline.
        if (child.sig != 0) {
            // The limit lies below the ten seconds of the spinning script, so a child that was
            // merely stopped by its deadline cannot pass as one that answered the signal.
            EXPECT_LT(r.signalled, 5.0);
        }
        if (c.also) c.also(folder, r);
    }
}

// Two clones in folders of different depths build the same pack: no folder
// of the build machine is recorded in it.
TEST(Programs, DemoPackIsTheSameBytesInEveryFolder)
{
    tscratch scratch("zu_packs");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path root = scratch.path;
    std::vector<std::string> packs;
    // The two folders differ in depth and length, so a path stored in the pack would change its
    // bytes or its size.
    for (const fs::path &clone : {root / "one", root / "a" / "longer" / "way" / "two"}) {
        fs::create_directories(clone / "build");
        fs::copy(fs::path(ZU_TEST_SOURCE_DIR) / "game", clone / "game", fs::copy_options::recursive);
        tchild tool;
        tool.folder = (clone / "build").string();
        // The outputs are bare names written to the working folder, while the sources are given by
        // their full path. That full path is what could leak into the pack, and it differs between
        // the two rounds.
        tool.argv = {builddir + "/makedemopack", "velkoranzu_iphone.dsk", "settings.h", (clone / "game").string()};
        trun made = run(tool);
        EXPECT_EQ(made.status, 0) << made.err;
        packs.push_back(readfile(clone / "build" / "velkoranzu_iphone.dsk"));
        // Nothing is left beside the sources or the pack.
        EXPECT_EQ(std::distance(fs::directory_iterator(clone / "game"), {}),
                  std::distance(fs::directory_iterator(fs::path(ZU_TEST_SOURCE_DIR) / "game"), {}));
        // The two entries are the pack and settings.h. A temporary file left behind would make
        // three.
        EXPECT_EQ(std::distance(fs::directory_iterator(clone / "build"), {}), 2);
    }
    // Two empty packs would be equal as well, so the size is checked before they are compared.
    ASSERT_GT(packs[0].size(), 100u);
    EXPECT_EQ(packs[0], packs[1]);
    // Both clones lie under the same root, so a stored root alone would be equal in both packs and
    // slip through the comparison above.
    EXPECT_EQ(packs[0].find(root.string()), std::string::npos);
}

// ---- Damaged levels ----

// The engine in this process reads the demo pack and makes the damaged
// ones; the programs play them.
class ProgramsLevelTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        // The base class sets up the engine before the virtual file layer is installed on it.
        // TearDown goes the other way round.
        ZuDriverTest::SetUp();
        zu_filevirtual_install();
    }
    void TearDown() override
    {
        zu_filevirtual_uninstall();
        ZuDriverTest::TearDown();
    }
};

// The files of the demo pack the build made, read through the engine.
std::map<std::string, std::string> demofiles()
{
    std::map<std::string, std::string> files;
    // While the pack is inserted, its files can be read by their bare names. It must stay inserted
    // until the loop is done.
    zu_tfilevirtual *pack = zu_filevirtual_insert((builddir + "/velkoranzu_iphone.dsk").c_str(), 0);
    for (const char *name : {"init.wxc", "demo.wld", "hum.snd", "demo.dlg"}) {
        int size = 0;
        uint8_t *data = zu_file_readwhole(name, &size);
        // The bytes are copied into a string because the engine's block is given back on the next
        // line. A file that cannot be read gets no entry, which a caller notices by counting: four
        // files are expected.
        if (data != nullptr) files[name] = std::string(reinterpret_cast<const char *>(data), (size_t)size);
        zu_mem_dealloc(data);
    }
    zu_filevirtual_delete(pack);
    return files;
}

// A game pack of these files in the folder, made as the build makes one.
void writepack(const fs::path &folder, const std::map<std::string, std::string> &files)
{
    // The three create calls pass no handle between them, so they work on one pack at a time and
    // must come in the order open, add, close.
    zu_filevirtual_createopen((folder / "velkoranzu_iphone.dsk").c_str());
    for (const auto &[name, bytes] : files) {
        writefile(folder / name, bytes);
        zu_filevirtual_createaddfile((folder / name).c_str(), name.c_str());
    }
    zu_filevirtual_createclose();
    // The loose copies are removed only after the pack is closed. From then on the game can get
    // these files from the pack alone.
    for (const auto &[name, bytes] : files)
        fs::remove(folder / name);
}

// The copy through memcpy allows an offset that is not a multiple of four, and takes the bytes in
// the machine's own order. There is no range check: the caller must leave four bytes after the
// offset.
uint32_t get32(const std::string &b, size_t at)
{
    uint32_t v = 0;
    memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(std::string &b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// The offset of a chunk down a path of tags; each step looks among the
// children of the one before, after the bytes it skips (a list's count).
struct tstep {
    const char *tag;
    int skip; // bytes of its body before its children
    // Counts from 0 among the siblings with the same tag, so the default takes the first.
    int nth = 0;
};
// A chunk is a 4-byte tag, a 4-byte size that includes these 8 bytes, and a body. Say SECT is
// found at 8 with size 200 and skip 4: its children are then searched from 8+8+4=20 up to
// 8+200=208. The result is the offset of the last chunk's tag, or npos when a step finds nothing.
size_t chunkat(const std::string &b, std::initializer_list<tstep> path)
{
    size_t from = 0, to = b.size();
    size_t at = std::string::npos;
    for (const tstep &s : path) {
        int seen = 0;
        at = std::string::npos;
        for (size_t p = from; p + 8 <= to;) {
            uint32_t size = get32(b, p + 4);
            // A size below 8 could not even hold the header, and a size of 0 would keep the loop
            // on the same spot for ever. A chunk that runs past its parent ends the search too.
            if (size < 8 || p + size > to) break;
            // The tag is compared first, so only chunks with the right tag are counted.
            if (b.compare(p, 4, s.tag) == 0 && seen++ == s.nth) {
                at = p;
                break;
            }
            p += size;
        }
        // This must come before the next two lines, which would otherwise compute a range from
        // npos.
        if (at == std::string::npos) return at;
        from = at + 8 + (size_t)s.skip;
        to = at + get32(b, at + 4);
    }
    return at;
}

// The skip of the last step only sets where a further step would search, so it has no effect on
// the offset returned here.
size_t basechild(const std::string &b, const char *tag, int skip = 4)
{
    return chunkat(b, {{"WRLD", 0}, {"USER", 0}, {"BASE", 0}, {tag, skip}});
}

// A row holds one way to spoil a good level and the line expected for it. The line is searched in
// the whole of standard error, since others may come before it.
struct tdamage {
    const char *what;
    std::function<bool(std::string &level)> damage; // false: the demo level has not that chunk
    const char *line;                               // brimfold says it on standard error
};

// Every cause that made a level hang or pass for played: the level is
// refused by the reader or the install with a line naming the file or the
// level and the chunk, and the game ends with a failure, within seconds.
const tdamage damages[] = {
    {"a sector without its scene (the reader once waited for a click)",
     [](std::string &b) {
         size_t at = chunkat(b, {{"WRLD", 0}, {"SECT", 4}, {"SCEN", 0}});
         if (at == std::string::npos) return false;
         // The new tag is as long as the old one, so the sizes and offsets around it stay right.
         // The reader sees a sound level that merely lacks this chunk, and no other check can fail
         // first.
         b.replace(at, 4, "XCEN");
         return true;
     },
     "zu_world3d_loadchunck() error: [SCEN] not found in [SECT]!"},
    {"a model without its animation groups (the reader once waited for a click)",
     [](std::string &b) {
         // The tag MDEL appears twice: the outer chunk is the list, with a 4-byte count before its
         // children, and the inner one is a single model.
         size_t at = chunkat(b, {{"WRLD", 0}, {"USER", 0}, {"BASE", 0}, {"MDEL", 4}, {"MDEL", 0}, {"GANI", 0}});
         if (at == std::string::npos) return false;
         b.replace(at, 4, "XANI");
         return true;
     },
     "demo.wld: the level cannot be read: [MDEL] model 0 cannot be read in [MDEL]"},
    {"the size word of a later level chunk",
     [](std::string &b) {
         size_t at = basechild(b, "ACTR");
         if (at == std::string::npos) return false;
         // The value is still positive as a signed 32-bit number, so a test for negative sizes
         // does not catch it. Only a comparison with the room left in BASE does.
         put32(b, at + 4, 0x7FFFFF00u);
         return true;
     },
     "demo.wld: the level cannot be read: [ACTR] size does not fit in [BASE]"},
    {"the size word of a sector chunk",
     [](std::string &b) {
         size_t at = chunkat(b, {{"WRLD", 0}, {"SECT", 4}, {"OTRE", 0}});
         if (at == std::string::npos) return false;
         // The opposite case of a huge size: 3 is less than the 8 bytes of the chunk's own header.
         put32(b, at + 4, 3);
         return true;
     },
     "zu_world3d_loadchunck() error: [OTRE] size does not fit in [SECT]!"},
    {"the sector count",
     [](std::string &b) {
         size_t at = chunkat(b, {{"WRLD", 0}, {"SECT", 4}});
         if (at == std::string::npos) return false;
         // The count is the first word of the body, 8 bytes behind the tag. The chunk's size stays
         // as it was, so a million sectors cannot fit in it.
         put32(b, at + 8, 1000000);
         return true;
     },
     "zu_world3d_loadchunck() error: [SECT] sector count does not fit!"},
    {"the actor count",
     [](std::string &b) {
         size_t at = basechild(b, "ACTR");
         if (at == std::string::npos) return false;
         put32(b, at + 8, 1000000);
         return true;
     },
     "demo.wld: the level cannot be read: [ACTR] count does not fit in its list"},
    {"an actor's class name",
     [](std::string &b) {
         size_t at = chunkat(b, {{"WRLD", 0}, {"USER", 0}, {"BASE", 0}, {"ACTR", 4}, {"CLAS", 0}});
         if (at == std::string::npos) return false;
         b[at + 10] = '\x7F'; // the packed length past the chunk
         return true;
     },
     "demo.wld: the level cannot be read: [CLAS] of actor 0 cannot be read in [ACTR]"},
    {"the program's size",
     [](std::string &b) {
         size_t at = basechild(b, "WEXX", 0);
         if (at == std::string::npos) return false;
         // Only the program's own size, the first word of the body, grows by 1000. The chunk's
         // size stays, so the program now claims more bytes than the chunk has.
         put32(b, at + 8, get32(b, at + 8) + 1000);
         return true;
     },
     "demo.wld: the level cannot be read: [WEXX] program size"},
    {"the program's class file",
     [](std::string &b) {
         size_t at = basechild(b, "WEXX", 0);
         // The program starts behind its size word, 12 bytes after the chunk's tag. The chunk and
         // its sizes stay valid, so the reader accepts the level and the refusal comes later, from
         // the install.
         if (at == std::string::npos || b.compare(at + 12, 4, "PAKF") != 0) return false;
         b.replace(at + 12, 4, "XAKF");
         return true;
     },
     "zu_base_install() error: the program [WEXX] of level"},
    {"the program's packed size",
     [](std::string &b) {
         size_t at = basechild(b, "WEXX", 0);
         if (at == std::string::npos || b.compare(at + 12, 4, "PAKF") != 0) return false;
         // The word right after the PAKF tag is raised by 64. This too is noticed only at the
         // install, as the expected line shows.
         put32(b, at + 16, get32(b, at + 16) + 64);
         return true;
     },
     "zu_base_install() error: the program [WEXX] of level"},
};

// Plays the demo pack written in folder through brimfold: the game ends
// within its deadline with status 1 and plays no frame.
trun refusedgame(const fs::path &folder)
{
    tchild child;
    child.folder = folder.string();
    child.argv = {brimfold(), "--resources", folder.string()};
    child.seconds = 30;
    trun r = run(child);
    EXPECT_FALSE(r.timedout) << "out:\n" << r.out << "\nerr:\n" << r.err;
    EXPECT_EQ(r.status, 1) << "out:\n" << r.out << "\nerr:\n" << r.err;
    // The demo reports its frame count when it has played, as in "frames played:240", so the
    // phrase must be missing here.
    EXPECT_EQ(r.out.find("frames played"), std::string::npos) << r.out;
    return r;
}

TEST_F(ProgramsLevelTest, DamagedLevelsEndTheGameWithTheirLine)
{
    std::map<std::string, std::string> files = demofiles();
    ASSERT_EQ(files.size(), 4u);
    for (const tdamage &d : damages) {
        SCOPED_TRACE(d.what);
        tscratch scratch("zu_damaged");
        ASSERT_FALSE(scratch.path.empty());
        fs::path folder = scratch.path;
        // Each row starts from a fresh copy, so one damage does not carry over into the next.
        std::map<std::string, std::string> damaged = files;
        // The level is changed in place inside the map. False means that the demo level no longer
        // has the chunk this row needs, and the test stops instead of playing an undamaged level.
        ASSERT_TRUE(d.damage(damaged["demo.wld"]));
        writepack(folder, damaged);
        trun r = refusedgame(folder);
        EXPECT_NE(r.err.find(d.line), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Brimfold: the start-up script reported that the game could not run"), std::string::npos)
            << r.err;
        // The text console plays the same level as a command and fails
        // with its line; never "not opened here".
        writefile(folder / "damaged.bse", damaged["demo.wld"]);
        tchild child;
        child.folder = folder.string();
        child.argv = {compil(), "damaged.bse"};
        child.seconds = 30;
        r = run(child);
        EXPECT_FALSE(r.timedout) << "out:\n" << r.out << "\nerr:\n" << r.err;
        EXPECT_EQ(r.status, 1) << "out:\n" << r.out << "\nerr:\n" << r.err;
        EXPECT_EQ(r.err.find("not opened here"), std::string::npos) << r.err;
    }
}

// A level without any program chunk reads, as levels being made do, but
// the game does not play it: nothing would ever hand back a quit value.
TEST_F(ProgramsLevelTest, LevelWithoutAProgramIsNotPlayed)
{
    std::map<std::string, std::string> files = demofiles();
    tscratch scratch("zu_noprogram");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path folder = scratch.path;
    size_t at = basechild(files["demo.wld"], "WEXX", 0);
    ASSERT_NE(at, std::string::npos);
    // Renaming the tag, four letters for four, hides the program and leaves the sizes of the
    // chunks around it right.
    files["demo.wld"].replace(at, 4, "XEXX");
    writepack(folder, files);
    trun r = refusedgame(folder);
    EXPECT_NE((r.out + r.err).find("Brimfold demo: the level demo.wld has no program"), std::string::npos)
        << "out:\n" << r.out << "\nerr:\n" << r.err;
}

// compil plays a level to its end: 0 when its scripts ran clean, 1 when
// they ran into errors on the way.
TEST_F(ProgramsLevelTest, CompilStatusCoversTheErrorsOfALevelItPlays)
{
    tscratch scratch("zu_played");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path folder = scratch.path;
    writefile(folder / "demo.bse", demofiles()["demo.wld"]);
    tchild child;
    child.folder = folder.string();
    child.argv = {compil(), "demo.bse"};
    trun r = run(child);
    EXPECT_FALSE(r.timedout);
    // This first run is the yardstick: the untouched level gives 0, so the 1 further down comes
    // from the line added to the script.
    EXPECT_EQ(r.status, 0) << "out:\n" << r.out << "\nerr:\n" << r.err;

    // The same level whose class asks for a null level's lock every frame.
    fs::copy(fs::path(ZU_TEST_SOURCE_DIR) / "game", folder / "game");
    std::string base = readfile(folder / "game" / "base.wex");
    size_t manage = base.find("\nmanage:\n    pop pass\n");
    ASSERT_NE(manage, std::string::npos);
    // The text searched for is 22 characters long with its newlines, so the new line goes right
    // after "pop pass" and before the rest of the manage code.
    base.insert(manage + 22, "    zu_base_lock 0\n");
    writefile(folder / "game" / "base.wex", base);
    tchild tool;
    tool.folder = folder.string();
    tool.argv = {builddir + "/makedemopack", "erring.dsk", "settings.h", (folder / "game").string()};
    ASSERT_EQ(run(tool).status, 0);
    zu_tfilevirtual *pack = zu_filevirtual_insert((folder / "erring.dsk").c_str(), 0);
    int size = 0;
    uint8_t *level = zu_file_readwhole("demo.wld", &size);
    // The pack is taken out before the ASSERT, which may leave the test at once and would
    // otherwise leave it inserted. The block that was read is still used after this and is freed
    // separately.
    zu_filevirtual_delete(pack);
    ASSERT_NE(level, nullptr);
    writefile(folder / "erring.bse", std::string(reinterpret_cast<const char *>(level), (size_t)size));
    zu_mem_dealloc(level);
    child.argv = {compil(), "erring.bse"};
    r = run(child);
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 1) << "out:\n" << r.out << "\nerr:\n" << r.err;
    // The level is played to its end, so the status and this line are what tells that errors
    // happened on the way.
    EXPECT_NE(r.err.find("erring.bse: the level ran into"), std::string::npos) << r.err;
}

// A write past the file-size limit fails with its own error: the save says
// so and the program goes on, instead of dying of SIGXFSZ without a word.
TEST_F(ProgramsLevelTest, FileSizeLimitFailsTheSaveWithItsReason)
{
    tscratch scratch("zu_limit");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path folder = scratch.path;
    writefile(folder / "demo.bse", demofiles()["demo.wld"]);
    // The script ends with 1 and yet status 0 is expected below, so the value after end is not
    // taken as compil's exit status.
    writefile(folder / "copy.wex", "class copier\n"
                                   "dim level,long\n"
                                   "main:\n"
                                   "    level = zu_base_load(\"string::demo.bse\")\n"
                                   "    zu_base_save level, \"string::copy.bse\"\n"
                                   "    zu_base_free level\n"
                                   "    end 1\n");
    tchild child;
    child.folder = folder.string();
    // The limit is set by prlimit for the child alone, so the test itself can go on writing files.
    // The test needs a saved level larger than 16384 bytes, or the limit would not be reached.
    child.argv = {"/usr/bin/prlimit", "--fsize=16384", compil(), "copy.wex"};
    trun r = run(child);
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 0) << "out:\n" << r.out << "\nerr:\n" << r.err;
    EXPECT_NE(r.err.find("zu_world3d_save() error: \"copy.bse\" not saved: File too large"), std::string::npos)
        << r.err;
    // A failed save must not leave a cut-off file that could later be taken for a level.
    EXPECT_FALSE(fs::exists(folder / "copy.bse"));
}

// A signal at the prompt ends compil with its status and no list of the
// engine's blocks: they are in use, not leaked.
TEST(Programs, SignalsAtThePromptListNoBlocks)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        tchild child;
        child.argv = {compil()};
        child.closeinput = false;
        child.signalafter = "> ";
        child.sig = sig;
        trun r = run(child);
        // That is 143 for SIGTERM and 130 for SIGINT, the same values as in the table of cases.
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_EQ(r.out.find("Memory block still allocated"), std::string::npos) << r.out.substr(0, 2000);
        // The size limit catches a long listing even if its wording changes, which the search for
        // the phrase above would miss.
        EXPECT_LT(r.out.size(), 4096u);
    }
}

} // namespace
