// Velkoran Zu fonts: the font list.
#include "zu_font.h"

zu_tfont *zu_font_getindexedfont(int) { return nullptr; }
zu_tfont *zu_font_getnextfont(zu_tfont *) { return nullptr; }
int zu_font_gettype(zu_tfont *) { return 0; }
float zu_font_getscreensizey(zu_tfont *) { return 0.0f; }
void zu_font_strprint(zu_tfont *, const char *, float, float, int, int, int, int) {}
