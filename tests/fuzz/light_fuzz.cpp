// Reads arbitrary bytes as a single-light file (LIGH chunk). One that
// loads is copied, merged into a fresh light and saved again; its second
// save must equal the first and read back.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_light.h"

namespace {

void light(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.lgh", data, size);
    zu_tlight *l = zu_light_load("fuzz.lgh");
    zu_filememory_uninstall("fuzz.lgh");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (l == nullptr) return;
    zu_tlight *c = zu_light_copy(l);
    zu_tlight *m = zu_light_new();
    zu_light_merge(m, c);
    zu_fuzz_bytes once = zu_testchunk::written([&](int h) { zu_light_savechunck(m, h); });
    zu_tlight *back = zu_testchunk::readback(once, [](int h, int n) { return zu_light_loadchunck(h, n, 0); });
    if (back == nullptr) abort();
    zu_fuzz_bytes twice = zu_testchunk::written([&](int h) { zu_light_savechunck(back, h); });
    if (once != twice) abort();
    zu_light_free(back);
    zu_light_free(m);
    zu_light_free(c);
    zu_light_free(l);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("light_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    light(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("light_fuzz");
    zu_tlight *l = zu_light_new();
    zu_light_setname(l, "seed_lamp");
    zu_light_setworld(l);
    zu_light_setfirstpos(l, 1, 2, 3);
    zu_light_setradius(l, 500);
    zu_light_setcolor(l, 1, 2, 3);
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "power", "3", "");
    zu_light_setfield(l, f);
    zu_fuzz_writeseed(folder, "light.bin", zu_testchunk::written([&](int h) { zu_light_savechunck(l, h); }));
    zu_light_free(l);
    zu_fuzz_writeseed(folder, "empty.bin", zu_testchunk::written([](int h) { zu_light_savechunck(nullptr, h); }));
    // An old layout: fixed 512-byte name, no field.
    zu_fuzz_bytes name(512, 0);
    name[0] = 'o';
    zu_fuzz_writeseed(folder, "old.bin",
                      zu_testchunk::chunk("LIGH", zu_testchunk::cat({zu_testchunk::value("VERS", 6000),
                                                                     zu_testchunk::chunk("NAME", name),
                                                                     zu_testchunk::value("FLAG", 3)})));
}
