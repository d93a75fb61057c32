// The 2D present of a full 320 x 480 RGB565 screen, as the device presents
// it, against SDL's streaming texture of the same picture, each frame
// waited for on both sides.
// - BM_DevicePresent2d: two stages, 256 x 256 texture tiles drawn into the
//   drawing surface (an RGB565 layer of the screen's size), then the
//   surface drawn into the window.
// - BM_SdlStreamingTexture: one stage, the streaming texture drawn into the
//   window: less work than the device's present, the plain yardstick.
// - BM_SdlStreamingTextureTwoStage: the equal-work peer, the streaming
//   texture drawn into a target texture of the screen's size, that one
//   into the window.
// SDL's GL renderer has no 16-bit textures: its RGB565 texture is a 32-bit
// one that SDL fills converting on the CPU, and its layer is 32-bit too.
// Run headless: SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_driver.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <vector>

namespace {

void fill(uint16_t *screen, int count)
{
    for (int i = 0; i < count; i++)
        screen[i] = (uint16_t)(i * 2654435761u >> 16);
}

// The device's present and input pump. The manual clock keeps the pump
// from waiting for events and the frame timer from sleeping, so the figure
// is the present itself.
void BM_DevicePresent2d(benchmark::State &state)
{
    zu_benchengine e(0x400000);
    zu_sys_install();
    zu_mouse_install();
    zu_platform_testclock(1, 1000000000000LL);
    if (ptr_tdriver.view == nullptr) {
        state.SkipWithError("no GL ES 1.1 surface");
    } else {
        zu_screen_setmode(0, 0, 0, state.range(0), "");
        fill(static_cast<uint16_t *>(zu_screen_getbuffer()), zu_screen_getsizex() * zu_screen_getsizey());
        // The first frames compile the GL's drawing code: left out.
        for (int i = 0; i < 3; i++) {
            zu_driver_screenflush2d();
            zu_platform_testfinish();
        }
        for (auto _ : state) {
            zu_driver_screenflush2d();
            zu_platform_testfinish();
        }
        state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    }
    zu_driver_stopscreen();
    zu_mouse_uninstall();
    zu_platform_testclock(0, 0);
}
BENCHMARK(BM_DevicePresent2d)->Arg(0)->Arg(1)->ArgName("landscape")->Unit(benchmark::kMicrosecond)->UseRealTime();

void sdlstreaming(benchmark::State &state, bool twostage)
{
    std::vector<uint16_t> screen(320 * 480);
    fill(screen.data(), (int)screen.size());
    char renderer[64] = "";
    void *bench = zu_platform_benchsdlbegin(320, 480, renderer, sizeof renderer);
    if (bench == nullptr) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    for (int i = 0; i < 3; i++) {
        if (twostage)
            zu_platform_benchsdlframelayer(bench, screen.data());
        else
            zu_platform_benchsdlframe(bench, screen.data());
    }
    for (auto _ : state) {
        if (!twostage) {
            zu_platform_benchsdlframe(bench, screen.data());
        } else if (zu_platform_benchsdlframelayer(bench, screen.data()) != 0) {
            state.SkipWithError("no SDL target texture");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.SetLabel(renderer);
    zu_platform_benchsdlend(bench);
}

void BM_SdlStreamingTexture(benchmark::State &state) { sdlstreaming(state, false); }
BENCHMARK(BM_SdlStreamingTexture)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SdlStreamingTextureTwoStage(benchmark::State &state) { sdlstreaming(state, true); }
BENCHMARK(BM_SdlStreamingTextureTwoStage)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
