// Particle emitters: the defaults; when an emitter fires (period, on/off
// cycle, distance and sector with a base, camera lock) and what it hands
// to the launch; divisors a file or a setter leaves below 1; the "ptc"
// file: saved and read back, a fixture from an independent writer
// (tests/fixtures/particles/emitters.py) read field by field in its
// current and old form, short and damaged chunks; picture names from a
// file that reach out of the folder.
#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testrooms.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_particle.h"
#include "zu_sys.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using zu_testchunk::bytes;
using zu_testchunk::cat;
using zu_testchunk::chunk;
using zu_testchunk::value;

// Both parts are string literals, joined when compiled. The path ends in a slash, so a file name
// is appended as it stands.
const std::string FIXTURES = ZU_TEST_SOURCE_DIR "/tests/fixtures/particles/";

// Reads a whole file as raw bytes; binary mode keeps line ends untouched. A file that can't be
// opened gives an empty vector, not an error, so a missing fixture shows up later as a failed
// comparison or a null emitter.
bytes filebytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Feeds the bytes to the chunk loader as if they were a file. The result is null when the bytes
// hold no emitter; otherwise the caller owns it and frees it with zu_particle_emitterfree.
zu_tparticleemitter *readbytes(const bytes &b)
{
    return zu_testchunk::readback(b, [](int h, int n) { return zu_particle_emitterloadchunck(h, n, 0); });
}

// Gives each test a fresh emitter with default settings in e, and manage() to run one frame on it.
// Tests change e freely, since TearDown frees it, but must free any other emitter they make.
class ParticleEmitterTest : public ZuDriverTest {
  protected:
    zu_tparticleemitter *e = nullptr;
    void SetUp() override
    {
        // The base class sets up first and tears down last, so the particle module is installed
        // and removed while that setup stands.
        ZuDriverTest::SetUp();
        zu_particle_install();
        e = zu_particle_emitternew();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the emitter goes before the module it was made under.
        zu_particle_emitterfree(e);
        zu_particle_uninstall();
        // The forced timer is not part of the fixture object, so it is put back to 0 by hand and
        // the last frame time does not carry into the next test.
        zu_sys_forcetimer(0.0f);
        ZuDriverTest::TearDown();
    }
    // Counts the cells in the shared particle array, whichever emitter launched them.
    static int live() { return zu_xarray_getnbcell(zu_particle_getxarray()); }
    // One frame of t ms; the particles it launched.
    int manage(int ms, zu_tbase *base = nullptr)
    {
        // Emptying the array first makes live() count this frame's launches only, without
        // leftovers from earlier frames. The emitter's own clocks are not touched and run on from
        // call to call.
        zu_particle_deleteall();
        zu_sys_forcetimer((float)ms);
        zu_particle_emittermanage(e, base);
        return live();
    }
};

TEST_F(ParticleEmitterTest, ANewEmitterHasTheDefaults)
{
    EXPECT_EQ(zu_particle_emittergetlocktocamera(e), 0);
    EXPECT_EQ(zu_particle_emittergetcollision(e), 0);
    EXPECT_EQ(zu_particle_emittergetgravity(e), 1);
    EXPECT_EQ(zu_particle_emittergetrandomdirection(e), 0);
    EXPECT_EQ(zu_particle_emittergetrandomang(e), 1);
    EXPECT_EQ(zu_particle_emittergetrandomscale(e), 1);
    EXPECT_EQ(zu_particle_emittergetrandomvector(e), 0);
    EXPECT_EQ(zu_particle_emittergetrandomrotation(e), 1);
    EXPECT_EQ(zu_particle_emittergetlockangx(e), 1);
    EXPECT_EQ(zu_particle_emittergetlockangy(e), 1);
    EXPECT_EQ(zu_particle_emittergetlockangz(e), 0);
    EXPECT_EQ(zu_particle_emittergetlifecount(e), 600);
    EXPECT_EQ(zu_particle_emittergetmaxspeed(e), 10.0f);
    EXPECT_EQ(zu_particle_emittergetrender(e), 25);
    EXPECT_EQ(zu_particle_emittergetsizemap(e), 255.0f);
    EXPECT_EQ(zu_particle_emittergetsize(e), 50.0f);
    EXPECT_EQ(zu_particle_emittergetperiod(e), 100);
    float x = 0, y = 0, z = 0;
    zu_particle_emittergetboxsize(e, &x, &y, &z);
    // The three sides are checked through their sum, 30 in all.
    EXPECT_EQ(x + y + z, 30.0f);
    int a = 0, r = 0, g = 0, b = 0;
    zu_particle_emittergetstartcolor(e, &a, &r, &g, &b);
    // With channels that end at 255, the sum 4 * 255 is reached only if all four are at full
    // value. The end colour and the global colour are checked the same way.
    EXPECT_EQ(a + r + g + b, 4 * 255);
    zu_particle_emittergetendcolor(e, &a, &r, &g, &b);
    EXPECT_EQ(a + r + g + b, 4 * 255);
    zu_particle_emittergetglobalcolor(e, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(zu_particle_emittergetstartscale(e), 1.0f);
    EXPECT_EQ(zu_particle_emittergetendscale(e), 1.0f);
    EXPECT_EQ(zu_particle_emittergetgravityspeed(e), 0.1f);
    EXPECT_EQ(zu_particle_emittergetgravityfactor(e), -0.0001f);
    EXPECT_EQ(zu_particle_emittergetnbparticle(e), 10);
    EXPECT_EQ(zu_particle_emittergetdistancemax(e), 4096.0f);
    EXPECT_EQ(zu_particle_emittergetlife(e), 0);
    EXPECT_EQ(zu_particle_emittergetpause(e), 0);
    // Neither clock has run yet: time only counts once the emitter is managed.
    EXPECT_EQ(e->periodclock + e->lifeclock, 0);
    EXPECT_STREQ(zu_particle_emittergetmodelname(e), "");
    // Null emitters: getters give 0, setters do nothing.
    EXPECT_EQ(zu_particle_emittergetperiod(nullptr), 0);
    zu_particle_emittersetperiod(nullptr, 5);
    // x, y and z still hold the box sizes read above, which add up to 30. A sum of 0 therefore
    // shows that the getter wrote zeros to its outputs instead of leaving them alone.
    zu_particle_emittergetpos(nullptr, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(zu_particle_emittermanage(nullptr, nullptr), 0);
    EXPECT_EQ(zu_particle_emittercopy(nullptr), nullptr);
}

// When it fires ---------------------------------------------------------------------------------

TEST_F(ParticleEmitterTest, APeriodFiresOnceItHasPassedAndKeepsTheRest)
{
    // Three particles per launch tell the number of launches apart: 3 is one launch, 6 would be
    // two.
    zu_particle_emittersetnbparticle(e, 3);
    // The default period is 100 ms. Six frames of 16 ms make 96, just short of it.
    for (int i = 1; i <= 6; i++)
        EXPECT_EQ(manage(16), 0) << "frame " << i;
    // The seventh frame brings the clock to 112, so the emitter fires and 112 - 100 = 12 ms stay
    // on the clock.
    EXPECT_EQ(manage(16), 3);
    EXPECT_EQ(e->periodclock, 12);
    // A long frame fires once, not once per period that passed.
    EXPECT_EQ(manage(300), 3);
    // 12 + 300 = 312, and the remainder after whole periods of 100 is 12 again. Three periods
    // passed, yet only one launch of 3 particles came out.
    EXPECT_EQ(e->periodclock, 12);
    // A copy keeps the clocks; restart sets them to 0.
    zu_tparticleemitter *copy = zu_particle_emittercopy(e);
    // The copy is an emitter of its own and is freed apart from e.
    EXPECT_EQ(copy->periodclock, 12);
    zu_particle_emitterfree(copy);
    zu_particle_emitterrestart(e);
    EXPECT_EQ(e->periodclock, 0);
}

// Frames last exactly one default period, so the period passes on every frame and only life and
// pause decide whether the emitter fires. Frame 10 brings the life clock to 1000, which is no
// longer below a life of 1000, so frame 9 is the last to fire.
TEST_F(ParticleEmitterTest, TheOnOffCycle)
{
    struct tcase {
        int life, pause;
        std::vector<int> fires; // frame numbers (100 ms frames, period 100) that fire
    } cases[] = {
        {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        // On through the first second, then silent until restarted.
        {1000, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // One second on, half a second off; the frame that wraps (15) is
        // silent too.
        {1000, 500, {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20}},
    };
    for (const tcase &c : cases) {
        // All cases share e, so the clocks go back to 0 first; otherwise a case would start in the
        // middle of the cycle the one before it left.
        zu_particle_emitterrestart(e);
        zu_particle_emittersetlife(e, c.life);
        zu_particle_emittersetpause(e, c.pause);
        std::vector<int> fired;
        // The case with a pause needs 20 frames to get past the wrap: life and pause make 1500 ms,
        // reached at frame 15, and firing resumes at frame 16. The other cases need only 15.
        for (int f = 1; f <= (c.pause != 0 ? 20 : 15); f++)
            if (manage(100) != 0) fired.push_back(f);
        EXPECT_EQ(fired, c.fires) << c.life << "/" << c.pause;
    }
    // With the clocks back at 0, the first 100 ms frame lies inside the 1000 ms life and fires.
    zu_particle_emittersetlife(e, 1000);
    zu_particle_emittersetpause(e, 0);
    zu_particle_emitterrestart(e);
    EXPECT_NE(manage(100), 0);
}

// Period, and life plus pause, are what the clocks are divided by. Each case makes one of them
// zero, negative or too large for an int: 5 + -5 is 0, -20 + 10 is -10, and twice 0x7fffffff does
// not fit in 32 bits.
TEST_F(ParticleEmitterTest, DivisorsBelowOneNeverDivideByZero)
{
    struct tcase {
        const char *what;
        int period, life, pause;
    } cases[] = {
        {"zero period", 0, 0, 0},
        {"negative period", -7, 0, 0},
        {"life and pause cancel out", 100, 5, -5},
        {"negative life", 100, -20, 10},
        {"largest life and pause", 100, 0x7fffffff, 0x7fffffff},
    };
    for (const tcase &c : cases) {
        zu_particle_emitterrestart(e);
        // Written straight into the record, as a loaded file could leave it. The period setter
        // would raise 0 or -7 to 1 and hide the case.
        e->period = c.period;
        e->life = c.life;
        e->pause = c.pause;
        // Five frames of 20 ms add up to 100, so the cases with a period of 100 also reach the
        // point where it passes.
        for (int i = 0; i < 5; i++)
            manage(20);
        // Nothing is compared here: a case passes when its frames have run without the process
        // stopping on a bad division.
        SUCCEED() << c.what;
    }
    // A period below 1 acts as 1: every frame fires.
    e->period = 0;
    // The pause still holds 0x7fffffff from the last case. With a life of 0 the emitter fires all
    // the same.
    e->life = 0;
    EXPECT_NE(manage(1), 0);
    // Any whole number of milliseconds divided by 1 leaves no remainder, so nothing is carried
    // over.
    EXPECT_EQ(e->periodclock, 0);
    // The setter stores 1 in place of anything lower, so the getter reads back 1 and not the value
    // passed in.
    zu_particle_emittersetperiod(e, 0);
    EXPECT_EQ(zu_particle_emittergetperiod(e), 1);
    zu_particle_emittersetperiod(e, -3);
    EXPECT_EQ(zu_particle_emittergetperiod(e), 1);

    // A record read from a file without a body: every word 0.
    zu_tparticleemitter *zero = readbytes(chunk("PEMI", {}));
    ASSERT_NE(zero, nullptr);
    zu_sys_forcetimer(16.0f);
    // Managed directly, because manage() works on e. In this record the particle count is 0 as
    // well as the period.
    EXPECT_EQ(zu_particle_emittermanage(zero, nullptr), 0);
    zu_particle_emitterfree(zero);
}

TEST_F(ParticleEmitterTest, WithABaseDistanceFreezesTheClockAndAnUnrenderedSectorSilencesIt)
{
    zu_tbase *base = zu_base_new();
    zu_base_setcamerapos(base, 0.0f, 0.0f, 0.0f);
    // 5000 from a camera at the origin is beyond the default distance of 4096. Five frames of 60
    // ms would pass the period several times, so a clock still at 0 shows that the distance is
    // checked before any time is added.
    zu_particle_emittersetpos(e, 5000.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(manage(60, base), 0);
    EXPECT_EQ(e->periodclock, 0);
    // Near enough: the clock runs and is reset when the period passes, but
    // the world rendered no sector this frame, so nothing is launched.
    zu_particle_emittersetpos(e, 100.0f, 0.0f, 0.0f);
    EXPECT_EQ(manage(60, base), 0);
    EXPECT_EQ(e->periodclock, 60);
    // 60 + 60 = 120 passes the period and leaves 20. The time is used up although nothing was
    // launched, so no launch is saved up for the moment the sector comes into view.
    EXPECT_EQ(manage(60, base), 0);
    EXPECT_EQ(e->periodclock, 20);
    // Exactly at the distance is too far.
    zu_particle_emittersetdistancemax(e, 100.0f);
    // The emitter is 100 from the camera and the limit is 100: the distance must be strictly below
    // it. The clock stays at 20.
    manage(60, base);
    EXPECT_EQ(e->periodclock, 20);
    // Locked to the camera it sits at the camera, raised by its height.
    zu_particle_emittersetlocktocamera(e, 1);
    // The height is added to the camera's y: 8 + -40 = -32, while x and z are the camera's own.
    // The result is written into the emitter's position, which is why getpos sees it.
    zu_particle_emittersetcameraheight(e, -40.0f);
    zu_base_setcamerapos(base, 7.0f, 8.0f, 9.0f);
    manage(60, base);
    float x = 0, y = 0, z = 0;
    zu_particle_emittergetpos(e, &x, &y, &z);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, -32.0f);
    EXPECT_EQ(z, 9.0f);
    // The emitter now follows the camera and is well within the limit of 100, so time counts
    // again: 20 + 60 = 80.
    EXPECT_EQ(e->periodclock, 80);
    zu_base_free(base);
}

TEST_F(ParticleEmitterTest, WithABaseItFiresOnlyIntoASectorTheWorldRendered)
{
    zu_tbase *base = zu_base_new();
    zu_tworld3d *world = zu_testrooms::build(zu_testrooms::row(2));
    zu_base_insertworld3d(base, world);
    zu_base_setcamerapos(base, 0.0f, 0.0f, 0.0f);
    zu_particle_emittersetpos(e, 0.0f, 0.0f, -200.0f); // in the second room
    zu_particle_emittersetperiod(e, 10);
    // Sets or clears the rendered flag of one sector by hand, leaving its other flags alone. No
    // frame is drawn in this test, so this stands in for the renderer.
    auto rendered = [&](int sector, bool on) {
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, sector);
        s->flags = on ? (s->flags | ZU_WORLD3D_SECTORRENDERED) : (s->flags & ~ZU_WORLD3D_SECTORRENDERED);
    };
    // Only the first room counts as rendered, and the emitter is in the second. It stays silent,
    // but its sector has been worked out from its position as 1 and its 10 ms period has been used
    // up.
    rendered(0, true);
    EXPECT_EQ(manage(10, base), 0);
    EXPECT_EQ(e->sector, 1);
    EXPECT_EQ(e->periodclock, 0);
    rendered(1, true);
    // The default count of 10 particles comes out once sector 1 is flagged.
    EXPECT_EQ(manage(10, base), 10);
    auto *p = static_cast<zu_tparticle *>(zu_xarray_getcellfirst(zu_particle_getxarray(), 0));
    // The particle takes over the emitter's sector.
    EXPECT_EQ(p->sector, 1);
    // The flag is looked at anew on each frame: clearing it silences the emitter again, although
    // sector 0 is still flagged.
    rendered(1, false);
    EXPECT_EQ(manage(10, base), 0);
    zu_base_free(base);
}

TEST_F(ParticleEmitterTest, FiringHandsItsFieldsToTheLaunch)
{
    // Random angle, scale and rotation are turned off, and the box below has no size, so each
    // particle value can be compared exactly with what was set.
    zu_particle_emittersetgravity(e, 0);
    zu_particle_emittersetrandomang(e, 0);
    zu_particle_emittersetrandomscale(e, 0);
    zu_particle_emittersetrandomrotation(e, 0);
    zu_particle_emittersetcollision(e, 5);
    zu_particle_emittersetlocktocamera(e, 1);
    zu_particle_emittersetlockangz(e, 1);
    zu_particle_emittersetboxsize(e, 0.0f, 0.0f, 0.0f);
    zu_particle_emittersetpos(e, 1.0f, 2.0f, 3.0f);
    zu_particle_emittersetang(e, 10.0f, 20.0f, 30.0f);
    zu_particle_emittersetrotation(e, 1.0f, 2.0f, 3.0f);
    zu_particle_emittersetvector(e, 0.5f, 0.0f, 0.0f);
    zu_particle_emittersetmaxspeed(e, 2.0f);
    zu_particle_emittersetlifecount(e, 1000);
    zu_particle_emittersetstartcolor(e, 255, 100, 100, 100);
    zu_particle_emittersetendcolor(e, 55, 100, 100, 100);
    zu_particle_emittersetstartscale(e, 1.0f);
    zu_particle_emittersetendscale(e, 3.0f);
    zu_particle_emittersetstartcolortime(e, 400, 0);
    zu_particle_emittersetnbparticle(e, 1);
    zu_particle_emittersetperiod(e, 1);
    // No base is passed, so the camera lock moves nothing and the position stays 1, 2, 3. The 10
    // ms frame passes the 1 ms period ten times but launches a single particle.
    ASSERT_EQ(manage(10), 1);
    auto *p = static_cast<zu_tparticle *>(zu_xarray_getcellfirst(zu_particle_getxarray(), 0));
    // Five switches are nonzero here: collision, camera lock and the three angle locks, x and y by
    // default. Five bits are expected. Collision is 5, yet bit 0x4 is absent, so the value is not
    // copied into the flags as it is.
    EXPECT_EQ(p->flags, 0x1 | 0x80 | 0x100 | 0x200 | 0x400);
    EXPECT_EQ(p->pos[0], 1.0f);
    EXPECT_EQ(p->pos[2], 3.0f);
    EXPECT_EQ(p->ang[1], 20.0f);
    EXPECT_EQ(p->rotation[2], 3.0f);
    // The direction is scaled by the maximum speed: 0.5 * 2 = 1.
    EXPECT_EQ(p->vector[0], 1.0f);
    EXPECT_EQ(p->lifecount, 1000);
    // Alpha goes from 255 to 55 over 1000 ms: (55 - 255) / 1000 = -0.2 per ms.
    EXPECT_FLOAT_EQ(p->colorstep[0], -0.2f);
    // Same rule for the scale: (3 - 1) / 1000 = 0.002 per ms.
    EXPECT_FLOAT_EQ(p->scalestep, 0.002f);
    // An alpha time of 400 ms starts the fade at 0 and adds 1/400 per ms, reaching 1 after 400 ms.
    // The colour time is 0, so that fade starts complete at 1 and there is no division by the
    // time.
    EXPECT_EQ(p->alphafade, 0.0f);
    EXPECT_FLOAT_EQ(p->alphafadestep, 1.0f / 400.0f);
    EXPECT_EQ(p->colorfade, 1.0f);
    // Render mode and size were not set above, so these are the emitter's defaults passed through.
    EXPECT_EQ(p->render, 25);
    EXPECT_EQ(p->size, 50.0f);
}

// The file --------------------------------------------------------------------------------------

// Every stored field with a value of its own.
void fill(zu_tparticleemitter *e)
{
    zu_particle_emittersetlocktocamera(e, 1);
    // These values must agree with expectfilled and with emitter.ptc, which is compared byte by
    // byte; changing one means changing all three. The switches that follow take different
    // numbers, 2 to 11, so two fields swapped in the file would show up.
    zu_particle_emittersetcameraheight(e, 12.5f);
    zu_particle_emittersetcollision(e, 2);
    zu_particle_emittersetgravity(e, 3);
    zu_particle_emittersetrandomdirection(e, 4);
    zu_particle_emittersetrandomang(e, 5);
    zu_particle_emittersetrandomscale(e, 6);
    zu_particle_emittersetrandomvector(e, 7);
    zu_particle_emittersetrandomrotation(e, 8);
    zu_particle_emittersetlockangx(e, 9);
    zu_particle_emittersetlockangy(e, 10);
    zu_particle_emittersetlockangz(e, 11);
    zu_particle_emittersetlifecount(e, 1234);
    zu_particle_emittersetmaxspeed(e, 3.25f);
    zu_particle_emittersetmodelname(e, "spark.mdl");
    zu_particle_emittersetmaterialname(e, "spark");
    zu_particle_emittersetrender(e, 18);
    zu_particle_emittersetcoordmap(e, 16.0f, 32.0f);
    zu_particle_emittersetsizemap(e, 64.0f);
    zu_particle_emittersetsize(e, 40.5f);
    zu_particle_emittersetperiod(e, 75);
    zu_particle_emittersetboxsize(e, 1.5f, 2.5f, 3.5f);
    zu_particle_emittersetlife(e, 900);
    zu_particle_emittersetpause(e, 300);
    zu_particle_emittersetvector(e, 0.125f, -0.25f, 0.375f);
    zu_particle_emittersetrotation(e, 1.0f, -2.0f, 3.0f);
    zu_particle_emittersetglobalcolor(e, 201, 202, 203);
    zu_particle_emittersetstartcolortime(e, 550, 450);
    zu_particle_emittersetstartcolor(e, 11, 12, 13, 14);
    zu_particle_emittersetendcolor(e, 21, 22, 23, 24);
    zu_particle_emittersetstartscale(e, 0.5f);
    zu_particle_emittersetendscale(e, 2.0f);
    zu_particle_emittersetgravityspeed(e, 0.0625f);
    zu_particle_emittersetgravityfactor(e, -0.0005f);
    zu_particle_emittersetgravityground(e, 77.0f);
    zu_particle_emittersetnbparticle(e, 33);
    zu_particle_emittersetdistancemax(e, 2048.0f);
    zu_particle_emittersetpos(e, 100.0f, -200.0f, 300.0f);
    // Written directly: when managed with a base, the emitter works its sector out from its
    // position, but here it only has to be a value to store.
    e->sector = 4;
    zu_particle_emittersetang(e, 128.0f, 256.0f, 512.0f);
}

// The fields of the fixture, read one by one through the getters.
void expectfilled(zu_tparticleemitter *e, const char *what)
{
    SCOPED_TRACE(what);
    // A failed ASSERT leaves this helper only, not the test that called it. It keeps the getters
    // below from running on a null emitter.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(zu_particle_emittergetlocktocamera(e), 1);
    EXPECT_EQ(zu_particle_emittergetcameraheight(e), 12.5f);
    EXPECT_EQ(zu_particle_emittergetcollision(e), 2);
    EXPECT_EQ(zu_particle_emittergetgravity(e), 3);
    EXPECT_EQ(zu_particle_emittergetrandomdirection(e), 4);
    EXPECT_EQ(zu_particle_emittergetrandomang(e), 5);
    EXPECT_EQ(zu_particle_emittergetrandomscale(e), 6);
    EXPECT_EQ(zu_particle_emittergetrandomvector(e), 7);
    EXPECT_EQ(zu_particle_emittergetrandomrotation(e), 8);
    EXPECT_EQ(zu_particle_emittergetlockangx(e), 9);
    EXPECT_EQ(zu_particle_emittergetlockangy(e), 10);
    EXPECT_EQ(zu_particle_emittergetlockangz(e), 11);
    EXPECT_EQ(zu_particle_emittergetlifecount(e), 1234);
    EXPECT_EQ(zu_particle_emittergetmaxspeed(e), 3.25f);
    EXPECT_STREQ(zu_particle_emittergetmodelname(e), "spark.mdl");
    EXPECT_STREQ(zu_particle_emittergetmaterialname(e), "spark");
    EXPECT_EQ(zu_particle_emittergetrender(e), 18);
    // The getters with several outputs reuse these variables, so each result is checked before the
    // next call overwrites it.
    float x = 0, y = 0, z = 0;
    zu_particle_emittergetcoordmap(e, &x, &y);
    EXPECT_EQ(x, 16.0f);
    EXPECT_EQ(y, 32.0f);
    EXPECT_EQ(zu_particle_emittergetsizemap(e), 64.0f);
    EXPECT_EQ(zu_particle_emittergetsize(e), 40.5f);
    EXPECT_EQ(zu_particle_emittergetperiod(e), 75);
    zu_particle_emittergetboxsize(e, &x, &y, &z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, 2.5f);
    EXPECT_EQ(z, 3.5f);
    EXPECT_EQ(zu_particle_emittergetlife(e), 900);
    EXPECT_EQ(zu_particle_emittergetpause(e), 300);
    zu_particle_emittergetvector(e, &x, &y, &z);
    EXPECT_EQ(x, 0.125f);
    EXPECT_EQ(y, -0.25f);
    EXPECT_EQ(z, 0.375f);
    zu_particle_emittergetrotation(e, &x, &y, &z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 3.0f);
    int a = 0, r = 0, g = 0, b = 0;
    zu_particle_emittergetglobalcolor(e, &r, &g, &b);
    EXPECT_EQ(r, 201);
    EXPECT_EQ(g, 202);
    EXPECT_EQ(b, 203);
    zu_particle_emittergetstartcolortime(e, &a, &r);
    EXPECT_EQ(a, 550); // alpha time
    EXPECT_EQ(r, 450); // colour time
    zu_particle_emittergetstartcolor(e, &a, &r, &g, &b);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(r, 12);
    EXPECT_EQ(g, 13);
    EXPECT_EQ(b, 14);
    zu_particle_emittergetendcolor(e, &a, &r, &g, &b);
    EXPECT_EQ(a, 21);
    EXPECT_EQ(r, 22);
    EXPECT_EQ(g, 23);
    EXPECT_EQ(b, 24);
    EXPECT_EQ(zu_particle_emittergetstartscale(e), 0.5f);
    EXPECT_EQ(zu_particle_emittergetendscale(e), 2.0f);
    EXPECT_EQ(zu_particle_emittergetgravityspeed(e), 0.0625f);
    EXPECT_EQ(zu_particle_emittergetgravityfactor(e), -0.0005f);
    EXPECT_EQ(zu_particle_emittergetgravityground(e), 77.0f);
    EXPECT_EQ(zu_particle_emittergetnbparticle(e), 33);
    EXPECT_EQ(zu_particle_emittergetdistancemax(e), 2048.0f);
    zu_particle_emittergetpos(e, &x, &y, &z);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, -200.0f);
    EXPECT_EQ(z, 300.0f);
    EXPECT_EQ(e->sector, 4);
    zu_particle_emittergetang(e, &x, &y, &z);
    EXPECT_EQ(x, 128.0f);
    EXPECT_EQ(y, 256.0f);
    EXPECT_EQ(z, 512.0f);
    // Never stored: handles and clocks.
    EXPECT_EQ(zu_particle_emittergetmodel(e), nullptr);
    EXPECT_EQ(zu_particle_emittergetmaterial(e), nullptr);
    EXPECT_EQ(zu_particle_emittergetbitmap(e), nullptr);
    // The clocks belong to a running emitter: a loaded one starts its period and its on/off cycle
    // from 0.
    EXPECT_EQ(e->periodclock, 0);
    EXPECT_EQ(e->lifeclock, 0);
}

// The fixtures come from a writer that shares no code with the library. A mistake made alike in
// our reader and writer would pass a save and load test, but not this one.
TEST_F(ParticleEmitterTest, TheIndependentWritersFilesReadFieldByField)
{
    zu_tparticleemitter *current = readbytes(filebytes(FIXTURES + "emitter.ptc"));
    expectfilled(current, "PEMI/EMIT");
    // The old form differs in its tags, PTCL around TRAN, and must give the same field values.
    zu_tparticleemitter *old = readbytes(filebytes(FIXTURES + "old.ptc"));
    expectfilled(old, "PTCL/TRAN");
    // Our writer gives the same body at the same offsets.
    fill(e);
    bytes ours = zu_testchunk::written([&](int h) { zu_particle_emittersavechunck(e, h); });
    // The whole file is compared, so headers and unused bytes count too, not only what the getters
    // can see.
    EXPECT_EQ(ours, filebytes(FIXTURES + "emitter.ptc"));
    zu_particle_emitterfree(current);
    zu_particle_emitterfree(old);
}

TEST_F(ParticleEmitterTest, SaveAndLoadGiveBackEveryStoredFieldAndNoHandles)
{
    fill(e);
    // Only a non-null address is wanted for the two handles; no model or bitmap lies behind it. If
    // a handle were stored, the saved bytes would differ from the fixture.
    int marker = 0;
    zu_particle_emittersetmodel(e, reinterpret_cast<zu_tmodel *>(&marker));
    zu_particle_emittersetbitmap(e, reinterpret_cast<zu_tbitmap *>(&marker));
    e->periodclock = 50;
    e->lifeclock = 60;
    // Past the name, the buffer holds what an older name left: not stored.
    memset(e->materialname, 'x', 100);
    // Overwrites six of the 100 bytes, the last being the terminator, so 94 x's remain behind the
    // name. The byte comparison below finds them if they reach the file.
    strcpy(e->materialname, "spark");
    const std::string path = zu_test_tempfile(".ptc");
    {
        // The file already there is 5000 bytes, longer than the 1284 of a saved emitter. Any z
        // left at the end would show that the save had not replaced it as a whole.
        std::ofstream old(path, std::ios::binary);
        old << std::string(5000, 'z');
    }
    EXPECT_EQ(zu_particle_emittersave(e, path.c_str()), 0);
    // Once the save returns, no temporary file may be left beside the target.
    EXPECT_EQ(zu_test_temporaries(path), 0);
    zu_tparticleemitter *back = zu_particle_emitterload(path.c_str());
    expectfilled(back, "saved");
    EXPECT_EQ(filebytes(path), filebytes(FIXTURES + "emitter.ptc"));
    zu_particle_emitterfree(back);

    // A null emitter writes an empty PEMI, which reads as a record of zeros.
    EXPECT_EQ(zu_particle_emittersave(nullptr, path.c_str()), 0);
    zu_tparticleemitter *zero = zu_particle_emitterload(path.c_str());
    ASSERT_NE(zero, nullptr);
    std::vector<uint8_t> zeros(sizeof(zu_tparticleemitter), 0);
    // Compares the raw record, handles and clocks included. The defaults of a new emitter, such as
    // the period of 100, are not filled in on loading.
    EXPECT_EQ(memcmp(zero, zeros.data(), zeros.size()), 0);
    zu_particle_emitterfree(zero);
    remove(path.c_str());
    // A file that does not exist gives null.
    EXPECT_EQ(zu_particle_emitterload(path.c_str()), nullptr);
}

TEST_F(ParticleEmitterTest, ShortAndDamagedFilesReadOnlyWhatIsThere)
{
    bytes body = filebytes(FIXTURES + "emitter.ptc");
    // The PEMI header, a 12-byte chunk, the header of the body chunk, then the body. The first
    // three make 28 bytes, which the next line cuts off to keep the bare body.
    ASSERT_EQ(body.size(), 8u + 12u + 8u + 1256u);
    body = bytes(body.begin() + 28, body.end());

    // A body cut after the model name's first bytes: the fields before are
    // read, the cut name and everything after stay 0.
    zu_tparticleemitter *cut = readbytes(chunk("PEMI", chunk("EMIT", bytes(body.begin(), body.begin() + 300))));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(zu_particle_emittergetlifecount(cut), 1234);
    EXPECT_EQ(zu_particle_emittergetmaxspeed(cut), 3.25f);
    EXPECT_STREQ(zu_particle_emittergetmodelname(cut), "");
    EXPECT_EQ(zu_particle_emittergetperiod(cut), 0);
    zu_particle_emitterfree(cut);

    // A name that fills its whole field ends inside the record.
    bytes full = body;
    // All 512 bytes of the name are 'a', with no terminator. The reader keeps 511 and ends the
    // string itself; the material name, which starts at byte 568, must come through unharmed.
    std::fill(full.begin() + 56, full.begin() + 568, 'a');
    zu_tparticleemitter *named = readbytes(chunk("PEMI", chunk("EMIT", full)));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(strlen(zu_particle_emittergetmodelname(named)), 511u);
    EXPECT_STREQ(zu_particle_emittergetmaterialname(named), "spark");
    zu_particle_emitterfree(named);

    // A longer body reads its first 1256 bytes.
    bytes longer = body;
    // The padding is 0xff and not 0, so a byte taken from beyond the first 1256 would change a
    // field. The body is also tagged TRAN inside a PEMI: either body tag is accepted there.
    longer.resize(2000, 0xff);
    zu_tparticleemitter *big = readbytes(chunk("PEMI", chunk("TRAN", longer)));
    expectfilled(big, "longer body");
    zu_particle_emitterfree(big);

    // Without a PEMI or PTCL there is no emitter; a PEMI without a body, or
    // whose body does not fit inside it, is a record of zeros; a PEMI
    // running past the file is refused.
    struct tcase {
        // The last column tells whether an emitter comes back at all. Where one does, the loop
        // expects it to be all zeros.
        const char *what;
        bytes file;
        bool emitter;
    } cases[] = {
        {"other chunk", chunk("LIGH", chunk("EMIT", body)), false},
        {"empty file", {}, false},
        {"no body", chunk("PEMI", value("VERS", 6481)), true},
        {"header only", bytes{'P', 'E', 'M', 'I'}, false},
        {"chunk longer than file", [&] {
             bytes b = chunk("PEMI", chunk("EMIT", body));
             // The size in the PEMI header stays as it was, so the chunk now claims 100 bytes more
             // than the file has.
             b.resize(b.size() - 100);
             return b;
         }(), false},
        {"body claims more than its parent", [&] {
             bytes b = chunk("PEMI", chunk("EMIT", body));
             const uint32_t claimed = 8 + 5000; // the EMIT size, after the two tags and PEMI's size
             // Offset 12 skips PEMI's tag and size and the EMIT tag, 4 bytes each. The size there
             // counts the 8-byte chunk header as well, hence 8 + 5000.
             memcpy(b.data() + 12, &claimed, 4);
             return b;
         }(), true},
    };
    const std::vector<uint8_t> zeros(sizeof(zu_tparticleemitter), 0);
    for (const tcase &c : cases) {
        zu_tparticleemitter *got = readbytes(c.file);
        EXPECT_EQ(got != nullptr, c.emitter) << c.what;
        if (got != nullptr) {
            EXPECT_EQ(memcmp(got, zeros.data(), zeros.size()), 0) << c.what;
        }
        // The count of open chunk files must be back at 0 after each case, including those where
        // loading was refused halfway.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << c.what;
        // got is null in the refused cases; the C call takes that, unlike the script form tested
        // at the end.
        zu_particle_emitterfree(got);
    }
}

// Runs with the same emitter and setup, but in a folder, so the pictures can be saved and looked
// up by bare file name.
class ParticleEmitterFolderTest : public ZuInFolder<ParticleEmitterTest> {};

TEST_F(ParticleEmitterFolderTest, PictureNamesFromAFileStayInTheFolder)
{
    zu_bitmap_install();
    zu_tbitmap *picture = zu_bitmap_create("spark", 2, 2, 24);
    zu_bitmap_save(picture, "spark.vkp");
    // The picture in memory is freed, so what the loader returns later has to come from the saved
    // file.
    zu_bitmap_free(picture);
    zu_tbitmap *other = zu_bitmap_create("fire", 2, 2, 24);
    zu_bitmap_save(other, "fire.vkp");
    zu_bitmap_free(other);

    zu_particle_emittersetmaterialname(e, "spark");
    // Both spark.vkp and fire.vkp exist. Getting "spark" shows that the material name is tried
    // before the name of the emitter file.
    zu_tbitmap *b = zu_particle_emitterloadbitmap(e, "somewhere/fire.ptc");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "spark");
    zu_bitmap_free(b);
    // A material name that names nothing: the picture named like the file.
    zu_particle_emittersetmaterialname(e, "nothing");
    // Only the bare name "fire" is taken from the path: fire.vkp was saved in the current folder,
    // not in one called somewhere.
    b = zu_particle_emitterloadbitmap(e, "somewhere/fire.ptc");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "fire");
    zu_bitmap_free(b);

    // spark.vkp does exist, so a loader that merely dropped the folder part of "../spark" or
    // "sub\\spark" would find it. The expected answer is null, and the warning repeats the name
    // unchanged.
    for (const char *name : {"../spark", "sub/spark", "sub\\spark", "/tmp/spark", "C:spark", "..", "a..b"}) {
        zu_particle_emittersetmaterialname(e, name);
        // Puts a neutral line on the console, so the warning checked below must come from this
        // call.
        zu_winbox_printconsol("-");
        // Without a file path there is no second name to fall back on, so the result depends on
        // the material name alone.
        EXPECT_EQ(zu_particle_emitterloadbitmap(e, nullptr), nullptr) << name;
        EXPECT_EQ(zu_test_consollines(1)[0], std::string("Warning, file not found: ") + name);
    }
    zu_particle_emittersetmaterialname(e, "");
    // The material name is empty and no picture called x was saved, so both ways of finding one
    // fail.
    EXPECT_EQ(zu_particle_emitterloadbitmap(e, "x.ptc"), nullptr);
}

} // namespace

// Script forms ----------------------------------------------------------------------------------

class ParticleEmitterScriptTest : public ZuScriptCallTest {};

TEST_F(ParticleEmitterScriptTest, ANullEmitterIsAScriptErrorAndGettersWriteBack)
{
    // The operations differ in how many arguments they take, and all are given the same list: the
    // null emitter first, then three integers. Each must stop with a script error, where the C
    // functions quietly accept null.
    for (const char *operation : {"zu_particle_emitterfree", "zu_particle_emittermanage", "zu_particle_emitterrestart",
                                  "zu_particle_emittersave", "zu_particle_emittergetboxsize",
                                  "zu_particle_emittersetperiod", "zu_particle_emittergetmaterial"}) {
        zu_winbox_printconsol("-");
        zu_testrun("nullemitter", operation,
                   {zu_testpointer(nullptr), zu_testint(1), zu_testint(0), zu_testint(0)}, zu_particle_ginstall);
        // The console is read back as its last six lines; the error heading and the C source are
        // picked out by their place in that report.
        std::vector<std::string> lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_particle\"") << operation;
    }
    zu_tparticleemitter *e = zu_particle_emitternew();
    zu_particle_emittersetboxsize(e, 1.5f, 2.5f, 3.5f);
    // The three outputs are float registers 1 to 3. The script form must write the sizes back into
    // them, where freg() reads them after the run.
    zu_testrun("emitter", "zu_particle_emittergetboxsize",
               {zu_testpointer(e), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3)},
               zu_particle_ginstall);
    EXPECT_EQ(freg(1), 1.5f);
    EXPECT_EQ(freg(2), 2.5f);
    EXPECT_EQ(freg(3), 3.5f);
    // The emitter was made in C and only lent to the script, so it is freed here.
    zu_particle_emitterfree(e);
}
