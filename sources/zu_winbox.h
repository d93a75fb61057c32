// Velkoran Zu window toolkit. So far: the console log (platform log, a ring
// of 500 coloured lines of 70 characters while installed).
#pragma once

#include "zu_types.h"

#define ZU_WINBOX_CONSOLNBLINE 500
#define ZU_WINBOX_CONSOLWIDTH 70

struct twinbox {
    int32_t installed;
    char *consoltext;      // 500 lines of 70 bytes, line 0 oldest
    uint16_t *consolcolor; // one RGB565 colour per line
    int32_t consolline;    // scroll position
    int32_t nbselect;      // entries offered to the next selection dialog
};

extern twinbox ptr_twinbox;

int zu_winbox_install(void);
void zu_winbox_uninstall(void);
int zu_winbox_getcolor4(void);

void zu_winbox_printdirectconsol(const char *text, int color);
void zu_winbox_printcolorconsol(const char *text, int color);
void zu_winbox_printconsol(const char *text);
int zu_winbox_getconsolnbline(void);
int zu_winbox_getconsolline(int line, char *linestring, int *color);
void zu_winbox_showdirectconsol(void);
void zu_winbox_directconsol(void);
void zu_winbox_showconsol(int x, int y);
void zu_winbox_consol(int x, int y);

// Text on the screen and the selection dialogs.
void zu_winbox_printfont(const char *text, int x, int y, int font, int color);
void zu_winbox_addselect(int id, const char *text, int color);
int zu_winbox_select(const char *title, int *id, char *text, int x, int y, int flag);
int zu_winbox_listselect(int *id, char *text, int x, int y, int flag);
