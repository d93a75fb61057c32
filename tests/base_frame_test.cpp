// Levels: one frame of the installed level. The pass rule of the manage
// labels, the lock and range rules for labels, controllers and animation,
// projectile deletion, the quit value, the controllers' once-per-frame
// flag, the immediate lights, the start of management and the assertion
// texts of steps called out of order.
#include "zu_testlevel.h"
#include "zu_testplay.h"
#include "zu_testwex.h"
#include "zu_testwexasm.h"
#include "zu_testworld3d.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_player.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int frametime = 16;

class BaseFrameTest : public ZuWexToolsTest {
  protected:
    zu_tbase *base = nullptr;

    void SetUp() override
    {
        ZuWexToolsTest::SetUp();
        zu_sys_setdebugmode(0); // assertions report and go on
        zu_sys_forcetimer((float)frametime);
        base = zu_base_new();
        zu_base_insertmodel(base, "body");
        zu_testlevel::animate(base, 0, {40, 40});
    }
    void TearDown() override
    {
        if (base != nullptr) {
            for (int i = 0; i < base->nbactor; i++) {
                zu_tactor *actor = base->actor[i].get();
                if (actor->automat) zu_automat_free(actor->automat.get());
            }
            for (zu_p32<zu_txarray> *list :
                 {&base->projectile, &base->immediatelight, &base->clonedvariable, &base->message})
                if (*list) {
                    zu_xarray_free(list->get());
                    *list = {};
                }
            base->flags = 0;
            main_tbase = nullptr;
            zu_base_free(base);
        }
        zu_sys_forcetimer(0.0f);
        ZuWexToolsTest::TearDown();
    }

    zu_tactor *addactor(const char *name, const char *classname, float autodisable = 0.0f, float camera = 0.0f)
    {
        zu_base_insertactor(base, name, 0, 0, 0, 0, 0, 0, 0);
        zu_tactor *actor = zu_base_getnamedactor(base, name);
        zu_actor_setclassname(actor, classname);
        actor->autodisabledistance = autodisable;
        actor->cameradistance = camera;
        return actor;
    }

    static void bindlabels(zu_twex *c, int32_t *label)
    {
        static const char *names[ZU_BASE_NBLABEL] = {"install",   "uninstall",      "manage",        "display2d",
                                                     "display3d", "memorycardload", "memorycardsave"};
        for (int i = 0; i < ZU_BASE_NBLABEL; i++)
            label[i] = zu_wex_getlabeladress(c, names[i]);
    }

    // The level made playable the way its install leaves it: the program's
    // classes bound to the base and its actors, every actor started, the
    // frame's free lists made, the base installed.
    void play(const std::vector<std::string> &sources = {})
    {
        for (int i = 0; i < base->nbactor; i++) {
            zu_tactor *actor = base->actor[i].get();
            float autodisable = actor->autodisabledistance, camera = actor->cameradistance;
            zu_actor_start(actor);
            actor->autodisabledistance = autodisable, actor->cameradistance = camera;
            for (int &l : actor->label)
                l = -1;
        }
        for (int &l : base->label)
            l = -1;
        for (const std::string &source : sources) {
            zu_twex *c = zu_wextools_compiletext(source.data(), (int)source.size(), 1);
            ASSERT_NE(c, nullptr) << source;
            if (strcmp(zu_wex_getclassname(c), "base") == 0) {
                zu_p32set(base->baseclass, c);
                bindlabels(c, base->label);
            }
            for (int i = 0; i < base->nbactor; i++) {
                zu_tactor *actor = base->actor[i].get();
                if (zu_str_cmpcase(actor->classname, zu_wex_getclassname(c)) != 0) continue;
                zu_p32set(actor->wexclass, c);
                bindlabels(c, actor->label);
            }
        }
        zu_p32set(base->projectile, zu_xarray_newfreelist((int)sizeof(zu_tactor)));
        zu_p32set(base->immediatelight, zu_xarray_newfreelist((int)sizeof(zu_tlight)));
        zu_p32set(base->clonedvariable, zu_xarray_newfreelist(4));
        zu_p32set(base->message, zu_xarray_newfreelist((int)sizeof(zu_tbasemessage)));
        base->camerasector = -1;
        base->time = 0;
        base->flags |= ZU_BASE_FLAGINSTALLED;
        main_tbase = base;
    }

    // A class variable's value.
    int var(const char *classname, const char *name)
    {
        zu_twex *c = zu_wex_getnamedclass(classname);
        if (c == nullptr) ADD_FAILURE() << "no class " << classname;
        return c == nullptr ? -1 : zu_wex_getvariableint(zu_wex_getnamedvariable(c, name));
    }

    zu_tactor *addprojectile(const char *classname, float autodisable, float camera)
    {
        auto *p = static_cast<zu_tactor *>(zu_xarray_insertcellend(base->projectile.get()));
        memset(p, 0, sizeof *p);
        strcpy(p->name, "shot");
        strcpy(p->classname, classname);
        p->autodisabledistance = autodisable;
        p->cameradistance = camera;
        for (int &l : p->label)
            l = -1;
        if (zu_twex *c = zu_wex_getnamedclass(classname)) {
            zu_p32set(p->wexclass, c);
            bindlabels(c, p->label);
        }
        return p;
    }

    int nbprojectile() { return zu_xarray_getnbcell(base->projectile.get()); }
    int nbimmediatelight() { return zu_xarray_getnbcell(base->immediatelight.get()); }
};

// A class whose manage label counts its runs and returns 1 while the pass
// is below `until`.
std::string counting(const char *name, int until)
{
    return "class " + std::string(name) +
           "\ndim runs,int\ndim pass,int\ndim result,int\nmanage:\npop pass\nruns = runs + 1\nresult = 0\n"
           "if pass, <, " +
           std::to_string(until) + "\nresult = 1\nendif\nend result\n";
}

TEST_F(BaseFrameTest, PassesRunUntilEveryLabelReturnsZero)
{
    addactor("still", "quiet");
    addactor("eager", "busy");
    play({counting("base", 2), counting("quiet", 0), counting("busy", 1)});
    EXPECT_EQ(zu_base_manage(base), -1);
    // The base asks for passes 1 and 2; the quiet actor said 0 in pass 0
    // and is not run again, the busy one stops after pass 1.
    EXPECT_EQ(var("base", "runs"), 3);
    EXPECT_EQ(var("base", "pass"), 2);
    EXPECT_EQ(var("quiet", "runs"), 1);
    EXPECT_EQ(var("busy", "runs"), 2);
    EXPECT_EQ(base->labelresult, 0);
    // Every frame starts again from pass 0.
    zu_base_manage(base);
    EXPECT_EQ(var("base", "runs"), 6);
    EXPECT_EQ(var("quiet", "runs"), 2);
}

TEST_F(BaseFrameTest, PassesThatNeverSettleEndAfter257WithTheScriptError)
{
    addactor("eager", "busy");
    play({counting("base", 1000), counting("busy", 0)});
    zu_base_manage(base);
    EXPECT_EQ(var("base", "runs"), 257);
    EXPECT_EQ(var("busy", "runs"), 1);
    std::vector<std::string> lines = zu_test_consollines(5);
    EXPECT_EQ(lines[0], "Wex execution error detected:");
    EXPECT_NE(lines[3].find("sources/zu_base_frame.cpp"), std::string::npos) << lines[3];
}

// Actors of class "mover" with an enabled automat each: label runs (the
// label leaves 0 where the test put 99), controller runs (the automat turns
// the actor to its own heading) and the animation clock can each be seen
// after a frame.
class BaseFrameActorTest : public BaseFrameTest {
  protected:
    std::vector<zu_tactor *> actors;
    zu_tactor *add(float autodisable, float camera)
    {
        actors.push_back(addactor(("hero" + std::to_string(actors.size())).c_str(), "mover", autodisable, camera));
        return actors.back();
    }
    void start(const std::vector<std::string> &sources = {counting("base", 0)})
    {
        std::vector<std::string> all = sources;
        all.push_back(counting("mover", 0));
        play(all);
        for (zu_tactor *actor : actors) {
            zu_tautomat *automat = zu_automat_new();
            zu_automat_setptractor(automat, actor);
            zu_automat_enable(automat);
            automat->angy = 1024;
            actor->labelresult = 99;
        }
    }
    static bool labelran(zu_tactor *actor) { return actor->labelresult == 0; }
    static bool controllerran(zu_tactor *actor) { return actor->ang[1] == 1024; }
};

TEST_F(BaseFrameActorTest, AutoDisableDistanceKeepsFarActorsIdle)
{
    struct {
        float autodisable, camera;
        bool runs;
    } cases[] = {{500.0f, 600.0f, false}, {500.0f, 400.0f, true}, {500.0f, 500.0f, false}, {0.0f, 1e6f, true}};
    for (const auto &k : cases)
        add(k.autodisable, k.camera);
    start();
    zu_base_manage(base);
    for (size_t i = 0; i < actors.size(); i++) {
        SCOPED_TRACE(testing::Message() << cases[i].autodisable << " at " << cases[i].camera);
        EXPECT_EQ(labelran(actors[i]), cases[i].runs);
        EXPECT_EQ(controllerran(actors[i]), cases[i].runs);
        EXPECT_EQ(actors[i]->count, cases[i].runs ? frametime : 0);
    }
}

TEST_F(BaseFrameActorTest, LockedLevelRunsOnlyTheBaseLabel)
{
    zu_tactor *actor = add(0.0f, 0.0f);
    start();
    zu_base_lock(base);
    zu_base_manage(base);
    EXPECT_EQ(var("base", "runs"), 1);
    EXPECT_FALSE(labelran(actor));
    EXPECT_FALSE(controllerran(actor));
    EXPECT_EQ(actor->count, 0);
    EXPECT_EQ(base->flags & ZU_BASE_FLAGCONTROLLERS, 0);
    // Unlocked, everything runs again.
    zu_base_unlock(base);
    zu_base_manage(base);
    EXPECT_TRUE(labelran(actor));
    EXPECT_TRUE(controllerran(actor));
    EXPECT_EQ(actor->count, frametime);
}

TEST_F(BaseFrameActorTest, ControllersRunOncePerFrame)
{
    zu_tactor *actor = add(0.0f, 0.0f);
    // The base's manage label runs the controllers early and then turns the
    // actor: the frame's own call must not run them again.
    start({"class base\ndim b,void\ndim a,void\nmanage:\npop 0\nb = zu_base_getinstalledbase()\n"
           "zu_base_forcemanageautomat b\na = zu_base_getindexedactor(b, 0)\nzu_actor_setang a, 7, 7, 7\nend 0\n"});
    zu_base_manage(base);
    EXPECT_EQ(actor->ang[1], 7);
    EXPECT_EQ(actor->count, frametime);
    // Alone, between the steps, it runs once too; the next frame's start
    // clears the flag.
    zu_base_startmanage(base);
    zu_base_forcemanageautomat(base);
    EXPECT_EQ(actor->ang[1], 1024);
    EXPECT_NE(base->flags & ZU_BASE_FLAGCONTROLLERS, 0);
    actor->ang[1] = 5;
    zu_base_forcemanageautomat(base);
    EXPECT_EQ(actor->ang[1], 5);
    zu_base_endmanage(base);
    zu_base_flush(base);
}

TEST_F(BaseFrameActorTest, EnabledPlayerTakesOverTheAutomat)
{
    zu_tactor *actor = add(0.0f, 0.0f);
    start();
    zu_tplayer *player = zu_player_new();
    zu_player_setactor(player, actor);
    ASSERT_EQ(zu_automat_getptrplayer(actor->automat.get()), player);
    player->keyup = 1;
    player->keyrun = 1;
    player->keyturny = 256; // turns the heading by speedrot per ms
    actor->automat->speedrot = 1.0f;
    zu_base_manage(base);
    // The player ran (its key flags) and the automat left the actor to it:
    // the player turned it away from the automat's heading.
    EXPECT_EQ(zu_player_getflag(player), ZU_PLAYER_MOVE | ZU_PLAYER_RUN);
    EXPECT_FALSE(controllerran(actor));
    EXPECT_EQ(actor->ang[1], 1024 + frametime);
    actor->automat->angy = 1024;
    zu_player_disable(player);
    zu_base_manage(base);
    EXPECT_TRUE(controllerran(actor));
}

// The level's stop frees automats: the player goes with its automat and the
// actor is left without one.
TEST_F(BaseFrameTest, FreeingAnAutomatUnbindsItsActorAndFreesItsPlayer)
{
    zu_tactor *actor = addactor("hero", "none");
    zu_mem_nofreelist();
    int blocks = zu_lowmem_getnbusedblock();
    zu_tautomat *automat = zu_automat_new();
    zu_automat_setptractor(automat, actor);
    zu_tplayer *player = zu_player_new();
    zu_player_setactor(player, actor);
    EXPECT_EQ(zu_player_getactor(player), actor);
    static int releases = 0;
    releases = 0;
    automat->parentclass = zu_addr32(automat);
    automat->deleteparentclass = zu_addr32(reinterpret_cast<void *>(+[](void *) { releases++; }));
    zu_automat_free(automat);
    EXPECT_FALSE(actor->automat);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    zu_mem_usefreelist();
}

TEST_F(BaseFrameTest, FlaggedProjectileGoesOnlyWhileInRange)
{
    play({counting("base", 0), counting("shot", 0)});
    int releases = 0;
    static int *counter = nullptr;
    counter = &releases;
    zu_tactor *near = addprojectile("shot", 0.0f, 0.0f);
    zu_tactor *far = addprojectile("shot", 100.0f, 200.0f);
    for (zu_tactor *p : {near, far}) {
        p->flags |= ZU_ACTOR_DELETED;
        zu_actor_setparentclass(p, p, [](void *) { ++*counter; });
        ASSERT_NE(zu_actor_pushmessage(p, 0, 0, 7), nullptr);
    }
    zu_base_manage(base);
    EXPECT_EQ(var("shot", "runs"), 1);
    ASSERT_EQ(nbprojectile(), 1);
    // A deleted projectile's messages go back with it.
    EXPECT_EQ(zu_xarray_getnbcell(base->message.get()), 1);
    EXPECT_EQ(zu_xarray_getptrcell(base->projectile.get()), far);
    EXPECT_EQ(releases, 1);
    // Back in range, it goes in the pass it takes part in.
    far->cameradistance = 50.0f;
    zu_base_manage(base);
    EXPECT_EQ(nbprojectile(), 0);
    EXPECT_EQ(zu_xarray_getnbcell(base->message.get()), 0);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(var("shot", "runs"), 2);
}

// The frame carries each tracked sound of an actor within its auto-disable
// distance (here a voice that no longer plays, which the actor lets go);
// an actor beyond that distance keeps its sound as it was.
TEST_F(BaseFrameTest, FrameCarriesSoundsOfActorsInRange)
{
    zu_tactor *near = addactor("near", "none", 0.0f, 0.0f);
    zu_tactor *far = addactor("far", "none", 100.0f, 200.0f);
    play();
    for (zu_tactor *a : {near, far}) {
        a->soundstate = 2;
        a->voice = 0;
        a->soundflags = 4;
        a->sounddistance = 10.0f;
    }
    zu_base_manage(base);
    // No voice 0 plays: the near actor's loop lets it go and waits to start
    // again; the far actor is beyond its auto-disable distance and untouched.
    EXPECT_EQ(zu_actor_getsoundstate(near), 1);
    EXPECT_EQ(zu_actor_getsoundstate(far), 2);
}

TEST_F(BaseFrameTest, QuitValueIsHandedOutOnce)
{
    play();
    zu_base_setflagquit(base, 3);
    EXPECT_EQ(zu_base_manage(base), 3);
    EXPECT_EQ(zu_base_manage(base), -1);
    zu_base_setflagquit(base, 0);
    EXPECT_EQ(zu_base_manage(base), 0);
}

TEST_F(BaseFrameTest, StartOfManagementAdvancesClockPositionsAndEventBoxes)
{
    zu_base_insertworld3d(base, zu_testworld3d::row(3));
    zu_tactor *actor = addactor("hero", "none");
    zu_teventbox *box = zu_eventbox_new();
    zu_base_inserteventbox(base, box);
    play();
    box->pos[0] = 20.0f; // the middle of room 2
    box->sector = -1;
    zu_actor_setpos(actor, 1, 2, 3);
    zu_base_startmanage(base);
    EXPECT_EQ(base->time, frametime);
    EXPECT_EQ(actor->lastpos[0], 1.0f);
    EXPECT_EQ(actor->lastpos[2], 3.0f);
    EXPECT_EQ(box->sector, 2);
    EXPECT_TRUE(zu_base_ismanaging(base));
    zu_base_endmanage(base);
    EXPECT_FALSE(zu_base_ismanaging(base));
    zu_base_flush(base);
    zu_base_manage(base);
    EXPECT_EQ(base->time, 2 * frametime);
}

TEST_F(BaseFrameTest, StepsOutOfOrderAreReportedAndStillRun)
{
    const char *notinstalled = "Message: Error, base is not installed!";
    zu_base_startmanage(base);
    EXPECT_EQ(zu_test_consollines(2)[0], notinstalled);
    EXPECT_TRUE(zu_base_ismanaging(base));
    base->flags = 0;
    play();
    zu_base_startmanage(base);
    zu_base_startmanage(base);
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready managing!");
    zu_base_endmanage(base);
    zu_base_endmanage(base);
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is not managing!");
    EXPECT_EQ(base->time, 2 * frametime);
    base->flags &= ~ZU_BASE_FLAGINSTALLED;
    zu_base_flush(base);
    EXPECT_EQ(zu_test_consollines(2)[0], notinstalled);
    zu_base_forcedisplay(base);
    EXPECT_EQ(zu_test_consollines(2)[0], notinstalled);
    EXPECT_NE(base->flags & ZU_BASE_FLAGDISPLAYCLOSED, 0);
}

TEST_F(BaseFrameTest, NullBaseIsIgnored)
{
    EXPECT_EQ(zu_base_manage(nullptr), -1);
    EXPECT_EQ(zu_base_flush(nullptr), -1);
    zu_base_forcemanageautomat(nullptr);
    zu_base_forcedisplay(nullptr);
    EXPECT_EQ(zu_base_ismanaging(nullptr), 0);
    EXPECT_EQ(zu_base_launchimmediatelight(nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

// Base lights enter the frame as copies that own nothing: deleting the copy
// frees neither the light's field nor calls its script owner's release.
TEST_F(BaseFrameTest, BaseLightsBecomeImmediateLightsThatOwnNothing)
{
    zu_base_insertlight(base, "sun");
    zu_base_insertlight(base, "lamp");
    zu_tlight *sun = zu_base_getindexedlight(base, 0);
    zu_light_setfield(sun, zu_field_new());
    static int releases = 0;
    releases = 0;
    zu_light_setparentclass(sun, sun, [](void *) { releases++; });
    play();
    zu_base_startmanage(base);
    ASSERT_EQ(nbimmediatelight(), 2);
    auto *copy = static_cast<zu_tlight *>(zu_xarray_getptrcell(base->immediatelight.get()));
    EXPECT_STREQ(copy->name, "sun");
    EXPECT_EQ(copy->radius, sun->radius);
    EXPECT_FALSE(copy->field);
    EXPECT_EQ(copy->parentclass, 0u);
    // The end of display deletes the frame's lights; the level's keep theirs.
    zu_base_endmanage(base);
    zu_base_flush(base);
    EXPECT_EQ(nbimmediatelight(), 0);
    EXPECT_EQ(releases, 0);
    ASSERT_TRUE(sun->field);
    EXPECT_EQ(zu_field_getnbkey(sun->field.get()), 0);
    // A locked display keeps the level's lights out of the frame.
    zu_base_lockdisplay(base);
    zu_base_startmanage(base);
    EXPECT_EQ(nbimmediatelight(), 0);
    zu_base_endmanage(base);
    zu_base_flush(base);
    zu_light_releaseparentclass(sun);
    EXPECT_EQ(releases, 1);
}

TEST_F(BaseFrameTest, ScriptsLaunchImmediateLights)
{
    play({"class base\ndim b,void\nmanage:\npop 0\nb = zu_base_getinstalledbase()\n"
          "zu_base_launchimmediatelight b, 0, 4, 1.5, 2.5, 3.5, 10, 20, 30, 100.0, 6\nend 0\n"});
    // Run where the frame runs it, while the frame's display is open.
    zu_base_startdisplay(base);
    zu_actor_runlabel(nullptr, base->baseclass.get(), base->label[ZU_BASE_LABELMANAGE], 0, nullptr, 0, 0);
    ASSERT_EQ(nbimmediatelight(), 1);
    auto *light = static_cast<zu_tlight *>(zu_xarray_getptrcell(base->immediatelight.get()));
    EXPECT_EQ(light->sector, 4);
    EXPECT_EQ(light->pos[0], 1.5f);
    EXPECT_EQ(light->pos[1], 2.5f);
    EXPECT_EQ(light->pos[2], 3.5f);
    EXPECT_EQ(light->color[0], 10);
    EXPECT_EQ(light->color[1], 20);
    EXPECT_EQ(light->color[2], 30);
    EXPECT_EQ(light->radius, 100.0f);
    EXPECT_EQ(light->flags, ZU_LIGHT_WORLD | ZU_LIGHT_ACTOR);
    EXPECT_EQ(light->name[0], '\0');
    zu_base_enddisplay(base);
    EXPECT_EQ(nbimmediatelight(), 0);
}

// Levels installed from their stored program, played frame by frame.
class BaseFramePlayTest : public ZuPlayTest {
  protected:
    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_setdebugmode(0);
        zu_sys_forcetimer((float)frametime);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        ZuPlayTest::TearDown();
    }
    int var(const char *classname, const char *name)
    {
        zu_twex *c = zu_wex_getnamedclass(classname);
        if (c == nullptr) ADD_FAILURE() << "no class " << classname;
        return c == nullptr ? -1 : zu_wex_getvariableint(zu_wex_getnamedvariable(c, name));
    }
};

TEST_F(BaseFramePlayTest, InstalledLevelPlaysFrames)
{
    base = zu_testplay::level({{"class base", "dim frames,int", "manage:", "pop 0", "frames = frames + 1", "end 0"},
                               {"class walker", "dim runs,int", "manage:", "pop 0", "runs = runs + 1", "end 0"}},
                              zu_testplay::crowd(3, "walker"));
    ASSERT_NE(base, nullptr);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(zu_base_manage(base), -1);
    EXPECT_EQ(var("base", "frames"), 5);
    EXPECT_EQ(var("walker", "runs"), 15);
    EXPECT_EQ(base->time, 5 * frametime);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(zu_base_getindexedactor(base, i)->lastcount, 4 * frametime);
    EXPECT_EQ(zu_xarray_getnbcell(base->immediatelight.get()), 0);
}

// A label that uninstalls or restarts its level while the frame runs: the
// frame ends on the installed level (no report from its flush) and the
// request is carried out after it.
TEST_F(BaseFramePlayTest, LifeCycleRequestsFromLabelsWaitForTheFrame)
{
    struct {
        const char *operation;
        bool installed;
    } cases[] = {{"zu_base_uninstall", false}, {"zu_base_restart", true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.operation);
        base = zu_testplay::level(
            {{"class base", "dim b,void", "dim frames,int", "manage:", "pop 0", "frames = frames + 1",
              "if frames, ==, 2", "b = zu_base_getinstalledbase()", std::string(k.operation) + " b", "endif", "end 0"}},
            {});
        ASSERT_NE(base, nullptr);
        zu_base_install(base);
        zu_base_manage(base);
        zu_winbox_printconsol("second frame");
        EXPECT_EQ(zu_base_manage(base), -1);
        std::vector<std::string> lines = zu_test_consollines(40);
        auto from = std::find(lines.rbegin(), lines.rend(), "second frame");
        ASSERT_NE(from, lines.rend());
        std::vector<std::string> printed(lines.rbegin(), from);
        for (const std::string &l : printed)
            EXPECT_EQ(l.find("Error"), std::string::npos) << l;
        EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const std::string &l) {
            return l.find(std::string(k.operation) + "() while managing") != std::string::npos;
        }));
        EXPECT_EQ(zu_base_isinstalled(base) != 0, k.installed);
        EXPECT_FALSE(zu_base_ismanaging(base));
        // A restart started the level's clock again.
        if (k.installed) {
            EXPECT_EQ(base->time, 0);
        }
        if (zu_base_isinstalled(base)) zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
    }
}

} // namespace
