// Velkoran Zu ground generator. So far: its state record, which the kernel
// sets up and clears with the engine.
#pragma once

#include "zu_types.h"

struct zu_twex;

struct tgroundgenerator {
    int32_t installed;
};

extern tgroundgenerator ptr_tgroundgenerator;

void zu_groundgenerator_install(void);
void zu_groundgenerator_uninstall(void);

int zu_groundgenerator_ginstall(zu_twex *wexclass);
