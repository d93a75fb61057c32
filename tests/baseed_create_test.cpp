// Project creation and update: the workspace tree made in a scratch
// workspaces folder, the default keys and the standard units in their
// order, an update that adds only what is missing (nothing the second
// time), a missing workspaces folder, an existing project left whole, and
// typed names made safe file names.
#include "zu_test.h"
#include "zu_testbaseedrecord.h"

#include "zu_baseed.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zu_testbaseedrecord::printed;

// The names come in index order and are copied into strings, so a list taken before an update can
// be compared with one taken after it, whatever happened to the editors in between.
std::vector<std::string> unitnames()
{
    std::vector<std::string> out;
    for (int i = 0; i < zu_baseed_getnbbasic(); i++)
        out.emplace_back(zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(i)));
    return out;
}

// With no project the field is null and the list is empty; the null test stands before the key
// count in the loop condition, so the count is never asked of a null field.
std::vector<std::string> keynames()
{
    std::vector<std::string> out;
    zu_tfield *f = zu_baseed_projectgetfield();
    for (int k = 0; f != nullptr && k < zu_field_getnbkey(f); k++)
        out.emplace_back(zu_field_getindexedkeyname(f, k));
    return out;
}

// Gives the first match, or -1 when no unit matches. A caller that indexes the unit table with the
// result has to rule out -1 first.
int unitindex(const char *name)
{
    for (int i = 0; i < zu_baseed_getnbbasic(); i++)
        if (zu_str_cmpcase(zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(i)), name) == 0) return i;
    return -1;
}

} // namespace

// A scratch tree: root/engine is the engine's start-up folder and
// root/workspaces the workspaces folder beside it.
class BaseedCreateTest : public ZuInFolder<ZuDriverTest> {
  protected:
    // The engine's own start-up folder, kept for the length of a test because SetUp points the
    // shared setting into the scratch tree.
    tstr startup = "";
    fs::path root;
    // The base class runs first, and the folder that is current after it becomes the root of the
    // tree. The start-up folder is saved before it is overwritten, or TearDown would have nothing
    // to put back.
    void SetUp() override
    {
        ZuInFolder<ZuDriverTest>::SetUp();
        zu_winbox_clearanswer();
        zu_baseed_install();
        root = fs::current_path();
        fs::create_directories(root / "engine");
        fs::create_directories(root / "workspaces");
        zu_str_copy(startup, ptr_tvelkoran.startupdirectory);
        zu_str_copy(ptr_tvelkoran.startupdirectory, (root / "engine").c_str());
    }
    // Undoes SetUp in reverse. Creating a project changes the current folder, so the test returns
    // to root before the base class cleans up.
    void TearDown() override
    {
        // Answers are queued ahead of the dialogs, so one left over means that a dialog the test
        // counted on was never shown.
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "a dialog the test answered did not open";
        zu_winbox_clearanswer();
        // Also runs after tests that have freed their project or never had one, so it has to bear
        // being called with nothing loaded.
        zu_baseed_freeproject();
        zu_baseed_exit();
        zu_baseed_uninstall();
        zu_str_copy(ptr_tvelkoran.startupdirectory, startup);
        fs::current_path(root);
        ZuInFolder<ZuDriverTest>::TearDown();
    }
    // Both questions answered Ok and the name typed.
    void create(const char *typed)
    {
        // The queue is read in the order of the dialogs: "0" says Ok to each question, then comes
        // the name. All three must be waiting before the call, which runs the dialogs itself.
        zu_winbox_pushanswer("0");
        zu_winbox_pushanswer("0");
        zu_winbox_pushanswer(typed);
        zu_baseed_projectcreate();
    }
};

TEST_F(BaseedCreateTest, CreatesTheWorkspaceTreeAndTheProjectFile)
{
    create("My Game");
    // "My Game" is lowered and its space becomes an underscore; the folder and the project file
    // share the result.
    fs::path folder = root / "workspaces" / "my_game";
    for (const char *sub : {"basic", "bin", "bitmaps", "levels", "models", "musics", "projects", "resources",
                            "resources/docs", "resources/levels", "resources/locales", "resources/models",
                            "resources/musics", "resources/sounds", "resources/textures", "resources/videos",
                            "sounds", "sources", "textures", "videos", "tmp"})
        EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
    EXPECT_STREQ(ptr_tbaseed.projectfile, "my_game.prj");
    // file_size throws when the file is missing, so this line checks both that the file exists and
    // that it has content.
    EXPECT_GT(fs::file_size(folder / "my_game.prj"), 0u);
    EXPECT_FALSE(fs::exists(folder / "my_game.bak"));
    EXPECT_EQ(fs::path(ptr_tbaseed.workingdirectory), folder);
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(ptr_tbaseed.base, nullptr) << "no level is edited yet";

    // Compared as a whole list, so an extra key or a changed order fails as well as a missing one.
    EXPECT_EQ(keynames(), (std::vector<std::string>{
                              "velkorandir", "cachedtexturememory", "cachedtexturedir", "cachedtexturepalettedmask",
                              "cachedtextures3t1mask", "cachedtextures3t5mask", "cachedtexture16bitmask",
                              "cachedtexture12bitmask", "cachedtexture15bitmask", "cachedtexture24bitmask",
                              "cachedtexture32bitmask", "texturedir", "level0", "world", "model", "skin", "anim",
                              "bitmap"}));
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_baseed_projectgetfield(), "anim"),
                 "resources/models/dummy/dummy_anim.scn,wait,wait,3,forceanimblendname");

    std::vector<std::string> names = unitnames();
    // The two units beyond the standard ones are the level01 pair at the end of the list. The size
    // is asserted first because the slices below step 7 from the front and 6 from the back, which
    // a shorter list could not bear.
    ASSERT_EQ(names.size(), (size_t)ZU_BASEED_NBSTANDARDBASIC + 2);
    const std::vector<std::string> head = {"basic/ammo.wxh", "basic/ammo.wex", "basic/animated.wxh",
                                           "basic/animated.wex", "basic/base.wxh", "basic/base.wex",
                                           "basic/brightness.wxh"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7), head);
    const std::vector<std::string> tail = {"basic/standardbase.wxh", "basic/standardbase.wex", "init.wxh", "init.wex",
                                           "basic/level01/base.wxh", "basic/level01/base.wex"};
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()), tail);
    // A header stands directly before its module. If the header were missing, -1 + 1 would give 0,
    // which is the place of basic/ammo.wxh, so the comparison would still fail.
    EXPECT_EQ(unitindex("basic/player.wxh") + 1, unitindex("basic/player.wex"));
    EXPECT_EQ(unitindex("basic/particle.wex") + 1, unitindex("basic/player.wxh"));
}

// Each kind of unit with its location, compiled module, level and flags.
TEST_F(BaseedCreateTest, UnitsCarryTheirLocationsAndFlags)
{
    create("game");
    struct tcase {
        const char *name, *location, *wxx, *level;
        int flags;
    };
    // Among the cases below only .wex units carry C, and not all of them: base.wex and init.wex
    // are saved but not compiled. player.wxh is the one with no flag at all.
    const int A = ZU_BASEED_BASICAUTOSAVE, C = ZU_BASEED_BASICCOMPILE;
    const tcase cases[] = {
        {"basic/door.wxh", "../../modules/door.wxh", "", "", A},
        {"basic/door.wex", "", "../../modules/door.wxx", "", A | C},
        {"basic/base.wxh", "", "", "", A},
        {"basic/base.wex", "", "", "", A},
        {"basic/player.wxh", "", "", "", 0},
        {"basic/player.wex", "", "", "", A | C},
        {"init.wex", "", "", "", A},
        {"basic/level01/base.wxh", "", "", "", A},
        {"basic/level01/base.wex", "", "", "level01", A | C},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        int i = unitindex(c.name);
        // Stops here on -1, since i indexes the basic table directly further down.
        ASSERT_GE(i, 0);
        EXPECT_STREQ(zu_baseed_basicgetlocation(i), c.location);
        EXPECT_STREQ(zu_baseed_basicgetwxxname(i), c.wxx);
        EXPECT_STREQ(zu_baseed_basicgetlevel(i), c.level);
        EXPECT_EQ(ptr_tbaseed.basic[i].flags, c.flags);
        EXPECT_EQ(zu_winbox_texteditorgetnbline(zu_baseed_getindexedbasic(i)), 0) << "an empty text";
    }
}

TEST_F(BaseedCreateTest, ASecondUpdateAddsNothing)
{
    create("game");
    // Both lists are taken before the second update, so the comparison covers order and names, not
    // just the returned count.
    std::vector<std::string> keys = keynames(), units = unitnames();
    EXPECT_EQ(zu_baseed_projectupdate(), 0);
    EXPECT_EQ(keynames(), keys);
    EXPECT_EQ(unitnames(), units);
}

// The update appends only the maintained keys and standard units missing,
// after the keys so that the units use the engine folder it restored;
// what exists, in any case, stays as it is.
TEST_F(BaseedCreateTest, UpdateAddsOnlyWhatIsMissing)
{
    // The project is built by hand, without create, so that it starts with two keys and one unit.
    // The field is handed over by pointer: keys the update adds are read back through f below.
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "LEVEL0", "levels/mine.bse", "string");
    zu_field_insertkey(f, "cachedtexturedir", "cache", "string");
    zu_baseed_projectsetfield(f);
    zu_baseed_insertbasic();
    // The upper-case name must count as basic/door.wex, otherwise the update would add a second
    // door module.
    zu_winbox_texteditorsetname(zu_baseed_getindexedbasic(0), "BASIC/DOOR.WEX");
    zu_baseed_basicsetlocation(0, "mine/door.wex");

    // One standard unit is there already, hence the minus one. The result counts units only, as
    // the keys appended by the same call are not in it, and the level01 pair belongs to creation,
    // not to the update.
    EXPECT_EQ(zu_baseed_projectupdate(), ZU_BASEED_NBSTANDARDBASIC - 1);
    std::vector<std::string> keys = keynames();
    // Both keys inserted above are maintained ones, so filling in the rest gives exactly this
    // number; a level0 added beside LEVEL0 would make it one too many.
    ASSERT_EQ(keys.size(), (size_t)ZU_BASEED_NBMAINTAINEDKEY);
    EXPECT_EQ(keys[0], "LEVEL0");
    EXPECT_EQ(keys[1], "cachedtexturedir");
    EXPECT_EQ(keys[2], "velkorandir");
    EXPECT_EQ(keys.back(), "texturedir");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(f, "texturedir"), "resources/textures/");
    EXPECT_STREQ(zu_field_getnamedkeyvalue(f, "cachedtexturedir"), "cache");
    EXPECT_STREQ(zu_baseed_basicgetlocation(0), "mine/door.wex");
    EXPECT_STREQ(zu_baseed_basicgetwxxname(unitindex("basic/ammo.wex")), "../../modules/ammo.wxx");

    // With the engine elsewhere, new module units point there.
    zu_field_setnamedkeyvalue(f, "velkorandir", "/opt/engine");
    // With one header deleted the update has a single unit to add, and that one takes its location
    // from the changed velkorandir.
    zu_baseed_deletebasic(unitindex("basic/menu.wxh"));
    EXPECT_EQ(zu_baseed_projectupdate(), 1);
    EXPECT_STREQ(zu_baseed_basicgetlocation(unitindex("basic/menu.wxh")), "/opt/engine/modules/menu.wxh");
}

// create queues three answers and TearDown wants none left, so the missing folder is reported only
// after both questions and the name.
TEST_F(BaseedCreateTest, MissingWorkspacesStopsWithARedLine)
{
    fs::remove_all(root / "workspaces");
    create("game");
    EXPECT_TRUE(printed("../workspaces is missing"));
    EXPECT_EQ(fs::current_path(), root) << "the user stays where they were";
    EXPECT_EQ(zu_baseed_projectgetfield(), nullptr);
    // The places where a tree could land if creation went on from the start-up folder or the
    // current one.
    EXPECT_FALSE(fs::exists(root / "engine" / "game"));
    EXPECT_FALSE(fs::exists(root / "game"));
    EXPECT_FALSE(fs::exists(root / "engine" / "basic"));
}

TEST_F(BaseedCreateTest, AnExistingProjectIsNotWrittenOver)
{
    fs::create_directories(root / "workspaces" / "game");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // create looks at the folder.
    std::ofstream(root / "workspaces" / "game" / "game.prj") << "mine";
    create("game");
    EXPECT_TRUE(printed("exists already"));
    std::ifstream in(root / "workspaces" / "game" / "game.prj");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "mine");
}

TEST_F(BaseedCreateTest, CancellingEitherQuestionCreatesNothing)
{
    // Only the answers up to the cancel are queued: one for the first question, then two for the
    // second. A name pushed as well would stay in the queue and fail TearDown.
    zu_winbox_pushanswer("-1");
    zu_baseed_projectcreate();
    zu_winbox_pushanswer("0");
    zu_winbox_pushanswer("-1");
    zu_baseed_projectcreate();
    EXPECT_EQ(zu_baseed_projectgetfield(), nullptr);
    EXPECT_TRUE(fs::is_empty(root / "workspaces"));
}

// The typed name becomes one folder inside workspaces and the file name.
TEST_F(BaseedCreateTest, TypedNamesBecomeSafeFolderNames)
{
    // Slashes of both kinds and spaces each become one underscore, without merging: two spaces
    // give two. A ".." gives a single one, so "../escape" becomes "_" for the dots, "_" for the
    // slash, then "escape".
    const std::pair<const char *, const char *> cases[] = {
        {"My Game", "my_game"}, {"../escape", "__escape"}, {"a/b\\c", "a_b_c"},
        {"..", "_"},            {"Big  Name", "big__name"}, {"project", "project"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // The round before left its new project folder current, so each round starts again from
        // root.
        fs::current_path(root);
        create(c.first);
        EXPECT_TRUE(fs::is_regular_file(root / "workspaces" / c.second / (std::string(c.second) + ".prj")));
        EXPECT_EQ(fs::path(ptr_tbaseed.workingdirectory), root / "workspaces" / c.second);
        zu_baseed_freeproject();
    }
    // These would exist if a typed separator had still worked as a path.
    EXPECT_FALSE(fs::exists(root / "escape"));
    EXPECT_FALSE(fs::exists(root / "workspaces" / "a"));
}

// A project file given on the command line: its folder becomes current,
// the base editor loads it, and the command line is spent.
TEST_F(BaseedCreateTest, CommandLineProjectOpensInTheBaseEditor)
{
    create("game");
    // The created project is dropped so that what is checked below can only come from the file,
    // and root is made current because the path on the command line is relative to it.
    zu_baseed_freeproject();
    fs::current_path(root);
    zu_sys_setcommandline("workspaces/game/game.prj");
    // The bare file name is enough, because the project's folder is already current when the
    // dialog opens.
    zu_winbox_pushanswer("game.prj"); // "Load project"
    zu_winbox_pushanswer("");         // no level chosen
    EXPECT_EQ(zu_velkoran_command("workspaces/game/game.prj"), 0);
    EXPECT_STREQ(zu_sys_getcommandline(), "");
    EXPECT_EQ(fs::current_path(), root / "workspaces" / "game");
    // The same count as after creation: the level01 pair is saved and loaded along with the
    // standard units.
    EXPECT_EQ(zu_baseed_getnbbasic(), ZU_BASEED_NBSTANDARDBASIC + 2);
    EXPECT_STREQ(ptr_tbaseed.projectfile, "game.prj");
    EXPECT_EQ(ptr_tbaseed.base, nullptr);
}
