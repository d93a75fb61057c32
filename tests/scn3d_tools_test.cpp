// The scene-wide mesh passes: trianglify, ngonify, weld, face material
// repair, face reduction, explode, scale and normals. Areas and positions
// are checked in double against the polygons the scene held before; the
// progress bar is read back from the console in console mode.
#include "zu_test.h"
#include "zu_testassimp.h"
#include "zu_testobj3d.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_render.h"
#include "zu_wextools.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using namespace zu_testobj3d;

using tvec = std::array<double, 3>;

tvec scenepoint(zu_tobj3d *o, int p)
{
    return {(double)o->point[3 * p] + o->pos[0], (double)o->point[3 * p + 1] + o->pos[1],
            (double)o->point[3 * p + 2] + o->pos[2]};
}

tvec corner(zu_tobj3d *o, int f, int c) { return scenepoint(o, o->pointface[o->face[f].firstpoint + c].point); }

tvec cross(const tvec &a, const tvec &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

tvec sub(const tvec &a, const tvec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double length(const tvec &a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Area of a face as the length of its vector area: exact for a planar
// simple polygon, smaller than the sum of its parts for one that folds.
double facearea(zu_tobj3d *o, int f)
{
    tvec s = {0, 0, 0};
    int n = o->face[f].nbpoint;
    for (int c = 0; c < n; c++) {
        tvec t = cross(corner(o, f, c), corner(o, f, (c + 1) % n));
        for (int a = 0; a < 3; a++)
            s[(size_t)a] += t[(size_t)a];
    }
    return length(s) / 2;
}

double scenearea(zu_tscn3d *scene)
{
    double area = 0;
    for (int i = 0; i < scene->nbobj3d; i++)
        for (int f = 0; f < scene->obj3d[i].nbface; f++)
            area += facearea(&scene->obj3d[i], f);
    return area;
}

// The distinct scene-space corner positions of the whole scene.
std::set<std::array<float, 3>> positions(zu_tscn3d *scene)
{
    std::set<std::array<float, 3>> s;
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *o = &scene->obj3d[i];
        for (int c = 0; c < o->nbpointface; c++) {
            int p = o->pointface[c].point;
            s.insert({o->point[3 * p] + o->pos[0], o->point[3 * p + 1] + o->pos[1], o->point[3 * p + 2] + o->pos[2]});
        }
    }
    return s;
}

// Every fan triangle from corner 0 turns the way the whole polygon does
// (its vector area): the polygon neither folds nor hides a reflex corner
// from corner 0, even where its first corners lie on one line.
bool convexfan(zu_tobj3d *o, int f)
{
    int n = o->face[f].nbpoint;
    tvec whole = {0, 0, 0};
    for (int c = 0; c < n; c++) {
        tvec t = cross(corner(o, f, c), corner(o, f, (c + 1) % n));
        for (int a = 0; a < 3; a++)
            whole[(size_t)a] += t[(size_t)a];
    }
    for (int s = 0; s + 2 < n; s++) {
        tvec ns = cross(sub(corner(o, f, s + 1), corner(o, f, 0)), sub(corner(o, f, s + 2), corner(o, f, s + 1)));
        if (whole[0] * ns[0] + whole[1] * ns[1] + whole[2] * ns[2] < -1e-9 * length(whole) * length(ns)) return false;
    }
    return true;
}

// Every corner on a point of its object, every face of 3 corners or more,
// no two points of an object closer than w, and points of different
// objects either on each other or w apart.
void checkscene(zu_tscn3d *scene, float w)
{
    for (int i = 0; i < scene->nbobj3d; i++) {
        zu_tobj3d *o = &scene->obj3d[i];
        for (int c = 0; c < o->nbpointface; c++)
            ASSERT_TRUE(o->pointface[c].point >= 0 && o->pointface[c].point < o->nbpoint);
        ASSERT_NO_FATAL_FAILURE(checkwelded(o, w));
        for (int j = i + 1; j < scene->nbobj3d; j++) {
            zu_tobj3d *q = &scene->obj3d[j];
            for (int a = 0; a < o->nbpoint; a++)
                for (int b = 0; b < q->nbpoint; b++) {
                    double d = length(sub(scenepoint(o, a), scenepoint(q, b)));
                    ASSERT_TRUE(d == 0 || d >= w * 0.999) << "objects " << i << " and " << j;
                }
        }
    }
}

class Scn3dToolsTest : public ZuObj3dTest {
  protected:
    void SetUp() override
    {
        ZuObj3dTest::SetUp();
        ptr_teng3d.weldingsize = 0.01f;
    }
    void TearDown() override
    {
        zu_driver_setconsolemode(0);
        ZuObj3dTest::TearDown();
    }
    // A face on new points at the given object-space positions, channel 0
    // coordinates tagged 10 x corner + 100 x face.
    int polygon(zu_tobj3d *o, const std::vector<std::array<float, 3>> &corners)
    {
        int base = o->nbpoint;
        for (auto &p : corners)
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        std::vector<int> points;
        for (size_t k = 0; k < corners.size(); k++)
            points.push_back(base + (int)k);
        addface(o, points);
        zu_obj3d_makepointer(o, scene);
        return o->nbface - 1;
    }
    // Progress values the bar showed, in per cent, from the console lines
    // printed in console mode since the mark.
    std::vector<int> progress(const std::string &text)
    {
        std::vector<int> values;
        auto lines = zu_test_consollines(200);
        size_t from = 0;
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i] == "mark") from = i + 1;
        for (size_t i = from; i < lines.size(); i++) {
            size_t at = lines[i].find(" per cent - ");
            if (at != std::string::npos && lines[i].substr(at + 12) == text)
                values.push_back(std::stoi(lines[i].substr(0, at)));
        }
        return values;
    }
    void mark()
    {
        zu_driver_setconsolemode(1);
        zu_winbox_printconsol("mark");
    }
    bool printed(const std::string &line, int n = 40)
    {
        auto lines = zu_test_consollines(n);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Trianglify --------------------------------------------------------------------------------

TEST_F(Scn3dToolsTest, TrianglifySplitsAPentagonIntoAFanWithItsPropertiesAndDropsAFaceOfTwoCorners)
{
    zu_tobj3d *o = newobject(5, 6, 7);
    int f = polygon(o, {{0, 0, 0}, {10, 0, 0}, {14, 8, 0}, {5, 14, 0}, {-4, 8, 0}});
    tobj3dface &face = o->face[f];
    face.flags = 0x1 | 0x2 | 0x40;
    face.nbchannel = 2;
    face.effectchannel = 1;
    face.smoothgroup = 9;
    face.material[1] = 3;
    face.rendermode[0] = ZU_RENDER_GOURMAP, face.rendermode[1] = ZU_RENDER_MAPADD;
    for (int c = 0; c < 5; c++) {
        tobj3dpointface &pf = o->pointface[face.firstpoint + c];
        pf.color[0] = 77, pf.color[1] = (uint8_t)(10 + c), pf.color[2] = (uint8_t)(20 + c), pf.color[3] = 200;
        pf.u[0] = (float)(10 * c), pf.v[0] = 1, pf.u[1] = (float)(10 * c + 5), pf.v[3] = 2;
    }
    // A face of two corners: nothing to split.
    polygon(o, {{50, 0, 0}, {60, 0, 0}, {55, 5, 0}});
    zu_obj3d_deletefacepoint(o, 1, 2);

    double before = scenearea(scene);
    EXPECT_EQ(zu_scn3d_trianglify(scene), scene);
    ASSERT_EQ(scene->nbobj3d, 1);
    o = object(0);
    ASSERT_EQ(o->nbface, 3);
    EXPECT_NEAR(scenearea(scene), before, 1e-9 * before);
    const int fans[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    for (int t = 0; t < 3; t++) {
        const tobj3dface &tri = o->face[t];
        EXPECT_EQ(tri.nbpoint, 3);
        EXPECT_EQ(tri.flags, 0x1 | 0x2 | 0x40);
        EXPECT_EQ(tri.nbchannel, 2);
        EXPECT_EQ(tri.effectchannel, 1);
        EXPECT_EQ(tri.smoothgroup, 9);
        EXPECT_EQ(tri.material[1], 3);
        EXPECT_EQ(tri.rendermode[0], ZU_RENDER_GOURMAP);
        EXPECT_EQ(tri.rendermode[1], ZU_RENDER_MAPADD);
        for (int c = 0; c < 3; c++) {
            const tobj3dpointface &pf = o->pointface[tri.firstpoint + c];
            int source = fans[t][c];
            EXPECT_EQ(pf.u[0], (float)(10 * source)) << t << " " << c;
            EXPECT_EQ(pf.u[1], (float)(10 * source + 5));
            EXPECT_EQ(pf.v[3], 2.0f);
            // Baked colour kept, level dropped, dynamic colour the baked one.
            EXPECT_EQ(pf.color[0], 0);
            EXPECT_EQ(pf.color[1], 10 + source);
            EXPECT_EQ(pf.color[2], 20 + source);
            EXPECT_EQ(pf.color[3], 200);
            EXPECT_EQ(memcmp(pf.dynamiccolor + 1, pf.color + 1, 3), 0);
        }
    }
    // The pentagon's five positions are the welded points, nothing else.
    EXPECT_EQ(o->nbpoint, 5);
    EXPECT_EQ(o->pos[0], 5.0f);
}

TEST_F(Scn3dToolsTest, TrianglifyKeepsAreaAndPointSetAcrossObjectsAndLeavesMorphedObjectsAlone)
{
    // Convex polygons of 3 to 9 corners in tilted planes, in two objects
    // with pivots of their own.
    for (int obj = 0; obj < 2; obj++) {
        zu_tobj3d *o = newobject(obj * 100.0f, 3.0f, -2.0f);
        for (int n = 3; n <= 9; n++) {
            std::vector<std::array<float, 3>> c;
            for (int k = 0; k < n; k++) {
                float a = 6.2831853f * (float)k / (float)n;
                float x = 20.0f * std::cos(a), y = 12.0f * std::sin(a);
                c.push_back({x + 60.0f * (float)n, y, 0.5f * x + 0.25f * y + (float)obj});
            }
            polygon(o, c);
        }
    }
    zu_tobj3d *morphed = newobject(0, 500, 0);
    polygon(morphed, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    setmorph(morphed, {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});

    double area = scenearea(scene);
    auto before = positions(scene);
    zu_scn3d_trianglify(scene);
    ASSERT_EQ(scene->nbobj3d, 3);
    int triangles = 0;
    for (int i = 0; i < 2; i++) {
        zu_tobj3d *o = object(i);
        for (int f = 0; f < o->nbface; f++)
            EXPECT_EQ(o->face[f].nbpoint, 3);
        triangles += o->nbface;
    }
    EXPECT_EQ(triangles, 2 * (1 + 2 + 3 + 4 + 5 + 6 + 7));
    EXPECT_EQ(object(2)->face[0].nbpoint, 4);
    EXPECT_NEAR(scenearea(scene), area, 1e-9 * area);
    EXPECT_EQ(positions(scene), before);
    checkscene(scene, ptr_teng3d.weldingsize);
}

// Ngonify ------------------------------------------------------------------------------------

// Two triangles of the unit square (side 10) sharing the diagonal.
struct tpair {
    const char *name;
    int fulloptimization;
    std::vector<std::array<float, 3>> a, b;
    void (*change)(zu_tobj3d *o); // applied to face 1 before the pass
    int faces;                    // after the pass
};

TEST_F(Scn3dToolsTest, NgonifyMergesOnlyCompatibleNeighboursAcrossTheirTriedEdges)
{
    // Both triangles start on the diagonal.
    const std::vector<std::array<float, 3>> a = {{10, 10, 0}, {0, 0, 0}, {10, 0, 0}};
    const std::vector<std::array<float, 3>> b = {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // The same triangles with the diagonal as the middle edge of both.
    const std::vector<std::array<float, 3>> am = {{10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    const std::vector<std::array<float, 3>> bm = {{0, 10, 0}, {0, 0, 0}, {10, 10, 0}};
    // Face b folded up 90 degrees about the diagonal.
    const std::vector<std::array<float, 3>> bf = {{0, 0, 0}, {10, 10, 0}, {5, 5, 7.07f}};
    auto none = [](zu_tobj3d *) {};
    const tpair cases[] = {
        {"coplanar", 0, a, b, none, 1},
        {"other material", 0, a, b, [](zu_tobj3d *o) { o->face[1].material[0] = 1; }, 2},
        {"other colour", 0, a, b, [](zu_tobj3d *o) { o->face[1].color[0][2] = 7; }, 2},
        {"other render mode", 0, a, b, [](zu_tobj3d *o) { o->face[1].rendermode[0] = 7; }, 2},
        {"other channel count", 0, a, b, [](zu_tobj3d *o) { o->face[1].nbchannel = 2; }, 2},
        {"unused channel differs", 0, a, b, [](zu_tobj3d *o) { o->face[1].material[3] = 5; }, 1},
        {"texture seam", 0, a, b, [](zu_tobj3d *o) { o->pointface[o->face[1].firstpoint].u[0] += 1.2f; }, 2},
        {"texture within 1.1", 0, a, b, [](zu_tobj3d *o) { o->pointface[o->face[1].firstpoint].u[0] += 1.0f; }, 1},
        {"folded 90 degrees", 1, a, bf, none, 2},
        {"middle edges, first and last only", 0, am, bm, none, 2},
        {"middle edges, all edges", 1, am, bm, none, 1},
    };
    for (const tpair &t : cases) {
        SCOPED_TRACE(t.name);
        freescene();
        makescene();
        zu_tobj3d *o = newobject(1, 2, 3);
        polygon(o, t.a);
        polygon(o, t.b);
        for (int f = 0; f < 2; f++)
            for (int c = 0; c < 3; c++) {
                tobj3dpointface &pf = o->pointface[o->face[f].firstpoint + c];
                // Coordinates that follow the position: equal on shared corners.
                pf.u[0] = o->point[3 * pf.point], pf.v[0] = o->point[3 * pf.point + 1];
            }
        t.change(o);
        double area = scenearea(scene);
        EXPECT_EQ(zu_scn3d_ngonify(scene, t.fulloptimization), scene);
        o = object(0);
        ASSERT_EQ(o->nbface, t.faces);
        EXPECT_NEAR(scenearea(scene), area, 1e-6 * area);
        if (t.faces == 1) {
            EXPECT_EQ(o->face[0].nbpoint, 4);
            EXPECT_EQ(o->nbpoint, 4);
            EXPECT_TRUE(convexfan(o, 0));
        }
    }
}

TEST_F(Scn3dToolsTest, NgonifyBuildsTheMergedPolygonInCornerOrderWithFaceAsWholeFlags)
{
    // a: (0,0) (10,0) (10,10) (0,10) closes on (0,10)->(0,0); b lies left
    // of it: (0,0) (0,10) (-10,5), its first edge the shared one.
    zu_tobj3d *o = newobject(0, 0, 0);
    polygon(o, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    polygon(o, {{0, 0, 0}, {0, 10, 0}, {-10, 5, 0}});
    o->face[0].flags = 0x1 | 0x100;
    o->face[1].flags = 0x2;
    for (int f = 0; f < 2; f++)
        for (int c = 0; c < o->face[f].nbpoint; c++) {
            tobj3dpointface &pf = o->pointface[o->face[f].firstpoint + c];
            pf.color[1] = (uint8_t)(100 * f + c);
        }
    zu_scn3d_ngonify(scene, 0);
    o = object(0);
    ASSERT_EQ(o->nbface, 1);
    ASSERT_EQ(o->face[0].nbpoint, 5);
    EXPECT_EQ(o->face[0].flags, 0x1 | 0x100);
    // Corners 0..j-1 of a (j = 3: 0, 1, 2), b from k + 1 = 1 to its end
    // (1, 2), b before k (none), a after j + 1 (none): corner 3 of a is
    // represented by corner 1 of b, corner 0 of b by corner 0 of a.
    std::vector<std::array<float, 3>> want = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {-10, 5, 0}};
    std::vector<int> colours = {0, 1, 2, 101, 102};
    for (int c = 0; c < 5; c++) {
        tvec p = corner(o, 0, c);
        EXPECT_EQ((std::array<float, 3>{(float)p[0], (float)p[1], (float)p[2]}), want[(size_t)c]) << c;
        EXPECT_EQ(o->pointface[o->face[0].firstpoint + c].color[1], colours[(size_t)c]) << c;
    }
}

TEST_F(Scn3dToolsTest, NgonifyDiscardsAFoldedMergeUnlessARotationOfTheAllEdgeModeMendsIt)
{
    // Merged, the quad and the triangle give (0,0) (10,0) (10,10) (5,2)
    // (0,10), reflex at (5,2): the fan from (0,0) folds, the fan from the
    // reflex corner (three turns later) does not.
    auto build = [this]() {
        freescene();
        makescene();
        zu_tobj3d *o = newobject(0, 0, 0);
        polygon(o, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 2, 0}});
        polygon(o, {{0, 0, 0}, {5, 2, 0}, {0, 10, 0}});
        return scenearea(scene);
    };
    double area = build();
    zu_scn3d_ngonify(scene, 0);
    EXPECT_EQ(object(0)->nbface, 2);
    EXPECT_NEAR(scenearea(scene), area, 1e-9);

    area = build();
    zu_scn3d_ngonify(scene, 1);
    zu_tobj3d *o = object(0);
    ASSERT_EQ(o->nbface, 1);
    EXPECT_EQ(o->face[0].nbpoint, 5);
    EXPECT_EQ(corner(o, 0, 0), (tvec{5, 2, 0}));
    EXPECT_TRUE(convexfan(o, 0));
    EXPECT_NEAR(scenearea(scene), area, 1e-9);
}

TEST_F(Scn3dToolsTest, NgonifyMergesUpTo256CornersAndRefusesA257CornerPolygon)
{
    // Two arcs of one circle closed by the shared diameter: n + m - 2
    // corners when merged.
    for (auto [n, m, faces] : {std::array<int, 3>{129, 129, 1}, {129, 130, 2}}) {
        SCOPED_TRACE(n + m - 2);
        freescene();
        makescene();
        zu_tobj3d *o = newobject(0, 0, 0);
        std::vector<std::array<float, 3>> upper, lower;
        for (int k = 0; k < n; k++) {
            float a = 3.14159265f * (float)k / (float)(n - 1);
            upper.push_back({-1000.0f * std::cos(a), 1000.0f * std::sin(a), 0});
        }
        for (int k = 0; k < m; k++) {
            float a = 3.14159265f * (float)k / (float)(m - 1);
            lower.push_back({1000.0f * std::cos(a), -1000.0f * std::sin(a), 0});
        }
        polygon(o, upper);
        polygon(o, lower);
        zu_scn3d_ngonify(scene, 0);
        o = object(0);
        ASSERT_EQ(o->nbface, faces);
        if (faces == 1) {
            EXPECT_EQ(o->face[0].nbpoint, 256);
        }
    }
}

TEST_F(Scn3dToolsTest, NgonifyOfACoplanarTriangleGridKeepsItsAreaWithoutFoldedPolygons)
{
    // A 6 x 6 grid of squares, each cut along one of its diagonals
    // chosen by a fixed pattern, welded, in a tilted plane.
    for (int full : {0, 1}) {
        SCOPED_TRACE(full);
        freescene();
        makescene();
        zu_tobj3d *o = newobject(3, -4, 5);
        const int n = 6;
        for (int y = 0; y <= n; y++)
            for (int x = 0; x <= n; x++)
                zu_obj3d_insertpoint(o, 10.0f * (float)x, 10.0f * (float)y, 3.0f * (float)x - 2.0f * (float)y);
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                int p = y * (n + 1) + x, q = p + 1, r = p + n + 1, s = r + 1;
                if ((x * 7 + y * 3) % 5 < 2) {
                    addface(o, {p, q, s});
                    addface(o, {p, s, r});
                } else {
                    addface(o, {q, s, r});
                    addface(o, {q, r, p});
                }
            }
        zu_obj3d_makepointer(o, scene);
        double area = scenearea(scene);
        zu_scn3d_ngonify(scene, full);
        o = object(0);
        EXPECT_LT(o->nbface, 2 * n * n);
        EXPECT_NEAR(scenearea(scene), area, 1e-9 * area);
        for (int f = 0; f < o->nbface; f++)
            EXPECT_TRUE(convexfan(o, f)) << "face " << f;
        checkscene(scene, ptr_teng3d.weldingsize);
    }
}

// Weld ----------------------------------------------------------------------------------------

TEST_F(Scn3dToolsTest, WeldSnapsObjectsTogetherDeletesCollapsedObjectsAndReportsInTwoStages)
{
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = newobject(0, 0, 0);
    polygon(o, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    polygon(o, {{0.2f, 0.1f, 0}, {10, 10.3f, 0}, {0, 10, 0}});
    // Its neighbour has its own pivot and a corner 0.3 from one of o's.
    o = newobject(20, 0, 0);
    polygon(o, {{-10.3f, 0, 0}, {0, 0, 0}, {0, 10, 0}});
    // A sliver narrower than the welding size collapses whole.
    o = newobject(0, 50, 0);
    polygon(o, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.2f, 0}});

    mark();
    EXPECT_EQ(zu_scn3d_weld(scene), scene);
    ASSERT_EQ(scene->nbobj3d, 2);
    EXPECT_EQ(object(0)->nbpoint, 4);
    EXPECT_EQ(object(1)->nbpoint, 3);
    checkscene(scene, 0.5f);
    // (10, 0) of the first object and (-10.3, 0) + 20 of the second meet
    // on the first one's point.
    EXPECT_EQ(corner(object(1), 0, 0), (tvec{10, 0, 0}));
    // Snapping shows 128 + i x 128 / n (n = 3), then the welds i x 128 / n.
    EXPECT_EQ(progress("Welding..."), (std::vector<int>{50, 66, 83, 0, 16, 33, 100}));
}

// Face materials --------------------------------------------------------------------------------

TEST_F(Scn3dToolsTest, CleanupClampsMaterialSlotsAndDemotesModesThePictureOrLevelCannotShow)
{
    // Material 0 has a picture with alpha, material 1 one without.
    for (int m = 0; m < 2; m++) {
        zu_tmaterial3d *cell = zu_array_insertp32(scene->nbmaterial, scene->material, scene->nbmaterial);
        memset(cell, 0, sizeof *cell);
        zu_tbitmap *picture = zu_bitmap_create("picture", 2, 1, m == 0 ? 32 : 16);
        if (m == 0) picture->picture[0] = 0, picture->picture[4] = 255;
        zu_p32set(cell->bitmap, picture);
    }
    ASSERT_TRUE(zu_bitmap_isalphapresent(scene->material[0].bitmap.get()));
    ASSERT_FALSE(zu_bitmap_isalphapresent(scene->material[1].bitmap.get()));
    struct tcase {
        int mode, level, material, want;
    } cases[] = {
        {ZU_RENDER_MAPTRANS, 255, 0, ZU_RENDER_MAP},
        {ZU_RENDER_MAPTRANS, 128, 1, ZU_RENDER_MAPTRANS},
        {ZU_RENDER_MAPBINARY, 128, 1, ZU_RENDER_MAP},
        {ZU_RENDER_MAPBINARY, 128, 0, ZU_RENDER_MAPBINARY},
        {ZU_RENDER_MAPALPHA, 255, 1, ZU_RENDER_MAP},
        {ZU_RENDER_MAPALPHA, 128, 1, ZU_RENDER_MAPTRANS},
        {ZU_RENDER_MAPALPHA, 128, 0, ZU_RENDER_MAPALPHA},
        {ZU_RENDER_GOURMAPTRANS, 255, 1, ZU_RENDER_GOURMAP},
        {ZU_RENDER_GOURMAPBINARY, 128, 1, ZU_RENDER_GOURMAP},
        {ZU_RENDER_GOURMAPALPHA, 255, 1, ZU_RENDER_GOURMAP},
        {ZU_RENDER_GOURMAPALPHA, 128, 1, ZU_RENDER_GOURMAPTRANS},
        {ZU_RENDER_GOURMAPALPHA, 128, 0, ZU_RENDER_GOURMAPALPHA},
        {ZU_RENDER_MAPADD, 255, 1, ZU_RENDER_MAPADD},
        {ZU_RENDER_FLAT, 255, 1, ZU_RENDER_FLAT},
    };
    zu_tobj3d *o = newobject(0, 0, 0);
    int changed = 0;
    for (const tcase &t : cases) {
        int f = polygon(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        tobj3dface &face = o->face[f];
        face.rendermode[0] = (uint8_t)t.mode;
        face.color[0][0] = (uint8_t)t.level;
        face.material[0] = t.material;
        face.flags = zu_render_flag[t.mode] & 2;
        changed += t.mode != t.want;
    }
    // Slots are clamped in all four channels, whatever the channel count.
    int f = polygon(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    o->face[f].material[0] = 7, o->face[f].material[3] = -3;

    zu_winbox_printconsol("mark");
    EXPECT_EQ(zu_scn3d_cleanupfacematerial(scene), changed);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(zu_render_modename[cases[i].mode]);
        EXPECT_EQ(o->face[i].rendermode[0], cases[i].want);
        EXPECT_EQ(o->face[i].flags & 2, zu_render_flag[cases[i].want] & 2);
    }
    EXPECT_EQ(o->face[f].material[0], 1);
    EXPECT_EQ(o->face[f].material[3], 0);
    auto lines = zu_test_consollines(3);
    EXPECT_EQ(lines[0], "mark");
    EXPECT_EQ(lines[1], "Cleaning face materials...");
    EXPECT_EQ(lines[2], "Number of face error found:" + std::to_string(changed));
}

TEST_F(Scn3dToolsTest, CleanupOfAGourmapalphaChannelBeyondTheChannelCount)
{
    zu_tmaterial3d *cell = zu_array_insertp32(scene->nbmaterial, scene->material, 0);
    memset(cell, 0, sizeof *cell);
    zu_tobj3d *o = newobject(0, 0, 0);
    polygon(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Channel 2 of a one-channel face, on a material without picture.
    o->face[0].rendermode[2] = ZU_RENDER_GOURMAPALPHA;
    o->face[0].color[2][0] = 128;
    o->face[0].rendermode[0] = ZU_RENDER_GOURMAPTRANS;
    o->face[0].color[0][0] = 255;
    o->face[0].flags = 2;
    EXPECT_EQ(zu_scn3d_cleanupfacematerial(scene), 2);
    EXPECT_EQ(o->face[0].rendermode[2], ZU_RENDER_GOURMAPTRANS);
    EXPECT_EQ(o->face[0].rendermode[0], ZU_RENDER_GOURMAP);
    EXPECT_EQ(o->face[0].flags, 0);
}

// Face reduction ------------------------------------------------------------------------------------

// A closed box of side 20 from (0, 0, 0) whose sides are cut into s x s
// squares, all on shared points.
void subdividedbox(zu_tobj3d *o, int s)
{
    std::map<std::array<int, 3>, int> index;
    auto point = [&](int x, int y, int z) {
        auto it = index.find({x, y, z});
        if (it != index.end()) return it->second;
        zu_obj3d_insertpoint(o, 20.0f * (float)x / (float)s, 20.0f * (float)y / (float)s, 20.0f * (float)z / (float)s);
        return index[{x, y, z}] = o->nbpoint - 1;
    };
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side <= s; side += s)
            for (int i = 0; i < s; i++)
                for (int j = 0; j < s; j++) {
                    auto at = [&](int a, int b) {
                        std::array<int, 3> c;
                        c[(size_t)axis] = side, c[(size_t)(axis + 1) % 3] = a, c[(size_t)(axis + 2) % 3] = b;
                        return point(c[0], c[1], c[2]);
                    };
                    std::vector<int> q = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                    if (side == 0) std::reverse(q.begin(), q.end());
                    addface(o, q);
                }
}

TEST_F(Scn3dToolsTest, BorderTestNeedsEveryEdgeSharedByAnotherFaceOfTheObject)
{
    zu_tobj3d *o = newobject(0, 0, 0);
    subdividedbox(o, 1);
    zu_obj3d_makepointer(o, scene);
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(zu_scn3d_optimizefaceisfaceoptimizable(scene, 0, f), 1) << f;
    // Without the last side its four neighbours have a free edge; the side
    // opposite it has none.
    zu_obj3d_deleteface(o, 5);
    int free = 0;
    for (int f = 0; f < 5; f++)
        free += zu_scn3d_optimizefaceisfaceoptimizable(scene, 0, f) == 0;
    EXPECT_EQ(free, 4);
    EXPECT_EQ(zu_scn3d_optimizefaceisfaceoptimizable(scene, 0, 5), 0);
    EXPECT_EQ(zu_scn3d_optimizefaceisfaceoptimizable(scene, 1, 0), 0);
    EXPECT_EQ(zu_scn3d_optimizefaceisfaceoptimizable(nullptr, 0, 0), 0);
    newobject(0, 0, 0);
    EXPECT_EQ(zu_scn3d_optimizefaceisfaceoptimizable(scene, 1, 0), 0);
}

TEST_F(Scn3dToolsTest, OptimizefaceWithATargetAtOrAboveTheFaceCountOnlyTidiesAndReportsTheCount)
{
    for (int target : {24, 25, 1000}) {
        SCOPED_TRACE(target);
        freescene();
        makescene();
        zu_tobj3d *o = newobject(0, 0, 0);
        subdividedbox(o, 2);
        zu_obj3d_makepointer(o, scene);
        auto before = facepositions(o);
        zu_winbox_printconsol("mark");
        EXPECT_EQ(zu_scn3d_optimizeface(scene, target), 0);
        EXPECT_EQ(facepositions(object(0)), before);
        auto lines = zu_test_consollines(2);
        EXPECT_EQ(lines[1], "Total face: 24");
    }
    // A target below 2 does nothing at all.
    zu_winbox_printconsol("mark");
    zu_scn3d_optimizeface(scene, 1);
    EXPECT_EQ(zu_test_consollines(1)[0], "mark");
}

TEST_F(Scn3dToolsTest, OptimizefaceRemovesOnlyFacesWhoseEveryEdgeLeadsToACoplanarClosedFace)
{
    // Sides of 3 x 3 squares: only the centre square of a side has four
    // coplanar neighbours without a free edge. Once it is gone they have
    // one, and the squares along the box's edges meet a perpendicular side:
    // six faces go and the pass stops above its target.
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = newobject(0, 0, 0);
    subdividedbox(o, 3);
    zu_obj3d_makepointer(o, scene);
    mark();
    zu_scn3d_optimizeface(scene, 40);
    ASSERT_EQ(scene->nbobj3d, 1);
    o = object(0);
    ASSERT_EQ(o->nbface, 48);
    for (int f = 0; f < o->nbface; f++) {
        float c[3];
        zu_obj3d_getfacecenter(o, f, &c[0], &c[1], &c[2]);
        int middle = 0;
        for (float x : c)
            middle += std::fabs(x - 10.0f) < 1.0f;
        EXPECT_LT(middle, 2) << "face " << f << " is the centre of a side";
    }
    checkscene(scene, 0.5f);
    EXPECT_TRUE(printed("Total face: 48", 200));
    // Step 0 of 54 -> 40, then (54 - faces) x 256 / 14 after each removal.
    EXPECT_EQ(progress("Optimizing scn3d..."), (std::vector<int>{0, 0, 7, 14, 21, 28, 35, 42, 100}));
}

// Explode ------------------------------------------------------------------------------------------

// Two clusters of triangles in one object: two near (100, 0, 0) first,
// then three near the origin.
void clusters(zu_tobj3d *o)
{
    for (float x : {100.0f, 104.0f, 0.0f, 3.0f, 6.0f})
        for (auto p : {std::array<float, 3>{x, 0, 0}, {x + 2, 0, 0}, {x, 2, 0}})
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    for (int f = 0; f < 5; f++)
        addface(o, {3 * f, 3 * f + 1, 3 * f + 2});
}

TEST_F(Scn3dToolsTest, ExplodeSplitsClustersIntoNamedObjectsKeepingEveryFaceInPlace)
{
    struct tcase {
        int level;
        std::vector<int> pieces; // faces of the object, then of its copy
        float pivots[2];         // their pivots' x
    } cases[] = {
        // Seeded by face 0: the far cluster goes.
        {0, {3, 2}, {10 + 4, 10 + 103}},
        // The largest neighbourhood goes first.
        {2, {2, 3}, {10 + 103, 10 + 4}},
    };
    zu_tfield *options = zu_field_new();
    zu_field_insertkey(options, "importer_optimizationlevel", "2", "int1limit,0,2");
    zu_sys_setfield(options);
    for (const tcase &t : cases) {
        SCOPED_TRACE(t.level);
        freescene();
        makescene();
        zu_field_setnamedkeyint(options, "importer_optimizationlevel", t.level);
        zu_tobj3d *o = newobject(10, 20, 30);
        zu_obj3d_setname(o, "rock");
        clusters(o);
        zu_obj3d_makepointer(o, scene);
        auto before = facepositions(o, true);
        EXPECT_EQ(zu_scn3d_explodeobj3d(scene, 0, 20.0f), scene);
        ASSERT_EQ(scene->nbobj3d, 2);
        EXPECT_STREQ(object(1)->name, "rock_exploded0");
        std::vector<int> counts;
        std::vector<std::vector<std::array<float, 3>>> after;
        for (int i = 0; i < 2; i++) {
            counts.push_back(object(i)->nbface);
            for (auto &f : facepositions(object(i), true))
                after.push_back(f);
        }
        EXPECT_EQ(counts, t.pieces);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        // Each piece's pivot is the centre of its box.
        EXPECT_NEAR(object(0)->pos[0], t.pivots[0], 1e-4);
        EXPECT_NEAR(object(1)->pos[0], t.pivots[1], 1e-4);
    }
    zu_sys_setfield(nullptr);
    zu_field_free(options);
}

TEST_F(Scn3dToolsTest, ExplodeLeavesTheObjectWhenThereIsNothingToSplit)
{
    struct tcase {
        const char *name;
        int index;
        float radius;
        bool faces;
    } cases[] = {
        {"radius 1.0", 0, 1.0f, true},
        {"radius not a number", 0, NAN, true},
        {"index past the objects", 1, 50.0f, true},
        {"one group holds every face", 0, 1000.0f, true},
        {"no faces", 0, 50.0f, false},
    };
    for (const tcase &t : cases) {
        SCOPED_TRACE(t.name);
        freescene();
        makescene();
        zu_tobj3d *o = newobject(0, 0, 0);
        if (t.faces) clusters(o);
        zu_obj3d_makepointer(o, scene);
        EXPECT_EQ(zu_scn3d_explodeobj3d(scene, t.index, t.radius), scene);
        EXPECT_EQ(scene->nbobj3d, 1);
        EXPECT_EQ(object(0)->nbface, t.faces ? 5 : 0);
    }
    EXPECT_EQ(zu_scn3d_explodeobj3d(nullptr, 0, 50.0f), nullptr);
}

// Scale and normals ----------------------------------------------------------------------------------

TEST_F(Scn3dToolsTest, ScaleMultipliesCameraObjectsAndCameraKeysButNoAngle)
{
    zu_tobj3d *o = newobject(1, 2, 3);
    polygon(o, {{1, 0, 0}, {0, 2, 0}, {0, 0, 4}});
    scene->camera[0] = 5, scene->camera[1] = -6, scene->camera[2] = 7;
    tcameraanim *key = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, 0);
    *key = {{1, 2, 3}, {100, 200, 300}, 0};
    EXPECT_EQ(zu_scn3d_scale(scene, 2.5f), 0);
    EXPECT_EQ(std::vector<float>(scene->camera, scene->camera + 3), (std::vector<float>{12.5f, -15, 17.5f}));
    EXPECT_EQ(std::vector<float>(key->pos, key->pos + 3), (std::vector<float>{2.5f, 5, 7.5f}));
    EXPECT_EQ(std::vector<float>(key->angle, key->angle + 3), (std::vector<float>{100, 200, 300}));
    o = object(0);
    EXPECT_EQ(std::vector<float>(o->pos, o->pos + 3), (std::vector<float>{2.5f, 5, 7.5f}));
    EXPECT_EQ(corner(o, 0, 2), (tvec{2.5, 5, 17.5}));
}

TEST_F(Scn3dToolsTest, RebuildnormalGivesNormalsOnlyToObjectsWithANormalFlag)
{
    for (uint32_t flags : {0x0u, 0x4u, 0x40u, 0x80u}) {
        zu_tobj3d *o = newobject(0, 0, 0);
        polygon(o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        o->flags = flags;
        if (flags == 0) zu_obj3d_makenormpts(o);
    }
    zu_scn3d_rebuildnormal(scene);
    for (int i = 0; i < 4; i++) {
        zu_tobj3d *o = object(i);
        SCOPED_TRACE(o->flags);
        EXPECT_EQ(o->nbnormal, (o->flags & ZU_OBJ3D_NORMALMASK) ? 3 : 0);
        if (o->nbnormal == 3) {
            EXPECT_NEAR(std::fabs(o->normal[2]), 1.0f, 1e-6);
        }
    }
}

TEST_F(Scn3dToolsTest, NullScenesDoNothing)
{
    EXPECT_EQ(zu_scn3d_rebuildnormal(nullptr), 0);
    EXPECT_EQ(zu_scn3d_cleanupfacematerial(nullptr), 0);
    EXPECT_EQ(zu_scn3d_weld(nullptr), nullptr);
    EXPECT_EQ(zu_scn3d_ngonify(nullptr, 1), nullptr);
    EXPECT_EQ(zu_scn3d_trianglify(nullptr), nullptr);
    EXPECT_EQ(zu_scn3d_scale(nullptr, 2), 0);
    EXPECT_EQ(zu_scn3d_optimizeface(nullptr, 10), 0);
    // A scene without materials has nothing to repair.
    zu_winbox_printconsol("mark");
    EXPECT_EQ(zu_scn3d_cleanupfacematerial(scene), 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "mark");
}

// Real meshes ------------------------------------------------------------------------------------------

TEST_F(Scn3dToolsTest, RealMeshesGoThroughEveryPassKeepingTheirArea)
{
    struct tcase {
        const char *model;
        bool curved; // ngonify merges faces up to 60 degrees apart: the area changes
    } cases[] = {
        {"OFF/Cube.off", false},         {"PLY/cube.ply", false},          {"OBJ/box.obj", false},
        {"STL/Spider_binary.stl", true}, {"STL/sphereWithHole.stl", true},
    };
    for (const tcase &t : cases) {
        SCOPED_TRACE(t.model);
        zu_testassimp::tmesh m = zu_testassimp::read(t.model);
        ASSERT_TRUE(m.loaded);
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < m.point.size(); i++) {
            lo[i % 3] = std::min(lo[i % 3], m.point[i]);
            hi[i % 3] = std::max(hi[i % 3], m.point[i]);
        }
        float w = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) * 1e-5f;
        ptr_teng3d.weldingsize = w;
        auto load = [&]() {
            freescene();
            makescene();
            zu_tobj3d *o = newobject(1, -2, 3);
            for (size_t i = 0; i + 2 < m.point.size(); i += 3)
                zu_obj3d_insertpoint(o, m.point[i], m.point[i + 1], m.point[i + 2]);
            for (const std::vector<int> &f : m.face)
                addface(o, f);
            zu_obj3d_makepointer(o, scene);
            return scenearea(scene);
        };
        double area = load();
        zu_scn3d_weld(scene);
        EXPECT_NEAR(scenearea(scene), area, 1e-3 * area);
        ASSERT_NO_FATAL_FAILURE(checkscene(scene, w));

        area = load();
        zu_scn3d_trianglify(scene);
        EXPECT_NEAR(scenearea(scene), area, 1e-3 * area);
        ASSERT_NO_FATAL_FAILURE(checkscene(scene, w));

        area = load();
        zu_scn3d_ngonify(scene, 1);
        if (!t.curved) {
            EXPECT_NEAR(scenearea(scene), area, 1e-3 * area);
        }
        ASSERT_NO_FATAL_FAILURE(checkscene(scene, w));
        zu_scn3d_trianglify(scene);
        ASSERT_NO_FATAL_FAILURE(checkscene(scene, w));

        load();
        int faces = object(0)->nbface;
        zu_scn3d_optimizeface(scene, std::max(2, faces * 3 / 4));
        ASSERT_NO_FATAL_FAILURE(checkscene(scene, w));
    }
}

// Scripts ----------------------------------------------------------------------------------------------

// The passes take their int and float arguments from scripts; those that
// give the scene back answer its address as an int; a null scene is a
// script error naming this module.
class Scn3dToolsScriptTest : public ZuScriptCallTest {
  protected:
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("tools", operation, args, zu_wextools_ginstall);
    }
};

TEST_F(Scn3dToolsScriptTest, ArgumentsResultsAndNullScenes)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "a", 1, 2, 3);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    zu_obj3d_insertpoint(o, 1, 0, 0);
    zu_obj3d_insertpoint(o, 0, 1, 0);
    zu_obj3d_insertpoint(o, 0, 0, 1);
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_makepointer(o, scene);
    run("zu_scn3d_scale", {zu_testpointer(scene), zu_testfloat(2.0f)});
    EXPECT_EQ(o->pos[2], 6.0f);
    run("zu_scn3d_weld", {zu_testpointer(scene)});
    EXPECT_EQ((uint32_t)zu_wex_getvariabledresult(), zu_addr32(scene));
    run("zu_scn3d_explodeobj3d", {zu_testpointer(scene), zu_testint(0), zu_testfloat(50.0f)});
    EXPECT_EQ((uint32_t)zu_wex_getvariabledresult(), zu_addr32(scene));
    EXPECT_EQ(zu_scn3d_getnbobj3d(scene), 1);

    for (const char *operation :
         {"zu_scn3d_rebuildnormal", "zu_scn3d_cleanupfacematerial", "zu_scn3d_weld", "zu_scn3d_ngonify",
          "zu_scn3d_trianglify", "zu_scn3d_scale", "zu_scn3d_optimizeface", "zu_scn3d_explodeobj3d"}) {
        zu_winbox_printconsol("-");
        run(operation, {zu_testpointer(nullptr), zu_testint(3), zu_testfloat(2.0f)});
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[0], "-") << operation;
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_scn3d\"") << operation;
    }
    zu_scn3d_free(scene);
}

} // namespace
