// Velkoran Zu actors: sounds placed at an actor and heard from the camera.
#include "zu_actor.h"

// Stand-ins until the sounds land.
int zu_actor_playsound(zu_tbase *, zu_tactor *, const char *, int, int, float, int) { return 0; }
int zu_actor_updatesound(zu_tactor *, int, int, float) { return 0; }
int zu_actor_stopsound(zu_tactor *) { return 0; }
int zu_actor_getsoundstate(zu_tactor *actor) { return actor->soundstate; }
void zu_actor_managesound(zu_tbase *, zu_tactor *) {}
