// Reads arbitrary bytes as a single-graph file (PATH chunk). One that
// loads is copied and saved again; its second save must equal the first
// and read back. Small graphs are also searched, walked along their ways
// and given a fresh way table.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_pathfind.h"
#include "zu_sys.h"

namespace {

// Every stored route is followed to its end; none may go round.
void walkways(zu_tpathfind *g)
{
    int n = zu_pathfind_getnbnode(g);
    for (int s = 0; s < n; s++)
        for (int d = 0; d < n; d++) {
            int at = s, next = -1, hops = 0;
            float radius, distance;
            while (at != d && zu_pathfind_getnodeway(g, at, d, &next, &radius, &distance) == 0) {
                if (next < 0 || next >= n) abort();
                at = next;
                if (++hops > n) break; // a file may store a loop; it is only not followed for ever
            }
        }
}

void pathfind(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.pfd", data, size);
    zu_tpathfind *g = zu_pathfind_load("fuzz.pfd");
    zu_filememory_uninstall("fuzz.pfd");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (g == nullptr) return;
    zu_tpathfind *c = zu_pathfind_copy(g);
    zu_fuzz_bytes once = zu_testchunk::written([&](int h) { zu_pathfind_savechunck(c, h); });
    zu_tpathfind *back = zu_testchunk::readback(once, [](int h, int n) { return zu_pathfind_loadchunck(h, n, 0); });
    if (back == nullptr) abort();
    zu_fuzz_bytes twice = zu_testchunk::written([&](int h) { zu_pathfind_savechunck(back, h); });
    if (once != twice) abort();
    float radius, distance;
    zu_pathfind_findnode3d(g, nullptr, 1.0f, 2.0f, 3.0f, 0, &radius, &distance);
    zu_pathfind_findnode2d(g, nullptr, -1.0f, 2.0f, 3.0f, 0, &radius, &distance);
    if (zu_pathfind_getnbnode(g) <= 24) {
        walkways(g);
        zu_pathfind_buildway(c);
        walkways(c);
        zu_pathfind_findnode3d(c, nullptr, 1.0f, 2.0f, 3.0f, 0, &radius, &distance);
        zu_pathfind_cleanup(back);
        zu_pathfind_tessellate(back, nullptr, 0);
    }
    zu_pathfind_free(back);
    zu_pathfind_free(c);
    zu_pathfind_free(g);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("pathfind_fuzz");
    zu_sys_initrandom(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    pathfind(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("pathfind_fuzz");
    zu_sys_initrandom(1);
    zu_tpathfind *g = zu_pathfind_new();
    const float spots[4][3] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 10, 100}};
    for (int i = 0; i < 4; i++) {
        zu_pathfind_insertnode(g);
        zu_pathfind_setnodepos(g, i, spots[i][0], spots[i][1], spots[i][2]);
        zu_pathfind_setnoderadius(g, i, 10.0f + (float)i);
    }
    for (int i = 0; i < 4; i++) {
        zu_pathfind_linknode(g, i, (i + 1) % 4, 5.0f);
        zu_pathfind_linknode(g, (i + 1) % 4, i, 5.0f);
    }
    zu_fuzz_writeseed(folder, "plain.bin", zu_testchunk::written([&](int h) { zu_pathfind_savechunck(g, h); }));
    zu_pathfind_buildway(g);
    zu_fuzz_writeseed(folder, "ways.bin", zu_testchunk::written([&](int h) { zu_pathfind_savechunck(g, h); }));
    zu_pathfind_free(g);
    zu_fuzz_writeseed(folder, "empty.bin", zu_testchunk::written([](int h) { zu_pathfind_savechunck(nullptr, h); }));
    // An old layout: fixed names, no index, the way flag set (rebuilt).
    using namespace zu_testchunk;
    bytes nodes;
    put32(nodes, 2);
    for (int i = 0; i < 2; i++) {
        bytes name(512, 0);
        name[0] = (uint8_t)('a' + i);
        nodes.insert(nodes.end(), name.begin(), name.end());
        put32(nodes, 1);                                     // id
        for (int32_t v : {i * 0x42c80000, 0, 0, 0x41200000}) // x (0 or 100), y, z, radius 10
            put32(nodes, v);
        put32(nodes, 0); // sector
        put32(nodes, 1); // one link, to the other node
        put32(nodes, 1 - i);
        put32(nodes, 0x40a00000);
        put32(nodes, 0); // no ways
    }
    zu_fuzz_writeseed(
        folder, "old.bin",
        chunk("PATH", cat({value("VERS", 256), chunk("NAME", bytes(512, 0)), value("FLAG", 1), chunk("NODE", nodes)})));
}
