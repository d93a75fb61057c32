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

} // namespace
