// Velkoran Zu base editor: script bindings. Handles an operation needs are
// checked and a null one is reported; the accessors pass their values on.
#include "zu_baseed.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char baseedfile[] = "sources/zu_baseed";

} // namespace

// Binds one function under its own C name: #op turns the same token into the command's text, so
// renaming a function renames the script command with it. The mask marks the arguments checked as
// handles, bit 0 for the first, so 1 checks the first, 0b11 the first two and 0 none. A failed
// check answers 0, and zu_wexanswer_zero makes a finished call answer 0 too, so a script cannot
// tell the two apart by the answer. The designators must keep the order in which the struct
// declares its members, as C++ demands.
#define ZU_BASEED_BINDZERO(c, op, mask)                                                                                \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, baseedfile, .handles = (mask), .fail = 0, .answer = zu_wexanswer_zero)

// Operations whose result the script gets.
#define ZU_BASEED_BIND(c, op, mask) ZU_WEX_BINDCHECKEDAS(c, #op, op, baseedfile, .handles = (mask), .fail = 0)
// The camera, the 3D cursor, the editor view and the play test.
static void viewginstall(zu_twex *c)
{
    // The three variables receive the cursor's coordinates.
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_getcursorpos", zu_baseed_getcursorpos, baseedfile, .handles = 0,
                         .answer = zu_wexanswer_zero);
    // The plain form names no mask, no failure answer and no module for reports. It fits commands
    // that take no handle; one that gains a handle has to move to a checked form, or a null would
    // reach the function without a report.
    ZU_WEX_BIND(c, zu_baseed_setcursorpos);
    ZU_WEX_BIND(c, zu_baseed_updatecursorpos);
    // Mask 1 covers the first argument of these three, so a null there is reported under the name
    // in baseedfile and answered with 0.
    ZU_BASEED_BINDZERO(c, zu_baseed_aquirecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_updatecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_test, 1);
    // With mask 0 nothing is checked for the three display commands, so the failure answer that
    // the macro fills in does not come into play.
    ZU_BASEED_BINDZERO(c, zu_baseed_installdisplay, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_display, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_uninstalldisplay, 0);
    ZU_WEX_BIND(c, zu_baseed_resetview);
    ZU_WEX_BIND(c, zu_baseed_setfrontview);
    ZU_WEX_BIND(c, zu_baseed_setleftview);
    ZU_WEX_BIND(c, zu_baseed_settopview);
    ZU_WEX_BIND(c, zu_baseed_changeview);
    // The mode is read and written through different forms. The getter's value has to reach the
    // script, which the zero answer would prevent, while the setter below has nothing to hand
    // back.
    ZU_WEX_BIND(c, zu_baseed_getcursormode);
    ZU_BASEED_BINDZERO(c, zu_baseed_setcursormode, 0);
}

// The "View" menu's camera loops.
static void editginstall(zu_twex *c)
{
    // The outcome of a camera loop does not show in the answer: it is 0 when the handle check
    // fails and 0 when the loop has ended.
    ZU_BASEED_BINDZERO(c, zu_baseed_move, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_rotate, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pan, 1);
}

// Actors, lights and shadow entries.
static void actorginstall(zu_twex *c)
{
    // The check stops at the first argument in this whole group. Whatever else a command takes
    // passes the binding as it is, so testing an index or a text is up to the function called.
    ZU_BASEED_BINDZERO(c, zu_baseed_insertactor, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deleteactor, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_copyactor, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_copymultipleactor, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_actorproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_actoreditfield, 1);
    // Insert commands answer 0 like the others, so a script does not learn from the answer which
    // entry was added.
    ZU_BASEED_BINDZERO(c, zu_baseed_insertlight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletelight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_loadlight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_savelight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_lightproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_optimizelight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scalelight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertshadow, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deleteshadow, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_shadowproperty, 1);
}

// The world and the scene edited on their own, the scene selection and the
// object and texture edits. Build and load hand back the new record; the
// others answer 0.
static void sceneginstall(zu_twex *c)
{
    // Written out in full, these three equal ZU_BASEED_BIND with mask 1: the first argument is
    // checked and the function's own result goes to the script. A 0 can therefore mean a refused
    // handle or a null record from the function, and a script has to test for it before using the
    // record.
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_buildworld3d", zu_baseed_buildworld3d, baseedfile, .handles = 1, .fail = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_loadworld3d", zu_baseed_loadworld3d, baseedfile, .handles = 1, .fail = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_loadscn3d", zu_baseed_loadscn3d, baseedfile, .handles = 1, .fail = 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_generateworld3dgeom, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_testbase, 1);
    // The zero answer hides the function's return value, so a script cannot branch on whether a
    // save, a conversion or a merge worked. Passing a status on would take ZU_BASEED_BIND instead.
    ZU_BASEED_BINDZERO(c, zu_baseed_saveworld3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_saveasworld3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_convertworld3dtoscn3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_mergeworld3duserdata, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_testworld3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_closeworld3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_savescn3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_saveasscn3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_mergescn3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_testscn3d, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_closescn3d, 1);
    // The selection commands also answer 0, so neither the number of objects touched nor the new
    // selection comes back through the answer.
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselectcurrent, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselect, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dunselect, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselecthierarchy, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dunselecthierarchy, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselectall, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselectnone, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselectinvert, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselectvisible, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dselecthided, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dlink, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3ddelete, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dsetshader, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dhide, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dunhide, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dfacemap, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dcubemap, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dspheremap, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dsetcollisionid, 1);
    // Creating a box or a sphere hands back neither a record nor an index; the answer is 0 here as
    // well.
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dcreatebox, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dcreatesphere, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtextureproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtextureinsert, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtexturedelete, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtexturereplace, 1);
}

// The open project's script units: accessors and flags. The getters of
// documents and strings hand back a pointer, getpos and getobject their
// two outputs through arguments 1 and 2; no argument is a handle.
static void basicginstall(zu_twex *c)
{
    // Mask 0 holds for the whole group, so the binding lets a null document through and any test
    // for it belongs in the function called.
    ZU_BASEED_BIND(c, zu_baseed_getnbbasic, 0);
    // Since no handle is checked, a 0 from these lookups is the function's own result and not a
    // refusal by the binding.
    ZU_BASEED_BIND(c, zu_baseed_getindexedbasic, 0);
    ZU_BASEED_BIND(c, zu_baseed_getnamedbasic, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setindexedbasic, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetlevel, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetwxxname, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetlocation, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetlevel, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetwxxname, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetlocation, 0);
    // This reads a value but still uses the zero form, because the position leaves through the
    // output arguments. ZU_BASEED_BIND would hand the script the function's return value in place
    // of the 0.
    ZU_BASEED_BINDZERO(c, zu_baseed_basicgetpos, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetpos, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicgetobject, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetobject, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicfreeobject, 0);
    // The flags share one pattern: set and reset answer 0, and the matching getter goes through
    // ZU_BASEED_BIND. Bound with the zero form, a getter would show its flag as cleared every
    // time, even right after the setter ran.
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetflagcompile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicresetflagcompile, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetflagcompile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetflagrecompile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicresetflagrecompile, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetflagrecompile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetflagautosave, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicresetflagautosave, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetflagautosave, 0);
    // This flag is bound with a setter and a getter only, so a script finds no reset command for
    // it as it does for the three flags above.
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetflagprecompiledheader, 0);
    ZU_BASEED_BIND(c, zu_baseed_basicgetflagprecompiledheader, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertbasic, 0);
    // The unit commands; the password from a script is always a text (an
    // empty one removes it).
    ZU_BASEED_BINDZERO(c, zu_baseed_newbasic, 0);
    // The unit commands change the project and answer 0, also when the function itself returns a
    // status.
    ZU_BASEED_BINDZERO(c, zu_baseed_replacebasic, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletebasic, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicproperty, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_editbasic, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicsetpassword, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicencryptall, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicdecryptall, 0);
    // Import and export exist for one unit and for all of them. The bulk commands do not report
    // through the answer how many units they handled.
    ZU_BASEED_BINDZERO(c, zu_baseed_basicimport, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicexport, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicimportall, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_basicexportall, 0);
}

// The project and its file, and the build. Loads hand back the base;
// insertworld3d needs one. The build takes a null base (level "" only).
static void projectginstall(zu_twex *c)
{
    ZU_BASEED_BINDZERO(c, zu_baseed_saveproject, 0);
    // This needs the form that keeps the result: the base it hands back is what a script then
    // passes as the first argument to the commands with mask 1. The same goes for
    // zu_baseed_loadprojectfile below.
    ZU_BASEED_BIND(c, zu_baseed_loadproject, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_freeproject, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectsetworkingdirectory, 0);
    // The folder comes back as the function's return value, so this line must not use the zero
    // form, unlike the other working directory commands around it.
    ZU_BASEED_BIND(c, zu_baseed_projectgetworkingdirectory, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectselectworkingdirectory, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectgotoworkingdirectory, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_saveasprojectfile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_saveprojectfile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_closeproject, 0);
    ZU_BASEED_BIND(c, zu_baseed_loadprojectfile, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertworld3d, 1);
    // The mask has to stay 0 for both build commands. With mask 1 the null base that they accept
    // would be reported and answered with 0 before the build could start.
    ZU_BASEED_BINDZERO(c, zu_baseed_compilebasic, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_recompileallbasic, 0);
}

// The project keys, "project.cfg", the asset import, the level text file
// and project creation. Only the field setter checks its handle.
static void projectkeysginstall(zu_twex *c)
{
    // The field's value is the return value, so this is the one line of the group that passes a
    // result on; the rest answer 0.
    ZU_BASEED_BIND(c, zu_baseed_projectgetfield, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectcreate, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectupdate, 0);
    // A command that writes into the record gets the check, so a null is reported by name before
    // the setter works with it. Its neighbours have mask 0 and see a null themselves.
    ZU_BASEED_BINDZERO(c, zu_baseed_projectsetfield, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_projecteditfield, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectimportasset, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_projectfieldassethelp, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_importprojectfield, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_exportprojectfield, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_importlevel, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_exportlevel, 0);
}

// Bundles, base pictures, event boxes and paths: every one takes the base
// first and answers 0.
static void objectginstall(zu_twex *c)
{
    // One mask serves the whole group because the base always comes first. A new command here has
    // to keep that argument order, or the check would test some other value and let a null base
    // pass.
    ZU_BASEED_BINDZERO(c, zu_baseed_insertbundle, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletebundle, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_bundleproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertbitmap, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletebitmap, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_editbitmap, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathinsert, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathimport, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathdelete, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathload, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathsave, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathcopy, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathproperty, 1);
    // For the key commands too, the base is the only argument tested. Whatever picks out the path
    // and the key reaches the function untested.
    ZU_BASEED_BINDZERO(c, zu_baseed_pathinsertkey, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathdeletekey, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathkeyproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathtessellate, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_eventboxinsert, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_eventboxdelete, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_eventboxload, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_eventboxsave, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_eventboxproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_eventboxcopy, 1);
}

// Models with their skins and animations, and path-find graphs: every
// command reads the base first and answers 0.
static void modelpathfindginstall(zu_twex *c)
{
    // The answer is 0 for new and loaded models as well, so a script gets no model record from
    // these commands.
    ZU_BASEED_BINDZERO(c, zu_baseed_newmodel, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletemodel, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertskin, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertskinlod, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deleteskin, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deleteskinlod, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_modelproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_loadmodel, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_savemodel, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_exportmodel, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_modelanimproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertmodelanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_replacemodelanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletemodelanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_renamemodelanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_weldmodelobject, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_unweldmodelobject, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertgroupanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_deletegroupanim, 1);
    // The pathfind commands are separate from the path commands of the previous group: pathinsert
    // and pathfindinsert are two functions. As each command's text is made from its function's
    // name, the two sets cannot collide.
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindinsert, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfinddelete, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindload, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindsave, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindrename, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindinsertnode, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfinddeletenode, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindnodeproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindlinknode, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindunlinksinglenode, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindunlinknode, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindunlinkall, 1);
    // A test or a built way answers 0 whatever the function found, so the answer says nothing
    // about whether two nodes are connected.
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindtest, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindtessellate, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindautolink, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindcleanup, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_pathfindbuildway, 1);
}

// The scene tools list with the scene-wide operations, camera recording and
// rendering, and the texture editor; every wrapper answers 0.
static void toolsginstall(zu_twex *c)
{
    // The function returns 0 on every path, also for a base without a world, so the zero answer
    // loses nothing here.
    ZU_BASEED_BINDZERO(c, zu_baseed_textureeditor, 1);
    // Only the base is checked. The material index goes through as it is: -1 makes the function
    // ask with a list, and any other index outside the world's materials ends it with 0.
    ZU_BASEED_BINDZERO(c, zu_baseed_edittexture, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_launchscn3dtools, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dsetname, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dinsertcamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3ddeletecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3drecordcamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dkillframe, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dscale, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dweld, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3doptimizeface, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dinsertoctree, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3ddeleteoctree, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3daddambient, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dmulambient, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3daddomni, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dsmoothlight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dclearlight, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtrianglify, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dngonify, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dgenerategeom, 1);
    // The zero answer applies to rendering as well, so a script cannot see from it whether the
    // rendering finished.
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3drender, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dprintstatus, 1);
}

// Binds every editor command to the given class and returns 0. It registers this file's own
// commands first and then calls the static group functions, which nothing outside this file can
// reach. A command left out of all of them stays unknown to scripts, even if its function exists.
int zu_baseed_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // The installer binds itself too, so a script can run the whole installation on a class handle
    // it holds. A null handle is then caught by mask 1; a direct call from C++ does not pass
    // through that check.
    ZU_BASEED_BINDZERO(c, zu_baseed_ginstall, 1);

    // State, base files, base-wide tools and render mode names.
    ZU_BASEED_BIND(c, zu_baseed_newbase, 0);
    // New and loaded bases are handed back as the function returns them. With mask 0 no check can
    // fail, so a 0 here comes from the function.
    ZU_BASEED_BIND(c, zu_baseed_loadbase, 0);
    ZU_BASEED_BIND(c, zu_baseed_safeloadbase, 0);
    ZU_BASEED_BIND(c, zu_baseed_getptrscn3d, 0);
    ZU_BASEED_BIND(c, zu_baseed_getptrworld3d, 0);
    ZU_BASEED_BIND(c, zu_baseed_getptrbase, 0);
    ZU_BASEED_BIND(c, zu_baseed_gethelpermodel, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_install, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_uninstall, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setbasename, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_savebase, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_saveasbase, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_mergebase, 1);
    // Saving and merging above refuse a null handle, but closing and updating have mask 0, so the
    // binding reports nothing for them.
    ZU_BASEED_BINDZERO(c, zu_baseed_closebase, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_update, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_editbasefield, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_exit, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_seteditmode, 0);
    ZU_BASEED_BIND(c, zu_baseed_geteditmode, 0);
    // Mask 0 lets a null record reach the three pointer setters. With mask 1 a script could not
    // pass null to them at all.
    ZU_BASEED_BINDZERO(c, zu_baseed_setptrscn3d, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setptrworld3d, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setptrbase, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertwxz, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_loadhelpermodel, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_sethelpermodel, 1);
    // The one command with two checked handles: 0b11 sets bit 0 for the first argument and bit 1
    // for the second, so a null in either place is reported.
    ZU_BASEED_BINDZERO(c, zu_baseed_importassetfromscn3d, 0b11);
    ZU_BASEED_BINDZERO(c, zu_baseed_optimizeanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_optimizetexture, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_generategeom, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_printstatus, 1);
    ZU_BASEED_BIND(c, zu_baseed_getrendershortnameindex, 0);
    // The answer is fixed to 0 here, so the name itself is not the script's return value, while
    // the index and select commands beside it do pass their results on.
    ZU_BASEED_BINDZERO(c, zu_baseed_getindexedrendershortname, 0);
    ZU_BASEED_BIND(c, zu_baseed_selectshortnamedrender, 0);
    ZU_BASEED_BIND(c, zu_baseed_getrendernameindex, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_getindexedrendername, 0);
    ZU_BASEED_BIND(c, zu_baseed_selectnamedrender, 0);
    // Ten groups follow, each adding its own set of names to the same class. A new group function
    // needs its call here.
    viewginstall(c);
    sceneginstall(c);
    editginstall(c);
    actorginstall(c);
    basicginstall(c);
    projectginstall(c);
    projectkeysginstall(c);
    objectginstall(c);
    modelpathfindginstall(c);
    toolsginstall(c);
    return 0;
}
