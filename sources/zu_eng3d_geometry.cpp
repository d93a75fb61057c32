// Velkoran Zu 3D pipeline: distances, projections onto segments, planes
// and cameras, and the visibility and intersection tests.
#include "zu_eng3d.h"

#include "zu_driver.h"
#include "zu_obj3d.h"

namespace {

struct vec {
    float x, y, z;
};

inline vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec add(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec scale(vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
// Sums are formed y first, then x, then z.
inline float dot(vec a, vec b) { return a.y * b.y + a.x * b.x + a.z * b.z; }
// Right-handed: x cross y gives z. Swapping the arguments flips the sign, which the side tests
// depend on.
inline vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(vec a) { return zu_driver_sqrt(dot(a, a)); }
inline float det(vec a, vec b, vec c) { return dot(a, cross(b, c)); }

// Null targets are skipped, so callers may leave out results they do not want.
void put(float *x, float *y, float *z, vec v)
{
    if (x != nullptr) *x = v.x;
    if (y != nullptr) *y = v.y;
    if (z != nullptr) *z = v.z;
}

vec get(const float *x, const float *y, const float *z) { return {*x, *y, *z}; }

// Parameters of the closest points of the lines s1 + t u and s2 + s v;
// 0 when the lines are parallel.
int closest(vec s1, vec e1, vec s2, vec e2, float &t, float &s, vec &u, vec &v)
{
    // u and v are filled in even when the lines are parallel, but t and s are not, so callers must
    // test the result before using them. A line whose two points coincide also counts as parallel.
    u = sub(e1, s1), v = sub(e2, s2);
    vec n = cross(u, v);
    float nn = dot(n, n);
    if (nn == 0.0f) return 0;
    vec w = sub(s2, s1);
    // n is perpendicular to both lines, and the triple products solve for the feet of their common
    // perpendicular. For s1 = 0, u = (1,0,0), s2 = (3,-1,5), v = (0,2,0): n = (0,0,2), nn = 4, t =
    // 12 / 4 = 3 and s = 2 / 4 = 0.5, so the feet are (3,0,0) and (3,0,5).
    t = det(w, v, n) / nn;
    s = det(w, u, n) / nn;
    return 1;
}

// The points of two segments that stand for their nearest points: which
// is 0 the start, 1 the end, 2 the inner point.
void choose(float t, float s, int &ia, int &ib)
{
    // Once t reaches or passes an end, the second segment also gives an end, picked by the half s
    // lies in: t = 1.4, s = 0.3 gives end 1 and start 0. The next case does the same with the
    // roles exchanged.
    if (t <= 0.0f || t >= 1.0f) {
        ia = t <= 0.0f ? 0 : 1;
        ib = s < 0.5f ? 0 : 1;
    } else if (s <= 0.0f || s >= 1.0f) {
        ia = t < 0.5f ? 0 : 1;
        ib = s <= 0.0f ? 0 : 1;
    } else {
        // Both parameters lie strictly inside, so the inner points are used. It is both or
        // neither, so callers never mix an end with an inner point.
        ia = ib = 2;
    }
}

// Camera-space point: m x (p - camera), or p - camera without a matrix.
vec tocamera(float camx, float camy, float camz, const zu_teng3dmatrix *m, vec p)
{
    // The camera position is taken off before the turn, so the matrix needs no translation. Cells
    // are read row by row, with the products summed in the same order as in dot.
    vec d = {p.x - camx, p.y - camy, p.z - camz};
    if (m == nullptr) return d;
    const float *c = m->cell;
    return {c[1] * d.y + c[0] * d.x + c[2] * d.z, c[4] * d.y + c[3] * d.x + c[5] * d.z,
            c[7] * d.y + c[6] * d.x + c[8] * d.z};
}

// Depth is held at 1 or more, which rules out division by zero and mirrored positions behind the
// camera. Points at z = 0.2 and z = 1 get the same factor.
inline float invdepth(float z) { return 1.0f / ((z >= 1.0f ? z : 1.0f) * ptr_teng3d.genericfov); }

// Screen x, y of a camera-space point; the box projections skip the
// division without a matrix.
void screenpoint(vec q, bool divide, float &sx, float &sy)
{
    float k = divide ? invdepth(q.z) : 1.0f;
    sx = ptr_teng3d.centrex + q.x * k;
    sy = ptr_teng3d.centrey + q.y * k;
}

void boxcorner(vec c, vec h, int i, vec &p)
{
    // Bit 0 of i picks the x side, bit 1 the y side, bit 2 the z side: i = 5 is +x, -y, +z.
    // Counting 0 to 7 visits the eight corners.
    p = {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
}

} // namespace

// --- Distances -----------------------------------------------------------------------

float zu_eng3d_getdistpoint(float x1, float y1, float z1, float x2, float y2, float z2)
{
    return length(sub({x2, y2, z2}, {x1, y1, z1}));
}

float zu_eng3d_getdistpointline(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                float bz)
{
    vec p = {px, py, pz}, a = {ax, ay, az}, d = sub({bx, by, bz}, a), w = sub(p, a);
    float dd = dot(d, d);
    // The two line points coincide, so there is no direction to project on, and the distance to a
    // is the answer.
    if (dd == 0.0f) return length(w);
    // dot(d, w) / dd places the foot of the perpendicular along the line, without limits. For a =
    // 0, b = (10,0,0), p = (3,4,0) it is 30 / 100 = 0.3, the foot is (3,0,0) and the distance 4.
    return length(sub(add(a, scale(d, dot(d, w) / dd)), p));
}

float zu_eng3d_getdistpointsegment(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                   float bz)
{
    vec p = {px, py, pz}, a = {ax, ay, az}, b = {bx, by, bz}, d = sub(b, a);
    float dd = dot(d, d);
    // Very close ends can also round dd to zero, so the middle of the two stands for the segment.
    if (dd == 0.0f) return length(sub(scale(add(a, b), 0.5f), p));
    float t = dot(d, sub(p, a)) / dd;
    // Beyond an end, that end is nearest. With a = 0 and b = (10,0,0), p = (-3,4,0) gives t =
    // -0.3, so a is used and the distance is 5.
    vec n = t < 0.0f ? a : t > 1.0f ? b : add(a, scale(d, t));
    return length(sub(n, p));
}

float zu_eng3d_getdistline(float a1x, float a1y, float a1z, float a2x, float a2y, float a2z, float b1x, float b1y,
                           float b1z, float b2x, float b2y, float b2z)
{
    vec a1 = {a1x, a1y, a1z}, b1 = {b1x, b1y, b1z}, u, v;
    float t, s;
    if (!closest(a1, {a2x, a2y, a2z}, b1, {b2x, b2y, b2z}, t, s, u, v)) return length(sub(b1, a1));
    // The lines are unbounded: t and s may lie outside 0 to 1, unlike in the segment version.
    return length(sub(add(b1, scale(v, s)), add(a1, scale(u, t))));
}

float zu_eng3d_getdistsegment(float a1x, float a1y, float a1z, float a2x, float a2y, float a2z, float b1x, float b1y,
                              float b1z, float b2x, float b2y, float b2z)
{
    vec a1 = {a1x, a1y, a1z}, a2 = {a2x, a2y, a2z}, b1 = {b1x, b1y, b1z}, b2 = {b2x, b2y, b2z}, u, v;
    float t, s;
    if (!closest(a1, a2, b1, b2, t, s, u, v)) return length(sub(b1, a1));
    int ia, ib;
    choose(t, s, ia, ib);
    // An end is taken as it was passed in instead of being rebuilt from the parameter, so no
    // rounding creeps in.
    vec pa = ia == 0 ? a1 : ia == 1 ? a2 : add(a1, scale(u, t));
    vec pb = ib == 0 ? b1 : ib == 1 ? b2 : add(b1, scale(v, s));
    return length(sub(pb, pa));
}

// --- Projections -----------------------------------------------------------------------

int zu_eng3d_projectpointtocamera3d(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z)
{
    // The point is read and then replaced in place, so all three pointers are required. The return
    // value is 0 either way and does not tell whether anything was done.
    if (m == nullptr || x == nullptr || y == nullptr || z == nullptr) return 0;
    put(x, y, z, tocamera(camx, camy, camz, m, get(x, y, z)));
    return 0;
}

int zu_eng3d_projectpointtocamera2d(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z)
{
    if (m == nullptr || x == nullptr || y == nullptr || z == nullptr) return 0;
    vec q = tocamera(camx, camy, camz, m, get(x, y, z));
    float sx, sy;
    screenpoint(q, true, sx, sy);
    // x and y become screen positions, while z stays the camera depth, not held at 1, so callers
    // can still see that a point lies too near or behind.
    put(x, y, z, {sx, sy, q.z});
    return 0;
}

float zu_eng3d_projectpointtosegment(float *px, float *py, float *pz, float ax, float ay, float az, float bx, float by,
                                     float bz)
{
    if (px == nullptr || py == nullptr || pz == nullptr) return 0.0f;
    vec a = {ax, ay, az}, d = sub({bx, by, bz}, a);
    // For a segment without length t stays 0.5, which puts the point at a.
    float dd = dot(d, d), t = 0.5f;
    if (dd != 0.0f) {
        t = dot(d, sub(get(px, py, pz), a)) / dd;
        // Held to 0 to 1 so that the point lands on the segment. The same t is returned, so 0 or 1
        // tells the caller that an end was taken.
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    }
    put(px, py, pz, add(a, scale(d, t)));
    return t;
}

float zu_eng3d_projectlinetoplane(float ax, float ay, float az, float *px, float *py, float *pz, float qx, float qy,
                                  float qz, float nx, float ny, float nz)
{
    if (px == nullptr || py == nullptr || pz == nullptr) return 0.0f;
    vec a = {ax, ay, az}, p = get(px, py, pz), n = {nx, ny, nz};
    float l = length(n);
    // The normal may have any length. A zero normal is left alone and makes denom zero, which ends
    // in the return below.
    if (l != 0.0f) n = scale(n, 1.0f / l);
    float denom = dot(n, sub(p, a));
    // The line runs parallel to the plane: the point is left unchanged and 0 reports that there is
    // no crossing.
    if (denom == 0.0f) return 0.0f;
    // Height of a over the plane divided by the drop from a to p. For the plane y = 0, a =
    // (0,10,0), p = (0,5,0): t = -10 / -5 = 2, the point (0,0,0). t is not limited, so the
    // crossing may lie before a or past p.
    float t = -dot(n, sub(a, {qx, qy, qz})) / denom;
    put(px, py, pz, add(a, scale(sub(p, a), t)));
    // 0 is reserved for no crossing, so a line that starts on the plane reports a tiny value
    // instead.
    return t == 0.0f ? 0.00001f : t;
}

float zu_eng3d_projectpointtoplane(float *px, float *py, float *pz, float qx, float qy, float qz, float nx, float ny,
                                   float nz)
{
    if (px == nullptr || py == nullptr || pz == nullptr) return 0.0f;
    // The line starts at the point moved by the normal, so it runs at right angles to the plane
    // and ends at the foot. The result counts from that start: with a unit normal, a point 5 above
    // the plane returns 6.
    return zu_eng3d_projectlinetoplane(*px + nx, *py + ny, *pz + nz, px, py, pz, qx, qy, qz, nx, ny, nz);
}

int zu_eng3d_projectlinetoline(float ax, float ay, float az, float *bx, float *by, float *bz, float ex, float ey,
                               float ez, float *fx, float *fy, float *fz)
{
    if (!bx || !by || !bz || !fx || !fy || !fz) return 0;
    // b and f serve as line ends on the way in and as results on the way out, so they are copied
    // before anything is written.
    vec a = {ax, ay, az}, b = get(bx, by, bz), e = {ex, ey, ez}, f = get(fx, fy, fz), u, v;
    float t, s;
    if (!closest(a, b, e, f, t, s, u, v)) {
        // Parallel lines have no single nearest pair, so the middle of each given stretch is
        // returned.
        put(bx, by, bz, scale(add(a, b), 0.5f));
        put(fx, fy, fz, scale(add(e, f), 0.5f));
        return 0;
    }
    // Both points may lie outside the given stretches, because the parameters are not limited
    // here.
    put(bx, by, bz, add(a, scale(u, t)));
    put(fx, fy, fz, add(e, scale(v, s)));
    return 0;
}

int zu_eng3d_projectsegmenttosegment(float ax, float ay, float az, float *bx, float *by, float *bz, float ex, float ey,
                                     float ez, float *fx, float *fy, float *fz)
{
    if (!bx || !by || !bz || !fx || !fy || !fz) return 0;
    vec a = {ax, ay, az}, b = get(bx, by, bz), e = {ex, ey, ez}, f = get(fx, fy, fz), u, v;
    float t, s;
    if (!closest(a, b, e, f, t, s, u, v)) {
        put(bx, by, bz, scale(add(a, b), 0.5f));
        put(fx, fy, fz, scale(add(e, f), 0.5f));
        return 0;
    }
    int ia, ib;
    choose(t, s, ia, ib);
    // The variables already hold the far ends b and f, so choice 1 needs no write.
    if (ia != 1) put(bx, by, bz, ia == 0 ? a : add(a, scale(u, t)));
    if (ib != 1) put(fx, fy, fz, ib == 0 ? e : add(e, scale(v, s)));
    return 0;
}

// The first face, in face order, that the segment a-b passes through: its
// side (1 along the winding, 2 against it). The out point keeps its value
// on a hit; otherwise it takes the last plane crossing, or a.
int zu_eng3d_projectlinetoface(float ax, float ay, float az, float bx, float by, float bz, float *x, float *y, float *z,
                               zu_tobj3d *object, int unused)
{
    (void)unused;
    if (x == nullptr || y == nullptr || z == nullptr || object == nullptr) return 0;
    // h starts at a, which is what the caller gets back if no plane is crossed.
    vec a = {ax, ay, az}, b = {bx, by, bz}, d = sub(b, a), h = a;
    // The object's points are relative to its position. Only this offset is applied, so the points
    // must already be turned.
    vec pivot = {object->pos[0], object->pos[1], object->pos[2]};
    // Squared once, so that the distance tests below can compare dot products without a square
    // root.
    float w2 = ptr_teng3d.weldingsize * ptr_teng3d.weldingsize;
    for (int i = 0; i < object->nbface; i++) {
        const tobj3dface &face = object->face[i];
        int n = face.nbpoint;
        // Faces cut below three corners, or whose numbers point outside
        // the object (they come from files), are passed over.
        if (n < 3 || face.firstpoint < 0 || (int64_t)face.firstpoint + n > object->nbpointface) continue;
        const tobj3dpointface *corner = object->pointface.get() + face.firstpoint;
        bool valid = true;
        for (int k = 0; k < n && valid; k++)
            valid = corner[k].point >= 0 && corner[k].point < object->nbpoint;
        if (!valid) continue;
        auto at = [&](int k) {
            const float *p = object->point.get() + 3 * corner[k].point;
            return add(pivot, {p[0], p[1], p[2]});
        };
        vec p0 = at(0), p1 = at(1), p2 = at(2);
        // The plane comes from the first three corners alone, so a face with more corners is taken
        // to be flat. The cross product follows the winding.
        vec normal = cross(sub(p1, p0), sub(p2, p1));
        float l = length(normal);
        if (l != 0.0f) normal = scale(normal, 1.0f / l);
        float nd = dot(normal, d);
        // Skips a face parallel to the segment, and also one whose first three corners lie in a
        // line, since its normal is zero.
        if (nd == 0.0f) continue;
        float t = -dot(normal, sub(a, p0)) / nd;
        // The plane is crossed outside the stretch from a to b. Both ends count as part of it.
        if (t < 0.0f || t > 1.0f) continue;
        h = add(a, scale(d, t));
        vec bh = sub(b, h);
        // A segment that ends within the welding distance of the face only touches it and is not a
        // hit. The start a gets no such test.
        if (dot(bh, bh) < w2) continue;
        bool near = false;
        for (int k = 0; k < n && !near; k++) {
            vec bc = sub(b, at(k));
            // Likewise, a segment that ends on one of the face's corners does not count as passing
            // through.
            near = dot(bc, bc) < w2;
        }
        if (near) continue;
        int sides = 0;
        vec ha = sub(h, a);
        for (int k = 0; k < n; k++) {
            vec c = at(k), next = at(k + 1 < n ? k + 1 : 0);
            // Normal of the plane through a and one edge of the face. If ha lies on the same side
            // of these planes for the edges all round, the segment passes inside the outline; this
            // holds for convex faces.
            vec m = cross(sub(c, a), sub(next, c));
            float ml = length(m);
            if (ml != 0.0f) m = scale(m, 1.0f / ml);
            float e = dot(m, ha);
            if (e > 0.0f) sides |= 1;
            if (e < 0.0f) sides |= 2;
        }
        // One bit alone means a consistent side, and it also tells the direction relative to the
        // winding. Both bits, 3, means the crossing is outside; 0 means that no edge gave a side.
        if (sides == 1 || sides == 2) return sides;
    }
    put(x, y, z, h);
    return 0;
}

// --- Visibility ------------------------------------------------------------------------

int zu_eng3d_getspherevisibilitymin(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z, float *radius)
{
    if (!x || !y || !z || !radius) return 0;
    vec q = tocamera(camx, camy, camz, m, get(x, y, z));
    // The projected radius is measured at the depth of the centre: r times the factor there.
    // Without a matrix tocamera just shifts the point.
    float k = invdepth(q.z), r = *radius;
    *x = ptr_teng3d.centrex + q.x * k;
    *y = ptr_teng3d.centrey + q.y * k;
    *z = q.z;
    *radius = (q.x + r) * k - q.x * k;
    return 0;
}

int zu_eng3d_getspherevisibilitymax(float camx, float camy, float camz, zu_teng3dmatrix *m, float *x, float *y,
                                    float *z, float *radius)
{
    if (!x || !y || !z || !radius) return 0;
    vec q = tocamera(camx, camy, camz, m, get(x, y, z));
    float r = *radius, k = invdepth(q.z), X = q.x * k, Y = q.y * k;
    // Factors at the near and far ends of the sphere. As depth is held at 1, the near one stays
    // finite even when the camera is inside the sphere.
    float kn = invdepth(q.z - r), kf = invdepth(q.z + r);
    float dn = (q.x + r) * kn - q.x * kn, df = (q.x + r) * kf - q.x * kf;
    float dx = q.x * kf - X, dy = q.y * kf - Y;
    *x = ptr_teng3d.centrex + X;
    *y = ptr_teng3d.centrey + Y;
    *z = q.z;
    *radius = (dn >= df ? dn : df) + zu_driver_sqrt(dy * dy + dx * dx);
    return 0;
}

int zu_eng3d_checkspherevisibility(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                   float radius)
{
    vec q = tocamera(camx, camy, camz, m, {x, y, z});
    float r = radius;
    // The sphere lies wholly nearer than 1 or wholly beyond the far plane.
    if (q.z + r < 1.0f || q.z - r > ptr_teng3d.fzfar) return 0;
    int result = ZU_ENG3D_VISIBLE;
    // A sphere reaching over either depth limit gets the same flag; the renderers then cut each
    // face themselves.
    if (q.z - r < 1.0f) result |= ZU_ENG3D_CLIPZ;
    if (q.z + r > ptr_teng3d.fzfar) result |= ZU_ENG3D_CLIPZ;
    // Projects the centre as if it lay at the given depth, and gives the radius on screen there.
    auto at = [&](float depth, float &sx, float &sy, float &d) {
        float k = invdepth(depth);
        sx = ptr_teng3d.centrex + q.x * k;
        sy = ptr_teng3d.centrey + q.y * k;
        d = (q.x + r) * k - q.x * k;
    };
    float sx, sy, d;
    const float xmin = (float)ptr_teng3d.clipxmin, xmax = (float)ptr_teng3d.clipxmax;
    const float ymin = (float)ptr_teng3d.clipymin, ymax = (float)ptr_teng3d.clipymax;
    at(q.z + 0.5f * r, sx, sy, d);
    if (sx + d < xmin || sx - d > xmax || sy + d < ymin || sy - d > ymax) return 0;
    // The clip flags are taken at the nearest depth, where the projected radius is largest, so
    // they are set sooner than at the centre's own depth.
    at(q.z - r, sx, sy, d);
    if (xmin > sx - d || sx + d > xmax) result |= ZU_ENG3D_CLIPX;
    if (ymin > sy - d || sy + d > ymax) result |= ZU_ENG3D_CLIPY;
    return result;
}

int zu_eng3d_getboxvisibilitymax(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                 float hx, float hy, float hz, float *xmin, float *xmax, float *ymin, float *ymax,
                                 float *zmin, float *zmax)
{
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 8; i++) {
        vec p;
        boxcorner({x, y, z}, {hx, hy, hz}, i, p);
        vec q = tocamera(camx, camy, camz, m, p);
        float sx, sy;
        // Without a matrix there is no division by depth: x and y are just shifted to the screen
        // centre.
        screenpoint(q, m != nullptr, sx, sy);
        const float v[3] = {sx, sy, q.z};
        for (int a = 0; a < 3; a++) {
            // The first corner sets both bounds, so the zeros they start with do not influence the
            // result.
            if (i == 0 || v[a] < lo[a]) lo[a] = v[a];
            if (i == 0 || v[a] > hi[a]) hi[a] = v[a];
        }
    }
    put(xmin, ymin, zmin, {lo[0], lo[1], lo[2]});
    put(xmax, ymax, zmax, {hi[0], hi[1], hi[2]});
    return 0;
}

int zu_eng3d_getboxvisibilitymin(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                 float hx, float hy, float hz, float *xmin, float *xmax, float *ymin, float *ymax,
                                 float *zmin, float *zmax)
{
    bool divide = m != nullptr;
    vec c = tocamera(camx, camy, camz, m, {x, y, z});
    float Q, N, O = c.z;
    screenpoint(c, divide, Q, N);
    // Looks for the inner box, where each side is the projected corner value closest to the
    // centre. The bounds start far out so that a corner on the right side can replace them.
    float xl = Q - 65536.0f * hx, xh = Q + 65536.0f * hx;
    float yl = N - 65536.0f * hy, yh = N + 65536.0f * hy;
    float zl = O - 65536.0f * hz, zh = O + 65536.0f * hz;
    // One bit per side records whether a corner replaced its starting bound, so that the far-out
    // start is not handed back.
    int flags = 0;
    float smallest = O;
    for (int i = 0; i < 8; i++) {
        vec p;
        boxcorner({x, y, z}, {hx, hy, hz}, i, p);
        vec q = tocamera(camx, camy, camz, m, p);
        float V, W, L = q.z;
        screenpoint(q, divide, V, W);
        if (L < 1.0f) {
            // Corners nearer than 1 have no usable projection. They do not move the bounds, but
            // their depth is remembered for the decision after the loop.
            if (L < smallest) smallest = L;
            continue;
        }
        // With the centre at Q = 100 and corners at 60, 70, 130 and 150, xl ends at 70 and xh at
        // 130. A corner level with the centre is tried on the low side first.
        if (!(V > Q) && V > xl)
            xl = V, flags |= 1;
        else if (!(V < Q) && V < xh)
            xh = V, flags |= 2;
        if (!(W > N) && W > yl)
            yl = W, flags |= 4;
        else if (!(W < N) && W < yh)
            yh = W, flags |= 8;
        if (!(L > O) && L > zl)
            zl = L, flags |= 0x10;
        else if (!(L < O) && L < zh)
            zh = L, flags |= 0x20;
    }
    if (smallest >= 1.0f) {
        // A side that no corner replaced falls back to the centre's value.
        put(xmin, ymin, zmin, {(flags & 1) ? xl : Q, (flags & 4) ? yl : N, (flags & 0x10) ? zl : O});
        put(xmax, ymax, zmax, {(flags & 2) ? xh : Q, (flags & 8) ? yh : N, (flags & 0x20) ? zh : O});
    } else {
        // Part of the box, or its centre, is nearer than 1: the inner box shrinks to the projected
        // centre, and both depths report the nearest value found.
        put(xmin, ymin, zmin, {Q, N, smallest});
        put(xmax, ymax, zmax, {Q, N, smallest});
    }
    return 0;
}

int zu_eng3d_checkboxvisibility(float camx, float camy, float camz, zu_teng3dmatrix *m, float x, float y, float z,
                                float hx, float hy, float hz)
{
    float sxl, sxh, syl, syh, zl, zh;
    // Tests the outer box of the eight corners. Corners nearer than 1 are projected as if at depth
    // 1, while zl keeps their real depth for the tests that follow.
    zu_eng3d_getboxvisibilitymax(camx, camy, camz, m, x, y, z, hx, hy, hz, &sxl, &sxh, &syl, &syh, &zl, &zh);
    if (zh < 1.0f || zl > ptr_teng3d.fzfar) return 0;
    int result = zl < 1.0f ? ZU_ENG3D_VISIBLE | ZU_ENG3D_CLIPZ : ZU_ENG3D_VISIBLE;
    if (zh > ptr_teng3d.fzfar) result |= ZU_ENG3D_CLIPZ;
    const float xmin = (float)ptr_teng3d.clipxmin, xmax = (float)ptr_teng3d.clipxmax;
    const float ymin = (float)ptr_teng3d.clipymin, ymax = (float)ptr_teng3d.clipymax;
    // The screen box lies wholly outside the window. Touching its border still counts as visible.
    if (xmin > sxh || xmax < sxl || ymin > syh || ymax < syl) return 0;
    if (xmin > sxl || sxh > xmax) result |= ZU_ENG3D_CLIPX;
    if (ymin > syl || syh > ymax) result |= ZU_ENG3D_CLIPY;
    return result;
}

// --- Intersections ---------------------------------------------------------------------

int zu_eng3d_checkspheretosphereintersection(float x1, float y1, float z1, float r1, float x2, float y2, float z2,
                                             float r2)
{
    float d = zu_eng3d_getdistpoint(x1, y1, z1, x2, y2, z2);
    // 0 is apart, 1 overlapping, 2 the first sphere inside the second, 3 the second inside the
    // first. With r1 = 1, r2 = 5 and d = 3, 5 > 4 gives 2. Spheres that just touch give 1.
    if (d > r1 + r2) return 0;
    if (r2 > d + r1) return 2;
    if (r1 > d + r2) return 3;
    return 1;
}

int zu_eng3d_checkboxtoboxintersection(float ax, float ay, float az, float ahx, float ahy, float ahz, float bx,
                                       float by, float bz, float bhx, float bhy, float bhz)
{
    const float alo[3] = {ax - ahx, ay - ahy, az - ahz}, ahi[3] = {ax + ahx, ay + ahy, az + ahz};
    const float blo[3] = {bx - bhx, by - bhy, bz - bhz}, bhi[3] = {bx + bhx, by + bhy, bz + bhz};
    auto apart = [&](int i) { return ahi[i] < blo[i] || alo[i] > bhi[i]; };
    // Strict on both sides, so a box that shares a side with the one around it counts as
    // overlapping, not as inside.
    auto ainb = [&](int i) { return blo[i] < alo[i] && ahi[i] < bhi[i]; };
    auto bina = [&](int i) { return alo[i] < blo[i] && bhi[i] < ahi[i]; };
    // If neither box has a positive z half-size, both are treated as rectangles and z is left out.
    bool flat = !(ahz > 0.0f) && !(bhz > 0.0f);
    if (apart(0) || apart(1)) return 0;
    if (!flat && apart(2)) return 0;
    if (ainb(0) && ainb(1) && (flat || ainb(2))) return 2;
    if (bina(0) && bina(1)) {
        if (flat) return 2;
        if (bina(2)) return 3;
    }
    return 1;
}

int zu_eng3d_checkspheretoboxintersection(float sx, float sy, float sz, float r, float bx, float by, float bz, float hx,
                                          float hy, float hz)
{
    vec s = {sx, sy, sz}, c = {bx, by, bz}, h = {hx, hy, hz};
    // Quick way out: the box fits in a sphere of radius length(h) around its centre, so beyond the
    // sum of the radii nothing can meet.
    if (length(sub(s, c)) > r + length(h)) return 0;
    // The four edges of each face across z, then the edges along z.
    const float xs[2] = {bx - hx, bx + hx}, ys[2] = {by - hy, by + hy}, zs[2] = {bz - hz, bz + hz};
    // Corners in order around the rectangle, with the first repeated so that e + 1 is valid for
    // the last edge.
    const int ring[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    auto near = [&](vec a, vec b) {
        return r > zu_eng3d_getdistpointsegment(sx, sy, sz, a.x, a.y, a.z, b.x, b.y, b.z);
    };
    for (int f = 1; f >= 0; f--)
        for (int e = 0; e < 4; e++) {
            vec a = {xs[ring[e][0]], ys[ring[e][1]], zs[f]}, b = {xs[ring[e + 1][0]], ys[ring[e + 1][1]], zs[f]};
            if (near(a, b)) return 1;
        }
    // A box without height has no edges along z.
    if (hz > 0.0f)
        for (int e = 0; e < 4; e++) {
            vec a = {xs[ring[e][0]], ys[ring[e][1]], zs[0]}, b = {xs[ring[e][0]], ys[ring[e][1]], zs[1]};
            if (near(a, b)) return 1;
        }
    // No edge is within reach, which leaves a sphere inside the box, one that meets the middle of
    // a face, or a miss. The sphere is replaced by its cube for this: radius 1 at the centre of a
    // box of half-size 5 is about 7.07 from the nearest edge and gives 2, inside.
    return zu_eng3d_checkboxtoboxintersection(sx, sy, sz, r, r, r, bx, by, bz, hx, hy, hz);
}
