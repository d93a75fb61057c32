// Velkoran Zu automats.
#include "zu_automat.h"

// Stand-ins until the module lands.
int zu_automat_free(zu_tautomat *) { return 0; }
int zu_automat_manage(zu_tautomat *) { return 0; }
zu_tplayer *zu_automat_getptrplayer(zu_tautomat *) { return nullptr; }
