// Velkoran Zu localizer: dialogue lines as subtitles and positional voices.
//
// A dialogue file of 16-bit little-endian text lines gives each line an
// identifier, a voice sound, a subtitle text and a display time. Scripts
// queue lines for actors into a ring of 16 cells (15 usable, so that full
// and empty differ); once per frame the current subtitle is printed with
// the subtitle font and each next line's voice starts as a positional
// sound of its actor. Installed and driven by the game's script only.
//
// Sources: zu_localizer.cpp (dialogue file, entries, ring, frame),
// zu_localizer_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tfont;
struct zu_tbase;
struct zu_tactor;
struct zu_txarray;

#define ZU_LOCALIZER_NBSUBTITLE 16
// Units of a ring cell's text buffer: 511 and the terminator.
#define ZU_LOCALIZER_TEXTSIZE 512
#define ZU_LOCALIZER_IDSIZE 16
#define ZU_LOCALIZER_VOICESIZE 32

// Flag bits.
#define ZU_LOCALIZER_FLAGTEXT 0x1  // print the subtitle text
#define ZU_LOCALIZER_FLAGVOICE 0x2 // play the voices

// Hearing distance of a voice whose actor has no automat.
#define ZU_LOCALIZER_VOICEDISTANCE 2000.0f

// One dialogue line.
struct tlocalizerentry {
    char identifier[ZU_LOCALIZER_IDSIZE];
    char voice[ZU_LOCALIZER_VOICESIZE]; // empty: no voice
    zu_p32<uint16_t> text;              // owned, allocated to the text's length
    int32_t index;                      // position in the entry list
    int32_t time;                       // display time in ms
};

// One ring cell: a queued subtitle.
struct tlocalizersubtitle {
    char identifier[ZU_LOCALIZER_IDSIZE]; // not used
    char voice[ZU_LOCALIZER_VOICESIZE];
    zu_p32<uint16_t> text; // ZU_LOCALIZER_TEXTSIZE units, owned by the ring
    int32_t index;         // the entry queued
    int32_t time;          // duration in ms
    zu_p32<zu_tactor> actor;
};

struct tlocalizer {
    tstr prefix;           // kept for scripts only
    zu_p32<zu_tfont> font; // null: nothing is displayed
    int32_t flag;
    float pos[2];
    int32_t color[4];         // alpha, red, green, blue
    int32_t align;            // of the wrapping print: 0 left, 1 centred, 2 right, 3 justified
    int32_t maxsize;          // wrapping width; 0 or less: the print's own width
    int32_t read;             // the current subtitle
    int32_t write;            // the next free cell; equal to read when the ring is empty
    int32_t elapsed;          // ms the current subtitle has been shown
    zu_p32<zu_tbase> base;    // null: the installed base
    zu_p32<zu_txarray> entry; // tlocalizerentry cells, in file order
    zu_p32<zu_txarray> ring;  // ZU_LOCALIZER_NBSUBTITLE tlocalizersubtitle cells
};

extern tlocalizer ptr_tlocalizer;

int zu_localizer_ginstall(zu_twex *wexclass);

// Sets the defaults, makes the entry list and the ring.
int zu_localizer_install(void);
// Frees the entries, the ring and its text buffers; the ring is then empty.
int zu_localizer_uninstall(void);

// Appends the lines of a dialogue file; nothing for a missing or empty file.
int zu_localizer_load(const char *path);
// Frees every entry.
int zu_localizer_free(void);

int zu_localizer_getnbid(void);
// Null, 0 or -1 out of range; setters do nothing out of range.
char *zu_localizer_getidname(int index);
int zu_localizer_setidname(int index, const char *name);
// The first entry whose identifier equals name ignoring case; -1 for none.
int zu_localizer_getnamedid(const char *name);
char *zu_localizer_getsound(int index);
int zu_localizer_setsound(int index, const char *name);
uint16_t *zu_localizer_getunicode(int index);
int zu_localizer_setunicode(int index, const uint16_t *text);
int zu_localizer_gettime(int index);
int zu_localizer_settime(int index, int time);

// Queues entry index for the actor; duration 0 takes the entry's time.
// Nothing when the index is out of range or the ring is full.
int zu_localizer_newsubtitle(zu_tactor *actor, int index, int duration);
// The frame's work: prints the current subtitle, moves on when its time
// is over and starts the next one's voice.
int zu_localizer_displaysubtitle(void);
// Entry index of the current subtitle; -1 when the ring is empty.
int zu_localizer_getcurrentsubtitle(void);
int zu_localizer_deletecurrentsubtitle(void);
// Empties the ring and stops the sound of every actor with an automat.
int zu_localizer_deleteallactivesubtitle(void);

int zu_localizer_getflag(void);
int zu_localizer_setflag(int flag);
zu_tfont *zu_localizer_getsubtitlefont(void);
int zu_localizer_setsubtitlefont(zu_tfont *font);
int zu_localizer_getsubtitlepos(float *x, float *y);
int zu_localizer_setsubtitlepos(float x, float y);
int zu_localizer_getsubtitlecolor(int *alpha, int *red, int *green, int *blue);
int zu_localizer_setsubtitlecolor(int alpha, int red, int green, int blue);
int zu_localizer_getsubtitlealign(void);
int zu_localizer_setsubtitlealign(int align);
int zu_localizer_getsubtitlemaxsize(void);
int zu_localizer_setsubtitlemaxsize(int maxsize);
char *zu_localizer_getprefix(void);
int zu_localizer_setprefix(const char *prefix);
