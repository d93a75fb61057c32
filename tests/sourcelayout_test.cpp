// The layers of sources/: modules below, their script glue in
// zu_<module>_script.cpp, the script machine and the script tools above.
// A module's own sources include none of the script headers, so that the
// machine can call down into the modules without the modules calling up.
// And the floors the modules stand on, from the runtime up: no floor
// includes anything from a floor above its own, apart from listed
// exceptions, each with its reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    {"zu_winbox_console.cpp", "the console's command line is the script tools' command interpreter"},
    {"zu_winbox_texteditor_commands.cpp", "the script text editor compiles and runs the scripts it edits"},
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
        {"zu_sys.cpp", false},
        {"zu_velkoran_install.cpp", true},
    };
    for (const auto &[file, expect] : files)
        EXPECT_EQ(allowed(file), expect) << file;
}

namespace {

// The floors, bottom up. A module is zu_<module>, its files the stem or the
// stem and an area after an underscore; the longest module name that fits
// a file is its module.
enum tfloorindex { runtime, filesandpacks, language, media, toolkit, scenes, levels, editors, nbfloor };

struct tfloor {
    const char *name;
    std::vector<std::string> modules;
};

const tfloor floors[nbfloor] = {
    {"runtime",
     {"lowmem",   "mem", "memarray", "memsecure",   "virtualmem", "array", "xarray", "list",    "fifo",    "hashtable",
      "treenode", "str", "unicode",  "stringarray", "field",      "sys",   "dsp",    "profile", "console", "types"}},
    {"files and packs", {"file", "filechunck", "filememory", "filevirtual", "packfile", "crypt", "crunch"}},
    {"language", {"wex", "wextools", "plugin", "velkoran"}},
    {"pictures, 3D and sound",
     {"bitmap", "font", "screen", "animatedsprite", "eng3d", "render", "material3d", "geom", "fog", "shadow3d", "sound",
      "soundmixer", "videostream"}},
    {"toolkit", {"winbox"}},
    {"scenes and worlds", {"obj3d", "scn3d", "octree", "skin", "world3d"}},
    {"levels and actors",
     {"base", "model", "light", "eventbox", "path", "pathfind", "particle", "liquid", "actor", "automat", "player",
      "physic", "weapon", "projectile", "localizer"}},
    {"editors and import", {"help", "kesta", "grapheditor", "groundgenerator", "importer3d", "converter3d", "baseed"}},
};

// Files of a module that stand on a higher floor than the module.
struct tupperpart {
    const char *file;
    tfloorindex floor;
    const char *reason;
};

const tupperpart upperparts[] = {
    {"zu_lowmem_display.cpp", toolkit, "the heap graph is drawn on the screen and titled in the toolkit's font"},
    {"zu_profile_display.cpp", toolkit, "the profiler's displays draw on the screen, in the 3D view and in 3D fonts"},
    {"zu_field_file.cpp", editors, "a field's stored form carries its text document and its graph"},
    {"zu_crunch_frame.cpp", media, "frame compression makes and reads pictures"},
    {"zu_velkoran_desktop.cpp", editors, "the kernel's authoring desktop is an editor"},
    {"zu_velkoran_tree.cpp", editors, "the desktop's project tree lists and edits the base editor's objects"},
    {"zu_velkoran_menubar.cpp", editors, "the desktop's menu bar starts every editor"},
    {"zu_winbox_windoweditor.cpp", editors, "the window editor is an editor, not a part of the toolkit it edits"},
    {"zu_wextools_modules.cpp", editors, "the table of every module's script installer names every module"},
    {"zu_wextools_debugger.cpp", toolkit, "the script debugger is a toolkit window"},
    {"zu_winbox_outline.cpp", editors, "a script's outline lists the objects of the level in the base editor"},
    {"zu_winbox_texteditor_commands.cpp", editors,
     "the text editor's picture commands edit pictures in the picture editor"},
    {"zu_winbox_fieldeditor.cpp", editors, "the field editor edits a graph key in the graph editor"},
    {"zu_sound_editor.cpp", toolkit, "the sound editor is a toolkit window"},
    {"zu_material3d_edit.cpp", editors,
     "the material dialog is a toolkit window that opens the picture editor on the texture"},
    {"zu_particle_editor.cpp", editors,
     "the particle editor window loads its pictures with the picture editor's loader"},
    {"zu_eng3d_emit.cpp", scenes, "face emission takes the faces of mesh objects and their scene's materials"},
    {"zu_eng3d_geometry.cpp", scenes, "the visibility and intersection tests walk the faces of mesh objects"},
    {"zu_geom.cpp", scenes, "a geometry batch is built from a scene's objects and materials"},
    {"zu_geom_file.cpp", scenes, "a geometry batch binds to its scene's objects and materials"},
    {"zu_shadow3d.cpp", scenes, "projected shadows are cast by a scene's mesh objects"},
};

// Includes that reach above the including file's floor, for a reason of
// their own; a null header excepts every include of the file.
struct tfloorexception {
    const char *file;
    const char *header;
    const char *reason;
};

const tfloorexception floorexceptions[] = {
    {"zu_stringarray.cpp", "zu_filechunck.h",
     "a table reads and writes its SARR chunk with its cells and hash index, which are private to the file"},
    {"zu_velkoran_install.cpp", nullptr, "the kernel's install installs every module and sets up the screen"},
    {"zu_velkoran_tools.cpp", nullptr, "the kernel's tools open each file in the module or editor that owns it"},
    {"zu_velkoran.cpp", "zu_winbox.h", "closing or running a plug-in asks which in the toolkit's select list"},
    {"zu_wex.cpp", "zu_winbox.h", "a class compiled from a text document reads its lines; errors open the console"},
    {"zu_wex_compile.cpp", "zu_winbox.h", "the compiler reads its sources from text documents"},
    {"zu_wex_debug.cpp", "zu_winbox.h", "the error reports quote the source line from its text document"},
    {"zu_wex_file.cpp", "zu_winbox.h", "a stored class keeps its source as a packed text document"},
    {"zu_wextools.cpp", "zu_winbox.h",
     "the standard header is compiled from a text document; script prints flash the console window"},
    {"zu_wextools_build.cpp", "zu_winbox.h", "the build reads its sources into text documents"},
    {"zu_wextools_command.cpp", "zu_winbox.h", "the command interpreter's console command opens the console window"},
    {"zu_bitmap_draw.cpp", "zu_winbox.h", "text is drawn into pictures in the toolkit's fonts"},
    {"zu_render_debug.cpp", "zu_winbox.h", "debug text is printed in the toolkit's proportional font"},
    {"zu_font.cpp", "zu_world3d.h", "a 3D font takes its material by name from a world"},
    {"zu_base_life.cpp", "zu_baseed.h", "a level installed in the base editor's fast view loads no program"},
};

// The device, below every floor: the driver is its boundary (heaps, clock,
// output and files come through it), the mouse, keyboard and joystick
// hold its input and the network wrapper its connections. And the
// settings fixed when the engine is built.
bool isdevice(const std::string &header)
{
    if (header == "zu_settings.h") return true;
    std::string stem = header.substr(0, header.find('.'));
    for (const char *device : {"zu_driver", "zu_mouse", "zu_keyboard", "zu_joystick", "zu_network"})
        if (isfamily(stem, device)) return true;
    return false;
}

// The floor of a file of sources/, -1 for files beside the floors (the
// driver and the input devices, the mains) and for script glue, which
// stands above the language whatever its module.
int floorof(const std::string &name)
{
    for (const tupperpart &p : upperparts)
        if (name == p.file) return p.floor;
    std::string stem = name.substr(0, name.find('.'));
    if (stem.compare(0, 3, "zu_") != 0 || isscriptglue(stem)) return -1;
    int found = -1;
    size_t longest = 0;
    for (int f = 0; f < nbfloor; f++)
        for (const std::string &m : floors[f].modules)
            if (m.size() > longest && isfamily(stem, "zu_" + m)) {
                found = f;
                longest = m.size();
            }
    return found;
}

// The header of `#include "header"`, or empty.
std::string includedheader(const std::string &line)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') return "";
    size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

bool excepted(const std::string &file, const std::string &header)
{
    for (const tfloorexception &e : floorexceptions)
        if (file == e.file && (e.header == nullptr || header == e.header)) return true;
    return false;
}

// Every include of the floor's files that names neither the device nor a
// header of that floor or one below it.
std::string reachesabove(tfloorindex floor, int *scanned)
{
    std::string offenders;
    *scanned = 0;
    for (const auto &entry : std::filesystem::directory_iterator(ZU_TEST_SOURCE_DIR "/sources")) {
        std::string name = entry.path().filename().string();
        if (floorof(name) != floor) continue;
        (*scanned)++;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            std::string header = includedheader(line);
            if (header.empty() || isdevice(header) || excepted(name, header)) continue;
            int reached = floorof(header);
            if (reached >= 0 && reached <= floor) continue;
            offenders += "\n  sources/" + name + ":" + std::to_string(number) + ": " + line + "  (" +
                         (reached < 0 ? std::string("beside the floors") : floors[reached].name) + ")";
        }
    }
    return offenders;
}

} // namespace

TEST(SourceLayoutTest, TheRuntimeIncludesNothingAboveIt)
{
    int scanned = 0;
    std::string offenders = reachesabove(runtime, &scanned);
    ASSERT_GT(scanned, 30);
    EXPECT_TRUE(offenders.empty()) << "runtime sources that include a header of files, the language, pictures, 3D, "
                                      "sound, the toolkit or above (hand the need up through a hook):"
                                   << offenders;
}

TEST(SourceLayoutTest, FilesAndPacksIncludeNothingAboveTheRuntime)
{
    int scanned = 0;
    std::string offenders = reachesabove(filesandpacks, &scanned);
    ASSERT_GT(scanned, 10);
    EXPECT_TRUE(offenders.empty()) << "file and pack sources that include a header above the runtime:" << offenders;
}

// The floors above them, each against every floor above it; the least
// number of files keeps a floor that the scan no longer finds from passing.
TEST(SourceLayoutTest, NoUpperFloorIncludesAHeaderOfAFloorAboveIt)
{
    const std::pair<tfloorindex, int> upperfloors[] = {{language, 15}, {media, 30},  {toolkit, 15},
                                                       {scenes, 25},   {levels, 40}, {editors, 40}};
    for (const auto &[floor, least] : upperfloors) {
        int scanned = 0;
        std::string offenders = reachesabove(floor, &scanned);
        EXPECT_GT(scanned, least) << floors[floor].name;
        EXPECT_TRUE(offenders.empty()) << floors[floor].name << " sources that include a header of a floor above "
                                       << "theirs (drop it, hand the need up through a hook or move the declaration "
                                          "down):"
                                       << offenders;
    }
}

// Every floor includes the device's headers, so they include only each
// other and the runtime: a header of theirs from a higher floor would
// reach up from every floor at once.
TEST(SourceLayoutTest, TheDeviceHeadersIncludeNothingAboveTheRuntime)
{
    std::string offenders;
    int scanned = 0;
    for (const auto &entry : std::filesystem::directory_iterator(ZU_TEST_SOURCE_DIR "/sources")) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".h" || !isdevice(name)) continue;
        scanned++;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            std::string header = includedheader(line);
            if (header.empty() || isdevice(header) || floorof(header) == runtime) continue;
            offenders += "\n  sources/" + name + ":" + std::to_string(number) + ": " + line;
        }
    }
    ASSERT_GT(scanned, 4);
    EXPECT_TRUE(offenders.empty()) << "device headers that include a header above the runtime (move the "
                                      "declaration down):"
                                   << offenders;
}

// The floor scan itself: which files stand where and which lines count as
// includes, and that the tables name files that exist.
TEST(SourceLayoutTest, TheFloorScanKnowsFilesAndIncludes)
{
    const std::pair<const char *, int> files[] = {
        {"zu_lowmem.cpp", runtime},
        {"zu_lowmem_display.cpp", toolkit},
        {"zu_memarray.h", runtime},
        {"zu_str.inl", runtime},
        {"zu_console.h", runtime},
        {"zu_filechunck.cpp", filesandpacks},
        {"zu_file.h", filesandpacks},
        {"zu_crunch_frame.cpp", media},
        {"zu_file_script.cpp", -1},
        {"zu_driver.cpp", -1},
        {"zu_mouse.h", -1},
        {"game_main.cpp", -1},
        {"zu_winbox_console.cpp", toolkit},
        {"zu_wex_text.h", language},
        {"zu_baseed_build.cpp", editors},
        {"zu_velkoran.cpp", language},
        {"zu_velkoran_tree.cpp", editors},
        {"zu_wextools.cpp", language},
        {"zu_wextools_modules.cpp", editors},
        {"zu_winbox_windoweditor.cpp", editors},
        {"zu_winbox_font.cpp", toolkit},
        {"zu_eng3d.h", media},
        {"zu_eng3d_emit.cpp", scenes},
    };
    for (const auto &[file, expect] : files)
        EXPECT_EQ(floorof(file), expect) << file;
    const std::pair<const char *, const char *> lines[] = {
        {"#include \"zu_winbox.h\"", "zu_winbox.h"},
        {"  #  include   \"zu_str.inl\" // x", "zu_str.inl"},
        {"#include <cstring>", ""},
        {"// #include \"zu_winbox.h\"", ""},
        {"#define include \"zu_winbox.h\"", ""},
    };
    for (const auto &[line, expect] : lines)
        EXPECT_EQ(includedheader(line), expect) << line;
    const std::pair<const char *, bool> devices[] = {
        {"zu_driver.h", true},           {"zu_mouse.h", true},         {"zu_joystick.h", true}, {"zu_settings.h", true},
        {"zu_driver_transform.h", true}, {"zu_mousepointer.h", false},
    };
    for (const auto &[header, expect] : devices)
        EXPECT_EQ(isdevice(header), expect) << header;
    // An exception names its header, or every header when it names none.
    EXPECT_TRUE(excepted("zu_stringarray.cpp", "zu_filechunck.h"));
    EXPECT_FALSE(excepted("zu_stringarray.cpp", "zu_filevirtual.h"));
    EXPECT_TRUE(excepted("zu_velkoran_install.cpp", "zu_baseed.h"));
    EXPECT_FALSE(excepted("zu_velkoran_installer.cpp", "zu_baseed.h"));
    for (const tupperpart &p : upperparts)
        EXPECT_TRUE(std::filesystem::exists(std::string(ZU_TEST_SOURCE_DIR "/sources/") + p.file)) << p.file;
    for (const tfloorexception &e : floorexceptions)
        EXPECT_TRUE(std::filesystem::exists(std::string(ZU_TEST_SOURCE_DIR "/sources/") + e.file)) << e.file;
}
