// Velkoran Zu graphs: the full-screen graph editor.
#include "zu_grapheditor.h"

zu_tgrapheditor *zu_grapheditor_launch(zu_tgrapheditor *graph)
{
    return graph != nullptr ? graph : zu_grapheditor_new();
}
