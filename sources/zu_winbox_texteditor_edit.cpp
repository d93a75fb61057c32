// Velkoran Zu window toolkit: the text editor's keys and its Edit, Find and
// Format commands, with the clipboard and the search.
#include "zu_winbox_texteditor.h"

#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_str.h"

#include <cstring>

namespace {

// A line cell is 512 bytes, so it holds at most 511 characters and a terminator. The clipboard
// uses the same stride: its line k starts at byte 512 * k.
#define LINESIZE 512
#define LINEMAX 511

// The cursor lives in the global twinbox, not in the editor state, while the selection's anchor
// lives in the editor state. These return references, so code that needs the position from before
// a move must copy it first.
int &cx() { return ptr_twinbox.startupcursorx; }
int &cy() { return ptr_twinbox.startupcursory; }

int nblines(ttexteditorstate *ed) { return zu_winbox_texteditorgetnbline(ed->document); }

// The line's own cell; null outside the document.
char *line(ttexteditorstate *ed, int i)
{
    char *text = nullptr;
    zu_winbox_texteditorgetline(ed->document, &text, nullptr, nullptr, i);
    return text;
}

// Counts at most 511 characters, even if a cell has no terminator. A line outside the document has
// length 0, so callers can use the result as a bound without testing for null.
int length(ttexteditorstate *ed, int i)
{
    char *t = line(ed, i);
    return t != nullptr ? (int)strnlen(t, LINEMAX) : 0;
}

// The attribute cell of a line, null outside the document.
twbtexteditorxline *attr(ttexteditorstate *ed, int i)
{
    // The attribute table has its own count, so a line can exist without an attribute cell.
    // Callers have to accept null for a valid line number too.
    if (line(ed, i) == nullptr || i >= ed->document->nbxline) return nullptr;
    return &ed->document->ptrxline[i];
}

// Does nothing when either line has no attribute cell, which lets the joins call it without
// checking.
void copyattr(ttexteditorstate *ed, int to, int from)
{
    twbtexteditorxline *t = attr(ed, to), *f = attr(ed, from);
    if (t != nullptr && f != nullptr) *t = *f;
}

int clampint(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// An anchor row of -1 means no selection. The selection is the span between the anchor and the
// cursor, so moving the cursor while the anchor is set changes what is selected.
bool selected(ttexteditorstate *ed) { return ed->anchory != -1; }
void unselect(ttexteditorstate *ed) { ed->anchorx = ed->anchory = -1; }
void moveto(ttexteditorstate *ed, int x, int y) { zu_winbox_texteditorsetcursor(ed, x, y); }

// Cuts a line at a column.
void cut(ttexteditorstate *ed, int i, int col)
{
    char *t = line(ed, i);
    if (t != nullptr && col >= 0 && col < LINESIZE) t[col] = 0;
}

// Appends text to a line, cut at 511 characters.
void append(ttexteditorstate *ed, int i, const char *text)
{
    char *t = line(ed, i);
    if (t != nullptr) zu_str_append(t, text);
}

// Removes n characters at a column.
void erase(ttexteditorstate *ed, int i, int col, int n)
{
    char *t = line(ed, i);
    int len = length(ed, i);
    if (t == nullptr || col < 0 || col >= len || n <= 0) return;
    if (col + n > len) n = len - col;
    // The count includes the terminator. Erasing 2 characters at column 1 of "abcdef" moves 6 - 1
    // - 2 + 1 = 4 bytes, "def" and its zero, and leaves "adef".
    memmove(t + col, t + col + n, (size_t)(len - col - n + 1));
}

// Joins the next line to line i, which takes the next line's attributes.
void joinnext(ttexteditorstate *ed, int i)
{
    // The last line has nothing to join, so Delete at the end of the document changes nothing.
    if (i + 1 >= nblines(ed)) return;
    tstr next;
    zu_str_copy(next, line(ed, i + 1));
    append(ed, i, next);
    // Attributes must be copied before the next line is deleted, because afterwards row i + 1 is a
    // different line.
    copyattr(ed, i, i + 1);
    zu_winbox_texteditordeleteline(ed->document, i + 1);
}

// Selection ends in text order.
void selectionends(ttexteditorstate *ed, int *sx, int *sy, int *ex, int *ey)
{
    // On one row the columns decide; otherwise the rows do. Callers must make sure there is a
    // selection, since an anchor of -1 would sort as a real position before the cursor.
    bool anchorfirst = ed->anchory < cy() || (ed->anchory == cy() && ed->anchorx <= cx());
    *sx = anchorfirst ? ed->anchorx : cx();
    *sy = anchorfirst ? ed->anchory : cy();
    *ex = anchorfirst ? cx() : ed->anchorx;
    *ey = anchorfirst ? cy() : ed->anchory;
}

// Removes the text between anchor and cursor, leaves the cursor at the upper end and clears the
// anchor. Commands that insert text call this first, so they must read the cursor again
// afterwards.
void deleteselection(ttexteditorstate *ed)
{
    if (!selected(ed)) return;
    int ax = ed->anchorx, ay = ed->anchory, x = cx(), y = cy();
    if (ay == y) {
        int len = length(ed, y);
        // Columns are clamped to the text because an end may lie beyond it; erase then gets a
        // count of 0 or more.
        int from = clampint(ax < x ? ax : x, 0, len), to = clampint(ax < x ? x : ax, 0, len);
        erase(ed, y, from, to - from);
        moveto(ed, ax < x ? ax : x, y);
    } else {
        // The upper end keeps its head, the lower end gives its tail.
        int ux = ay < y ? ax : x, uy = ay < y ? ay : y, lx = ay < y ? x : ax, ly = ay < y ? y : ay;
        // The tail is saved before any line is cut or deleted. With "abcd", "x", "efgh" selected
        // from column 2 of the first to column 1 of the third, the tail is "fgh" and the result is
        // the single line "abfgh".
        tstr tail;
        char *lower = line(ed, ly);
        int llen = length(ed, ly);
        zu_str_copy(tail, lower != nullptr && lx >= 0 && lx < llen ? lower + lx : "");
        if (ux >= 0 && ux < length(ed, uy)) cut(ed, uy, ux);
        // Removes the lines strictly between the two ends. The lower line then sits at uy + 1,
        // which the next steps rely on.
        if (ly - uy - 1 > 0) zu_winbox_texteditordeleteblock(ed->document, uy + 1, ly - uy - 1);
        append(ed, uy, tail);
        // The merged line takes the lower line's attributes, as in joinnext, and must do so before
        // that line goes.
        copyattr(ed, uy, uy + 1);
        zu_winbox_texteditordeleteline(ed->document, uy + 1);
        // If the anchor was the lower end, the cursor is already at the upper end and needs no
        // move.
        if (ay < y) moveto(ed, ax, ay);
    }
    unselect(ed);
}

// The selection's line range; false without a selection.
bool linerange(ttexteditorstate *ed, int *first, int *last)
{
    if (!selected(ed)) return false;
    int ay = ed->anchory, y = cy();
    *first = ay < y ? ay : y;
    *last = ay < y ? y : ay;
    // A lower end at column 0 selects nothing on its row, so that row is left out. Anchor at
    // column 0 of row 2 and cursor at column 0 of row 5 give rows 2 to 4.
    if (ay != y && (ay < y ? cx() : ed->anchorx) == 0) (*last)--;
    return true;
}

// Indenting puts two spaces in front of each line, and what no longer fits in the cell is lost at
// the end. Unindenting takes away two leading spaces, or one if there is just one, and leaves
// other lines alone.
void indent(ttexteditorstate *ed, int first, int last, bool in)
{
    for (int i = first; i <= last; i++) {
        char *t = line(ed, i);
        if (t == nullptr) continue;
        if (in) {
            // The new text is built in a local buffer because source and target are the same cell.
            tstr shifted;
            zu_str_copy(shifted, "  ");
            zu_str_append(shifted, t);
            zu_str_copy(t, shifted);
        } else if (t[0] == ' ') {
            erase(ed, i, 0, t[1] == ' ' ? 2 : 1);
        }
    }
}

// The printable character of the key table at the cursor.
void insertchar(ttexteditorstate *ed, int c)
{
    int x = cx(), y = cy();
    char *t = line(ed, y);
    if (t == nullptr) return;
    int len = length(ed, y);
    // A cursor beyond the text inserts at its end; the gap is not filled with blanks.
    if (x > len) x = len;
    if (x < 0) x = 0;
    // Past column 510 the character would take the cell's terminator.
    if (x > 510) return;
    // A full line of 511 characters gives up its last one to make room, so the shifted text and
    // its terminator still fit in 512 bytes.
    if (len > 510) len = 510;
    t[len] = 0;
    // The move includes the terminator. Inserting X at column 1 of "abc" shifts 3 bytes, "bc" and
    // the zero, giving "aXbc".
    memmove(t + x + 1, t + x, (size_t)(len - x + 1));
    t[x] = (char)c;
    moveto(ed, x + 1, y);
}

void typechar(ttexteditorstate *ed, int c)
{
    if (selected(ed)) deleteselection(ed);
    // Read after the deletion, which may have moved the cursor and shortened the line.
    int x = cx(), len = length(ed, cy());
    // Overwrite mode replaces a character inside the text. At the end of the line there is nothing
    // to replace, so the character goes through insertchar and extends the line.
    if (!ed->insertmode && x < len) {
        line(ed, cy())[x] = (char)c;
        moveto(ed, x + 1, cy());
        return;
    }
    if (!ed->insertmode && x > 510) return;
    insertchar(ed, c);
}

// Splits the line at the cursor and carries the leading blanks over to the new line. With the
// cursor at column 5 of "  abc def", the line keeps "  abc" and the new one is "  def", with the
// cursor at column 2.
void enter(ttexteditorstate *ed)
{
    if (selected(ed)) deleteselection(ed);
    int x = cx(), y = cy();
    char *t = line(ed, y);
    if (t == nullptr) return;
    int len = length(ed, y);
    int blanks = 0;
    // At column 0 the whole line moves down unchanged, so no blanks are added and none are
    // stripped from the tail; otherwise its indentation would be doubled.
    if (x != 0)
        while (blanks < len && t[blanks] == ' ')
            blanks++;
    tstr next;
    memset(next, ' ', (size_t)blanks);
    next[blanks] = 0;
    if (x < len) {
        const char *tail = t + x;
        if (x != 0)
            while (*tail == ' ')
                tail++;
        // The tail has to be copied before cut puts a zero at its first character.
        zu_str_append(next, tail);
        cut(ed, y, x);
    }
    twbtexteditorxline *a = attr(ed, y);
    // The new line inherits the color but not the bitmap, which starts at -1.
    zu_winbox_texteditorinsertline(ed->document, next, a != nullptr ? a->color : -1, -1, y + 1);
    moveto(ed, blanks, y + 1);
    ptr_twinbox.editorshiftx = 0;
    ed->blink = 0;
}

// Clipboard -----------------------------------------------------------------

void clipclear()
{
    zu_mem_dealloc(ptr_twinbox.ptrtextbuffer);
    ptr_twinbox.ptrtextbuffer = nullptr;
    ptr_twinbox.nbtextbuffer = 0;
}

void clipappend(const char *text, int n)
{
    twinbox &tb = ptr_twinbox;
    // The buffer grows by one cell per line. If that fails, the line is dropped and the pointer
    // and count stay as they were.
    void *grown = zu_mem_realloc(tb.ptrtextbuffer, LINESIZE * (tb.nbtextbuffer + 1));
    if (grown == nullptr) return;
    tb.ptrtextbuffer = static_cast<char *>(grown);
    char *cell = tb.ptrtextbuffer + (size_t)LINESIZE * tb.nbtextbuffer++;
    // Zeroing the whole cell supplies the terminator, since the copied text brings none and is at
    // most 511 bytes.
    memset(cell, 0, LINESIZE);
    if (n > LINEMAX) n = LINEMAX;
    if (n > 0) memcpy(cell, text, (size_t)n);
}

// The clipboard takes the selected text; one empty line counts as none.
void clipselection(ttexteditorstate *ed)
{
    clipclear();
    // Runs after the clear, so copying an empty selection empties the clipboard.
    if (ed->anchorx == cx() && ed->anchory == cy()) return;
    int sx, sy, ex, ey;
    selectionends(ed, &sx, &sy, &ex, &ey);
    for (int i = sy; i <= ey; i++) {
        const char *t = line(ed, i);
        int len = length(ed, i);
        // The first row starts at the selection's column and the last row stops at it; rows
        // between are taken whole. Clamping makes an end beyond the text yield an empty line
        // instead of reading past it.
        int from = i == sy ? clampint(sx, 0, len) : 0, to = i == ey ? clampint(ex, 0, len) : len;
        clipappend(t != nullptr ? t + from : "", to > from ? to - from : 0);
    }
    if (ptr_twinbox.nbtextbuffer == 1 && ptr_twinbox.ptrtextbuffer[0] == 0) clipclear();
}

// Replaces the selection with the clipboard's lines. The text after the cursor is parked on a line
// of its own, the clipboard is laid in between, and the parked line is joined back at the end.
void paste(ttexteditorstate *ed)
{
    if (selected(ed)) deleteselection(ed);
    twinbox &tb = ptr_twinbox;
    if (tb.nbtextbuffer > 0 && line(ed, cy()) != nullptr) {
        int x = cx(), y = cy(), len = length(ed, y);
        tstr moved;
        zu_str_copy(moved, x < len ? line(ed, y) + x : "");
        zu_winbox_texteditorinsertline(ed->document, moved, -1, -1, y + 1);
        if (x < len) cut(ed, y, x);
        append(ed, y, tb.ptrtextbuffer);
        // The cursor is set before the parked text is joined back, so it ends up right behind the
        // pasted text. The loop does the same for each further line.
        moveto(ed, length(ed, y), y);
        for (int k = 1; k < tb.nbtextbuffer; k++) {
            y++;
            zu_winbox_texteditorinsertline(ed->document, tb.ptrtextbuffer + (size_t)LINESIZE * k, -1, -1, y);
            moveto(ed, length(ed, y), y);
        }
        // y is now the row of the last pasted line, and the parked text is the row below it.
        joinnext(ed, y);
    }
    unselect(ed);
}

// Search ---------------------------------------------------------------------

bool wordchar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The first occurrence that counts in text, -1 when none. A word-only
// search goes on past occurrences inside words.
int findin(ttexteditorstate *ed, const char *text)
{
    int n = (int)strlen(ed->findtext), len = (int)strlen(text);
    // Searching "concat cat" for the word "cat" first hits position 3, where the n before it rules
    // it out. The scan resumes at 4 and finds position 7, which has a space before it and the end
    // of the text behind it.
    for (int from = 0; from + n <= len;) {
        int k = ed->matchcase ? zu_str_find(text + from, ed->findtext) : zu_str_findcase(text + from, ed->findtext);
        if (k < 0) return -1;
        int pos = from + k;
        if (!ed->wordonly) return pos;
        bool before = pos > 0 && wordchar(text[pos - 1]);
        bool after = pos + n < len && wordchar(text[pos + n]);
        if (!before && !after) return pos;
        from = pos + 1;
    }
    return -1;
}

// Looks from the cursor to the end of the document without wrapping round, one line at a time, so
// a match cannot span lines. Without a match the output positions are left unset.
bool search(ttexteditorstate *ed, int *mx, int *my)
{
    if (ed->findtext[0] == 0) return false;
    for (int i = cy() < 0 ? 0 : cy(); i < nblines(ed); i++) {
        const char *t = line(ed, i);
        int start = 0;
        // Just the cursor's row starts at the cursor column; later rows start at 0. findin counts
        // from that start, so it is added back to the result.
        if (i == cy()) start = clampint(cx(), 0, length(ed, i));
        int k = findin(ed, t + start);
        if (k >= 0) {
            *mx = k + start;
            *my = i;
            return true;
        }
    }
    return false;
}

// The replay that selects n characters from a match.
void queueselect(ttexteditorstate *ed, int x, int y)
{
    // The replay moves to the match, sends 128 (the Block command) to set the anchor, then sends
    // 20 (cursor right) once per character of the search text. Block toggles, so the selection
    // must be cleared before the replay runs.
    zu_winbox_texteditorpushmove(ed, x, y);
    zu_winbox_texteditorpushkey(ed, 128);
    for (int i = (int)strlen(ed->findtext); i > 0; i--)
        zu_winbox_texteditorpushkey(ed, 20);
}

// The replay leaves the cursor behind the match, so the next call goes on from there.
void findnext(ttexteditorstate *ed)
{
    int x, y;
    if (!search(ed, &x, &y)) return;
    moveto(ed, x, y);
    queueselect(ed, x, y);
    unselect(ed);
}

// Replaces one match by queueing keys: select the match, then type the replacement. The first
// typed character deletes the selection through typechar and the rest follow it.
void replacestep(ttexteditorstate *ed)
{
    int insert = ed->insertmode, x, y;
    if (search(ed, &x, &y)) {
        queueselect(ed, x, y);
        for (const char *c = ed->replacetext; *c != 0; c++)
            zu_winbox_texteditorpushkey(ed, (unsigned char)*c);
        // An empty replacement still removes the match.
        if (ed->replacetext[0] == 0) zu_winbox_texteditorpushkey(ed, 4);
        unselect(ed);
    }
    // The replacement must be typed in insert mode, or it would overwrite the text behind the
    // match. If overwrite mode was on, key 1 is queued last to toggle it back.
    ed->insertmode = 1;
    if (insert == 0) zu_winbox_texteditorpushkey(ed, 1);
}

zu_twbwindow *dialogwindow(const char *title, int sizey)
{
    zu_tbitmap *p = zu_winbox_windowcreatebitmap(title, 264, sizey, nullptr, zu_winbox_getcolor1(),
                                                 zu_winbox_getcolor2(), zu_winbox_getcolor3());
    return zu_winbox_windowcreate(title, p, nullptr, 0, -1, -1);
}

// Runs a dialog until its action button (1) or Cancel or closing (0).
bool rundialog(zu_twbwindow *w, const char *action)
{
    // The action button is tested before Cancel and closing, so it wins if both are reported in
    // one pass.
    for (;;) {
        zu_winbox_windowdisplay(w);
        int r = zu_winbox_windowtest(w, nullptr, nullptr);
        if (zu_winbox_windowtestressource(w, action)) return true;
        if (zu_winbox_windowtestressource(w, "Cancel") || r == -1) return false;
    }
}

void finddialog(ttexteditorstate *ed)
{
    zu_twbwindow *w = dialogwindow("Find", 53);
    if (w == nullptr) return;
    // The input and the check boxes are bound to the editor state's own fields, which is where
    // findin and Find next read them.
    zu_winbox_windowcreatecharinputressource(w, "Findstring", "", 2, 9, 64, ed->findtext, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find", "Find", nullptr, 2, 41, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 234, 41, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Word only", "Word only", 2, 21, 1, 0, &ed->wordonly, 0);
    zu_winbox_windowcreatetextressource(w, "Find by", "Find", 2, 2, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Match case", "Match case", 2, 31, 1, 0, &ed->matchcase, 0);
    bool go = rundialog(w, "Find");
    // The window is removed on both outcomes, and before the search runs.
    zu_winbox_windowkill(w);
    if (go) findnext(ed);
}

void replacedialog(ttexteditorstate *ed)
{
    zu_twbwindow *w = dialogwindow("Replace", 71);
    if (w == nullptr) return;
    zu_winbox_windowcreatecharinputressource(w, "Findtext", "", 2, 8, 64, ed->findtext, 0);
    zu_winbox_windowcreatebuttonressource(w, "Replace", "Replace", nullptr, 2, 59, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 234, 59, 0, 0, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Word only", "Word only", 2, 39, 1, 0, &ed->wordonly, 0);
    zu_winbox_windowcreatecharinputressource(w, "Replacestring", "", 2, 27, 64, ed->replacetext, 0);
    zu_winbox_windowcreatetextressource(w, "Replace by", "Replace by", 2, 20, 0);
    zu_winbox_windowcreatetextressource(w, "Find by", "Find", 2, 2, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Match case", "Match case", 2, 49, 1, 0, &ed->matchcase, 0);
    bool go = rundialog(w, "Replace");
    zu_winbox_windowkill(w);
    if (go) replacestep(ed);
}

// Format ---------------------------------------------------------------------

void changecase(ttexteditorstate *ed, bool upper)
{
    if (!selected(ed)) return;
    int sx, sy, ex, ey;
    selectionends(ed, &sx, &sy, &ex, &ey);
    for (int i = sy; i <= ey; i++) {
        char *t = line(ed, i);
        int len = length(ed, i);
        int from = i == sy ? clampint(sx, 0, len) : 0, to = i == ey ? clampint(ex, 0, len) : len;
        if (t == nullptr || to <= from) continue;
        tstr part;
        memcpy(part, t + from, (size_t)(to - from));
        part[to - from] = 0;
        if (upper)
            zu_str_ucase(part);
        else
            zu_str_lcase(part);
        memcpy(t + from, part, (size_t)(to - from));
    }
}

// The cursor line, or the selection's line range.
void targetlines(ttexteditorstate *ed, int *first, int *last)
{
    if (!linerange(ed, first, last)) *first = *last = cy();
}

// Sets either the color or the bitmap number of the target lines; the reset commands pass -1.
// Lines without an attribute cell are skipped.
void setattr(ttexteditorstate *ed, bool color, int value)
{
    int first, last;
    targetlines(ed, &first, &last);
    for (int i = first; i <= last; i++) {
        twbtexteditorxline *a = attr(ed, i);
        if (a == nullptr) continue;
        if (color)
            a->color = value;
        else
            a->numbitmap = value;
    }
}

void choosecolor(ttexteditorstate *ed)
{
    twbtexteditorxline *a = attr(ed, cy());
    int c = a != nullptr && a->color != -1 ? a->color : 0;
    // Colors are packed as 5 bits red, 6 green and 5 blue. 0xF800 unpacks to red 248, green 0,
    // blue 0 and packs back to 0xF800; the low bits of a chosen component are dropped. An unset
    // color starts as black.
    int32_t alpha = 255, red = (c >> 8) & 0xF8, green = (c >> 3) & 0xFC, blue = (c << 3) & 0xF8;
    zu_winbox_selectcolor(&alpha, &red, &green, &blue);
    red = clampint(red, 0, 255);
    green = clampint(green, 0, 255);
    blue = clampint(blue, 0, 255);
    setattr(ed, true, ((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}

void choosebitmap(ttexteditorstate *ed)
{
    int n = zu_winbox_texteditorgetnbbitmap(ed->document);
    for (int i = 0; i < n; i++)
        zu_winbox_addselect(0, zu_bitmap_getname(zu_winbox_texteditorgetptrbitmap(ed->document, i)), 0);
    int chosen = zu_winbox_select("Select bitmap", nullptr, nullptr, -1, -1, 1);
    // The list is filled in index order, so the chosen row is the bitmap number. A result outside
    // the list changes nothing.
    if (chosen >= 0 && chosen < n) setattr(ed, false, chosen);
}

// Keys ------------------------------------------------------------------------

// The key table; false for a code it does not hold.
bool key(ttexteditorstate *ed, int k)
{
    bool ro = zu_winbox_texteditorisreadonly(ed);
    // These are copies, so they keep the old position while a case moves the cursor.
    int x = cx(), y = cy(), len = length(ed, y);
    switch (k) {
    case 1:
        ed->insertmode = !ed->insertmode;
        return true;
    case 2:
        moveto(ed, 0, y);
        return true;
    case 3:
        moveto(ed, len, y);
        return true;
    case 4:
        if (ro) return true;
        if (selected(ed))
            deleteselection(ed);
        else if (x < len)
            erase(ed, y, x, 1);
        else
            joinnext(ed, y);
        return true;
    case 8:
        if (ro) return true;
        if (selected(ed)) {
            deleteselection(ed);
        } else if (x > 0) {
            x = x > len ? len : x;
            erase(ed, y, x - 1, 1);
            moveto(ed, x - 1, y);
        } else if (y > 0) {
            // The cursor goes to the end of the upper line before the join, because that length is
            // the column where the two texts meet.
            moveto(ed, length(ed, y - 1), y - 1);
            joinnext(ed, y - 1);
        }
        return true;
    case 9: {
        if (ro) return true;
        int first, last;
        if (linerange(ed, &first, &last)) {
            // With a selection, Tab indents in insert mode and unindents in overwrite mode.
            indent(ed, first, last, ed->insertmode != 0);
        } else if (ed->insertmode && x <= 510) {
            insertchar(ed, ' ');
            insertchar(ed, ' ');
        }
        return true;
    }
    case 17:
        moveto(ed, x, y - 1);
        return true;
    case 18:
        moveto(ed, x, y + 1);
        return true;
    case 19:
        if (x > 0) moveto(ed, x - 1, y);
        return true;
    case 20:
        if (x < len) moveto(ed, x + 1, y);
        return true;
    case 22:
        moveto(ed, x, y - 48);
        return true;
    case 23:
        moveto(ed, x, y + 48);
        return true;
    default:
        if (k >= 32 && k <= 127) {
            if (!ro) typechar(ed, k);
            return true;
        }
        return false;
    }
}

bool item(ttexteditorstate *ed, int k, const char *title, const char *name, int fkey = 0)
{
    return zu_winbox_texteditoritem(ed, k, title, name, fkey) != 0;
}

// The Edit, Find and Format commands; 0 when none ran, 1 when one did, 2
// when it was a jump.
int command(ttexteditorstate *ed, int k)
{
    bool ro = zu_winbox_texteditorisreadonly(ed);
    if (item(ed, k, "Edit", "Block F1", 128)) {
        if (selected(ed))
            unselect(ed);
        else
            ed->anchorx = cx(), ed->anchory = cy();
    } else if (item(ed, k, "Edit", "Cut F2", 129)) {
        if (ro || !selected(ed)) return 1;
        clipselection(ed);
        deleteselection(ed);
    } else if (item(ed, k, "Edit", "Copy F3", 130)) {
        if (!selected(ed)) return 1;
        clipselection(ed);
        unselect(ed);
    } else if (item(ed, k, "Edit", "Paste F4", 131)) {
        if (!ro) paste(ed);
    } else if (item(ed, k, "Edit", "Delete line F12", 139)) {
        if (ro) return 1;
        // The last remaining line is emptied instead of deleted, so the document keeps at least
        // one line.
        if (nblines(ed) <= 1)
            cut(ed, cy(), 0);
        else
            zu_winbox_texteditordeleteline(ed->document, cy());
        unselect(ed);
    } else if (item(ed, k, "Edit", "Select all")) {
        unselect(ed);
        moveto(ed, 0, 0);
        int last = nblines(ed) - 1;
        // The anchor is set by a queued Block at the start, and the queued move then stretches the
        // selection to the end of the last line.
        zu_winbox_texteditorpushkey(ed, 128);
        zu_winbox_texteditorpushmove(ed, length(ed, last), last);
    } else if (item(ed, k, "Find", "Find")) {
        finddialog(ed);
        return 2;
    } else if (item(ed, k, "Find", "Find next F6", 133)) {
        if (ed->findtext[0] != 0)
            findnext(ed);
        else
            finddialog(ed);
        return 2;
    } else if (item(ed, k, "Find", "Replace")) {
        if (!ro) replacedialog(ed);
    } else if (item(ed, k, "Find", "Replace nxt F7", 134)) {
        if (!ro) replacestep(ed);
    } else if (item(ed, k, "Find", "Goto begin")) {
        moveto(ed, 0, 0);
        return 2;
    } else if (item(ed, k, "Find", "Goto end")) {
        moveto(ed, 0, nblines(ed) - 1);
        return 2;
    } else if (item(ed, k, "Find", "Goto line")) {
        // The dialog counts lines from 1 and the cursor from 0: row 11 is shown as 12, and
        // entering 20 goes to row 19. An unchanged value leaves the cursor's column alone.
        int32_t value = cy() + 1, before = value;
        zu_winbox_modify("Goto line", &value, 1, nblines(ed) + 1, -1, -1);
        if (value != before) moveto(ed, 0, value - 1);
        return 2;
    } else if (item(ed, k, "Format", "Indent") || item(ed, k, "Format", "Unindent")) {
        int first, last;
        // The same item is asked again to tell Indent from Unindent, so it must give the same
        // answer twice for one k. Upper and lower case work the same way.
        if (!ro && linerange(ed, &first, &last)) indent(ed, first, last, item(ed, k, "Format", "Indent"));
    } else if (item(ed, k, "Format", "Uppercase") || item(ed, k, "Format", "Lowercase")) {
        if (!ro) changecase(ed, item(ed, k, "Format", "Uppercase"));
    } else if (item(ed, k, "Format", "Color")) {
        if (!ro) choosecolor(ed);
    } else if (item(ed, k, "Format", "Reset color")) {
        if (!ro) setattr(ed, true, -1);
    } else if (item(ed, k, "Format", "Set bitmap")) {
        if (!ro) choosebitmap(ed);
    } else if (item(ed, k, "Format", "Reset bitmap")) {
        if (!ro) setattr(ed, false, -1);
    } else {
        // Set password, Encrypt and Decrypt go to the command hook.
        return 0;
    }
    return 1;
}

} // namespace

int zu_winbox_texteditorlinelength(ttexteditorstate *editor, int i) { return length(editor, i); }

// Gives the selected column range of one row, 0 to 0 when the row is outside the selection. Rows
// before the last run to 512, beyond any text. The columns are not clamped to the line's length.
void zu_winbox_texteditorselectedcolumns(ttexteditorstate *ed, int i, int *from, int *to)
{
    *from = *to = 0;
    if (!selected(ed)) return;
    int sx, sy, ex, ey;
    selectionends(ed, &sx, &sy, &ex, &ey);
    if (i < sy || i > ey) return;
    *from = i == sy ? sx : 0;
    *to = i == ey ? ex : LINESIZE;
}

// Offers k first to the key table, then to the commands here, then to the command hook, and treats
// it as a possible click in the text if none took it. Returns 0 after a jump command, otherwise 1.
int zu_winbox_texteditorhandle(ttexteditorstate *ed, int k)
{
    if (k == 13) {
        if (zu_winbox_texteditorisreadonly(ed))
            ed->blink = 0;
        else
            enter(ed);
        return 1;
    }
    if (k == 27) {
        unselect(ed);
        ed->blink = 0;
        return 1;
    }
    if (k != 0) ed->blink = 0;
    if (key(ed, k)) return 1;
    int ran = command(ed, k);
    if (ran == 0) ran = zu_winbox_texteditorcommand(ed, k);
    if (ran != 0) return ran == 2 ? 0 : 1;
    if (zu_winbox_windowtestressource(ed->window, "Editor")) {
        int ox = zu_winbox_windowgetrealposxressource(ed->window, "Editor") + 3;
        int oy = zu_winbox_windowgetrealposyressource(ed->window, "Editor") + 3;
        int cw = zu_winbox_getfontsizex(1) > 0 ? zu_winbox_getfontsizex(1) : 8;
        int ch = zu_winbox_getfontsizey(1) > 0 ? zu_winbox_getfontsizey(1) : 12;
        // Pixels become a cell by dividing by the font size and adding the scroll offset. With
        // 8-pixel characters, a shift of 10 and the mouse 40 pixels into the text, the column is
        // 10 + 40 / 8 = 15.
        moveto(ed, ptr_twinbox.editorshiftx + (zu_mouse_getposx() - ox) / cw,
               ptr_twinbox.editorshifty + (zu_mouse_getposy() - oy) / ch);
        // In select-only mode a click both places the cursor and closes the editor.
        if (ed->flag & zu_winbox_texteditor_flagselectonly)
            zu_winbox_texteditorclose(ed, 1);
        else
            ed->blink = 0;
    }
    return 1;
}
