// Velkoran Zu path-finding graphs.
#include "zu_pathfind.h"

// ---- Graph, nodes, links and file ----

void zu_pathfind_free(zu_tpathfind *graph) { (void)graph; }
char *zu_pathfind_getname(zu_tpathfind *graph)
{
    (void)graph;
    return nullptr;
}
int zu_pathfind_getnbnode(zu_tpathfind *graph)
{
    (void)graph;
    return 0;
}
zu_tpathfind *zu_pathfind_loadchunck(int file, int limit, int offset)
{
    (void)file, (void)limit, (void)offset;
    return nullptr;
}
int zu_pathfind_savechunck(zu_tpathfind *graph, int file)
{
    (void)graph, (void)file;
    return 0;
}

// ---- Way table and node search ----
