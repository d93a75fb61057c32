// Reads arbitrary bytes as a compiled class file (plain, or packed and
// possibly scrambled: the loader tells them apart) and, with the same
// bytes, as an engine picture file. What loads must be whole: every
// instruction's operands inside the class and a picture's data as long as it claims.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_settings.h"
#include "zu_wex.h"

#include <string>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("wexfile_fuzz");
    zu_mem_nofreelist();
    zu_wex_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.wxx", data, (int)size);
    zu_twex *c = zu_wex_load("fuzz.wxx");
    for (zu_twex *k = c; k != nullptr; k = nullptr) {
        for (int i = 0; i < k->nbinstruction; i++) {
            const twexinstruction &ins = k->instruction[i];
            if (ins.nboperand < 0 || (ins.nboperand > 0 && ins.operand.get() == nullptr)) abort();
            for (int j = 0; j < ins.nboperand; j++)
                (void)ins.operand[j].index;
        }
    }
    zu_wex_freelink(c);
    zu_filememory_uninstall("fuzz.wxx");

    zu_filememory_directinstall("fuzz.vkp", data, (int)size);
    zu_tbitmap *b = zu_bitmap_load("fuzz.vkp");
    if (b != nullptr) {
        if (b->size < 1 || b->picture == nullptr) abort();
        volatile uint8_t last = b->picture[b->size - 1];
        (void)last;
        zu_bitmap_free(b);
    }
    zu_filememory_uninstall("fuzz.vkp");
    return 0;
}

namespace {

// A class with a variable, a label, tables and a loop, as the demo game's
// script is put together.
zu_twex *sampleclass(void)
{
    zu_twex *c = zu_wex_new("seed");
    int counter = zu_wex_addvariable(c, "counter", ZU_WEX_INT, 0);
    const int32_t values[] = {1, 2, 3, -4};
    zu_wex_adddatatable(c, "values", values, 4);
    zu_wex_addstringtable(c, "names", "alpha");
    zu_wex_addlabel(c, "main");
    int top = zu_wex_addinstruction(c, ZU_WEX_OPMOV, 1);
    zu_wex_addoperand(c, "counter", counter, ZU_WEX_INT, (float)counter, 0);
    zu_wex_addoperand(c, "7", ZU_WEX_IMMINT, 7, 7.0f, 7);
    zu_wex_addinstruction(c, ZU_WEX_OPIFLOW, 2);
    zu_wex_addoperand(c, "counter", counter, ZU_WEX_INT, (float)counter, 0);
    zu_wex_addoperand(c, "3", ZU_WEX_IMMINT, 3, 3.0f, 3);
    zu_wex_addoperand(c, "main", ZU_WEX_IMMLABEL, top, (float)top, 0);
    zu_wex_addinstruction(c, ZU_WEX_OPEND, 3);
    zu_wex_addoperand(c, "1", ZU_WEX_IMMINT, 1, 1.0f, 1);
    return c;
}

} // namespace

// The class plain, packed and packed and scrambled with the loader's key;
// pictures of every depth.
void zu_fuzz_seeds(const char *folder)
{
    zu_twex *c = sampleclass();
    std::string plain = zu_fuzz_path(folder, "seed.wxx");
    zu_wex_save(c, plain.c_str());
    zu_wex_free(c);
    zu_fuzz_bytes wxx = zu_fuzz_readfile(plain);
    zu_packfile_save(zu_fuzz_path(folder, "seed.wxz").c_str(), "seed.wxx", wxx.data(), 5, (int)wxx.size(), "", 0);
    zu_packfile_save(zu_fuzz_path(folder, "seed.wxc").c_str(), "seed.wxx", wxx.data(), 2, (int)wxx.size(),
                     ZU_WEX_LOADERKEY, 1);

    for (int bits : {8, 16, 24, 32}) {
        zu_tbitmap *b = zu_bitmap_create("seed.tga", 5, 3, bits);
        for (int i = 0; i < b->size; i++)
            b->picture[i] = (uint8_t)(i * 37);
        std::string name = "picture" + std::to_string(bits) + ".vkp";
        zu_bitmap_save(b, zu_fuzz_path(folder, name.c_str()).c_str());
        zu_bitmap_free(b);
    }
}
