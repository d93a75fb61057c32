// Velkoran Zu keyboard state: 256 key states by platform scan code, read
// through 82 virtual keys, and typed characters with a one-key push-back.
#pragma once

#include "zu_types.h"

struct zu_twex;

#define ZU_KEYBOARD_VIRTUALKEYNUMBER 82

struct tkeyboard {
    int32_t flags; // bit 0: installed
    int32_t pushedkey;
    int32_t lastkey;
    int8_t key[256];
    uint8_t translation[ZU_KEYBOARD_VIRTUALKEYNUMBER];
};

extern tkeyboard ptr_tkeyboard;

int zu_keyboard_ginstall(zu_twex *wexclass);
void zu_keyboard_install(void);
void zu_keyboard_uninstall(void);
int zu_keyboard_isinstalled(void);
int8_t *zu_keyboard_gettable(void);
void zu_keyboard_cleartable(void);
int zu_keyboard_gettablevalue(int index);
void zu_keyboard_settablevalue(int index, int value);
int zu_keyboard_gettranslation(int index);
void zu_keyboard_settranslation(int index, int value);
int zu_keyboard_getkey(int key);
void zu_keyboard_setkey(int key, int value);
int zu_keyboard_inkey(void);
void zu_keyboard_outkey(int key);
int zu_keyboard_getlastkey(void);
void zu_keyboard_setlastkey(int lastkey);
