// Velkoran Zu graph editor: the graph record.
#include "zu_grapheditor.h"

#include "zu_mem.h"

void zu_grapheditor_free(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return;
    if (graph->parentclass != 0 && graph->deleteparentclass != 0)
        zu_ptr<void(void *)>(graph->deleteparentclass)(zu_ptr<void>(graph->parentclass));
    zu_mem_dealloc(graph);
}

zu_tgrapheditor *zu_grapheditor_copy(zu_tgrapheditor *graph)
{
    if (graph == nullptr) return nullptr;
    zu_tgrapheditor *copy = static_cast<zu_tgrapheditor *>(zu_mem_copyalloc(graph, (int)sizeof(zu_tgrapheditor)));
    copy->parentclass = 0;
    copy->deleteparentclass = 0;
    return copy;
}
