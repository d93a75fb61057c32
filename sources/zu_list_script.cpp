// Velkoran Zu linked lists: script bindings.
#include "zu_list.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings. init and delete take the address of the head word; add
// and addlast take the head itself and write the new head back into their
// first argument.
namespace {

zu_tlist *nodearg(int index)
{
    void *p = nullptr;
    zu_wex_getargumentvoid(index, &p);
    return static_cast<zu_tlist *>(p);
}

bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

int32_t zu_glist_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (missing(c, __LINE__)) return 0;
    zu_list_ginstall(static_cast<zu_twex *>(c));
    return 0;
}

int32_t zu_glist_init(void)
{
    void *origin = nullptr;
    zu_wex_getargumentvoid(0, &origin);
    if (missing(origin, __LINE__)) return 0;
    zu_list_init(static_cast<zu_tlisthead *>(origin));
    return 0;
}

int32_t zu_glist_setpointer(void)
{
    zu_tlist *node = nodearg(0);
    if (missing(node, __LINE__)) return 0;
    void *pointer = nullptr;
    zu_wex_getargumentvoid(1, &pointer);
    zu_list_setpointer(node, pointer);
    return 0;
}

int32_t zu_glist_getpointer(void)
{
    zu_tlist *node = nodearg(0);
    if (missing(node, __LINE__)) return 0;
    return static_cast<int32_t>(zu_addr32(zu_list_getpointer(node)));
}

int32_t zu_glist_add(void)
{
    zu_tlist *head = nodearg(0), *node = nodearg(1);
    if (missing(head, __LINE__) || missing(node, __LINE__)) return 0;
    zu_tlisthead origin;
    zu_p32set(origin, head);
    zu_list_add(&origin, node);
    zu_wex_setargumentvoid(0, origin.get());
    return 0;
}

int32_t zu_glist_addlast(void)
{
    zu_tlist *head = nodearg(0), *node = nodearg(1), *newnode = nodearg(2);
    if (missing(head, __LINE__) || missing(node, __LINE__) || missing(newnode, __LINE__)) return 0;
    zu_tlisthead origin;
    zu_p32set(origin, head);
    zu_list_addlast(&origin, node, newnode);
    zu_wex_setargumentvoid(0, origin.get());
    return 0;
}

int32_t zu_glist_addnext(void)
{
    zu_tlist *node = nodearg(0), *newnode = nodearg(1);
    if (missing(node, __LINE__) || missing(newnode, __LINE__)) return 0;
    zu_list_addnext(node, newnode);
    return 0;
}

int32_t zu_glist_delete(void)
{
    void *origin = nullptr;
    zu_wex_getargumentvoid(0, &origin);
    zu_tlist *node = nodearg(1);
    if (missing(origin, __LINE__) || missing(node, __LINE__)) return 0;
    zu_list_delete(static_cast<zu_tlisthead *>(origin), node);
    return 0;
}

int32_t zu_glist_getlast(void)
{
    zu_tlist *node = nodearg(0);
    if (missing(node, __LINE__)) return 0;
    return static_cast<int32_t>(zu_addr32(zu_list_getlast(node)));
}

int32_t zu_glist_getnext(void)
{
    zu_tlist *node = nodearg(0);
    if (missing(node, __LINE__)) return 0;
    return static_cast<int32_t>(zu_addr32(zu_list_getnext(node)));
}

} // namespace

int zu_list_ginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_list_ginstall", zu_glist_ginstall);
    zu_wex_registerintfunction(wexclass, "zu_list_init", zu_glist_init);
    zu_wex_registerintfunction(wexclass, "zu_list_setpointer", zu_glist_setpointer);
    zu_wex_registervoidfunction(wexclass, "zu_list_getpointer", zu_glist_getpointer);
    zu_wex_registerintfunction(wexclass, "zu_list_add", zu_glist_add);
    zu_wex_registerintfunction(wexclass, "zu_list_addlast", zu_glist_addlast);
    zu_wex_registerintfunction(wexclass, "zu_list_addnext", zu_glist_addnext);
    zu_wex_registerintfunction(wexclass, "zu_list_delete", zu_glist_delete);
    zu_wex_registervoidfunction(wexclass, "zu_list_getlast", zu_glist_getlast);
    zu_wex_registervoidfunction(wexclass, "zu_list_getnext", zu_glist_getnext);
    return 0;
}
