// Velkoran Zu scene exchange: tlx text and Wavefront OBJ: script bindings.
#include "zu_converter3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_converter3d_ginstall(zu_twex *) { return 0; }
