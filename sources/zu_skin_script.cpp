// Velkoran Zu skinned models: script bindings. Operations on a world and a
// skin report each null handle as a script error with this module's file
// and the binding's line; the rest forward, since the module itself takes
// null handles without effect.
#include "zu_skin.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char skinfile[] = "sources/zu_skin";

// Argument 0 is checked unless the check says otherwise.
#define ZU_SKIN_BIND(c, operation, ...)                                                                                \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, skinfile __VA_OPT__(, ) __VA_ARGS__)

// The world and the skin (arguments 0 and 1), each reported.
#define ZU_SKIN_BINDWORLD(c, operation) ZU_SKIN_BIND(c, operation, .handles = 0b11, .each = true)

int installrecord(zu_twex *c)
{
    ZU_SKIN_BIND(c, zu_skin_ginstall);
    ZU_SKIN_BIND(c, zu_skin_getparentclass);
    ZU_SKIN_BIND(c, zu_skin_setparentclass);
    ZU_WEX_BIND(c, zu_skin_new);
    ZU_WEX_BIND(c, zu_skin_load);
    ZU_WEX_BIND(c, zu_skin_loadchunck);
    ZU_WEX_BIND(c, zu_skin_save);
    ZU_WEX_BIND(c, zu_skin_savechunck);
    ZU_SKIN_BINDWORLD(c, zu_skin_free);
    ZU_WEX_BIND(c, zu_skin_copy);
    ZU_WEX_BIND(c, zu_skin_check);
    ZU_SKIN_BINDWORLD(c, zu_skin_install);
    ZU_SKIN_BINDWORLD(c, zu_skin_uninstall);
    ZU_WEX_BIND(c, zu_skin_getscn3d);
    ZU_SKIN_BINDWORLD(c, zu_skin_freescn3d);
    ZU_WEX_BIND(c, zu_skin_clonelodanim);
    ZU_WEX_BIND(c, zu_skin_uncloneanim);
    return 0;
}

int installpose(zu_twex *c)
{
    // Only the skin is reported; the operation itself answers nothing of use.
    ZU_SKIN_BIND(c, zu_skin_process, .answer = zu_wexanswer_zero);
    return 0;
}

int installlod(zu_twex *c)
{
    ZU_SKIN_BIND(c, zu_skin_setscn3d, .handles = 0b111, .each = true);
    ZU_WEX_BIND(c, zu_skin_generatelod);
    ZU_WEX_BIND(c, zu_skin_freelod);
    ZU_WEX_BIND(c, zu_skin_makeweld);
    ZU_WEX_BIND(c, zu_skin_deleteweld);
    ZU_WEX_BIND(c, zu_skin_getnbweld);
    ZU_WEX_BIND(c, zu_skin_weldgetsrcobj3d);
    ZU_WEX_BIND(c, zu_skin_weldgetdstobj3d);
    ZU_WEX_BIND(c, zu_skin_weldgetnbvertexlink);
    ZU_WEX_BIND(c, zu_skin_weldgetsrcvertexlink);
    ZU_WEX_BIND(c, zu_skin_weldgetdstvertexlink);
    return 0;
}

int installanim(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_skin_insertanim);
    ZU_WEX_BIND(c, zu_skin_replaceanim);
    ZU_WEX_BIND(c, zu_skin_deleteanim);
    ZU_WEX_BIND(c, zu_skin_cloneanim);
    ZU_WEX_BIND(c, zu_skin_optimizeanim);
    ZU_WEX_BIND(c, zu_skin_getnbanim);
    ZU_WEX_BIND(c, zu_skin_getnamedanim);
    ZU_WEX_BIND(c, zu_skin_getanimname);
    ZU_WEX_BIND(c, zu_skin_setanimname);
    ZU_WEX_BIND(c, zu_skin_getanimstart);
    ZU_WEX_BIND(c, zu_skin_getanimsize);
    ZU_WEX_BIND(c, zu_skin_getanimevent);
    ZU_WEX_BIND(c, zu_skin_setanimevent);
    ZU_WEX_BIND(c, zu_skin_getanimblend);
    ZU_WEX_BIND(c, zu_skin_setanimblend);
    // A null skin starts no blend: 1.0, after the report.
    ZU_SKIN_BIND(c, zu_skin_initanimblend, .fail = 1);
    ZU_WEX_BIND(c, zu_skin_getanimblendanim);
    ZU_WEX_BIND(c, zu_skin_setanimblendanim);
    ZU_WEX_BIND(c, zu_skin_initanimblendanim);
    ZU_WEX_BIND(c, zu_skin_initanim);
    // The counter is a by-reference argument, read and written back.
    ZU_SKIN_BIND(c, zu_skin_updateanim, .handles = 0);
    return 0;
}

} // namespace

int zu_skin_ginstall(zu_twex *c)
{
    installrecord(c);
    installpose(c);
    installlod(c);
    installanim(c);
    return 0;
}
