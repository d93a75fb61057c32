// Velkoran Zu intrusive doubly linked list. Never allocates and never
// checks membership: it only rewires the nodes it is given.
#include "zu_list.h"

namespace {

inline zu_tlist *node(uint32_t address) { return zu_ptr<zu_tlist>(address); }

// The checked conversion, kept inline on the hot path: the list is walked
// and relinked on every small allocation.
inline uint32_t a32(const void *p, int line)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    if (v > UINT32_MAX) return zu_addr32debug(p, __FILE__, line);
    return static_cast<uint32_t>(v);
}

} // namespace

void zu_list_init(uint32_t *origin)
{
    if (origin != nullptr) *origin = 0;
}

void zu_list_setpointer(zu_tlist *n, void *pointer)
{
    if (n != nullptr) n->pointer = a32(pointer, __LINE__);
}

void *zu_list_getpointer(zu_tlist *n) { return n == nullptr ? nullptr : zu_ptr<void>(n->pointer); }

void zu_list_add(uint32_t *origin, zu_tlist *n)
{
    if (origin == nullptr || n == nullptr) return;
    uint32_t na = a32(n, __LINE__);
    n->last = 0;
    n->next = *origin;
    if (*origin != 0) node(*origin)->last = na;
    *origin = na;
}

void zu_list_addlast(uint32_t *origin, zu_tlist *n, zu_tlist *newnode)
{
    if (origin == nullptr || n == nullptr || newnode == nullptr) return;
    if (n->last == 0) {
        zu_list_add(origin, newnode);
        return;
    }
    uint32_t wa = a32(newnode, __LINE__);
    newnode->last = n->last;
    newnode->next = a32(n, __LINE__);
    node(n->last)->next = wa;
    n->last = wa;
}

void zu_list_addnext(zu_tlist *n, zu_tlist *newnode)
{
    if (n == nullptr || newnode == nullptr) return;
    uint32_t wa = a32(newnode, __LINE__);
    newnode->last = a32(n, __LINE__);
    newnode->next = n->next;
    n->next = wa;
    if (newnode->next != 0) node(newnode->next)->last = wa;
}

// The node keeps its own links, so a walker may still read its next.
void zu_list_delete(uint32_t *origin, zu_tlist *n)
{
    if (origin == nullptr || n == nullptr) return;
    if (n->last != 0)
        node(n->last)->next = n->next;
    else
        *origin = n->next;
    if (n->next != 0) node(n->next)->last = n->last;
}

zu_tlist *zu_list_getlast(zu_tlist *n) { return n == nullptr ? nullptr : node(n->last); }
zu_tlist *zu_list_getnext(zu_tlist *n) { return n == nullptr ? nullptr : node(n->next); }
