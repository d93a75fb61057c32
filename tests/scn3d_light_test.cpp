// Scene vertex lighting: point lights against references worked out in
// double (bake and per-frame forms), the byte arithmetic of every light,
// the reach boundaries, the static lights of a sector through its object
// octree against a walk over every object, the display putting dynamic
// colours back, and the script bindings' out-arguments.
#include "zu_testobj3d.h"
#include "zu_testrecorder.h"
#include "zu_testwex.h"

#include "zu_octree.h"
#include "zu_profile.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using tvec = std::array<double, 3>;

double dot(const tvec &a, const tvec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
tvec sub(const tvec &a, const tvec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
tvec unit(const tvec &a)
{
    double l = std::sqrt(dot(a, a));
    return l == 0 ? a : tvec{a[0] / l, a[1] / l, a[2] / l};
}

// What a point light gives one channel at p with unit normal n: K (1 - d / R)
// times the cosine toward the light, nothing beyond R or facing away.
double reference(double k, const tvec &p, const tvec &n, const tvec &light, double radius)
{
    tvec l = sub(light, p);
    double d = std::sqrt(dot(l, l));
    if (d >= radius) return 0;
    double c = dot(unit(l), n);
    return c > 0 ? k * (1 - d / radius) * c : 0;
}

class ScnLightTest : public ZuRecorderTest {
  protected:
    zu_tscn3d *scene = nullptr;
    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        install(0, 100000, 4000);
        scene = zu_scn3d_new();
    }
    void TearDown() override
    {
        zu_scn3d_free(scene);
        ZuRecorderTest::TearDown();
    }
    zu_tobj3d *object(int i) { return zu_scn3d_getindexedobj3d(scene, i); }
    int add(const char *name, float x, float y, float z)
    {
        zu_scn3d_insertobj3d(scene, name, x, y, z);
        return zu_scn3d_getnbobj3d(scene) - 1;
    }

    // A square grid of n x n quads of the given step in the plane y = 0
    // around the pivot, normals (0, -1, 0).
    int grid(float x, float y, float z, int n, float step)
    {
        int i = add("grid", x, y, z);
        zu_tobj3d *o = object(i);
        float h = n * step / 2;
        for (int r = 0; r <= n; r++)
            for (int c = 0; c <= n; c++)
                zu_obj3d_insertpoint(o, c * step - h, 0, r * step - h);
        for (int r = 0; r < n; r++)
            for (int c = 0; c < n; c++) {
                int a = r * (n + 1) + c;
                zu_testobj3d::addface(o, {a, a + 1, a + n + 2, a + n + 1});
            }
        zu_obj3d_makenormpts(o);
        for (int p = 0; p < o->nbpoint; p++)
            o->normal[3 * p] = 0, o->normal[3 * p + 1] = -1, o->normal[3 * p + 2] = 0;
        finish(o);
        return i;
    }

    // A sphere of latitude and longitude bands, outward unit normals.
    int ball(float x, float y, float z, float radius, int bands)
    {
        int i = add("ball", x, y, z);
        zu_tobj3d *o = object(i);
        const double pi = 3.14159265358979;
        for (int a = 0; a <= bands; a++)
            for (int b = 0; b < 2 * bands; b++) {
                double t = pi * a / bands, f = pi * b / bands;
                zu_obj3d_insertpoint(o, (float)(radius * std::sin(t) * std::cos(f)), (float)(radius * std::cos(t)),
                                     (float)(radius * std::sin(t) * std::sin(f)));
            }
        for (int a = 0; a < bands; a++)
            for (int b = 0; b < 2 * bands; b++) {
                int p = a * 2 * bands + b, q = a * 2 * bands + (b + 1) % (2 * bands);
                zu_testobj3d::addface(o, {p, q, q + 2 * bands, p + 2 * bands});
            }
        zu_obj3d_makenormpts(o);
        for (int p = 0; p < o->nbpoint; p++) {
            tvec n = unit({o->point[3 * p], o->point[3 * p + 1], o->point[3 * p + 2]});
            for (int a = 0; a < 3; a++)
                o->normal[3 * p + a] = (float)n[(size_t)a];
        }
        finish(o);
        return i;
    }

    // A box of half size h around the pivot, no normals.
    int cube(float x, float y, float z, float h)
    {
        int i = add("cube", x, y, z);
        zu_tobj3d *o = object(i);
        for (int k = 0; k < 8; k++)
            zu_obj3d_insertpoint(o, (k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h);
        for (auto f : std::vector<std::vector<int>>{
                 {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}})
            zu_testobj3d::addface(o, f);
        finish(o);
        return i;
    }

    void finish(zu_tobj3d *o)
    {
        zu_obj3d_makesphere(o);
        zu_obj3d_makepointer(o, scene);
    }

    // The camera at the origin with zero angles, the scene transformed, so
    // camera points and normals are scene positions and normals.
    void place()
    {
        zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
        zu_scn3d_transform3d(scene);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_rotatenormpts(object(i));
    }

    void setcolours(int baked, int dynamic)
    {
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
            zu_tobj3d *o = object(i);
            for (int k = 0; k < o->nbpointface; k++)
                for (int b = 1; b < 4; b++) {
                    o->pointface[k].color[b] = (uint8_t)baked;
                    o->pointface[k].dynamiccolor[b] = (uint8_t)dynamic;
                }
        }
    }

    static tvec scenepoint(zu_tobj3d *o, int p)
    {
        return {(double)o->pos[0] + o->point[3 * p], (double)o->pos[1] + o->point[3 * p + 1],
                (double)o->pos[2] + o->point[3 * p + 2]};
    }
    static tvec normalof(zu_tobj3d *o, int p) { return {o->normal[3 * p], o->normal[3 * p + 1], o->normal[3 * p + 2]}; }
};

TEST_F(ScnLightTest, PointLightMatchesTheReferenceForTheBakeAndPerFrame)
{
    grid(0, 0, 0, 14, 100);
    ball(100, -140, -50, 80, 12);
    for (int i = 0; i < 2; i++)
        object(i)->flags |= ZU_OBJ3D_FORCENORMAL;
    place();
    const tvec light = {50, -300, 40};
    const double radius = 700;
    // The bake clamps its colour; the per-frame light is given the clamped
    // one, so both must agree with one reference.
    const int given[3] = {300, -5, 128};
    const double colour[3] = {255, 0, 128};
    zu_scn3d_clearlight(scene);
    EXPECT_EQ(zu_scn3d_addomni(scene, given[0], given[1], given[2], 50, -300, 40, 700), 1);
    EXPECT_EQ(zu_scn3d_addomnidst(scene, 255, 0, 128, 50, -300, 40, 700), 1);
    int lit = 0, dark = 0;
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = object(i);
        for (int k = 0; k < o->nbpointface; k++) {
            int p = o->pointface[k].point;
            for (int ch = 0; ch < 3; ch++) {
                double want = std::min(255.0, reference(colour[ch], scenepoint(o, p), normalof(o, p), light, radius));
                SCOPED_TRACE(std::string(o->name) + " corner " + std::to_string(k) + " channel " + std::to_string(ch));
                EXPECT_NEAR(o->pointface[k].color[1 + ch], want, 1.0);
                EXPECT_NEAR(o->pointface[k].dynamiccolor[1 + ch], want, 1.0);
            }
            (reference(255, scenepoint(o, p), normalof(o, p), light, radius) > 2 ? lit : dark)++;
        }
    }
    // Both sides of the sphere and corners out of reach were seen.
    EXPECT_GT(lit, 100);
    EXPECT_GT(dark, 100);
}

// Without point normals the bake takes each corner's face normal; of two
// triangles on the same points wound both ways exactly one faces the light.
// A simple-light object gets half the strength whichever way it faces.
TEST_F(ScnLightTest, BakeTakesFaceNormalsOrHalfStrengthForSimpleLight)
{
    for (bool simple : {false, true}) {
        SCOPED_TRACE(simple ? "simple" : "normal");
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        int i = add("tri", 0, 0, 0);
        zu_tobj3d *o = object(i);
        zu_obj3d_insertpoint(o, -50, 0, -50);
        zu_obj3d_insertpoint(o, 60, 0, -40);
        zu_obj3d_insertpoint(o, 0, 0, 70);
        zu_obj3d_insertface(o, 0, 1, 2);
        zu_obj3d_insertface(o, 0, 2, 1);
        if (simple) o->flags |= ZU_OBJ3D_SIMPLELIGHT;
        finish(o);
        place();
        zu_scn3d_clearlight(scene);
        const tvec light = {10, -80, 5};
        EXPECT_EQ(zu_scn3d_addomni(scene, 200, 100, 40, 10, -80, 5, 400), 1);
        o = object(i);
        double sum[2] = {0, 0};
        for (int f = 0; f < 2; f++)
            for (int c = 0; c < 3; c++) {
                const tobj3dpointface &corner = o->pointface[3 * f + c];
                tvec l = sub(light, scenepoint(o, corner.point));
                double a = 200 * (1 - std::sqrt(dot(l, l)) / 400);
                // The face that faces the light has the normal (0, -1, 0).
                double want = simple ? a / 2 : a * dot(unit(l), {0, -1, 0});
                sum[f] += corner.color[1];
                if (simple || corner.color[1] != 0) {
                    EXPECT_NEAR(corner.color[1], want, 1.0) << f << " " << c;
                }
            }
        if (simple) {
            EXPECT_EQ(sum[0], sum[1]);
        } else {
            EXPECT_TRUE((sum[0] == 0) != (sum[1] == 0)) << sum[0] << " " << sum[1];
        }
    }
}

// Script colours are taken as they are by the per-frame lights: every sum
// stays a byte, a negative light darkens to 0 and never wraps.
TEST_F(ScnLightTest, PerFrameSumsStayInsideAByte)
{
    int g = grid(0, 0, 0, 2, 20);
    object(g)->flags |= ZU_OBJ3D_FORCENORMAL;
    place();
    struct {
        const char *light;
        int colour[3];
        int start;
        int want[3]; // the corner straight under the light, f = 0.9
    } cases[] = {
        {"omni", {-400, 50, 1000}, 100, {0, 145, 255}},           {"omni small", {-50, -10, 20}, 100, {55, 91, 118}},
        {"parallel", {-400, 50, 1000}, 100, {0, 145, 255}},       {"ambient", {-400, 50, 1000}, 100, {0, 150, 255}},
        {"ambient static", {-400, 50, 1000}, 100, {0, 150, 255}}, {"omni static", {-400, 50, 1000}, 100, {0, 145, 255}},
    };
    zu_teng3dmatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.light);
        setcolours(c.start, c.start);
        std::string name = c.light;
        const int *k = c.colour;
        if (name.rfind("omni", 0) == 0 && name != "omni static")
            zu_scn3d_addomnidst(scene, k[0], k[1], k[2], 0, -10, 0, 100);
        else if (name == "parallel")
            zu_scn3d_addparallelomnidst(scene, 0, 0, 0, k[0], k[1], k[2], 0, -10, 0, 100);
        else if (name == "ambient")
            zu_scn3d_addambientdst(scene, k[0], k[1], k[2]);
        else if (name == "ambient static")
            zu_scn3d_addambientstatic(scene, nullptr, 0, -10, -200, &identity, k[0], k[1], k[2], 0, -10, 0, 100);
        else
            zu_scn3d_addomnistatic(scene, nullptr, 0, -10, -200, &identity, k[0], k[1], k[2], 0, -10, 0, 100);
        zu_tobj3d *o = object(g);
        // Point 4 is the grid's middle, under the light at distance 10.
        for (int j = 0; j < o->nbpointface; j++) {
            if (o->pointface[j].point != 4) continue;
            for (int ch = 0; ch < 3; ch++)
                EXPECT_NEAR(o->pointface[j].dynamiccolor[1 + ch], c.want[ch], 1) << ch;
        }
        for (int j = 0; j < o->nbpointface; j++)
            EXPECT_EQ(o->pointface[j].color[1], c.start) << "baked colours are kept";
    }
}

// Each component is added on its own: one that is 0 adds nothing to its
// byte, however the others are.
TEST_F(ScnLightTest, AmbientAddsEachComponentAlone)
{
    const std::array<int, 3> cases[] = {{0, 0, 0}, {0, 0, 5}, {0, 9, 0}, {7, 0, 0}, {-100, 0, 0}};
    cube(0, 0, 0, 10);
    zu_tobj3d *o = object(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0] * 10000 + c[1] * 100 + c[2]);
        setcolours(100, 7);
        zu_scn3d_addambient(scene, c[0], c[1], c[2]);
        for (int k = 0; k < o->nbpointface; k++)
            for (int a = 0; a < 3; a++)
                ASSERT_EQ(o->pointface[k].color[1 + a], 100 + c[(size_t)a]) << k << " " << a;
    }
}

TEST_F(ScnLightTest, BakesKeepBytesAndLevels)
{
    cube(0, 0, 0, 10);
    setcolours(100, 7);
    zu_tobj3d *o = object(0);
    for (int k = 0; k < o->nbpointface; k++)
        o->pointface[k].color[0] = 33;
    zu_scn3d_addambient(scene, -300, 10, 300);
    EXPECT_EQ(o->pointface[5].color[0], 33);
    EXPECT_EQ(o->pointface[5].color[1], 0);
    EXPECT_EQ(o->pointface[5].color[2], 110);
    EXPECT_EQ(o->pointface[5].color[3], 255);
    EXPECT_EQ(o->pointface[5].dynamiccolor[1], 7);
    setcolours(100, 7);
    zu_scn3d_mulambient(scene, 0.5f, 3.0f, -1.0f);
    EXPECT_EQ(o->pointface[5].color[1], 50);
    EXPECT_EQ(o->pointface[5].color[2], 255);
    EXPECT_EQ(o->pointface[5].color[3], 0);
    zu_scn3d_clearlight(scene);
    for (int k = 0; k < o->nbpointface; k++)
        for (int b = 0; b < 4; b++)
            ASSERT_EQ(o->pointface[k].color[b] + o->pointface[k].dynamiccolor[b], 0);

    float rgb[3] = {1, 1, 1};
    zu_scn3d_setenvlightcolor(scene, -1, 300, 128);
    zu_scn3d_getenvlightcolor(scene, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(std::vector<float>(rgb, rgb + 3), std::vector<float>({0, 255, 128}));
    zu_scn3d_getenvlightcolor(nullptr, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(std::vector<float>(rgb, rgb + 3), std::vector<float>({0, 0, 0}));
}

// The scaled baked colour replaces the dynamic one: 0 below zero, 255 from
// 65536 on, else the product's 256ths; hidden objects are left alone.
TEST_F(ScnLightTest, MulAmbientDstScalesTheBakedColour)
{
    cube(0, 0, 0, 10);
    cube(50, 0, 0, 10);
    zu_obj3d_hide(object(1));
    zu_tobj3d *o = object(0);
    std::mt19937 random(48);
    std::uniform_int_distribution<int> byte(0, 255), factor(-700, 1400);
    struct tcase {
        int baked, factor[3];
    };
    std::vector<tcase> cases = {{200, {256, 512, 0}}, {255, {257, 256, -1}}, {1, {65536, 256, 255}}};
    for (int i = 0; i < 200; i++)
        cases.push_back({byte(random), {factor(random), factor(random), factor(random)}});
    for (const tcase &c : cases) {
        setcolours(c.baked, 99);
        zu_scn3d_mulambientdst(scene, c.factor[0], c.factor[1], c.factor[2]);
        for (int ch = 0; ch < 3; ch++) {
            double product = (double)c.baked * c.factor[ch];
            int want = product < 0 ? 0 : product >= 65536 ? 255 : (int)std::floor(product / 256);
            ASSERT_EQ(o->pointface[3].dynamiccolor[1 + ch], want) << c.baked << " x " << c.factor[ch];
        }
        ASSERT_EQ(object(1)->pointface[3].dynamiccolor[1], 99);
    }
    setcolours(200, 0);
    zu_scn3d_mulambientdst(scene, 256, 512, 128);
    EXPECT_EQ(o->pointface[0].dynamiccolor[1], 200);
    EXPECT_EQ(o->pointface[0].dynamiccolor[2], 255);
    EXPECT_EQ(o->pointface[0].dynamiccolor[3], 100);
}

// Reach: a corner at exactly R gets nothing from any omni; an object whose
// sphere lies exactly R + radius away is examined by the bake only; radii
// at or below the floor light nothing and print nothing.
TEST_F(ScnLightTest, ReachBoundaries)
{
    int i = add("tri", 0, 0, 0);
    zu_tobj3d *o = object(i);
    zu_obj3d_insertpoint(o, 0, 0, 0);
    zu_obj3d_insertpoint(o, 12, 0, 0);
    zu_obj3d_insertpoint(o, 0, 0, 6);
    zu_obj3d_insertface(o, 0, 1, 2);
    // Distance alone, whichever way the face turns.
    o->flags |= ZU_OBJ3D_SIMPLELIGHT;
    finish(o);
    o->spherepos[0] = o->spherepos[1] = o->spherepos[2] = 0;
    o->sphere = 1;
    place();
    // The light 9 units above point 0: the sphere is exactly R + 1 away
    // for R = 8, and point 1 lies exactly at distance R for R = 15.
    zu_scn3d_clearlight(scene);
    EXPECT_EQ(zu_scn3d_addomni(scene, 255, 255, 255, 0, -9, 0, 8), 1);
    EXPECT_EQ(zu_scn3d_addomnidst(scene, 255, 255, 255, 0, -9, 0, 8), 0);
    EXPECT_EQ(zu_scn3d_addparallelomnidst(scene, 0, -2, 0, 255, 255, 255, 0, -9, 0, 8), 0);
    EXPECT_FALSE(object(i)->flags & ZU_OBJ3D_DYNAMICLIGHTSET);

    zu_scn3d_clearlight(scene);
    EXPECT_EQ(zu_scn3d_addomni(scene, 255, 255, 255, 0, -9, 0, 15), 1);
    EXPECT_EQ(zu_scn3d_addomnidst(scene, 255, 255, 255, 0, -9, 0, 15), 1);
    o = object(i);
    EXPECT_GT(o->pointface[0].color[1], 0);
    EXPECT_EQ(o->pointface[1].color[1], 0);
    EXPECT_GT(o->pointface[0].dynamiccolor[1], 0);
    EXPECT_EQ(o->pointface[1].dynamiccolor[1], 0);

    // A reference point outside the light's sphere: nothing, whatever
    // the objects.
    setcolours(10, 10);
    EXPECT_EQ(zu_scn3d_addparallelomnidst(scene, 0, -30, 0, 255, 255, 255, 0, -9, 0, 20), 0);
    EXPECT_EQ(object(i)->pointface[0].dynamiccolor[1], 10);

    zu_winbox_printconsol("-");
    zu_teng3dmatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_EQ(zu_scn3d_addomni(scene, 255, 255, 255, 0, -1, 0, 0.05f), 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    for (float radius : {0.0f, -5.0f, std::nanf("")}) {
        EXPECT_EQ(zu_scn3d_addomnidst(scene, 255, 255, 255, 0, -1, 0, radius), 0);
        EXPECT_EQ(zu_scn3d_addparallelomnidst(scene, 0, 0, 0, 255, 255, 255, 0, -1, 0, radius), 0);
        EXPECT_EQ(zu_scn3d_addomnistatic(scene, nullptr, 0, 0, -50, &identity, 255, 255, 255, 0, -1, 0, radius), 0);
        EXPECT_EQ(zu_scn3d_addambientstatic(scene, nullptr, 0, 0, -50, &identity, 255, 255, 255, 0, -1, 0, radius), 0);
    }
    EXPECT_EQ(object(i)->pointface[0].dynamiccolor[1], 10);
    EXPECT_EQ(object(i)->pointface[0].color[1], 10);
}

// The sector's object octree: the insert callback puts each object's
// sphere box into the tree.
void *insertobject(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                   int mode)
{
    zu_tscn3d *s = static_cast<zu_tscn3d *>(user);
    if (radius == nullptr) return nullptr;
    auto centre = [&](int k, int a) { return s->obj3d[k].pos[a] + s->obj3d[k].spherepos[a]; };
    const float c[3] = {cx, cy, cz};
    if (mode == zu_octree_callbackparamnode) {
        for (int k = *id < 0 ? 0 : *id; k < s->nbobj3d; k++) {
            float e[3];
            for (int a = 0; a < 3; a++)
                e[a] = std::fabs(centre(k, a) - c[a]) + s->obj3d[k].sphere;
            if (*sx >= e[0] && *sy >= e[1] && *sz >= e[2]) {
                *sx = e[0], *sy = e[1], *sz = e[2];
                *radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                *id = k;
                return &s->obj3d[k];
            }
        }
        return nullptr;
    }
    if (*id < 0 || *id >= s->nbobj3d) return nullptr;
    float r = s->obj3d[*id].sphere;
    for (int a = 0; a < 3; a++)
        (a == 0 ? *sx : a == 1 ? *sy : *sz) = mode == zu_octree_callbackparamposition ? centre(*id, a) : r;
    if (mode == zu_octree_callbackparamsize) *radius = r * std::sqrt(3.0f);
    return nullptr;
}

TEST_F(ScnLightTest, StaticLightsThroughTheOctreeLightWhatAWalkOverEveryObjectLights)
{
    for (int x = 0; x < 9; x++)
        for (int z = 0; z < 9; z++)
            cube(x * 150.0f - 600, (float)((x * 7 + z * 3) % 5) * 40 - 80, z * 150.0f - 600, 15);
    object(40)->flags |= ZU_OBJ3D_HIDE;
    zu_toctree *octree = zu_octree_new(0, 0, 0, 800, 800, 800, 20, insertobject, scene);
    ASSERT_NE(octree, nullptr);
    ASSERT_GT(zu_octree_getnbnode(octree), 8);
    // A camera off to one side, looking along +z turned a little: part of
    // the sector is out of view.
    zu_teng3dmatrix view;
    zu_scn3d_cameramatrix(&view, 0, 4096 + 700, 0);
    struct {
        float light[4];
        int colour[3];
    } lights[] = {
        {{0, 0, 0, 300}, {90, -40, 200}}, {{400, -50, 300, 260}, {255, 255, 255}}, {{-500, 0, -500, 420}, {30, 60, 90}},
        {{0, 0, 2000, 100}, {255, 0, 0}}, {{-200, 30, 450, 900}, {-20, 300, 5}},   {{600, 0, -600, 150}, {1, 2, 3}},
    };
    struct tseen {
        int result;
        std::vector<uint32_t> flags;
        std::vector<std::array<uint8_t, 4>> colours;
    };
    auto run = [&](bool ambient, zu_toctree *tree, const float *l, const int *k) {
        setcolours(30, 30);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            object(i)->flags &= ~ZU_OBJ3D_DYNAMICLIGHTSET;
        tseen s;
        s.result = (ambient ? zu_scn3d_addambientstatic : zu_scn3d_addomnistatic)(
            scene, tree, -300, -100, -900, &view, k[0], k[1], k[2], l[0], l[1], l[2], l[3]);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
            zu_tobj3d *o = object(i);
            s.flags.push_back(o->flags & ZU_OBJ3D_DYNAMICLIGHTSET);
            for (int c = 0; c < o->nbpointface; c++) {
                std::array<uint8_t, 4> colour;
                memcpy(colour.data(), o->pointface[c].dynamiccolor, 4);
                s.colours.push_back(colour);
            }
        }
        return s;
    };
    int litsome = 0, litnone = 0, outofview = 0;
    for (bool ambient : {true, false})
        for (auto &l : lights) {
            SCOPED_TRACE(std::string(ambient ? "ambient " : "omni ") + std::to_string(l.light[0]) + " " +
                         std::to_string(l.light[2]));
            tseen walked = run(ambient, nullptr, l.light, l.colour);
            tseen found = run(ambient, octree, l.light, l.colour);
            EXPECT_EQ(found.result, walked.result);
            EXPECT_EQ(found.flags, walked.flags);
            EXPECT_EQ(found.colours, walked.colours);
            EXPECT_FALSE(found.flags[40]) << "hidden";
            int n = 0, reached = 0;
            for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
                zu_tobj3d *o = object(i);
                float d2 = 0;
                for (int a = 0; a < 3; a++)
                    d2 += std::pow(o->pos[a] + o->spherepos[a] - l.light[a], 2.0f);
                reached += i != 40 && d2 < std::pow(o->sphere + l.light[3], 2.0f);
                n += walked.flags[(size_t)i] != 0;
            }
            (n > 0 ? litsome : litnone)++;
            outofview += n < reached;
        }
    EXPECT_GT(litsome, 4);
    EXPECT_GT(litnone, 0);
    EXPECT_GT(outofview, 0) << "the view left no reached object out";
    zu_octree_free(octree);
}

// Lights of one frame reach the back end once; the display then puts the
// baked colours back into the dynamic ones.
TEST_F(ScnLightTest, AfterADisplayTheDynamicColoursAreTheBakedOnesAgain)
{
    int g = grid(0, 0, 0, 4, 40);
    zu_tobj3d *o = object(g);
    for (int f = 0; f < o->nbface; f++) {
        zu_obj3d_setfacerender(o, f, 0, ZU_RENDER_GOUR);
        zu_obj3d_setfaceflag(o, f, zu_obj3dface_flagtwosided);
    }
    // In the plane z = 0, facing the camera, which looks along -z.
    for (int p = 0; p < o->nbpoint; p++)
        std::swap(o->point[3 * p + 1], o->point[3 * p + 2]);
    finish(o);
    setcolours(60, 60);
    zu_scn3d_install(scene);
    zu_scn3d_setcamera(scene, 0, 0, 400, 0, 0, 0);
    auto colours = [&] {
        std::vector<float> seen;
        for (auto &p : frame([&] { zu_scn3d_display(scene); }))
            for (auto &v : p.vertices)
                seen.push_back(v.red + v.green + v.blue);
        return seen;
    };
    std::vector<float> before = colours();
    ASSERT_FALSE(before.empty());
    zu_scn3d_mulambientdst(scene, 256, 300, 256);
    EXPECT_EQ(zu_scn3d_addomnidst(scene, 150, 150, 150, 0, 0, 350, 300), 1);
    zu_scn3d_addambientdst(scene, 5, 5, 5);
    std::vector<float> lit = colours();
    EXPECT_NE(lit, before);
    o = object(g);
    for (int k = 0; k < o->nbpointface; k++)
        for (int b = 1; b < 4; b++)
            ASSERT_EQ(o->pointface[k].dynamiccolor[b], o->pointface[k].color[b]) << k;
    EXPECT_EQ(colours(), before);
    zu_scn3d_uninstall(scene);
}

class ScnLightScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("lights", operation, args, zu_wextools_ginstall);
    }
};

TEST_F(ScnLightScriptTest, BindingsWriteBackAndReportANullScene)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setenvlightcolor(scene, 1, 2, 3);
    run("zu_scn3d_getenvlightcolor",
        {zu_testpointer(scene), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({1, 2, 3}));
    run("zu_scn3d_setenvlightcolor", {zu_testpointer(scene), zu_testfloat(-4), zu_testfloat(400), zu_testfloat(9)});
    EXPECT_EQ(scene->envlightcolor[1], 255.0f);
    for (const char *operation : {"zu_scn3d_addomni", "zu_scn3d_addomnistatic", "zu_scn3d_smoothlight"}) {
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr), zu_testint(0), zu_testint(0)});
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_scn3d\"") << operation;
    }
    zu_scn3d_free(scene);
}

} // namespace
