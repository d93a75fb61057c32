// Velkoran Zu native plug-ins: script bindings of the registry and the
// libraries' own registrations.
#include "zu_plugin.h"

#include "zu_driver.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

// Script bindings.

namespace {

// Reports name the registry's own source file.
constexpr zu_twexsourcefile pluginfile(__FILE__, "zu_plugin.cpp");

// An entry a script hands over: null unless it is one of the registry's,
// so that a stray value is reported rather than written through.
tplugincallback *argentry(int index)
{
    tplugincallback *e = static_cast<tplugincallback *>(zu_wex_argvoid(index));
    if (e == nullptr || ptr_tplugin.callback == nullptr || zu_plugin_callbackgetindex(e) < 0) return nullptr;
    return e;
}

bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(pluginfile.text, line);
    return true;
}

int32_t zu_gplugin_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (missing(c, __LINE__)) return 0;
    return zu_plugin_ginstall(c);
}

int32_t zu_gplugin_callbackdelete(void)
{
    tplugincallback *e = argentry(0);
    if (missing(e, __LINE__)) return 0;
    zu_plugin_callbackdelete(e);
    return 0;
}

int32_t zu_gplugin_callbackremovename(void)
{
    tplugincallback *e = argentry(0);
    if (missing(e, __LINE__)) return 0;
    zu_plugin_callbackremovename(e);
    return 0;
}

// (index, name buffer, rvoid function)
int32_t zu_gplugin_callbackgetindexedfunction(void)
{
    zu_tpluginfunction f = nullptr;
    tplugincallback *e =
        zu_plugin_callbackgetindexedfunction(zu_wex_argint(0), static_cast<char *>(zu_wex_argvoid(1)), &f);
    zu_wex_setargumentvoid(2, reinterpret_cast<void *>(f));
    return zu_wex_returnvoid(e);
}

// (entry, name as a text of the wrapper's own, rvoid function)
template <tplugincallback *(*F)(tplugincallback *, char *, zu_tpluginfunction *)> int32_t walk(void)
{
    tplugincallback *e = argentry(0);
    if (missing(e, __LINE__)) return 0;
    tstr name;
    zu_wex_getargumentstring(1, name);
    zu_tpluginfunction f = nullptr;
    tplugincallback *r = F(e, name, &f);
    zu_wex_setargumentvoid(2, reinterpret_cast<void *>(f));
    return zu_wex_returnvoid(r);
}

int32_t zu_gplugin_callbackrunintfunction(void)
{
    tplugincallback *e = argentry(0);
    return missing(e, __LINE__) ? 0 : zu_plugin_callbackrunintfunction(e);
}

float zu_gplugin_callbackrunfloatfunction(void)
{
    tplugincallback *e = argentry(0);
    return missing(e, __LINE__) ? 0.0f : zu_plugin_callbackrunfloatfunction(e);
}

int32_t zu_gplugin_callbackrunlongfunction(void)
{
    tplugincallback *e = argentry(0);
    return missing(e, __LINE__) ? 0 : zu_plugin_callbackrunlongfunction(e);
}

int32_t zu_gplugin_callbackrunvoidfunction(void)
{
    tplugincallback *e = argentry(0);
    return missing(e, __LINE__) ? 0 : zu_wex_returnvoid(zu_plugin_callbackrunvoidfunction(e));
}

} // namespace

int zu_plugin_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_plugin_callbackgetfloatparameter);
    zu_wex_registerfloatfunction(c, "zu_plugin_callbackrunfloatfunction", zu_gplugin_callbackrunfloatfunction);
    ZU_WEX_BINDLONG(c, zu_plugin_callbackgetlongparameter);
    zu_wex_registerlongfunction(c, "zu_plugin_callbackrunlongfunction", zu_gplugin_callbackrunlongfunction);
    ZU_WEX_BIND(c, zu_plugin_callbackgetvoidparameter);
    ZU_WEX_BIND(c, zu_plugin_callbackinsert);
    zu_wex_registervoidfunction(c, "zu_plugin_callbackgetindexedfunction", zu_gplugin_callbackgetindexedfunction);
    zu_wex_registervoidfunction(c, "zu_plugin_callbackgetlastfunction", walk<zu_plugin_callbackgetlastfunction>);
    zu_wex_registervoidfunction(c, "zu_plugin_callbackgetnextfunction", walk<zu_plugin_callbackgetnextfunction>);
    ZU_WEX_BIND(c, zu_plugin_callbackgetnamedfunction);
    ZU_WEX_BIND(c, zu_plugin_callbackgetname);
    zu_wex_registervoidfunction(c, "zu_plugin_callbackrunvoidfunction", zu_gplugin_callbackrunvoidfunction);
    ZU_WEX_BIND(c, zu_plugin_installlibrary);
    zu_wex_registerintfunction(c, "zu_plugin_ginstall", zu_gplugin_ginstall);
    ZU_WEX_BIND(c, zu_plugin_install);
    ZU_WEX_BIND(c, zu_plugin_uninstall);
    ZU_WEX_BIND(c, zu_plugin_callbackgetintparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetintparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetfloatparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetlongparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetvoidparameter);
    zu_wex_registerintfunction(c, "zu_plugin_callbackdelete", zu_gplugin_callbackdelete);
    zu_wex_registerintfunction(c, "zu_plugin_callbackremovename", zu_gplugin_callbackremovename);
    ZU_WEX_BIND(c, zu_plugin_callbackfree);
    ZU_WEX_BIND(c, zu_plugin_callbackgetnbfunction);
    ZU_WEX_BIND(c, zu_plugin_callbackgetindex);
    zu_wex_registerintfunction(c, "zu_plugin_callbackrunintfunction", zu_gplugin_callbackrunintfunction);
    ZU_WEX_BIND(c, zu_plugin_uninstalllibrary);

    // Callbacks that bind their own operations to each class.
    tstr name;
    for (tplugincallback *e = zu_plugin_callbackgetindexedfunction(0, name, nullptr); e != nullptr;
         e = zu_plugin_callbackgetnextfunction(e, name, nullptr)) {
        if (zu_str_cmpcase(name, "zu_externplugin_ginstallcb") != 0) continue;
        zu_plugin_callbacksetvoidparameter(0, c);
        zu_plugin_callbackrunintfunction(e);
    }
    zu_txarray *list = ptr_tplugin.library;
    for (int i = zu_xarray_getnbcell(list) - 1; i >= 0; i--) {
        void *library = zu_ptr<void>(*static_cast<uint32_t *>(zu_xarray_getcell(list, i, 0)));
        void *install = zu_driver_getlibrary(library, "zu_externplugin_ginstall");
        if (install != nullptr) reinterpret_cast<void (*)(zu_twex *)>(install)(c);
    }
    return 0;
}

