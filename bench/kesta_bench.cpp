// The picture editor's display at zoom 3: one full pass (clear, picture)
// of a 1024 x 1024 picture scrolled to its middle on a 1024 x 768 screen,
// against SDL_SoftStretch scaling the same visible 128 x 96 block of the
// same 16-bit pixels onto the same screen. The engine also runs on 24- and
// 32-bit pictures, which SDL's stretch does not take.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_kesta.h"
#include "../platform/zu_platform.h"
#include "../platform/zu_platform_benchblit.h"

namespace {

const int SCREENX = 1024, SCREENY = 768, SIDE = 1024, ZOOM = 3;
// The middle: the zoomed picture is 8192 pixels wide and high.
const int SHIFTX = ((SIDE << ZOOM) - SCREENX) / 2, SHIFTY = ((SIDE << ZOOM) - SCREENY) / 2;

zu_tbitmap *noise(int bits)
{
    zu_tbitmap *bm = zu_bitmap_create("n", SIDE, SIDE, bits);
    auto *p = static_cast<uint8_t *>(zu_bitmap_getpicture(bm));
    uint32_t s = 12345;
    for (int i = 0; i < zu_bitmap_getsize(bm); i++) {
        s = s * 1664525u + 1013904223u;
        p[i] = (uint8_t)(s >> 24);
    }
    return bm;
}

void BM_KestaZoom3Display(benchmark::State &state)
{
    zu_benchengine e(0x4000000);
    zu_benchscreen screen(SCREENX, SCREENY);
    zu_kesta_resetstate();
    zu_kesta_setbitmap(noise((int)state.range(0)));
    ptr_tkesta.zoom = ZOOM;
    ptr_tkesta.shiftx = SHIFTX;
    ptr_tkesta.shifty = SHIFTY;
    for (auto _ : state) {
        zu_kesta_display();
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    if (ptr_tkesta.shiftx != SHIFTX || ptr_tkesta.shifty != SHIFTY) state.SkipWithError("the view moved");
    zu_kesta_freestate();
}
BENCHMARK(BM_KestaZoom3Display)->ArgName("bits")->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SdlSoftStretchZoom3(benchmark::State &state)
{
    zu_benchengine e(0x4000000);
    zu_benchscreen screen(SCREENX, SCREENY);
    zu_tbitmap *bm = noise(16);
    void *blit = zu_platform_benchblitbegin(zu_bitmap_getpicture(bm), SIDE, SIDE, 16, nullptr, screen.pixels.data(),
                                            SCREENX, SCREENY);
    if (blit == nullptr) state.SkipWithError("no SDL surface");
    for (auto _ : state) {
        if (zu_platform_benchblitstretch(blit, SHIFTX >> ZOOM, SHIFTY >> ZOOM, SCREENX >> ZOOM, SCREENY >> ZOOM, 0, 0,
                                         SCREENX, SCREENY) != 0) {
            state.SkipWithError("SDL_SoftStretch refused the blocks");
            break;
        }
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    zu_platform_benchblitend(blit);
    zu_bitmap_free(bm);
}
BENCHMARK(BM_SdlSoftStretchZoom3)->ArgName("bits")->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
