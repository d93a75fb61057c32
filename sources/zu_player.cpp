// Velkoran Zu player controller: record, tables, keys, the frame and the
// message loop.
#include "zu_player.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_eng3d.h"
#include "zu_mem.h"
#include "zu_sys.h"

// Each call of the frame turns the key words into flags, settles the player on its floor or lets
// it fall, then runs either a message that holds the player or the handler of its state. The
// handlers leave speed targets, angles and the next group in the automat; the frame then
// integrates the inertia, moves the actor, tests its collision and applies the angles. A player
// reaches its automat through its actor, so nothing moves until zu_player_setactor has linked
// them. The dispatch tables in this global are filled by zu_player_new, which must therefore come
// before any frame.
tglobalplayer ptr_tglobalplayer = {};

namespace {

zu_tautomat *automatof(zu_tplayer *player)
{
    zu_tactor *actor = player->actor.get();
    return actor == nullptr ? nullptr : actor->automat.get();
}

// The order of the first list must match the state enum and that of the second the automat's
// message types, since both numbers index the tables directly. A null message entry is handled by
// the loop, but the frame calls a state entry without a null test. Running this again for each new
// player writes the same values.
void writetables()
{
    static const zu_tplayerstate states[ZU_PLAYER_NBSTATE] = {
        zu_player_managestandard, zu_player_managejumpstart, zu_player_managejump,  zu_player_managejumpend,
        zu_player_managefight,    zu_player_managehit,       zu_player_managedeath, zu_player_managedead,
    };
    // Slot 8 (follow a path) has none: a player does not walk routes.
    static const zu_tplayermessage messages[ZU_PLAYER_NBMESSAGE] = {
        zu_player_managemessagedisable,      zu_automat_managemessagesleep,       zu_automat_managemessagewait,
        zu_automat_managemessageanim,        zu_player_managemessagekilllife,     zu_automat_managemessagesettarget,
        zu_automat_managemessagemovetoactor, zu_automat_managemessagemovetopos,   nullptr,
        zu_automat_managemessageturntoang,   zu_automat_managemessageturntoactor, zu_automat_managemessagefire,
    };
    for (int i = 0; i < ZU_PLAYER_NBSTATE; i++)
        ptr_tglobalplayer.statetable[i] = states[i];
    for (int i = 0; i < ZU_PLAYER_NBMESSAGE; i++)
        ptr_tglobalplayer.messagetable[i] = messages[i];
}

} // namespace

// Record ------------------------------------------------------------------------------

zu_tplayer *zu_player_new(void)
{
    writetables();
    // Zeroed head limits are not neutral: with an upper limit of 0 the head cannot tilt into the
    // lower half of the circle, while angles above 4096 pass, until zu_player_setheadangxlimit is
    // called.
    return static_cast<zu_tplayer *>(zu_mem_clearalloc((int)sizeof(zu_tplayer)));
}

void zu_player_free(zu_tplayer *player)
{
    if (player == nullptr) return;
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(player->deleteparentclass));
    zu_taddr owner = player->parentclass;
    // Both fields are cleared before the callback runs, so code reached from it reads no owner
    // from this record.
    player->parentclass = 0;
    player->deleteparentclass = 0;
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
    // The automat would otherwise free, or the level manage, a dead record.
    zu_tautomat *automat = automatof(player);
    if (automat != nullptr && automat->player.get() == player) automat->player = {};
    // The message loop leaves this pointer set when it returns, so it can still name the record
    // long after its last message, and currentplayer would read freed memory through it.
    if (ptr_tglobalplayer.player == player) ptr_tglobalplayer.player = nullptr;
    zu_mem_dealloc(player);
}

int zu_player_setactor(zu_tplayer *player, zu_tactor *actor)
{
    if (player == nullptr || actor == nullptr || !actor->automat) return 0;
    // Only one automat may own the player: the one it drove lets go.
    zu_tautomat *before = automatof(player);
    if (before != nullptr && before != actor->automat.get() && before->player.get() == player) before->player = {};
    zu_p32set(player->actor, actor);
    zu_p32set(actor->automat->player, player);
    return 0;
}

zu_tactor *zu_player_getactor(zu_tplayer *player) { return player == nullptr ? nullptr : player->actor.get(); }

int zu_player_getflag(zu_tplayer *player) { return player == nullptr ? 0 : player->flags; }

void *zu_player_getparentclass(zu_tplayer *player)
{
    return player == nullptr ? nullptr : zu_ptr<void>(player->parentclass);
}

int zu_player_setparentclass(zu_tplayer *player, void *object, zu_tdeleteparentclass callback)
{
    if (player == nullptr) return 0;
    player->parentclass = zu_addr32(object);
    player->deleteparentclass = zu_addr32(reinterpret_cast<void *>(callback));
    return 0;
}

int zu_player_getstate(zu_tplayer *player) { return player == nullptr ? 0 : player->state; }

// The number is stored unchecked. It does not revive a player: while life is 0 or less, the next
// frame turns anything but ZU_PLAYER_DEAD into ZU_PLAYER_DEATH.
int zu_player_setstate(zu_tplayer *player, int state)
{
    if (player != nullptr) player->state = state;
    return 0;
}

int zu_player_enable(zu_tplayer *player)
{
    if (player != nullptr) player->flags &= ~ZU_PLAYER_DISABLED;
    return 0;
}

int zu_player_disable(zu_tplayer *player)
{
    if (player != nullptr) player->flags |= ZU_PLAYER_DISABLED;
    return 0;
}

int zu_player_isenabled(zu_tplayer *player) { return player != nullptr && (player->flags & ZU_PLAYER_DISABLED) == 0; }

int zu_player_setheadangxlimit(zu_tplayer *player, int lower, int upper)
{
    if (player == nullptr) return 0;
    // The mask wraps negative angles as well: a lower limit of -1024 is stored as 7168, and an
    // upper one of 1024 stays as it is.
    player->headangxlimit[0] = lower & 8191;
    player->headangxlimit[1] = upper & 8191;
    return 0;
}

// Life must be above zero, or the next frame sends the player straight back to the death state. A
// disabled player stays disabled.
int zu_player_ressurect(zu_tplayer *player, float life)
{
    if (player == nullptr) return 0;
    zu_tautomat *automat = automatof(player);
    if (automat == nullptr) return 0;
    automat->life = life;
    player->state = ZU_PLAYER_STANDARD;
    return 0;
}

// The name is pasted into both functions and the field, so "up" needs a keyup in the record. The
// controller does not reset a key: it counts as held until the script writes 0.
#define ZU_PLAYER_DEFINEKEY(name)                                                                                      \
    int zu_player_getkey##name(zu_tplayer *player) { return player == nullptr ? 0 : player->key##name; }               \
    int zu_player_setkey##name(zu_tplayer *player, int value)                                                          \
    {                                                                                                                  \
        if (player != nullptr) player->key##name = value;                                                              \
        return 0;                                                                                                      \
    }
ZU_PLAYER_KEYS(ZU_PLAYER_DEFINEKEY)
#undef ZU_PLAYER_DEFINEKEY

// Frame -------------------------------------------------------------------------------------

int zu_player_manage(zu_tplayer *player)
{
    if (player == nullptr || (player->flags & ZU_PLAYER_DISABLED)) return 0;
    zu_tactor *actor = player->actor.get();
    zu_tautomat *a = automatof(player);
    // The frame reads the automat throughout: without one there is nothing
    // to drive.
    if (a == nullptr) return 0;
    const int t = zu_sys_gettimer();

    // The whole word can be cleared because the guard above has already returned for a disabled
    // player. ZU_PLAYER_JUMPED goes too, so the jump handlers set it again each frame.
    player->flags = 0;
    if (player->keyup || player->keydown || player->keyleft || player->keyright) player->flags |= ZU_PLAYER_MOVE;
    if (player->keyrun) player->flags |= ZU_PLAYER_RUN;
    if (player->keycrawl) player->flags |= ZU_PLAYER_CRAWL;

    // Floor contact: a living player more than the test's height above its
    // floor starts to fall; one closer stands on it.
    const float floory = actor->colpos[1];
    if (a->life > 0.0f) {
        // The two jump states set the height themselves; snapping them to the floor here would
        // cancel a jump as it leaves the ground. Heights grow downward: with a floor of 0 and a
        // colposition of -80, a player at -100 starts to fall and one at -50 is put on the floor.
        if (player->state != ZU_PLAYER_JUMPSTART && player->state != ZU_PLAYER_JUMP) {
            if (actor->pos[1] < floory + a->colposition) {
                player->state = ZU_PLAYER_JUMP;
                a->jumptime = 0;
                a->jumpstart = actor->pos[1];
                a->jumpspeed = 0.0f;
            } else
                zu_actor_setpos(actor, actor->pos[0], floory, actor->pos[2]);
        }
    } else {
        zu_actor_setpos(actor, actor->pos[0], floory, actor->pos[2]);
        // ZU_PLAYER_DEAD is left alone so that a finished death does not start over on every
        // frame.
        if (player->state != ZU_PLAYER_DEAD) player->state = ZU_PLAYER_DEATH;
    }

    if (zu_player_managemessage(player) == 1) {
        zu_automat_updategroupanim(a);
        zu_automat_updategroupanim(a);
    } else {
        // A state a script set outside the table has no handler: the
        // player stands in it until the script sets another.
        if (player->state >= 0 && player->state < ZU_PLAYER_NBSTATE)
            ptr_tglobalplayer.statetable[player->state](player);
        zu_automat_updategroupanim(a);
    }

    // Inertia once per millisecond toward the state's targets.
    float sumx = 0.0f, sumz = 0.0f;
    // The inertia closes one hundredth of the gap to its target each millisecond: from 0 toward 2
    // it goes to 0.02, then 0.0398. The sums are the distance covered, so a long frame moves about
    // as far as several short ones of the same total time.
    for (int i = 0; i < t; i++) {
        a->inertiax = a->inertiax * 99.0f / 100.0f + a->inertiatargetx * 0.01f;
        a->inertiaz = a->inertiaz * 99.0f / 100.0f + a->inertiatargetz * 0.01f;
        sumx += a->inertiax;
        sumz += a->inertiaz;
    }
    // Decay alone would take very long to reach zero, and the standard state compares the inertia
    // with exactly 0 before it shows a turn on the spot.
    if (a->inertiax > -0.001f && a->inertiax < 0.001f) a->inertiax = 0.0f;
    if (a->inertiaz > -0.001f && a->inertiaz < 0.001f) a->inertiaz = 0.0f;
    const float ft = t > 0 ? (float)t : 0.0f;
    zu_actor_move(actor, sumx + ft * a->directspeedx, 0.0f, sumz + ft * a->directspeedz);
    // The test follows the move, so the floor and the normal belong to the new place. The normal
    // is used just below, the floor by the next frame's contact check.
    zu_actor_testcol2d(actor, actor->colid, a->colposition, a->colcylinder, a->colsphere);

    if (a->flag & (ZU_AUTOMAT_PERPENDICULARX | ZU_AUTOMAT_PERPENDICULARZ)) {
        int32_t ax = 0, az = 0;
        zu_eng3d_normaltoangle(actor->colnorm[0], actor->colnorm[1], actor->colnorm[2], &ax, a->angy, &az);
        a->angx = (a->flag & ZU_AUTOMAT_PERPENDICULARX) != 0 ? ax : 0;
        a->angz = (a->flag & ZU_AUTOMAT_PERPENDICULARZ) != 0 ? az : 0;
    }
    zu_actor_setang(actor, a->angx, a->angy, a->angz);
    return 0;
}

int zu_player_managemessage(zu_tplayer *player)
{
    if (player == nullptr) return 0;
    zu_tautomat *a = automatof(player);
    if (a == nullptr) return 0;
    zu_tactor *actor = player->actor.get();
    // The handlers receive just the automat, so the player's own ones find their record through
    // this pointer.
    ptr_tglobalplayer.player = player;
    const int automatid = ptr_tglobalautomat.messageid;
    for (;;) {
        int type = 0, priority = 0, id = -1;
        zu_tbasemessage *message = zu_actor_getnextmessage(actor, &type, &priority, &id);
        // A message under another id ends the turn and stays in the queue.
        if (message == nullptr || id != automatid) return 0;
        zu_tplayermessage handler =
            type >= 0 && type < ZU_PLAYER_NBMESSAGE ? ptr_tglobalplayer.messagetable[type] : nullptr;
        // A dead player drops all but the urgent messages, and nobody
        // answers a type without a handler: either would block the queue
        // for good if it stayed.
        if ((a->life <= 0.0f && priority != 0) || handler == nullptr) {
            zu_actor_popmessage(actor, automatid);
            continue;
        }
        // With three messages queued, a handler that pops its own leaves two and the loop takes
        // the next. If three remain, the turn ends and the message is met again next frame.
        int before = zu_actor_getnbmessage(actor);
        if (handler(a, message) != 0) return 1;
        // A handler that finished but left its message would meet it again
        // on every turn.
        if (zu_actor_getnbmessage(actor) >= before) return 0;
    }
}
