// Velkoran Zu fog layers: script bindings.
#include "zu_fog.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name the fog's own source file.
constexpr zu_twexsourcefile fogfile(__FILE__, "zu_fog.cpp");

} // namespace

// The installer reports a null class, the volume forms a null matrix; they
// answer 0.
#define ZU_FOG_BINDCHECKED(c, op)                                                                                      \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, zu_twexsourcetext<fogfile>::text, .answer = zu_wexanswer_zero)

int zu_fog_ginstall(zu_twex *c)
{
    ZU_FOG_BINDCHECKED(c, zu_fog_ginstall);
    ZU_WEX_BIND(c, zu_fog_display);
    ZU_FOG_BINDCHECKED(c, zu_fog_displayboxx);
    ZU_FOG_BINDCHECKED(c, zu_fog_displayboxy);
    ZU_FOG_BINDCHECKED(c, zu_fog_displayboxz);
    ZU_FOG_BINDCHECKED(c, zu_fog_displaysphere);
    return 0;
}
