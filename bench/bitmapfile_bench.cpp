// Foreign picture files read from and written to memory: GIF decode and
// encode against giflib, TGA decode against SDL2_image and BMP decode
// against SDL's own loader (both through the platform's bench helper, also
// with a conversion to the byte order the engine's pictures hold, which SDL
// does not need for its own surfaces), on one 640 x 480 picture of
// gradients, flat panels and noise. Every benchmark reports pixels per
// second.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_filememory.h"
#include "../platform/zu_platform.h"

#include <gif_lib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

const int W = 640, H = 480;

// The picture at a depth: gradients above, flat panels, a band of noise.
zu_tbitmap *sample(int bitpixel)
{
    zu_tbitmap *b = zu_bitmap_create("bench", W, H, 32);
    std::mt19937 rng(3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int r = x * 255 / W, g = y * 255 / H, bl = 128;
            if (y > 160 && y < 320) r = g = bl = 40 + 60 * (x / 160);
            if (y >= 400) r = (int)(rng() & 255), g = (int)(rng() & 255), bl = (int)(rng() & 255);
            uint8_t *p = b->picture + 4 * ((size_t)y * W + x);
            p[0] = 255, p[1] = (uint8_t)r, p[2] = (uint8_t)g, p[3] = (uint8_t)bl;
        }
    if (bitpixel != 32) zu_bitmap_convert(b, bitpixel);
    return b;
}

// A file as a saver writes it, through a memory file.
bytes saved(zu_tbitmap *b, void (*save)(zu_tbitmap *, const char *))
{
    zu_filememory_directcreate("bench.out");
    save(b, "bench.out");
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer("bench.out", &p, &n);
    bytes out(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + n);
    zu_filememory_uninstall("bench.out");
    return out;
}

// A 24-bit BMP of the picture, bottom row first.
bytes bmpof(zu_tbitmap *b)
{
    int row = (W * 3 + 3) & ~3;
    bytes f(54 + (size_t)row * H, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            f[at + i] = (uint8_t)(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, (uint32_t)f.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, W);
    put32(22, H);
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t *s = b->picture + 3 * ((size_t)(H - 1 - y) * W + x);
            uint8_t *d = &f[54 + (size_t)y * row + 3 * x];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    return f;
}

void BM_zuload(benchmark::State &state, const char *name, zu_tbitmap *(*load)(const char *), int bitpixel, int kind)
{
    zu_benchengine e(64 << 20, 0);
    zu_tbitmap *b = sample(bitpixel);
    bytes file = kind == 2 ? bmpof(b) : saved(b, kind == 0 ? zu_bitmap_savegif : zu_bitmap_savetga);
    zu_bitmap_free(b);
    zu_filememory_directinstall(name, file.data(), (int)file.size());
    for (auto _ : state) {
        zu_tbitmap *r = load(name);
        if (r == nullptr) state.SkipWithError("not read");
        zu_bitmap_free(r);
    }
    zu_filememory_uninstall(name);
    state.SetItemsProcessed((int64_t)state.iterations() * W * H);
}

struct tmemory {
    const bytes *file;
    size_t at;
};

int readmemory(GifFileType *g, GifByteType *to, int n)
{
    auto *m = static_cast<tmemory *>(g->UserData);
    size_t k = std::min((size_t)n, m->file->size() - m->at);
    memcpy(to, m->file->data() + m->at, k);
    m->at += k;
    return (int)k;
}

void BM_giflibdecode(benchmark::State &state)
{
    zu_benchengine e(64 << 20, 0);
    zu_tbitmap *b = sample(8);
    bytes file = saved(b, zu_bitmap_savegif);
    zu_bitmap_free(b);
    for (auto _ : state) {
        tmemory m{&file, 0};
        int error = 0;
        GifFileType *g = DGifOpen(&m, readmemory, &error);
        if (g == nullptr || DGifSlurp(g) != GIF_OK) state.SkipWithError("giflib did not read it");
        if (g != nullptr) DGifCloseFile(g, &error);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * W * H);
}

void BM_zugifencode(benchmark::State &state)
{
    zu_benchengine e(64 << 20, 0);
    zu_tbitmap *b = sample(8);
    zu_filememory_directcreate("bench.gif");
    for (auto _ : state)
        zu_bitmap_savegif(b, "bench.gif");
    zu_filememory_uninstall("bench.gif");
    zu_bitmap_free(b);
    state.SetItemsProcessed((int64_t)state.iterations() * W * H);
}

int writememory(GifFileType *g, const GifByteType *from, int n)
{
    auto *out = static_cast<bytes *>(g->UserData);
    out->insert(out->end(), from, from + n);
    return n;
}

void BM_giflibencode(benchmark::State &state)
{
    zu_benchengine e(64 << 20, 0);
    zu_tbitmap *b = sample(8);
    GifColorType colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = {b->palette->entries[i].red, b->palette->entries[i].green, b->palette->entries[i].blue};
    bytes out;
    for (auto _ : state) {
        out.clear();
        int error = 0;
        GifFileType *g = EGifOpen(&out, writememory, &error);
        ColorMapObject *map = GifMakeMapObject(256, colours);
        EGifPutScreenDesc(g, W, H, 8, 0, map);
        EGifPutImageDesc(g, 0, 0, W, H, false, nullptr);
        for (int y = 0; y < H; y++)
            EGifPutLine(g, b->picture + (size_t)y * W, W);
        EGifCloseFile(g, &error);
        GifFreeMapObject(map);
    }
    zu_bitmap_free(b);
    state.SetItemsProcessed((int64_t)state.iterations() * W * H);
}

// kind 0 BMP, 1 TGA as SDL reads them; 2 and 3 the same, then converted to
// the byte order the engine's pictures hold (red first; alpha first).
void BM_sdlload(benchmark::State &state, int kind)
{
    zu_benchengine e(64 << 20, 0);
    bool bmp = kind == 0 || kind == 2;
    zu_tbitmap *b = sample(bmp ? 24 : 32);
    bytes file = bmp ? bmpof(b) : saved(b, zu_bitmap_savetga);
    zu_bitmap_free(b);
    for (auto _ : state)
        if (zu_platform_benchloadimage(file.data(), (int)file.size(), kind) != W * H)
            state.SkipWithError("SDL did not read it");
    state.SetItemsProcessed((int64_t)state.iterations() * W * H);
}

int registerall()
{
    benchmark::RegisterBenchmark("bitmapfile_gifdecode/zu", BM_zuload, "bench.gif", zu_bitmap_loadgif, 8, 0);
    benchmark::RegisterBenchmark("bitmapfile_gifdecode/giflib", BM_giflibdecode);
    benchmark::RegisterBenchmark("bitmapfile_gifencode/zu", BM_zugifencode);
    benchmark::RegisterBenchmark("bitmapfile_gifencode/giflib", BM_giflibencode);
    benchmark::RegisterBenchmark("bitmapfile_tgadecode/zu", BM_zuload, "bench.tga", zu_bitmap_loadtga, 32, 1);
    benchmark::RegisterBenchmark("bitmapfile_tgadecode/sdl2image", BM_sdlload, 1);
    benchmark::RegisterBenchmark("bitmapfile_tgadecode/sdl2image_engineorder", BM_sdlload, 3);
    benchmark::RegisterBenchmark("bitmapfile_bmpdecode/zu", BM_zuload, "bench.bmp", zu_bitmap_loadbmp, 24, 2);
    benchmark::RegisterBenchmark("bitmapfile_bmpdecode/sdl", BM_sdlload, 0);
    benchmark::RegisterBenchmark("bitmapfile_bmpdecode/sdl_engineorder", BM_sdlload, 2);
    return 0;
}

const int registered = registerall();

} // namespace
