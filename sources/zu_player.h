// Velkoran Zu player controller: keys, touches and tilt drive an actor's
// automat. For now only what a level's frame calls.
#pragma once

#include "zu_types.h"

struct zu_tplayer;
struct zu_twex;

int zu_player_ginstall(zu_twex *wexclass);
int zu_player_manage(zu_tplayer *player);
