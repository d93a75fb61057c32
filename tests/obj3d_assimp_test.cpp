// Real meshes: models of Debian's assimp-testmodels, every corner on a
// point of its own or shared as the file has it, are welded and checked
// against the all-pairs oracle, then get point normals that are checked
// against the fan-triangle average taken in double.
#include "zu_test.h"
#include "zu_testassimp.h"
#include "zu_testobj3d.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace zu_testobj3d;

class Obj3dAssimpTest : public ZuObj3dTest {};

// The fan-triangle average of every point's normal, in double: each
// corner on the point adds the unit normals of the fan triangles that hold
// it. Points whose average is short (normals that nearly cancel) come back
// as zero and are not compared.
std::vector<std::array<double, 3>> fanaverage(zu_tobj3d *o)
{
    std::vector<std::array<double, 3>> sum((size_t)o->nbpoint, {0.0, 0.0, 0.0});
    std::vector<int> count((size_t)o->nbpoint, 0);
    for (int f = 0; f < o->nbface; f++) {
        int n = o->face[f].nbpoint;
        auto pos = [&](int c) {
            int p = o->pointface[o->face[f].firstpoint + c].point;
            return std::array<double, 3>{(double)o->point[3 * p] + o->pos[0], (double)o->point[3 * p + 1] + o->pos[1],
                                         (double)o->point[3 * p + 2] + o->pos[2]};
        };
        for (int k = 2; k < n; k++) {
            std::array<double, 3> a = pos(0), b = pos(k - 1), c = pos(k);
            double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            double t[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            double l = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            if (l > 0.0)
                for (double &x : t)
                    x /= l;
            // Triangle k holds corners 0, k - 1 and k.
            for (int corner : {0, k - 1, k}) {
                int p = o->pointface[o->face[f].firstpoint + corner].point;
                for (int i = 0; i < 3; i++)
                    sum[(size_t)p][(size_t)i] += t[i];
                count[(size_t)p]++;
            }
        }
    }
    for (int p = 0; p < o->nbpoint; p++) {
        auto &s = sum[(size_t)p];
        int j = std::max(count[(size_t)p], 1);
        for (double &x : s)
            x /= j;
        double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (double &x : s)
            x = l > 0.25 ? x / l : 0.0;
    }
    return sum;
}

// After a planar map, each face's coordinates follow its corners one texel
// per scene unit on the plane facing its normal: between two corners of a
// face, u and v differ as the two scene coordinates of the face's axis
// pair do, give or take the one unit a corner across a cell border is
// pulled back. After a box map every coordinate lies in 0..255.
void checkfacemaps(zu_tobj3d *o)
{
    auto position = [o](const tobj3dpointface &c, int a) { return (double)o->point[3 * c.point + a] + o->pos[a]; };
    ASSERT_EQ(zu_obj3d_facemap(o, -1), 0);
    for (int f = 0; f < o->nbface; f++) {
        const tobj3dface &face = o->face[f];
        const tobj3dpointface *c = &o->pointface[face.firstpoint];
        double n[3], e1[3], e2[3];
        for (int a = 0; a < 3; a++)
            e1[a] = position(c[1], a) - position(c[0], a), e2[a] = position(c[2], a) - position(c[1], a);
        n[0] = std::fabs(e1[1] * e2[2] - e1[2] * e2[1]);
        n[1] = std::fabs(e1[2] * e2[0] - e1[0] * e2[2]);
        n[2] = std::fabs(e1[0] * e2[1] - e1[1] * e2[0]);
        // The pair by dominant axis: x gives (z, y), y gives (x, z), z gives (x, y).
        int ua = 0, va = 1;
        if (n[0] >= n[1] && n[0] >= n[2])
            ua = 2, va = 1;
        else if (n[1] >= n[2])
            ua = 0, va = 2;
        for (int k = 1; k < face.nbpoint; k++)
            for (int ch = 0; ch < 4; ch++) {
                ASSERT_TRUE(std::isfinite(c[k].u[ch]) && std::isfinite(c[k].v[ch])) << "face " << f;
                EXPECT_EQ(c[k].u[ch], c[k].u[0]);
                EXPECT_EQ(c[k].v[ch], c[k].v[0]);
                double du = c[k].u[ch] - c[0].u[ch], dv = c[k].v[ch] - c[0].v[ch];
                EXPECT_NEAR(du, position(c[k], ua) - position(c[0], ua), 2.01) << "face " << f << " corner " << k;
                EXPECT_NEAR(dv, position(c[k], va) - position(c[0], va), 2.01) << "face " << f << " corner " << k;
            }
    }
    // The box map scales by 255 / extent in float: the far side may land a
    // rounding step past 255.
    ASSERT_EQ(zu_obj3d_cubemap(o, 1), 0);
    for (int i = 0; i < o->nbpointface; i++) {
        EXPECT_GE(o->pointface[i].u[1], 0.0f);
        EXPECT_LE(o->pointface[i].u[1], 255.001f);
        EXPECT_GE(o->pointface[i].v[1], 0.0f);
        EXPECT_LE(o->pointface[i].v[1], 255.001f);
    }
}

TEST_F(Obj3dAssimpTest, RealMeshesWeldToTheOracleAndGetTheirNormalsAndFaceMaps)
{
    // Relative welding sizes: exact duplicates only, one that also joins
    // nearby points and so collapses small faces, and one that collapses
    // the whole mesh.
    struct tcase {
        const char *model;
        float relative;
    } cases[] = {
        {"STL/Spider_binary.stl", 1e-6f},
        {"STL/Spider_binary.stl", 0.01f},
        {"STL/sphereWithHole.stl", 1e-6f},
        {"STL/sphereWithHole.stl", 0.08f},
        {"STL/Wuson.stl", 0.004f},
        {"OFF/Cube.off", 1e-6f},
        {"PLY/cube.ply", 1.5f},
        {"OBJ/spider.obj", 0.01f},
    };
    for (const tcase &t : cases) {
        SCOPED_TRACE(::testing::Message() << t.model << " at " << t.relative);
        zu_testassimp::tmesh m = zu_testassimp::read(t.model);
        ASSERT_TRUE(m.loaded);
        ASSERT_FALSE(m.face.empty());
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < m.point.size(); i++) {
            lo[i % 3] = std::min(lo[i % 3], m.point[i]);
            hi[i % 3] = std::max(hi[i % 3], m.point[i]);
        }
        float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        float w = std::min(extent * t.relative, 256.0f);
        ptr_teng3d.weldingsize = w;

        zu_tobj3d *o = newobject(1.0f, -2.0f, 3.0f);
        std::vector<std::array<float, 3>> points;
        for (size_t i = 0; i + 2 < m.point.size(); i += 3) {
            zu_obj3d_insertpoint(o, m.point[i], m.point[i + 1], m.point[i + 2]);
            points.push_back({m.point[i], m.point[i + 1], m.point[i + 2]});
        }
        std::vector<std::vector<std::array<int, 2>>> faces;
        int tag = 1;
        for (const std::vector<int> &f : m.face) {
            addface(o, f);
            faces.emplace_back();
            for (size_t c = 0; c < f.size(); c++) {
                o->pointface[o->face[o->nbface - 1].firstpoint + (int)c].u[0] = (float)tag;
                faces.back().push_back({f[c], tag++});
            }
        }
        zu_obj3d_makenormpts(o);
        toracle want = weldoracle(points, faces, w);
        zu_obj3d_weld(o);
        checkwelded(o, w);
        EXPECT_EQ(o->nbpoint, want.points);
        ASSERT_EQ(o->nbface, (int)want.faces.size());
        EXPECT_EQ(facepositions(o), want.faces);
        EXPECT_EQ(facetags(o), want.tags);

        // The weld rebuilt the normals it had (none when no point is left):
        // one unit normal per point, the fan average wherever that is well
        // defined.
        ASSERT_EQ(o->nbnormal, o->nbpoint);
        std::vector<std::array<double, 3>> avg = fanaverage(o);
        int compared = 0;
        for (int p = 0; p < o->nbpoint; p++) {
            const float *n = &o->normal[3 * p];
            float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            ASSERT_NEAR(l, 1.0f, 1e-4f) << "point " << p;
            if (avg[(size_t)p][0] == 0.0 && avg[(size_t)p][1] == 0.0 && avg[(size_t)p][2] == 0.0) continue;
            compared++;
            for (int a = 0; a < 3; a++)
                ASSERT_NEAR(n[a], avg[(size_t)p][(size_t)a], 2e-3) << "point " << p;
        }
        if (o->nbpoint > 0) {
            EXPECT_GT(compared, o->nbpoint / 2);
            // The sphere was made again around what is left.
            EXPECT_GT(o->sphere, 0.0f);
            checkfacemaps(o);
        }
        freescene();
        makescene();
    }
}

} // namespace
