// Velkoran Zu scenes: a named set of mesh objects held inline in one
// array, the materials their faces use, a hierarchy of objects, animation
// and a camera. So far the record up to the object array, its creation and
// release, object lookup and appending, and the face-octree pointer
// callback; the rest of the record and its operations come with the
// scene modules.
#pragma once

#include "zu_types.h"

struct zu_tmaterial3d;
struct zu_tobj3d;
struct zu_tfield;

// Flag bits.
#define ZU_SCN3D_PLACEMENT 0x1
#define ZU_SCN3D_WORLDMATERIAL 0x2
#define ZU_SCN3D_NOSTATICGEOM 0x4
#define ZU_SCN3D_NODYNAMICGEOM 0x8

struct zu_tscn3d {
    tstr name; // the record's address is its name
    int32_t flag;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    zu_p32<zu_tfield> field;    // settings, owned, may be null
    int32_t nbmaxanim;
    int32_t cameraspeed;
    int32_t quaternspeed;
    int32_t morphspeed;
    int32_t nbmaterial;
    zu_p32<zu_tmaterial3d> material; // inline cells
    int32_t nbobj3d;
    zu_p32<zu_tobj3d> obj3d; // inline cells; addresses change on resize
};
static_assert(offsetof(zu_tscn3d, name) == 0, "a scene's address is its name");
static_assert(sizeof(zu_tscn3d) == 560, "name and twelve words so far");

// Cell index of the scene's material array; an index past the set falls
// back to 0, and null when the scene has no material.
zu_tmaterial3d *zu_scn3d_getmaterialcell(zu_tscn3d *scene, int index);

// A zero-filled scene.
zu_tscn3d *zu_scn3d_new(void);
// Releases the materials, the objects with everything they own, the
// settings and the record, calling each script owner's release callback.
void zu_scn3d_free(zu_tscn3d *scene);
int zu_scn3d_getnbobj3d(zu_tscn3d *scene);
// Null for an index outside the objects.
zu_tobj3d *zu_scn3d_getindexedobj3d(zu_tscn3d *scene, int index);
// Appends a named object at x, y, z as a root; releases the script owners
// of every object of the scene first, since the array may move.
int zu_scn3d_insertobj3d(zu_tscn3d *scene, const char *name, float x, float y, float z);
// Index of the object at that address; 0 when none.
int zu_scn3d_getobj3dindex(zu_tscn3d *scene, zu_tobj3d *object);
// The face octree's pointer callback: face number -> its address in the
// object's face array; null for a number outside it.
void *zu_scn3d_updateoctreecallback(int number, void *object);
