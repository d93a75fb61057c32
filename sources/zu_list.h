// Velkoran Zu intrusive doubly linked list: a node lives inside the record
// it links, and a list is one word holding its first node. The module never
// allocates and never checks membership: it only rewires the nodes it is
// given. The operations are a few word writes each, kept inline because
// containers relink cells on every small allocation.
#pragma once

#include "zu_types.h"

// Three 32-bit words: the owner's payload and the two links.
struct zu_tlist {
    uint32_t pointer; // payload address
    uint32_t last;    // previous node, 0 for the first
    uint32_t next;    // next node, 0 for the last
};
static_assert(sizeof(zu_tlist) == 12, "list node is three words");

// The checked pointer -> word conversion without a call on the way.
inline uint32_t zu_list_word(const void *p)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    if (v > UINT32_MAX) return zu_addr32debug(p, __FILE__, __LINE__);
    return static_cast<uint32_t>(v);
}

// origin is the address of the word that holds the first node.
inline void zu_list_init(uint32_t *origin)
{
    if (origin != nullptr) *origin = 0;
}

inline void zu_list_setpointer(zu_tlist *node, void *pointer)
{
    if (node != nullptr) node->pointer = zu_list_word(pointer);
}

inline void *zu_list_getpointer(zu_tlist *node) { return node == nullptr ? nullptr : zu_ptr<void>(node->pointer); }

inline void zu_list_add(uint32_t *origin, zu_tlist *node)
{
    if (origin == nullptr || node == nullptr) return;
    uint32_t a = zu_list_word(node);
    node->last = 0;
    node->next = *origin;
    if (*origin != 0) zu_ptr<zu_tlist>(*origin)->last = a;
    *origin = a;
}

// Links newnode just before node; before the first node it becomes the head.
inline void zu_list_addlast(uint32_t *origin, zu_tlist *node, zu_tlist *newnode)
{
    if (origin == nullptr || node == nullptr || newnode == nullptr) return;
    if (node->last == 0) {
        zu_list_add(origin, newnode);
        return;
    }
    uint32_t a = zu_list_word(newnode);
    newnode->last = node->last;
    newnode->next = zu_list_word(node);
    zu_ptr<zu_tlist>(node->last)->next = a;
    node->last = a;
}

inline void zu_list_addnext(zu_tlist *node, zu_tlist *newnode)
{
    if (node == nullptr || newnode == nullptr) return;
    uint32_t a = zu_list_word(newnode);
    newnode->last = zu_list_word(node);
    newnode->next = node->next;
    node->next = a;
    if (newnode->next != 0) zu_ptr<zu_tlist>(newnode->next)->last = a;
}

// The node keeps its own links, so a walker may still read its next.
inline void zu_list_delete(uint32_t *origin, zu_tlist *node)
{
    if (origin == nullptr || node == nullptr) return;
    if (node->last != 0)
        zu_ptr<zu_tlist>(node->last)->next = node->next;
    else
        *origin = node->next;
    if (node->next != 0) zu_ptr<zu_tlist>(node->next)->last = node->last;
}

inline zu_tlist *zu_list_getlast(zu_tlist *node) { return node == nullptr ? nullptr : zu_ptr<zu_tlist>(node->last); }
inline zu_tlist *zu_list_getnext(zu_tlist *node) { return node == nullptr ? nullptr : zu_ptr<zu_tlist>(node->next); }
