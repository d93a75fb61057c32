// Reads arbitrary bytes as a model (MDEL chunk) into a level. A model that
// loads picks one of a group's members (or 0 from a group without
// members), saves again, loads again from
// its own bytes to the same bytes, and goes with the level.
// Input: the bytes of the file.
#include "zu_fuzz.h"

#include "../zu_testlevel.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_field.h"
#include "zu_model.h"

namespace {

zu_fuzz_bytes save(zu_tmodel *m)
{
    return zu_testchunk::written([&](int h) { zu_model_savechunck(m, h); });
}

zu_tmodel *load(zu_tbase *base, const zu_fuzz_bytes &b)
{
    return zu_testchunk::readback(b, [&](int h, int size) { return zu_model_loadchunck(base, h, size, 0); });
}

void model(const uint8_t *data, int size)
{
    zu_tbase *base = zu_base_new();
    zu_filememory_directinstall("fuzz.mdl", data, size);
    zu_tmodel *m = zu_model_load(base, "fuzz.mdl");
    zu_filememory_uninstall("fuzz.mdl");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (m == nullptr) {
        if (zu_base_getnbmodel(base) != 0) abort();
        zu_base_free(base);
        return;
    }
    // Groups are kept as stored: a pick is one of the group's members (the
    // actor bounds it by the skin's animations when it plays it).
    for (int i = 0; i < zu_model_getnbgroupanim(m); i++) {
        int n = zu_model_getgroupanimnbanim(m, i);
        int r = zu_model_getrandomgroupanim(m, i);
        bool member = n == 0 && r == 0;
        for (int j = 0; j < n; j++)
            member = member || zu_model_getgroupanimindexanim(m, i, j) == r;
        if (!member) abort();
    }
    zu_fuzz_bytes first = save(m);
    zu_tmodel *again = load(base, first);
    if (again == nullptr || save(again) != first) abort();
    zu_base_free(base);
}

void start() { zu_fuzz_start("model_fuzz"); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    model(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    zu_tbase *base = zu_base_new();
    zu_base_insertmodel(base, "hero");
    zu_tmodel *m = zu_testlevel::animate(base, 0, {4, 3, 2});
    zu_model_insertgroupanim(m, "walk", 2);
    zu_model_insertgroupanim(m, "walk", 0);
    zu_model_insertgroupanim(m, "idle", 1);
    zu_model_setmass(m, 80);
    zu_model_setcolcylinder(m, 90.0f, 12.0f);
    zu_tfield *field = zu_field_new();
    zu_field_insertkey(field, "speed", "3", "");
    zu_model_setfield(m, field);
    zu_fuzz_writeseed(folder, "model.bin", save(m));
    zu_base_insertmodel(base, "bare");
    zu_fuzz_writeseed(folder, "bare.bin", save(zu_base_getindexedmodel(base, 1)));
    zu_base_free(base);
}
