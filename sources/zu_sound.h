// Velkoran Zu sounds: a named block of 16-bit signed samples (left then
// right per frame when stereo) with its sample rate, held plain or packed
// at a crunch level 1 to 5; the SOUN chunk file, RIFF WAVE files, the
// sample codecs and the editing operations.
#pragma once

#include "zu_types.h"

struct zu_twex;

struct zu_tsound {
    tstr name;
    void *parent;
    zu_tdeleteparentclass release;
    int32_t freq;       // Hz, at least 1
    int32_t stereo;     // 0 mono, 1 stereo
    int32_t size;       // unpacked sample bytes
    int16_t *buffer;    // samples at level 0, else the packed code bytes
    int32_t level;      // crunch level 0 to 5
    int32_t crunchsize; // bytes behind buffer; size at level 0
};

// The description of a RIFF WAVE file.
struct tsoundwavinfo {
    int32_t formtype; // "WAVE" read as a little-endian int32
    int32_t formattag;
    int32_t channels;
    int32_t samplerate;
    int32_t byterate;
    int32_t blockalign;
    int32_t bits;
    int32_t datasize;   // bytes
    int32_t dataoffset; // of the first data byte in the file
};

// Record.
zu_tsound *zu_sound_create(const char *name, int freq, int stereo, int nbsample);
zu_tsound *zu_sound_copy(zu_tsound *sound);
int zu_sound_free(zu_tsound *sound);
void *zu_sound_getparentclass(zu_tsound *sound);
int zu_sound_setparentclass(zu_tsound *sound, void *parent, zu_tdeleteparentclass callback);
char *zu_sound_getname(zu_tsound *sound);
int zu_sound_setname(zu_tsound *sound, const char *name);
int zu_sound_getsize(const zu_tsound *sound);
void *zu_sound_getbuffer(const zu_tsound *sound);
int zu_sound_getfreq(const zu_tsound *sound);
int zu_sound_setfreq(zu_tsound *sound, int freq);
int zu_sound_getstereo(const zu_tsound *sound);
int zu_sound_getnbsample(const zu_tsound *sound);
int zu_sound_getcrunch(const zu_tsound *sound);
int zu_sound_getcrunchsize(const zu_tsound *sound);

// Files.
zu_tsound *zu_sound_loadchunck(int filenum, int filelen, int offset);
int zu_sound_savechunck(zu_tsound *sound, int filenum);
zu_tsound *zu_sound_load(const char *filename);
int zu_sound_save(zu_tsound *sound, const char *filename);
int zu_sound_findchunkriffwav(const char *filename, const char *tag, int *start, int *end);
zu_tsound *zu_sound_loadwav(const char *filename);
tsoundwavinfo *zu_sound_loadwavinfo(const char *filename);
int zu_sound_savewav(zu_tsound *sound, const char *filename);
zu_tsound *zu_sound_loadall(const char *filename);
int zu_sound_saveall(zu_tsound *sound, const char *filename);
int zu_sound_insertloadextension(void *callback);
int zu_sound_insertsaveextension(void *callback);
int zu_sound_deleteloadextension(void *callback);
int zu_sound_deletesaveextension(void *callback);
// The extension the load (save 0) or save hook handles, "" without one.
void zu_sound_getextension(int save, char *extension);

// Codecs. Encoders: count is sample bytes in, code bytes out. Decoders
// write samplebytes of samples from the codes and advance both cursors;
// codebytes bounds what they may read (a short stream decodes as zero
// codes past its end).
extern const int32_t zu_sound_crunch2stepsizetable[89];
extern const int32_t zu_sound_crunch2indextable[16];
extern const int32_t zu_sound_crunch3indextable[4];
extern const int32_t zu_sound_crunch4table[16];
extern const int32_t zu_sound_crunch5table[4];
const int32_t *zu_sound_crunch1table(void);

int zu_sound_crunchcodesize(int level, int stereo, int nbframe);
void zu_sound_crunch1(const int16_t *samples, uint8_t *codes, int stereo, int *count);
void zu_sound_crunch2(const int16_t *samples, uint8_t *codes, int stereo, int *count);
void zu_sound_crunch3(const int16_t *samples, uint8_t *codes, int stereo, int *count);
void zu_sound_crunch4(const int16_t *samples, uint8_t *codes, int stereo, int *count);
void zu_sound_crunch5(const int16_t *samples, uint8_t *codes, int stereo, int *count);
void zu_sound_decrunch1(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes);
void zu_sound_decrunch2(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes);
void zu_sound_decrunch3(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes);
void zu_sound_decrunch4(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes);
void zu_sound_decrunch5(const uint8_t **codecursor, int16_t **samplecursor, int stereo, int samplebytes, int codebytes);
// Moves a sound to another level; 0 done, -1 when its packed codes are damaged
// (the sound is then left as it was).
int zu_sound_crunch(zu_tsound *sound, int level);
void zu_sound_decrunch1400(zu_tsound *sound);

// Editing.
int zu_sound_getsample(zu_tsound *sound, int possample, int *left, int *right);
int zu_sound_setsample(zu_tsound *sound, int possample, int left, int right);
int zu_sound_insertsample(zu_tsound *sound, int nbsample, int possample);
int zu_sound_deletesample(zu_tsound *sound, int nbsample, int possample);
int zu_sound_clear(zu_tsound *sound);
int zu_sound_generatesinus(zu_tsound *sound, float freq, int volume);
int zu_sound_generatesquare(zu_tsound *sound, float freq, int volume);
int zu_sound_copysound(zu_tsound *sound, int samplepos, zu_tsound *source);
int zu_sound_appendsound(zu_tsound *sound, zu_tsound *source, int possample);
int zu_sound_changevolume(zu_tsound *sound, float factor);
int zu_sound_mixsound(zu_tsound *sound, zu_tsound *source);
int zu_sound_normalize(zu_tsound *sound, int level);
int zu_sound_smooth(zu_tsound *sound);
int zu_sound_smoothmore(zu_tsound *sound);
int zu_sound_removesilence(zu_tsound *sound);
int zu_sound_convert(zu_tsound *sound, int freq, int stereo);

// Playback: the cache of sounds by file name, background loads, 3D
// placement, the per-frame tick and the script voice table.
#define ZU_SOUND_NBCACHE 16
#define ZU_SOUND_NBASYNC 16
#define ZU_SOUND_NBVOICE 16

struct zu_tfileasync;

struct tsoundcache {
    tstr name;
    zu_tsound *sound; // owned; null for an empty cell
    int32_t age;      // 16 when loaded or hit, down by 1 per request
};

struct tsoundasync {
    tstr name;
    int32_t file;
    zu_tfileasync *job;
    uint8_t *buffer; // owned
    int32_t size;
    int32_t volume, pitch, panning, flags;
};

// A script's voice entry; the engine never reads it.
struct tsoundscriptvoice {
    int32_t status, frequency, volume, pitch, panning, size, uservalue;
    void *buffer;
    void *userpointer;
};

struct tglobalsound {
    tsoundcache *cache;
    int32_t nbcache;
    uint8_t *musicblock;      // one block, null while no music plays
    tsoundwavinfo *musicinfo; // of the music file
    int32_t musicblocksize;   // 16384 while music plays
    int32_t musicfile;        // handle
    int32_t musicpos;         // data bytes already read
    int32_t globalvolume;     // 0 to 256
    int32_t streamblocksize;  // 0: loads are immediate
    tsoundasync pending[ZU_SOUND_NBASYNC];
    int32_t nbpending;
    tsoundscriptvoice voice[ZU_SOUND_NBVOICE];
    tstr editorfilename; // the file the sound editor loaded or saved last
};

extern tglobalsound ptr_tglobalsound;

int zu_sound_init(void);
int zu_sound_reset(void);
int zu_sound_getglobalvolume(void);
int zu_sound_setglobalvolume(int volume);
int zu_sound_getstreamblocksize(void);
// Music: a WAV file streamed in blocks through the driver's streamed
// output; volume and panning of initmusic are not used. updatemusic
// returns 1 without music or when the block it read wrapped to the start.
int zu_sound_initmusic(const char *filename, int volume, int panning);
int zu_sound_updatemusic(int volume, int panning);
int zu_sound_resetmusic(void);
int zu_sound_setstreamblocksize(int blocksize);
int zu_sound_playvoice2d(zu_tsound *sound, int volume, int pitch, int panning, int flag);
int zu_sound_play2d(const char *filename, int volume, int pitch, int panning, int flag);
int zu_sound_play3d(const char *filename, float x0, float y0, float z0, int angx, int angy, int angz, float x1,
                    float y1, float z1, int volume, int pitch, float distance, int flag);
int zu_sound_playvoice3d(zu_tsound *sound, float x0, float y0, float z0, int angx, int angy, int angz, float x1,
                         float y1, float z1, int volume, int pitch, float distance, int flag);
int zu_sound_update2d(int voice, int volume, int pitch, int panning);
int zu_sound_update3d(int voice, float x0, float y0, float z0, int angx, int angy, int angz, float x1, float y1,
                      float z1, int volume, int pitch, float distance);
// The volume and panning a source at (x1, y1, z1) has for a listener at
// (x0, y0, z0) turned by angy, before the global volume.
void zu_sound_place3d(float x0, float y0, float z0, int angy, float x1, float y1, float z1, int volume, float distance,
                      int *outvolume, int *outpanning);
int zu_sound_pause(int voice);
int zu_sound_resume(int voice);
int zu_sound_stop(int voice);
int zu_sound_pauseall(void);
int zu_sound_resumeall(void);
int zu_sound_stopall(void);
int zu_sound_getstate(int voice);
int zu_sound_getpos(int voice);
int zu_sound_getvolume(int voice);
int zu_sound_getpitch(int voice);
int zu_sound_getpanning(int voice);
int zu_sound_getcachesize(void);
int zu_sound_setcachesize(int nbcache);
int zu_sound_cache(const char *filename);
int zu_sound_uncache(const char *filename);
int zu_sound_uncacheall(void);
int zu_sound_mixer(void);

// The sound editor: a modal window over a sound (a new one for null). It
// returns the sound it holds at the end, which the caller frees; sounds it
// replaced on the way are freed by it.
zu_tsound *zu_sound_editor(zu_tsound *sound);
zu_tsound *zu_sound_editorload(void);
// 0 saved (or nothing chosen), -1 when the file could not be written.
int zu_sound_editorsave(zu_tsound *sound);
int zu_sound_editorsaveas(zu_tsound *sound);

int zu_sound_getfreevoice(void);
int zu_sound_voicegetstatus(int voice);
int zu_sound_voicesetstatus(int voice, int value);
int zu_sound_voicegetfrequency(int voice);
int zu_sound_voicesetfrequency(int voice, int value);
int zu_sound_voicegetvolume(int voice);
int zu_sound_voicesetvolume(int voice, int value);
int zu_sound_voicegetpitch(int voice);
int zu_sound_voicesetpitch(int voice, int value);
int zu_sound_voicegetpanning(int voice);
int zu_sound_voicesetpanning(int voice, int value);
int zu_sound_voicegetsize(int voice);
int zu_sound_voicesetsize(int voice, int value);
int zu_sound_voicegetuservalue(int voice);
int zu_sound_voicesetuservalue(int voice, int value);
void *zu_sound_voicegetbuffer(int voice);
int zu_sound_voicesetbuffer(int voice, void *value);
void *zu_sound_voicegetuserpointer(int voice);
int zu_sound_voicesetuserpointer(int voice, void *value);

// Script registrations of the sound module.
int zu_sound_ginstall(zu_twex *wexclass);
