// Velkoran Zu models: script bindings. A null model is reported as a script
// error with this module's file and the binding's line and gives 0; the
// loaders, savers and the operations that free a scene they are handed
// check what they need themselves.
#include "zu_model.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char modelfile[] = "sources/zu_model";

// The model (argument 0) is checked unless the check says otherwise.
#define ZU_MODEL_BIND(c, operation, ...)                                                                               \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, modelfile __VA_OPT__(, ) __VA_ARGS__)

} // namespace

int zu_model_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_model_ginstall);
    ZU_MODEL_BIND(c, zu_model_getparentclass);
    ZU_MODEL_BIND(c, zu_model_setparentclass);
    ZU_WEX_BIND(c, zu_model_load);
    ZU_WEX_BIND(c, zu_model_loadchunck);
    ZU_WEX_BIND(c, zu_model_save);
    ZU_WEX_BIND(c, zu_model_savechunck);
    ZU_MODEL_BIND(c, zu_model_getfield);
    ZU_MODEL_BIND(c, zu_model_setfield);
    // Each of the three null handles is its own report; nothing is called.
    ZU_MODEL_BIND(c, zu_model_insertskin, .handles = 0b111, .each = true);
    ZU_WEX_BIND(c, zu_model_insertskinlod);
    ZU_WEX_BIND(c, zu_model_deleteskin);
    ZU_MODEL_BIND(c, zu_model_setcustomskin);
    ZU_MODEL_BIND(c, zu_model_getcustomskin);
    ZU_WEX_BIND(c, zu_model_insertanim);
    ZU_MODEL_BIND(c, zu_model_cloneanim, .handles = 0b11);
    ZU_MODEL_BIND(c, zu_model_uncloneanim);
    ZU_WEX_BIND(c, zu_model_replaceanim);
    ZU_MODEL_BIND(c, zu_model_deleteanim);
    ZU_MODEL_BIND(c, zu_model_insertweld);
    ZU_MODEL_BIND(c, zu_model_deleteweld);
    ZU_MODEL_BIND(c, zu_model_getdynamiclighttype);
    ZU_MODEL_BIND(c, zu_model_setdynamiclighttype);
    ZU_MODEL_BIND(c, zu_model_setflagmirrorcolcylinder);
    ZU_MODEL_BIND(c, zu_model_unsetflagmirrorcolcylinder);
    ZU_MODEL_BIND(c, zu_model_getflagmirrorcolcylinder);
    ZU_MODEL_BIND(c, zu_model_setflagdynamiccollision);
    ZU_MODEL_BIND(c, zu_model_unsetflagdynamiccollision);
    ZU_MODEL_BIND(c, zu_model_getflagdynamiccollision);
    ZU_MODEL_BIND(c, zu_model_getflagnostaticgeom);
    ZU_MODEL_BIND(c, zu_model_setflagnostaticgeom);
    ZU_MODEL_BIND(c, zu_model_getflagdynamicgeom);
    ZU_MODEL_BIND(c, zu_model_setflagdynamicgeom);
    ZU_MODEL_BIND(c, zu_model_getmass);
    ZU_MODEL_BIND(c, zu_model_setmass);
    ZU_MODEL_BIND(c, zu_model_getname);
    ZU_MODEL_BIND(c, zu_model_setname);
    ZU_MODEL_BIND(c, zu_model_getskin);
    ZU_MODEL_BIND(c, zu_model_autocol3dcylinder);
    ZU_MODEL_BIND(c, zu_model_getcolcylinder);
    ZU_MODEL_BIND(c, zu_model_setcolcylinder);
    ZU_MODEL_BIND(c, zu_model_insertgroupanim);
    ZU_MODEL_BIND(c, zu_model_deletegroupanim);
    ZU_MODEL_BIND(c, zu_model_freegroupanim);
    ZU_MODEL_BIND(c, zu_model_getnbgroupanim);
    ZU_MODEL_BIND(c, zu_model_getindexedgroupanim);
    ZU_MODEL_BIND(c, zu_model_getnamedgroupanim);
    ZU_MODEL_BIND(c, zu_model_getgroupanimindex);
    ZU_MODEL_BIND(c, zu_model_getgroupanimname);
    ZU_MODEL_BIND(c, zu_model_getgroupanimnbanim);
    ZU_MODEL_BIND(c, zu_model_getgroupanimindexanim);
    ZU_MODEL_BIND(c, zu_model_getrandomgroupanim);
    ZU_MODEL_BIND(c, zu_model_checkgroupanim);
    return 0;
}
