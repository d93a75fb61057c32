// Velkoran Zu path-finding graphs: named nodes joined by one-way links,
// with a next-hop way table and a node octree for navigation. The editor
// tools link nodes against the world, split long links, drop crossing
// links and put nodes on the floor. Every structural edit deletes the way
// table and empties the octree.
//
// Sources: zu_pathfind.cpp (graph, nodes, links, tools, PATH chunk),
// zu_pathfind_way.cpp (way table, node octree, node searches),
// zu_pathfind_script.cpp (script bindings).
#pragma once

#include "zu_octree.h"
#include "zu_types.h"

struct zu_twex;
struct zu_tworld3d;

// Flag: the way table and the node octree are built.
#define ZU_PATHFIND_FLAGWAY 0x1

struct tpathfindlink {
    int32_t target; // node index
    float radius;
};

struct tpathfindway {
    int32_t next; // node index, -1 none
    float radius; // of the link to next
    float length; // of that hop
};

struct tpathfindnode {
    char name[ZU_STRSIZE];
    int32_t id;
    int32_t index; // own position in the node array
    float pos[3];
    float radius;
    int32_t sector;
    int32_t nblink;
    zu_p32<tpathfindlink> link;
    int32_t nbway;            // the node count while the way table is built, else 0
    zu_p32<tpathfindway> way; // indexed by destination
    int32_t visit;            // visit counter of the way build
};

struct zu_tpathfind {
    char name[ZU_STRSIZE];
    int32_t flags;
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
    int32_t nbnode;
    zu_p32<tpathfindnode> node;
    zu_toctree octree; // items are node addresses, stored as node numbers
};

// Query state of the node search, filled before the octree is visited.
struct tpathfindfindnodecb {
    zu_tpathfind *graph;
    zu_tworld3d *world; // null: no visibility test
    int mask;
    float x, y, z;
    float distance; // best true distance
    float weighted; // best weighted distance (2D search)
    int32_t best;   // node index, -1 none
};
extern tpathfindfindnodecb ptr_tpathfindfindnodecb;

// Module state: how much work the way builds did, for measuring them.
struct tpathfind {
    int64_t linksevaluated; // links the walks looked at while choosing
};
extern tpathfind ptr_tpathfind;

int zu_pathfind_ginstall(zu_twex *wexclass);

// ---- Graph, nodes, links and file ----

zu_tpathfind *zu_pathfind_new(void);
void zu_pathfind_free(zu_tpathfind *graph);
// Deep copy; the copy's octree refers to the copy's nodes; no parent class.
zu_tpathfind *zu_pathfind_copy(zu_tpathfind *graph);
zu_tpathfind *zu_pathfind_load(const char *filename);
// One PATH chunk; null when it is missing or damaged.
zu_tpathfind *zu_pathfind_loadchunck(int file, int limit, int offset);
// Writes through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_pathfind_save(zu_tpathfind *graph, const char *filename);
// A null graph writes an empty PATH chunk; the chunk's size.
int zu_pathfind_savechunck(zu_tpathfind *graph, int file);
void *zu_pathfind_getparentclass(zu_tpathfind *graph);
int zu_pathfind_setparentclass(zu_tpathfind *graph, void *parentclass, zu_tdeleteparentclass deleteparentclass);
char *zu_pathfind_getname(zu_tpathfind *graph);
int zu_pathfind_setname(zu_tpathfind *graph, const char *name);
int zu_pathfind_getnbnode(zu_tpathfind *graph);
int zu_pathfind_insertnode(zu_tpathfind *graph);
int zu_pathfind_deletenode(zu_tpathfind *graph, int numnode);
int zu_pathfind_getnamednode(zu_tpathfind *graph, const char *nodename);
char *zu_pathfind_getnodename(zu_tpathfind *graph, int numnode);
int zu_pathfind_setnodename(zu_tpathfind *graph, int numnode, const char *name);
int zu_pathfind_getnodeid(zu_tpathfind *graph, int numnode);
int zu_pathfind_setnodeid(zu_tpathfind *graph, int numnode, int id);
int zu_pathfind_getnodepos(zu_tpathfind *graph, int numnode, float *x, float *y, float *z);
int zu_pathfind_setnodepos(zu_tpathfind *graph, int numnode, float x, float y, float z);
float zu_pathfind_getnoderadius(zu_tpathfind *graph, int numnode);
int zu_pathfind_setnoderadius(zu_tpathfind *graph, int numnode, float radius);
int zu_pathfind_getnodesector(zu_tpathfind *graph, int numnode);
int zu_pathfind_setnodesector(zu_tpathfind *graph, int numnode, int sector);
// Refuses a target outside the nodes: links are followed unchecked.
int zu_pathfind_linknode(zu_tpathfind *graph, int numnode, int numtargetnode, float radius);
int zu_pathfind_unlinknode(zu_tpathfind *graph, int numnode, int numtargetnode);
int zu_pathfind_unlinkall(zu_tpathfind *graph);
int zu_pathfind_getnodenblink(zu_tpathfind *graph, int numnode);
int zu_pathfind_getnodelink(zu_tpathfind *graph, int numnode, int numlink);
float zu_pathfind_getnodelinkradius(zu_tpathfind *graph, int numnode, int numlink);
int zu_pathfind_autolink(zu_tpathfind *graph, zu_tworld3d *world, float radius, int collisionid);
int zu_pathfind_tessellate(zu_tpathfind *graph, zu_tworld3d *world, int collisionid);
int zu_pathfind_cleanup(zu_tpathfind *graph);
int zu_pathfind_move(zu_tpathfind *graph, float deltax, float deltay, float deltaz);
int zu_pathfind_recaletofloor(zu_tpathfind *graph, zu_tworld3d *world, float radius, int collisionid);
int zu_pathfind_update(zu_tpathfind *graph);

// ---- Way table and node search ----

int zu_pathfind_buildway(zu_tpathfind *graph);
int zu_pathfind_deleteway(zu_tpathfind *graph);
int zu_pathfind_getwaypresent(zu_tpathfind *graph);
// 0 and the entry's next node, link radius and hop length; -1 with -1, 0, 0.
int zu_pathfind_getnodeway(zu_tpathfind *graph, int numsrcnode, int numdstnode, int *nextnode, float *radius,
                           float *distance);
// The node to head for from a point: its index with its radius and
// distance, or -1 with 0, 0. A null world tests no visibility; id is the
// collision mask of the visibility test.
int zu_pathfind_findnode3d(zu_tpathfind *graph, zu_tworld3d *world, float posx, float posy, float posz, int id,
                           float *radius, float *distance);
// The same with the vertical difference weighted four times.
int zu_pathfind_findnode2d(zu_tpathfind *graph, zu_tworld3d *world, float posx, float posy, float posz, int id,
                           float *radius, float *distance);
void *zu_pathfind_insertoctreecallback(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius,
                                       int *id, void *graph, int mode);
// A stored node number -> that node's address, null outside the nodes.
void *zu_pathfind_updateoctreecallback(int number, void *graph);
int zu_pathfind_findnode3dcbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                              void *user);
int zu_pathfind_findnode2dcbk(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                              void *user);
