// Velkoran Zu localizer: dialogue lines as subtitles and positional voices: script bindings.
// Every wrapper forwards; queueing a subtitle for a null actor is a script
// error, and the position and colour getters write their results back into
// their arguments.
#include "zu_localizer.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this module.
constexpr char localizerfile[] = "sources/zu_localizer";

} // namespace

int zu_localizer_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_localizer_ginstall);
    ZU_WEX_BIND(c, zu_localizer_install);
    ZU_WEX_BIND(c, zu_localizer_uninstall);
    ZU_WEX_BIND(c, zu_localizer_load);
    ZU_WEX_BIND(c, zu_localizer_free);
    ZU_WEX_BIND(c, zu_localizer_getnbid);
    ZU_WEX_BIND(c, zu_localizer_getidname);
    ZU_WEX_BIND(c, zu_localizer_setidname);
    ZU_WEX_BIND(c, zu_localizer_getnamedid);
    ZU_WEX_BIND(c, zu_localizer_getsound);
    ZU_WEX_BIND(c, zu_localizer_setsound);
    ZU_WEX_BIND(c, zu_localizer_getunicode);
    ZU_WEX_BIND(c, zu_localizer_setunicode);
    ZU_WEX_BIND(c, zu_localizer_gettime);
    ZU_WEX_BIND(c, zu_localizer_settime);
    ZU_WEX_BINDCHECKEDAS(c, "zu_localizer_newsubtitle", zu_localizer_newsubtitle, localizerfile);
    ZU_WEX_BIND(c, zu_localizer_displaysubtitle);
    ZU_WEX_BIND(c, zu_localizer_getcurrentsubtitle);
    ZU_WEX_BIND(c, zu_localizer_deletecurrentsubtitle);
    ZU_WEX_BIND(c, zu_localizer_deleteallactivesubtitle);
    ZU_WEX_BIND(c, zu_localizer_getflag);
    ZU_WEX_BIND(c, zu_localizer_setflag);
    ZU_WEX_BIND(c, zu_localizer_getsubtitlefont);
    ZU_WEX_BIND(c, zu_localizer_setsubtitlefont);
    ZU_WEX_BINDCHECKEDAS(c, "zu_localizer_getsubtitlepos", zu_localizer_getsubtitlepos, localizerfile, .handles = 0);
    ZU_WEX_BIND(c, zu_localizer_setsubtitlepos);
    ZU_WEX_BINDCHECKEDAS(c, "zu_localizer_getsubtitlecolor", zu_localizer_getsubtitlecolor, localizerfile,
                         .handles = 0);
    ZU_WEX_BIND(c, zu_localizer_setsubtitlecolor);
    ZU_WEX_BIND(c, zu_localizer_getsubtitlealign);
    ZU_WEX_BIND(c, zu_localizer_setsubtitlealign);
    ZU_WEX_BIND(c, zu_localizer_getsubtitlemaxsize);
    ZU_WEX_BIND(c, zu_localizer_setsubtitlemaxsize);
    ZU_WEX_BIND(c, zu_localizer_getprefix);
    ZU_WEX_BIND(c, zu_localizer_setprefix);
    return 0;
}
