// Velkoran Zu window toolkit: the global select list with its two selection
// dialogs, and tree lists.
#include "zu_winbox.h"

#include "zu_str.h"

#include <cstdlib>
#include <cstring>

namespace {

// A queued index answer inside 0 to count - 1, else -1.
int selection()
{
    tstr answer;
    int chosen = -1;
    if (zu_winbox_takeanswer(answer, (int)sizeof answer) && answer[0] != 0) {
        char *end = nullptr;
        long v = strtol(answer, &end, 10);
        if (*end == 0 && v >= 0 && v < ptr_twinbox.nbselect) chosen = (int)v;
    }
    ptr_twinbox.nbselect = 0;
    return chosen;
}

} // namespace

void zu_winbox_addselect(int, const char *, int) { ptr_twinbox.nbselect++; }

int zu_winbox_select(const char *, int *, char *, int, int, int) { return selection(); }
int zu_winbox_listselect(int *, char *, int, int, int) { return selection(); }

zu_twinboxtreeselect *zu_winbox_createtreeselect(void)
{
    if (!zu_winbox_isinstalled()) return nullptr;
    return (zu_twinboxtreeselect *)calloc(1, sizeof(zu_twinboxtreeselect));
}

int zu_winbox_addtreeselect(zu_twinboxtreeselect *tree, int index, const char *text, int parentindex)
{
    if (!zu_winbox_isinstalled() || tree == nullptr) return -1;
    auto append = [&](int depth) {
        auto *grown = (twinboxtreeselectentry *)realloc(tree->ptrentry, sizeof(twinboxtreeselectentry) * (size_t)(tree->nbentry + 1));
        if (grown == nullptr) return;
        tree->ptrentry = grown;
        twinboxtreeselectentry &e = grown[tree->nbentry];
        memset(&e, 0, sizeof e);
        e.position = tree->nbentry;
        e.id = index;
        e.depth = depth;
        if (text != nullptr) strncpy(e.text, text, sizeof e.text - 1);
        tree->nbentry++;
    };
    if (parentindex == -1) {
        append(0);
        return index;
    }
    int before = tree->nbentry;
    for (int i = 0; i < before; i++)
        if (tree->ptrentry[i].id == parentindex) append(tree->ptrentry[i].depth + 1);
    return index;
}

int zu_winbox_getnbtreeselect(zu_twinboxtreeselect *tree) { return tree == nullptr ? 0 : tree->nbentry; }

void zu_winbox_gettreeselect(zu_twinboxtreeselect *tree, int numselect, int32_t *index, char *text, int32_t *level)
{
    bool in = tree != nullptr && numselect >= 0 && numselect < tree->nbentry;
    if (index != nullptr) *index = in ? tree->ptrentry[numselect].id : 0;
    if (level != nullptr) *level = in ? tree->ptrentry[numselect].depth : 0;
    if (text != nullptr) zu_str_copy(text, in ? tree->ptrentry[numselect].text : "");
}

void zu_winbox_closetreeselect(zu_twinboxtreeselect *tree)
{
    if (!zu_winbox_isinstalled() || tree == nullptr) return;
    free(tree->ptrentry);
    free(tree);
}
