// Velkoran Zu particles: one engine-wide pool of live particles, launched
// by emitters and scripts, moved and drawn once a frame. For now the pool's
// life and the frame entry a level's display calls.
#pragma once

#include "zu_types.h"

struct zu_tbase;
struct zu_teng3dmatrix;
struct zu_twex;
struct zu_txarray;

// One live particle, a cell of the pool: cells never move, so a handle
// stays valid until the particle is deleted.
struct zu_tparticle {
    int32_t flags;
    int32_t sector;
    zu_taddr model;
    zu_taddr material;
    zu_taddr bitmap;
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

// The module state: the pool and the work matrices of the display.
struct tglobalparticle {
    zu_teng3dmatrix *matrix[2];
    zu_txarray *pool; // free list of zu_tparticle cells, null when not installed
};

extern tglobalparticle ptr_tglobalparticle;

int zu_particle_ginstall(zu_twex *wexclass);
// Makes the work matrices and an empty pool (a pool already there goes
// first, with its particles).
int zu_particle_install(void);
// Frees the pool with every particle, and the matrices.
int zu_particle_uninstall(void);
zu_txarray *zu_particle_getxarray(void);
// Runs the frame of every live particle; with no pool, or an empty one,
// nothing is drawn.
int zu_particle_display(zu_tbase *base);
