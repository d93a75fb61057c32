// Velkoran Zu actors: message queues, the engine's label runner and cloned
// class variables.
#include "zu_actor.h"

#include "zu_wex.h"

int zu_actor_runlabel(zu_tactor *actor, zu_twex *wexclass, int address, int pass, void *pointer, int restore,
                      int save)
{
    if (actor != nullptr && restore && actor->clonedvar != 0)
        zu_wex_restoreclonedvar(wexclass, zu_ptr<void>(actor->clonedvar));
    int result = 0;
    if (wexclass != nullptr && address != -1) {
        if (pass != -1) zu_wex_pushint(pass);
        if (pointer != nullptr) zu_wex_pushvoid(pointer);
        zu_wex_execute(wexclass, address, 0, 0.0f, nullptr);
        result = zu_wex_getvariabledresult();
    }
    // Read again: a label may have made the copy while it ran.
    if (actor != nullptr && save && actor->clonedvar != 0) zu_wex_clonevar(wexclass, zu_ptr<void>(actor->clonedvar));
    return result;
}

// Stand-ins until the queues land.
zu_tbasemessage *zu_actor_pushmessage(zu_tactor *, int, int, int) { return nullptr; }
int zu_actor_getnbmessage(zu_tactor *) { return 0; }
zu_tbasemessage *zu_actor_getnextmessage(zu_tactor *, int *, int *, int *) { return nullptr; }
int zu_actor_popmessage(zu_tactor *, int) { return -1; }
int zu_actor_freemessage(zu_tactor *, int) { return 0; }
int zu_actor_clonevar(zu_tactor *) { return 0; }
void *zu_actor_getclonedvar(zu_tactor *) { return nullptr; }
int zu_actor_freeclonedvar(zu_tactor *) { return 0; }
