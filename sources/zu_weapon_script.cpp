// Velkoran Zu weapons: labels run in the owner's class: script bindings.
#include "zu_weapon.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_weapon_ginstall(zu_twex *) { return 0; }
