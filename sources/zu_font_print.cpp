// Velkoran Zu fonts: printing, measuring and word wrap. One implementation
// over the character unit serves the 8-bit and the 16-bit operations, so
// the two agree character for character.
#include "zu_font.h"

#include "zu_bitmap.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_xarray.h"

namespace {

// Wrapping and measuring read at most this many characters.
constexpr int TEXTMAX = 512;

// Codes are unsigned whatever the unit.
inline uint32_t code(char c) { return static_cast<uint8_t>(c); }
inline uint32_t code(uint16_t c) { return c; }

// Both bounds are compared in 64 bits, so the unsigned code and the signed fields mix correctly
// and startchar + nbchar cannot overflow. With startchar 32 and nbchar 96 the font holds codes 32
// to 127.
bool holds(const zu_tfont *font, uint32_t ch)
{
    return (int64_t)ch >= font->startchar && (int64_t)ch < (int64_t)font->startchar + font->nbchar;
}

// Monospaced fonts step by a fixed cell width, the others by the width in each glyph's record.
// Both advance and printline ask here, so measuring and printing follow one rule.
bool monospaced(const zu_tfont *font)
{
    return font->type == zu_font_type2dmonospaced || font->type == zu_font_type3dmonospaced;
}

// The font that draws ch: the font itself for a blank or a code it holds,
// else the linked font linked last that holds it; null when none does (the
// code then counts as a blank).
zu_tfont *choose(zu_tfont *font, uint32_t ch)
{
    if (ch == 32 || holds(font, ch)) return font;
    zu_txarray *links = font->linkedfont.get();
    // Linked fonts are tested with holds alone, so fonts linked to a linked font are not searched.
    for (int i = zu_xarray_getnbcell(links) - 1; i >= 0; i--) {
        zu_tfont *f = static_cast<zu_p32<zu_tfont> *>(zu_xarray_getcell(links, i, 0))->get();
        if (f != nullptr && holds(f, ch)) return f;
    }
    return nullptr;
}

tfontchar glyph(zu_tfont *f, uint32_t ch)
{
    // The cell index counts from startchar: code 65 in a font that starts at 32 reads cell 33.
    // Without a cell the glyph has width 0, and a proportional font then steps by symbolspacing
    // alone.
    auto *e = static_cast<tfontchar *>(zu_xarray_getcell(f->character.get(), (int)(ch - (uint32_t)f->startchar), 0));
    return e == nullptr ? tfontchar{0, 0} : *e;
}

// Width of one character in glyph pixels, spacing included.
int advance(zu_tfont *font, uint32_t ch)
{
    // A blank takes the spacing of the font asked for, while a glyph from a linked font brings
    // that font's own size and symbolspacing. printline chooses in the same way, so wrapping
    // measures the fonts that get drawn.
    zu_tfont *f = ch == 32 ? nullptr : choose(font, ch);
    if (f == nullptr) return font->spacesizex + font->symbolspacing;
    return (monospaced(f) ? f->charsizex : glyph(f, ch).sizex) + f->symbolspacing;
}

// The sum is in glyph pixels and includes the spacing after the last character. font and text must
// not be null here; the callers test that first.
template <typename C> int textsize(zu_tfont *font, const C *text)
{
    int size = 0;
    for (int i = 0; i < TEXTMAX && text[i] != 0; i++)
        size += advance(font, code(text[i]));
    return size;
}

// One point of the render queue per glyph pixel with alpha above 127.
void renderpoints(zu_tfont *f, int u, int cy, int sizex, float x, float y, int red, int green, int blue)
{
    // The shader is set once for all points of the glyph. Its alpha is fixed at 255, so the alpha
    // given to printline has no effect on this target.
    zu_render_shader(0, 0, 255, red, green, blue, 2);
    for (int j = 0; j < f->charsizey; j++)
        for (int i = 0; i < sizex; i++) {
            int a = 0, r = 0, g = 0, b = 0;
            zu_bitmap_getpixel(f->bitmap.get(), u + i, cy + j, &a, &r, &g, &b);
            if (a > 127) zu_render_point(x + (float)i, y + (float)j, ptr_tglobalfont.depth);
        }
}

// A textured quad of the glyph's texels; the italic offset moves its bottom
// edge.
void quad(zu_tfont *f, int u, int cy, int sizex, float x, float y, float italic, int alpha, int red, int green,
          int blue)
{
    const float w = zu_font_pixeltoscreenx(f, (float)sizex), h = f->screensizey, z = ptr_tglobalfont.depth;
    // Texture coordinates name the first and last texel, hence the - 1: a glyph at u 32 with sizex
    // 16 runs from 32 to 47, while the quad itself is a full 16 pixels wide.
    const float u0 = (float)u, u1 = (float)(u + sizex - 1), v0 = (float)cy, v1 = (float)(cy + f->charsizey - 1);
    zu_render_shader(0, f->material, alpha, red, green, blue, 25);
    zu_render_begin(0);
    // The corners go round the quad from the one at x, y, and each texture coordinate follows the
    // vertex it belongs to.
    zu_render_vertex(x, y, z, 255.0f, 255.0f, 255.0f);
    zu_render_mapchannel(u0, v0);
    zu_render_vertex(x + w, y, z, 255.0f, 255.0f, 255.0f);
    zu_render_mapchannel(u1, v0);
    zu_render_vertex(x + w + italic, y + h, z, 255.0f, 255.0f, 255.0f);
    zu_render_mapchannel(u1, v1);
    zu_render_vertex(x + italic, y + h, z, 255.0f, 255.0f, 255.0f);
    zu_render_mapchannel(u0, v1);
    zu_render_end();
}

template <typename C>
void printline(zu_tfont *font, const C *text, float posx, float posy, int alpha, int red, int green, int blue)
{
    if (font == nullptr || text == nullptr || text[0] == 0) return;
    const tglobalfont &g = ptr_tglobalfont;
    float x = posx, deltax = 0.0f, italic = g.italicoffset;
    int effect = 0;
    for (; *text != 0; text++) {
        uint32_t ch = code(*text);
        zu_tfont *f = ch == 32 ? nullptr : choose(font, ch);
        if (g.effecttableenable != 0) {
            // Cell n of the table styles character n of the text. Where there is no cell, the
            // values of the character before stay in force, so a short table's last cell colours
            // the rest of the text.
            auto *e = static_cast<tfonteffect *>(zu_xarray_getcell(g.effecttable, effect, 0));
            if (e != nullptr) {
                deltax = e->deltax;
                alpha = e->alpha;
                red = e->red;
                green = e->green;
                blue = e->blue;
                italic = e->italicoffset;
            }
        }
        // Blanks count too, as this comes before they are skipped. Wrapped printing calls
        // printline once per line, so there the count starts again at 0 with each line.
        effect++;
        if (f == nullptr) {
            x += zu_font_pixeltoscreenx(font, (float)(font->spacesizex + font->symbolspacing));
            continue;
        }
        // Glyph cells fill the bitmap row by row, nbcharx to a row, which must not be 0. With
        // nbcharx 16 and cells of 8 by 12, k = 35 is column 3 of row 2, so cx = 24 and cy = 24.
        uint32_t k = ch - (uint32_t)f->startchar;
        int cx = (int)(k % (uint32_t)f->nbcharx) * f->charsizex;
        int cy = (int)(k / (uint32_t)f->nbcharx) * f->charsizey;
        tfontchar e = glyph(f, ch);
        int u = cx + e.startx;
        // deltax is added to the vertical position; the step along the line does not use it.
        float y = posy + deltax;
        if (f->type == zu_font_type2dmonospaced || f->type == zu_font_type2dproportionnal) {
            // The target is null for the screen, the marker value zu_font_targetrenderpoint for
            // the render queue, or else a bitmap. The marker has to be ruled out before the
            // pointer is used as a bitmap.
            void *target = g.target;
            if (target == nullptr)
                zu_screen_drawbitmapblock(zu_ftoi(x), zu_ftoi(y), u, cy, e.sizex, f->charsizey, f->bitmap.get(),
                                          zu_bitmap_drawgouralpha, alpha, red, green, blue);
            else if (target == reinterpret_cast<void *>(zu_font_targetrenderpoint))
                renderpoints(f, u, cy, e.sizex, x, y, red, green, blue);
            else
                zu_bitmap_drawbitmapblock(static_cast<zu_tbitmap *>(target), zu_ftoi(x), zu_ftoi(y), u, cy, e.sizex,
                                          f->charsizey, f->bitmap.get(), zu_bitmap_drawgouralpha, alpha, red, green,
                                          blue);
        } else {
            quad(f, u, cy, e.sizex, x, y, italic, alpha, red, green, blue);
        }
        // A monospaced font steps by its screen cell width, however narrow the glyph's own sizex
        // is; a proportional one converts the glyph's width to screen units.
        if (monospaced(f))
            x += zu_font_pixeltoscreenx(f, (float)f->symbolspacing) + f->screensizex;
        else
            x += zu_font_pixeltoscreenx(f, (float)(e.sizex + f->symbolspacing));
    }
}

// Word wrap: a pass over the text that puts lines out to a sink, shared by
// printing and counting. Buffers hold the 512 characters read and a 0.
template <typename C, typename Sink> void wrap(zu_tfont *font, const C *text, int width, Sink &&putout)
{
    C line[TEXTMAX + 1], word[TEXTMAX + 1];
    int nline = 0, nword = 0;
    line[0] = word[0] = 0;
    auto append = [&]() {
        for (int j = 0; j < nword; j++)
            line[nline++] = word[j];
        line[nline] = 0;
        nword = 0;
        word[0] = 0;
    };
    auto take = [&]() {
        nline = 0;
        append();
    };
    // A word is stored together with the blank that ends it, so that blank counts when the fit is
    // tested. A separator is not stored in either buffer.
    const uint32_t separator = (uint32_t)font->separator;
    for (int i = 0; i < TEXTMAX; i++) {
        uint32_t ch = code(text[i]);
        // The end of the text is kept apart from the separator, so a separator of 0 matches
        // nothing.
        const bool isseparator = ch != 0 && ch == separator;
        if (ch != 0 && !isseparator) {
            word[nword++] = text[i];
            word[nword] = 0;
        }
        if (ch == 0 || ch == 32 || isseparator) {
            // The fit is tested only at a blank, a separator or the end, so a word is not split
            // here.
            bool fits = textsize(font, line) + textsize(font, word) <= width;
            if (fits && !isseparator) {
                append();
            } else {
                // On an empty line the word is put out even if it is too wide, since no later line
                // would offer more room. With no word either, a separator puts out an empty line,
                // so two in a row leave a blank line between.
                if (nline == 0) {
                    take();
                } else if (isseparator) {
                    if (fits)
                        append();
                    else
                        i--; // read the separator again with the word on a line of its own
                }
                putout(line, nline, isseparator);
                // If the word did not fit, it now starts the next line; if it has already gone
                // into the line, this just empties both buffers.
                take();
            }
        }
        if (ch == 0) break;
    }
    // After the end of the text no word is left over. Only when the loop stops at 512 characters
    // can one be pending, and it then joins the line without a fit test.
    append();
    if (nline > 0) putout(line, nline, true);
}

// Widths are in glyph pixels, like those from textsize. A width of 0 stands for 512 cells: with
// charsizex 16 the limit is 8192.
int wrapwidth(const zu_tfont *font, int width) { return width == 0 ? font->charsizex * 512 : width; }

template <typename C>
void printwrap(zu_tfont *font, const C *text, float posx, float posy, int alpha, int red, int green, int blue,
               int maxpixel, int align)
{
    if (font == nullptr || text == nullptr) return;
    const int remembered = font->spacesizex;
    const int width = wrapwidth(font, maxpixel);
    const float step = zu_font_pixeltoscreeny(font, (float)font->spacesizey);
    int n = 0;
    // left: the line ended at a separator or is the last one, which
    // justified text prints left aligned.
    auto putout = [&](C *line, int &nline, bool left) {
        // The blank that ended the last word is dropped before measuring, or it would shift
        // centred and right aligned lines and count among the blanks of a justified one.
        if (nline > 0 && code(line[nline - 1]) == 32) line[--nline] = 0;
        float y = posy + step * (float)n;
        // The line is counted before the test for an empty one, so a blank line still takes its
        // height of spacesizey.
        n++;
        if (nline == 0) return;
        int size = textsize(font, line);
        switch (align) {
        case zu_font_alignleft:
            printline(font, line, posx, y, alpha, red, green, blue);
            break;
        case zu_font_aligncenter:
            printline(font, line, posx - 0.5f * zu_font_pixeltoscreenx(font, (float)size), y, alpha, red, green, blue);
            break;
        case zu_font_alignright:
            printline(font, line, posx - zu_font_pixeltoscreenx(font, (float)size), y, alpha, red, green, blue);
            break;
        case zu_font_alignjustified: {
            int blanks = 0;
            for (int j = 0; j < nline; j++)
                blanks += code(line[j]) == 32;
            if (!left && blanks > 0) {
                int s = (width - size) / blanks;
                font->spacesizex = s > remembered ? s : remembered;
            }
            printline(font, line, posx, y, alpha, red, green, blue);
            // textsize reads this same field for blanks, so a stretched value left in place would
            // upset the wrapping of the lines that follow.
            font->spacesizex = remembered;
            break;
        }
        default:
            break;
        }
    };
    wrap(font, text, width, putout);
    font->spacesizex = remembered;
}

template <typename C> int wrapnbline(zu_tfont *font, const C *text, int maxsize)
{
    if (font == nullptr || text == nullptr) return 0;
    int n = 0;
    // Empty lines count as well, as they do in printwrap. With the same width and spacing, the
    // result times the line step is the height of the printed block.
    wrap(font, text, wrapwidth(font, maxsize), [&](C *, int &, bool) { n++; });
    return n;
}

} // namespace

void zu_font_strprint(zu_tfont *font, const char *text, float posx, float posy, int alpha, int red, int green, int blue)
{
    printline(font, text, posx, posy, alpha, red, green, blue);
}

int zu_font_strgettextsize(zu_tfont *font, const char *text)
{
    return font == nullptr || text == nullptr ? 0 : textsize(font, text);
}

void zu_font_strprintwrap(zu_tfont *font, const char *text, float posx, float posy, int alpha, int red, int green,
                          int blue, int maxpixel, int align)
{
    printwrap(font, text, posx, posy, alpha, red, green, blue, maxpixel, align);
}

int zu_font_strgetwrapnbline(zu_tfont *font, const char *text, int maxsize) { return wrapnbline(font, text, maxsize); }

// Each 16-bit unit is looked up by itself, so a character stored as two units counts as two codes.
void zu_font_unicodeprint(zu_tfont *font, const uint16_t *text, float posx, float posy, int alpha, int red, int green,
                          int blue)
{
    printline(font, text, posx, posy, alpha, red, green, blue);
}

int zu_font_unicodegettextsize(zu_tfont *font, const uint16_t *text)
{
    return font == nullptr || text == nullptr ? 0 : textsize(font, text);
}

void zu_font_unicodeprintwrap(zu_tfont *font, const uint16_t *text, float posx, float posy, int alpha, int red,
                              int green, int blue, int maxpixel, int align)
{
    printwrap(font, text, posx, posy, alpha, red, green, blue, maxpixel, align);
}

int zu_font_unicodegetwrapnbline(zu_tfont *font, const uint16_t *text, int maxsize)
{
    return wrapnbline(font, text, maxsize);
}
