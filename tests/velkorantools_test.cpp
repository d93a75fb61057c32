// The kernel's tools: opening files by extension, scripts chosen in a
// dialog, packing and unpacking single files and the benchmark's passes,
// with the dialogs answered from the toolkit's answer queue.
#include "zu_testwexasm.h"

#include "zu_crypt.h"
#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_keyboard.h"
#include "zu_packfile.h"
#include "zu_profile.h"
#include "zu_sound.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wextools.h"
#include "../platform/zu_platform.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

class VelkoranToolsTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_wex_install();
        zu_wextools_install();
        zu_sys_setdebugmode(0);
        zu_winbox_clearanswer();
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_wex_freeall();
        ZuFolderTest::TearDown();
    }
    void answer(std::initializer_list<const char *> texts)
    {
        for (const char *t : texts)
            zu_winbox_pushanswer(t);
    }
};

void write(const std::string &name, const std::string &bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::string read(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A compiled script whose main prints its text and leaves 7, 1.5 and its
// own class in the registers.
void savescript(const char *file, const char *text)
{
    ZuWexAsm w("tool");
    w.label("main");
    w.call("zu_wextools_print").text(text);
    w.op(ZU_WEX_OPMOV).reg("$d0").num(7);
    w.op(ZU_WEX_OPMOV).reg("$f0").real(1.5f);
    w.op(ZU_WEX_OPRET);
    zu_wex_save(w.link(), file);
    zu_wex_free(w.c);
}

TEST_F(VelkoranToolsTest, CommandOpensByExtension)
{
    write("notes.txt", "one\ntwo\n");
    write("SHOUT.TXT", "x");
    write("data.xyz", "x");
    write("walk.scn", "x");
    const struct {
        const char *line;
        int result;
    } cases[] = {
        {"", 0},          {"missing.txt", 0}, {"notes.txt and more words", 1}, // the rest of the line is ignored
        {"SHOUT.TXT", 1},                                                      // extensions compare ignoring case
        {"data.xyz", 0},  {"walk.scn", 0}, // a scene does not load without the scene module
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(zu_velkoran_command(c.line), c.result);
    }
    EXPECT_TRUE(zu_test_printed("notes.txt", 8));
}

// A file given by a relative name with a folder: its folder becomes
// current and the file still opens.
TEST_F(VelkoranToolsTest, CommandOpensFromTheFileFolder)
{
    std::filesystem::create_directory("sounds");
    zu_tsound *tone = zu_sound_create("tone", 11025, 0, 64);
    ASSERT_EQ(zu_sound_savewav(tone, "sounds/tone.WAV"), 0);
    zu_sound_free(tone);
    write("sounds/broken.wav", "RIFF");
    EXPECT_EQ(zu_velkoran_command("sounds/tone.WAV"), 1);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder) / "sounds");
    EXPECT_EQ(zu_velkoran_command("broken.wav"), 0); // does not load
}

TEST_F(VelkoranToolsTest, ProjectFileSpendsTheCommandLine)
{
    write("game.prj", "project");
    zu_sys_setcommandline("game.prj");
    EXPECT_EQ(zu_velkoran_command("game.prj"), 0);
    EXPECT_STREQ(zu_sys_getcommandline(), "");
}

TEST_F(VelkoranToolsTest, CommandRunsScriptsAndReportsLoadFailures)
{
    savescript("run.wxx", "script ran");
    EXPECT_EQ(zu_velkoran_command("run.wxx"), 1);
    std::vector<std::string> last = zu_test_consollines(3);
    EXPECT_EQ(last, (std::vector<std::string>{"Executing...", "script ran", "Operations done."}));
    EXPECT_EQ(zu_wex_getnbclass(), 0);

    write("junk.wxx", "not a class file");
    EXPECT_EQ(zu_velkoran_command("junk.wxx"), 1);
    EXPECT_EQ(zu_test_consollines(1)[0], "Errors found!");
}

TEST_F(VelkoranToolsTest, LoadAndRunChosenScripts)
{
    EXPECT_EQ(zu_velkoran_loadwex(), nullptr); // nothing chosen
    answer({"absent.wxx"});
    EXPECT_EQ(zu_velkoran_loadwex(), nullptr);

    savescript("chosen.wxx", "chosen");
    answer({"chosen.wxx"});
    zu_twex *c = zu_velkoran_loadwex();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, zu_wex_getlabeladress(c, "main"), 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "chosen"); // bound to the engine
    zu_wex_freelink(c);

    int32_t d = 1;
    float f = 0.0f;
    void *a = &d;
    answer({"chosen.wxx"});
    zu_velkoran_runwex("main", &d, &f, &a);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(zu_test_consollines(1)[0], "Operations done.");
    EXPECT_EQ(zu_wex_getnbclass(), 0);
}

TEST_F(VelkoranToolsTest, PackAndUnpackRoundTrip)
{
    std::string data(3000, 'z');
    data += "tail";
    write("source.bin", data);
    answer({"source.bin", "out.pak", "3", "secret", "0"});
    EXPECT_EQ(zu_velkoran_packfile(), 0);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    ASSERT_TRUE(std::filesystem::exists("out.pak"));
    EXPECT_FALSE(zu_test_printed("Public key used:", 3));

    std::filesystem::remove("source.bin");
    answer({"out.pak", "secret"});
    zu_velkoran_unpackfile();
    EXPECT_EQ(read("source.bin"), data);
}

TEST_F(VelkoranToolsTest, PrivateKeyPackPrintsThePublicKey)
{
    write("source.bin", "private data");
    answer({"source.bin", "priv.pak", "0", "secret", "2"});
    EXPECT_EQ(zu_velkoran_packfile(), 0);
    std::string line = zu_test_consollines(1)[0];
    EXPECT_EQ(line.rfind("Public key used: \"", 0), 0u);
    EXPECT_EQ(line.back(), '"');

    // Unpacking takes the public key that was printed.
    tstr key = "";
    zu_crypt_generatepublickey("secret", key, 2);
    EXPECT_EQ(line, std::string("Public key used: \"") + key + "\"");
    std::filesystem::remove("source.bin");
    answer({"priv.pak", key});
    zu_velkoran_unpackfile();
    EXPECT_EQ(read("source.bin"), "private data");
}

TEST_F(VelkoranToolsTest, PackingStopsAtEveryCancel)
{
    write("source.bin", "abc");
    const struct {
        std::initializer_list<const char *> answers;
        int result;
    } cases[] = {
        {{}, 0},
        {{"source.bin"}, 0},
        {{"source.bin", "out.pak"}, -1},           // no crunch level
        {{"source.bin", "out.pak", "9"}, -1},      // not an offered level
        {{"empty.bin", "out.pak", "1"}, 0},        // missing source
        {{"source.bin", "out.pak", "1", "pw"}, 0}, // no crypt method
    };
    for (const auto &c : cases) {
        zu_winbox_clearanswer();
        answer(c.answers);
        EXPECT_EQ(zu_velkoran_packfile(), c.result);
        EXPECT_FALSE(std::filesystem::exists("out.pak"));
    }
}

// A pack's stored name may only lead below the current folder.
TEST_F(VelkoranToolsTest, UnpackRefusesNamesLeavingTheFolder)
{
    std::filesystem::create_directory("inner");
    std::filesystem::current_path("inner");
    const char *const names[] = {"../escaped.bin", "/tmp/zu_velkorantools_abs.bin", "c:escaped.bin",
                                 "a/../../escaped.bin", "..\\escaped.bin"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        zu_packfile_save("evil.pak", name, "bad", 0, 3, "", 0);
        answer({"evil.pak", ""});
        zu_velkoran_unpackfile();
        EXPECT_TRUE(zu_test_printed("zu_velkoran_unpackfile() error: Name leaves the folder:", 2));
    }
    EXPECT_FALSE(std::filesystem::exists("../escaped.bin"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/zu_velkorantools_abs.bin"));
    EXPECT_FALSE(std::filesystem::exists("c:escaped.bin"));
    std::filesystem::current_path(folder);
}

// Extract res writes out a pack of its own (a "dsk" as the build writes
// the demo's, or a "dat") and says so; a file that is no pack, or that
// cannot be read, is said and extracts nothing.
TEST_F(VelkoranToolsTest, ExtractWritesOutAPackOrSaysWhyNot)
{
    write("note.txt", "resource text");
    write("other.bin", "more");
    zu_filevirtual_install();
    for (const char *pack : {"res.dsk", "res.dat"}) {
        zu_filevirtual_createopen(pack);
        zu_filevirtual_createaddfile("note.txt", "note.txt");
        zu_filevirtual_createaddfile("other.bin", "other.bin");
        zu_filevirtual_createclose();
    }
    std::filesystem::remove("note.txt");
    std::filesystem::remove("other.bin");
    write("plain.dsk", std::string(64, 'p'));
    const struct {
        const char *chosen;
        int result;
        std::string said;
        bool red;
    } cases[] = {
        {"res.dsk", 1, "Extract res: res.dsk holds 2 files, extracted in " + folder, false},
        {"res.dat", 1, "Extract res: res.dat holds 2 files, extracted in " + folder, false},
        {"plain.dsk", 0, "Extract res: plain.dsk is not a resource pack", true},
        {"missing.dsk", 0, "Extract res: missing.dsk cannot be read", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        std::filesystem::remove("note.txt");
        std::filesystem::remove("other.bin");
        answer({c.chosen});
        EXPECT_EQ(zu_velkoran_extractfilevirtual(), c.result);
        int colour = 0;
        char text[ZU_WINBOX_CONSOLWIDTH + 1];
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &colour);
        std::string last = c.said.size() > ZU_WINBOX_CONSOLWIDTH ? c.said.substr(ZU_WINBOX_CONSOLWIDTH) : c.said;
        EXPECT_EQ(std::string(text), last);
        EXPECT_EQ(colour == 0xF800, c.red);
        EXPECT_EQ(read("note.txt"), c.result == 1 ? "resource text" : "");
        EXPECT_EQ(read("other.bin"), c.result == 1 ? "more" : "");
    }
    EXPECT_EQ(zu_filevirtual_getnbfilevirtual(), 0);
    zu_filevirtual_uninstall();
}

class BenchmarkTest : public VelkoranToolsTest {
  protected:
    void SetUp() override
    {
        VelkoranToolsTest::SetUp();
        zu_test_startsurface();
        zu_profile_install();
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_profile_uninstall();
        VelkoranToolsTest::TearDown();
    }
    std::vector<std::string> results()
    {
        // The lines after the test's last mark.
        std::vector<std::string> r;
        for (const std::string &line : zu_test_consollines(40)) {
            if (line == "--") r.clear();
            if (line.rfind("Benchmark result: ", 0) == 0) r.push_back(line);
        }
        return r;
    }
};

TEST_F(BenchmarkTest, CancelledRequestRunsNothing)
{
    zu_velkoran_benchmark();
    EXPECT_TRUE(results().empty());
    EXPECT_EQ(zu_test_consollines(1)[0], "The benchmark can take few minutes, you can press esc for abort.");
}

// Slow frames end each pass after its first two, with the scene drawn
// once: the rate is the sphere's triangles times the frame rate, non-zero
// for the software passes (the hardware ones draw through the test surface
// where there is one).
TEST_F(BenchmarkTest, SlowFramesEndEachPassAfterTwoFrames)
{
    zu_winbox_printconsol("--");
    zu_sys_forcetimer(1000.0f);
    answer({"0", "-1"});
    zu_velkoran_benchmark();
    std::vector<std::string> r = results();
    ASSERT_EQ(r.size(), 5u);
    const char *const labels[] = {"wireframe software - ", "pure software - ", "pure hardware - ",
                                  "dynamic hardware - ", "static hardware - "};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(labels[i]);
        // "Benchmark result: N triangles per second (label 0x........)."
        // (console lines are cut at their width).
        std::string head = "Benchmark result: ";
        size_t end = r[i].find(' ', head.size());
        ASSERT_NE(end, std::string::npos);
        long rate = std::stol(r[i].substr(head.size(), end - head.size()));
        std::string tail = std::string(" triangles per second (") + labels[i];
        EXPECT_EQ(r[i].substr(end, tail.size()), tail.substr(0, ZU_WINBOX_CONSOLWIDTH - end));
        if (i < 2) {
            EXPECT_GT(rate, 0);
        }
    }
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

// Escape ends the pass it is read in; the other passes still run, and an
// aborted benchmark asks nothing more. Escape is typed for every pass, so
// that fast frames end each one.
TEST_F(BenchmarkTest, EscapeAbortsPassByPass)
{
    zu_winbox_printconsol("--");
    zu_sys_forcetimer(1.0f);
    zu_keyboard_outkey(27); // read by the first pass
    // Each later pass reads one typed after a frame was presented.
    zu_platform_testturnhook([](int) { zu_keyboard_outkey(27); });
    answer({"0", "0"});
    zu_velkoran_benchmark();
    zu_platform_testturnhook(nullptr);
    EXPECT_EQ(results().size(), 5u);
    EXPECT_EQ(zu_winbox_getnbanswer(), 1);
}

} // namespace
