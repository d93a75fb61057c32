// Velkoran Zu actors: collision and visibility.
#include "zu_actor.h"

#include "zu_base.h"
#include "zu_model.h"
#include "zu_world3d.h"

#include <algorithm>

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

// The collision tests and the sight test come with the level sweeps.
int zu_actor_testcol2d(zu_tactor *, int32_t, float, float, float) { return 0; }
int zu_actor_testcol3d(zu_tactor *, int32_t, float) { return 0; }
int zu_actor_recalecol2dactor(zu_tactor *, zu_tactor *) { return 0; }
int zu_actor_testcol2dactor(zu_tactor *, zu_tactor *) { return 0; }
int zu_actor_testevent(zu_tbase *, zu_tactor *, float, float, float, float, float, float, int32_t, int32_t) { return 0; }
int zu_actor_testeventbox(zu_tactor *, zu_teventbox *, float, int32_t) { return 0; }
int zu_actor_checkactorvisible(zu_tactor *, zu_tactor *, float, float, float, float, float, float, int32_t, int32_t)
{
    return 0;
}
