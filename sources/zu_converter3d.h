// Velkoran Zu scene exchange: tlx text and Wavefront OBJ.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_converter3d_ginstall(zu_twex *wexclass);
