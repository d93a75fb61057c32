// Velkoran Zu levels: the path-finding graph list.
#include "zu_base.h"

#include "zu_array.h"
#include "zu_pathfind.h"

int zu_base_freepathfind(zu_tbase *base)
{
    if (base == nullptr) return 0;
    for (int i = 0; i < base->nbpathfind; i++) zu_pathfind_free(base->pathfind.get()[i].get());
    zu_array_freep32(base->nbpathfind, base->pathfind);
    return 0;
}
