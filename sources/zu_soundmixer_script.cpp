// Velkoran Zu software mixer: script bindings.
#include "zu_soundmixer.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this module (no wrapper here checks a handle).
constexpr char mixerfile[] = "sources/zu_soundmixer";

} // namespace

int zu_soundmixer_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // Pointer results.
    ZU_WEX_BIND(c, zu_soundmixer_init);
    ZU_WEX_BIND(c, zu_soundmixer_allocvoice);
    // Int results.
    ZU_WEX_BIND(c, zu_soundmixer_ginstall);
    ZU_WEX_BIND(c, zu_soundmixer_reset);
    ZU_WEX_BIND(c, zu_soundmixer_update);
    ZU_WEX_BIND(c, zu_soundmixer_updateestimation);
    ZU_WEX_BIND(c, zu_soundmixer_freevoice);
    ZU_WEX_BIND(c, zu_soundmixer_findfreevoice);
    ZU_WEX_BIND(c, zu_soundmixer_playvoice);
    ZU_WEX_BIND(c, zu_soundmixer_stopvoice);
    // The six results go into script arguments 1 to 6.
    ZU_WEX_BINDCHECKEDAS(c, "zu_soundmixer_getvoicestate", zu_soundmixer_getvoicestate, mixerfile, .handles = 0);
    ZU_WEX_BIND(c, zu_soundmixer_changevoicestate);
    ZU_WEX_BIND(c, zu_soundmixer_pausevoice);
    ZU_WEX_BIND(c, zu_soundmixer_resumevoice);
    return 0;
}
