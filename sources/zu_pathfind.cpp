// Velkoran Zu path-finding graphs: the record, nodes and links, the
// editor tools (autolink, tessellate, cleanup, drop to floor) and the PATH
// chunk of levels and single-graph files.
#include "zu_pathfind.h"

#include "zu_array.h"
#include "zu_crunch.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int RED = 0x8000;

void red(const char *text) { zu_winbox_printcolorconsol(text, RED); }

// Shared bounds check of the accessors: a null graph, a negative number or one past the end gives
// null. The pointer aims into the node array, so inserting or deleting a node makes it stale.
tpathfindnode *nodeat(zu_tpathfind *g, int i)
{
    return g == nullptr || i < 0 || i >= g->nbnode ? nullptr : &g->node[i];
}

float dist(const tpathfindnode &a, const tpathfindnode &b)
{
    return zu_eng3d_getdistpoint(a.pos[0], a.pos[1], a.pos[2], b.pos[0], b.pos[1], b.pos[2]);
}

// Position of the link towards target in the node's list, -1 when none.
int findlink(const tpathfindnode &n, int target)
{
    // A plain scan; the first match is the one match, since addlink and the file reader both
    // refuse a second link to the same target.
    for (int k = 0; k < n.nblink; k++)
        if (n.link[k].target == target) return k;
    return -1;
}

// One direction only, and the way table is left to the caller. A link already there keeps its
// radius: adding a to b with 100 and then with 50 leaves 100.
void addlink(zu_tpathfind *g, int from, int target, float radius)
{
    tpathfindnode &n = g->node[from];
    if (findlink(n, target) >= 0) return;
    // Inserting at position nblink appends, so the positions of the existing links do not change.
    tpathfindlink *l = zu_array_insertp32(n.nblink, n.link, n.nblink);
    l->target = target;
    l->radius = radius;
}

// Cuts one direction, so callers that want the pair gone call it twice. A missing link is no
// error; links after the removed one move down a place.
void removelink(zu_tpathfind *g, int from, int target)
{
    tpathfindnode &n = g->node[from];
    int k = findlink(n, target);
    if (k >= 0) zu_array_deletep32(n.nblink, n.link, k);
}

// Releases the two arrays a node owns but not its slot in the node array. It has to run before the
// slot is deleted, or the arrays are lost.
void freenode(tpathfindnode &n)
{
    zu_array_freep32(n.nblink, n.link);
    zu_array_freep32(n.nbway, n.way);
}

// The world's cylinder test from a to b, the end point written back on a
// hit; 1 on a hit.
int linetest(zu_tworld3d *world, int mask, float radius, const float a[3], float b[3])
{
    // The test hands back a surface normal as well; no caller here needs it.
    float nx = 0, ny = 0, nz = 0;
    return zu_world3d_testcol3dcylinder(world, mask, a[0], a[1], a[2], radius, &b[0], &b[1], &b[2], &nx, &ny, &nz);
}

// The node onto the floor below from, 1.0 above it along its normal.
void dropnode(zu_tworld3d *world, int mask, tpathfindnode &n, float fromy)
{
    // Y grows downwards: the end lies 32768 below the node by adding to y. Only the height of the
    // start is the caller's choice, x and z are the node's own.
    float a[3] = {n.pos[0], fromy, n.pos[2]};
    float b[3] = {n.pos[0], n.pos[1] + 32768.0f, n.pos[2]};
    // With no floor in reach the node stays where it was. For a node at y 100 with fromy 60, the
    // test runs from 60 to 32868, and a hit ending at 149 puts the node at 149.
    if (linetest(world, mask, 1.0f, a, b) != 0) n.pos[1] = b[1];
}

// Progress from 0 to 256 over n steps, drawn when the value changes.
struct tprogress {
    zu_twbwindow *bar;
    const char *title;
    // Outside the range 0 to 256, so the first step is drawn whatever its value.
    int last = -1;
    tprogress(const char *line, const char *t) : bar(nullptr), title(t)
    {
        // A null line prints nothing; the cleanup passes null because it prints one line for its
        // two bars.
        if (line != nullptr) zu_winbox_printconsol(line);
        bar = zu_winbox_installprogress(-1, -1);
    }
    // The destructor takes the bar down, so a copy would take the same bar down twice.
    tprogress(const tprogress &) = delete;
    tprogress &operator=(const tprogress &) = delete;
    void step(int i, int n)
    {
        // The product is 64-bit because i * 256 leaves 32 bits from i = 8388608 on. Step 3 of 8
        // gives 96; a count of zero counts as finished and gives 256.
        int value = n <= 0 ? 256 : (int)((int64_t)i * 256 / n);
        if (value != last) zu_winbox_progress(bar, title, 2, value);
        last = value;
    }
    ~tprogress() { zu_winbox_uninstallprogress(bar); }
};

// A new node at the middle of a and b, radius their mean, id and sector
// of from, dropped to the floor; its index.
int splitnode(zu_tpathfind *g, zu_tworld3d *world, int mask, int a, int b, int from)
{
    // The insert appends, hence the index below. It also picks a free name and deletes the way
    // table.
    zu_pathfind_insertnode(g);
    int k = g->nbnode - 1;
    tpathfindnode &n = g->node[k];
    // These references are taken after the insert, because growing the array can move the nodes.
    const tpathfindnode &na = g->node[a], &nb = g->node[b];
    n.id = g->node[from].id;
    n.sector = g->node[from].sector;
    for (int i = 0; i < 3; i++)
        n.pos[i] = (na.pos[i] + nb.pos[i]) * 0.5f;
    n.radius = (na.radius + nb.radius) * 0.5f;
    // The search for the floor starts at the midpoint's own height, so only a floor below that
    // point is found.
    dropnode(world, mask, n, n.pos[1]);
    return k;
}

// File --------------------------------------------------------------------------------------

using tchild = zu_tchunkchild;

// The name layout depends on the file version: packed from 6227, a field of ZU_STRSIZE bytes from
// 2052, 256 bytes before that. nodeminsize must use the same limits.
bool readnodename(zu_tchunkreader &r, int version, char *name)
{
    if (version >= 6227) return r.packedstring(name);
    return r.fixedstring(name, version >= 2052 ? ZU_STRSIZE : 256);
}

// The fewest bytes a node takes in NODE, for refusing counts that cannot be.
int nodeminsize(int version)
{
    // The sum follows the reading order: name, index from version 258, id, position with radius
    // (16), sector, link count, way count. From 6227 on that is 4 + 4 + 4 + 16 + 4 + 4 + 4 = 40,
    // so a claim of 1000 nodes needs 40000 bytes; before 258 it is 288 a node.
    int name = version >= 6227 ? 4 : version >= 2052 ? ZU_STRSIZE : 256;
    return name + (version >= 258 ? 4 : 0) + 4 + 16 + 4 + 4 + 4;
}

// On false the graph may be partly filled; the caller frees it.
bool readnodes(const tchild &k, int version, zu_tpathfind *g)
{
    zu_tchunkreader r = k.reader();
    int32_t n = r.int32();
    if (!r.ok || !r.count(n, nodeminsize(version))) return false;
    if (n > 0) {
        // All nodes are made and cleared before the first is read. A failure halfway then leaves
        // empty link and way arrays in the unread nodes, which zu_pathfind_free can handle.
        tpathfindnode *cells = zu_array_insertp32(g->nbnode, g->node, 0, n);
        memset(cells, 0, sizeof(tpathfindnode) * (size_t)n);
    }
    for (int i = 0; i < n && r.ok; i++) {
        tpathfindnode &node = g->node[i];
        if (!readnodename(r, version, node.name)) return false;
        // Read to keep the place in the stream; readgraph renumbers the nodes at the end.
        if (version >= 258) node.index = r.int32();
        node.id = r.int32();
        for (float &v : node.pos)
            v = r.real();
        node.radius = r.real();
        // A negative radius becomes 200, the value zu_pathfind_insertnode gives to a first node.
        if (node.radius < 0.0f) node.radius = 200.0f;
        node.sector = r.int32();
        int32_t links = r.int32();
        // A link takes 8 bytes, target and radius; the count is checked before the loop trusts it.
        if (!r.ok || !r.count(links, 8)) return false;
        for (int l = 0; l < links; l++) {
            int32_t target = r.int32();
            // Both values are read before the link can be skipped, otherwise the next link would
            // start in the middle of this one. Duplicate targets are skipped too, which keeps
            // findlink's first match unique.
            float radius = r.real();
            // A link outside the nodes would be followed unchecked: dropped.
            if (target < 0 || target >= n || findlink(node, target) >= 0) continue;
            tpathfindlink *cell = zu_array_insertp32(node.nblink, node.link, node.nblink);
            cell->target = target;
            cell->radius = radius;
        }
        int32_t ways = r.int32();
        // A way entry takes 12 bytes: next, radius and length.
        if (!r.ok || !r.count(ways, 12)) return false;
        if (ways > 0) zu_array_insertp32(node.nbway, node.way, 0, ways);
        for (int w = 0; w < ways; w++) {
            tpathfindway &way = node.way[w];
            way.next = r.int32();
            way.radius = r.real();
            way.length = r.real();
            // A bad entry is blanked and not removed, because its position in the table is the
            // destination node; removing it would shift the ones behind it.
            if (way.next < 0 || way.next >= n) way = {-1, 0.0f, 0.0f};
        }
    }
    return r.ok;
}

// Stored octree items outside the nodes go; the rest point at their nodes.
void linkoctree(zu_tpathfind *g)
{
    // Runs once the nodes are in place: stored items are node numbers and are turned into
    // addresses here.
    zu_toctree *o = &g->octree;
    // Items are walked from the last to the first, so a deletion does not move one that is still
    // to be checked.
    for (int i = 0; i < o->nbnode; i++)
        for (int k = o->node[i].nbitem - 1; k >= 0; k--)
            if (o->node[i].item[k].number < 0 || o->node[i].item[k].number >= g->nbnode)
                zu_octree_nodedeleteinclude(o, i, k);
    for (int k = o->nbexclude - 1; k >= 0; k--)
        if (o->exclude[k].number < 0 || o->exclude[k].number >= g->nbnode) zu_octree_deleteexclude(o, k);
    // Comes after both removals, so the callback is given numbers that lie inside the node array.
    zu_octree_updatepointer(o, zu_pathfind_updateoctreecallback, g);
}

// A way table is one entry per node on every node, or none at all.
bool waysconsistent(const zu_tpathfind *g)
{
    // Ways are looked up by destination number, so a shorter table would be read past its end. An
    // empty graph counts as consistent.
    for (int i = 0; i < g->nbnode; i++)
        if (g->node[i].nbway != g->nbnode) return false;
    return true;
}

// A missing VERS or NAME gives readsilent, which the loader turns into null without a message; a
// missing NODE and damaged data each have their own message.
enum treadresult { readok, readsilent, readnonode, readdamaged };

// VERS comes first because the version decides how NAME and NODE are laid out and whether an
// octree is looked for. NODE has to precede OTRE, whose items refer to nodes. An early return may
// leave chunks open; zu_pathfind_loadchunck closes them.
treadresult readgraph(int file, int limit, int fileend, zu_tpathfind *g)
{
    int32_t version = 0;
    {
        tchild k(file, limit, fileend, "VERS");
        if (!k.found) return readsilent;
        if (k.damaged(4)) return readdamaged;
        version = k.reader().int32();
    }
    {
        tchild k(file, limit, fileend, "NAME");
        if (!k.found) return readsilent;
        if (k.bytes == nullptr) return readdamaged;
        zu_tchunkreader r = k.reader();
        bool ok = version >= 6227 ? r.packedstring(g->name) : r.fixedstring(g->name, ZU_STRSIZE);
        if (!ok) return readdamaged;
    }
    {
        tchild k(file, limit, fileend, "FLAG");
        if (k.damaged(4)) return readdamaged;
        if (k.found) g->flags = k.reader().int32();
    }
    {
        tchild k(file, limit, fileend, "NODE");
        if (!k.found) return readnonode;
        if (k.bytes == nullptr || !readnodes(k, version, g)) return readdamaged;
    }
    // Opened just to learn whether the chunk exists and closed again, since the octree loader is
    // given the same limit and finds the chunk itself.
    if (version >= 257 && zu_filechunck_openread(file, limit, "OTRE", 0) >= 0) {
        zu_filechunck_close(file);
        zu_toctree *tree = zu_octree_loadchunck(file, limit, 0);
        if (tree != nullptr) {
            // The record is copied into the graph and its shell freed, so the arrays it points to
            // now belong to the graph. The parent fields are cleared, as addresses from a file
            // mean nothing in this run.
            g->octree = *tree;
            g->octree.parentclass = 0;
            g->octree.deleteparentclass = 0;
            zu_mem_dealloc(tree);
            linkoctree(g);
        }
    }
    // Without the flag the graph counts as not built, so an octree or way entries that the file
    // still carries are thrown away.
    if (!(g->flags & ZU_PATHFIND_FLAGWAY)) {
        zu_octree_deleteall(&g->octree);
        for (int i = 0; i < g->nbnode; i++)
            zu_array_freep32(g->node[i].nbway, g->node[i].way);
    } else if (version <= 256) {
        // Files up to version 256 are not searched for an octree, so their stored ways are dropped
        // and everything is built anew from the links.
        zu_pathfind_deleteway(g);
        zu_pathfind_buildway(g);
    } else if (!waysconsistent(g)) {
        // A table that does not cover the nodes is dropped and not repaired; the graph loads
        // without ways until they are built again.
        zu_pathfind_deleteway(g);
    }
    // Indexes are positions whatever the file says.
    zu_pathfind_update(g);
    return readok;
}

// A whole chunk holding a single integer, as used for VERS and FLAG.
void writeint(int file, const char *tag, int32_t value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint(file, value);
    zu_filechunck_close(file);
}

} // namespace

// Record ----------------------------------------------------------------------------------------

zu_tpathfind *zu_pathfind_new(void)
{
    // The cleared memory is what makes a new graph valid: no nodes, no flags, no parent and an
    // empty octree, so it can be freed at once.
    auto *g = static_cast<zu_tpathfind *>(zu_mem_clearalloc((int)sizeof(zu_tpathfind)));
    zu_str_copy(g->name, "Pathfind");
    return g;
}

void zu_pathfind_free(zu_tpathfind *graph)
{
    if (graph == nullptr) return;
    // Done while the nodes still exist, since the octree's items are node addresses.
    zu_pathfind_deleteway(graph);
    for (int i = 0; i < graph->nbnode; i++)
        freenode(graph->node[i]);
    zu_array_freep32(graph->nbnode, graph->node);
    // The parent is destroyed only when both the object and its delete function were set; with
    // either missing it is left alone.
    if (graph->parentclass != 0 && graph->deleteparentclass != 0)
        zu_ptr<void(void *)>(graph->deleteparentclass)(zu_ptr<void>(graph->parentclass));
    zu_mem_dealloc(graph);
}

zu_tpathfind *zu_pathfind_copy(zu_tpathfind *graph)
{
    if (graph == nullptr) return nullptr;
    // The flat copy brings name and flags, but its pointers still aim at the source's arrays. They
    // are all reset before use, or the two graphs would share and later free the same memory.
    auto *g = static_cast<zu_tpathfind *>(zu_mem_copyalloc(graph, (int)sizeof(zu_tpathfind)));
    // The parent stays with the source; if both graphs held it, it would be destroyed twice.
    g->parentclass = 0;
    g->deleteparentclass = 0;
    g->nbnode = 0;
    // Emptied before the insert below, which would otherwise work on the source's own array.
    g->node = {};
    memset(&g->octree, 0, sizeof g->octree);
    if (graph->nbnode > 0) {
        tpathfindnode *cells = zu_array_insertp32(g->nbnode, g->node, 0, graph->nbnode);
        // Brings the plain fields of the nodes and, with them, the source's link and way pointers,
        // which the loop below replaces.
        memcpy(cells, graph->node.get(), sizeof(tpathfindnode) * (size_t)graph->nbnode);
    }
    for (int i = 0; i < g->nbnode; i++) {
        tpathfindnode &n = g->node[i];
        const tpathfindnode &from = graph->node[i];
        // Cleared without freeing: at this point the arrays belong to the source node.
        n.nblink = 0, n.link = {}, n.nbway = 0, n.way = {};
        if (from.nblink > 0)
            memcpy(zu_array_insertp32(n.nblink, n.link, 0, from.nblink), from.link.get(),
                   sizeof(tpathfindlink) * (size_t)from.nblink);
        if (from.nbway > 0)
            memcpy(zu_array_insertp32(n.nbway, n.way, 0, from.nbway), from.way.get(),
                   sizeof(tpathfindway) * (size_t)from.nbway);
    }
    // Copied after the nodes, because updating the items needs the addresses of the new ones.
    zu_toctree *tree = zu_octree_copy(&graph->octree);
    if (tree != nullptr) {
        g->octree = *tree;
        zu_mem_dealloc(tree);
        zu_octree_updatepointer(&g->octree, zu_pathfind_updateoctreecallback, g);
    }
    return g;
}

void *zu_pathfind_getparentclass(zu_tpathfind *graph)
{
    return graph == nullptr ? nullptr : zu_ptr<void>(graph->parentclass);
}

int zu_pathfind_setparentclass(zu_tpathfind *graph, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (graph == nullptr) return 0;
    // The former pair is simply overwritten; a delete function runs in zu_pathfind_free and
    // nowhere else here.
    graph->parentclass = zu_addr32(parentclass);
    graph->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
    return 0;
}

char *zu_pathfind_getname(zu_tpathfind *graph) { return graph == nullptr ? nullptr : graph->name; }

int zu_pathfind_setname(zu_tpathfind *graph, const char *name)
{
    if (graph != nullptr && name != nullptr) zu_str_copy(graph->name, name);
    return 0;
}

// File ----------------------------------------------------------------------------------------

zu_tpathfind *zu_pathfind_load(const char *filename)
{
    if (filename == nullptr) return nullptr;
    return zu_file_loadwhole(filename, zu_pathfind_loadchunck);
}

zu_tpathfind *zu_pathfind_loadchunck(int file, int limit, int offset)
{
    // Children are read whole, so their claimed sizes are held against the
    // bytes the file really has.
    int fileend = zu_file_getlength(file);
    // The number of chunks open on entry. readgraph can return from any depth, and the loop after
    // it closes chunks until this level is reached, so the caller's own chunks stay open.
    int depth = ptr_tfileglobal.nbfilechunck;
    if (zu_filechunck_openread(file, limit, "PATH", offset) < 0) {
        red("zu_pathfind_loadchunck() error: [PATH] not found!");
        return nullptr;
    }
    zu_tpathfind *g = zu_pathfind_new();
    treadresult result = readgraph(file, limit, fileend, g);
    while (ptr_tfileglobal.nbfilechunck > depth)
        zu_filechunck_close(file);
    if (result == readok) return g;
    if (result == readnonode) red("zu_pathfind_loadchunck() error: [NODE] not found in [PATH]!");
    if (result == readdamaged) red("zu_pathfind_loadchunck() error: [PATH] damaged!");
    // Reached by the three failures; a half-read graph is released here and the caller sees null.
    zu_pathfind_free(g);
    return nullptr;
}

int zu_pathfind_save(zu_tpathfind *graph, const char *filename)
{
    if (filename == nullptr) return -1;
    // Through the safe save: a failed write keeps the old file.
    int file = zu_file_safeopen(filename);
    if (file < 0) return zu_winbox_savefailed("zu_pathfind_save()", filename);
    zu_pathfind_savechunck(graph, file);
    return zu_file_safeclose(file, 1) == 0 ? 0 : zu_winbox_savefailed("zu_pathfind_save()", filename);
}

int zu_pathfind_savechunck(zu_tpathfind *graph, int file)
{
    zu_filechunck_openwrite(file, "PATH");
    if (graph != nullptr) {
        // The nodes are written in the newest layout, with packed names and an index. The reader
        // chooses by this number, so it has to be at least 6227 for the file to be read back.
        int version = zu_velkoran_getversion();
        writeint(file, "VERS", version);
        zu_filechunck_openwrite(file, "NAME");
        zu_filechunck_writepackedstring(file, graph->name);
        zu_filechunck_close(file);
        writeint(file, "FLAG", graph->flags);
        zu_filechunck_openwrite(file, "NODE");
        // Count and fields go out in the order readnodes takes them; a change on one side needs
        // the same change on the other, and a new version limit for older files.
        zu_filechunck_writeint(file, graph->nbnode);
        for (int i = 0; i < graph->nbnode; i++) {
            const tpathfindnode &n = graph->node[i];
            zu_filechunck_writepackedstring(file, n.name);
            zu_filechunck_writeint(file, n.index);
            zu_filechunck_writeint(file, n.id);
            for (float v : n.pos)
                zu_filechunck_writefloat(file, v);
            zu_filechunck_writefloat(file, n.radius);
            zu_filechunck_writeint(file, n.sector);
            zu_filechunck_writeint(file, n.nblink);
            for (int k = 0; k < n.nblink; k++) {
                zu_filechunck_writeint(file, n.link[k].target);
                zu_filechunck_writefloat(file, n.link[k].radius);
            }
            // Zero when no way table is built; the reader then makes no entries.
            zu_filechunck_writeint(file, n.nbway);
            for (int k = 0; k < n.nbway; k++) {
                zu_filechunck_writeint(file, n.way[k].next);
                zu_filechunck_writefloat(file, n.way[k].radius);
                zu_filechunck_writefloat(file, n.way[k].length);
            }
        }
        zu_filechunck_close(file);
        zu_octree_savechunck(&graph->octree, file);
    }
    return zu_filechunck_close(file);
}

// Nodes -----------------------------------------------------------------------------------------

int zu_pathfind_getnbnode(zu_tpathfind *graph) { return graph == nullptr ? 0 : graph->nbnode; }

int zu_pathfind_update(zu_tpathfind *graph)
{
    if (graph == nullptr) return 0;
    // Has to run after nodes are inserted or deleted, as index is defined as the position in the
    // array.
    for (int i = 0; i < graph->nbnode; i++)
        graph->node[i].index = i;
    return 0;
}

int zu_pathfind_insertnode(zu_tpathfind *graph)
{
    if (graph == nullptr) return 0;
    // The way table needs one entry per node and the octree holds node addresses; one more node
    // breaks the first and can move the second.
    zu_pathfind_deleteway(graph);
    int k = graph->nbnode;
    tpathfindnode *n = zu_array_insertp32(graph->nbnode, graph->node, k);
    memset(n, 0, sizeof *n);
    zu_pathfind_update(graph);
    char name[32];
    // Takes the lowest free number: with node0 and node2 present the new node becomes node1. The
    // scan stops before k, so the new, still unnamed node is not compared. If all 65536 names are
    // taken, node65535 is used again.
    for (int number = 0; number <= 65535; number++) {
        snprintf(name, sizeof name, "node%d", number);
        bool taken = false;
        for (int i = 0; i < k && !taken; i++)
            taken = zu_str_cmpcase(graph->node[i].name, name) == 0;
        if (!taken) break;
    }
    zu_str_copy(n->name, name);
    // Radius and id are carried on from the node before it, so a row of nodes placed in turn
    // shares them; the first node starts with 200 and 1.
    n->radius = k > 0 ? graph->node[k - 1].radius : 200.0f;
    n->id = k > 0 ? graph->node[k - 1].id : 1;
    return 0;
}

int zu_pathfind_deletenode(zu_tpathfind *graph, int numnode)
{
    if (nodeat(graph, numnode) == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    for (int i = 0; i < graph->nbnode; i++) {
        if (i == numnode) continue;
        tpathfindnode &n = graph->node[i];
        // Links to the deleted node go first, then targets above it move down with the array. When
        // node 3 is deleted, a link to 5 becomes one to 4 and a link to 2 stays.
        removelink(graph, i, numnode);
        for (int l = 0; l < n.nblink; l++)
            if (n.link[l].target > numnode) n.link[l].target--;
    }
    // Frees the node's arrays while the slot still holds their pointers.
    freenode(graph->node[numnode]);
    zu_array_deletep32(graph->nbnode, graph->node, numnode);
    zu_pathfind_update(graph);
    return 0;
}

int zu_pathfind_getnamednode(zu_tpathfind *graph, const char *nodename)
{
    if (graph == nullptr || nodename == nullptr) return -1;
    // Names need not be unique, as zu_pathfind_setnodename does not check them; the lowest
    // numbered match wins.
    for (int i = 0; i < graph->nbnode; i++)
        if (zu_str_cmpcase(graph->node[i].name, nodename) == 0) return i;
    return -1;
}

char *zu_pathfind_getnodename(zu_tpathfind *graph, int numnode)
{
    tpathfindnode *n = nodeat(graph, numnode);
    return n == nullptr ? nullptr : n->name;
}

int zu_pathfind_setnodename(zu_tpathfind *graph, int numnode, const char *name)
{
    tpathfindnode *n = nodeat(graph, numnode);
    if (n != nullptr && name != nullptr) zu_str_copy(n->name, name);
    return 0;
}

int zu_pathfind_getnodeid(zu_tpathfind *graph, int numnode)
{
    tpathfindnode *n = nodeat(graph, numnode);
    return n == nullptr ? 0 : n->id;
}

int zu_pathfind_setnodeid(zu_tpathfind *graph, int numnode, int id)
{
    tpathfindnode *n = nodeat(graph, numnode);
    if (n != nullptr) n->id = id;
    return 0;
}

int zu_pathfind_getnodepos(zu_tpathfind *graph, int numnode, float *x, float *y, float *z)
{
    tpathfindnode *n = nodeat(graph, numnode);
    // Any of the three pointers may be null and is then skipped; for a node that does not exist,
    // zeros are written.
    float *out[3] = {x, y, z};
    for (int a = 0; a < 3; a++)
        if (out[a] != nullptr) *out[a] = n == nullptr ? 0.0f : n->pos[a];
    return 0;
}

int zu_pathfind_setnodepos(zu_tpathfind *graph, int numnode, float x, float y, float z)
{
    tpathfindnode *n = nodeat(graph, numnode);
    if (n == nullptr) return 0;
    n->pos[0] = x, n->pos[1] = y, n->pos[2] = z;
    return 0;
}

float zu_pathfind_getnoderadius(zu_tpathfind *graph, int numnode)
{
    tpathfindnode *n = nodeat(graph, numnode);
    return n == nullptr ? 0.0f : n->radius;
}

int zu_pathfind_setnoderadius(zu_tpathfind *graph, int numnode, float radius)
{
    tpathfindnode *n = nodeat(graph, numnode);
    if (n != nullptr) n->radius = radius;
    return 0;
}

int zu_pathfind_getnodesector(zu_tpathfind *graph, int numnode)
{
    tpathfindnode *n = nodeat(graph, numnode);
    return n == nullptr ? 0 : n->sector;
}

int zu_pathfind_setnodesector(zu_tpathfind *graph, int numnode, int sector)
{
    tpathfindnode *n = nodeat(graph, numnode);
    if (n != nullptr) n->sector = sector;
    return 0;
}

// Links -----------------------------------------------------------------------------------------

int zu_pathfind_linknode(zu_tpathfind *graph, int numnode, int numtargetnode, float radius)
{
    if (nodeat(graph, numnode) == nullptr || nodeat(graph, numtargetnode) == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    addlink(graph, numnode, numtargetnode, radius);
    return 0;
}

int zu_pathfind_unlinknode(zu_tpathfind *graph, int numnode, int numtargetnode)
{
    // The target is not checked: one outside the nodes has no link and removelink finds nothing.
    // The way table goes even then.
    if (nodeat(graph, numnode) == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    removelink(graph, numnode, numtargetnode);
    return 0;
}

int zu_pathfind_unlinkall(zu_tpathfind *graph)
{
    if (graph == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    for (int i = 0; i < graph->nbnode; i++)
        zu_array_freep32(graph->node[i].nblink, graph->node[i].link);
    return 0;
}

int zu_pathfind_getnodenblink(zu_tpathfind *graph, int numnode)
{
    tpathfindnode *n = nodeat(graph, numnode);
    return n == nullptr ? 0 : n->nblink;
}

int zu_pathfind_getnodelink(zu_tpathfind *graph, int numnode, int numlink)
{
    tpathfindnode *n = nodeat(graph, numnode);
    // 0 for a bad link number is also a valid node index, so callers should keep numlink below
    // zu_pathfind_getnodenblink.
    return n == nullptr || numlink < 0 || numlink >= n->nblink ? 0 : n->link[numlink].target;
}

float zu_pathfind_getnodelinkradius(zu_tpathfind *graph, int numnode, int numlink)
{
    tpathfindnode *n = nodeat(graph, numnode);
    return n == nullptr || numlink < 0 || numlink >= n->nblink ? 0.0f : n->link[numlink].radius;
}

// Tools -----------------------------------------------------------------------------------------

int zu_pathfind_autolink(zu_tpathfind *graph, zu_tworld3d *world, float radius, int collisionid)
{
    if (graph == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    tprogress progress("Pathfind autolink...", "Autolinking...");
    int n = graph->nbnode;
    for (int a = 0; a < n; a++) {
        progress.step(a, n);
        // Each pair is met once, with b above a, and is linked both ways or not at all. With the
        // third node check the work grows with the cube of the node count.
        for (int b = a + 1; b < n; b++) {
            const tpathfindnode &na = graph->node[a], &nb = graph->node[b];
            // Both ends are raised by a quarter of a's radius, so the test does not scrape along
            // the floor. With radius 200 and y 100 the line starts at y 50.
            float lift = na.radius / 4.0f;
            float pa[3] = {na.pos[0], na.pos[1] - lift, na.pos[2]};
            float pb[3] = {nb.pos[0], nb.pos[1] - lift, nb.pos[2]};
            // A scratch copy, because linetest writes the hit point into its end; pb is still
            // needed as the start of the way back.
            float end[3] = {pb[0], pb[1], pb[2]};
            if (linetest(world, collisionid, radius, pa, end) != 0) continue;
            // The same line from b to a, since a pair is linked only when neither direction hits
            // anything.
            memcpy(end, pa, sizeof end);
            if (linetest(world, collisionid, radius, pb, end) != 0) continue;
            bool blocked = false;
            for (int m = 0; m < n && !blocked; m++) {
                if (m == a || m == b) continue;
                const tpathfindnode &nm = graph->node[m];
                float d = zu_eng3d_getdistpointsegment(nm.pos[0], nm.pos[1], nm.pos[2], na.pos[0], na.pos[1], na.pos[2],
                                                       nb.pos[0], nb.pos[1], nb.pos[2]);
                // A third node blocks when its distance to the line is within both sums of radii,
                // so the smaller of a and b decides. With 100 and 200 at the ends and 50 for the
                // third, the limit is 150. Distant nodes thus connect through the ones between
                // them.
                blocked = d <= nm.radius + nb.radius && d <= nm.radius + na.radius;
            }
            if (blocked) continue;
            // na and nb remain valid here: adding a link changes a node's own list, not the node
            // array.
            addlink(graph, a, b, radius);
            addlink(graph, b, a, radius);
        }
    }
    progress.step(n, n);
    return 0;
}

int zu_pathfind_tessellate(zu_tpathfind *graph, zu_tworld3d *world, int collisionid)
{
    if (graph == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    tprogress progress("Tesselating...", "Tesselating...");
    // Fixed before the first split: midpoints are appended behind it, so they are not split again
    // in this run.
    int count = graph->nbnode;
    for (int a = 0; a < count; a++) {
        // The two passes share one bar, the first filling its lower half and the second the rest.
        progress.step(a, 2 * count);
        for (int b = a + 1; b < count; b++) {
            int ab = findlink(graph->node[a], b);
            if (ab < 0) continue;
            // First pass, links from a lower to a higher node: they are split when longer than
            // four times the sum of the radii, so above 800 for two nodes of radius 100.
            if (dist(graph->node[a], graph->node[b]) <= 4.0f * (graph->node[a].radius + graph->node[b].radius))
                continue;
            // Both radii are read now, because the split adds a node and the old links are removed
            // afterwards. ba is -1 for a one-way link.
            float rab = graph->node[a].link[ab].radius;
            int ba = findlink(graph->node[b], a);
            float rba = ba >= 0 ? graph->node[b].link[ba].radius : 0.0f;
            int mid = splitnode(graph, world, collisionid, a, b, a);
            // The new chain keeps the direction and radius of the old link; the way back is
            // rebuilt below only if there was one, so a one-way link stays one-way.
            addlink(graph, a, mid, rab);
            addlink(graph, mid, b, rab);
            removelink(graph, a, b);
            removelink(graph, b, a);
            if (ba >= 0) {
                addlink(graph, b, mid, rba);
                addlink(graph, mid, a, rba);
            }
        }
    }
    // Second pass, for links that run only from the higher to the lower node, which the first pass
    // does not see.
    for (int b = 1; b < count; b++) {
        progress.step(count + b, 2 * count);
        for (int a = 0; a <= b - 2; a++) {
            int ba = findlink(graph->node[b], a);
            if (ba < 0 || findlink(graph->node[a], b) >= 0) continue;
            // The limit is lower than in the first pass: 300 for two nodes of radius 100.
            if (dist(graph->node[a], graph->node[b]) <= 1.5f * (graph->node[a].radius + graph->node[b].radius))
                continue;
            float rba = graph->node[b].link[ba].radius;
            // The link starts at b, so the midpoint takes id and sector from b here.
            int mid = splitnode(graph, world, collisionid, a, b, b);
            addlink(graph, b, mid, rba);
            addlink(graph, mid, a, rba);
            removelink(graph, b, a);
            removelink(graph, a, b);
        }
    }
    progress.step(1, 1);
    zu_pathfind_update(graph);
    return 0;
}

namespace {

// Pass one of the cleanup: crossing links, the longer of each pair goes.
void uncross(zu_tpathfind *g, tprogress &progress)
{
    int n = g->nbnode;
    for (int a = 0; a < n - 1; a++) {
        progress.step(a, n);
        int li = 0;
        // The list length is read again each round, because a removal can shorten this very list.
        while (li < g->node[a].nblink) {
            bool removed = false;
            const tpathfindnode &na = g->node[a];
            int t = na.link[li].target;
            const tpathfindnode &nt = g->node[t];
            // Starting above a is enough: links of lower nodes were compared when those nodes had
            // their turn as a.
            for (int m = a + 1; m < n && !removed; m++) {
                // Links that share an end meet at that node and are no crossing; the test on u
                // below does the same for the other end.
                if (m == t) continue;
                const tpathfindnode &nm = g->node[m];
                for (int lk = 0; lk < nm.nblink; lk++) {
                    int u = nm.link[lk].target;
                    if (u == a || u == t) continue;
                    const tpathfindnode &nu = g->node[u];
                    float radii = (na.radius + nt.radius + nm.radius + nu.radius) / 4.0f;
                    float d = zu_eng3d_getdistsegment(na.pos[0], na.pos[1], na.pos[2], nt.pos[0], nt.pos[1], nt.pos[2],
                                                      nm.pos[0], nm.pos[1], nm.pos[2], nu.pos[0], nu.pos[1], nu.pos[2]);
                    // The allowance is the height difference of both links plus the mean of the
                    // four radii. With rises of 20 and 30 and radii of 100, links closer than 150
                    // count as crossing.
                    if (!(d < std::fabs(na.pos[1] - nt.pos[1]) + std::fabs(nm.pos[1] - nu.pos[1]) + radii)) continue;
                    // p and q go in as the far ends and come back projected; the point halfway
                    // between them is taken as the place of the crossing.
                    float p[3] = {nt.pos[0], nt.pos[1], nt.pos[2]}, q[3] = {nu.pos[0], nu.pos[1], nu.pos[2]};
                    zu_eng3d_projectsegmenttosegment(na.pos[0], na.pos[1], na.pos[2], &p[0], &p[1], &p[2], nm.pos[0],
                                                     nm.pos[1], nm.pos[2], &q[0], &q[1], &q[2]);
                    float mx = (p[0] + q[0]) * 0.5f, my = (p[1] + q[1]) * 0.5f, mz = (p[2] + q[2]) * 0.5f;
                    // A crossing near any node, the four ends included, is left alone. With a node
                    // radius of 80 and a mean of 100, near means less than 180 away.
                    bool throughnode = false;
                    for (int k = 0; k < n && !throughnode; k++) {
                        const tpathfindnode &nk = g->node[k];
                        throughnode =
                            zu_eng3d_getdistpoint(mx, my, mz, nk.pos[0], nk.pos[1], nk.pos[2]) < nk.radius + radii;
                    }
                    if (throughnode) continue;
                    // At equal length the link of a goes. Both directions are removed, so a
                    // one-way link back does not survive on its own.
                    if (dist(nm, nu) <= dist(na, nt)) {
                        removelink(g, a, t);
                        removelink(g, t, a);
                    } else {
                        removelink(g, m, u);
                        removelink(g, u, m);
                    }
                    removed = true;
                    break;
                }
            }
            // After a removal the positions have shifted, so the list is checked from its start.
            // This ends, because each restart has taken away at least one link.
            li = removed ? 0 : li + 1;
        }
    }
}

// Pass two: a link passing through a node is rerouted through it. Nodes
// that overlap could swap links back and forth for ever, so the reroutes
// of one node are bounded.
void throughnodes(zu_tpathfind *g, tprogress &progress)
{
    int n = g->nbnode;
    for (int a = 0; a < n; a++) {
        progress.step(a, n);
        // The count is kept per node a and stops at 4 * n, which is 40 reroutes in a graph of 10
        // nodes.
        int li = 0, reroutes = 0;
        while (li < g->node[a].nblink) {
            int t = g->node[a].link[li].target;
            // Read before the link is removed; the four new links all take this radius.
            float radius = g->node[a].link[li].radius;
            int through = -1;
            // The lowest numbered node in the way is taken. Others on the same line are found
            // later, when the new links are checked.
            for (int m = 0; m < n && through < 0; m++) {
                if (m == a || m == t) continue;
                const tpathfindnode &na = g->node[a], &nt = g->node[t], &nm = g->node[m];
                if (zu_eng3d_getdistpointsegment(nm.pos[0], nm.pos[1], nm.pos[2], na.pos[0], na.pos[1], na.pos[2],
                                                 nt.pos[0], nt.pos[1], nt.pos[2]) < nm.radius)
                    through = m;
            }
            // li moves on only when a link is left as it is. After a reroute the next link has
            // slid into this position, and new ones are appended, so they get checked as well.
            if (through < 0 || reroutes >= 4 * n) {
                li++;
                continue;
            }
            reroutes++;
            removelink(g, a, t);
            removelink(g, t, a);
            // The detour is laid in both directions, whatever the old link had. Where a link
            // already exists, addlink keeps it with its own radius.
            addlink(g, a, through, radius);
            addlink(g, through, a, radius);
            addlink(g, through, t, radius);
            addlink(g, t, through, radius);
        }
    }
}

} // namespace

int zu_pathfind_cleanup(zu_tpathfind *graph)
{
    if (graph == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    zu_winbox_printconsol("Cleanup...");
    {
        // The block ends the life of this bar before the second one is installed. Crossings are
        // cleared first, so the second pass reroutes only the links that remain.
        tprogress progress(nullptr, "Check crossed links-links...");
        uncross(graph, progress);
        progress.step(1, 1);
    }
    {
        tprogress progress(nullptr, "Check crossed nodes-links...");
        throughnodes(graph, progress);
        progress.step(1, 1);
    }
    return 0;
}

int zu_pathfind_move(zu_tpathfind *graph, float deltax, float deltay, float deltaz)
{
    if (graph == nullptr) return 0;
    // A common shift leaves the hop lengths as they were, but the octree is arranged by the old
    // positions.
    zu_pathfind_deleteway(graph);
    for (int i = 0; i < graph->nbnode; i++) {
        graph->node[i].pos[0] += deltax;
        graph->node[i].pos[1] += deltay;
        graph->node[i].pos[2] += deltaz;
    }
    return 0;
}

int zu_pathfind_recaletofloor(zu_tpathfind *graph, zu_tworld3d *world, float radius, int collisionid)
{
    (void)radius;
    if (graph == nullptr) return 0;
    zu_pathfind_deleteway(graph);
    for (int i = 0; i < graph->nbnode; i++) {
        tpathfindnode &n = graph->node[i];
        // Starts one radius above the node, so a node that has sunk a little below the floor is
        // still brought back up. At y 100 with radius 200 the test starts at -100.
        dropnode(world, collisionid, n, n.pos[1] - n.radius);
    }
    return 0;
}
