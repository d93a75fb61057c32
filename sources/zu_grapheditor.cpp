// Velkoran Zu graph editor: the graph record.
#include "zu_grapheditor.h"

#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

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

// The graph's nodes, links and events join the chunk with the graph model;
// so far a graph is its version alone.
int zu_grapheditor_savechunck(zu_tgrapheditor *graph, int file)
{
    zu_filechunck_openwrite(file, "GRPH");
    if (graph != nullptr) {
        zu_filechunck_openwrite(file, "VERS");
        zu_filechunck_writeint32(file, zu_velkoran_getversion());
        zu_filechunck_close(file);
    }
    return zu_filechunck_close(file);
}

zu_tgrapheditor *zu_grapheditor_loadchunck(int file, int limit, int offset)
{
    if (zu_filechunck_openread(file, limit, "GRPH", offset) < 0) {
        zu_winbox_printcolorconsol("zu_grapheditor_loadchunck() error: [GRPH] not found!", 0x8000);
        return nullptr;
    }
    zu_tgrapheditor *graph = nullptr;
    if (zu_filechunck_openread(file, limit, "VERS", 0) >= 0) {
        zu_filechunck_close(file);
        graph = static_cast<zu_tgrapheditor *>(zu_mem_clearalloc((int)sizeof(zu_tgrapheditor)));
    }
    zu_filechunck_close(file);
    return graph;
}
