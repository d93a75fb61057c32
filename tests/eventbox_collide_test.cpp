// Event box tests: the trigger test's steps, the static push out of a box's
// edges and faces or a sphere, the moving test, the collision result they
// leave, and a rotated box answering like an unrotated one for points
// rotated with it.
#include "zu_test.h"

#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_profile.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

using EventboxCollideTest = ZuDriverTest;

struct v3 {
    float x, y, z;
};

// An enabled box of half sizes 10 at the origin.
zu_teventbox *box(int type = 0, int collisionid = 0)
{
    // The caller owns the box and frees it with zu_eventbox_free. With the default collision id 0
    // it works as a trigger; a nonzero id makes it a collision box, which the trigger test
    // refuses.
    zu_teventbox *b = zu_eventbox_new();
    zu_eventbox_setsize(b, 10, 10, 10);
    zu_eventbox_settype(b, type);
    zu_eventbox_setcollisionid(b, collisionid);
    zu_eventbox_enable(b);
    // The static push test expects this sector number back in the collision record.
    b->sector = 3;
    return b;
}

struct tpush {
    int hit;
    v3 e, n;
};

// Runs the static push and gathers its outputs. On a miss e comes back as p and n as (0, -1, 0),
// so both can be compared whatever hit is.
tpush sphere(zu_teventbox *b, int mask, v3 p, float r)
{
    tpush t{};
    t.hit = zu_eventbox_testcol3dsphere(b, mask, p.x, p.y, p.z, r, &t.e.x, &t.e.y, &t.e.z, &t.n.x, &t.n.y, &t.n.z);
    return t;
}

tpush moving(zu_teventbox *b, int mask, v3 p, v3 e, float r)
{
    tpush t{};
    // The end point goes in and comes out through the same three floats, so it has to be seeded
    // before the call; otherwise the move would end at the origin.
    t.e = e;
    t.hit = zu_eventbox_testcol3dcylinder(b, mask, p.x, p.y, p.z, r, &t.e.x, &t.e.y, &t.e.z, &t.n.x, &t.n.y, &t.n.z);
    return t;
}

void expectnear(v3 got, v3 want, float tolerance, const char *what)
{
    // A tolerance of 0 asks for exact equality, which the guard test uses to show that a point was
    // not touched.
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Reads the global collision record, which the next colliding call overwrites, so it has to be
// read straight after the call under test.
v3 contact() { return {ptr_teng3dcol3dinfo.posx, ptr_teng3dcol3dinfo.posy, ptr_teng3dcol3dinfo.posz}; }
v3 contactnormal() { return {ptr_teng3dcol3dinfo.normx, ptr_teng3dcol3dinfo.normy, ptr_teng3dcol3dinfo.normz}; }

} // namespace

TEST_F(EventboxCollideTest, GuardsAnswerNoneAndLeaveTheUpNormal)
{
    // Its id 1 shares a bit with the mask -1 used below, so only the cleared enable flag can
    // explain the refusal.
    zu_teventbox *disabled = box(0, 1);
    zu_eventbox_disable(disabled);
    // Id 6 has bits 2 and 4, and the mask 1 | 8 has neither: 6 & 9 is 0.
    zu_teventbox *collider = box(0, 6);
    struct tcase {
        const char *what;
        zu_teventbox *b;
        int mask;
    } cases[] = {
        {"null box", nullptr, -1},
        {"disabled", disabled, -1},
        {"mask shares no bit", collider, 1 | 8},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        // An active box would answer here: the point is 2 outside the face at x = 10, well within
        // the radius 5, and would be pushed to x = 15.
        tpush s = sphere(c.b, c.mask, {12, 0, 0}, 5);
        EXPECT_EQ(s.hit, 0);
        expectnear(s.e, {12, 0, 0}, 0, "e is p");
        expectnear(s.n, {0, -1, 0}, 0, "n");
        tpush m = moving(c.b, c.mask, {-50, 0, 0}, {50, 0, 0}, 5);
        EXPECT_EQ(m.hit, 0);
        expectnear(m.e, {50, 0, 0}, 0, "e untouched");
        expectnear(m.n, {0, -1, 0}, 0, "n");
    }
    // Triggers: disabled ones and collision boxes never fire.
    EXPECT_EQ(zu_eventbox_test(disabled, -50, 0, 0, 50, 0, 0, 0, 1), 0);
    EXPECT_EQ(zu_eventbox_test(collider, -50, 0, 0, 50, 0, 0, 0, 1), 0);
    EXPECT_EQ(zu_eventbox_test(nullptr, -50, 0, 0, 50, 0, 0, 0, 1), 0);
    zu_eventbox_free(disabled);
    zu_eventbox_free(collider);
}

TEST_F(EventboxCollideTest, TriggerStepsForSegmentsThroughABox)
{
    zu_teventbox *cube = box();
    zu_teventbox *ball = box(1);
    // Setting the radius also changes the half sizes, to 10 / sqrt(3), about 5.77. The sphere rows
    // below depend on the radius alone.
    zu_eventbox_setradius(ball, 10);
    zu_teventbox *other = box(2);
    // A positive step is the number of samples between the ends, spaced at length / (step + 1):
    // from -50 to 50 with step 3 they fall on -25, 0 and 25. Step 0 takes no sample, so two
    // outside ends give 0. With -1 the cube fires when the segment enters it but not when it
    // leaves, while 0 and -7 accept either end. The largest int is listed because step + 1 no
    // longer fits an int. The y = 20 row passes beyond the cube's radius, 10 * sqrt(3) or about
    // 17.3.
    struct tcase {
        zu_teventbox *b;
        v3 p0, p1;
        int step, want;
    } cases[] = {
        // Both ends outside: only a walk whose every sample is inside counts.
        {cube, {-50, 0, 0}, {50, 0, 0}, 0, 0},
        {cube, {-50, 0, 0}, {50, 0, 0}, -1, 0},
        {cube, {-50, 0, 0}, {50, 0, 0}, 1, 1}, // its one sample is the centre
        {cube, {-50, 0, 0}, {50, 0, 0}, 3, 0}, // (-25, 0, 0) is outside
        {cube, {-12, 0, 0}, {12, 0, 0}, 3, 1}, // -6, 0, 6
        {cube, {-12, 0, 0}, {12, 0, 0}, 0, 0},
        {cube, {-50, 0, 0}, {50, 0, 0}, 2147483647, 0},
        // One end inside.
        {cube, {-50, 0, 0}, {5, 0, 0}, -1, 1},
        {cube, {-50, 0, 0}, {5, 0, 0}, 0, 1},
        {cube, {5, 0, 0}, {50, 0, 0}, -1, 0},
        {cube, {5, 0, 0}, {50, 0, 0}, 0, 1},
        {cube, {5, 0, 0}, {50, 0, 0}, -7, 1},
        {cube, {5, 0, 0}, {50, 0, 0}, 4, 1},
        // Bounds are inside.
        {cube, {-50, 10, 0}, {10, 10, -10}, -1, 1},
        // Beyond the bounding sphere nothing is looked at.
        {cube, {-50, 20, 0}, {50, 20, 0}, 1, 0},
        // Spheres: the segment's distance to the centre against the radius.
        {ball, {-50, 9, 0}, {50, 9, 0}, 0, 1},
        {ball, {-50, 11, 0}, {50, 11, 0}, 0, 0},
        {ball, {0, 0, 0}, {0, 0, 0}, -1, 1},
        // Other types never trigger.
        {other, {-50, 0, 0}, {50, 0, 0}, 1, 0},
        {other, {0, 0, 0}, {1, 0, 0}, 0, 0},
    };
    for (const tcase &c : cases) {
        EXPECT_EQ(zu_eventbox_test(c.b, c.p0.x, c.p0.y, c.p0.z, c.p1.x, c.p1.y, c.p1.z, 1000.0f, c.step), c.want)
            << "type " << c.b->type << " from " << c.p0.x << "," << c.p0.y << " to " << c.p1.x << "," << c.p1.y
            << " step " << c.step;
    }
    zu_eventbox_free(cube);
    zu_eventbox_free(ball);
    zu_eventbox_free(other);
}

TEST_F(EventboxCollideTest, StaticPushOutOfFacesEdgesAndSpheres)
{
    zu_teventbox *cube = box(0, 2);
    zu_teventbox *ball = box(1, 2);
    zu_eventbox_setradius(ball, 10);
    zu_teventbox *other = box(2, 2);
    zu_eventbox_setradius(other, 10);
    // One over the square root of 2: each component of a unit normal that points diagonally away
    // from an edge.
    const float h = 0.70710678f;
    // The expected end is the contact plus the normal times the radius. For the +x face that is 10
    // + 5 = 15. For edge 11 the point (13, 13) lies about 4.24 from the edge at (10, 10), less
    // than 5, so it moves along the diagonal to 10 + 5 * h, about 13.54, on both axes.
    struct tcase {
        const char *what;
        zu_teventbox *b;
        v3 p;
        float r;
        int hit;
        v3 e, n, contact;
    } cases[] = {
        {"+x face", cube, {12, 0, 0}, 5, 1, {15, 0, 0}, {1, 0, 0}, {10, 0, 0}},
        {"-y face", cube, {2, -13, 3}, 5, 1, {2, -15, 3}, {0, -1, 0}, {2, -10, 3}},
        {"edge 11 and no face after it", cube, {13, 13, 0}, 5, 1, {10 + 5 * h, 10 + 5 * h, 0}, {h, h, 0}, {10, 10, 0}},
        {"edge 1", cube, {0, -13, -13}, 5, 1, {0, -10 - 5 * h, -10 - 5 * h}, {0, -h, -h}, {0, -10, -10}},
        {"deep inside fires nothing", cube, {0, 0, 0}, 5, 0, {0, 0, 0}, {0, -1, 0}, {0, 0, 0}},
        {"out of reach", cube, {16, 0, 0}, 5, 0, {16, 0, 0}, {0, -1, 0}, {0, 0, 0}},
        {"sphere", ball, {0, 12, 0}, 5, 1, {0, 15, 0}, {0, 1, 0}, {0, 10, 0}},
        {"sphere at its centre", ball, {0, 0, 0}, 5, 1, {15, 0, 0}, {1, 0, 0}, {10, 0, 0}},
        {"type 2 is a sphere", other, {-12, 0, 0}, 5, 1, {-15, 0, 0}, {-1, 0, 0}, {-10, 0, 0}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, since a contact left by the row before would hide whether a miss
        // writes one.
        ptr_teng3dcol3dinfo = {};
        tpush t = sphere(c.b, 2, c.p, c.r);
        EXPECT_EQ(t.hit, c.hit);
        expectnear(t.e, c.e, 1e-4f, "e");
        expectnear(t.n, c.n, 1e-4f, "n");
        // On a miss the row's contact column means nothing, so the contact checks are skipped.
        if (c.hit == 0) {
            EXPECT_EQ(ptr_teng3dcol3dinfo.type, 0) << "no contact written";
            continue;
        }
        EXPECT_EQ(ptr_teng3dcol3dinfo.type, 2);
        EXPECT_EQ(ptr_teng3dcol3dinfo.sector, 3);
        EXPECT_EQ(ptr_teng3dcol3dinfo.eventbox, 0) << "the sweeps name the box, not the test";
        expectnear(contact(), c.contact, 1e-4f, "contact");
        expectnear(contactnormal(), c.n, 1e-4f, "contact normal");
    }
    zu_eventbox_free(cube);
    zu_eventbox_free(ball);
    zu_eventbox_free(other);
}

TEST_F(EventboxCollideTest, MovingSphereStopsAtAFaceAndIsPushedOut)
{
    zu_teventbox *cube = box(0, 1);
    zu_teventbox *ball = box(1, 1);
    zu_eventbox_setradius(ball, 10);
    // A stopped centre rests one radius away from the face: -10 - 5 = -15 in the first row. The
    // sphere row is resolved at the path's nearest point to the centre, (0, 3, 0), which is pushed
    // along +y to 10 + 5 = 15. A row with hit 0 keeps the normal (0, -1, 0) even where its end was
    // pushed.
    struct tcase {
        const char *what;
        zu_teventbox *b;
        v3 p, e;
        float r;
        int hit;
        v3 end, n;
    } cases[] = {
        {"through the -x face", cube, {-50, 0, 0}, {50, 0, 0}, 5, 1, {-15, 0, 0}, {-1, 0, 0}},
        {"down onto the -y face", cube, {1, -40, 2}, {1, 40, 2}, 5, 1, {1, -15, 2}, {0, -1, 0}},
        // The centre's path misses every face but ends 3 outside +x: no
        // hit, yet the end is pushed out to the radius.
        {"missing the faces", cube, {13, 0, -30}, {13, 0, 0}, 5, 0, {15, 0, 0}, {0, -1, 0}},
        {"far away", cube, {40, 0, -30}, {40, 0, 30}, 5, 0, {40, 0, 30}, {0, -1, 0}},
        {"sphere", ball, {-50, 3, 0}, {50, 3, 0}, 5, 1, {0, 15, 0}, {0, 1, 0}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        tpush t = moving(c.b, 1, c.p, c.e, c.r);
        EXPECT_EQ(t.hit, c.hit);
        expectnear(t.e, c.end, 1e-4f, "e");
        expectnear(t.n, c.n, 1e-4f, "n");
    }
    // The result record: the inner push of the -x case names the face.
    moving(cube, 1, {-50, 0, 0}, {50, 0, 0}, 5);
    EXPECT_EQ(ptr_teng3dcol3dinfo.type, 2);
    expectnear(contact(), {-10, 0, 0}, 1e-4f, "contact");
    expectnear(contactnormal(), {-1, 0, 0}, 1e-4f, "normal");
    zu_eventbox_free(cube);
    zu_eventbox_free(ball);
}

TEST_F(EventboxCollideTest, CountsGoToTheProfiler)
{
    // The profiler is global state, so it is uninstalled at the end to keep it out of later tests.
    zu_profile_install();
    zu_profile_enable();
    zu_teventbox *cube = box(0, 1), *ball = box(1, 1), *trigger = box();
    struct tcase {
        const char *what;
        // Each run receives all three boxes, so the lambdas capture nothing and convert to a plain
        // function pointer.
        void (*run)(zu_teventbox *, zu_teventbox *, zu_teventbox *);
        // A static push against a box counts 6 primitives and against a sphere 1. The moving box
        // counts 12, twice the static figure, because a push follows the move. A point out of
        // reach is turned away before anything is counted.
        int collisions, primitives;
    } cases[] = {
        {"trigger",
         [](zu_teventbox *, zu_teventbox *, zu_teventbox *t) { zu_eventbox_test(t, 0, 0, 0, 1, 1, 1, 0, 0); }, 1, 0},
        {"box push",
         [](zu_teventbox *c, zu_teventbox *, zu_teventbox *) {
             sphere(c, 1, {12, 0, 0}, 5);
         },
         0, 6},
        {"sphere push",
         [](zu_teventbox *, zu_teventbox *b, zu_teventbox *) {
             sphere(b, 1, {12, 0, 0}, 5);
         },
         0, 1},
        {"out of reach",
         [](zu_teventbox *c, zu_teventbox *, zu_teventbox *) {
             sphere(c, 1, {99, 0, 0}, 5);
         },
         0, 0},
        // The moving test and the push it ends with.
        {"moving box",
         [](zu_teventbox *c, zu_teventbox *, zu_teventbox *) {
             moving(c, 1, {-50, 0, 0}, {50, 0, 0}, 5);
         },
         0, 12},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        // Both counters start from 0 so that each row sees its own calls only.
        for (int e : {ZU_PROFILE_NBCOLLISION, ZU_PROFILE_NBCOLPRIMITIVE})
            zu_profile_setelementcount(e, 0);
        c.run(cube, ball, trigger);
        EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_NBCOLLISION].value, c.collisions);
        EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_NBCOLPRIMITIVE].value, c.primitives);
        EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_COLLISION].flags & 1, 0) << "the timing ended";
    }
    zu_eventbox_free(cube);
    zu_eventbox_free(ball);
    zu_eventbox_free(trigger);
    zu_profile_uninstall();
}

// A box turned by any three angles answers for points turned with it as the
// unturned box does, and gives its corrected points and normals back turned.
TEST_F(EventboxCollideTest, RotatedBoxAnswersAlikeForPointsRotatedWithIt)
{
    // A fixed seed repeats the same cases with a given standard library, though the distributions
    // may give other values with another one. The totals at the end are therefore compared with
    // lower bounds.
    std::mt19937 random(5217);
    std::uniform_real_distribution<float> coordinate(-25.0f, 25.0f), radius(1.0f, 8.0f);
    std::uniform_int_distribution<int> angle(0, 8191), step(-1, 4);
    int hits = 0, moves = 0, triggers = 0;
    for (int i = 0; i < 300; i++) {
        zu_teventbox *plain = zu_eventbox_new();
        // The remainders by 5 and by 3 combine into 15 different shapes, with half sizes of 6 to
        // 10 in x and 4 to 6 in z.
        zu_eventbox_setsize(plain, 6.0f + (float)(i % 5), 9.0f, 4.0f + (float)(i % 3));
        // Away from the origin, so a rotation taken about the world's origin instead of the box's
        // position would show.
        zu_eventbox_setfirstpos(plain, 100.0f, -40.0f, 7.0f);
        zu_eventbox_setcollisionid(plain, 1);
        zu_eventbox_enable(plain);
        // Copied after the size, position, id and enable flag are set, so the two boxes differ in
        // nothing but the angles given next.
        zu_teventbox *turned = zu_eventbox_copy(plain);
        int a[3] = {angle(random), angle(random), angle(random)};
        zu_eventbox_setang(turned, a[0], a[1], a[2]);
        // A point turns about the box's position. A normal is a direction and turns about zero, as
        // adding the position would ruin it.
        auto turn = [&](v3 v, bool point) {
            v3 o = point ? v3{100, -40, 7} : v3{0, 0, 0}, r;
            zu_eng3d_rotatepoint3d(v.x - o.x, v.y - o.y, v.z - o.z, a[0], a[1], a[2], &r.x, &r.y, &r.z);
            return v3{r.x + o.x, r.y + o.y, r.z + o.z};
        };
        // Values inside braces are evaluated left to right, so the draws have a fixed order; as
        // function arguments they would not.
        v3 p = {100 + coordinate(random), -40 + coordinate(random), 7 + coordinate(random)};
        v3 q = {100 + coordinate(random), -40 + coordinate(random), 7 + coordinate(random)};
        float r = radius(random);
        SCOPED_TRACE(testing::Message() << "case " << i);
        tpush want = sphere(plain, 1, p, r), got = sphere(turned, 1, turn(p, true), r);
        ASSERT_EQ(got.hit, want.hit);
        hits += want.hit;
        // Checked on a miss as well, where the pushed point is the input itself. The tolerance is
        // wider than for normals because coordinates near 100 carry larger rounding errors than
        // unit vectors.
        expectnear(got.e, turn(want.e, true), 2e-3f, "pushed point");
        // A miss leaves the normal at (0, -1, 0) for both boxes, and that value does not turn with
        // the box.
        if (want.hit) expectnear(got.n, turn(want.n, false), 1e-4f, "normal");
        // A centre stopped at a face lies on the bounds of the faces beside
        // it, where rounding decides the push that follows: the point is
        // compared only when no face stopped it.
        want = moving(plain, 1, p, q, r);
        got = moving(turned, 1, turn(p, true), turn(q, true), r);
        ASSERT_EQ(got.hit, want.hit);
        moves += want.hit;
        if (want.hit) {
            expectnear(got.n, turn(want.n, false), 1e-4f, "moving normal");
        } else {
            expectnear(got.e, turn(want.e, true), 2e-3f, "moved point");
        }
        // The trigger test refuses boxes with a collision id, so the same pair becomes triggers by
        // dropping it.
        zu_eventbox_setcollisionid(plain, 0);
        zu_eventbox_setcollisionid(turned, 0);
        // Drawn once and given to both boxes; -1 to 4 covers the entering rule, no samples and
        // short walks.
        int s = step(random);
        int t = zu_eventbox_test(plain, p.x, p.y, p.z, q.x, q.y, q.z, 0, s);
        v3 tp = turn(p, true), tq = turn(q, true);
        EXPECT_EQ(zu_eventbox_test(turned, tp.x, tp.y, tp.z, tq.x, tq.y, tq.z, 0, s), t);
        triggers += t;
        zu_eventbox_free(plain);
        zu_eventbox_free(turned);
    }
    // The cases reach both answers.
    EXPECT_GT(hits, 20);
    EXPECT_GT(moves, 20);
    EXPECT_GT(triggers, 10);
}
