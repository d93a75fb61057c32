// Velkoran Zu rings: script bindings.
#include "zu_fifo.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cstring>

// Script bindings: a null ring (or class) is a script error and gives 0.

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
template <auto F> float checkedfloat(void) { return nullhandle() ? 0.0f : zu_wex_wrapfloat<F>(); }

int32_t zu_gfifo_new(void)
{
    int32_t nbcell = 0;
    zu_wex_getargumentint(0, &nbcell);
    // The ring refuses a count it cannot index or describe.
    zu_tfifo *f = zu_fifo_new(nbcell);
    if (f == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return (int32_t)zu_addr32(f);
}

int32_t zu_gfifo_pushlong(void)
{
    if (nullhandle()) return 0;
    void *f = nullptr;
    int32_t value = 0;
    zu_wex_getargumentvoid(0, &f);
    zu_wex_getargumentlong(1, &value);
    zu_fifo_pushlong(static_cast<zu_tfifo *>(f), value);
    return 0;
}

} // namespace

int zu_fifo_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_fifo_ginstall", checked<zu_fifo_ginstall>);
    zu_wex_registervoidfunction(c, "zu_fifo_getparentclass", checked<zu_fifo_getparentclass>);
    zu_wex_registerintfunction(c, "zu_fifo_setparentclass", checked<zu_fifo_setparentclass>);
    zu_wex_registervoidfunction(c, "zu_fifo_new", zu_gfifo_new);
    zu_wex_registerintfunction(c, "zu_fifo_free", checked<zu_fifo_free>);
    zu_wex_registerintfunction(c, "zu_fifo_getnbcell", checked<zu_fifo_getnbcell>);
    zu_wex_registerintfunction(c, "zu_fifo_getnbfreecell", checked<zu_fifo_getnbfreecell>);
    zu_wex_registerintfunction(c, "zu_fifo_getnbusedcell", checked<zu_fifo_getnbusedcell>);
    zu_wex_registerintfunction(c, "zu_fifo_pushint", checked<zu_fifo_pushint>);
    zu_wex_registerintfunction(c, "zu_fifo_pushfloat", checked<zu_fifo_pushfloat>);
    zu_wex_registerintfunction(c, "zu_fifo_pushlong", zu_gfifo_pushlong);
    zu_wex_registerintfunction(c, "zu_fifo_pushvoid", checked<zu_fifo_pushvoid>);
    zu_wex_registerintfunction(c, "zu_fifo_popint", checked<zu_fifo_popint>);
    zu_wex_registerfloatfunction(c, "zu_fifo_popfloat", checkedfloat<zu_fifo_popfloat>);
    zu_wex_registerlongfunction(c, "zu_fifo_poplong", checked<zu_fifo_poplong>);
    zu_wex_registervoidfunction(c, "zu_fifo_popvoid", checked<zu_fifo_popvoid>);
    return 0;
}
