// Velkoran Zu pictures. So far: the picture record with its palette,
// making, freeing and reading the size of plain pictures, reading one
// pixel, depth conversion between 16, 24 and 32 bits, engine picture files
// (the VKPF chunk in all its stored layouts) and resizing. Compression
// levels come with the picture codecs: until then zu_bitmap_crunch leaves
// every picture at the level it has.
#pragma once

#include "zu_types.h"

struct tpaletteentry {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct tpalette {
    tpaletteentry entries[256];
    uint16_t shadow[256]; // entry colours as RGB565
};
static_assert(sizeof(tpalette) == 1536, "palette block is 1536 bytes");

struct zu_tbitmap {
    tstr name;
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    int32_t sizex;
    int32_t sizey;
    int32_t bitpixel;
    int32_t crunch;
    int32_t size;
    tpalette *palette;
    uint8_t *picture;
};

zu_tbitmap *zu_bitmap_create(const char *name, int sizex, int sizey, int bitpixel);
void zu_bitmap_free(zu_tbitmap *bitmap);
void zu_bitmap_crunch(zu_tbitmap *bitmap, int level);
int zu_bitmap_calculatepixelsize(int sizex, int sizey, int bitpixel);
int zu_bitmap_getsizex(const zu_tbitmap *bitmap);
int zu_bitmap_getsizey(const zu_tbitmap *bitmap);
int zu_bitmap_getbitpixel(const zu_tbitmap *bitmap);
int zu_bitmap_getcrunch(const zu_tbitmap *bitmap);
int zu_bitmap_getsize(const zu_tbitmap *bitmap);
void *zu_bitmap_getpicture(const zu_tbitmap *bitmap);
// Recomputes the 256 RGB565 shadows from the palette entries.
zu_tbitmap *zu_bitmap_updatepalette(zu_tbitmap *bitmap);
void zu_bitmap_getpixel(zu_tbitmap *bitmap, int x, int y, int *alpha, int *red, int *green, int *blue);
void zu_bitmap_convert(zu_tbitmap *bitmap, int bitpixel);
int zu_bitmap_pixelconvert24to16(int red, int green, int blue);

// Module state: the channel-write mask and the quantization level that the
// frame packers read.
struct tglobalbitmap {
    int32_t flag;
    int32_t quantization;
};
extern tglobalbitmap ptr_tglobalbitmap;

void zu_bitmap_install(void);
int zu_bitmap_getquantization(void);
void zu_bitmap_setquantization(int quantization);

// Engine picture files: one VKPF chunk. The reader takes every older
// layout and gives null, having freed what it made, for any chunk whose
// sizes do not hold (data beyond its chunk, a palette that does not
// unpack, a level-0 picture with fewer bytes than pixels).
zu_tbitmap *zu_bitmap_loadchunck(int filenum, int filelen, int offset);
int zu_bitmap_savechunck(zu_tbitmap *bitmap, int filenum);
zu_tbitmap *zu_bitmap_load(const char *filename);
void zu_bitmap_save(zu_tbitmap *bitmap, const char *filename);

// Rescales by nearest-neighbour sampling (pictures at level 0).
void zu_bitmap_changesize(zu_tbitmap *bitmap, int sizex, int sizey);
