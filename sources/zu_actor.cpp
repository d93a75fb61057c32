// Velkoran Zu actors: record, play state, model binding, the animation
// clock with blending, links, custom matrix and accessors.
#include "zu_actor.h"

#include "zu_base.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_scn3d.h"
#include "zu_skin.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstring>

namespace {

// Clears the whole ZU_STRSIZE field first and copies at most ZU_STRSIZE - 1 bytes, so a terminator
// remains and no old characters follow it. A longer name is cut and a null one gives an empty
// string. The name must not point into the target, because the clear comes before the copy.
void copyname(char *to, const char *name)
{
    memset(to, 0, ZU_STRSIZE);
    if (name == nullptr) return;
    size_t n = strnlen(name, ZU_STRSIZE - 1);
    memcpy(to, name, n);
}

// Gives null for an actor without a model, and callers pass that null straight on to the zu_skin
// functions. The actor itself must not be null.
zu_tskin *skinof(const zu_tactor *actor) { return actor->model ? actor->model->skin.get() : nullptr; }

void set3(float *to, float x, float y, float z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

void set3(int32_t *to, int x, int y, int z)
{
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

// Reads three values for the accessors below. For a null actor the source is not touched and the
// outputs become 0, which is why callers may pass a null source along with a null actor. Each
// output pointer may be null when that value is not wanted.
template <typename T, typename U> int get3(zu_tactor *actor, const T *from, U *x, U *y, U *z)
{
    U v[3] = {0, 0, 0};
    if (actor != nullptr)
        for (int i = 0; i < 3; i++)
            v[i] = (U)from[i];
    if (x != nullptr) *x = v[0];
    if (y != nullptr) *y = v[1];
    if (z != nullptr) *z = v[2];
    return 0;
}

// Changes one flag and leaves the others as they stand. The result is 0 whether or not there was
// an actor, so it does not tell the caller if anything changed.
int setflag(zu_tactor *actor, int bit, bool on)
{
    if (actor == nullptr) return 0;
    if (on)
        actor->flags |= bit;
    else
        actor->flags &= ~bit;
    return 0;
}

int getflag(zu_tactor *actor, int bit) { return actor != nullptr && (actor->flags & bit) != 0 ? 1 : 0; }

// Link chains are walked at most this far: a chain never holds more
// actors than exist, and the bound keeps a damaged one from hanging.
const int MAXCHAIN = 1 << 20;

// Needs a non-null start and returns that start itself when nothing follows it. If the bound is
// reached, the actor it stopped at is returned, not a true end.
zu_tactor *chainend(zu_tactor *from)
{
    zu_tactor *a = from;
    for (int n = 0; a->nextlink && n < MAXCHAIN; n++)
        a = a->nextlink.get();
    return a;
}

// The start counts as a member too, so an actor's chain holds the actor itself; zu_actor_link
// relies on this to refuse linking an actor to itself.
bool chainholds(zu_tactor *from, const zu_tactor *member)
{
    zu_tactor *a = from;
    for (int n = 0; a != nullptr && n < MAXCHAIN; n++, a = a->nextlink.get())
        if (a == member) return true;
    return false;
}

// Whether a hangs, through its parents, below actor.
bool below(const zu_tactor *a, const zu_tactor *actor)
{
    // Starting at the parent means an actor is not below itself, so zu_actor_unlink tests for the
    // actor separately.
    const zu_tactor *p = a->linkparent.get();
    for (int n = 0; p != nullptr && n < MAXCHAIN; n++, p = p->linkparent.get())
        if (p == actor) return true;
    return false;
}

} // namespace

// Record ------------------------------------------------------------------------

zu_tactor *zu_actor_new(const char *name)
{
    // No constructor runs on the record, and zu_actor_copy duplicates it with memcpy, so its
    // fields must stay fit for plain byte handling. The play state, such as the flags and the
    // blend factor, is set later by zu_actor_start.
    auto *actor = static_cast<zu_tactor *>(zu_mem_clearalloc((int)sizeof(zu_tactor)));
    copyname(actor->name, name);
    return actor;
}

void zu_actor_releaseparentclass(zu_tactor *actor)
{
    if (actor == nullptr) return;
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(actor->deleteparentclass));
    zu_taddr owner = actor->parentclass;
    // Both fields are cleared before the callback runs, so a callback that comes back into this
    // function finds nothing left to release. An owner set without a callback is simply forgotten.
    actor->parentclass = 0;
    actor->deleteparentclass = 0;
    if (owner != 0 && release != nullptr) release(zu_ptr<void>(owner));
}

void zu_actor_free(zu_tactor *actor)
{
    if (actor == nullptr) return;
    // The owner's callback goes first, while the field, the custom matrix and the record still
    // exist. Links are not undone here: chain neighbours and children that point at this actor
    // must be detached beforehand, or they keep the address of a freed record.
    zu_actor_releaseparentclass(actor);
    if (actor->field) zu_field_free(actor->field.get());
    zu_actor_deletecustommatrix(actor);
    zu_mem_dealloc(actor);
}

zu_tactor *zu_actor_copy(zu_tactor *actor)
{
    if (actor == nullptr) return nullptr;
    auto *copy = static_cast<zu_tactor *>(zu_mem_alloc((int)sizeof(zu_tactor)));
    // The byte copy carries over the plain values and also the model, class and user pointers,
    // which then refer to the same things as the source's. The pointers that must not be shared
    // are replaced below.
    memcpy(copy, actor, sizeof(zu_tactor));
    // What the source owns or shares with others stays with the source.
    copy->parentclass = 0;
    // With the callback left in place, freeing both actors would release the same owner twice.
    copy->deleteparentclass = 0;
    // Emptied first, then filled with a duplicate if the source has a field. zu_actor_free frees
    // the field, so two actors must not hold the same one.
    copy->field = {};
    if (actor->field) zu_p32set(copy->field, zu_field_copy(actor->field.get()));
    copy->physic = {};
    copy->automat = {};
    // The matrix is freed with its actor, so the copy starts without one and does not get a
    // duplicate.
    copy->custommatrix = {};
    copy->clonedvar = 0;
    copy->linkparent = {};
    for (auto &o : copy->linkobject)
        o = {};
    // The copy stands outside the source's link chain; a kept pointer would let a walk from the
    // copy run into the source's followers.
    copy->nextlink = {};
    copy->nbmessage = 0;
    copy->message = {};
    copy->oldestmessage = {};
    return copy;
}

// Puts the actor back at its first position and angles with a fresh play state. The model, field,
// owner and custom matrix are kept, and so is the head angle. Controllers and links are forgotten,
// not freed.
int zu_actor_start(zu_tactor *actor)
{
    if (actor == nullptr) return 0;
    zu_tactor &a = *actor;
    // An assignment, not an addition: shadow, pause and collided states from an earlier run are
    // dropped here.
    a.flags = ZU_ACTOR_DISPLAYED | ZU_ACTOR_BLENDANIM;
    a.wexclass = {};
    zu_model_getcolcylinder(a.model.get(), &a.colcylinder[0], &a.colcylinder[1]);
    // Without a model both cylinder values are forced to 0, whatever the call above left in them.
    if (!a.model) a.colcylinder[0] = a.colcylinder[1] = 0.0f;
    a.colid = 0;
    a.linkparent = {};
    for (auto &o : a.linkobject)
        o = {};
    a.nextlink = {};
    a.physic = {};
    a.automat = {};
    a.currentanim = a.nextanim = 0;
    // Both counters start equal, so no animation time has passed yet.
    a.lastcount = a.count = zu_skin_initanim(skinof(actor), 0);
    a.blendfactor = 1.0f;
    a.sector = -1;
    a.clonedvar = 0;
    a.nbmessage = 0;
    a.message = {};
    a.oldestmessage = {};
    // Goes through zu_actor_writepos so that the base hears of the move; copying into pos directly
    // would skip that. The last and collision positions then take the same values, so the start
    // does not look like a movement.
    zu_actor_writepos(actor, a.firstpos[0], a.firstpos[1], a.firstpos[2]);
    memcpy(a.lastpos, a.firstpos, sizeof a.pos);
    memcpy(a.colpos, a.firstpos, sizeof a.pos);
    set3(a.colnorm, 0.0f, -1.0f, 0.0f);
    memcpy(a.ang, a.firstang, sizeof a.ang);
    return 0;
}

// Advances the clock by time, switches to the requested animation, moves the blend on and returns
// the events of this step. The order matters: the switch restarts the counters that were just
// advanced, and it also overrides the blend step.
int zu_actor_updateanim(zu_tactor *actor, int time)
{
    if (actor == nullptr) return 0;
    zu_tactor &a = *actor;
    zu_tskin *skin = skinof(actor);
    // The animation and last counter from before this step are kept, because the lines below
    // overwrite both and a blend may need them as its starting pose.
    int old = a.currentanim;
    int oldlast = a.lastcount;
    a.lastcount = a.count;
    // A pause stops only the clock. The last counter has just been set to the current one, so the
    // step covers no time, yet a requested animation change and a running blend still go ahead.
    if ((a.flags & ZU_ACTOR_ANIMPAUSED) == 0) a.count += time;
    a.animevent = 0;
    // A request from zu_actor_setnextanim takes effect here. The new animation begins at its
    // initial counter, so the time added above does not count towards it.
    if (a.nextanim != a.currentanim) {
        a.currentanim = a.nextanim;
        a.animevent = ZU_ACTOR_EVENTNEWANIM;
        a.lastcount = a.count = zu_skin_initanim(skin, a.currentanim);
    }
    if (a.flags & ZU_ACTOR_BLENDANIM) {
        // The factor may pass 1.0 for one frame before it settles.
        if (a.blendfactor >= 1.0f)
            a.blendfactor = 1.0f;
        else
            a.blendfactor += (float)time * 0.003f;
        // A change of animation starts a new blend even if one was still running. If the skin
        // answers with the new animation itself, there is nothing to blend from and the factor
        // goes straight to 1. Otherwise the blend starts from the old animation at its earlier
        // counter, or from another animation at its initial counter. Afterwards each step adds
        // time * 0.003: a time of 20 adds 0.06.
        if (old != a.currentanim) {
            a.blendanim = zu_skin_initanimblendanim(skin, old, a.currentanim);
            if (a.blendanim == a.currentanim) {
                a.blendfactor = 1.0f;
            } else {
                a.blendcount = a.blendanim == old ? oldlast : zu_skin_initanim(skin, a.blendanim);
                a.blendfactor = zu_skin_initanimblend(skin, a.blendanim, a.currentanim);
            }
        }
    } else {
        // Switching blending off in the middle of a blend completes it at the next update.
        a.blendfactor = 1.0f;
    }
    int32_t count = a.count;
    // The skin gets the counter by address and may change it, so the local is written back
    // afterwards. Its events are added with |=, so they can be reported together with the
    // new-animation event.
    a.animevent |= zu_skin_updateanim(skin, a.currentanim, a.lastcount, &count);
    a.count = count;
    return a.animevent;
}

// Controllers ---------------------------------------------------------------------

zu_tphysic *zu_actor_getphysic(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->physic.get(); }

zu_tautomat *zu_actor_getptrautomat(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->automat.get(); }

// Model binding -------------------------------------------------------------------

int zu_actor_setmodelindex(zu_tbase *base, zu_tactor *actor, int index)
{
    if (actor == nullptr) return 0;
    zu_tmodel *model = zu_base_getindexedmodel(base, index);
    // An index without a model leaves the old index and model in place, so the two change
    // together. The collision cylinder is not refreshed here; zu_actor_start reads it from the
    // model.
    if (model == nullptr) return 0;
    actor->modelindex = index;
    zu_p32set(actor->model, model);
    return 0;
}

int zu_actor_setmodelname(zu_tbase *base, zu_tactor *actor, const char *name)
{
    if (actor == nullptr || name == nullptr) return 0;
    int n = zu_base_getnbmodel(base);
    for (int i = 0; i < n; i++) {
        zu_tmodel *model = zu_base_getindexedmodel(base, i);
        // The first match wins. Without one the actor keeps its model, and the result is 0 in
        // either case.
        if (zu_str_cmpcase(model->name, name) == 0) return zu_actor_setmodelindex(base, actor, i);
    }
    return 0;
}

zu_tmodel *zu_actor_getmodelname(zu_tbase *base, zu_tactor *actor)
{
    if (base == nullptr || actor == nullptr) return nullptr;
    // Despite the name this returns a model, looked up in the base by the stored index on each
    // call. zu_actor_getmodel returns the pointer stored at binding instead, so the two can differ
    // if the base's list has changed since.
    return zu_base_getindexedmodel(base, actor->modelindex);
}

zu_tmodel *zu_actor_getmodel(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->model.get(); }

zu_tskin *zu_actor_getskin(zu_tactor *actor) { return actor == nullptr ? nullptr : skinof(actor); }

int zu_actor_getnbanim(zu_tactor *actor) { return actor == nullptr ? 0 : zu_skin_getnbanim(skinof(actor)); }

int zu_actor_getmodelindex(zu_tactor *actor) { return actor == nullptr ? 0 : actor->modelindex; }

// Animation -----------------------------------------------------------------------

int zu_actor_setnextanim(zu_tactor *actor, int index)
{
    if (actor == nullptr) return 0;
    int count = zu_skin_getnbanim(skinof(actor));
    // The upper bound is applied before the lower one, so a skin with no animations ends at 0:
    // index 3 becomes -1, then 0. With 4 animations, 9 becomes 3 and -2 becomes 0. The return
    // value is the number of animations, not the index chosen.
    if (index > count - 1) index = count - 1;
    if (index < 0) index = 0;
    actor->nextanim = index;
    return count;
}

int zu_actor_resetanimcount(zu_tactor *actor)
{
    if (actor == nullptr) return 0;
    // Makes the requested animation current at once. The next update then sees no change, so it
    // reports no new-animation event and starts no blend.
    actor->currentanim = actor->nextanim;
    actor->lastcount = actor->count = zu_skin_initanim(skinof(actor), actor->nextanim);
    actor->blendfactor = 1.0f;
    return 0;
}

int zu_actor_randomanimcount(zu_tactor *actor)
{
    if (actor == nullptr) return 0;
    zu_tskin *skin = skinof(actor);
    zu_tscn3d *scene = zu_skin_getscn3d(skin, 0);
    int anim = actor->currentanim;
    // Works on the current animation, not on a requested one that is still waiting. Without a
    // scene or a valid animation the counters stay as they are.
    if (scene == nullptr || anim < 0 || anim >= zu_skin_getnbanim(skin)) return 0;
    int speed = zu_scn3d_getquaternspeed(scene);
    // The morph speed serves only when the quaternion speed is 0. If both are 0 no frame is drawn,
    // which also avoids a division by zero, and the counter just falls back to the last one.
    if (speed == 0) speed = zu_scn3d_getmorphspeed(scene);
    if (speed != 0) {
        int r = zu_sys_getsegmentrandom(0, zu_skin_getanimsize(skin, anim) - 1);
        // Wraps in 32 bits as the device's product does.
        uint32_t frame = (uint32_t)(zu_skin_getanimstart(skin, anim) + r);
        // Turns a frame into a counter: the frame in 16.16 fixed point divided by the speed. With
        // start 10, random offset 5 and speed 1024, 15 * 65536 = 983040 gives 960.
        actor->lastcount = zu_idiv((int32_t)(frame * 65536u), speed);
    }
    actor->count = actor->lastcount;
    actor->blendfactor = 1.0f;
    return 0;
}

int zu_actor_setanimcount(zu_tactor *actor, int count)
{
    // The last counter need not be set here: the next zu_actor_updateanim copies this value into
    // it before adding time, so the skipped stretch is not played through.
    if (actor != nullptr) actor->count = count;
    return 0;
}

int zu_actor_getanimcount(zu_tactor *actor) { return actor == nullptr ? 0 : actor->count; }
int zu_actor_getlastcount(zu_tactor *actor) { return actor == nullptr ? 0 : actor->lastcount; }
// Returns the requested animation, so a caller reads back what zu_actor_setnextanim stored even
// before an update has made it current.
int zu_actor_getcurrentanim(zu_tactor *actor) { return actor == nullptr ? 0 : actor->nextanim; }
int zu_actor_getblendanimcount(zu_tactor *actor) { return actor == nullptr ? 0 : actor->blendcount; }
int zu_actor_getblendanimnumber(zu_tactor *actor) { return actor == nullptr ? 0 : actor->blendanim; }
float zu_actor_getblendanimfactor(zu_tactor *actor) { return actor == nullptr ? 0.0f : actor->blendfactor; }
// Holds the events of the latest update only; the next update replaces them, and
// zu_actor_resetanimevent clears them sooner.
int zu_actor_getanimevent(zu_tactor *actor) { return actor == nullptr ? 0 : actor->animevent; }

int zu_actor_resetanimevent(zu_tactor *actor)
{
    if (actor != nullptr) actor->animevent = 0;
    return 0;
}

int zu_actor_pauseanim(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_ANIMPAUSED, true); }
int zu_actor_resumeanim(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_ANIMPAUSED, false); }
int zu_actor_isanimpaused(zu_tactor *actor) { return getflag(actor, ZU_ACTOR_ANIMPAUSED); }
int zu_actor_enableblendanim(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_BLENDANIM, true); }
int zu_actor_disableblendanim(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_BLENDANIM, false); }
int zu_actor_isblendanim(zu_tactor *actor) { return getflag(actor, ZU_ACTOR_BLENDANIM); }

// Links and custom matrix -----------------------------------------------------------

int zu_actor_link(zu_tactor *actor, zu_tactor *parent, zu_tobj3d *object0, zu_tobj3d *object1, zu_tobj3d *object2)
{
    // An actor has at most one parent, so it must be unlinked before it can hang elsewhere. The
    // second and third objects may be null. A refusal also returns 0, so only the actor's parent
    // shows whether the link was made.
    if (actor == nullptr || parent == nullptr || object0 == nullptr || actor->linkparent) return 0;
    // The actor goes after the last of the parent's chain; when the
    // actor's own chain reaches that last one (the parent hangs below the
    // actor, or is the actor), the link would close a loop the display
    // would walk for ever.
    zu_tactor *end = chainend(parent);
    // For example, with B hung below A the chain is A, B. Linking A to B finds B as the end, and
    // A's chain holds B, so the link is refused.
    if (chainholds(actor, end)) return 0;
    // The actor brings its own followers along: parent chain P, A and actor chain B, C become P,
    // A, B, C. The chain gives only the walking order; who hangs on whom is told by the parent
    // pointers.
    zu_p32set(end->nextlink, actor);
    zu_p32set(actor->linkparent, parent);
    zu_p32set(actor->linkobject[0], object0);
    zu_p32set(actor->linkobject[1], object1);
    zu_p32set(actor->linkobject[2], object2);
    return 0;
}

int zu_actor_unlink(zu_tactor *actor)
{
    if (actor == nullptr || !actor->linkparent) return 0;
    // Every linked actor lies in the chain of the top of its parents. The
    // actor leaves that chain with the actors hung below it, in their
    // order, and heads a chain of its own; the rest of the chain closes up.
    zu_tactor *top = actor->linkparent.get();
    // The top has to be found before the actor's parent is cleared below, since that pointer is
    // the way up.
    for (int n = 0; top->linkparent && n < MAXCHAIN; n++)
        top = top->linkparent.get();
    zu_tactor *at = top, *tail = actor;
    actor->linkparent = {};
    for (auto &o : actor->linkobject)
        o = {};
    // In the chain T, A, B, C with B below A and C below T, unlinking A leaves T, C and gives A,
    // B. When a member is taken out, the walk stays where it is, because its next pointer already
    // leads to another member to test.
    for (int n = 0; at->nextlink && n < MAXCHAIN; n++) {
        zu_tactor *m = at->nextlink.get();
        if (m == actor || below(m, actor)) {
            at->nextlink = m->nextlink;
            if (m != actor) {
                zu_p32set(tail->nextlink, m);
                tail = m;
            }
        } else {
            at = m;
        }
    }
    // The last actor that left may still point at a member that stayed behind, C in the example,
    // so its chain is cut here.
    tail->nextlink = {};
    return 0;
}

zu_teng3dmatrix *zu_actor_insertcustommatrix(zu_tactor *actor)
{
    if (actor == nullptr) return nullptr;
    // An existing matrix is returned with its contents untouched; only a new one is set to
    // identity. The actor owns it, and zu_actor_free releases it.
    if (!actor->custommatrix) {
        zu_teng3dmatrix *m = zu_eng3d_newmatrix();
        zu_eng3d_matrixsetidentity(m);
        zu_p32set(actor->custommatrix, m);
    }
    return actor->custommatrix.get();
}

int zu_actor_deletecustommatrix(zu_tactor *actor)
{
    if (actor == nullptr || !actor->custommatrix) return 0;
    zu_eng3d_freematrix(actor->custommatrix.get());
    // Cleared after the free so that the getter gives null and a later insert makes a new matrix.
    actor->custommatrix = {};
    return 0;
}

zu_teng3dmatrix *zu_actor_getcustommatrix(zu_tactor *actor)
{
    return actor == nullptr ? nullptr : actor->custommatrix.get();
}

// Accessors -------------------------------------------------------------------------

void *zu_actor_getparentclass(zu_tactor *actor)
{
    return actor == nullptr ? nullptr : zu_ptr<void>(actor->parentclass);
}

int zu_actor_setparentclass(zu_tactor *actor, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (actor == nullptr) return 0;
    // A previous owner is overwritten without its callback being run; call
    // zu_actor_releaseparentclass first when it has to be released.
    actor->parentclass = zu_addr32(parentclass);
    actor->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

char *zu_actor_getname(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->name; }

int zu_actor_setname(zu_tactor *actor, const char *name)
{
    if (actor != nullptr) copyname(actor->name, name);
    return 0;
}

char *zu_actor_getclassname(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->classname; }

int zu_actor_setclassname(zu_tactor *actor, const char *name)
{
    // Stores the name only. The class pointer is separate and is set by zu_actor_setclass.
    if (actor != nullptr) copyname(actor->classname, name);
    return 0;
}

zu_twex *zu_actor_getclass(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->wexclass.get(); }

int zu_actor_setclass(zu_tactor *actor, zu_twex *wexclass)
{
    if (actor != nullptr) zu_p32set(actor->wexclass, wexclass);
    return 0;
}

zu_tfield *zu_actor_getfield(zu_tactor *actor) { return actor == nullptr ? nullptr : actor->field.get(); }

int zu_actor_setfield(zu_tactor *actor, zu_tfield *field)
{
    if (actor == nullptr) return 0;
    zu_tfield *old = actor->field.get();
    // The actor takes over the field and frees the one it replaces. Setting the same field again
    // must not free it, and null removes the field.
    if (old != nullptr && old != field) zu_field_free(old);
    zu_p32set(actor->field, field);
    return 0;
}

void *zu_actor_getuserpointer(zu_tactor *actor)
{
    return actor == nullptr ? nullptr : zu_ptr<void>(actor->userpointer);
}

int zu_actor_setuserpointer(zu_tactor *actor, void *pointer)
{
    // The actor only stores this pointer: zu_actor_free does not release it, and a copied actor
    // carries the same one.
    if (actor != nullptr) actor->userpointer = zu_addr32(pointer);
    return 0;
}

int zu_actor_getcurrentsector(zu_tactor *actor) { return actor == nullptr ? 0 : actor->sector; }
int zu_actor_getdisplaystate(zu_tactor *actor) { return getflag(actor, ZU_ACTOR_DISPLAYED); }
int zu_actor_setdisplayon(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_DISPLAYED, true); }
int zu_actor_setdisplayoff(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_DISPLAYED, false); }

float zu_actor_getautodisabledistance(zu_tactor *actor) { return actor == nullptr ? 0.0f : actor->autodisabledistance; }

int zu_actor_setautodisabledistance(zu_tactor *actor, float distance)
{
    if (actor != nullptr) actor->autodisabledistance = distance;
    return 0;
}

float zu_actor_getautohidedistance(zu_tactor *actor) { return actor == nullptr ? 0.0f : actor->autohidedistance; }

int zu_actor_setautohidedistance(zu_tactor *actor, float distance)
{
    if (actor != nullptr) actor->autohidedistance = distance;
    return 0;
}

int zu_actor_enableshadow(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_SHADOW, true); }
int zu_actor_disableshadow(zu_tactor *actor) { return setflag(actor, ZU_ACTOR_SHADOW, false); }
int zu_actor_isshadowenabled(zu_tactor *actor) { return getflag(actor, ZU_ACTOR_SHADOW); }

int zu_actor_getfirstpos(zu_tactor *actor, float *x, float *y, float *z)
{
    return get3(actor, actor == nullptr ? nullptr : actor->firstpos, x, y, z);
}

int zu_actor_setfirstpos(zu_tactor *actor, float x, float y, float z)
{
    if (actor == nullptr) return 0;
    set3(actor->firstpos, x, y, z);
    // The actor also moves there at once. Its last and collision positions stay behind until
    // zu_actor_resetpos or zu_actor_start brings them level.
    zu_actor_writepos(actor, x, y, z);
    return 0;
}

int zu_actor_getpos(zu_tactor *actor, float *x, float *y, float *z)
{
    return get3(actor, actor == nullptr ? nullptr : actor->pos, x, y, z);
}

int zu_actor_setpos(zu_tactor *actor, float x, float y, float z)
{
    if (actor != nullptr) zu_actor_writepos(actor, x, y, z);
    return 0;
}

void zu_actor_writepos(zu_tactor *actor, float x, float y, float z)
{
    // Compared bit for bit: a position that is not a number is a change too.
    bool moved = memcmp(&actor->pos[0], &x, sizeof x) != 0 || memcmp(&actor->pos[2], &z, sizeof z) != 0;
    // The change is tested before this line overwrites the old values, and the base is told after
    // it, when pos already holds the new ones. Only x and z are compared, so a purely vertical
    // move is stored without notice to the base. The actor must not be null; callers check that.
    set3(actor->pos, x, y, z);
    if (moved) zu_base_actormoved(actor);
}

int zu_actor_move(zu_tactor *actor, float dx, float dy, float dz)
{
    if (actor == nullptr) return 0;
    zu_actor_writepos(actor, actor->pos[0] + dx, actor->pos[1] + dy, actor->pos[2] + dz);
    return 0;
}

int zu_actor_resetpos(zu_tactor *actor)
{
    if (actor == nullptr) return 0;
    // Brings the last and collision positions level with the current one, so the jump just made
    // does not count as movement, and drops the collision state.
    memcpy(actor->lastpos, actor->pos, sizeof actor->pos);
    memcpy(actor->colpos, actor->pos, sizeof actor->pos);
    set3(actor->colnorm, 0.0f, -1.0f, 0.0f);
    actor->flags &= ~ZU_ACTOR_COLLIDED;
    return 0;
}

int zu_actor_getfirstang(zu_tactor *actor, int *x, int *y, int *z)
{
    return get3(actor, actor == nullptr ? nullptr : actor->firstang, x, y, z);
}

int zu_actor_setfirstang(zu_tactor *actor, int x, int y, int z)
{
    if (actor == nullptr) return 0;
    set3(actor->firstang, x, y, z);
    // The current angles follow the first ones at once. Unlike a position, an angle is stored
    // without telling the base.
    set3(actor->ang, x, y, z);
    return 0;
}

int zu_actor_getang(zu_tactor *actor, int *x, int *y, int *z)
{
    return get3(actor, actor == nullptr ? nullptr : actor->ang, x, y, z);
}

int zu_actor_setang(zu_tactor *actor, int x, int y, int z)
{
    if (actor != nullptr) set3(actor->ang, x, y, z);
    return 0;
}

int zu_actor_getheadang(zu_tactor *actor, int *x, int *y, int *z)
{
    return get3(actor, actor == nullptr ? nullptr : actor->headang, x, y, z);
}

int zu_actor_setheadang(zu_tactor *actor, int x, int y, int z)
{
    if (actor != nullptr) set3(actor->headang, x, y, z);
    return 0;
}
