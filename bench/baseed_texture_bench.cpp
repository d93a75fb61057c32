// The texture editor's work over a world of 64 textures of 256 x 256 (16
// bits, each a smooth gradient with noise, a few thousand colours):
// - Statistic: the seven memory lines over the world's materials;
// - the thumbnail pass: for every texture the 16-bit 128 x 128 copy, its
//   caption lines and its colour count;
// - beside them ImageMagick's MagickCore counting the colours of the same
//   64 pictures (GetNumberColors on images made from the same pixels).
// Goal: Statistic and the thumbnail pass each at most MagickCore's time.
#include <benchmark/benchmark.h>

#include "zu_baseed.h"
#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_material3d.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <magick/MagickCore.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const int COUNT = 64, SIDE = 256;

zu_tbitmap *gradient(int k)
{
    zu_tbitmap *b = zu_bitmap_create(("tex" + std::to_string(k)).c_str(), SIDE, SIDE, 16);
    auto *p = static_cast<uint16_t *>(zu_bitmap_getpicture(b));
    uint32_t s = 977u * (uint32_t)k + 1u;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            s = s * 1664525u + 1013904223u;
            int r = ((x + k) >> 3) & 31, g = (((y + 2 * k) >> 2) + (int)(s >> 30)) & 63, bl = ((x + y) >> 4) & 31;
            p[y * SIDE + x] = (uint16_t)(r << 11 | g << 5 | bl);
        }
    return b;
}

zu_tworld3d *texturedworld()
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "bench");
    for (int i = 0; i < COUNT; i++) {
        // Each material just before its box: a new box drops unused ones.
        int material = zu_scn3d_insertmaterial3d(scene, gradient(i), 0);
        std::string name = i == 0 ? "sector_all" : "box" + std::to_string(i);
        float size = i == 0 ? 5000.0f : 20.0f;
        zu_scn3d_createbox(scene, name.c_str(), 40.0f * (float)i, 0, 0, size, size, size, material, 2, 255, 100, 100,
                           100);
        if (i > 0) zu_scn3d_linkobj3d(scene, i, 0);
    }
    return zu_world3d_build("bench", scene);
}

zu_tbitmap *picture(zu_tworld3d *world, int i)
{
    return zu_material3d_getbitmap(zu_world3d_getindexedmaterial3d(world, i));
}

void BM_TextureEditorStatistic(benchmark::State &state)
{
    zu_benchengine e(0x8000000);
    zu_tworld3d *world = texturedworld();
    if (world == nullptr || zu_world3d_getnbmaterial3d(world) != COUNT) state.SkipWithError("no world of 64");
    for (auto _ : state)
        zu_baseed_printtexturestatistic(world);
    zu_world3d_free(world);
}
BENCHMARK(BM_TextureEditorStatistic)->Unit(benchmark::kMillisecond);

void BM_TextureEditorThumbnails(benchmark::State &state)
{
    zu_benchengine e(0x8000000);
    zu_tworld3d *world = texturedworld();
    if (world == nullptr || zu_world3d_getnbmaterial3d(world) != COUNT) state.SkipWithError("no world of 64");
    int64_t colours = 0;
    for (auto _ : state) {
        colours = 0;
        for (int i = 0; i < COUNT; i++) {
            tstr l0, l1, l2;
            zu_tbitmap *thumb = zu_baseed_texturethumbnail(picture(world, i), l0, l1, l2);
            colours += zu_bitmap_getnbcolor(thumb);
            zu_bitmap_free(thumb);
        }
        benchmark::DoNotOptimize(colours);
    }
    state.counters["colours"] = (double)colours / COUNT;
    zu_world3d_free(world);
}
BENCHMARK(BM_TextureEditorThumbnails)->Unit(benchmark::kMillisecond);

// The engine's own count over the full-size pictures, the work MagickCore
// does below.
void BM_EngineColourCount(benchmark::State &state)
{
    zu_benchengine e(0x8000000);
    std::vector<zu_tbitmap *> pictures;
    for (int i = 0; i < COUNT; i++)
        pictures.push_back(gradient(i));
    int64_t colours = 0;
    for (auto _ : state) {
        colours = 0;
        for (zu_tbitmap *b : pictures)
            colours += zu_bitmap_getnbcolor(b);
        benchmark::DoNotOptimize(colours);
    }
    state.counters["colours"] = (double)colours / COUNT;
    for (zu_tbitmap *b : pictures)
        zu_bitmap_free(b);
}
BENCHMARK(BM_EngineColourCount)->Unit(benchmark::kMillisecond);

void BM_MagickCoreGetNumberColors(benchmark::State &state)
{
    zu_benchengine e(0x8000000);
    MagickCoreGenesis("zu_bench", MagickFalse);
    ExceptionInfo *exception = AcquireExceptionInfo();
    std::vector<Image *> images;
    for (int i = 0; i < COUNT; i++) {
        zu_tbitmap *b = gradient(i);
        const auto *p = static_cast<const uint16_t *>(zu_bitmap_getpicture(b));
        std::vector<unsigned char> rgb((size_t)SIDE * SIDE * 3);
        for (size_t j = 0; j < (size_t)SIDE * SIDE; j++) {
            rgb[3 * j] = (unsigned char)((p[j] >> 11) << 3);
            rgb[3 * j + 1] = (unsigned char)(((p[j] >> 5) & 63) << 2);
            rgb[3 * j + 2] = (unsigned char)((p[j] & 31) << 3);
        }
        zu_bitmap_free(b);
        Image *image = ConstituteImage(SIDE, SIDE, "RGB", CharPixel, rgb.data(), exception);
        if (image == nullptr) {
            state.SkipWithError("ConstituteImage failed");
            break;
        }
        images.push_back(image);
    }
    int64_t colours = 0;
    for (auto _ : state) {
        colours = 0;
        for (Image *image : images)
            colours += (int64_t)GetNumberColors(image, nullptr, exception);
        benchmark::DoNotOptimize(colours);
    }
    state.counters["colours"] = (double)colours / COUNT;
    for (Image *image : images)
        DestroyImage(image);
    DestroyExceptionInfo(exception);
    MagickCoreTerminus();
}
BENCHMARK(BM_MagickCoreGetNumberColors)->Unit(benchmark::kMillisecond);

} // namespace
