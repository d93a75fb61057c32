// Velkoran Zu chunk files: script bindings.
#include "zu_filechunck.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char filechunckfile[] = __FILE__;

// Long values travel with the long kind's reader and writer.
int zu_gfilechunck_readlong(int handle, uint32_t *value)
{
    // With no read chunk open the reader gives 0 in both v and r, so the script's value becomes 0
    // and is not left as it was. A stored -1 arrives as 4294967295.
    int32_t v = 0;
    int r = zu_filechunck_readlong(handle, &v);
    *value = (uint32_t)v;
    return r;
}

// Hands 4294967295 on as -1, which is stored as the same four bytes the read wrapper turns back.
int zu_gfilechunck_writelong(int handle, uint32_t value) { return zu_filechunck_writelong(handle, (int32_t)value); }

} // namespace

// Typed reads write the value back into argument 1.
#define ZU_FILECHUNCK_BINDREAD(c, operation)                                                                           \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, filechunckfile, .handles = 0)

int zu_filechunck_ginstall(zu_twex *c)
{
    // Bound with the full macro, not the typed-read one, because it has no value to write back and
    // so leaves .handles at its default.
    ZU_WEX_BINDCHECKEDAS(c, "zu_filechunck_ginstall", zu_filechunck_ginstall, filechunckfile);
    // Scripts drive the same stack of open chunks as the engine, so each open they make needs its
    // own close, innermost first.
    ZU_WEX_BIND(c, zu_filechunck_openread);
    ZU_WEX_BIND(c, zu_filechunck_openwrite);
    ZU_WEX_BIND(c, zu_filechunck_seek);
    ZU_WEX_BIND(c, zu_filechunck_read);
    ZU_WEX_BIND(c, zu_filechunck_readcpu);
    ZU_WEX_BIND(c, zu_filechunck_readdata);
    ZU_WEX_BIND(c, zu_filechunck_write);
    ZU_WEX_BIND(c, zu_filechunck_writecpu);
    ZU_WEX_BIND(c, zu_filechunck_writedata);
    // Typed reads need somewhere to put their value and go through the read macro; the writes take
    // theirs directly and use the plain binding.
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint8);
    ZU_WEX_BIND(c, zu_filechunck_writeint8);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint8);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint16);
    ZU_WEX_BIND(c, zu_filechunck_writeint16);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint16);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint32);
    ZU_WEX_BIND(c, zu_filechunck_writeint32);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint32);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint64);
    ZU_WEX_BIND(c, zu_filechunck_writeint64);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint64);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readfloat32);
    ZU_WEX_BIND(c, zu_filechunck_writefloat32);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readfloat64);
    ZU_WEX_BIND(c, zu_filechunck_writefloat64);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint);
    ZU_WEX_BIND(c, zu_filechunck_writeint);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readfloat);
    ZU_WEX_BIND(c, zu_filechunck_writefloat);
    // Written out in full because the read macro would publish the wrapper's name in place of the
    // public one.
    ZU_WEX_BINDCHECKEDAS(c, "zu_filechunck_readlong", zu_gfilechunck_readlong, filechunckfile, .handles = 0);
    ZU_WEX_BINDAS(c, "zu_filechunck_writelong", zu_gfilechunck_writelong);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readvoid);
    ZU_WEX_BIND(c, zu_filechunck_writevoid);
    ZU_WEX_BIND(c, zu_filechunck_readstring);
    ZU_WEX_BIND(c, zu_filechunck_writestring);
    ZU_WEX_BIND(c, zu_filechunck_readpackedstring);
    ZU_WEX_BIND(c, zu_filechunck_writepackedstring);
    // Lets a script that writes inside a chunk with the plain file calls add those bytes to the
    // sizes of its open chunks.
    ZU_WEX_BIND(c, zu_filechunck_update);
    ZU_WEX_BIND(c, zu_filechunck_close);
    ZU_WEX_BIND(c, zu_filechunck_getcurrentstart);
    ZU_WEX_BIND(c, zu_filechunck_getcurrentend);
    ZU_WEX_BIND(c, zu_filechunck_getsize);
    return 0;
}
