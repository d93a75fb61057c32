// Velkoran Zu keyboard state. So far: the record and the key-state table
// that the driver clears when the keyboard is installed.
#pragma once

#include "zu_types.h"

#define ZU_KEYBOARD_NBVIRTUALKEY 82

struct tkeyboard {
    int32_t flags; // bit 0: installed
    int32_t pushedkey;
    int32_t lastkey;
    int8_t state[256];                             // by platform scan code, 0 up
    uint8_t translation[ZU_KEYBOARD_NBVIRTUALKEY]; // scan code of each virtual key
};

extern tkeyboard ptr_tkeyboard;

int8_t *zu_keyboard_gettable(void);
void zu_keyboard_cleartable(void);
