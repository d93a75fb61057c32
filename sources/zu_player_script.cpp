// Velkoran Zu player controller: script bindings. A null player is reported
// as a script error with this module's file and the binding's line; the
// frame and the message loop are the level's, not the scripts'.
#include "zu_player.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

constexpr char playerfile[] = "sources/zu_player";

// The player (argument 0) is checked unless the check says otherwise.
#define ZU_PLAYER_BIND(c, operation, ...)                                                                              \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, playerfile __VA_OPT__(, ) __VA_ARGS__)

} // namespace

int zu_player_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_player_ginstall);
    ZU_PLAYER_BIND(c, zu_player_getparentclass);
    ZU_PLAYER_BIND(c, zu_player_setparentclass);
    ZU_WEX_BIND(c, zu_player_new);
    ZU_PLAYER_BIND(c, zu_player_free);
    ZU_PLAYER_BIND(c, zu_player_getactor);
    ZU_PLAYER_BIND(c, zu_player_setactor);
    ZU_PLAYER_BIND(c, zu_player_getflag);
    ZU_PLAYER_BIND(c, zu_player_getstate);
    ZU_PLAYER_BIND(c, zu_player_setstate);
    ZU_PLAYER_BIND(c, zu_player_enable);
    ZU_PLAYER_BIND(c, zu_player_disable);
    ZU_WEX_BIND(c, zu_player_isenabled);
    ZU_PLAYER_BIND(c, zu_player_setheadangxlimit);
#define ZU_PLAYER_BINDKEY(name)                                                                                        \
    ZU_PLAYER_BIND(c, zu_player_getkey##name);                                                                         \
    ZU_PLAYER_BIND(c, zu_player_setkey##name);
    ZU_PLAYER_KEYS(ZU_PLAYER_BINDKEY)
#undef ZU_PLAYER_BINDKEY
    ZU_PLAYER_BIND(c, zu_player_ressurect);
    return 0;
}
