// Velkoran Zu virtual memory: script bindings.
#include "zu_virtualmem.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// ---------------------------------------------------------------------------
// Script bindings: a null allocator, a null descriptor where one is needed
// and a null text buffer are script errors; the wrapper then returns 0.

namespace {

// Reports name this file.
constexpr char virtualmemfile[] = __FILE__;

// Pieces taken by a script are recorded under the script's class and line;
// the descriptor goes back into argument 1.
uint32_t zu_gvirtualmem_alloc(zu_tvirtualmem *vm, void **block, int size)
{
    zu_twexowner o;
    zu_tvirtualmemblock *b = nullptr;
    uint32_t a = zu_virtualmem_allocdebug(vm, &b, (uint32_t)size, o.file, o.line);
    *block = b;
    return a;
}

uint32_t zu_gvirtualmem_allocalign(zu_tvirtualmem *vm, void **block, int size, int align)
{
    if (size == 0) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    zu_twexowner o;
    zu_tvirtualmemblock *b = nullptr;
    uint32_t a = zu_virtualmem_allocaligndebug(vm, &b, (uint32_t)size, (uint32_t)align, o.file, o.line);
    *block = b;
    return a;
}

void scriptdeallocalign(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block)
{
    zu_virtualmem_deallocaligndebug(virtualmem, block, __FILE__, __LINE__);
}

} // namespace

#define ZU_VIRTUALMEM_BIND(c, operation, ...)                                                                          \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, virtualmemfile __VA_OPT__(, ) __VA_ARGS__)

int zu_virtualmem_ginstall(zu_twex *c)
{
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_ginstall);
    ZU_WEX_BIND(c, zu_virtualmem_new);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_free);
    ZU_WEX_BINDCHECKEDAS(c, "zu_virtualmem_alloc", zu_gvirtualmem_alloc, virtualmemfile, .kind = ZU_WEX_LONG);
    ZU_WEX_BINDCHECKEDAS(c, "zu_virtualmem_allocalign", zu_gvirtualmem_allocalign, virtualmemfile, .kind = ZU_WEX_LONG);
    ZU_WEX_BINDCHECKEDAS(c, "zu_virtualmem_dealloc", zu_virtualmem_deallocdebug, virtualmemfile, .handles = 0b11);
    ZU_WEX_BINDCHECKEDAS(c, "zu_virtualmem_deallocalign", scriptdeallocalign, virtualmemfile, .handles = 0b11);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getsize, .handles = 0b11);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_gettotal);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getmaxused);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getfree);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getlargest);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getused);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getnbusedblock);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getnbfreeblock);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getid);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getfile, .handles = 0b11);
    ZU_VIRTUALMEM_BIND(c, zu_virtualmem_getline);
    return 0;
}
