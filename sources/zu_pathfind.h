// Velkoran Zu path-finding graphs: linked nodes with a next-hop table, searched for routes through a level.
//
// Sources: zu_pathfind.cpp, zu_pathfind_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tpathfind;
struct zu_twex;

int zu_pathfind_ginstall(zu_twex *wexclass);

// ---- Graph, nodes, links and file ----

void zu_pathfind_free(zu_tpathfind *graph);
char *zu_pathfind_getname(zu_tpathfind *graph);
int zu_pathfind_getnbnode(zu_tpathfind *graph);
// One PATH chunk; null when it is missing or damaged.
zu_tpathfind *zu_pathfind_loadchunck(int file, int limit, int offset);
// A null graph writes an empty PATH chunk; the chunk's size.
int zu_pathfind_savechunck(zu_tpathfind *graph, int file);

// ---- Way table and node search ----
