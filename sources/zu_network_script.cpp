// Velkoran Zu network wrapper: script bindings.
#include "zu_network.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// ---------------------------------------------------------------------------
// Script bindings. Handles are not checked: a null handle is a connection
// that is down. Buffers are: a null one is a script error.

namespace {

// Reports name this file.
constexpr char networkfile[] = __FILE__;

} // namespace

// The buffer an operation reads or writes: null is a script error. Typed
// reads write the value back into argument 1.
#define ZU_NETWORK_BINDCHECKED(c, operation, mask)                                                                     \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, networkfile, .handles = (mask))

int zu_network_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_network_ginstall", zu_network_ginstall, networkfile);
    ZU_WEX_BIND(c, zu_network_install);
    ZU_WEX_BIND(c, zu_network_uninstall);
    ZU_WEX_BIND(c, zu_network_isenabled);
    ZU_WEX_BIND(c, zu_network_serverconnect);
    ZU_WEX_BIND(c, zu_network_clientconnect);
    ZU_WEX_BIND(c, zu_network_disconnect);
    ZU_NETWORK_BINDCHECKED(c, zu_network_read, 0b10);
    ZU_NETWORK_BINDCHECKED(c, zu_network_write, 0b10);
    ZU_WEX_BIND(c, zu_network_getstatus);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readdata, 0b1000);
    ZU_NETWORK_BINDCHECKED(c, zu_network_writedata, 0b100);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readint8, 0);
    ZU_WEX_BIND(c, zu_network_writeint8);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readuint8, 0);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readint16, 0);
    ZU_WEX_BIND(c, zu_network_writeint16);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readuint16, 0);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readint, 0);
    ZU_WEX_BIND(c, zu_network_writeint);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readfloat, 0);
    ZU_WEX_BIND(c, zu_network_writefloat);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readlong, 0);
    ZU_WEX_BIND(c, zu_network_writelong);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readvoid, 0);
    ZU_WEX_BIND(c, zu_network_writevoid);
    ZU_NETWORK_BINDCHECKED(c, zu_network_readstring, 0b10);
    ZU_WEX_BIND(c, zu_network_writestring);
    return 0;
}
