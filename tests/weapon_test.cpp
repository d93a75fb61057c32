// Weapons: the engine runs the weapon labels of the owner's script class,
// inside the owner's own copy of the class variables, and decides only
// whether a weapon fires, is enabled or disabled; the counts of shots are
// the script's.
#include "zu_testplay.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_wex.h"

#include <string>
#include <vector>

namespace {

using zu_testplay::tsource;

// A class whose weapon labels count their runs and keep their arguments;
// the code before its first label counts runs from the class's start.
tsource gunner(const std::string &name = "gunner")
{
    return {"class " + name,
            "dim starts,int",
            "dim installs,int",
            "dim fires,int",
            "dim enables,int",
            "dim disables,int",
            "dim uninstalls,int",
            "dim me,void",
            "dim x,float",
            "dim y,float",
            "dim z,float",
            "dim ax,int",
            "dim ay,int",
            "dim az,int",
            "starts = starts + 1",
            "end 0",
            "weapon_install:",
            "pop me",
            "installs = installs + 1",
            "end 0",
            "weapon_fire:",
            "pop az",
            "pop ay",
            "pop ax",
            "pop z",
            "pop y",
            "pop x",
            "fires = fires + 1",
            "end 0",
            "weapon_enable:",
            "enables = enables + 1",
            "end 0",
            "weapon_disable:",
            "disables = disables + 1",
            "end 0",
            "weapon_uninstall:",
            "uninstalls = uninstalls + 1",
            "end 0"};
}

class WeaponTest : public ZuPlayTest {
  protected:
    std::vector<zu_tweapon *> weapons;

    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        for (zu_tweapon *w : weapons)
            zu_mem_dealloc(w);
        ZuPlayTest::TearDown();
    }
    // A level of actors g0, g1 of class gunner and m0 of class mute (no
    // weapon labels), installed.
    void play(const std::vector<tsource> &extra = {})
    {
        std::vector<tsource> classes = {gunner(), {"class mute", "dim starts,int", "starts = starts + 1", "end 0"}};
        classes.insert(classes.end(), extra.begin(), extra.end());
        base = zu_testplay::level(classes, {{"g0", "gunner", 0, 0, 0}, {"g1", "gunner", 0, 0, -20},
                                            {"m0", "mute", 0, 0, -40}});
        ASSERT_NE(base, nullptr);
        zu_base_install(base);
        ASSERT_TRUE(zu_base_isinstalled(base));
    }
    // A weapon as the automat's list makes it: a zeroed cell.
    zu_tweapon *weapon(const char *owner)
    {
        auto *w = static_cast<zu_tweapon *>(zu_mem_clearalloc((int)sizeof(zu_tweapon)));
        weapons.push_back(w);
        if (owner != nullptr) zu_weapon_setptractor(w, zu_base_getnamedactor(base, owner));
        return w;
    }
    static int var(const char *name, const char *classname = "gunner")
    {
        zu_twex *c = zu_wex_getnamedclass(classname);
        return c == nullptr ? -999 : zu_wex_getvariableint(zu_wex_getnamedvariable(c, name));
    }
    static float fvar(const char *name)
    {
        return zu_wex_getvariablefloat(zu_wex_getnamedvariable(zu_wex_getnamedclass("gunner"), name));
    }
    // A variable as an actor's own copy holds it.
    static int cloned(zu_tactor *actor, const char *name)
    {
        zu_twex *c = actor->wexclass.get();
        return zu_wex_getclonedvarint(c, zu_actor_getclonedvar(actor), zu_wex_getnamedclonedvar(c, name));
    }
};

TEST_F(WeaponTest, InstallFindsTheLabelsAndFireHandsOverPositionAndAngles)
{
    play();
    zu_tweapon *w = weapon("g0");
    zu_weapon_install(w);
    EXPECT_EQ(var("installs"), 1);
    EXPECT_EQ(zu_wex_getvariablevoid(zu_wex_getnamedvariable(zu_wex_getnamedclass("gunner"), "me")), w);
    zu_twex *c = zu_wex_getnamedclass("gunner");
    EXPECT_EQ(w->label[ZU_WEAPON_LABELFIRE], zu_wex_getlabeladress(c, "weapon_fire"));
    EXPECT_EQ(w->label[ZU_WEAPON_LABELENABLE], zu_wex_getlabeladress(c, "weapon_enable"));
    EXPECT_EQ(w->label[ZU_WEAPON_LABELDISABLE], zu_wex_getlabeladress(c, "weapon_disable"));
    zu_weapon_fire(w, 1.5f, -2.0f, 3.25f, 10, 20, -30);
    EXPECT_EQ(var("fires"), 1);
    EXPECT_EQ(fvar("x"), 1.5f);
    EXPECT_EQ(fvar("y"), -2.0f);
    EXPECT_EQ(fvar("z"), 3.25f);
    EXPECT_EQ(var("ax"), 10);
    EXPECT_EQ(var("ay"), 20);
    EXPECT_EQ(var("az"), -30);
    zu_weapon_uninstall(w);
    EXPECT_EQ(var("uninstalls"), 1);
    // Nothing ran from the class's start.
    EXPECT_EQ(var("starts"), 0);
}

// Enable and disable run their label only when the flag changes; a
// disabled weapon does not fire.
TEST_F(WeaponTest, EnableAndDisableRunOnlyOnAChange)
{
    play();
    zu_tweapon *w = weapon("g0");
    zu_weapon_install(w);
    struct {
        const char *step;
        int enabled, enables, disables, fires;
    } steps[] = {
        {"enable", 1, 0, 0, 0},  {"fire", 1, 0, 0, 1},    {"disable", 0, 0, 1, 1}, {"disable", 0, 0, 1, 1},
        {"fire", 0, 0, 1, 1},    {"enable", 1, 1, 1, 1},  {"enable", 1, 1, 1, 1},  {"fire", 1, 1, 1, 2},
    };
    for (const auto &s : steps) {
        std::string step = s.step;
        if (step == "enable") zu_weapon_enable(w);
        if (step == "disable") zu_weapon_disable(w);
        if (step == "fire") zu_weapon_fire(w, 0, 0, 0, 0, 0, 0);
        SCOPED_TRACE(step);
        EXPECT_EQ(zu_weapon_isenabled(w), s.enabled);
        EXPECT_EQ((w->flags & ZU_WEAPON_DISABLED) == 0, s.enabled == 1);
        EXPECT_EQ(var("enables"), s.enables);
        EXPECT_EQ(var("disables"), s.disables);
        EXPECT_EQ(var("fires"), s.fires);
    }
}

// One class drives many owners: every weapon label runs inside its owner's
// own copy of the class variables, restored before and saved after.
TEST_F(WeaponTest, LabelsRunInTheOwnersClonedVariables)
{
    play();
    zu_tactor *g0 = zu_base_getnamedactor(base, "g0"), *g1 = zu_base_getnamedactor(base, "g1");
    zu_actor_clonevar(g0);
    zu_actor_clonevar(g1);
    zu_tweapon *w0 = weapon("g0"), *w1 = weapon("g1");
    zu_weapon_install(w0);
    zu_weapon_install(w1);
    for (int i = 0; i < 3; i++)
        zu_weapon_fire(w0, 0, 0, 0, i, 0, 0);
    zu_weapon_fire(w1, 0, 0, 0, 7, 0, 0);
    zu_weapon_disable(w1);
    EXPECT_EQ(cloned(g0, "installs"), 1);
    EXPECT_EQ(cloned(g0, "fires"), 3);
    EXPECT_EQ(cloned(g0, "ax"), 2);
    EXPECT_EQ(cloned(g0, "disables"), 0);
    EXPECT_EQ(cloned(g1, "installs"), 1);
    EXPECT_EQ(cloned(g1, "fires"), 1);
    EXPECT_EQ(cloned(g1, "ax"), 7);
    EXPECT_EQ(cloned(g1, "disables"), 1);
    // Firing w0 again starts from g0's copy, not from what g1 left in the
    // class.
    zu_weapon_fire(w0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(var("fires"), 4);
    EXPECT_EQ(cloned(g0, "fires"), 4);
    EXPECT_EQ(cloned(g1, "fires"), 1);
}

// Without owner, without class or with a class lacking the labels nothing
// runs, no argument stays on the script stack, and a weapon that was
// never installed runs no label: its zeroed addresses would name the
// class's first instruction.
TEST_F(WeaponTest, MissingOwnerClassLabelsOrInstallRunNothing)
{
    play();
    zu_tweapon *noowner = weapon(nullptr);
    zu_tweapon *muted = weapon("m0");
    zu_tweapon *uninstalled = weapon("g0");
    zu_tactor *classless = zu_base_getnamedactor(base, "g1");
    zu_tweapon *noclass = weapon("g1");
    zu_twex *gunnerclass = classless->wexclass.get();
    classless->wexclass = {};
    zu_weapon_install(muted);
    EXPECT_EQ(muted->label[ZU_WEAPON_LABELFIRE], -1);
    EXPECT_EQ(muted->label[ZU_WEAPON_LABELENABLE], -1);
    zu_wex_pushint(12345);
    for (zu_tweapon *w : {noowner, muted, uninstalled, noclass}) {
        zu_weapon_install(w == uninstalled ? nullptr : w);
        zu_weapon_fire(w, 1, 2, 3, 4, 5, 6);
        zu_weapon_disable(w);
        zu_weapon_enable(w);
        zu_weapon_fire(w, 1, 2, 3, 4, 5, 6);
        zu_weapon_uninstall(w == uninstalled ? nullptr : w);
    }
    int32_t top = 0;
    zu_wex_popint(&top);
    EXPECT_EQ(top, 12345);
    for (const char *v : {"starts", "installs", "fires", "enables", "disables", "uninstalls"})
        EXPECT_EQ(var(v), 0) << v;
    EXPECT_EQ(var("starts", "mute"), 0);
    // Without owner the flags do not change either.
    EXPECT_EQ(zu_weapon_isenabled(noowner), 1);
    zu_p32set(classless->wexclass, gunnerclass);
}

TEST_F(WeaponTest, CountsAndFields)
{
    play();
    zu_tweapon *w = weapon("g0");
    zu_weapon_setnbfirstproj(w, 10);
    EXPECT_EQ(zu_weapon_getnbfirstproj(w), 10);
    EXPECT_EQ(zu_weapon_getnbproj(w), 10);
    zu_weapon_setnbproj(w, 0);
    EXPECT_EQ(zu_weapon_getnbproj(w), 0);
    EXPECT_EQ(zu_weapon_getnbfirstproj(w), 10);
    // The engine never spends shots itself.
    zu_weapon_install(w);
    zu_weapon_setnbproj(w, 3);
    zu_weapon_fire(w, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(zu_weapon_getnbproj(w), 3);
    zu_weapon_setname(w, "blaster");
    EXPECT_EQ(zu_weapon_getname(w), (char *)w);
    EXPECT_STREQ(zu_weapon_getname(w), "blaster");
    // A name longer than the field is cut to it, and the fields after it
    // keep their values.
    zu_weapon_setid(w, 5);
    zu_weapon_setname(w, std::string(600, 'x').c_str());
    EXPECT_EQ(std::string(zu_weapon_getname(w)), std::string(511, 'x'));
    EXPECT_EQ(zu_weapon_getnbproj(w), 3);
    EXPECT_EQ(zu_weapon_getid(w), 5);
    zu_tactor *g1 = zu_base_getnamedactor(base, "g1");
    zu_weapon_setactorlink(w, g1);
    zu_weapon_setid(w, 42);
    zu_weapon_setuserpointer(w, g1);
    EXPECT_EQ(zu_weapon_getactorlink(w), g1);
    EXPECT_EQ(zu_weapon_getid(w), 42);
    EXPECT_EQ(zu_weapon_getuserpointer(w), g1);
    EXPECT_EQ(zu_weapon_getptractor(w), zu_base_getnamedactor(base, "g0"));
    // The automat's release of its list reaches the script owner once.
    static int released = 0;
    released = 0;
    zu_weapon_setparentclass(w, w, [](void *) { released++; });
    EXPECT_EQ(zu_weapon_getparentclass(w), w);
    zu_weapon_releaseparentclass(w);
    zu_weapon_releaseparentclass(w);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(zu_weapon_getparentclass(w), nullptr);
}

// A weapon of an automat's list, as the list makes it: it knows its
// automat, and runs no label before it is installed.
TEST_F(WeaponTest, WeaponOfAnAutomatsList)
{
    play();
    zu_tactor *g0 = zu_base_getnamedactor(base, "g0");
    zu_tautomat *automat = zu_actor_createautomat(g0);
    ASSERT_NE(automat, nullptr);
    zu_automat_insertweapon(automat, "rifle");
    zu_tweapon *w = zu_automat_getnamedweapon(automat, "rifle");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(zu_weapon_getptrautomat(w), automat);
    EXPECT_STREQ(zu_weapon_getname(w), "rifle");
    zu_weapon_setptractor(w, g0);
    zu_weapon_disable(w);
    zu_weapon_enable(w);
    zu_weapon_fire(w, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(var("starts"), 0);
    EXPECT_EQ(var("fires"), 0);
    zu_weapon_install(w);
    zu_weapon_fire(w, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(var("fires"), 1);
    EXPECT_EQ(var("starts"), 0);
}

// Scripts reach weapons through the registered operations: the level's
// class fires, disables and counts a weapon handed to it.
TEST_F(WeaponTest, ScriptsDriveWeaponsByTheirOperations)
{
    play({{"class base", "dim w,void", "dim armed,int", "dim shots,int", "dim enabled,int", "manage:", "pop 0",
           "if armed, ==, 1",
           "zu_weapon_install w", "zu_weapon_setnbfirstproj w, 5", "zu_weapon_fire w, 0.5, 1.5, -2.5, 1, 2, 3",
           "zu_weapon_disable w", "zu_weapon_fire w, 9.0, 9.0, 9.0, 9, 9, 9", "enabled = zu_weapon_isenabled(w)",
           "shots = zu_weapon_getnbproj(w)", "armed = 0", "endif", "end 0"}});
    zu_tweapon *w = weapon("g0");
    zu_twex *c = zu_wex_getnamedclass("base");
    zu_wex_setvariablevoid(zu_wex_getnamedvariable(c, "w"), w);
    zu_wex_setvariableint(zu_wex_getnamedvariable(c, "armed"), 1);
    zu_sys_forcetimer(16.0f);
    zu_base_manage(base);
    zu_sys_forcetimer(0.0f);
    EXPECT_EQ(var("shots", "base"), 5);
    EXPECT_EQ(var("enabled", "base"), 0);
    EXPECT_EQ(var("installs"), 1);
    EXPECT_EQ(var("fires"), 1);
    EXPECT_EQ(var("disables"), 1);
    EXPECT_EQ(fvar("x"), 0.5f);
    EXPECT_EQ(fvar("z"), -2.5f);
    EXPECT_EQ(var("az"), 3);
}

} // namespace
