// Velkoran Zu models: the shared description of a kind of actor in a level
// (its skin, named groups of animations, collision cylinder, mass, how it is
// lit and a few flags), stored as an MDEL chunk inside the level file and
// alone in "mdl" files.
//
// A base keeps its models as records of their own in its model list, so a
// model keeps its address while the list grows or shrinks.
//
// Sources: zu_model.cpp (record, skin, animations, groups, accessors),
// zu_model_file.cpp (MDEL chunk), zu_model_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

#include <cstddef>

struct zu_twex;
struct zu_tbase;
struct zu_tfield;
struct zu_tskin;
struct zu_tscn3d;
struct zu_tworld3d;

// Flag bits.
#define ZU_MODEL_MIRRORCOLCYLINDER 0x1 // the cylinder reaches below the position as well
#define ZU_MODEL_CYLINDERCOLLISION 0x2 // only from a stored FLAG word
#define ZU_MODEL_DYNAMICCOLLISION 0x4  // actors are tested through their skin objects
#define ZU_MODEL_DYNAMICGEOM 0x8
#define ZU_MODEL_NOSTATICGEOM 0x10

// A named set of animation indices into the skin's table.
struct tgroupanim {
    tstr name; // the record's address is its name
    int32_t nbanim;
    zu_p32<int32_t> anim;
};
static_assert(offsetof(tgroupanim, name) == 0, "a group's address is its name");

struct zu_tmodel {
    tstr name; // the record's address is its name
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t flags;
    int32_t index;           // own place in the base's list, written by the base
    zu_p32<zu_tfield> field; // owned, may be null
    zu_p32<zu_tskin> skin;   // owned, may be null
    zu_taddr customskin;     // scripts only; never saved
    int32_t nbgroupanim;
    zu_p32<tgroupanim> groupanim; // inline cells
    float colheight;
    float colradius;
    int32_t mass;             // 0..255
    int32_t dynamiclighttype; // 0 none, 1 environment, 2 ambient, 3 parallel omni, 4 omni
};
static_assert(offsetof(zu_tmodel, name) == 0, "a model's address is its name");

int zu_model_ginstall(zu_twex *wexclass);

// Record ------------------------------------------------------------------------

// A zeroed model with that name (empty for null).
zu_tmodel *zu_model_new(const char *name);
// Frees the group anims, the skin (its materials belong to world), releases
// the script owner, frees the field and the record.
void zu_model_free(zu_tworld3d *world, zu_tmodel *model);
// A deep copy (field, skin, groups) without a script owner; the copy's skin
// scenes hold their own pictures until merged into a world.
zu_tmodel *zu_model_copy(zu_tmodel *model);
// Calls a script owner's release callback and clears the pair.
void zu_model_releaseparentclass(zu_tmodel *model);

// File ----------------------------------------------------------------------------

// Reads one MDEL chunk and appends the model to the base; null on failure,
// with the base's models as they were.
zu_tmodel *zu_model_loadchunck(zu_tbase *base, int file, int limit, int offset);
zu_tmodel *zu_model_load(zu_tbase *base, const char *path);
int zu_model_savechunck(zu_tmodel *model, int file);
// 0 when the file was written and replaced the old one, else -1.
int zu_model_save(zu_tmodel *model, const char *path);

// Skin and animations --------------------------------------------------------------

int zu_model_insertskin(zu_tbase *base, zu_tmodel *model, zu_tscn3d *scene);
int zu_model_insertskinlod(zu_tmodel *model, zu_tbase *base, zu_tscn3d *scene);
int zu_model_deleteskin(zu_tbase *base, zu_tmodel *model);
zu_tskin *zu_model_getskin(zu_tmodel *model);
int zu_model_setcustomskin(zu_tmodel *model, void *value);
void *zu_model_getcustomskin(zu_tmodel *model);
int zu_model_insertanim(zu_tmodel *model, zu_tscn3d *scene, const char *name);
int zu_model_replaceanim(zu_tmodel *model, zu_tscn3d *scene, int index, const char *name);
int zu_model_deleteanim(zu_tmodel *model, int index);
int zu_model_cloneanim(zu_tmodel *source, zu_tmodel *target);
int zu_model_uncloneanim(zu_tmodel *model);
int zu_model_insertweld(zu_tmodel *model);
int zu_model_deleteweld(zu_tmodel *model);

// Group anims ---------------------------------------------------------------------

int zu_model_insertgroupanim(zu_tmodel *model, const char *name, int anim);
int zu_model_deletegroupanim(zu_tmodel *model, const char *name, int anim);
int zu_model_freegroupanim(zu_tmodel *model);
int zu_model_checkgroupanim(zu_tmodel *model);
// Drops every member not below the skin's animation count and each group
// that loses its last member; with removeempty also groups that had none.
void zu_model_dropgroupmembers(zu_tmodel *model, bool removeempty);
int zu_model_getnbgroupanim(zu_tmodel *model);
tgroupanim *zu_model_getindexedgroupanim(zu_tmodel *model, int index);
char *zu_model_getgroupanimname(zu_tmodel *model, int index);
// -1 when no group has the name.
int zu_model_getnamedgroupanim(zu_tmodel *model, const char *name);
// 0 when no group has the name.
int zu_model_getgroupanimindex(zu_tmodel *model, const char *name);
int zu_model_getgroupanimnbanim(zu_tmodel *model, int index);
int zu_model_getgroupanimindexanim(zu_tmodel *model, int index, int member);
// 0 for a group without members.
int zu_model_getrandomgroupanim(zu_tmodel *model, int index);

// Accessors -------------------------------------------------------------------------

char *zu_model_getname(zu_tmodel *model);
int zu_model_setname(zu_tmodel *model, const char *name);
zu_tfield *zu_model_getfield(zu_tmodel *model);
// The model owns the field from then on; a different old one is freed.
int zu_model_setfield(zu_tmodel *model, zu_tfield *field);
void *zu_model_getparentclass(zu_tmodel *model);
int zu_model_setparentclass(zu_tmodel *model, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_model_getdynamiclighttype(zu_tmodel *model);
int zu_model_setdynamiclighttype(zu_tmodel *model, int type);
int zu_model_getmass(zu_tmodel *model);
int zu_model_setmass(zu_tmodel *model, int mass);
int zu_model_getcolcylinder(zu_tmodel *model, float *height, float *radius);
int zu_model_setcolcylinder(zu_tmodel *model, float height, float radius);
int zu_model_autocol3dcylinder(zu_tmodel *model, zu_tscn3d *scene);
int zu_model_setflagmirrorcolcylinder(zu_tmodel *model);
int zu_model_unsetflagmirrorcolcylinder(zu_tmodel *model);
int zu_model_getflagmirrorcolcylinder(zu_tmodel *model);
int zu_model_setflagdynamiccollision(zu_tmodel *model);
int zu_model_unsetflagdynamiccollision(zu_tmodel *model);
int zu_model_getflagdynamiccollision(zu_tmodel *model);
int zu_model_setflagdynamicgeom(zu_tmodel *model, int on);
int zu_model_getflagdynamicgeom(zu_tmodel *model);
int zu_model_setflagnostaticgeom(zu_tmodel *model, int on);
int zu_model_getflagnostaticgeom(zu_tmodel *model);
