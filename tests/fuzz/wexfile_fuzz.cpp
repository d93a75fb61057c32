// Reads arbitrary bytes as a compiled class file (plain, or packed and
// possibly scrambled: the loader tells them apart) and, with the same
// bytes, as an engine picture file. What loads must be whole: every
// instruction's operands inside the class and a picture's data as long as it claims.
// Input: the bytes themselves.
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_wex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_driver_start(nullptr, 16 << 20, "wexfile_fuzz");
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
