// Velkoran Zu actors: turning actors, placing one as a camera, turning local
// movements into world movements, and distances and bearings between
// actors. Angles are 8192 units per turn, through the engine's tables.
#include "zu_actor.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_model.h"

namespace {

// Turns an actor's angles, places it as a camera, and derives directions, distances and bearings
// from its position and angles. The sines and cosines go through the two helpers here, in the
// engine's angle units. Angles may lie outside one turn, so code that compares two of them first
// lets zu_eng3d_prepinterpolang bring them close together. The two camera placements use the actor
// without a null test, so their caller must have one.
float fsin(int angle) { return zu_eng3d_getfsin(angle); }
float fcos(int angle) { return zu_eng3d_getfcos(angle); }

// Half the model's cylinder height: where the actor's middle is, seen from
// its feet; 0 for a cylinder mirrored about the feet.
float halfheight(zu_tactor *actor)
{
    zu_tmodel *model = actor->model.get();
    if (model == nullptr || zu_model_getflagmirrorcolcylinder(model) != 0) return 0.0f;
    float height = 0.0f, radius = 0.0f;
    zu_model_getcolcylinder(model, &height, &radius);
    return height * 0.5f;
}

} // namespace

int zu_actor_addang(zu_tactor *actor, int dax, int day, int daz)
{
    if (actor == nullptr) return 0;
    // The sums are not wrapped, so an angle may pass 8191 or fall below 0.
    actor->ang[0] += dax;
    actor->ang[1] += day;
    actor->ang[2] += daz;
    return 0;
}

int zu_actor_interpolang(zu_tactor *actor, int tx, int ty, int tz, int step)
{
    // A null actor counts as arrived, so a caller that waits for 1 does not wait on it.
    if (actor == nullptr) return 1;
    const int32_t target[3] = {tx, ty, tz};
    int32_t remaining[3];
    for (int i = 0; i < 3; i++) {
        // Prepared, the angles lie less than half a turn apart, so the step
        // goes the short way round.
        int32_t t = target[i];
        zu_eng3d_prepinterpolang(&actor->ang[i], &t);
        // From 100 to 8000 the short way is down by 292, so with a step of 50 the angle loses 50
        // and 242 remain.
        actor->ang[i] += t - actor->ang[i] >= 0 ? step : -step;
        int32_t a = actor->ang[i];
        // The preparation may have shifted t, so the target is taken afresh; a is a copy, so this
        // measurement leaves the stored angle alone.
        t = target[i];
        zu_eng3d_prepinterpolang(&a, &t);
        remaining[i] = zu_eng3d_iabsolute(a - t);
    }
    int snapped = 0;
    for (int i = 0; i < 3; i++)
        if (remaining[i] <= step) {
            // An angle 90 away with a step of 50 moves to 40 away and is set here in the same
            // call. One already on its target is pushed off by a step and put back. The caller's
            // own number is stored, not the prepared one.
            actor->ang[i] = target[i];
            snapped++;
        }
    return snapped == 3 ? 1 : 0;
}

int zu_actor_setcameratarget(zu_tactor *actor, float x, float y, float z, float tx, float ty, float tz, int az)
{
    zu_actor_writepos(actor, x, y, z);
    // The line from the position to the target settles two angles; the third is the caller's
    // choice.
    zu_eng3d_vectortoangle(x, y, z, tx, ty, tz, &actor->ang[0], &actor->ang[1]);
    actor->ang[2] = az;
    return 0;
}

int zu_actor_setcamerafollow(zu_tactor *actor, float x, float y, float z, int ax, int ay, int az, float height,
                             float distance)
{
    actor->ang[0] = ax;
    actor->ang[1] = ay;
    actor->ang[2] = az;
    // Puts the actor at the given distance from the followed point, along the direction of its
    // angles. With both sines 0 and both cosines 1 it lands at x, y + height, z - distance.
    zu_actor_writepos(actor, x - fsin(ay) * distance * fcos(ax), y + height + distance * fsin(ax),
                      z - fcos(ay) * distance * fcos(ax));
    return 0;
}

int zu_actor_getvector3d(zu_tactor *actor, float *vx, float *vy, float *vz)
{
    if (actor == nullptr || vx == nullptr || vy == nullptr || vz == nullptr) return 0;
    // The third angle plays no part, since turning about the direction itself does not change it.
    // The result has length 1, within the precision of the tables.
    int ax = actor->ang[0], ay = actor->ang[1];
    *vx = -(fsin(-ay) * fcos(-ax));
    *vy = fsin(-ax);
    *vz = -(fcos(-ay) * fcos(-ax));
    return 0;
}

int zu_actor_transformvector2d(zu_tactor *actor, float *x, float *z)
{
    if (actor == nullptr || x == nullptr || z == nullptr) return 0;
    int ay = actor->ang[1];
    // Both inputs are copied because the second result still needs the old x after *x is
    // overwritten.
    float x0 = *x, z0 = *z;
    *x = -(x0 * fsin(2048 - ay) + z0 * fsin(-ay));
    *z = -(x0 * fcos(2048 - ay) + z0 * fcos(-ay));
    return 0;
}

int zu_actor_transformvector3d(zu_tactor *actor, float *x, float *y, float *z)
{
    if (actor == nullptr || x == nullptr || y == nullptr || z == nullptr) return 0;
    float sx = fsin(actor->ang[0]), cx = fcos(actor->ang[0]);
    float sy = fsin(actor->ang[1]), cy = fcos(actor->ang[1]);
    float sz = fsin(actor->ang[2]), cz = fcos(actor->ang[2]);
    // Copied for the same reason as in the 2D version. With the three sines 0 and the cosines 1,
    // (1, 2, 3) becomes (-1, 2, -3).
    float x0 = *x, y0 = *y, z0 = *z;
    *x = -(x0 * cy * cz - y0 * (cx * sz + sx * sy * cz) + z0 * (sx * sz - cx * sy * cz));
    *y = -(-x0 * cy * sz - y0 * (cx * cz - sx * sy * sz) + z0 * (cx * sy * sz + sx * cz));
    *z = -(x0 * sy + y0 * sx * cy + z0 * cx * cy);
    return 0;
}

float zu_actor_getcameradistance(zu_tactor *actor) { return actor == nullptr ? 0.0f : actor->cameradistance; }

float zu_actor_getactordistance2d(zu_tactor *a, zu_tactor *b)
{
    if (a == nullptr || b == nullptr) return 0.0f;
    // Height is not ignored but counts four times: 3 apart in x and 1 in height gives the root of
    // 9 + 16, which is 5.
    float dx = b->pos[0] - a->pos[0], dy = 4.0f * (b->pos[1] - a->pos[1]), dz = b->pos[2] - a->pos[2];
    return zu_driver_sqrt(dx * dx + dy * dy + dz * dz);
}

float zu_actor_getactordistance3d(zu_tactor *a, zu_tactor *b)
{
    if (a == nullptr || b == nullptr) return 0.0f;
    float dx = b->pos[0] - a->pos[0], dy = b->pos[1] - a->pos[1], dz = b->pos[2] - a->pos[2];
    return zu_driver_sqrt(dx * dx + dy * dy + dz * dz);
}

int zu_actor_getactorangdelta(zu_tactor *actor, zu_tactor *other, int *ax, int *dax, int *ay, int *day)
{
    if (actor == nullptr || other == nullptr || ax == nullptr || dax == nullptr || ay == nullptr || day == nullptr)
        return 0;
    // Aim from the actor's middle at the other's middle.
    float k = halfheight(actor) - halfheight(other);
    float dx = other->pos[0] - actor->pos[0];
    float dy = other->pos[1] - actor->pos[1];
    float dz = other->pos[2] - actor->pos[2];
    *ax = -zu_eng3d_getargument(zu_driver_sqrt(dx * dx + dz * dz), dy + k);
    // Prepared on a copy, so that *ax keeps the aim as computed. The actor's own angle is passed
    // by address and may be rewritten to an equal one; adding *dax to it gives the aim.
    int32_t a = *ax;
    zu_eng3d_prepinterpolang(&a, &actor->ang[0]);
    *dax = a - actor->ang[0];
    *ay = zu_eng3d_getargument(dx, dz) + 2048;
    a = *ay;
    zu_eng3d_prepinterpolang(&a, &actor->ang[1]);
    *day = a - actor->ang[1];
    return 0;
}
