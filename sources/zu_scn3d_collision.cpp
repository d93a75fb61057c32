// Velkoran Zu scenes: collision tests of a moving cylinder (a movement
// with a radius tolerance at the faces' planes) and of a sphere pushed out
// of the faces it overlaps, against the stored scene (src, through the face
// octrees), the scene as last transformed (dst), or the objects of a
// sector's octree. One module-wide query state feeds the octree visitors.
#include "zu_scn3d.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_obj3d.h"
#include "zu_octree.h"
#include "zu_profile.h"

#include <cstdint>
#include <utility>

tscn3dcol3dcb ptr_tscn3dcol3dcb;

namespace {

struct vec {
    float x, y, z;
};

inline vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec add(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec scale(vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Unit length, or unchanged when of length 0.
inline vec normalised(vec a)
{
    float l = zu_driver_sqrt(dot(a, a));
    return l == 0.0f ? a : scale(a, 1.0f / l);
}

inline float distsegment(vec p, vec a, vec b)
{
    return zu_eng3d_getdistpointsegment(p.x, p.y, p.z, a.x, a.y, a.z, b.x, b.y, b.z);
}

inline vec endpoint(const tscn3dcol3dcb &q) { return {*q.endx, *q.endy, *q.endz}; }

inline void put(float *x, float *y, float *z, vec v) { *x = v.x, *y = v.y, *z = v.z; }

// Where a form reads an object's points: stored ones shifted by the pivot,
// or the transformed ones as they are.
struct tpoints {
    const float *p;
    vec offset;
};

inline vec at(const tpoints &s, int i)
{
    return {s.p[3 * i] + s.offset.x, s.p[3 * i + 1] + s.offset.y, s.p[3 * i + 2] + s.offset.z};
}

tpoints srcpoints(const zu_tobj3d *o) { return {o->point.get(), {o->pos[0], o->pos[1], o->pos[2]}}; }
tpoints dstpoints(const zu_tobj3d *o) { return {o->camerapoints.get(), {0.0f, 0.0f, 0.0f}}; }

vec srccentre(const zu_tobj3d *o)
{
    return {o->pos[0] + o->spherepos[0], o->pos[1] + o->spherepos[1], o->pos[2] + o->spherepos[2]};
}

vec dstcentre(const zu_tobj3d *o)
{
    return {o->posdst[0] + o->sphereposdst[0], o->posdst[1] + o->sphereposdst[1], o->posdst[2] + o->sphereposdst[2]};
}

// A face's corners, or null when the face has under 3 or names corners or
// points outside the object (cut or read from a damaged file).
const tobj3dpointface *cornersof(const zu_tobj3d *o, const tobj3dface &f)
{
    int n = f.nbpoint;
    if (n < 3 || f.firstpoint < 0 || (int64_t)f.firstpoint + n > o->nbpointface) return nullptr;
    const tobj3dpointface *c = o->pointface.get() + f.firstpoint;
    for (int k = 0; k < n; k++)
        if (c[k].point < 0 || c[k].point >= o->nbpoint) return nullptr;
    return c;
}

// Which side of the plane through the eye e and the edge v to w the point
// i lies on: bit 1 one side, bit 2 the other, 0 in the plane. The sign
// alone is read, so the plane's normal is left unnormalised.
inline int side(vec e, vec v, vec w, vec i)
{
    float s = dot(cross(sub(v, e), sub(w, v)), sub(i, e));
    return s > 0.0f ? 1 : s < 0.0f ? 2 : 0;
}

// The same for a point q on a triangle's plane of normal n, seen from
// along n: what the side from any eye off the plane above q gives, and
// still an answer for an eye lying on the plane.
inline int sidealong(vec n, vec v, vec w, vec q)
{
    float s = dot(cross(sub(v, q), sub(w, v)), n);
    return s > 0.0f ? 1 : s < 0.0f ? 2 : 0;
}

bool selected(const zu_tobj3d &o, int mask)
{
    return mask == 0 ? (o.flags & ZU_OBJ3D_HIDE) == 0 : (o.collisionid & mask) != 0;
}

// The index of a face-array address of the query's object, or -1.
int faceindex(const zu_tobj3d *o, const void *item)
{
    if (o == nullptr || !o->face || item == nullptr) return -1;
    uintptr_t base = (uintptr_t)o->face.get(), at = (uintptr_t)item;
    if (at < base || (at - base) % sizeof(tobj3dface) != 0) return -1;
    uintptr_t i = (at - base) / sizeof(tobj3dface);
    return i < (uintptr_t)o->nbface ? (int)i : -1;
}

// The index of an object-array address of the query's scene, or -1.
int objectindex(const zu_tscn3d *scene, const void *item)
{
    if (scene == nullptr || !scene->obj3d || item == nullptr) return -1;
    uintptr_t base = (uintptr_t)scene->obj3d.get(), at = (uintptr_t)item;
    if (at < base || (at - base) % sizeof(zu_tobj3d) != 0) return -1;
    uintptr_t i = (at - base) / sizeof(zu_tobj3d);
    return i < (uintptr_t)scene->nbobj3d ? (int)i : -1;
}

// Cylinder -----------------------------------------------------------------------------

// One fan triangle against the movement from the start to the current
// end; a hit moves the end to the crossing.
bool cylindertriangle(tscn3dcol3dcb &q, vec a, vec b, vec c, bool first, bool twosided)
{
    vec s = {q.x, q.y, q.z}, e = endpoint(q), sa = sub(s, a);
    vec n = cross(sub(b, a), sub(c, b));
    // Only a masked query sees one-sided faces from their front alone.
    if (q.mask != 0 && !twosided && !(dot(n, sa) > 0.0f)) return false;
    vec se = sub(e, s);
    // Most triangles lie wholly before or beyond the movement: the crossing
    // parameter needs no unit normal to tell, and the square root is spent
    // on the few left (their parameter then taken with the unit normal).
    float du = dot(n, se), tu = -dot(n, sa) / du;
    if (du != 0.0f && !(tu >= -0.001f && tu <= 1.001f)) return false;
    n = normalised(n);
    float d = dot(n, se);
    if (d == 0.0f) return false;
    float t = -dot(n, sa) / d;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    vec i = add(s, scale(se, t));
    int bits = side(s, a, b, i) | side(s, b, c, i);
    if (bits == 3) return false;
    bits |= side(s, c, a, i);
    if (bits != 1 && bits != 2) {
        float r = q.radius;
        if (!(r > 0.0f)) return false;
        // The first edge is shared by no earlier triangle of the fan.
        bool near = (first && distsegment(i, a, b) < r) || distsegment(i, b, c) < r || distsegment(i, c, a) < r;
        if (!near) return false;
    }
    put(q.endx, q.endy, q.endz, i);
    put(q.normx, q.normy, q.normz, twosided ? normalised(sub(s, i)) : n);
    q.hit = 1;
    return true;
}

void cylinderface(tscn3dcol3dcb &q, const zu_tobj3d *o, int index, const tpoints &points)
{
    const tobj3dface &f = o->face[index];
    if (q.mask == 0 && (f.flags & zu_obj3dface_flagblended)) return;
    const tobj3dpointface *c = cornersof(o, f);
    if (c == nullptr) return;
    int n = f.nbpoint;
    bool twosided = (f.flags & zu_obj3dface_flagtwosided) != 0;
    q.nbprimitive += n - 2;
    vec a = at(points, c[0].point);
    for (int k = 0; k + 2 < n; k++) {
        if (cylindertriangle(q, a, at(points, c[k + 1].point), at(points, c[k + 2].point), k == 0, twosided))
            *q.face = index;
        else
            q.nbfailed++;
    }
}

// Whether a node may hold something the movement reaches: the segment
// meets the box grown by margin, and passes within reach of its centre.
// The box is met or missed by clipping the segment to each axis's slab, a
// little wider for rounding; that also covers both ends lying beyond one
// side, and rejects the long slanted movements that pass a flat node's
// bounding sphere without touching its box.
bool cylindernode(const tscn3dcol3dcb &q, vec c, vec h, float reach, float margin)
{
    const float sa[3] = {q.x, q.y, q.z}, ea[3] = {*q.endx, *q.endy, *q.endz};
    const float ca[3] = {c.x, c.y, c.z}, ha[3] = {h.x, h.y, h.z};
    float low[3], high[3];
    for (int k = 0; k < 3; k++) {
        float slack = margin + 1e-4f * (ha[k] + (ca[k] < 0.0f ? -ca[k] : ca[k])) + 1e-4f;
        high[k] = ca[k] + ha[k] + slack, low[k] = ca[k] - ha[k] - slack;
        if ((sa[k] > high[k] && ea[k] > high[k]) || (sa[k] < low[k] && ea[k] < low[k])) return false;
    }
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; k++) {
        float d = ea[k] - sa[k];
        if (d == 0.0f) continue;
        float inverse = 1.0f / d, ta = (low[k] - sa[k]) * inverse, tb = (high[k] - sa[k]) * inverse;
        if (ta > tb) std::swap(ta, tb);
        t0 = ta > t0 ? ta : t0, t1 = tb < t1 ? tb : t1;
        if (t0 > t1) return false;
    }
    // The distance from the centre to the segment, squared.
    vec s = {sa[0], sa[1], sa[2]}, se = {ea[0] - sa[0], ea[1] - sa[1], ea[2] - sa[2]}, w = sub(c, s);
    float dd = dot(se, se), t = 0.5f;
    if (dd != 0.0f) t = dot(w, se) / dd, t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    vec off = sub(w, scale(se, t));
    return dot(off, off) < reach * reach;
}

// Sphere -------------------------------------------------------------------------------

void push(tscn3dcol3dcb &q, vec p, vec normal)
{
    q.x = p.x, q.y = p.y, q.z = p.z;
    put(q.endx, q.endy, q.endz, p);
    put(q.normx, q.normy, q.normz, normal);
    q.hit = 1;
}

// One fan triangle against the current centre; a push moves it. Only the
// polygon's own edges push: a to b is one for the first triangle of the
// fan alone and c to a for the last alone; the diagonals between them lie
// inside the face, and a sphere resting on a flat quad near one must not
// be pushed sideways off it.
bool spheretriangle(tscn3dcol3dcb &q, vec a, vec b, vec c, bool first, bool last, bool twosided)
{
    float r = q.radius;
    vec p = {q.x, q.y, q.z};
    vec n = cross(sub(b, a), sub(c, b));
    if (!twosided && !(dot(n, sub(p, a)) > 0.0f)) return false;
    n = normalised(n);
    vec dir = scale(n, -r);
    float d = dot(n, dir);
    if (d == 0.0f) return false;
    float t = -dot(n, sub(p, a)) / d;
    // Beyond 1 the plane lies farther than the radius.
    if (!(t >= -1.0f && t <= 1.0f)) return false;
    vec foot = add(p, scale(dir, t));
    int bits = sidealong(n, a, b, foot) | sidealong(n, b, c, foot);
    if (bits != 3) bits |= sidealong(n, c, a, foot);
    if (bits == 1 || bits == 2) {
        vec v = normalised(sub(p, foot));
        push(q, add(foot, scale(v, r)), v);
        return true;
    }
    bool pushed = false;
    auto edge = [&](vec v, vec w) {
        if (!(distsegment(p, v, w) < r)) return;
        vec k = p;
        zu_eng3d_projectpointtosegment(&k.x, &k.y, &k.z, v.x, v.y, v.z, w.x, w.y, w.z);
        vec u = normalised(sub(p, k));
        p = add(k, scale(u, r));
        push(q, p, u);
        pushed = true;
    };
    if (first) edge(a, b);
    edge(b, c);
    if (last) edge(c, a);
    return pushed;
}

void sphereface(tscn3dcol3dcb &q, const zu_tobj3d *o, int index, const tpoints &points)
{
    const tobj3dface &f = o->face[index];
    if (q.mask == 0 && (f.flags & zu_obj3dface_flagblended)) return;
    const tobj3dpointface *c = cornersof(o, f);
    if (c == nullptr) return;
    int n = f.nbpoint;
    bool twosided = (f.flags & zu_obj3dface_flagtwosided) != 0;
    q.nbprimitive += n - 2;
    vec a = at(points, c[0].point);
    for (int k = 0; k + 2 < n; k++) {
        if (spheretriangle(q, a, at(points, c[k + 1].point), at(points, c[k + 2].point), k == 0, k + 3 == n, twosided))
            *q.face = index;
        else
            q.nbfailed++;
    }
}

bool spherenode(const tscn3dcol3dcb &q, vec c, vec h, float radius)
{
    float r = q.radius, dx = q.x - c.x, dy = q.y - c.y, dz = q.z - c.z;
    dx = dx < 0.0f ? -dx : dx, dy = dy < 0.0f ? -dy : dy, dz = dz < 0.0f ? -dz : dz;
    if ((r + radius) * (r + radius) <= dx * dx + dy * dy + dz * dz) return false;
    return !(h.x <= dx - r || h.y <= dy - r || h.z <= dz - r);
}

// Objects and queries --------------------------------------------------------------------

enum tform { src, dst };

// One object of the query: the mask rule, the bounding-sphere pre-test,
// then its one given face, its face octree (src) or every face; a hit
// within it names it.
void testobject(tscn3dcol3dcb &q, bool sphere, tform form, int index, int onlyface)
{
    zu_tobj3d *o = &q.scene->obj3d[index];
    if (!selected(*o, q.mask)) return;
    vec centre = form == src ? srccentre(o) : dstcentre(o);
    float reach = q.radius + o->sphere;
    if (sphere) {
        vec d = sub({q.x, q.y, q.z}, centre);
        if (!(dot(d, d) <= reach * reach)) return;
    } else if (!(distsegment(centre, {q.x, q.y, q.z}, endpoint(q)) <= reach)) {
        return;
    }
    tpoints points = form == src ? srcpoints(o) : dstpoints(o);
    if (points.p == nullptr || !o->face) return;
    int saved = q.hit;
    q.hit = 0;
    q.object = o;
    auto face = sphere ? sphereface : cylinderface;
    if (onlyface >= 0)
        face(q, o, onlyface, points);
    else if (form == src && o->octree.node && o->octree.nbnode >= 1)
        zu_octree_test(&o->octree, sphere ? zu_scn3d_testcol3dspheresrccbk : zu_scn3d_testcol3dcylindersrccbk, nullptr);
    else
        for (int i = 0; i < o->nbface; i++)
            face(q, o, i, points);
    if (q.hit) *q.obj3d = index;
    q.hit |= saved;
}

bool ready(zu_tscn3d *scene, float *x1, float *y1, float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    return scene != nullptr && x1 != nullptr && y1 != nullptr && z1 != nullptr && obj3d != nullptr && face != nullptr &&
           nx != nullptr && ny != nullptr && nz != nullptr;
}

tscn3dcol3dcb &begin(zu_tscn3d *scene, int mask, float x, float y, float z, float radius, float *x1, float *y1,
                     float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    tscn3dcol3dcb &q = ptr_tscn3dcol3dcb;
    q = tscn3dcol3dcb{scene, nullptr, mask, x, y, z, radius, x1, y1, z1, obj3d, face, nx, ny, nz, 0, 0, 0};
    zu_profile_addelementcount(ZU_PROFILE_NBCOLLISION, 1);
    return q;
}

// Every object, the given one, or a sector's objects through its octree.
// An object or face index outside the scene or the object tests nothing.
void run(tscn3dcol3dcb &q, bool sphere, tform form, zu_toctree *sector)
{
    int only = *q.obj3d;
    if (sector != nullptr) {
        zu_octree_test(sector, sphere ? zu_scn3d_portaltestcol3dspheresrccbk : zu_scn3d_portaltestcol3dcylindersrccbk,
                       nullptr);
    } else if (only == -1) {
        for (int i = 0; i < q.scene->nbobj3d; i++)
            testobject(q, sphere, form, i, -1);
    } else if (only >= 0 && only < q.scene->nbobj3d) {
        int face = *q.face;
        if (face >= 0 && face < q.scene->obj3d[only].nbface) testobject(q, sphere, form, only, face);
    }
}

void record(const tscn3dcol3dcb &q, vec contact)
{
    teng3dcol3dinfo &r = ptr_teng3dcol3dinfo;
    r.type = 5;
    r.obj3d = *q.obj3d;
    r.face = *q.face;
    r.posx = contact.x, r.posy = contact.y, r.posz = contact.z;
    r.normx = *q.normx, r.normy = *q.normy, r.normz = *q.normz;
}

// The state points into the caller's variables: it is emptied when the
// query ends, so a visitor called outside a query finds nothing to write.
void finish(tscn3dcol3dcb &q)
{
    zu_profile_addelementcount(ZU_PROFILE_NBCOLPRIMITIVE, q.nbprimitive);
    zu_profile_addelementcount(ZU_PROFILE_NBCOLFAILED, q.nbfailed);
    q = tscn3dcol3dcb{};
}

bool hasnodes(const zu_toctree *octree) { return octree != nullptr && octree->node && octree->nbnode >= 1; }

int cylinder(zu_tscn3d *scene, zu_toctree *sector, tform form, int mask, float x0, float y0, float z0, float radius,
             float *x1, float *y1, float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    if (!ready(scene, x1, y1, z1, obj3d, face, nx, ny, nz)) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_COLLISION);
    tscn3dcol3dcb &q = begin(scene, mask, x0, y0, z0, radius, x1, y1, z1, obj3d, face, nx, ny, nz);
    run(q, false, form, sector);
    int hit = q.hit;
    if (hit) {
        record(q, endpoint(q));
        // The caller stops one radius short of the contact.
        if (radius > 0.0f) put(x1, y1, z1, add(endpoint(q), scale({*nx, *ny, *nz}, radius)));
    }
    finish(q);
    zu_profile_endelementtime(ZU_PROFILE_COLLISION);
    return hit;
}

int sphere(zu_tscn3d *scene, zu_toctree *sector, tform form, int mask, float x, float y, float z, float radius,
           float *ox, float *oy, float *oz, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    if (!ready(scene, ox, oy, oz, obj3d, face, nx, ny, nz)) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_COLLISION);
    put(ox, oy, oz, {x, y, z});
    // The stored scene is never tested with a sphere under one unit.
    if (form == src && radius < 1.0f) radius = 1.0f;
    tscn3dcol3dcb &q = begin(scene, mask, x, y, z, radius, ox, oy, oz, obj3d, face, nx, ny, nz);
    run(q, true, form, sector);
    int hit = q.hit;
    if (hit) record(q, sub(endpoint(q), scale({*nx, *ny, *nz}, radius)));
    finish(q);
    zu_profile_endelementtime(ZU_PROFILE_COLLISION);
    return hit;
}

} // namespace

int zu_scn3d_testcol3dcylindersrc(zu_tscn3d *scene, int mask, float x0, float y0, float z0, float radius, float *x1,
                                  float *y1, float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    return cylinder(scene, nullptr, src, mask, x0, y0, z0, radius, x1, y1, z1, obj3d, face, nx, ny, nz);
}

int zu_scn3d_testcol3dcylinderdst(zu_tscn3d *scene, int mask, float x0, float y0, float z0, float radius, float *x1,
                                  float *y1, float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    return cylinder(scene, nullptr, dst, mask, x0, y0, z0, radius, x1, y1, z1, obj3d, face, nx, ny, nz);
}

int zu_scn3d_testcol3dspheresrc(zu_tscn3d *scene, int mask, float x, float y, float z, float radius, float *ox,
                                float *oy, float *oz, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    return sphere(scene, nullptr, src, mask, x, y, z, radius, ox, oy, oz, obj3d, face, nx, ny, nz);
}

int zu_scn3d_testcol3dspheredst(zu_tscn3d *scene, int mask, float x, float y, float z, float radius, float *ox,
                                float *oy, float *oz, int *obj3d, int *face, float *nx, float *ny, float *nz)
{
    return sphere(scene, nullptr, dst, mask, x, y, z, radius, ox, oy, oz, obj3d, face, nx, ny, nz);
}

int zu_scn3d_portaltestcol3dcylindersrc(zu_tscn3d *scene, zu_toctree *octree, int mask, float x0, float y0, float z0,
                                        float radius, float *x1, float *y1, float *z1, int *obj3d, int *face, float *nx,
                                        float *ny, float *nz)
{
    bool whole = hasnodes(octree) && obj3d != nullptr && *obj3d == -1;
    return cylinder(scene, whole ? octree : nullptr, src, mask, x0, y0, z0, radius, x1, y1, z1, obj3d, face, nx, ny,
                    nz);
}

int zu_scn3d_portaltestcol3dspheresrc(zu_tscn3d *scene, zu_toctree *octree, int mask, float x, float y, float z,
                                      float radius, float *ox, float *oy, float *oz, int *obj3d, int *face, float *nx,
                                      float *ny, float *nz)
{
    bool whole = hasnodes(octree) && obj3d != nullptr && *obj3d == -1;
    return sphere(scene, whole ? octree : nullptr, src, mask, x, y, z, radius, ox, oy, oz, obj3d, face, nx, ny, nz);
}

// Visitors ------------------------------------------------------------------------------

int zu_scn3d_testcol3dcylindersrccbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *face,
                                     void *)
{
    tscn3dcol3dcb &q = ptr_tscn3dcol3dcb;
    if (q.scene == nullptr) return face == nullptr ? -1 : 0;
    if (face == nullptr) return cylindernode(q, {x, y, z}, {sx, sy, sz}, 2.0f * q.radius + radius, q.radius) ? 0 : -1;
    int i = faceindex(q.object, face);
    if (i >= 0 && q.object->point) cylinderface(q, q.object, i, srcpoints(q.object));
    return 0;
}

int zu_scn3d_testcol3dspheresrccbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *face,
                                   void *)
{
    tscn3dcol3dcb &q = ptr_tscn3dcol3dcb;
    if (q.scene == nullptr) return face == nullptr ? -1 : 0;
    if (face == nullptr) return spherenode(q, {x, y, z}, {sx, sy, sz}, radius) ? 0 : -1;
    int i = faceindex(q.object, face);
    if (i >= 0 && q.object->point) sphereface(q, q.object, i, srcpoints(q.object));
    return 0;
}

int zu_scn3d_portaltestcol3dcylindersrccbk(float x, float y, float z, float sx, float sy, float sz, float radius,
                                           void *obj3d, void *)
{
    tscn3dcol3dcb &q = ptr_tscn3dcol3dcb;
    if (q.scene == nullptr) return obj3d == nullptr ? -1 : 0;
    // The box is grown by the radius as for faces: a movement passing
    // just outside it still reaches the edges of faces on its border.
    if (obj3d == nullptr) return cylindernode(q, {x, y, z}, {sx, sy, sz}, radius + q.radius, q.radius) ? 0 : -1;
    int i = objectindex(q.scene, obj3d);
    if (i >= 0) testobject(q, false, src, i, -1);
    return 0;
}

int zu_scn3d_portaltestcol3dspheresrccbk(float x, float y, float z, float sx, float sy, float sz, float radius,
                                         void *obj3d, void *)
{
    tscn3dcol3dcb &q = ptr_tscn3dcol3dcb;
    if (q.scene == nullptr) return obj3d == nullptr ? -1 : 0;
    if (obj3d == nullptr) return spherenode(q, {x, y, z}, {sx, sy, sz}, radius) ? 0 : -1;
    int i = objectindex(q.scene, obj3d);
    if (i >= 0) testobject(q, true, src, i, -1);
    return 0;
}
