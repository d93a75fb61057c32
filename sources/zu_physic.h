// Velkoran Zu physics: the per-actor physic record and its frame. For now
// the module's state and what a level's life cycle and frame call; the
// record's own operations and its frame come later.
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_tbase;
struct zu_twex;

// Physic flags.
#define ZU_PHYSIC_ENABLED 0x1
#define ZU_PHYSIC_FALLING 0x2

struct zu_tphysic {
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    zu_p32<zu_tactor> actor;    // the actor moved; its physic points back
    int32_t flags;
    int32_t type; // kept for scripts
    float cylinderradius;
    float sphereradius;
    float collisionheight; // height offset of the collision test and fall threshold
    float directspeed[2];  // x, z per millisecond
    float inertiatarget[2];
    float inertia[2];
    float gravity;
    float fallspeed;
    float fallstart;
    float lastfallheight;
    int32_t falltime;
};

// The module's state: the installed base whose actors the frame pushes
// against.
struct tglobalphysic {
    zu_tbase *base;
};
extern tglobalphysic ptr_tglobalphysic;

int zu_physic_ginstall(zu_twex *wexclass);
// Stores the base whose actors the frame pushes against.
int zu_physic_install(zu_tbase *base);
int zu_physic_uninstall(void);
// Clears the actor's physic pointer, then frees the record; nothing for null.
int zu_physic_free(zu_tphysic *physic);
// One frame of the record; nothing yet.
int zu_physic_manage(zu_tphysic *physic);
