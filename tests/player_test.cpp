// Player controller: movement groups and speeds from the keys, turning and
// the head limits, falls and jumps, the fight blow that hurts the first
// suitable actor only, the transitions of the eight states, the message
// loop (types without a handler, the dead, other ids), binding and freeing,
// and the script operations.
#include "zu_testplay.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_model.h"
#include "zu_player.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_wex.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every group name a player state or movement picks, so that each slot
// resolves to a group of its own.
const std::vector<std::string> allgroups = [] {
    std::istringstream names("wait waitweapon walk walkweapon walkdown walkleft walkright walkupleft walkupright "
                             "walkdownleft walkdownright run runweapon rundown runleft runright runupleft runupright "
                             "rundownleft rundownright runupleftweapon rundownrightweapon crawl crawlweapon crawlleft "
                             "crawlupleft crawlwait crawlwaitweapon jumpstart jump jumpend turnleft turnright "
                             "turnleftweapon turnrightweapon fight hit death dead");
    std::vector<std::string> v;
    for (std::string name; names >> name;)
        v.push_back(name);
    return v;
}();

// An installed level of n actors on the model "body"; actor 0 has a
// player (and so an automat), the others automats; every actor stands on a
// floor at y = 100 and takes no part in the level's collisions, so that
// each frame's floor is the one the test sets. Frames last `frametime` ms.
class PlayerTest : public ZuPlayTest {
  protected:
    static constexpr float floory = 100.0f;
    zu_tplayer *p = nullptr;
    zu_tautomat *m = nullptr;
    zu_tactor *a = nullptr;

    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_initrandom(4321);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_automat_setmessageid(0);
        zu_automat_freefamily();
        ZuPlayTest::TearDown();
    }
    void make(int n = 1, int frametime = 10)
    {
        zu_sys_forcetimer((float)frametime);
        base = zu_testplay::level({}, zu_testplay::crowd(n, ""));
        ASSERT_NE(base, nullptr);
        zu_tmodel *model = zu_base_getindexedmodel(base, 0);
        for (const std::string &g : allgroups)
            zu_model_insertgroupanim(model, g.c_str(), 0);
        zu_base_install(base);
        ASSERT_TRUE(zu_base_isinstalled(base));
        for (int i = 0; i < n; i++) {
            zu_tactor *b = actor(i);
            if (i == 0)
                p = zu_actor_createplayer(b);
            else
                zu_automat_enable(zu_actor_createautomat(b));
            zu_actor_disablecollision3d(b);
            zu_actor_setpos(b, b->pos[0], floory, b->pos[2]);
            zu_actor_setcolpos(b, b->pos[0], floory, b->pos[2]);
        }
        ASSERT_NE(p, nullptr);
        a = actor(0);
        m = a->automat.get();
        zu_automat_enable(m);
    }
    zu_tactor *actor(int i) { return zu_base_getindexedactor(base, i); }
    int group(const char *name) { return zu_model_getnamedgroupanim(zu_base_getindexedmodel(base, 0), name); }
    // One frame of the player on the floor at y.
    void frame(float y = floory)
    {
        zu_actor_setcolpos(a, a->pos[0], y, a->pos[2]);
        zu_player_manage(p);
    }
    void keys(int up, int down, int left, int right, int run = 0, int crawl = 0)
    {
        zu_player_setkeyup(p, up);
        zu_player_setkeydown(p, down);
        zu_player_setkeyleft(p, left);
        zu_player_setkeyright(p, right);
        zu_player_setkeyrun(p, run);
        zu_player_setkeycrawl(p, crawl);
    }
    void arm(int shots)
    {
        if (zu_automat_getnbweapon(m) == 0) zu_automat_insertweapon(m, "gun");
        zu_weapon_setnbproj(zu_automat_getindexedweapon(m, 0), shots);
    }
    std::string groupname(int g)
    {
        for (const std::string &name : allgroups)
            if (group(name.c_str()) == g) return name;
        return "#" + std::to_string(g);
    }
};

// ---- Movement ----

TEST_F(PlayerTest, MoveKeysPickTheFamilysGroupAndItsWeaponTwin)
{
    make();
    struct {
        int up, down, left, right, run, crawl, shots;
        const char *group;
    } cases[] = {
        {1, 0, 1, 0, 1, 0, 0, "runupleft"},
        {1, 0, 1, 0, 1, 0, 5, "runupleftweapon"},
        {0, 1, 0, 1, 1, 0, 0, "rundownright"},
        {0, 1, 0, 1, 1, 0, 5, "rundownrightweapon"},
        {1, 0, 0, 1, 0, 0, 0, "walkupright"},
        {1, 0, 0, 0, 0, 0, 5, "walkweapon"},
        {0, 1, 1, 0, 0, 0, 0, "walkdownleft"},
        // Crawling wins over running.
        {1, 0, 1, 0, 1, 1, 0, "crawlupleft"},
        {0, 0, 1, 0, 0, 1, 0, "crawlleft"},
        // Left comes before right; up before down.
        {0, 0, 1, 1, 1, 0, 0, "runleft"},
        {1, 1, 0, 0, 0, 0, 0, "walk"},
        // No move key: waiting, crouched with the crawl key.
        {0, 0, 0, 0, 1, 0, 0, "wait"},
        {0, 0, 0, 0, 0, 0, 5, "waitweapon"},
        {0, 0, 0, 0, 0, 1, 5, "crawlwaitweapon"},
        // A weapon without shots is no weapon.
        {1, 0, 1, 0, 1, 0, -0, "runupleft"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.group);
        arm(k.shots);
        keys(k.up, k.down, k.left, k.right, k.run, k.crawl);
        frame();
        EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
        EXPECT_EQ(groupname(m->currentgroupanim), k.group);
        EXPECT_EQ(zu_player_getflag(p), (k.up | k.down | k.left | k.right ? ZU_PLAYER_MOVE : 0) |
                                            (k.run ? ZU_PLAYER_RUN : 0) | (k.crawl ? ZU_PLAYER_CRAWL : 0));
    }
    // Crouching lowers the eyes; standing raises them again.
    m->headcrawlheight = 40.0f;
    m->headstandardheight = 180.0f;
    keys(0, 0, 0, 0, 0, 1);
    frame();
    EXPECT_EQ(m->headheight, 40.0f);
    keys(0, 0, 0, 0);
    frame();
    EXPECT_EQ(m->headheight, 180.0f);
}

// Running up and left with the run speeds: the actor gains speed toward
// the forward-left direction, one step per millisecond.
TEST_F(PlayerTest, RunningUpLeftMovesForwardAndLeftWithInertia)
{
    make(1, 10);
    m->speedrun = 1.0f;
    m->speedrunleft = 0.5f;
    m->speedwalk = 7.0f; // not used while running
    keys(1, 0, 1, 0, 1);
    float x0 = a->pos[0], z0 = a->pos[2];
    frame();
    float tx = -0.5f, tz = 1.0f;
    zu_actor_transformvector2d(a, &tx, &tz);
    const double gain = 10.0 - 99.0 * (1.0 - std::pow(0.99, 10));
    EXPECT_NEAR(a->pos[0] - x0, tx * gain, 1e-4);
    EXPECT_NEAR(a->pos[2] - z0, tz * gain, 1e-4);
    EXPECT_NEAR(m->inertiax, tx * (1.0 - std::pow(0.99, 10)), 1e-5);
    EXPECT_NEAR(m->inertiaz, tz * (1.0 - std::pow(0.99, 10)), 1e-5);
    // Let go: the speed decays and stops under 0.001 per ms.
    keys(0, 0, 0, 0);
    int frames = 0;
    while ((m->inertiax != 0.0f || m->inertiaz != 0.0f) && frames < 100) {
        frame();
        frames++;
    }
    EXPECT_LT(frames, 100);
    float x1 = a->pos[0];
    frame();
    EXPECT_EQ(a->pos[0], x1);
}

TEST_F(PlayerTest, TurnKeysTurnByRateTimesTimeOver256TowardZero)
{
    make(1, 16);
    m->speedrot = 2.0f;
    struct {
        int turny, turnx;
        int dy, dx;
    } cases[] = {
        {64, 0, 8, 0},
        {-64, 0, -8, 0},
        {1, 0, 0, 0},
        {-1, 0, 0, 0},
        {-9, 0, -1, 0},
        {0, 24, 0, 3},
        {INT32_MAX, 0, 1 << 28, 0},
        {INT32_MIN, 0, -(1 << 28), 0},
    };
    zu_player_setheadangxlimit(p, 0, 8191); // any head angle below 4096 passes
    for (const auto &k : cases) {
        SCOPED_TRACE(k.turny * 100 + k.turnx);
        zu_actor_setheadang(a, 100, 0, 0);
        uint32_t y0 = (uint32_t)m->angy;
        zu_player_setkeyturny(p, k.turny);
        zu_player_setkeyturnx(p, k.turnx);
        frame();
        EXPECT_EQ((int32_t)((uint32_t)m->angy - y0), k.dy);
        EXPECT_EQ(a->ang[1], m->angy); // the actor faces the heading at once
        EXPECT_EQ(a->headang[0], 100 + k.dx);
    }
    // A turn beyond the int range saturates, and the heading wraps about.
    m->speedrot = 1e30f;
    for (int turn : {64, 64, -64}) {
        uint32_t y0 = (uint32_t)m->angy;
        zu_player_setkeyturny(p, turn);
        frame();
        EXPECT_EQ((int32_t)((uint32_t)m->angy - y0), turn > 0 ? INT32_MAX : INT32_MIN);
        EXPECT_EQ(a->ang[1], m->angy);
    }
    m->speedrot = 2.0f;
    // Turning on the spot plays the turn group of its side.
    zu_player_setkeyturnx(p, 0);
    m->inertiax = m->inertiaz = 0.0f;
    zu_player_setkeyturny(p, 64);
    frame();
    EXPECT_EQ(groupname(m->currentgroupanim), "turnright");
    zu_player_setkeyturny(p, -64);
    a->animevent = ZU_ACTOR_EVENTEND;
    frame();
    EXPECT_EQ(groupname(m->currentgroupanim), "turnleft");
}

TEST_F(PlayerTest, HeadAngleStopsAtTheLimitOfItsHalfTurn)
{
    make();
    zu_player_setheadangxlimit(p, 8192 + 7000, -7192); // both masked to 0..8191
    EXPECT_EQ(p->headangxlimit[0], 7000);
    EXPECT_EQ(p->headangxlimit[1], 1000);
    struct {
        int in, out;
    } cases[] = {{1200, 1000}, {6000, 7000}, {500, 500},          {1000, 1000}, {4096, 1000},
                 {4097, 7000}, {7500, 7500}, {8192 + 1200, 1000}, {-100, 8092}, {-2000, 7000}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.in);
        zu_actor_setheadang(a, k.in, 0, 0);
        frame();
        EXPECT_EQ(a->headang[0], k.out);
    }
}

// ---- Falls and jumps ----

TEST_F(PlayerTest, FallsFromMoreThanEightyAboveAndSnapsFromLess)
{
    make();
    m->gravity = 1.0f / 1024.0f;
    struct {
        float above;
        int state;
    } cases[] = {
        {50.0f, ZU_PLAYER_STANDARD}, {80.0f, ZU_PLAYER_STANDARD}, {90.0f, ZU_PLAYER_JUMP}, {100.0f, ZU_PLAYER_JUMP}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.above);
        zu_player_setstate(p, ZU_PLAYER_STANDARD);
        zu_actor_setpos(a, a->pos[0], floory - k.above, a->pos[2]);
        frame();
        EXPECT_EQ(zu_player_getstate(p), k.state);
        // The fall starts where the player was, without speed.
        EXPECT_FLOAT_EQ(a->pos[1], k.state == ZU_PLAYER_STANDARD ? floory : floory - k.above);
    }
    EXPECT_EQ(groupname(m->currentgroupanim), "jump");
    EXPECT_EQ(m->jumpstart, floory - 100.0f);
    EXPECT_EQ(m->jumpspeed, 0.0f);
    int frames = 0;
    while (zu_player_getstate(p) == ZU_PLAYER_JUMP && frames < 100) {
        frame();
        frames++;
    }
    // 100 = t^2 / 1024 after 320 ms: 32 frames of 10 ms.
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMPEND);
    EXPECT_EQ(a->pos[1], floory);
    EXPECT_EQ(zu_automat_getlastjumplevel(m), -100.0f);
    frame();
    EXPECT_EQ(groupname(m->currentgroupanim), "jumpend");
    // The landing plays to its end.
    a->animevent = ZU_ACTOR_EVENTEND;
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
}

TEST_F(PlayerTest, JumpRisesThenLandsTenAboveWhereItStarted)
{
    make();
    m->gravity = 0.001f;
    m->jumpsize = 0.5f;
    zu_player_setkeyjump(p, 1);
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMPSTART);
    EXPECT_NE(zu_player_getflag(p) & ZU_PLAYER_JUMPED, 0);
    EXPECT_EQ(groupname(m->currentgroupanim), "jumpstart");
    EXPECT_EQ(m->jumpspeed, 0.5f);
    EXPECT_EQ(m->jumpstart, floory - 10.0f);
    EXPECT_EQ(m->jumptime, 10);
    zu_player_setkeyjump(p, 0);
    // Up along y = start + t (0.001 t - 0.5), from t = 10.
    frame();
    EXPECT_NEAR(a->pos[1], floory - 10.0f + 10.0f * (0.01f - 0.5f), 1e-4);
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMPSTART);
    // The take-off animation ends: in the air.
    a->animevent = ZU_ACTOR_EVENTEND;
    frame();
    a->animevent = 0;
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMP);
    int frames = 0;
    float highest = a->pos[1];
    while (zu_player_getstate(p) == ZU_PLAYER_JUMP && frames < 200) {
        frame();
        highest = std::min(highest, a->pos[1]);
        frames++;
    }
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMPEND);
    EXPECT_FLOAT_EQ(a->pos[1], floory);
    EXPECT_NEAR(highest, floory - 10.0f - 62.5f, 0.5f); // the top at t = 250
    EXPECT_FLOAT_EQ(zu_automat_getlastjumplevel(m), -10.0f);
    // A move key ends the landing at once.
    zu_player_setkeyup(p, 1);
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
}

TEST_F(PlayerTest, JumpNeedsTheGroundAndABumpEndsIt)
{
    make();
    m->gravity = 0.001f;
    m->jumpsize = 0.5f;
    zu_player_setkeyjump(p, 1);
    // A jump after bumping into something during take-off lands at once.
    frame();
    ASSERT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMPSTART);
    a->flags |= ZU_ACTOR_LASTCOLLISION;
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_JUMPEND);
    EXPECT_FLOAT_EQ(a->pos[1], floory);
    // Bumping while in the air turns the jump into a fall from there.
    a->flags &= ~ZU_ACTOR_LASTCOLLISION;
    zu_player_setstate(p, ZU_PLAYER_JUMP);
    m->jumpstart = floory - 200.0f;
    m->jumpspeed = 0.5f;
    m->jumptime = 100;
    a->flags |= ZU_ACTOR_LASTCOLLISION;
    frame();
    float y = floory - 200.0f + 100.0f * (0.1f - 0.5f) + 10.0f;
    EXPECT_FLOAT_EQ(a->pos[1], y);
    EXPECT_FLOAT_EQ(m->jumpstart, y);
    EXPECT_EQ(m->jumpspeed, 0.0f);
    EXPECT_EQ(m->jumptime, 10);
}

// Standing on a slope with the ground alignment on: the actor is laid onto
// the floor in x, in z, or both, and its heading is the automat's.
TEST_F(PlayerTest, GroundAlignmentTiltsTheActorByTheFloorNormal)
{
    make();
    const float n[3] = {0.3f, -0.9f, 0.2f};
    int32_t tx = 0, tz = 0;
    m->angy = 700;
    zu_eng3d_normaltoangle(n[0], n[1], n[2], &tx, 700, &tz);
    ASSERT_NE(tx, 0);
    ASSERT_NE(tz, 0);
    struct {
        int x, z;
    } cases[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.x * 10 + k.z);
        zu_automat_setperpendicularangx(m, k.x);
        zu_automat_setperpendicularangz(m, k.z);
        zu_actor_setcolnorm(a, n[0], n[1], n[2]);
        frame();
        EXPECT_EQ(a->ang[0], k.x ? tx : 0);
        EXPECT_EQ(a->ang[1], 700);
        EXPECT_EQ(a->ang[2], k.z ? tz : 0);
    }
}

// ---- The fight ----

// In reach of the player's blow: a far foe, a dead foe, a friend, then two
// foes; the blow hurts the first living foe in array order only.
TEST_F(PlayerTest, BlowHurtsOnlyTheFirstSuitableActorInArrayOrder)
{
    make(6);
    const int friends = zu_automat_insertfamily(), foes = zu_automat_insertfamily();
    zu_automat_setfamilyflag(friends, foes, 1);
    zu_automat_setfamilyflag(friends, friends, 2); // attacks on sight, but does not strike
    zu_automat_setfamily(m, friends);
    const int family[6] = {friends, foes, foes, friends, foes, foes};
    for (int i = 1; i < 6; i++) {
        zu_automat_setfamily(actor(i)->automat.get(), family[i]);
        zu_actor_setpos(actor(i), 0.0f, floory, -30.0f * (float)i);
    }
    zu_actor_setpos(actor(1), 0.0f, floory, 500.0f); // out of reach
    zu_automat_setlife(actor(2)->automat.get(), 0.0f);
    m->power = 25.0f;

    zu_player_setstate(p, ZU_PLAYER_FIGHT);
    zu_player_setkeyfire(p, 1);
    a->animevent = ZU_ACTOR_EVENTFRAME;
    EXPECT_EQ(zu_player_findfightvictim(p), actor(4));
    frame();
    const float life[6] = {255.0f, 255.0f, 0.0f, 255.0f, 230.0f, 255.0f};
    for (int i = 1; i < 6; i++)
        EXPECT_EQ(zu_automat_getlife(actor(i)->automat.get()), life[i]) << i;
    // Holding fire keeps fighting; the blow falls only at its event frame.
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_FIGHT);
    a->animevent = 0;
    frame();
    EXPECT_EQ(zu_automat_getlife(actor(4)->automat.get()), 230.0f);
    // Without families nobody is a foe.
    zu_automat_freefamily();
    a->animevent = ZU_ACTOR_EVENTFRAME;
    frame();
    EXPECT_EQ(zu_automat_getlife(actor(4)->automat.get()), 230.0f);
    EXPECT_EQ(zu_automat_getlife(actor(5)->automat.get()), 255.0f);
}

// ---- States ----

TEST_F(PlayerTest, StatesChangeOnKeysAnimationEndsAndLife)
{
    make();
    enum { NONE, FIRE, FIREUP, JUMP, CRAWL, UP };
    struct {
        const char *name;
        int from, keys, event, shots;
        float life;
        int to;
        const char *group;
    } cases[] = {
        {"fire with bare hands", ZU_PLAYER_STANDARD, FIRE, 0, 0, 255.0f, ZU_PLAYER_FIGHT, "fight"},
        {"fire while moving", ZU_PLAYER_STANDARD, FIREUP, 0, 0, 255.0f, ZU_PLAYER_STANDARD, "walk"},
        {"fire a weapon", ZU_PLAYER_STANDARD, FIRE, 0, 3, 255.0f, ZU_PLAYER_STANDARD, "waitweapon"},
        {"landing ends", ZU_PLAYER_JUMPEND, NONE, ZU_ACTOR_EVENTEND, 0, 255.0f, ZU_PLAYER_STANDARD, "wait"},
        {"landing ends armed", ZU_PLAYER_JUMPEND, NONE, ZU_ACTOR_EVENTEND, 3, 255.0f, ZU_PLAYER_STANDARD, "waitweapon"},
        {"landing crouched", ZU_PLAYER_JUMPEND, CRAWL, 0, 0, 255.0f, ZU_PLAYER_STANDARD, "wait"},
        {"landing", ZU_PLAYER_JUMPEND, NONE, ZU_ACTOR_EVENTFRAME, 0, 255.0f, ZU_PLAYER_JUMPEND, "jumpend"},
        {"blow ends", ZU_PLAYER_FIGHT, NONE, ZU_ACTOR_EVENTEND, 0, 255.0f, ZU_PLAYER_STANDARD, "wait"},
        {"blow held", ZU_PLAYER_FIGHT, FIRE, ZU_ACTOR_EVENTEND, 0, 255.0f, ZU_PLAYER_FIGHT, "fight"},
        {"blow left to walk", ZU_PLAYER_FIGHT, UP, 0, 0, 255.0f, ZU_PLAYER_STANDARD, "wait"},
        {"blow", ZU_PLAYER_FIGHT, NONE, 0, 0, 255.0f, ZU_PLAYER_FIGHT, "fight"},
        {"hit ends", ZU_PLAYER_HIT, NONE, ZU_ACTOR_EVENTEND, 0, 255.0f, ZU_PLAYER_STANDARD, "wait"},
        {"hit left by a jump", ZU_PLAYER_HIT, JUMP, 0, 0, 255.0f, ZU_PLAYER_STANDARD, "wait"},
        {"hit", ZU_PLAYER_HIT, NONE, ZU_ACTOR_EVENTFRAME, 0, 255.0f, ZU_PLAYER_HIT, "hit"},
        {"no life", ZU_PLAYER_STANDARD, UP, 0, 0, 0.0f, ZU_PLAYER_DEATH, "death"},
        {"no life in the air", ZU_PLAYER_JUMP, NONE, 0, 0, -3.0f, ZU_PLAYER_DEATH, "death"},
        {"dying", ZU_PLAYER_DEATH, NONE, ZU_ACTOR_EVENTFRAME, 0, -1.0f, ZU_PLAYER_DEATH, "death"},
        {"died", ZU_PLAYER_DEATH, NONE, ZU_ACTOR_EVENTEND, 0, -1.0f, ZU_PLAYER_DEAD, "dead"},
        {"dead", ZU_PLAYER_DEAD, UP, 0, 0, -1.0f, ZU_PLAYER_DEAD, "dead"},
        {"back to life", ZU_PLAYER_DEAD, NONE, 0, 0, 50.0f, ZU_PLAYER_STANDARD, "dead"},
        // A state outside the table has no handler: the player stands in
        // it until a script sets another.
        {"unknown state", 8, UP, 0, 0, 255.0f, 8, "dead"},
        {"negative state", -1, UP, 0, 0, 255.0f, -1, "dead"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        arm(k.shots);
        zu_player_setkeyfire(p, k.keys == FIRE || k.keys == FIREUP);
        zu_player_setkeyup(p, k.keys == FIREUP || k.keys == UP);
        zu_player_setkeyjump(p, k.keys == JUMP);
        zu_player_setkeycrawl(p, k.keys == CRAWL);
        zu_automat_setlife(m, k.life);
        zu_player_setstate(p, k.from);
        zu_actor_setpos(a, a->pos[0], floory, a->pos[2]);
        m->jumpstart = floory - 500.0f; // in the air a while yet
        m->jumptime = 0;
        m->jumpspeed = 0.0f;
        m->gravity = 0.0001f;
        // Each case starts from the dead group so that its own group shows.
        m->nextgroupanim = m->currentgroupanim = group("dead");
        a->animevent = k.event;
        frame();
        EXPECT_EQ(zu_player_getstate(p), k.to);
        EXPECT_EQ(groupname(m->currentgroupanim), k.group);
    }
}

TEST_F(PlayerTest, DeadPlayerLiesOnTheFloorWithNoMessagesUntilRessurected)
{
    make();
    zu_automat_setmessageid(5);
    zu_automat_setlife(m, 0.0f);
    zu_actor_setpos(a, a->pos[0], floory - 300.0f, a->pos[2]); // the dead do not fall
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_DEATH);
    EXPECT_FLOAT_EQ(a->pos[1], floory);
    zu_actor_pushmessage(a, 1, 3, 9);
    zu_actor_pushmessage(a, 1, 0, 9);
    a->animevent = ZU_ACTOR_EVENTEND;
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_DEAD);
    EXPECT_EQ(zu_actor_getnbmessage(a), 0);
    a->animevent = 0;
    zu_automat_setlife(m, 0.0f);
    frame();
    EXPECT_EQ(zu_automat_getlife(m), -1.0f);
    zu_player_ressurect(p, 120.5f);
    EXPECT_EQ(zu_automat_getlife(m), 120.5f);
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
    frame();
    EXPECT_EQ(groupname(m->currentgroupanim), "wait");
}

// ---- Messages ----

TEST_F(PlayerTest, MessagesWithoutAHandlerAreDroppedAndTheLoopEnds)
{
    make();
    zu_automat_setmessageid(5);
    // Type 8 (follow a path) has no handler for a player, nor has any type
    // outside the table; the state handler still runs.
    for (int type : {8, ZU_PLAYER_NBMESSAGE, 1000, -1, INT32_MIN}) {
        SCOPED_TRACE(type);
        zu_player_setstate(p, ZU_PLAYER_FIGHT);
        a->animevent = ZU_ACTOR_EVENTEND;
        ASSERT_NE(zu_actor_pushmessage(a, type, 0, 5), nullptr);
        ASSERT_NE(zu_actor_pushmessage(a, type, 1, 5), nullptr);
        EXPECT_EQ(zu_player_managemessage(p), 0);
        EXPECT_EQ(zu_actor_getnbmessage(a), 0);
        ASSERT_NE(zu_actor_pushmessage(a, type, 0, 5), nullptr);
        frame();
        EXPECT_EQ(zu_actor_getnbmessage(a), 0);
        EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
    }
    // A message of another id ends the loop and stays for the scripts; the
    // state handler runs all the same.
    zu_player_setstate(p, ZU_PLAYER_FIGHT);
    ASSERT_NE(zu_actor_pushmessage(a, ZU_AUTOMAT_MSGKILLLIFE, 0, 5), nullptr); // no damage
    ASSERT_NE(zu_actor_pushmessage(a, ZU_AUTOMAT_MSGKILLLIFE, 0, 6), nullptr);
    frame();
    EXPECT_EQ(zu_actor_getnbmessage(a), 1);
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
}

TEST_F(PlayerTest, KillLifeMessageHurtsOrKills)
{
    make();
    zu_automat_setmessageid(5);
    auto hurt = [&](float damage, int reaction, int priority = 0) {
        zu_tbasemessage *msg = zu_actor_pushmessage(a, ZU_AUTOMAT_MSGKILLLIFE, priority, 5);
        ASSERT_NE(msg, nullptr);
        zu_actor_writemessagevoid(msg, 0, actor(0)->automat.get());
        zu_actor_writemessagefloat(msg, 1, damage);
        zu_actor_writemessageint(msg, 2, reaction);
    };
    struct {
        int from;
        float damage;
        int reaction;
        float life;
        int to;
    } cases[] = {
        {ZU_PLAYER_STANDARD, 10.0f, 1, 245.0f, ZU_PLAYER_HIT},
        {ZU_PLAYER_STANDARD, 10.0f, 0, 245.0f, ZU_PLAYER_STANDARD},
        // A blow in progress is not broken off.
        {ZU_PLAYER_FIGHT, 10.0f, 1, 245.0f, ZU_PLAYER_FIGHT},
        {ZU_PLAYER_STANDARD, 300.0f, 1, -1.0f, ZU_PLAYER_STANDARD},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.damage * 10 + k.reaction);
        zu_automat_setlife(m, 255.0f);
        zu_player_setstate(p, k.from);
        zu_player_setkeyfire(p, k.from == ZU_PLAYER_FIGHT);
        hurt(k.damage, k.reaction);
        EXPECT_EQ(zu_player_managemessage(p), 0);
        EXPECT_EQ(zu_actor_getnbmessage(a), 0);
        EXPECT_EQ(zu_automat_getlife(m), k.life);
        EXPECT_EQ(zu_player_getstate(p), k.to);
    }
    // Death follows on the next frame.
    frame();
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_DEATH);
    // The dead drop what is not urgent and still take urgent messages.
    hurt(5.0f, 1, 2);
    zu_actor_pushmessage(a, ZU_AUTOMAT_MSGDISABLE, 0, 5);
    EXPECT_EQ(zu_player_managemessage(p), 0);
    EXPECT_EQ(zu_actor_getnbmessage(a), 0);
    EXPECT_EQ(zu_automat_getlife(m), -1.0f);
    EXPECT_EQ(zu_player_isenabled(p), 0);
}

TEST_F(PlayerTest, DisableMessageHandsBackNeitherPlayerNorAutomat)
{
    make();
    zu_automat_setmessageid(5);
    zu_actor_pushmessage(a, ZU_AUTOMAT_MSGDISABLE, 0, 5);
    keys(1, 0, 0, 0);
    m->speedwalk = 1.0f;
    frame();
    EXPECT_EQ(zu_player_isenabled(p), 0);
    EXPECT_EQ(zu_automat_isenabled(m), 0);
    EXPECT_EQ(zu_actor_getnbmessage(a), 0);
    // The rest of that frame stands still; later frames do nothing.
    EXPECT_EQ(m->inertiax, 0.0f);
    EXPECT_EQ(m->inertiaz, 0.0f);
    float x = a->pos[0], z = a->pos[2];
    frame();
    EXPECT_EQ(a->pos[0], x);
    EXPECT_EQ(a->pos[2], z);
    zu_player_enable(p);
    frame();
    EXPECT_TRUE(a->pos[0] != x || a->pos[2] != z);
}

// ---- Binding and freeing ----

TEST_F(PlayerTest, PlayerBelongsToOneAutomatAndLetsGoWhenFreed)
{
    make(3);
    // Made on demand, once.
    EXPECT_EQ(zu_actor_createplayer(a), p);
    EXPECT_EQ(zu_automat_getptrplayer(m), p);
    EXPECT_EQ(zu_player_getactor(p), a);
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
    EXPECT_EQ(zu_player_isenabled(p), 1);
    EXPECT_EQ(zu_player_isenabled(nullptr), 0);
    EXPECT_EQ(zu_actor_createplayer(nullptr), nullptr);

    // An actor without automat is not bound.
    zu_tplayer *q = zu_player_new();
    zu_tactor *bare = actor(1);
    zu_automat_free(bare->automat.get());
    ASSERT_FALSE(bare->automat);
    zu_player_setactor(q, bare);
    EXPECT_EQ(zu_player_getactor(q), nullptr);
    // Moving the player to another actor: its first automat lets go, so
    // freeing both automats frees the player once.
    zu_player_setactor(p, actor(2));
    EXPECT_EQ(zu_automat_getptrplayer(m), nullptr);
    EXPECT_EQ(zu_automat_getptrplayer(actor(2)->automat.get()), p);
    // A player freed by a script is no automat's any more: the level's
    // frame and the automat's free leave it alone.
    zu_player_setactor(q, a);
    zu_player_free(q);
    EXPECT_EQ(zu_automat_getptrplayer(m), nullptr);
    zu_base_manage(base);
    zu_automat_free(m);
    // Both made at once on an actor without either.
    zu_tplayer *r = zu_actor_createplayer(bare);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zu_automat_getptrplayer(bare->automat.get()), r);
    EXPECT_EQ(zu_actor_createplayer(bare), r);
}

TEST_F(ZuPlayTest, PlayerScriptMakesAndDrivesAPlayer)
{
    base = zu_testplay::level({{"class base",
                                "dim b,void",
                                "dim a,void",
                                "dim p,void",
                                "dim q,void",
                                "dim k,int",
                                "dim e,int",
                                "dim n,int",
                                "dim pass,int",
                                "install:",
                                "pop b",
                                "pop pass",
                                "a = zu_base_getindexedactor(b, 0)",
                                "p = zu_actor_createplayer(a)",
                                "q = zu_player_getactor(p)",
                                "zu_player_setkeyturny p, -12",
                                "k = zu_player_getkeyturny(p)",
                                "zu_player_setheadangxlimit p, 9000, 100",
                                "zu_player_disable p",
                                "e = zu_player_isenabled(p)",
                                "n = zu_player_isenabled(0)",
                                "zu_player_ressurect p, 12.5",
                                "zu_player_setstate p, 3",
                                "end 0"}},
                              zu_testplay::crowd(1, ""));
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    ASSERT_TRUE(a->automat);
    zu_tplayer *p = zu_automat_getptrplayer(a->automat.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zu_testvariable("base::q"), zu_addr32(a));
    EXPECT_EQ((int32_t)zu_testvariable("base::k"), -12);
    EXPECT_EQ(p->headangxlimit[0], 9000 & 8191);
    EXPECT_EQ(p->headangxlimit[1], 100);
    EXPECT_EQ((int32_t)zu_testvariable("base::e"), 0);
    EXPECT_EQ((int32_t)zu_testvariable("base::n"), 0);
    EXPECT_EQ(zu_automat_getlife(a->automat.get()), 12.5f);
    EXPECT_EQ(zu_player_getstate(p), 3);
}

// A player with a loaded weapon fires it from its actor along its head
// angle x and heading, moving or not, and keeps to the weapon groups.
TEST_F(ZuPlayTest, PlayerFiresItsWeaponAlongHeadAndHeading)
{
    base = zu_testplay::level({{"class gunner", "dim fires,int", "dim x,float", "dim y,float", "dim z,float",
                                "dim ax,int", "dim ay,int", "dim az,int", "end 0", "weapon_fire:", "pop az", "pop ay",
                                "pop ax", "pop z", "pop y", "pop x", "fires = fires + 1", "end 0"}},
                              {{"g0", "gunner", 30.0f, 0.0f, -40.0f}});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    zu_sys_forcetimer(10.0f);
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    zu_tplayer *p = zu_actor_createplayer(a);
    zu_tautomat *m = a->automat.get();
    zu_actor_disablecollision3d(a);
    zu_automat_insertweapon(m, "gun");
    zu_tweapon *w = zu_automat_getindexedweapon(m, 0);
    zu_weapon_setptractor(w, a);
    zu_weapon_install(w);
    zu_weapon_setnbproj(w, 3);
    zu_player_setheadangxlimit(p, 0, 8191);
    zu_actor_setheadang(a, 300, 0, 0);
    zu_automat_setang(m, 0, 1000, 0);
    auto var = [](const char *name) {
        return zu_wex_getvariableint(zu_wex_getnamedvariable(zu_wex_getnamedclass("gunner"), name));
    };
    auto fvar = [](const char *name) {
        return zu_wex_getvariablefloat(zu_wex_getnamedvariable(zu_wex_getnamedclass("gunner"), name));
    };
    zu_player_setkeyfire(p, 1);
    for (int up : {0, 1}) {
        SCOPED_TRACE(up);
        zu_player_setkeyup(p, up);
        zu_actor_setcolpos(a, a->pos[0], a->pos[1], a->pos[2]);
        float x = a->pos[0], y = a->pos[1], z = a->pos[2];
        zu_player_manage(p);
        EXPECT_EQ(var("fires"), 1 + up);
        EXPECT_EQ(fvar("x"), x);
        EXPECT_EQ(fvar("y"), y);
        EXPECT_EQ(fvar("z"), z);
        EXPECT_EQ(var("ax"), 300);
        EXPECT_EQ(var("ay"), 1000);
        EXPECT_EQ(var("az"), 0);
        EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_STANDARD);
    }
    // Out of shots: bare hands, and fire without moving starts a blow.
    zu_weapon_setnbproj(w, 0);
    zu_player_setkeyup(p, 0);
    zu_player_manage(p);
    EXPECT_EQ(var("fires"), 2);
    EXPECT_EQ(zu_player_getstate(p), ZU_PLAYER_FIGHT);
}

} // namespace
