// Velkoran Zu joystick state: script bindings.
#include "zu_joystick.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char joystickfile[] = __FILE__;

} // namespace

// Registers the joystick reads and writes on a script class, so scripts go through the same range
// checks and clamping as C++ callers. The installer binds itself first, under its own name and
// with this file's path for reports.
int zu_joystick_ginstall(zu_twex *wexclass)
{
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_joystick_ginstall", zu_joystick_ginstall, joystickfile);
    ZU_WEX_BIND(wexclass, zu_joystick_getdeltax);
    ZU_WEX_BIND(wexclass, zu_joystick_setdeltax);
    ZU_WEX_BIND(wexclass, zu_joystick_getdeltay);
    ZU_WEX_BIND(wexclass, zu_joystick_setdeltay);
    ZU_WEX_BIND(wexclass, zu_joystick_getdeltaz);
    ZU_WEX_BIND(wexclass, zu_joystick_setdeltaz);
    ZU_WEX_BIND(wexclass, zu_joystick_getbutton);
    ZU_WEX_BIND(wexclass, zu_joystick_setbutton);
    return 0;
}
