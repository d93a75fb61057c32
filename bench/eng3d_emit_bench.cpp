// Face emission: faces per second through the clipping emitter and the
// copying one into a back end that draws nothing, side by side with Mesa's
// OpenGL ES vertex and clip stage on the same camera-space triangles (a
// 1 x 1 scissor box keeps its rasteriser idle). Counters: faces per
// second, and for the emitters the ratio of their time to Mesa's (at most
// 1.0 is the goal).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "../platform/zu_platform.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_sys.h"

namespace {

// Measures what it costs to turn camera-space triangles into back-end calls, with and without
// clipping, and sets it against GL ES on the same triangles. One generator with a fixed seed feeds
// both sides. The emitters read an object built by hand in engine memory and send their output to
// empty functions. The GL benchmark has to run before the other two, because it leaves its time
// per triangle in a global that they divide by.
const int nbtriangle = 4096;

// These empty functions take the back end's place, so a run times the emitter and its calls but no
// drawing.
void nothing() {}
void noshader(zu_tmaterial3d *, int, int, int) {}
void nobegin(int) {}
void novertex(float, float, float, float, float, float, float, float) {}
int noflush() { return 0; }

// Triangles around the view: most inside, some across the window edges,
// some across the near plane.
std::vector<float> triangles(float genericfov)
{
    // The constant seed makes each call give the same triangles for the same genericfov, which the
    // comparison between benchmarks depends on.
    std::mt19937 rng(11);
    // Centres reach 60 pixels beyond each edge of the window. Corner depths stay positive: the
    // lowest centre is 0.5 and the offset at most 8 * 0.05 = 0.4, which leaves about 0.1.
    std::uniform_real_distribution<float> sx(-60, 380), sy(-60, 540), sz(0.5f, 80), d(-8, 8);
    std::vector<float> xyz;
    for (int i = 0; i < nbtriangle; i++) {
        float X = sx(rng), Y = sy(rng), Z = sz(rng);
        for (int c = 0; c < 3; c++) {
            float x = X + d(rng), y = Y + d(rng), z = Z + d(rng) * 0.05f;
            // Undoes the projection, so that the triangles can be chosen in pixels: x = 260 at z =
            // 10 becomes 1000 * genericfov, and dividing by z * genericfov gives the 100 pixels
            // from the centre again.
            xyz.insert(xyz.end(), {(x - 160) * z * genericfov, (y - 240) * z * genericfov, z});
        }
    }
    return xyz;
}

struct emitscene {
    std::vector<float> cam, proj, pts;
    std::vector<tobj3dpointface> corners;
    std::vector<tobj3dface> faces;
};

// The object holds its arrays in 32-bit fields: they live in engine memory.
template <typename T> T *lowcopy(const std::vector<T> &v)
{
    // The size passed is in bytes. The caller owns the copy and must give it back with
    // zu_mem_dealloc while the driver is still started.
    return static_cast<T *>(zu_mem_copyalloc(v.data(), (int)(v.size() * sizeof(T))));
}

// Nanoseconds per triangle from the last run of BM_MesaVertexClip. It stays 0 if that benchmark
// was filtered out or had no context, and the ratio is then left out.
double mesananoseconds = 0;

void run(benchmark::State &state, bool clip)
{
    zu_texternplugin *table = zu_driver_start(nullptr, 0x400000, "zu_bench");
    zu_sys_setdebugmode(0);
    // Adds a mode only when the list is empty, so that there is one to set on the next line.
    if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_eng3d_install(0, 400);
    ptr_teng3d.backend = {nothing, nothing, noshader, nobegin, novertex, nothing, noflush, nothing};
    zu_eng3d_setclipping(0, 319, 0, 479, 1000);
    const teng3d &e = ptr_teng3d;
    std::vector<float> xyz = triangles(e.genericfov);
    emitscene s;
    s.cam = xyz;
    for (size_t i = 0; i < xyz.size(); i += 3) {
        // The floor applies to the divisor only; the depth stored with the projected point is the
        // original one.
        float z = xyz[i + 2] > 0.01f ? xyz[i + 2] : 0.01f;
        s.proj.insert(s.proj.end(), {e.centrex + xyz[i] / (z * e.genericfov),
                                     e.centrey + xyz[i + 1] / (z * e.genericfov), xyz[i + 2]});
        s.pts.insert(s.pts.end(), {0, 0, 0});
        tobj3dpointface pf{};
        // Each corner has its own point, so point and corner indices are the same and no face
        // shares a point with another.
        pf.point = (int)(i / 3);
        pf.dynamiccolor[1] = pf.dynamiccolor[2] = pf.dynamiccolor[3] = 200;
        s.corners.push_back(pf);
    }
    for (int i = 0; i < nbtriangle; i++) {
        tobj3dface f{};
        f.flags = 1;
        f.nbpoint = 3;
        f.nbchannel = 1;
        f.rendermode[0] = ZU_RENDER_GOUR;
        f.key = 10;
        // Three corners a face, without gaps: face 5 uses corners 15, 16 and 17.
        f.firstpoint = 3 * i;
        s.faces.push_back(f);
    }
    auto *obj = static_cast<zu_tobj3d *>(zu_mem_clearalloc((int)sizeof(zu_tobj3d)));
    auto *scene = static_cast<zu_tscn3d *>(zu_mem_clearalloc((int)sizeof(zu_tscn3d)));
    tobj3dface *faces = lowcopy(s.faces);
    float *pts = lowcopy(s.pts), *cam = lowcopy(s.cam), *proj = lowcopy(s.proj);
    tobj3dpointface *corners = lowcopy(s.corners);
    // The flag goes with the emitter chosen in the loop: it is set for the clipping one and clear
    // for the copying one.
    obj->flags = clip ? ZU_OBJ3D_CLIPZ : 0;
    zu_p32set(obj->scene, scene);
    obj->nbpoint = (int)s.pts.size() / 3;
    zu_p32set(obj->point, pts);
    zu_p32set(obj->camerapoints, cam);
    zu_p32set(obj->projectedpoints, proj);
    obj->nbpointface = (int)s.corners.size();
    zu_p32set(obj->pointface, corners);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        zu_eng3d_begin3d();
        for (int i = 0; i < nbtriangle; i++)
            clip ? zu_eng3d_render3d(obj, &faces[i]) : zu_eng3d_render3dnoclip(obj, &faces[i]);
        zu_eng3d_end3d();
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    // If 4096 faces take 409600 ns, a face costs 100 ns, which is 1e7 faces per second.
    double perface = ns / ((double)state.iterations() * nbtriangle);
    state.counters["faces_per_s"] = 1e9 / perface;
    if (mesananoseconds > 0) state.counters["ratio_to_mesa"] = perface / mesananoseconds;
    // All of these came from engine memory, so they are freed before the driver stops.
    for (void *p : {(void *)obj, (void *)scene, (void *)faces, (void *)pts, (void *)cam, (void *)proj, (void *)corners})
        zu_mem_dealloc(p);
    zu_eng3d_uninstall();
    zu_driver_stop(table);
}

void BM_MesaVertexClip(benchmark::State &state)
{
    // The engine's projection, for the same triangles as the emitters.
    zu_texternplugin *table = zu_driver_start(nullptr, 0x400000, "zu_bench");
    if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_eng3d_install(0, 400);
    zu_eng3d_setclipping(0, 319, 0, 479, 1000);
    // Copied by value, since the engine is shut down before GL starts and this number is all that
    // is needed from it.
    float genericfov = ptr_teng3d.genericfov;
    std::vector<float> xyz = triangles(genericfov);
    zu_eng3d_uninstall();
    zu_driver_stop(table);
    // The GL camera looks down -z.
    for (size_t i = 2; i < xyz.size(); i += 3)
        xyz[i] = -xyz[i];
    // 240 * genericfov is the camera-space height over depth at the window's top edge, and 320 /
    // 480 is its width over its height, so GL sees the same view as the engine.
    void *bench = zu_platform_benchglbegin(xyz.data(), nbtriangle, 240.0f * genericfov, 320.0f / 480.0f);
    if (bench == nullptr) {
        state.SkipWithError("no GL ES context");
        return;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        zu_platform_benchglframe(bench);
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    // The library may call this function several times while it settles the iteration count; each
    // call overwrites the value, so the last one counts.
    mesananoseconds = ns / ((double)state.iterations() * nbtriangle);
    state.counters["faces_per_s"] = 1e9 / mesananoseconds;
    zu_platform_benchglend(bench);
}
// Benchmarks run in the order they are registered, so this one must stay above the two that read
// mesananoseconds.
BENCHMARK(BM_MesaVertexClip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Render3d(benchmark::State &state) { run(state, true); }
BENCHMARK(BM_Render3d)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Render3dNoclip(benchmark::State &state) { run(state, false); }
BENCHMARK(BM_Render3dNoclip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
