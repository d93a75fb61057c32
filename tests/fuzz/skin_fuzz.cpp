// Reads arbitrary bytes as a skin (SKIN or WMDL chunk). One that loads
// keeps its welds as stored: it is posed in world space with them,
// installed and uninstalled, copied, saved and read back, and its
// animation clock is run; once checked, every weld link leads into its
// objects' points.
// Input: the bytes of the file. Seeds come from the engine's writer.
#include "zu_fuzz.h"

#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

namespace {

// Drives the engine's skin code from two entry points. LLVMFuzzerTestOneInput hands its bytes to
// skin(), which loads them through a memory file, exercises the result, and aborts when a rule is
// broken. There the original skin is used with its welds unchecked, then replaced by a copy; only
// that copy is checked and passed to walkwelds(). zu_fuzz_seeds() goes the other way, saving the
// skin built by seedskin() as starting inputs. Both paths need the engine started first and free
// their skins before the world.
void start() { zu_fuzz_start("skin_fuzz"); }

// Call only after zu_skin_check: welds kept as stored may still point outside their objects, and
// this aborts on the first one that does.
void walkwelds(zu_tskin *skin)
{
    for (int level = 0; level < ZU_SKIN_NBLOD; level++) {
        zu_tscn3d *s = zu_skin_getscn3d(skin, level);
        // A level without a scene has no objects to link, so it must hold no welds; skipping it
        // also keeps s from being read while null.
        if (s == nullptr) {
            if (zu_skin_getnbweld(skin, level) != 0) abort();
            continue;
        }
        for (int e = 0; e < zu_skin_getnbweld(skin, level); e++) {
            int src = zu_skin_weldgetsrcobj3d(skin, level, e), dst = zu_skin_weldgetdstobj3d(skin, level, e);
            if (src < 0 || src >= s->nbobj3d || dst < 0 || dst >= s->nbobj3d) abort();
            for (int k = 0; k < zu_skin_weldgetnbvertexlink(skin, level, e); k++) {
                int a = zu_skin_weldgetsrcvertexlink(skin, level, e, k);
                int b = zu_skin_weldgetdstvertexlink(skin, level, e, k);
                if (a < 0 || b < 0) abort();
                // With 4 points, links 0 to 3 pass and 4 aborts. An object with no points has no
                // upper bound here, so just the sign test above applies to it.
                if (s->obj3d[src].nbpoint > 0 && a >= s->obj3d[src].nbpoint) abort();
                if (s->obj3d[dst].nbpoint > 0 && b >= s->obj3d[dst].nbpoint) abort();
            }
        }
    }
}

void skin(const uint8_t *data, int size)
{
    zu_tworld3d *world = zu_world3d_new("fuzz");
    zu_filememory_directinstall("fuzz.skn", data, size);
    zu_tskin *s = zu_skin_load(world, "fuzz.skn");
    zu_filememory_uninstall("fuzz.skn");
    // Tested before the null check, so a load that fails must also leave the chunk count at zero.
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (s != nullptr) {
        for (int level = 0; level < ZU_SKIN_NBLOD; level++)
            if (zu_skin_getscn3d(s, level) == nullptr && zu_skin_getnbweld(s, level) != 0) abort();
        for (int level = 0; level < ZU_SKIN_NBLOD; level++)
            zu_skin_process(s, world, level, 1, 2, 3, 0, 0, 0, nullptr, nullptr, 0, nullptr, 300, 0, 1.0f, 0);
        // At most eight animations are run, which bounds the work when a file declares many.
        for (int i = 0; i < zu_skin_getnbanim(s) && i < 8; i++) {
            int counter = zu_skin_initanim(s, i) + 700;
            zu_skin_updateanim(s, i, 0, &counter);
            zu_skin_initanimblend(s, i, 0);
            zu_skin_initanimblendanim(s, 0, i);
        }
        zu_skin_install(world, s);
        zu_skin_uninstall(world, s);
        // The copy is taken before the original is freed, so everything below must work without
        // the original.
        zu_tskin *c = zu_skin_copy(s);
        zu_skin_free(world, s);
        // Saved before zu_skin_check runs on the copy, so the writer and reader also meet welds
        // that have not been checked.
        zu_fuzz_bytes again = zu_testchunk::written([&](int h) { zu_skin_savechunck(c, h); });
        if (again.size() < 8) abort();
        zu_tskin *back = zu_testchunk::readback(
            again, [&](int h, int n) { return zu_skin_loadchunck(world, h, n, 0); });
        if (back == nullptr) abort();
        zu_skin_free(world, back);
        zu_skin_check(c);
        walkwelds(c);
        zu_skin_free(world, c);
    }
    zu_world3d_free(world);
}

// A seed skin: two levels, a weld on each and two animations.
zu_tskin *seedskin(void)
{
    zu_tskin *skin = zu_skin_new();
    for (int level = 0; level < 2; level++) {
        zu_tscn3d *s = zu_scn3d_new();
        for (int n = 0; n < 2; n++) {
            zu_scn3d_insertobj3d(s, n == 0 ? "body" : "neck", (float)n, 0, 0);
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, n);
            // Level 0 gets four points and level 1 three; k = 3 gives x = 1, y = 1. Face 0, 1, 2
            // fits both.
            for (int k = 0; k < 4 - level; k++)
                zu_obj3d_insertpoint(o, (float)(k % 2), (float)(k / 2), (float)n);
            zu_obj3d_insertface(o, 0, 1, 2);
            if (level == 0)
                for (int k = 0; k < 5; k++) {
                    zu_teng3dquatern key = {{(float)k, 0, 0, 0, 0, 0, 1}};
                    zu_obj3d_insertquaternanim(o, k, &key);
                }
        }
        zu_scn3d_setquaternspeed(s, 256);
        zu_scn3d_updatenbmaxanim(s);
        zu_p32set(skin->scn3d[level], s);
        tskinweld *w = zu_array_insertp32(skin->nbweld[level], skin->weld[level], 0);
        w->srcobj3d = 0;
        w->dstobj3d = 1;
        zu_txarray *links = zu_xarray_newarray((int)sizeof(tskinvertexlink));
        // The links pair 0 with 2, 1 with 1 and 2 with 0, so they stay inside the three points of
        // level 1 too.
        for (int k = 0; k < 3; k++)
            *static_cast<tskinvertexlink *>(zu_xarray_insertcellend(links)) = {k, 2 - k};
        zu_p32set(w->vertexlink, links);
    }
    tskinanim *a = zu_array_insertp32(skin->nbanim, skin->anim, 0, 2);
    a[0] = {"walk", 0, -1, 0, 3, 1};
    a[1] = {"run", 2, 0, 3, 2, 1};
    return skin;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs above 1,048,576 bytes are skipped, which also keeps the cast to int in range.
    if (size > (1 << 20)) return 0;
    skin(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    zu_tworld3d *world = zu_world3d_new("seed");
    zu_tskin *s = seedskin();
    zu_fuzz_bytes b = zu_testchunk::written([&](int h) { zu_skin_savechunck(s, h); });
    zu_fuzz_writeseed(folder, "skin.skn", b);
    // Only the four tag bytes change, so the same body is stored under the second tag. This must
    // follow the first write, which needs the tag as saved.
    b[0] = 'W', b[1] = 'M', b[2] = 'D', b[3] = 'L';
    zu_fuzz_writeseed(folder, "wmdl.skn", b);
    zu_fuzz_writeseed(folder, "empty.skn", zu_testchunk::written([](int h) { zu_skin_savechunck(nullptr, h); }));
    zu_skin_free(world, s);
    zu_world3d_free(world);
}
