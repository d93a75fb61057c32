// Velkoran Zu worlds: the geometry of a level. Sectors, each a scene with
// an index over its objects, portals into other sectors and occluders,
// sharing one material list whose bitmaps the world owns.
//
// Sources: zu_world3d.cpp (record, shared materials, user data, install,
// geometry), zu_world3d_file.cpp (the WRLD chunk), zu_world3d_sector.cpp
// (sectors, portals, occluders, object index, check), zu_world3d_build.cpp
// (a world out of an authored scene), zu_world3d_script.cpp (bindings).
#pragma once

#include "zu_eng3d.h"
#include "zu_octree.h"
#include "zu_types.h"

#include <cstddef>

struct zu_tmaterial3d;
struct zu_tscn3d;
struct zu_tobj3d;
struct zu_tskin;
struct zu_txarray;
struct zu_twex;

// World flags.
#define ZU_WORLD3D_NOSTATICGEOM 0x1
#define ZU_WORLD3D_NODYNAMICGEOM 0x2
#define ZU_WORLD3D_MATERIALINSTALLED 0x4
#define ZU_WORLD3D_INSTALLED 0x8
#define ZU_WORLD3D_NOSUBSECTOR 0x10

// Sector flags.
#define ZU_WORLD3D_SECTORVISITED 0x1
#define ZU_WORLD3D_SECTORRENDERED 0x2

// Portal flags.
#define ZU_WORLD3D_PORTALLOCKED 0x1
#define ZU_WORLD3D_PORTALCROSSED 0x2

// Occluder types.
#define ZU_WORLD3D_OCCLUDERSPHERE 0
#define ZU_WORLD3D_OCCLUDERBOX 1

struct tworld3dportal {
    int32_t flags;  // 1 locked (scripts only), 2 crossed this frame
    int32_t link;   // sector behind the portal
    int32_t object; // portal object in this sector's scene: its sphere is the window
};
static_assert(sizeof(tworld3dportal) == 12, "portal is three words");

// An occluder: the first eight words are stored, the rest is the frame's.
struct tworld3doccluder {
    int32_t type; // 0 sphere, 1 box
    float pos[3];
    float radius;
    float size[3];   // half sizes; a sphere's are its radius
    int32_t visible; // bit 1: projected in front of the camera this frame
    float sphere[4]; // screen x, y, depth, screen radius
    float box[6];    // screen x min, x max, y min, y max, depth min, max
};
static_assert(sizeof(tworld3doccluder) == 76, "occluder is nineteen words");

// A cell of the world's sector array; cells move when the array changes.
struct zu_tworld3dsector {
    int32_t flags;
    zu_p32<zu_tscn3d> scene; // owned by the world
    zu_toctree octree;       // items are the scene's object records
    int32_t nbportal;
    zu_p32<tworld3dportal> portal;
    zu_p32<zu_txarray> occluder; // cells of tworld3doccluder; null when none
    float window[4];             // last portal window: centre, radius (0 none)
};
static_assert(sizeof(zu_tworld3dsector) == 64, "sector cell is sixteen words");

struct zu_tworld3d {
    tstr name; // the record's address is its name
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t flags;
    // Shared materials, one bitmap per name, owned by the world.
    int32_t nbmaterial3d;
    zu_p32<zu_tmaterial3d> material3d;
    int32_t camerasector; // -1 none
    int32_t nbsector;
    zu_p32<zu_tworld3dsector> sector;
    int32_t counter;
    float camera[3];
    int32_t cameraangle[3]; // 0..8191
    zu_teng3dmatrix cameramatrix;
    zu_taddr userptr;
    int32_t userdatasize;
    zu_p32<uint8_t> userdata;
    int32_t displaynesting;
    zu_p32<zu_txarray> installedskin; // scene pointers, while installed
};
static_assert(offsetof(zu_tworld3d, name) == 0, "a world's address is its name");

// The user chunk's callbacks: the writer writes the USER body with the
// chunk open, the reader reads it (limit as the loader got it, offset 0).
typedef int (*tworld3duserwritefn)(zu_tworld3d *world, int file);
typedef int (*tworld3duserreadfn)(zu_tworld3d *world, int file, int limit, int offset);

int zu_world3d_ginstall(zu_twex *wexclass);

// ---- Record, materials, user data and the WRLD file ----

void *zu_world3d_getparentclass(zu_tworld3d *world);
void zu_world3d_setparentclass(zu_tworld3d *world, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// A new world with that name, no sectors and no materials.
zu_tworld3d *zu_world3d_new(const char *name);
// Writes through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_world3d_save(zu_tworld3d *world, const char *path, tworld3duserwritefn writer);
int zu_world3d_savechunck(zu_tworld3d *world, int file, tworld3duserwritefn writer);
zu_tworld3d *zu_world3d_load(const char *path, tworld3duserreadfn reader);
zu_tworld3d *zu_world3d_loadchunck(int file, int limit, int offset, tworld3duserreadfn reader);
// Frees every sector (octree, scene, portals, occluders), every shared
// material's bitmap, the lists, the user data and the record.
void zu_world3d_free(zu_tworld3d *world);
// "Emptyworld": one sector, a hidden closed cube of 65534 a side.
zu_tworld3d *zu_world3d_createemptyworld3d(void);
// Six outward square faces of half size r round the object's pivot, in
// render mode 2, welded, face-mapped and hidden: a sector's closed volume.
void zu_world3d_cubefaces(zu_tscn3d *scene, int object, float r);
// Merges a scene's materials into the shared list: a name already there
// takes the scene's picture into the world's bitmap, so every pointer at
// it stays valid; a new name joins the list.
void zu_world3d_updatescn3d(zu_tworld3d *world, zu_tscn3d *scene);
// For a scene that the check has just given its default picture: a picture
// the world already holds under the same name stays as it is, and the
// scene's materials use it in place of their own (which are freed).
void zu_world3d_sharescn3d(zu_tworld3d *world, zu_tscn3d *scene);
// Frees a scene whose bitmaps belong to the world (and takes it out of the
// installed-skin list, so nothing reaches it afterwards).
void zu_world3d_freescn3d(zu_tworld3d *world, zu_tscn3d *scene);
void zu_world3d_generategeom(zu_tworld3d *world, int mode);
int zu_world3d_getflagstaticgeom(zu_tworld3d *world);
void zu_world3d_setflagstaticgeom(zu_tworld3d *world, int on);
int zu_world3d_getflagdynamicgeom(zu_tworld3d *world);
void zu_world3d_setflagdynamicgeom(zu_tworld3d *world, int on);
int zu_world3d_getflagnosubsector(zu_tworld3d *world);
void zu_world3d_setflagnosubsector(zu_tworld3d *world, int value);
void zu_world3d_install(zu_tworld3d *world);
void zu_world3d_uninstall(zu_tworld3d *world);
void zu_world3d_sortmaterial3d(zu_tworld3d *world);
void zu_world3d_installmaterial3d(zu_tworld3d *world);
void zu_world3d_uninstallmaterial3d(zu_tworld3d *world);
int zu_world3d_ismaterial3dinstalled(zu_tworld3d *world);
int zu_world3d_isinstalled(zu_tworld3d *world);
// A skin's level-of-detail scene joins the installed world's display (and
// its material install); uninstalling releases the scene and drops it from
// the list.
void zu_world3d_installskin(zu_tworld3d *world, zu_tskin *skin, int lod);
void zu_world3d_uninstallskin(zu_tworld3d *world, zu_tskin *skin, int lod);
// The same for a scene given directly.
void zu_world3d_installskinscn3d(zu_tworld3d *world, zu_tscn3d *scene);
void zu_world3d_uninstallskinscn3d(zu_tworld3d *world, zu_tscn3d *scene);
void zu_world3d_setuserptr(zu_tworld3d *world, void *pointer);
void *zu_world3d_getuserptr(zu_tworld3d *world);
void zu_world3d_getuserdata(zu_tworld3d *world, int *size, void **data);
// The world takes the block (a memory-manager block) and frees the old one.
void zu_world3d_setuserdata(zu_tworld3d *world, int size, void *data);
void zu_world3d_freeuserdata(zu_tworld3d *world);
char *zu_world3d_getname(zu_tworld3d *world);
void zu_world3d_setname(zu_tworld3d *world, const char *name);
// Takes a material allocated by the caller (moved in and freed) and
// returns its index: a name already there takes the new picture into that
// entry's bitmap, else it is appended. 0 for a null world, a null
// material or one without a bitmap.
int zu_world3d_insertmaterial3d(zu_tworld3d *world, zu_tmaterial3d *material);
int zu_world3d_getnbmaterial3d(zu_tworld3d *world);
// The entry's address; null for a bad index.
zu_tmaterial3d *zu_world3d_getindexedmaterial3d(zu_tworld3d *world, int index);
// The first entry whose bitmap has that name, without regard to case.
zu_tmaterial3d *zu_world3d_getnamedmaterial3d(zu_tworld3d *world, const char *name);
// The index of an entry's address; 0 when it is not one.
int zu_world3d_getmaterial3dindex(zu_tworld3d *world, zu_tmaterial3d *material);

// ---- Sectors, portals and occluders ----

// Appends a sector holding the scene (the world owns it from now on).
int zu_world3d_insertsector(zu_tworld3d *world, zu_tscn3d *scene);
// Frees the sector; portals of other sectors into it go, links above it
// come down by one.
void zu_world3d_deletesector(zu_tworld3d *world, int index);
int zu_world3d_getnbsector(zu_tworld3d *world);
// The sector's cell; null for a null world or an index outside the sectors.
zu_tworld3dsector *zu_world3d_getindexedsector(zu_tworld3d *world, int index);
zu_tworld3dsector *zu_world3d_getnamedsector(zu_tworld3d *world, const char *name);
int zu_world3d_getsectorindex(zu_tworld3d *world, zu_tworld3dsector *sector);
// Appends a portal unless one to that sector is there already.
void zu_world3d_linksector(zu_tworld3dsector *sector, int link, int object);
void zu_world3d_unlinksector(zu_tworld3dsector *sector, int link);
zu_tscn3d *zu_world3d_getsectorscn3d(zu_tworld3dsector *sector);
// The sector holding the point, the hint first; -1 for none.
int zu_world3d_testsector(zu_tworld3d *world, int hint, float x, float y, float z);
int zu_world3d_getcurrentsector(zu_tworld3d *world);
int zu_world3d_issectorrendered(zu_tworld3d *world, int sector);
int zu_world3d_issectorlinked(zu_tworld3d *world, int a, int b);
void zu_world3d_check(zu_tworld3d *world);
void zu_world3d_insertoctree(zu_tworld3d *world);
// Items of the sector's index from their object numbers; numbers outside
// the sector scene stay unresolved and are never visited.
void zu_world3d_relinkoctree(zu_tworld3d *world, int sector);
void zu_world3d_deleteoctree(zu_tworld3d *world);
zu_tscn3d *zu_world3d_converttoscn3d(zu_tworld3d *world);
void zu_world3d_printstatus(zu_tworld3d *world);
void zu_world3d_getsectorlastportalparam(zu_tworld3d *world, int sector, float *x, float *y, float *z, float *radius);
int zu_world3d_getnbportal(zu_tworld3d *world, int sector);
int zu_world3d_getnamedportal(zu_tworld3d *world, int sector, const char *name);
// The portal object's record (its name is its first field).
zu_tobj3d *zu_world3d_getportalname(zu_tworld3d *world, int sector, int portal);
int zu_world3d_getportallink(zu_tworld3d *world, int sector, int portal);
void zu_world3d_lockportal(zu_tworld3d *world, int sector, int portal);
void zu_world3d_unlockportal(zu_tworld3d *world, int sector, int portal);
int zu_world3d_isportallocked(zu_tworld3d *world, int sector, int portal);
int zu_world3d_getnboccluder(zu_tworld3d *world, int sector);
int zu_world3d_getoccludertype(zu_tworld3d *world, int sector, int occluder);
void zu_world3d_getoccluderpos(zu_tworld3d *world, int sector, int occluder, float *x, float *y, float *z);
float zu_world3d_getoccluderradius(zu_tworld3d *world, int sector, int occluder);
void zu_world3d_getoccludersize(zu_tworld3d *world, int sector, int occluder, float *hx, float *hy, float *hz);
// The occluder's cell, null for bad indices; appends one to a sector.
tworld3doccluder *zu_world3d_getindexedoccluder(zu_tworld3d *world, int sector, int occluder);
tworld3doccluder *zu_world3d_insertoccluder(zu_tworld3d *world, int sector, int type, float x, float y, float z,
                                            float radius, float hx, float hy, float hz);

// ---- World build ----

// A world out of an authored scene by its object names; the scene is
// consumed.
zu_tworld3d *zu_world3d_build(const char *name, zu_tscn3d *scene);

// ---- World display ----

// The walk's module state, valid during one zu_world3d_enddisplay: the
// world and sector scene being drawn, the portal object examined, the
// first portal object of the current chain, and the work values of the
// projected portal circles.
extern zu_tworld3d *zu_world3d_portaltworld3d;
extern zu_tscn3d *zu_world3d_portaltscn3d;
extern zu_tobj3d *zu_world3d_portaltobj3d;
extern zu_tobj3d *zu_world3d_portalmaintobj3d;
extern float zu_world3d_portalsx, zu_world3d_portalsy, zu_world3d_portalsz;
extern float zu_world3d_portalx, zu_world3d_portaly, zu_world3d_portalz;
extern float zu_world3d_portalx2, zu_world3d_portaly2;
extern float zu_world3d_portalcentrex, zu_world3d_portalcentrey, zu_world3d_portalcentrez;
extern float zu_world3d_portalsw, zu_world3d_portalsw2;

// Places the camera (angles in 8192 units per turn, kept in 0..8191),
// finds its sector from the previous one and builds the camera matrix.
int zu_world3d_setcamera(zu_tworld3d *world, float x, float y, float z, int ax, int ay, int az);
int zu_world3d_getcamera(zu_tworld3d *world, float *x, float *y, float *z, int *ax, int *ay, int *az);
zu_teng3dmatrix *zu_world3d_getmatrix(zu_tworld3d *world);
// Opens a world frame; only the outermost opens the 3D frame.
int zu_world3d_startdisplay(zu_tworld3d *world, int counter);
// Closes a world frame; the outermost with draw set draws the world from
// the camera's sector through the portals it sees.
int zu_world3d_enddisplay(zu_tworld3d *world, int draw);
// Lights for the sectors the last display rendered (colour 0..255).
int zu_world3d_addambient(zu_tworld3d *world, int red, int green, int blue, float x, float y, float z, float radius);
int zu_world3d_addomni(zu_tworld3d *world, int red, int green, int blue, float x, float y, float z, float radius);
// Steps of the walk: projects the occluders of a sector seen this frame,
// and draws a sector entered from another through a portal object (from
// -1 and no object for the camera's sector).
int zu_world3d_updateoccluder(zu_tworld3d *world, int sector);
int zu_world3d_displayportal(int sector, int from, zu_tobj3d *portal);

// ---- Sector visibility tests ----

// Whether a sphere with its box (centre, radius, half sizes) can be seen
// in the frame last displayed, from its sector (-1 none): 0 hidden, 1
// partly visible, 2 wholly visible. The full test takes the view, the
// window of the door its sector was entered by and the sector's
// occluders; the other two are the window and the occluder parts alone.
int zu_world3d_issphereboxvisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius, float hx,
                                  float hy, float hz);
int zu_world3d_issphereboxsectorvisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius,
                                        float hx, float hy, float hz);
int zu_world3d_issphereboxoccludervisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius,
                                          float hx, float hy, float hz);

// ---- World collision ----

// A moving cylinder and a sphere against the sectors linked to the ones
// the query starts in; 1 on a hit, with the world's type and sector in the
// collision record. Out-arguments as the scene tests write them.
int zu_world3d_testcol3dcylinder(zu_tworld3d *world, int mask, float x0, float y0, float z0, float radius, float *x1,
                                 float *y1, float *z1, float *nx, float *ny, float *nz);
int zu_world3d_testcol3dsphere(zu_tworld3d *world, int mask, float x, float y, float z, float radius, float *ox,
                               float *oy, float *oz, float *nx, float *ny, float *nz);
