// Velkoran Zu paths: named key sequences that play positions and turns along a route.: script bindings.
#include "zu_path.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_path_ginstall(zu_twex *c)
{
    (void)c;
    return 0;
}
