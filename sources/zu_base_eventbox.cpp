// Velkoran Zu levels: the event-box list.
#include "zu_base.h"

#include "zu_eventbox.h"
#include "zu_xarray.h"

int zu_base_freeeventbox(zu_tbase *base)
{
    if (base == nullptr) return 0;
    if (base->eventbox) zu_xarray_free(base->eventbox.get());
    base->eventbox.address = 0;
    return 0;
}
