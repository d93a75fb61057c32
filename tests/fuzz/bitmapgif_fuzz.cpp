// Reads arbitrary bytes as a GIF file: truncated tables and sub-blocks,
// extension blocks running past the end, codes past the table and sizes
// the data cannot fill must fail or give a whole picture.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmapgif_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.gif", zu_bitmap_loadgif);
    return 0;
}

// Seeds: our GIF writer's files, small and large enough to clear the table.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("bitmapgif_fuzz");
    const int sizes[][3] = {{1, 1, 8}, {13, 7, 24}, {80, 60, 32}};
    for (auto &s : sizes) {
        zu_tbitmap *b = zu_fuzz_samplebitmap(s[0], s[1], s[2]);
        std::string name = "gif_" + std::to_string(s[0]) + ".gif";
        zu_fuzz_saved(folder, name.c_str(), b, zu_bitmap_savegif);
        zu_bitmap_free(b);
    }
}
