// The demo level as the build makes it (tools/makedemopack.cpp), played
// through the level harness: what it holds, a hundred frames headless,
// the same frames from the same seed and input, a key that changes the
// frames from the one after it on, and the game's main function steered by
// keys, also as the keyboard sends them to a window on the real clock.
#include "zu_testharness.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_file.h"
#include "zu_light.h"
#include "zu_localizer.h"
#include "zu_lowmem.h"
#include "zu_model.h"
#include "zu_pathfind.h"
#include "zu_player.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace {

using namespace zu_testharness;

class LevelRunTest : public ZuLevelTest {};

TEST_F(LevelRunTest, ToolMadeLevelHoldsWhatThePackMakerPutIn)
{
    zu_tbase *base = load(1);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(zu_world3d_getnbsector(zu_base_getworld3d(base)), 2);
    ASSERT_EQ(zu_base_getnbmodel(base), 1);
    EXPECT_EQ(zu_skin_getnbanim(zu_model_getskin(zu_base_getindexedmodel(base, 0))), 2);
    ASSERT_EQ(zu_base_getnbactor(base), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(zu_actor_getclassname(zu_base_getindexedactor(base, i)), "walker");
    EXPECT_NE(zu_base_getnamedactor(base, "hero"), nullptr);
    EXPECT_EQ(zu_base_getnblight(base), 1);
    EXPECT_EQ(zu_base_getnbeventbox(base), 1);
    // The controllers play the model's groups; the rest fall back to them.
    zu_tmodel *walker = zu_base_getindexedmodel(base, 0);
    EXPECT_EQ(zu_model_getgroupanimindexanim(walker, zu_model_getnamedgroupanim(walker, "wait"), 0), 0);
    EXPECT_EQ(zu_model_getgroupanimindexanim(walker, zu_model_getnamedgroupanim(walker, "walk"), 0), 1);
    // The walkways lead from the near room through the door to the far
    // sentry, with their way table built.
    zu_tpathfind *walkways = zu_base_getnamedpathfind(base, "walkways");
    ASSERT_NE(walkways, nullptr);
    EXPECT_NE(zu_pathfind_getwaypresent(walkways), 0);
    int last = zu_pathfind_getnbnode(walkways) - 1;
    ASSERT_GT(last, 0);
    int next = -1;
    float radius = 0, hop = 0;
    EXPECT_EQ(zu_pathfind_getnodeway(walkways, 0, last, &next, &radius, &hop), 0);
    EXPECT_EQ(next, 1);
    float x, y, z;
    zu_pathfind_getnodepos(walkways, 0, &x, &y, &z);
    EXPECT_GT(z, -200.0f);
    zu_pathfind_getnodepos(walkways, last, &x, &y, &z);
    EXPECT_LT(z, -200.0f);
    int size = 0;
    uint8_t *program = nullptr;
    zu_base_getwxz(base, &size, &program);
    EXPECT_GT(size, 0);
    EXPECT_GT(zu_file_getsize("hum.snd"), 0);
    zu_base_free(base);
}

#define ZU_NEED_INSTALLED(base)                                                                                        \
    zu_base_install(base);                                                                                             \
    ASSERT_TRUE(zu_base_isinstalled(base));

TEST_F(LevelRunTest, HundredFramesHeadless)
{
    // A first load, install and frame fill the engine's caches (file
    // buffers, the pipeline's pools); the counts are taken after them.
    zu_tbase *base = load(1);
    ASSERT_NE(base, nullptr);
    ZU_NEED_INSTALLED(base);
    tharness().run(base, 1);
    zu_base_uninstall(base);
    zu_base_free(base);
    int before = zu_lowmem_getnbusedblock();
    base = load(1);
    ASSERT_NE(base, nullptr);
    int loaded = zu_lowmem_getnbusedblock();
    ZU_NEED_INSTALLED(base);
    EXPECT_EQ(main_tbase, base);
    std::vector<int> counts;
    for (int i = 0; i < 3; i++)
        counts.push_back(zu_actor_getanimcount(zu_base_getindexedactor(base, i)));

    tharness h;
    trun r = h.run(base, 100);
    EXPECT_EQ(r.frames, 100);
    EXPECT_EQ(r.quit, -1);
    // One pass a frame for the level and each of its three walkers.
    EXPECT_EQ(classint("base::frame"), 100);
    EXPECT_EQ(classint("walker::installed"), 3);
    EXPECT_EQ(classint("walker::managed"), 300);
    EXPECT_EQ(classint("walker::displayed"), 300);
    for (int i = 0; i < 3; i++) {
        zu_tactor *a = zu_base_getindexedactor(base, i);
        EXPECT_NE(zu_actor_getanimcount(a), counts[(size_t)i]) << zu_actor_getname(a);
        EXPECT_EQ(zu_actor_getcurrentanim(a), 0) << zu_actor_getname(a);
    }
    // The lamp came into every frame as an immediate light and went with it.
    for (int f = 0; f < r.frames; f++) {
        EXPECT_EQ(r.immediate[(size_t)f], 0) << f;
        EXPECT_FALSE(r.blank[(size_t)f]) << f;
    }

    zu_base_uninstall(base);
    EXPECT_EQ(main_tbase, nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), loaded);
    zu_base_free(base);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
}

TEST_F(LevelRunTest, SameSeedAndInputGiveTheSameFrames)
{
    std::vector<trun> runs;
    for (int k = 0; k < 2; k++) {
        if (k > 0) restart();
        zu_tbase *base = load(7);
        ASSERT_NE(base, nullptr);
        ZU_NEED_INSTALLED(base);
        tharness h;
        h.key(5, KEYRIGHT, 1);
        h.key(30, KEYRIGHT, 0);
        runs.push_back(h.run(base, 60));
        zu_base_uninstall(base);
        zu_base_free(base);
    }
    EXPECT_EQ(runs[0].crc, runs[1].crc);
    // The frames are not all one picture: the walkers move.
    EXPECT_NE(runs[0].crc.front(), runs[0].crc.back());
}

// A key pressed before frame f reaches the level with the input read when
// frame f is presented: the frames differ from frame f + 1 on.
TEST_F(LevelRunTest, AKeyOneFrameLaterChangesTheFramesFromThenOn)
{
    const int f = 10, n = 40;
    std::vector<trun> runs;
    for (int at : {f, f + 1}) {
        if (at > f) restart();
        zu_tbase *base = load(3);
        ASSERT_NE(base, nullptr);
        ZU_NEED_INSTALLED(base);
        tharness h;
        h.key(at, KEYLEFT, 1);
        runs.push_back(h.run(base, n));
        zu_base_uninstall(base);
        zu_base_free(base);
    }
    for (int i = 0; i < n; i++)
        if (i <= f)
            EXPECT_EQ(runs[0].crc[(size_t)i], runs[1].crc[(size_t)i]) << i;
        else
            EXPECT_NE(runs[0].crc[(size_t)i], runs[1].crc[(size_t)i]) << i;
}

// Keys, a touch and the tilt each steer the hero; the camera follows it.
// The camera looks along -z with y down, so the screen's right is -x.
TEST_F(LevelRunTest, KeysTouchesAndTiltSteerTheHero)
{
    struct tcase {
        const char *what;
        std::function<void(tharness &)> input;
        int sx, sz; // expected sign of the hero's move along x and z
    } cases[] = {
        {"nothing", [](tharness &) {}, 0, 0},
        {"right arrow", [](tharness &h) { h.key(0, KEYRIGHT, 1); }, -1, 0},
        {"up arrow", [](tharness &h) { h.key(0, KEYUP, 1); }, 0, -1},
        {"touch left of the centre",
         [](tharness &h) {
             // View points: the device lies on its side, the view's y
             // runs along the screen's x.
             zu_tplatformtouch t = {1, 160, 10};
             h.touch(0, ZU_PLATFORM_TOUCHBEGAN, {t});
         },
         1, 0},
        {"tilted right", [](tharness &h) { h.tilt(0, 0.3f, 0.0f, -0.95f); }, -1, 0},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tbase *base = load(1);
        ASSERT_NE(base, nullptr);
        ZU_NEED_INSTALLED(base);
        zu_tactor *hero = zu_base_getnamedactor(base, "hero");
        float x0, y0, z0, x, y, z, cx0, cy0, cz0, cx, cy, cz;
        zu_actor_getpos(hero, &x0, &y0, &z0);
        tharness h;
        c.input(h);
        h.run(base, 3);
        zu_base_getcamerapos(base, &cx0, &cy0, &cz0);
        // The walk plays while the hero moves (the tilt comes in samples
        // that not every frame gets).
        bool walked = false;
        h.run(base, 20, [&](int) { walked = walked || zu_actor_getcurrentanim(hero) == 1; });
        zu_actor_getpos(hero, &x, &y, &z);
        zu_base_getcamerapos(base, &cx, &cy, &cz);
        auto sign = [](float d) { return d > 1.0f ? 1 : d < -1.0f ? -1 : 0; };
        EXPECT_EQ(sign(x - x0), c.sx) << x - x0;
        EXPECT_EQ(sign(z - z0), c.sz) << z - z0;
        EXPECT_EQ(sign(cx - cx0), c.sx);
        EXPECT_EQ(sign(cz - cz0), c.sz);
        EXPECT_EQ(walked, c.sx != 0 || c.sz != 0);
        // Everything let go before the next case.
        tharness up;
        for (int key : {KEYRIGHT, KEYUP})
            up.key(0, key, 0);
        zu_tplatformtouch t = {1, 160, 10};
        up.touch(0, ZU_PLATFORM_TOUCHENDED, {t});
        up.tilt(0, 0.0f, 0.0f, -1.0f);
        up.run(base, 1);
        zu_base_uninstall(base);
        zu_base_free(base);
    }
}

// Shift runs, space jumps and control strikes: the level reads the keys
// from the window and writes the player's key words, which the controller
// turns into a longer stride, a jump off the floor and back, and a blow.
TEST_F(LevelRunTest, ShiftSpaceAndControlRunJumpAndStrike)
{
    // USB HID usages.
    constexpr int KEYSPACE = 0x2C, KEYLCTRL = 0xE0, KEYLSHIFT = 0xE1;
    struct tseen {
        float dz = 0;                    // the hero's move along z
        float highest = 1e9f;            // its least y (y points down)
        float lasty = 0;                 // its y at the end
        bool jumped = false;             // the player's state passed the jump's start
        bool fought = false;             // the player's state was fight
        int run = 0, jump = 0, fire = 0; // key words written while the keys were down
    };
    struct tcase {
        const char *what;
        std::vector<int> keys;
        std::function<void(const tseen &, const tseen &)> check; // this case, the up arrow alone
    } cases[] = {
        {"up arrow",
         {KEYUP},
         [](const tseen &s, const tseen &) {
             EXPECT_LT(s.dz, -20.0f);
             EXPECT_EQ(s.run + s.jump + s.fire, 0);
             EXPECT_FALSE(s.jumped || s.fought);
         }},
        {"up arrow and shift",
         {KEYUP, KEYLSHIFT},
         [](const tseen &s, const tseen &walk) {
             EXPECT_EQ(s.run, 1);
             // Twice the walking speed: a longer way in the same frames.
             EXPECT_LT(s.dz, walk.dz * 1.5f);
         }},
        {"space",
         {KEYSPACE},
         [](const tseen &s, const tseen &) {
             EXPECT_EQ(s.jump, 1);
             EXPECT_TRUE(s.jumped);
             EXPECT_LT(s.highest, 100.0f - 30.0f);
             EXPECT_FLOAT_EQ(s.lasty, 100.0f);
         }},
        {"control",
         {KEYLCTRL},
         [](const tseen &s, const tseen &) {
             EXPECT_EQ(s.fire, 1);
             EXPECT_TRUE(s.fought);
             EXPECT_NEAR(s.dz, 0.0f, 1.0f);
         }},
    };
    tseen walk;
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        zu_tbase *base = load(1);
        ASSERT_NE(base, nullptr);
        ZU_NEED_INSTALLED(base);
        zu_tactor *hero = zu_base_getnamedactor(base, "hero");
        zu_tplayer *player = zu_automat_getptrplayer(zu_actor_getptrautomat(hero));
        ASSERT_NE(player, nullptr);
        float x0, y0, z0;
        zu_actor_getpos(hero, &x0, &y0, &z0);
        tharness h;
        for (int key : c.keys) {
            h.key(1, key, 1);
            h.key(20, key, 0);
        }
        tseen s;
        h.run(base, 60, [&](int f) {
            float x, y, z;
            zu_actor_getpos(hero, &x, &y, &z);
            s.highest = std::min(s.highest, y);
            s.lasty = y;
            s.dz = z - z0;
            s.jumped = s.jumped || zu_player_getstate(player) == ZU_PLAYER_JUMPSTART;
            s.fought = s.fought || zu_player_getstate(player) == ZU_PLAYER_FIGHT;
            if (f == 10) {
                s.run = zu_player_getkeyrun(player);
                s.jump = zu_player_getkeyjump(player);
                s.fire = zu_player_getkeyfire(player);
            }
        });
        EXPECT_EQ(zu_player_getkeyrun(player) + zu_player_getkeyjump(player) + zu_player_getkeyfire(player), 0);
        if (walk.dz == 0) walk = s;
        c.check(s, walk);
        zu_base_uninstall(base);
        zu_base_free(base);
    }
}

// At install the hero gets a player controller and the far sentry a
// hostile automat with the walkways; the near sentry stays a plain walker.
TEST_F(LevelRunTest, TheHeroIsAPlayerAndTheFarSentryHuntsIt)
{
    zu_tbase *base = load(1);
    ASSERT_NE(base, nullptr);
    ZU_NEED_INSTALLED(base);
    zu_tactor *hero = zu_base_getnamedactor(base, "hero");
    zu_tautomat *heroautomat = zu_actor_getptrautomat(hero);
    ASSERT_NE(heroautomat, nullptr);
    zu_tplayer *player = zu_automat_getptrplayer(heroautomat);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(zu_player_getactor(player), hero);
    EXPECT_NE(zu_automat_isenabled(heroautomat), 0);
    EXPECT_EQ(zu_actor_getptrautomat(zu_base_getnamedactor(base, "sentry_a")), nullptr);
    zu_tautomat *npc = zu_actor_getptrautomat(zu_base_getnamedactor(base, "sentry_b"));
    ASSERT_NE(npc, nullptr);
    EXPECT_NE(zu_automat_isenabled(npc), 0);
    EXPECT_NE(zu_automat_getflagagressive(npc), 0);
    EXPECT_NE(zu_automat_getpathfind(npc), nullptr);
    int hostile = zu_automat_getfamily(npc), own = zu_automat_getfamily(heroautomat);
    EXPECT_NE(hostile, own);
    EXPECT_NE(zu_automat_getfamilyflag(hostile, own) & 2, 0);
    // The hero is not hunted from the far room's back.
    tharness h;
    h.run(base, 30);
    EXPECT_EQ(zu_automat_gettarget(npc), nullptr);
    EXPECT_EQ(zu_automat_getlife(heroautomat), 255.0f);
    EXPECT_EQ(classint("base::spoken"), 0);
    // It walks up through the door, which speaks its line as it passes:
    // the sentry notices it and fights.
    h.key(30, KEYUP, 1);
    int noticed = -1, hurt = -1;
    float spokenat = 0.0f;
    h.run(base, 400, [&](int f) {
        if (noticed < 0 && zu_automat_gettarget(npc) == heroautomat) noticed = f;
        if (hurt < 0 && zu_automat_getlife(heroautomat) < 255.0f) hurt = f;
        float x, y, z;
        zu_actor_getpos(hero, &x, &y, &z);
        if (spokenat == 0.0f && classint("base::spoken") != 0) spokenat = z;
    });
    EXPECT_GE(noticed, 0);
    EXPECT_GT(hurt, noticed);
    EXPECT_EQ(classint("base::spoken"), 1);
    EXPECT_NEAR(spokenat, -200.0f, 25.0f);
    tharness up;
    up.key(0, KEYUP, 0);
    up.run(base, 1);
    zu_base_uninstall(base);
    zu_base_free(base);
}

// Pixels of the presented frame whiter than anything the rooms' colours
// and the lamp light: the subtitle's ink.
int whitepixels()
{
    static std::vector<uint8_t> rgba(4096 * 4096 * 4);
    int w = 0, h = 0, n = 0;
    if (zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h) != 0) return -1;
    for (int i = 0; i < w * h; i++) {
        const uint8_t *p = &rgba[(size_t)i * 4];
        n += p[0] >= 248 && p[1] >= 248 && p[2] >= 248;
    }
    return n;
}

// The door's line prints in the engine's own font from the frame the hero
// walks through the door, for as long as its time (2500 ms on the manual
// clock's 16 ms frames), then leaves the screen and the ring.
TEST_F(LevelRunTest, TheDoorsLineShowsForItsTimeThenLeaves)
{
    zu_tbase *base = load(1);
    ASSERT_NE(base, nullptr);
    ZU_NEED_INSTALLED(base);
    ASSERT_NE(zu_localizer_getsubtitlefont(), nullptr);
    int line = zu_localizer_getnamedid("door");
    ASSERT_GE(line, 0);
    const int time = zu_localizer_gettime(line);
    EXPECT_EQ(time, 2500);
    tharness h;
    h.key(0, KEYUP, 1);
    h.key(60, KEYUP, 0);
    std::vector<int> ink;
    std::vector<int> current;
    h.run(base, 230, [&](int) {
        ink.push_back(whitepixels());
        current.push_back(zu_localizer_getcurrentsubtitle());
    });
    ASSERT_EQ(ink.size(), (size_t)230);
    int first = -1, last = -1;
    for (int f = 0; f < (int)ink.size(); f++) {
        EXPECT_EQ(ink[(size_t)f] > 0, current[(size_t)f] == line) << f;
        if (ink[(size_t)f] > 0 && first < 0) first = f;
        if (ink[(size_t)f] > 0) last = f;
    }
    ASSERT_GE(first, 0) << "the line never showed";
    EXPECT_EQ(classint("base::spoken"), 1);
    // Printed at elapsed 0, 16, ... up to its time, then gone for good.
    EXPECT_EQ(last - first + 1, time / FRAMEMS + 1);
    EXPECT_LT(last + 1, (int)ink.size());
    EXPECT_EQ(zu_localizer_getcurrentsubtitle(), -1);
    zu_base_uninstall(base);
    zu_base_free(base);
}

// The hero stands by the right-hand wall of the near room, out of the far
// sentry's sight. Told to go for it, the sentry runs into the door's wall
// head on, finds a way by the walkways, goes through the door and closes
// to fighting distance: its path passes the nodes either side of the door
// within their radius.
TEST_F(LevelRunTest, TheFarSentryRoutesThroughTheDoorToTheHero)
{
    zu_tbase *base = load(1);
    ASSERT_NE(base, nullptr);
    ZU_NEED_INSTALLED(base);
    zu_tactor *hero = zu_base_getnamedactor(base, "hero");
    zu_tactor *sentry = zu_base_getnamedactor(base, "sentry_b");
    zu_tautomat *npc = zu_actor_getptrautomat(sentry);
    zu_tautomat *heroautomat = zu_actor_getptrautomat(hero);
    zu_tpathfind *walkways = zu_base_getnamedpathfind(base, "walkways");
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(walkways, nullptr);
    tharness walk;
    walk.key(0, KEYLEFT, 1);
    walk.key(60, KEYLEFT, 0);
    walk.run(base, 61);
    float hx, hy, hz;
    zu_actor_getpos(hero, &hx, &hy, &hz);
    ASSERT_GT(hx, 120.0f);
    EXPECT_EQ(zu_automat_gettarget(npc), nullptr);
    // A script's settarget message.
    zu_tbasemessage *m = zu_actor_pushmessage(sentry, ZU_AUTOMAT_MSGSETTARGET, 0, ptr_tglobalautomat.messageid);
    ASSERT_NE(m, nullptr);
    zu_actor_writemessagevoid(m, 0, heroautomat);
    // The two nodes in the doorway's line, one each side of its wall.
    const int doornodes[2] = {1, 2};
    float nearest[2] = {1e9f, 1e9f};
    bool routed = false;
    int close = -1;
    float px, py, pz;
    zu_actor_getpos(sentry, &px, &py, &pz);
    // The demo asks to quit after its 240 frames; the level plays on.
    tharness h;
    for (int f = 0; f < 1500 && close < 0; f++)
        h.run(base, 1, [&, f](int) {
            float x, y, z;
            zu_actor_getpos(sentry, &x, &y, &z);
            for (int k = 0; k < 2; k++) {
                float nx, ny, nz;
                zu_pathfind_getnodepos(walkways, doornodes[k], &nx, &ny, &nz);
                // Distance from the node to this frame's step.
                float dx = x - px, dy = y - py, dz = z - pz, l = dx * dx + dy * dy + dz * dz;
                float t = l > 0 ? ((nx - px) * dx + (ny - py) * dy + (nz - pz) * dz) / l : 0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                float ex = px + t * dx - nx, ey = py + t * dy - ny, ez = pz + t * dz - nz;
                nearest[k] = std::min(nearest[k], std::sqrt(ex * ex + ey * ey + ez * ez));
            }
            px = x, py = y, pz = z;
            int state = zu_automat_getstate(npc);
            routed = routed || state == ZU_AUTOMAT_RUNPATHFIND || state == ZU_AUTOMAT_TURNRUNPATHFIND;
            if (close < 0 && zu_automat_gettarget(npc) == heroautomat &&
                npc->distancetarget2d < npc->distancetargetfight)
                close = f;
        });
    EXPECT_TRUE(routed);
    for (int k = 0; k < 2; k++)
        EXPECT_LE(nearest[k], zu_pathfind_getnoderadius(walkways, doornodes[k])) << "node " << doornodes[k];
    EXPECT_GE(close, 0);
    zu_base_uninstall(base);
    zu_base_free(base);
}

// The whole demo played twice from one seed with the same keys, on each
// back end: the hero walks through the door (its line shows) up to the
// sentry, which notices it and fights, with runs, jumps and blows between.
// Both runs of a back end give the same frames, and leave every actor at
// the same place with the same life.
TEST_F(LevelRunTest, TwoRunsFromOneSeedEndAlikeOnEitherBackEnd)
{
    constexpr int KEYSPACE = 0x2C, KEYLCTRL = 0xE0, KEYLSHIFT = 0xE1;
    struct tend {
        trun run;
        std::vector<float> place; // x, y, z of every actor
        std::vector<float> life;  // of every actor's automat, -1000 without one
        bool hurt = false;        // the hero lost life
    };
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "GL ES" : "software");
        std::vector<tend> ends;
        for (int k = 0; k < 2; k++) {
            restart();
            if (hardware) {
                zu_eng3d_uninstall();
                zu_eng3d_install(ZU_ENG3D_HARDWARE, 2000);
            }
            zu_tbase *base = load(11);
            ASSERT_NE(base, nullptr);
            ZU_NEED_INSTALLED(base);
            tharness h;
            h.key(2, KEYUP, 1);
            h.key(40, KEYLSHIFT, 1);
            h.key(60, KEYLSHIFT, 0);
            h.key(70, KEYSPACE, 1);
            h.key(72, KEYSPACE, 0);
            h.key(150, KEYUP, 0);
            h.key(160, KEYLCTRL, 1);
            h.key(200, KEYLCTRL, 0);
            tend e;
            e.run = h.run(base, 300);
            for (int i = 0; i < zu_base_getnbactor(base); i++) {
                zu_tactor *a = zu_base_getindexedactor(base, i);
                float x, y, z;
                zu_actor_getpos(a, &x, &y, &z);
                e.place.insert(e.place.end(), {x, y, z});
                zu_tautomat *automat = zu_actor_getptrautomat(a);
                e.life.push_back(automat == nullptr ? -1000.0f : zu_automat_getlife(automat));
            }
            e.hurt = zu_automat_getlife(zu_actor_getptrautomat(zu_base_getnamedactor(base, "hero"))) < 255.0f;
            ends.push_back(e);
            zu_base_uninstall(base);
            zu_base_free(base);
        }
        const tend &a = ends[0], &b = ends[1];
        EXPECT_EQ(a.run.quit, 1);
        EXPECT_EQ(a.run.frames, 240);
        EXPECT_EQ(a.run.crc, b.run.crc);
        EXPECT_EQ(a.place, b.place);
        EXPECT_EQ(a.life, b.life);
        // What is compared happened: the frames were drawn and changed, the
        // sentry fought the hero.
        EXPECT_TRUE(a.hurt);
        EXPECT_EQ(std::count(a.run.blank.begin(), a.run.blank.end(), true), 0);
        EXPECT_GT(std::set<uint32_t>(a.run.crc.begin(), a.run.crc.end()).size(), a.run.crc.size() / 2);
    }
}

// The sentry in the far room hums while the camera is near it: its sound
// waits out of range, plays when the hero walks up to it and waits again
// when the hero walks back.
TEST_F(LevelRunTest, AFarSentryHumsOnlyWhileTheCameraIsNear)
{
    zu_tbase *base = load(1);
    ASSERT_NE(base, nullptr);
    ZU_NEED_INSTALLED(base);
    zu_tactor *sentry = zu_base_getnamedactor(base, "sentry_b");
    tharness h;
    h.run(base, 2);
    EXPECT_EQ(zu_actor_getsoundstate(sentry), 1);
    h.key(2, KEYUP, 1);
    h.run(base, 200);
    EXPECT_EQ(zu_actor_getsoundstate(sentry), 2);
    tharness back;
    back.key(0, KEYUP, 0);
    back.key(0, KEYDOWN, 1);
    back.run(base, 200);
    EXPECT_EQ(zu_actor_getsoundstate(sentry), 1);
    back.inputs.clear();
    back.key(0, KEYDOWN, 0);
    back.run(base, 1);
    zu_base_uninstall(base);
    zu_base_free(base);
}

// The game's main function plays the demo to its quit value: 240 frames,
// or escape (pressed at the first turn of the event loop, it reaches the
// second frame's manage); the keys move the hero it reports at the end,
// and the right-hand wall (x 199) stops it its collision radius (40) short.
TEST(LevelGameMain, KeysMoveTheHeroAndTheQuitValueEndsTheGame)
{
    struct tcase {
        const char *what;
        std::vector<tinput> keys;
        const char *frames, *quit, *herox, *spoken;
    } cases[] = {
        {"no key", {}, "frames played:240", "quit value:1", "hero x:0.00000", "lines spoken:0"},
        {"left arrow held",
         {{tinput::KEY, 0, KEYLEFT, 1, {}, {}}},
         "frames played:240",
         "quit value:1",
         "hero x:159.00000",
         "lines spoken:0"},
        // Through the door, which speaks once, into the far room.
        {"up arrow held",
         {{tinput::KEY, 0, KEYUP, 1, {}, {}}},
         "frames played:240",
         "quit value:1",
         "hero x:",
         "lines spoken:1"},
        {"escape",
         {{tinput::KEY, 0, KEYESCAPE, 1, {}, {}}},
         "frames played:2\n",
         "quit value:2",
         "hero x:0.00000",
         "lines spoken:0"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        tgame g = rungame(1, c.keys);
        EXPECT_EQ(g.status, 0) << g.output;
        EXPECT_NE(g.output.find(c.frames), std::string::npos) << g.output;
        EXPECT_NE(g.output.find(c.quit), std::string::npos) << g.output;
        EXPECT_NE(g.output.find(c.herox), std::string::npos) << g.output;
        EXPECT_NE(g.output.find(c.spoken), std::string::npos) << g.output;
    }
}

// In a window on the real clock, the left arrow comes as a keyboard sends
// it: a press, repeats every 30 ms while held, and the release once the hero
// has walked; then escape. The keyboard's events go through the event queue
// the game pumps, and the game ends at its quit value with status 0.
namespace realkeys {
using clock = std::chrono::steady_clock;
int stage = 0;
clock::time_point last;
float herox = 0.0f;
void turn(int)
{
    zu_tbase *base = zu_base_getinstalledbase();
    zu_tactor *hero = base != nullptr ? zu_base_getnamedactor(base, "hero") : nullptr;
    if (hero == nullptr) return;
    float y, z;
    zu_actor_getpos(hero, &herox, &y, &z);
    clock::time_point now = clock::now();
    if (stage == 0) {
        zu_platform_testkeyboard(KEYLEFT, 1, 0);
        last = now;
        stage = 1;
    } else if (stage == 1 && herox > 20.0f) {
        zu_platform_testkeyboard(KEYLEFT, 0, 0);
        zu_platform_testkeyboard(KEYESCAPE, 1, 0);
        stage = 2;
    } else if (stage == 1 && now - last >= std::chrono::milliseconds(30)) {
        zu_platform_testkeyboard(KEYLEFT, 1, 1);
        last = now;
    }
}
} // namespace realkeys

TEST(LevelGameMain, KeyboardInAWindowWalksTheHeroAndEscapeEndsTheGame)
{
    std::string folder = zu_test_tempfile("");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZU_TEST_BUILD_DIR "/velkoranzu_iphone.dsk",
                               std::filesystem::path(folder) / "velkoranzu_iphone.dsk");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    memset(&ptr_tjoystick, 0, sizeof ptr_tjoystick);
    memset(&ptr_tkeyboard, 0, sizeof ptr_tkeyboard);
    realkeys::stage = 0;
    zu_wex_setloaderkey(ZU_WEX_LOADERKEY);
    zu_platform_testturnhook(realkeys::turn);
    char name[] = "brimfold";
    char *argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    zu_platform_testsurface(1);
    int status = game_main(1, argv);
    std::string output = testing::internal::GetCapturedStdout();
    zu_platform_testturnhook(nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(realkeys::stage, 2) << output;
    EXPECT_NE(output.find("quit value:2"), std::string::npos) << output;
    // The demo prints where the hero stopped: as far as it walked, or a
    // step further.
    size_t at = output.find("hero x:");
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GT(std::stof(output.substr(at + 7)), 20.0f) << output;
    EXPECT_GE(std::stof(output.substr(at + 7)), realkeys::herox - 0.01f) << output;
}

} // namespace
