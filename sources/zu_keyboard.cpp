// Velkoran Zu keyboard state.
#include "zu_keyboard.h"

#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_mouse.h"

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
