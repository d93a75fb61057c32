// Velkoran Zu event boxes: the trigger test and the two push tests of
// collision boxes. They read the box and never change it, allocate nothing
// and keep no state between calls.
#include "zu_eventbox.h"

#include "zu_eng3d.h"
#include "zu_profile.h"

#include <cmath>

namespace {

struct vec {
    float x, y, z;
};

vec add(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec scale(vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float length(vec a) { return sqrtf(a.x * a.x + a.y * a.y + a.z * a.z); }
float at(vec a, int axis) { return axis == 0 ? a.x : axis == 1 ? a.y : a.z; }

// The box's own frame. Going back to the world is rotate(v, ax, ay, az);
// going in uses the exact inverse of that rotation (its transpose), so that
// a point taken in and back again is where it was whatever the three angles
// (rotating by the negated angles undoes it only about a single axis).
struct tframe {
    vec o;
    vec column[3]; // the box's x, y and z axes in the world

    tframe(const zu_teventbox *box) : o{box->pos[0], box->pos[1], box->pos[2]}
    {
        const float unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; i++)
            zu_eng3d_rotatepoint3d(unit[i][0], unit[i][1], unit[i][2], box->ang[0], box->ang[1], box->ang[2],
                                   &column[i].x, &column[i].y, &column[i].z);
    }
    vec indirection(vec d) const
    {
        return {d.x * column[0].x + d.y * column[0].y + d.z * column[0].z,
                d.x * column[1].x + d.y * column[1].y + d.z * column[1].z,
                d.x * column[2].x + d.y * column[2].y + d.z * column[2].z};
    }
    vec outdirection(vec d) const
    {
        return add(add(scale(column[0], d.x), scale(column[1], d.y)), scale(column[2], d.z));
    }
    vec in(vec p) const { return add(o, indirection(sub(p, o))); }
    vec out(vec p) const { return add(o, outdirection(sub(p, o))); }
};

bool inside(vec p, vec o, const float *h)
{
    return p.x >= o.x - h[0] && p.x <= o.x + h[0] && p.y >= o.y - h[1] && p.y <= o.y + h[1] && p.z >= o.z - h[2] &&
           p.z <= o.z + h[2];
}

// Strictly inside the face across its two other axes.
bool withinface(vec q, vec o, const float *h, int axis)
{
    for (int i = 0; i < 3; i++) {
        if (i == axis) continue;
        float v = at(q, i), c = at(o, i);
        if (!(v > c - h[i] && v < c + h[i])) return false;
    }
    return true;
}

// Edges as signs of the corners: the loop of the face at -z, the loop of
// the face at +z, then the four edges along z.
const signed char EDGES[12][2][3] = {
    {{-1, -1, -1}, {1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}}, {{1, 1, -1}, {-1, 1, -1}}, {{-1, 1, -1}, {-1, -1, -1}},
    {{-1, -1, 1}, {1, -1, 1}},   {{1, -1, 1}, {1, 1, 1}},   {{1, 1, 1}, {-1, 1, 1}},   {{-1, 1, 1}, {-1, -1, 1}},
    {{-1, -1, -1}, {-1, -1, 1}}, {{1, -1, -1}, {1, -1, 1}}, {{1, 1, -1}, {1, 1, 1}},   {{-1, 1, -1}, {-1, 1, 1}},
};

// Faces by their outward normal's axis and sign: -x, +x, -z, +z, -y, +y.
const struct {
    int axis;
    float sign;
} FACES[6] = {{0, -1}, {0, 1}, {2, -1}, {2, 1}, {1, -1}, {1, 1}};

vec facenormal(int face)
{
    vec m = {0, 0, 0};
    (FACES[face].axis == 0 ? m.x : FACES[face].axis == 1 ? m.y : m.z) = FACES[face].sign;
    return m;
}

vec corner(vec o, const float *h, const signed char *sign)
{
    return {o.x + sign[0] * h[0], o.y + sign[1] * h[1], o.z + sign[2] * h[2]};
}

void writecontact(const zu_teventbox *box, vec contact, vec normal)
{
    ptr_teng3dcol3dinfo.type = 2;
    ptr_teng3dcol3dinfo.sector = box->sector;
    ptr_teng3dcol3dinfo.posx = contact.x;
    ptr_teng3dcol3dinfo.posy = contact.y;
    ptr_teng3dcol3dinfo.posz = contact.z;
    ptr_teng3dcol3dinfo.normx = normal.x;
    ptr_teng3dcol3dinfo.normy = normal.y;
    ptr_teng3dcol3dinfo.normz = normal.z;
}

void put(float *x, float *y, float *z, vec v)
{
    if (x != nullptr) *x = v.x;
    if (y != nullptr) *y = v.y;
    if (z != nullptr) *z = v.z;
}

vec get(const float *x, const float *y, const float *z)
{
    return {x != nullptr ? *x : 0.0f, y != nullptr ? *y : 0.0f, z != nullptr ? *z : 0.0f};
}

bool collides(const zu_teventbox *box, int mask)
{
    return box != nullptr && (box->flags & ZU_EVENTBOX_ENABLED) != 0 && (box->collisionid & mask) != 0;
}

// The push of a sphere out of a box's surface; false when no test fired.
bool pushbox(const zu_teventbox *box, vec p, float r, vec &e, vec &n)
{
    tframe f(box);
    const float *h = box->size;
    vec q = f.in(p), normal = {0, -1, 0}, contact = {0, 0, 0};
    bool fired = false;
    for (const auto &edge : EDGES) {
        vec a = corner(f.o, h, edge[0]), b = corner(f.o, h, edge[1]), c = q;
        zu_eng3d_projectpointtosegment(&c.x, &c.y, &c.z, a.x, a.y, a.z, b.x, b.y, b.z);
        float d = length(sub(q, c));
        if (!(r > d)) continue;
        vec v = d != 0.0f ? scale(sub(q, c), 1.0f / d) : vec{1, 0, 0};
        q = add(c, scale(v, r));
        normal = v;
        contact = c;
        fired = true;
    }
    for (int i = 0; i < 6; i++) {
        vec m = facenormal(i), centre = add(f.o, scale(m, h[FACES[i].axis])), c = q;
        zu_eng3d_projectpointtoplane(&c.x, &c.y, &c.z, centre.x, centre.y, centre.z, m.x, m.y, m.z);
        if (!(r > length(sub(q, c))) || !withinface(c, f.o, h, FACES[i].axis)) continue;
        q = add(c, scale(m, r));
        normal = m;
        contact = c;
        fired = true;
    }
    if (!fired) return false;
    e = f.out(q);
    n = f.outdirection(normal);
    writecontact(box, f.out(contact), n);
    return true;
}

int testsphere(zu_teventbox *box, int mask, vec p, float r, vec &e, vec &n)
{
    e = p;
    n = {0, -1, 0};
    if (!collides(box, mask)) return 0;
    vec o = {box->pos[0], box->pos[1], box->pos[2]};
    float d = length(sub(p, o));
    if (d >= r + box->radius) return 0;
    if (box->type != ZU_EVENTBOX_BOX) {
        zu_profile_addelementcount(ZU_PROFILE_NBCOLPRIMITIVE, 1);
        vec v = d != 0.0f ? scale(sub(p, o), 1.0f / d) : vec{1, 0, 0};
        e = add(o, scale(v, r + box->radius));
        n = v;
        writecontact(box, add(o, scale(v, box->radius)), v);
        return 1;
    }
    zu_profile_addelementcount(ZU_PROFILE_NBCOLPRIMITIVE, 6);
    return pushbox(box, p, r, e, n) ? 1 : 0;
}

} // namespace

int zu_eventbox_test(zu_teventbox *box, float x0, float y0, float z0, float x1, float y1, float z1, float radius,
                     int step)
{
    (void)radius;
    if (box == nullptr || (box->flags & ZU_EVENTBOX_ENABLED) == 0 || box->collisionid != 0) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_COLLISION);
    zu_profile_addelementcount(ZU_PROFILE_NBCOLLISION, 1);
    int result = 0;
    float d = zu_eng3d_getdistpointsegment(box->pos[0], box->pos[1], box->pos[2], x0, y0, z0, x1, y1, z1);
    if (box->type == ZU_EVENTBOX_SPHERE) {
        result = d <= box->radius ? 1 : 0;
    } else if (box->type == ZU_EVENTBOX_BOX && d <= box->radius) {
        tframe f(box);
        vec a = f.in({x0, y0, z0}), b = f.in({x1, y1, z1});
        bool in0 = inside(a, f.o, box->size), in1 = inside(b, f.o, box->size);
        if (step == -1) {
            result = in1;
        } else if (step <= 0 || in0 || in1) {
            result = in0 || in1;
        } else {
            // The samples lie on a line through a convex box, so those
            // inside form one run: all are inside when the first and the
            // last are, and a large step costs no more than a small one.
            vec delta = scale(sub(b, a), 1.0f / ((float)step + 1.0f));
            result = inside(add(a, delta), f.o, box->size) && inside(add(a, scale(delta, (float)step)), f.o, box->size);
        }
    }
    zu_profile_endelementtime(ZU_PROFILE_COLLISION);
    return result;
}

int zu_eventbox_testcol3dsphere(zu_teventbox *box, int mask, float x, float y, float z, float radius, float *ex,
                                float *ey, float *ez, float *nx, float *ny, float *nz)
{
    zu_profile_beginelementtime(ZU_PROFILE_COLLISION);
    vec e, n;
    int result = testsphere(box, mask, {x, y, z}, radius, e, n);
    put(ex, ey, ez, e);
    put(nx, ny, nz, n);
    zu_profile_endelementtime(ZU_PROFILE_COLLISION);
    return result;
}

int zu_eventbox_testcol3dcylinder(zu_teventbox *box, int mask, float x, float y, float z, float radius, float *ex,
                                  float *ey, float *ez, float *nx, float *ny, float *nz)
{
    put(nx, ny, nz, {0, -1, 0});
    if (!collides(box, mask)) return 0;
    zu_profile_beginelementtime(ZU_PROFILE_COLLISION);
    vec p = {x, y, z}, e = get(ex, ey, ez), o = {box->pos[0], box->pos[1], box->pos[2]};
    float r = radius;
    if (zu_eng3d_getdistpointsegment(o.x, o.y, o.z, p.x, p.y, p.z, e.x, e.y, e.z) >= r + box->radius) {
        zu_profile_endelementtime(ZU_PROFILE_COLLISION);
        return 0;
    }
    if (box->type != ZU_EVENTBOX_BOX) {
        zu_profile_addelementcount(ZU_PROFILE_NBCOLPRIMITIVE, 1);
        vec c = o;
        zu_eng3d_projectpointtosegment(&c.x, &c.y, &c.z, p.x, p.y, p.z, e.x, e.y, e.z);
        vec v = sub(c, o);
        float l = length(v);
        if (l != 0.0f) v = scale(v, 1.0f / l);
        put(ex, ey, ez, add(o, scale(v, r + box->radius)));
        put(nx, ny, nz, v);
        writecontact(box, add(o, scale(v, box->radius)), v);
        zu_profile_endelementtime(ZU_PROFILE_COLLISION);
        return 1;
    }
    zu_profile_addelementcount(ZU_PROFILE_NBCOLPRIMITIVE, 6);
    tframe f(box);
    const float *h = box->size;
    vec a = f.in(p), b = f.in(e), n = {0, -1, 0};
    bool fired = false;
    for (int i = 0; i < 6; i++) {
        vec m = facenormal(i), centre = add(f.o, scale(m, h[FACES[i].axis])), c = b;
        float t =
            zu_eng3d_projectlinetoplane(a.x, a.y, a.z, &c.x, &c.y, &c.z, centre.x, centre.y, centre.z, m.x, m.y, m.z);
        if (!(t > 0.0f && t < 1.0f) || !withinface(c, f.o, h, FACES[i].axis)) continue;
        // Later faces test the shortened segment.
        b = c;
        n = m;
        fired = true;
    }
    if (fired) {
        e = f.out(b);
        n = f.outdirection(n);
    }
    writecontact(box, e, n);
    put(nx, ny, nz, n);
    // The centre's path stopped at the surface; the sphere is then pushed
    // out to its radius. The inner test times itself.
    zu_profile_endelementtime(ZU_PROFILE_COLLISION);
    float ignored[3];
    put(ex, ey, ez, e);
    zu_eventbox_testcol3dsphere(box, mask, e.x, e.y, e.z, r, ex, ey, ez, &ignored[0], &ignored[1], &ignored[2]);
    return fired ? 1 : 0;
}
