// Velkoran Zu intrusive doubly linked list: a node lives inside the record
// it links, and a list is one word holding its first node.
#pragma once

#include "zu_types.h"

// Three 32-bit words: the owner's payload and the two links.
struct zu_tlist {
    uint32_t pointer; // payload address
    uint32_t last;    // previous node, 0 for the first
    uint32_t next;    // next node, 0 for the last
};
static_assert(sizeof(zu_tlist) == 12, "list node is three words");

// origin is the address of the word that holds the first node.
void zu_list_init(uint32_t *origin);
void zu_list_setpointer(zu_tlist *node, void *pointer);
void *zu_list_getpointer(zu_tlist *node);
void zu_list_add(uint32_t *origin, zu_tlist *node);
void zu_list_addlast(uint32_t *origin, zu_tlist *node, zu_tlist *newnode);
void zu_list_addnext(zu_tlist *node, zu_tlist *newnode);
void zu_list_delete(uint32_t *origin, zu_tlist *node);
zu_tlist *zu_list_getlast(zu_tlist *node);
zu_tlist *zu_list_getnext(zu_tlist *node);
