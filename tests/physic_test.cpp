// Physics: a physic record makes its actor fall under gravity onto the
// floor its collision test found, snap to the floor within the threshold,
// glide with a velocity that decays once per millisecond, and push the
// actors that have an enabled automat or physic. The falls and the
// inertia are checked against their closed forms, and one fall lands on a
// floor that the actor's collision test finds in a room.
#include "zu_testlevel.h"
#include "zu_testplay.h"
#include "zu_testsweep.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_model.h"
#include "zu_physic.h"
#include "zu_sys.h"
#include "zu_wex.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class PhysicTest : public ZuBaseTest {
  protected:
    std::vector<zu_tphysic *> made;

    void SetUp() override
    {
        ZuBaseTest::SetUp();
        zu_base_insertmodel(base, "body");
        ptr_tglobalphysic = {};
        ptr_tglobalphysic.base = base;
    }
    void TearDown() override
    {
        for (zu_tphysic *p : made)
            zu_physic_free(p);
        for (int i = 0; i < zu_base_getnbactor(base); i++) {
            zu_tactor *a = zu_base_getindexedactor(base, i);
            if (a->automat) zu_automat_free(a->automat.get());
        }
        ptr_tglobalphysic = {};
        zu_sys_forcetimer(0.0f);
        ZuBaseTest::TearDown();
    }

    // A displayed actor at (x, y, z) (y points down, the floor is at 0)
    // without 3D collision, with a new physic record.
    zu_tphysic *physical(const char *name, float x, float y, float z)
    {
        zu_base_insertactor(base, name, 0, x, y, z, 0, 0, 0);
        zu_tactor *a = zu_base_getnamedactor(base, name);
        zu_actor_start(a);
        a->flags |= ZU_ACTOR_NOCOLLISION3D;
        zu_tphysic *p = zu_physic_new();
        made.push_back(p);
        zu_physic_setactor(p, a);
        return p;
    }
    static float y(zu_tphysic *p) { return p->actor->pos[1]; }
    // One frame of the record over the floor at y = 0: the actor's own
    // collision test (which leaves the floor where the actor stood when
    // its 3D collision is off) stands in for the level's floor.
    static void step(zu_tphysic *p)
    {
        if (p->actor) p->actor->colpos[1] = 0.0f;
        zu_physic_manage(p);
    }
};

TEST_F(PhysicTest, NewRecordHasTheDefaults)
{
    zu_tphysic *p = zu_physic_new();
    made.push_back(p);
    EXPECT_EQ(p->flags, ZU_PHYSIC_ENABLED);
    EXPECT_EQ(p->cylinderradius, 10.0f);
    EXPECT_EQ(p->sphereradius, 40.0f);
    EXPECT_EQ(p->collisionheight, -80.0f);
    EXPECT_EQ(zu_physic_getgravity(p), 0.002f);
    EXPECT_EQ(zu_physic_gettype(p), 0);
    EXPECT_EQ(zu_physic_getactor(p), nullptr);
    for (float v : {p->directspeed[0], p->directspeed[1], p->inertiatarget[0], p->inertiatarget[1], p->inertia[0],
                    p->inertia[1], p->fallspeed, p->fallstart, p->lastfallheight})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(p->falltime, 0);
    zu_physic_settype(p, 7);
    zu_physic_setgravity(p, 0.5f);
    EXPECT_EQ(zu_physic_gettype(p), 7);
    EXPECT_EQ(zu_physic_getgravity(p), 0.5f);
    // A null record reads as zero and takes nothing.
    EXPECT_EQ(zu_physic_gettype(nullptr), 0);
    EXPECT_EQ(zu_physic_getgravity(nullptr), 0.0f);
    EXPECT_EQ(zu_physic_settype(nullptr, 1), 0);
    EXPECT_EQ(zu_physic_setactor(nullptr, nullptr), nullptr);
    EXPECT_EQ(zu_physic_manage(nullptr), 0);
}

// The record moves between actors: the one it leaves no longer points at
// it, and freeing it clears the pointer of the actor it has.
TEST_F(PhysicTest, SetActorMovesTheRecordAndFreeLetsGo)
{
    zu_tphysic *p = physical("a", 0, 0, 0);
    zu_base_insertactor(base, "b", 0, 0, 0, 0, 0, 0, 0);
    zu_tactor *a = zu_base_getnamedactor(base, "a"), *b = zu_base_getnamedactor(base, "b");
    EXPECT_EQ(zu_actor_getphysic(a), p);
    EXPECT_EQ(zu_physic_setactor(p, b), p);
    EXPECT_EQ(zu_actor_getphysic(a), nullptr);
    EXPECT_EQ(zu_actor_getphysic(b), p);
    EXPECT_EQ(zu_physic_getactor(p), b);
    // A second record given to b takes its place; the first is detached.
    zu_tphysic *q = zu_physic_new();
    made.push_back(q);
    zu_physic_setactor(q, b);
    EXPECT_EQ(zu_actor_getphysic(b), q);
    EXPECT_EQ(zu_physic_getactor(p), nullptr);
    zu_physic_free(p);
    std::erase(made, p);
    EXPECT_EQ(zu_actor_getphysic(b), q);
    zu_physic_free(q);
    std::erase(made, q);
    EXPECT_EQ(zu_actor_getphysic(b), nullptr);
    EXPECT_EQ(zu_physic_free(nullptr), 0);
}

// Freeing tells the owning script object, once, as freeing an automat or
// a player does: a script holding the handle would otherwise keep a
// dangling one.
TEST_F(PhysicTest, FreeCallsTheReleaseCallbackOnce)
{
    static int released = 0;
    static void *seen = nullptr;
    released = 0;
    zu_tphysic *p = physical("a", 0, 0, 0);
    int owner = 0;
    zu_physic_setparentclass(p, &owner, [](void *o) {
        released++;
        seen = o;
    });
    EXPECT_EQ(zu_physic_getparentclass(p), &owner);
    std::erase(made, p);
    zu_physic_free(p);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(seen, &owner);
    EXPECT_EQ(zu_base_getnamedactor(base, "a")->physic.get(), nullptr);
}

// From 100 units above the floor the actor falls: each frame its y is the
// fall start plus gravity x t^2 for the fall time t before the frame's
// step, and it lands exactly on the floor with the last fall height minus
// the distance fallen.
TEST_F(PhysicTest, FallFollowsGravityTimesTSquaredAndLandsOnTheFloor)
{
    struct {
        int frame;
        float gravity;
    } cases[] = {{10, 0.002f}, {16, 0.002f}, {33, 0.002f}, {16, 0.004f}, {7, 0.0005f}};
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << k.frame << " gravity " << k.gravity);
        zu_sys_forcetimer((float)k.frame);
        zu_tphysic *p = physical(("a" + std::to_string(k.frame) + std::to_string(k.gravity)).c_str(), 0, -100, 0);
        zu_physic_setgravity(p, k.gravity);
        step(p); // the fall starts where it stands
        ASSERT_TRUE(p->flags & ZU_PHYSIC_FALLING);
        EXPECT_EQ(p->fallstart, -100.0f);
        EXPECT_EQ(y(p), -100.0f);
        int frames = 0;
        for (long t = 0; (p->flags & ZU_PHYSIC_FALLING) && frames < 100000; t += k.frame, frames++) {
            step(p);
            double expected = -100.0 + (double)k.gravity * (double)t * (double)t;
            if (expected >= 0.0) {
                EXPECT_EQ(y(p), 0.0f);
                EXPECT_FALSE(p->flags & ZU_PHYSIC_FALLING) << "t " << t;
            } else {
                ASSERT_NEAR(y(p), expected, 1e-3) << "t " << t;
                EXPECT_TRUE(p->flags & ZU_PHYSIC_FALLING);
            }
        }
        // It lands in the first frame whose fall time reaches sqrt(100 / g).
        double landing = std::sqrt(100.0 / k.gravity);
        EXPECT_EQ(frames, (int)std::ceil(landing / k.frame) + 1);
        EXPECT_EQ(p->lastfallheight, -100.0f);
        // On the floor it stays there.
        step(p);
        EXPECT_EQ(y(p), 0.0f);
        EXPECT_FALSE(p->flags & ZU_PHYSIC_FALLING);
    }
}

// The two marks of the gravity curve: 0.2 units at t = 10 and 20 at t = 100.
TEST_F(PhysicTest, FallIsPointTwoAtTenAndTwentyAtAHundred)
{
    zu_sys_forcetimer(10.0f);
    zu_tphysic *p = physical("a", 0, -100, 0);
    step(p);
    step(p); // t = 0
    step(p); // t = 10
    EXPECT_NEAR(y(p), -99.8f, 1e-4);
    for (int i = 0; i < 9; i++)
        step(p);
    EXPECT_EQ(p->falltime, 110);
    EXPECT_NEAR(y(p), -80.0f, 1e-3);
}

// Above the floor by at most the threshold (minus the collision height)
// the actor is set onto the floor; one unit more and it falls.
TEST_F(PhysicTest, WithinTheThresholdTheActorSnapsToTheFloor)
{
    zu_sys_forcetimer(16.0f);
    struct {
        float height, collisionheight;
        bool falls;
    } cases[] = {{50, -80, false}, {80, -80, false}, {81, -80, true}, {30, -20, true}, {-5, -80, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "height " << k.height << " threshold " << -k.collisionheight);
        zu_tphysic *p = physical(("a" + std::to_string(made.size())).c_str(), 0, -k.height, 0);
        p->collisionheight = k.collisionheight;
        step(p);
        EXPECT_EQ((p->flags & ZU_PHYSIC_FALLING) != 0, k.falls);
        EXPECT_EQ(y(p), k.falls ? -k.height : 0.0f);
    }
}

// A hidden actor, a disabled record and a record without actor do nothing.
TEST_F(PhysicTest, HiddenActorOrDisabledRecordStaysPut)
{
    zu_sys_forcetimer(16.0f);
    zu_tphysic *hidden = physical("hidden", 0, -100, 0);
    zu_actor_setdisplayoff(hidden->actor.get());
    hidden->inertiatarget[0] = 1.0f;
    zu_tphysic *disabled = physical("disabled", 0, -100, 0);
    disabled->flags &= ~ZU_PHYSIC_ENABLED;
    disabled->inertiatarget[0] = 1.0f;
    zu_tphysic *alone = zu_physic_new();
    made.push_back(alone);
    for (int i = 0; i < 3; i++)
        for (zu_tphysic *p : {hidden, disabled, alone})
            step(p);
    for (zu_tphysic *p : {hidden, disabled}) {
        EXPECT_EQ(y(p), -100.0f);
        EXPECT_EQ(p->actor->pos[0], 0.0f);
        EXPECT_EQ(p->inertia[0], 0.0f);
        EXPECT_FALSE(p->flags & ZU_PHYSIC_FALLING);
    }
}

// Two displayed physic actors of equal mass overlapping by 6 units are
// each moved 3 units apart along the line between them, and both learn of
// the collision. Hidden actors, disabled records and disabled automats
// take no part.
TEST_F(PhysicTest, PushMovesOverlappingActorsApartAndFlagsBoth)
{
    zu_sys_forcetimer(16.0f);
    zu_model_setcolcylinder(zu_base_getindexedmodel(base, 0), 40.0f, 10.0f);
    struct {
        const char *name;
        bool hidden, disabled, automat;
        float moved; // how far each actor goes
    } cases[] = {
        {"two physics", false, false, false, 3.0f},
        {"hidden other", true, false, false, 0.0f},
        {"disabled other", false, true, false, 0.0f},
        {"enabled automat", false, false, true, 3.0f},
        {"disabled automat", false, true, true, 0.0f},
    };
    float z = 0.0f;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        z -= 1000.0f;
        zu_tphysic *a = physical((std::string(k.name) + " a").c_str(), 0, 0, z);
        zu_tphysic *b = physical((std::string(k.name) + " b").c_str(), 14, 0, z);
        zu_tactor *aa = a->actor.get(), *ba = b->actor.get();
        aa->colid = ba->colid = 1;
        // A's own collision test runs in full, so that it reports the
        // forced hit (the level has no world to hit).
        aa->flags &= ~ZU_ACTOR_NOCOLLISION3D;
        if (k.automat) {
            zu_physic_setactor(b, nullptr);
            zu_tautomat *automat = zu_automat_new();
            zu_automat_setptractor(automat, ba);
            if (!k.disabled) zu_automat_enable(automat);
        } else if (k.disabled)
            b->flags &= ~ZU_PHYSIC_ENABLED;
        if (k.hidden) zu_actor_setdisplayoff(ba);
        step(a);
        EXPECT_NEAR(aa->pos[0], -k.moved, 1e-4);
        EXPECT_NEAR(ba->pos[0], 14.0f + k.moved, 1e-4);
        EXPECT_EQ(aa->pos[2], z);
        EXPECT_EQ(ba->pos[2], z);
        bool pushed = k.moved != 0.0f;
        EXPECT_EQ((ba->flags & ZU_ACTOR_COLLIDED) != 0, pushed);
        // The actor's own collision test took its flag as a hit.
        EXPECT_FALSE(aa->flags & ZU_ACTOR_COLLIDED);
        EXPECT_EQ((aa->flags & ZU_ACTOR_LASTCOLLISION) != 0, pushed);
    }
    // A hidden actor pushes nobody.
    zu_tphysic *a = physical("hidden a", 0, 0, 5000);
    zu_tphysic *b = physical("hidden b", 14, 0, 5000);
    a->actor->colid = b->actor->colid = 1;
    zu_actor_setdisplayoff(a->actor.get());
    step(a);
    EXPECT_EQ(a->actor->pos[0], 0.0f);
    EXPECT_EQ(b->actor->pos[0], 14.0f);
}

// On the ground the velocity approaches its target as T (1 - 0.99^n) after
// n milliseconds, and the actor moves by the sum of the per-millisecond
// velocities; in the air it decays as v 0.997^n. Below the rest speed the
// velocity becomes 0.
TEST_F(PhysicTest, InertiaMatchesItsClosedForm)
{
    struct {
        const char *name;
        float height; // above the floor: over 80 falls
        float target, start;
        int frame, frames;
    } cases[] = {
        {"walk from rest", 0, 0.5f, 0.0f, 16, 10},
        {"walk, long frames", 0, -0.25f, 0.0f, 50, 4},
        {"walk, slowing", 0, 0.0f, 0.8f, 16, 5},
        {"walk past the target", 0, 0.1f, 0.6f, 20, 8},
        {"fall", 10000, 0.5f, 0.8f, 16, 6},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        zu_sys_forcetimer((float)k.frame);
        zu_tphysic *p = physical(k.name, 0, -k.height, 0);
        bool falling = k.height > 80;
        if (falling) step(p); // starts the fall, moves nothing
        p->inertiatarget[0] = k.target;
        p->inertia[0] = k.start;
        float x0 = p->actor->pos[0];
        step(p);
        ASSERT_EQ((p->flags & ZU_PHYSIC_FALLING) != 0, falling);
        for (int i = 1; i < k.frames; i++)
            step(p);
        int n = k.frame * k.frames;
        double v, moved;
        if (falling) {
            v = k.start * std::pow(0.997, n);
            moved = k.start * 0.997 * (1.0 - std::pow(0.997, n)) / 0.003;
        } else {
            double d = k.start - k.target; // decays as 0.99^n
            v = k.target + d * std::pow(0.99, n);
            moved = k.target * n + d * 0.99 * (1.0 - std::pow(0.99, n)) / 0.01;
        }
        EXPECT_NEAR(p->inertia[0], v, 1e-4);
        EXPECT_NEAR(p->actor->pos[0] - x0, moved, 1e-3 * std::max(1.0, std::fabs(moved)));
        EXPECT_EQ(p->inertia[1], 0.0f);
        EXPECT_EQ(p->actor->pos[2], 0.0f);
    }
}

TEST_F(PhysicTest, SlowVelocitiesComeToRest)
{
    struct {
        const char *name;
        float height, start;
        int ms;
        float after; // 0 when it comes to rest
    } cases[] = {
        // 0.0011 x 0.99^10 is just below the walking rest speed.
        {"walking, below 0.001", 0, 0.0011f, 10, 0.0f},
        {"walking, above 0.001", 0, 0.0011f, 5, 0.0011f * 0.95099f},
        // 0.0105 x 0.997^20 is just below the falling rest speed.
        {"falling, below 0.01", 10000, 0.0105f, 20, 0.0f},
        {"falling, above 0.01", 10000, 0.0105f, 10, 0.0105f * 0.970402f},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        zu_sys_forcetimer((float)k.ms);
        zu_tphysic *p = physical(k.name, 0, -k.height, 0);
        if (k.height > 80) step(p);
        p->inertia[0] = k.start;
        p->inertia[1] = -k.start;
        step(p);
        EXPECT_NEAR(p->inertia[0], k.after, 1e-6);
        EXPECT_NEAR(p->inertia[1], -k.after, 1e-6);
        if (k.after == 0.0f) {
            EXPECT_EQ(p->inertia[0], 0.0f);
            EXPECT_EQ(p->inertia[1], 0.0f);
        }
    }
}

// The direct speed counts with the frame time on the ground and with its
// square in the air.
TEST_F(PhysicTest, DirectSpeedCountsTimeOnGroundAndItsSquareInTheAir)
{
    zu_sys_forcetimer(20.0f);
    zu_tphysic *ground = physical("ground", 0, 0, 0);
    zu_tphysic *air = physical("air", 0, -10000, 0);
    step(air);
    for (zu_tphysic *p : {ground, air}) {
        p->directspeed[0] = 0.5f;
        p->directspeed[1] = -0.25f;
        step(p);
    }
    EXPECT_FLOAT_EQ(ground->actor->pos[0], 10.0f);
    EXPECT_FLOAT_EQ(ground->actor->pos[2], -5.0f);
    EXPECT_FLOAT_EQ(air->actor->pos[0], 200.0f);
    EXPECT_FLOAT_EQ(air->actor->pos[2], -100.0f);
}

} // namespace

namespace {

// A room with a floor slab whose top lies at y 50: the actor's own
// collision test finds the floor the record falls onto.
class PhysicFloorTest : public ZuSweepTest {
  protected:
    zu_tbase *previous = nullptr;
    zu_tphysic *physic = nullptr;
    void SetUp() override
    {
        ZuSweepTest::SetUp();
        zu_testsweep::block(world, 0, "floor", 0, 90, 0, 40);
        zu_testsweep::relink(world);
        previous = main_tbase;
        main_tbase = base;
        ptr_tglobalphysic = {};
        ptr_tglobalphysic.base = base;
        zu_sys_forcetimer(16.0f);
    }
    void TearDown() override
    {
        zu_physic_free(physic);
        zu_sys_forcetimer(0.0f);
        ptr_tglobalphysic = {};
        main_tbase = previous;
        ZuSweepTest::TearDown();
    }
};

TEST_F(PhysicFloorTest, FallsOntoTheFloorItsCollisionTestFinds)
{
    zu_tactor *a = zu_testsweep::actor(base, "crate", 0, 0, -60, 0);
    a->colid = zu_testsweep::ACTORS | zu_testsweep::WALL;
    physic = zu_physic_new();
    zu_physic_setactor(physic, a);
    // The first frame stands the actor where its collision position was
    // and finds the floor under it.
    zu_physic_manage(physic);
    EXPECT_EQ(a->pos[1], -60.0f);
    float floor = a->colpos[1];
    EXPECT_NEAR(floor, 50.0f, 10.0f);
    int frames = 0;
    do {
        zu_physic_manage(physic);
        frames++;
        EXPECT_NEAR(a->colpos[1], floor, 1e-3);
    } while ((physic->flags & ZU_PHYSIC_FALLING) && frames < 1000);
    // The fall starts in the first of these frames; 0.002 t^2 reaches the
    // floor after sqrt((floor + 60) / 0.002) ms.
    float t = std::sqrt((floor + 60.0f) / 0.002f);
    EXPECT_EQ(frames, (int)std::ceil(t / 16.0f) + 2);
    EXPECT_NEAR(a->pos[1], floor, 1e-3);
    EXPECT_NEAR(physic->lastfallheight, -60.0f - floor, 1e-3);
    EXPECT_EQ(a->pos[0], 0.0f);
    EXPECT_EQ(a->pos[2], 0.0f);
    zu_physic_manage(physic);
    EXPECT_NEAR(a->pos[1], floor, 1e-3);
    EXPECT_FALSE(physic->flags & ZU_PHYSIC_FALLING);
}

} // namespace

namespace {

class PhysicPlayTest : public ZuPlayTest {
  protected:
    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_setdebugmode(0);
        zu_sys_forcetimer(16.0f);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        ZuPlayTest::TearDown();
    }
};

// A script gives its actor a physic record; the level's frame runs it
// once per frame, so that the actor falls and lands; the level's stop
// frees the record and tells its script owner.
TEST_F(PhysicPlayTest, ScriptMadeRecordRunsEveryFrameAndGoesWithTheLevel)
{
    base = zu_testplay::level({{"class crate", "dim me,void", "dim pass,int", "dim ph,void", "dim g,float",
                                "install:", "pop me", "pop pass", "ph = zu_physic_new()", "zu_physic_setactor ph, me",
                                "zu_physic_setgravity ph, 0.004", "g = zu_physic_getgravity(ph)", "end 0"}},
                              {{"c0", "crate", 0, -100, 0}});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    zu_tactor *a = zu_base_getnamedactor(base, "c0");
    zu_tphysic *p = zu_actor_getphysic(a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zu_physic_getactor(p), a);
    EXPECT_EQ(zu_wex_getvariablefloat(zu_wex_getnamedvariable(zu_wex_getnamedclass("crate"), "g")), 0.004f);
    static int released = 0;
    released = 0;
    zu_physic_setparentclass(p, p, [](void *) { released++; });
    // The first frame finds the floor, the second starts the fall.
    zu_base_manage(base);
    zu_base_manage(base);
    ASSERT_TRUE(p->flags & ZU_PHYSIC_FALLING) << "floor " << a->colpos[1] << " y " << a->pos[1];
    float start = p->fallstart;
    for (int t = 0; p->flags & ZU_PHYSIC_FALLING; t += 16) {
        ASSERT_LT(t, 100000);
        zu_base_manage(base);
        if (p->flags & ZU_PHYSIC_FALLING) {
            EXPECT_NEAR(a->pos[1], start + 0.004 * t * t, 1e-3);
        }
    }
    EXPECT_NEAR(a->pos[1], a->colpos[1], 1e-3);
    EXPECT_LT(p->lastfallheight, -80.0f);
    zu_base_uninstall(base);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(a->physic.get(), nullptr);
    // A record run after the level went pushes against nothing of it.
    EXPECT_EQ(ptr_tglobalphysic.base, nullptr);
}

} // namespace
