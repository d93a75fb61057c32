// Velkoran Zu cell pools: script bindings.
#include "zu_memarray.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings: a null pool (or cell to return) is a script error.

namespace {

zu_tmemarray *argpool(int i) { return static_cast<zu_tmemarray *>(zu_wex_argvoid(i)); }

bool missing(const void *p)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

} // namespace

int32_t zu_gmemarray_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (missing(c)) return 0;
    return zu_memarray_ginstall(c);
}

int32_t zu_gmemarray_getparentclass(void)
{
    zu_tmemarray *pool = argpool(0);
    return missing(pool) ? 0 : (int32_t)zu_addr32(zu_memarray_getparentclass(pool));
}

int32_t zu_gmemarray_setparentclass(void)
{
    zu_tmemarray *pool = argpool(0);
    if (missing(pool)) return -1;
    zu_memarray_setparentclass(pool, zu_wex_argvoid(1), reinterpret_cast<zu_tdeleteparentclass>(zu_wex_argvoid(2)));
    return 0;
}

// Cell size and count come from arguments 1 and 2, the pool goes to
// argument 0. A size of 0, or a pool an int cannot size, is refused.
int32_t zu_gmemarray_new(void)
{
    int cellsize = zu_wex_argint(1), nbcell = zu_wex_argint(2);
    zu_tmemarray *pool = cellsize == 0 ? nullptr : zu_memarray_new(cellsize, nbcell);
    zu_wex_setargumentvoid(0, pool);
    if (missing(pool)) return -1;
    return 0;
}

int32_t zu_gmemarray_reinit(void)
{
    zu_tmemarray *pool = argpool(0);
    if (missing(pool)) return -1;
    zu_memarray_reinit(pool);
    return 0;
}

int32_t zu_gmemarray_free(void)
{
    zu_tmemarray *pool = argpool(0);
    if (missing(pool)) return -1;
    zu_memarray_free(pool);
    return 0;
}

int32_t zu_gmemarray_alloc(void)
{
    zu_tmemarray *pool = argpool(0);
    if (missing(pool)) return -1;
    zu_wex_setargumentvoid(1, zu_memarray_alloc(pool));
    return 0;
}

int32_t zu_gmemarray_clearalloc(void)
{
    zu_tmemarray *pool = argpool(0);
    if (missing(pool)) return -1;
    zu_wex_setargumentvoid(1, zu_memarray_clearalloc(pool));
    return 0;
}

int32_t zu_gmemarray_dealloc(void)
{
    zu_tmemarray *pool = argpool(0);
    void *cell = zu_wex_argvoid(1);
    if (missing(pool) || missing(cell)) return -1;
    zu_memarray_dealloc(pool, cell);
    return 0;
}

int32_t zu_gmemarray_getnbtotalcell(void)
{
    zu_tmemarray *pool = argpool(0);
    return missing(pool) ? 0 : zu_memarray_getnbtotalcell(pool);
}

int32_t zu_gmemarray_getnbusedcell(void)
{
    zu_tmemarray *pool = argpool(0);
    return missing(pool) ? 0 : zu_memarray_getnbusedcell(pool);
}

int32_t zu_gmemarray_getnbfreecell(void)
{
    zu_tmemarray *pool = argpool(0);
    return missing(pool) ? 0 : zu_memarray_getnbfreecell(pool);
}

int zu_memarray_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_memarray_ginstall", zu_gmemarray_ginstall);
    zu_wex_registervoidfunction(c, "zu_memarray_getparentclass", zu_gmemarray_getparentclass);
    zu_wex_registerintfunction(c, "zu_memarray_setparentclass", zu_gmemarray_setparentclass);
    zu_wex_registerintfunction(c, "zu_memarray_new", zu_gmemarray_new);
    zu_wex_registerintfunction(c, "zu_memarray_reinit", zu_gmemarray_reinit);
    zu_wex_registerintfunction(c, "zu_memarray_free", zu_gmemarray_free);
    zu_wex_registerintfunction(c, "zu_memarray_alloc", zu_gmemarray_alloc);
    zu_wex_registerintfunction(c, "zu_memarray_clearalloc", zu_gmemarray_clearalloc);
    zu_wex_registerintfunction(c, "zu_memarray_dealloc", zu_gmemarray_dealloc);
    zu_wex_registerintfunction(c, "zu_memarray_getnbtotalcell", zu_gmemarray_getnbtotalcell);
    zu_wex_registerintfunction(c, "zu_memarray_getnbusedcell", zu_gmemarray_getnbusedcell);
    zu_wex_registerintfunction(c, "zu_memarray_getnbfreecell", zu_gmemarray_getnbfreecell);
    return 0;
}
