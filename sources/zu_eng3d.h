// Velkoran Zu 3D pipeline. So far: the clip window of the 3D view, the
// debug line cursor of the renderer's fast print, and the point job that
// mesh objects hand to the driver's geometry hooks.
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

struct zu_teng3dmatrix;

// One point job. Scripts fill their own by offset, so the arrays (float
// triples) are 32-bit address words. For the morph kernel, source is the
// output, camera frame A, projected frame B and fov the morph factor.
struct zu_tdrivertransform {
    zu_p32<float> source;
    zu_p32<float> camera;
    zu_p32<float> projected;
    zu_p32<zu_teng3dmatrix> matrix;
    int32_t count;
    float translationx, translationy, translationz;
    float centrex, centrey;
    float one;
    float fov;
    float blend;
};
static_assert(sizeof(zu_tdrivertransform) == 52, "the point job is 13 words");
