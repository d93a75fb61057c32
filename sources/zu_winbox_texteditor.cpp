// Velkoran Zu window toolkit: the text and script editor window: its pass
// (clamping, status, drawing with pictures, selection and syntax colours),
// the key queue, the menus and function keys, and the modes.
#include "zu_winbox_texteditor.h"

#include "zu_bitmap.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"

#include <cstring>

namespace {

// Runs a text editor window as a loop of passes over one heap record. Opening unpacks the
// document, builds the menu and binds the controls to fields of the record; each pass then draws,
// takes one key, hands it to the command handler and tests the window, whose menu code is acted on
// by the following pass. Closing only sets a mark that ends the loop, after which the finishing
// step frees the record and hands the document back. Cursor and scroll live in the shared toolkit
// state, so nested editors use the same fields, while this pointer tells which modal editor is
// innermost.
ttexteditorstate *current = nullptr;

// The fallback of 8 covers a font size of zero or less. The pass divides mouse distances by this
// value, so it must stay above zero; the same goes for the height below.
int fontx()
{
    int x = zu_winbox_getfontsizex(1);
    return x > 0 ? x : 8;
}

int fonty()
{
    int y = zu_winbox_getfontsizey(1);
    return y > 0 ? y : 12;
}

int clampint(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Characters of the window from the caller's request and the screen.
void windowsize(int *nbcharx, int *nbchary)
{
    // Only a request of -1 is worked out from the screen, yet every request is clamped. A 1024 by
    // 768 screen gives (1024 - 60) / 8 = 120 columns and (768 - 90) / 12 = 56 lines; a 320 by 200
    // one gives 72 and 23.
    int sw = zu_screen_getsizex(), sh = zu_screen_getsizey();
    bool small = sw < 640;
    if (*nbcharx == -1) *nbcharx = small ? (sw - 30) / 4 : (sw - 60) / 8;
    *nbcharx = clampint(*nbcharx, 48, 510);
    if (*nbchary == -1) *nbchary = small ? (sh - 60) / 6 : (sh - 90) / 12;
    *nbchary = clampint(*nbchary, 12, 65535);
}

void buildmenu(zu_twinboxmenu *m)
{
    // Each row is a title and up to 14 items. Commands are found by comparing these exact texts,
    // shortcut included, so a renamed item must be renamed in the command lookups too. The Format
    // row fills all 15 cells and has no closing null, which is why the loop also checks the index.
    static const char *const items[][15] = {
        {"File", "New", "Set name", "Load F8", "Save F9", "Save as", "Load buffer", "Save buffer",
         ZU_WINBOX_MENUSEPARATOR, "Options", ZU_WINBOX_MENUSEPARATOR, "Exit", nullptr},
        {"Edit", "Block F1", "Cut F2", "Copy F3", "Paste F4", "Delete line F12", "Select all", nullptr},
        {"Find", "Find", "Find next F6", "Replace", "Replace nxt F7", "Goto begin", "Goto end", "Goto line", nullptr},
        {"Format", "Indent", "Unindent", "Uppercase", "Lowercase", ZU_WINBOX_MENUSEPARATOR, "Color", "Reset color",
         ZU_WINBOX_MENUSEPARATOR, "Set bitmap", "Reset bitmap", ZU_WINBOX_MENUSEPARATOR, "Set password", "Encrypt",
         "Decrypt"},
        {"Bitmap", "Insert", "Delete", "Edit", nullptr},
        {"Wex", "Goto function", "Get tree", "Compile F10", "Link", "Run F5", nullptr},
        {"Plugin", "Load", "Close", "Launch", nullptr},
    };
    for (const auto &t : items)
        for (int i = 1; i < 15 && t[i] != nullptr; i++)
            zu_winbox_addmenu(m, t[0], t[i]);
}

// Clamping of cursor and scroll into the document, in the editor's order.
void clamp(ttexteditorstate *ed)
{
    // The order matters: the line is settled first because its length bounds the column, and the
    // scroll is then fitted around the settled cursor.
    twinbox &tb = ptr_twinbox;
    int n = zu_winbox_texteditorgetnbline(ed->document);
    if (tb.startupcursory >= n) tb.startupcursory = n - 1;
    if (tb.startupcursory < 0) tb.startupcursory = 0;
    int len = zu_winbox_texteditorlinelength(ed, tb.startupcursory);
    if (tb.startupcursorx > len) tb.startupcursorx = len;
    if (tb.startupcursorx < 0) tb.startupcursorx = 0;
    // A scroll beyond the end of a shorter line falls back to show its last two characters; for
    // lines under two characters this goes negative and the next test brings it to 0.
    if (tb.editorshiftx > len) tb.editorshiftx = len - 2;
    if (tb.editorshiftx < 0) tb.editorshiftx = 0;
    if (tb.editorshifty < tb.startupcursory - ed->nbchary + 1) tb.editorshifty = tb.startupcursory - ed->nbchary + 1;
    if (tb.editorshifty > tb.startupcursory) tb.editorshifty = tb.startupcursory;
    if (tb.editorshifty < 0) tb.editorshifty = 0;
    if (tb.editorshiftx > tb.startupcursorx) tb.editorshiftx = tb.startupcursorx;
    // The cursor may stand at a distance of exactly nbcharx cells from the left edge: with 80
    // columns and the cursor at 100 the scroll becomes 20. That is why lines are drawn one cell
    // wider than nbcharx.
    if (tb.editorshiftx + ed->nbcharx < tb.startupcursorx) tb.editorshiftx = tb.startupcursorx - ed->nbcharx;
    if (tb.editorshiftx > len) tb.editorshiftx = len - 2;
    if (tb.editorshiftx < 0) tb.editorshiftx = 0;
}

// Splits a 16-bit colour of 5, 6 and 5 bits into bytes, leaving the low bits zero. 0xFFE0 gives
// 248, 252 and 0.
void factors(int c, int *r, int *g, int *b)
{
    *r = (c >> 8) & 0xF8;
    *g = (c >> 3) & 0xFC;
    *b = (c << 3) & 0xF8;
}

void box(int x, int y, int w, int h, int color)
{
    int r, g, b;
    factors(color, &r, &g, &b);
    zu_screen_drawbox(x, y, w, h, 255, r, g, b, 0, 255, 255, 255, 255);
}

struct area {
    int ox, oy;       // text origin
    int boxw, boxh;   // the "Editor" box in pixels
    int cellw, cellh; // font 1 cell
};

// The picture of line j, drawn at the y of that line and clipped to the
// text area.
void drawpicture(ttexteditorstate *ed, const area &a, int j)
{
    int32_t num = -1;
    zu_winbox_texteditorgetline(ed->document, nullptr, nullptr, &num, j);
    zu_tbitmap *p = zu_winbox_texteditorgetptrbitmap(ed->document, num);
    if (p == nullptr) return;
    // Unpacking is done on a copy, so the document's own picture stays as stored. The copy is
    // freed at the end, whether or not any of it was visible.
    zu_tbitmap *copy = zu_bitmap_copy(p);
    if (copy == nullptr) return;
    zu_bitmap_decrunch(copy);
    int x = a.ox - ptr_twinbox.editorshiftx * a.cellw;
    // A picture narrower than the text area is centred: a box of 506 and a picture of 100 give a
    // shift of 200 pixels.
    if (copy->sizex < a.boxw - 6) x += (a.boxw - copy->sizex - 6) / 2;
    int y = a.oy + (j - ptr_twinbox.editorshifty) * a.cellh;
    // The area leaves 3 pixels on each side of the box, so its last pixel is origin + size - 7. sx
    // and sy are the first picture pixels inside it, ex and ey the ends, exclusive. A picture
    // starting 24 pixels above the area gets sy = 24.
    int x0 = a.ox, y0 = a.oy, x1 = a.ox + a.boxw - 7, y1 = a.oy + a.boxh - 7;
    int sx = x < x0 ? x0 - x : 0, sy = y < y0 ? y0 - y : 0;
    int ex = x + copy->sizex - 1 > x1 ? x1 - x + 1 : copy->sizex;
    int ey = y + copy->sizey - 1 > y1 ? y1 - y + 1 : copy->sizey;
    if (ex > sx && ey > sy)
        zu_screen_drawbitmapblock(x + sx, y + sy, sx, sy, ex - sx, ey - sy, copy, 0, 255, 255, 255, 255);
    zu_bitmap_free(copy);
}

// Prints columns [from, to) of a line at column x of the area.
void printrun(const char *text, int from, int to, int x, int y, int color)
{
    tstr part;
    int n = to - from;
    if (n <= 0) return;
    memcpy(part, text + from, (size_t)n);
    part[n] = 0;
    zu_winbox_printfont(part, x, y, 1, color);
}

void drawline(ttexteditorstate *ed, const area &a, int i)
{
    twinbox &tb = ptr_twinbox;
    bool selectonly = (ed->flag & zu_winbox_texteditor_flagselectonly) != 0;
    int y = a.oy + (i - tb.editorshifty) * a.cellh;
    // Pictures belonging to lines above the view may reach down into it, so the first visible line
    // also draws those of up to 342 lines before it. Going upwards in line number lets later
    // pictures cover earlier ones, and text comes after them all.
    if (i == tb.editorshifty)
        for (int j = i - 342 < 0 ? 0 : i - 342; j < i; j++)
            drawpicture(ed, a, j);
    drawpicture(ed, a, i);
    bool cursorline = i == tb.startupcursory;
    if (cursorline) {
        int cx = a.ox + (tb.startupcursorx - tb.editorshiftx) * a.cellw;
        // Only the cursor's line advances the counter, so it steps once per drawn pass. The cursor
        // shows for values 0 to 16 and is hidden for 17 to 31.
        ed->blink = (ed->blink + 1) % 32;
        if (selectonly) {
            box(a.ox, y, (ed->nbcharx + 1) * a.cellw, a.cellh, zu_winbox_getcolor0());
            if (ed->blink <= 16) box(cx, y, a.cellw, a.cellh, zu_winbox_getcolor2());
        } else {
            const twinboxcolor &c4 = tb.color[4];
            zu_screen_drawbox(a.ox, y, (ed->nbcharx + 1) * a.cellw, a.cellh, 255, c4.red - 16, c4.green - 16,
                              c4.blue - 16, 0, 255, 255, 255, 255);
            if (ed->blink <= 16)
                for (int k = 2; k >= 1; k--)
                    zu_screen_drawline((float)cx, (float)(y + a.cellh - k), (float)(cx + a.cellw - 1),
                                       (float)(y + a.cellh - k), 255, 0, 0, 0, 0, 255, 255, 255, 255);
        }
    }
    char *text = nullptr;
    int32_t color = -1;
    zu_winbox_texteditorgetline(ed->document, &text, &color, nullptr, i);
    // The cursor is already drawn by now, so it still appears on a line that has no text in view.
    if (text == nullptr) return;
    int len = (int)strnlen(text, 511);
    if (len <= tb.editorshiftx) return;
    int from = tb.editorshiftx, to = from + ed->nbcharx + 1;
    if (to > len) to = len;
    if (selectonly && cursorline) {
        printrun(text, from, to, a.ox, y, 0xFFE0);
        return;
    }
    // Both stay 0 when nothing is selected, which makes the middle run below empty.
    int s0 = 0, s1 = 0;
    zu_winbox_texteditorselectedcolumns(ed, i, &s0, &s1);
    // Runs before, inside and after the selection.
    int cuts[4] = {from, clampint(s0, from, to), clampint(s1, from, to), to};
    // With columns 0 to 20 in view and 5 to 9 selected, the cuts are 0, 5, 9, 20 and the runs 0-5,
    // 5-9 and 9-20. Empty runs are skipped.
    for (int k = 0; k < 3; k++) {
        int r0 = cuts[k], r1 = cuts[k + 1];
        // Should the selection's end come before its start, the last run begins at the start cut,
        // so no column is printed twice.
        if (k == 2 && r0 < cuts[1]) r0 = cuts[1];
        if (r1 <= r0) continue;
        int x = a.ox + (r0 - from) * a.cellw;
        if (k == 1) {
            box(x, y, (r1 - r0) * a.cellw, a.cellh, zu_winbox_getcolor0());
            printrun(text, r0, r1, x, y, 0xFFE0);
        } else {
            // A line's own colour wins; -1 leaves the choice to the syntax colouring, asked at the
            // first column of the run.
            printrun(text, r0, r1, x, y, color != -1 ? color : zu_winbox_getsyntaxcolorfont(text, r0));
        }
    }
}

void drawtext(ttexteditorstate *ed, const area &a)
{
    int n = zu_winbox_texteditorgetnbline(ed->document);
    for (int i = ptr_twinbox.editorshifty; i < n && i < ptr_twinbox.editorshifty + ed->nbchary; i++)
        drawline(ed, a, i);
}

// The next key: queued moves are applied on the way, then a queued key,
// else the keyboard's.
int takekey(ttexteditorstate *ed)
{
    while (ed->nbkeyqueue > 0) {
        int code = ed->keyqueue[0];
        int used = 1;
        if (code == zu_winbox_texteditor_keymove) {
            int x = ed->nbkeyqueue > 1 ? ed->keyqueue[1] : 0, y = ed->nbkeyqueue > 2 ? ed->keyqueue[2] : 0;
            used = ed->nbkeyqueue < 3 ? ed->nbkeyqueue : 3;
            zu_winbox_texteditorsetcursor(ed, x, y);
        }
        ed->nbkeyqueue -= used;
        memmove(ed->keyqueue, ed->keyqueue + used, sizeof(int32_t) * (size_t)ed->nbkeyqueue);
        if (code != zu_winbox_texteditor_keymove) return code;
    }
    return zu_keyboard_inkey();
}

void wipe(char *s, size_t n)
{
    // Writing through volatile keeps the stores, which could otherwise be dropped because the
    // memory is released right after.
    volatile char *v = s;
    for (size_t i = 0; i < n; i++)
        v[i] = 0;
}

// The drawing half of a pass: the window (unless keys are queued), the
// clamped cursor, the status line and the visible text.
area draw(ttexteditorstate *ed)
{
    twinbox &tb = ptr_twinbox;
    if (ed->nbkeyqueue == 0) zu_winbox_windowdisplay(ed->window);
    area a;
    a.ox = zu_winbox_windowgetrealposxressource(ed->window, "Editor") + 3;
    a.oy = zu_winbox_windowgetrealposyressource(ed->window, "Editor") + 3;
    a.boxw = zu_winbox_windowgetsizexressource(ed->window, "Editor");
    a.boxh = zu_winbox_windowgetsizeyressource(ed->window, "Editor");
    a.cellw = fontx();
    a.cellh = fonty();
    // Guarantees at least one line, so that the clamped cursor always has a line to stand on.
    if (zu_winbox_texteditorgetnbline(ed->document) == 0) zu_winbox_texteditorinsertline(ed->document, "", -1, -1, -1);
    clamp(ed);
    // The scrollers hold the addresses of these fields, so refreshing them here is enough to
    // follow an edited document. A line of 10 characters has 11 cursor columns, 0 to 10, hence the
    // + 1.
    ed->vmin = 0;
    ed->vmax = zu_winbox_texteditorgetnbline(ed->document);
    ed->hmin = 0;
    ed->hmax = zu_winbox_texteditorlinelength(ed, tb.startupcursory) + 1;
    char number[32];
    zu_str_copy(ed->status, "Line: ");
    // Positions count from 0 inside and from 1 for the user: the document's start in insert mode
    // reads "Line: 1 Col: 1 INS".
    zu_str_inttodec(number, tb.startupcursory + 1);
    zu_str_append(ed->status, number);
    zu_str_append(ed->status, " Col: ");
    zu_str_inttodec(number, tb.startupcursorx + 1);
    zu_str_append(ed->status, number);
    zu_str_append(ed->status, ed->insertmode ? " INS" : " OVR");
    drawtext(ed, a);
    return a;
}

// One pass; 1 once the window is to close.
int pass(ttexteditorstate *ed)
{
    twinbox &tb = ptr_twinbox;
    area a = draw(ed);
    int key = takekey(ed);
    // The handler sees the menu code stored by the previous pass together with this pass's key.
    bool track = zu_winbox_texteditorhandle(ed, key) != 0;
    if (ed->closing) return 1;
    // Select-only mode makes the cursor follow the mouse. With cells 8 wide, a scroll of 3 and the
    // mouse 40 pixels into the text, the column is 3 + 5 = 8. Positions outside the document are
    // clamped by the next draw.
    if ((ed->flag & zu_winbox_texteditor_flagselectonly) && track) {
        int x = tb.editorshiftx + (zu_mouse_getposx() - a.ox) / a.cellw;
        int y = tb.editorshifty + (zu_mouse_getposy() - a.oy) / a.cellh;
        zu_winbox_texteditorsetcursor(ed, x, y);
    }
    // While keys are queued the pass ends before the screen update and the window test. The menu
    // code must be cleared, or the same menu command would run again with the next queued key.
    if (ed->nbkeyqueue > 0) {
        ed->menucode = 0;
        return 0;
    }
    zu_mouse_displaydynamic();
    ed->menucode = zu_winbox_windowtestdynamic(ed->window, nullptr, nullptr);
    // -1 is the window's own close request, not a menu item, so it is reset before anything else
    // can read it. Read-only editors close without a question.
    if (ed->menucode == -1) {
        ed->menucode = 0;
        // A toolkit gone meanwhile (a script run from the editor) can
        // answer no question: the window closes.
        if (!zu_winbox_isinstalled() || zu_winbox_texteditorisreadonly(ed) ||
            zu_winbox_request("Do you want to quit Basic editor?", -1, -1) == 0)
            zu_winbox_texteditorclose(ed, 0);
    }
    return ed->closing;
}

} // namespace

int zu_winbox_texteditorisreadonly(ttexteditorstate *editor)
{
    return editor != nullptr && (editor->flag & zu_winbox_texteditor_flagreadonly) != 0;
}

void zu_winbox_texteditorpushkey(ttexteditorstate *editor, int key)
{
    if (editor == nullptr) return;
    // The queue grows by one cell per key, starting from null. If memory runs out, the key is
    // dropped and the old queue stays valid.
    void *grown = zu_mem_realloc(editor->keyqueue, (int)sizeof(int32_t) * (editor->nbkeyqueue + 1));
    if (grown == nullptr) return;
    editor->keyqueue = static_cast<int32_t *>(grown);
    editor->keyqueue[editor->nbkeyqueue++] = key;
}

void zu_winbox_texteditorpushmove(ttexteditorstate *editor, int x, int y)
{
    // The marker must come first, then column and line, since that is the order in which the queue
    // is read back.
    zu_winbox_texteditorpushkey(editor, zu_winbox_texteditor_keymove);
    zu_winbox_texteditorpushkey(editor, x);
    zu_winbox_texteditorpushkey(editor, y);
}

void zu_winbox_texteditorsetcursor(ttexteditorstate *editor, int x, int y)
{
    // Nothing is checked against the document here; the next draw clamps. The scrollers are bound
    // to both the cursor and its target, so the two are written together.
    ptr_twinbox.startupcursorx = x;
    ptr_twinbox.startupcursory = y;
    if (editor == nullptr) return;
    editor->targetx = x;
    editor->targety = y;
}

int zu_winbox_texteditoritem(ttexteditorstate *editor, int key, const char *title, const char *item, int fkey)
{
    if (editor == nullptr) return 0;
    // An fkey of 0 means the item has no function key; without this test a key value of 0 would
    // pick it. The menu code is likewise compared only when above 0, its idle value.
    if (fkey != 0 && key == fkey) return 1;
    return editor->menucode > 0 && editor->menucode == zu_winbox_getmenu(editor->menu, title, item);
}

void zu_winbox_texteditorclose(ttexteditorstate *editor, int result)
{
    if (editor == nullptr) return;
    // Nothing is freed here, so a command can keep using the record until the pass returns.
    editor->closing = 1;
    editor->result = result;
}

// Set by the modal loop only; an editor that was just opened for drawing is not reported.
ttexteditorstate *zu_winbox_texteditorcurrent(void) { return current; }

void zu_winbox_texteditorsetstartupcursor(int cursorx, int cursory)
{
    // Unlike the cursor setter above, this leaves an open editor's targets alone. The next opened
    // editor takes the position over.
    ptr_twinbox.startupcursorx = cursorx;
    ptr_twinbox.startupcursory = cursory;
}

void zu_winbox_texteditorgetstartupcursor(int32_t *cursorx, int32_t *cursory)
{
    if (cursorx != nullptr) *cursorx = ptr_twinbox.startupcursorx;
    if (cursory != nullptr) *cursory = ptr_twinbox.startupcursory;
}

ttexteditorstate *zu_winbox_texteditoropen(const char *title, zu_twbtexteditor *document, int posx, int posy,
                                           int nbcharx, int nbchary, int flag)
{
    twinbox &tb = ptr_twinbox;
    if (document == nullptr || !zu_winbox_isinstalled()) return nullptr;
    if (title == nullptr) title = "";
    // Controls keep 32-bit addresses of the record's fields: it lives in
    // the engine's heaps.
    auto *ed = static_cast<ttexteditorstate *>(zu_mem_clearalloc((int)sizeof(ttexteditorstate)));
    if (ed == nullptr) return nullptr;
    ed->document = document;
    zu_winbox_texteditorcrunch(ed->document, 0);
    // The wanted position has to be saved as the scroller targets before the shared fields are
    // zeroed on the next lines.
    ed->targetx = tb.startupcursorx;
    ed->targety = tb.startupcursory;
    tb.startupcursorx = tb.startupcursory = tb.editorshiftx = tb.editorshifty = 0;
    windowsize(&nbcharx, &nbchary);
    ed->nbcharx = nbcharx;
    ed->nbchary = nbchary;
    if (flag & zu_winbox_texteditor_flagselectonly) flag |= zu_winbox_texteditor_flagreadonly;
    ed->flag = flag;
    ed->menu = zu_winbox_createmenu();
    buildmenu(ed->menu);
    // Sizes here count 4 units per column and 6 per line, plus room for the borders and scrollers:
    // 80 by 25 gives 343 by 168. Drawing asks the window for the real pixel positions instead.
    zu_tbitmap *picture =
        zu_winbox_windowcreatebitmap(title, 4 * nbcharx + 23, 6 * nbchary + 18, ed->menu, zu_winbox_getcolor1(),
                                     zu_winbox_getcolor2(), zu_winbox_getcolor3());
    ed->window = zu_winbox_windowcreate(title, picture, ed->menu, 0, posx, posy);
    // Without a window nobody else owns the picture and the menu, so both are released here, and
    // the document is packed again before the caller gets null.
    if (ed->window == nullptr) {
        zu_bitmap_free(picture);
        zu_winbox_freemenu(ed->menu);
        zu_winbox_texteditorcrunch(ed->document, 2);
        zu_mem_dealloc(ed);
        return nullptr;
    }
    ed->vmax = zu_winbox_texteditorgetnbline(ed->document);
    ed->hmax = 513;
    zu_twbwindow *w = ed->window;
    // The drawing code looks this control up by the name "Editor". From here on the controls point
    // into the record and the toolkit state, so the record must outlive the window.
    zu_winbox_windowcreatewhiteboxressource(w, "Editor", "", 2, 10, 4 * nbcharx + 6, 6 * nbchary + 1, 0);
    zu_winbox_windowcreatevscrollerressource(w, "Editorvscroller", "", 4 * nbcharx + 12, 10, &ed->vmin, &ed->vmax, 48,
                                             &tb.startupcursory, &ed->targety, 0);
    zu_winbox_windowcreatehscrollerressource(w, "Editorhscroller", "", 2, 6 * nbchary + 16, &ed->hmin, &ed->hmax, 5,
                                             &tb.startupcursorx, &ed->targetx, 0);
    zu_winbox_windowcreatecharinputressource(w, "Info", "", 87, 6 * nbchary + 16, 30, ed->status, 0);
    ed->insertmode = 1;
    // The cleared record would otherwise hold 0, 0, a real position, as its selection anchor.
    ed->anchorx = ed->anchory = -1;
    return ed;
}

void zu_winbox_texteditordraw(ttexteditorstate *editor)
{
    if (editor != nullptr) draw(editor);
}

int zu_winbox_texteditorfinish(ttexteditorstate *editor, zu_twbtexteditor **document)
{
    if (editor == nullptr) return 0;
    zu_mem_dealloc(editor->keyqueue);
    // The window goes before the record because its controls point into it.
    zu_winbox_windowkill(editor->window);
    zu_winbox_texteditorcrunch(editor->document, 2);
    // A command may have replaced the document, so the caller's old pointer may no longer be valid
    // and must be overwritten.
    if (document != nullptr) *document = editor->document;
    // The result is read and the password wiped while the record still exists.
    int result = editor->result;
    wipe(editor->password, sizeof editor->password);
    zu_mem_dealloc(editor);
    return result;
}

int zu_winbox_texteditor(const char *title, zu_twbtexteditor **document, int posx, int posy, int nbcharx, int nbchary,
                         int flag)
{
    // Without a document no window opens; only the shared scroll is reset. The answer 0 is also
    // that of a failed open and of a plain exit.
    if (document == nullptr || *document == nullptr) {
        ptr_twinbox.editorshiftx = 0;
        ptr_twinbox.editorshifty = 0;
        return 0;
    }
    ttexteditorstate *ed = zu_winbox_texteditoropen(title, *document, posx, posy, nbcharx, nbchary, flag);
    if (ed == nullptr) return 0;
    // The outer editor is remembered on the stack, so an editor run from a command of another one
    // restores it on return.
    ttexteditorstate *outer = current;
    current = ed;
    while (!pass(ed)) {
    }
    current = outer;
    return zu_winbox_texteditorfinish(ed, document);
}
