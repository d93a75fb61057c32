// Velkoran Zu player controller: the game's script writes key words into
// the record and the controller steers the actor's automat with them:
// movement with inertia, turning, head limits, jumps and falls, melee blows,
// shots, hits and death, and the group animations that go with them. It
// reuses the automat record (speeds, collision values, life, weapons,
// sounds, group slots) and most of the automat's message handlers.
//
// Sources: zu_player.cpp (record, tables, keys, the frame and the message
// loop), zu_player_state.cpp (the eight states and the two messages of its
// own), zu_player_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_tautomat;
struct zu_tbasemessage;
struct zu_twex;

// Bits of the flag word; 1, 2, 4 and 8 are recomputed every frame.
#define ZU_PLAYER_MOVE 0x1
#define ZU_PLAYER_RUN 0x2
#define ZU_PLAYER_JUMPED 0x4
#define ZU_PLAYER_CRAWL 0x8
#define ZU_PLAYER_DISABLED 0x10

// States.
enum {
    ZU_PLAYER_STANDARD,
    ZU_PLAYER_JUMPSTART,
    ZU_PLAYER_JUMP,
    ZU_PLAYER_JUMPEND,
    ZU_PLAYER_FIGHT,
    ZU_PLAYER_HIT,
    ZU_PLAYER_DEATH,
    ZU_PLAYER_DEAD,
    ZU_PLAYER_NBSTATE
};

// Message table slots: the automat's message types.
#define ZU_PLAYER_NBMESSAGE 12

struct zu_tplayer {
    int32_t flags;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t state;
    zu_p32<zu_tactor> actor;
    int32_t work[3];          // free for scripts
    int32_t headangxlimit[2]; // lower, upper; 0..8191
    int32_t keyup, keydown, keyleft, keyright;
    int32_t keyturnx, keyturny;
    int32_t keyrun, keyjump, keyfire, keycrawl;
};

typedef void (*zu_tplayerstate)(zu_tplayer *player);
// The automat's message handler signature: the player's table holds several
// of the automat's own handlers.
typedef int (*zu_tplayermessage)(zu_tautomat *automat, zu_tbasemessage *message);

struct tglobalplayer {
    zu_tplayerstate statetable[ZU_PLAYER_NBSTATE];
    zu_tplayermessage messagetable[ZU_PLAYER_NBMESSAGE]; // null: no handler
    zu_tplayer *player;                                  // the player whose messages are being handled
};
extern tglobalplayer ptr_tglobalplayer;

int zu_player_ginstall(zu_twex *wexclass);

// Record --------------------------------------------------------------------------

// A zeroed, enabled player bound to no actor, in state 0.
zu_tplayer *zu_player_new(void);
// Releases the script owner, lets go of the automat that points to the
// player, and frees the record.
void zu_player_free(zu_tplayer *player);
// Binds only an actor that has an automat: the automat's player becomes
// this one (and an automat it drove before lets go of it).
int zu_player_setactor(zu_tplayer *player, zu_tactor *actor);
zu_tactor *zu_player_getactor(zu_tplayer *player);
int zu_player_getflag(zu_tplayer *player);
void *zu_player_getparentclass(zu_tplayer *player);
int zu_player_setparentclass(zu_tplayer *player, void *object, zu_tdeleteparentclass callback);
int zu_player_getstate(zu_tplayer *player);
int zu_player_setstate(zu_tplayer *player, int state);
int zu_player_enable(zu_tplayer *player);
int zu_player_disable(zu_tplayer *player);
// 0 for a null player.
int zu_player_isenabled(zu_tplayer *player);
// Both limits of the head angle x, each masked to 0..8191.
int zu_player_setheadangxlimit(zu_tplayer *player, int lower, int upper);
// The automat's life := life and the player's state back to standard.
int zu_player_ressurect(zu_tplayer *player, float life);

// The ten key words.
#define ZU_PLAYER_KEYS(X) X(up) X(down) X(left) X(right) X(turnx) X(turny) X(run) X(jump) X(fire) X(crawl)
#define ZU_PLAYER_DECLAREKEY(name)                                                                                     \
    int zu_player_getkey##name(zu_tplayer *player);                                                                    \
    int zu_player_setkey##name(zu_tplayer *player, int value);
ZU_PLAYER_KEYS(ZU_PLAYER_DECLAREKEY)
#undef ZU_PLAYER_DECLAREKEY

// Frame -----------------------------------------------------------------------------

// One frame of the player; the level runs it after the actor's automat.
int zu_player_manage(zu_tplayer *player);
// The message loop: 1 when a handler holds the player this frame.
int zu_player_managemessage(zu_tplayer *player);

void zu_player_managestandard(zu_tplayer *player);
void zu_player_managejumpstart(zu_tplayer *player);
void zu_player_managejump(zu_tplayer *player);
void zu_player_managejumpend(zu_tplayer *player);
void zu_player_managefight(zu_tplayer *player);
void zu_player_managehit(zu_tplayer *player);
void zu_player_managedeath(zu_tplayer *player);
void zu_player_managedead(zu_tplayer *player);

int zu_player_managemessagedisable(zu_tautomat *automat, zu_tbasemessage *message);
int zu_player_managemessagekilllife(zu_tautomat *automat, zu_tbasemessage *message);

// The first actor of the level, in array order, that a blow of the player's
// actor hurts: another living automat's actor within fight distance whose
// family the player's family strikes (bit 1). Null when none.
zu_tactor *zu_player_findfightvictim(zu_tplayer *player);
