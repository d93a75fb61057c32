// Velkoran Zu actors: script bindings.
#include "zu_actor.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_actor_ginstall(zu_twex *) { return 0; }
