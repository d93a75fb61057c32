// Reads arbitrary bytes as a GRND chunk into the ground generator. A read
// either fails leaving the state as it was or gives pictures that can be
// saved and read back; no chunk is left open either way.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_filememory.h"
#include "zu_groundgenerator.h"

#include <cstdlib>

namespace {

int load(const uint8_t *data, int size)
{
    zu_filememory_directinstall("fuzz.gnd", data, size);
    int h = -1;
    zu_file_open("fuzz.gnd", &h, 1);
    int r = zu_groundgenerator_loadchunck(h, size, 0);
    zu_file_close(h);
    zu_filememory_uninstall("fuzz.gnd");
    if (ptr_tfileglobal.nbfilechunck != 0) abort();
    return r;
}

zu_fuzz_bytes grndchunk()
{
    return zu_testchunk::written([](int h) { zu_groundgenerator_savechunck(h); });
}

zu_tbitmap *picture(int sx, int sy, int bitpixel)
{
    zu_tbitmap *b = zu_bitmap_create("p", sx, sy, bitpixel);
    zu_bitmap_drawbox(b, 1, 1, sx / 2, sy / 2, 255, 200, 100, 50, zu_bitmap_drawflat, 255, 255, 255, 255);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("groundgenerator_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_groundgenerator_install();
    zu_tbitmap *marker = picture(16, 16, 24);
    ptr_tgroundgenerator.bitmapheight = marker;
    ptr_tgroundgenerator.flag = 77;
    if (load(data, (int)size) != 0) {
        // A failed read leaves everything as it was.
        if (ptr_tgroundgenerator.bitmapheight != marker || ptr_tgroundgenerator.flag != 77) abort();
    } else {
        zu_fuzz_bytes saved = grndchunk();
        int32_t flag = ptr_tgroundgenerator.flag;
        if (load(saved.data(), (int)saved.size()) != 0 || ptr_tgroundgenerator.flag != flag) abort();
    }
    zu_groundgenerator_free();
    zu_groundgenerator_uninstall();
    return 0;
}

// States as the writer writes them: a height field with all four
// pictures, a World with the height picture only, and no pictures.
void zu_fuzz_seeds(const char *folder)
{
    zu_groundgenerator_install();
    tgroundgenerator &g = ptr_tgroundgenerator;
    g.flag = 0;
    zu_groundgenerator_setbitmapheight(picture(16, 16, 24));
    zu_groundgenerator_setbitmapground(picture(8, 8, 16));
    zu_groundgenerator_setbitmapheightceiling(picture(4, 4, 8));
    zu_groundgenerator_setbitmapgroundceiling(picture(4, 4, 32));
    zu_fuzz_writeseed(folder, "heightfield", grndchunk());
    zu_bitmap_free(g.bitmapground);
    zu_bitmap_free(g.bitmapheightceiling);
    zu_bitmap_free(g.bitmapgroundceiling);
    g.bitmapground = g.bitmapheightceiling = g.bitmapgroundceiling = nullptr;
    g.flag = 1;
    zu_fuzz_writeseed(folder, "world", grndchunk());
    zu_groundgenerator_free();
    zu_fuzz_writeseed(folder, "empty", grndchunk());
    zu_groundgenerator_uninstall();
}
