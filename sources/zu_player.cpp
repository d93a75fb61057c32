// Velkoran Zu player controller.
#include "zu_player.h"

// Stand-in until the module lands.
int zu_player_manage(zu_tplayer *) { return 0; }
