// Velkoran Zu projected shadows: script bindings. Only the installer
// reports a null class; the projections check their own arguments.
#include "zu_shadow3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char shadow3dfile[] = "sources/zu_shadow3d";

} // namespace

int zu_shadow3d_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKED(c, zu_shadow3d_ginstall, 0, shadow3dfile);
    ZU_WEX_BIND(c, zu_shadow3d_getprecision);
    ZU_WEX_BIND(c, zu_shadow3d_setprecision);
    ZU_WEX_BIND(c, zu_shadow3d_getcollisionid);
    ZU_WEX_BIND(c, zu_shadow3d_setcollisionid);
    ZU_WEX_BIND(c, zu_shadow3d_getmaterial);
    ZU_WEX_BIND(c, zu_shadow3d_setmaterial);
    ZU_WEX_BIND(c, zu_shadow3d_getrender);
    ZU_WEX_BIND(c, zu_shadow3d_setrender);
    // The four colours go back into the script's arguments 0 to 3.
    ZU_WEX_BINDCHECKEDAS(c, "zu_shadow3d_getcolor", zu_shadow3d_getcolor, shadow3dfile, .handles = 0);
    ZU_WEX_BIND(c, zu_shadow3d_setcolor);
    ZU_WEX_BIND(c, zu_shadow3d_projectsrc);
    ZU_WEX_BIND(c, zu_shadow3d_projectdst);
    return 0;
}
