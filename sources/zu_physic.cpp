// Velkoran Zu physics.
#include "zu_physic.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_sys.h"

tglobalphysic ptr_tglobalphysic = {};

namespace {

// Per-millisecond decay of the inertia and the speeds that count as rest,
// walking and falling.
constexpr float walkdecay = 99.0f / 100.0f;
constexpr float walkblend = 0.01f;
constexpr float walkrest = 0.001f;
constexpr float falldecay = 99.7f / 100.0f;
constexpr float fallrest = 0.01f;

void settle(float *speed, float rest)
{
    if (*speed > -rest && *speed < rest) *speed = 0.0f;
}

// Pushes every displayed actor that the test selects against a, flagging
// both when they touched: those within reach, by the level's actor index.
void pusheach(zu_tbase *base, zu_tactor *a, bool (*takespart)(zu_tactor *b))
{
    struct tpush {
        zu_tbase *base;
        zu_tactor *a;
        bool (*takespart)(zu_tactor *b);
    } push = {base, a, takespart};
    auto visit = [](void *user, int i) {
        auto *p = static_cast<tpush *>(user);
        zu_tactor *a = p->a, *b = p->base->actor[i].get();
        if (b == nullptr || b == a || (b->flags & ZU_ACTOR_DISPLAYED) == 0 || !p->takespart(b)) return 0;
        float x = a->pos[0], z = a->pos[2];
        if (zu_actor_recalecol2dactor(a, b) == 0) return 0;
        a->flags |= ZU_ACTOR_COLLIDED;
        b->flags |= ZU_ACTOR_COLLIDED;
        return x != a->pos[0] || z != a->pos[2] ? 1 : 0;
    };
    zu_base_visittouching(base, a, visit, &push);
}

} // namespace

int zu_physic_install(zu_tbase *base)
{
    ptr_tglobalphysic = {};
    ptr_tglobalphysic.base = base;
    return 0;
}

// The level is going: a record run after it must not push against its
// freed actors.
int zu_physic_uninstall(void)
{
    ptr_tglobalphysic = {};
    return 0;
}

zu_tphysic *zu_physic_new(void)
{
    auto *physic = static_cast<zu_tphysic *>(zu_mem_clearalloc((int)sizeof(zu_tphysic)));
    physic->flags = ZU_PHYSIC_ENABLED;
    physic->cylinderradius = 10.0f;
    physic->sphereradius = 40.0f;
    physic->collisionheight = -80.0f;
    physic->gravity = 0.002f;
    return physic;
}

int zu_physic_free(zu_tphysic *physic)
{
    if (physic == nullptr) return 0;
    // The owning script object learns that the record goes, as it does for
    // automats and players, so that it keeps no dangling handle.
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(physic->deleteparentclass));
    zu_taddr owner = physic->parentclass;
    physic->parentclass = 0;
    physic->deleteparentclass = 0;
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
    zu_tactor *actor = physic->actor.get();
    // The actor must not keep the address of a freed record.
    if (actor != nullptr && actor->physic.get() == physic) actor->physic = {};
    zu_mem_dealloc(physic);
    return 0;
}

zu_tactor *zu_physic_getactor(zu_tphysic *physic) { return physic == nullptr ? nullptr : physic->actor.get(); }

zu_tphysic *zu_physic_setactor(zu_tphysic *physic, zu_tactor *actor)
{
    if (physic == nullptr) return nullptr;
    zu_tactor *previous = physic->actor.get();
    if (previous != nullptr && previous->physic.get() == physic) previous->physic = {};
    zu_p32set(physic->actor, actor);
    if (actor != nullptr) {
        // An actor has one physic: a record it had before lets go of it.
        zu_tphysic *old = actor->physic.get();
        if (old != nullptr && old != physic && old->actor.get() == actor) old->actor = {};
        zu_p32set(actor->physic, physic);
    }
    return physic;
}

int zu_physic_gettype(zu_tphysic *physic) { return physic == nullptr ? 0 : physic->type; }

int zu_physic_settype(zu_tphysic *physic, int type)
{
    if (physic != nullptr) physic->type = type;
    return 0;
}

float zu_physic_getgravity(zu_tphysic *physic) { return physic == nullptr ? 0.0f : physic->gravity; }

int zu_physic_setgravity(zu_tphysic *physic, float gravity)
{
    if (physic != nullptr) physic->gravity = gravity;
    return 0;
}

void *zu_physic_getparentclass(zu_tphysic *physic) { return zu_ptr<void>(physic->parentclass); }

int zu_physic_setparentclass(zu_tphysic *physic, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    physic->parentclass = zu_addr32(parentclass);
    physic->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

int zu_physic_manage(zu_tphysic *physic)
{
    if (physic == nullptr) return 0;
    zu_tactor *a = physic->actor.get();
    if (a == nullptr || (physic->flags & ZU_PHYSIC_ENABLED) == 0 || (a->flags & ZU_ACTOR_DISPLAYED) == 0) return 0;
    zu_tactorgridscope round(main_tbase, a); // the actor index serves this physic's tests
    int n = zu_sys_gettimer();
    zu_tbase *base = ptr_tglobalphysic.base;
    if (base != nullptr) {
        pusheach(base, a, [](zu_tactor *b) {
            zu_tautomat *automat = b->automat.get();
            return automat != nullptr && (automat->flag & ZU_AUTOMAT_ENABLED) != 0;
        });
        pusheach(base, a, [](zu_tactor *b) {
            zu_tphysic *other = b->physic.get();
            return other != nullptr && (other->flags & ZU_PHYSIC_ENABLED) != 0;
        });
    }
    float floor = a->colpos[1];
    float sum[2] = {0.0f, 0.0f};
    float dx = 0.0f, dz = 0.0f;
    if (physic->flags & ZU_PHYSIC_FALLING) {
        float y = zu_eng3d_getgravity(physic->fallstart, physic->fallspeed, &physic->falltime, physic->gravity, n);
        if (y >= floor) {
            a->pos[1] = floor;
            physic->flags &= ~ZU_PHYSIC_FALLING;
            physic->lastfallheight = physic->fallstart - floor;
        } else
            a->pos[1] = y;
        for (int t = 0; t < n; t++)
            for (int k = 0; k < 2; k++) {
                physic->inertia[k] = physic->inertia[k] * falldecay;
                sum[k] += physic->inertia[k];
            }
        settle(&physic->inertia[0], fallrest);
        settle(&physic->inertia[1], fallrest);
        // In the air the direct speed counts with the square of the frame
        // time.
        dx = sum[0] + (float)n * physic->directspeed[0] * (float)n;
        dz = sum[1] + (float)n * physic->directspeed[1] * (float)n;
    } else {
        if (a->pos[1] < floor + physic->collisionheight) {
            physic->flags |= ZU_PHYSIC_FALLING;
            physic->falltime = 0;
            physic->fallstart = a->pos[1];
            physic->fallspeed = 0.0f;
        } else
            a->pos[1] = floor;
        for (int t = 0; t < n; t++)
            for (int k = 0; k < 2; k++) {
                physic->inertia[k] = physic->inertia[k] * walkdecay + physic->inertiatarget[k] * walkblend;
                sum[k] += physic->inertia[k];
            }
        settle(&physic->inertia[0], walkrest);
        settle(&physic->inertia[1], walkrest);
        dx = sum[0] + (float)n * physic->directspeed[0];
        dz = sum[1] + (float)n * physic->directspeed[1];
    }
    zu_actor_move(a, dx, 0.0f, dz);
    zu_actor_testcol2d(a, a->colid, physic->collisionheight, physic->cylinderradius, physic->sphereradius);
    return 0;
}
