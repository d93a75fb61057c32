// Velkoran Zu video streams: one record reads or writes a sequence of
// frames, each a 16-bit picture and optionally the sound samples that go
// with it, from the engine's own video file ("vid", ZUVD), from picture
// sequences and WAV sounds, or from native plug-ins.
#pragma once

#include "zu_types.h"

struct zu_tbitmap;
struct zu_tsound;
struct zu_twex;
struct tplugincallback;

// Frames and sound blocks beyond these sizes are damage, not video: they
// bound what a file's header can make any of the readers allocate.
#define ZU_VIDEOSTREAM_MAXSIDE 16384
#define ZU_VIDEOSTREAM_MAXFRAMEBYTES (128 << 20)
#define ZU_VIDEOSTREAM_MAXSOUNDBYTES (64 << 20)

// Picture sources.
enum {
    zu_videotype_none = 0,
    zu_videotype_pcx = 1,
    zu_videotype_iff = 2,
    zu_videotype_bmp = 3,
    zu_videotype_gif = 4,
    zu_videotype_tga = 5,
    zu_videotype_dds = 6,
    zu_videotype_vko = 7,
    zu_videotype_vkp = 8,
    zu_videotype_avi = 9,
    zu_videotype_vid = 10,
    zu_videotype_plugin = 11,
};

// Sound sources.
enum { zu_soundtype_none = 0, zu_soundtype_wav = 1, zu_soundtype_snd = 2 };

struct zu_tvideostream {
    tstr name;
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    int32_t filemode;  // -1 not open, 1 reading, 0 writing
    int32_t videotype; // zu_videotype_*
    int32_t soundtype; // zu_soundtype_*
    int32_t videocrunch;
    int32_t soundcrunch;
    int32_t quantization;    // lowest quantization of methods 9 and 10 when writing
    int32_t maxsizeperframe; // rate-control target; bytes per read of a WAV-only stream
    int32_t sizex;
    int32_t sizey;
    int32_t framepersecond;
    int32_t soundfrequency;
    int32_t soundstereo;
    int32_t sampleperframe;
    zu_p32<zu_tbitmap> bitmap; // the frame picture, 16-bit, owned
    zu_p32<zu_tsound> sound;   // the frame sound, owned
    int32_t voice;             // voice of a separate sound, -1 for none
    int32_t nbframe;
    int32_t currentframe; // last read or written, -1 before the first
    zu_p32<void> videopointer;
    zu_p32<void> soundpointer;
    zu_p32<tplugincallback> plugin;
};

// The plug-in hook: callbacks of this name serve the extension they report.
#define ZU_VIDEOSTREAM_EXTENSION "zu_videostream_extension"
// The operations a plug-in is asked for, in parameter slot 4.
enum {
    zu_videostream_pluginextension = 0,
    zu_videostream_pluginopen = 1,
    zu_videostream_pluginclose = 2,
    zu_videostream_pluginread = 3,
    zu_videostream_pluginwrite = 4,
};

zu_tvideostream *zu_videostream_new(void);
// Releases the owner first when there is one; does not close the stream.
int zu_videostream_free(zu_tvideostream *stream);
void *zu_videostream_getparentclass(zu_tvideostream *stream);
int zu_videostream_setparentclass(zu_tvideostream *stream, void *parentclass, zu_tdeleteparentclass deleteparentclass);

char *zu_videostream_getname(zu_tvideostream *stream);
int zu_videostream_getnbframe(zu_tvideostream *stream);
int zu_videostream_getframepersecond(zu_tvideostream *stream);
int zu_videostream_getsizex(zu_tvideostream *stream);
int zu_videostream_getsizey(zu_tvideostream *stream);
zu_tbitmap *zu_videostream_getbitmap(zu_tvideostream *stream);
zu_tsound *zu_videostream_getsound(zu_tvideostream *stream);
int zu_videostream_getvideocrunch(zu_tvideostream *stream);
int zu_videostream_getquantization(zu_tvideostream *stream);
int zu_videostream_getsoundfrequency(zu_tvideostream *stream);
int zu_videostream_getsoundstereo(zu_tvideostream *stream);
int zu_videostream_getcurrentframe(zu_tvideostream *stream);
void *zu_videostream_getvideopointer(zu_tvideostream *stream);
void *zu_videostream_getsoundpointer(zu_tvideostream *stream);
int zu_videostream_getsoundcrunch(zu_tvideostream *stream);
int zu_videostream_getsampleperframe(zu_tvideostream *stream);
int zu_videostream_getfilemode(zu_tvideostream *stream);
int zu_videostream_getmaxsizeperframe(zu_tvideostream *stream);

int zu_videostream_setname(zu_tvideostream *stream, const char *name);
int zu_videostream_setsizex(zu_tvideostream *stream, int sizex);
int zu_videostream_setsizey(zu_tvideostream *stream, int sizey);
int zu_videostream_setvideocrunch(zu_tvideostream *stream, int videocrunch);
int zu_videostream_setquantization(zu_tvideostream *stream, int quantization);
int zu_videostream_setmaxsizeperframe(zu_tvideostream *stream, int maxsizeperframe);
int zu_videostream_setframepersecond(zu_tvideostream *stream, int framepersecond);
int zu_videostream_setsoundfrequency(zu_tvideostream *stream, int soundfrequency);
int zu_videostream_setsoundstereo(zu_tvideostream *stream, int soundstereo);
int zu_videostream_setcurrentframe(zu_tvideostream *stream, int currentframe);
int zu_videostream_setvideopointer(zu_tvideostream *stream, void *videopointer);
int zu_videostream_setsoundpointer(zu_tvideostream *stream, void *soundpointer);
int zu_videostream_setsoundcrunch(zu_tvideostream *stream, int soundcrunch);
int zu_videostream_setsampleperframe(zu_tvideostream *stream, int sampleperframe);
int zu_videostream_setnbframe(zu_tvideostream *stream, int nbframe);

// Frame contents, copied in (converted to the stream's depth, size,
// frequency and channels) when the stream has a frame picture or sound.
int zu_videostream_setbitmap(zu_tvideostream *stream, zu_tbitmap *bitmap);
int zu_videostream_setsound(zu_tvideostream *stream, zu_tsound *sound);

// mode 1 reads, 0 writes; 1 opened, 0 not (the settings are then cleared,
// the owner kept).
int zu_videostream_open(zu_tvideostream *stream, const char *filename, int mode);
// The frame now in the frame picture, -1 when none could be read.
int zu_videostream_read(zu_tvideostream *stream);
// The number of the frame written, -1 when it could not be written.
int zu_videostream_write(zu_tvideostream *stream);
int zu_videostream_close(zu_tvideostream *stream);

// The engine's own video file.
int zu_videostream_openvid(zu_tvideostream *stream, const char *filename, int mode);
int zu_videostream_readvid(zu_tvideostream *stream);
int zu_videostream_writevid(zu_tvideostream *stream);
void zu_videostream_closevid(zu_tvideostream *stream);

// Numbered picture files (base name + optional zeros + number), in the
// given file's folder, with a WAV track found by the file's name; WAV
// files alone as streams of sound blocks.
int zu_videostream_opensequence(zu_tvideostream *stream, const char *filename, int mode);
int zu_videostream_readsequence(zu_tvideostream *stream);
void zu_videostream_closesequence(zu_tvideostream *stream);
int zu_videostream_writesequence(zu_tvideostream *stream);
#define ZU_VIDEOSTREAM_DECLAREFAMILY(word)                                                                             \
    int zu_videostream_open##word(zu_tvideostream *stream, const char *filename, int mode);                            \
    int zu_videostream_read##word(zu_tvideostream *stream);                                                            \
    void zu_videostream_close##word(zu_tvideostream *stream);                                                          \
    int zu_videostream_write##word(zu_tvideostream *stream);
ZU_VIDEOSTREAM_DECLAREFAMILY(pcx)
ZU_VIDEOSTREAM_DECLAREFAMILY(iff)
ZU_VIDEOSTREAM_DECLAREFAMILY(bmp)
ZU_VIDEOSTREAM_DECLAREFAMILY(gif)
ZU_VIDEOSTREAM_DECLAREFAMILY(tga)
ZU_VIDEOSTREAM_DECLAREFAMILY(dds)
ZU_VIDEOSTREAM_DECLAREFAMILY(vko)
ZU_VIDEOSTREAM_DECLAREFAMILY(vkp)
int zu_videostream_openwav(zu_tvideostream *stream, const char *filename, int mode);
int zu_videostream_readwav(zu_tvideostream *stream);
void zu_videostream_closewav(zu_tvideostream *stream);
// Not readable or writable here: open gives 0, read 0 (snd) or -1 (avi),
// write -1.
int zu_videostream_opensnd(zu_tvideostream *stream, const char *filename, int mode);
int zu_videostream_openavi(zu_tvideostream *stream, const char *filename, int mode);
int zu_videostream_readsnd(zu_tvideostream *stream);
int zu_videostream_readavi(zu_tvideostream *stream);
int zu_videostream_writewav(zu_tvideostream *stream);
int zu_videostream_writesnd(zu_tvideostream *stream);
int zu_videostream_writeavi(zu_tvideostream *stream);

// The player: shows an open stream (not owned) on the screen.
#define zu_videostreamplayerflag_loop 0x1
#define zu_videostreamplayerflag_display 0x2 // draw each new frame
#define zu_videostreamplayerflag_zoom 0x4    // scale to the whole screen
#define zu_videostreamplayerflag_noskip 0x8  // input cannot abort runplayer

struct zu_tvideostreamplayer {
    zu_p32<zu_tvideostream> stream;
    tstr audiofilename; // a separate sound, empty for the stream's name + ".snd"
    int32_t flag;
    int32_t time; // ms gathered by the timer pacing
};

// Null for a null stream or one with neither a frame picture nor a sound.
zu_tvideostreamplayer *zu_videostream_newplayer(zu_tvideostream *stream, int flag);
zu_tvideostream *zu_videostream_getplayervideostream(zu_tvideostreamplayer *player);
int zu_videostream_setplayeraudiostream(zu_tvideostreamplayer *player, const char *filename);
// 1 when a new frame was read (and drawn when asked), 0 when not yet due.
int zu_videostream_streamplayer(zu_tvideostreamplayer *player);
// Plays to the last frame or until an abort key or button is released.
int zu_videostream_runplayer(zu_tvideostreamplayer *player);
int zu_videostream_freeplayer(zu_tvideostreamplayer *player);

int zu_videostream_ginstall(zu_twex *wexclass);
