// Velkoran Zu automats: record, binding and the frame's first steps. The
// state machine, messages, targets, routing and weapons come later.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_mem.h"
#include "zu_player.h"

#include <cstring>

zu_tautomat *zu_automat_new(void)
{
    auto *automat = static_cast<zu_tautomat *>(zu_mem_clearalloc((int)sizeof(zu_tautomat)));
    automat->firstlife = automat->life = 255.0f;
    automat->distancetarget2d = automat->distancetarget3d = 1000.0f;
    return automat;
}

void zu_automat_setptractor(zu_tautomat *automat, zu_tactor *actor)
{
    if (automat == nullptr || actor == nullptr) return;
    zu_p32set(automat->actor, actor);
    zu_p32set(actor->automat, automat);
    memcpy(automat->ang, actor->ang, sizeof automat->ang);
    automat->state = 0;
}

zu_tactor *zu_automat_getptractor(zu_tautomat *automat) { return automat == nullptr ? nullptr : automat->actor.get(); }

int zu_automat_free(zu_tautomat *automat)
{
    if (automat == nullptr) return 0;
    if (automat->player) zu_player_free(automat->player.get());
    zu_tactor *actor = automat->actor.get();
    if (actor != nullptr && actor->automat.get() == automat) actor->automat = {};
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(automat->deleteparentclass));
    zu_taddr owner = automat->parentclass;
    automat->parentclass = 0;
    automat->deleteparentclass = 0;
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
    zu_mem_dealloc(automat);
    return 0;
}

void zu_automat_enable(zu_tautomat *automat)
{
    if (automat != nullptr) automat->flag |= ZU_AUTOMAT_ENABLED;
}

void zu_automat_disable(zu_tautomat *automat)
{
    if (automat != nullptr) automat->flag &= ~ZU_AUTOMAT_ENABLED;
}

int zu_automat_isenabled(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->flag & ZU_AUTOMAT_ENABLED; }

void zu_automat_getang(zu_tautomat *automat, int *x, int *y, int *z)
{
    int32_t zero[3] = {0, 0, 0};
    const int32_t *a = automat == nullptr ? zero : automat->ang;
    if (x != nullptr) *x = a[0];
    if (y != nullptr) *y = a[1];
    if (z != nullptr) *z = a[2];
}

int zu_automat_manage(zu_tautomat *automat)
{
    if (automat == nullptr) return 0;
    automat->directspeed[0] = automat->directspeed[1] = 0.0f;
    automat->inertiatarget[0] = automat->inertiatarget[1] = 0.0f;
    if ((automat->flag & ZU_AUTOMAT_ENABLED) == 0) return 0;
    zu_tplayer *player = automat->player.get();
    // An enabled player drives the automat this frame.
    if (player != nullptr && (player->flags & ZU_PLAYER_DISABLED) == 0) return 0;
    zu_tactor *actor = automat->actor.get();
    // Without a target the actor takes the automat's angles.
    if (actor != nullptr) memcpy(actor->ang, automat->ang, sizeof actor->ang);
    return 0;
}

zu_tplayer *zu_automat_getptrplayer(zu_tautomat *automat)
{
    return automat == nullptr ? nullptr : automat->player.get();
}
