// Scene display per frame: one large mesh (a sphere of 261,120 triangles)
// and a field of 1,024 small spheres (491,520 triangles), seen along one
// camera path that circles them.
// (a) The vertex stage: the scene displayed into a back end that draws
//     nothing, against Mesa's llvmpipe on one thread drawing the same
//     triangles with the same matrices into a 1 x 1 scissor box (back faces
//     culled on both sides).
// (b) The whole frame (clear, display, rasterise; no present) through the
//     software back end at 320 x 480 and 1280 x 720, against Irrlicht's
//     software renderer and Burning's Video on its console device, same
//     meshes, camera path and size, gouraud-shaded without texture.
// Counters: wall and process CPU ms per frame; for the engine the ratio of
// its CPU time to each peer's (at most 1.0 is the goal); for whole frames the share of the
// screen that the first camera position covers, alike on every side when
// all draw the same picture. Run headless: SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "zu_array.h"
#include "zu_bench.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int nbpath = 32; // camera positions, one per frame, then again
const int zfar = 5000;
const int sizes[2][2] = {{320, 480}, {1280, 720}};
enum { MESH, FIELD };
const char *const scenenames[] = {"mesh", "field"};

// One object of the benchmark scene, as every renderer receives it.
struct tobject {
    float pos[3];
    float radius;
    std::vector<float> xyz;
    std::vector<uint8_t> rgb;
    std::vector<int> triangles;
};

// A sphere of stacks x slices quads around the origin, triangles wound so
// that the engine keeps the outside; the poles' degenerate halves left out.
tobject sphere(float x, float y, float z, float radius, int stacks, int slices)
{
    tobject o{{x, y, z}, radius, {}, {}, {}};
    const double pi = 3.14159265358979;
    for (int i = 0; i <= stacks; i++)
        for (int j = 0; j < slices; j++) {
            double t = pi * i / stacks, p = 2 * pi * j / slices;
            float px = (float)(radius * std::sin(t) * std::cos(p)), py = (float)(radius * std::cos(t));
            float pz = (float)(radius * std::sin(t) * std::sin(p));
            o.xyz.insert(o.xyz.end(), {px, py, pz});
            o.rgb.insert(o.rgb.end(), {(uint8_t)(128 + 127 * px / radius), (uint8_t)(128 + 127 * py / radius),
                                       (uint8_t)(128 + 127 * pz / radius)});
        }
    for (int i = 0; i < stacks; i++)
        for (int j = 0; j < slices; j++) {
            int a = i * slices + j, b = i * slices + (j + 1) % slices, c = a + slices, d = b + slices;
            if (i > 0) o.triangles.insert(o.triangles.end(), {a, b, d});
            if (i < stacks - 1) o.triangles.insert(o.triangles.end(), {a, d, c});
        }
    return o;
}

std::vector<tobject> makeobjects(int kind)
{
    std::vector<tobject> objects;
    if (kind == MESH)
        objects.push_back(sphere(0, 0, 0, 100, 256, 512));
    else
        for (int i = 0; i < 32; i++)
            for (int j = 0; j < 32; j++)
                objects.push_back(sphere(30.0f * (float)i - 465, 0, 30.0f * (float)j - 465, 10, 16, 16));
    return objects;
}

// The engine's scene of the same objects: every face gouraud-shaded, its
// corners coloured as their points.
zu_tscn3d *makescene(const std::vector<tobject> &objects)
{
    zu_tscn3d *s = zu_scn3d_new();
    for (const tobject &b : objects) {
        zu_scn3d_insertobj3d(s, "o", b.pos[0], b.pos[1], b.pos[2]);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, s->nbobj3d - 1);
        int nbpoint = (int)b.xyz.size() / 3, nbface = (int)b.triangles.size() / 3;
        float *points = static_cast<float *>(zu_mem_alloc((int)b.xyz.size() * 4));
        memcpy(points, b.xyz.data(), b.xyz.size() * 4);
        zu_p32set(o->point, points);
        o->nbpoint = nbpoint;
        tobj3dface *faces = zu_array_insertp32(o->nbface, o->face, 0, nbface);
        tobj3dpointface *corners = zu_array_insertp32(o->nbpointface, o->pointface, 0, 3 * nbface);
        for (int f = 0; f < nbface; f++) {
            tobj3dface &face = faces[f];
            memset(&face, 0, sizeof(face));
            face.nbpoint = 3;
            face.nbchannel = 1;
            face.rendermode[0] = ZU_RENDER_GOUR;
            memset(face.color[0], 255, 4); // the corner colours as they are
            face.firstpoint = 3 * f;
            for (int c = 0; c < 3; c++) {
                tobj3dpointface &corner = corners[3 * f + c];
                memset(&corner, 0, sizeof(corner));
                int p = b.triangles[3 * f + c];
                corner.point = p;
                corner.color[0] = 255;
                for (int k = 0; k < 3; k++)
                    corner.color[1 + k] = b.rgb[3 * p + k];
            }
        }
        o->sphere = b.radius;
        for (int k = 0; k < 3; k++)
            o->size[k] = b.radius + 0.5f;
        zu_obj3d_makepointer(o, s);
    }
    return s;
}

// The camera of path position i: circling the scene's centre, looking at it
// from a little above.
struct tcamera {
    float pos[3];
    int ax, ay;
    zu_teng3dmatrix m; // rows: camera x, y (down), z (ahead)
};

tcamera camera(zu_tscn3d *s, int kind, int i)
{
    tcamera c;
    c.ax = 7800, c.ay = i * 8192 / nbpath;
    zu_scn3d_setcamera(s, 0, 0, 0, c.ax, c.ay, 0);
    c.m = s->matrix1;
    float distance = kind == MESH ? 260.0f : 700.0f;
    for (int k = 0; k < 3; k++)
        c.pos[k] = -distance * c.m.cell[6 + k];
    return c;
}

// The camera-space point of a world point.
void tocamera(const tcamera &c, const float *p, float *out)
{
    for (int r = 0; r < 3; r++)
        out[r] = c.m.cell[3 * r] * (p[0] - c.pos[0]) + c.m.cell[3 * r + 1] * (p[1] - c.pos[1]) +
                 c.m.cell[3 * r + 2] * (p[2] - c.pos[2]);
}

// A triangle facing the engine's camera: its corners turn the way the
// display's back-face test keeps (screen y pointing down).
void probe(const tcamera &c, float *xyz)
{
    const float local[3][3] = {{-1, -1, 10}, {0, 1, 10}, {1, -1, 10}};
    for (int k = 0; k < 3; k++)
        for (int r = 0; r < 3; r++)
            xyz[3 * k + r] =
                c.pos[r] + c.m.cell[r] * local[k][0] + c.m.cell[3 + r] * local[k][1] + c.m.cell[6 + r] * local[k][2];
}

// Irrlicht's view (row vectors; its y points up) of the engine's camera.
void irrview(const tcamera &c, float *v)
{
    const float flip[3] = {1, -1, 1};
    memset(v, 0, 16 * sizeof(float));
    for (int col = 0; col < 3; col++) {
        float t = 0;
        for (int r = 0; r < 3; r++) {
            v[4 * r + col] = flip[col] * c.m.cell[3 * col + r];
            t += c.m.cell[3 * col + r] * c.pos[r];
        }
        v[12 + col] = -flip[col] * t;
    }
    v[15] = 1;
}

// Irrlicht's projection of the engine's: x' = centre + x / (z pixelsize).
void irrprojection(int w, int h, float cx, float cy, float pixelsize, float *m)
{
    memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / ((float)w * pixelsize);
    m[5] = 2.0f / ((float)h * pixelsize);
    m[8] = (2 * cx - (float)w) / (float)w;
    m[9] = ((float)h - 2 * cy) / (float)h;
    m[10] = (float)zfar / ((float)zfar - 1.0f);
    m[11] = 1;
    m[14] = -(float)zfar / ((float)zfar - 1.0f);
}

// The screen of w x h with the software pipeline on it; null keeps the
// back end, otherwise one that draws nothing takes its place.
struct tengine {
    zu_benchengine engine{0x1000000};
    tengine(int w, int h, bool nothing)
    {
        zu_sys_install();
        zu_screen_freemode();
        zu_screen_insertmode(w, h, 16, 0, nullptr, nullptr, "bench");
        zu_screen_setmode(w, h, 16, 0, "bench");
        zu_eng3d_install(0, 4096);
        zu_render_start();
        zu_eng3d_setclipping(0, w - 1, 0, h - 1, zfar);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        if (nothing) ptr_teng3d.backend = {none, none, noshader, nobegin, novertex, none, noflush, none};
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

// Peers' times per frame by scene and size, for the engine's ratios.
std::map<std::string, double> peerms;

std::string key(const char *peer, int kind, int size)
{
    return std::string(peer) + scenenames[kind] + char('0' + size);
}

// Wall and process CPU time of a frame (the CPU time takes in llvmpipe's
// own thread); the ratios compare CPU times, which the machine's other
// work disturbs less.
struct tclock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
};

double msperframe(benchmark::State &state, const tclock &t0)
{
    double n = (double)state.iterations();
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0.wall).count() / n;
    double cpu = 1000.0 * (double)(std::clock() - t0.cpu) / CLOCKS_PER_SEC / n;
    state.counters["ms/frame"] = wall;
    state.counters["cpu ms/frame"] = cpu;
    return cpu;
}

void label(benchmark::State &state, const std::vector<tobject> &objects, const char *what)
{
    size_t n = 0;
    for (const tobject &o : objects)
        n += o.triangles.size() / 3;
    state.SetLabel(std::string(what) + ", " + std::to_string(n) + " triangles in " + std::to_string(objects.size()) +
                   " objects");
}

// (a) Vertex stage --------------------------------------------------------------------------

void BM_MesaSceneVertex(benchmark::State &state)
{
    int kind = (int)state.range(0), w = sizes[0][0], h = sizes[0][1];
    std::vector<tobject> objects = makeobjects(kind);
    std::vector<float> xyz;
    std::vector<int> ranges;
    for (const tobject &o : objects) {
        ranges.push_back((int)xyz.size() / 3);
        for (int p : o.triangles)
            xyz.insert(xyz.end(), {o.xyz[3 * p], o.xyz[3 * p + 1], o.xyz[3 * p + 2]});
        ranges.push_back((int)o.triangles.size());
    }
    // The matrices of every camera position, as the engine places the
    // objects: eye = (x, -y, -z) of the camera-space point.
    std::vector<float> modelview((size_t)nbpath * objects.size() * 16);
    float cx, cy, pixelsize;
    {
        tengine e(w, h, true);
        cx = ptr_teng3d.centrex, cy = ptr_teng3d.centrey, pixelsize = ptr_teng3d.genericfov;
        zu_tscn3d *s = zu_scn3d_new();
        const float flip[3] = {1, -1, -1};
        for (int i = 0; i < nbpath; i++) {
            tcamera c = camera(s, kind, i);
            for (size_t k = 0; k < objects.size(); k++) {
                float *m = &modelview[((size_t)i * objects.size() + k) * 16];
                float t[3];
                tocamera(c, objects[k].pos, t);
                for (int r = 0; r < 3; r++) {
                    for (int col = 0; col < 3; col++)
                        m[4 * col + r] = flip[r] * c.m.cell[3 * r + col];
                    m[12 + r] = flip[r] * t[r];
                    m[4 * r + 3] = 0;
                }
                m[15] = 1;
            }
        }
        zu_scn3d_free(s);
    }
    void *gl = zu_platform_benchglscenebegin(xyz.data(), (int)xyz.size() / 3, w, h, cx, cy, pixelsize, (float)zfar);
    if (gl == nullptr) {
        state.SkipWithError("no GL ES context");
        return;
    }
    int i = 0;
    tclock t0;
    for (auto _ : state) {
        zu_platform_benchglsceneframe(gl, ranges.data(), &modelview[(size_t)i * objects.size() * 16],
                                      (int)objects.size());
        i = (i + 1) % nbpath;
    }
    peerms[key("mesa", kind, 0)] = msperframe(state, t0);
    label(state, objects, "llvmpipe, 1 thread, 1x1 scissor");
    zu_platform_benchglsceneend(gl);
}
BENCHMARK(BM_MesaSceneVertex)->Arg(MESH)->Arg(FIELD)->ArgName("scene")->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's frames along the path: (a) without drawing, (b) drawn.
void engineframes(benchmark::State &state, int kind, int size, bool nothing)
{
    int w = sizes[size][0], h = sizes[size][1];
    std::vector<tobject> objects = makeobjects(kind);
    tengine e(w, h, nothing);
    zu_tscn3d *s = makescene(objects);
    zu_scn3d_install(s);
    std::vector<tcamera> path;
    for (int i = 0; i < nbpath; i++)
        path.push_back(camera(s, kind, i));
    int i = 0;
    tclock t0;
    for (auto _ : state) {
        const tcamera &c = path[(size_t)i];
        zu_scn3d_setcamera(s, c.pos[0], c.pos[1], c.pos[2], c.ax, c.ay, 0);
        if (!nothing) zu_eng3d_clearscreen();
        zu_eng3d_begin3d();
        zu_scn3d_display(s);
        zu_eng3d_end3d();
        i = (i + 1) % nbpath;
    }
    double ms = msperframe(state, t0);
    const std::vector<const char *> peers =
        nothing ? std::vector<const char *>{"mesa"} : std::vector<const char *>{"irrlicht", "burnings"};
    for (const char *peer : peers) {
        auto found = peerms.find(key(peer, kind, size));
        if (found != peerms.end() && found->second > 0) state.counters[std::string("x") + peer] = ms / found->second;
    }
    if (!nothing) {
        // The share of the screen the first camera position covers, to set
        // beside the peers' as a check that all draw the same picture.
        const tcamera &c = path[0];
        zu_scn3d_setcamera(s, c.pos[0], c.pos[1], c.pos[2], c.ax, c.ay, 0);
        zu_eng3d_clearscreen();
        zu_eng3d_begin3d();
        zu_scn3d_display(s);
        zu_eng3d_end3d();
        int n = 0;
        for (int p = 0; p < w * h; p++)
            n += ptr_tscreen.buffer[p] != 0;
        state.counters["covered"] = (double)n / (w * h);
    }
    label(state, objects, nothing ? "draws nothing" : "software");
    zu_scn3d_uninstall(s);
    zu_scn3d_free(s);
}

void BM_SceneVertex(benchmark::State &state) { engineframes(state, (int)state.range(0), 0, true); }
BENCHMARK(BM_SceneVertex)->Arg(MESH)->Arg(FIELD)->ArgName("scene")->Unit(benchmark::kMillisecond)->UseRealTime();

// (b) Whole frames -----------------------------------------------------------------------------

void irrlichtframes(benchmark::State &state, int burnings)
{
    int kind = (int)state.range(0), size = (int)state.range(1), w = sizes[size][0], h = sizes[size][1];
    std::vector<tobject> objects = makeobjects(kind);
    float projection[16], probeview[16], triangle[9];
    std::vector<float> views((size_t)nbpath * 16);
    {
        tengine e(w, h, true);
        irrprojection(w, h, ptr_teng3d.centrex, ptr_teng3d.centrey, ptr_teng3d.genericfov, projection);
        zu_tscn3d *s = zu_scn3d_new();
        for (int i = 0; i < nbpath; i++)
            irrview(camera(s, kind, i), &views[(size_t)i * 16]);
        tcamera c = camera(s, kind, 0);
        irrview(c, probeview);
        probe(c, triangle);
        zu_scn3d_free(s);
    }
    void *irr = zu_platform_benchirrbegin(burnings, w, h, projection, probeview, triangle);
    if (irr == nullptr) {
        state.SkipWithError("no Irrlicht console device, or no way round that it keeps the engine's faces");
        return;
    }
    for (const tobject &o : objects)
        zu_platform_benchirrobject(irr, o.pos[0], o.pos[1], o.pos[2], o.xyz.data(), o.rgb.data(), (int)o.xyz.size() / 3,
                                   o.triangles.data(), (int)o.triangles.size() / 3);
    int i = 0;
    tclock t0;
    for (auto _ : state) {
        zu_platform_benchirrframe(irr, &views[(size_t)i * 16]);
        i = (i + 1) % nbpath;
    }
    peerms[key(burnings ? "burnings" : "irrlicht", kind, size)] = msperframe(state, t0);
    zu_platform_benchirrframe(irr, &views[0]);
    state.counters["covered"] = (double)zu_platform_benchirrdrawn(irr) / (w * h);
    label(state, objects, burnings ? "Burning's Video" : "Irrlicht software");
    zu_platform_benchirrend(irr);
}

void BM_IrrlichtSoftwareFrame(benchmark::State &state) { irrlichtframes(state, 0); }
BENCHMARK(BM_IrrlichtSoftwareFrame)
    ->ArgsProduct({{MESH, FIELD}, {0, 1}})
    ->ArgNames({"scene", "size"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BurningsVideoFrame(benchmark::State &state) { irrlichtframes(state, 1); }
BENCHMARK(BM_BurningsVideoFrame)
    ->ArgsProduct({{MESH, FIELD}, {0, 1}})
    ->ArgNames({"scene", "size"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SceneSoftwareFrame(benchmark::State &state)
{
    engineframes(state, (int)state.range(0), (int)state.range(1), false);
}
BENCHMARK(BM_SceneSoftwareFrame)
    ->ArgsProduct({{MESH, FIELD}, {0, 1}})
    ->ArgNames({"scene", "size"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
