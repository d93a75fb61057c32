// Velkoran Zu levels: install, start, stop, restart and uninstall, and the
// binding of the level's script classes.
#include "zu_base.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Stand-ins until the life cycle lands.
void zu_base_install(zu_tbase *) {}
void zu_base_start(zu_tbase *) {}
void zu_base_stop(zu_tbase *) {}
void zu_base_restart(zu_tbase *) {}
void zu_base_uninstall(zu_tbase *) {}
int zu_base_isinstalled(zu_tbase *base) { return base != nullptr && (base->flags & ZU_BASE_FLAGINSTALLED) != 0; }
void zu_base_loadsequence(zu_tbase *, void *) {}
void zu_base_savesequence(zu_tbase *, void *) {}
int zu_base_generategeom(zu_tbase *, int) { return 0; }
void zu_base_runpending(zu_tbase *) {}
