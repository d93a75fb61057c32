// Reads arbitrary bytes as a scene (SCEN chunk). One that loads is walked
// face by face through its corners to its points (every index the reader
// let through must lie inside its arrays), its hierarchy is followed from
// the roots, and it is copied, checked and saved again.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_sys.h"

#include <cmath>
#include <vector>

namespace {

// Touches every point of every face corner; what is outside the arrays
// shows under the sanitizers, and a count that disagrees aborts.
void walkfaces(zu_tscn3d *s)
{
    for (int i = 0; i < s->nbobj3d; i++) {
        zu_tobj3d &o = s->obj3d[i];
        float sum = 0;
        for (int f = 0; f < o.nbface; f++) {
            const tobj3dface &face = o.face[f];
            if (face.nbchannel < 1 || face.nbchannel > 4) abort();
            for (int c = 0; c < face.nbpoint; c++) {
                int p = o.pointface[face.firstpoint + c].point;
                if (p < 0 || p >= o.nbpoint) abort();
                sum += o.point[3 * p];
            }
        }
        if (o.nbmorph > 0 && o.nbmorphpoint != o.nbmorph * o.nbpoint) abort();
        (void)sum;
    }
}

// From the roots down, every object is reached once.
void walkhierarchy(zu_tscn3d *s)
{
    std::vector<int> seen((size_t)s->nbobj3d, 0);
    std::vector<int> stack(s->root.get(), s->root.get() + s->nbroot);
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        if (i < 0 || i >= s->nbobj3d || seen[(size_t)i]++) abort();
        for (int k = 0; k < s->obj3d[i].nbchild; k++)
            stack.push_back(s->obj3d[i].child[k]);
    }
    for (int v : seen)
        if (v != 1) abort();
}

void scene(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.scn", data, size);
    zu_tscn3d *s = zu_scn3d_load("fuzz.scn");
    zu_filememory_uninstall("fuzz.scn");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (s == nullptr) return;
    walkfaces(s);
    walkhierarchy(s);
    zu_tscn3d *c = zu_scn3d_copy(s);
    zu_scn3d_free(s);
    zu_fuzz_bytes again = zu_testchunk::written([&](int h) { zu_scn3d_savechunck(c, h); });
    if (again.size() < 8) abort();
    walkfaces(c);
    walkhierarchy(c);
    zu_scn3d_free(c);
}

void start() { zu_fuzz_start("scn3d_fuzz"); }

// A seed scene: materials, a parent with a child, faces of three and four
// corners, normals, keys, morph frames and camera keys.
zu_tscn3d *seedscene(void)
{
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_setname(s, "seed");
    for (int m = 0; m < 2; m++) {
        zu_tbitmap *b = zu_bitmap_create(m == 0 ? "Rock" : "Sand", 8, 8, 8);
        for (int i = 0; i < 64; i++)
            b->picture[i] = (uint8_t)(i * (m + 3));
        zu_scn3d_insertmaterial3d(s, b, 1);
    }
    for (int n = 0; n < 2; n++) {
        zu_scn3d_insertobj3d(s, n == 0 ? "Parent" : "Child", (float)n, 0, 0);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, n);
        for (int k = 0; k < 6; k++)
            zu_obj3d_insertpoint(o, (float)(k % 3), (float)(k / 3), (float)n);
        zu_obj3d_insertface(o, 0, 1, 4);
        zu_obj3d_insertface(o, 1, 2, 5);
        zu_obj3d_setfacematerial(o, 1, 0, 1);
        o->flags |= ZU_OBJ3D_ENVLIGHT;
        for (int k = 0; k < 3; k++) {
            zu_teng3dquatern key = {{(float)k, 0, 0, 0, 0, 0, 1}};
            zu_obj3d_insertquaternanim(o, k, &key);
        }
        zu_obj3d_insertmorphanim(o, 0);
        zu_obj3d_insertmorphanim(o, 1);
    }
    zu_tobj3d *parent = zu_scn3d_getindexedobj3d(s, 0);
    *zu_array_insertp32(parent->nbchild, parent->child, 0) = 1;
    zu_scn3d_getindexedobj3d(s, 1)->parent = 0;
    zu_array_deletep32(s->nbroot, s->root, 1);
    zu_scn3d_insertcameraanimangle(s, 0, 1, 2, 3, 10, 20, 30);
    zu_scn3d_insertcameraanimangle(s, 1, 4, 5, 6, 40, 50, 60);
    zu_scn3d_check(s);
    return s;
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
    scene(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    zu_tfield *options = zu_field_new();
    zu_field_insertkey(options, "velkoran_pack", "0", "");
    zu_tfield *saved = zu_sys_getfield();
    zu_sys_setfield(options);
    zu_tscn3d *s = seedscene();
    for (const char *pack : {"0", "3"}) {
        zu_field_setnamedkeyvalue(options, "velkoran_pack", pack);
        std::string name = std::string("scene") + pack + ".scn";
        zu_fuzz_writeseed(folder, name.c_str(), zu_testchunk::written([&](int h) { zu_scn3d_savechunck(s, h); }));
    }
    zu_scn3d_free(s);
    zu_sys_setfield(saved);
    zu_field_free(options);
    zu_fuzz_writeseed(folder, "empty.scn", zu_testchunk::written([](int h) { zu_scn3d_savechunck(nullptr, h); }));
}
