// Velkoran Zu projectiles: actors of the level's free list.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_projectile_ginstall(zu_twex *wexclass);
