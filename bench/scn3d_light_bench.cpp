// Scene lighting and projected shadows per frame.
// (a) The per-frame point light (zu_scn3d_addomnidst on objects with point
//     normals) and zu_scn3d_mulambientdst over scenes of 10 k to 1 M face
//     corners, against Mesa's llvmpipe on one thread computing
//     fixed-function lighting of one positional light with linear
//     attenuation for the same vertices and normals (one vertex per
//     corner), drawn as points into a 1 x 1 scissor box.
// (b) Shadow projection of 1 k and 5 k faces onto a plane (projection,
//     clipping and queueing of every shadow polygon into a back end that
//     draws nothing), per face.
// Counters: ns per corner or face (process CPU time, which takes in
// llvmpipe's own work); for the engine's point light the ratio of its CPU
// time to Mesa's (at most 1.0 is the goal). Run headless:
// SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "zu_array.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_profile.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_shadow3d.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

const int side = 50; // quads per grid side: 10,000 corners a grid
const float step = 4.0f;
const float light[3] = {0.0f, -150.0f, 400.0f};
const float lightradius = 5000.0f;

// A grid of side x side quads, a gentle wave in y, with its exact normals.
struct tgrid {
    std::vector<float> xyz, normals;
    std::vector<int> quads;
};

tgrid makegrid()
{
    tgrid g;
    for (int r = 0; r <= side; r++)
        for (int c = 0; c <= side; c++) {
            float x = (float)c * step - side * step / 2, z = (float)r * step - side * step / 2;
            float y = 8.0f * std::sin(x / 20.0f) * std::cos(z / 30.0f);
            float dx = 8.0f / 20.0f * std::cos(x / 20.0f) * std::cos(z / 30.0f);
            float dz = -8.0f / 30.0f * std::sin(x / 20.0f) * std::sin(z / 30.0f);
            float n[3] = {dx, -1.0f, dz}, l = std::sqrt(dx * dx + 1.0f + dz * dz);
            g.xyz.insert(g.xyz.end(), {x, y, z});
            g.normals.insert(g.normals.end(), {n[0] / l, n[1] / l, n[2] / l});
        }
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            int a = r * (side + 1) + c;
            g.quads.insert(g.quads.end(), {a, a + 1, a + side + 2, a + side + 1});
        }
    return g;
}

// Where grid k of n lies: a square field of grids in front of the camera.
void gridpos(int k, int n, float *p)
{
    int across = (int)std::ceil(std::sqrt((double)n));
    p[0] = (float)(k % across - across / 2) * side * step * 1.1f;
    p[1] = 0.0f;
    p[2] = 400.0f + (float)(k / across) * side * step * 1.1f;
}

struct tengine {
    zu_benchengine engine{0x4000000};
    tengine()
    {
        zu_sys_install();
        zu_screen_freemode();
        zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "bench");
        zu_screen_setmode(320, 480, 16, 0, "bench");
        zu_eng3d_install(0, 6000);
        zu_eng3d_setclipping(0, 319, 0, 479, 100000);
        ptr_teng3d.backend = {none, none, noshader, nobegin, novertex, none, noflush, none};
    }
    ~tengine()
    {
        zu_eng3d_uninstall();
        zu_sys_uninstall();
    }
    static void none() {}
    static void noshader(zu_tmaterial3d *, int, int, int) {}
    static void nobegin(int) {}
    static void novertex(float, float, float, float, float, float, float, float) {}
    static int noflush() { return 0; }
};

// n grids as objects of one scene with point normals, placed by a
// transform from a camera at the origin, so that camera points and
// normals are filled as a frame leaves them.
zu_tscn3d *makescene(const tgrid &g, int n)
{
    zu_tscn3d *s = zu_scn3d_new();
    for (int k = 0; k < n; k++) {
        float p[3];
        gridpos(k, n, p);
        zu_scn3d_insertobj3d(s, "grid", p[0], p[1], p[2]);
    }
    const int nbpoint = (int)g.xyz.size() / 3, nbface = (int)g.quads.size() / 4;
    for (int k = 0; k < n; k++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, k);
        float *points = static_cast<float *>(zu_mem_alloc(nbpoint * 12));
        memcpy(points, g.xyz.data(), (size_t)nbpoint * 12);
        zu_p32set(o->point, points);
        o->nbpoint = nbpoint;
        float *normals = static_cast<float *>(zu_mem_alloc(nbpoint * 12));
        memcpy(normals, g.normals.data(), (size_t)nbpoint * 12);
        zu_p32set(o->normal, normals);
        o->nbnormal = nbpoint;
        tobj3dface *faces = zu_array_insertp32(o->nbface, o->face, 0, nbface);
        tobj3dpointface *corners = zu_array_insertp32(o->nbpointface, o->pointface, 0, 4 * nbface);
        for (int f = 0; f < nbface; f++) {
            memset(&faces[f], 0, sizeof(tobj3dface));
            faces[f].nbpoint = 4;
            faces[f].nbchannel = 1;
            faces[f].rendermode[0] = ZU_RENDER_GOUR;
            faces[f].firstpoint = 4 * f;
            for (int c = 0; c < 4; c++) {
                tobj3dpointface &corner = corners[4 * f + c];
                memset(&corner, 0, sizeof(corner));
                corner.point = g.quads[(size_t)(4 * f + c)];
                corner.color[0] = 255;
                corner.color[1] = corner.color[2] = corner.color[3] = 96;
            }
        }
        o->flags |= ZU_OBJ3D_FORCENORMAL;
        zu_obj3d_makesphere(o);
        zu_obj3d_makepointer(o, s);
    }
    zu_scn3d_setcamera(s, 0, 0, 0, 0, 0, 0);
    zu_scn3d_transform3d(s);
    for (int k = 0; k < n; k++)
        zu_obj3d_rotatenormpts(zu_scn3d_getindexedobj3d(s, k));
    return s;
}

// Process CPU time per item since t0 (the CPU time takes in llvmpipe's own
// thread, were it to use one).
double nsperitem(benchmark::State &state, std::clock_t t0, double items, const char *name)
{
    double ns = 1e9 * (double)(std::clock() - t0) / CLOCKS_PER_SEC / ((double)state.iterations() * items);
    state.counters[name] = ns;
    return ns;
}

std::map<long, double> mesans; // per corner, by grid count

void BM_MesaVertexLight(benchmark::State &state)
{
    const int n = (int)state.range(0);
    tgrid g = makegrid();
    std::vector<float> xyz, normals;
    xyz.reserve((size_t)n * g.quads.size() * 3);
    normals.reserve(xyz.capacity());
    for (int k = 0; k < n; k++) {
        float p[3];
        gridpos(k, n, p);
        for (int q : g.quads) {
            for (int a = 0; a < 3; a++) {
                xyz.push_back(g.xyz[(size_t)(3 * q + a)] + p[a]);
                normals.push_back(g.normals[(size_t)(3 * q + a)]);
            }
        }
    }
    const float colour[3] = {200.0f / 255, 180.0f / 255, 160.0f / 255};
    int nbvertex = (int)xyz.size() / 3;
    void *gl = zu_platform_benchgllightbegin(xyz.data(), normals.data(), nbvertex, light, lightradius, colour);
    if (gl == nullptr) {
        state.SkipWithError("no GL ES context");
        return;
    }
    zu_platform_benchgllightframe(gl);
    std::clock_t t0 = std::clock();
    for (auto _ : state)
        zu_platform_benchgllightframe(gl);
    mesans[n] = nsperitem(state, t0, nbvertex, "cpu ns/corner");
    state.SetLabel("llvmpipe, 1 thread, " + std::to_string(nbvertex) + " vertices");
    zu_platform_benchgllightend(gl);
}
BENCHMARK(BM_MesaVertexLight)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->ArgName("grids")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AddOmniDst(benchmark::State &state)
{
    const int n = (int)state.range(0);
    tengine e;
    tgrid g = makegrid();
    zu_tscn3d *s = makescene(g, n);
    double corners = (double)n * (double)g.quads.size();
    zu_scn3d_addomnidst(s, 200, 180, 160, light[0], light[1], light[2], lightradius);
    std::clock_t t0 = std::clock();
    for (auto _ : state)
        zu_scn3d_addomnidst(s, 200, 180, 160, light[0], light[1], light[2], lightradius);
    double ns = nsperitem(state, t0, corners, "cpu ns/corner");
    auto found = mesans.find(n);
    if (found != mesans.end() && found->second > 0) state.counters["xmesa"] = ns / found->second;
    state.SetLabel(std::to_string((long)corners) + " corners with normals");
    zu_scn3d_free(s);
}
BENCHMARK(BM_AddOmniDst)->Arg(1)->Arg(10)->Arg(100)->ArgName("grids")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MulAmbientDst(benchmark::State &state)
{
    const int n = (int)state.range(0);
    tengine e;
    tgrid g = makegrid();
    zu_tscn3d *s = makescene(g, n);
    double corners = (double)n * (double)g.quads.size();
    std::clock_t t0 = std::clock();
    for (auto _ : state)
        zu_scn3d_mulambientdst(s, 300, 256, 200);
    nsperitem(state, t0, corners, "cpu ns/corner");
    state.SetLabel(std::to_string((long)corners) + " corners");
    zu_scn3d_free(s);
}
BENCHMARK(BM_MulAmbientDst)->Arg(1)->Arg(10)->Arg(100)->ArgName("grids")->Unit(benchmark::kMillisecond)->UseRealTime();

// (b) A grid of 1 k or 5 k quads in front of the camera, projected from
// a light behind the camera onto a plane behind the grid.
void BM_ShadowProject(benchmark::State &state)
{
    const int faces = (int)state.range(0);
    tengine e;
    zu_tscn3d *s = zu_scn3d_new();
    zu_scn3d_insertobj3d(s, "grid", 0, 0, 300);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, 0);
    int across = (int)std::sqrt((double)faces / 2);
    int down = faces / 2 / across;
    for (int r = 0; r <= down; r++)
        for (int c = 0; c <= across; c++)
            zu_obj3d_insertpoint(o, ((float)c - across / 2.0f) * 100.0f / across,
                                 ((float)r - down / 2.0f) * 100.0f / down, 0);
    for (int r = 0; r < down; r++)
        for (int c = 0; c < across; c++) {
            int a = r * (across + 1) + c;
            // Wound to face the light at z = -200.
            zu_obj3d_insertface(o, a, a + across + 1, a + 1);
            zu_obj3d_insertface(o, a + 1, a + across + 1, a + across + 2);
        }
    zu_obj3d_makesphere(o);
    zu_obj3d_makepointer(o, s);
    zu_shadow3d_setcolor(128, 0, 0, 0);
    zu_shadow3d_setrender(ZU_RENDER_FLAT);
    zu_shadow3d_setprecision(0.5f);
    zu_teng3dmatrix identity;
    zu_eng3d_matrixsetidentity(&identity);
    const int triangles = o->nbface;
    auto frame = [&] {
        zu_eng3d_begin3d();
        zu_shadow3d_projectsrc(0, 0, 0, &identity, 0, s, 0, 0, 600, 0, 0, -1, 10, 5, -200, 5000);
        zu_eng3d_end3d();
    };
    // The profiler counts faces considered plus faces drawn: the share of
    // faces that pass the light test.
    zu_profile_install();
    zu_profile_enable();
    frame();
    state.counters["drawn"] = (double)(ptr_tprofile.element[ZU_PROFILE_SHADOWPRIMITIVE].value - triangles) / triangles;
    zu_profile_disable();
    std::clock_t t0 = std::clock();
    for (auto _ : state)
        frame();
    nsperitem(state, t0, triangles, "cpu ns/face");
    zu_profile_uninstall();
    state.SetLabel(std::to_string(triangles) + " triangles facing the light");
    zu_scn3d_free(s);
}
BENCHMARK(BM_ShadowProject)->Arg(1000)->Arg(5000)->ArgName("faces")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
