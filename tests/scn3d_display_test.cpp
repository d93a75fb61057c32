// Scene install and per-frame display through the recording back end.
//
// The test program is linked with the four face emitters wrapped (see
// CMakeLists.txt): each call the display makes is logged with the face, the
// depth key it was given and the polygons the back end received, then
// handed on to the real emitter. The choices are checked against a
// reference worked out in double from the points, the camera and the
// pipeline's window; decisions that fall within rounding of a threshold
// are left out of the comparison.
#include "zu_testmesh.h"
#include "zu_testobj3d.h"
#include "zu_testrecorder.h"

#include "zu_bitmap.h"
#include "zu_material3d.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace {

// The values double as indices: compare() counts outcomes in a five-element array by emitter, and
// the sphere and box test walks from NONE to CAMERANOCLIP, so a new value needs a larger array
// there. NONE means that no emitter was called for the face; the other four each stand for one
// wrapped emitter.
enum temitter { NONE, CLIPPED, NOCLIP, CAMERA, CAMERANOCLIP };

// One emitter call. The object pointer is only good for comparison while the scene keeps its
// objects where they are, and the face is an index into that object's face array, found by pointer
// difference.
struct temitted {
    temitter emitter;
    zu_tobj3d *object;
    int face;
    int key;
    int polygons; // handed to the back end during the call
};

// Set from the end of SetUp to the start of TearDown. The wrappers sit in the whole program, so
// this flag is what keeps calls made outside a test body from growing the log.
bool emitlogging = false;
// Shared by all tests and filled in call order. displayframe() empties it before a frame; a test
// that runs a frame by another route has to clear it itself.
std::vector<temitted> emitlog;

// The real emitter runs between two readings of the size of zu_test_polygons, so the difference is
// what this one call handed over: 0 when clipping left nothing, 1 when the face went through
// whole. The key is read after the call. The real emitter is reached whether or not logging is on,
// so the picture is the same either way.
void logemit(temitter e, zu_tobj3d *o, tobj3dface *f, void (*real)(zu_tobj3d *, tobj3dface *))
{
    size_t before = zu_test_polygons.size();
    real(o, f);
    if (emitlogging && o != nullptr && f != nullptr)
        emitlog.push_back({e, o, (int)(f - o->face.get()), f->key, (int)(zu_test_polygons.size() - before)});
}

} // namespace

// The link wraps the emitters by their symbol names: each wrapper is
// named __wrap_<symbol> and reaches the emitter as __real_<symbol>.
#define ZU_EMITTER(name, len) "_Z" #len #name "P9zu_tobj3dP10tobj3dface"
// The asm labels bind these declarations to mangled symbol names: _Z, the length of the name, the
// name, then the parameter types. The length has to match, 17 for zu_eng3d_render3d and 23 with
// noclip added. A change to an emitter's name or parameters changes its symbol, and the strings
// here must follow. The functions stay outside the unnamed namespace because the linker needs
// external symbols to resolve.
void realrender3d(zu_tobj3d *, tobj3dface *) __asm__("__real_" ZU_EMITTER(zu_eng3d_render3d, 17));
void realrender3dnoclip(zu_tobj3d *, tobj3dface *) __asm__("__real_" ZU_EMITTER(zu_eng3d_render3dnoclip, 23));
void realrender4d(zu_tobj3d *, tobj3dface *) __asm__("__real_" ZU_EMITTER(zu_eng3d_render4d, 17));
void realrender4dnoclip(zu_tobj3d *, tobj3dface *) __asm__("__real_" ZU_EMITTER(zu_eng3d_render4dnoclip, 23));
void wraprender3d(zu_tobj3d *, tobj3dface *) __asm__("__wrap_" ZU_EMITTER(zu_eng3d_render3d, 17));
void wraprender3dnoclip(zu_tobj3d *, tobj3dface *) __asm__("__wrap_" ZU_EMITTER(zu_eng3d_render3dnoclip, 23));
void wraprender4d(zu_tobj3d *, tobj3dface *) __asm__("__wrap_" ZU_EMITTER(zu_eng3d_render4d, 17));
void wraprender4dnoclip(zu_tobj3d *, tobj3dface *) __asm__("__wrap_" ZU_EMITTER(zu_eng3d_render4dnoclip, 23));
// Each wrapper passes its own tag and its own real emitter to logemit(). A tag paired with the
// wrong emitter would still link and draw, and would only show up as mismatched choices in the
// comparisons.
void wraprender3d(zu_tobj3d *o, tobj3dface *f) { logemit(CLIPPED, o, f, realrender3d); }
void wraprender3dnoclip(zu_tobj3d *o, tobj3dface *f) { logemit(NOCLIP, o, f, realrender3dnoclip); }
void wraprender4d(zu_tobj3d *o, tobj3dface *f) { logemit(CAMERA, o, f, realrender4d); }
void wraprender4dnoclip(zu_tobj3d *o, tobj3dface *f) { logemit(CAMERANOCLIP, o, f, realrender4dnoclip); }

// The hardware geometry entry points: with geometry on, the loads answer
// a handle of their own and every call is logged; otherwise they go to the
// driver.
struct tgeomcall {
    const char *what;
    const void *argument;
};
// Must not change while a scene holds a handle: a batch loaded with the flag on is only test
// storage, and unloading it with the flag off would pass that storage to the driver.
static bool geomon = false;
// Calls in the order they were made, which the tests compare along with the arguments. It is not
// cleared by displayframe(), so tests clear it before the step they look at.
static std::vector<tgeomcall> geomlog;
// Only the two distinct addresses matter. They let a later draw or unload be matched to the load
// that answered them; the wrappers do not read the bytes.
alignas(8) static char staticbatch[64], dynamicbatch[64];

// Here the parameter part is passed in, as the loads take a scene and the others take a batch.
// P9zu_tscn3d reads as a pointer to a type whose name has 9 characters. The length again counts
// the function name: 32 for zu_driver_render3dloadstaticgeom.
#define ZU_DRIVERGEOM(name, len, arg) "_Z" #len #name arg
zu_tgeom *realloadstatic(zu_tscn3d *) __asm__("__real_" ZU_DRIVERGEOM(zu_driver_render3dloadstaticgeom, 32,
                                                                      "P9zu_tscn3d"));
zu_tgeom *realloaddynamic(zu_tscn3d *) __asm__("__real_" ZU_DRIVERGEOM(zu_driver_render3dloaddynamicgeom, 33,
                                                                       "P9zu_tscn3d"));
void realunloadstatic(zu_tgeom *) __asm__("__real_" ZU_DRIVERGEOM(zu_driver_render3dunloadstaticgeom, 34,
                                                                  "P8zu_tgeom"));
void realunloaddynamic(zu_tgeom *) __asm__("__real_" ZU_DRIVERGEOM(zu_driver_render3dunloaddynamicgeom, 35,
                                                                   "P8zu_tgeom"));
void realdrawstatic(zu_tgeom *) __asm__("__real_" ZU_DRIVERGEOM(zu_driver_render3ddrawstaticgeom, 32, "P8zu_tgeom"));
void realdrawdynamic(zu_tgeom *) __asm__("__real_" ZU_DRIVERGEOM(zu_driver_render3ddrawdynamicgeom, 33, "P8zu_tgeom"));
zu_tgeom *wraploadstatic(zu_tscn3d *) __asm__("__wrap_" ZU_DRIVERGEOM(zu_driver_render3dloadstaticgeom, 32,
                                                                      "P9zu_tscn3d"));
zu_tgeom *wraploaddynamic(zu_tscn3d *) __asm__("__wrap_" ZU_DRIVERGEOM(zu_driver_render3dloaddynamicgeom, 33,
                                                                       "P9zu_tscn3d"));
void wrapunloadstatic(zu_tgeom *) __asm__("__wrap_" ZU_DRIVERGEOM(zu_driver_render3dunloadstaticgeom, 34,
                                                                  "P8zu_tgeom"));
void wrapunloaddynamic(zu_tgeom *) __asm__("__wrap_" ZU_DRIVERGEOM(zu_driver_render3dunloaddynamicgeom, 35,
                                                                   "P8zu_tgeom"));
void wrapdrawstatic(zu_tgeom *) __asm__("__wrap_" ZU_DRIVERGEOM(zu_driver_render3ddrawstaticgeom, 32, "P8zu_tgeom"));
void wrapdrawdynamic(zu_tgeom *) __asm__("__wrap_" ZU_DRIVERGEOM(zu_driver_render3ddrawdynamicgeom, 33, "P8zu_tgeom"));

// The handle is never null when the log is on, so the scene sees a load that succeeded and goes on
// to draw and unload that batch.
zu_tgeom *wraploadstatic(zu_tscn3d *s)
{
    if (!geomon) return realloadstatic(s);
    geomlog.push_back({"loadstatic", s});
    return reinterpret_cast<zu_tgeom *>(staticbatch);
}
zu_tgeom *wraploaddynamic(zu_tscn3d *s)
{
    if (!geomon) return realloaddynamic(s);
    geomlog.push_back({"loaddynamic", s});
    return reinterpret_cast<zu_tgeom *>(dynamicbatch);
}
// Both arms of the conditional are void expressions, which is what allows this form. With geometry
// on, the handle is one of the test's own arrays, so it is logged and goes no further.
void wrapunloadstatic(zu_tgeom *g) { geomon ? geomlog.push_back({"unloadstatic", g}) : realunloadstatic(g); }
void wrapunloaddynamic(zu_tgeom *g) { geomon ? geomlog.push_back({"unloaddynamic", g}) : realunloaddynamic(g); }
void wrapdrawstatic(zu_tgeom *g) { geomon ? geomlog.push_back({"drawstatic", g}) : realdrawstatic(g); }
void wrapdrawdynamic(zu_tgeom *g) { geomon ? geomlog.push_back({"drawdynamic", g}) : realdrawdynamic(g); }

namespace {

using tvec = std::array<double, 3>;

// One frame of the scene: the emitters' log, the polygons in
// zu_test_polygons.
std::vector<temitted> displayframe(zu_tscn3d *scene)
{
    // Both records start empty, so after the frame they describe this frame alone. The log is
    // returned by value, because the next call clears the shared one while a test may still be
    // comparing two frames.
    emitlog.clear();
    zu_test_polygons.clear();
    zu_eng3d_begin3d();
    zu_scn3d_display(scene);
    zu_eng3d_end3d();
    return emitlog;
}

class ZuSceneDisplayTest : public ZuRecorderTest {
  protected:
    // Owned by the fixture. A test may free it and put a new scene in its place, as the
    // table-driven tests do for each row; whatever is here at the end is freed by TearDown.
    zu_tscn3d *scene = nullptr;
    void SetUp() override
    {
        // The base fixture comes first, then the recording back end, then the scene. Logging is
        // switched on last, after the log is emptied, so nothing from the set-up is counted.
        ZuRecorderTest::SetUp();
        install();
        scene = zu_scn3d_new();
        emitlog.clear();
        emitlogging = true;
    }
    void TearDown() override
    {
        // The reverse of SetUp: logging stops first, and the scene goes while the base fixture is
        // still up.
        emitlogging = false;
        zu_scn3d_free(scene);
        ZuRecorderTest::TearDown();
    }

    // A new object of the given points and faces at the pivot; addresses
    // of earlier objects are fetched again after this.
    zu_tobj3d *mesh(const std::vector<std::array<float, 3>> &points, const std::vector<std::vector<int>> &faces,
                    std::array<float, 3> pivot = {0, 0, 0})
    {
        // The object is added at the end, so its index is the count less one. The returned pointer
        // holds until the next insertion or until ready(), after which the tests fetch it by index
        // again.
        zu_scn3d_insertobj3d(scene, "mesh", pivot[0], pivot[1], pivot[2]);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
        for (const auto &p : points)
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        for (const auto &f : faces)
            zu_testobj3d::addface(o, f);
        // Runs once the points are in, because reference() culls and picks the clip bits from the
        // object's sphere and its centre.
        zu_testmesh_sphere(o);
        return o;
    }
    // A sphere of radius r about the pivot, rings of quads and fans of
    // triangles at the poles.
    zu_tobj3d *sphere(float r, int slices, int stacks, std::array<float, 3> pivot = {0, 0, 0})
    {
        // Point 0 is the top pole, then come stacks - 1 rings of slices points, then the bottom
        // pole. With 24 slices and 12 stacks that is 1 + 11 * 24 + 1 = 266 points, and 24 + 240 +
        // 24 = 288 faces. At least two stacks are needed, or there is no ring for the fans to use.
        std::vector<std::array<float, 3>> p;
        std::vector<std::vector<int>> f;
        p.push_back({0, r, 0});
        for (int j = 1; j < stacks; j++)
            for (int i = 0; i < slices; i++) {
                double t = M_PI * j / stacks, a = 2 * M_PI * i / slices;
                p.push_back({(float)(r * std::sin(t) * std::cos(a)), (float)(r * std::cos(t)),
                             (float)(r * std::sin(t) * std::sin(a))});
            }
        p.push_back({0, -r, 0});
        // Ring j counts from 1 and i wraps round. With 24 slices, at(1, 24) is point 1 again,
        // which closes each ring without doubled points, and at(11, 23) is 264, the last point
        // before the bottom pole.
        auto at = [&](int j, int i) { return 1 + (j - 1) * slices + (i % slices); };
        int bottom = (int)p.size() - 1;
        for (int i = 0; i < slices; i++) {
            f.push_back({0, at(1, i + 1), at(1, i)});
            // Quads join ring j to ring j + 1, so the last j is stacks - 2. With only two stacks
            // the loop is empty and the two fans share the single ring.
            for (int j = 1; j + 1 < stacks; j++)
                f.push_back({at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i)});
            f.push_back({bottom, at(stacks - 1, i), at(stacks - 1, i + 1)});
        }
        return mesh(p, f, pivot);
    }
    // Boxes of half size h centred on a grid of n x n x n cells spaced d,
    // all in one object.
    zu_tobj3d *boxfield(int n, float d, float h)
    {
        std::vector<std::array<float, 3>> p;
        std::vector<std::vector<int>> f;
        for (int b = 0; b < n * n * n; b++) {
            // The cell number is read as three digits in base n, and the middle of the grid is put
            // at the pivot. For n = 4 and d = 100 the centres along an axis are -150, -50, 50 and
            // 150.
            float c[3] = {(b % n - (n - 1) / 2.0f) * d, (b / n % n - (n - 1) / 2.0f) * d,
                          (b / n / n - (n - 1) / 2.0f) * d};
            // Each box has eight points of its own, so the corner numbers of the table below are
            // moved up by the points already there: box 2 uses points 16 to 23.
            int base = (int)p.size();
            // Testing i + 1 for x makes corners 0 to 3 run round the square, (-,-), (+,-), (+,+),
            // (-,+), and 4 to 7 repeat this at the other z. The face table relies on that order;
            // plain bits of i would give crossed quads.
            for (int i = 0; i < 8; i++)
                p.push_back({c[0] + (((i + 1) & 2) ? h : -h), c[1] + ((i & 2) ? h : -h), c[2] + ((i & 4) ? h : -h)});
            for (auto q : std::vector<std::vector<int>>{
                     {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}}) {
                for (int &k : q)
                    k += base;
                f.push_back(q);
            }
        }
        return mesh(p, f);
    }
    // A failed ASSERT leaves only this helper. The test is marked as failed but its body carries
    // on after the call.
    void buildoctree(zu_tobj3d *o) { ASSERT_TRUE(zu_testobj3d::buildfaceoctree(o, scene)); }
    // Work buffers and back pointers once every object is in place.
    void ready()
    {
        // Every object gets its pointers before the scene is installed, so this has to run after
        // the last mesh() call. Installing may change object flags, which is why tests look at
        // those afterwards.
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
        zu_scn3d_install(scene);
    }
    std::vector<temitted> display() { return displayframe(scene); }
};

// The sector's object index: one root node holding every object record.
void sectorindex(zu_toctree &t, zu_tscn3d *scene)
{
    // The old tree is released first, so the sector does not keep two. The new root comes from
    // cleared memory, and its item count therefore starts at 0 before the links are appended.
    zu_octree_deleteall(&t);
    auto *root = static_cast<toctreenode *>(zu_mem_clearalloc((int)sizeof(toctreenode)));
    zu_p32set(t.node, root);
    t.nbnode = 1;
    t.levels = 2;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        // Each link is appended at the current end and records the object's index along with its
        // address. The addresses are fixed at this moment, so the index has to be built after the
        // last object is inserted and the scene is ready.
        toctreelink *l = zu_array_insertp32(root->nbitem, root->item, root->nbitem);
        l->number = i;
        zu_p32set(l->pointer, (void *)zu_scn3d_getindexedobj3d(scene, i));
    }
}

// The reference ---------------------------------------------------------------------------

struct tcamera {
    // A position, angles in units of 8192 to the full turn, and a row by row matrix that takes an
    // offset from the camera into camera space.
    tvec pos;
    int angle[3];
    double m[9];
};

tcamera makecamera(double x, double y, double z, int ax, int ay, int az)
{
    // The mask wraps the stored angles into 0 to 8191, the range setcamera() hands on. The sines
    // below use the unwrapped values, which gives the same result since a full turn is 8192 units;
    // 2048 is a quarter turn.
    tcamera c{{x, y, z}, {ax & 8191, ay & 8191, az & 8191}, {}};
    auto ang = [](int a) { return 2 * M_PI * a / 8192.0; };
    double cx = std::cos(ang(ax)), sx = std::sin(ang(ax)), cy = std::cos(ang(ay)), sy = std::sin(ang(ay)),
           cz = std::cos(ang(az)), sz = std::sin(ang(az));
    // With all angles 0 this is the diagonal -1, 1, -1: x is mirrored and depth grows along -z.
    // The world point (5, 0, -40) seen from the origin becomes (-5, 0, 40), so it lies 40 in
    // front.
    const double m[9] = {-cy * cz,
                         sz,
                         -sy * cz,
                         cy * sz * cx + sy * sx,
                         cz * cx,
                         sy * sz * cx - cy * sx,
                         sy * cx - cy * sz * sx,
                         -cz * sx,
                         -sy * sz * sx - cy * cx};
    std::copy(m, m + 9, c.m);
    return c;
}

tvec tocamera(const tcamera &c, const tvec &p)
{
    // The offset is taken in double before the rotation, so the reference does not share the
    // rounding of the float pipeline it is compared with. The third result is the depth, larger
    // when farther away.
    tvec d = {p[0] - c.pos[0], p[1] - c.pos[1], p[2] - c.pos[2]};
    return {c.m[0] * d[0] + c.m[1] * d[1] + c.m[2] * d[2], c.m[3] * d[0] + c.m[4] * d[1] + c.m[5] * d[2],
            c.m[6] * d[0] + c.m[7] * d[1] + c.m[8] * d[2]};
}

// Closeness to a threshold that float rounding could tip.
bool tight(double a, double b) { return std::fabs(a - b) <= 1e-3 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The defaults describe a face that is not emitted, and the early exits in reference() push them
// as they stand. When doubtful is set, some decision lay within tolerance of its threshold and
// compare() leaves the face out. The screen corners hold pixels in x and y and the depth in z.
struct tfaceref {
    temitter emitter = NONE;
    int key = 0;
    bool doubtful = false;
    std::vector<tvec> screen;
};

// For a culled object the face list stays empty, so culled has to be tested before a face is
// looked up. Otherwise there is exactly one entry per face, at the face's own index.
struct tobjectref {
    bool culled = false, doubtful = false;
    uint32_t clip = 0;
    std::vector<tfaceref> faces;
};

// One object of a scene without keys or placement, displayed by the
// linear path with the pipeline's window, far plane and flags.
tobjectref reference(const tcamera &cam, zu_tobj3d *o)
{
    const teng3d &g = ptr_teng3d;
    // The window's upper limits are taken one pixel in for the sphere tests. The face tests
    // further down add that 1.0 back, so faces are judged against the full fclipxmax and
    // fclipymax.
    const double G = g.genericfov, far = g.fzfar, xmin = g.fclipxmin, xmax = g.fclipxmax - 1.0, ymin = g.fclipymin,
                 ymax = g.fclipymax - 1.0;
    tobjectref r;
    auto check = [&](double a, double b) { r.doubtful = r.doubtful || tight(a, b); };
    tvec q = tocamera(cam, {(double)o->pos[0] + o->spherepos[0], (double)o->pos[1] + o->spherepos[1],
                            (double)o->pos[2] + o->spherepos[2]});
    // Two depths serve two questions. Culling projects the sphere at half a radius behind its
    // centre, the clip bits at its nearest depth, where it looks largest. A sphere of radius 50 at
    // depth 200 is projected at 225 for the first and at 150 for the second.
    double rad = o->sphere, z1 = q[2] + rad / 2, zn = q[2] - rad;
    // Depth is held at 1 or more before the division, so a sphere that reaches behind the camera
    // gives neither a division by zero nor a mirrored position.
    auto proj = [&](double z, double &sx, double &sy, double &pr) {
        double k = 1.0 / (std::max(z, 1.0) * G);
        sx = q[0] * k + g.centrex, sy = q[1] * k + g.centrey, pr = rad * k;
    };
    double sx, sy, pr;
    proj(z1, sx, sy, pr);
    // The thresholds are checked before the early return, so a culling decision that rounding
    // could tip is marked doubtful as well.
    check(q[2] + rad, 1.0), check(zn, 1.0), check(zn, far), check(q[2] + rad, far);
    check(xmin, sx + pr), check(sx - pr, xmax), check(ymin, sy + pr), check(sy - pr, ymax);
    // Culled when wholly before the near plane at 1, wholly beyond the far plane, or when the
    // square round its projected circle misses the window. Touching the window's edge still counts
    // as in view.
    if (q[2] + rad <= 1.0 || zn >= far || !(xmin <= sx + pr && sx - pr <= xmax && ymin <= sy + pr && sy - pr <= ymax)) {
        r.culled = true;
        return r;
    }
    // Reaching either plane is enough. With the far plane at 1000, a sphere of radius 100 at depth
    // 950 spans 850 to 1050 and gets the bit, which sends all its faces through the depth tests
    // below.
    if (zn <= 1.0 || q[2] + rad >= far) r.clip |= ZU_OBJ3D_CLIPZ;
    proj(zn, sx, sy, pr);
    check(sx - pr, xmin), check(sx + pr, xmax), check(sy - pr, ymin), check(sy + pr, ymax);
    if (sx - pr < xmin || sx + pr > xmax) r.clip |= ZU_OBJ3D_CLIPX;
    if (sy - pr < ymin || sy + pr > ymax) r.clip |= ZU_OBJ3D_CLIPY;

    const bool camera = (g.flags & ZU_ENG3D_CHANNELPASS) != 0, lod = (o->flags & ZU_OBJ3D_LOD) != 0;
    for (int fi = 0; fi < o->nbface; fi++) {
        const tobj3dface &f = o->face[fi];
        tfaceref fr;
        auto fcheck = [&](double a, double b) { fr.doubtful = fr.doubtful || tight(a, b); };
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (int c = 0; c < f.nbpoint; c++) {
            const float *p = o->point.get() + 3 * o->pointface[f.firstpoint + c].point;
            tvec v = tocamera(cam, {(double)o->pos[0] + p[0], (double)o->pos[1] + p[1], (double)o->pos[2] + p[2]});
            double k = 1.0 / (std::max(v[2], 1.0) * G);
            tvec s = {g.centrex + v[0] * k, g.centrey + v[1] * k, v[2]};
            fcheck(v[2], 1.0);
            fr.screen.push_back(s);
            // The first corner seeds both limits, so the starting zeros never take part. All three
            // axes are kept: x and y for the size and window tests, z for the planes and the key.
            for (int a = 0; a < 3; a++) {
                if (c == 0 || s[a] < lo[a]) lo[a] = s[a];
                if (c == 0 || s[a] > hi[a]) hi[a] = s[a];
            }
        }
        bool front = false;
        // The face is cut into a fan round its first corner, and one triangle with a positive
        // cross product makes it a front face. Corners (0, 0), (0, 10), (10, 0) give 10 * 10 - 0 =
        // 100, so they face the camera; in the opposite order they give -100. A face of two
        // corners has no triangle and is never front.
        for (int k = 2; k < f.nbpoint; k++) {
            const tvec &p0 = fr.screen[0], &a = fr.screen[k - 1], &b = fr.screen[k];
            double cross = (b[0] - p0[0]) * (a[1] - p0[1]) - (a[0] - p0[0]) * (b[1] - p0[1]);
            fcheck(cross, 0.0);
            front = front || cross > 0;
        }
        const bool twosided = (f.flags & zu_obj3dface_flagtwosided) != 0;
        // The key is the farthest depth with its fraction cut off, so a depth close to a whole
        // number is doubtful: 40.0004 in double could come out as 39 or 40 in float.
        fcheck(hi[2] - std::floor(hi[2]), 0.0), fcheck(hi[2] - std::floor(hi[2]), 1.0);
        if (lod) fcheck(hi[0] - lo[0], 1.0), fcheck(hi[1] - lo[1], 1.0);
        // Under one pixel in either direction is enough to drop the face, but only for objects
        // with the level of detail flag.
        bool small = lod && (hi[0] - lo[0] < 1.0 || hi[1] - lo[1] < 1.0);
        if (r.clip & ZU_OBJ3D_CLIPZ) {
            fcheck(lo[2], 1.0), fcheck(hi[2], 1.0), fcheck(far, hi[2]), fcheck(far, lo[2]);
            fcheck(hi[0], xmin), fcheck(lo[0], xmax + 1.0), fcheck(hi[1], ymin), fcheck(lo[1], ymax + 1.0);
            bool crossing = false;
            // Dropped faces still get their default entry before the loop moves on; without it,
            // every later face would be looked up one place off.
            if (small || (lo[2] < 1.0 && hi[2] < 1.0) || (far < hi[2] && far < lo[2])) {
                r.faces.push_back(fr);
                continue;
            }
            crossing = lo[2] < 1.0 || far < hi[2];
            int key = (int)std::trunc(hi[2]);
            // A face from depth 900 to 1100 with zfar at 1000 would get the key 1100. As its near
            // side is in range, it takes the last key, 999, and so stays inside the depth range.
            if (key >= g.zfar && (int)std::trunc(lo[2]) < g.zfar) key = g.zfar - 1;
            fr.key = key;
            // A face that crosses a plane goes to a clipping emitter without a test of its facing
            // or of the window. The clamped depth puts its corners before the near plane at false
            // screen positions, so those tests would mean little.
            if (crossing) {
                fr.emitter = camera ? CAMERA : CLIPPED;
            } else if ((twosided || (f.nbpoint >= 3 && front)) &&
                       !(hi[0] < xmin || lo[0] > xmax + 1.0 || hi[1] < ymin || lo[1] > ymax + 1.0)) {
                // Here the object already reaches a depth plane, but this face lies between them,
                // so only the sideways bits decide whether it needs clipping. In the channel pass
                // the camera emitter is taken whatever those bits say.
                uint32_t clipxy = r.clip & (ZU_OBJ3D_CLIPX | ZU_OBJ3D_CLIPY);
                fr.emitter = camera ? CAMERANOCLIP : clipxy == 0 ? NOCLIP : CLIPPED;
            }
        } else if ((twosided || front) && !small) {
            // No clamp is needed: without the depth bit the whole sphere ends before the far
            // plane. Faces outside the window are not dropped one by one here either; they go to
            // the clipping emitter when the object has a sideways bit.
            fr.key = (int)std::trunc(hi[2]);
            uint32_t clipxy = r.clip & (ZU_OBJ3D_CLIPX | ZU_OBJ3D_CLIPY);
            fr.emitter = camera ? CAMERANOCLIP : clipxy != 0 ? CLIPPED : NOCLIP;
        }
        r.faces.push_back(fr);
    }
    return r;
}

void setcamera(zu_tscn3d *scene, const tcamera &c)
{
    zu_scn3d_setcamera(scene, (float)c.pos[0], (float)c.pos[1], (float)c.pos[2], c.angle[0], c.angle[1], c.angle[2]);
}

// Display under seeded random cameras: every face's emitter and key as the
// reference says, and every unclipped face handed over whole.
void compare(zu_tscn3d *scene, std::mt19937 &rng, double spread, int cameras, int counts[5])
{
    std::uniform_real_distribution<double> pos(-spread, spread);
    std::uniform_int_distribution<int> angle(0, 8191);
    for (int n = 0; n < cameras; n++) {
        // The channel pass is on for one camera in four and the nearer far plane for one in three.
        // As 4 and 3 share no factor, every twelve cameras in a row meet all the combinations.
        const int pipeline[4] = {0, ZU_ENG3D_CHANNELPASS, 0, 0};
        ptr_teng3d.flags = (ptr_teng3d.flags & ~ZU_ENG3D_CHANNELPASS) | pipeline[n % 4];
        // Flags and window are set before the reference is worked out, because reference() reads
        // both from the pipeline.
        zu_eng3d_setclipping(0, 319, 0, 479, n % 3 == 2 ? 300 : 1000);
        tcamera cam = makecamera(pos(rng), pos(rng), pos(rng), angle(rng), angle(rng), angle(rng));
        setcamera(scene, cam);
        std::vector<temitted> log = displayframe(scene);
        // Keyed by object and face index, so the emitters may be called in any order. A second
        // call for the same face fails at once, since it would draw the face twice.
        std::map<std::pair<zu_tobj3d *, int>, temitted> seen;
        for (const temitted &e : log) {
            ASSERT_EQ(seen.count({e.object, e.face}), 0u) << "a face is emitted once";
            seen[{e.object, e.face}] = e;
        }
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
            tobjectref r = reference(cam, o);
            // A doubtful sphere leaves out the whole object, because its culling and clip bits
            // feed every face decision.
            if (r.doubtful) continue;
            EXPECT_EQ((o->flags & ZU_OBJ3D_INVIEW) != 0, !r.culled) << "camera " << n << " object " << i;
            for (int f = 0; f < o->nbface; f++) {
                temitter want = r.culled ? NONE : r.faces[f].emitter;
                if (!r.culled && r.faces[f].doubtful) continue;
                auto it = seen.find({o, f});
                temitter got = it == seen.end() ? NONE : it->second.emitter;
                ASSERT_EQ(got, want) << "camera " << n << " object " << i << " face " << f;
                // Counted by the wanted emitter after it was found equal to the actual one, so the
                // caller can show that each of the five outcomes was really tested.
                counts[want]++;
                if (want == NONE) continue;
                EXPECT_EQ(it->second.key, r.faces[f].key) << "camera " << n << " face " << f;
                if (want == NOCLIP) {
                    ASSERT_EQ(it->second.polygons, 1);
                }
            }
        }
    }
}

TEST_F(ZuSceneDisplayTest, FacesEmittersAndKeysFollowTheReferenceForSphereAndBoxField)
{
    struct tcase {
        const char *name;
        int kind; // 0 sphere, 1 box field, 2 boxes as objects
        double spread;
    } cases[] = {{"sphere", 0, 600}, {"box field", 1, 300}, {"boxes", 2, 300}};
    int counts[5] = {0, 0, 0, 0, 0};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's scene is replaced for each row, so an object from one shape cannot hide or
        // add faces in the next.
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        if (c.kind == 0) sphere(200, 24, 12);
        if (c.kind == 1) boxfield(4, 100, 20);
        // A 3 x 3 x 3 grid of separate objects 90 apart: b = 0 sits at (-90, -90, -90), b = 13 at
        // the origin. The geometry resembles the box field, but here culling and clip bits are
        // decided for each box and not once for the whole field.
        if (c.kind == 2)
            for (int b = 0; b < 27; b++)
                mesh({{-15, -15, -15},
                      {15, -15, -15},
                      {15, 15, -15},
                      {-15, 15, -15},
                      {-15, -15, 15},
                      {15, -15, 15},
                      {15, 15, 15},
                      {-15, 15, 15}},
                     {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}},
                     {(b % 3 - 1) * 90.0f, (b / 3 % 3 - 1) * 90.0f, (b / 9 - 1) * 90.0f});
        ready();
        std::mt19937 rng(45 + c.kind);
        compare(scene, rng, c.spread, 120, counts);
    }
    // Every choice was met under these cameras.
    for (int e = NONE; e <= CAMERANOCLIP; e++)
        EXPECT_GT(counts[e], 0) << "emitter " << e;
}

// The face octree judges whole nodes where the linear path judges faces:
// what reaches the screen, and the keys, are the same.
TEST_F(ZuSceneDisplayTest, FaceOctreePathShowsTheFacesOfTheLinearPath)
{
    // Two overlapping objects of different build: loose boxes with gaps between them and a closed
    // sphere set off from the centre. Their trees are built after ready(), once the objects are in
    // their final place.
    boxfield(5, 80, 18);
    sphere(150, 32, 16, {40, -30, 20});
    ready();
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        buildoctree(zu_scn3d_getindexedobj3d(scene, i));
    }
    zu_teng3dmatrix identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    *zu_scn3d_getmatrix2(scene) = identity;
    std::mt19937 rng(4502);
    std::uniform_real_distribution<double> pos(-260, 260);
    std::uniform_int_distribution<int> angle(0, 8191);
    int shown = 0, wholenodes = 0;
    for (int n = 0; n < 80; n++) {
        zu_eng3d_setclipping(0, 319, 0, 479, n % 2 ? 250 : 1000);
        // Drawn last argument first, as the cameras were when the test was
        // written (the compiler chose that order then).
        int az = angle(rng), ay = angle(rng), ax = angle(rng);
        double z = pos(rng), y = pos(rng), x = pos(rng);
        setcamera(scene, makecamera(x, y, z, ax, ay, az));
        // Placement by the identity behaves as none, and turns the octree off.
        std::map<std::pair<int, int>, std::pair<int, temitter>> seen[2];
        for (int linear = 0; linear < 2; linear++) {
            zu_scn3d_setflag(scene, linear ? ZU_SCN3D_PLACEMENT : 0);
            // Calls that handed over no polygon are left out. The two paths may differ in which
            // hopeless faces they still try, and that cannot be seen on the screen.
            for (const temitted &e : display())
                if (e.polygons > 0)
                    seen[linear][{zu_scn3d_getobj3dindex(scene, e.object), e.face}] = {e.key, e.emitter};
        }
        ASSERT_EQ(seen[0].size(), seen[1].size()) << "camera " << n;
        for (const auto &[face, what] : seen[1]) {
            auto it = seen[0].find(face);
            ASSERT_NE(it, seen[0].end()) << "camera " << n << " object " << face.first << " face " << face.second;
            // From zfar - 1 upwards the keys are not compared: that is where the linear path
            // gathers the faces cut by the far plane.
            if (what.first < ptr_teng3d.zfar - 1) {
                EXPECT_EQ(it->second.first, what.first);
            }
            // Counts faces the linear path sent to the clipping emitter while the octree path did
            // without it. If this stayed at 0, the test would pass without the octree's shortcut
            // ever being used.
            wholenodes += it->second.second == NOCLIP && what.second == CLIPPED;
        }
        shown += (int)seen[1].size();
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(wholenodes, 0) << "nodes wholly inside the window skip the window clipping";
}

// One quad given in camera space (the camera at the origin with angles 0
// looks down -z, x mirrored), through the display.
TEST_F(ZuSceneDisplayTest, NearFarAndSizeCases)
{
    // Coordinates are in camera space, with z as the depth in front. Most rows are two-sided so
    // that facing plays no part. The two one-sided rows have the same four corners in opposite
    // order, which alone turns the quad away or towards the camera.
    struct tcase {
        const char *name;
        float x[4], y[4], z[4];
        bool twosided, lod;
        temitter emitter;
        int key; // -1: not checked
    } cases[] = {
        {"every corner before the near plane",
         {-1, 1, 1, -1},
         {-1, -1, 1, 1},
         {0.2f, 0.2f, 0.8f, 0.8f},
         true,
         false,
         NONE,
         -1},
        {"corners on both sides of the near plane",
         {-1, 1, 1, -1},
         {-1, -1, 1, 1},
         {0.5f, 0.5f, 10, 10},
         true,
         false,
         CLIPPED,
         10},
        {"between the planes", {-5, 5, 5, -5}, {-5, -5, 5, 5}, {40, 40, 40, 40}, true, false, NOCLIP, 40},
        {"crossing the far plane",
         {-300, 300, 300, -300},
         {-300, -300, 300, 300},
         {900, 900, 1100, 1100},
         true,
         false,
         CLIPPED,
         999},
        {"half a pixel wide", {0, 0, 0, 0}, {-20, -20, 20, 20}, {100, 100, 100, 100}, true, false, NOCLIP, 100},
        {"half a pixel wide, level of detail",
         {0, 0, 0, 0},
         {-20, -20, 20, 20},
         {100, 100, 100, 100},
         true,
         true,
         NONE,
         -1},
        {"one-sided, turned away", {-5, 5, 5, -5}, {-5, -5, 5, 5}, {40, 40, 40, 40}, false, false, NONE, -1},
        {"one-sided, facing", {-5, -5, 5, 5}, {-5, 5, 5, -5}, {40, 40, 40, 40}, false, false, NOCLIP, 40},
    };
    // A point at camera x lands x / (z * genericfov) pixels from the centre, so at depth 1 this
    // value is the width of one pixel, and at depth 100 a pixel is 100 times as wide.
    const float pixel = ptr_teng3d.genericfov;
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        std::vector<std::array<float, 3>> p;
        for (int k = 0; k < 4; k++) {
            // Half a pixel across at depth 100: x of +-0.25 pixel.
            float x = std::string(c.name).find("half a pixel") == 0 ? (k == 1 || k == 2 ? 0.25f : -0.25f) * pixel * 100
                                                                    : c.x[k];
            // Turns camera space back into world space for a camera with angles 0, whose matrix
            // negates x and z: the camera corner (5, 5, 40) is stored as (-5, 5, -40).
            p.push_back({-x, c.y[k], -c.z[k]});
        }
        zu_tobj3d *o = mesh(p, {{0, 1, 2, 3}});
        if (c.twosided) o->face[0].flags |= zu_obj3dface_flagtwosided;
        ready();
        o = zu_scn3d_getindexedobj3d(scene, 0);
        if (c.lod) o->flags |= ZU_OBJ3D_LOD;
        setcamera(scene, makecamera(0, 0, 0, 0, 0, 0));
        std::vector<temitted> log = display();
        if (c.emitter == NONE) {
            // Two outcomes count as not shown: no emitter call at all, or a call from which
            // nothing reached the back end. The row therefore fixes what is seen and not where the
            // face is dropped.
            EXPECT_TRUE(log.empty() || log[0].polygons == 0);
            continue;
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].emitter, c.emitter);
        if (c.key >= 0) {
            EXPECT_EQ(log[0].key, c.key);
        }
        EXPECT_GT(log[0].polygons, 0);
        // Nothing nearer than the near plane reaches the back end (1 / z).
        for (const tpolygonseen &poly : zu_test_polygons)
            for (const tvertexseen &v : poly.vertices)
                EXPECT_LE(v.z, 1.0f + 1e-5f);
    }
}

// Materials whose pictures are named lava, lava0, LAVA1 ring lava to lava0
// to LAVA1 and back; a texture material without numbered siblings keeps
// no link; every material learns its index.
TEST_F(ZuSceneDisplayTest, TextureAnimationRingsByPictureName)
{
    // The next column holds indices into this same table. Entry 0, lava, leads to 3, lava0, then
    // to 2, LAVA1, then back to 0, so letter case does not matter. lava2x stays alone because its
    // ending is more than a number.
    struct tmat {
        const char *picture;
        int type;
        int next;
    } mats[] = {{"lava", 4, 3},  {"water", 4, -1}, {"LAVA1", 4, 0},
                {"lava0", 4, 2}, {"stone", 0, -1}, {"lava2x", 4, -1}};
    const int n = (int)(sizeof mats / sizeof mats[0]);
    zu_tmaterial3d *cells = zu_array_insertp32(scene->nbmaterial, scene->material, 0, n);
    for (int k = 0; k < n; k++) {
        zu_p32set(cells[k].bitmap, zu_bitmap_create(mats[k].picture, 8, 8, 16));
        cells[k].animationtype = mats[k].type;
        // Half a step per count in 16.16 fixed point. The frames below add 2 to the counter, and 2
        // * 32768 = 65536 is exactly one step along the ring.
        cells[k].animationspeed = 32768;
    }
    zu_tobj3d *o = mesh({{-5, -5, -40}, {5, -5, -40}, {5, 5, -40}, {-5, 5, -40}}, {{0, 1, 2, 3}});
    o->face[0].flags |= zu_obj3dface_flagtwosided;
    // Installing a second time has to find the same ring, so links left by the first install must
    // not disturb it.
    for (int install = 0; install < 2; install++) {
        ready();
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(scene->material[k].nextframe, mats[k].next) << mats[k].picture;
            EXPECT_EQ(scene->material[k].handle3dindex, k);
        }
        EXPECT_TRUE(zu_scn3d_getindexedobj3d(scene, 0)->flags & ZU_OBJ3D_ANIMTEXTURE);
    }
    // Each animation frame crossed shows the next material of the ring.
    setcamera(scene, makecamera(0, 0, 0, 0, 0, 0));
    zu_scn3d_setcount(scene, 0);
    // Counts 0, 2, 4, 6 and 8 give 0 to 4 steps from material 0, so the fourth frame is back at
    // the start and the fifth shows that the ring goes on.
    const int expected[] = {0, 3, 2, 0, 3};
    for (int frame = 0; frame < 5; frame++) {
        display();
        ASSERT_EQ(zu_test_polygons.size(), 1u);
        EXPECT_EQ(zu_test_polygons[0].material, &scene->material[expected[frame]]) << "frame " << frame;
        zu_scn3d_addcount(scene, 2);
    }
}

// A first face on a texture material decides the object's bit: by the
// link from before install recomputes it.
TEST_F(ZuSceneDisplayTest, TextureAnimatedBitFollowsTheFirstFace)
{
    zu_tmaterial3d *cells = zu_array_insertp32(scene->nbmaterial, scene->material, 0, 2);
    zu_p32set(cells[0].bitmap, zu_bitmap_create("water", 8, 8, 16));
    cells[0].animationtype = 4;
    zu_p32set(cells[1].bitmap, zu_bitmap_create("rock", 8, 8, 16));
    zu_tobj3d *o = mesh({{-5, -5, -40}, {5, -5, -40}, {5, 5, -40}}, {{0, 1, 2}, {0, 2, 1}});
    // The still picture comes first and the animated one second, so a check that looked at every
    // face would set the bit here.
    o->face[0].material[0] = 1;
    o->face[1].material[0] = 0;
    ready();
    EXPECT_FALSE(zu_scn3d_getindexedobj3d(scene, 0)->flags & ZU_OBJ3D_ANIMTEXTURE) << "only the first face counts";
    o = zu_scn3d_getindexedobj3d(scene, 0);
    o->face[0].material[0] = 0;
    scene->material[0].nextframe = 0; // as in a scene never installed
    // This install decides the bit while the link is still the 0 written above, and only then
    // works out the link. The changed link therefore shows in the bit one install later.
    zu_scn3d_install(scene);
    EXPECT_TRUE(zu_scn3d_getindexedobj3d(scene, 0)->flags & ZU_OBJ3D_ANIMTEXTURE);
    zu_scn3d_install(scene); // water has no siblings: its link is -1 now
    EXPECT_FALSE(zu_scn3d_getindexedobj3d(scene, 0)->flags & ZU_OBJ3D_ANIMTEXTURE);
}

TEST_F(ZuSceneDisplayTest, InvalidClipWindowChangesNothing)
{
    sphere(50, 12, 6, {0, 0, -200});
    ready();
    setcamera(scene, makecamera(0, 0, 0, 0, 0, 0));
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    // The object is made to look as if it had been lit, with a colour that a reset would replace.
    // Byte 1 is used because the reset leaves byte 0 alone, so a change there would prove nothing.
    o->pointface[0].dynamiccolor[1] = 7;
    o->flags |= ZU_OBJ3D_DYNAMICLIGHTSET;
    zu_scn3d_setcount(scene, 12);
    const uint32_t flags = o->flags;
    zu_tworld3d *world = zu_world3d_new("world");
    zu_tworld3dsector *sector = zu_array_insertp32(world->nbsector, world->sector, 0);
    zu_p32set(sector->scene, scene);
    ptr_teng3d.flags &= ~ZU_ENG3D_CLIPVALID;
    // The plain and the portal display are both tried on the same untouched state. Had the first
    // pass consumed the light flag or the colour, the second would fail as well.
    for (int portal = 0; portal < 2; portal++) {
        emitlog.clear();
        frame([&] {
            if (portal)
                zu_scn3d_portaldisplay(scene, 0, 0, 0, 0, world, 0);
            else
                zu_scn3d_display(scene);
        });
        EXPECT_TRUE(emitlog.empty());
        EXPECT_TRUE(zu_test_polygons.empty());
        EXPECT_NE(scene->previouscount, 12);
        EXPECT_EQ(o->flags, flags);
        EXPECT_EQ(o->pointface[0].dynamiccolor[1], 7);
    }
    // The fixture owns the scene and frees it in TearDown, so the sector lets go of it before the
    // world is freed.
    sector->scene.address = 0;
    zu_world3d_free(world);
}

// The portal display walks the sector's object index; a sector index that
// is not one of the world's sectors shows nothing and leaves the scene
// as it was.
TEST_F(ZuSceneDisplayTest, PortalDisplayOfASectorOutsideTheWorldDoesNothing)
{
    sphere(40, 12, 6, {-60, 0, -300});
    sphere(40, 12, 6, {60, 0, -300});
    ready();
    setcamera(scene, makecamera(0, 0, 0, 0, 0, 0));
    zu_tworld3d *world = zu_world3d_new("world");
    zu_tworld3dsector *sector = zu_array_insertp32(world->nbsector, world->sector, 0);
    zu_p32set(sector->scene, scene);
    sectorindex(sector->octree, scene);
    // What the world's walk leaves before it draws a sector: its camera,
    // the camera's sector, and the sector marked as drawn this frame.
    zu_world3d_setcamera(world, 0, 0, 0, 0, 0, 0);
    world->camerasector = 0;
    sector->flags = ZU_WORLD3D_SECTORVISITED | ZU_WORLD3D_SECTORRENDERED;
    std::vector<temitted> shown = display();
    ASSERT_FALSE(shown.empty());
    // The world has one sector, so these are the first index past the end, a negative one and one
    // far outside.
    for (int index : {1, -1, 1000}) {
        // Count and previous count are set apart on purpose. A display that ran would bring the
        // previous count to 5, so finding 3 shows that the scene was not touched.
        zu_scn3d_setcount(scene, 5);
        scene->previouscount = 3;
        emitlog.clear();
        frame([&] { zu_scn3d_portaldisplay(scene, 0, 0, 0, 0, world, index); });
        EXPECT_TRUE(emitlog.empty()) << index;
        EXPECT_EQ(scene->previouscount, 3) << index;
    }
    emitlog.clear();
    frame([&] { zu_scn3d_portaldisplay(scene, 0, 0, 0, 0, nullptr, 0); });
    EXPECT_TRUE(emitlog.empty());
    // Sector 0 sees what the plain display sees, objects in index order.
    emitlog.clear();
    frame([&] { zu_scn3d_portaldisplay(scene, 0, 0, 0, 0, world, 0); });
    auto faces = [](const std::vector<temitted> &log) {
        // Sets leave out the order of the calls, so this compares which faces were drawn, by which
        // emitter and with which key.
        std::set<std::tuple<zu_tobj3d *, int, int, int>> all;
        for (const temitted &e : log)
            all.insert({e.object, e.face, e.emitter, e.key});
        return all;
    };
    EXPECT_EQ(faces(emitlog), faces(shown));
    EXPECT_EQ(scene->previouscount, 5);
    // The index built by sectorindex() is released here, and the scene is detached because the
    // fixture still has to free it.
    zu_octree_deleteall(&sector->octree);
    sector->scene.address = 0;
    zu_world3d_free(world);
}

TEST_F(ZuSceneDisplayTest, HardwareGeometryClassification)
{
    // Each row differs from the plain one in the property it names, and sometimes in the mode that
    // property needs. Expected holds just the three geometry bits, so other flags the check may
    // touch are not judged.
    struct tcase {
        const char *name;
        uint32_t objectflags;
        int faceflags, mode, channels, animation, sceneflags, morph;
        uint32_t expected;
    } cases[] = {
        {"plain", 0, 0, 2, 1, 0, 0, 0, ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_FASTGEOM},
        {"sprite", ZU_OBJ3D_SPRITE, 0, 2, 1, 0, 0, 0, ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM},
        {"environment map", ZU_OBJ3D_ENVMAP, 0, 7, 1, 0, 0, 0, ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM},
        {"morph frames", 0, 0, 2, 1, 0, 0, 2, ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM},
        {"two-sided", 0, 1, 2, 1, 0, 0, 0, ZU_OBJ3D_FASTGEOM},
        {"blended", 0, 2, 2, 1, 0, 0, 0, 0},
        {"wire", 0, 0, 1, 1, 0, 0, 0, ZU_OBJ3D_FASTGEOM},
        {"two channels", 0, 0, 12, 2, 0, 0, 0, ZU_OBJ3D_STATICGEOM},
        {"animated material", 0, 0, 12, 1, 1, 0, 0, 0},
        {"no static", 0, 0, 2, 1, 0, ZU_SCN3D_NOSTATICGEOM, 0, ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM},
        {"no dynamic, sprite", ZU_OBJ3D_SPRITE, 0, 2, 1, 0, ZU_SCN3D_NODYNAMICGEOM, 0, ZU_OBJ3D_FASTGEOM},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, 0);
        m->animationtype = c.animation;
        zu_tobj3d *o = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        // All three geometry bits are set beforehand. The check then has to clear the ones that do
        // not apply, and an old classification cannot survive by being left alone.
        o->flags |= c.objectflags | ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM;
        o->nbmorph = c.morph;
        o->face[0].flags = c.faceflags;
        o->face[0].nbchannel = (uint8_t)c.channels;
        for (int k = 0; k < c.channels; k++)
            o->face[0].rendermode[k] = (uint8_t)c.mode, o->face[0].material[k] = 0;
        zu_scn3d_setflag(scene, c.sceneflags);
        EXPECT_EQ(zu_scn3d_checkgeom(scene), 1);
        EXPECT_EQ(o->flags & (ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM), c.expected);
        // The morph count was set without any morph frames behind it, so it goes back to 0 before
        // the scene is freed.
        o->nbmorph = 0;
    }
}

// An object the back end draws is only marked; lit in this frame it takes
// the face path instead.
TEST_F(ZuSceneDisplayTest, StaticGeometryObjectsLitThisFrameTakeTheFacePath)
{
    sphere(50, 12, 6, {0, 0, -200});
    ready();
    setcamera(scene, makecamera(0, 0, 0, 0, 0, 0));
    for (int lit = 0; lit < 2; lit++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
        // The geometry bit is set by hand after the install, which makes the object look held by
        // the back end without any batch being loaded. In the second round the light flag is added
        // to the same object.
        o->flags |= ZU_OBJ3D_STATICGEOM | (lit ? ZU_OBJ3D_DYNAMICLIGHTSET : 0);
        std::vector<temitted> log = display();
        // Unlit, the object gives no emitter call; lit, its faces come through the emitters. The
        // view and display flags are set in both rounds, so they do not tell which path drew the
        // object.
        EXPECT_EQ(log.empty(), !lit);
        EXPECT_EQ(o->flags & (ZU_OBJ3D_INVIEW | ZU_OBJ3D_DISPLAY), (uint32_t)(ZU_OBJ3D_INVIEW | ZU_OBJ3D_DISPLAY));
        EXPECT_FALSE(o->flags & ZU_OBJ3D_DYNAMICLIGHTSET) << "consumed by the colour reset";
    }
}

TEST_F(ZuSceneDisplayTest, ColourResetCopiesBakedColoursOfChangedObjects)
{
    mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        for (int k = 0; k < 3; k++) {
            const uint8_t baked[4] = {10, 20, 30, 40}, dynamic[4] = {1, 2, 3, 4};
            memcpy(o->pointface[k].color, baked, 4);
            memcpy(o->pointface[k].dynamiccolor, dynamic, 4);
        }
        // The two objects stand at successive stages. The first was lit just now, the second had
        // its colours reset last time and only carries the leftover flag.
        o->flags |= ZU_OBJ3D_DYNAMICUVSET | (i == 0 ? ZU_OBJ3D_DYNAMICLIGHTSET : ZU_OBJ3D_RESETDYNAMICLIGHTSET);
    }
    zu_scn3d_resetlightuv(scene);
    // The reset copies bytes 1 to 3 of the baked colour and keeps byte 0 of the dynamic one, so 1,
    // 2, 3, 4 becomes 1, 20, 30, 40. The first object then moves on to the leftover flag, and the
    // second loses its flag with its colours unchanged.
    const uint8_t copied[4] = {1, 20, 30, 40}, kept[4] = {1, 2, 3, 4};
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(memcmp(o->pointface[k].dynamiccolor, i == 0 ? copied : kept, 4), 0) << i;
        EXPECT_EQ(o->flags & (ZU_OBJ3D_DYNAMICLIGHTSET | ZU_OBJ3D_RESETDYNAMICLIGHTSET | ZU_OBJ3D_DYNAMICUVSET),
                  i == 0 ? (uint32_t)ZU_OBJ3D_RESETDYNAMICLIGHTSET : 0u);
    }
}

// Every track read with its product past 2^32, through the wrap of the
// counter, with a sphere cut by the far plane: keys stay inside the depth
// range, and the sanitizers see no overflow or stray read.
TEST_F(ZuSceneDisplayTest, AnimationAcrossTheCounterWrapAndObjectsAtTheFarPlane)
{
    zu_tmaterial3d *cells = zu_array_insertp32(scene->nbmaterial, scene->material, 0, 2);
    const char *names[2] = {"fire", "fire0"};
    for (int k = 0; k < 2; k++) {
        zu_p32set(cells[k].bitmap, zu_bitmap_create(names[k], 8, 8, 16));
        cells[k].animationtype = 4;
        cells[k].animationspeed = 65535;
    }
    sphere(100, 16, 8, {0, 0, -1000});
    zu_tobj3d *keyed = mesh({{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}, {{0, 1, 2, 3}});
    // Three keys without rotation move the quad from (0, 0, -200) over (10, 0, -250) to (20, 0,
    // -300).
    for (int k = 0; k < 3; k++) {
        zu_teng3dquatern key = {{(float)(10 * k), 0, (float)(-200 - 50 * k), 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(keyed, k, &key);
    }
    zu_tobj3d *morphing = mesh({{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}}, {{0, 1, 2}}, {0, 0, -150});
    zu_testobj3d::setmorph(morphing, {{{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}},
                                      {{-20, -10, 0}, {20, -10, 0}, {20, 20, 0}},
                                      {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}}});
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        o->face[0].flags |= zu_obj3dface_flagtwosided;
        zu_obj3d_makenormpts(o);
        o->flags |= ZU_OBJ3D_ENVLIGHT | ZU_OBJ3D_ENVMAP | ZU_OBJ3D_REFMAP | ZU_OBJ3D_ABSMAP;
    }
    for (int k = 0; k < 3; k++) {
        tcameraanim *c = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, scene->nbcameraanim);
        *c = {{(float)k, 0, (float)-k}, {0, (float)(8 * k), 0}, 0};
    }
    // The three tracks run at very different rates: the largest positive int, a little over three
    // whole steps per count, and one whole step backwards. Already 3 * 0x7fffffff = 6442450941 is
    // past 2^32.
    zu_scn3d_setcameraspeed(scene, 0x7fffffff);
    zu_scn3d_setquaternspeed(scene, 65536 * 3 + 5);
    zu_scn3d_setmorphspeed(scene, -65536);
    ready();
    // Six frames take the counter through -3, -2, -1, 0, 1 and 2, so each track is read on both
    // sides of the wrap.
    zu_scn3d_setcount(scene, -3);
    int shown = 0, atfar = 0;
    for (int frame = 0; frame < 6; frame++) {
        for (const temitted &e : display()) {
            // A face that only touches the far plane keeps its key, and the
            // emitter shows nothing of it.
            if (e.polygons == 0) continue;
            EXPECT_GE(e.key, 1);
            EXPECT_LE(e.key, ptr_teng3d.zfar - 1);
            shown++;
            atfar += e.key == ptr_teng3d.zfar - 1;
        }
        zu_scn3d_addcount(scene, 1);
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(atfar, 0) << "faces cut by the far plane take the farthest key";
}

// The back end takes the objects it can hold at install, draws them after
// the others each frame and gives them back at uninstall; wireframe and
// the scene's own flags keep geometry from it.
TEST_F(ZuSceneDisplayTest, HardwareGeometryGoesToTheBackEndAndBack)
{
    // The two want columns say which batches should exist after the install; the checks on loads,
    // handles, draws and unloads all follow from them.
    struct tcase {
        const char *name;
        int pipeline, sceneflags;
        bool wantstatic, wantdynamic;
    } cases[] = {
        {"both", ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM, 0, true, true},
        {"wireframe", ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM | ZU_ENG3D_WIREFRAME, 0, false, false},
        {"static only", ZU_ENG3D_HARDWARESTATICGEOM, 0, true, false},
        {"scene without static", ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM, ZU_SCN3D_NOSTATICGEOM,
         false, true},
        {"scene without dynamic", ZU_ENG3D_HARDWARESTATICGEOM | ZU_ENG3D_HARDWAREDYNAMICGEOM, ZU_SCN3D_NODYNAMICGEOM,
         true, false},
    };
    // A guard object, so that the flag is dropped however the test body is left and later tests
    // reach the driver again.
    struct tgeomguard {
        tgeomguard() { geomon = true; }
        ~tgeomguard() { geomon = false; }
    } guard;
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        sphere(40, 12, 6, {-60, 0, -300});                                           // static
        sphere(40, 12, 6, {60, 0, -300});                                            // dynamic: a sprite
        sphere(40, 12, 6, {0, 60, -300})->face[0].flags |= zu_obj3dface_flagblended; // faces
        zu_scn3d_getindexedobj3d(scene, 1)->flags |= ZU_OBJ3D_SPRITE;
        zu_scn3d_setflag(scene, c.sceneflags);
        ptr_teng3d.flags = (ptr_teng3d.flags & ~0x602) | c.pipeline;
        geomlog.clear();
        // Installing is what triggers the loads. They are expected with the scene as argument,
        // static before dynamic, and not at all in wireframe.
        ready();
        std::vector<std::string> calls;
        for (const tgeomcall &g : geomlog) {
            calls.push_back(g.what);
            EXPECT_EQ(g.argument, scene);
        }
        std::vector<std::string> loads;
        if (c.wantstatic) loads.push_back("loadstatic");
        if (c.wantdynamic) loads.push_back("loaddynamic");
        EXPECT_EQ(calls, loads);
        zu_tobj3d *held[2] = {zu_scn3d_getindexedobj3d(scene, 0), zu_scn3d_getindexedobj3d(scene, 1)};
        EXPECT_EQ((held[0]->flags & ZU_OBJ3D_STATICGEOM) != 0, c.wantstatic);
        EXPECT_EQ((held[1]->flags & ZU_OBJ3D_DYNAMICGEOM) != 0, c.wantdynamic);
        EXPECT_EQ(zu_scn3d_getstaticgeomhandle(scene), c.wantstatic ? (zu_tgeom *)staticbatch : nullptr);
        EXPECT_EQ(zu_scn3d_getdynamicgeomhandle(scene), c.wantdynamic ? (zu_tgeom *)dynamicbatch : nullptr);
        // Installed again: what the first install uploaded is given back first.
        geomlog.clear();
        zu_scn3d_install(scene);
        std::vector<std::pair<std::string, const void *>> again, wantagain;
        for (const tgeomcall &g : geomlog)
            again.push_back({g.what, g.argument});
        // Each kind is given back and loaded again before the next kind is touched, so with both
        // kinds the order is unload static, load static, unload dynamic, load dynamic.
        if (c.wantstatic)
            wantagain.push_back({"unloadstatic", staticbatch}), wantagain.push_back({"loadstatic", scene});
        if (c.wantdynamic)
            wantagain.push_back({"unloaddynamic", dynamicbatch}), wantagain.push_back({"loaddynamic", scene});
        EXPECT_EQ(again, wantagain);

        // What the back end holds is drawn by it, the rest face by face.
        bool back[3];
        // Read from the flags and not from the want columns, because an object can change kind: in
        // a scene without static geometry the plain sphere is classed as dynamic and is still held
        // by the back end.
        for (int i = 0; i < 3; i++)
            back[i] = (zu_scn3d_getindexedobj3d(scene, i)->flags & (ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_DYNAMICGEOM)) != 0;
        EXPECT_FALSE(back[2]);
        setcamera(scene, makecamera(0, 0, 0, 0, 0, 0));
        geomlog.clear();
        std::set<zu_tobj3d *> faced;
        // The set reduces the log to the objects that had at least one face emitted. An object
        // that is held must be missing from it, or it would be drawn twice.
        for (const temitted &e : display())
            faced.insert(e.object);
        for (int i = 0; i < 3; i++) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
            EXPECT_EQ(faced.count(o), back[i] ? 0u : 1u) << "object " << i;
            EXPECT_TRUE(o->flags & ZU_OBJ3D_DISPLAY) << "object " << i;
        }
        // The draw calls are compared as a whole list, so a repeated batch, a wrong handle or
        // dynamic before static would each fail.
        std::vector<std::pair<std::string, const void *>> draws, wantdraws;
        for (const tgeomcall &g : geomlog)
            draws.push_back({g.what, g.argument});
        if (c.wantstatic) wantdraws.push_back({"drawstatic", staticbatch});
        if (c.wantdynamic) wantdraws.push_back({"drawdynamic", dynamicbatch});
        EXPECT_EQ(draws, wantdraws);

        geomlog.clear();
        // Uninstalling has to happen while the log is still on, since the handles are the test's
        // own arrays. Afterwards both handles are null and the geometry bits are gone, so the free
        // at the top of the next row has no batch left to return.
        zu_scn3d_uninstall(scene);
        std::vector<std::pair<std::string, const void *>> unloads, wantunloads;
        for (const tgeomcall &g : geomlog)
            unloads.push_back({g.what, g.argument});
        if (c.wantstatic) wantunloads.push_back({"unloadstatic", staticbatch});
        if (c.wantdynamic) wantunloads.push_back({"unloaddynamic", dynamicbatch});
        EXPECT_EQ(unloads, wantunloads);
        EXPECT_EQ(zu_scn3d_getstaticgeomhandle(scene), nullptr);
        EXPECT_EQ(zu_scn3d_getdynamicgeomhandle(scene), nullptr);
        for (int i = 0; i < 3; i++)
            EXPECT_FALSE(zu_scn3d_getindexedobj3d(scene, i)->flags &
                         (ZU_OBJ3D_STATICGEOM | ZU_OBJ3D_DYNAMICGEOM | ZU_OBJ3D_FASTGEOM));
    }
}

} // namespace
