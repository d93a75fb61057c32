// Velkoran Zu physics: the per-actor physic record and its frame. A record
// attached to an actor makes it fall under gravity onto the floor its 2D
// collision test finds, push and be pushed by the actors that have an
// enabled automat or physic, and glide with a horizontal velocity that
// decays once per millisecond.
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
    float fallspeed; // upward speed at the start of a fall
    float fallstart;
    float lastfallheight; // fall start minus the floor where the last fall ended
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
// Forgets the base.
int zu_physic_uninstall(void);
// An enabled, walking record with the default radii, height and gravity.
zu_tphysic *zu_physic_new(void);
// Releases the script owner, clears the actor's physic pointer, then frees
// the record; nothing for null.
int zu_physic_free(zu_tphysic *physic);
zu_tactor *zu_physic_getactor(zu_tphysic *physic);
// Moves the record from its previous actor (whose pointer is cleared) to
// this one (null detaches it).
zu_tphysic *zu_physic_setactor(zu_tphysic *physic, zu_tactor *actor);
int zu_physic_gettype(zu_tphysic *physic);
int zu_physic_settype(zu_tphysic *physic, int type);
float zu_physic_getgravity(zu_tphysic *physic);
int zu_physic_setgravity(zu_tphysic *physic, float gravity);
void *zu_physic_getparentclass(zu_tphysic *physic);
int zu_physic_setparentclass(zu_tphysic *physic, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// One frame of the record for the timer's frame time.
int zu_physic_manage(zu_tphysic *physic);
