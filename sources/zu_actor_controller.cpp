// Velkoran Zu actors: the controllers an actor is given on demand.
#include "zu_actor.h"

#include "zu_automat.h"

zu_tautomat *zu_actor_createautomat(zu_tactor *actor)
{
    if (actor == nullptr) return nullptr;
    if (!actor->automat) {
        zu_tautomat *automat = zu_automat_new();
        zu_automat_setptractor(automat, actor);
    }
    return actor->automat.get();
}
