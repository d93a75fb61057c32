// Velkoran Zu driver: the point job that the driver's geometry hooks hand
// to the 3D kernels. It lives with the driver, below the 3D pipeline, so
// that the driver's header names no header above it.
#pragma once

#include "zu_types.h"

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
