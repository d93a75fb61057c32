// Velkoran Zu tree nodes.
#include "zu_treenode.h"

#include "zu_mem.h"
#include "zu_xarray.h"

namespace {

zu_ttreenode *nodeat(uint32_t address) { return zu_ptr<zu_ttreenode>(address); }
zu_txarray *storeof(const zu_ttreenode *n) { return zu_ptr<zu_txarray>(n->nodestore); }
zu_txarray *childrenof(const zu_ttreenode *n) { return zu_ptr<zu_txarray>(n->children); }

zu_ttreenode *childat(const zu_ttreenode *n, int index)
{
    return nodeat(*static_cast<uint32_t *>(zu_xarray_getcell(childrenof(n), index, 0)));
}

void releasechildren(zu_ttreenode *n)
{
    zu_xarray_free(childrenof(n));
    n->children = 0;
}

// Drops the reference at index; an emptied children array is released.
void dropchild(zu_ttreenode *n, int index)
{
    zu_xarray_deletecell(childrenof(n), index);
    if (zu_xarray_getnbcell(childrenof(n)) == 0) releasechildren(n);
}

void appendchild(zu_ttreenode *n, zu_ttreenode *child)
{
    if (n->children == 0) n->children = zu_addr32(zu_xarray_newarray(4));
    *static_cast<uint32_t *>(zu_xarray_insertcellend(childrenof(n))) = zu_addr32(child);
}

// Takes the node's reference out of its parent's children, if it has one
// there (a node just made has none); the parent field is left as it is.
void detach(zu_ttreenode *n)
{
    if (n->parent == 0) return;
    zu_ttreenode *p = nodeat(n->parent);
    int count = zu_xarray_getnbcell(childrenof(p));
    for (int i = 0; i < count; i++) {
        if (childat(p, i) == n) {
            dropchild(p, i);
            return;
        }
    }
}

// Releases a node's store with every node in it, and their stores in turn.
// Only for a store that goes as a whole: no node outside it refers to a
// node inside it, except the owner's own child references.
void destroystore(zu_ttreenode *owner)
{
    zu_txarray *store = storeof(owner);
    if (store == nullptr) return;
    int count = zu_xarray_getnbcell(store);
    for (int i = 0; i < count; i++) {
        zu_ttreenode *n = static_cast<zu_ttreenode *>(zu_xarray_getcell(store, i, 0));
        destroystore(n);
        releasechildren(n);
    }
    zu_xarray_free(store);
    owner->nodestore = 0;
}

// Frees a node that lives in a store.
void freenode(zu_ttreenode *node)
{
    zu_ttreenode *root = nodeat(node->root);
    // Nodes made from this node go with it, and its references to them first.
    if (node->nodestore != 0) {
        for (int i = zu_xarray_getnbcell(childrenof(node)) - 1; i >= 0; i--)
            if (childat(node, i)->root == zu_addr32(node)) dropchild(node, i);
        destroystore(node);
    }
    // Its children move up to its parent; each link takes one out of here.
    zu_ttreenode *parent = nodeat(node->parent);
    for (int n = zu_xarray_getnbcell(childrenof(node)); n > 0; n--)
        zu_treenode_link(parent, childat(node, 0));
    releasechildren(node);
    detach(node);
    zu_xarray_deletecurrentcell(storeof(root), node);
    if (zu_xarray_getnbcell(storeof(root)) == 0) {
        zu_xarray_free(storeof(root));
        root->nodestore = 0;
    }
}

} // namespace

zu_ttreenode *zu_treenode_new(void) { return static_cast<zu_ttreenode *>(zu_mem_clearalloc(sizeof(zu_ttreenode))); }

zu_ttreenode *zu_treenode_insertnode(zu_ttreenode *node)
{
    if (node == nullptr) return nullptr;
    if (node->nodestore == 0) node->nodestore = zu_addr32(zu_xarray_newdynamicfreelist(sizeof(zu_ttreenode)));
    zu_ttreenode *n = static_cast<zu_ttreenode *>(zu_xarray_insertcellend(storeof(node)));
    n->root = zu_addr32(node);
    n->parent = zu_addr32(node);
    return n;
}

void zu_treenode_deletenode(zu_ttreenode *node, int index)
{
    zu_treenode_free(zu_treenode_getindexednode(node, index));
}

void zu_treenode_free(zu_ttreenode *node)
{
    if (node == nullptr) return;
    if (node->root != 0) {
        freenode(node);
        return;
    }
    // A whole tree goes: no node outside the store refers into it.
    destroystore(node);
    releasechildren(node);
    if (node->parentclass != 0 && node->deleteparentclass != 0)
        zu_ptr<void(void *)>(node->deleteparentclass)(zu_ptr<void>(node->parentclass));
    zu_mem_dealloc(node);
}

int zu_treenode_getnbnode(zu_ttreenode *node) { return node == nullptr ? 0 : zu_xarray_getnbcell(storeof(node)); }

zu_ttreenode *zu_treenode_getindexednode(zu_ttreenode *node, int index)
{
    if (node == nullptr || index < 0 || index >= zu_xarray_getnbcell(storeof(node))) return nullptr;
    return static_cast<zu_ttreenode *>(zu_xarray_getcell(storeof(node), index, 0));
}

int zu_treenode_getnodeindex(zu_ttreenode *node)
{
    if (node == nullptr || node->root == 0) return 0;
    return zu_xarray_getcellindex(storeof(nodeat(node->root)), node);
}

int zu_treenode_gettype(zu_ttreenode *node) { return node == nullptr ? 0 : node->type; }

void zu_treenode_settype(zu_ttreenode *node, int type)
{
    if (node != nullptr) node->type = type;
}

void *zu_treenode_getpointer(zu_ttreenode *node) { return node == nullptr ? nullptr : zu_ptr<void>(node->pointer); }

void zu_treenode_setpointer(zu_ttreenode *node, void *pointer)
{
    if (node != nullptr) node->pointer = zu_addr32(pointer);
}

zu_ttreenode *zu_treenode_getroot(zu_ttreenode *node) { return node == nullptr ? nullptr : nodeat(node->root); }
zu_ttreenode *zu_treenode_getparent(zu_ttreenode *node) { return node == nullptr ? nullptr : nodeat(node->parent); }
int zu_treenode_getnbchild(zu_ttreenode *node) { return node == nullptr ? 0 : zu_xarray_getnbcell(childrenof(node)); }

zu_ttreenode *zu_treenode_getchild(zu_ttreenode *node, int index)
{
    if (node == nullptr || index < 0 || index >= zu_xarray_getnbcell(childrenof(node))) return nullptr;
    return childat(node, index);
}

int zu_treenode_isparent(zu_ttreenode *node, zu_ttreenode *child)
{
    if (node == nullptr || child == nullptr) return 0;
    for (zu_ttreenode *p = nodeat(child->parent); p != nullptr; p = nodeat(p->parent))
        if (p == node) return 1;
    return 0;
}

// Both must belong to one store (the child's root is the node's root or the
// node itself); a root is never a child, and a node never goes under one of
// its own descendants, which would close a loop.
void zu_treenode_link(zu_ttreenode *node, zu_ttreenode *child)
{
    if (node == nullptr || child == nullptr || child->root == 0) return;
    if (child->root != node->root && child->root != zu_addr32(node)) return;
    if (child == node || zu_treenode_isparent(child, node)) return;
    detach(child);
    appendchild(node, child);
    child->parent = zu_addr32(node);
}

// The node goes to the top of its tree, as a child of its root.
void zu_treenode_unlink(zu_ttreenode *node)
{
    if (node == nullptr || node->parent == 0 || node->parent == node->root) return;
    detach(node);
    appendchild(nodeat(node->root), node);
    node->parent = node->root;
}

void *zu_treenode_getparentclass(zu_ttreenode *node)
{
    return node == nullptr ? nullptr : zu_ptr<void>(node->parentclass);
}

void zu_treenode_setparentclass(zu_ttreenode *node, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (node == nullptr) return;
    node->parentclass = zu_addr32(parentclass);
    node->deleteparentclass = zu_addr32(reinterpret_cast<void *>(deleteparentclass));
}
