// Reads arbitrary bytes as hardware geometry batches (GEOM chunk). Batches
// that load are walked through every accessor, bound to a small scene
// (whose objects their vertices may not fit), checked for upload, saved,
// read back and saved again, which must give the same bytes.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_geom.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <array>
#include <vector>

namespace {

// Built once by start() and shared by all inputs and by the seed writer, so its objects must keep
// their points and faces from one input to the next.
zu_tscn3d *scene;

// Reads every vertex through the accessors, and the addresses the pointer
// accessors give, which must lie in the object's arrays.
void walk(zu_tgeom *g)
{
    for (int i = 0; i < zu_geom_getnbmesh(g); i++) {
        zu_tgeommesh *m = zu_geom_getindexedmesh(g, i);
        // Can be null when the mesh is bound to no object; a position pointer that is not null is
        // then an error.
        zu_tobj3d *o = zu_geom_meshgetobj3d(m);
        for (int k = 0; k < zu_geom_meshgetnbfacelist(m); k++) {
            zu_tgeomfacelist *l = zu_geom_meshgetindexedfacelist(m, k);
            // The order matches kind in the loop below: 0 for triangles, 1 for fans, 2 for strips.
            int counts[3] = {zu_geom_facelistgetnbtriangle(l), zu_geom_facelistgetnbfan(l),
                             zu_geom_facelistgetnbstrip(l)};
            for (int kind = 0; kind < 3; kind++)
                for (int n = 0; n < counts[kind]; n++) {
                    zu_tgeomvertex *v = kind == 0   ? zu_geom_facelistgetindexedtriangle(l, n)
                                        : kind == 1 ? zu_geom_facelistgetindexedfan(l, n)
                                                    : zu_geom_facelistgetindexedstrip(l, n);
                    if (v == nullptr) abort();
                    float x, y, z;
                    zu_geom_vertexgetpos(v, &x, &y, &z);
                    // Called for all three kinds, so n may lie past the number of strips; the
                    // result is not used.
                    zu_geom_facelistgetstripprimitivecount(l, n);
                    // Null is accepted. Otherwise the address must fall in the object's point
                    // array, which holds three floats per point: with 4 points, offsets 0 to 11
                    // pass and 12 aborts.
                    float *p = zu_geom_vertexgetpospointer(m, v);
                    if (p != nullptr && (o == nullptr || p < o->point.get() || p >= o->point.get() + 3 * o->nbpoint))
                        abort();
                    const char *u = reinterpret_cast<char *>(zu_geom_vertexgetcoordmappointer(m, v));
                    if (u != nullptr) {
                        // The comparison is made in bytes because the address may point inside a
                        // tobj3dpointface record, not just at its start.
                        const char *first = reinterpret_cast<char *>(o->pointface.get());
                        if (u < first || u >= first + sizeof(tobj3dpointface) * (size_t)o->nbpointface) abort();
                    }
                    // Being volatile, sink keeps the compiler from dropping the two loads, so the
                    // colour addresses are really read, at bytes 1 and 3.
                    volatile uint8_t sink = 0;
                    if (uint8_t *c = zu_geom_vertexgetcolorpointer(m, v)) sink = c[1];
                    if (uint8_t *f = zu_geom_vertexgetfacecolorpointer(m, v)) sink = f[3];
                    (void)sink;
                }
            zu_geom_facelistgettriangleprimitivecount(l, -1);
        }
        // The answer is ignored, since batches from a file may or may not fit the scene's objects.
        zu_geom_meshisvalid(m);
    }
}

// The two saves are compared before the batches are bound to the scene, so the comparison covers
// what the file held and not what binding changes. The walk then runs twice, before and after
// zu_geom_freevertex, and the accessors must pass the same checks both times.
void geom(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.geo", data, size);
    zu_tgeom *g = zu_geom_load("fuzz.geo");
    zu_filememory_uninstall("fuzz.geo");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (g == nullptr) return;
    zu_fuzz_bytes first = zu_testchunk::written([&](int h) { zu_geom_savechunck(g, h); });
    zu_tgeom *again = zu_testchunk::readback(first, [](int h, int n) { return zu_geom_loadchunck(h, n, 0); });
    if (again == nullptr) abort();
    zu_fuzz_bytes second = zu_testchunk::written([&](int h) { zu_geom_savechunck(again, h); });
    if (second != first) abort();
    zu_geom_free(again);
    zu_geom_updatescn3d(g, scene);
    walk(g);
    zu_geom_freevertex(g);
    walk(g);
    zu_geom_free(g);
}

void start()
{
    zu_fuzz_start("geom_fuzz");
    // Both the fuzzer's set-up and the seed writer call this function; the test keeps a second
    // call from building another scene.
    if (scene != nullptr) return;
    // Two small objects and two materials for the batches to bind to.
    scene = zu_scn3d_new();
    zu_array_insertp32(scene->nbmaterial, scene->material, 0, 2);
    for (int i = 0; i < 2; i++) {
        zu_scn3d_insertobj3d(scene, "object", 0, 0, 0);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        // The first object gets 4 points and the second 5. They lie on a parabola, (0,0), (1,1),
        // (2,4), (3,9), so no three are in line and both faces have an area. The faces use points
        // 0 to 3, leaving the second object's fifth point unused.
        for (int p = 0; p < 4 + i; p++)
            zu_obj3d_insertpoint(o, (float)p, (float)(p * p), 1.0f);
        zu_obj3d_insertface(o, 0, 1, 2);
        zu_obj3d_insertface(o, 0, 2, 3);
    }
    // A separate loop, so that both objects have all their points and faces before
    // zu_obj3d_makepointer is given the scene.
    for (int i = 0; i < 2; i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    geom(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    // These settings change the shared scene and come before zu_geom_new, which builds the batches
    // from it.
    zu_obj3d_setstaticgeom(o);
    zu_obj3d_setfacerender(o, 1, 0, ZU_RENDER_GOUR);
    zu_obj3d_setdynamicgeom(zu_scn3d_getindexedobj3d(scene, 1));
    // The empty first name is a filler: kind starts at 1 and indexes the table directly, so kind 3
    // writes strip.bin.
    const char *names[] = {"", "list.bin", "fan.bin", "strip.bin", "both.bin"};
    for (int kind = 1; kind <= 4; kind++) {
        zu_tgeom *g = zu_geom_new(scene, kind);
        zu_fuzz_writeseed(folder, names[kind], zu_testchunk::written([&](int h) { zu_geom_savechunck(g, h); }));
        zu_geom_free(g);
    }
    zu_fuzz_writeseed(folder, "empty.bin", zu_testchunk::written([](int h) { zu_geom_savechunck(nullptr, h); }));
}
