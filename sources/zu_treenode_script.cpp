// Velkoran Zu tree nodes: script bindings.
#include "zu_treenode.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

// Script bindings: a null first argument is a script error and gives 0.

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

template <auto F> int bindchecked(zu_twex *c, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(c, name, checked<F>);
    else
        return zu_wex_registerintfunction(c, name, checked<F>);
}

} // namespace

#define ZU_TREENODE_BIND(c, operation) bindchecked<operation>((c), #operation)

int zu_treenode_ginstall(zu_twex *c)
{
    ZU_TREENODE_BIND(c, zu_treenode_ginstall);
    ZU_TREENODE_BIND(c, zu_treenode_getparentclass);
    ZU_TREENODE_BIND(c, zu_treenode_setparentclass);
    ZU_WEX_BIND(c, zu_treenode_new);
    ZU_TREENODE_BIND(c, zu_treenode_free);
    ZU_TREENODE_BIND(c, zu_treenode_gettype);
    ZU_TREENODE_BIND(c, zu_treenode_settype);
    ZU_TREENODE_BIND(c, zu_treenode_getpointer);
    ZU_TREENODE_BIND(c, zu_treenode_setpointer);
    ZU_TREENODE_BIND(c, zu_treenode_insertnode);
    ZU_TREENODE_BIND(c, zu_treenode_deletenode);
    ZU_TREENODE_BIND(c, zu_treenode_getnbnode);
    ZU_TREENODE_BIND(c, zu_treenode_getindexednode);
    ZU_TREENODE_BIND(c, zu_treenode_getnodeindex);
    ZU_TREENODE_BIND(c, zu_treenode_getroot);
    ZU_TREENODE_BIND(c, zu_treenode_getparent);
    ZU_TREENODE_BIND(c, zu_treenode_getnbchild);
    ZU_TREENODE_BIND(c, zu_treenode_getchild);
    ZU_TREENODE_BIND(c, zu_treenode_isparent);
    ZU_TREENODE_BIND(c, zu_treenode_link);
    ZU_TREENODE_BIND(c, zu_treenode_unlink);
    return 0;
}
