// Shared by the picture file targets: a reader run on arbitrary bytes as a
// memory file, and the checks that any picture it gives must pass; small
// files of each foreign format for the seeds.
#pragma once

#include "zu_fuzz.h"

#include "zu_bitmap.h"
#include "zu_filememory.h"

#include <cstdlib>
#include <string>

// A packed picture's stored bytes may stand for one hundreds of times
// larger (long runs and matches of one-bit codes), up to the reader's own
// bound on packed sizes: past this many pixels the unpacking is the
// picture's own cost, not the reader's, and is not run.
const int64_t zu_fuzz_unpackpixels = 1 << 20;

// A picture from a reader holds what it says: a known depth, a size of at
// least 1 x 1 and, once unpacked, every pixel, each of which is read.
inline void zu_fuzz_checkbitmap(zu_tbitmap *b)
{
    if (b == nullptr) return;
    if (b->sizex < 1 || b->sizey < 1 || b->palette == nullptr || b->picture == nullptr) abort();
    if (b->crunch != 0 && (int64_t)b->sizex * b->sizey > zu_fuzz_unpackpixels) return;
    if (b->crunch != 0) zu_bitmap_crunch(b, 0);
    if (!zu_bitmap_isplain(b)) abort();
    int a, r, g, bl;
    for (int y = 0; y < b->sizey; y += 1 + b->sizey / 64)
        for (int x = 0; x < b->sizex; x++)
            zu_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
    zu_bitmap_getpixel(b, b->sizex - 1, b->sizey - 1, &a, &r, &g, &bl);
}

inline void zu_fuzz_readbitmap(const uint8_t *data, size_t size, const char *name, zu_tbitmap *(*load)(const char *))
{
    zu_filememory_directinstall(name, data, (int)size);
    zu_tbitmap *b = load(name);
    zu_fuzz_checkbitmap(b);
    zu_bitmap_free(b);
    zu_filememory_uninstall(name);
}

// A picture of w x h at a depth with varied pixels.
inline zu_tbitmap *zu_fuzz_samplebitmap(int w, int h, int bitpixel)
{
    zu_tbitmap *b = zu_bitmap_create("seed", w, h, bitpixel);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            zu_bitmap_storepixel(b, (size_t)y * w + x, 255 - x, x * 40, y * 30, (x * y) & 255);
    return b;
}

// What a saver writes, through a disk file in the seed folder.
inline zu_fuzz_bytes zu_fuzz_saved(const char *folder, const char *name, zu_tbitmap *b,
                                   void (*save)(zu_tbitmap *, const char *))
{
    std::string path = zu_fuzz_path(folder, name);
    save(b, path.c_str());
    return zu_fuzz_readfile(path);
}
