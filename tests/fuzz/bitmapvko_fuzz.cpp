// Reads arbitrary bytes as an old 8-bit "vko" picture: files shorter than
// the header, data shorter than the pixels and packed data of any level
// must fail or give a picture that unpacks whole.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmapvko_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.vko", zu_bitmap_loadvko);
    return 0;
}

// Seeds: our writer's file, and the same header marked as packed data.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("bitmapvko_fuzz");
    zu_tbitmap *b = zu_fuzz_samplebitmap(7, 3, 8);
    zu_fuzz_bytes plain = zu_fuzz_saved(folder, "vko_plain.vko", b, zu_bitmap_savevko);
    zu_fuzz_bytes packed = plain;
    packed[21] = 'M';
    zu_fuzz_writeseed(folder, "vko_mc.vko", packed);
    zu_bitmap_free(b);
}
