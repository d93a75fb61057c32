// Distances and projections against dense sampling and worked examples,
// the point kernels against a plain scalar loop, and the visibility and
// intersection tests.
#include "zu_test.h"

#include "zu_eng3d.h"
#include "zu_mem.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Eng3dGeometryTest = ZuDriverTest;

struct p3 {
    double x, y, z;
};

double dist(p3 a, p3 b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// t is not clamped: values outside 0..1 run past a or b, which the line sampling below depends on.
p3 lerp(p3 a, p3 b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)}; }

// Apart from rounding, a sampled minimum cannot lie below the true distance, and near the closest
// point its error grows with the square of the sample spacing, so fairly coarse steps still meet
// the tolerances.
TEST_F(Eng3dGeometryTest, DistancesAgainstDenseSampling)
{
    const struct {
        p3 p, a, b;
    } points[] = {
        {{0, 5, 0}, {-3, 0, 0}, {4, 1, 2}}, {{9, 9, 9}, {0, 0, 0}, {1, 2, 3}}, {{-2, 1, 7}, {3, 3, 3}, {3, 3, -8}}};
    // The three cases put the foot of the perpendicular inside the segment (t = 26/54, about
    // 0.48), beyond b (t = 54/14, about 3.86) and before a (t = -44/121, about -0.36). All three
    // lie within the -10..10 sampled for the line.
    for (const auto &c : points) {
        double best = 1e30;
        for (int i = 0; i <= 20000; i++)
            best = std::min(best, dist(c.p, lerp(c.a, c.b, i / 20000.0)));
        EXPECT_NEAR(zu_eng3d_getdistpointsegment(c.p.x, c.p.y, c.p.z, c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z), best,
                    1e-3);
        double line = 1e30; // the line reaches beyond the segment
        for (int i = -200000; i <= 200000; i++)
            line = std::min(line, dist(c.p, lerp(c.a, c.b, i / 20000.0)));
        EXPECT_NEAR(zu_eng3d_getdistpointline(c.p.x, c.p.y, c.p.z, c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z), line,
                    1e-3);
    }
    // Segment pairs whose nearest points lie inside both.
    const struct {
        p3 a1, a2, b1, b2;
    } pairs[] = {{{0, 0, 0}, {4, 0, 0}, {1, -2, 1}, {2, 3, 1}}, {{-1, -1, -1}, {2, 3, 1}, {2, -1, 0}, {-1, 2, 2}}};
    for (const auto &c : pairs) {
        double best = 1e30;
        for (int i = 0; i <= 1000; i++)
            for (int j = 0; j <= 1000; j++)
                best = std::min(best, dist(lerp(c.a1, c.a2, i / 1000.0), lerp(c.b1, c.b2, j / 1000.0)));
        float d = zu_eng3d_getdistsegment(c.a1.x, c.a1.y, c.a1.z, c.a2.x, c.a2.y, c.a2.z, c.b1.x, c.b1.y, c.b1.z,
                                          c.b2.x, c.b2.y, c.b2.z);
        EXPECT_NEAR(d, best, 2e-3);
        // The nearest points lie inside both segments, so the same minimum holds for the endless
        // lines; the first pair gives (1.4, 0, 0) and (1.4, 0, 1), distance 1.
        EXPECT_NEAR(zu_eng3d_getdistline(c.a1.x, c.a1.y, c.a1.z, c.a2.x, c.a2.y, c.a2.z, c.b1.x, c.b1.y, c.b1.z, c.b2.x,
                                         c.b2.y, c.b2.z),
                    best, 2e-3);
    }
}

TEST_F(Eng3dGeometryTest, DistanceWorkedExamples)
{
    EXPECT_EQ(zu_eng3d_getdistpoint(1, 2, 3, 4, 6, 3), 5.0f);
    EXPECT_EQ(zu_eng3d_getdistpointsegment(0, 5, 0, 0, 1, 0, 0, 1, 0), 4.0f);
    EXPECT_FLOAT_EQ(zu_eng3d_getdistsegment(0, 0, 0, 1, 0, 0, 3, 1, 0, 3, 2, 0), std::sqrt(5.0f));
    // Parallel lines: the distance of their first points.
    EXPECT_EQ(zu_eng3d_getdistline(0, 0, 0, 1, 0, 0, 5, 3, 0, 6, 3, 0), zu_eng3d_getdistpoint(0, 0, 0, 5, 3, 0));

    float p[3] = {5, 0, 0};
    // The point is rewritten in place and the parameter along the segment returned: 5 / 2 = 2.5 is
    // clamped to 1, which puts x at the end, 2.
    EXPECT_EQ(zu_eng3d_projectpointtosegment(&p[0], &p[1], &p[2], 0, 0, 0, 2, 0, 0), 1.0f);
    EXPECT_EQ(p[0], 2.0f);
    float q[3] = {5, 0, 0};
    // A segment of zero length has no parameter of its own; 0.5 is returned and the point moves
    // onto the shared end.
    EXPECT_EQ(zu_eng3d_projectpointtosegment(&q[0], &q[1], &q[2], 1, 1, 1, 1, 1, 1), 0.5f);
    EXPECT_EQ(q[0], 1.0f);

    float l[3] = {0, 0, 10};
    // The plane passes through (1, 2, 4) with normal (0, 0, 2). The line from the origin to z = 10
    // meets it at 4 / 10; the length of the normal must not matter.
    EXPECT_FLOAT_EQ(zu_eng3d_projectlinetoplane(0, 0, 0, &l[0], &l[1], &l[2], 1, 2, 4, 0, 0, 2), 0.4f);
    EXPECT_FLOAT_EQ(l[2], 4.0f);
    float m[3] = {0, 0, 10};
    // The line starts on the plane, so the true parameter is 0. A tiny positive number is expected
    // instead, which keeps this case apart from the 0 returned for a parallel line below.
    EXPECT_EQ(zu_eng3d_projectlinetoplane(0, 0, 4, &m[0], &m[1], &m[2], 1, 2, 4, 0, 0, 2), 0.00001f);
    float n[3] = {1, 0, 0};
    EXPECT_EQ(zu_eng3d_projectlinetoplane(0, 0, 0, &n[0], &n[1], &n[2], 1, 2, 4, 0, 0, 2), 0.0f);
    EXPECT_EQ(n[0], 1.0f);
    float o[3] = {3, 4, 9};
    zu_eng3d_projectpointtoplane(&o[0], &o[1], &o[2], 1, 2, 4, 0, 0, 2);
    EXPECT_FLOAT_EQ(o[0], 3);
    EXPECT_FLOAT_EQ(o[1], 4);
    EXPECT_FLOAT_EQ(o[2], 4);

    // Closest points of two skew lines: the joining vector is normal to both.
    float b[3] = {4, 0, 0}, f[3] = {2, 3, 1};
    // b and f go in as the second points of their lines and come out as the closest points. The
    // second line crosses y = 0 at t = 2/5, so x = 1 + 0.4 = 1.4.
    zu_eng3d_projectlinetoline(0, 0, 0, &b[0], &b[1], &b[2], 1, -2, 1, &f[0], &f[1], &f[2]);
    EXPECT_NEAR(b[0], 1.4, 1e-5);
    EXPECT_NEAR(f[2], 1.0, 1e-5);
    EXPECT_NEAR((f[0] - b[0]) * 4, 0.0, 1e-4);
    // Segments: where the chosen point is the end point, it stays.
    float b2[3] = {1, 0, 0}, f2[3] = {3, 2, 0};
    zu_eng3d_projectsegmenttosegment(0, 0, 0, &b2[0], &b2[1], &b2[2], 3, 1, 0, &f2[0], &f2[1], &f2[2]);
    EXPECT_EQ(b2[0], 1.0f); // a2 chosen: kept
    EXPECT_EQ(f2[0], 3.0f); // b1 chosen
    EXPECT_EQ(f2[1], 1.0f);
    float b3[3] = {2, 0, 0}, f3[3] = {2, 5, 0};
    zu_eng3d_projectsegmenttosegment(0, 0, 0, &b3[0], &b3[1], &b3[2], 0, 5, 0, &f3[0], &f3[1], &f3[2]);
    EXPECT_EQ(b3[0], 1.0f);
    EXPECT_EQ(f3[0], 1.0f);
    EXPECT_EQ(f3[1], 5.0f); // parallel: midpoints
}

// The kernels' arithmetic written out plainly, one point after the other.
void reference(int kind, std::vector<float> &src, std::vector<float> &cam, std::vector<float> &proj, const float *m,
               const zu_tdrivertransform &j, float g)
{
    // kind is the index into the kernels table below, so these masks and the order of the table
    // must change together. The fix kinds (2, 3, 5, 7) skip the matrix, the normal kinds (8, 9)
    // skip the translation, and only the first four project.
    bool rotate = kind != 2 && kind != 3 && kind != 5 && kind != 7;
    bool translate = kind < 8, blend = kind == 1 || kind == 3 || kind == 6 || kind == 7 || kind == 9,
         project = kind < 4;
    for (int i = 0; i < j.count; i++) {
        // The point is copied out before anything is written, since src and cam may be the same
        // vector.
        float x = src[3 * i], y = src[3 * i + 1], z = src[3 * i + 2], o[3] = {x, y, z};
        if (rotate) {
            // Float addition is not associative: the y product comes first here, and another order
            // could change the last bit and fail the bit comparison.
            o[0] = m[1] * y + m[0] * x + m[2] * z;
            o[1] = m[4] * y + m[3] * x + m[5] * z;
            o[2] = m[7] * y + m[6] * x + m[8] * z;
        }
        if (translate) o[0] += j.translationx, o[1] += j.translationy, o[2] += j.translationz;
        for (int k = 0; k < 3; k++) {
            // The old camera value is read before it is overwritten. When the arrays are aliased
            // that old value is the source point itself, so the blend runs from the untransformed
            // point to the transformed one.
            if (blend) o[k] = cam[3 * i + k] + j.blend * (o[k] - cam[3 * i + k]);
            cam[3 * i + k] = o[k];
        }
        if (project) {
            // Depths below 1 divide as if they were 1, which avoids a zero divisor or a flipped
            // sign; a NaN depth fails the comparison and also takes 1. The depth stored below
            // stays unclamped.
            float k = 1.0f / ((o[2] >= 1.0f ? o[2] : 1.0f) * g);
            proj[3 * i] = j.centrex + o[0] * k;
            proj[3 * i + 1] = j.centrey + o[1] * k;
            proj[3 * i + 2] = o[2];
        }
    }
}

typedef void (*tkernel)(zu_tdrivertransform *);
// Table order: 2d, blend 2d, 2d fix, blend 2d fix, 3d, 3d fix, blend 3d,
// blend 3d fix, norm, blend norm.
const tkernel kernels[10] = {zu_driver_rotatepts2d,         zu_driver_rotateblendpts2d,    zu_driver_rotatepts2dfix,
                             zu_driver_rotateblendpts2dfix, zu_driver_rotatepts3d,         zu_driver_rotatepts3dfix,
                             zu_driver_rotateblendpts3d,    zu_driver_rotateblendpts3dfix, zu_driver_rotatenorm3d,
                             zu_driver_rotateblendnorm3d};

TEST_F(Eng3dGeometryTest, KernelsEqualTheScalarLoopBitForBit)
{
    ptr_teng3d.genericfov = 0.0041666f;
    // Not a multiple of 4 or 8 (1037 = 8 * 129 + 5), so a kernel that works in groups of that size
    // must also get its leftover points right.
    const int n = 1037;
    // Engine memory, below 4 GiB like every array a job addresses.
    float *block = (float *)zu_mem_alloc(3 * n * 4 * 4);
    zu_teng3dmatrix *matrix = zu_eng3d_newmatrix();
    zu_eng3d_angletomatrixzxy(matrix, 321, -1234, 2345);
    matrix->cell[4] *= 1.5f;
    std::vector<float> src(3 * n), cam(3 * n), proj(3 * n);
    for (int i = 0; i < 3 * n; i++) {
        src[i] = (float)((i * 7919) % 2003) * 0.37f - 300.0f;
        cam[i] = (float)((i * 104729) % 977) * 0.11f - 40.0f;
    }
    for (int i = 0; i < n; i += 5)
        src[3 * i + 2] = 0.5f; // before the near plane
    for (int kind = 0; kind < 10; kind++) {
        for (int aliased = 0; aliased < 2; aliased++) {
            // The block holds consecutive arrays of 3 * n floats: source, camera, projected. In
            // the aliased run the camera pointer is the source array, so the kernel overwrites its
            // own input.
            float *s = block, *c = aliased ? block : block + 3 * n, *p = block + 6 * n;
            memcpy(s, src.data(), 12 * n);
            if (!aliased) memcpy(c, cam.data(), 12 * n);
            memset(p, 0, 12 * n);
            zu_tdrivertransform job = {};
            zu_p32set(job.source, s);
            zu_p32set(job.camera, c);
            zu_p32set(job.projected, p);
            zu_p32set(job.matrix, matrix);
            job.count = n;
            job.translationx = 3.5f, job.translationy = -7.25f, job.translationz = 120.0f;
            job.centrex = 160.0f, job.centrey = 240.0f, job.blend = 0.3f;
            job.fov = 99.0f; // not read: the pipeline's own factor is used
            std::vector<float> rs = src, rc = aliased ? src : cam, rp(3 * n, 0.0f);
            if (aliased) {
                // One array: the reference reads and writes the same cells.
                reference(kind, rc, rc, rp, matrix->cell, job, ptr_teng3d.genericfov);
            } else {
                reference(kind, rs, rc, rp, matrix->cell, job, ptr_teng3d.genericfov);
            }
            kernels[kind](&job);
            EXPECT_EQ(memcmp(c, rc.data(), 12 * n), 0) << "camera of kernel " << kind << " aliased " << aliased;
            // For kinds 4 to 9 the reference leaves rp at zero, so this also catches a stray write
            // to the projected array.
            EXPECT_EQ(memcmp(p, rp.data(), 12 * n), 0) << "projected of kernel " << kind << " aliased " << aliased;
        }
    }
    zu_eng3d_freematrix(matrix);
    zu_mem_dealloc(block);
}

TEST_F(Eng3dGeometryTest, KernelEdgeCases)
{
    ptr_teng3d.genericfov = 0.01f;
    float src[6] = {2, 4, 0.5f, 1, 2, 3}, cam[6] = {9, 9, 9, 9, 9, 9}, proj[6] = {7, 7, 7, 7, 7, 7};
    zu_teng3dmatrix m;
    zu_eng3d_matrixsetidentity(&m);
    zu_tdrivertransform job = {};
    zu_p32set(job.source, src);
    zu_p32set(job.camera, cam);
    zu_p32set(job.projected, proj);
    zu_p32set(job.matrix, &m);
    job.centrex = 100, job.centrey = 50;
    zu_eng3d_rotatepts2d(&job); // count 0
    EXPECT_EQ(cam[0], 9.0f);
    EXPECT_EQ(proj[0], 7.0f);
    job.count = 1;
    zu_eng3d_rotatepts2d(&job);
    // Depth 0.5 is clamped to 1 for the division: 100 + 2 / 0.01 = 300 and 50 + 4 / 0.01 = 450,
    // while the stored depth stays 0.5.
    EXPECT_EQ(proj[0], 100 + 2 / 0.01f);
    EXPECT_EQ(proj[1], 50 + 4 / 0.01f);
    EXPECT_EQ(proj[2], 0.5f);

    job.count = 2;
    float before[6];
    memcpy(before, cam, sizeof cam);
    job.blend = 0.0f;
    zu_eng3d_rotateblendpts3d(&job);
    EXPECT_EQ(memcmp(before, cam, sizeof cam), 0);
    job.blend = 1.0f;
    job.translationx = 5;
    zu_eng3d_rotateblendpts3d(&job);
    float blended[6];
    memcpy(blended, cam, sizeof cam);
    zu_eng3d_rotatepts3d(&job);
    // Weight 1 gives cam + (new - cam). With these small values nothing is lost to rounding, so it
    // equals the plain kernel exactly.
    EXPECT_EQ(memcmp(blended, cam, sizeof cam), 0);

    float a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {7, 8, 9, 10, 11, 12}, out[6] = {};
    zu_tdrivertransform morph = {};
    // The morph reads the job fields differently: source receives the result, camera and projected
    // are the two inputs and fov is the weight. Weight 0 copies a; 0.5 gives 6 + 0.5 * (12 - 6) =
    // 9 in the last cell.
    zu_p32set(morph.source, out);
    zu_p32set(morph.camera, a);
    zu_p32set(morph.projected, b);
    morph.count = 2;
    zu_driver_morph3d(&morph);
    EXPECT_EQ(memcmp(out, a, sizeof a), 0);
    morph.fov = 0.5f;
    zu_eng3d_morph3d(&morph);
    EXPECT_EQ(out[5], 9.0f);

    // Jobs without their arrays or matrix do nothing.
    zu_tdrivertransform empty = {};
    empty.count = 100;
    for (tkernel k : kernels)
        k(&empty);
    zu_eng3d_morph3d(&empty);
    zu_eng3d_rotatepts3d(nullptr);
}

TEST_F(Eng3dGeometryTest, SphereAndBoxVisibility)
{
    // With this factor the view at depth z reaches about z up and down and 2z/3 sideways. At depth
    // 100 one unit is 2.4 pixels, so the right edge lies at 159 / 2.4 = 66.25.
    ptr_teng3d.genericfov = 2.0f / 480.0f;
    ptr_teng3d.centrex = 160, ptr_teng3d.centrey = 240;
    ptr_teng3d.clipxmin = 0, ptr_teng3d.clipxmax = 319, ptr_teng3d.clipymin = 0, ptr_teng3d.clipymax = 479;
    ptr_teng3d.fzfar = 1000.0f;
    zu_teng3dmatrix id;
    zu_eng3d_matrixsetidentity(&id);
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, &id, 0, 0, -10, 5), 0);
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, &id, 0, 0, 100, 2), 0x4000);
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, nullptr, 0, 0, 100, 2), 0x4000);
    // The sphere covers depths -2 to 4 and so cuts the near plane; the same bit 0x2000 is expected
    // below for the far plane, where 950 + 100 passes 1000.
    int straddle = zu_eng3d_checkspherevisibility(0, 0, 0, &id, 0, 0, 1, 3);
    EXPECT_EQ(straddle & 0x6000, 0x6000);
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, &id, 0, 0, 1200, 100), 0); // past the far plane
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, &id, 0, 0, 950, 100), 0x6000);
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, &id, 5000, 0, 100, 2), 0);            // far to the right
    EXPECT_EQ(zu_eng3d_checkspherevisibility(0, 0, 0, &id, 65, 0, 100, 2) & 0x1800, 0x800); // on the right edge

    float x = 10, y = 0, z = 100, r = 5;
    zu_eng3d_getspherevisibilitymin(0, 0, 0, &id, &x, &y, &z, &r);
    EXPECT_FLOAT_EQ(x, 160 + 10 / (100 * ptr_teng3d.genericfov));
    EXPECT_EQ(z, 100.0f);
    EXPECT_NEAR(r, 5 / (100 * ptr_teng3d.genericfov), 1e-3);
    float x2 = 10, y2 = 0, z2 = 100, r2 = 5;
    zu_eng3d_getspherevisibilitymax(0, 0, 0, &id, &x2, &y2, &z2, &r2);
    EXPECT_EQ(x2, x);
    EXPECT_GT(r2, r);

    // An unrotated box on the view axis: near face outside, far face inside.
    float b[6];
    zu_eng3d_getboxvisibilitymax(0, 0, 0, &id, 0, 0, 100, 10, 20, 10, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    // Scales of the near face at depth 90 and the far face at depth 110, about 2.67 and 2.18
    // pixels per unit. The max form spans the near face (133.3..186.7 in x), the min form the far
    // one (138.2..181.8).
    float kn = 1 / (90 * ptr_teng3d.genericfov), kf = 1 / (110 * ptr_teng3d.genericfov);
    EXPECT_FLOAT_EQ(b[0], 160 - 10 * kn);
    EXPECT_FLOAT_EQ(b[1], 160 + 10 * kn);
    EXPECT_FLOAT_EQ(b[2], 240 - 20 * kn);
    EXPECT_FLOAT_EQ(b[3], 240 + 20 * kn);
    EXPECT_EQ(b[4], 90.0f);
    EXPECT_EQ(b[5], 110.0f);
    zu_eng3d_getboxvisibilitymin(0, 0, 0, &id, 0, 0, 100, 10, 20, 10, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    EXPECT_FLOAT_EQ(b[0], 160 - 10 * kf);
    EXPECT_FLOAT_EQ(b[1], 160 + 10 * kf);
    EXPECT_FLOAT_EQ(b[2], 240 - 20 * kf);
    EXPECT_FLOAT_EQ(b[3], 240 + 20 * kf);
    EXPECT_EQ(b[4], 90.0f);
    EXPECT_EQ(b[5], 110.0f);
    // Reaching behind the near plane: the centre and the smallest depth.
    zu_eng3d_getboxvisibilitymin(0, 0, 0, &id, 3, 4, 5, 10, 10, 10, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    EXPECT_EQ(b[0], b[1]);
    EXPECT_EQ(b[2], b[3]);
    EXPECT_EQ(b[4], -5.0f);
    EXPECT_EQ(b[5], -5.0f);

    EXPECT_EQ(zu_eng3d_checkboxvisibility(0, 0, 0, &id, 0, 0, 100, 1, 1, 1), 0x4000);
    EXPECT_EQ(zu_eng3d_checkboxvisibility(0, 0, 0, &id, 0, 0, -100, 1, 1, 1), 0);
    EXPECT_EQ(zu_eng3d_checkboxvisibility(0, 0, 0, &id, 0, 0, 5, 1, 1, 10),
              0x7800); // the near corners at depth 1 cross every edge
    EXPECT_EQ(zu_eng3d_checkboxvisibility(0, 0, 0, &id, 0, 0, 100, 100, 1, 1), 0x4800);
}

TEST_F(Eng3dGeometryTest, Intersections)
{
    // Codes: 0 apart, 1 overlapping, 2 the first inside the second, 3 the second inside the first.
    // In the last case the centres are 3 apart, less than 2 + 2, yet neither contains the other
    // because 3 + 2 > 2.
    const struct {
        float a[4], b[4];
        int expected;
    } spheres[] = {{{0, 0, 0, 1}, {3, 0, 0, 1}, 0},
                   {{0, 0, 0, 1}, {0, 0, 0, 5}, 2},
                   {{0, 0, 0, 5}, {0, 0, 0, 1}, 3},
                   {{0, 0, 0, 2}, {3, 0, 0, 2}, 1}};
    for (const auto &c : spheres)
        EXPECT_EQ(
            zu_eng3d_checkspheretosphereintersection(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]),
            c.expected);

    // Each box is a centre and three half sizes. The fifth case overlaps in x and y and is apart
    // only in z: 5 against 1 + 1.
    const struct {
        float a[6], b[6];
        int expected;
    } boxes[] = {
        {{0, 0, 0, 1, 1, 1}, {5, 0, 0, 1, 1, 1}, 0},
        {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 3, 3, 3}, 2},
        {{0, 0, 0, 3, 3, 3}, {0, 0, 0, 1, 1, 1}, 3},
        {{0, 0, 0, 1, 1, 1}, {1, 1, 0, 1, 1, 1}, 1},
        {{0, 0, 0, 1, 1, 1}, {0, 0, 5, 1, 1, 1}, 0},
        // Flat rectangles: either nesting gives 2, the z axis is not tested.
        {{0, 0, 0, 1, 1, 0}, {0, 0, 0, 3, 3, 0}, 2},
        {{0, 0, 0, 3, 3, 0}, {0, 0, 9, 1, 1, 0}, 2},
    };
    for (const auto &c : boxes)
        EXPECT_EQ(zu_eng3d_checkboxtoboxintersection(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.b[0], c.b[1],
                                                     c.b[2], c.b[3], c.b[4], c.b[5]),
                  c.expected);

    // A sphere touching only a vertical edge (x = 1, y = 1, along z).
    EXPECT_EQ(zu_eng3d_checkspheretoboxintersection(1.5f, 1.5f, 0, 0.8f, 0, 0, 0, 1, 1, 1), 1);
    EXPECT_EQ(zu_eng3d_checkspheretoboxintersection(10, 0, 0, 1, 0, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(zu_eng3d_checkspheretoboxintersection(0, 0, 0, 0.5f, 0, 0, 0, 3, 3, 3), 2);
}

} // namespace
