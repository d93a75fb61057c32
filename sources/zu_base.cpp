// Velkoran Zu levels: the record, its life, check, world, program bytes,
// locks, light list and status.
#include "zu_base.h"

#include "zu_mem.h"
#include "zu_world3d.h"

zu_tbase *main_tbase = nullptr;

zu_tbase *zu_base_new(void)
{
    auto *b = static_cast<zu_tbase *>(zu_mem_clearalloc((int)sizeof(zu_tbase)));
    if (b == nullptr) return nullptr;
    zu_p32set(b->world, zu_world3d_new(""));
    return b;
}

void zu_base_free(zu_tbase *base)
{
    if (base == nullptr) return;
    zu_world3d_free(base->world.get());
    zu_mem_dealloc(base);
}
