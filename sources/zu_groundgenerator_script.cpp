// Velkoran Zu ground generator: script bindings.
#include "zu_groundgenerator.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_groundgenerator_ginstall(zu_twex *) { return 0; }
