// Velkoran Zu mesh objects: texture-coordinate generators (planar per
// face, box, from point normals), the face sort by material, and the tests
// of whether a point lies inside an object taken as a convex volume.
#include "zu_obj3d.h"

#include "zu_array.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_octree.h"

#include <initializer_list>

namespace {

struct vec {
    float x, y, z;
};

inline vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(vec a, vec b) { return a.y * b.y + a.x * b.x + a.z * b.z; }
inline float axis(vec v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

vec pivotof(const zu_tobj3d *o) { return {o->pos[0], o->pos[1], o->pos[2]}; }

// The corners of a face, or null when the face has fewer than three or
// numbers that point outside the object: such faces (cut by corner
// deletions, or read from a file) are passed over.
const tobj3dpointface *cornersof(const zu_tobj3d *o, const tobj3dface &face)
{
    int n = face.nbpoint;
    if (n < 3 || face.firstpoint < 0 || (int64_t)face.firstpoint + n > o->nbpointface) return nullptr;
    const tobj3dpointface *c = o->pointface.get() + face.firstpoint;
    for (int k = 0; k < n; k++)
        if (c[k].point < 0 || c[k].point >= o->nbpoint) return nullptr;
    return c;
}

vec pointof(const float *points, int index)
{
    return {points[3 * index], points[3 * index + 1], points[3 * index + 2]};
}

vec scenepoint(const zu_tobj3d *o, int index)
{
    vec p = pointof(o->point.get(), index), pivot = pivotof(o);
    return {p.x + pivot.x, p.y + pivot.y, p.z + pivot.z};
}

// The face normal of the first three corners, not normalised.
vec facenormal(vec p0, vec p1, vec p2)
{
    vec n;
    zu_eng3d_getcrossproduct(p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, &n.x, &n.y, &n.z);
    return n;
}

// The pair of axes (u, v) of the plane a face mostly faces: x maps (z, y),
// y maps (x, z), z maps (x, y).
void planeaxes(vec n, int &u, int &v)
{
    float ax = zu_eng3d_fabsolute(n.x), ay = zu_eng3d_fabsolute(n.y), az = zu_eng3d_fabsolute(n.z);
    if (ax >= ay && ax >= az)
        u = 2, v = 1;
    else if (ay >= az)
        u = 0, v = 2;
    else
        u = 0, v = 1;
}

// Channels 0 to 3 are written alone; anything else writes all four.
void setcoord(tobj3dpointface &c, uint32_t channel, float u, float v)
{
    if (channel < 4) {
        c.u[channel] = u, c.v[channel] = v;
        return;
    }
    for (int i = 0; i < 4; i++)
        c.u[i] = u, c.v[i] = v;
}

// One coordinate of a corner in its face's cell: corners just across a
// cell border from the face's centre are pulled one unit back toward it.
float cellcoord(float p, float base, float centre)
{
    float d = p - base;
    int low = zu_ftoi(d) & 255;
    if (d > centre && low < 5) d -= 1.0f;
    if (d < centre && low > 250) d += 1.0f;
    return d;
}

int facebefore(void *first, void *second, void *)
{
    const tobj3dface *a = static_cast<const tobj3dface *>(first), *b = static_cast<const tobj3dface *>(second);
    if (a->material[0] != b->material[0]) return a->material[0] > b->material[0];
    return a->rendermode[0] > b->rendermode[0];
}

// Whether S, E or the points sampled between them lie behind every face
// of the object, given its corners from points (with offset added).
int inside(const zu_tobj3d *o, const float *points, vec offset, vec sphere, vec s, vec e, int samples)
{
    float radius = o->sphere;
    if (zu_eng3d_getdistpointsegment(sphere.x, sphere.y, sphere.z, s.x, s.y, s.z, e.x, e.y, e.z) > radius) return 0;
    bool end = true, start = true, between = true;
    // Samples lie at k / (n + 1) of the way, k = 1 .. n.
    float parts = samples >= 1 ? (float)samples + 1.0f : 1.0f;
    vec step = {(e.x - s.x) / parts, (e.y - s.y) / parts, (e.z - s.z) / parts};
    for (int i = 0; i < o->nbface; i++) {
        const tobj3dpointface *c = cornersof(o, o->face[i]);
        if (c == nullptr) continue;
        auto at = [&](int k) {
            vec p = pointof(points, c[k].point);
            return vec{p.x + offset.x, p.y + offset.y, p.z + offset.z};
        };
        vec p0 = at(0), n = facenormal(p0, at(1), at(2));
        if (dot(n, sub(e, p0)) > 0.0f) end = false;
        if (samples != -1 && dot(n, sub(s, p0)) > 0.0f) start = false;
        // The distance to the plane runs linearly along the samples, so the
        // first and the last decide: a huge count costs no more than two.
        for (int k : {1, samples})
            if (samples >= 1 && between) {
                vec x = {s.x + (float)k * step.x, s.y + (float)k * step.y, s.z + (float)k * step.z};
                if (dot(n, sub(x, p0)) > 0.0f) between = false;
            }
    }
    if (samples == -1) return end;
    if (samples < 1) return end || start;
    return between || start || end;
}

} // namespace

// --- Texture-coordinate generators ---------------------------------------------------------

int zu_obj3d_facemap(zu_tobj3d *object, int channel)
{
    if (object == nullptr) return 0;
    uint32_t which = (channel < -1 || channel > 3) ? UINT32_MAX : (uint32_t)channel;
    for (int i = 0; i < object->nbface; i++) {
        const tobj3dface &face = object->face[i];
        const tobj3dpointface *c = cornersof(object, face);
        if (c == nullptr) continue;
        int n = face.nbpoint;
        vec p0 = scenepoint(object, c[0].point);
        int u, v;
        planeaxes(facenormal(p0, scenepoint(object, c[1].point), scenepoint(object, c[2].point)), u, v);
        vec centre = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < n; k++) {
            vec p = scenepoint(object, c[k].point);
            centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
        }
        centre = {centre.x / (float)n, centre.y / (float)n, centre.z / (float)n};
        // The 256-unit cell that holds the first corner.
        vec base = {p0.x - (float)(zu_ftoi(p0.x) & 255) + 0.5f, p0.y - (float)(zu_ftoi(p0.y) & 255) + 0.5f,
                    p0.z - (float)(zu_ftoi(p0.z) & 255) + 0.5f};
        vec k0 = sub(centre, base);
        tobj3dpointface *corner = object->pointface.get() + face.firstpoint;
        for (int k = 0; k < n; k++) {
            vec p = scenepoint(object, corner[k].point);
            float cu = cellcoord(axis(p, u), axis(base, u), axis(k0, u));
            float cv = cellcoord(axis(p, v), axis(base, v), axis(k0, v));
            setcoord(corner[k], which, cu, cv);
        }
    }
    return 0;
}

int zu_obj3d_cubemap(zu_tobj3d *object, int channel)
{
    if (object == nullptr || object->nbpoint < 1) return 0;
    uint32_t which = (channel < -1 || channel > 3) ? UINT32_MAX : (uint32_t)channel;
    vec low = scenepoint(object, 0), high = low;
    for (int i = 1; i < object->nbpoint; i++) {
        vec p = scenepoint(object, i);
        low = {p.x < low.x ? p.x : low.x, p.y < low.y ? p.y : low.y, p.z < low.z ? p.z : low.z};
        high = {p.x > high.x ? p.x : high.x, p.y > high.y ? p.y : high.y, p.z > high.z ? p.z : high.z};
    }
    vec extent = sub(high, low);
    // A flat axis of the box has no extent to spread over: its coordinate is 0.
    auto coord = [&](vec p, int a) {
        float size = axis(extent, a);
        return size == 0.0f ? 0.0f : (axis(p, a) - axis(low, a)) * 255.0f / size;
    };
    for (int i = 0; i < object->nbface; i++) {
        const tobj3dface &face = object->face[i];
        const tobj3dpointface *c = cornersof(object, face);
        if (c == nullptr) continue;
        int u, v;
        planeaxes(
            facenormal(scenepoint(object, c[0].point), scenepoint(object, c[1].point), scenepoint(object, c[2].point)),
            u, v);
        tobj3dpointface *corner = object->pointface.get() + face.firstpoint;
        for (int k = 0; k < face.nbpoint; k++) {
            vec p = scenepoint(object, corner[k].point);
            setcoord(corner[k], which, coord(p, u), coord(p, v));
        }
    }
    return 0;
}

int zu_obj3d_spheremap(zu_tobj3d *object, int channel)
{
    if (object == nullptr) return 0;
    bool made = object->nbnormal == 0;
    if (made) zu_obj3d_makenormpts(object);
    for (int i = 0; i < object->nbface; i++) {
        const tobj3dface &face = object->face[i];
        if (face.firstpoint < 0 || face.nbpoint < 1 || (int64_t)face.firstpoint + face.nbpoint > object->nbpointface)
            continue;
        tobj3dpointface *corner = object->pointface.get() + face.firstpoint;
        for (int k = 0; k < face.nbpoint; k++) {
            int p = corner[k].point;
            if (p < 0 || p >= object->nbnormal) continue;
            const float *n = object->normal.get() + 3 * p;
            setcoord(corner[k], (uint32_t)channel, 128.0f + 127.0f * n[0], 128.0f + 127.0f * n[1]);
        }
    }
    if (made) zu_obj3d_deletenormpts(object);
    return 0;
}

int zu_obj3d_sortface(zu_tobj3d *object)
{
    if (object == nullptr) return 0;
    zu_octree_deleteall(&object->octree);
    // Faces already in order (sorted before, one material) would not move:
    // the sort runs only when some pair is out of order.
    tobj3dface *faces = object->face.get();
    int n = faces == nullptr ? 0 : object->nbface, j = 1;
    while (j < n && facebefore(&faces[j - 1], &faces[j], nullptr) == 0)
        j++;
    if (j >= n) return 0;
    tobj3dface spare;
    zu_array_sort(object->nbface, faces, (int)sizeof(tobj3dface), facebefore, &spare, nullptr);
    return 0;
}

// --- Point-inside tests ------------------------------------------------------------------

int zu_obj3d_testcol3dinsidesrc(zu_tobj3d *object, float x0, float y0, float z0, float x1, float y1, float z1,
                                int samples)
{
    if (object == nullptr) return 0;
    vec pivot = pivotof(object);
    vec sphere = {pivot.x + object->spherepos[0], pivot.y + object->spherepos[1], pivot.z + object->spherepos[2]};
    return inside(object, object->point.get(), pivot, sphere, {x0, y0, z0}, {x1, y1, z1}, samples);
}

int zu_obj3d_testcol3dinsidedst(zu_tobj3d *object, float x0, float y0, float z0, float x1, float y1, float z1,
                                int samples)
{
    if (object == nullptr) return 0;
    // Without transformed points for every point (none yet, or a buffer
    // left from fewer points) there is nothing sound to test against.
    if (object->nbface > 0 && zu_mem_getsize(object->camerapoints.get()) < 3 * (int64_t)sizeof(float) * object->nbpoint)
        return 0;
    // The placed sphere centre: the transform leaves it as an offset from
    // the placed pivot, as the scene tests read it.
    vec sphere = {object->posdst[0] + object->sphereposdst[0], object->posdst[1] + object->sphereposdst[1],
                  object->posdst[2] + object->sphereposdst[2]};
    return inside(object, object->camerapoints.get(), {0.0f, 0.0f, 0.0f}, sphere, {x0, y0, z0}, {x1, y1, z1}, samples);
}
