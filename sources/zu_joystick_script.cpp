// Velkoran Zu joystick state: script bindings.
#include "zu_joystick.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

int32_t arg(int i)
{
    int32_t v = 0;
    zu_wex_getargumentint(i, &v);
    return v;
}

int32_t zu_gjoystick_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_joystick_ginstall(static_cast<zu_twex *>(c));
}

int32_t zu_gjoystick_getdeltax(void) { return zu_joystick_getdeltax(arg(0), arg(1)); }
int32_t zu_gjoystick_setdeltax(void)
{
    zu_joystick_setdeltax(arg(0), arg(1), arg(2));
    return 0;
}
int32_t zu_gjoystick_getdeltay(void) { return zu_joystick_getdeltay(arg(0), arg(1)); }
int32_t zu_gjoystick_setdeltay(void)
{
    zu_joystick_setdeltay(arg(0), arg(1), arg(2));
    return 0;
}
int32_t zu_gjoystick_getdeltaz(void) { return zu_joystick_getdeltaz(arg(0), arg(1)); }
int32_t zu_gjoystick_setdeltaz(void)
{
    zu_joystick_setdeltaz(arg(0), arg(1), arg(2));
    return 0;
}
int32_t zu_gjoystick_getbutton(void) { return zu_joystick_getbutton(arg(0), arg(1)); }
int32_t zu_gjoystick_setbutton(void)
{
    zu_joystick_setbutton(arg(0), arg(1), arg(2));
    return 0;
}

} // namespace

int zu_joystick_ginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_joystick_ginstall", zu_gjoystick_ginstall);
    zu_wex_registerintfunction(wexclass, "zu_joystick_getdeltax", zu_gjoystick_getdeltax);
    zu_wex_registerintfunction(wexclass, "zu_joystick_setdeltax", zu_gjoystick_setdeltax);
    zu_wex_registerintfunction(wexclass, "zu_joystick_getdeltay", zu_gjoystick_getdeltay);
    zu_wex_registerintfunction(wexclass, "zu_joystick_setdeltay", zu_gjoystick_setdeltay);
    zu_wex_registerintfunction(wexclass, "zu_joystick_getdeltaz", zu_gjoystick_getdeltaz);
    zu_wex_registerintfunction(wexclass, "zu_joystick_setdeltaz", zu_gjoystick_setdeltaz);
    zu_wex_registerintfunction(wexclass, "zu_joystick_getbutton", zu_gjoystick_getbutton);
    zu_wex_registerintfunction(wexclass, "zu_joystick_setbutton", zu_gjoystick_setbutton);
    return 0;
}
