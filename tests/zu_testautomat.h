// Levels for tests of automats' messages, combat and routes: one large
// cube room (zu_testrooms) where walls of the obstacles' collision id
// stand, two models "body" and "kin" with the same named groups, and
// actors whose enabled automats wait on the floor at y 0, colliding with
// the walls only. Frames are run one automat at a time, the actor's
// previous position saved first as the level's frame saves it.
#pragma once

#include "zu_testplay.h"
#include "zu_testsweep.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_model.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zu_testautomat {

// The groups of both models, in this order (group i is named groups[i]).
inline const std::vector<std::string> &groups()
{
    static const std::vector<std::string> names = {"walk", "wait",  "run",  "fight",
                                                   "hit",  "death", "dead", "waitweapon"};
    return names;
}

// An actor: name, model (0 body, 1 kin), class name, place on the floor.
struct tplace {
    std::string name;
    float x, z;
    int model = 0;
    std::string classname = "";
};

} // namespace zu_testautomat

class ZuAutomatTest : public ZuPlayTest {
  protected:
    static constexpr int ID = 9; // the automat message id of these tests
    static constexpr float half = 2500.0f;
    std::vector<zu_tautomat *> automats;

    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_initrandom(4242);
        zu_automat_setmessageid(ID);
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0.0f);
        zu_automat_setmessageid(0);
        zu_automat_freefamily();
        ZuPlayTest::TearDown();
    }
    // The level, installed, with the frame time; walls are put into the
    // world (sector 0) before the install.
    void make(const std::vector<zu_testautomat::tplace> &actors, const std::function<void(zu_tworld3d *)> &walls = {},
              const std::vector<zu_testplay::tsource> &classes = {}, int frametime = 30)
    {
        zu_sys_forcetimer((float)frametime);
        base = zu_base_new();
        zu_base_setname(base, "automats");
        zu_testrooms::tlevel level;
        level.rooms.push_back({0, 0, 0, half, {90, 90, 90}, {0, -0.8f * half, 0}});
        zu_tworld3d *world = zu_testrooms::build(level);
        if (walls) walls(world);
        zu_testsweep::relink(world);
        zu_base_insertworld3d(base, world);
        for (const char *name : {"body", "kin"}) {
            zu_base_insertmodel(base, name);
            int m = zu_base_getnbmodel(base) - 1;
            zu_testlevel::animate(base, m, {4, 8});
            for (const std::string &g : zu_testautomat::groups())
                zu_model_insertgroupanim(zu_base_getindexedmodel(base, m), g.c_str(), 0);
        }
        for (const auto &p : actors) {
            zu_base_insertactor(base, p.name.c_str(), p.model, p.x, 0.0f, p.z, 0, 0, 0);
            zu_actor_setclassname(zu_base_getindexedactor(base, zu_base_getnbactor(base) - 1), p.classname.c_str());
        }
        if (!classes.empty()) {
            ASSERT_EQ(zu_testplay::setprogram(base, classes), 0);
        }
        zu_base_install(base);
        ASSERT_TRUE(zu_base_isinstalled(base));
        for (int i = 0; i < (int)actors.size(); i++) {
            zu_tactor *b = actor(i);
            zu_tautomat *a = zu_actor_createautomat(b);
            zu_automat_enable(a);
            a->state = ZU_AUTOMAT_WAIT;
            b->colid = zu_testsweep::WALL;
            b->pos[1] = b->colpos[1] = 0.0f;
            memcpy(b->lastpos, b->pos, sizeof b->pos);
            automats.push_back(a);
        }
    }
    zu_tactor *actor(int i) { return zu_base_getindexedactor(base, i); }
    static int group(const char *name)
    {
        const auto &g = zu_testautomat::groups();
        for (size_t i = 0; i < g.size(); i++)
            if (g[i] == name) return (int)i;
        ADD_FAILURE() << "no group " << name;
        return -1;
    }
    // One frame of automat i, its previous position saved first.
    void frame(int i)
    {
        zu_tactor *b = actor(i);
        memcpy(b->lastpos, b->pos, sizeof b->pos);
        zu_automat_manage(automats[(size_t)i]);
    }
    // A message of the automats to actor i.
    zu_tbasemessage *send(int i, int type, int priority = 0)
    {
        zu_tbasemessage *m = zu_actor_pushmessage(actor(i), type, priority, ID);
        EXPECT_NE(m, nullptr);
        return m;
    }
    // A message ended this frame and the automat went back to waiting: the
    // wait state ran (its group plays), and may have set off walking.
    void expectwaiting(zu_tautomat *a)
    {
        EXPECT_EQ(a->currentgroupanim, group("wait"));
        EXPECT_TRUE(a->state == ZU_AUTOMAT_WAIT || a->state == ZU_AUTOMAT_WALK) << a->state;
    }
    // The heading from actor i toward actor j.
    int headingto(int i, int j)
    {
        int ax = 0, dax = 0, ay = 0, day = 0;
        zu_actor_getactorangdelta(actor(i), actor(j), &ax, &dax, &ay, &day);
        return ay;
    }
};
