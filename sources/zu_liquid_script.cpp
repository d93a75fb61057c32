// Velkoran Zu liquids: script bindings. A null liquid is a script error
// for every operation but zu_liquid_new.
#include "zu_liquid.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this module.
constexpr char liquidfile[] = "sources/zu_liquid";

// Makes the liquid operations callable from scripts by binding each to the class passed to
// zu_liquid_ginstall. The macro turns the operation's own identifier into its script name, so the
// two cannot drift apart, and adds the module name for error reports. An operation without a line
// in the list is not bound here, as with zu_liquid_getnode and zu_liquid_getstep.
#define ZU_LIQUID_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, liquidfile, __VA_ARGS__)

} // namespace

int zu_liquid_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // This and zu_liquid_new take no liquid, so there is none to check and they use the plain
    // binding.
    ZU_WEX_BIND(c, zu_liquid_ginstall);
    ZU_WEX_BIND(c, zu_liquid_new);
    ZU_LIQUID_BIND(c, zu_liquid_free);
    ZU_LIQUID_BIND(c, zu_liquid_getparentclass);
    ZU_LIQUID_BIND(c, zu_liquid_setparentclass);
    ZU_LIQUID_BIND(c, zu_liquid_setsubdiv);
    ZU_LIQUID_BIND(c, zu_liquid_getsubdiv);
    ZU_LIQUID_BIND(c, zu_liquid_getpos);
    ZU_LIQUID_BIND(c, zu_liquid_setpos);
    ZU_LIQUID_BIND(c, zu_liquid_getsize);
    ZU_LIQUID_BIND(c, zu_liquid_setsize);
    ZU_LIQUID_BIND(c, zu_liquid_getdiffusecolor);
    ZU_LIQUID_BIND(c, zu_liquid_setdiffusecolor);
    // Materials come back to scripts as int words.
    ZU_LIQUID_BIND(c, zu_liquid_getdiffusematerial, .kind = ZU_WEX_INT);
    ZU_LIQUID_BIND(c, zu_liquid_setdiffusematerial);
    ZU_LIQUID_BIND(c, zu_liquid_getspecularcolor);
    ZU_LIQUID_BIND(c, zu_liquid_setspecularcolor);
    // Needs the same int kind as the diffuse getter, as it returns a material too.
    ZU_LIQUID_BIND(c, zu_liquid_getspecularmaterial, .kind = ZU_WEX_INT);
    ZU_LIQUID_BIND(c, zu_liquid_setspecularmaterial);
    ZU_LIQUID_BIND(c, zu_liquid_getwavesize);
    ZU_LIQUID_BIND(c, zu_liquid_setwavessize);
    ZU_LIQUID_BIND(c, zu_liquid_getscroll);
    ZU_LIQUID_BIND(c, zu_liquid_setscroll);
    ZU_LIQUID_BIND(c, zu_liquid_manage);
    ZU_LIQUID_BIND(c, zu_liquid_display);
    return 0;
}
