// Velkoran Zu event boxes: script bindings. Every operation on a box
// reports a null box and does nothing; new, load and loadchunck take none.
// Getters of three values write them into script arguments 1 to 3; the
// collision tests write the corrected point and the normal into arguments
// 6 to 11.
#include "zu_eventbox.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char eventboxfile[] = "sources/zu_eventbox";

#define ZU_EVENTBOX_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, eventboxfile, __VA_ARGS__)

} // namespace

int zu_eventbox_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_eventbox_ginstall);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getparentclass);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setparentclass);
    ZU_WEX_BIND(c, zu_eventbox_new);
    ZU_WEX_BIND(c, zu_eventbox_load);
    ZU_WEX_BIND(c, zu_eventbox_loadchunck);
    ZU_EVENTBOX_BIND(c, zu_eventbox_save);
    ZU_EVENTBOX_BIND(c, zu_eventbox_savechunck);
    ZU_EVENTBOX_BIND(c, zu_eventbox_free);
    ZU_EVENTBOX_BIND(c, zu_eventbox_copy);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getname);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setname);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getfield);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setfield);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getcurrentsector, .fail = -1);
    ZU_EVENTBOX_BIND(c, zu_eventbox_enable);
    ZU_EVENTBOX_BIND(c, zu_eventbox_disable);
    ZU_EVENTBOX_BIND(c, zu_eventbox_isenabled);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getfirstpos);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setfirstpos);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getpos);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setpos);
    ZU_EVENTBOX_BIND(c, zu_eventbox_gettype);
    ZU_EVENTBOX_BIND(c, zu_eventbox_settype);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getradius);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setradius);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getsize);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setsize);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getang);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setang);
    ZU_EVENTBOX_BIND(c, zu_eventbox_getcollisionid);
    ZU_EVENTBOX_BIND(c, zu_eventbox_setcollisionid);
    ZU_EVENTBOX_BIND(c, zu_eventbox_test);
    ZU_EVENTBOX_BIND(c, zu_eventbox_testcol3dcylinder);
    ZU_EVENTBOX_BIND(c, zu_eventbox_testcol3dsphere);
    return 0;
}
