// Reads arbitrary bytes as a GRPH graph chunk, alone and inside a field
// chunk as fields carry graphs. A graph that loads names only nodes and
// pictures it has, and can be copied, saved and read back.
// Input: the bytes themselves.
#include "zu_fuzzsamples.h"

#include "zu_filememory.h"

#include <algorithm>
#include <cstdlib>

namespace {

zu_tgrapheditor *load(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.grp", data, size);
    int h = -1;
    zu_file_open("fuzz.grp", &h, 1);
    zu_tgrapheditor *g = zu_grapheditor_loadchunck(h, size, 0);
    zu_file_close(h);
    zu_filememory_uninstall("fuzz.grp");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return g;
}

zu_fuzz_bytes graphchunk(zu_tgrapheditor *g)
{
    return zu_testchunk::written([&](int h) { zu_grapheditor_savechunck(g, h); });
}

bool picture(zu_tgrapheditor *g, int index) { return index >= -1 && index < zu_grapheditor_getnbbitmap(g); }

// Every index a loaded graph holds names something of it.
void checkindices(zu_tgrapheditor *g)
{
    bool ok = picture(g, zu_grapheditor_getbackgroundbitmap(g));
    for (int i = 0; i < zu_grapheditor_getnbref(g); i++)
        ok = ok && picture(g, zu_grapheditor_refgetbitmap(zu_grapheditor_getindexedref(g, i)));
    for (int i = 0; i < zu_grapheditor_getnbevent(g); i++)
        ok = ok && picture(g, zu_grapheditor_eventgetbitmap(zu_grapheditor_getindexedevent(g, i)));
    for (int i = 0; i < zu_grapheditor_getnbnode(g); i++) {
        zu_tgrapheditornode *n = zu_grapheditor_getindexednode(g, i);
        ok = ok && picture(g, zu_grapheditor_nodegetbitmap(n));
        for (int l = 0; l < zu_grapheditor_nodegetnblink(n); l++) {
            int t = zu_grapheditor_linkgettargetnode(zu_grapheditor_nodegetindexedlink(n, l));
            ok = ok && t >= 0 && t < zu_grapheditor_getnbnode(g);
        }
        if (zu_grapheditor_getnbnode(g) > 1) zu_grapheditor_nodeisparent(g, n, zu_grapheditor_getindexednode(g, 0));
    }
    zu_grapheditor_updatereference(g);
    if (!ok) abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("grapheditor_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_tgrapheditor *g = load(data, (int)size);
    if (g != nullptr) {
        checkindices(g);
        zu_tgrapheditor *copy = zu_grapheditor_copy(g);
        zu_fuzz_bytes saved = graphchunk(copy);
        zu_tgrapheditor *back = load(saved.data(), (int)saved.size());
        if (back == nullptr) abort();
        zu_grapheditor_free(back);
        zu_grapheditor_free(copy);
        zu_grapheditor_free(g);
    }

    // The same bytes as the graph of a field with one key.
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "key", "value", "");
    zu_fuzz_bytes field = zu_fuzz_fieldchunk(f);
    zu_field_free(f);
    field.resize(field.size() - 8); // drop the empty GRPH chunk
    field.insert(field.end(), data, data + size);
    zu_testchunk::bytes size4;
    zu_testchunk::put32(size4, (int32_t)field.size());
    std::copy(size4.begin(), size4.end(), field.begin() + 4);
    zu_filememory_directinstall("fuzz.fld", field.data(), (int)field.size());
    zu_field_free(zu_field_load("fuzz.fld"));
    zu_filememory_uninstall("fuzz.fld");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return 0;
}

// A rich graph, a new one, tiny nodes without pictures, and a null graph,
// as the graph's writer writes them.
void zu_fuzz_seeds(const char *folder)
{
    zu_tgrapheditor *g = zu_fuzz_samplegraph();
    zu_fuzz_writeseed(folder, "graph", graphchunk(g));
    zu_grapheditor_freebitmap(g);
    zu_grapheditor_settinynode(g, 1);
    zu_fuzz_writeseed(folder, "tiny", graphchunk(g));
    zu_grapheditor_free(g);
    g = zu_grapheditor_new();
    zu_fuzz_writeseed(folder, "new", graphchunk(g));
    zu_grapheditor_free(g);
    zu_fuzz_writeseed(folder, "null", graphchunk(nullptr));
}
