// Velkoran Zu software mixer: script bindings.
#include "zu_soundmixer.h"

#include "zu_wex.h"

namespace {

// The six results go into script arguments 1 to 6.
int32_t getvoicestate(void)
{
    int32_t voice = 0;
    zu_wex_getargumentint(0, &voice);
    int out[6] = {};
    zu_soundmixer_getvoicestate(voice, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    for (int i = 0; i < 6; i++)
        zu_wex_setargumentint(i + 1, out[i]);
    return 0;
}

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
    zu_wex_registerintfunction(c, "zu_soundmixer_getvoicestate", getvoicestate);
    ZU_WEX_BIND(c, zu_soundmixer_changevoicestate);
    ZU_WEX_BIND(c, zu_soundmixer_pausevoice);
    ZU_WEX_BIND(c, zu_soundmixer_resumevoice);
    return 0;
}

