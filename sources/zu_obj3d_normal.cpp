// Velkoran Zu mesh objects: point normals and morph normals averaged over
// the fan triangles of the faces, the normal of one corner and of one
// face, and the smoothing of baked colours across coinciding corners of a
// scene.
#include "zu_obj3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_scn3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Lit smoothly: force normal, the three maps, environment, smooth and
// simple light.
constexpr uint32_t smoothmask = ZU_OBJ3D_SMOOTHMASK;

// Fallbacks for a sum of zero; their signs differ on purpose.
constexpr float pointfallback[3] = {0.0f, -0.999999f, 0.0f};
constexpr float morphfallback[3] = {0.0f, 0.9999f, 0.0f};
constexpr float cornerfallback[3] = {0.0f, -0.9999f, 0.0f};

// An array of count zeroed float triples in place of the old one; none
// for a count of 0 or one too large to hold.
void maketriples(int32_t &n, zu_p32<float> &field, int64_t count)
{
    if (field) zu_mem_dealloc(field.get());
    field.address = 0;
    n = 0;
    if (count <= 0 || count > INT32_MAX / 12) return;
    zu_p32set(field, static_cast<float *>(zu_mem_clearalloc((int)count * 12)));
    n = (int32_t)count;
}

float length(const float *v) { return zu_driver_sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void normalise(float *v)
{
    float l = length(v);
    if (l != 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
}

// The sum divided by its count, normalised, and the fallback when the sum
// was zero.
void finish(float *s, int count, const float *fallback)
{
    float j = (float)(count == 0 ? 1 : count);
    s[0] /= j, s[1] /= j, s[2] /= j;
    normalise(s);
    if (length(s) < 0.5f) s[0] = fallback[0], s[1] = fallback[1], s[2] = fallback[2];
}

// The corners' positions come from the points or from one morph frame,
// in scene space.
struct tsource {
    zu_tobj3d *o;
    const float *points; // triples, point count of them
    int count;
    bool at(int point, float *p) const
    {
        if (point < 0 || point >= count) return false;
        const float *q = points + 3 * (size_t)point;
        for (int a = 0; a < 3; a++)
            p[a] = o->pos[a] + q[a];
        return true;
    }
};

// Fan triangle normals t(2) .. t(n - 1) of one face, t(k) at index k.
void fannormals(const tsource &src, tobj3dface *f, tobj3dpointface *corner, std::vector<float> &tri)
{
    int n = f->nbpoint;
    tri.assign(3 * (size_t)std::max(n, 0), 0.0f);
    float p0[3], p1[3], p2[3];
    if (n < 3 || !src.at(corner[0].point, p0)) return;
    for (int k = 2; k < n; k++) {
        if (!src.at(corner[k - 1].point, p1) || !src.at(corner[k].point, p2)) continue;
        float *t = &tri[3 * (size_t)k];
        zu_eng3d_getcrossproduct(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], &t[0], &t[1], &t[2]);
        normalise(t);
    }
}

// Adds to the sum the fan triangles that hold corner k of an n-corner
// face, in rising order, and counts them.
void addcorner(const std::vector<float> &tri, int n, int k, float *sum, int &count)
{
    auto add = [&](int t) {
        if (t < 2 || t >= n) return;
        for (int a = 0; a < 3; a++)
            sum[a] += tri[3 * (size_t)t + a];
        count++;
    };
    if (k == 0) {
        for (int t = 2; t < n; t++)
            add(t);
    } else if (k == 1) {
        add(2);
    } else if (k <= n - 2) {
        add(k);
        add(k + 1);
    } else if (k == n - 1) {
        add(n - 1);
    }
}

// Faces whose corners all lie inside the corner array; others count for
// nothing.
tobj3dpointface *cornersof(zu_tobj3d *o, tobj3dface *f)
{
    if (f->nbpoint <= 0 || f->firstpoint < 0 || (int64_t)f->firstpoint + f->nbpoint > o->nbpointface) return nullptr;
    return o->pointface.get() + f->firstpoint;
}

// Averaged normals of every point from one set of positions into out
// (a triple per point). Each face's triangles are made once and handed to
// its corners, so every point's sum grows in the order of faces, corners
// and triangles.
void averagednormals(const tsource &src, float *out, const float *fallback)
{
    std::vector<float> sum(3 * (size_t)src.count, 0.0f), tri;
    std::vector<int> count((size_t)src.count, 0);
    zu_tobj3d *o = src.o;
    for (int fi = 0; fi < o->nbface; fi++) {
        tobj3dface *f = &o->face[fi];
        tobj3dpointface *corner = cornersof(o, f);
        if (corner == nullptr) continue;
        fannormals(src, f, corner, tri);
        for (int k = 0; k < f->nbpoint; k++) {
            int p = corner[k].point;
            if (p < 0 || p >= src.count) continue;
            addcorner(tri, f->nbpoint, k, &sum[3 * (size_t)p], count[(size_t)p]);
        }
    }
    for (int p = 0; p < src.count; p++) {
        float *s = &sum[3 * (size_t)p];
        finish(s, count[(size_t)p], fallback);
        for (int a = 0; a < 3; a++)
            out[3 * (size_t)p + a] = s[a];
    }
}

// Sum of the fan triangles over the corners on one point, in one face or
// in all of them.
void cornersum(zu_tobj3d *o, int onlyface, int point, float *sum, int &count)
{
    tsource src = {o, o->point.get(), o->nbpoint};
    std::vector<float> tri;
    for (int fi = onlyface < 0 ? 0 : onlyface; fi < (onlyface < 0 ? o->nbface : onlyface + 1); fi++) {
        tobj3dface *f = &o->face[fi];
        tobj3dpointface *corner = cornersof(o, f);
        if (corner == nullptr) continue;
        bool made = false;
        for (int k = 0; k < f->nbpoint; k++) {
            if (corner[k].point != point) continue;
            if (!made) fannormals(src, f, corner, tri), made = true;
            addcorner(tri, f->nbpoint, k, sum, count);
        }
    }
}

} // namespace

int zu_obj3d_deletenormpts(zu_tobj3d *object)
{
    if (object == nullptr || object->nbnormal <= 0) return 0;
    if (object->cameranormals) zu_mem_dealloc(object->cameranormals.get());
    object->cameranormals.address = 0;
    maketriples(object->nbmorphnormal, object->morphnormal, 0);
    maketriples(object->nbnormal, object->normal, 0);
    return 0;
}

int zu_obj3d_makenormpts(zu_tobj3d *object)
{
    if (object == nullptr || object->nbpoint <= 0) return 0;
    int n = object->nbpoint;
    maketriples(object->nbnormal, object->normal, n);
    int frames = object->nbmorph;
    maketriples(object->nbmorphnormal, object->morphnormal, frames > 0 ? (int64_t)frames * n : 0);
    tsource src = {object, object->point.get(), n};
    averagednormals(src, object->normal.get(), pointfallback);
    for (int f = 0; f < frames; f++) {
        // A frame the morph points do not hold whole keeps its zeros.
        if ((int64_t)(f + 1) * n > object->nbmorphpoint || (int64_t)(f + 1) * n > object->nbmorphnormal) break;
        tsource frame = {object, object->morphpoint.get() + 3 * (size_t)f * n, n};
        averagednormals(frame, object->morphnormal.get() + 3 * (size_t)f * n, morphfallback);
    }
    return 0;
}

int zu_obj3d_getnormalfacepoint(zu_tobj3d *object, int face, int corner, float *x, float *y, float *z)
{
    float r[3] = {0.0f, 0.0f, 0.0f};
    if (object != nullptr && face >= 0 && face < object->nbface) {
        tobj3dface *f = &object->face[face];
        tobj3dpointface *c = cornersof(object, f);
        if (c != nullptr && corner >= 0 && corner < f->nbpoint) {
            int p = c[corner].point;
            if (object->nbnormal > 0) {
                if (p >= 0 && p < object->nbnormal)
                    for (int a = 0; a < 3; a++)
                        r[a] = object->normal[3 * p + a];
            } else {
                int count = 0;
                // Flat lighting looks at this face alone; smooth lighting
                // at every face on the point.
                cornersum(object, (object->flags & smoothmask) == 0 ? face : -1, p, r, count);
                finish(r, count, cornerfallback);
            }
        }
    }
    if (x != nullptr) *x = r[0];
    if (y != nullptr) *y = r[1];
    if (z != nullptr) *z = r[2];
    return 0;
}

int zu_obj3d_getnormalface(zu_tobj3d *object, int face, float *x, float *y, float *z)
{
    float s[3] = {0.0f, 0.0f, 0.0f};
    int n = 0;
    if (object != nullptr && face >= 0 && face < object->nbface) {
        n = object->face[face].nbpoint;
        for (int k = 0; k < n; k++) {
            float c[3];
            zu_obj3d_getnormalfacepoint(object, face, k, &c[0], &c[1], &c[2]);
            s[0] += c[0], s[1] += c[1], s[2] += c[2];
        }
    }
    finish(s, n < 0 ? 0 : n, cornerfallback);
    if (x != nullptr) *x = s[0];
    if (y != nullptr) *y = s[1];
    if (z != nullptr) *z = s[2];
    return 0;
}

namespace {

// One corner of the scene, by its place in scene order.
struct tcorner {
    float p[3];
    int object, face, corner;
};

bool earlier(const tcorner &a, int object, int face, int corner)
{
    if (a.object != object) return a.object < object;
    if (a.face != face) return a.face < face;
    return a.corner < corner;
}

} // namespace

int zu_obj3d_smoothlight(zu_tscn3d *scene, zu_tobj3d *object)
{
    if (scene == nullptr || object == nullptr) return 0;
    int nbobj = zu_scn3d_getnbobj3d(scene);
    int a = zu_scn3d_getobj3dindex(scene, object);
    // The index lookup answers 0 for an object not in the scene: only the
    // object's own cell counts.
    if (a < 0 || a >= nbobj || zu_scn3d_getindexedobj3d(scene, a) != object) return 0;
    if ((object->flags & smoothmask) == 0) return 0;
    float w = ptr_teng3d.weldingsize, w2 = w * w;
    // Every corner of the objects whose spheres overlap this one's, in
    // order along one axis: a corner closer than the welding size is
    // closer along it too.
    std::vector<tcorner> all;
    float ca[3];
    for (int i = 0; i < 3; i++)
        ca[i] = object->pos[i] + object->spherepos[i];
    for (int k = 0; k < nbobj; k++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, k);
        if (o == nullptr) continue;
        float d[3], r = object->sphere + o->sphere;
        for (int i = 0; i < 3; i++)
            d[i] = o->pos[i] + o->spherepos[i] - ca[i];
        if (!(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r * r)) continue;
        for (int l = 0; l < o->nbface; l++) {
            tobj3dface *f = &o->face[l];
            tobj3dpointface *c = cornersof(o, f);
            if (c == nullptr) continue;
            for (int m = 0; m < f->nbpoint; m++) {
                int p = c[m].point;
                if (p < 0 || p >= o->nbpoint) continue;
                tcorner t;
                t.p[0] = o->point[3 * p + 0] + o->pos[0];
                t.p[1] = o->point[3 * p + 1] + o->pos[1];
                t.p[2] = o->point[3 * p + 2] + o->pos[2];
                t.object = k, t.face = l, t.corner = m;
                all.push_back(t);
            }
        }
    }
    // Sorted along the axis of widest spread.
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const tcorner &t : all)
        for (int i = 0; i < 3; i++) {
            if (t.p[i] < lo[i]) lo[i] = t.p[i];
            if (t.p[i] > hi[i]) hi[i] = t.p[i];
        }
    int ax = 0;
    for (int i = 1; i < 3; i++)
        if (hi[i] - lo[i] > hi[ax] - lo[ax]) ax = i;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const tcorner &t) { return std::isnan(t.p[ax]); }), all.end());
    std::sort(all.begin(), all.end(), [&](const tcorner &u, const tcorner &v) { return u.p[ax] < v.p[ax]; });
    auto cornerof = [&](const tcorner &t) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, t.object);
        return &o->pointface[o->face[t.face].firstpoint + t.corner];
    };
    for (int i = 0; i < object->nbface; i++) {
        tobj3dface *fi = &object->face[i];
        tobj3dpointface *c = cornersof(object, fi);
        if (c == nullptr) continue;
        for (int j = 0; j < fi->nbpoint; j++) {
            tobj3dpointface *cj = &c[j];
            int p = cj->point;
            if (p < 0 || p >= object->nbpoint) continue;
            float P[3] = {object->pos[0] + object->point[3 * p + 0], object->pos[1] + object->point[3 * p + 1],
                          object->pos[2] + object->point[3 * p + 2]};
            uint32_t sr = cj->color[1], sg = cj->color[2], sb = cj->color[3], count = 1;
            // The earliest match in scene order, if any comes before.
            const tcorner *first = nullptr;
            auto visit = [&](const tcorner &t) {
                if (t.object == a && t.face == i && t.corner == j) return;
                zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, t.object);
                if ((o->face[t.face].smoothgroup & fi->smoothgroup) == 0) return;
                float dx = t.p[0] - P[0], dy = t.p[1] - P[1], dz = t.p[2] - P[2];
                if (!(dx * dx + dy * dy + dz * dz < w2)) return;
                if (earlier(t, a, i, j)) {
                    if (first == nullptr || earlier(t, first->object, first->face, first->corner)) first = &t;
                    return;
                }
                tobj3dpointface *m = cornerof(t);
                sr += m->color[1], sg += m->color[2], sb += m->color[3], count++;
            };
            // Both ways from P's place in the order, while the difference
            // along the axis stays below the size.
            auto at =
                std::lower_bound(all.begin(), all.end(), P[ax], [&](const tcorner &u, float x) { return u.p[ax] < x; });
            for (auto it = at; it != all.end() && it->p[ax] - P[ax] < w; ++it)
                visit(*it);
            for (auto it = at; it != all.begin() && P[ax] - (it - 1)->p[ax] < w; --it)
                visit(*(it - 1));
            if (first != nullptr) {
                tobj3dpointface *m = cornerof(*first);
                for (int b = 0; b < 4; b++)
                    cj->color[b] = m->color[b];
                continue;
            }
            cj->color[1] = (uint8_t)(sr / count);
            cj->color[2] = (uint8_t)(sg / count);
            cj->color[3] = (uint8_t)(sb / count);
        }
    }
    return 0;
}
