// Velkoran Zu actors: collision and visibility.
#include "zu_actor.h"

#include "zu_base.h"
#include "zu_driver.h"
#include "zu_eventbox.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cmath>

namespace {

// The actor's collision cylinder axis: up from the feet (y points down),
// or as far below them too with a mirrored cylinder.
void axisof(const zu_tactor *actor, float a[3], float b[3])
{
    const float *p = actor->pos;
    float h = actor->colcylinder[0];
    bool mirrored = actor->model && (actor->model->flags & ZU_MODEL_MIRRORCOLCYLINDER);
    a[0] = b[0] = p[0], a[2] = b[2] = p[2];
    a[1] = mirrored ? p[1] - h : p[1];
    b[1] = mirrored ? p[1] + h : p[1] - h;
}

bool mirrored(const zu_tactor *actor) { return actor->model && (actor->model->flags & ZU_MODEL_MIRRORCOLCYLINDER); }

int massof(const zu_tactor *actor) { return actor->model ? actor->model->mass : 0; }

// The forced result of a collision test: 1 once after a forced collision.
int takeforced(zu_tactor *actor)
{
    int forced = (actor->flags & ZU_ACTOR_COLLIDED) ? 1 : 0;
    actor->flags &= ~ZU_ACTOR_COLLIDED;
    return forced;
}

void setlastcollision(zu_tactor *actor, int result)
{
    if (result != 0)
        actor->flags |= ZU_ACTOR_LASTCOLLISION;
    else
        actor->flags &= ~ZU_ACTOR_LASTCOLLISION;
}

// The actor's own collision id is cleared while it sweeps, so that it
// never meets its own cylinder or skin.
class townid {
  public:
    explicit townid(zu_tactor *a) : actor(a), saved(a->colid) { actor->colid = 0; }
    ~townid() { actor->colid = saved; }
    townid(const townid &) = delete;
    townid &operator=(const townid &) = delete;

  private:
    zu_tactor *actor;
    int32_t saved;
};

struct tpoint {
    float x, y, z;
};

// A cylinder swept from `from` to the work point t, which it shortens;
// the normal of a hit goes to n.
int sweep(int32_t mask, tpoint from, float radius, tpoint &t, tpoint &n)
{
    return zu_base_testcol3dcylinder(main_tbase, mask, from.x, from.y, from.z, radius, &t.x, &t.y, &t.z, &n.x, &n.y,
                                     &n.z, -1);
}

// A sphere at t pushed out of what it overlaps, into t.
int push(int32_t mask, float radius, tpoint &t)
{
    tpoint n = {0, 0, 0};
    return zu_base_testcol3dsphere(main_tbase, mask, t.x, t.y, t.z, radius, &t.x, &t.y, &t.z, &n.x, &n.y, &n.z, -1);
}

// One horizontal sweep at the height `lift` below the position (from the
// collision position at the start), sliding back off what it hit by the
// sweep's radius, then a sphere of radius s pushing the point out.
int slide(int32_t mask, const float o[3], float olift, const float p[3], float lift, float r, float s, tpoint &t)
{
    tpoint n = {0, 0, 0};
    t.y = p[1] + lift;
    int result = sweep(mask, {o[0], o[1] + olift, o[2]}, r, t, n);
    if (result != 0) {
        t.x += r * n.x;
        t.z += r * n.z;
        t.y = p[1] + lift;
    }
    return result | push(mask, s, t);
}

} // namespace

int zu_actor_computevisibility(zu_tbase *base, zu_tactor *actor)
{
    if (base == nullptr || actor == nullptr) return 0;
    actor->flags &= ~ZU_ACTOR_VISIBLE;
    zu_tworld3d *world = base->world.get();
    actor->sector = zu_world3d_testsector(world, actor->sector, actor->pos[0], actor->pos[1], actor->pos[2]);
    if ((actor->flags & ZU_ACTOR_DISPLAYED) == 0) return 0;
    if (actor->autohidedistance != 0.0f && !(actor->autohidedistance > actor->cameradistance)) return 0;
    float h = actor->colcylinder[0], r = actor->colcylinder[1];
    const float *p = actor->pos;
    int seen;
    // A mirrored cylinder stands centred on the position, the usual one
    // rises from it (y points down).
    if (actor->model && (actor->model->flags & 1))
        seen = zu_world3d_issphereboxvisible(world, actor->sector, p[0], p[1], p[2], std::max(h, r), r, h, r);
    else
        seen = zu_world3d_issphereboxvisible(world, actor->sector, p[0], p[1] - h * 0.5f, p[2], std::max(h * 0.5f, r),
                                             r, h * 0.5f, r);
    if (seen != 0) actor->flags |= ZU_ACTOR_VISIBLE;
    return 0;
}

// Moves the actor's x and z out of obstacles and finds its floor. The
// floor search never fails: without any floor the collision position's y
// is 0 and the normal points up.
int zu_actor_testcol2d(zu_tactor *actor, int32_t mask, float a, float r, float s)
{
    if (actor == nullptr) return 0;
    int forced = takeforced(actor);
    const float o[3] = {actor->colpos[0], actor->colpos[1], actor->colpos[2]};
    float *p = actor->pos;
    std::copy(p, p + 3, actor->colpos);
    if (actor->flags & ZU_ACTOR_NOCOLLISION3D) return 0;
    townid own(actor);
    const float h = actor->colcylinder[0];
    tpoint t = {p[0], p[1] + a, p[2]};
    int result = forced;
    bool moved = o[0] != p[0] || o[1] != p[1] || o[2] != p[2];
    if ((actor->flags & ZU_ACTOR_NOCOLLISION2D) == 0 && moved) {
        // A tall actor also sweeps its head, so that a low ceiling or a
        // ledge stops it above its body's sphere.
        if (s > 0.0f && (s - a) < (h - s)) result |= slide(mask, o, -h + s * 0.5f, p, -h + s, r, s, t);
        result |= slide(mask, o, a, p, a, r, s > 0.0f ? s : actor->colcylinder[1], t);
    }
    actor->colpos[0] = t.x;
    actor->colpos[2] = t.z;
    tpoint floor = {t.x, p[1] + a + 32768.0f, t.z}, n = {0, 0, 0};
    int found = sweep(mask, {t.x, p[1] + a, t.z}, r, floor, n);
    if (found == 0) {
        floor = {t.x, p[1] - a, t.z};
        found = sweep(mask, {t.x, p[1] + a - 32768.0f, t.z}, r, floor, n);
    }
    if (found != 0) {
        actor->colpos[1] = floor.y + r;
        actor->colnorm[0] = n.x, actor->colnorm[1] = n.y, actor->colnorm[2] = n.z;
    } else {
        actor->colpos[1] = 0.0f;
        actor->colnorm[0] = 0.0f, actor->colnorm[1] = -1.0f, actor->colnorm[2] = 0.0f;
    }
    zu_actor_writepos(actor, t.x, p[1], t.z);
    setlastcollision(actor, result);
    return result;
}

int zu_actor_testcol3d(zu_tactor *actor, int32_t mask, float radius)
{
    if (actor == nullptr) return 0;
    int forced = takeforced(actor);
    townid own(actor);
    tpoint t = {actor->pos[0], actor->pos[1], actor->pos[2]}, n = {0, 0, 0};
    int hits = sweep(mask, {actor->colpos[0], actor->colpos[1], actor->colpos[2]}, radius, t, n);
    if (hits != 0) actor->colnorm3d[0] = n.x, actor->colnorm3d[1] = n.y, actor->colnorm3d[2] = n.z;
    zu_actor_writepos(actor, t.x, t.y, t.z);
    std::copy(actor->pos, actor->pos + 3, actor->colpos);
    int result = hits | forced;
    setlastcollision(actor, result);
    return result;
}

// Pushes two overlapping actors apart in x and z. The model's mass says
// how readily an actor gives way: the higher one moves the more, and one
// of mass 0 stays put unless both are 0.
int zu_actor_recalecol2dactor(zu_tactor *actor, zu_tactor *other)
{
    if (actor == nullptr || other == nullptr || actor == other) return 0;
    if ((actor->flags & ZU_ACTOR_NOCOLLISIONACTOR) || (actor->colid & other->colid) == 0) return 0;
    zu_tactor &a = *actor, &b = *other;
    float dy = b.pos[1] - a.pos[1];
    float sum = a.colcylinder[0] + b.colcylinder[0];
    if (dy > 0.0f) {
        if (dy > (mirrored(&b) ? sum : b.colcylinder[0])) return 0;
    } else if (-dy > (mirrored(&a) ? sum : a.colcylinder[0])) {
        return 0;
    }
    float dx = b.pos[0] - a.pos[0], dz = b.pos[2] - a.pos[2];
    float d = zu_driver_sqrt(dx * dx + dz * dz);
    if (d != 0.0f) {
        dx /= d, dz /= d;
    } else {
        // Actors on the same spot have no direction between them: without
        // one they would overlap for ever.
        dx = 1.0f, dz = 0.0f;
    }
    float overlap = a.colcylinder[1] + b.colcylinder[1] - d;
    if (!(overlap > 0.0f)) return 0;
    float back = 0.0f, forward = 0.0f;
    if (b.flags & ZU_ACTOR_NOCOLLISIONACTOR) {
        back = overlap;
    } else {
        int ma = massof(&a), mb = massof(&b);
        if (ma == mb) {
            back = forward = overlap * 0.5f;
        } else if (ma == 0) {
            forward = overlap;
        } else if (mb == 0) {
            back = overlap;
        } else {
            float total = (float)(ma + mb);
            back = (float)ma / total * overlap;
            forward = (float)mb / total * overlap;
        }
    }
    zu_actor_writepos(&a, a.pos[0] - dx * back, a.pos[1], a.pos[2] - dz * back);
    zu_actor_writepos(&b, b.pos[0] + dx * forward, b.pos[1], b.pos[2] + dz * forward);
    return 1;
}

int zu_actor_testcol2dactor(zu_tactor *actor, zu_tactor *other)
{
    if (actor == nullptr || other == nullptr) return 0;
    if ((actor->flags & ZU_ACTOR_NOCOLLISIONACTOR) || (actor->colid & other->colid) == 0) return 0;
    float a[3], b[3];
    axisof(other, a, b);
    const float *p0 = actor->lastpos, *p1 = actor->pos;
    float d = zu_eng3d_getdistsegment(a[0], a[1], a[2], b[0], b[1], b[2], p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]);
    return d < other->colcylinder[1] + actor->colcylinder[1] ? 1 : 0;
}

int zu_actor_testevent(zu_tbase *base, zu_tactor *actor, float x0, float y0, float z0, float x1, float y1, float z1,
                       int32_t samples, int32_t mask)
{
    if (base == nullptr || actor == nullptr || !actor->model) return 0;
    zu_tmodel *model = actor->model.get();
    zu_tskin *skin = model->skin.get();
    if (skin == nullptr || (model->flags & ZU_MODEL_DYNAMICCOLLISION) == 0) return 0;
    float a[3], b[3];
    axisof(actor, a, b);
    if (!(zu_eng3d_getdistsegment(a[0], a[1], a[2], b[0], b[1], b[2], x0, y0, z0, x1, y1, z1) < actor->colcylinder[1]))
        return 0;
    zu_tscn3d *scene = zu_base_poseskin(base, actor, skin, mask, actor->lastcount);
    if (scene == nullptr) return 0;
    int result = 0;
    for (int i = scene->nbobj3d - 1; i >= 0 && result == 0; i--) {
        zu_tobj3d *o = &scene->obj3d[i];
        if ((o->collisionid & mask) && zu_obj3d_testcol3dinsidedst(o, x0, y0, z0, x1, y1, z1, samples) == 1) result = 1;
    }
    zu_base_unposeskin(scene);
    return result;
}

int zu_actor_testeventbox(zu_tactor *actor, zu_teventbox *eventbox, float radius, int32_t step)
{
    if (actor == nullptr || eventbox == nullptr) return 0;
    const float *p0 = actor->lastpos, *p1 = actor->pos;
    return zu_eventbox_test(eventbox, p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], radius, step);
}

int zu_actor_isvisible(zu_tactor *actor) { return (actor->flags & ZU_ACTOR_VISIBLE) ? 1 : 0; }

// Near actors are always seen; beyond far never. The vertical distance
// counts four times, so that an actor on another floor is seldom seen.
int zu_actor_checkactorvisible(zu_tactor *actor, zu_tactor *other, float nearest, float farthest, float halfangle,
                               float eyeheight, float targetheight, float radius, int32_t mask, int32_t flags)
{
    if (actor == nullptr || other == nullptr || actor == other) return 0;
    const float *a = actor->pos, *b = other->pos;
    float dx = b[0] - a[0], dy = 4.0f * (b[1] - a[1]), dz = b[2] - a[2];
    float dd = dx * dx + dy * dy + dz * dz;
    if (dd < nearest * nearest) return 1;
    if (dd > farthest * farthest) return 0;
    int tests = flags & 3;
    if (tests == 0) return 0;
    if (tests & 1) {
        int32_t bearing = zu_eng3d_getargument(dx, dz) + 2048, heading = actor->ang[1];
        zu_eng3d_prepinterpolang(&bearing, &heading);
        if (!(std::fabs((float)bearing - (float)heading) < halfangle)) return 0;
    }
    if (tests & 2) {
        float x = b[0], y = b[1] + targetheight, z = b[2], nx = 0, ny = 0, nz = 0;
        if (zu_base_testcol3dcylinder(main_tbase, mask, a[0], a[1] + eyeheight, a[2], radius, &x, &y, &z, &nx, &ny, &nz,
                                      1) != 0)
            return 0;
    }
    return 1;
}

// Accessors -------------------------------------------------------------------------

int zu_actor_getcolcylinder(zu_tactor *actor, float *height, float *radius)
{
    if (actor == nullptr) return 0;
    if (height != nullptr) *height = actor->colcylinder[0];
    if (radius != nullptr) *radius = actor->colcylinder[1];
    return 0;
}

int zu_actor_setcolcylinder(zu_tactor *actor, float height, float radius)
{
    if (actor == nullptr) return 0;
    actor->colcylinder[0] = height, actor->colcylinder[1] = radius;
    // The index reaches as far as its widest cylinder.
    zu_base_actormoved(actor);
    return 0;
}

int zu_actor_getcolcylinderid(zu_tactor *actor) { return actor == nullptr ? 0 : actor->colid; }

int zu_actor_setcolcylinderid(zu_tactor *actor, int32_t id)
{
    if (actor != nullptr) actor->colid = id;
    return 0;
}

namespace {

int change(zu_tactor *actor, int32_t bit, bool on)
{
    if (actor == nullptr) return 0;
    if (on)
        actor->flags |= bit;
    else
        actor->flags &= ~bit;
    return 0;
}

} // namespace

int zu_actor_forcecollision(zu_tactor *actor) { return change(actor, ZU_ACTOR_COLLIDED, true); }
int zu_actor_enablecollision2d(zu_tactor *actor) { return change(actor, ZU_ACTOR_NOCOLLISION2D, false); }
int zu_actor_disablecollision2d(zu_tactor *actor) { return change(actor, ZU_ACTOR_NOCOLLISION2D, true); }
int zu_actor_iscollision2d(zu_tactor *actor) { return (actor->flags & ZU_ACTOR_NOCOLLISION2D) ? 0 : 1; }
int zu_actor_enablecollision3d(zu_tactor *actor) { return change(actor, ZU_ACTOR_NOCOLLISION3D, false); }
int zu_actor_disablecollision3d(zu_tactor *actor) { return change(actor, ZU_ACTOR_NOCOLLISION3D, true); }
int zu_actor_iscollision3d(zu_tactor *actor) { return (actor->flags & ZU_ACTOR_NOCOLLISION3D) ? 0 : 1; }

// No null checks: the script bindings report a null actor before calling.
int zu_actor_enablecollisionactor(zu_tactor *actor)
{
    actor->flags &= ~ZU_ACTOR_NOCOLLISIONACTOR;
    return 0;
}

int zu_actor_disablecollisionactor(zu_tactor *actor)
{
    actor->flags |= ZU_ACTOR_NOCOLLISIONACTOR;
    return 0;
}

int zu_actor_iscollisionactor(zu_tactor *actor) { return (actor->flags & ZU_ACTOR_NOCOLLISIONACTOR) ? 0 : 1; }

int zu_actor_getlastcollision(zu_tactor *actor)
{
    return actor != nullptr && (actor->flags & ZU_ACTOR_LASTCOLLISION) ? 1 : 0;
}

int zu_actor_getcolpos(zu_tactor *actor, float *x, float *y, float *z)
{
    if (actor == nullptr) return 0;
    if (x != nullptr) *x = actor->colpos[0];
    if (y != nullptr) *y = actor->colpos[1];
    if (z != nullptr) *z = actor->colpos[2];
    return 0;
}

int zu_actor_setcolpos(zu_tactor *actor, float x, float y, float z)
{
    if (actor != nullptr) actor->colpos[0] = x, actor->colpos[1] = y, actor->colpos[2] = z;
    return 0;
}

int zu_actor_getcolnorm(zu_tactor *actor, float *x, float *y, float *z)
{
    const float zero[3] = {0, 0, 0};
    const float *n = actor == nullptr ? zero : actor->colnorm;
    if (x != nullptr) *x = n[0];
    if (y != nullptr) *y = n[1];
    if (z != nullptr) *z = n[2];
    return 0;
}

int zu_actor_setcolnorm(zu_tactor *actor, float x, float y, float z)
{
    if (actor != nullptr) actor->colnorm[0] = x, actor->colnorm[1] = y, actor->colnorm[2] = z;
    return 0;
}

int zu_actor_getcol3dnorm(zu_tactor *actor, float *x, float *y, float *z)
{
    if (x != nullptr) *x = actor->colnorm3d[0];
    if (y != nullptr) *y = actor->colnorm3d[1];
    if (z != nullptr) *z = actor->colnorm3d[2];
    return 0;
}
