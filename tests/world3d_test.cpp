// Worlds: the record and its shared materials, installation, flags and
// user data; sectors, portals, occluders, the sector of a point, the
// object index, validation and the whole-world tools.
#include "zu_testchunk.h"
#include "zu_testworld3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_driver.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zu_testworld3d;

namespace {

// Builds small worlds in memory, mostly rows of rooms joined by portals and sharing one material,
// changes them through the world functions and reads the results back from the records. SetUp
// notes how many memory blocks are in use; a test that asks nothinglost() must first free its
// worlds and whatever else it still owns, so that a missed free shows as a different count.
// scene(), links() and objectindex() shorten the way to a sector's parts. The byte comparison of
// the sector index builds a second octree through plainsector() and sets it against the engine's.
class World3dTest : public ZuDriverTest {
  protected:
    int baseline = 0;
    void SetUp() override
    {
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
        ZuDriverTest::SetUp();
        // Taken after the base SetUp, so that the blocks the driver fixture holds belong to the
        // baseline and are not counted as lost.
        baseline = zu_lowmem_getnbusedblock();
    }
    bool nothinglost() { return zu_lowmem_getnbusedblock() == baseline; }
};

// The index must name an existing sector: zu_world3d_getindexedsector gives null outside the range
// and the result is dereferenced unchecked.
zu_tscn3d *scene(zu_tworld3d *w, int i) { return zu_world3d_getindexedsector(w, i)->scene.get(); }

int objectindex(zu_tscn3d *s, const char *name) { return zu_scn3d_getobj3dindex(s, zu_scn3d_getnamedobj3d(s, name)); }

// Links of a sector's portals, in order.
std::vector<int> links(zu_tworld3d *w, int i)
{
    std::vector<int> l;
    for (int p = 0; p < zu_world3d_getnbportal(w, i); p++)
        l.push_back(zu_world3d_getportallink(w, i, p));
    return l;
}

// Shared materials -----------------------------------------------------------------------

// Sector scenes point at the bitmaps of the world's shared materials: the
// world frees each bitmap once, and every sector with its scene, object
// index and portals.
TEST_F(World3dTest, FreeReleasesSectorsAndEachSharedBitmapOnce)
{
    zu_tworld3d *world = row(3);
    EXPECT_EQ(zu_world3d_getnbsector(world), 3);
    EXPECT_EQ(zu_world3d_getnbmaterial3d(world), 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(scene(world, i)->material[0].bitmap.get(), zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get());
    for (int index : {-1, 3})
        EXPECT_EQ(zu_world3d_getindexedsector(world, index), nullptr);
    // A null world is answered like a bad index, with null.
    EXPECT_EQ(zu_world3d_getindexedsector(nullptr, 0), nullptr);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The picture merged last wins; the bitmap record the first scene points
// at stays the one the world owns.
TEST_F(World3dTest, ScenesSharingAPictureNameEndWithOneEntryHoldingTheLastPicture)
{
    zu_tworld3d *world = zu_world3d_new("w");
    zu_world3d_insertsector(world, boxscene("sector_a", 0, 0, 0, 5, "Stone", 1));
    zu_tscn3d *last = boxscene("sector_b", 20, 0, 0, 5, "STONE", 7);
    // The address is noted before the insertion, because merging moves the picture into the bitmap
    // record of the first "Stone" and the scene's own record is replaced.
    uint8_t *pixels = last->material[0].bitmap.get()->picture;
    zu_world3d_insertsector(world, last);
    zu_world3d_insertsector(world, boxscene("sector_c", 40, 0, 0, 5, "wood", 3));
    // "Stone" and "STONE" fall together since names are compared without case; "wood" makes the
    // second entry.
    ASSERT_EQ(zu_world3d_getnbmaterial3d(world), 2);
    zu_tbitmap *stone = zu_world3d_getnamedmaterial3d(world, "stone")->bitmap.get();
    EXPECT_EQ(scene(world, 0)->material[0].bitmap.get(), stone);
    EXPECT_EQ(scene(world, 1)->material[0].bitmap.get(), stone);
    EXPECT_EQ(stone->picture, pixels);
    EXPECT_EQ(zu_world3d_getmaterial3dindex(world, zu_world3d_getnamedmaterial3d(world, "wood")), 1);
    EXPECT_EQ(zu_world3d_getnamedmaterial3d(world, "brick"), nullptr);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// A name already shared keeps its bitmap record, which sector scenes point
// at, and takes the new picture; a new name is appended.
TEST_F(World3dTest, InsertMaterialOverANameKeepsTheRecordScenesPointAt)
{
    zu_tworld3d *world = zu_world3d_new("w");
    zu_world3d_insertsector(world, boxscene("sector_a", 0, 0, 0, 5, "stone", 1));
    zu_tbitmap *shared = zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get();
    zu_tmaterial3d *m = material("Stone", 9);
    uint8_t *pixels = m->bitmap.get()->picture;
    // The return value is the number of materials added, so a replacement gives 0 although the
    // world has taken m over; the test must not free m afterwards.
    EXPECT_EQ(zu_world3d_insertmaterial3d(world, m), 0);
    EXPECT_EQ(zu_world3d_getnbmaterial3d(world), 1);
    EXPECT_EQ(zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get(), shared);
    // The sector scene reads the new picture through its old pointer.
    EXPECT_EQ(scene(world, 0)->material[0].bitmap.get()->picture, pixels);
    EXPECT_EQ(zu_world3d_insertmaterial3d(world, material("moss", 2)), 1);
    // A material without a bitmap has no name to be shared under. It is refused with 0 and, unlike
    // the replaced one above, stays with the caller, who frees it.
    zu_tmaterial3d *bare = zu_material3d_new();
    EXPECT_EQ(zu_world3d_insertmaterial3d(world, bare), 0);
    zu_material3d_free(bare);
    EXPECT_EQ(zu_world3d_insertmaterial3d(nullptr, nullptr), 0);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// Five insertions with one repeated name: the entry keeps its place in the list but carries the
// spelling of the last insertion, and sorting then puts "ASH" before "ash2".
TEST_F(World3dTest, SortIsStableAndIgnoresCase)
{
    zu_tworld3d *world = zu_world3d_new("w");
    const char *names[] = {"pine", "Ash", "oak", "ash2", "ASH"};
    for (const char *n : names)
        zu_world3d_insertmaterial3d(world, material(n, 1));
    // "ASH" replaced "Ash" in place, so four entries.
    ASSERT_EQ(zu_world3d_getnbmaterial3d(world), 4);
    zu_world3d_sortmaterial3d(world);
    std::vector<std::string> got;
    for (int i = 0; i < 4; i++)
        got.emplace_back(zu_world3d_getindexedmaterial3d(world, i)->bitmap.get()->name);
    EXPECT_EQ(got, (std::vector<std::string>{"ASH", "ash2", "oak", "pine"}));
    zu_world3d_free(world);
}

// Installation ---------------------------------------------------------------------------

TEST_F(World3dTest, InstallMarksSectorScenesByTheGeometryFlags)
{
    // Each installed scene gets 2; 4 is added when static geometry is off and 8 when dynamic
    // geometry is off. For example staticgeom 0 with dynamicgeom 1 gives 2 | 4 = 6.
    struct {
        int staticgeom, dynamicgeom, sceneflags;
    } cases[] = {{1, 1, 2}, {0, 1, 2 | 4}, {1, 0, 2 | 8}, {0, 0, 2 | 4 | 8}};
    for (const auto &c : cases) {
        zu_tworld3d *world = row(2);
        // Both flags are set before the install, which is the step that turns them into scene
        // flags.
        zu_world3d_setflagstaticgeom(world, c.staticgeom);
        zu_world3d_setflagdynamicgeom(world, c.dynamicgeom);
        EXPECT_EQ(zu_world3d_getflagstaticgeom(world), c.staticgeom);
        EXPECT_EQ(zu_world3d_getflagdynamicgeom(world), c.dynamicgeom);
        zu_world3d_install(world);
        EXPECT_EQ(zu_world3d_isinstalled(world), 1);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(zu_scn3d_getflag(scene(world, i)), c.sceneflags);
        zu_world3d_uninstall(world);
        EXPECT_EQ(zu_world3d_isinstalled(world), 0);
        // Uninstalling clears the whole set of scene flags, not just the bit for shared materials,
        // and the list of installed skins goes with it.
        EXPECT_EQ(zu_scn3d_getflag(scene(world, 1)), 0);
        EXPECT_EQ(world->installedskin.get(), nullptr);
        zu_world3d_free(world);
    }
    // Freed while installed, the world still loses nothing.
    zu_tworld3d *world = row(1);
    zu_world3d_install(world);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The setter compares with 1 instead of testing for nonzero, so 2 and -1 switch the flag off just
// as 0 does. The closing 1 in the list shows that it can be switched on again.
TEST_F(World3dTest, NoSubSectorIsSetOnlyByOne)
{
    zu_tworld3d *world = zu_world3d_new("w");
    for (int v : {1, 2, 0, -1, 1}) {
        zu_world3d_setflagnosubsector(world, v);
        EXPECT_EQ(zu_world3d_getflagnosubsector(world), v == 1 ? 1 : 0) << v;
    }
    EXPECT_EQ(zu_world3d_getflagstaticgeom(nullptr), 0);
    zu_world3d_free(world);
}

// A skin scene takes the shared renderer handles at each material install
// while it is listed; once uninstalled or freed it is never reached again.
TEST_F(World3dTest, SkinScenesLeaveTheInstalledListWhenUninstalledOrFreed)
{
    zu_tworld3d *world = row(1);
    zu_world3d_install(world);
    zu_tscn3d *skin = boxscene("skin", 0, 0, 0, 1, "STONE", 4);
    // This step ties the scene's "STONE" to the world's "stone", without regard to case; the
    // handle copies checked further down depend on that match.
    zu_world3d_updatescn3d(world, skin);
    zu_tscn3d *other = boxscene("other", 0, 0, 0, 1, "stone", 5);
    zu_world3d_updatescn3d(world, other);
    zu_world3d_installskinscn3d(world, skin);
    zu_world3d_installskinscn3d(world, other);
    // Installing the same scene a second time adds no cell, so the list holds two entries for
    // three calls and the first scene keeps its place.
    zu_world3d_installskinscn3d(world, skin);
    zu_txarray *list = world->installedskin.get();
    ASSERT_EQ(zu_xarray_getnbcell(list), 2);
    // A cell stores the scene's address as a zu_taddr, so it is turned back into a pointer before
    // the comparison.
    EXPECT_EQ(zu_ptr<zu_tscn3d>(*static_cast<zu_taddr *>(zu_xarray_getcell(list, 0, 0))), skin);
    zu_world3d_installmaterial3d(world);
    EXPECT_EQ(zu_world3d_ismaterial3dinstalled(world), 1);
    zu_tmaterial3d *shared = zu_world3d_getindexedmaterial3d(world, 0);
    // Installing the materials fills the handles of the world's own material and copies them to
    // the listed scene, whose entry must then name the same renderer texture.
    EXPECT_EQ(skin->material[0].handle3dindex, shared->handle3dindex);
    EXPECT_EQ(skin->material[0].handle3d.address, shared->handle3d.address);
    zu_world3d_uninstallmaterial3d(world);
    zu_world3d_uninstallskinscn3d(world, skin);
    EXPECT_EQ(zu_scn3d_getflag(skin), 0);
    // The first scene has already been uninstalled and the second is still listed; freeing has to
    // cope with both, and the list must end empty either way.
    zu_world3d_freescn3d(world, skin);
    zu_world3d_freescn3d(world, other);
    // The list itself is still owned by the installed world here. It has to be read before
    // zu_world3d_uninstall, which drops it.
    EXPECT_EQ(zu_xarray_getnbcell(list), 0);
    // Nothing freed is reached (the sanitizer watches).
    zu_world3d_installmaterial3d(world);
    zu_world3d_uninstallmaterial3d(world);
    zu_world3d_uninstall(world);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// A scene held by the world frees only the pictures the world does not
// share: one it took after it was installed (as a save's check adds its
// default picture to a scene without materials) goes with it, once even when
// two materials point at it.
TEST_F(World3dTest, FreedSceneGivesBackThePicturesItTookAfterItsInstall)
{
    zu_tworld3d *world = row(1);
    zu_tscn3d *skin = boxscene("skin", 0, 0, 0, 1, "stone", 4);
    zu_world3d_updatescn3d(world, skin);
    zu_tbitmap *later = zu_bitmap_create("later", 8, 8, 8);
    // The bitmap goes into the scene directly, not through the world, so the world has no entry
    // for it and only the scene can release it.
    zu_scn3d_insertmaterial3d(skin, later, 0);
    zu_tmaterial3d *again = zu_array_insertp32(skin->nbmaterial, skin->material, skin->nbmaterial);
    // The inserted cell is cleared before its bitmap is set, so that no other field of the record
    // holds leftover memory when the scene is freed.
    memset(again, 0, sizeof *again);
    zu_p32set(again->bitmap, later);
    // One shared "stone" and two entries for "later" make three materials over two bitmaps.
    // Freeing by entry instead of by bitmap would release "later" twice.
    ASSERT_EQ(zu_scn3d_getnbmaterial3d(skin), 3);
    zu_tscn3d *empty = zu_scn3d_new();
    zu_world3d_updatescn3d(world, empty);
    zu_scn3d_check(empty); // takes the default picture
    ASSERT_EQ(zu_scn3d_getnbmaterial3d(empty), 1);
    zu_world3d_freescn3d(world, skin);
    zu_world3d_freescn3d(world, empty);
    ASSERT_EQ(zu_world3d_getnbmaterial3d(world), 1);
    // The world's picture must survive both frees, even though the freed skin pointed at it.
    EXPECT_NE(zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get()->picture, nullptr);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The skins' own road: a freed skin leaves the list even when nobody
// uninstalled it, so the next material install never reaches its scene.
TEST_F(World3dTest, FreedSkinIsNeverReachedByTheNextMaterialInstall)
{
    zu_tworld3d *world = row(1);
    zu_world3d_install(world);
    zu_tskin *skin = zu_skin_new();
    // The skin takes the scene over, so from here on it is freed through zu_skin_free and not by
    // the test.
    zu_skin_setscn3d(world, skin, boxscene("body", 0, 0, 0, 1, "stone", 2));
    zu_tscn3d *body = zu_skin_getscn3d(skin, 0);
    ASSERT_NE(body, nullptr);
    zu_world3d_installskin(world, skin, 0);
    // The skin is installed twice, with 0 and with 2, yet its single scene must be listed once.
    zu_world3d_installskin(world, skin, 2);
    ASSERT_EQ(zu_xarray_getnbcell(world->installedskin.get()), 1);
    EXPECT_EQ(zu_scn3d_getflag(body) & ZU_SCN3D_WORLDMATERIAL, ZU_SCN3D_WORLDMATERIAL);
    zu_world3d_installmaterial3d(world);
    zu_world3d_uninstallmaterial3d(world);
    // The world is passed along so that the skin's scene can be taken off its list before the
    // memory goes; a stale address there would be followed by the next material install.
    zu_skin_free(world, skin);
    EXPECT_EQ(zu_xarray_getnbcell(world->installedskin.get()), 0);
    zu_world3d_installmaterial3d(world);
    zu_world3d_uninstallmaterial3d(world);
    zu_world3d_uninstall(world);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The world takes over the block it is given: setting a second one frees the first, so the 16
// bytes are gone once the 4 are in place, and the test itself frees neither.
TEST_F(World3dTest, UserDataIsOwnedAndReplaced)
{
    zu_tworld3d *world = zu_world3d_new("w");
    zu_world3d_setuserdata(world, 16, zu_mem_clearalloc(16));
    zu_world3d_setuserdata(world, 4, zu_mem_clearalloc(4));
    int size = -1;
    void *data = nullptr;
    zu_world3d_getuserdata(world, &size, &data);
    EXPECT_EQ(size, 4);
    EXPECT_NE(data, nullptr);
    zu_world3d_freeuserdata(world);
    zu_world3d_getuserdata(world, &size, &data);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(data, nullptr);
    size = 7;
    zu_world3d_getuserdata(nullptr, &size, &data);
    // With a null world the outputs are left as they were, which is why size is preset to 7. A
    // caller has to initialise them itself.
    EXPECT_EQ(size, 7);
    zu_world3d_setuserdata(world, 8, zu_mem_clearalloc(8));
    // The user pointer is merely kept, not owned. The world can point at itself here and still be
    // freed once, while the block of 8 bytes set above is released with it.
    zu_world3d_setuserptr(world, world);
    EXPECT_EQ(zu_world3d_getuserptr(world), world);
    EXPECT_EQ(zu_world3d_getuserptr(nullptr), nullptr);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The empty world gives callers a valid sector without any geometry to draw: the one cube is
// hidden, and its box spans -32767 to 32767 on each axis, so ordinary positions fall into sector
// 0.
TEST_F(World3dTest, EmptyWorldIsOneHiddenCubeHoldingEveryPoint)
{
    zu_tworld3d *world = zu_world3d_createemptyworld3d();
    EXPECT_STREQ(zu_world3d_getname(world), "Emptyworld");
    ASSERT_EQ(zu_world3d_getnbsector(world), 1);
    zu_tscn3d *s = scene(world, 0);
    EXPECT_STREQ(s->name, "sector_null");
    ASSERT_EQ(zu_scn3d_getnbobj3d(s), 1);
    zu_tobj3d *cube = zu_scn3d_getindexedobj3d(s, 0);
    EXPECT_STREQ(cube->name, "sector_null");
    EXPECT_EQ(cube->nbface, 6);
    EXPECT_TRUE(zu_obj3d_ishided(cube));
    float box[6];
    zu_obj3d_calculatebox(cube, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    // The box is filled as minimum and maximum by turns, so odd places hold the upper bounds.
    for (int a = 0; a < 6; a++)
        EXPECT_FLOAT_EQ(box[a], a % 2 ? 32767.0f : -32767.0f);
    EXPECT_NE(zu_world3d_getnamedmaterial3d(world, "Nullpicture"), nullptr);
    // The points vary the sign between axes: 30000 tests (30000, -30000, 30000), all within 32767.
    // The hint -1 names no sector, so the search has to find the cube by itself.
    for (float p : {0.0f, 30000.0f, -32000.0f})
        EXPECT_EQ(zu_world3d_testsector(world, -1, p, -p, p), 0) << p;
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The welding size is 1.0 until something sets it, so the empty world's
// cube welds its face corners into eight points. A fresh process is the
// only place where nothing has set it yet.
using World3dDeathTest = World3dTest;

TEST_F(World3dDeathTest, EmptyWorldBeforeAnyWeldingSizeHasEightPoints)
{
    // The block runs in a child process and must leave through exit(), whose code and stderr text
    // are then matched. GoogleTest runs suites whose name ends in DeathTest before the others, so
    // the child does not inherit a welding size set by another test. Six faces with four corners
    // each give 24 corners, which weld into 8 points.
    EXPECT_EXIT(
        {
            float size = ptr_teng3d.weldingsize;
            zu_tworld3d *world = zu_world3d_createemptyworld3d();
            int points = zu_obj3d_getnbpoint(zu_scn3d_getindexedobj3d(scene(world, 0), 0));
            fprintf(stderr, "size %g points %d\n", (double)size, points);
            exit(size == 1.0f && points == 8 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "size 1 points 8");
}

// Sectors and portals --------------------------------------------------------------------

// Portals keep naming the same sectors after a deletion: those into the
// deleted sector go, links above it come down by one.
TEST_F(World3dTest, DeleteSectorRemovesPortalsIntoItAndShiftsLinksAbove)
{
    zu_tworld3d *world = row(4);
    // Before the deletion the links are 0: {1, 3}, 1: {0, 2}, 2: {1, 3} and 3: {2}. Without sector
    // 1, link 3 becomes 2 and link 2 becomes 1, while old sectors 2 and 3 move down to places 1
    // and 2.
    zu_world3d_linksector(zu_world3d_getindexedsector(world, 0), 3, 0);
    // The camera's sector is an index as well and must follow its sector down, from 2 to 1.
    world->camerasector = 2;
    zu_world3d_deletesector(world, 1);
    ASSERT_EQ(zu_world3d_getnbsector(world), 3);
    EXPECT_STREQ(scene(world, 1)->name, "sector_2");
    EXPECT_EQ(links(world, 0), (std::vector<int>{2}));
    EXPECT_EQ(links(world, 1), (std::vector<int>{2}));
    EXPECT_EQ(links(world, 2), (std::vector<int>{1}));
    EXPECT_EQ(zu_world3d_getcurrentsector(world), 1);
    // Indices outside the range leave the world unchanged.
    zu_world3d_deletesector(world, 7);
    zu_world3d_deletesector(world, -1);
    EXPECT_EQ(zu_world3d_getnbsector(world), 3);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// A sector has at most one portal towards another when linked this way: the second call for sector
// 0 is ignored, so the portal keeps object 0 instead of taking object 1.
TEST_F(World3dTest, LinkKeepsTheFirstPortalTowardsASector)
{
    zu_tworld3d *world = row(3);
    zu_tworld3dsector *s = zu_world3d_getindexedsector(world, 2);
    zu_world3d_linksector(s, 0, 0);
    zu_world3d_linksector(s, 0, 1);
    EXPECT_EQ(links(world, 2), (std::vector<int>{1, 0}));
    EXPECT_EQ(s->portal[1].object, 0);
    // The argument is the linked sector, not the portal's position. Position 1 holds the link to
    // sector 0, and that one stays; the portal towards sector 1 goes. Sector 5 has no portal here,
    // so the next call does nothing.
    zu_world3d_unlinksector(s, 1);
    zu_world3d_unlinksector(s, 5);
    EXPECT_EQ(links(world, 2), (std::vector<int>{0}));
    // Links are read in one direction: 2 still leads to 0 although 0 has no portal to 2. A sector
    // counts as linked to itself, and an index outside the world, like a null world, also answers
    // 1.
    struct {
        int a, b, linked;
    } cases[] = {{2, 2, 1}, {-1, 0, 1}, {0, 3, 1}, {0, 1, 1}, {1, 0, 1}, {0, 2, 0}, {2, 1, 0}, {2, 0, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(zu_world3d_issectorlinked(world, c.a, c.b), c.linked) << c.a << " " << c.b;
    EXPECT_EQ(zu_world3d_issectorlinked(nullptr, 0, 1), 1);
    zu_world3d_free(world);
}

// Names are matched without case, and a missing name or sector gives -1. In the middle room portal
// 0 is the left one and portal 1 the right one, which the lock calls below rely on.
TEST_F(World3dTest, PortalsAreFoundByObjectNameAndLockedByScripts)
{
    zu_tworld3d *world = row(3);
    EXPECT_EQ(zu_world3d_getnamedportal(world, 1, "PORTAL_RIGHT"), 1);
    EXPECT_EQ(zu_world3d_getnamedportal(world, 1, "nothing"), -1);
    EXPECT_EQ(zu_world3d_getnamedportal(world, 9, "portal_left"), -1);
    // Despite its name the function returns the portal's object, from which the name is read; a
    // portal past the end gives null.
    EXPECT_STREQ(zu_world3d_getportalname(world, 1, 0)->name, "portal_left");
    EXPECT_EQ(zu_world3d_getportalname(world, 1, 2), nullptr);
    zu_world3d_lockportal(world, 1, 1);
    // Locking a portal that does not exist is ignored, and asking for its lock gives 0.
    zu_world3d_lockportal(world, 1, 5);
    EXPECT_EQ(zu_world3d_isportallocked(world, 1, 1), 1);
    EXPECT_EQ(zu_world3d_isportallocked(world, 1, 0), 0);
    EXPECT_EQ(zu_world3d_isportallocked(world, 1, 5), 0);
    zu_world3d_unlockportal(world, 1, 1);
    EXPECT_EQ(zu_world3d_isportallocked(world, 1, 1), 0);
    EXPECT_EQ(zu_world3d_getnamedsector(world, "SECTOR_2"), zu_world3d_getindexedsector(world, 2));
    EXPECT_EQ(zu_world3d_getsectorindex(world, zu_world3d_getindexedsector(world, 2)), 2);
    // The index -1 stands for no particular sector and counts as fully rendered, while a real
    // sector has to carry the flag.
    EXPECT_EQ(zu_world3d_issectorrendered(world, -1), 2);
    EXPECT_EQ(zu_world3d_issectorrendered(world, 0), 0);
    // No frame is drawn in this test, so the flag is set by hand.
    zu_world3d_getindexedsector(world, 0)->flags = ZU_WORLD3D_SECTORRENDERED;
    EXPECT_EQ(zu_world3d_issectorrendered(world, 0), 2);
    zu_world3d_free(world);
}

// The arguments after the sector are the type, the position, the radius and the three half sizes.
// The second occluder gives every field a value of its own, so that swapped fields would show.
TEST_F(World3dTest, OccludersAreReadBackAndBadIndicesGiveZeros)
{
    zu_tworld3d *world = row(2);
    zu_world3d_insertoccluder(world, 1, 0, 1, 2, 3, 4, 4, 4, 4);
    zu_world3d_insertoccluder(world, 1, 1, 5, 6, 7, 8, 1, 2, 3);
    EXPECT_EQ(zu_world3d_getnboccluder(world, 1), 2);
    EXPECT_EQ(zu_world3d_getnboccluder(world, 0), 0);
    EXPECT_EQ(zu_world3d_getoccludertype(world, 1, 1), 1);
    float p[3], h[3];
    zu_world3d_getoccluderpos(world, 1, 1, &p[0], &p[1], &p[2]);
    zu_world3d_getoccludersize(world, 1, 1, &h[0], &h[1], &h[2]);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(std::vector<float>(h, h + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(zu_world3d_getoccluderradius(world, 1, 1), 8.0f);
    // The pairs are past the last occluder, before the first, in a sector without occluders and in
    // a missing sector. The outputs must really be written: p still holds 5, 6 and 7 from the
    // valid read, which would sum to 18.
    for (auto [s, o] : {std::pair{1, 2}, {1, -1}, {0, 0}, {2, 0}}) {
        zu_world3d_getoccluderpos(world, s, o, &p[0], &p[1], &p[2]);
        EXPECT_EQ(p[0] + p[1] + p[2], 0.0f);
        EXPECT_EQ(zu_world3d_getoccluderradius(world, s, o), 0.0f);
        EXPECT_EQ(zu_world3d_getoccludertype(world, s, o), 0);
    }
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The sector of a point -------------------------------------------------------------------

// Two overlapping rooms, 0 at x 0..10 and 1 at x 6..16, and a room 2 far
// off whose hull is a small box inside a large bounding sphere.
TEST_F(World3dTest, TestSectorTriesTheHintThenHigherSectorsThenSpheres)
{
    zu_tworld3d *world = zu_world3d_new("w");
    zu_world3d_insertsector(world, boxscene("a", 5, 0, 0, 5));
    zu_world3d_insertsector(world, boxscene("b", 11, 0, 0, 5));
    zu_world3d_insertsector(world, boxscene("c", 100, 0, 0, 2));
    zu_tobj3d *far = zu_scn3d_getindexedobj3d(scene(world, 2), 0);
    // Only the sphere grows; the hull still spans 98 to 102. The point 107 is 7 away from the
    // centre, thus outside the hull but within the radius of 10, which tells the two tests apart.
    far->sphere = 10.0f;
    struct {
        int hint;
        float x;
        int sector;
    } cases[] = {
        {-1, 8, 1},                                                      // both hulls: the higher index
        {0, 8, 0},                                                       // both hulls: the hint
        {1, 8, 1},     {2, 8, 1},    {0, 2, 0}, {1, 2, 0}, {-1, 107, 2}, // outside every hull, inside room 2's sphere
        {2, 107, 2},   {0, 107, -1},                                     // the fallback looks only at the hint
        {-1, 500, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zu_world3d_testsector(world, c.hint, c.x, 0, 0), c.sector) << c.hint << " " << c.x;
    EXPECT_EQ(zu_world3d_testsector(nullptr, 0, 0, 0, 0), -1);
    zu_world3d_free(world);
}

// Object index and validation ------------------------------------------------------------

int countitem(float, float, float, float, float, float, float, void *item, void *user)
{
    // The walk also calls back without an item, and such calls are skipped. A multiset is used so
    // that an object visited twice would show; returning 0 lets the walk go on.
    if (item != nullptr) static_cast<std::multiset<void *> *>(user)->insert(item);
    return 0;
}

// Compares the objects met by the octree walk with the scene's own list, sector by sector. The
// index must already be there without a call to zu_world3d_insertoctree, and deleting it
// afterwards leaves the sectors in place.
TEST_F(World3dTest, SectorIndexVisitsEveryObjectOnce)
{
    zu_tworld3d *world = row(3);
    for (int i = 0; i < 3; i++) {
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, i);
        ASSERT_GT(s->octree.nbnode, 0) << i;
        std::multiset<void *> seen;
        zu_octree_test(&s->octree, countitem, &seen);
        std::multiset<void *> want;
        for (int k = 0; k < zu_scn3d_getnbobj3d(s->scene.get()); k++)
            want.insert(zu_scn3d_getindexedobj3d(s->scene.get(), k));
        EXPECT_EQ(seen, want) << i;
    }
    zu_world3d_deleteoctree(world);
    EXPECT_EQ(zu_world3d_getindexedsector(world, 1)->octree.nbnode, 0);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// The sector index as a plain callback builds it: an object fits
// a box when its sphere centre's distance plus its half size is within the
// box's half size on every axis, searched from the number asked for.
void *plainsector(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                  int mode)
{
    // A call without outputs asks for nothing, so it ends before any pointer is used.
    if (radius == nullptr) return nullptr;
    auto *scene = static_cast<zu_tscn3d *>(user);
    const float c[3] = {cx, cy, cz};
    float *s[3] = {sx, sy, sz};
    if (mode == zu_octree_callbackparamnode) {
        // The caller passes the number to start from, and a negative one means the beginning.
        // Raising it past each hit lets repeated calls list all the objects that fit a box.
        for (int i = *id < 0 ? 0 : *id; i < scene->nbobj3d; i++) {
            const zu_tobj3d &o = scene->obj3d[i];
            float e[3];
            bool fits = true;
            for (int a = 0; a < 3 && fits; a++) {
                float d = o.pos[a] + o.spherepos[a] - c[a];
                // This is how far the object reaches from the box's centre. With a half size of
                // 10, an object at distance 3 with half size 2 reaches 5 and fits, while one at
                // distance 9 reaches 11 and does not.
                e[a] = (d < 0 ? -d : d) + o.size[a];
                fits = e[a] <= *s[a];
            }
            // The loop over the axes stops at the first misfit and leaves the rest of e unset, so
            // e may be read only past this line.
            if (!fits) continue;
            *id = i;
            // The half sizes go back shrunk to what the object needs, 5 instead of 10 in the
            // example above, so the sizes the caller passed in are overwritten.
            for (int a = 0; a < 3; a++)
                *s[a] = e[a];
            *radius = zu_driver_sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            return &scene->obj3d[i];
        }
        return nullptr;
    }
    // In the other two modes the number must be that of an existing object; it is used without a
    // range check.
    const zu_tobj3d &o = scene->obj3d[*id];
    for (int a = 0; a < 3; a++)
        *s[a] = mode == zu_octree_callbackparamposition ? o.pos[a] + o.spherepos[a] : o.size[a];
    // The radius is written for the size request only; a position request leaves it as it was.
    if (mode == zu_octree_callbackparamsize)
        *radius = zu_driver_sqrt(o.size[0] * o.size[0] + o.size[1] * o.size[1] + o.size[2] * o.size[2]);
    return nullptr;
}

// A sector of many boxes, some of them twins, some far out, gets the index
// the plain callback builds, byte for byte as stored.
TEST_F(World3dTest, SectorIndexIsTheOneThePlainCallbackBuilds)
{
    // Near 2.0e7 neighbouring floats are 2 apart, so x positions are rounded to even numbers and
    // several boxes share a centre. There the two builders agree only if they round alike at each
    // step.
    for (float far : {0.0f, 2.0e7f}) {
        SCOPED_TRACE(far);
        zu_tworld3d *world = zu_world3d_new("many");
        zu_tscn3d *many = boxscene("room", far, 0, 0, 300);
        // The fixed seed repeats the same boxes on every run and gives both distances the same
        // random draws.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> at(-280.0f, 280.0f), half(0.2f, 12.0f);
        for (int i = 0; i < 240; i++) {
            char name[16];
            snprintf(name, sizeof name, "box%d", i);
            float x = at(random) + far, y = at(random), z = at(random), h = half(random);
            // For i = 39, 79 and so on up to 239, six boxes in all, x is copied from the box added
            // just before and the half size is 3. The random numbers are drawn first, so the
            // sequence for later boxes is not shifted.
            if (i % 40 == 39) x = many->obj3d[many->nbobj3d - 1].pos[0], h = 3.0f; // twin of the one before
            addbox(many, name, x, y, z, h);
        }
        zu_world3d_insertsector(world, many);
        zu_world3d_insertoctree(world);
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, 0);
        zu_tscn3d *sc = s->scene.get();
        // The root box of the second tree is worked out here from the object records. It must
        // match the engine's to the last bit, since centre and half sizes enter the stored bytes.
        // Around 0 the room alone reaches from -300 to 300, as the boxes stay within 280 + 12 =
        // 292.
        float lo[3], hi[3];
        for (int a = 0; a < 3; a++) {
            lo[a] = hi[a] = sc->obj3d[0].pos[a] + sc->obj3d[0].spherepos[a];
            for (int k = 0; k < sc->nbobj3d; k++) {
                float c = sc->obj3d[k].pos[a] + sc->obj3d[k].spherepos[a];
                lo[a] = std::min(lo[a], c - sc->obj3d[k].size[a]);
                hi[a] = std::max(hi[a], c + sc->obj3d[k].size[a]);
            }
        }
        zu_toctree *plain = zu_octree_new((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f,
                                          (hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f,
                                          1.0f, plainsector, sc);
        ASSERT_NE(plain, nullptr);
        // Guards the comparison: two nearly empty trees would be equal without showing anything
        // about the order in which nodes are split and filled.
        EXPECT_GT(plain->nbnode, 20);
        zu_testchunk::bytes want = zu_testchunk::written([&](int h) { zu_octree_savechunck(plain, h); });
        // Both trees are written through the same save function, so a difference in node order,
        // links or rounding shows up in the bytes.
        EXPECT_EQ(zu_testchunk::written([&](int h) { zu_octree_savechunck(&s->octree, h); }), want);
        zu_octree_free(plain);
        zu_world3d_free(world);
    }
}

// Two consecutive portals past the last sector go with two lines; a portal
// whose object is gone takes its partner in the linked sector with it.
TEST_F(World3dTest, CheckRemovesPortalsToNoSectorAndToNoObject)
{
    zu_tworld3d *world = row(3);
    zu_tworld3dsector *s = zu_world3d_getindexedsector(world, 0);
    // Sectors run from 0 to 2, so 5 and 3 are both out of range, 3 being the first bad value. The
    // two portals stand side by side because removing one moves the next into its place, where a
    // loop that simply steps on would miss it.
    zu_world3d_linksector(s, 5, 0);
    zu_world3d_linksector(s, 3, 0);
    // Object 99 does not exist in the sector's scene. The portal leads to sector 1, whose portal
    // back to 2 has to go as well; otherwise sector 1 could be left towards 2 without a way back.
    zu_world3d_getindexedsector(world, 2)->portal[0].object = 99;
    zu_world3d_check(world);
    EXPECT_EQ(links(world, 0), (std::vector<int>{1}));
    EXPECT_EQ(links(world, 1), (std::vector<int>{0}));
    EXPECT_EQ(links(world, 2), (std::vector<int>{}));
    std::vector<std::string> lines = zu_test_consollines(3);
    for (const std::string &l : lines)
        EXPECT_EQ(l.rfind("zu_world3d_check(): Invalid portal removed in sector: ", 0), 0u) << l;
    // The removals are reported in sector order, each line ending with the sector's number.
    EXPECT_EQ(lines[0].back(), '0');
    EXPECT_EQ(lines[2].back(), '2');
    zu_world3d_free(world);
}

// The merged scene is a separate copy: it holds as many objects as all the sectors together, can
// be freed on its own and leaves the world usable. A world without sectors gives null instead of
// an empty scene.
TEST_F(World3dTest, ConvertMergesEverySectorIntoOneScene)
{
    zu_tworld3d *world = row(3);
    int objects = 0;
    for (int i = 0; i < 3; i++)
        objects += zu_scn3d_getnbobj3d(scene(world, i));
    uint8_t *pixels = zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get()->picture;
    zu_tscn3d *all = zu_world3d_converttoscn3d(world);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(zu_scn3d_getnbobj3d(all), objects);
    EXPECT_NE(zu_scn3d_getnamedobj3d(all, "sector_2"), nullptr);
    // A copy owns its pictures: the world's stay.
    zu_scn3d_free(all);
    EXPECT_EQ(zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get()->picture, pixels);
    zu_tworld3d *empty = zu_world3d_new("e");
    EXPECT_EQ(zu_world3d_converttoscn3d(empty), nullptr);
    zu_world3d_free(empty);
    zu_world3d_free(world);
    EXPECT_TRUE(nothinglost());
}

// Two rooms with one portal object each make 4 objects; as boxes of 6 faces they give 24 faces,
// and with two triangles to a face 48 triangles.
TEST_F(World3dTest, StatusListsTotalsAndEachSectorsPortals)
{
    zu_tworld3d *world = row(2);
    zu_world3d_printstatus(world);
    std::vector<std::string> lines = zu_test_consollines(12);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "World3d status");
    EXPECT_EQ(lines[3], "World3d name:row");
    EXPECT_EQ(lines[4], "Nb textures:1");
    // Points are summed from the records instead of being written as a fixed number, because how
    // many corners weld together depends on the welding size in force.
    int points = 0;
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < zu_scn3d_getnbobj3d(scene(world, i)); k++)
            points += zu_scn3d_getindexedobj3d(scene(world, i), k)->nbpoint;
    EXPECT_EQ(lines[5], "Total objects:4");
    EXPECT_EQ(lines[6], "Total faces:24");
    EXPECT_EQ(lines[7], "Total triangles:48");
    EXPECT_EQ(lines[8], "Total vertexs:" + std::to_string(points));
    EXPECT_EQ(lines[9], "Nb sector:2");
    // Each link is printed as the portal's object number, a slash and the sector it leads to. The
    // object numbers are looked up by name, so the test does not depend on the order of objects in
    // the scene.
    int right = objectindex(scene(world, 0), "portal_right"), left = objectindex(scene(world, 1), "portal_left");
    EXPECT_EQ(lines[10], "  world3dsector 0 sector_0 link: " + std::to_string(right) + "/1 ");
    EXPECT_EQ(lines[11], "  world3dsector 1 sector_1 link: " + std::to_string(left) + "/0 ");
    // A null world is reported with a line of its own.
    zu_world3d_printstatus(nullptr);
    EXPECT_EQ(zu_test_consollines(1)[0], "No world3d in memory");
    zu_world3d_free(world);
}

} // namespace
