// Velkoran Zu chunk files: script bindings.
#include "zu_filechunck.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

int32_t argint(int index)
{
    int32_t v = 0;
    zu_wex_getargumentint(index, &v);
    return v;
}

int32_t zu_gfilechunck_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_filechunck_ginstall(static_cast<zu_twex *>(c));
}

int32_t zu_gfilechunck_writelong(void)
{
    int32_t v = 0;
    zu_wex_getargumentlong(1, &v);
    return zu_filechunck_writelong(argint(0), v);
}

} // namespace

#define ZU_FILECHUNCK_BINDREAD(c, op, T, SET) zu_wex_registerintfunction((c), #op, zu_wex_wrapread<T, op, SET>)

int zu_filechunck_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_filechunck_ginstall", zu_gfilechunck_ginstall);
    ZU_WEX_BIND(c, zu_filechunck_openread);
    ZU_WEX_BIND(c, zu_filechunck_openwrite);
    ZU_WEX_BIND(c, zu_filechunck_seek);
    ZU_WEX_BIND(c, zu_filechunck_read);
    ZU_WEX_BIND(c, zu_filechunck_readcpu);
    ZU_WEX_BIND(c, zu_filechunck_readdata);
    ZU_WEX_BIND(c, zu_filechunck_write);
    ZU_WEX_BIND(c, zu_filechunck_writecpu);
    ZU_WEX_BIND(c, zu_filechunck_writedata);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint8, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_filechunck_writeint8);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint8, int, zu_wex_setargumentint);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint16, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_filechunck_writeint16);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint16, int, zu_wex_setargumentint);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint32, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_filechunck_writeint32);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint32, int, zu_wex_setargumentint);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint64, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_filechunck_writeint64);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readuint64, int, zu_wex_setargumentint);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readfloat32, float, zu_wex_setargumentfloat);
    ZU_WEX_BIND(c, zu_filechunck_writefloat32);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readfloat64, float, zu_wex_setargumentfloat);
    ZU_WEX_BIND(c, zu_filechunck_writefloat64);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readint, int, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_filechunck_writeint);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readfloat, float, zu_wex_setargumentfloat);
    ZU_WEX_BIND(c, zu_filechunck_writefloat);
    ZU_FILECHUNCK_BINDREAD(c, zu_filechunck_readlong, int32_t, zu_wex_setargumentlong);
    zu_wex_registerintfunction(c, "zu_filechunck_writelong", zu_gfilechunck_writelong);
    zu_wex_registerintfunction(c, "zu_filechunck_readvoid", zu_wex_wrapread<void *, zu_filechunck_readvoid, zu_wex_setargumentvoid>);
    ZU_WEX_BIND(c, zu_filechunck_writevoid);
    ZU_WEX_BIND(c, zu_filechunck_readstring);
    ZU_WEX_BIND(c, zu_filechunck_writestring);
    ZU_WEX_BIND(c, zu_filechunck_readpackedstring);
    ZU_WEX_BIND(c, zu_filechunck_writepackedstring);
    ZU_WEX_BIND(c, zu_filechunck_update);
    ZU_WEX_BIND(c, zu_filechunck_close);
    ZU_WEX_BIND(c, zu_filechunck_getcurrentstart);
    ZU_WEX_BIND(c, zu_filechunck_getcurrentend);
    ZU_WEX_BIND(c, zu_filechunck_getsize);
    return 0;
}
