// The level's actor index: inside a round of the controllers it names the
// actors near a box, and every way an actor's x or z changes keeps it up to
// date, so the sweeps and pushes that ask it meet every actor the walk over
// all of them meets, in the same order.
#include "zu_testplay.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_model.h"
#include "zu_physic.h"
#include "zu_sys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float FLOORY = 100.0f; // the rooms' floor (y points down)
constexpr int ACTORS = 1;        // the posts' collision id

class ActorGridTest : public ZuPlayTest {
  protected:
    static constexpr int side = 8; // posts a row
    void SetUp() override
    {
        ZuPlayTest::SetUp();
        zu_sys_setdebugmode(0);
        zu_sys_forcetimer(10.0f);
        zu_sys_initrandom(77);
    }
    void TearDown() override
    {
        zu_base_setactorgridmode(ZU_BASE_ACTORGRIDAUTO);
        zu_sys_forcetimer(0.0f);
        ZuPlayTest::TearDown();
    }
    // An installed level of one room with side x side posts 20 apart around
    // its centre: cylinders of height 40 and radius 5, collision id 1.
    void posts()
    {
        std::vector<zu_testplay::tactor> v;
        for (int i = 0; i < side * side; i++)
            v.push_back({"post" + std::to_string(i), "", (float)(i % side) * 20.0f - 70.0f, FLOORY,
                         (float)(i / side) * -20.0f + 70.0f});
        base = zu_testplay::level({}, v, 1);
        ASSERT_NE(base, nullptr);
        zu_tmodel *model = zu_base_getindexedmodel(base, 0);
        model->flags |= ZU_MODEL_CYLINDERCOLLISION;
        zu_model_setcolcylinder(model, 40.0f, 5.0f);
        zu_base_install(base);
        ASSERT_TRUE(zu_base_isinstalled(base));
        for (int i = 0; i < zu_base_getnbactor(base); i++)
            actor(i)->colid = ACTORS;
    }
    zu_tactor *actor(int i) { return zu_base_getindexedactor(base, i); }

    // The index's answer for the point (x, z): -2 when it could not answer,
    // else whether actor i is among the actors it names.
    int names(int i, float x, float z)
    {
        int32_t out[64];
        int n = zu_base_gatheractors(base, x, z, x, z, 0.0f, -1, out, 64);
        if (n < 0) return -2;
        return std::find(out, out + n, i) != out + n ? 1 : 0;
    }
    // A sphere of radius 1 at (x, z), 20 units up the posts: the actor whose
    // cylinder it met last, -1 for none.
    int metat(float x, float z)
    {
        float ex = 0, ey = 0, ez = 0, nx = 0, ny = 0, nz = 0;
        ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
        int hit = zu_base_testcol3dsphere(base, ACTORS, x, FLOORY - 20.0f, z, 1.0f, &ex, &ey, &ez, &nx, &ny, &nz, 2);
        return hit != 0 && ptr_teng3dcol3dinfo.type == 3 ? ptr_teng3dcol3dinfo.actor : -1;
    }
    // The distance in x and z from (x, z) to the nearest post other than i
    // that takes part in the sweeps.
    float clearance(int i, float x, float z)
    {
        float best = 1e9f;
        for (int k = 0; k < zu_base_getnbactor(base); k++) {
            zu_tactor *a = actor(k);
            if (k == i || (a->colid & ACTORS) == 0) continue;
            best = std::min(best, std::hypot(a->pos[0] - x, a->pos[2] - z));
        }
        return best;
    }
};

// Each writer of positions moves one post, within one round of the
// controllers (the index checked itself only at its start): the index names
// it where it now stands and no longer where it stood, and a sweep meets it
// there.
TEST_F(ActorGridTest, AnActorMovedByAnyWriterIsFoundWhereItNowStands)
{
    posts();
    const int moved = 27;
    zu_tactor *post = actor(moved);
    const float px = post->pos[0], pz = post->pos[2];
    zu_tactor *corner = actor(0); // pushes; kept out of the sweeps by its id
    zu_tactor *diagonal = actor(moved + side + 1); // the post at (px + 20, pz - 20)

    struct twriter {
        const char *name;
        std::function<void()> setup; // before the write; may move the post by any writer too
        std::function<void()> write;
    };
    const twriter writers[] = {
        {"setpos", [] {}, [&] { zu_actor_setpos(post, px + 10, FLOORY, pz - 10); }},
        {"move", [] {}, [&] { zu_actor_move(post, 10, 0, -10); }},
        {"setfirstpos", [] {}, [&] { zu_actor_setfirstpos(post, px + 10, FLOORY, pz - 10); }},
        {"camera target", [] {}, [&] { zu_actor_setcameratarget(post, px + 10, FLOORY, pz - 10, 0, 0, 0, 0); }},
        {"camera follow", [] {}, [&] { zu_actor_setcamerafollow(post, px + 10, FLOORY, pz - 10, 0, 0, 0, 0, 0); }},
        {"pushed",
         [&] {
             // The corner stands 20 units up-left of the post, wide enough to
             // overlap it by 28.28: the post gives way by half of that.
             corner->colid = 2;
             post->colid = ACTORS | 2;
             zu_actor_setcolcylinder(corner, 40.0f, 43.2843f);
             zu_actor_setpos(corner, px - 14.1421f, FLOORY, pz + 14.1421f);
         },
         [&] { EXPECT_EQ(zu_actor_recalecol2dactor(corner, post), 1); }},
        {"2D test",
         [&] {
             // Standing in the diagonal post: its sphere pushes it out.
             zu_actor_setpos(post, diagonal->pos[0] - 0.5f, FLOORY, diagonal->pos[2] + 0.5f);
             post->colpos[0] = post->pos[0] - 0.01f;
             post->colpos[2] = post->pos[2];
         },
         [&] { zu_actor_testcol2d(post, ACTORS, -20.0f, 2.0f, 12.0f); }},
        {"3D test",
         [&] {
             // Sent through the diagonal post: the sweep stops it short.
             post->colpos[0] = px, post->colpos[1] = FLOORY - 20.0f, post->colpos[2] = pz;
             zu_actor_setpos(post, px + 40, FLOORY - 20.0f, pz - 40);
         },
         [&] { zu_actor_testcol3d(post, ACTORS, 9.0f); }},
        {"automat",
         [&] {
             zu_tautomat *a = zu_actor_createautomat(post);
             zu_automat_enable(a);
             a->state = ZU_AUTOMAT_WAIT;
             a->colcylinder = 1.0f;
             a->colsphere = 0.0f;
             a->inertiax = 1.046f, a->inertiaz = -1.046f;
             post->colpos[0] = post->pos[0], post->colpos[1] = FLOORY, post->colpos[2] = post->pos[2];
         },
         [&] { zu_automat_manage(post->automat.get()); }},
        {"physic",
         [&] {
             zu_tphysic *p = zu_physic_setactor(zu_physic_new(), post);
             p->flags |= ZU_PHYSIC_ENABLED;
             p->cylinderradius = 1.0f;
             p->sphereradius = 0.0f;
             p->directspeed[0] = 1.0f, p->directspeed[1] = -1.0f;
             post->colpos[0] = post->pos[0], post->colpos[1] = FLOORY, post->colpos[2] = post->pos[2];
         },
         [&] { zu_physic_manage(post->physic.get()); }},
    };
    for (const twriter &w : writers) {
        SCOPED_TRACE(w.name);
        zu_tactorgridscope round(base, nullptr);
        w.setup();
        const float ox = post->pos[0], oz = post->pos[2];
        ASSERT_EQ(names(moved, ox, oz), 1);
        w.write();
        const float nx = post->pos[0], nz = post->pos[2];
        // The fixture's own promises: the post went far enough to leave its
        // old reach, and no other post stands within reach of the probe
        // (a sphere of radius 1, pushed 6 units out of the post).
        ASSERT_GT(std::max(std::fabs(nx - ox), std::fabs(nz - oz)), 6.0f);
        ASSERT_GT(clearance(moved, nx, nz), 12.0f);
        EXPECT_EQ(names(moved, nx, nz), 1);
        EXPECT_EQ(names(moved, ox, oz), 0);
        EXPECT_EQ(metat(nx, nz), moved);

        // Back to its place for the next writer.
        if (post->physic) zu_physic_free(post->physic.get());
        if (post->automat) zu_automat_free(post->automat.get());
        zu_actor_setpos(post, px, FLOORY, pz);
        zu_actor_setcolcylinder(corner, 40.0f, 5.0f);
        zu_actor_setpos(corner, -70.0f, FLOORY, 70.0f);
        corner->colid = post->colid = ACTORS;
        EXPECT_EQ(metat(px, pz), moved);
        EXPECT_EQ(metat(nx, nz), -1);
    }
}

// A cylinder made wider reaches as far as its new radius at once.
TEST_F(ActorGridTest, AWidenedCylinderIsMetAtItsNewReach)
{
    posts();
    const int wide = 0;
    zu_tactor *post = actor(wide);
    post->colid = 2; // kept out of the others' way; the sweep below asks for it alone
    zu_tactorgridscope round(base, nullptr);
    const float x = post->pos[0] + 25.0f, z = post->pos[2] + 25.0f; // outside the room's posts
    float ex = 0, ey = 0, ez = 0, nx = 0, ny = 0, nz = 0;
    ASSERT_EQ(zu_base_testcol3dsphere(base, 2, x, FLOORY - 20, z, 1.0f, &ex, &ey, &ez, &nx, &ny, &nz, 2), 0);
    zu_actor_setcolcylinder(post, 40.0f, 40.0f);
    EXPECT_EQ(names(wide, x, z), 1);
    EXPECT_EQ(zu_base_testcol3dsphere(base, 2, x, FLOORY - 20, z, 1.0f, &ex, &ey, &ez, &nx, &ny, &nz, 2), 1);
    EXPECT_EQ(ptr_teng3dcol3dinfo.actor, wide);
}

// A sphere pushed out of one post into the reach of the next: the second
// lay beyond the first query's reach, and is met all the same (the index is
// asked again once the centre has moved), where the walk meets it.
TEST_F(ActorGridTest, APushedSphereMeetsTheNextPostBeyondItsFirstReach)
{
    posts();
    const float ax = actor(0)->pos[0], az = actor(0)->pos[2]; // the next post is 20 along +x
    struct {
        float c[3];
        int actor;
    } got[2];
    for (int mode : {ZU_BASE_ACTORGRIDALWAYS, ZU_BASE_ACTORGRIDNEVER}) {
        zu_base_setactorgridmode(mode);
        zu_tactorgridscope round(base, nullptr);
        auto &g = got[mode == ZU_BASE_ACTORGRIDNEVER];
        float nx = 0, ny = 0, nz = 0;
        ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
        EXPECT_EQ(zu_base_testcol3dsphere(base, ACTORS, ax + 1, FLOORY - 20, az, 8.0f, &g.c[0], &g.c[1], &g.c[2], &nx,
                                          &ny, &nz, 2),
                  1);
        g.actor = ptr_teng3dcol3dinfo.actor;
    }
    EXPECT_EQ(got[0].actor, 1);
    EXPECT_NEAR(got[0].c[0], ax + 7, 1e-4);
    EXPECT_EQ(memcmp(got[0].c, got[1].c, sizeof got[0].c), 0);
    EXPECT_EQ(got[0].actor, got[1].actor);
}

// Seeded sweeps of every length and radius through the posts, some of
// them widened or stood on one spot: through the index and walking every
// post they stop at the same point, with the same normal and record.
TEST_F(ActorGridTest, SweepsThroughTheIndexEqualTheWalk)
{
    posts();
    // Uneven radii, and two posts on one spot.
    for (int i = 0; i < side * side; i += 7)
        zu_actor_setcolcylinder(actor(i), 40.0f, 2.0f + (float)(i % 5) * 3.0f);
    zu_actor_setpos(actor(10), actor(11)->pos[0], FLOORY, actor(11)->pos[2]);
    std::mt19937 random(55);
    std::uniform_real_distribution<float> where(-95.0f, 95.0f), height(40.0f, 110.0f), size(0.0f, 25.0f);
    struct tresult {
        int hit, type, actor;
        float out[6];
    };
    int met = 0;
    for (int k = 0; k < 400; k++) {
        const float s[3] = {where(random), height(random), where(random)};
        const float step = k % 3 == 0 ? 200.0f : 25.0f; // long ones span many cells
        std::uniform_real_distribution<float> d(-step, step);
        const float e[3] = {s[0] + d(random), s[1] + d(random) * 0.2f, s[2] + d(random)};
        const float radius = size(random);
        const bool sphere = k % 2 == 1;
        tresult got[2];
        for (int walk = 0; walk < 2; walk++) {
            zu_base_setactorgridmode(walk ? ZU_BASE_ACTORGRIDNEVER : ZU_BASE_ACTORGRIDALWAYS);
            zu_tactorgridscope round(base, nullptr);
            tresult &r = got[walk];
            float *o = r.out;
            o[0] = e[0], o[1] = e[1], o[2] = e[2];
            ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
            r.hit = sphere ? zu_base_testcol3dsphere(base, ACTORS, s[0], s[1], s[2], radius, &o[0], &o[1], &o[2],
                                                     &o[3], &o[4], &o[5], 2)
                           : zu_base_testcol3dcylinder(base, ACTORS, s[0], s[1], s[2], radius, &o[0], &o[1], &o[2],
                                                       &o[3], &o[4], &o[5], 2);
            r.type = ptr_teng3dcol3dinfo.type;
            r.actor = ptr_teng3dcol3dinfo.actor;
        }
        SCOPED_TRACE(k);
        EXPECT_EQ(got[0].hit, got[1].hit);
        EXPECT_EQ(got[0].type, got[1].type);
        EXPECT_EQ(got[0].actor, got[1].actor);
        EXPECT_EQ(memcmp(got[0].out, got[1].out, sizeof got[0].out), 0);
        met += got[1].hit != 0;
    }
    // The fixture's promise: most sweeps meet a post, many do not.
    EXPECT_GT(met, 150);
    EXPECT_LT(met, 390);
}

// Posts scattered in small clusters over a field hundreds of cells wide, so
// that cells far apart share the index's buckets and long queries cross
// more cells than a row of them: every post within reach of a box is named,
// in ascending order, and the sweeps meet what the walk meets.
TEST_F(ActorGridTest, FarCellsSharingBucketsAreToldApartByPosition)
{
    posts();
    std::mt19937 random(4096);
    std::uniform_real_distribution<float> field(-4000.0f, 4000.0f), near(-40.0f, 40.0f);
    float sites[12][2];
    for (auto &site : sites)
        site[0] = field(random), site[1] = field(random);
    for (int i = 0; i < side * side; i++)
        zu_actor_setpos(actor(i), sites[i % 12][0] + near(random), FLOORY, sites[i % 12][1] + near(random));
    std::uniform_real_distribution<float> size(0.0f, 20.0f), height(40.0f, 110.0f);
    int named = 0, met = 0, answered = 0;
    for (int k = 0; k < 300; k++) {
        SCOPED_TRACE(k);
        const float *site = sites[k % 12];
        const float step = k % 3 == 0 ? 240.0f : 30.0f; // long ones cross many cells
        std::uniform_real_distribution<float> d(-step, step);
        const float s[3] = {site[0] + near(random), height(random), site[1] + near(random)};
        const float e[3] = {s[0] + d(random), s[1], s[2] + d(random)};
        const float radius = size(random);
        {
            zu_base_setactorgridmode(ZU_BASE_ACTORGRIDALWAYS);
            zu_tactorgridscope round(base, nullptr);
            const float lox = std::min(s[0], e[0]), hix = std::max(s[0], e[0]);
            const float loz = std::min(s[2], e[2]), hiz = std::max(s[2], e[2]);
            int32_t out[64];
            int n = zu_base_gatheractors(base, lox, loz, hix, hiz, radius, -1, out, 64);
            if (n >= 0) {
                answered++;
                EXPECT_TRUE(std::is_sorted(out, out + n) && std::adjacent_find(out, out + n) == out + n);
                for (int i = 0; i < side * side; i++) {
                    const float *p = actor(i)->pos;
                    float dx = std::max({lox - p[0], p[0] - hix, 0.0f}), dz = std::max({loz - p[2], p[2] - hiz, 0.0f});
                    if (std::hypot(dx, dz) >= radius + actor(i)->colcylinder[1]) continue;
                    named++;
                    EXPECT_NE(std::find(out, out + n, i), out + n) << "post " << i;
                }
            }
        }
        float got[2][6];
        int hit[2], who[2];
        for (int walk = 0; walk < 2; walk++) {
            zu_base_setactorgridmode(walk ? ZU_BASE_ACTORGRIDNEVER : ZU_BASE_ACTORGRIDALWAYS);
            zu_tactorgridscope round(base, nullptr);
            float *o = got[walk];
            o[0] = e[0], o[1] = e[1], o[2] = e[2];
            ptr_teng3dcol3dinfo = teng3dcol3dinfo{};
            hit[walk] = k % 2 ? zu_base_testcol3dsphere(base, ACTORS, s[0], s[1], s[2], radius, &o[0], &o[1], &o[2],
                                                        &o[3], &o[4], &o[5], 2)
                              : zu_base_testcol3dcylinder(base, ACTORS, s[0], s[1], s[2], radius, &o[0], &o[1], &o[2],
                                                          &o[3], &o[4], &o[5], 2);
            who[walk] = ptr_teng3dcol3dinfo.actor;
        }
        EXPECT_EQ(hit[0], hit[1]);
        EXPECT_EQ(who[0], who[1]);
        EXPECT_EQ(memcmp(got[0], got[1], sizeof got[0]), 0);
        met += hit[1] != 0;
    }
    // The fixture's promise: the index answered, posts lay within reach and
    // sweeps met some.
    EXPECT_GT(answered, 200);
    EXPECT_GT(named, 200);
    EXPECT_GT(met, 50);
}

// The sweeps pass the actors over when none of the level's models has its
// cylinder or skin tested; a model that gains its flag during the round, or
// an actor holding a model the level does not own when the round starts,
// is met all the same, where the walk meets it.
TEST_F(ActorGridTest, ModelsThatStopNothingLetTheSweepsPassOnlyWhileTheyDo)
{
    posts();
    zu_tmodel *own = zu_base_getindexedmodel(base, 0);
    zu_tmodel *stranger = zu_model_new("stranger");
    stranger->flags = ZU_MODEL_CYLINDERCOLLISION;
    const int probe = 27;
    zu_tactor *post = actor(probe);
    zu_tmodel *held = post->model.get();
    struct tcase {
        const char *name;
        int32_t ownflags;   // the level's model at the round's start
        bool strangemodel;  // the probed post holds the stranger then
        int32_t laterflags; // the level's model once the round runs, -1 unchanged
        int met;            // the post a sphere at it meets, -1 none
    };
    const tcase cases[] = {
        {"no model stops anything", 0, false, -1, -1},
        {"the level's cylinders", ZU_MODEL_CYLINDERCOLLISION, false, -1, probe},
        {"a cylinder flag set during the round", 0, false, ZU_MODEL_CYLINDERCOLLISION, probe},
        {"a flag cleared during the round", ZU_MODEL_CYLINDERCOLLISION, false, 0, -1},
        {"a model of no level", 0, true, -1, probe},
        {"a skin flag alone, no skin", ZU_MODEL_DYNAMICCOLLISION, false, -1, -1},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        for (int mode : {ZU_BASE_ACTORGRIDALWAYS, ZU_BASE_ACTORGRIDNEVER}) {
            SCOPED_TRACE(mode);
            zu_base_setactorgridmode(mode);
            own->flags = c.ownflags;
            zu_p32set(post->model, c.strangemodel ? stranger : held);
            zu_tactorgridscope round(base, nullptr);
            if (c.laterflags >= 0) own->flags = c.laterflags;
            EXPECT_EQ(metat(post->pos[0] + 1.0f, post->pos[2]), c.met);
            // A sweep through the post's axis, as an actor's own test makes it
            // (the next posts stand 20 away, out of its reach).
            float e[3] = {post->pos[0] + 12.0f, FLOORY - 20.0f, post->pos[2]}, n[3] = {0, 0, 0};
            int hit = zu_base_testcol3dcylinder(base, ACTORS, post->pos[0] - 12.0f, FLOORY - 20.0f, post->pos[2], 2.0f,
                                                &e[0], &e[1], &e[2], &n[0], &n[1], &n[2], -1);
            EXPECT_EQ(hit, c.met >= 0 ? 1 : 0);
            EXPECT_FLOAT_EQ(e[0], post->pos[0] + (c.met >= 0 ? -7.0f : 12.0f));
        }
    }
    zu_p32set(post->model, held);
    own->flags = ZU_MODEL_CYLINDERCOLLISION;
    zu_model_free(nullptr, stranger);
}

// An actor inserted or deleted during a round is met at once (the index
// stands down until the next round, which takes the new list in), and the
// indices after a deleted one move down.
TEST_F(ActorGridTest, InsertedAndDeletedActorsAreMetFromTheStart)
{
    posts();
    const float lx = -60.0f, lz = 60.0f; // between four posts
    {
        zu_tactorgridscope round(base, nullptr);
        ASSERT_EQ(metat(lx, lz), -1);
        zu_base_insertactor(base, "newcomer", 0, lx, FLOORY, lz, 0, 0, 0);
        zu_tactor *a = actor(zu_base_getnbactor(base) - 1);
        zu_actor_start(a);
        a->colid = ACTORS;
        EXPECT_EQ(names(side * side, lx, lz), -2);
        EXPECT_EQ(metat(lx, lz), side * side);
    }
    {
        zu_tactorgridscope round(base, nullptr);
        EXPECT_EQ(names(side * side, lx, lz), 1);
        EXPECT_EQ(metat(lx, lz), side * side);
    }
    const int gone = 9;
    const float gx = actor(gone)->pos[0], gz = actor(gone)->pos[2];
    const float nextx = actor(gone + 1)->pos[0], nextz = actor(gone + 1)->pos[2];
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        zu_tactorgridscope scope(base, nullptr);
        if (round == 0) {
            zu_base_deleteactor(base, gone);
            EXPECT_EQ(names(gone, nextx, nextz), -2);
        } else {
            EXPECT_EQ(names(gone, nextx, nextz), 1);
        }
        EXPECT_EQ(metat(gx, gz), -1);
        EXPECT_EQ(metat(nextx, nextz), gone);
        EXPECT_EQ(metat(lx, lz), side * side - 1);
    }
}

// Outside a controller's round the index never answers: whoever called
// may have written positions behind its back.
TEST_F(ActorGridTest, OutsideARoundEverySweepWalks)
{
    posts();
    zu_base_setactorgridmode(ZU_BASE_ACTORGRIDALWAYS);
    EXPECT_EQ(names(0, actor(0)->pos[0], actor(0)->pos[2]), -2);
    {
        zu_tactorgridscope round(base, nullptr);
        EXPECT_EQ(names(0, actor(0)->pos[0], actor(0)->pos[2]), 1);
    }
    // Written by hand, no writer told: met where it stands.
    actor(0)->pos[0] = 0.0f, actor(0)->pos[2] = 0.0f;
    EXPECT_EQ(metat(0.0f, 0.0f), 0);
    // The next round checks the index against the actors first.
    zu_tactorgridscope round(base, nullptr);
    EXPECT_EQ(names(0, 0.0f, 0.0f), 1);
    EXPECT_EQ(metat(0.0f, 0.0f), 0);
    // Never: the index stands down everywhere.
    zu_base_setactorgridmode(ZU_BASE_ACTORGRIDNEVER);
    EXPECT_EQ(names(0, 0.0f, 0.0f), -2);
}

// A dense seeded crowd of automats (and a few physics) walking two rooms
// for many whole frames: the sweeps and pushes through the index leave
// every actor exactly where the plain walk over all actors leaves it,
// whether the index starts at a small crowd or serves any crowd.
TEST_F(ActorGridTest, ASeededCrowdEndsWhereThePlainWalkLeavesIt)
{
    std::vector<zu_testplay::tactor> v;
    for (int i = 0; i < 150; i++) {
        float x = -81.0f + 18.0f * (float)(i % 10);
        float z = i < 100 ? 81.0f - 18.0f * (float)(i / 10) : -119.0f - 18.0f * (float)((i - 100) / 10);
        v.push_back({"walker" + std::to_string(i), "", x, FLOORY, z});
    }
    base = zu_testplay::level({}, v, 2);
    ASSERT_NE(base, nullptr);
    zu_tmodel *model = zu_base_getindexedmodel(base, 0);
    model->flags |= ZU_MODEL_CYLINDERCOLLISION;
    zu_model_setcolcylinder(model, 60.0f, 8.0f);
    zu_base_install(base);
    ASSERT_TRUE(zu_base_isinstalled(base));
    const int n = zu_base_getnbactor(base);

    auto run = [&](int mode) {
        zu_base_setactorgridmode(mode);
        zu_sys_initrandom(2024);
        for (int i = 0; i < n; i++) {
            // Every run from the same start: fresh controllers, the play
            // state of the level's start.
            zu_tactor *b = actor(i);
            if (b->physic) zu_physic_free(b->physic.get());
            if (b->automat) zu_automat_free(b->automat.get());
            zu_actor_start(b);
            b->colid = ACTORS;
            b->flags = ZU_ACTOR_DISPLAYED;
            zu_tautomat *a = zu_actor_createautomat(b);
            zu_automat_enable(a);
            zu_automat_setang(a, 0, (i * 2731) & 8191, 0);
            zu_actor_setang(b, 0, (i * 2731) & 8191, 0);
            a->speedwalk = 0.08f;
            a->speedrot = 0.5f;
            a->inertiax = a->inertiaz = 0.0f;
            a->colsphere = 12.0f;
            a->state = ZU_AUTOMAT_WALK;
            if (i % 37 == 5) {
                // A few are pushed about by a physic too.
                zu_tphysic *p = zu_physic_setactor(zu_physic_new(), b);
                p->flags |= ZU_PHYSIC_ENABLED;
                p->inertiatarget[0] = 0.05f;
                p->sphereradius = 12.0f;
            }
        }
        for (int frame = 0; frame < 120; frame++)
            zu_base_manage(base);
        std::vector<float> p;
        int collided = 0;
        for (int i = 0; i < n; i++) {
            p.insert(p.end(), actor(i)->pos, actor(i)->pos + 3);
            collided += (actor(i)->flags & ZU_ACTOR_LASTCOLLISION) != 0;
        }
        EXPECT_GT(collided, 0) << "the crowd met nothing";
        return p;
    };
    const std::vector<float> all = run(ZU_BASE_ACTORGRIDNEVER);
    for (int mode : {ZU_BASE_ACTORGRIDAUTO, ZU_BASE_ACTORGRIDALWAYS}) {
        SCOPED_TRACE(mode);
        std::vector<float> grid = run(mode);
        ASSERT_EQ(grid.size(), all.size());
        EXPECT_EQ(memcmp(grid.data(), all.data(), grid.size() * sizeof(float)), 0);
        // The index did answer in this crowd.
        zu_tactorgridscope round(base, nullptr);
        EXPECT_EQ(names(0, actor(0)->pos[0], actor(0)->pos[2]), 1);
    }
    // The crowd did move.
    std::vector<float> start;
    for (const auto &a : v)
        start.insert(start.end(), {a.x, FLOORY, a.z});
    EXPECT_NE(memcmp(start.data(), all.data(), all.size() * sizeof(float)), 0);
}

} // namespace
