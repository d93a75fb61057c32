// Velkoran Zu graph editor. So far: the graph record as option fields carry
// it, its release and copy, and its GRPH chunk.
#pragma once

#include "zu_types.h"

struct zu_tgrapheditor {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
};

void zu_grapheditor_free(zu_tgrapheditor *graph);
zu_tgrapheditor *zu_grapheditor_copy(zu_tgrapheditor *graph);
// A null graph is an empty GRPH chunk; reading one gives null.
int zu_grapheditor_savechunck(zu_tgrapheditor *graph, int file);
zu_tgrapheditor *zu_grapheditor_loadchunck(int file, int limit, int offset);
