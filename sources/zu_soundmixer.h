// Velkoran Zu software mixer: 16 voices of 16-bit signed samples (mono, or
// stereo interleaved) kept in one sample arena, mixed on the main thread
// into a block of 32-bit values, two per frame (left, right).
#pragma once

#include "zu_types.h"

#define ZU_SOUNDMIXER_NBVOICE 16

// Voice flags.
#define ZU_SOUNDMIXER_ALLOCATED 1
#define ZU_SOUNDMIXER_PLAYING 2
#define ZU_SOUNDMIXER_PAUSED 4
#define ZU_SOUNDMIXER_LOOP 8

struct tsoundmixervoice {
    int32_t flags;
    int32_t stereo;
    int32_t size;   // sample bytes
    int32_t offset; // of the samples in the arena
    int16_t *samples;
    int32_t cursor;    // the next frame to mix
    uint32_t fraction; // of a frame, in 1/65536
    int32_t position;  // the reported play position, estimated per frame
    int32_t rate;      // Hz
    int32_t volume;    // 0 to 255
    int32_t panning;   // -255 (left) to 255 (right)
};

struct tsoundmixer {
    int32_t started;
    int32_t channels;
    int32_t rate; // output, Hz
    int32_t *mixingbuffer;
    int32_t mixingsize; // bytes
    uint8_t *arena;
    int32_t arenasize;
    int32_t mostvoices; // the most voices ever mixed at once
    tsoundmixervoice voice[ZU_SOUNDMIXER_NBVOICE];
};

extern tsoundmixer ptr_tsoundmixer;

int32_t *zu_soundmixer_init(int channels, int mixingbytes, int rate, int arenabytes);
void zu_soundmixer_reset(void);
void zu_soundmixer_update(void);
void zu_soundmixer_updateestimation(void);
void *zu_soundmixer_allocvoice(int voice, int stereo, int size);
void zu_soundmixer_freevoice(int voice);
void zu_soundmixer_playvoice(int voice, int start, int rate, int volume, int panning, int loop);
void zu_soundmixer_pausevoice(int voice);
void zu_soundmixer_resumevoice(int voice);
void zu_soundmixer_getvoicestate(int voice, int *cursor, int *position, int *rate, int *volume, int *panning,
                                 int *flags, int *size);
void zu_soundmixer_changevoicestate(int voice, int cursor, int position, int rate, int volume, int panning, int flags);
