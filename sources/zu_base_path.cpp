// Velkoran Zu levels: the path list.
#include "zu_base.h"

#include "zu_array.h"
#include "zu_path.h"

int zu_base_freepath(zu_tbase *base)
{
    if (base == nullptr) return 0;
    for (int i = 0; i < base->nbpath; i++) zu_path_free(base->path.get()[i].get());
    zu_array_freep32(base->nbpath, base->path);
    return 0;
}
