// Velkoran Zu tree nodes: script bindings.
#include "zu_treenode.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

// Script bindings: a null first argument is a script error and gives 0.

namespace {

// Reports name this file.
constexpr char treenodefile[] = __FILE__;

} // namespace

// The function's name doubles as its script name through #operation, so renaming one in C++ breaks
// scripts that call it.
#define ZU_TREENODE_BIND(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, treenodefile)

int zu_treenode_ginstall(zu_twex *c)
{
    ZU_TREENODE_BIND(c, zu_treenode_ginstall);
    ZU_TREENODE_BIND(c, zu_treenode_getparentclass);
    ZU_TREENODE_BIND(c, zu_treenode_setparentclass);
    // Takes no argument, so there is no node to check and the plain form is used.
    ZU_WEX_BIND(c, zu_treenode_new);
    ZU_TREENODE_BIND(c, zu_treenode_free);
    ZU_TREENODE_BIND(c, zu_treenode_gettype);
    ZU_TREENODE_BIND(c, zu_treenode_settype);
    ZU_TREENODE_BIND(c, zu_treenode_getpointer);
    ZU_TREENODE_BIND(c, zu_treenode_setpointer);
    ZU_TREENODE_BIND(c, zu_treenode_insertnode);
    // An index out of range does nothing: the lookup gives null, which zu_treenode_free ignores.
    ZU_TREENODE_BIND(c, zu_treenode_deletenode);
    ZU_TREENODE_BIND(c, zu_treenode_getnbnode);
    ZU_TREENODE_BIND(c, zu_treenode_getindexednode);
    ZU_TREENODE_BIND(c, zu_treenode_getnodeindex);
    ZU_TREENODE_BIND(c, zu_treenode_getroot);
    ZU_TREENODE_BIND(c, zu_treenode_getparent);
    ZU_TREENODE_BIND(c, zu_treenode_getnbchild);
    ZU_TREENODE_BIND(c, zu_treenode_getchild);
    // Only node falls under the binding's check. A null child reaches the function, which tests
    // for it and gives 0.
    ZU_TREENODE_BIND(c, zu_treenode_isparent);
    ZU_TREENODE_BIND(c, zu_treenode_link);
    ZU_TREENODE_BIND(c, zu_treenode_unlink);
    return 0;
}
