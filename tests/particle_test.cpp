// Particles: the launch (refused without a pool, new particles in front,
// randomised with the masks of the random stream, repeatable from a seed),
// and the frame: life and death, the depth window without a base, motion
// under gravity with the bounce, angles locked to the camera or turning,
// colour, fade and scale bounds; the screen drawing of a sprite; the
// script forms' null checks.
#include "zu_test.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_model.h"
#include "zu_eng3d.h"
#include "zu_particle.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class ParticleTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_particle_install();
        zu_particle_setdefaultparam();
        zu_particle_setzlimit(0.0f, 0.0f);
    }
    void TearDown() override
    {
        zu_particle_uninstall();
        zu_sys_forcetimer(0.0f);
        ZuDriverTest::TearDown();
    }
    static zu_tparticle *first() { return static_cast<zu_tparticle *>(zu_xarray_getcellfirst(zu_particle_getxarray(), 0)); }
    static int live() { return zu_xarray_getnbcell(zu_particle_getxarray()); }
    static void frame(int ms, zu_tbase *base = nullptr)
    {
        zu_sys_forcetimer((float)ms);
        zu_particle_display(base);
    }
    // Particles without any random part: they start exactly at the launch
    // position with velocity vector x max speed.
    static void plain(int flags, int life, float x, float y, float z)
    {
        zu_particle_setflag(flags, life, 1.0f);
        zu_particle_setemitersize(0.0f, 0.0f, 0.0f);
        zu_particle_setpos(x, y, z, 0);
    }
    static std::vector<zu_tparticle> cells()
    {
        std::vector<zu_tparticle> out;
        zu_txarray *pool = zu_particle_getxarray();
        for (void *c = zu_xarray_getcellfirst(pool, 0); c != nullptr; c = zu_xarray_getnextcell(pool, c))
            out.push_back(*static_cast<zu_tparticle *>(c));
        return out;
    }
};

// Launch ----------------------------------------------------------------------------------------

TEST_F(ParticleTest, LaunchWithoutAPoolIsRefusedAndACountBelowZeroToo)
{
    EXPECT_EQ(zu_particle_launch(nullptr, -1), -1);
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(zu_particle_launch(nullptr, 0), 0);
    EXPECT_EQ(live(), 0);
    zu_particle_uninstall();
    EXPECT_EQ(zu_particle_getxarray(), nullptr);
    EXPECT_EQ(zu_particle_launch(nullptr, 5), -1);
    EXPECT_EQ(zu_particle_display(nullptr), 0);
    // The refused launch left nothing that a new pool would show.
    zu_particle_install();
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(zu_particle_launch(nullptr, 3), 0);
    EXPECT_EQ(live(), 3);
}

TEST_F(ParticleTest, NewParticlesGoInFrontAndCopyTheLaunchParameters)
{
    plain(0, 500, 1.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 1);
    plain(0, 700, 2.0f, 0.0f, 0.0f);
    zu_particle_setinstance(nullptr, nullptr, nullptr, 13, 4.0f, 5.0f, 6.0f, 7.0f);
    zu_particle_setglobalcolor(10, 20, 30);
    zu_particle_setvector(0.5f, 0.25f, 0.125f);
    zu_particle_setgravity(0.0f, 0.0f, 99.0f);
    zu_particle_launch(nullptr, 1);
    std::vector<zu_tparticle> c = cells();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].pos[0], 2.0f);
    EXPECT_EQ(c[0].lifecount, 700);
    EXPECT_EQ(c[0].render, 13);
    EXPECT_EQ(c[0].mapsize, 6.0f);
    EXPECT_EQ(c[0].size, 7.0f);
    EXPECT_EQ(c[0].globalcolor[2], 30);
    EXPECT_EQ(c[0].vector[1], 0.25f);
    EXPECT_EQ(c[0].ground, 99.0f);
    EXPECT_EQ(c[0].count, 0);
    EXPECT_EQ(c[0].userpointer, 0u);
    EXPECT_EQ(c[1].pos[0], 1.0f);
    EXPECT_EQ(c[1].lifecount, 500);
}

TEST_F(ParticleTest, SettersStoreWhatTheFrameNeeds)
{
    struct tcase {
        int life, alphatime, colortime;
        float alphafade, alphastep, colorfade, colorstep, astep, scalestep;
    } cases[] = {
        // Steps spread the change of colour and scale over the life...
        {1000, 0, 0, 1.0f, 0.0f, 1.0f, 0.0f, -0.255f, 0.1f},
        // ...and none when the life is endless: the colour stays.
        {0, 0, 0, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        // A negative life is stored as endless.
        {-5, 0, 0, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        // A fade time starts the fade at 0 and grows it to 1 over that time.
        {1000, 500, 250, 0.0f, 1.0f / 500.0f, 0.0f, 1.0f / 250.0f, -0.255f, 0.1f},
    };
    for (const tcase &c : cases) {
        zu_particle_setflag(0, c.life, 1.0f);
        zu_particle_setstartcolor(c.alphatime, c.colortime);
        zu_particle_setcolor(255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 255.0f, 255.0f, 255.0f);
        zu_particle_setscale(100.0f, 200.0f);
        const tglobalparticle &g = ptr_tglobalparticle;
        EXPECT_EQ(g.lifecount, c.life < 0 ? 0 : c.life);
        EXPECT_FLOAT_EQ(g.alphafade, c.alphafade);
        EXPECT_FLOAT_EQ(g.alphafadestep, c.alphastep);
        EXPECT_FLOAT_EQ(g.colorfade, c.colorfade);
        EXPECT_FLOAT_EQ(g.colorfadestep, c.colorstep);
        EXPECT_FLOAT_EQ(g.colorstep[0], c.astep) << c.life;
        EXPECT_EQ(g.colorstep[1], 0.0f);
        EXPECT_FLOAT_EQ(g.scalestep, c.scalestep) << c.life;
    }
    zu_particle_setzlimit(-5.0f, -10.0f);
    float lo = -1.0f, hi = -1.0f;
    zu_particle_getzlimit(&lo, &hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    zu_particle_setzlimit(30.0f, 20.0f);
    zu_particle_getzlimit(&lo, &hi);
    EXPECT_EQ(lo, 30.0f);
    EXPECT_EQ(hi, 30.0f);
}

// The random parts, worked out from the stream of the same seed with the
// masks taken as unsigned words (seeds chosen so that draws with bit 31 set
// come up).
TEST_F(ParticleTest, LaunchRandomisesWithTheMasksOfTheRandomStream)
{
    for (int seed : {1, 0x7fffffff, -123456789}) {
        const int flags = ZU_PARTICLE_GRAVITY | ZU_PARTICLE_RANDOMDIRECTION | ZU_PARTICLE_RANDOMANGLE |
                          ZU_PARTICLE_RANDOMSCALE | ZU_PARTICLE_RANDOMROTATION;
        zu_particle_setflag(flags, 1000, 2.0f);
        zu_particle_setpos(10.0f, 20.0f, 30.0f, 3);
        zu_particle_setemitersize(64.0f, 32.0f, 16.0f);
        zu_particle_setvector(1.0f, 5.0f, -1.0f);
        zu_particle_setgravity(0.5f, 0.001f, 0.0f);
        zu_particle_setscale(200.0f, 200.0f);
        zu_sys_initrandom(seed);
        std::vector<uint32_t> r;
        for (int i = 0; i < 12; i++)
            r.push_back((uint32_t)zu_sys_getrandom());
        zu_sys_initrandom(seed);
        zu_particle_launch(nullptr, 1);
        const zu_tparticle &p = *first();
        const float box[3] = {64.0f, 32.0f, 16.0f}, at[3] = {10.0f, 20.0f, 30.0f};
        for (int k = 0; k < 3; k++) {
            const float expect = at[k] + box[k] * (float)((int)(r[k] & 0x1ffff) - 65536) / 65536.0f;
            EXPECT_FLOAT_EQ(p.pos[k], expect) << seed << " axis " << k;
            EXPECT_LE(std::fabs(p.pos[k] - at[k]), box[k]);
        }
        // Gravity keeps y still: x and z take draws 3 and 4.
        EXPECT_FLOAT_EQ(p.vector[0], 2.0f * (1.0f + (float)((int)(r[3] & 0x1ff) - 256) / 255.0f) / 256.0f);
        EXPECT_EQ(p.vector[1], 0.0f);
        EXPECT_FLOAT_EQ(p.vector[2], 2.0f * (-1.0f + (float)((int)(r[4] & 0x1ff) - 256) / 255.0f) / 256.0f);
        const float g = (float)(r[5] & 0xffff) / 65535.0f;
        EXPECT_FLOAT_EQ(p.gravityspeed, 0.5f * g);
        EXPECT_FLOAT_EQ(p.gravityfactor, 0.001f * (1.0f + g));
        EXPECT_EQ(p.starty, p.pos[1]);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(p.ang[k], (float)(r[6 + k] & 0x1fff));
            EXPECT_EQ(p.rotation[k], (float)((int)(r[9 + k] & 7) - 4));
            EXPECT_GE(p.rotation[k], -4.0f);
            EXPECT_LE(p.rotation[k], 3.0f);
        }
        EXPECT_FLOAT_EQ(p.scale, 200.0f * (float)((uint32_t)zu_sys_random & 0xff) / 255.0f);
        EXPECT_EQ(p.sector, 3);
        zu_particle_deleteall();
    }
}

TEST_F(ParticleTest, LaunchesFromOneSeedRepeatExactly)
{
    zu_particle_setflag(0x7f | ZU_PARTICLE_LOCKANGX, 3000, 0.5f);
    zu_particle_setgravity(0.3f, 0.0002f, 50.0f);
    auto run = [](int seed) {
        zu_particle_deleteall();
        zu_sys_initrandom(seed);
        zu_particle_launch(nullptr, 40);
        // Jitter draws from the stream during the frames too.
        for (int i = 0; i < 5; i++)
            frame(33);
        std::vector<zu_tparticle> c = cells();
        return std::vector<uint8_t>(reinterpret_cast<uint8_t *>(c.data()),
                                    reinterpret_cast<uint8_t *>(c.data() + c.size()));
    };
    std::vector<uint8_t> a = run(77), b = run(77), other = run(78);
    ASSERT_EQ(a.size(), 40 * sizeof(zu_tparticle));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
}

// The frame -------------------------------------------------------------------------------------

TEST_F(ParticleTest, AParticleDiesOnlyOnceItsAgeExceedsItsLife)
{
    struct tcase {
        int life, frames, ms;
        bool alive;
    } cases[] = {
        {1000, 10, 100, true},  // age exactly 1000
        {1000, 11, 100, false}, // 1100
        {1000, 1, 1000, true},  {1000, 1, 1001, false},
        {0, 40, 2000, true}, // no end
    };
    for (const tcase &c : cases) {
        zu_particle_deleteall();
        plain(0, c.life, 0.0f, 0.0f, 0.0f);
        zu_particle_launch(nullptr, 1);
        for (int i = 0; i < c.frames; i++)
            frame(c.ms);
        EXPECT_EQ(live(), c.alive ? 1 : 0) << c.life << " after " << c.frames << " x " << c.ms;
        if (c.alive) {
            EXPECT_EQ(zu_particle_getcount(first()), c.frames * c.ms);
        }
    }
}

TEST_F(ParticleTest, TheDepthWindowWithoutABaseHoldsParticlesOutsideIt)
{
    plain(0, 0, 0.0f, 0.0f, 5.0f);
    zu_particle_setvector(1.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *outside = first();
    plain(0, 0, 0.0f, 0.0f, 15.0f);
    zu_particle_setvector(1.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *inside = first();
    // This one leaves the window in its first frame: moved once, then held.
    plain(0, 0, 0.0f, 0.0f, 19.0f);
    zu_particle_setvector(0.0f, 0.0f, 0.1f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *leaving = first();

    zu_particle_setzlimit(10.0f, 20.0f);
    frame(20);
    frame(20);
    EXPECT_EQ(outside->pos[0], 0.0f);
    EXPECT_EQ(outside->count, 0);
    EXPECT_EQ(inside->pos[0], 40.0f);
    EXPECT_EQ(inside->count, 40);
    EXPECT_FLOAT_EQ(leaving->pos[2], 21.0f);
    EXPECT_EQ(leaving->count, 20);

    // Limits at or below 1 switch the window off.
    zu_particle_setzlimit(0.0f, 0.0f);
    frame(20);
    EXPECT_EQ(outside->pos[0], 20.0f);
    EXPECT_EQ(outside->count, 20);
    EXPECT_EQ(leaving->count, 40);
}

TEST_F(ParticleTest, WithABaseTheWindowIsIgnored)
{
    zu_tbase *base = zu_base_new();
    plain(0, 0, 0.0f, 0.0f, 5.0f);
    zu_particle_setvector(1.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 1);
    zu_particle_setzlimit(10.0f, 20.0f);
    frame(20, base);
    EXPECT_EQ(first()->pos[0], 20.0f);
    EXPECT_EQ(first()->count, 20);
    zu_particle_deleteall();
    zu_base_free(base);
}

TEST_F(ParticleTest, GravityFollowsTheBallisticFormulaFromTheClockBeforeItsStep)
{
    plain(ZU_PARTICLE_GRAVITY, 0, 3.0f, 10.0f, 0.0f);
    zu_particle_setvector(0.5f, 0.01f, 0.25f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *p = first();
    // One fixed draw of the launch decided the factor and the speed: take
    // the particle's own.
    p->gravityspeed = 0.2f;
    p->gravityfactor = 0.001f;
    const int ms[] = {10, 30, 20};
    int age = 0, clock = 0;
    float x = 3.0f;
    for (int t : ms) {
        frame(t);
        x += 0.5f * (float)t;
        const float k = (float)clock;
        EXPECT_FLOAT_EQ(p->pos[1], (float)age * 0.01f + 10.0f + k * (k * 0.001f - 0.2f)) << "age " << age;
        EXPECT_FLOAT_EQ(p->pos[0], x);
        age += t;
        clock += t;
        EXPECT_EQ(p->gravityclock, clock);
    }
}

TEST_F(ParticleTest, ABounceRestartsTheFallFromTheGroundWithLessSpeed)
{
    plain(ZU_PARTICLE_GRAVITY | ZU_PARTICLE_COLLISION, 0, 0.0f, 90.0f, 0.0f);
    zu_particle_setvector(1.2f, 0.0f, 0.6f);
    zu_particle_setgravity(-0.5f, 0.004f, 100.0f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *p = first();
    const float speed = p->gravityspeed;
    ASSERT_LE(speed, 0.0f);
    frame(100); // k = 0: still at 90
    EXPECT_EQ(p->pos[1], 90.0f);
    frame(100); // k = 100: 90 + 100 x (0.4 x (1 + r) - speed), below the ground
    EXPECT_EQ(p->pos[1], 100.0f);
    EXPECT_EQ(p->starty, 100.0f);
    EXPECT_EQ(p->gravityclock, 0);
    EXPECT_FLOAT_EQ(p->gravityspeed, std::fabs(speed) / 1.2f);
    EXPECT_FLOAT_EQ(p->vector[0], 1.0f);
    EXPECT_FLOAT_EQ(p->vector[2], 0.5f);
    EXPECT_EQ(p->vector[1], 0.0f);
    // The next frame starts the ballistic motion from the ground.
    frame(100);
    EXPECT_EQ(p->pos[1], 100.0f);
    EXPECT_FLOAT_EQ(p->pos[0], 120.0f + 120.0f + 100.0f);
    // And each bounce takes the same share again.
    frame(400);
    EXPECT_EQ(p->pos[1], 100.0f);
    EXPECT_FLOAT_EQ(p->vector[0], 1.0f / 1.2f);
    EXPECT_FLOAT_EQ(p->gravityspeed, std::fabs(speed) / 1.44f);
    // Without the collision bit nothing stops the fall.
    p->flags = ZU_PARTICLE_GRAVITY;
    frame(100);
    frame(100);
    EXPECT_GT(p->pos[1], 100.0f);
}

TEST_F(ParticleTest, AnglesTurnByTheirSpeedsOrFollowTheCameraWithABase)
{
    plain(ZU_PARTICLE_LOCKANGX | ZU_PARTICLE_LOCKANGZ, 0, 0.0f, 0.0f, 0.0f);
    zu_particle_setang(100.0f, 200.0f, 2097150.0f);
    zu_particle_setrotation(0.25f, -0.5f, 1.0f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *p = first();
    // Without a base the lock bits do nothing; a speed below one unit per
    // frame still turns over the frames.
    for (int i = 0; i < 4; i++)
        frame(1);
    EXPECT_EQ(p->ang[0], 101.0f);
    EXPECT_EQ(p->ang[1], 198.0f);
    // Beyond 256 turns the angle comes back to one turn.
    EXPECT_EQ(p->ang[2], (float)(2097154 & 0x1fff));

    zu_tbase *base = zu_base_new();
    zu_base_setcameraang(base, 1000, 2000, 3000);
    frame(4, base);
    EXPECT_EQ(p->ang[0], 1000.0f);
    EXPECT_EQ(p->ang[1], 196.0f);
    EXPECT_EQ(p->ang[2], 3000.0f);
    zu_particle_deleteall();
    zu_base_free(base);
}

// The quad is left in the immediate interface's polygon: its corners,
// colours, texture window and shader slot.
TEST_F(ParticleTest, WithABaseAQuadFacesAlongItsAnglesAtTheCameraOfTheBase)
{
    zu_tbase *base = zu_base_new();
    zu_base_setcamerapos(base, -1.0f, -2.0f, -3.0f);
    plain(0, 0, 10.0f, 20.0f, 30.0f);
    zu_particle_setvector(0.0f, 0.0f, 0.0f);
    zu_particle_setrotation(0.0f, 0.0f, 0.0f);
    zu_particle_setinstance(nullptr, nullptr, nullptr, 19, 16.0f, 32.0f, 64.0f, 100.0f);
    zu_particle_setglobalcolor(1, 2, 3);
    zu_particle_setstartcolor(0, 0);
    zu_particle_setcolor(255.0f, 200.0f, 100.0f, 50.0f, 255.0f, 200.0f, 100.0f, 50.0f);
    zu_particle_setscale(255.0f, 255.0f);
    zu_particle_setang(0.0f, 0.0f, 0.0f);
    zu_particle_launch(base, 1);
    first()->colorfade = 0.5f; // half-way in, with steps of 0
    first()->alphafade = 0.5f;
    frame(1, base);
    const trenderdirect &d = ptr_trenderdirect;
    EXPECT_EQ(d.camerax, -1.0f);
    EXPECT_EQ(d.cameraz, -3.0f);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.slot[0].alpha, 127);
    EXPECT_EQ(d.slot[0].red + d.slot[0].green + d.slot[0].blue, 6);
    EXPECT_EQ(d.slot[0].rendermode, 19);
    ASSERT_EQ(ptr_teng3d.immediatecount, 4);
    // Half side 100 x 255 / 510 = 50 around the centre, in the x-y plane.
    const float corner[4][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    const float uv[4][2] = {{16, 32}, {80, 32}, {80, 96}, {16, 96}};
    for (int k = 0; k < 4; k++) {
        const teng3dpoint &v = ptr_teng3d.clipbufferb[k];
        EXPECT_NEAR(v.x, 10.0f + corner[k][0], 1e-3f) << k;
        EXPECT_NEAR(v.y, 20.0f + corner[k][1], 1e-3f) << k;
        EXPECT_NEAR(v.z, 30.0f, 1e-3f) << k;
        EXPECT_EQ(v.red, 100.0f);
        EXPECT_EQ(v.blue, 25.0f);
        EXPECT_EQ(v.u[0], uv[k][0]);
        EXPECT_EQ(v.v[0], uv[k][1]);
    }
    // A quarter turn about x stands the quad in the x-z plane.
    first()->ang[0] = 2048.0f;
    frame(1, base);
    for (int k = 0; k < 4; k++) {
        const teng3dpoint &v = ptr_teng3d.clipbufferb[k];
        EXPECT_NEAR(v.y, 20.0f, 1e-3f) << k;
        EXPECT_NEAR(std::fabs(v.z - 30.0f), 50.0f, 1e-3f) << k;
    }
    zu_particle_deleteall();
    zu_base_free(base);
}

TEST_F(ParticleTest, ModelParticlesMoveAndAgeWhetherTheyAreDrawnOrNot)
{
    zu_tbase *base = zu_base_new();
    zu_tmodel *custom = zu_model_new("custom");
    custom->customskin = 1;
    zu_tmodel *bare = zu_model_new("bare"); // no skin to pose
    for (zu_tmodel *m : {custom, bare}) {
        plain(0, 100, 0.0f, 0.0f, 0.0f);
        zu_particle_setvector(0.5f, 0.0f, 0.0f);
        zu_particle_setinstance(m, nullptr, nullptr, 25, 0.0f, 0.0f, 255.0f, 10.0f);
        zu_particle_launch(base, 1);
    }
    EXPECT_EQ(zu_particle_getmodel(first()), bare);
    frame(60, base);
    for (const zu_tparticle &p : cells()) {
        EXPECT_EQ(p.pos[0], 30.0f);
        EXPECT_EQ(p.count, 60);
    }
    frame(60, base);
    EXPECT_EQ(live(), 0);
    zu_model_free(zu_base_getworld3d(base), custom);
    zu_model_free(zu_base_getworld3d(base), bare);
    zu_base_free(base);
}

TEST_F(ParticleTest, ColourScaleAndFadesStayInTheirBounds)
{
    plain(0, 100, 0.0f, 0.0f, 0.0f);
    zu_particle_setstartcolor(500, 0);
    zu_particle_setcolor(250.0f, 10.0f, 128.0f, 255.0f, 0.0f, 255.0f, 128.0f, 600.0f);
    zu_particle_setscale(250.0f, 0.0f);
    zu_particle_launch(nullptr, 1);
    zu_tparticle *p = first();
    p->lifecount = 0;     // the steps are those of a life of 100, the particle lives on
    p->scalestep = 0.1f;  // growing: stops at 255
    frame(90);
    EXPECT_FLOAT_EQ(p->color[0], 250.0f - 2.5f * 90.0f);
    frame(90);
    EXPECT_EQ(p->color[0], 0.0f);
    EXPECT_EQ(p->color[1], 255.0f);
    EXPECT_EQ(p->color[2], 128.0f);
    EXPECT_EQ(p->color[3], 255.0f);
    EXPECT_EQ(p->scale, 255.0f);
    p->scalestep = -10.0f;
    frame(90);
    EXPECT_EQ(p->scale, 0.0f);
    // The colour fade was full from the start; the alpha fade reaches 1
    // after 500 ms and is then held there exactly.
    EXPECT_EQ(p->colorfade, 1.0f);
    EXPECT_FLOAT_EQ(p->alphafade, 270.0f / 500.0f);
    frame(240);
    EXPECT_GT(p->alphafade, 1.0f); // may pass 1 until the next frame
    frame(10);
    EXPECT_EQ(p->alphafade, 1.0f);
    EXPECT_EQ(p->alphafadestep, 0.0f);
    float a = 0, r = 0, g = 0, b = 0, da = 0, dr = 0, dg = 0, db = 0;
    p->color[0] = 200.0f;
    p->colorfade = 0.5f;
    zu_particle_getcolor(p, &a, &r, &g, &b, &da, &dr, &dg, &db);
    EXPECT_EQ(a, 200.0f);
    EXPECT_EQ(r, 127.5f);
    EXPECT_FLOAT_EQ(da, -2.5f);
    EXPECT_FLOAT_EQ(db, 3.45f);
}

TEST_F(ParticleTest, JitterMovesByMaxSpeedTimesTheFrameOverTheDrawnOffset)
{
    zu_particle_setflag(ZU_PARTICLE_RANDOMVECTOR, 0, 3.0f);
    zu_particle_setemitersize(0.0f, 0.0f, 0.0f);
    zu_particle_setpos(0.0f, 0.0f, 0.0f, 0);
    zu_particle_launch(nullptr, 1);
    zu_sys_initrandom(-5);
    std::vector<uint32_t> r;
    for (int i = 0; i < 3; i++)
        r.push_back((uint32_t)zu_sys_getrandom());
    zu_sys_initrandom(-5);
    frame(85);
    const float s = 3.0f * 85.0f / 2550.0f;
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(first()->pos[k], s * (float)((int)(r[k] & 0x1ff) - 256));
}

TEST_F(ParticleTest, DeleteDuringTheWalkKeepsTheOthers)
{
    plain(0, 50, 0.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 3);
    plain(0, 0, 1.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 2);
    plain(0, 50, 2.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 3);
    frame(60);
    std::vector<zu_tparticle> c = cells();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].pos[0], 1.0f);
    EXPECT_EQ(c[1].pos[0], 1.0f);
    zu_particle_delete(first());
    EXPECT_EQ(live(), 1);
    zu_particle_deleteall();
    EXPECT_EQ(live(), 0);
}

// Drawing ---------------------------------------------------------------------------------------

TEST_F(ParticleTest, RenderModesMapToTheirDrawModes)
{
    const int table[26] = {0, 0, 0, 10, 2, 4, 6, 1, 11, 3, 5, 7, 0, 10, 2, 4, 6, 8, 10, 1, 11, 3, 5, 7, 9, 11};
    for (int m = 0; m < 26; m++)
        EXPECT_EQ(zu_particle_rendertodrawmode(m), table[m]) << m;
    for (int m : {-1, 26, 1000})
        EXPECT_EQ(zu_particle_rendertodrawmode(m), -1);
}

TEST_F(ParticleTest, WithoutABaseASpriteIsDrawnCentredOnTheScreenAndOnlyInsideTheWindow)
{
    // A screen of our own in place of the driver's.
    constexpr int W = 64, H = 64;
    std::vector<uint16_t> screen(W * H, 0);
    zu_bitmap_install();
    const tscreen saved = ptr_tscreen;
    ptr_tscreen.current.sizex = W;
    ptr_tscreen.current.sizey = H;
    ptr_tscreen.buffer = screen.data();
    auto at = [&](int x, int y) { return screen[(size_t)y * W + x]; };
    auto clear = [&] { std::fill(screen.begin(), screen.end(), 0); };

    zu_tbitmap *picture = zu_bitmap_create("spark", 4, 4, 24);
    for (int i = 0; i < 16; i++)
        zu_bitmap_setrawpixel(picture, i % 4, i / 4, 0xffffff);
    plain(0, 0, 20.0f, 30.0f, 15.0f);
    zu_particle_setinstance(nullptr, nullptr, picture, 12, 0.0f, 0.0f, 255.0f, 4.0f);
    zu_particle_setscale(2.0f, 2.0f);
    zu_particle_setang(0.0f, 0.0f, 0.0f);
    zu_particle_launch(nullptr, 1);
    frame(10);
    // 8 pixels wide, top-left at (16, 26).
    EXPECT_NE(at(16, 26), 0);
    EXPECT_NE(at(23, 33), 0);
    EXPECT_EQ(at(15, 26), 0);
    EXPECT_EQ(at(24, 33), 0);
    EXPECT_EQ(at(16, 25), 0);
    EXPECT_EQ(at(23, 34), 0);

    // Outside the depth window it is neither drawn nor moved.
    clear();
    zu_particle_setzlimit(30.0f, 40.0f);
    frame(10);
    EXPECT_EQ(at(16, 26), 0);
    EXPECT_EQ(first()->count, 10);
    // A render mode without a draw mode is not drawn either, nor is a
    // particle without a picture.
    zu_particle_setzlimit(0.0f, 0.0f);
    first()->render = 40;
    frame(10);
    EXPECT_EQ(at(16, 26), 0);
    first()->render = 12;
    first()->bitmap = 0;
    frame(10);
    EXPECT_EQ(at(16, 26), 0);
    zu_particle_deleteall();
    zu_bitmap_free(picture);
    ptr_tscreen = saved;
}

} // namespace

// Script forms ----------------------------------------------------------------------------------

class ParticleScriptTest : public ZuScriptCallTest {
  protected:
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        zu_particle_install();
    }
    void TearDown() override
    {
        zu_particle_uninstall();
        ZuScriptCallTest::TearDown();
    }
};

TEST_F(ParticleScriptTest, ANullParticleOrBaseIsAScriptError)
{
    for (const char *operation : {"zu_particle_getpos", "zu_particle_changescale", "zu_particle_launch",
                                  "zu_particle_display", "zu_particle_getxarray", "zu_particle_getmaterial"}) {
        zu_winbox_printconsol("-");
        zu_testrun("nullparticle", operation,
                   {zu_testpointer(nullptr), zu_testint(1), zu_testint(0), zu_testint(0)}, zu_particle_ginstall);
        std::vector<std::string> lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_particle\"") << operation;
    }
    // Nothing was launched by the refused call.
    EXPECT_EQ(zu_xarray_getnbcell(zu_particle_getxarray()), 0);
}

TEST_F(ParticleScriptTest, GettersWriteTheirOutArgumentsBack)
{
    zu_particle_setflag(0, 0, 1.0f);
    zu_particle_setemitersize(0.0f, 0.0f, 0.0f);
    zu_particle_setpos(1.5f, 2.5f, 3.5f, 0);
    zu_particle_launch(nullptr, 1);
    void *p = zu_xarray_getcellfirst(zu_particle_getxarray(), 0);
    zu_testrun("particle", "zu_particle_getpos",
               {zu_testpointer(p), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3)},
               zu_particle_ginstall);
    EXPECT_EQ(freg(1), 1.5f);
    EXPECT_EQ(freg(2), 2.5f);
    EXPECT_EQ(freg(3), 3.5f);
    zu_particle_setzlimit(12.0f, 24.0f);
    zu_testrun("particle", "zu_particle_getzlimit", {zu_testregister('f', 1), zu_testregister('f', 2)},
               zu_particle_ginstall);
    EXPECT_EQ(freg(1), 12.0f);
    EXPECT_EQ(freg(2), 24.0f);
    zu_particle_setzlimit(0.0f, 0.0f);
}
