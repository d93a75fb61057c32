// Velkoran Zu tree nodes: trees of typed nodes for scripts. A root node owns
// a store of nodes that never move; nodes are tied into a hierarchy by
// arrays of child references. Each node carries a type number and a pointer
// for the script's own use.
#pragma once

#include "zu_types.h"

struct zu_twex;

// A node's reference sits in its parent's children array, and nowhere
// else; a node just made has its maker as parent but no reference yet.
struct zu_ttreenode {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass, called when a root is freed
    int32_t type;               // the script's own
    uint32_t pointer;           // the script's own
    uint32_t root;              // node whose store holds this one; 0 for a root
    uint32_t parent;            // node above this one; 0 for a root
    uint32_t nodestore;         // zu_txarray free list of the nodes made from this one
    uint32_t children;          // zu_txarray of 4-byte node references
};
static_assert(sizeof(zu_ttreenode) == 32, "tree node is eight words");

int zu_treenode_ginstall(zu_twex *wexclass);
zu_ttreenode *zu_treenode_new(void);
zu_ttreenode *zu_treenode_insertnode(zu_ttreenode *node);
void zu_treenode_deletenode(zu_ttreenode *node, int index);
void zu_treenode_free(zu_ttreenode *node);
int zu_treenode_getnbnode(zu_ttreenode *node);
zu_ttreenode *zu_treenode_getindexednode(zu_ttreenode *node, int index);
int zu_treenode_getnodeindex(zu_ttreenode *node);
int zu_treenode_gettype(zu_ttreenode *node);
void zu_treenode_settype(zu_ttreenode *node, int type);
void *zu_treenode_getpointer(zu_ttreenode *node);
void zu_treenode_setpointer(zu_ttreenode *node, void *pointer);
zu_ttreenode *zu_treenode_getroot(zu_ttreenode *node);
zu_ttreenode *zu_treenode_getparent(zu_ttreenode *node);
int zu_treenode_getnbchild(zu_ttreenode *node);
zu_ttreenode *zu_treenode_getchild(zu_ttreenode *node, int index);
int zu_treenode_isparent(zu_ttreenode *node, zu_ttreenode *child);
void zu_treenode_link(zu_ttreenode *node, zu_ttreenode *child);
void zu_treenode_unlink(zu_ttreenode *node);
void *zu_treenode_getparentclass(zu_ttreenode *node);
void zu_treenode_setparentclass(zu_ttreenode *node, void *parentclass, zu_tdeleteparentclass deleteparentclass);
