// The automat's target search asks the level's actor index for the actors
// it could see at all: in a moving crowd of two hostile families it must
// take exactly the foe the walk over every actor takes, the first in actor
// order, whatever the detect distances (even given negative, or the near
// one beyond the far one).
#include "zu_testautomat.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_sys.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using zu_testautomat::tplace;

class AutomatTargetTest : public ZuAutomatTest {
  protected:
    void TearDown() override
    {
        zu_base_setactorgridmode(ZU_BASE_ACTORGRIDAUTO);
        ZuAutomatTest::TearDown();
    }
    // Whether the index answers for the box the search asks about.
    bool indexanswers(int i, float reach)
    {
        int32_t out[256];
        const float *p = actor(i)->pos;
        return zu_base_gatheractors(base, p[0], p[2], p[0], p[2], reach, -1, out, 256) >= 0;
    }
};

TEST_F(AutomatTargetTest, SearchThroughTheIndexTakesTheWalksTarget)
{
    constexpr int crowd = 40;
    constexpr float span = 160.0f;
    std::mt19937 random(5150);
    std::uniform_real_distribution<float> where(-span, span), step(-12.0f, 12.0f), height(-25.0f, 0.0f);
    std::vector<tplace> places;
    for (int i = 0; i < crowd; i++)
        places.push_back({"m" + std::to_string(i), where(random), where(random), i % 2});
    // A wall across the middle hides some foes from automats between the
    // two detect distances.
    make(places, [](zu_tworld3d *w) { zu_testsweep::wall(w, 0, "wall", 0, -100, 0, 60); });
    ASSERT_EQ(zu_automat_insertfamily(), 0);
    ASSERT_EQ(zu_automat_insertfamily(), 1);
    zu_automat_setfamilyflag(0, 1, 2);
    zu_automat_setfamilyflag(1, 0, 2);
    // A few large distances make the index stand down (too wide a box): the
    // walk must then run as before.
    std::uniform_real_distribution<float> nearest(-20.0f, 35.0f), farthest(-45.0f, 45.0f);
    std::uniform_int_distribution<int> angle(0, 8191), vision(256, 4096), oneinten(0, 9);
    for (int i = 0; i < crowd; i++) {
        zu_tautomat *a = automats[(size_t)i];
        a->family = i % 3 == 0 ? 1 : 0;
        a->distancetargetdetectmin = nearest(random);
        a->distancetargetdetectmax = i % 13 == 5 ? 300.0f : farthest(random);
        a->visionanglemax = vision(random);
        a->headheight = 10.0f;
        actor(i)->ang[1] = angle(random);
    }

    int compared = 0, found = 0, throughindex = 0;
    for (int f = 0; f < 60; f++) {
        zu_tactorgridscope round(base, nullptr);
        for (int i = 0; i < crowd; i++) {
            zu_tautomat *a = automats[(size_t)i];
            // Some die and come back; some move within the round, after the
            // index checked itself.
            a->life = oneinten(random) == 0 ? 0.0f : 255.0f;
            if (oneinten(random) < 3) {
                const float *p = actor(i)->pos;
                zu_actor_setpos(actor(i), p[0] + step(random), height(random), p[2] + step(random));
                actor(i)->ang[1] = angle(random);
            }
        }
        for (int i = 0; i < crowd; i++) {
            zu_tautomat *a = automats[(size_t)i];
            if (a->life <= 0.0f) continue;
            zu_tautomat *chosen[2] = {};
            for (int walk = 0; walk < 2; walk++) {
                zu_base_setactorgridmode(walk ? ZU_BASE_ACTORGRIDNEVER : ZU_BASE_ACTORGRIDALWAYS);
                a->target = {};
                chosen[walk] = zu_automat_checktarget(a);
            }
            a->target = {};
            SCOPED_TRACE("frame " + std::to_string(f) + " automat " + std::to_string(i));
            EXPECT_EQ(chosen[0], chosen[1]);
            compared++;
            found += chosen[1] != nullptr;
            zu_base_setactorgridmode(ZU_BASE_ACTORGRIDALWAYS);
            float reach = std::max(std::fabs(a->distancetargetdetectmin), std::fabs(a->distancetargetdetectmax));
            throughindex += indexanswers(i, reach);
        }
    }
    // The fixture's promise: the index answered most searches, and many
    // found a foe while many did not.
    EXPECT_GT(throughindex, compared / 2);
    EXPECT_LT(throughindex, compared);
    EXPECT_GT(found, compared / 10);
    EXPECT_LT(found, compared * 4 / 5);
}

// The whole crowd living its own frames (waiting, walking, chasing and
// fighting its foes) twice from one seed, the index on and then off: every
// automat holds the same target in every frame, and ends where it did.
TEST_F(AutomatTargetTest, CrowdFramesMatchWithTheIndexOnAndOff)
{
    constexpr int crowd = 30, frames = 120;
    struct trun {
        std::vector<std::vector<int>> targets; // per frame, the target's actor index or -1
        std::vector<float> ends;
    } runs[2];
    for (int walk = 0; walk < 2; walk++) {
        zu_base_setactorgridmode(walk ? ZU_BASE_ACTORGRIDNEVER : ZU_BASE_ACTORGRIDALWAYS);
        zu_sys_initrandom(4242);
        std::mt19937 random(808);
        std::uniform_real_distribution<float> where(-120.0f, 120.0f), detect(15.0f, 45.0f);
        std::vector<tplace> places;
        for (int i = 0; i < crowd; i++)
            places.push_back({"m" + std::to_string(i), where(random), where(random), i % 2});
        make(places);
        zu_automat_insertfamily();
        zu_automat_insertfamily();
        zu_automat_setfamilyflag(0, 1, 2);
        zu_automat_setfamilyflag(1, 0, 2);
        for (int i = 0; i < crowd; i++) {
            zu_tautomat *a = automats[(size_t)i];
            a->family = i % 2;
            a->flag |= 2; // aggressive: foes are fought, and hurt
            a->distancetargetdetectmin = 10.0f;
            a->distancetargetdetectmax = detect(random);
            a->distancetargetfight = 20.0f;
        }
        trun &r = runs[walk];
        for (int f = 0; f < frames; f++) {
            zu_tactorgridscope round(base, nullptr);
            std::vector<int> held;
            for (int i = 0; i < crowd; i++) {
                frame(i);
                zu_tautomat *t = automats[(size_t)i]->target.get();
                held.push_back(t == nullptr ? -1 : zu_base_getactorindex(base, t->actor.get()));
            }
            r.targets.push_back(held);
        }
        for (int i = 0; i < crowd; i++)
            for (int c : {0, 2})
                r.ends.push_back(actor(i)->pos[c]);
        zu_base_uninstall(base);
        zu_base_free(base);
        base = nullptr;
        automats.clear();
        zu_automat_freefamily();
    }
    int held = 0;
    for (int f = 0; f < frames; f++) {
        SCOPED_TRACE(f);
        ASSERT_EQ(runs[0].targets[(size_t)f], runs[1].targets[(size_t)f]);
        for (int t : runs[1].targets[(size_t)f])
            held += t >= 0;
    }
    EXPECT_EQ(runs[0].ends, runs[1].ends);
    // The fixture's promise: targets were found and held.
    EXPECT_GT(held, frames * crowd / 10);
}

} // namespace
