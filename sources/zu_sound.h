// Velkoran Zu sounds: a named block of 16-bit signed samples (interleaved
// when stereo) with its sample rate. So far only the record and the getters
// the device's audio output reads.
#pragma once

#include "zu_types.h"

struct zu_tsound {
    tstr name;
    int32_t freq;   // sample rate, Hz
    int32_t stereo; // 0 mono, 1 stereo
    int32_t size;   // sample bytes
    int16_t *buffer;
    int32_t level; // compression level
};

int zu_sound_getstereo(const zu_tsound *sound);
int zu_sound_getsize(const zu_tsound *sound);
int zu_sound_getfreq(const zu_tsound *sound);
void *zu_sound_getbuffer(const zu_tsound *sound);
