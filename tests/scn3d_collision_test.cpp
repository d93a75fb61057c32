// Scene collision tests: moving cylinders against an independent
// segment-triangle intersection in double, spheres against the closest
// point of a triangle, face and sector octrees against the plain walk, the
// mask rules, the radius handling and indices outside the scene.
#include "zu_testobj3d.h"

#include "zu_profile.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using dvec = std::array<double, 3>;

dvec dsub(dvec a, dvec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
dvec dadd(dvec a, dvec b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
dvec dscale(dvec a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double ddot(dvec a, dvec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
dvec dcross(dvec a, dvec b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dlen(dvec a) { return std::sqrt(ddot(a, a)); }
// The vector must have some length, since a zero one divides by zero. The tests filter such cases
// out first, for instance with `dist < 1e-3` before the line from the closest point to the centre
// is made a unit vector.
dvec dunit(dvec a) { return dscale(a, 1.0 / dlen(a)); }

// One triangle of a face's fan in scene space.
struct ttriangle {
    // Corner a is the first corner of the face, shared by its whole fan. The corners keep the
    // face's winding, so (b - a) x (c - b) points to the front.
    dvec a, b, c;
    // Indices in the scene and in the object, in the form in which a query reports them, so that
    // the two can be compared directly.
    int object, face;
    bool twosided;
};

// Segment s..e against a triangle (Moller-Trumbore): the parameter t and
// the smallest barycentric weight, which is negative outside.
bool crossing(dvec s, dvec e, const ttriangle &tr, double &t, double &inside)
{
    // d keeps its full length, so t comes out as a fraction of the segment. From z 5 to z -5
    // against a triangle at z 0, t is 0.5.
    dvec d = dsub(e, s), e1 = dsub(tr.b, tr.a), e2 = dsub(tr.c, tr.a);
    dvec p = dcross(d, e2);
    double det = ddot(e1, p);
    // A segment parallel to the triangle's plane, or a triangle without area, gives a determinant
    // near 0. t and inside are then left unset, so a caller must look at the answer before reading
    // them.
    if (std::fabs(det) < 1e-12) return false;
    dvec o = dsub(s, tr.a);
    double u = ddot(o, p) / det;
    dvec q = dcross(o, e1);
    double v = ddot(d, q) / det;
    t = ddot(e2, q) / det;
    // The three weights sum to 1. The middle of the triangle gives 1/3, an edge gives 0 and a
    // point beyond an edge gives less than 0. Neither this value nor t is tested here; the caller
    // sets its own limits and tolerances.
    inside = std::min({u, v, 1.0 - u - v});
    return true;
}

// The closest point of a triangle to p, and which feature holds it: 0 the
// inside, 1 to 3 the edges ab, bc, ca, 4 a corner.
dvec closest(dvec p, dvec a, dvec b, dvec c, int &feature)
{
    // Projects p on the line v..w and clamps to the segment, so s is exactly 0 or 1 when the
    // nearest point is an end. The two ends must differ, as the squared length is the divisor.
    auto onsegment = [](dvec p, dvec v, dvec w, double &s) {
        dvec d = dsub(w, v);
        s = std::clamp(ddot(dsub(p, v), d) / ddot(d, d), 0.0, 1.0);
        return dadd(v, dscale(d, s));
    };
    // n is left at its natural length. Dividing by its squared length in the next step gives the
    // same foot of the perpendicular as a unit normal would.
    dvec n = dcross(dsub(b, a), dsub(c, a));
    dvec foot = dsub(p, dscale(n, ddot(dsub(p, a), n) / ddot(n, n)));
    // Tells whether the foot lies on the inner side of edge v..w. A foot exactly on the edge
    // counts as inside, so it is reported as feature 0.
    auto sidepos = [&](dvec v, dvec w) { return ddot(dcross(dsub(w, v), dsub(foot, v)), n) >= 0.0; };
    if (sidepos(a, b) && sidepos(b, c) && sidepos(c, a)) {
        feature = 0;
        return foot;
    }
    // The foot lies outside the triangle, so the closest point is on its border: take the nearest
    // of the three edges' own closest points.
    dvec best{};
    double bestd = 1e300;
    const dvec ends[3][2] = {{a, b}, {b, c}, {c, a}};
    for (int k = 0; k < 3; k++) {
        double s;
        dvec q = onsegment(p, ends[k][0], ends[k][1], s);
        double dist = dlen(dsub(p, q));
        // At a shared corner two edges give the same distance and the earlier one is kept. That
        // does not change the feature, because s is at an end on both edges and the answer is 4
        // either way.
        if (dist < bestd) bestd = dist, best = q, feature = (s <= 1e-9 || s >= 1.0 - 1e-9) ? 4 : k + 1;
    }
    return best;
}

// The same clamped projection as in closest(), for a single edge. The sphere test uses it to find
// whether a second edge also comes within reach. v and w must differ.
double distsegment(dvec p, dvec v, dvec w)
{
    dvec d = dsub(w, v);
    double s = std::clamp(ddot(dsub(p, v), d) / ddot(d, d), 0.0, 1.0);
    return dlen(dsub(p, dadd(v, dscale(d, s))));
}

// What a query answered, together with what it left in its in and out arguments. The octree test
// compares whole values of this type.
struct tresult {
    int hit, object, face;
    float end[3], normal[3];
    // The crossing is computed on the movement as shortened so far, so
    // the visit order moves it by rounding alone.
    bool operator==(const tresult &o) const
    {
        // The tolerance is 1e-5 up to a magnitude of 1 and grows in proportion beyond it: a
        // coordinate of 50 may differ by 5e-4.
        auto near = [](const float *a, const float *b) {
            for (int i = 0; i < 3; i++)
                if (std::fabs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::fabs(a[i]))) return false;
            return true;
        };
        // The normal is compared on a hit alone. The hit flags have been found equal by then, so
        // testing this side's flag is enough for both.
        return hit == o.hit && object == o.object && face == o.face && near(end, o.end) &&
               (!hit || near(normal, o.normal));
    }
};

// Lets the test library print both sides when a comparison of two results fails. The normal takes
// part in the comparison but is not printed.
std::ostream &operator<<(std::ostream &out, const tresult &r)
{
    return out << "hit " << r.hit << " object " << r.object << " face " << r.face << " end " << r.end[0] << ","
               << r.end[1] << "," << r.end[2];
}

// The order matters: both sphere forms come after both cylinder forms, and a test below tells them
// apart with `form >= spheresrc`.
enum tquery { cylindersrc, cylinderdst, spheresrc, spheredst };

// Tests build objects with addobject(), quad() or randomscene(), call ready() once the objects are
// in, and then ask through query(). triangles() gives the reference computations the same
// geometry, already filtered by the mask rules.
class ZuCollisionTest : public ZuObj3dTest {
  protected:
    // An object at the pivot with points given in scene space.
    zu_tobj3d *addobject(std::array<float, 3> pivot, const std::vector<std::array<float, 3>> &points,
                         const std::vector<std::vector<int>> &faces, int collisionid = 0)
    {
        zu_tobj3d *o = newobject(pivot[0], pivot[1], pivot[2]);
        // An object stores its points relative to its pivot: with the pivot at x 10, a scene point
        // at x 12 is stored as 2.
        for (const auto &p : points)
            zu_obj3d_insertpoint(o, p[0] - pivot[0], p[1] - pivot[1], p[2] - pivot[2]);
        for (const auto &f : faces)
            zu_testobj3d::addface(o, f);
        // The sphere is made from the points, so it has to come after all of them are inserted.
        zu_obj3d_makesphere(o);
        // The id is a set of bits matched against the query's mask. The default 0 shares no bit
        // with any mask, so such an object is found with mask 0 only.
        o->collisionid = collisionid;
        return o;
    }
    // Work buffers, and the transformed points with the camera at c.
    void ready(std::array<float, 3> c = {0, 0, 0})
    {
        // Covers each object now in the scene, so a test that adds objects later calls ready()
        // again before querying them.
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(object(i), scene);
        // The camera is not rotated, so the transformed scene is the source scene moved by minus
        // c. With the default camera at the origin both agree, and src and dst queries can be
        // given the same coordinates.
        zu_scn3d_setcamera(scene, c[0], c[1], c[2], 0, 0, 0);
        zu_scn3d_transform3d(scene);
    }
    // The quad from (-10, -10) to (10, 10) at z = 0, its normal toward +z.
    zu_tobj3d *quad(int collisionid = 1)
    {
        // With this winding the first edge runs along y -10 and the last along x -10, and the fan
        // is split by the diagonal y = x. The radius and profiler tests depend on this order.
        return addobject({0, 0, 0}, {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}, {{0, 1, 2, 3}},
                         collisionid);
    }
    // object and face choose what is tested, with -1 for both meaning the whole scene, and the
    // same variables receive the answer. A sector applies to the src forms only: given one, each
    // form but cylindersrc runs as the src sphere.
    tresult query(tquery form, int mask, std::array<float, 3> s, float radius, std::array<float, 3> e, int object = -1,
                  int face = -1, zu_toctree *sector = nullptr)
    {
        // The normal starts at 7, 7, 7, which no unit normal can equal, so one that was never
        // written stands out. A cylinder reads its end from here and shortens it. A sphere does
        // not move along e: the tests expect its end to start from the centre s.
        tresult r{0, object, face, {e[0], e[1], e[2]}, {7, 7, 7}};
        float *x = &r.end[0], *y = &r.end[1], *z = &r.end[2], *n = r.normal;
        if (sector != nullptr && form == cylindersrc)
            r.hit = zu_scn3d_portaltestcol3dcylindersrc(scene, sector, mask, s[0], s[1], s[2], radius, x, y, z,
                                                        &r.object, &r.face, &n[0], &n[1], &n[2]);
        else if (sector != nullptr)
            r.hit = zu_scn3d_portaltestcol3dspheresrc(scene, sector, mask, s[0], s[1], s[2], radius, x, y, z, &r.object,
                                                      &r.face, &n[0], &n[1], &n[2]);
        else if (form == cylindersrc)
            r.hit = zu_scn3d_testcol3dcylindersrc(scene, mask, s[0], s[1], s[2], radius, x, y, z, &r.object, &r.face,
                                                  &n[0], &n[1], &n[2]);
        else if (form == cylinderdst)
            r.hit = zu_scn3d_testcol3dcylinderdst(scene, mask, s[0], s[1], s[2], radius, x, y, z, &r.object, &r.face,
                                                  &n[0], &n[1], &n[2]);
        else if (form == spheresrc)
            r.hit = zu_scn3d_testcol3dspheresrc(scene, mask, s[0], s[1], s[2], radius, x, y, z, &r.object, &r.face,
                                                &n[0], &n[1], &n[2]);
        else
            r.hit = zu_scn3d_testcol3dspheredst(scene, mask, s[0], s[1], s[2], radius, x, y, z, &r.object, &r.face,
                                                &n[0], &n[1], &n[2]);
        return r;
    }
    // Every fan triangle of the objects and faces the mask selects.
    std::vector<ttriangle> triangles(int mask)
    {
        std::vector<ttriangle> all;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
            zu_tobj3d *o = object(i);
            // With mask 0 hidden objects are left out and ids do not matter. With another mask a
            // shared bit is required and the hide flag is ignored.
            if (mask == 0 ? (o->flags & ZU_OBJ3D_HIDE) != 0 : (o->collisionid & mask) == 0) continue;
            auto faces = zu_testobj3d::facepositions(o, true);
            for (int f = 0; f < o->nbface; f++) {
                // Blended faces are passed over with mask 0 alone; any other mask tests them like
                // the rest.
                if (mask == 0 && (o->face[f].flags & zu_obj3dface_flagblended)) continue;
                auto d = [&](int k) { return dvec{faces[f][k][0], faces[f][k][1], faces[f][k][2]}; };
                // A face of n corners gives n - 2 triangles: a quad gives 0 1 2 and 0 2 3. Adding
                // 2 to k, rather than subtracting it from the unsigned size, keeps a face with
                // fewer than two corners from wrapping around.
                for (size_t k = 0; k + 2 < faces[f].size(); k++)
                    all.push_back({d(0), d((int)k + 1), d((int)k + 2), i, f,
                                   (o->face[f].flags & zu_obj3dface_flagtwosided) != 0});
            }
        }
        return all;
    }
    // Objects of small random triangles and quads, with random two-sided
    // faces and collision ids 1, 2 or 3.
    void randomscene(std::mt19937 &random, int objects, int faces)
    {
        // Pivots lie within 40 of the origin on each axis, faces within 8 of the pivot and corners
        // within 2.5 of that, so no corner is farther out than 50.5. The sector octree below
        // relies on this bound.
        std::uniform_real_distribution<float> place(-40, 40), around(-8, 8), size(-2.5f, 2.5f);
        for (int i = 0; i < objects; i++) {
            std::array<float, 3> pivot = {place(random), place(random), place(random)};
            std::vector<std::array<float, 3>> points;
            std::vector<std::vector<int>> list;
            for (int f = 0; f < faces; f++) {
                std::array<float, 3> c = {pivot[0] + around(random), pivot[1] + around(random),
                                          pivot[2] + around(random)};
                // Three or four corners. Each face gets points of its own, starting at `first`, so
                // no two faces share a point. A quad's four random corners are seldom in one
                // plane, hence the reference works on triangles.
                int n = 3 + (int)(random() % 2), first = (int)points.size();
                std::vector<int> corners;
                for (int k = 0; k < n; k++) {
                    points.push_back({c[0] + size(random), c[1] + size(random), c[2] + size(random)});
                    corners.push_back(first + k);
                }
                list.push_back(corners);
            }
            // Ids 1 to 3 against the masks: mask 1 finds ids 1 and 3, mask 2 finds ids 2 and 3,
            // and mask 3 finds them all.
            zu_tobj3d *o = addobject(pivot, points, list, 1 + (int)(random() % 3));
            for (int f = 0; f < o->nbface; f++)
                o->face[f].flags = (random() % 3 == 0) ? zu_obj3dface_flagtwosided : 0;
        }
    }
};

// Cylinders of radius 0 ------------------------------------------------------------------

// Seeded segments through seeded meshes: the engine's nearest crossing is
// the reference's, away from edges and near ties, for both mask rules.
TEST_F(ZuCollisionTest, CylinderMatchesSegmentTriangleReference)
{
    // A fixed seed makes each run draw the same meshes and movements, so a query number in a
    // failure message can be found again.
    std::mt19937 random(5021);
    randomscene(random, 12, 24);
    ready();
    std::uniform_real_distribution<float> place(-50, 50);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
    int compared = 0, hits = 0;
    for (int mask : {0, 1, 3}) {
        auto all = triangles(mask);
        for (int q = 0; q < 1500; q++) {
            std::array<float, 3> s = {place(random), place(random), place(random)},
                                 e = {place(random), place(random), place(random)};
            // Every other movement aims through some triangle's middle.
            if (q % 2) {
                const ttriangle &tr = all[random() % all.size()];
                // The end mirrors the start through a point near the triangle's middle, which puts
                // that point halfway along: from 10 through 2 the end is -6. The jitter of up to
                // 1.5 makes some of these movements miss.
                for (size_t a = 0; a < 3; a++)
                    e[a] = 2 * ((float)(tr.a[a] + tr.b[a] + tr.c[a]) / 3 + jitter(random)) - s[a];
            }
            dvec ds = {s[0], s[1], s[2]}, de = {e[0], e[1], e[2]};
            // 2 lies beyond any t accepted below, so `second <= 1.0` later means that a second
            // crossing really exists.
            double best = 2.0, second = 2.0;
            const ttriangle *near = nullptr;
            bool edge = false;
            for (const ttriangle &tr : all) {
                double t, inside;
                // The small margin at both ends admits crossings that rounding could put on either
                // side of the segment's end.
                if (!crossing(ds, de, tr, t, inside) || t < -1e-6 || t > 1.0 + 1e-6) continue;
                // A crossing this close to an edge, on either side of it, may be decided
                // differently in float. It marks the whole query as undecided, even when another
                // triangle is nearer. The diagonal inside a quad counts as an edge too.
                if (std::fabs(inside) < 1e-4) edge = true;
                if (inside < 0.0) continue;
                dvec n = dcross(dsub(tr.b, tr.a), dsub(tr.c, tr.b));
                // The signed distance of the start from the triangle's plane, positive on the
                // front side. crossing() has already turned away triangles without area, so n has
                // a length.
                double front = ddot(dunit(n), dsub(ds, tr.a));
                // Only a query with a mask honours the sides of a face. With mask 0 a one-sided
                // face stops a movement from behind as well.
                if (mask != 0 && !tr.twosided) {
                    if (std::fabs(front) < 1e-4) edge = true;
                    if (front <= 0.0) continue;
                }
                // The engine keeps the later of two equal crossings.
                if (t <= best)
                    second = best, best = t, near = &tr;
                else if (t < second)
                    second = t;
            }
            // Near ties are judged by distance, not by t: over a length of 100, crossings at 0.5
            // and 0.500005 lie 0.0005 apart, and the query is skipped because either face could
            // win by rounding.
            if (edge || (second <= 1.0 && (second - best) * dlen(dsub(de, ds)) < 1e-3)) continue;
            compared++;
            // A value that a hit replaces, so a miss can be seen to leave the shared record alone.
            ptr_teng3dcol3dinfo.type = -1;
            tresult r = query(cylindersrc, mask, s, 0.0f, e);
            ASSERT_EQ(r.hit, near != nullptr ? 1 : 0) << "query " << q << " mask " << mask;
            if (near == nullptr) {
                EXPECT_EQ(ptr_teng3dcol3dinfo.type, -1);
                continue;
            }
            hits++;
            dvec contact = dadd(ds, dscale(dsub(de, ds), best));
            // A two-sided face answers with the direction from the contact back to the start,
            // which is not the plane's normal unless the movement is perpendicular. A one-sided
            // face answers with its own normal, even when it is hit from behind.
            dvec normal = near->twosided ? dunit(dsub(ds, contact))
                                         : dunit(dcross(dsub(near->b, near->a), dsub(near->c, near->b)));
            EXPECT_EQ(r.object, near->object);
            EXPECT_EQ(r.face, near->face);
            // The record holds the point of contact. With radius 0 the shortened end is that same
            // point, so the two must match exactly.
            const float record[3] = {ptr_teng3dcol3dinfo.posx, ptr_teng3dcol3dinfo.posy, ptr_teng3dcol3dinfo.posz};
            const float recordnormal[3] = {ptr_teng3dcol3dinfo.normx, ptr_teng3dcol3dinfo.normy,
                                           ptr_teng3dcol3dinfo.normz};
            for (int a = 0; a < 3; a++) {
                EXPECT_NEAR(r.end[a], contact[(size_t)a], 1e-4 * std::max(1.0, std::fabs(contact[(size_t)a])));
                EXPECT_EQ(record[a], r.end[a]);
                EXPECT_NEAR(r.normal[a], normal[(size_t)a], 1e-4);
                EXPECT_EQ(recordnormal[a], r.normal[a]);
            }
            EXPECT_EQ(ptr_teng3dcol3dinfo.type, 5);
            EXPECT_EQ(ptr_teng3dcol3dinfo.obj3d, r.object);
            EXPECT_EQ(ptr_teng3dcol3dinfo.face, r.face);
        }
    }
    // These keep the test from passing on nothing: of the 3 x 1500 queries fewer than 500 may be
    // skipped as undecided, and enough of the rest must hit.
    EXPECT_GT(compared, 4000);
    EXPECT_GT(hits, 600);
}

// The face octrees and a sector's object octree change nothing: the same
// hit, object, face, end point and normal as the walk over every face.
TEST_F(ZuCollisionTest, OctreesGiveTheWalksAnswers)
{
    std::mt19937 random(7);
    randomscene(random, 30, 40);
    ready();
    std::uniform_real_distribution<float> place(-50, 50), unit(-1, 1);
    struct tcase {
        tquery form;
        int mask;
        std::array<float, 3> s, e;
        float radius;
    };
    // The same cases are asked three times: by the plain walk, with face octrees, and with the
    // sector octree on top of those.
    std::vector<tcase> cases;
    for (int q = 0; q < 1200; q++) {
        std::array<float, 3> s = {place(random), place(random), place(random)};
        std::array<float, 3> e = {place(random), place(random), place(random)};
        // Masks 0 to 3 and radii 0, 1.5 and 3, so both thin and thick movements are compared.
        cases.push_back({cylindersrc, (int)(random() % 4), s, e, (float)(q % 3) * 1.5f});
    }
    // Spheres that reach at most one triangle: with more, the order of the
    // pushes is the order of the visit.
    auto all = triangles(0);
    // Each triangle's centroid and the farthest corner from it, to pass
    // over far triangles quickly.
    std::vector<std::pair<dvec, double>> around;
    for (const ttriangle &tr : all) {
        dvec c = dscale(dadd(dadd(tr.a, tr.b), tr.c), 1.0 / 3.0);
        around.push_back({c, std::max({dlen(dsub(tr.a, c)), dlen(dsub(tr.b, c)), dlen(dsub(tr.c, c))})});
    }
    // Tops the list up to 2400 cases. The cap on tries ends the loop if too few isolated spheres
    // turn up, and the assertion after it still demands more than 400 of them.
    for (int q = 0; cases.size() < 2400 && q < 20000; q++) {
        const ttriangle &tr = all[random() % all.size()];
        dvec c = dscale(dadd(dadd(tr.a, tr.b), tr.c), 1.0 / 3.0);
        std::array<float, 3> s = {(float)c[0] + 3 * unit(random), (float)c[1] + 3 * unit(random),
                                  (float)c[2] + 3 * unit(random)};
        // The radius lies between 1 and 2, so the src form's minimum of one unit never changes it.
        float radius = 1.0f + unit(random) * 0.5f + 0.5f;
        int within = 0;
        dvec p = {s[0], s[1], s[2]};
        for (size_t t = 0; t < all.size(); t++) {
            // No point of a triangle is nearer to p than the distance to its centroid less its
            // farthest corner. What is passed over here could therefore not have counted below.
            if (dlen(dsub(p, around[t].first)) - around[t].second >= 2 * radius + 0.5) continue;
            int feature;
            // A push moves the centre by less than one radius, after which the sphere reaches one
            // radius further. A triangle beyond twice the radius can thus play no part before or
            // after the push; the 0.5 is a margin.
            if (dlen(dsub(p, closest(p, all[t].a, all[t].b, all[t].c, feature))) < 2 * radius + 0.5) within++;
        }
        if (within <= 1) cases.push_back({spheresrc, 0, s, s, radius});
    }
    ASSERT_GT(cases.size(), 1600u);
    // These answers must be taken before the octrees are built, because they are the yardstick for
    // both later runs.
    std::vector<tresult> plain;
    for (const tcase &c : cases)
        plain.push_back(query(c.form, c.mask, c.s, c.radius, c.e));
    int built = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        built += zu_testobj3d::buildfaceoctree(object(i), scene) ? 1 : 0;
    // Some objects may end up without an octree, but nearly all 30 need one, or the comparison
    // would mostly set the plain walk against itself.
    ASSERT_GT(built, 25);
    int hits = 0, spherehits = 0;
    for (size_t k = 0; k < cases.size(); k++) {
        const tcase &c = cases[k];
        tresult r = query(c.form, c.mask, c.s, c.radius, c.e);
        EXPECT_EQ(r, plain[k]) << "case " << k;
        (c.form == spheresrc ? spherehits : hits) += r.hit;
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(spherehits, 100);

    // A sector octree over the objects' boxes, whose items are the objects.
    auto insert = [](float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                     int mode) -> void * {
        // The scene handed to zu_octree_new() comes back here as the user pointer; the callback
        // keeps no other state.
        auto *sc = static_cast<zu_tscn3d *>(user);
        if (radius == nullptr) return nullptr;
        // The object's box in scene space: its half sizes around the centre of its sphere, which
        // is itself an offset from the pivot.
        auto box = [&](int i, float lo[3], float hi[3]) {
            zu_tobj3d *o = zu_scn3d_getindexedobj3d(sc, i);
            for (int a = 0; a < 3; a++)
                lo[a] = o->pos[a] + o->spherepos[a] - o->size[a], hi[a] = o->pos[a] + o->spherepos[a] + o->size[a];
        };
        float lo[3], hi[3];
        // In this mode the callback gets a cell's centre and half sizes and looks, from *id on,
        // for the first object whose box fits wholly inside.
        if (mode == zu_octree_callbackparamnode) {
            const float c[3] = {cx, cy, cz};
            for (int i = *id; i < zu_scn3d_getnbobj3d(sc); i++) {
                box(i, lo, hi);
                float e[3];
                // The half size that a cell centred on c needs to hold the box. With c at 0 and a
                // box from 3 to 7 this is 7, not the box's own half size of 2.
                for (int a = 0; a < 3; a++)
                    e[a] = std::max(std::fabs(lo[a] - c[a]), std::fabs(hi[a] - c[a]));
                // On a fit the sizes shrink to what the box needs and *id names the object found,
                // which is how the caller learns which item it got.
                if (*sx >= e[0] && *sy >= e[1] && *sz >= e[2]) {
                    *sx = e[0], *sy = e[1], *sz = e[2], *id = i;
                    *radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                    return zu_scn3d_getindexedobj3d(sc, i);
                }
            }
            return nullptr;
        }
        // The other modes ask about one item by its index; null tells that there is no such item.
        if (*id < 0 || *id >= zu_scn3d_getnbobj3d(sc)) return nullptr;
        box(*id, lo, hi);
        float *s[3] = {sx, sy, sz};
        // The same three outputs carry the box's centre in position mode and its half sizes
        // otherwise. The radius is half the box's diagonal and is written in size mode alone.
        for (int a = 0; a < 3; a++)
            *s[a] = mode == zu_octree_callbackparamposition ? (lo[a] + hi[a]) * 0.5f : (hi[a] - lo[a]) * 0.5f;
        if (mode == zu_octree_callbackparamsize) *radius = std::sqrt(*sx * *sx + *sy * *sy + *sz * *sz);
        return zu_scn3d_getindexedobj3d(sc, *id);
    };
    // The 60 on each axis leaves room around the scene, whose corners reach 50.5 at most.
    zu_toctree *sector = zu_octree_new(0, 0, 0, 60, 60, 60, 4.0f, insert, scene);
    ASSERT_NE(sector, nullptr);
    // With a single node there would be no tree to descend, and the comparison below would show
    // little.
    ASSERT_GT(sector->nbnode, 1);
    for (size_t k = 0; k < cases.size(); k++) {
        const tcase &c = cases[k];
        EXPECT_EQ(query(c.form, c.mask, c.s, c.radius, c.e, -1, -1, sector), plain[k]) << "sector case " << k;
    }
    // A given object ignores the sector's octree: object 3 alone is tested.
    zu_tobj3d *o3 = object(3);
    auto faces3 = zu_testobj3d::facepositions(o3, true);
    std::array<float, 3> through = {(faces3[0][0][0] + faces3[0][1][0] + faces3[0][2][0]) / 3,
                                    (faces3[0][0][1] + faces3[0][1][1] + faces3[0][2][1]) / 3,
                                    (faces3[0][0][2] + faces3[0][1][2] + faces3[0][2][2]) / 3};
    // The start is well away from the face and the end is its mirror image through the chosen
    // point, so the movement crosses face 0 halfway. Mask 0 makes the hit independent of the side
    // it comes from.
    std::array<float, 3> from = {through[0] + 100, through[1] + 37, through[2] - 55},
                         to = {2 * through[0] - from[0], 2 * through[1] - from[1], 2 * through[2] - from[2]};
    tresult one = query(cylindersrc, 0, from, 0.0f, to, 3, 0, sector);
    // Other objects may lie in the way of this long movement, so equal answers with and without
    // the sector show that the given object and face decide.
    EXPECT_EQ(one, query(cylindersrc, 0, from, 0.0f, to, 3, 0));
    EXPECT_EQ(one.hit, 1);
    EXPECT_EQ(one.object, 3);
    EXPECT_EQ(one.face, 0);
    zu_octree_free(sector);
}

// Spheres -----------------------------------------------------------------------------

// A sphere that reaches one triangle moves to the radius from the
// triangle's closest point, along the line from that point to the centre;
// one that does not reach it, or sees a one-sided face from behind, stays.
TEST_F(ZuCollisionTest, SpherePushedFromTheClosestPoint)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> unit(-1, 1);
    zu_tobj3d *o = addobject({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ready();
    int faces = 0, edges = 0, misses = 0;
    for (int q = 0; q < 4000; q++) {
        float points[3][3];
        for (auto &p : points)
            for (float &v : p)
                v = 12 * unit(random);
        zu_tobj3d *t = object(0);
        // The one triangle is given new corners for each query. The pivot is at the origin, so
        // scene coordinates can be stored as they are.
        for (int k = 0; k < 3; k++)
            zu_obj3d_setpointsrc3d(t, k, points[k][0], points[k][1], points[k][2]);
        // The sphere still describes the previous corners until it is made again. ready() is not
        // repeated, as the src form does not read the transformed points.
        zu_obj3d_makesphere(t);
        t->face[0].flags = q % 2 ? zu_obj3dface_flagtwosided : 0;
        dvec a = {points[0][0], points[0][1], points[0][2]}, b = {points[1][0], points[1][1], points[1][2]},
             c = {points[2][0], points[2][1], points[2][2]};
        dvec n = dcross(dsub(b, a), dsub(c, b));
        // The length of n is twice the area, so triangles smaller than 0.5 are left out. This also
        // keeps edges without length away from closest() and distsegment().
        if (dlen(n) < 1.0) continue;
        float radius = 1.0f + 3.0f * std::fabs(unit(random));
        dvec centre =
            dadd(dscale(dadd(dadd(a, b), c), 1.0 / 3.0), {6.0 * unit(random), 6.0 * unit(random), 6.0 * unit(random)});
        std::array<float, 3> s = {(float)centre[0], (float)centre[1], (float)centre[2]};
        // Read back from the floats given to the engine, so that the reference starts from exactly
        // the same centre.
        dvec p = {s[0], s[1], s[2]};
        int feature;
        dvec k = closest(p, a, b, c, feature);
        double dist = dlen(dsub(p, k)), front = ddot(dunit(n), dsub(p, a));
        // Leaves out the cases that rounding could decide: a sphere just touching, a centre on the
        // triangle, where no push direction exists, and a centre in the triangle's plane.
        if (std::fabs(dist - radius) < 1e-3 || dist < 1e-3 || std::fabs(front) < 1e-3) continue;
        bool reached = dist < radius && (t->face[0].flags || front > 0.0);
        tresult r = query(spheresrc, 0, s, radius, s);
        ASSERT_EQ(r.hit, reached ? 1 : 0) << "query " << q;
        if (!reached) {
            misses++;
            for (int i = 0; i < 3; i++)
                EXPECT_EQ(r.end[i], s[(size_t)i]);
            continue;
        }
        // Near a corner two edges are within reach and both push, so for these cases only the hit
        // itself has been checked.
        if (feature == 4) continue;
        // The expected push: with the closest point at z 0, the centre at z 0.5 and radius 1, the
        // centre moves to z 1.
        dvec v = dunit(dsub(p, k)), moved = dadd(k, dscale(v, radius));
        // Beside one edge, the centre must stay clear of the other two,
        // before the push and after it: each edge within reach pushes.
        bool clear = true;
        // Tests the centre before and after the push against the edges other than the nearest. A
        // closest point inside the triangle needs no such test, so feature 0 always passes.
        const dvec ends[3][2] = {{a, b}, {b, c}, {c, a}};
        for (int e = 0; e < 3; e++)
            for (dvec at : {p, moved})
                if (feature != e + 1 && feature != 0 && distsegment(at, ends[e][0], ends[e][1]) < radius + 1e-3)
                    clear = false;
        if (!clear) continue;
        (feature == 0 ? faces : edges)++;
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(r.end[i], moved[(size_t)i], 2e-4 * std::max(1.0, std::fabs(moved[(size_t)i])));
            EXPECT_NEAR(r.normal[i], v[(size_t)i], 1e-4);
        }
        // For a sphere, too, the record keeps the point touched on the triangle, not the new
        // centre.
        const float record[3] = {ptr_teng3dcol3dinfo.posx, ptr_teng3dcol3dinfo.posy, ptr_teng3dcol3dinfo.posz};
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(record[i], k[(size_t)i], 2e-4 * std::max(1.0, std::fabs(k[(size_t)i])));
        EXPECT_EQ(r.object, 0);
        EXPECT_EQ(r.face, 0);
    }
    (void)o;
    // Pushes from the inside, pushes from an edge and misses must each occur often enough for the
    // test to mean something.
    EXPECT_GT(faces, 200);
    EXPECT_GT(edges, 200);
    EXPECT_GT(misses, 200);
}

// Selection and radius rules on one quad -------------------------------------------------------

// Which movements and spheres hit the quad, by the mask, the face's sides,
// a hidden object and a blended face.
TEST_F(ZuCollisionTest, MaskRules)
{
    quad(1);
    ready();
    struct tcase {
        const char *what;
        int faceflags;
        bool hidden;
        int mask;
        float from, to; // z of the movement at x 1, y 2
        // When hit is 0 the normal is not looked at, so the last column of those rows is only a
        // filler.
        int hit;
        float normalz;
    };
    const tcase cases[] = {
        {"front, mask 0", 0, false, 0, 5, -5, 1, 1},
        {"back, mask 0", 0, false, 0, -5, 5, 1, 1},
        {"front, shared bit", 0, false, 3, 5, -5, 1, 1},
        {"back, shared bit", 0, false, 3, -5, 5, 0, 0},
        {"no shared bit", 0, false, 2, 5, -5, 0, 0},
        {"two-sided from the back", zu_obj3dface_flagtwosided, false, 1, -5, 5, 1, -1},
        {"two-sided from the front", zu_obj3dface_flagtwosided, false, 1, 5, -5, 1, 1},
        {"hidden, mask 0", 0, true, 0, 5, -5, 0, 0},
        {"hidden, shared bit", 0, true, 1, 5, -5, 1, 1},
        {"blended, mask 0", zu_obj3dface_flagblended, false, 0, 5, -5, 0, 0},
        {"blended, shared bit", zu_obj3dface_flagblended, false, 1, 5, -5, 1, 1},
        {"short of the face", 0, false, 0, 5, 0.5f, 0, 0},
    };
    for (const tcase &c : cases) {
        zu_tobj3d *o = object(0);
        o->face[0].flags = c.faceflags;
        // The same quad serves all the cases, so both sets of flags are overwritten each time and
        // nothing carries over from the case before.
        o->flags = c.hidden ? ZU_OBJ3D_HIDE : 0;
        for (tquery form : {cylindersrc, cylinderdst}) {
            tresult r = query(form, c.mask, {1, 2, c.from}, 0.0f, {1, 2, c.to});
            EXPECT_EQ(r.hit, c.hit) << c.what;
            if (!c.hit) continue;
            // Exact comparison is possible because the crossing lies halfway between z 5 and z -5,
            // which floats represent without rounding.
            EXPECT_EQ(std::vector<float>(r.end, r.end + 3), std::vector<float>({1, 2, 0})) << c.what;
            EXPECT_EQ(std::vector<float>(r.normal, r.normal + 3), std::vector<float>({0, 0, c.normalz})) << c.what;
        }
        // The sphere sees a one-sided face from its front alone, whatever
        // the mask; the mask still selects objects and blended faces.
        bool chosen = c.mask == 0 ? !c.hidden && c.faceflags != zu_obj3dface_flagblended : (c.mask & 1) != 0;
        bool front = c.from > 0 || c.faceflags == zu_obj3dface_flagtwosided;
        // The sphere takes only its side from the case, half a unit off the plane. Radius 1 pushes
        // it out to twice that distance. The row that stops short of the face therefore still
        // expects a hit here.
        float z = c.from > 0 ? 0.5f : -0.5f;
        tresult r = query(spheresrc, c.mask, {1, 2, z}, 1.0f, {0, 0, 0});
        EXPECT_EQ(r.hit, chosen && front ? 1 : 0) << c.what;
        if (r.hit) {
            EXPECT_EQ(std::vector<float>(r.end, r.end + 3), std::vector<float>({1, 2, z * 2})) << c.what;
        }
    }
}

// The radius: the cylinder stops short of the contact along the normal
// while the record keeps the contact; crossings beside the quad hit only
// within the radius of its last edge; the src sphere is at least one unit.
TEST_F(ZuCollisionTest, RadiusRules)
{
    quad(1);
    ready();
    struct tcase {
        const char *what;
        tquery form;
        float x, y, z0, z1, radius;
        int hit;
        std::array<float, 3> end;
    };
    // In the last row the closest point is (0, -10, 0) and the centre lies (0, -0.5, 0.25) from
    // it, a length of 0.559017. Scaled to radius 1 that is (0, -0.894427, 0.447214), which gives
    // the end listed.
    const tcase cases[] = {
        {"inside, radius 0", cylindersrc, 1, 2, 5, -5, 0, 1, {1, 2, 0}},
        {"inside, radius 0.5", cylindersrc, 1, 2, 5, -5, 0.5f, 1, {1, 2, 0.5f}},
        {"inside, radius 0.5, dst", cylinderdst, 1, 2, 5, -5, 0.5f, 1, {1, 2, 0.5f}},
        {"0.3 past the last edge, radius 1", cylindersrc, -10.3f, 0, 5, -5, 1, 1, {-10.3f, 0, 1}},
        {"0.3 past the last edge, radius 0", cylindersrc, -10.3f, 0, 5, -5, 0, 0, {-10.3f, 0, -5}},
        {"0.3 past the first edge, radius 1", cylindersrc, 0, -10.3f, 5, -5, 1, 0, {0, -10.3f, -5}},
        {"sphere 0.5 at 0.8 counts as 1, src", spheresrc, 1, 2, 0.8f, 0, 0.5f, 1, {1, 2, 1}},
        {"sphere 0.5 at 0.8, dst", spheredst, 1, 2, 0.8f, 0, 0.5f, 0, {1, 2, 0.8f}},
        {"sphere 0.5 at 0.3, dst", spheredst, 1, 2, 0.3f, 0, 0.5f, 1, {1, 2, 0.5f}},
        {"sphere 1 beside the first edge", spheresrc, 0, -10.5f, 0.25f, 0, 1, 1, {0, -10.894427f, 0.447214f}},
    };
    for (const tcase &c : cases) {
        ptr_teng3dcol3dinfo.type = -1;
        bool sphere = c.form == spheresrc || c.form == spheredst;
        // A sphere gets z 9 as its incoming end, far from any expected value, so a sphere that
        // misses must still have its own centre written there.
        tresult r = query(c.form, 1, {c.x, c.y, c.z0}, c.radius, {c.x, c.y, sphere ? 9.0f : c.z1});
        EXPECT_EQ(r.hit, c.hit) << c.what;
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(r.end[a], c.end[(size_t)a], 1e-5) << c.what;
        if (!c.hit) {
            EXPECT_EQ(ptr_teng3dcol3dinfo.type, -1) << c.what;
            continue;
        }
        EXPECT_EQ(ptr_teng3dcol3dinfo.type, 5) << c.what;
        // How far the end stands from the contact along the normal. For the src sphere this is the
        // raised radius: 0.5 counts as 1, so an end at z 1 puts the contact at z 0.
        float contact = sphere ? (c.form == spheresrc ? std::max(c.radius, 1.0f) : c.radius) : c.radius;
        EXPECT_NEAR(ptr_teng3dcol3dinfo.posz, r.end[2] - contact * r.normal[2], 1e-5) << c.what;
    }
}

// Movements in or parallel to the plane never hit; a sphere centred on a
// two-sided face stays where it is with a zero normal.
TEST_F(ZuCollisionTest, DegenerateContacts)
{
    zu_tobj3d *o = quad(1);
    o->face[0].flags = zu_obj3dface_flagtwosided;
    ready();
    EXPECT_EQ(query(cylindersrc, 0, {1, 2, 0}, 0.0f, {5, 2, 0}).hit, 0);
    // The movement runs one unit above the quad, well within its radius of 2, and still does not
    // hit, because it never crosses the plane.
    EXPECT_EQ(query(cylindersrc, 0, {1, 2, 1}, 2.0f, {5, 2, 1}).hit, 0);
    tresult r = query(spheresrc, 0, {1, 2, 0}, 2.0f, {0, 0, 0});
    EXPECT_EQ(r.hit, 1);
    EXPECT_EQ(std::vector<float>(r.end, r.end + 3), std::vector<float>({1, 2, 0}));
    // The centre and its closest point coincide, so there is no direction to push in; the hit is
    // reported with the normal at zero.
    EXPECT_EQ(std::vector<float>(r.normal, r.normal + 3), std::vector<float>({0, 0, 0}));
    // A face of two points and a degenerate triangle are never hit.
    zu_tobj3d *line = addobject({0, 0, 0}, {{-5, 0, -5}, {5, 0, 5}, {0, 0, 0}}, {{0, 1, 2}});
    // The face is built with three corners and then cut to two, which leaves no triangle to test.
    line->face[0].nbpoint = 2;
    zu_tobj3d *flat = addobject({0, 0, 0}, {{-5, 3, 0}, {0, 3, 0}, {5, 3, 0}}, {{0, 1, 2}});
    (void)flat;
    ready();
    EXPECT_EQ(query(cylindersrc, 0, {0, 3, 5}, 0.0f, {0, 3, -5}, 1, 0).hit, 0);
    // The movement passes exactly through the middle of the three corners in a row. Object 2 is
    // named because the quad, object 0, lies at the same place and would be hit.
    EXPECT_EQ(query(cylindersrc, 0, {0, 3, 5}, 0.0f, {0, 3, -5}, 2, 0).hit, 0);
}

// The given object and face alone are tested; object or face indices
// outside the scene or the object test nothing and change nothing.
TEST_F(ZuCollisionTest, GivenAndOutOfRangeIndices)
{
    quad(1);
    // Two faces over the same three points, wound opposite ways and lying two units behind the
    // quad.
    addobject({0, 0, 0}, {{-10, -10, -2}, {10, -10, -2}, {10, 10, -2}}, {{0, 1, 2}, {2, 1, 0}}, 1);
    ready();
    tresult all = query(cylindersrc, 1, {1, -2, 5}, 0.0f, {1, -2, -5});
    EXPECT_EQ(all.hit, 1);
    EXPECT_EQ(all.object, 0);
    // Naming the object and face lets the movement pass the nearer quad and reach z -2.
    tresult second = query(cylindersrc, 1, {1, -2, 5}, 0.0f, {1, -2, -5}, 1, 0);
    EXPECT_EQ(second.hit, 1);
    EXPECT_EQ(second.object, 1);
    EXPECT_FLOAT_EQ(second.end[2], -2);
    // Face 1 of object 1 is the same triangle wound the other way: seen
    // from its back, so a masked query passes through it.
    EXPECT_EQ(query(cylindersrc, 1, {1, -2, 5}, 0.0f, {1, -2, -5}, 1, 1).hit, 0);

    // Object 0 has one face and object 1 has two, so the pairs include the first index past each
    // end. An object of -2 is used since -1 asks for the whole scene; a face of -1 with a given
    // object tests nothing.
    const int indices[][2] = {{2, 0}, {1000000, 0}, {-2, 0}, {INT32_MIN, 0}, {0, -1}, {0, 1}, {1, 2}, {1, INT32_MAX}};
    for (auto [object, face] : indices)
        for (tquery form : {cylindersrc, cylinderdst, spheresrc, spheredst}) {
            ptr_teng3dcol3dinfo.type = -1;
            std::array<float, 3> s = {1, -2, form >= spheresrc ? 0.5f : 5.0f};
            tresult r = query(form, 0, s, 1.0f, {1, -2, -5}, object, face);
            EXPECT_EQ(r.hit, 0) << object << " " << face;
            EXPECT_EQ(r.object, object);
            EXPECT_EQ(r.face, face);
            // With nothing tested a cylinder keeps the end it was given, while a sphere hands back
            // its own centre.
            EXPECT_EQ(r.end[2], form >= spheresrc ? 0.5f : -5.0f);
            EXPECT_EQ(ptr_teng3dcol3dinfo.type, -1);
        }
}

// dst reads the points of the last transform and the transformed sphere:
// with the camera moved the scene lies elsewhere for dst alone.
TEST_F(ZuCollisionTest, DstReadsTheTransformedScene)
{
    quad(1);
    // Moved by minus the camera, the quad's point (1, 2, 0) lies at (-99, 2, 50) for dst, and the
    // queries below aim there.
    ready({100, 0, -50});
    EXPECT_EQ(query(cylindersrc, 0, {1, 2, 5}, 0.0f, {1, 2, -5}).hit, 1);
    EXPECT_EQ(query(cylinderdst, 0, {1, 2, 5}, 0.0f, {1, 2, -5}).hit, 0);
    tresult r = query(cylinderdst, 0, {-99, 2, 55}, 0.0f, {-99, 2, 45});
    EXPECT_EQ(r.hit, 1);
    EXPECT_EQ(std::vector<float>(r.end, r.end + 3), std::vector<float>({-99, 2, 50}));
    // The dst form keeps its radius of 0.5, so a centre 0.25 in front of the plane at z 50 is
    // pushed to 50.5.
    tresult s = query(spheredst, 0, {-99, 2, 50.25f}, 0.5f, {0, 0, 0});
    EXPECT_EQ(s.hit, 1);
    EXPECT_NEAR(s.end[2], 50.5f, 1e-5);
    EXPECT_EQ(query(spheresrc, 0, {-99, 2, 50.25f}, 0.5f, {0, 0, 0}).hit, 0);
}

// The profiler counts one query, its triangles and those without a hit.
TEST_F(ZuCollisionTest, ProfilerCounts)
{
    quad(1);
    ready();
    zu_profile_install();
    zu_profile_enable();
    // The counters are set to 0 after enabling, so the counts below belong to the one query alone.
    for (int e : {ZU_PROFILE_NBCOLLISION, ZU_PROFILE_NBCOLPRIMITIVE, ZU_PROFILE_NBCOLFAILED})
        zu_profile_setelementcount(e, 0);
    EXPECT_EQ(query(cylindersrc, 0, {1, 2, 5}, 0.0f, {1, 2, -5}).hit, 1);
    EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_NBCOLLISION].value, 1);
    // The quad is tested as its two fan triangles. The movement at x 1, y 2 lies on one side of
    // the diagonal, so one triangle is hit and the other is the one counted as failed.
    EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_NBCOLPRIMITIVE].value, 2);
    EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_NBCOLFAILED].value, 1);
    EXPECT_EQ(ptr_tprofile.element[ZU_PROFILE_COLLISION].flags & 1, 0) << "the timing ended";
    zu_profile_uninstall();
}

// Visitors called outside a query find no state to write through.
TEST_F(ZuCollisionTest, VisitorsOutsideAQueryDoNothing)
{
    zu_tobj3d *o = quad(1);
    ready();
    // A complete query runs first, so that the direct calls below would meet whatever it left
    // behind.
    query(cylindersrc, 0, {1, 2, 5}, 0.0f, {1, 2, -5});
    EXPECT_EQ(zu_scn3d_testcol3dcylindersrccbk(0, 0, 0, -1, -1, -1, -1, &o->face[0], nullptr), 0);
    EXPECT_EQ(zu_scn3d_testcol3dspheresrccbk(0, 0, 0, 1, 1, 1, 1, nullptr, nullptr), -1);
    EXPECT_EQ(zu_scn3d_portaltestcol3dcylindersrccbk(0, 0, 0, -1, -1, -1, -1, o, nullptr), 0);
    EXPECT_EQ(zu_scn3d_portaltestcol3dspheresrccbk(0, 0, 0, -1, -1, -1, -1, o, nullptr), 0);
}

// Scripts ------------------------------------------------------------------------------

class ZuCollisionScriptTest : public ZuScriptCallTest {
  protected:
    // Each script register n takes three slots of the variable array, the integer in slot 3n and
    // the float in the next. The float's bits are copied as they are, without conversion to an
    // integer.
    void setfloat(int n, float v) { std::memcpy(&ptr_twexcontainer.variable[3 * n + 1].value, &v, 4); }
    void setint(int n, int v) { ptr_twexcontainer.variable[3 * n].value = (uint32_t)v; }
    int ireg(int n) { return (int)zu_testregistervalue(3 * n); }
};

// The end point, object, face and normal come back into the script's
// variables; a null scene is reported with this module's file.
TEST_F(ZuCollisionScriptTest, OutArgumentsAndNullScene)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "quad", 0, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    for (auto p : {std::array<float, 3>{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}})
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    zu_testobj3d::addface(o, {0, 1, 2, 3});
    zu_obj3d_makesphere(o);
    zu_obj3d_makepointer(o, scene);
    zu_scn3d_transform3d(scene);
    for (const char *operation : {"zu_scn3d_testcol3dcylindersrc", "zu_scn3d_testcol3dcylinderdst"}) {
        // Registers 4 to 6 hold the end that the query shortens, and 7 and 8 the object and face,
        // where -1 asks for the whole scene. They are set again for each operation, since the
        // previous run wrote its answer into them.
        setfloat(4, 1), setfloat(5, 2), setfloat(6, -5), setint(7, -1), setint(8, -1);
        setfloat(9, 0), setfloat(10, 0), setfloat(11, 0);
        zu_testrun("collide", operation,
                   {zu_testpointer(scene), zu_testint(0), zu_testfloat(1), zu_testfloat(2), zu_testfloat(5),
                    zu_testfloat(0.5f), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6),
                    zu_testregister('d', 7), zu_testregister('d', 8), zu_testregister('f', 9), zu_testregister('f', 10),
                    zu_testregister('f', 11)},
                   zu_wextools_ginstall);
        EXPECT_EQ(zu_wex_getvariabledresult(), 1) << operation;
        // The quad is at z 0 and the radius is 0.5, so the movement from z 5 stops at z 0.5.
        EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({1, 2, 0.5f})) << operation;
        EXPECT_EQ(ireg(7), 0);
        EXPECT_EQ(ireg(8), 0);
        EXPECT_EQ(std::vector<float>({freg(9), freg(10), freg(11)}), std::vector<float>({0, 0, 1})) << operation;
    }
    for (const char *operation : {"zu_scn3d_testcol3dspheresrc", "zu_scn3d_testcol3dspheredst"}) {
        // The earlier run left object 0 and face 0 here, which would narrow the next query to that
        // face. The end registers need no reset, as a sphere starts from its centre at z 0.25 and
        // writes them.
        setint(7, -1), setint(8, -1);
        zu_testrun("collide", operation,
                   {zu_testpointer(scene), zu_testint(0), zu_testfloat(1), zu_testfloat(2), zu_testfloat(0.25f),
                    zu_testfloat(1), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6),
                    zu_testregister('d', 7), zu_testregister('d', 8), zu_testregister('f', 9), zu_testregister('f', 10),
                    zu_testregister('f', 11)},
                   zu_wextools_ginstall);
        EXPECT_EQ(zu_wex_getvariabledresult(), 1) << operation;
        EXPECT_EQ(std::vector<float>({freg(4), freg(5), freg(6)}), std::vector<float>({1, 2, 1})) << operation;
    }
    for (const char *operation : {"zu_scn3d_testcol3dcylindersrc", "zu_scn3d_testcol3dcylinderdst",
                                  "zu_scn3d_testcol3dspheresrc", "zu_scn3d_testcol3dspheredst"}) {
        // A marker line: finding it first among the last six console lines shows that the error
        // report took exactly five.
        zu_winbox_printconsol("-");
        zu_testrun("collide", operation,
                   {zu_testpointer(nullptr), zu_testint(0), zu_testfloat(1), zu_testfloat(2), zu_testfloat(0.25f),
                    zu_testfloat(1), zu_testregister('f', 4), zu_testregister('f', 5), zu_testregister('f', 6),
                    zu_testregister('d', 7), zu_testregister('d', 8), zu_testregister('f', 9), zu_testregister('f', 10),
                    zu_testregister('f', 11)},
                   zu_wextools_ginstall);
        EXPECT_EQ(zu_wex_getvariabledresult(), 0) << operation;
        auto lines = zu_test_consollines(6);
        EXPECT_EQ(lines[0], "-") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_scn3d\"") << operation;
    }
    zu_scn3d_free(scene);
}

} // namespace
