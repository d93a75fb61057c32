// Velkoran Zu window toolkit: the window editor: its loop with the File and
// Plugin menus, the canvas that rebuilds the designed window every pass
// with a handle on each control, the pointer and Resource commands, and the
// window and control property dialogs.
#include "zu_winbox.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <vector>

namespace {

// The state of the innermost editor loop, null when none runs. The loop keeps the former value and
// puts it back when it ends.
twbeditorstate *running = nullptr;

// The place in this list is the case number in zu_winbox_windoweditorresource, and the same texts
// build the menu and find its codes. A new or moved item needs the switch changed with it.
const char *const resourceitems[] = {"Create",        "Delete", "Select & delet", "Move",
                                     "Select & move", "Copy",   "Select & copy",  "Property"};

// Caption k labels field k of a control, so the order must follow the field indexes. The captions
// also serve as the names of the dialog's inputs.
const char *const fieldcaptions[zu_wbeditor_nbfield] = {
    "Name", "Text", "Bitmap", "Size x",  "Size y", "Min", "Max",   "Ptrmin", "Ptrmax",   "Mask",
    "Comp", "Long", "Char",   "Inertia", "Alpha",  "Red", "Green", "Blue",   "Shortcut",
};

// The index of the chosen arrow is what the Long field stores, so reordering these would change
// the meaning of saved designs.
const char *const arrows[] = {"Arrowup", "Arrowdown", "Arrowleft", "Arrowright"};

// Designed values are kept as text, as typed in the dialog, and converted at each use.
int num(const twbeditorresource &r, int field) { return zu_str_dectoint(r.field[field]); }

void colour(int c, int *r, int *g, int *b)
{
    *r = ptr_twinbox.color[c].red;
    *g = ptr_twinbox.color[c].green;
    *b = ptr_twinbox.color[c].blue;
}

// The preview control of one designed control, with the editor's shared
// variables in place of the ones the generated code names.
void createpreview(twbeditorstate *e, const twbeditorresource &r)
{
    // The window must exist already; zu_winbox_windoweditordisplay calls this for each control
    // just after creating it.
    zu_twbwindow *w = e->window;
    const char *n = r.field[zu_wbeditor_name], *t = r.field[zu_wbeditor_text];
    int x = r.posx, y = r.posy, sc = num(r, zu_wbeditor_shortcut);
    int sx = num(r, zu_wbeditor_sizex), sy = num(r, zu_wbeditor_sizey);
    switch (r.type) {
    case zu_wbressource_text:
        zu_winbox_windowcreatetextressource(w, n, t, x, y, sc);
        break;
    // All controls that hold a number point at the same e->value, so operating one in a test
    // changes what the others show.
    case zu_wbressource_checkbox:
        zu_winbox_windowcreatecheckboxressource(w, n, t, x, y, 0, 0, &e->value, sc);
        break;
    case zu_wbressource_invcheckbox:
        zu_winbox_windowcreateinvcheckboxressource(w, n, t, x, y, 0, 0, &e->value, sc);
        break;
    case zu_wbressource_togglebutton:
        zu_winbox_windowcreatetogglebuttonressource(w, n, t, x, y, 0, 0, &e->value, sc);
        break;
    case zu_wbressource_invtogglebutton:
        zu_winbox_windowcreateinvtogglebuttonressource(w, n, t, x, y, 0, 0, &e->value, sc);
        break;
    case zu_wbressource_button:
        zu_winbox_windowcreatebuttonressource(w, n, t, nullptr, x, y, sx, sy, sc);
        break;
    case zu_wbressource_invisiblebutton:
        // Shown as a box, 4 smaller each way than designed: 40 by 20 becomes 36 by 16.
        zu_winbox_windowcreateboxressource(w, n, t, x, y, sx - 4, sy - 4, sc);
        break;
    case zu_wbressource_intinput:
        zu_winbox_windowcreateintinputressource(w, n, t, x, y, sx, num(r, zu_wbeditor_min), num(r, zu_wbeditor_max),
                                                &e->value, sc);
        break;
    case zu_wbressource_charinput:
        // Both kinds of text input share one buffer, which is emptied at each rebuild.
        zu_winbox_windowcreatecharinputressource(w, n, t, x, y, sx, e->textvalue, sc);
        break;
    case zu_wbressource_charpasswordinput:
        zu_winbox_windowcreatecharpasswordinputressource(w, n, t, x, y, sx, e->textvalue, sc);
        break;
    case zu_wbressource_line:
        zu_winbox_windowcreatelineressource(w, n, t, x, y, sx, sc);
        break;
    case zu_wbressource_color:
        zu_winbox_windowcreatecolorressource(w, n, t, x, y, &e->alpha, &e->red, &e->green, &e->blue, sc);
        break;
    case zu_wbressource_box:
        zu_winbox_windowcreateboxressource(w, n, t, x, y, sx, sy, sc);
        break;
    case zu_wbressource_blackbox:
        zu_winbox_windowcreateblackboxressource(w, n, t, x, y, sx, sy, sc);
        break;
    case zu_wbressource_whitebox:
        zu_winbox_windowcreatewhiteboxressource(w, n, t, x, y, sx, sy, sc);
        break;
    case zu_wbressource_groupbox:
        zu_winbox_windowcreategroupboxressource(w, n, t, x, y, sx, sy, sc);
        break;
    case zu_wbressource_simplebutton:
        zu_winbox_windowcreatesimplebuttonressource(w, n, t, x, y, sx, sy, sc);
        break;
    case zu_wbressource_hscroller:
        // The scroller takes pointers, and the designed Ptrmin and Ptrmax are names for generated
        // code, so the preview runs on the editor's own range of 0 to 256. Comp is a plain number
        // and is taken from the design.
        zu_winbox_windowcreatehscrollerressource(w, n, t, x, y, &e->scrollmin, &e->scrollmax, num(r, zu_wbeditor_comp),
                                                 &e->scrollcursor, &e->scrollinertia, sc);
        break;
    case zu_wbressource_vscroller:
        zu_winbox_windowcreatevscrollerressource(w, n, t, x, y, &e->scrollmin, &e->scrollmax, num(r, zu_wbeditor_comp),
                                                 &e->scrollcursor, &e->scrollinertia, sc);
        break;
    case zu_wbressource_slider:
        zu_winbox_windowcreatesliderressource(w, n, t, x, y, num(r, zu_wbeditor_min), num(r, zu_wbeditor_max),
                                              &e->value, sc);
        break;
    case zu_wbressource_spinner:
        zu_winbox_windowcreatespinnerressource(w, n, t, x, y, num(r, zu_wbeditor_min), num(r, zu_wbeditor_max),
                                               &e->value, sc);
        break;
    case zu_wbressource_droplist:
        zu_winbox_windowcreatedroplistressource(w, n, t, x, y, nullptr, sc);
        break;
    case zu_wbressource_custombutton:
        zu_winbox_windowcreatecustombuttonressource(w, n, t, x, y, num(r, zu_wbeditor_long), sc);
        break;
    // An unlisted type gets no preview control, though the display still asks for a handle
    // position for it.
    default:
        break;
    }
}

void handlepos(twbeditorstate *e, int i, int *x, int *y)
{
    // The position is looked up in the preview window by the control's name, so controls that
    // share a name get the same handle place. It reflects the last rebuild and not later changes
    // to the design.
    const char *n = e->design.resources[i].field[zu_wbeditor_name];
    *x = zu_winbox_windowgetrealposxressource(e->window, n);
    *y = zu_winbox_windowgetrealposyressource(e->window, n);
}

void drawhandle(int x, int y)
{
    int r, g, b;
    colour(2, &r, &g, &b);
    // The handle is 8 pixels each way, in screen coordinates. The hit test and the rubber band use
    // the same 8, so the three must change together.
    zu_screen_drawbox(x, y, 8, 8, 255, r, g, b, 1, 255, 0, 255, 0);
    colour(3, &r, &g, &b);
    zu_screen_drawline((float)x, (float)y, (float)(x + 7), (float)y, 255, r, g, b, 1, 255, 0, 255, 0);
    zu_screen_drawline((float)x, (float)y, (float)x, (float)(y + 7), 255, r, g, b, 1, 255, 0, 255, 0);
    colour(1, &r, &g, &b);
    zu_screen_drawline((float)(x + 7), (float)(y + 7), (float)(x + 7), (float)(y + 1), 255, r, g, b, 1, 255, 0, 255, 0);
    zu_screen_drawline((float)(x + 7), (float)(y + 7), (float)x, (float)(y + 7), 255, r, g, b, 1, 255, 0, 255, 0);
}

// Toolkit units are two pixels: the moved controls take half the pointer's
// motion of each frame, until the left button reaches the end state.
void follow(twbeditorstate *e, const std::vector<int> &moved, int until)
{
    // State 1 is a new press. Marking it 2 keeps the click that started the command from also
    // ending it when the loop waits for the next press.
    if (until == 1 && zu_mouse_getleftbutton() == 1) zu_mouse_setleftbutton(2);
    do {
        // The shift drops the odd pixel, so a motion of 5 moves the control by 2.
        int dx = zu_mouse_getdeltax() >> 1, dy = zu_mouse_getdeltay() >> 1;
        // With an empty list nothing moves, but the loop still runs until the button reaches the
        // wanted state.
        for (int i : moved)
            if (i >= 0 && i < e->design.nbresource) {
                e->design.resources[i].posx += dx;
                e->design.resources[i].posy += dy;
            }
        // The whole window is rebuilt in every frame, since the preview controls got their
        // positions when they were created.
        zu_winbox_windoweditordisplay(e);
        zu_screen_flush();
    } while (zu_mouse_getleftbutton() != until);
}

// The rubber band from the click point to the next press: the controls
// whose handles lie inside, from the last index down.
std::vector<int> band(twbeditorstate *e)
{
    int x0 = e->clickx, y0 = e->clicky, x, y;
    int r, g, b;
    colour(4, &r, &g, &b);
    if (zu_mouse_getleftbutton() == 1) zu_mouse_setleftbutton(2);
    do {
        // Rebuilding the window removes the band of the previous pass before the new one is drawn.
        zu_winbox_windoweditordisplay(e);
        x = zu_mouse_getposx();
        y = zu_mouse_getposy();
        zu_screen_drawline((float)x0, (float)y0, (float)x, (float)y0, 255, r, g, b, 0, 255, 255, 255, 255);
        zu_screen_drawline((float)x0, (float)y0, (float)x0, (float)y, 255, r, g, b, 0, 255, 255, 255, 255);
        zu_screen_drawline((float)x, (float)y, (float)x, (float)y0, 255, r, g, b, 0, 255, 255, 255, 255);
        zu_screen_drawline((float)x, (float)y, (float)x0, (float)y, 255, r, g, b, 0, 255, 255, 255, 255);
        zu_mouse_displaydynamic();
    } while (zu_mouse_getleftbutton() != 1);
    x = zu_mouse_getposx();
    y = zu_mouse_getposy();
    // The closing press is used up here, so that a move that follows does not take it for its own
    // end.
    zu_mouse_setleftbutton(2);
    // The band may be drawn in any direction, so the corners are put in order first.
    int x1 = x0 < x ? x0 : x, x2 = x0 < x ? x : x0, y1 = y0 < y ? y0 : y, y2 = y0 < y ? y : y0;
    std::vector<int> inside;
    // The downward order matters for deletion: removing a control cannot shift the lower indexes
    // still to come.
    for (int i = e->design.nbresource - 1; i >= 0; i--) {
        int rx, ry;
        handlepos(e, i, &rx, &ry);
        // The handle must lie wholly inside, with the far edge excluded. For a band from 100 to
        // 150, a handle at 141 counts and one at 142 does not.
        if (x1 <= rx && rx + 8 < x2 && y1 <= ry && ry + 8 < y2) inside.push_back(i);
    }
    return inside;
}

// Shows a dialog until its test returns -1, then kills it, so the caller must not use w
// afterwards. A null window has to be caught by the caller.
void dialogloop(twbeditorstate *e, zu_twbwindow *w)
{
    int x = -1, y = -1;
    e->dialog = w;
    do
        zu_winbox_windowdisplay(w);
    while (zu_winbox_windowtest(w, &x, &y) != -1);
    // Cleared before the kill so that e->dialog does not point at freed memory.
    e->dialog = nullptr;
    zu_winbox_windowkill(w);
}

// The window's size, flags and names, edited in place.
void windowproperty(twbeditorstate *e)
{
    // The inputs write straight into the design, so there is no cancel. The editor loop normalizes
    // the design before it builds the next preview.
    twbeditor *d = &e->design;
    zu_tbitmap *p = zu_winbox_windowcreatebitmap("Property", 300, 97, nullptr, zu_winbox_getcolor1(),
                                                 zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Property", p, nullptr, 0, -1, -1);
    if (w == nullptr) return;
    // The sizes are in units of two pixels: the smallest width, 16, gives a picture 34 pixels
    // wide.
    zu_winbox_windowcreateintinputressource(w, "Size x", "Size x", 2, 2, 4, 16, 1024, &d->sizex, 0);
    zu_winbox_windowcreateintinputressource(w, "Size y", "Size y", 83, 2, 4, 0, 1024, &d->sizey, 0);
    // The three boxes share d->flag and are told apart by the separate bits 1, 2 and 4.
    zu_winbox_windowcreatecheckboxressource(w, "No header", "No header", 2, 14, 1, 0, &d->flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Lock posx", "Lock posx", 2, 24, 2, 0, &d->flag, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Lock posy", "Lock posy", 2, 34, 4, 0, &d->flag, 0);
    zu_winbox_windowcreatelineressource(w, "Name", "", 2, 45, 298, 0);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 51, 64, d->windowname, 0);
    zu_winbox_windowcreatecharinputressource(w, "Window", "Window", 2, 63, 64, d->ptrwindowname, 0);
    zu_winbox_windowcreatecharinputressource(w, "Menu", "Menu", 2, 75, 64, d->menuname, 0);
    zu_winbox_windowcreatecharinputressource(w, "Bitmap", "Bitmap", 2, 86, 64, d->bitmapname, 0);
    dialogloop(e, w);
}

void save(twbeditor *d, bool ask)
{
    // A plain save needs a current file that exists and is not empty; it is backed up before it is
    // overwritten. Otherwise the path is asked for, as with Save as.
    if (!ask && d->file[0] != 0 && zu_file_getsize(d->file) > 0) {
        zu_file_backup(d->file);
        zu_winbox_windoweditorsave(d, d->file);
        return;
    }
    tstr path;
    zu_winbox_fileselect("Save resource", "rsc", path, -1, -1);
    // An empty path means that no file was chosen, and the design keeps its current file.
    if (path[0] == 0) return;
    // The current file follows only a file that was written.
    if (zu_winbox_windoweditorsave(d, path) == 0) zu_str_copy(d->file, path);
}

void moveall(twbeditorstate *e)
{
    // Moves every control by half the pointer's motion until the left button is pressed. The
    // window is not moved, as the preview stays centred.
    do {
        int dx = zu_mouse_getdeltax() >> 1, dy = zu_mouse_getdeltay() >> 1;
        for (int i = e->design.nbresource - 1; i >= 0; i--) {
            e->design.resources[i].posx += dx;
            e->design.resources[i].posy += dy;
        }
        zu_winbox_windoweditordisplay(e);
        zu_screen_flush();
    } while (zu_mouse_getleftbutton() != 1);
}

void test(twbeditorstate *e)
{
    // Runs the preview like a real window until Escape, code 27, or a test result of -1. What is
    // entered goes into the editor's shared variables, not the design, and is reset at the next
    // rebuild.
    int x = -1, y = -1;
    while (e->window != nullptr && zu_keyboard_inkey() != 27) {
        zu_winbox_windowdisplay(e->window);
        if (zu_winbox_windowtest(e->window, &x, &y) == -1) break;
    }
}

bool is(zu_twinboxmenu *m, int code, const char *title, const char *item)
{
    // Codes of 0 and below stand for no choice and match nothing, even if the lookup of an unknown
    // item gave the same value.
    return code > 0 && code == zu_winbox_getmenu(m, title, item);
}

} // namespace

twbeditorstate *zu_winbox_windoweditorcurrent(void) { return running; }

// Rebuilds the preview from the design: the old window goes, a new one is created with its
// controls, displayed, and given its handles. Pointers to the former e->window are invalid
// afterwards.
void zu_winbox_windoweditordisplay(twbeditorstate *e)
{
    if (e == nullptr) return;
    // The shared variables are reset before the controls that point at them are created, so each
    // rebuild starts from the same values.
    e->textvalue[0] = 0;
    e->value = e->alpha = e->red = e->green = e->blue = 0;
    e->scrollmin = e->scrollcursor = e->scrollinertia = 0;
    e->scrollmax = 256;
    // The old window must be gone and the screen cleared before the new one is created, because
    // creation saves the screen beneath it. Otherwise the old picture would come back with that
    // save.
    if (e->window != nullptr) {
        zu_winbox_windowkill(e->window);
        e->window = nullptr;
        zu_screen_clear();
    }
    const twbeditor &d = e->design;
    // The menu is an empty one: its presence gives the picture its menu bar, 18 rows more.
    zu_twinboxmenu *menu = d.menuname[0] != 0 ? zu_winbox_createmenu() : nullptr;
    zu_tbitmap *p = zu_winbox_windowcreatebitmap(d.windowname, d.sizex, d.sizey, menu, zu_winbox_getcolor1(),
                                                 zu_winbox_getcolor2(), zu_winbox_getcolor3());
    e->window = zu_winbox_windowcreate(d.windowname, p, menu, d.flag, -1, -1);
    if (e->window == nullptr) {
        // A failed creation does not take over the menu, so it is freed here. After success it
        // belongs to the window and goes with it.
        zu_winbox_freemenu(menu);
        return;
    }
    for (int i = 0; i < d.nbresource; i++)
        createpreview(e, d.resources[i]);
    zu_winbox_windowdisplay(e->window);
    // The handles are drawn straight on the screen after the window, so they lie over all
    // controls.
    for (int i = 0; i < d.nbresource; i++) {
        int x, y;
        handlepos(e, i, &x, &y);
        drawhandle(x, y);
    }
}

// Returns the index of the control whose handle holds the screen point, or -1. The search runs
// from the last control down because later handles are drawn on top.
int zu_winbox_windoweditorhit(twbeditorstate *e, int x, int y)
{
    if (e == nullptr || e->window == nullptr) return -1;
    for (int i = e->design.nbresource - 1; i >= 0; i--) {
        int rx, ry;
        handlepos(e, i, &rx, &ry);
        // A handle at 100 takes the points 100 to 107.
        if (rx <= x && x < rx + 8 && ry <= y && y < ry + 8) return i;
    }
    return -1;
}

void zu_winbox_windoweditordrag(twbeditorstate *e)
{
    int i = zu_winbox_windoweditorhit(e, zu_mouse_getposx(), zu_mouse_getposy());
    // The end state 0 makes this a drag: the control follows until the button is released, where
    // the menu's moves wait for another press.
    if (i >= 0) follow(e, {i}, 0);
}

// Edits one control in place; typetext is the caller's buffer, holds the type name to show and is
// overwritten by a new choice. Text typed there does not change the type, which is set through the
// Type button.
void zu_winbox_windoweditorproperty(twbeditorstate *e, int index, char *typetext)
{
    if (e == nullptr || index < 0 || index >= e->design.nbresource) return;
    zu_tbitmap *p = zu_winbox_windowcreatebitmap("Resource property", 300, 242, nullptr, zu_winbox_getcolor1(),
                                                 zu_winbox_getcolor2(), zu_winbox_getcolor3());
    zu_twbwindow *w = zu_winbox_windowcreate("Resource property", p, nullptr, 0, -1, -1);
    if (w == nullptr) return;
    // The cell stays put while the dialog runs: nothing adds controls.
    twbeditorresource *r = &e->design.resources[index];
    zu_winbox_windowcreatebuttonressource(w, "Type", "Type", nullptr, 2, 2, 0, 0, 0);
    // The field starts after the button, and ends where its caption still fits.
    zu_winbox_windowcreatecharinputressource(w, "Type name", "Type name", 32, 2, 56, typetext, 0);
    // Rows are 12 units apart from 15 on, so the 19th caption stands at 231, within the dialog's
    // height of 242. Another field would need a taller dialog.
    for (int k = 0; k < zu_wbeditor_nbfield; k++)
        zu_winbox_windowcreatecharinputressource(w, fieldcaptions[k], fieldcaptions[k], 2, 15 + 12 * k, 64, r->field[k],
                                                 0);
    int x = -1, y = -1;
    e->dialog = w;
    do {
        if (zu_winbox_windowtestressource(w, "Type")) {
            // The names are added in type order, so the index of the choice is the type number
            // itself.
            for (int t = 0; t < ZU_WBEDITOR_NBTYPE; t++)
                zu_winbox_addselect(0, zu_winbox_windoweditortypename(t), 0);
            typetext[0] = 0;
            int chosen = zu_winbox_select("Select resource type", nullptr, typetext, -1, -1, 0);
            // Leaving the list without a choice gives type 0, not the former type.
            r->type = chosen < 0 ? 0 : chosen;
            // A custom button also needs its arrow. The index goes into the Long field as text, so
            // Arrowleft is stored as 2, and the preview reads it back from there.
            if (r->type == zu_wbressource_custombutton) {
                for (const char *a : arrows)
                    zu_winbox_addselect(0, a, 0);
                typetext[0] = 0;
                int arrow = zu_winbox_select("Select customn button", nullptr, typetext, -1, -1, 0);
                zu_str_inttodec(r->field[zu_wbeditor_long], arrow);
            }
        }
        zu_winbox_windowdisplay(w);
    } while (zu_winbox_windowtest(w, &x, &y) != -1);
    e->dialog = nullptr;
    zu_winbox_windowkill(w);
}

// Carries out a choice of the Resource menu at the click point. The caller must have set clickx
// and clicky, and the preview must match the design, as the handles are found in it.
void zu_winbox_windoweditorresource(twbeditorstate *e, int code)
{
    if (e == nullptr || code <= 0) return;
    // A code that belongs to none of the items leaves -1, which the switch ignores.
    int item = -1;
    for (int k = 0; k < 8; k++)
        if (is(e->resourcemenu, code, "Resource", resourceitems[k])) item = k;
    twbeditor *d = &e->design;
    // Looked up once before any command changes the design; -1 means that no handle lies under the
    // click.
    int under = zu_winbox_windoweditorhit(e, e->clickx, e->clicky);
    tstr typetext;
    switch (item) {
    case 0: {
        twbeditorresource *r = zu_winbox_windoweditoraddressource(d, nullptr);
        if (r == nullptr) return;
        zu_twbwindow *w = e->window;
        // Turns the click from screen pixels into client units of two pixels. With the window at
        // 19 and a border of 4, a click at 319 gives (319 - 19 - 4) / 2 = 148.
        r->posx = (e->clickx - zu_winbox_windowgetposx(w) - zu_winbox_windowgetheadsizex(w)) >> 1;
        r->posy = (e->clicky - zu_winbox_windowgetposy(w) - zu_winbox_windowgetheadsizey(w)) >> 1;
        zu_str_copy(typetext, zu_winbox_windoweditortypename(0));
        // The new control is the last one, so its index is the count less one.
        zu_winbox_windoweditorproperty(e, d->nbresource - 1, typetext);
        break;
    }
    case 1:
        zu_winbox_windoweditordeleteressource(d, under);
        break;
    case 2:
        // The band returns indexes from high to low, which keeps the remaining ones valid while
        // controls are deleted.
        for (int i : band(e))
            zu_winbox_windoweditordeleteressource(d, i);
        break;
    case 3:
        if (under >= 0) follow(e, {under}, 1);
        break;
    case 4:
        follow(e, band(e), 1);
        break;
    case 5: {
        if (under < 0) break;
        // The copy is appended and follows the pointer until a press, while the original stays in
        // place; its properties open afterwards.
        if (zu_winbox_windoweditoraddressource(d, &d->resources[under]) == nullptr) break;
        int copy = d->nbresource - 1;
        follow(e, {copy}, 1);
        zu_str_copy(typetext, zu_winbox_windoweditortypename(d->resources[copy].type));
        zu_winbox_windoweditorproperty(e, copy, typetext);
        break;
    }
    case 6: {
        std::vector<int> copies;
        // Copies go to the end, so the indexes of the originals stay valid during the loop. A copy
        // that fails is left out of the move.
        for (int i : band(e))
            if (zu_winbox_windoweditoraddressource(d, &d->resources[i]) != nullptr) copies.push_back(d->nbresource - 1);
        follow(e, copies, 1);
        break;
    }
    case 7:
        if (under < 0) break;
        zu_str_copy(typetext, zu_winbox_windoweditortypename(d->resources[under].type));
        zu_winbox_windoweditorproperty(e, under, typetext);
        break;
    default:
        break;
    }
}

void zu_winbox_windoweditor(void)
{
    // Without the toolkit the menu answers at once: the loop would spin.
    if (!zu_winbox_isinstalled() || zu_screen_getbuffer() == nullptr) return;
    auto *e = static_cast<twbeditorstate *>(zu_mem_clearalloc((int)sizeof(twbeditorstate)));
    if (e == nullptr) return;
    // Keeps the state of an editor that may already be running, so that a nested call can give it
    // back.
    twbeditorstate *outer = running;
    running = e;
    zu_winbox_windoweditornew(&e->design);
    e->menu = zu_winbox_createmenu();
    // These texts must match those tested in the loop below, because each command is found again
    // by its title and item.
    for (const char *item :
         {"New", "Load", "Save", "Save as", "Property", "Move all", "Test", ZU_WINBOX_MENUSEPARATOR, "Exit"})
        zu_winbox_addmenu(e->menu, "File", item);
    for (const char *item : {"Load", "Close", "Launch"})
        zu_winbox_addmenu(e->menu, "Plugin", item);
    e->resourcemenu = zu_winbox_createmenu();
    for (const char *item : resourceitems)
        zu_winbox_addmenu(e->resourcemenu, "Resource", item);
    twbeditor *d = &e->design;
    for (;;) {
        // Dialogs and loading write into the design directly, so it is normalized before each
        // rebuild uses it.
        zu_winbox_windoweditornormalize(d);
        zu_winbox_windoweditordisplay(e);
        // The menu is asked once in each pass; without a choice the code matches no command and
        // the pointer tests below still run.
        int code = zu_winbox_menu(e->menu);
        zu_twinboxmenu *m = e->menu;
        if (is(m, code, "File", "New")) {
            zu_winbox_windoweditornew(d);
        } else if (is(m, code, "File", "Load")) {
            zu_winbox_windoweditorload(d);
        } else if (is(m, code, "File", "Save")) {
            save(d, false);
        } else if (is(m, code, "File", "Save as")) {
            save(d, true);
        } else if (is(m, code, "File", "Property")) {
            windowproperty(e);
        } else if (is(m, code, "File", "Move all")) {
            moveall(e);
        } else if (is(m, code, "File", "Test")) {
            test(e);
        } else if (is(m, code, "File", "Exit")) {
            // The answer 0 confirms leaving; any other keeps the editor open.
            if (zu_winbox_request("Do you want to quit window editor?", -1, -1) == 0) break;
        } else if (is(m, code, "Plugin", "Load")) {
            zu_velkoran_pluginload();
        } else if (is(m, code, "Plugin", "Close")) {
            zu_velkoran_pluginclose();
        } else if (is(m, code, "Plugin", "Launch")) {
            zu_velkoran_pluginlaunch("", nullptr, nullptr, nullptr);
        }
        if (zu_mouse_getleftbutton() == 1) zu_winbox_windoweditordrag(e);
        if (zu_mouse_getrightbutton() == 1) {
            // The click point is stored before the menu opens, since the pointer moves while an
            // item is chosen and the commands need the place of the click.
            e->clickx = zu_mouse_getposx();
            e->clicky = zu_mouse_getposy();
            int chosen = zu_winbox_rollmenu(e->resourcemenu, 0, e->clickx, e->clicky);
            zu_winbox_windoweditorresource(e, chosen);
        }
    }
    // The editor's two menus belong to no window and are freed here, while killing the preview
    // frees its own menu. The state goes last, once running no longer points at it.
    zu_winbox_windoweditorfree(d);
    zu_winbox_freemenu(e->menu);
    zu_winbox_freemenu(e->resourcemenu);
    zu_winbox_windowkill(e->window);
    running = outer;
    zu_mem_dealloc(e);
}
