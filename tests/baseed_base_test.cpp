// The base editor's file commands on the edited base: new, load and safe
// load (the edited base goes only once its successor has loaded), save and
// save as through the safe save with the ".bak" copy, merge and close; the
// base's name, field and program; the helper model; base objects made from
// the object names of a scene written by the scene writer; and the texture
// optimisation's size list. Dialogs take queued answers.
#include "zu_test.h"
#include "zu_testbaseedrecord.h"
#include "zu_testlevel.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_world3d.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes readfile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writefile(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

bool exists(const std::string &name) { return std::ifstream(name).good(); }

using zu_testbaseedrecord::printed;

// The edited base lives in the editor's record, as the desktop keeps it.
class BaseedBaseTest : public ZuBaseedRecordTest {
  protected:
    zu_tbase *&edited = ptr_tbaseed.base;
    // A level named name with a model, an actor of it and a light.
    static zu_tbase *level(const char *name, const char *light = "lamp")
    {
        zu_tbase *b = zu_base_new();
        zu_base_setname(b, name);
        zu_base_insertmodel(b, "soldier");
        zu_base_insertactor(b, "guard", 0, 1, 2, 3, 0, 0, 0);
        zu_base_insertlight(b, light);
        return b;
    }
    static void savelevel(const char *name, const char *file, const char *light = "lamp")
    {
        zu_tbase *b = level(name, light);
        ASSERT_EQ(zu_base_save(b, file), 0);
        zu_base_free(b);
    }
};

// New, load, close -----------------------------------------------------------------------------

TEST_F(BaseedBaseTest, NewBaseReplacesTheEditedOneWithAnEmptyWorld)
{
    edited = level("old");
    zu_str_copy(ptr_tbaseed.basefile, "old.bse");
    edited = zu_baseed_newbase(edited);
    ASSERT_NE(edited, nullptr);
    EXPECT_STREQ(ptr_tbaseed.basefile, "");
    EXPECT_NE(zu_base_getworld3d(edited), nullptr);
    EXPECT_EQ(zu_base_getnbmodel(edited) + zu_base_getnbactor(edited) + zu_base_getnblight(edited), 0);
    zu_base_free(edited);
    edited = nullptr;
    // Every block of the old base went (the fixture counts them).
}

TEST_F(BaseedBaseTest, LoadTakesTheFileAndResetsTheView)
{
    savelevel("fortress", "fortress.bse");
    edited = level("old");
    ptr_tbaseed.camerapos[0] = 55.0f;
    ptr_tbaseed.cameraang[1] = 300;
    ptr_tbaseed.cursorpos[2] = 7.0f;
    // Once by name, once through the dialog "Load base".
    for (const char *path : {"fortress.bse", ""}) {
        if (path[0] == 0) zu_winbox_pushanswer("fortress.bse");
        edited = zu_baseed_loadbase(edited, path);
        ASSERT_NE(edited, nullptr);
        EXPECT_STREQ(zu_base_getname(edited), "fortress");
        EXPECT_STREQ(ptr_tbaseed.basefile, "fortress.bse");
        EXPECT_EQ(ptr_tbaseed.camerapos[0], 0.0f);
        EXPECT_EQ(ptr_tbaseed.camerapos[1], -1000.0f);
        EXPECT_EQ(ptr_tbaseed.camerapos[2], 2000.0f);
        EXPECT_EQ(ptr_tbaseed.cameraang[1], 0);
        EXPECT_EQ(ptr_tbaseed.cursorpos[2], 0.0f);
        EXPECT_STREQ(zu_actor_getname(zu_base_getindexedactor(edited, 0)), "guard");
    }
}

// A cancel, a missing file or one that holds no base leave the edited base
// and its remembered name as they were.
TEST_F(BaseedBaseTest, LoadThatFailsKeepsTheEditedBase)
{
    writefile("junk.bse", "not a level at all");
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "box", 0, 0, 0);
    ASSERT_EQ(zu_scn3d_save(scene, "scene.bse"), 0);
    zu_scn3d_free(scene);
    struct tcase {
        const char *path, *answer;
        bool reported;
    } cases[] = {
        {"", "", false}, // the dialog cancelled
        {"missing.bse", nullptr, true},
        {"junk.bse", nullptr, true},
        {"scene.bse", nullptr, true},
        {"", "junk.bse", true},
    };
    edited = level("work");
    zu_str_copy(ptr_tbaseed.basefile, "work.bse");
    for (const tcase &c : cases) {
        for (bool safe : {false, true}) {
            SCOPED_TRACE(std::string(c.path) + (c.answer != nullptr ? c.answer : "") + (safe ? " safe" : ""));
            if (c.answer != nullptr) zu_winbox_pushanswer(c.answer);
            zu_winbox_printconsol("-");
            zu_tbase *before = edited;
            edited = safe ? zu_baseed_safeloadbase(edited, c.path) : zu_baseed_loadbase(edited, c.path);
            ASSERT_EQ(edited, before);
            EXPECT_STREQ(zu_base_getname(edited), "work");
            EXPECT_EQ(zu_base_getnbactor(edited), 1);
            EXPECT_STREQ(ptr_tbaseed.basefile, "work.bse");
            EXPECT_EQ(printed("cannot load"), c.reported);
        }
    }
}

TEST_F(BaseedBaseTest, SafeLoadDropsTheProgram)
{
    zu_tbase *b = level("scripted");
    const char text[] = "packed program";
    auto *program = static_cast<uint8_t *>(zu_mem_copyalloc(text, (int)sizeof text));
    zu_base_setwxz(b, (int)sizeof text, program);
    ASSERT_EQ(zu_base_save(b, "scripted.bse"), 0);
    zu_base_free(b);
    int size = 0;
    edited = zu_baseed_loadbase(nullptr, "scripted.bse");
    zu_base_getwxz(edited, &size, nullptr);
    EXPECT_EQ(size, (int)sizeof text);
    edited = zu_baseed_safeloadbase(edited, "scripted.bse");
    ASSERT_NE(edited, nullptr);
    uint8_t *held = program;
    zu_base_getwxz(edited, &size, &held);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(zu_base_getnbactor(edited), 1) << "the rest of the level is there";
}

TEST_F(BaseedBaseTest, CloseFreesTheBaseAndForgetsTheFile)
{
    edited = level("gone");
    zu_str_copy(ptr_tbaseed.basefile, "gone.bse");
    zu_baseed_closebase(edited);
    edited = nullptr;
    EXPECT_STREQ(ptr_tbaseed.basefile, "");
}

// Save ------------------------------------------------------------------------------------------

// Save as writes and remembers; save then keeps the old file as ".bak".
TEST_F(BaseedBaseTest, SaveKeepsTheOldFileAsBak)
{
    edited = level("first");
    zu_winbox_pushanswer("");
    EXPECT_EQ(zu_baseed_saveasbase(edited, ""), 0) << "cancelled";
    EXPECT_STREQ(ptr_tbaseed.basefile, "");
    // Nothing remembered: save asks like save as.
    zu_winbox_pushanswer("level.bse");
    EXPECT_EQ(zu_baseed_savebase(edited), 1);
    EXPECT_STREQ(ptr_tbaseed.basefile, "level.bse");
    bytes first = readfile("level.bse");
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(exists("level.bse.bak"));

    zu_base_setname(edited, "second");
    EXPECT_EQ(zu_baseed_savebase(edited), 1);
    EXPECT_EQ(readfile("level.bse.bak"), first);
    zu_tbase *back = zu_base_load("level.bse");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(zu_base_getname(back), "second");
    zu_base_free(back);

    EXPECT_EQ(zu_baseed_saveasbase(edited, "copy.bse"), 1);
    EXPECT_STREQ(ptr_tbaseed.basefile, "copy.bse");
    EXPECT_EQ(readfile("copy.bse"), readfile("level.bse"));
    EXPECT_EQ(zu_test_temporaries("level.bse") + zu_test_temporaries("copy.bse"), 0);
}

// Safe saves that go through before the writes start failing.
int passing = 0;
bool failing = false;
int failwrites(int step, int)
{
    if (step == ZU_FILE_SAFE_OPENED) failing = passing-- <= 0;
    return step == ZU_FILE_SAFE_WRITTEN && failing ? 1 : 0;
}

// A failed write leaves the old file and its ".bak" whole, says so in red
// and keeps the remembered name.
TEST_F(BaseedBaseTest, FailedSaveKeepsTheOldFileAndTheName)
{
    savelevel("old", "level.bse");
    bytes old = readfile("level.bse");
    edited = zu_baseed_loadbase(nullptr, "level.bse");
    zu_base_setname(edited, "new");
    zu_file_safehook = failwrites;
    // The ".bak" copy itself fails: the old file is not written over.
    passing = 0;
    EXPECT_EQ(zu_baseed_savebase(edited), -1);
    EXPECT_TRUE(printed("zu_baseed_savebase: cannot write level.bse.bak"));
    EXPECT_FALSE(exists("level.bse.bak"));
    // The copy is made, the save fails.
    passing = 1;
    EXPECT_EQ(zu_baseed_savebase(edited), -1);
    passing = 0;
    EXPECT_EQ(zu_baseed_saveasbase(edited, "other.bse"), -1);
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("level.bse"), old);
    EXPECT_EQ(readfile("level.bse.bak"), old);
    EXPECT_FALSE(exists("other.bse"));
    EXPECT_STREQ(ptr_tbaseed.basefile, "level.bse");
    EXPECT_TRUE(printed("zu_baseed_savebase: cannot write level.bse"));
    EXPECT_TRUE(printed("zu_baseed_saveasbase: cannot write other.bse"));
    int color = 0;
    char line[ZU_WINBOX_CONSOLWIDTH + 1];
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, line, &color);
    EXPECT_EQ(color, 0xF800);
    EXPECT_EQ(zu_test_temporaries("level.bse") + zu_test_temporaries("other.bse"), 0);
    // Once writing works again the same save goes through.
    EXPECT_EQ(zu_baseed_savebase(edited), 1);
    EXPECT_EQ(readfile("level.bse.bak"), old);
}

TEST_F(BaseedBaseTest, SaveWithoutABaseOnlyCopiesTheBak)
{
    savelevel("kept", "level.bse");
    zu_str_copy(ptr_tbaseed.basefile, "level.bse");
    EXPECT_EQ(zu_baseed_savebase(nullptr), 0);
    EXPECT_EQ(readfile("level.bse.bak"), readfile("level.bse"));
    EXPECT_EQ(zu_baseed_saveasbase(nullptr, "x.bse"), 0);
    EXPECT_FALSE(exists("x.bse"));
}

// What the editor saves, it loads back the same, and saves again to the
// same bytes.
TEST_F(BaseedBaseTest, BaseFilesRoundTrip)
{
    edited = level("fortress");
    zu_testlevel::animate(edited, 0, {2, 3});
    zu_base_insertlight(edited, "torch");
    zu_tpath *p = zu_path_new();
    zu_path_setname(p, "patrol");
    zu_path_insertkey(p, 0);
    zu_path_setkey(p, 0, 5, 6, 7, 100, 200, 300);
    zu_base_insertpath(edited, p);
    zu_teventbox *box = zu_eventbox_new();
    zu_eventbox_setname(box, "door");
    zu_base_inserteventbox(edited, box);
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "music", "drums", "");
    zu_base_setfield(edited, field);
    ASSERT_EQ(zu_baseed_saveasbase(edited, "fortress.bse"), 1);
    bytes first = readfile("fortress.bse");
    edited = zu_baseed_loadbase(edited, "fortress.bse");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(zu_base_getnblight(edited), 2);
    EXPECT_STREQ(zu_path_getname(zu_base_getindexedpath(edited, 0)), "patrol");
    float x = 0, y = 0, z = 0;
    int ax = 0, ay = 0, az = 0;
    zu_path_getkey(zu_base_getindexedpath(edited, 0), 0, &x, &y, &z, &ax, &ay, &az);
    EXPECT_EQ(x + y + z, 18.0f);
    EXPECT_EQ(ay, 200);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_base_getfield(edited), "music"), "drums");
    EXPECT_EQ(zu_baseed_savebase(edited), 1);
    EXPECT_EQ(readfile("fortress.bse"), first);
    EXPECT_EQ(readfile("fortress.bse.bak"), first);
}

TEST_F(BaseedBaseTest, MergeAddsWhatTheEditedBaseLacks)
{
    savelevel("other", "other.bse", "sun");
    edited = level("mine");
    zu_winbox_pushanswer("");
    zu_baseed_mergebase(edited, "");
    EXPECT_EQ(zu_base_getnblight(edited), 1) << "cancelled";
    zu_baseed_mergebase(edited, "missing.bse");
    EXPECT_EQ(zu_base_getnblight(edited), 1);
    zu_winbox_pushanswer("other.bse");
    zu_baseed_mergebase(edited, "");
    EXPECT_NE(zu_base_getnamedlight(edited, "sun"), nullptr);
    EXPECT_NE(zu_base_getnamedlight(edited, "lamp"), nullptr);
    EXPECT_STREQ(zu_base_getname(edited), "mine");
    EXPECT_STREQ(ptr_tbaseed.basefile, "") << "merging does not change the edited file";
}

// Name, field, program, helper model ----------------------------------------------------------------

TEST_F(BaseedBaseTest, SetNameTakesTheDialogsTextUpTo64Characters)
{
    edited = level("old");
    zu_winbox_pushanswer("Castle");
    zu_baseed_setbasename(edited);
    EXPECT_STREQ(zu_base_getname(edited), "Castle");
    std::string longname(100, 'k');
    zu_winbox_pushanswer(longname.c_str());
    zu_baseed_setbasename(edited);
    EXPECT_EQ(std::string(zu_base_getname(edited)), longname.substr(0, 64));
}

// The field editor's answer is stored; an empty field leaves the base
// without one, freed once (not by the editor and again by the base).
TEST_F(BaseedBaseTest, EditedFieldIsStoredAndAnEmptyOneDropped)
{
    // Without the toolkit's windows the editor hands the field back as it
    // is.
    edited = level("b");
    zu_baseed_editbasefield(edited);
    EXPECT_EQ(zu_base_getfield(edited), nullptr) << "no field: a new empty one is dropped again";

    zu_base_setfield(edited, zu_field_new());
    zu_baseed_editbasefield(edited);
    EXPECT_EQ(zu_base_getfield(edited), nullptr);

    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "music", "drums", "");
    zu_base_setfield(edited, field);
    zu_baseed_editbasefield(edited);
    EXPECT_EQ(zu_base_getfield(edited), field);
}

TEST_F(BaseedBaseTest, InsertWxzReplacesTheProgramOnlyOnceTheFileIsRead)
{
    edited = level("b");
    const char text[] = "old program";
    zu_base_setwxz(edited, (int)sizeof text, static_cast<uint8_t *>(zu_mem_copyalloc(text, (int)sizeof text)));
    auto program = [&] {
        int size = 0;
        uint8_t *bytesheld = nullptr;
        zu_base_getwxz(edited, &size, &bytesheld);
        return std::string(reinterpret_cast<char *>(bytesheld), (size_t)size);
    };
    for (const char *answer : {"", "missing.wxz"}) {
        zu_winbox_pushanswer(answer);
        zu_baseed_insertwxz(edited);
        EXPECT_EQ(program(), std::string(text, sizeof text)) << answer;
    }
    writefile("new.wxz", "new packed program");
    zu_winbox_pushanswer("new.wxz");
    zu_baseed_insertwxz(edited);
    EXPECT_EQ(program(), "new packed program");
}

TEST_F(BaseedBaseTest, HelperModelLoadsFromTheChosenScene)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "helper");
    zu_scn3d_insertobj3d(scene, "marker", 0, 0, 0);
    ASSERT_EQ(zu_scn3d_save(scene, "helper.scn"), 0);
    zu_scn3d_free(scene);
    zu_winbox_pushanswer("helper.scn");
    zu_baseed_loadhelpermodel();
    ASSERT_NE(zu_baseed_gethelpermodel(), nullptr);
    EXPECT_STREQ(zu_scn3d_getname(zu_baseed_gethelpermodel()), "helper");
    // The next choice replaces it; a cancel leaves none.
    zu_winbox_pushanswer("");
    zu_baseed_loadhelpermodel();
    EXPECT_EQ(zu_baseed_gethelpermodel(), nullptr);
}

// Import from a scene --------------------------------------------------------------------------------

// An object with its pivot at pos, a box lo..hi around the pivot, face 0
// coloured rgb.
void object(zu_tscn3d *scene, const char *name, std::array<float, 3> pos, std::array<float, 3> lo,
            std::array<float, 3> hi, int r = 0, int g = 0, int b = 0)
{
    int i = zu_scn3d_getnbobj3d(scene);
    zu_scn3d_insertobj3d(scene, name, pos[0], pos[1], pos[2]);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
    for (int k = 0; k < 8; k++)
        zu_obj3d_insertpoint(o, (k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]);
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_insertface(o, 4, 5, 6);
    zu_obj3d_setfacecolor(o, 0, 0, 255, r, g, b);
    zu_obj3d_makesphere(o);
}

TEST_F(BaseedBaseTest, SceneObjectNamesBecomeBaseObjects)
{
    edited = level("b");
    zu_base_insertlight(edited, "Torch");
    zu_tscn3d *scene = zu_scn3d_new();
    object(scene, "light_torch", {10, 20, 30}, {-3, -4, 0}, {3, 4, 0}, 200, 100, 50);
    object(scene, "light_ambient", {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 1, 2, 3);
    object(scene, "Light_Ambient2", {0, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "Actor-guard1-soldier", {5, 6, 7}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "actor-guard-SOLDIER", {8, 9, 10}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "Actor-ghost-wraith", {1, 1, 1}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "path-patrol-3", {40, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "PATH-patrol-1", {41, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "path-patrol-x", {42, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "pathfind-nav-gate", {0, 0, 50}, {-6, -8, 0}, {6, 8, 0});
    object(scene, "pathfind-nav-GATE", {0, 0, 60}, {-6, -8, 0}, {6, 8, 0});
    object(scene, "eventbox_door", {0, 0, 0}, {0, -10, -20}, {100, 10, 20});
    object(scene, "wall", {0, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    ASSERT_EQ(zu_scn3d_save(scene, "authored.scn"), 0);
    zu_scn3d_free(scene);
    zu_winbox_pushanswer("authored.scn");
    zu_baseed_importassetfromscn3d(edited, nullptr);

    // Lights: Torch updated in place (case ignored), two new ambient ones.
    ASSERT_EQ(zu_base_getnblight(edited), 4);
    zu_tlight *torch = zu_base_getnamedlight(edited, "torch");
    ASSERT_EQ(torch, zu_base_getindexedlight(edited, 1));
    EXPECT_EQ(torch->firstpos[0] + torch->firstpos[1] + torch->firstpos[2], 60.0f);
    EXPECT_EQ(zu_light_getradius(torch), 5.0f);
    EXPECT_EQ(torch->color[0], 200);
    EXPECT_EQ(torch->color[1], 100);
    EXPECT_EQ(torch->color[2], 50);
    for (const char *name : {"ambient", "Ambient2"}) {
        zu_tlight *l = zu_base_getnamedlight(edited, name);
        ASSERT_NE(l, nullptr) << name;
        EXPECT_STREQ(zu_light_getname(l), name);
        EXPECT_NE(zu_light_isactor(l), 0) << name;
        EXPECT_NE(zu_light_isambient(l), 0) << name;
    }
    EXPECT_EQ(zu_light_isactor(torch), 0) << "an existing light keeps its flags";

    // Actors: guard1 new, guard moved; ghost's model is not there.
    ASSERT_EQ(zu_base_getnbactor(edited), 2);
    zu_tactor *guard1 = zu_base_getnamedactor(edited, "guard1");
    ASSERT_NE(guard1, nullptr);
    EXPECT_EQ(zu_actor_getmodelindex(guard1), 0);
    EXPECT_EQ(guard1->firstpos[0] + guard1->firstpos[1] + guard1->firstpos[2], 18.0f);
    zu_tactor *guard = zu_base_getnamedactor(edited, "guard");
    EXPECT_EQ(guard->firstpos[0], 8.0f);
    EXPECT_EQ(zu_base_getnamedactor(edited, "ghost"), nullptr);

    // Path patrol: four keys, 1 and 3 set; a key that is no number skipped.
    zu_tpath *patrol = zu_base_getnamedpath(edited, "patrol");
    ASSERT_NE(patrol, nullptr);
    ASSERT_EQ(zu_path_getnbkey(patrol), 4);
    std::vector<float> keyx;
    for (int k = 0; k < 4; k++) {
        float x = -1, y = -1, z = -1;
        int ax = -1, ay = -1, az = -1;
        zu_path_getkey(patrol, k, &x, &y, &z, &ax, &ay, &az);
        keyx.push_back(x);
        EXPECT_EQ(ax | ay | az, 0);
    }
    EXPECT_EQ(keyx, (std::vector<float>{0, 41, 0, 40}));

    // Graph nav: the node gate, once, at the later object with its radius.
    zu_tpathfind *nav = zu_base_getnamedpathfind(edited, "nav");
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(zu_pathfind_getnbnode(nav), 1);
    EXPECT_STREQ(zu_pathfind_getnodename(nav, 0), "gate");
    float x = 0, y = 0, z = 0;
    zu_pathfind_getnodepos(nav, 0, &x, &y, &z);
    EXPECT_EQ(z, 60.0f);
    EXPECT_EQ(zu_pathfind_getnoderadius(nav, 0), 10.0f);

    // Event box door: centre x 50, half size 50.
    zu_teventbox *door = zu_base_getnamedeventbox(edited, "door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->firstpos[0], 50.0f);
    EXPECT_EQ(door->firstpos[1], 0.0f);
    float sx = 0, sy = 0, sz = 0;
    zu_eventbox_getsize(door, &sx, &sy, &sz);
    EXPECT_EQ(sx, 50.0f);
    EXPECT_EQ(sy, 10.0f);
    EXPECT_EQ(sz, 20.0f);
}

// A key number beyond what a path may hold is refused with a red line
// instead of appending keys until memory runs out; the scene handed over
// is freed either way.
TEST_F(BaseedBaseTest, PathKeysBeyondTheBoundAreSkipped)
{
    edited = level("b");
    const std::string bound = std::to_string(ZU_BASEED_MAXPATHKEY);
    const std::string over = std::to_string(ZU_BASEED_MAXPATHKEY + 1);
    zu_tscn3d *scene = zu_scn3d_new();
    object(scene, ("path-far-" + over).c_str(), {1, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "path-far-99999999999999999999", {2, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    object(scene, "path-far-4294967297", {3, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    zu_winbox_printconsol("-");
    zu_baseed_importassetfromscn3d(edited, scene);
    EXPECT_EQ(zu_base_getnamedpath(edited, "far"), nullptr) << "nothing made for a refused key";
    int reds = 0;
    // Each long line wraps once on the console.
    for (const std::string &l : zu_test_consollines(6))
        reds += l.find("path-far") != std::string::npos;
    EXPECT_EQ(reds, 3);

    scene = zu_scn3d_new();
    object(scene, ("path-far-" + bound).c_str(), {4, 0, 0}, {-1, 0, 0}, {1, 0, 0});
    zu_baseed_importassetfromscn3d(edited, scene);
    zu_tpath *far = zu_base_getnamedpath(edited, "far");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(zu_path_getnbkey(far), ZU_BASEED_MAXPATHKEY + 1);

    // Without a base the scene handed over goes too (the fixture counts).
    zu_baseed_importassetfromscn3d(nullptr, zu_scn3d_new());
}

// Optimisations -----------------------------------------------------------------------------------

TEST_F(BaseedBaseTest, TextureSizeListGivesTheLimit)
{
    struct tcase {
        const char *answer;
        int side; // of a 64 x 64 picture afterwards
    } cases[] = {{"", 64}, {"8", 8}, {"5", 64}, {"6", 32}, {"0", 64}};
    for (const tcase &c : cases) {
        edited = zu_baseed_newbase(edited);
        zu_base_insertbitmap(edited, zu_bitmap_create("sky", 64, 64, 16));
        zu_winbox_pushanswer(c.answer);
        if (c.answer[0] != 0) zu_winbox_pushanswer("256");
        zu_baseed_optimizetexture(edited);
        zu_tbitmap *sky = zu_base_getindexedbitmap(edited, 0);
        EXPECT_EQ(zu_bitmap_getsizex(sky), c.side) << "choice " << c.answer;
        EXPECT_EQ(zu_bitmap_getsizey(sky), c.side) << "choice " << c.answer;
    }
}

// The chosen row of the kind list is the batch kind; a cancel changes
// nothing, "None" drops the batches.
TEST_F(BaseedBaseTest, GeometryKindListBuildsTheModelsBatches)
{
    edited = level("b");
    zu_testlevel::animate(edited, 0, {2});
    zu_tscn3d *body = zu_skin_getscn3d(zu_model_getskin(zu_base_getindexedmodel(edited, 0)), 0);
    ASSERT_NE(body, nullptr);
    struct tcase {
        const char *answer;
        bool batches;
    } cases[] = {{"", false}, {"1", true}, {"", true}, {"4", true}, {"0", false}};
    for (const tcase &c : cases) {
        zu_winbox_pushanswer(c.answer);
        zu_baseed_generategeom(edited);
        EXPECT_EQ(zu_scn3d_getgeom(body) != nullptr, c.batches) << "choice " << c.answer;
    }
}

// The dialog's frame count is the minimum: longer animations are halved;
// a cancel keeps the proposed 6, and the count is held to at least 2.
TEST_F(BaseedBaseTest, AnimationOptimisationTakesTheMinimumFromTheDialog)
{
    struct tcase {
        const char *answer;
        std::vector<bool> halved; // of the animations of 4, 8 and 12 frames
    } cases[] = {{"", {false, true, true}}, {"10", {false, false, true}}, {"1", {true, true, true}}};
    for (const tcase &c : cases) {
        edited = zu_baseed_newbase(edited);
        zu_base_insertmodel(edited, "walker");
        zu_tskin *skin = zu_model_getskin(zu_testlevel::animate(edited, 0, {4, 8, 12}));
        ASSERT_NE(skin, nullptr);
        std::vector<int> before;
        for (int a = 0; a < skin->nbanim; a++)
            before.push_back(skin->anim[a].size);
        zu_winbox_pushanswer(c.answer);
        zu_baseed_optimizeanim(edited);
        std::vector<bool> halved;
        for (int a = 0; a < skin->nbanim; a++)
            halved.push_back(skin->anim[a].size < before[(size_t)a]);
        EXPECT_EQ(halved, c.halved) << "answer " << c.answer;
    }
}

} // namespace
