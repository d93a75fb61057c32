// The hardware back end's cost per polygon: small gouraud triangles handed
// through its shader, begin, vertex and end (fanned into the batch, drawn by
// Mesa when the batch is nearly full and at the frame's end) against the same
// triangles drawn from one prebuilt array with one draw call, in the same GL
// ES 1.1 context with the same state, side by side in every iteration.
// Counters: wall and CPU nanoseconds per polygon of both (CPU of the whole
// process, Mesa's threads included) and the ratios of the back end's to the
// array's (the goal is at most 1.2). Run headless: SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <chrono>
#include <ctime>
#include <vector>

namespace {

const int nbtriangle = 4096;

struct tbenchvertex {
    float x, y, z, red, green, blue, u, v;
};

// Triangles of a few pixels spread over the 320 x 480 view at depths 50 to
// 200 (the view's scale is 240 pixels per unit at depth 1).
std::vector<tbenchvertex> triangles()
{
    std::vector<tbenchvertex> t;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int i = 0; i < nbtriangle; i++) {
        float px = (float)next(312) + 4.0f, py = (float)next(472) + 4.0f, z = 50.0f + (float)next(150);
        const float dx[3] = {0, 4, 0}, dy[3] = {0, 0, 4};
        for (int c = 0; c < 3; c++)
            t.push_back({(px + dx[c] - 160.0f) * z / 240.0f, (py + dy[c] - 239.0f) * z / 240.0f, z, (float)next(256),
                         (float)next(256), (float)next(256), 0, 0});
    }
    return t;
}

void BM_GlesBackEndAgainstOneArray(benchmark::State &state)
{
    zu_benchengine e(0x400000);
    zu_sys_install();
    if (ptr_tdriver.view == nullptr) {
        state.SkipWithError("no GL ES 1.1 surface");
        zu_sys_uninstall();
        return;
    }
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_eng3d_install(ZU_ENG3D_HARDWARE, 90);
    std::vector<tbenchvertex> t = triangles();
    // The array holds what the batch would: colours and coordinates scaled,
    // the shader's alpha.
    std::vector<float> array;
    for (const tbenchvertex &v : t)
        array.insert(array.end(), {v.x, v.y, v.z, v.red / 256.0f, v.green / 256.0f, v.blue / 256.0f, 255.0f / 256.0f,
                                   v.u / 256.0f, v.v / 256.0f});
    double backwall = 0, backcpu = 0, arraywall = 0, arraycpu = 0;
    for (auto _ : state) {
        zu_driver_render3dclearscreen();
        zu_platform_testfinish();
        double w0 = (zu_benchwallms() * 1e6), c0 = (zu_benchcpums() * 1e6);
        zu_driver_render3dstart();
        for (int i = 0; i < nbtriangle; i++) {
            zu_driver_render3dshader(nullptr, 255, ZU_RENDER_GOUR, 1);
            zu_driver_render3dbegin(3);
            for (int c = 0; c < 3; c++) {
                const tbenchvertex &v = t[(size_t)i * 3 + c];
                zu_driver_render3dvertex(v.x, v.y, v.z, v.red, v.green, v.blue, v.u, v.v);
            }
            zu_driver_render3dend();
        }
        zu_driver_render3dstop();
        zu_platform_testfinish();
        double w1 = (zu_benchwallms() * 1e6), c1 = (zu_benchcpums() * 1e6);
        zu_driver_render3dclearscreen();
        zu_platform_testfinish();
        // The back end's state for the mode stays in place.
        double w2 = (zu_benchwallms() * 1e6), c2 = (zu_benchcpums() * 1e6);
        zu_platform_benchgldrawarray(array.data(), 3 * nbtriangle);
        zu_platform_testfinish();
        double w3 = (zu_benchwallms() * 1e6), c3 = (zu_benchcpums() * 1e6);
        backwall += w1 - w0, backcpu += c1 - c0;
        arraywall += w3 - w2, arraycpu += c3 - c2;
    }
    double n = (double)state.iterations() * nbtriangle;
    state.counters["backend_wall_ns"] = backwall / n;
    state.counters["backend_cpu_ns"] = backcpu / n;
    state.counters["array_wall_ns"] = arraywall / n;
    state.counters["array_cpu_ns"] = arraycpu / n;
    state.counters["ratio_wall"] = arraywall > 0 ? backwall / arraywall : 0;
    state.counters["ratio_cpu"] = arraycpu > 0 ? backcpu / arraycpu : 0;
    zu_eng3d_uninstall();
    zu_sys_uninstall();
}
BENCHMARK(BM_GlesBackEndAgainstOneArray)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
