// Velkoran Zu levels (bases): one world and everything placed in it
// (models, actors, lights, shadow entries, pictures, paths, path-finding
// graphs, event boxes, data bundles) and the level's packed script program.
//
// Sources: zu_base.cpp (record, life, check, world, wxz, locks, light
// list, status), zu_base_objects.cpp (model and actor lists),
// zu_base_camera.cpp, zu_base_shadow.cpp, zu_base_bundle.cpp,
// zu_base_path.cpp, zu_base_pathfind.cpp, zu_base_eventbox.cpp (their
// lists), zu_base_file.cpp (the level file), zu_base_life.cpp (install,
// start, stop, restart, uninstall, class binding), zu_base_frame.cpp (the
// frame), zu_base_display.cpp (the end of display), zu_base_tools.cpp
// (merge, texture, animation and light tools), zu_base_script.cpp (script
// bindings).
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_tbitmap;
struct zu_teventbox;
struct zu_tfield;
struct zu_tlight;
struct zu_tmaterial3d;
struct zu_tmodel;
struct zu_tpath;
struct zu_tpathfind;
struct zu_tscn3d;
struct zu_tskin;
struct zu_tworld3d;
struct zu_twex;
struct zu_txarray;
struct zu_tactorgrid;

// Base flags.
#define ZU_BASE_FLAGQUIT 0x1
#define ZU_BASE_FLAGLOCK 0x2
#define ZU_BASE_FLAGLOCKDISPLAY 0x4
#define ZU_BASE_FLAGRENDERSHADOW 0x8
#define ZU_BASE_FLAGCONTROLLERS 0x10
#define ZU_BASE_FLAGDISPLAYCLOSED 0x20
#define ZU_BASE_FLAGINSTALLED 0x40
#define ZU_BASE_FLAGMANAGING 0x80

// Slots of the class label addresses kept by bases and actors.
#define ZU_BASE_LABELINSTALL 0
#define ZU_BASE_LABELUNINSTALL 1
#define ZU_BASE_LABELMANAGE 2
#define ZU_BASE_LABELDISPLAY2D 3
#define ZU_BASE_LABELDISPLAY3D 4
#define ZU_BASE_LABELMEMORYCARDLOAD 5
#define ZU_BASE_LABELMEMORYCARDSAVE 6
#define ZU_BASE_NBLABEL 7

#define ZU_BASE_BUNDLENAMESIZE 64

// A shadow entry: a world object that casts a planar shadow, or, with an
// empty object name, the plane and look of actor shadows in its sector.
// Cells of the base's inline array; they move when the array changes.
struct tshadow {
    tstr sectorname;
    tstr objectname;
    tstr materialname;
    int32_t sectorindex;     // resolved at start
    zu_p32<zu_tscn3d> scene; // resolved at start; null = inactive entry
    int32_t objectindex;     // resolved at start; -1 for a plane entry
    float pos[3];            // a point of the shadow plane
    int32_t ang[3];          // 13 bits each
    int32_t color[4];        // alpha, red, green, blue, 8 bits each
    int32_t render;          // render mode of the shadow polygons
    int32_t materialindex;   // resolved at start
    float precision;         // not stored in the level file
    float distancelod1;      // drawn while nearer than this
    float distancelod2;      // considered while nearer than this
};
static_assert(sizeof(tshadow) == 3 * 512 + 18 * 4, "shadow entry is three names and eighteen words");

// A named, typed block of bytes the level's scripts keep with it.
struct tbundle {
    char name[ZU_BASE_BUNDLENAMESIZE]; // at most 63 characters
    char type[ZU_BASE_BUNDLENAMESIZE]; // at most 63 characters
    zu_p32<uint8_t> data;              // owned; packed when method is not 0
    int32_t size;                      // plain size
    int32_t method;                    // 0 plain, 1..5 a crunch method
    int32_t packedsize;
};
static_assert(sizeof(tbundle) == 2 * 64 + 4 * 4, "bundle cell is two names and four words");

// A level. Models and actors are owned records reached through arrays of
// address words, so a record keeps its address while its array grows or
// shrinks (frames add actors while controllers, links, weapons and
// projectiles hold actor addresses); lights and shadow entries are inline
// cells that move.
struct zu_tbase {
    tstr name; // the record's address is its name
    int32_t flags;
    int32_t quitvalue; // handed back once by the frame's flush
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    zu_p32<zu_tworld3d> world;  // owned; never null for a made or read base
    zu_p32<zu_tfield> field;    // owned; may be null
    int32_t time;               // ms since the last start
    int32_t camerasector;       // -1 after start
    float camerapos[3];
    int32_t cameraang[3];
    int32_t nbmodel;
    zu_p32<zu_p32<zu_tmodel>> model; // owned records
    int32_t nbactor;
    zu_p32<zu_p32<zu_tactor>> actor; // owned records
    int32_t nblight;
    zu_p32<zu_tlight> light; // inline cells
    int32_t nbshadow;
    zu_p32<tshadow> shadow; // inline cells
    int32_t nbbitmap;
    zu_p32<zu_p32<zu_tmaterial3d>> bitmap; // owned materials, one picture each
    int32_t nbpath;
    zu_p32<zu_p32<zu_tpath>> path; // owned
    int32_t nbpathfind;
    zu_p32<zu_p32<zu_tpathfind>> pathfind; // owned
    zu_p32<zu_txarray> eventbox;           // zu_teventbox pointers; made on first insertion
    zu_p32<zu_txarray> projectile;         // free list of zu_tactor cells, between start and stop
    zu_p32<zu_txarray> clonedvariable;     // free list, between start and stop
    zu_p32<zu_txarray> immediatelight;     // free list of zu_tlight cells, between start and stop
    int32_t labelresult;                   // last result of the base class's install or manage
    zu_p32<zu_twex> program;               // between install and uninstall
    zu_p32<zu_twex> baseclass;             // the class named "base", or null
    int32_t label[ZU_BASE_NBLABEL];        // -1 when the class lacks the label
    zu_p32<zu_txarray> message;            // zu_tbasemessage free list, between start and stop
    int32_t wxzsize;                       // 0 = no program
    zu_p32<uint8_t> wxz;                   // owned packed program
    float distancelod1;
    float distancelod2;
    int32_t shadowplanecolor[4]; // alpha, red, green, blue
    int32_t shadowplanerender;
    int32_t shadowplanematerial;
    int32_t shadowcolor[4]; // alpha, red, green, blue
    int32_t shadowcollisionid;
    float shadowprecision;
    float shadowdistance;
    zu_p32<zu_txarray> bundle; // tbundle cells; made on first insertion
    zu_p32<zu_tactorgrid> actorgrid; // owned; the actor index, made by its first round
};
static_assert(offsetof(zu_tbase, name) == 0, "a base's address is its name");

// The one installed base, null when none.
extern zu_tbase *main_tbase;

int zu_base_ginstall(zu_twex *wexclass);

// ---- Record, life, check, world, wxz and locks ----

// Edit operations on an installed base report this through the assertion
// service and then go on.
#define ZU_BASE_INSTALLEDERROR "Error, base is allready installed!"

zu_tbase *zu_base_new(void);
void zu_base_free(zu_tbase *base);
// Repairs rather than refuses: checks the world and every skin, names
// unnamed models and actors, deletes actors whose model is gone.
void zu_base_check(zu_tbase *base);
char *zu_base_getname(zu_tbase *base);
void zu_base_setname(zu_tbase *base, const char *name);
zu_tfield *zu_base_getfield(zu_tbase *base);
// The base takes the field; the one it held is freed.
void zu_base_setfield(zu_tbase *base, zu_tfield *field);
void *zu_base_getparentclass(zu_tbase *base);
void zu_base_setparentclass(zu_tbase *base, void *parentclass, zu_tdeleteparentclass deleteparentclass);
zu_tworld3d *zu_base_getworld3d(zu_tbase *base);
// The base takes the world; the old one is freed and every model skin is
// moved onto the new world's materials.
void zu_base_insertworld3d(zu_tbase *base, zu_tworld3d *world);
// The program bytes as held (not copied).
void zu_base_getwxz(zu_tbase *base, int *size, uint8_t **bytes);
// The base takes the block; the one it held is freed.
void zu_base_setwxz(zu_tbase *base, int size, uint8_t *bytes);
zu_tbase *zu_base_getinstalledbase(void);
void zu_base_setflagquit(zu_tbase *base, int value);
void zu_base_lock(zu_tbase *base);
void zu_base_unlock(zu_tbase *base);
int zu_base_getlock(zu_tbase *base);
void zu_base_lockdisplay(zu_tbase *base);
void zu_base_unlockdisplay(zu_tbase *base);
int zu_base_getlockdisplay(zu_tbase *base);
void zu_base_printstatus(zu_tbase *base);

// ---- Model and actor lists ----

// Models and actors are records of their own: a base's lists hold their
// addresses, so a model or an actor keeps its address while a list changes.
int zu_base_insertmodel(zu_tbase *base, const char *name);
// Deletes the model's actors, moves the actors of later models down one
// index and frees the model.
int zu_base_deletemodel(zu_tbase *base, int index);
int zu_base_getnbmodel(zu_tbase *base);
zu_tmodel *zu_base_getindexedmodel(zu_tbase *base, int index);
zu_tmodel *zu_base_getnamedmodel(zu_tbase *base, const char *name);
// 0 when the model is not one of the base's.
int zu_base_getmodelindex(zu_tbase *base, zu_tmodel *model);
// Frees every model (and no actor); the base's free calls it.
int zu_base_freemodel(zu_tbase *base);

// Nothing when the model index is not one of the base's models.
int zu_base_insertactor(zu_tbase *base, const char *name, int model, float x, float y, float z, int ax, int ay,
                        int az);
// Unlinks the actor and every actor linked to it, then frees it.
int zu_base_deleteactor(zu_tbase *base, int index);
int zu_base_copyactor(zu_tbase *base, int index);
int zu_base_getnbactor(zu_tbase *base);
zu_tactor *zu_base_getindexedactor(zu_tbase *base, int index);
zu_tactor *zu_base_getnamedactor(zu_tbase *base, const char *name);
// -1 when the actor is not one of the base's.
int zu_base_getactorindex(zu_tbase *base, zu_tactor *actor);
zu_txarray *zu_base_getprojectilexarray(zu_tbase *base);
// Frees every actor; the base's free calls it.
int zu_base_freeactor(zu_tbase *base);

// ---- Light list ----

// Appends a light with the name, colour 255, 255, 255 and radius 1000.0.
void zu_base_insertlight(zu_tbase *base, const char *name);
void zu_base_deletelight(zu_tbase *base, int index);
void zu_base_freelight(zu_tbase *base);
int zu_base_getnblight(zu_tbase *base);
zu_tlight *zu_base_getindexedlight(zu_tbase *base, int index);
zu_tlight *zu_base_getnamedlight(zu_tbase *base, const char *name);
// 0 when the light is not one of the base's.
int zu_base_getlightindex(zu_tbase *base, zu_tlight *light);

// ---- Camera ----

void zu_base_getcamerapos(zu_tbase *base, float *x, float *y, float *z);
void zu_base_setcamerapos(zu_tbase *base, float x, float y, float z);
void zu_base_getcameraang(zu_tbase *base, int *ax, int *ay, int *az);
// Stored unmasked; the world masks angles when the frame hands them over.
void zu_base_setcameraang(zu_tbase *base, int ax, int ay, int az);
int zu_base_getcamerasector(zu_tbase *base);
// Moves the camera by (u, v, w) given in its own frame.
void zu_base_movecamera(zu_tbase *base, float u, float v, float w);
// Places the camera and aims it at (tx, ty, tz); the two computed angles
// also go to ax and ay.
void zu_base_setcameratarget(zu_tbase *base, float x, float y, float z, float tx, float ty, float tz, int *ax, int *ay,
                             int az);
// Hangs the camera behind the followed point at a height and distance;
// the camera position also goes back into x, y, z.
void zu_base_setcamerafollow(zu_tbase *base, float *x, float *y, float *z, int ax, int ay, int az, float height,
                             float distance);

// ---- Shadow entries and shadow settings ----

void zu_base_insertshadow(zu_tbase *base, const char *sectorname, const char *objectname);
void zu_base_deleteshadow(zu_tbase *base, int index);
void zu_base_freeshadow(zu_tbase *base);
int zu_base_getnbshadow(zu_tbase *base);
void zu_base_getshadowname(zu_tbase *base, int index, char *sectorname, char *objectname);
void zu_base_setshadowname(zu_tbase *base, int index, const char *sectorname, const char *objectname);
// -1 when no entry has both names.
int zu_base_getshadowindex(zu_tbase *base, const char *sectorname, const char *objectname);
char *zu_base_getshadowmaterialname(zu_tbase *base, int index);
void zu_base_setshadowmaterialname(zu_tbase *base, int index, const char *name);
int zu_base_getshadowrender(zu_tbase *base, int index);
void zu_base_setshadowrender(zu_tbase *base, int index, int render);
void zu_base_getshadowpos(zu_tbase *base, int index, float *x, float *y, float *z);
void zu_base_setshadowpos(zu_tbase *base, int index, float x, float y, float z);
void zu_base_getshadowang(zu_tbase *base, int index, int *ax, int *ay, int *az);
void zu_base_setshadowang(zu_tbase *base, int index, int ax, int ay, int az);
void zu_base_getshadowcolor(zu_tbase *base, int index, int *a, int *r, int *g, int *b);
void zu_base_setshadowcolor(zu_tbase *base, int index, int a, int r, int g, int b);
float zu_base_getshadowdistancelod1(zu_tbase *base, int index);
void zu_base_setshadowdistancelod1(zu_tbase *base, int index, float distance);
float zu_base_getshadowdistancelod2(zu_tbase *base, int index);
void zu_base_setshadowdistancelod2(zu_tbase *base, int index, float distance);
// Resolves every entry against the base's world (sector, scene, object and
// material); the start of a base calls it.
void zu_base_resolveshadow(zu_tbase *base);

float zu_base_getdistancelod1(zu_tbase *base);
void zu_base_setdistancelod1(zu_tbase *base, float distance);
float zu_base_getdistancelod2(zu_tbase *base);
void zu_base_setdistancelod2(zu_tbase *base, float distance);
void zu_base_getglobalshadowplanecolor(zu_tbase *base, int *a, int *r, int *g, int *b);
void zu_base_setglobalshadowplanecolor(zu_tbase *base, int a, int r, int g, int b);
int zu_base_getglobalshadowplanerender(zu_tbase *base);
void zu_base_setglobalshadowplanerender(zu_tbase *base, int render);
int zu_base_getglobalshadowplanematerial(zu_tbase *base);
void zu_base_setglobalshadowplanematerial(zu_tbase *base, int material);
void zu_base_getglobalshadowcolor(zu_tbase *base, int *a, int *r, int *g, int *b);
void zu_base_setglobalshadowcolor(zu_tbase *base, int a, int r, int g, int b);
int zu_base_getglobalshadowcollisionid(zu_tbase *base);
void zu_base_setglobalshadowcollisionid(zu_tbase *base, int id);
float zu_base_getglobalshadowprecision(zu_tbase *base);
void zu_base_setglobalshadowprecision(zu_tbase *base, float precision);
float zu_base_getglobalshadowdistance(zu_tbase *base);
void zu_base_setglobalshadowdistance(zu_tbase *base, float distance);

// ---- Bundles and bitmaps ----

// The new bundle's index; -1 for a null base.
int zu_base_insertbundle(zu_tbase *base, const char *name);
void zu_base_deletebundle(zu_tbase *base, int index);
void zu_base_freebundle(zu_tbase *base);
int zu_base_getnbbundle(zu_tbase *base);
char *zu_base_getbundlename(zu_tbase *base, int index);
void zu_base_setbundlename(zu_tbase *base, int index, const char *name);
char *zu_base_getbundletype(zu_tbase *base, int index);
void zu_base_setbundletype(zu_tbase *base, int index, const char *type);
int zu_base_getbundlesize(zu_tbase *base, int index);
// The bundle takes the block (the one it held is freed), plain.
void zu_base_setbundledata(zu_tbase *base, int index, uint8_t *data, int size);
int zu_base_getbundlecrunch(zu_tbase *base, int index);
// Packs with method 1 to 5, or unpacks with 0.
void zu_base_crunchbundle(zu_tbase *base, int index, int method);
// The plain bytes, unpacking a packed bundle first.
uint8_t *zu_base_getbundlepointer(zu_tbase *base, int index);

// The base takes the picture: it replaces the picture of the same name, or
// comes in a new material.
void zu_base_insertbitmap(zu_tbase *base, zu_tbitmap *bitmap);
void zu_base_deletebitmap(zu_tbase *base, int index);
void zu_base_freebitmap(zu_tbase *base);
int zu_base_getnbbitmap(zu_tbase *base);
zu_tbitmap *zu_base_getindexedbitmap(zu_tbase *base, int index);
zu_tbitmap *zu_base_getnamedbitmap(zu_tbase *base, const char *name);
// 0 when the picture is not one of the base's.
int zu_base_getbitmapindex(zu_tbase *base, zu_tbitmap *bitmap);
zu_tmaterial3d *zu_base_getindexedbitmapmaterial3d(zu_tbase *base, int index);
zu_tmaterial3d *zu_base_getnamedbitmapmaterial3d(zu_tbase *base, const char *name);
// 0 when the material is not one of the base's.
int zu_base_getbitmapmaterial3dindex(zu_tbase *base, zu_tmaterial3d *material);

// ---- Path list ----

// A path named like one in the list (case ignored) frees that one and takes
// its slot; others are appended. The base owns the path from then on.
void zu_base_insertpath(zu_tbase *base, zu_tpath *path);
void zu_base_deletepath(zu_tbase *base, int index);
// Appends a copy of path index.
void zu_base_copypath(zu_tbase *base, int index);
int zu_base_freepath(zu_tbase *base);
int zu_base_getnbpath(zu_tbase *base);
zu_tpath *zu_base_getindexedpath(zu_tbase *base, int index);
zu_tpath *zu_base_getnamedpath(zu_tbase *base, const char *name);
// 0 when the path is not in the list.
int zu_base_getpathindex(zu_tbase *base, zu_tpath *path);

// ---- Path-finding graph list ----

// Appends without a name check; the base owns the graph from then on.
int zu_base_insertpathfind(zu_tbase *base, zu_tpathfind *graph);
int zu_base_deletepathfind(zu_tbase *base, int index);
int zu_base_freepathfind(zu_tbase *base);
int zu_base_getnbpathfind(zu_tbase *base);
zu_tpathfind *zu_base_getindexedpathfind(zu_tbase *base, int index);
zu_tpathfind *zu_base_getnamedpathfind(zu_tbase *base, const char *name);
// 0 when the graph is not in the base.
int zu_base_getpathfindindex(zu_tbase *base, zu_tpathfind *graph);

// ---- Event-box list ----

// The base takes the box; the first insertion makes the container.
void zu_base_inserteventbox(zu_tbase *base, zu_teventbox *box);
void zu_base_deleteeventbox(zu_tbase *base, int index);
// Frees every box and the container; the next insertion makes a new one.
int zu_base_freeeventbox(zu_tbase *base);
int zu_base_getnbeventbox(zu_tbase *base);
zu_teventbox *zu_base_getindexedeventbox(zu_tbase *base, int index);
zu_teventbox *zu_base_getnamedeventbox(zu_tbase *base, const char *name);
// 0 when the box is not one of the base's.
int zu_base_geteventboxindex(zu_tbase *base, zu_teventbox *box);

// ---- Base file ----

// The level file: a world file whose USER chunk holds the BASE chunk.
// Null when the file holds no level; a file whose level cannot be read
// leaves nothing behind (world and partial base are freed).
zu_tbase *zu_base_load(const char *path);
// Writes through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_base_save(zu_tbase *base, const char *path);
// The USER chunk's reader: reads the BASE (or old GAME) chunk from offset
// and hangs the base on the world as its user pointer. 0 when read to its
// end; -1, with no base left on the world, when there is none or an old
// inline model lacks its name or groups.
int zu_base_loadchunck(zu_tworld3d *world, int file, int limit, int offset);
// The USER chunk's writer: checks the world's base and writes its BASE chunk.
int zu_base_savechunck(zu_tworld3d *world, int file);

// ---- Life cycle and script classes ----

#define ZU_BASE_NOTINSTALLEDERROR "Error, base is not installed!"

void zu_base_install(zu_tbase *base);
void zu_base_start(zu_tbase *base);
void zu_base_stop(zu_tbase *base);
void zu_base_restart(zu_tbase *base);
void zu_base_uninstall(zu_tbase *base);
int zu_base_isinstalled(zu_tbase *base);
void zu_base_loadsequence(zu_tbase *base, void *sequence);
void zu_base_savesequence(zu_tbase *base, void *sequence);
int zu_base_generategeom(zu_tbase *base, int mode);
// The pass rule of install and manage labels: the base class's label of
// slot runs in pass (then pointer is pushed, when not null) when the class
// has it and pass is 0 or its last result was not 0. The result is stored
// and returned; 0 when it did not run.
int zu_base_runpasslabel(zu_tbase *base, int slot, int pass, void *pointer);
// Runs round(base, pass) for pass 0, 1, ... until a round returns 0; when
// the last allowed pass still asks for more, the script error names file
// and line.
void zu_base_runpasses(zu_tbase *base, int (*round)(zu_tbase *base, int pass), const char *file, int line);
// Carries out a stop, restart or uninstall that a label asked for while the
// frame ran; the frame calls it once it has ended.
void zu_base_runpending(zu_tbase *base);

// ---- Frame ----

int zu_base_manage(zu_tbase *base);
void zu_base_startmanage(zu_tbase *base);
void zu_base_startdisplay(zu_tbase *base);
void zu_base_endmanage(zu_tbase *base);
void zu_base_forcemanageautomat(zu_tbase *base);
void zu_base_manageactor(zu_tbase *base, zu_tactor *actor);
int zu_base_flush(zu_tbase *base);
void zu_base_forcedisplay(zu_tbase *base);
int zu_base_ismanaging(zu_tbase *base);
// Adds a light that lives until the end of this frame's display: a copy of
// light when given, else one made from the other arguments.
zu_tlight *zu_base_launchimmediatelight(zu_tbase *base, zu_tlight *light, int sector, float x, float y, float z,
                                        int red, int green, int blue, float radius, int flags);
zu_txarray *zu_base_getimmediatelightxarray(zu_tbase *base);

// ---- Display ----

void zu_base_enddisplay(zu_tbase *base);

// ---- Collision sweeps ----

// A cylinder or sphere swept from start to the end point (in and out) through
// the event boxes, the world and the actors: OR of the hits, 0 for none; the
// normal of the last hit.
int zu_base_testcol3dcylinder(zu_tbase *base, int32_t id, float startx, float starty, float startz, float radius,
                              float *endx, float *endy, float *endz, float *normx, float *normy, float *normz,
                              int32_t flag);
int zu_base_testcol3dsphere(zu_tbase *base, int32_t id, float startx, float starty, float startz, float radius,
                            float *endx, float *endy, float *endz, float *normx, float *normy, float *normz,
                            int32_t flag);
// An actor's skin posed at its coarsest level of detail at the given
// animation count, with only the objects whose collision id meets mask
// shown: the scene, or null for a skin without any level. Each object's
// shown state waits in its marker for zu_base_unposeskin.
zu_tscn3d *zu_base_poseskin(zu_tbase *base, zu_tactor *actor, zu_tskin *skin, int32_t mask, int32_t count);
void zu_base_unposeskin(zu_tscn3d *scene);

// ---- Actor index ----
// A grid over x and z of the installed level's actors (sources:
// zu_base_actorgrid.cpp). It answers only inside a scope that a controller
// of the level opens, once it has checked itself against the actors at the
// start of that round of controllers; elsewhere it answers -1 and callers
// walk every actor. Actors' x and z change through zu_actor_writepos, which
// tells it.

#define ZU_BASE_ACTORGRIDAUTO 0  // the grid from a small crowd on
#define ZU_BASE_ACTORGRIDNEVER 1 // every query walks (the all-pairs walk)
#define ZU_BASE_ACTORGRIDALWAYS 2 // the grid whatever the crowd
// Engine-wide; the previous mode.
int zu_base_setactorgridmode(int mode);
// Files the actor of the installed level again where it now stands (x, z
// and cylinder radius).
void zu_base_actormoved(zu_tactor *actor);
// The actor list changed: the index answers again from the next round.
void zu_base_actorgridforget(zu_tbase *base);
void zu_base_freeactorgrid(zu_tbase *base);
// A controller of the level runs: 1 when the scope was opened (balance it
// with zu_base_actorgridleave). The outermost scope of a round checks the
// index against the actors; actor is null for the frame's controller pass.
int zu_base_actorgridenter(zu_tbase *base, zu_tactor *actor);
void zu_base_actorgridleave(zu_tbase *base);
// The indices, above after, of the actors whose x and z may lie within
// reach plus their own cylinder radius of the box [lox, hix] x [loz, hiz],
// ascending, into out (at most max); none farther is left out. -1 when the
// index cannot answer (outside a controller's scope, a small crowd, a box
// too wide, more than max): the caller then walks the actors itself.
int zu_base_gatheractors(zu_tbase *base, float lox, float loz, float hix, float hiz, float reach, int after,
                         int32_t *out, int max);

// 1 when the index answers and every actor held one of the level's own
// models, or none, when it checked itself at the start of this round (the
// level's edits keep it so): a query then knows every model an actor has.
int zu_base_actorgridownmodels(zu_tbase *base);

// Whether actor i may lie within reach plus its cylinder radius of the box,
// by what the index holds: the test of zu_base_gatheractors, for the
// actors it gathered (1 when the index holds nothing).
int zu_base_actorgridnear(zu_tbase *base, int i, float lox, float loz, float hix, float hiz, float reach);

// Visits, in array order, every actor of the level that may touch the
// actor's cylinder in x and z (within the sum of their radii), the actor
// itself included: through the index when it answers, else every actor.
// visit returns non-zero when it moved the actor (a push), so that the
// actors after it are gathered again where the actor now stands.
void zu_base_visittouching(zu_tbase *base, zu_tactor *actor, int (*visit)(void *user, int index), void *user);

class zu_tactorgridscope {
  public:
    zu_tactorgridscope(zu_tbase *base, zu_tactor *actor);
    ~zu_tactorgridscope();
    zu_tactorgridscope(const zu_tactorgridscope &) = delete;
    zu_tactorgridscope &operator=(const zu_tactorgridscope &) = delete;

  private:
    zu_tbase *base;
};

// ---- Authoring tools ----

// Appends to base what other has and base lacks by name (models, actors,
// lights, shadow entries, paths, path-finding graphs, event boxes); for
// pictures other's version wins. Other is left as it was. Nothing when both
// are the same level.
int zu_base_merge(zu_tbase *base, zu_tbase *other);
// Re-reads every world and level picture from the folder by its name;
// a picture that cannot be read stays, with a console warning.
int zu_base_importtexture(zu_tbase *base, const char *folder);
// Halves every skin animation longer than the minimum (and than 2 frames).
int zu_base_optimizeanim(zu_tbase *base, int minimum);
// Unpacks every world and level picture, shrinks those wider than the limit
// to limit x limit and, for colours up to 255, reduces their colours.
int zu_base_optimizetexture(zu_tbase *base, int limit, int colours);
// Deletes dark lights, then merges the smallest light into its nearest
// neighbour of the same flags until at most maximum remain.
int zu_base_optimizelight(zu_tbase *base, int maximum, float attenuation);
int zu_base_scalelight(zu_tbase *base, float factor);
