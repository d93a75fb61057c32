// Reads arbitrary bytes as a BMP file: sizes of 0 or below, headers and
// palettes past the file, data offsets anywhere and rows the file does not
// reach must fail or give a whole picture.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmapbmp_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.bmp", zu_bitmap_loadbmp);
    return 0;
}

namespace {

zu_fuzz_bytes bmp(int w, int h, int bits, int colours, const zu_fuzz_bytes &rest)
{
    zu_fuzz_bytes b = {'B', 'M'};
    int palette = bits == 8 ? 4 * colours : 0;
    zu_testchunk::put32(b, 54 + palette + (int)rest.size());
    zu_testchunk::put32(b, 0);
    zu_testchunk::put32(b, 54 + palette);
    zu_testchunk::put32(b, 40);
    zu_testchunk::put32(b, w);
    zu_testchunk::put32(b, h);
    b.insert(b.end(), {1, 0, (uint8_t)bits, 0});
    b.resize(46, 0);
    zu_testchunk::put32(b, colours);
    zu_testchunk::put32(b, 0);
    for (int i = 0; i < palette; i++)
        b.push_back((uint8_t)(i * 7));
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

} // namespace

// Seeds: 24-, 16- and 8-bit files with padded rows.
void zu_fuzz_seeds(const char *folder)
{
    zu_fuzz_writeseed(folder, "bmp_24.bmp", bmp(3, 2, 24, 0, zu_fuzz_bytes(24, 0x5A)));
    zu_fuzz_writeseed(folder, "bmp_16.bmp", bmp(3, 2, 16, 0, zu_fuzz_bytes(16, 0x33)));
    zu_fuzz_writeseed(folder, "bmp_8.bmp", bmp(5, 2, 8, 16, {1, 2, 3, 4, 5, 0, 0, 0, 9, 8, 7, 6, 5, 0, 0, 0}));
}
