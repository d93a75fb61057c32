// Frame method 9 on a 320 x 480 frame sequence, coded as the video writer
// codes it: each frame against the previous decoded one. Reports frames per
// second for packing (at quantization 0 and 10) and unpacking, and the
// packed bytes per frame.
#include <benchmark/benchmark.h>

#include "zu_crunch.h"
#include "zu_bench.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Generates eight RGB565 frames with a fixed seed and runs them through the codec as a chain,
// where each frame is coded against the decoded form of the one before. Packing times the whole
// chain. Unpacking prepares the streams and decoded frames first, then times only the decoding and
// checks the last frame against the one obtained during preparation.
typedef std::vector<uint8_t> bytes;

const int W = 320, H = 480, NBFRAME = 8;

inline uint16_t rgb(int r, int g, int b)
{
    // Keeps the top 5, 6 and 5 bits: (230, 40, 30) gives 0xE000 | 0x0140 | 0x0003 = 0xE143.
    // Arguments are masked, not clamped, so they should lie between 0 and 255.
    return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

// A scrolling landscape: smooth sky, textured ground scrolling 3 pixels a
// frame, flat-coloured sprites moving across, a little sensor noise.
std::vector<bytes> sequence()
{
    std::mt19937 rng(1);
    std::vector<uint8_t> texture(1024 * 256);
    for (auto &t : texture)
        t = (uint8_t)(rng() % 48);
    std::vector<bytes> frames;
    for (int f = 0; f < NBFRAME; f++) {
        bytes b((size_t)W * H * 2);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint16_t v;
                if (y < 200) {
                    v = rgb(40 + y / 4, 90 + y / 3, 200 - y / 5);
                } else {
                    // The ground has 280 rows, so the texture's 256 repeat near the bottom.
                    // Across, the highest column used is 319 + 21 = 340, well within 1024.
                    int t = texture[(size_t)((y - 200) % 256) * 1024 + (x + 3 * f) % 1024];
                    v = rgb(60 + t + (y - 200) / 4, 110 + t, 40 + t / 2);
                }
                for (int s = 0; s < 4; s++) {
                    // Sprite s moves 5 * (s + 1) pixels a frame and wraps at the right edge:
                    // sprite 3 in frame 7 is at 360 % 320 = 40. Later sprites cover earlier ones.
                    int sx = (40 + 60 * s + 5 * f * (s + 1)) % W, sy = 100 + 80 * s;
                    if (x >= sx && x < sx + 24 && y >= sy && y < sy + 24) v = rgb(230, 40 * s, 30);
                }
                // Flips the lowest bit of red, green and blue in about one pixel in 64, some 2400
                // a frame.
                if (rng() % 64 == 0) v ^= 0x0821;
                // Low byte first, whatever the byte order of the machine.
                b[2 * (y * W + x)] = (uint8_t)v;
                b[2 * (y * W + x) + 1] = (uint8_t)(v >> 8);
            }
        frames.push_back(b);
    }
    return frames;
}

const std::vector<bytes> &frames()
{
    // Built on the first call and shared by all later ones.
    static std::vector<bytes> all = sequence();
    return all;
}

// Packs the whole sequence; streams and the decoded frames they give.
void packsequence(int q, std::vector<bytes> &streams, std::vector<bytes> *decoded)
{
    // The first frame has no predecessor and is coded against zeros; the unpacking benchmark must
    // start from the same.
    bytes previous((size_t)W * H * 2, 0), out(zu_crunch_getsize(W * H * 2));
    streams.clear();
    for (const bytes &f : frames()) {
        // Goes in as the raw size and comes back as the packed length, so it is set again for each
        // frame.
        int size = W * H * 2;
        zu_crunch_pack9(f.data(), previous.data(), out.data(), W, H, &size, q);
        streams.emplace_back(out.begin(), out.begin() + size);
        bytes next((size_t)W * H * 2);
        // Unpacking takes the addresses of both pointers, so it is given local copies.
        uint8_t *s = streams.back().data(), *d = next.data();
        zu_crunch_unpack9(&s, previous.data(), &d, W, H, W * H * 2, size);
        if (decoded) decoded->push_back(next);
        // The decoded frame, not the source, becomes the reference. At a lossy quantization the
        // two differ, and a decoder only has the decoded one. This is why a packing pass also
        // includes unpacking.
        previous = next;
    }
}

void BM_pack9(benchmark::State &state)
{
    zu_benchengine e(16 << 20, 0);
    int q = (int)state.range(0);
    std::vector<bytes> streams;
    for (auto _ : state)
        packsequence(q, streams, nullptr);
    size_t total = 0;
    for (const bytes &s : streams)
        total += s.size();
    state.counters["frames_per_s"] =
        benchmark::Counter((double)state.iterations() * NBFRAME, benchmark::Counter::kIsRate);
    state.counters["bytes_per_frame"] = (double)total / NBFRAME;
}

void BM_unpack9(benchmark::State &state)
{
    zu_benchengine e(16 << 20, 0);
    int q = (int)state.range(0);
    std::vector<bytes> streams, decoded;
    packsequence(q, streams, &decoded);
    bytes previous((size_t)W * H * 2, 0), frame((size_t)W * H * 2);
    for (auto _ : state) {
        // Switching a pointer between stored decoded frames avoids copying a reference frame
        // inside the timed loop.
        const bytes *prev = &previous;
        for (int f = 0; f < NBFRAME; f++) {
            uint8_t *s = streams[(size_t)f].data(), *d = frame.data();
            if (zu_crunch_unpack9(&s, prev->data(), &d, W, H, W * H * 2, (int)streams[(size_t)f].size()) != 0)
                state.SkipWithError("unpacking failed");
            prev = &decoded[(size_t)f];
        }
        benchmark::DoNotOptimize(frame.data());
    }
    // After a full pass the shared buffer holds the last frame, which depends on the reference
    // chain before it.
    if (frame != decoded.back()) state.SkipWithError("decoded frame differs");
    state.counters["frames_per_s"] =
        benchmark::Counter((double)state.iterations() * NBFRAME, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_pack9)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_unpack9)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
