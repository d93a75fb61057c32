// Velkoran Zu skinned models: up to three scenes showing one figure at
// three levels of detail, weld lists that stitch seam objects to the body
// parts around them, and a table of named animations whose frames lie one
// after another in the level-0 scene.
//
// Sources: zu_skin.cpp (record, copy, check, install, SKIN chunk),
// zu_skin_pose.cpp (zu_skin_process), zu_skin_lod.cpp (split by prefixes,
// level generation, welds), zu_skin_anim.cpp (animation table and clock),
// zu_skin_script.cpp (script bindings).
#pragma once

#include "zu_eng3d.h"
#include "zu_types.h"

struct zu_twex;
struct zu_tscn3d;
struct zu_tobj3d;
struct zu_txarray;
struct zu_tworld3d;

// Flag bits.
#define ZU_SKIN_SHAREDANIM 0x1 // animations and keys belong to another skin

#define ZU_SKIN_NBLOD 3

// One cell of a weld entry's link list.
struct tskinvertexlink {
    int32_t src; // vertex of the source object
    int32_t dst; // vertex of the seam object
};
static_assert(sizeof(tskinvertexlink) == 8, "a link is two words");

// One entry of a level's weld list: the seam (target) object follows the
// vertices of the source object.
struct tskinweld {
    int32_t srcobj3d;
    int32_t dstobj3d;
    zu_p32<zu_txarray> vertexlink; // cells of tskinvertexlink, owned
};

struct tskinanim {
    tstr name;
    int32_t blend;     // 0 full, 1 half, 2 quarter, 3 none
    int32_t blendanim; // -1 none
    int32_t start;     // first frame in the level-0 scene
    int32_t size;      // frames
    int32_t event;     // counted from start
};
static_assert(sizeof(tskinanim) == 532, "animation entry is the name and five words");

struct zu_tskin {
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t flags;
    zu_p32<zu_tscn3d> scn3d[ZU_SKIN_NBLOD];
    int32_t nbweld[ZU_SKIN_NBLOD];
    zu_p32<tskinweld> weld[ZU_SKIN_NBLOD];
    int32_t nbanim;
    zu_p32<tskinanim> anim;
};
static_assert(sizeof(zu_tskin) == 56, "skin record is fourteen words");

int zu_skin_ginstall(zu_twex *wexclass);

// Record, copy, check, install, file ---------------------------------------------

void *zu_skin_getparentclass(zu_tskin *skin);
int zu_skin_setparentclass(zu_tskin *skin, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// An empty zero-filled skin.
zu_tskin *zu_skin_new(void);
// Null when the world is null or the file is missing or empty.
zu_tskin *zu_skin_load(zu_tworld3d *world, const char *path);
// The next SKIN (or old WMDL) chunk from offset on, within limit; its
// scenes are merged into the world's materials. Null for a missing or
// empty chunk or a null world.
zu_tskin *zu_skin_loadchunck(zu_tworld3d *world, int file, int limit, int offset);
// Through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_skin_save(zu_tskin *skin, const char *path);
// Writes the SKIN chunk (empty for a null skin); its size.
int zu_skin_savechunck(zu_tskin *skin, int file);
// Frees the tables, welds and scenes (through the world, whose pictures
// they share), then the record.
int zu_skin_free(zu_tworld3d *world, zu_tskin *skin);
// Empties a skin with a level-0 scene, keeping the record.
int zu_skin_freescn3d(zu_tworld3d *world, zu_tskin *skin);
// A deep copy without parent class: scenes (with their own pictures),
// welds and the animation table.
zu_tskin *zu_skin_copy(zu_tskin *skin);
// Checks every scene and clamps weld objects and vertices into them.
int zu_skin_check(zu_tskin *skin);
// The scene of level 0..2; null for another level.
zu_tscn3d *zu_skin_getscn3d(zu_tskin *skin, int level);
// Levels 1 and 2 borrow level 0's keys, then every level is installed in
// the world.
int zu_skin_install(zu_tworld3d *world, zu_tskin *skin);
// Uninstalls every level; levels 1 and 2 give their borrowed keys back.
int zu_skin_uninstall(zu_tworld3d *world, zu_tskin *skin);
// Levels 1 and 2 take the keys of the level-0 object of the same name.
int zu_skin_clonelodanim(zu_tskin *skin);
// Undoes zu_skin_cloneanim: drops the borrowed keys and the table.
int zu_skin_uncloneanim(zu_tskin *skin);

// Pose ---------------------------------------------------------------------------

// Places, poses, transforms, welds and draws one level (modes 0 to 7).
int zu_skin_process(zu_tskin *skin, zu_tworld3d *world, int level, float x, float y, float z, int ax, int ay, int az,
                    zu_teng3dmatrix *parentmatrix, zu_tskin *parentskin, int parentlevel, zu_tobj3d *parentobj3d,
                    int counter, int blendcounter, float blendfactor, int mode);

// Levels of detail and welds -----------------------------------------------------

// Fills an empty skin from an authored scene, split by name prefixes; the
// skin takes the scene (or frees it). Without effect, the scene left with
// the caller, for a null handle or a skin that has a level-0 scene.
int zu_skin_setscn3d(zu_tworld3d *world, zu_tskin *skin, zu_tscn3d *scene);
// Builds levels 1 and 2 by welding copies ever coarser, then splits.
int zu_skin_generatelod(zu_tskin *skin, zu_tworld3d *world, zu_tscn3d *scene);
// Frees one level; the higher levels move down.
int zu_skin_freelod(zu_tworld3d *world, zu_tskin *skin, int level);
// Links the seam object's vertices to the close vertices of every other
// object of the level; depth is not used.
int zu_skin_makeweld(zu_tskin *skin, int level, int numobj3d, int depth);
int zu_skin_deleteweld(zu_tskin *skin, int level, int numobj3d);
int zu_skin_getnbweld(zu_tskin *skin, int level);
int zu_skin_weldgetsrcobj3d(zu_tskin *skin, int level, int numweld);
int zu_skin_weldgetdstobj3d(zu_tskin *skin, int level, int numweld);
int zu_skin_weldgetnbvertexlink(zu_tskin *skin, int level, int numweld);
int zu_skin_weldgetsrcvertexlink(zu_tskin *skin, int level, int numweld, int numlink);
int zu_skin_weldgetdstvertexlink(zu_tskin *skin, int level, int numweld, int numlink);

// Animations ---------------------------------------------------------------------

int zu_skin_insertanim(zu_tskin *skin, zu_tscn3d *scene, const char *name);
int zu_skin_replaceanim(zu_tskin *skin, int numanim, zu_tscn3d *scene, const char *name);
int zu_skin_deleteanim(zu_tskin *skin, int numanim);
// The other skin plays this skin's animations, borrowing its keys.
int zu_skin_cloneanim(zu_tskin *skin, zu_tskin *other);
int zu_skin_optimizeanim(zu_tskin *skin, int numanim);
int zu_skin_getnbanim(zu_tskin *skin);
// -1 when no entry has that name (case ignored).
int zu_skin_getnamedanim(zu_tskin *skin, const char *name);
char *zu_skin_getanimname(zu_tskin *skin, int numanim);
int zu_skin_setanimname(zu_tskin *skin, int numanim, const char *name);
int zu_skin_getanimstart(zu_tskin *skin, int numanim);
int zu_skin_getanimsize(zu_tskin *skin, int numanim);
int zu_skin_getanimevent(zu_tskin *skin, int numanim);
int zu_skin_setanimevent(zu_tskin *skin, int numanim, int frame);
int zu_skin_getanimblend(zu_tskin *skin, int numanim);
int zu_skin_setanimblend(zu_tskin *skin, int numanim, int blend);
// The blend factor an animation starts from when it follows another.
float zu_skin_initanimblend(zu_tskin *skin, int from, int to);
int zu_skin_getanimblendanim(zu_tskin *skin, int numanim);
int zu_skin_setanimblendanim(zu_tskin *skin, int numanim, int other);
// The animation to blend from when `to` is entered after `from`.
int zu_skin_initanimblendanim(zu_tskin *skin, int from, int to);
// The counter at the animation's first frame.
int zu_skin_initanim(zu_tskin *skin, int numanim);
// The animation clock: keeps *counter within the animation; 0 nothing, 2
// event frame reached, 4 looped, 6 looped at or after the event frame.
int zu_skin_updateanim(zu_tskin *skin, int numanim, int previouscounter, int *counter);

// Shared by the module's files -----------------------------------------------------

// The skin has a scene at that level (0..2).
bool zu_skin_haslevel(zu_tskin *skin, int level);
// The entry of a level's weld list; null out of range.
tskinweld *zu_skin_getweld(zu_tskin *skin, int level, int numweld);
// Frees a level's weld entries, their links and the list.
void zu_skin_freeweldlist(zu_tskin *skin, int level);
// Levels 1 and 2 let go of the level-0 keys they borrow (never freed).
void zu_skin_droplodkeys(zu_tskin *skin);
// Every object of the scene lets go of its keys (never freed).
void zu_skin_dropkeys(zu_tscn3d *scene);
// Starts from the sizes: entry i starts where entry i-1 ends.
void zu_skin_updateanimstart(zu_tskin *skin);
