// Velkoran Zu worlds: the record's name, its shared material list, its
// sectors and the stand-ins of its visibility tests.
#include "zu_world3d.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Calls and clears a record's release callback.
void release(uint32_t &parentclass, uint32_t &deleteparentclass)
{
    if (parentclass != 0 && deleteparentclass != 0) zu_ptr<void(void *)>(deleteparentclass)(zu_ptr<void>(parentclass));
    parentclass = 0;
    deleteparentclass = 0;
}

const char *bitmapname(const zu_tmaterial3d *m)
{
    const zu_tbitmap *b = m->bitmap.get();
    return b == nullptr ? nullptr : b->name;
}

} // namespace

zu_tworld3d *zu_world3d_new(const char *name)
{
    auto *w = static_cast<zu_tworld3d *>(zu_mem_clearalloc((int)sizeof(zu_tworld3d)));
    if (w != nullptr) zu_str_copy(w->name, name == nullptr ? "" : name);
    return w;
}

void zu_world3d_free(zu_tworld3d *world)
{
    if (world == nullptr) return;
    for (int i = 0; i < world->nbsector; i++) {
        zu_tworld3dsector &s = world->sector[i];
        zu_octree_deleteall(&s.octree);
        zu_world3d_freescn3d(world, s.scene.get());
        s.scene.address = 0;
        zu_array_freep32(s.nbportal, s.portal);
        if (s.occluder) zu_xarray_free(s.occluder.get());
        s.occluder.address = 0;
    }
    zu_array_freep32(world->nbsector, world->sector);
    for (int i = 0; i < world->nbmaterial3d; i++) {
        zu_tmaterial3d &m = world->material3d[i];
        zu_bitmap_free(m.bitmap.get());
        m.bitmap.address = 0;
        release(m.parentclass, m.deleteparentclass);
    }
    void *block = world->material3d.get();
    zu_array_freedebug(&world->nbmaterial3d, &block, __FILE__, __LINE__);
    release(world->parentclass, world->deleteparentclass);
    zu_mem_dealloc(world);
}

void zu_world3d_freescn3d(zu_tworld3d *world, zu_tscn3d *scene)
{
    if (world == nullptr || scene == nullptr) return;
    for (int i = 0; i < zu_scn3d_getnbmaterial3d(scene); i++)
        zu_scn3d_getindexedmaterial3d(scene, i)->bitmap.address = 0;
    zu_scn3d_free(scene);
}

char *zu_world3d_getname(zu_tworld3d *world) { return world == nullptr ? nullptr : world->name; }

int zu_world3d_insertmaterial3d(zu_tworld3d *world, zu_tmaterial3d *material)
{
    if (world == nullptr || material == nullptr || !material->bitmap) return 0;
    release(material->parentclass, material->deleteparentclass);
    int at = -1;
    for (int i = 0; i < world->nbmaterial3d && at < 0; i++) {
        zu_tmaterial3d &m = world->material3d[i];
        release(m.parentclass, m.deleteparentclass);
        const char *name = bitmapname(&m);
        if (name != nullptr && zu_str_cmpcase(name, bitmapname(material)) == 0) at = i;
    }
    if (at >= 0) {
        zu_bitmap_free(world->material3d[at].bitmap.get());
    } else {
        void *block = world->material3d.get();
        if (zu_array_insertblockdebug(&world->nbmaterial3d, &block, (int)sizeof(zu_tmaterial3d), world->nbmaterial3d, 1,
                                      __FILE__, __LINE__) == nullptr)
            return 0;
        world->material3d.address = zu_addr32(block);
        at = world->nbmaterial3d - 1;
    }
    world->material3d[at] = *material;
    zu_mem_dealloc(material);
    return at;
}

int zu_world3d_getnbmaterial3d(zu_tworld3d *world) { return world == nullptr ? 0 : world->nbmaterial3d; }

zu_tmaterial3d *zu_world3d_getindexedmaterial3d(zu_tworld3d *world, int index)
{
    if (world == nullptr || index < 0 || index >= world->nbmaterial3d) return nullptr;
    return &world->material3d[index];
}

zu_tmaterial3d *zu_world3d_getnamedmaterial3d(zu_tworld3d *world, const char *name)
{
    if (world == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < world->nbmaterial3d; i++) {
        const char *n = bitmapname(&world->material3d[i]);
        if (n != nullptr && zu_str_cmpcase(n, name) == 0) return &world->material3d[i];
    }
    return nullptr;
}

int zu_world3d_getmaterial3dindex(zu_tworld3d *world, zu_tmaterial3d *material)
{
    if (world == nullptr || material == nullptr) return 0;
    for (int i = 0; i < world->nbmaterial3d; i++)
        if (&world->material3d[i] == material) return i;
    return 0;
}

int zu_world3d_getnbsector(zu_tworld3d *world) { return world == nullptr ? 0 : world->nbsector; }

zu_tworld3dsector *zu_world3d_getindexedsector(zu_tworld3d *world, int index)
{
    if (world == nullptr || index < 0 || index >= world->nbsector) return nullptr;
    return &world->sector[index];
}

int zu_world3d_issphereboxvisible(zu_tworld3d *, int, float, float, float, float, float, float, float) { return 2; }

int zu_world3d_issphereboxsectorvisible(zu_tworld3d *, int, float, float, float, float, float, float, float)
{
    return 2;
}

int zu_world3d_issphereboxoccludervisible(zu_tworld3d *, int, float, float, float, float, float, float, float)
{
    return 2;
}
