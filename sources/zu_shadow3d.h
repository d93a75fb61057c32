// Velkoran Zu projected shadows: the faces of mesh objects projected from
// a point light onto a plane and drawn through the immediate interface as
// translucent polygons lifted slightly off the plane. One module-wide
// setting record gives their colour, material, render mode and lift; it
// starts at zero and keeps its values until set again. Called inside an
// open 3D frame.
//
// Sources: zu_shadow3d.cpp (settings, projections), zu_shadow3d_script.cpp
// (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tscn3d;
struct zu_teng3dmatrix;

struct tshadow3d {
    float precision;     // lift along the plane normal, 0 <= value < 32768
    int32_t collisionid; // kept for callers; the projections ignore it
    int32_t alpha, red, green, blue;
    int32_t material;   // index into the renderer's loaded material set
    int32_t rendermode; // trendermode
};

extern tshadow3d ptr_tshadow3d;

int zu_shadow3d_ginstall(zu_twex *wexclass);
float zu_shadow3d_getprecision(void);
// Values outside 0 <= value < 32768 are ignored.
int zu_shadow3d_setprecision(float value);
int zu_shadow3d_getcollisionid(void);
int zu_shadow3d_setcollisionid(int id);
int zu_shadow3d_getmaterial(void);
int zu_shadow3d_setmaterial(int material);
int zu_shadow3d_getrender(void);
int zu_shadow3d_setrender(int mode);
int zu_shadow3d_getcolor(int *alpha, int *red, int *green, int *blue);
// Each component clamped to 0..255.
int zu_shadow3d_setcolor(int alpha, int red, int green, int blue);
// The shadow of one object, from its stored geometry placed at its pivot.
// A null scene or matrix or an index outside the objects draws nothing.
int zu_shadow3d_projectsrc(float camx, float camy, float camz, zu_teng3dmatrix *matrix, int object, zu_tscn3d *scene,
                           float px, float py, float pz, float nx, float ny, float nz, float lx, float ly, float lz,
                           float range);
// The shadows of every object not hidden, from the camera points of the
// scene's last transform.
int zu_shadow3d_projectdst(float camx, float camy, float camz, zu_teng3dmatrix *matrix, zu_tscn3d *scene, float px,
                           float py, float pz, float nx, float ny, float nz, float lx, float ly, float lz, float range);
