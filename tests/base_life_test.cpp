// A level's life cycle: install loads the stored program and binds the
// "base" class and the actors' classes, start resets the play state and
// runs the install labels in passes, restart reloads the program and stays
// installed, uninstall gives everything back; requests made while the
// frame runs wait for its end.
#include "zu_testplay.h"
#include "zu_testwexasm.h"
#include "zu_testworld3d.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_geom.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_physic.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <string>
#include <vector>

namespace {

using zu_testplay::tsource;

using BaseLifeTest = ZuPlayTest;

int32_t intvariable(const char *name) { return (int32_t)zu_testvariable(name); }

int countprinted(const std::string &line, int depth = 60)
{
    int n = 0;
    for (const std::string &l : zu_test_consollines(depth))
        n += l == line;
    return n;
}

// How many of the console lines after the last `marker` are `line`.
int countsince(const std::string &marker, const std::string &line)
{
    std::vector<std::string> lines = zu_test_consollines(40);
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == marker) from = i;
    int n = 0;
    for (size_t i = from; i < lines.size(); i++)
        n += lines[i] == line;
    return n;
}

// A class whose install label counts its runs in `runs` and asks for
// another pass while the pass number is below `more` (or always, with -1).
tsource counting(const std::string &name, int more, const std::string &extra = "")
{
    tsource s = {"class " + name, "dim runs,int", "dim pass,int", "dim me,long", "install:", "pop me",
                 "pop pass",      "runs = runs + 1"};
    if (!extra.empty()) s.push_back(extra);
    if (more < 0) {
        s.push_back("end 1");
        return s;
    }
    s.insert(s.end(), {"if pass, <, " + std::to_string(more), "end 1", "endif", "end 0"});
    return s;
}

TEST_F(BaseLifeTest, InstallPassesRunUntilEveryLabelSettles)
{
    struct tcase {
        int basemore;  // passes the base label asks for
        int guardmore; // passes the actors' label asks for
        int baseruns, guardruns;
    } cases[] = {
        // The base asks for passes 1 to 3: 4 runs; the actors said 0 at
        // pass 0 and are not run again while the base goes on.
        {3, 0, 4, 2},
        // The actors ask for one more pass, the base for none.
        {0, 1, 1, 4},
        {2, 2, 3, 6},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.basemore * 10 + c.guardmore);
        base = zu_testplay::level({counting("base", c.basemore), counting("guard", c.guardmore)},
                                  zu_testplay::crowd(2, "guard"));
        ASSERT_NE(base, nullptr);
        zu_base_install(base);
        EXPECT_EQ(intvariable("base::runs"), c.baseruns);
        EXPECT_EQ(intvariable("guard::runs"), c.guardruns);
        EXPECT_EQ(zu_base_isinstalled(base), 1);
        EXPECT_EQ(zu_base_getinstalledbase(), base);
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
    }
}

TEST_F(BaseLifeTest, ALabelThatNeverSettlesRuns257TimesThenIsReported)
{
    base = zu_testplay::level({counting("base", -1)}, {});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    EXPECT_EQ(intvariable("base::runs"), 257);
    EXPECT_EQ(countprinted("Wex execution error detected:", 8), 1);
    EXPECT_EQ(zu_base_isinstalled(base), 1);
}

std::vector<std::string> progresstexts;
void keepprogress(const char *text) { progresstexts.emplace_back(text); }

TEST_F(BaseLifeTest, InstallReportsItsStepsInOrder)
{
    base = zu_testplay::level({counting("base", 0)}, zu_testplay::crowd(1, ""));
    ASSERT_NE(base, nullptr);
    progresstexts.clear();
    zu_sys_setprogressbar(nullptr, -1, keepprogress);
    zu_base_install(base);
    zu_sys_setprogressbar(nullptr, -1, nullptr);
    EXPECT_EQ(progresstexts,
              (std::vector<std::string>{"Installing base...", "Installing base classes...", "Installing base bitmaps...",
                                        "Installing world3d...", "Installing base models...", "Installing skins...",
                                        "Installing physic engine...", "Installing base parameters...",
                                        "Installing base actors...", "Installing base lights...",
                                        "Installing base shadows...", "Installing base eventboxes...",
                                        "Installing base Wex classes...", "Installing base projectiles...",
                                        "Installing base particles...", "Executing base Wex classes..."}));
}

TEST_F(BaseLifeTest, SkinScenesGetTheirFlagsAtInstallAndWhenGeometryIsMade)
{
    bool capable = zu_driver_extgetint(5) != 0;
    struct tcase {
        int modelflags;
        int installed; // scene flags after install
        int generated; // after zu_base_generategeom
    } cases[] = {
        // The geometry is remade for the device that runs; the own placement
        // the install gave stays.
        {0, capable ? 3 : 7, 3},
        {8, 15, 15},
        {16, 7, 7},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.modelflags);
        base = zu_testplay::level({}, {});
        ASSERT_NE(base, nullptr);
        zu_tmodel *model = zu_base_getindexedmodel(base, 0);
        model->flags = c.modelflags;
        zu_base_install(base);
        zu_tscn3d *scene = zu_skin_getscn3d(model->skin.get(), 0);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->flag, c.installed);
        EXPECT_EQ(model->index, 0);
        EXPECT_EQ(zu_base_generategeom(base, ZU_GEOM_TRIANGLELIST), 1);
        EXPECT_EQ(scene->flag, c.generated);
        EXPECT_NE(zu_scn3d_getgeom(scene), nullptr);
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
    }
}

TEST_F(BaseLifeTest, ClassesBindByNameWithoutRegardToCase)
{
    base = zu_testplay::level({counting("Base", 0), counting("guard", 0)},
                              {{"one", "GUARD", 0, 0, 0}, {"two", "Guard", 0, 0, -20}, {"three", "nobody", 0, 0, -40}});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    zu_twex *program = zu_wex_getnamedclass("Base");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(base->baseclass.get(), program);
    EXPECT_EQ(intvariable("Base::runs"), 1);
    EXPECT_EQ(intvariable("guard::runs"), 2);
    zu_twex *guard = zu_wex_getnamedclass("guard");
    EXPECT_EQ(zu_actor_getclass(zu_base_getnamedactor(base, "one")), guard);
    EXPECT_EQ(zu_actor_getclass(zu_base_getnamedactor(base, "two")), guard);
    zu_tactor *three = zu_base_getnamedactor(base, "three");
    EXPECT_EQ(zu_actor_getclass(three), nullptr);
    for (int k = 0; k < ZU_ACTOR_NBLABEL; k++)
        EXPECT_EQ(three->label[k], -1);
    // The labels the class has are found, the others are -1.
    EXPECT_NE(base->label[ZU_BASE_LABELINSTALL], -1);
    EXPECT_EQ(base->label[ZU_BASE_LABELMANAGE], -1);
}

// A class made by hand with an install label that takes its two
// arguments and answers 0.
zu_twex *handclass(const char *name)
{
    ZuWexAsm w(name);
    w.label("install").op(ZU_WEX_OPPOP).reg("$d1").op(ZU_WEX_OPPOP).reg("$d1").op(ZU_WEX_OPEND).num(0);
    return w.link();
}

TEST_F(BaseLifeTest, ALevelWithoutProgramBindsTheLoadedClassesTheLaterWinning)
{
    zu_twex *early = handclass("guard");
    zu_twex *late = handclass("GUARD");
    zu_twex *earlybase = handclass("base");
    zu_twex *latebase = handclass("Base");
    base = zu_testplay::level({}, {{"one", "Guard", 0, 0, 0}});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    EXPECT_EQ(base->program.get(), nullptr);
    EXPECT_EQ(base->baseclass.get(), latebase);
    EXPECT_EQ(zu_actor_getclass(zu_base_getindexedactor(base, 0)), late);
    zu_base_uninstall(base);
    for (zu_twex *c : {early, late, earlybase, latebase})
        zu_wex_free(c);
}

TEST_F(BaseLifeTest, StartResetsPlayValuesThatInstallLabelsMaySetAgain)
{
    base = zu_testplay::level({counting("base", 0, "zu_base_setdistancelod2 me, 300.0")}, {{"a", "", 5, 6, 7}});
    ASSERT_NE(base, nullptr);
    zu_base_setdistancelod1(base, 100.0f);
    zu_base_setdistancelod2(base, 100.0f);
    zu_base_setcamerapos(base, 1, 2, 3);
    zu_base_lock(base);
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    zu_actor_setpos(a, 50, 50, 50);
    zu_base_insertlight(base, "lamp");
    zu_tlight *lamp = zu_base_getindexedlight(base, 0);
    lamp->firstpos[0] = 9.0f;
    lamp->sector = 4;
    zu_teventbox *box = zu_eventbox_new();
    zu_eventbox_setfirstpos(box, 1, 2, 3);
    zu_eventbox_setpos(box, 30, 30, 30);
    zu_base_inserteventbox(base, box);

    zu_base_install(base);
    EXPECT_EQ(zu_base_getdistancelod1(base), 1024.0f); // set before install: lost
    EXPECT_EQ(zu_base_getdistancelod2(base), 300.0f);  // set by the install label: kept
    EXPECT_EQ(zu_base_getlock(base), 0);
    EXPECT_EQ(zu_base_getcamerasector(base), -1);
    float x, y, z;
    zu_base_getcamerapos(base, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    zu_actor_getpos(a, &x, &y, &z);
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(a->flags, ZU_ACTOR_DISPLAYED | ZU_ACTOR_BLENDANIM);
    EXPECT_EQ(a->sector, -1);
    EXPECT_EQ(lamp->pos[0], 9.0f);
    EXPECT_EQ(lamp->sector, -1);
    EXPECT_EQ(box->sector, -1);
    EXPECT_EQ(box->pos[0], 1.0f);
    EXPECT_EQ(zu_eventbox_isenabled(box), 1);
    // The play lists exist between start and stop.
    EXPECT_NE(base->message.get(), nullptr);
    EXPECT_NE(base->projectile.get(), nullptr);
    EXPECT_NE(base->clonedvariable.get(), nullptr);
    EXPECT_NE(base->immediatelight.get(), nullptr);
    EXPECT_EQ(zu_xarray_getsize(base->message.get()), (int)sizeof(zu_tbasemessage));
    EXPECT_EQ(zu_xarray_getsize(base->projectile.get()), (int)sizeof(zu_tactor));
    EXPECT_EQ(zu_xarray_getsize(base->immediatelight.get()), (int)sizeof(zu_tlight));
    zu_base_uninstall(base);
    EXPECT_EQ(base->message.get(), nullptr);
    EXPECT_EQ(base->projectile.get(), nullptr);
    EXPECT_EQ(base->clonedvariable.get(), nullptr);
    EXPECT_EQ(base->immediatelight.get(), nullptr);
}

TEST_F(BaseLifeTest, ProjectileClassesSizeTheClonedVariableCells)
{
    tsource projectile = {"class bolt", "dim a,int", "dim b,int", "dim c,float", "base::classprojectile:", "end 0"};
    tsource small = {"class spark", "dim a,int", "base::classprojectile:", "end 0"};
    base = zu_testplay::level({counting("base", 0), projectile, small}, {});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    int bolt = zu_wex_getsizeclonedvar(zu_wex_getnamedclass("bolt"));
    EXPECT_GT(bolt, zu_wex_getsizeclonedvar(zu_wex_getnamedclass("spark")));
    EXPECT_EQ(zu_xarray_getsize(base->clonedvariable.get()), bolt);
}

TEST_F(BaseLifeTest, RestartReloadsTheStoredProgramAndStaysInstalled)
{
    // One stored form serves both loaders: install reads it as a packed
    // class file, restart unpacks it itself.
    tsource b = counting("base", 0);
    b.insert(b.end(), {"dim pre,int", "preinstall:", "pop me", "pre = pre + 1", "end 0"});
    base = zu_testplay::level({b, counting("guard", 1)}, zu_testplay::crowd(1, "guard"));
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    EXPECT_EQ(intvariable("base::pre"), 1);
    EXPECT_EQ(intvariable("guard::runs"), 2);
    zu_twex *first = base->program.get();
    ASSERT_NE(first, nullptr);
    zu_base_setdistancelod1(base, 5.0f);

    zu_base_restart(base);
    EXPECT_EQ(zu_base_isinstalled(base), 1);
    EXPECT_EQ(zu_base_getinstalledbase(), base);
    ASSERT_NE(base->program.get(), nullptr);
    // The reloaded classes start from their stored values: the install
    // labels ran once more, the preinstall label not at all.
    EXPECT_EQ(intvariable("base::runs"), 1);
    EXPECT_EQ(intvariable("guard::runs"), 2);
    EXPECT_EQ(intvariable("base::pre"), 0);
    EXPECT_EQ(base->baseclass.get(), zu_wex_getnamedclass("base"));
    EXPECT_EQ(zu_actor_getclass(zu_base_getindexedactor(base, 0)), zu_wex_getnamedclass("guard"));
    EXPECT_EQ(zu_base_getdistancelod1(base), 1024.0f);
    EXPECT_NE(base->message.get(), nullptr);
}

TEST_F(BaseLifeTest, UninstallGivesEverythingBack)
{
    tsource b = counting("base", 0);
    // The classes are freed after it: the label leaves its mark on the base.
    b.insert(b.end(), {"postuninstall:", "pop me", "zu_base_setname me, \"string::gone\"", "end 0"});
    // Each actor takes a copy of its class's variables and gets a message.
    tsource g = counting("guard", 0, "zu_actor_clonevar me");
    g.insert(g.begin() + 8, "zu_actor_pushmessage me, 1, 2, 3");
    base = zu_testplay::level({b, g}, zu_testplay::crowd(3, "guard"));
    ASSERT_NE(base, nullptr);
    int classes = zu_wex_getnbclass();
    // The small-block front end keeps the pages its pools grew to, so how
    // many blocks it holds depends on what earlier tests of the process did:
    // with its free lists off every block is the memory manager's to count.
    zu_mem_nofreelist();
    struct tfreelistback {
        ~tfreelistback() { zu_mem_usefreelist(); }
    } freelistback;
    int before = zu_lowmem_getnbusedblock();
    zu_base_install(base);
    EXPECT_EQ(zu_wex_getnbclass(), classes + 2);
    zu_tactor *a = zu_base_getindexedactor(base, 2);
    EXPECT_NE(zu_actor_getclonedvar(a), nullptr);
    EXPECT_EQ(zu_actor_getnbmessage(a), 1);
    zu_base_uninstall(base);
    EXPECT_STREQ(zu_base_getname(base), "gone");
    EXPECT_EQ(zu_actor_getclonedvar(a), nullptr);
    EXPECT_EQ(zu_actor_getnbmessage(a), 0);
    EXPECT_EQ(zu_base_getinstalledbase(), nullptr);
    EXPECT_EQ(zu_base_isinstalled(base), 0);
    EXPECT_EQ(zu_wex_getnbclass(), classes);
    EXPECT_EQ(base->program.get(), nullptr);
    EXPECT_EQ(base->baseclass.get(), nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
    // A second round behaves as the first.
    zu_base_install(base);
    EXPECT_EQ(intvariable("base::runs"), 1);
    zu_base_uninstall(base);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
}

TEST_F(BaseLifeTest, LifeCycleMisuseIsReportedAndGoesOn)
{
    base = zu_testplay::level({counting("base", 0)}, {});
    ASSERT_NE(base, nullptr);
    zu_base_uninstall(base);
    EXPECT_EQ(countprinted("Message: " ZU_BASE_NOTINSTALLEDERROR, 10), 1);
    zu_base_install(base);
    zu_tbase *other = zu_testplay::level({}, {});
    zu_base_install(other);
    EXPECT_EQ(countprinted("Message: " ZU_BASE_INSTALLEDERROR, 10), 1);
    EXPECT_EQ(zu_base_getinstalledbase(), other);
    zu_base_uninstall(other);
    zu_base_free(other);
    // The first base is still installed; its free reports that once and
    // uninstalls it first.
    zu_winbox_printconsol("marker");
    zu_base_free(base);
    base = nullptr;
    int reports = countsince("marker", "Message: " ZU_BASE_INSTALLEDERROR) +
                  countsince("marker", "Message: " ZU_BASE_NOTINSTALLEDERROR);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(zu_base_getinstalledbase(), nullptr);
}

TEST_F(BaseLifeTest, RequestsFromALabelWhileTheFrameRunsWaitForItsEnd)
{
    struct tcase {
        std::vector<void (*)(zu_tbase *)> requests;
        int installed; // after the frame
        int runs;      // install runs of the base class after the frame
    } cases[] = {
        {{zu_base_uninstall}, 0, 1},
        {{zu_base_restart}, 1, 1},
        {{zu_base_stop}, 1, 1},
        // The strongest request is the one carried out.
        {{zu_base_restart, zu_base_uninstall, zu_base_stop}, 0, 1},
    };
    for (const tcase &c : cases) {
        base = zu_testplay::level({counting("base", 0)}, {});
        ASSERT_NE(base, nullptr);
        zu_base_install(base);
        base->flags |= ZU_BASE_FLAGMANAGING;
        zu_winbox_printconsol("marker");
        for (auto request : c.requests)
            request(base);
        // Nothing was freed under the running frame.
        EXPECT_EQ(zu_base_isinstalled(base), 1);
        EXPECT_NE(base->message.get(), nullptr);
        EXPECT_NE(base->program.get(), nullptr);
        int warned = 0;
        for (const char *operation : {"zu_base_uninstall", "zu_base_restart", "zu_base_stop"})
            warned += countsince("marker", std::string("Warning: ") + operation + "() while managing, after the frame.");
        EXPECT_EQ(warned, (int)c.requests.size());
        base->flags &= ~ZU_BASE_FLAGMANAGING;
        zu_base_runpending(base);
        EXPECT_EQ(zu_base_isinstalled(base), c.installed);
        EXPECT_EQ(zu_base_getinstalledbase(), c.installed ? base : nullptr);
        if (c.installed) {
            EXPECT_EQ(intvariable("base::runs"), c.runs);
        }
        // Carried out once.
        zu_base_runpending(base);
        EXPECT_EQ(zu_base_isinstalled(base), c.installed);
        if (zu_base_isinstalled(base)) zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
    }
}

TEST_F(BaseLifeTest, ALabelUninstallingOrRestartingItsLevelWaitsForTheFrameToEnd)
{
    // The base's manage label counts frames and, at the second, asks for
    // the request; the actors' manage label still runs in that frame.
    struct tcase {
        const char *request;
        int installed;
    } cases[] = {{"zu_base_uninstall", 0}, {"zu_base_restart", 1}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.request);
        tsource b = {"class base", "dim frames,int", "dim p,int", "dim b,long", "manage:", "pop p",
                     "frames = frames + 1", "if frames, ==, 2", "b = zu_base_getinstalledbase()",
                     std::string(c.request) + " b", "endif", "end 0"};
        tsource g = {"class guard", "dim seen,int", "dim p,int", "manage:", "pop p", "seen = seen + 1", "end 0"};
        base = zu_testplay::level({b, g}, zu_testplay::crowd(2, "guard"));
        ASSERT_NE(base, nullptr);
        zu_base_install(base);
        EXPECT_EQ(zu_base_manage(base), -1);
        EXPECT_EQ(zu_base_manage(base), -1);
        EXPECT_EQ(zu_base_isinstalled(base), c.installed);
        EXPECT_EQ(zu_base_getinstalledbase(), c.installed ? base : nullptr);
        if (c.installed) {
            // Restarted: the classes start again and the next frame runs.
            EXPECT_EQ(intvariable("guard::seen"), 0);
            EXPECT_EQ(zu_base_manage(base), -1);
            EXPECT_EQ(intvariable("base::frames"), 1);
            EXPECT_EQ(intvariable("guard::seen"), 2);
            zu_base_uninstall(base);
        }
        zu_base_free(base);
        base = nullptr;
    }
}

TEST_F(BaseLifeTest, StopFreesTheActorsPhysicsAndThePhysicsKnowTheLevel)
{
    base = zu_testplay::level({counting("base", 0)}, zu_testplay::crowd(2, ""));
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    EXPECT_EQ(ptr_tglobalphysic.base, base);
    int before = zu_lowmem_getnbusedblock();
    // Physic records are the physics module's own; a script would make
    // them with its operations, here they are made by hand.
    zu_tactor *a = zu_base_getindexedactor(base, 1);
    auto *physic = static_cast<zu_tphysic *>(zu_mem_clearalloc((int)sizeof(zu_tphysic)));
    zu_p32set(physic->actor, a);
    zu_p32set(a->physic, physic);
    zu_base_restart(base);
    EXPECT_EQ(a->physic.get(), nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
    // Freeing a record clears its actor's pointer.
    physic = static_cast<zu_tphysic *>(zu_mem_clearalloc((int)sizeof(zu_tphysic)));
    zu_p32set(physic->actor, a);
    zu_p32set(a->physic, physic);
    zu_physic_free(physic);
    EXPECT_EQ(a->physic.get(), nullptr);
    EXPECT_EQ(zu_physic_free(nullptr), 0);
}

TEST_F(BaseLifeTest, AFreedLevelLeavesNoRequestBehind)
{
    zu_tbase *first = zu_testplay::level({counting("base", 0)}, {});
    ASSERT_NE(first, nullptr);
    zu_base_install(first);
    first->flags |= ZU_BASE_FLAGMANAGING;
    zu_base_restart(first);
    zu_base_free(first);
    EXPECT_EQ(zu_base_getinstalledbase(), nullptr);
    base = zu_testplay::level({counting("base", 0)}, {});
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    zu_base_runpending(base);
    EXPECT_EQ(intvariable("base::runs"), 1);
    EXPECT_EQ(zu_base_isinstalled(base), 1);
}

TEST_F(BaseLifeTest, ABaseBitmapNamedLikeAWorldTextureKeepsTheScenesPointersValid)
{
    base = zu_testplay::level({}, {});
    ASSERT_NE(base, nullptr);
    zu_base_insertworld3d(base, zu_testworld3d::row(2));
    zu_tworld3d *world = zu_base_getworld3d(base);
    zu_tbitmap *shared = zu_world3d_getnamedmaterial3d(world, "stone")->bitmap.get();
    zu_base_insertbitmap(base, zu_bitmap_create("STONE", 64, 8, 16));
    zu_base_install(base);
    zu_tmaterial3d *stone = zu_world3d_getnamedmaterial3d(world, "stone");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->bitmap.get(), shared);
    // The world's picture is now the base's, read through every scene
    // (a freed picture would show under the address sanitizer).
    for (int s = 0; s < zu_world3d_getnbsector(world); s++) {
        zu_tscn3d *scene = zu_world3d_getindexedsector(world, s)->scene.get();
        ASSERT_GT(scene->nbmaterial, 0);
        EXPECT_EQ(scene->material[0].bitmap.get(), shared);
        EXPECT_STREQ(scene->material[0].bitmap.get()->name, "STONE");
    }
    // The base keeps its own picture.
    EXPECT_NE(zu_base_getnamedbitmap(base, "STONE"), shared);
}

TEST_F(BaseLifeTest, SequencesRunTheBaseThenEveryActorWithTheSequence)
{
    tsource b = counting("base", 0);
    b.insert(b.end(), {"dim seq,long", "memorycardsave:", "pop seq", "zu_xarray_setcellint seq, 0, 0, 1", "end 0",
                       "memorycardload:", "pop seq", "zu_xarray_setcellint seq, 0, 0, 10", "end 0"});
    tsource g = counting("guard", 0);
    g.insert(g.end(), {"dim seq,long", "dim v,int", "memorycardsave:", "pop seq", "v = zu_xarray_getcellint(seq, 0, 0)",
                       "v = v * 2", "zu_xarray_setcellint seq, 0, 0, v", "end 0"});
    base = zu_testplay::level({b, g}, zu_testplay::crowd(3, "guard"));
    ASSERT_NE(base, nullptr);
    zu_txarray *sequence = zu_xarray_newarray(4);
    zu_xarray_insertcellend(sequence);
    zu_base_savesequence(base, sequence); // not installed: reported, runs nothing
    EXPECT_EQ(countprinted("Message: " ZU_BASE_NOTINSTALLEDERROR, 10), 1);
    zu_base_install(base);
    zu_base_savesequence(base, sequence);
    // The base first (1), then each of the three actors doubles it.
    EXPECT_EQ(zu_xarray_getcellint(sequence, 0, 0), 8);
    zu_base_loadsequence(base, sequence);
    EXPECT_EQ(zu_xarray_getcellint(sequence, 0, 0), 10);
    zu_base_savesequence(base, nullptr);
    EXPECT_EQ(zu_xarray_getcellint(sequence, 0, 0), 10);
    zu_xarray_free(sequence);
}

TEST_F(BaseLifeTest, ScriptsDriveTheLifeCycle)
{
    // A game script that builds nothing itself: it installs, restarts and
    // uninstalls the level handed to it.
    base = zu_testplay::level({counting("base", 0)}, {});
    ASSERT_NE(base, nullptr);
    zu_tbase *level = base;
    std::vector<std::string> lines = {"dim b,long",
                                      "dim n,int",
                                      "dim k,int",
                                      "b = zu_base_getinstalledbase()",
                                      "n = zu_base_isinstalled(b)",
                                      "zu_base_restart b",
                                      "k = zu_base_isinstalled(b)",
                                      "n = n * 10 + k",
                                      "zu_base_uninstall b",
                                      "k = zu_base_isinstalled(b)",
                                      "n = n * 10 + k",
                                      "end n"};
    zu_base_install(level);
    EXPECT_EQ(zu_testrunwexfile(lines), 110);
    EXPECT_EQ(zu_base_getinstalledbase(), nullptr);
}

} // namespace
