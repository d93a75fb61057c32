// Reads arbitrary bytes as a world (WRLD chunk). One that loads has every
// portal checked against its sectors and scene objects, its sector indexes
// walked (every item they hand over must be an object of the sector
// scene), its occluders read, and it is saved again and freed.
// Input: the bytes of the file. Seeds come from the engine's writer: a
// world of three rooms with portals, both occluder types and a user body,
// and a world without sectors.
#include "zu_fuzz.h"

#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <cstring>

namespace {

// Carries one sector's scene through the untyped user pointer of zu_octree_test, so checkitem
// knows which object array an item has to lie in.
struct titemcheck {
    zu_tscn3d *scene;
};

// Tests membership by address: an item passes only if it points from the first element of the
// scene's obj3d array up to, but not including, the one at nbobj3d. A null item is skipped, while
// any item at all aborts when the sector has no scene.
int checkitem(float, float, float, float, float, float, float, void *item, void *user)
{
    if (item == nullptr) return 0;
    zu_tscn3d *s = static_cast<titemcheck *>(user)->scene;
    auto *o = static_cast<zu_tobj3d *>(item);
    if (s == nullptr || o < s->obj3d.get() || o >= s->obj3d.get() + s->nbobj3d) abort();
    return 0;
}

void walk(zu_tworld3d *w)
{
    for (int i = 0; i < zu_world3d_getnbsector(w); i++) {
        zu_tworld3dsector *s = zu_world3d_getindexedsector(w, i);
        int objects = zu_scn3d_getnbobj3d(s->scene.get());
        for (int p = 0; p < s->nbportal; p++) {
            // The two indexes have different ranges: link counts the world's sectors, object
            // counts the objects of this sector's own scene.
            if (s->portal[p].link < 0 || s->portal[p].link >= w->nbsector) abort();
            if (s->portal[p].object < 0 || s->portal[p].object >= objects) abort();
            if (zu_world3d_getportalname(w, i, p) == nullptr) abort();
        }
        titemcheck c = {s->scene.get()};
        zu_octree_test(&s->octree, checkitem, &c);
        float sum = 0;
        for (int k = 0; k < zu_world3d_getnboccluder(w, i); k++)
            sum += zu_world3d_getoccluderradius(w, i, k);
        (void)sum;
    }
    zu_world3d_testsector(w, 0, 1, 2, 3);
}

void world(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.wld", data, size);
    zu_tworld3d *w = zu_world3d_load("fuzz.wld", nullptr);
    // The name goes away before the world is used, so the walks and the save below run without the
    // input file installed.
    zu_filememory_uninstall("fuzz.wld");
    // Tested before the null return, so a refused file must also leave no chunk open.
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (w == nullptr) return;
    walk(w);
    zu_fuzz_bytes again = zu_testchunk::written([&](int h) { zu_world3d_savechunck(w, h, nullptr); });
    if (again.size() < 8) abort();
    zu_world3d_check(w);
    // Walks a second time because the links, objects and indexes must still hold after the save
    // and zu_world3d_check.
    walk(w);
    zu_world3d_free(w);
}

void start() { zu_fuzz_start("world3d_fuzz"); }

int addbox(zu_tscn3d *scene, const char *name, float x, float h)
{
    zu_scn3d_createbox(scene, name, x, 0, 0, h, h, h, 0, 2, 255, 100, 100, 100);
    return zu_scn3d_getobj3dindex(scene, zu_scn3d_getnamedobj3d(scene, name));
}

// Builds three rooms in a row along x, with centres 0, 10 and 20. Portals sit 5 to either side, so
// room 0's right one and room 1's left one are both at x 5. The caller frees the world.
zu_tworld3d *seedworld(void)
{
    zu_tworld3d *w = zu_world3d_new("seed");
    for (int i = 0; i < 3; i++) {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, "room");
        addbox(scene, "sector_room", 10.0f * (float)i, 5);
        if (i > 0) addbox(scene, "portal_left", 10.0f * (float)i - 5, 1);
        if (i < 2) addbox(scene, "portal_right", 10.0f * (float)i + 5, 1);
        zu_world3d_insertsector(w, scene);
    }
    // Linking needs a second pass, since room i links to i + 1, which must already be inserted.
    // The end rooms have one portal each, giving the links 0-1, 1-0, 1-2 and 2-1.
    for (int i = 0; i < 3; i++) {
        zu_tscn3d *scene = zu_world3d_getindexedsector(w, i)->scene.get();
        if (i > 0)
            zu_world3d_linksector(zu_world3d_getindexedsector(w, i), i - 1,
                                  zu_scn3d_getobj3dindex(scene, zu_scn3d_getnamedobj3d(scene, "portal_left")));
        if (i < 2)
            zu_world3d_linksector(zu_world3d_getindexedsector(w, i), i + 1,
                                  zu_scn3d_getobj3dindex(scene, zu_scn3d_getnamedobj3d(scene, "portal_right")));
    }
    zu_world3d_insertoccluder(w, 1, 0, 10, 0, 0, 2, 2, 2, 2);
    zu_world3d_insertoccluder(w, 1, 1, 10, 1, 0, 3, 1, 2, 2);
    zu_world3d_insertoctree(w);
    void *user = zu_mem_alloc(12);
    // Eleven characters and the terminating zero fill the 12 bytes exactly.
    memcpy(user, "user chunk!", 12);
    zu_world3d_setuserdata(w, 12, user);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The cap of 1048576 bytes also keeps the cast to int below lossless.
    if (size > (1 << 20)) return 0;
    world(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    zu_tworld3d *w = seedworld();
    zu_fuzz_writeseed(folder, "rooms.wld", zu_testchunk::written([&](int h) { zu_world3d_savechunck(w, h, nullptr); }));
    zu_world3d_free(w);
    w = zu_world3d_new("bare");
    zu_fuzz_writeseed(folder, "bare.wld", zu_testchunk::written([&](int h) { zu_world3d_savechunck(w, h, nullptr); }));
    zu_world3d_free(w);
}
