// Velkoran Zu help document writer: script bindings.
#include "zu_help.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_help_ginstall(zu_twex *) { return 0; }
