// The base editor's state: the record after install, the accessors, the
// edit mode that decides whether a shown level runs its scripts, the
// refresh that sorts a base's lists by name while actors keep their
// models, the texture-cache keys of the project, the exit, the script
// bindings, and the render mode names with their select lists.
#include "zu_testplay.h"
#include "zu_testwinbox.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_wextools.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <string>
#include <vector>

namespace {

// An options store of the test's own: the view-mode key is not the first
// one, so its index shows that install looked it up.
struct toptions {
    // The store that was current before set(). restore() puts it back, so set() must not run twice
    // without a restore() between, or the original pointer is lost.
    zu_tfield *saved = nullptr;
    zu_tfield *options = nullptr;
    // Fills a fresh store and makes it the current one. The insertion order matters: render_shadow
    // gets index 0, baseeditor_fastrendering 1 and velkoran_viewmode 2, or no index at all when
    // viewmode is false.
    void set(bool viewmode = true)
    {
        saved = zu_sys_getfield();
        options = zu_field_new();
        zu_field_insertkey(options, "render_shadow", "0", "bool");
        zu_field_insertkey(options, "baseeditor_fastrendering", "1", "bool");
        if (viewmode) zu_field_insertkey(options, "velkoran_viewmode", "0", "list(0,1,2)");
        zu_sys_setfield(options);
    }
    // The saved store becomes current again before the test's own is freed, so the system does not
    // point at freed memory in between.
    void restore()
    {
        zu_sys_setfield(saved);
        zu_field_free(options);
        options = nullptr;
    }
};

// Runs each test with the editor installed over a private options store. The store has to be
// current before the install, which looks up the view-mode key in it and keeps the index.
class BaseedTest : public ZuBaseScriptTest {
  protected:
    toptions options;
    int cachememory = 0;
    void SetUp() override
    {
        ZuBaseScriptTest::SetUp();
        options.set();
        zu_baseed_install();
        cachememory = zu_material3d_iscachedtexturememory();
    }
    void TearDown() override
    {
        // The refresh turns the texture memory cache on; it is the 3D
        // pipeline's, which outlives the test.
        zu_material3d_setcachedtexturememory(cachememory);
        // Mirrors SetUp backwards: the editor goes while the store its key index refers to is
        // still current, and only then does the old store come back.
        zu_baseed_uninstall();
        options.restore();
        ZuBaseScriptTest::TearDown();
    }
    // Calls one operation the way a script would, with the editor's bindings installed by
    // zu_baseed_ginstall. Tests read the answer afterwards from the script machine's result, as a
    // number or as a pointer.
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("level", operation, args, zu_baseed_ginstall);
    }
};

std::vector<std::string> modelnames(zu_tbase *base)
{
    std::vector<std::string> v;
    for (int i = 0; i < zu_base_getnbmodel(base); i++)
        v.push_back(zu_model_getname(zu_base_getindexedmodel(base, i)));
    return v;
}

// "actor:model" for every actor, the model read through the record the
// actor holds and through its index, which must agree.
std::vector<std::string> actormodels(zu_tbase *base)
{
    std::vector<std::string> v;
    for (int i = 0; i < zu_base_getnbactor(base); i++) {
        zu_tactor *a = zu_base_getindexedactor(base, i);
        zu_tmodel *held = zu_actor_getmodel(a);
        // A mismatch here means the held record and the stored index have drifted apart, as they
        // would if a sort moved the models without renumbering the actors.
        EXPECT_EQ(held, zu_base_getindexedmodel(base, zu_actor_getmodelindex(a))) << zu_actor_getname(a);
        // An actor that holds no model is written as "name:-", so the null pointer is not passed
        // on for its name.
        v.push_back(std::string(zu_actor_getname(a)) + ":" + (held != nullptr ? zu_model_getname(held) : "-"));
    }
    return v;
}

// State and accessors -------------------------------------------------------------------------

TEST_F(BaseedTest, InstallLaysDownTheRecord)
{
    const tbaseed &e = ptr_tbaseed;
    EXPECT_EQ(e.camerapos[0], 0.0f);
    EXPECT_EQ(e.camerapos[1], -1000.0f);
    EXPECT_EQ(e.camerapos[2], 2000.0f);
    // The bitwise or is 0 only if all three angles are 0, so one check covers them.
    EXPECT_EQ(e.cameraang[0] | e.cameraang[1] | e.cameraang[2], 0);
    EXPECT_EQ(e.cameraspeed, 16.0f);
    EXPECT_EQ(e.cursormode, 0);
    EXPECT_EQ(zu_baseed_geteditmode(), 0);
    // render_shadow is key 0 and baseeditor_fastrendering key 1, which makes velkoran_viewmode key
    // 2. An index of 0 could not be told from a field that was merely cleared.
    EXPECT_EQ(e.viewmodekey, 2) << "the key's index in the options store";
    EXPECT_NE(e.viewmatrix, nullptr);
    EXPECT_NE(e.workmatrix, nullptr);
    EXPECT_NE(e.viewmatrix, e.workmatrix);
    ASSERT_NE(e.selectionobj3d, nullptr);
    EXPECT_EQ(zu_xarray_getnbcell(e.selectionobj3d), 0);
    EXPECT_EQ(zu_baseed_getptrbase(), nullptr);
    EXPECT_EQ(zu_baseed_getptrworld3d(), nullptr);
    EXPECT_EQ(zu_baseed_getptrscn3d(), nullptr);
    EXPECT_EQ(zu_baseed_gethelpermodel(), nullptr);
    EXPECT_EQ(e.projectfield, nullptr);
    EXPECT_EQ(e.basefile[0], 0);

    // Without the key every view-mode read goes to index -1.
    zu_baseed_uninstall();
    // restore() has to come before the second set(). Otherwise set() would save the test's own
    // store as the original, and TearDown would make that one current again.
    options.restore();
    options.set(false);
    zu_baseed_install();
    EXPECT_EQ(ptr_tbaseed.viewmodekey, -1);
}

TEST_F(BaseedTest, UninstallGivesBackWhatInstallTook)
{
    // SetUp has already installed the editor, so it is removed first to get a block count without
    // it. That count is the one the later uninstall must return to.
    zu_baseed_uninstall();
    int before = zu_lowmem_getnbusedblock();
    zu_baseed_install();
    EXPECT_GT(zu_lowmem_getnbusedblock(), before);
    zu_baseed_uninstall();
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
    EXPECT_EQ(ptr_tbaseed.selectionobj3d, nullptr);
    // Leaves the editor installed again, because TearDown uninstalls it once more.
    zu_baseed_install();
}

TEST_F(BaseedTest, SettingTheSceneResetsCurrentObjectAndSelection)
{
    zu_tscn3d *scene = zu_scn3d_new();
    // Starts from a non-zero current object and three selected cells, so the zeros checked below
    // can only come from the setter.
    ptr_tbaseed.currentobj3d = 5;
    for (int i = 0; i < 3; i++)
        zu_xarray_insertcellend(ptr_tbaseed.selectionobj3d);
    zu_baseed_setptrscn3d(scene);
    EXPECT_EQ(zu_baseed_getptrscn3d(), scene);
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 0);
    EXPECT_EQ(zu_xarray_getnbcell(ptr_tbaseed.selectionobj3d), 0);
    // The setters free nothing: the scene is still the caller's.
    zu_baseed_setptrscn3d(nullptr);
    // Reading the scene after it was detached shows that it is still alive, and the caller then
    // frees it.
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 0);
    zu_scn3d_free(scene);

    // Called from C++, the setter returns the new mode. The script binding answers 0 instead,
    // which the bindings test checks.
    EXPECT_EQ(zu_baseed_seteditmode(2), 2);
    EXPECT_EQ(zu_baseed_geteditmode(), 2);
    zu_baseed_setptrbase(base);
    EXPECT_EQ(zu_baseed_getptrbase(), base);
    // The base belongs to the fixture, so the editor lets go of it before the fixture's teardown.
    zu_baseed_setptrbase(nullptr);
}

TEST_F(BaseedTest, ExitFreesTheEditedObjectsAndForgetsTheirFiles)
{
    // Counted with the editor installed, so its own blocks are part of the figure. Exit has to
    // free what is created below and nothing of the editor's own.
    int before = zu_lowmem_getnbusedblock();
    ptr_tbaseed.base = zu_base_new();
    ptr_tbaseed.world3d = zu_world3d_createemptyworld3d();
    zu_baseed_setptrscn3d(zu_scn3d_new());
    // The helper model is a second scene apart from the edited one, so exit has two scenes to
    // free.
    zu_baseed_sethelpermodel(zu_scn3d_new());
    ptr_tbaseed.projectfield = zu_field_new();
    zu_xarray_insertcellend(ptr_tbaseed.selectionobj3d);
    zu_str_copy(ptr_tbaseed.basefile, "level.bse");
    zu_str_copy(ptr_tbaseed.world3dfile, "level.wld");
    zu_str_copy(ptr_tbaseed.scn3dfile, "thing.scn");
    zu_str_copy(ptr_tbaseed.projectfile, "game.prj");
    zu_baseed_exit();
    EXPECT_EQ(zu_baseed_getptrbase(), nullptr);
    EXPECT_EQ(zu_baseed_getptrworld3d(), nullptr);
    EXPECT_EQ(zu_baseed_getptrscn3d(), nullptr);
    EXPECT_EQ(zu_baseed_gethelpermodel(), nullptr);
    EXPECT_EQ(ptr_tbaseed.projectfield, nullptr);
    for (const char *name :
         {ptr_tbaseed.basefile, ptr_tbaseed.world3dfile, ptr_tbaseed.scn3dfile, ptr_tbaseed.projectfile})
        EXPECT_STREQ(name, "");
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before) << "exit left blocks behind";
    // The editor itself goes on.
    EXPECT_NE(ptr_tbaseed.selectionobj3d, nullptr);
}

TEST_F(BaseedTest, StatusPrintsTheBaseBlock)
{
    zu_base_insertmodel(base, "soldier");
    zu_base_insertactor(base, "guard", 0, 0, 0, 0, 0, 0, 0);
    // The "-" is a marker: while it is still the last console line, nothing has been printed
    // since. Other tests here use it the same way.
    zu_winbox_printconsol("-");
    zu_baseed_printstatus(nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "-") << "no base, nothing printed";
    zu_baseed_printstatus(base);
    bool actors = false;
    // The block spans several lines, so the last 30 are searched for the actor count instead of
    // expecting it at a fixed place.
    for (const std::string &l : zu_test_consollines(30))
        actors = actors || l.find("Nb actor:") != std::string::npos;
    EXPECT_TRUE(actors);
}

// Edit mode ---------------------------------------------------------------------------------------

class BaseedEditModeTest : public ZuPlayTest {
  protected:
    toptions options;
    void SetUp() override
    {
        ZuPlayTest::SetUp();
        options.set();
        zu_baseed_install();
    }
    void TearDown() override
    {
        // A test that stops halfway can leave its level installed. It is uninstalled here while
        // the editor and the options store still exist. The test sets base to null after freeing a
        // level, so a freed one is not touched.
        if (base != nullptr && zu_base_isinstalled(base)) zu_base_uninstall(base);
        zu_baseed_uninstall();
        options.restore();
        ZuPlayTest::TearDown();
    }
};

int32_t intvariable(const char *name) { return (int32_t)zu_testvariable(name); }

// The scripts are held back only when the edit mode is not 0 and fast rendering is on. Either
// condition alone lets them run, as the cases {0, "1"} and {1, "0"} show.
TEST_F(BaseedEditModeTest, ShownLevelRunsItsScriptsOnlyOutsideFastRendering)
{
    struct tcase {
        int editmode;
        const char *fastrendering;
        bool runs;
    } cases[] = {
        {0, "1", true},  // nothing of the editor on screen: the level plays
        {1, "1", false}, // the editor view shows it without its scripts
        {1, "0", true},  // fast rendering off: even the view runs them
        {2, "0", true},  // play test turns fast rendering off
        {2, "1", false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.editmode) + " " + c.fastrendering);
        // The preinstall block adds 1 to pre, so a value of 1 after the install proves that the
        // script ran, and ran once.
        zu_testplay::tsource b = {
            "class base", "dim pre,int", "dim me,long", "preinstall:", "pop me", "pre = pre + 1", "end 0"};
        base = zu_testplay::level({b}, {});
        ASSERT_NE(base, nullptr);
        // Option and mode are both set before the install, since that is when it is decided
        // whether the scripts are loaded.
        zu_field_setnamedkeyvalue(options.options, "baseeditor_fastrendering", c.fastrendering);
        zu_baseed_seteditmode(c.editmode);
        zu_base_install(base);
        EXPECT_EQ(base->program.get() != nullptr, c.runs);
        // The class is looked up first. When the scripts were held back there is no such class,
        // and the && then skips reading its variable.
        EXPECT_EQ(zu_wex_getnamedclass("base") != nullptr && intvariable("base::pre") == 1, c.runs);
        zu_base_restart(base);
        EXPECT_EQ(base->program.get() != nullptr, c.runs) << "restart follows the same rule";
        zu_base_uninstall(base);
        zu_base_free(base);
        // Cleared so that TearDown does not handle the freed level again. The mode goes back to 0
        // so that the next level is built as if no editor view were open.
        base = nullptr;
        zu_baseed_seteditmode(0);
    }
}

// Refresh -----------------------------------------------------------------------------------------

TEST_F(BaseedTest, NameOrderFoldsLettersAndKeepsEqualNames)
{
    // The callback answers 1 when its first argument belongs after the second and 0 otherwise,
    // equal names included, which lets a sort leave equal names in place. Byte 0xE9 is 233 and
    // sorts after 'z' (122), where a signed char would be -23 and sort before it. '[' (91) stays
    // below '_' (95); folding it like a letter would give 123 and reverse the pair.
    struct tcase {
        const char *a, *b;
        int after, before; // cb(a, b) and cb(b, a)
    } cases[] = {
        {"Door", "door", 0, 0},   // equal: neither sorts after the other
        {"door1", "door", 1, 0},  // b ends first
        {"b", "A", 1, 0},         // A-Z fold
        {"Zebra", "apple", 1, 0}, // first difference decides
        {"\xe9t\xe9", "z", 1, 0}, // bytes compare unsigned
        {"a[", "A_", 0, 1},       // only A-Z fold: '[' < '_'
        {"", "a", 0, 1},
    };
    for (const tcase &c : cases) {
        zu_base_insertlight(base, c.a);
        zu_base_insertlight(base, c.b);
        // Taken after both inserts, so a list that grew cannot leave the pointer stale. l[1]
        // relies on the lights lying next to each other in one array.
        zu_tlight *l = zu_base_getindexedlight(base, 0);
        EXPECT_EQ(zu_baseed_updatelightcb(&l[0], &l[1], nullptr), c.after) << c.a << " / " << c.b;
        EXPECT_EQ(zu_baseed_updatelightcb(&l[1], &l[0], nullptr), c.before) << c.b << " / " << c.a;
        // Empties the list so that the next pair lands at indexes 0 and 1 again.
        zu_base_freelight(base);
    }
}

// Sorting must renumber each actor's model index and leave the model it holds the same. In the
// second case "Door" goes from index 1 to 2, "door" from 0 to 1 and "apple" from 2 to 0, so the
// actors' indexes 1, 0, 2, 1 have to become 2, 1, 0, 2.
TEST_F(BaseedTest, SortedModelsKeepTheirActors)
{
    struct tcase {
        std::vector<const char *> models;
        std::vector<int> actormodel; // actor i uses model actormodel[i]
        std::vector<std::string> sorted;
    } cases[] = {
        {{"b", "A"}, {0, 0, 1}, {"A", "b"}},
        // Equal names keep their order, and each actor its very record.
        {{"door", "Door", "apple"}, {1, 0, 2, 1}, {"apple", "door", "Door"}},
        {{"Door", "door1", "door"}, {2, 0, 1}, {"Door", "door", "door1"}},
    };
    for (const tcase &c : cases) {
        for (const char *m : c.models)
            zu_base_insertmodel(base, m);
        // The names a0, a1, ... are already in sorted order. The update sorts actors too, and this
        // keeps actor i at position i so that held[i] can be compared with it afterwards.
        for (size_t i = 0; i < c.actormodel.size(); i++)
            zu_base_insertactor(base, ("a" + std::to_string(i)).c_str(), c.actormodel[i], 0, 0, 0, 0, 0, 0);
        // Record pointers are kept, not names: "door" and "Door" compare as equal, and only the
        // pointer shows that an actor still has its own one of the two.
        std::vector<zu_tmodel *> held;
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            held.push_back(zu_actor_getmodel(zu_base_getindexedactor(base, i)));
        zu_baseed_update(base);
        EXPECT_EQ(modelnames(base), c.sorted);
        for (int i = 0; i < zu_base_getnbactor(base); i++) {
            zu_tactor *a = zu_base_getindexedactor(base, i);
            EXPECT_EQ(zu_actor_getmodel(a), held[i]) << zu_actor_getname(a) << " changed model";
        }
        // Called for the check inside it, that record and index agree for each actor. The returned
        // list is not needed.
        actormodels(base);
        // The actors go before the models they refer to, and both lists are empty for the next
        // case.
        zu_base_freeactor(base);
        zu_base_freemodel(base);
    }
}

TEST_F(BaseedTest, UpdateSortsEveryListByName)
{
    // These actors ask for model -1 while the base has no model. The sorted list below holds each
    // name once, so they do not show up in it; the three inserted after model "m" do.
    for (const char *name : {"zed", "Bob", "amy"})
        zu_base_insertactor(base, name, -1, 0, 0, 0, 0, 0, 0);
    zu_base_insertmodel(base, "m");
    for (const char *name : {"zed", "Bob", "amy"})
        zu_base_insertactor(base, name, 0, 0, 0, 0, 0, 0, 0);
    // "Lamp" and "lamp" are equal once folded, so they must stay in the order they were inserted.
    // "Door" and "door" test the same for the event boxes.
    for (const char *name : {"sun", "Lamp", "lamp", "candle"})
        zu_base_insertlight(base, name);
    // Shadows have two names: the sector decides first, then the object. The empty object name
    // sorts before "pillar" in the same sector, though it was inserted after it.
    zu_base_insertshadow(base, "yard", "tree");
    zu_base_insertshadow(base, "hall", "pillar");
    zu_base_insertshadow(base, "hall", "");
    for (const char *name : {"sky", "Grass", "dirt"})
        zu_base_insertbitmap(base, zu_bitmap_create(name, 4, 4, 16));
    for (const char *name : {"river", "Patrol"}) {
        zu_tpath *p = zu_path_new();
        zu_path_setname(p, name);
        zu_base_insertpath(base, p);
    }
    for (const char *name : {"walk", "air"}) {
        zu_tpathfind *g = zu_pathfind_new();
        zu_pathfind_setname(g, name);
        zu_base_insertpathfind(base, g);
    }
    for (const char *name : {"trap", "exit", "Door", "door"}) {
        zu_teventbox *b = zu_eventbox_new();
        zu_eventbox_setname(b, name);
        zu_base_inserteventbox(base, b);
    }
    zu_baseed_update(base);

    // Joins the n names with single spaces, so one string comparison checks order and count
    // together and a failure shows the whole list.
    auto list = [&](int n, auto name) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += (i ? " " : "") + std::string(name(i));
        return s;
    };
    EXPECT_EQ(list(zu_base_getnbactor(base), [&](int i) { return zu_actor_getname(zu_base_getindexedactor(base, i)); }),
              "amy Bob zed");
    EXPECT_EQ(list(zu_base_getnblight(base), [&](int i) { return zu_light_getname(zu_base_getindexedlight(base, i)); }),
              "candle Lamp lamp sun");
    EXPECT_EQ(list(zu_base_getnbshadow(base),
                   [&](int i) { return std::string(base->shadow[i].sectorname) + ":" + base->shadow[i].objectname; }),
              "hall: hall:pillar yard:tree");
    EXPECT_EQ(
        list(zu_base_getnbbitmap(base), [&](int i) { return zu_bitmap_getname(zu_base_getindexedbitmap(base, i)); }),
        "dirt Grass sky");
    EXPECT_EQ(list(zu_base_getnbpath(base), [&](int i) { return zu_path_getname(zu_base_getindexedpath(base, i)); }),
              "Patrol river");
    EXPECT_EQ(list(zu_base_getnbpathfind(base),
                   [&](int i) { return zu_pathfind_getname(zu_base_getindexedpathfind(base, i)); }),
              "air walk");
    EXPECT_EQ(list(zu_base_getnbeventbox(base),
                   [&](int i) { return zu_eventbox_getname(zu_base_getindexedeventbox(base, i)); }),
              "Door door exit trap");
    // The lists still work by name after the move.
    EXPECT_STREQ(zu_light_getname(zu_base_getnamedlight(base, "sun")), "sun");
    // "trap" was inserted first and is fourth after the sort. Finding it by name at index 3 shows
    // that name and position lead to the same record.
    EXPECT_EQ(zu_base_getnamedeventbox(base, "trap"), zu_base_getindexedeventbox(base, 3));
}

// The texture cache lives in the 3D pipeline's state.
class BaseedCacheTest : public BaseedTest {
  protected:
    // The pipeline is installed last and removed before the editor, so the cache settings can be
    // read and reset at any point in between.
    void SetUp() override
    {
        BaseedTest::SetUp();
        zu_eng3d_install(0, 90);
    }
    void TearDown() override
    {
        // The test puts its project store straight into the editor's record, so it is freed here.
        // The pointer is cleared before the base teardown uninstalls the editor.
        if (ptr_tbaseed.projectfield != nullptr) zu_field_free(ptr_tbaseed.projectfield);
        ptr_tbaseed.projectfield = nullptr;
        // Memory cache and directory are reset while the pipeline is still installed, as they are
        // part of its state.
        zu_material3d_setcachedtexturememory(0);
        zu_material3d_setcachedtexturedirectory("");
        zu_eng3d_uninstall();
        BaseedTest::TearDown();
    }
    // One mask for each stored variant, in index order, so a single comparison also catches a mask
    // that landed on the wrong variant.
    std::vector<int> masks()
    {
        std::vector<int> v;
        for (int i = 0; i < ZU_MATERIAL3D_NBSTOREDVARIANT; i++)
            v.push_back(zu_material3d_getcachedtexturedirectorymask(i));
        return v;
    }
};

TEST_F(BaseedCacheTest, ProjectKeysReachTheTextureCache)
{
    // No project: only the memory cache goes on.
    zu_material3d_setcachedtexturememory(0);
    // "before" is a marker: without a project the update has to leave the directory as it was.
    zu_material3d_setcachedtexturedirectory("before");
    // A null base is accepted: there are no lists to sort, but the cache settings are still
    // applied.
    zu_baseed_update(nullptr);
    EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1);
    EXPECT_STREQ(zu_material3d_getcachedtexturedirectory(), "before");

    zu_tfield *project = zu_field_new();
    zu_field_insertkey(project, "cachedtexturememory", "0", "");
    zu_field_insertkey(project, "cachedtexturedir", "cache/textures", "");
    zu_field_insertkey(project, "cachedtexturepalettedmask", "1", "");
    zu_field_insertkey(project, "cachedtexture24bitmask", "1", "");
    zu_field_insertkey(project, "cachedtextures3t5mask", "0", "");
    ptr_tbaseed.projectfield = project;
    // Switched off again, so the 1 expected below has to come from this second update and not from
    // the first.
    zu_material3d_setcachedtexturememory(0);
    zu_baseed_update(nullptr);
    EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1) << "a zero key still leaves the cache on";
    EXPECT_STREQ(zu_material3d_getcachedtexturedirectory(), "cache/textures");
    // Missing keys switch their variants off.
    EXPECT_EQ(masks(), (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0}));
}

// Bindings ----------------------------------------------------------------------------------------

TEST_F(BaseedTest, BindingsCheckTheHandlesTheOperationsNeed)
{
    counted = false; // the scripts' compiled classes stay with the script machine
    zu_tscn3d *helper = zu_scn3d_new();
    zu_baseed_sethelpermodel(helper);
    zu_winbox_printconsol("-");
    run("zu_baseed_sethelpermodel", {zu_testpointer(nullptr)});
    EXPECT_NE(zu_test_consollines(1)[0], "-") << "a null helper model is reported";
    // The refused call must also leave the old helper in place, not just print a message.
    EXPECT_EQ(zu_baseed_gethelpermodel(), helper);
    // Detached before it is freed, so the editor does not keep a pointer to a freed scene.
    zu_baseed_sethelpermodel(nullptr);
    zu_scn3d_free(helper);

    run("zu_baseed_seteditmode", {zu_testint(2)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0) << "the setter answers 0 to scripts";
    run("zu_baseed_geteditmode", {});
    // Reading the mode back shows that the setter's 0 was only its answer: the 2 did arrive.
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    zu_baseed_seteditmode(0);

    // The accessors pass their values on unchecked.
    run("zu_baseed_setptrbase", {zu_testpointer(base)});
    run("zu_baseed_getptrbase", {});
    // Pointers come back through a result of their own, apart from the numeric one read in the
    // other checks.
    EXPECT_EQ(zu_wex_getvariablearesult(), base);
    run("zu_baseed_setptrbase", {zu_testpointer(nullptr)});
    EXPECT_EQ(zu_baseed_getptrbase(), nullptr);

    tstr name = "";
    // The name is written into the buffer whose address the script passes; the numeric result
    // stays 0 and says nothing about the name.
    run("zu_baseed_getindexedrendername", {zu_testint(21), zu_testpointer(name)});
    EXPECT_STREQ(name, "gourmapadd");
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    run("zu_baseed_getrendershortnameindex", {zu_teststring("GMA")});
    EXPECT_EQ(zu_wex_getvariabledresult(), 21);
    // "gma" exists only as a short name, so the long table answers -1, while the short table found
    // 21 for the same letters in capitals.
    run("zu_baseed_getrendernameindex", {zu_teststring("gma")});
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);

    for (const char *operation : {"zu_baseed_printstatus", "zu_baseed_savebase", "zu_baseed_editbasefield",
                                  "zu_baseed_importassetfromscn3d", "zu_baseed_ginstall"}) {
        // A fresh marker for each operation, so a report from the one before cannot pass for this
        // one's.
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr)});
        EXPECT_NE(zu_test_consollines(1)[0], "-") << operation << ": not reported";
    }
    // The scene is a handle too: a script must give it.
    zu_winbox_printconsol("-");
    // The base is valid here, so the report can only be about the null scene in second place.
    run("zu_baseed_importassetfromscn3d", {zu_testpointer(base), zu_testpointer(nullptr)});
    EXPECT_NE(zu_test_consollines(1)[0], "-");
}

// Render mode names -------------------------------------------------------------------------------

TEST(BaseedRenderNames, BothTablesAnswerBothWays)
{
    // Modes from both ends and the middle, then three outside the table: 26 is one past the last,
    // and -1 and INT32_MIN are below the first.
    struct tcase {
        int mode;
        const char *name, *shortname;
    } cases[] = {
        {0, "null", "nl"},           {1, "wire", "wr"},      {12, "map", "m"},
        {17, "mapbinary", "mb"},     {18, "mapalpha", "mh"}, {19, "gourmap", "gm"},
        {25, "gourmapalpha", "gmh"}, {26, "", ""},           {-1, "", ""},
        {INT32_MIN, "", ""},
    };
    for (const tcase &c : cases) {
        // Filled beforehand to show that a mode outside the table empties the buffer and does not
        // leave the old text in it.
        tstr out = "stale";
        zu_baseed_getindexedrendername(c.mode, out);
        EXPECT_STREQ(out, c.name) << c.mode;
        zu_str_copy(out, "stale");
        zu_baseed_getindexedrendershortname(c.mode, out);
        EXPECT_STREQ(out, c.shortname) << c.mode;
        // An empty name cannot be looked up backwards: both tables answer -1 for it, which is not
        // the mode asked for in the case of 26.
        if (c.name[0] == 0) continue;
        EXPECT_EQ(zu_baseed_getrendernameindex(c.name), c.mode);
        EXPECT_EQ(zu_baseed_getrendershortnameindex(c.shortname), c.mode);
    }
    // A lookup ignores case but needs the whole name: "mapalpha " with its trailing space is not
    // found. "f" is the short name of mode 2 and does not match the long name "flat" by its first
    // letter.
    struct tlookup {
        const char *name;
        int longmode, shortmode;
    } lookups[] = {
        {"GOURMAPALPHA", 25, -1}, {"gmh", -1, 25}, {"GmH", -1, 25}, {"M", -1, 12},
        {"mapalpha ", -1, -1},    {"", -1, -1},    {"f", -1, 2},    {"flat", 2, -1},
    };
    for (const tlookup &l : lookups) {
        EXPECT_EQ(zu_baseed_getrendernameindex(l.name), l.longmode) << l.name;
        EXPECT_EQ(zu_baseed_getrendershortnameindex(l.name), l.shortmode) << l.name;
    }
    // Every mode round-trips through both tables.
    for (int mode = 0; mode < ZU_RENDER_NBMODE; mode++) {
        tstr name, shortname;
        zu_baseed_getindexedrendername(mode, name);
        zu_baseed_getindexedrendershortname(mode, shortname);
        // This also proves that no two modes share a name within a table, because a shared one
        // would answer the same index for both and fail for one of them.
        EXPECT_EQ(zu_baseed_getrendernameindex(name), mode);
        EXPECT_EQ(zu_baseed_getrendershortnameindex(shortname), mode);
    }
}

class BaseedSelectTest : public ZuWinboxTest {};

// A cancel and a position past the end both answer 0, which is also the mode named "null", so the
// caller cannot tell them apart from a real choice of the first row.
TEST_P(BaseedSelectTest, SelectListsOfferTheModesInOrder)
{
    // Queued answers: a position, and a cancel.
    struct tcase {
        const char *answer;
        int mode;
    } cases[] = {{"17", 17}, {"25", 25}, {"0", 0}, {"", 0}, {"26", 0}};
    for (const tcase &c : cases) {
        // Each list takes one answer from the queue, so the same answer is pushed again for the
        // short names.
        zu_winbox_pushanswer(c.answer);
        EXPECT_EQ(zu_baseed_selectnamedrender(), c.mode) << c.answer;
        zu_winbox_pushanswer(c.answer);
        EXPECT_EQ(zu_baseed_selectshortnamedrender(), c.mode) << c.answer;
    }
    EXPECT_EQ(zu_winbox_getnbselect(), 0) << "the list is emptied";
}

INSTANTIATE_TEST_SUITE_P(Screens, BaseedSelectTest, ZU_WINBOX_TEST_SIZES);

// The "Selector" window itself, at the toolkit's default place: centred,
// which puts its 640-pixel client whole on a 1024 x 768 screen.
class BaseedSelectWindowTest : public ZuWinboxTest {};

TEST_P(BaseedSelectWindowTest, SelectWindowAnswersTheClickedRowsMode)
{
    // Border width and title button height are taken from the loaded window graphics, since the
    // client area starts that far inside the window.
    int hx = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
    // Centres the window by hand: on a width of 1024, wx is (1024 - 640) / 2 = 192. The height
    // also has to allow for hy.
    int wx = (width - 640) >> 1, wy = (height - 412 - hy) >> 1;
    int ux = wx + hx, uy = wy + hy;
    int x = ux + 27;
    // Aims at the middle of a row: rows are 12 pixels high and 6 is half of that. Row 0 gives uy +
    // 25 and row 25 gives uy + 325.
    auto row = [&](int i) { return uy + 16 + 3 + 12 * i + 6; };
    // The click is queued before the list opens, because the select call returns only once it has
    // an answer.
    auto clickrow = [&](int i) {
        idle(2);
        click(x, row(i));
    };
    // A one-row list first brings the remembered first row back to 0.
    zu_winbox_addselect(0, "x", 0);
    clickrow(0);
    // An ASSERT, because the row positions below hold only while the list starts at its first row.
    ASSERT_EQ(zu_winbox_select("", nullptr, nullptr, -1, -1, 0), 0);

    struct tcase {
        bool shortnames;
        int row, mode;
    } cases[] = {{false, 2, 2}, {false, 25, 25}, {true, 18, 18}, {true, 0, 0}};
    for (const tcase &c : cases) {
        clickrow(c.row);
        EXPECT_EQ(c.shortnames ? zu_baseed_selectshortnamedrender() : zu_baseed_selectnamedrender(), c.mode);
    }
    // The close box cancels: mode 0.
    idle(2);
    // wx + 640 + 2 * hx is the window's right edge. A quarter of the button's width to the left of
    // it and 4 pixels below the top lies on the close box.
    click(wx + 640 + 2 * hx - ptr_twinbox.winbutton->sizex / 4, wy + 4);
    EXPECT_EQ(zu_baseed_selectnamedrender(), 0);
    EXPECT_EQ(zu_winbox_getnbselect(), 0);
    EXPECT_FALSE(starved());
}

INSTANTIATE_TEST_SUITE_P(Screens, BaseedSelectWindowTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

} // namespace
