// Velkoran Zu ground generator: script bindings. The class of the
// installer and the ceiling pictures handed to their setters are checked:
// null is reported and the operation is not called. The height and ground
// setters take null, which clears the picture. Every operation answers 0
// except the getters, the generation and savechunck.
#include "zu_groundgenerator.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char groundfile[] = "sources/zu_groundgenerator";

} // namespace

#define ZU_GROUND_BIND(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, groundfile, .handles = 0)
#define ZU_GROUND_BINDZERO(c, op, mask)                                                                                \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, groundfile, .handles = (mask), .fail = 0, .answer = zu_wexanswer_zero)

int zu_groundgenerator_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_ginstall, 1);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_install, 0);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_uninstall, 0);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_load, 0);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_loadchunck, 0);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_save, 0);
    ZU_GROUND_BIND(c, zu_groundgenerator_savechunck);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_launch, 0);
    ZU_GROUND_BIND(c, zu_groundgenerator_generatescn3d);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_free, 0);
    ZU_GROUND_BIND(c, zu_groundgenerator_getbitmapheight);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_setbitmapheight, 0);
    ZU_GROUND_BIND(c, zu_groundgenerator_getbitmapground);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_setbitmapground, 0);
    ZU_GROUND_BIND(c, zu_groundgenerator_getbitmapheightceiling);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_setbitmapheightceiling, 1);
    ZU_GROUND_BIND(c, zu_groundgenerator_getbitmapgroundceiling);
    ZU_GROUND_BINDZERO(c, zu_groundgenerator_setbitmapgroundceiling, 1);
    return 0;
}
