// Velkoran Zu block fill, move, checksum and pixel spans: script bindings.
#include "zu_dsp.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings.

namespace {

int32_t zu_gdsp_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_dsp_ginstall(static_cast<zu_twex *>(c));
}

} // namespace

int zu_dsp_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_dsp_ginstall", zu_gdsp_ginstall);
    ZU_WEX_BIND(c, zu_dsp_fill);
    ZU_WEX_BIND(c, zu_dsp_fill64);
    ZU_WEX_BIND(c, zu_dsp_move);
    ZU_WEX_BIND(c, zu_dsp_move8);
    ZU_WEX_BIND(c, zu_dsp_move16);
    ZU_WEX_BIND(c, zu_dsp_move32);
    zu_wex_registerintfunction(c, "zu_dsp_move64", zu_wex_wrap<zu_dsp_move>);
    ZU_WEX_BIND(c, zu_dsp_getcrc);
    ZU_WEX_BIND(c, zu_dsp_flush8to16);
    ZU_WEX_BIND(c, zu_dsp_flushdouble16);
    ZU_WEX_BIND(c, zu_dsp_flush16to8);
    ZU_WEX_BIND(c, zu_dsp_flushdouble16to8);
    ZU_WEX_BIND(c, zu_dsp_flush16to15);
    ZU_WEX_BIND(c, zu_dsp_flushdouble16to15);
    ZU_WEX_BIND(c, zu_dsp_flush16to24);
    ZU_WEX_BIND(c, zu_dsp_flushdouble16to24);
    ZU_WEX_BIND(c, zu_dsp_flush16to32);
    ZU_WEX_BIND(c, zu_dsp_flushdouble16to32);
    ZU_WEX_BIND(c, zu_dsp_flushblur16);
    ZU_WEX_BIND(c, zu_dsp_boxdouble16);
    ZU_WEX_BIND(c, zu_dsp_boxzoom16);
    ZU_WEX_BIND(c, zu_dsp_invert16);
    ZU_WEX_BIND(c, zu_dsp_boxdoubleinvert16);
    ZU_WEX_BIND(c, zu_dsp_boxzoominvert16);
    return 0;
}
