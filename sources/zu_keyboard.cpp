// Velkoran Zu keyboard state.
#include "zu_keyboard.h"

#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mouse.h"
#include "zu_wex.h"
#include "zu_wextools.h"

tkeyboard ptr_tkeyboard;

void zu_keyboard_install(void)
{
    if (ptr_tkeyboard.flags & 1) return;
    zu_driver_installkeyboard();
    ptr_tkeyboard.flags |= 1;
}

void zu_keyboard_uninstall(void)
{
    if (!(ptr_tkeyboard.flags & 1)) return;
    zu_driver_uninstallkeyboard();
    ptr_tkeyboard.flags &= ~1;
}

int zu_keyboard_isinstalled(void) { return ptr_tkeyboard.flags & 1; }

int8_t *zu_keyboard_gettable(void) { return ptr_tkeyboard.key; }

void zu_keyboard_cleartable(void) { zu_dsp_fill(ptr_tkeyboard.key, 0, (int)sizeof ptr_tkeyboard.key); }

// Table indexes outside their range read 0 and write nothing, so that a
// script cannot reach past the tables.
int zu_keyboard_gettablevalue(int index)
{
    if (index < 0 || index > 255) return 0;
    return ptr_tkeyboard.key[index];
}

void zu_keyboard_settablevalue(int index, int value)
{
    if (index < 0 || index > 255) return;
    ptr_tkeyboard.key[index] = (int8_t)(uint8_t)value;
}

int zu_keyboard_gettranslation(int index)
{
    if (index < 0 || index >= ZU_KEYBOARD_VIRTUALKEYNUMBER) return 0;
    return ptr_tkeyboard.translation[index];
}

void zu_keyboard_settranslation(int index, int value)
{
    if (index < 0 || index >= ZU_KEYBOARD_VIRTUALKEYNUMBER) return;
    ptr_tkeyboard.translation[index] = (uint8_t)value;
}

int zu_keyboard_getkey(int key)
{
    if (key < 0 || key >= ZU_KEYBOARD_VIRTUALKEYNUMBER) return 0;
    int v = ptr_tkeyboard.key[ptr_tkeyboard.translation[key]];
    if (v != 0) zu_mouse_resetpower();
    return v;
}

void zu_keyboard_setkey(int key, int value)
{
    if (key < 0 || key >= ZU_KEYBOARD_VIRTUALKEYNUMBER) return;
    ptr_tkeyboard.key[ptr_tkeyboard.translation[key]] = (int8_t)(uint8_t)value;
}

int zu_keyboard_inkey(void)
{
    // The pushed-back key was taken from the platform before any that
    // waits there now, so it comes first; taking the platform's first
    // would drop it.
    int key = ptr_tkeyboard.pushedkey;
    ptr_tkeyboard.pushedkey = 0;
    if (key == 0) key = zu_driver_inkey();
    ptr_tkeyboard.lastkey = key;
    if (key != 0) zu_mouse_resetpower();
    return key;
}

void zu_keyboard_outkey(int key) { ptr_tkeyboard.pushedkey = key; }
int zu_keyboard_getlastkey(void) { return ptr_tkeyboard.lastkey; }
void zu_keyboard_setlastkey(int lastkey) { ptr_tkeyboard.lastkey = lastkey; }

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
