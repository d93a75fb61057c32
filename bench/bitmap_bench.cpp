// Reduction of 256 x 256 pictures to 256 colours: the fast YUV cell method
// and the code-book method against libimagequant (fastest speed, and its
// default speed), no dithering, side by side on the same pictures:
// gradients, noise and flat interface-like areas. Each run reports the
// root mean square error of red, green and blue against the original.
// libimagequant spreads its work over OpenMP threads; OMP_NUM_THREADS=1
// compares one thread with one thread.
#include <benchmark/benchmark.h>

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_sys.h"

#include <libimagequant.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const int W = 256, H = 256;

enum tkind { gradient, noise, interface };

// Pixels as alpha, red, green, blue bytes (the engine's 32-bit layout).
std::vector<uint8_t> picturebytes(tkind kind)
{
    std::vector<uint8_t> p((size_t)W * H * 4);
    std::mt19937 rng(7);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t *q = &p[((size_t)y * W + x) * 4];
            int r, g, b;
            if (kind == gradient) {
                r = x;
                g = y;
                b = (x + 2 * y) / 3;
            } else if (kind == noise) {
                r = (int)(rng() & 255);
                g = (int)(rng() & 255);
                b = (int)(rng() & 255);
            } else {
                // A title bar, panels with borders, buttons and some text.
                r = 210, g = 214, b = 220;
                if (y < 24) {
                    r = 30 + y * 2, g = 60 + y * 3, b = 140 + y * 2;
                } else if ((x % 128 == 8 || x % 128 == 119) && y > 32) {
                    r = g = b = 90;
                } else if (y > 200 && y < 224 && x % 64 > 8 && x % 64 < 56) {
                    r = 60 + 40 * (x / 64), g = 160, b = 90;
                } else if (y > 40 && y < 180 && (y % 12) < 8 && ((x * 7 + y * 3) % 11) < 5) {
                    r = g = b = 20 + (x * 13 + y) % 40;
                }
            }
            q[0] = 255;
            q[1] = (uint8_t)r;
            q[2] = (uint8_t)g;
            q[3] = (uint8_t)b;
        }
    return p;
}

// RGB error of an indexed result against the original.
double rmse(const std::vector<uint8_t> &argb, const uint8_t *index, const uint8_t (*palette)[3])
{
    double sum = 0;
    for (size_t i = 0; i < (size_t)W * H; i++)
        for (int c = 0; c < 3; c++) {
            double d = (double)palette[index[i]][c] - argb[4 * i + 1 + c];
            sum += d * d;
        }
    return std::sqrt(sum / ((double)W * H * 3));
}

struct engine {
    zu_texternplugin *table;
    zu_tfield *options;
    explicit engine(int dithering)
    {
        table = zu_driver_start(nullptr, 64 << 20, "zu_bench");
        zu_sys_setdebugmode(0);
        options = zu_field_new();
        zu_field_insertkey(options, "velkoran_dithering", dithering != 0 ? "1" : "0", "bool");
        zu_sys_setfield(options);
    }
    ~engine()
    {
        zu_sys_setfield(nullptr);
        zu_field_free(options);
        zu_driver_stop(table);
    }
};

// The engine's reduction, through zu_bitmap_convert with the option
// choosing the method.
void engine8(benchmark::State &state, tkind kind, int dithering)
{
    std::vector<uint8_t> argb = picturebytes(kind);
    engine e(dithering);
    zu_tbitmap *result = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        zu_bitmap_free(result);
        result = zu_bitmap_create("bench", W, H, 32);
        memcpy(zu_bitmap_getpicture(result), argb.data(), argb.size());
        state.ResumeTiming();
        zu_bitmap_convert(result, 8);
        benchmark::DoNotOptimize(zu_bitmap_getpicture(result));
    }
    if (result == nullptr || zu_bitmap_getbitpixel(result) != 8 || zu_bitmap_getsize(result) != W * H) {
        state.SkipWithError("the picture was not reduced to 8 bits");
    } else {
        const tpalette *p = static_cast<const tpalette *>(zu_bitmap_getptrpalette(result));
        uint8_t palette[256][3];
        for (int i = 0; i < 256; i++) {
            palette[i][0] = p->entries[i].red;
            palette[i][1] = p->entries[i].green;
            palette[i][2] = p->entries[i].blue;
        }
        state.counters["rmse"] = rmse(argb, static_cast<uint8_t *>(zu_bitmap_getpicture(result)), palette);
    }
    zu_bitmap_free(result);
}

// libimagequant doing the same work: 256 colours, an index per pixel, no
// dithering.
void imagequant(benchmark::State &state, tkind kind, int speed)
{
    std::vector<uint8_t> argb = picturebytes(kind), rgba(argb.size()), index((size_t)W * H);
    for (size_t i = 0; i < (size_t)W * H; i++) {
        rgba[4 * i] = argb[4 * i + 1];
        rgba[4 * i + 1] = argb[4 * i + 2];
        rgba[4 * i + 2] = argb[4 * i + 3];
        rgba[4 * i + 3] = argb[4 * i];
    }
    engine e(0);
    uint8_t palette[256][3] = {};
    bool ok = true;
    for (auto _ : state) {
        liq_attr *attr = liq_attr_create();
        liq_set_speed(attr, speed);
        liq_set_max_colors(attr, 256);
        liq_image *image = liq_image_create_rgba(attr, rgba.data(), W, H, 0);
        liq_result *result = nullptr;
        ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
        if (ok) {
            liq_set_dithering_level(result, 0);
            ok = liq_write_remapped_image(result, image, index.data(), index.size()) == LIQ_OK;
            const liq_palette *p = liq_get_palette(result);
            for (unsigned i = 0; ok && i < p->count && i < 256; i++) {
                palette[i][0] = p->entries[i].r;
                palette[i][1] = p->entries[i].g;
                palette[i][2] = p->entries[i].b;
            }
            liq_result_destroy(result);
        }
        if (image != nullptr) liq_image_destroy(image);
        liq_attr_destroy(attr);
        if (!ok) break;
    }
    if (!ok)
        state.SkipWithError("libimagequant failed");
    else
        state.counters["rmse"] = rmse(argb, index.data(), palette);
}

void BM_ReduceFastYuv(benchmark::State &state) { engine8(state, (tkind)state.range(0), 0); }
void BM_ReduceCodeBook(benchmark::State &state) { engine8(state, (tkind)state.range(0), 1); }
void BM_ReduceImagequantSpeed10(benchmark::State &state) { imagequant(state, (tkind)state.range(0), 10); }
void BM_ReduceImagequantSpeed4(benchmark::State &state) { imagequant(state, (tkind)state.range(0), 4); }

// Argument 0 gradient, 1 noise, 2 interface.
BENCHMARK(BM_ReduceFastYuv)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceImagequantSpeed10)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceImagequantSpeed4)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceCodeBook)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
