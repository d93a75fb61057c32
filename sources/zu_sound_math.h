// Velkoran Zu sounds: the sine and bearing that tones and 3D placement use,
// in engine angles (8192 units per turn). A small stand-in until the 3D
// math module's tables are there; then these become calls into it.
#pragma once

#include "zu_types.h"

#include <cmath>

inline int32_t zu_sound_float2int(float value) { return zu_ftoi(value); }

// The engine angle of a phase: truncated, within one turn.
inline int32_t zu_sound_angle(float phase) { return zu_ftoi(phase) & 8191; }

inline float zu_sound_sin(int32_t angle)
{
    return (float)std::sin((double)(angle & 8191) * (2.0 * 3.14159265358979323846 / 8192.0));
}

// The angle of the horizontal vector (dx, dz): 0 along +x, 4096 along -x.
inline int32_t zu_sound_bearing(float dx, float dz)
{
    if (dx == 0.0f && dz == 0.0f) return 0;
    double a = std::atan2((double)dz, (double)dx) * (8192.0 / (2.0 * 3.14159265358979323846));
    return (int32_t)std::lround(a) & 8191;
}
