// Velkoran Zu weapons: labels run in the owner's class.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_weapon_ginstall(zu_twex *wexclass);
