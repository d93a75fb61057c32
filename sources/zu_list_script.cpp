// Velkoran Zu linked lists: script bindings.
#include "zu_list.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// Script bindings. init and delete take the address of the head word; add
// and addlast take the head itself and write the new head back into their
// first argument. A null node or head is a script error and gives 0.
namespace {

// Reports name this file.
constexpr char listfile[] = __FILE__;

bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

void zu_glist_add(void **head, zu_tlist *node)
{
    if (missing(*head, __LINE__) || missing(node, __LINE__)) return;
    zu_tlisthead origin;
    zu_p32set(origin, static_cast<zu_tlist *>(*head));
    zu_list_add(&origin, node);
    *head = origin.get();
}

void zu_glist_addlast(void **head, zu_tlist *node, zu_tlist *newnode)
{
    if (missing(*head, __LINE__) || missing(node, __LINE__) || missing(newnode, __LINE__)) return;
    zu_tlisthead origin;
    zu_p32set(origin, static_cast<zu_tlist *>(*head));
    zu_list_addlast(&origin, node, newnode);
    *head = origin.get();
}

} // namespace

#define ZU_LIST_BINDCHECKED(c, operation, ...)                                                                         \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, listfile __VA_OPT__(, ) __VA_ARGS__)

int zu_list_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_LIST_BINDCHECKED(c, zu_list_ginstall, .answer = zu_wexanswer_zero);
    ZU_LIST_BINDCHECKED(c, zu_list_init);
    ZU_LIST_BINDCHECKED(c, zu_list_setpointer);
    ZU_LIST_BINDCHECKED(c, zu_list_getpointer);
    ZU_WEX_BINDCHECKEDAS(c, "zu_list_add", zu_glist_add, listfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_list_addlast", zu_glist_addlast, listfile, .handles = 0);
    ZU_LIST_BINDCHECKED(c, zu_list_addnext, .handles = 0b11);
    ZU_LIST_BINDCHECKED(c, zu_list_delete, .handles = 0b11);
    ZU_LIST_BINDCHECKED(c, zu_list_getlast);
    ZU_LIST_BINDCHECKED(c, zu_list_getnext);
    return 0;
}
