// Velkoran Zu levels (bases).
//
// Sources: zu_base.cpp, zu_base_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_base_ginstall(zu_twex *wexclass);

// ---- Record, life, check, world, wxz and locks ----

// ---- Model and actor lists ----

struct zu_tbase;
struct zu_tmodel;
struct zu_tactor;
struct zu_txarray;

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

// ---- Camera ----

// ---- Shadow entries and shadow settings ----

// ---- Bundles and bitmaps ----
