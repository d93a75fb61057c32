// Velkoran Zu physics: script bindings. An operation on a null record is
// reported as a script error with this module's file and gives 0.
#include "zu_physic.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char physicfile[] = "sources/zu_physic";

#define ZU_PHYSIC_BIND(c, operation, ...)                                                                              \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, physicfile __VA_OPT__(, ) __VA_ARGS__)

} // namespace

int zu_physic_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_physic_ginstall);
    ZU_PHYSIC_BIND(c, zu_physic_getparentclass);
    ZU_PHYSIC_BIND(c, zu_physic_setparentclass);
    ZU_WEX_BIND(c, zu_physic_install);
    ZU_WEX_BIND(c, zu_physic_uninstall);
    ZU_WEX_BIND(c, zu_physic_new);
    ZU_PHYSIC_BIND(c, zu_physic_free);
    ZU_PHYSIC_BIND(c, zu_physic_getactor);
    // Scripts take the record back as an int.
    ZU_PHYSIC_BIND(c, zu_physic_setactor, .kind = ZU_WEX_INT);
    ZU_PHYSIC_BIND(c, zu_physic_gettype);
    ZU_PHYSIC_BIND(c, zu_physic_settype);
    ZU_PHYSIC_BIND(c, zu_physic_getgravity);
    ZU_PHYSIC_BIND(c, zu_physic_setgravity);
    return 0;
}
