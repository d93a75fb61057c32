// Velkoran Zu paths: named key sequences that play positions and turns along a route.
//
// Sources: zu_path.cpp, zu_path_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tpath;
struct zu_twex;

int zu_path_ginstall(zu_twex *wexclass);

// ---- Record, file and playback ----

zu_tpath *zu_path_copy(zu_tpath *path);
void zu_path_free(zu_tpath *path);
char *zu_path_getname(zu_tpath *path);
int zu_path_getnbkey(zu_tpath *path);
// One PT3D chunk; null when it is missing, damaged or holds no PACK.
zu_tpath *zu_path_loadchunck(int file, int limit, int offset);
// A null path writes an empty PT3D chunk.
int zu_path_savechunck(zu_tpath *path, int file);
