// Video playback: 640 x 480 frames of the engine's own video file read
// (methods 0, 9 and 10) and shown zoomed on a 1024 x 768 screen through the
// player, and the zoomed copy alone against SDL_SoftStretch of the same
// frame between the same pixels.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_dsp.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_videostream.h"
#include "../platform/zu_platform.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int framew = 640, frameh = 480, screenw = 1024, screenh = 768, nbframe = 24;

// A frame as a camera pan gives it: a smooth scene moving a few pixels a
// frame, with a little grain, so that the frame-difference methods have
// real work.
void paint(uint16_t *p, int frame)
{
    uint32_t s = 777u + (uint32_t)frame;
    for (int y = 0; y < frameh; y++)
        for (int x = 0; x < framew; x++) {
            s = s * 1664525u + 1013904223u;
            int u = x + frame * 3, v = y + frame;
            int r = ((u ^ v) >> 3) & 31, g = ((u + 2 * v) >> 2) & 63, b = ((v - u) >> 4) & 31;
            p[(size_t)y * framew + x] = (uint16_t)((r << 11) | (g << 5) | b) ^ (uint16_t)((s >> 30) & 1);
        }
}

// The video file of a method, written once per run.
std::string videofile(int method)
{
    std::string name = "/tmp/zu_bench_video" + std::to_string(getpid()) + "_" + std::to_string(method) + ".vid";
    if (access(name.c_str(), R_OK) == 0) return name;
    zu_tvideostream *s = zu_videostream_new();
    zu_videostream_setsizex(s, framew);
    zu_videostream_setsizey(s, frameh);
    zu_videostream_setvideocrunch(s, method);
    zu_videostream_setframepersecond(s, 25);
    if (zu_videostream_open(s, name.c_str(), 0) == 1 && zu_videostream_getbitmap(s) != nullptr)
        for (int i = 0; i < nbframe; i++) {
            paint(static_cast<uint16_t *>(zu_bitmap_getpicture(zu_videostream_getbitmap(s))), i);
            zu_videostream_write(s);
        }
    else
        fprintf(stderr, "video_bench: %s not written\n", name.c_str());
    zu_videostream_close(s);
    zu_videostream_free(s);
    return name;
}

// Read and shown: one player step per frame, zoomed to the screen.
void BM_VideoPlay(benchmark::State &state)
{
    zu_benchengine e(0x4000000);
    zu_bitmap_install();
    zu_benchscreen screen(screenw, screenh);
    std::string name = videofile((int)state.range(0));
    zu_tvideostream *s = zu_videostream_new();
    zu_tvideostreamplayer *p = nullptr;
    if (zu_videostream_open(s, name.c_str(), 1) == 1)
        p = zu_videostream_newplayer(s, zu_videostreamplayerflag_display | zu_videostreamplayerflag_zoom);
    if (p == nullptr) state.SkipWithError("video not written or no player");
    zu_sys_forcetimer(40); // every step is a frame period later: each reads
    for (auto _ : state) {
        if (zu_videostream_streamplayer(p) != 1) state.SkipWithError("no frame read");
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    zu_sys_forcetimer(0);
    zu_videostream_freeplayer(p);
    zu_videostream_close(s);
    zu_videostream_free(s);
    remove(name.c_str());
}
BENCHMARK(BM_VideoPlay)->ArgName("method")->Arg(0)->Arg(9)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The zoomed copy alone: the player's 16.16 nearest copy against SDL's.
void BM_VideoZoom(benchmark::State &state)
{
    zu_benchengine e;
    std::vector<uint16_t> frame((size_t)framew * frameh), screen((size_t)screenw * screenh);
    paint(frame.data(), 0);
    for (auto _ : state) {
        zu_dsp_boxzoom16(frame.data(), framew, frameh, screen.data(), screenw, screenh);
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(BM_VideoZoom)->Unit(benchmark::kMicrosecond);

void BM_SdlSoftStretch(benchmark::State &state)
{
    std::vector<uint16_t> frame((size_t)framew * frameh), screen((size_t)screenw * screenh);
    paint(frame.data(), 0);
    void *blit = zu_platform_benchblitbegin(frame.data(), framew, frameh, 16, nullptr, screen.data(), screenw, screenh);
    if (blit == nullptr) state.SkipWithError("no SDL surface");
    for (auto _ : state) {
        zu_platform_benchblitframe(blit, 2);
        benchmark::DoNotOptimize(screen.data());
    }
    zu_platform_benchblitend(blit);
}
BENCHMARK(BM_SdlSoftStretch)->Unit(benchmark::kMicrosecond);

} // namespace
