// Velkoran Zu automats: the push between actors. Walking every actor for
// every automat costs the square of the crowd; the level's actor index names
// the actors within reach, in the same array order, so the pushes come out
// exactly as the full walk gives them. Both sides of each push move through
// zu_actor_writepos, which keeps the index up to date.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_world3d.h"

#include <cmath>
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

// The index follows every write of a position: nothing to forget or to be
// told any more.
void zu_automat_pushforget(void) {}

void zu_automat_pushmoved(zu_tactor *actor) { (void)actor; }

void zu_automat_push(zu_tactor *actor)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || actor == nullptr) return;
    zu_tworld3d *world = base->world.get();
    // One pair in array order; true when the push moved this actor, whose
    // neighbourhood then has to be gathered again.
    auto visit = [&](int i) {
        zu_tactor *other = base->actor[i].get();
        if (other == actor || !takespart(other)) return false;
        if (zu_world3d_issectorlinked(world, actor->sector, other->sector) == 0) return false;
        float x = actor->pos[0], z = actor->pos[2];
        if (zu_actor_recalecol2dactor(actor, other) == 0) return false;
        actor->flags |= ZU_ACTOR_COLLIDED;
        other->flags |= ZU_ACTOR_COLLIDED;
        return !samexz(actor->pos, x, z);
    };
    // Two actors touch only within the sum of their radii. The actors are
    // gathered around the actor with a margin, and again, for those after
    // i, once the pushes have taken it past the margin.
    constexpr int most = 256;
    int32_t near[most];
    const float margin = 4.0f;
    float qx = 0.0f, qz = 0.0f;
    auto gather = [&](int after) {
        qx = actor->pos[0], qz = actor->pos[2];
        return zu_base_gatheractors(base, qx - margin, qz - margin, qx + margin, qz + margin, actor->colcylinder[1],
                                    after, near, most);
    };
    int n = gather(-1), from = 0;
    for (int k = 0; n >= 0 && k < n;) {
        int i = near[k++];
        if (!visit(i)) continue;
        from = i + 1;
        // Half the margin: the rest covers rounding in the contact test.
        if (std::fabs(actor->pos[0] - qx) <= margin * 0.5f && std::fabs(actor->pos[2] - qz) <= margin * 0.5f) continue;
        n = gather(i);
        k = 0;
    }
    if (n >= 0) return;
    for (int i = from; i < base->nbactor; i++)
        visit(i);
}
