// The per-frame pipeline of a mesh object: the sphere view test on worked
// cases, the point and normal jobs against a double computation, morph and
// texture animation with counters near 2^32, the light from the camera
// direction and the three mapping effects against double references, and
// effects asked of objects whose normals or materials do not fit.
#include "zu_test.h"
#include "zu_testmesh.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

// A 320 x 480 window centred at (160, 240), one pixel at depth 1 being
// 1/240: a camera-space length l at depth z spans 240 l / z pixels.
class Obj3dPipelineTest : public ZuMeshTest {
  protected:
    // The engine state is a global that SetUp overwrites, so a full copy is kept for the length of
    // one test and put back afterwards.
    std::unique_ptr<teng3d> saved{new teng3d};
    void SetUp() override
    {
        // The base class sets up first, so the copy holds the state it leaves behind. TearDown
        // runs the other way round and restores that state before the base class cleans up.
        ZuMeshTest::SetUp();
        memcpy(saved.get(), &ptr_teng3d, sizeof(teng3d));
        ptr_teng3d.genericfov = 1.0f / 240.0f;
        ptr_teng3d.centrex = 160, ptr_teng3d.centrey = 240;
        ptr_teng3d.fclipxmin = 0, ptr_teng3d.fclipxmax = 320;
        ptr_teng3d.fclipymin = 0, ptr_teng3d.fclipymax = 480;
        // The far plane is kept in two fields, and both are set so that they agree.
        ptr_teng3d.zfar = 100000, ptr_teng3d.fzfar = 100000;
    }
    void TearDown() override
    {
        memcpy(&ptr_teng3d, saved.get(), sizeof(teng3d));
        ZuMeshTest::TearDown();
    }

    // A triangle fan over the points, one face, one channel.
    zu_tobj3d *fan(const std::vector<std::array<float, 3>> &points)
    {
        // The corner list is simply 0, 1, 2 and so on, which makes corner k use point k. The tests
        // rely on that when they compare pointface[k] with the normal or point of the same index.
        std::vector<int> corners;
        for (size_t i = 0; i < points.size(); i++)
            corners.push_back((int)i);
        zu_tobj3d *o = mesh(points, {corners});
        o->face[0].nbchannel = 1;
        return o;
    }

    // Normals written by hand, one per point, with their camera buffer.
    static void setnormals(zu_tobj3d *o, const std::vector<std::array<float, 3>> &normals)
    {
        // Making the normals first gives the array its size, and the values are then overwritten.
        // An empty list keeps the made ones. There may be no more normals than points, since the
        // loop writes one for each entry.
        zu_obj3d_makenormpts(o);
        for (size_t i = 0; i < normals.size(); i++)
            for (int a = 0; a < 3; a++)
                o->normal[3 * i + a] = normals[i][a];
        zu_obj3d_makepointer(o, o->scene.get());
    }
};

zu_teng3dmatrix identity()
{
    zu_teng3dmatrix m;
    zu_eng3d_matrixsetidentity(&m);
    return m;
}

// A rotation of random angles about the three axes.
zu_teng3dmatrix randomrotation(std::mt19937 &random)
{
    // Every step reads one matrix and writes another. The last one can go back into a, which is no
    // longer needed by then.
    zu_teng3dmatrix a = identity(), b, c;
    std::uniform_int_distribution<int> angle(0, 8191);
    zu_eng3d_rotatexmatrix(&a, &b, angle(random));
    zu_eng3d_rotateymatrix(&b, &c, angle(random));
    zu_eng3d_rotatezmatrix(&c, &a, angle(random));
    return a;
}

// Row i of the matrix times v, summed in double, so that the reference adds little rounding of its
// own to the single-precision results it is compared with.
std::array<double, 3> apply(const zu_teng3dmatrix &m, const float *v)
{
    std::array<double, 3> r;
    for (int i = 0; i < 3; i++)
        r[i] = (double)m.cell[3 * i] * v[0] + (double)m.cell[3 * i + 1] * v[1] + (double)m.cell[3 * i + 2] * v[2];
    return r;
}

// View test ---------------------------------------------------------------------

TEST_F(Obj3dPipelineTest, SphereViewTest)
{
    const uint32_t clip = ZU_OBJ3D_CLIPX | ZU_OBJ3D_CLIPY | ZU_OBJ3D_CLIPZ;
    // Distances follow from the window's scale. For the right edge, x = 70 at depth 100 lands on
    // 160 + 70 * 2.4 = 328 with a radius of 12 pixels, so the sphere covers 316 to 340 and crosses
    // 320. With x = 200 the centre is at 640, wholly outside.
    const struct {
        const char *name;
        float x, y, z, radius;
        // Limits up to 16 count as none, as the cases of 16 and 17 show for the same sphere at
        // depth 1000.
        int zlimit;
        // With this flag a sphere must also be large enough on screen. At depth 10000 a radius of
        // 200 gives 240 * 200 / 10000 = 4.8 pixels and stays, and 100 gives 2.4 and goes.
        bool lod;
        // 0 means in view and -1 culled.
        int result;
        // These also show where a sphere was dropped. The distance limit and the level of detail
        // leave all three bits set, while a sphere culled by the view itself has them cleared.
        uint32_t flags; // clip bits after the test; all three were set before
    } cases[] = {
        {"far side at depth 1.0", 0, 0, 0.5f, 0.5f, 0, false, -1, 0},
        {"far side nearer than 1.0", 0, 0, 0.25f, 0.5f, 0, false, -1, 0},
        // Near side at -0.5: 240 pixels of radius at depth 1 cross the left
        // edge (160 - 240 < 0) and the bottom (240 + 240 > 479), not the top.
        {"radius 1 at depth 0.5", 0, 0, 0.5f, 1, 0, false, 0, clip},
        {"wholly inside", 0, 0, 100, 5, 0, false, 0, 0},
        {"beside the window", 200, 0, 100, 5, 0, false, -1, 0},
        {"across the right edge", 70, 0, 100, 5, 0, false, 0, ZU_OBJ3D_CLIPX},
        {"across the top", 0, -100, 100, 5, 0, false, 0, ZU_OBJ3D_CLIPY},
        {"far side reaches the far plane", 0, 0, 99998, 5, 0, false, 0, ZU_OBJ3D_CLIPZ},
        {"near side beyond the far plane", 0, 0, 100006, 5, 0, false, -1, 0},
        {"limit 16 is none", 0, 0, 1000, 5, 16, false, 0, 0},
        {"limit 17 culls beyond 17", 0, 0, 1000, 5, 17, false, -1, clip},
        {"limit 17 keeps z1 = 17", 0, 0, 16, 2, 17, false, 0, 0},
        // Level of detail: no limit is 16384, and 4 projected pixels at least.
        {"lod at 20000", 0, 0, 20000, 400, 0, true, -1, clip},
        {"lod at 10000", 0, 0, 10000, 200, 0, true, 0, 0},
        {"lod below 4 pixels", 0, 0, 10000, 100, 0, true, -1, clip},
        {"no lod below 4 pixels", 0, 0, 10000, 100, 0, false, 0, 0},
        {"lod keeps its own limit", 0, 0, 10000, 200, 5000, true, -1, clip},
    };
    for (const auto &c : cases) {
        // One point and no faces are enough, because the test writes the sphere by hand and never
        // has it made from the points.
        zu_tobj3d *o = mesh({{0, 0, 0}}, {});
        o->matrix = identity();
        o->posdst[0] = c.x, o->posdst[1] = c.y, o->posdst[2] = c.z;
        o->sphere = c.radius;
        o->zlimit = c.zlimit;
        o->flags = clip | (c.lod ? ZU_OBJ3D_LOD : 0);
        EXPECT_EQ(zu_obj3d_checksphere(o->scene.get(), o), c.result) << c.name;
        EXPECT_EQ(o->flags & clip, c.flags) << c.name;
    }

    // The centre goes through the view matrix before the camera position:
    // S is chosen so that M S lies straight ahead at depth 100.
    zu_tobj3d *o = mesh({{0, 0, 0}}, {});
    // The rows of a rotation are unit vectors at right angles. S is 100 times the third row, so
    // the first two products are 0 and the third is 100, straight ahead.
    zu_teng3dmatrix id = identity();
    zu_eng3d_rotateymatrix(&id, &o->matrix, 2048);
    for (int i = 0; i < 3; i++)
        o->spherepos[i] = o->matrix.cell[6 + i] * 100;
    o->sphere = 5;
    EXPECT_EQ(zu_obj3d_checksphere(o->scene.get(), o), 0);
    // The same offset as the case beside the window, now on top of a turned centre. It works along
    // the camera's x axis, so it is added after the rotation.
    o->posdst[0] = 200; // moved aside in camera space: out of view
    EXPECT_EQ(zu_obj3d_checksphere(o->scene.get(), o), -1);
    EXPECT_EQ(zu_obj3d_checksphere(o->scene.get(), nullptr), -1);
}

// Point and normal jobs ------------------------------------------------------------

TEST_F(Obj3dPipelineTest, PointJobsTurnMoveAndProject)
{
    std::mt19937 random(45);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    // The plain and the blending jobs have different signatures, so each table row fills one of
    // the two pointers and leaves the other null.
    typedef int (*tplain)(zu_tobj3d *);
    typedef int (*tblend)(zu_tobj3d *, float);
    const struct {
        const char *name;
        tplain plain;
        tblend blend;
        bool projects;
    } jobs[] = {
        {"2d", zu_obj3d_rotatepts2d, nullptr, true},
        {"blend 2d", nullptr, zu_obj3d_rotateblendpts2d, true},
        {"3d", zu_obj3d_rotatepts3d, nullptr, false},
        {"blend 3d", nullptr, zu_obj3d_rotateblendpts3d, false},
    };
    for (const auto &j : jobs)
        for (bool sprite : {false, true})
            for (float blend : {0.0f, 0.25f, 1.0f}) {
                // A plain job takes no blend factor, so it runs once for each sprite setting.
                if (j.plain != nullptr && blend != 0.0f) continue;
                std::vector<std::array<float, 3>> points;
                for (int i = 0; i < 70; i++) // more than one block of the kernels
                    points.push_back({coordinate(random), coordinate(random), coordinate(random)});
                zu_tobj3d *o = mesh(points, {});
                o->matrix = randomrotation(random);
                // Depth 200 keeps freshly turned points well in front of the camera: coordinates
                // up to 50 give a length of at most about 87.
                o->posdst[0] = 3, o->posdst[1] = -7, o->posdst[2] = 200;
                if (sprite) o->flags |= ZU_OBJ3D_SPRITE;
                // Last frame's camera points, and projected points the 3D jobs keep.
                for (int i = 0; i < 3 * o->nbpoint; i++)
                    o->camerapoints[i] = (float)i, o->projectedpoints[i] = -1;
                if (j.plain != nullptr)
                    j.plain(o);
                else
                    j.blend(o, blend);
                for (int i = 0; i < o->nbpoint; i++) {
                    const float *p = &o->point[3 * i];
                    // A sprite's points skip the rotation but are still moved by posdst.
                    std::array<double, 3> q = sprite ? std::array<double, 3>{p[0], p[1], p[2]} : apply(o->matrix, p);
                    double cam[3];
                    for (int a = 0; a < 3; a++) {
                        // The value before is the one written into the camera buffer above, 3 * i
                        // + a, so every component has its own and a mixed-up index shows.
                        double now = q[a] + o->posdst[a], before = 3 * i + a;
                        // Blend 0 keeps last frame's point, 1 gives the new one, and 0.25 goes a
                        // quarter of the way from old to new.
                        cam[a] = j.plain != nullptr ? now : before + (double)blend * (now - before);
                        EXPECT_NEAR(o->camerapoints[3 * i + a], cam[a], 1e-3) << j.name << sprite << blend << i;
                    }
                    // Depths below 1 are projected as if at 1. The smallest here is 2, for point 0
                    // at blend 0.
                    double k = 240.0 / std::max(cam[2], 1.0);
                    // The third value is the camera depth itself, not divided by anything.
                    double expected[3] = {160 + cam[0] * k, 240 + cam[1] * k, cam[2]};
                    for (int a = 0; a < 3; a++)
                        EXPECT_NEAR(o->projectedpoints[3 * i + a], j.projects ? expected[a] : -1.0, 2e-3)
                            << j.name << sprite << blend << i;
                }
            }
}

TEST_F(Obj3dPipelineTest, NormalJobsTurnButNeverMove)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    for (bool sprite : {false, true})
        for (float blend : {-1.0f, 0.0f, 0.5f, 1.0f}) { // -1: the plain job
            std::vector<std::array<float, 3>> points, normals;
            for (int i = 0; i < 5; i++) {
                points.push_back({coordinate(random), coordinate(random), coordinate(random)});
                normals.push_back({coordinate(random), coordinate(random), coordinate(random)});
            }
            zu_tobj3d *o = mesh(points, {});
            setnormals(o, normals);
            o->matrix = randomrotation(random);
            // A large offset that must not appear: a normal is a direction, so adding any part of
            // it would miss the expected value by far.
            o->posdst[0] = 100, o->posdst[1] = 100, o->posdst[2] = 100;
            if (sprite) o->flags |= ZU_OBJ3D_SPRITE;
            // Last frame's value for the blend. A component of a turned normal here cannot exceed
            // sqrt(3), about 1.73, so a 2 left behind cannot pass for a result.
            for (int i = 0; i < 3 * o->nbnormal; i++)
                o->cameranormals[i] = 2;
            if (blend < 0)
                zu_obj3d_rotatenormpts(o);
            else
                zu_obj3d_rotateblendnormpts(o, blend);
            for (int i = 0; i < o->nbnormal; i++) {
                const float *n = &o->normal[3 * i];
                std::array<double, 3> q = apply(o->matrix, n);
                for (int a = 0; a < 3; a++) {
                    double now = q[a];
                    // At blend 0.5 a turned component of 0 becomes 2 + 0.5 * (0 - 2) = 1.
                    if (blend >= 0) now = 2 + (double)blend * (now - 2);
                    // A sprite's normals are copied whatever the blend.
                    double expected = sprite ? n[a] : now;
                    EXPECT_NEAR(o->cameranormals[3 * i + a], expected, 1e-5) << sprite << blend << i;
                }
            }
        }
}

TEST_F(Obj3dPipelineTest, BuffersFollowPointsAddedWithoutMakepointer)
{
    zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    o->matrix = identity();
    o->posdst[2] = 10;
    // A script adds points and normals and never calls makepointer.
    for (int i = 0; i < 200; i++)
        zu_obj3d_insertpoint(o, (float)i, 0, 0);
    // 203 points now exist, but the buffers were sized for three. The normals are made again so
    // that there is one for each point, and the jobs below have to enlarge the camera buffers
    // before writing.
    zu_obj3d_makenormpts(o);
    zu_obj3d_rotatepts2d(o);
    zu_obj3d_rotatenormpts(o);
    // A point takes three floats, 12 bytes. These are ASSERTs because the lines below read entry
    // 202, which is only valid once the sizes are right.
    ASSERT_GE(zu_mem_getsize(o->camerapoints.get()), 12 * o->nbpoint);
    ASSERT_GE(zu_mem_getsize(o->projectedpoints.get()), 12 * o->nbpoint);
    ASSERT_GE(zu_mem_getsize(o->cameranormals.get()), 12 * o->nbnormal);
    // Point 202 is the last one added, at x = 199. Depth 10 gives 240 / 10 = 24 pixels a unit.
    EXPECT_FLOAT_EQ(o->camerapoints[3 * 202], 199.0f);
    EXPECT_NEAR(o->projectedpoints[3 * 202], 160 + 199.0f * 24, 1e-3);
}

// Morph ------------------------------------------------------------------------------

TEST_F(Obj3dPipelineTest, MorphFramesByUnsignedCounters)
{
    const struct {
        const char *name;
        // Speed is in 65536ths of a frame for each count, so 65536 moves on one whole frame and
        // 256 takes 256 counts.
        int frames, speed;
        // Products are taken modulo 2^32. Counter 0xFFFFFFFF at speed 65536 gives 0xFFFF0000,
        // whose upper half is 65535.
        uint32_t count, counter; // the scene's count and the object's copy
        // The upper 16 bits of counter times speed, modulo the number of intervals, give the first
        // frame. Three frames have two intervals, so counter 5 gives 5 % 2 = 1 and blends frames 1
        // and 2. A single frame blends with itself.
        int first, second;
        // The lower 16 bits of count times speed, as a fraction of 65536. Count 0x280 at speed 256
        // gives 0x28000, whose lower half 0x8000 is 0.5.
        float factor;
    } cases[] = {
        {"three frames, counter 5", 3, 65536, 5, 5, 1, 2, 0},
        {"one frame", 1, 65536, 5, 5, 0, 0, 0},
        {"counter -1 reads 65535", 4, 65536, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 0},
        {"counter -1 at speed 256", 4, 256, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 255 / 256.0f},
        // 0x80000000 x 3 wraps to 0x80000000: frame 32768 mod 3.
        {"product wraps", 4, 3, 0x80000000u, 0x80000000u, 32768 % 3, 32768 % 3 + 1, 0},
        // The factor follows the scene's count, the frame the object's counter.
        {"count and counter apart", 4, 256, 0x10080u, 0x300u, 0, 1, 0.5f},
        {"last interval", 4, 256, 0x280u, 0x5FFu, 2, 3, 0.5f},
    };
    for (const auto &c : cases) {
        zu_tobj3d *o = fan({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        setnormals(o, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        for (int f = 0; f < c.frames; f++)
            zu_obj3d_insertmorphanim(o, f);
        // Checked before the loops below write by index into both arrays. Each frame holds three
        // normals, one for each point.
        ASSERT_EQ(o->nbmorph, c.frames);
        ASSERT_EQ(o->nbmorphnormal, c.frames * 3);
        // Frame f puts point p at (f, 10 p, 100 f) and its normal at (0, f, p);
        // the normals after the points, whose setting makes them again.
        for (int f = 0; f < c.frames; f++)
            for (int p = 0; p < 3; p++)
                zu_obj3d_setindexedmorphanim(o, f, p, (float)f, 10.0f * p, 100.0f * f);
        for (int f = 0; f < c.frames; f++)
            for (int p = 0; p < 3; p++) {
                // Frames follow one another, so normal p of frame f comes after the 3 * f normals
                // of the frames before it.
                float *n = &o->morphnormal[3 * (f * 3 + p)];
                n[0] = 0, n[1] = (float)f, n[2] = (float)p;
            }
        zu_tscn3d *s = o->scene.get();
        s->morphspeed = c.speed;
        // The casts carry the bit pattern into signed fields, so 0xFFFFFFFF is stored as -1 and
        // has to be read back as unsigned.
        s->count = (int32_t)c.count;
        o->counter = (int32_t)c.counter;
        zu_obj3d_morph(s, o);
        // The x of frame f is f, so the morphed x is the position between frames itself: in the
        // last interval, 2 + 0.5 * (3 - 2) = 2.5.
        float a = (float)c.first, b = (float)c.second, t = a + c.factor * (b - a);
        for (int p = 0; p < 3; p++) {
            EXPECT_FLOAT_EQ(o->point[3 * p], t) << c.name;
            EXPECT_FLOAT_EQ(o->point[3 * p + 1], 10.0f * p) << c.name;
            EXPECT_NEAR(o->point[3 * p + 2], 100 * t, 1e-3) << c.name;
            // Normals are blended component by component and not brought back to length 1, so y is
            // t and z stays p.
            EXPECT_FLOAT_EQ(o->normal[3 * p + 1], t) << c.name;
            EXPECT_FLOAT_EQ(o->normal[3 * p + 2], (float)p) << c.name;
        }
    }
}

TEST_F(Obj3dPipelineTest, MorphFramesShortOfTheirCountAreNotRead)
{
    zu_tobj3d *o = fan({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    zu_obj3d_insertmorphanim(o, 0);
    zu_obj3d_insertmorphanim(o, 1);
    // A file says three frames but holds two.
    o->nbmorph = 3;
    o->scene->morphspeed = 65536;
    // One frame for each count and two intervals by the claimed number make this frames 1 and 2.
    // Only frames 0 and 1 are held, so the points are expected to stay where they were.
    o->counter = 1;
    zu_obj3d_morph(o->scene.get(), o);
    EXPECT_FLOAT_EQ(o->point[0], 1.0f);
    EXPECT_FLOAT_EQ(o->point[8], 9.0f);
}

// Texture animation ----------------------------------------------------------------------

class Obj3dAnimTextureTest : public Obj3dPipelineTest {
  protected:
    // Materials of the given types and next links, all at the speed given.
    static void materials(zu_tscn3d *s, const std::vector<std::array<int, 2>> &types, int speed)
    {
        // Makes room for all the materials at the front of the array. The entries are zeroed
        // first, so fields a test does not mention have a known value.
        zu_tmaterial3d *m = zu_array_insertp32(s->nbmaterial, s->material, 0, (int)types.size());
        for (size_t i = 0; i < types.size(); i++) {
            memset(&m[i], 0, sizeof(m[i]));
            m[i].animationtype = types[i][0];
            // The index of the material that follows in the animation, with -1 for none.
            m[i].nextframe = types[i][1];
            m[i].animationspeed = speed;
        }
    }
};

TEST_F(Obj3dAnimTextureTest, StepsOncePerFrameCrossed)
{
    const int texture = ZU_MATERIAL3D_ANIMTEXTURE;
    // A step is due when the upper 16 bits of count times speed, modulo 2^32, change between the
    // two counts. At speed 256, count 255 gives 65280, still frame 0, and 256 gives 65536, frame
    // 1. At speed 2, going from 0x7FFFFFFF to 0x80000000 takes the product from 0xFFFFFFFE to 0,
    // frame 65535 to frame 0.
    const struct {
        const char *name;
        int speed;
        uint32_t previous, count;
        bool steps;
    } cases[] = {
        {"one frame on", 65536, 0, 1, true},
        {"same count", 65536, 5, 5, false},
        {"within a frame", 256, 0, 255, false},
        {"onto the next frame", 256, 255, 256, true},
        {"counter wraps to 0", 65536, 0xFFFFFFFFu, 0, true},
        {"product wraps past 2^32", 2, 0x7FFFFFFFu, 0x80000000u, true},
        {"near 2^32 within a frame", 1, 0xFFFF0000u, 0xFFFFFFFFu, false},
        {"near 2^32 across a frame", 1, 0xFFFEFFFFu, 0xFFFF0000u, true},
    };
    for (const auto &c : cases) {
        zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        zu_tscn3d *s = o->scene.get();
        // lava, lava0, lava1 as install links them: a ring.
        materials(s, {{texture, 1}, {texture, 2}, {texture, 0}}, c.speed);
        s->previouscount = (int32_t)c.previous;
        s->count = (int32_t)c.count;
        // One link further from each start, with the last going back to the first.
        int expected[3] = {1, 2, 0};
        for (int start = 0; start < 3; start++) {
            o->face[0].material[0] = start;
            zu_obj3d_animtexture(s, o);
            EXPECT_EQ(o->face[0].material[0], c.steps ? expected[start] : start) << c.name << start;
        }
    }
}

TEST_F(Obj3dAnimTextureTest, WalksTheRingChannelByChannel)
{
    const int texture = ZU_MATERIAL3D_ANIMTEXTURE;
    zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    zu_tscn3d *s = o->scene.get();
    // 0..2 the ring, 3 a texture material without siblings, 4 scrolling.
    materials(s, {{texture, 1}, {texture, 2}, {texture, 0}, {texture, -1}, {ZU_MATERIAL3D_ANIMSCROLL, 0}}, 65536);
    tobj3dface &f = o->face[0];
    // All four channels are in use, so each is followed separately although they share one face.
    f.nbchannel = 4;
    int start[4] = {0, 2, 3, 4};
    memcpy(f.material, start, sizeof(start));
    // Each row is the state after that frame. Channels 0 and 1 walk the same ring from different
    // places. Channel 2 has no link to follow, and channel 3 has a link to 0 that is ignored
    // because its type is not texture animation.
    const int ring[4][4] = {{1, 0, 3, 4}, {2, 1, 3, 4}, {0, 2, 3, 4}, {1, 0, 3, 4}};
    for (int frame = 0; frame < 4; frame++) {
        s->previouscount = frame;
        s->count = frame + 1;
        zu_obj3d_animtexture(s, o);
        for (int ch = 0; ch < 4; ch++)
            EXPECT_EQ(f.material[ch], ring[frame][ch]) << frame << " channel " << ch;
    }
    // Channels past the face's count stay.
    f.nbchannel = 1;
    f.material[1] = 0;
    s->previouscount = 0, s->count = 1;
    zu_obj3d_animtexture(s, o);
    EXPECT_EQ(f.material[0], 2);
    EXPECT_EQ(f.material[1], 0);
}

TEST_F(Obj3dAnimTextureTest, IndicesAndLinksOutsideTheMaterialsStay)
{
    const int texture = ZU_MATERIAL3D_ANIMTEXTURE;
    const struct {
        const char *name;
        // There are two materials, so 0 and 1 are the valid values for both the index and the
        // link.
        int index, link;
    } cases[] = {
        {"face index past the materials", 7, 0},
        {"negative face index", -3, 0},
        {"link past the materials", 0, 9},
        {"negative link other than -1", 0, -5},
    };
    for (const auto &c : cases) {
        zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        zu_tscn3d *s = o->scene.get();
        materials(s, {{texture, c.link}, {texture, 0}}, 65536);
        o->face[0].material[0] = c.index;
        // A whole frame is crossed, so a step is due and only the range checks can hold the index
        // back.
        s->previouscount = 0, s->count = 1;
        zu_obj3d_animtexture(s, o);
        EXPECT_EQ(o->face[0].material[0], c.index) << c.name;
    }
    // A scene without materials leaves every face alone.
    zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Index 0 is already out of range when the scene has no materials.
    o->face[0].material[0] = 0;
    o->scene->count = 1;
    zu_obj3d_animtexture(o->scene.get(), o);
    EXPECT_EQ(o->face[0].material[0], 0);
}

// Vertex effects ------------------------------------------------------------------------------

TEST_F(Obj3dPipelineTest, EnvironmentLightFromTheCameraNormal)
{
    const struct {
        // Only the size of the camera normal's z matters, so 1 and -1 light alike. The light is
        // scaled by it and cut to a whole number: 255 * 0.5 = 127.5 gives 127, and 255 * 0.3 =
        // 76.5 gives 76.
        float nz;
        float light[3];
        // A light of 300 keeps its low byte, 300 - 256 = 44. At a size of 1e10 either sign is
        // expected to give 255.
        uint8_t rgb[3];
    } cases[] = {
        {1, {255, 128, 10}, {255, 128, 10}},
        {-1, {255, 128, 10}, {255, 128, 10}},
        {0.5f, {255, 255, 255}, {127, 127, 127}},
        {-0.3f, {255, 100, 1}, {76, 30, 0}},
        {0, {255, 255, 255}, {0, 0, 0}},
        // Truncated to an unsigned integer, its low byte kept.
        {1, {300, 256, 511}, {44, 0, 255}},
        {1, {1e10f, -1e10f, 0}, {255, 255, 0}},
    };
    for (const auto &c : cases) {
        zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        setnormals(o, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        zu_tscn3d *s = o->scene.get();
        memcpy(s->envlightcolor, c.light, sizeof(c.light));
        for (int k = 0; k < 3; k++) {
            // The camera normal is written directly, so no rotation job has to run first. Only z
            // is set, because the light does not depend on x and y.
            o->cameranormals[3 * k + 2] = c.nz;
            // A marker in the level byte, which the effect must not touch.
            o->pointface[k].dynamiccolor[0] = 77;
        }
        zu_obj3d_envlight(s, o);
        EXPECT_TRUE(o->flags & ZU_OBJ3D_DYNAMICLIGHTSET);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(o->pointface[k].dynamiccolor[0], 77) << "the level byte stays";
            for (int a = 0; a < 3; a++)
                EXPECT_EQ(o->pointface[k].dynamiccolor[1 + a], c.rgb[a]) << c.nz << " " << c.light[a];
        }
    }
}

TEST_F(Obj3dPipelineTest, EnvironmentMapFromTheCameraNormal)
{
    zu_tobj3d *o = fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    setnormals(o, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    const float cam[3][3] = {{0.5f, -0.5f, 0.7f}, {0, 0, 1}, {-1, 1, 0}};
    // Both axes run the same way: u = 127 + 127 x and v = 127 + 127 y. For the first normal that
    // is 127 + 63.5 = 190.5 and 127 - 63.5 = 63.5.
    const float uv[3][2] = {{190.5f, 63.5f}, {127, 127}, {0, 254}};
    memcpy(o->cameranormals.get(), cam, sizeof(cam));
    // Effect channel 3 of a face of two channels: channel 1 is written.
    o->face[0].nbchannel = 2;
    // A channel number beyond the face's count is brought down to its last channel. The -9 below
    // lies outside the map's range of 0 to 254, so an untouched channel can be told from a written
    // one.
    o->face[0].effectchannel = 3;
    for (int k = 0; k < 3; k++)
        for (int ch = 0; ch < 4; ch++)
            o->pointface[k].u[ch] = o->pointface[k].v[ch] = -9;
    zu_obj3d_envmap(o->scene.get(), o);
    EXPECT_TRUE(o->flags & ZU_OBJ3D_DYNAMICUVSET);
    for (int k = 0; k < 3; k++)
        for (int ch = 0; ch < 4; ch++) {
            EXPECT_FLOAT_EQ(o->pointface[k].u[ch], ch == 1 ? uv[k][0] : -9) << k << ch;
            EXPECT_FLOAT_EQ(o->pointface[k].v[ch], ch == 1 ? uv[k][1] : -9) << k << ch;
        }
}

// The reflection map in double: the corner's direction from the camera
// mirrored at its world normal, two components chosen by that normal.
std::array<double, 2> reflection(const zu_tobj3d *o, const float *camera, int point)
{
    std::array<double, 3> n = apply(o->absmatrix, &o->normal[3 * point]);
    std::array<double, 3> v = apply(o->absmatrix, &o->point[3 * point]);
    double length = 0;
    for (int a = 0; a < 3; a++) {
        // The world position is the turned point plus abspos. Taking the camera off leaves the
        // direction from the camera to the corner.
        v[a] += (double)o->abspos[a] - camera[a];
        length += v[a] * v[a];
    }
    length = std::sqrt(length);
    double dot = 0;
    for (int a = 0; a < 3; a++) {
        // A corner exactly at the camera keeps its zero vector, since there is no length to divide
        // by.
        if (length > 0) v[a] /= length;
    }
    for (int a = 0; a < 3; a++)
        dot += n[a] * v[a];
    double r[3];
    // The usual mirror formula v - 2 (n . v) n. It holds for unit normals, and neither vector is
    // scaled again afterwards.
    for (int a = 0; a < 3; a++)
        r[a] = v[a] - 2 * dot * n[a];
    double x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    double first = r[0], second = r[1];
    // The component along the dominant axis is left out: y dominant takes (x, z), x takes (z, y)
    // and z takes (x, y). On ties x wins over y, and z wins over both, so (h, h, 0) uses (z, y)
    // and (h, 0, h) uses (x, y).
    if (y > x && y > z)
        second = r[2];
    else if (x >= y && x > z)
        first = r[2];
    return {127.5 + 127.5 * first, 127.5 + 127.5 * second};
}

TEST_F(Obj3dPipelineTest, ReflectionMapAgainstDouble)
{
    std::mt19937 random(1107);
    std::uniform_real_distribution<float> coordinate(-20, 20), unit(-1, 1);
    for (int round = 0; round < 20; round++) {
        std::vector<std::array<float, 3>> points, normals;
        for (int i = 0; i < 6; i++) {
            points.push_back({coordinate(random), coordinate(random), coordinate(random)});
            std::array<float, 3> n = {unit(random), unit(random), unit(random)};
            float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // The normals must have length 1 here, because the mirror formula is used without
            // scaling them.
            normals.push_back({n[0] / l, n[1] / l, n[2] / l});
        }
        zu_tobj3d *o = fan(points);
        setnormals(o, normals);
        // The effect works with the world matrix and position, not the camera ones, so these are
        // the fields to fill and no rotation job is run.
        o->absmatrix = randomrotation(random);
        for (int a = 0; a < 3; a++) {
            o->abspos[a] = coordinate(random);
            o->scene->camera[a] = coordinate(random);
        }
        zu_obj3d_refmap(o->scene.get(), o);
        for (int k = 0; k < 6; k++) {
            std::array<double, 2> uv = reflection(o, o->scene->camera, k);
            EXPECT_NEAR(o->pointface[k].u[0], uv[0], 2e-3) << round << " " << k;
            EXPECT_NEAR(o->pointface[k].v[0], uv[1], 2e-3) << round << " " << k;
        }
    }

    // The pair by the dominant axis, ties included, under the identity; and a
    // corner at the camera, whose direction has no length.
    const float h = 0.70710678f;
    // Three clear axes, then the ties of each pair, then one with a negative component to show
    // that sizes are compared and not signed values.
    const std::vector<std::array<float, 3>> normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {h, h, 0},
                                                       {h, 0, h}, {0, h, h}, {h, -h, 0}};
    std::vector<std::array<float, 3>> points;
    for (size_t i = 0; i < normals.size(); i++)
        points.push_back({1.0f + (float)i, 2.0f - (float)i, 3.0f});
    points.push_back({0, 0, 0});
    std::vector<std::array<float, 3>> all = normals;
    // The extra point at the origin needs a normal as well, since the effects want one for each
    // point.
    all.push_back({0, 0, 1});
    zu_tobj3d *o = fan(points);
    setnormals(o, all);
    o->absmatrix = identity();
    zu_obj3d_refmap(o->scene.get(), o);
    for (size_t k = 0; k < points.size(); k++) {
        std::array<double, 2> uv = reflection(o, o->scene->camera, (int)k);
        EXPECT_NEAR(o->pointface[k].u[0], uv[0], 1e-3) << k;
        EXPECT_NEAR(o->pointface[k].v[0], uv[1], 1e-3) << k;
    }
    // Compared with the plain number too, independent of the reference above: a zero direction
    // reflects to zero, which is the middle of the map.
    EXPECT_FLOAT_EQ(o->pointface[points.size() - 1].u[0], 127.5f);
    EXPECT_FLOAT_EQ(o->pointface[points.size() - 1].v[0], 127.5f);
}

TEST_F(Obj3dPipelineTest, AbsoluteMapAgainstDouble)
{
    std::mt19937 random(1108);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int round = 0; round < 10; round++) {
        std::vector<std::array<float, 3>> points, normals;
        for (int i = 0; i < 5; i++) {
            points.push_back({unit(random), unit(random), unit(random)});
            // These are not unit vectors. The map is linear in the turned normal, so the length
            // carries through, and results may lie outside 0 to 254.
            normals.push_back({unit(random), unit(random), unit(random)});
        }
        zu_tobj3d *o = fan(points);
        setnormals(o, normals);
        o->absmatrix = randomrotation(random);
        zu_obj3d_absmap(o->scene.get(), o);
        EXPECT_TRUE(o->flags & ZU_OBJ3D_DYNAMICUVSET);
        for (int k = 0; k < 5; k++) {
            std::array<double, 3> n = apply(o->absmatrix, &o->normal[3 * k]);
            EXPECT_NEAR(o->pointface[k].u[0], 127 + 127 * n[0], 1e-3) << round << k;
            // Here v runs against y, unlike the environment map, where it grows with it.
            EXPECT_NEAR(o->pointface[k].v[0], 127 - 127 * n[1], 1e-3) << round << k;
        }
    }
}

TEST_F(Obj3dPipelineTest, NormalEffectsSkipObjectsWithoutOneNormalPerPoint)
{
    typedef int (*teffect)(zu_tscn3d *, zu_tobj3d *);
    const struct {
        const char *name;
        teffect effect;
        uint32_t flag;
    } effects[] = {
        {"environment light", zu_obj3d_envlight, ZU_OBJ3D_ENVLIGHT},
        {"environment map", zu_obj3d_envmap, ZU_OBJ3D_ENVMAP},
        {"reflection map", zu_obj3d_refmap, ZU_OBJ3D_REFMAP},
        {"absolute map", zu_obj3d_absmap, ZU_OBJ3D_ABSMAP},
    };
    for (const auto &e : effects)
        for (int nbnormal : {0, 2}) {
            // Points 0..9 with corners on the last ones, which have no normal.
            std::vector<std::array<float, 3>> points;
            for (int i = 0; i < 10; i++)
                points.push_back({(float)i, 1, 1});
            zu_tobj3d *o = mesh(points, {{7, 8, 9}});
            if (nbnormal > 0) {
                // The empty list keeps the made normals, so real arrays and a camera buffer exist
                // and only the count below is too small.
                setnormals(o, {});
                o->nbnormal = nbnormal; // a file's short normal array
            }
            o->flags |= e.flag; // set by a script
            o->absmatrix = identity();
            for (int k = 0; k < 3; k++) {
                memset(o->pointface[k].dynamiccolor, 9, 4);
                o->pointface[k].u[0] = o->pointface[k].v[0] = -9;
            }
            e.effect(o->scene.get(), o);
            // The two bits report that dynamic colours or coordinates were written, so an effect
            // that skips the object must leave both clear.
            EXPECT_EQ(o->flags & (ZU_OBJ3D_DYNAMICLIGHTSET | ZU_OBJ3D_DYNAMICUVSET), 0u) << e.name << nbnormal;
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(o->pointface[k].dynamiccolor[1], 9) << e.name << nbnormal;
                EXPECT_EQ(o->pointface[k].u[0], -9) << e.name << nbnormal;
            }
        }
}

} // namespace
