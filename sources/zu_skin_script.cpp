// Velkoran Zu skinned models: script bindings.
#include "zu_skin.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_skin_ginstall(zu_twex *) { return 0; }
