// Velkoran Zu memory blocks: script bindings.
#include "zu_mem.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings. Blocks made for a script are recorded under its class
// name + ".wex" and its current line.

namespace {

// Reports name this file.
constexpr char memfile[] = __FILE__;

// A negative size from a script is refused as an error, not allocated.
bool badsize(int size)
{
    if (size >= 0) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

void *zu_gmem_alloc(int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_mem_allocdebug(size, o.file, o.line);
}

void zu_gmem_dealloc(void *pointer)
{
    zu_twexowner o;
    zu_mem_deallocdebug(pointer, o.file, o.line);
}

void *zu_gmem_clearalloc(int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_mem_clearallocdebug(size, o.file, o.line);
}

void *zu_gmem_realloc(void *pointer, int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_mem_reallocdebug(pointer, size, o.file, o.line);
}

void *zu_gmem_copyalloc(void *pointer, int size)
{
    if (badsize(size)) return nullptr;
    zu_twexowner o;
    return zu_mem_copyallocdebug(pointer, size, o.file, o.line);
}

} // namespace

int zu_mem_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_mem_ginstall", zu_mem_ginstall, memfile);
    ZU_WEX_BIND(c, zu_mem_install);
    ZU_WEX_BIND(c, zu_mem_uninstall);
    ZU_WEX_BIND(c, zu_mem_usefreelist);
    ZU_WEX_BIND(c, zu_mem_nofreelist);
    ZU_WEX_BIND(c, zu_mem_isfreelistused);
    ZU_WEX_BINDAS(c, "zu_mem_alloc", zu_gmem_alloc);
    ZU_WEX_BINDAS(c, "zu_mem_dealloc", zu_gmem_dealloc);
    ZU_WEX_BINDAS(c, "zu_mem_clearalloc", zu_gmem_clearalloc);
    ZU_WEX_BINDAS(c, "zu_mem_realloc", zu_gmem_realloc);
    ZU_WEX_BINDAS(c, "zu_mem_copyalloc", zu_gmem_copyalloc);
    ZU_WEX_BIND(c, zu_mem_getsize);
    return 0;
}
