// Velkoran Zu automats: script bindings.
#include "zu_automat.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_automat_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_automat_ginstall);
    return 0;
}
