// Makes the in-program pack: usage makefilebuffer <output .cpp>
// Draws the toolkit's skin pictures, its four fonts and the splash picture
// with our own code, packs them as "velkoran_filebuffer.dsk" and writes the
// pack's bytes, padded with zeros, as the definition of
// zu_velkoran_filebuffer. Nothing is read from outside, so every run gives
// the same bytes.
#include "zu_tool.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_velkoran.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drawing on 8-bit pictures ------------------------------------------------

struct canvas {
    zu_tbitmap *b;
    int w, h;
};

canvas newcanvas(const char *name, int w, int h)
{
    zu_tbitmap *b = zu_bitmap_create(name, w, h, 8);
    return {b, w, h};
}

void setcolor(canvas &c, int i, int a, int r, int g, int b)
{
    c.b->palette->entries[i] = {(uint8_t)a, (uint8_t)r, (uint8_t)g, (uint8_t)b};
}

void finishpalette(canvas &c) { zu_bitmap_updatepalette(c.b); }

void plot(canvas &c, int x, int y, int index)
{
    if (x >= 0 && y >= 0 && x < c.w && y < c.h) c.b->picture[y * c.w + x] = (uint8_t)index;
}

int pixel(const canvas &c, int x, int y) { return c.b->picture[y * c.w + x]; }

void fill(canvas &c, int x, int y, int w, int h, int index)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            plot(c, i, j, index);
}

void frame(canvas &c, int x, int y, int w, int h, int index)
{
    fill(c, x, y, w, 1, index);
    fill(c, x, y + h - 1, w, 1, index);
    fill(c, x, y, 1, h, index);
    fill(c, x + w - 1, y, 1, h, index);
}

void line(canvas &c, int x0, int y0, int x1, int y1, int index)
{
    int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y0 - y1 : y1 - y0;
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        plot(c, x0, y0, index);
        if (x0 == x1 && y0 == y1) return;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Pixels whose centre lies at a distance from (cx, cy) between inner and
// outer (in half pixels, so rings can be centred between pixels).
void ring(canvas &c, int cx2, int cy2, int inner2, int outer2, int index)
{
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2, d = dx * dx + dy * dy;
            if (d < outer2 * outer2 && d >= inner2 * inner2) plot(c, x, y, index);
        }
}

// A filled triangle by edge tests at pixel centres.
void triangle(canvas &c, int x0, int y0, int x1, int y1, int x2, int y2, int index)
{
    auto edge = [](int ax, int ay, int bx, int by, int px, int py) {
        return (int64_t)(bx - ax) * (py - ay) - (int64_t)(by - ay) * (px - ax);
    };
    int64_t area = edge(2 * x0, 2 * y0, 2 * x1, 2 * y1, 2 * x2, 2 * y2);
    if (area == 0) return;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            int px = 2 * x + 1, py = 2 * y + 1;
            int64_t a = edge(2 * x1, 2 * y1, 2 * x2, 2 * y2, px, py);
            int64_t b = edge(2 * x2, 2 * y2, 2 * x0, 2 * y0, px, py);
            int64_t d = edge(2 * x0, 2 * y0, 2 * x1, 2 * y1, px, py);
            bool in = area > 0 ? (a >= 0 && b >= 0 && d >= 0) : (a <= 0 && b <= 0 && d <= 0);
            if (in) plot(c, x, y, index);
        }
}

// Glyphs ---------------------------------------------------------------------

// Our own letter shapes for the codes 32 to 127: 5 x 7 pixels, rows
// separated by blanks, '#' inked. Lowercase g, p, q and y hang two rows
// below the line: their first five rows are the body, the last two the
// tail.
const char *const glyph5x7[96] = {
    "..... ..... ..... ..... ..... ..... .....", "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",
    ".#.#. .#.#. ..... ..... ..... ..... .....", ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    "..#.. .#### #.#.. .###. ..#.# ####. ..#..", "##... ##..# ...#. ..#.. .#... #..## ...##",
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#", "..#.. ..#.. .#... ..... ..... ..... .....",
    "...#. ..#.. .#... .#... .#... ..#.. ...#.", ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",
    "..... ..#.. #.#.# .###. #.#.# ..#.. .....", "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    "..... ..... ..... ..... .##.. ..#.. .#...", "..... ..... ..... ##### ..... ..... .....",
    "..... ..... ..... ..... ..... .##.. .##..", "..... ....# ...#. ..#.. .#... #.... .....",
    ".###. #...# #..## #.#.# ##..# #...# .###.", "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    ".###. #...# ....# ...#. ..#.. .#... #####", "##### ...#. ..#.. ...#. ....# #...# .###.",
    "...#. ..##. .#.#. #..#. ##### ...#. ...#.", "##### #.... ####. ....# ....# #...# .###.",
    "..##. .#... #.... ####. #...# #...# .###.", "##### ....# ...#. ..#.. .#... .#... .#...",
    ".###. #...# #...# .###. #...# #...# .###.", ".###. #...# #...# .#### ....# ...#. .##..",
    "..... .##.. .##.. ..... .##.. .##.. .....", "..... .##.. .##.. ..... .##.. ..#.. .#...",
    "...#. ..#.. .#... #.... .#... ..#.. ...#.", "..... ..... ##### ..... ##### ..... .....",
    ".#... ..#.. ...#. ....# ...#. ..#.. .#...", ".###. #...# ....# ...#. ..#.. ..... ..#..",
    ".###. #...# ....# .##.# #.#.# #.#.# .###.", ".###. #...# #...# ##### #...# #...# #...#",
    "####. #...# #...# ####. #...# #...# ####.", ".###. #...# #.... #.... #.... #...# .###.",
    "###.. #..#. #...# #...# #...# #..#. ###..", "##### #.... #.... ####. #.... #.... #####",
    "##### #.... #.... ####. #.... #.... #....", ".###. #...# #.... #.### #...# #...# .####",
    "#...# #...# #...# ##### #...# #...# #...#", ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",
    "..### ...#. ...#. ...#. ...#. #..#. .##..", "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    "#.... #.... #.... #.... #.... #.... #####", "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    "#...# #...# ##..# #.#.# #..## #...# #...#", ".###. #...# #...# #...# #...# #...# .###.",
    "####. #...# #...# ####. #.... #.... #....", ".###. #...# #...# #...# #.#.# #..#. .##.#",
    "####. #...# #...# ####. #.#.. #..#. #...#", ".#### #.... #.... .###. ....# ....# ####.",
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..", "#...# #...# #...# #...# #...# #...# .###.",
    "#...# #...# #...# #...# #...# .#.#. ..#..", "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",
    "#...# #...# .#.#. ..#.. .#.#. #...# #...#", "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    "##### ....# ...#. ..#.. .#... #.... #####", ".###. .#... .#... .#... .#... .#... .###.",
    "..... #.... .#... ..#.. ...#. ....# .....", ".###. ...#. ...#. ...#. ...#. ...#. .###.",
    "..#.. .#.#. #...# ..... ..... ..... .....", "..... ..... ..... ..... ..... ..... #####",
    ".#... ..#.. ...#. ..... ..... ..... .....", "..... ..... .###. ....# .#### #...# .####",
    "#.... #.... #.##. ##..# #...# #...# ####.", "..... ..... .###. #.... #.... #...# .###.",
    "....# ....# .##.# #..## #...# #...# .####", "..... ..... .###. #...# ##### #.... .###.",
    "..##. .#..# .#... ###.. .#... .#... .#...", ".#### #...# #...# #...# .#### ....# .###.",
    "#.... #.... #.##. ##..# #...# #...# #...#", "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",
    "...#. ..... ..##. ...#. ...#. #..#. .##..", "#.... #.... #..#. #.#.. ##... #.#.. #..#.",
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.", "..... ..... ##.#. #.#.# #.#.# #...# #...#",
    "..... ..... #.##. ##..# #...# #...# #...#", "..... ..... .###. #...# #...# #...# .###.",
    "####. #...# #...# #...# ####. #.... #....", ".#### #...# #...# #...# .#### ....# ....#",
    "..... ..... #.##. ##..# #.... #.... #....", "..... ..... .#### #.... .###. ....# ####.",
    ".#... .#... ###.. .#... .#... .#..# ..##.", "..... ..... #...# #...# #...# #..## .##.#",
    "..... ..... #...# #...# #...# .#.#. ..#..", "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    "..... ..... #...# .#.#. ..#.. .#.#. #...#", "#...# #...# #...# #...# .#### ....# .###.",
    "..... ..... ##### ...#. ..#.. .#... #####", "...## ..#.. ..#.. .#... ..#.. ..#.. ...##",
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..", "##... ..#.. ..#.. ...#. ..#.. ..#.. ##...",
    "..... ..... .#... #.#.# ...#. ..... .....", "##### #...# #...# #...# #...# #...# #####",
};

// The small face: 3 x 5 pixels for the codes 32 to 96 and 123 to 127;
// lowercase letters take their capitals' shapes.
const char *const glyph3x5[70] = {
    "... ... ... ... ...", ".#. .#. .#. ... .#.", "#.# #.# ... ... ...", "#.# ### #.# ### #.#", ".## #.. ### ..# ##.",
    "#.# ..# .#. #.. #.#", ".#. #.# .#. #.# .##", ".#. .#. ... ... ...", "..# .#. .#. .#. ..#", "#.. .#. .#. .#. #..",
    "... #.# .#. #.# ...", "... .#. ### .#. ...", "... ... ... .#. #..", "... ... ### ... ...", "... ... ... ... .#.",
    "..# ..# .#. #.. #..", "### #.# #.# #.# ###", ".#. ##. .#. .#. ###", "##. ..# .#. #.. ###", "##. ..# .#. ..# ##.",
    "#.# #.# ### ..# ..#", "### #.. ##. ..# ##.", ".## #.. ### #.# ###", "### ..# .#. .#. .#.", "### #.# ### #.# ###",
    "### #.# ### ..# ##.", "... .#. ... .#. ...", "... .#. ... .#. #..", "..# .#. #.. .#. ..#", "... ### ... ### ...",
    "#.. .#. ..# .#. #..", "##. ..# .#. ... .#.", "### #.# #.# #.. .##", ".#. #.# ### #.# #.#", "##. #.# ##. #.# ##.",
    ".## #.. #.. #.. .##", "##. #.# #.# #.# ##.", "### #.. ##. #.. ###", "### #.. ##. #.. #..", ".## #.. #.# #.# .##",
    "#.# #.# ### #.# #.#", "### .#. .#. .#. ###", "..# ..# ..# #.# .#.", "#.# #.# ##. #.# #.#", "#.. #.. #.. #.. ###",
    "#.# ### ### #.# #.#", "##. #.# #.# #.# #.#", ".#. #.# #.# #.# .#.", "##. #.# ##. #.. #..", ".#. #.# #.# ##. .##",
    "##. #.# ##. #.# #.#", ".## #.. .#. ..# ##.", "### .#. .#. .#. .#.", "#.# #.# #.# #.# ###", "#.# #.# #.# #.# .#.",
    "#.# #.# ### ### #.#", "#.# #.# .#. #.# #.#", "#.# #.# .#. .#. .#.", "### ..# .#. #.. ###", "##. #.. #.. #.. ##.",
    "#.. #.. .#. ..# ..#", ".## ..# ..# ..# .##", ".#. #.# ... ... ...", "... ... ... ... ###", "#.. .#. ... ... ...",
    ".## .#. #.. .#. .##", ".#. .#. .#. .#. .#.", "##. .#. ..# .#. ##.", "... .## ##. ... ...", "### ### ### ### ###",
};

// Whether glyph row y, column x of a code is inked in the 5 x 7 face,
// with the tails of g, p, q and y moved two rows down (rows 0 to 8).
bool ink5x7(int code, int x, int y)
{
    if (code < 32 || code > 127 || x < 0 || x > 4) return false;
    bool tail = code == 'g' || code == 'p' || code == 'q' || code == 'y';
    if (tail) y -= 2;
    if (y < 0 || y > 6) return false;
    return glyph5x7[code - 32][y * 6 + x] == '#';
}

bool ink3x5(int code, int x, int y)
{
    if (code >= 'a' && code <= 'z') code -= 32;
    int g = code >= 32 && code <= 96 ? code - 32 : code >= 123 && code <= 127 ? code - 123 + 65 : -1;
    if (g < 0 || x < 0 || x > 2 || y < 0 || y > 4) return false;
    return glyph3x5[g][y * 4 + x] == '#';
}

// Text in the 5 x 7 face, each glyph pixel a scale x scale block, 6 x
// scale apart; the width it takes.
int textwidth(const char *text, int scale) { return (int)strlen(text) * 6 * scale - scale; }

void text(canvas &c, int x, int y, const char *s, int index, int scale)
{
    for (; *s != 0; s++, x += 6 * scale)
        for (int gy = 0; gy < 9; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (ink5x7((unsigned char)*s, gx, gy)) fill(c, x + gx * scale, y + gy * scale, scale, scale, index);
}

// Text with a one-pixel outline drawn around every inked block.
void outlinedtext(canvas &c, int x, int y, const char *s, int index, int outline, int scale)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx != 0 || dy != 0) text(c, x + dx, y + dy, s, outline, scale);
    text(c, x, y, s, index, scale);
}

// Fonts ----------------------------------------------------------------------

// Font pictures: a grid of character cells for the codes 32 to 127 in code
// order, 16 cells per row and 6 rows, so the cell of code k is column
// (k - 32) mod 16, row (k - 32) div 16. Index 0 is transparent (alpha 0),
// index 1 inked white (alpha 255): the toolkit tints glyphs through alpha.
//   font_velkoranlow:          4 x 6 cells, the 3 x 5 face at (0, 0).
//   font_velkoranmonospaced:   8 x 12 cells, the 5 x 7 face at (1, 1),
//                              tails down to row 9.
//   font_velkoranproportional: 8 x 12 cells, the same face moved left so
//                              its first inked column is column 0.
//   font_velkoranbold:         8 x 12 cells, the 5 x 7 face at (1, 1) with
//                              every inked pixel doubled to its right.
enum { fontlow, fontmonospaced, fontproportional, fontbold };

canvas makefont(const char *name, int kind)
{
    int cw = kind == fontlow ? 4 : 8, ch = kind == fontlow ? 6 : 12;
    canvas c = newcanvas(name, 16 * cw, 6 * ch);
    setcolor(c, 0, 0, 0, 0, 0);
    setcolor(c, 1, 255, 255, 255, 255);
    for (int i = 2; i < 256; i++)
        setcolor(c, i, 255, 255, 255, 255);
    finishpalette(c);
    for (int code = 32; code < 128; code++) {
        int x0 = ((code - 32) % 16) * cw, y0 = ((code - 32) / 16) * ch;
        if (kind == fontlow) {
            for (int y = 0; y < 5; y++)
                for (int x = 0; x < 3; x++)
                    if (ink3x5(code, x, y)) plot(c, x0 + x, y0 + y, 1);
            continue;
        }
        int shift = 1;
        if (kind == fontproportional) {
            shift = 0;
            for (int x = 0; x < 5 && shift == 0; x++) {
                bool inked = false;
                for (int y = 0; y < 9; y++)
                    inked = inked || ink5x7(code, x, y);
                if (inked) shift = -x;
                if (inked) break;
            }
        }
        for (int y = 0; y < 9; y++)
            for (int x = 0; x < 5; x++)
                if (ink5x7(code, x, y)) {
                    plot(c, x0 + x + shift, y0 + y + 1, 1);
                    if (kind == fontbold) plot(c, x0 + x + shift + 1, y0 + y + 1, 1);
                }
    }
    return c;
}

// The skin's palette ---------------------------------------------------------

// Shared by the skin pieces: 0 transparent, 1 to 5 the toolkit's black,
// dark grey, mid grey, light grey and white, then four ramps of 48 steps
// (grey, blue, warm, green) and 16 shades of translucent black.
enum { clear = 0, black = 1, dark = 2, mid = 3, light = 4, white = 5 };
constexpr int rampsteps = 48;
int grey(int l) { return 16 + l; }
int blue(int l) { return 16 + rampsteps + l; }
int warm(int l) { return 16 + 2 * rampsteps + l; }
int green(int l) { return 16 + 3 * rampsteps + l; }
int shadow(int l) { return 16 + 4 * rampsteps + l; }

int mix(int a, int b, int t, int n) { return a + (b - a) * t / n; }

void skinpalette(canvas &c)
{
    setcolor(c, clear, 0, 0, 0, 0);
    setcolor(c, black, 255, 0, 0, 0);
    setcolor(c, dark, 255, 64, 64, 64);
    setcolor(c, mid, 255, 128, 128, 128);
    setcolor(c, light, 255, 192, 192, 192);
    setcolor(c, white, 255, 255, 255, 255);
    const int stops[4][2][3] = {{{24, 26, 30}, {236, 238, 242}},
                                {{10, 24, 70}, {150, 200, 255}},
                                {{90, 20, 10}, {255, 220, 110}},
                                {{8, 50, 20}, {170, 240, 150}}};
    for (int r = 0; r < 4; r++)
        for (int l = 0; l < rampsteps; l++)
            setcolor(c, 16 + r * rampsteps + l, 255, mix(stops[r][0][0], stops[r][1][0], l, rampsteps - 1),
                     mix(stops[r][0][1], stops[r][1][1], l, rampsteps - 1),
                     mix(stops[r][0][2], stops[r][1][2], l, rampsteps - 1));
    for (int l = 0; l < 16; l++)
        setcolor(c, shadow(l), 16 + l * 15, 0, 0, 0);
    finishpalette(c);
}

canvas skin(const char *name, int w, int h)
{
    canvas c = newcanvas(name, w, h);
    skinpalette(c);
    fill(c, 0, 0, w, h, clear);
    return c;
}

// A vertical ramp from step l0 at the top to l1 at the bottom.
void vramp(canvas &c, int x, int y, int w, int h, int (*ramp)(int), int l0, int l1)
{
    for (int j = 0; j < h; j++)
        fill(c, x, y + j, w, 1, ramp(h > 1 ? mix(l0, l1, j, h - 1) : l0));
}

void hramp(canvas &c, int x, int y, int w, int h, int (*ramp)(int), int l0, int l1)
{
    for (int i = 0; i < w; i++)
        fill(c, x + i, y, 1, h, ramp(w > 1 ? mix(l0, l1, i, w - 1) : l0));
}

// Two-pixel bevel: raised lights the top and left, sunken the others.
void bevel(canvas &c, int x, int y, int w, int h, bool raised)
{
    int outerlight = raised ? white : dark, innerlight = raised ? light : black;
    int outerdark = raised ? black : white, innerdark = raised ? dark : light;
    fill(c, x, y, w - 1, 1, outerlight);
    fill(c, x, y, 1, h - 1, outerlight);
    fill(c, x + 1, y + 1, w - 3, 1, innerlight);
    fill(c, x + 1, y + 1, 1, h - 3, innerlight);
    fill(c, x, y + h - 1, w, 1, outerdark);
    fill(c, x + w - 1, y, 1, h, outerdark);
    fill(c, x + 1, y + h - 2, w - 2, 1, innerdark);
    fill(c, x + w - 2, y + 1, 1, h - 2, innerdark);
}

void panel(canvas &c, int x, int y, int w, int h, bool raised)
{
    vramp(c, x, y, w, h, grey, raised ? 40 : 26, raised ? 30 : 34);
    bevel(c, x, y, w, h, raised);
}

// An arrow head pointing up (0), down (1), left (2) or right (3), centred
// in the box.
void arrow(canvas &c, int x, int y, int w, int h, int direction, int index)
{
    int cx = x + w / 2, cy = y + h / 2, r = (w < h ? w : h) / 4 + 1;
    switch (direction) {
    case 0:
        triangle(c, cx - r, cy + r / 2 + 1, cx + r, cy + r / 2 + 1, cx, cy - r + r / 2, index);
        break;
    case 1:
        triangle(c, cx - r, cy - r / 2, cx + r, cy - r / 2, cx, cy + r - r / 2 + 1, index);
        break;
    case 2:
        triangle(c, cx + r / 2 + 1, cy - r, cx + r / 2 + 1, cy + r, cx - r + r / 2, cy, index);
        break;
    default:
        triangle(c, cx - r / 2, cy - r, cx - r / 2, cy + r, cx + r - r / 2 + 1, cy, index);
        break;
    }
}

// The skin pieces ------------------------------------------------------------

canvas arrowbutton(const char *name, int direction)
{
    canvas c = skin(name, 16, 16);
    panel(c, 0, 0, 16, 16, true);
    arrow(c, 2, 2, 12, 12, direction, blue(6));
    return c;
}

canvas button(const char *name, bool raised)
{
    canvas c = skin(name, 24, 20);
    panel(c, 0, 0, 24, 20, raised);
    return c;
}

canvas checkbox()
{
    canvas c = skin("checkbox", 12, 12);
    fill(c, 0, 0, 12, 12, white);
    bevel(c, 0, 0, 12, 12, false);
    vramp(c, 2, 2, 8, 8, grey, 47, 42);
    return c;
}

// The colour dialog's client picture (shown at twice its size): a field of
// hues across and brightness down, a grey strip, and a panel for the
// scrollers on the right. Own palette: 16 hues x 14 levels, then greys.
canvas colorpck()
{
    canvas c = newcanvas("colorpck", 200, 120);
    auto hue = [](int h, int *r, int *g, int *b) {
        int seg = h / 64, f = h % 64 * 4; // six segments of 64 over 0..383
        int up = f, down = 255 - f;
        int table[6][3] = {{255, up, 0}, {down, 255, 0}, {0, 255, up}, {0, down, 255}, {up, 0, 255}, {255, 0, down}};
        *r = table[seg][0];
        *g = table[seg][1];
        *b = table[seg][2];
    };
    for (int h = 0; h < 16; h++)
        for (int l = 0; l < 14; l++) {
            int r, g, b;
            hue(h * 384 / 16, &r, &g, &b);
            // Top rows run from white to the pure hue, lower rows to black.
            int t = l < 5 ? l : 5, k = l < 5 ? 0 : l - 5;
            r = mix(255, r, t, 5) * (9 - k) / 9;
            g = mix(255, g, t, 5) * (9 - k) / 9;
            b = mix(255, b, t, 5) * (9 - k) / 9;
            setcolor(c, h * 14 + l, 255, r, g, b);
        }
    for (int i = 224; i < 256; i++)
        setcolor(c, i, 255, (i - 224) * 255 / 31, (i - 224) * 255 / 31, (i - 224) * 255 / 31);
    finishpalette(c);
    int g0 = 224;
    fill(c, 0, 0, 200, 120, g0 + 20);
    for (int y = 0; y < 98; y++)
        for (int x = 0; x < 96; x++)
            plot(c, 4 + x, 4 + y, (x / 6) * 14 + y / 7);
    for (int x = 0; x < 96; x++)
        fill(c, 4 + x, 104, 1, 12, g0 + x * 31 / 95);
    frame(c, 3, 3, 98, 100, g0);
    frame(c, 3, 103, 98, 14, g0);
    for (int y = 0; y < 120; y++)
        fill(c, 104, y, 96, 1, g0 + 18 + y * 6 / 119);
    frame(c, 104, 0, 96, 120, g0 + 10);
    return c;
}

// Mouse pointer: an arrow, black rim, white body, soft shadow.
canvas cursor()
{
    canvas c = skin("cursor", 16, 16);
    triangle(c, 1, 1, 1, 13, 9, 9, shadow(6));
    fill(c, 4, 10, 2, 5, shadow(6));
    fill(c, 5, 13, 3, 2, shadow(6));
    triangle(c, 0, 0, 0, 12, 8, 8, black);
    fill(c, 3, 9, 2, 5, black);
    fill(c, 4, 12, 3, 2, black);
    triangle(c, 1, 2, 1, 10, 6, 7, white);
    fill(c, 4, 10, 1, 3, white);
    return c;
}

canvas field(const char *name, int w, int h)
{
    canvas c = skin(name, w, h);
    fill(c, 0, 0, w, h, white);
    bevel(c, 0, 0, w, h, false);
    fill(c, 2, 2, w - 4, h - 4, grey(46));
    return c;
}

canvas droplist()
{
    canvas c = field("droplist", 96, 16);
    panel(c, 80, 2, 14, 12, true);
    arrow(c, 81, 3, 12, 10, 1, blue(4));
    return c;
}

canvas spinner()
{
    canvas c = field("spinner", 48, 16);
    panel(c, 34, 2, 12, 6, true);
    panel(c, 34, 8, 12, 6, true);
    triangle(c, 37, 6, 43, 6, 40, 3, blue(4));
    triangle(c, 37, 10, 43, 10, 40, 13, blue(4));
    return c;
}

canvas scrollercursor(const char *name, int w, int h)
{
    canvas c = skin(name, w, h);
    vramp(c, 0, 0, w, h, blue, 34, 14);
    bevel(c, 0, 0, w, h, true);
    // Grip lines across the middle.
    if (w > h) {
        for (int i = -2; i <= 2; i += 2)
            fill(c, w / 2 + i, 4, 1, h - 8, blue(40));
    } else {
        for (int i = -2; i <= 2; i += 2)
            fill(c, 4, h / 2 + i, w - 8, 1, blue(40));
    }
    return c;
}

// Scroller bodies: arrow buttons at both ends and a groove over which the
// cursor runs (cursor offsets 52 to 102 from the body's start).
canvas scroller(const char *name, bool horizontal)
{
    int w = horizontal ? 168 : 22, h = horizontal ? 22 : 168;
    canvas c = skin(name, w, h);
    panel(c, 0, 0, w, h, true);
    if (horizontal) {
        panel(c, 3, 3, 18, 16, true);
        panel(c, 147, 3, 18, 16, true);
        arrow(c, 3, 3, 18, 16, 2, blue(4));
        arrow(c, 147, 3, 18, 16, 3, blue(4));
        vramp(c, 48, 6, 74, 10, grey, 14, 24);
        bevel(c, 48, 6, 74, 10, false);
        for (int x = 52; x <= 118; x += 6)
            fill(c, x, 18, 1, 2, dark);
    } else {
        panel(c, 3, 3, 16, 18, true);
        panel(c, 3, 147, 16, 18, true);
        arrow(c, 3, 3, 16, 18, 0, blue(4));
        arrow(c, 3, 147, 16, 18, 1, blue(4));
        hramp(c, 6, 48, 10, 74, grey, 14, 24);
        bevel(c, 6, 48, 10, 74, false);
        for (int y = 52; y <= 118; y += 6)
            fill(c, 18, y, 2, 1, dark);
    }
    return c;
}

// Icon sheet: 24 x 24 icons, 20 per row, 4 rows. Icons 0 to 31 are drawn;
// the rest stay empty slots.
void icon(canvas &c, int id, int x, int y)
{
    int ink = black, hi = white;
    int r = blue(10), o = warm(30), g = green(24), b = blue(30);
    auto box = [&](int bx, int by, int w, int h, int colour) {
        fill(c, x + bx, y + by, w, h, colour);
        frame(c, x + bx, y + by, w, h, ink);
    };
    auto ln = [&](int x0, int y0, int x1, int y1, int colour) { line(c, x + x0, y + y0, x + x1, y + y1, colour); };
    auto tri = [&](int x0, int y0, int x1, int y1, int x2, int y2, int colour) {
        triangle(c, x + x0, y + y0, x + x1, y + y1, x + x2, y + y2, colour);
    };
    auto rg = [&](int cx, int cy, int inner, int outer, int colour) {
        ring(c, 2 * x + cx, 2 * y + cy, inner, outer, colour);
    };
    switch (id) {
    case 0: // pointer
        tri(6, 3, 6, 19, 17, 13, ink);
        tri(7, 6, 7, 16, 14, 12, hi);
        break;
    case 1: // move
        box(10, 4, 4, 16, b);
        box(4, 10, 16, 4, b);
        tri(12, 0, 7, 5, 17, 5, ink);
        tri(12, 24, 7, 19, 17, 19, ink);
        tri(0, 12, 5, 7, 5, 17, ink);
        tri(24, 12, 19, 7, 19, 17, ink);
        break;
    case 2: // rotate
        rg(24, 24, 10, 16, b);
        tri(15, 2, 22, 6, 15, 10, ink);
        break;
    case 3: // scale
        box(3, 9, 12, 12, g);
        box(9, 3, 12, 12, b);
        break;
    case 4: // select
        for (int i = 3; i < 21; i += 3) {
            fill(c, x + i, y + 3, 2, 1, ink);
            fill(c, x + i, y + 20, 2, 1, ink);
            fill(c, x + 3, y + i, 1, 2, ink);
            fill(c, x + 20, y + i, 1, 2, ink);
        }
        break;
    case 5: // pencil
        for (int i = 0; i < 3; i++)
            ln(6 + i, 20 - i + 2, 19 + i, 7 - i + 2, o);
        tri(3, 21, 7, 18, 6, 22, ink);
        break;
    case 6: // eraser
        box(4, 8, 16, 9, hi);
        box(4, 8, 7, 9, r);
        break;
    case 7: // fill
        tri(12, 3, 5, 14, 19, 14, b);
        rg(24, 28, 0, 14, b);
        break;
    case 8: // line
        for (int i = 0; i < 2; i++)
            ln(4 + i, 19, 19 + i, 4, ink);
        break;
    case 9: // rectangle
        box(4, 6, 16, 12, o);
        break;
    case 10: // ellipse
        rg(24, 24, 0, 17, g);
        rg(24, 24, 15, 17, ink);
        break;
    case 11: // text
        text(c, x + 5, y + 3, "A", ink, 2);
        break;
    case 12: // zoom
        rg(20, 20, 8, 13, ink);
        for (int i = 0; i < 3; i++)
            ln(14 + i, 16, 20 + i, 22, ink);
        break;
    case 13: // grid
        for (int i = 4; i <= 20; i += 4) {
            fill(c, x + i, y + 4, 1, 17, mid);
            fill(c, x + 4, y + i, 17, 1, mid);
        }
        break;
    case 14: // camera
        box(3, 8, 18, 12, dark);
        box(8, 5, 7, 4, dark);
        rg(24, 28, 0, 9, b);
        break;
    case 15: // light
        for (int i = 0; i < 8; i++) {
            static const int dx[8] = {0, 7, 10, 7, 0, -7, -10, -7}, dy[8] = {-10, -7, 0, 7, 10, 7, 0, -7};
            ln(12, 12, 12 + dx[i], 12 + dy[i], o);
        }
        rg(24, 24, 0, 11, warm(44));
        break;
    case 16: // folder
    case 19: // open folder
        box(3, 5, 8, 4, o);
        box(3, 8, 18, 12, warm(40));
        if (id == 19) tri(5, 20, 9, 12, 24, 12, warm(46));
        break;
    case 17: // document
        box(5, 3, 14, 18, hi);
        for (int i = 7; i < 18; i += 3)
            fill(c, x + 8, y + i, 8, 1, mid);
        break;
    case 18: // save
        box(4, 4, 16, 16, r);
        box(7, 4, 10, 6, hi);
        box(7, 13, 10, 7, light);
        break;
    case 20: // undo
    case 21: // redo
        rg(24, 28, 8, 13, b);
        fill(c, x, y + 14, 24, 10, clear);
        if (id == 20)
            tri(1, 14, 9, 14, 5, 20, ink);
        else
            tri(15, 14, 23, 14, 19, 20, ink);
        break;
    case 22: // cut
        ln(6, 4, 16, 16, ink);
        ln(17, 4, 7, 16, ink);
        rg(12, 38, 3, 6, ink);
        rg(36, 38, 3, 6, ink);
        break;
    case 23: // copy
        box(4, 4, 11, 13, hi);
        box(9, 8, 11, 13, hi);
        break;
    case 24: // paste
        box(5, 5, 14, 16, warm(36));
        box(9, 3, 6, 4, mid);
        box(9, 9, 8, 10, hi);
        break;
    case 25: // delete
        for (int i = 0; i < 3; i++) {
            ln(5 + i, 5, 17 + i, 18, warm(8));
            ln(17 + i, 5, 5 + i, 18, warm(8));
        }
        break;
    case 26: // plus
    case 27: // minus
        box(4, 10, 16, 4, g);
        if (id == 26) box(10, 4, 4, 16, g);
        break;
    case 28: // play
        tri(7, 4, 7, 20, 19, 12, g);
        break;
    case 29: // stop
        box(6, 6, 12, 12, warm(10));
        break;
    case 30: // pause
        box(6, 5, 4, 14, b);
        box(14, 5, 4, 14, b);
        break;
    default: // information
        rg(24, 24, 0, 19, b);
        text(c, x + 10, y + 5, "i", hi, 1);
        break;
    }
}

canvas icons()
{
    canvas c = skin("icons", 480, 96);
    for (int id = 0; id < 32; id++) {
        canvas cell = skin("cell", 24, 24);
        icon(cell, id, 0, 0);
        for (int y = 0; y < 24; y++)
            for (int x = 0; x < 24; x++)
                plot(c, (id % 20) * 24 + x, (id / 20) * 24 + y, pixel(cell, x, y));
        zu_bitmap_free(cell.b);
    }
    return c;
}

canvas logo()
{
    canvas c = skin("logovelkoran", 256, 62);
    vramp(c, 0, 0, 256, 62, blue, 2, 16);
    for (int y = 0; y < 62; y += 4)
        fill(c, 0, y, 256, 1, blue(0));
    bevel(c, 0, 0, 256, 62, true);
    const char *name = "VELKORAN";
    int x = (256 - textwidth(name, 4)) / 2;
    // Drop shadow, rim, then the letters lit from the top.
    text(c, x + 2, 8 + 2, name, black, 4);
    outlinedtext(c, x, 8, name, warm(40), warm(4), 4);
    for (int y = 8; y < 8 + 28; y++)
        for (int i = x; i < x + textwidth(name, 4); i++)
            if (pixel(c, i, y) == warm(40)) plot(c, i, y, warm(47 - (y - 8) * 30 / 27));
    text(c, 256 - textwidth("ZU", 2) - 8, 62 - 20, "ZU", white, 2);
    return c;
}

canvas progressbar()
{
    canvas c = skin("progressbar", 3, 16);
    vramp(c, 0, 0, 3, 16, blue, 44, 10);
    fill(c, 0, 0, 1, 16, blue(4));
    fill(c, 2, 0, 1, 16, blue(4));
    return c;
}

// Slider knob, drawn with its transparent corners left out.
canvas slider()
{
    canvas c = skin("slider", 9, 16);
    vramp(c, 0, 0, 9, 11, blue, 36, 18);
    triangle(c, 0, 11, 9, 11, 4, 16, blue(18));
    fill(c, 0, 0, 9, 1, white);
    fill(c, 0, 0, 1, 11, white);
    fill(c, 8, 0, 1, 11, black);
    line(c, 0, 11, 4, 15, white);
    line(c, 8, 11, 4, 15, black);
    return c;
}

canvas strip(const char *name, int w, int h, int (*ramp)(int), int l0, int l1)
{
    canvas c = skin(name, w, h);
    vramp(c, 0, 0, w, h, ramp, l0, l1);
    return c;
}

canvas winbackground()
{
    canvas c = skin("winbackground", 64, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            plot(c, x, y, grey(40 + (x + y) * 4 / 127));
    return c;
}

// Window header: left half the system button, right half the close button,
// the middle column the strip drawn along the title bar.
canvas winbutton()
{
    canvas c = skin("winbutton", 48, 18);
    vramp(c, 0, 0, 48, 18, blue, 30, 8);
    fill(c, 0, 0, 48, 1, blue(42));
    fill(c, 0, 17, 48, 1, black);
    panel(c, 3, 3, 14, 12, true);
    ring(c, 20, 18, 3, 7, blue(8));
    panel(c, 31, 3, 14, 12, true);
    for (int i = 0; i < 2; i++) {
        line(c, 34 + i, 6, 40 + i, 11, warm(6));
        line(c, 40 + i, 6, 34 + i, 11, warm(6));
    }
    return c;
}

canvas border(const char *name, int w, int h, bool horizontal)
{
    canvas c = skin(name, w, h);
    if (horizontal)
        vramp(c, 0, 0, w, h, blue, 24, 4);
    else
        hramp(c, 0, 0, w, h, blue, 24, 8);
    return c;
}

// Splash picture -------------------------------------------------------------

// 320 x 240 in its own palette: 0 to 159 a sky from night blue through
// violet to orange, 160 to 191 the cyan of the ground grid, 192 to 223 a
// white ramp for the title, 224 to 255 the dark of outlines and ground.
canvas splashscreen()
{
    canvas c = newcanvas("splashscreen", 320, 240);
    const int stops[5][4] = {
        {0, 6, 8, 28}, {60, 36, 26, 88}, {110, 130, 54, 138}, {140, 236, 112, 80}, {159, 255, 214, 124}};
    for (int s = 0; s < 4; s++)
        for (int i = stops[s][0]; i <= stops[s + 1][0]; i++) {
            int n = stops[s + 1][0] - stops[s][0], t = i - stops[s][0];
            setcolor(c, i, 255, mix(stops[s][1], stops[s + 1][1], t, n), mix(stops[s][2], stops[s + 1][2], t, n),
                     mix(stops[s][3], stops[s + 1][3], t, n));
        }
    for (int i = 0; i < 32; i++) {
        setcolor(c, 160 + i, 255, mix(20, 150, i, 31), mix(50, 250, i, 31), mix(90, 255, i, 31));
        setcolor(c, 192 + i, 255, mix(70, 255, i, 31), mix(70, 255, i, 31), mix(100, 255, i, 31));
        setcolor(c, 224 + i, 255, mix(2, 30, i, 31), mix(2, 14, i, 31), mix(8, 44, i, 31));
    }
    finishpalette(c);
    const int horizon = 150;
    // Sky, dithered between neighbouring steps with a 4 x 4 order.
    static const int order[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < horizon; y++)
        for (int x = 0; x < 320; x++) {
            int v = y * 16 * 150 / horizon; // sixteenths of a step
            int glow = 0, dx = x - 160, dy = y - horizon;
            int d2 = dx * dx + dy * dy * 4;
            if (d2 < 120 * 120) glow = (120 * 120 - d2) * 16 / (120 * 120) * 9;
            v += glow;
            int step = v / 16 + (v % 16 > order[y & 3][x & 3] ? 1 : 0);
            plot(c, x, y, step > 140 ? 140 : step);
        }
    // Stars in the upper sky from a fixed sequence.
    uint32_t seed = 0x5EED1234u;
    for (int i = 0; i < 90; i++) {
        seed = seed * 1664525u + 1013904223u;
        int x = (int)(seed >> 8) % 320;
        seed = seed * 1664525u + 1013904223u;
        int y = (int)(seed >> 8) % 90;
        plot(c, x, y, 192 + (int)(seed >> 27));
    }
    // The sun sitting on the horizon, cut by bands that widen downwards.
    for (int y = horizon - 56; y < horizon; y++)
        for (int x = 104; x < 216; x++) {
            int dx = x - 160, dy = y - horizon;
            if (dx * dx + dy * dy >= 56 * 56) continue;
            int band = horizon - y;
            if (band < 28 && band % 7 < (28 - band) / 7 + 1) continue;
            plot(c, x, y, 159 - (horizon - y) * 20 / 56);
        }
    // Ground: dark with a grid running to the vanishing point.
    for (int y = horizon; y < 240; y++)
        fill(c, 0, y, 320, 1, 224 + (y - horizon) * 10 / 90);
    for (int k = 1; k < 12; k++) {
        int y = horizon + k * k * 90 / 121;
        fill(c, 0, y, 320, 1, 160 + k * 2);
    }
    for (int k = -12; k <= 12; k++)
        line(c, 160 + k * 4, horizon, 160 + k * 60, 239, 170 + (k < 0 ? -k : k) / 2);
    fill(c, 0, horizon, 320, 1, 191);
    // Title and subtitle.
    const char *title = "VELKORAN ZU";
    int tx = (320 - textwidth(title, 3)) / 2;
    text(c, tx + 3, 168 + 3, title, 224, 3);
    outlinedtext(c, tx, 168, title, 223, 226, 3);
    for (int y = 168; y < 168 + 21; y++)
        for (int x = tx; x < tx + textwidth(title, 3); x++)
            if (pixel(c, x, y) == 223) plot(c, x, y, 223 - (y - 168) * 18 / 20);
    const char *sub = "3D GAME ENGINE";
    outlinedtext(c, (320 - textwidth(sub, 1)) / 2, 200, sub, 185, 224, 1);
    return c;
}

// The pack -------------------------------------------------------------------

struct picture {
    const char *name;
    canvas c;
};

std::vector<picture> drawall()
{
    return {
        {"button.vkp", button("button", true)},
        {"buttondown.vkp", arrowbutton("buttondown", 1)},
        {"buttonleft.vkp", arrowbutton("buttonleft", 2)},
        {"buttonright.vkp", arrowbutton("buttonright", 3)},
        {"buttonup.vkp", arrowbutton("buttonup", 0)},
        {"checkbox.vkp", checkbox()},
        {"colorpck.vkp", colorpck()},
        {"cursor.vkp", cursor()},
        {"droplist.vkp", droplist()},
        {"font_velkoranbold.vkp", makefont("font_velkoranbold", fontbold)},
        {"font_velkoranlow.vkp", makefont("font_velkoranlow", fontlow)},
        {"font_velkoranmonospaced.vkp", makefont("font_velkoranmonospaced", fontmonospaced)},
        {"font_velkoranproportional.vkp", makefont("font_velkoranproportional", fontproportional)},
        {"hcursor.vkp", scrollercursor("hcursor", 16, 18)},
        {"hscroller.vkp", scroller("hscroller", true)},
        {"icons.vkp", icons()},
        {"logovelkoran.vkp", logo()},
        {"mainmenu.vkp", strip("mainmenu", 8, 16, grey, 44, 30)},
        {"progressbar.vkp", progressbar()},
        {"slider.vkp", slider()},
        {"spinner.vkp", spinner()},
        {"splashscreen.vkp", splashscreen()},
        {"submenuselect.vkp", strip("submenuselect", 160, 14, blue, 30, 12)},
        {"togglebutton.vkp", button("togglebutton", false)},
        {"vcursor.vkp", scrollercursor("vcursor", 18, 16)},
        {"vscroller.vkp", scroller("vscroller", false)},
        {"winbackground.vkp", winbackground()},
        {"winborderbottom.vkp", border("winborderbottom", 16, 4, true)},
        {"winborderleft.vkp", border("winborderleft", 4, 1, false)},
        {"winborderright.vkp", border("winborderright", 4, 1, false)},
        {"winbutton.vkp", winbutton()},
    };
}

const char *const packname = "velkoran_filebuffer.dsk";

// Each picture is saved to a memory file of its name and packed from
// there, so the build touches no disk but the output.
bool makepack(std::vector<uint8_t> *bytes)
{
    std::vector<picture> pictures = drawall();
    for (picture &p : pictures) {
        zu_filememory_directcreate(p.name);
        zu_bitmap_save(p.c.b, p.name);
        zu_bitmap_free(p.c.b);
    }
    zu_filememory_directcreate(packname);
    zu_filevirtual_createopen(packname);
    bool ok = true;
    // The toolkit reads its skin and fonts from the folder "winbox/"; the
    // kernel reads the splash picture by its bare name.
    for (const picture &p : pictures) {
        std::string inpack = strcmp(p.name, "splashscreen.vkp") == 0 ? p.name : std::string("winbox/") + p.name;
        ok = zu_filevirtual_createaddfile(p.name, inpack.c_str()) == 0 && ok;
    }
    zu_filevirtual_createclose();
    void *data = nullptr;
    int size = 0;
    zu_filememory_getbuffer(packname, &data, &size);
    if (data != nullptr && size > 0) bytes->assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    for (const picture &p : pictures)
        zu_filememory_uninstall(p.name);
    zu_filememory_uninstall(packname);
    return ok && !bytes->empty();
}

int makefilebuffer(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: makefilebuffer <output.cpp>\n", stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!makepack(&bytes)) {
        fputs("makefilebuffer: the in-program pack could not be built\n", stderr);
        return 1;
    }
    if (bytes.size() > (size_t)ZU_VELKORAN_FILEBUFFERSIZE) {
        fprintf(stderr, "makefilebuffer: the in-program pack takes %zu bytes, more than the %d the program holds\n",
                bytes.size(), ZU_VELKORAN_FILEBUFFERSIZE);
        return 1;
    }
    size_t used = bytes.size();
    bytes.resize(ZU_VELKORAN_FILEBUFFERSIZE, 0);
    FILE *out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "// Made by makefilebuffer: the in-program pack (%zu bytes used, the rest zeros).\n"
            "#include \"zu_velkoran.h\"\n\nalignas(4) extern const uint8_t "
            "zu_velkoran_filebuffer[ZU_VELKORAN_FILEBUFFERSIZE] = {\n",
            used);
    std::string row;
    for (size_t i = 0; i < bytes.size(); i++) {
        row += std::to_string(bytes[i]);
        row += ',';
        if (row.size() >= 110 || i + 1 == bytes.size()) {
            fputs(row.c_str(), out);
            fputc('\n', out);
            row.clear();
        }
    }
    fputs("};\n", out);
    return fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makefilebuffer); }
