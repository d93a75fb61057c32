// Velkoran Zu pointer state: script bindings.
#include "zu_mouse.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char mousefile[] = __FILE__;

// A script reading the motion counts as input.
int zu_gmouse_getdeltax(void)
{
    // The test reads the raw state before the getter runs, so a still pointer leaves the idle time
    // alone and only a nonzero delta restarts it. Native code that calls zu_mouse_getdeltax
    // directly does not pass through this test.
    if (ptr_tmouse.deltax != 0) zu_mouse_resetpower();
    return zu_mouse_getdeltax();
}

} // namespace

// Returns 0 whatever happens in the bindings, so the result carries no news for the caller.
int zu_mouse_ginstall(zu_twex *wexclass)
{
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_mouse_ginstall", zu_mouse_ginstall, mousefile);
    ZU_WEX_BIND(wexclass, zu_mouse_install);
    ZU_WEX_BIND(wexclass, zu_mouse_uninstall);
    // Scripts pass the limits in pairs per axis: xmin, xmax, ymin, ymax, zmin, zmax. The tmouse
    // fields are laid out in another order, so arguments must not be copied field by field.
    ZU_WEX_BIND(wexclass, zu_mouse_setclipping);
    ZU_WEX_BIND(wexclass, zu_mouse_resetclipping);
    ZU_WEX_BIND(wexclass, zu_mouse_getclippingxmin);
    ZU_WEX_BIND(wexclass, zu_mouse_getclippingxmax);
    ZU_WEX_BIND(wexclass, zu_mouse_getclippingymin);
    ZU_WEX_BIND(wexclass, zu_mouse_getclippingymax);
    ZU_WEX_BIND(wexclass, zu_mouse_getclippingzmin);
    ZU_WEX_BIND(wexclass, zu_mouse_getclippingzmax);
    ZU_WEX_BIND(wexclass, zu_mouse_getposx);
    ZU_WEX_BIND(wexclass, zu_mouse_setposx);
    ZU_WEX_BIND(wexclass, zu_mouse_getposy);
    ZU_WEX_BIND(wexclass, zu_mouse_setposy);
    ZU_WEX_BIND(wexclass, zu_mouse_getposz);
    ZU_WEX_BIND(wexclass, zu_mouse_setposz);
    // The script name stays the public one while the call lands in the wrapper above. The y and z
    // motions are bound straight to the native getters.
    ZU_WEX_BINDAS(wexclass, "zu_mouse_getdeltax", zu_gmouse_getdeltax);
    ZU_WEX_BIND(wexclass, zu_mouse_setdeltax);
    ZU_WEX_BIND(wexclass, zu_mouse_getdeltay);
    ZU_WEX_BIND(wexclass, zu_mouse_setdeltay);
    ZU_WEX_BIND(wexclass, zu_mouse_getdeltaz);
    ZU_WEX_BIND(wexclass, zu_mouse_setdeltaz);
    ZU_WEX_BIND(wexclass, zu_mouse_getleftbutton);
    ZU_WEX_BIND(wexclass, zu_mouse_setleftbutton);
    ZU_WEX_BIND(wexclass, zu_mouse_getmiddlebutton);
    ZU_WEX_BIND(wexclass, zu_mouse_setmiddlebutton);
    ZU_WEX_BIND(wexclass, zu_mouse_getrightbutton);
    ZU_WEX_BIND(wexclass, zu_mouse_setrightbutton);
    ZU_WEX_BIND(wexclass, zu_mouse_getbutton);
    ZU_WEX_BIND(wexclass, zu_mouse_setbutton);
    ZU_WEX_BIND(wexclass, zu_mouse_display);
    ZU_WEX_BIND(wexclass, zu_mouse_displaydynamic);
    ZU_WEX_BIND(wexclass, zu_mouse_resetpower);
    // The bitmap stays the caller's, so a script has to keep it alive for as long as it serves as
    // the cursor.
    ZU_WEX_BIND(wexclass, zu_mouse_setcursorbitmap);
    ZU_WEX_BIND(wexclass, zu_mouse_getcursorbitmap);
    ZU_WEX_BIND(wexclass, zu_mouse_getcursordrawtype);
    // x and y are written back.
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_mouse_getcursoroffset", zu_mouse_getcursoroffset, mousefile, .handles = 0);
    ZU_WEX_BIND(wexclass, zu_mouse_setcursoroffset);
    return 0;
}
