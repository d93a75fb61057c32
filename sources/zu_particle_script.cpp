// Velkoran Zu particles: script bindings.
#include "zu_particle.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_particle_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_particle_ginstall);
    return 0;
}
