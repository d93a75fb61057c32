// Velkoran Zu level lights: script bindings.
#include "zu_light.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_light_ginstall(zu_twex *) { return 0; }
