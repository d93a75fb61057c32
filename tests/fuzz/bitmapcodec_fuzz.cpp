// Feeds arbitrary bytes as the stored data of a picture at compression
// level 6, 7 or 8 (the codec's bytes packed with method 5), of any size and
// any depth, and as raw codec bytes straight to the decoder. A picture that
// unpacks is plain at its new depth; one that cannot keeps its level. The
// channel-write mask is set at random and must come back as it was.
// Input: level selector, width and height (0 to 63), depth selector and
// mask, then the bytes.
#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_mem.h"

#include <cstring>
#include <string>

namespace {

const int depths[8] = {24, 32, 8, 12, 16, 24, 32, 7};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("bitmapcodec_fuzz");
    zu_bitmap_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 4 || length > (1 << 16)) return 0;
    int level = 6 + data[0] % 3;
    bool raw = data[0] & 0x80;
    int width = data[1] & 63, height = data[2] & 63;
    int depth = depths[data[3] & 7];
    int mask = data[3] >> 4;
    const uint8_t *bytes = data + 4;
    int n = (int)(length - 4);
    zu_bitmap_setglobalflag(mask);

    zu_tbitmap *bm = zu_bitmap_create("fuzz", width, height, 24);
    if (bm == nullptr) abort();
    if (raw) {
        // The decoder is given exactly the codec's size for the picture.
        int size = level == 6   ? zu_bitmap_getzutcsize(bm, (data[0] >> 2) % 3)
                   : level == 7 ? zu_bitmap_getdctsize(bm) +
                                      ((data[0] & 4) ? 32 * ((bm->sizex + 7) / 8) * ((bm->sizey + 7) / 8) : 0)
                                : zu_bitmap_getvqsize(bm, 2);
        uint8_t *codec = static_cast<uint8_t *>(zu_mem_clearalloc(size < 1 ? 1 : size));
        memcpy(codec, bytes, (size_t)(n < size ? n : size));
        if (level == 6)
            zu_bitmap_convertfromzutc(bm, codec, (data[0] >> 2) % 3);
        else if (level == 7)
            zu_bitmap_convertfromdct(bm, codec, (data[0] & 4) ? 1 : 0);
        else
            zu_bitmap_convertfromvq(bm, codec);
        zu_mem_dealloc(codec);
    } else {
        zu_mem_dealloc(zu_bitmap_getpicture(bm));
        bm->picture = static_cast<uint8_t *>(n < 1 ? zu_mem_clearalloc(1) : zu_mem_copyalloc(bytes, n));
        bm->size = n;
        bm->crunch = level;
        bm->bitpixel = depth;
        zu_bitmap_crunch(bm, 0);
        if (bm->crunch == 0) {
            int plain = zu_bitmap_calculatepixelsize(bm->sizex, bm->sizey, bm->bitpixel);
            if (plain < 1 || bm->size != plain) abort();
            if (level != 8 && bm->bitpixel != (depth == 24 ? 24 : 32)) abort();
        } else if (bm->crunch != level) {
            abort();
        }
    }
    if (zu_bitmap_getglobalflag() != mask) abort();
    zu_bitmap_setglobalflag(15);
    zu_bitmap_free(bm);
    return 0;
}

// Pictures at each level and depth as the engine's own coders store them,
// partial blocks included, with and without alpha.
void zu_fuzz_seeds(const char *folder)
{
    LLVMFuzzerInitialize(nullptr, nullptr);
    struct {
        int width, height, depthindex;
    } pictures[] = {{16, 8, 0}, {13, 9, 1}, {5, 3, 4}, {1, 1, 0}};
    for (int level = 6; level <= 8; level++)
        for (const auto &p : pictures) {
            int depth = depths[p.depthindex];
            zu_tbitmap *bm = zu_bitmap_create("seed", p.width, p.height, depth);
            for (int y = 0; y < p.height; y++)
                for (int x = 0; x < p.width; x++)
                    zu_bitmap_drawpixel(bm, x, y, (x * 40) & 255, x * 17, y * 23, (x ^ y) * 9, 0, 255, 255, 255, 255);
            zu_bitmap_crunch(bm, level);
            zu_fuzz_bytes stored(static_cast<uint8_t *>(zu_bitmap_getpicture(bm)),
                                 static_cast<uint8_t *>(zu_bitmap_getpicture(bm)) + zu_bitmap_getsize(bm));
            int stored_depth = zu_bitmap_getbitpixel(bm) == 24 ? 0 : 1;
            std::string name = "level" + std::to_string(level) + "-" + std::to_string(p.width) + "x" +
                               std::to_string(p.height) + "-" + std::to_string(depth);
            zu_fuzz_writeseed(folder, name.c_str(),
                              zu_fuzz_prefix({(uint8_t)(level - 6), (uint8_t)p.width, (uint8_t)p.height,
                                              (uint8_t)(stored_depth | 0xF0)},
                                             stored));
            zu_bitmap_free(bm);
        }
}
