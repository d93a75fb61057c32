// Velkoran Zu ground generator: height pictures become a terrain scene, a
// smooth tiled height field with an optional ceiling or a block world of
// floors, ceilings and walls. Keeps four pictures and a mode flag, stored
// in "gnd" files (one GRND chunk), edited in its dialog.
//
// Sources: zu_groundgenerator.cpp (state, setters, GRND file),
// zu_groundgenerator_generate.cpp (the scene), zu_groundgenerator_dialog.cpp
// (the dialog), zu_groundgenerator_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

#include <cstdint>

struct zu_twex;
struct zu_tbitmap;
struct zu_tscn3d;

// flag bit 0: block world with whole pictures as textures; clear: height
// field with 512 x 512 tiles.
#define ZU_GROUNDGENERATOR_WORLD 0x1

// Pictures at or above this many bytes are never made: the rescaled ground
// pictures of the height field and the textures of one generation. A
// 1024 x 1024 height field would want 3 GiB of tiles per surface.
#define ZU_GROUNDGENERATOR_BUDGET ((int64_t)512 << 20)

struct tgroundgenerator {
    zu_tbitmap *bitmapheight;        // red + green + blue per pixel is the height
    zu_tbitmap *bitmapground;        // texture of the ground
    zu_tbitmap *bitmapheightceiling; // ceiling heights
    zu_tbitmap *bitmapgroundceiling; // texture of the ceiling
    int32_t flag;
};

extern tgroundgenerator ptr_tgroundgenerator;

void zu_groundgenerator_install(void);
void zu_groundgenerator_uninstall(void);
void zu_groundgenerator_free(void);

zu_tbitmap *zu_groundgenerator_getbitmapheight(void);
zu_tbitmap *zu_groundgenerator_getbitmapground(void);
zu_tbitmap *zu_groundgenerator_getbitmapheightceiling(void);
zu_tbitmap *zu_groundgenerator_getbitmapgroundceiling(void);
// The setters take the picture but never free the one they replace. They
// answer 1 when the picture is now the state's (or null was set), 0 when
// they declined it (no height picture, or a rescaled picture over the
// budget): the caller still owns a declined picture.
int zu_groundgenerator_setbitmapheight(zu_tbitmap *picture);
int zu_groundgenerator_setbitmapground(zu_tbitmap *picture);
int zu_groundgenerator_setbitmapheightceiling(zu_tbitmap *picture);
int zu_groundgenerator_setbitmapgroundceiling(zu_tbitmap *picture);

// One GRND chunk at the file's position; the chunk's size.
int zu_groundgenerator_savechunck(int filenum);
// Reads one GRND chunk into the state: 0, or -1 with the state unchanged
// (no GRND, or a damaged one).
int zu_groundgenerator_loadchunck(int filenum, int filelen, int offset);
// 0 saved, -1 the old file kept (reported in red).
int zu_groundgenerator_save(const char *filename);
int zu_groundgenerator_load(const char *filename);

// A new scene from the pictures (the caller owns it), or null: no height
// picture (the four pictures are then freed) or over the budget.
zu_tscn3d *zu_groundgenerator_generatescn3d(void);

// The dialog; frees the four pictures when it closes.
void zu_groundgenerator_launch(void);

int zu_groundgenerator_ginstall(zu_twex *wexclass);
