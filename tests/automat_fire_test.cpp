// An automat's fire attempt across whole frames of its level: a runner that
// sees its target fires the current weapon through its owner's script,
// whose weapon_fire label makes a projectile; the projectile flies by its
// own manage label and, deleted by it, is freed by the next pass.
#include "zu_testplay.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_wex.h"
#include "zu_xarray.h"

#include <algorithm>
#include <vector>

namespace {

using zu_testplay::tsource;

constexpr float FLOORY = 100.0f;

// The shooter's class: each shot takes one from the weapon's count and
// makes a bolt where the engine says the shot starts.
tsource gunner()
{
    return {"class gunner", "dim fires,int", "dim w,void", "dim c,void", "dim p,void", "dim li,int", "dim lu,int",
            "dim lm,int", "dim n,int", "dim x,float", "dim y,float", "dim z,float", "dim ax,int", "dim ay,int",
            "dim az,int", "weapon_install:", "pop w", "end 0", "weapon_fire:", "pop az", "pop ay", "pop ax", "pop z",
            "pop y", "pop x", "fires = fires + 1", "n = zu_weapon_getnbproj(w)", "n = n - 1", "zu_weapon_setnbproj w, n",
            "c = zu_wex_getnamedclass(\"string::bolt\")", "li = zu_wex_getlabeladress(c, \"string::install\")",
            "lu = zu_wex_getlabeladress(c, \"string::uninstall\")",
            "lm = zu_wex_getlabeladress(c, \"string::manage\")",
            "p = zu_projectile_create(0, c, li, lu, lm, x, y, z, ax, ay, az)", "end 0"};
}

// A bolt flies 6 units along -z each frame and deletes itself in its
// fourth.
tsource bolt()
{
    return {"class bolt", "dim me,void", "dim age,int", "install:", "pop me", "end 0", "manage:", "pop 0",
            "age = age + 1", "zu_actor_move me, 0.0, 0.0, -6.0", "if age, ==, 4", "zu_projectile_delete me", "endif",
            "end 0", "uninstall:", "end 0", "base::classprojectile:", "end 0"};
}

class AutomatFireTest : public ZuPlayTest {
  protected:
    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_setdebugmode(0);
        zu_sys_forcetimer(16.0f);
        zu_sys_initrandom(4242);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_automat_freefamily();
        ZuPlayTest::TearDown();
    }
    std::vector<zu_tactor *> projectiles()
    {
        std::vector<zu_tactor *> v;
        zu_txarray *list = base->projectile.get();
        for (void *cell = zu_xarray_getptrcell(list); cell != nullptr; cell = zu_xarray_getnextcell(list, cell))
            v.push_back(static_cast<zu_tactor *>(cell));
        return v;
    }
    static int fires()
    {
        return zu_wex_getvariableint(zu_wex_getnamedvariable(zu_wex_getnamedclass("gunner"), "fires"));
    }
};

TEST_F(AutomatFireTest, ARunnerFiresBoltsThatFlyAndAreFreed)
{
    base = zu_testplay::level({gunner(), bolt()},
                              {{"shooter", "gunner", 0, FLOORY, 60}, {"target", "", 0, FLOORY, -60}}, 1);
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    zu_tactor *shooter = zu_base_getindexedactor(base, 0), *target = zu_base_getindexedactor(base, 1);
    zu_tautomat *a = zu_actor_createautomat(shooter), *foe = zu_actor_createautomat(target);
    zu_automat_enable(a);
    zu_automat_enable(foe);
    // The shooter faces the target, runs at it without moving and fires
    // while it runs; the target sleeps.
    const int heading = zu_eng3d_getargument(0.0f, -120.0f) + 2048;
    zu_actor_setang(shooter, 0, heading, 0);
    zu_automat_setang(a, 0, heading, 0);
    a->flag |= ZU_AUTOMAT_AGGRESSIVE | ZU_AUTOMAT_FIREWHENRUN | ZU_AUTOMAT_LOOKTARGET;
    a->speedwalk = a->speedrun = 0.0f;
    a->distancetargetfight = 0.0f;
    zu_automat_settarget(a, foe);
    a->state = ZU_AUTOMAT_RUN;
    zu_automat_insertweapon(a, "gun");
    zu_tweapon *gun = zu_automat_getindexedweapon(a, 0);
    zu_weapon_setptractor(gun, shooter);
    zu_weapon_setnbfirstproj(gun, 3);
    zu_weapon_install(gun);
    zu_automat_setcurrentweapon(a, 0);
    ASSERT_EQ(zu_automat_isweaponform(a), 1);

    // The first frame's controllers fire: one bolt where the shooter
    // stands, aimed as the automat aims at its target.
    zu_base_manage(base);
    ASSERT_EQ(fires(), 1);
    std::vector<zu_tactor *> live = projectiles();
    ASSERT_EQ(live.size(), 1u);
    zu_tactor *first = live[0];
    EXPECT_EQ(first->pos[0], shooter->pos[0]);
    EXPECT_EQ(first->pos[1], shooter->pos[1]);
    EXPECT_EQ(first->pos[2], shooter->pos[2]);
    EXPECT_EQ(first->ang[0], a->targetangx);
    EXPECT_EQ(first->ang[1], a->targetangy);
    const float startz = first->pos[2];

    // It flies while two more shots follow, one a frame, until the weapon
    // is empty: then the plain groups again and no more shots.
    zu_base_manage(base);
    EXPECT_EQ(first->pos[2], startz - 6.0f);
    zu_base_manage(base);
    EXPECT_EQ(first->pos[2], startz - 12.0f);
    EXPECT_EQ(fires(), 3);
    EXPECT_EQ(projectiles().size(), 3u);
    EXPECT_EQ(zu_weapon_getnbproj(gun), 0);
    EXPECT_EQ(zu_automat_isweaponform(a), 0);

    // Each bolt deletes itself in its fourth frame and is freed in the
    // next pass; none is left, and no shot came after the third.
    size_t most = 0;
    for (int frame = 0; frame < 8; frame++) {
        zu_base_manage(base);
        most = std::max(most, projectiles().size());
    }
    EXPECT_LE(most, 3u);
    EXPECT_EQ(projectiles().size(), 0u);
    EXPECT_EQ(fires(), 3);
}

} // namespace
