// Velkoran Zu hash tables: script bindings.
#include "zu_hashtable.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

// Script bindings: a null table (or class) is a script error and gives 0.

namespace {

// Reports name this file.
constexpr char hashtablefile[] = __FILE__;

} // namespace

#define ZU_HASHTABLE_BIND(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, hashtablefile)

int zu_hashtable_ginstall(zu_twex *c)
{
    ZU_HASHTABLE_BIND(c, zu_hashtable_ginstall);
    ZU_HASHTABLE_BIND(c, zu_hashtable_getparentclass);
    ZU_HASHTABLE_BIND(c, zu_hashtable_setparentclass);
    ZU_WEX_BIND(c, zu_hashtable_new8);
    ZU_WEX_BIND(c, zu_hashtable_new16);
    ZU_HASHTABLE_BIND(c, zu_hashtable_free);
    ZU_HASHTABLE_BIND(c, zu_hashtable_getnbcell);
    ZU_HASHTABLE_BIND(c, zu_hashtable_insertcell);
    ZU_HASHTABLE_BIND(c, zu_hashtable_deletecell);
    ZU_HASHTABLE_BIND(c, zu_hashtable_deleteallcell);
    ZU_HASHTABLE_BIND(c, zu_hashtable_getpointer);
    ZU_HASHTABLE_BIND(c, zu_hashtable_setpointer);
    ZU_HASHTABLE_BIND(c, zu_hashtable_inserthashtable);
    ZU_HASHTABLE_BIND(c, zu_hashtable_deletehashtable);
    ZU_HASHTABLE_BIND(c, zu_hashtable_gethashtable);
    return 0;
}
