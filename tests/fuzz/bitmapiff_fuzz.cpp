// Reads arbitrary bytes as an IFF "PBM " file: chunk sizes past the file,
// tags found anywhere by the byte-wise search, short colour maps and
// ByteRun1 data that ends early must fail or give a whole picture.
#include "zu_fuzzbitmap.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmapiff_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zu_fuzz_readbitmap(data, size, "fuzz.lbm", zu_bitmap_loadiff);
    return 0;
}

namespace {

void bechunk(zu_fuzz_bytes &out, const char *tag, const zu_fuzz_bytes &payload)
{
    out.insert(out.end(), tag, tag + 4);
    uint32_t n = (uint32_t)payload.size();
    out.insert(out.end(), {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n});
    out.insert(out.end(), payload.begin(), payload.end());
    if (n % 2 != 0) out.push_back(0);
}

} // namespace

// Seeds: a 3 x 2 picture with padded rows, plain and in ByteRun1.
void zu_fuzz_seeds(const char *folder)
{
    for (int packed = 0; packed <= 1; packed++) {
        zu_fuzz_bytes form = {'P', 'B', 'M', ' '};
        bechunk(form, "BMHD", {0, 3, 0, 2, 0, 0, 0, 0, 8, 0, (uint8_t)packed, 0, 0, 0, 1, 1, 0, 3, 0, 2});
        zu_fuzz_bytes cmap;
        for (int i = 0; i < 768; i++)
            cmap.push_back((uint8_t)(i * 3));
        bechunk(form, "CMAP", cmap);
        if (packed != 0)
            bechunk(form, "BODY", {3, 1, 2, 3, 0, 0xFF, 4, 0xFF, 5});
        else
            bechunk(form, "BODY", {1, 2, 3, 0, 4, 5, 6, 0});
        zu_fuzz_bytes file;
        bechunk(file, "FORM", form);
        zu_fuzz_writeseed(folder, packed != 0 ? "iff_runs.lbm" : "iff_plain.lbm", file);
    }
}
