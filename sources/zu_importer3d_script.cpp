// Velkoran Zu scene import: script bindings. Every operation but new
// reports a null record and does nothing.
#include "zu_importer3d.h"

#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char importer3dfile[] = "sources/zu_importer3d";

// For operations whose own function can be bound directly, with no wrapper in between. An
// operation that works on an existing record belongs here or with the wrapper form below, not with
// the plain ZU_WEX_BIND, which is given no module name to report with.
#define ZU_IMPORTER3D_BIND(c, operation) ZU_WEX_BINDCHECKED(c, operation, 0, importer3dfile)
// #operation turns the argument into text, so a script keeps calling
// "zu_importer3d_objinsertchannel" while the call lands in the wrapper objinsertchannel. The
// wrapper must therefore take the same arguments in the same order as the script passes them.
#define ZU_IMPORTER3D_BINDAS(c, operation, wrapper)                                                                    \
    ZU_WEX_BINDCHECKEDAS(c, #operation, wrapper, importer3dfile, .handles = 1)

// The render text is cut by the operation: the script's string is read
// into a buffer of its own.
void objinsertchannel(zu_timporter3d *im, const char *mapname, const char *render, int alpha, int red, int green,
                      int blue)
{
    // The copy lives on the stack and is gone when the wrapper returns, so the operation may
    // change it during the call but must not keep a pointer to it. Only render needs this; mapname
    // goes through as it came.
    tstr text;
    zu_str_copy(text, render);
    zu_importer3d_objinsertchannel(im, mapname, text, alpha, red, green, blue);
}

// The render copy works as in objinsertchannel, but the argument order differs: here the three u,v
// pairs and the colour come first and the two strings last, while the object form has the strings
// before the colour.
void faceinsertchannel(zu_timporter3d *im, float u0, float v0, float u1, float v1, float u2, float v2, int alpha,
                       int red, int green, int blue, const char *mapname, const char *render)
{
    tstr text;
    zu_str_copy(text, render);
    zu_importer3d_faceinsertchannel(im, u0, v0, u1, v1, u2, v2, alpha, red, green, blue, mapname, text);
}

} // namespace

// Gives the script engine c one binding for each operation. Adding an operation to the module
// takes one more line here, and changing a bound function's parameters also changes what scripts
// must pass.
int zu_importer3d_ginstall(zu_twex *c)
{
    ZU_IMPORTER3D_BIND(c, zu_importer3d_ginstall);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_getparentclass);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_setparentclass);
    // The one binding made with the unchecked macro: new is what creates a record, so there is
    // none to test beforehand.
    ZU_WEX_BIND(c, zu_importer3d_new);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_free);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_convert);
    // Scripts must call this before scenesetname: the flag is read there to decide whether the
    // saved tree is loaded, and again by editfield, which returns at once while it is zero.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_usefield);
    // Hands the tree over to the record, which frees the one it held before. A script must not
    // free a tree it has inserted.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_insertfield);
    // Runs in both directions: keys already in the tree overwrite what the setters below stored,
    // and missing keys are filled from the record. A setter called after it changes the record but
    // not a key that already exists.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_updatefield);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_editfield);
    // Returns the record's own tree and not a copy, so the handle goes stale once another tree is
    // inserted, loaded or rebuilt.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_getfield);
    // Besides naming the scene, this derives the settings file name from the source's name, so
    // editfield has no place to save to until it has been given one.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetname);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesettargetfile);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesettargetworld3dfile);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetfield);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetoptimizationlevel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetwelding);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetngonify);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetoctree);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetweldingsize);
    // The three centre settings share a single "center" key in the tree. When more than one is set
    // as the key is written, xyz goes before y and y before pivot.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetxyzcenter);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetycenter);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetpivotcenter);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesettexturecompression);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetlightraytracing);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetlightradiosity);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetfastradiosity);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetscale);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetradiosityiteration);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetradiosityradius);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetradiosityattenuation);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetcameraspeed);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetquaternspeed);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetmorphspeed);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetambientlight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetreleaselight);
    // From here to the hierarchised animation setter, updatefield writes no scene key of these
    // names, so the settings tree does not show them under their own names.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetsmoothlight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetforcenormal);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetpreserveemptyobject);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetreleasefirstframe);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesetcrunch);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenesethierarchisedanimation);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_scenemergescene);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_sceneinsertcameraangle);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_sceneinsertcameratarget);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_sceneinsertcameraquatern);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialinsert);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialinsertchannel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetparent);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetcollisionid);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsethidden);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetlod);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetzlimit);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsettwosided);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialseteffectchannel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetsmoothinggroup);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetsmoothlight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetsimplelight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetsprite);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetfacemap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetcubemap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetspheremap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetforcenormal);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetenvlight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetenvmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetrefmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetabsmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetmipmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetfiltering);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetcompression);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetdynamic);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetanimblock);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetanimscroll);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetanimwave);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_materialsetanimtexture);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objinsert);
    // Bound through the wrapper above, under the operation's public name, so that the render text
    // is copied first.
    ZU_IMPORTER3D_BINDAS(c, zu_importer3d_objinsertchannel, objinsertchannel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetparent);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetcollisionid);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetempty);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsethidden);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetlod);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetzlimit);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetexplode);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsettwosided);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objseteffectchannel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetsmoothlight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetsimplelight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetsprite);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetfacemap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetcubemap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetspheremap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetforcenormal);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetenvlight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetenvmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetrefmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objsetabsmap);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objinsertanimquatern);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objinsertanimmatrix);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_objinsertanimangle);
    // The tree has branches for the scene, the materials and the objects only, so what scripts
    // insert for vertices, faces and lights is not mirrored in it.
    ZU_IMPORTER3D_BIND(c, zu_importer3d_vertexinsert);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_vertexweight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_faceinsert);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_faceinsertindexed);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_faceweight);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_facesetcolor);
    ZU_IMPORTER3D_BINDAS(c, zu_importer3d_faceinsertchannel, faceinsertchannel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_facesettwosided);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_faceseteffectchannel);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_facesetsmoothinggroup);
    ZU_IMPORTER3D_BIND(c, zu_importer3d_lightinsert);
    // The result is a constant and says nothing about how the single bindings went.
    return 0;
}
