// Level sweeps through a level like the demo's: two rooms of side 400
// joined by a door (floor, ceiling, walls, two pillars and a crate each,
// the door's walls), 16 collision event boxes and 64 actors whose
// cylinders (height 72, radius 16) take part. Movements of 10 to 200 units
// at random heights between the floor and the ceiling, with a radius of
// 10 (sphere) or 0, all kinds of obstacle (flag 7), side by side:
// - SweepEngine: zu_base_testcol3dcylinder of the level;
// - SweepBullet (Debian libbullet-dev): a btCollisionWorld holding one
//   btBvhTriangleMeshShape of the rooms' triangles, a btCapsuleShape per
//   actor and a btBoxShape per event box; convexSweepTest with a sphere of
//   the same radius, or rayTest for radius 0, closest hit.
// Before timing, the engine's run counts the movements it found a hit for
// (hits) beside Bullet's (bullethits): the two answer the same question
// with different shapes at the edges (a cylinder's flat ends against a
// capsule's round ones), so the counts agree closely, not exactly.
// Counter us/sweep is the CPU time per movement. Goal: the engine at most
// 2x Bullet per sweep.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include "zu_actor.h"
#include "zu_array.h"
#include "zu_base.h"
#include "zu_bench.h"
#include "zu_eventbox.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_world3d.h"

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float ROOMHALF = 200.0f;
constexpr float FLOORY = 100.0f;
constexpr int NBACTOR = 64;
constexpr int NBBOX = 16;
constexpr int NBSWEEP = 4096;
constexpr int ID = 1;
constexpr float ACTORHEIGHT = 72.0f, ACTORRADIUS = 16.0f;

using tv = std::array<float, 3>;

// The rooms' triangles (three corners each) as the engine's world holds
// them, the actors' feet, the boxes' centres and half sizes, and the
// movements.
struct tlevel {
    std::vector<tv> corner;
    std::vector<tv> actor;
    std::vector<std::array<float, 6>> box;
    std::vector<std::array<tv, 2>> sweep;
};

tlevel &level()
{
    static tlevel l;
    return l;
}

// A flat two-sided quad of half sizes hu, hv in the plane facing axis.
void quad(zu_tscn3d *scene, const char *name, float x, float y, float z, float hu, float hv, int axis, bool solid)
{
    zu_scn3d_insertobj3d(scene, name, x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<tv> p;
    for (const auto &k : c) {
        float u = k[0] * hu, v = k[1] * hv;
        tv q = axis == 0 ? tv{0, v, u} : axis == 1 ? tv{u, 0, v} : tv{u, v, 0};
        zu_obj3d_insertpoint(o, q[0], q[1], q[2]);
        p.push_back({q[0] + x, q[1] + y, q[2] + z});
    }
    zu_obj3d_insertface(o, 0, 1, 2);
    tobj3dpointface *pf = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
    pf->point = 3;
    o->face[0].nbpoint = 4;
    o->face[0].flags = zu_obj3dface_flagtwosided;
    o->face[0].rendermode[0] = ZU_RENDER_FLAT;
    zu_obj3d_makesphere(o);
    if (!solid) return;
    zu_obj3d_setcollisionid(o, ID);
    for (int t : {0, 1})
        for (int k : {0, t + 1, t + 2})
            level().corner.push_back(p[(size_t)k]);
}

// A closed box, faces outward (one-sided).
void cube(zu_tscn3d *scene, const char *name, float x, float y, float z, tv h, bool solid)
{
    zu_scn3d_insertobj3d(scene, name, x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    std::vector<tv> p;
    for (int k = 0; k < 8; k++) {
        tv q = {(k & 1) ? h[0] : -h[0], (k & 2) ? h[1] : -h[1], (k & 4) ? h[2] : -h[2]};
        zu_obj3d_insertpoint(o, q[0], q[1], q[2]);
        p.push_back({q[0] + x, q[1] + y, q[2] + z});
    }
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto &f : faces) {
        zu_obj3d_insertface(o, f[0], f[1], f[2]);
        tobj3dpointface *pf = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
        pf->point = f[3];
        o->face[o->nbface - 1].nbpoint = 4;
        o->face[o->nbface - 1].rendermode[0] = ZU_RENDER_FLAT;
        if (!solid) continue;
        for (int t : {0, 1})
            for (int k : {0, t + 1, t + 2})
                level().corner.push_back(p[(size_t)f[k]]);
    }
    zu_obj3d_makesphere(o);
    if (solid)
        zu_obj3d_setcollisionid(o, ID);
    else
        zu_obj3d_hide(o);
}

int objectindex(zu_tscn3d *scene, const char *name)
{
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, name);
    return o == nullptr ? -1 : zu_scn3d_getobj3dindex(scene, o);
}

zu_tworld3d *makeworld()
{
    level().corner.clear();
    zu_tworld3d *world = zu_world3d_new("sweep");
    for (int k = 0; k < 2; k++) {
        float cz = -400.0f * (float)k;
        std::string name = "sector_" + std::to_string(k);
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, name.c_str());
        cube(scene, name.c_str(), 0, 0, cz, {ROOMHALF, ROOMHALF, ROOMHALF}, false);
        quad(scene, "floor", 0, FLOORY, cz, ROOMHALF, ROOMHALF, 1, true);
        quad(scene, "ceiling", 0, -ROOMHALF + 1, cz, ROOMHALF, ROOMHALF, 1, true);
        quad(scene, "wall_left", -ROOMHALF + 1, 0, cz, ROOMHALF, ROOMHALF, 0, true);
        quad(scene, "wall_right", ROOMHALF - 1, 0, cz, ROOMHALF, ROOMHALF, 0, true);
        float back = k == 0 ? cz + ROOMHALF - 1 : cz - ROOMHALF + 1;
        quad(scene, "wall_back", 0, 0, back, ROOMHALF, ROOMHALF, 2, true);
        cube(scene, "pillar_a", -110, FLOORY - 60, cz - 90, {20, 60, 20}, true);
        cube(scene, "pillar_b", 110, FLOORY - 60, cz + 90, {20, 60, 20}, true);
        cube(scene, "crate", k == 0 ? 60.0f : -60.0f, FLOORY - 15, cz - 40, {15, 15, 15}, true);
        float door = -ROOMHALF;
        quad(scene, k == 0 ? "portal_0_1" : "portal_1_0", 0, FLOORY - 50, door, 40, 50, 2, false);
        float side = k == 0 ? 1.0f : -1.0f;
        quad(scene, "wall_door_left", -120, 0, door + side, 80, ROOMHALF, 2, true);
        quad(scene, "wall_door_right", 120, 0, door + side, 80, ROOMHALF, 2, true);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
        for (int i = 1; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_scn3d_linkobj3d(scene, i, 0);
        zu_scn3d_check(scene);
        zu_world3d_insertsector(world, scene);
    }
    zu_world3d_insertoctree(world);
    for (int k = 0; k < 2; k++) {
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, k);
        zu_world3d_linksector(s, 1 - k, objectindex(s->scene.get(), k == 0 ? "portal_0_1" : "portal_1_0"));
    }
    return world;
}

// The actors stand on the floor in a loose grid of both rooms, the boxes
// float at random; the movements start anywhere inside the rooms.
void place()
{
    tlevel &l = level();
    if (!l.sweep.empty()) return;
    std::mt19937 random(55);
    std::uniform_real_distribution<float> x(-180, 180), z(-580, 180), y(-190, 95), length(10, 200), unit(-1, 1);
    for (int i = 0; i < NBACTOR; i++)
        l.actor.push_back(
            {-175.0f + 50.0f * (float)(i % 8), FLOORY, 175.0f - 95.0f * (float)(i / 8) + unit(random) * 10});
    for (int i = 0; i < NBBOX; i++)
        l.box.push_back({x(random), y(random), z(random), 12, 12, 12});
    for (int i = 0; i < NBSWEEP; i++) {
        tv s = {x(random), y(random), z(random)}, d = {unit(random), unit(random) * 0.3f, unit(random)};
        float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), k = length(random) / (n > 0 ? n : 1);
        l.sweep.push_back({s, tv{s[0] + d[0] * k, s[1] + d[1] * k, s[2] + d[2] * k}});
    }
}

zu_tbase *makebase()
{
    place();
    zu_tbase *base = zu_base_new();
    zu_base_insertworld3d(base, makeworld());
    zu_base_insertmodel(base, "walker");
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    model->flags = ZU_MODEL_CYLINDERCOLLISION;
    zu_model_setcolcylinder(model, ACTORHEIGHT, ACTORRADIUS);
    for (int i = 0; i < NBACTOR; i++) {
        const tv &p = level().actor[(size_t)i];
        zu_base_insertactor(base, ("walker" + std::to_string(i)).c_str(), 0, p[0], p[1], p[2], 0, 0, 0);
        zu_tactor *a = zu_base_getindexedactor(base, i);
        zu_actor_start(a);
        a->colid = ID;
    }
    for (const auto &b : level().box) {
        zu_teventbox *box = zu_eventbox_new();
        zu_eventbox_enable(box);
        zu_eventbox_setcollisionid(box, ID);
        zu_eventbox_setsize(box, b[3], b[4], b[5]);
        zu_eventbox_setpos(box, b[0], b[1], b[2]);
        zu_base_inserteventbox(base, box);
    }
    return base;
}

bool enginesweep(zu_tbase *base, const std::array<tv, 2> &m, float radius)
{
    float x = m[1][0], y = m[1][1], z = m[1][2], nx, ny, nz;
    return zu_base_testcol3dcylinder(base, ID, m[0][0], m[0][1], m[0][2], radius, &x, &y, &z, &nx, &ny, &nz, 7) != 0;
}

// Bullet's world over the same obstacles, built once.
struct tbullet {
    btTriangleMesh mesh{true, false};
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCapsuleShape capsule{ACTORRADIUS, ACTORHEIGHT - 2 * ACTORRADIUS};
    btSphereShape ball{10.0f};
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    void add(btCollisionShape *shape, btVector3 at)
    {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        btTransform t;
        t.setIdentity();
        t.setOrigin(at);
        o->setWorldTransform(t);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    tbullet()
    {
        // The triangles come from the engine's world as it is built; a
        // run of the engine's benchmark has built it already.
        if (level().corner.empty()) {
            zu_benchengine engine{0x4000000};
            zu_world3d_free(makeworld());
        }
        place();
        const tlevel &l = level();
        for (size_t k = 0; k < l.corner.size(); k += 3) {
            auto v = [&](size_t i) { return btVector3(l.corner[i][0], l.corner[i][1], l.corner[i][2]); };
            mesh.addTriangle(v(k), v(k + 1), v(k + 2));
        }
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        add(shape.get(), btVector3(0, 0, 0));
        // The capsule's axis is y; its middle half the height above the feet.
        for (const tv &a : l.actor)
            add(&capsule, btVector3(a[0], a[1] - ACTORHEIGHT * 0.5f, a[2]));
        for (const auto &b : l.box) {
            boxes.push_back(std::make_unique<btBoxShape>(btVector3(b[3], b[4], b[5])));
            add(boxes.back().get(), btVector3(b[0], b[1], b[2]));
        }
        world.updateAabbs();
    }
};

tbullet &bullet()
{
    static tbullet b;
    return b;
}

bool bulletsweep(const std::array<tv, 2> &m, float radius)
{
    tbullet &b = bullet();
    btVector3 from(m[0][0], m[0][1], m[0][2]), to(m[1][0], m[1][1], m[1][2]);
    if (radius == 0.0f) {
        btCollisionWorld::ClosestRayResultCallback r(from, to);
        b.world.rayTest(from, to, r);
        return r.hasHit();
    }
    btTransform t0, t1;
    t0.setIdentity();
    t1.setIdentity();
    t0.setOrigin(from);
    t1.setOrigin(to);
    btCollisionWorld::ClosestConvexResultCallback r(from, to);
    b.world.convexSweepTest(&b.ball, t0, t1, r);
    return r.hasHit();
}

void persweep(benchmark::State &state)
{
    state.counters["us/sweep"] = benchmark::Counter((double)state.iterations() * NBSWEEP / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SweepEngine(benchmark::State &state)
{
    zu_benchengine engine{0x4000000};
    zu_tbase *base = makebase();
    bullet();
    float radius = state.range(0) != 0 ? 10.0f : 0.0f;
    int hits = 0, bullethits = 0;
    for (const auto &m : level().sweep) {
        hits += enginesweep(base, m, radius);
        bullethits += bulletsweep(m, radius);
    }
    state.counters["hits"] = hits;
    state.counters["bullethits"] = bullethits;
    for (auto _ : state)
        for (const auto &m : level().sweep)
            benchmark::DoNotOptimize(enginesweep(base, m, radius));
    persweep(state);
    zu_base_free(base);
}

void BM_SweepBullet(benchmark::State &state)
{
    float radius = state.range(0) != 0 ? 10.0f : 0.0f;
    bullet();
    for (auto _ : state)
        for (const auto &m : level().sweep)
            benchmark::DoNotOptimize(bulletsweep(m, radius));
    persweep(state);
}

} // namespace

BENCHMARK(BM_SweepEngine)->Arg(1)->Arg(0)->ArgName("sphere")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepBullet)->Arg(1)->Arg(0)->ArgName("sphere")->Unit(benchmark::kMillisecond);
