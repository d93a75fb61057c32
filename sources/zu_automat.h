// Velkoran Zu automats: the character controller of an actor. It sleeps,
// waits, wanders, notices foes, runs, gets hurt, dies and comes back; it
// picks group animations of the actor's model by name through 65 slots with
// fallbacks, belongs to a family (a matrix of flags between families says
// who attacks whom), and carries a list of weapons.
//
// Sources: zu_automat.cpp (record, tables, families, weapons, accessors),
// zu_automat_frame.cpp (the frame and the state machine),
// zu_automat_message.cpp (messages, targets, life, fight and fire),
// zu_automat_route.cpp (routes through a path-finding graph and the
// movement messages), zu_automat_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_tplayer;
struct zu_tpathfind;
struct zu_tweapon;
struct zu_twex;
struct zu_tbasemessage;

// Bits of the flag word.
#define ZU_AUTOMAT_ENABLED 0x1
#define ZU_AUTOMAT_AGGRESSIVE 0x2
#define ZU_AUTOMAT_LOOKTARGET 0x4
#define ZU_AUTOMAT_FIREWHENRUN 0x8
#define ZU_AUTOMAT_CRAWL 0x10
#define ZU_AUTOMAT_FIRSTHOP 0x20
#define ZU_AUTOMAT_PERPENDICULARX 0x40
#define ZU_AUTOMAT_PERPENDICULARZ 0x80

// States.
enum {
    ZU_AUTOMAT_SLEEP,
    ZU_AUTOMAT_WAIT,
    ZU_AUTOMAT_WALK,
    ZU_AUTOMAT_TURNWALK,
    ZU_AUTOMAT_JUMP,
    ZU_AUTOMAT_RUN,
    ZU_AUTOMAT_TURNRUN,
    ZU_AUTOMAT_RUNPATHFIND,
    ZU_AUTOMAT_TURNRUNPATHFIND,
    ZU_AUTOMAT_FIGHT,
    ZU_AUTOMAT_FIRE,
    ZU_AUTOMAT_PROTECT,
    ZU_AUTOMAT_HIT,
    ZU_AUTOMAT_DEATH,
    ZU_AUTOMAT_DEAD,
    ZU_AUTOMAT_SWIM,
    ZU_AUTOMAT_NBSTATE
};

// Message types.
enum {
    ZU_AUTOMAT_MSGDISABLE,
    ZU_AUTOMAT_MSGSLEEP,
    ZU_AUTOMAT_MSGWAIT,
    ZU_AUTOMAT_MSGANIM,
    ZU_AUTOMAT_MSGKILLLIFE,
    ZU_AUTOMAT_MSGSETTARGET,
    ZU_AUTOMAT_MSGMOVETOACTOR,
    ZU_AUTOMAT_MSGMOVETOPOS,
    ZU_AUTOMAT_MSGFOLLOWPATH,
    ZU_AUTOMAT_MSGTURNTOANG,
    ZU_AUTOMAT_MSGTURNTOACTOR,
    ZU_AUTOMAT_MSGFIRE,
    ZU_AUTOMAT_NBMESSAGE
};

// Group-animation slots.
#define ZU_AUTOMAT_NBSLOT 65
enum {
    ZU_AUTOMAT_SLOTWAIT = 0,
    ZU_AUTOMAT_SLOTWAITWEAPON = 1,
    ZU_AUTOMAT_SLOTWALK = 2,
    ZU_AUTOMAT_SLOTWALKWEAPON = 10,
    ZU_AUTOMAT_SLOTJUMP = 19,
    ZU_AUTOMAT_SLOTRUN = 21,
    ZU_AUTOMAT_SLOTRUNWEAPON = 29,
    ZU_AUTOMAT_SLOTFIGHT = 41,
    ZU_AUTOMAT_SLOTPROTECT = 42,
    ZU_AUTOMAT_SLOTHIT = 43,
    ZU_AUTOMAT_SLOTCRAWL = 44,
    ZU_AUTOMAT_SLOTCRAWLWAIT = 52,
    ZU_AUTOMAT_SLOTCRAWLWEAPON = 53,
    ZU_AUTOMAT_SLOTCRAWLWAITWEAPON = 61,
    ZU_AUTOMAT_SLOTSWIM = 62,
    ZU_AUTOMAT_SLOTDEATH = 63,
    ZU_AUTOMAT_SLOTDEAD = 64
};

struct zu_tautomat {
    zu_p32<zu_tactor> actor;   // the actor driven; its automat points back
    zu_p32<zu_tplayer> player; // owned; null when none
    int32_t flag;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t state;
    int32_t currentgroupanim;
    int32_t nextgroupanim;
    zu_taddr userpointer;
    float firstlife;
    float life; // 0 or less is dead
    int32_t family;
    zu_p32<zu_tautomat> target;
    float distancetarget2d; // the vertical difference counts four times
    float distancetarget3d;
    int32_t angx, angy, angz; // angy is the heading of the movement
    int32_t targetangx, targetdeltaangx, targetangy, targetdeltaangy;
    int32_t destangx, destangy, destangz;
    float headheight;
    float headstandardheight;
    float headcrawlheight;
    float visibilityradius;
    float speedwalk, speedwalkdown, speedwalkleft, speedwalkright;
    float speedrun, speedrundown, speedrunleft, speedrunright;
    float speedcrawl, speedcrawldown, speedcrawlleft, speedcrawlright;
    float speedswim, speedfly;
    float runlimit;
    float power;
    float colsphere;
    float colcylinder;
    float colposition; // offset of the floor and collision tests
    int32_t nbweapon;
    zu_p32<zu_tweapon> weapon; // inline cells; they move when the list changes
    int32_t currentweapon;
    zu_p32<zu_tpathfind> pathfind;
    int32_t pathnodefrom, pathnodeto;
    float speedrot; // angle units per millisecond
    float jumpsize;
    float gravity;
    float distancetargetfight;
    float distancetargetdetectmin;
    float distancetargetdetectmax;
    int32_t visionanglemax;
    float distancetargetlost;
    int32_t fireanglemax;
    float directspeedx, directspeedz;     // cleared every frame
    float inertiatargetx, inertiatargetz; // cleared every frame, set by the state
    float inertiax, inertiaz;             // units per millisecond
    float jumpstart;
    float jumpspeed;
    float lastjumplevel;
    int32_t jumptime;
    // Where the automat's own last move started and ended (once lastmoved is
    // set): a route's waypoint passed during that move counts as reached,
    // although the level saved the previous position after it. Every frame
    // writes them: they sit beside the inertia, not past the sound names,
    // so that a frame reads no further part of the record.
    float lastmovefrom[3], lastmoveto[3];
    int32_t lastmoved;
    int32_t groupanimslot[ZU_AUTOMAT_NBSLOT];
    int32_t soundvolume;
    int32_t soundpitch;
    float sounddistance;
    tstr soundsurprise, soundfight, soundfire, soundtalk, soundruntalk, soundhappy, soundhit, sounddead;
};

typedef void (*zu_tautomatstate)(zu_tautomat *automat);
typedef int (*zu_tautomatmessage)(zu_tautomat *automat, zu_tbasemessage *message);

struct tglobalautomat {
    zu_tautomatstate statetable[ZU_AUTOMAT_NBSTATE];
    zu_tautomatmessage messagetable[ZU_AUTOMAT_NBMESSAGE];
    int32_t nbfamily;
    int32_t **familyflag; // nbfamily rows of nbfamily cells
    int32_t messageid;
    // Graph look-ups made by routes (nearest-node searches and next hops),
    // counted for measurement only; nothing resets it but its reader.
    uint32_t nbroutelookup;
};
extern tglobalautomat ptr_tglobalautomat;

int zu_automat_ginstall(zu_twex *wexclass);

// Life cycle -------------------------------------------------------------------

// A new automat, bound to no actor and disabled.
zu_tautomat *zu_automat_new(void);
// Binds the automat to the actor: angles, group slots, sleep and its wait
// group.
int zu_automat_setptractor(zu_tautomat *automat, zu_tactor *actor);
zu_tactor *zu_automat_getptractor(zu_tautomat *automat);
// Frees the weapons and the player, unbinds the actor, releases the script
// owner, clears every target that names the automat, frees the record and
// then the family matrix.
int zu_automat_free(zu_tautomat *automat);

// Families -----------------------------------------------------------------------

int zu_automat_insertfamily(void);
int zu_automat_freefamily(void);
// 0 when an index is outside the matrix.
int zu_automat_getfamilyflag(int row, int column);
int zu_automat_setfamilyflag(int row, int column, int value);

// Weapons ------------------------------------------------------------------------

int zu_automat_insertweapon(zu_tautomat *automat, const char *name);
int zu_automat_deleteweapon(zu_tautomat *automat, int index);
int zu_automat_freeweapon(zu_tautomat *automat);
int zu_automat_getnbweapon(zu_tautomat *automat);
zu_tweapon *zu_automat_getindexedweapon(zu_tautomat *automat, int index);
zu_tweapon *zu_automat_getnamedweapon(zu_tautomat *automat, const char *name);
int zu_automat_getweaponindex(zu_tautomat *automat, zu_tweapon *weapon);
int zu_automat_getcurrentweapon(zu_tautomat *automat);
int zu_automat_setcurrentweapon(zu_tautomat *automat, int index);
// A current weapon with shots left: the states then use the weapon groups
// and fire.
int zu_automat_isweaponform(zu_tautomat *automat);

// Flags and life -------------------------------------------------------------------

int zu_automat_isenabled(zu_tautomat *automat);
int zu_automat_enable(zu_tautomat *automat);
int zu_automat_disable(zu_tautomat *automat);
int zu_automat_getflagagressive(zu_tautomat *automat);
int zu_automat_setflagagressive(zu_tautomat *automat);
int zu_automat_resetflagagressive(zu_tautomat *automat);
int zu_automat_looktarget(zu_tautomat *automat);
int zu_automat_dontlooktarget(zu_tautomat *automat);
int zu_automat_islookingtarget(zu_tautomat *automat);
int zu_automat_firewhenrun(zu_tautomat *automat);
int zu_automat_dontfirewhenrun(zu_tautomat *automat);
int zu_automat_isfirewhenrun(zu_tautomat *automat);
int zu_automat_setcrawl(zu_tautomat *automat, int on);
int zu_automat_getcrawl(zu_tautomat *automat);
int zu_automat_setperpendicularangx(zu_tautomat *automat, int on);
int zu_automat_getperpendicularangx(zu_tautomat *automat);
int zu_automat_setperpendicularangz(zu_tautomat *automat, int on);
int zu_automat_getperpendicularangz(zu_tautomat *automat);
int zu_automat_sleep(zu_tautomat *automat);
int zu_automat_unsleep(zu_tautomat *automat);
int zu_automat_issleeping(zu_tautomat *automat);
int zu_automat_setfirstlife(zu_tautomat *automat, float value);
float zu_automat_getfirstlife(zu_tautomat *automat);
float zu_automat_getlife(zu_tautomat *automat);
int zu_automat_setlife(zu_tautomat *automat, float value);

// Angles ---------------------------------------------------------------------------

int zu_automat_getang(zu_tautomat *automat, int *x, int *y, int *z);
int zu_automat_setang(zu_tautomat *automat, int x, int y, int z);
int zu_automat_gettargetang(zu_tautomat *automat, int *x, int *y);
int zu_automat_gettargetdeltaang(zu_tautomat *automat, int *x, int *y);

// Group animations -------------------------------------------------------------------

// The slot table's names and fallbacks (-1 for none), in slot order.
extern const char *const zu_automat_slotname[ZU_AUTOMAT_NBSLOT];
extern const int8_t zu_automat_slotfallback[ZU_AUTOMAT_NBSLOT];
int zu_automat_getgroupanim(zu_tautomat *automat, int slot);
int zu_automat_setgroupanim(zu_tautomat *automat, int slot, int group);
int zu_automat_getnextgroupanim(zu_tautomat *automat);
int zu_automat_setnextgroupanim(zu_tautomat *automat, int group);
int zu_automat_getcurrentgroupanim(zu_tautomat *automat);

// Plain accessors ----------------------------------------------------------------------

void *zu_automat_getparentclass(zu_tautomat *automat);
int zu_automat_setparentclass(zu_tautomat *automat, void *object, zu_tdeleteparentclass callback);
zu_tplayer *zu_automat_getptrplayer(zu_tautomat *automat);
int zu_automat_getstate(zu_tautomat *automat);
int zu_automat_setstate(zu_tautomat *automat, int state);
int zu_automat_getmessageid(void);
int zu_automat_setmessageid(int id);
void *zu_automat_getuserpointer(zu_tautomat *automat);
int zu_automat_setuserpointer(zu_tautomat *automat, void *pointer);
int zu_automat_getfamily(zu_tautomat *automat);
int zu_automat_setfamily(zu_tautomat *automat, int family);
zu_tautomat *zu_automat_gettarget(zu_tautomat *automat);
int zu_automat_settarget(zu_tautomat *automat, zu_tautomat *target);
zu_tpathfind *zu_automat_getpathfind(zu_tautomat *automat);
int zu_automat_setpathfind(zu_tautomat *automat, zu_tpathfind *pathfind);
float zu_automat_getlastjumplevel(zu_tautomat *automat);
int zu_automat_resetlastjumplevel(zu_tautomat *automat);
int zu_automat_getvisionanglemax(zu_tautomat *automat);
int zu_automat_setvisionanglemax(zu_tautomat *automat, int value);
int zu_automat_getfireanglemax(zu_tautomat *automat);
int zu_automat_setfireanglemax(zu_tautomat *automat, int value);
int zu_automat_getsoundvolume(zu_tautomat *automat);
int zu_automat_setsoundvolume(zu_tautomat *automat, int value);
int zu_automat_getsoundpitch(zu_tautomat *automat);
int zu_automat_setsoundpitch(zu_tautomat *automat, int value);

// The float fields with a getter and a setter each.
#define ZU_AUTOMAT_FLOATFIELDS(X)                                                                                      \
    X(headheight)                                                                                                      \
    X(headstandardheight)                                                                                              \
    X(headcrawlheight)                                                                                                 \
    X(visibilityradius)                                                                                                \
    X(speedwalk)                                                                                                       \
    X(speedwalkdown)                                                                                                   \
    X(speedwalkleft)                                                                                                   \
    X(speedwalkright)                                                                                                  \
    X(speedrun)                                                                                                        \
    X(speedrundown)                                                                                                    \
    X(speedrunleft)                                                                                                    \
    X(speedrunright)                                                                                                   \
    X(speedcrawl)                                                                                                      \
    X(speedcrawldown)                                                                                                  \
    X(speedcrawlleft)                                                                                                  \
    X(speedcrawlright)                                                                                                 \
    X(speedswim)                                                                                                       \
    X(speedfly)                                                                                                        \
    X(runlimit)                                                                                                        \
    X(power)                                                                                                           \
    X(colsphere)                                                                                                       \
    X(colcylinder)                                                                                                     \
    X(colposition)                                                                                                     \
    X(speedrot)                                                                                                        \
    X(jumpsize)                                                                                                        \
    X(gravity)                                                                                                         \
    X(distancetargetfight)                                                                                             \
    X(distancetargetdetectmin)                                                                                         \
    X(distancetargetdetectmax)                                                                                         \
    X(distancetargetlost)                                                                                              \
    X(sounddistance)

#define ZU_AUTOMAT_DECLAREFLOAT(field)                                                                                 \
    float zu_automat_get##field(zu_tautomat *automat);                                                                 \
    int zu_automat_set##field(zu_tautomat *automat, float value);
ZU_AUTOMAT_FLOATFIELDS(ZU_AUTOMAT_DECLAREFLOAT)
#undef ZU_AUTOMAT_DECLAREFLOAT

// The sound names, copied.
#define ZU_AUTOMAT_SOUNDS(X) X(surprise) X(fight) X(fire) X(talk) X(runtalk) X(happy) X(hit) X(dead)
#define ZU_AUTOMAT_DECLARESOUND(name) int zu_automat_setsound##name(zu_tautomat *automat, const char *sound);
ZU_AUTOMAT_SOUNDS(ZU_AUTOMAT_DECLARESOUND)
#undef ZU_AUTOMAT_DECLARESOUND

// Frame and state machine ------------------------------------------------------------------

// One frame of the automat; the level runs it for actors in range.
int zu_automat_manage(zu_tautomat *automat);
int zu_automat_updategroupanim(zu_tautomat *automat);
// Turns the angles toward (ax, ay, az) by at most step each: 1 when all
// three got there.
int zu_automat_interpolang(zu_tautomat *automat, int ax, int ay, int az, int step);
// The heading of the movement minus the actor's, in -4096..4096.
int zu_automat_getdeltaanglook(zu_tautomat *automat);
int zu_automat_transformvector2d(zu_tautomat *automat, float *x, float *z);
int zu_automat_transformvector3d(zu_tautomat *automat, float *x, float *y, float *z);
// Throws the automat: a jump with that horizontal speed along angle.
int zu_automat_project(zu_tautomat *automat, float speed, float upspeed, int angle);
int zu_automat_resetjump(zu_tautomat *automat);
int zu_automat_resetinertiapos(zu_tautomat *automat);
// The target after checking distance and life; finds one by family when
// there is none.
zu_tautomat *zu_automat_checktarget(zu_tautomat *automat);
// Runs the automat's messages: non-zero when the state handler must wait.
int zu_automat_managemessage(zu_tautomat *automat);
// Takes amount from the automat's life: death at 0 or below, else the hit
// state when hitreaction is set, and a strike back at the attacker when
// the families say so. The attacker may be null.
int zu_automat_killlife(zu_tautomat *automat, zu_tautomat *attacker, float amount, int hitreaction);

// The push of the frame: the level's actors within reach of the actor, in
// array order, pushed apart from it; the same pushes as walking every actor.
void zu_automat_push(zu_tactor *actor);
// With on set the push and the level sweeps walk every actor of the level
// (for comparisons): zu_base_setactorgridmode.
int zu_automat_setpushallpairs(int on);

// The wait group, the walk group and the moving group (by direction) the
// states choose.
int zu_automat_getwaitgroup(zu_tautomat *automat);
int zu_automat_getwalkgroup(zu_tautomat *automat);
int zu_automat_getmovinggroup(zu_tautomat *automat, int running);

void zu_automat_managesleep(zu_tautomat *automat);
void zu_automat_managewait(zu_tautomat *automat);
void zu_automat_managewalk(zu_tautomat *automat);
void zu_automat_manageturnwalk(zu_tautomat *automat);
void zu_automat_managejump(zu_tautomat *automat);
void zu_automat_managerun(zu_tautomat *automat);
void zu_automat_manageturnrun(zu_tautomat *automat);
void zu_automat_managerunpathfind(zu_tautomat *automat);
void zu_automat_manageturnrunpathfind(zu_tautomat *automat);
void zu_automat_managefight(zu_tautomat *automat);
void zu_automat_managefire(zu_tautomat *automat);
void zu_automat_manageprotect(zu_tautomat *automat);
void zu_automat_managehit(zu_tautomat *automat);
void zu_automat_managedeath(zu_tautomat *automat);
void zu_automat_managedead(zu_tautomat *automat);
void zu_automat_manageswim(zu_tautomat *automat);

int zu_automat_managemessagedisable(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagesleep(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagewait(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessageanim(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagekilllife(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagesettarget(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagemovetoactor(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagemovetopos(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagefollowpath(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessageturntoang(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessageturntoactor(zu_tautomat *automat, zu_tbasemessage *message);
int zu_automat_managemessagefire(zu_tautomat *automat, zu_tbasemessage *message);

// Shared by the automat's sources; not script operations ---------------------------------

// t > r >> n with a fresh random value r (bit 31 cleared): about
// t / 2^(31 - n) per frame, whatever the frame rate.
int zu_automat_chance(int n);
// One time in mask + 1: a fresh random value with the mask's bits clear
// (mask 1 one time in two, 3 one time in four).
int zu_automat_onein(uint32_t mask);
// Plays one of the automat's sounds at its actor.
void zu_automat_playsound(zu_tautomat *automat, const char *name);
// The inertia target: forward along the heading at speed.
void zu_automat_setinertiaforward(zu_tautomat *automat, float speed);
// The turn toward the target (away from it, give or take an eighth of a
// turn, when not aggressive), into the turnrun state.
void zu_automat_turntowardoraway(zu_tautomat *automat);
// 1 when the line from the automat's head to its target's head meets
// nothing.
int zu_automat_isfirelineclear(zu_tautomat *automat);
// Fires the current weapon along the target's angles with angle z; the
// fire sound plays one time in soundmask + 1.
void zu_automat_firetarget(zu_tautomat *automat, int angz, uint32_t soundmask);
