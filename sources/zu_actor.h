// Velkoran Zu actors: placed instances of a level's models, with the play
// state of their skins (animation, counters, blending), positions and
// angles, collision settings, links to other actors, controllers, the
// script class that drives them, their messages and positional sound.
//
// A base keeps its actors as records of their own in its actor list, so an
// actor keeps its address while the list grows or shrinks: controllers,
// links, weapon owners and projectiles hold actor addresses.
//
// Sources: zu_actor.cpp (record, binding, animation, links, accessors),
// zu_actor_message.cpp (messages, class labels, cloned variables),
// zu_actor_sound.cpp (positional sounds), zu_actor_geom.cpp (orientation
// and geometry helpers), zu_actor_collide.cpp (collision and visibility),
// zu_actor_script.cpp (script bindings).
#pragma once

#include "zu_eng3d.h"
#include "zu_list.h"
#include "zu_types.h"

#include <cstddef>

struct zu_twex;
struct zu_tbase;
struct zu_tfield;
struct zu_tmodel;
struct zu_tskin;
struct zu_tobj3d;
struct zu_tphysic;
struct zu_tautomat;
struct zu_tplayer;
struct zu_teventbox;

// Flag bits.
#define ZU_ACTOR_DISPLAYED 0x1
#define ZU_ACTOR_DELETED 0x2 // projectile freed by the next manage pass
#define ZU_ACTOR_BLENDANIM 0x4
#define ZU_ACTOR_COLLIDED 0x8 // the next collision test reports a hit
#define ZU_ACTOR_NOCOLLISION2D 0x10
#define ZU_ACTOR_NOCOLLISION3D 0x20
#define ZU_ACTOR_NOCOLLISIONACTOR 0x40
#define ZU_ACTOR_SHADOW 0x80
#define ZU_ACTOR_LASTCOLLISION 0x100
#define ZU_ACTOR_VISIBLE 0x200
#define ZU_ACTOR_ANIMPAUSED 0x400

// Animation event bits.
#define ZU_ACTOR_EVENTNEWANIM 0x1
#define ZU_ACTOR_EVENTFRAME 0x2
#define ZU_ACTOR_EVENTEND 0x4

// Label slots, in the order the class is bound.
enum {
    ZU_ACTOR_LABELINSTALL,
    ZU_ACTOR_LABELUNINSTALL,
    ZU_ACTOR_LABELMANAGE,
    ZU_ACTOR_LABELDISPLAY2D,
    ZU_ACTOR_LABELDISPLAY3D,
    ZU_ACTOR_LABELMEMORYCARDLOAD,
    ZU_ACTOR_LABELMEMORYCARDSAVE,
    ZU_ACTOR_NBLABEL
};

struct zu_tactor {
    tstr name;      // the record's address is its name
    tstr classname; // compared without regard to case
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t flags;
    int32_t modelindex;
    zu_p32<zu_tmodel> model;      // the base's model of that index
    zu_p32<zu_tactor> linkparent; // null when not linked
    zu_p32<zu_tobj3d> linkobject[3];
    zu_p32<zu_tactor> nextlink;
    zu_p32<zu_tfield> field; // owned, may be null
    zu_p32<zu_tphysic> physic;
    zu_p32<zu_tautomat> automat;
    int32_t lastcount;
    int32_t count;
    int32_t currentanim;
    int32_t nextanim;
    int32_t blendcount;
    int32_t blendanim;
    float blendfactor;
    int32_t animevent;
    zu_taddr userpointer;
    zu_p32<zu_teng3dmatrix> custommatrix; // owned
    int32_t sector;                       // -1 none
    float colcylinder[2];                 // height, radius
    int32_t colid;
    float autodisabledistance;
    float autohidedistance;
    float firstpos[3];
    int32_t firstang[3];
    float lastpos[3];
    float pos[3];
    float colpos[3];
    float colnorm[3];
    int32_t ang[3];
    int32_t headang[3];
    int32_t labelresult;
    zu_p32<zu_twex> wexclass;
    int32_t label[ZU_ACTOR_NBLABEL]; // -1 when the class lacks one
    int32_t nbmessage;
    zu_tlisthead message; // newest first
    zu_p32<zu_tlist> oldestmessage;
    int32_t soundstate; // 0 none, 1 waiting for range, 2 playing
    tstr soundname;
    int32_t voice;
    int32_t soundflags;
    int32_t soundpitch;
    int32_t soundvolume;
    float sounddistance;
    float cameradistance;
    zu_taddr clonedvar;
    float colnorm3d[3];
};
static_assert(offsetof(zu_tactor, name) == 0, "an actor's address is its name");

int zu_actor_ginstall(zu_twex *wexclass);

// Record ------------------------------------------------------------------------

// A zeroed actor with that name (empty for null).
zu_tactor *zu_actor_new(const char *name);
// Releases the script owner, frees the field, the custom matrix and the
// record. Links, controllers and cloned variables are the base's to undo.
void zu_actor_free(zu_tactor *actor);
// A copy with its own field copy and none of the source's script owner,
// controllers, cloned variables, custom matrix, messages or link fields.
zu_tactor *zu_actor_copy(zu_tactor *actor);
void zu_actor_releaseparentclass(zu_tactor *actor);
// The play state a base gives each actor at its start.
int zu_actor_start(zu_tactor *actor);
// One run of the animation clock for a frame of time ms.
int zu_actor_updateanim(zu_tactor *actor, int time);

// Controllers ---------------------------------------------------------------------

zu_tphysic *zu_actor_getphysic(zu_tactor *actor);
zu_tautomat *zu_actor_getptrautomat(zu_tactor *actor);
// The actor's automat, made and bound first when it has none (sources:
// zu_actor_controller.cpp).
zu_tautomat *zu_actor_createautomat(zu_tactor *actor);
// The automat first when there is none, then its player.
zu_tplayer *zu_actor_createplayer(zu_tactor *actor);

// Model binding -------------------------------------------------------------------

int zu_actor_setmodelindex(zu_tbase *base, zu_tactor *actor, int index);
int zu_actor_setmodelname(zu_tbase *base, zu_tactor *actor, const char *name);
zu_tmodel *zu_actor_getmodelname(zu_tbase *base, zu_tactor *actor);
zu_tmodel *zu_actor_getmodel(zu_tactor *actor);
zu_tskin *zu_actor_getskin(zu_tactor *actor);
int zu_actor_getnbanim(zu_tactor *actor);
int zu_actor_getmodelindex(zu_tactor *actor);

// Animation -----------------------------------------------------------------------

// The skin's animation count; the next animation within it.
int zu_actor_setnextanim(zu_tactor *actor, int index);
int zu_actor_resetanimcount(zu_tactor *actor);
int zu_actor_randomanimcount(zu_tactor *actor);
int zu_actor_setanimcount(zu_tactor *actor, int count);
int zu_actor_getanimcount(zu_tactor *actor);
int zu_actor_getlastcount(zu_tactor *actor);
int zu_actor_getcurrentanim(zu_tactor *actor);
int zu_actor_getblendanimcount(zu_tactor *actor);
int zu_actor_getblendanimnumber(zu_tactor *actor);
float zu_actor_getblendanimfactor(zu_tactor *actor);
int zu_actor_getanimevent(zu_tactor *actor);
int zu_actor_resetanimevent(zu_tactor *actor);
int zu_actor_pauseanim(zu_tactor *actor);
int zu_actor_resumeanim(zu_tactor *actor);
int zu_actor_isanimpaused(zu_tactor *actor);
int zu_actor_enableblendanim(zu_tactor *actor);
int zu_actor_disableblendanim(zu_tactor *actor);
int zu_actor_isblendanim(zu_tactor *actor);

// Links and custom matrix -----------------------------------------------------------

// Appends actor to the chain of parent. Refused when the actor is linked
// already, or when the link would close the chain on itself.
int zu_actor_link(zu_tactor *actor, zu_tactor *parent, zu_tobj3d *object0, zu_tobj3d *object1, zu_tobj3d *object2);
// Splices the actor out of its parent's chain and clears its link fields.
int zu_actor_unlink(zu_tactor *actor);
zu_teng3dmatrix *zu_actor_insertcustommatrix(zu_tactor *actor);
int zu_actor_deletecustommatrix(zu_tactor *actor);
zu_teng3dmatrix *zu_actor_getcustommatrix(zu_tactor *actor);

// Accessors -------------------------------------------------------------------------

void *zu_actor_getparentclass(zu_tactor *actor);
int zu_actor_setparentclass(zu_tactor *actor, void *parentclass, zu_tdeleteparentclass deleteparentclass);
char *zu_actor_getname(zu_tactor *actor);
int zu_actor_setname(zu_tactor *actor, const char *name);
char *zu_actor_getclassname(zu_tactor *actor);
int zu_actor_setclassname(zu_tactor *actor, const char *name);
zu_twex *zu_actor_getclass(zu_tactor *actor);
int zu_actor_setclass(zu_tactor *actor, zu_twex *wexclass);
zu_tfield *zu_actor_getfield(zu_tactor *actor);
// The actor owns the field from then on; a different old one is freed.
int zu_actor_setfield(zu_tactor *actor, zu_tfield *field);
void *zu_actor_getuserpointer(zu_tactor *actor);
int zu_actor_setuserpointer(zu_tactor *actor, void *pointer);
int zu_actor_getcurrentsector(zu_tactor *actor);
int zu_actor_getdisplaystate(zu_tactor *actor);
int zu_actor_setdisplayon(zu_tactor *actor);
int zu_actor_setdisplayoff(zu_tactor *actor);
float zu_actor_getautodisabledistance(zu_tactor *actor);
int zu_actor_setautodisabledistance(zu_tactor *actor, float distance);
float zu_actor_getautohidedistance(zu_tactor *actor);
int zu_actor_setautohidedistance(zu_tactor *actor, float distance);
int zu_actor_enableshadow(zu_tactor *actor);
int zu_actor_disableshadow(zu_tactor *actor);
int zu_actor_isshadowenabled(zu_tactor *actor);
int zu_actor_getfirstpos(zu_tactor *actor, float *x, float *y, float *z);
int zu_actor_setfirstpos(zu_tactor *actor, float x, float y, float z);
int zu_actor_getpos(zu_tactor *actor, float *x, float *y, float *z);
int zu_actor_setpos(zu_tactor *actor, float x, float y, float z);
// Every write of an actor's position goes through here: the level's actor
// index learns of each change of x or z. No null check.
void zu_actor_writepos(zu_tactor *actor, float x, float y, float z);
int zu_actor_move(zu_tactor *actor, float dx, float dy, float dz);
int zu_actor_resetpos(zu_tactor *actor);
int zu_actor_getfirstang(zu_tactor *actor, int *x, int *y, int *z);
int zu_actor_setfirstang(zu_tactor *actor, int x, int y, int z);
int zu_actor_getang(zu_tactor *actor, int *x, int *y, int *z);
int zu_actor_setang(zu_tactor *actor, int x, int y, int z);
int zu_actor_getheadang(zu_tactor *actor, int *x, int *y, int *z);
int zu_actor_setheadang(zu_tactor *actor, int x, int y, int z);

// ---- Messages, labels and cloned variables ----

// A message queued on an actor; a cell of the installed base's message free
// list.
struct zu_tbasemessage {
    int32_t type;
    int32_t priority; // top bit cleared
    int32_t id;       // top bit cleared
    int32_t slot[16]; // one 32-bit value each
    zu_tlist node;    // payload: this message
};

// A new message at the head of the queue, its cell from main_tbase's
// message list; null without a started base, or when an actor that is in
// range (or never disabled) holds 16 already.
zu_tbasemessage *zu_actor_pushmessage(zu_tactor *actor, int type, int priority, int id);
int zu_actor_getnbmessage(zu_tactor *actor);
// With *id -1 the oldest message, its id written out too; otherwise the
// oldest with that id, *id untouched. Nothing written when none is found.
zu_tbasemessage *zu_actor_getnextmessage(zu_tactor *actor, int *type, int *priority, int *id);
// Payload slots 0 to 15, one 32-bit value each; others read 0 and are not
// written.
int zu_actor_readmessageint(zu_tbasemessage *message, int slot);
float zu_actor_readmessagefloat(zu_tbasemessage *message, int slot);
uint32_t zu_actor_readmessagelong(zu_tbasemessage *message, int slot);
void *zu_actor_readmessagevoid(zu_tbasemessage *message, int slot);
int zu_actor_writemessageint(zu_tbasemessage *message, int slot, int value);
int zu_actor_writemessagefloat(zu_tbasemessage *message, int slot, float value);
int zu_actor_writemessagelong(zu_tbasemessage *message, int slot, uint32_t value);
int zu_actor_writemessagevoid(zu_tbasemessage *message, int slot, void *value);
// Removes the oldest message (id -1) or the oldest with that id; -1 when
// there is none.
int zu_actor_popmessage(zu_tactor *actor, int id);
// Removes every message whose priority is at least the given one.
int zu_actor_freemessage(zu_tactor *actor, int priority);
int zu_actor_clonevar(zu_tactor *actor);
void *zu_actor_getclonedvar(zu_tactor *actor);
int zu_actor_freeclonedvar(zu_tactor *actor);

// Runs a class label the way the engine runs every label: pushes pass (when
// it is not -1) and then pointer (when not null), runs the label at address
// of wexclass (nothing for -1), and returns its result (0 when nothing ran).
// With an actor that owns cloned variables, they are written back into the
// class before the run when restore is set, and saved after it when save is.
int zu_actor_runlabel(zu_tactor *actor, zu_twex *wexclass, int address, int pass, void *pointer, int restore,
                      int save);

// The pass rule of install and manage labels for an actor or projectile:
// as zu_base_runpasslabel, with the engine's label rule around the run.
int zu_actor_runpasslabel(zu_tactor *actor, int slot, int pass, void *pointer);

// ---- Sounds ----

int zu_actor_playsound(zu_tbase *base, zu_tactor *actor, const char *name, int volume, int pitch, float distance,
                       int flags);
int zu_actor_updatesound(zu_tactor *actor, int volume, int pitch, float distance);
int zu_actor_stopsound(zu_tactor *actor);
int zu_actor_getsoundstate(zu_tactor *actor);
// The frame's update of a tracked sound: starts, moves or stops it by the
// actor's distance from the base's camera.
void zu_actor_managesound(zu_tbase *base, zu_tactor *actor);

// ---- Orientation and geometry helpers ----

// Adds to the three angles, unmasked.
int zu_actor_addang(zu_tactor *actor, int dax, int day, int daz);
// Turns each angle by step the short way towards its target; an angle
// within step snaps to the target as given. 1 when all three snapped (and
// for a null actor).
int zu_actor_interpolang(zu_tactor *actor, int tx, int ty, int tz, int step);
// Places the actor at (x, y, z) looking at (tx, ty, tz). No null check.
int zu_actor_setcameratarget(zu_tactor *actor, float x, float y, float z, float tx, float ty, float tz, int az);
// Places the actor distance behind and height above (x, y, z), turned by
// the angles. No null check.
int zu_actor_setcamerafollow(zu_tactor *actor, float x, float y, float z, int ax, int ay, int az, float height,
                             float distance);
// The actor's forward direction.
int zu_actor_getvector3d(zu_tactor *actor, float *vx, float *vy, float *vz);
// A local movement (x sideways, z forward) turned by the actor's y angle.
int zu_actor_transformvector2d(zu_tactor *actor, float *x, float *z);
// A local vector turned by all three angles.
int zu_actor_transformvector3d(zu_tactor *actor, float *x, float *y, float *z);
float zu_actor_getcameradistance(zu_tactor *actor);
// The vertical difference counts four times.
float zu_actor_getactordistance2d(zu_tactor *a, zu_tactor *b);
float zu_actor_getactordistance3d(zu_tactor *a, zu_tactor *b);
// The angles that would face other from the middle of the actor (ax, ay)
// and their differences from the actor's angles (dax, day); the actor's x
// and y angles are masked to 0..8191 on the way.
int zu_actor_getactorangdelta(zu_tactor *actor, zu_tactor *other, int *ax, int *dax, int *ay, int *day);

// ---- Collision and visibility ----

// Updates the actor's sector and visible flag from the base's world.
int zu_actor_computevisibility(zu_tbase *base, zu_tactor *actor);
// Moves the actor's x and z out of obstacles and finds the floor: OR of the hits.
int zu_actor_testcol2d(zu_tactor *actor, int32_t mask, float heightoffset, float cylinderradius, float sphereradius);
// Sweeps a cylinder from the collision position to the position: OR of the hits.
int zu_actor_testcol3d(zu_tactor *actor, int32_t mask, float radius);
// Pushes two overlapping actors apart in x and z: 1 when they were pushed.
int zu_actor_recalecol2dactor(zu_tactor *actor, zu_tactor *other);
// 1 when the actor's last movement passes through the other's cylinder.
int zu_actor_testcol2dactor(zu_tactor *actor, zu_tactor *other);
// A segment against the actor's posed skin: 1 on a hit.
int zu_actor_testevent(zu_tbase *base, zu_tactor *actor, float x0, float y0, float z0, float x1, float y1, float z1,
                       int32_t samples, int32_t mask);
// The actor's last movement against a trigger event box.
int zu_actor_testeventbox(zu_tactor *actor, zu_teventbox *eventbox, float radius, int32_t step);
// Whether the actor sees the other.
int zu_actor_checkactorvisible(zu_tactor *actor, zu_tactor *other, float nearest, float farthest, float halfangle,
                               float eyeheight, float targetheight, float radius, int32_t mask, int32_t flags);
// Flag 0x200. No null check.
int zu_actor_isvisible(zu_tactor *actor);

// Collision accessors. Getters of a null actor write nothing (getcolnorm
// writes zeros); the iscollision tests, the actor-collision switches and
// getcol3dnorm have no null check.
int zu_actor_getcolcylinder(zu_tactor *actor, float *height, float *radius);
int zu_actor_setcolcylinder(zu_tactor *actor, float height, float radius);
int zu_actor_getcolcylinderid(zu_tactor *actor);
int zu_actor_setcolcylinderid(zu_tactor *actor, int32_t id);
int zu_actor_forcecollision(zu_tactor *actor);
int zu_actor_enablecollision2d(zu_tactor *actor);
int zu_actor_disablecollision2d(zu_tactor *actor);
int zu_actor_iscollision2d(zu_tactor *actor);
int zu_actor_enablecollision3d(zu_tactor *actor);
int zu_actor_disablecollision3d(zu_tactor *actor);
int zu_actor_iscollision3d(zu_tactor *actor);
int zu_actor_enablecollisionactor(zu_tactor *actor);
int zu_actor_disablecollisionactor(zu_tactor *actor);
int zu_actor_iscollisionactor(zu_tactor *actor);
int zu_actor_getlastcollision(zu_tactor *actor);
int zu_actor_getcolpos(zu_tactor *actor, float *x, float *y, float *z);
int zu_actor_setcolpos(zu_tactor *actor, float x, float y, float z);
int zu_actor_getcolnorm(zu_tactor *actor, float *x, float *y, float *z);
int zu_actor_setcolnorm(zu_tactor *actor, float x, float y, float z);
int zu_actor_getcol3dnorm(zu_tactor *actor, float *x, float *y, float *z);
