// Normals and smooth lighting: point and morph normals of a flat quad and
// their fallbacks, a cube corner under flat and smooth lighting, face
// normals, and baked colours smoothed across two objects in scene order.
#include "zu_test.h"
#include "zu_testobj3d.h"

#include <cmath>
#include <random>
#include <string>

namespace {

using namespace zu_testobj3d;

class Obj3dNormalTest : public ZuObj3dTest {};

struct tvec {
    float x, y, z;
};

// Each component is compared on its own within 1e-5, which leaves room for single-precision
// rounding of a unit vector. The text in what tells the calls apart, because a failure is reported
// at the lines in here.
void expectnear(tvec got, tvec want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Normals are stored three floats to a point, so point 4 starts at float 12. The caller keeps p
// below nbnormal.
tvec normalsrc(zu_tobj3d *o, int p) { return {o->normal[3 * p], o->normal[3 * p + 1], o->normal[3 * p + 2]}; }

// The corners of a face lie side by side in pointface from its firstpoint on. The result refers to
// the object's own entry, which is how setcolor writes through it.
tobj3dpointface &corner(zu_tobj3d *o, int face, int c) { return o->pointface[o->face[face].firstpoint + c]; }

// Byte 0 is the level and bytes 1 to 3 are the colour. The cast keeps only the low byte, so
// callers pass 0 to 255.
void setcolor(zu_tobj3d *o, int face, int c, std::array<int, 4> color)
{
    for (int b = 0; b < 4; b++)
        corner(o, face, c).color[b] = (uint8_t)color[(size_t)b];
}

std::array<int, 4> cornercolor(zu_tobj3d *o, int face, int c)
{
    const uint8_t *b = corner(o, face, c).color;
    return {b[0], b[1], b[2], b[3]};
}

tvec cornernormal(zu_tobj3d *o, int face, int corner)
{
    // No unit normal has a component of 9, so a call that writes nothing back fails the comparison
    // instead of passing on leftover values.
    tvec v = {9.0f, 9.0f, 9.0f};
    zu_obj3d_getnormalfacepoint(o, face, corner, &v.x, &v.y, &v.z);
    return v;
}

tvec facenormal(zu_tobj3d *o, int face)
{
    tvec v = {9.0f, 9.0f, 9.0f};
    zu_obj3d_getnormalface(o, face, &v.x, &v.y, &v.z);
    return v;
}

// The components of unit vectors with two and with three equal parts, 1 / sqrt(2) and 1 / sqrt(3).
const float r2 = 0.70710678f, r3 = 0.57735027f;

TEST_F(Obj3dNormalTest, FlatQuadGivesEveryPointItsPlanesNormal)
{
    // A quad in the plane x = z, wound so that its normal is (-1, 0, 1) / r2,
    // and a point no face uses.
    zu_tobj3d *o = newobject(4.0f, 5.0f, 6.0f);
    // The first two edges are (2, 0, 2) and (0, 3, 0). Their cross product is (-6, 0, 6), which
    // has the direction (-1, 0, 1).
    const float q[5][3] = {{0, 0, 0}, {2, 0, 2}, {2, 3, 2}, {0, 5, 0}, {7, 7, 7}};
    for (auto &p : q)
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
    addface(o, {0, 1, 2, 3});
    // One morph frame: the quad laid flat in z = 0; the unused point stays.
    setmorph(o, {{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 5, 0}, {7, 7, 7}}});
    // One call fills both arrays: five point normals, the unused point counted, and five morph
    // normals for each frame, of which there is one here.
    zu_obj3d_makenormpts(o);
    ASSERT_EQ(o->nbnormal, 5);
    ASSERT_EQ(o->nbmorphnormal, 5);
    for (int p = 0; p < 4; p++) {
        SCOPED_TRACE(p);
        expectnear(normalsrc(o, p), {-r2, 0.0f, r2}, "point normal");
        const float *m = &o->morphnormal[3 * p];
        expectnear({m[0], m[1], m[2]}, {0.0f, 0.0f, 1.0f}, "morph normal");
    }
    // A point without a face has no normals to add up and gets a fixed vertical one. The stored
    // and the morph fallback differ in sign and in digits, so both are compared exactly.
    tvec unused = normalsrc(o, 4);
    EXPECT_EQ(unused.y, -0.999999f);
    EXPECT_EQ(unused.x + unused.z, 0.0f);
    EXPECT_EQ(o->morphnormal[3 * 4 + 1], 0.9999f);
    // With normals, the corner normal is the stored one.
    expectnear(cornernormal(o, 0, 2), {-r2, 0.0f, r2}, "stored");
    // Deleting the normals also drops the camera buffer, and from here on corner normals have to
    // be worked out from the face's points.
    zu_obj3d_deletenormpts(o);
    EXPECT_EQ(o->nbnormal, 0);
    EXPECT_EQ(o->nbmorphnormal, 0);
    EXPECT_FALSE(o->cameranormals);
    // Without them it is made from the face, the first corner included.
    expectnear(cornernormal(o, 0, 0), {-r2, 0.0f, r2}, "made");
    expectnear(facenormal(o, 0), {-r2, 0.0f, r2}, "face");
}

// The cube of 8 shared points, wound so that every side faces inwards.
zu_tobj3d *cube(ZuObj3dTest &t)
{
    zu_tobj3d *o = t.newobject(0.0f, 0.0f, 0.0f);
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so point 5
    // is (1, 0, 1).
    for (int i = 0; i < 8; i++)
        zu_obj3d_insertpoint(o, (float)(i & 1), (float)(i >> 1 & 1), (float)(i >> 2 & 1));
    addface(o, {0, 1, 3, 2}); // z = 0, normal +z
    addface(o, {0, 2, 6, 4}); // x = 0, normal +x
    addface(o, {0, 4, 5, 1}); // y = 0, normal +y
    addface(o, {4, 6, 7, 5}); // z = 1, normal -z
    addface(o, {1, 5, 7, 3}); // x = 1, normal -x
    addface(o, {2, 3, 7, 6}); // y = 1, normal -y
    return o;
}

TEST_F(Obj3dNormalTest, CubeCornerIsItsFacesNormalFlatAndTheAverageSmooth)
{
    zu_tobj3d *o = cube(*this);
    // Listed in the order in which cube adds its faces, so the face number is the index.
    const tvec side[6] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}};
    // Smooth: each face counts once per fan triangle holding the corner,
    // which in a quad is 2, 1, 2, 1 from its first corner on.
    auto smooth = [&](int p) {
        tvec s = {0, 0, 0};
        for (int f = 0; f < 6; f++)
            for (int c = 0; c < 4; c++)
                if (corner(o, f, c).point == p) {
                    // The fan triangles of a quad are 0 1 2 and 0 2 3, so corners 0 and 2 lie in
                    // both. Point 3 is corner 2 of face 0, corner 3 of face 4 and corner 1 of face
                    // 5, which sums to (-1, -1, 2) before scaling.
                    float k = c % 2 == 0 ? 2.0f : 1.0f;
                    s.x += k * side[f].x, s.y += k * side[f].y, s.z += k * side[f].z;
                }
        float l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        return tvec{s.x / l, s.y / l, s.z / l};
    };
    tvec first = smooth(0);
    expectnear(first, {r3, r3, r3}, "point 0 is the first corner of three sides");
    struct tcase {
        int face, corner;
    } cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 2}, {5, 1}, {4, 1}};
    // No point normals are made for this cube, so each call works from the faces and the object's
    // flags decide between flat and smooth.
    for (const tcase &t : cases) {
        SCOPED_TRACE(::testing::Message() << "face " << t.face << " corner " << t.corner);
        o->flags = ZU_OBJ3D_LOD; // outside the smooth mask
        expectnear(cornernormal(o, t.face, t.corner), side[t.face], "flat");
        expectnear(facenormal(o, t.face), side[t.face], "face");
        o->flags = ZU_OBJ3D_SMOOTHLIGHT;
        expectnear(cornernormal(o, t.face, t.corner), smooth(corner(o, t.face, t.corner).point), "smooth");
    }
    // Indices just past the end give a zero corner normal, while a face normal asked for face -1
    // gives the downward fallback. Both differ from the nines put in beforehand, so the functions
    // do write their result.
    o->flags = 0;
    expectnear(cornernormal(o, 0, 4), {0, 0, 0}, "corner past the face");
    expectnear(cornernormal(o, 6, 0), {0, 0, 0}, "face past the object");
    expectnear(facenormal(o, -1), {0.0f, -0.9999f, 0.0f}, "face -1");
}

TEST_F(Obj3dNormalTest, DegenerateFaceFallsBackDownwards)
{
    // Three points on the x axis span no area, so their cross product is zero and cannot be scaled
    // to length 1.
    zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; i++)
        zu_obj3d_insertpoint(o, (float)i, 0.0f, 0.0f);
    zu_obj3d_insertface(o, 0, 1, 2);
    // Asked before any normals are made, this takes the path through the face, whose fallback is
    // -0.9999. The stored normal made below falls back to -0.999999 instead.
    tvec c = cornernormal(o, 0, 0);
    EXPECT_EQ(c.y, -0.9999f);
    zu_obj3d_makenormpts(o);
    EXPECT_EQ(normalsrc(o, 1).y, -0.999999f);
}

// Two objects of one triangle each, whose first corners coincide.
struct tpair {
    int a, b;
};

// Builds and smooths the pair. The first corners meet at scene (5, 0, 0), and the second corners
// are 10 apart, far beyond the welding size of 1. The spheres are made after the points, since
// smoothing uses them to find overlapping objects. Object 0 is smoothed first, so object 1 already
// sees its new colour.
void smoothpair(ZuObj3dTest &t, int groupa, int groupb, uint32_t flags)
{
    ptr_teng3d.weldingsize = 1.0f;
    for (int k = 0; k < 2; k++) {
        zu_tobj3d *o = t.newobject(10.0f * (float)k, 0.0f, 0.0f);
        zu_obj3d_insertpoint(o, 5.0f - 10.0f * (float)k, 0.0f, 0.0f); // scene (5, 0, 0)
        zu_obj3d_insertpoint(o, 0.0f, 4.0f, 0.0f);
        zu_obj3d_insertpoint(o, 0.0f, 0.0f, 4.0f);
        zu_obj3d_insertface(o, 0, 1, 2);
        zu_obj3d_makesphere(o);
        o->flags = flags;
    }
    zu_tobj3d *a = t.object(0), *b = t.object(1);
    a->face[0].smoothgroup = (uint16_t)groupa;
    b->face[0].smoothgroup = (uint16_t)groupb;
    setcolor(a, 0, 0, {7, 100, 0, 0});
    setcolor(b, 0, 0, {9, 200, 50, 0});
    setcolor(a, 0, 1, {1, 10, 20, 30});
    zu_obj3d_smoothlight(t.scene, a);
    zu_obj3d_smoothlight(t.scene, b);
}

TEST_F(Obj3dNormalTest, SmoothLightAveragesFirstAndCopiesAfterInSceneOrder)
{
    // Groups 1 and 3 differ but share bit 1, which is enough. The averages are (100 + 200) / 2 =
    // 150 and (0 + 50) / 2 = 25.
    smoothpair(*this, 1, 3, ZU_OBJ3D_SMOOTHLIGHT);
    // The earlier object's corner takes the average and keeps its level;
    // the later one copies all four bytes.
    EXPECT_EQ(cornercolor(object(0), 0, 0), (std::array<int, 4>{7, 150, 25, 0}));
    EXPECT_EQ(cornercolor(object(1), 0, 0), (std::array<int, 4>{7, 150, 25, 0}));
    // This corner has no other within the welding size, so it is averaged with nothing and stays
    // as it was.
    EXPECT_EQ(cornercolor(object(0), 0, 1), (std::array<int, 4>{1, 10, 20, 30}));
}

TEST_F(Obj3dNormalTest, SmoothLightLeavesCornersAloneWithoutACommonGroupOrFlag)
{
    // Groups 1 and 2 have no bit in common. In the second case the groups match, but the flag is
    // outside the smooth mask.
    struct tcase {
        int groupa, groupb;
        uint32_t flags;
    } cases[] = {{1, 2, ZU_OBJ3D_SMOOTHLIGHT}, {1, 1, ZU_OBJ3D_LOD}};
    for (const tcase &t : cases) {
        SCOPED_TRACE(::testing::Message() << t.groupa << " " << t.groupb << " " << t.flags);
        smoothpair(*this, t.groupa, t.groupb, t.flags);
        EXPECT_EQ(cornercolor(object(0), 0, 0), (std::array<int, 4>{7, 100, 0, 0}));
        EXPECT_EQ(cornercolor(object(1), 0, 0), (std::array<int, 4>{9, 200, 50, 0}));
        // A new scene for each case, so that object(0) and object(1) are again the pair just
        // built.
        freescene();
        makescene();
    }
}

TEST_F(Obj3dNormalTest, SmoothLightWithinOneObjectAndOutsideTheScene)
{
    // The welding size is below the cube's edge of 1, so only corners on the same point are
    // joined.
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = cube(*this);
    zu_obj3d_makesphere(o);
    o->flags = ZU_OBJ3D_SIMPLELIGHT;
    // Point 0 is corner 0 of faces 0, 1 and 2.
    setcolor(o, 0, 0, {0, 30, 0, 3});
    setcolor(o, 1, 0, {0, 60, 0, 4});
    setcolor(o, 2, 0, {0, 91, 0, 5});
    // A copy that is no cell of the scene changes nothing.
    zu_tobj3d copy = *o;
    zu_obj3d_smoothlight(scene, &copy);
    EXPECT_EQ(cornercolor(o, 0, 0), (std::array<int, 4>{0, 30, 0, 3}));
    // Face 0 comes first and takes the averages (30 + 60 + 91) / 3 = 60, rounded down, and (3 + 4
    // + 5) / 3 = 4. Faces 1 and 2 then copy them.
    zu_obj3d_smoothlight(scene, o);
    for (int f = 0; f < 3; f++)
        EXPECT_EQ(cornercolor(o, f, 0), (std::array<int, 4>{0, 60, 0, 4})) << f;
    // Without a scene or without an object the call only has to return.
    zu_obj3d_smoothlight(nullptr, o);
    zu_obj3d_smoothlight(scene, nullptr);
}

// Smoothing over seeded scenes against the description's loops run on a
// copy of the colours: for each corner every corner of every overlapping
// object is looked at in scene order.
TEST_F(Obj3dNormalTest, SmoothLightMatchesTheSceneOrderLoops)
{
    for (unsigned seed = 1; seed <= 10; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        ptr_teng3d.weldingsize = 0.6f;
        int nobj = 2 + pick(3);
        for (int k = 0; k < nobj; k++) {
            zu_tobj3d *o = newobject((float)pick(3), 0.0f, (float)pick(2));
            // Points fall on a half-unit grid in scene space, so the position is taken off to make
            // them local. At a welding size of 0.6, neighbours along one axis join (0.25 < 0.36)
            // and diagonal ones do not (0.5 > 0.36).
            for (int i = 0; i < 30; i++)
                zu_obj3d_insertpoint(o, 0.5f * (float)pick(6) - o->pos[0], 0.5f * (float)pick(6),
                                     0.5f * (float)pick(3) - o->pos[2]);
            for (int f = 0; f < 25; f++) {
                std::vector<int> c;
                for (int n = 3 + pick(2); n > 0; n--)
                    c.push_back(pick(30));
                addface(o, c);
                // Groups 1 to 3: 1 and 2 never meet, 3 meets both.
                o->face[f].smoothgroup = (uint16_t)(1 + pick(3));
                for (int j = 0; j < o->face[f].nbpoint; j++)
                    setcolor(o, f, j, {pick(256), pick(256), pick(256), pick(256)});
            }
            zu_obj3d_makesphere(o);
            // About one object in four is not smoothed itself, yet its corners still count for the
            // others, because the loops below test the flag of oa only.
            o->flags = pick(4) == 0 ? ZU_OBJ3D_LOD : ZU_OBJ3D_SMOOTHLIGHT;
        }
        // The colours, object by object, corner by corner in face order.
        std::vector<std::vector<std::array<int, 4>>> want((size_t)nobj);
        auto index = [&](int k, int l, int m) { return (size_t)(object(k)->face[l].firstpoint + m); };
        for (int k = 0; k < nobj; k++)
            for (int c = 0; c < object(k)->nbpointface; c++) {
                const uint8_t *b = object(k)->pointface[c].color;
                want[(size_t)k].push_back({b[0], b[1], b[2], b[3]});
            }
        auto scenepos = [&](int k, int l, int m, float *p) {
            zu_tobj3d *o = object(k);
            int q = o->pointface[o->face[l].firstpoint + m].point;
            for (int a = 0; a < 3; a++)
                p[a] = o->point[3 * q + a] + o->pos[a];
        };
        float w2 = 0.6f * 0.6f;
        for (int a = 0; a < nobj; a++) {
            zu_tobj3d *oa = object(a);
            if ((oa->flags & ZU_OBJ3D_SMOOTHMASK) == 0) continue;
            for (int i = 0; i < oa->nbface; i++)
                for (int j = 0; j < oa->face[i].nbpoint; j++) {
                    // A reference, so each result is stored at once and the corners after it read
                    // the new colour, not the original one.
                    std::array<int, 4> &cj = want[(size_t)a][index(a, i, j)];
                    float P[3];
                    scenepos(a, i, j, P);
                    unsigned sr = (unsigned)cj[1], sg = (unsigned)cj[2], sb = (unsigned)cj[3], f = 1;
                    bool copied = false;
                    for (int k = 0; k < nobj && !copied; k++) {
                        zu_tobj3d *ok = object(k);
                        float d[3], r = oa->sphere + ok->sphere;
                        for (int x = 0; x < 3; x++)
                            d[x] = ok->pos[x] + ok->spherepos[x] - oa->pos[x] - oa->spherepos[x];
                        // Centres are compared in scene space, and the comparison is strict, so
                        // spheres that only touch do not overlap.
                        if (!(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r * r)) continue;
                        for (int l = 0; l < ok->nbface && !copied; l++)
                            for (int m = 0; m < ok->face[l].nbpoint && !copied; m++) {
                                if (k == a && l == i && m == j) continue;
                                if ((ok->face[l].smoothgroup & oa->face[i].smoothgroup) == 0) continue;
                                float Q[3];
                                scenepos(k, l, m, Q);
                                float dx = Q[0] - P[0], dy = Q[1] - P[1], dz = Q[2] - P[2];
                                if (!(dx * dx + dy * dy + dz * dz < w2)) continue;
                                const std::array<int, 4> &cm = want[(size_t)k][index(k, l, m)];
                                // A corner earlier in scene order is finished, so its colour is
                                // copied whole, level included, and the search ends. Earlier
                                // corners are also met before later ones, so nothing has been
                                // summed by then.
                                if (k < a || (k == a && (l < i || (l == i && m < j)))) {
                                    cj = cm;
                                    copied = true;
                                } else {
                                    sr += (unsigned)cm[1], sg += (unsigned)cm[2], sb += (unsigned)cm[3], f++;
                                }
                            }
                    }
                    // Integer division rounds down and the corner's own level stays. With no
                    // partner f is 1 and the colour is unchanged.
                    if (!copied) cj = {cj[0], (int)(sr / f), (int)(sg / f), (int)(sb / f)};
                }
        }
        // The objects go in scene order, as in the loops above; another order would change which
        // corners average and which copy.
        for (int k = 0; k < nobj; k++)
            zu_obj3d_smoothlight(scene, object(k));
        for (int k = 0; k < nobj; k++)
            for (int c = 0; c < object(k)->nbpointface; c++) {
                const uint8_t *b = object(k)->pointface[c].color;
                ASSERT_EQ((std::array<int, 4>{b[0], b[1], b[2], b[3]}), want[(size_t)k][(size_t)c])
                    << "object " << k << " corner " << c;
            }
        freescene();
        makescene();
    }
}

} // namespace
