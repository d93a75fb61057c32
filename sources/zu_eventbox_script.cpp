// Velkoran Zu event boxes: named boxes and spheres placed in a level that scripts test points and actors against.: script bindings.
#include "zu_eventbox.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_eventbox_ginstall(zu_twex *c)
{
    (void)c;
    return 0;
}
