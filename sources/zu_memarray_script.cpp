// Velkoran Zu cell pools: script bindings.
#include "zu_memarray.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings: a null pool (or cell to return) is a script error.

namespace {

// Reports name this file.
constexpr char memarrayfile[] = __FILE__;

// Cell size and count come from arguments 1 and 2, the pool goes to
// argument 0. A size of 0, or a pool an int cannot size, is refused.
int zu_gmemarray_new(void **pool, int cellsize, int nbcell)
{
    *pool = cellsize == 0 ? nullptr : zu_memarray_new(cellsize, nbcell);
    if (*pool != nullptr) return 0;
    zu_wextools_error(__FILE__, __LINE__);
    return -1;
}

// The cell goes to argument 1.
int zu_gmemarray_alloc(zu_tmemarray *pool, void **cell)
{
    *cell = zu_memarray_alloc(pool);
    return 0;
}

int zu_gmemarray_clearalloc(zu_tmemarray *pool, void **cell)
{
    *cell = zu_memarray_clearalloc(pool);
    return 0;
}

} // namespace

int zu_memarray_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_ginstall", zu_memarray_ginstall, memarrayfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_getparentclass", zu_memarray_getparentclass, memarrayfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_setparentclass", zu_memarray_setparentclass, memarrayfile, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_new", zu_gmemarray_new, memarrayfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_reinit", zu_memarray_reinit, memarrayfile, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_free", zu_memarray_free, memarrayfile, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_alloc", zu_gmemarray_alloc, memarrayfile, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_clearalloc", zu_gmemarray_clearalloc, memarrayfile, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_dealloc", zu_memarray_dealloc, memarrayfile, .handles = 0b11, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_getnbtotalcell", zu_memarray_getnbtotalcell, memarrayfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_getnbusedcell", zu_memarray_getnbusedcell, memarrayfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_memarray_getnbfreecell", zu_memarray_getnbfreecell, memarrayfile);
    return 0;
}
