// Velkoran Zu memory files: named, growable blocks of bytes that the file
// layer opens before packs and disk files, so a memory file hides any other
// file of its name. Names need not be unique: opening and killing reach
// the newest of a name, the operations below the oldest.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;

struct tfilememory {
    char *name;           // owned copy
    zu_txarray *contents; // fast array of 1-byte cells: the file's bytes
    uint32_t key;         // zu_filememory_namekey of the name
};

int zu_filememory_ginstall(zu_twex *wexclass);

// Copies the whole file the name opens for reading into a new memory file.
void zu_filememory_install(const char *name);
void zu_filememory_directinstall(const char *name, const void *buffer, int size);
zu_txarray *zu_filememory_directcreate(const char *name);
// The first byte's address (valid until the file grows or goes) and the
// byte count; null and 0 for an unknown name.
void zu_filememory_getbuffer(const char *name, void **pointer, int *size);
// Handles still open on the removed file fail from then on.
void zu_filememory_uninstall(const char *name);

// A name's key: equal for names that compare equal ignoring letter case,
// so a lookup compares the names of only the files whose key matches.
uint32_t zu_filememory_namekey(const char *name);
// Index of the oldest (newest != 0: the newest) memory file of the name,
// -1 when none; asks the source first.
int zu_filememory_find(const char *name, int newest);

// A source of memory files mounted when first wanted, for a caller that
// would mount many files of which few are opened. The layer asks it with a
// name before it looks up, opens or adds a memory file of that name, and the
// source mounts there and then whatever it holds under that name; so its
// files stand among the others of their name exactly where mounting them
// all when the source was set would have put them. Setting another source
// (or none) first asks the old one for the name of every memory file held.
using zu_tfilememorysource = void (*)(const char *name);
void zu_filememory_setsource(zu_tfilememorysource source);
// Asks the source, if one is set, for the name.
void zu_filememory_want(const char *name);
