// Level sweeps: a moving cylinder and a pushed sphere through the event
// boxes, the world and the actors' cylinders or posed skins, each test
// starting where the one before it left the end point.
#include "zu_testsweep.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_wex.h"
#include "zu_world3d.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zu_testsweep;

constexpr int CYLINDER = ZU_MODEL_CYLINDERCOLLISION;
constexpr int SKIN = ZU_MODEL_DYNAMICCOLLISION;

using BaseSweepTest = ZuSweepTest;

TEST_F(BaseSweepTest, NothingToMeetLeavesTheEndAndTheCentre)
{
    // A walker stands in the way but takes part in neither query: flag 0
    // tests no actor, and an id of 0 selects none.
    actor(base, "walker", CYLINDER, 0, 0, -50);
    const float s[3] = {0, -10, 0}, e[3] = {0, -10, -90};
    for (int id : {0, ACTORS}) {
        int flag = id == 0 ? 6 : 0;
        tsweep c = cylinder(base, id, s, e, 5, flag);
        EXPECT_EQ(c.hit, 0) << id;
        EXPECT_EQ(c.end[2], -90.0f);
        EXPECT_EQ(c.normal[0], 0.0f);
        EXPECT_EQ(c.normal[1], 0.0f);
        EXPECT_EQ(c.normal[2], 0.0f);
        const float centre[3] = {0, -10, -50};
        tsweep p = sphere(base, id, centre, 20, flag);
        EXPECT_EQ(p.hit, 0);
        EXPECT_EQ(p.end[0], 0.0f);
        EXPECT_EQ(p.end[1], -10.0f);
        EXPECT_EQ(p.end[2], -50.0f);
        EXPECT_EQ(p.normal[2], 0.0f);
    }
    // Without a level nothing is met and the outputs still say so.
    tsweep c = cylinder(nullptr, ACTORS, s, e, 5, 7);
    EXPECT_EQ(c.hit, 0);
    EXPECT_EQ(c.end[2], -90.0f);
    EXPECT_EQ(c.normal[1], 0.0f);
}

// The actor beyond the wall is never reached: the world shortens the
// movement before the actors are tested. One in front of the wall stops
// it at its own cylinder.
TEST_F(BaseSweepTest, TheWallHidesTheActorBehindIt)
{
    wall(world, 0, "wall", 0, 0, -50);
    relink(world);
    actor(base, "behind", CYLINDER, 0, 20, -70);
    const float s[3] = {0, 0, 0}, e[3] = {0, 0, -90};
    const float radius = 5;
    tsweep c = cylinder(base, WALL | ACTORS, s, e, radius, 7);
    EXPECT_EQ(c.hit, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 1);
    EXPECT_NEAR(c.end[2], -50 + radius, 1e-3);
    EXPECT_NEAR(c.normal[2], 1, 1e-5);

    actor(base, "front", CYLINDER, 0, 20, -30, 40, 10);
    c = cylinder(base, WALL | ACTORS, s, e, radius, 7);
    EXPECT_EQ(c.hit, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 3);
    EXPECT_EQ(ptr_teng3dcol3dinfo.actor, 1);
    EXPECT_NEAR(c.end[2], -30 + 10 + radius, 1e-3);
    EXPECT_NEAR(c.normal[2], 1, 1e-5);
    EXPECT_NEAR(ptr_teng3dcol3dinfo.posz, c.end[2], 1e-5);
    EXPECT_NEAR(ptr_teng3dcol3dinfo.normz, 1, 1e-5);

    // An id of 0 takes in no actor, and every shown object of the world
    // whatever its id: the wall stops the movement again.
    c = cylinder(base, 0, s, e, radius, 7);
    EXPECT_EQ(c.hit, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 1);
    EXPECT_NEAR(c.end[2], -50 + radius, 1e-3);
}

// A cylinder hit puts the end point radius + R from the actor's axis,
// beside the movement's closest approach (on the side it came from when it
// is aimed at the axis), and says so in the record.
TEST_F(BaseSweepTest, CylinderHitStopsAtTheSumOfTheRadii)
{
    struct tcase {
        const char *name;
        int flags; // of the model
        float s[3], e[3];
        int hit;
    };
    // The actor stands at (0, 20, -50), height 40 (up to y -20), radius 10.
    const tcase cases[] = {
        {"head-on", CYLINDER, {0, 0, 0}, {0, 0, -90}, 1},
        {"slanted", CYLINDER, {-40, 10, 0}, {30, 0, -90}, 1},
        {"from the side", CYLINDER, {-60, 0, -45}, {60, 0, -55}, 1},
        {"passing by", CYLINDER, {20, 0, 0}, {20, 0, -90}, 0},
        {"over the head", CYLINDER, {0, -40, 0}, {0, -40, -90}, 0},
        {"below the feet", CYLINDER, {0, 50, 0}, {0, 50, -90}, 0},
        {"below the feet, mirrored", CYLINDER | ZU_MODEL_MIRRORCOLCYLINDER, {0, 50, 0}, {0, 50, -90}, 1},
        {"stops short", CYLINDER, {0, 0, 0}, {0, 0, -30}, 0},
    };
    for (const tcase &t : cases) {
        zu_base_freeactor(base);
        zu_base_freemodel(base);
        zu_tactor *a = actor(base, "post", t.flags, 0, 20, -50, 40, 10);
        a->sector = 0;
        ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
        const float radius = 4;
        tsweep c = cylinder(base, ACTORS, t.s, t.e, radius, 2);
        EXPECT_EQ(c.hit, t.hit) << t.name;
        if (t.hit == 0) {
            for (int i = 0; i < 3; i++)
                EXPECT_EQ(c.end[i], t.e[i]) << t.name;
            continue;
        }
        EXPECT_EQ(ptr_teng3dcol3dinfo.type, 3) << t.name;
        EXPECT_EQ(ptr_teng3dcol3dinfo.actor, 0) << t.name;
        EXPECT_EQ(ptr_teng3dcol3dinfo.sector, 0) << t.name;
        EXPECT_NEAR(distance2d(c.end[0], c.end[2], 0, -50), 10 + radius, 1e-3) << t.name;
        // Aimed at the axis, it stays on the side it came from.
        if (t.s[0] == 0 && t.e[0] == 0) {
            EXPECT_NEAR(c.end[2], -50 + 10 + radius, 1e-3) << t.name;
        }
        float n = std::sqrt(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2]);
        EXPECT_NEAR(n, 1, 1e-5) << t.name;
        EXPECT_NEAR(c.normal[0], c.end[0] / (10 + radius), 1e-4) << t.name;
        EXPECT_NEAR(c.normal[2], (c.end[2] + 50) / (10 + radius), 1e-4) << t.name;
        EXPECT_NEAR(ptr_teng3dcol3dinfo.posx, c.end[0], 1e-5) << t.name;
        EXPECT_NEAR(ptr_teng3dcol3dinfo.normx, c.normal[0], 1e-5) << t.name;
    }
}

// Closest points that coincide (the movement along the axis itself) give
// no direction from the axis: the end point is pushed along +x, as the
// sphere is when its centre lies on the axis, instead of becoming NaN.
TEST_F(BaseSweepTest, AMovementAlongTheAxisIsPushedAlongX)
{
    actor(base, "post", CYLINDER, 0, 0, -50, 40, 10);
    // The axis runs from y 0 up to y -40; the movement shares its middle.
    const float s[3] = {0, -10, -50}, e[3] = {0, -30, -50};
    tsweep c = cylinder(base, ACTORS, s, e, 5, 2);
    EXPECT_EQ(c.hit, 1);
    EXPECT_EQ(c.end[0], 15.0f);
    EXPECT_EQ(c.end[1], -20.0f);
    EXPECT_EQ(c.end[2], -50.0f);
    EXPECT_EQ(c.normal[0], 1.0f);
    EXPECT_EQ(c.normal[1], 0.0f);

    const float centre[3] = {0, -25, -50};
    tsweep p = sphere(base, ACTORS, centre, 5, 2);
    EXPECT_EQ(p.hit, 1);
    EXPECT_EQ(p.end[0], 15.0f);
    EXPECT_EQ(p.end[1], -25.0f);
    EXPECT_EQ(p.end[2], -50.0f);
    EXPECT_EQ(p.normal[0], 1.0f);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 3);
}

// Which test an actor gets: its cylinder when the model and the query
// both have 2, else its skin when both have 4 and the model has a skin.
TEST_F(BaseSweepTest, ModelAndQueryFlagsChooseCylinderOrSkin)
{
    struct tcase {
        int model, flag, type; // type 0: no hit
    };
    const tcase cases[] = {
        {CYLINDER | SKIN, 2, 3},
        {CYLINDER | SKIN, 4, 4},
        {CYLINDER | SKIN, 6, 3},
        {CYLINDER | SKIN, 1, 0},
        {CYLINDER, 4, 0},
        {CYLINDER, 6, 3},
        {SKIN, 2, 0},
        {SKIN, 6, 4},
        {0, 6, 0},
    };
    // The skin is a box of half size 10 standing on the feet; the movement
    // crosses it and the cylinder alike.
    const float s[3] = {0, -10, 0}, e[3] = {0, -10, -90};
    for (const tcase &t : cases) {
        zu_base_freeactor(base);
        zu_base_freemodel(base);
        zu_tactor *a = actor(base, "body", t.model, 0, 0, -50, 40, 10);
        skin(base, a, {{"torso", 0, -10, 0, 10, ACTORS}});
        ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
        tsweep c = cylinder(base, ACTORS, s, e, 2, t.flag);
        EXPECT_EQ(c.hit, t.type != 0 ? 1 : 0) << t.model << " " << t.flag;
        EXPECT_EQ(ptr_teng3dcol3dinfo.type, t.type) << t.model << " " << t.flag;
        if (t.type == 4) {
            // Stopped at the box's near face (z -40), one radius short.
            EXPECT_NEAR(c.end[2], -40 + 2, 1e-3);
            EXPECT_NEAR(c.normal[2], 1, 1e-5);
            EXPECT_EQ(ptr_teng3dcol3dinfo.actor, 0);
        }
        const float centre[3] = {0, -10, -37};
        tsweep p = sphere(base, ACTORS, centre, 5, t.flag);
        EXPECT_EQ(p.hit, t.type != 0 ? 1 : 0) << "sphere " << t.model << " " << t.flag;
        EXPECT_EQ(ptr_teng3dcol3dinfo.type, t.type) << "sphere " << t.model << " " << t.flag;
        if (t.type == 4) {
            EXPECT_NEAR(p.end[2], -40 + 5, 1e-3);
        } else if (t.type == 3) {
            EXPECT_NEAR(p.end[2], -50 + 10 + 5, 1e-3);
        }
    }
}

// The skin's objects are shown for the test by the query's mask alone,
// and each gets back its own shown or hidden state afterwards.
TEST_F(BaseSweepTest, SkinObjectsKeepTheirShownState)
{
    zu_tactor *a = actor(base, "body", SKIN, 0, 0, -50, 40, 10);
    // Near to far along the movement: a shown box of another id, then a
    // hidden box of the query's id, then a shown one of the query's id.
    skin(base, a, {{"other", 0, -10, 6, 3, 8}, {"hidden", 0, -10, -2, 3, ACTORS}, {"shown", 0, -10, -8, 1, ACTORS}});
    zu_tscn3d *scene = zu_skin_getscn3d(a->model->skin.get(), 0);
    zu_tobj3d *other = zu_scn3d_getnamedobj3d(scene, "other");
    zu_tobj3d *hidden = zu_scn3d_getnamedobj3d(scene, "hidden");
    zu_tobj3d *shown = zu_scn3d_getnamedobj3d(scene, "shown");
    zu_obj3d_hide(hidden);
    const float s[3] = {0, -10, 0}, e[3] = {0, -10, -90};
    tsweep c = cylinder(base, ACTORS, s, e, 0, 4);
    EXPECT_EQ(c.hit, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 4);
    // The hidden box of the id stopped it at its near face (z -52 + 3).
    EXPECT_NEAR(c.end[2], -49, 1e-3);
    EXPECT_EQ(zu_scn3d_getobj3dindex(scene, hidden), ptr_teng3dcol3dinfo.obj3d);
    const float centre[3] = {0, -10, -47};
    tsweep p = sphere(base, ACTORS, centre, 3, 4);
    EXPECT_EQ(p.hit, 1);
    EXPECT_NEAR(p.end[2], -46, 1e-3);
    for (zu_tobj3d *o : {other, shown})
        EXPECT_EQ(zu_obj3d_ishided(o), 0) << o->name;
    EXPECT_EQ(zu_obj3d_ishided(hidden), 1);
}

// The skin is posed at its coarsest level; a skin without any level is
// passed over.
TEST_F(BaseSweepTest, SkinsArePosedAtTheirCoarsestLevel)
{
    zu_tactor *a = actor(base, "body", SKIN, 0, 0, -50, 40, 20);
    // Level 0 is a box in the way, level 2 one beside the movement's line.
    zu_model_insertskin(base, a->model.get(),
                        boxes({{"lvod0_torso", 0, -10, 0, 10, ACTORS},
                               {"lvod1_torso", 0, -10, 0, 10, ACTORS},
                               {"lvod2_torso", 12, -10, 0, 6, ACTORS}}));
    zu_model_setcolcylinder(a->model.get(), 40, 20);
    zu_tskin *skin = a->model->skin.get();
    ASSERT_NE(zu_skin_getscn3d(skin, 2), nullptr);
    const float s[3] = {0, -10, 0}, e[3] = {0, -10, -90};
    tsweep c = cylinder(base, ACTORS, s, e, 0, 4);
    EXPECT_EQ(c.hit, 0);
    EXPECT_EQ(c.end[2], -90.0f);
    const float beside[3] = {12, -10, 0}, far[3] = {12, -10, -90};
    c = cylinder(base, ACTORS, beside, far, 0, 4);
    EXPECT_EQ(c.hit, 1);
    EXPECT_NEAR(c.end[2], -44, 1e-3);

    // A skin that lost every level.
    zu_skin_freescn3d(world, skin);
    ASSERT_EQ(zu_skin_getscn3d(skin, 0), nullptr);
    c = cylinder(base, ACTORS, beside, far, 0, 4);
    EXPECT_EQ(c.hit, 0);
    EXPECT_EQ(c.end[2], -90.0f);
    const float centre[3] = {12, -10, -50};
    tsweep p = sphere(base, ACTORS, centre, 3, 4);
    EXPECT_EQ(p.hit, 0);
    EXPECT_EQ(p.end[2], -50.0f);
}

// Event boxes come first: a collision box meets the movement and names
// itself in the record, and the actor beyond it is not reached; the sphere
// pushed out of the box is tested against the actor from where it landed.
TEST_F(BaseSweepTest, EventBoxesComeFirst)
{
    zu_teventbox *trigger = zu_eventbox_new();
    zu_eventbox_enable(trigger);
    zu_eventbox_setpos(trigger, 0, 0, -20);
    zu_base_inserteventbox(base, trigger); // collision id 0: never met
    zu_teventbox *box = zu_eventbox_new();
    zu_eventbox_enable(box);
    zu_eventbox_settype(box, ZU_EVENTBOX_SPHERE);
    zu_eventbox_setradius(box, 10);
    zu_eventbox_setcollisionid(box, ACTORS);
    zu_eventbox_setpos(box, 3, -10, -40);
    zu_base_inserteventbox(base, box);
    actor(base, "behind", CYLINDER, 10, 20, -60, 40, 10);

    const float s[3] = {0, -10, 0}, e[3] = {0, -10, -90};
    tsweep c = cylinder(base, ACTORS, s, e, 5, 7);
    EXPECT_EQ(c.hit, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 2);
    EXPECT_EQ(ptr_teng3dcol3dinfo.eventbox, 1);
    EXPECT_NEAR(distance2d(c.end[0], c.end[2], 3, -40), 10 + 5, 1e-3);
    EXPECT_GT(c.end[2], -41.0f);

    // The centre starts 16.1 from the actor's axis, out of its reach of
    // 16; the box pushes it to 11.4.
    const float centre[3] = {8, -10, -44};
    tsweep p = sphere(base, ACTORS, centre, 6, 7);
    EXPECT_EQ(p.hit, 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 3);
    EXPECT_EQ(ptr_teng3dcol3dinfo.actor, 0);
    EXPECT_EQ(ptr_teng3dcol3dinfo.eventbox, 1);
    EXPECT_NEAR(distance2d(p.end[0], p.end[2], 10, -60), 16, 1e-3);
}

// Through the sector's object index and every object's face index, a
// sweep finds what a test of every triangle of the room finds.
TEST_F(BaseSweepTest, OctreeSweepEqualsEveryTriangle)
{
    std::mt19937 rng(55);
    std::uniform_real_distribution<float> place(-80, 80), size(4, 25);
    for (int i = 0; i < 24; i++) {
        std::string name = "piece" + std::to_string(i);
        if (i % 3 == 2)
            block(world, 0, name.c_str(), place(rng), place(rng), place(rng), size(rng));
        else
            wall(world, 0, name.c_str(), place(rng), place(rng), place(rng), size(rng), (i % 2) * 2);
    }
    relink(world);
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, 0)->scene.get();

    struct tvec {
        float x, y, z;
    };
    auto sub = [](tvec a, tvec b) { return tvec{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](tvec a, tvec b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto cross = [](tvec a, tvec b) {
        return tvec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto unit = [&](tvec a) {
        float l = std::sqrt(dot(a, a));
        return l == 0 ? a : tvec{a.x / l, a.y / l, a.z / l};
    };
    auto segdist = [&](tvec p, tvec a, tvec b) {
        tvec d = sub(b, a);
        float t = dot(sub(p, a), d) / dot(d, d);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        tvec q = {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
        return std::sqrt(dot(sub(p, q), sub(p, q)));
    };
    // Every fan triangle of every selected face, in no particular order:
    // the earliest crossing of its plane that lies inside it, or (a side
    // test failing on the third edge only) within the radius of its edges;
    // one-sided faces count from the front.
    auto side = [&](tvec s, tvec v, tvec w, tvec i) {
        float d = dot(cross(sub(v, s), sub(w, v)), sub(i, s));
        return d > 0 ? 1 : d < 0 ? 2 : 0;
    };
    auto brute = [&](tvec s, tvec e, float r, tvec &end) {
        float best = 2;
        tvec normal = {0, 0, 0};
        for (int k = 0; k < zu_scn3d_getnbobj3d(scene); k++) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, k);
            if ((o->collisionid & WALL) == 0) continue;
            for (int f = 0; f < o->nbface; f++) {
                const tobj3dface &face = o->face[f];
                bool twosided = (face.flags & zu_obj3dface_flagtwosided) != 0;
                auto at = [&](int c) {
                    const float *p = o->point.get() + 3 * o->pointface[face.firstpoint + c].point;
                    return tvec{p[0] + o->pos[0], p[1] + o->pos[1], p[2] + o->pos[2]};
                };
                for (int c = 0; c + 2 < face.nbpoint; c++) {
                    tvec a = at(0), b = at(c + 1), d = at(c + 2);
                    tvec n = unit(cross(sub(b, a), sub(d, b)));
                    if (!twosided && !(dot(n, sub(s, a)) > 0)) continue;
                    float den = dot(n, sub(e, s));
                    if (den == 0) continue;
                    float t = -dot(n, sub(s, a)) / den;
                    if (!(t >= 0 && t <= 1) || !(t < best)) continue;
                    tvec i = {s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.z + (e.z - s.z) * t};
                    int bits = side(s, a, b, i) | side(s, b, d, i);
                    if (bits == 3) continue;
                    bits |= side(s, d, a, i);
                    if (bits != 1 && bits != 2 &&
                        !(r > 0 && ((c == 0 && segdist(i, a, b) < r) || segdist(i, b, d) < r || segdist(i, d, a) < r)))
                        continue;
                    best = t;
                    end = i;
                    normal = twosided ? unit(sub(s, i)) : n;
                }
            }
        }
        if (best > 1) return false;
        end = {end.x + normal.x * r, end.y + normal.y * r, end.z + normal.z * r};
        return true;
    };
    std::uniform_real_distribution<float> inroom(-95, 95);
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; i++) {
        tvec s = {inroom(rng), inroom(rng), inroom(rng)}, e = {inroom(rng), inroom(rng), inroom(rng)};
        float r = (i % 2) ? 3.0f : 0.0f;
        tvec want = e;
        bool expect = brute(s, e, r, want);
        const float from[3] = {s.x, s.y, s.z}, to[3] = {e.x, e.y, e.z};
        tsweep c = cylinder(base, WALL, from, to, r, 1);
        ASSERT_EQ(c.hit, expect ? 1 : 0) << "segment " << i;
        EXPECT_NEAR(c.end[0], want.x, 2e-2) << "segment " << i;
        EXPECT_NEAR(c.end[1], want.y, 2e-2) << "segment " << i;
        EXPECT_NEAR(c.end[2], want.z, 2e-2) << "segment " << i;
        (expect ? hits : misses)++;
    }
    // Both kinds of answer were put to the test.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
}

// The script forms read the query and write the end point (or centre)
// and the normal back into arguments 6 to 11; a null level is an error.
TEST_F(BaseSweepTest, ScriptFormsWriteTheEndAndNormalBack)
{
    // The script machine's own blocks come and go with its runs, and a
    // refused handle's report keeps console lines.
    counted = false;
    actor(base, "post", CYLINDER, 0, 20, -50, 40, 10);
    auto call = [&](const char *op, zu_tbase *level, float endz) {
        zu_twex *c = zu_testcall("s", op,
                                 {zu_testpointer(level), zu_testint(ACTORS), zu_testfloat(0), zu_testfloat(0),
                                  zu_testfloat(endz == 0 ? -42 : 0), zu_testfloat(4), zu_testregister('f', 1),
                                  zu_testregister('f', 2), zu_testregister('f', 3), zu_testregister('f', 4),
                                  zu_testregister('f', 5), zu_testregister('f', 6), zu_testint(2)});
        zu_base_ginstall(c);
        zu_wex_setvariablefloat(ZU_WEX_REGISTERF(1), 0);
        zu_wex_setvariablefloat(ZU_WEX_REGISTERF(2), 0);
        zu_wex_setvariablefloat(ZU_WEX_REGISTERF(3), endz);
        zu_wex_setvariablefloat(ZU_WEX_REGISTERF(6), 7);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
        return (int)zu_testregistervalue(0);
    };
    EXPECT_EQ(call("zu_base_testcol3dcylinder", base, -90), 1);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(3)), -50 + 10 + 4, 1e-3);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(6)), 1, 1e-5);
    // The sphere at (0, 0, -42) inside the post: its centre comes out.
    EXPECT_EQ(call("zu_base_testcol3dsphere", base, 0), 1);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(3)), -50 + 10 + 4, 1e-3);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(6)), 1, 1e-5);

    EXPECT_EQ(call("zu_base_testcol3dcylinder", nullptr, -90), 0);
}

} // namespace
