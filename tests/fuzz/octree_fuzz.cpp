// Reads arbitrary bytes as an octree (OTRE chunk). One that loads has its
// pointers repaired and is walked twice, judging and taking every node,
// then copied, pruned, walked again and saved.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_octree.h"

#include <vector>

namespace {

// Items the repaired links point at: one cell per small item number, in
// engine memory so that their addresses fit the links; others unknown.
const int nbitem = 64;
char *items;

void *pointer(int number, void *) { return number >= 0 && number < nbitem ? items + number : nullptr; }

struct twalk {
    int answer, items, nodes;
};

int visit(float, float, float, float, float, float, float, void *item, void *user)
{
    twalk *w = static_cast<twalk *>(user);
    if (item == nullptr) {
        w->nodes++;
        return w->answer;
    }
    // Only addresses the owner gave are handed over.
    if (static_cast<char *>(item) < items || static_cast<char *>(item) >= items + nbitem) abort();
    w->items++;
    return 0;
}

int walk(zu_toctree *o, int answer)
{
    twalk w = {answer, 0, 0};
    zu_octree_test(o, visit, &w);
    return w.items;
}

void octree(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.otr", data, size);
    zu_toctree *o = zu_octree_load("fuzz.otr");
    zu_filememory_uninstall("fuzz.otr");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (o == nullptr) return;
    zu_octree_updatepointer(o, pointer, nullptr);
    int judged = walk(o, 0), taken = walk(o, 1);
    // Both descents reach every node, so they hand over the same items.
    if (judged != taken) abort();
    zu_toctree *c = zu_octree_copy(o);
    zu_octree_optimize(c);
    zu_octree_updatepointer(c, pointer, nullptr);
    if (walk(c, 0) != judged) abort();
    zu_fuzz_bytes again = zu_testchunk::written([&](int h) { zu_octree_savechunck(c, h); });
    if (again.size() < 8) abort();
    zu_octree_free(c);
    zu_octree_free(o);
}

// A small set of boxes for the seeds' octree.
struct tseedbox {
    float lo[3], hi[3];
};
std::vector<tseedbox> seedboxes;

void *insert(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *, int mode)
{
    if (radius == nullptr) return nullptr;
    float c[3] = {cx, cy, cz};
    int n = (int)seedboxes.size();
    if (mode == 0) {
        for (int k = *id < 0 ? 0 : *id; k < n; k++) {
            float e[3];
            for (int a = 0; a < 3; a++) {
                float d0 = seedboxes[(size_t)k].lo[a] - c[a], d1 = seedboxes[(size_t)k].hi[a] - c[a];
                d0 = d0 < 0 ? -d0 : d0, d1 = d1 < 0 ? -d1 : d1;
                e[a] = d0 > d1 ? d0 : d1;
            }
            if (*sx >= e[0] && *sy >= e[1] && *sz >= e[2]) {
                *sx = e[0], *sy = e[1], *sz = e[2];
                *radius = e[0] + e[1] + e[2];
                *id = k;
                return items + (k % nbitem);
            }
        }
        return nullptr;
    }
    if (*id < 0 || *id >= n) return nullptr;
    const tseedbox &b = seedboxes[(size_t)*id];
    float v[3];
    for (int a = 0; a < 3; a++)
        v[a] = mode == 1 ? (b.lo[a] + b.hi[a]) * 0.5f : (b.hi[a] - b.lo[a]) * 0.5f;
    *sx = v[0], *sy = v[1], *sz = v[2];
    if (mode == 2) *radius = v[0] + v[1] + v[2];
    return nullptr;
}

void start()
{
    zu_fuzz_start("octree_fuzz");
    if (items == nullptr) items = static_cast<char *>(zu_mem_clearalloc(nbitem));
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
    octree(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    for (int i = 0; i < 40; i++) {
        float x = (float)(i % 5) * 15 - 30, y = (float)(i / 5 % 4) * 12 - 20, z = (float)(i % 7) * 6 - 20;
        seedboxes.push_back({{x, y, z}, {x + 1.0f + (float)(i % 3), y + 2.0f, z + 0.5f}});
    }
    zu_toctree *o = zu_octree_new(0, 0, 0, 40, 40, 40, 1, insert, nullptr);
    if (o == nullptr) abort();
    zu_octree_insertexclude(o, 0);
    zu_octree_setexclude(o, 0, 3, nullptr);
    zu_fuzz_writeseed(folder, "octree.bin", zu_testchunk::written([&](int h) { zu_octree_savechunck(o, h); }));
    zu_octree_free(o);
    zu_fuzz_writeseed(folder, "empty.bin", zu_testchunk::written([](int h) { zu_octree_savechunck(nullptr, h); }));
}
