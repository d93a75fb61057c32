// Velkoran Zu liquids: rippling water on a grid of nodes: script bindings.
#include "zu_liquid.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_liquid_ginstall(zu_twex *) { return 0; }
