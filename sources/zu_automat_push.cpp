// Velkoran Zu automats: the push between actors. Walking every actor for
// every automat costs the square of the crowd; the level's actor index names
// the actors within reach, in the same array order, so the pushes come out
// exactly as the full walk gives them. Both sides of each push move through
// zu_actor_writepos, which keeps the index up to date.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_world3d.h"

#include <cstring>

namespace {

bool takespart(const zu_tactor *other)
{
    const zu_tautomat *b = other->automat.get();
    return b != nullptr && b->life > 0.0f && (b->flag & ZU_AUTOMAT_ENABLED) != 0;
}

bool samexz(const float *p, float x, float z)
{
    return memcmp(&p[0], &x, sizeof x) == 0 && memcmp(&p[2], &z, sizeof z) == 0;
}

} // namespace

int zu_automat_setpushallpairs(int on)
{
    zu_base_setactorgridmode(on != 0 ? ZU_BASE_ACTORGRIDNEVER : ZU_BASE_ACTORGRIDAUTO);
    return 0;
}

void zu_automat_push(zu_tactor *actor)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || actor == nullptr) return;
    struct tpush {
        zu_tbase *base;
        zu_tactor *actor;
    } push = {base, actor};
    // One pair in array order; non-zero when the push moved this actor.
    auto visit = [](void *user, int i) {
        auto *p = static_cast<tpush *>(user);
        zu_tactor *actor = p->actor, *other = p->base->actor[i].get();
        if (other == actor || !takespart(other)) return 0;
        if (zu_world3d_issectorlinked(p->base->world.get(), actor->sector, other->sector) == 0) return 0;
        float x = actor->pos[0], z = actor->pos[2];
        if (zu_actor_recalecol2dactor(actor, other) == 0) return 0;
        actor->flags |= ZU_ACTOR_COLLIDED;
        other->flags |= ZU_ACTOR_COLLIDED;
        return samexz(actor->pos, x, z) ? 0 : 1;
    };
    zu_base_visittouching(base, actor, visit, &push);
}
