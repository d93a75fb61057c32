// Velkoran Zu octrees: script bindings. Operations on an octree report a
// null octree and do nothing, save and savechunck excepted. A callback a
// script hands in must be an entry of the native callback registry: the
// binding puts the callback's arguments into the parameter slots and runs
// the entry; any other value is reported and nothing is called.
#include "zu_octree.h"

#include "zu_plugin.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char octreefile[] = "sources/zu_octree";

#define ZU_OCTREE_BINDCHECKED(c, operation) ZU_WEX_BINDCHECKED(c, operation, 0, octreefile)

bool missing(const void *handle, int line)
{
    if (handle != nullptr) return false;
    zu_wextools_error(octreefile, line);
    return true;
}

// A registry entry, or a report of what is none.
bool isentry(tplugincallback *entry, int line)
{
    if (entry != nullptr && ptr_tplugin.callback != nullptr && zu_plugin_callbackgetindex(entry) >= 0) return true;
    zu_wextools_error(octreefile, line);
    return false;
}

// What the native callbacks of a script's call are handed as their user
// pointer: the entry to run and the script's own user pointer.
struct tscriptcallback {
    tplugincallback *entry;
    void *user;
};

// Insert callback: slots 0 to 2 the centre, 3 to 5 the half size
// addresses, 6 the radius address, 7 the item number's address, 8 the
// user pointer, 9 the mode; run for a pointer.
void *insertslots(float cx, float cy, float cz, float *sx, float *sy, float *sz, float *radius, int *id, void *user,
                  int mode)
{
    tscriptcallback *s = static_cast<tscriptcallback *>(user);
    zu_plugin_callbacksetfloatparameter(0, cx);
    zu_plugin_callbacksetfloatparameter(1, cy);
    zu_plugin_callbacksetfloatparameter(2, cz);
    zu_plugin_callbacksetvoidparameter(3, sx);
    zu_plugin_callbacksetvoidparameter(4, sy);
    zu_plugin_callbacksetvoidparameter(5, sz);
    zu_plugin_callbacksetvoidparameter(6, radius);
    zu_plugin_callbacksetvoidparameter(7, id);
    zu_plugin_callbacksetvoidparameter(8, s->user);
    zu_plugin_callbacksetintparameter(9, mode);
    return zu_plugin_callbackrunvoidfunction(s->entry);
}

// Visitor: slots 0 to 2 the centre, 3 to 5 the half sizes, 6 the radius,
// 7 the item (null for a node), 8 the user pointer; run for an int.
int visitslots(float cx, float cy, float cz, float sx, float sy, float sz, float radius, void *item, void *user)
{
    tscriptcallback *s = static_cast<tscriptcallback *>(user);
    float values[7] = {cx, cy, cz, sx, sy, sz, radius};
    for (int i = 0; i < 7; i++)
        zu_plugin_callbacksetfloatparameter(i, values[i]);
    zu_plugin_callbacksetvoidparameter(7, item);
    zu_plugin_callbacksetvoidparameter(8, s->user);
    return zu_plugin_callbackrunintfunction(s->entry);
}

// Pointer callback: slot 0 the item number, 1 the user pointer; run for a
// pointer.
void *pointerslots(int number, void *user)
{
    tscriptcallback *s = static_cast<tscriptcallback *>(user);
    zu_plugin_callbacksetintparameter(0, number);
    zu_plugin_callbacksetvoidparameter(1, s->user);
    return zu_plugin_callbackrunvoidfunction(s->entry);
}

zu_toctree *newscript(float cx, float cy, float cz, float sx, float sy, float sz, float minsize,
                      tplugincallback *insert, void *user)
{
    if (!isentry(insert, __LINE__)) return nullptr;
    tscriptcallback s = {insert, user};
    return zu_octree_new(cx, cy, cz, sx, sy, sz, minsize, insertslots, &s);
}

int updatepointerscript(zu_toctree *octree, tplugincallback *pointer, void *user)
{
    if (missing(octree, __LINE__) || !isentry(pointer, __LINE__)) return 0;
    tscriptcallback s = {pointer, user};
    zu_octree_updatepointer(octree, pointerslots, &s);
    return 0;
}

int testscript(zu_toctree *octree, tplugincallback *visitor, void *user)
{
    if (missing(octree, __LINE__) || !isentry(visitor, __LINE__)) return 0;
    tscriptcallback s = {visitor, user};
    return zu_octree_test(octree, visitslots, &s);
}

// Out-arguments start as the script's variables held them and are written
// back, so a bad node index hands back what they held.
int nodegetposscript(zu_toctree *octree, int node, float x, float y, float z)
{
    if (missing(octree, __LINE__)) return 0;
    zu_octree_nodegetpos(octree, node, &x, &y, &z);
    zu_wex_setargumentfloat(2, x);
    zu_wex_setargumentfloat(3, y);
    zu_wex_setargumentfloat(4, z);
    return 0;
}

int nodegetsizescript(zu_toctree *octree, int node, float x, float y, float z)
{
    if (missing(octree, __LINE__)) return 0;
    zu_octree_nodegetsize(octree, node, &x, &y, &z);
    zu_wex_setargumentfloat(2, x);
    zu_wex_setargumentfloat(3, y);
    zu_wex_setargumentfloat(4, z);
    return 0;
}

float nodegetspherescript(zu_toctree *octree, int node)
{
    if (missing(octree, __LINE__)) return 0.0f;
    return zu_octree_nodegetsphere(octree, node);
}

int getexcludescript(zu_toctree *octree, int index, int number, void *pointer)
{
    if (missing(octree, __LINE__)) return 0;
    zu_octree_getexclude(octree, index, &number, &pointer);
    zu_wex_setargumentint(2, number);
    zu_wex_setargumentvoid(3, pointer);
    return 0;
}

int nodegetincludescript(zu_toctree *octree, int node, int index, int number, void *pointer)
{
    if (missing(octree, __LINE__)) return 0;
    zu_octree_nodegetinclude(octree, node, index, &number, &pointer);
    zu_wex_setargumentint(3, number);
    zu_wex_setargumentvoid(4, pointer);
    return 0;
}

} // namespace

int zu_octree_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_OCTREE_BINDCHECKED(c, zu_octree_ginstall);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_getparentclass);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_setparentclass);
    zu_wex_registerwrap<newscript>(c, "zu_octree_new");
    ZU_WEX_BIND(c, zu_octree_load);
    ZU_WEX_BIND(c, zu_octree_loadchunck);
    ZU_WEX_BIND(c, zu_octree_save);
    ZU_WEX_BIND(c, zu_octree_savechunck);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_free);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_deleteall);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_optimize);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_copy);
    zu_wex_registerwrap<updatepointerscript>(c, "zu_octree_updatepointer");
    zu_wex_registerwrap<testscript>(c, "zu_octree_test");
    ZU_OCTREE_BINDCHECKED(c, zu_octree_getnblevel);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_getnbnode);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_nodegetlevel);
    zu_wex_registerwrap<nodegetposscript>(c, "zu_octree_nodegetpos");
    zu_wex_registerwrap<nodegetsizescript>(c, "zu_octree_nodegetsize");
    zu_wex_registerwrap<nodegetspherescript>(c, "zu_octree_nodegetsphere");
    ZU_OCTREE_BINDCHECKED(c, zu_octree_getnbexclude);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_insertexclude);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_deleteexclude);
    zu_wex_registerwrap<getexcludescript>(c, "zu_octree_getexclude");
    ZU_OCTREE_BINDCHECKED(c, zu_octree_setexclude);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_nodegetnbinclude);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_nodeinsertinclude);
    ZU_OCTREE_BINDCHECKED(c, zu_octree_nodedeleteinclude);
    zu_wex_registerwrap<nodegetincludescript>(c, "zu_octree_nodegetinclude");
    ZU_OCTREE_BINDCHECKED(c, zu_octree_nodesetinclude);
    return 0;
}
