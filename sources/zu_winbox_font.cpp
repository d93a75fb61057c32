// Velkoran Zu window toolkit: the font table, printing on the screen
// (plain, syntax-coloured, styled, password) and the two line editors.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"

#include <cstring>

// Font table --------------------------------------------------------------

namespace {

// Proportional advance: the rightmost column with a non-clear pixel plus 3,
// capped at the cell; an empty cell is a whole cell wide. Pixels past the
// sheet's edge count as clear.
void measurefont(twinboxfont *f)
{
    // Glyphs lie in rows of perrow cells, starting with character 32. On a sheet 128 pixels wide
    // with 8-pixel cells perrow is 16, so 'A' (65, glyph 33) is at column 1, row 2. Both callers
    // refuse a cell wider than the sheet, which keeps perrow at 1 or more and the divisions valid.
    int perrow = f->bitmap->sizex / f->sizex;
    // Widths are stored in a byte, hence the limit of 255 even for wider cells.
    int cap = f->sizex < 255 ? f->sizex : 255;
    for (int g = 0; g < 96; g++) {
        int cx = g % perrow * f->sizex, cy = g / perrow * f->sizey, w = cap;
        // Columns are tried from the right and the first lit one decides. In an 8-pixel cell, a
        // last lit column of 4 gives 7, while 6 would give 9 and is capped to 8.
        for (int x = f->sizex - 1; x >= 0 && w == cap; x--) {
            bool lit = false;
            for (int y = 0; y < f->sizey && !lit; y++) {
                if (cx + x >= f->bitmap->sizex || cy + y >= f->bitmap->sizey) continue;
                int a = 0, r, gr, b;
                zu_bitmap_getpixel(f->bitmap, cx + x, cy + y, &a, &r, &gr, &b);
                // Only the alpha decides, so a black pixel that is not clear counts as lit.
                lit = a != 0;
            }
            if (lit) {
                w = x + 3 < cap ? x + 3 : cap;
                break;
            }
        }
        // The width table is indexed by character code, not by glyph number.
        f->width[32 + g] = (uint8_t)w;
    }
}

// Folds each code without a glyph onto '.', so the result minus 32 is a valid glyph number from 0
// to 95. Callers pass text as signed char: byte 0xE9 arrives as -23 and becomes '.' too.
int mapchar(int c) { return c >= 32 && c <= 127 ? c : '.'; }

} // namespace

// Takes ownership of the bitmap: a refused one is freed here, an accepted one belongs to the table
// until it is replaced or the table is freed. Returns the new font's index, or -1.
int zu_winbox_insertfont(zu_tbitmap *ptr_tbitmap, int sizex, int sizey, int type)
{
    if (ptr_tbitmap == nullptr) return -1;
    // A cell that does not fit the sheet would leave no glyph to address.
    if (sizex < 1 || sizey < 1 || sizex > ptr_tbitmap->sizex || sizey > ptr_tbitmap->sizey) {
        zu_bitmap_free(ptr_tbitmap);
        return -1;
    }
    // Unpacking comes before the depth test and before measurefont reads any pixel.
    zu_bitmap_decrunch(ptr_tbitmap);
    if (ptr_tbitmap->bitpixel != 8) zu_bitmap_convert8(ptr_tbitmap);
    // The result goes to a local first, so a failed growth leaves the old table in use. A
    // successful one may move the table: pointers from zu_winbox_getfont must not be kept across
    // an insert.
    auto *table = static_cast<twinboxfont *>(
        zu_mem_realloc(ptr_twinbox.ptrfont, (int)sizeof(twinboxfont) * (ptr_twinbox.nbfont + 1)));
    if (table == nullptr) {
        zu_bitmap_free(ptr_tbitmap);
        return -1;
    }
    ptr_twinbox.ptrfont = table;
    twinboxfont *f = &table[ptr_twinbox.nbfont];
    // The grown entry holds leftover bytes. Clearing it also sets the widths outside 32 to 127,
    // which nothing below fills, to 0.
    memset(f, 0, sizeof *f);
    f->bitmap = ptr_tbitmap;
    f->sizex = sizex;
    f->sizey = sizey;
    f->type = type;
    // measurefont reads the bitmap and the cell size from the entry, so these have to be set
    // before this point.
    if (type == zu_winboxfont_typeproportional)
        measurefont(f);
    else
        // Fixed fonts, and types the toolkit does not know, advance by the cell.
        memset(f->width + 32, sizex < 255 ? sizex : 255, 96);
    return ptr_twinbox.nbfont++;
}

// The bitmaps go first, as they are reached through the table. Resetting pointer and count makes
// every old index invalid and lets the next insert start again at 0.
void zu_winbox_freefont(void)
{
    for (int i = 0; i < ptr_twinbox.nbfont; i++)
        zu_bitmap_free(ptr_twinbox.ptrfont[i].bitmap);
    zu_mem_dealloc(ptr_twinbox.ptrfont);
    ptr_twinbox.ptrfont = nullptr;
    ptr_twinbox.nbfont = 0;
}

// The range check the other functions rely on: any int may be passed, and null means no such font.
// The pointer leads into the table itself.
const twinboxfont *zu_winbox_getfont(int font)
{
    return font >= 0 && font < ptr_twinbox.nbfont ? &ptr_twinbox.ptrfont[font] : nullptr;
}

// An unknown font gives 0, so a caller that divides by the size has to test it first.
int zu_winbox_getfontsizex(int font)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    return f == nullptr ? 0 : f->sizex;
}

int zu_winbox_getfontsizey(int font)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    return f == nullptr ? 0 : f->sizey;
}

int zu_winbox_getfonttype(int index)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    return f == nullptr ? 0 : f->type;
}

int zu_winbox_getfontcellsize(int index, int symbolindex)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    return f == nullptr ? 0 : f->width[mapchar(symbolindex)];
}

// Adds the advances that printing uses, so the result is how far the pen moves and not how far the
// last glyph's pixels reach.
int zu_winbox_getfonttextsize(int index, const char *text)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    if (f == nullptr || text == nullptr) return 0;
    int size = 0;
    for (int i = 0; i < 512 && text[i] != 0; i++)
        size += f->width[mapchar((signed char)text[i])];
    return size;
}

// Swaps the sheet under an existing index, so callers keep their font number. The type must equal
// the one given at insert. The new bitmap is owned from here on, even when refused.
void zu_winbox_replacefont(zu_tbitmap *ptr_tbitmap, int sizex, int sizey, int font, int type)
{
    if (ptr_tbitmap == nullptr) return;
    twinboxfont *f = font >= 0 && font < ptr_twinbox.nbfont ? &ptr_twinbox.ptrfont[font] : nullptr;
    // A cell that does not fit the new sheet is refused like one at insert.
    if (f == nullptr || f->type != type || sizex < 1 || sizey < 1 || sizex > ptr_tbitmap->sizex ||
        sizey > ptr_tbitmap->sizey) {
        zu_bitmap_free(ptr_tbitmap);
        return;
    }
    zu_bitmap_decrunch(ptr_tbitmap);
    if (ptr_tbitmap->bitpixel != 8) zu_bitmap_convert8(ptr_tbitmap);
    // The old sheet is freed only after all checks have passed, so a refusal leaves the font as it
    // was.
    zu_bitmap_free(f->bitmap);
    f->bitmap = ptr_tbitmap;
    f->sizex = sizex;
    f->sizey = sizey;
    if (type == zu_winboxfont_typeproportional) measurefont(f);
}

// Fonts are known by their bitmap's name, compared without regard to case. With duplicate names
// the lowest index wins.
int zu_winbox_getnamedfont(const char *name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < ptr_twinbox.nbfont; i++)
        if (zu_str_cmpcase(ptr_twinbox.ptrfont[i].bitmap->name, name) == 0) return i;
    return -1;
}

// Hands out the bitmap's own name, not a copy: it is valid only while that bitmap stays in the
// table.
char *zu_winbox_getfontname(int index)
{
    const twinboxfont *f = zu_winbox_getfont(index);
    return f == nullptr ? nullptr : f->bitmap->name;
}

// Printing -----------------------------------------------------------------

namespace {

// Spreads a 5-6-5 colour over three bytes, leaving the low bits at 0: 0xF800 gives 248, 0, 0 and
// 0xFFFF gives 248, 252, 248.
void factors(int c, int *r, int *g, int *b)
{
    *r = (c >> 8) & 0xF8;
    *g = (c >> 3) & 0xFC;
    *b = (c << 3) & 0xF8;
}

void glyph(const twinboxfont *f, int code, int x, int y, int r, int g, int b)
{
    // The cell layout has to be the same as in measurefont, or a glyph would be drawn with another
    // one's width.
    int perrow = f->bitmap->sizex / f->sizex;
    int i = mapchar(code) - 32;
    zu_screen_drawbitmapblock(x, y, i % perrow * f->sizex, i / perrow * f->sizey, f->sizex, f->sizey, f->bitmap,
                              zu_bitmap_drawgouralpha, 255, r, g, b);
}

// These states double as colour arguments. Packed colours are not negative, so -1 to -4 can ask
// for syntax colouring that starts in the given state.
enum { normal = -1, comment = -2, dquote = -3, squote = -4 };

// One step of the syntax state machine: the colour of character i and the
// state after it. Only quotes and comment marks change the state.
int syntaxstep(const char *text, int i, int *state)
{
    char c = text[i];
    switch (*state) {
    case comment:
        // The test on i matters when a text begins inside a comment: its first character has no
        // predecessor to look at.
        if (c == '/' && i > 0 && text[i - 1] == '*') *state = normal;
        return 0x0400;
    case dquote:
    case squote:
        // Only the kind of quote that opened the string closes it, so an apostrophe between double
        // quotes is plain content. The closing quote gets the same colour as the opening one.
        if (c == (*state == dquote ? '"' : '\'')) {
            *state = normal;
            return 0x001F;
        }
        return 0x0410;
    default:
        // Looking one character ahead is valid because callers stop at the terminator, so text[i +
        // 1] is at worst that terminator.
        if (c == '/' && (text[i + 1] == '*' || text[i + 1] == '/')) {
            *state = comment;
            return 0x0400;
        }
        // Each character is judged alone: in "x1" the x takes palette colour 0 and the 1 takes
        // 0xF800.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return ptr_twinbox.color[0].packed;
        if (c >= '0' && c <= '9') return 0xF800;
        if (c == '"') *state = dquote;
        if (c == '\'') *state = squote;
        return 0x001F;
    }
}

void plainprint(const twinboxfont *f, const char *text, int x, int y, int color)
{
    // State 0 means one plain colour for the whole text. syntaxstep never sets 0, so colouring
    // once begun lasts to the end.
    int state = color <= -1 && color >= -4 ? color : 0, r, g, b;
    factors(color, &r, &g, &b);
    for (int i = 0; i < 511 && text[i] != 0; i++) {
        if (state != 0) factors(syntaxstep(text, i, &state), &r, &g, &b);
        glyph(f, (signed char)text[i], x, y, r, g, b);
        x += f->width[mapchar((signed char)text[i])];
    }
}

// The text only supplies the count: each character becomes a '*' with the advance of '*'. A syntax
// colour value prints in black here.
void passwordprint(const twinboxfont *f, const char *text, int x, int y, int color)
{
    int r = 0, g = 0, b = 0;
    if (color > -1 || color < -4) factors(color, &r, &g, &b);
    for (int i = 0; i < 511 && text[i] != 0; i++) {
        glyph(f, '*', x, y, r, g, b);
        x += f->width[(unsigned char)'*'];
    }
}

} // namespace

void zu_winbox_printfont(const char *text, int x, int y, int font, int color)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    if (f == nullptr || text == nullptr) return;
    plainprint(f, text, x, y, color);
}

void zu_winbox_printpasswordfont(const char *text, int xpos, int ypos, int font, int color)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    if (f == nullptr || text == nullptr) return;
    passwordprint(f, text, xpos, ypos, color);
}

// Runs the state machine over the first index characters without drawing. The result can be passed
// as the colour for printing the rest: for "ab" with its double quotes, index 2 gives -3 (inside
// the string) and index 4 gives -1.
int zu_winbox_getsyntaxcolorfont(const char *string, int index)
{
    int state = normal;
    if (string == nullptr) return state;
    for (int i = 0; i < index && i < 511 && string[i] != 0; i++)
        syntaxstep(string, i, &state);
    return state;
}

void zu_winbox_printfontextended(const char *text, int xpos, int ypos, int font, int fontcolor, int lowcolor,
                                 int highcolor, int flag)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    if (f == nullptr || text == nullptr) return;
    // For these two colours -1 selects a default. For fontcolor it still means syntax colouring.
    if (lowcolor == -1) lowcolor = ptr_twinbox.color[0].packed;
    if (highcolor == -1) highcolor = 0xC618;
    if (flag == 0) {
        plainprint(f, text, xpos, ypos, fontcolor);
        return;
    }
    // A flag that is not 0 but has none of the low five bits prints nothing at all.
    if ((flag & 0x1F) == 0) return;
    int x = xpos, y = ypos;
    // One effect at most is applied, the first in this order. Its shifted copies are drawn before
    // the main text, which must land on top of them.
    if (flag & zu_winbox_flagfontbold) {
        plainprint(f, text, x - 1, y - 1, fontcolor);
        plainprint(f, text, x + 1, y + 1, fontcolor);
    } else if (flag & zu_winbox_flagfontoutlined) {
        plainprint(f, text, x - 1, y - 1, highcolor);
        plainprint(f, text, x + 1, y + 1, highcolor);
    } else if (flag & zu_winbox_flagfontshadowed) {
        plainprint(f, text, x + 1, y + 1, lowcolor);
    } else if (flag & zu_winbox_flagfontencrusted) {
        plainprint(f, text, x - 1, y - 1, lowcolor);
        plainprint(f, text, x + 1, y + 1, highcolor);
    }
    plainprint(f, text, x, y, fontcolor);
    if (flag & zu_winbox_flagfontunderlined) {
        int r, g, b;
        factors(fontcolor, &r, &g, &b);
        // The line moves one pixel lower when another effect bit is set, as the shifted copies
        // reach one pixel further down. With y 10 and 8-pixel cells it is row 19 alone, 20
        // otherwise.
        int row = y + f->sizey + ((flag & 0x1E) == 0 ? 1 : 2);
        zu_screen_drawbox(x, row, (int)strnlen(text, 511) * f->sizex, 1, 255, r, g, b, 0, 255, 255, 255, 255);
    }
}

// Line editors ---------------------------------------------------------------

namespace {

// Width in pixels of count characters of text as the editor shows them.
int span(const twinboxfont *f, const char *text, int count, bool password)
{
    // Has to add the same advances as plainprint or passwordprint, or the cursor would drift away
    // from the text.
    int w = 0;
    for (int i = 0; i < count && text[i] != 0; i++)
        w += f->width[password ? '*' : mapchar((signed char)text[i])];
    return w;
}

// State of one edit. The text is the caller's buffer, changed in place. The field is the width in
// cells, and first is the index of the leftmost character shown, moved by draweditor as the cursor
// travels.
struct editor {
    const twinboxfont *f;
    char *text;
    int maxchar, field, posx, posy, backcolor, color;
    bool password;
    int first;
};

editor starteditor(const twinboxfont *f, char *text, int maxchar, int posx, int posy, int backcolor, int color,
                   bool password)
{
    editor e{f, text, maxchar, 0, posx, posy, backcolor, color, password, 0};
    // The field is two cells wider than maxchar. The cap keeps it at 511, so the visible part and
    // its terminator fit the 512 bytes draweditor copies into.
    if (maxchar > 509) {
        e.maxchar = 509;
        e.field = 511;
    } else {
        e.field = maxchar + 2;
    }
    int len = (int)strnlen(text, 511);
    // Starts with the end of the text in view: 20 characters with maxchar 10 give first 9, so
    // characters 9 to 19 and the cursor fill the 12 cells.
    e.first = len - e.maxchar - 1;
    if (e.first < 0) e.first = 0;
    return e;
}

// Draws the field with the text from the first shown character and a
// space at the cursor when it is at the end; cursorline draws the cursor.
void draweditor(editor &e, int cursor, bool cursorline)
{

    int len = (int)strnlen(e.text, 511);
    // Scrolls no further than the cursor requires. With maxchar 10, a cursor at 25 puts first at
    // 14 or later, which keeps it within the 12 cells; a cursor left of the view pulls first back
    // to itself.
    if (e.first > cursor) e.first = cursor;
    if (e.first < cursor - e.maxchar - 1) e.first = cursor - e.maxchar - 1;
    if (e.first < 0) e.first = 0;
    int r, g, b;
    factors(e.backcolor, &r, &g, &b);
    // Painting the whole field first erases the previous text and cursor.
    zu_screen_drawbox(e.posx, e.posy, e.field * e.f->sizex, e.f->sizey, 255, r, g, b, 0, 255, 255, 255, 255);
    char shown[512];
    int n = len - e.first;
    if (n > e.field) n = e.field;
    if (n < 0) n = 0;
    // The print functions run to a terminator, so the visible part needs a copy with its own.
    memcpy(shown, e.text + e.first, (size_t)n);
    shown[n] = 0;
    if (e.password)
        passwordprint(e.f, shown, e.posx, e.posy, e.color);
    else
        plainprint(e.f, shown, e.posx, e.posy, e.color);
    int cx = e.posx + span(e.f, e.text + e.first, cursor - e.first, e.password);
    if (cursor == len) plainprint(e.f, " ", cx, e.posy, e.color);
    if (cursorline) {
        factors(e.color, &r, &g, &b);
        zu_screen_drawbox(cx, e.posy + e.f->sizey - 1, e.f->sizex, 1, 255, r, g, b, 0, 255, 255, 255, 255);
        if (e.f->sizey > 6)
            zu_screen_drawbox(cx, e.posy + e.f->sizey - 2, e.f->sizex, 1, 255, r, g, b, 0, 255, 255, 255, 255);
    }
}

// Edits the caller's buffer directly, so Enter, Esc and a left click all end with the changes
// kept. maxchar limits only what is shown: the buffer needs 512 bytes whatever its value.
void blockingeditor(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color, bool password)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    if (f == nullptr || text == nullptr) return;
    editor e = starteditor(f, text, maxchar, posx, posy, backcolor, color, password);
    int cursor = (int)strnlen(text, 511), blink = 0;
    bool insert = true;
    for (;;) {
        // The counter runs from 0 to 31 and the cursor shows up to 16, about half the time. A key
        // resets it, so the cursor stays visible while typing.
        blink = (blink + 1) % 32;
        draweditor(e, cursor, blink <= 16);
        zu_mouse_displaydynamic();
        int key = zu_keyboard_inkey();
        if (key != 0) blink = 0;
        if (zu_mouse_getleftbutton() == 1 || key == 13 || key == 27) return;
        int len = (int)strnlen(text, 511);
        switch (key) {
        case 8:
            if (cursor > 0) {
                cursor--;
                // The count includes the terminator: in "abc" with the cursor at 2, it drops to 1
                // and two bytes move, leaving "ac".
                memmove(text + cursor, text + cursor + 1, (size_t)(len - cursor));
            }
            break;
        case 4:
            if (cursor < len) memmove(text + cursor, text + cursor + 1, (size_t)(len - cursor));
            break;
        case 1:
            insert = !insert;
            break;
        // This and the next three cases keep the cursor between 0 and len, which the sizes of the
        // moves depend on.
        case 0x13:
            if (cursor > 0) cursor--;
            break;
        case 0x14:
            if (cursor < len) cursor++;
            break;
        case 2:
            cursor = 0;
            break;
        case 3:
            cursor = len;
            break;
        default:
            if (key < 32 || key > 127) break;
            // At the end of the text, overwriting inserts as well, since the terminator must be
            // moved along and not replaced.
            if (insert || cursor >= len) {
                if (cursor > 510) break;
                // In a full buffer the last character gives way to the new one, and the terminator
                // lands on index 511 at most.
                if (len > 510) len = 510;
                text[len] = 0;
                memmove(text + cursor + 1, text + cursor, (size_t)(len - cursor + 1));
                text[cursor++] = (char)key;
            } else {
                text[cursor++] = (char)key;
            }
            break;
        }
    }
}

} // namespace

void zu_winbox_inputfont(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color)
{
    blockingeditor(text, maxchar, posx, posy, backcolor, font, color, false);
}

// Only the drawing is masked: text receives the characters as typed.
void zu_winbox_inputpasswordfont(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color)
{
    blockingeditor(text, maxchar, posx, posy, backcolor, font, color, true);
}

// One step per call, for callers with their own loop: draws, takes at most one key, and returns 1
// on Enter. Nothing but the text survives between calls, so the cursor stays at the end and a
// key's effect appears at the next call.
int zu_winbox_inputfontdynamic(char *text, int maxchar, int posx, int posy, int backcolor, int font, int color)
{
    const twinboxfont *f = zu_winbox_getfont(font);
    if (f == nullptr || text == nullptr) return 0;
    editor e = starteditor(f, text, maxchar, posx, posy, backcolor, color, false);
    draweditor(e, (int)strnlen(text, 511), true);
    int key = zu_keyboard_inkey();
    int len = (int)strnlen(text, 511);
    if (key == 13) return 1;
    if (key == 8) {
        if (len > 0) text[len - 1] = 0;
    } else if (key >= 32 && key <= 127 && len <= 510) {
        text[len] = (char)key;
        text[len + 1] = 0;
    }
    return 0;
}
