// Velkoran Zu automats: messages, targets, life, fight and fire. Scripts
// (and other automats) steer an automat by queueing messages on its actor
// under the automat message id; each type has a handler that either
// finishes (removes its message, 0) or holds the automat for the frame.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_player.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

int frametime() { return zu_sys_gettimer(); }

bool alive(const zu_tautomat *a) { return a->life > 0.0f; }

int turnstep(float speed) { return zu_ftoi(speed * (float)frametime()); }

zu_tactor *targetactor(zu_tautomat *a)
{
    zu_tautomat *target = a->target.get();
    return target == nullptr ? nullptr : target->actor.get();
}

bool running(const zu_tautomat *a) { return a->distancetarget3d >= a->runlimit; }

// Removes the message being handled (the oldest with the automat id).
void pop(zu_tautomat *a) { zu_actor_popmessage(a->actor.get(), ptr_tglobalautomat.messageid); }

// A message that ends hands the automat back to waiting.
int finish(zu_tautomat *a)
{
    pop(a);
    a->state = ZU_AUTOMAT_WAIT;
    return 0;
}

// A group given in a message, or the automat's own choice for -1.
int groupor(int group, int fallback) { return group == -1 ? fallback : group; }

// Distances and angles from the actor to its target's; the deltas are
// kept absolute.
void targetgeometry(zu_tautomat *a)
{
    zu_tactor *actor = a->actor.get(), *other = targetactor(a);
    if (actor == nullptr || other == nullptr) return;
    a->distancetarget2d = zu_actor_getactordistance2d(actor, other);
    a->distancetarget3d = zu_actor_getactordistance3d(actor, other);
    int ax = 0, dax = 0, ay = 0, day = 0;
    zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day);
    a->targetangx = ax;
    a->targetdeltaangx = dax < 0 ? -dax : dax;
    a->targetangy = ay;
    a->targetdeltaangy = day < 0 ? -day : day;
}

// Whether b is a foe the automat would take by sight, leaving the sight
// itself aside: a living automat of a family the automat's attacks on
// sight, in a sector linked to the automat's.
bool isfoe(zu_tautomat *a, zu_tactor *actor, zu_tworld3d *world, zu_tactor *other)
{
    zu_tautomat *b = other->automat.get();
    if (other == actor || b == nullptr || !alive(b)) return false;
    if ((zu_automat_getfamilyflag(a->family, b->family) & 2) == 0) return false;
    return zu_world3d_issectorlinked(world, actor->sector, other->sector) != 0;
}

// Whether the automat sees the actor of foe b.
bool seesfoe(zu_tautomat *a, zu_tactor *actor, zu_tactor *other)
{
    zu_tautomat *b = other->automat.get();
    return zu_actor_checkactorvisible(actor, other, a->distancetargetdetectmin, a->distancetargetdetectmax,
                                      (float)a->visionanglemax, a->headheight, b->headheight, a->visibilityradius,
                                      actor->colid, 3) == 1;
}

// The first foe of the level, in actor order, that the automat sees. The
// level's actor index narrows the walk to the actors that could be seen at
// all; when it cannot answer, every actor is visited.
zu_tautomat *searchtarget(zu_tautomat *a, zu_tbase *base)
{
    zu_tactor *actor = a->actor.get();
    zu_tworld3d *world = base->world.get();
    auto visit = [&](int i) -> zu_tautomat * {
        zu_tactor *other = base->actor[i].get();
        if (other == nullptr || !isfoe(a, actor, world, other) || !seesfoe(a, actor, other)) return nullptr;
        return other->automat.get();
    };
    // Nothing is seen beyond the larger of the two detect distances (either
    // may be given negative: they are compared squared), and the distance
    // in x and z alone is never larger than the one that counts height.
    float reach = std::max(std::fabs(a->distancetargetdetectmin), std::fabs(a->distancetargetdetectmax));
    constexpr int most = 256;
    int32_t near[most];
    int n = zu_base_gatheractors(base, actor->pos[0], actor->pos[2], actor->pos[0], actor->pos[2], reach, -1, near,
                                 most);
    if (n >= 0) {
        for (int k = 0; k < n; k++)
            if (near[k] < base->nbactor)
                if (zu_tautomat *b = visit(near[k])) return b;
        return nullptr;
    }
    for (int i = 0; i < base->nbactor; i++)
        if (zu_tautomat *b = visit(i)) return b;
    return nullptr;
}

// The strike back of a hurt automat at its attacker.
void strikeback(zu_tautomat *a, zu_tautomat *attacker, float amount)
{
    if (attacker == nullptr || ptr_tglobalautomat.nbfamily <= 0) return;
    if ((zu_automat_getfamilyflag(a->family, attacker->family) & 1) == 0) return;
    zu_tactor *mine = a->actor.get(), *theirs = attacker->actor.get();
    // Kin of one family and one model never turn on each other.
    if (a->family == attacker->family && mine != nullptr && theirs != nullptr && mine->modelindex == theirs->modelindex)
        return;
    if (!a->target || zu_automat_onein(1)) zu_p32set(a->target, attacker);
    if (amount == 0.0f) a->state = ZU_AUTOMAT_RUN;
}

} // namespace

// Shared fire helpers -------------------------------------------------------------------------

int zu_automat_isfirelineclear(zu_tautomat *a)
{
    if (a == nullptr) return 0;
    zu_tactor *actor = a->actor.get(), *other = targetactor(a);
    if (actor == nullptr || other == nullptr || main_tbase == nullptr) return 0;
    float ex = other->pos[0], ey = other->pos[1] + a->target->headheight, ez = other->pos[2];
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    return zu_base_testcol3dcylinder(main_tbase, actor->colid, actor->pos[0], actor->pos[1] + a->headheight,
                                     actor->pos[2], a->visibilityradius, &ex, &ey, &ez, &nx, &ny, &nz, -1) == 0
               ? 1
               : 0;
}

void zu_automat_firetarget(zu_tautomat *a, int angz, uint32_t soundmask)
{
    if (a == nullptr || !zu_automat_isweaponform(a)) return;
    zu_tactor *actor = a->actor.get();
    if (actor == nullptr) return;
    zu_weapon_fire(&a->weapon[a->currentweapon], actor->pos[0], actor->pos[1], actor->pos[2], a->targetangx,
                   a->targetangy, angz);
    if (zu_automat_onein(soundmask)) zu_automat_playsound(a, a->soundfire);
}

// Life ------------------------------------------------------------------------------------------

int zu_automat_killlife(zu_tautomat *a, zu_tautomat *attacker, float amount, int hitreaction)
{
    if (a == nullptr || !alive(a)) return 0;
    a->life -= amount;
    if (!alive(a)) {
        a->life = -1.0f;
        zu_automat_playsound(a, a->sounddead);
        a->state = ZU_AUTOMAT_DEATH;
        return 0;
    }
    if (amount != 0.0f && hitreaction != 0) {
        a->state = ZU_AUTOMAT_HIT;
        if (zu_tplayer *player = a->player.get()) player->state = 5;
        zu_automat_playsound(a, a->soundhit);
    }
    strikeback(a, attacker, amount);
    return 0;
}

// Targets -----------------------------------------------------------------------------------------

zu_tautomat *zu_automat_checktarget(zu_tautomat *a)
{
    if (a == nullptr || !a->actor) return nullptr;
    zu_tautomat *target = a->target.get();
    if (target != nullptr) {
        targetgeometry(a);
        if (!alive(target)) {
            a->target = {};
            if (zu_automat_onein(3)) zu_automat_playsound(a, a->soundhappy);
        } else if (a->distancetarget3d >= a->distancetargetlost)
            a->target = {};
        return a->target.get();
    }
    if (ptr_tglobalautomat.nbfamily <= 0 || main_tbase == nullptr) return nullptr;
    zu_tautomat *found = searchtarget(a, main_tbase);
    if (found == nullptr) return nullptr;
    zu_p32set(a->target, found);
    zu_automat_playsound(a, a->soundsurprise);
    targetgeometry(a);
    return found;
}

// Dispatch ------------------------------------------------------------------------------------------

int zu_automat_managemessage(zu_tautomat *a)
{
    if (a == nullptr || !a->actor) return 0;
    zu_tactor *actor = a->actor.get();
    const int automatid = ptr_tglobalautomat.messageid;
    for (bool first = true;; first = false) {
        int type = 0, priority = 0, id = -1;
        zu_tbasemessage *message = zu_actor_getnextmessage(actor, &type, &priority, &id);
        if (message == nullptr) return 0;
        // A message of the scripts' at the head holds the automat still; one
        // behind the automat's own messages waits for the next frame.
        if (id != automatid) return first ? 1 : 0;
        if (type < 0 || type >= ZU_AUTOMAT_NBMESSAGE) {
            // No handler: the message is dropped rather than blocking the
            // queue for good.
            zu_actor_popmessage(actor, automatid);
            continue;
        }
        int before = zu_actor_getnbmessage(actor);
        if (alive(a) || priority == 0) {
            if (ptr_tglobalautomat.messagetable[type](a, message) != 0) return 1;
        } else
            zu_actor_popmessage(actor, automatid);
        // A handler that finished but left its message would be called
        // again for ever.
        if (zu_actor_getnbmessage(actor) >= before) return 0;
    }
}

// Message handlers ------------------------------------------------------------------------------------

int zu_automat_managemessagedisable(zu_tautomat *a, zu_tbasemessage *message)
{
    (void)message;
    zu_automat_disable(a);
    pop(a);
    return 0;
}

int zu_automat_managemessagesleep(zu_tautomat *a, zu_tbasemessage *message)
{
    switch (zu_actor_readmessageint(message, 0)) {
    case 1:
        zu_automat_sleep(a);
        break;
    case 2:
        zu_automat_issleeping(a) ? zu_automat_unsleep(a) : zu_automat_sleep(a);
        break;
    case 0:
        zu_automat_unsleep(a);
        break;
    default:
        break;
    }
    pop(a);
    return 0;
}

int zu_automat_managemessagewait(zu_tautomat *a, zu_tbasemessage *message)
{
    a->nextgroupanim = zu_automat_getwaitgroup(a);
    int duration = zu_actor_readmessageint(message, 0);
    int64_t elapsed = (int64_t)zu_actor_readmessageint(message, 1) + frametime();
    if (duration >= elapsed) {
        zu_actor_writemessageint(message, 1, (int)elapsed);
        return 1;
    }
    return finish(a);
}

int zu_automat_managemessageanim(zu_tautomat *a, zu_tbasemessage *message)
{
    zu_tactor *actor = a->actor.get();
    a->nextgroupanim = zu_actor_readmessageint(message, 0);
    int count = zu_actor_readmessageint(message, 1);
    int counter = zu_actor_readmessageint(message, 3);
    if (count == -1) {
        int duration = zu_actor_readmessageint(message, 2);
        if (duration == 0) return 1;
        if (counter < duration) {
            zu_actor_writemessageint(message, 3, (int)std::min<int64_t>((int64_t)counter + frametime(), INT32_MAX));
            return 1;
        }
    } else {
        // Counts whole plays: the group plays count + 1 times.
        if ((actor->animevent & ZU_ACTOR_EVENTEND) == 0) return 1;
        counter = counter == INT32_MAX ? counter : counter + 1;
        zu_actor_writemessageint(message, 3, counter);
        if (count >= counter) return 1;
    }
    finish(a);
    a->nextgroupanim = zu_automat_getwaitgroup(a);
    zu_actor_resetanimevent(actor);
    return 0;
}

int zu_automat_managemessagekilllife(zu_tautomat *a, zu_tbasemessage *message)
{
    auto *attacker = static_cast<zu_tautomat *>(zu_actor_readmessagevoid(message, 0));
    float amount = zu_actor_readmessagefloat(message, 1);
    int hitreaction = zu_actor_readmessageint(message, 2);
    pop(a);
    zu_automat_killlife(a, attacker, amount, hitreaction);
    return 0;
}

int zu_automat_managemessagesettarget(zu_tautomat *a, zu_tbasemessage *message)
{
    zu_p32set(a->target, static_cast<zu_tautomat *>(zu_actor_readmessagevoid(message, 0)));
    pop(a);
    a->state = ZU_AUTOMAT_RUN;
    return 0;
}

int zu_automat_managemessageturntoang(zu_tautomat *a, zu_tbasemessage *message)
{
    int x = zu_actor_readmessageint(message, 0), y = zu_actor_readmessageint(message, 1),
        z = zu_actor_readmessageint(message, 2);
    if (zu_automat_interpolang(a, x, y, z, turnstep(zu_actor_readmessagefloat(message, 3))) == 1) return finish(a);
    a->nextgroupanim = zu_automat_getwalkgroup(a);
    return 1;
}

int zu_automat_managemessageturntoactor(zu_tautomat *a, zu_tbasemessage *message)
{
    zu_tactor *actor = a->actor.get();
    auto *other = static_cast<zu_tactor *>(zu_actor_readmessagevoid(message, 0));
    // Nobody to face: the turn is over.
    if (other == nullptr) return finish(a);
    float speed = zu_actor_readmessagefloat(message, 1);
    int group = zu_actor_readmessageint(message, 2);
    int ax = 0, dax = 0, ay = 0, day = 0;
    zu_actor_getactorangdelta(actor, other, &ax, &dax, &ay, &day);
    if (zu_actor_readmessageint(message, 5) == 0) {
        a->destangy = ay;
        if (zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(speed)) == 1)
            zu_actor_writemessageint(message, 5, 1);
        else
            a->nextgroupanim = groupor(group, zu_automat_getwalkgroup(a));
        return 1;
    }
    a->angy = ay;
    int duration = zu_actor_readmessageint(message, 3);
    int64_t elapsed = zu_actor_readmessageint(message, 4);
    if (duration != -1) {
        elapsed += frametime();
        if (duration < elapsed) return finish(a);
    }
    a->nextgroupanim = groupor(group, zu_automat_getwaitgroup(a));
    zu_actor_writemessageint(message, 4, (int)elapsed);
    return 1;
}

int zu_automat_managemessagefire(zu_tautomat *a, zu_tbasemessage *message)
{
    zu_tactor *actor = a->actor.get();
    bool weapon = zu_automat_isweaponform(a) != 0;
    int fallback = (a->flag & ZU_AUTOMAT_CRAWL) != 0
                       ? (weapon ? ZU_AUTOMAT_SLOTCRAWLWAITWEAPON : ZU_AUTOMAT_SLOTCRAWLWAIT)
                       : (weapon ? ZU_AUTOMAT_SLOTWAITWEAPON : ZU_AUTOMAT_SLOTFIGHT);
    a->nextgroupanim = groupor(zu_actor_readmessageint(message, 0), a->groupanimslot[fallback]);
    if (zu_tautomat *target = a->target.get()) {
        a->angy = a->targetangy;
        if (weapon) {
            if (a->targetdeltaangy < a->fireanglemax && zu_automat_isfirelineclear(a)) {
                a->angy = a->targetangy;
                zu_automat_firetarget(a, a->angz, 1);
            }
        } else if ((actor->animevent & ZU_ACTOR_EVENTFRAME) != 0 && a->distancetarget2d < a->distancetargetfight) {
            zu_automat_killlife(target, a, a->power, 1);
            if (zu_automat_onein(1)) zu_automat_playsound(a, a->soundfight);
        }
    }
    int duration = zu_actor_readmessageint(message, 1);
    int64_t elapsed = (int64_t)zu_actor_readmessageint(message, 2) + frametime();
    if (duration >= elapsed) {
        zu_actor_writemessageint(message, 2, (int)elapsed);
        return 1;
    }
    return finish(a);
}

// Fight and fire states ---------------------------------------------------------------------------------

void zu_automat_managefight(zu_tautomat *a)
{
    zu_tactor *actor = a->actor.get();
    zu_tautomat *target = a->target.get();
    if ((a->flag & ZU_AUTOMAT_AGGRESSIVE) == 0 || target == nullptr) {
        a->state = ZU_AUTOMAT_WAIT;
        return;
    }
    a->destangy = a->targetangy;
    if (a->distancetarget2d > a->distancetargetfight && zu_automat_isweaponform(a)) {
        // Shooting from where it stands, once the target is in the fire
        // angle.
        if (a->targetdeltaangy < a->fireanglemax) {
            a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTWAITWEAPON];
            if (zu_automat_isfirelineclear(a)) {
                a->angy = a->targetangy;
                zu_automat_firetarget(a, a->angz, 3);
            }
        }
    } else {
        // The blow lands at the animation's event frame.
        a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTFIGHT];
        if ((actor->animevent & ZU_ACTOR_EVENTFRAME) != 0 && a->distancetarget2d < a->distancetargetfight &&
            zu_actor_checkactorvisible(actor, target->actor.get(), a->distancetargetfight, a->distancetargetdetectmax,
                                       (float)a->visionanglemax, 0.0f, 0.0f, 0.0f, 0, 1) == 1) {
            zu_automat_killlife(target, a, a->power, 1);
            if (zu_automat_onein(1)) zu_automat_playsound(a, a->soundfight);
        }
    }
    if ((actor->animevent & ZU_ACTOR_EVENTEND) != 0 && a->distancetarget2d >= a->distancetargetfight) {
        a->state = ZU_AUTOMAT_RUN;
        a->nextgroupanim = zu_automat_getmovinggroup(a, running(a));
    }
    zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a->speedrot));
}

void zu_automat_managefire(zu_tautomat *a)
{
    zu_tactor *actor = a->actor.get();
    if (!a->target) {
        a->state = ZU_AUTOMAT_WAIT;
        return;
    }
    a->nextgroupanim = zu_automat_getwaitgroup(a);
    if ((a->flag & ZU_AUTOMAT_AGGRESSIVE) == 0) {
        a->destangy = a->targetangy + zu_sys_getsegmentrandom(-512, 512) + 4096;
        a->state = ZU_AUTOMAT_RUN;
        return;
    }
    if (zu_automat_isweaponform(a) && a->targetdeltaangy < a->fireanglemax) {
        if (!zu_automat_isfirelineclear(a)) {
            // Something stands between: chase instead.
            a->destangy = a->targetangy;
            a->state = ZU_AUTOMAT_RUN;
            return;
        }
        zu_automat_firetarget(a, actor->ang[2], 3);
    }
    if (zu_automat_chance(17)) zu_automat_playsound(a, a->soundruntalk);
    zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a->speedrot));
    if (zu_automat_chance(20)) zu_automat_turntowardoraway(a);
}
