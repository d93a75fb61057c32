// Velkoran Zu particles: script bindings.
#include "zu_particle.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this module.
constexpr char particlefile[] = "sources/zu_particle";

} // namespace

int zu_particle_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_particle_ginstall);
    ZU_WEX_BIND(c, zu_particle_install);
    ZU_WEX_BIND(c, zu_particle_uninstall);
    // Scripts always give a base: a null one is a script error.
    ZU_WEX_BINDCHECKED(c, zu_particle_display, 0, particlefile);
    return 0;
}
