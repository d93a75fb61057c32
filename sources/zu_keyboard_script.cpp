// Velkoran Zu keyboard state: script bindings.
#include "zu_keyboard.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char keyboardfile[] = __FILE__;

} // namespace

// Runs once per script class to make the keyboard functions callable from it. The installer
// registers itself through the checked form, with its own name and this file's name for reports;
// the others use the plain form. The result is 0 in every case.
int zu_keyboard_ginstall(zu_twex *wexclass)
{
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_keyboard_ginstall", zu_keyboard_ginstall, keyboardfile);
    ZU_WEX_BIND(wexclass, zu_keyboard_install);
    ZU_WEX_BIND(wexclass, zu_keyboard_uninstall);
    ZU_WEX_BIND(wexclass, zu_keyboard_isinstalled);
    ZU_WEX_BIND(wexclass, zu_keyboard_gettable);
    ZU_WEX_BIND(wexclass, zu_keyboard_cleartable);
    ZU_WEX_BIND(wexclass, zu_keyboard_gettablevalue);
    ZU_WEX_BIND(wexclass, zu_keyboard_settablevalue);
    ZU_WEX_BIND(wexclass, zu_keyboard_gettranslation);
    ZU_WEX_BIND(wexclass, zu_keyboard_settranslation);
    // Both zu_keyboard_getkey and zu_keyboard_inkey do more than read: a nonzero result calls
    // zu_mouse_resetpower, and zu_keyboard_inkey also uses up the pushed-back key.
    ZU_WEX_BIND(wexclass, zu_keyboard_getkey);
    ZU_WEX_BIND(wexclass, zu_keyboard_setkey);
    ZU_WEX_BIND(wexclass, zu_keyboard_inkey);
    ZU_WEX_BIND(wexclass, zu_keyboard_outkey);
    ZU_WEX_BIND(wexclass, zu_keyboard_getlastkey);
    ZU_WEX_BIND(wexclass, zu_keyboard_setlastkey);
    return 0;
}
