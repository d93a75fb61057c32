// Actor orientation and geometry: turning towards target angles the short
// way, placing an actor as a camera, forward and local-to-world vectors,
// distances and the bearing to another actor, and their script forms.
#include "zu_test.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_model.h"

#include <cmath>

namespace {

class ActorGeomTest : public ZuScriptCallTest {
  protected:
    zu_tactor *actor = nullptr;
    zu_tactor *other = nullptr;
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        actor = zu_actor_new("a");
        other = zu_actor_new("b");
    }
    void TearDown() override
    {
        zu_actor_free(actor);
        zu_actor_free(other);
        ZuScriptCallTest::TearDown();
    }
    void setang(int x, int y, int z)
    {
        actor->ang[0] = x;
        actor->ang[1] = y;
        actor->ang[2] = z;
    }
};

TEST_F(ActorGeomTest, InterpolationTurnsTheShortWayAndSnaps)
{
    struct {
        int from[3], target[3], step, result, expect[3];
    } cases[] = {
        // All within the step: the targets as given, unmasked.
        {{100, 200, 300}, {110, 200 + 8192, 290}, 64, 1, {110, 200 + 8192, 290}},
        // One axis far: it moves by exactly the step, the others snap.
        {{0, 0, 0}, {10, 1000, -5}, 64, 0, {10, 64, -5}},
        // Through 0 rather than back the long way.
        {{8000, 0, 0}, {100, 0, 0}, 64, 0, {8064, 0, 0}},
        {{100, 0, 0}, {8000, 0, 0}, 64, 0, {8228, 0, 0}},
        // Half a turn apart and beyond: masked first.
        {{0, 8192 + 100, 0}, {0, 50, 0}, 16, 0, {0, 84, 0}},
    };
    for (auto &c : cases) {
        setang(c.from[0], c.from[1], c.from[2]);
        EXPECT_EQ(zu_actor_interpolang(actor, c.target[0], c.target[1], c.target[2], c.step), c.result)
            << c.from[0] << " " << c.from[1];
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(actor->ang[i], c.expect[i]) << "axis " << i << " from " << c.from[i];
    }
    // Turning goes on until it arrives.
    setang(8000, 0, 0);
    int frames = 1;
    while (zu_actor_interpolang(actor, 100, 0, 0, 64) == 0 && frames < 100)
        frames++;
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(actor->ang[0], 100);
    EXPECT_EQ(zu_actor_interpolang(nullptr, 0, 0, 0, 1), 1);

    zu_actor_addang(actor, 8000, -5, 9000);
    EXPECT_EQ(actor->ang[0], 8100);
    EXPECT_EQ(actor->ang[1], -5);
    EXPECT_EQ(actor->ang[2], 9000);
}

TEST_F(ActorGeomTest, CameraPlacements)
{
    zu_actor_setcamerafollow(actor, 10, 20, 30, 0, 2048, 7, 5, 100);
    EXPECT_NEAR(actor->pos[0], -90, 1e-3);
    EXPECT_NEAR(actor->pos[1], 25, 1e-3);
    EXPECT_NEAR(actor->pos[2], 30, 1e-3);
    EXPECT_EQ(actor->ang[0], 0);
    EXPECT_EQ(actor->ang[1], 2048);
    EXPECT_EQ(actor->ang[2], 7);
    // Looking straight down from above.
    zu_actor_setcamerafollow(actor, 10, 20, 30, 2048, 0, 0, 5, 100);
    EXPECT_NEAR(actor->pos[0], 10, 1e-3);
    EXPECT_NEAR(actor->pos[1], 125, 1e-3);
    EXPECT_NEAR(actor->pos[2], 30, 1e-3);

    // Aimed like the base's camera aims.
    zu_tbase *base = zu_base_new();
    int ax = 0, ay = 0;
    zu_base_setcameratarget(base, 1, 2, 3, 40, -50, 60, &ax, &ay, 99);
    zu_actor_setcameratarget(actor, 1, 2, 3, 40, -50, 60, 99);
    EXPECT_EQ(actor->pos[0], 1);
    EXPECT_EQ(actor->pos[1], 2);
    EXPECT_EQ(actor->pos[2], 3);
    EXPECT_EQ(actor->ang[0], ax);
    EXPECT_EQ(actor->ang[1], ay);
    EXPECT_EQ(actor->ang[2], 99);
    zu_base_free(base);
}

TEST_F(ActorGeomTest, ForwardAndLocalToWorld)
{
    struct {
        int ay;
        float x0, z0, x, z;
    } plane[] = {
        {0, 0, 1, 0, -1},
        {2048, 0, 1, 1, 0},
        {0, 1, 0, -1, 0},
        {4096, 0, 1, 0, 1},
    };
    for (auto &c : plane) {
        setang(0, c.ay, 0);
        float x = c.x0, z = c.z0;
        zu_actor_transformvector2d(actor, &x, &z);
        EXPECT_NEAR(x, c.x, 1e-3) << c.ay;
        EXPECT_NEAR(z, c.z, 1e-3) << c.ay;
    }
    // Forward is the local (0, 1) movement; turning in space by y alone is
    // the plane's turn.
    for (int ay : {0, 700, 2048, 5000}) {
        setang(0, ay, 0);
        float vx, vy, vz, x = 0, z = 1;
        zu_actor_getvector3d(actor, &vx, &vy, &vz);
        zu_actor_transformvector2d(actor, &x, &z);
        EXPECT_NEAR(vx, x, 1e-3) << ay;
        EXPECT_NEAR(vy, 0, 1e-3) << ay;
        EXPECT_NEAR(vz, z, 1e-3) << ay;
        float x3 = 3, y3 = 0, z3 = -2, x2 = 3, z2 = -2;
        zu_actor_transformvector3d(actor, &x3, &y3, &z3);
        zu_actor_transformvector2d(actor, &x2, &z2);
        EXPECT_NEAR(x3, x2, 1e-3) << ay;
        EXPECT_NEAR(y3, 0, 1e-3) << ay;
        EXPECT_NEAR(z3, z2, 1e-3) << ay;
    }
    setang(0, 0, 0);
    float x = 1, y = 2, z = 3;
    zu_actor_transformvector3d(actor, &x, &y, &z);
    EXPECT_NEAR(x, -1, 1e-4);
    EXPECT_NEAR(y, 2, 1e-4);
    EXPECT_NEAR(z, -3, 1e-4);
    // Pitched a quarter turn: forward is straight up or down.
    setang(2048, 0, 0);
    float vx, vy, vz;
    zu_actor_getvector3d(actor, &vx, &vy, &vz);
    EXPECT_NEAR(std::fabs(vy), 1, 1e-3);
    EXPECT_NEAR(vx, 0, 1e-3);
    EXPECT_NEAR(vz, 0, 1e-3);
    // Null actors change nothing.
    x = 5, z = 6;
    zu_actor_transformvector2d(nullptr, &x, &z);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(z, 6);
}

TEST_F(ActorGeomTest, Distances)
{
    zu_actor_setpos(actor, 0, 0, 0);
    zu_actor_setpos(other, 40, 30, 0);
    EXPECT_NEAR(zu_actor_getactordistance2d(actor, other), std::sqrt(120.0f * 120 + 40 * 40), 0.01);
    EXPECT_NEAR(zu_actor_getactordistance3d(actor, other), 50, 0.01);
    EXPECT_EQ(zu_actor_getactordistance2d(actor, nullptr), 0);
    EXPECT_EQ(zu_actor_getactordistance3d(nullptr, other), 0);
    actor->cameradistance = 77;
    EXPECT_EQ(zu_actor_getcameradistance(actor), 77);
    EXPECT_EQ(zu_actor_getcameradistance(nullptr), 0);
}

// The bearing makes the actor face the other: with the returned y angle
// its forward vector points at the other actor.
TEST_F(ActorGeomTest, AngleDeltaFacesTheOther)
{
    zu_actor_setpos(actor, 10, 0, 10);
    const float others[][2] = {{100, 0}, {0, 100}, {-60, 25}, {3, -80}};
    for (auto &o : others) {
        zu_actor_setpos(other, 10 + o[0], 0, 10 + o[1]);
        setang(0, 8000, 0);
        int ax = -1, dax = -1, ay = -1, day = -1;
        EXPECT_EQ(zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day), 0);
        EXPECT_EQ(ax, 0);
        EXPECT_EQ(dax, 0);
        int facing = actor->ang[1] + day;
        EXPECT_LE(std::abs(day), 4096) << "not the short way round";
        setang(0, facing, 0);
        float vx, vy, vz;
        zu_actor_getvector3d(actor, &vx, &vy, &vz);
        float d = std::sqrt(o[0] * o[0] + o[1] * o[1]);
        EXPECT_NEAR(vx, o[0] / d, 0.01) << o[0] << " " << o[1];
        EXPECT_NEAR(vz, o[1] / d, 0.01) << o[0] << " " << o[1];
        EXPECT_EQ(ay & 8191, facing & 8191);
    }
    // The actor's angles are masked on the way.
    setang(9000, 9000, 0);
    int ax, dax, ay, day;
    zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day);
    EXPECT_EQ(actor->ang[0], 9000 - 8192);
    EXPECT_EQ(actor->ang[1], 9000 - 8192);
    ax = 123;
    zu_actor_getactorangdelta(actor, nullptr, &ax, &dax, &ay, &day);
    EXPECT_EQ(ax, 123);
}

// Aimed from middle to middle: half of each model's cylinder height,
// unless the cylinder is mirrored.
TEST_F(ActorGeomTest, AngleDeltaAimsAtTheMiddle)
{
    zu_tmodel *tall = zu_model_new("tall");
    zu_model_setcolcylinder(tall, 100, 10);
    zu_p32set(actor->model, tall);
    zu_actor_setpos(actor, 0, 0, 0);
    // The other's feet 50 above the actor's (y points down), no model: its
    // middle is the actor's middle height.
    zu_actor_setpos(other, 200, -50, 0);
    int ax, dax, ay, day;
    zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day);
    EXPECT_EQ(ax, 0);
    zu_model_setflagmirrorcolcylinder(tall);
    zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day);
    EXPECT_NE(ax, 0);
    EXPECT_EQ(ax, -zu_eng3d_getargument(200, -50));
    actor->model.address = 0;
    zu_model_free(nullptr, tall);
}

TEST_F(ActorGeomTest, ScriptOperations)
{
    setang(0, 2048, 0);
    zu_twex *c = zu_testcall("s", "zu_actor_transformvector2d",
                             {zu_testpointer(actor), zu_testregister('f', 1), zu_testregister('f', 2)});
    zu_actor_ginstall(c);
    zu_wex_setvariablefloat(ZU_WEX_REGISTERF(1), 0);
    zu_wex_setvariablefloat(ZU_WEX_REGISTERF(2), 1);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(1)), 1, 1e-3);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(2)), 0, 1e-3);

    zu_actor_setpos(actor, 0, 0, 0);
    zu_actor_setpos(other, 0, 0, 100);
    setang(0, 0, 0);
    c = zu_testcall("s", "zu_actor_getactorangdelta",
                    {zu_testpointer(actor), zu_testpointer(other), zu_testregister('d', 2), zu_testregister('d', 3),
                     zu_testregister('d', 4), zu_testregister('d', 5)});
    zu_actor_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    int ax, dax, ay, day;
    zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day);
    EXPECT_EQ(zu_testregistervalue(0), 0u);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(4)), ay);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(5)), day);

    c = zu_testcall("s", "zu_actor_getactordistance3d", {zu_testpointer(actor), zu_testpointer(other)});
    zu_actor_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    EXPECT_NEAR(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(0)), 100, 1e-3);
}

} // namespace
