// Velkoran Zu screen: script bindings.
#include "zu_screen.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name the screen's own source file.
constexpr zu_twexsourcefile screenfile(__FILE__, "zu_screen.cpp");

} // namespace

// Every screen operation under its own name; pointer results with the
// void kind.
int zu_screen_ginstall(zu_twex *wexclass)
{
    // This body does not test the class for null; what a binding does with one is decided inside
    // the bind macros.
    zu_twex *c = wexclass;
    // The script name comes from the C identifier here, so renaming a function renames what
    // scripts must call. The two BINDCHECKEDAS entries below spell the name as a string instead,
    // which has to be kept in step by hand.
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
    // The pixel's red, green and blue go into arguments 2 to 4.
    ZU_WEX_BINDCHECKEDAS(c, "zu_screen_getpixel", zu_screen_getpixel, zu_twexsourcetext<screenfile>::text,
                         .handles = 0);
    ZU_WEX_BIND(c, zu_screen_capturebitmap);
    // The installer registers itself as well, so a script can call it on a class. As with
    // getpixel, the report text is passed in, which makes reports carry the name held in
    // screenfile rather than that of this bindings file.
    ZU_WEX_BINDCHECKEDAS(c, "zu_screen_ginstall", zu_screen_ginstall, zu_twexsourcetext<screenfile>::text);
    ZU_WEX_BIND(c, zu_screen_drawpixel);
    ZU_WEX_BIND(c, zu_screen_drawline);
    ZU_WEX_BIND(c, zu_screen_drawbox);
    ZU_WEX_BIND(c, zu_screen_drawbitmap);
    ZU_WEX_BIND(c, zu_screen_drawbitmapblock);
    ZU_WEX_BIND(c, zu_screen_drawbitmapzoom);
    ZU_WEX_BIND(c, zu_screen_drawbitmaprotozoom);
    // Zero is returned whatever the single bindings did, as none of their results is looked at.
    return 0;
}
