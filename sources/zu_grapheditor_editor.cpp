// Velkoran Zu graphs: the full-screen graph editor, its menu bar and its
// pop-up commands (drag, pan, rubber band, follow, link and the events).
#include "zu_grapheditor.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_field.h"
#include "zu_kesta.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Runs the graph editor as one modal loop: each pass draws the graph, serves the menu bar, then a
// left press (drag a node or pan them all) and a right press (pop-up command). A teditor carries
// the current graph, both menus and the pop-up point through the helpers; New and Load replace its
// graph, so older graph pointers go stale. Commands that wait for the pointer run small loops of
// their own. Those that end on a left press set the button state to 2, so that the main loop does
// not take the same press again. Nodes and events are passed by index, since an insertion can move
// the lists.
constexpr int STRIP = 12;
// The toolkit draws pop-up rows from 1; the commands by their row.
enum {
    // These values must follow the order of the list in popupmenu; adding or moving an item there
    // means renumbering here.
    CREATENODE = 1,
    DELETENODE,
    SELECTDELETE,
    MOVE,
    SELECTMOVE,
    COPY,
    SELECTCOPY,
    COPYREF,
    PROPERTY,
    // Row 10 is a separator, which takes up a row like any item, so the count jumps from 9 to 11.
    // Row 14 is skipped for the same reason.
    LINK = 11,
    UNLINK,
    LINKPROPERTY,
    CREATEEVENT = 15,
    DELETEEVENT,
    EDITEVENT,
    MOVEEVENT,
    SELECTMOVEEVENT,
    COPYEVENT,
    EVENTPROPERTY,
};

// Menu commands may exchange graph, and the launch function hands back whichever one is here at
// the end. It also creates and frees both menus.
struct teditor {
    zu_tgrapheditor *graph;
    zu_twinboxmenu *bar;
    zu_twinboxmenu *popup;
    // Screen coordinates, so STRIP must come off py before it is compared with a position in the
    // graph.
    int px, py; // where the pop-up menu was opened
};

// Rounds to the nearest multiple of 8, halves upwards: 11 gives 8, 12 gives 16 and -5 gives -8.
int snap(int v) { return (v + 4) & ~7; }

bool tiny(const teditor &e) { return zu_grapheditor_istinynode(e.graph) != 0; }
int nodew(const teditor &e) { return zu_grapheditor_getglobalnodesizex(e.graph); }
int nodeh(const teditor &e) { return zu_grapheditor_getglobalnodesizey(e.graph); }
zu_tgrapheditornode *node(const teditor &e, int i) { return zu_grapheditor_getindexednode(e.graph, i); }
int nbnode(const teditor &e) { return zu_grapheditor_getnbnode(e.graph); }

// Leaves the pointer out, so that a caller can still draw on top, such as a rubber band, before it
// shows the pointer.
void frame(const teditor &e)
{
    zu_grapheditor_display(e.graph);
    zu_winbox_drawmenu(e.bar);
}

void pass(const teditor &e)
{
    frame(e);
    zu_mouse_displaydynamic();
}

// Exactly 1 counts, while drag and pan go on for any value but 0. Once a helper has set the state
// to 2, the same press no longer passes this test.
bool leftpressed() { return zu_mouse_getleftbutton() == 1; }

// The first node whose box holds the screen point, or -1; skip names one
// that does not count.
int nodeat(const teditor &e, int x, int y, int skip = -1)
{
    for (int i = 0; i < nbnode(e); i++) {
        zu_tgrapheditornode *n = node(e, i);
        // Left and top edges belong to the box, right and bottom ones do not: a node at posx 0
        // that is 128 wide holds x from 0 to 127.
        if (i != skip && n->posx <= x && x < n->posx + nodew(e) && n->posy <= y - STRIP && y - STRIP < n->posy + nodeh(e))
            return i;
    }
    return -1;
}

void snapnode(const teditor &e, zu_tgrapheditornode *n)
{
    // Tiny nodes stay exactly where they were dropped; full-size ones go to the 8-pixel grid.
    if (tiny(e)) return;
    n->posx = snap(n->posx);
    n->posy = snap(n->posy);
}

// Main loop drags ---------------------------------------------------------------

void drag(const teditor &e, int index)
{
    // Movement is added unrounded and snapped once, on release. Snapping on each pass would
    // swallow slow drags: from 8, a step of 3 gives 11, which rounds back to 8.
    while (zu_mouse_getleftbutton() != 0) {
        zu_tgrapheditornode *n = node(e, index);
        n->posx += zu_mouse_getdeltax();
        n->posy += zu_mouse_getdeltay();
        pass(e);
    }
    snapnode(e, node(e, index));
}

// Moves the nodes together; events and the background picture stay in place.
void pan(const teditor &e)
{
    while (zu_mouse_getleftbutton() != 0) {
        // Read once per pass, ahead of the loop, so that every node moves by the same amount.
        int dx = zu_mouse_getdeltax(), dy = zu_mouse_getdeltay();
        for (int i = 0; i < nbnode(e); i++) {
            node(e, i)->posx += dx;
            node(e, i)->posy += dy;
        }
        pass(e);
    }
    for (int i = 0; i < nbnode(e); i++)
        snapnode(e, node(e, i));
}

// Pop-up helpers ------------------------------------------------------------------

// The rubber band from P to where the left button is next pressed.
struct tband {
    // Screen coordinates with the corners already sorted, as rubberband returns them.
    int xmin, ymin, xmax, ymax;
    bool holds(int x, int y, int w, int h) const
    {
        // The whole box has to lie inside, not just touch the band. With the band from x 0 to 200
        // and a node 128 wide, posx may be 0 to 71.
        return xmin <= x && ymin - STRIP <= y && x + w < xmax && y + h < ymax - STRIP;
    }
};

void inverseline(const teditor &e, int x1, int y1, int x2, int y2)
{
    // Each component is taken from 255 to stand out from the background: 20, 40, 60 becomes 235,
    // 215, 195.
    const int32_t *b = e.graph->backgroundcolor;
    zu_screen_drawline((float)x1, (float)y1, (float)x2, (float)y2, 255, 255 - b[1], 255 - b[2], 255 - b[3],
                       zu_bitmap_drawflat, 255, 255, 255, 255);
}

tband rubberband(const teditor &e)
{
    for (;;) {
        frame(e);
        int x = zu_mouse_getposx(), y = zu_mouse_getposy();
        inverseline(e, e.px, e.py, x, e.py);
        inverseline(e, e.px, e.py, e.px, y);
        inverseline(e, x, y, x, e.py);
        inverseline(e, x, y, e.px, y);
        zu_mouse_displaydynamic();
        if (leftpressed()) break;
    }
    // Marks the press as used; otherwise the main loop would see it and start a drag or a pan.
    zu_mouse_setleftbutton(2);
    // The pointer is read again because the loop's own x and y were taken before the pass in which
    // the press came.
    int x = zu_mouse_getposx(), y = zu_mouse_getposy();
    // The band may be pulled in any direction. From (300,200) to (100,250) it becomes 100, 200,
    // 300, 250.
    return {std::min(e.px, x), std::min(e.py, y), std::max(e.px, x), std::max(e.py, y)};
}

// Items follow the pointer until the left button is pressed.
template <typename M> void follow(const teditor &e, M moveby)
{
    // The callback gets the movement before each redraw. With nothing selected, the loop still
    // waits for a press.
    for (;;) {
        moveby(zu_mouse_getdeltax(), zu_mouse_getdeltay());
        pass(e);
        if (leftpressed()) break;
    }
    zu_mouse_setleftbutton(2);
}

// Nodes by index: handles move whenever the list grows.
void follownodes(const teditor &e, const std::vector<int> &nodes)
{
    follow(e, [&](int dx, int dy) {
        for (int i : nodes) {
            node(e, i)->posx += dx;
            node(e, i)->posy += dy;
        }
    });
    // Snapped after the drop, for the same reason as in drag.
    for (int i : nodes)
        snapnode(e, node(e, i));
}

// Events are not put on the grid; they stay at the pixel where they were dropped.
void followevents(const teditor &e, const std::vector<int> &events)
{
    follow(e, [&](int dx, int dy) {
        for (int i : events) {
            zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(e.graph, i);
            ev->posx += dx;
            ev->posy += dy;
        }
    });
}

// The indices come out in rising order, which the deletion command relies on when it walks them
// backwards.
std::vector<int> nodesinside(const teditor &e, const tband &band)
{
    std::vector<int> inside;
    for (int i = 0; i < nbnode(e); i++)
        if (band.holds(node(e, i)->posx, node(e, i)->posy, nodew(e), nodeh(e))) inside.push_back(i);
    return inside;
}

// A duplicate of node i without links, appended; its index.
int duplicate(const teditor &e, int i)
{
    // The insertion comes before any pointer is taken, as it can move the node list.
    zu_grapheditor_insertnode(e.graph);
    int at = nbnode(e) - 1;
    zu_tgrapheditornode *source = node(e, i), *copy = node(e, at);
    // The field the new node came with is kept at hand, so that it can be freed before its handle
    // is replaced.
    zu_tfield *field = copy->field.get();
    memcpy(copy->name, source->name, sizeof(copy->name));
    memcpy(copy->type, source->type, sizeof(copy->type));
    // The copy lies exactly on top of its source; the callers then let it follow the pointer.
    copy->posx = source->posx;
    copy->posy = source->posy;
    memcpy(copy->color, source->color, sizeof(copy->color));
    copy->bitmap = source->bitmap;
    zu_field_free(field);
    zu_p32set(copy->field, zu_field_copy(source->field.get()));
    return at;
}

// The event at P: the one whose rectangle holds it, or the user's choice
// among several; -1 for none or a cancel.
int eventat(const teditor &e)
{
    int gx = e.px, gy = e.py - STRIP, found = 0, only = -1;
    // The pick list is shared by the whole toolkit, so rows left by an earlier user must go first.
    zu_winbox_freeselect();
    for (int i = 0; i < zu_grapheditor_getnbevent(e.graph); i++) {
        zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(e.graph, i);
        if (ev->posx <= gx && gx < ev->posx + ev->sizex && ev->posy <= gy && gy < ev->posy + ev->sizey) {
            // The event's index is stored as the row's id. The list may hold just events 2 and 7,
            // and the choice still comes back as 2 or 7.
            zu_winbox_addselect(i, ev->name, 0);
            found++;
            only = i;
        }
    }
    // With one event or none there is nothing to ask: the list is emptied again and only holds the
    // index or -1.
    if (found <= 1) {
        zu_winbox_freeselect();
        return only;
    }
    int id = -1;
    if (zu_winbox_listselect(&id, nullptr, -1, -1, 0) < 0) return -1;
    return id;
}

// The event's size follows the pointer from its corner; a negative size
// turns the corner.
void sizeevent(const teditor &e, int index)
{
    zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(e.graph, index);
    // The press that ends it is where the corner goes, as a touch moves
    // the pointer only there.
    auto follow = [ev] {
        // Sizes may go negative while the pointer is left of or above the corner; they are put
        // right after the loop. This local follow hides the template of the same name.
        ev->sizex = zu_mouse_getposx() - ev->posx;
        ev->sizey = zu_mouse_getposy() - STRIP - ev->posy;
    };
    for (;;) {
        follow();
        pass(e);
        if (leftpressed()) break;
    }
    follow();
    zu_mouse_setleftbutton(2);
    // Moves the corner and keeps the rectangle: with posx 100 and the pointer at 60, sizex is -40,
    // which becomes posx 60 and sizex 40. The hit test in eventat needs sizes that are not
    // negative.
    if (ev->sizex < 0) {
        ev->posx += ev->sizex;
        ev->sizex = -ev->sizex;
    }
    if (ev->sizey < 0) {
        ev->posy += ev->sizey;
        ev->sizey = -ev->sizey;
    }
}

// The arrow tip of a link within 10 pixels of P.
bool neartip(const teditor &e, const zu_tgrapheditornode *s, const zu_tgrapheditorlink *l)
{
    // Has to come first, as the target is used as a node index right after.
    if (!zu_grapheditor_validtarget(e.graph, l->target)) return false;
    const zu_tgrapheditornode *t = node(e, l->target);
    // The same tip that drawlink computes. The 28 already contains the strip, so it is compared
    // with the screen point directly; 64 bits keep the squares from overflowing.
    int64_t dx = (int64_t)((s->posx + t->posx) >> 1) + 64 - e.px;
    int64_t dy = (int64_t)((s->posy + t->posy) >> 1) + 28 - e.py;
    // Compares squares and so needs no root: an offset of (6,8) gives 100 and counts, (8,7) gives
    // 113 and does not.
    return dx * dx + dy * dy <= 100;
}

void linknode(const teditor &e, int source)
{
    for (;;) {
        frame(e);
        // The node is fetched anew on each pass, and the line runs from its centre to the pointer.
        zu_tgrapheditornode *s = node(e, source);
        const int32_t *b = e.graph->backgroundcolor;
        zu_screen_drawline((float)(s->posx + nodew(e) / 2), (float)(s->posy + nodeh(e) / 2 + STRIP),
                           (float)zu_mouse_getposx(), (float)zu_mouse_getposy(), 255, 255 - b[1], 255 - b[2],
                           255 - b[3], zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_mouse_displaydynamic();
        if (leftpressed()) break;
    }
    zu_mouse_setleftbutton(2);
    // The source is skipped, so a node cannot be linked to itself this way. A press over no other
    // node ends the command without a link.
    int target = nodeat(e, zu_mouse_getposx(), zu_mouse_getposy(), source);
    if (target < 0) return;
    zu_tgrapheditornode *s = node(e, source);
    zu_grapheditor_nodeinsertlink(e.graph, s, target);
    // The new link is taken to be the last of its node, and its property window opens at once.
    zu_grapheditor_linkproperty(e.graph, zu_grapheditor_nodegetindexedlink(s, zu_grapheditor_nodegetnblink(s) - 1));
}

void popupcommand(teditor &e, int row)
{
    zu_tgrapheditor *g = e.graph;
    // The node under the pop-up point, found once for all the node commands. They do nothing when
    // it is -1; the event commands look for their own item with eventat.
    int at = nodeat(e, e.px, e.py);
    switch (row) {
    case CREATENODE: {
        zu_grapheditor_insertnode(g);
        zu_tgrapheditornode *n = node(e, nbnode(e) - 1);
        n->posx = (e.px + 4) & ~7;
        // The same as snapping py less the 12-pixel strip, since -12 and +4 make -8: py 100 gives
        // 88.
        n->posy = (e.py - 8) & ~7;
        zu_grapheditor_nodeproperty(g, n);
        break;
    }
    case DELETENODE:
        if (at >= 0) zu_grapheditor_deletenode(g, at);
        break;
    case SELECTDELETE: {
        std::vector<int> inside = nodesinside(e, rubberband(e));
        // From the highest index down, because a deletion shifts the nodes behind it: with 2 and 5
        // chosen, deleting 2 first would turn 5 into 4.
        for (auto i = inside.rbegin(); i != inside.rend(); ++i)
            zu_grapheditor_deletenode(g, *i);
        break;
    }
    case MOVE:
        if (at >= 0) follownodes(e, {at});
        break;
    case SELECTMOVE:
        follownodes(e, nodesinside(e, rubberband(e)));
        break;
    case COPY:
        if (at >= 0) {
            int copy = duplicate(e, at);
            follownodes(e, {copy});
            // Fetched by index only now, after the insertion and the move are done.
            zu_grapheditor_nodeproperty(g, node(e, copy));
        }
        break;
    case SELECTCOPY: {
        std::vector<int> inside = nodesinside(e, rubberband(e)), copies;
        // Copies are appended, so the indices still to be visited remain right. Links are not
        // copied, not even those between two chosen nodes.
        for (auto i = inside.rbegin(); i != inside.rend(); ++i)
            copies.push_back(duplicate(e, *i));
        follownodes(e, copies);
        break;
    }
    case COPYREF:
        // The count is tested so that an empty pick list is not opened.
        if (at >= 0 && zu_grapheditor_getnbref(g) > 0) {
            zu_tgrapheditorref *ref = zu_grapheditor_getindexedref(g, zu_grapheditor_selectref(g));
            if (ref == nullptr) break;
            zu_tgrapheditornode *n = node(e, at);
            zu_grapheditor_nodesettype(n, ref->type);
            memcpy(n->color, ref->color, sizeof(n->color));
            n->bitmap = ref->bitmap;
            // Copied before the node's old field is freed, in the same order as takefield in the
            // property windows.
            zu_tfield *copy = zu_field_copy(ref->field.get());
            zu_field_free(n->field.get());
            zu_p32set(n->field, copy);
        }
        break;
    case PROPERTY:
        // Tests the box of each node and then the arrow tips of its own links, so that this one
        // row serves both nodes and links.
        for (int i = 0; i < nbnode(e); i++) {
            zu_tgrapheditornode *n = node(e, i);
            if (n->posx <= e.px && e.px < n->posx + nodew(e) && n->posy <= e.py - STRIP &&
                e.py - STRIP < n->posy + nodeh(e)) {
                zu_grapheditor_nodeproperty(g, n);
                break;
            }
            for (int l = 0; l < n->nblink; l++)
                if (neartip(e, n, &n->link[l])) {
                    zu_grapheditor_linkproperty(g, &n->link[l]);
                    break;
                }
        }
        break;
    case LINK:
        if (at >= 0) linknode(e, at);
        break;
    case UNLINK:
        if (at >= 0) {
            zu_tgrapheditornode *n = node(e, at);
            zu_grapheditor_nodedeletelink(n, zu_grapheditor_selectlink(n));
        }
        break;
    case LINKPROPERTY:
        if (at >= 0) {
            zu_tgrapheditornode *n = node(e, at);
            zu_tgrapheditorlink *l = zu_grapheditor_nodegetindexedlink(n, zu_grapheditor_selectlink(n));
            // A cancelled choice arrives here as null.
            if (l != nullptr) zu_grapheditor_linkproperty(g, l);
        }
        break;
    case CREATEEVENT: {
        zu_grapheditor_insertevent(g);
        int index = zu_grapheditor_getnbevent(g) - 1;
        zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(g, index);
        // The pop-up point becomes the first corner, and sizeevent then lets the pointer set the
        // opposite one.
        ev->posx = e.px;
        ev->posy = e.py - STRIP;
        sizeevent(e, index);
        // The event is looked up again by index for its window, which is open to changes in
        // position and size too.
        zu_grapheditor_eventproperty(g, zu_grapheditor_getindexedevent(g, index));
        break;
    }
    case DELETEEVENT: {
        int index = eventat(e);
        if (index >= 0) zu_grapheditor_deleteevent(g, index);
        break;
    }
    case EDITEVENT: {
        int index = eventat(e);
        if (index < 0) break;
        for (;;) {
            zu_winbox_drawmenu(e.bar);
            zu_mouse_displaydynamic();
            if (leftpressed()) break;
        }
        zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(g, index);
        // The corner is set before sizeevent runs, as that measures the size from posx and posy.
        ev->posx = zu_mouse_getposx();
        ev->posy = zu_mouse_getposy() - STRIP;
        sizeevent(e, index);
        break;
    }
    case MOVEEVENT: {
        int index = eventat(e);
        if (index >= 0) followevents(e, {index});
        break;
    }
    case SELECTMOVEEVENT: {
        tband band = rubberband(e);
        std::vector<int> inside;
        for (int i = 0; i < zu_grapheditor_getnbevent(g); i++) {
            zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(g, i);
            // Each event is tested with its own size, where nodes share a common one.
            if (band.holds(ev->posx, ev->posy, ev->sizex, ev->sizey)) inside.push_back(i);
        }
        followevents(e, inside);
        break;
    }
    case COPYEVENT: {
        int index = eventat(e);
        if (index < 0) break;
        // Inserted before source and ev are looked up, as the list may move.
        zu_grapheditor_insertevent(g);
        int copy = zu_grapheditor_getnbevent(g) - 1;
        zu_tgrapheditorevent *source = zu_grapheditor_getindexedevent(g, index);
        zu_tgrapheditorevent *ev = zu_grapheditor_getindexedevent(g, copy);
        // The assignment below overwrites this handle, so the field the new event came with must
        // be freed first.
        zu_field_free(ev->field.get());
        *ev = *source;
        // The assignment has also copied the source's field handle. Without this line both events
        // would hold the same field.
        zu_p32set(ev->field, zu_field_copy(source->field.get()));
        followevents(e, {copy});
        zu_grapheditor_eventproperty(g, zu_grapheditor_getindexedevent(g, copy));
        break;
    }
    case EVENTPROPERTY: {
        int index = eventat(e);
        if (index >= 0) zu_grapheditor_eventproperty(g, zu_grapheditor_getindexedevent(g, index));
        break;
    }
    default:
        break;
    }
}

// Menu-bar commands ----------------------------------------------------------------

// A picture chosen from the disk through the picture editor's loader
// (every picture kind it and its plug-ins read), or null.
zu_tbitmap *loadpicture(void) { return zu_kesta_load(); }

// The record behind from must not lie in the graph's own list, which the insertion can move;
// menucommand passes a copy held on its stack. A null from leaves the new reference as it was
// inserted.
void newref(teditor &e, zu_tgrapheditorref *from)
{
    zu_tgrapheditor *g = e.graph;
    zu_grapheditor_insertref(g);
    zu_tgrapheditorref *ref = zu_grapheditor_getindexedref(g, zu_grapheditor_getnbref(g) - 1);
    if (from != nullptr) {
        // The list has moved: the source is found again by its index.
        memcpy(ref->type, from->type, sizeof(ref->type));
        memcpy(ref->color, from->color, sizeof(ref->color));
        ref->bitmap = from->bitmap;
        zu_field_free(ref->field.get());
        // Reading from->field is still good here: the insertion can move the records, but the
        // field they point to stays alive.
        zu_p32set(ref->field, zu_field_copy(from->field.get()));
    }
    zu_grapheditor_refproperty(g, ref);
    // Run after the window has closed, so that it works with the reference as the user left it.
    zu_grapheditor_updatereference(g);
}

void editpictures(teditor &e)
{
    zu_tgrapheditor *g = e.graph;
    for (;;) {
        // Asked again after each edit, as the indices have changed by then. A cancelled list gives
        // no picture and ends the command.
        int chosen = zu_grapheditor_selectbitmap(g, "Select bitmap");
        zu_tbitmap *old = zu_grapheditor_getindexedbitmap(g, chosen);
        if (old == nullptr) return;
        // The picture editor works on a copy, so the graph keeps a whole picture until the edit is
        // over.
        zu_tbitmap *edited = zu_kesta_main(zu_bitmap_copy(old));
        // The old picture goes (what showed it shows none, later ones move
        // down); the edited one, when there is one, joins at the end.
        zu_grapheditor_deletebitmap(g, chosen);
        if (edited != nullptr) zu_grapheditor_insertbitmap(g, edited);
    }
}

// Runs a menu-bar command; true when the editor is to end.
bool menucommand(teditor &e, int code)
{
    // Codes are looked up by the texts of the menu, so title and item must match menubar letter
    // for letter, "Refernc" included.
    auto is = [&](const char *title, const char *item) { return code == zu_winbox_getmenu(e.bar, title, item); };
    zu_tgrapheditor *g = e.graph;
    if (is("File", "New")) {
        // Emptied so that the new graph does not go on under the former file's name.
        ptr_tglobalgrapheditor.filename[0] = 0;
        zu_grapheditor_free(g);
        // From here on g points to a freed graph; the branch ends without using it again.
        e.graph = zu_grapheditor_new();
    } else if (is("File", "Load")) {
        // The graph on screen goes only once another one has come.
        zu_tgrapheditor *loaded = zu_grapheditor_editorload();
        if (loaded != nullptr) {
            zu_grapheditor_free(g);
            e.graph = loaded;
        }
    } else if (is("File", "Save")) {
        zu_grapheditor_editorsave(g);
    } else if (is("File", "Save as")) {
        zu_grapheditor_editorsaveas(g);
    } else if (is("File", "Property")) {
        zu_grapheditor_graphproperty(g);
    } else if (is("File", "Exit")) {
        // Answer 0 ends the editor. Nothing is saved at this point: the graph goes back to whoever
        // launched the editor.
        return zu_winbox_request("Do you want to quit graph editor?", -1, -1) == 0;
    } else if (is("Refernc", "Insert")) {
        newref(e, nullptr);
    } else if (is("Refernc", "Delete")) {
        // The list is built anew for each deletion, because the remaining references shift. It
        // ends on a cancel or when none are left.
        while (zu_grapheditor_getnbref(g) > 0) {
            int chosen = zu_grapheditor_selectref(g);
            if (chosen < 0) break;
            zu_grapheditor_deleteref(g, chosen);
        }
    } else if (is("Refernc", "Copy")) {
        int chosen = zu_grapheditor_selectref(g);
        if (chosen >= 0) {
            // A copy of the record, since newref inserts into the list this one lives in. Its
            // field handle still points to the original's field, which newref duplicates.
            zu_tgrapheditorref source = *zu_grapheditor_getindexedref(g, chosen);
            newref(e, &source);
        }
    } else if (is("Refernc", "Free all")) {
        zu_grapheditor_freeref(g);
    } else if (is("Refernc", "Property")) {
        if (zu_grapheditor_getnbref(g) > 0) {
            zu_tgrapheditorref *ref = zu_grapheditor_getindexedref(g, zu_grapheditor_selectref(g));
            if (ref != nullptr) {
                zu_grapheditor_refproperty(g, ref);
                zu_grapheditor_updatereference(g);
            }
        }
    } else if (is("Bitmap", "Insert")) {
        zu_grapheditor_insertbitmap(g, loadpicture());
    } else if (is("Bitmap", "Delete")) {
        // Repeats with a fresh list until the user cancels, so that several pictures can go in one
        // command.
        for (;;) {
            int chosen = zu_grapheditor_selectbitmap(g, "Select bitmap to delete");
            if (chosen < 0) break;
            zu_grapheditor_deletebitmap(g, chosen);
        }
    } else if (is("Bitmap", "Edit")) {
        editpictures(e);
    } else if (is("Plugin", "Load")) {
        zu_velkoran_pluginload();
    } else if (is("Plugin", "Close")) {
        zu_velkoran_pluginclose();
    } else if (is("Plugin", "Launch")) {
        zu_velkoran_pluginlaunch("", nullptr, nullptr, nullptr);
    }
    return false;
}

zu_twinboxmenu *menubar(void)
{
    // The order here is only the order on screen. Commands are recognised by title and item, so
    // entries may be moved freely but not renamed on their own.
    zu_twinboxmenu *m = zu_winbox_createmenu();
    for (const char *item : {"New", "Load", "Save", "Save as", "Property", ZU_WINBOX_MENUSEPARATOR, "Exit"})
        zu_winbox_addmenu(m, "File", item);
    for (const char *item : {"Insert", "Delete", "Copy", "Free all", "Property"})
        zu_winbox_addmenu(m, "Refernc", item);
    for (const char *item : {"Insert", "Delete", "Edit"})
        zu_winbox_addmenu(m, "Bitmap", item);
    for (const char *item : {"Load", "Close", "Launch"})
        zu_winbox_addmenu(m, "Plugin", item);
    return m;
}

zu_twinboxmenu *popupmenu(void)
{
    // Here the order does count: the chosen row number is what popupcommand gets, and both
    // separators are part of the count.
    zu_twinboxmenu *m = zu_winbox_createmenu();
    for (const char *item :
         {"Create node", "Delete node", "Select & delet", "Move", "Select & move", "Copy", "Select & copy", "Copy ref",
          "Property", ZU_WINBOX_MENUSEPARATOR, "Link", "Unlink", "Link property", ZU_WINBOX_MENUSEPARATOR,
          "Create event", "Delete event", "Edit event", "Move event", "Sel&move event", "Copy event",
          "Event property"})
        zu_winbox_addmenu(m, "Grapheditor", item);
    return m;
}

} // namespace

// The caller must go on with the returned graph and forget the one passed in, as New and Load free
// it and put another in its place. A null graph starts an empty one.
zu_tgrapheditor *zu_grapheditor_launch(zu_tgrapheditor *graph)
{
    if (graph == nullptr) graph = zu_grapheditor_new();
    // Without the toolkit there is nothing to edit with.
    if (!zu_winbox_isinstalled()) return graph;
    // An editor opened from within another (through a field) keeps its own
    // file name; the outer one gets its name back.
    tstr outer;
    zu_str_copy(outer, ptr_tglobalgrapheditor.filename);
    ptr_tglobalgrapheditor.filename[0] = 0;
    // The editor takes the whole screen; whoever opened it gets theirs back.
    std::vector<uint8_t> under;
    // With no screen buffer, under stays empty, and that later skips the restore.
    if (zu_screen_getbuffer() != nullptr && zu_screen_getsize() > 0) {
        const uint8_t *screen = static_cast<const uint8_t *>(zu_screen_getbuffer());
        under.assign(screen, screen + zu_screen_getsize());
    }
    teditor e{graph, menubar(), popupmenu(), 0, 0};
    for (;;) {
        // Drawn before the menu bar is served, so each pass starts from a fresh picture of the
        // graph, also when a command has just replaced it.
        zu_grapheditor_display(e.graph);
        // Nobody is left to choose Quit: the editor ends as if it were chosen.
        if (zu_winbox_getnoanswer()) break;
        int code = zu_winbox_menu(e.bar);
        // Codes of 0 or less mean that no command was chosen. A true result leaves the loop before
        // the mouse buttons are looked at.
        if (code > 0 && menucommand(e, code)) break;
        // A state of 1 starts a drag or pan. A press that ended a command was set to 2 and is
        // passed over here.
        if (zu_mouse_getleftbutton() == 1) {
            int at = nodeat(e, zu_mouse_getposx(), zu_mouse_getposy());
            if (at >= 0)
                drag(e, at);
            else
                pan(e);
        }
        if (zu_mouse_getrightbutton() == 1) {
            // Stored before the menu opens: the commands act on the point that was clicked, not on
            // where the pointer is once a row has been chosen.
            e.px = zu_mouse_getposx();
            e.py = zu_mouse_getposy();
            int row = zu_winbox_rollmenu(e.popup, 0, e.px, e.py);
            popupcommand(e, row);
        }
    }
    // Both menus belong to this call and go with it; the graph lives on and is returned.
    zu_winbox_freemenu(e.bar);
    zu_winbox_freemenu(e.popup);
    // If the screen has changed size meanwhile, the saved bytes no longer fit, and copying them
    // could run past the buffer, so they are dropped.
    if (!under.empty() && zu_screen_getbuffer() != nullptr && zu_screen_getsize() == (int)under.size())
        memcpy(zu_screen_getbuffer(), under.data(), under.size());
    // Puts back the name saved on entry, so that an outer editor goes on with its own file.
    zu_str_copy(ptr_tglobalgrapheditor.filename, outer);
    return e.graph;
}
