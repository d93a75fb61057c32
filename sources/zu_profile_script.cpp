// Velkoran Zu frame profiler: script bindings.
#include "zu_profile.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char profilefile[] = __FILE__;

} // namespace

// Makes the profiler callable from scripts by registering its functions on the given class.
// zu_profile_setinstructioncounter gets no binding: it takes C function pointers and is set by the
// language's install.
int zu_profile_ginstall(zu_twex *wexclass)
{
    // Bound under an explicit name and with this file's path, which reports then show.
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_profile_ginstall", zu_profile_ginstall, profilefile);
    ZU_WEX_BIND(wexclass, zu_profile_install);
    ZU_WEX_BIND(wexclass, zu_profile_uninstall);
    ZU_WEX_BIND(wexclass, zu_profile_clear);
    ZU_WEX_BIND(wexclass, zu_profile_getnbelement);
    ZU_WEX_BIND(wexclass, zu_profile_insertelement);
    ZU_WEX_BIND(wexclass, zu_profile_getelementname);
    ZU_WEX_BIND(wexclass, zu_profile_getnamedelement);
    ZU_WEX_BIND(wexclass, zu_profile_getelementtype);
    ZU_WEX_BIND(wexclass, zu_profile_getelementvalue);
    ZU_WEX_BIND(wexclass, zu_profile_beginelementtime);
    ZU_WEX_BIND(wexclass, zu_profile_endelementtime);
    ZU_WEX_BIND(wexclass, zu_profile_addelementcount);
    ZU_WEX_BIND(wexclass, zu_profile_setelementcount);
    ZU_WEX_BIND(wexclass, zu_profile_setelementstring);
    ZU_WEX_BIND(wexclass, zu_profile_generatedisplaystring);
    // The three displays are defined in zu_profile_display.cpp, so these bindings tie this file to
    // the screen and 3D code as well.
    ZU_WEX_BIND(wexclass, zu_profile_display2d);
    ZU_WEX_BIND(wexclass, zu_profile_fastdisplay3d);
    ZU_WEX_BIND(wexclass, zu_profile_display3d);
    ZU_WEX_BIND(wexclass, zu_profile_enable);
    ZU_WEX_BIND(wexclass, zu_profile_disable);
    ZU_WEX_BIND(wexclass, zu_profile_isenabled);
    // Scripts get both halves of the pair and have to balance them themselves, as the displays do.
    ZU_WEX_BIND(wexclass, zu_profile_lock);
    ZU_WEX_BIND(wexclass, zu_profile_unlock);
    return 0;
}
