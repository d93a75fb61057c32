// Velkoran Zu graphs: script bindings. A null graph, node, link, reference
// or event is reported and the operation not run, except where a null
// means something: new, load, loadchunck and editorload take no handle,
// launch starts on a new graph, save writes an empty graph chunk and
// nodeisparent answers 0. Operations on a graph and one of its elements
// report each missing handle.
#include "zu_grapheditor.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Registers the graph operations with one script class, a binding line for each, grouped as files,
// references, nodes and links, pictures and events. Four macros feed ZU_WEX_BINDCHECKEDAS and
// differ just in the handle options they pass, so choosing the macro decides how a null argument
// is met. The script name is the function's own identifier turned into a string by the # operator,
// so renaming a function here also renames it for scripts. The single constant is the source path
// handed to each binding.
constexpr char graphfile[] = __FILE__;

} // namespace

// One handle, the first argument.
#define ZU_GRAPH_BIND(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, graphfile)
// The graph and an element, each reported.
#define ZU_GRAPH_BINDPAIR(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, graphfile, .handles = 0b11, .each = true)
// No handle checked.
#define ZU_GRAPH_BINDFREE(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, graphfile, .handles = 0)
// A picture index, -1 for a missing handle.
#define ZU_GRAPH_BINDPICTURE(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, graphfile, .fail = -1)

// Binds in one pass and answers 0 in every case, since no binding's result is collected. All the
// lines share the one class pointer, so the operations land in the same script class.
int zu_grapheditor_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // Lifecycle and files.
    ZU_GRAPH_BIND(c, zu_grapheditor_ginstall);
    ZU_GRAPH_BIND(c, zu_grapheditor_getparentclass);
    ZU_GRAPH_BIND(c, zu_grapheditor_setparentclass);
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_new);
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_load);
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_loadchunck);
    // Left unchecked while savechunck below is checked: a null graph gets through to save, which
    // has a meaning for it, but is stopped and reported at savechunck.
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_save);
    ZU_GRAPH_BIND(c, zu_grapheditor_savechunck);
    ZU_GRAPH_BIND(c, zu_grapheditor_free);
    ZU_GRAPH_BIND(c, zu_grapheditor_copy);
    ZU_GRAPH_BIND(c, zu_grapheditor_getname);
    ZU_GRAPH_BIND(c, zu_grapheditor_setname);
    ZU_GRAPH_BIND(c, zu_grapheditor_istinynode);
    ZU_GRAPH_BIND(c, zu_grapheditor_settinynode);
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_launch);
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_editorload);
    // Loading into the editor needs no graph, but both ways of saving from it do, so these two go
    // back to the checked macro.
    ZU_GRAPH_BIND(c, zu_grapheditor_editorsave);
    ZU_GRAPH_BIND(c, zu_grapheditor_editorsaveas);
    ZU_GRAPH_BIND(c, zu_grapheditor_getbackgroundcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_setbackgroundcolor);
    // Asks for -1 as the answer to a missing handle, because 0 would read as an index. Only this
    // getter and the event one use that option; the reference and node picture getters keep the
    // macro's default answer.
    ZU_GRAPH_BINDPICTURE(c, zu_grapheditor_getbackgroundbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_setbackgroundbitmap);
    // References.
    ZU_GRAPH_BIND(c, zu_grapheditor_insertref);
    ZU_GRAPH_BIND(c, zu_grapheditor_deleteref);
    ZU_GRAPH_BIND(c, zu_grapheditor_freeref);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnbref);
    ZU_GRAPH_BIND(c, zu_grapheditor_getindexedref);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnamedref);
    // The mask 0b11 sets bits 0 and 1, one for the graph and one for the reference. With .each on,
    // a call with both null gives two reports, not one.
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_getrefindex);
    ZU_GRAPH_BIND(c, zu_grapheditor_refgettype);
    ZU_GRAPH_BIND(c, zu_grapheditor_refsettype);
    ZU_GRAPH_BIND(c, zu_grapheditor_refgetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_refsetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_refgetbitmap);
    // Needs two handles where the neighbouring setters need one, so a plain ZU_GRAPH_BIND here
    // would let a null second handle through to the operation.
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_refsetbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_refgetfield);
    ZU_GRAPH_BIND(c, zu_grapheditor_refsetfield);
    // Nodes and their links.
    ZU_GRAPH_BIND(c, zu_grapheditor_insertnode);
    ZU_GRAPH_BIND(c, zu_grapheditor_deletenode);
    ZU_GRAPH_BIND(c, zu_grapheditor_freenode);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnbnode);
    ZU_GRAPH_BIND(c, zu_grapheditor_getindexednode);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnamednode);
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_getnodeindex);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetname);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodesetname);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegettype);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodesettype);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetpos);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodesetpos);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodesetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetbitmap);
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_nodesetbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetfield);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodesetfield);
    // Inserting and finding the index of a link check two handles; deleting or freeing one goes by
    // the first argument alone.
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_nodeinsertlink);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodedeletelink);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodefreelink);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetnblink);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetindexedlink);
    ZU_GRAPH_BIND(c, zu_grapheditor_nodegetnamedlink);
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_nodegetlinkindex);
    // Must stay unchecked: with ZU_GRAPH_BIND a null would be reported and the call stopped, where
    // scripts now get a quiet 0.
    ZU_GRAPH_BINDFREE(c, zu_grapheditor_nodeisparent);
    ZU_GRAPH_BIND(c, zu_grapheditor_linkgetname);
    ZU_GRAPH_BIND(c, zu_grapheditor_linksetname);
    ZU_GRAPH_BIND(c, zu_grapheditor_linkgettype);
    ZU_GRAPH_BIND(c, zu_grapheditor_linksettype);
    ZU_GRAPH_BIND(c, zu_grapheditor_linkgetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_linksetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_linkgetfield);
    ZU_GRAPH_BIND(c, zu_grapheditor_linksetfield);
    ZU_GRAPH_BIND(c, zu_grapheditor_linkgettargetnode);
    // The plain macro covers the first argument only; later arguments are not covered by the
    // handle check and are left to the operation.
    ZU_GRAPH_BIND(c, zu_grapheditor_linksettargetnode);
    // Pictures.
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_insertbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_deletebitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_freebitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnbbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_getindexedbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnamedbitmap);
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_getbitmapindex);
    // Events.
    ZU_GRAPH_BIND(c, zu_grapheditor_insertevent);
    ZU_GRAPH_BIND(c, zu_grapheditor_deleteevent);
    ZU_GRAPH_BIND(c, zu_grapheditor_freeevent);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnbevent);
    ZU_GRAPH_BIND(c, zu_grapheditor_getindexedevent);
    ZU_GRAPH_BIND(c, zu_grapheditor_getnamedevent);
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_geteventindex);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventgetname);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventsetname);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventgetpos);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventsetpos);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventgetsize);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventsetsize);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventgetcolor);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventsetcolor);
    // Same -1 rule as the background picture, so a script can use one test for both.
    ZU_GRAPH_BINDPICTURE(c, zu_grapheditor_eventgetbitmap);
    // Like the reference and node picture setters, this one reports each of its two handles.
    ZU_GRAPH_BINDPAIR(c, zu_grapheditor_eventsetbitmap);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventgetfield);
    ZU_GRAPH_BIND(c, zu_grapheditor_eventsetfield);
    return 0;
}
