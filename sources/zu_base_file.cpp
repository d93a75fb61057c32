// Velkoran Zu levels: the level file, a world file whose user chunk holds
// the base.
#include "zu_base.h"
