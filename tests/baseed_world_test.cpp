// The base editor's world edited on its own: build from the edited scene or
// a scene file, save with the ".bak" copy, load that keeps the work on a
// cancel or a failure, conversion back to a scene, the user data merge,
// close; and the free-camera walk-throughs of a world, a scene and the
// command-line opener, flown on the manual clock until an injected Escape.
#include "zu_testbaseedscene.h"

#include "zu_base.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_wex.h"

#include <cstring>
#include <filesystem>

namespace {

class BaseedWorldTest : public ZuBaseedSceneTest {
  protected:
    // A room "sector_room" holding two crates: a world of one sector with
    // every face of the scene.
    static zu_tscn3d *room()
    {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, "room");
        zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("stone", 8, 8, 16), 0);
        zu_scn3d_createbox(scene, "sector_room", 0, 0, 0, 1000, 1000, 1000, 0, 2, 255, 100, 100, 100);
        zu_scn3d_createbox(scene, "crate", 100, 0, 0, 50, 50, 50, 0, 2, 255, 100, 100, 100);
        zu_scn3d_createbox(scene, "barrel", -200, 0, 300, 20, 80, 20, 0, 2, 255, 100, 100, 100);
        zu_scn3d_linkobj3d(scene, 1, 0);
        zu_scn3d_linkobj3d(scene, 2, 0);
        return scene;
    }
    static int worldfaces(zu_tworld3d *world)
    {
        zu_tscn3d *all = zu_world3d_converttoscn3d(world);
        int n = all != nullptr ? faces(all) : -1;
        if (all != nullptr) zu_scn3d_free(all);
        return n;
    }
    bool consolhas(const std::string &text, int lines = 4)
    {
        for (const std::string &l : zu_test_consollines(lines))
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Build from the edited scene, save as, save again over it (the old file
// copied to ".bak"), load it back and turn it into the edited scene: every
// face of the authored scene is there.
TEST_P(BaseedWorldTest, BuildSaveReloadAndBackToScene)
{
    zu_tscn3d *scene = room();
    int facecount = faces(scene);
    zu_baseed_setptrscn3d(scene);
    zu_tworld3d *old = zu_world3d_new("old");
    zu_str_copy(ptr_tbaseed.world3dfile, "old.wld");
    zu_tworld3d *world = quietly([old] { return zu_baseed_buildworld3d(old); });
    ptr_tbaseed.world3d = world;
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(zu_baseed_getptrscn3d(), nullptr) << "the scene became the world";
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "");
    EXPECT_STREQ(zu_world3d_getname(world), "room");
    EXPECT_EQ(worldfaces(world), facecount);

    answer("room.wld");
    EXPECT_EQ(zu_baseed_saveworld3d(world), 1) << "no file yet: asks as save as";
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "room.wld");
    std::string first = readfile("room.wld");
    ASSERT_FALSE(first.empty());
    zu_world3d_setname(world, "renamed");
    EXPECT_EQ(zu_baseed_saveworld3d(world), 1);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    EXPECT_EQ(readfile("room.wld.bak"), first);
    EXPECT_NE(readfile("room.wld"), first);

    answer("room.wld");
    zu_tworld3d *loaded = zu_baseed_loadworld3d(world);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, world);
    EXPECT_EQ(ptr_tbaseed.world3d, nullptr) << "the old world was freed and let go";
    ptr_tbaseed.world3d = loaded;
    EXPECT_STREQ(zu_world3d_getname(loaded), "renamed");
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "room.wld");
    EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1);

    zu_baseed_setptrscn3d(boxes(2)); // an edited scene the conversion replaces
    zu_baseed_convertworld3dtoscn3d(loaded);
    EXPECT_EQ(ptr_tbaseed.world3d, nullptr);
    ASSERT_NE(zu_baseed_getptrscn3d(), nullptr);
    EXPECT_EQ(faces(zu_baseed_getptrscn3d()), facecount);
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "room.wld");
}

// Without an edited scene build asks for a scene file: a cancel or a file
// that does not load returns the world in hand with its name; a scene file
// builds a new one.
TEST_P(BaseedWorldTest, BuildFromAFile)
{
    zu_tscn3d *scene = room();
    ASSERT_EQ(zu_scn3d_save(scene, "room.scn"), 0);
    zu_scn3d_free(scene);
    writefile("broken.scn", "not a chunk file");
    zu_tworld3d *world = zu_world3d_new("kept");
    zu_str_copy(ptr_tbaseed.world3dfile, "kept.wld");
    for (const char *a : {"", "broken.scn", "missing.scn"}) {
        answer(a);
        EXPECT_EQ(zu_baseed_buildworld3d(world), world) << a;
        EXPECT_STREQ(ptr_tbaseed.world3dfile, "kept.wld");
    }
    answer("room.scn");
    zu_tworld3d *built = quietly([world] { return zu_baseed_buildworld3d(world); });
    ptr_tbaseed.world3d = built;
    EXPECT_STREQ(zu_world3d_getname(built), "room") << "a new world (the old one's block may be reused)";
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "");
    EXPECT_EQ(zu_world3d_getnbsector(built), 1);
}

// A cancelled dialog, an unreadable file and a missing one keep the world
// and its name (the old world used to go first); the cache is on anyway.
TEST_P(BaseedWorldTest, LoadKeepsTheWorldWhenNothingWasRead)
{
    writefile("broken.wld", "garbage");
    zu_tworld3d *world = zu_world3d_new("kept");
    ptr_tbaseed.world3d = world;
    zu_str_copy(ptr_tbaseed.world3dfile, "kept.wld");
    const struct {
        const char *answer;
        bool red;
    } cases[] = {{"", false}, {"broken.wld", true}, {"missing.wld", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        zu_material3d_setcachedtexturememory(0);
        answer(c.answer);
        EXPECT_EQ(zu_baseed_loadworld3d(world), world);
        EXPECT_EQ(ptr_tbaseed.world3d, world);
        EXPECT_STREQ(zu_world3d_getname(world), "kept");
        EXPECT_STREQ(ptr_tbaseed.world3dfile, "kept.wld");
        EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1);
        bool red = false;
        if (c.red) {
            EXPECT_TRUE(consolhas(std::string("cannot read ") + c.answer)) << lastline();
            lastline(&red);
            EXPECT_TRUE(red);
        }
    }
    // A null world may load one.
    ASSERT_EQ(zu_world3d_save(world, "kept.wld", nullptr), 0);
    answer("kept.wld");
    zu_tworld3d *loaded = zu_baseed_loadworld3d(nullptr);
    ASSERT_NE(loaded, nullptr);
    zu_world3d_free(loaded);
}

// A failed write says so in red, answers -1 and keeps the remembered name
// and the old file.
TEST_P(BaseedWorldTest, SaveReportsAFailedWrite)
{
    zu_tworld3d *world = zu_world3d_new("w");
    ptr_tbaseed.world3d = world;
    answer("w.wld");
    ASSERT_EQ(zu_baseed_saveasworld3d(world), 1);
    std::string first = readfile("w.wld");
    answer("nofolder/w.wld");
    EXPECT_EQ(zu_baseed_saveasworld3d(world), -1);
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "w.wld");
    EXPECT_TRUE(consolhas("cannot write nofolder/w.wld")) << lastline();
    bool red = false;
    lastline(&red);
    EXPECT_TRUE(red);
    answer("");
    EXPECT_EQ(zu_baseed_saveasworld3d(world), 0);
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "w.wld");
    EXPECT_EQ(readfile("w.wld"), first);

    // A save over the remembered file that fails at its last step: the
    // old file stays whole beside its ".bak" copy.
    zu_world3d_setname(world, "changed");
    // The ".bak" copy is a safe save too: the second rename is the world's.
    static int renames;
    renames = 0;
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME && ++renames == 2 ? 1 : 0; };
    int result = zu_baseed_saveworld3d(world);
    zu_file_safehook = nullptr;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(readfile("w.wld"), first);
    EXPECT_EQ(readfile("w.wld.bak"), first);
    EXPECT_TRUE(consolhas("cannot write w.wld")) << lastline();
}

// The user data of another world file replaces the world's; a cancel, a
// missing file or a file that is no world change nothing.
TEST_P(BaseedWorldTest, MergeUserData)
{
    zu_tworld3d *source = zu_world3d_new("source");
    zu_world3d_setuserdata(source, 6, zu_mem_copyalloc("hello", 6));
    ASSERT_EQ(zu_world3d_save(source, "source.wld", nullptr), 0);
    zu_world3d_free(source);
    writefile("broken.wld", "garbage");

    zu_tworld3d *world = zu_world3d_new("target");
    ptr_tbaseed.world3d = world;
    zu_world3d_setuserdata(world, 3, zu_mem_copyalloc("old", 3));
    for (const char *a : {"", "missing.wld", "broken.wld"}) {
        answer(a);
        zu_baseed_mergeworld3duserdata(world);
        int size = 0;
        void *data = nullptr;
        zu_world3d_getuserdata(world, &size, &data);
        ASSERT_EQ(size, 3) << a;
        EXPECT_EQ(memcmp(data, "old", 3), 0);
    }
    answer("source.wld");
    zu_baseed_mergeworld3duserdata(world);
    int size = 0;
    void *data = nullptr;
    zu_world3d_getuserdata(world, &size, &data);
    ASSERT_EQ(size, 6);
    EXPECT_STREQ(static_cast<const char *>(data), "hello");
}

// Close turns the texture cache off and forgets the file; with no world it
// does nothing at all. A cancelled geometry list changes nothing.
TEST_P(BaseedWorldTest, CloseAndGeometryList)
{
    zu_material3d_setcachedtexturememory(1);
    EXPECT_EQ(zu_baseed_closeworld3d(nullptr), 0);
    EXPECT_EQ(zu_material3d_iscachedtexturememory(), 1);

    answer("");
    zu_tworld3d *world = zu_baseed_buildworld3d(nullptr);
    EXPECT_EQ(world, nullptr) << "no scene and a cancelled dialog";
    zu_baseed_setptrscn3d(room());
    world = quietly([] { return zu_baseed_buildworld3d(nullptr); });
    ASSERT_NE(world, nullptr);
    int flag = zu_world3d_getflagstaticgeom(world);
    zu_tscn3d *sector = zu_world3d_getindexedsector(world, 0)->scene.get();
    ASSERT_EQ(sector->geom.get(), nullptr);
    answer("");
    zu_baseed_generateworld3dgeom(world);
    EXPECT_EQ(sector->geom.get(), nullptr) << "a cancel builds nothing";
    answer("1"); // "Triangle list"
    zu_baseed_generateworld3dgeom(world);
    EXPECT_NE(sector->geom.get(), nullptr);
    EXPECT_EQ(zu_world3d_getflagstaticgeom(world), flag);
    zu_str_copy(ptr_tbaseed.world3dfile, "w.wld");
    zu_baseed_closeworld3d(world);
    EXPECT_EQ(zu_material3d_iscachedtexturememory(), 0);
    EXPECT_STREQ(ptr_tbaseed.world3dfile, "");
}

// ---- Walk-throughs ----------------------------------------------------------

// The world walk-through at 16 ms a frame: '+' makes the speed 33, a wheel
// step flies 33 units forward, '-' halves the speed; Escape ends the walk,
// which leaves the editor camera where it went.
TEST_P(BaseedWorldTest, WorldWalkThroughFliesTheEditorCamera)
{
    zu_tscn3d *scene = room();
    zu_tworld3d *world = quietly([scene] { return zu_world3d_build("room", scene); });
    ptr_tbaseed.world3d = world;
    camera(0, 0, 0);
    zu_sys_forcetimer(16.0f);
    idle(2);
    type("+");
    idle(2);
    wheel(1);
    idle(2);
    type("-");
    idle(2);
    key(0x29);
    zu_baseed_testworld3d(world);
    EXPECT_FALSE(starved());
    EXPECT_EQ(ptr_tbaseed.cameraspeed, 16.5f);
    EXPECT_EQ(ptr_tbaseed.camerapos[0], 0.0f);
    EXPECT_EQ(ptr_tbaseed.camerapos[1], 0.0f);
    EXPECT_EQ(ptr_tbaseed.camerapos[2], -33.0f);
    EXPECT_EQ(ptr_tbaseed.cameraang[0], 0);
    EXPECT_EQ(ptr_tbaseed.cameraang[1], 0);
    EXPECT_FALSE(zu_world3d_isinstalled(world)) << "torn down";
}

// With collision on ('c') the camera sphere of radius 50 is pushed out of
// a wall 20 units in front of it, in the world and in the scene.
TEST_P(BaseedWorldTest, CollisionPushesTheCameraOut)
{
    for (bool inworld : {true, false}) {
        SCOPED_TRACE(inworld ? "world" : "scene");
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, "wall");
        zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("stone", 8, 8, 16), 0);
        zu_scn3d_createbox(scene, "sector_hall", 0, 0, 0, 2000, 2000, 2000, 0, 2, 255, 100, 100, 100);
        zu_scn3d_createbox(scene, "wall", 0, 0, -30, 500, 500, 10, 0, 2, 255, 100, 100, 100);
        zu_scn3d_linkobj3d(scene, 1, 0);
        for (int i = 0; i < 2; i++)
            zu_obj3d_setcollisionid(zu_scn3d_getindexedobj3d(scene, i), 1);
        zu_tworld3d *world = inworld ? quietly([scene] { return zu_world3d_build("hall", scene); }) : nullptr;
        camera(0, 0, 0);
        zu_sys_forcetimer(16.0f);
        idle(2);
        type("c");
        idle(2);
        key(0x29);
        if (inworld) {
            zu_baseed_testworld3d(world);
            zu_world3d_free(world);
        } else {
            zu_baseed_testscn3d(scene);
            EXPECT_GT(zu_scn3d_getcount(scene), 0) << "the animation count advanced";
            EXPECT_EQ(zu_scn3d_getcount(scene) % 16, 0);
            zu_scn3d_free(scene);
        }
        EXPECT_FALSE(starved());
        EXPECT_EQ(ptr_tbaseed.camerapos[0], 0.0f);
        EXPECT_EQ(ptr_tbaseed.camerapos[1], 0.0f);
        EXPECT_NEAR(ptr_tbaseed.camerapos[2], 30.0f, 1e-3f);
    }
}

// The scene walk-through tests the speed keys against the last key: one
// '+' acts once, whatever the frames without a key that follow.
TEST_P(BaseedWorldTest, SceneWalkThroughSpeedKeys)
{
    zu_tscn3d *scene = boxes(2);
    zu_baseed_setptrscn3d(scene);
    camera(0, 0, 0);
    zu_sys_forcetimer(16.0f);
    idle(2);
    type("+");
    idle(8);
    wheel(-2);
    idle(2);
    key(0x29);
    // With a null base the fast view flies through the edited scene.
    zu_baseed_testbase(nullptr);
    EXPECT_FALSE(starved());
    EXPECT_EQ(ptr_tbaseed.cameraspeed, 33.0f);
    EXPECT_EQ(ptr_tbaseed.camerapos[2], 66.0f);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
}

// A pointer motion turns the camera through the decaying turn velocity,
// at 64 ms a frame one velocity unit per frame: one unit leaves no turn,
// twenty turn it by 16, 13, 10, 7, 5 and 3 units over six frames, and the
// other way (the shift rounds down) by 17, 14, 12, 10, 8, 7, 6, 5, 4, 3, 2.
TEST_P(BaseedWorldTest, PointerMotionTurnsWithDecay)
{
    zu_tworld3d *world = quietly([] { return zu_world3d_build("room", room()); });
    ptr_tbaseed.world3d = world;
    const struct {
        int dx, yaw;
    } cases[] = {{1, 0}, {-1, 0}, {20, -54}, {-20, 88}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dx);
        camera(0, 0, 0);
        zu_sys_forcetimer(64.0f);
        pointerturn(c.dx);
        zu_baseed_testworld3d(world);
        EXPECT_FALSE(starved());
        EXPECT_EQ(ptr_tbaseed.cameraang[1], c.yaw);
        EXPECT_EQ(ptr_tbaseed.cameraang[0], 0);
    }
}

// The fast view of a base flies the camera through its world with the edit
// mode 1 while it runs, and leaves the edit mode 0. Its collision tests the
// base's event boxes only: a wall of the world 20 units ahead does not
// push the camera.
TEST_P(BaseedWorldTest, FastViewOfABase)
{
    zu_tbase *base = zu_base_new();
    ASSERT_NE(base, nullptr);
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "wall");
    zu_scn3d_insertmaterial3d(scene, zu_bitmap_create("stone", 8, 8, 16), 0);
    zu_scn3d_createbox(scene, "sector_hall", 0, 0, 0, 2000, 2000, 2000, 0, 2, 255, 100, 100, 100);
    zu_scn3d_createbox(scene, "wall", 0, 0, -30, 500, 500, 10, 0, 2, 255, 100, 100, 100);
    zu_scn3d_linkobj3d(scene, 1, 0);
    for (int i = 0; i < 2; i++)
        zu_obj3d_setcollisionid(zu_scn3d_getindexedobj3d(scene, i), 1);
    zu_base_insertworld3d(base, quietly([scene] { return zu_world3d_build("hall", scene); }));
    camera(0, 0, 0);
    zu_sys_forcetimer(16.0f);
    int mode = -1;
    idle(2);
    step([&mode] { mode = ptr_tbaseed.editmode; });
    type("c");
    idle(2);
    wheel(1);
    idle(2);
    key(0x29);
    EXPECT_EQ(zu_baseed_testbase(base), 0);
    EXPECT_FALSE(starved());
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
    EXPECT_EQ(ptr_tbaseed.camerapos[2], -16.0f);
    zu_base_free(base);
}

// The opener flies through a world or a scene file and frees it: 1 when it
// loaded, 0 for a file that does not.
TEST_P(BaseedWorldTest, CommandLineFliesThroughWorldAndSceneFiles)
{
    zu_tscn3d *scene = room();
    ASSERT_EQ(zu_scn3d_save(scene, "room.scn"), 0);
    zu_tworld3d *world = quietly([scene] { return zu_world3d_build("room", scene); });
    ASSERT_EQ(zu_world3d_save(world, "room.wld", nullptr), 0);
    zu_world3d_free(world);
    writefile("broken.wld", "garbage");
    writefile("broken.scn", "garbage");
    const struct {
        const char *file;
        int result;
    } cases[] = {{"room.wld", 1}, {"room.scn", 1}, {"ROOM.WLD", 0}, {"broken.wld", 0}, {"broken.scn", 0}};
    std::filesystem::copy_file("room.wld", "Room2.WLD");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        camera(0, 0, 0);
        zu_sys_forcetimer(16.0f);
        if (c.result == 1) {
            idle(2);
            wheel(1);
            idle(2);
            key(0x29);
        }
        EXPECT_EQ(zu_velkoran_command(c.file), c.result);
        EXPECT_EQ(ptr_tbaseed.camerapos[2], c.result == 1 ? -16.0f : 0.0f);
        EXPECT_FALSE(starved());
    }
    // The extension in capitals is a world file too.
    idle(2);
    key(0x29);
    EXPECT_EQ(zu_velkoran_command("Room2.WLD"), 1);
}

// From a script, load hands back the new world as a record; a null world
// is reported with the module's file and nothing is asked.
TEST_P(BaseedWorldTest, LoadBindingAnswersTheNewWorld)
{
    zu_tworld3d *saved = zu_world3d_new("saved");
    ASSERT_EQ(zu_world3d_save(saved, "saved.wld", nullptr), 0);
    zu_world3d_free(saved);
    zu_tworld3d *world = zu_world3d_new("old");
    answer("saved.wld");
    zu_twex *c = zu_testcall("Baseed", "zu_baseed_loadworld3d", {zu_testpointer(world)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    auto *loaded = static_cast<zu_tworld3d *>(zu_wex_getvariablearesult());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(zu_world3d_getname(loaded), "saved");
    ptr_tbaseed.world3d = loaded;
    zu_wex_free(c);

    answer("saved.wld");
    c = zu_testcall("Baseed", "zu_baseed_loadworld3d", {zu_testpointer(nullptr)});
    zu_baseed_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), nullptr);
    EXPECT_TRUE(consolhas("sources/zu_baseed", 6)) << lastline();
    EXPECT_EQ(zu_winbox_getnbanswer(), 1) << "the dialog was not shown";
    zu_wex_free(c);
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedWorldTest, ZU_BASEED_TEST_SIZE);

} // namespace
