// Velkoran Zu scene import: one authored scene and the settings of its
// import gathered in a record, converted into an engine scene and, when
// asked, a sectored world.
//
// Sources: zu_importer3d.cpp (record, options, picture loader),
// zu_importer3d_settings.cpp (settings tree), zu_importer3d_scene.cpp
// (scene settings, camera keys, materials, objects, vertices, faces and
// lights), zu_importer3d_convert.cpp (the conversion),
// zu_importer3d_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_timporter3d;
struct zu_tscn3d;
struct zu_twex;

int zu_importer3d_ginstall(zu_twex *wexclass);

// ---- Record, options and picture loader ----

// ---- Settings tree ----

// ---- Scene settings and camera keys ----

// ---- Materials ----

// ---- Objects and animation keys ----

// ---- Vertices, weights, faces and lights ----

// ---- Conversion ----

// The new scene; null for a null record. The record is changed, not freed.
zu_tscn3d *zu_importer3d_convert(zu_timporter3d *importer);
