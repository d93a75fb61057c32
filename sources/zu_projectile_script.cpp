// Velkoran Zu projectiles: the size of a class's variables, which only the
// script machine knows, and the script bindings. Deleting a null
// projectile is reported as a script error with this module's file.
#include "zu_projectile.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char projectilefile[] = "sources/zu_projectile";

} // namespace

int zu_projectile_getclonedsize(zu_twex *wexclass)
{
    return wexclass == nullptr ? 0 : zu_wex_getsizeclonedvar(wexclass);
}

int zu_projectile_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_projectile_ginstall);
    ZU_WEX_BIND(c, zu_projectile_create);
    ZU_WEX_BINDCHECKEDAS(c, "zu_projectile_delete", zu_projectile_delete, projectilefile);
    return 0;
}
