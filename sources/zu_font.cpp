// Velkoran Zu fonts: the font list.
#include "zu_font.h"

#include "zu_xarray.h"

tfont ptr_tfont;

void zu_font_install(void)
{
    if (ptr_tfont.list == nullptr) ptr_tfont.list = zu_xarray_newarray((int)sizeof(zu_p32<zu_tfont>));
}

void zu_font_uninstall(void)
{
    if (ptr_tfont.list != nullptr) zu_xarray_free(ptr_tfont.list);
    ptr_tfont.list = nullptr;
}

zu_tfont *zu_font_getindexedfont(int) { return nullptr; }
zu_tfont *zu_font_getnextfont(zu_tfont *) { return nullptr; }
int zu_font_gettype(zu_tfont *) { return 0; }
float zu_font_getscreensizey(zu_tfont *) { return 0.0f; }
void zu_font_strprint(zu_tfont *, const char *, float, float, int, int, int, int) {}
