// Velkoran Zu level lights.
//
// Sources: zu_light.cpp, zu_light_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_light_ginstall(zu_twex *wexclass);
