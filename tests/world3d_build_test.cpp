// Worlds built from one authored scene by the names of its objects:
// sectors from "sector_" roots with their descendants, stray roots joined
// to a sector, occluders from markers, portals paired across sectors, the
// "sector_null" fallback and the light markers dropped.
#include "zu_testworld3d.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace zu_testworld3d;

namespace {

// Builds worlds from small scenes of named boxes and checks how the objects are sorted into
// sectors, occluders and portals. A test starts from authored, adds boxes, links children to
// parents where needed and passes the scene to zu_world3d_build, which takes it over: the tests
// free just the world afterwards. The fixture keeps a count of used memory blocks, and nothinglost
// compares against it to show that scene and world are both gone.
class World3dBuildTest : public ZuDriverTest {
  protected:
    int baseline = 0;
    void SetUp() override
    {
        zu_mem_nofreelist();
        ZuDriverTest::SetUp();
        // Read after the base setup, so blocks held by the driver itself belong to the baseline
        // and are not taken for losses.
        baseline = zu_lowmem_getnbusedblock();
    }
    bool nothinglost() { return zu_lowmem_getnbusedblock() == baseline; }
};

zu_tscn3d *authored()
{
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_setname(s, "level");
    // The bitmap goes with the scene: no test frees it, yet the block count returns to the
    // baseline once the world is freed.
    zu_scn3d_insertmaterial3d(s, zu_bitmap_create("stone", 8, 8, 16), 0);
    return s;
}

// Linking takes object indices, so the names are looked up afresh for each call; both objects must
// already be in the scene.
void link(zu_tscn3d *s, const char *child, const char *parent)
{
    zu_scn3d_linkobj3d(s, zu_scn3d_getobj3dindex(s, zu_scn3d_getnamedobj3d(s, child)),
                       zu_scn3d_getobj3dindex(s, zu_scn3d_getnamedobj3d(s, parent)));
}

// The sector whose scene holds an object of that name; -1 for none.
int sectorof(zu_tworld3d *w, const char *name)
{
    for (int i = 0; i < zu_world3d_getnbsector(w); i++)
        if (zu_scn3d_getnamedobj3d(zu_world3d_getindexedsector(w, i)->scene.get(), name) != nullptr) return i;
    return -1;
}

TEST_F(World3dBuildTest, SceneWithoutSectorObjectsBecomesOneSectorNull)
{
    zu_tscn3d *s = authored();
    addbox(s, "crate", 10, 0, 0, 1);
    addbox(s, "barrel", -10, 4, 0, 2);
    float cx, cy, cz, r;
    // Measured before the build takes the scene over; the generated cube is compared with this
    // sphere below.
    zu_scn3d_calculatesphere(s, &cx, &cy, &cz, &r);
    zu_tworld3d *w = zu_world3d_build("level", s);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(zu_world3d_getname(w), "level");
    ASSERT_EQ(zu_world3d_getnbsector(w), 1);
    zu_tscn3d *sector = zu_world3d_getindexedsector(w, 0)->scene.get();
    EXPECT_STREQ(sector->name, "sector_null");
    zu_tobj3d *cube = zu_scn3d_getnamedobj3d(sector, "sector_null");
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(zu_obj3d_ishided(cube));
    EXPECT_EQ(cube->nbface, 6);
    EXPECT_FLOAT_EQ(cube->pos[0], cx);
    EXPECT_FLOAT_EQ(cube->pos[1], cy);
    float box[6];
    zu_obj3d_calculatebox(cube, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    // The cube reaches r to either side of its centre, so its edge is the sphere's diameter.
    EXPECT_FLOAT_EQ(box[1] - box[0], 2 * r);
    // The cube is the one root left: crate and barrel were roots and now hang below it.
    EXPECT_EQ(zu_scn3d_getnbparentobj3d(sector), 1);
    int ci = zu_scn3d_getobj3dindex(sector, cube);
    for (const char *n : {"crate", "barrel"})
        EXPECT_EQ(zu_scn3d_isparentobj3d(sector, zu_scn3d_getobj3dindex(sector, zu_scn3d_getnamedobj3d(sector, n)), ci),
                  1)
            << n;
    // Its hull finds the sector of the scene's points.
    EXPECT_EQ(zu_world3d_testsector(w, -1, 10, 0, 0), 0);
    std::vector<std::string> lines = zu_test_consollines(2);
    // Lines come oldest first, so this is the newest: nothing is printed after it, although the
    // lone sector has no portal.
    EXPECT_EQ(lines[1], "Checking world...");
    zu_world3d_free(w);
    EXPECT_TRUE(nothinglost());
}

TEST_F(World3dBuildTest, LightMarkersAreGoneWhateverTheirCase)
{
    zu_tscn3d *s = authored();
    addbox(s, "sector_room", 0, 0, 0, 10);
    // "lightning" begins with the same five letters but lacks the underscore, so it shows that the
    // whole "light_" prefix is needed for removal.
    for (const char *n : {"light_a", "LIGHT_b", "Light_C", "lightning"})
        addbox(s, n, 1, 1, 1, 1), link(s, n, "sector_room");
    zu_tworld3d *w = zu_world3d_build("w", s);
    for (const char *n : {"light_a", "LIGHT_b", "Light_C"})
        EXPECT_EQ(sectorof(w, n), -1) << n;
    EXPECT_EQ(sectorof(w, "lightning"), 0);
    zu_world3d_free(w);
}

// "stray" lies in the hull of sector_a but nearer sector_b's centre: the
// hull wins. "far" lies in no hull and goes to the nearest centre.
TEST_F(World3dBuildTest, StrayRootsJoinTheHullHoldingThemElseTheNearestSector)
{
    zu_tscn3d *s = authored();
    // Sizes are half edges: sector_a covers x from -9 to 9, sector_b from 10 to 14. The stray is 8
    // from a's centre and 4 from b's, yet joins a; the far box is 40 from a and 28 from b. Both
    // are added before the sectors, so the build cannot rely on sectors coming first.
    addbox(s, "stray", 8, 0, 0, 0.5f);
    addbox(s, "far", 40, 0, 0, 0.5f);
    addbox(s, "sector_a", 0, 0, 0, 9);
    addbox(s, "sector_b", 12, 0, 0, 2);
    zu_tworld3d *w = zu_world3d_build("w", s);
    ASSERT_EQ(zu_world3d_getnbsector(w), 2);
    int a = sectorof(w, "sector_a"), b = sectorof(w, "sector_b");
    EXPECT_NE(a, b);
    EXPECT_EQ(sectorof(w, "stray"), a);
    EXPECT_EQ(sectorof(w, "far"), b);
    EXPECT_STREQ(zu_world3d_getindexedsector(w, a)->scene.get()->name, "sector_a");
    zu_world3d_free(w);
    EXPECT_TRUE(nothinglost());
}

TEST_F(World3dBuildTest, OccluderMarkersBecomeOccludersAndLeaveTheScene)
{
    zu_tscn3d *s = authored();
    addbox(s, "sector_room", 0, 0, 0, 20);
    addbox(s, "occluder_pillar", 3, 4, 5, 2);
    zu_scn3d_createbox(s, "antiportal_wall", -4, 2, 6, 3, 1, 0.5f, 0, 2, 255, 1, 1, 1);
    link(s, "occluder_pillar", "sector_room");
    link(s, "antiportal_wall", "sector_room");
    // Read before the build, since the marker is in no sector's scene afterwards.
    float sphere = zu_obj3d_getsphere(zu_scn3d_getnamedobj3d(s, "occluder_pillar"));
    zu_tworld3d *w = zu_world3d_build("w", s);
    ASSERT_EQ(zu_world3d_getnboccluder(w, 0), 2);
    EXPECT_EQ(sectorof(w, "occluder_pillar"), -1);
    EXPECT_EQ(sectorof(w, "antiportal_wall"), -1);
    float p[3], h[3];
    // The "occluder_" marker becomes type 0, a sphere: the object's bounding radius serves as its
    // radius and, repeated on three axes, as its size.
    EXPECT_EQ(zu_world3d_getoccludertype(w, 0, 0), 0);
    zu_world3d_getoccluderpos(w, 0, 0, &p[0], &p[1], &p[2]);
    zu_world3d_getoccludersize(w, 0, 0, &h[0], &h[1], &h[2]);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(zu_world3d_getoccluderradius(w, 0, 0), sphere);
    EXPECT_EQ(std::vector<float>(h, h + 3), (std::vector<float>{sphere, sphere, sphere}));
    // The "antiportal_" marker becomes type 1, a box with half edges 3, 1 and 0.5. Its radius is
    // the half diagonal, sqrt(10.25), about 3.2.
    EXPECT_EQ(zu_world3d_getoccludertype(w, 0, 1), 1);
    zu_world3d_getoccluderpos(w, 0, 1, &p[0], &p[1], &p[2]);
    zu_world3d_getoccludersize(w, 0, 1, &h[0], &h[1], &h[2]);
    for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(p[a], (std::vector<float>{-4, 2, 6})[a], 1e-5f);
        EXPECT_NEAR(h[a], (std::vector<float>{3, 1, 0.5f})[a], 1e-5f);
    }
    EXPECT_NEAR(zu_world3d_getoccluderradius(w, 0, 1), std::sqrt(9.0f + 1.0f + 0.25f), 1e-5f);
    zu_world3d_free(w);
}

// Two sectors with one portal object each at the same spot link both ways;
// a sector without any portal gets the warning and stays.
TEST_F(World3dBuildTest, PortalObjectsAtOneSpotLinkTheirSectorsBothWays)
{
    zu_tscn3d *s = authored();
    addbox(s, "sector_a", 0, 0, 0, 5);
    addbox(s, "sector_b", 10, 0, 0, 5);
    addbox(s, "sector_c", 100, 0, 0, 5);
    // Both portals sit at x = 5, where sector_a ends (0 + 5) and sector_b begins (10 - 5). The
    // upper case in one name does not prevent the pairing.
    addbox(s, "portal_ab", 5, 0, 0, 1);
    addbox(s, "PORTAL_ba", 5, 0, 0, 1);
    link(s, "portal_ab", "sector_a");
    link(s, "PORTAL_ba", "sector_b");
    zu_tworld3d *w = zu_world3d_build("w", s);
    ASSERT_EQ(zu_world3d_getnbsector(w), 3);
    int a = sectorof(w, "sector_a"), b = sectorof(w, "sector_b"), c = sectorof(w, "sector_c");
    ASSERT_EQ(zu_world3d_getnbportal(w, a), 1);
    ASSERT_EQ(zu_world3d_getnbportal(w, b), 1);
    EXPECT_EQ(zu_world3d_getportallink(w, a, 0), b);
    EXPECT_EQ(zu_world3d_getportallink(w, b, 0), a);
    EXPECT_STREQ(zu_world3d_getportalname(w, a, 0)->name, "portal_ab");
    EXPECT_STREQ(zu_world3d_getportalname(w, b, 0)->name, "PORTAL_ba");
    EXPECT_EQ(zu_world3d_getnbportal(w, c), 0);
    // The warning gives the sector's index in the world, so the expected text is put together from
    // c.
    bool warned = false;
    for (const std::string &l : zu_test_consollines(40))
        warned = warned || l == "zu_world3d_build() warning: no portal found in sector: " + std::to_string(c);
    EXPECT_TRUE(warned);
    zu_world3d_free(w);
    EXPECT_TRUE(nothinglost());
}

TEST_F(World3dBuildTest, NullSceneGivesNothingAndNoLines)
{
    // If this line is still the newest after the call, the build printed nothing.
    zu_winbox_printconsol("before");
    EXPECT_EQ(zu_world3d_build("w", nullptr), nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "before");
}

} // namespace
