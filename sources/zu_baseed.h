// Velkoran Zu base editor. So far: its state record, which the kernel sets
// up and clears with the engine, and the scene it edits, which the tools
// that make scenes (the ground generator) hand over.
#pragma once

#include "zu_types.h"

struct zu_tscn3d;

struct tbaseed {
    int32_t installed;
    zu_tscn3d *scn3d; // the scene being edited, owned
};

extern tbaseed ptr_tbaseed;

void zu_baseed_install(void);
// Frees the scene being edited.
void zu_baseed_uninstall(void);

zu_tscn3d *zu_baseed_getptrscn3d(void);
// The editor takes the scene; the caller frees the one it replaces first.
void zu_baseed_setptrscn3d(zu_tscn3d *scene);
