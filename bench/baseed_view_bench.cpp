// The editor view: one frame of view mode 0 (four viewports, full grid,
// axis labels and the marks of a level with actors, a path, a graph, event
// boxes and lights, software renderer) on a 1024 x 768 screen with the
// desktop's margins, against SDL's software renderer drawing the same
// projected grid lines (SDL_RenderDrawLinesF, clipped to each viewport) and
// the frame's bars and viewport backgrounds (SDL_RenderFillRectsF) into an
// RGB565 surface, side by side in every iteration. Counters: wall and CPU
// milliseconds per frame of both and their ratio (the goal is at most 1.0;
// a run of at least 250 ms that misses it reports an error), the least
// CPU time of one frame of each and their ratio, the grid points and
// boxes SDL draws. The engine's frame does more than SDL's
// (labels, marks, the 3D marks' polygons), so the ratio is on the engine's
// side a bound from above.
#include <benchmark/benchmark.h>

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_profile.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "../platform/zu_platform_benchlines.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int SW = 1024, SH = 768;
constexpr int TOP = 19, BOTTOM = 72, LEFT = 172, RIGHT = 0;

// A level of an empty world with eight actors on a model with a collision
// cylinder, two paths, a graph of six linked nodes, four event boxes and
// four lights.
zu_tbase *makelevel()
{
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "bench");
    zu_base_insertmodel(base, "body");
    zu_model_setcolcylinder(zu_base_getindexedmodel(base, 0), 40.0f, 15.0f);
    for (int i = 0; i < 8; i++)
        zu_base_insertactor(base, ("actor" + std::to_string(i)).c_str(), 0, -300.0f + 80.0f * (float)i, 0.0f,
                            -200.0f - 30.0f * (float)i, 0, 0, 0);
    for (int p = 0; p < 2; p++) {
        zu_tpath *path = zu_path_new();
        zu_path_setname(path, ("path" + std::to_string(p)).c_str());
        for (int k = 0; k < 8; k++) {
            zu_path_insertkey(path, k);
            zu_path_setkey(path, k, -400.0f + 100.0f * (float)k, -20.0f, -100.0f - 300.0f * (float)p, 0, 0, 0);
        }
        zu_base_insertpath(base, path);
    }
    zu_tpathfind *graph = zu_pathfind_new();
    zu_pathfind_setname(graph, "ways");
    for (int k = 0; k < 6; k++) {
        zu_pathfind_insertnode(graph);
        zu_pathfind_setnodename(graph, k, ("node" + std::to_string(k)).c_str());
        zu_pathfind_setnodepos(graph, k, -250.0f + 100.0f * (float)k, -5.0f, -500.0f);
        zu_pathfind_setnoderadius(graph, k, 12.0f);
        if (k > 0) {
            zu_pathfind_linknode(graph, k - 1, k, 8.0f);
            zu_pathfind_linknode(graph, k, k - 1, 8.0f);
        }
    }
    zu_base_insertpathfind(base, graph);
    for (int i = 0; i < 4; i++) {
        zu_teventbox *box = zu_eventbox_new();
        zu_eventbox_setname(box, ("box" + std::to_string(i)).c_str());
        zu_eventbox_settype(box, i & 1);
        zu_eventbox_setfirstpos(box, -200.0f + 130.0f * (float)i, -30.0f, -350.0f);
        zu_eventbox_setsize(box, 30.0f, 30.0f, 30.0f);
        zu_eventbox_setcollisionid(box, i);
        zu_base_inserteventbox(base, box);
        zu_base_insertlight(base, ("light" + std::to_string(i)).c_str());
        zu_light_setfirstpos(zu_base_getindexedlight(base, i), -150.0f + 100.0f * (float)i, -80.0f, -250.0f);
        zu_light_setradius(zu_base_getindexedlight(base, i), 120.0f);
    }
    return base;
}

// What SDL draws: the grid lines of each viewport as polylines projected
// as the engine projects them, and the boxes of the frame and backgrounds.
struct tshapes {
    std::vector<std::vector<float>> values;
    std::vector<zu_tplatformbenchbatch> batches;
    int points = 0, boxes = 0;

    void add(int kind, int r, int g, int b, const int clip[4], std::vector<float> v)
    {
        int count = (int)v.size() / (kind == 0 ? 2 : 4);
        if (count < (kind == 0 ? 2 : 1)) return;
        (kind == 0 ? points : boxes) += count;
        values.push_back(std::move(v));
        batches.push_back({kind, r, g, b, clip[0], clip[1], clip[2], clip[3], nullptr, count});
    }
    void bind()
    {
        for (size_t i = 0; i < batches.size(); i++)
            batches[i].values = values[i].data();
    }
};

tshapes makeshapes(float camx, float camy, float camz)
{
    tshapes s;
    const int W = SW, H = SH, L = LEFT, T = TOP, R = RIGHT, B = BOTTOM, w = W - L - R, h = H - T - B;
    const int whole[4] = {0, 0, 0, 0};
    // The six bars, then the four backgrounds.
    s.add(1, 192, 192, 0, whole,
          {(float)L, (float)T, (float)w, 3, (float)L, (float)(T + h / 2 - 1), (float)w, 3, (float)L,
           (float)(H - B - 3), (float)w, 3, (float)L, (float)T, 3, (float)h, (float)(L + w / 2 - 1), (float)T, 3,
           (float)h, (float)(W - R - 3), (float)T, 3, (float)h});
    zu_teng3dmatrix *m = zu_eng3d_newmatrix();
    for (int v = 0; v < 4; v++) {
        const bool right = (v & 1) != 0, bottom = (v & 2) != 0;
        const int x0 = right ? L + w / 2 + 2 : L + 3, x1 = right ? W - R - 4 : L + w / 2 - 2;
        const int y0 = bottom ? T + h / 2 + 2 : T + 3, y1 = bottom ? H - B - 4 : T + h / 2 - 3;
        const int shade = v == 3 ? 0 : 92;
        s.add(1, shade, shade, shade, whole,
              {(float)x0, (float)y0, (float)(right ? w / 2 - 5 : w / 2 - 4), (float)(h / 2 - 4)});
        zu_eng3d_setclipping(x0, x1, y0, y1, 32767);
        zu_eng3d_setfov(v == 0 || v == 3 ? 2048 : 256);
        float c[3] = {camx, camy, camz};
        int a[3] = {0, 0, 0};
        if (v == 1) c[1] -= 16384.0f, a[0] = -2048;
        if (v == 2) c[2] += 16384.0f;
        zu_eng3d_angletomatrixxzy(m, a[0], a[1], a[2]);
        const int clip[4] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        const float cx = ptr_teng3d.centrex, cy = ptr_teng3d.centrey;
        auto project = [&](float x, float y, float z, float *sx, float *sy) {
            float depth = 0, scale = 0;
            zu_eng3d_transform2d(m, x - c[0], y - c[1], z - c[2], sx, sy, &depth, &scale);
            *sx += cx, *sy += cy;
            return depth >= 1.0f;
        };
        // One polyline per grid line, cut where a point lies behind.
        auto line = [&](int r, int g, int b, float ax, float ay, float az, float dx, float dy, float dz, int n) {
            std::vector<float> v;
            for (int i = 0; i <= n; i++) {
                float sx, sy;
                if (project(ax + dx * (float)i, ay + dy * (float)i, az + dz * (float)i, &sx, &sy)) {
                    v.push_back(sx), v.push_back(sy);
                } else {
                    s.add(0, r, g, b, clip, std::move(v));
                    v.clear();
                }
            }
            s.add(0, r, g, b, clip, std::move(v));
        };
        const int spacing = 512, n = 65536 / spacing;
        auto major = [](int coordinate) { return (coordinate / 256) % 5 == 0; };
        line(128, 64, 64, 0, -32768, 0, 0, (float)spacing, 0, n);
        for (int j = 0; j < n; j++) {
            const int k = -32768 + j * spacing;
            const int bright = major(k) ? 128 : 64;
            line(64, bright, 64, -32768, 0, (float)k, (float)spacing, 0, 0, n);
            line(bright, 64, 64, (float)k, 0, -32768, 0, 0, (float)spacing, n);
        }
    }
    zu_eng3d_freematrix(m);
    s.bind();
    return s;
}

void setoption(const char *key, const char *value) { zu_field_setnamedkeyvalue(zu_sys_getfield(), key, value); }

void BM_EditorViewAgainstSdlRenderer(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) == 0) {
        state.SkipWithError("the engine did not install");
        return;
    }
    zu_profile_disable();
    {
        zu_benchscreen screen(SW, SH);
        zu_velkoran_installeng3d(0);
        setoption("velkoran_viewmode", "0");
        ptr_tbaseed.topmargin = TOP, ptr_tbaseed.bottommargin = BOTTOM;
        ptr_tbaseed.leftmargin = LEFT, ptr_tbaseed.rightmargin = RIGHT;
        zu_baseed_resetview();
        zu_tbase *base = makelevel();
        zu_baseed_installdisplay(base);
        tshapes shapes = makeshapes(ptr_tbaseed.camerapos[0], ptr_tbaseed.camerapos[1], ptr_tbaseed.camerapos[2]);
        std::vector<uint16_t> peer((size_t)SW * SH);
        void *sdl = zu_platform_benchlinesbegin(peer.data(), SW, SH);
        if (sdl == nullptr) {
            state.SkipWithError("no SDL software renderer");
        } else {
            // A few untimed frames first: the first ones touch the screens,
            // pools and tables for the first time.
            for (int i = 0; i < 3; i++) {
                zu_baseed_display(base);
                zu_platform_benchlinesframe(sdl, shapes.batches.data(), (int)shapes.batches.size());
            }
            zu_benchtwosides t;
            // The least CPU time of a frame on either side as well: on a
            // busy machine it moves far less than the mean.
            double enginemin = 1e30, peermin = 1e30;
            for (auto _ : state) {
                const double e0 = t.enginecpu, p0 = t.peercpu;
                t.mark();
                zu_baseed_display(base);
                t.engine();
                zu_platform_benchlinesframe(sdl, shapes.batches.data(), (int)shapes.batches.size());
                t.peer();
                if (t.enginecpu - e0 < enginemin) enginemin = t.enginecpu - e0;
                if (t.peercpu - p0 < peermin) peermin = t.peercpu - p0;
            }
            const double n = (double)state.iterations(), ratiocpu = t.ratiocpu();
            t.counters(state, "sdl");
            state.counters["engine_min_cpu_ms"] = enginemin;
            state.counters["sdl_min_cpu_ms"] = peermin;
            state.counters["ratio_min_cpu"] = peermin > 0 ? enginemin / peermin : 0;
            state.counters["grid_points"] = shapes.points;
            state.counters["boxes"] = shapes.boxes;
            // Only a run long enough to measure is judged: the runner's
            // short trial runs (one frame, then a few) would stop it at
            // their noise and never make the long run.
            if (ratiocpu > 1.0 && t.enginewall + t.peerwall >= 250.0) {
                char text[160];
                snprintf(text, sizeof text, "goal missed: the editor view takes %.2f x SDL's CPU time (%.3f ms, %.3f ms)",
                         ratiocpu, t.enginecpu / n, t.peercpu / n);
                fprintf(stderr, "%s\n", text);
                state.SkipWithError(text);
            }
            zu_platform_benchlinesend(sdl);
        }
        zu_baseed_uninstalldisplay(base);
        zu_base_free(base);
        zu_eng3d_uninstall();
    }
    zu_velkoran_uninstall();
}
BENCHMARK(BM_EditorViewAgainstSdlRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
