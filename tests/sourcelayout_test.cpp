// The layers of sources/: modules below, their script glue in
// zu_<module>_script.cpp, the script machine and the script tools above.
// A module's own sources include none of the script headers, so that the
// machine can call down into the modules without the modules calling up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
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
    {"zu_plugin.cpp", "the native callback registry is part of the script language: it runs callbacks in the "
                      "machine's plug-in argument mode"},
    {"zu_sys.cpp", "the progress bar runs a script label with its text"},
    {"zu_profile.cpp", "each frame reads and resets the script machine's executed-instruction count"},
    {"zu_field.cpp", "option values and text imports are cut with the script language's field splitter"},
    {"zu_winbox_console.cpp", "the console's command line is the script tools' command interpreter"},
    {"zu_winbox_texteditor_commands.cpp", "the script text editor compiles and runs the scripts it edits"},
    {"zu_winbox_fieldeditor.cpp", "control texts are cut with the script language's field splitter"},
    {"zu_winbox_fileselect.cpp", "file patterns are cut with the script language's field splitter"},
    {"zu_winbox_outline.cpp", "the outline cuts script lines with the script language's field splitter"},
};

bool allowed(const std::string &name)
{
    static const std::regex layer("zu_wex(_[a-z0-9_]+)?\\.(cpp|h)|zu_wextools(_[a-z0-9_]+)?\\.(cpp|h)|"
                                  "zu_[a-z0-9]+_script\\.cpp");
    if (std::regex_match(name, layer)) return true;
    for (const texception &e : exceptions)
        if (name == e.file) return true;
    return false;
}

TEST(SourceLayoutTest, OnlyScriptGlueIncludesTheScriptHeaders)
{
    static const std::regex include("\\s*#\\s*include\\s*\"(zu_wex|zu_wextools|zu_wex_bind)\\.h\".*");
    std::string offenders;
    int scanned = 0;
    for (const auto &entry : std::filesystem::directory_iterator(ZU_TEST_SOURCE_DIR "/sources")) {
        std::string name = entry.path().filename().string();
        std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        scanned++;
        if (allowed(name)) continue;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            if (std::regex_match(line, include))
                offenders += "\n  sources/" + name + ":" + std::to_string(number) + ": " + line;
        }
    }
    ASSERT_GT(scanned, 50);
    EXPECT_TRUE(offenders.empty()) << "module sources that include a script header (their script glue belongs in "
                                      "zu_<module>_script.cpp):"
                                   << offenders;
}

} // namespace
