// Velkoran Zu base editor: the path-find graphs of the edited level. Graphs
// are made, renamed, loaded and saved; nodes placed at the drop point,
// edited in their window and linked by hand (both ways, or one way with
// unlinksinglenode); the graph tools run on the level's world; and the way
// test draws the way table's route between two nodes over the editor view.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_pathfind.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cmath>
#include <cstdio>

namespace {

// The window open now, for those who drive it from outside.
zu_twbwindow *openwindow = nullptr;

constexpr int RED = 0xF800;
// A quarter turn in the engine's angle units: four of them make 8192, which fits the 0 to 8191
// range of the angle fields in the path key window.
constexpr int QUARTER = 2048;

// Gives null for a null base or an index outside the list, so the -1 of a cancelled choice can be
// passed straight in. Callers look the graph up again after a box or a drag and do not keep the
// pointer.
zu_tpathfind *graphat(zu_tbase *base, int index)
{
    if (base == nullptr || index < 0 || index >= zu_base_getnbpathfind(base)) return nullptr;
    return zu_base_getindexedpathfind(base, index);
}

// Callback for zu_baseed_selectindex: user is the base, whose graph names fill the list.
void graphname(void *user, int index, char *out)
{
    zu_str_copy(out, zu_pathfind_getname(zu_base_getindexedpathfind(static_cast<zu_tbase *>(user), index)));
}

// The graph index to act on: the one given, or for -1 the one chosen from
// the names in base order; -1 when cancelled or outside the list.
int choosegraph(zu_tbase *base, int index)
{
    // This test lets callers go without their own: a null base looks to them like a cancelled
    // choice.
    if (base == nullptr) return -1;
    return zu_baseed_selectindex("Select pathfind", zu_base_getnbpathfind(base), graphname, base, index);
}

// A node from the names in node order; -1 when closed.
int choosenode(zu_tpathfind *graph, const char *title)
{
    if (graph == nullptr) return -1;
    // Empties the list first, so that entries left from an earlier choice do not mix with these.
    zu_winbox_freeselect();
    for (int i = 0; i < graph->nbnode; i++)
        zu_winbox_addselect(i, graph->node[i].name, 0);
    const int chosen = zu_winbox_select(title, nullptr, nullptr, -1, -1, 1);
    // The entries were added in node order with the node index as their number, so the result
    // serves as a node index once its range is checked.
    return chosen >= 0 && chosen < graph->nbnode ? chosen : -1;
}

// A node the parent links to, from its links in link order; -1 when closed.
int chooselinked(zu_tpathfind *graph, int parent, const char *title)
{
    if (graph == nullptr || parent < 0 || parent >= graph->nbnode) return -1;
    // The reference is good only while the graph's nodes stay as they are; nothing here changes
    // them.
    const tpathfindnode &n = graph->node[parent];
    zu_winbox_freeselect();
    for (int l = 0; l < n.nblink; l++) {
        // Each entry carries the index of the target node, not the place of the link. With links
        // to nodes 4 and 2, choosing the second row gives 2.
        const int target = n.link[l].target;
        // A link whose target lies outside the graph is listed with an empty name, and choosing it
        // is refused at the end.
        zu_winbox_addselect(target, target >= 0 && target < graph->nbnode ? graph->node[target].name : "", 0);
    }
    int target = -1;
    if (zu_winbox_select(title, &target, nullptr, -1, -1, 1) < 0) return -1;
    return target >= 0 && target < graph->nbnode ? target : -1;
}

bool filename(const char *given, const char *title, const char *extension, char *out)
{
    // A given name is used without a box, so a caller that passes one is not asked.
    if (given != nullptr && given[0] != 0) {
        zu_str_copy(out, given);
        return true;
    }
    // Emptied before the box opens, so a box closed without a choice leaves it empty and the
    // result is false.
    out[0] = 0;
    zu_winbox_fileselect(title, extension, out, -1, -1);
    return out[0] != 0;
}

// A link goes one way, so a passage that works in both directions needs two of them, here with the
// same radius.
void linkboth(zu_tpathfind *graph, int a, int b, float radius)
{
    zu_pathfind_linknode(graph, a, b, radius);
    zu_pathfind_linknode(graph, b, a, radius);
}

// Asks the link radius (1..32767, 50 offered).
float linkradius()
{
    // Edited as a whole number because the box works on integers; it stays 50 when the user leaves
    // it as offered.
    int32_t radius = 50;
    zu_winbox_modify("Link radius", &radius, 1, 32767, -1, -1);
    return (float)radius;
}

void unlinkloop(zu_tbase *base, int index, bool both)
{
    // Each round removes one link, and closing either box ends the whole loop.
    for (;;) {
        zu_tpathfind *graph = graphat(base, index);
        const int parent = choosenode(graph, "Select parent node to unlink");
        if (parent < 0) break;
        graph = graphat(base, index);
        const int target = chooselinked(graph, parent, "Select target node to unlink");
        if (target < 0) break;
        // Looked up again because a box has run since the last lookup.
        graph = graphat(base, index);
        zu_pathfind_unlinknode(graph, parent, target);
        // With parent 3 and target 7, the line above removes the link from 3 to 7. This one also
        // removes 7 to 3, and is skipped for the one-way command.
        if (both) zu_pathfind_unlinknode(graph, target, parent);
    }
}

// Every node moved so that node 0 lies at p.
void graphto(zu_tpathfind *graph, const float p[3])
{
    // An empty graph has no node 0 to measure the shift from.
    if (graph == nullptr || graph->nbnode == 0) return;
    const float *first = graph->node[0].pos;
    // The shift is worked out before the call, so moving node 0 does not disturb it. With node 0
    // at (10, 0, 5) and p at (12, 4, 5), every node moves by (2, 4, 0).
    zu_pathfind_move(graph, p[0] - first[0], p[1] - first[1], p[2] - first[2]);
}

// What a Move drag edits: a node, or with node -1 the whole graph, both
// looked up by index at every step.
struct tgraphdrag {
    zu_tbase *base;
    int index;
    int node;
};

// Called for each step of a drag. A graph or node that can no longer be found makes the step do
// nothing.
void dragadd(void *user, int axis, int delta)
{
    const tgraphdrag *d = static_cast<const tgraphdrag *>(user);
    zu_tpathfind *graph = graphat(d->base, d->index);
    if (graph == nullptr || axis < 0 || axis > 2) return;
    float step[3] = {0.0f, 0.0f, 0.0f};
    step[axis] = (float)delta;
    // The whole graph moves by the step, so the distances between its nodes stay the same.
    if (d->node < 0) {
        zu_pathfind_move(graph, step[0], step[1], step[2]);
        return;
    }
    if (d->node >= graph->nbnode) return;
    const float *p = graph->node[d->node].pos;
    // The delta is added to the exact position: a coordinate of 10.5 with delta 5 becomes 15.5,
    // and the other two do not change.
    zu_pathfind_setnodepos(graph, d->node, p[0] + step[0], p[1] + step[1], p[2] + step[2]);
}

// The window reads its own key each pass and keeps its click position.
void drag(zu_twbwindow *w, zu_tbase *base, int index, int node, int axes)
{
    // This record lives on the stack and is reached through d.user, so it is good only until
    // zu_baseed_drag returns.
    tgraphdrag edited = {base, index, node};
    tbaseeddrag d;
    d.base = base;
    // The ticked axes as bits, 1 for x, 2 for y and 4 for z, taken as they stand when the drag
    // starts.
    d.axismask = axes;
    d.window = w;
    d.add = dragadd;
    d.user = &edited;
    d.keepclick = 1;
    d.nokeyread = 1;
    zu_baseed_drag(&d);
}

// The graph window ----------------------------------------------------------------------------------

struct tgraphwindow {
    // The controls edit these fields through their addresses, so the record must outlive the
    // window.
    tstr name = "";
    int32_t axes = 7;
};

void graphwindow(zu_tbase *base, int index)
{
    // Also catches the -1 that comes from a cancelled choice, before any window is opened.
    if (graphat(base, index) == nullptr) return;
    zu_twbwindow *w = zu_baseed_windowopen("Pathfind property", 203, 36);
    if (w == nullptr) return;
    openwindow = w;
    tgraphwindow v;
    zu_str_copy(v.name, zu_pathfind_getname(graphat(base, index)));
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 40, v.name, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move x", "Move x", 2, 14, 1, 0, &v.axes, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move y", "Move y", 61, 14, 2, 0, &v.axes, 0);
    zu_winbox_windowcreatecheckboxressource(w, "Move z", "Move z", 114, 14, 4, 0, &v.axes, 0);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 24, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 24, 24, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 75, 24, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 122, 24, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 173, 24, 0, 0, 0);
    for (;;) {
        zu_keyboard_inkey();
        // The graph is looked up in each pass and again after steps that may have changed it; when
        // it is gone, the window closes.
        zu_tpathfind *graph = graphat(base, index);
        if (graph == nullptr) break;
        bool changed = false;
        if (zu_winbox_windowtestressource(w, "Name")) {
            zu_pathfind_setname(graph, v.name);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Move")) {
            // Node -1 makes the drag move the whole graph.
            drag(w, base, index, -1, v.axes);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Goto camera")) {
            float p[3];
            zu_baseed_gotocamera(base, 0, p);
            graphto(graphat(base, index), p);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Find floor")) {
            zu_pathfind_recaletofloor(graphat(base, index), zu_base_getworld3d(base), 1.0f, 0);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Cursor cast")) {
            graph = graphat(base, index);
            if (graph != nullptr && graph->nbnode > 0) {
                // The cast gets node 0's position as its starting value, and the graph moves only
                // when the cast succeeds.
                float p[3] = {graph->node[0].pos[0], graph->node[0].pos[1], graph->node[0].pos[2]};
                if (zu_baseed_cursorcast(base, p)) graphto(graph, p);
            }
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Locate")) {
            graph = graphat(base, index);
            // The graph has no position of its own, so node 0 stands for it. An empty graph has
            // nothing to look at.
            if (graph != nullptr && graph->nbnode > 0) zu_baseed_locate(base, graph->node[0].pos);
            changed = true;
        }
        // Called once, after all controls have been handled, however many were used in this pass.
        if (changed) zu_baseed_edited(w);
        graph = graphat(base, index);
        if (graph == nullptr) break;
        zu_winbox_windowdisplay(w);
        int x = 0, y = 0;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    // Every break leads here, so the window is killed and openwindow cleared on each way out.
    zu_winbox_windowkill(w);
    openwindow = nullptr;
}

// The node window ---------------------------------------------------------------------------------

struct tnodewindow {
    tstr name = "";
    int32_t radius = 0;
    int32_t id = 0;
    // Whole numbers for the fields only; the node itself keeps its exact position.
    int32_t pos[3] = {0, 0, 0};
    int32_t axes = 7;

    // The cast cuts toward zero, so 10.7 shows as 10 and -10.7 as -10.
    void readpos(const tpathfindnode &n)
    {
        for (int i = 0; i < 3; i++)
            pos[i] = (int32_t)n.pos[i];
    }
};

// The pointer goes into the graph's own node list, so it is fetched again in each pass and after
// steps that may change the graph.
tpathfindnode *nodeat(zu_tbase *base, int index, int node)
{
    zu_tpathfind *graph = graphat(base, index);
    if (graph == nullptr || node < 0 || node >= graph->nbnode) return nullptr;
    return &graph->node[node];
}

void setnodepos(zu_tbase *base, int index, int node, const float p[3])
{
    zu_pathfind_setnodepos(graphat(base, index), node, p[0], p[1], p[2]);
}

void nodewindow(zu_tbase *base, int index, int node)
{
    // Null for a bad graph or a bad node alike, so a cancelled node choice may be passed straight
    // in.
    tpathfindnode *n = nodeat(base, index, node);
    if (n == nullptr) return;
    zu_baseed_aquirecamera(base);
    zu_twbwindow *w = zu_baseed_windowopen("Node property", 300, 80);
    if (w == nullptr) return;
    openwindow = w;
    tnodewindow v;
    // The fields are filled before the controls that edit them are made.
    zu_str_copy(v.name, n->name);
    v.radius = (int32_t)n->radius;
    v.id = n->id;
    v.readpos(*n);
    zu_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, v.name, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "Line", 2, 14, 298, 0);
    zu_winbox_windowcreatebuttonressource(w, "Id", "Id", nullptr, 2, 19, 0, 0, 0);
    zu_winbox_windowcreateintinputressource(w, "Radius", "Radius", 74, 20, 10, 0, 32768, &v.radius, 0);
    zu_winbox_windowcreatebuttonressource(w, "Link", " Link ", nullptr, 270, 19, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Unlink", "Unlink", nullptr, 270, 32, 0, 0, 0);
    static const char *const posnames[3] = {"Posx", "Posy", "Posz"};
    // The position rows lie at 32, 44 and 56.
    for (int i = 0; i < 3; i++)
        zu_winbox_windowcreateintinputressource(w, posnames[i], posnames[i], 2, 32 + 12 * i, 10, -2147483647,
                                                2147483646, &v.pos[i], 0);
    zu_baseed_axisboxes(w, 74, 32, &v.axes);
    zu_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 68, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 25, 68, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 77, 68, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 124, 68, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 175, 68, 0, 0, 0);
    for (;;) {
        zu_keyboard_inkey();
        zu_tpathfind *graph = graphat(base, index);
        // A node that is gone closes the window before any button can act on it.
        n = nodeat(base, index, node);
        if (n == nullptr) break;
        bool changed = false;
        if (zu_winbox_windowtestressource(w, "Name")) {
            zu_pathfind_setnodename(graph, node, v.name);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Id")) {
            // The id is read from the node each time the button is used, edited in its own box and
            // written back at once.
            v.id = zu_pathfind_getnodeid(graph, node);
            zu_winbox_idmodify("Node Id", &v.id, -1, -1);
            zu_pathfind_setnodeid(graphat(base, index), node, v.id);
        }
        if (zu_winbox_windowtestressource(w, "Radius"))
            zu_pathfind_setnoderadius(graphat(base, index), node, (float)v.radius);
        if (zu_winbox_windowtestressource(w, "Link")) {
            // Links to one target after another until the list is closed, asking for a radius each
            // time.
            for (;;) {
                const int target = choosenode(graphat(base, index), "Select target node to link");
                if (target < 0) break;
                // A node is not linked to itself; the list simply opens again.
                if (target == node) continue;
                linkboth(graphat(base, index), node, target, linkradius());
            }
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Unlink")) {
            for (;;) {
                // The list is built from the links that are left, so a target removed in the last
                // round no longer shows unless another link leads to it.
                const int target = chooselinked(graphat(base, index), node, "Select target node to unlink");
                if (target < 0) break;
                zu_pathfind_unlinknode(graphat(base, index), node, target);
                zu_pathfind_unlinknode(graphat(base, index), target, node);
            }
        }
        for (int i = 0; i < 3; i++) {
            if (!zu_winbox_windowtestressource(w, posnames[i])) continue;
            // The other coordinates keep their exact values.
            n = nodeat(base, index, node);
            // This break leaves the loop over the coordinates, not the window; the test further
            // down closes the window.
            if (n == nullptr) break;
            // With a node at (10.5, 3.25, 5.5), typing 20 in Posx writes (20, 3.25, 5.5): the
            // fractions of y and z survive because they come from the node and not from the
            // fields.
            float p[3] = {n->pos[0], n->pos[1], n->pos[2]};
            p[i] = (float)v.pos[i];
            setnodepos(base, index, node, p);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Move")) {
            drag(w, base, index, node, v.axes);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Goto camera")) {
            float p[3];
            zu_baseed_gotocamera(base, 1, p);
            setnodepos(base, index, node, p);
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Find floor")) {
            n = nodeat(base, index, node);
            float y = 0.0f;
            // The height is used only when a floor was found; without one the node stays where it
            // is.
            if (n != nullptr && zu_baseed_findfloor(base, n->pos, &y)) {
                // Only the height changes; x and z are taken from the node as they are.
                const float q[3] = {n->pos[0], y, n->pos[2]};
                setnodepos(base, index, node, q);
            }
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Cursor cast")) {
            n = nodeat(base, index, node);
            if (n != nullptr) {
                // The cast starts from the node's own position, which is written back only after a
                // hit.
                float p[3] = {n->pos[0], n->pos[1], n->pos[2]};
                if (zu_baseed_cursorcast(base, p)) setnodepos(base, index, node, p);
            }
            changed = true;
        }
        if (zu_winbox_windowtestressource(w, "Locate")) {
            n = nodeat(base, index, node);
            if (n != nullptr) zu_baseed_locate(base, n->pos);
            changed = true;
        }
        if (changed) zu_baseed_edited(w);
        n = nodeat(base, index, node);
        if (n == nullptr) break;
        // Brings the results of drags and buttons into the position fields. Name, radius and id
        // are not read again and keep what the window holds.
        v.readpos(*n);
        zu_winbox_windowdisplay(w);
        int x = 0, y = 0;
        if (zu_winbox_windowtest(w, &x, &y) == -1) break;
    }
    zu_winbox_windowkill(w);
    openwindow = nullptr;
    // What the window shows is the node's once more.
    zu_tpathfind *graph = graphat(base, index);
    // The node may have gone while the window was open, and then there is nothing to write to.
    if (nodeat(base, index, node) == nullptr) return;
    // Name, radius and id are written from the window one last time. The position is not, since
    // each edit has already stored it, and the rounded fields would cost it its fractions.
    zu_pathfind_setnodename(graph, node, v.name);
    zu_pathfind_setnoderadius(graph, node, (float)v.radius);
    zu_pathfind_setnodeid(graph, node, v.id);
}

// The way test --------------------------------------------------------------------------------------

// The way from start to target as red spheres and link arrows. A way table
// read from a file can hold a cycle: the walk stops after as many hops as
// the graph has nodes.
void drawway(zu_tpathfind *graph, int start, int target, const float cam[3], int ax, int ay, int az)
{
    // Both matrices belong to the editor and are overwritten here: one holds the camera's turn for
    // the whole walk, the other each arrow line's turn.
    zu_teng3dmatrix *m = ptr_tbaseed.viewmatrix, *work = ptr_tbaseed.workmatrix;
    zu_eng3d_angletomatrixxzy(m, ax, ay, az);
    // Four quarter turns, one each way on two of the angles, which spread the starting points of
    // an arrow's lines around the node.
    static const int turns[4][3] = {{0, QUARTER, 0}, {0, -QUARTER, 0}, {QUARTER, 0, 0}, {-QUARTER, 0, 0}};
    int current = start;
    // A way that visits no node twice needs at most nbnode - 1 hops, so the limit cuts no such way
    // short: with 5 nodes it takes at most 4, and the loop allows 5.
    for (int hops = 0; hops < graph->nbnode; hops++) {
        int next = -1;
        float w = 0.0f, length = 0.0f;
        // The way table gives the next node towards the target and the link's width; any result
        // but 0 means there is no way on, and the drawing stops there.
        if (zu_pathfind_getnodeway(graph, current, target, &next, &w, &length) != 0) break;
        // The next node comes from the table, so it is checked before it is used as an index.
        if (next < 0 || next >= graph->nbnode) break;
        const tpathfindnode &a = graph->node[current], &b = graph->node[next];
        zu_render_fastsphere3d(cam[0], cam[1], cam[2], m, a.pos[0], a.pos[1], a.pos[2], a.radius, RED);
        // The far end is drawn too, because the loop stops on reaching the target and would
        // otherwise leave it without a sphere. Nodes in between are drawn twice.
        zu_render_fastsphere3d(cam[0], cam[1], cam[2], m, b.pos[0], b.pos[1], b.pos[2], b.radius, RED);
        float d[3] = {b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
        const float size = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Brings the direction to length 1: (3, 0, 4) has size 5 and becomes (0.6, 0, 0.8). Two
        // nodes at the same place give a zero vector instead of a division by zero.
        for (float &c : d)
            c = size > 0.0f ? c / size : 0.0f;
        for (const auto &t : turns) {
            zu_eng3d_angletomatrixyzx(work, t[0], t[1], t[2]);
            float o[3];
            // The direction scaled to w is turned aside, giving the offset of one starting point
            // from the node.
            zu_eng3d_transform3d(work, d[0] * w, d[1] * w, d[2] * w, &o[0], &o[1], &o[2]);
            // The four lines start around the first node and meet at the centre of the next, so
            // the narrow end shows which way the link leads.
            zu_render_fastline3d(cam[0], cam[1], cam[2], m, a.pos[0] + o[0], a.pos[1] + o[1], a.pos[2] + o[2],
                                 b.pos[0], b.pos[1], b.pos[2], RED);
        }
        current = next;
        // Tested after the drawing, so the last hop into the target is shown as well.
        if (current == target) break;
    }
}

} // namespace

// Graphs ------------------------------------------------------------------------------------------

int zu_baseed_pathfindinsert(zu_tbase *base)
{
    if (base == nullptr) return 0;
    zu_tpathfind *graph = zu_pathfind_new();
    // Starts empty, and the graph takes whatever the box leaves in it.
    tstr name = "";
    zu_winbox_stringmodify("Pathfind name", name, -1, -1);
    zu_pathfind_setname(graph, name);
    zu_base_insertpathfind(base, graph);
    return 0;
}

int zu_baseed_pathfinddelete(zu_tbase *base, int index)
{
    // Needs no test of the base here, since choosegraph gives -1 for a null one.
    index = choosegraph(base, index);
    if (index >= 0) zu_base_deletepathfind(base, index);
    return 0;
}

// The result is 0 in every case; a load that gives no graph leaves the base unchanged.
int zu_baseed_pathfindload(zu_tbase *base, const char *path)
{
    if (base == nullptr) return 0;
    tstr name;
    if (!filename(path, "Load pathfind", "pfd", name)) return 0;
    zu_tpathfind *graph = zu_pathfind_load(name);
    if (graph != nullptr) zu_base_insertpathfind(base, graph);
    return 0;
}

// Returns 1 when saved, 0 when no graph or file was chosen, and -1 when the write failed, after a
// red line on the console.
int zu_baseed_pathfindsave(zu_tbase *base, int index, const char *path)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    tstr name;
    if (!filename(path, "Save pathfind", "pfd", name)) return 0;
    if (zu_pathfind_save(graphat(base, index), name) != 0) {
        char text[ZU_STRSIZE + 64];
        // The precision limits the file name to 400 characters after the 37 of the message, and
        // snprintf keeps the whole within the buffer.
        snprintf(text, sizeof text, "zu_baseed_pathfindsave: cannot write %.400s", name);
        zu_winbox_printcolorconsol(text, RED);
        return -1;
    }
    return 1;
}

int zu_baseed_pathfindrename(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    tstr name;
    // The box opens with the present name, so leaving it alone writes the same name back.
    zu_str_copy(name, zu_pathfind_getname(graphat(base, index)));
    zu_winbox_stringmodify("Pathfind name", name, -1, -1);
    zu_pathfind_setname(graphat(base, index), name);
    return 0;
}

int zu_baseed_pathfindproperty(zu_tbase *base, int index)
{
    // A cancelled choice needs no test here: graphwindow looks the graph up and returns when there
    // is none.
    graphwindow(base, choosegraph(base, index));
    return 0;
}

// Nodes and links ---------------------------------------------------------------------------------

int zu_baseed_pathfindinsertnode(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    zu_tpathfind *graph = graphat(base, index);
    if (graph == nullptr) return 0;
    zu_pathfind_insertnode(graph);
    // The new node is taken to be the last one, so its index is the count less one.
    const int node = zu_pathfind_getnbnode(graph) - 1;
    float p[3];
    zu_baseed_getdroppoint(base, &p[0], &p[1], &p[2]);
    zu_pathfind_setnodepos(graph, node, p[0], p[1], p[2]);
    // Opened after the position is set, since the window fills its fields from the node as it
    // opens.
    nodewindow(base, index, node);
    return 0;
}

int zu_baseed_pathfinddeletenode(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    // Deletes one node after another until the list is closed. The list is rebuilt each round, so
    // an index is not carried over from before a deletion.
    for (;;) {
        const int node = choosenode(graphat(base, index), "Select node to delete");
        if (node < 0) break;
        zu_pathfind_deletenode(graphat(base, index), node);
    }
    return 0;
}

int zu_baseed_pathfindnodeproperty(zu_tbase *base, int index, int node)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    // Only -1 asks for a node. If that list is closed, the -1 goes on to nodewindow, which returns
    // without opening anything.
    if (node == -1) node = choosenode(graphat(base, index), "Select node");
    nodewindow(base, index, node);
    return 0;
}

int zu_baseed_pathfindlinknode(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    // Asks for both ends in each round, unlike the node window, where one end is fixed. Closing
    // either list ends the command.
    for (;;) {
        const int parent = choosenode(graphat(base, index), "Select parent node");
        if (parent < 0) break;
        const int target = choosenode(graphat(base, index), "Select target node to link");
        if (target < 0) break;
        // The same node twice starts the choice again.
        if (target == parent) continue;
        const float radius = linkradius();
        linkboth(graphat(base, index), parent, target, radius);
    }
    return 0;
}

int zu_baseed_pathfindunlinknode(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    // Removes the link in both directions, the counterpart of the linking command.
    if (index >= 0) unlinkloop(base, index, true);
    return 0;
}

int zu_baseed_pathfindunlinksinglenode(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    // Removes only the link from parent to target, which is how a passage becomes one-way after a
    // two-way link.
    if (index >= 0) unlinkloop(base, index, false);
    return 0;
}

int zu_baseed_pathfindunlinkall(zu_tbase *base, int index)
{
    zu_pathfind_unlinkall(graphat(base, choosegraph(base, index)));
    return 0;
}

// Graph tools -------------------------------------------------------------------------------------

int zu_baseed_pathfindtessellate(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    // 1 is offered as the mask, and the box edits it in place before it goes to the tool.
    int32_t mask = 1;
    zu_winbox_idmodify("Collision id", &mask, -1, -1);
    zu_pathfind_tessellate(graphat(base, index), zu_base_getworld3d(base), mask);
    return 0;
}

int zu_baseed_pathfindautolink(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    // The radius is asked before the collision mask, and the graph is looked up after both boxes
    // have closed.
    const float radius = linkradius();
    int32_t mask = 1;
    zu_winbox_idmodify("Collision id", &mask, -1, -1);
    zu_pathfind_autolink(graphat(base, index), zu_base_getworld3d(base), radius, mask);
    return 0;
}

int zu_baseed_pathfindcleanup(zu_tbase *base, int index)
{
    zu_pathfind_cleanup(graphat(base, choosegraph(base, index)));
    return 0;
}

int zu_baseed_pathfindbuildway(zu_tbase *base, int index)
{
    // The way test does not call this itself: it walks the way table as it stands.
    zu_pathfind_buildway(graphat(base, choosegraph(base, index)));
    return 0;
}

int zu_baseed_pathfindtest(zu_tbase *base, int index)
{
    index = choosegraph(base, index);
    if (index < 0) return 0;
    // Asked before anything is installed, so closing this list needs no clean-up.
    const int start = choosenode(graphat(base, index), "Select parent node");
    if (start < 0) return 0;
    // Engine, sound and display are set up in this order and taken down in the reverse order at
    // the end. No return lies in between, so the two halves stay paired.
    zu_velkoran_installeng3d(0);
    zu_sound_init();
    zu_baseed_installdisplay(base);
    float cam[3];
    int ax = 0, ay = 0, az = 0;
    // The camera is read once, and the way is drawn from that one view.
    zu_base_getcamerapos(base, &cam[0], &cam[1], &cam[2]);
    zu_base_getcameraang(base, &ax, &ay, &az);
    const int target = choosenode(graphat(base, index), "Select target node to link");
    // A closed list or the start node itself draws nothing, but still runs through the clean-up
    // below.
    if (target >= 0 && target != start) {
        // The level has to be drawn first, as the way goes on top of it.
        zu_baseed_display(base);
        drawway(graphat(base, index), start, target, cam, ax, ay, az);
        // Keys do not end the test: only the right button with none waiting.
        for (;;) {
            // The picture was drawn once before the loop; each pass just puts it on the screen
            // again while waiting.
            zu_screen_flush();
            const int key = zu_keyboard_inkey();
            // One key is taken in each pass, so keys still waiting are used up before the right
            // button counts.
            if (key == 0 && zu_mouse_getrightbutton() != 0) break;
            // Nobody is left at the screen to press it.
            if (zu_winbox_getnoanswer()) break;
        }
    }
    zu_baseed_uninstalldisplay(base);
    zu_sound_reset();
    zu_eng3d_uninstall();
    return 0;
}

// Shared by the graph window and the node window; null while neither is open.
zu_twbwindow *zu_baseed_pathfindwindow(void) { return openwindow; }
