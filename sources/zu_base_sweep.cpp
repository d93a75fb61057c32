// Velkoran Zu levels: cylinder and sphere sweeps through event boxes, the
// world and the actors. Each obstacle is tested from the end point (or the
// centre) that the ones before it left, so nothing behind a hit is seen.
#include "zu_base.h"

#include "zu_actor.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"

namespace {

struct vec {
    float x, y, z;
};

inline vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec add(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec scale(vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The sweep's outputs in one place: the moving point and the normal.
struct tout {
    float *x, *y, *z;
    float *nx, *ny, *nz;
    vec point() const { return {*x, *y, *z}; }
    void setpoint(vec p) const { *x = p.x, *y = p.y, *z = p.z; }
    void setnormal(vec n) const { *nx = n.x, *ny = n.y, *nz = n.z; }
};

// The vertical axis of an actor's collision cylinder (the y axis points
// down): up from the feet, or reaching as far below them with a mirrored
// cylinder.
struct taxis {
    vec a, b;
};

taxis axisof(const zu_tactor *actor, const zu_tmodel *model)
{
    const float *p = actor->pos;
    float h = actor->colcylinder[0];
    if (model->flags & ZU_MODEL_MIRRORCOLCYLINDER) return {{p[0], p[1] - h, p[2]}, {p[0], p[1] + h, p[2]}};
    return {{p[0], p[1], p[2]}, {p[0], p[1] - h, p[2]}};
}

void recordactor(int type, int index, const zu_tactor *actor)
{
    ptr_teng3dcol3dinfo.type = type;
    ptr_teng3dcol3dinfo.actor = index;
    ptr_teng3dcol3dinfo.sector = actor->sector;
}

void recordcylinder(int index, const zu_tactor *actor, vec p, vec n)
{
    recordactor(3, index, actor);
    ptr_teng3dcol3dinfo.posx = p.x, ptr_teng3dcol3dinfo.posy = p.y, ptr_teng3dcol3dinfo.posz = p.z;
    ptr_teng3dcol3dinfo.normx = n.x, ptr_teng3dcol3dinfo.normy = n.y, ptr_teng3dcol3dinfo.normz = n.z;
}

// An actor's skin posed for a test of this sweep, put back as it was when
// the pose goes out of scope.
class tposedskin {
  public:
    tposedskin(zu_tbase *base, zu_tactor *actor, zu_tskin *skin, int id)
        : scene(zu_base_poseskin(base, actor, skin, id, actor->count))
    {
    }
    ~tposedskin() { zu_base_unposeskin(scene); }
    tposedskin(const tposedskin &) = delete;
    tposedskin &operator=(const tposedskin &) = delete;
    zu_tscn3d *scene = nullptr;
};

// The actor of that index when it takes part in a query of mask id.
zu_tactor *selectedactor(zu_tbase *base, int index, int32_t id)
{
    zu_tactor *actor = base->actor[index].get();
    if (actor == nullptr || (actor->colid & id) == 0 || !actor->model) return nullptr;
    return actor;
}

// The box of a movement (or of a centre alone). A point whose distance
// from it is reach or more along one axis lies at least reach from every
// point of the movement: the closer tests below then answer no, and most
// event boxes and actors are far from a movement.
struct tbounds {
    vec lo, hi;
    tbounds(vec p, vec q)
        : lo{p.x < q.x ? p.x : q.x, p.y < q.y ? p.y : q.y, p.z < q.z ? p.z : q.z}, hi{p.x < q.x ? q.x : p.x,
                                                                                      p.y < q.y ? q.y : p.y,
                                                                                      p.z < q.z ? q.z : p.z}
    {
    }
    // Whether the point (or the vertical span y0..y1 at x, z) may lie
    // within reach.
    bool near(float x, float y0, float y1, float z, float reach) const
    {
        if (lo.x - x >= reach || x - hi.x >= reach || lo.z - z >= reach || z - hi.z >= reach) return false;
        float top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
        return !(lo.y - bottom >= reach || top - hi.y >= reach);
    }
};

// Whether an actor's axis may lie within reach of the box, read from the
// actor before its axis is made.
bool nearactor(const tbounds &b, const zu_tactor *actor, const zu_tmodel *model, float reach)
{
    const float *p = actor->pos;
    float h = actor->colcylinder[0];
    bool mirrored = (model->flags & ZU_MODEL_MIRRORCOLCYLINDER) != 0;
    return b.near(p[0], mirrored ? p[1] - h : p[1], mirrored ? p[1] + h : p[1] - h, p[2], reach);
}

bool nearbox(const tbounds &b, const zu_teventbox *box, float radius)
{
    return box == nullptr || b.near(box->pos[0], box->pos[1], box->pos[1], box->pos[2], radius + box->radius);
}

bool testsskin(const zu_tmodel *model, int32_t flag)
{
    return (model->flags & ZU_MODEL_DYNAMICCOLLISION) && (flag & 4) && model->skin;
}

bool testscylinder(const zu_tmodel *model, int32_t flag)
{
    return (model->flags & ZU_MODEL_CYLINDERCOLLISION) && (flag & 2);
}

// Whether any actor may stand in the way of a query of these obstacle
// kinds: no when the index vouches that the actors hold only the level's
// models and none of those has its cylinder or skin tested. New models are
// made without either, so a crowd that only pushes passes the actors over
// here instead of gathering them for nothing. A level of many models would
// pay more to read them all at every query than the gathering costs.
bool anyactorobstacle(zu_tbase *base, int32_t flag)
{
    constexpr int manymodels = 32;
    if (base->nbmodel > manymodels || zu_base_actorgridownmodels(base) == 0) return true;
    for (int i = 0; i < base->nbmodel; i++) {
        const zu_tmodel *model = base->model[i].get();
        if (model != nullptr && (testscylinder(model, flag) || testsskin(model, flag))) return true;
    }
    return false;
}

// The push direction of a movement that meets the axis itself: back
// towards the start, so that the end point stays on the side the movement
// came from instead of passing through the actor; along +x, as the sphere
// is pushed, when the start lies on the axis too.
vec awayfromaxis(vec a, vec s)
{
    vec d = {s.x - a.x, 0.0f, s.z - a.z};
    float l = zu_driver_sqrt(dot(d, d));
    return l > 0.0f ? scale(d, 1.0f / l) : vec{1, 0, 0};
}

// Visits the actors, in array order, that may lie within radius plus their
// own cylinder radius of the bounds; visit(i) answers whether it moved the
// end point, and so the bounds. The level's actor index names the actors
// near the bounds widened by a margin, and is asked again, for the actors
// after i, only once the bounds leave that box; those of its list still
// out of reach of the bounds are passed over by what the index holds,
// without a look at the actor. Without the index (a small crowd, a query
// from outside the controllers) every actor is visited. Those the index
// leaves out would all fail the bounds test.
template <typename F> void visitactors(zu_tbase *base, float radius, const tbounds &bounds, F visit)
{
    constexpr int most = 256;
    int32_t near[most];
    // A sphere pushed out of one cylinder after another moves a little at
    // each; past the margin the index is asked again. A wider margin asks
    // less often but gathers more.
    const float margin = radius * 0.25f + 4.0f;
    tbounds asked = bounds;
    auto gather = [&](int after) {
        asked.lo = {bounds.lo.x - margin, bounds.lo.y, bounds.lo.z - margin};
        asked.hi = {bounds.hi.x + margin, bounds.hi.y, bounds.hi.z + margin};
        return zu_base_gatheractors(base, asked.lo.x, asked.lo.z, asked.hi.x, asked.hi.z, radius, after, near, most);
    };
    int n = gather(-1), from = 0;
    for (int k = 0; n >= 0 && k < n;) {
        int i = near[k++];
        if (zu_base_actorgridnear(base, i, bounds.lo.x, bounds.lo.z, bounds.hi.x, bounds.hi.z, radius) == 0) continue;
        if (!visit(i)) continue;
        from = i + 1;
        bool inside = bounds.lo.x >= asked.lo.x && bounds.lo.z >= asked.lo.z && bounds.hi.x <= asked.hi.x &&
                      bounds.hi.z <= asked.hi.z;
        if (inside) continue;
        n = gather(i);
        k = 0;
    }
    if (n >= 0) return;
    // The count is read anew: a skin's pose runs no script, but the list is
    // the scripts' to change between calls.
    for (int i = from; i < base->nbactor; i++)
        visit(i);
}

bool ready(const tout &o)
{
    return o.x != nullptr && o.y != nullptr && o.z != nullptr && o.nx != nullptr && o.ny != nullptr && o.nz != nullptr;
}

} // namespace

int zu_base_testcol3dcylinder(zu_tbase *base, int32_t id, float startx, float starty, float startz, float radius,
                              float *endx, float *endy, float *endz, float *normx, float *normy, float *normz,
                              int32_t flag)
{
    const tout out = {endx, endy, endz, normx, normy, normz};
    if (!ready(out)) return 0;
    out.setnormal({0, 0, 0});
    if (base == nullptr) return 0;
    const vec s = {startx, starty, startz};
    int result = 0;
    float nx = 0, ny = 0, nz = 0;
    // The count is read anew: nothing here changes it, but the list is the
    // scripts' to change between calls.
    for (int i = 0; i < zu_base_getnbeventbox(base); i++) {
        zu_teventbox *box = zu_base_getindexedeventbox(base, i);
        if (!nearbox(tbounds(s, out.point()), box, radius)) continue;
        int hit = zu_eventbox_testcol3dcylinder(box, id, s.x, s.y, s.z, radius, endx, endy, endz, &nx, &ny, &nz);
        if (hit == 0) continue;
        result |= hit;
        ptr_teng3dcol3dinfo.eventbox = i;
        out.setnormal({nx, ny, nz});
    }
    if ((flag & 1) && base->world) {
        int hit =
            zu_world3d_testcol3dcylinder(base->world.get(), id, s.x, s.y, s.z, radius, endx, endy, endz, &nx, &ny, &nz);
        if (hit != 0) {
            result |= hit;
            out.setnormal({nx, ny, nz});
        }
    }
    if (id == 0 || (flag & 6) == 0 || !anyactorobstacle(base, flag)) return result;
    tbounds bounds(s, out.point());
    // One actor's tests; true when they moved the end point.
    auto visit = [&](int i) {
        zu_tactor *actor = selectedactor(base, i, id);
        if (actor == nullptr) return false;
        zu_tmodel *model = actor->model.get();
        float reach = radius + actor->colcylinder[1];
        if (!nearactor(bounds, actor, model, reach)) return false;
        taxis axis = axisof(actor, model);
        if (testscylinder(model, flag)) {
            vec e = out.point(), a = axis.b, m = e;
            zu_eng3d_projectsegmenttosegment(axis.a.x, axis.a.y, axis.a.z, &a.x, &a.y, &a.z, s.x, s.y, s.z, &m.x, &m.y,
                                             &m.z);
            vec d = sub(m, a);
            float l = zu_driver_sqrt(dot(d, d));
            if (!(l < reach)) return false;
            // A movement aimed at the axis has closest points that coincide,
            // or lie apart by rounding alone, on either side: they give no
            // direction to push in.
            vec n = l > 1e-3f * reach ? scale(d, 1.0f / l) : awayfromaxis(a, s);
            vec p = add(a, scale(n, reach));
            out.setpoint(p);
            out.setnormal(n);
            recordcylinder(i, actor, p, n);
            result |= 1;
            bounds = tbounds(s, p);
            return true;
        }
        if (!testsskin(model, flag)) return false;
        vec e = out.point();
        float d = zu_eng3d_getdistsegment(axis.a.x, axis.a.y, axis.a.z, axis.b.x, axis.b.y, axis.b.z, s.x, s.y, s.z,
                                          e.x, e.y, e.z);
        if (!(d < reach)) return false;
        tposedskin pose(base, actor, model->skin.get(), id);
        if (pose.scene == nullptr) return false;
        int object = -1, face = -1;
        int hit = zu_scn3d_testcol3dcylinderdst(pose.scene, id, s.x, s.y, s.z, radius, endx, endy, endz, &object,
                                                &face, &nx, &ny, &nz);
        if (hit == 0) return false;
        recordactor(4, i, actor);
        out.setnormal({nx, ny, nz});
        result |= hit;
        bounds = tbounds(s, out.point());
        return true;
    };
    visitactors(base, radius, bounds, visit);
    return result;
}

int zu_base_testcol3dsphere(zu_tbase *base, int32_t id, float startx, float starty, float startz, float radius,
                            float *endx, float *endy, float *endz, float *normx, float *normy, float *normz,
                            int32_t flag)
{
    const tout out = {endx, endy, endz, normx, normy, normz};
    if (!ready(out)) return 0;
    out.setpoint({startx, starty, startz});
    out.setnormal({0, 0, 0});
    if (base == nullptr) return 0;
    int result = 0;
    float nx = 0, ny = 0, nz = 0;
    vec c = {startx, starty, startz}, o = c;
    for (int i = 0; i < zu_base_getnbeventbox(base); i++) {
        zu_teventbox *box = zu_base_getindexedeventbox(base, i);
        if (!nearbox(tbounds(c, c), box, radius)) continue;
        int hit = zu_eventbox_testcol3dsphere(box, id, c.x, c.y, c.z, radius, &o.x, &o.y, &o.z, &nx, &ny, &nz);
        if (hit == 0) continue;
        result |= hit;
        ptr_teng3dcol3dinfo.eventbox = i;
        out.setnormal({nx, ny, nz});
        c = o;
    }
    if ((flag & 1) && base->world) {
        int hit =
            zu_world3d_testcol3dsphere(base->world.get(), id, c.x, c.y, c.z, radius, &o.x, &o.y, &o.z, &nx, &ny, &nz);
        if (hit != 0) {
            result |= hit;
            out.setnormal({nx, ny, nz});
            c = o;
        }
    }
    if (id != 0 && (flag & 6) != 0 && anyactorobstacle(base, flag)) {
        tbounds bounds(c, c);
        auto visit = [&](int i) {
            zu_tactor *actor = selectedactor(base, i, id);
            if (actor == nullptr) return false;
            zu_tmodel *model = actor->model.get();
            float reach = radius + actor->colcylinder[1];
            if (!nearactor(bounds, actor, model, reach)) return false;
            taxis axis = axisof(actor, model);
            if (testscylinder(model, flag)) {
                vec k = c;
                zu_eng3d_projectpointtosegment(&k.x, &k.y, &k.z, axis.a.x, axis.a.y, axis.a.z, axis.b.x, axis.b.y,
                                               axis.b.z);
                vec v = sub(c, k);
                float d = zu_driver_sqrt(dot(v, v));
                if (!(d < reach)) return false;
                vec n = d > 0.0f ? scale(v, 1.0f / d) : vec{1, 0, 0};
                c = add(k, scale(n, reach));
                out.setnormal(n);
                recordcylinder(i, actor, c, n);
                result |= 1;
                bounds = tbounds(c, c);
                return true;
            }
            if (!testsskin(model, flag)) return false;
            float d = zu_eng3d_getdistpointsegment(c.x, c.y, c.z, axis.a.x, axis.a.y, axis.a.z, axis.b.x, axis.b.y,
                                                   axis.b.z);
            if (!(d < reach)) return false;
            tposedskin pose(base, actor, model->skin.get(), id);
            if (pose.scene == nullptr) return false;
            int object = -1, face = -1;
            int hit = zu_scn3d_testcol3dspheredst(pose.scene, id, c.x, c.y, c.z, radius, &o.x, &o.y, &o.z, &object,
                                                  &face, &nx, &ny, &nz);
            if (hit == 0) return false;
            recordactor(4, i, actor);
            out.setnormal({nx, ny, nz});
            c = o;
            result |= hit;
            bounds = tbounds(c, c);
            return true;
        };
        visitactors(base, radius, bounds, visit);
    }
    out.setpoint(c);
    return result;
}

zu_tscn3d *zu_base_poseskin(zu_tbase *base, zu_tactor *actor, zu_tskin *skin, int32_t mask, int32_t count)
{
    int level = ZU_SKIN_NBLOD - 1;
    while (level >= 0 && zu_skin_getscn3d(skin, level) == nullptr)
        level--;
    if (level < 0) return nullptr;
    zu_tscn3d *scene = zu_skin_getscn3d(skin, level);
    // Each object's marker keeps whether it was shown.
    for (int i = scene->nbobj3d - 1; i >= 0; i--) {
        zu_tobj3d *o = &scene->obj3d[i];
        if (zu_obj3d_ishided(o))
            zu_obj3d_resetmarker(o);
        else
            zu_obj3d_setmarker(o);
        if (o->collisionid & mask)
            zu_obj3d_unhide(o);
        else
            zu_obj3d_hide(o);
    }
    zu_skin_process(skin, base->world.get(), level, actor->pos[0], actor->pos[1], actor->pos[2], actor->ang[0],
                    actor->ang[1], actor->ang[2], actor->custommatrix.get(), nullptr, 0, nullptr, count,
                    actor->blendcount, actor->blendfactor, 0);
    return scene;
}

void zu_base_unposeskin(zu_tscn3d *scene)
{
    if (scene == nullptr) return;
    for (int i = scene->nbobj3d - 1; i >= 0; i--) {
        zu_tobj3d *o = &scene->obj3d[i];
        if (zu_obj3d_ismarker(o))
            zu_obj3d_unhide(o);
        else
            zu_obj3d_hide(o);
    }
}
