// Velkoran Zu frame profiler: script bindings.
#include "zu_profile.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

int32_t arg(int i)
{
    int32_t v = 0;
    zu_wex_getargumentint(i, &v);
    return v;
}

int32_t zu_gprofile_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_profile_ginstall(static_cast<zu_twex *>(c));
}

#define ZU_PROFILE_VOIDWRAPPER(op, call)                                                                               \
    int32_t zu_gprofile_##op(void)                                                                                     \
    {                                                                                                                  \
        call;                                                                                                          \
        return 0;                                                                                                      \
    }

ZU_PROFILE_VOIDWRAPPER(install, zu_profile_install())
ZU_PROFILE_VOIDWRAPPER(uninstall, zu_profile_uninstall())
ZU_PROFILE_VOIDWRAPPER(clear, zu_profile_clear())
ZU_PROFILE_VOIDWRAPPER(beginelementtime, zu_profile_beginelementtime(arg(0)))
ZU_PROFILE_VOIDWRAPPER(endelementtime, zu_profile_endelementtime(arg(0)))
ZU_PROFILE_VOIDWRAPPER(addelementcount, zu_profile_addelementcount(arg(0), arg(1)))
ZU_PROFILE_VOIDWRAPPER(setelementcount, zu_profile_setelementcount(arg(0), arg(1)))
ZU_PROFILE_VOIDWRAPPER(display2d, zu_profile_display2d())
ZU_PROFILE_VOIDWRAPPER(fastdisplay3d, zu_profile_fastdisplay3d())
ZU_PROFILE_VOIDWRAPPER(display3d, zu_profile_display3d())
ZU_PROFILE_VOIDWRAPPER(enable, zu_profile_enable())
ZU_PROFILE_VOIDWRAPPER(disable, zu_profile_disable())
ZU_PROFILE_VOIDWRAPPER(lock, zu_profile_lock())
ZU_PROFILE_VOIDWRAPPER(unlock, zu_profile_unlock())

int32_t zu_gprofile_getnbelement(void) { return zu_profile_getnbelement(); }
int32_t zu_gprofile_insertelement(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    zu_profile_insertelement(name, arg(1));
    return 0;
}
int32_t zu_gprofile_getelementname(void) { return (int32_t)zu_addr32(zu_profile_getelementname(arg(0))); }
int32_t zu_gprofile_getnamedelement(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return zu_profile_getnamedelement(name);
}
int32_t zu_gprofile_getelementtype(void) { return zu_profile_getelementtype(arg(0)); }
int32_t zu_gprofile_getelementvalue(void) { return zu_profile_getelementvalue(arg(0)); }
int32_t zu_gprofile_setelementstring(void)
{
    tstr text;
    zu_wex_getargumentstring(1, text);
    zu_profile_setelementstring(arg(0), text);
    return 0;
}
int32_t zu_gprofile_generatedisplaystring(void)
{
    void *out = nullptr;
    zu_wex_getargumentvoid(1, &out);
    zu_profile_generatedisplaystring(arg(0), static_cast<char *>(out));
    return 0;
}
int32_t zu_gprofile_isenabled(void) { return zu_profile_isenabled(); }

} // namespace

int zu_profile_ginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_profile_ginstall", zu_gprofile_ginstall);
    zu_wex_registerintfunction(wexclass, "zu_profile_install", zu_gprofile_install);
    zu_wex_registerintfunction(wexclass, "zu_profile_uninstall", zu_gprofile_uninstall);
    zu_wex_registerintfunction(wexclass, "zu_profile_clear", zu_gprofile_clear);
    zu_wex_registerintfunction(wexclass, "zu_profile_getnbelement", zu_gprofile_getnbelement);
    zu_wex_registerintfunction(wexclass, "zu_profile_insertelement", zu_gprofile_insertelement);
    zu_wex_registervoidfunction(wexclass, "zu_profile_getelementname", zu_gprofile_getelementname);
    zu_wex_registerintfunction(wexclass, "zu_profile_getnamedelement", zu_gprofile_getnamedelement);
    zu_wex_registerintfunction(wexclass, "zu_profile_getelementtype", zu_gprofile_getelementtype);
    zu_wex_registerintfunction(wexclass, "zu_profile_getelementvalue", zu_gprofile_getelementvalue);
    zu_wex_registerintfunction(wexclass, "zu_profile_beginelementtime", zu_gprofile_beginelementtime);
    zu_wex_registerintfunction(wexclass, "zu_profile_endelementtime", zu_gprofile_endelementtime);
    zu_wex_registerintfunction(wexclass, "zu_profile_addelementcount", zu_gprofile_addelementcount);
    zu_wex_registerintfunction(wexclass, "zu_profile_setelementcount", zu_gprofile_setelementcount);
    zu_wex_registerintfunction(wexclass, "zu_profile_setelementstring", zu_gprofile_setelementstring);
    zu_wex_registerintfunction(wexclass, "zu_profile_generatedisplaystring", zu_gprofile_generatedisplaystring);
    zu_wex_registerintfunction(wexclass, "zu_profile_display2d", zu_gprofile_display2d);
    zu_wex_registerintfunction(wexclass, "zu_profile_fastdisplay3d", zu_gprofile_fastdisplay3d);
    zu_wex_registerintfunction(wexclass, "zu_profile_display3d", zu_gprofile_display3d);
    zu_wex_registerintfunction(wexclass, "zu_profile_enable", zu_gprofile_enable);
    zu_wex_registerintfunction(wexclass, "zu_profile_disable", zu_gprofile_disable);
    zu_wex_registerintfunction(wexclass, "zu_profile_isenabled", zu_gprofile_isenabled);
    zu_wex_registerintfunction(wexclass, "zu_profile_lock", zu_gprofile_lock);
    zu_wex_registerintfunction(wexclass, "zu_profile_unlock", zu_gprofile_unlock);
    return 0;
}
