// Automat messages, life, targets, fight and fire: the dispatch of the
// automats' messages against the scripts' own, the timed and counted
// messages, taking life and striking back through the family matrix, the
// target search by family and sight, and the two combat states.
#include "zu_testautomat.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_player.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_wex.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using zu_testautomat::tplace;

class AutomatMessageTest : public ZuAutomatTest {};

int slotint(zu_tbasemessage *m, int slot) { return zu_actor_readmessageint(m, slot); }

// ---- Dispatch ----

// A wait of 100 ms seen at frames of 30 ms holds the automat three frames;
// the fourth ends it, and the state handler runs in that same frame (the
// wait state goes after the target).
TEST_F(AutomatMessageTest, WaitHoldsThreeFramesAndTheFourthRunsTheState)
{
    make({{"a", 0, 0}, {"foe", 0, -300}});
    zu_tautomat *a = automats[0];
    zu_automat_settarget(a, automats[1]);
    a->state = ZU_AUTOMAT_WALK;
    zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGWAIT);
    zu_actor_writemessageint(m, 0, 100);
    for (int elapsed : {30, 60, 90}) {
        SCOPED_TRACE(elapsed);
        frame(0);
        EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 1);
        EXPECT_EQ(slotint(m, 1), elapsed);
        EXPECT_EQ(a->state, ZU_AUTOMAT_WALK);
        EXPECT_EQ(a->currentgroupanim, group("wait"));
    }
    frame(0);
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_RUN);
}

// The scripts' messages hold the automat while one is the oldest; one
// queued behind the automat's own waits for the next frame. A handler
// that kills the automat leaves later messages of priority 0 handled and
// the others removed unhandled.
TEST_F(AutomatMessageTest, ScriptsMessagesHoldOnlyAtTheHeadAndTheDeadHearPriorityZero)
{
    make({{"a", 0, 0}, {"foe", 0, -300}});
    zu_tautomat *a = automats[0];
    zu_tactor *b = actor(0);
    a->state = ZU_AUTOMAT_TURNWALK; // its handler turns no further and walks
    zu_actor_pushmessage(b, 0, 0, ID + 1);
    frame(0);
    frame(0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_TURNWALK);
    zu_actor_popmessage(b, -1);
    zu_actor_writemessageint(send(0, ZU_AUTOMAT_MSGSLEEP), 0, 0); // wakes, which changes nothing here
    zu_actor_pushmessage(b, 0, 0, ID + 1);
    frame(0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WALK);
    EXPECT_EQ(zu_actor_getnbmessage(b), 1);
    zu_actor_popmessage(b, -1);

    zu_tbasemessage *kill = send(0, ZU_AUTOMAT_MSGKILLLIFE);
    zu_actor_writemessagefloat(kill, 1, 1000.0f);
    zu_tbasemessage *wait = send(0, ZU_AUTOMAT_MSGWAIT, 1);
    zu_actor_writemessageint(wait, 0, 1000);
    zu_tbasemessage *target = send(0, ZU_AUTOMAT_MSGSETTARGET, 0);
    zu_actor_writemessagevoid(target, 0, automats[1]);
    frame(0);
    EXPECT_EQ(zu_actor_getnbmessage(b), 0);
    EXPECT_EQ(a->life, -1.0f);
    EXPECT_EQ(zu_automat_gettarget(a), automats[1]);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEATH);
}

TEST_F(AutomatMessageTest, SleepDisableAndSettargetMessages)
{
    make({{"a", 0, 0}, {"foe", 0, -300}});
    zu_tautomat *a = automats[0];
    struct {
        int value, from, state;
    } sleeps[] = {{1, ZU_AUTOMAT_WAIT, ZU_AUTOMAT_SLEEP},
                  {2, ZU_AUTOMAT_WAIT, ZU_AUTOMAT_SLEEP},
                  {2, ZU_AUTOMAT_SLEEP, ZU_AUTOMAT_WAIT},
                  {0, ZU_AUTOMAT_SLEEP, ZU_AUTOMAT_WAIT},
                  {7, ZU_AUTOMAT_SLEEP, ZU_AUTOMAT_SLEEP}};
    for (const auto &k : sleeps) {
        SCOPED_TRACE(testing::Message() << k.value << " from " << k.from);
        a->state = k.from;
        zu_actor_writemessageint(send(0, ZU_AUTOMAT_MSGSLEEP), 0, k.value);
        EXPECT_EQ(zu_automat_managemessage(a), 0);
        EXPECT_EQ(a->state, k.state);
        EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
    }
    zu_actor_writemessagevoid(send(0, ZU_AUTOMAT_MSGSETTARGET), 0, automats[1]);
    send(0, ZU_AUTOMAT_MSGDISABLE);
    EXPECT_EQ(zu_automat_managemessage(a), 0);
    EXPECT_EQ(zu_automat_gettarget(a), automats[1]);
    EXPECT_EQ(a->state, ZU_AUTOMAT_RUN);
    EXPECT_EQ(zu_automat_isenabled(a), 0);
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
}

// An anim message plays its group count + 1 times (one end of the
// animation after another), or for its duration with count -1, or for
// ever with duration 0; at its end the automat waits again with the
// actor's animation event cleared.
TEST_F(AutomatMessageTest, AnimPlaysCountPlusOneTimesOrForItsDuration)
{
    const int END = ZU_ACTOR_EVENTEND;
    struct {
        int count, duration;
        std::vector<int> events; // per frame, then 0
        int endframe;            // 0: never within 40 frames
        int counter;             // the counter slot as the last frame begins
    } cases[] = {
        {2, 0, {0, END, 0, END, END}, 5, 2},
        {0, 0, {END}, 1, 0},
        {-1, 500, {}, 18, 510}, // 0, 30, ... 510: the first frame that finds 500 or more
        {-1, 0, {END, END}, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.count << " " << k.duration);
        make({{"a", 0, 0}});
        zu_tautomat *a = automats[0];
        zu_tactor *b = actor(0);
        zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGANIM);
        zu_actor_writemessageint(m, 0, group("fight"));
        zu_actor_writemessageint(m, 1, k.count);
        zu_actor_writemessageint(m, 2, k.duration);
        int ended = 0;
        for (int f = 1; f <= 40 && ended == 0; f++) {
            b->animevent = f <= (int)k.events.size() ? k.events[(size_t)f - 1] : 0;
            int counter = slotint(m, 3);
            frame(0);
            if (zu_actor_getnbmessage(b) == 0) {
                ended = f;
                EXPECT_EQ(counter, k.counter);
            } else {
                ASSERT_EQ(a->currentgroupanim, group("fight")) << f;
            }
        }
        EXPECT_EQ(ended, k.endframe);
        if (ended != 0) {
            expectwaiting(a);
            EXPECT_EQ(b->animevent, 0);
        }
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
    }
}

// Turning to angles ends (state wait) once they are reached at the speed
// per ms given; turning to an actor turns first, then faces it each frame
// until its duration is over.
TEST_F(AutomatMessageTest, TurnToAnglesAndToAnActor)
{
    make({{"a", 0, 0}, {"b", 300, 0}});
    zu_tautomat *a = automats[0];
    zu_automat_setang(a, 0, 0, 0);
    zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGTURNTOANG);
    zu_actor_writemessageint(m, 1, 1000);
    zu_actor_writemessagefloat(m, 3, 10.0f); // 300 per frame
    for (int f = 1; f <= 2; f++) {
        frame(0);
        EXPECT_EQ(a->angy, 300 * f);
        EXPECT_EQ(a->currentgroupanim, group("walk"));
    }
    // Within a step of it, the angle is reached.
    a->state = ZU_AUTOMAT_SWIM;
    EXPECT_EQ(zu_automat_managemessage(a), 0);
    EXPECT_EQ(a->angy, 1000);
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);

    const int facing = headingto(0, 1);
    m = send(0, ZU_AUTOMAT_MSGTURNTOACTOR);
    zu_actor_writemessagevoid(m, 0, actor(1));
    zu_actor_writemessagefloat(m, 1, 100.0f); // one frame to face it
    zu_actor_writemessageint(m, 2, -1);
    zu_actor_writemessageint(m, 3, 50);
    frame(0);
    EXPECT_EQ(slotint(m, 5), 1);
    EXPECT_EQ(a->angy, facing);
    // Facing: the other moves, the heading follows at once.
    actor(1)->pos[2] = 300.0f;
    frame(0);
    EXPECT_EQ(a->angy, headingto(0, 1));
    EXPECT_EQ(slotint(m, 4), 30);
    EXPECT_EQ(a->currentgroupanim, group("wait"));
    a->state = ZU_AUTOMAT_SWIM;
    EXPECT_EQ(zu_automat_managemessage(a), 0); // 60 > 50
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);
    // Nobody to turn to ends the message.
    a->state = ZU_AUTOMAT_SWIM;
    send(0, ZU_AUTOMAT_MSGTURNTOACTOR);
    EXPECT_EQ(zu_automat_managemessage(a), 0);
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);
}

// ---- Life ----

TEST_F(AutomatMessageTest, KilllifeKillsHurtsOrOnlyTakesLife)
{
    struct {
        float life, amount;
        int hitreaction;
        float after;
        int state;
    } cases[] = {
        {255.0f, 300.0f, 1, -1.0f, ZU_AUTOMAT_DEATH}, {255.0f, 255.0f, 0, -1.0f, ZU_AUTOMAT_DEATH},
        {255.0f, 10.0f, 1, 245.0f, ZU_AUTOMAT_HIT},   {255.0f, 10.0f, 0, 245.0f, ZU_AUTOMAT_SWIM},
        {255.0f, 0.0f, 1, 255.0f, ZU_AUTOMAT_SWIM},
    };
    make({{"a", 0, 0}, {"b", 0, -100}});
    zu_tautomat *a = automats[0];
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.amount << " " << k.hitreaction);
        a->life = k.life;
        a->state = ZU_AUTOMAT_SWIM; // a state whose handler changes nothing
        zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGKILLLIFE);
        zu_actor_writemessagevoid(m, 0, automats[1]);
        zu_actor_writemessagefloat(m, 1, k.amount);
        zu_actor_writemessageint(m, 2, k.hitreaction);
        frame(0);
        EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
        EXPECT_EQ(a->life, k.after);
        EXPECT_EQ(a->state, k.state);
        // No families: nobody strikes back.
        EXPECT_EQ(zu_automat_gettarget(a), nullptr);
    }
    // The dead and the null lose nothing more.
    a->life = 0.0f;
    a->state = ZU_AUTOMAT_DEAD;
    zu_automat_killlife(a, automats[1], 10.0f, 1);
    zu_automat_killlife(nullptr, a, 10.0f, 1);
    EXPECT_EQ(a->life, 0.0f);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEAD);
    // A hit on a player's automat puts the player in its hit state too.
    zu_tplayer *player = zu_player_new();
    zu_player_setactor(player, actor(0));
    ASSERT_EQ(zu_automat_getptrplayer(a), player);
    a->life = 255.0f;
    for (int hitreaction : {0, 1}) {
        zu_automat_killlife(a, nullptr, 10.0f, hitreaction);
        EXPECT_EQ(player->state, hitreaction != 0 ? 5 : 0);
    }
}

// A hurt automat turns on its attacker when its family's cell for the
// attacker's family has bit 1, except against kin of its own family and
// model; a blow of 0 sends it running without a hit.
TEST_F(AutomatMessageTest, StrikeBackFollowsTheFamilyMatrix)
{
    struct {
        const char *what;
        int cell;
        bool samefamily, samemodel;
        float amount;
        bool turns;
        int state;
    } cases[] = {
        {"foe, bit 1", 1, false, true, 10.0f, true, ZU_AUTOMAT_HIT},
        {"foe, bit 2 only", 2, false, true, 10.0f, false, ZU_AUTOMAT_HIT},
        {"kin of one model", 1, true, true, 10.0f, false, ZU_AUTOMAT_HIT},
        {"kin of another model", 1, true, false, 10.0f, true, ZU_AUTOMAT_HIT},
        {"foe, blow of 0", 3, false, true, 0.0f, true, ZU_AUTOMAT_RUN},
        {"kin, blow of 0", 1, true, true, 0.0f, false, ZU_AUTOMAT_WAIT},
    };
    make({{"a", 0, 0}, {"b", 0, -100}, {"k", 100, 0, 1}});
    zu_automat_insertfamily();
    zu_automat_insertfamily();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        zu_tautomat *a = automats[0], *attacker = automats[k.samemodel ? 1 : 2];
        for (int r = 0; r < 2; r++)
            for (int c = 0; c < 2; c++)
                zu_automat_setfamilyflag(r, c, 0);
        a->family = 0;
        attacker->family = k.samefamily ? 0 : 1;
        zu_automat_setfamilyflag(0, attacker->family, k.cell);
        // Both ways round: kin never take each other.
        for (zu_tautomat *victim : {a, attacker}) {
            zu_tautomat *other = victim == a ? attacker : a;
            if (victim != a && !k.samefamily) continue;
            victim->life = 255.0f;
            victim->state = ZU_AUTOMAT_WAIT;
            victim->target = {};
            zu_automat_killlife(victim, other, k.amount, 1);
            EXPECT_EQ(zu_automat_gettarget(victim), k.turns ? other : nullptr);
            EXPECT_EQ(victim->state, k.state);
        }
    }
    // Without families nobody strikes back.
    zu_automat_freefamily();
    automats[0]->target = {};
    zu_automat_killlife(automats[0], automats[2], 10.0f, 1);
    EXPECT_EQ(zu_automat_gettarget(automats[0]), nullptr);
}

// With a target already, the attacker takes its place one time in two.
TEST_F(AutomatMessageTest, StrikeBackReplacesATargetOneTimeInTwo)
{
    make({{"a", 0, 0}, {"b", 0, -100}, {"c", 100, 0}});
    zu_automat_insertfamily();
    zu_automat_insertfamily();
    zu_automat_setfamilyflag(0, 1, 1);
    zu_tautomat *a = automats[0], *attacker = automats[1], *first = automats[2];
    attacker->family = 1;
    int replaced = 0;
    for (int i = 0; i < 400; i++) {
        a->life = 255.0f;
        zu_automat_settarget(a, first);
        zu_automat_killlife(a, attacker, 1.0f, 0);
        replaced += zu_automat_gettarget(a) == attacker ? 1 : 0;
    }
    EXPECT_GT(replaced, 150);
    EXPECT_LT(replaced, 250);
}

// ---- Targets ----

// The search takes the first living member, in actor order, of a family
// the automat attacks on sight (bit 2) that it sees: always closer than
// the near distance, never beyond the far one, in between within the
// vision angle and with a clear line from eye to eye.
TEST_F(AutomatMessageTest, TargetSearchByFamilyAndSight)
{
    enum { TOWARD, AWAY };
    struct {
        const char *what;
        int cell;
        float distance;
        int facing;
        bool wall, alive;
        bool found;
    } cases[] = {
        {"in sight", 2, 400, TOWARD, false, true, true},
        {"behind its back", 2, 400, AWAY, false, true, false},
        {"near, behind its back", 2, 150, AWAY, false, true, true},
        {"behind a wall", 2, 400, TOWARD, true, true, false},
        {"near, behind a wall", 2, 150, TOWARD, true, true, true},
        {"too far", 2, 2100, TOWARD, false, true, false},
        {"strikes back only", 1, 400, TOWARD, false, true, false},
        {"dead", 2, 400, TOWARD, false, false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // The wall stands between, 100 short of the foe, 200 wide.
        float wallz = -(k.distance - 100.0f);
        make({{"a", 0, 0}, {"mate", 50, -50}, {"foe", 0, -k.distance}}, [&](zu_tworld3d *w) {
            if (k.wall) zu_testsweep::wall(w, 0, "wall", 0, -100, wallz, 100);
        });
        zu_tautomat *a = automats[0], *foe = automats[2];
        EXPECT_EQ(zu_automat_insertfamily(), 0);
        EXPECT_EQ(zu_automat_insertfamily(), 1);
        foe->family = 1;
        zu_automat_setfamilyflag(0, 1, k.cell);
        foe->life = k.alive ? 255.0f : 0.0f;
        actor(0)->ang[1] = headingto(0, 2) + (k.facing == AWAY ? 4096 : 0);
        zu_tautomat *found = zu_automat_checktarget(a);
        EXPECT_EQ(found, k.found ? foe : nullptr);
        EXPECT_EQ(zu_automat_gettarget(a), found);
        if (found != nullptr) {
            EXPECT_NEAR(a->distancetarget3d, k.distance, 1e-2);
        }
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
        zu_automat_freefamily();
    }
}

// The search walks the level's actors in order: the first foe it sees is
// taken, not the nearest, and never the automat itself.
TEST_F(AutomatMessageTest, TargetSearchTakesTheFirstFoeInActorOrder)
{
    make({{"far", 0, -180}, {"a", 0, 0}, {"near", 0, -50}});
    zu_automat_insertfamily();
    zu_automat_setfamilyflag(0, 0, 2);
    EXPECT_EQ(zu_automat_checktarget(automats[1]), automats[0]);
    EXPECT_EQ(zu_automat_checktarget(automats[2]), automats[0]);
    EXPECT_EQ(zu_automat_checktarget(automats[0]), automats[1]);
}

// Without families no automat finds a target by itself; a target that
// dies or goes 5000 away is dropped at the next frame's check.
TEST_F(AutomatMessageTest, TargetsComeOnlyByFamilyAndGoWhenDeadOrFar)
{
    make({{"a", 0, 0}, {"foe", 0, -150}});
    zu_tautomat *a = automats[0], *foe = automats[1];
    frame(0);
    EXPECT_EQ(zu_automat_gettarget(a), nullptr);
    zu_automat_insertfamily();
    zu_automat_setfamilyflag(0, 0, 2);
    frame(0);
    EXPECT_EQ(zu_automat_gettarget(a), foe);
    struct {
        float z, life;
        bool kept;
    } cases[] = {{-4999.0f, 255.0f, true}, {-5000.0f, 255.0f, false}, {-150.0f, 0.0f, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.z);
        zu_automat_settarget(a, foe);
        actor(0)->pos[0] = actor(0)->pos[2] = 0.0f;
        actor(1)->pos[2] = k.z;
        foe->life = k.life;
        zu_automat_checktarget(a);
        EXPECT_EQ(zu_automat_gettarget(a), k.kept ? foe : nullptr);
    }
}

// ---- Fight and fire ----

// A gunner's weapon_fire label counts the shots and keeps the angles.
zu_testplay::tsource gunner()
{
    return {
        "class gunner", "dim fires,int", "dim ax,int",        "dim ay,int", "dim az,int", "dim x,float", "dim y,float",
        "dim z,float",  "end 0",         "weapon_fire:",      "pop az",     "pop ay",     "pop ax",      "pop z",
        "pop y",        "pop x",         "fires = fires + 1", "end 0"};
}

class AutomatFightTest : public ZuAutomatTest {
  protected:
    // A gunner at the origin and its target 'distance' ahead (along -z),
    // behind a wall 100 short of it when asked.
    void arm(float distance, bool wall = false, bool weapon = true)
    {
        make({{"a", 0, 0, 0, "gunner"}, {"foe", 0, -distance}},
             [&](zu_tworld3d *w) {
                 if (wall) zu_testsweep::wall(w, 0, "wall", 0, -100, -(distance - 100.0f), 100);
             },
             {gunner()});
        zu_tautomat *a = automats[0];
        if (weapon) {
            zu_automat_insertweapon(a, "gun");
            zu_tweapon *w = zu_automat_getindexedweapon(a, 0);
            zu_weapon_setptractor(w, actor(0));
            zu_weapon_setnbproj(w, 10);
            zu_weapon_install(w);
            ASSERT_EQ(zu_automat_isweaponform(a), 1);
        }
        zu_automat_settarget(a, automats[1]);
        zu_automat_setflagagressive(a);
        a->speedrot = 100.0f;
        actor(0)->ang[1] = headingto(0, 1);
        zu_automat_setang(a, 0, headingto(0, 1), 0);
    }
    static int fires() { return (int32_t)zu_testvariable("gunner::fires"); }
};

// Fight: a blow at the animation's event frame within the fight distance
// takes power from the target; out of reach with a weapon it shoots from
// where it stands; the end of the animation with the target out of reach
// sends it running; not aggressive, it stops fighting.
TEST_F(AutomatFightTest, FightStrikesAtTheEventFrameAndShootsFromAfar)
{
    arm(150.0f, false, false);
    zu_tautomat *a = automats[0], *foe = automats[1];
    a->power = 25.0f;
    struct {
        int event;
        float distance;
        float life;
        int state;
    } blows[] = {
        {0, 150.0f, 255.0f, ZU_AUTOMAT_FIGHT},
        {ZU_ACTOR_EVENTFRAME, 150.0f, 230.0f, ZU_AUTOMAT_FIGHT},
        {ZU_ACTOR_EVENTFRAME, 250.0f, 255.0f, ZU_AUTOMAT_FIGHT},
        {ZU_ACTOR_EVENTEND, 250.0f, 255.0f, ZU_AUTOMAT_RUN},
        {ZU_ACTOR_EVENTEND, 150.0f, 255.0f, ZU_AUTOMAT_FIGHT},
    };
    for (const auto &k : blows) {
        SCOPED_TRACE(testing::Message() << k.event << " at " << k.distance);
        foe->life = 255.0f;
        foe->state = ZU_AUTOMAT_WAIT;
        actor(1)->pos[2] = -k.distance;
        a->state = ZU_AUTOMAT_FIGHT;
        actor(0)->animevent = k.event;
        frame(0);
        EXPECT_EQ(foe->life, k.life);
        EXPECT_EQ(foe->state, k.life < 255.0f ? ZU_AUTOMAT_HIT : ZU_AUTOMAT_WAIT);
        EXPECT_EQ(a->state, k.state);
        if (k.state == ZU_AUTOMAT_FIGHT) {
            EXPECT_EQ(a->currentgroupanim, group("fight"));
        }
    }
    zu_automat_resetflagagressive(a);
    a->state = ZU_AUTOMAT_FIGHT;
    frame(0);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);
}

TEST_F(AutomatFightTest, FightShootsWhenTheLineIsClear)
{
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        arm(600.0f, wall);
        zu_tautomat *a = automats[0];
        a->state = ZU_AUTOMAT_FIGHT;
        frame(0);
        EXPECT_EQ(fires(), wall ? 0 : 1);
        EXPECT_EQ(a->currentgroupanim, group("waitweapon"));
        EXPECT_EQ(a->state, ZU_AUTOMAT_FIGHT);
        if (!wall) {
            EXPECT_EQ((int32_t)zu_testvariable("gunner::ay"), a->targetangy);
        }
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
    }
}

// Fire: shoots while the line is clear and the target in the fire angle;
// a blocked line or a timid automat goes back to running (the timid one
// turned away from the target); no target, back to waiting.
TEST_F(AutomatFightTest, FireShootsOrGivesUp)
{
    struct {
        const char *what;
        bool wall, aggressive, target;
        int fires, state;
    } cases[] = {
        {"clear", false, true, true, 1, ZU_AUTOMAT_FIRE},
        {"blocked", true, true, true, 0, ZU_AUTOMAT_RUN},
        {"timid", false, false, true, 0, ZU_AUTOMAT_RUN},
        {"no target", false, true, false, 0, ZU_AUTOMAT_WAIT},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        arm(600.0f, k.wall);
        zu_tautomat *a = automats[0];
        if (!k.aggressive) zu_automat_resetflagagressive(a);
        if (!k.target) zu_automat_settarget(a, nullptr);
        a->state = ZU_AUTOMAT_FIRE;
        a->destangy = a->angy;
        frame(0);
        EXPECT_EQ(fires(), k.fires);
        EXPECT_EQ(a->state, k.state);
        if (!k.aggressive) {
            int away = ((a->destangy - a->targetangy) % 8192 + 8192) % 8192;
            EXPECT_GE(away, 4096 - 512);
            EXPECT_LE(away, 4096 + 512);
        }
        if (k.wall) {
            EXPECT_EQ(a->destangy, a->targetangy);
        }
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
    }
}

// The fire message shoots each frame for its duration with a weapon, or
// strikes at the event frame without one.
TEST_F(AutomatFightTest, FireMessageShootsOrStrikesForItsDuration)
{
    arm(600.0f);
    zu_tautomat *a = automats[0];
    zu_tbasemessage *m = send(0, ZU_AUTOMAT_MSGFIRE);
    zu_actor_writemessageint(m, 0, -1);
    zu_actor_writemessageint(m, 1, 60);
    for (int f = 1; f <= 3; f++)
        frame(0);
    EXPECT_EQ(fires(), 3); // 30, 60, and the third frame ends it having shot
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 0);
    EXPECT_EQ(a->currentgroupanim, group("waitweapon"));

    zu_automat_deleteweapon(a, 0);
    zu_tautomat *foe = automats[1];
    actor(1)->pos[2] = -100.0f;
    a->power = 40.0f;
    a->state = ZU_AUTOMAT_WAIT;
    m = send(0, ZU_AUTOMAT_MSGFIRE);
    zu_actor_writemessageint(m, 0, -1);
    zu_actor_writemessageint(m, 1, 1000);
    actor(0)->animevent = 0;
    frame(0);
    EXPECT_EQ(foe->life, 255.0f);
    EXPECT_EQ(a->currentgroupanim, group("fight"));
    actor(0)->animevent = ZU_ACTOR_EVENTFRAME;
    frame(0);
    EXPECT_EQ(foe->life, 215.0f);
    EXPECT_EQ(zu_actor_getnbmessage(actor(0)), 1);
}

// Scripts take life through the operation; it wants an attacker.
TEST_F(ZuPlayTest, AutomatScriptTakesLifeWithAnAttacker)
{
    base = zu_testplay::level({{"class base", "dim b,void", "dim m,void", "dim n,void", "dim pass,int", "install:",
                                "pop b", "pop pass", "m = zu_actor_createautomat(zu_base_getindexedactor(b, 0))",
                                "n = zu_actor_createautomat(zu_base_getindexedactor(b, 1))",
                                "zu_automat_killlife m, n, 30.0, 1", "zu_automat_killlife n, 0, 30.0, 1", "end 0"}},
                              zu_testplay::crowd(2, ""));
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    zu_tautomat *m = zu_base_getindexedactor(base, 0)->automat.get(),
                *n = zu_base_getindexedactor(base, 1)->automat.get();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(zu_automat_getlife(m), 225.0f);
    EXPECT_EQ(zu_automat_getstate(m), ZU_AUTOMAT_HIT);
    EXPECT_EQ(zu_automat_getlife(n), 255.0f);
}

} // namespace
