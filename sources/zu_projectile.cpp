// Velkoran Zu projectiles: actors of the level's free list.
#include "zu_projectile.h"
