// Velkoran Zu automats: the frame and the state machine. Random events
// compare the frame time with a fresh random value shifted right, so that
// their chance per second does not depend on the frame rate.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_model.h"
#include "zu_pathfind.h"
#include "zu_player.h"
#include "zu_sys.h"
#include "zu_weapon.h"
#include "zu_world3d.h"

#include <cstring>

namespace {

// The last value drawn by a random test; some tests reuse it.
uint32_t lastdraw = 0;

int frametime() { return zu_sys_gettimer(); }

uint32_t draw()
{
    // Clearing the top bit keeps the draw between 0 and 0x7fffffff, so it stays non-negative when
    // nudge's caller or managerun reuses it as a signed angle.
    lastdraw = (uint32_t)zu_sys_getrandom() & 0x7fffffffu;
    return lastdraw;
}

// t > r >> n with a fresh r.
bool chance(int n)
{
    // With draws spread evenly over 31 bits, a frame of t ms passes about t * 2^n times in 2^31.
    // For n = 20 the shifted value runs from 0 to 2047, so 16 ms passes 16 times in 2048, about
    // once every 2 seconds at any frame rate. A frame of 0 ms cannot pass, and one of 2048 ms or
    // more is certain to.
    uint32_t r = draw();
    return (int64_t)frametime() > (int64_t)(r >> n);
}

// t > r >> n with the last r drawn.
bool samechance(int n) { return (int64_t)frametime() > (int64_t)(lastdraw >> n); }

// One time in four.
bool onein4() { return ((uint32_t)zu_sys_getrandom() & 3u) == 0; }

bool alive(const zu_tautomat *a) { return a->life > 0.0f; }

// Asks for the lines from..to at once: a frame over a large crowd finds its
// records out of the nearest cache, and misses taken together overlap
// where one after another they would queue.
void prefetch(const void *from, const void *to)
{
    for (const char *p = static_cast<const char *>(from); p < static_cast<const char *>(to); p += 64)
        __builtin_prefetch(p);
}

// What a frame reads of its records: the automat up to its first group
// slots, the actor from its flags to its messages.
void prefetchframe(const zu_tautomat *a, const zu_tactor *actor)
{
    prefetch(a, &a->groupanimslot[16]);
    prefetch(&actor->flags, &actor->oldestmessage + 1);
}

void playsound(zu_tautomat *a, const char *name)
{
    zu_actor_playsound(main_tbase, a->actor.get(), name, a->soundvolume, a->soundpitch, a->sounddistance, 0);
}

// Null both when the target is gone and when it has no actor, so callers test the result once.
zu_tactor *targetactor(zu_tautomat *a)
{
    zu_tautomat *target = a->target.get();
    return target == nullptr ? nullptr : target->actor.get();
}

// At exactly runlimit this answers run. runapproach picks its speed with the complementary test,
// which keeps the animation and the speed in step.
bool running(const zu_tautomat *a) { return a->distancetarget3d >= a->runlimit; }

// Sets only the velocity that move eases toward. manage zeroes it at the start of each frame, so a
// state that wants to keep moving must call this every frame, and one that doesn't glides to a
// stop.
void setinertiatarget(zu_tautomat *a, float speed)
{
    float x = 0.0f, z = speed;
    zu_automat_transformvector2d(a, &x, &z);
    a->inertiatargetx = x;
    a->inertiatargetz = z;
}

// The actor's heading nudged by the turning speed, to the left or, with
// bit 0 of the last draw, to the right.
void nudge(zu_tautomat *a)
{
    // Bit 0 can serve as a coin toss after a chance test because the test compares only the bits
    // from n upward; passing it says nothing about the low ones.
    int step = zu_ftoi((float)frametime() * a->speedrot);
    zu_actor_addang(a->actor.get(), 0, (lastdraw & 1u) != 0 ? -step : step, 0);
}

int turnstep(const zu_tautomat *a) { return zu_ftoi(a->speedrot * (float)frametime()); }

void fightorrun(zu_tautomat *a)
{
    // An automat without the aggressive flag gets the run state however close the target is;
    // turntowardoraway then makes it run away.
    bool fight = a->distancetarget2d <= a->distancetargetfight && (a->flag & ZU_AUTOMAT_AGGRESSIVE) != 0;
    a->state = fight ? ZU_AUTOMAT_FIGHT : ZU_AUTOMAT_RUN;
}

void turntowardoraway(zu_tautomat *a)
{
    a->destangy = a->targetangy;
    // A full turn is 8192, so adding 4096 faces away from the target, with a spread of 512 (22.5
    // degrees) to either side. A target at angle 1000 gives a heading between 4584 and 5608.
    if ((a->flag & ZU_AUTOMAT_AGGRESSIVE) == 0)
        a->destangy = a->targetangy + zu_sys_getsegmentrandom(-512, 512) + 4096;
    a->state = ZU_AUTOMAT_TURNRUN;
}

// Fires the current weapon at the target when it is in the fire angle and
// the sight line between the heads is clear.
void fireattempt(zu_tautomat *a, int angz)
{
    // The cheap tests come first, so the sight line is worked out only for an armed automat
    // already facing its target.
    if (!zu_automat_isweaponform(a) || a->targetdeltaangy >= a->fireanglemax) return;
    if (zu_automat_isfirelineclear(a)) zu_automat_firetarget(a, angz, 3);
}

// Looks for a route around what the runner bumped into: state 8 toward the
// first node when the graph offers a shorter way and the target is out of
// sight.
void findroute(zu_tautomat *a)
{
    zu_tpathfind *graph = a->pathfind.get();
    zu_tactor *actor = a->actor.get(), *other = targetactor(a);
    if (graph == nullptr || other == nullptr) return;
    float radius = 0.0f, dto = 0.0f, dfrom = 0.0f;
    ptr_tglobalautomat.nbroutelookup++;
    // The node is stored in the automat at once, so the early returns below leave pathnodeto, and
    // later pathnodefrom, changed while the state stays as it was.
    a->pathnodeto = zu_pathfind_findnode2d(graph, nullptr, other->pos[0], other->pos[1] + a->target->colposition,
                                           other->pos[2], actor->colid, &radius, &dto);
    if (a->pathnodeto == -1) return;
    ptr_tglobalautomat.nbroutelookup++;
    a->pathnodefrom = zu_pathfind_findnode2d(graph, nullptr, actor->pos[0], actor->pos[1] + a->colposition,
                                             actor->pos[2], actor->colid, &radius, &dfrom);
    // The same node at both ends means there is no hop to make.
    if (a->pathnodefrom == -1 || a->pathnodefrom == a->pathnodeto) return;
    // Compares only the two walks to and from the graph with the direct distance; the stretch
    // between the nodes is not counted. With 100 to the first node and 150 from the last, a target
    // 400 away is worth the route and one 250 away is not.
    if (dfrom + dto >= a->distancetarget2d) return;
    // Beyond the detection distance the target counts as out of sight and the visibility test is
    // skipped. Within it, a visible target cancels the route.
    if (a->distancetarget2d < a->distancetargetdetectmax &&
        zu_actor_checkactorvisible(actor, other, a->distancetargetdetectmin, a->distancetargetdetectmax, 0.0f,
                                   a->headheight, a->target->headheight, a->visibilityradius, actor->colid, 2) != 0)
        return;
    a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
    a->flag |= ZU_AUTOMAT_FIRSTHOP;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    zu_pathfind_getnodepos(graph, a->pathnodefrom, &x, &y, &z);
    // Forward for a heading is (sin, -cos), while an argument is counted from the x axis, hence
    // the added quarter turn of 2048. A node straight along +x has argument 0 and gives heading
    // 2048, where sin is 1 and cos is 0.
    a->destangy = zu_eng3d_getargument(x - actor->pos[0], z - actor->pos[2]) + 2048;
}

// The approach shared by running and turning while running: group, attack
// and speed.
void runapproach(zu_tautomat *a, int fireangz)
{
    // The group and the state set here are provisional: the calling state goes on afterwards and
    // may replace the state, for instance with a turn or back to running.
    a->nextgroupanim = zu_automat_getmovinggroup(a, running(a));
    if (a->flag & ZU_AUTOMAT_AGGRESSIVE) {
        bool close = a->distancetarget2d < a->distancetargetfight;
        if (close) a->state = ZU_AUTOMAT_FIGHT;
        // With the fire-when-run flag the automat shoots at any distance; without it, only once
        // the target is within fighting distance.
        if ((a->flag & ZU_AUTOMAT_FIREWHENRUN) != 0 || close) fireattempt(a, fireangz);
    }
    setinertiatarget(a, a->distancetarget3d < a->runlimit ? a->speedwalk : a->speedrun);
}

// Inertia stepped once per millisecond, then the move and
// its collision test.
void move(zu_tautomat *a, zu_tactor *actor)
{
    int t = frametime();
    float sumx = 0.0f, sumz = 0.0f, dx, dz;
    // In the air there is no target velocity to ease toward: the inertia just loses 0.3% per
    // millisecond, about half of it in 231 ms, so a jumper cannot steer.
    if (a->state == ZU_AUTOMAT_JUMP) {
        for (int i = 0; i < t; i++) {
            a->inertiax = a->inertiax * 99.7f / 100.0f;
            a->inertiaz = a->inertiaz * 99.7f / 100.0f;
            sumx += a->inertiax;
            sumz += a->inertiaz;
        }
        if (a->inertiax > -0.01f && a->inertiax < 0.01f) a->inertiax = 0.0f;
        if (a->inertiaz > -0.01f && a->inertiaz < 0.01f) a->inertiaz = 0.0f;
        float tt = t > 0 ? (float)t * (float)t : 0.0f;
        dx = sumx + a->directspeedx * tt;
        dz = sumz + a->directspeedz * tt;
    } else {
        // Each millisecond closes 1% of the gap to the target velocity, about 63% of it after 100
        // ms. Stepping by the millisecond rather than by the frame makes two 8 ms frames add up
        // like one of 16 ms. The sum of the steps is the distance covered, so speeds are in units
        // per millisecond.
        for (int i = 0; i < t; i++) {
            a->inertiax = a->inertiatargetx * 0.01f + a->inertiax * 99.0f / 100.0f;
            a->inertiaz = a->inertiatargetz * 0.01f + a->inertiaz * 99.0f / 100.0f;
            sumx += a->inertiax;
            sumz += a->inertiaz;
        }
        // The easing only approaches zero, so tiny leftovers are cut off here; otherwise a stopped
        // automat would keep creeping.
        if (a->inertiax > -0.001f && a->inertiax < 0.001f) a->inertiax = 0.0f;
        if (a->inertiaz > -0.001f && a->inertiaz < 0.001f) a->inertiaz = 0.0f;
        float ft = t > 0 ? (float)t : 0.0f;
        dx = sumx + a->directspeedx * ft;
        dz = sumz + a->directspeedz * ft;
    }
    memcpy(a->lastmovefrom, actor->pos, sizeof a->lastmovefrom);
    zu_actor_move(actor, dx, 0.0f, dz);
    zu_actor_testcol2d(actor, actor->colid, a->colposition, a->colcylinder, a->colsphere);
    // Saved after the collision test, so lastmoveto holds where the actor really ended up, not
    // where the inertia alone would have put it.
    memcpy(a->lastmoveto, actor->pos, sizeof a->lastmoveto);
    a->lastmoved = 1;
    // A jumper keeps its previous destangx and destangz, since the slope below matters only on the
    // ground.
    if (a->state == ZU_AUTOMAT_JUMP) return;
    int32_t ax = 0, az = 0;
    if (a->flag & (ZU_AUTOMAT_PERPENDICULARX | ZU_AUTOMAT_PERPENDICULARZ))
        zu_eng3d_normaltoangle(actor->colnorm[0], actor->colnorm[1], actor->colnorm[2], &ax, a->angy, &az);
    // These tilts are goals for the turning states, which pass them to zu_automat_interpolang. An
    // axis without its flag goes back to upright.
    a->destangx = (a->flag & ZU_AUTOMAT_PERPENDICULARX) != 0 ? ax : 0;
    a->destangz = (a->flag & ZU_AUTOMAT_PERPENDICULARZ) != 0 ? az : 0;
}

} // namespace

// Group choices ------------------------------------------------------------------------

int zu_automat_getwaitgroup(zu_tautomat *a)
{
    if (a == nullptr) return 0;
    bool weapon = zu_automat_isweaponform(a) != 0;
    int slot = (a->flag & ZU_AUTOMAT_CRAWL) != 0 ? (weapon ? ZU_AUTOMAT_SLOTCRAWLWAITWEAPON : ZU_AUTOMAT_SLOTCRAWLWAIT)
                                                  : (weapon ? ZU_AUTOMAT_SLOTWAITWEAPON : ZU_AUTOMAT_SLOTWAIT);
    return a->groupanimslot[slot];
}

int zu_automat_getwalkgroup(zu_tautomat *a)
{
    if (a == nullptr) return 0;
    bool weapon = zu_automat_isweaponform(a) != 0;
    int slot = (a->flag & ZU_AUTOMAT_CRAWL) != 0 ? (weapon ? ZU_AUTOMAT_SLOTCRAWLWEAPON : ZU_AUTOMAT_SLOTCRAWL)
                                                  : (weapon ? ZU_AUTOMAT_SLOTWALKWEAPON : ZU_AUTOMAT_SLOTWALK);
    return a->groupanimslot[slot];
}

// Running outranks crawling: a non-zero run takes the run family even with the crawl flag set. The
// result is a group taken from the automat's own slots, not the slot number.
int zu_automat_getmovinggroup(zu_tautomat *a, int run)
{
    if (a == nullptr) return 0;
    // Per family: forward, up-left, left, down-left, down; then the same
    // with a weapon.
    static const int8_t slots[3][2][5] = {
        {{21, 25, 23, 26, 22}, {29, 33, 31, 34, 30}}, // run
        {{44, 48, 46, 49, 45}, {53, 57, 55, 58, 54}}, // crawl
        {{2, 6, 4, 7, 3}, {10, 14, 12, 15, 11}},      // walk
    };
    int family = run != 0 ? 0 : (a->flag & ZU_AUTOMAT_CRAWL) != 0 ? 1 : 2;
    int weapon = zu_automat_isweaponform(a) != 0 ? 1 : 0;
    int d = zu_automat_getdeltaanglook(a);
    // The sectors are 1024 wide and centred on 0, 1024, 2048 and 3072, with 2048 a quarter turn.
    // An armed walker with d = 600 falls in the second, which gives slots[2][1][1], slot 14.
    int direction = d >= -512 && d <= 512 ? 0 : d >= 513 && d <= 1536 ? 1 : d >= 1537 && d <= 2560 ? 2
                                            : d >= 2561 && d <= 3584 ? 3
                                                                     : 4;
    return a->groupanimslot[slots[family][weapon][direction]];
}

// Helpers -------------------------------------------------------------------------------

int zu_automat_updategroupanim(zu_tautomat *a)
{
    if (a == nullptr) return 0;
    zu_tactor *actor = a->actor.get();
    if (actor == nullptr) return 0;
    // A changed group takes effect at once. While the group stays the same, a new random animation
    // is considered only at the end of the current one, and then one time in four, so animations
    // repeat a few times before they vary.
    if (a->nextgroupanim != a->currentgroupanim) {
        a->currentgroupanim = a->nextgroupanim;
        zu_actor_setnextanim(actor, zu_model_getrandomgroupanim(actor->model.get(), a->currentgroupanim));
    } else if ((actor->animevent & ZU_ACTOR_EVENTEND) != 0 && onein4())
        zu_actor_setnextanim(actor, zu_model_getrandomgroupanim(actor->model.get(), a->currentgroupanim));
    return 0;
}

// Turns the three angles by at most one step each and returns 1 only when all three have arrived,
// so a single lagging axis keeps the caller in its turning state.
int zu_automat_interpolang(zu_tautomat *a, int ax, int ay, int az, int step)
{
    if (a == nullptr) return 0;
    int32_t *angle[3] = {&a->angx, &a->angy, &a->angz};
    const int32_t target[3] = {ax, ay, az};
    int arrived = 0;
    for (int i = 0; i < 3; i++) {
        int32_t t = target[i];
        zu_eng3d_prepinterpolang(angle[i], &t);
        *angle[i] += t - *angle[i] >= 0 ? step : -step;
        int32_t now = *angle[i];
        // The target is reloaded because the previous call received t by address and may have
        // changed it.
        t = target[i];
        zu_eng3d_prepinterpolang(&now, &t);
        int64_t remaining = (int64_t)now - (int64_t)t;
        if (remaining < 0) remaining = -remaining;
        // Within one step of the target the angle snaps to it, which stops it swinging back and
        // forth. From 100 to 130 with step 20, the angle goes to 120, 10 remain, and it becomes
        // 130; toward 200 it stays at 120. An axis already on target steps off and is snapped
        // back, so it counts as arrived.
        if ((int64_t)step >= remaining) {
            *angle[i] = target[i];
            arrived++;
        }
    }
    return arrived == 3 ? 1 : 0;
}

int zu_automat_getdeltaanglook(zu_tautomat *a)
{
    if (a == nullptr || !a->actor) return 0;
    zu_tactor *actor = a->actor.get();
    // Both angles go in by address, so the automat's and the actor's own fields may be adjusted
    // here, not copies. The difference is how far the body's travel direction departs from where
    // the actor faces, which is non-zero when it looks at its target while moving elsewhere.
    zu_eng3d_prepinterpolang(&a->angy, &actor->ang[1]);
    return a->angy - actor->ang[1];
}

int zu_automat_transformvector2d(zu_tautomat *a, float *x, float *z)
{
    if (x == nullptr || z == nullptr) return 0;
    if (a == nullptr) {
        *x = *z = 0.0f;
        return 0;
    }
    float c = zu_eng3d_getfcos(a->angy), s = zu_eng3d_getfsin(a->angy);
    // Both inputs are copied first, since each output needs both. A vector (0, speed) comes out as
    // (speed * sin, -speed * cos), the forward direction used throughout.
    float vx = *x, vz = *z;
    *x = -(vx * c - vz * s);
    *z = -(vx * s + vz * c);
    return 0;
}

// With angx and angz at 0 the x and z results equal those of the 2D version, and y comes out
// negated.
int zu_automat_transformvector3d(zu_tautomat *a, float *x, float *y, float *z)
{
    if (x == nullptr || y == nullptr || z == nullptr) return 0;
    if (a == nullptr) {
        *x = *y = *z = 0.0f;
        return 0;
    }
    float cx = zu_eng3d_getfcos(a->angx), sx = zu_eng3d_getfsin(a->angx);
    float cy = zu_eng3d_getfcos(a->angy), sy = zu_eng3d_getfsin(a->angy);
    float cz = zu_eng3d_getfcos(a->angz), sz = zu_eng3d_getfsin(a->angz);
    float vx = *x, vy = *y, vz = *z;
    *x = -(vx * cy * cz + vy * (cx * sz + sx * sy * cz) + vz * (sx * sz - cx * sy * cz));
    *y = -(-vx * cy * sz + vy * (cx * cz - sx * sy * sz) + vz * (cx * sy * sz + sx * cz));
    *z = -(vx * sy - vy * sx * cy + vz * cx * cy);
    return 0;
}

int zu_automat_project(zu_tautomat *a, float speed, float upspeed, int angle)
{
    // A second throw during a jump is ignored, so the arc under way is not restarted.
    if (a == nullptr || a->state == ZU_AUTOMAT_JUMP) return 0;
    a->state = ZU_AUTOMAT_JUMP;
    // The angle is a world heading, independent of angy, with the same forward convention as
    // zu_automat_transformvector2d.
    a->inertiax = zu_eng3d_getfsin(angle) * speed;
    a->inertiaz = -(zu_eng3d_getfcos(angle) * speed);
    a->jumpspeed = upspeed;
    a->jumptime = 0;
    a->jumpstart = (a->actor ? a->actor->pos[1] : 0.0f) + a->colposition;
    return 0;
}

// Restarts the fall from the present height with no upward speed. The state is left alone, so this
// does not itself start or end a jump.
int zu_automat_resetjump(zu_tautomat *a)
{
    if (a == nullptr) return 0;
    a->jumpstart = a->actor ? a->actor->pos[1] : 0.0f;
    a->jumpspeed = 0.0f;
    a->jumptime = 0;
    return 0;
}

int zu_automat_resetinertiapos(zu_tautomat *a)
{
    if (a != nullptr) a->inertiax = a->inertiaz = 0.0f;
    return 0;
}

// The frame ---------------------------------------------------------------------------------

int zu_automat_manage(zu_tautomat *a)
{
    if (a == nullptr) return 0;
    // Cleared before the early returns, so a disabled or player-driven automat does not keep last
    // frame's speeds.
    a->directspeedx = a->directspeedz = 0.0f;
    a->inertiatargetx = a->inertiatargetz = 0.0f;
    if ((a->flag & ZU_AUTOMAT_ENABLED) == 0) return 0;
    zu_tactor *actor = a->actor.get();
    if (actor == nullptr) return 0;
    prefetchframe(a, actor);
    zu_tactorgridscope round(main_tbase, actor); // the actor index serves this automat's tests

    // A displayed actor pushes, and is pushed by, the living automats' actors
    // within reach whose sectors see its own.
    if (actor->flags & ZU_ACTOR_DISPLAYED) zu_automat_push(actor);

    // An enabled player drives the automat this frame.
    zu_tplayer *player = a->player.get();
    // The return comes after the push, so a player-driven automat still pushes its neighbours but
    // gets no state, animation or move from here.
    if (player != nullptr && (player->flags & ZU_PLAYER_DISABLED) == 0) return 0;

    float floory = actor->colpos[1];
    bool skipstate = false;
    if (alive(a)) {
        if (a->state != ZU_AUTOMAT_JUMP) {
            // Heights grow downward, so smaller means higher. With the floor at 100 and
            // colposition at -50, a height of 60 is set down on the floor, which absorbs steps and
            // slopes, while one of 40 starts a fall with no initial speed.
            if (actor->pos[1] < floory + a->colposition) {
                a->state = ZU_AUTOMAT_JUMP;
                a->jumpstart = actor->pos[1];
                a->jumpspeed = 0.0f;
                a->jumptime = 0;
            } else
                actor->pos[1] = floory;
        }
        zu_automat_checktarget(a);
        // Messages are left unhandled while a living automat is in the air. A non-zero result
        // skips the state handler for this frame, but the animation, angles and move below still
        // happen.
        if (a->state != ZU_AUTOMAT_JUMP) skipstate = zu_automat_managemessage(a) != 0;
    } else {
        actor->pos[1] = floory;
        zu_actor_freemessage(actor, -1);
    }

    if (!skipstate) {
        // Forced on every frame without life until the death handler reaches the dead state, so
        // death overrides whatever state was running, a jump included.
        if (!alive(a) && a->state != ZU_AUTOMAT_DEAD) a->state = ZU_AUTOMAT_DEATH;
        // A state a script set outside the table has no handler: the
        // automat idles in it.
        if (a->state >= 0 && a->state < ZU_AUTOMAT_NBSTATE) ptr_tglobalautomat.statetable[a->state](a);
    }

    // Comes after the handlers because they choose nextgroupanim; run earlier, it would show each
    // choice one frame late.
    zu_automat_updategroupanim(a);

    if (a->target && (a->flag & ZU_AUTOMAT_LOOKTARGET) != 0) {
        // Only the displayed actor turns to the target, by 8 per millisecond, so a quarter turn
        // takes 256 ms. The automat's angy keeps the travel direction, and the gap between the two
        // selects the sideways and backward groups.
        if (alive(a)) zu_actor_interpolang(actor, a->angx, a->targetangy, a->angz, frametime() * 8);
    } else {
        actor->ang[0] = a->angx;
        actor->ang[1] = a->angy;
        actor->ang[2] = a->angz;
    }

    // The death state still moves, with a target velocity of zero, so a body killed while running
    // slides to rest before the dead state freezes it.
    if (a->state != ZU_AUTOMAT_SLEEP && a->state != ZU_AUTOMAT_DEAD) move(a, actor);
    return 0;
}

// States --------------------------------------------------------------------------------------

void zu_automat_managesleep(zu_tautomat *a)
{
    a->nextgroupanim = zu_automat_getwaitgroup(a);
    // Waking takes two steps: this frame only enters the wait state, whose handler decides next
    // frame between fighting and running.
    if (a->target) a->state = ZU_AUTOMAT_WAIT;
}

void zu_automat_managewait(zu_tautomat *a)
{
    a->nextgroupanim = zu_automat_getwaitgroup(a);
    if (a->target) {
        fightorrun(a);
        return;
    }
    // The two tests draw separately, so talking and setting off are independent: on average one
    // every 16 seconds and the other every 8.
    if (chance(17)) playsound(a, a->soundruntalk);
    if (chance(18)) a->state = ZU_AUTOMAT_WALK;
}

void zu_automat_managewalk(zu_tautomat *a)
{
    a->nextgroupanim = zu_automat_getwalkgroup(a);
    if (a->target) {
        fightorrun(a);
        return;
    }
    setinertiatarget(a, a->speedwalk);
    if (a->actor->flags & ZU_ACTOR_LASTCOLLISION) {
        // Until this passes, about every 2 seconds on average, the walker keeps pressing against
        // the obstacle rather than turning on first contact.
        if (chance(20)) {
            a->destangy = zu_sys_getrandom() & 8191;
            a->state = ZU_AUTOMAT_TURNWALK;
        }
        return;
    }
    if (chance(20))
        a->state = ZU_AUTOMAT_WAIT;
    else if (samechance(23))
        nudge(a);
}

void zu_automat_manageturnwalk(zu_tautomat *a)
{
    a->nextgroupanim = zu_automat_getwalkgroup(a);
    if (a->target) {
        fightorrun(a);
        return;
    }
    setinertiatarget(a, a->speedwalk);
    // The automat keeps walking while it turns, so it follows a curve. The tilts set by move must
    // arrive as well as the heading.
    if (zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a)) == 1)
        a->state = ZU_AUTOMAT_WALK;
}

void zu_automat_managejump(zu_tautomat *a)
{
    zu_tactor *actor = a->actor.get();
    a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTJUMP];
    // The time is passed by address and carries the arc from frame to frame, while jumpstart and
    // jumpspeed stay fixed for the whole jump.
    float y = zu_eng3d_getgravity(a->jumpstart, a->jumpspeed, &a->jumptime, a->gravity, frametime());
    float floory = actor->colpos[1];
    if (y < floory) {
        actor->pos[1] = y;
        return;
    }
    actor->pos[1] = floory;
    // Negative when the landing is below the start: from 20 down to a floor at 100 gives -80.
    a->lastjumplevel = a->jumpstart - floory;
    a->state = a->target ? ZU_AUTOMAT_RUN : ZU_AUTOMAT_WAIT;
}

void zu_automat_managerun(zu_tautomat *a)
{
    if (!a->target) {
        a->state = ZU_AUTOMAT_WAIT;
        return;
    }
    runapproach(a, a->actor->ang[2]);
    if (a->actor->flags & ZU_ACTOR_LASTCOLLISION) {
        // Each test draws afresh and is reached only if the one before failed. findroute may
        // decline, in which case the automat just keeps running until a later frame.
        if (chance(20))
            findroute(a);
        else if (chance(20))
            turntowardoraway(a);
        else if (chance(20)) {
            // The draw is below t << 20, but its low 13 bits, one full turn of 8192, are still
            // free, so the heading can be any.
            a->destangy = (int32_t)lastdraw;
            a->state = ZU_AUTOMAT_TURNRUN;
        }
        return;
    }
    if (chance(17)) playsound(a, a->soundruntalk);
    if (chance(20)) {
        nudge(a);
        return;
    }
    if ((a->flag & ZU_AUTOMAT_AGGRESSIVE) != 0 && zu_automat_isweaponform(a) && chance(21)) {
        a->destangy = a->targetangy;
        a->state = ZU_AUTOMAT_FIRE;
        return;
    }
    // The last draw comes from the fire test if that was reached, otherwise from the nudge test,
    // and it has already failed there. With 16 ms after a failed nudge test, r >> 20 is at least
    // 16 and this passes up to 127.
    if (samechance(23)) turntowardoraway(a);
}

void zu_automat_manageturnrun(zu_tautomat *a)
{
    if (!a->target) {
        a->state = ZU_AUTOMAT_WAIT;
        return;
    }
    runapproach(a, a->angz);
    // Finishing the turn returns to running even when runapproach has just chosen to fight; the
    // run handler then judges the distance again next frame.
    if (zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a)) == 1) a->state = ZU_AUTOMAT_RUN;
}

void zu_automat_manageprotect(zu_tautomat *a)
{
    a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTPROTECT];
    if (!a->target) {
        a->state = ZU_AUTOMAT_WAIT;
        return;
    }
    if (a->actor->animevent & ZU_ACTOR_EVENTEND) {
        a->state = ZU_AUTOMAT_RUN;
        // Choosing the moving group in the same frame lets zu_automat_updategroupanim switch now,
        // instead of possibly drawing another protect animation at the end of this one.
        a->nextgroupanim = zu_automat_getmovinggroup(a, running(a));
    }
}

void zu_automat_managehit(zu_tautomat *a)
{
    a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTHIT];
    // The hit plays to its end even if the target is lost meanwhile; the target only decides what
    // follows.
    if ((a->actor->animevent & ZU_ACTOR_EVENTEND) == 0) return;
    if (a->target) {
        a->state = ZU_AUTOMAT_RUN;
        a->nextgroupanim = zu_automat_getmovinggroup(a, running(a));
    } else {
        a->state = ZU_AUTOMAT_WALK;
        a->nextgroupanim = zu_automat_getwalkgroup(a);
    }
}

void zu_automat_managedeath(zu_tautomat *a)
{
    a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTDEATH];
    if (a->actor->animevent & ZU_ACTOR_EVENTEND) {
        a->state = ZU_AUTOMAT_DEAD;
        a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTDEAD];
    }
}

void zu_automat_managedead(zu_tautomat *a)
{
    // Life given back to a dead automat revives it through the wait state.
    if (alive(a)) {
        a->state = ZU_AUTOMAT_WAIT;
        return;
    }
    a->life = 0.0f;
    // Dropping the target each frame keeps a revived automat from resuming its old pursuit through
    // a stale one.
    a->target = {};
    a->nextgroupanim = a->groupanimslot[ZU_AUTOMAT_SLOTDEAD];
}

void zu_automat_manageswim(zu_tautomat *a) { (void)a; }

// Shared with the message, combat and route sources -----------------------------------------

int zu_automat_chance(int n) { return chance(n) ? 1 : 0; }

// The mask should be a power of two minus one: 3 gives one time in four and 0 always succeeds.
// Unlike zu_automat_chance, this leaves the stored last draw untouched, so it can stand between a
// test and one that reuses its value.
int zu_automat_onein(uint32_t mask) { return ((uint32_t)zu_sys_getrandom() & mask) == 0 ? 1 : 0; }

void zu_automat_playsound(zu_tautomat *a, const char *name) { playsound(a, name); }

void zu_automat_setinertiaforward(zu_tautomat *a, float speed) { setinertiatarget(a, speed); }

void zu_automat_turntowardoraway(zu_tautomat *a) { turntowardoraway(a); }
