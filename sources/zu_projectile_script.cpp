// Velkoran Zu projectiles: actors of the level's free list: script bindings.
#include "zu_projectile.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_projectile_ginstall(zu_twex *) { return 0; }
