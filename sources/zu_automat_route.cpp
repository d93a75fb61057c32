// Velkoran Zu automats: routes through a path-finding graph. An automat
// that cannot walk straight to where it wants to be heads for the graph
// node nearest to itself and then hop by hop, along the graph's way table,
// to the node nearest to its destination: the two path-finding states
// chase a target that way, and the movement messages of scripts (move to
// an actor, move to a point, follow a key-framed path) use the same route.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_eng3d.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_sys.h"

#include <cstdint>

namespace {

int frametime() { return zu_sys_gettimer(); }

int turnstep(const zu_tautomat *a) { return zu_ftoi(a->speedrot * (float)frametime()); }

bool collided(const zu_tautomat *a) { return (a->actor->flags & ZU_ACTOR_LASTCOLLISION) != 0; }

bool running(const zu_tautomat *a) { return a->distancetarget3d >= a->runlimit; }

// A fresh random heading.
int randomheading() { return zu_sys_getrandom() & 8191; }

// The heading from the actor toward a point.
int headingto(const zu_tactor *actor, float x, float z)
{
    return zu_eng3d_getargument(x - actor->pos[0], z - actor->pos[2]) + 2048;
}

void aimatnode(zu_tautomat *a, zu_tpathfind *graph, int node)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    zu_pathfind_getnodepos(graph, node, &x, &y, &z);
    a->destangy = headingto(a->actor.get(), x, z);
}

// Looks for a route from the graph node nearest to `from` to the one
// nearest to `to`: found when both exist, differ and lead there in less
// than `distance`. A route that is not found leaves the one being followed
// as it was.
bool searchroute(zu_tautomat *a, zu_tpathfind *graph, const float to[3], const float from[3], float distance)
{
    int32_t id = a->actor->colid;
    float radius = 0.0f, dto = 0.0f, dfrom = 0.0f;
    ptr_tglobalautomat.nbroutelookup++;
    int nodeto = zu_pathfind_findnode2d(graph, nullptr, to[0], to[1], to[2], id, &radius, &dto);
    if (nodeto == -1) return false;
    ptr_tglobalautomat.nbroutelookup++;
    int nodefrom = zu_pathfind_findnode2d(graph, nullptr, from[0], from[1], from[2], id, &radius, &dfrom);
    if (nodefrom == -1 || nodefrom == nodeto || !(dfrom + dto < distance)) return false;
    a->pathnodeto = nodeto;
    a->pathnodefrom = nodefrom;
    return true;
}

// A route found starts with the automat's own node.
void startroute(zu_tautomat *a, zu_tpathfind *graph)
{
    a->flag |= ZU_AUTOMAT_FIRSTHOP;
    aimatnode(a, graph, a->pathnodefrom);
}

// The node the automat heads for, with its radius: its own first node on a
// first hop, else the next hop toward pathnodeto. -1 when the way table
// has no way there: the route is over and the automat goes straight.
int waypoint(zu_tautomat *a, zu_tpathfind *graph, float *radius)
{
    int node = -1;
    if ((a->flag & ZU_AUTOMAT_FIRSTHOP) != 0)
        node = a->pathnodefrom;
    else {
        float linkradius = 0.0f, length = 0.0f;
        ptr_tglobalautomat.nbroutelookup++;
        zu_pathfind_getnodeway(graph, a->pathnodefrom, a->pathnodeto, &node, &linkradius, &length);
    }
    if (node < 0 || node >= zu_pathfind_getnbnode(graph)) {
        *radius = 0.0f;
        return -1;
    }
    *radius = zu_pathfind_getnoderadius(graph, node);
    return node;
}

// Whether the actor passed within radius of the node: along what moved it
// this frame, or along the automat's own last step, which the level's
// saved previous position no longer holds.
bool reached(zu_tautomat *a, zu_tpathfind *graph, int node, float radius)
{
    zu_tactor *actor = a->actor.get();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    zu_pathfind_getnodepos(graph, node, &x, &y, &z);
    const float *p0 = actor->lastpos, *p1 = actor->pos;
    if (zu_eng3d_getdistpointsegment(x, y, z, p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]) <= radius) return true;
    if (a->lastmoved == 0) return false;
    const float *m0 = a->lastmovefrom, *m1 = a->lastmoveto;
    return zu_eng3d_getdistpointsegment(x, y, z, m0[0], m0[1], m0[2], m1[0], m1[1], m1[2]) <= radius;
}

// Past the waypoint: the automat's own node is behind it, or the waypoint
// becomes the node it walks from. The next waypoint, -1 when none.
int advance(zu_tautomat *a, zu_tpathfind *graph, int node, float *radius)
{
    if ((a->flag & ZU_AUTOMAT_FIRSTHOP) != 0)
        a->flag &= ~ZU_AUTOMAT_FIRSTHOP;
    else
        a->pathnodefrom = node;
    return waypoint(a, graph, radius);
}

// The waypoint has been passed: the next one, or -1 when the route is done
// (that was the destination's node) or has no way on.
int passnode(zu_tautomat *a, zu_tpathfind *graph, int node, float *radius)
{
    return node == a->pathnodeto ? -1 : advance(a, graph, node, radius);
}

// The fire attempt of the chase, with the automat's angle z.
void fireattempt(zu_tautomat *a, uint32_t soundmask)
{
    if (!zu_automat_isweaponform(a) || a->targetdeltaangy >= a->fireanglemax) return;
    if (zu_automat_isfirelineclear(a)) zu_automat_firetarget(a, a->angz, soundmask);
}

// Group and attack of the two path-finding states.
void chase(zu_tautomat *a)
{
    a->nextgroupanim = zu_automat_getmovinggroup(a, running(a));
    if ((a->flag & ZU_AUTOMAT_AGGRESSIVE) == 0) return;
    bool close = a->distancetarget2d < a->distancetargetfight;
    if (close) a->state = ZU_AUTOMAT_FIGHT;
    if ((a->flag & ZU_AUTOMAT_FIREWHENRUN) != 0 || close) fireattempt(a, 3);
}

// The target seen from the head: the chase goes straight again.
bool targetinsight(zu_tautomat *a)
{
    zu_tactor *actor = a->actor.get(), *other = a->target->actor.get();
    return a->distancetarget2d < a->distancetargetdetectmax &&
           zu_actor_checkactorvisible(actor, other, a->distancetargetdetectmin, a->distancetargetdetectmax, 0.0f,
                                      a->headheight, a->target->headheight, a->visibilityradius, actor->colid, 2) == 1;
}

void chasespeed(zu_tautomat *a)
{
    zu_automat_setinertiaforward(a, a->distancetarget3d < a->runlimit ? a->speedwalk : a->speedrun);
}

// The search of the chase: from the automat's feet to the target's.
bool searchtarget(zu_tautomat *a, zu_tpathfind *graph)
{
    zu_tactor *actor = a->actor.get(), *other = a->target->actor.get();
    const float to[3] = {other->pos[0], other->pos[1] + a->target->colposition, other->pos[2]};
    const float from[3] = {actor->pos[0], actor->pos[1] + a->colposition, actor->pos[2]};
    return searchroute(a, graph, to, from, a->distancetarget2d);
}

// The steps both path-finding states begin with; false when the state
// handed over.
bool chasebegin(zu_tautomat *a)
{
    if (!a->pathfind) {
        a->state = ZU_AUTOMAT_RUN;
        return false;
    }
    zu_tautomat *target = a->target.get();
    if (target == nullptr || !target->actor) {
        a->state = ZU_AUTOMAT_WAIT;
        return false;
    }
    chase(a);
    return true;
}

// Payload of a movement message, read from its slots each frame.
struct tmovement {
    float x, y, z;
    float stop;
    int group;
    zu_tpathfind *graph;
    int duration;
    int flags;        // 1 run, 2 fire while moving
    int phaseslot;    // phase 0 straight, 1 turning, 2 route, 3 turning to a node
    int searchedslot; // 1 once the route was looked for
    int elapsedslot;  // ms
};

enum { PHASESTRAIGHT, PHASETURN, PHASEROUTE, PHASETURNNODE };

void firewhilemoving(zu_tautomat *a, int flags)
{
    if ((flags & 2) != 0 && a->target) fireattempt(a, 1);
}

void ontheground(zu_tactor *actor) { actor->pos[1] = actor->colpos[1] + 0.1f; }

int movement(zu_tautomat *a, zu_tbasemessage *message, const tmovement &m)
{
    zu_tactor *actor = a->actor.get();
    const float dx = m.x - actor->pos[0], dz = m.z - actor->pos[2];
    const float d = zu_eng3d_getdistpoint(actor->pos[0], actor->pos[1], actor->pos[2], m.x, m.y, m.z);
    if (d <= m.stop) {
        zu_actor_popmessage(actor, ptr_tglobalautomat.messageid);
        a->state = ZU_AUTOMAT_WAIT;
        return 0;
    }
    if (m.duration != 0) {
        int64_t elapsed = (int64_t)zu_actor_readmessageint(message, m.elapsedslot) + frametime();
        if (m.duration <= elapsed) {
            zu_actor_popmessage(actor, ptr_tglobalautomat.messageid);
            a->state = ZU_AUTOMAT_WAIT;
            return 0;
        }
        zu_actor_writemessageint(message, m.elapsedslot, (int)elapsed);
    }
    const bool run = (m.flags & 1) != 0;
    a->nextgroupanim = m.group == -1 ? zu_automat_getmovinggroup(a, run ? 1 : 0) : m.group;

    zu_tpathfind *graph = m.graph != nullptr ? m.graph : a->pathfind.get();
    int phase = zu_actor_readmessageint(message, m.phaseslot);
    const float to[3] = {m.x, m.y, m.z}, from[3] = {actor->pos[0], actor->pos[1], actor->pos[2]};
    auto setphase = [&](int p) {
        phase = p;
        zu_actor_writemessageint(message, m.phaseslot, p);
    };
    if (graph == nullptr) {
        if (phase == PHASEROUTE || phase == PHASETURNNODE) setphase(PHASESTRAIGHT);
    } else if (zu_actor_readmessageint(message, m.searchedslot) == 0) {
        zu_actor_writemessageint(message, m.searchedslot, 1);
        if (searchroute(a, graph, to, from, d)) {
            setphase(PHASETURNNODE);
            startroute(a, graph);
        }
    }
    firewhilemoving(a, m.flags);

    const float speed = run ? a->speedrun : a->speedwalk;
    float radius = 0.0f;
    switch (phase) {
    case PHASESTRAIGHT:
        zu_automat_setinertiaforward(a, speed);
        if (collided(a)) {
            ontheground(actor);
            if (zu_automat_chance(20) && graph != nullptr) {
                if (searchroute(a, graph, to, from, d)) {
                    setphase(PHASEROUTE);
                    startroute(a, graph);
                    return 1;
                }
            } else {
                ontheground(actor);
                if (zu_automat_chance(20)) {
                    a->destangy = randomheading();
                    setphase(PHASETURN);
                    return 1;
                }
            }
        }
        if (zu_automat_chance(23)) {
            a->destangy = zu_eng3d_getargument(dx, dz) + 2048;
            setphase(PHASETURN);
        }
        ontheground(actor);
        return 1;
    case PHASETURN:
        zu_automat_setinertiaforward(a, speed);
        ontheground(actor);
        if (zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a)) == 1) setphase(PHASESTRAIGHT);
        return 1;
    case PHASEROUTE: {
        int node = waypoint(a, graph, &radius);
        if (node == -1) {
            setphase(PHASESTRAIGHT);
            return 1;
        }
        zu_automat_setinertiaforward(a, speed);
        if (reached(a, graph, node, radius)) {
            // The last node leaves the last stretch to the straight walk.
            node = passnode(a, graph, node, &radius);
            if (node == -1) {
                setphase(PHASESTRAIGHT);
                return 1;
            }
            aimatnode(a, graph, node);
            setphase(PHASETURNNODE);
            return 1;
        }
        if (collided(a)) {
            ontheground(actor);
            if (zu_automat_chance(20)) {
                if (searchroute(a, graph, to, from, d))
                    startroute(a, graph);
                else
                    setphase(PHASESTRAIGHT);
                return 1;
            }
            if (zu_automat_chance(20)) {
                a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
                a->destangy = randomheading();
                a->flag |= ZU_AUTOMAT_FIRSTHOP;
                setphase(PHASETURNNODE);
                return 1;
            }
            if (zu_automat_chance(20)) {
                aimatnode(a, graph, node);
                setphase(PHASETURNNODE);
                return 1;
            }
        }
        if (zu_automat_chance(26)) {
            aimatnode(a, graph, node);
            setphase(PHASETURNNODE);
        }
        return 1;
    }
    case PHASETURNNODE: {
        int node = waypoint(a, graph, &radius);
        if (node == -1) {
            setphase(PHASESTRAIGHT);
            return 1;
        }
        zu_automat_setinertiaforward(a, speed);
        ontheground(actor);
        if (reached(a, graph, node, radius)) {
            // As while following the route: the last node passed, the
            // destination lies straight ahead, not back at that node.
            node = passnode(a, graph, node, &radius);
            if (node == -1) {
                setphase(PHASESTRAIGHT);
                return 1;
            }
            aimatnode(a, graph, node);
            a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
        }
        if (zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a)) == 1) {
            a->angy = a->destangy;
            setphase(PHASEROUTE);
        }
        return 1;
    }
    default:
        return 1;
    }
}

} // namespace

// Path-finding states ---------------------------------------------------------------------------

void zu_automat_managerunpathfind(zu_tautomat *a)
{
    if (!chasebegin(a)) return;
    zu_tpathfind *graph = a->pathfind.get();
    float radius = 0.0f;
    int node = waypoint(a, graph, &radius);
    if (targetinsight(a) || node == -1) {
        a->state = ZU_AUTOMAT_RUN;
        return;
    }
    chasespeed(a);
    if (reached(a, graph, node, radius)) {
        node = passnode(a, graph, node, &radius);
        if (node == -1) {
            a->state = ZU_AUTOMAT_RUN;
            return;
        }
        aimatnode(a, graph, node);
        a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
    }
    if (collided(a)) {
        if (zu_automat_chance(20)) {
            if (searchtarget(a, graph)) {
                a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
                startroute(a, graph);
                return;
            }
        } else if (zu_automat_chance(20)) {
            a->destangy = randomheading();
            a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
            a->flag |= ZU_AUTOMAT_FIRSTHOP;
            return;
        } else if (zu_automat_chance(20)) {
            aimatnode(a, graph, node);
            a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
        }
    }
    if (zu_automat_chance(17)) zu_automat_playsound(a, a->soundruntalk);
    // Almost every frame: r >> 26 is 0..31.
    if (zu_automat_chance(26)) {
        aimatnode(a, graph, node);
        a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
    }
}

void zu_automat_manageturnrunpathfind(zu_tautomat *a)
{
    if (!chasebegin(a)) return;
    if (targetinsight(a)) {
        a->state = ZU_AUTOMAT_RUN;
        return;
    }
    chasespeed(a);
    zu_tpathfind *graph = a->pathfind.get();
    float radius = 0.0f;
    int node = waypoint(a, graph, &radius);
    if (node == -1) {
        a->state = ZU_AUTOMAT_RUN;
        return;
    }
    if (reached(a, graph, node, radius)) {
        node = passnode(a, graph, node, &radius);
        if (node == -1) {
            a->state = ZU_AUTOMAT_RUN;
            return;
        }
        aimatnode(a, graph, node);
        a->state = ZU_AUTOMAT_TURNRUNPATHFIND;
    }
    if (zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a)) == 1) {
        a->angy = a->destangy;
        a->state = ZU_AUTOMAT_RUNPATHFIND;
    }
}

// Movement messages --------------------------------------------------------------------------------

int zu_automat_managemessagemovetoactor(zu_tautomat *a, zu_tbasemessage *message)
{
    auto *destination = static_cast<zu_tactor *>(zu_actor_readmessagevoid(message, 0));
    if (destination == nullptr) {
        // Nobody to go to.
        zu_actor_popmessage(a->actor.get(), ptr_tglobalautomat.messageid);
        a->state = ZU_AUTOMAT_WAIT;
        return 0;
    }
    tmovement m{};
    m.x = destination->pos[0], m.y = destination->pos[1], m.z = destination->pos[2];
    m.stop = zu_actor_readmessagefloat(message, 1);
    m.group = zu_actor_readmessageint(message, 2);
    m.graph = static_cast<zu_tpathfind *>(zu_actor_readmessagevoid(message, 3));
    m.duration = zu_actor_readmessageint(message, 4);
    m.flags = zu_actor_readmessageint(message, 5);
    m.phaseslot = 6, m.searchedslot = 7, m.elapsedslot = 8;
    return movement(a, message, m);
}

int zu_automat_managemessagemovetopos(zu_tautomat *a, zu_tbasemessage *message)
{
    tmovement m{};
    m.x = zu_actor_readmessagefloat(message, 0);
    m.y = zu_actor_readmessagefloat(message, 1);
    m.z = zu_actor_readmessagefloat(message, 2);
    m.stop = zu_actor_readmessagefloat(message, 3);
    m.group = zu_actor_readmessageint(message, 4);
    m.graph = static_cast<zu_tpathfind *>(zu_actor_readmessagevoid(message, 5));
    m.duration = zu_actor_readmessageint(message, 6);
    m.flags = zu_actor_readmessageint(message, 7);
    m.phaseslot = 8, m.searchedslot = 9, m.elapsedslot = 10;
    return movement(a, message, m);
}

int zu_automat_managemessagefollowpath(zu_tautomat *a, zu_tbasemessage *message)
{
    zu_tactor *actor = a->actor.get();
    auto *path = static_cast<zu_tpath *>(zu_actor_readmessagevoid(message, 0));
    if (path == nullptr) {
        zu_actor_popmessage(actor, ptr_tglobalautomat.messageid);
        a->state = ZU_AUTOMAT_WAIT;
        return 0;
    }
    int group = zu_actor_readmessageint(message, 1);
    int flags = zu_actor_readmessageint(message, 2);
    int time = zu_actor_readmessageint(message, 3);
    a->nextgroupanim = group == -1 ? zu_automat_getmovinggroup(a, flags & 1) : group;
    firewhilemoving(a, flags);
    float x0 = 0.0f, y0 = 0.0f, z0 = 0.0f, x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
    int ax = 0, ay = 0, az = 0;
    zu_path_setcount(path, time);
    zu_path_getcurrentkey(path, &x0, &y0, &z0, &ax, &ay, &az);
    int64_t next = (int64_t)time + frametime();
    // The end of the path, without looping.
    if (next > zu_path_getmaxcount(path, 0)) {
        zu_actor_popmessage(actor, ptr_tglobalautomat.messageid);
        a->state = ZU_AUTOMAT_WAIT;
        return 0;
    }
    zu_path_setcount(path, (int)next);
    zu_path_getcurrentkey(path, &x1, &y1, &z1, &ax, &ay, &az);
    zu_actor_getang(actor, &a->destangx, &a->destangy, &a->destangz);
    int32_t pitch = 0, heading = 0;
    zu_eng3d_vectortoangle(x0, y0, z0, x1, y1, z1, &pitch, &heading);
    a->destangy = heading;
    // The path carries the actor: no inertia target, so the automat's own
    // speed dies away meanwhile.
    zu_actor_setpos(actor, x0, y0, z0);
    zu_actor_resetpos(actor);
    zu_automat_interpolang(a, a->destangx, a->destangy, a->destangz, turnstep(a));
    zu_actor_writemessageint(message, 3, (int)next);
    return 1;
}
