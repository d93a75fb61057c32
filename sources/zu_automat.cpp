// Velkoran Zu automats: record, handler tables, group slots, families,
// weapon list and accessors.
#include "zu_automat.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_player.h"
#include "zu_str.h"
#include "zu_weapon.h"
#include "zu_xarray.h"

#include <cstring>

// Keeps the record of an automat and what it hangs on: the handler tables and family matrix in one
// shared global, the group slots, the weapon list and the accessors. zu_automat_new fills the
// tables and returns a zeroed record with defaults; zu_automat_setptractor then ties it to an
// actor and resolves the group slots against that actor's model, so slots mean nothing before that
// call. Weapons sit in one block that moves when the list changes, which is why their script
// objects are released first. zu_automat_free undoes all the ties before the record goes, and
// empties the shared family matrix as well. The accessors accept a null automat: getters then give
// zero or null and setters do nothing.
tglobalautomat ptr_tglobalautomat = {};

// The position in this list is the slot number, so the order must agree with the ZU_AUTOMAT_SLOT
// constants and with the fallback table: "run" is entry 21, "fight" entry 41 and "dead" entry 64.
// A name inserted in the middle would shift every later slot.
const char *const zu_automat_slotname[ZU_AUTOMAT_NBSLOT] = {
    "wait",
    "waitweapon",
    "walk",
    "walkdown",
    "walkleft",
    "walkright",
    "walkupleft",
    "walkdownleft",
    "walkupright",
    "walkdownright",
    "walkweapon",
    "walkdownweapon",
    "walkleftweapon",
    "walkrightweapon",
    "walkupleftweapon",
    "walkdownleftweapon",
    "walkuprightweapon",
    "walkdownrightweapon",
    "jumpstart",
    "jump",
    "jumpend",
    "run",
    "rundown",
    "runleft",
    "runright",
    "runupleft",
    "rundownleft",
    "runupright",
    "rundownright",
    "runweapon",
    "rundownweapon",
    "runleftweapon",
    "runrightweapon",
    "runupleftweapon",
    "rundownleftweapon",
    "runuprightweapon",
    "rundownrightweapon",
    "turnleft",
    "turnright",
    "turnleftweapon",
    "turnrightweapon",
    "fight",
    "protect",
    "hit",
    "crawl",
    "crawldown",
    "crawlleft",
    "crawlright",
    "crawlupleft",
    "crawldownleft",
    "crawlupright",
    "crawldownright",
    "crawlwait",
    "crawlweapon",
    "crawldownweapon",
    "crawlleftweapon",
    "crawlrightweapon",
    "crawlupleftweapon",
    "crawldownleftweapon",
    "crawluprightweapon",
    "crawldownrightweapon",
    "crawlwaitweapon",
    "swim",
    "death",
    "dead",
};

// Each entry is the slot whose group is borrowed when the model lacks the slot's own name. Chains
// end at slot 0, which has no fallback: slot 17 goes to 11, then 10, then 2, then 0. Apart from
// 18, which points forward to 19, an entry names a lower slot, and resolveslots depends on that to
// finish in one pass.
const int8_t zu_automat_slotfallback[ZU_AUTOMAT_NBSLOT] = {
    -1, 0,  0,  2,  2,  2,  2,  3,  2,  3,           // 0..9: wait, walk and its directions
    2,  10, 10, 10, 10, 11, 10, 11,                  // 10..17: walk with a weapon
    19, 0,  19,                                      // 18..20: jump
    2,  21, 21, 21, 21, 22, 21, 22,                  // 21..28: run
    21, 29, 29, 29, 29, 30, 29, 30,                  // 29..36: run with a weapon
    2,  2,  10, 10,                                  // 37..40: turns
    2,  0,  0,                                       // 41..43: fight, protect, hit
    0,  44, 44, 44, 44, 45, 44, 45,                  // 44..51: crawl
    0,  44, 45, 46, 47, 48, 49, 50, 51, 52,          // 52..61: crawl wait, crawl with a weapon
    0,  0,  0,                                       // 62..64: swim, death, dead
};

namespace {

// Both addresses are taken by reference because the fields themselves must be emptied, which makes
// a second release of the same owner do nothing.
void releaseowner(zu_taddr &owner, zu_taddr &callback)
{
    auto release = reinterpret_cast<zu_tdeleteparentclass>(static_cast<uintptr_t>(callback));
    // The fields are cleared before the callback runs, so a callback that comes back to this
    // record finds no owner and cannot be run twice for it. An object without a callback is simply
    // forgotten.
    zu_taddr object = owner;
    owner = 0;
    callback = 0;
    if (object != 0 && release != nullptr) release(zu_ptr<void>(object));
}

// The weapon cells are about to move: their script objects let go first.
void releaseweapons(zu_tautomat *automat)
{
    // The list itself is left as it is: weapons keep their names and shots and lose only their
    // script owner. Weapons whose cells will not be shifted are released too.
    for (int i = 0; i < automat->nbweapon; i++) {
        zu_tweapon &w = automat->weapon[i];
        releaseowner(w.parentclass, w.deleteparentclass);
    }
}

// Fills the 65 slots in one pass, each from the model's group of that name or else from the slot
// it falls back to. With a model that has only "wait" and "walk", slot 28 takes the group of 22,
// which took that of 21, which took the walk group from slot 2.
void resolveslots(zu_tautomat *automat, zu_tmodel *model)
{
    for (int slot = 0; slot < ZU_AUTOMAT_NBSLOT; slot++) {
        // "jump" comes before "jumpstart", which falls back to it.
        int s = slot == 18 ? 19 : slot == 19 ? 18 : slot;
        // A negative number means the model has no group of that name.
        int group = zu_model_getnamedgroupanim(model, zu_automat_slotname[s]);
        // The fallback slot must have been written earlier in this same pass, otherwise a group
        // number of the previous model would be picked up. When the whole chain down to "wait" is
        // missing, the slot stays negative.
        if (group < 0 && zu_automat_slotfallback[s] >= 0) group = automat->groupanimslot[zu_automat_slotfallback[s]];
        automat->groupanimslot[s] = group;
    }
}

// Whoever pursues the automat lets go of it: the installed level's actors
// and projectiles are the automats' holders.
void cleartargets(zu_tautomat *automat)
{
    // With no level installed there are no holders to visit.
    zu_tbase *base = main_tbase;
    if (base == nullptr) return;
    for (int i = 0; i < base->nbactor; i++) {
        // An actor need not have an automat, so the pointer is tested before its target is read.
        zu_tautomat *other = base->actor[i]->automat.get();
        if (other != nullptr && other->target.get() == automat) other->target = {};
    }
    zu_txarray *list = base->projectile.get();
    for (void *cell = zu_xarray_getptrcell(list); cell != nullptr; cell = zu_xarray_getnextcell(list, cell)) {
        // The cells of this list are the actors themselves, whereas the level's array above holds
        // pointers to actors.
        zu_tautomat *other = static_cast<zu_tactor *>(cell)->automat.get();
        if (other != nullptr && other->target.get() == automat) other->target = {};
    }
}

// The zero result carries no information; it lets the one-line setters below return this call
// directly.
int setflag(zu_tautomat *automat, int bit, bool on)
{
    if (automat == nullptr) return 0;
    if (on)
        automat->flag |= bit;
    else
        automat->flag &= ~bit;
    return 0;
}

// The result is brought down to 0 or 1 whatever the bit: 0x80 set also gives 1.
int hasflag(zu_tautomat *automat, int bit) { return automat != nullptr && (automat->flag & bit) != 0 ? 1 : 0; }

} // namespace

// Life cycle ------------------------------------------------------------------------

zu_tautomat *zu_automat_new(void)
{
    // The handler tables are written again by each call, always with the same content, so they are
    // filled from the first automat on and need no separate start-up step.
    tglobalautomat &g = ptr_tglobalautomat;
    // The order must be that of the state enum, since a state number is the index: ZU_AUTOMAT_JUMP
    // is 4 and the fifth entry is the jump handler. A state added to the enum but not here would
    // leave a null entry at the end.
    const zu_tautomatstate states[ZU_AUTOMAT_NBSTATE] = {
        zu_automat_managesleep,    zu_automat_managewait,           zu_automat_managewalk,
        zu_automat_manageturnwalk, zu_automat_managejump,           zu_automat_managerun,
        zu_automat_manageturnrun,  zu_automat_managerunpathfind,    zu_automat_manageturnrunpathfind,
        zu_automat_managefight,    zu_automat_managefire,           zu_automat_manageprotect,
        zu_automat_managehit,      zu_automat_managedeath,          zu_automat_managedead,
        zu_automat_manageswim};
    // Same rule with the message enum: the entry's position is the message type.
    const zu_tautomatmessage messages[ZU_AUTOMAT_NBMESSAGE] = {
        zu_automat_managemessagedisable,     zu_automat_managemessagesleep,      zu_automat_managemessagewait,
        zu_automat_managemessageanim,        zu_automat_managemessagekilllife,   zu_automat_managemessagesettarget,
        zu_automat_managemessagemovetoactor, zu_automat_managemessagemovetopos,  zu_automat_managemessagefollowpath,
        zu_automat_managemessageturntoang,   zu_automat_managemessageturntoactor, zu_automat_managemessagefire};
    memcpy(g.statetable, states, sizeof states);
    memcpy(g.messagetable, messages, sizeof messages);

    // The zeroed block already gives several starting values: no flag set, hence disabled, state
    // 0, which is ZU_AUTOMAT_SLEEP, and no actor, target or weapon. Only fields that must not
    // start at zero are set below.
    auto *a = static_cast<zu_tautomat *>(zu_mem_clearalloc((int)sizeof(zu_tautomat)));
    a->firstlife = a->life = 255.0f;
    a->distancetarget2d = a->distancetarget3d = 1000.0f;
    // This height is stored negative, while the standard and crawl heights that follow are
    // positive.
    a->headheight = -180.0f;
    a->headstandardheight = 180.0f;
    a->headcrawlheight = 40.0f;
    a->visibilityradius = 1.0f;
    a->runlimit = 32768.0f;
    a->power = 10.0f;
    a->colsphere = 40.0f;
    a->colcylinder = 10.0f;
    a->colposition = -80.0f;
    a->distancetargetfight = 200.0f;
    a->distancetargetdetectmin = 200.0f;
    a->distancetargetdetectmax = 2000.0f;
    a->visionanglemax = 1536;
    a->distancetargetlost = 5000.0f;
    a->fireanglemax = 256;
    a->soundvolume = 255;
    a->soundpitch = 256;
    a->sounddistance = 2000.0f;
    return a;
}

// The tie is kept on both sides, automat to actor and actor to automat, and both are set here
// together. A null on either side changes nothing, so this call cannot be used to unbind.
int zu_automat_setptractor(zu_tautomat *automat, zu_tactor *actor)
{
    if (automat == nullptr || actor == nullptr) return 0;
    // An actor the automat leaves must not keep pointing at it.
    zu_tactor *former = automat->actor.get();
    // The former actor is cleared only if it still points back at this automat; it may have been
    // given to another one since, and that tie must stay.
    if (former != nullptr && former != actor && former->automat.get() == automat) former->automat = {};
    zu_p32set(automat->actor, actor);
    zu_p32set(actor->automat, automat);
    // The destination angles are set along with the current ones, so that a turn begun with the
    // former actor is not carried on with this one.
    automat->angx = automat->destangx = actor->ang[0];
    automat->angy = automat->destangy = actor->ang[1];
    automat->angz = automat->destangz = actor->ang[2];
    // Group numbers belong to one model, so binding resolves all the slots again and overwrites
    // those set through zu_automat_setgroupanim. It comes before the wait group is chosen, so that
    // the choice is made on the new model's slots.
    resolveslots(automat, actor->model.get());
    automat->state = ZU_AUTOMAT_SLEEP;
    automat->nextgroupanim = zu_automat_getwaitgroup(automat);
    return 0;
}

zu_tactor *zu_automat_getptractor(zu_tautomat *automat) { return automat == nullptr ? nullptr : automat->actor.get(); }

// The record is freed last of what belongs to the automat, because each step before it still reads
// the record. The path-finding graph and the user pointer are not freed here and stay with whoever
// set them.
int zu_automat_free(zu_tautomat *automat)
{
    if (automat == nullptr) return 0;
    // The weapons' script owners are released while the automat and its actor are still tied and
    // readable.
    zu_automat_freeweapon(automat);
    if (automat->player) zu_player_free(automat->player.get());
    automat->player = {};
    zu_tactor *actor = automat->actor.get();
    // The actor outlives the automat; its pointer is cleared only if it names this one.
    if (actor != nullptr && actor->automat.get() == automat) actor->automat = {};
    releaseowner(automat->parentclass, automat->deleteparentclass);
    // Nobody may follow a target that is gone.
    cleartargets(automat);
    zu_mem_dealloc(automat);
    // The matrix is shared by all automats, not owned by this one: after this call every family
    // flag reads 0 until families are inserted again.
    zu_automat_freefamily();
    return 0;
}

// Families ------------------------------------------------------------------------

int zu_automat_insertfamily(void)
{
    // Grows the square matrix from n by n to n + 1 by n + 1 and returns n, the number of the new
    // family. From 2 families to 3, row 2 is added with three zero cells, and rows 0 and 1 go from
    // two cells to three.
    tglobalautomat &g = ptr_tglobalautomat;
    int n = g.nbfamily;
    auto **rows = static_cast<int32_t **>(zu_mem_realloc(g.familyflag, (int)sizeof(int32_t *) * (n + 1)));
    rows[n] = static_cast<int32_t *>(zu_mem_clearalloc((int)sizeof(int32_t) * (n + 1)));
    for (int i = 0; i < n; i++) {
        rows[i] = static_cast<int32_t *>(zu_mem_realloc(rows[i], (int)sizeof(int32_t) * (n + 1)));
        // Growing a block does not clear its new end, so the added cell is zeroed by hand; the new
        // family starts with no flag in either direction.
        rows[i][n] = 0;
    }
    g.familyflag = rows;
    g.nbfamily = n + 1;
    return n;
}

// The pointer and the count are reset together, so a second call finds nothing to free and the
// next insertion starts again at family 0.
int zu_automat_freefamily(void)
{
    tglobalautomat &g = ptr_tglobalautomat;
    for (int i = 0; i < g.nbfamily; i++)
        zu_mem_dealloc(g.familyflag[i]);
    if (g.familyflag != nullptr) zu_mem_dealloc(g.familyflag);
    g.familyflag = nullptr;
    g.nbfamily = 0;
    return 0;
}

int zu_automat_getfamilyflag(int row, int column)
{
    const tglobalautomat &g = ptr_tglobalautomat;
    // The test against the count also covers the empty matrix: with nbfamily at 0 any index is
    // refused before the null row table is read.
    if (row < 0 || column < 0 || row >= g.nbfamily || column >= g.nbfamily) return 0;
    return g.familyflag[row][column];
}

int zu_automat_setfamilyflag(int row, int column, int value)
{
    tglobalautomat &g = ptr_tglobalautomat;
    if (row < 0 || column < 0 || row >= g.nbfamily || column >= g.nbfamily) return 0;
    // Only this one cell is written. The opposite direction, column to row, is a separate flag and
    // must be set by its own call.
    g.familyflag[row][column] = value;
    return 0;
}

// Weapons -------------------------------------------------------------------------

int zu_automat_insertweapon(zu_tautomat *automat, const char *name)
{
    if (automat == nullptr) return 0;
    // The block may move when it grows, so every weapon already in the list loses its script
    // owner, and weapon pointers obtained earlier must be looked up again.
    releaseweapons(automat);
    int n = automat->nbweapon;
    auto *cells = static_cast<zu_tweapon *>(zu_mem_realloc(automat->weapon.get(), (int)sizeof(zu_tweapon) * (n + 1)));
    zu_p32set(automat->weapon, cells);
    zu_tweapon &w = cells[n];
    // The grown part holds leftover bytes; without the clearing, the new weapon would carry a
    // stray owner address that the next release would try to call.
    memset(&w, 0, sizeof w);
    if (name != nullptr) zu_str_copy(w.name, name);
    zu_p32set(w.automat, automat);
    automat->nbweapon = n + 1;
    return 0;
}

// Closes the gap so that the weapons stay contiguous and in order; those after the deleted one
// drop by one index. An index outside the list changes nothing.
int zu_automat_deleteweapon(zu_tautomat *automat, int index)
{
    if (automat == nullptr || index < 0 || index >= automat->nbweapon) return 0;
    releaseweapons(automat);
    zu_tweapon *cells = automat->weapon.get();
    int n = automat->nbweapon - 1;
    // Only the cells after the deleted one move: with 4 weapons and index 1, n is 3 and two cells
    // slide down. For the last weapon the size is zero.
    memmove(cells + index, cells + index + 1, sizeof(zu_tweapon) * (size_t)(n - index));
    automat->nbweapon = n;
    // An empty list holds no block: the pointer is nulled along with the count, the same state
    // zu_automat_freeweapon leaves.
    if (n == 0) {
        zu_mem_dealloc(cells);
        automat->weapon = {};
    }
    return 0;
}

int zu_automat_freeweapon(zu_tautomat *automat)
{
    if (automat == nullptr) return 0;
    releaseweapons(automat);
    if (automat->weapon) zu_mem_dealloc(automat->weapon.get());
    automat->weapon = {};
    automat->nbweapon = 0;
    return 0;
}

int zu_automat_getnbweapon(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->nbweapon; }

// The pointer leads into the block of cells, so it holds only until a weapon is inserted or
// deleted.
zu_tweapon *zu_automat_getindexedweapon(zu_tautomat *automat, int index)
{
    if (automat == nullptr || index < 0 || index >= automat->nbweapon) return nullptr;
    return &automat->weapon[index];
}

// The first match in list order wins, so a later weapon with the same name can be reached only by
// index.
zu_tweapon *zu_automat_getnamedweapon(zu_tautomat *automat, const char *name)
{
    if (automat == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < automat->nbweapon; i++)
        if (zu_str_cmpcase(automat->weapon[i].name, name) == 0) return &automat->weapon[i];
    return nullptr;
}

// Compares addresses, not names. The answer 0 stands both for the first weapon and for one that is
// not in the list.
int zu_automat_getweaponindex(zu_tautomat *automat, zu_tweapon *weapon)
{
    if (automat == nullptr || weapon == nullptr) return 0;
    for (int i = 0; i < automat->nbweapon; i++)
        if (&automat->weapon[i] == weapon) return i;
    return 0;
}

int zu_automat_getcurrentweapon(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->currentweapon; }

// An index outside the list is ignored and the former choice stays, so the list must be filled
// before a weapon is chosen.
int zu_automat_setcurrentweapon(zu_tautomat *automat, int index)
{
    if (automat != nullptr && index >= 0 && index < automat->nbweapon) automat->currentweapon = index;
    return 0;
}

int zu_automat_isweaponform(zu_tautomat *automat)
{
    if (automat == nullptr) return 0;
    // The index is checked again here because deleting weapons does not adjust it: it may lie past
    // the end of a shortened or emptied list.
    int i = automat->currentweapon;
    return i >= 0 && i < automat->nbweapon && automat->weapon[i].nbproj != 0 ? 1 : 0;
}

// Flags and life --------------------------------------------------------------------

int zu_automat_isenabled(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_ENABLED); }
int zu_automat_enable(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_ENABLED, true); }
int zu_automat_disable(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_ENABLED, false); }
// Returns 2 or 0, the value of the bit itself, where the other flag getters return 1 or 0.
int zu_automat_getflagagressive(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_AGGRESSIVE) * 2; }
int zu_automat_setflagagressive(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_AGGRESSIVE, true); }
int zu_automat_resetflagagressive(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_AGGRESSIVE, false); }
int zu_automat_looktarget(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_LOOKTARGET, true); }
int zu_automat_dontlooktarget(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_LOOKTARGET, false); }
int zu_automat_islookingtarget(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_LOOKTARGET); }
int zu_automat_firewhenrun(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_FIREWHENRUN, true); }
int zu_automat_dontfirewhenrun(zu_tautomat *automat) { return setflag(automat, ZU_AUTOMAT_FIREWHENRUN, false); }
int zu_automat_isfirewhenrun(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_FIREWHENRUN); }
int zu_automat_setcrawl(zu_tautomat *automat, int on) { return setflag(automat, ZU_AUTOMAT_CRAWL, on != 0); }
int zu_automat_getcrawl(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_CRAWL); }

int zu_automat_setperpendicularangx(zu_tautomat *automat, int on)
{
    return setflag(automat, ZU_AUTOMAT_PERPENDICULARX, on != 0);
}

int zu_automat_getperpendicularangx(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_PERPENDICULARX); }

int zu_automat_setperpendicularangz(zu_tautomat *automat, int on)
{
    return setflag(automat, ZU_AUTOMAT_PERPENDICULARZ, on != 0);
}

int zu_automat_getperpendicularangz(zu_tautomat *automat) { return hasflag(automat, ZU_AUTOMAT_PERPENDICULARZ); }

int zu_automat_sleep(zu_tautomat *automat)
{
    // An automat with no life left keeps its state, so sleep cannot replace death; one already
    // asleep keeps its target.
    if (automat == nullptr || automat->life <= 0.0f || automat->state == ZU_AUTOMAT_SLEEP) return 0;
    automat->state = ZU_AUTOMAT_SLEEP;
    automat->target = {};
    return 0;
}

// Goes through zu_automat_issleeping, so an automat without life is not woken, nor is one in any
// other state disturbed.
int zu_automat_unsleep(zu_tautomat *automat)
{
    if (zu_automat_issleeping(automat)) automat->state = ZU_AUTOMAT_WAIT;
    return 0;
}

int zu_automat_issleeping(zu_tautomat *automat)
{
    return automat != nullptr && automat->life > 0.0f && automat->state == ZU_AUTOMAT_SLEEP ? 1 : 0;
}

// Sets the full life and the present life together; zu_automat_setlife changes the present one
// alone.
int zu_automat_setfirstlife(zu_tautomat *automat, float value)
{
    if (automat != nullptr) automat->firstlife = automat->life = value;
    return 0;
}

float zu_automat_getfirstlife(zu_tautomat *automat) { return automat == nullptr ? 0.0f : automat->firstlife; }
float zu_automat_getlife(zu_tautomat *automat) { return automat == nullptr ? 0.0f : automat->life; }

// Writes the number only. Setting 0 or less starts no death state here, and a value above the
// first life is not cut down.
int zu_automat_setlife(zu_tautomat *automat, float value)
{
    if (automat != nullptr) automat->life = value;
    return 0;
}

// Angles ------------------------------------------------------------------------------

int zu_automat_getang(zu_tautomat *automat, int *x, int *y, int *z)
{
    // Any of the three pointers may be null when that angle is not wanted; the others are still
    // written, with 0 for a null automat.
    if (x != nullptr) *x = automat == nullptr ? 0 : automat->angx;
    if (y != nullptr) *y = automat == nullptr ? 0 : automat->angy;
    if (z != nullptr) *z = automat == nullptr ? 0 : automat->angz;
    return 0;
}

int zu_automat_setang(zu_tautomat *automat, int x, int y, int z)
{
    if (automat == nullptr) return 0;
    // The destinations move with the angles, so the automat counts as already arrived, and the
    // actor is turned at once below instead of step by step.
    automat->angx = automat->destangx = x;
    automat->angy = automat->destangy = y;
    automat->angz = automat->destangz = z;
    zu_tactor *actor = automat->actor.get();
    if (actor != nullptr) {
        actor->ang[0] = x;
        actor->ang[1] = y;
        actor->ang[2] = z;
    }
    return 0;
}

int zu_automat_gettargetang(zu_tautomat *automat, int *x, int *y)
{
    if (x != nullptr) *x = automat == nullptr ? 0 : automat->targetangx;
    if (y != nullptr) *y = automat == nullptr ? 0 : automat->targetangy;
    return 0;
}

int zu_automat_gettargetdeltaang(zu_tautomat *automat, int *x, int *y)
{
    if (x != nullptr) *x = automat == nullptr ? 0 : automat->targetdeltaangx;
    if (y != nullptr) *y = automat == nullptr ? 0 : automat->targetdeltaangy;
    return 0;
}

// Group animations ------------------------------------------------------------------------

int zu_automat_getgroupanim(zu_tautomat *automat, int slot)
{
    // The 0 for a bad slot looks like group 0; a slot that resolved to nothing reads as a negative
    // number instead.
    if (automat == nullptr || slot < 0 || slot >= ZU_AUTOMAT_NBSLOT) return 0;
    return automat->groupanimslot[slot];
}

int zu_automat_setgroupanim(zu_tautomat *automat, int slot, int group)
{
    if (automat == nullptr || slot < 0 || slot >= ZU_AUTOMAT_NBSLOT) return 0;
    zu_tactor *actor = automat->actor.get();
    // Without an actor there is no model to count in, so the count is 0 and only -1, meaning no
    // group, is accepted. With a model of 5 groups the range is -1 to 4.
    int count = actor == nullptr ? 0 : zu_model_getnbgroupanim(actor->model.get());
    if (group >= -1 && group < count) automat->groupanimslot[slot] = group;
    return 0;
}

int zu_automat_getnextgroupanim(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->nextgroupanim; }

int zu_automat_setnextgroupanim(zu_tautomat *automat, int group)
{
    // Unlike the slots, this number is stored without a check against the model.
    if (automat != nullptr) automat->nextgroupanim = group;
    return 0;
}

int zu_automat_getcurrentgroupanim(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->currentgroupanim; }

// Plain accessors --------------------------------------------------------------------------

void *zu_automat_getparentclass(zu_tautomat *automat)
{
    return automat == nullptr ? nullptr : zu_ptr<void>(automat->parentclass);
}

// The object and its callback are stored as a pair for the release in zu_automat_free. An earlier
// pair is replaced without its callback being run.
int zu_automat_setparentclass(zu_tautomat *automat, void *object, zu_tdeleteparentclass callback)
{
    if (automat == nullptr) return 0;
    automat->parentclass = zu_addr32(object);
    automat->deleteparentclass = zu_addr32(reinterpret_cast<void *>(callback));
    return 0;
}

zu_tplayer *zu_automat_getptrplayer(zu_tautomat *automat)
{
    return automat == nullptr ? nullptr : automat->player.get();
}

int zu_automat_getstate(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->state; }

int zu_automat_setstate(zu_tautomat *automat, int state)
{
    // Only the number changes; zu_automat_sleep is the call that also drops the target and
    // respects death.
    if (automat != nullptr) automat->state = state;
    return 0;
}

// There is one message id for all automats, held in the shared global, hence no automat argument.
int zu_automat_getmessageid(void) { return ptr_tglobalautomat.messageid; }

int zu_automat_setmessageid(int id)
{
    ptr_tglobalautomat.messageid = id;
    return 0;
}

void *zu_automat_getuserpointer(zu_tautomat *automat)
{
    return automat == nullptr ? nullptr : zu_ptr<void>(automat->userpointer);
}

int zu_automat_setuserpointer(zu_tautomat *automat, void *pointer)
{
    if (automat != nullptr) automat->userpointer = zu_addr32(pointer);
    return 0;
}

int zu_automat_getfamily(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->family; }

int zu_automat_setfamily(zu_tautomat *automat, int family)
{
    // Not checked against the matrix: a family outside it reads 0 for each flag, as
    // zu_automat_getfamilyflag refuses the index.
    if (automat != nullptr) automat->family = family;
    return 0;
}

zu_tautomat *zu_automat_gettarget(zu_tautomat *automat) { return automat == nullptr ? nullptr : automat->target.get(); }

int zu_automat_settarget(zu_tautomat *automat, zu_tautomat *target)
{
    // The target is referred to, not owned. When it is freed, cleartargets resets this field for
    // automats whose actors or projectiles belong to the installed level.
    if (automat != nullptr) zu_p32set(automat->target, target);
    return 0;
}

zu_tpathfind *zu_automat_getpathfind(zu_tautomat *automat)
{
    return automat == nullptr ? nullptr : automat->pathfind.get();
}

int zu_automat_setpathfind(zu_tautomat *automat, zu_tpathfind *pathfind)
{
    if (automat != nullptr) zu_p32set(automat->pathfind, pathfind);
    return 0;
}

float zu_automat_getlastjumplevel(zu_tautomat *automat) { return automat == nullptr ? 0.0f : automat->lastjumplevel; }

int zu_automat_resetlastjumplevel(zu_tautomat *automat)
{
    if (automat != nullptr) automat->lastjumplevel = 0.0f;
    return 0;
}

// Writes a getter and a setter for one int field. The field's name is pasted into both function
// names, so renaming the field renames the functions, which the header declares by hand.
#define ZU_AUTOMAT_INTFIELD(field)                                                                                     \
    int zu_automat_get##field(zu_tautomat *automat) { return automat == nullptr ? 0 : automat->field; }               \
    int zu_automat_set##field(zu_tautomat *automat, int value)                                                         \
    {                                                                                                                  \
        if (automat != nullptr) automat->field = value;                                                                \
        return 0;                                                                                                      \
    }
// A new int field needs a line here and two declarations in the header. The float fields and sound
// names after these expand lists kept in the header, so one new entry there yields both the
// declaration and the definition.
ZU_AUTOMAT_INTFIELD(visionanglemax)
ZU_AUTOMAT_INTFIELD(fireanglemax)
ZU_AUTOMAT_INTFIELD(soundvolume)
ZU_AUTOMAT_INTFIELD(soundpitch)
#undef ZU_AUTOMAT_INTFIELD

#define ZU_AUTOMAT_FLOATFIELD(field)                                                                                   \
    float zu_automat_get##field(zu_tautomat *automat) { return automat == nullptr ? 0.0f : automat->field; }          \
    int zu_automat_set##field(zu_tautomat *automat, float value)                                                       \
    {                                                                                                                  \
        if (automat != nullptr) automat->field = value;                                                                \
        return 0;                                                                                                      \
    }
ZU_AUTOMAT_FLOATFIELDS(ZU_AUTOMAT_FLOATFIELD)
#undef ZU_AUTOMAT_FLOATFIELD

#define ZU_AUTOMAT_SOUND(name)                                                                                         \
    int zu_automat_setsound##name(zu_tautomat *automat, const char *sound)                                             \
    {                                                                                                                  \
        if (automat != nullptr && sound != nullptr) zu_str_copy(automat->sound##name, sound);                         \
        return 0;                                                                                                      \
    }
ZU_AUTOMAT_SOUNDS(ZU_AUTOMAT_SOUND)
#undef ZU_AUTOMAT_SOUND
