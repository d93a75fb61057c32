// Velkoran Zu hardware geometry batches: script bindings. Every operation
// on batches, a mesh, a face list or a vertex (and building from a scene)
// reports a null first argument and answers 0 or null; the vertex getters
// of position, colour and coordinates write into the script's float
// arguments.
#include "zu_geom.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char geomfile[] = "sources/zu_geom";

} // namespace

// Makes the batch functions callable from scripts by binding them one by one to the given class. A
// function added to the header stays out of scripts' reach until it gets a line here.
int zu_geom_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // The plain form serves the functions whose first argument is not a geometry record or a
    // scene: this installer, and the two loaders, which start from a path or a file handle.
    ZU_WEX_BIND(c, zu_geom_ginstall);
    // The checked form also takes the script name as text and the module name used in reports. The
    // text is separate from the function, so renaming the function doesn't change what scripts
    // call, and both have to be kept in step by hand.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_getparentclass", zu_geom_getparentclass, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_setparentclass", zu_geom_setparentclass, geomfile);
    // The record checked here is the scene, as no batches exist yet.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_new", zu_geom_new, geomfile);
    ZU_WEX_BIND(c, zu_geom_load);
    ZU_WEX_BIND(c, zu_geom_loadchunck);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_save", zu_geom_save, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_savechunck", zu_geom_savechunck, geomfile);
    // Meshes, lists and vertices given to a script are addresses inside the batches, so this call
    // ends all of them together.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_free", zu_geom_free, geomfile);
    // Ends the vertex addresses a script holds, while its mesh and list addresses stay good.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_freevertex", zu_geom_freevertex, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshfreevertex", zu_geom_meshfreevertex, geomfile);
    // Scripts call this after a load; until then the object and material getters answer null.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_updatescn3d", zu_geom_updatescn3d, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_getscn3d", zu_geom_getscn3d, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_getnbmesh", zu_geom_getnbmesh, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_getindexedmesh", zu_geom_getindexedmesh, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshgetnumobj3d", zu_geom_meshgetnumobj3d, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshgetobj3d", zu_geom_meshgetobj3d, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshgetnbface", zu_geom_meshgetnbface, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshgetnbtriangle", zu_geom_meshgetnbtriangle, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshgetnbfacelist", zu_geom_meshgetnbfacelist, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_meshgetindexedfacelist", zu_geom_meshgetindexedfacelist, geomfile);
    // A script can't wait for null to end its loop, because the step past the last list still
    // gives an address. It has to count with zu_geom_meshgetnbfacelist.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_getnextfacelist", zu_geom_getnextfacelist, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetrender", zu_geom_facelistgetrender, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetnummaterial3d", zu_geom_facelistgetnummaterial3d, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetmaterial3d", zu_geom_facelistgetmaterial3d, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetalpha", zu_geom_facelistgetalpha, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetnbtriangle", zu_geom_facelistgetnbtriangle, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetnbfan", zu_geom_facelistgetnbfan, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetnbstrip", zu_geom_facelistgetnbstrip, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetindexedtriangle", zu_geom_facelistgetindexedtriangle, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetindexedfan", zu_geom_facelistgetindexedfan, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetindexedstrip", zu_geom_facelistgetindexedstrip, geomfile);
    // A script walks the triangles by starting at index 0 and adding each answer until it reaches
    // zu_geom_facelistgetnbtriangle. Fans and strips are walked alike with their own pair of
    // functions.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgettriangleprimitivecount", zu_geom_facelistgettriangleprimitivecount,
                         geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetfanprimitivecount", zu_geom_facelistgetfanprimitivecount, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetstripprimitivecount", zu_geom_facelistgetstripprimitivecount, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgettriangleid", zu_geom_facelistgettriangleid, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistsettriangleid", zu_geom_facelistsettriangleid, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetfanid", zu_geom_facelistgetfanid, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistsetfanid", zu_geom_facelistsetfanid, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetstripid", zu_geom_facelistgetstripid, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistsetstripid", zu_geom_facelistsetstripid, geomfile);
    // The pointers belong to the back end; the batches only carry them, and scripts receive them
    // as plain addresses.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgettrianglepointer", zu_geom_facelistgettrianglepointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistsettrianglepointer", zu_geom_facelistsettrianglepointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetfanpointer", zu_geom_facelistgetfanpointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistsetfanpointer", zu_geom_facelistsetfanpointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistgetstrippointer", zu_geom_facelistgetstrippointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistsetstrippointer", zu_geom_facelistsetstrippointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_facelistshader", zu_geom_facelistshader, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetflag", zu_geom_vertexgetflag, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetfaceindex", zu_geom_vertexgetfaceindex, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetpointfaceindex", zu_geom_vertexgetpointfaceindex, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetpointindex", zu_geom_vertexgetpointindex, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetchannel", zu_geom_vertexgetchannel, geomfile);
    // This getter and the next two return nothing and write through the arguments after the
    // vertex.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetpos", zu_geom_vertexgetpos, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetcolor", zu_geom_vertexgetcolor, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetcoordmap", zu_geom_vertexgetcoordmap, geomfile);
    // In the pointer getters the first argument is the mesh, so that is the one the binding
    // checks. A null vertex is turned away by the function itself, which answers null. The
    // transformed point getter and the validity check are not bound.
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetpospointer", zu_geom_vertexgetpospointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetfacecolorpointer", zu_geom_vertexgetfacecolorpointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetcolorpointer", zu_geom_vertexgetcolorpointer, geomfile);
    ZU_WEX_BINDCHECKEDAS(c, "zu_geom_vertexgetcoordmappointer", zu_geom_vertexgetcoordmappointer, geomfile);
    // The result is fixed; it says nothing about single bindings.
    return 0;
}
