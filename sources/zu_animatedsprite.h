// Velkoran Zu animated sprites: a named list of frames of one size and
// depth shown one after another at a fixed period, optionally kept packed
// with one work picture that receives the current frame. Stored as the
// chunk ASPR. The module draws nothing itself.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;
struct zu_tbitmap;

#define zu_animatedsprite_flagcompressed 0x1 // frames packed, shown through the work picture
#define zu_animatedsprite_flaglooped 0x2     // the last advance passed the last frame

struct zu_tanimatedsprite {
    tstr name;
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    int32_t flags;
    int32_t freq;              // frame period in milliseconds
    int32_t counter;           // milliseconds gathered towards the next frame
    int32_t currentindex;      // frame shown
    int32_t lastunpackedindex; // frame last unpacked into the work picture
    zu_tbitmap *workbitmap;    // "animatedsprite", frame 0's size and depth
    zu_txarray *frames;        // 4-byte cells: the frames' addresses (0 for none)
};

zu_tanimatedsprite *zu_animatedsprite_new(void);
zu_tanimatedsprite *zu_animatedsprite_load(const char *filename);
zu_tanimatedsprite *zu_animatedsprite_loadchunck(int filenum, int filelen, int offset);
int zu_animatedsprite_save(zu_tanimatedsprite *sprite, const char *filename);
int zu_animatedsprite_savechunck(zu_tanimatedsprite *sprite, int filenum);
void zu_animatedsprite_free(zu_tanimatedsprite *sprite);
zu_tanimatedsprite *zu_animatedsprite_copy(zu_tanimatedsprite *sprite);
void *zu_animatedsprite_getparentclass(zu_tanimatedsprite *sprite);
int zu_animatedsprite_setparentclass(zu_tanimatedsprite *sprite, void *parentclass,
                                     zu_tdeleteparentclass deleteparentclass);
char *zu_animatedsprite_getname(zu_tanimatedsprite *sprite);
int zu_animatedsprite_setname(zu_tanimatedsprite *sprite, const char *name);
int zu_animatedsprite_getfreq(zu_tanimatedsprite *sprite);
int zu_animatedsprite_setfreq(zu_tanimatedsprite *sprite, int freq);
int zu_animatedsprite_getcurrentcounter(zu_tanimatedsprite *sprite);
int zu_animatedsprite_setcurrentcounter(zu_tanimatedsprite *sprite, int count);
int zu_animatedsprite_getcurrentindex(zu_tanimatedsprite *sprite);
// Jumps to a frame: an index past the frames wraps (a negative one counts
// from the end); the frame is unpacked at once when frames are packed.
int zu_animatedsprite_setcurrentindex(zu_tanimatedsprite *sprite, int index);
int zu_animatedsprite_iscompressed(zu_tanimatedsprite *sprite);
int zu_animatedsprite_islooped(zu_tanimatedsprite *sprite);
int zu_animatedsprite_setcompressed(zu_tanimatedsprite *sprite, int compression);
int zu_animatedsprite_recompress(zu_tanimatedsprite *sprite, int crunch);
// Advances by the frame time (zu_sys_gettimer); a period below 1 moves
// nothing.
int zu_animatedsprite_manage(zu_tanimatedsprite *sprite);
zu_tbitmap *zu_animatedsprite_getcurrentbitmap(zu_tanimatedsprite *sprite);
// Takes the picture as a frame at index (-1 or any index past the frames:
// the end), brought to frame 0's size and depth; -1, and the picture left
// to the caller, when that fails.
int zu_animatedsprite_insertbitmap(zu_tanimatedsprite *sprite, zu_tbitmap *bitmap, int index);
int zu_animatedsprite_deletebitmap(zu_tanimatedsprite *sprite, int index);
int zu_animatedsprite_getnbbitmap(zu_tanimatedsprite *sprite);
zu_tbitmap *zu_animatedsprite_getindexedbitmap(zu_tanimatedsprite *sprite, int index);
zu_tbitmap *zu_animatedsprite_getnamedbitmap(zu_tanimatedsprite *sprite, const char *name);
int zu_animatedsprite_ginstall(zu_twex *wexclass);
