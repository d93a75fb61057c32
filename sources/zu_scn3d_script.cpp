// Velkoran Zu scenes: script bindings, one section and one installer per
// area. A null scene is reported as a script error with this module's file
// and the binding's line and gives 0; out-arguments are written back into
// the script's variables.
#include "zu_scn3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char scn3dfile[] = "sources/zu_scn3d";

// The scene (argument 0) is checked unless the check says otherwise.
#define ZU_SCN3D_BIND(c, operation, ...)                                                                               \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, scn3dfile __VA_OPT__(, ) __VA_ARGS__)

// Record and accessors ----------------------------------------------------------------

int installrecord(zu_twex *c)
{
    // The macro makes the script name from the operation's identifier, so renaming a function
    // renames it for scripts as well. Argument 0 is a script class here rather than a scene; the
    // null check is the same.
    ZU_SCN3D_BIND(c, zu_scn3d_ginstall);
    ZU_SCN3D_BIND(c, zu_scn3d_getparentclass);
    ZU_SCN3D_BIND(c, zu_scn3d_setparentclass);
    // Bound plainly: no null argument is reported ahead of the call.
    ZU_WEX_BIND(c, zu_scn3d_new);
    ZU_SCN3D_BIND(c, zu_scn3d_free);
    ZU_SCN3D_BIND(c, zu_scn3d_getnbobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_getindexedobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_getnbmaterial3d);
    ZU_SCN3D_BIND(c, zu_scn3d_getindexedmaterial3d);
    ZU_SCN3D_BIND(c, zu_scn3d_getname);
    ZU_SCN3D_BIND(c, zu_scn3d_setname);
    ZU_SCN3D_BIND(c, zu_scn3d_getflag);
    ZU_SCN3D_BIND(c, zu_scn3d_setflag);
    ZU_SCN3D_BIND(c, zu_scn3d_getfield);
    ZU_SCN3D_BIND(c, zu_scn3d_setfield);
    ZU_SCN3D_BIND(c, zu_scn3d_getmatrix1);
    ZU_SCN3D_BIND(c, zu_scn3d_getmatrix2);
    ZU_SCN3D_BIND(c, zu_scn3d_getcameraspeed);
    ZU_SCN3D_BIND(c, zu_scn3d_setcameraspeed);
    ZU_SCN3D_BIND(c, zu_scn3d_getquaternspeed);
    ZU_SCN3D_BIND(c, zu_scn3d_setquaternspeed);
    ZU_SCN3D_BIND(c, zu_scn3d_getmorphspeed);
    ZU_SCN3D_BIND(c, zu_scn3d_setmorphspeed);
    ZU_SCN3D_BIND(c, zu_scn3d_getcount);
    ZU_SCN3D_BIND(c, zu_scn3d_setcount);
    ZU_SCN3D_BIND(c, zu_scn3d_addcount);
    ZU_SCN3D_BIND(c, zu_scn3d_getcameracount);
    ZU_SCN3D_BIND(c, zu_scn3d_getquaterncount);
    ZU_SCN3D_BIND(c, zu_scn3d_getmorphcount);
    ZU_SCN3D_BIND(c, zu_scn3d_getcamera);
    ZU_SCN3D_BIND(c, zu_scn3d_setcamera);
    ZU_SCN3D_BIND(c, zu_scn3d_getgeom);
    ZU_SCN3D_BIND(c, zu_scn3d_setgeom);
    ZU_SCN3D_BIND(c, zu_scn3d_getstaticgeomhandle);
    ZU_SCN3D_BIND(c, zu_scn3d_setstaticgeomhandle);
    ZU_SCN3D_BIND(c, zu_scn3d_getdynamicgeomhandle);
    ZU_SCN3D_BIND(c, zu_scn3d_setdynamicgeomhandle);
    ZU_SCN3D_BIND(c, zu_scn3d_printstatus);
    // The installers all return 0, and zu_scn3d_ginstall does not look at it.
    return 0;
}

// Install and display ----------------------------------------------------------------------

int installdisplay(zu_twex *c)
{
    ZU_SCN3D_BIND(c, zu_scn3d_checkgeom);
    ZU_SCN3D_BIND(c, zu_scn3d_install);
    ZU_SCN3D_BIND(c, zu_scn3d_uninstall);
    ZU_SCN3D_BIND(c, zu_scn3d_display);
    return 0;
}

// Transforms and blending -------------------------------------------------------------------

int installtransform(zu_twex *c)
{
    ZU_SCN3D_BIND(c, zu_scn3d_updatematrix);
    ZU_SCN3D_BIND(c, zu_scn3d_transform2d);
    ZU_SCN3D_BIND(c, zu_scn3d_blend2d);
    ZU_SCN3D_BIND(c, zu_scn3d_transform3d);
    ZU_SCN3D_BIND(c, zu_scn3d_blend3d);
    ZU_SCN3D_BIND(c, zu_scn3d_displaytransform);
    return 0;
}

// Hierarchy and face octree -----------------------------------------------------------

int installhierarchy(zu_twex *c)
{
    ZU_SCN3D_BIND(c, zu_scn3d_deleteobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_insertobj3dface);
    // Without the checked binding, a null scene raises no report here and reaches the operation
    // itself. The two parent lookups below are bound the same way.
    ZU_WEX_BIND(c, zu_scn3d_purgematerial3d);
    ZU_SCN3D_BIND(c, zu_scn3d_sortobj3d);
    ZU_WEX_BIND(c, zu_scn3d_getnbparentobj3d);
    ZU_WEX_BIND(c, zu_scn3d_getindexedparentobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_getnamedobj3d);
    // The handles value is a bit mask over the arguments: 0b11 has arguments 0 and 1 checked, the
    // scene and the object.
    ZU_SCN3D_BIND(c, zu_scn3d_getobj3dindex, .handles = 0b11);
    ZU_SCN3D_BIND(c, zu_scn3d_getobj3dparent);
    ZU_SCN3D_BIND(c, zu_scn3d_getobj3dnbchild);
    ZU_SCN3D_BIND(c, zu_scn3d_getobj3dchild);
    ZU_SCN3D_BIND(c, zu_scn3d_isparentobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_linkobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_unlinkobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_unhierarchyquatern);
    // A successful copy becomes the scene's last object; zu_scn3d_explodeobj3d counts on that when
    // it takes the old object count as the copy's index.
    ZU_SCN3D_BIND(c, zu_scn3d_copyobj3d);
    ZU_SCN3D_BIND(c, zu_scn3d_insertoctree);
    ZU_SCN3D_BIND(c, zu_scn3d_deleteoctree);
    ZU_SCN3D_BIND(c, zu_scn3d_facemap);
    ZU_SCN3D_BIND(c, zu_scn3d_cubemap);
    ZU_SCN3D_BIND(c, zu_scn3d_spheremap);
    return 0;
}

// Objects and primitives --------------------------------------------------------------

// The scene takes the picture even from a script that forgot the scene:
// report it, and let the operation free the picture.
int replacematerial3dscript(zu_tscn3d *scene, zu_tbitmap *picture, int index)
{
    // Only reports and goes on. Returning here would leave the picture without an owner, since the
    // operation below is what frees it.
    if (scene == nullptr) zu_wextools_error(scn3dfile, __LINE__);
    return zu_scn3d_replacematerial3d(scene, picture, index);
}

int installobjects(zu_twex *c)
{
    // The returned index is 0 for the first object and for a null scene alike; the error report is
    // what tells a script the two apart.
    ZU_SCN3D_BIND(c, zu_scn3d_insertobj3d);
    // The single-value form of zu_scn3d_insertobj3dface, which takes arrays of four. A script has
    // to collect the polygon's vertices first, as zu_scn3d_createbox does, and a null scene is not
    // reported here.
    ZU_WEX_BIND(c, zu_scn3d_insertobj3dsimpleface);
    ZU_SCN3D_BIND(c, zu_scn3d_calculatesphere);
    ZU_SCN3D_BIND(c, zu_scn3d_calculatebox);
    ZU_SCN3D_BIND(c, zu_scn3d_createbox);
    ZU_SCN3D_BIND(c, zu_scn3d_createsphere);
    // Later materials move down by one, so material indices a script has kept from before the call
    // may name a different material.
    ZU_SCN3D_BIND(c, zu_scn3d_deletematerial3d);
    // The wrapper is registered under the operation's own name, so scripts see no difference. The
    // checked binding would not do: it answers a null scene with 0 without making the call, and
    // the picture would never be freed.
    ZU_WEX_BINDAS(c, "zu_scn3d_replacematerial3d", replacematerial3dscript);
    ZU_SCN3D_BIND(c, zu_scn3d_getnamedmaterial3d);
    // Both handles are checked because the operation answers 0 for a null scene or material, which
    // is also the index of the first material.
    ZU_SCN3D_BIND(c, zu_scn3d_getmaterial3dindex, .handles = 0b11);
    return 0;
}

// Copy, merge, check and animation tracks ---------------------------------------------

int installcopy(zu_twex *c)
{
    ZU_SCN3D_BIND(c, zu_scn3d_copy);
    ZU_SCN3D_BIND(c, zu_scn3d_mergescn3d);
    // The picture is checked too: a script that hands none made a mistake.
    ZU_SCN3D_BIND(c, zu_scn3d_insertmaterial3d, .handles = 0b11);
    // The int kind is stated explicitly for this binding and the next, as ZU_SCN3D_BINDINT does
    // for the mesh tools.
    ZU_SCN3D_BIND(c, zu_scn3d_check, .kind = ZU_WEX_INT);
    ZU_SCN3D_BIND(c, zu_scn3d_updatenbmaxanim, .kind = ZU_WEX_INT);
    ZU_SCN3D_BIND(c, zu_scn3d_getnbmaxanim);
    ZU_SCN3D_BIND(c, zu_scn3d_optimizeanim);
    ZU_SCN3D_BIND(c, zu_scn3d_insertanim);
    ZU_SCN3D_BIND(c, zu_scn3d_deleteanim);
    ZU_SCN3D_BIND(c, zu_scn3d_freeanim);
    ZU_SCN3D_BIND(c, zu_scn3d_getnbcameraanim);
    ZU_SCN3D_BIND(c, zu_scn3d_insertcameraanimarray);
    ZU_SCN3D_BIND(c, zu_scn3d_insertcameraanim);
    ZU_SCN3D_BIND(c, zu_scn3d_insertcameraanimangle);
    ZU_SCN3D_BIND(c, zu_scn3d_getcameraanimangle);
    ZU_SCN3D_BIND(c, zu_scn3d_deletecameraanim);
    ZU_SCN3D_BIND(c, zu_scn3d_freecameraanim);
    // The setters of the camera, quaternion and morph counts are registered here, while their
    // getters are in installrecord.
    ZU_SCN3D_BIND(c, zu_scn3d_setcameracount);
    ZU_SCN3D_BIND(c, zu_scn3d_setquaterncount);
    ZU_SCN3D_BIND(c, zu_scn3d_setmorphcount);
    return 0;
}

// Scene file --------------------------------------------------------------------------

int installfile(zu_twex *c)
{
    // The spelling is part of the script interface: correcting the identifier would break scripts
    // that call it. Saving starts from a scene, so argument 0 is checked, unlike in the readers
    // below.
    ZU_SCN3D_BIND(c, zu_scn3d_savechunck);
    ZU_SCN3D_BIND(c, zu_scn3d_save);
    // The readers take a file handle and a path: nothing to check.
    ZU_WEX_BIND(c, zu_scn3d_loadchunck);
    ZU_WEX_BIND(c, zu_scn3d_load);
    ZU_SCN3D_BIND(c, zu_scn3d_exportanim);
    return 0;
}

// Lighting ----------------------------------------------------------------------------

int installlighting(zu_twex *c)
{
    ZU_SCN3D_BIND(c, zu_scn3d_getenvlightcolor);
    ZU_SCN3D_BIND(c, zu_scn3d_setenvlightcolor);
    ZU_SCN3D_BIND(c, zu_scn3d_clearlight);
    ZU_SCN3D_BIND(c, zu_scn3d_addambient);
    ZU_SCN3D_BIND(c, zu_scn3d_addambientdst);
    ZU_SCN3D_BIND(c, zu_scn3d_mulambient);
    ZU_SCN3D_BIND(c, zu_scn3d_mulambientdst);
    // Every omni and ambient variant is an operation with a script name of its own, so a new one
    // needs its own line here.
    ZU_SCN3D_BIND(c, zu_scn3d_addomni);
    ZU_SCN3D_BIND(c, zu_scn3d_addomnistatic);
    ZU_SCN3D_BIND(c, zu_scn3d_addomnidst);
    ZU_SCN3D_BIND(c, zu_scn3d_addparallelomnidst);
    ZU_SCN3D_BIND(c, zu_scn3d_addambientstatic);
    ZU_SCN3D_BIND(c, zu_scn3d_smoothlight);
    return 0;
}

// Mesh tools --------------------------------------------------------------------------

// The passes that give the scene back are registered with the int kind.
#define ZU_SCN3D_BINDINT(c, operation) ZU_SCN3D_BIND(c, operation, .kind = ZU_WEX_INT)

int installtools(zu_twex *c)
{
    // Scripts get the form that also calls zu_obj3d_makepointer on each object;
    // zu_scn3d_rebuildnormalparts, where that is optional, is not bound.
    ZU_SCN3D_BIND(c, zu_scn3d_rebuildnormal);
    // The result is the number of render modes changed, so 0 tells a script that nothing needed
    // repair or that the scene has no materials.
    ZU_SCN3D_BIND(c, zu_scn3d_cleanupfacematerial);
    // Returns the scene pointer, hence the int kind. The weld deletes objects left without faces
    // or points, so object indices kept by a script may shift; ngonify, trianglify and
    // optimizeface end in the same weld.
    ZU_SCN3D_BINDINT(c, zu_scn3d_weld);
    ZU_SCN3D_BINDINT(c, zu_scn3d_ngonify);
    ZU_SCN3D_BINDINT(c, zu_scn3d_trianglify);
    ZU_SCN3D_BIND(c, zu_scn3d_scale);
    // The argument is the face count to come down to for the whole scene. Below 2 the call returns
    // at once and changes nothing.
    ZU_SCN3D_BIND(c, zu_scn3d_optimizeface);
    // The radius must be above 1, otherwise the scene comes back unchanged. Pieces are appended as
    // new objects named after the original with _exploded and a number.
    ZU_SCN3D_BINDINT(c, zu_scn3d_explodeobj3d);
    return 0;
}

// Collision tests ---------------------------------------------------------------------

int installcollision(zu_twex *c)
{
    // The four tests are separate operations, one for each shape and each of src and dst; all of
    // them check argument 0.
    ZU_SCN3D_BIND(c, zu_scn3d_testcol3dcylindersrc);
    ZU_SCN3D_BIND(c, zu_scn3d_testcol3dcylinderdst);
    ZU_SCN3D_BIND(c, zu_scn3d_testcol3dspheresrc);
    ZU_SCN3D_BIND(c, zu_scn3d_testcol3dspheredst);
    return 0;
}

// Light bakes -------------------------------------------------------------------------

int installbake(zu_twex *c)
{
    ZU_SCN3D_BIND(c, zu_scn3d_addomniraytrace);
    ZU_SCN3D_BIND(c, zu_scn3d_addradiosity);
    return 0;
}

} // namespace

// Registers every area's bindings on one script class. The installers are private to this module,
// so an installer not called from here leaves its operations unknown to scripts.
int zu_scn3d_ginstall(zu_twex *wexclass)
{
    installrecord(wexclass);
    installdisplay(wexclass);
    installtransform(wexclass);
    installhierarchy(wexclass);
    installobjects(wexclass);
    installcopy(wexclass);
    installfile(wexclass);
    installlighting(wexclass);
    installtools(wexclass);
    installcollision(wexclass);
    installbake(wexclass);
    return 0;
}
