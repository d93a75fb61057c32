// Velkoran Zu virtual-file packs: script bindings.
#include "zu_filevirtual.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -------------------------------------------------------------

namespace {

zu_tfilevirtual *argpack(void) { return static_cast<zu_tfilevirtual *>(zu_wex_argvoid(0)); }

// Operations on a pack report a null one and give 0.
template <auto F> int32_t checked(void)
{
    if (argpack() == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_wex_wrap<F>();
}

int32_t zu_gfilevirtual_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_filevirtual_ginstall(c);
}

int32_t zu_gfilevirtual_findfile(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    int index = 0;
    zu_tfilevirtual *pack = zu_filevirtual_findfile(name, &index);
    zu_wex_setargumentint(1, index);
    return zu_wex_returnvoid(pack);
}

} // namespace

#define ZU_FILEVIRTUAL_BINDPACK(c, op, register) register((c), #op, checked<op>)

int zu_filevirtual_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_filevirtual_ginstall", zu_gfilevirtual_ginstall);
    ZU_WEX_BIND(c, zu_filevirtual_install);
    ZU_WEX_BIND(c, zu_filevirtual_uninstall);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getparentclass, zu_wex_registervoidfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_setparentclass, zu_wex_registerintfunction);
    ZU_WEX_BIND(c, zu_filevirtual_insert);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_delete, zu_wex_registerintfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getname, zu_wex_registervoidfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_gethandle, zu_wex_registerintfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_sethandle, zu_wex_registerintfunction);
    ZU_WEX_BIND(c, zu_filevirtual_getnbfilevirtual);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getfilename, zu_wex_registervoidfunction);
    ZU_WEX_BIND(c, zu_filevirtual_getindexedfilevirtual);
    ZU_WEX_BIND(c, zu_filevirtual_getnamedfilevirtual);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getnbfile, zu_wex_registerintfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getnamedfile, zu_wex_registerintfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getfileoffset, zu_wex_registerintfunction);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getfilesize, zu_wex_registerintfunction);
    zu_wex_registervoidfunction(c, "zu_filevirtual_findfile", zu_gfilevirtual_findfile);
    ZU_WEX_BIND(c, zu_filevirtual_createopen);
    ZU_WEX_BIND(c, zu_filevirtual_createaddfile);
    ZU_WEX_BIND(c, zu_filevirtual_createadddirectory);
    ZU_WEX_BIND(c, zu_filevirtual_createaddpackfile);
    ZU_WEX_BIND(c, zu_filevirtual_createaddpackdirectory);
    ZU_WEX_BIND(c, zu_filevirtual_createclose);
    ZU_WEX_BIND(c, zu_filevirtual_extract);
    ZU_WEX_BIND(c, zu_filevirtual_attach);
    return 0;
}
