// Velkoran Zu models: script bindings.
#include "zu_model.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_model_ginstall(zu_twex *) { return 0; }
