// Worlds: the sector array and what freeing a world releases.
#include "zu_test.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

namespace {

class World3dTest : public ZuDriverTest {};

// Sector scenes point at the bitmaps of the world's shared materials: the
// world frees each bitmap once, and every sector with its scene, object
// index and portals.
TEST_F(World3dTest, FreeReleasesSectorsAndEachSharedBitmapOnce)
{
    zu_mem_nofreelist(); // every block its own, so that counts show leaks
    int baseline = zu_lowmem_getnbusedblock();
    zu_tworld3d *world = zu_world3d_new("world");
    zu_tmaterial3d *shared = zu_material3d_new();
    zu_material3d_setbitmap(shared, zu_bitmap_create("stone", 8, 8, 16));
    zu_world3d_insertmaterial3d(world, shared);
    zu_tbitmap *stone = zu_world3d_getindexedmaterial3d(world, 0)->bitmap.get();
    for (int s = 0; s < 2; s++) {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, 0);
        zu_p32set(m->bitmap, stone);
        zu_scn3d_insertobj3d(scene, "object", 0, 0, 0);
        zu_tworld3dsector *sector = zu_array_insertp32(world->nbsector, world->sector, world->nbsector);
        zu_p32set(sector->scene, scene);
        zu_array_insertp32(sector->nbportal, sector->portal, 0)->link = 1 - s;
        auto *root = static_cast<toctreenode *>(zu_mem_clearalloc((int)sizeof(toctreenode)));
        zu_p32set(sector->octree.node, root);
        sector->octree.nbnode = 1;
        toctreelink *item = zu_array_insertp32(root->nbitem, root->item, 0);
        zu_p32set(item->pointer, (void *)zu_scn3d_getindexedobj3d(scene, 0));
    }
    EXPECT_EQ(zu_world3d_getnbsector(world), 2);
    EXPECT_EQ(zu_world3d_getindexedsector(world, 1)->portal[0].link, 0);
    for (int index : {-1, 2})
        EXPECT_EQ(zu_world3d_getindexedsector(world, index), nullptr);
    EXPECT_EQ(zu_world3d_getindexedsector(nullptr, 0), nullptr);
    zu_world3d_free(world);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

} // namespace
