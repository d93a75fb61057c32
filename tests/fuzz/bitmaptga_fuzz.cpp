// Reads arbitrary bytes as a TGA file: ID and colour-map lengths past the
// file, packets that end early and sizes the data cannot fill must fail
// or give a whole picture.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmaptga_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.tga", zu_bitmap_loadtga);
    return 0;
}

// Seeds: our TGA writer's file, and the same pixels as RLE packets of a
// bottom-up 24-bit file and a colour-mapped 8-bit one.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("bitmaptga_fuzz");
    zu_tbitmap *b = zu_fuzz_samplebitmap(9, 5, 32);
    zu_fuzz_saved(folder, "tga_32.tga", b, zu_bitmap_savetga);
    zu_bitmap_free(b);
    zu_fuzz_bytes rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0};
    rle.insert(rle.end(), {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x83, 10, 11, 12});
    zu_fuzz_writeseed(folder, "tga_rle24.tga", rle);
    zu_fuzz_bytes mapped = {0, 1, 9, 0, 0, 2, 0, 24, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20};
    mapped.insert(mapped.end(), {1, 2, 3, 4, 5, 6, 0x82, 1});
    zu_fuzz_writeseed(folder, "tga_mapped.tga", mapped);
}
