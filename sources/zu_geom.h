// Velkoran Zu hardware geometry batches: the faces of a scene's objects
// that keep their shape, packed per object into lists grouped by render
// mode, material and alpha, each list holding triangles, fans and strips.
// The hardware back end uploads them once instead of emitting the faces
// every frame; scenes store them in a GEOM chunk.
//
// Sources: zu_geom.cpp (records, building, strip builder), zu_geom_file.cpp
// (GEOM chunk, load and save, lifetime, binding, accessors),
// zu_geom_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;
struct zu_tscn3d;
struct zu_tobj3d;
struct zu_tmaterial3d;

// One vertex as the GEOM chunk stores it, field by field.
struct zu_tgeomvertex {
    int32_t flag; // 0 starts a run, 1 continues the run before it
    int32_t faceindex;
    int32_t pointfaceindex; // corner of the face
    int32_t pointindex;     // object point of that corner
    int32_t channel;        // texture channel 0..3
    float x, y, z;          // relative to the object's pivot
    float r, g, b;          // 0..255
    float u, v;             // 256 per repeat
};
static_assert(sizeof(zu_tgeomvertex) == 52, "a stored vertex is thirteen words");

// Consecutive faces of one object sharing render mode, material and alpha.
struct zu_tgeomfacelist {
    int32_t render; // 1 for every list built in wireframe
    int32_t nummaterial;
    zu_tmaterial3d *material; // cell of the scene's array; null until bound
    float alpha;              // level byte of the channel colour
    zu_txarray *triangle;     // zu_tgeomvertex runs of three; null when empty
    zu_txarray *fan;
    zu_txarray *strip;
    int32_t triangleid, fanid, stripid;                // stored for the back end
    void *trianglepointer, *fanpointer, *strippointer; // back end's records, never stored
};

// One packed object.
struct zu_tgeommesh {
    int32_t numobj3d;     // index in the scene's object array
    zu_tobj3d *obj3d;     // that object; null until bound
    int32_t nbface;       // faces, or runs for strip kinds
    int32_t nbtriangle;   // points - 2 summed over faces and channels
    zu_txarray *facelist; // zu_tgeomfacelist cells in creation order
};

// The batches of one scene.
struct zu_tgeom {
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    zu_tscn3d *scn3d; // null after a load until bound
    zu_txarray *mesh; // zu_tgeommesh cells; null when a file had none
};

// Batch kinds of zu_geom_new.
#define ZU_GEOM_NONE 0
#define ZU_GEOM_TRIANGLELIST 1
#define ZU_GEOM_TRIANGLEFAN 2
#define ZU_GEOM_TRIANGLESTRIP 3
#define ZU_GEOM_FANANDSTRIP 4

int zu_geom_ginstall(zu_twex *wexclass);

// Lifetime and files.
void *zu_geom_getparentclass(zu_tgeom *geom);
void zu_geom_setparentclass(zu_tgeom *geom, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// Null for a null scene or kind 0.
zu_tgeom *zu_geom_new(zu_tscn3d *scene, int kind);
zu_tgeom *zu_geom_load(const char *path);
zu_tgeom *zu_geom_loadchunck(int file, int limit, int offset);
// Writes through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_geom_save(zu_tgeom *geom, const char *path);
int zu_geom_savechunck(zu_tgeom *geom, int file);
void zu_geom_free(zu_tgeom *geom);
void zu_geom_freevertex(zu_tgeom *geom);
void zu_geom_meshfreevertex(zu_tgeommesh *mesh);
// 1 when every mesh found its object and every list its material.
int zu_geom_updatescn3d(zu_tgeom *geom, zu_tscn3d *scene);

// Accessors: null records answer 0 or null.
zu_tscn3d *zu_geom_getscn3d(zu_tgeom *geom);
int zu_geom_getnbmesh(zu_tgeom *geom);
zu_tgeommesh *zu_geom_getindexedmesh(zu_tgeom *geom, int index);
int zu_geom_meshgetnumobj3d(zu_tgeommesh *mesh);
zu_tobj3d *zu_geom_meshgetobj3d(zu_tgeommesh *mesh);
int zu_geom_meshgetnbface(zu_tgeommesh *mesh);
int zu_geom_meshgetnbtriangle(zu_tgeommesh *mesh);
int zu_geom_meshgetnbfacelist(zu_tgeommesh *mesh);
zu_tgeomfacelist *zu_geom_meshgetindexedfacelist(zu_tgeommesh *mesh, int index);
// The cell after it, whether or not the array has one.
zu_tgeomfacelist *zu_geom_getnextfacelist(zu_tgeomfacelist *facelist);
int zu_geom_facelistgetrender(zu_tgeomfacelist *facelist);
int zu_geom_facelistgetnummaterial3d(zu_tgeomfacelist *facelist);
zu_tmaterial3d *zu_geom_facelistgetmaterial3d(zu_tgeomfacelist *facelist);
float zu_geom_facelistgetalpha(zu_tgeomfacelist *facelist);
int zu_geom_facelistgetnbtriangle(zu_tgeomfacelist *facelist);
int zu_geom_facelistgetnbfan(zu_tgeomfacelist *facelist);
int zu_geom_facelistgetnbstrip(zu_tgeomfacelist *facelist);
zu_tgeomvertex *zu_geom_facelistgetindexedtriangle(zu_tgeomfacelist *facelist, int index);
zu_tgeomvertex *zu_geom_facelistgetindexedfan(zu_tgeomfacelist *facelist, int index);
zu_tgeomvertex *zu_geom_facelistgetindexedstrip(zu_tgeomfacelist *facelist, int index);
// Vertices of the run starting at index; 0 when index starts none.
int zu_geom_facelistgettriangleprimitivecount(zu_tgeomfacelist *facelist, int index);
int zu_geom_facelistgetfanprimitivecount(zu_tgeomfacelist *facelist, int index);
int zu_geom_facelistgetstripprimitivecount(zu_tgeomfacelist *facelist, int index);
int zu_geom_facelistgettriangleid(zu_tgeomfacelist *facelist);
void zu_geom_facelistsettriangleid(zu_tgeomfacelist *facelist, int id);
int zu_geom_facelistgetfanid(zu_tgeomfacelist *facelist);
void zu_geom_facelistsetfanid(zu_tgeomfacelist *facelist, int id);
int zu_geom_facelistgetstripid(zu_tgeomfacelist *facelist);
void zu_geom_facelistsetstripid(zu_tgeomfacelist *facelist, int id);
void *zu_geom_facelistgettrianglepointer(zu_tgeomfacelist *facelist);
void zu_geom_facelistsettrianglepointer(zu_tgeomfacelist *facelist, void *pointer);
void *zu_geom_facelistgetfanpointer(zu_tgeomfacelist *facelist);
void zu_geom_facelistsetfanpointer(zu_tgeomfacelist *facelist, void *pointer);
void *zu_geom_facelistgetstrippointer(zu_tgeomfacelist *facelist);
void zu_geom_facelistsetstrippointer(zu_tgeomfacelist *facelist, void *pointer);
void zu_geom_facelistshader(zu_tgeomfacelist *facelist);
int zu_geom_vertexgetflag(zu_tgeomvertex *vertex);
int zu_geom_vertexgetfaceindex(zu_tgeomvertex *vertex);
int zu_geom_vertexgetpointfaceindex(zu_tgeomvertex *vertex);
int zu_geom_vertexgetpointindex(zu_tgeomvertex *vertex);
int zu_geom_vertexgetchannel(zu_tgeomvertex *vertex);
// A null vertex writes zeros.
void zu_geom_vertexgetpos(zu_tgeomvertex *vertex, float *x, float *y, float *z);
void zu_geom_vertexgetcolor(zu_tgeomvertex *vertex, float *r, float *g, float *b);
void zu_geom_vertexgetcoordmap(zu_tgeomvertex *vertex, float *u, float *v);
// Addresses in the mesh's object of what the vertex names: null when either
// is null or the vertex names a face, corner or point the object lacks.
float *zu_geom_vertexgetpospointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex);
uint8_t *zu_geom_vertexgetfacecolorpointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex);
uint8_t *zu_geom_vertexgetcolorpointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex);
float *zu_geom_vertexgetcoordmappointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex);
// The object's transformed point of the vertex, with the same checks.
float *zu_geom_vertexgetcamerapointer(zu_tgeommesh *mesh, zu_tgeomvertex *vertex);
// 1 when every vertex of the mesh names a face, corner, point and channel
// its object has: only such meshes are uploaded.
int zu_geom_meshisvalid(zu_tgeommesh *mesh);
