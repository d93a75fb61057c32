// Velkoran Zu scenes: so far the fields of the record that face emission
// reads, in the record's order. The rest comes with the scene modules.
#pragma once

#include "zu_types.h"

struct zu_tmaterial3d;

struct zu_tscn3d {
    int32_t nbmaterial;
    zu_tmaterial3d *material; // inline cells
};

// Cell index of the scene's material array; an index past the set falls
// back to 0, and null when the scene has no material.
zu_tmaterial3d *zu_scn3d_getmaterialcell(zu_tscn3d *scene, int index);
