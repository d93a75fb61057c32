// Velkoran Zu screen: script bindings.
#include "zu_screen.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script operations -----------------------------------------------------------

namespace {

// Reports name the screen's own source file.
constexpr zu_twexsourcefile screenfile(__FILE__, "zu_screen.cpp");

int32_t zu_gscreen_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(screenfile.text, __LINE__);
        return 0;
    }
    return zu_screen_ginstall(c);
}

int32_t zu_gscreen_getpixel(void)
{
    int red = 0, green = 0, blue = 0;
    zu_screen_getpixel(zu_wex_argint(0), zu_wex_argint(1), &red, &green, &blue);
    zu_wex_setargumentint(2, red);
    zu_wex_setargumentint(3, green);
    zu_wex_setargumentint(4, blue);
    return 0;
}

} // namespace

// Every screen operation under its own name; pointer results with the
// void kind.
int zu_screen_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_screen_insertmode);
    ZU_WEX_BIND(c, zu_screen_freemode);
    ZU_WEX_BIND(c, zu_screen_setmode);
    ZU_WEX_BIND(c, zu_screen_getcurrentmode);
    ZU_WEX_BIND(c, zu_screen_getnbmode);
    ZU_WEX_BIND(c, zu_screen_getmodesizex);
    ZU_WEX_BIND(c, zu_screen_getmodesizey);
    ZU_WEX_BIND(c, zu_screen_getmodebitpixel);
    ZU_WEX_BIND(c, zu_screen_getmodedriverid);
    ZU_WEX_BIND(c, zu_screen_getmodesize);
    ZU_WEX_BIND(c, zu_screen_getmodebuffer1);
    ZU_WEX_BIND(c, zu_screen_getmodebuffer2);
    ZU_WEX_BIND(c, zu_screen_getmodedrivername);
    ZU_WEX_BIND(c, zu_screen_getsizex);
    ZU_WEX_BIND(c, zu_screen_getsizey);
    ZU_WEX_BIND(c, zu_screen_getbitpixel);
    ZU_WEX_BIND(c, zu_screen_getdriverid);
    ZU_WEX_BIND(c, zu_screen_getdrivername);
    ZU_WEX_BIND(c, zu_screen_getsize);
    ZU_WEX_BIND(c, zu_screen_setbitpixel);
    ZU_WEX_BIND(c, zu_screen_getbuffer1);
    ZU_WEX_BIND(c, zu_screen_setbuffer1);
    ZU_WEX_BIND(c, zu_screen_getbuffer2);
    ZU_WEX_BIND(c, zu_screen_setbuffer2);
    ZU_WEX_BIND(c, zu_screen_getbuffer);
    ZU_WEX_BIND(c, zu_screen_setbuffer);
    ZU_WEX_BIND(c, zu_screen_clear);
    ZU_WEX_BIND(c, zu_screen_flush);
    zu_wex_registerintfunction(c, "zu_screen_getpixel", zu_gscreen_getpixel);
    ZU_WEX_BIND(c, zu_screen_capturebitmap);
    zu_wex_registerintfunction(c, "zu_screen_ginstall", zu_gscreen_ginstall);
    ZU_WEX_BIND(c, zu_screen_drawpixel);
    ZU_WEX_BIND(c, zu_screen_drawline);
    ZU_WEX_BIND(c, zu_screen_drawbox);
    ZU_WEX_BIND(c, zu_screen_drawbitmap);
    ZU_WEX_BIND(c, zu_screen_drawbitmapblock);
    ZU_WEX_BIND(c, zu_screen_drawbitmapzoom);
    ZU_WEX_BIND(c, zu_screen_drawbitmaprotozoom);
    return 0;
}
