// Velkoran Zu system services: script bindings.
#include "zu_sys.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings.

namespace {

// Reports name this file.
constexpr char sysfile[] = __FILE__;

// (data, length): byte order is the host's, so nothing is turned.
int zu_gsys_invertdata(void *, int) { return 0; }

// The script's class and line stand as the file and line of the report.
void zu_gsys_assert(const char *message)
{
    // A script passes only the message, so its place is looked up here: __FILE__ and __LINE__
    // would name this wrapper instead. The owner is built without arguments and has to outlive the
    // call below, which reads its file and line.
    zu_twexowner o;
    zu_sys_assert(message, o.file, o.line);
}

} // namespace

// Peek and poke report a null address and do nothing else.
#define ZU_SYS_BINDADDRESS(c, operation, ...)                                                                          \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, sysfile __VA_OPT__(, ) __VA_ARGS__)

// Adds the system services to class c, one name per statement. ZU_WEX_BIND takes the function
// alone; the AS forms take the script name as text, so a local wrapper can stand behind a public
// name. The result is a constant 0 and tells nothing about single bindings.
int zu_sys_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_sys_install);
    ZU_WEX_BIND(c, zu_sys_uninstall);
    // Scripts can run the installer themselves on a class they hold.
    ZU_WEX_BINDCHECKEDAS(c, "zu_sys_ginstall", zu_sys_ginstall, sysfile);
    ZU_WEX_BIND(c, zu_sys_getcommandline);
    ZU_WEX_BIND(c, zu_sys_setcommandline);
    ZU_WEX_BIND(c, zu_sys_forceinvertdata);
    // A script may still call this on its data, but the wrapper ignores both arguments, changes
    // nothing and answers 0.
    ZU_WEX_BINDAS(c, "zu_sys_invertdata", zu_gsys_invertdata);
    ZU_WEX_BIND(c, zu_sys_initrandom);
    ZU_WEX_BIND(c, zu_sys_getrandom);
    ZU_WEX_BIND(c, zu_sys_getsegmentrandom);
    ZU_WEX_BIND(c, zu_sys_forcetimer);
    ZU_WEX_BIND(c, zu_sys_gettimer);
    ZU_WEX_BIND(c, zu_sys_getcrc);
    ZU_WEX_BIND(c, zu_sys_getfiletmp);
    ZU_WEX_BINDCHECKEDAS(c, "zu_sys_getnametmp", zu_sys_getnametmp, sysfile);
    ZU_WEX_BIND(c, zu_sys_enablelog);
    ZU_WEX_BIND(c, zu_sys_disablelog);
    ZU_WEX_BIND(c, zu_sys_islogenabled);
    ZU_WEX_BIND(c, zu_sys_clearlog);
    // With no options the __VA_OPT__ comma drops out, so this becomes ZU_WEX_BINDCHECKEDAS((c),
    // "zu_sys_getint8", zu_sys_getint8, sysfile). The script name is the function's own name, so
    // renaming the function renames it for scripts too.
    ZU_SYS_BINDADDRESS(c, zu_sys_getint8);
    ZU_SYS_BINDADDRESS(c, zu_sys_setint8);
    ZU_SYS_BINDADDRESS(c, zu_sys_getuint8);
    ZU_SYS_BINDADDRESS(c, zu_sys_getint16);
    ZU_SYS_BINDADDRESS(c, zu_sys_setint16);
    ZU_SYS_BINDADDRESS(c, zu_sys_getuint16);
    ZU_SYS_BINDADDRESS(c, zu_sys_getint32);
    ZU_SYS_BINDADDRESS(c, zu_sys_setint32);
    ZU_SYS_BINDADDRESS(c, zu_sys_getuint32);
    // The option after the name is passed on behind sysfile and marks the result as a script long.
    ZU_SYS_BINDADDRESS(c, zu_sys_getint64, .kind = ZU_WEX_LONG);
    ZU_SYS_BINDADDRESS(c, zu_sys_setint64);
    ZU_SYS_BINDADDRESS(c, zu_sys_getuint64, .kind = ZU_WEX_LONG);
    ZU_SYS_BINDADDRESS(c, zu_sys_getfloat32);
    ZU_SYS_BINDADDRESS(c, zu_sys_setfloat32);
    ZU_SYS_BINDADDRESS(c, zu_sys_getfloat64);
    ZU_SYS_BINDADDRESS(c, zu_sys_setfloat64);
    ZU_SYS_BINDADDRESS(c, zu_sys_getint);
    ZU_SYS_BINDADDRESS(c, zu_sys_setint);
    ZU_SYS_BINDADDRESS(c, zu_sys_getfloat);
    ZU_SYS_BINDADDRESS(c, zu_sys_setfloat);
    // Takes the same long mark as the 64-bit getters; zu_sys_getint and zu_sys_getuint32 go
    // without it.
    ZU_SYS_BINDADDRESS(c, zu_sys_getlong, .kind = ZU_WEX_LONG);
    ZU_SYS_BINDADDRESS(c, zu_sys_setlong);
    ZU_SYS_BINDADDRESS(c, zu_sys_getvoid);
    ZU_SYS_BINDADDRESS(c, zu_sys_setvoid);
    // The plain form is used again from here: a first argument of 0 is an ordinary number in this
    // arithmetic, and a null check would refuse it.
    ZU_WEX_BIND(c, zu_sys_fixed16tofixed32);
    ZU_WEX_BIND(c, zu_sys_fixed32tofixed16);
    ZU_WEX_BIND(c, zu_sys_floattofixed16);
    ZU_WEX_BIND(c, zu_sys_fixed16tofloat);
    ZU_WEX_BIND(c, zu_sys_inttofixed16);
    ZU_WEX_BIND(c, zu_sys_fixed16toint);
    ZU_WEX_BIND(c, zu_sys_fixed16add);
    ZU_WEX_BIND(c, zu_sys_fixed16sub);
    ZU_WEX_BIND(c, zu_sys_fixed16mul);
    ZU_WEX_BIND(c, zu_sys_fixed16div);
    ZU_WEX_BIND(c, zu_sys_floattofixed32);
    ZU_WEX_BIND(c, zu_sys_fixed32tofloat);
    ZU_WEX_BIND(c, zu_sys_inttofixed32);
    ZU_WEX_BIND(c, zu_sys_fixed32toint);
    ZU_WEX_BIND(c, zu_sys_fixed32add);
    ZU_WEX_BIND(c, zu_sys_fixed32sub);
    ZU_WEX_BIND(c, zu_sys_fixed32mul);
    ZU_WEX_BIND(c, zu_sys_fixed32div);
    ZU_WEX_BIND(c, zu_sys_getaddress);
    ZU_WEX_BIND(c, zu_sys_fabsolute);
    ZU_WEX_BIND(c, zu_sys_iabsolute);
    ZU_WEX_BIND(c, zu_sys_getfield);
    ZU_WEX_BIND(c, zu_sys_setfield);
    ZU_WEX_BIND(c, zu_sys_getpack);
    ZU_WEX_BIND(c, zu_sys_setpack);
    ZU_WEX_BIND(c, zu_sys_getdebugmode);
    ZU_WEX_BIND(c, zu_sys_setdebugmode);
    // The wrapper takes one argument and fills in the file and line that the three-argument
    // zu_sys_assert needs.
    ZU_WEX_BINDAS(c, "zu_sys_assert", zu_gsys_assert);
    ZU_WEX_BIND(c, zu_sys_setprogressbar);
    ZU_WEX_BIND(c, zu_sys_launchprogressbar);
    return 0;
}
