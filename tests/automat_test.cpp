// Automats: group slots and their fallbacks, families, the weapon list,
// the frame (fall, inertia, directions, turning), the random state changes
// with a seeded generator, death and revival, messages the table has no
// handler for, states outside the table and targets freed under their
// pursuers.
#include "zu_testplay.h"
#include "zu_testsweep.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_player.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_xarray.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

int slotof(const std::string &name)
{
    for (int i = 0; i < ZU_AUTOMAT_NBSLOT; i++)
        if (name == zu_automat_slotname[i]) return i;
    ADD_FAILURE() << "no slot " << name;
    return 0;
}

// An installed level of `n` actors on the model "body", whose groups are
// the names given, each playing animation 0; the actors have automats,
// bound and enabled, standing on a floor at y = 100 (their collision
// position), and the frame lasts `frametime` ms.
class AutomatTest : public ZuPlayTest {
  protected:
    static constexpr float floory = 100.0f;
    std::vector<zu_tautomat *> automats;

    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_initrandom(12345);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_automat_freefamily();
        ZuPlayTest::TearDown();
    }
    void make(int n, const std::vector<std::string> &groups = {}, int frametime = 10)
    {
        zu_sys_forcetimer((float)frametime);
        base = zu_testplay::level({}, zu_testplay::crowd(n, ""));
        ASSERT_NE(base, nullptr);
        zu_tmodel *model = zu_base_getindexedmodel(base, 0);
        for (const std::string &g : groups)
            zu_model_insertgroupanim(model, g.c_str(), 0);
        zu_base_install(base);
        ASSERT_TRUE(zu_base_isinstalled(base));
        for (int i = 0; i < n; i++) {
            zu_tactor *actor = zu_base_getindexedactor(base, i);
            zu_tautomat *a = zu_actor_createautomat(actor);
            zu_automat_enable(a);
            actor->pos[1] = actor->colpos[1] = floory;
            automats.push_back(a);
        }
    }
    zu_tactor *actor(int i) { return zu_base_getindexedactor(base, i); }
    int group(const char *name) { return zu_model_getnamedgroupanim(zu_base_getindexedmodel(base, 0), name); }
};

// ---- Group slots ----

TEST_F(AutomatTest, SlotsFallBackAlongTheirChains)
{
    struct {
        std::vector<std::string> groups;
        std::vector<std::pair<std::string, std::string>> expect; // slot -> group, "" for none
    } cases[] = {
        // Only wait and walk: every state still animates.
        {{"wait", "walk"},
         {{"run", "walk"},
          {"runweapon", "walk"},
          {"rundownleftweapon", "walk"},
          {"walkdownleft", "walk"},
          {"fight", "walk"},
          {"jump", "wait"},
          {"jumpstart", "wait"},
          {"crawlwaitweapon", "wait"},
          {"dead", "wait"}}},
        // No wait: every chain that ends there is empty; jumpstart and
        // jumpend reach jump although jump comes after jumpstart.
        {{"walk", "walkdown", "jump"},
         {{"wait", ""},
          {"waitweapon", ""},
          {"death", ""},
          {"protect", ""},
          {"walkdownleft", "walkdown"},
          {"walkdownrightweapon", "walk"},
          {"rundownleft", "walk"},
          {"jumpstart", "jump"},
          {"jumpend", "jump"}}},
        // Names are found without regard to case; crawl weapon directions
        // fall back to the same direction unarmed.
        {{"WAIT", "crawldown", "Run"},
         {{"wait", "WAIT"},
          {"crawldownleftweapon", "crawldown"},
          {"crawlleftweapon", "WAIT"},
          {"runupleftweapon", "Run"},
          {"turnleft", "WAIT"}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.groups[0]);
        make(1, k.groups);
        zu_tautomat *a = automats[0];
        for (const auto &[slot, name] : k.expect) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(zu_automat_getgroupanim(a, slotof(slot)), name.empty() ? -1 : group(name.c_str()));
        }
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
    }
}

TEST_F(AutomatTest, BindingCopiesAnglesAndSleepsOnTheWaitGroup)
{
    make(2, {"walk", "wait"});
    zu_tactor *b = actor(0);
    zu_automat_free(automats[0]);
    zu_automat_free(automats[1]);
    b->ang[0] = 10, b->ang[1] = 20, b->ang[2] = 30;
    zu_tautomat *a = zu_actor_createautomat(b);
    EXPECT_EQ(zu_actor_createautomat(b), a);
    EXPECT_EQ(zu_actor_createautomat(nullptr), nullptr);
    EXPECT_EQ(b->automat.get(), a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_SLEEP);
    EXPECT_EQ(a->nextgroupanim, group("wait"));
    EXPECT_EQ(zu_automat_isenabled(a), 0);
    int x = 0, y = 0, z = 0;
    zu_automat_getang(a, &x, &y, &z);
    EXPECT_EQ(x * 10000 + y * 100 + z, 102030);
    EXPECT_EQ(a->destangx * 10000 + a->destangy * 100 + a->destangz, 102030);
    // Slot writes keep to the model's groups.
    zu_automat_setgroupanim(a, 3, 2);
    zu_automat_setgroupanim(a, 65, 1);
    EXPECT_EQ(zu_automat_getgroupanim(a, 3), group("walk"));
    zu_automat_setgroupanim(a, 3, -1);
    EXPECT_EQ(zu_automat_getgroupanim(a, 3), -1);
    EXPECT_EQ(zu_automat_getgroupanim(a, 65), 0);
    // Bound to another actor, it leaves the first without an automat.
    zu_automat_setptractor(a, actor(1));
    EXPECT_EQ(b->automat.get(), nullptr);
    EXPECT_EQ(actor(1)->automat.get(), a);
}

// ---- Families ----

TEST_F(AutomatTest, FamilyMatrixGrowsSquareAndGoesWithAnyAutomat)
{
    EXPECT_EQ(zu_automat_insertfamily(), 0);
    zu_automat_setfamilyflag(0, 0, 6);
    EXPECT_EQ(zu_automat_insertfamily(), 1);
    zu_automat_setfamilyflag(1, 0, 2);
    EXPECT_EQ(zu_automat_insertfamily(), 2);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(zu_automat_getfamilyflag(r, c), r == 0 && c == 0 ? 6 : r == 1 && c == 0 ? 2 : 0) << r << c;
    for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}}) {
        zu_automat_setfamilyflag(r, c, 9);
        EXPECT_EQ(zu_automat_getfamilyflag(r, c), 0);
    }
    // Freeing one automat while others live takes every family with it.
    zu_tautomat *a = zu_automat_new(), *b = zu_automat_new();
    zu_automat_free(a);
    EXPECT_EQ(ptr_tglobalautomat.nbfamily, 0);
    EXPECT_EQ(zu_automat_getfamilyflag(0, 0), 0);
    EXPECT_EQ(zu_automat_insertfamily(), 0);
    zu_automat_free(b);
}

// ---- Weapons ----

int releases = 0;
void countrelease(void *) { releases++; }

TEST_F(AutomatTest, WeaponCellsLetGoOfTheirScriptObjectsBeforeMoving)
{
    zu_tautomat *a = zu_automat_new();
    EXPECT_EQ(zu_automat_getcurrentweapon(a), 0);
    EXPECT_EQ(zu_automat_isweaponform(a), 0);
    zu_automat_insertweapon(a, "Gun");
    zu_tweapon *gun = zu_automat_getindexedweapon(a, 0);
    EXPECT_EQ(gun->automat.get(), a);
    releases = 0;
    gun->parentclass = zu_addr32(gun);
    gun->deleteparentclass = zu_addr32(reinterpret_cast<void *>(&countrelease));
    zu_automat_insertweapon(a, "bow");
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(zu_automat_getindexedweapon(a, 0)->parentclass, 0u);
    EXPECT_EQ(zu_automat_getnbweapon(a), 2);
    EXPECT_EQ(zu_automat_getnamedweapon(a, "gun"), zu_automat_getindexedweapon(a, 0));
    EXPECT_EQ(zu_automat_getnamedweapon(a, "BOW"), zu_automat_getindexedweapon(a, 1));
    EXPECT_EQ(zu_automat_getnamedweapon(a, "axe"), nullptr);
    EXPECT_EQ(zu_automat_getweaponindex(a, zu_automat_getindexedweapon(a, 1)), 1);
    zu_tweapon stranger = {};
    EXPECT_EQ(zu_automat_getweaponindex(a, &stranger), 0);
    EXPECT_EQ(zu_automat_getindexedweapon(a, 2), nullptr);

    // Weapon form: a current weapon with shots left.
    zu_automat_getindexedweapon(a, 1)->nbproj = 3;
    EXPECT_EQ(zu_automat_isweaponform(a), 0);
    zu_automat_setcurrentweapon(a, 1);
    EXPECT_EQ(zu_automat_isweaponform(a), 1);
    for (int bad : {-1, 2}) {
        zu_automat_setcurrentweapon(a, bad);
        EXPECT_EQ(zu_automat_getcurrentweapon(a), 1);
    }
    zu_automat_deleteweapon(a, 5);
    EXPECT_EQ(zu_automat_getnbweapon(a), 2);
    zu_tweapon *bow = zu_automat_getindexedweapon(a, 1);
    bow->parentclass = zu_addr32(bow);
    bow->deleteparentclass = zu_addr32(reinterpret_cast<void *>(&countrelease));
    zu_automat_deleteweapon(a, 0);
    EXPECT_EQ(releases, 2);
    EXPECT_STREQ(zu_automat_getindexedweapon(a, 0)->name, "bow");
    // The current index now lies past the list: no weapon form, no read
    // beyond the cells.
    EXPECT_EQ(zu_automat_isweaponform(a), 0);
    zu_automat_free(a);
}

// ---- The frame ----

TEST_F(AutomatTest, FallsMoreThanEightyUnitsAboveTheFloorAndSnapsAtEighty)
{
    make(1);
    zu_tautomat *a = automats[0];
    struct {
        float above;
        int state;
        float y;
    } cases[] = {{81.0f, ZU_AUTOMAT_JUMP, floory - 81.0f}, {80.0f, ZU_AUTOMAT_SLEEP, floory},
                 {5.0f, ZU_AUTOMAT_SLEEP, floory}, {-30.0f, ZU_AUTOMAT_SLEEP, floory}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.above);
        a->state = ZU_AUTOMAT_SLEEP;
        actor(0)->pos[1] = floory - k.above;
        actor(0)->colpos[1] = floory;
        zu_automat_manage(a);
        EXPECT_EQ(a->state, k.state);
        EXPECT_FLOAT_EQ(actor(0)->pos[1], k.y);
        if (k.state == ZU_AUTOMAT_JUMP) {
            EXPECT_FLOAT_EQ(a->jumpstart, floory - k.above);
            EXPECT_EQ(a->jumpspeed, 0.0f);
        }
    }
}

// The floor comes from the level: the actor's own collision test finds the
// top of a slab, and the next frame decides between falling and standing.
TEST_F(AutomatTest, FloorOfTheLevelDecidesBetweenFallingAndStanding)
{
    make(1);
    // A slab whose top lies at y 50, of the id the actor collides with.
    const float top = 50.0f;
    zu_testsweep::block(zu_base_getworld3d(base), 0, "slab", 0, 90, 0, 40);
    zu_testsweep::relink(zu_base_getworld3d(base));
    zu_tautomat *a = automats[0];
    zu_tactor *b = actor(0);
    b->colid = zu_testsweep::WALL;
    b->pos[0] = b->pos[2] = 0.0f;
    b->pos[1] = b->colpos[1] = 20.0f;
    a->state = ZU_AUTOMAT_SWIM; // swimmers move, and so look for their floor
    zu_automat_manage(a);
    EXPECT_FLOAT_EQ(b->colpos[1], top);
    struct {
        float above;
        int state;
        float y;
    } cases[] = {{81.0f, ZU_AUTOMAT_JUMP, top - 81.0f}, {80.0f, ZU_AUTOMAT_SLEEP, top}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.above);
        a->state = ZU_AUTOMAT_SLEEP;
        b->pos[1] = top - k.above;
        zu_automat_manage(a);
        EXPECT_EQ(a->state, k.state);
        EXPECT_FLOAT_EQ(b->pos[1], k.y);
    }
}

TEST_F(AutomatTest, FallLandsWithTheHeightItFell)
{
    make(1);
    zu_tautomat *a = automats[0];
    a->gravity = 0.001f;
    a->state = ZU_AUTOMAT_WAIT;
    actor(0)->pos[1] = floory - 300.0f;
    int frames = 0;
    do {
        actor(0)->colpos[1] = floory;
        zu_automat_manage(a);
        frames++;
    } while (a->state == ZU_AUTOMAT_JUMP && frames < 100);
    // y = start + 0.001 t^2 reaches the floor after about 548 ms.
    EXPECT_EQ(frames, 56);
    EXPECT_FLOAT_EQ(actor(0)->pos[1], floory);
    EXPECT_FLOAT_EQ(zu_automat_getlastjumplevel(a), -300.0f);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);
    // Throwing a jumping automat changes nothing.
    a->state = ZU_AUTOMAT_JUMP;
    a->jumpspeed = 7.0f;
    zu_automat_project(a, 1.0f, 2.0f, 0);
    EXPECT_EQ(a->jumpspeed, 7.0f);
    EXPECT_EQ(a->inertiax, 0.0f);
}

TEST_F(AutomatTest, InertiaStepsOncePerMillisecond)
{
    make(1);
    zu_tautomat *a = automats[0];
    zu_tactor *b = actor(0);
    a->speedwalk = 1.0f;
    a->angy = a->destangy = b->ang[1] = 2048; // forward is +x
    // Turning on the spot toward where it looks already: walking speed
    // asked, no random draw.
    a->state = ZU_AUTOMAT_TURNWALK;
    float x0 = b->pos[0];
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WALK);
    EXPECT_NEAR(a->inertiax, 1.0 - std::pow(0.99, 10), 1e-5);
    EXPECT_NEAR(b->pos[0] - x0, 10.0 - 99.0 * (1.0 - std::pow(0.99, 10)), 1e-4);
    EXPECT_NEAR(a->inertiaz, 0.0f, 1e-6);
    // Swimming asks for no speed: 1 % lost per millisecond until under
    // 0.001, then none.
    double v = a->inertiax;
    for (int frame = 1; frame <= 46; frame++) {
        a->state = ZU_AUTOMAT_SWIM;
        zu_automat_manage(a);
        v *= std::pow(0.99, 10);
        if (v < 0.001) v = 0.0;
        ASSERT_NEAR(a->inertiax, v, 1e-6) << frame;
        ASSERT_EQ(a->inertiax == 0.0f, frame == 46) << frame;
    }
    // While falling the speed only decays, by 0.3 % per millisecond, down
    // to 0.01.
    a->state = ZU_AUTOMAT_WAIT;
    b->pos[1] = -1000.0f;
    a->gravity = 0.0f;
    zu_automat_project(a, 0.02f, 0.0f, 2048);
    EXPECT_FLOAT_EQ(a->inertiax, 0.02f);
    zu_automat_manage(a);
    EXPECT_NEAR(a->inertiax, 0.02 * std::pow(0.997, 10), 1e-6);
    for (int frame = 0; frame < 30; frame++)
        zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_JUMP);
    EXPECT_EQ(a->inertiax, 0.0f); // 0.02 * 0.997^310 < 0.01
}

TEST_F(AutomatTest, DisabledAutomatNeitherMovesNorTurnsItsActor)
{
    make(1);
    zu_tautomat *a = automats[0];
    zu_automat_disable(a);
    a->inertiax = 1.0f;
    a->inertiatargetx = 1.0f;
    a->directspeedx = 1.0f;
    a->angy = 100;
    float x0 = actor(0)->pos[0];
    zu_automat_manage(a);
    EXPECT_EQ(a->inertiatargetx, 0.0f);
    EXPECT_EQ(a->directspeedx, 0.0f);
    EXPECT_EQ(a->inertiax, 1.0f);
    EXPECT_EQ(actor(0)->pos[0], x0);
    EXPECT_EQ(actor(0)->ang[1], 0);
}

// Two actors 5 apart, radius 10: only an enabled automat pushes; one whose
// player drives it pushes and does nothing else.
TEST_F(AutomatTest, PushComesBeforeThePlayerAndNeedsAnEnabledAutomat)
{
    make(2);
    zu_tautomat *a = automats[0];
    auto place = [&] {
        for (int i = 0; i < 2; i++) {
            zu_tactor *b = actor(i);
            b->pos[0] = 5.0f * (float)i;
            b->pos[1] = b->colpos[1] = floory;
            b->pos[2] = 0.0f;
            memcpy(b->colpos, b->pos, sizeof b->pos);
            b->colcylinder[0] = 100.0f;
            b->colcylinder[1] = 10.0f;
            b->colid = 1;
            b->flags = ZU_ACTOR_DISPLAYED;
        }
        a->state = ZU_AUTOMAT_TURNWALK;
        a->angy = a->destangy = 300;
        actor(0)->ang[1] = 0;
    };
    auto apart = [&] { return actor(1)->pos[0] - actor(0)->pos[0]; };

    place();
    zu_automat_disable(a);
    zu_automat_manage(a);
    EXPECT_FLOAT_EQ(apart(), 5.0f);

    zu_automat_enable(a);
    zu_tplayer *player = zu_player_new();
    zu_player_setactor(player, actor(0));
    ASSERT_EQ(zu_automat_getptrplayer(a), player);
    place();
    zu_automat_manage(a);
    EXPECT_GT(apart(), 5.0f);
    EXPECT_EQ(a->state, ZU_AUTOMAT_TURNWALK);
    EXPECT_EQ(actor(0)->ang[1], 0);

    // A disabled player leaves the automat its whole frame.
    zu_player_disable(player);
    place();
    zu_automat_manage(a);
    EXPECT_GT(apart(), 5.0f);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WALK);
    EXPECT_EQ(actor(0)->ang[1], 300);
}

TEST_F(AutomatTest, StateOutsideTheTableIdles)
{
    make(1);
    zu_tautomat *a = automats[0];
    for (int state : {16, 99, -1, INT32_MIN}) {
        zu_automat_setstate(a, state);
        a->inertiax = 0.5f;
        zu_automat_manage(a);
        EXPECT_EQ(zu_automat_getstate(a), state);
        // It glides to a stop as any state that asks for no speed.
        EXPECT_NEAR(a->inertiax, 0.5 * std::pow(0.99, 10), 1e-6);
    }
}

TEST_F(AutomatTest, MovingGroupFollowsTheHeadingAgainstTheFacing)
{
    make(1);
    zu_tautomat *a = automats[0];
    for (int i = 0; i < ZU_AUTOMAT_NBSLOT; i++)
        a->groupanimslot[i] = i;
    struct {
        int d;
        const char *walk, *run, *crawl;
    } cases[] = {
        {0, "walk", "run", "crawl"},
        {512, "walk", "run", "crawl"},
        {-512, "walk", "run", "crawl"},
        {600, "walkupleft", "runupleft", "crawlupleft"},
        {1536, "walkupleft", "runupleft", "crawlupleft"},
        {1537, "walkleft", "runleft", "crawlleft"},
        {3584, "walkdownleft", "rundownleft", "crawldownleft"},
        {3585, "walkdown", "rundown", "crawldown"},
        {4096, "walkdown", "rundown", "crawldown"},
        {-600, "walkdown", "rundown", "crawldown"},
        {-2000, "walkdown", "rundown", "crawldown"},
        {8192 + 600, "walkupleft", "runupleft", "crawlupleft"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.d);
        actor(0)->ang[1] = 7000;
        a->angy = 7000 + k.d;
        a->flag &= ~ZU_AUTOMAT_CRAWL;
        EXPECT_EQ(zu_automat_getmovinggroup(a, 0), slotof(k.walk));
        EXPECT_EQ(zu_automat_getmovinggroup(a, 1), slotof(k.run));
        a->flag |= ZU_AUTOMAT_CRAWL;
        EXPECT_EQ(zu_automat_getmovinggroup(a, 0), slotof(k.crawl));
        EXPECT_EQ(zu_automat_getmovinggroup(a, 1), slotof(k.run));
    }
    // A weapon with shots turns every choice into its weapon form.
    zu_automat_insertweapon(a, "gun");
    zu_automat_getindexedweapon(a, 0)->nbproj = 1;
    a->angy = actor(0)->ang[1] + 600;
    EXPECT_EQ(zu_automat_getmovinggroup(a, 1), slotof("runupleftweapon"));
    EXPECT_EQ(zu_automat_getmovinggroup(a, 0), slotof("crawlupleftweapon"));
    EXPECT_EQ(zu_automat_getwaitgroup(a), slotof("crawlwaitweapon"));
    a->flag &= ~ZU_AUTOMAT_CRAWL;
    EXPECT_EQ(zu_automat_getwalkgroup(a), slotof("walkweapon"));
    EXPECT_EQ(zu_automat_getwaitgroup(a), slotof("waitweapon"));
}

TEST_F(AutomatTest, InterpolatingAnglesTakesTheShortWay)
{
    zu_tautomat *a = zu_automat_new();
    struct {
        int from[3], to[3], step;
        int after[3];
        int arrived;
    } cases[] = {
        {{8000, 0, 0}, {100, 0, 0}, 100, {8100, 0, 0}, 0},   // through 8192
        {{8100, 0, 0}, {100, 0, 0}, 100, {100, 0, 0}, 1},    // the rest within a step: exact
        {{100, 0, 0}, {8000, 0, 0}, 100, {0, 0, 0}, 0},      // the other way round
        {{5, 6, 7}, {5, 6, 7}, 0, {5, 6, 7}, 1},             // step 0 there already
        {{5, 6, 7}, {5, 6, 8}, 0, {5, 6, 7}, 0},             // step 0 one unit short
        {{0, 0, 0}, {300, -300, 4096}, 300, {300, -300, 300}, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.to[0] * 10000 + k.step);
        a->angx = k.from[0], a->angy = k.from[1], a->angz = k.from[2];
        EXPECT_EQ(zu_automat_interpolang(a, k.to[0], k.to[1], k.to[2], k.step), k.arrived);
        EXPECT_EQ((a->angx & 8191) * 100000000LL + (a->angy & 8191) * 10000LL + (a->angz & 8191),
                  (k.after[0] & 8191) * 100000000LL + (k.after[1] & 8191) * 10000LL + (k.after[2] & 8191));
    }
    EXPECT_EQ(zu_automat_interpolang(nullptr, 0, 0, 0, 0), 0);
    zu_automat_free(a);
}

// ---- Random state changes ----

// How often a state leaves for another in one frame, over many frames with
// a seeded generator; the chance is about t / 2^(31 - n).
class AutomatRandomTest : public AutomatTest {
  protected:
    int leaves(int trials, int from, int to, int frametime, unsigned actorflags = 0)
    {
        zu_sys_forcetimer((float)frametime);
        zu_tautomat *a = automats[0];
        int n = 0;
        for (int i = 0; i < trials; i++) {
            a->state = from;
            actor(0)->flags = (actor(0)->flags & ~ZU_ACTOR_LASTCOLLISION) | actorflags;
            actor(0)->pos[1] = actor(0)->colpos[1] = floory;
            zu_automat_manage(a);
            if (a->state == to) n++;
        }
        return n;
    }
};

TEST_F(AutomatRandomTest, WaitWalksAboutOnceInTwoHundredSeventyFramesOfThirtyMs)
{
    make(1);
    struct {
        int from, to, frametime;
        unsigned flags;
        double expected; // per frame
    } cases[] = {
        {ZU_AUTOMAT_WAIT, ZU_AUTOMAT_WALK, 30, 0, 30.0 / 8192},
        {ZU_AUTOMAT_WAIT, ZU_AUTOMAT_WALK, 120, 0, 120.0 / 8192},
        {ZU_AUTOMAT_WALK, ZU_AUTOMAT_WAIT, 30, 0, 30.0 / 2048},
        {ZU_AUTOMAT_WALK, ZU_AUTOMAT_TURNWALK, 30, ZU_ACTOR_LASTCOLLISION, 30.0 / 2048},
    };
    const int trials = 40000;
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to << " at " << k.frametime << " ms");
        double mean = trials * k.expected, spread = 5.0 * std::sqrt(mean);
        int n = leaves(trials, k.from, k.to, k.frametime, k.flags);
        EXPECT_GT(n, mean - spread);
        EXPECT_LT(n, mean + spread);
    }
    // The new heading after a collision is anywhere on the turn.
    zu_tautomat *a = automats[0];
    int turns = 0, low = 0;
    for (int i = 0; i < 4000 && turns < 200; i++) {
        if (leaves(1, ZU_AUTOMAT_WALK, ZU_AUTOMAT_TURNWALK, 30, ZU_ACTOR_LASTCOLLISION) == 0) continue;
        ASSERT_GE(a->destangy, 0);
        ASSERT_LT(a->destangy, 8192);
        turns++;
        low += a->destangy < 4096;
    }
    EXPECT_GT(turns, 20);
    EXPECT_GT(low, 0);
    EXPECT_LT(low, turns);
}

TEST_F(AutomatRandomTest, SeededRunsRepeatExactly)
{
    make(1, {}, 30);
    auto run = [&] {
        zu_sys_initrandom(99);
        zu_tautomat *a = automats[0];
        a->state = ZU_AUTOMAT_WAIT;
        a->speedwalk = 0.1f;
        a->speedrot = 1.0f;
        std::vector<int> states;
        for (int i = 0; i < 3000; i++) {
            actor(0)->colpos[1] = floory;
            zu_automat_manage(a);
            states.push_back(a->state * 100000 + (actor(0)->ang[1] & 8191));
        }
        return states;
    };
    auto reset = [&] {
        zu_tautomat *a = automats[0];
        actor(0)->pos[0] = actor(0)->pos[2] = 0.0f;
        actor(0)->ang[0] = actor(0)->ang[1] = actor(0)->ang[2] = 0;
        actor(0)->flags &= ~(ZU_ACTOR_LASTCOLLISION | ZU_ACTOR_COLLIDED);
        a->angx = a->angy = a->angz = a->destangx = a->destangy = a->destangz = 0;
        a->inertiax = a->inertiaz = 0.0f;
    };
    reset();
    std::vector<int> first = run();
    reset();
    EXPECT_EQ(run(), first);
    // The walk was taken and left again.
    int walks = 0;
    for (size_t i = 1; i < first.size(); i++)
        walks += first[i] / 100000 == ZU_AUTOMAT_WALK && first[i - 1] / 100000 == ZU_AUTOMAT_WAIT;
    EXPECT_GT(walks, 0);
}

TEST_F(AutomatTest, TargetWakesTheSleeperAndDecidesFightOrRun)
{
    make(2);
    zu_tautomat *a = automats[0], *foe = automats[1];
    actor(1)->pos[2] = -100.0f; // 100 away
    zu_automat_settarget(a, foe);
    a->state = ZU_AUTOMAT_SLEEP;
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);
    EXPECT_NEAR(a->distancetarget3d, 100.0f, 1e-3);
    struct {
        bool aggressive;
        float fightdistance;
        int state;
    } cases[] = {{true, 200.0f, ZU_AUTOMAT_FIGHT}, {true, 100.0f, ZU_AUTOMAT_FIGHT}, {true, 50.0f, ZU_AUTOMAT_RUN},
                 {false, 200.0f, ZU_AUTOMAT_RUN}};
    for (int from : {ZU_AUTOMAT_WAIT, ZU_AUTOMAT_WALK, ZU_AUTOMAT_TURNWALK})
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << from << " " << k.aggressive << " " << k.fightdistance);
            a->state = from;
            k.aggressive ? zu_automat_setflagagressive(a) : zu_automat_resetflagagressive(a);
            a->distancetargetfight = k.fightdistance;
            actor(0)->pos[1] = actor(0)->colpos[1] = floory;
            actor(0)->pos[0] = actor(0)->pos[2] = 0.0f;
            zu_automat_manage(a);
            EXPECT_EQ(a->state, k.state);
        }
    // Without a target running gives up.
    zu_automat_settarget(a, nullptr);
    for (int from : {ZU_AUTOMAT_RUN, ZU_AUTOMAT_TURNRUN, ZU_AUTOMAT_PROTECT}) {
        a->state = from;
        zu_automat_manage(a);
        EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT) << from;
    }
}

// ---- Death and revival ----

TEST_F(AutomatTest, DeathPlaysToItsEndThenDeadUntilLifeComesBack)
{
    make(2, {"wait", "walk", "death", "dead"});
    zu_tautomat *a = automats[0];
    zu_tactor *b = actor(0);
    zu_automat_settarget(a, automats[1]);
    a->state = ZU_AUTOMAT_WALK;
    zu_actor_pushmessage(b, 0, 1, 77);
    zu_automat_setlife(a, 0.0f);
    b->animevent = 0;
    b->pos[1] = floory - 200.0f; // the dead do not fall: they lie on the floor
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEATH);
    EXPECT_EQ(a->currentgroupanim, group("death"));
    EXPECT_EQ(zu_actor_getnbmessage(b), 0);
    EXPECT_FLOAT_EQ(b->pos[1], floory);
    // Until the animation ends it stays dying.
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEATH);
    b->animevent = ZU_ACTOR_EVENTEND;
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEAD);
    EXPECT_EQ(a->currentgroupanim, group("dead"));
    b->animevent = 0;
    zu_automat_setlife(a, -5.0f);
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEAD);
    EXPECT_EQ(zu_automat_getlife(a), 0.0f);
    EXPECT_EQ(zu_automat_gettarget(a), nullptr);
    // Sleep does not take the dead.
    zu_automat_sleep(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_DEAD);
    EXPECT_EQ(zu_automat_issleeping(a), 0);
    // A script gives life back: it wakes to wait.
    zu_automat_setlife(a, 40.0f);
    zu_automat_manage(a);
    EXPECT_EQ(a->state, ZU_AUTOMAT_WAIT);
    zu_automat_manage(a);
    EXPECT_EQ(a->currentgroupanim, group("wait"));
}

// ---- Messages ----

TEST_F(AutomatTest, MessagesWithoutAHandlerAreDroppedAndOthersHoldTheState)
{
    make(1);
    zu_tautomat *a = automats[0];
    zu_tactor *b = actor(0);
    zu_automat_setmessageid(5);
    // Turning toward where it looks already ends the turn at once, when
    // the state handler runs.
    for (int type : {(int)ZU_AUTOMAT_NBMESSAGE, 1000, -1, INT32_MIN}) {
        SCOPED_TRACE(type);
        a->state = ZU_AUTOMAT_TURNWALK;
        ASSERT_NE(zu_actor_pushmessage(b, type, 0, 5), nullptr);
        zu_automat_manage(a);
        EXPECT_EQ(zu_actor_getnbmessage(b), 0);
        EXPECT_EQ(a->state, ZU_AUTOMAT_WALK);
    }
    // A message of the scripts' holds the state handler back and stays.
    a->state = ZU_AUTOMAT_TURNWALK;
    zu_actor_pushmessage(b, 0, 0, 6);
    zu_automat_manage(a);
    zu_automat_manage(a);
    EXPECT_EQ(zu_actor_getnbmessage(b), 1);
    EXPECT_EQ(a->state, ZU_AUTOMAT_TURNWALK);
    zu_automat_setmessageid(0);
}

// ---- Targets ----

TEST_F(AutomatTest, FreedAutomatIsNobodysTargetAnyMore)
{
    make(3);
    zu_tautomat *hunter = automats[0], *prey = automats[1];
    // A script may give a projectile an automat too.
    auto *shot = static_cast<zu_tactor *>(zu_xarray_insertcellend(zu_base_getprojectilexarray(base)));
    memset(shot, 0, sizeof *shot);
    zu_tautomat *stray = zu_actor_createautomat(shot);
    zu_automat_settarget(hunter, prey);
    zu_automat_settarget(stray, prey);
    zu_automat_settarget(automats[2], hunter);
    zu_automat_looktarget(hunter);
    zu_automat_free(prey);
    EXPECT_EQ(actor(1)->automat.get(), nullptr);
    EXPECT_EQ(zu_automat_gettarget(hunter), nullptr);
    EXPECT_EQ(zu_automat_gettarget(stray), nullptr);
    EXPECT_EQ(zu_automat_gettarget(automats[2]), hunter);
    // The pursuer's frame follows nothing freed.
    for (int state : {ZU_AUTOMAT_RUN, ZU_AUTOMAT_WAIT}) {
        hunter->state = state;
        zu_automat_manage(hunter);
    }
    EXPECT_EQ(hunter->state, ZU_AUTOMAT_WAIT);
    zu_automat_free(stray);
    EXPECT_EQ(shot->automat.get(), nullptr);
}

TEST_F(AutomatTest, TargetIsDroppedWhenDeadOrLost)
{
    make(2);
    zu_tautomat *a = automats[0], *foe = automats[1];
    actor(1)->pos[0] = 300.0f;
    actor(1)->pos[1] = floory - 40.0f;
    actor(1)->pos[2] = actor(0)->pos[2];
    zu_automat_settarget(a, foe);
    EXPECT_EQ(zu_automat_checktarget(a), foe);
    EXPECT_NEAR(a->distancetarget3d, std::sqrt(300.0 * 300.0 + 40.0 * 40.0), 1e-2);
    EXPECT_NEAR(a->distancetarget2d, std::sqrt(300.0 * 300.0 + 160.0 * 160.0), 1e-2);
    EXPECT_GE(a->targetdeltaangy, 0);
    a->distancetargetlost = 300.0f;
    EXPECT_EQ(zu_automat_checktarget(a), nullptr);
    a->distancetargetlost = 5000.0f;
    zu_automat_settarget(a, foe);
    zu_automat_setlife(foe, 0.0f);
    EXPECT_EQ(zu_automat_checktarget(a), nullptr);
    // No family, nobody found by sight.
    zu_automat_setlife(foe, 10.0f);
    EXPECT_EQ(zu_automat_checktarget(a), nullptr);
}

// ---- The push ----

// A dense crowd walking for 200 seeded frames: the push through the grid
// leaves every actor exactly where walking every actor for every automat
// leaves it.
TEST_F(AutomatTest, GridPushEndsWhereTheFullWalkEnds)
{
    const int n = 100, side = 10;
    make(n);
    auto start = [&](int flags) {
        zu_sys_initrandom(2024);
        for (int i = 0; i < n; i++) {
            zu_tactor *b = actor(i);
            zu_tautomat *a = automats[(size_t)i];
            b->pos[0] = (float)(i % side) * 24.0f - 100.0f;
            b->pos[1] = floory;
            b->pos[2] = -(float)(i / side) * 24.0f;
            // The collision test sweeps from where the last one ended.
            memcpy(b->colpos, b->pos, sizeof b->pos);
            memcpy(b->lastpos, b->pos, sizeof b->pos);
            b->colcylinder[0] = 100.0f;
            b->colcylinder[1] = 10.0f;
            b->colid = 1;
            b->flags = flags;
            b->animevent = 0;
            zu_automat_setang(a, 0, (i * 2731) & 8191, 0);
            a->speedwalk = 0.05f;
            a->speedrot = 0.5f;
            a->inertiax = a->inertiaz = 0.0f;
            // A group already playing draws no member: the first frame draws.
            a->currentgroupanim = a->nextgroupanim = -2;
            a->state = ZU_AUTOMAT_WALK;
        }
    };
    auto walk = [&](int allpairs, int flags = ZU_ACTOR_DISPLAYED) {
        zu_automat_setpushallpairs(allpairs);
        start(flags);
        for (int frame = 0; frame < 200; frame++)
            for (zu_tautomat *a : automats)
                zu_automat_manage(a);
        std::vector<float> p;
        for (int i = 0; i < n; i++)
            p.insert(p.end(), actor(i)->pos, actor(i)->pos + 3);
        return p;
    };
    std::vector<float> grid = walk(0), all = walk(1);
    zu_automat_setpushallpairs(0);
    ASSERT_EQ(grid.size(), all.size());
    EXPECT_EQ(memcmp(grid.data(), all.data(), grid.size() * sizeof(float)), 0);
    // The crowd did push: without pushes between actors it ends elsewhere.
    std::vector<float> apart = walk(0, ZU_ACTOR_DISPLAYED | ZU_ACTOR_NOCOLLISIONACTOR);
    EXPECT_NE(memcmp(grid.data(), apart.data(), grid.size() * sizeof(float)), 0);
}

// ---- Scripts ----

TEST_F(ZuPlayTest, AutomatScriptMakesAndSetsAnAutomat)
{
    base = zu_testplay::level({{"class base", "dim b,void", "dim a,void", "dim m,void", "dim x,int", "dim y,int",
                                "dim z,int", "dim f,int", "dim s,float", "dim pass,int", "install:", "pop b",
                                "pop pass", "a = zu_base_getindexedactor(b, 0)",
                                "m = zu_actor_createautomat(a)", "zu_automat_setang m, 11, 22, 33",
                                "zu_automat_getang m, x, y, z", "zu_automat_setspeedwalk m, 2.5",
                                "s = zu_automat_getspeedwalk(m)", "f = zu_automat_insertfamily()",
                                "f = zu_automat_insertfamily()", "end 0"}},
                              zu_testplay::crowd(1, ""));
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    ASSERT_TRUE(a->automat);
    EXPECT_EQ(a->ang[1], 22);
    EXPECT_EQ((int32_t)zu_testvariable("base::x"), 11);
    EXPECT_EQ((int32_t)zu_testvariable("base::y"), 22);
    EXPECT_EQ((int32_t)zu_testvariable("base::z"), 33);
    EXPECT_EQ(zu_testfloatvariable("base::s"), 2.5f);
    EXPECT_EQ((int32_t)zu_testvariable("base::f"), 1);
    zu_automat_freefamily();
}

} // namespace
