// Velkoran Zu scene import: one authored scene and the settings of its
// import gathered in a record, converted into an engine scene and, when
// asked, a sectored world.
//
// Sources: zu_importer3d.cpp (record, options, picture loader),
// zu_importer3d_settings.cpp (settings tree), zu_importer3d_scene.cpp
// (scene settings, camera keys, materials, objects, vertices, faces and
// lights), zu_importer3d_convert.cpp (the conversion),
// zu_importer3d_script.cpp (script bindings).
//
// Every operation that describes a material, an object or a face acts on
// the last one added; with none it does nothing. Lists are fast arrays of
// the cells below, grown only at their end: a cell's address holds until
// the next insert into the same list.
#pragma once

#include "zu_types.h"

struct zu_timporter3d;
struct zu_tscn3d;
struct zu_tfield;
struct zu_tbitmap;
struct zu_txarray;
struct zu_twex;

#define ZU_IMPORTER3D_NBCHANNEL 4
// Bone names of weights: at most 63 characters and a NUL.
#define ZU_IMPORTER3D_BONENAMESIZE 64

// ---- Record, options and picture loader ----

struct timporter3dmaterial {
    int32_t used; // 1 once a face named it; only used materials get textures
    int32_t nbchannel;
    tstr name;
    tstr channeltexture[ZU_IMPORTER3D_NBCHANNEL];        // path, unchanged
    zu_tbitmap *channelbitmap[ZU_IMPORTER3D_NBCHANNEL];  // not owned
    int32_t channelscnmaterial[ZU_IMPORTER3D_NBCHANNEL]; // the conversion's slot
    tstr channelrender[ZU_IMPORTER3D_NBCHANNEL];         // render short name
    int32_t channelalpha[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelred[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelgreen[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelblue[ZU_IMPORTER3D_NBCHANNEL];
    tstr parentname;
    int32_t collisionid;
    int32_t hidden;
    int32_t lod;
    int32_t zlimit;
    int32_t twosided;
    int32_t effectchannel;  // 3 leaves the engine default
    int32_t smoothinggroup; // 1 leaves the engine default
    int32_t smoothlight;
    int32_t simplelight;
    int32_t sprite;
    int32_t facemap;
    int32_t cubemap;
    int32_t spheremap;
    int32_t forcenormal;
    int32_t envlight;
    int32_t envmap;
    int32_t refmap;
    int32_t absmap;
    int32_t mipmap;
    int32_t filtering;
    int32_t compression;
    int32_t dynamic;
    int32_t animblock;
    int32_t animscroll;
    int32_t animwave;
    int32_t animtexture;
    int32_t animspeed; // shared by the four animation types
    int32_t animsizex;
    int32_t animsizey;
};

// One bone weight of a vertex.
struct timporter3dweight {
    char objname[ZU_IMPORTER3D_BONENAMESIZE];
    int32_t objindex; // -1 until the conversion resolves objname
    int32_t weight;
};

struct timporter3dvertex {
    float x, y, z;      // object space, relative to the pivot
    zu_txarray *weight; // timporter3dweight cells; null until the first weight
};

struct timporter3dpointface {
    int32_t vertex; // index into the object's vertices
    int32_t red, green, blue;
    float u[ZU_IMPORTER3D_NBCHANNEL];
    float v[ZU_IMPORTER3D_NBCHANNEL];
};

struct timporter3dface {
    int32_t nbchannel;
    timporter3dpointface point[3];
    char *channelrender[ZU_IMPORTER3D_NBCHANNEL]; // the record's text (facetext), null when unset
    int32_t channelalpha[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelred[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelgreen[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelblue[ZU_IMPORTER3D_NBCHANNEL];
    int32_t material;                              // index into the materials; 0 when no name matched
    char *channeltexture[ZU_IMPORTER3D_NBCHANNEL]; // bare "name.ext", the record's; null without texture
    int32_t channelscnmaterial[ZU_IMPORTER3D_NBCHANNEL];
    int32_t twosided;
    int32_t effectchannel;
    int32_t smoothinggroup;
};

// Animation key: position and quaternion, as a zu_teng3dquatern holds them.
struct timporter3danimkey {
    float posx, posy, posz;
    float angx, angy, angz, angw;
};

struct timporter3dobj {
    tstr name;
    int32_t flags;          // bit 0: some vertex carries weights
    float posx, posy, posz; // pivot in scene space
    tstr parentname;
    int32_t nbchannel;
    tstr channeltexture[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelscnmaterial[ZU_IMPORTER3D_NBCHANNEL];
    tstr channelrender[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelalpha[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelred[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelgreen[ZU_IMPORTER3D_NBCHANNEL];
    int32_t channelblue[ZU_IMPORTER3D_NBCHANNEL];
    int32_t collisionid;
    int32_t empty; // a pure node: the conversion drops its geometry
    int32_t hidden;
    int32_t lod;
    int32_t zlimit;
    int32_t explode; // split distance, 0 for none
    int32_t twosided;
    int32_t effectchannel; // applied to every face unless 3
    int32_t smoothlight;
    int32_t simplelight;
    int32_t sprite;
    int32_t facemap;
    int32_t cubemap;
    int32_t spheremap;
    int32_t forcenormal;
    int32_t envlight;
    int32_t envmap;
    int32_t refmap;
    int32_t absmap;
    zu_txarray *vertex;  // timporter3dvertex cells
    zu_txarray *face;    // timporter3dface cells
    zu_txarray *animkey; // timporter3danimkey cells, one per frame
};

#define ZU_IMPORTER3D_OBJWEIGHTED 0x1

struct timporter3dlight {
    tstr name;
    float posx, posy, posz;
    float radius; // always above 0
    int32_t red, green, blue;
};

// Camera key: angles hold whole engine angle units (8192 per turn).
struct timporter3dcamera {
    float posx, posy, posz;
    float angx, angy, angz;
};

struct zu_timporter3d {
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    int32_t usefield;
    zu_tfield *field; // settings tree, owned
    tstr scenename;
    // Settings file of the last source named to scenesetname, where an
    // edited tree is saved; empty when none was named.
    tstr fieldfilename;
    tstr targetfile;
    tstr targetworld3dfile;
    // Set for a record read from a foreign file: target paths that the
    // settings tree gives are taken relative to the source's folder and
    // may not leave it.
    int32_t targetsconfined;
    tstr targetfolder;
    zu_tfield *scenefield; // owned; copied into the converted scene
    int32_t optimizationlevel;
    int32_t welding;
    int32_t ngonify;
    int32_t octree;
    int32_t weldingsize; // 1/256 units
    int32_t xyzcenter;
    int32_t ycenter;
    int32_t pivotcenter;
    int32_t texturecompression; // 0 rgb, 1 paletted, 2 zutc, 3 dct, 4 vq
    int32_t lightraytracing;
    int32_t lightradiosity;
    int32_t fastradiosity;
    int32_t scale; // 256 = 1.0
    int32_t radiosityiteration;
    int32_t radiosityradius;
    int32_t radiosityattenuation; // 256 = 1.0
    int32_t cameraspeed;
    int32_t quaternspeed;
    int32_t morphspeed;
    int32_t ambientred, ambientgreen, ambientblue;
    int32_t releaselight;
    int32_t smoothlight;
    int32_t forcenormal;
    int32_t preserveemptyobject;
    int32_t releasefirstframe;
    int32_t packlevel; // 0..5, held and shown only
    int32_t hierarchisedanimation;
    zu_txarray *mergescene; // zu_tscn3d * cells, scenes owned
    zu_txarray *material;   // timporter3dmaterial cells
    zu_txarray *obj;        // timporter3dobj cells
    zu_txarray *light;      // timporter3dlight cells
    zu_txarray *camera;     // timporter3dcamera cells
    // The material the last face found and its index + 1 (0: none): faces
    // mostly name the material of the face before them.
    tstr lastmaterial;
    int32_t lastmaterialfound;
    // char * cells: the faces' channel texts (render names, textures), one
    // owned copy of each text that faces share: a file names the same few
    // again and again, and a block apiece cost more than the faces.
    zu_txarray *facetext;
};

int zu_importer3d_ginstall(zu_twex *wexclass);
void *zu_importer3d_getparentclass(zu_timporter3d *importer);
void zu_importer3d_setparentclass(zu_timporter3d *importer, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// Never null: defaults from the importer option keys.
zu_timporter3d *zu_importer3d_new(void);
void zu_importer3d_free(zu_timporter3d *importer);
// The path, else its bare "name.ext" in the current directory; null when
// neither loads.
zu_tbitmap *zu_importer3d_loadbitmap(const char *path);

// Lists of the record: counts and cells (null outside the list).
int zu_importer3d_getnbmaterial(zu_timporter3d *importer);
timporter3dmaterial *zu_importer3d_getmaterial(zu_timporter3d *importer, int index);
int zu_importer3d_getnbobj(zu_timporter3d *importer);
timporter3dobj *zu_importer3d_getobj(zu_timporter3d *importer, int index);
int zu_importer3d_getnblight(zu_timporter3d *importer);
timporter3dlight *zu_importer3d_getlight(zu_timporter3d *importer, int index);
int zu_importer3d_getnbcamera(zu_timporter3d *importer);
timporter3dcamera *zu_importer3d_getcamera(zu_timporter3d *importer, int index);
int zu_importer3d_getnbmergescene(zu_timporter3d *importer);
zu_tscn3d *zu_importer3d_getmergescene(zu_timporter3d *importer, int index);
int zu_importer3d_objgetnbvertex(timporter3dobj *obj);
timporter3dvertex *zu_importer3d_objgetvertex(timporter3dobj *obj, int index);
int zu_importer3d_objgetnbface(timporter3dobj *obj);
timporter3dface *zu_importer3d_objgetface(timporter3dobj *obj, int index);
int zu_importer3d_objgetnbanimkey(timporter3dobj *obj);
timporter3danimkey *zu_importer3d_objgetanimkey(timporter3dobj *obj, int index);
int zu_importer3d_vertexgetnbweight(timporter3dvertex *vertex);
timporter3dweight *zu_importer3d_vertexgetweight(timporter3dvertex *vertex, int index);

// ---- Settings tree ----

void zu_importer3d_usefield(zu_timporter3d *importer, int flag);
// The record owns the tree from then on; its own tree again does nothing.
void zu_importer3d_insertfield(zu_timporter3d *importer, zu_tfield *field);
zu_tfield *zu_importer3d_getfield(zu_timporter3d *importer);
// Keys present in the tree win; missing ones are appended from the record.
void zu_importer3d_updatefield(zu_timporter3d *importer);
void zu_importer3d_editfield(zu_timporter3d *importer);
// "dir/bare.fld" beside the source file.
void zu_importer3d_getfieldfilename(const char *filename, char *fieldfilename);

// ---- Scene settings and camera keys ----

void zu_importer3d_scenesetname(zu_timporter3d *importer, const char *name, const char *filename);
void zu_importer3d_scenesettargetfile(zu_timporter3d *importer, const char *filename);
// A target path relative to folder, written into resolved. 0 when accepted
// (an empty path resolves empty); -1 (resolved empty) for an absolute path,
// a drive or a ".." step.
int zu_importer3d_resolvetarget(const char *folder, const char *path, char *resolved);
// From now on the settings tree's targets stay in the folder of
// sourcefilename; the tree holds them relative to it.
void zu_importer3d_confinetargets(zu_timporter3d *importer, const char *sourcefilename);
void zu_importer3d_scenesettargetworld3dfile(zu_timporter3d *importer, const char *filename);
void zu_importer3d_scenesetfield(zu_timporter3d *importer, zu_tfield *field);
void zu_importer3d_scenesetoptimizationlevel(zu_timporter3d *importer, int level);
void zu_importer3d_scenesetwelding(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetngonify(zu_timporter3d *importer, int fulloptimization);
void zu_importer3d_scenesetoctree(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetweldingsize(zu_timporter3d *importer, int size);
void zu_importer3d_scenesetxyzcenter(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetycenter(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetpivotcenter(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesettexturecompression(zu_timporter3d *importer, int mode);
void zu_importer3d_scenesetlightraytracing(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetlightradiosity(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetfastradiosity(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetscale(zu_timporter3d *importer, int factor);
void zu_importer3d_scenesetradiosityiteration(zu_timporter3d *importer, int iteration);
void zu_importer3d_scenesetradiosityradius(zu_timporter3d *importer, int radius);
void zu_importer3d_scenesetradiosityattenuation(zu_timporter3d *importer, int attenuation);
void zu_importer3d_scenesetcameraspeed(zu_timporter3d *importer, int speed);
void zu_importer3d_scenesetquaternspeed(zu_timporter3d *importer, int speed);
void zu_importer3d_scenesetmorphspeed(zu_timporter3d *importer, int speed);
void zu_importer3d_scenesetambientlight(zu_timporter3d *importer, int red, int green, int blue);
void zu_importer3d_scenesetreleaselight(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetsmoothlight(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetforcenormal(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetpreserveemptyobject(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetreleasefirstframe(zu_timporter3d *importer, int flag);
void zu_importer3d_scenesetcrunch(zu_timporter3d *importer, int crunch);
void zu_importer3d_scenesethierarchisedanimation(zu_timporter3d *importer, int flag);
void zu_importer3d_scenemergescene(zu_timporter3d *importer, zu_tscn3d *scene);
void zu_importer3d_sceneinsertcameraangle(zu_timporter3d *importer, float posx, float posy, float posz, int angx,
                                          int angy, int angz);
void zu_importer3d_sceneinsertcameratarget(zu_timporter3d *importer, float posx, float posy, float posz,
                                           float targetposx, float targetposy, float targetposz, int angz);
void zu_importer3d_sceneinsertcameraquatern(zu_timporter3d *importer, float posx, float posy, float posz, float angx,
                                            float angy, float angz, float angw);

// ---- Materials ----

void zu_importer3d_materialinsert(zu_timporter3d *importer, const char *name);
void zu_importer3d_materialinsertchannel(zu_timporter3d *importer, zu_tbitmap *bitmap, const char *mapname,
                                         const char *render, int alpha, int red, int green, int blue);
void zu_importer3d_materialsetparent(zu_timporter3d *importer, const char *parentname);
void zu_importer3d_materialsetcollisionid(zu_timporter3d *importer, int id);
void zu_importer3d_materialsethidden(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetlod(zu_timporter3d *importer, int lod);
void zu_importer3d_materialsetzlimit(zu_timporter3d *importer, int limit);
void zu_importer3d_materialsettwosided(zu_timporter3d *importer, int flag);
void zu_importer3d_materialseteffectchannel(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetsmoothinggroup(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetsmoothlight(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetsimplelight(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetsprite(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetfacemap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetcubemap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetspheremap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetforcenormal(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetenvlight(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetenvmap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetrefmap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetabsmap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetmipmap(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetfiltering(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetcompression(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetdynamic(zu_timporter3d *importer, int flag);
void zu_importer3d_materialsetanimblock(zu_timporter3d *importer, int animspeed, int sizex, int sizey);
void zu_importer3d_materialsetanimscroll(zu_timporter3d *importer, int animspeed, int sizex, int sizey);
void zu_importer3d_materialsetanimwave(zu_timporter3d *importer, int animspeed, int sizex, int sizey);
void zu_importer3d_materialsetanimtexture(zu_timporter3d *importer, int animspeed, int sizex, int sizey);

// ---- Objects and animation keys ----

void zu_importer3d_objinsert(zu_timporter3d *importer, const char *name, float posx, float posy, float posz);
// Faces given by a reader that knows how many: count times what
// zu_importer3d_faceinsert with face i's corner positions (x, y, z of
// corners 0, 1, 2) and material, then zu_importer3d_faceinsertchannel with
// its (u, v) of corners 0, 1, 2, colour 255, 255, 255, 255, no texture and
// render do, with each list grown once. Nothing for a null record, an
// object-less one or a count below 1.
typedef void (*zu_timporter3dfacesource)(void *user, int face, float *corner, float *uv, const char **material);
void zu_importer3d_faceinsertmany(zu_timporter3d *importer, int count, zu_timporter3dfacesource source, void *user,
                                  char *render);
// A render text that resolves only through its part before "_" is cut
// there (the caller's text).
void zu_importer3d_objinsertchannel(zu_timporter3d *importer, const char *mapname, char *render, int alpha, int red,
                                    int green, int blue);
void zu_importer3d_objsetparent(zu_timporter3d *importer, const char *parentname);
void zu_importer3d_objsetcollisionid(zu_timporter3d *importer, int id);
void zu_importer3d_objsetempty(zu_timporter3d *importer, int flag);
void zu_importer3d_objsethidden(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetlod(zu_timporter3d *importer, int lod);
void zu_importer3d_objsetzlimit(zu_timporter3d *importer, int limit);
void zu_importer3d_objsetexplode(zu_timporter3d *importer, int explode);
void zu_importer3d_objsettwosided(zu_timporter3d *importer, int flag);
void zu_importer3d_objseteffectchannel(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetsmoothlight(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetsimplelight(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetsprite(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetfacemap(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetcubemap(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetspheremap(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetforcenormal(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetenvlight(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetenvmap(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetrefmap(zu_timporter3d *importer, int flag);
void zu_importer3d_objsetabsmap(zu_timporter3d *importer, int flag);
void zu_importer3d_objinsertanimquatern(zu_timporter3d *importer, float posx, float posy, float posz, float angx,
                                        float angy, float angz, float angw);
// Cells 0 to 8 of a 3x3 rotation matrix, row by row.
void zu_importer3d_objinsertanimmatrix(zu_timporter3d *importer, float posx, float posy, float posz, float ma, float mb,
                                       float mc, float md, float mee, float mf, float mg, float mh, float mi);
void zu_importer3d_objinsertanimangle(zu_timporter3d *importer, float posx, float posy, float posz, int angx, int angy,
                                      int angz);

// ---- Vertices, weights, faces and lights ----

void zu_importer3d_vertexinsert(zu_timporter3d *importer, float posx, float posy, float posz);
// count vertices at once, x, y and z each in xyz: the same as count
// vertexinsert calls in order.
void zu_importer3d_vertexinsertmany(zu_timporter3d *importer, int count, const float *xyz);
void zu_importer3d_vertexweight(zu_timporter3d *importer, int weight, const char *objname);
void zu_importer3d_faceinsert(zu_timporter3d *importer, float x0, float y0, float z0, float x1, float y1, float z1,
                              float x2, float y2, float z2, const char *material);
void zu_importer3d_faceinsertindexed(zu_timporter3d *importer, int index0, int index1, int index2,
                                     const char *material);
void zu_importer3d_faceweight(zu_timporter3d *importer, int weight0, const char *objname0, int weight1,
                              const char *objname1, int weight2, const char *objname2);
void zu_importer3d_facesetcolor(zu_timporter3d *importer, int red0, int green0, int blue0, int red1, int green1,
                                int blue1, int red2, int green2, int blue2);
// Texture coordinates: 256 per texture width or height. The render text is
// cut as for object channels.
void zu_importer3d_faceinsertchannel(zu_timporter3d *importer, float u0, float v0, float u1, float v1, float u2,
                                     float v2, int alpha, int red, int green, int blue, const char *mapname,
                                     char *render);
void zu_importer3d_facesettwosided(zu_timporter3d *importer, int flag);
void zu_importer3d_faceseteffectchannel(zu_timporter3d *importer, int flag);
void zu_importer3d_facesetsmoothinggroup(zu_timporter3d *importer, int flag);
void zu_importer3d_lightinsert(zu_timporter3d *importer, const char *name, float posx, float posy, float posz,
                               float radius, int red, int green, int blue);

// ---- Conversion ----

// The new scene; null for a null record. The record is changed, not freed.
zu_tscn3d *zu_importer3d_convert(zu_timporter3d *importer);
