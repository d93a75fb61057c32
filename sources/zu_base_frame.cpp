// Velkoran Zu levels: one frame of the installed level.
#include "zu_base.h"

#include "zu_wextools.h"

// Stand-ins until the frame lands.
int zu_base_manage(zu_tbase *) { return -1; }
void zu_base_startmanage(zu_tbase *) {}
void zu_base_startdisplay(zu_tbase *) {}
void zu_base_endmanage(zu_tbase *) {}
void zu_base_forcemanageautomat(zu_tbase *) {}
void zu_base_manageactor(zu_tbase *, zu_tactor *) {}
int zu_base_flush(zu_tbase *) { return -1; }
void zu_base_forcedisplay(zu_tbase *) {}
int zu_base_ismanaging(zu_tbase *base) { return base != nullptr && (base->flags & ZU_BASE_FLAGMANAGING) != 0; }
zu_tlight *zu_base_launchimmediatelight(zu_tbase *, zu_tlight *, int, float, float, float, int, int, int, float, int)
{
    return nullptr;
}
zu_txarray *zu_base_getimmediatelightxarray(zu_tbase *base) { return base->immediatelight.get(); }
