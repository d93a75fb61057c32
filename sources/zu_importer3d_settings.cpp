// Velkoran Zu scene import: the settings tree.
#include "zu_importer3d.h"
