// Velkoran Zu projectiles: actor records made at run time in the installed
// level's projectile free list, with a model, a script class and its
// install, uninstall and manage labels, but no controllers and no name. The
// level's frame manages, animates, sounds and displays them like actors; a
// deleted projectile is freed by the next manage pass.
#pragma once

#include "zu_types.h"

struct zu_tactor;
struct zu_twex;

int zu_projectile_ginstall(zu_twex *wexclass);

// A projectile of the installed, started level's model of that index at
// (x, y, z) turned by (ax, ay, az). With a class it gets cloned variables
// and its install label runs with the projectile. Labels of -1 are not run.
// Null without a started level or for an index outside its models.
zu_tactor *zu_projectile_create(int modelindex, zu_twex *wexclass, int install, int uninstall, int manage, float x,
                                float y, float z, int ax, int ay, int az);
// Runs the uninstall label and flags the projectile for the next manage
// pass, which frees it; nothing for null or a projectile already deleted.
int zu_projectile_delete(zu_tactor *projectile);
// The bytes of a class's cloned variables (0 for null).
int zu_projectile_getclonedsize(zu_twex *wexclass);
