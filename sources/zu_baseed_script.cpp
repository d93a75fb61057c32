// Velkoran Zu base editor: script bindings. Handles an operation needs are
// checked and a null one is reported; the accessors pass their values on.
#include "zu_baseed.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char baseedfile[] = "sources/zu_baseed";

} // namespace

#define ZU_BASEED_BINDZERO(c, op, mask)                                                                                \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, baseedfile, .handles = (mask), .fail = 0, .answer = zu_wexanswer_zero)

// The camera, the 3D cursor, the editor view and the play test.
static void viewginstall(zu_twex *c)
{
    // The three variables receive the cursor's coordinates.
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_getcursorpos", zu_baseed_getcursorpos, baseedfile, .handles = 0,
                         .answer = zu_wexanswer_zero);
    ZU_WEX_BIND(c, zu_baseed_setcursorpos);
    ZU_WEX_BIND(c, zu_baseed_updatecursorpos);
    ZU_BASEED_BINDZERO(c, zu_baseed_aquirecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_updatecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_test, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_installdisplay, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_display, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_uninstalldisplay, 0);
    ZU_WEX_BIND(c, zu_baseed_resetview);
    ZU_WEX_BIND(c, zu_baseed_setfrontview);
    ZU_WEX_BIND(c, zu_baseed_setleftview);
    ZU_WEX_BIND(c, zu_baseed_settopview);
    ZU_WEX_BIND(c, zu_baseed_changeview);
    ZU_WEX_BIND(c, zu_baseed_getcursormode);
    ZU_BASEED_BINDZERO(c, zu_baseed_setcursormode, 0);
}

int zu_baseed_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_BASEED_BINDZERO(c, zu_baseed_ginstall, 1);
    viewginstall(c);
    return 0;
}
