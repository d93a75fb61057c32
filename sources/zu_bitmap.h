// Velkoran Zu pictures: the picture record with its palette, pixel formats
// and single-pixel drawing, compression levels 1 to 5, 9 and 10, depth
// conversion, colour reduction and resizing, the code-book tables, engine
// picture files (the VKPF chunk in all its stored layouts) and the script
// bindings, the picture codecs of levels 6 to 8 and the picture filters.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;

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

// Module state: the channel-write mask of zu_bitmap_drawpixel, the DCT
// codec's work block and the quantization level that the frame packers
// read.
struct tglobalbitmap {
    int32_t flag;
    int32_t dctblock[64];
    int32_t quantization;
};
extern tglobalbitmap ptr_tglobalbitmap;

#define zu_globalbitmap_flagdrawalpha 0x1
#define zu_globalbitmap_flagdrawred 0x2
#define zu_globalbitmap_flagdrawgreen 0x4
#define zu_globalbitmap_flagdrawblue 0x8

// Draw modes (tdrawmode); any other value draws as flat.
enum {
    zu_bitmap_drawflat = 0,
    zu_bitmap_drawgour = 1,
    zu_bitmap_drawflatadd = 2,
    zu_bitmap_drawgouradd = 3,
    zu_bitmap_drawflatsub = 4,
    zu_bitmap_drawgoursub = 5,
    zu_bitmap_drawflatmul = 6,
    zu_bitmap_drawgourmul = 7,
    zu_bitmap_drawflatbinary = 8,
    zu_bitmap_drawgourbinary = 9,
    zu_bitmap_drawflatalpha = 10,
    zu_bitmap_drawgouralpha = 11,
};

// Record and palette ------------------------------------------------------

void zu_bitmap_install(void);
// Registers the module's script operations on a class (null: the native
// callback registry).
int zu_bitmap_ginstall(zu_twex *wexclass);
int zu_bitmap_getglobalflag(void);
void zu_bitmap_setglobalflag(int flag);
// A new plain picture of at least 1 x 1; null when its bytes would not fit
// an int.
zu_tbitmap *zu_bitmap_create(const char *name, int sizex, int sizey, int bitpixel);
void zu_bitmap_free(zu_tbitmap *bitmap);
zu_tbitmap *zu_bitmap_copy(zu_tbitmap *bitmap);
// The first picture takes over the second's content; the caller then frees
// only the second record's own memory (zu_mem_dealloc), never its data.
void zu_bitmap_merge(zu_tbitmap *bitmap, zu_tbitmap *src_tbitmap);
void *zu_bitmap_getparentclass(zu_tbitmap *bitmap);
void zu_bitmap_setparentclass(zu_tbitmap *bitmap, void *parentclass, zu_tdeleteparentclass deleteparentclass);
char *zu_bitmap_getname(zu_tbitmap *bitmap);
void zu_bitmap_setname(zu_tbitmap *bitmap, const char *name);
int zu_bitmap_getsizex(const zu_tbitmap *bitmap);
int zu_bitmap_getsizey(const zu_tbitmap *bitmap);
int zu_bitmap_getbitpixel(const zu_tbitmap *bitmap);
int zu_bitmap_getcrunch(const zu_tbitmap *bitmap);
int zu_bitmap_getsize(const zu_tbitmap *bitmap);
void *zu_bitmap_getpicture(const zu_tbitmap *bitmap);
void *zu_bitmap_getptrpalette(const zu_tbitmap *bitmap);
// sizex x sizey x bytes per pixel; 0 for an unknown depth or a count that
// does not fit an int.
int zu_bitmap_calculatepixelsize(int sizex, int sizey, int bitpixel);
// Recomputes the 256 RGB565 shadows from the palette entries.
zu_tbitmap *zu_bitmap_updatepalette(zu_tbitmap *bitmap);
void zu_bitmap_getpalette(zu_tbitmap *bitmap, int numpal, int *alpha, int *red, int *green, int *blue);
void zu_bitmap_setpalette(zu_tbitmap *bitmap, int numpal, int alpha, int red, int green, int blue);
void zu_bitmap_setallpalette(zu_tbitmap *bitmap, const void *palette);
// As the set operations, but an 8-bit picture's pixels first move to the
// nearest entry of the new colours (a packed picture is unpacked first).
void zu_bitmap_changepalette(zu_tbitmap *bitmap, int numpal, int alpha, int red, int green, int blue);
void zu_bitmap_changeallpalette(zu_tbitmap *bitmap, const void *palette);
int zu_bitmap_isalphapresentfast(zu_tbitmap *bitmap);

// Pixel value converters ------------------------------------------------
// Plain shifts and masks of their int arguments: nothing is clamped or
// masked beyond the formula.

int zu_bitmap_pixelconvert24to8(int r, int g, int b);
void zu_bitmap_pixelconvert8to24(int c, int *r, int *g, int *b);
int zu_bitmap_pixelconvert24to16(int red, int green, int blue);
void zu_bitmap_pixelconvert16to24(int color, int *red, int *green, int *blue);
int zu_bitmap_pixelconvert24to15(int red, int green, int blue);
void zu_bitmap_pixelconvert15to24(int color, int *red, int *green, int *blue);
int zu_bitmap_pixelconvert16to15(int color);
int zu_bitmap_pixelconvert15to16(int color);
int zu_bitmap_pixelconvert32to16(int a, int r, int g, int b);
void zu_bitmap_pixelconvert16to32(int c, int *a, int *r, int *g, int *b);
int zu_bitmap_pixelconvert32to15(int alpha, int red, int green, int blue);
void zu_bitmap_pixelconvert15to32(int color, int *alpha, int *red, int *green, int *blue);
void zu_bitmap_pixelconvertrgbtoyuv(int r, int g, int b, int *y, int *u, int *v);
void zu_bitmap_pixelconvertyuvtorgb(int y, int u, int v, int *r, int *g, int *b);
int zu_bitmap_pixelconvertyuv24to8(int y, int u, int v);
void zu_bitmap_pixelconvertyuv8to24(int c, int *y, int *u, int *v);
int zu_bitmap_pixelconvertyuv24to16(int y, int u, int v);
void zu_bitmap_pixelconvertyuv16to24(int c, int *y, int *u, int *v);
int zu_bitmap_pixelconvert24to16cpu(int red, int green, int blue);
void zu_bitmap_pixelconvert16to24cpu(int color, int *red, int *green, int *blue);
int zu_bitmap_pixelconvert24to15cpu(int red, int green, int blue);
void zu_bitmap_pixelconvert15to24cpu(int color, int *red, int *green, int *blue);
int zu_bitmap_pixelconvert32to16cpu(int a, int r, int g, int b);
void zu_bitmap_pixelconvert16to32cpu(int c, int *a, int *r, int *g, int *b);
int zu_bitmap_pixelconvert32to15cpu(int alpha, int red, int green, int blue);
void zu_bitmap_pixelconvert15to32cpu(int color, int *alpha, int *red, int *green, int *blue);
int zu_bitmap_pixelconvertyuv24to16cpu(int y, int u, int v);
void zu_bitmap_pixelconvertyuv16to24cpu(int c, int *y, int *u, int *v);

// Single pixels -----------------------------------------------------------
// Each unpacks the picture once it is past its checks.

void zu_bitmap_drawpixel(zu_tbitmap *bitmap, int x, int y, int alpha, int red, int green, int blue, int drawtype,
                         int drawalpha, int drawred, int drawgreen, int drawblue);
// Coordinates are clamped into the picture; a depth without a reader
// leaves the outputs as they were.
void zu_bitmap_getpixel(zu_tbitmap *bitmap, int x, int y, int *alpha, int *red, int *green, int *blue);
void zu_bitmap_setrawpixel(zu_tbitmap *bitmap, int x, int y, int value);
int zu_bitmap_getrawpixel(zu_tbitmap *bitmap, int x, int y);

// Pictures into pictures ------------------------------------------------
// Any depth into any depth through the four channels; factors stop at 255.
// Both pictures are unpacked once a call gets past its checks.

void zu_bitmap_drawbitmapblock(zu_tbitmap *bitmap, int startx, int starty, int blockstartx, int blockstarty,
                               int blocksizex, int blocksizey, zu_tbitmap *src_tbitmap, int drawtype, int drawalpha,
                               int drawred, int drawgreen, int drawblue);
void zu_bitmap_drawbitmap(zu_tbitmap *bitmap, int startx, int starty, zu_tbitmap *src_tbitmap, int drawtype,
                          int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_bitmap_drawbitmapzoom(zu_tbitmap *bitmap, int startx, int starty, int sizex, int sizey, int blockstartx,
                              int blockstarty, int blocksizex, int blocksizey, zu_tbitmap *src_tbitmap, int drawtype,
                              int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_bitmap_drawbitmaprotozoom(zu_tbitmap *bitmap, int startx, int starty, int sizex, int sizey, int blockstartx,
                                  int blockstarty, int blocksizex, int blocksizey, int angle, zu_tbitmap *src_tbitmap,
                                  int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
// Mirrors left to right (vflip) and top to bottom (hflip).
void zu_bitmap_vflip(zu_tbitmap *bitmap);
void zu_bitmap_hflip(zu_tbitmap *bitmap);
// Moves the content x right and y down, cyclically.
void zu_bitmap_shift(zu_tbitmap *bitmap, int x, int y);

// Boxes, lines and brush lines ------------------------------------------
// The colour is used as given; a mode outside 0..11 draws nothing; a line
// with an end that is not a finite number draws nothing.

void zu_bitmap_drawbox(zu_tbitmap *bitmap, int startx, int starty, int sizex, int sizey, int alpha, int red, int green,
                       int blue, int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_bitmap_drawline(zu_tbitmap *bitmap, float x1, float y1, float x2, float y2, int alpha, int red, int green,
                        int blue, int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
void zu_bitmap_drawbitmapline(zu_tbitmap *bitmap, float x1, float y1, float x2, float y2, zu_tbitmap *src_tbitmap,
                              int drawtype, int drawalpha, int drawred, int drawgreen, int drawblue);
// One line of text in toolkit font `font`, (posx, posy) the top-left of the
// first cell; bytes outside 32..127, line feeds too, print as '.'.
void zu_bitmap_drawtext(zu_tbitmap *bitmap, int posx, int posy, const char *text, int font, int drawtype, int drawalpha,
                        int drawred, int drawgreen, int drawblue);

// Compression levels ----------------------------------------------------

// Levels 1 to 5 pack the plain bytes with the compression method of that
// number, 9 and 10 store one RGB565 frame of frame method 9 or 10; 0
// unpacks. Unpacking reads no further than the stored bytes: data that
// ends early or is damaged gives a plain picture whose rest is zero.
// Levels 6, 7 and 8 store the zutc, DCT or VQ coding packed with method 5
// and come back at 24 bits, or 32 when the picture had alpha.
void zu_bitmap_crunch(zu_tbitmap *bitmap, int crunchnumber);
void zu_bitmap_decrunch(zu_tbitmap *bitmap);
// 1 when the pixels use alpha: partial alpha, or both clear and opaque.
int zu_bitmap_isalphapresent(zu_tbitmap *bitmap);
int zu_bitmap_getzutcsize(zu_tbitmap *bitmap, int mode);
int zu_bitmap_getdctsize(zu_tbitmap *bitmap);
int zu_bitmap_getvqsize(zu_tbitmap *bitmap, int blocksize);
int zu_bitmap_getquantization(void);
void zu_bitmap_setquantization(int quantization);

// Code-book tables --------------------------------------------------------

struct tbitmapvqblock {
    uint8_t colors[16][4]; // pixel x + y * blocksize: alpha, red, green, blue
    int32_t index;         // code-book block, or the working distance
};

struct zu_tbitmapvqtable {
    int32_t blocksize; // 1, 2 or 4
    zu_txarray *blocks;
};

zu_tbitmapvqtable *zu_bitmap_newvqtable(int blocksize);
void zu_bitmap_freevqtable(zu_tbitmapvqtable *table);
void zu_bitmap_addvqblock(zu_tbitmapvqtable *table, int nbblock);
int zu_bitmap_getvqnbblock(zu_tbitmapvqtable *table);
void zu_bitmap_setvqcolor(zu_tbitmapvqtable *table, int blockindex, int x, int y, int alpha, int red, int green,
                          int blue);
void zu_bitmap_getvqcolor(zu_tbitmapvqtable *table, int blockindex, int x, int y, int *alpha, int *red, int *green,
                          int *blue);
int zu_bitmap_getvqindex(zu_tbitmapvqtable *table, int blockindex);
// Fills the code book with nbvq blocks for the data blocks (a farthest-
// point seed, then one k-means pass) and sets every data block's index.
// Nothing without a data block or a code-book block to make.
void zu_bitmap_generatevq(zu_tbitmapvqtable *data, zu_tbitmapvqtable *codebook, int nbvq);

// Picture codecs ----------------------------------------------------------
// The coders read pixels as zu_bitmap_getpixel does (unpacking first, edges
// repeated); the decoders write them as zu_bitmap_drawpixel in flat mode at
// full strength does (clamped, inside the picture, through the channel-
// write mask). Buffers hold the codec's size for the picture (above).

// zutc blocks of 4 x 4 pixels: mode 0 in the DXT1 layout (8 bytes a block),
// 1 in DXT3's and 2 in DXT5's (16 bytes); -1 codes 2 with alpha, else 0.
// Gives the mode used, or 0 having written nothing for another mode.
int zu_bitmap_converttozutc(zu_tbitmap *bitmap, void *buffer, int mode);
// Decodes into the picture, converted first to 24 bits (mode 0) or 32.
void zu_bitmap_convertfromzutc(zu_tbitmap *bitmap, const void *buffer, int mode);
// One block; pixel x + 4y as alpha, red, green, blue. Modes 0 to 2, others
// do nothing.
void zu_bitmap_zutcencodeblock(const uint8_t pixels[16][4], int mode, uint8_t *block);
void zu_bitmap_zutcdecodeblock(const uint8_t *block, int mode, uint8_t pixels[16][4]);

// DCT: the shared 8 x 8 work block (element x + 8y), its transforms, and
// 8 x 8 blocks of 32 zig-zag coefficients per plane.
extern const float zu_bitmap_dctluminancequantizer[64];
extern const int32_t zu_bitmap_dctsort[64];
int zu_bitmap_readdctblock(int x, int y);
void zu_bitmap_writedctblock(int x, int y, int value);
int32_t *zu_bitmap_getdctbuffer(void);
// The forward transform alone, rows then columns, before quantization.
void zu_bitmap_dctforward(float block[64]);
void zu_bitmap_blockconverttodct(void);
void zu_bitmap_blockconvertfromdct(void);
// 1 when the alpha plane was written.
int zu_bitmap_converttodct(zu_tbitmap *bitmap, void *buffer);
// With the alpha plane when mode is not 0 (then 32 bits, else 24).
void zu_bitmap_convertfromdct(zu_tbitmap *bitmap, const void *buffer, int mode);

// VQ: a code book of 256 blocks (most significant byte first, ARGB4444
// with alpha, else RGB565) and one index byte per block. Gives 1 with
// alpha; 0 having written nothing for a block size other than 1, 2, 4.
int zu_bitmap_converttovq(zu_tbitmap *bitmap, int blocksize, void *buffer);
// Block size 2; ARGB4444 when the picture is 32 bits, else RGB565.
void zu_bitmap_convertfromvq(zu_tbitmap *bitmap, const void *buffer);

// Filters -----------------------------------------------------------------
// Through the single-pixel rules: edges repeated, channels clamped, the
// channel-write mask honoured.

// Redraws the picture with the error to the reference carried along rows.
void zu_bitmap_dither(zu_tbitmap *bitmap, zu_tbitmap *origin_tbitmap);
void zu_bitmap_rotateright(zu_tbitmap *bitmap);
void zu_bitmap_rotateleft(zu_tbitmap *bitmap);
void zu_bitmap_normaltoheightmap(zu_tbitmap *bitmap);
void zu_bitmap_heighttonormalmap(zu_tbitmap *bitmap);
void zu_bitmap_smooth(zu_tbitmap *bitmap);
void zu_bitmap_smoothmore(zu_tbitmap *bitmap);

// Depth conversion, colour reduction, resizing ----------------------------
// Each leaves the picture unchanged when its new bytes would not fit an
// int.

void zu_bitmap_convert(zu_tbitmap *bitmap, int bitpixel);
void zu_bitmap_convert8(zu_tbitmap *bitmap);
void zu_bitmap_convert12(zu_tbitmap *bitmap);
void zu_bitmap_convert16(zu_tbitmap *bitmap);
void zu_bitmap_convert24(zu_tbitmap *bitmap);
void zu_bitmap_convert32(zu_tbitmap *bitmap);
void zu_bitmap_fastconvert8(zu_tbitmap *bitmap);
void zu_bitmap_limitcolor(zu_tbitmap *bitmap, int nbcolor);
int zu_bitmap_getnbcolor(zu_tbitmap *bitmap);
void zu_bitmap_converttoargb15(zu_tbitmap *bitmap);
void zu_bitmap_convertfromargb15(zu_tbitmap *bitmap);
// Rescales by nearest-neighbour sampling.
void zu_bitmap_changesize(zu_tbitmap *bitmap, int sizex, int sizey);
// Crops or extends from the top-left corner; below 1 x 1 does nothing.
void zu_bitmap_setsize(zu_tbitmap *bitmap, int sizex, int sizey);

// Shared by the module's files ------------------------------------------

// Entry i's RGB565 shadow from its colour.
void zu_bitmap_updateshadow(tpalette *palette, int i);
// sizex x sizey x bytes per pixel in 64 bits; 0 for an unknown depth.
int64_t zu_bitmap_bytes(int64_t sizex, int64_t sizey, int bitpixel);
// The picture holds plain pixels for its size and depth.
bool zu_bitmap_isplain(const zu_tbitmap *bitmap);
// Unpacks the picture; true when it then holds plain pixels.
bool zu_bitmap_unpacked(zu_tbitmap *bitmap);
// Stores channels into pixel i (y * sizex + x) of a plain picture by its
// depth: 8 bits the nearest palette entry, 16 bits without alpha.
// Pixel i of a plain picture as alpha, red, green, blue (16 bits read as
// RGB565, 16 and 24 bits opaque); an unknown depth leaves c as it is.
void zu_bitmap_loadpixel(const zu_tbitmap *bitmap, size_t i, int c[4]);
void zu_bitmap_storepixel(zu_tbitmap *bitmap, size_t i, int a, int r, int g, int b);
// The alpha test of a palette: partial alpha, or both clear and opaque.
int zu_bitmap_palettealpha(const tpalette *palette);
// Pixel (x, y) of a plain picture, coordinates clamped into it, as
// zu_bitmap_getpixel reads it.
void zu_bitmap_loadclamped(const zu_tbitmap *bitmap, int x, int y, int c[4]);
// Pixel (x, y) written as zu_bitmap_drawpixel in flat mode with all
// factors 255 writes it; with the mask at 15 straight into the pixels.
void zu_bitmap_putpixel(zu_tbitmap *bitmap, int x, int y, int a, int r, int g, int b);
// A block of size x size pixels (alpha, red, green, blue each, row by row)
// at (x0, y0), each pixel as zu_bitmap_putpixel writes it.
void zu_bitmap_putblock(zu_tbitmap *bitmap, int x0, int y0, int size, const int32_t (*pixels)[4]);

// Engine picture files ----------------------------------------------------
// One VKPF chunk. The reader takes every older layout and gives null,
// having freed what it made, for any chunk whose sizes do not hold (data
// beyond its chunk, a palette that does not unpack, a level-0 picture with
// fewer bytes than pixels).
zu_tbitmap *zu_bitmap_loadchunck(int filenum, int filelen, int offset);
int zu_bitmap_savechunck(zu_tbitmap *bitmap, int filenum);
zu_tbitmap *zu_bitmap_load(const char *filename);
void zu_bitmap_save(zu_tbitmap *bitmap, const char *filename);

// Engine and foreign picture files ----------------------------------------
// Every reader takes the whole file into memory and checks each size and
// count against it: a damaged or truncated file gives null, or a picture
// whose pixels past the data are zero, never a read past the data. Savers
// write through the safe-write path, so a failed save keeps the old file.

zu_tbitmap *zu_bitmap_loadvko(const char *filename);
void zu_bitmap_savevko(zu_tbitmap *bitmap, const char *filename);
// The best variant held in a texture cache file, zutc variants decoded;
// saving switches on all eight variants and mipmaps when none is on.
zu_tbitmap *zu_bitmap_loadtxc(const char *filename);
void zu_bitmap_savetxc(zu_tbitmap *bitmap, const char *filename);
zu_tbitmap *zu_bitmap_loadall(const char *filename);
void zu_bitmap_saveall(zu_tbitmap *bitmap, const char *filename);
// Plug-in readers and writers of further extensions, kept in the native
// callback registry under "zu_bitmap_extensionload" and
// "zu_bitmap_extensionsave" (one of each at a time).
void zu_bitmap_insertloadextension(void (*callback)(void));
void zu_bitmap_insertsaveextension(void (*callback)(void));
void zu_bitmap_deleteloadextension(void (*callback)(void));
void zu_bitmap_deletesaveextension(void (*callback)(void));

zu_tbitmap *zu_bitmap_loadiff(const char *filename);
zu_tbitmap *zu_bitmap_loadpcx(const char *filename);
zu_tbitmap *zu_bitmap_loadgif(const char *filename);
zu_tbitmap *zu_bitmap_loadtga(const char *filename);
zu_tbitmap *zu_bitmap_loadbmp(const char *filename);
// DXT1 (24 bits), DXT3 and DXT5 (32 bits) through the zutc decoder; named
// "zutc".
zu_tbitmap *zu_bitmap_loaddds(const char *filename);
// GIF87a at 8 bits; uncompressed 32-bit TGA, top row first.
void zu_bitmap_savegif(zu_tbitmap *bitmap, const char *filename);
void zu_bitmap_savetga(zu_tbitmap *bitmap, const char *filename);
