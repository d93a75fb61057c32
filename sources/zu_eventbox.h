// Velkoran Zu event boxes: named boxes and spheres placed in a level that scripts test points and actors against.
//
// Sources: zu_eventbox.cpp, zu_eventbox_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_teventbox;
struct zu_twex;

int zu_eventbox_ginstall(zu_twex *wexclass);

// ---- Record and file ----

void zu_eventbox_free(zu_teventbox *box);
char *zu_eventbox_getname(zu_teventbox *box);
// One EVTB chunk; null when it is missing or damaged.
zu_teventbox *zu_eventbox_loadchunck(int file, int limit, int offset);
// A null box writes an empty EVTB chunk.
int zu_eventbox_savechunck(zu_teventbox *box, int file);

// ---- Trigger and push tests ----
