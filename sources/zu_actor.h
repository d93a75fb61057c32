// Velkoran Zu actors.
//
// Sources: zu_actor.cpp, zu_actor_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_actor_ginstall(zu_twex *wexclass);
