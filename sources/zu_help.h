// Velkoran Zu help document writer.
//
// Sources: zu_help.cpp, zu_help_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_help_ginstall(zu_twex *wexclass);
