// Hardware geometry: frames of a static scene of about 100 k, 300 k and 1 M
// gouraud triangles (a wall of 10 x 10 spheres of quads, two materials)
// drawn by the GL ES back end through static geometry (vertex buffers),
// dynamic geometry (client arrays refreshed every frame) and the face path,
// against a minimal GL ES program drawing the same triangles from one static
// vertex buffer per material, in the same Mesa context at the same size,
// side by side in every iteration.
// Counters: wall and CPU milliseconds per frame of both (CPU of the whole
// process, llvmpipe's threads included), the ratios of the engine's to the
// minimal program's (the goal for static geometry is at most 1.1), the time
// per triangle of building what is drawn (the scene's install: batches built
// and uploaded; the program's buffers filled), and the share of the screen
// each covers, alike when both draw the same picture. Run headless:
// SDL_VIDEODRIVER=offscreen; LP_NUM_THREADS=1 keeps llvmpipe's threads from
// fighting a busy machine's other work.
#include <benchmark/benchmark.h>

#include "zu_array.h"
#include "zu_bench.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

enum { STATIC, DYNAMIC, FACES };
const char *const pipelinenames[] = {"static geometry", "dynamic geometry", "face path"};
constexpr int GRID = 10, RADIUS = 10, SPACING = 25, DEPTH = 420;
// Sphere sizes (stacks, slices) for about 100 k, 300 k and 1 M triangles.
const int spheres[3][2] = {{16, 32}, {28, 56}, {50, 100}};

// One sphere: points, corner colours, and faces (triangles at the poles,
// quads elsewhere) wound so that the camera keeps the outside.
struct tsphere {
    std::vector<float> xyz;
    std::vector<uint8_t> rgb;
    std::vector<std::vector<int>> faces;
};

tsphere sphere(int stacks, int slices)
{
    tsphere s;
    const double pi = 3.14159265358979;
    for (int i = 0; i <= stacks; i++)
        for (int j = 0; j < slices; j++) {
            double t = pi * i / stacks, p = 2 * pi * j / slices;
            float x = (float)(RADIUS * std::sin(t) * std::cos(p)), y = (float)(-RADIUS * std::cos(t));
            float z = (float)(RADIUS * std::sin(t) * std::sin(p));
            s.xyz.insert(s.xyz.end(), {x, y, z});
            s.rgb.insert(s.rgb.end(), {(uint8_t)(128 + 12 * x), (uint8_t)(128 + 12 * y), (uint8_t)(128 + 12 * z)});
        }
    for (int i = 0; i < stacks; i++)
        for (int j = 0; j < slices; j++) {
            int a = i * slices + j, b = i * slices + (j + 1) % slices, c = a + slices, d = b + slices;
            if (i == 0)
                s.faces.push_back({a, c, d});
            else if (i == stacks - 1)
                s.faces.push_back({a, c, b});
            else
                s.faces.push_back({a, c, d, b});
        }
    return s;
}

// The object positions: a wall facing the camera at the origin.
std::vector<std::vector<float>> positions()
{
    std::vector<std::vector<float>> p;
    for (int i = 0; i < GRID; i++)
        for (int j = 0; j < GRID; j++)
            p.push_back({(float)(SPACING * (i - GRID / 2) + SPACING / 2),
                         (float)(SPACING * (j - GRID / 2) + SPACING / 2), (float)-DEPTH});
    return p;
}

// The engine's scene: every face gouraud, object k in material k % 2.
zu_tscn3d *makescene(const tsphere &b, const std::vector<std::vector<float>> &where)
{
    zu_tscn3d *s = zu_scn3d_new();
    zu_array_insertp32(s->nbmaterial, s->material, 0, 2);
    int nbcorner = 0;
    for (const std::vector<int> &f : b.faces)
        nbcorner += (int)f.size();
    for (size_t k = 0; k < where.size(); k++) {
        zu_scn3d_insertobj3d(s, "o", where[k][0], where[k][1], where[k][2]);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, s->nbobj3d - 1);
        float *points = static_cast<float *>(zu_mem_alloc((int)b.xyz.size() * 4));
        memcpy(points, b.xyz.data(), b.xyz.size() * 4);
        zu_p32set(o->point, points);
        o->nbpoint = (int)b.xyz.size() / 3;
        tobj3dface *faces = zu_array_insertp32(o->nbface, o->face, 0, (int)b.faces.size());
        tobj3dpointface *corners = zu_array_insertp32(o->nbpointface, o->pointface, 0, nbcorner);
        int first = 0;
        for (size_t f = 0; f < b.faces.size(); f++) {
            tobj3dface &face = faces[f];
            memset(&face, 0, sizeof(face));
            face.nbpoint = (uint16_t)b.faces[f].size();
            face.nbchannel = 1;
            face.rendermode[0] = ZU_RENDER_GOUR;
            face.material[0] = (int)(k % 2);
            memset(face.color[0], 255, 4);
            face.firstpoint = first;
            for (int p : b.faces[f]) {
                tobj3dpointface &corner = corners[first++];
                memset(&corner, 0, sizeof(corner));
                corner.point = p;
                corner.color[0] = 255;
                memcpy(corner.color + 1, &b.rgb[3 * (size_t)p], 3);
                memcpy(corner.dynamiccolor, corner.color, 4);
            }
        }
        o->sphere = (float)RADIUS;
        for (float &size : o->size)
            size = RADIUS + 0.5f;
        zu_obj3d_makepointer(o, s);
    }
    return s;
}

// The minimal program's buffers: each material's triangles (faces fanned)
// in world space.
std::vector<std::vector<zu_tplatformbenchglvertex>> makebuffers(const tsphere &b,
                                                                const std::vector<std::vector<float>> &where)
{
    std::vector<std::vector<zu_tplatformbenchglvertex>> out(2);
    for (size_t k = 0; k < where.size(); k++)
        for (const std::vector<int> &f : b.faces)
            for (size_t t = 1; t + 1 < f.size(); t++)
                for (int p : {f[0], f[t], f[t + 1]}) {
                    zu_tplatformbenchglvertex v;
                    v.x = where[k][0] + b.xyz[3 * (size_t)p];
                    v.y = where[k][1] + b.xyz[3 * (size_t)p + 1];
                    v.z = where[k][2] + b.xyz[3 * (size_t)p + 2];
                    memcpy(v.rgba, &b.rgb[3 * (size_t)p], 3);
                    v.rgba[3] = 255;
                    out[k % 2].push_back(v);
                }
    return out;
}

// The share of the surface that is not black.
double covered()
{
    int w = ptr_tdriver.backingwidth, h = ptr_tdriver.backingheight;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    if (rgba.empty() || zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &w, &h) != 0) return 0;
    size_t n = 0;
    for (size_t i = 0; i < (size_t)w * h; i++)
        n += (rgba[4 * i] | rgba[4 * i + 1] | rgba[4 * i + 2]) != 0;
    return (double)n / ((double)w * h);
}

void clear()
{
    zu_eng3d_setbackgroundcolor(0, 0, 0);
    zu_driver_render3dclearscreen();
    zu_platform_testfinish();
}

void engineframe(zu_tscn3d *s)
{
    zu_eng3d_begin3d();
    zu_scn3d_display(s);
    zu_eng3d_end3d();
    zu_platform_testfinish();
}

void BM_GeomFrameAgainstBuffers(benchmark::State &state)
{
    int size = (int)state.range(0), pipeline = (int)state.range(1);
    zu_benchengine e(64 << 20);
    zu_sys_install();
    if (ptr_tdriver.view == nullptr) {
        state.SkipWithError("no GL ES 1.1 surface");
        zu_sys_uninstall();
        return;
    }
    zu_screen_setmode(0, 0, 0, 0, "");
    const int flags[] = {ZU_ENG3D_HARDWARE | ZU_ENG3D_HARDWARESTATICGEOM,
                         ZU_ENG3D_HARDWARE | ZU_ENG3D_HARDWAREDYNAMICGEOM, ZU_ENG3D_HARDWARE};
    zu_eng3d_install(flags[pipeline], 4096);
    const int wanted = flags[pipeline] & (ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM);
    if ((ptr_teng3d.flags & ZU_ENG3D_HARDWARE) == 0 || (ptr_teng3d.flags & wanted) != wanted) {
        state.SkipWithError("the back end lacks the pipeline");
        zu_eng3d_uninstall();
        zu_sys_uninstall();
        return;
    }
    tsphere b = sphere(spheres[size][0], spheres[size][1]);
    std::vector<std::vector<float>> where = positions();
    zu_tscn3d *s = makescene(b, where);
    if (pipeline == DYNAMIC) zu_scn3d_setflag(s, ZU_SCN3D_NOSTATICGEOM);
    zu_scn3d_setcamera(s, 0, 0, 0, 0, 0, 0);
    double t0 = zu_benchwallms(), c0 = zu_benchcpums();
    zu_scn3d_install(s);
    double install = zu_benchwallms() - t0, installcpu = zu_benchcpums() - c0;

    std::vector<std::vector<zu_tplatformbenchglvertex>> buffers = makebuffers(b, where);
    const zu_tplatformbenchglvertex *vertices[2] = {buffers[0].data(), buffers[1].data()};
    int counts[2] = {(int)buffers[0].size(), (int)buffers[1].size()};
    double triangles = (double)(counts[0] + counts[1]) / 3;
    t0 = zu_benchwallms(), c0 = zu_benchcpums();
    void *gl = zu_platform_benchglbuffersbegin(vertices, counts, 2);
    zu_platform_testfinish();
    double upload = zu_benchwallms() - t0, uploadcpu = zu_benchcpums() - c0;
    if (gl == nullptr) {
        state.SkipWithError("the vertex buffers do not fit");
        zu_scn3d_uninstall(s);
        zu_scn3d_free(s);
        zu_eng3d_uninstall();
        zu_sys_uninstall();
        return;
    }

    // A first frame places the objects; the program's model-view is the
    // camera's, taken from the first (unturned) object: camera space = R
    // world + t.
    clear();
    engineframe(s);
    double enginecover = covered();
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, 0);
    const float *r = o->matrix.cell;
    float t[3];
    for (int i = 0; i < 3; i++)
        t[i] = o->posdst[i] - (r[3 * i] * where[0][0] + r[3 * i + 1] * where[0][1] + r[3 * i + 2] * where[0][2]);
    const float modelview[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, t[0], t[1], t[2], 1};
    clear();
    zu_driver_render3dstart();
    zu_platform_benchglbuffersframe(gl, modelview);
    double programcover = covered();
    // llvmpipe compiles its code for each new state on first use: a few
    // frames of both first, outside the figures.
    for (int i = 0; i < 3; i++) {
        clear();
        engineframe(s);
        clear();
        zu_driver_render3dstart();
        zu_platform_benchglbuffersframe(gl, modelview);
    }

    zu_benchtwosides sides;
    for (auto _ : state) {
        clear();
        sides.mark();
        engineframe(s);
        sides.engine();
        clear();
        // The program draws with the projection and viewport the frame set.
        zu_driver_render3dstart();
        sides.mark();
        zu_platform_benchglbuffersframe(gl, modelview);
        sides.peer();
    }
    sides.counters(state, "program");
    state.counters["build_ns_per_tri"] = install * 1e6 / triangles;
    state.counters["build_cpu_ns_per_tri"] = installcpu * 1e6 / triangles;
    state.counters["program_build_ns_per_tri"] = upload * 1e6 / triangles;
    state.counters["program_build_cpu_ns_per_tri"] = uploadcpu * 1e6 / triangles;
    state.counters["engine_covered"] = enginecover;
    state.counters["program_covered"] = programcover;
    state.SetLabel(std::string(pipelinenames[pipeline]) + ", " + std::to_string((int)triangles) + " triangles");
    zu_platform_benchglbuffersend(gl);
    zu_scn3d_uninstall(s);
    zu_scn3d_free(s);
    zu_eng3d_uninstall();
    zu_sys_uninstall();
}
BENCHMARK(BM_GeomFrameAgainstBuffers)
    ->ArgsProduct({{0, 1, 2}, {STATIC, DYNAMIC, FACES}})
    ->ArgNames({"size", "pipeline"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
