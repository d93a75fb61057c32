// Velkoran Zu actors: collision and visibility.
#include "zu_actor.h"

// Stand-in until visibility lands.
int zu_actor_computevisibility(zu_tbase *, zu_tactor *) { return 0; }
