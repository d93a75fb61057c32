// Velkoran Zu fonts. So far: the font list, empty until fonts load.
#pragma once

#include "zu_types.h"

struct zu_tfont;
struct zu_txarray;

struct tfont {
    zu_txarray *list; // the loaded fonts' addresses; null while not installed
};

extern tfont ptr_tfont;

void zu_font_install(void);
void zu_font_uninstall(void);

zu_tfont *zu_font_getindexedfont(int n);
zu_tfont *zu_font_getnextfont(zu_tfont *font);
int zu_font_gettype(zu_tfont *font);
float zu_font_getscreensizey(zu_tfont *font);
void zu_font_strprint(zu_tfont *font, const char *text, float x, float y, int alpha, int red, int green, int blue);
