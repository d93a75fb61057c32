// Velkoran Zu actors: the controllers an actor is given on demand.
#include "zu_actor.h"

#include "zu_automat.h"
#include "zu_player.h"

// Gives an actor its automat and, through the automat, its player, making either one on the first
// request and handing out the existing one afterwards; a null actor gives null.
zu_tautomat *zu_actor_createautomat(zu_tactor *actor)
{
    if (actor == nullptr) return nullptr;
    if (!actor->automat) {
        zu_tautomat *automat = zu_automat_new();
        // The return below reads actor->automat, so this call has to link the new automat to the
        // actor.
        zu_automat_setptractor(automat, actor);
    }
    return actor->automat.get();
}

zu_tplayer *zu_actor_createplayer(zu_tactor *actor)
{
    // The player hangs from the automat, so the automat is made first.
    zu_tautomat *automat = zu_actor_createautomat(actor);
    if (automat == nullptr) return nullptr;
    if (!automat->player) {
        zu_tplayer *player = zu_player_new();
        zu_player_setactor(player, actor);
    }
    return automat->player.get();
}
