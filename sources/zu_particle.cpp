// Velkoran Zu particles.
#include "zu_particle.h"

// Stand-ins until the module lands.
int zu_particle_install(void) { return 0; }
int zu_particle_uninstall(void) { return 0; }
int zu_particle_display(zu_tbase *) { return 0; }
