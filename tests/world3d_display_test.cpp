// World display: the camera, frame nesting and the portal walk on small
// built levels (rooms in a row, an L-shaped corridor, two doors into one
// room), the lights of the last frame's sectors, and the walk's image
// against drawing every sector.
#include "zu_testrecorder.h"
#include "zu_testrooms.h"

#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zu_testrooms;

class World3dDisplayTest : public ZuRecorderTest {
  protected:
    zu_tworld3d *world = nullptr;
    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        install(0, 4000);
    }
    void TearDown() override
    {
        release();
        ZuRecorderTest::TearDown();
    }
    void use(zu_tworld3d *w)
    {
        release();
        world = w;
        zu_world3d_install(world);
        zu_world3d_installmaterial3d(world);
    }
    void release()
    {
        if (world == nullptr) return;
        zu_world3d_uninstallmaterial3d(world);
        zu_world3d_uninstall(world);
        zu_world3d_free(world);
        world = nullptr;
    }
    // One frame from the camera; the polygons drawn.
    std::vector<tpolygonseen> look(float x, float y, float z, int ax = 0, int ay = 0, int az = 0)
    {
        zu_world3d_setcamera(world, x, y, z, ax, ay, az);
        return frame([&] {
            zu_world3d_startdisplay(world, 0);
            zu_world3d_enddisplay(world, 1);
        });
    }
    std::set<int> withflag(int flag)
    {
        std::set<int> s;
        for (int i = 0; i < zu_world3d_getnbsector(world); i++)
            if (sectorflags(world, i) & flag) s.insert(i);
        return s;
    }
    std::set<int> rendered() { return withflag(ZU_WORLD3D_SECTORRENDERED); }
    std::set<int> visited() { return withflag(ZU_WORLD3D_SECTORVISITED); }
};

// The two-doors level: room 0 opens into rooms 1 and 2 side by side,
// and both open into room 3 behind them.
tlevel diamond()
{
    tlevel l;
    l.rooms = {{0, 0, 0, 100, {250, 40, 40}, {0, 30, -30}},
               {-100, 0, -200, 100, {40, 250, 40}, {-10, 0, -30}},
               {100, 0, -200, 100, {40, 40, 250}, {10, 0, -30}},
               {0, 0, -400, 100, {250, 250, 40}, {0, 0, -30}}};
    l.doors = {{0, 1, -50, 0, -100, 25, 2},
               {0, 2, 50, 0, -100, 25, 2},
               {1, 3, -50, 0, -300, 25, 2},
               {2, 3, 50, 0, -300, 25, 2}};
    return l;
}

// An L-shaped corridor: two rooms ahead, then two to the left of the
// second, the last out of sight from the first room.
tlevel lcorridor()
{
    tlevel l = row(2);
    l.rooms.push_back({-200, 0, -200, 100, {40, 40, 250}, {0, 20, 0}});
    l.rooms.push_back({-400, 0, -200, 100, {250, 250, 40}, {0, 20, 0}});
    l.doors.push_back({1, 2, -100, 0, -200, 30, 0});
    l.doors.push_back({2, 3, -300, 0, -200, 30, 0});
    return l;
}

TEST_F(World3dDisplayTest, RowOfRoomsIsDrawnThroughEveryDoorInTurn)
{
    use(build(row(4)));
    look(0, 0, 60);
    EXPECT_EQ(zu_world3d_getcurrentsector(world), 0);
    EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2, 3}));
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(portal(world, k, k + 1)->flags & ZU_WORLD3D_PORTALCROSSED, ZU_WORLD3D_PORTALCROSSED) << k;
        EXPECT_EQ(portal(world, k + 1, k)->flags & ZU_WORLD3D_PORTALCROSSED, 0) << k;
    }
    // Each room is clipped to the sphere of the door it was entered by;
    // the camera's room has no window.
    float x, y, z, r;
    zu_world3d_getsectorlastportalparam(world, 0, &x, &y, &z, &r);
    EXPECT_EQ(r, 0.0f);
    for (int k = 1; k < 4; k++) {
        zu_tobj3d *door = portalobject(world, k - 1, k);
        zu_world3d_getsectorlastportalparam(world, k, &x, &y, &z, &r);
        EXPECT_FLOAT_EQ(z, door->pos[2] + door->spherepos[2]) << k;
        EXPECT_FLOAT_EQ(r, door->sphere) << k;
        EXPECT_TRUE(
            zu_scn3d_getnamedobj3d(zu_world3d_getindexedsector(world, k)->scene.get(), thingname(k).c_str())->flags &
            ZU_OBJ3D_DISPLAY)
            << k;
    }
}

// What the walk reaches from the first room of four in a row, one
// change made before the frame.
TEST_F(World3dDisplayTest, WalkFollowsTheLockedHiddenAndNoSubSectorRules)
{
    struct tcase {
        const char *name;
        std::function<void(zu_tworld3d *)> change;
        int ay; // camera turn
        std::set<int> rendered, visited;
    };
    const std::vector<tcase> cases = {
        {"open", [](zu_tworld3d *) {}, 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        // The door behind the camera is not seen: its room is visited only.
        {"facing away", [](zu_tworld3d *) {}, 4096, {0}, {0, 1}},
        {"first door locked",
         [](zu_tworld3d *w) { zu_world3d_lockportal(w, 0, portalindex(w, 0, 1)); },
         0,
         {0},
         {0, 1}},
        {"second door locked",
         [](zu_tworld3d *w) { zu_world3d_lockportal(w, 1, portalindex(w, 1, 2)); },
         0,
         {0, 1},
         {0, 1, 2}},
        // A hidden door is crossed blind, and the walk goes no deeper.
        {"first door hidden", [](zu_tworld3d *w) { zu_obj3d_hide(portalobject(w, 0, 1)); }, 0, {0, 1}, {0, 1}},
        {"no sub-sector", [](zu_tworld3d *w) { zu_world3d_setflagnosubsector(w, 1); }, 0, {0, 1}, {0, 1}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        use(build(row(4)));
        c.change(world);
        look(0, 0, 60, 0, c.ay, 0);
        EXPECT_EQ(rendered(), c.rendered);
        EXPECT_EQ(visited(), c.visited);
    }
    // The room behind a hidden door is drawn whole, without a window.
    use(build(row(4)));
    zu_obj3d_hide(portalobject(world, 0, 1));
    look(0, 0, 60);
    EXPECT_EQ(zu_world3d_getindexedsector(world, 1)->window[3], 0.0f);
}

TEST_F(World3dDisplayTest, TwoDoorsIntoOneRoomDrawItOnce)
{
    use(build(diamond()));
    look(0, 0, 60);
    EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2, 3}));
    // Room 3 came through the door of room 1, met first; room 2's door
    // into it only marked it.
    EXPECT_EQ(portal(world, 1, 3)->flags & ZU_WORLD3D_PORTALCROSSED, ZU_WORLD3D_PORTALCROSSED);
    EXPECT_EQ(portal(world, 2, 3)->flags & ZU_WORLD3D_PORTALCROSSED, 0);
    zu_tobj3d *door = portalobject(world, 1, 3);
    EXPECT_FLOAT_EQ(zu_world3d_getindexedsector(world, 3)->window[0], door->pos[0] + door->spherepos[0]);
}

// A camera nearer to a door's centre than the square root of its radius
// sees the room behind it without a window.
TEST_F(World3dDisplayTest, DoorAtTheCameraOpensWithoutWindow)
{
    use(build(row(3)));
    zu_tobj3d *door = portalobject(world, 0, 1);
    float z = door->pos[2] + door->spherepos[2] + 0.5f * std::sqrt(door->sphere);
    look(0, 0, z);
    EXPECT_EQ(zu_world3d_getcurrentsector(world), 0);
    EXPECT_TRUE(rendered().count(1));
    EXPECT_EQ(zu_world3d_getindexedsector(world, 1)->window[3], 0.0f);
}

TEST_F(World3dDisplayTest, CameraOutsideEverySectorDrawsThemAll)
{
    use(build(lcorridor()));
    look(5000, 0, 5000);
    EXPECT_EQ(zu_world3d_getcurrentsector(world), -1);
    EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(visited(), (std::set<int>{0, 1, 2, 3}));
    // A lone room without portals draws itself alone.
    use(build(row(1)));
    look(0, 0, 60);
    EXPECT_EQ(rendered(), (std::set<int>{0}));
}

// Along a path through the L-shaped corridor, the sectors the walk draws
// are always among those the whole-world path draws, and the room round
// the corner is reached only once its door is in sight.
TEST_F(World3dDisplayTest, WalkDrawsASubsetOfTheWholeWorld)
{
    use(build(lcorridor()));
    struct tstop {
        float z;
        int ay;
        int sector;
        int corner; // room 2 drawn (-1: either)
    };
    const tstop path[] = {{80, 4096, 0, 0}, {60, 0, 0, -1}, {-200, 6144, 1, 1}, {-200, 2048, 1, 0}};
    for (const tstop &p : path) {
        SCOPED_TRACE(std::to_string(p.z) + " turned " + std::to_string(p.ay));
        std::vector<tpolygonseen> walked = look(0, 0, p.z, 0, p.ay, 0);
        EXPECT_EQ(zu_world3d_getcurrentsector(world), p.sector);
        std::set<int> portalset = rendered();
        EXPECT_TRUE(portalset.count(p.sector));
        if (p.corner >= 0) {
            EXPECT_EQ((int)portalset.count(2), p.corner);
        }
        world->camerasector = -1;
        std::vector<tpolygonseen> all = frame([&] {
            zu_world3d_startdisplay(world, 0);
            zu_world3d_enddisplay(world, 1);
        });
        EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2, 3}));
        for (int s : portalset)
            EXPECT_TRUE(rendered().count(s));
        EXPECT_LE(walked.size(), all.size());
    }
}

// Rooms in a row with no walls: what the walk draws through the doors is
// what drawing every room draws, polygon for polygon.
TEST_F(World3dDisplayTest, OpenRowLooksTheSameThroughTheDoors)
{
    use(build(row(4)));
    auto key = [](const std::vector<tpolygonseen> &v) {
        std::vector<std::vector<float>> k;
        for (const tpolygonseen &p : v) {
            std::vector<float> q = {(float)p.mode};
            for (const tvertexseen &x : p.vertices)
                q.insert(q.end(), {x.x, x.y, x.z, x.red, x.green, x.blue});
            k.push_back(q);
        }
        std::sort(k.begin(), k.end());
        return k;
    };
    for (float x : {0.0f, 10.0f, -12.0f}) {
        SCOPED_TRACE(x);
        std::vector<tpolygonseen> walked = look(x, 5, 60);
        ASSERT_EQ(rendered(), (std::set<int>{0, 1, 2, 3}));
        world->camerasector = -1;
        std::vector<tpolygonseen> all = frame([&] {
            zu_world3d_startdisplay(world, 0);
            zu_world3d_enddisplay(world, 1);
        });
        EXPECT_GE(walked.size(), 4u);
        EXPECT_EQ(key(walked), key(all));
    }
}

TEST_F(World3dDisplayTest, OnlyTheOutermostFrameOpensClosesAndDraws)
{
    use(build(row(3)));
    zu_world3d_setcamera(world, 0, 0, 60, 0, 0, 0);
    zu_world3d_startdisplay(world, 7);
    EXPECT_EQ(ptr_teng3d.nesting, 1);
    zu_world3d_startdisplay(world, 9);
    EXPECT_EQ(ptr_teng3d.nesting, 1);
    EXPECT_EQ(world->counter, 9);
    zu_world3d_enddisplay(world, 1);
    EXPECT_EQ(ptr_teng3d.nesting, 1);
    EXPECT_EQ(rendered(), (std::set<int>{}));
    zu_world3d_enddisplay(world, 1);
    EXPECT_EQ(ptr_teng3d.nesting, 0);
    EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(zu_world3d_getindexedsector(world, 0)->scene->count, 9);

    // Closing without drawing leaves the last frame's flags.
    zu_world3d_setcamera(world, 0, 0, 60, 0, 4096, 0);
    zu_world3d_startdisplay(world, 0);
    zu_world3d_enddisplay(world, 0);
    EXPECT_EQ(ptr_teng3d.nesting, 0);
    EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2}));

    // One close too many is reported and changes nothing.
    zu_winbox_printconsol("-");
    zu_world3d_enddisplay(world, 1);
    EXPECT_EQ(world->displaynesting, 0);
    EXPECT_EQ(ptr_teng3d.nesting, 0);
    EXPECT_EQ(rendered(), (std::set<int>{0, 1, 2}));
    auto lines = zu_test_consollines(5);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[3].rfind("Message: Error, zu_world3d::startdisplay() was not called!", 0), 0u) << lines[3];
}

TEST_F(World3dDisplayTest, CameraKeepsAnglesInOneTurnAndFindsItsSector)
{
    use(build(row(3)));
    const bool profiled = ptr_tprofile.element != nullptr;
    if (!profiled) zu_profile_install();
    const int enabled = zu_profile_isenabled();
    zu_profile_enable();
    zu_teng3dmatrix turned, straight;
    zu_world3d_setcamera(world, 0, 0, -230, 8192 + 100, -1, 3 * 8192);
    memcpy(&turned, zu_world3d_getmatrix(world), sizeof turned);
    float x, y, z;
    int ax, ay, az;
    zu_world3d_getcamera(world, &x, &y, &z, &ax, &ay, &az);
    EXPECT_EQ(std::vector<int>({ax, ay, az}), std::vector<int>({100, 8191, 0}));
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({0, 0, -230}));
    EXPECT_EQ(zu_world3d_getcurrentsector(world), 1);
    ASSERT_GT(ptr_tprofile.nbelement, ZU_PROFILE_CAMPOS);
    EXPECT_STREQ(ptr_tprofile.element[ZU_PROFILE_CAMPOS].string, "px=0 py=0 pz=-230 ax=8292 ay=-1 az=24576");
    EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_SECTOR].value, 1);
    if (!enabled) zu_profile_disable();
    if (!profiled) zu_profile_uninstall();
    zu_world3d_setcamera(world, 0, 0, -230, 100, 8191, 0);
    memcpy(&straight, zu_world3d_getmatrix(world), sizeof straight);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(turned.cell[i], straight.cell[i]) << i;
    // The matrix is the scene camera's.
    zu_teng3dmatrix scene;
    zu_scn3d_cameramatrix(&scene, 100, 8191, 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(scene.cell[i], straight.cell[i]) << i;
    zu_world3d_getcamera(nullptr, &x, &y, &z, &ax, &ay, &az);
    EXPECT_EQ(std::vector<int>({ax, ay, az}), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(zu_world3d_getmatrix(nullptr), nullptr);
}

// A light reaches the sectors the last frame rendered, and only those.
TEST_F(World3dDisplayTest, LightsReachTheSectorsOfTheLastFrame)
{
    use(build(row(4)));
    zu_world3d_lockportal(world, 1, portalindex(world, 1, 2));
    look(0, 0, 60);
    ASSERT_EQ(rendered(), (std::set<int>{0, 1}));
    for (bool omni : {false, true}) {
        SCOPED_TRACE(omni ? "omni" : "ambient");
        for (int k = 0; k < 4; k++) {
            zu_tobj3d *o =
                zu_scn3d_getnamedobj3d(zu_world3d_getindexedsector(world, k)->scene.get(), thingname(k).c_str());
            o->flags &= ~ZU_OBJ3D_DYNAMICLIGHTSET;
        }
        if (omni)
            zu_world3d_addomni(world, 100, 100, 100, 0, 0, -300, 2000);
        else
            zu_world3d_addambient(world, 100, 100, 100, 0, 0, -300, 2000);
        for (int k = 0; k < 4; k++) {
            zu_tobj3d *o =
                zu_scn3d_getnamedobj3d(zu_world3d_getindexedsector(world, k)->scene.get(), thingname(k).c_str());
            EXPECT_EQ((o->flags & ZU_OBJ3D_DYNAMICLIGHTSET) != 0, k < 2) << k;
        }
    }
    zu_world3d_addomni(nullptr, 1, 1, 1, 0, 0, 0, 10);
}

} // namespace
