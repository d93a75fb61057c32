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
    ZU_WEX_BIND(c, zu_baseed_setcursorpos);
    ZU_WEX_BIND(c, zu_baseed_updatecursorpos);
    ZU_BASEED_BINDZERO(c, zu_baseed_aquirecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_updatecamera, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_test, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_installdisplay, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_display, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_uninstalldisplay, 0);
    ZU_WEX_BIND(c, zu_baseed_resetview);
    ZU_WEX_BIND(c, zu_baseed_setfrontview);
    ZU_WEX_BIND(c, zu_baseed_setleftview);
    ZU_WEX_BIND(c, zu_baseed_settopview);
    ZU_WEX_BIND(c, zu_baseed_changeview);
    ZU_WEX_BIND(c, zu_baseed_getcursormode);
    ZU_BASEED_BINDZERO(c, zu_baseed_setcursormode, 0);
}

// The world and the scene edited on their own, the scene selection and the
// object and texture edits. Build and load hand back the new record; the
// others answer 0.
static void sceneginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_buildworld3d", zu_baseed_buildworld3d, baseedfile, .handles = 1, .fail = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_loadworld3d", zu_baseed_loadworld3d, baseedfile, .handles = 1, .fail = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_baseed_loadscn3d", zu_baseed_loadscn3d, baseedfile, .handles = 1, .fail = 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_generateworld3dgeom, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_testbase, 1);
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
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dcreatebox, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dobj3dcreatesphere, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtextureproperty, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtextureinsert, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtexturedelete, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dtexturereplace, 1);
}

// The scene tools list with the scene-wide operations, camera recording and
// rendering, and the texture editor; every wrapper answers 0.
static void toolsginstall(zu_twex *c)
{
    ZU_BASEED_BINDZERO(c, zu_baseed_textureeditor, 1);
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
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3drender, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_scn3dprintstatus, 1);
}

int zu_baseed_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_BASEED_BINDZERO(c, zu_baseed_ginstall, 1);

    // State, base files, base-wide tools and render mode names.
    ZU_BASEED_BIND(c, zu_baseed_newbase, 0);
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
    ZU_BASEED_BINDZERO(c, zu_baseed_closebase, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_update, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_editbasefield, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_exit, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_seteditmode, 0);
    ZU_BASEED_BIND(c, zu_baseed_geteditmode, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setptrscn3d, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setptrworld3d, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_setptrbase, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_insertwxz, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_loadhelpermodel, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_sethelpermodel, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_importassetfromscn3d, 0b11);
    ZU_BASEED_BINDZERO(c, zu_baseed_optimizeanim, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_optimizetexture, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_generategeom, 1);
    ZU_BASEED_BINDZERO(c, zu_baseed_printstatus, 1);
    ZU_BASEED_BIND(c, zu_baseed_getrendershortnameindex, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_getindexedrendershortname, 0);
    ZU_BASEED_BIND(c, zu_baseed_selectshortnamedrender, 0);
    ZU_BASEED_BIND(c, zu_baseed_getrendernameindex, 0);
    ZU_BASEED_BINDZERO(c, zu_baseed_getindexedrendername, 0);
    ZU_BASEED_BIND(c, zu_baseed_selectnamedrender, 0);
    viewginstall(c);
    sceneginstall(c);
    toolsginstall(c);
    return 0;
}
