// Velkoran Zu scene import: the record, its options and the picture loader.
#include "zu_importer3d.h"
