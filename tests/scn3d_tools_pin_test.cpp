// The mesh passes pinned byte for byte: trianglify, ngonify (both modes)
// and optimizeface over seeded meshes (mixed polygons on flat and rough
// ground, several materials, channels and corner colours, objects with
// their own pivots) and real models of Debian's assimp-testmodels. Every
// object's counts, points, normals, faces and corners are hashed after the
// pass; any change to how the passes work must keep these.
#include "zu_test.h"
#include "zu_testhash.h"
#include "zu_testassimp.h"
#include "zu_testobj3d.h"

#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

using namespace zu_testobj3d;

using zu_testhash::fnv;

// What the passes leave in the scene: objects and their geometry, not the
// runtime buffers.
uint64_t scenehash(zu_tscn3d *scene)
{
    uint64_t h = zu_testhash::start;
    h = fnv(h, &scene->nbobj3d, sizeof scene->nbobj3d);
    for (int i = 0; i < scene->nbobj3d; i++) {
        const zu_tobj3d *o = &scene->obj3d[i];
        h = fnv(h, o->name, sizeof o->name);
        h = fnv(h, &o->flags, sizeof o->flags);
        h = fnv(h, o->pos, sizeof o->pos);
        h = fnv(h, o->spherepos, sizeof o->spherepos);
        h = fnv(h, &o->sphere, sizeof o->sphere);
        h = fnv(h, o->size, sizeof o->size);
        h = fnv(h, &o->nbpoint, sizeof o->nbpoint);
        h = fnv(h, o->point.get(), 12 * (size_t)o->nbpoint);
        h = fnv(h, &o->nbnormal, sizeof o->nbnormal);
        h = fnv(h, o->normal.get(), 12 * (size_t)o->nbnormal);
        h = fnv(h, &o->nbface, sizeof o->nbface);
        h = fnv(h, o->face.get(), sizeof(tobj3dface) * (size_t)o->nbface);
        h = fnv(h, &o->nbpointface, sizeof o->nbpointface);
        h = fnv(h, o->pointface.get(), sizeof(tobj3dpointface) * (size_t)o->nbpointface);
    }
    return h;
}

int totalfaces(zu_tscn3d *scene)
{
    int n = 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        n += scene->obj3d[i].nbface;
    return n;
}

class Scn3dToolsPinTest : public ZuObj3dTest {
  protected:
    void SetUp() override
    {
        ZuObj3dTest::SetUp();
        ptr_teng3d.weldingsize = 0.01f;
    }

    static void withnormals(zu_tobj3d *o)
    {
        o->flags |= 0x04;
        zu_obj3d_makenormpts(o);
    }

    // The objects linked to the scene, welded if asked, then cut to percent
    // of their faces.
    void reduce(bool weld, int percent)
    {
        for (int i = 0; i < scene->nbobj3d; i++)
            zu_obj3d_makepointer(object(i), scene);
        if (weld) zu_scn3d_weld(scene);
        zu_scn3d_optimizeface(scene, totalfaces(scene) * percent / 100);
    }
};

// Ground of side x side cells on shared points: flat on its left half,
// rough on the right; each cell a quad, two triangles or (on the flat
// part) a pentagon with a point on its lower edge. Faces take one of two
// materials, one or two channels and a few colours; corners carry texture
// coordinates from their position and a colour of their own.
void ground(zu_tobj3d *o, int side, unsigned seed)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    auto height = [&](int x, int y) { return x <= side / 2 ? 0.0f : (float)((x * 7 + y * 13) % 5) * 0.8f; };
    for (int y = 0; y <= side; y++)
        for (int x = 0; x <= side; x++)
            zu_obj3d_insertpoint(o, 10.0f * (float)x, 10.0f * (float)y, height(x, y));
    auto at = [side](int x, int y) { return y * (side + 1) + x; };
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            int p = at(x, y), q = at(x + 1, y), r = at(x + 1, y + 1), s = at(x, y + 1);
            int shape = pick(4);
            if (shape == 0) {
                addface(o, {p, q, r});
                addface(o, {p, r, s});
            } else if (shape == 1 && x < side / 2) {
                int m = o->nbpoint;
                zu_obj3d_insertpoint(o, 10.0f * (float)x + 5.0f, 10.0f * (float)y, 0.0f);
                addface(o, {p, m, q, r, s});
            } else {
                addface(o, {p, q, r, s});
            }
        }
    for (int f = 0; f < o->nbface; f++) {
        tobj3dface &face = o->face[f];
        face.nbchannel = (uint8_t)(pick(5) == 0 ? 2 : 1);
        face.smoothgroup = (uint16_t)pick(3);
        face.flags = pick(6) == 0 ? 1 : 0;
        for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++) {
            face.material[k] = pick(7) == 0 ? 1 : 0;
            face.rendermode[k] = (uint8_t)(pick(9) == 0 ? 12 : 19);
            face.color[k][0] = 255;
            face.color[k][1] = (uint8_t)(pick(8) == 0 ? 40 : 200);
            face.color[k][2] = face.color[k][3] = 128;
        }
        for (int c = 0; c < face.nbpoint; c++) {
            tobj3dpointface &corner = o->pointface[face.firstpoint + c];
            const float *pt = o->point.get() + 3 * corner.point;
            for (int k = 0; k < ZU_OBJ3D_NBCHANNEL; k++)
                corner.u[k] = pt[0] * 0.05f * (float)(k + 1), corner.v[k] = pt[1] * 0.05f;
            for (int a = 1; a < 4; a++)
                corner.color[a] = (uint8_t)pick(256);
        }
    }
}

// A closed box of side 20 cut into s x s squares per side on shared points.
void box(zu_tobj3d *o, int s)
{
    std::map<std::array<int, 3>, int> index;
    auto point = [&](std::array<int, 3> c) {
        auto it = index.find(c);
        if (it != index.end()) return it->second;
        zu_obj3d_insertpoint(o, 20.0f * (float)c[0] / (float)s, 20.0f * (float)c[1] / (float)s,
                             20.0f * (float)c[2] / (float)s);
        return index[c] = o->nbpoint - 1;
    };
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side <= s; side += s)
            for (int i = 0; i < s; i++)
                for (int j = 0; j < s; j++) {
                    auto corner = [&](int a, int b) {
                        std::array<int, 3> c;
                        c[(size_t)axis] = side, c[(size_t)(axis + 1) % 3] = a, c[(size_t)(axis + 2) % 3] = b;
                        return point(c);
                    };
                    std::vector<int> q = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)};
                    if (side == 0) q = {q[3], q[2], q[1], q[0]};
                    addface(o, q);
                }
}

struct tpass {
    const char *name;
    std::function<void(zu_tscn3d *)> run;
};

const tpass passes[] = {
    {"trianglify", [](zu_tscn3d *s) { zu_scn3d_trianglify(s); }},
    {"ngonify first and last edges", [](zu_tscn3d *s) { zu_scn3d_ngonify(s, 0); }},
    {"ngonify all edges", [](zu_tscn3d *s) { zu_scn3d_ngonify(s, 1); }},
    {"optimizeface by a tenth", [](zu_tscn3d *s) { zu_scn3d_optimizeface(s, totalfaces(s) * 9 / 10); }},
};

// Makers of a box and of a ground, for tables of objects.
std::function<void(zu_tobj3d *)> boxof(int s)
{
    return [s](zu_tobj3d *o) { box(o, s); };
}
std::function<void(zu_tobj3d *)> groundof(int side, unsigned seed)
{
    return [side, seed](zu_tobj3d *o) { ground(o, side, seed); };
}

TEST_F(Scn3dToolsPinTest, SeededMeshesKeepTheirBytesThroughEveryPass)
{
    // Ground, ground on a pivot of its own with normals, and a box.
    auto load = [&]() {
        freescene();
        makescene();
        ground(newobject(0, 0, 0), 14, 5);
        zu_tobj3d *o = newobject(3.5f, -2.0f, 1.25f);
        ground(o, 9, 8);
        withnormals(o);
        box(newobject(300, 0, 0), 5);
        for (int i = 0; i < scene->nbobj3d; i++)
            zu_obj3d_makepointer(object(i), scene);
    };
    const uint64_t want[] = {0xaed047876c33034ull, 0x4b44dc1bf1afbf1ull, 0xb09167c6aa6c21ebull, 0x3312d8e768c1af7dull};
    for (size_t p = 0; p < std::size(passes); p++) {
        SCOPED_TRACE(passes[p].name);
        load();
        passes[p].run(scene);
        uint64_t h = scenehash(scene);
        EXPECT_EQ(h, want[p]) << std::hex << "0x" << h;
    }
}

// Faces that share their corners, or have none, are reworked face by face
// as they always were; a point that is no number is met.
TEST_F(Scn3dToolsPinTest, OddObjectsKeepTheirBytesThroughEveryPass)
{
    auto load = [&]() {
        freescene();
        makescene();
        zu_tobj3d *o = newobject(0, 0, 0);
        ground(o, 6, 3);
        o->face[4].firstpoint = o->face[3].firstpoint;
        o->face[4].nbpoint = o->face[3].nbpoint;
        o->face[7].nbpoint = 0;
        // Well formed, but with a corner that is no number, which edge tests
        // and distances treat in their own way. (One NaN only: two kinds
        // meeting in one sum would leave bytes that depend on its order.)
        zu_tobj3d *q = newobject(1, 1, 1);
        ground(q, 4, 4);
        q->point[3 * 7] = std::nanf("");
        for (int i = 0; i < scene->nbobj3d; i++)
            zu_obj3d_makepointer(object(i), scene);
    };
    const uint64_t want[] = {0xc9088d094b740179ull, 0x9f28eb562c0663a4ull, 0x42c192cef11e3d5ull, 0x15f3b858cb4fecedull};
    for (size_t p = 0; p < std::size(passes); p++) {
        SCOPED_TRACE(passes[p].name);
        load();
        passes[p].run(scene);
        uint64_t h = scenehash(scene);
        EXPECT_EQ(h, want[p]) << std::hex << "0x" << h;
    }
}

// Face reduction of one object alone, welded or not, on its own pivot or
// not, cut by a tenth and by a half: every choice and collapse after the
// first meets the mesh the weld left.
TEST_F(Scn3dToolsPinTest, ReductionOfOneObjectKeepsItsBytes)
{
    struct tcase {
        const char *name;
        std::function<void(zu_tobj3d *)> make;
        float pivot[3];
        bool weld;
        int percent; // faces kept
        uint64_t want;
    } cases[] = {
        {"box by a tenth", [](zu_tobj3d *o) { box(o, 7); }, {0, 0, 0}, false, 90, 0xc798c7ed6aaf9604ull},
        {"box by a half on a pivot",
         [](zu_tobj3d *o) { box(o, 6); },
         {3.5f, -2.0f, 1.25f},
         false,
         50,
         0x1e66a5a0ff815956ull},
        {"ground by a tenth", [](zu_tobj3d *o) { ground(o, 12, 11); }, {0, 0, 0}, false, 90, 0xc30273b2107c767aull},
        {"welded ground by a half",
         [](zu_tobj3d *o) { ground(o, 11, 6); },
         {-7.0f, 0.5f, 2.0f},
         true,
         50,
         0x427b1bbf09b02f9ull},
        {"welded ground to a few faces",
         [](zu_tobj3d *o) { ground(o, 8, 2); },
         {0, 0, 0},
         true,
         5,
         0xcf06ee02e8c76234ull},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        freescene();
        makescene();
        zu_tobj3d *o = newobject(c.pivot[0], c.pivot[1], c.pivot[2]);
        c.make(o);
        reduce(c.weld, c.percent);
        uint64_t h = scenehash(scene);
        EXPECT_EQ(h, c.want) << std::hex << "0x" << h;
    }
}

// Face reduction over several objects: equal scores in different objects,
// objects whose points meet across the welding size (so that collapses and
// welds in one move points of another), objects with normals and an object
// of a single face.
TEST_F(Scn3dToolsPinTest, ReductionOfSeveralObjectsKeepsItsBytes)
{
    struct tobject {
        std::function<void(zu_tobj3d *)> make;
        float pivot[3];
        bool normals;
    };
    auto triangle = [](zu_tobj3d *o) {
        zu_obj3d_insertpoint(o, 0, 0, 0);
        zu_obj3d_insertpoint(o, 5, 0, 0);
        zu_obj3d_insertpoint(o, 0, 5, 0);
        addface(o, {0, 1, 2});
    };
    struct tcase {
        const char *name;
        std::vector<tobject> objects;
        bool weld;
        int percent; // faces kept
        uint64_t want;
    } cases[] = {
        {"equal boxes apart by a tenth",
         {{boxof(5), {0, 0, 0}, false}, {boxof(5), {30, 0, 0}, false}},
         false,
         90,
         0x256cbdb58dbd416cull},
        {"equal boxes apart by a half",
         {{boxof(4), {0, 0, 0}, false}, {boxof(4), {30, 0, 0}, false}},
         true,
         50,
         0xcdfbbc3451737ba8ull},
        {"touching boxes under a ground by a half",
         {{boxof(4), {0, 0, 0}, false},
          {boxof(4), {20.004f, 0.003f, 0}, false},
          {groundof(6, 9), {0.002f, 0.001f, 20.003f}, false}},
         false,
         50,
         0xbde894eab9e7bc33ull},
        {"touching grounds with normals by a half",
         {{groundof(6, 4), {0, 0, 0}, true},
          {groundof(5, 7), {0.004f, 60.005f, 0}, true},
          {groundof(4, 1), {-0.003f, -0.002f, 0.001f}, false}},
         false,
         50,
         0x99ec2e6ed68a4fd6ull},
        {"a ground over its copy, a little apart, by a half",
         {{groundof(7, 12), {0, 0, 0}, false},
          {groundof(7, 12), {0.003f, -0.002f, 0.004f}, true},
          {groundof(7, 12), {0.001f, 0.006f, -0.002f}, false}},
         true,
         50,
         0x1f6fb45d143fa1c2ull},
        {"a lone face on a box to a few faces",
         {{triangle, {5.003f, 5.002f, 20.004f}, false}, {boxof(4), {0, 0, 0}, true}},
         true,
         5,
         0x417234f346da41cull},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        freescene();
        makescene();
        for (const tobject &t : c.objects) {
            zu_tobj3d *o = newobject(t.pivot[0], t.pivot[1], t.pivot[2]);
            t.make(o);
            if (t.normals) withnormals(o);
        }
        reduce(c.weld, c.percent);
        uint64_t h = scenehash(scene);
        EXPECT_EQ(h, c.want) << std::hex << "0x" << h;
    }
}

// Face reduction of objects with morph frames, with and without normals,
// whole or ragged: the morph points and morph normals are hashed with the
// rest.
TEST_F(Scn3dToolsPinTest, ReductionOfMorphedObjectsKeepsItsBytes)
{
    auto morphhash = [&]() {
        uint64_t h = scenehash(scene);
        for (int i = 0; i < scene->nbobj3d; i++) {
            const zu_tobj3d *o = &scene->obj3d[i];
            h = fnv(h, &o->nbmorph, sizeof o->nbmorph);
            h = fnv(h, &o->nbmorphpoint, sizeof o->nbmorphpoint);
            h = fnv(h, o->morphpoint.get(), 12 * (size_t)o->nbmorphpoint);
            h = fnv(h, &o->nbmorphnormal, sizeof o->nbmorphnormal);
            h = fnv(h, o->morphnormal.get(), 12 * (size_t)o->nbmorphnormal);
        }
        return h;
    };
    // Frames of the points moved by a seeded few units each.
    auto frames = [](zu_tobj3d *o, int count, unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::vector<std::array<float, 3>>> f((size_t)count);
        for (auto &frame : f)
            for (int p = 0; p < o->nbpoint; p++) {
                std::array<float, 3> q;
                for (int a = 0; a < 3; a++)
                    q[(size_t)a] = o->point[3 * p + a] + (float)(random() % 9) - 4.0f;
                frame.push_back(q);
            }
        return f;
    };
    struct tobject {
        std::function<void(zu_tobj3d *)> make;
        float pivot[3];
        int frames;
        bool normals, ragged;
    };
    struct tcase {
        const char *name;
        std::vector<tobject> objects;
        bool weld;
        int percent; // faces kept
        uint64_t want;
    } cases[] = {
        {"a box of two frames by a half", {{boxof(5), {0, 0, 0}, 2, false, false}}, false, 50, 0x5a528b1fb8bcaed5ull},
        {"touching grounds of three and two frames, with and without normals",
         {{groundof(6, 4), {0, 0, 0}, 3, true, false},
          {groundof(5, 7), {0.004f, 60.005f, 0}, 2, false, false},
          {boxof(4), {0.002f, -0.003f, -20.001f}, 0, true, false}},
         true,
         50,
         0x1de0f96cadc574a3ull},
        {"a ground over its copy with frames by a tenth",
         {{groundof(7, 12), {0, 0, 0}, 2, true, false}, {groundof(7, 12), {0.003f, -0.002f, 0.004f}, 3, false, false}},
         false,
         90,
         0x6417838dc5ece6c2ull},
        {"ragged frames beside whole ones",
         {{boxof(4), {0, 0, 0}, 2, true, true}, {boxof(4), {0.004f, 20.003f, 0}, 2, false, false}},
         false,
         50,
         0xda3920d7a86aa3beull},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        freescene();
        makescene();
        unsigned seed = 1;
        for (const tobject &t : c.objects) {
            zu_tobj3d *o = newobject(t.pivot[0], t.pivot[1], t.pivot[2]);
            t.make(o);
            if (t.frames > 0) setmorph(o, frames(o, t.frames, seed++));
            // One morph point short of whole frames.
            if (t.ragged) {
                void *block = o->morphpoint.get();
                zu_array_deleteblockdebug(&o->nbmorphpoint, &block, 12, o->nbmorphpoint - 1, 1, __FILE__, __LINE__);
                zu_p32set(o->morphpoint, static_cast<float *>(block));
            }
            if (t.normals) withnormals(o);
        }
        reduce(c.weld, c.percent);
        uint64_t h = morphhash();
        EXPECT_EQ(h, c.want) << std::hex << "0x" << h;
    }
}

TEST_F(Scn3dToolsPinTest, RealModelsKeepTheirBytesThroughEveryPass)
{
    struct tcase {
        const char *model;
        uint64_t want[std::size(passes)];
    } cases[] = {
        {"OBJ/spider.obj",
         {0x7c75a2ff20378decull, 0x8b2b8db165438094ull, 0x2f0bdb13dcb669bfull, 0xa2372ff6ed74478eull}},
        {"OBJ/WusonOBJ.obj",
         {0xe112a1b0562cfa11ull, 0x1ab8ecb711f448ull, 0x959f0abb0209414bull, 0x588cf23321cf2ccfull}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.model);
        zu_testassimp::tmesh m = zu_testassimp::read(c.model);
        if (!m.loaded) GTEST_SKIP() << "assimp-testmodels is not installed";
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < m.point.size(); i++) {
            lo[i % 3] = std::min(lo[i % 3], m.point[i]);
            hi[i % 3] = std::max(hi[i % 3], m.point[i]);
        }
        ptr_teng3d.weldingsize = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) * 1e-5f;
        for (size_t p = 0; p < std::size(passes); p++) {
            SCOPED_TRACE(passes[p].name);
            freescene();
            makescene();
            zu_tobj3d *o = newobject(1, -2, 3);
            for (size_t i = 0; i + 2 < m.point.size(); i += 3)
                zu_obj3d_insertpoint(o, m.point[i], m.point[i + 1], m.point[i + 2]);
            for (const std::vector<int> &f : m.face)
                addface(o, f);
            zu_obj3d_makepointer(o, scene);
            // Face reduction follows shared points: it runs on the welded model.
            if (p == 3) zu_scn3d_weld(scene);
            passes[p].run(scene);
            uint64_t h = scenehash(scene);
            EXPECT_EQ(h, c.want[p]) << std::hex << "0x" << h;
        }
    }
}

} // namespace
