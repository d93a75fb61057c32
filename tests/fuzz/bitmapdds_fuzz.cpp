// Reads arbitrary bytes as a DDS file: header and pixel-format sizes,
// other codes, zero sizes and files shorter than their blocks must fail
// or give a whole picture.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmapdds_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.dds", zu_bitmap_loaddds);
    return 0;
}

// Seeds: our zutc coder's blocks of a 13 x 7 picture behind a DDS header,
// in each of the three layouts.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_start("bitmapdds_fuzz");
    zu_tbitmap *b = zu_fuzz_samplebitmap(13, 7, 32);
    const char *codes[3] = {"DXT1", "DXT3", "DXT5"};
    for (int mode = 0; mode < 3; mode++) {
        zu_fuzz_bytes f = {'D', 'D', 'S', ' '};
        zu_testchunk::put32(f, 124);
        zu_testchunk::put32(f, 0x1007);
        zu_testchunk::put32(f, b->sizey);
        zu_testchunk::put32(f, b->sizex);
        f.resize(76, 0);
        zu_testchunk::put32(f, 32);
        zu_testchunk::put32(f, 4);
        f.insert(f.end(), codes[mode], codes[mode] + 4);
        f.resize(128, 0);
        zu_fuzz_bytes blocks((size_t)zu_bitmap_getzutcsize(b, mode));
        zu_bitmap_converttozutc(b, blocks.data(), mode);
        f.insert(f.end(), blocks.begin(), blocks.end());
        zu_fuzz_writeseed(folder, (std::string("dds_") + codes[mode] + ".dds").c_str(), f);
    }
    zu_bitmap_free(b);
}
