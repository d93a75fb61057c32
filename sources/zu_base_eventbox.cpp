// Velkoran Zu levels: the event-box list, a container of address words of
// boxes the base owns.
#include "zu_base.h"

#include "zu_eventbox.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Guards the functions that change the list; the lookups below skip it, so they also work on an
// installed base.
void assertedit(const zu_tbase *base)
{
    if ((base->flags & ZU_BASE_FLAGINSTALLED) != 0) zu_sys_assert(ZU_BASE_INSTALLEDERROR, __FILE__, __LINE__);
}

// The box in cell i; the caller keeps i in range.
zu_teventbox *boxat(zu_txarray *x, int i)
{
    uint32_t address = 0;
    memcpy(&address, zu_xarray_getcell(x, i, 0), sizeof(address));
    return zu_ptr<zu_teventbox>(address);
}

} // namespace

// The list keeps the box's address, not a copy, and frees the box itself later, so insert a box
// once and don't free it elsewhere.
void zu_base_inserteventbox(zu_tbase *base, zu_teventbox *box)
{
    if (base == nullptr || box == nullptr) return;
    assertedit(base);
    // The array is made on the first insert; until then the handle is null and counts as 0 boxes.
    if (!base->eventbox) zu_p32set(base->eventbox, zu_xarray_newarray((int)sizeof(uint32_t)));
    void *cell = zu_xarray_insertcellend(base->eventbox.get());
    uint32_t address = zu_addr32(box);
    memcpy(cell, &address, sizeof(address));
}

void zu_base_deleteeventbox(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= zu_base_getnbeventbox(base)) return;
    assertedit(base);
    // The box goes before its cell, because its address is read from that cell.
    zu_eventbox_free(boxat(base->eventbox.get(), index));
    zu_xarray_deletecell(base->eventbox.get(), index);
}

int zu_base_freeeventbox(zu_tbase *base)
{
    if (base == nullptr) return 0;
    assertedit(base);
    if (base->eventbox) {
        zu_txarray *x = base->eventbox.get();
        for (int i = 0, n = zu_xarray_getnbcell(x); i < n; i++)
            zu_eventbox_free(boxat(x, i));
        zu_xarray_free(x);
    }
    // With the handle cleared the count is 0 again, and a later insert makes a new array.
    base->eventbox.address = 0;
    return 0;
}

int zu_base_getnbeventbox(zu_tbase *base)
{
    return base == nullptr || !base->eventbox ? 0 : zu_xarray_getnbcell(base->eventbox.get());
}

zu_teventbox *zu_base_getindexedeventbox(zu_tbase *base, int index)
{
    if (index < 0 || index >= zu_base_getnbeventbox(base)) return nullptr;
    return boxat(base->eventbox.get(), index);
}

// The lowest index wins when several boxes match; null when none does.
zu_teventbox *zu_base_getnamedeventbox(zu_tbase *base, const char *name)
{
    if (name == nullptr) return nullptr;
    for (int i = 0, n = zu_base_getnbeventbox(base); i < n; i++) {
        zu_teventbox *box = boxat(base->eventbox.get(), i);
        if (zu_str_cmpcase(zu_eventbox_getname(box), name) == 0) return box;
    }
    return nullptr;
}

// 0 is the index of the first box, but also the answer for a null or unlisted box.
int zu_base_geteventboxindex(zu_tbase *base, zu_teventbox *box)
{
    if (box == nullptr) return 0;
    for (int i = 0, n = zu_base_getnbeventbox(base); i < n; i++)
        if (boxat(base->eventbox.get(), i) == box) return i;
    return 0;
}
