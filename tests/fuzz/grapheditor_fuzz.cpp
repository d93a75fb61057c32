// Reads arbitrary bytes as a GRPH graph chunk, alone and inside a field
// chunk as fields carry graphs. A graph that loads can be copied, saved and
// read back.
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

// A graph and a null graph, as the graph's writer writes them.
void zu_fuzz_seeds(const char *folder)
{
    zu_tgrapheditor *g = zu_fuzz_samplegraph();
    zu_fuzz_writeseed(folder, "graph", graphchunk(g));
    zu_grapheditor_free(g);
    zu_fuzz_writeseed(folder, "null", graphchunk(nullptr));
}
