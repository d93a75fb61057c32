// Velkoran Zu worlds. So far the least of the record: its name, the
// material list its sectors share (which material fonts draw from) and the
// sector array the portal display of a scene walks, with the world's three
// visibility tests as stand-ins that see everything.
#pragma once

#include "zu_eng3d.h"
#include "zu_octree.h"
#include "zu_types.h"

struct zu_tmaterial3d;
struct zu_tscn3d;
struct zu_txarray;
struct zu_twex;

// Sector flags.
#define ZU_WORLD3D_SECTORVISITED 0x1
#define ZU_WORLD3D_SECTORRENDERED 0x2

struct tworld3dportal {
    int32_t flags;  // 1 locked, 2 crossed this frame
    int32_t link;   // sector behind the portal
    int32_t object; // portal object in this sector's scene
};

// A cell of the world's sector array; cells move when the array changes.
struct zu_tworld3dsector {
    int32_t flags;
    zu_p32<zu_tscn3d> scene; // owned by the world
    zu_toctree octree;       // items are the scene's object records
    int32_t nbportal;
    zu_p32<tworld3dportal> portal;
    zu_p32<zu_txarray> occluder; // null when the sector has none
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

// A new world with that name, no sectors and no materials.
zu_tworld3d *zu_world3d_new(const char *name);
// Frees every sector (octree, scene, portals, occluders), every shared
// material's bitmap, the lists and the record.
void zu_world3d_free(zu_tworld3d *world);
// Frees a scene whose bitmaps belong to the world: clears every material's
// bitmap pointer first.
void zu_world3d_freescn3d(zu_tworld3d *world, zu_tscn3d *scene);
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

int zu_world3d_getnbsector(zu_tworld3d *world);
// The sector's cell; null for a null world or an index outside the sectors.
zu_tworld3dsector *zu_world3d_getindexedsector(zu_tworld3d *world, int index);

// Visibility of a sphere and box (centre, radius, half sizes) seen from a
// sector: 0 hidden, 1 partly visible, 2 wholly visible. For now every test
// sees everything and answers 2; portal windows and occluders come with
// the world's display.
int zu_world3d_issphereboxvisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius, float hx,
                                  float hy, float hz);
int zu_world3d_issphereboxsectorvisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius,
                                        float hx, float hy, float hz);
int zu_world3d_issphereboxoccludervisible(zu_tworld3d *world, int sector, float x, float y, float z, float radius,
                                          float hx, float hy, float hz);

int zu_world3d_ginstall(zu_twex *wexclass);

// ---- Record, materials, user data and the WRLD file ----

// ---- Sectors, portals and occluders ----

// ---- World build ----

// ---- World display ----

// ---- Sector visibility tests ----

// ---- World collision ----
