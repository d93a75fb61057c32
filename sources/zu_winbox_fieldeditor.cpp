// Velkoran Zu window toolkit: the field editor dialog, a two-column table
// of a field's keys with second-click editing by control kind, buttons for
// the keys, nested editors for sub-fields, and fld load and save.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_grapheditor.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_str.h"
#include "zu_sys.h"

#include <cstdio>
#include <cstring>

namespace {

// The table shows 28 rows of 12 pixels, 336 in all, which is the height of the column line drawn
// in build.
const int NBROW = 28;
const int ROWHEIGHT = 12;
const int HOVERWIDTH = 570;  // hover area from box x + 3
const int SELECTWIDTH = 558; // press area and highlight from box x + 3
const int KEYCOLUMN = 280;   // value column starts here, from box x
const int NAMECUT = 34;
// One less than the padded width, so at least one space separates a long name from its value.
const int NAMEWIDTH = 35;
// 35 characters of name column leave 34 for the value.
const int ROWCUT = 69;

// The dialog's state lives in engine memory: its controls keep the
// addresses of these buffers and ints in 32-bit words.
struct tfieldeditor {
    // Load can replace this pointer, so callers must go on with the field that zu_winbox_field
    // returns.
    zu_tfield *field;
    zu_twinboxtreeselect *tree;
    const char *title;
    int posx;
    int posy;
    zu_twbwindow *w;
    int32_t selected;
    tstr filename;
    // These texts and the colour below mirror the selected key. loadbuffers refills them on each
    // pass of the main loop, so an edit must reach the field before that.
    tstr key;
    tstr value;
    tstr control;
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t min; // scroller range and position
    int32_t max;
    // Index of the key on the top row; row i shows key first + i.
    int32_t first;
    int32_t target;
    int32_t scratch[4]; // values a dialog edits by address
    // Top left of the table in client pixels, read back from the window once it is built.
    int boxx;
    int boxy;
    tfieldeditor *outer; // the editor this one runs inside, or null
};

// The innermost open editor: the chain of open editors goes outward.
tfieldeditor *innermost = nullptr;

int palette(int i) { return ptr_twinbox.color[i].packed; }

int count(const tfieldeditor &e) { return zu_field_getnbkey(e.field); }

// The upper bound matters as well: a text import can leave fewer keys than the selected index.
bool selection(const tfieldeditor &e) { return e.selected >= 0 && e.selected < count(e); }

// Takes the row on the screen, not the key index.
int rowy(const tfieldeditor &e, int i) { return e.boxy + ROWHEIGHT * i + 2; }

// The key name cut and padded to the value column, then the value.
void rowtext(char *out, zu_tfield *field, int k)
{
    const char *name = zu_field_getindexedkeyname(field, k), *value = zu_field_getindexedkeyvalue(field, k);
    snprintf(out, ZU_STRSIZE, "%-*.*s%s", NAMEWIDTH, NAMECUT, name != nullptr ? name : "",
             value != nullptr ? value : "");
    out[ROWCUT] = 0;
}

// Must run after buttons() in each pass. Before it, the text typed into a control would be
// overwritten by the field's old text instead of being stored.
void loadbuffers(tfieldeditor &e)
{
    if (!selection(e)) {
        e.key[0] = e.value[0] = e.control[0] = 0;
        e.alpha = 255;
        e.red = e.green = e.blue = 0;
        return;
    }
    zu_str_copy(e.key, zu_field_getindexedkeyname(e.field, e.selected));
    zu_str_copy(e.value, zu_field_getindexedkeyvalue(e.field, e.selected));
    zu_str_copy(e.control, zu_field_getindexedkeycontrol(e.field, e.selected));
    zu_field_getindexedkeycolor(e.field, e.selected, &e.alpha, &e.red, &e.green, &e.blue);
}

// Writes name, value and control together, so all three buffers must belong to key k even when
// only one was edited.
void storebuffers(tfieldeditor &e, int k) { zu_field_renamekey(e.field, k, e.key, e.value, e.control); }

void keytobuffers(tfieldeditor &e, int k)
{
    zu_str_copy(e.key, zu_field_getindexedkeyname(e.field, k));
    zu_str_copy(e.value, zu_field_getindexedkeyvalue(e.field, k));
    zu_str_copy(e.control, zu_field_getindexedkeycontrol(e.field, k));
}

// Comma field n of a value, "" past its end.
void commafield(char *out, const char *value, int n)
{
    const char *p = value;
    for (int k = 0; k < n; k++) {
        p = strchr(p, ',');
        if (p == nullptr) {
            out[0] = 0;
            return;
        }
        p++;
    }
    // Stops at the next comma or at the end of the text. From "10,20,30,40", field 2 is "30"; from
    // "10,20" it is empty, as the second search for a comma finds none.
    size_t len = strcspn(p, ",");
    if (len > ZU_STRSIZE - 1) len = ZU_STRSIZE - 1;
    memcpy(out, p, len);
    out[len] = 0;
}

// Field 0 of the control text is the kind, and the choices start at field 1. Exactly two choices
// swap in place without a dialog; any other number opens the selection list.
void editlist(tfieldeditor &e, int k)
{
    tstr one, two, three;
    bool two_choices = zu_str_getfield(one, e.control, 1) >= 0 && zu_str_getfield(two, e.control, 2) >= 0 &&
                       zu_str_getfield(three, e.control, 3) < 0;
    if (two_choices) {
        // A value that matches neither choice becomes the first one.
        zu_str_copy(e.value, zu_str_cmpcase(e.value, one) == 0 ? two : one);
        storebuffers(e, k);
        return;
    }
    tstr choice;
    for (int n = 1; zu_str_getfield(choice, e.control, n) >= 0; n++)
        zu_winbox_addselect(0, choice, 0);
    int chosen = zu_winbox_select("Select", nullptr, nullptr, -1, -1, 0);
    // The list counts from 0 and the choices from 1, so entry 0 is field 1. The text is fetched
    // again because the loop above ended on a failed fetch. A negative result leaves the key as it
    // was.
    if (chosen < 0 || zu_str_getfield(choice, e.control, chosen + 1) < 0) return;
    zu_str_copy(e.value, choice);
    storebuffers(e, k);
}

// The value holds alpha, red, green and blue in that order, as in "255,10,20,30". It is written
// back in the same form, so the next edit can split it again.
void editcolor(tfieldeditor &e, int k)
{
    tstr part;
    for (int n = 0; n < 4; n++) {
        commafield(part, e.value, n);
        e.scratch[n] = zu_str_dectoint(part);
    }
    zu_winbox_selectcolor(&e.scratch[0], &e.scratch[1], &e.scratch[2], &e.scratch[3]);
    snprintf(e.value, sizeof e.value, "%d,%d,%d,%d", (int)e.scratch[0], (int)e.scratch[1], (int)e.scratch[2],
             (int)e.scratch[3]);
    storebuffers(e, k);
}

// A second press on the selected row edits the column pressed.
void editrow(tfieldeditor &e, int k, int i, bool keycolumn)
{
    // Reads the key afresh because storebuffers rewrites all three texts, including the columns
    // not edited here.
    keytobuffers(e, k);
    if (keycolumn) {
        zu_winbox_windowinput(e.w, e.key, 32, e.boxx + 3, rowy(e, i), palette(4), 1, palette(0));
        storebuffers(e, k);
        return;
    }
    tstr kind = "";
    // A control text without a kind leaves this empty, and the value is then edited as plain text.
    if (zu_str_getfield(kind, e.control, 0) < 0) kind[0] = 0;
    if (zu_str_cmpcase(kind, "bool") == 0) {
        // Only "0" turns into "1"; everything else, an empty value included, becomes "0".
        zu_str_copy(e.value, zu_str_cmp(e.value, "0") == 0 ? "1" : "0");
        storebuffers(e, k);
    } else if (zu_str_cmpcase(kind, "list") == 0) {
        editlist(e, k);
    } else if (zu_str_cmpcase(kind, "color") == 0) {
        editcolor(e, k);
    } else if (zu_str_cmpcase(kind, "id") == 0) {
        e.scratch[0] = zu_str_dectoint(e.value);
        zu_winbox_idmodify(e.key, &e.scratch[0], -1, -1);
        zu_str_inttohex(e.value, e.scratch[0]);
        storebuffers(e, k);
    } else {
        zu_winbox_windowinput(e.w, e.value, 32, e.boxx + KEYCOLUMN + 3, rowy(e, i), palette(4), 1, palette(0));
        storebuffers(e, k);
    }
}

// Paints straight over the window, so it must follow windowdisplay in each pass. The mouse is
// converted to client coordinates to match the table's.
void drawrows(tfieldeditor &e)
{
    int mx = zu_mouse_getposx() - zu_winbox_windowgetuserposx(e.w);
    int my = zu_mouse_getposy() - zu_winbox_windowgetuserposy(e.w);
    zu_tbitmap *strip = ptr_twinbox.submenuselect;
    for (int i = 0; i < NBROW; i++) {
        int k = e.first + i, y = rowy(e, i);
        if (k >= count(e)) break;
        tstr text;
        rowtext(text, e.field, k);
        // No hover while a press is pending. Hover takes precedence over the selection colours, so
        // a selected row under the pointer shows the strip instead.
        bool hover = mx >= e.boxx + 3 && mx < e.boxx + 3 + HOVERWIDTH && my >= y && my < y + ROWHEIGHT &&
                     zu_mouse_getleftbutton() != 1;
        int color = palette(0);
        if (hover) {
            // The strip's first column spread over the row: the picture
            // drawn whole would spill past the table.
            if (strip != nullptr)
                for (int x = 0; x < SELECTWIDTH; x++)
                    zu_winbox_windowdrawbitmapblock(e.w, e.boxx + 3 + x, y, 0, 0, 1, strip->sizey, strip, 10, 255, 255,
                                                    255, 255);
        } else if (k == e.selected) {
            int r, g, b;
            zu_winbox_colorfactors(palette(2), &r, &g, &b);
            zu_winbox_windowdrawbox(e.w, e.boxx + 3, y, SELECTWIDTH, 11, 255, r, g, b, 0, 255, 255, 255, 255);
            color = palette(4);
        }
        zu_winbox_windowprint(e.w, text, e.boxx + 3, y, 1, color);
    }
}

// The first press on a row selects it and a second one edits it. With first at 10, a press 27
// pixels below the box top falls in row 2, which starts at 26, and so means key 12.
void press(tfieldeditor &e)
{
    int mx = zu_mouse_getposx() - zu_winbox_windowgetuserposx(e.w);
    int my = zu_mouse_getposy() - zu_winbox_windowgetuserposy(e.w);
    if (mx < e.boxx + 3 || mx >= e.boxx + 3 + SELECTWIDTH) return;
    for (int i = 0; i < NBROW; i++) {
        int y = rowy(e, i), k = e.first + i;
        if (my < y || my >= y + ROWHEIGHT) continue;
        // A press below the last key keeps the current selection.
        if (k >= count(e)) return;
        bool again = e.selected == k;
        e.selected = k;
        // A press that only selects is left at state 1, so the window test later in the same pass
        // still sees it.
        if (!again) return;
        // The press is taken: the line editors end on the next one.
        zu_mouse_setleftbutton(2);
        editrow(e, k, i, mx < e.boxx + KEYCOLUMN);
        return;
    }
}

void savefailed(const char *name)
{
    tstr line;
    // The name is limited to 400 characters so that a long path does not push the end of the
    // message out of the line.
    snprintf(line, sizeof line, "zu_winbox_field() error: %.400s not saved!", name);
    zu_winbox_printcolorconsol(line, 0xF800);
    snprintf(line, sizeof line, "The field was not saved to %.400s", name);
    zu_winbox_request(line, -1, -1);
}

// Written through the file layer's safe path, so a failed write keeps the
// old file; the failure is told rather than passed over.
void save(tfieldeditor &e)
{
    // The error flag is shared, so it is cleared first; otherwise an earlier failure would be
    // reported as one of this save.
    zu_file_error = 0;
    zu_field_save(e.field, e.filename);
    if (zu_file_error != 0) savefailed(e.filename);
}

// Asks for a name; false when cancelled.
bool ask(tfieldeditor &e, const char *title)
{
    // The dialog works on a copy, since an empty name means cancelled and the current file name
    // must survive that.
    tstr name;
    zu_str_copy(name, e.filename);
    zu_winbox_fileselect(title, "fld", name, -1, -1);
    if (name[0] == 0) return false;
    zu_str_copy(e.filename, name);
    return true;
}

void load(tfieldeditor &e)
{
    if (!ask(e, "Load field")) return;
    zu_tfield *loaded = zu_field_load(e.filename);
    // A failed load keeps the field being edited, with its selection and scroll position.
    if (loaded == nullptr) return;
    // The options store is replaced at once: nothing may go on holding
    // the field freed here.
    if (zu_sys_getfield() == e.field) zu_sys_setfield(loaded);
    zu_field_free(e.field);
    e.field = loaded;
    // The selection and the scroll position are indexes into the old keys and mean nothing in the
    // new field.
    e.selected = -1;
    e.first = e.target = 0;
}

void textedition(tfieldeditor &e)
{
    zu_twbtexteditor *document = zu_field_exporttotexteditor(e.field);
    // The copy is the reference for telling whether anything was edited. Both documents belong to
    // this function and are freed at its end.
    zu_twbtexteditor *before = zu_winbox_texteditorcopy(document);
    zu_winbox_texteditor("Field text edition", &document, -1, -1, -1, -1, 0);
    // The text form holds names, values and controls only: an unchanged
    // text keeps ids, colours and sub-fields, and the import never takes
    // the field's own text document and graph with the old keys.
    if (zu_winbox_texteditorcmp(document, before) != 0) {
        // The text document and graph are detached for the import and put back afterwards. The
        // order matters: while the import runs, the field holds neither.
        zu_twbtexteditor *text = zu_field_gettexteditor(e.field);
        zu_tgrapheditor *graph = zu_field_getgrapheditor(e.field);
        zu_field_settexteditor(e.field, nullptr);
        zu_field_setgrapheditor(e.field, nullptr);
        zu_field_importfromtexteditor(e.field, document);
        zu_field_settexteditor(e.field, text);
        zu_field_setgrapheditor(e.field, graph);
        // The edited text may have fewer keys than before, which would leave the selection past
        // the end.
        if (!selection(e)) e.selected = -1;
    }
    zu_winbox_texteditorfree(before);
    zu_winbox_texteditorfree(document);
}

// The graph editor hands back the graph to keep (the one given may be
// gone); a graph of no node, picture or reference is none.
void editgraph(tfieldeditor &e)
{
    zu_tgrapheditor *graph = zu_field_getgrapheditor(e.field);
    // Detached before the launch, so that the field does not point to a graph the editor may have
    // replaced.
    zu_field_setgrapheditor(e.field, nullptr);
    graph = zu_grapheditor_launch(graph != nullptr ? graph : zu_grapheditor_new());
    if (zu_grapheditor_getnbnode(graph) == 0 && zu_grapheditor_getnbbitmap(graph) == 0 &&
        zu_grapheditor_getnbref(graph) == 0) {
        zu_grapheditor_free(graph);
        graph = nullptr;
    }
    zu_field_setgrapheditor(e.field, graph);
}

void edittext(tfieldeditor &e)
{
    zu_twbtexteditor *document = zu_field_gettexteditor(e.field);
    if (document == nullptr) document = zu_winbox_texteditornew();
    // The document is passed by address, so the pointer may have changed on return and has to be
    // read from here on.
    zu_winbox_texteditor("Text", &document, -1, -1, -1, -1, 0);
    // The editor gives an empty document its one blank line to type on;
    // left as that, the document is still empty.
    int lines = zu_winbox_texteditorgetnbline(document);
    char *first = nullptr;
    if (lines == 1) zu_winbox_texteditorgetline(document, &first, nullptr, nullptr, 0);
    bool blank = lines == 0 || (lines == 1 && first != nullptr && first[0] == 0);
    // A picture counts as content even without text. An empty document is stored as null, which
    // lets childfield recognise a sub-field that holds nothing.
    if (blank && zu_winbox_texteditorgetnbbitmap(document) == 0) {
        zu_winbox_texteditorfree(document);
        document = nullptr;
    }
    zu_field_settexteditor(e.field, document);
}

// Needs both a selected key and a tree. The chosen text replaces the value, while name and control
// are rewritten unchanged; a negative result changes nothing.
void treeselection(tfieldeditor &e)
{
    if (!selection(e) || e.tree == nullptr) return;
    tstr text = "";
    if (zu_winbox_treeselect(e.tree, "Tree selection", nullptr, text, -1, -1) < 0) return;
    keytobuffers(e, e.selected);
    zu_str_copy(e.value, text);
    storebuffers(e, e.selected);
}

// Runs a whole nested editor on the key's sub-field, creating one if there is none. The returned
// pointer is the one to store, since a load in the nested editor replaces the field. A sub-field
// left without keys, text or graph is freed and the key gets null.
void childfield(tfieldeditor &e, int k)
{
    zu_tfield *sub = zu_field_getindexedkeyfield(e.field, k);
    if (sub == nullptr) sub = zu_field_new();
    sub = zu_winbox_field(sub, e.title, e.tree, e.posx, e.posy);
    if (zu_field_getnbkey(sub) == 0 && zu_field_gettexteditor(sub) == nullptr &&
        zu_field_getgrapheditor(sub) == nullptr) {
        zu_field_free(sub);
        sub = nullptr;
    }
    zu_field_setindexedkeyfield(e.field, k, sub);
}

bool hit(tfieldeditor &e, const char *name) { return zu_winbox_windowtestressource(e.w, name) != 0; }

// Acts on the hits that the window test left in the previous pass. The names must match those
// given in build, as they are the only link between a control and its action.
void buttons(tfieldeditor &e)
{
    int n = count(e);
    if (hit(e, "Key") || hit(e, "Value") || hit(e, "Control")) {
        // Stores what was typed before loadbuffers refills the buffers later in this pass.
        if (selection(e)) storebuffers(e, e.selected);
    } else if (hit(e, "Insert new")) {
        // The new key is added at the end and then moved to the selected place. With 5 keys and
        // key 2 selected, it goes from index 5 to 2, and the selection now means the new key.
        zu_field_insertkey(e.field, "null", "", "");
        n = count(e);
        if (!selection(e))
            e.selected = n - 1;
        else
            zu_field_moveindexedkeytopos(e.field, n - 1, e.selected);
    } else if (hit(e, "Delete current")) {
        if (selection(e)) {
            zu_field_deletekey(e.field, e.selected);
            // The selection moves to the key before: deleting key 3 selects 2, and deleting key 0
            // gives -1, which is no selection.
            e.selected--;
        }
    } else if (hit(e, "Clear all")) {
        zu_field_deleteall(e.field);
        e.selected = -1;
    } else if (hit(e, "Load")) {
        load(e);
    } else if (hit(e, "Save")) {
        // Saves without asking when a name is set and the size read for that file is not 0.
        // Otherwise a name is asked for first, and cancelling saves nothing.
        if ((e.filename[0] != 0 && zu_file_getsize(e.filename) != 0) || ask(e, "Save field")) save(e);
    } else if (hit(e, "Text edition")) {
        textedition(e);
    } else if (hit(e, "Save as")) {
        if (ask(e, "Save field")) save(e);
    } else if (hit(e, "Move up")) {
        if (e.selected > 0 && e.selected < n) {
            zu_field_moveindexedkeyup(e.field, e.selected);
            e.selected--;
        }
    } else if (hit(e, "Move down")) {
        if (e.selected < n - 1) {
            zu_field_moveindexedkeydown(e.field, e.selected);
            e.selected++;
        }
    } else if (hit(e, "Child field")) {
        if (selection(e)) childfield(e, e.selected);
    } else if (hit(e, "Id")) {
        if (selection(e)) {
            e.scratch[0] = zu_field_getindexedkeyid(e.field, e.selected);
            zu_winbox_idmodify("Select id", &e.scratch[0], -1, -1);
            zu_field_setindexedkeyid(e.field, e.selected, e.scratch[0]);
        }
    } else if (hit(e, "Color")) {
        // The colour control has already changed these ints by address; they are stored here
        // before loadbuffers reads the old colour back.
        if (selection(e)) zu_field_setindexedkeycolor(e.field, e.selected, e.alpha, e.red, e.green, e.blue);
    } else if (hit(e, "Edit text")) {
        edittext(e);
    } else if (hit(e, "Edit graph")) {
        editgraph(e);
    } else if (hit(e, "Tree selection")) {
        treeselection(e);
    }
    for (int i = 0; i < NBROW; i++) {
        char name[16];
        snprintf(name, sizeof name, "Child%d", i);
        if (!hit(e, name)) continue;
        // The small buttons belong to rows, so the scroll position is added to find the key. Those
        // beside empty rows do nothing.
        if (e.first + i < count(e)) childfield(e, e.first + i);
        break;
    }
}

int clamp(int v, int lo, int hi) { return v > hi ? hi : v < lo ? lo : v; }

// Creates the window and the controls, which hold addresses inside e, so e must outlive the
// window. If the window cannot be created, e.w stays null and the main loop never starts.
void build(tfieldeditor &e)
{
    zu_tbitmap *client =
        zu_winbox_windowcreatebitmap("Field editor", 307, 236, nullptr, palette(1), palette(2), palette(3));
    zu_twbwindow *w = zu_winbox_windowcreate("Field editor", client, nullptr, 0, e.posx, e.posy);
    e.w = w;
    if (w == nullptr) return;
    zu_winbox_windowcreatewhiteboxressource(w, "Field", "", 2, 2, 280, 168, 0);
    // The step of 8 rows serves the scroller's inner zones. It moves target, while first is the
    // row actually shown on top.
    zu_winbox_windowcreatevscrollerressource(w, "Scroller", "", 296, 2, &e.min, &e.max, 8, &e.first, &e.target, 0);
    zu_winbox_windowcreatecharinputressource(w, "Key", "Key", 2, 175, 32, e.key, 0);
    zu_winbox_windowcreatecharinputressource(w, "Value", "Value", 2, 187, 32, e.value, 0);
    zu_winbox_windowcreatecharinputressource(w, "Control", "Control", 2, 199, 32, e.control, 0);
    struct tbutton {
        const char *name;
        const char *text;
        int x, y;
    };
    static const tbutton buttons[] = {
        {"Text edition", "Text edition", 2, 211},
        {"Insert new", "Insert new", 2, 224},
        {"Delete current", "Delete current", 49, 224},
        {"Clear all", "Clear all", 112, 224},
        {"Child field", "Child field", 191, 176},
        {"Id", "Id", 191, 189},
        {"Edit text", " Edit text ", 191, 202},
        {"Edit graph", " Edit graph", 191, 215},
        {"Move up", " Move up ", 242, 176},
        {"Move down", "Move down", 242, 189},
        {"Tree selection", "Tree selection", 245, 215},
        {"Save as", "Save as", 273, 202},
        {"Load", "Load", 285, 176},
        {"Save", "Save", 285, 189},
    };
    for (const tbutton &b : buttons)
        zu_winbox_windowcreatebuttonressource(w, b.name, b.text, nullptr, b.x, b.y, 0, 0, 0);
    zu_winbox_windowcreatecolorressource(w, "Color", "Col", 206, 189, &e.alpha, &e.red, &e.green, &e.blue, 0);
    for (int i = 0; i < NBROW; i++) {
        char name[16];
        snprintf(name, sizeof name, "Child%d", i);
        // 6 units here equal one row of 12 pixels, just as the box of 280 by 168 covers the 560 by
        // 336 grid drawn below.
        zu_winbox_windowcreatesimplebuttonressource(w, name, "", 287, 4 + 6 * i, 4, 4, 0);
        snprintf(name, sizeof name, "Childtext%d", i);
        zu_winbox_windowcreatetextressource(w, name, ">", 289, 4 + 6 * i, 0);
    }
    e.boxx = zu_winbox_windowgetposxressource(w, "Field");
    e.boxy = zu_winbox_windowgetposyressource(w, "Field");
    // The grid, once, in the client picture.
    int r, g, b;
    zu_winbox_colorfactors(palette(3), &r, &g, &b);
    // Drawn into the client picture, so each windowdisplay brings the lines back under the row
    // texts.
    for (int i = 1; i < NBROW; i++)
        zu_bitmap_drawbox(w->bitmap, e.boxx + 2, e.boxy + ROWHEIGHT * i + 1, 560, 1, 255, r, g, b, 0, 255, 255, 255,
                          255);
    zu_bitmap_drawbox(w->bitmap, e.boxx + KEYCOLUMN, e.boxy + 2, 1, 336, 255, r, g, b, 0, 255, 255, 255, 255);
}

} // namespace

// Runs the editor until it is closed and returns the field to keep, which may not be the one
// passed in. A null field gives a new empty one once the editor opens.
zu_tfield *zu_winbox_field(zu_tfield *field, const char *title, zu_twinboxtreeselect *treeselector, int x, int y)
{
    if (!zu_winbox_isinstalled()) return field;
    // A queued answer closes the editor unopened, as it does every
    // dialog: unattended callers go on with the field as it is.
    if (zu_winbox_takeanswer(nullptr, 0)) return field != nullptr ? field : zu_field_new();
    // The cleared memory is relied on: min, first, target and the file name all start at zero or
    // empty.
    auto *e = static_cast<tfieldeditor *>(zu_mem_clearalloc((int)sizeof(tfieldeditor)));
    if (e == nullptr) return field;
    e->field = field != nullptr ? field : zu_field_new();
    e->tree = treeselector;
    e->title = title;
    e->posx = x;
    e->posy = y;
    e->selected = -1;
    e->outer = innermost;
    innermost = e;
    // A depth above 1 marks a nested editor, which closes without the question the outermost one
    // asks.
    ptr_twinbox.fieldeditordepth++;
    build(*e);
    // Marks the press that may have opened this editor as taken, so it does not act on the new
    // window as well.
    zu_mouse_setleftbutton(2);
    while (e->w != nullptr) {
        zu_winbox_windowdisplay(e->w);
        drawrows(*e);
        buttons(*e);
        loadbuffers(*e);
        int n = count(*e);
        // The range ends at the key count, and as scroller targets stop at max - 1, the last key
        // can still become the top row.
        e->max = n;
        // One wheel step moves four rows: from 10, a delta of 1 gives 6. Both clamps run on each
        // pass because keys may have just been deleted, and an empty field gives 0.
        e->target = clamp(e->target - 4 * zu_mouse_getdeltaz(), 0, n > 0 ? n - 1 : 0);
        e->first = clamp(e->first, 0, n > 0 ? n - 1 : 0);
        zu_mouse_displaydynamic();
        // A press is seen here, before the loop's test takes it.
        if (zu_mouse_getleftbutton() == 1) press(*e);
        int cx, cy;
        if (zu_winbox_windowtestdynamic(e->w, &cx, &cy) != -1) continue;
        // For the outermost editor, an answer of 0 leaves the loop and any other keeps it running.
        if (ptr_twinbox.fieldeditordepth > 1 || zu_winbox_request("Do you want to quit field editor?", -1, -1) == 0)
            break;
    }
    zu_winbox_windowkill(e->w);
    ptr_twinbox.fieldeditordepth--;
    // The chain must point to the outer editor before e is freed, as zu_winbox_fieldisopen walks
    // it.
    innermost = e->outer;
    zu_tfield *result = e->field;
    zu_mem_dealloc(e);
    return result;
}

// Tells whether any editor in the chain, nested or outer, holds this field. Pointers are compared,
// so after a load the new field counts as open and the old one does not. Null is never open.
int zu_winbox_fieldisopen(zu_tfield *field)
{
    for (tfieldeditor *e = innermost; e != nullptr && field != nullptr; e = e->outer)
        if (e->field == field) return 1;
    return 0;
}
