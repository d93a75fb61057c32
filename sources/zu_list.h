// Velkoran Zu intrusive doubly linked list. A node lives inside the record it
// links; a list is one 32-bit word holding its first node (null when empty).
// Nothing here allocates or checks membership: linking a node that is
// already on a list, or deleting one that is not, corrupts the lists.
#pragma once

#include "zu_types.h"

struct zu_twex;

// Three 32-bit words, embedded in fixed-layout records.
struct zu_tlist {
    zu_p32<void> pointer;  // payload, any address the owner stores
    zu_p32<zu_tlist> last; // previous node, null for the first
    zu_p32<zu_tlist> next; // next node, null for the last
};
static_assert(sizeof(zu_tlist) == 12, "list node is three words");

// The head word of a list; operations that may change the first node take
// its address (the origin).
typedef zu_p32<zu_tlist> zu_tlisthead;

int zu_list_ginstall(zu_twex *wexclass);
void zu_list_init(zu_tlisthead *origin);
void zu_list_setpointer(zu_tlist *node, void *pointer);
void *zu_list_getpointer(const zu_tlist *node);
void zu_list_add(zu_tlisthead *origin, zu_tlist *node);
void zu_list_addlast(zu_tlisthead *origin, zu_tlist *node, zu_tlist *newnode);
void zu_list_addnext(zu_tlist *node, zu_tlist *newnode);
void zu_list_delete(zu_tlisthead *origin, zu_tlist *node);
zu_tlist *zu_list_getlast(const zu_tlist *node);
zu_tlist *zu_list_getnext(const zu_tlist *node);
