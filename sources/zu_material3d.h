// Velkoran Zu materials: the record a face channel is painted with (one
// texture, its animation, four renderer switches and the renderer's
// handle), the MATE chunk, the hand-over of a material set to the active
// renderer, texture variants with their .txc files and memory cache, and
// material arrays.
//
// Sources: zu_material3d.cpp (record, chunk, dispatch, arrays, bindings),
// zu_material3d_texture.cpp (variants and caches), zu_material3d_edit.cpp
// (the property dialog).
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tbitmap;

// Flags word.
#define ZU_MATERIAL3D_NOMIPMAP 0x1
#define ZU_MATERIAL3D_DYNAMIC 0x2
#define ZU_MATERIAL3D_NOCOMPRESSION 0x4
#define ZU_MATERIAL3D_NOFILTERING 0x8

// Animation types.
enum {
    ZU_MATERIAL3D_ANIMNONE = 0,
    ZU_MATERIAL3D_ANIMBLOCK = 1,
    ZU_MATERIAL3D_ANIMSCROLL = 2,
    ZU_MATERIAL3D_ANIMWAVE = 3,
    ZU_MATERIAL3D_ANIMTEXTURE = 4
};

// Scenes keep these inline in arrays walked by cell size, so every field is
// one 32-bit word.
struct zu_tmaterial3d {
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t animationtype;
    int32_t flags;
    int32_t handle3dindex;
    zu_p32<void> handle3d;
    zu_p32<zu_tbitmap> bitmap;
    int32_t animationspeed; // 0..65535
    int32_t animationsizex; // 0..7
    int32_t animationsizey; // 0..7
    int32_t nextframe;      // texture animation: cell of the next frame, -1 none
};
static_assert(sizeof(zu_tmaterial3d) == 44, "material record is eleven words");

int zu_material3d_ginstall(zu_twex *wexclass);

// Record ------------------------------------------------------------------

void *zu_material3d_getparentclass(zu_tmaterial3d *material);
void zu_material3d_setparentclass(zu_tmaterial3d *material, void *parentclass, zu_tdeleteparentclass deleteparentclass);
zu_tmaterial3d *zu_material3d_new(void);
zu_tmaterial3d *zu_material3d_create(const char *path);
zu_tmaterial3d *zu_material3d_load(const char *path);
zu_tmaterial3d *zu_material3d_loadchunck(int filenum, int filelen, int offset);
// Writes through the file layer's safe save: a failed save keeps the old
// file. 0 saved, -1 not.
int zu_material3d_save(zu_tmaterial3d *material, const char *path);
int zu_material3d_savechunck(zu_tmaterial3d *material, int filenum);
void zu_material3d_free(zu_tmaterial3d *material);
zu_tmaterial3d *zu_material3d_copy(zu_tmaterial3d *material);
void zu_material3d_check(zu_tmaterial3d *material);
void zu_material3d_checkbitmap(zu_tbitmap *bitmap, int compress);
zu_tbitmap *zu_material3d_getbitmap(zu_tmaterial3d *material);
void zu_material3d_setbitmap(zu_tmaterial3d *material, zu_tbitmap *bitmap);
int zu_material3d_gethandle3dindex(zu_tmaterial3d *material);
void zu_material3d_sethandle3dindex(zu_tmaterial3d *material, int index);
void *zu_material3d_gethandle3d(zu_tmaterial3d *material);
void zu_material3d_sethandle3d(zu_tmaterial3d *material, void *handle);

// Animation.
void zu_material3d_disableanimation(zu_tmaterial3d *material);
int zu_material3d_isanimationenabled(zu_tmaterial3d *material);
void zu_material3d_setanimationtypeblock(zu_tmaterial3d *material);
void zu_material3d_setanimationtypescroll(zu_tmaterial3d *material);
void zu_material3d_setanimationtypewave(zu_tmaterial3d *material);
void zu_material3d_setanimationtypetexture(zu_tmaterial3d *material);
int zu_material3d_isanimationtypeblock(zu_tmaterial3d *material);
int zu_material3d_isanimationtypescroll(zu_tmaterial3d *material);
int zu_material3d_isanimationtypewave(zu_tmaterial3d *material);
int zu_material3d_isanimationtypetexture(zu_tmaterial3d *material);
int zu_material3d_getanimationspeed(zu_tmaterial3d *material);
void zu_material3d_setanimationspeed(zu_tmaterial3d *material, int speed);
void zu_material3d_getanimationsize(zu_tmaterial3d *material, int *sizex, int *sizey);
void zu_material3d_setanimationsize(zu_tmaterial3d *material, int sizex, int sizey);

// Renderer switches, as derived from the flags.
int zu_material3d_getmipmap(zu_tmaterial3d *material);
int zu_material3d_getcompression(zu_tmaterial3d *material);
int zu_material3d_getfiltering(zu_tmaterial3d *material);
int zu_material3d_isdynamic(zu_tmaterial3d *material);
void zu_material3d_setmipmap(zu_tmaterial3d *material, int on);
void zu_material3d_setcompression(zu_tmaterial3d *material, int on);
void zu_material3d_setfiltering(zu_tmaterial3d *material, int on);
void zu_material3d_setdynamic(zu_tmaterial3d *material, int on);

// Hands a material set to the active renderer and takes it back.
int zu_material3d_render3dloadmaterial(int count, zu_tmaterial3d *array);
int zu_material3d_render3dunloadmaterial(int count, zu_tmaterial3d *array);

// Texture variants and caches ----------------------------------------------

#define ZU_MATERIAL3D_NBVARIANT 13
#define ZU_MATERIAL3D_NBSTOREDVARIANT 8

zu_tbitmap *zu_material3d_generatetexture(zu_tmaterial3d *material, zu_tbitmap *source, int type, int size);
zu_tbitmap *zu_material3d_getcachedtexture(zu_tmaterial3d *material, int type, int size);
void zu_material3d_getcachedtextureinfo(zu_tmaterial3d *material, int *alpha, int *size);
// 0 written, -1 refused (a name that would leave the folder) or failed.
int zu_material3d_generatetxc(zu_tbitmap *bitmap, const char *path);
int zu_material3d_getinfotxc(const char *path, int *alpha, int *size);
zu_tbitmap *zu_material3d_loadtxc(const char *path, int type, int size);
char *zu_material3d_getcachedtexturedirectory(void);
void zu_material3d_setcachedtexturedirectory(const char *path);
int zu_material3d_getcachedtexturedirectorymask(int type);
void zu_material3d_setcachedtexturedirectorymask(int type, int on);
int zu_material3d_getcachedtexturedirectorymipmap(void);
void zu_material3d_setcachedtexturedirectorymipmap(int on);
int zu_material3d_iscachedtexturememory(void);
void zu_material3d_setcachedtexturememory(int on);
// Frees the cached pictures, keeping the switch: the pipeline's uninstall
// calls it, since the pictures live in the heap the driver takes down.
void zu_material3d_freecachedtexturememory(void);
// Registers the texture-cache operations (called by zu_material3d_ginstall).
void zu_material3d_texture_ginstall(zu_twex *wexclass);

// Material arrays ------------------------------------------------------------

zu_tbitmap *zu_material3d_arraygetbitmap(int count, zu_tmaterial3d *cells, int index);
zu_tmaterial3d *zu_material3d_arraygetmaterial(int count, zu_tmaterial3d *cells, int index);
int zu_material3d_arraygetmaterialindex(int count, zu_tmaterial3d *cells, zu_tmaterial3d *material);
void zu_material3d_arrayinsert(int32_t *count, zu_tmaterial3d **cells, zu_tbitmap *bitmap);
// The reference picture is 128 x 128 at 16 bits (the 65536 bytes of the
// caller's pixels): already square and a power of two, so the
// normalisation never resizes, replaces or frees the caller's buffer, and
// the picture is never crunched.
void zu_material3d_arrayinsertreference(int32_t *count, zu_tmaterial3d **cells, const char *name, const void *palette,
                                        void *pixels);
void zu_material3d_arrayfree(int32_t *count, zu_tmaterial3d **cells);
void zu_material3d_arrayfreereference(int32_t *count, zu_tmaterial3d **cells);

// The material property dialog on one material, run until it is closed;
// null does nothing. Its script registration (zu_material3d_ginstall calls
// it) reports a null material as a script error.
void zu_material3d_edit(zu_tmaterial3d *material);
void zu_material3d_edit_ginstall(zu_twex *wexclass);
