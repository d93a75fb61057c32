// Reads arbitrary bytes as a material (MATE chunk) or as a texture cache
// file (TXCH chunk). A material that loads saves again; a cache file is
// read for its information, for every stored type at a few sizes and as a
// picture file.
// Input: one byte, even for MATE, odd for TXCH; then the bytes.
#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_material3d.h"

namespace {

void mate(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.mat", data, size);
    zu_tmaterial3d *m = zu_material3d_load("fuzz.mat");
    zu_filememory_uninstall("fuzz.mat");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    if (m == nullptr) return;
    zu_fuzz_bytes again = zu_testchunk::written([&](int h) { zu_material3d_savechunck(m, h); });
    zu_material3d_free(m);
    if (again.size() < 8) abort();
}

void txch(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.txc", data, size);
    int alpha = 0, side = 0;
    zu_material3d_getinfotxc("fuzz.txc", &alpha, &side);
    for (int type = 0; type < 8; type++)
        for (int s : {1, 8, side})
            zu_bitmap_free(zu_material3d_loadtxc("fuzz.txc", type, s));
    // As a picture file: the preferred variant, decoded when it is blocks.
    zu_tbitmap *b = zu_bitmap_loadtxc("fuzz.txc");
    if (b != nullptr &&
        (b->sizex < 1 || b->sizey < 1 || b->picture == nullptr || (int64_t)b->sizex * b->sizey > b->size))
        abort();
    zu_bitmap_free(b);
    zu_filememory_uninstall("fuzz.txc");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("material3d_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20)) return 0;
    if (data[0] & 1)
        txch(data + 1, (int)size - 1);
    else
        mate(data + 1, (int)size - 1);
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("material3d_fuzz");
    zu_bitmap_install();
    zu_tbitmap *b = zu_bitmap_create("seed", 8, 8, 32);
    uint8_t *p = static_cast<uint8_t *>(zu_bitmap_getpicture(b));
    for (int i = 0; i < 8 * 8 * 4; i++)
        p[i] = (uint8_t)(i * 5);
    zu_tmaterial3d *m = zu_material3d_new();
    zu_material3d_setbitmap(m, zu_bitmap_copy(b));
    zu_material3d_setanimationtypewave(m);
    zu_material3d_setanimationsize(m, 2, 3);
    zu_fuzz_writeseed(folder, "material.bin",
                      zu_fuzz_prefix({0}, zu_testchunk::written([&](int h) { zu_material3d_savechunck(m, h); })));
    zu_material3d_free(m);
    zu_fuzz_writeseed(folder, "empty.bin",
                      zu_fuzz_prefix({0}, zu_testchunk::written([](int h) { zu_material3d_savechunck(nullptr, h); })));

    for (int k = 0; k < 8; k++)
        ptr_teng3d.texturecachetype[k] = 1;
    std::string path = zu_fuzz_path(folder, "cache.tmp");
    if (zu_material3d_generatetxc(b, path.c_str()) != 0) abort();
    zu_fuzz_writeseed(folder, "cache.bin", zu_fuzz_prefix({1}, zu_fuzz_readfile(path)));
    remove(path.c_str());
    zu_bitmap_free(b);
}
