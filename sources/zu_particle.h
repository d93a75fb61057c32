// Velkoran Zu particles: one engine-wide pool of live particles, launched
// by emitters and scripts, moved and drawn once a frame. For now only what
// a level's life cycle and display call.
#pragma once

#include "zu_types.h"

struct zu_tbase;
struct zu_twex;

int zu_particle_ginstall(zu_twex *wexclass);
int zu_particle_install(void);
int zu_particle_uninstall(void);
int zu_particle_display(zu_tbase *base);
