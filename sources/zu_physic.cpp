// Velkoran Zu physics.
#include "zu_physic.h"

#include "zu_actor.h"
#include "zu_mem.h"

tglobalphysic ptr_tglobalphysic = {};

int zu_physic_install(zu_tbase *base)
{
    ptr_tglobalphysic = {};
    ptr_tglobalphysic.base = base;
    return 0;
}

int zu_physic_uninstall(void) { return 0; }

int zu_physic_free(zu_tphysic *physic)
{
    if (physic == nullptr) return 0;
    zu_tactor *actor = physic->actor.get();
    // The actor must not keep the address of a freed record.
    if (actor != nullptr && actor->physic.get() == physic) actor->physic = {};
    zu_mem_dealloc(physic);
    return 0;
}

// The fall and push step comes with the record's operations.
int zu_physic_manage(zu_tphysic *) { return 0; }
