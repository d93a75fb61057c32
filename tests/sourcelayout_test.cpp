// The layers of sources/: modules below, their script glue in
// zu_<module>_script.cpp, the script machine and the script tools above.
// A module's own sources include none of the script headers, so that the
// machine can call down into the modules without the modules calling up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Sources of modules that use the script machine for a reason of their own,
// not for script glue.
struct texception {
    const char *file;
    const char *reason;
};

const texception exceptions[] = {
    {"game_main.cpp", "the game's main loads the start-up script and runs its main label"},
    {"zu_velkoran.cpp", "the kernel installs the script language and runs the start-up and plug-in scripts"},
    {"zu_velkoran_install.cpp", "the kernel installs the script language and runs the start-up and plug-in scripts"},
    {"zu_velkoran_tools.cpp", "the kernel installs the script language and runs the start-up and plug-in scripts"},
    {"zu_velkoran_desktop.cpp", "the desktop falls back to the script console in console mode"},
    {"zu_velkoran_tree.cpp", "a unit's \"Compile & run\" reads the script tools' error count"},
    {"zu_velkoran_menubar.cpp", "\"Compile & run\" starts the level only when the script tools counted no error"},
    {"zu_plugin.cpp", "the native callback registry is part of the script language: it runs callbacks in the "
                      "machine's plug-in argument mode"},
    {"zu_actor_message.cpp", "an actor's class labels run in the script machine and its cloned variables are the "
                             "class's own variables"},
    {"zu_base_life.cpp", "installing a level loads its compiled program and binds the engine and its classes"},
    {"zu_localizer.cpp", "dialogue files are read with the script language's 16-bit line reader and field splitter"},
    {"zu_sys.cpp", "the progress bar runs a script label with its text"},
    {"zu_profile.cpp", "each frame reads and resets the script machine's executed-instruction count"},
    {"zu_field.cpp", "option values and text imports are cut with the script language's field splitter"},
    {"zu_winbox_console.cpp", "the console's command line is the script tools' command interpreter"},
    {"zu_winbox_texteditor_commands.cpp", "the script text editor compiles and runs the scripts it edits"},
    {"zu_winbox_fieldeditor.cpp", "control texts are cut with the script language's field splitter"},
    {"zu_winbox_fileselect.cpp", "file patterns are cut with the script language's field splitter"},
    {"zu_winbox_outline.cpp", "the outline cuts script lines with the script language's field splitter"},
    {"zu_help.cpp", "included files are read with the script language's raw line reader"},
    {"zu_winbox_rsc.cpp", "window resource files are read with the script language's line reader and field splitter"},
    {"zu_baseed_build.cpp", "the project build compiles, links and packs script units with the script tools"},
};

// The script machine's and the script tools' own files: the stem, or the
// stem and an area after an underscore.
bool isfamily(const std::string &stem, const std::string &family)
{
    return stem == family || (stem.size() > family.size() + 1 && stem.compare(0, family.size() + 1, family + "_") == 0);
}

// zu_<module>_script.cpp, the module a plain lowercase word.
bool isscriptglue(const std::string &stem)
{
    const std::string head = "zu_", tail = "_script";
    if (stem.size() <= head.size() + tail.size() || stem.compare(0, head.size(), head) != 0 ||
        stem.compare(stem.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = head.size(); i < stem.size() - tail.size(); i++)
        if (!islower((unsigned char)stem[i]) && !isdigit((unsigned char)stem[i])) return false;
    return true;
}

bool allowed(const std::filesystem::path &path)
{
    std::string name = path.filename().string(), stem = path.stem().string(), extension = path.extension().string();
    if (isfamily(stem, "zu_wex") || isfamily(stem, "zu_wextools")) return true;
    if (extension == ".cpp" && isscriptglue(stem)) return true;
    for (const texception &e : exceptions)
        if (name == e.file) return true;
    return false;
}

// `#include "zu_wex.h"`, `# include "zu_wextools.h"` or `#include "zu_wex_bind.h"`, spaces allowed
// around the hash.
bool includesscriptheader(const std::string &line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos) return false;
    for (const char *header : {"\"zu_wex.h\"", "\"zu_wextools.h\"", "\"zu_wex_bind.h\""})
        if (line.compare(at, strlen(header), header) == 0) return true;
    return false;
}

TEST(SourceLayoutTest, OnlyScriptGlueIncludesTheScriptHeaders)
{
    std::string offenders;
    int scanned = 0;
    for (const auto &entry : std::filesystem::directory_iterator(ZU_TEST_SOURCE_DIR "/sources")) {
        std::string name = entry.path().filename().string();
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        scanned++;
        if (allowed(entry.path())) continue;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            if (includesscriptheader(line))
                offenders += "\n  sources/" + name + ":" + std::to_string(number) + ": " + line;
        }
    }
    ASSERT_GT(scanned, 50);
    EXPECT_TRUE(offenders.empty()) << "module sources that include a script header (their script glue belongs in "
                                      "zu_<module>_script.cpp):"
                                   << offenders;
}

} // namespace

// The scan itself: which lines and which files it counts, so that a scan
// that sees nothing cannot pass the test above.
TEST(SourceLayoutTest, TheScanKnowsIncludesAndFiles)
{
    const std::pair<const char *, bool> lines[] = {
        {"#include \"zu_wex.h\"", true},           {"  #  include   \"zu_wextools.h\"", true},
        {"#include \"zu_wex_bind.h\" // x", true}, {"#include \"zu_wexheader.h\"", false},
        {"// #include \"zu_wex.h\"", false},       {"#include <zu_wex.h>", false},
        {"#include \"zu_mem.h\"", false},          {"#define include \"zu_wex.h\"", false},
    };
    for (const auto &[line, expect] : lines)
        EXPECT_EQ(includesscriptheader(line), expect) << line;
    const std::pair<const char *, bool> files[] = {
        {"zu_wex.cpp", true},
        {"zu_wex_fast.cpp", true},
        {"zu_wextools_build.cpp", true},
        {"zu_octree_script.cpp", true},
        {"zu_octree.cpp", false},
        {"zu_obj3d_edit.cpp", false},
        {"zu_obj3d_script.h", false},
        {"zu_winbox_edit_script.cpp", false},
        {"zu_wexheader.cpp", false},
        {"zu_sys.cpp", true},
    };
    for (const auto &[file, expect] : files)
        EXPECT_EQ(allowed(file), expect) << file;
}
