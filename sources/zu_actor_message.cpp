// Velkoran Zu actors: message queues, the engine's label runner and cloned
// class variables.
#include "zu_actor.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_winbox.h"
#include "zu_xarray.h"

#include <cstring>

// Runs script labels for an actor, keeps its message queue and manages its copy of the class's
// cloned variables. Messages are cells of the base's message array, linked newest first from
// actor->message, with oldestmessage at the far end and nbmessage as the count; the three must
// change together. A sender pushes a message and fills its slots, and a receiver looks at the
// oldest one, reads the slots and pops it. The slots are 32 bits wide and hold integers, float
// bits or addresses.
int zu_actor_runlabel(zu_tactor *actor, zu_twex *wexclass, int address, int pass, void *pointer, int restore,
                      int save)
{
    // The actor's copy goes into the class before the label runs and is taken back after it, so
    // actors that share a class keep separate values.
    if (actor != nullptr && restore && actor->clonedvar != 0)
        zu_wex_restoreclonedvar(wexclass, zu_ptr<void>(actor->clonedvar));
    int result = 0;
    if (wexclass != nullptr && address != -1) {
        // A pass of -1 means no value is pushed, so a label cannot be handed -1 this way. The pass
        // goes on the stack before the pointer.
        if (pass != -1) zu_wex_pushint(pass);
        if (pointer != nullptr) zu_wex_pushvoid(pointer);
        zu_wex_execute(wexclass, address, 0, 0.0f, nullptr);
        result = zu_wex_getvariabledresult();
    }
    // Read again: a label may have made the copy while it ran.
    if (actor != nullptr && save && actor->clonedvar != 0) zu_wex_clonevar(wexclass, zu_ptr<void>(actor->clonedvar));
    return result;
}

int zu_actor_runpasslabel(zu_tactor *actor, int slot, int pass, void *pointer)
{
    // Pass 0 runs whatever the last result was; later passes run only while it is not 0, so a
    // label that returns 0 ends the series. A skipped call leaves labelresult as it was.
    if (!actor->wexclass || actor->label[slot] == -1 || (pass != 0 && actor->labelresult == 0)) return 0;
    actor->labelresult = zu_actor_runlabel(actor, actor->wexclass.get(), actor->label[slot], pass, pointer, 1, 1);
    return actor->labelresult;
}

namespace {

// Slots run from 0 to 15.
constexpr int nbslot = 16;
// Beyond this, an actor in range refuses new messages.
constexpr int maxmessage = 16;
// Reached only by an actor out of range, since others stop at 16 messages.
constexpr int warnmessage = 256;

zu_tbasemessage *messageof(const zu_tlist *node)
{
    // Works because zu_actor_pushmessage stores the message's own address in its node.
    return node == nullptr ? nullptr : static_cast<zu_tbasemessage *>(zu_list_getpointer(node));
}

// The oldest message with that id (any for -1), walking towards the newest.
zu_tbasemessage *findoldest(const zu_tactor *actor, int id)
{
    for (zu_tlist *node = actor->oldestmessage.get(); node != nullptr; node = zu_list_getlast(node)) {
        zu_tbasemessage *m = messageof(node);
        if (id == -1 || m->id == id) return m;
    }
    return nullptr;
}

// Unlinks the message and gives its cell back; the oldest reference and the
// count are the caller's.
void release(zu_tactor *actor, zu_tbasemessage *m)
{
    // The node is part of the cell, so it must be unlinked before the cell is given back.
    zu_list_delete(&actor->message, &m->node);
    // Without a started base the cells went with its free list.
    if (main_tbase != nullptr && main_tbase->message) zu_xarray_deletecurrentcell(main_tbase->message.get(), m);
}

// The guard of the slot functions: through it a bad read gives 0 or null and a bad write does
// nothing.
bool validslot(const zu_tbasemessage *m, int slot) { return m != nullptr && slot >= 0 && slot < nbslot; }

} // namespace

zu_tbasemessage *zu_actor_pushmessage(zu_tactor *actor, int type, int priority, int id)
{
    zu_tbase *base = main_tbase;
    if (actor == nullptr || base == nullptr || !base->message) return nullptr;
    if (actor->nbmessage >= maxmessage) {
        // Out of range its controllers do not run, so it keeps collecting.
        bool outofrange = actor->autodisabledistance != 0.0f &&
                          !(actor->autodisabledistance > actor->cameradistance) &&
                          (base->flags & ZU_BASE_FLAGLOCK) == 0;
        if (!outofrange) return nullptr;
    }
    auto *m = static_cast<zu_tbasemessage *>(zu_xarray_insertcellend(base->message.get()));
    if (m == nullptr) return nullptr;
    zu_list_setpointer(&m->node, m);
    zu_list_add(&actor->message, &m->node);
    // Without a next node the list was empty, so the newest message is also the oldest.
    if (!m->node.next) zu_p32set(actor->oldestmessage, &m->node);
    m->type = type;
    // Clearing the top bit keeps priority and id from being negative. That leaves -1 free to mean
    // any id: a message pushed with id -1 is stored as 2147483647.
    m->priority = priority & 0x7fffffff;
    m->id = id & 0x7fffffff;
    actor->nbmessage++;
    if (zu_sys_getdebugmode() != 0 && actor->nbmessage > warnmessage) {
        int color = zu_bitmap_pixelconvert24to16(128, 0, 0);
        zu_winbox_printcolorconsol("zu_actor_pushmessage() warning: More than 256 messages in actor:", color);
        zu_winbox_printcolorconsol(actor->name, color);
        zu_wex_setbreakpoint();
    }
    return m;
}

int zu_actor_getnbmessage(zu_tactor *actor) { return actor == nullptr ? 0 : actor->nbmessage; }

zu_tbasemessage *zu_actor_getnextmessage(zu_tactor *actor, int *type, int *priority, int *id)
{
    if (actor == nullptr || id == nullptr) return nullptr;
    // The message stays in the queue until zu_actor_popmessage is called with its id.
    zu_tbasemessage *m = findoldest(actor, *id);
    if (m == nullptr) return nullptr;
    if (type != nullptr) *type = m->type;
    if (priority != nullptr) *priority = m->priority;
    // The caller's -1 is replaced by the id found, so it must be set to -1 again before the next
    // search for any message.
    if (*id == -1) *id = m->id;
    return m;
}

int zu_actor_readmessageint(zu_tbasemessage *message, int slot)
{
    return validslot(message, slot) ? message->slot[slot] : 0;
}

float zu_actor_readmessagefloat(zu_tbasemessage *message, int slot)
{
    float value = 0.0f;
    // The slot holds the float's bits, not a rounded number: 1.0 read as an integer gives
    // 1065353216.
    if (validslot(message, slot)) memcpy(&value, &message->slot[slot], sizeof value);
    return value;
}

uint32_t zu_actor_readmessagelong(zu_tbasemessage *message, int slot)
{
    return validslot(message, slot) ? (uint32_t)message->slot[slot] : 0;
}

void *zu_actor_readmessagevoid(zu_tbasemessage *message, int slot)
{
    return validslot(message, slot) ? zu_ptr<void>((uint32_t)message->slot[slot]) : nullptr;
}

int zu_actor_writemessageint(zu_tbasemessage *message, int slot, int value)
{
    if (validslot(message, slot)) message->slot[slot] = value;
    return 0;
}

int zu_actor_writemessagefloat(zu_tbasemessage *message, int slot, float value)
{
    if (validslot(message, slot)) memcpy(&message->slot[slot], &value, sizeof value);
    return 0;
}

int zu_actor_writemessagelong(zu_tbasemessage *message, int slot, uint32_t value)
{
    // The cast keeps the bits: 4294967295 is stored as -1 and zu_actor_readmessagelong gives
    // 4294967295 back.
    if (validslot(message, slot)) message->slot[slot] = (int32_t)value;
    return 0;
}

int zu_actor_writemessagevoid(zu_tbasemessage *message, int slot, void *value)
{
    // A pointer fits the slot because it is kept as a 32-bit address.
    if (validslot(message, slot)) message->slot[slot] = (int32_t)zu_addr32(value);
    return 0;
}

int zu_actor_popmessage(zu_tactor *actor, int id)
{
    if (actor == nullptr || actor->nbmessage == 0 || !actor->oldestmessage) return -1;
    zu_tbasemessage *m = findoldest(actor, id);
    if (m == nullptr) return -1;
    // The next newer message becomes the oldest. It has to be read before release unlinks the
    // node.
    if (actor->oldestmessage.get() == &m->node) actor->oldestmessage = m->node.last;
    release(actor, m);
    actor->nbmessage--;
    return 0;
}

int zu_actor_freemessage(zu_tactor *actor, int priority)
{
    if (actor == nullptr) return -1;
    zu_tlist *oldest = nullptr;
    int kept = 0;
    zu_tlist *node = actor->message.get();
    while (node != nullptr) {
        // Read first, since release gives back the cell that holds the node.
        zu_tlist *next = zu_list_getnext(node);
        zu_tbasemessage *m = messageof(node);
        // Messages below the given priority stay. As stored priorities are not negative, 0 empties
        // the queue.
        if (m->priority < priority) {
            // The walk goes from newest to oldest, so the last one kept is the oldest. Priorities
            // 1, 5, 3 with a limit of 4 keep 1 and 3, and 3 becomes the oldest.
            oldest = node;
            kept++;
        } else
            release(actor, m);
        node = next;
    }
    zu_p32set(actor->oldestmessage, oldest);
    actor->nbmessage = kept;
    return 0;
}

int zu_actor_clonevar(zu_tactor *actor)
{
    if (actor == nullptr || !actor->wexclass) return 0;
    // A copy already there is not freed: a projectile's copy is a cell of
    // the base's cloned-variable list, not a block of its own.
    void *copy = zu_mem_clearalloc(zu_wex_getsizeclonedvar(actor->wexclass.get()));
    // The copy starts as zeros; the class's values come in when zu_actor_runlabel saves.
    actor->clonedvar = zu_addr32(copy);
    return 0;
}

void *zu_actor_getclonedvar(zu_tactor *actor) { return actor == nullptr ? nullptr : zu_ptr<void>(actor->clonedvar); }

int zu_actor_freeclonedvar(zu_tactor *actor)
{
    if (actor == nullptr || !actor->wexclass || actor->clonedvar == 0) return 0;
    void *copy = zu_ptr<void>(actor->clonedvar);
    // A projectile's copy is a cell of the base's list: it goes back there,
    // since freeing it as a block of its own would wreck the list.
    zu_txarray *cells = main_tbase != nullptr ? main_tbase->clonedvariable.get() : nullptr;
    bool cell = false;
    // The address alone tells the two kinds apart, so the list is searched for it.
    for (void *c = zu_xarray_getcellfirst(cells, 0); c != nullptr && !cell; c = zu_xarray_getnextcell(cells, c))
        cell = c == copy;
    if (cell)
        zu_xarray_deletecurrentcell(cells, copy);
    else
        zu_mem_dealloc(copy);
    // With 0 here a second call does nothing, and zu_actor_runlabel stops restoring and saving.
    actor->clonedvar = 0;
    return 0;
}
