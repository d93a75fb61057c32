// Velkoran Zu level lights: script bindings. Operations on a light report
// a null light and do nothing; savechunck writes an empty chunk for one.
// The position and colour getters write into script arguments 1 to 3.
#include "zu_light.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char lightfile[] = "sources/zu_light";

#define ZU_LIGHT_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, lightfile, __VA_ARGS__)

} // namespace

int zu_light_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_LIGHT_BIND(c, zu_light_getname);
    ZU_LIGHT_BIND(c, zu_light_getparentclass);
    ZU_LIGHT_BIND(c, zu_light_setparentclass);
    ZU_WEX_BIND(c, zu_light_new);
    ZU_WEX_BIND(c, zu_light_load);
    ZU_WEX_BIND(c, zu_light_loadchunck);
    ZU_LIGHT_BIND(c, zu_light_save);
    ZU_WEX_BIND(c, zu_light_savechunck);
    ZU_LIGHT_BIND(c, zu_light_free);
    ZU_LIGHT_BIND(c, zu_light_copy);
    ZU_LIGHT_BIND(c, zu_light_merge, .handles = 0b11);
    ZU_LIGHT_BIND(c, zu_light_setname);
    ZU_LIGHT_BIND(c, zu_light_getfield);
    ZU_LIGHT_BIND(c, zu_light_setfield);
    ZU_LIGHT_BIND(c, zu_light_getcurrentsector, .fail = -1);
    ZU_LIGHT_BIND(c, zu_light_disable);
    ZU_LIGHT_BIND(c, zu_light_enable);
    ZU_LIGHT_BIND(c, zu_light_isenabled);
    ZU_LIGHT_BIND(c, zu_light_setworld);
    ZU_LIGHT_BIND(c, zu_light_unsetworld);
    ZU_LIGHT_BIND(c, zu_light_isworld);
    ZU_LIGHT_BIND(c, zu_light_setactor);
    ZU_LIGHT_BIND(c, zu_light_unsetactor);
    ZU_LIGHT_BIND(c, zu_light_isactor);
    ZU_LIGHT_BIND(c, zu_light_setshadow);
    ZU_LIGHT_BIND(c, zu_light_unsetshadow);
    ZU_LIGHT_BIND(c, zu_light_isshadow);
    ZU_LIGHT_BIND(c, zu_light_setambient);
    ZU_LIGHT_BIND(c, zu_light_unsetambient);
    ZU_LIGHT_BIND(c, zu_light_isambient);
    ZU_LIGHT_BIND(c, zu_light_getfirstpos);
    ZU_LIGHT_BIND(c, zu_light_setfirstpos);
    ZU_LIGHT_BIND(c, zu_light_getpos);
    ZU_LIGHT_BIND(c, zu_light_setpos);
    ZU_LIGHT_BIND(c, zu_light_getradius);
    ZU_LIGHT_BIND(c, zu_light_setradius);
    ZU_LIGHT_BIND(c, zu_light_getcolor);
    ZU_LIGHT_BIND(c, zu_light_setcolor);
    return 0;
}
