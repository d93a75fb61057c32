// Velkoran Zu fonts: grids of character cells cut from a picture (drawn
// with the 2D draw modes) or from a world material's texture (drawn as
// textured quads), with measured proportional widths, fallback fonts, the
// per-character effect table, printing, measuring and word wrap of 8- and
// 16-bit text.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;
struct zu_tbitmap;
struct zu_tworld3d;

// Font types.
#define zu_font_type2dmonospaced 0
#define zu_font_type2dproportionnal 1
#define zu_font_type3dmonospaced 2
#define zu_font_type3dproportionnal 3

// Wrap alignments.
#define zu_font_alignleft 0
#define zu_font_aligncenter 1
#define zu_font_alignright 2
#define zu_font_alignjustified 3

// Print targets besides a picture.
#define zu_font_targetscreen 0
#define zu_font_targetrenderpoint 1

// Effect tables hold at most this many cells.
#define zu_font_maxeffect 512

// One cell of a font's character table.
struct tfontchar {
    int32_t startx; // first inked column inside the cell
    int32_t sizex;  // inked width in glyph pixels
};

// One font, a cell of the font list: it stays at one address while it
// exists. Cells of a free list are 4-byte aligned, so addresses are kept
// as 32-bit words.
struct zu_tfont {
    uint32_t parentclass;
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    tstr name;
    zu_p32<zu_tbitmap> bitmap; // picture fonts: the glyphs, owned
    int32_t material;          // material fonts: index in the world's list
    int32_t startchar;
    int32_t nbchar;
    int32_t type;
    int32_t charsizex;
    int32_t charsizey;
    float screensizex;
    float screensizey;
    int32_t nbcharx;
    zu_p32<zu_txarray> character; // nbchar tfontchar cells
    int32_t spacesizex;
    int32_t spacesizey;
    int32_t separator;
    int32_t symbolspacing;
    zu_p32<zu_txarray> linkedfont; // zu_p32<zu_tfont> cells, or null
};

// One cell of the effect table.
struct tfonteffect {
    float deltax; // added to the character's y
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;
    float italicoffset;
};

struct tglobalfont {
    zu_txarray *font; // dynamic free list of zu_tfont cells, creation order
    void *target;     // 0 the screen, 1 render points, else a zu_tbitmap
    float italicoffset;
    int32_t effecttableenable;
    zu_txarray *effecttable; // tfonteffect cells, or null
    float depth;
};

extern tglobalfont ptr_tglobalfont;

// Module -------------------------------------------------------------------

void zu_font_install(void);
void zu_font_uninstall(void);
int zu_font_ginstall(zu_twex *wexclass);

// Making and freeing --------------------------------------------------------

// Null without a picture (types 0, 1), without the named material (other
// types), or for a cell size or cells per row below 1 or a negative count.
zu_tfont *zu_font_new(const char *name, zu_tbitmap *bitmap, zu_tworld3d *world, const char *materialname, int startchar,
                      int nbchar, int charsizex, int charsizey, float screensizex, float screensizey, int nbcharx,
                      int fonttype);
// Also unlinks the font from every font that links it.
void zu_font_free(zu_tfont *font);
void *zu_font_getparentclass(zu_tfont *font);
void zu_font_setparentclass(zu_tfont *font, void *parentclass, zu_tdeleteparentclass deleteparentclass);

// Fallback fonts ------------------------------------------------------------

void zu_font_linkfont(zu_tfont *font, zu_tfont *child_tfont);
void zu_font_unlinkfont(zu_tfont *font, zu_tfont *child_tfont);
int zu_font_getnblinkedfont(zu_tfont *font);
zu_tfont *zu_font_getlinkedfont(zu_tfont *font, int index);

// Font list ---------------------------------------------------------------

int zu_font_getnbfont(void);
zu_tfont *zu_font_getindexedfont(int index);
zu_tfont *zu_font_getnamedfont(const char *name);
zu_tfont *zu_font_getnextfont(zu_tfont *font);

// Accessors ---------------------------------------------------------------

char *zu_font_getfontname(zu_tfont *font);
void zu_font_setfontname(zu_tfont *font, const char *name);
int zu_font_gettype(zu_tfont *font);
zu_tbitmap *zu_font_getbitmap(zu_tfont *font);
void zu_font_setbitmap(zu_tfont *font, zu_tbitmap *bitmap);
int zu_font_getmaterial(zu_tfont *font);
int zu_font_getmaterialindex(zu_tfont *font);
void zu_font_setmaterial(zu_tfont *font, int material);
int zu_font_getstartchar(zu_tfont *font);
int zu_font_getnbchar(zu_tfont *font);
int zu_font_getnbcharx(zu_tfont *font);
int zu_font_getcharsizex(zu_tfont *font);
int zu_font_getcharsizey(zu_tfont *font);
float zu_font_getscreensizex(zu_tfont *font);
float zu_font_getscreensizey(zu_tfont *font);
// Material fonts only: a picture font's cell is its screen size.
void zu_font_setscreensize(zu_tfont *font, float screensizex, float screensizey);
int zu_font_getspacesizex(zu_tfont *font);
void zu_font_setspacesizex(zu_tfont *font, int size);
int zu_font_getspacesizey(zu_tfont *font);
void zu_font_setspacesizey(zu_tfont *font, int size);
int zu_font_getseparator(zu_tfont *font);
void zu_font_setseparator(zu_tfont *font, int separator);
int zu_font_getsymbolspacing(zu_tfont *font);
void zu_font_setsymbolspacing(zu_tfont *font, int spacing);
void *zu_font_gettarget(void);
void zu_font_settarget(void *ptr_tbitmap);
float zu_font_getdepth(void);
void zu_font_setdepth(float depth);
float zu_font_getitalicoffset(void);
void zu_font_setitalicoffset(float offset);

// Per-character metrics ---------------------------------------------------

int zu_font_getproportionnalstartx(zu_tfont *font, int symbol);
void zu_font_setproportionnalstartx(zu_tfont *font, int symbol, int start);
int zu_font_getproportionnalsizex(zu_tfont *font, int symbol);
void zu_font_setproportionnalsizex(zu_tfont *font, int symbol, int size);

// Glyph pixels to screen units and back ------------------------------------

float zu_font_pixeltoscreenx(zu_tfont *font, float value);
float zu_font_pixeltoscreeny(zu_tfont *font, float value);
float zu_font_screentopixelx(zu_tfont *font, float value);
float zu_font_screentopixely(zu_tfont *font, float value);

// Effect table ------------------------------------------------------------

void zu_font_seteffecttablesize(int size);
int zu_font_geteffecttablesize(void);
void zu_font_enableeffecttable(void);
void zu_font_disableeffecttable(void);
void zu_font_seteffecttablecell(int index, float deltax, int alpha, int red, int green, int blue, float italicoffset);

// Printing, measuring and wrapping ----------------------------------------
// Sizes and widths are glyph pixels; positions are screen pixels for
// picture fonts and render units for material fonts. A width of 0 means
// charsizex * 512. Wrapping and measuring read at most 512 characters.

void zu_font_strprint(zu_tfont *font, const char *text, float posx, float posy, int alpha, int red, int green,
                      int blue);
int zu_font_strgettextsize(zu_tfont *font, const char *text);
void zu_font_strprintwrap(zu_tfont *font, const char *text, float posx, float posy, int alpha, int red, int green,
                          int blue, int maxpixel, int align);
int zu_font_strgetwrapnbline(zu_tfont *font, const char *text, int maxsize);
void zu_font_unicodeprint(zu_tfont *font, const uint16_t *text, float posx, float posy, int alpha, int red, int green,
                          int blue);
int zu_font_unicodegettextsize(zu_tfont *font, const uint16_t *text);
void zu_font_unicodeprintwrap(zu_tfont *font, const uint16_t *text, float posx, float posy, int alpha, int red,
                              int green, int blue, int maxpixel, int align);
int zu_font_unicodegetwrapnbline(zu_tfont *font, const uint16_t *text, int maxsize);
