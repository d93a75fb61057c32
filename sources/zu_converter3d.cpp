// Velkoran Zu scene exchange: tlx text and Wavefront OBJ.
#include "zu_converter3d.h"
