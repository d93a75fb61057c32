// Velkoran Zu virtual memory: script bindings.
#include "zu_virtualmem.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_memarray.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wextools.h"

// ---------------------------------------------------------------------------
// Script bindings: a null allocator, a null descriptor where one is needed
// and a null text buffer are script errors; the wrapper then returns 0.

namespace {

bool missing(int index)
{
    void *p = nullptr;
    zu_wex_getargumentvoid(index, &p);
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

template <auto F> int32_t checked(void) { return missing(0) ? 0 : zu_wex_wrap<F>(); }
template <auto F> int32_t checked2(void) { return missing(0) || missing(1) ? 0 : zu_wex_wrap<F>(); }

int32_t zu_gvirtualmem_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_virtualmem_ginstall(static_cast<zu_twex *>(c));
}

// Pieces taken by a script are recorded under the script's class and line;
// the descriptor goes back into argument 1.
int32_t scriptalloc(bool aligned)
{
    if (missing(0)) return 0;
    void *vm = nullptr;
    int32_t size = 0, align = 0;
    zu_wex_getargumentvoid(0, &vm);
    zu_wex_getargumentint(2, &size);
    if (aligned) {
        zu_wex_getargumentint(3, &align);
        if (size == 0) {
            zu_wextools_error(__FILE__, __LINE__);
            return 0;
        }
    }
    tstr file = "";
    int line = 0;
    zu_wex_getscriptowner(file, &line);
    zu_tvirtualmemblock *block = nullptr;
    uint32_t a = aligned
                     ? zu_virtualmem_allocaligndebug(static_cast<zu_tvirtualmem *>(vm), &block, (uint32_t)size,
                                                     (uint32_t)align, file, line)
                     : zu_virtualmem_allocdebug(static_cast<zu_tvirtualmem *>(vm), &block, (uint32_t)size, file, line);
    zu_wex_setargumentvoid(1, block);
    return (int32_t)a;
}

int32_t zu_gvirtualmem_alloc(void) { return scriptalloc(false); }
int32_t zu_gvirtualmem_allocalign(void) { return scriptalloc(true); }

void scriptdeallocalign(zu_tvirtualmem *virtualmem, zu_tvirtualmemblock *block)
{
    zu_virtualmem_deallocaligndebug(virtualmem, block, __FILE__, __LINE__);
}

} // namespace

int zu_virtualmem_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_virtualmem_ginstall", zu_gvirtualmem_ginstall);
    ZU_WEX_BIND(c, zu_virtualmem_new);
    zu_wex_registerintfunction(c, "zu_virtualmem_free", checked<zu_virtualmem_free>);
    zu_wex_registervoidfunction(c, "zu_virtualmem_alloc", zu_gvirtualmem_alloc);
    zu_wex_registervoidfunction(c, "zu_virtualmem_allocalign", zu_gvirtualmem_allocalign);
    zu_wex_registerintfunction(c, "zu_virtualmem_dealloc", checked2<zu_virtualmem_deallocdebug>);
    zu_wex_registerintfunction(c, "zu_virtualmem_deallocalign", checked2<scriptdeallocalign>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getsize", checked2<zu_virtualmem_getsize>);
    zu_wex_registerintfunction(c, "zu_virtualmem_gettotal", checked<zu_virtualmem_gettotal>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getmaxused", checked<zu_virtualmem_getmaxused>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getfree", checked<zu_virtualmem_getfree>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getlargest", checked<zu_virtualmem_getlargest>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getused", checked<zu_virtualmem_getused>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getnbusedblock", checked<zu_virtualmem_getnbusedblock>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getnbfreeblock", checked<zu_virtualmem_getnbfreeblock>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getid", checked<zu_virtualmem_getid>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getfile", checked2<zu_virtualmem_getfile>);
    zu_wex_registerintfunction(c, "zu_virtualmem_getline", checked<zu_virtualmem_getline>);
    return 0;
}
