// Velkoran Zu memory blocks: script bindings.
#include "zu_mem.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings. Blocks made for a script are recorded under its class
// name + ".wex" and its current line.

namespace {

// A negative size from a script is refused as an error, not allocated.
bool badsize(int size)
{
    if (size >= 0) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

} // namespace

int32_t zu_gmem_ginstall(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_mem_ginstall(c);
}

int32_t zu_gmem_install(void)
{
    zu_mem_install();
    return 0;
}

int32_t zu_gmem_uninstall(void)
{
    zu_mem_uninstall();
    return 0;
}

int32_t zu_gmem_usefreelist(void)
{
    zu_mem_usefreelist();
    return 0;
}

int32_t zu_gmem_nofreelist(void)
{
    zu_mem_nofreelist();
    return 0;
}

int32_t zu_gmem_isfreelistused(void) { return zu_mem_isfreelistused(); }

int32_t zu_gmem_alloc(void)
{
    int size = zu_wex_argint(0);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_mem_allocdebug(size, o.file, o.line));
}

int32_t zu_gmem_dealloc(void)
{
    void *p = zu_wex_argvoid(0);
    zu_twexowner o;
    zu_mem_deallocdebug(p, o.file, o.line);
    return 0;
}

int32_t zu_gmem_clearalloc(void)
{
    int size = zu_wex_argint(0);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_mem_clearallocdebug(size, o.file, o.line));
}

int32_t zu_gmem_realloc(void)
{
    void *p = zu_wex_argvoid(0);
    int size = zu_wex_argint(1);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_mem_reallocdebug(p, size, o.file, o.line));
}

int32_t zu_gmem_copyalloc(void)
{
    void *p = zu_wex_argvoid(0);
    int size = zu_wex_argint(1);
    if (badsize(size)) return 0;
    zu_twexowner o;
    return zu_wex_returnvoid(zu_mem_copyallocdebug(p, size, o.file, o.line));
}

int32_t zu_gmem_getsize(void) { return zu_mem_getsize(zu_wex_argvoid(0)); }

int zu_mem_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_mem_ginstall", zu_gmem_ginstall);
    zu_wex_registerintfunction(c, "zu_mem_install", zu_gmem_install);
    zu_wex_registerintfunction(c, "zu_mem_uninstall", zu_gmem_uninstall);
    zu_wex_registerintfunction(c, "zu_mem_usefreelist", zu_gmem_usefreelist);
    zu_wex_registerintfunction(c, "zu_mem_nofreelist", zu_gmem_nofreelist);
    zu_wex_registerintfunction(c, "zu_mem_isfreelistused", zu_gmem_isfreelistused);
    zu_wex_registervoidfunction(c, "zu_mem_alloc", zu_gmem_alloc);
    zu_wex_registerintfunction(c, "zu_mem_dealloc", zu_gmem_dealloc);
    zu_wex_registervoidfunction(c, "zu_mem_clearalloc", zu_gmem_clearalloc);
    zu_wex_registervoidfunction(c, "zu_mem_realloc", zu_gmem_realloc);
    zu_wex_registervoidfunction(c, "zu_mem_copyalloc", zu_gmem_copyalloc);
    zu_wex_registerintfunction(c, "zu_mem_getsize", zu_gmem_getsize);
    return 0;
}
