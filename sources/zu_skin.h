// Velkoran Zu skinned models.
//
// Sources: zu_skin.cpp, zu_skin_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_skin_ginstall(zu_twex *wexclass);
