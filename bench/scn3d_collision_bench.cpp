// Scene collision queries against a terrain of 101,250 triangles: 25
// objects of 4,050 triangles each, every object with its face octree.
// Radius-0 cylinders (movements from 30 units above the ground to 30 below
// it, of random slant; query 0) and spheres of radius 1.5 touching the
// ground (query 1), side by side:
// - CollisionEngine: the src forms through the face octrees;
// - CollisionEngineNoOctree: the same without the face octrees (each object whose
//   bounding sphere the query reaches has every face tested);
// - CollisionBullet (Debian libbullet-dev): ray tests and sphere contact tests of a
//   btCollisionWorld holding one btBvhTriangleMeshShape of the same
//   triangles;
// - CollisionBruteForce: one loop over every triangle (a float segment crossing, or
//   the distance to the closest point), no culling at all; it runs the
//   first 512 queries only, its time per query is what compares.
// Counter us/query is the CPU time per query. Before timing the two engine
// runs compare their answers with Bullet's: hits counts the queries the
// engine found a hit for, bullethits Bullet's, differ those where they
// disagree (rays: hit or not, or contacts more than 1e-3 apart; spheres:
// hit or not; Bullet's contact margin takes a few grazing spheres).
// Goal: Engine at most 2.0x Bullet and at least 10x faster than BruteForce.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include "zu_bench.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_scn3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

const int tiles = 5;      // objects per side
const int side = 46;      // points per side of an object
const float cell = 2.0f;  // between points
const int nbquery = 4096; // of each kind
const int nbbrute = 512;  // queries the brute-force loop runs
const float sphereradius = 1.5f;

float height(float x, float z)
{
    return 6.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f) + 2.0f * std::sin(x * 0.31f + z * 0.23f);
}

using tv = std::array<float, 3>;

struct tquery {
    tv s, e; // movement, or centre in s
};

// The triangles in scene space, three corners each, and the queries.
struct tterrain {
    std::vector<tv> corner;
    std::vector<tquery> rays, spheres;
};

float origin() { return -0.5f * (float)tiles * (float)(side - 1) * cell; }

const tterrain &terrain()
{
    static tterrain t;
    if (!t.corner.empty()) return t;
    int n = tiles * (side - 1);
    auto at = [](int i, int j) {
        float x = origin() + (float)i * cell, z = origin() + (float)j * cell;
        return tv{x, height(x, z), z};
    };
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // Both triangles of a cell face +y.
            tv p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
            for (const tv &p : {p00, p01, p11, p00, p11, p10})
                t.corner.push_back(p);
        }
    std::mt19937 random(2026);
    float span = (float)n * cell * 0.45f;
    std::uniform_real_distribution<float> place(-span, span), slant(-20.0f, 20.0f), lift(0.2f, 1.4f);
    for (int q = 0; q < nbquery; q++) {
        float x = place(random), z = place(random), dx = slant(random), dz = slant(random);
        t.rays.push_back({{x, height(x, z) + 30.0f, z}, {x + dx, height(x + dx, z + dz) - 30.0f, z + dz}});
        float cx = place(random), cz = place(random);
        t.spheres.push_back({{cx, height(cx, cz) + lift(random), cz}, {}});
    }
    return t;
}

// The engine's scene: one object per tile, pivot at the tile's centre,
// faces as the terrain's triangles in the same order per tile.
struct tboxes {
    zu_tobj3d *object;
    std::vector<std::array<float, 6>> box; // lo, hi in scene space
};

void *insertface(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                 int mode)
{
    const tboxes &t = *static_cast<tboxes *>(user);
    if (radius == nullptr) return nullptr;
    const float c[3] = {cx, cy, cz};
    int n = (int)t.box.size();
    if (mode == zu_octree_callbackparamnode) {
        for (int k = *id < 0 ? 0 : *id; k < n; k++) {
            const auto &b = t.box[(size_t)k];
            float e0 = std::max(std::fabs(b[0] - c[0]), std::fabs(b[3] - c[0]));
            if (e0 > *sx) continue;
            float e1 = std::max(std::fabs(b[1] - c[1]), std::fabs(b[4] - c[1]));
            if (e1 > *sy) continue;
            float e2 = std::max(std::fabs(b[2] - c[2]), std::fabs(b[5] - c[2]));
            if (e2 > *sz) continue;
            *sx = e0, *sy = e1, *sz = e2;
            *radius = std::sqrt(e0 * e0 + e1 * e1 + e2 * e2);
            *id = k;
            return &t.object->face[k];
        }
        return nullptr;
    }
    if (*id < 0 || *id >= n) return nullptr;
    const auto &b = t.box[(size_t)*id];
    float v[3];
    for (int a = 0; a < 3; a++)
        v[a] = mode == zu_octree_callbackparamposition ? (b[a] + b[a + 3]) * 0.5f : (b[a + 3] - b[a]) * 0.5f;
    *sx = v[0], *sy = v[1], *sz = v[2];
    if (mode == zu_octree_callbackparamsize) *radius = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return &t.object->face[*id];
}

zu_tscn3d *makescene(bool octrees)
{
    zu_tscn3d *scene = zu_scn3d_new();
    float tile = (float)(side - 1) * cell;
    for (int ti = 0; ti < tiles; ti++)
        for (int tj = 0; tj < tiles; tj++) {
            float x0 = origin() + (float)ti * tile, z0 = origin() + (float)tj * tile;
            float px = x0 + tile * 0.5f, pz = z0 + tile * 0.5f;
            zu_scn3d_insertobj3d(scene, "tile", px, 0, pz);
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
            for (int i = 0; i < side; i++)
                for (int j = 0; j < side; j++) {
                    float x = x0 + (float)i * cell, z = z0 + (float)j * cell;
                    zu_obj3d_insertpoint(o, x - px, height(x, z), z - pz);
                }
            auto index = [](int i, int j) { return i * side + j; };
            for (int i = 0; i + 1 < side; i++)
                for (int j = 0; j + 1 < side; j++) {
                    zu_obj3d_insertface(o, index(i, j), index(i, j + 1), index(i + 1, j + 1));
                    zu_obj3d_insertface(o, index(i, j), index(i + 1, j + 1), index(i + 1, j));
                }
            zu_obj3d_makesphere(o);
        }
    for (int k = 0; k < zu_scn3d_getnbobj3d(scene); k++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, k);
        zu_obj3d_makepointer(o, scene);
        if (!octrees) continue;
        tboxes t{o, {}};
        for (int f = 0; f < o->nbface; f++) {
            std::array<float, 6> b = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
            for (int c = 0; c < 3; c++) {
                const float *p = o->point.get() + 3 * o->pointface[o->face[f].firstpoint + c].point;
                for (int a = 0; a < 3; a++)
                    b[(size_t)a] = std::min(b[(size_t)a], p[a] + o->pos[a]),
                    b[(size_t)a + 3] = std::max(b[(size_t)a + 3], p[a] + o->pos[a]);
            }
            t.box.push_back(b);
        }
        zu_toctree *tree =
            zu_octree_new(o->pos[0] + o->spherepos[0], o->pos[1] + o->spherepos[1], o->pos[2] + o->spherepos[2],
                          o->size[0], o->size[1], o->size[2], 1.0f, insertface, &t);
        if (tree == nullptr) continue;
        o->octree = *tree;
        zu_mem_dealloc(tree);
        zu_obj3d_makepointer(o, scene);
    }
    return scene;
}

// Bullet's world over the same triangles, built once.
struct tbullet {
    btTriangleMesh mesh{true, false};
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject ground, ball;
    btSphereShape sphere{sphereradius};
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    tbullet()
    {
        const tterrain &t = terrain();
        for (size_t k = 0; k < t.corner.size(); k += 3) {
            auto v = [&](size_t i) { return btVector3(t.corner[i][0], t.corner[i][1], t.corner[i][2]); };
            mesh.addTriangle(v(k), v(k + 1), v(k + 2));
        }
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        ground.setCollisionShape(shape.get());
        world.addCollisionObject(&ground);
        ball.setCollisionShape(&sphere);
    }
};

tbullet &bullet()
{
    static tbullet b;
    return b;
}

struct tcount : btCollisionWorld::ContactResultCallback {
    int contacts = 0;
    btScalar addSingleResult(btManifoldPoint &, const btCollisionObjectWrapper *, int, int,
                             const btCollisionObjectWrapper *, int, int) override
    {
        contacts++;
        return 0;
    }
};

bool bulletray(const tquery &q, tv *hit)
{
    btVector3 from(q.s[0], q.s[1], q.s[2]), to(q.e[0], q.e[1], q.e[2]);
    btCollisionWorld::ClosestRayResultCallback r(from, to);
    bullet().world.rayTest(from, to, r);
    if (hit != nullptr && r.hasHit()) *hit = {r.m_hitPointWorld.x(), r.m_hitPointWorld.y(), r.m_hitPointWorld.z()};
    return r.hasHit();
}

bool bulletsphere(const tquery &q)
{
    tbullet &b = bullet();
    btTransform place;
    place.setIdentity();
    place.setOrigin(btVector3(q.s[0], q.s[1], q.s[2]));
    b.ball.setWorldTransform(place);
    tcount c;
    b.world.contactTest(&b.ball, c);
    return c.contacts > 0;
}

bool engineray(zu_tscn3d *scene, const tquery &q, tv *hit)
{
    float x = q.e[0], y = q.e[1], z = q.e[2], nx, ny, nz;
    int object = -1, face = -1;
    int r = zu_scn3d_testcol3dcylindersrc(scene, 0, q.s[0], q.s[1], q.s[2], 0.0f, &x, &y, &z, &object, &face, &nx, &ny,
                                          &nz);
    if (hit != nullptr) *hit = {x, y, z};
    return r != 0;
}

bool enginesphere(zu_tscn3d *scene, const tquery &q)
{
    float x, y, z, nx, ny, nz;
    int object = -1, face = -1;
    return zu_scn3d_testcol3dspheresrc(scene, 0, q.s[0], q.s[1], q.s[2], sphereradius, &x, &y, &z, &object, &face, &nx,
                                       &ny, &nz) != 0;
}

// The brute-force loop: every triangle, float arithmetic.
inline tv sub(tv a, tv b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline float dot(tv a, tv b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline tv cross(tv a, tv b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

bool bruteray(const tquery &q)
{
    const tterrain &t = terrain();
    tv d = sub(q.e, q.s);
    float best = 2.0f;
    for (size_t k = 0; k < t.corner.size(); k += 3) {
        tv e1 = sub(t.corner[k + 1], t.corner[k]), e2 = sub(t.corner[k + 2], t.corner[k]);
        tv p = cross(d, e2);
        float det = dot(e1, p);
        if (det == 0.0f) continue;
        float inv = 1.0f / det;
        tv o = sub(q.s, t.corner[k]);
        float u = dot(o, p) * inv;
        if (u < 0.0f || u > 1.0f) continue;
        tv w = cross(o, e1);
        float v = dot(d, w) * inv;
        if (v < 0.0f || u + v > 1.0f) continue;
        float s = dot(e2, w) * inv;
        if (s >= 0.0f && s <= best) best = s;
    }
    return best <= 1.0f;
}

// Squared distance from p to the closest point of triangle a, b, c.
float closest2(tv p, tv a, tv b, tv c)
{
    tv ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    float d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto len2 = [&](tv q) {
        tv d = sub(p, q);
        return dot(d, d);
    };
    auto mix = [](tv o, tv e, float s) { return tv{o[0] + e[0] * s, o[1] + e[1] * s, o[2] + e[2] * s}; };
    if (d1 <= 0.0f && d2 <= 0.0f) return len2(a);
    tv bp = sub(p, b);
    float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return len2(b);
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return len2(mix(a, ab, d1 / (d1 - d3)));
    tv cp = sub(p, c);
    float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return len2(c);
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return len2(mix(a, ac, d2 / (d2 - d6)));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return len2(mix(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    float den = 1.0f / (va + vb + vc);
    return len2(mix(mix(a, ab, vb * den), ac, vc * den));
}

bool brutesphere(const tquery &q)
{
    const tterrain &t = terrain();
    bool hit = false;
    for (size_t k = 0; k < t.corner.size(); k += 3)
        if (closest2(q.s, t.corner[k], t.corner[k + 1], t.corner[k + 2]) < sphereradius * sphereradius) hit = true;
    return hit;
}

void perquery(benchmark::State &state, int n)
{
    state.counters["us/query"] = benchmark::Counter((double)state.iterations() * n / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const std::vector<tquery> &queries(int kind) { return kind == 0 ? terrain().rays : terrain().spheres; }

void engine(benchmark::State &state, bool octrees)
{
    zu_benchengine engine{0x4000000};
    zu_tscn3d *scene = makescene(octrees);
    int kind = (int)state.range(0);
    const auto &list = queries(kind);
    {
        int hits = 0, bullethits = 0, differ = 0;
        for (const tquery &q : list) {
            tv a{}, b{};
            bool mine = kind == 0 ? engineray(scene, q, &a) : enginesphere(scene, q);
            bool theirs = kind == 0 ? bulletray(q, &b) : bulletsphere(q);
            hits += mine, bullethits += theirs;
            bool far = mine && theirs && kind == 0 &&
                       std::sqrt(dot(sub(a, b), sub(a, b))) > 1e-3f * std::max(1.0f, std::fabs(a[1]));
            differ += (mine != theirs || far) ? 1 : 0;
        }
        state.counters["hits"] = hits;
        state.counters["bullethits"] = bullethits;
        state.counters["differ"] = differ;
    }
    for (auto _ : state)
        for (const tquery &q : list)
            benchmark::DoNotOptimize(kind == 0 ? engineray(scene, q, nullptr) : enginesphere(scene, q));
    perquery(state, (int)list.size());
    zu_scn3d_free(scene);
}

void BM_CollisionEngine(benchmark::State &state) { engine(state, true); }
void BM_CollisionEngineNoOctree(benchmark::State &state) { engine(state, false); }

void BM_CollisionBullet(benchmark::State &state)
{
    int kind = (int)state.range(0);
    const auto &list = queries(kind);
    bullet();
    for (auto _ : state)
        for (const tquery &q : list)
            benchmark::DoNotOptimize(kind == 0 ? bulletray(q, nullptr) : bulletsphere(q));
    perquery(state, (int)list.size());
}

void BM_CollisionBruteForce(benchmark::State &state)
{
    int kind = (int)state.range(0), hits = 0;
    const auto &list = queries(kind);
    for (auto _ : state) {
        hits = 0;
        for (int k = 0; k < nbbrute; k++)
            hits += kind == 0 ? bruteray(list[(size_t)k]) : brutesphere(list[(size_t)k]);
    }
    state.counters["hits/512"] = hits;
    perquery(state, nbbrute);
}

} // namespace

BENCHMARK(BM_CollisionEngine)->Arg(0)->Arg(1)->ArgName("sphere")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionEngineNoOctree)->Arg(0)->Arg(1)->ArgName("sphere")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionBullet)->Arg(0)->Arg(1)->ArgName("sphere")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionBruteForce)->Arg(0)->Arg(1)->ArgName("sphere")->Unit(benchmark::kMillisecond);
