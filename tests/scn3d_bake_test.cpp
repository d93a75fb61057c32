// Light bakes: the shadowed point light against the plain one where the
// light reaches a corner and against the stored colour where a face hides
// it, the welding-size tolerance of a corner's own surface, the argument
// rules, and radiosity passes.
#include "zu_testobj3d.h"

#include "zu_wex.h"
#include "zu_wextools.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using dvec = std::array<double, 3>;

dvec dsub(dvec a, dvec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double ddot(dvec a, dvec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
dvec dcross(dvec a, dvec b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Whether the segment from s to e crosses triangle a, b, c short of e by
// more than tolerance (Moller-Trumbore, double).
bool blocks(dvec s, dvec e, dvec a, dvec b, dvec c, double tolerance)
{
    dvec d = dsub(e, s), e1 = dsub(b, a), e2 = dsub(c, a), p = dcross(d, e2);
    double det = ddot(e1, p);
    if (std::fabs(det) < 1e-12) return false;
    dvec o = dsub(s, a), q = dcross(o, e1);
    double u = ddot(o, p) / det, v = ddot(d, q) / det, t = ddot(e2, q) / det;
    return u >= 0 && v >= 0 && u + v <= 1 && t >= 0 && t <= 1 && (1 - t) * std::sqrt(ddot(d, d)) >= tolerance;
}

// Baked red, green, blue of every corner of every object, in order.
std::vector<std::array<int, 3>> colours(zu_tscn3d *scene)
{
    std::vector<std::array<int, 3>> all;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        for (int j = 0; j < o->nbpointface; j++)
            all.push_back({o->pointface[j].color[1], o->pointface[j].color[2], o->pointface[j].color[3]});
    }
    return all;
}

class ZuBakeTest : public ZuObj3dTest {
  protected:
    zu_tscn3d *twin = nullptr;
    void TearDown() override
    {
        zu_scn3d_free(twin);
        ZuObj3dTest::TearDown();
    }
    static zu_tobj3d *add(zu_tscn3d *s, const std::vector<std::array<float, 3>> &points,
                          const std::vector<std::vector<int>> &faces)
    {
        zu_scn3d_insertobj3d(s, "object", 0, 0, 0);
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, zu_scn3d_getnbobj3d(s) - 1);
        for (const auto &p : points)
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        for (const auto &f : faces)
            zu_testobj3d::addface(o, f);
        zu_obj3d_makesphere(o);
        for (int j = 0; j < o->nbpointface; j++)
            o->pointface[j].color[1] = 10, o->pointface[j].color[2] = 20, o->pointface[j].color[3] = 30;
        return o;
    }
    // A floor of 4 x 4 quads from -20 to 20 at y 0 facing up (+y) and a
    // wall across x 5 from y 0.5 to 8; the light at (0, 10, 0) sees the
    // floor beyond x 5.26 only over the wall.
    static void room(zu_tscn3d *s)
    {
        std::vector<std::array<float, 3>> points;
        std::vector<std::vector<int>> faces;
        for (int i = 0; i <= 4; i++)
            for (int j = 0; j <= 4; j++)
                points.push_back({-20.0f + 10.0f * (float)i, 0, -20.0f + 10.0f * (float)j});
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                faces.push_back({i * 5 + j, i * 5 + j + 1, (i + 1) * 5 + j + 1, (i + 1) * 5 + j});
        add(s, points, faces);
        add(s, {{5, 0.5f, -25}, {5, 0.5f, 25}, {5, 8, 25}, {5, 8, -25}}, {{0, 1, 2, 3}});
    }
    static void ready(zu_tscn3d *s)
    {
        for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(s, i), s);
        zu_scn3d_setcamera(s, 0, 0, 0, 0, 0, 0);
        zu_scn3d_transform3d(s);
    }
    void both(void (*build)(zu_tscn3d *))
    {
        build(scene);
        ready(scene);
        twin = zu_scn3d_new();
        build(twin);
        ready(twin);
    }
};

// Every corner the light reaches gets what the plain omni gives it; every
// corner a face hides from the light keeps its colour.
TEST_F(ZuBakeTest, ShadowedOmniMatchesThePlainOneWhereUnobstructed)
{
    ptr_teng3d.weldingsize = 0.25f;
    both(room);
    const float light[3] = {0, 10, 0};
    zu_scn3d_addomniraytrace(scene, 200, 150, 100, light[0], light[1], light[2], 60);
    zu_scn3d_addomni(twin, 200, 150, 100, light[0], light[1], light[2], 60);
    auto lit = colours(scene), plain = colours(twin);
    // Which corners some face hides, by an independent ray test.
    std::vector<bool> hidden;
    std::vector<std::array<dvec, 3>> triangles;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        auto faces = zu_testobj3d::facepositions(object(i), true);
        for (auto &f : faces)
            for (size_t k = 0; k + 2 < f.size(); k++) {
                auto d = [&](size_t n) { return dvec{f[n][0], f[n][1], f[n][2]}; };
                triangles.push_back({d(0), d(k + 1), d(k + 2)});
            }
    }
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        for (auto &f : zu_testobj3d::facepositions(object(i), true))
            for (auto &p : f) {
                bool h = false;
                for (auto &t : triangles)
                    h = h || blocks({light[0], light[1], light[2]}, {p[0], p[1], p[2]}, t[0], t[1], t[2], 0.5);
                hidden.push_back(h);
            }
    ASSERT_EQ(hidden.size(), lit.size());
    int dark = 0, bright = 0;
    for (size_t j = 0; j < lit.size(); j++) {
        if (hidden[j]) {
            dark++;
            EXPECT_EQ(lit[j], (std::array<int, 3>{10, 20, 30})) << "corner " << j;
        } else {
            bright += lit[j] != std::array<int, 3>{10, 20, 30};
            EXPECT_EQ(lit[j], plain[j]) << "corner " << j;
        }
    }
    EXPECT_GT(dark, 10);
    EXPECT_GT(bright, 30);
}

// A face nearer to the lit corner than the welding size is the corner's
// own surface and hides nothing; farther, it shades the corner. With a
// welding size of 0 the corner's own faces, which the ray meets at the
// corner, still hide nothing.
TEST_F(ZuBakeTest, WeldingSizeTolerance)
{
    struct tcase {
        float weldingsize, gap;
        bool shaded;
    };
    const tcase cases[] = {{0.5f, 0.3f, false}, {0.1f, 0.3f, true}, {0.5f, 0.7f, true}, {0.0f, 0.3f, true}};
    for (const tcase &c : cases) {
        zu_scn3d_free(scene);
        scene = zu_scn3d_new();
        ptr_teng3d.weldingsize = c.weldingsize;
        // A floor triangle under a two-sided patch at height gap above its
        // first corner.
        add(scene, {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {{0, 1, 2}});
        zu_tobj3d *patch = add(scene, {{-1, c.gap, -1}, {-1, c.gap, 1}, {1, c.gap, 1}, {1, c.gap, -1}}, {{0, 1, 2, 3}});
        patch->face[0].flags = zu_obj3dface_flagtwosided;
        ready(scene);
        zu_scn3d_addomniraytrace(scene, 200, 200, 200, 0.1f, 20, 0.1f, 50);
        tobj3dpointface &corner = object(0)->pointface[0];
        EXPECT_EQ(corner.color[1] == 10, c.shaded) << c.weldingsize << " " << c.gap;
        // The other corners are far from the patch's shadow.
        EXPECT_NE(object(0)->pointface[1].color[1], 10);
    }
}

// A radius under 0.1 bakes and prints nothing; colours are clamped to
// 0..255 before use; hidden objects are lit all the same.
TEST_F(ZuBakeTest, ArgumentRules)
{
    both(room);
    auto before = colours(scene);
    zu_winbox_printconsol("-");
    zu_scn3d_addomniraytrace(scene, 200, 200, 200, 0, 10, 0, 0.05f);
    EXPECT_EQ(colours(scene), before);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    EXPECT_EQ(zu_scn3d_addomniraytrace(nullptr, 1, 1, 1, 0, 0, 0, 10), 0);

    zu_obj3d_hide(object(0));
    EXPECT_EQ(zu_scn3d_addomniraytrace(scene, 300, -5, 128, 0, 10, 0, 60), 0);
    auto lines = zu_test_consollines(4);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Adding raytraced omni..."), lines.end());
    zu_scn3d_addomniraytrace(twin, 255, 0, 128, 0, 10, 0, 60);
    EXPECT_EQ(colours(scene), colours(twin));
    EXPECT_NE(colours(scene), before);
}

// Radiosity with no pass only smooths the baked colours.
TEST_F(ZuBakeTest, RadiosityWithoutPassesOnlySmooths)
{
    ptr_teng3d.weldingsize = 0.5f;
    both(room);
    for (zu_tscn3d *s : {scene, twin})
        for (int i = 0; i < zu_scn3d_getnbobj3d(s); i++) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, i);
            zu_obj3d_setsmoothlight(o);
            for (int j = 0; j < o->nbpointface; j++)
                o->pointface[j].color[1] = (uint8_t)(j * 37), o->pointface[j].color[2] = (uint8_t)(j * 11);
        }
    auto before = colours(scene);
    zu_scn3d_addradiosity(scene, 0, 10, 0.5f, 1);
    zu_scn3d_smoothlight(twin);
    EXPECT_EQ(colours(scene), colours(twin));
    EXPECT_NE(colours(scene), before) << "the smoothing changed nothing: the test shows nothing";
}

// Black triangles emit nothing, over several passes, traced or not.
// Lit triangles light the floor, and their rays leave their own surface
// unhindered: with nothing between, a traced pass bakes what an untraced
// one does.
TEST_F(ZuBakeTest, OnlyLitTrianglesEmit)
{
    ptr_teng3d.weldingsize = 0.0f;
    both(room);
    for (zu_tscn3d *s : {scene, twin})
        zu_scn3d_clearlight(s);
    zu_scn3d_addradiosity(scene, 3, 10, 1.0f, 1);
    zu_scn3d_addradiosity(twin, 3, 10, 1.0f, 0);
    for (auto &c : colours(scene))
        EXPECT_EQ(c, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(colours(scene), colours(twin));
    for (zu_tscn3d *s : {scene, twin}) {
        zu_tobj3d *wall = zu_scn3d_getindexedobj3d(s, 1);
        for (int j = 0; j < wall->nbpointface; j++)
            wall->pointface[j].color[1] = 200;
    }
    zu_scn3d_addradiosity(scene, 1, 2, 1.0f, 1);
    zu_scn3d_addradiosity(twin, 1, 2, 1.0f, 0);
    EXPECT_EQ(colours(scene), colours(twin));
    zu_tobj3d *floor = object(0);
    int lit = 0;
    for (int j = 0; j < floor->nbpointface; j++)
        lit += floor->pointface[j].color[1] > 0;
    EXPECT_GT(lit, 8);
}

// Scripts: both bakes answer 0 and bake; a null scene is a script error.
class ZuBakeScriptTest : public ZuScriptCallTest {};

TEST_F(ZuBakeScriptTest, BakesAndNullScene)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "floor", 0, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    for (auto p : {std::array<float, 3>{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}})
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    zu_testobj3d::addface(o, {0, 1, 2, 3});
    zu_obj3d_makesphere(o);
    zu_obj3d_makepointer(o, scene);
    zu_scn3d_transform3d(scene);
    zu_testrun("bake", "zu_scn3d_addomniraytrace",
               {zu_testpointer(scene), zu_testint(100), zu_testint(100), zu_testint(100), zu_testfloat(0),
                zu_testfloat(5), zu_testfloat(0), zu_testfloat(40)},
               zu_wextools_ginstall);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_GT(o->pointface[0].color[1], 0);
    zu_testrun("bake", "zu_scn3d_addradiosity",
               {zu_testpointer(scene), zu_testint(1), zu_testfloat(1), zu_testfloat(0.5f), zu_testint(0)},
               zu_wextools_ginstall);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    for (const char *operation : {"zu_scn3d_addomniraytrace", "zu_scn3d_addradiosity"}) {
        zu_winbox_printconsol("-");
        zu_testrun("bake", operation, {zu_testpointer(nullptr), zu_testint(1)}, zu_wextools_ginstall);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[0], "-") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_scn3d\"") << operation;
    }
    zu_scn3d_free(scene);
}

} // namespace
