// Velkoran Zu system services: script bindings.
#include "zu_sys.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings.

namespace {

// Peek and poke wrappers report a null address and do nothing else.
bool nulladdress(int index)
{
    void *p = nullptr;
    zu_wex_getargumentvoid(index, &p);
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

template <auto F> int32_t checked(void) { return nulladdress(0) ? 0 : zu_wex_wrap<F>(); }
template <auto F> float checkedfloat(void) { return nulladdress(0) ? 0.0f : zu_wex_wrapfloat<F>(); }

int32_t zu_gsys_ginstall(void) { return checked<zu_sys_ginstall>(); }

int32_t zu_gsys_getnametmp(void) { return checked<zu_sys_getnametmp>(); }

int32_t zu_gsys_invertdata(void)
{
    int32_t length;
    void *data;
    zu_wex_getargumentvoid(0, &data);
    zu_wex_getargumentint(1, &length);
    return 0;
}

int32_t zu_gsys_assert(void)
{
    tstr message, file = "";
    int line = 0;
    zu_wex_getargumentstring(0, message);
    zu_wex_getscriptowner(file, &line);
    zu_sys_assert(message, file, line);
    return 0;
}

} // namespace

int zu_sys_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_sys_install);
    ZU_WEX_BIND(c, zu_sys_uninstall);
    zu_wex_registerintfunction(c, "zu_sys_ginstall", zu_gsys_ginstall);
    ZU_WEX_BIND(c, zu_sys_getcommandline);
    ZU_WEX_BIND(c, zu_sys_setcommandline);
    ZU_WEX_BIND(c, zu_sys_forceinvertdata);
    zu_wex_registerintfunction(c, "zu_sys_invertdata", zu_gsys_invertdata);
    ZU_WEX_BIND(c, zu_sys_initrandom);
    ZU_WEX_BIND(c, zu_sys_getrandom);
    ZU_WEX_BIND(c, zu_sys_getsegmentrandom);
    ZU_WEX_BIND(c, zu_sys_forcetimer);
    ZU_WEX_BIND(c, zu_sys_gettimer);
    ZU_WEX_BIND(c, zu_sys_getcrc);
    ZU_WEX_BIND(c, zu_sys_getfiletmp);
    zu_wex_registerintfunction(c, "zu_sys_getnametmp", zu_gsys_getnametmp);
    ZU_WEX_BIND(c, zu_sys_enablelog);
    ZU_WEX_BIND(c, zu_sys_disablelog);
    ZU_WEX_BIND(c, zu_sys_islogenabled);
    ZU_WEX_BIND(c, zu_sys_clearlog);
    zu_wex_registerintfunction(c, "zu_sys_getint8", checked<zu_sys_getint8>);
    zu_wex_registerintfunction(c, "zu_sys_setint8", checked<zu_sys_setint8>);
    zu_wex_registerintfunction(c, "zu_sys_getuint8", checked<zu_sys_getuint8>);
    zu_wex_registerintfunction(c, "zu_sys_getint16", checked<zu_sys_getint16>);
    zu_wex_registerintfunction(c, "zu_sys_setint16", checked<zu_sys_setint16>);
    zu_wex_registerintfunction(c, "zu_sys_getuint16", checked<zu_sys_getuint16>);
    zu_wex_registerintfunction(c, "zu_sys_getint32", checked<zu_sys_getint32>);
    zu_wex_registerintfunction(c, "zu_sys_setint32", checked<zu_sys_setint32>);
    zu_wex_registerintfunction(c, "zu_sys_getuint32", checked<zu_sys_getuint32>);
    zu_wex_registerlongfunction(c, "zu_sys_getint64", checked<zu_sys_getint64>);
    zu_wex_registerintfunction(c, "zu_sys_setint64", checked<zu_sys_setint64>);
    zu_wex_registerlongfunction(c, "zu_sys_getuint64", checked<zu_sys_getuint64>);
    zu_wex_registerfloatfunction(c, "zu_sys_getfloat32", checkedfloat<zu_sys_getfloat32>);
    zu_wex_registerintfunction(c, "zu_sys_setfloat32", checked<zu_sys_setfloat32>);
    zu_wex_registerfloatfunction(c, "zu_sys_getfloat64", checkedfloat<zu_sys_getfloat64>);
    zu_wex_registerintfunction(c, "zu_sys_setfloat64", checked<zu_sys_setfloat64>);
    zu_wex_registerintfunction(c, "zu_sys_getint", checked<zu_sys_getint>);
    zu_wex_registerintfunction(c, "zu_sys_setint", checked<zu_sys_setint>);
    zu_wex_registerfloatfunction(c, "zu_sys_getfloat", checkedfloat<zu_sys_getfloat>);
    zu_wex_registerintfunction(c, "zu_sys_setfloat", checked<zu_sys_setfloat>);
    zu_wex_registerlongfunction(c, "zu_sys_getlong", checked<zu_sys_getlong>);
    zu_wex_registerintfunction(c, "zu_sys_setlong", checked<zu_sys_setlong>);
    zu_wex_registervoidfunction(c, "zu_sys_getvoid", checked<zu_sys_getvoid>);
    zu_wex_registerintfunction(c, "zu_sys_setvoid", checked<zu_sys_setvoid>);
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
    zu_wex_registerintfunction(c, "zu_sys_assert", zu_gsys_assert);
    ZU_WEX_BIND(c, zu_sys_setprogressbar);
    ZU_WEX_BIND(c, zu_sys_launchprogressbar);
    return 0;
}
