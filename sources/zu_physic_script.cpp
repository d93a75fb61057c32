// Velkoran Zu physics: script bindings.
#include "zu_physic.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_physic_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_physic_ginstall);
    ZU_WEX_BIND(c, zu_physic_install);
    ZU_WEX_BIND(c, zu_physic_uninstall);
    ZU_WEX_BIND(c, zu_physic_free);
    return 0;
}
