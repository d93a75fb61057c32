// Scene transforms: the placement of random objects, with and without key
// tracks and with and without the scene's placement matrix, against a
// reference worked out in double; the scene-space pass; blends at their
// two ends; and the display of a scene transformed beforehand.
#include "zu_testobj3d.h"
#include "zu_testrecorder.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

typedef std::array<double, 3> dvec;
typedef std::array<double, 9> dmat;

dvec mul(const dmat &m, const dvec &v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

dmat mul(const dmat &a, const dmat &b)
{
    dmat r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return r;
}

dvec sub(const dvec &a, const dvec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

dmat tod(const zu_teng3dmatrix &m)
{
    dmat r;
    for (int i = 0; i < 9; i++)
        r[i] = m.cell[i];
    return r;
}

dvec tod(const float *v) { return {v[0], v[1], v[2]}; }

const dmat identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Rotation of a quaternion (x, y, z, w), not necessarily of unit length.
dmat quaternion(double x, double y, double z, double w)
{
    return {1 - 2 * (y * y + z * z), 2 * (z * w + x * y),     2 * (x * z - y * w),
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (x * w + y * z),
            2 * (y * w + x * z),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
}

// What the placement gives an object, worked out in double.
struct tplacement {
    bool keyed;
    dvec pos, centre, scenepos, camerapos;
    dmat rotation, toscene, tocamera;
};

// Key state of an object's track at a counter: keys and fraction from the
// 64-bit product cut to 32 bits.
void keyat(const zu_tobj3d *o, int count, int speed, dvec &pos, dmat &rotation)
{
    uint32_t p = (uint32_t)((uint64_t)(uint32_t)count * (uint32_t)speed);
    uint32_t n = (uint32_t)o->nbquatern, k = (p >> 16) % n, next = (k + 1) % n;
    double t = ((p >> 8) & 255) / 256.0;
    const float *a = o->quatern[k].cell, *b = o->quatern[next].cell;
    double q[7];
    for (int i = 0; i < 7; i++)
        q[i] = a[i] + t * (b[i] - a[i]);
    pos = {q[0], q[1], q[2]};
    rotation = quaternion(q[3], q[4], q[5], q[6]);
}

tplacement reference(zu_tscn3d *scene, const zu_tobj3d *o, int count)
{
    tplacement r;
    bool placed = (scene->flag & 1) != 0;
    dmat m1 = tod(scene->matrix1), m2 = tod(scene->matrix2);
    r.keyed = o->nbquatern > 0;
    if (r.keyed)
        keyat(o, count, scene->quaternspeed, r.pos, r.rotation);
    else
        r.pos = tod(o->pos), r.rotation = identity;
    r.centre = placed ? mul(m2, tod(o->spherepos)) : tod(o->spherepos);
    r.scenepos = placed ? mul(m2, r.pos) : r.pos;
    r.camerapos = mul(m1, sub(r.scenepos, tod(scene->camera)));
    r.toscene = placed ? mul(m2, r.rotation) : r.rotation;
    r.tocamera = mul(m1, r.toscene);
    return r;
}

void expectnear(const float *got, const double *want, int n, double scale, const char *what, int i)
{
    for (int k = 0; k < n; k++)
        EXPECT_NEAR(got[k], want[k], 2e-5 * scale) << what << " cell " << k << " of object " << i;
}

class Scn3dTransformTest : public ZuRecorderTest {
  protected:
    zu_tscn3d *scene = nullptr;
    std::mt19937 random{45};
    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        install();
        scene = zu_scn3d_new();
    }
    void TearDown() override
    {
        zu_scn3d_free(scene);
        ZuRecorderTest::TearDown();
    }
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); }
    zu_tobj3d *newobject(float x, float y, float z)
    {
        zu_scn3d_insertobj3d(scene, "object", x, y, z);
        return zu_scn3d_getindexedobj3d(scene, scene->nbobj3d - 1);
    }
    // A unit quaternion key at a random position.
    zu_teng3dquatern randomkey()
    {
        float q[4], length = 0;
        for (float &c : q) {
            c = uniform(-1, 1);
            length += c * c;
        }
        length = std::sqrt(length);
        return {{uniform(-500, 500), uniform(-500, 500), uniform(-500, 500), q[0] / length, q[1] / length,
                 q[2] / length, q[3] / length}};
    }
    void randommatrix(zu_teng3dmatrix &m)
    {
        for (float &c : m.cell)
            c = uniform(-1.5f, 1.5f);
    }
    // A cube of side 2 around the pivot, corners in object space.
    void addcube(zu_tobj3d *o)
    {
        for (int i = 0; i < 8; i++)
            zu_obj3d_insertpoint(o, i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        const std::vector<std::vector<int>> sides = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto &s : sides)
            zu_testobj3d::addface(o, s);
        zu_obj3d_makesphere(o);
    }
    // A round of the scene-space tests: flag from the round, the given
    // count, a random placement and camera, and one more cube object with
    // three keys in rounds 2 and 3 (of each four).
    zu_tobj3d *seededcube(int round, int count)
    {
        scene->flag = round & 1;
        scene->count = count;
        randommatrix(scene->matrix2);
        for (float &c : scene->camera)
            c = uniform(-300, 300);
        zu_tobj3d *o = newobject(uniform(-100, 100), uniform(-100, 100), uniform(-100, 100));
        addcube(o);
        for (int k = 0; k < (round & 2 ? 3 : 0); k++) {
            zu_teng3dquatern key = randomkey();
            zu_obj3d_insertquaternanim(o, k, &key);
        }
        return o;
    }
};

// Random scenes of random objects: keys or none, any counter and speed,
// flag 1 or not, arbitrary camera and placement matrices.
TEST_F(Scn3dTransformTest, PlacementMatchesTheDoubleReference)
{
    const int speeds[] = {0, 1, 256, 65536, 3000000, -70000};
    for (int round = 0; round < 12; round++) {
        scene->flag = round & 1;
        scene->count = round < 4 ? integer(-5, 5) : integer(INT32_MIN, INT32_MAX);
        scene->quaternspeed = speeds[integer(0, 5)];
        randommatrix(scene->matrix1);
        randommatrix(scene->matrix2);
        for (float &c : scene->camera)
            c = uniform(-300, 300);
        int first = scene->nbobj3d;
        for (int i = 0; i < 8; i++) {
            zu_tobj3d *o = newobject(uniform(-400, 400), uniform(-400, 400), uniform(-400, 400));
            for (float &c : o->spherepos)
                c = uniform(-20, 20);
            int keys = integer(0, 4);
            for (int k = 0; k < keys; k++) {
                zu_teng3dquatern key = randomkey();
                zu_obj3d_insertquaternanim(o, k, &key);
            }
        }
        for (int i = first; i < scene->nbobj3d; i++) {
            zu_tobj3d *o = &scene->obj3d[i];
            o->counter = 12345;
            tplacement want = reference(scene, o, scene->count);
            float before[3];
            memcpy(before, o->pos, sizeof(before));
            zu_scn3d_updateobj3dmatrix(scene, o);
            EXPECT_EQ(o->counter, scene->count);
            if (want.keyed)
                expectnear(o->localmatrix.cell, want.rotation.data(), 9, 1, "key rotation", i);
            else
                EXPECT_EQ(memcmp(before, o->pos, sizeof(before)), 0) << "an object without keys keeps its pivot";
            expectnear(o->pos, want.pos.data(), 3, 500, "position", i);
            expectnear(o->sphereposdst, want.centre.data(), 3, 50, "centre", i);
            expectnear(o->abspos, want.scenepos.data(), 3, 1000, "scene position", i);
            expectnear(o->posdst, want.camerapos.data(), 3, 4000, "camera position", i);
            expectnear(o->absmatrix.cell, want.toscene.data(), 9, 3, "object to scene", i);
            expectnear(o->matrix.cell, want.tocamera.data(), 9, 10, "object to camera", i);
        }
    }
}

// The Part's own cases: one key, a wrap to key 0, the scene-space pass at
// the camera, a quarter turn of the placement matrix.
TEST_F(Scn3dTransformTest, KeyEndsAndSceneSpace)
{
    zu_tobj3d *o = newobject(0, 0, 0);
    zu_teng3dquatern keys[3] = {
        {{1, 2, 3, 0, 0, 0, 1}}, {{4, 5, 6, 0, 0.6f, 0, 0.8f}}, {{-7, 8, -9, 0.6f, 0, 0, 0.8f}}};
    zu_obj3d_insertquaternanim(o, 0, &keys[0]);
    scene->quaternspeed = 65536;
    for (int count : {0, 1, 2, 77, -1, INT32_MIN}) {
        scene->count = count;
        zu_scn3d_updateobj3dmatrix(scene, o);
        EXPECT_EQ(std::vector<float>(o->pos, o->pos + 3), std::vector<float>({1, 2, 3})) << count;
    }
    zu_obj3d_insertquaternanim(o, 1, &keys[1]);
    zu_obj3d_insertquaternanim(o, 2, &keys[2]);
    scene->count = 2; // keys 2 and 0, fraction 0
    zu_scn3d_updateobj3dmatrix(scene, o);
    EXPECT_EQ(std::vector<float>(o->pos, o->pos + 3), std::vector<float>({-7, 8, -9}));
    zu_teng3dmatrix r;
    zu_eng3d_quaterntomatrix(&keys[2], &r);
    EXPECT_EQ(memcmp(&r, &o->localmatrix, sizeof(r)), 0);

    // Without keys, at the camera position: the origin and no turn.
    zu_tobj3d *still = newobject(10, -20, 30);
    scene->camera[0] = 10, scene->camera[1] = -20, scene->camera[2] = 30;
    randommatrix(scene->matrix1);
    still->abspos[0] = 99;
    zu_scn3d_transform3dobj3d(scene, still);
    EXPECT_EQ(std::vector<float>(still->posdst, still->posdst + 3), std::vector<float>({0, 0, 0}));
    zu_teng3dmatrix one;
    zu_eng3d_matrixsetidentity(&one);
    EXPECT_EQ(memcmp(&one, &still->matrix, sizeof(one)), 0);
    EXPECT_EQ(still->abspos[0], 99) << "the scene-space pass leaves the scene position alone";

    // A quarter turn about y takes x toward +z.
    scene->flag = ZU_SCN3D_PLACEMENT;
    zu_eng3d_matrixsetidentity(&scene->matrix2);
    zu_eng3d_rotateymatrix(&one, &scene->matrix2, 2048);
    zu_tobj3d *turned = newobject(1, 0, 0);
    zu_scn3d_updateobj3dmatrix(scene, turned);
    EXPECT_NEAR(turned->abspos[0], 0, 1e-6);
    EXPECT_NEAR(turned->abspos[1], 0, 1e-6);
    EXPECT_NEAR(turned->abspos[2], 1, 1e-6);
    float want[3];
    for (int i = 0; i < 3; i++)
        want[i] = scene->matrix2.cell[3 * i];
    EXPECT_EQ(std::vector<float>(turned->abspos, turned->abspos + 3), std::vector<float>(want, want + 3));
}

// The scene-space pass: every camera point plus the camera position is the
// point's place in the scene, worked out in double.
TEST_F(Scn3dTransformTest, SceneSpacePointsMatchTheDoubleReference)
{
    scene->quaternspeed = 3000;
    for (int round = 0; round < 4; round++) {
        seededcube(round, integer(INT32_MIN, INT32_MAX));
        for (int i = 0; i < scene->nbobj3d; i++) {
            zu_tobj3d *p = &scene->obj3d[i];
            tplacement want = reference(scene, p, scene->count);
            zu_scn3d_transform3dobj3d(scene, p);
            dvec cam = tod(scene->camera);
            for (int k = 0; k < p->nbpoint; k++) {
                dvec at = mul(want.toscene, tod(&p->point[3 * k]));
                for (int a = 0; a < 3; a++)
                    at[a] += want.scenepos[a] - cam[a];
                expectnear(&p->camerapoints[3 * k], at.data(), 3, 1500, "camera point", k);
            }
            expectnear(p->matrix.cell, want.toscene.data(), 9, 3, "object to scene space", i);
            expectnear(p->sphereposdst, want.centre.data(), 3, 50, "centre", i);
        }
    }
}

// What a blend leaves in an object, field by field.
struct tobjectstate {
    float pos[3], centre[3], posdst[3], abspos[3];
    zu_teng3dmatrix local, matrix, absmatrix;
};

tobjectstate stateof(const zu_tobj3d *o)
{
    tobjectstate s;
    memcpy(s.pos, o->pos, 12);
    memcpy(s.centre, o->sphereposdst, 12);
    memcpy(s.posdst, o->posdst, 12);
    memcpy(s.abspos, o->abspos, 12);
    s.local = o->localmatrix, s.matrix = o->matrix, s.absmatrix = o->absmatrix;
    return s;
}

bool same(const tobjectstate &a, const tobjectstate &b) { return memcmp(&a, &b, sizeof(a)) == 0; }

// The placing form of the scene-space transform leaves every field as the
// whole transform does (keys, flag 1, morph frames), only the camera points
// stay as they were.
TEST_F(Scn3dTransformTest, PlacingAloneLeavesWhatTheTransformDoesButThePoints)
{
    scene->quaternspeed = 3000;
    scene->morphspeed = 700;
    for (int round = 0; round < 4; round++) {
        zu_tobj3d *o = seededcube(round, integer(0, 1 << 20));
        if (round == 3) {
            std::vector<std::vector<std::array<float, 3>>> frames(2);
            for (int f = 0; f < 2; f++)
                for (int i = 0; i < o->nbpoint; i++)
                    frames[(size_t)f].push_back({o->point[3 * i] * (2.0f + f), o->point[3 * i + 1], 1.0f + f});
            zu_testobj3d::setmorph(o, frames);
        }
        for (int i = 0; i < scene->nbobj3d; i++)
            zu_obj3d_makepointer(&scene->obj3d[i], scene);
        zu_tscn3d *placed = zu_scn3d_copy(scene);
        placed->count = scene->count;
        zu_scn3d_transform3d(scene);
        zu_scn3d_transform3dplace(placed);
        for (int i = 0; i < scene->nbobj3d; i++) {
            const zu_tobj3d &a = scene->obj3d[i], &b = placed->obj3d[i];
            EXPECT_TRUE(same(stateof(&a), stateof(&b))) << round << " " << i;
            EXPECT_EQ(a.counter, b.counter);
            EXPECT_EQ(memcmp(a.point.get(), b.point.get(), 12u * (size_t)a.nbpoint), 0) << round << " " << i;
            for (int k = 0; k < 3 * b.nbpoint; k++)
                ASSERT_EQ(b.camerapoints[k], 0.0f) << round << " " << i;
        }
        zu_scn3d_free(placed);
    }
}

// f = 0 gives the state at the other count and f = 1 the state at the
// scene's count, exactly, in the projecting and the scene-space forms;
// without flag 2 the keys are read at the scene's count whatever f is.
TEST_F(Scn3dTransformTest, BlendsAtTheirEndsAreTheStatesAtEitherCount)
{
    scene->quaternspeed = 65536 / 3;
    randommatrix(scene->matrix1);
    randommatrix(scene->matrix2);
    zu_tobj3d *o = newobject(0, 0, 0);
    addcube(o);
    for (int k = 0; k < 4; k++) {
        zu_teng3dquatern key = randomkey();
        zu_obj3d_insertquaternanim(o, k, &key);
    }
    newobject(5, 6, 7); // no keys: blends change nothing for it
    const int own = 7, other = 2;
    typedef int (*tplace)(zu_tscn3d *, zu_tobj3d *);
    typedef int (*tblend)(zu_tscn3d *, zu_tobj3d *, int, float, int);
    const struct {
        tplace place;
        tblend blend;
        const char *name;
    } forms[] = {{zu_scn3d_transform2dobj3d, zu_scn3d_blend2dobj3d, "2d"},
                 {zu_scn3d_transform3dobj3d, zu_scn3d_blend3dobj3d, "3d"}};
    for (const auto &form : forms)
        for (int flag : {0, 1})
            for (int i = 0; i < 2; i++) {
                scene->flag = flag;
                zu_tobj3d *p = &scene->obj3d[i];
                scene->count = other;
                form.place(scene, p);
                tobjectstate atother = stateof(p);
                scene->count = own;
                form.place(scene, p);
                tobjectstate atown = stateof(p);
                form.blend(scene, p, other, 0.0f, ZU_SCN3D_BLENDKEY);
                EXPECT_TRUE(same(stateof(p), atother)) << form.name << " flag " << flag << " object " << i;
                EXPECT_EQ(p->counter, own);
                form.blend(scene, p, other, 1.0f, ZU_SCN3D_BLENDKEY);
                EXPECT_TRUE(same(stateof(p), atown)) << form.name << " flag " << flag << " object " << i;
                form.blend(scene, p, other, 0.0f, 0);
                EXPECT_TRUE(same(stateof(p), atown)) << form.name << " flag " << flag << " object " << i;
                if (i == 0) {
                    // Halfway the positions meet in the middle and the
                    // rotations mix cell by cell.
                    form.blend(scene, p, other, 0.5f, ZU_SCN3D_BLENDKEY);
                    for (int a = 0; a < 3; a++)
                        EXPECT_NEAR(p->pos[a], (atother.pos[a] + atown.pos[a]) / 2, 1e-3);
                    // The scene-space form without flag 1 keeps the key
                    // rotation as its object-to-camera matrix.
                    bool local = flag || form.blend == zu_scn3d_blend2dobj3d;
                    const zu_teng3dmatrix &mixed = local ? p->localmatrix : p->matrix;
                    const zu_teng3dmatrix &a = local ? atother.local : atother.matrix;
                    const zu_teng3dmatrix &b = local ? atown.local : atown.matrix;
                    for (int c = 0; c < 9; c++)
                        EXPECT_NEAR(mixed.cell[c], (a.cell[c] + b.cell[c]) / 2, 1e-5) << form.name << " cell " << c;
                }
            }
}

// With flag 4 the camera points move from their previous values by f: 0
// keeps them as they were, in both forms.
TEST_F(Scn3dTransformTest, BlendedPointsStartFromThePreviousFrame)
{
    zu_tobj3d *o = newobject(0, 0, -50);
    addcube(o);
    zu_obj3d_makenormpts(o);
    zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
    zu_scn3d_transform2dobj3d(scene, o);
    std::vector<float> points(o->camerapoints.get(), o->camerapoints.get() + 3 * o->nbpoint);
    o->pos[2] = -80;
    zu_scn3d_blend2dobj3d(scene, o, 0, 0.0f, ZU_SCN3D_BLENDPOINTS);
    EXPECT_EQ(std::vector<float>(o->camerapoints.get(), o->camerapoints.get() + 3 * o->nbpoint), points);
    zu_scn3d_blend3dobj3d(scene, o, 0, 0.0f, ZU_SCN3D_BLENDPOINTS);
    EXPECT_EQ(std::vector<float>(o->camerapoints.get(), o->camerapoints.get() + 3 * o->nbpoint), points);
    zu_scn3d_blend2dobj3d(scene, o, 0, 0.0f, 0);
    EXPECT_NE(std::vector<float>(o->camerapoints.get(), o->camerapoints.get() + 3 * o->nbpoint), points);
}

// Camera keys blend with flag 1: f = 0 is the camera at the other count,
// f = 1 at the scene's; without flag 1 it is the scene's whatever f is.
TEST_F(Scn3dTransformTest, CameraKeysBlendWithFlagOne)
{
    tcameraanim *keys = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, 0, 3);
    keys[0] = {{0, 0, 0}, {0, 0, 0}, 0};
    keys[1] = {{100, 0, -50}, {1000, 2000, 3000}, 0};
    keys[2] = {{0, 60, 0}, {8000, 100, 500}, 0};
    scene->cameraspeed = 65536;
    auto cameraat = [&](int count) {
        scene->count = count;
        zu_scn3d_animatecamera(scene);
        return std::vector<float>(scene->camera, scene->camera + 3);
    };
    auto matrixat = [&](int count) {
        cameraat(count);
        return std::vector<float>(scene->matrix1.cell, scene->matrix1.cell + 9);
    };
    const struct {
        float f;
        int flags, at;
    } cases[] = {{0, 1, 1}, {1, 1, 2}, {0, 0, 2}, {0.25f, 0, 2}};
    for (const auto &c : cases) {
        std::vector<float> pos = cameraat(c.at), m = matrixat(c.at);
        scene->count = 2;
        zu_scn3d_blend2d(scene, 1, c.f, c.flags);
        EXPECT_EQ(std::vector<float>(scene->camera, scene->camera + 3), pos) << c.f << " " << c.flags;
        EXPECT_EQ(std::vector<float>(scene->matrix1.cell, scene->matrix1.cell + 9), m) << c.f << " " << c.flags;
    }
    // Halfway between keys 1 and 2 the angles go the short way.
    scene->count = 2;
    zu_scn3d_blend2d(scene, 1, 0.5f, ZU_SCN3D_BLENDCAMERA);
    EXPECT_EQ(std::vector<float>(scene->camera, scene->camera + 3), std::vector<float>({50, 30, -25}));
    zu_teng3dmatrix want;
    zu_scn3d_cameramatrix(&want, (1000 + 8000 - 8192) / 2, 1050, 1750);
    EXPECT_EQ(memcmp(&want, &scene->matrix1, sizeof(want)), 0);
}

// A transformed scene is displayed through the clipped emitter; the
// previous count follows the count; without a clip window nothing moves.
TEST_F(Scn3dTransformTest, DisplayTransformDrawsWhatTheTransformLeft)
{
    // The camera at rest looks down -z.
    addcube(newobject(0, 0, -100));
    newobject(0, 0, 100); // behind the camera: its faces are dropped
    addcube(&scene->obj3d[1]);
    zu_tobj3d *hidden = newobject(10, 0, -100);
    addcube(hidden);
    zu_obj3d_hide(hidden); // the array moves no more from here
    zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
    scene->count = 41;
    zu_scn3d_transform2d(scene);
    auto drawn = frame([&] { zu_scn3d_displaytransform(scene); });
    EXPECT_EQ(scene->previouscount, 41);
    // The cube ahead shows the three sides turned to the camera at most,
    // and at least the one it looks at.
    EXPECT_GE(drawn.size(), 1u);
    EXPECT_LE(drawn.size(), 3u);
    for (int i : {0, 2})
        EXPECT_EQ((scene->obj3d[i].flags & ZU_OBJ3D_DISPLAY) != 0, i == 0) << i;
    EXPECT_EQ(scene->obj3d[1].flags & ZU_OBJ3D_DISPLAY, 0u);
    // The pass leaves each object's depth bit as the transform set it.
    EXPECT_EQ(scene->obj3d[0].flags & ZU_OBJ3D_CLIPZ, 0u);

    scene->count = 42;
    zu_eng3d_setclipping(10, 5, 0, 479, 1000); // no valid window
    auto none = frame([&] { zu_scn3d_displaytransform(scene); });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(scene->previouscount, 41);
}

} // namespace
