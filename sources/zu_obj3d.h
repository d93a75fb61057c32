// Velkoran Zu mesh objects: a named set of points, faces of up to four
// texture channels and their corners, optional point normals, key and
// morph tracks, the buffers the per-frame pipeline fills and a face
// octree. Objects live inline in their scene's object array and move when
// it is resized, so every address word inside them is refreshed by
// zu_obj3d_makepointer after a load, a copy or a resize.
//
// Sources: zu_obj3d.cpp (record, flags, accessors), zu_obj3d_edit.cpp
// (editing, weld, pivots, bounds), zu_obj3d_normal.cpp (normals, smoothed
// corner colours), zu_obj3d_track.cpp (key and morph tracks),
// zu_obj3d_map.cpp (texture-coordinate generators, face sort, inside
// tests), zu_obj3d_pipeline.cpp (the per-frame view test, morph, point
// jobs and vertex effects), zu_obj3d_script.cpp (script bindings).
#pragma once

#include "zu_eng3d.h"
#include "zu_octree.h"
#include "zu_types.h"

#include <cstddef>

struct zu_twex;
struct zu_tscn3d;
struct zu_tfield;

// Flags word (tobj3dflags).
#define ZU_OBJ3D_SPRITE 0x1
#define ZU_OBJ3D_HIDE 0x2
#define ZU_OBJ3D_FORCENORMAL 0x4
#define ZU_OBJ3D_ENVLIGHT 0x8
#define ZU_OBJ3D_ENVMAP 0x10
#define ZU_OBJ3D_REFMAP 0x20
#define ZU_OBJ3D_ABSMAP 0x40
#define ZU_OBJ3D_SMOOTHLIGHT 0x80
#define ZU_OBJ3D_SIMPLELIGHT 0x100
#define ZU_OBJ3D_LOD 0x200
#define ZU_OBJ3D_ANIMTEXTURE 0x400
#define ZU_OBJ3D_CLIPX 0x800
#define ZU_OBJ3D_CLIPY 0x1000
#define ZU_OBJ3D_CLIPZ 0x2000
#define ZU_OBJ3D_INVIEW 0x4000
#define ZU_OBJ3D_DISPLAY 0x8000
#define ZU_OBJ3D_DYNAMICLIGHTSET 0x10000
#define ZU_OBJ3D_RESETDYNAMICLIGHTSET 0x20000
#define ZU_OBJ3D_DYNAMICUVSET 0x40000
#define ZU_OBJ3D_STATICGEOM 0x80000
#define ZU_OBJ3D_DYNAMICGEOM 0x100000
#define ZU_OBJ3D_FASTGEOM 0x200000
#define ZU_OBJ3D_MARKER 0x80000000u

// Objects with any of these keep point normals.
#define ZU_OBJ3D_NORMALMASK 0x7C
// Objects with any of these are lit smoothly.
#define ZU_OBJ3D_SMOOTHMASK 0x1FC

// Face flags.
#define zu_obj3dface_flagtwosided 0x1
#define zu_obj3dface_flagblended 0x2

#define ZU_OBJ3D_NAMESIZE 64
#define ZU_OBJ3D_NBCHANNEL 4

// A face in memory. The scene file stores the same fields without the
// depth key (52 bytes); it is never written as memory.
struct tobj3dface {
    int32_t flags; // 1 two-sided, 2 blended
    uint16_t nbpoint;
    uint8_t nbchannel;     // 1..4
    uint8_t effectchannel; // 0..3
    uint16_t smoothgroup;
    uint8_t rendermode[4];
    uint8_t color[4][4]; // per channel: alpha, red, green, blue
    uint8_t pad[2];
    int32_t key; // depth key, written each frame
    int32_t firstpoint;
    int32_t material[4];
};
static_assert(sizeof(tobj3dface) == 56, "face is 56 bytes in memory");
static_assert(offsetof(tobj3dface, key) == 32, "depth key follows the colours");

// A face corner; stored as it is in memory.
struct tobj3dpointface {
    int32_t point;
    uint8_t color[4];        // baked: alpha, red, green, blue
    uint8_t dynamiccolor[4]; // rewritten each frame
    float u[4];
    float v[4];
};
static_assert(sizeof(tobj3dpointface) == 44, "face corner is 44 bytes");
static_assert(sizeof(zu_teng3dquatern) == 28, "keys are stored as they are: 28 bytes");

// One cell of a scene's object array. Arrays of points, normals and morph
// data hold float triples; their counts are in triples. The camera-point,
// projected-point and camera-normal buffers have no count of their own:
// makepointer sizes them to the point and normal counts.
struct zu_tobj3d {
    char name[ZU_OBJ3D_NAMESIZE]; // at most 63 characters
    uint32_t flags;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    zu_p32<zu_tfield> field;    // settings, owned
    zu_p32<zu_tscn3d> scene;
    int32_t parent; // object index, -1 for a root
    int32_t nbchild;
    zu_p32<int32_t> child;
    int32_t collisionid;
    int32_t zlimit;        // 0 for none
    float pos[3];          // pivot, scene space
    float spherepos[3];    // relative to the pivot
    float sphere;          // radius
    float size[3];         // half sizes, 0.5 added
    float sphereposdst[3]; // runtime: placed sphere centre
    int32_t counter;       // runtime: the scene's counter
    float posdst[3];       // runtime: pivot in camera space
    int32_t nbpoint;
    zu_p32<float> point;           // relative to the pivot
    zu_p32<float> camerapoints;    // runtime: camera x, y, z per point
    zu_p32<float> projectedpoints; // runtime: screen x, y, camera depth
    int32_t nbnormal;
    zu_p32<float> normal;
    zu_p32<float> cameranormals; // runtime
    int32_t nbface;
    zu_p32<tobj3dface> face;
    int32_t nbpointface;
    zu_p32<tobj3dpointface> pointface; // each face's corners consecutive
    int32_t nbquatern;
    zu_p32<zu_teng3dquatern> quatern;
    int32_t nbmorph; // morph frames
    int32_t nbmorphpoint;
    zu_p32<float> morphpoint; // frame f, point p at f x nbpoint + p
    int32_t nbmorphnormal;
    zu_p32<float> morphnormal;
    zu_teng3dmatrix localmatrix; // runtime: rotation of the key track
    zu_teng3dmatrix matrix;      // runtime: object to camera
    float abspos[3];             // runtime: pivot in world space
    zu_teng3dmatrix absmatrix;   // runtime: object to world
    zu_toctree octree;           // indexes faces; empty until built
};
static_assert(offsetof(zu_tobj3d, name) == 0, "an object's address is its name");
// Scripts and the scene walk the array by cell: every field is 32 bits wide.
static_assert(sizeof(zu_tobj3d) == 392, "object record is 98 words");

int zu_obj3d_ginstall(zu_twex *wexclass);

// Record, names and positions ----------------------------------------------

void *zu_obj3d_getparentclass(zu_tobj3d *object);
int zu_obj3d_setparentclass(zu_tobj3d *object, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// Back pointer, work buffers sized to the counts, face-octree pointers.
int zu_obj3d_makepointer(zu_tobj3d *object, zu_tscn3d *scene);
char *zu_obj3d_getname(zu_tobj3d *object);
int zu_obj3d_setname(zu_tobj3d *object, const char *name);
zu_tfield *zu_obj3d_getfield(zu_tobj3d *object);
int zu_obj3d_setfield(zu_tobj3d *object, zu_tfield *field);
int zu_obj3d_getpos(zu_tobj3d *object, float *x, float *y, float *z);
int zu_obj3d_setpos(zu_tobj3d *object, float x, float y, float z);
float zu_obj3d_getsphere(zu_tobj3d *object);
int zu_obj3d_getspherepos(zu_tobj3d *object, float *x, float *y, float *z);
int zu_obj3d_getsize(zu_tobj3d *object, float *x, float *y, float *z);
int zu_obj3d_getposdst(zu_tobj3d *object, float *x, float *y, float *z);
int zu_obj3d_getsphereposdst(zu_tobj3d *object, float *x, float *y, float *z);
zu_teng3dmatrix *zu_obj3d_getmatrix(zu_tobj3d *object);
int zu_obj3d_getabspos(zu_tobj3d *object, float *x, float *y, float *z);
zu_teng3dmatrix *zu_obj3d_getabsmatrix(zu_tobj3d *object);
int zu_obj3d_getcollisionid(zu_tobj3d *object);
int zu_obj3d_setcollisionid(zu_tobj3d *object, int mask);
int zu_obj3d_getlod(zu_tobj3d *object);
int zu_obj3d_setlod(zu_tobj3d *object, int on);
int zu_obj3d_getzlimit(zu_tobj3d *object);
int zu_obj3d_setzlimit(zu_tobj3d *object, int distance);

// Flag family ---------------------------------------------------------------

int zu_obj3d_setsprite(zu_tobj3d *object);
int zu_obj3d_resetsprite(zu_tobj3d *object);
int zu_obj3d_issprite(zu_tobj3d *object);
int zu_obj3d_hide(zu_tobj3d *object);
int zu_obj3d_unhide(zu_tobj3d *object);
int zu_obj3d_ishided(zu_tobj3d *object);
int zu_obj3d_getforcenormal(zu_tobj3d *object);
// Sets the bit whatever on says (there is no clear).
int zu_obj3d_setforcenormal(zu_tobj3d *object, int on);
int zu_obj3d_getenvlight(zu_tobj3d *object);
int zu_obj3d_setenvlight(zu_tobj3d *object);
int zu_obj3d_unsetenvlight(zu_tobj3d *object);
int zu_obj3d_getenvmap(zu_tobj3d *object);
int zu_obj3d_setenvmap(zu_tobj3d *object);
int zu_obj3d_unsetenvmap(zu_tobj3d *object);
int zu_obj3d_getrefmap(zu_tobj3d *object);
int zu_obj3d_setrefmap(zu_tobj3d *object);
int zu_obj3d_unsetrefmap(zu_tobj3d *object);
int zu_obj3d_getabsmap(zu_tobj3d *object);
int zu_obj3d_setabsmap(zu_tobj3d *object);
int zu_obj3d_unsetabsmap(zu_tobj3d *object);
int zu_obj3d_getsmoothlight(zu_tobj3d *object);
int zu_obj3d_setsmoothlight(zu_tobj3d *object);
int zu_obj3d_unsetsmoothlight(zu_tobj3d *object);
int zu_obj3d_getsimplelight(zu_tobj3d *object);
int zu_obj3d_setsimplelight(zu_tobj3d *object);
int zu_obj3d_unsetsimplelight(zu_tobj3d *object);
int zu_obj3d_isdisplay(zu_tobj3d *object);
int zu_obj3d_isdynamiclightset(zu_tobj3d *object);
int zu_obj3d_isresetdynamiclightset(zu_tobj3d *object);
int zu_obj3d_isdynamicuvset(zu_tobj3d *object);
int zu_obj3d_setstaticgeom(zu_tobj3d *object);
int zu_obj3d_unsetstaticgeom(zu_tobj3d *object);
int zu_obj3d_isstaticgeom(zu_tobj3d *object);
int zu_obj3d_setdynamicgeom(zu_tobj3d *object);
int zu_obj3d_unsetdynamicgeom(zu_tobj3d *object);
int zu_obj3d_isdynamicgeom(zu_tobj3d *object);
int zu_obj3d_setfastgeom(zu_tobj3d *object);
int zu_obj3d_unsetfastgeom(zu_tobj3d *object);
int zu_obj3d_isfastgeom(zu_tobj3d *object);
int zu_obj3d_setmarker(zu_tobj3d *object);
int zu_obj3d_resetmarker(zu_tobj3d *object);
int zu_obj3d_ismarker(zu_tobj3d *object);

// Points and normals: a bad index reads zeros and writes nothing -----------

int zu_obj3d_getnbpoint(zu_tobj3d *object);
int zu_obj3d_getpointsrc3d(zu_tobj3d *object, int point, float *x, float *y, float *z);
int zu_obj3d_setpointsrc3d(zu_tobj3d *object, int point, float x, float y, float z);
int zu_obj3d_getpointdst3d(zu_tobj3d *object, int point, float *x, float *y, float *z);
int zu_obj3d_setpointdst3d(zu_tobj3d *object, int point, float x, float y, float z);
int zu_obj3d_getpointdst2d(zu_tobj3d *object, int point, float *x, float *y, float *z);
int zu_obj3d_setpointdst2d(zu_tobj3d *object, int point, float x, float y, float z);
int zu_obj3d_getnormalsrc(zu_tobj3d *object, int point, float *x, float *y, float *z);
int zu_obj3d_setnormalsrc(zu_tobj3d *object, int point, float x, float y, float z);
int zu_obj3d_getnormaldst(zu_tobj3d *object, int point, float *x, float *y, float *z);
int zu_obj3d_setnormaldst(zu_tobj3d *object, int point, float x, float y, float z);

// Faces and corners: a bad face, channel or corner reads 0 and writes nothing

int zu_obj3d_getnbface(zu_tobj3d *object);
int zu_obj3d_getnbtriangle(zu_tobj3d *object);
int zu_obj3d_getfacerender(zu_tobj3d *object, int face, int channel);
int zu_obj3d_setfacerender(zu_tobj3d *object, int face, int channel, int mode);
int zu_obj3d_getfacenbchannel(zu_tobj3d *object, int face);
int zu_obj3d_setfacenbchannel(zu_tobj3d *object, int face, int count);
int zu_obj3d_getfaceeffectchannel(zu_tobj3d *object, int face);
int zu_obj3d_setfaceeffectchannel(zu_tobj3d *object, int face, int channel);
int zu_obj3d_getfacesmoothinggroup(zu_tobj3d *object, int face);
int zu_obj3d_setfacesmoothinggroup(zu_tobj3d *object, int face, int group);
int zu_obj3d_getfacecolor(zu_tobj3d *object, int face, int channel, int32_t *level, int32_t *red, int32_t *green,
                          int32_t *blue);
int zu_obj3d_setfacecolor(zu_tobj3d *object, int face, int channel, int level, int red, int green, int blue);
int zu_obj3d_getfacematerial(zu_tobj3d *object, int face, int channel);
int zu_obj3d_setfacematerial(zu_tobj3d *object, int face, int channel, int material);
int zu_obj3d_getfaceflag(zu_tobj3d *object, int face);
int zu_obj3d_setfaceflag(zu_tobj3d *object, int face, int flags);
int zu_obj3d_getfacecenter(zu_tobj3d *object, int face, float *x, float *y, float *z);
int zu_obj3d_getnbpointface(zu_tobj3d *object, int face);
int zu_obj3d_getpointfaceindex(zu_tobj3d *object, int face, int corner);
int zu_obj3d_getpointface(zu_tobj3d *object, int face, int corner, float *x, float *y, float *z);
int zu_obj3d_getpointfacecoordmap(zu_tobj3d *object, int face, int channel, int corner, float *u, float *v);
int zu_obj3d_setpointfacecoordmap(zu_tobj3d *object, int face, int channel, int corner, float u, float v);
int zu_obj3d_getpointfacecolor(zu_tobj3d *object, int face, int corner, int32_t *level, int32_t *red, int32_t *green,
                               int32_t *blue);
int zu_obj3d_setpointfacecolor(zu_tobj3d *object, int face, int corner, int level, int red, int green, int blue);

// Geometry editing: every change of points, faces, corners or pivot drops
// the face octree first ------------------------------------------------------

int zu_obj3d_insertpoint(zu_tobj3d *object, float x, float y, float z);
int zu_obj3d_insertface(zu_tobj3d *object, int p0, int p1, int p2);
// Many at once, as that many single inserts give them: points from x, y, z
// triples; faces from corner triples, a triple naming a point the object
// does not have skipped.
int zu_obj3d_insertpoints(zu_tobj3d *object, const float *xyz, int count);
int zu_obj3d_insertfaces(zu_tobj3d *object, const int32_t *corners, int count);
// Faces built in place by a caller that has checked every index itself:
// appendfaces grows the face array by count faces and the corner array by
// three corners each (the octree dropped) and returns the first new face's
// index, -1 when the arrays cannot grow. The new cells are not written:
// the caller writes every byte of each, starting from initface and
// initcorner, which leave a face and a corner as insertface does.
int zu_obj3d_appendfaces(zu_tobj3d *object, int count);
// The same for points: count points left unwritten, their first float
// returned, null when the array cannot grow.
float *zu_obj3d_appendpoints(zu_tobj3d *object, int count);
// Gives back the last count faces and their corners of an append that
// the caller did not fill.
int zu_obj3d_unappendfaces(zu_tobj3d *object, int count);
void zu_obj3d_initface(tobj3dface *face, int firstcorner);
void zu_obj3d_initcorner(tobj3dpointface *corner, int point);
// What setfacerender and setpointfacecoordmap store, on a face or a value
// the caller has checked.
void zu_obj3d_putfacerender(tobj3dface *face, int channel, int mode);
inline float zu_obj3d_clampcoord(float value)
{
    if (value != value) return 0.0f; // not a number
    return value < -65535.0f ? -65535.0f : value > 65535.0f ? 65535.0f : value;
}
// What setfaceeffectchannel and setfacesmoothinggroup store for a value.
inline uint8_t zu_obj3d_effectchannelof(int channel)
{
    return (uint8_t)(channel >= 0 && channel < ZU_OBJ3D_NBCHANNEL ? channel : 3);
}
inline uint16_t zu_obj3d_smoothgroupof(int group) { return (uint16_t)(group >= 0 && group <= 65535 ? group : 1); }
int zu_obj3d_deleteface(zu_tobj3d *object, int face);
int zu_obj3d_deletefacepoint(zu_tobj3d *object, int face, int corner);
int zu_obj3d_deletepoint(zu_tobj3d *object, int point);
int zu_obj3d_snapobj3d(zu_tobj3d *a, zu_tobj3d *b);
int zu_obj3d_weld(zu_tobj3d *object);
int zu_obj3d_scale(zu_tobj3d *object, float factor);
int zu_obj3d_changepivot(zu_tobj3d *object, float x, float y, float z);
int zu_obj3d_centerpivot(zu_tobj3d *object);
int zu_obj3d_centerpivoty(zu_tobj3d *object);
int zu_obj3d_makesphere(zu_tobj3d *object);
int zu_obj3d_calculatebox(zu_tobj3d *object, float *minx, float *maxx, float *miny, float *maxy, float *minz,
                          float *maxz);

// Normals and smooth lighting ---------------------------------------------------

int zu_obj3d_makenormpts(zu_tobj3d *object);
int zu_obj3d_deletenormpts(zu_tobj3d *object);
int zu_obj3d_getnormalfacepoint(zu_tobj3d *object, int face, int corner, float *x, float *y, float *z);
int zu_obj3d_getnormalface(zu_tobj3d *object, int face, float *x, float *y, float *z);
int zu_obj3d_smoothlight(zu_tscn3d *scene, zu_tobj3d *object);

// Key and morph tracks ------------------------------------------------------------

int zu_obj3d_insertquaternanim(zu_tobj3d *object, int position, zu_teng3dquatern *key);
int zu_obj3d_setindexedquaternanim(zu_tobj3d *object, int index, zu_teng3dquatern *key);
int zu_obj3d_getindexedquaternanim(zu_tobj3d *object, int index, zu_teng3dquatern *key);
int zu_obj3d_deletequaternanim(zu_tobj3d *object, int index);
int zu_obj3d_freequaternanim(zu_tobj3d *object);
int zu_obj3d_getnbquaternanim(zu_tobj3d *object);
int zu_obj3d_insertmorphanim(zu_tobj3d *object, int frame);
int zu_obj3d_insertmorphanimobj3d(zu_tobj3d *object, int frame, zu_tobj3d *source);
int zu_obj3d_setindexedmorphanim(zu_tobj3d *object, int frame, int point, float x, float y, float z);
int zu_obj3d_getindexedmorphanim(zu_tobj3d *object, int frame, int point, float *x, float *y, float *z);
int zu_obj3d_deletemorphanim(zu_tobj3d *object, int frame, int count);
int zu_obj3d_freemorphanim(zu_tobj3d *object);
int zu_obj3d_getnbmorphanim(zu_tobj3d *object);
int zu_obj3d_insertanim(zu_tobj3d *object, int position, zu_tobj3d *source);
int zu_obj3d_deleteanim(zu_tobj3d *object, int position, int count);
int zu_obj3d_freeanim(zu_tobj3d *object);

// Texture-coordinate generators and the face sort ---------------------------------

int zu_obj3d_facemap(zu_tobj3d *object, int channel);
int zu_obj3d_cubemap(zu_tobj3d *object, int channel);
int zu_obj3d_spheremap(zu_tobj3d *object, int channel);
int zu_obj3d_sortface(zu_tobj3d *object);

// Per-frame pipeline: each takes the object after its matrices and camera
// position were updated for the frame ----------------------------------------

// View test of the bounding sphere: 0 may be visible, -1 culled; sets the
// clip bits 0x800, 0x1000 and 0x2000.
int zu_obj3d_checksphere(zu_tscn3d *scene, zu_tobj3d *object);
// Camera and projected points; sprites are moved without turning.
int zu_obj3d_rotatepts2d(zu_tobj3d *object);
int zu_obj3d_rotateblendpts2d(zu_tobj3d *object, float blend);
// Camera points only.
int zu_obj3d_rotatepts3d(zu_tobj3d *object);
int zu_obj3d_rotateblendpts3d(zu_tobj3d *object, float blend);
// Camera normals; sprites copy them unchanged.
int zu_obj3d_rotatenormpts(zu_tobj3d *object);
int zu_obj3d_rotateblendnormpts(zu_tobj3d *object, float blend);
// The current morph pose into the points and normals.
int zu_obj3d_morph(zu_tscn3d *scene, zu_tobj3d *object);
// Vertex effects; the four that read normals do nothing for an object
// without one normal per point.
int zu_obj3d_envlight(zu_tscn3d *scene, zu_tobj3d *object);
int zu_obj3d_envmap(zu_tscn3d *scene, zu_tobj3d *object);
int zu_obj3d_refmap(zu_tscn3d *scene, zu_tobj3d *object);
int zu_obj3d_absmap(zu_tscn3d *scene, zu_tobj3d *object);
// Steps texture-animated face materials once per animation frame crossed.
int zu_obj3d_animtexture(zu_tscn3d *scene, zu_tobj3d *object);

// Point-inside tests: 1 inside, 0 not --------------------------------------------

int zu_obj3d_testcol3dinsidesrc(zu_tobj3d *object, float x0, float y0, float z0, float x1, float y1, float z1,
                                int samples);
int zu_obj3d_testcol3dinsidedst(zu_tobj3d *object, float x0, float y0, float z0, float x1, float y1, float z1,
                                int samples);
