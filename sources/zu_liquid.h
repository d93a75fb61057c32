// Velkoran Zu liquids: rippling water on a grid of nodes.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_liquid_ginstall(zu_twex *wexclass);
