// Velkoran Zu automats: the character controller of an actor. For now only
// what a level's life cycle and frame call.
#pragma once

#include "zu_types.h"

struct zu_tautomat;
struct zu_tplayer;
struct zu_twex;

int zu_automat_ginstall(zu_twex *wexclass);
int zu_automat_free(zu_tautomat *automat);
int zu_automat_manage(zu_tautomat *automat);
// The player controller the automat carries, null when none.
zu_tplayer *zu_automat_getptrplayer(zu_tautomat *automat);
