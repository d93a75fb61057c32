// Velkoran Zu player controller: the eight states, the shared steps of
// their handlers (speed targets, turning, head limit, group choices), the
// blow of the fight state and the player's own two message handlers.
#include "zu_player.h"

#include "zu_actor.h"
#include "zu_automat.h"
#include "zu_base.h"
#include "zu_sound.h"
#include "zu_sys.h"
#include "zu_weapon.h"

#include <cstdio>
#include <cstring>

// TEMPORARY until the automat's messages module provides it.
int zu_automat_killlife(zu_tautomat *automat, zu_tautomat *attacker, float amount, int hitreaction);
// Being weak, this definition gives way at link time to an ordinary one of the same name. An
// automat already dead is left untouched. Life that reaches zero or less is stored as -1, so a
// blow of 10 against a life of 10 or of 4 ends the same way. A surviving automat changes state
// just when the amount is nonzero and a reaction is asked for, and its player, if it has one, is
// put in the hit state with it.
__attribute__((weak)) int zu_automat_killlife(zu_tautomat *automat, zu_tautomat *attacker, float amount,
                                              int hitreaction)
{
    (void)attacker;
    if (automat == nullptr || automat->life <= 0.0f) return 0;
    automat->life -= amount;
    if (automat->life <= 0.0f) {
        automat->life = -1.0f;
        automat->state = ZU_AUTOMAT_DEATH;
    } else if (amount != 0.0f && hitreaction != 0) {
        automat->state = ZU_AUTOMAT_HIT;
        if (automat->player) automat->player->state = ZU_PLAYER_HIT;
    }
    return 0;
}

namespace {

// Group slots the states name.
enum {
    // These are fixed positions in the automat's slot table, so they must follow any change of its
    // order. The movement slots are looked up by name instead.
    SLOTJUMPSTART = 18,
    SLOTJUMP = 19,
    SLOTJUMPEND = 20,
    SLOTTURNLEFT = 37,
    SLOTTURNRIGHT = 38,
    SLOTTURNLEFTWEAPON = 39,
    SLOTTURNRIGHTWEAPON = 40,
};

// Movement directions, in the order of the group names' suffixes below.
enum { FORWARD, DOWN, LEFT, RIGHT, UPLEFT, UPRIGHT, DOWNLEFT, DOWNRIGHT, NBDIRECTION };

// The slot of each family's direction, without and with the weapon, found
// by name in the automat's slot table.
int movingslot(int family, int direction, bool weapon)
{
    // The lookup is built on the first call and kept for the rest of the run. Family 1 with UPLEFT
    // and the weapon gives "runupleftweapon", family 2 with FORWARD plain "walk". The order of the
    // families must match the numbers that family() returns.
    static int slots[3][NBDIRECTION][2];
    static bool ready = false;
    if (!ready) {
        static const char *const families[3] = {"crawl", "run", "walk"};
        static const char *const suffixes[NBDIRECTION] = {"",       "down",    "left",     "right",
                                                          "upleft", "upright", "downleft", "downright"};
        for (int f = 0; f < 3; f++)
            for (int d = 0; d < NBDIRECTION; d++)
                for (int w = 0; w < 2; w++) {
                    char name[32];
                    snprintf(name, sizeof name, "%s%s%s", families[f], suffixes[d], w != 0 ? "weapon" : "");
                    // A name that the table does not hold leaves the waiting slot, so the result
                    // is a valid index in every case.
                    slots[f][d][w] = ZU_AUTOMAT_SLOTWAIT;
                    for (int s = 0; s < ZU_AUTOMAT_NBSLOT; s++)
                        if (strcmp(zu_automat_slotname[s], name) == 0) slots[f][d][w] = s;
                }
        ready = true;
    }
    return slots[family][direction][weapon ? 1 : 0];
}

// The frame's shared view of the player: its actor and automat, the frame
// time and whether the weapon form holds.
struct tframe {
    zu_tplayer *player;
    zu_tactor *actor;
    zu_tautomat *automat;
    int t;
    bool weapon;
};

// False for a player without an actor that has an automat: the handlers
// then do nothing.
bool frameof(zu_tplayer *player, tframe *f)
{
    zu_tactor *actor = player == nullptr ? nullptr : player->actor.get();
    zu_tautomat *automat = actor == nullptr ? nullptr : actor->automat.get();
    if (automat == nullptr) return false;
    *f = {player, actor, automat, zu_sys_gettimer(), zu_automat_isweaponform(automat) != 0};
    return true;
}

int slotgroup(const tframe &f, int slot) { return f.automat->groupanimslot[slot]; }

// This just records a wish: the frame applies it after the handler returns. When a handler calls
// it several times the last call wins, and the handlers rely on that to let specific groups
// replace general ones.
void setgroup(const tframe &f, int slot) { f.automat->nextgroupanim = slotgroup(f, slot); }

int waitslot(const tframe &f) { return f.weapon ? ZU_AUTOMAT_SLOTWAITWEAPON : ZU_AUTOMAT_SLOTWAIT; }

// 0 crawl, 1 run, 2 walk: what the held keys make of a movement.
int family(const zu_tplayer *p) { return p->keycrawl != 0 ? 0 : p->keyrun != 0 ? 1 : 2; }

float floorof(const tframe &f) { return f.actor->colpos[1]; }

// Heights grow downward, so "on the ground" includes a margin above the floor: with a floor of 0
// and a colposition of -80, -50 counts and -100 does not.
bool onground(const tframe &f) { return f.actor->pos[1] >= floorof(f) + f.automat->colposition; }

void sety(const tframe &f, float y) { zu_actor_setpos(f.actor, f.actor->pos[0], y, f.actor->pos[2]); }

bool ended(const tframe &f) { return (f.actor->animevent & ZU_ACTOR_EVENTEND) != 0; }

void backtostandard(const tframe &f)
{
    f.player->state = ZU_PLAYER_STANDARD;
    setgroup(f, waitslot(f));
}

// The speed terms of the held movement keys: up sets the forward speed,
// down, left and right add theirs. The jump states know no crawling.
void speedterm(const tframe &f, int key, bool crawl, float *x, float *z)
{
    const zu_tautomat *a = f.automat;
    const zu_tplayer *p = f.player;
    // Without the crawl argument a held crawl key is ignored, and the run key alone decides
    // between run and walk.
    int k = crawl && p->keycrawl != 0 ? 0 : p->keyrun != 0 ? 1 : 2;
    switch (key) {
    // Forward assigns while the others accumulate, so it must be handled first or it would wipe
    // out the term of the down key. With a forward speed of 5 and a down speed of 3, both keys
    // held give 2.
    case FORWARD:
        *z = k == 0 ? a->speedcrawl : k == 1 ? a->speedrun : a->speedwalk;
        break;
    case DOWN:
        *z -= k == 0 ? a->speedcrawldown : k == 1 ? a->speedrundown : a->speedwalkdown;
        break;
    case LEFT:
        *x -= k == 0 ? a->speedcrawlleft : k == 1 ? a->speedrunleft : a->speedwalkleft;
        break;
    default:
        *x += k == 0 ? a->speedcrawlright : k == 1 ? a->speedrunright : a->speedwalkright;
        break;
    }
}

bool held(const zu_tplayer *p, int key)
{
    switch (key) {
    case FORWARD:
        return p->keyup != 0;
    case DOWN:
        return p->keydown != 0;
    case LEFT:
        return p->keyleft != 0;
    default:
        return p->keyright != 0;
    }
}

void settargets(const tframe &f, float x, float z)
{
    zu_actor_transformvector2d(f.actor, &x, &z);
    f.automat->inertiatargetx = x;
    f.automat->inertiatargetz = z;
}

void targets(const tframe &f, bool crawl)
{
    // With no key held both targets are 0, and the frame's inertia lets the actor glide to rest
    // instead of stopping dead.
    float x = 0.0f, z = 0.0f;
    for (int key = FORWARD; key <= RIGHT; key++)
        if (held(f.player, key)) speedterm(f, key, crawl, &x, &z);
    settargets(f, x, z);
}

// The sum goes through unsigned numbers because signed overflow is undefined in C++; 2147483647
// plus 1 wraps to -2147483648.
int32_t wrapadd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

// Turning by the turn keys: x tilts the head, y turns the heading.
void turn(const tframe &f)
{
    // Key words are the script's: a huge one saturates and the angles wrap.
    const float rate = f.automat->speedrot * (float)f.t / 256.0f;
    // A speedrot of 256 and a frame of 16 ms give a rate of 16, so a turn key of 2 adds 32. The
    // head angle goes to the actor at once; the heading goes to the automat and reaches the actor
    // when the frame ends.
    f.actor->headang[0] = wrapadd(f.actor->headang[0], zu_ftoi((float)f.player->keyturnx * rate));
    f.automat->angy = wrapadd(f.automat->angy, zu_ftoi((float)f.player->keyturny * rate));
}

// Looking down stops at the upper limit, looking up at the lower one.
void headlimit(const tframe &f)
{
    // The mask brings a negative or wrapped angle into 0..8191, whose two halves have a limit
    // each. With limits 7168 and 1024, 1500 becomes 1024, 6000 becomes 7168, and -100 is read as
    // 8092 and kept.
    int h = f.actor->headang[0] & 8191;
    const int lower = f.player->headangxlimit[0], upper = f.player->headangxlimit[1];
    if (h <= 4096)
        h = h < upper ? h : upper;
    else
        h = h > lower ? h : lower;
    f.actor->headang[0] = h;
}

void turnandlimit(const tframe &f)
{
    turn(f);
    headlimit(f);
}

// The player's sounds come from its actor and are heard from the camera
// with fixed settings, not the automat's.
void playsound(const tframe &f, const char *name)
{
    zu_tbase *base = main_tbase;
    if (base == nullptr || name == nullptr || name[0] == '\0') return;
    zu_sound_play3d(name, base->camerapos[0], base->camerapos[1], base->camerapos[2], base->cameraang[0],
                    base->cameraang[1], base->cameraang[2], f.actor->pos[0], f.actor->pos[1], f.actor->pos[2], 255, 256,
                    2000.0f, 0);
}

// Lands or goes on along the jump's curve: the new height.
float jumpheight(const tframe &f)
{
    zu_tautomat *a = f.automat;
    // The elapsed time is handed over by address together with the frame time, so a handler must
    // call this just once per frame or the jump would run too fast.
    return zu_eng3d_getgravity(a->jumpstart, a->jumpspeed, &a->jumptime, a->gravity, f.t);
}

// Tells whether a key should cut the current animation short. The turn keys do not count, as they
// are not part of ZU_PLAYER_MOVE.
bool releasekey(const zu_tplayer *p, bool fire)
{
    return p->keyjump != 0 || (p->flags & ZU_PLAYER_MOVE) != 0 || (fire && p->keyfire != 0) || p->keycrawl != 0;
}

} // namespace

// States -------------------------------------------------------------------------------------

void zu_player_managestandard(zu_tplayer *player)
{
    // The group choices run from general to specific: waiting, moving, turning on the spot,
    // jumping, fighting. Each later one replaces the earlier, so their order is their priority.
    tframe f{};
    if (!frameof(player, &f)) return;
    zu_tautomat *a = f.automat;
    zu_tactor *actor = f.actor;

    // A turn or a hit plays to its end; otherwise the player waits.
    const int current = a->currentgroupanim;
    bool busy = current == slotgroup(f, SLOTTURNLEFT) || current == slotgroup(f, SLOTTURNRIGHT) ||
                current == slotgroup(f, SLOTTURNLEFTWEAPON) || current == slotgroup(f, SLOTTURNRIGHTWEAPON) ||
                current == slotgroup(f, ZU_AUTOMAT_SLOTHIT);
    if (!(busy && (actor->animevent & (ZU_ACTOR_EVENTFRAME | ZU_ACTOR_EVENTEND)) == 0)) {
        if (player->keycrawl != 0) {
            setgroup(f, f.weapon ? ZU_AUTOMAT_SLOTCRAWLWAITWEAPON : ZU_AUTOMAT_SLOTCRAWLWAIT);
            a->headheight = a->headcrawlheight;
        } else {
            setgroup(f, waitslot(f));
            a->headheight = a->headstandardheight;
        }
    }
    // The frame skips disabled players, but a disable message handled earlier in this same frame
    // sets the flag just before this handler runs. The waiting group is then chosen and the keys
    // are ignored.
    if (player->flags & ZU_PLAYER_DISABLED) return;

    targets(f, true);

    // Up beats down and left beats right, so up, down and left together show UPLEFT. This picks
    // just the animation; the speed targets above still combine all four keys.
    int direction = -1;
    if (player->keyup != 0)
        direction = player->keyleft != 0 ? UPLEFT : player->keyright != 0 ? UPRIGHT : FORWARD;
    else if (player->keydown != 0)
        direction = player->keyleft != 0 ? DOWNLEFT : player->keyright != 0 ? DOWNRIGHT : DOWN;
    else if (player->keyleft != 0)
        direction = LEFT;
    else if (player->keyright != 0)
        direction = RIGHT;
    if (direction >= 0) setgroup(f, movingslot(family(player), direction, f.weapon));

    turn(f);

    // The exact comparison works because the frame snaps tiny inertia to 0. A player that starts
    // to walk while turning still has none, so the turn group shows until the inertia builds up.
    if (a->inertiax == 0.0f && a->inertiaz == 0.0f && player->keyturny != 0) {
        if (player->keycrawl != 0)
            setgroup(f, f.weapon ? ZU_AUTOMAT_SLOTCRAWLWEAPON : ZU_AUTOMAT_SLOTCRAWL);
        else if (player->keyturny > 0)
            setgroup(f, f.weapon ? SLOTTURNRIGHTWEAPON : SLOTTURNRIGHT);
        else
            setgroup(f, f.weapon ? SLOTTURNLEFTWEAPON : SLOTTURNLEFT);
    }

    headlimit(f);

    if (player->keyjump != 0 && onground(f)) {
        const float floory = floorof(f);
        player->state = ZU_PLAYER_JUMPSTART;
        player->flags |= ZU_PLAYER_JUMPED;
        setgroup(f, SLOTJUMPSTART);
        // Without this an end event left by the previous animation would be taken by the jump
        // start handler for its own.
        zu_actor_resetanimevent(actor);
        sety(f, floory);
        a->jumpspeed = a->jumpsize;
        // Starting the curve 10 units above the floor, at 90 for a floor of 100, keeps the first
        // height from counting as a landing at once.
        a->jumpstart = floory - 10.0f;
        a->jumptime = f.t;
    }

    if (player->keyfire != 0) {
        if (f.weapon) {
            zu_weapon_fire(&a->weapon[a->currentweapon], actor->pos[0], actor->pos[1], actor->pos[2], actor->headang[0],
                           a->angy, a->angz);
            // A weapon takes the fire key for itself: the call is made in every standard frame
            // with the key held, and the melee state below is not entered.
            return;
        }
        if ((player->flags & ZU_PLAYER_MOVE) == 0) {
            player->state = ZU_PLAYER_FIGHT;
            setgroup(f, ZU_AUTOMAT_SLOTFIGHT);
        }
    }
}

// Follows the curve that the standard state set up while the start animation plays. When the
// animation ends the jump state takes over the same start, speed and time, so the height does not
// skip.
void zu_player_managejumpstart(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    setgroup(f, SLOTJUMPSTART);
    player->flags |= ZU_PLAYER_JUMPED;
    targets(f, false);
    turnandlimit(f);

    float y = jumpheight(f);
    if (y >= floorof(f) || (f.actor->flags & ZU_ACTOR_LASTCOLLISION) != 0) {
        sety(f, floorof(f));
        player->state = ZU_PLAYER_JUMPEND;
    } else
        sety(f, y);

    if (ended(f)) {
        player->state = ZU_PLAYER_JUMP;
        setgroup(f, SLOTJUMP);
    }
}

void zu_player_managejump(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    zu_tautomat *a = f.automat;
    setgroup(f, SLOTJUMP);
    player->flags |= ZU_PLAYER_JUMPED;
    targets(f, false);
    turnandlimit(f);

    const float floory = floorof(f);
    float y = jumpheight(f);
    if (y >= floory) {
        // Start minus floor, with heights growing downward: a jump from -300 onto a floor at 0
        // stores -300.
        a->lastjumplevel = a->jumpstart - floory;
        sety(f, floory);
        player->state = ZU_PLAYER_JUMPEND;
        setgroup(f, SLOTJUMPEND);
        zu_actor_resetanimevent(f.actor);
    } else if (f.actor->flags & ZU_ACTOR_LASTCOLLISION) {
        // Bumped on the way up: fall from there.
        sety(f, y + (float)f.t);
        // The start is read back after the actor has been lowered by one unit per millisecond, 16
        // for a 16 ms frame. With no speed left, the new curve leads down from that point.
        a->jumpstart = f.actor->pos[1];
        a->jumpspeed = 0.0f;
        a->jumptime = f.t;
    } else
        sety(f, y);
}

void zu_player_managejumpend(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    setgroup(f, SLOTJUMPEND);
    player->flags |= ZU_PLAYER_JUMPED;
    if (ended(f)) backtostandard(f);
    turnandlimit(f);
    // A jump, move, fire or crawl key ends the landing before its animation does. The speed
    // targets are not touched in this state, so those of the last jump frame stay in force.
    if (releasekey(player, true)) backtostandard(f);
}

zu_tactor *zu_player_findfightvictim(zu_tplayer *player)
{
    if (player == nullptr || !player->actor || !player->actor->automat) return nullptr;
    zu_tactor *actor = player->actor.get();
    zu_tautomat *a = actor->automat.get();
    zu_tbase *base = main_tbase;
    if (base == nullptr || ptr_tglobalautomat.nbfamily <= 0) return nullptr;
    // The search stops at the first match, not the nearest: with a reach of 100, an actor at
    // distance 90 is hit before one at 20 that comes later in the array.
    for (int i = 0; i < base->nbactor; i++) {
        zu_tactor *other = base->actor[i].get();
        if (other == nullptr || other == actor) continue;
        zu_tautomat *b = other->automat.get();
        // The dead cannot be hurt: a body must not shield the living
        // behind it.
        if (b == nullptr || b->life <= 0.0f) continue;
        // The comparison is strict, so an actor at exactly the fight distance is out of reach.
        if (zu_actor_getactordistance3d(actor, other) >= a->distancetargetfight) continue;
        if ((zu_automat_getfamilyflag(a->family, b->family) & 1) == 0) continue;
        return other;
    }
    return nullptr;
}

void zu_player_managefight(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    zu_tautomat *a = f.automat;
    setgroup(f, ZU_AUTOMAT_SLOTFIGHT);
    a->inertiatargetx = a->inertiatargetz = 0.0f;

    float x = 0.0f, z = 0.0f;
    static const int directions[4] = {FORWARD, DOWN, LEFT, RIGHT};
    // Each held key replaces the group of the one before, so up and left show the plain left
    // movement; the diagonal groups are not used here. FORWARD must stay first in the list because
    // speedterm assigns its speed.
    for (int key : directions)
        if (held(player, key)) {
            speedterm(f, key, true, &x, &z);
            setgroup(f, movingslot(family(player), key, f.weapon));
        }
    settargets(f, x, z);
    turnandlimit(f);

    // The blow lands on the animation's marked frame, not throughout the state, and hurts one
    // victim at most. The sound plays even when it hits nobody.
    if (f.actor->animevent & ZU_ACTOR_EVENTFRAME) {
        playsound(f, a->soundfight);
        zu_tactor *victim = zu_player_findfightvictim(player);
        if (victim != nullptr) zu_automat_killlife(victim->automat.get(), a, a->power, 1);
    }
    // A held fire key keeps the player in this state past the end of the animation, which is why
    // fire is left out of the keys tested below.
    if (player->keyfire != 0) return;
    if (ended(f)) backtostandard(f);
    if (releasekey(player, false)) backtostandard(f);
}

void zu_player_managehit(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    setgroup(f, ZU_AUTOMAT_SLOTHIT);
    if (ended(f)) backtostandard(f);
    if (releasekey(player, true)) backtostandard(f);
}

void zu_player_managedeath(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    setgroup(f, ZU_AUTOMAT_SLOTDEATH);
    // The death state lasts until its animation ends; from then on the frame leaves ZU_PLAYER_DEAD
    // in place.
    if (ended(f)) {
        player->state = ZU_PLAYER_DEAD;
        setgroup(f, ZU_AUTOMAT_SLOTDEAD);
        zu_actor_freemessage(f.actor, 0);
    }
}

void zu_player_managedead(zu_tplayer *player)
{
    tframe f{};
    if (!frameof(player, &f)) return;
    // Life raised from outside is enough to leave this state, even if the script did not set the
    // state as well.
    if (f.automat->life > 0.0f) {
        player->state = ZU_PLAYER_STANDARD;
        return;
    }
    setgroup(f, ZU_AUTOMAT_SLOTDEAD);
    zu_actor_freemessage(f.actor, 0);
    f.automat->life = -1.0f;
}

// Messages ----------------------------------------------------------------------------------

namespace {

// The player whose messages are handled: the loop names it; a handler
// called on its own finds the automat's.
zu_tplayer *currentplayer(zu_tautomat *a)
{
    zu_tplayer *p = ptr_tglobalplayer.player;
    // The pointer outlives the loop that set it and may name another player, so it counts just
    // when both share the same actor.
    if (p != nullptr && p->actor.get() == a->actor.get()) return p;
    return a->player.get();
}

} // namespace

// Returns 0 after popping, so the loop goes on with the next message in the same turn. The
// disabled flag stops the player from its next frame on.
int zu_player_managemessagedisable(zu_tautomat *a, zu_tbasemessage *message)
{
    (void)message;
    if (a == nullptr) return 0;
    zu_player_disable(currentplayer(a));
    zu_automat_disable(a);
    zu_actor_popmessage(a->actor.get(), ptr_tglobalautomat.messageid);
    return 0;
}

int zu_player_managemessagekilllife(zu_tautomat *a, zu_tbasemessage *message)
{
    if (a == nullptr || !a->actor) return 0;
    // The values are read before the pop below, after which the message must no longer be used.
    float damage = zu_actor_readmessagefloat(message, 1);
    int reaction = zu_actor_readmessageint(message, 2);
    zu_tactor *actor = a->actor.get();
    // The message is popped before the player is looked up, so it leaves the queue even when none
    // is found.
    zu_actor_popmessage(actor, ptr_tglobalautomat.messageid);
    zu_tplayer *player = currentplayer(a);
    tframe f{};
    if (!frameof(player, &f)) return 0;
    a->life -= damage;
    if (a->life <= 0.0f) {
        // The state is not changed here: the frame's own life check moves the player to the death
        // state on its next run.
        a->life = -1.0f;
        playsound(f, a->sounddead);
    } else if (reaction != 0) {
        // A player in the middle of a blow is not interrupted, though it still loses the life and
        // the hit sound plays. A reaction of 0 takes life without either sign.
        if (player->state != ZU_PLAYER_FIGHT) {
            player->state = ZU_PLAYER_HIT;
            setgroup(f, ZU_AUTOMAT_SLOTHIT);
        }
        playsound(f, a->soundhit);
    }
    return 0;
}
