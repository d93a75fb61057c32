// Velkoran Zu liquids: rippling water on a grid of nodes.
#include "zu_liquid.h"
