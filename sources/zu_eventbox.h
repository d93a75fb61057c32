// Velkoran Zu event boxes: named boxes and spheres placed in a level that scripts test points and actors against.
// With collision id 0 a box is a trigger for scripts; with a non-zero id it
// is a collision volume that pushes moving spheres out.
//
// Sources: zu_eventbox.cpp (record and EVTB file), zu_eventbox_collide.cpp
// (trigger and push tests), zu_eventbox_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tfield;
struct zu_twex;

// Flag bits; the others are kept as read.
#define ZU_EVENTBOX_ENABLED 0x1

// Types.
#define ZU_EVENTBOX_BOX 0
#define ZU_EVENTBOX_SPHERE 1

// One event box, a record of its own (the base keeps pointers to them).
struct zu_teventbox {
    tstr name; // the record's address is its name
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t flags;
    zu_p32<zu_tfield> field; // owned; may be null
    int32_t type;
    int32_t collisionid; // 0: trigger
    float firstpos[3];   // as placed and stored
    float pos[3];        // used by the tests
    float size[3];       // half extents along the box's own axes
    float radius;        // the sphere's radius, or the box's bounding sphere
    int32_t ang[3];
    int32_t sector; // -1 for none
};
static_assert(offsetof(zu_teventbox, name) == 0, "an event box's address is its name");
static_assert(sizeof(zu_teventbox) == 512 + 20 * 4, "event box record is 512 bytes and twenty words");

int zu_eventbox_ginstall(zu_twex *wexclass);

// ---- Record and file ----

void *zu_eventbox_getparentclass(zu_teventbox *box);
void zu_eventbox_setparentclass(zu_teventbox *box, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// Named "No_name", half sizes 100, sector -1, disabled.
zu_teventbox *zu_eventbox_new(void);
// null when the file is empty or holds no readable EVTB chunk.
zu_teventbox *zu_eventbox_load(const char *path);
// One EVTB chunk; null when it is missing or damaged.
zu_teventbox *zu_eventbox_loadchunck(int file, int limit, int offset);
void zu_eventbox_save(zu_teventbox *box, const char *path);
// A null box writes an empty EVTB chunk.
int zu_eventbox_savechunck(zu_teventbox *box, int file);
// Frees the field, calls the release callback, frees the record.
void zu_eventbox_free(zu_teventbox *box);
// No owner, and a field of its own.
zu_teventbox *zu_eventbox_copy(zu_teventbox *box);
char *zu_eventbox_getname(zu_teventbox *box);
void zu_eventbox_setname(zu_teventbox *box, const char *name);
zu_tfield *zu_eventbox_getfield(zu_teventbox *box);
// The box takes the field.
void zu_eventbox_setfield(zu_teventbox *box, zu_tfield *field);
// -1 for a null box.
int zu_eventbox_getcurrentsector(zu_teventbox *box);
void zu_eventbox_enable(zu_teventbox *box);
void zu_eventbox_disable(zu_teventbox *box);
int zu_eventbox_isenabled(zu_teventbox *box);
void zu_eventbox_getfirstpos(zu_teventbox *box, float *x, float *y, float *z);
// Moves the current position too.
void zu_eventbox_setfirstpos(zu_teventbox *box, float x, float y, float z);
void zu_eventbox_getpos(zu_teventbox *box, float *x, float *y, float *z);
void zu_eventbox_setpos(zu_teventbox *box, float x, float y, float z);
int zu_eventbox_gettype(zu_teventbox *box);
void zu_eventbox_settype(zu_teventbox *box, int type);
float zu_eventbox_getradius(zu_teventbox *box);
// Makes the three half sizes equal, their vector as long as the radius.
void zu_eventbox_setradius(zu_teventbox *box, float radius);
void zu_eventbox_getsize(zu_teventbox *box, float *sx, float *sy, float *sz);
// The radius becomes the length of the half-size vector.
void zu_eventbox_setsize(zu_teventbox *box, float sx, float sy, float sz);
void zu_eventbox_getang(zu_teventbox *box, int *ax, int *ay, int *az);
void zu_eventbox_setang(zu_teventbox *box, int ax, int ay, int az);
int zu_eventbox_getcollisionid(zu_teventbox *box);
void zu_eventbox_setcollisionid(zu_teventbox *box, int id);

// ---- Trigger and push tests ----

// 1 when the segment p0-p1 passes through the enabled trigger (collision
// id 0). step -1: only the end point counts; step <= 0: either end;
// step >= 1: either end, or all of step evenly spread points inside.
// The radius is not used.
int zu_eventbox_test(zu_teventbox *box, float x0, float y0, float z0, float x1, float y1, float z1, float radius,
                     int step);
// A sphere moving from (x, y, z) to e stopped at the box's faces and then
// pushed out of it: 1 when a face stopped it. n is the normal.
int zu_eventbox_testcol3dcylinder(zu_teventbox *box, int mask, float x, float y, float z, float radius, float *ex,
                                  float *ey, float *ez, float *nx, float *ny, float *nz);
// A sphere standing at (x, y, z) pushed out of the box's surface into e:
// 1 on contact. n is the normal.
int zu_eventbox_testcol3dsphere(zu_teventbox *box, int mask, float x, float y, float z, float radius, float *ex,
                                float *ey, float *ez, float *nx, float *ny, float *nz);
