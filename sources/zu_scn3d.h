// Velkoran Zu scenes: a named set of mesh objects held inline in one
// array, the materials their faces use, a hierarchy of objects, key-frame
// animation for objects and camera, a camera, a placement rotation and the
// handles of the geometry the hardware renderer keeps for it.
//
// Sources: zu_scn3d.cpp (record, accessors, clock, camera, status),
// zu_scn3d_transform.cpp (placement, transforms, blends, display of a
// transformed scene), zu_scn3d_display.cpp (install, per-frame display,
// portal display), zu_scn3d_script.cpp (script bindings).
#pragma once

#include "zu_eng3d.h"
#include "zu_types.h"

#include <cstddef>

struct zu_twex;
struct zu_tmaterial3d;
struct zu_tobj3d;
struct zu_tfield;
struct zu_tgeom;
struct zu_tworld3d;

// Flag bits.
#define ZU_SCN3D_PLACEMENT 0x1     // matrix2 turns every object; no face octree
#define ZU_SCN3D_WORLDMATERIAL 0x2 // materials belong to a world
#define ZU_SCN3D_NOSTATICGEOM 0x4
#define ZU_SCN3D_NODYNAMICGEOM 0x8

// Blend flags of the blended transforms.
#define ZU_SCN3D_BLENDCAMERA 0x1
#define ZU_SCN3D_BLENDKEY 0x2
#define ZU_SCN3D_BLENDPOINTS 0x4

// One camera key: the layout of a position-angle quaternion record.
struct tcameraanim {
    float pos[3];
    float angle[3]; // 8192 per turn
    int32_t spare;
};
static_assert(sizeof(tcameraanim) == 28, "camera key is seven words");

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
    zu_p32<zu_tmaterial3d> material; // inline 44-byte cells
    int32_t nbobj3d;
    zu_p32<zu_tobj3d> obj3d; // inline cells; addresses change on resize
    int32_t nbroot;
    zu_p32<int32_t> root; // indices of the objects without parent
    int32_t nbcameraanim;
    zu_p32<tcameraanim> cameraanim;
    int32_t previouscount; // count at the last display
    int32_t count;         // animation counter
    float camera[3];
    zu_teng3dmatrix matrix1; // camera: rows are the camera axes
    zu_teng3dmatrix matrix2; // placement, with flag 1
    float envlightcolor[3];  // red, green, blue 0..255
    zu_p32<zu_tgeom> geom;   // owned; the back end's load takes it over
    zu_p32<zu_tgeom> staticgeom;
    zu_p32<zu_tgeom> dynamicgeom;
};
static_assert(offsetof(zu_tscn3d, name) == 0, "a scene's address is its name");
static_assert(offsetof(zu_tscn3d, nbroot) == 560, "the first fields keep their places");
static_assert(sizeof(zu_tscn3d) == 692, "scene record is the name and 45 words");

// The display walk state handed to the octree visitors.
struct tscn3ddisplaycb {
    zu_tscn3d *scene;
    zu_tobj3d *object;
    zu_tworld3d *world; // portal display only
    int32_t sector;     // portal display only
    int32_t clip;       // subset of 0x800 | 0x1000 for the faces visited now
};

int zu_scn3d_ginstall(zu_twex *wexclass);

// Record, accessors, clock, camera ---------------------------------------------

// A zero-filled scene.
zu_tscn3d *zu_scn3d_new(void);
// Releases everything the scene owns, calling each script owner's release
// callback (materials, objects, then the scene's own).
int zu_scn3d_free(zu_tscn3d *scene);
void *zu_scn3d_getparentclass(zu_tscn3d *scene);
int zu_scn3d_setparentclass(zu_tscn3d *scene, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_scn3d_getnbobj3d(zu_tscn3d *scene);
// Null for an index outside the objects.
zu_tobj3d *zu_scn3d_getindexedobj3d(zu_tscn3d *scene, int index);
int zu_scn3d_getnbmaterial3d(zu_tscn3d *scene);
// Null for an index outside the materials.
zu_tmaterial3d *zu_scn3d_getindexedmaterial3d(zu_tscn3d *scene, int index);
char *zu_scn3d_getname(zu_tscn3d *scene);
int zu_scn3d_setname(zu_tscn3d *scene, const char *name);
int zu_scn3d_getflag(zu_tscn3d *scene);
int zu_scn3d_setflag(zu_tscn3d *scene, int flag);
zu_tfield *zu_scn3d_getfield(zu_tscn3d *scene);
// Stores the tree without freeing the old one.
int zu_scn3d_setfield(zu_tscn3d *scene, zu_tfield *field);
zu_teng3dmatrix *zu_scn3d_getmatrix1(zu_tscn3d *scene);
zu_teng3dmatrix *zu_scn3d_getmatrix2(zu_tscn3d *scene);
int zu_scn3d_getcameraspeed(zu_tscn3d *scene);
int zu_scn3d_setcameraspeed(zu_tscn3d *scene, int speed);
int zu_scn3d_getquaternspeed(zu_tscn3d *scene);
int zu_scn3d_setquaternspeed(zu_tscn3d *scene, int speed);
int zu_scn3d_getmorphspeed(zu_tscn3d *scene);
int zu_scn3d_setmorphspeed(zu_tscn3d *scene, int speed);
int zu_scn3d_getcount(zu_tscn3d *scene);
int zu_scn3d_setcount(zu_tscn3d *scene, int count);
int zu_scn3d_addcount(zu_tscn3d *scene, int delta);
// Key numbers of the three tracks: (count x speed) >> 16, unsigned.
int zu_scn3d_getcameracount(zu_tscn3d *scene);
int zu_scn3d_getquaterncount(zu_tscn3d *scene);
int zu_scn3d_getmorphcount(zu_tscn3d *scene);
int zu_scn3d_getcamera(zu_tscn3d *scene, float *x, float *y, float *z);
// Position, angles masked to 0..8191; matrix1 by the camera rule.
int zu_scn3d_setcamera(zu_tscn3d *scene, float x, float y, float z, int ax, int ay, int az);
zu_tgeom *zu_scn3d_getgeom(zu_tscn3d *scene);
int zu_scn3d_setgeom(zu_tscn3d *scene, zu_tgeom *geom);
zu_tgeom *zu_scn3d_getstaticgeomhandle(zu_tscn3d *scene);
int zu_scn3d_setstaticgeomhandle(zu_tscn3d *scene, zu_tgeom *handle);
zu_tgeom *zu_scn3d_getdynamicgeomhandle(zu_tscn3d *scene);
int zu_scn3d_setdynamicgeomhandle(zu_tscn3d *scene, zu_tgeom *handle);
int zu_scn3d_printstatus(zu_tscn3d *scene);
// Calls a script owner's release callback and clears the pair (scene,
// object and material cells all hold one).
void zu_scn3d_releaseowner(zu_taddr &parentclass, zu_taddr &deleteparentclass);
// Everything an object owns, in the order the scene releases it: octree,
// settings, arrays, work buffers, then its script owner.
void zu_scn3d_freeobj3dcontent(zu_tobj3d *object);

// The clock of a track of n >= 1 keys at speed s: keys k and next, blend
// fraction t in 256ths; the product count x s wraps as unsigned.
int zu_scn3d_getkeyframe(int count, int speed, int n, int *k, int *next, float *t);
// Camera matrix of three angles (masked to 0..8191).
int zu_scn3d_cameramatrix(zu_teng3dmatrix *m, int ax, int ay, int az);
// With camera keys: the camera position and matrix1 at the scene's count.
int zu_scn3d_animatecamera(zu_tscn3d *scene);

// Cell index of the scene's material array for face emission; an index
// past the set falls back to 0, and null when the scene has no material.
zu_tmaterial3d *zu_scn3d_getmaterialcell(zu_tscn3d *scene, int index);
// Appends a named object at x, y, z as a root and gives its index; releases
// the script owners of every object of the scene first, since the array may
// move.
int zu_scn3d_insertobj3d(zu_tscn3d *scene, const char *name, float x, float y, float z);
// Index of the object at that address; 0 when none.
int zu_scn3d_getobj3dindex(zu_tscn3d *scene, zu_tobj3d *object);
// The face octree's pointer callback: face number -> its address in the
// object's face array; null for a number outside it.
void *zu_scn3d_updateoctreecallback(int number, void *object);

// Install and per-frame display -------------------------------------------------

// Classifies the objects for hardware geometry; the number of objects.
int zu_scn3d_checkgeom(zu_tscn3d *scene);
int zu_scn3d_install(zu_tscn3d *scene);
int zu_scn3d_uninstall(zu_tscn3d *scene);
// Dynamic vertex colours back to the baked ones where lights changed them.
int zu_scn3d_resetlightuv(zu_tscn3d *scene);
int zu_scn3d_display(zu_tscn3d *scene);
int zu_scn3d_displayobj3d(zu_tscn3d *scene, zu_tobj3d *object);
// Octree visitor: item null judges a node (-1 skip, 0 descend, 1 take all);
// an item is a face to emit (returns 0). state is a tscn3ddisplaycb.
int zu_scn3d_displaycbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *face, void *state);
int zu_scn3d_portaldisplay(zu_tscn3d *scene, float x, float y, float z, float radius, zu_tworld3d *world, int sector);
int zu_scn3d_portaldisplayobj3d(zu_tscn3d *scene, zu_tobj3d *object, zu_tworld3d *world, int sector);
int zu_scn3d_portaldisplaycbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *face,
                              void *state);
int zu_scn3d_portaldisplayobj3dcbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *object,
                                   void *state);

// Transforms and animation blending -----------------------------------------------

// Places one object: position and rotation from its keys or its pivot,
// the placement matrix with flag 1, the camera.
int zu_scn3d_updateobj3dmatrix(zu_tscn3d *scene, zu_tobj3d *object);
int zu_scn3d_updatematrix(zu_tscn3d *scene);
int zu_scn3d_transform2dobj3d(zu_tscn3d *scene, zu_tobj3d *object);
int zu_scn3d_transform2d(zu_tscn3d *scene);
// Mixes the state at count other (f = 0) with the state at the scene's
// count (f = 1); flags are ZU_SCN3D_BLEND*.
int zu_scn3d_blend2dobj3d(zu_tscn3d *scene, zu_tobj3d *object, int other, float f, int flags);
int zu_scn3d_blend2d(zu_tscn3d *scene, int other, float f, int flags);
// Scene space around the camera position, without the camera rotation.
int zu_scn3d_transform3dobj3d(zu_tscn3d *scene, zu_tobj3d *object);
int zu_scn3d_transform3d(zu_tscn3d *scene);
// The same placing, stamps and morph for a caller that reads no camera
// points before they are remade: the points are not rotated.
int zu_scn3d_transform3dplace(zu_tscn3d *scene);
int zu_scn3d_blend3dobj3d(zu_tscn3d *scene, zu_tobj3d *object, int other, float f, int flags);
int zu_scn3d_blend3d(zu_tscn3d *scene, int other, float f, int flags);
// Emits the faces of objects transformed beforehand.
int zu_scn3d_displaytransformobj3d(zu_tscn3d *scene, zu_tobj3d *object);
int zu_scn3d_displaytransform(zu_tscn3d *scene);

// Hierarchy, links, deletion, copies of objects, sorting, face octree -----------------

// Queries: out-of-range indices give the documented fallbacks (0 or -1).
int zu_scn3d_getnbparentobj3d(zu_tscn3d *scene);
int zu_scn3d_getindexedparentobj3d(zu_tscn3d *scene, int n);
int zu_scn3d_getobj3dparent(zu_tscn3d *scene, int numobj3d);
// Index -1 counts and reads the roots.
int zu_scn3d_getobj3dnbchild(zu_tscn3d *scene, int numobj3d);
int zu_scn3d_getobj3dchild(zu_tscn3d *scene, int numobj3d, int n);
// 1 when numparentobj3d is any ancestor of numchildobj3d.
int zu_scn3d_isparentobj3d(zu_tscn3d *scene, int numchildobj3d, int numparentobj3d);
// First object of that name, case ignored.
zu_tobj3d *zu_scn3d_getnamedobj3d(zu_tscn3d *scene, const char *obj3dname);
// Parent -1 makes a root; a link that would make a cycle is refused.
int zu_scn3d_linkobj3d(zu_tscn3d *scene, int numchildobj3d, int numparentobj3d);
int zu_scn3d_unlinkobj3d(zu_tscn3d *scene, int numobj3d);
// Children go to the object's parent; higher indices shift down by one.
int zu_scn3d_deleteobj3d(zu_tscn3d *scene, int numobj);
// Folds parents' key motion into their children's keys.
int zu_scn3d_unhierarchyquatern(zu_tscn3d *scene);
// Appends a deep copy, a sibling of the source.
int zu_scn3d_copyobj3d(zu_tscn3d *scene, int numobj3d);
// By channel-0 material and render mode of the first face.
int zu_scn3d_sortobj3d(zu_tscn3d *scene);
// The same with only the chosen parts: the face sorts left out for faces
// the caller knows to be in order (their octrees are still dropped), the
// back pointers for a caller that remakes them later.
enum {
    ZU_SCN3D_SORTFACES = 1,
    ZU_SCN3D_SORTPOINTERS = 2,
    ZU_SCN3D_SORTALL = 1 | 2,
};
int zu_scn3d_sortobj3dparts(zu_tscn3d *scene, int parts);
int zu_scn3d_sortobj3dcb(void *a, void *b, void *scene);
// Removes materials no face slot refers to (texture animations stay).
int zu_scn3d_purgematerial3d(zu_tscn3d *scene);
// Appends the immediate polygon (3 to 256 vertices) as a face.
int zu_scn3d_insertobj3dface(zu_tscn3d *scene, int numobj3d, int nbchannel, int effectchannel, int smoothinggroup,
                             const int *nummat, const int *alpha, const int *red, const int *green, const int *blue,
                             const int *render, int twoside);
int zu_scn3d_facemap(zu_tscn3d *scene);
int zu_scn3d_cubemap(zu_tscn3d *scene);
int zu_scn3d_spheremap(zu_tscn3d *scene);
// Sorts the objects, then builds every still object's face octree.
int zu_scn3d_insertoctree(zu_tscn3d *scene);
int zu_scn3d_deleteoctree(zu_tscn3d *scene);
// 1 when zu_scn3d_insertoctree on the scene as it stands can print nothing
// but its own line: no debug check, and every face of a still object lies
// within ZU_OCTREE_EXACTRANGE of the origin. 0 when a build might report.
int zu_scn3d_isoctreequiet(zu_tscn3d *scene);
// The same judgement of one object's faces, debug mode aside.
int zu_scn3d_isobj3doctreequiet(zu_tobj3d *object);
// The face octree's insert callback (positions in scene space).
void *zu_scn3d_insertoctreecallback(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius,
                                    int *id, void *object, int mode);


// Objects, faces, scene box and sphere, primitives, material lookups ------------------

struct zu_tbitmap;

// A one-channel face from the immediate polygon.
int zu_scn3d_insertobj3dsimpleface(zu_tscn3d *scene, int numobj3d, int effectchannel, int smoothinggroup, int material,
                                   int level, int red, int green, int blue, int rendermode, int twoside);
// Box of the visible objects' points, always holding the origin.
int zu_scn3d_calculatebox(zu_tscn3d *scene, float *minx, float *maxx, float *miny, float *maxy, float *minz,
                          float *maxz);
int zu_scn3d_calculatesphere(zu_tscn3d *scene, float *x, float *y, float *z, float *radius);
// sx, sy, sz are half extents.
int zu_scn3d_createbox(zu_tscn3d *scene, const char *name, float x, float y, float z, float sx, float sy, float sz,
                       int material, int rendermode, int level, int red, int green, int blue);
// At least 3 slices; slices x slices faces.
int zu_scn3d_createsphere(zu_tscn3d *scene, const char *name, float x, float y, float z, float radius, int slices,
                          int material, int rendermode, int level, int red, int green, int blue);
// Face materials at or above index move down one (never below 0).
int zu_scn3d_deletematerial3d(zu_tscn3d *scene, int index);
// The scene takes the picture; on a bad argument it is freed.
int zu_scn3d_replacematerial3d(zu_tscn3d *scene, zu_tbitmap *picture, int index);
zu_tmaterial3d *zu_scn3d_getnamedmaterial3d(zu_tscn3d *scene, const char *name);
int zu_scn3d_getmaterial3dindex(zu_tscn3d *scene, zu_tmaterial3d *material);


// Scene copy, merge, check, materials and animation tracks ----------------------------

struct zu_tbitmap;

// A deep copy sharing nothing with the source: own pictures, arrays, trees
// and octrees; renderer handles and geometry are left for install to make.
zu_tscn3d *zu_scn3d_copy(zu_tscn3d *scene);
// Appends deep copies of the other scene's objects, roots and camera keys;
// materials are matched by picture name, case ignored. A scene merged with
// itself is left as it is.
int zu_scn3d_mergescn3d(zu_tscn3d *scene, zu_tscn3d *new_tscn3d);
// The scene takes the picture in every case; the index of the material that
// holds it (one of the same picture name is reused), 0 for a null picture.
int zu_scn3d_insertmaterial3d(zu_tscn3d *scene, zu_tbitmap *ptr_tbitmap, int destructivecrunch);
// Drops empty objects, gives a scene without materials the "Nullpicture",
// clamps face channels and materials, settles normals, spheres and the
// frame count.
zu_tscn3d *zu_scn3d_check(zu_tscn3d *scene);
// The same pass with only the chosen parts of the per-object work, for a
// caller that knows the rest would change nothing: the materials, the
// octree drop of animated objects and the frame count always run.
enum {
    ZU_SCN3D_CHECKOBJECTS = 1,        // delete objects without faces or points
    ZU_SCN3D_CHECKFACES = 2,          // blended flag, channel count, material slots
    ZU_SCN3D_CHECKNORMALS = 4,        // normals made or dropped by the flags
    ZU_SCN3D_CHECKSPHERES = 8,        // every bounding sphere and box
    ZU_SCN3D_CHECKMORPHSPHERES = 16,  // those of objects with morph frames
    ZU_SCN3D_CHECKPOINTERS = 32,      // zu_obj3d_makepointer
    ZU_SCN3D_CHECKALL = 1 | 2 | 4 | 8 | 32,
    // Not part of the check: after it, object by object while their faces
    // are at hand, each owner released and the faces sorted as
    // zu_scn3d_sortobj3d does, so that a sort after it finds them in order.
    ZU_SCN3D_CHECKSORTFACES = 64,
};
// quiet, when given, receives zu_scn3d_isoctreequiet of the scene the pass
// leaves, judged object by object while the points are at hand.
zu_tscn3d *zu_scn3d_checkparts(zu_tscn3d *scene, int parts, int *quiet = nullptr);
zu_tscn3d *zu_scn3d_updatenbmaxanim(zu_tscn3d *scene);
int zu_scn3d_getnbmaxanim(zu_tscn3d *scene);
int zu_scn3d_insertanim(zu_tscn3d *scene, int numframe, zu_tscn3d *new_tscn3d);
int zu_scn3d_deleteanim(zu_tscn3d *scene, int numframe, int nbframe);
// Halves the frames: 1 when done, 0 for two frames or fewer.
int zu_scn3d_optimizeanim(zu_tscn3d *scene);
int zu_scn3d_freeanim(zu_tscn3d *scene);
int zu_scn3d_getnbcameraanim(zu_tscn3d *scene);
int zu_scn3d_insertcameraanimarray(zu_tscn3d *scene, int numframe, int nb_teng3dquatern,
                                   zu_teng3dquatern *ptr_teng3dquatern);
int zu_scn3d_insertcameraanim(zu_tscn3d *scene, int numframe, zu_tscn3d *new_tscn3d);
int zu_scn3d_insertcameraanimangle(zu_tscn3d *scene, int numframe, float posx, float posy, float posz, int angx,
                                   int angy, int angz);
int zu_scn3d_getcameraanimangle(zu_tscn3d *scene, int numframe, float *posx, float *posy, float *posz, int *angx,
                                int *angy, int *angz);
// Position 0 is refused.
int zu_scn3d_deletecameraanim(zu_tscn3d *scene, int numframe, int nbframe);
int zu_scn3d_freecameraanim(zu_tscn3d *scene);
// count := (frame << 16) / speed, unsigned; 0 for speed 0.
int zu_scn3d_setcameracount(zu_tscn3d *scene, int numframe);
int zu_scn3d_setquaterncount(zu_tscn3d *scene, int numframe);
int zu_scn3d_setmorphcount(zu_tscn3d *scene, int numframe);

// Scene file (SCEN chunk, .scn and .anm files) ----------------------------------------

// Runs zu_scn3d_check, then writes the SCEN chunk (a null scene gives an
// empty one).
int zu_scn3d_savechunck(zu_tscn3d *scene, int file);
// Through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_scn3d_save(zu_tscn3d *scene, const char *path);
// The SCEN chunk among the chunks from offset on, within limit; null for a
// missing, obsolete or damaged scene (reported on the console).
zu_tscn3d *zu_scn3d_loadchunck(int file, int limit, int offset);
zu_tscn3d *zu_scn3d_load(const char *path);
// A copy whose objects keep their animation on a four-point stub mesh,
// saved like zu_scn3d_save.
int zu_scn3d_exportanim(zu_tscn3d *scene, const char *path);

// Scene lighting ----------------------------------------------------------------------

struct zu_toctree;

// The query of the static lights, filled before each octree walk and read
// by its visitors.
struct tscn3daddomnicb {
    zu_tscn3d *scene;
    float camera[3]; // scene space
    zu_teng3dmatrix *matrix;
    int32_t red, green, blue;
    float light[3]; // scene space
    float radius;
    int32_t lit; // 1 once some object was lit
};
extern tscn3daddomnicb ptr_tscn3daddomnicb;

// Zeros for a null scene.
int zu_scn3d_getenvlightcolor(zu_tscn3d *scene, float *red, float *green, float *blue);
// Each colour clamped to 0..255.
int zu_scn3d_setenvlightcolor(zu_tscn3d *scene, float red, float green, float blue);
// Bakes: they change the baked corner colours.
int zu_scn3d_clearlight(zu_tscn3d *scene);
int zu_scn3d_addambient(zu_tscn3d *scene, int red, int green, int blue);
int zu_scn3d_mulambient(zu_tscn3d *scene, float red, float green, float blue);
// A point light on the camera points of the last transform; 1 when its
// sphere reached some object.
int zu_scn3d_addomni(zu_tscn3d *scene, int red, int green, int blue, float x, float y, float z, float radius);
int zu_scn3d_smoothlight(zu_tscn3d *scene);
// Per-frame lights: they change the dynamic corner colours, which the
// display puts back to the baked ones; positions in camera space.
int zu_scn3d_addambientdst(zu_tscn3d *scene, int red, int green, int blue);
// Factors in 256ths of the baked colour.
int zu_scn3d_mulambientdst(zu_tscn3d *scene, int red, int green, int blue);
int zu_scn3d_addomnidst(zu_tscn3d *scene, int red, int green, int blue, float x, float y, float z, float radius);
// Direction and strength taken once, at the reference point px, py, pz.
int zu_scn3d_addparallelomnidst(zu_tscn3d *scene, float px, float py, float pz, int red, int green, int blue, float x,
                                float y, float z, float radius);
// Static lights of a sector: the objects found through its object octree
// (every object without one), positions in scene space; 1 when some
// object was lit.
int zu_scn3d_addambientstatic(zu_tscn3d *scene, zu_toctree *octree, float camx, float camy, float camz,
                              zu_teng3dmatrix *matrix, int red, int green, int blue, float x, float y, float z,
                              float radius);
int zu_scn3d_addomnistatic(zu_tscn3d *scene, zu_toctree *octree, float camx, float camy, float camz,
                           zu_teng3dmatrix *matrix, int red, int green, int blue, float x, float y, float z,
                           float radius);
// Their octree visitors: a null item judges a node (-1 skip, 0 descend);
// an object item is lit when it is in view and in reach.
int zu_scn3d_addambientstaticcbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *item,
                                 void *user);
int zu_scn3d_addomnistaticcbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *item,
                              void *user);


// Mesh tools: normals, weld, polygons, triangles, scale, reduction, explode -----------

// Normals rebuilt for objects with a flag of ZU_OBJ3D_NORMALMASK, dropped
// for the others.
int zu_scn3d_rebuildnormal(zu_tscn3d *scene);
// The same, the back pointers left to the caller when pointers is 0.
int zu_scn3d_rebuildnormalparts(zu_tscn3d *scene, int pointers);
// Clamps every face channel's material slot into the set and demotes
// blended texture modes the level or the picture's alpha cannot show;
// prints and returns the number of channels changed.
int zu_scn3d_cleanupfacematerial(zu_tscn3d *scene);
// Snaps every pair of objects, welds each and deletes the objects left
// without faces or points; the scene.
zu_tscn3d *zu_scn3d_weld(zu_tscn3d *scene);
// Merges neighbouring compatible faces into polygons (fulloptimization 1:
// across every edge of nearly coplanar faces), then welds; the scene.
zu_tscn3d *zu_scn3d_ngonify(zu_tscn3d *scene, int fulloptimization);
// Every face becomes a fan of triangles from its first corner, then the
// scene is welded; the scene.
zu_tscn3d *zu_scn3d_trianglify(zu_tscn3d *scene);
int zu_scn3d_scale(zu_tscn3d *scene, float zoom);
// Removes faces until at most nbface remain or none can go.
int zu_scn3d_optimizeface(zu_tscn3d *scene, int nbface);
// 1 when every edge of the face is shared by another face of its object.
int zu_scn3d_optimizefaceisfaceoptimizable(zu_tscn3d *scene, int numobj3d, int numface);
// Splits off objects of faces whose centres lie within radius of each
// other, named after the object with "_exploded" and a number; the scene.
zu_tscn3d *zu_scn3d_explodeobj3d(zu_tscn3d *scene, int index, float radius);


// Collision tests ---------------------------------------------------------------------

struct zu_toctree;

// The query state the collision visitors read, filled by each query.
struct tscn3dcol3dcb {
    zu_tscn3d *scene;
    zu_tobj3d *object; // whose faces are being visited
    int32_t mask;
    float x, y, z; // cylinder: start; sphere: current centre
    float radius;
    float *endx, *endy, *endz; // cylinder: end point; sphere: output centre
    int32_t *obj3d;
    int32_t *face;
    float *normx, *normy, *normz;
    int32_t hit;
    int32_t nbprimitive; // triangles tested, for the profiler
    int32_t nbfailed;    // triangles without a hit
};
extern tscn3dcol3dcb ptr_tscn3dcol3dcb;

// Moving cylinder from x0, y0, z0 to *x1, *y1, *z1; 1 on a hit, the end
// point then pulled back by the radius from the nearest contact. Object -1
// tests every object, an index that object and its one face *face.
int zu_scn3d_testcol3dcylindersrc(zu_tscn3d *scene, int mask, float x0, float y0, float z0, float radius, float *x1,
                                  float *y1, float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz);
int zu_scn3d_testcol3dcylinderdst(zu_tscn3d *scene, int mask, float x0, float y0, float z0, float radius, float *x1,
                                  float *y1, float *z1, int *obj3d, int *face, float *nx, float *ny, float *nz);
// Sphere pushed out of the faces it overlaps; the corrected centre goes to
// *ox, *oy, *oz, which always start as x, y, z.
int zu_scn3d_testcol3dspheresrc(zu_tscn3d *scene, int mask, float x, float y, float z, float radius, float *ox,
                                float *oy, float *oz, int *obj3d, int *face, float *nx, float *ny, float *nz);
int zu_scn3d_testcol3dspheredst(zu_tscn3d *scene, int mask, float x, float y, float z, float radius, float *ox,
                                float *oy, float *oz, int *obj3d, int *face, float *nx, float *ny, float *nz);
// The src tests through a sector's object octree.
int zu_scn3d_portaltestcol3dcylindersrc(zu_tscn3d *scene, zu_toctree *octree, int mask, float x0, float y0, float z0,
                                        float radius, float *x1, float *y1, float *z1, int *obj3d, int *face,
                                        float *nx, float *ny, float *nz);
int zu_scn3d_portaltestcol3dspheresrc(zu_tscn3d *scene, zu_toctree *octree, int mask, float x, float y, float z,
                                      float radius, float *ox, float *oy, float *oz, int *obj3d, int *face, float *nx,
                                      float *ny, float *nz);
// Octree visitors over the query state: faces of its object (also called
// with one face outside any octree) and objects of a sector.
int zu_scn3d_testcol3dcylindersrccbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *face,
                                     void *user);
int zu_scn3d_testcol3dspheresrccbk(float x, float y, float z, float sx, float sy, float sz, float radius, void *face,
                                   void *user);
int zu_scn3d_portaltestcol3dcylindersrccbk(float x, float y, float z, float sx, float sy, float sz, float radius,
                                           void *obj3d, void *user);
int zu_scn3d_portaltestcol3dspheresrccbk(float x, float y, float z, float sx, float sy, float sz, float radius,
                                         void *obj3d, void *user);


// Light bakes: shadowed point lights and radiosity ------------------------------------

// A point light baked into the corner colours, corners hidden from the
// light by a face left unlit; always 0.
int zu_scn3d_addomniraytrace(zu_tscn3d *scene, int red, int green, int blue, float x, float y, float z, float radius);
// Passes in which every lit triangle re-emits its colour as a small point
// light, halving the attenuation each pass; then smooths; always 0.
int zu_scn3d_addradiosity(zu_tscn3d *scene, int iterations, float radius, float attenuation, int raytrace);

