// The editor desktop program (velkoran) as a user meets it, run headless as
// a child process with a deadline: a session driven by injected input
// (a scene opened through the file selector by a typed .obj name, saved
// under another name, then File > Exit confirmed), and its answers to its
// options, a resource folder without a start-up script, a bad input file
// and a signal.
#include "zu_test.h"
#include "zu_testchild.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using zu_testchild::run;
using zu_testchild::tchild;
using zu_testchild::trun;

const std::string builddir = ZU_TEST_BUILD_DIR;

std::string velkoran() { return builddir + "/velkoran"; }

using zu_testchild::readfile;
using zu_testchild::writefile;

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A scratch resource folder holding the desktop pack the build made.
struct tresources : zu_testchild::tscratch {
    tresources() : tscratch("zu_desktop") { fs::copy_file(builddir + "/velkoranzu.dsk", path / "velkoranzu.dsk"); }
};

// Window points of the 1024 x 768 desktop with the toolkit's skin and
// fonts: the menu bar's titles and entries, the file selector's input line
// and Select button, the quit question's Ok button.
const char *const menufile = "22 6";
const char *const menuscene = "258 6";
const char *const fileexit = "37 284";
const char *const sceneload = "273 34";
const char *const scenesaveas = "273 58";
const char *const selectorinput = "242 581";
const char *const selectorselect = "800 581";
const char *const requestok = "252 448";

std::string menu(const char *title, const char *entry)
{
    return std::string("press ") + title + "\nidle 2\nrelease " + title + "\nclick " + entry + "\n";
}

// A name typed into the file selector, taken with one click on Select.
std::string typedname(const char *name)
{
    return std::string("idle 2\nclick ") + selectorinput + "\ntext " + name + "\nkey 40\nidle 4\nclick " +
           selectorselect + "\n";
}

TEST(DesktopProgram, OpensATypedObjSceneThroughTheSelectorAndEndsWhenExitIsConfirmed)
{
    tresources folder;
    // A tetrahedron's two faces, as an OBJ file.
    writefile(folder.path / "spider.obj", "o spider\nv 0 0 0\nv 64 0 0\nv 0 64 0\nv 0 0 64\nf 1 2 3\nf 1 3 4\n");
    // The import's progress window takes presses until it closes: the
    // steps after the load wait for its count of faces, then for the
    // window to go.
    const std::string input = "desktop\n" + menu(menuscene, sceneload) + typedname("spider.obj") +
                              "waitfor Total faces: 2 / 2\nidle 60\n" + menu(menuscene, scenesaveas) +
                              typedname("copy.scn") + menu(menufile, fileexit) + "idle 2\nclick " + requestok + "\n";
    writefile(folder.path / "input.txt", input);
    tchild c;
    c.argv = {velkoran(), "--resources", folder.path.string()};
    c.setenv["VELKORAN_INPUT"] = (folder.path / "input.txt").string();
    c.seconds = 180;
    trun r = run(c);
    ASSERT_FALSE(r.timedout) << "out:\n" << r.out << "\nerr:\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    // Started: the banner; headless, said once.
    EXPECT_NE(r.out.find("Velkoran Zu 3d game engine"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.err, "running headless"), 1u) << r.err;
    // The scene was read from the typed name and nothing failed.
    EXPECT_NE(r.out.find("Total faces: 2 / 2"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Load scn3d"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Save scn3d"), std::string::npos) << r.out;
    // It was saved as copy.scn with the OBJ's object in it.
    const std::string saved = readfile(folder.path / "copy.scn");
    EXPECT_NE(saved.find("spider"), std::string::npos) << saved.size() << " bytes";
    // The quit question, answered Ok, and the options kept in the folder.
    EXPECT_NE(r.out.find("Do you want to quit Velkoran?\nOk.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(folder.path / "velkoran.fld"));
    // Every block the session took was given back.
    EXPECT_EQ(r.out.find("Memory block still allocated"), std::string::npos) << r.out;
}

struct tcase {
    const char *what;
    std::function<void(const fs::path &folder, tchild &child)> make;
    int status;
    const char *stream;  // "err" or "out": where the message is
    const char *message; // the first line there holds this
};

TEST(DesktopProgram, AnswersItsOptionsAndWhatKeepsItFromStarting)
{
    const tcase cases[] = {
        {"usage",
         [](const fs::path &f, tchild &c) {
             c.argv = {velkoran(), "--help", "--resources", f.string()};
         },
         0, "out", "usage: velkoran [file] [--resources DIR] [--documents DIR] [--screen WxH]"},
        {"unknown option",
         [](const fs::path &f, tchild &c) {
             c.argv = {velkoran(), "--resources", f.string(), "--frobnicate"};
         },
         2, "err", "velkoran: unknown option --frobnicate (--help lists the options)"},
        {"no start-up script in the resource folder",
         [](const fs::path &f, tchild &c) {
             fs::remove(f / "velkoranzu.dsk");
             c.argv = {velkoran(), "--resources", f.string()};
         },
         1, "err", "Velkoran: no start-up script (velkoranzu.dsk or init.wex) in the resource folder"},
        {"input file missing",
         [](const fs::path &f, tchild &c) {
             c.argv = {velkoran(), "--resources", f.string()};
             c.setenv["VELKORAN_INPUT"] = (f / "none.txt").string();
         },
         1, "err", "velkoran: VELKORAN_INPUT: cannot read"},
        {"input file with a line that is no step",
         [](const fs::path &f, tchild &c) {
             writefile(f / "input.txt", "desktop\nclick 10\n");
             c.argv = {velkoran(), "--resources", f.string()};
             c.setenv["VELKORAN_INPUT"] = (f / "input.txt").string();
         },
         1, "err", "velkoran: VELKORAN_INPUT line 2 is not a step: click 10"},
        {"screen not a size",
         [](const fs::path &f, tchild &c) {
             c.argv = {velkoran(), "--resources", f.string(), "--screen", "big"};
         },
         2, "err", "velkoran: --screen needs a size WxH"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        tresources folder;
        tchild child;
        child.folder = folder.path.string();
        c.make(folder.path, child);
        trun r = run(child);
        EXPECT_FALSE(r.timedout) << "out:\n" << r.out << "\nerr:\n" << r.err;
        EXPECT_EQ(r.status, c.status) << "out:\n" << r.out << "\nerr:\n" << r.err;
        const std::string &stream = std::string(c.stream) == "err" ? r.err : r.out;
        EXPECT_EQ(stream.substr(0, stream.find('\n')).find(c.message), 0u) << stream;
        // Nothing started: no banner.
        EXPECT_EQ(r.out.find("Velkoran Zu 3d game engine"), std::string::npos) << r.out;
    }
}

// A signal ends the desktop in order, with 128 + its number, whether it
// comes during the splash or while the desktop waits for a press.
TEST(DesktopProgram, SignalsEndItWith128PlusTheirNumber)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        tresources folder;
        tchild c;
        c.argv = {velkoran(), "--resources", folder.path.string()};
        c.signalafter = "Velkoran Zu 3d game engine";
        c.sig = sig;
        c.seconds = 60;
        trun r = run(c);
        EXPECT_FALSE(r.timedout) << r.err;
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_LT(r.signalled, 5.0);
        EXPECT_NE(r.err.find("Velkoran: stopped, the engine is down"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Memory block still allocated"), std::string::npos) << r.out;
    }
}

} // namespace
