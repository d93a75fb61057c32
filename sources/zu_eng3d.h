// Velkoran Zu 3D pipeline. So far: the clip window of the 3D view and the
// debug line cursor of the renderer's fast print.
#pragma once

#include "zu_types.h"

struct teng3d {
    int32_t clipxmin;
    int32_t clipxmax;
    int32_t clipymin;
    int32_t clipymax;
    int32_t debuglinecursor; // y offset of the next fast-print line
};

extern teng3d ptr_teng3d;

void zu_eng3d_setclipping(int xmin, int xmax, int ymin, int ymax, float zfar);
int zu_eng3d_getclippingxmin(void);
int zu_eng3d_getclippingxmax(void);
int zu_eng3d_getclippingymin(void);
