// Velkoran Zu physics: the per-actor physic record and its frame. For now
// only what a level's life cycle and frame call.
#pragma once

#include "zu_types.h"

struct zu_tbase;
struct zu_tphysic;
struct zu_twex;

int zu_physic_ginstall(zu_twex *wexclass);
// Stores the base whose actors the frame pushes against.
int zu_physic_install(zu_tbase *base);
int zu_physic_uninstall(void);
int zu_physic_free(zu_tphysic *physic);
int zu_physic_manage(zu_tphysic *physic);
