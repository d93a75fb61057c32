// Velkoran Zu octrees: a spatial index over any items, which it never looks
// at. An insert callback says which items fit a box and where each lies;
// each node tries 24 candidate boxes of half its size and shrinks every
// child to the items it took. The OTRE chunk stores the numbers of nodes
// and items; their pointers are repaired by the owner through a pointer
// callback after a load, a copy or any move of its item array. A visitor
// walks the tree, judging nodes and handling items.
//
// Sources: zu_octree.cpp (record, building, chunk, walk, accessors),
// zu_octree_script.cpp (script bindings).
#pragma once

#include "zu_types.h"

struct zu_twex;

// One link: the number the chunk stores and the pointer it stands for
// (a node's address for children, an item's address for items).
struct toctreelink {
    int32_t number;
    zu_p32<void> pointer;
};
static_assert(sizeof(toctreelink) == 8, "link is two words");

// Node flag: the node and everything below it are skipped by the walk.
#define ZU_OCTREE_SKIP 0x1

struct toctreenode {
    int32_t flags; // not stored; 0 as built and as loaded
    int32_t level; // 0 for the root, parent's level + 1 for a child
    float centre[3];
    float size[3]; // half extents of the node's box
    float radius;  // bounding sphere around the centre
    int32_t nbchild;
    zu_p32<toctreelink> child;
    int32_t nbitem;
    zu_p32<toctreelink> item;
};
static_assert(sizeof(toctreenode) == 52, "node is thirteen words");

// Owners keep this inline and copy it by its 28 bytes.
struct zu_toctree {
    int32_t levels; // subdivision passes the build was allowed
    int32_t nbnode;
    zu_p32<toctreenode> node; // node 0 is the root
    int32_t nbexclude;
    zu_p32<toctreelink> exclude; // items that lie in no node
    zu_taddr parentclass;
    zu_taddr deleteparentclass; // zu_tdeleteparentclass
};
static_assert(sizeof(zu_toctree) == 28, "octree record is seven words");

// Modes of the insert callback.
#define zu_octree_callbackparamnode 0
#define zu_octree_callbackparamposition 1
#define zu_octree_callbackparamsize 2

// The insert callback: (centre x, y, z, &half size x, y, z, &radius, &item
// number, user, mode) -> the item's address, null for none.
// Mode 0: from item *id on, the first item wholly inside the box; its
// extent from the centre goes into the sizes, its length into *radius, its
// number into *id. Mode 1: the centre of item *id's box into the sizes.
// Mode 2: item *id's half extents into the sizes, their length into
// *radius. With null size and radius pointers (the exclusion pass): the
// next item that lies in no node, its number in *id, or null to end.
typedef void *(*toctreeinsertfn)(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id,
                                 void *user, int mode);
// The visitor: called with a null item it judges a node (0 descend, 1 take
// everything below, anything else skip); with an item it handles it (0
// goes on, anything else ends the walk). Excluded items come with centre
// 0, 0, 0, half sizes -1 and radius -1.
typedef int (*toctreetestfn)(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item,
                             void *user);
// The fit judge of zu_octree_newfit: for each of n item numbers, which of
// nbbox boxes (at most 32; box j: half extents s[3j..3j+2] about
// c[3j..3j+2]) the item lies wholly inside, as bit j of fit[i], exactly as
// the insert callback's node request would judge it.
typedef void (*toctreefitfn)(const float *c, const float *s, int nbbox, const int32_t *numbers, int n, uint32_t *fit,
                             void *user);
// The pointer callback: an item number -> the item's current address.
typedef void *(*toctreepointerfn)(int number, void *user);

// The walk state handed between the walk functions.
struct toctreetestcb {
    zu_toctree *octree;
    toctreetestfn visitor;
    void *user;
};

// Deepest level a stored octree may claim: a build halves a float at most
// 278 times, so nothing built goes near it, and the recursive walk stays
// shallow whatever a file says.
#define ZU_OCTREE_MAXLEVEL 512

// Items whose bounds are numbers within this distance of the origin always
// fit the boxes a build gives them: float rounding there stays far below
// the half-unit margin of a child's box, so the build's float check cannot
// report (its boxes stay inside the range where the check is passed over).
#define ZU_OCTREE_EXACTRANGE 16384.0f

int zu_octree_ginstall(zu_twex *wexclass);
void *zu_octree_getparentclass(zu_toctree *octree);
void zu_octree_setparentclass(zu_toctree *octree, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// Null when the minimum size exceeds the region, when fewer than two
// levels would result, or when every item stays in the root.
zu_toctree *zu_octree_new(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                          toctreeinsertfn insert, void *user);
// The same tree, for owners that judge many items at once: fit answers
// where the build would otherwise ask the callback item by item whether
// an item fits a node's box.
zu_toctree *zu_octree_newfit(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                             toctreeinsertfn insert, toctreefitfn fit, void *user);
// The same tree for owners whose items are boxes: item k spans
// lo[step k .. step k + 2] to hi[step k .. step k + 2] (step 3 for arrays
// of bounds alone, 6 for low and high corners kept together) and lies at
// base + k * stride bytes. It fits a box when on every axis the larger
// distance of its two bounds from the centre (the low bound's when either
// is not a number) is within the half size; its centre and half extents
// are the middle and half the span of its bounds. The build judges the items itself, a node's items against all
// its candidates at once, and no item is left excluded. Null as for
// zu_octree_new, and for n below 0, a step below 3 or items without
// bounds or address.
zu_toctree *zu_octree_newboxes(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                               const float *lo, const float *hi, int step, int n, void *base, int stride);
zu_toctree *zu_octree_load(const char *path);
zu_toctree *zu_octree_loadchunck(int file, int limit, int offset);
// Writes through the file layer's safe save: 0 saved, -1 the old file kept.
int zu_octree_save(zu_toctree *octree, const char *path);
int zu_octree_savechunck(zu_toctree *octree, int file);
void zu_octree_free(zu_toctree *octree);
void zu_octree_deleteall(zu_toctree *octree);
void zu_octree_optimize(zu_toctree *octree);
zu_toctree *zu_octree_copy(zu_toctree *octree);
void zu_octree_updatepointer(zu_toctree *octree, toctreepointerfn pointer, void *user);
// -1 when the visitor ended the walk, 0 otherwise.
int zu_octree_test(zu_toctree *octree, toctreetestfn visitor, void *user);
int zu_octree_getnblevel(zu_toctree *octree);
int zu_octree_getnbnode(zu_toctree *octree);
int zu_octree_nodegetlevel(zu_toctree *octree, int node);
void zu_octree_nodegetpos(zu_toctree *octree, int node, float *x, float *y, float *z);
void zu_octree_nodegetsize(zu_toctree *octree, int node, float *x, float *y, float *z);
float zu_octree_nodegetsphere(zu_toctree *octree, int node);
int zu_octree_getnbexclude(zu_toctree *octree);
void zu_octree_insertexclude(zu_toctree *octree, int position);
void zu_octree_deleteexclude(zu_toctree *octree, int position);
void zu_octree_getexclude(zu_toctree *octree, int index, int *number, void **pointer);
void zu_octree_setexclude(zu_toctree *octree, int index, int number, void *pointer);
int zu_octree_nodegetnbinclude(zu_toctree *octree, int node);
void zu_octree_nodeinsertinclude(zu_toctree *octree, int node, int position);
void zu_octree_nodedeleteinclude(zu_toctree *octree, int node, int position);
void zu_octree_nodegetinclude(zu_toctree *octree, int node, int index, int *number, void **pointer);
void zu_octree_nodesetinclude(zu_toctree *octree, int node, int index, int number, void *pointer);

// The walk's two descents: judge each child of the node, or take the whole
// subtree. -1 when the walk was ended, 0 otherwise.
int zu_octree_testnode(toctreetestcb *walk, int node);
int zu_octree_fasttestnode(toctreetestcb *walk, int node);
