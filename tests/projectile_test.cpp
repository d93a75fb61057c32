// Projectiles: actors made at run time in the installed level's free
// list, with their own install, uninstall and manage labels and their own
// copy of their class's variables; deleting one runs its uninstall label
// and the next manage pass, after its manage label, frees it.
#include "zu_testplay.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_projectile.h"
#include "zu_skin.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_xarray.h"

#include <string>
#include <vector>

namespace {

using zu_testplay::tsource;

// A projectile class counting its labels' runs; marked as a projectile
// class unless said otherwise, and with `extra` more variables.
tsource bolt(const std::string &name = "bolt", bool marked = true, int extra = 0)
{
    tsource s = {"class " + name, "dim installs,int", "dim manages,int", "dim uninstalls,int", "dim me,void"};
    for (int i = 0; i < extra; i++)
        s.push_back("dim v" + std::to_string(i) + ",int");
    s.insert(s.end(), {"install:", "pop me", "installs = installs + 1"});
    if (extra > 0) s.push_back("v" + std::to_string(extra - 1) + " = 77");
    // Every projectile restores its own copy before its uninstall label, so
    // the runs are also counted on the console.
    s.insert(s.end(), {"end 0", "manage:", "pop 0", "manages = manages + 1", "end 0", "uninstall:",
                       "uninstalls = uninstalls + 1", "zu_winbox_printconsol \"string::" + name + "_uninstall\"", "end 0"});
    if (marked) s.insert(s.end(), {"base::classprojectile:", "end 0"});
    return s;
}

class ProjectileTest : public ZuPlayTest {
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
    void play(const std::vector<tsource> &classes)
    {
        base = zu_testplay::level(classes, {});
        ASSERT_NE(base, nullptr);
        zu_base_install(base);
        ASSERT_TRUE(zu_base_isinstalled(base));
    }
    // A projectile of the class with its three labels at the origin.
    static zu_tactor *shoot(const char *classname, int model = 0)
    {
        zu_twex *c = zu_wex_getnamedclass(classname);
        EXPECT_NE(c, nullptr) << classname;
        return zu_projectile_create(model, c, zu_wex_getlabeladress(c, "install"),
                                    zu_wex_getlabeladress(c, "uninstall"), zu_wex_getlabeladress(c, "manage"), 0, 0,
                                    0, 0, 0, 0);
    }
    int live() { return zu_xarray_getnbcell(base->projectile.get()); }
    int copies() { return zu_xarray_getnbcell(base->clonedvariable.get()); }
    static int var(const char *classname, const char *name)
    {
        zu_twex *c = zu_wex_getnamedclass(classname);
        return c == nullptr ? -999 : zu_wex_getvariableint(zu_wex_getnamedvariable(c, name));
    }
    // How many uninstall labels of the class ran since the test began.
    static int uninstalled(const std::string &classname)
    {
        int n = 0;
        for (const std::string &l : zu_test_consollines(400))
            n += l == classname + "_uninstall";
        return n;
    }
    static int cloned(zu_tactor *p, const char *name)
    {
        zu_twex *c = p->wexclass.get();
        return zu_wex_getclonedvarint(c, zu_actor_getclonedvar(p), zu_wex_getnamedclonedvar(c, name));
    }
};

// Across frames: the manage label runs every frame; a deleted projectile
// runs its uninstall label once, stays for the rest of the frame, runs its
// manage label once more in the next pass and is then freed with its
// copy of the variables.
TEST_F(ProjectileTest, DeletedProjectileManagesOnceMoreAndIsThenFreed)
{
    play({bolt()});
    zu_tactor *p = shoot("bolt");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cloned(p, "installs"), 1);
    EXPECT_EQ(zu_wex_getvariablevoid(zu_wex_getnamedvariable(zu_wex_getnamedclass("bolt"), "me")), p);
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(copies(), 1);
    zu_base_manage(base);
    zu_base_manage(base);
    EXPECT_EQ(cloned(p, "manages"), 2);

    zu_projectile_delete(p);
    EXPECT_TRUE(p->flags & ZU_ACTOR_DELETED);
    // The uninstall label ran in the projectile's own variables.
    EXPECT_EQ(var("bolt", "uninstalls"), 1);
    EXPECT_EQ(var("bolt", "manages"), 2);
    EXPECT_EQ(live(), 1);
    zu_projectile_delete(p); // a second delete runs nothing
    EXPECT_EQ(uninstalled("bolt"), 1);

    zu_base_manage(base);
    EXPECT_EQ(var("bolt", "manages"), 3);
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(copies(), 0);
    zu_base_manage(base);
    EXPECT_EQ(var("bolt", "manages"), 3);
    EXPECT_EQ(uninstalled("bolt"), 1);
    EXPECT_EQ(zu_projectile_delete(nullptr), 0);
}

// One class drives many projectiles, each in its own copy of the
// variables. A new projectile's copy starts from the class's variables as
// the last label left them.
TEST_F(ProjectileTest, EachProjectileKeepsItsOwnVariables)
{
    play({bolt()});
    zu_tactor *first = shoot("bolt");
    for (int i = 0; i < 3; i++)
        zu_base_manage(base);
    zu_tactor *second = shoot("bolt");
    EXPECT_EQ(cloned(second, "manages"), 3);
    EXPECT_EQ(cloned(second, "installs"), 2);
    zu_twex *c = second->wexclass.get();
    zu_wex_setclonedvarint(c, zu_actor_getclonedvar(second), zu_wex_getnamedclonedvar(c, "manages"), 100);
    zu_base_manage(base);
    zu_base_manage(base);
    EXPECT_EQ(cloned(first, "manages"), 5);
    EXPECT_EQ(cloned(second, "manages"), 102);
    EXPECT_EQ(cloned(first, "installs"), 1);
}

// A projectile takes the model's cylinder, the skin's first count and
// the given placement; everything an actor gets from its level or its
// controllers stays empty.
TEST_F(ProjectileTest, CreationState)
{
    play({bolt()});
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    zu_model_setcolcylinder(model, 30.0f, 7.0f);
    zu_tactor *p = zu_projectile_create(0, nullptr, -1, -1, -1, 1.5f, -2.5f, 3.5f, 10, 20, 8000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zu_actor_getmodelindex(p), 0);
    EXPECT_EQ(zu_actor_getmodel(p), model);
    EXPECT_EQ(p->flags, ZU_ACTOR_DISPLAYED | ZU_ACTOR_BLENDANIM);
    EXPECT_EQ(p->colcylinder[0], 30.0f);
    EXPECT_EQ(p->colcylinder[1], 7.0f);
    for (const float *v : {p->firstpos, p->pos, p->lastpos, p->colpos}) {
        EXPECT_EQ(v[0], 1.5f);
        EXPECT_EQ(v[1], -2.5f);
        EXPECT_EQ(v[2], 3.5f);
    }
    for (const int32_t *a : {p->firstang, p->ang}) {
        EXPECT_EQ(a[0], 10);
        EXPECT_EQ(a[1], 20);
        EXPECT_EQ(a[2], 8000);
    }
    EXPECT_EQ(p->blendfactor, 1.0f);
    EXPECT_EQ(p->sector, -1);
    EXPECT_EQ(p->count, zu_skin_initanim(model->skin.get(), 0));
    EXPECT_EQ(p->lastcount, p->count);
    EXPECT_EQ(p->name[0], '\0');
    EXPECT_EQ(p->automat.get(), nullptr);
    EXPECT_EQ(p->physic.get(), nullptr);
    EXPECT_EQ(p->colid, 0);
    // Without class: no label, no copy.
    EXPECT_EQ(p->wexclass.get(), nullptr);
    EXPECT_EQ(zu_actor_getclonedvar(p), nullptr);
    EXPECT_EQ(copies(), 0);
    for (int32_t label : p->label)
        EXPECT_EQ(label, -1);
    EXPECT_EQ(var("bolt", "installs"), 0);
    zu_base_manage(base);
    EXPECT_EQ(var("bolt", "manages"), 0);
    zu_projectile_delete(p);
    zu_base_manage(base);
    EXPECT_EQ(live(), 0);
}

// No projectile, and no cell taken, outside the models or without a
// started level.
TEST_F(ProjectileTest, RefusedWithoutModelOrStartedLevel)
{
    base = zu_testplay::level({bolt()}, {});
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(zu_projectile_create(0, nullptr, -1, -1, -1, 0, 0, 0, 0, 0, 0), nullptr);
    zu_base_install(base);
    int models = zu_base_getnbmodel(base);
    for (int index : {-1, models, models + 1, -2147483647 - 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(shoot("bolt", index), nullptr);
        EXPECT_EQ(live(), 0);
        EXPECT_EQ(copies(), 0);
    }
    EXPECT_EQ(var("bolt", "installs"), 0);
    EXPECT_NE(shoot("bolt", models - 1), nullptr);
}

// A projectile of a class larger than the marked projectile classes gets
// a copy of its own size: saving its variables writes nothing past it
// (AddressSanitizer watches), it keeps its values, and the copy goes
// with the projectile, at deletion or at the level's stop.
TEST_F(ProjectileTest, ClassLargerThanTheMarkedOnesGetsACopyOfItsSize)
{
    zu_mem_nofreelist(); // every block counts on its own
    play({bolt("spark", true), bolt("mortar", false, 60)});
    ASSERT_GT(zu_wex_getsizeclonedvar(zu_wex_getnamedclass("mortar")), zu_xarray_getsize(base->clonedvariable.get()));
    // The lists take their first chunks.
    zu_projectile_delete(shoot("spark"));
    zu_base_manage(base);
    int blocks = zu_lowmem_getnbusedblock();
    zu_tactor *small = shoot("spark");
    int smallmanages = cloned(small, "manages");
    zu_tactor *big[2] = {shoot("mortar"), shoot("mortar")};
    ASSERT_NE(big[0], nullptr);
    ASSERT_NE(big[1], nullptr);
    zu_base_manage(base);
    zu_base_manage(base);
    for (zu_tactor *p : big) {
        EXPECT_EQ(cloned(p, "v59"), 77);
        EXPECT_EQ(cloned(p, "manages"), 2);
    }
    EXPECT_EQ(cloned(big[0], "installs"), 1);
    EXPECT_EQ(cloned(big[1], "installs"), 2);
    EXPECT_EQ(cloned(small, "manages"), smallmanages + 2);
    zu_projectile_delete(big[0]);
    zu_projectile_delete(small);
    zu_base_manage(base);
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(copies(), 0);
    zu_projectile_delete(big[1]);
    zu_base_manage(base);
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
}

// At the level's stop a live projectile of a larger class lets go of its
// copy too: the stop leaves as many blocks with it as without it.
TEST_F(ProjectileTest, StopFreesTheCopyOfALargerClass)
{
    zu_mem_nofreelist();
    int left[2] = {0, 0};
    for (int run = 0; run < 2; run++) {
        int before = zu_lowmem_getnbusedblock();
        play({bolt("spark", true), bolt("mortar", false, 60)});
        zu_projectile_delete(shoot("spark"));
        zu_base_manage(base);
        if (run == 1) {
            ASSERT_NE(shoot("mortar"), nullptr);
        }
        zu_base_stop(base);
        EXPECT_EQ(uninstalled("mortar"), run);
        left[run] = zu_lowmem_getnbusedblock() - before;
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
    }
    EXPECT_EQ(left[1], left[0]);
}

// The level's stop runs the uninstall label of a live projectile, but not
// again for one deleted in this frame.
TEST_F(ProjectileTest, StopUninstallsEachProjectileOnce)
{
    play({bolt()});
    shoot("bolt");
    zu_projectile_delete(shoot("bolt"));
    EXPECT_EQ(uninstalled("bolt"), 1);
    zu_base_stop(base);
    EXPECT_EQ(uninstalled("bolt"), 2);
}

// Scripts make and delete projectiles through the registered operations.
TEST_F(ProjectileTest, ScriptsCreateAndDeleteProjectiles)
{
    play({{"class base", "dim c,void", "dim p,void", "dim frames,int", "dim li,int", "dim lu,int", "dim lm,int",
           "manage:", "pop 0", "frames = frames + 1", "if frames, ==, 1", "c = zu_wex_getnamedclass(\"string::bolt\")",
           "li = zu_wex_getlabeladress(c, \"string::install\")",
           "lu = zu_wex_getlabeladress(c, \"string::uninstall\")",
           "lm = zu_wex_getlabeladress(c, \"string::manage\")",
           "p = zu_projectile_create(0, c, li, lu, lm, 1.5, 2.5, 3.5, 10, 20, 30)", "endif", "if frames, ==, 3",
           "zu_projectile_delete p", "endif", "end 0"},
          bolt()});
    zu_base_manage(base);
    ASSERT_EQ(live(), 1);
    auto *p = static_cast<zu_tactor *>(zu_xarray_getptrcell(base->projectile.get()));
    EXPECT_EQ(p->pos[0], 1.5f);
    EXPECT_EQ(p->pos[1], 2.5f);
    EXPECT_EQ(p->pos[2], 3.5f);
    EXPECT_EQ(p->ang[0], 10);
    EXPECT_EQ(p->ang[1], 20);
    EXPECT_EQ(p->ang[2], 30);
    EXPECT_EQ(cloned(p, "installs"), 1);
    // Made by the base class's label, it took part in the same pass.
    EXPECT_EQ(cloned(p, "manages"), 1);
    zu_base_manage(base);
    // Deleted by the base class's label, it manages once more in that pass
    // and goes.
    zu_base_manage(base);
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(uninstalled("bolt"), 1);
    EXPECT_EQ(var("bolt", "manages"), 3);
}

} // namespace
