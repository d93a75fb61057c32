// Velkoran Zu hash tables: script bindings.
#include "zu_hashtable.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

// Script bindings: a null table (or class) is a script error and gives 0.

namespace {

bool nullhandle()
{
    void *p = nullptr;
    zu_wex_getargumentvoid(0, &p);
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

template <auto F> int32_t checked(void) { return nullhandle() ? 0 : zu_wex_wrap<F>(); }

} // namespace

int zu_hashtable_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_hashtable_ginstall", checked<zu_hashtable_ginstall>);
    zu_wex_registervoidfunction(c, "zu_hashtable_getparentclass", checked<zu_hashtable_getparentclass>);
    zu_wex_registerintfunction(c, "zu_hashtable_setparentclass", checked<zu_hashtable_setparentclass>);
    ZU_WEX_BIND(c, zu_hashtable_new8);
    ZU_WEX_BIND(c, zu_hashtable_new16);
    zu_wex_registerintfunction(c, "zu_hashtable_free", checked<zu_hashtable_free>);
    zu_wex_registerintfunction(c, "zu_hashtable_getnbcell", checked<zu_hashtable_getnbcell>);
    zu_wex_registerintfunction(c, "zu_hashtable_insertcell", checked<zu_hashtable_insertcell>);
    zu_wex_registerintfunction(c, "zu_hashtable_deletecell", checked<zu_hashtable_deletecell>);
    zu_wex_registerintfunction(c, "zu_hashtable_deleteallcell", checked<zu_hashtable_deleteallcell>);
    zu_wex_registervoidfunction(c, "zu_hashtable_getpointer", checked<zu_hashtable_getpointer>);
    zu_wex_registerintfunction(c, "zu_hashtable_setpointer", checked<zu_hashtable_setpointer>);
    zu_wex_registervoidfunction(c, "zu_hashtable_inserthashtable", checked<zu_hashtable_inserthashtable>);
    zu_wex_registerintfunction(c, "zu_hashtable_deletehashtable", checked<zu_hashtable_deletehashtable>);
    zu_wex_registervoidfunction(c, "zu_hashtable_gethashtable", checked<zu_hashtable_gethashtable>);
    return 0;
}
