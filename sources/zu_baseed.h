// Velkoran Zu base editor. So far: its state record, which the kernel sets
// up and clears with the engine.
#pragma once

#include "zu_types.h"

struct tbaseed {
    int32_t installed;
};

extern tbaseed ptr_tbaseed;

void zu_baseed_install(void);
void zu_baseed_uninstall(void);
