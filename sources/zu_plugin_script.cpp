// Velkoran Zu native plug-ins: script bindings of the registry and the
// libraries' own registrations.
#include "zu_plugin.h"

#include "zu_driver.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

// Script bindings.

namespace {

// Reports name the registry's own source file.
constexpr zu_twexsourcefile pluginfile(__FILE__, "zu_plugin.cpp");

// An entry a script hands over: null unless it is one of the registry's,
// so that a stray value is reported rather than written through.
tplugincallback *known(tplugincallback *e)
{
    // The null tests come first because getindex answers 0 for both cases, which would pass as a
    // valid position. What remains is a walk over the registry, so each checked call costs time in
    // proportion to the number of entries.
    if (e == nullptr || ptr_tplugin.callback == nullptr || zu_plugin_callbackgetindex(e) < 0) return nullptr;
    return e;
}

// Reports a null pointer as a script error at the caller's line and returns true, so a wrapper can
// test and bail out in one expression. The line must come from the caller's __LINE__; taken in
// here it would be the same for all wrappers.
bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(pluginfile.text, line);
    return true;
}

void gcallbackdelete(tplugincallback *entry)
{
    if (!missing(known(entry), __LINE__)) zu_plugin_callbackdelete(entry);
}

void gcallbackremovename(tplugincallback *entry)
{
    if (!missing(known(entry), __LINE__)) zu_plugin_callbackremovename(entry);
}

// The name goes into the script's buffer, the function into argument 2.
tplugincallback *gcallbackgetindexedfunction(int index, char *name, void **function)
{
    zu_tpluginfunction f = nullptr;
    tplugincallback *e = zu_plugin_callbackgetindexedfunction(index, name, &f);
    *function = reinterpret_cast<void *>(f);
    return e;
}

// (entry, name as a text of the wrapper's own, rvoid function): the
// function is written back only when the entry is the registry's, which
// no typed binding can say.
template <tplugincallback *(*F)(tplugincallback *, char *, zu_tpluginfunction *)> int32_t walk(void)
{
    tplugincallback *e = known(static_cast<tplugincallback *>(zu_wex_argvoid(0)));
    // An unknown entry ends the call before argument 2 is touched, so the script's function
    // variable keeps its value.
    if (missing(e, __LINE__)) return 0;
    tstr name;
    zu_wex_getargumentstring(1, name);
    zu_tpluginfunction f = nullptr;
    tplugincallback *r = F(e, name, &f);
    // At the end of the walk F returns null and has cleared f, so the script gets a null function
    // together with the null entry.
    zu_wex_setargumentvoid(2, reinterpret_cast<void *>(f));
    return zu_wex_returnvoid(r);
}
// The signature given at registration. walk itself takes no parameters and fetches its arguments
// by number, so the argument types have to be declared separately.
typedef tplugincallback *twalk(tplugincallback *entry, const char *name, void **function);

int gcallbackrunintfunction(tplugincallback *entry)
{
    // The entry is checked before it is run, because running it means jumping to the address it
    // holds. A rejected handle yields zero of the result type, which a script cannot tell from a
    // callback that returned zero except by the reported error.
    return missing(known(entry), __LINE__) ? 0 : zu_plugin_callbackrunintfunction(entry);
}

float gcallbackrunfloatfunction(tplugincallback *entry)
{
    return missing(known(entry), __LINE__) ? 0.0f : zu_plugin_callbackrunfloatfunction(entry);
}

int32_t gcallbackrunlongfunction(tplugincallback *entry)
{
    return missing(known(entry), __LINE__) ? 0 : zu_plugin_callbackrunlongfunction(entry);
}

void *gcallbackrunvoidfunction(tplugincallback *entry)
{
    return missing(known(entry), __LINE__) ? nullptr : zu_plugin_callbackrunvoidfunction(entry);
}

} // namespace

// Installs the operations into one script class in three steps: the engine's own bindings, then
// registered callbacks that add theirs, then the ginstall export of each library.
int zu_plugin_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_plugin_callbackgetfloatparameter);
    // The AS forms register a wrapper under the public name, so scripts reach the version that
    // checks the handle while native code calling the same name gets the direct one.
    ZU_WEX_BINDAS(c, "zu_plugin_callbackrunfloatfunction", gcallbackrunfloatfunction);
    ZU_WEX_BINDLONG(c, zu_plugin_callbackgetlongparameter);
    ZU_WEX_BINDLONGAS(c, "zu_plugin_callbackrunlongfunction", gcallbackrunlongfunction);
    ZU_WEX_BIND(c, zu_plugin_callbackgetvoidparameter);
    ZU_WEX_BIND(c, zu_plugin_callbackinsert);
    ZU_WEX_BINDCHECKEDAS(c, "zu_plugin_callbackgetindexedfunction", gcallbackgetindexedfunction,
                         zu_twexsourcetext<pluginfile>::text, .handles = 0);
    ZU_WEX_REGISTERDECLARED(c, "zu_plugin_callbackgetlastfunction", twalk, walk<zu_plugin_callbackgetlastfunction>,
                            ZU_WEX_LONG);
    ZU_WEX_REGISTERDECLARED(c, "zu_plugin_callbackgetnextfunction", twalk, walk<zu_plugin_callbackgetnextfunction>,
                            ZU_WEX_LONG);
    ZU_WEX_BIND(c, zu_plugin_callbackgetnamedfunction);
    ZU_WEX_BIND(c, zu_plugin_callbackgetname);
    ZU_WEX_BINDAS(c, "zu_plugin_callbackrunvoidfunction", gcallbackrunvoidfunction);
    ZU_WEX_BIND(c, zu_plugin_installlibrary);
    ZU_WEX_BINDCHECKEDAS(c, "zu_plugin_ginstall", zu_plugin_ginstall, zu_twexsourcetext<pluginfile>::text);
    ZU_WEX_BIND(c, zu_plugin_install);
    ZU_WEX_BIND(c, zu_plugin_uninstall);
    ZU_WEX_BIND(c, zu_plugin_callbackgetintparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetintparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetfloatparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetlongparameter);
    ZU_WEX_BIND(c, zu_plugin_callbacksetvoidparameter);
    ZU_WEX_BINDAS(c, "zu_plugin_callbackdelete", gcallbackdelete);
    ZU_WEX_BINDAS(c, "zu_plugin_callbackremovename", gcallbackremovename);
    ZU_WEX_BIND(c, zu_plugin_callbackfree);
    ZU_WEX_BIND(c, zu_plugin_callbackgetnbfunction);
    // Bound without a wrapper: the handle is only compared with the entries, and an unknown one
    // simply gives -1.
    ZU_WEX_BIND(c, zu_plugin_callbackgetindex);
    ZU_WEX_BINDAS(c, "zu_plugin_callbackrunintfunction", gcallbackrunintfunction);
    ZU_WEX_BIND(c, zu_plugin_uninstalllibrary);

    // Callbacks that bind their own operations to each class.
    tstr name;
    // The walk resumes from e after its callback has run, so that callback must leave its own
    // entry in the registry. Only the name is wanted here, hence the null function output.
    for (tplugincallback *e = zu_plugin_callbackgetindexedfunction(0, name, nullptr); e != nullptr;
         e = zu_plugin_callbackgetnextfunction(e, name, nullptr)) {
        if (zu_str_cmpcase(name, "zu_externplugin_ginstallcb") != 0) continue;
        // Callbacks take no arguments, so the class travels in slot 0, where the callback fetches
        // it with the void getter. Whatever the slot held before is overwritten.
        zu_plugin_callbacksetvoidparameter(0, c);
        zu_plugin_callbackrunintfunction(e);
    }
    zu_txarray *list = ptr_tplugin.library;
    // Goes from the newest library to the oldest: with three installed, the indices are 2, 1, 0.
    for (int i = zu_xarray_getnbcell(list) - 1; i >= 0; i--) {
        void *library = zu_ptr<void>(*static_cast<uint32_t *>(zu_xarray_getcell(list, i, 0)));
        // Only the handle is stored in the list, so the export is looked up afresh for each class.
        void *install = zu_driver_getlibrary(library, "zu_externplugin_ginstall");
        if (install != nullptr) reinterpret_cast<void (*)(zu_twex *)>(install)(c);
    }
    return 0;
}
