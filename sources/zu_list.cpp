// Velkoran Zu intrusive doubly linked list.
#include "zu_list.h"


// Rewires nodes that the callers own; nothing here allocates or frees. The first node has last 0
// and the final one next 0, and an empty list is a head of 0. Inserting overwrites the new node's
// links unseen, so it must not still be in a list.
void zu_list_init(zu_tlisthead *origin)
{
    if (origin != nullptr) origin->address = 0;
}

void zu_list_setpointer(zu_tlist *node, void *pointer)
{
    if (node != nullptr) zu_p32set(node->pointer, pointer);
}

void *zu_list_getpointer(const zu_tlist *node) { return node == nullptr ? nullptr : node->pointer.get(); }

void zu_list_add(zu_tlisthead *origin, zu_tlist *node)
{
    if (origin == nullptr || node == nullptr) return;
    node->last.address = 0;
    node->next = *origin;
    // The old first node must be linked back before the head is overwritten below.
    if (*origin) zu_p32set((*origin)->last, node);
    zu_p32set(*origin, node);
}

void zu_list_addlast(zu_tlisthead *origin, zu_tlist *node, zu_tlist *newnode)
{
    if (origin == nullptr || node == nullptr || newnode == nullptr) return;
    // A node without predecessor is taken to be the head.
    if (!node->last) {
        zu_list_add(origin, newnode);
        return;
    }
    newnode->last = node->last;
    zu_p32set(newnode->next, node);
    zu_p32set(node->last, newnode);
    // Goes through newnode->last because node->last already points at newnode.
    zu_p32set(newnode->last->next, newnode);
}

void zu_list_addnext(zu_tlist *node, zu_tlist *newnode)
{
    if (node == nullptr || newnode == nullptr) return;
    zu_p32set(newnode->last, node);
    newnode->next = node->next;
    zu_p32set(node->next, newnode);
    if (newnode->next) zu_p32set(newnode->next->last, newnode);
}

// The node keeps its own links, so a walk may still step on from it.
void zu_list_delete(zu_tlisthead *origin, zu_tlist *node)
{
    if (origin == nullptr || node == nullptr) return;
    // A node without predecessor is taken as the first, so the head moves to its successor.
    if (node->last)
        node->last->next = node->next;
    else
        *origin = node->next;
    if (node->next) node->next->last = node->last;
}

zu_tlist *zu_list_getlast(const zu_tlist *node) { return node == nullptr ? nullptr : node->last.get(); }
zu_tlist *zu_list_getnext(const zu_tlist *node) { return node == nullptr ? nullptr : node->next.get(); }
