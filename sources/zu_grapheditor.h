// Velkoran Zu graphs: named nodes on a plane joined by directed, named
// links, typed by references (type definitions), with pictures, a
// background and named rectangular events. Every reference, node, link and
// event carries its own field of typed keys. Graphs are stored as GRPH
// chunks, alone in "grp" files and inside field chunks, and are edited
// full screen by the graph editor.
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_tfield;
struct zu_tbitmap;
struct zu_txarray;

// Colours are alpha, red, green, blue. Picture indices name a picture of
// the graph's list, or -1 for none.
struct zu_tgrapheditorref {
    tstr type;
    int32_t color[4];
    int32_t bitmap;
    zu_p32<zu_tfield> field;
};

struct zu_tgrapheditorlink {
    tstr name;
    tstr type;
    int32_t color[4];
    zu_p32<zu_tfield> field;
    int32_t target; // index of the target node
};

struct zu_tgrapheditornode {
    tstr name;
    tstr type;
    int32_t posx, posy; // top-left corner of the node's box
    int32_t color[4];
    int32_t bitmap;
    zu_p32<zu_tfield> field;
    int32_t nblink;
    zu_p32<zu_tgrapheditorlink> link;
};

struct zu_tgrapheditorevent {
    tstr name;
    int32_t posx, posy, sizex, sizey;
    int32_t color[4];
    int32_t bitmap;
    zu_p32<zu_tfield> field;
};

#define ZU_GRAPHEDITOR_TINYNODE 1

struct zu_tgrapheditor {
    tstr name;
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass
    int32_t flags;
    int32_t backgroundcolor[4];
    int32_t backgroundbitmap;
    int32_t nbref;
    zu_p32<zu_tgrapheditorref> ref;
    int32_t nbnode;
    zu_p32<zu_tgrapheditornode> node;
    int32_t nbbitmap;
    zu_p32<zu_p32<zu_tbitmap>> bitmap;
    zu_p32<zu_txarray> event; // of zu_tgrapheditorevent; never null
};

// The module's one record: the file the editor last loaded or saved.
struct tglobalgrapheditor {
    tstr filename;
};
extern tglobalgrapheditor ptr_tglobalgrapheditor;

int zu_grapheditor_ginstall(zu_twex *wexclass);

// Lifecycle.
zu_tgrapheditor *zu_grapheditor_new(void);
void zu_grapheditor_free(zu_tgrapheditor *graph);
zu_tgrapheditor *zu_grapheditor_copy(zu_tgrapheditor *graph);
void *zu_grapheditor_getparentclass(zu_tgrapheditor *graph);
void zu_grapheditor_setparentclass(zu_tgrapheditor *graph, void *parentclass, zu_tdeleteparentclass deleteparentclass);

// Graph attributes.
char *zu_grapheditor_getname(zu_tgrapheditor *graph);
void zu_grapheditor_setname(zu_tgrapheditor *graph, const char *name);
int zu_grapheditor_istinynode(zu_tgrapheditor *graph);
void zu_grapheditor_settinynode(zu_tgrapheditor *graph, int flag);
int zu_grapheditor_getglobalnodesizex(zu_tgrapheditor *graph);
int zu_grapheditor_getglobalnodesizey(zu_tgrapheditor *graph);
void zu_grapheditor_getbackgroundcolor(zu_tgrapheditor *graph, int32_t *alpha, int32_t *red, int32_t *green,
                                       int32_t *blue);
void zu_grapheditor_setbackgroundcolor(zu_tgrapheditor *graph, int alpha, int red, int green, int blue);
int zu_grapheditor_getbackgroundbitmap(zu_tgrapheditor *graph);
void zu_grapheditor_setbackgroundbitmap(zu_tgrapheditor *graph, int bitmap);
// Every node and link whose type names a reference takes its look and key
// layout.
void zu_grapheditor_updatereference(zu_tgrapheditor *graph);

// Lists. Index-of gives 0 both for the first element and for a handle not
// in the list; by-name takes the first case-insensitive match; handles are
// valid until the next insertion or deletion in their list.
void zu_grapheditor_insertref(zu_tgrapheditor *graph);
void zu_grapheditor_deleteref(zu_tgrapheditor *graph, int numref);
void zu_grapheditor_freeref(zu_tgrapheditor *graph);
int zu_grapheditor_getnbref(zu_tgrapheditor *graph);
zu_tgrapheditorref *zu_grapheditor_getindexedref(zu_tgrapheditor *graph, int numref);
zu_tgrapheditorref *zu_grapheditor_getnamedref(zu_tgrapheditor *graph, const char *refname);
int zu_grapheditor_getrefindex(zu_tgrapheditor *graph, zu_tgrapheditorref *ref);

void zu_grapheditor_insertnode(zu_tgrapheditor *graph);
void zu_grapheditor_deletenode(zu_tgrapheditor *graph, int numnode);
void zu_grapheditor_freenode(zu_tgrapheditor *graph);
int zu_grapheditor_getnbnode(zu_tgrapheditor *graph);
zu_tgrapheditornode *zu_grapheditor_getindexednode(zu_tgrapheditor *graph, int numnode);
zu_tgrapheditornode *zu_grapheditor_getnamednode(zu_tgrapheditor *graph, const char *nodename);
int zu_grapheditor_getnodeindex(zu_tgrapheditor *graph, zu_tgrapheditornode *node);

void zu_grapheditor_nodeinsertlink(zu_tgrapheditor *graph, zu_tgrapheditornode *node, int nodetarget);
void zu_grapheditor_nodedeletelink(zu_tgrapheditornode *node, int numlink);
void zu_grapheditor_nodefreelink(zu_tgrapheditornode *node);
int zu_grapheditor_nodegetnblink(zu_tgrapheditornode *node);
zu_tgrapheditorlink *zu_grapheditor_nodegetindexedlink(zu_tgrapheditornode *node, int numlink);
zu_tgrapheditorlink *zu_grapheditor_nodegetnamedlink(zu_tgrapheditornode *node, const char *linkname);
int zu_grapheditor_nodegetlinkindex(zu_tgrapheditornode *node, zu_tgrapheditorlink *link);
int zu_grapheditor_nodeisparent(zu_tgrapheditor *graph, zu_tgrapheditornode *node, zu_tgrapheditornode *child);

// A picture named like one of the list replaces it at its index.
void zu_grapheditor_insertbitmap(zu_tgrapheditor *graph, zu_tbitmap *bitmap);
void zu_grapheditor_deletebitmap(zu_tgrapheditor *graph, int numbitmap);
void zu_grapheditor_freebitmap(zu_tgrapheditor *graph);
int zu_grapheditor_getnbbitmap(zu_tgrapheditor *graph);
zu_tbitmap *zu_grapheditor_getindexedbitmap(zu_tgrapheditor *graph, int numbitmap);
zu_tbitmap *zu_grapheditor_getnamedbitmap(zu_tgrapheditor *graph, const char *bitmapname);
int zu_grapheditor_getbitmapindex(zu_tgrapheditor *graph, zu_tbitmap *bitmap);

void zu_grapheditor_insertevent(zu_tgrapheditor *graph);
void zu_grapheditor_deleteevent(zu_tgrapheditor *graph, int index);
void zu_grapheditor_freeevent(zu_tgrapheditor *graph);
int zu_grapheditor_getnbevent(zu_tgrapheditor *graph);
zu_tgrapheditorevent *zu_grapheditor_getindexedevent(zu_tgrapheditor *graph, int index);
zu_tgrapheditorevent *zu_grapheditor_getnamedevent(zu_tgrapheditor *graph, const char *name);
int zu_grapheditor_geteventindex(zu_tgrapheditor *graph, zu_tgrapheditorevent *event);

// Element accessors. The set-field operations take over the field given
// and leave the one they replace to the caller.
char *zu_grapheditor_refgettype(zu_tgrapheditorref *ref);
void zu_grapheditor_refsettype(zu_tgrapheditorref *ref, const char *type);
void zu_grapheditor_refgetcolor(zu_tgrapheditorref *ref, int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue);
void zu_grapheditor_refsetcolor(zu_tgrapheditorref *ref, int alpha, int red, int green, int blue);
int zu_grapheditor_refgetbitmap(zu_tgrapheditorref *ref);
void zu_grapheditor_refsetbitmap(zu_tgrapheditor *graph, zu_tgrapheditorref *ref, int bitmap);
zu_tfield *zu_grapheditor_refgetfield(zu_tgrapheditorref *ref);
void zu_grapheditor_refsetfield(zu_tgrapheditorref *ref, zu_tfield *field);

char *zu_grapheditor_nodegetname(zu_tgrapheditornode *node);
void zu_grapheditor_nodesetname(zu_tgrapheditornode *node, const char *name);
char *zu_grapheditor_nodegettype(zu_tgrapheditornode *node);
void zu_grapheditor_nodesettype(zu_tgrapheditornode *node, const char *type);
void zu_grapheditor_nodegetpos(zu_tgrapheditornode *node, int32_t *posx, int32_t *posy);
void zu_grapheditor_nodesetpos(zu_tgrapheditornode *node, int posx, int posy);
void zu_grapheditor_nodegetcolor(zu_tgrapheditornode *node, int32_t *alpha, int32_t *red, int32_t *green,
                                 int32_t *blue);
void zu_grapheditor_nodesetcolor(zu_tgrapheditornode *node, int alpha, int red, int green, int blue);
int zu_grapheditor_nodegetbitmap(zu_tgrapheditornode *node);
void zu_grapheditor_nodesetbitmap(zu_tgrapheditor *graph, zu_tgrapheditornode *node, int bitmap);
zu_tfield *zu_grapheditor_nodegetfield(zu_tgrapheditornode *node);
void zu_grapheditor_nodesetfield(zu_tgrapheditornode *node, zu_tfield *field);

char *zu_grapheditor_linkgetname(zu_tgrapheditorlink *link);
void zu_grapheditor_linksetname(zu_tgrapheditorlink *link, const char *name);
char *zu_grapheditor_linkgettype(zu_tgrapheditorlink *link);
void zu_grapheditor_linksettype(zu_tgrapheditorlink *link, const char *type);
void zu_grapheditor_linkgetcolor(zu_tgrapheditorlink *link, int32_t *alpha, int32_t *red, int32_t *green,
                                 int32_t *blue);
void zu_grapheditor_linksetcolor(zu_tgrapheditorlink *link, int alpha, int red, int green, int blue);
zu_tfield *zu_grapheditor_linkgetfield(zu_tgrapheditorlink *link);
void zu_grapheditor_linksetfield(zu_tgrapheditorlink *link, zu_tfield *field);
int zu_grapheditor_linkgettargetnode(zu_tgrapheditorlink *link);
// A link may only name a node of its graph: a negative target is refused;
// the graph's own checks catch a target past its nodes.
void zu_grapheditor_linksettargetnode(zu_tgrapheditorlink *link, int targetnode);

char *zu_grapheditor_eventgetname(zu_tgrapheditorevent *event);
void zu_grapheditor_eventsetname(zu_tgrapheditorevent *event, const char *name);
void zu_grapheditor_eventgetpos(zu_tgrapheditorevent *event, int32_t *posx, int32_t *posy);
void zu_grapheditor_eventsetpos(zu_tgrapheditorevent *event, int posx, int posy);
void zu_grapheditor_eventgetsize(zu_tgrapheditorevent *event, int32_t *sizex, int32_t *sizey);
void zu_grapheditor_eventsetsize(zu_tgrapheditorevent *event, int sizex, int sizey);
void zu_grapheditor_eventgetcolor(zu_tgrapheditorevent *event, int32_t *alpha, int32_t *red, int32_t *green,
                                  int32_t *blue);
void zu_grapheditor_eventsetcolor(zu_tgrapheditorevent *event, int alpha, int red, int green, int blue);
int zu_grapheditor_eventgetbitmap(zu_tgrapheditorevent *event);
void zu_grapheditor_eventsetbitmap(zu_tgrapheditor *graph, zu_tgrapheditorevent *event, int bitmap);
zu_tfield *zu_grapheditor_eventgetfield(zu_tgrapheditorevent *event);
void zu_grapheditor_eventsetfield(zu_tgrapheditorevent *event, zu_tfield *field);

// Files. A null graph is an empty GRPH chunk; reading one gives null.
// A damaged chunk gives null and a console line.
int zu_grapheditor_savechunck(zu_tgrapheditor *graph, int file);
zu_tgrapheditor *zu_grapheditor_loadchunck(int file, int limit, int offset);
zu_tgrapheditor *zu_grapheditor_load(const char *filename);
// 0 saved; -1 the old file kept, with a console line.
int zu_grapheditor_save(zu_tgrapheditor *graph, const char *filename);
// The editor's file commands, with the remembered file name.
zu_tgrapheditor *zu_grapheditor_editorload(void);
void zu_grapheditor_editorsave(zu_tgrapheditor *graph);
void zu_grapheditor_editorsaveas(zu_tgrapheditor *graph);

// The editor and its display. launch returns the graph to keep; the one
// passed in may have been freed.
zu_tgrapheditor *zu_grapheditor_launch(zu_tgrapheditor *graph);
void zu_grapheditor_display(zu_tgrapheditor *graph);

// Shared by the module's own files.
// A zeroed graph with its event list, known to the module as live.
zu_tgrapheditor *zu_grapheditor_allocate(void);
// True when target names a node of the graph.
bool zu_grapheditor_validtarget(zu_tgrapheditor *graph, int target);
// The picture at index, or null when the index names none.
zu_tbitmap *zu_grapheditor_picture(zu_tgrapheditor *graph, int index);
// The editor's property windows.
void zu_grapheditor_graphproperty(zu_tgrapheditor *graph);
void zu_grapheditor_refproperty(zu_tgrapheditor *graph, zu_tgrapheditorref *ref);
void zu_grapheditor_nodeproperty(zu_tgrapheditor *graph, zu_tgrapheditornode *node);
void zu_grapheditor_linkproperty(zu_tgrapheditor *graph, zu_tgrapheditorlink *link);
void zu_grapheditor_eventproperty(zu_tgrapheditor *graph, zu_tgrapheditorevent *event);
// Choices offered through the selection dialog: the index chosen, or -1.
int zu_grapheditor_selectbitmap(zu_tgrapheditor *graph, const char *title);
int zu_grapheditor_selectref(zu_tgrapheditor *graph);
int zu_grapheditor_selectnode(zu_tgrapheditor *graph);
int zu_grapheditor_selectlink(zu_tgrapheditornode *node);
