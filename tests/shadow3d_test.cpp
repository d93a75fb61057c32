// Projected shadows, seen through a recording back end in camera space
// (camera at the origin, no rotation, so what the back end receives is in
// scene space): shadow vertices against ray-plane intersections in double,
// texture pairs, the object and face rejections, the argument checks, the
// settings' ranges and the script bindings.
#include "zu_testobj3d.h"
#include "zu_testrecorder.h"
#include "zu_testwex.h"

#include "zu_profile.h"
#include "zu_render.h"
#include "zu_shadow3d.h"
#include "zu_wextools.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using tvec = std::array<double, 3>;

double dot(const tvec &a, const tvec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A plane, a light and the lift: the shadow of v, or nothing when the ray
// from the light through v does not reach the plane at or beyond v.
struct tprojection {
    tvec point, normal, light;
    double lift;
    bool shadow(const tvec &v, tvec &q) const
    {
        tvec n = normal;
        double l = std::sqrt(dot(n, n));
        for (double &a : n)
            a /= l;
        tvec pl = {point[0] - light[0], point[1] - light[1], point[2] - light[2]};
        tvec vl = {v[0] - light[0], v[1] - light[1], v[2] - light[2]};
        double d = dot(n, vl);
        if (d == 0) return false;
        double t = dot(n, pl) / d;
        if (t < 1) return false;
        for (int a = 0; a < 3; a++)
            q[(size_t)a] = light[(size_t)a] + t * vl[(size_t)a] + lift * n[(size_t)a];
        return true;
    }
};

class Shadow3dTest : public ZuRecorderTest {
  protected:
    zu_tscn3d *scene = nullptr;
    zu_teng3dmatrix identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    tshadow3d saved{};
    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        // Camera-space polygons reach the back end as they were queued.
        install(ZU_ENG3D_HARDWARE | ZU_ENG3D_CHANNELPASS, 100000, 4000);
        scene = zu_scn3d_new();
        saved = ptr_tshadow3d;
        zu_shadow3d_setcolor(128, 10, 20, 30);
        zu_shadow3d_setrender(ZU_RENDER_FLATTRANS);
        zu_shadow3d_setmaterial(0);
        zu_shadow3d_setprecision(0.5f);
        zu_profile_install();
        zu_profile_enable();
    }
    void TearDown() override
    {
        zu_profile_uninstall();
        ptr_tshadow3d = saved;
        zu_scn3d_free(scene);
        ZuRecorderTest::TearDown();
    }
    zu_tobj3d *object(int i) { return zu_scn3d_getindexedobj3d(scene, i); }

    // A mesh of faces given by corner positions in scene space, at pivot.
    int mesh(const tvec &pivot, const std::vector<std::vector<tvec>> &faces, int flags = 0)
    {
        zu_scn3d_insertobj3d(scene, "mesh", (float)pivot[0], (float)pivot[1], (float)pivot[2]);
        int i = zu_scn3d_getnbobj3d(scene) - 1;
        zu_tobj3d *o = object(i);
        for (const auto &f : faces) {
            std::vector<int> points;
            for (const tvec &v : f) {
                points.push_back(o->nbpoint);
                zu_obj3d_insertpoint(o, (float)(v[0] - pivot[0]), (float)(v[1] - pivot[1]), (float)(v[2] - pivot[2]));
            }
            if (points.size() >= 3) {
                zu_testobj3d::addface(o, points);
            } else {
                zu_obj3d_insertface(o, points[0], points[1], points[0]);
                o->face[o->nbface - 1].nbpoint = (uint16_t)points.size();
            }
            o->face[o->nbface - 1].flags = flags;
        }
        zu_obj3d_makesphere(o);
        zu_obj3d_makepointer(o, scene);
        return i;
    }

    // A cube of half size h: every face wound so that its fan's cross
    // product points out of the cube.
    int cube(const tvec &c, double h)
    {
        auto v = [&](int x, int y, int z) { return tvec{c[0] + x * h, c[1] + y * h, c[2] + z * h}; };
        std::vector<std::vector<tvec>> faces = {
            {v(1, -1, -1), v(1, 1, -1), v(1, 1, 1), v(1, -1, 1)},     // +x
            {v(-1, -1, -1), v(-1, -1, 1), v(-1, 1, 1), v(-1, 1, -1)}, // -x
            {v(-1, 1, -1), v(-1, 1, 1), v(1, 1, 1), v(1, 1, -1)},     // +y
            {v(-1, -1, -1), v(1, -1, -1), v(1, -1, 1), v(-1, -1, 1)}, // -y
            {v(-1, -1, 1), v(1, -1, 1), v(1, 1, 1), v(-1, 1, 1)},     // +z
            {v(-1, -1, -1), v(-1, 1, -1), v(1, 1, -1), v(1, -1, -1)}, // -z
        };
        return mesh(c, faces);
    }

    // The faces of object i facing the light, each projected.
    std::vector<std::vector<tvec>> expected(int i, const tprojection &p, bool facingonly = true)
    {
        std::vector<std::vector<tvec>> all;
        zu_tobj3d *o = object(i);
        for (const auto &f : zu_testobj3d::facepositions(o, true)) {
            std::vector<tvec> v;
            for (const auto &q : f)
                v.push_back({q[0], q[1], q[2]});
            tvec e1 = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
            tvec e2 = {v[2][0] - v[1][0], v[2][1] - v[1][1], v[2][2] - v[1][2]};
            tvec n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            tvec l = {p.light[0] - v[0][0], p.light[1] - v[0][1], p.light[2] - v[0][2]};
            if (facingonly && dot(l, n) <= 0) continue;
            all.emplace_back();
            for (const tvec &x : v) {
                tvec q;
                if (p.shadow(x, q)) all.back().push_back(q);
            }
        }
        return all;
    }

    std::vector<tpolygonseen> projectsrc(int i, const tprojection &p, float range, zu_teng3dmatrix *m = nullptr)
    {
        zu_shadow3d_setprecision((float)p.lift);
        return frame([&] {
            zu_shadow3d_projectsrc(0, 0, 0, m ? m : &identity, i, scene, (float)p.point[0], (float)p.point[1],
                                   (float)p.point[2], (float)p.normal[0], (float)p.normal[1], (float)p.normal[2],
                                   (float)p.light[0], (float)p.light[1], (float)p.light[2], range);
        });
    }
    std::vector<tpolygonseen> projectdst(const tprojection &p, float range)
    {
        zu_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
        zu_scn3d_transform3d(scene);
        zu_shadow3d_setprecision((float)p.lift);
        return frame([&] {
            zu_shadow3d_projectdst(0, 0, 0, &identity, scene, (float)p.point[0], (float)p.point[1], (float)p.point[2],
                                   (float)p.normal[0], (float)p.normal[1], (float)p.normal[2], (float)p.light[0],
                                   (float)p.light[1], (float)p.light[2], range);
        });
    }
    int facecount() { return ptr_tprofile.element[ZU_PROFILE_SHADOWPRIMITIVE].value; }
};

// Polygons equal to the expected ones, vertex by vertex, in some order
// of the polygons.
void expectsame(const std::vector<tpolygonseen> &seen, const std::vector<std::vector<tvec>> &want)
{
    ASSERT_EQ(seen.size(), want.size());
    std::vector<bool> used(want.size(), false);
    for (const tpolygonseen &s : seen) {
        bool found = false;
        for (size_t k = 0; k < want.size() && !found; k++) {
            if (used[k] || want[k].size() != s.vertices.size()) continue;
            bool same = true;
            for (size_t j = 0; j < want[k].size() && same; j++) {
                const tvertexseen &v = s.vertices[j];
                same = std::fabs(v.x - want[k][j][0]) < 1e-3 && std::fabs(v.y - want[k][j][1]) < 1e-3 &&
                       std::fabs(v.z - want[k][j][2]) < 1e-3;
            }
            if (same) used[k] = found = true;
        }
        EXPECT_TRUE(found) << "a polygon of " << s.vertices.size() << " vertices from (" << s.vertices[0].x << ", "
                           << s.vertices[0].y << ", " << s.vertices[0].z << ") matches no projected face";
    }
}

// The light off to one side in front of a cube, the plane behind it:
// three faces of the cube face the light.
const tprojection wall = {{0, 0, 600}, {0, 0, -2}, {-150, -100, -100}, 0.5};

TEST_F(Shadow3dTest, ShadowVerticesAreRayPlaneIntersections)
{
    int c = cube({0, 0, 250}, 40);
    auto want = expected(c, wall);
    ASSERT_EQ(want.size(), 3u);
    auto src = projectsrc(c, wall, 2000);
    expectsame(src, want);
    for (const tpolygonseen &s : src) {
        EXPECT_EQ(s.alpha, 128);
        EXPECT_EQ(s.mode, ZU_RENDER_FLATTRANS);
    }
    expectsame(projectdst(wall, 2000), want);
    // A face seen from below: the plane y = 300 under a light above the
    // cube, the camera looking down on it from the light's side.
    const tprojection floor = {{0, 300, 400}, {0, -1, 0}, {60, -200, 350}, 2};
    zu_scn3d_free(scene);
    scene = zu_scn3d_new();
    c = cube({20, 100, 400}, 30);
    want = expected(c, floor);
    ASSERT_EQ(want.size(), 3u);
    expectsame(projectsrc(c, floor, 2000), want);
}

// Texture pairs: the two axes other than the normal's dominant one, the
// face's first point at its integer part modulo 256.
TEST_F(Shadow3dTest, TexturePairsRepeatEvery256UnitsFromTheFirstPoint)
{
    struct {
        const char *name;
        tprojection p;
        tvec centre;
        int u, v; // axes of u and v
    } cases[] = {
        {"z dominant", {{0, 0, 700}, {0.1, -0.2, -1}, {-150, -100, -100}, 0.5}, {40, 20, 300}, 0, 1},
        {"y dominant", {{0, 300, 400}, {0, -1, 0}, {-100, -200, 500}, 2}, {-60, 100, 500}, 0, 2},
        {"x dominant", {{150, 0, 400}, {-1, 0.3, 0}, {-300, 0, 300}, 1}, {0, 20, 400}, 2, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        int i = cube(c.centre, 30);
        auto seen = projectsrc(i, c.p, 3000);
        // Polygons facing away from the camera are culled; the rest must be
        // there.
        ASSERT_FALSE(seen.empty());
        for (const tpolygonseen &s : seen) {
            const tvertexseen &f = s.vertices[0];
            const float first[3] = {f.x, f.y, f.z};
            EXPECT_EQ(f.u, (float)((int)first[c.u] & 255));
            EXPECT_EQ(f.v, (float)((int)first[c.v] & 255));
            for (const tvertexseen &v : s.vertices) {
                const float at[3] = {v.x, v.y, v.z};
                EXPECT_NEAR(v.u - f.u, at[c.u] - first[c.u], 1e-3);
                EXPECT_NEAR(v.v - f.v, at[c.v] - first[c.v], 1e-3);
            }
        }
    }
}

// Objects are rejected whole: out of the light's range, the plane out of
// range, the plane not beyond them, a plane normal of length 0, the
// shadow out of view, hidden (by the scene projection only); bad
// arguments draw nothing.
TEST_F(Shadow3dTest, ObjectRejections)
{
    int c = cube({0, 0, 250}, 40);
    // The camera rule's zero angles look along -z, away from everything.
    zu_teng3dmatrix away;
    zu_scn3d_cameramatrix(&away, 0, 0, 0);
    tprojection near = wall, flat = wall;
    near.point[2] = 200;
    flat.normal = {0, 0, 0};
    struct {
        const char *name;
        tprojection p;
        float range;
        zu_teng3dmatrix *matrix;
        size_t drawn;
    } cases[] = {
        {"lit", wall, 2000, nullptr, 3},
        {"light short of the object", wall, 300, nullptr, 0},
        {"plane out of range", wall, 500, nullptr, 0},
        {"plane in front of the object", near, 2000, nullptr, 0},
        {"normal of length 0", flat, 2000, nullptr, 0},
        {"shadow behind the camera", wall, 2000, &away, 0},
    };
    for (auto &k : cases)
        EXPECT_EQ(projectsrc(c, k.p, k.range, k.matrix).size(), k.drawn) << k.name;

    zu_obj3d_hide(object(c));
    EXPECT_EQ(projectsrc(c, wall, 2000).size(), 3u) << "the indexed object is drawn even hidden";
    EXPECT_TRUE(projectdst(wall, 2000).empty());
    zu_obj3d_unhide(object(c));

    for (int index : {-1, 1, 1 << 30})
        EXPECT_TRUE(projectsrc(index, wall, 2000).empty()) << index;
    auto none = frame([&] {
        EXPECT_EQ(zu_shadow3d_projectsrc(0, 0, 0, &identity, 0, nullptr, 0, 0, 600, 0, 0, -1, 0, 0, -100, 2000), 0);
        EXPECT_EQ(zu_shadow3d_projectsrc(0, 0, 0, nullptr, 0, scene, 0, 0, 600, 0, 0, -1, 0, 0, -100, 2000), 0);
        EXPECT_EQ(zu_shadow3d_projectdst(0, 0, 0, &identity, nullptr, 0, 0, 600, 0, 0, -1, 0, 0, -100, 2000), 0);
        EXPECT_EQ(zu_shadow3d_projectdst(0, 0, 0, nullptr, scene, 0, 0, 600, 0, 0, -1, 0, 0, -100, 2000), 0);
    });
    EXPECT_TRUE(none.empty());
}

// Faces: blended ones are skipped before they are counted; one-sided ones
// must face the light with at least three points; two-sided ones are drawn
// whichever way they face (and then culled by the camera when turned
// away). The face count adds one per face considered and one per face
// drawn.
TEST_F(Shadow3dTest, FaceRejectionsAndCounts)
{
    const tvec a = {-30, -20, 250}, b = {30, -20, 250}, c = {0, 30, 250};
    struct {
        const char *name;
        std::vector<tvec> corners;
        int flags;
        size_t drawn;
        int counted;
    } cases[] = {
        {"facing", {a, c, b}, 0, 1, 2},
        {"turned away", {a, b, c}, 0, 0, 1},
        {"turned away, two-sided", {a, b, c}, zu_obj3dface_flagtwosided, 0, 2},
        {"facing, two-sided", {a, c, b}, zu_obj3dface_flagtwosided, 1, 2},
        {"blended", {a, c, b}, zu_obj3dface_flagblended, 0, 0},
        {"two points", {a, c}, 0, 0, 1},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        int i = mesh({0, 0, 250}, {k.corners}, k.flags);
        int before = facecount();
        auto seen = projectsrc(i, wall, 2000);
        EXPECT_EQ(seen.size(), k.drawn);
        EXPECT_EQ(facecount() - before, k.counted);
        if (k.drawn == 1) expectsame(seen, expected(i, wall, false));
    }
}

// Points: one on the plane (t = 1) stays in its polygon; one beyond the
// plane is dropped, and the texture offsets then come from the face's
// first kept point, for the call's first face too.
TEST_F(Shadow3dTest, PointsOnAndBeyondThePlane)
{
    // Far to the right, so that the shadow's x passes 256.
    const tprojection right = {{0, 0, 600}, {0, 0, -1}, {250, -100, -100}, 0};
    const tvec a = {300, -20, 250}, b = {360, -20, 250}, c = {330, 30, 250};
    // onplane is where c's shadow falls; beyond lies past the plane.
    const tvec onplane = {410, 160, 600}, beyond = {330, 30, 650};
    struct {
        const char *name;
        std::vector<tvec> corners;
        size_t vertices;
    } cases[] = {
        {"all in front", {a, c, b}, 3},
        {"one on the plane", {a, onplane, b}, 3},
        {"first beyond the plane", {beyond, a, c, b}, 3},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        int i = mesh({330, 0, 250}, {k.corners}, zu_obj3dface_flagtwosided);
        auto seen = projectsrc(i, right, 3000);
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_EQ(seen[0].vertices.size(), k.vertices);
        expectsame(seen, expected(i, right, false));
        const tvertexseen &f = seen[0].vertices[0];
        EXPECT_GT(f.x, 256.0f);
        EXPECT_EQ(f.u, (float)((int)f.x & 255));
        EXPECT_EQ(f.v, (float)((int)f.y & 255));
    }
}

TEST_F(Shadow3dTest, SettingsKeepTheirRanges)
{
    zu_shadow3d_setprecision(3.5f);
    for (float bad : {-1.0f, 40000.0f, 32768.0f, std::nanf("")}) {
        zu_shadow3d_setprecision(bad);
        EXPECT_EQ(zu_shadow3d_getprecision(), 3.5f) << bad;
    }
    zu_shadow3d_setprecision(0.0f);
    EXPECT_EQ(zu_shadow3d_getprecision(), 0.0f);
    zu_shadow3d_setcolor(300, -5, 128, 255);
    int c[4] = {0, 0, 0, 0};
    zu_shadow3d_getcolor(&c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 0, 128, 255}));
    zu_shadow3d_setrender(99);
    zu_shadow3d_setmaterial(-7);
    zu_shadow3d_setcollisionid(0x55);
    EXPECT_EQ(zu_shadow3d_getrender(), 99);
    EXPECT_EQ(zu_shadow3d_getmaterial(), -7);
    EXPECT_EQ(zu_shadow3d_getcollisionid(), 0x55);
    // A render mode or material the immediate interface refuses draws
    // nothing, rather than in another caller's colours.
    int i = cube({0, 0, 250}, 40);
    EXPECT_TRUE(projectsrc(i, wall, 2000).empty());
    zu_shadow3d_setrender(ZU_RENDER_FLATTRANS);
    EXPECT_TRUE(projectsrc(i, wall, 2000).empty());
    zu_shadow3d_setmaterial(0);
    EXPECT_EQ(projectsrc(i, wall, 2000).size(), 3u);
}

class Shadow3dScriptTest : public ZuScriptCallTest {
  protected:
    tshadow3d saved{};
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        saved = ptr_tshadow3d;
    }
    void TearDown() override
    {
        ptr_tshadow3d = saved;
        ZuScriptCallTest::TearDown();
    }
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("shadows", operation, args, zu_wextools_ginstall);
    }
    int reg(int n) { return (int32_t)zu_testregistervalue(3 * n); }
};

TEST_F(Shadow3dScriptTest, BindingsReadAndWriteBackTheSettings)
{
    run("zu_shadow3d_setcolor", {zu_testint(300), zu_testint(1), zu_testint(2), zu_testint(-3)});
    run("zu_shadow3d_getcolor",
        {zu_testregister('d', 4), zu_testregister('d', 5), zu_testregister('d', 6), zu_testregister('d', 7)});
    EXPECT_EQ(std::vector<int>({reg(4), reg(5), reg(6), reg(7)}), std::vector<int>({255, 1, 2, 0}));
    run("zu_shadow3d_setprecision", {zu_testfloat(2.5f)});
    run("zu_shadow3d_getprecision", {});
    EXPECT_EQ(zu_wex_getvariablefresult(), 2.5f);
    // No scene: nothing drawn, no script error.
    zu_winbox_printconsol("-");
    run("zu_shadow3d_projectdst",
        {zu_testfloat(0), zu_testfloat(0), zu_testfloat(0), zu_testpointer(nullptr), zu_testpointer(nullptr)});
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
}

} // namespace
