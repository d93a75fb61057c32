// Velkoran Zu player controller: script bindings.
#include "zu_player.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_player_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_player_ginstall);
    return 0;
}
