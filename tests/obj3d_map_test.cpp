// Texture-coordinate generators on the worked examples, the face sort, the
// point-inside tests and the segment through an object's faces against
// independent tests in double over seeded random segments.
#include "zu_test.h"
#include "zu_testmesh.h"
#include "zu_testobj3d.h"

#include "zu_eng3d.h"
#include "zu_obj3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

class Obj3dMapTest : public ZuMeshTest {};

struct uv {
    float u, v;
};

uv coordof(zu_tobj3d *o, int face, int channel, int corner)
{
    uv r{};
    zu_obj3d_getpointfacecoordmap(o, face, channel, corner, &r.u, &r.v);
    return r;
}

// Every corner's coordinates in all four channels set to a mark.
void markcoords(zu_tobj3d *o, float mark)
{
    for (int i = 0; i < o->nbpointface; i++)
        for (int c = 0; c < 4; c++)
            o->pointface[i].u[c] = o->pointface[i].v[c] = mark;
}

TEST_F(Obj3dMapTest, FacemapMapsEachFaceInItsCell)
{
    // Normal along y: u from x, v from z, one texel per unit from the cell
    // base 0.5. Corners at x = 250, 254, 258 (normal along z, centre 254):
    // the corner across the cell border is pulled back by one.
    const struct {
        std::vector<std::array<float, 3>> points;
        uv expected[3];
    } faces[] = {
        {{{10, 3, 5}, {20, 3, 5}, {10, 3, 15}}, {{9.5f, 4.5f}, {19.5f, 4.5f}, {9.5f, 14.5f}}},
        {{{250, 0, 7}, {254, 10, 7}, {258, 0, 7}}, {{249.5f, -0.5f}, {253.5f, 9.5f}, {256.5f, -0.5f}}},
    };
    for (const auto &f : faces) {
        // With a pivot the scene positions are what counts.
        const std::array<float, 3> pivot = {3.0f, -2.0f, 1.0f};
        std::vector<std::array<float, 3>> points;
        for (const auto &p : f.points)
            points.push_back({p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]});
        zu_tobj3d *o = mesh(points, {{0, 1, 2}}, pivot);
        for (int channel : {2, 7, -1}) {
            markcoords(o, -7.0f);
            zu_obj3d_facemap(o, channel);
            for (int c = 0; c < 4; c++)
                for (int k = 0; k < 3; k++) {
                    uv got = coordof(o, 0, c, k);
                    bool written = channel == 2 ? c == 2 : true;
                    uv want = written ? f.expected[k] : uv{-7.0f, -7.0f};
                    EXPECT_FLOAT_EQ(got.u, want.u) << "channel " << channel << " of " << c << " corner " << k;
                    EXPECT_FLOAT_EQ(got.v, want.v) << "channel " << channel << " of " << c << " corner " << k;
                }
        }
    }
}

TEST_F(Obj3dMapTest, CubemapSpreadsTheBoxOver255)
{
    zu_tobj3d *o = box(0, 0, 0, 10, 20, 30);
    zu_obj3d_cubemap(o, 0);
    int front = facefacing(o, 2, 30.0f);
    ASSERT_GE(front, 0);
    for (int k = 0; k < o->face[front].nbpoint; k++) {
        float p[3];
        zu_obj3d_getpointface(o, front, k, &p[0], &p[1], &p[2]);
        uv got = coordof(o, front, 0, k);
        EXPECT_FLOAT_EQ(got.u, p[0] * 255.0f / 10.0f);
        EXPECT_FLOAT_EQ(got.v, p[1] * 255.0f / 20.0f);
        if (p[0] == 10 && p[1] == 20) {
            EXPECT_EQ(got.u, 255.0f);
            EXPECT_EQ(got.v, 255.0f);
        }
        if (p[0] == 0 && p[1] == 0) {
            EXPECT_EQ(got.u, 0.0f);
            EXPECT_EQ(got.v, 0.0f);
        }
    }
}

TEST_F(Obj3dMapTest, CubemapGivesZeroOnAFlatAxis)
{
    // Objects flat along axes the mapping reads: without a fix the flat
    // axis divides 0 by 0.
    const struct {
        std::vector<std::array<float, 3>> points;
        uv expected[3];
    } cases[] = {
        // Collinear along x: no normal, mapped on x, so (z, y), both flat.
        {{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {{0, 0}, {0, 0}, {0, 0}}},
        // Collinear along z: (z, y), y flat.
        {{{0, 4, 0}, {0, 4, 5}, {0, 4, 10}}, {{0, 0}, {127.5f, 0}, {255, 0}}},
        // All in one spot.
        {{{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const auto &c : cases) {
        zu_tobj3d *o = mesh(c.points, {{0, 1, 2}});
        zu_obj3d_cubemap(o, -1);
        for (int k = 0; k < 3; k++)
            for (int ch = 0; ch < 4; ch++) {
                uv got = coordof(o, 0, ch, k);
                EXPECT_EQ(got.u, c.expected[k].u) << k;
                EXPECT_EQ(got.v, c.expected[k].v) << k;
            }
    }
}

TEST_F(Obj3dMapTest, SortfaceOrdersByMaterialThenModeAndKeepsTies)
{
    zu_tobj3d *o = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    const int keys[4][2] = {{2, 12}, {1, 19}, {2, 2}, {1, 19}};
    for (int i = 0; i < 4; i++) {
        o->face[i].material[0] = keys[i][0];
        o->face[i].rendermode[0] = (uint8_t)keys[i][1];
    }
    zu_obj3d_sortface(o);
    // Faces are known by their first corner, which sorting leaves alone.
    const int expected[4][3] = {{1, 19, 3}, {1, 19, 9}, {2, 2, 6}, {2, 12, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(o->face[i].material[0], expected[i][0]) << i;
        EXPECT_EQ(o->face[i].rendermode[0], expected[i][1]) << i;
        EXPECT_EQ(o->face[i].firstpoint, expected[i][2]) << i;
    }
}

// Faces in order, or with one pair out of order anywhere, end as a stable
// sort by material then mode leaves them; the face octree goes either way
// (a scene conversion leaves its last face octrees unbuilt for that).
TEST_F(Obj3dMapTest, SortfaceOfNearlySortedFacesIsTheStableSort)
{
    const std::vector<std::vector<std::array<int, 2>>> cases = {
        {{1, 2}},
        {{1, 2}, {1, 2}, {1, 2}},
        {{0, 1}, {0, 2}, {1, 0}, {1, 0}, {3, 7}},
        {{0, 1}, {0, 2}, {1, 0}, {3, 7}, {1, 5}},
        {{2, 0}, {0, 2}, {1, 0}, {1, 0}, {3, 7}},
        {{0, 1}, {0, 2}, {0, 1}, {3, 7}, {3, 7}},
    };
    for (const auto &keys : cases) {
        SCOPED_TRACE(keys.size());
        std::vector<std::vector<int>> faces(keys.size(), {0, 1, 2});
        zu_tobj3d *o = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, faces);
        std::vector<std::array<int, 3>> expected; // material, mode, first corner
        for (size_t i = 0; i < keys.size(); i++) {
            o->face[i].material[0] = keys[i][0];
            o->face[i].rendermode[0] = (uint8_t)keys[i][1];
            expected.push_back({keys[i][0], keys[i][1], o->face[i].firstpoint});
        }
        std::stable_sort(expected.begin(), expected.end(), [](const std::array<int, 3> &a, const std::array<int, 3> &b) {
            return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
        });
        zu_testobj3d::giveoctree(o);
        zu_obj3d_sortface(o);
        EXPECT_EQ(o->octree.nbnode, 0);
        for (size_t i = 0; i < keys.size(); i++) {
            EXPECT_EQ(o->face[i].material[0], expected[i][0]) << i;
            EXPECT_EQ(o->face[i].rendermode[0], expected[i][1]) << i;
            EXPECT_EQ(o->face[i].firstpoint, expected[i][2]) << i;
        }
    }
}

TEST_F(Obj3dMapTest, SpheremapTakesThePointNormals)
{
    // A quad in the plane y = 0 whose winding faces -y (up, y pointing
    // down): every point normal is (0, -1, 0), so u = 128, v = 1.
    zu_tobj3d *o = mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}});
    ASSERT_EQ(o->nbnormal, 0);
    for (int channel : {1, 9}) {
        markcoords(o, -7.0f);
        zu_obj3d_spheremap(o, channel);
        // Normals are made for the call only.
        EXPECT_EQ(o->nbnormal, 0);
        for (int k = 0; k < 4; k++)
            for (int c = 0; c < 4; c++) {
                uv got = coordof(o, 0, c, k), want = channel == 9 || c == 1 ? uv{128, 1} : uv{-7, -7};
                EXPECT_NEAR(got.u, want.u, 1e-3) << channel << " " << c;
                EXPECT_NEAR(got.v, want.v, 1e-3) << channel << " " << c;
            }
    }
    // Normals the object has are used and kept.
    zu_obj3d_makenormpts(o);
    o->normal[3 * 2 + 0] = 1.0f, o->normal[3 * 2 + 1] = 0.0f;
    zu_obj3d_spheremap(o, 0);
    EXPECT_EQ(o->nbnormal, 4);
    EXPECT_EQ(coordof(o, 0, 0, 2).u, 255.0f);
    EXPECT_EQ(coordof(o, 0, 0, 2).v, 128.0f);
}

// --- Inside tests -----------------------------------------------------------------------

struct d3 {
    double x, y, z;
};
d3 operator-(d3 a, d3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
d3 operator+(d3 a, d3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
d3 operator*(d3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dotd(d3 a, d3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
d3 crossd(d3 a, d3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double lengthd(d3 a) { return std::sqrt(dotd(a, a)); }

// Planes of a convex mesh given in scene space, and whether a point is
// clearly on one side of all of them.
struct halfspaces {
    std::vector<std::pair<d3, d3>> planes; // unit normal and a point
    // 1 inside, 0 outside, -1 too close to a plane to say.
    int inside(d3 x) const
    {
        bool in = true;
        for (const auto &p : planes) {
            double s = dotd(p.first, x - p.second);
            if (std::fabs(s) < 1e-3) return -1;
            in = in && s < 0;
        }
        return in ? 1 : 0;
    }
};

halfspaces planesof(const std::vector<std::array<float, 3>> &points, const std::vector<std::vector<int>> &faces,
                    d3 pivot)
{
    halfspaces h;
    for (const auto &f : faces) {
        auto at = [&](int k) {
            const auto &p = points[f[k]];
            return d3{p[0], p[1], p[2]} + pivot;
        };
        d3 n = crossd(at(1) - at(0), at(2) - at(0));
        h.planes.push_back({n * (1.0 / lengthd(n)), at(0)});
    }
    return h;
}

double distsegment(d3 p, d3 a, d3 b)
{
    d3 d = b - a;
    double t = dotd(p - a, d) / dotd(d, d);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return lengthd(a + d * t - p);
}

const std::vector<std::array<float, 3>> cubepoints = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Counter-clockwise seen from outside with (P1 - P0) x (P2 - P1) outward.
const std::vector<std::vector<int>> cubefaces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                 {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
const std::vector<std::array<float, 3>> tetrapoints = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
const std::vector<std::vector<int>> tetrafaces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

std::vector<std::vector<int>> reversed(std::vector<std::vector<int>> faces)
{
    for (auto &f : faces)
        std::reverse(f.begin(), f.end());
    return faces;
}

TEST_F(Obj3dMapTest, InsideTestsAgreeWithHalfSpacesInDouble)
{
    const struct {
        const char *name;
        const std::vector<std::array<float, 3>> &points;
        std::vector<std::vector<int>> faces;
        bool outward;
    } shapes[] = {{"cube", cubepoints, cubefaces, true},
                  {"tetrahedron", tetrapoints, tetrafaces, true},
                  {"reversed cube", cubepoints, reversed(cubefaces), false},
                  {"reversed tetrahedron", tetrapoints, reversed(tetrafaces), false}};
    const d3 pivot = {10, -5, 3};
    std::mt19937 random(44);
    std::uniform_real_distribution<double> coord(-2.5, 2.5);
    for (const auto &shape : shapes) {
        zu_tobj3d *o = mesh(shape.points, shape.faces, {(float)pivot.x, (float)pivot.y, (float)pivot.z});
        zu_testmesh_sphere(o);
        d3 centre = d3{o->spherepos[0], o->spherepos[1], o->spherepos[2]} + pivot;
        halfspaces h = planesof(shape.points, shape.faces, pivot);
        d3 middle = pivot;
        for (const auto &p : shape.points)
            middle = middle + d3{p[0], p[1], p[2]} * (1.0 / (double)shape.points.size());
        // The transformed copy: camera points are the points moved by an
        // offset, the placed sphere centre with them.
        const d3 shift = {-4, 7, 2};
        zu_testmesh_camera(o, (float)shift.x, (float)shift.y, (float)shift.z);
        for (int c = 0; c < 3; c++)
            o->sphereposdst[c] = (float)((&centre.x)[c] + (&shift.x)[c] - (&pivot.x)[c]);
        int counts[2] = {0, 0}, tested = 0;
        for (int i = 0; i < 4000; i++) {
            d3 s = d3{coord(random), coord(random), coord(random)} + pivot;
            d3 e = d3{coord(random), coord(random), coord(random)} + pivot;
            if (i % 4 == 0) e = middle + (e - pivot) * 0.1; // more ends inside
            double reach = distsegment(centre, s, e) - o->sphere;
            if (std::fabs(reach) < 1e-3) continue;
            for (int samples : {-1, 0, 3}) {
                int end = h.inside(e), start = h.inside(s), between = 1;
                bool unclear = end < 0 || (samples != -1 && start < 0);
                for (int k = 1; k <= samples; k++) {
                    int in = h.inside(s + (e - s) * (k / (samples + 1.0)));
                    unclear = unclear || in < 0;
                    between = between && in == 1;
                }
                if (reach > 0) unclear = false, end = start = between = 0;
                if (unclear) continue;
                int expected = samples == -1 ? end : samples == 0 ? (end || start) : (between || start || end);
                tested++;
                counts[expected]++;
                int src = zu_obj3d_testcol3dinsidesrc(o, (float)s.x, (float)s.y, (float)s.z, (float)e.x, (float)e.y,
                                                      (float)e.z, samples);
                ASSERT_EQ(src, expected) << shape.name << " segment " << i << " samples " << samples;
                d3 sd = s + shift - pivot, ed = e + shift - pivot;
                int dst = zu_obj3d_testcol3dinsidedst(o, (float)sd.x, (float)sd.y, (float)sd.z, (float)ed.x,
                                                      (float)ed.y, (float)ed.z, samples);
                ASSERT_EQ(dst, expected) << shape.name << " segment " << i << " samples " << samples;
            }
        }
        EXPECT_GT(tested, 8000) << shape.name;
        // Inward faces leave no point inside.
        if (shape.outward)
            EXPECT_GT(counts[1], 500) << shape.name;
        else
            EXPECT_EQ(counts[1], 0) << shape.name;
    }
}

TEST_F(Obj3dMapTest, InsideTestsOnTheWorkedCube)
{
    // The unit cube with outward faces; its sphere reaches every corner.
    zu_tobj3d *o = mesh(cubepoints, cubefaces);
    zu_testmesh_sphere(o);
    const struct {
        float s[3], e[3];
        int samples, expected;
    } cases[] = {
        {{5, 0, 0}, {0, 0, 0}, -1, 1},       // from outside to the centre
        {{0, 0, 0}, {5, 0, 0}, -1, 0},       // from the centre out...
        {{0, 0, 0}, {5, 0, 0}, 0, 1},        // ...where the start counts
        {{-3, 0, 0}, {3, 0, 0}, 0, 0},       // both ends out
        {{-3, 0, 0}, {3, 0, 0}, 1, 1},       // the midpoint is in
        {{-3, 0, 0}, {5, 0, 0}, 1, 1},       // midpoint x = 1 lies on a face: behind counts
        {{-3, 0, 0}, {5, 0, 0}, 3, 0},       // x = -1, 1, 3: the last is out
        {{-1.5f, 0, 0}, {1.5f, 0, 0}, 3, 1}, // x = -0.75, 0, 0.75
        // A count a script may hand in, answered without stepping through
        // it: the first sample lies next to the start, outside.
        {{-1.5f, 0, 0}, {1.5f, 0, 0}, 2147483647, 0},
        {{-1, 0, 0}, {1, 0, 0}, 2147483647, 1},
        {{5, 5, 5}, {6, 6, 6}, 0, 0},        // beyond the sphere
        {{0.5f, 0, 0}, {0.5f, 0, 0}, -1, 1}, // a point
    };
    for (const auto &c : cases)
        EXPECT_EQ(zu_obj3d_testcol3dinsidesrc(o, c.s[0], c.s[1], c.s[2], c.e[0], c.e[1], c.e[2], c.samples), c.expected)
            << c.s[0] << " .. " << c.e[0] << " samples " << c.samples;
    // Without faces every segment within the radius counts.
    zu_tobj3d *empty = mesh(cubepoints, {});
    zu_testmesh_sphere(empty);
    EXPECT_EQ(zu_obj3d_testcol3dinsidesrc(empty, 9, 9, 9, 1, 0, 0, -1), 1);
    EXPECT_EQ(zu_obj3d_testcol3dinsidesrc(empty, 9, 9, 9, 8, 8, 8, -1), 0);
}

// --- Segment through faces ------------------------------------------------------------

// The first face in order that the segment crosses inside its polygon and
// whose crossing is not within the welding size of b or of b to a corner:
// its side, 1 when the segment runs along the face's normal (winding), 2
// against it, with the last plane crossing as the out point otherwise.
struct crossing {
    int side;
    d3 out;
    bool unclear;
};

crossing throughfaces(const std::vector<std::array<float, 3>> &points, const std::vector<std::vector<int>> &faces,
                      d3 pivot, d3 a, d3 b, double weld)
{
    crossing r = {0, a, false};
    d3 d = b - a;
    for (const auto &f : faces) {
        std::vector<d3> c;
        for (int k : f)
            c.push_back(d3{points[k][0], points[k][1], points[k][2]} + pivot);
        d3 n = crossd(c[1] - c[0], c[2] - c[0]);
        n = n * (1.0 / lengthd(n));
        double nd = dotd(n, d);
        if (std::fabs(nd) < 1e-9) continue;
        double t = dotd(n, c[0] - a) / nd;
        if (std::fabs(t) < 1e-4 || std::fabs(t - 1) < 1e-4) r.unclear = true;
        if (t < 0 || t > 1) continue;
        d3 h = a + d * t;
        r.out = h;
        auto nearb = [&](d3 p) {
            double q = dotd(b - p, b - p);
            if (std::fabs(q - weld * weld) < 1e-4) r.unclear = true;
            return q < weld * weld;
        };
        bool skip = nearb(h);
        for (const d3 &p : c)
            skip = nearb(p) || skip;
        if (skip) continue;
        // Inside the convex polygon: h in one of the fan triangles, by
        // barycentric coordinates in the plane.
        bool in = false;
        for (size_t k = 2; k < c.size(); k++) {
            d3 e1 = c[k - 1] - c[0], e2 = c[k] - c[0], w = h - c[0];
            double d11 = dotd(e1, e1), d12 = dotd(e1, e2), d22 = dotd(e2, e2), w1 = dotd(w, e1), w2 = dotd(w, e2);
            double den = d11 * d22 - d12 * d12;
            double u = (d22 * w1 - d12 * w2) / den, v = (d11 * w2 - d12 * w1) / den;
            if (std::fabs(u) < 1e-4 || std::fabs(v) < 1e-4 || std::fabs(u + v - 1) < 1e-4) r.unclear = true;
            in = in || (u >= 0 && v >= 0 && u + v <= 1);
        }
        if (in) {
            r.side = nd > 0 ? 1 : 2;
            return r;
        }
    }
    return r;
}

TEST_F(Obj3dMapTest, ProjectlinetofaceAgreesWithSegmentFaceCrossings)
{
    const d3 pivot = {3, 1, -2};
    const double weld = 0.25;
    ptr_teng3d.weldingsize = (float)weld;
    const struct {
        const std::vector<std::array<float, 3>> &points;
        std::vector<std::vector<int>> faces;
    } shapes[] = {{cubepoints, cubefaces}, {tetrapoints, tetrafaces}, {cubepoints, reversed(cubefaces)}};
    std::mt19937 random(4444);
    std::uniform_real_distribution<double> coord(-3, 3), near(-1, 1);
    for (const auto &shape : shapes) {
        zu_tobj3d *o = mesh(shape.points, shape.faces, {(float)pivot.x, (float)pivot.y, (float)pivot.z});
        int sides[3] = {0, 0, 0}, tested = 0;
        for (int i = 0; i < 3000; i++) {
            d3 a = d3{coord(random), coord(random), coord(random)} + pivot;
            d3 b = d3{coord(random), coord(random), coord(random)} + pivot;
            // Some segments end on or near the plane z = 1, within the
            // welding size of the crossing or not.
            if (i % 5 == 0) b = pivot + d3{near(random), near(random), 1 + near(random) * 0.4};
            crossing want = throughfaces(shape.points, shape.faces, pivot, a, b, weld);
            if (want.unclear) continue;
            tested++;
            float out[3] = {-99, -99, -99};
            int side = zu_eng3d_projectlinetoface((float)a.x, (float)a.y, (float)a.z, (float)b.x, (float)b.y,
                                                  (float)b.z, &out[0], &out[1], &out[2], o, 0);
            ASSERT_EQ(side, want.side) << "segment " << i;
            sides[side]++;
            if (side != 0) {
                EXPECT_EQ(out[0], -99.0f); // a hit leaves the out point
                continue;
            }
            EXPECT_NEAR(out[0], want.out.x, 1e-3) << "segment " << i;
            EXPECT_NEAR(out[1], want.out.y, 1e-3) << "segment " << i;
            EXPECT_NEAR(out[2], want.out.z, 1e-3) << "segment " << i;
        }
        EXPECT_GT(tested, 2500);
        EXPECT_GT(sides[0], 100);
        EXPECT_GT(sides[1], 100);
        EXPECT_GT(sides[2], 100);
    }
}

TEST_F(Obj3dMapTest, ProjectlinetofaceWorkedSquare)
{
    ptr_teng3d.weldingsize = 0.1f;
    zu_tobj3d *square = mesh({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {{0, 1, 2, 3}});
    float out[3] = {7, 7, 7};
    EXPECT_EQ(zu_eng3d_projectlinetoface(0.5f, 0.5f, 4, 0.5f, 0.5f, 6, &out[0], &out[1], &out[2], square, 0), 1);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(zu_eng3d_projectlinetoface(0.5f, 0.5f, 6, 0.5f, 0.5f, 4, &out[0], &out[1], &out[2], square, 0), 2);
    // Ending on the face: no hit, the out point is the crossing.
    EXPECT_EQ(zu_eng3d_projectlinetoface(0.5f, 0.5f, 4, 0.5f, 0.5f, 5, &out[0], &out[1], &out[2], square, 0), 0);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 5.0f);
    // Missing the square: the crossing of its plane is still handed back.
    EXPECT_EQ(zu_eng3d_projectlinetoface(3, 0.5f, 4, 3, 0.5f, 6, &out[0], &out[1], &out[2], square, 0), 0);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[2], 5.0f);
    // No faces: the out point is a.
    zu_tobj3d *bare = mesh({{0, 0, 5}}, {});
    EXPECT_EQ(zu_eng3d_projectlinetoface(1, 2, 3, 4, 5, 6, &out[0], &out[1], &out[2], bare, 0), 0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);
}

TEST_F(Obj3dMapTest, FacesCutOrNumberedOutsideArePassedOver)
{
    // A face left with two corners, and one whose corner names a point the
    // object does not have (from a file): no generator or test reads past.
    ptr_teng3d.weldingsize = 0.1f;
    zu_tobj3d *o = mesh({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {{0, 1, 2, 3}, {0, 1, 2}});
    o->face[0].nbpoint = 2;
    o->pointface[o->face[1].firstpoint + 2].point = 99;
    float out[3];
    EXPECT_EQ(zu_eng3d_projectlinetoface(0.5f, 0.2f, 4, 0.5f, 0.2f, 6, &out[0], &out[1], &out[2], o, 0), 0);
    zu_obj3d_facemap(o, -1);
    zu_obj3d_cubemap(o, -1);
    zu_testmesh_sphere(o);
    EXPECT_EQ(zu_obj3d_testcol3dinsidesrc(o, 0.5f, 0.5f, 4, 0.5f, 0.5f, 6, 3), 1);

    // Points added since the camera points were made: the transformed test
    // has nothing sound to read and answers 0.
    zu_tobj3d *cube = mesh(cubepoints, cubefaces);
    zu_testmesh_sphere(cube);
    zu_testmesh_camera(cube, 0, 0, 0);
    EXPECT_EQ(zu_obj3d_testcol3dinsidedst(cube, 0, 0, 0, 0.5f, 0, 0, -1), 1);
    for (int i = 0; i < 64; i++)
        zu_obj3d_insertpoint(cube, (float)i, 0, 0);
    zu_obj3d_insertface(cube, 70, 69, 68);
    EXPECT_EQ(zu_obj3d_testcol3dinsidedst(cube, 0, 0, 0, 0.5f, 0, 0, -1), 0);
}

} // namespace

namespace {

float floatregister(int n)
{
    uint32_t bits = zu_testregistervalue(3 * n + 1);
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

TEST_F(Obj3dMapTest, ScriptDoorsWriteBackAndReportNullObjects)
{
    ptr_teng3d.weldingsize = 0.1f;
    zu_tobj3d *square = mesh({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {{0, 1, 2, 3}});
    zu_twex *keep = zu_wex_new("keep"); // keeps the registers between calls
    auto segment = [&](float z1, const void *object) {
        zu_testrun("mtest", "zu_eng3d_projectlinetoface",
                   {zu_testfloat(0.5f), zu_testfloat(0.25f), zu_testfloat(4), zu_testfloat(0.5f), zu_testfloat(0.25f),
                    zu_testfloat(z1), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6),
                    zu_testpointer(object), zu_testint(0)},
                   zu_eng3d_ginstall);
    };
    segment(5, square);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(floatregister(4), 0.5f);
    EXPECT_EQ(floatregister(5), 0.25f);
    EXPECT_EQ(floatregister(6), 5.0f);
    segment(6, square);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    zu_winbox_printconsol("-");
    segment(6, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");

    // A morph point read back through the object's bindings.
    zu_obj3d_insertmorphanim(square, 0);
    zu_obj3d_setindexedmorphanim(square, 0, 2, 7, 8, 9);
    zu_testrun("mtest", "zu_obj3d_getindexedmorphanim",
               {zu_testpointer(square), zu_testint(0), zu_testint(2), zu_testregister('f', 4), zu_testregister('f', 5),
                zu_testregister('f', 6)},
               zu_obj3d_ginstall);
    EXPECT_EQ(floatregister(4), 7.0f);
    EXPECT_EQ(floatregister(6), 9.0f);
    zu_winbox_printconsol("-");
    zu_testrun("mtest", "zu_obj3d_insertmorphanimobj3d",
               {zu_testpointer(nullptr), zu_testint(0), zu_testpointer(square)}, zu_obj3d_ginstall);
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(keep);
}

} // namespace
