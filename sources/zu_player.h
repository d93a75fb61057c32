// Velkoran Zu player controller: the game's script writes key words into
// the record and the controller steers the actor's automat. For now the
// record, creation, binding, freeing, the keys and the frame's key flags.
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_twex;

// Bits of the flag word; 1, 2 and 8 are recomputed every frame.
#define ZU_PLAYER_MOVE 0x1
#define ZU_PLAYER_RUN 0x2
#define ZU_PLAYER_JUMPED 0x4
#define ZU_PLAYER_CRAWL 0x8
#define ZU_PLAYER_DISABLED 0x10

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

int zu_player_ginstall(zu_twex *wexclass);

// A zeroed, enabled player bound to no actor.
zu_tplayer *zu_player_new(void);
// Releases the script owner and frees the record.
void zu_player_free(zu_tplayer *player);
// Binds only an actor that has an automat: the automat's player becomes
// this one.
void zu_player_setactor(zu_tplayer *player, zu_tactor *actor);
zu_tactor *zu_player_getactor(zu_tplayer *player);
int zu_player_getflag(zu_tplayer *player);
void zu_player_enable(zu_tplayer *player);
void zu_player_disable(zu_tplayer *player);
int zu_player_isenabled(zu_tplayer *player);
int zu_player_manage(zu_tplayer *player);
