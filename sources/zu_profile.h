// Velkoran Zu frame profiler: named counts and timings that engine modules
// report each frame, closed once per frame and copied into the shown
// values about four times a second.
#pragma once

#include "zu_types.h"

struct zu_twex;

#define ZU_PROFILE_NAMESIZE 64

enum tprofileindex {
    ZU_PROFILE_FASTTIMER = 0,
    ZU_PROFILE_TIMER,
    ZU_PROFILE_FPS,
    ZU_PROFILE_NBFACEFAN,
    ZU_PROFILE_NBTRIANGLE,
    ZU_PROFILE_TRANSFORM,
    ZU_PROFILE_LIGHT,
    ZU_PROFILE_RENDER,
    ZU_PROFILE_RASTER,
    ZU_PROFILE_BASE,
    ZU_PROFILE_FLUSH,
    ZU_PROFILE_NBCOLLISION,
    ZU_PROFILE_NBCOLPRIMITIVE,
    ZU_PROFILE_NBCOLFAILED,
    ZU_PROFILE_COLLISION,
    ZU_PROFILE_SHADOW,
    ZU_PROFILE_SHADOWPRIMITIVE,
    ZU_PROFILE_OTHER,
    ZU_PROFILE_SECTOR,
    ZU_PROFILE_WEXINSTRUCTIONS,
    ZU_PROFILE_SOUNDVOICES,
    ZU_PROFILE_MEMORY,
    ZU_PROFILE_CAMPOS,
};

// Element types.
#define ZU_PROFILE_COUNT 0
#define ZU_PROFILE_TIME 1
#define ZU_PROFILE_STRING 2

struct tprofileelement {
    int32_t type;
    char name[ZU_PROFILE_NAMESIZE];
    int32_t flags; // bit 0: a timing is running
    int32_t value;
    int32_t start;
    int32_t shownvalue;
    char string[ZU_PROFILE_NAMESIZE];
    char shownstring[ZU_PROFILE_NAMESIZE];
};

struct tprofile {
    int32_t flags; // bit 0: enabled
    int32_t lockcount;
    int32_t milliseconds;
    int32_t snapshotcounter;
    // The elements in index order, a plain array.
    int32_t nbelement;
    tprofileelement *element;
};

extern tprofile ptr_tprofile;

int zu_profile_ginstall(zu_twex *wexclass);
// The script machine's executed-instruction count: get reads it, reset
// sets it to 0. Set by the language's install; without it the count is 0.
typedef int (*zu_tprofilecount)(void);
void zu_profile_setinstructioncounter(zu_tprofilecount get, void (*reset)(void));
void zu_profile_install(void);
void zu_profile_uninstall(void);
void zu_profile_enable(void);
void zu_profile_disable(void);
int zu_profile_isenabled(void);
void zu_profile_lock(void);
void zu_profile_unlock(void);
void zu_profile_insertelement(const char *name, int type);
int zu_profile_getnbelement(void);
char *zu_profile_getelementname(int index);
int zu_profile_getelementtype(int index);
int zu_profile_getelementvalue(int index);
int zu_profile_getnamedelement(const char *name);
void zu_profile_beginelementtime(int index);
void zu_profile_endelementtime(int index);
void zu_profile_addelementcount(int index, int n);
void zu_profile_setelementcount(int index, int n);
void zu_profile_setelementstring(int index, const char *text);
void zu_profile_clear(void);
void zu_profile_generatedisplaystring(int index, char *out);
// The displays (zu_profile_display.cpp).
void zu_profile_display2d(void);
void zu_profile_fastdisplay3d(void);
void zu_profile_display3d(void);
