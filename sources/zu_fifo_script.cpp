// Velkoran Zu rings: script bindings.
#include "zu_fifo.h"

#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

#include <cstring>

// Script bindings: a null ring (or class) is a script error and gives 0.

namespace {

// Reports name this file.
constexpr char fifofile[] = __FILE__;

zu_tfifo *zu_gfifo_new(int nbcell)
{
    // The ring refuses a count it cannot index or describe.
    zu_tfifo *f = zu_fifo_new(nbcell);
    if (f == nullptr) zu_wextools_error(__FILE__, __LINE__);
    return f;
}

// The value is read as a long.
void zu_gfifo_pushlong(zu_tfifo *f, uint32_t value) { zu_fifo_pushlong(f, (int32_t)value); }

} // namespace

#define ZU_FIFO_BINDCHECKED(c, name, function, ...)                                                                    \
    ZU_WEX_BINDCHECKEDAS(c, name, function, fifofile __VA_OPT__(, ) __VA_ARGS__)

int zu_fifo_ginstall(zu_twex *c)
{
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_ginstall", zu_fifo_ginstall);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_getparentclass", zu_fifo_getparentclass);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_setparentclass", zu_fifo_setparentclass);
    ZU_WEX_BINDAS(c, "zu_fifo_new", zu_gfifo_new);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_free", zu_fifo_free);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_getnbcell", zu_fifo_getnbcell);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_getnbfreecell", zu_fifo_getnbfreecell);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_getnbusedcell", zu_fifo_getnbusedcell);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_pushint", zu_fifo_pushint);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_pushfloat", zu_fifo_pushfloat);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_pushlong", zu_gfifo_pushlong);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_pushvoid", zu_fifo_pushvoid);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_popint", zu_fifo_popint);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_popfloat", zu_fifo_popfloat);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_poplong", zu_fifo_poplong, .kind = ZU_WEX_LONG);
    ZU_FIFO_BINDCHECKED(c, "zu_fifo_popvoid", zu_fifo_popvoid);
    return 0;
}
