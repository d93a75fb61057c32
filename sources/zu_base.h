// Velkoran Zu levels (bases).
//
// Sources: zu_base.cpp, zu_base_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_base_ginstall(zu_twex *wexclass);
