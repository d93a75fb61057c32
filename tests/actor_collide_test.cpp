// Actor collision and sight: the 2D test that slides an actor out of
// walls and finds its floor, the 3D sweep, the push between two actors,
// the passing test, the skin and event-box tests, the sight test between
// actors, the collision accessors and their script forms.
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
#include <string>

namespace {

using namespace zu_testsweep;

constexpr int CYLINDER = ZU_MODEL_CYLINDERCOLLISION;
constexpr int SKIN = ZU_MODEL_DYNAMICCOLLISION;

// The room (y from -100 to 100) with a floor slab whose top lies at y 50
// and a wall across -z at z -50; the base stands for the installed one.
class ActorCollideTest : public ZuSweepTest {
  protected:
    zu_tbase *previous = nullptr;
    void SetUp() override
    {
        ZuSweepTest::SetUp();
        block(world, 0, "floor", 0, 90, 0, 40);
        wall(world, 0, "wall", 0, 0, -50);
        relink(world);
        previous = main_tbase;
        main_tbase = base;
    }
    void TearDown() override
    {
        main_tbase = previous;
        ZuSweepTest::TearDown();
    }
    // The controllers' defaults: height offset -80, radii 10 and 40.
    static int col2d(zu_tactor *a) { return zu_actor_testcol2d(a, a->colid | WALL, -80, 10, 40); }
    static void place(zu_tactor *a, float x, float y, float z)
    {
        zu_actor_setcolpos(a, a->pos[0], a->pos[1], a->pos[2]);
        zu_actor_setpos(a, x, y, z);
    }
};

TEST_F(ActorCollideTest, TheFloorIsFoundUnderTheActor)
{
    zu_tactor *a = actor(base, "walker", CYLINDER, 0, 50, 0);
    struct tcase {
        const char *name;
        float x, y, z;
        float floor;
        float normal[3];
    };
    const tcase cases[] = {
        {"standing on it", 0, 50, 0, 50, {0, -1, 0}},
        {"above it", 10, 20, 10, 50, {0, -1, 0}},
        // Less than the height offset into it: the second sweep, from far
        // above, still finds the top.
        {"sunk into it", 0, 90, 0, 50, {0, -1, 0}},
        // Off the slab nothing is under the actor: y 0, the normal up.
        {"beside it", 70, 50, 70, 0, {0, -1, 0}},
    };
    for (const tcase &t : cases) {
        a->colnorm[0] = a->colnorm[1] = a->colnorm[2] = 5;
        a->pos[0] = t.x, a->pos[1] = t.y, a->pos[2] = t.z;
        a->colpos[0] = t.x, a->colpos[1] = t.y, a->colpos[2] = t.z;
        EXPECT_EQ(col2d(a), 0) << t.name;
        EXPECT_NEAR(a->colpos[1], t.floor, 1e-3) << t.name;
        EXPECT_EQ(a->colpos[0], t.x) << t.name;
        EXPECT_EQ(a->colpos[2], t.z) << t.name;
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(a->colnorm[i], t.normal[i], 1e-5) << t.name << " " << i;
        // The controllers compare the position with the floor themselves.
        EXPECT_EQ(a->pos[1], t.y) << t.name;
    }
}

// Walking into the wall: the body sweep stops one radius short, the
// sphere pushes the actor out to 40 from the wall; the actor's own
// cylinder, which every sweep starts in, is never met.
TEST_F(ActorCollideTest, TheWallStopsTheWalker)
{
    zu_tactor *a = actor(base, "walker", CYLINDER, 0, 50, -20);
    place(a, 0, 50, -60);
    EXPECT_EQ(col2d(a), 1);
    EXPECT_NEAR(a->pos[2], -10, 1e-3);
    EXPECT_NEAR(a->colpos[2], -10, 1e-3);
    EXPECT_NEAR(a->colpos[1], 50, 1e-3);
    EXPECT_EQ(a->pos[1], 50.0f);
    EXPECT_EQ(zu_actor_getlastcollision(a), 1);
    EXPECT_EQ(a->colid, ACTORS);

    // Standing still by the wall: no hit, and the last-collision flag goes.
    EXPECT_EQ(col2d(a), 0);
    EXPECT_EQ(zu_actor_getlastcollision(a), 0);

    // Another walker's cylinder in the way stops it too, short of its
    // axis although the movement runs straight through it.
    zu_tactor *b = actor(base, "other", CYLINDER, 40, 50, 0, 120, 10);
    a->pos[0] = a->pos[1] = a->pos[2] = 0;
    place(a, 60, 50, 0);
    EXPECT_EQ(col2d(a), 1);
    EXPECT_LT(a->pos[0], 40 - 10 - 10 + 1e-3);
    EXPECT_EQ(a->pos[2], 0.0f);
    EXPECT_EQ(b->pos[0], 40.0f);
}

// A tall actor (height over 2s - a) also sweeps its head: a beam that
// leaves the body's height free still stops it.
TEST_F(ActorCollideTest, ATallActorSweepsItsHead)
{
    // Clear of the floor slab and the wall; the beam spans y -63 to -47.
    zu_tscn3d *scene = zu_world3d_getindexedsector(world, 0)->scene.get();
    zu_testrooms::quad(scene, "beam", 92, -55, -30, 8, 2, ZU_RENDER_FLAT, {9, 9, 9});
    settle(world, 0, WALL);
    relink(world);
    for (float height : {100.0f, 180.0f}) {
        zu_base_freeactor(base);
        zu_base_freemodel(base);
        zu_tactor *a = actor(base, "giant", CYLINDER, 92, 95, 0, height, 10);
        place(a, 92, 95, -40);
        int hit = col2d(a);
        if (height == 100.0f) {
            EXPECT_EQ(hit, 0) << "under the beam";
            EXPECT_EQ(a->pos[2], -40.0f);
        } else {
            EXPECT_EQ(hit, 1) << "the beam";
            EXPECT_GT(a->pos[2], -30 + 10);
        }
    }
}

TEST_F(ActorCollideTest, FlagsOfTheTwoDimensionalTest)
{
    zu_tactor *a = actor(base, "walker", CYLINDER, 0, 50, -20);
    // No 3D collision: nothing but the collision position, even forced.
    zu_actor_disablecollision3d(a);
    zu_actor_forcecollision(a);
    place(a, 0, 50, -60);
    a->colnorm[0] = 7;
    EXPECT_EQ(col2d(a), 0);
    EXPECT_EQ(a->flags & ZU_ACTOR_COLLIDED, 0);
    EXPECT_EQ(a->pos[2], -60.0f);
    EXPECT_EQ(a->colpos[2], -60.0f);
    EXPECT_EQ(a->colnorm[0], 7.0f);
    EXPECT_EQ(zu_actor_iscollision3d(a), 0);
    zu_actor_enablecollision3d(a);

    // No 2D collision: straight through the wall; the floor test still
    // runs (there is none beyond the wall).
    zu_actor_disablecollision2d(a);
    place(a, 0, 50, -20);
    place(a, 0, 20, -70);
    EXPECT_EQ(col2d(a), 0);
    EXPECT_EQ(a->pos[2], -70.0f);
    EXPECT_EQ(a->colpos[1], 0.0f);
    zu_actor_enablecollision2d(a);
    EXPECT_EQ(zu_actor_iscollision2d(a), 1);

    // Not moved since the last test: no horizontal correction (the body's
    // sphere would reach the wall 30 away), but the floor, and a forced
    // hit reported once.
    a->pos[0] = a->colpos[0] = 0;
    a->pos[1] = a->colpos[1] = 50;
    a->pos[2] = a->colpos[2] = -20;
    a->colnorm[1] = 0;
    zu_actor_forcecollision(a);
    EXPECT_EQ(col2d(a), 1);
    EXPECT_EQ(zu_actor_getlastcollision(a), 1);
    EXPECT_EQ(a->pos[2], -20.0f);
    EXPECT_NEAR(a->colpos[1], 50, 1e-3);
    EXPECT_NEAR(a->colnorm[1], -1, 1e-5);
    EXPECT_EQ(col2d(a), 0);
    EXPECT_EQ(a->pos[2], -20.0f);
}

TEST_F(ActorCollideTest, TheThreeDimensionalSweepShortensTheMove)
{
    zu_tactor *a = actor(base, "flyer", CYLINDER, 0, 0, -20);
    place(a, 0, 0, -80);
    EXPECT_EQ(zu_actor_testcol3d(a, WALL, 5), 1);
    EXPECT_NEAR(a->pos[2], -45, 1e-3);
    EXPECT_EQ(a->colpos[2], a->pos[2]);
    EXPECT_NEAR(a->colnorm3d[2], 1, 1e-5);
    float n[3] = {0, 0, 0};
    zu_actor_getcol3dnorm(a, &n[0], &n[1], &n[2]);
    EXPECT_NEAR(n[2], 1, 1e-5);
    EXPECT_EQ(zu_actor_getlastcollision(a), 1);
    // A free move, then a forced one.
    place(a, 0, 0, -30);
    EXPECT_EQ(zu_actor_testcol3d(a, WALL, 5), 0);
    EXPECT_EQ(a->pos[2], -30.0f);
    EXPECT_EQ(zu_actor_getlastcollision(a), 0);
    zu_actor_forcecollision(a);
    EXPECT_EQ(zu_actor_testcol3d(a, WALL, 5), 1);
    EXPECT_EQ(a->flags & ZU_ACTOR_COLLIDED, 0);
    EXPECT_EQ(zu_actor_testcol3d(nullptr, WALL, 5), 0);
}

// Two overlapping actors are pushed apart in x and z by their masses: the
// higher mass moves more, a mass of 0 not at all (unless both are 0).
TEST_F(ActorCollideTest, PushesShareTheOverlapByMass)
{
    struct tcase {
        int ma, mb;
        float back, forward; // A's move back, B's forward, along +x
    };
    const tcase cases[] = {
        {10, 30, 1, 3}, {0, 30, 0, 4}, {30, 0, 4, 0}, {20, 20, 2, 2}, {0, 0, 2, 2},
    };
    for (const tcase &t : cases) {
        zu_base_freeactor(base);
        zu_base_freemodel(base);
        // Radii 10 and 10, 16 apart: an overlap of 4.
        zu_tactor *a = actor(base, "a", CYLINDER, 0, 50, 0, 40, 10, t.ma);
        zu_tactor *b = actor(base, "b", CYLINDER, 16, 50, 0, 40, 10, t.mb);
        EXPECT_EQ(zu_actor_recalecol2dactor(a, b), 1) << t.ma << " " << t.mb;
        EXPECT_NEAR(a->pos[0], -t.back, 1e-5) << t.ma << " " << t.mb;
        EXPECT_NEAR(b->pos[0], 16 + t.forward, 1e-5) << t.ma << " " << t.mb;
        EXPECT_EQ(a->pos[2], 0.0f);
        EXPECT_EQ(b->pos[2], 0.0f);
        EXPECT_EQ(a->pos[1], 50.0f);
    }
}

TEST_F(ActorCollideTest, WhenActorsArePushedAtAll)
{
    zu_tactor *a = actor(base, "a", CYLINDER, 0, 50, 0, 40, 10, 10);
    zu_tactor *b = actor(base, "b", CYLINDER, 0, 50, 16, 40, 10, 30);
    // One that takes no push from actors leaves the whole move to the other.
    zu_actor_disablecollisionactor(b);
    EXPECT_EQ(zu_actor_recalecol2dactor(a, b), 1);
    EXPECT_NEAR(a->pos[2], -4, 1e-5);
    EXPECT_EQ(b->pos[2], 16.0f);
    EXPECT_EQ(zu_actor_iscollisionactor(b), 0);
    zu_actor_enablecollisionactor(b);
    a->pos[2] = 0;
    zu_actor_disablecollisionactor(a);
    EXPECT_EQ(zu_actor_recalecol2dactor(a, b), 0);
    zu_actor_enablecollisionactor(a);
    b->colid = 2;
    EXPECT_EQ(zu_actor_recalecol2dactor(a, b), 0);
    b->colid = ACTORS;
    EXPECT_EQ(zu_actor_recalecol2dactor(a, a), 0);
    EXPECT_EQ(zu_actor_recalecol2dactor(a, nullptr), 0);
    EXPECT_EQ(a->pos[2], 0.0f);
    EXPECT_EQ(b->pos[2], 16.0f);

    struct tcase {
        const char *name;
        float ay, by;
        float ha, hb;
        bool mirrorb;
        int pushed;
    };
    const tcase vertical[] = {
        {"side by side, no height at all", 50, 50, 0, 0, false, 1},
        {"b lower by its height", 10, 50, 40, 40, false, 1},
        {"b lower than its height", 0, 50, 40, 40, false, 0},
        {"b lower, mirrored, within both heights", 0, 50, 40, 40, true, 1},
        {"a lower than its height", 100, 50, 40, 40, false, 0},
        {"a lower within its height", 80, 50, 40, 40, false, 1},
    };
    for (const tcase &t : vertical) {
        a->pos[0] = 0, a->pos[1] = t.ay, a->pos[2] = 0;
        b->pos[0] = 0, b->pos[1] = t.by, b->pos[2] = 16;
        a->colcylinder[0] = t.ha, b->colcylinder[0] = t.hb;
        b->model->flags = t.mirrorb ? CYLINDER | ZU_MODEL_MIRRORCOLCYLINDER : CYLINDER;
        EXPECT_EQ(zu_actor_recalecol2dactor(a, b), t.pushed) << t.name;
    }

    // Actors on the very same spot still part, along x.
    a->pos[0] = 5, a->pos[1] = 50, a->pos[2] = 5;
    b->pos[0] = 5, b->pos[1] = 50, b->pos[2] = 5;
    EXPECT_EQ(zu_actor_recalecol2dactor(a, b), 1);
    EXPECT_NEAR(b->pos[0] - a->pos[0], 20, 1e-4);
    EXPECT_EQ(a->pos[2], 5.0f);
}

TEST_F(ActorCollideTest, PassingThroughAnotherActor)
{
    zu_tactor *a = actor(base, "a", CYLINDER, 0, 50, 0, 40, 5);
    zu_tactor *b = actor(base, "b", CYLINDER, 0, 50, -30, 40, 10);
    struct tcase {
        const char *name;
        float from[3], to[3];
        bool mirror;
        int passed;
    };
    // b's axis runs from y 50 up to y 10 at z -30.
    const tcase cases[] = {
        {"through", {0, 30, 0}, {0, 30, -60}, false, 1},
        {"beside", {20, 30, 0}, {20, 30, -60}, false, 0},
        {"grazing", {14, 30, 0}, {14, 30, -60}, false, 1},
        {"short of it", {0, 30, 0}, {0, 30, -10}, false, 0},
        {"below its feet", {0, 80, 0}, {0, 80, -60}, false, 0},
        {"below its feet, mirrored", {0, 80, 0}, {0, 80, -60}, true, 1},
    };
    for (const tcase &t : cases) {
        std::copy(t.from, t.from + 3, a->lastpos);
        std::copy(t.to, t.to + 3, a->pos);
        b->model->flags = t.mirror ? CYLINDER | ZU_MODEL_MIRRORCOLCYLINDER : CYLINDER;
        EXPECT_EQ(zu_actor_testcol2dactor(a, b), t.passed) << t.name;
    }
    std::copy(cases[0].from, cases[0].from + 3, a->lastpos);
    std::copy(cases[0].to, cases[0].to + 3, a->pos);
    b->colid = 2;
    EXPECT_EQ(zu_actor_testcol2dactor(a, b), 0);
    b->colid = ACTORS;
    zu_actor_disablecollisionactor(a);
    EXPECT_EQ(zu_actor_testcol2dactor(a, b), 0);
    EXPECT_EQ(zu_actor_testcol2dactor(nullptr, b), 0);
}

// A segment against the posed skin: only objects of the mask count, and
// every object keeps its shown state.
TEST_F(ActorCollideTest, EventSegmentsAgainstTheSkin)
{
    zu_tactor *a = actor(base, "body", SKIN, 0, 50, -20, 40, 25);
    skin(base, a, {{"torso", 0, -20, 0, 10, 2}, {"arm", 12, -20, 0, 2, 8}});
    zu_tscn3d *scene = zu_skin_getscn3d(a->model->skin.get(), 0);
    zu_tobj3d *arm = zu_scn3d_getnamedobj3d(scene, "arm");
    zu_obj3d_hide(arm);
    struct tcase {
        const char *name;
        float p0[3], p1[3];
        int mask, hit;
    };
    // The torso spans x -10 to 10, y 20 to 40, z -30 to -10; the arm x 10
    // to 14, y 28 to 32, z -22 to -18. A segment counts when an end, or
    // the whole of it, lies inside an object.
    const tcase cases[] = {
        {"into the torso", {-30, 30, -20}, {0, 30, -20}, 2, 1},
        {"out of the torso", {0, 30, -20}, {-30, 30, -20}, 2, 1},
        {"into the torso, the arm's mask", {-30, 30, -20}, {0, 30, -20}, 8, 0},
        {"wholly inside the torso", {-5, 25, -20}, {5, 35, -20}, 2, 1},
        {"through the torso", {-30, 30, -20}, {30, 30, -20}, 2, 0},
        {"into the hidden arm", {12, 30, 0}, {12, 30, -20}, 8, 1},
        {"into the arm, the torso's mask", {12, 30, 0}, {12, 30, -20}, 2, 0},
        {"over the head", {-30, -20, -20}, {0, -20, -20}, 10, 0},
        {"beside the cylinder", {-30, 30, 0}, {0, 30, 0}, 10, 0},
    };
    for (const tcase &t : cases) {
        EXPECT_EQ(zu_actor_testevent(base, a, t.p0[0], t.p0[1], t.p0[2], t.p1[0], t.p1[1], t.p1[2], 64, t.mask), t.hit)
            << t.name;
        EXPECT_EQ(zu_obj3d_ishided(arm), 1) << t.name;
        EXPECT_EQ(zu_obj3d_ishided(zu_scn3d_getnamedobj3d(scene, "torso")), 0) << t.name;
    }
    // Only a model that asks for skin tests has them.
    a->model->flags = CYLINDER;
    EXPECT_EQ(zu_actor_testevent(base, a, -30, 30, -20, 0, 30, -20, 64, 2), 0);
}

TEST_F(ActorCollideTest, EventBoxTriggersOnTheLastMove)
{
    zu_tactor *a = actor(base, "walker", CYLINDER, 0, 50, 0);
    zu_teventbox *box = zu_eventbox_new();
    zu_eventbox_enable(box);
    zu_eventbox_settype(box, ZU_EVENTBOX_SPHERE);
    zu_eventbox_setradius(box, 10);
    zu_eventbox_setpos(box, 0, 50, -30);
    a->lastpos[2] = 0, a->pos[2] = -60;
    EXPECT_EQ(zu_actor_testeventbox(a, box, 0, 0), 1);
    a->lastpos[0] = a->pos[0] = 30;
    EXPECT_EQ(zu_actor_testeventbox(a, box, 0, 0), 0);
    EXPECT_EQ(zu_actor_testeventbox(a, nullptr, 0, 0), 0);
    EXPECT_EQ(zu_actor_testeventbox(nullptr, box, 0, 0), 0);
    zu_eventbox_free(box);
}

// Near actors are seen at once, far ones never; between, the angle and
// the line of sight decide as the flags ask. The vertical distance counts
// four times.
TEST_F(ActorCollideTest, SightBetweenActors)
{
    zu_tactor *a = actor(base, "seer", CYLINDER, 0, 20, 0);
    zu_tactor *b = actor(base, "seen", CYLINDER, 0, 20, -90);
    // Heading 0 looks along -z here: the bearing of b is 0.
    int bearing = zu_eng3d_getargument(0, -90) + 2048;
    a->ang[1] = bearing & 8191;
    struct tcase {
        const char *name;
        float bx, by, bz;
        float nearest;
        int flags, heading, seen;
    };
    const tcase cases[] = {
        {"near, behind the wall", 0, 20, -90, 100, 3, 0, 1},
        {"beyond near, behind the wall", 0, 20, -90, 50, 2, 0, 0},
        {"behind the wall, angle only", 0, 20, -90, 50, 1, 0, 1},
        {"beyond near, turned away", 0, 20, -90, 50, 1, 4096, 0},
        {"30 below counts 120", 0, 50, 0, 100, 1, 4096, 0},
        {"29 below counts 116", 0, 49, 0, 117, 1, 4096, 1},
        {"no test asked", 50, 20, 40, 10, 0, 0, 0},
        {"in the open, both tests", 30, 20, 40, 10, 3, 0, 1},
        {"farther than far", 0, 20, 400, 10, 3, 0, 0},
    };
    for (const tcase &t : cases) {
        b->pos[0] = t.bx, b->pos[1] = t.by, b->pos[2] = t.bz;
        int toward = (zu_eng3d_getargument(t.bx, t.bz) + 2048) & 8191;
        a->ang[1] = (toward + t.heading) & 8191;
        EXPECT_EQ(zu_actor_checkactorvisible(a, b, t.nearest, 300, 512, -10, -10, 0, WALL, t.flags), t.seen) << t.name;
    }
    EXPECT_EQ(zu_actor_checkactorvisible(a, a, 100, 300, 512, 0, 0, 0, WALL, 3), 0);
    EXPECT_EQ(zu_actor_checkactorvisible(nullptr, b, 100, 300, 512, 0, 0, 0, WALL, 3), 0);
}

TEST_F(ActorCollideTest, AHiddenActorOnlyFindsItsSector)
{
    zu_tactor *a = actor(base, "ghost", CYLINDER, 0, 20, 0);
    a->sector = -1;
    a->flags |= ZU_ACTOR_VISIBLE;
    zu_actor_setdisplayoff(a);
    zu_actor_computevisibility(base, a);
    EXPECT_EQ(a->sector, 0);
    EXPECT_EQ(zu_actor_isvisible(a), 0);
}

TEST_F(ActorCollideTest, AccessorsAndNullActors)
{
    zu_tactor *a = actor(base, "walker", CYLINDER, 0, 50, 0);
    zu_actor_setcolcylinder(a, 70, 12);
    float h = 0, r = 0;
    zu_actor_getcolcylinder(a, &h, &r);
    EXPECT_EQ(h, 70.0f);
    EXPECT_EQ(r, 12.0f);
    zu_actor_setcolcylinderid(a, 6);
    EXPECT_EQ(zu_actor_getcolcylinderid(a), 6);
    zu_actor_setcolnorm(a, 1, 2, 3);
    zu_actor_setcolpos(a, 4, 5, 6);
    float v[3] = {9, 9, 9};
    zu_actor_getcolpos(a, &v[0], &v[1], &v[2]);
    EXPECT_EQ(v[2], 6.0f);
    zu_actor_getcolnorm(a, &v[0], &v[1], &v[2]);
    EXPECT_EQ(v[1], 2.0f);

    // Null: getters that write nothing, one that writes zeros, setters
    // that do nothing.
    h = r = 9;
    zu_actor_getcolcylinder(nullptr, &h, &r);
    EXPECT_EQ(h, 9.0f);
    v[0] = v[1] = v[2] = 9;
    zu_actor_getcolpos(nullptr, &v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], 9.0f);
    zu_actor_getcolnorm(nullptr, &v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(zu_actor_getcolcylinderid(nullptr), 0);
    EXPECT_EQ(zu_actor_getlastcollision(nullptr), 0);
    zu_actor_setcolcylinder(nullptr, 1, 1);
    zu_actor_forcecollision(nullptr);
    zu_actor_disablecollision2d(nullptr);
    EXPECT_EQ(zu_actor_testcol2d(nullptr, 1, -80, 10, 40), 0);
}

// The script forms: results in the int register, positions and normals
// written back into arguments 1 to 3.
TEST_F(ActorCollideTest, ScriptForms)
{
    // The script machine's own blocks come and go with its runs, and a
    // refused handle's report keeps console lines.
    counted = false;
    zu_tactor *a = actor(base, "walker", CYLINDER, 0, 50, -20);
    place(a, 0, 50, -60);
    auto run = [&](const char *op, std::initializer_list<zu_testarg> args) {
        zu_twex *c = zu_testcall("s", op, args);
        zu_actor_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
        return (int32_t)zu_testregistervalue(0);
    };
    EXPECT_EQ(run("zu_actor_testcol2d", {zu_testpointer(a), zu_testint(ACTORS | WALL), zu_testfloat(-80),
                                         zu_testfloat(10), zu_testfloat(40)}),
              1);
    EXPECT_NEAR(a->pos[2], -10, 1e-3);
    run("zu_actor_getcolpos",
        {zu_testpointer(a), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3)});
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(2)), 50, 1e-3);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(3)), -10, 1e-3);
    run("zu_actor_getcolcylinder", {zu_testpointer(a), zu_testregister('f', 1), zu_testregister('f', 2)});
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(1)), 40.0f);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(2)), 10.0f);
    EXPECT_EQ(run("zu_actor_getlastcollision", {zu_testpointer(a)}), 1);
    EXPECT_EQ(run("zu_actor_iscollision2d", {zu_testpointer(a)}), 1);
    zu_tactor *b = actor(base, "b", CYLINDER, 14, 50, -10, 40, 10, 0);
    EXPECT_EQ(run("zu_actor_recalecol2dactor", {zu_testpointer(a), zu_testpointer(b)}), 1);
    // A null actor is refused before the operation runs.
    EXPECT_EQ(run("zu_actor_iscollisionactor", {zu_testpointer(nullptr)}), 0);
    EXPECT_EQ(run("zu_actor_isvisible", {zu_testpointer(nullptr)}), 0);
}

} // namespace
