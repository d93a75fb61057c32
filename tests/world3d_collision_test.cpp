// World collision: cylinders and spheres against the sectors linked to
// the ones a query starts in, the hit sector in the collision record.
#include "zu_testrooms.h"

#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zu_testrooms;

constexpr int WALL = 4; // collision id of the obstacles

class World3dCollisionTest : public ZuScriptCallTest {
  protected:
    zu_tworld3d *world = nullptr;
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        // Four rooms in a row along -z; room k spans z -200k - 100 to
        // -200k + 100.
        world = build(row(4));
    }
    void TearDown() override
    {
        zu_world3d_free(world);
        ZuScriptCallTest::TearDown();
    }
    // A quad across the z axis at depth z, kept in the scene of sector s
    // wherever it lies; the sector's index is rebuilt.
    void obstacle(int s, float z, const char *name = "wall")
    {
        zu_tscn3d *scene = zu_world3d_getindexedsector(world, s)->scene.get();
        zu_tobj3d *o = quad(scene, name, 0, 0, z, 50, 2, ZU_RENDER_FLAT, {9, 9, 9});
        zu_obj3d_setcollisionid(o, WALL);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
        // Below the room's volume, which alone finds a point's room.
        zu_scn3d_linkobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1, objectindex(scene, roomname(s)));
        relink();
    }
    // The index rebuilt sorts the objects: portals are found again by name.
    void relink()
    {
        zu_world3d_insertoctree(world);
        for (int s = 0; s < zu_world3d_getnbsector(world); s++) {
            zu_tworld3dsector *c = zu_world3d_getindexedsector(world, s);
            for (int i = 0; i < c->nbportal; i++)
                c->portal[i].object = objectindex(c->scene.get(), portalname(s, c->portal[i].link));
        }
    }
    int cylinder(float z0, float z1, float radius, float &end, float n[3])
    {
        float x = 0, y = 0;
        end = z1;
        return zu_world3d_testcol3dcylinder(world, WALL, 0, 0, z0, radius, &x, &y, &end, &n[0], &n[1], &n[2]);
    }
};

// A movement is tested against its start and end sectors and their
// neighbours; an obstacle kept by a sector two doors away from both is
// never seen, wherever it lies.
TEST_F(World3dCollisionTest, OnlyLinkedSectorsAreTested)
{
    struct tcase {
        const char *name;
        int holder; // the sector whose scene keeps the obstacle
        float z0, z1;
        int hit;
    };
    // The obstacle lies at z = 0 in room 0's space.
    const tcase cases[] = {
        {"own room", 0, 50, -50, 1},
        {"neighbour", 1, 50, -50, 1},
        {"two doors away", 2, 50, -50, 0},
        {"two doors from the start, next to the end", 2, 50, -250, 1},
        {"three doors away from both", 3, 50, -50, 0},
        {"start outside every room", 3, 500, -50, 1},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_world3d_free(world);
        world = build(row(4));
        obstacle(c.holder, 0);
        float end, n[3] = {7, 7, 7};
        ptr_teng3dcol3dinfo = {};
        EXPECT_EQ(cylinder(c.z0, c.z1, 0, end, n), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(end, 0.0f);
            EXPECT_EQ(std::vector<float>({n[0], n[1], n[2]}), std::vector<float>({0, 0, 1}));
            EXPECT_EQ(ptr_teng3dcol3dinfo.type, 1);
            EXPECT_EQ(ptr_teng3dcol3dinfo.sector, c.holder);
        } else {
            EXPECT_FLOAT_EQ(end, c.z1);
            EXPECT_EQ(std::vector<float>({n[0], n[1], n[2]}), std::vector<float>({0, 0, 0}));
            EXPECT_EQ(ptr_teng3dcol3dinfo.type, 0);
        }
    }
}

// Each sector's hit shortens the movement for the sectors after it; the
// last sector hit is the one reported, with its normal, pulled back by
// the radius.
TEST_F(World3dCollisionTest, LaterSectorsTestTheShortenedMovement)
{
    obstacle(0, -20, "far");
    obstacle(1, 10, "near");
    float end, n[3];
    EXPECT_EQ(cylinder(50, -90, 2, end, n), 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.sector, 1);
    EXPECT_FLOAT_EQ(ptr_teng3dcol3dinfo.posz, 10.0f);
    EXPECT_FLOAT_EQ(end, 12.0f);
    // The other way round, sector 1 finds nothing nearer.
    zu_world3d_free(world);
    world = build(row(4));
    obstacle(0, 10, "near");
    obstacle(1, -20, "far");
    EXPECT_EQ(cylinder(50, -90, 0, end, n), 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.sector, 0);
    EXPECT_FLOAT_EQ(end, 10.0f);
}

TEST_F(World3dCollisionTest, SpherePushedOutAcrossSectors)
{
    obstacle(1, 0);
    float x, y, z, n[3];
    ptr_teng3dcol3dinfo = {};
    EXPECT_EQ(zu_world3d_testcol3dsphere(world, WALL, 0, 0, 3, 10, &x, &y, &z, &n[0], &n[1], &n[2]), 1);
    EXPECT_FLOAT_EQ(z, 10.0f);
    EXPECT_EQ(std::vector<float>({n[0], n[1], n[2]}), std::vector<float>({0, 0, 1}));
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.sector, 1);
    // No hit: the sphere's own centre and a zero normal; so for a null
    // world, which still sets both.
    for (zu_tworld3d *w : {world, (zu_tworld3d *)nullptr}) {
        n[0] = n[1] = n[2] = 5;
        EXPECT_EQ(zu_world3d_testcol3dsphere(w, WALL, 0, 30, -50, 10, &x, &y, &z, &n[0], &n[1], &n[2]), 0);
        EXPECT_EQ(std::vector<float>({x, y, z, n[0], n[1], n[2]}), std::vector<float>({0, 30, -50, 0, 0, 0}));
    }
    // A null world leaves a cylinder's outputs alone.
    n[0] = 5, z = -90;
    EXPECT_EQ(zu_world3d_testcol3dcylinder(nullptr, WALL, 0, 0, 50, 0, &x, &y, &z, &n[0], &n[1], &n[2]), 0);
    EXPECT_EQ(n[0], 5.0f);
    EXPECT_EQ(z, -90.0f);
    zu_tworld3d *empty = zu_world3d_new("empty");
    EXPECT_EQ(zu_world3d_testcol3dcylinder(empty, WALL, 0, 0, 50, 0, &x, &y, &z, &n[0], &n[1], &n[2]), 0);
    EXPECT_EQ(n[0], 0.0f);
    zu_world3d_free(empty);
}

TEST_F(World3dCollisionTest, ScriptsGetTheEndPointAndNormalBack)
{
    obstacle(1, 0);
    auto setfreg = [](int n, float v) { memcpy(&ptr_twexcontainer.variable[3 * n + 1].value, &v, 4); };
    for (int n = 4; n < 10; n++)
        setfreg(n, 0);
    setfreg(6, -50);
    zu_testrun("collide", "zu_world3d_testcol3dcylinder",
               {zu_testpointer(world), zu_testint(WALL), zu_testfloat(0), zu_testfloat(0), zu_testfloat(50),
                zu_testfloat(1), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6),
                zu_testregister('f', 7), zu_testregister('f', 8), zu_testregister('f', 9)},
               zu_wextools_ginstall);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6), freg(7), freg(8), freg(9)}),
              std::vector<float>({0, 0, 1, 0, 0, 1}));
    for (const char *operation : {"zu_world3d_testcol3dcylinder", "zu_world3d_testcol3dsphere"}) {
        zu_winbox_printconsol("-");
        zu_testrun("collide", operation,
                   {zu_testpointer(nullptr), zu_testint(WALL), zu_testfloat(0), zu_testfloat(0), zu_testfloat(50),
                    zu_testfloat(1), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6),
                    zu_testregister('f', 7), zu_testregister('f', 8), zu_testregister('f', 9)},
                   zu_wextools_ginstall);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[0], "-") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_world3d\"") << operation;
    }
}

} // namespace
