// Velkoran Zu models.
//
// Sources: zu_model.cpp, zu_model_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_model_ginstall(zu_twex *wexclass);
