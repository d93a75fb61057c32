// Velkoran Zu keyboard state: script bindings.
#include "zu_keyboard.h"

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

int32_t zu_gkeyboard_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_keyboard_ginstall(static_cast<zu_twex *>(c));
}

int32_t zu_gkeyboard_install(void)
{
    zu_keyboard_install();
    return 0;
}
int32_t zu_gkeyboard_uninstall(void)
{
    zu_keyboard_uninstall();
    return 0;
}
int32_t zu_gkeyboard_isinstalled(void) { return zu_keyboard_isinstalled(); }
int32_t zu_gkeyboard_gettable(void) { return (int32_t)zu_addr32(zu_keyboard_gettable()); }
int32_t zu_gkeyboard_cleartable(void)
{
    zu_keyboard_cleartable();
    return 0;
}
int32_t zu_gkeyboard_gettablevalue(void) { return zu_keyboard_gettablevalue(arg(0)); }
int32_t zu_gkeyboard_settablevalue(void)
{
    zu_keyboard_settablevalue(arg(0), arg(1));
    return 0;
}
int32_t zu_gkeyboard_gettranslation(void) { return zu_keyboard_gettranslation(arg(0)); }
int32_t zu_gkeyboard_settranslation(void)
{
    zu_keyboard_settranslation(arg(0), arg(1));
    return 0;
}
int32_t zu_gkeyboard_getkey(void) { return zu_keyboard_getkey(arg(0)); }
int32_t zu_gkeyboard_setkey(void)
{
    zu_keyboard_setkey(arg(0), arg(1));
    return 0;
}
int32_t zu_gkeyboard_inkey(void) { return zu_keyboard_inkey(); }
int32_t zu_gkeyboard_outkey(void)
{
    zu_keyboard_outkey(arg(0));
    return 0;
}
int32_t zu_gkeyboard_getlastkey(void) { return zu_keyboard_getlastkey(); }
int32_t zu_gkeyboard_setlastkey(void)
{
    zu_keyboard_setlastkey(arg(0));
    return 0;
}

} // namespace

int zu_keyboard_ginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_keyboard_ginstall", zu_gkeyboard_ginstall);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_install", zu_gkeyboard_install);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_uninstall", zu_gkeyboard_uninstall);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_isinstalled", zu_gkeyboard_isinstalled);
    zu_wex_registervoidfunction(wexclass, "zu_keyboard_gettable", zu_gkeyboard_gettable);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_cleartable", zu_gkeyboard_cleartable);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_gettablevalue", zu_gkeyboard_gettablevalue);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_settablevalue", zu_gkeyboard_settablevalue);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_gettranslation", zu_gkeyboard_gettranslation);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_settranslation", zu_gkeyboard_settranslation);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_getkey", zu_gkeyboard_getkey);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_setkey", zu_gkeyboard_setkey);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_inkey", zu_gkeyboard_inkey);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_outkey", zu_gkeyboard_outkey);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_getlastkey", zu_gkeyboard_getlastkey);
    zu_wex_registerintfunction(wexclass, "zu_keyboard_setlastkey", zu_gkeyboard_setlastkey);
    return 0;
}
