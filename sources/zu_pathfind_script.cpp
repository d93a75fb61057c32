// Velkoran Zu path-finding graphs: linked nodes with a next-hop table, searched for routes through a level.: script bindings.
#include "zu_pathfind.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

int zu_pathfind_ginstall(zu_twex *c)
{
    (void)c;
    return 0;
}
