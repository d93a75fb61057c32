// Reads arbitrary bytes as a level file (a world whose USER chunk holds the
// BASE chunk). A level that loads hangs on its world, has every actor on a
// model of the level, every bundle backed by data of its sizes and a
// program of its size; it saves, loads from its own bytes and saves to the
// same bytes again, and goes with nothing left open.
// Input: the bytes of the file. Seeds come from the engine's writer: a
// level with every list the base writes filled, and an empty level.
#include "zu_fuzz.h"

#include "../zu_testlevel.h"
#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_light.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

namespace {

zu_tbase *load(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.bse", data, size);
    zu_tbase *b = zu_base_load("fuzz.bse");
    zu_filememory_uninstall("fuzz.bse");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return b;
}

zu_fuzz_bytes save(zu_tbase *b)
{
    zu_world3d_setuserptr(zu_base_getworld3d(b), b);
    return zu_testchunk::written([&](int h) { zu_world3d_savechunck(zu_base_getworld3d(b), h, zu_base_savechunck); });
}

void walk(zu_tbase *b)
{
    if (zu_world3d_getuserptr(zu_base_getworld3d(b)) != b) abort();
    for (int i = 0; i < zu_base_getnbactor(b); i++) {
        zu_tactor *a = zu_base_getindexedactor(b, i);
        if (a->modelindex < 0 || a->modelindex >= zu_base_getnbmodel(b)) abort();
        if (a->model.get() != zu_base_getindexedmodel(b, a->modelindex)) abort();
    }
    for (int i = 0; i < zu_base_getnbbundle(b); i++) {
        auto *c = static_cast<tbundle *>(zu_xarray_getcell(b->bundle.get(), i, 0));
        int stored = c->method == 0 ? c->size : c->packedsize;
        if (c->size < 0 || stored < 0 || (stored > 0 && !c->data)) abort();
        // Reading the bytes touches all of them.
        uint8_t *p = zu_base_getbundlepointer(b, i);
        unsigned sum = 0;
        for (int k = 0; p != nullptr && k < c->size; k++)
            sum += p[k];
        (void)sum;
    }
    int n = 0;
    uint8_t *program = nullptr;
    zu_base_getwxz(b, &n, &program);
    if (n < 0 || (n > 0 && program == nullptr)) abort();
    for (int i = 0; i < zu_base_getnbbitmap(b); i++)
        if (zu_base_getindexedbitmap(b, i) == nullptr) abort();
}

void level(const uint8_t *data, int size)
{
    zu_tbase *b = load(data, size);
    if (b == nullptr) return;
    walk(b);
    zu_fuzz_bytes first = save(b);
    zu_base_free(b);
    b = load(first.data(), (int)first.size());
    if (b == nullptr) abort();
    walk(b);
    if (save(b) != first) abort();
    zu_base_free(b);
}

void start() { zu_fuzz_start("base_fuzz"); }

zu_tfield *field(const char *key, const char *value)
{
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, key, value, "");
    return f;
}

zu_tbase *seedlevel()
{
    zu_tbase *b = zu_base_new();
    zu_base_setname(b, "seed");
    zu_world3d_setname(zu_base_getworld3d(b), "seed world");
    zu_base_setfield(b, field("music", "drums"));
    zu_base_insertmodel(b, "knight");
    zu_base_insertmodel(b, "rat");
    zu_tmodel *m = zu_testlevel::animate(b, 0, {2, 3});
    zu_model_insertgroupanim(m, "walk", 1);
    for (int i = 0; i < 3; i++) {
        zu_base_insertactor(b, ("actor" + std::to_string(i)).c_str(), i % 2, (float)i, 0, 0, i, 0, 0);
        zu_str_copy(zu_base_getindexedactor(b, i)->classname, "npc");
    }
    zu_p32set(zu_base_getindexedactor(b, 1)->field, field("hp", "40"));
    zu_base_insertlight(b, "lamp");
    zu_light_setfield(zu_base_getindexedlight(b, 0), field("flicker", "1"));
    zu_base_insertshadow(b, "hall", "pillar");
    for (int i = 0; i < 2; i++) {
        int k = zu_base_insertbundle(b, i == 0 ? "plain" : "packed");
        auto *data = static_cast<uint8_t *>(zu_mem_alloc(200));
        for (int j = 0; j < 200; j++)
            data[j] = (uint8_t)(j / 5);
        zu_base_setbundledata(b, k, data, 200);
    }
    zu_base_crunchbundle(b, 1, 3);
    zu_base_insertbitmap(b, zu_bitmap_create("sky", 4, 4, 16));
    auto *program = static_cast<uint8_t *>(zu_mem_alloc(16));
    memcpy(program, "program bytes..", 16);
    zu_base_setwxz(b, 16, program);
    return b;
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
    level(data, (int)size);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    start();
    zu_tbase *b = seedlevel();
    zu_fuzz_writeseed(folder, "level.bse", save(b));
    zu_base_free(b);
    b = zu_base_new();
    zu_fuzz_writeseed(folder, "empty.bse", save(b));
    zu_base_free(b);
}
