// Velkoran Zu block fill, move, checksum and pixel spans: script bindings.
#include "zu_dsp.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings.

namespace {

// Reports name this file.
constexpr char dspfile[] = __FILE__;

} // namespace

// Registers the primitives of zu_dsp.h on the class c, one macro per function, and returns 0.
// zu_dsp_getcrcportable, zu_dsp_getcrcfold and zu_dsp_hascrcfold are left unbound, so a new
// primitive reaches scripts only once it gets a line here.
int zu_dsp_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_dsp_ginstall", zu_dsp_ginstall, dspfile);
    ZU_WEX_BIND(c, zu_dsp_fill);
    ZU_WEX_BIND(c, zu_dsp_fill64);
    ZU_WEX_BIND(c, zu_dsp_move);
    ZU_WEX_BIND(c, zu_dsp_move8);
    ZU_WEX_BIND(c, zu_dsp_move16);
    ZU_WEX_BIND(c, zu_dsp_move32);
    // No separate function stands behind the 64 name: it is bound to zu_dsp_move, so a change to
    // that function also changes what scripts get here.
    ZU_WEX_BINDAS(c, "zu_dsp_move64", zu_dsp_move);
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
