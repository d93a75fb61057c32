// Velkoran Zu levels (bases).
//
// Sources: zu_base.cpp, zu_base_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_base_ginstall(zu_twex *wexclass);

// ---- Record, life, check, world, wxz and locks ----

// ---- Model and actor lists ----

// ---- Light list ----

// ---- Camera ----

// ---- Shadow entries and shadow settings ----

// ---- Bundles and bitmaps ----
