// Liquid surfaces: one step of the simulation, and one step with the
// surface's quads queued, for grids of 2s + 1 by 2s + 1 nodes in plain
// view (a level without sectors, so every point counts as rendered).
// Counter: nanoseconds per node. Reported only; nothing to compare with.
#include <benchmark/benchmark.h>

#include "zu_base.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_liquid.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <chrono>

namespace {

void liquidframes(benchmark::State &state, bool draw)
{
    zu_benchengine engine{0x1000000};
    if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_eng3d_install(0, 8192);
    zu_eng3d_setclipping(0, 319, 0, 479, 6000);
    const int s = (int)state.range(0);
    zu_tbase *base = zu_base_new();
    zu_world3d_setcamera(base->world.get(), 0, -100, 400, 0, 0, 0);
    zu_eng3d_begin3d();
    zu_world3d_startdisplay(base->world.get(), 0);
    zu_world3d_enddisplay(base->world.get(), 1);
    zu_eng3d_end3d();
    zu_base_setcamerapos(base, 0, -100, 400);
    zu_tliquid *liquid = zu_liquid_new();
    zu_liquid_setsubdiv(liquid, s, s);
    zu_liquid_setsize(liquid, 100.0f / (float)s, 100.0f / (float)s);
    zu_liquid_setwavessize(liquid, 10);
    zu_liquid_setscroll(liquid, 3, 5);
    zu_sys_initrandom(1);
    const double nodes = (double)(2 * s + 1) * (double)(2 * s + 1);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        zu_liquid_manage(liquid, base);
        if (draw) {
            zu_eng3d_begin3d();
            zu_liquid_display(liquid, base);
            zu_eng3d_end3d();
        }
    }
    state.counters["ns/node"] =
        (double)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() /
        (nodes * (double)state.iterations());
    // A surface that never stepped was measured out of view.
    if (liquid->phase[0] == 0) state.SkipWithError("the liquid was not in view");
    zu_liquid_free(liquid);
    zu_base_free(base);
    zu_eng3d_uninstall();
}

void BM_LiquidManage(benchmark::State &state) { liquidframes(state, false); }
BENCHMARK(BM_LiquidManage)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_LiquidManageDisplay(benchmark::State &state) { liquidframes(state, true); }
BENCHMARK(BM_LiquidManageDisplay)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
