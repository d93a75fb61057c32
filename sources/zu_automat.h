// Velkoran Zu automats: the character controller of an actor. For now the
// record's head, creation, binding, freeing, the enable flag and the parts
// of the frame that need no state machine.
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_tplayer;
struct zu_twex;

// Bits of the flag word.
#define ZU_AUTOMAT_ENABLED 0x1

struct zu_tautomat {
    zu_p32<zu_tactor> actor;   // the actor driven; its automat points back
    zu_p32<zu_tplayer> player; // owned; null when none
    int32_t flag;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t state;
    int32_t currentgroupanim;
    int32_t nextgroupanim;
    zu_taddr userpointer;
    float firstlife;
    float life;
    int32_t family;
    zu_p32<zu_tautomat> target;
    float distancetarget2d;
    float distancetarget3d;
    int32_t ang[3];         // ang[1] is the heading of the movement
    float directspeed[2];   // x, z; cleared every frame
    float inertiatarget[2]; // x, z; cleared every frame
};

int zu_automat_ginstall(zu_twex *wexclass);

// A new automat, bound to no actor and disabled.
zu_tautomat *zu_automat_new(void);
// Binds the automat to the actor: the actor's automat pointer and the
// automat's angles follow.
void zu_automat_setptractor(zu_tautomat *automat, zu_tactor *actor);
zu_tactor *zu_automat_getptractor(zu_tautomat *automat);
// Frees the automat's player, unbinds its actor, releases its script owner
// and frees the record.
int zu_automat_free(zu_tautomat *automat);
void zu_automat_enable(zu_tautomat *automat);
void zu_automat_disable(zu_tautomat *automat);
int zu_automat_isenabled(zu_tautomat *automat);
void zu_automat_getang(zu_tautomat *automat, int *x, int *y, int *z);
int zu_automat_manage(zu_tautomat *automat);
// The player controller the automat carries, null when none.
zu_tplayer *zu_automat_getptrplayer(zu_tautomat *automat);
