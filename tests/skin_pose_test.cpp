// Skin pose: world-space points against an independent pose in double,
// blending, the weld passes and the attached modes.
#include "zu_testskin.h"

#include <cmath>

using namespace zu_testskin;

namespace {

// Double precision keeps the rounding of the reference pose far below the tolerance used in the
// comparison.
struct tquat {
    double x, y, z, w;
};

// The Hamilton product a b. The order of the factors matters, and turn depends on it.
tquat mul(tquat a, tquat b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// A key turns object points by the inverse of its quaternion: q* v q.
std::array<double, 3> turn(tquat q, std::array<double, 3> v)
{
    // The conjugate equals the inverse only for a unit quaternion, so the keys must have length 1.
    // With q = (0, 0, h, h), a quarter turn about z, the point (1, 0, 0) goes to (0, -1, 0).
    tquat c = {-q.x, -q.y, -q.z, q.w};
    tquat r = mul(mul(c, {v[0], v[1], v[2], 0}), q);
    return {r.x, r.y, r.z};
}

// Three floats per point. What space they are in depends on the mode of the last zu_skin_process
// call: mode 0 leaves world-space points here.
std::array<float, 3> point(zu_tobj3d *o, int i)
{
    const float *p = o->camerapoints.get() + 3 * i;
    return {p[0], p[1], p[2]};
}

std::array<float, 3> projected(zu_tobj3d *o, int i)
{
    const float *p = o->projectedpoints.get() + 3 * i;
    return {p[0], p[1], p[2]};
}

// The skin takes over the scene, so freeing the skin is enough. The scene goes directly into level
// 0 with its names unchanged.
zu_tskin *skinof(zu_tscn3d *scene)
{
    zu_tskin *skin = zu_skin_new();
    zu_scn3d_setflag(scene, ZU_SCN3D_PLACEMENT);
    zu_p32set(skin->scn3d[0], scene);
    return skin;
}

// Fixes level 0 and all angles at 0. The default factor of 1 gives the pose at counter alone, so
// the default blend counter has no effect.
int process(zu_tskin *skin, zu_tworld3d *world, float x, float y, float z, int counter, int mode, int blendcounter = 0,
            float factor = 1.0f, zu_tskin *parent = nullptr, zu_tobj3d *on = nullptr)
{
    return zu_skin_process(skin, world, 0, x, y, z, 0, 0, 0, nullptr, parent, 0, on, counter, blendcounter, factor,
                           mode);
}

} // namespace

// Mode 0, angles 0: every point is its posed position in the scene's own
// space plus the model's position.
TEST_F(ZuSkinTest, WorldSpacePoseMatchesAPoseInDouble)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_tpoints arm = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, -1, 2}};
    addobject(scene, "arm", arm);
    addobject(scene, "base", triangle(0), 1, 2, 3);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    double h = std::sqrt(0.5);
    // A key holds the position first, then the quaternion as x, y, z, w. The second key combines a
    // shift with a quarter turn about z, so a wrong order or direction of the two shows.
    zu_teng3dquatern k0 = {{10, 0, 0, 0, 0, 0, 1}}, k1 = {{20, 4, -2, 0, 0, (float)h, (float)h}};
    zu_obj3d_insertquaternanim(o, 0, &k0);
    zu_obj3d_insertquaternanim(o, 1, &k1);
    zu_scn3d_setquaternspeed(scene, 256);
    // The keys were inserted into the object directly, so the scene's frame count has to be
    // brought up to date before the pose is taken.
    zu_scn3d_updatenbmaxanim(scene);
    zu_tskin *skin = skinof(scene);
    struct {
        int counter;
        std::array<double, 3> pos;
        tquat q;
    } cases[] = {
        {0, {10, 0, 0}, {0, 0, 0, 1}},
        {256, {20, 4, -2}, {0, 0, h, h}},
    };
    const float x = 100, y = -50, z = 7;
    for (const auto &c : cases) {
        process(skin, world, x, y, z, c.counter, 0);
        o = zu_scn3d_getindexedobj3d(scene, 0);
        for (int i = 0; i < (int)arm.size(); i++) {
            // The turn comes before the shift. For point 0 at counter 256, (1, 0, 0) turns to (0,
            // -1, 0), the key moves it to (20, 3, -2), and the model's position gives (120, -47,
            // 5).
            std::array<double, 3> r = turn(c.q, {arm[(size_t)i][0], arm[(size_t)i][1], arm[(size_t)i][2]});
            std::array<double, 3> want = {c.pos[0] + r[0] + x, c.pos[1] + r[1] + y, c.pos[2] + r[2] + z};
            std::array<float, 3> got = point(o, i);
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(got[(size_t)a], want[(size_t)a], 1e-4) << "counter " << c.counter << " point " << i;
        }
        zu_tobj3d *base = zu_scn3d_getindexedobj3d(scene, 1);
        // The base has no keys and stands at its own position (1, 2, 3). Small whole numbers are
        // exact in float, so no tolerance is needed.
        EXPECT_EQ(point(base, 1), (std::array<float, 3>{1 + 1 + x, 2 + y, 3 + z}));
    }
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, BlendFactorZeroGivesThePoseAtTheBlendCounter)
{
    zu_tscn3d *scene = zu_scn3d_new();
    addobject(scene, "arm", triangle(0));
    addkeys(zu_scn3d_getindexedobj3d(scene, 0), 4, 0);
    zu_scn3d_setquaternspeed(scene, 256);
    zu_scn3d_updatenbmaxanim(scene);
    zu_tskin *skin = skinof(scene);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    // Counter 512 at speed 256 is frame 2. The two unblended poses taken here serve as references
    // for the blends.
    process(skin, world, 1, 2, 3, 512, 0);
    std::array<float, 3> at2 = point(o, 1);
    process(skin, world, 1, 2, 3, 0, 0);
    std::array<float, 3> at0 = point(o, 1);
    // The factor is the weight of the main counter: 0 gives exactly the pose at the blend counter,
    // 0.5 the middle, and 1 the main pose again.
    process(skin, world, 1, 2, 3, 0, 0, 512, 0.0f);
    EXPECT_EQ(point(o, 1), at2);
    process(skin, world, 1, 2, 3, 0, 0, 512, 0.5f);
    EXPECT_NEAR(point(o, 1)[0], (at0[0] + at2[0]) / 2, 1e-5);
    process(skin, world, 1, 2, 3, 0, 0, 512, 1.0f);
    EXPECT_EQ(point(o, 1), at0);
    zu_skin_free(world, skin);
}

// Two passes of means and one of copies: a link between (1, 0, 0) and
// (3, 0, 0) meets at (2, 0, 0); a seam vertex linked twice ends at the
// value of its last link.
TEST_F(ZuSkinTest, WeldPassesCloseTheSeams)
{
    zu_tscn3d *scene = zu_scn3d_new();
    addobject(scene, "body", {{1, 0, 0}, {5, 0, 0}, {0, 9, 0}});
    addobject(scene, "seam", {{3, 0, 0}, {7, 0, 0}, {0, 8, 0}});
    zu_tskin *skin = skinof(scene);
    addweld(skin, 0, 0, 1, {{0, 0}});
    process(skin, world, 0, 0, 0, 0, 0);
    zu_tobj3d *body = zu_scn3d_getindexedobj3d(scene, 0), *seam = zu_scn3d_getindexedobj3d(scene, 1);
    EXPECT_EQ(point(body, 0), (std::array<float, 3>{2, 0, 0}));
    EXPECT_EQ(point(seam, 0), (std::array<float, 3>{2, 0, 0}));
    EXPECT_EQ(point(body, 1), (std::array<float, 3>{5, 0, 0}));
    // The first entry has to go, or its link would be worked through along with the two new ones.
    zu_skin_freeweldlist(skin, 0);
    // Both links share seam point 0, so the second mean pulls apart what the first one closed. The
    // copies then write 2.75 and after it 3.125 to the seam, which leaves body point 0 slightly
    // off it.
    addweld(skin, 0, 0, 1, {{0, 0}, {1, 0}});
    process(skin, world, 0, 0, 0, 0, 0);
    // Pass 1: 2, then (5 + 2) / 2; pass 2: (2 + 3.5) / 2, then (3.5 + 2.75) / 2.
    EXPECT_EQ(point(body, 0)[0], 2.75f);
    EXPECT_EQ(point(body, 1)[0], 3.125f);
    EXPECT_EQ(point(seam, 0)[0], 3.125f);
    EXPECT_EQ(point(seam, 2), (std::array<float, 3>{0, 8, 0}));
    // Links outside the objects are passed over.
    addweld(skin, 0, 1, 0, {{50, 0}, {0, -1}});
    addweld(skin, 0, 9, 0, {{0, 0}});
    // Each call starts again from the object's own points, so the earlier welded result does not
    // build up and 3.125 comes out once more.
    process(skin, world, 0, 0, 0, 0, 0);
    EXPECT_EQ(point(seam, 0)[0], 3.125f);
    zu_skin_free(world, skin);
}

// Mode 3 stitches the camera-space points and leaves the projected points
// of the seams as transformed; mode 1 stitches both. Projected values are
// compared by their bits: what matters is which value a seam ends with.
TEST_F(ZuSkinTest, ModeThreeLeavesProjectedSeamsAlone)
{
    zu_tscn3d *scene = zu_scn3d_new();
    addobject(scene, "body", {{1, 0, 50}, {5, 0, 50}, {0, 9, 50}});
    addobject(scene, "seam", {{3, 0, 50}, {7, 0, 50}, {0, 8, 50}});
    zu_tskin *skin = skinof(scene);
    zu_tobj3d *body = zu_scn3d_getindexedobj3d(scene, 0), *seam = zu_scn3d_getindexedobj3d(scene, 1);
    // An identity camera leaves x unchanged in camera space, so the stitched point can be expected
    // at the mean of 1 and 3.
    zu_eng3d_matrixsetidentity(&world->cameramatrix);
    // Comparing bits treats two equal NaN patterns as equal, which a float comparison would not,
    // and tells 0 from -0.
    auto bits = [](const std::array<float, 3> &v) {
        std::array<uint32_t, 3> b;
        memcpy(b.data(), v.data(), 12);
        return b;
    };
    process(skin, world, 0, 0, 0, 0, 3);
    // The projected values without any weld; mode 3 must give the same ones once the link exists.
    std::array<uint32_t, 3> alone = bits(projected(seam, 0)), other = bits(projected(body, 0));
    addweld(skin, 0, 0, 1, {{0, 0}});
    process(skin, world, 0, 0, 0, 0, 3);
    EXPECT_EQ(point(seam, 0), point(body, 0));
    EXPECT_EQ(point(seam, 0)[0], 2.0f);
    EXPECT_EQ(bits(projected(seam, 0)), alone);
    EXPECT_EQ(bits(projected(body, 0)), other);
    // The same link in mode 1 must also make the projected points of both objects agree.
    process(skin, world, 0, 0, 0, 0, 1);
    EXPECT_EQ(point(seam, 0), point(body, 0));
    EXPECT_EQ(bits(projected(seam, 0)), bits(projected(body, 0)));
    zu_skin_free(world, skin);
}

TEST_F(ZuSkinTest, AttachedModesHangOnTheParentObject)
{
    zu_tscn3d *hand = zu_scn3d_new();
    addobject(hand, "palm", triangle(0));
    addobject(hand, "grip", triangle(0));
    // The grip's key only shifts, by (5, -1, 2), so the expected points below are plain sums.
    zu_teng3dquatern key = {{5, -1, 2, 0, 0, 0, 1}};
    zu_obj3d_insertquaternanim(zu_scn3d_getindexedobj3d(hand, 1), 0, &key);
    zu_scn3d_setquaternspeed(hand, 256);
    zu_scn3d_updatenbmaxanim(hand);
    zu_tskin *parent = skinof(hand);
    zu_tscn3d *sword = zu_scn3d_new();
    addobject(sword, "blade", {{0, 0, 1}, {0, 10, 1}, {1, 0, 1}});
    zu_tskin *skin = skinof(sword);
    zu_tobj3d *blade = zu_scn3d_getindexedobj3d(sword, 0);
    // Creates the point buffers before the first pose, so the marker values have somewhere to go.
    zu_obj3d_makepointer(blade, sword);
    // A value no pose here produces, so a call that should do nothing is seen to have written
    // nothing.
    for (int i = 0; i < 3 * blade->nbpoint; i++)
        blade->camerapoints[i] = -999.0f;
    // Without a parent skin, level or object of it: nothing moves.
    zu_tobj3d stranger = {};
    process(skin, world, 1, 1, 1, 0, 4, 0, 1.0f, nullptr, nullptr);
    process(skin, world, 1, 1, 1, 0, 4, 0, 1.0f, parent, nullptr);
    process(skin, world, 1, 1, 1, 0, 4, 0, 1.0f, parent, &stranger);
    // The parent has no scene at level 2, so the call returns 0.
    EXPECT_EQ(zu_skin_process(skin, world, 0, 1, 1, 1, 0, 0, 0, nullptr, parent, 2, blade, 0, 0, 1.0f, 4), 0);
    EXPECT_EQ(point(blade, 1), (std::array<float, 3>{-999, -999, -999}));
    process(skin, world, 1, 1, 1, 0, 4, 0, 1.0f, parent, zu_scn3d_getindexedobj3d(hand, 1));
    // Point (0, 10, 1) plus the grip's key (5, -1, 2) plus the offset (1, 1, 1) gives (6, 10, 4).
    // The parent was not processed first, so the attached mode gets the grip's pose from its key
    // by itself.
    EXPECT_EQ(point(blade, 1), (std::array<float, 3>{0 + 5 + 1, 10 - 1 + 1, 1 + 2 + 1}));
    // Levels outside the skin do nothing either.
    zu_skin_process(skin, world, 3, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
    zu_skin_process(skin, world, 1, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
    EXPECT_EQ(point(blade, 1), (std::array<float, 3>{6, 10, 4}));
    zu_skin_free(world, skin);
    zu_skin_free(world, parent);
}
