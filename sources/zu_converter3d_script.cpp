// Velkoran Zu scene exchange: script bindings. The exporters and the
// installer report a null first argument.
#include "zu_converter3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this module.
constexpr char converter3dfile[] = "sources/zu_converter3d";

#define ZU_CONVERTER3D_BIND(c, operation) ZU_WEX_BINDCHECKED(c, operation, 0, converter3dfile)

} // namespace

int zu_converter3d_ginstall(zu_twex *c)
{
    ZU_CONVERTER3D_BIND(c, zu_converter3d_ginstall);
    ZU_WEX_BIND(c, zu_converter3d_preimporttlx);
    ZU_WEX_BIND(c, zu_converter3d_importtlx);
    ZU_CONVERTER3D_BIND(c, zu_converter3d_exporttlx);
    ZU_WEX_BIND(c, zu_converter3d_importobj);
    ZU_CONVERTER3D_BIND(c, zu_converter3d_exportobj);
    return 0;
}
