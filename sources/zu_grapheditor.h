// Velkoran Zu graph editor. So far: the graph record as option fields carry
// it, and its release and copy.
#pragma once

#include "zu_types.h"

struct zu_tgrapheditor {
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
};

void zu_grapheditor_free(zu_tgrapheditor *graph);
zu_tgrapheditor *zu_grapheditor_copy(zu_tgrapheditor *graph);
