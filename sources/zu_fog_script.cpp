// Velkoran Zu fog layers: script bindings.
#include "zu_fog.h"

#include "zu_wex.h"
#include "zu_wextools.h"

namespace {

// Reports name the fog's own source file.
constexpr zu_twexsourcefile fogfile(__FILE__, "zu_fog.cpp");

// The volume forms report a null matrix and draw nothing.
template <auto F> int32_t gvolume(void)
{
    if (zu_wex_argvoid(0) == nullptr) {
        zu_wextools_error(fogfile.text, __LINE__);
        return 0;
    }
    zu_wex_wrap<F>();
    return 0;
}

int32_t gginstall(void)
{
    void *c = zu_wex_argvoid(0);
    if (c == nullptr) {
        zu_wextools_error(fogfile.text, __LINE__);
        return 0;
    }
    zu_fog_ginstall(static_cast<zu_twex *>(c));
    return 0;
}

} // namespace

int zu_fog_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_fog_ginstall", gginstall);
    ZU_WEX_BIND(c, zu_fog_display);
    zu_wex_registerintfunction(c, "zu_fog_displayboxx", gvolume<zu_fog_displayboxx>);
    zu_wex_registerintfunction(c, "zu_fog_displayboxy", gvolume<zu_fog_displayboxy>);
    zu_wex_registerintfunction(c, "zu_fog_displayboxz", gvolume<zu_fog_displayboxz>);
    zu_wex_registerintfunction(c, "zu_fog_displaysphere", gvolume<zu_fog_displaysphere>);
    return 0;
}

