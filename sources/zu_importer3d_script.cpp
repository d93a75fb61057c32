// Velkoran Zu scene import: script bindings.
#include "zu_importer3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_importer3d_ginstall(zu_twex *c)
{
    (void)c;
    return 0;
}
