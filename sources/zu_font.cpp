// Velkoran Zu fonts: records, the font list, fallback links, metrics, unit
// conversions and the effect table.
#include "zu_font.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_material3d.h"
#include "zu_str.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cstring>

// Holds the font list, the print settings and the effect table that the functions below share. The
// list has to be installed before a font can be made. A new font gets a table with the start and
// width of each character: proportional types measure the inked pixels, the others take the whole
// cell. The metric setters later edit that table and keep each character inside its cell. Fonts
// refer to their fallbacks by plain pointers, so freeing one first removes it from the link tables
// of the others.
tglobalfont ptr_tglobalfont;

// The texture cache's 32-bit variant, the one material fonts measure.
#ifndef zu_material3d_cachedtexturetype32bit
#define zu_material3d_cachedtexturetype32bit 7
#endif

namespace {

// The index counts from the start of the table, so callers holding a character code subtract
// startchar first.
tfontchar *entry(zu_tfont *font, int k)
{
    return static_cast<tfontchar *>(zu_xarray_getcell(font->character.get(), k, 0));
}

// The sum is made in 64 bits so that a large startchar cannot overflow. With startchar 32 and 96
// characters, codes 32 to 127 are inside.
bool inside(const zu_tfont *font, int64_t symbol)
{
    return symbol >= font->startchar && symbol < (int64_t)font->startchar + font->nbchar;
}

bool proportional(int type) { return type == zu_font_type2dproportionnal || type == zu_font_type3dproportionnal; }

// Widths from the inked columns of each cell: alpha above 15 inks.
// Cells are placed by the picture's own cells per row; a picture narrower
// than one cell has no cells, and every character measures as empty. What
// of a cell lies beyond the picture is empty and never read: the reads stay
// within the picture's pixels however large the cells.
void measure(zu_tfont *font, zu_tbitmap *picture)
{
    const int cx = font->charsizex, cy = font->charsizey;
    const int sizex = zu_bitmap_getsizex(picture), sizey = zu_bitmap_getsizey(picture);
    // This can differ from the font's nbcharx, which is not consulted here. A zero has to be
    // caught before the remainder and division below.
    const int perrow = sizex / cx;
    for (int k = 0; k < font->nbchar; k++) {
        tfontchar *e = entry(font, k);
        if (e == nullptr) return;
        // These values stand for an empty cell until an inked column is found.
        int start = 0, last = -1;
        if (perrow > 0) {
            // With 16 by 16 cells and 16 per row, character 18 falls in column 2 of row 1, so its
            // corner is at 32, 16.
            int64_t x0 = (int64_t)(k % perrow) * cx, y0 = (int64_t)(k / perrow) * cy;
            int width = x0 < sizex ? (int)std::min<int64_t>(cx, sizex - x0) : 0;
            // A picture 100 pixels high with cells of 16 leaves 4 readable lines in row 6, which
            // starts at 96. A cell wholly outside gets 0, and no column of it counts as inked.
            int height = y0 < sizey ? (int)std::min<int64_t>(cy, sizey - y0) : 0;
            auto inked = [&](int col) {
                for (int j = 0; j < height; j++) {
                    int a = 0, r = 0, g = 0, b = 0;
                    zu_bitmap_getpixel(picture, (int)x0 + col, (int)y0 + j, &a, &r, &g, &b);
                    if (a > 15) return true;
                }
                return false;
            };
            while (start < width && !inked(start))
                start++;
            // No column was inked. Starting again from 0 lets the backward scan confirm it and
            // leaves last at -1.
            if (start == width) start = 0;
            for (int col = width - 1; col >= start; col--)
                if (inked(col)) {
                    last = col;
                    break;
                }
        }
        // An empty cell is as wide as a space. Ink from column 3 to column 9 gives 9 - 3 + 1, a
        // width of 7.
        int size = last < 0 ? font->spacesizex - start : last - start + 1;
        e->startx = start;
        e->sizex = size < cx ? size : cx;
    }
}

} // namespace

// Module ------------------------------------------------------------------

void zu_font_install(void)
{
    // A list that already exists is kept, so installing again preserves its fonts while the
    // settings and the effect table are reset.
    if (ptr_tglobalfont.font == nullptr) ptr_tglobalfont.font = zu_xarray_newdynamicfreelist((int)sizeof(zu_tfont));
    ptr_tglobalfont.target = nullptr;
    ptr_tglobalfont.italicoffset = 0.0f;
    ptr_tglobalfont.effecttableenable = 0;
    if (ptr_tglobalfont.effecttable != nullptr) zu_xarray_free(ptr_tglobalfont.effecttable);
    ptr_tglobalfont.effecttable = nullptr;
    ptr_tglobalfont.depth = zu_driver_getznearlimit();
}

void zu_font_uninstall(void)
{
    // Pointers are cleared once freed, so a second call frees nothing twice and a later install
    // makes a new list.
    if (ptr_tglobalfont.effecttable != nullptr) zu_xarray_free(ptr_tglobalfont.effecttable);
    ptr_tglobalfont.effecttable = nullptr;
    ptr_tglobalfont.effecttableenable = 0;
    if (ptr_tglobalfont.font != nullptr) zu_xarray_free(ptr_tglobalfont.font);
    ptr_tglobalfont.font = nullptr;
}

// Making and freeing --------------------------------------------------------

zu_tfont *zu_font_new(const char *name, zu_tbitmap *bitmap, zu_tworld3d *world, const char *materialname, int startchar,
                      int nbchar, int charsizex, int charsizey, float screensizex, float screensizey, int nbcharx,
                      int fonttype)
{
    if (ptr_tglobalfont.font == nullptr) return nullptr;
    // Printing and measuring divide by these.
    if (charsizex < 1 || charsizey < 1 || nbcharx < 1 || nbchar < 0) return nullptr;
    // Any type other than the two picture types is handled as a material font.
    bool picturefont = fonttype == zu_font_type2dmonospaced || fonttype == zu_font_type2dproportionnal;
    zu_tmaterial3d *material = nullptr;
    if (picturefont) {
        if (bitmap == nullptr) return nullptr;
    } else {
        // The material is looked up before a cell is added to the list, so a missing one leaves no
        // half-made font behind.
        material = zu_world3d_getnamedmaterial3d(world, materialname);
        if (material == nullptr) return nullptr;
    }

    zu_tfont *font = static_cast<zu_tfont *>(zu_xarray_insertcellend(ptr_tglobalfont.font));
    if (font == nullptr) return nullptr;
    // Zero means null for the address fields, so the font starts with no links, no parent and no
    // owned tables.
    memset(font, 0, sizeof *font);
    zu_str_copy(font->name, name == nullptr ? "" : name);
    font->type = fonttype;
    // This must be set before measuring, which uses it as the width of empty cells. A proportional
    // cell of 16 gets a space of 8, and one of 15 gets 7.
    font->spacesizex = proportional(fonttype) ? charsizex >> 1 : charsizex;
    font->spacesizey = charsizey;
    zu_p32set(font->bitmap, bitmap);
    font->startchar = startchar;
    font->nbchar = nbchar;
    font->charsizex = charsizex;
    font->charsizey = charsizey;
    // For picture fonts one glyph pixel is one screen unit, so the conversions further down leave
    // values unchanged.
    font->screensizex = picturefont ? (float)charsizex : screensizex;
    font->screensizey = picturefont ? (float)charsizey : screensizey;
    // The material is kept as its index in the world's list, not as a pointer.
    if (!picturefont) font->material = zu_world3d_getmaterial3dindex(world, material);
    font->separator = 92;
    font->nbcharx = nbcharx;

    zu_txarray *table = zu_xarray_newarray((int)sizeof(tfontchar));
    zu_p32set(font->character, table);
    // With no characters the table stays empty and every symbol is treated as outside the font.
    if (nbchar > 0) zu_xarray_insertblock(table, 0, nbchar);
    // Material fonts measure a 256 x 256 copy of their texture.
    zu_tbitmap *measured = bitmap;
    if (!picturefont) {
        int alpha = 0, size = 0;
        zu_material3d_getcachedtextureinfo(material, &alpha, &size);
        measured = zu_material3d_getcachedtexture(material, zu_material3d_cachedtexturetype32bit, size);
        // Cell sizes of a material font therefore count in a 256 pixel grid whatever the texture's
        // real size: a cell of 16 always gives 16 cells per row.
        if (measured != nullptr && size != 256) zu_bitmap_changesize(measured, 256, 256);
    }
    if (proportional(fonttype)) {
        if (measured != nullptr) measure(font, measured);
    } else {
        // Monospaced characters take the whole cell and no pixel is read.
        for (int k = 0; k < nbchar; k++) {
            tfontchar *e = entry(font, k);
            if (e == nullptr) break;
            e->startx = 0;
            e->sizex = charsizex;
        }
    }
    // For a material font this is a working copy, no longer needed. For a picture font it is the
    // font's own picture, which must survive.
    if (measured != bitmap) zu_bitmap_free(measured);
    return font;
}

// Releases the font in a fixed order: links from other fonts, the picture, the tables, the parent,
// and the list cell last, since each earlier step still reads the cell.
void zu_font_free(zu_tfont *font)
{
    if (font == nullptr) return;
    // Link tables hold plain pointers: no print may reach a freed font.
    for (zu_tfont *f = zu_font_getindexedfont(0); f != nullptr; f = zu_font_getnextfont(f))
        if (f != font) zu_font_unlinkfont(f, font);
    // A picture handed to a material font is stored but not owned, so it is left to its owner.
    if (font->type == zu_font_type2dmonospaced || font->type == zu_font_type2dproportionnal)
        zu_bitmap_free(font->bitmap.get());
    font->bitmap.address = 0;
    if (font->character) zu_xarray_free(font->character.get());
    font->character.address = 0;
    // Only the table of links goes; the fonts it points to stay in the list.
    if (font->linkedfont) zu_xarray_free(font->linkedfont.get());
    font->linkedfont.address = 0;
    // The callback runs only when both the parent and its delete function are set, and while the
    // font's cell still exists.
    if (font->parentclass != 0 && font->deleteparentclass != 0)
        zu_ptr<void(void *)>(font->deleteparentclass)(zu_ptr<void>(font->parentclass));
    zu_xarray_deletecurrentcell(ptr_tglobalfont.font, font);
}

void *zu_font_getparentclass(zu_tfont *font) { return font == nullptr ? nullptr : zu_ptr<void>(font->parentclass); }

// Replacing a parent does not call the delete function of the previous one.
void zu_font_setparentclass(zu_tfont *font, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (font == nullptr) return;
    font->parentclass = zu_addr32(parentclass);
    font->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

// Fallback fonts ------------------------------------------------------------

namespace {

// Compares pointers, not names, and gives -1 when there is no such link. Both callers make sure
// the table exists first.
int linkindex(zu_tfont *font, zu_tfont *child)
{
    zu_txarray *t = font->linkedfont.get();
    int n = zu_xarray_getnbcell(t);
    for (int i = 0; i < n; i++)
        if (static_cast<zu_p32<zu_tfont> *>(zu_xarray_getcell(t, i, 0))->get() == child) return i;
    return -1;
}

} // namespace

// Adds a fallback at the end, so links keep the order in which they were made. Linking a font to
// itself or linking the same child twice changes nothing. The table is created with the first
// link.
void zu_font_linkfont(zu_tfont *font, zu_tfont *child_tfont)
{
    if (font == nullptr || child_tfont == nullptr || font == child_tfont) return;
    if (font->linkedfont && linkindex(font, child_tfont) >= 0) return;
    if (!font->linkedfont) zu_p32set(font->linkedfont, zu_xarray_newarray((int)sizeof(zu_p32<zu_tfont>)));
    auto *cell = static_cast<zu_p32<zu_tfont> *>(zu_xarray_insertcellend(font->linkedfont.get()));
    if (cell != nullptr) zu_p32set(*cell, child_tfont);
}

void zu_font_unlinkfont(zu_tfont *font, zu_tfont *child_tfont)
{
    if (font == nullptr || !font->linkedfont) return;
    int i = linkindex(font, child_tfont);
    if (i < 0) return;
    zu_xarray_deletecell(font->linkedfont.get(), i);
    // The table goes away with its last link, so a font without fallbacks has a null table again,
    // as a new font has.
    if (zu_xarray_getnbcell(font->linkedfont.get()) == 0) {
        zu_xarray_free(font->linkedfont.get());
        font->linkedfont.address = 0;
    }
}

int zu_font_getnblinkedfont(zu_tfont *font)
{
    return font == nullptr ? 0 : zu_xarray_getnbcell(font->linkedfont.get());
}

zu_tfont *zu_font_getlinkedfont(zu_tfont *font, int index)
{
    if (font == nullptr || !font->linkedfont) return nullptr;
    auto *cell = static_cast<zu_p32<zu_tfont> *>(zu_xarray_getcell(font->linkedfont.get(), index, 0));
    return cell == nullptr ? nullptr : cell->get();
}

// Font list ---------------------------------------------------------------

int zu_font_getnbfont(void) { return zu_xarray_getnbcell(ptr_tglobalfont.font); }

// A negative index means the first font. The count is tested first, so an empty list gives null
// even for index 0, which ends the loops that start here.
zu_tfont *zu_font_getindexedfont(int index)
{
    if (index >= zu_font_getnbfont()) return nullptr;
    return static_cast<zu_tfont *>(zu_xarray_getcell(ptr_tglobalfont.font, index < 0 ? 0 : index, 0));
}

// When several fonts share a name, the first in list order is returned.
zu_tfont *zu_font_getnamedfont(const char *name)
{
    if (name == nullptr) return nullptr;
    for (zu_tfont *f = zu_font_getindexedfont(0); f != nullptr; f = zu_font_getnextfont(f))
        if (zu_str_cmpcase(f->name, name) == 0) return f;
    return nullptr;
}

zu_tfont *zu_font_getnextfont(zu_tfont *font)
{
    if (font == nullptr) return nullptr;
    return static_cast<zu_tfont *>(zu_xarray_getnextcell(ptr_tglobalfont.font, font));
}

// Accessors ---------------------------------------------------------------

char *zu_font_getfontname(zu_tfont *font) { return font == nullptr ? nullptr : font->name; }

void zu_font_setfontname(zu_tfont *font, const char *name)
{
    if (font != nullptr) zu_str_copy(font->name, name == nullptr ? "" : name);
}

int zu_font_gettype(zu_tfont *font) { return font == nullptr ? 0 : font->type; }
zu_tbitmap *zu_font_getbitmap(zu_tfont *font) { return font == nullptr ? nullptr : font->bitmap.get(); }

// The old picture is not freed and the widths are not measured again. A picture font frees
// whichever picture it holds at the end, so the new one becomes its own.
void zu_font_setbitmap(zu_tfont *font, zu_tbitmap *bitmap)
{
    if (font != nullptr) zu_p32set(font->bitmap, bitmap);
}

int zu_font_getmaterial(zu_tfont *font) { return font == nullptr ? 0 : font->material; }
int zu_font_getmaterialindex(zu_tfont *font) { return font == nullptr ? 0 : font->material; }

void zu_font_setmaterial(zu_tfont *font, int material)
{
    if (font != nullptr) font->material = material;
}

int zu_font_getstartchar(zu_tfont *font) { return font == nullptr ? 0 : font->startchar; }
int zu_font_getnbchar(zu_tfont *font) { return font == nullptr ? 0 : font->nbchar; }
int zu_font_getnbcharx(zu_tfont *font) { return font == nullptr ? 0 : font->nbcharx; }
int zu_font_getcharsizex(zu_tfont *font) { return font == nullptr ? 0 : font->charsizex; }
int zu_font_getcharsizey(zu_tfont *font) { return font == nullptr ? 0 : font->charsizey; }
float zu_font_getscreensizex(zu_tfont *font) { return font == nullptr ? 0.0f : font->screensizex; }
float zu_font_getscreensizey(zu_tfont *font) { return font == nullptr ? 0.0f : font->screensizey; }

void zu_font_setscreensize(zu_tfont *font, float screensizex, float screensizey)
{
    // A changed size here would break the one-to-one scale that picture fonts rely on.
    if (font == nullptr || font->type == zu_font_type2dmonospaced || font->type == zu_font_type2dproportionnal) return;
    font->screensizex = screensizex;
    font->screensizey = screensizey;
}

int zu_font_getspacesizex(zu_tfont *font) { return font == nullptr ? 0 : font->spacesizex; }

void zu_font_setspacesizex(zu_tfont *font, int size)
{
    if (font == nullptr) return;
    // Keeps the space between 0 and one cell: with cells of 16, a size of 20 becomes 16 and -3
    // becomes 0. Widths already recorded for empty characters do not follow.
    font->spacesizex = size < 0 ? 0 : size > font->charsizex ? font->charsizex : size;
}

int zu_font_getspacesizey(zu_tfont *font) { return font == nullptr ? 0 : font->spacesizey; }

void zu_font_setspacesizey(zu_tfont *font, int size)
{
    // Unlike the width, the height has no upper limit and may exceed the cell.
    if (font != nullptr) font->spacesizey = size < 0 ? 0 : size;
}

int zu_font_getseparator(zu_tfont *font) { return font == nullptr ? 0 : font->separator; }

void zu_font_setseparator(zu_tfont *font, int separator)
{
    if (font != nullptr) font->separator = separator;
}

int zu_font_getsymbolspacing(zu_tfont *font) { return font == nullptr ? 0 : font->symbolspacing; }

void zu_font_setsymbolspacing(zu_tfont *font, int spacing)
{
    if (font != nullptr) font->symbolspacing = spacing;
}

// The target, depth and italic offset belong to the shared record, so a change applies to all
// fonts and not to one.
void *zu_font_gettarget(void) { return ptr_tglobalfont.target; }
void zu_font_settarget(void *ptr_tbitmap) { ptr_tglobalfont.target = ptr_tbitmap; }
float zu_font_getdepth(void) { return ptr_tglobalfont.depth; }
void zu_font_setdepth(float depth) { ptr_tglobalfont.depth = depth; }
float zu_font_getitalicoffset(void) { return ptr_tglobalfont.italicoffset; }
void zu_font_setitalicoffset(float offset) { ptr_tglobalfont.italicoffset = offset; }

// Per-character metrics ---------------------------------------------------

int zu_font_getproportionnalstartx(zu_tfont *font, int symbol)
{
    // A space starts at 0 even when the table has an entry for it, in line with its width, which
    // comes from spacesizex.
    if (font == nullptr || symbol == 32 || !inside(font, symbol)) return 0;
    tfontchar *e = entry(font, symbol - font->startchar);
    return e == nullptr ? 0 : e->startx;
}

void zu_font_setproportionnalstartx(zu_tfont *font, int symbol, int start)
{
    if (font == nullptr || !inside(font, symbol)) return;
    tfontchar *e = entry(font, symbol - font->startchar);
    if (e == nullptr) return;
    // The start stops at the last column of the cell, so at least one column is left for the
    // character.
    e->startx = start < 0 ? 0 : start > font->charsizex - 1 ? font->charsizex - 1 : start;
    // With a cell of 16 and a width of 10, moving the start to 9 would reach 19, so the width
    // shrinks to 7. Moving the start back later does not restore it.
    if ((int64_t)e->startx + e->sizex > font->charsizex) e->sizex = font->charsizex - e->startx;
}

int zu_font_getproportionnalsizex(zu_tfont *font, int symbol)
{
    if (font == nullptr) return 0;
    // Symbols the font does not hold are given the width of a space, so they still take up room.
    if (symbol == 32 || !inside(font, symbol)) return font->spacesizex;
    tfontchar *e = entry(font, symbol - font->startchar);
    return e == nullptr ? font->spacesizex : e->sizex;
}

void zu_font_setproportionnalsizex(zu_tfont *font, int symbol, int size)
{
    if (font == nullptr) return;
    // A space updates the font's space width and then, if the font's range includes it, its table
    // entry as well. The getter reads the first.
    if (symbol == 32) zu_font_setspacesizex(font, size);
    if (!inside(font, symbol)) return;
    tfontchar *e = entry(font, symbol - font->startchar);
    if (e == nullptr) return;
    // The width is limited by what is left after the start: with a start of 3 in a cell of 16, a
    // request for 20 gives 13.
    int room = font->charsizex - e->startx;
    int s = size < room ? size : room;
    e->sizex = s < 0 ? 0 : s;
}

// Glyph pixels to screen units and back ------------------------------------

float zu_font_pixeltoscreenx(zu_tfont *font, float value)
{
    // A cell of 16 pixels shown 0.5 units wide turns 8 pixels into 0.25. The divisor is at least
    // 1, as no font is made with a smaller cell.
    return font == nullptr ? 0.0f : value * font->screensizex / (float)font->charsizex;
}

float zu_font_pixeltoscreeny(zu_tfont *font, float value)
{
    return font == nullptr ? 0.0f : value * font->screensizey / (float)font->charsizey;
}

float zu_font_screentopixelx(zu_tfont *font, float value)
{
    // The inverse of the conversion above: 0.25 units give 8 pixels again. It divides by the
    // screen width, which therefore has to be non-zero.
    return font == nullptr ? 0.0f : (float)font->charsizex * value / font->screensizex;
}

float zu_font_screentopixely(zu_tfont *font, float value)
{
    return font == nullptr ? 0.0f : (float)font->charsizey * value / font->screensizey;
}

// Effect table ------------------------------------------------------------

void zu_font_seteffecttablesize(int size)
{
    // Changing the size discards the old cells and switches effects off, so the caller fills the
    // table and enables it again afterwards.
    ptr_tglobalfont.effecttableenable = 0;
    // A request for 600 cells gives 512, and a negative one removes the table as 0 does.
    size = size < 0 ? 0 : size > zu_font_maxeffect ? zu_font_maxeffect : size;
    if (ptr_tglobalfont.effecttable != nullptr) zu_xarray_free(ptr_tglobalfont.effecttable);
    ptr_tglobalfont.effecttable = nullptr;
    if (size == 0) return;
    zu_txarray *t = zu_xarray_newarray((int)sizeof(tfonteffect));
    zu_xarray_insertblock(t, 0, size);
    // New cells start with every field at zero, alpha included, until they are set one by one.
    for (int i = 0; i < size; i++) {
        void *cell = zu_xarray_getcell(t, i, 0);
        if (cell != nullptr) memset(cell, 0, sizeof(tfonteffect));
    }
    ptr_tglobalfont.effecttable = t;
}

int zu_font_geteffecttablesize(void) { return zu_xarray_getnbcell(ptr_tglobalfont.effecttable); }

void zu_font_enableeffecttable(void)
{
    // Without a table the request is ignored. As freeing the table also clears the flag, an
    // enabled flag means that a table exists.
    if (ptr_tglobalfont.effecttable != nullptr) ptr_tglobalfont.effecttableenable = 1;
}

void zu_font_disableeffecttable(void) { ptr_tglobalfont.effecttableenable = 0; }

void zu_font_seteffecttablecell(int index, float deltax, int alpha, int red, int green, int blue, float italicoffset)
{
    auto *e = static_cast<tfonteffect *>(zu_xarray_getcell(ptr_tglobalfont.effecttable, index, 0));
    // When no cell is found for the index, nothing is written; otherwise all six fields are
    // replaced together.
    if (e == nullptr) return;
    *e = {deltax, alpha, red, green, blue, italicoffset};
}
