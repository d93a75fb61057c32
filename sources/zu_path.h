// Velkoran Zu paths: named key sequences that play positions and turns along
// a route, their PT3D chunk and "pth" files, playback and the editing tools.
//
// Sources: zu_path.cpp (record, keys, file), zu_path_play.cpp (playback and
// editing tools), zu_path_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tpath;
struct zu_tscn3d;
struct zu_tworld3d;
struct zu_twex;

// One key: a position and three angles (whole numbers, 8192 per turn, held
// as floats). A scene's camera key has this very layout, so camera keys copy
// over unchanged.
struct tpathkey {
    float pos[3];
    float angle[3];
    int32_t spare; // carried along; 0 in keys made here
};
static_assert(sizeof(tpathkey) == 28, "path key is seven words");

struct zu_tpath {
    tstr name; // the record's address is its name
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t speed;              // keys per counter unit, 16.16 fixed point
    int32_t counter;            // playing position, set by the path's user
    int32_t nbkey;
    zu_p32<tpathkey> key; // inline cells, owned
};
static_assert(offsetof(zu_tpath, name) == 0, "a path's address is its name");
static_assert(sizeof(zu_tpath) == 512 + 6 * 4, "path record is the name and six words");

int zu_path_ginstall(zu_twex *wexclass);

// ---- Record, file and playback ----

void *zu_path_getparentclass(zu_tpath *path);
void zu_path_setparentclass(zu_tpath *path, void *parentclass, zu_tdeleteparentclass deleteparentclass);
zu_tpath *zu_path_new(void);
// Null when the file is missing or empty.
zu_tpath *zu_path_load(const char *filename);
// One PT3D chunk; null when it is missing, damaged or holds no PACK.
zu_tpath *zu_path_loadchunck(int file, int limit, int offset);
void zu_path_save(zu_tpath *path, const char *filename);
// A null path writes an empty PT3D chunk.
int zu_path_savechunck(zu_tpath *path, int file);
void zu_path_free(zu_tpath *path);
void zu_path_deleteall(zu_tpath *path);
zu_tpath *zu_path_copy(zu_tpath *path);
char *zu_path_getname(zu_tpath *path);
void zu_path_setname(zu_tpath *path, const char *name);
// Replaces the keys by the scene's camera keys, angles made whole, 0..8191.
void zu_path_importscn3d(zu_tpath *path, zu_tscn3d *scene);
void zu_path_move(zu_tpath *path, float dx, float dy, float dz);
int zu_path_getnbkey(zu_tpath *path);
// A zeroed key before index (index = count appends).
void zu_path_insertkey(zu_tpath *path, int index);
void zu_path_deletekey(zu_tpath *path, int index);
int zu_path_getanimationspeed(zu_tpath *path);
void zu_path_setanimationspeed(zu_tpath *path, int speed);
// The counter value at which the last key is reached (loop 0) or has blended
// back into key 0 (loop non-zero); 0 for speed 0.
int zu_path_getmaxcount(zu_tpath *path, int loop);
int zu_path_getcount(zu_tpath *path);
void zu_path_setcount(zu_tpath *path, int count);
// Zeros for an index out of range.
void zu_path_getkey(zu_tpath *path, int index, float *x, float *y, float *z, int *ax, int *ay, int *az);
// Angles are kept as 0..8191.
void zu_path_setkey(zu_tpath *path, int index, float x, float y, float z, int ax, int ay, int az);
// The key interpolated at the counter (the path loops). Angles blend along
// the shorter arc, which rewrites the two keys' angles (up to 16383). A path
// without keys gives zeros.
void zu_path_getcurrentkey(zu_tpath *path, float *x, float *y, float *z, int *ax, int *ay, int *az);
// Splits each gap whose half reaches distance once.
void zu_path_tessellate(zu_tpath *path, float distance);
// Drops every key that finds a floor below it onto that floor; radius is
// not used.
void zu_path_recaletofloor(zu_tpath *path, zu_tworld3d *world, float radius, int mask);
// The point is moved onto the nearest segment (the first of equals), whose
// index goes to segment; the distance. 0.0 and nothing written without a
// segment.
float zu_path_getdistancefrompoint(zu_tpath *path, float *x, float *y, float *z, int *segment);
