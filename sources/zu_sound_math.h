// Velkoran Zu sounds: the sine and bearing that tones and 3D placement use,
// in engine angles (8192 units per turn), from the 3D math module's tables.
#pragma once

#include "zu_eng3d.h"
#include "zu_types.h"

inline int32_t zu_sound_float2int(float value) { return zu_ftoi(value); }

// The engine angle of a phase: truncated, within one turn.
inline int32_t zu_sound_angle(float phase) { return zu_ftoi(phase) & 8191; }

inline float zu_sound_sin(int32_t angle) { return zu_eng3d_getfsin(angle); }

// The angle of the horizontal vector (dx, dz).
inline int32_t zu_sound_bearing(float dx, float dz) { return zu_eng3d_getargument(dx, dz); }
