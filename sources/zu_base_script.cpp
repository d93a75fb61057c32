// Velkoran Zu levels (bases): script bindings.
#include "zu_base.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// ---- Record, life, check, world, wxz and locks ----

// Reports name this module.
constexpr char basefile[] = "sources/zu_base";

// Every operation on a base reports a null base and does nothing.
#define ZU_BASE_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, basefile, __VA_ARGS__)

// Size and bytes go back into arguments 1 and 2.
void zu_gbase_getwxz(zu_tbase *base, int *size, void **bytes)
{
    // The local variable is needed because zu_base_getwxz takes a uint8_t ** and C++ does not
    // convert the script side's void ** to it. It starts null, so the script reads null if the
    // call leaves it unwritten.
    uint8_t *b = nullptr;
    // The size goes straight through the caller's pointer; only the bytes pointer takes the detour
    // through b.
    zu_base_getwxz(base, size, &b);
    *bytes = b;
}

void installrecord(zu_twex *c)
{
    // The plain binding is for operations that get no null-base check. This one takes the zu_twex
    // itself as its argument, so there is no base to look at.
    ZU_WEX_BIND(c, zu_base_ginstall);
    ZU_WEX_BIND(c, zu_base_new);
    ZU_BASE_BIND(c, zu_base_free);
    ZU_BASE_BIND(c, zu_base_check);
    ZU_BASE_BIND(c, zu_base_getparentclass);
    ZU_BASE_BIND(c, zu_base_setparentclass);
    ZU_BASE_BIND(c, zu_base_insertworld3d);
    // The name is spelled out because the bound function is the wrapper above. ZU_BASE_BIND makes
    // the script name from the function's own name, so scripts would see zu_gbase_getwxz instead
    // of zu_base_getwxz.
    ZU_WEX_BINDCHECKEDAS(c, "zu_base_getwxz", zu_gbase_getwxz, basefile);
    ZU_BASE_BIND(c, zu_base_setwxz);
    // Bound without the null-base check, unlike its neighbours in this group.
    ZU_WEX_BIND(c, zu_base_getinstalledbase);
    ZU_BASE_BIND(c, zu_base_getname);
    ZU_BASE_BIND(c, zu_base_setname);
    ZU_BASE_BIND(c, zu_base_getworld3d);
    ZU_BASE_BIND(c, zu_base_getfield);
    ZU_BASE_BIND(c, zu_base_setfield);
    ZU_BASE_BIND(c, zu_base_setflagquit);
    ZU_BASE_BIND(c, zu_base_lock);
    ZU_BASE_BIND(c, zu_base_unlock);
    ZU_BASE_BIND(c, zu_base_getlock);
    ZU_BASE_BIND(c, zu_base_lockdisplay);
    ZU_BASE_BIND(c, zu_base_unlockdisplay);
    ZU_BASE_BIND(c, zu_base_getlockdisplay);
    ZU_BASE_BIND(c, zu_base_printstatus);
}

// ---- Model and actor lists ----

// Reports name this module.
constexpr char objectsfile[] = "sources/zu_base";

// The base (argument 0) is checked.
#define ZU_BASE_BINDOBJECTS(c, operation) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, objectsfile)

void installobjects(zu_twex *c)
{
    // This group's macro takes no options after the operation. An entry that needs .fail, .answer
    // or .handles has to use ZU_BASE_BIND instead, which reports under the same module name.
    ZU_BASE_BINDOBJECTS(c, zu_base_insertmodel);
    ZU_BASE_BINDOBJECTS(c, zu_base_deletemodel);
    ZU_BASE_BINDOBJECTS(c, zu_base_getnbmodel);
    ZU_BASE_BINDOBJECTS(c, zu_base_getindexedmodel);
    ZU_BASE_BINDOBJECTS(c, zu_base_getnamedmodel);
    ZU_BASE_BINDOBJECTS(c, zu_base_getmodelindex);
    ZU_BASE_BINDOBJECTS(c, zu_base_insertactor);
    ZU_BASE_BINDOBJECTS(c, zu_base_deleteactor);
    ZU_BASE_BINDOBJECTS(c, zu_base_copyactor);
    ZU_BASE_BINDOBJECTS(c, zu_base_getnbactor);
    ZU_BASE_BINDOBJECTS(c, zu_base_getindexedactor);
    ZU_BASE_BINDOBJECTS(c, zu_base_getnamedactor);
    ZU_BASE_BINDOBJECTS(c, zu_base_getactorindex);
    ZU_BASE_BINDOBJECTS(c, zu_base_getprojectilexarray);
}

// ---- Light list ----
void installlights(zu_twex *c)
{
    ZU_BASE_BIND(c, zu_base_insertlight);
    ZU_BASE_BIND(c, zu_base_deletelight);
    ZU_BASE_BIND(c, zu_base_freelight);
    ZU_BASE_BIND(c, zu_base_getnblight);
    ZU_BASE_BIND(c, zu_base_getindexedlight);
    ZU_BASE_BIND(c, zu_base_getnamedlight);
    ZU_BASE_BIND(c, zu_base_getlightindex);
}

// ---- Camera ----

// Position and angles go back into arguments 1 to 3.
void installcamera(zu_twex *c)
{
    // The getters write through pointers, so a script passes variables for them, while the setters
    // take plain values.
    ZU_BASE_BIND(c, zu_base_getcamerapos);
    ZU_BASE_BIND(c, zu_base_setcamerapos);
    ZU_BASE_BIND(c, zu_base_getcameraang);
    ZU_BASE_BIND(c, zu_base_setcameraang);
    ZU_BASE_BIND(c, zu_base_getcamerasector);
    ZU_BASE_BIND(c, zu_base_movecamera);
    ZU_BASE_BIND(c, zu_base_setcameratarget);
    ZU_BASE_BIND(c, zu_base_setcamerafollow);
}

// ---- Shadow entries and shadow settings ----
void installshadows(zu_twex *c)
{
    // The shadow functions themselves return quietly on a null base; the check made by the binding
    // is what lets a script hear of it. A wrong index is not reported: setters then do nothing,
    // and getters answer zero, null or leave their outputs alone.
    ZU_BASE_BIND(c, zu_base_insertshadow);
    ZU_BASE_BIND(c, zu_base_deleteshadow);
    // Takes no index: it empties the whole list, where zu_base_deleteshadow removes one entry.
    ZU_BASE_BIND(c, zu_base_freeshadow);
    ZU_BASE_BIND(c, zu_base_getnbshadow);
    ZU_BASE_BIND(c, zu_base_getshadowname);
    ZU_BASE_BIND(c, zu_base_setshadowname);
    // The failure answer is -1 because 0 is the index of the first entry. It agrees with what the
    // function itself returns for a null base or an unknown pair of names.
    ZU_BASE_BIND(c, zu_base_getshadowindex, .fail = -1);
    // Answers a pointer to the name held inside the entry, not a copy, so it is only good while
    // that entry stays where it is.
    ZU_BASE_BIND(c, zu_base_getshadowmaterialname);
    ZU_BASE_BIND(c, zu_base_setshadowmaterialname);
    ZU_BASE_BIND(c, zu_base_getshadowrender);
    ZU_BASE_BIND(c, zu_base_setshadowrender);
    // Position and angles of an entry go back into arguments 2 to 4, since argument 1 is the
    // index. The colour getter below fills arguments 2 to 5 in the order alpha, red, green, blue.
    ZU_BASE_BIND(c, zu_base_getshadowpos);
    ZU_BASE_BIND(c, zu_base_setshadowpos);
    ZU_BASE_BIND(c, zu_base_getshadowang);
    ZU_BASE_BIND(c, zu_base_setshadowang);
    ZU_BASE_BIND(c, zu_base_getshadowcolor);
    ZU_BASE_BIND(c, zu_base_setshadowcolor);
    ZU_BASE_BIND(c, zu_base_getshadowdistancelod1);
    ZU_BASE_BIND(c, zu_base_setshadowdistancelod1);
    ZU_BASE_BIND(c, zu_base_getshadowdistancelod2);
    ZU_BASE_BIND(c, zu_base_setshadowdistancelod2);
    // From here on the settings belong to the base and take no index. These two distances are
    // separate from the ones of each entry, in spite of the similar names.
    ZU_BASE_BIND(c, zu_base_getdistancelod1);
    ZU_BASE_BIND(c, zu_base_setdistancelod1);
    ZU_BASE_BIND(c, zu_base_getdistancelod2);
    ZU_BASE_BIND(c, zu_base_setdistancelod2);
    // With no index in the way, the four colour parts go back into arguments 1 to 4, one place
    // earlier than for an entry.
    ZU_BASE_BIND(c, zu_base_getglobalshadowplanecolor);
    ZU_BASE_BIND(c, zu_base_setglobalshadowplanecolor);
    ZU_BASE_BIND(c, zu_base_getglobalshadowplanerender);
    ZU_BASE_BIND(c, zu_base_setglobalshadowplanerender);
    ZU_BASE_BIND(c, zu_base_getglobalshadowplanematerial);
    ZU_BASE_BIND(c, zu_base_setglobalshadowplanematerial);
    ZU_BASE_BIND(c, zu_base_getglobalshadowcolor);
    ZU_BASE_BIND(c, zu_base_setglobalshadowcolor);
    ZU_BASE_BIND(c, zu_base_getglobalshadowcollisionid);
    ZU_BASE_BIND(c, zu_base_setglobalshadowcollisionid);
    ZU_BASE_BIND(c, zu_base_getglobalshadowprecision);
    ZU_BASE_BIND(c, zu_base_setglobalshadowprecision);
    ZU_BASE_BIND(c, zu_base_getglobalshadowdistance);
    ZU_BASE_BIND(c, zu_base_setglobalshadowdistance);
}

// ---- Bundles and bitmaps ----
void installbundles(zu_twex *c)
{
    // The only binding of this group with its own failure answer; the others keep the default of
    // the macro.
    ZU_BASE_BIND(c, zu_base_insertbundle, .fail = -1);
    ZU_BASE_BIND(c, zu_base_deletebundle);
    ZU_BASE_BIND(c, zu_base_freebundle);
    ZU_BASE_BIND(c, zu_base_getnbbundle);
    ZU_BASE_BIND(c, zu_base_getbundlename);
    ZU_BASE_BIND(c, zu_base_setbundlename);
    ZU_BASE_BIND(c, zu_base_getbundletype);
    ZU_BASE_BIND(c, zu_base_setbundletype);
    ZU_BASE_BIND(c, zu_base_getbundlesize);
    ZU_BASE_BIND(c, zu_base_setbundledata);
    ZU_BASE_BIND(c, zu_base_getbundlecrunch);
    ZU_BASE_BIND(c, zu_base_crunchbundle);
    ZU_BASE_BIND(c, zu_base_getbundlepointer);
    ZU_BASE_BIND(c, zu_base_insertbitmap);
    ZU_BASE_BIND(c, zu_base_deletebitmap);
    ZU_BASE_BIND(c, zu_base_freebitmap);
    ZU_BASE_BIND(c, zu_base_getnbbitmap);
    ZU_BASE_BIND(c, zu_base_getindexedbitmap);
    ZU_BASE_BIND(c, zu_base_getnamedbitmap);
    ZU_BASE_BIND(c, zu_base_getbitmapindex);
    ZU_BASE_BIND(c, zu_base_getindexedbitmapmaterial3d);
    ZU_BASE_BIND(c, zu_base_getnamedbitmapmaterial3d);
    ZU_BASE_BIND(c, zu_base_getbitmapmaterial3dindex);
}

// ---- Path list ----
void installpaths(zu_twex *c)
{
    ZU_BASE_BIND(c, zu_base_insertpath);
    ZU_BASE_BIND(c, zu_base_deletepath);
    ZU_BASE_BIND(c, zu_base_copypath);
    ZU_BASE_BIND(c, zu_base_freepath);
    ZU_BASE_BIND(c, zu_base_getnbpath);
    ZU_BASE_BIND(c, zu_base_getindexedpath);
    ZU_BASE_BIND(c, zu_base_getnamedpath);
    ZU_BASE_BIND(c, zu_base_getpathindex);
}

// ---- Path-finding graph list ----
void installpathfinds(zu_twex *c)
{
    ZU_BASE_BIND(c, zu_base_insertpathfind);
    ZU_BASE_BIND(c, zu_base_deletepathfind);
    ZU_BASE_BIND(c, zu_base_freepathfind);
    ZU_BASE_BIND(c, zu_base_getnbpathfind);
    ZU_BASE_BIND(c, zu_base_getindexedpathfind);
    ZU_BASE_BIND(c, zu_base_getnamedpathfind);
    ZU_BASE_BIND(c, zu_base_getpathfindindex);
}

// ---- Event-box list ----
void installeventboxes(zu_twex *c)
{
    ZU_BASE_BIND(c, zu_base_inserteventbox);
    ZU_BASE_BIND(c, zu_base_deleteeventbox);
    ZU_BASE_BIND(c, zu_base_freeeventbox);
    ZU_BASE_BIND(c, zu_base_getnbeventbox);
    ZU_BASE_BIND(c, zu_base_getindexedeventbox);
    ZU_BASE_BIND(c, zu_base_getnamedeventbox);
    ZU_BASE_BIND(c, zu_base_geteventboxindex);
}

// ---- Base file ----
void installfile(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_base_load);
    ZU_WEX_BIND(c, zu_base_loadchunck);
    // The only one of the four file operations that is bound with the null-base check, and it
    // answers -1 when that check fails.
    ZU_BASE_BIND(c, zu_base_save, .fail = -1);
    ZU_WEX_BIND(c, zu_base_savechunck);
}

// ---- Life cycle and script classes ----

// A null base is no installed one: asking is no error.
void installlife(zu_twex *c)
{
    ZU_BASE_BIND(c, zu_base_install);
    ZU_BASE_BIND(c, zu_base_uninstall);
    ZU_BASE_BIND(c, zu_base_restart);
    // The plain binding keeps a null base from being reported here; the other life-cycle
    // operations have no use for one and are checked.
    ZU_WEX_BIND(c, zu_base_isinstalled);
    ZU_BASE_BIND(c, zu_base_loadsequence);
    ZU_BASE_BIND(c, zu_base_savesequence);
    ZU_BASE_BIND(c, zu_base_generategeom);
}

// ---- Frame ----
void installframe(zu_twex *c)
{
    ZU_BASE_BIND(c, zu_base_manage);
    ZU_BASE_BIND(c, zu_base_startmanage);
    ZU_BASE_BIND(c, zu_base_endmanage);
    ZU_BASE_BIND(c, zu_base_startdisplay);
    ZU_BASE_BIND(c, zu_base_enddisplay);
    ZU_BASE_BIND(c, zu_base_flush);
    ZU_BASE_BIND(c, zu_base_forcemanageautomat);
    ZU_BASE_BIND(c, zu_base_forcedisplay);
    // Unlike zu_base_isinstalled, asking this about a null base is reported.
    ZU_BASE_BIND(c, zu_base_ismanaging);
    // A procedure for scripts: the light lives only until the end of display.
    ZU_BASE_BIND(c, zu_base_launchimmediatelight, .answer = zu_wexanswer_zero, .kind = ZU_WEX_INT);
    // Bound without options, so scripts get the function's own answer, whereas the launch above
    // has its answer replaced by zero.
    ZU_BASE_BIND(c, zu_base_getimmediatelightxarray);
}

// ---- Collision sweeps ----

// The end point (or centre) and the normal go back into arguments 6 to 11.
void installsweeps(zu_twex *c)
{
    // Arguments 6 to 8 are read as well as written: a script must put the wanted end point there
    // before the call. The last argument picks the obstacles by bits, 1 for the world, 2 for actor
    // cylinders and 4 for actor skins, so 7 tests them all. Event boxes are tested whatever the
    // bits say.
    ZU_BASE_BIND(c, zu_base_testcol3dcylinder);
    // Here arguments 6 to 8 are outputs only. They are first overwritten with the start centre, so
    // what the script left in them does not matter.
    ZU_BASE_BIND(c, zu_base_testcol3dsphere);
}

// ---- Authoring tools ----

void installtools(zu_twex *c)
{
    // The mask 0b11 has bits 0 and 1 set, for arguments 0 and 1. The other bindings here leave
    // this option out because they do not need a second argument treated this way.
    ZU_BASE_BIND(c, zu_base_merge, .handles = 0b11);
    ZU_BASE_BIND(c, zu_base_importtexture);
    ZU_BASE_BIND(c, zu_base_optimizeanim);
    ZU_BASE_BIND(c, zu_base_optimizetexture);
    ZU_BASE_BIND(c, zu_base_optimizelight);
    ZU_BASE_BIND(c, zu_base_scalelight);
}

} // namespace

// Single entry point that binds all the groups to one zu_twex. A new group function must be called
// from here, or scripts will not find its operations. No name is bound by two groups, so a new
// operation belongs in just one of them.
int zu_base_ginstall(zu_twex *c)
{
    installrecord(c);
    installobjects(c);
    installlights(c);
    installpaths(c);
    installpathfinds(c);
    installeventboxes(c);
    installfile(c);
    installlife(c);
    installframe(c);
    installcamera(c);
    installshadows(c);
    installbundles(c);
    installsweeps(c);
    installtools(c);
    // The group functions return nothing, so 0 says only that they have all run.
    return 0;
}
