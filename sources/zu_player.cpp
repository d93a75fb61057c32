// Velkoran Zu player controller: record, binding, keys and the frame's key
// flags. The states, messages and movement come later.
#include "zu_player.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_mem.h"

zu_tplayer *zu_player_new(void) { return static_cast<zu_tplayer *>(zu_mem_clearalloc((int)sizeof(zu_tplayer))); }

void zu_player_free(zu_tplayer *player)
{
    if (player == nullptr) return;
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(player->deleteparentclass));
    zu_taddr owner = player->parentclass;
    player->parentclass = 0;
    player->deleteparentclass = 0;
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
    zu_mem_dealloc(player);
}

void zu_player_setactor(zu_tplayer *player, zu_tactor *actor)
{
    if (player == nullptr || actor == nullptr || !actor->automat) return;
    zu_p32set(player->actor, actor);
    zu_p32set(actor->automat->player, player);
}

zu_tactor *zu_player_getactor(zu_tplayer *player) { return player == nullptr ? nullptr : player->actor.get(); }

int zu_player_getflag(zu_tplayer *player) { return player == nullptr ? 0 : player->flags; }

void zu_player_enable(zu_tplayer *player)
{
    if (player != nullptr) player->flags &= ~ZU_PLAYER_DISABLED;
}

void zu_player_disable(zu_tplayer *player)
{
    if (player != nullptr) player->flags |= ZU_PLAYER_DISABLED;
}

int zu_player_isenabled(zu_tplayer *player) { return player != nullptr && (player->flags & ZU_PLAYER_DISABLED) == 0; }

int zu_player_manage(zu_tplayer *player)
{
    if (player == nullptr || (player->flags & ZU_PLAYER_DISABLED)) return 0;
    player->flags = 0;
    if (player->keyup || player->keydown || player->keyleft || player->keyright) player->flags |= ZU_PLAYER_MOVE;
    if (player->keyrun) player->flags |= ZU_PLAYER_RUN;
    if (player->keycrawl) player->flags |= ZU_PLAYER_CRAWL;
    return 0;
}
