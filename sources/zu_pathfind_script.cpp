// Velkoran Zu path-finding graphs: script bindings. Operations on a graph
// report a null graph and do nothing; save and savechunck write an empty
// PATH chunk for one. Tessellation also reports a null world.
#include "zu_pathfind.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char pathfindfile[] = "sources/zu_pathfind";

// The # operator turns the operation's own spelling into the name used in reports. Trailing
// arguments such as .fail = -1 pass through unchanged.
#define ZU_PATHFIND_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, pathfindfile, __VA_ARGS__)

} // namespace

int zu_pathfind_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_pathfind_ginstall);
    ZU_WEX_BIND(c, zu_pathfind_new);
    ZU_PATHFIND_BIND(c, zu_pathfind_free);
    ZU_PATHFIND_BIND(c, zu_pathfind_copy);
    ZU_WEX_BIND(c, zu_pathfind_load);
    ZU_WEX_BIND(c, zu_pathfind_loadchunck);
    // Bound without the null check, since a null graph must still reach the function for the empty
    // chunk to be written.
    ZU_WEX_BIND(c, zu_pathfind_save);
    ZU_WEX_BIND(c, zu_pathfind_savechunck);
    ZU_PATHFIND_BIND(c, zu_pathfind_getparentclass);
    ZU_PATHFIND_BIND(c, zu_pathfind_setparentclass);
    ZU_PATHFIND_BIND(c, zu_pathfind_getname);
    ZU_PATHFIND_BIND(c, zu_pathfind_setname);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnbnode);
    ZU_PATHFIND_BIND(c, zu_pathfind_insertnode);
    ZU_PATHFIND_BIND(c, zu_pathfind_deletenode);
    // Nodes are numbered from 0, so a null graph has to answer -1; 0 would read as the first node.
    ZU_PATHFIND_BIND(c, zu_pathfind_getnamednode, .fail = -1);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodename);
    ZU_PATHFIND_BIND(c, zu_pathfind_setnodename);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodeid);
    ZU_PATHFIND_BIND(c, zu_pathfind_setnodeid);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodepos);
    ZU_PATHFIND_BIND(c, zu_pathfind_setnodepos);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnoderadius);
    ZU_PATHFIND_BIND(c, zu_pathfind_setnoderadius);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodesector);
    ZU_PATHFIND_BIND(c, zu_pathfind_setnodesector);
    ZU_PATHFIND_BIND(c, zu_pathfind_linknode);
    ZU_PATHFIND_BIND(c, zu_pathfind_unlinknode);
    ZU_PATHFIND_BIND(c, zu_pathfind_unlinkall);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodenblink);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodelink);
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodelinkradius);
    ZU_PATHFIND_BIND(c, zu_pathfind_autolink);
    // Two bits are set because both the graph and the world are checked.
    ZU_PATHFIND_BIND(c, zu_pathfind_tessellate, .handles = 0b11);
    ZU_PATHFIND_BIND(c, zu_pathfind_cleanup);
    ZU_PATHFIND_BIND(c, zu_pathfind_move);
    ZU_PATHFIND_BIND(c, zu_pathfind_recaletofloor);
    ZU_PATHFIND_BIND(c, zu_pathfind_buildway);
    // Frees the node octree along with the way tables, and clears the flag that
    // zu_pathfind_getwaypresent reads.
    ZU_PATHFIND_BIND(c, zu_pathfind_deleteway);
    ZU_PATHFIND_BIND(c, zu_pathfind_getwaypresent);
    // Gives one hop, so a caller follows a route by asking again from the node returned; -1 also
    // means no way is stored.
    ZU_PATHFIND_BIND(c, zu_pathfind_getnodeway, .fail = -1);
    ZU_PATHFIND_BIND(c, zu_pathfind_findnode3d, .fail = -1);
    // Height differences count double in the choice: a node 3 straight above measures 36 and loses
    // to a level one 5 away at 25. The distance handed back is still the true one.
    ZU_PATHFIND_BIND(c, zu_pathfind_findnode2d, .fail = -1);
    return 0;
}
