// Velkoran Zu weapons: labels run in the owner's class.
#include "zu_weapon.h"
