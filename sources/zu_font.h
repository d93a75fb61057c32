// Velkoran Zu fonts. So far: the font list, empty until fonts load.
#pragma once

#include "zu_types.h"

struct zu_tfont;

zu_tfont *zu_font_getindexedfont(int n);
zu_tfont *zu_font_getnextfont(zu_tfont *font);
int zu_font_gettype(zu_tfont *font);
float zu_font_getscreensizey(zu_tfont *font);
void zu_font_strprint(zu_tfont *font, const char *text, float x, float y, int alpha, int red, int green, int blue);
