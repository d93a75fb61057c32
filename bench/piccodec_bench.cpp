// The picture codecs against outside code on the same 256 x 256 pictures:
// zutc coding and decoding against libsquish (its range fit, the nearest to
// our one-pass endpoint heuristic), the 8 x 8 forward transform against
// libjpeg-turbo's float DCT, and the decoding of a level-7 picture against
// TurboJPEG decompressing the same picture (quality 75, no subsampling).
// Each run reports the root mean square error of red, green and blue
// against the original where there is a picture to compare.
#include <benchmark/benchmark.h>

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_sys.h"

#include <squish.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// Generates one synthetic picture, feeds it to the engine's codecs and to the outside libraries,
// and times each side in a benchmark loop. The engine runs hold an engine object for as long as
// they use bitmaps and convert between RGBA and the engine's own byte order on the way in and out.
// Setup, reference decoding and error measurement sit outside the timed loops, so the loops cover
// the codec work and little else. Paired runs share a picture and a block or coefficient layout,
// which makes their times and errors comparable.
extern "C" void jpeg_fdct_float(float *data);

namespace {

// Other code relies on both sizes being multiples of 8: redblocks cuts the picture into whole 8 x
// 8 blocks, and the DXT formats work on 4 x 4 ones.
const int W = 256, H = 256;

// A photograph-like picture as RGBA bytes: smooth shading, edges, noise
// and, for the alpha runs, a soft mask.
std::vector<uint8_t> picturergba(bool alpha)
{
    std::vector<uint8_t> p((size_t)W * H * 4);
    // The fixed seed gives every run the same noise, so separate calls yield identical pictures
    // and the errors can be compared between benchmarks.
    std::mt19937 rng(5);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t *q = &p[((size_t)y * W + x) * 4];
            // The remainder is cast to int before 12 is taken off, giving -12 to 11; in unsigned
            // arithmetic the low half would wrap. One value serves all three colours, so the noise
            // changes brightness rather than hue.
            int n = (int)(rng() % 24) - 12;
            double d = std::hypot(x - 100.0, y - 140.0);
            int r = (int)(120 + 100 * std::sin(x / 23.0) * std::cos(y / 31.0)) + n;
            // A disc of radius 60 falls from 200 at its centre to about 141 at its rim, then jumps
            // to the ramp outside: a curved hard edge.
            int g = d < 60 ? 200 - (int)d + n : (x * 3 + y) / 5 + n;
            int b = ((x / 32 + y / 32) & 1) ? 60 + n : 180 + y / 4 + n;
            // The clamp matters in dark areas: at x = 0, y = 0 green is just n, and -12 cast
            // directly to a byte would become 244.
            auto c = [](int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
            q[0] = c(r);
            q[1] = c(g);
            q[2] = c(b);
            q[3] = alpha ? c((int)(255 - d)) : 255;
        }
    return p;
}

// Takes a as RGBA and b with stride bytes per pixel, 3 or 4, colours first in both. Alpha is left
// out of the sum, so the DXT5 figures say nothing about alpha error.
double rmse(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int stride)
{
    double sum = 0;
    for (size_t i = 0; i < (size_t)W * H; i++)
        for (int c = 0; c < 3; c++) {
            double d = (double)a[4 * i + c] - b[(size_t)stride * i + c];
            sum += d * d;
        }
    return std::sqrt(sum / ((double)W * H * 3));
}

// Ties the engine's start and stop to a scope. Bitmaps made under it are freed explicitly before
// the function ends, because the destructor stops the driver there.
struct engine {
    zu_texternplugin *table;
    engine()
    {
        table = zu_driver_start(nullptr, 64 << 20, "zu_bench");
        zu_sys_setdebugmode(0);
        zu_bitmap_install();
    }
    ~engine() { zu_driver_stop(table); }
};

// Stores alpha first: RGBA 10, 20, 30, 255 becomes 255, 10, 20, 30. The caller frees the bitmap.
zu_tbitmap *enginepicture(const std::vector<uint8_t> &rgba)
{
    zu_tbitmap *bm = zu_bitmap_create("bench", W, H, 32);
    uint8_t *p = static_cast<uint8_t *>(zu_bitmap_getpicture(bm));
    for (size_t i = 0; i < (size_t)W * H; i++) {
        p[4 * i] = rgba[4 * i + 3];
        p[4 * i + 1] = rgba[4 * i];
        p[4 * i + 2] = rgba[4 * i + 1];
        p[4 * i + 3] = rgba[4 * i + 2];
    }
    return bm;
}

// Reads through getpixel rather than the raw bytes, so the same code serves the 24-bit and 32-bit
// bitmaps whatever their layout.
std::vector<uint8_t> enginergba(zu_tbitmap *bm)
{
    std::vector<uint8_t> out((size_t)W * H * 4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int a = 0, r = 0, g = 0, b = 0;
            zu_bitmap_getpixel(bm, x, y, &a, &r, &g, &b);
            uint8_t *q = &out[((size_t)y * W + x) * 4];
            q[0] = (uint8_t)r;
            q[1] = (uint8_t)g;
            q[2] = (uint8_t)b;
            q[3] = (uint8_t)a;
        }
    return out;
}

int squishflags(int mode) { return mode == 0 ? squish::kDxt1 : squish::kDxt5; }

// Mode 0 (DXT1) on the opaque picture, mode 2 (DXT5) on the one with alpha.
void BM_ZutcEncode(benchmark::State &state)
{
    int mode = (int)state.range(0);
    std::vector<uint8_t> rgba = picturergba(mode != 0);
    engine e;
    zu_tbitmap *bm = enginepicture(rgba);
    std::vector<uint8_t> blocks((size_t)zu_bitmap_getzutcsize(bm, mode));
    for (auto _ : state)
        benchmark::DoNotOptimize(zu_bitmap_converttozutc(bm, blocks.data(), mode));
    std::vector<uint8_t> back(rgba.size());
    // libsquish decodes the engine's blocks, so the error belongs to the encoder alone and the
    // engine's decoder cannot hide a mismatch in block format.
    squish::DecompressImage(back.data(), W, H, blocks.data(), squishflags(mode));
    state.counters["rmse"] = rmse(rgba, back, 4);
    zu_bitmap_free(bm);
}

void BM_SquishEncodeRangeFit(benchmark::State &state)
{
    int mode = (int)state.range(0);
    std::vector<uint8_t> rgba = picturergba(mode != 0);
    int flags = squishflags(mode) | squish::kColourRangeFit;
    std::vector<uint8_t> blocks((size_t)squish::GetStorageRequirements(W, H, flags));
    for (auto _ : state) {
        squish::CompressImage(rgba.data(), W, H, blocks.data(), flags);
        benchmark::DoNotOptimize(blocks.data());
    }
    std::vector<uint8_t> back(rgba.size());
    squish::DecompressImage(back.data(), W, H, blocks.data(), flags);
    state.counters["rmse"] = rmse(rgba, back, 4);
}

// Both decoders on the same blocks, libsquish's range fit output.
void BM_ZutcDecode(benchmark::State &state)
{
    int mode = (int)state.range(0);
    std::vector<uint8_t> rgba = picturergba(mode != 0);
    int flags = squishflags(mode) | squish::kColourRangeFit;
    std::vector<uint8_t> blocks((size_t)squish::GetStorageRequirements(W, H, flags));
    squish::CompressImage(rgba.data(), W, H, blocks.data(), flags);
    engine e;
    // DXT1 blocks are decoded into a 24-bit bitmap and DXT5 ones into a 32-bit bitmap, which has
    // room for alpha.
    zu_tbitmap *bm = zu_bitmap_create("bench", W, H, mode == 0 ? 24 : 32);
    for (auto _ : state) {
        zu_bitmap_convertfromzutc(bm, blocks.data(), mode);
        benchmark::DoNotOptimize(zu_bitmap_getpicture(bm));
    }
    state.counters["rmse"] = rmse(rgba, enginergba(bm), 4);
    zu_bitmap_free(bm);
}

void BM_SquishDecode(benchmark::State &state)
{
    int mode = (int)state.range(0);
    std::vector<uint8_t> rgba = picturergba(mode != 0), back(rgba.size());
    int flags = squishflags(mode) | squish::kColourRangeFit;
    std::vector<uint8_t> blocks((size_t)squish::GetStorageRequirements(W, H, flags));
    squish::CompressImage(rgba.data(), W, H, blocks.data(), flags);
    for (auto _ : state) {
        squish::DecompressImage(back.data(), W, H, blocks.data(), flags);
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["rmse"] = rmse(rgba, back, 4);
}

// The forward transform of the picture's 1024 red blocks, before
// quantization.
std::vector<float> redblocks()
{
    std::vector<uint8_t> rgba = picturergba(false);
    std::vector<float> blocks((size_t)W * H);
    for (int b = 0; b < W * H / 64; b++)
        for (int i = 0; i < 64; i++) {
            // Blocks run left to right, 32 to a row, with their samples row by row. Block 33,
            // sample 10 gives x = 1 * 8 + 2 = 10 and y = 1 * 8 + 1 = 9.
            int x = (b % (W / 8)) * 8 + (i & 7), y = (b / (W / 8)) * 8 + (i >> 3);
            blocks[(size_t)b * 64 + i] = rgba[((size_t)y * W + x) * 4];
        }
    return blocks;
}

void BM_DctForward(benchmark::State &state)
{
    std::vector<float> source = redblocks(), work(source.size());
    for (auto _ : state) {
        // The transform overwrites its input, so each round starts from a fresh copy; otherwise it
        // would transform its own coefficients. BM_JpegFdctFloat pays for the same copy, which
        // keeps the two times comparable.
        work = source;
        for (size_t b = 0; b < work.size(); b += 64)
            zu_bitmap_dctforward(&work[b]);
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_JpegFdctFloat(benchmark::State &state)
{
    std::vector<float> source = redblocks(), work(source.size());
    for (auto _ : state) {
        work = source;
        for (size_t b = 0; b < work.size(); b += 64)
            jpeg_fdct_float(&work[b]);
        benchmark::DoNotOptimize(work.data());
    }
}

// A level-7 picture brought back to plain pixels: method 5, then the DCT
// decoder.
void BM_Level7Decode(benchmark::State &state)
{
    std::vector<uint8_t> rgba = picturergba(false);
    engine e;
    zu_tbitmap *packed = enginepicture(rgba);
    zu_bitmap_crunch(packed, 7);
    zu_tbitmap *bm = nullptr;
    for (auto _ : state) {
        // Unpacking changes the bitmap in place, so each round needs a new packed copy. Freeing
        // the old one and copying stay off the clock. The last round's bitmap survives the loop
        // for the error measurement.
        state.PauseTiming();
        zu_bitmap_free(bm);
        bm = zu_bitmap_copy(packed);
        state.ResumeTiming();
        zu_bitmap_crunch(bm, 0);
        benchmark::DoNotOptimize(zu_bitmap_getpicture(bm));
    }
    state.counters["bytes"] = zu_bitmap_getsize(packed);
    state.counters["rmse"] = rmse(rgba, enginergba(bm), 4);
    zu_bitmap_free(bm);
    zu_bitmap_free(packed);
}

void BM_TurboJpegDecompress(benchmark::State &state)
{
    std::vector<uint8_t> rgba = picturergba(false);
    tjhandle c = tjInitCompress(), d = tjInitDecompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // The null buffer and zero size make TurboJPEG allocate the output itself, hence tjFree below.
    // A pitch of 0 means tightly packed rows.
    if (tjCompress2(c, rgba.data(), W, 0, H, TJPF_RGBA, &jpeg, &size, TJSAMP_444, 75, 0) != 0) {
        state.SkipWithError("TurboJPEG could not compress");
    } else {
        // Three bytes per pixel here, so rmse gets a stride of 3 for this picture.
        std::vector<uint8_t> out((size_t)W * H * 3);
        for (auto _ : state) {
            tjDecompress2(d, jpeg, size, out.data(), W, 0, H, TJPF_RGB, 0);
            benchmark::DoNotOptimize(out.data());
        }
        state.counters["bytes"] = (double)size;
        state.counters["rmse"] = rmse(rgba, out, 3);
    }
    tjFree(jpeg);
    tjDestroy(c);
    tjDestroy(d);
}

// Argument: zutc mode, 0 (DXT1) or 2 (DXT5).
BENCHMARK(BM_ZutcEncode)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
// The argument reaches state.range(0) and selects both the picture and the format. The engine and
// libsquish runs must be given the same modes to be compared.
BENCHMARK(BM_SquishEncodeRangeFit)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZutcDecode)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquishDecode)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DctForward)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JpegFdctFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Level7Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurboJpegDecompress)->Unit(benchmark::kMicrosecond);

} // namespace
