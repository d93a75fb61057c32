// Velkoran Zu graphs: the records, their lists and accessors, references
// applied to nodes and links, reachability, copy and release.
#include "zu_grapheditor.h"

#include "zu_array.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_xarray.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Holds graphs in memory and creates, edits, copies and releases their parts. References, nodes,
// links and pictures sit in growable arrays, and events in a zu_txarray. Records name one another
// by index, a link its target node and the other records their picture, so deleting a node or a
// picture also renumbers the indices beyond it. References, nodes, links and events each own a
// field, which has to be freed before its cell is removed. Graphs are registered in one shared
// list from creation to release, and the setter of a link's target searches that list.
tglobalgrapheditor ptr_tglobalgrapheditor;

namespace {

// Every live graph, so that a link's setter can find the graph whose nodes
// it may name.
std::vector<zu_tgrapheditor *> &livegraphs()
{
    // Built on the first call, so the list is ready even for a graph created while other globals
    // are still being constructed.
    static std::vector<zu_tgrapheditor *> graphs;
    return graphs;
}

// Adds a cell at index and returns it zeroed, or null when the array call yields none. Zero is a
// real picture index, so callers adding a record with a picture set that index to -1 themselves.
template <typename T> T *insertcell(int32_t *count, zu_p32<T> *cells, int index)
{
    // The array call works on a plain pointer while the record keeps a 32-bit address. The address
    // is unpacked into p and packed again afterwards, because the array may have moved.
    void *p = cells->get();
    T *cell = static_cast<T *>(zu_array_insertcelldebug(count, &p, (int)sizeof(T), index, __FILE__, __LINE__));
    zu_p32set(*cells, static_cast<T *>(p));
    if (cell != nullptr) memset(cell, 0, sizeof(T));
    return cell;
}

// Removes the cell alone. Whatever the cell points to must be freed first, since its address is
// lost here.
template <typename T> void deletecell(int32_t *count, zu_p32<T> *cells, int index)
{
    void *p = cells->get();
    zu_array_deletecelldebug(count, &p, (int)sizeof(T), index, __FILE__, __LINE__);
    zu_p32set(*cells, static_cast<T *>(p));
}

// Leaves a zero count and a null address, the state of a list in a new graph, so the list can be
// filled again. The things its cells point to must already be freed.
template <typename T> void freecells(int32_t *count, zu_p32<T> *cells)
{
    void *p = cells->get();
    zu_array_freedebug(count, &p, __FILE__, __LINE__);
    *count = 0;
    cells->address = 0;
}

// Copies the cells byte for byte, or gives null for an empty list. Pointers inside the copied
// cells still lead to the original's fields or pictures until the caller replaces them.
template <typename T> T *copycells(int32_t count, const zu_p32<T> &cells)
{
    if (count <= 0 || !cells) return nullptr;
    return static_cast<T *>(zu_mem_copyalloc(cells.get(), count * (int)sizeof(T)));
}

// Works from the cell's address, not its contents. A result of 0 does not prove that the cell is
// in the list, so a caller who needs to know must compare addresses, as nodeisparent does.
template <typename T> int cellindex(int32_t count, const zu_p32<T> &cells, const void *cell)
{
    return zu_array_getcellindex(count, cells.get(), (int)sizeof(T), cell);
}

// Every lookup by name, the matching of types to references and the replacing of pictures go
// through this one comparison, so they agree on what counts as equal.
bool same(const char *a, const char *b) { return zu_str_cmpcase(a, b) == 0; }

void setcolor(int32_t *color, int alpha, int red, int green, int blue)
{
    color[0] = alpha;
    color[1] = red;
    color[2] = green;
    color[3] = blue;
}

// Any of the four outputs may be null when the caller does not want that component.
void getcolor(const int32_t *color, int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue)
{
    if (alpha != nullptr) *alpha = color[0];
    if (red != nullptr) *red = color[1];
    if (green != nullptr) *green = color[2];
    if (blue != nullptr) *blue = color[3];
}

// Frees the links' fields before the array that holds their addresses, then leaves the node with
// an empty list.
void freelinks(zu_tgrapheditornode *node)
{
    for (int i = 0; i < node->nblink; i++)
        zu_field_free(node->link[i].field.get());
    freecells(&node->nblink, &node->link);
}

// Lets the event functions handle a null graph and an absent list with a single test.
zu_txarray *events(zu_tgrapheditor *graph) { return graph == nullptr ? nullptr : graph->event.get(); }

// Accepts -1, meaning no picture, up to the last index: with 3 pictures, -1 to 2. An empty list
// accepts only -1.
bool validbitmap(zu_tgrapheditor *graph, int bitmap) { return graph != nullptr && bitmap >= -1 && bitmap < graph->nbbitmap; }

// Brings F's keys in line with R's: R's keys in R's order with R's
// control texts, F's values where F had the key.
void applykeys(zu_tfield *r, zu_tfield *f)
{
    if (f == nullptr) return;
    int n = zu_field_getnbkey(r);
    // At the start of step k, the first k keys of F already match the first k of R by name, so
    // each step only has to settle position k.
    for (int k = 0; k < n; k++) {
        const char *name = zu_field_getindexedkeyname(r, k);
        // F may have fewer keys than R, so k is checked against F's current count before F's key
        // is read.
        if (k < zu_field_getnbkey(f) && same(zu_field_getindexedkeyname(f, k), name)) {
            zu_field_setindexedkeycontrol(f, k, zu_field_getindexedkeycontrol(r, k));
            continue;
        }
        int later = -1;
        for (int l = k + 1; l < zu_field_getnbkey(f); l++)
            if (same(zu_field_getindexedkeyname(f, l), name)) {
                later = l;
                break;
            }
        if (later > k) {
            // Each deletion at k moves the following keys down one place, so later - k deletions
            // bring the found key to k. With F holding x, y, a and R wanting a at 0, later is 2
            // and two deletions leave a at 0.
            for (int i = k; i < later; i++)
                zu_field_deletekey(f, k);
        } else {
            // F has no such key from k onwards, so it receives one with R's value as its starting
            // value.
            zu_field_insertindexedkey(f, k, name, zu_field_getindexedkeyvalue(r, k),
                                      zu_field_getindexedkeycontrol(r, k));
        }
    }
    // Whatever remains past R's count has no counterpart in R. If R has no keys, this empties F.
    while (zu_field_getnbkey(f) > n)
        zu_field_deletekey(f, n);
}

// Depth-first walk along the links, which tells whether child can be reached from current. The
// visited marks are shared by the whole walk, so each node is entered at most once and cycles end.
// The recursion can go as deep as the graph has nodes.
bool search(zu_tgrapheditor *graph, int current, int child, int32_t *visited)
{
    // Marked before its links are followed, so a cycle leading back here stops. When current and
    // child start out as the same node, that node is already marked and the answer is false, even
    // if a cycle returns to it.
    visited[current] = 1;
    zu_tgrapheditornode *node = &graph->node[current];
    for (int i = 0; i < node->nblink; i++) {
        int target = node->link[i].target;
        // A target naming no node leads nowhere.
        if (target < 0 || target >= graph->nbnode || visited[target] != 0) continue;
        // Tested before descending, so a direct link is found without entering the child.
        if (target == child) return true;
        if (search(graph, target, child, visited)) return true;
    }
    return false;
}

} // namespace

// Graph-level helpers shared by the module's files -------------------------

zu_tgrapheditor *zu_grapheditor_allocate(void)
{
    zu_tgrapheditor *graph = static_cast<zu_tgrapheditor *>(zu_mem_clearalloc((int)sizeof(zu_tgrapheditor)));
    zu_p32set(graph->event, zu_xarray_newarray((int)sizeof(zu_tgrapheditorevent)));
    // Registration is what lets linksettargetnode find this graph's links. Every graph added here
    // must leave the list in zu_grapheditor_free.
    livegraphs().push_back(graph);
    return graph;
}

bool zu_grapheditor_validtarget(zu_tgrapheditor *graph, int target)
{
    return graph != nullptr && target >= 0 && target < graph->nbnode;
}

// Since -1 falls outside the range, a stored picture index can be passed as it is, and no picture
// comes back as null.
zu_tbitmap *zu_grapheditor_picture(zu_tgrapheditor *graph, int index)
{
    if (graph == nullptr || index < 0 || index >= graph->nbbitmap) return nullptr;
    return graph->bitmap[index].get();
}

// Lifecycle -----------------------------------------------------------------

zu_tgrapheditor *zu_grapheditor_new(void)
{
    zu_tgrapheditor *graph = zu_grapheditor_allocate();
    // Opaque white; the first component is alpha.
    setcolor(graph->backgroundcolor, 255, 255, 255, 255);
    // The zeroed record would otherwise name picture 0 as the background as soon as a picture is
    // added.
    graph->backgroundbitmap = -1;
    return graph;
}

// Releases everything the graph owns, then the record itself. The caller's pointer and all handles
// to its nodes, links, references and events are dead afterwards.
void zu_grapheditor_free(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    std::vector<zu_tgrapheditor *> &live = livegraphs();
    // Taken off the list first, so that no later search walks through freed nodes.
    live.erase(std::remove(live.begin(), live.end(), graph), live.end());
    zu_grapheditor_freeref(graph);
    zu_grapheditor_freenode(graph);
    for (int i = 0; i < graph->nbbitmap; i++)
        zu_bitmap_free(graph->bitmap[i].get());
    freecells(&graph->nbbitmap, &graph->bitmap);
    // The events' fields are reached through the list, so they have to go before the list itself
    // is freed on the next line.
    zu_grapheditor_freeevent(graph);
    zu_xarray_free(graph->event.get());
    // Runs only when both an object and its delete function were set. The record is still needed
    // here to read the two addresses, which is why it is freed last.
    if (graph->parentclass != 0 && graph->deleteparentclass != 0)
        zu_ptr<void(void *)>(graph->deleteparentclass)(zu_ptr<void>(graph->parentclass));
    zu_mem_dealloc(graph);
}

// Deep copy in two stages: a byte copy of each record or array brings over counts, texts, colours
// and indices, then every pointer is replaced by a duplicate of what it leads to. A pointer left
// out would be shared by both graphs and freed twice.
zu_tgrapheditor *zu_grapheditor_copy(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return nullptr;
    zu_tgrapheditor *copy = static_cast<zu_tgrapheditor *>(zu_mem_copyalloc(graph, (int)sizeof(zu_tgrapheditor)));
    // The owning object stays with the original. If the copy kept the pair, freeing both graphs
    // would call the delete function twice on the same object.
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    zu_p32set(copy->ref, copycells(graph->nbref, graph->ref));
    for (int i = 0; i < copy->nbref; i++)
        zu_p32set(copy->ref[i].field, zu_field_copy(graph->ref[i].field.get()));
    zu_p32set(copy->node, copycells(graph->nbnode, graph->node));
    for (int i = 0; i < copy->nbnode; i++) {
        zu_tgrapheditornode *node = &copy->node[i];
        // The copied cell still holds the original's field address here, so the source is read
        // from the same place the duplicate is stored. The node's links are handled the same way.
        zu_p32set(node->field, zu_field_copy(node->field.get()));
        zu_p32set(node->link, copycells(node->nblink, node->link));
        for (int l = 0; l < node->nblink; l++)
            zu_p32set(node->link[l].field, zu_field_copy(node->link[l].field.get()));
    }
    // Pictures keep their positions, so the indices already copied into the background,
    // references, nodes and events remain right.
    zu_p32set(copy->bitmap, copycells(graph->nbbitmap, graph->bitmap));
    for (int i = 0; i < copy->nbbitmap; i++)
        zu_p32set(copy->bitmap[i], zu_bitmap_copy(graph->bitmap[i].get()));
    zu_txarray *list = zu_xarray_copy(graph->event.get());
    zu_p32set(copy->event, list);
    for (int i = 0; i < zu_xarray_getnbcell(list); i++) {
        zu_tgrapheditorevent *event = static_cast<zu_tgrapheditorevent *>(zu_xarray_getcell(list, i, 0));
        zu_p32set(event->field, zu_field_copy(event->field.get()));
    }
    livegraphs().push_back(copy);
    return copy;
}

void *zu_grapheditor_getparentclass(zu_tgrapheditor *graph)
{
    return graph == nullptr ? nullptr : zu_ptr<void>(graph->parentclass);
}

// Only stores the pair. An earlier object is overwritten without its delete function being called.
void zu_grapheditor_setparentclass(zu_tgrapheditor *graph, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (graph == nullptr) return;
    graph->parentclass = zu_addr32(parentclass);
    graph->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}

// Graph attributes ------------------------------------------------------------

char *zu_grapheditor_getname(zu_tgrapheditor *graph) { return graph == nullptr ? nullptr : graph->name; }

void zu_grapheditor_setname(zu_tgrapheditor *graph, const char *name)
{
    if (graph != nullptr) zu_str_copy(graph->name, name);
}

int zu_grapheditor_istinynode(zu_tgrapheditor *graph)
{
    return graph != nullptr && (graph->flags & ZU_GRAPHEDITOR_TINYNODE) != 0 ? 1 : 0;
}

// Any non-zero flag sets the bit; the other bits of flags are kept.
void zu_grapheditor_settinynode(zu_tgrapheditor *graph, int flag)
{
    if (graph == nullptr) return;
    if (flag != 0)
        graph->flags |= ZU_GRAPHEDITOR_TINYNODE;
    else
        graph->flags &= ~ZU_GRAPHEDITOR_TINYNODE;
}

// The size is derived from the tiny flag and shared by all nodes: 4 by 4 when it is set, 128 by 32
// otherwise. A null graph counts as not tiny.
int zu_grapheditor_getglobalnodesizex(zu_tgrapheditor *graph) { return zu_grapheditor_istinynode(graph) ? 4 : 128; }
int zu_grapheditor_getglobalnodesizey(zu_tgrapheditor *graph) { return zu_grapheditor_istinynode(graph) ? 4 : 32; }

void zu_grapheditor_getbackgroundcolor(zu_tgrapheditor *graph, int32_t *alpha, int32_t *red, int32_t *green,
                                       int32_t *blue)
{
    // With a null graph the outputs are set to 0, whereas the colour getters of references, nodes,
    // links and events leave them untouched for a null record.
    static const int32_t none[4] = {0, 0, 0, 0};
    getcolor(graph == nullptr ? none : graph->backgroundcolor, alpha, red, green, blue);
}

void zu_grapheditor_setbackgroundcolor(zu_tgrapheditor *graph, int alpha, int red, int green, int blue)
{
    if (graph != nullptr) setcolor(graph->backgroundcolor, alpha, red, green, blue);
}

int zu_grapheditor_getbackgroundbitmap(zu_tgrapheditor *graph) { return graph == nullptr ? -1 : graph->backgroundbitmap; }

// An index outside the list is ignored and the old background stays.
void zu_grapheditor_setbackgroundbitmap(zu_tgrapheditor *graph, int bitmap)
{
    if (validbitmap(graph, bitmap)) graph->backgroundbitmap = bitmap;
}

// Nothing here runs on its own when a reference or a type changes; nodes and links keep their
// previous look and keys until this is called.
void zu_grapheditor_updatereference(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    for (int n = 0; n < graph->nbnode; n++) {
        zu_tgrapheditornode *node = &graph->node[n];
        // The loop does not stop at the first match. If two references share a type, both are
        // applied in index order and the later one's colour and picture remain.
        for (int r = 0; r < graph->nbref; r++) {
            zu_tgrapheditorref *ref = &graph->ref[r];
            if (!same(ref->type, node->type)) continue;
            memcpy(node->color, ref->color, sizeof(node->color));
            node->bitmap = ref->bitmap;
            applykeys(ref->field.get(), node->field.get());
        }
        // Links are matched by their own type, independently of their node's, and take no picture
        // because they have none.
        for (int l = 0; l < node->nblink; l++) {
            zu_tgrapheditorlink *link = &node->link[l];
            for (int r = 0; r < graph->nbref; r++) {
                zu_tgrapheditorref *ref = &graph->ref[r];
                if (!same(ref->type, link->type)) continue;
                memcpy(link->color, ref->color, sizeof(link->color));
                applykeys(ref->field.get(), link->field.get());
            }
        }
    }
}

// References ------------------------------------------------------------------

void zu_grapheditor_insertref(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    zu_tgrapheditorref *ref = insertcell(&graph->nbref, &graph->ref, graph->nbref);
    // The rest of the new reference stays zeroed, so its colour is 0, 0, 0, 0 until set.
    ref->bitmap = -1;
    zu_p32set(ref->field, zu_field_new());
}

// Nodes and links refer to a reference by type text, not by index, so nothing needs renumbering.
// They keep the look and keys already applied to them.
void zu_grapheditor_deleteref(zu_tgrapheditor *graph, int numref)
{
    if (graph == nullptr || numref < 0 || numref >= graph->nbref) return;
    zu_field_free(graph->ref[numref].field.get());
    deletecell(&graph->nbref, &graph->ref, numref);
}

// Empties the list but leaves the graph usable.
void zu_grapheditor_freeref(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    for (int i = 0; i < graph->nbref; i++)
        zu_field_free(graph->ref[i].field.get());
    freecells(&graph->nbref, &graph->ref);
}

int zu_grapheditor_getnbref(zu_tgrapheditor *graph) { return graph == nullptr ? 0 : graph->nbref; }

zu_tgrapheditorref *zu_grapheditor_getindexedref(zu_tgrapheditor *graph, int numref)
{
    if (graph == nullptr || numref < 0 || numref >= graph->nbref) return nullptr;
    return &graph->ref[numref];
}

zu_tgrapheditorref *zu_grapheditor_getnamedref(zu_tgrapheditor *graph, const char *refname)
{
    for (int i = 0; i < zu_grapheditor_getnbref(graph); i++)
        if (same(graph->ref[i].type, refname)) return &graph->ref[i];
    return nullptr;
}

int zu_grapheditor_getrefindex(zu_tgrapheditor *graph, zu_tgrapheditorref *ref)
{
    return graph == nullptr ? 0 : cellindex(graph->nbref, graph->ref, ref);
}

// Nodes -----------------------------------------------------------------------

void zu_grapheditor_insertnode(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    zu_tgrapheditornode *node = insertcell(&graph->nbnode, &graph->node, graph->nbnode);
    node->bitmap = -1;
    zu_p32set(node->field, zu_field_new());
}

// Links pointing to the node are deleted along with it, in every node of the graph, and the
// remaining targets are renumbered to fit the shorter list.
void zu_grapheditor_deletenode(zu_tgrapheditor *graph, int numnode)
{
    if (graph == nullptr || numnode < 0 || numnode >= graph->nbnode) return;
    for (int n = 0; n < graph->nbnode; n++) {
        zu_tgrapheditornode *node = &graph->node[n];
        // No increment here: after a deletion the next link has moved into position l, and
        // stepping on would skip it.
        for (int l = 0; l < node->nblink;) {
            zu_tgrapheditorlink *link = &node->link[l];
            if (link->target == numnode) {
                zu_grapheditor_nodedeletelink(node, l);
                continue;
            }
            // Nodes above the deleted one move down by one. When node 2 goes, a target of 5
            // becomes 4 and a target of 1 stays.
            if (link->target > numnode) link->target--;
            l++;
        }
    }
    zu_tgrapheditornode *node = &graph->node[numnode];
    zu_field_free(node->field.get());
    freelinks(node);
    // Done last, because the loop above compares targets in the old numbering and the node's field
    // and links are reached through this cell.
    deletecell(&graph->nbnode, &graph->node, numnode);
}

// Removes all nodes at once, so no targets need adjusting: every link disappears with its node.
void zu_grapheditor_freenode(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    for (int i = 0; i < graph->nbnode; i++) {
        freelinks(&graph->node[i]);
        zu_field_free(graph->node[i].field.get());
    }
    freecells(&graph->nbnode, &graph->node);
}

int zu_grapheditor_getnbnode(zu_tgrapheditor *graph) { return graph == nullptr ? 0 : graph->nbnode; }

zu_tgrapheditornode *zu_grapheditor_getindexednode(zu_tgrapheditor *graph, int numnode)
{
    if (graph == nullptr || numnode < 0 || numnode >= graph->nbnode) return nullptr;
    return &graph->node[numnode];
}

zu_tgrapheditornode *zu_grapheditor_getnamednode(zu_tgrapheditor *graph, const char *nodename)
{
    for (int i = 0; i < zu_grapheditor_getnbnode(graph); i++)
        if (same(graph->node[i].name, nodename)) return &graph->node[i];
    return nullptr;
}

int zu_grapheditor_getnodeindex(zu_tgrapheditor *graph, zu_tgrapheditornode *node)
{
    return graph == nullptr ? 0 : cellindex(graph->nbnode, graph->node, node);
}

// Links -----------------------------------------------------------------------

void zu_grapheditor_nodeinsertlink(zu_tgrapheditor *graph, zu_tgrapheditornode *node, int nodetarget)
{
    if (graph == nullptr || node == nullptr || !zu_grapheditor_validtarget(graph, nodetarget)) return;
    // A link from a node to itself is not created here. Several links to the same target are
    // allowed.
    if (&graph->node[nodetarget] == node) return;
    zu_tgrapheditorlink *link = insertcell(&node->nblink, &node->link, node->nblink);
    // Opaque green, the same starting colour as a new event.
    setcolor(link->color, 255, 0, 128, 0);
    link->target = nodetarget;
    zu_p32set(link->field, zu_field_new());
}

// Later links move down one place, so a caller looping over the list must not advance after a
// deletion.
void zu_grapheditor_nodedeletelink(zu_tgrapheditornode *node, int numlink)
{
    if (node == nullptr || numlink < 0 || numlink >= node->nblink) return;
    zu_field_free(node->link[numlink].field.get());
    deletecell(&node->nblink, &node->link, numlink);
}

void zu_grapheditor_nodefreelink(zu_tgrapheditornode *node)
{
    if (node != nullptr) freelinks(node);
}

int zu_grapheditor_nodegetnblink(zu_tgrapheditornode *node) { return node == nullptr ? 0 : node->nblink; }

zu_tgrapheditorlink *zu_grapheditor_nodegetindexedlink(zu_tgrapheditornode *node, int numlink)
{
    if (node == nullptr || numlink < 0 || numlink >= node->nblink) return nullptr;
    return &node->link[numlink];
}

zu_tgrapheditorlink *zu_grapheditor_nodegetnamedlink(zu_tgrapheditornode *node, const char *linkname)
{
    for (int i = 0; i < zu_grapheditor_nodegetnblink(node); i++)
        if (same(node->link[i].name, linkname)) return &node->link[i];
    return nullptr;
}

int zu_grapheditor_nodegetlinkindex(zu_tgrapheditornode *node, zu_tgrapheditorlink *link)
{
    return node == nullptr ? 0 : cellindex(node->nblink, node->link, link);
}

// Asks whether child can be reached from node through one or more links, not only directly. The
// answer is 0 for a null or foreign handle.
int zu_grapheditor_nodeisparent(zu_tgrapheditor *graph, zu_tgrapheditornode *node, zu_tgrapheditornode *child)
{
    if (graph == nullptr || node == nullptr || child == nullptr || graph->nbnode <= 0) return 0;
    // An unknown handle may also come back as index 0, hence the comparison of addresses below.
    // The node count was checked first so that cell 0 exists.
    int from = cellindex(graph->nbnode, graph->node, node);
    int to = cellindex(graph->nbnode, graph->node, child);
    // Handles of another graph name none of these nodes.
    if (&graph->node[from] != node || &graph->node[to] != child) return 0;
    // One mark per node, zeroed so that none counts as visited.
    int32_t *visited = static_cast<int32_t *>(zu_mem_clearalloc(graph->nbnode * (int)sizeof(int32_t)));
    int found = search(graph, from, to, visited) ? 1 : 0;
    zu_mem_dealloc(visited);
    return found;
}

// Pictures --------------------------------------------------------------------

void zu_grapheditor_insertbitmap(zu_tgrapheditor *graph, zu_tbitmap *bitmap)
{
    // From here on the graph owns the picture and will free it, except when one of these two is
    // null and nothing is stored.
    if (graph == nullptr || bitmap == nullptr) return;
    for (int i = 0; i < graph->nbbitmap; i++) {
        zu_tbitmap *old = graph->bitmap[i].get();
        if (old == bitmap) return; // already the graph's own
        // Replacing in place keeps the index, so everything that showed the old picture shows the
        // new one without renumbering.
        if (old != nullptr && same(zu_bitmap_getname(old), zu_bitmap_getname(bitmap))) {
            zu_bitmap_free(old);
            zu_p32set(graph->bitmap[i], bitmap);
            return;
        }
    }
    zu_p32set(*insertcell(&graph->nbbitmap, &graph->bitmap, graph->nbbitmap), bitmap);
}

// Every stored picture index is corrected before the list shrinks: in the background, references,
// nodes and events. A new kind of record with a picture index has to be added here and in
// freebitmap.
void zu_grapheditor_deletebitmap(zu_tgrapheditor *graph, int numbitmap)
{
    if (graph == nullptr || numbitmap < 0 || numbitmap >= graph->nbbitmap) return;
    // When picture 1 is deleted, index 1 becomes -1, 3 becomes 2, and 0 stays. An index of -1 also
    // stays, since numbitmap is never negative here.
    auto renumber = [numbitmap](int32_t &index) {
        if (index == numbitmap)
            index = -1;
        else if (index > numbitmap)
            index--;
    };
    renumber(graph->backgroundbitmap);
    for (int i = 0; i < graph->nbref; i++)
        renumber(graph->ref[i].bitmap);
    for (int i = 0; i < graph->nbnode; i++)
        renumber(graph->node[i].bitmap);
    for (int i = 0; i < zu_grapheditor_getnbevent(graph); i++)
        renumber(zu_grapheditor_getindexedevent(graph, i)->bitmap);
    zu_bitmap_free(graph->bitmap[numbitmap].get());
    deletecell(&graph->nbbitmap, &graph->bitmap, numbitmap);
}

// With every picture gone, all indices become -1; a leftover index would name whichever picture is
// inserted next at that place.
void zu_grapheditor_freebitmap(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    graph->backgroundbitmap = -1;
    for (int i = 0; i < graph->nbref; i++)
        graph->ref[i].bitmap = -1;
    for (int i = 0; i < graph->nbnode; i++)
        graph->node[i].bitmap = -1;
    for (int i = 0; i < zu_grapheditor_getnbevent(graph); i++)
        zu_grapheditor_getindexedevent(graph, i)->bitmap = -1;
    for (int i = 0; i < graph->nbbitmap; i++)
        zu_bitmap_free(graph->bitmap[i].get());
    freecells(&graph->nbbitmap, &graph->bitmap);
}

int zu_grapheditor_getnbbitmap(zu_tgrapheditor *graph) { return graph == nullptr ? 0 : graph->nbbitmap; }

zu_tbitmap *zu_grapheditor_getindexedbitmap(zu_tgrapheditor *graph, int numbitmap)
{
    return zu_grapheditor_picture(graph, numbitmap);
}

zu_tbitmap *zu_grapheditor_getnamedbitmap(zu_tgrapheditor *graph, const char *bitmapname)
{
    for (int i = 0; i < zu_grapheditor_getnbbitmap(graph); i++) {
        zu_tbitmap *bitmap = graph->bitmap[i].get();
        if (bitmap != nullptr && same(zu_bitmap_getname(bitmap), bitmapname)) return bitmap;
    }
    return nullptr;
}

// Compares addresses, not names, so a different picture with the same name is not found.
int zu_grapheditor_getbitmapindex(zu_tgrapheditor *graph, zu_tbitmap *bitmap)
{
    for (int i = 0; i < zu_grapheditor_getnbbitmap(graph); i++)
        if (graph->bitmap[i].get() == bitmap) return i;
    return 0;
}

// Events ----------------------------------------------------------------------

void zu_grapheditor_insertevent(zu_tgrapheditor *graph)
{
    zu_txarray *list = events(graph);
    if (list == nullptr) return;
    zu_tgrapheditorevent *event = static_cast<zu_tgrapheditorevent *>(zu_xarray_insertcellend(list));
    // The new cell is cleared before the values that should not be zero are set.
    memset(event, 0, sizeof(*event));
    event->sizex = 8;
    event->sizey = 8;
    setcolor(event->color, 255, 0, 128, 0);
    event->bitmap = -1;
    zu_p32set(event->field, zu_field_new());
}

// Goes through getindexedevent for its checks, so a null graph or an index out of range does
// nothing.
void zu_grapheditor_deleteevent(zu_tgrapheditor *graph, int index)
{
    zu_tgrapheditorevent *event = zu_grapheditor_getindexedevent(graph, index);
    if (event == nullptr) return;
    zu_field_free(event->field.get());
    zu_xarray_deletecell(events(graph), index);
}

// Frees the fields and empties the list but keeps the list itself, so events can be inserted
// again. zu_grapheditor_free releases the list afterwards.
void zu_grapheditor_freeevent(zu_tgrapheditor *graph)
{
    zu_txarray *list = events(graph);
    if (list == nullptr) return;
    for (int i = 0; i < zu_xarray_getnbcell(list); i++)
        zu_field_free(zu_grapheditor_getindexedevent(graph, i)->field.get());
    zu_xarray_deleteall(list);
}

int zu_grapheditor_getnbevent(zu_tgrapheditor *graph) { return zu_xarray_getnbcell(events(graph)); }

zu_tgrapheditorevent *zu_grapheditor_getindexedevent(zu_tgrapheditor *graph, int index)
{
    zu_txarray *list = events(graph);
    // The index is checked here, so the other event functions can rely on null for anything out of
    // range.
    if (list == nullptr || index < 0 || index >= zu_xarray_getnbcell(list)) return nullptr;
    return static_cast<zu_tgrapheditorevent *>(zu_xarray_getcell(list, index, 0));
}

zu_tgrapheditorevent *zu_grapheditor_getnamedevent(zu_tgrapheditor *graph, const char *name)
{
    for (int i = 0; i < zu_grapheditor_getnbevent(graph); i++) {
        zu_tgrapheditorevent *event = zu_grapheditor_getindexedevent(graph, i);
        if (same(event->name, name)) return event;
    }
    return nullptr;
}

int zu_grapheditor_geteventindex(zu_tgrapheditor *graph, zu_tgrapheditorevent *event)
{
    zu_txarray *list = events(graph);
    return list == nullptr || event == nullptr ? 0 : zu_xarray_getcellindex(list, event);
}

// References' accessors -------------------------------------------------------

char *zu_grapheditor_refgettype(zu_tgrapheditorref *ref) { return ref == nullptr ? nullptr : ref->type; }

void zu_grapheditor_refsettype(zu_tgrapheditorref *ref, const char *type)
{
    if (ref != nullptr) zu_str_copy(ref->type, type);
}

void zu_grapheditor_refgetcolor(zu_tgrapheditorref *ref, int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue)
{
    if (ref != nullptr) getcolor(ref->color, alpha, red, green, blue);
}

void zu_grapheditor_refsetcolor(zu_tgrapheditorref *ref, int alpha, int red, int green, int blue)
{
    if (ref != nullptr) setcolor(ref->color, alpha, red, green, blue);
}

int zu_grapheditor_refgetbitmap(zu_tgrapheditorref *ref) { return ref == nullptr ? -1 : ref->bitmap; }

// The graph is needed only to check the index against its pictures; an index outside them leaves
// the reference unchanged.
void zu_grapheditor_refsetbitmap(zu_tgrapheditor *graph, zu_tgrapheditorref *ref, int bitmap)
{
    if (ref != nullptr && validbitmap(graph, bitmap)) ref->bitmap = bitmap;
}

zu_tfield *zu_grapheditor_refgetfield(zu_tgrapheditorref *ref) { return ref == nullptr ? nullptr : ref->field.get(); }

// Overwrites the pointer without freeing. A caller replacing a field should fetch the old one with
// refgetfield first, or its address is lost.
void zu_grapheditor_refsetfield(zu_tgrapheditorref *ref, zu_tfield *field)
{
    if (ref != nullptr) zu_p32set(ref->field, field);
}

// Nodes' accessors ------------------------------------------------------------

char *zu_grapheditor_nodegetname(zu_tgrapheditornode *node) { return node == nullptr ? nullptr : node->name; }

void zu_grapheditor_nodesetname(zu_tgrapheditornode *node, const char *name)
{
    if (node != nullptr) zu_str_copy(node->name, name);
}

char *zu_grapheditor_nodegettype(zu_tgrapheditornode *node) { return node == nullptr ? nullptr : node->type; }

void zu_grapheditor_nodesettype(zu_tgrapheditornode *node, const char *type)
{
    if (node != nullptr) zu_str_copy(node->type, type);
}

void zu_grapheditor_nodegetpos(zu_tgrapheditornode *node, int32_t *posx, int32_t *posy)
{
    if (node == nullptr) return;
    if (posx != nullptr) *posx = node->posx;
    if (posy != nullptr) *posy = node->posy;
}

void zu_grapheditor_nodesetpos(zu_tgrapheditornode *node, int posx, int posy)
{
    if (node == nullptr) return;
    node->posx = posx;
    node->posy = posy;
}

void zu_grapheditor_nodegetcolor(zu_tgrapheditornode *node, int32_t *alpha, int32_t *red, int32_t *green,
                                 int32_t *blue)
{
    if (node != nullptr) getcolor(node->color, alpha, red, green, blue);
}

// Components are stored as given, with no limit to 0 to 255; only eventsetcolor applies one.
void zu_grapheditor_nodesetcolor(zu_tgrapheditornode *node, int alpha, int red, int green, int blue)
{
    if (node != nullptr) setcolor(node->color, alpha, red, green, blue);
}

int zu_grapheditor_nodegetbitmap(zu_tgrapheditornode *node) { return node == nullptr ? -1 : node->bitmap; }

void zu_grapheditor_nodesetbitmap(zu_tgrapheditor *graph, zu_tgrapheditornode *node, int bitmap)
{
    if (node != nullptr && validbitmap(graph, bitmap)) node->bitmap = bitmap;
}

zu_tfield *zu_grapheditor_nodegetfield(zu_tgrapheditornode *node)
{
    return node == nullptr ? nullptr : node->field.get();
}

void zu_grapheditor_nodesetfield(zu_tgrapheditornode *node, zu_tfield *field)
{
    if (node != nullptr) zu_p32set(node->field, field);
}

// Links' accessors ------------------------------------------------------------

char *zu_grapheditor_linkgetname(zu_tgrapheditorlink *link) { return link == nullptr ? nullptr : link->name; }

void zu_grapheditor_linksetname(zu_tgrapheditorlink *link, const char *name)
{
    if (link != nullptr) zu_str_copy(link->name, name);
}

char *zu_grapheditor_linkgettype(zu_tgrapheditorlink *link) { return link == nullptr ? nullptr : link->type; }

void zu_grapheditor_linksettype(zu_tgrapheditorlink *link, const char *type)
{
    if (link != nullptr) zu_str_copy(link->type, type);
}

void zu_grapheditor_linkgetcolor(zu_tgrapheditorlink *link, int32_t *alpha, int32_t *red, int32_t *green,
                                 int32_t *blue)
{
    if (link != nullptr) getcolor(link->color, alpha, red, green, blue);
}

void zu_grapheditor_linksetcolor(zu_tgrapheditorlink *link, int alpha, int red, int green, int blue)
{
    if (link != nullptr) setcolor(link->color, alpha, red, green, blue);
}

zu_tfield *zu_grapheditor_linkgetfield(zu_tgrapheditorlink *link)
{
    return link == nullptr ? nullptr : link->field.get();
}

void zu_grapheditor_linksetfield(zu_tgrapheditorlink *link, zu_tfield *field)
{
    if (link != nullptr) zu_p32set(link->field, field);
}

int zu_grapheditor_linkgettargetnode(zu_tgrapheditorlink *link) { return link == nullptr ? 0 : link->target; }

// A link does not record which graph it belongs to, so its owner is found by searching all live
// graphs. The cost grows with the total number of nodes.
void zu_grapheditor_linksettargetnode(zu_tgrapheditorlink *link, int targetnode)
{
    if (link == nullptr || targetnode < 0) return;
    // The graph holding the link bounds its targets; a link in no live
    // graph (a stale handle) is left alone.
    for (zu_tgrapheditor *graph : livegraphs())
        for (int n = 0; n < graph->nbnode; n++) {
            zu_tgrapheditornode *node = &graph->node[n];
            // The link belongs to this node when its address lies from the first cell up to, but
            // not including, the end of the array. Nodes without links are skipped, as they have
            // no array to compare with.
            if (node->nblink <= 0 || link < &node->link[0] || link >= &node->link[0] + node->nblink) continue;
            // The owner is found, so the search ends either way. In a graph of 4 nodes, 3 is
            // stored, while 4 leaves the link's target as it was.
            if (targetnode < graph->nbnode) link->target = targetnode;
            return;
        }
}

// Events' accessors -----------------------------------------------------------

char *zu_grapheditor_eventgetname(zu_tgrapheditorevent *event) { return event == nullptr ? nullptr : event->name; }

void zu_grapheditor_eventsetname(zu_tgrapheditorevent *event, const char *name)
{
    if (event != nullptr) zu_str_copy(event->name, name);
}

void zu_grapheditor_eventgetpos(zu_tgrapheditorevent *event, int32_t *posx, int32_t *posy)
{
    if (event == nullptr) return;
    if (posx != nullptr) *posx = event->posx;
    if (posy != nullptr) *posy = event->posy;
}

void zu_grapheditor_eventsetpos(zu_tgrapheditorevent *event, int posx, int posy)
{
    if (event == nullptr) return;
    event->posx = posx;
    event->posy = posy;
}

void zu_grapheditor_eventgetsize(zu_tgrapheditorevent *event, int32_t *sizex, int32_t *sizey)
{
    if (event == nullptr) return;
    if (sizex != nullptr) *sizex = event->sizex;
    if (sizey != nullptr) *sizey = event->sizey;
}

void zu_grapheditor_eventsetsize(zu_tgrapheditorevent *event, int sizex, int sizey)
{
    if (event == nullptr) return;
    event->sizex = sizex;
    event->sizey = sizey;
}

void zu_grapheditor_eventgetcolor(zu_tgrapheditorevent *event, int32_t *alpha, int32_t *red, int32_t *green,
                                  int32_t *blue)
{
    if (event != nullptr) getcolor(event->color, alpha, red, green, blue);
}

void zu_grapheditor_eventsetcolor(zu_tgrapheditorevent *event, int alpha, int red, int green, int blue)
{
    // Each component is limited separately: 300 becomes 255 and -4 becomes 0.
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    if (event != nullptr) setcolor(event->color, clamp(alpha), clamp(red), clamp(green), clamp(blue));
}

int zu_grapheditor_eventgetbitmap(zu_tgrapheditorevent *event) { return event == nullptr ? -1 : event->bitmap; }

// Moves an index outside the list to the nearest allowed one, where the setters for nodes and
// references ignore it.
void zu_grapheditor_eventsetbitmap(zu_tgrapheditor *graph, zu_tgrapheditorevent *event, int bitmap)
{
    if (graph == nullptr || event == nullptr) return;
    // With 3 pictures, 7 becomes 2 and -5 becomes -1. With none, the upper bound is -1 and so is
    // every result.
    event->bitmap = std::max(-1, std::min(bitmap, graph->nbbitmap - 1));
}

zu_tfield *zu_grapheditor_eventgetfield(zu_tgrapheditorevent *event)
{
    return event == nullptr ? nullptr : event->field.get();
}

void zu_grapheditor_eventsetfield(zu_tgrapheditorevent *event, zu_tfield *field)
{
    if (event != nullptr) zu_p32set(event->field, field);
}
