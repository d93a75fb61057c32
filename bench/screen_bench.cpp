// Full-screen pictures drawn onto the RGB565 screen (flat 16-bit, 8-bit
// through the palette, flatalpha 32-bit, a 2x zoom) against SDL's software
// blitter doing the same copies between the same pixels, in portrait and
// landscape.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_screen.h"
#include "../platform/zu_platform.h"

#include <vector>

namespace {

// A picture of the given depth filled with noise; 32-bit pixels carry
// alpha 0 to 255.
zu_tbitmap *noise(int w, int h, int bits)
{
    zu_tbitmap *bm = zu_bitmap_create("n", w, h, bits);
    uint8_t *p = static_cast<uint8_t *>(zu_bitmap_getpicture(bm));
    uint32_t s = 12345;
    for (int i = 0; i < zu_bitmap_getsize(bm); i++) {
        s = s * 1664525u + 1013904223u;
        p[i] = (uint8_t)(s >> 24);
    }
    return bm;
}

// The picture's palette as RGB triplets for the SDL blitter.
std::vector<uint8_t> rgbpalette(zu_tbitmap *bm)
{
    std::vector<uint8_t> rgb(768);
    const tpalette *pal = static_cast<const tpalette *>(zu_bitmap_getptrpalette(bm));
    for (int i = 0; pal != nullptr && i < 256; i++) {
        rgb[(size_t)i * 3] = pal->entries[i].red;
        rgb[(size_t)i * 3 + 1] = pal->entries[i].green;
        rgb[(size_t)i * 3 + 2] = pal->entries[i].blue;
    }
    return rgb;
}

enum tcase { flat16, flat8, alpha32, zoom16 };

int depthof(tcase c) { return c == flat8 ? 8 : c == alpha32 ? 32 : 16; }

void BM_EngineBlit(benchmark::State &state)
{
    zu_benchengine e(0x1000000);
    int w = (int)state.range(0), h = (int)state.range(1);
    tcase c = (tcase)state.range(2);
    zu_benchscreen screen(w, h);
    zu_tbitmap *bm = c == zoom16 ? noise(w / 2, h / 2, 16) : noise(w, h, depthof(c));
    for (auto _ : state) {
        if (c == zoom16)
            zu_screen_drawbitmapzoom(0, 0, w, h, 0, 0, w / 2, h / 2, bm, 0, 255, 255, 255, 255);
        else
            zu_screen_drawbitmap(0, 0, bm, c == alpha32 ? 10 : 0, 255, 255, 255, 255);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    zu_bitmap_free(bm);
}

void BM_SdlBlit(benchmark::State &state)
{
    zu_benchengine e(0x1000000);
    int w = (int)state.range(0), h = (int)state.range(1);
    tcase c = (tcase)state.range(2);
    zu_benchscreen screen(w, h);
    zu_tbitmap *bm = c == zoom16 ? noise(w / 2, h / 2, 16) : noise(w, h, depthof(c));
    std::vector<uint8_t> palette = rgbpalette(bm);
    void *blit = zu_platform_benchblitbegin(zu_bitmap_getpicture(bm), zu_bitmap_getsizex(bm), zu_bitmap_getsizey(bm),
                                            zu_bitmap_getbitpixel(bm), palette.data(), screen.pixels.data(), w, h);
    if (blit == nullptr) state.SkipWithError("no SDL surface");
    for (auto _ : state) {
        zu_platform_benchblitframe(blit, c == zoom16);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    zu_platform_benchblitend(blit);
    zu_bitmap_free(bm);
}

// Arguments: screen width, height, case (0 flat 16-bit, 1 flat 8-bit, 2
// flatalpha 32-bit, 3 2x zoom of a 16-bit picture).
void screencases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"w", "h", "case"});
    for (int c = 0; c < 4; c++) {
        b->Args({320, 480, c});
        b->Args({480, 320, c});
    }
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_EngineBlit)->Apply(screencases);
BENCHMARK(BM_SdlBlit)->Apply(screencases);

} // namespace
