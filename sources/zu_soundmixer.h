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
#define ZU_SOUNDMIXER_ENDED 16 // end reached, or wrapped for a looping voice

struct zu_twex;
struct zu_tvirtualmem;
struct zu_tvirtualmemblock;

struct tsoundmixervoice {
    int32_t flags;
    int32_t cursor;   // bytes: where the next mix reads
    int32_t position; // bytes: the reported play position
    int32_t rate;     // Hz
    int32_t panning;  // -255 (left) to 255 (right)
    int32_t volume;   // 0 to 255
    int32_t stereo;
    int32_t size; // sample bytes
    zu_tvirtualmemblock *block;
    int16_t *samples;
};

struct tsoundmixer {
    int32_t started;
    int32_t arenasize;
    uint8_t *arena;
    zu_tvirtualmem *allocator; // offsets into the arena
    tsoundmixervoice voice[ZU_SOUNDMIXER_NBVOICE];
    int32_t channels;
    int32_t rate;       // output, Hz
    int32_t mixingsize; // bytes
    int32_t *mixingbuffer;
    int32_t mostvoices; // the most voices ever mixed in one call
};

extern tsoundmixer ptr_tsoundmixer;

int zu_soundmixer_ginstall(zu_twex *wexclass);
int32_t *zu_soundmixer_init(int nbchannel, int soundbuffersize, int soundbufferfreq, int voicebuffersize);
void zu_soundmixer_reset(void);
void zu_soundmixer_update(void);
void zu_soundmixer_updateestimation(void);
void *zu_soundmixer_allocvoice(int voice, int stereo, int size);
void zu_soundmixer_freevoice(int voice);
int zu_soundmixer_findfreevoice(void);
void zu_soundmixer_playvoice(int voice, int pos, int freq, int vol, int pan, int flag);
void zu_soundmixer_stopvoice(int voice);
void zu_soundmixer_pausevoice(int voice);
void zu_soundmixer_resumevoice(int voice);
void zu_soundmixer_getvoicestate(int voice, int *pos, int *estimatedpos, int *freq, int *vol, int *pan, int *flag);
void zu_soundmixer_changevoicestate(int voice, int pos, int estimatedpos, int freq, int vol, int pan, int flag);
