// Velkoran Zu packed files: one block of data, scrambled with a key
// (optional) and then packed with a crunch method, stored with the name of
// the file it came from in a PAKF chunk file. The key is never stored, only
// the scrambler mode; nothing checks that a key is right. An older layout
// (a 36-byte header, no VERS child) is still read.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_packfile_ginstall(zu_twex *wexclass);

// Writes size bytes of data (left unchanged) as the packed file name.
void zu_packfile_save(const char *name, const char *storedname, const void *data, int method, int size,
                      const char *password, int cryptmode);
// data receives a new block of the unpacked size (the caller frees it) and
// size its length; null and 0 when the file is missing, not a packed file or
// damaged. nameout, when given, is a tstr.
void zu_packfile_load(const char *name, char *nameout, void **data, int *size, const char *password);
// The same with the block recorded under the caller's file and line.
void zu_packfile_loaddebug(const char *name, char *nameout, void **data, int *size, const char *password,
                           const char *file, int line);
// Every output may be null; every given one is cleared first.
void zu_packfile_getinfo(const char *name, char *nameout, int *method, int *cryptmode, int *size);
