// Velkoran Zu network wrapper: script bindings.
#include "zu_network.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// ---------------------------------------------------------------------------
// Script bindings. Handles are not checked: a null handle is a connection
// that is down. Buffers are: a null one is a script error.

namespace {

bool missing(int index)
{
    void *p = nullptr;
    zu_wex_getargumentvoid(index, &p);
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

template <auto F, int I> int32_t needs(void) { return missing(I) ? 0 : zu_wex_wrap<F>(); }

int32_t zu_gnetwork_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_network_ginstall(static_cast<zu_twex *>(c));
}

struct readargs {
    void *handle = nullptr;
    int32_t block = 0;
    readargs()
    {
        zu_wex_getargumentvoid(0, &handle);
        zu_wex_getargumentint(2, &block);
    }
};

// Typed reads write the value back into argument 1.
template <int (*F)(void *, int *, int)> int32_t readint(void)
{
    readargs a;
    int value = 0;
    int r = F(a.handle, &value, a.block);
    zu_wex_setargumentint(1, value);
    return r;
}

int32_t zu_gnetwork_readfloat(void)
{
    readargs a;
    float value = 0.0f;
    int r = zu_network_readfloat(a.handle, &value, a.block);
    zu_wex_setargumentfloat(1, value);
    return r;
}

int32_t zu_gnetwork_readlong(void)
{
    readargs a;
    uint32_t value = 0;
    int r = zu_network_readlong(a.handle, &value, a.block);
    zu_wex_setargumentlong(1, (int32_t)value);
    return r;
}

int32_t zu_gnetwork_readvoid(void)
{
    readargs a;
    void *value = nullptr;
    int r = zu_network_readvoid(a.handle, &value, a.block);
    zu_wex_setargumentvoid(1, value);
    return r;
}

} // namespace

int zu_network_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_network_ginstall", zu_gnetwork_ginstall);
    ZU_WEX_BIND(c, zu_network_install);
    ZU_WEX_BIND(c, zu_network_uninstall);
    ZU_WEX_BIND(c, zu_network_isenabled);
    ZU_WEX_BIND(c, zu_network_serverconnect);
    ZU_WEX_BIND(c, zu_network_clientconnect);
    ZU_WEX_BIND(c, zu_network_disconnect);
    zu_wex_registerintfunction(c, "zu_network_read", needs<zu_network_read, 1>);
    zu_wex_registerintfunction(c, "zu_network_write", needs<zu_network_write, 1>);
    ZU_WEX_BIND(c, zu_network_getstatus);
    zu_wex_registerintfunction(c, "zu_network_readdata", needs<zu_network_readdata, 3>);
    zu_wex_registerintfunction(c, "zu_network_writedata", needs<zu_network_writedata, 2>);
    zu_wex_registerintfunction(c, "zu_network_readint8", readint<zu_network_readint8>);
    ZU_WEX_BIND(c, zu_network_writeint8);
    zu_wex_registerintfunction(c, "zu_network_readuint8", readint<zu_network_readuint8>);
    zu_wex_registerintfunction(c, "zu_network_readint16", readint<zu_network_readint16>);
    ZU_WEX_BIND(c, zu_network_writeint16);
    zu_wex_registerintfunction(c, "zu_network_readuint16", readint<zu_network_readuint16>);
    zu_wex_registerintfunction(c, "zu_network_readint", readint<zu_network_readint>);
    ZU_WEX_BIND(c, zu_network_writeint);
    zu_wex_registerintfunction(c, "zu_network_readfloat", zu_gnetwork_readfloat);
    ZU_WEX_BIND(c, zu_network_writefloat);
    zu_wex_registerintfunction(c, "zu_network_readlong", zu_gnetwork_readlong);
    ZU_WEX_BIND(c, zu_network_writelong);
    zu_wex_registerintfunction(c, "zu_network_readvoid", zu_gnetwork_readvoid);
    ZU_WEX_BIND(c, zu_network_writevoid);
    zu_wex_registerintfunction(c, "zu_network_readstring", needs<zu_network_readstring, 1>);
    ZU_WEX_BIND(c, zu_network_writestring);
    return 0;
}
