// Fill rate of the software rasteriser against Mesa's llvmpipe restricted
// to one thread (LP_NUM_THREADS=1, set by the reference helper before the
// process's first GL display; a run whose display was made earlier may use
// more), both drawing the same depth-tested screen-filling quads, each
// nearer than the last so that every pixel is drawn. Counters: ns per
// pixel and Mpix/s. Also the clear of screen and z-buffer against memset.
// Run headless: SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int QUADS = 8; // layers per frame

const int sizes[2][2] = {{320, 480}, {1280, 720}};

std::vector<uint16_t> smoothtexture()
{
    std::vector<uint16_t> t(512 * 512);
    const float k = 6.2831853f / 512.0f;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            int r = 128 + (int)(100 * std::sin(k * x)), g = 128 + (int)(100 * std::cos(k * y)), b = 128;
            t[y * 512 + x] = (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        }
    return t;
}

// The screen at the size of the benchmark's argument with the software
// pipeline on it.
struct softscreen {
    softscreen(int w, int h)
    {
        zu_sys_install();
        zu_screen_freemode();
        zu_screen_insertmode(w, h, 16, 0, nullptr, nullptr, "bench");
        zu_screen_setmode(w, h, 16, 0, "bench");
        zu_eng3d_install(0, 90);
        zu_render_start();
    }
    ~softscreen()
    {
        zu_eng3d_uninstall();
        zu_sys_uninstall();
    }
};

// A quad of the whole screen at depth z, slightly slanted in depth, with
// texture coordinates of one texel per pixel.
void softquad(int mode, int alpha, float z, int w, int h, const trendertexture *t)
{
    const float xs[4] = {0, (float)w, (float)w, 0}, ys[4] = {0, 0, (float)h, (float)h};
    const float zs[4] = {z, z * 1.05f, z * 1.1f, z * 1.05f};
    zu_render_polygonshader(nullptr, alpha, mode, 1);
    ptr_trenderpolygon.texture = t;
    zu_render_polygonbegin(4);
    for (int i = 0; i < 4; i++) {
        float iw = 1.0f / zs[i], c = 200.0f * 65536.0f * iw;
        zu_render_polygonvertex(xs[i], ys[i], iw, c, c * 0.8f, c * 0.5f, xs[i] * 0.5f * 65536.0f * iw,
                                ys[i] * 0.5f * 65536.0f * iw);
    }
    zu_render_polygonend();
}

void rates(benchmark::State &state, double pixels)
{
    state.counters["ns/pixel"] = benchmark::Counter(pixels * (double)state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["Mpix/s"] =
        benchmark::Counter(pixels * (double)state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

enum { TEX16, TEX12, TEX8, FLAT, GOUR, TRANS, ALPHA };
const char *const names[] = {"textured 16", "textured 12", "textured 8", "flat", "gouraud", "trans", "alpha 12"};

void BM_SoftwareFill(benchmark::State &state)
{
    int kind = (int)state.range(0), w = sizes[state.range(1)][0], h = sizes[state.range(1)][1];
    zu_benchengine e(0x1000000);
    softscreen s(w, h);
    std::vector<uint16_t> t16 = smoothtexture();
    int kindtexture = kind == TEX8 ? 0 : kind == TEX12 || kind == ALPHA ? 4 : 3;
    zu_tbitmap *picture =
        zu_bitmap_create("t", kindtexture == 0 ? 256 : 512, kindtexture == 0 ? 256 : 512, kindtexture == 0 ? 8 : 16);
    if (kindtexture == 0)
        for (int i = 0; i < 256 * 256; i++)
            picture->picture[i] = (uint8_t)(i * 7 >> 3);
    else
        for (int i = 0; i < 512 * 512; i++)
            ((uint16_t *)picture->picture)[i] = kindtexture == 4 ? (uint16_t)(0xC000 | (t16[i] >> 4)) : t16[i];
    trendertexture texture{kindtexture, picture};
    const int modes[] = {ZU_RENDER_MAP,  ZU_RENDER_MAP,       ZU_RENDER_MAP,     ZU_RENDER_FLAT,
                         ZU_RENDER_GOUR, ZU_RENDER_FLATTRANS, ZU_RENDER_MAPALPHA};
    for (auto _ : state) {
        zu_render_zbufferreset();
        for (int q = 0; q < QUADS; q++)
            softquad(modes[kind], kind == TRANS ? 128 : 255, 1000.0f - 50.0f * (float)q, w, h, &texture);
    }
    rates(state, (double)w * h * QUADS);
    state.SetLabel(names[kind]);
    zu_bitmap_free(picture);
}
BENCHMARK(BM_SoftwareFill)
    ->ArgsProduct({{TEX16, TEX12, TEX8, FLAT, GOUR, TRANS, ALPHA}, {0, 1}})
    ->ArgNames({"kind", "size"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same textured quads through llvmpipe at one thread.
void BM_LlvmpipeFill(benchmark::State &state)
{
    int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    void *ref = zu_platform_glrefbegin(w, h, 1);
    if (ref == nullptr) {
        state.SkipWithError("no GL ES 1.1 reference context");
        return;
    }
    float pixelsize = 1.0f / 240.0f, cx = (float)(w >> 1), cy = (float)(h >> 1);
    zu_platform_glrefprojection(ref, cx, cy, pixelsize, 1.0f, 100000.0f);
    std::vector<uint16_t> t = smoothtexture();
    zu_platform_glreftexture(ref, t.data(), 512);
    std::vector<zu_tplatformglvertex> v;
    for (int q = 0; q < QUADS; q++) {
        float z = 1000.0f - 50.0f * (float)q;
        const float xs[4] = {0, (float)w, (float)w, 0}, ys[4] = {0, 0, (float)h, (float)h};
        const float zs[4] = {z, z * 1.05f, z * 1.1f, z * 1.05f};
        zu_tplatformglvertex c[4];
        for (int i = 0; i < 4; i++)
            c[i] = {(xs[i] - cx) * zs[i] * pixelsize,
                    (ys[i] - cy) * zs[i] * pixelsize,
                    zs[i],
                    200,
                    160,
                    100,
                    xs[i] / 512.0f,
                    ys[i] / 512.0f};
        for (int i : {0, 1, 2, 0, 2, 3})
            v.push_back(c[i]);
    }
    for (auto _ : state) {
        zu_platform_glrefclear(ref, 0, 0, 0);
        zu_platform_glrefdraw(ref, v.data(), (int)v.size(), ZU_PLATFORM_GLREFTEXTURED);
        zu_platform_glreffinish(ref);
    }
    rates(state, (double)w * h * QUADS);
    state.SetLabel("textured, 1 thread");
    zu_platform_glrefend(ref);
}
BENCHMARK(BM_LlvmpipeFill)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMillisecond)->UseRealTime();

// The clear of a frame: z-buffer reset and the clip window to the
// background colour (the byte fill for black), against memset of the same
// bytes.
void BM_SoftwareClear(benchmark::State &state)
{
    int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    zu_benchengine e(0x1000000);
    softscreen s(w, h);
    zu_eng3d_setbackgroundcolor(0, 0, 0);
    for (auto _ : state)
        zu_eng3d_clearscreen();
    rates(state, (double)w * h);
}
BENCHMARK(BM_SoftwareClear)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemsetClear(benchmark::State &state)
{
    int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    std::vector<uint32_t> z((size_t)w * h);
    std::vector<uint16_t> screen((size_t)w * h);
    for (auto _ : state) {
        std::memset(z.data(), 0xFF, z.size() * 4);
        std::memset(screen.data(), 0, screen.size() * 2);
        benchmark::DoNotOptimize(z.data());
        benchmark::DoNotOptimize(screen.data());
    }
    rates(state, (double)w * h);
}
BENCHMARK(BM_MemsetClear)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
