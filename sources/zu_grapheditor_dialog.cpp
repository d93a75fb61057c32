// Velkoran Zu graphs: the editor's property windows for the graph and its
// references, nodes, links and events, and the choices they offer.
#include "zu_grapheditor.h"

#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_winbox.h"

namespace {

// Runs the modal property windows for a graph and its references, nodes, links and events, and the
// pick lists they draw on. Each window hands the toolkit the addresses of the record's own
// members, so the inputs work on the record itself and there is no separate step that applies or
// undoes them. The selection functions fill a pick list that belongs to the toolkit, not to a
// graph, and return a row that doubles as the record's index. The property functions return at
// once on a null argument and otherwise loop, testing buttons and redrawing, until the window is
// closed.
zu_twbwindow *openwindow(const char *title, int sizex, int sizey)
{
    zu_tbitmap *picture = zu_winbox_windowcreatebitmap(title, sizex, sizey, nullptr, zu_winbox_getcolor1(),
                                                       zu_winbox_getcolor2(), zu_winbox_getcolor3());
    return zu_winbox_windowcreate(title, picture, nullptr, 0, -1, -1);
}

// The name is passed twice, as the resource's identifier and as its caption, so hit() must be
// given exactly the string used here.
void button(zu_twbwindow *w, const char *name, int x, int y)
{
    zu_winbox_windowcreatebuttonressource(w, name, name, nullptr, x, y, 0, 0, 0);
}

// The array c must hold four values. Entries 1 to 3 are what the drawing code uses as red, green
// and blue; entry 0 goes in front of them.
void colour(zu_twbwindow *w, int x, int y, int32_t *c)
{
    zu_winbox_windowcreatecolorressource(w, "Color", "Color", x, y, &c[0], &c[1], &c[2], &c[3], 0);
}

bool hit(zu_twbwindow *w, const char *name) { return zu_winbox_windowtestressource(w, name) != 0; }

// One pass of the window's event loop; false once the window was closed.
bool goon(zu_twbwindow *w)
{
    // The toolkit wants two out-parameters here, but no caller needs them. The result -1 alone
    // ends a window; any other value, 0 included, keeps it open.
    int x = -1, y = -1;
    return zu_winbox_windowtest(w, &x, &y) != -1;
}

// A copy of the source's field replaces the destination's own, which is
// freed after the copy is made (the two may be one).
void takefield(zu_p32<zu_tfield> *destination, zu_tfield *source)
{
    zu_tfield *copy = zu_field_copy(source);
    // Freed by hand before the handle is overwritten, since after the next line nothing here
    // refers to the old field any more.
    zu_field_free(destination->get());
    zu_p32set(*destination, copy);
}

// The field editor on a record's field; an emptied field is dropped.
void editfield(zu_p32<zu_tfield> *field, const char *title)
{
    // Whatever the field editor returns becomes the record's field, null included, so the old
    // pointer must not be used after this call.
    zu_tfield *edited = zu_winbox_field(field->get(), title, nullptr, -1, -1);
    // A field with no keys is still kept when it carries a graph or a text; it counts as empty
    // only when all three are missing.
    if (edited != nullptr && zu_field_getnbkey(edited) == 0 && zu_field_getgrapheditor(edited) == nullptr &&
        zu_field_gettexteditor(edited) == nullptr) {
        zu_field_free(edited);
        // Reset so that the handle below gets null and not the address of the field just freed.
        edited = nullptr;
    }
    zu_p32set(*field, edited);
}

// The rows must have been added beforehand, in index order, because callers use the result
// directly as an index. A negative result means that nothing was chosen.
int choose(const char *title) { return zu_winbox_select(title, nullptr, nullptr, -1, -1, 1); }

// A picture for a record: its index, -1 (no picture) when cancelled.
int pickpicture(zu_tgrapheditor *graph) { return zu_grapheditor_selectbitmap(graph, "Select bitmap"); }

} // namespace

// Row i is bitmap i, so the result can go straight to zu_grapheditor_getindexedbitmap or into a
// record's bitmap member.
int zu_grapheditor_selectbitmap(zu_tgrapheditor *graph, const char *title)
{
    for (int i = 0; i < zu_grapheditor_getnbbitmap(graph); i++)
        zu_winbox_addselect(0, zu_bitmap_getname(zu_grapheditor_getindexedbitmap(graph, i)), 0);
    return choose(title);
}

// References are listed by type. Two with the same type remain distinct, as the row and not the
// text is returned.
int zu_grapheditor_selectref(zu_tgrapheditor *graph)
{
    for (int i = 0; i < zu_grapheditor_getnbref(graph); i++)
        zu_winbox_addselect(0, zu_grapheditor_getindexedref(graph, i)->type, 0);
    return choose("Select reference");
}

// The result is a position in the node list, the same kind of number a link keeps as its target,
// so it goes stale once nodes are deleted.
int zu_grapheditor_selectnode(zu_tgrapheditor *graph)
{
    for (int i = 0; i < zu_grapheditor_getnbnode(graph); i++)
        zu_winbox_addselect(0, zu_grapheditor_getindexednode(graph, i)->name, 0);
    return choose("Select node");
}

// Links belong to a node, so the index means something only together with the node passed in.
// Whoever wants a link from anywhere in the graph must ask for the node first.
int zu_grapheditor_selectlink(zu_tgrapheditornode *node)
{
    for (int i = 0; i < zu_grapheditor_nodegetnblink(node); i++)
        zu_winbox_addselect(0, zu_grapheditor_nodegetindexedlink(node, i)->name, 0);
    return choose("Select link");
}

void zu_grapheditor_graphproperty(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    zu_twbwindow *w = openwindow("Property", 152, 42);
    colour(w, 2, 13, graph->backgroundcolor);
    button(w, "Bitmap", 56, 12);
    button(w, "Close", 125, 29);
    zu_winbox_windowcreatelineressource(w, "Line0", "", 2, 25, 149, 0);
    zu_winbox_windowcreatecharinputressource(w, "Grapheditorname", "Name", 2, 2, 32, graph->name, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Tinynode", "Tinynode", 112, 13, 1, 0, &graph->flags, 0);
    for (;;) {
        zu_keyboard_inkey();
        // Cancelling the list stores -1, so this is also how a background picture is taken away.
        if (hit(w, "Bitmap")) graph->backgroundbitmap = pickpicture(graph);
        // Close is noted here and acted on after the redraw, so the window is drawn once more
        // before it goes. When it is set, the short circuit below skips the last event test.
        bool close = hit(w, "Close");
        zu_winbox_windowdisplay(w);
        if (close || !goon(w)) break;
    }
    zu_winbox_windowkill(w);
}

// The pointer ref is used for as long as the window is open; nothing in the loop adds or removes
// references. Nodes and links are not refreshed here: the editor calls
// zu_grapheditor_updatereference after this returns.
void zu_grapheditor_refproperty(zu_tgrapheditor *graph, zu_tgrapheditorref *ref)
{
    if (graph == nullptr || ref == nullptr) return;
    zu_twbwindow *w = openwindow("Property", 300, 26);
    button(w, "Edit field", 254, 14);
    colour(w, 33, 14, ref->color);
    zu_winbox_windowcreatecharinputressource(w, "Type", "Type", 2, 2, 64, ref->type, 0);
    button(w, "Copy field", 207, 14);
    button(w, "Bitmap", 2, 14);
    for (;;) {
        zu_winbox_windowdisplay(w);
        if (hit(w, "Bitmap")) ref->bitmap = pickpicture(graph);
        if (hit(w, "Copy field")) {
            int chosen = zu_grapheditor_selectref(graph);
            zu_tgrapheditorref *source = zu_grapheditor_getindexedref(graph, chosen);
            // A cancelled choice ends as a null source. The field alone is copied; type, colour
            // and picture of the reference stay as they are.
            if (source != nullptr && source != ref) takefield(&ref->field, source->field.get());
        }
        if (hit(w, "Edit field")) editfield(&ref->field, "Edit field");
        if (!goon(w)) break;
    }
    zu_winbox_windowkill(w);
}

// Import fills the node from a reference and Copy from another node. Both replace type, colour,
// picture and field, and leave the node's name, position and links alone.
void zu_grapheditor_nodeproperty(zu_tgrapheditor *graph, zu_tgrapheditornode *node)
{
    if (graph == nullptr || node == nullptr) return;
    zu_twbwindow *w = openwindow("Property", 300, 38);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, node->name, 0);
    button(w, "Field", 274, 26);
    colour(w, 33, 26, node->color);
    zu_winbox_windowcreatecharinputressource(w, "Type", "Type", 2, 14, 64, node->type, 0);
    button(w, "Import", 220, 26);
    button(w, "Copy", 251, 26);
    button(w, "Bitmap", 2, 26);
    for (;;) {
        // Called on every pass ahead of the drawing, so the window shows the node as this call
        // leaves it.
        zu_grapheditor_updatereference(graph);
        zu_winbox_windowdisplay(w);
        if (hit(w, "Bitmap")) node->bitmap = pickpicture(graph);
        if (hit(w, "Import")) {
            zu_tgrapheditorref *ref = zu_grapheditor_getindexedref(graph, zu_grapheditor_selectref(graph));
            if (ref != nullptr) {
                zu_grapheditor_nodesettype(node, ref->type);
                zu_grapheditor_nodesetcolor(node, ref->color[0], ref->color[1], ref->color[2], ref->color[3]);
                node->bitmap = ref->bitmap;
                // The node gets a field of its own. Sharing the pointer would let one record free
                // a field that the other still uses.
                takefield(&node->field, ref->field.get());
            }
        }
        if (hit(w, "Copy")) {
            zu_tgrapheditornode *source = zu_grapheditor_getindexednode(graph, zu_grapheditor_selectnode(graph));
            // Picking the node itself is a no-op, and a cancelled list is caught by the null test.
            if (source != nullptr && source != node) {
                zu_grapheditor_nodesettype(node, source->type);
                zu_grapheditor_nodesetcolor(node, source->color[0], source->color[1], source->color[2],
                                            source->color[3]);
                node->bitmap = source->bitmap;
                takefield(&node->field, source->field.get());
            }
        }
        if (hit(w, "Field")) editfield(&node->field, "Field");
        if (!goon(w)) break;
    }
    zu_winbox_windowkill(w);
}

// Works like the node window, but a link has no picture, so Import and Copy carry over type,
// colour and field only. The link's name and target are kept.
void zu_grapheditor_linkproperty(zu_tgrapheditor *graph, zu_tgrapheditorlink *link)
{
    if (graph == nullptr || link == nullptr) return;
    zu_twbwindow *w = openwindow("Property", 300, 38);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, link->name, 0);
    button(w, "Field", 274, 26);
    colour(w, 2, 26, link->color);
    zu_winbox_windowcreatecharinputressource(w, "Type", "Type", 2, 14, 64, link->type, 0);
    button(w, "Import", 220, 26);
    button(w, "Copy", 251, 26);
    for (;;) {
        zu_grapheditor_updatereference(graph);
        zu_winbox_windowdisplay(w);
        if (hit(w, "Import")) {
            zu_tgrapheditorref *ref = zu_grapheditor_getindexedref(graph, zu_grapheditor_selectref(graph));
            if (ref != nullptr) {
                zu_grapheditor_linksettype(link, ref->type);
                zu_grapheditor_linksetcolor(link, ref->color[0], ref->color[1], ref->color[2], ref->color[3]);
                takefield(&link->field, ref->field.get());
            }
        }
        if (hit(w, "Copy")) {
            // A link is picked in two steps, its node and then the link within it. If the first
            // list is cancelled, owner is null and the second list is not opened.
            zu_tgrapheditornode *owner = zu_grapheditor_getindexednode(graph, zu_grapheditor_selectnode(graph));
            zu_tgrapheditorlink *source =
                owner == nullptr ? nullptr : zu_grapheditor_nodegetindexedlink(owner, zu_grapheditor_selectlink(owner));
            if (source != nullptr && source != link) {
                zu_grapheditor_linksettype(link, source->type);
                zu_grapheditor_linksetcolor(link, source->color[0], source->color[1], source->color[2],
                                            source->color[3]);
                takefield(&link->field, source->field.get());
            }
        }
        if (hit(w, "Field")) editfield(&link->field, "Field");
        if (!goon(w)) break;
    }
    zu_winbox_windowkill(w);
}

void zu_grapheditor_eventproperty(zu_tgrapheditor *graph, zu_tgrapheditorevent *event)
{
    if (graph == nullptr || event == nullptr) return;
    zu_twbwindow *w = openwindow("Event property", 300, 38);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, event->name, 0);
    button(w, "Field", 34, 25);
    colour(w, 2, 11, event->color);
    button(w, "Bitmap", 2, 25);
    // Positions may be negative, which puts an event partly or wholly off the top or left. Sizes
    // start at 0, so a rectangle cannot be turned inside out here; sizeevent in the editor keeps
    // the same rule.
    zu_winbox_windowcreateintinputressource(w, "Posx", "Posx", 53, 11, 5, -65536, 65535, &event->posx, 0);
    zu_winbox_windowcreateintinputressource(w, "Posy", "Posy", 114, 11, 5, -65536, 65535, &event->posy, 0);
    zu_winbox_windowcreateintinputressource(w, "Sizex", "Sizex", 178, 11, 5, 0, 65535, &event->sizex, 0);
    zu_winbox_windowcreateintinputressource(w, "Sizey", "Sizey", 238, 11, 5, 0, 65535, &event->sizey, 0);
    button(w, "Close", 274, 25);
    zu_winbox_windowcreatelineressource(w, "Line0", "", 2, 20, 297, 0);
    for (;;) {
        zu_keyboard_inkey();
        if (hit(w, "Bitmap")) {
            int chosen = pickpicture(graph);
            event->bitmap = chosen;
            zu_tbitmap *picture = zu_grapheditor_getindexedbitmap(graph, chosen);
            // A newly chosen picture sets the event to its natural size: one of 200 by 80 gives
            // sizex 200 and sizey 80, replacing any typed values. After a cancel the event has no
            // picture but keeps its size.
            if (picture != nullptr) {
                event->sizex = zu_bitmap_getsizex(picture);
                event->sizey = zu_bitmap_getsizey(picture);
            }
        }
        if (hit(w, "Field")) editfield(&event->field, "Field");
        // Read before the redraw and used after it, as in the graph's own window.
        bool close = hit(w, "Close");
        zu_winbox_windowdisplay(w);
        if (close || !goon(w)) break;
    }
    zu_winbox_windowkill(w);
}
