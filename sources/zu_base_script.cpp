// Velkoran Zu levels (bases): script bindings.
#include "zu_base.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_base_ginstall(zu_twex *) { return 0; }
