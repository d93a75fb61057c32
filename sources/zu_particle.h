// Velkoran Zu particles: one engine-wide pool of live particles, launched
// from a set of launch parameters by emitters and scripts, then moved, aged
// and drawn once a frame; and the particle emitters, stored recipes that
// scripts run every frame and keep in "ptc" files (PEMI chunk).
//
// Sources: zu_particle.cpp (launch parameters, pool, launch, frame and
// drawing), zu_particle_emitter.cpp (emitters, their file, accessors),
// zu_particle_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tbase;
struct zu_tbitmap;
struct zu_teng3dmatrix;
struct zu_tmaterial3d;
struct zu_tmodel;
struct zu_twex;
struct zu_txarray;

// Particle flags, also the bits an emitter builds from its words.
#define ZU_PARTICLE_COLLISION 0x1
#define ZU_PARTICLE_GRAVITY 0x2
#define ZU_PARTICLE_RANDOMDIRECTION 0x4
#define ZU_PARTICLE_RANDOMANGLE 0x8
#define ZU_PARTICLE_RANDOMSCALE 0x10
#define ZU_PARTICLE_RANDOMVECTOR 0x20
#define ZU_PARTICLE_RANDOMROTATION 0x40
#define ZU_PARTICLE_LOCKANGX 0x80
#define ZU_PARTICLE_LOCKANGY 0x100
#define ZU_PARTICLE_LOCKANGZ 0x200
#define ZU_PARTICLE_LOCKTOCAMERA 0x400

// One live particle, a cell of the pool: cells never move, so a handle
// stays valid until the particle is deleted.
struct zu_tparticle {
    int32_t flags;
    int32_t sector;
    zu_taddr model;    // zu_tmodel
    zu_taddr material; // zu_tmaterial3d
    zu_taddr bitmap;   // zu_tbitmap
    int32_t render;
    float mapx, mapy, mapsize, size;
    float pos[3];
    float ang[3];
    int32_t globalcolor[3];
    float colorfade, colorfadestep;
    float alphafade, alphafadestep;
    float color[4];     // A, R, G, B
    float colorstep[4]; // per ms
    float scale, reserved, scalestep;
    float vector[3];   // velocity per ms
    float rotation[6]; // speeds, then three reserved
    float ground;
    int32_t lifecount; // ms, 0 = no end
    float maxspeed;
    float starty;
    float gravityspeed, gravityfactor;
    int32_t gravityclock;
    int32_t count; // age in ms
    zu_taddr userpointer;
};

// The module state: the launch parameters of the next launch, the pool and
// the work matrices of the display. Static, zero at program start.
struct tglobalparticle {
    int32_t flags;
    int32_t lifecount;
    float pos[3];
    int32_t sector;
    float ang[3];
    float emitersize[3];
    float vector[3];
    float rotation[3];
    int32_t globalcolor[3];
    float colorfade, colorfadestep;
    float alphafade, alphafadestep;
    float color[4];     // A, R, G, B
    float colorstep[4]; // per ms
    float scale, scalestep;
    zu_tmodel *model;
    zu_tmaterial3d *material;
    zu_tbitmap *bitmap;
    int32_t render;
    float mapx, mapy, mapsize, size;
    float maxspeed;
    float gravityspeed, gravityfactor, ground;
    zu_teng3dmatrix *matrix[2];
    zu_txarray *pool; // free list of zu_tparticle cells, null when not installed
    float zlimitmin, zlimitmax;
};

extern tglobalparticle ptr_tglobalparticle;

int zu_particle_ginstall(zu_twex *wexclass);
// Makes the work matrices and an empty pool (a pool already there goes
// first, with its particles). The launch parameters are left alone.
int zu_particle_install(void);
// Frees the pool with every particle, and the matrices.
int zu_particle_uninstall(void);
int zu_particle_setdefaultparam(void);

// Launch parameters.
int zu_particle_setflag(int flags, int lifecount, float maxspeed);
int zu_particle_setinstance(zu_tmodel *model, zu_tmaterial3d *material, zu_tbitmap *bitmap, int render, float mapx,
                            float mapy, float mapsize, float size);
int zu_particle_setpos(float x, float y, float z, int sector);
int zu_particle_setang(float x, float y, float z);
int zu_particle_setemitersize(float x, float y, float z);
int zu_particle_setvector(float x, float y, float z);
int zu_particle_setrotation(float x, float y, float z);
int zu_particle_setglobalcolor(int r, int g, int b);
// Fade-in times in ms (0: full colour at once).
int zu_particle_setstartcolor(int alphatime, int colortime);
// Steps are spread over the life count stored now: set the flags first.
int zu_particle_setcolor(float sa, float sr, float sg, float sb, float ea, float er, float eg, float eb);
int zu_particle_setscale(float start, float end);
int zu_particle_setgravity(float speed, float factor, float ground);

// Creates count particles at the front of the pool: 0, or -1 for a negative
// count or when no pool is installed (nothing is launched then).
int zu_particle_launch(zu_tbase *base, int count);
int zu_particle_delete(zu_tparticle *particle);
int zu_particle_deleteall(void);
// Runs the frame of every live particle: with a base as quads or posed
// models through the 3D frame, without one as pictures on the screen.
int zu_particle_display(zu_tbase *base);
zu_txarray *zu_particle_getxarray(void);
int zu_particle_setzlimit(float min, float max);
int zu_particle_getzlimit(float *min, float *max);

// One particle.
int zu_particle_getflag(zu_tparticle *particle);
zu_tmodel *zu_particle_getmodel(zu_tparticle *particle);
// Scripts get the material as an int.
zu_tmaterial3d *zu_particle_getmaterial(zu_tparticle *particle);
int zu_particle_getrender(zu_tparticle *particle);
int zu_particle_getcoordmap(zu_tparticle *particle, float *mapx, float *mapy, float *mapsize);
int zu_particle_getpos(zu_tparticle *particle, float *x, float *y, float *z);
int zu_particle_getang(zu_tparticle *particle, float *x, float *y, float *z);
int zu_particle_getglobalcolor(zu_tparticle *particle, int *r, int *g, int *b);
// The colour drawn (A times the alpha fade, R, G, B times the colour fade),
// then the four steps.
int zu_particle_getcolor(zu_tparticle *particle, float *a, float *r, float *g, float *b, float *da, float *dr,
                         float *dg, float *db);
int zu_particle_getscale(zu_tparticle *particle, float *scale, float *reserved, float *scalestep);
int zu_particle_getvector(zu_tparticle *particle, float *x, float *y, float *z);
int zu_particle_getrotation(zu_tparticle *particle, float *x, float *y, float *z, float *r0, float *r1, float *r2);
float zu_particle_getground(zu_tparticle *particle);
int zu_particle_getlifecount(zu_tparticle *particle);
float zu_particle_getmaxspeed(zu_tparticle *particle);
float zu_particle_getstarty(zu_tparticle *particle);
int zu_particle_getgravity(zu_tparticle *particle, float *speed, float *factor, int *clock);
int zu_particle_getcount(zu_tparticle *particle);
void *zu_particle_getuserpointer(zu_tparticle *particle);
int zu_particle_setuserpointer(zu_tparticle *particle, void *pointer);
int zu_particle_changepos(zu_tparticle *particle, float x, float y, float z);
int zu_particle_changeang(zu_tparticle *particle, float x, float y, float z);
int zu_particle_changescale(zu_tparticle *particle, float scale);

// The 2D draw mode of a render mode 0..25, -1 for any other.
int zu_particle_rendertodrawmode(int render);

// ---- Emitters ----

// A stored recipe for a stream of particles. The handles belong to the
// caller; freeing the emitter frees only the record.
struct zu_tparticleemitter {
    int32_t locktocamera;
    float cameraheight;
    int32_t collision, gravity, randomdirection, randomang, randomscale, randomvector, randomrotation;
    int32_t lockang[3];
    int32_t lifecount;
    float maxspeed;
    tstr modelname;
    zu_p32<zu_tmodel> model;
    tstr materialname;
    zu_p32<zu_tmaterial3d> material;
    zu_p32<zu_tbitmap> bitmap;
    int32_t render;
    float mapx, mapy, sizemap, size;
    int32_t period; // ms between emissions
    float boxsize[3];
    int32_t life, pause; // ms on and off per cycle; life 0: always on
    float vector[3];
    float rotation[3];
    int32_t globalcolor[3];
    int32_t startcolortime, startalphatime;
    int32_t startcolor[4]; // A, R, G, B
    int32_t endcolor[4];
    float startscale, endscale;
    float gravityspeed, gravityfactor, gravityground;
    int32_t nbparticle;
    float distancemax;
    float pos[3];
    int32_t sector;
    float ang[3];
    int32_t periodclock, lifeclock;
};

// The stored EMIT body.
#define ZU_PARTICLE_EMITSIZE 1256

zu_tparticleemitter *zu_particle_emitternew(void);
void zu_particle_emitterfree(zu_tparticleemitter *emitter);
zu_tparticleemitter *zu_particle_emittercopy(zu_tparticleemitter *emitter);
// One frame: decides whether the emitter fires and launches its particles.
int zu_particle_emittermanage(zu_tparticleemitter *emitter, zu_tbase *base);
int zu_particle_emitterrestart(zu_tparticleemitter *emitter);

zu_tparticleemitter *zu_particle_emitterload(const char *name);
zu_tparticleemitter *zu_particle_emitterloadchunck(int file, int limit, int offset);
int zu_particle_emittersave(zu_tparticleemitter *emitter, const char *name);
int zu_particle_emittersavechunck(zu_tparticleemitter *emitter, int file);
// The EMIT body of an emitter, and an emitter's fields from one (a short
// body leaves the fields past its end as they are).
void zu_particle_emitterpack(const zu_tparticleemitter *emitter, uint8_t out[ZU_PARTICLE_EMITSIZE]);
void zu_particle_emitterunpack(zu_tparticleemitter *emitter, const uint8_t *body, int size);
// The picture of an emitter read from the file `filename`: the one its
// material name names, else the one named like the file without folder and
// extension. A name that reaches outside the current folder is refused
// with "Warning, file not found: " + name; null when none loads.
zu_tbitmap *zu_particle_emitterloadbitmap(zu_tparticleemitter *emitter, const char *filename);

void zu_particle_emittergetpos(zu_tparticleemitter *emitter, float *x, float *y, float *z);
void zu_particle_emittersetpos(zu_tparticleemitter *emitter, float x, float y, float z);
void zu_particle_emittergetang(zu_tparticleemitter *emitter, float *x, float *y, float *z);
void zu_particle_emittersetang(zu_tparticleemitter *emitter, float x, float y, float z);
int zu_particle_emittergetlocktocamera(zu_tparticleemitter *emitter);
void zu_particle_emittersetlocktocamera(zu_tparticleemitter *emitter, int value);
float zu_particle_emittergetcameraheight(zu_tparticleemitter *emitter);
void zu_particle_emittersetcameraheight(zu_tparticleemitter *emitter, float value);
int zu_particle_emittergetcollision(zu_tparticleemitter *emitter);
void zu_particle_emittersetcollision(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetgravity(zu_tparticleemitter *emitter);
void zu_particle_emittersetgravity(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetrandomdirection(zu_tparticleemitter *emitter);
void zu_particle_emittersetrandomdirection(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetrandomang(zu_tparticleemitter *emitter);
void zu_particle_emittersetrandomang(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetrandomscale(zu_tparticleemitter *emitter);
void zu_particle_emittersetrandomscale(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetrandomvector(zu_tparticleemitter *emitter);
void zu_particle_emittersetrandomvector(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetrandomrotation(zu_tparticleemitter *emitter);
void zu_particle_emittersetrandomrotation(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetlockangx(zu_tparticleemitter *emitter);
void zu_particle_emittersetlockangx(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetlockangy(zu_tparticleemitter *emitter);
void zu_particle_emittersetlockangy(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetlockangz(zu_tparticleemitter *emitter);
void zu_particle_emittersetlockangz(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetlifecount(zu_tparticleemitter *emitter);
void zu_particle_emittersetlifecount(zu_tparticleemitter *emitter, int value);
float zu_particle_emittergetmaxspeed(zu_tparticleemitter *emitter);
void zu_particle_emittersetmaxspeed(zu_tparticleemitter *emitter, float value);
char *zu_particle_emittergetmodelname(zu_tparticleemitter *emitter);
void zu_particle_emittersetmodelname(zu_tparticleemitter *emitter, const char *name);
zu_tmodel *zu_particle_emittergetmodel(zu_tparticleemitter *emitter);
void zu_particle_emittersetmodel(zu_tparticleemitter *emitter, zu_tmodel *model);
char *zu_particle_emittergetmaterialname(zu_tparticleemitter *emitter);
void zu_particle_emittersetmaterialname(zu_tparticleemitter *emitter, const char *name);
zu_tmaterial3d *zu_particle_emittergetmaterial(zu_tparticleemitter *emitter);
void zu_particle_emittersetmaterial(zu_tparticleemitter *emitter, zu_tmaterial3d *material);
zu_tbitmap *zu_particle_emittergetbitmap(zu_tparticleemitter *emitter);
void zu_particle_emittersetbitmap(zu_tparticleemitter *emitter, zu_tbitmap *bitmap);
int zu_particle_emittergetrender(zu_tparticleemitter *emitter);
void zu_particle_emittersetrender(zu_tparticleemitter *emitter, int value);
void zu_particle_emittergetcoordmap(zu_tparticleemitter *emitter, float *x, float *y);
void zu_particle_emittersetcoordmap(zu_tparticleemitter *emitter, float x, float y);
float zu_particle_emittergetsizemap(zu_tparticleemitter *emitter);
void zu_particle_emittersetsizemap(zu_tparticleemitter *emitter, float value);
float zu_particle_emittergetsize(zu_tparticleemitter *emitter);
void zu_particle_emittersetsize(zu_tparticleemitter *emitter, float value);
int zu_particle_emittergetperiod(zu_tparticleemitter *emitter);
// A period below 1 is stored as 1.
void zu_particle_emittersetperiod(zu_tparticleemitter *emitter, int value);
void zu_particle_emittergetboxsize(zu_tparticleemitter *emitter, float *x, float *y, float *z);
void zu_particle_emittersetboxsize(zu_tparticleemitter *emitter, float x, float y, float z);
int zu_particle_emittergetlife(zu_tparticleemitter *emitter);
void zu_particle_emittersetlife(zu_tparticleemitter *emitter, int value);
int zu_particle_emittergetpause(zu_tparticleemitter *emitter);
void zu_particle_emittersetpause(zu_tparticleemitter *emitter, int value);
void zu_particle_emittergetvector(zu_tparticleemitter *emitter, float *x, float *y, float *z);
void zu_particle_emittersetvector(zu_tparticleemitter *emitter, float x, float y, float z);
void zu_particle_emittergetrotation(zu_tparticleemitter *emitter, float *x, float *y, float *z);
void zu_particle_emittersetrotation(zu_tparticleemitter *emitter, float x, float y, float z);
void zu_particle_emittergetglobalcolor(zu_tparticleemitter *emitter, int *r, int *g, int *b);
void zu_particle_emittersetglobalcolor(zu_tparticleemitter *emitter, int r, int g, int b);
void zu_particle_emittergetstartcolortime(zu_tparticleemitter *emitter, int *alphatime, int *colortime);
void zu_particle_emittersetstartcolortime(zu_tparticleemitter *emitter, int alphatime, int colortime);
void zu_particle_emittergetstartcolor(zu_tparticleemitter *emitter, int *a, int *r, int *g, int *b);
void zu_particle_emittersetstartcolor(zu_tparticleemitter *emitter, int a, int r, int g, int b);
void zu_particle_emittergetendcolor(zu_tparticleemitter *emitter, int *a, int *r, int *g, int *b);
void zu_particle_emittersetendcolor(zu_tparticleemitter *emitter, int a, int r, int g, int b);
float zu_particle_emittergetstartscale(zu_tparticleemitter *emitter);
void zu_particle_emittersetstartscale(zu_tparticleemitter *emitter, float value);
float zu_particle_emittergetendscale(zu_tparticleemitter *emitter);
void zu_particle_emittersetendscale(zu_tparticleemitter *emitter, float value);
float zu_particle_emittergetgravityspeed(zu_tparticleemitter *emitter);
void zu_particle_emittersetgravityspeed(zu_tparticleemitter *emitter, float value);
float zu_particle_emittergetgravityfactor(zu_tparticleemitter *emitter);
void zu_particle_emittersetgravityfactor(zu_tparticleemitter *emitter, float value);
float zu_particle_emittergetgravityground(zu_tparticleemitter *emitter);
void zu_particle_emittersetgravityground(zu_tparticleemitter *emitter, float value);
int zu_particle_emittergetnbparticle(zu_tparticleemitter *emitter);
void zu_particle_emittersetnbparticle(zu_tparticleemitter *emitter, int value);
float zu_particle_emittergetdistancemax(zu_tparticleemitter *emitter);
void zu_particle_emittersetdistancemax(zu_tparticleemitter *emitter, float value);
