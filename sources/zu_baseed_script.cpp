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

int zu_baseed_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_BASEED_BINDZERO(c, zu_baseed_ginstall, 1);
    return 0;
}
