// Velkoran Zu worlds. So far the least of the record: its name and the
// material list its sectors share, which material fonts draw from.
#pragma once

#include "zu_types.h"

struct zu_tmaterial3d;

struct zu_tworld3d {
    uint32_t parentclass;
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    tstr name;
    // tarray of shared materials, one bitmap per name, owned by the world.
    int32_t nbmaterial3d;
    zu_p32<zu_tmaterial3d> material3d;
};

// A new world with that name, no sectors and no materials.
zu_tworld3d *zu_world3d_new(const char *name);
// Frees every shared material's bitmap, the list and the record.
void zu_world3d_free(zu_tworld3d *world);
char *zu_world3d_getname(zu_tworld3d *world);

// Takes a material allocated by the caller (moved in and freed) and
// returns its index: over the entry whose bitmap has the same name (that
// entry's bitmap freed), else appended. 0 for a null world, a null
// material or one without a bitmap.
int zu_world3d_insertmaterial3d(zu_tworld3d *world, zu_tmaterial3d *material);
int zu_world3d_getnbmaterial3d(zu_tworld3d *world);
// The entry's address; null for a bad index.
zu_tmaterial3d *zu_world3d_getindexedmaterial3d(zu_tworld3d *world, int index);
// The first entry whose bitmap has that name, without regard to case.
zu_tmaterial3d *zu_world3d_getnamedmaterial3d(zu_tworld3d *world, const char *name);
// The index of an entry's address; 0 when it is not one.
int zu_world3d_getmaterial3dindex(zu_tworld3d *world, zu_tmaterial3d *material);
