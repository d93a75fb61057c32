// Velkoran Zu level lights: coloured point lights of a level, their flag
// bits and accessors, copy and merge, and the single-light LIGH file.
//
// Sources: zu_light.cpp, zu_light_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tfield;
struct zu_twex;

// Flag bits.
#define ZU_LIGHT_DISABLED 0x1
#define ZU_LIGHT_WORLD 0x2
#define ZU_LIGHT_ACTOR 0x4
#define ZU_LIGHT_SHADOW 0x8
#define ZU_LIGHT_AMBIENT 0x10

// One light. Base lights and the frame's immediate lights are cells of
// arrays of these records and are copied byte for byte between them.
struct zu_tlight {
    tstr name; // the record's address is its name
    int32_t flags;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    zu_p32<zu_tfield> field;    // owned; may be null
    float firstpos[3];          // as placed and stored
    float pos[3];               // used at run time
    float radius;
    int32_t spare;
    int32_t color[3]; // red, green, blue
    int32_t sector;
};
static_assert(offsetof(zu_tlight, name) == 0, "a light's address is its name");
static_assert(sizeof(zu_tlight) == 576, "light record is 512 bytes and sixteen words");

int zu_light_ginstall(zu_twex *wexclass);

zu_tlight *zu_light_new(void);
void zu_light_free(zu_tlight *light);
zu_tlight *zu_light_copy(zu_tlight *light);
void zu_light_merge(zu_tlight *destination, zu_tlight *source);
void *zu_light_getparentclass(zu_tlight *light);
void zu_light_setparentclass(zu_tlight *light, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// Calls the release callback when a script object is set, then clears both
// words.
void zu_light_releaseparentclass(zu_tlight *light);

void zu_light_save(zu_tlight *light, const char *path);
void zu_light_savechunck(zu_tlight *light, int file);
zu_tlight *zu_light_load(const char *path);
zu_tlight *zu_light_loadchunck(int file, int limit, int offset);

char *zu_light_getname(zu_tlight *light);
void zu_light_setname(zu_tlight *light, const char *name);
zu_tfield *zu_light_getfield(zu_tlight *light);
void zu_light_setfield(zu_tlight *light, zu_tfield *field);
int zu_light_getcurrentsector(zu_tlight *light);

void zu_light_disable(zu_tlight *light);
void zu_light_enable(zu_tlight *light);
int zu_light_isenabled(zu_tlight *light);
void zu_light_setworld(zu_tlight *light);
void zu_light_unsetworld(zu_tlight *light);
int zu_light_isworld(zu_tlight *light);
void zu_light_setactor(zu_tlight *light);
void zu_light_unsetactor(zu_tlight *light);
int zu_light_isactor(zu_tlight *light);
void zu_light_setshadow(zu_tlight *light);
void zu_light_unsetshadow(zu_tlight *light);
int zu_light_isshadow(zu_tlight *light);
void zu_light_setambient(zu_tlight *light);
void zu_light_unsetambient(zu_tlight *light);
int zu_light_isambient(zu_tlight *light);

void zu_light_getfirstpos(zu_tlight *light, float *x, float *y, float *z);
void zu_light_setfirstpos(zu_tlight *light, float x, float y, float z);
void zu_light_getpos(zu_tlight *light, float *x, float *y, float *z);
void zu_light_setpos(zu_tlight *light, float x, float y, float z);
float zu_light_getradius(zu_tlight *light);
void zu_light_setradius(zu_tlight *light, float radius);
void zu_light_getcolor(zu_tlight *light, int *r, int *g, int *b);
void zu_light_setcolor(zu_tlight *light, int r, int g, int b);
