// Reads arbitrary bytes as a SARR string-table chunk. A table that loads
// must hold together: every text ends inside the buffer within 511
// characters, every text finds an entry with the same text, equal chains
// end, and the table survives inserting, replacing, deleting, both mode
// switches and a save and load that gives back the same texts.
// Input: the bytes themselves.
#include "zu_fuzzsamples.h"

#include "zu_crunch.h"
#include "zu_filememory.h"
#include "zu_str.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(zu_tstringarray *t)
{
    std::vector<std::string> all;
    for (int i = 0; i < zu_stringarray_getnbstring(t); i++) {
        const char *s = zu_stringarray_getstring(t, i);
        if (s == nullptr || strnlen(s, ZU_STRSIZE) >= ZU_STRSIZE) abort();
        all.push_back(s);
    }
    return all;
}

void check(zu_tstringarray *t)
{
    int n = zu_stringarray_getnbstring(t);
    for (int i = 0; i < n; i++) {
        const char *s = zu_stringarray_getstring(t, i);
        int j = zu_stringarray_getstringindex(t, s);
        if (j < 0 || j >= n || zu_str_cmpcase(zu_stringarray_getstring(t, j), s) != 0) abort();
        int steps = 0;
        for (int k = zu_stringarray_getnextstringindex(t, j); k != -1; k = zu_stringarray_getnextstringindex(t, k))
            if (k < 0 || k >= n || ++steps > n) abort();
    }
}

zu_tstringarray *load(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.sarr", data, size);
    int h = -1;
    zu_file_open("fuzz.sarr", &h, 1);
    zu_tstringarray *t = zu_stringarray_loadchunck(h, size, 0);
    zu_file_close(h);
    zu_filememory_uninstall("fuzz.sarr");
    return t;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("stringarray_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_tstringarray *t = load(data, (int)size);
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (t == nullptr) return 0;
    texts(t);
    check(t);

    // What was read comes back from a save.
    std::vector<std::string> before = texts(t);
    zu_fuzz_bytes saved = zu_fuzz_tablechunk(t);
    zu_tstringarray *back = load(saved.data(), (int)saved.size());
    if (back == nullptr || texts(back) != before) abort();
    zu_stringarray_free(back);

    int n = zu_stringarray_getnbstring(t);
    zu_stringarray_insertstring(t, "Fuzz");
    if (n > 0) {
        zu_stringarray_replacestring(t, 0, "fuzz");
        zu_stringarray_deletestring(t, n / 2);
        std::string first = zu_stringarray_getstring(t, 0);
        zu_stringarray_insertstring(t, first.c_str());
    }
    check(t);
    zu_stringarray_usehashlist(t, 1 - (t->flags & ZU_STRINGARRAY_LISTMODE));
    check(t);
    zu_stringarray_usehashlist(t, 1 - (t->flags & ZU_STRINGARRAY_LISTMODE));
    check(t);
    zu_stringarray_free(t);
    return 0;
}

namespace {

// A table of the layout before 5974: five ints per entry in TEXT, the text
// buffer packed with method 5 behind its length, no bucket heads.
zu_fuzz_bytes olderlayout(void)
{
    using namespace zu_testchunk;
    const char textsin[] = "Main\0init.wxc\0";
    int length = (int)sizeof textsin - 1;
    bytes packed(zu_crunch_getsize(length));
    int n = length;
    zu_crunch_pack(reinterpret_cast<const uint8_t *>(textsin), nullptr, packed.data(), 0, &n, 5);
    packed.resize(n);
    bytes entries, tbuf;
    put32(entries, 3);
    const int32_t cells[3][5] = {{0, -1, 1, 10, 28}, {0, 0, -1, 11, 38}, {5, -1, -1, 12, 49}};
    for (const auto &cell : cells)
        for (int32_t v : cell)
            put32(entries, v);
    put32(tbuf, length);
    tbuf.insert(tbuf.end(), packed.begin(), packed.end());
    bytes name(ZU_STRSIZE, 0);
    memcpy(name.data(), "old", 3);
    return chunk("SARR", cat({value("VERS", 5973), chunk("NAME", name), value("FLAG", 0), chunk("TEXT", entries),
                              chunk("TBUF", tbuf)}));
}

} // namespace

// Hashed and list tables from the table's own writer, an empty one, and a
// table of the older layout.
void zu_fuzz_seeds(const char *folder)
{
    zu_tstringarray *t = zu_fuzz_sampletable();
    zu_fuzz_writeseed(folder, "hashed", zu_fuzz_tablechunk(t));
    zu_stringarray_usehashlist(t, 0);
    zu_fuzz_writeseed(folder, "list", zu_fuzz_tablechunk(t));
    zu_stringarray_free(t);
    t = zu_stringarray_new();
    zu_fuzz_writeseed(folder, "empty", zu_fuzz_tablechunk(t));
    zu_stringarray_free(t);
    zu_fuzz_writeseed(folder, "version5973", olderlayout());
}
