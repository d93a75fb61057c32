// Velkoran Zu physics.
#include "zu_physic.h"

// Stand-ins until the module lands.
int zu_physic_install(zu_tbase *) { return 0; }
int zu_physic_uninstall(void) { return 0; }
int zu_physic_free(zu_tphysic *) { return 0; }
int zu_physic_manage(zu_tphysic *) { return 0; }
