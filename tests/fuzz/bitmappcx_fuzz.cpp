// Reads arbitrary bytes as a PCX file: files shorter than header and
// palette, xmax below xmin, rows shorter than the width and runs that end
// early must fail or give a whole picture.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmappcx_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.pcx", zu_bitmap_loadpcx);
    return 0;
}

// Seeds: a 3 x 2 picture in runs with rows of 4 bytes, and uncompressed.
void zu_fuzz_seeds(const char *folder)
{
    for (int encoding = 0; encoding <= 1; encoding++) {
        zu_fuzz_bytes b = {10, 5, (uint8_t)encoding, 8, 0, 0, 0, 0, 2, 0, 1, 0};
        b.resize(65, 0);
        b.insert(b.end(), {1, 4, 0});
        b.resize(128, 0);
        if (encoding != 0)
            b.insert(b.end(), {0xC3, 5, 0xE0, 0xC4, 6});
        else
            b.insert(b.end(), {5, 5, 5, 0, 6, 6, 6, 0});
        b.push_back(12);
        for (int i = 0; i < 768; i++)
            b.push_back((uint8_t)i);
        zu_fuzz_writeseed(folder, encoding != 0 ? "pcx_runs.pcx" : "pcx_plain.pcx", b);
    }
}
