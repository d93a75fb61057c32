// Velkoran Zu window toolkit: the outline dialog over a tree list.
#include "zu_winbox.h"

#include "zu_str.h"

#include <cstdlib>

// Until the outline is shown in the editor, a queued position answers.
int zu_winbox_treeselect(zu_twinboxtreeselect *tree, const char *, int32_t *index, char *result, int, int)
{
    tstr answer;
    if (tree == nullptr || !zu_winbox_takeanswer(answer, (int)sizeof answer) || answer[0] == 0) return -1;
    char *end = nullptr;
    long v = strtol(answer, &end, 10);
    if (*end != 0 || v < 0 || v >= tree->nbentry) return -1;
    zu_winbox_gettreeselect(tree, (int)v, index, result, nullptr);
    return (int)v;
}
