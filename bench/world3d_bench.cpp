// World display per frame: a level of 48 rooms laid as a snake over an
// 8 x 6 grid, each room a sector (floor, ceiling, four walls with door
// holes, four pillars; about 600 triangles), doors only between rooms
// that follow each other, seen along a camera path that walks the snake.
// Whole frames (clear, display, rasterise; no present) through the
// software back end at 320 x 480 and 1280 x 720:
// - the portal walk from the camera's room;
// - every sector drawn (the camera placed in no sector);
// - Irrlicht's software renderer on its console device drawing the same
//   triangles as one octree scene node, and as a mesh node per part of a
//   room, culled against the view.
// Counters: wall and process CPU ms per frame, the walk's ratio of CPU time
// to each of the others, and the mean count of rooms the walk drew. Run
// headless: SDL_VIDEODRIVER=offscreen.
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
#include "zu_world3d.h"
#include "../platform/zu_platform.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

const int gridx = 8, gridz = 6;
const float side = 400, height = 100; // room side; half the room's height
const int nbpath = 96;                // camera positions, then again
const int zfar = 6000;
const int sizes[2][2] = {{320, 480}, {1280, 720}};

// A mesh in world space as every renderer receives it.
struct tmesh {
    std::vector<float> xyz;
    std::vector<uint8_t> rgb;
    std::vector<int> triangles;
    void point(float x, float y, float z)
    {
        xyz.insert(xyz.end(), {x, y, z});
        auto shade = [](float v) { return (uint8_t)(128 + 100 * std::sin(v * 0.013f)); };
        rgb.insert(rgb.end(), {shade(x + y), shade(y + z), shade(z + x)});
    }
    int nbpoint() const { return (int)xyz.size() / 3; }
};

// Room k of the snake: its grid cell.
void cell(int k, int &i, int &j)
{
    j = k / gridx;
    i = (j % 2) ? gridx - 1 - k % gridx : k % gridx;
}

void centre(int k, float c[3])
{
    int i, j;
    cell(k, i, j);
    c[0] = side * (float)i, c[1] = 0, c[2] = -side * (float)j;
}

// A grid of n x n quads spanning a rectangle (corner o, edges u and v),
// turned to face the point `inside`; cells for which hole() is true left
// out.
template <typename H>
void wall(tmesh &m, const float o[3], const float u[3], const float v[3], const float inside[3], int n, H hole)
{
    int first = m.nbpoint();
    for (int a = 0; a <= n; a++)
        for (int b = 0; b <= n; b++) {
            float s = (float)a / (float)n, t = (float)b / (float)n;
            m.point(o[0] + s * u[0] + t * v[0], o[1] + s * u[1] + t * v[1], o[2] + s * u[2] + t * v[2]);
        }
    // Which winding faces the room: the normal of (B - A) x (C - B) towards it.
    float nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float toward = nrm[0] * (inside[0] - o[0]) + nrm[1] * (inside[1] - o[1]) + nrm[2] * (inside[2] - o[2]);
    bool flip = toward < 0;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) {
            if (hole(a, b)) continue;
            int p00 = first + a * (n + 1) + b, p10 = p00 + n + 1, p01 = p00 + 1, p11 = p10 + 1;
            // (p00, p10, p11): edges u then v, normal along u x v.
            if (!flip)
                m.triangles.insert(m.triangles.end(), {p00, p10, p11, p00, p11, p01});
            else
                m.triangles.insert(m.triangles.end(), {p00, p11, p10, p00, p01, p11});
        }
}

// A box pillar of half sizes h about c, faces outward, n x n per face.
void pillar(tmesh &m, const float c[3], float hx, float hy, int n)
{
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            float h[3] = {hx, hy, hx};
            float o[3], u[3] = {0, 0, 0}, v[3] = {0, 0, 0}, out[3];
            int a = (axis + 1) % 3, b = (axis + 2) % 3;
            for (int k = 0; k < 3; k++)
                o[k] = c[k] - h[k], out[k] = c[k];
            o[axis] = c[axis] + (float)sign * h[axis];
            u[a] = 2 * h[a], v[b] = 2 * h[b];
            // Facing a point beyond the face: outward.
            out[axis] = c[axis] + (float)sign * 4 * h[axis];
            wall(m, o, u, v, out, n, [](int, int) { return false; });
        }
}

struct troom {
    std::vector<tmesh> parts; // floor, ceiling, walls, pillars
};

// The doors of room k: towards the rooms before and after it.
std::vector<int> neighbours(int k)
{
    std::vector<int> n;
    if (k > 0) n.push_back(k - 1);
    if (k + 1 < gridx * gridz) n.push_back(k + 1);
    return n;
}

// The door between rooms a and b: the middle of the wall they share.
void door(int a, int b, float d[3], int &axis)
{
    float ca[3], cb[3];
    centre(a, ca), centre(b, cb);
    for (int k = 0; k < 3; k++)
        d[k] = (ca[k] + cb[k]) * 0.5f;
    d[1] = height * 0.25f;
    axis = ca[0] != cb[0] ? 0 : 2;
}

const int wallcells = 4;
// The door quad fills the hole in the wall: half its width and height.
const float doorhalf = 100, doorhalfy = 75;

troom makeroom(int k)
{
    troom r;
    float c[3];
    centre(k, c);
    const float h = side * 0.5f;
    const float y0 = -height, y1 = height;
    tmesh floor, ceiling;
    float o[3] = {c[0] - h, y1, c[2] - h}, u[3] = {side, 0, 0}, v[3] = {0, 0, side};
    wall(floor, o, u, v, c, wallcells, [](int, int) { return false; });
    o[1] = y0;
    wall(ceiling, o, u, v, c, wallcells, [](int, int) { return false; });
    r.parts.push_back(floor), r.parts.push_back(ceiling);
    std::vector<int> open = neighbours(k);
    for (int w = 0; w < 4; w++) {
        // Walls at -x, +x, -z, +z.
        int axis = w < 2 ? 0 : 2;
        float sign = (w % 2) ? 1.0f : -1.0f;
        float wo[3] = {c[0] - h, y0, c[2] - h}, wu[3] = {0, 0, 0}, wv[3] = {0, 2 * height, 0};
        wo[axis] = c[axis] + sign * h;
        wu[axis == 0 ? 2 : 0] = side;
        bool hashole = false;
        for (int n : open) {
            float cn[3];
            centre(n, cn);
            if (std::fabs(cn[axis] - (c[axis] + sign * side)) < 1 && std::fabs(cn[2 - axis] - c[2 - axis]) < 1)
                hashole = true;
        }
        tmesh m;
        wall(m, wo, wu, wv, c, wallcells, [&](int a, int b) {
            return hashole && (a == wallcells / 2 - 1 || a == wallcells / 2) && b >= wallcells / 4;
        });
        r.parts.push_back(m);
    }
    for (int p = 0; p < 4; p++) {
        float pc[3] = {c[0] + ((p & 1) ? 110.0f : -110.0f), 0, c[2] + ((p & 2) ? 110.0f : -110.0f)};
        tmesh m;
        pillar(m, pc, 18, height, 3);
        r.parts.push_back(m);
    }
    return r;
}

// An engine object of a mesh: points relative to the pivot, gouraud faces
// coloured as their points, one object per part.
void addobject(zu_tscn3d *s, const char *name, const tmesh &m, int mode)
{
    float pivot[3] = {0, 0, 0};
    int n = m.nbpoint();
    for (int p = 0; p < n; p++)
        for (int k = 0; k < 3; k++)
            pivot[k] += m.xyz[3 * p + k] / (float)n;
    zu_scn3d_insertobj3d(s, name, pivot[0], pivot[1], pivot[2]);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, s->nbobj3d - 1);
    for (int p = 0; p < n; p++)
        zu_obj3d_insertpoint(o, m.xyz[3 * p] - pivot[0], m.xyz[3 * p + 1] - pivot[1], m.xyz[3 * p + 2] - pivot[2]);
    int nbface = (int)m.triangles.size() / 3;
    for (int f = 0; f < nbface; f++) {
        zu_obj3d_insertface(o, m.triangles[3 * f], m.triangles[3 * f + 1], m.triangles[3 * f + 2]);
        tobj3dface &face = o->face[f];
        face.rendermode[0] = (uint8_t)mode;
        memset(face.color[0], 255, 4);
        for (int c = 0; c < 3; c++) {
            tobj3dpointface &corner = o->pointface[face.firstpoint + c];
            int p = m.triangles[3 * f + c];
            corner.color[0] = 255;
            for (int k = 0; k < 3; k++)
                corner.color[1 + k] = corner.dynamiccolor[1 + k] = m.rgb[3 * p + k];
        }
    }
    zu_obj3d_makesphere(o);
}

// The closed volume of a room: a hidden box, faces outward.
void addvolume(zu_tscn3d *s, const float c[3])
{
    tmesh m;
    pillar(m, c, side * 0.5f, height, 1);
    addobject(s, "sector", m, ZU_RENDER_FLAT);
    zu_obj3d_hide(zu_scn3d_getindexedobj3d(s, s->nbobj3d - 1));
}

std::string portalname(int a, int b) { return "portal_" + std::to_string(a) + "_" + std::to_string(b); }

zu_tworld3d *makeworld(const std::vector<troom> &rooms)
{
    zu_tworld3d *w = zu_world3d_new("snake");
    for (int k = 0; k < (int)rooms.size(); k++) {
        zu_tscn3d *s = zu_scn3d_new();
        float c[3];
        centre(k, c);
        addvolume(s, c);
        for (const tmesh &m : rooms[(size_t)k].parts)
            addobject(s, "part", m, ZU_RENDER_GOUR);
        for (int n : neighbours(k)) {
            float d[3];
            int axis;
            door(k, n, d, axis);
            tmesh m;
            float o[3] = {d[0], d[1] - doorhalfy, d[2]}, u[3] = {0, 2 * doorhalfy, 0}, v[3] = {0, 0, 0};
            o[axis == 0 ? 2 : 0] -= doorhalf;
            v[axis == 0 ? 2 : 0] = 2 * doorhalf;
            wall(m, o, u, v, c, 1, [](int, int) { return false; });
            addobject(s, portalname(k, n).c_str(), m, ZU_RENDER_NULL);
        }
        for (int i = 0; i < s->nbobj3d; i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(s, i), s);
        // The volume is the room's only root: it alone finds the camera's
        // room, as in a built world.
        for (int i = 1; i < s->nbobj3d; i++)
            zu_scn3d_linkobj3d(s, i, 0);
        zu_scn3d_check(s);
        zu_world3d_insertsector(w, s);
    }
    zu_world3d_insertoctree(w);
    for (int k = 0; k < (int)rooms.size(); k++) {
        zu_tworld3dsector *sector = zu_world3d_getindexedsector(w, k);
        for (int n : neighbours(k)) {
            zu_tobj3d *o = zu_scn3d_getnamedobj3d(sector->scene.get(), portalname(k, n).c_str());
            zu_world3d_linksector(sector, n, zu_scn3d_getobj3dindex(sector->scene.get(), o));
        }
    }
    return w;
}

// The camera of path position i: walking the snake from room to room,
// looking where it goes.
struct tcamera {
    float pos[3];
    int ay;
    zu_teng3dmatrix m;
};

tcamera camera(int i)
{
    const int rooms = gridx * gridz, steps = nbpath / rooms > 0 ? nbpath / rooms : 1;
    float t = (float)i / (float)nbpath * (float)(rooms - 1);
    int k = (int)t;
    float f = t - (float)k;
    (void)steps;
    float a[3], b[3];
    centre(k, a), centre(k + 1 < rooms ? k + 1 : k, b);
    tcamera c;
    for (int q = 0; q < 3; q++)
        c.pos[q] = a[q] + f * (b[q] - a[q]);
    c.pos[1] = 20;
    float dx = b[0] - a[0], dz = b[2] - a[2];
    if (dx == 0 && dz == 0) dz = -1;
    // Looking along (sin ay, 0, -cos ay).
    c.ay = (int)std::lround(std::atan2(dx, -dz) * 8192.0 / (2 * 3.14159265358979)) & 8191;
    zu_scn3d_cameramatrix(&c.m, 0, c.ay, 0);
    return c;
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

// A triangle facing the engine's camera (screen y pointing down).
void probe(const tcamera &c, float *xyz)
{
    const float local[3][3] = {{-1, -1, 10}, {0, 1, 10}, {1, -1, 10}};
    for (int k = 0; k < 3; k++)
        for (int r = 0; r < 3; r++)
            xyz[3 * k + r] =
                c.pos[r] + c.m.cell[r] * local[k][0] + c.m.cell[3 + r] * local[k][1] + c.m.cell[6 + r] * local[k][2];
}

struct tengine {
    zu_benchengine engine{0x2000000};
    tengine(int w, int h)
    {
        zu_sys_install();
        zu_screen_freemode();
        zu_screen_insertmode(w, h, 16, 0, nullptr, nullptr, "bench");
        zu_screen_setmode(w, h, 16, 0, "bench");
        zu_eng3d_install(0, 8192);
        zu_render_start();
        zu_eng3d_setclipping(0, w - 1, 0, h - 1, zfar);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
    }
    ~tengine()
    {
        zu_eng3d_uninstall();
        zu_sys_uninstall();
    }
};

std::vector<troom> &rooms()
{
    static std::vector<troom> r;
    if (r.empty())
        for (int k = 0; k < gridx * gridz; k++)
            r.push_back(makeroom(k));
    return r;
}

int nbtriangle()
{
    size_t n = 0;
    for (const troom &r : rooms())
        for (const tmesh &m : r.parts)
            n += m.triangles.size() / 3;
    return (int)n;
}

std::map<std::string, double> peerms;

std::string key(const char *who, int size) { return std::string(who) + char('0' + size); }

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

void label(benchmark::State &state, const char *what)
{
    state.SetLabel(std::string(what) + ", " + std::to_string(nbtriangle()) + " triangles in " +
                   std::to_string(gridx * gridz) + " rooms");
}

// The engine's frames along the path, through the portals or every sector.
void engineframes(benchmark::State &state, bool walk)
{
    int size = (int)state.range(0), w = sizes[size][0], h = sizes[size][1];
    tengine e(w, h);
    zu_tworld3d *world = makeworld(rooms());
    zu_world3d_install(world);
    zu_world3d_installmaterial3d(world);
    std::vector<tcamera> path;
    for (int i = 0; i < nbpath; i++)
        path.push_back(camera(i));
    int i = 0;
    double drawn = 0;
    tclock t0;
    for (auto _ : state) {
        const tcamera &c = path[(size_t)i];
        zu_world3d_setcamera(world, c.pos[0], c.pos[1], c.pos[2], 0, c.ay, 0);
        if (!walk) world->camerasector = -1;
        zu_eng3d_clearscreen();
        zu_world3d_startdisplay(world, 0);
        zu_world3d_enddisplay(world, 1);
        for (int k = 0; k < world->nbsector; k++)
            drawn += (world->sector[k].flags & ZU_WORLD3D_SECTORRENDERED) != 0;
        i = (i + 1) % nbpath;
    }
    double ms = msperframe(state, t0);
    state.counters["rooms drawn"] = drawn / (double)state.iterations();
    // The share of the screen the first camera position covers, to set
    // beside Irrlicht's as a check that both draw the same picture.
    const tcamera &c = path[0];
    zu_world3d_setcamera(world, c.pos[0], c.pos[1], c.pos[2], 0, c.ay, 0);
    if (!walk) world->camerasector = -1;
    zu_eng3d_clearscreen();
    zu_world3d_startdisplay(world, 0);
    zu_world3d_enddisplay(world, 1);
    int n = 0;
    for (int p = 0; p < w * h; p++)
        n += ptr_tscreen.buffer[p] != 0;
    state.counters["covered"] = (double)n / (w * h);
    if (walk)
        for (const char *peer : {"all", "irrlicht", "irrlichtmesh"}) {
            auto found = peerms.find(key(peer, size));
            if (found != peerms.end() && found->second > 0)
                state.counters[std::string("x") + peer] = ms / found->second;
        }
    else
        peerms[key("all", size)] = ms;
    label(state, walk ? "portal walk" : "every sector");
    zu_world3d_uninstallmaterial3d(world);
    zu_world3d_uninstall(world);
    zu_world3d_free(world);
}

// Irrlicht: the level as one octree node (octree 1) or as a mesh node per
// part of a room (octree 0), each culled against the view.
void irrlichtframes(benchmark::State &state, bool octree)
{
    int size = (int)state.range(0), w = sizes[size][0], h = sizes[size][1];
    float projection[16], probeview[16], triangle[9];
    std::vector<float> views((size_t)nbpath * 16);
    {
        tengine e(w, h);
        irrprojection(w, h, ptr_teng3d.centrex, ptr_teng3d.centrey, ptr_teng3d.genericfov, projection);
    }
    for (int i = 0; i < nbpath; i++)
        irrview(camera(i), &views[(size_t)i * 16]);
    irrview(camera(0), probeview);
    probe(camera(0), triangle);
    void *irr = zu_platform_benchirrbegin(0, w, h, projection, probeview, triangle);
    if (irr == nullptr) {
        state.SkipWithError("no Irrlicht console device, or no way round that it keeps the engine's faces");
        return;
    }
    tmesh level;
    for (const troom &r : rooms())
        for (const tmesh &m : r.parts) {
            if (!octree) {
                zu_platform_benchirrobject(irr, 0, 0, 0, m.xyz.data(), m.rgb.data(), m.nbpoint(), m.triangles.data(),
                                           (int)m.triangles.size() / 3);
                continue;
            }
            int first = level.nbpoint();
            level.xyz.insert(level.xyz.end(), m.xyz.begin(), m.xyz.end());
            level.rgb.insert(level.rgb.end(), m.rgb.begin(), m.rgb.end());
            for (int p : m.triangles)
                level.triangles.push_back(first + p);
        }
    if (octree)
        zu_platform_benchirroctree(irr, level.xyz.data(), level.rgb.data(), level.nbpoint(), level.triangles.data(),
                                   (int)level.triangles.size() / 3);
    int i = 0;
    tclock t0;
    for (auto _ : state) {
        zu_platform_benchirrframe(irr, &views[(size_t)i * 16]);
        i = (i + 1) % nbpath;
    }
    peerms[key(octree ? "irrlicht" : "irrlichtmesh", size)] = msperframe(state, t0);
    zu_platform_benchirrframe(irr, &views[0]);
    state.counters["covered"] = (double)zu_platform_benchirrdrawn(irr) / (w * h);
    label(state, octree ? "Irrlicht software, octree node" : "Irrlicht software, mesh nodes");
    zu_platform_benchirrend(irr);
}
void BM_WorldIrrlichtOctreeFrame(benchmark::State &state) { irrlichtframes(state, true); }
BENCHMARK(BM_WorldIrrlichtOctreeFrame)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldIrrlichtMeshFrame(benchmark::State &state) { irrlichtframes(state, false); }
BENCHMARK(BM_WorldIrrlichtMeshFrame)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldEverySectorFrame(benchmark::State &state) { engineframes(state, false); }
BENCHMARK(BM_WorldEverySectorFrame)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldPortalFrame(benchmark::State &state) { engineframes(state, true); }
BENCHMARK(BM_WorldPortalFrame)->Arg(0)->Arg(1)->ArgName("size")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
