// Velkoran Zu worlds: script bindings, one installer per area.
#include "zu_world3d.h"

#include "zu_plugin.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// ---- Record, materials, user data and the WRLD file ----

// Reports name this module.
constexpr char world3drecordfile[] = "sources/zu_world3d";

// The script sees each function under its own C++ name, which the preprocessor takes from the
// operation. Options such as .handles or .fail may follow, and __VA_OPT__ puts in the comma before
// them only when there are some.
#define ZU_WORLD3D_BIND(c, operation, ...)                                                                             \
    ZU_WEX_BINDCHECKEDAS(c, #operation, operation, world3drecordfile __VA_OPT__(, ) __VA_ARGS__)

// The registry entry a script handed to a file operation; the user
// callbacks carry no user pointer, and a nested load keeps its own.
tplugincallback *world3duserentry = nullptr;

// Null is no callback; anything else must be a registry entry.
bool world3dcallbackok(tplugincallback *entry, int line)
{
    // The callback table must exist before an entry can be looked up in it. Null passes here
    // because the callers then hand the world code no adapter at all.
    if (entry == nullptr || (ptr_tplugin.callback != nullptr && zu_plugin_callbackgetindex(entry) >= 0)) return true;
    // The line is the caller's own __LINE__, so the report points at the binding that was given
    // the bad entry and not at this helper.
    zu_wextools_error(world3drecordfile, line);
    return false;
}

// Writer: slot 0 the world, 1 the file; reader: 0 the world, 1 the file,
// 2 the limit, 3 the offset. Both run for an int.
int world3dwriteslots(zu_tworld3d *world, int file)
{
    // The run call takes nothing but the entry, so the arguments must be in their slots before it.
    // zu_world3d_savechunck drops the int that comes back, so a script writer cannot stop a save
    // by its result.
    zu_plugin_callbacksetvoidparameter(0, world);
    zu_plugin_callbacksetintparameter(1, file);
    return zu_plugin_callbackrunintfunction(world3duserentry);
}

// Called by zu_world3d_loadchunck while the USER chunk is open, with offset 0 for the start of
// that chunk's data. The loader ignores the result and closes chunks the callback left open.
int world3dreadslots(zu_tworld3d *world, int file, int limit, int offset)
{
    zu_plugin_callbacksetvoidparameter(0, world);
    zu_plugin_callbacksetintparameter(1, file);
    zu_plugin_callbacksetintparameter(2, limit);
    zu_plugin_callbacksetintparameter(3, offset);
    return zu_plugin_callbackrunintfunction(world3duserentry);
}

// Runs f with the script's entry in place for the slot adapters.
template <typename F> auto world3dwithentry(tplugincallback *entry, F f)
{
    // The old entry is kept on the stack, which makes nesting work: if reader A loads a second
    // world with reader B, B is in place for the inner load and A is back when it returns. Without
    // the restore, later callbacks of the outer operation would run B.
    tplugincallback *outer = world3duserentry;
    world3duserentry = entry;
    auto r = f();
    world3duserentry = outer;
    return r;
}

// Gives the same -1 for a null world as zu_world3d_save does, but reports it first. A null path is
// left to zu_world3d_save, which also answers -1.
int world3dsavescript(zu_tworld3d *world, const char *path, tplugincallback *writer)
{
    if (world == nullptr) {
        zu_wextools_error(world3drecordfile, __LINE__);
        return -1;
    }
    if (!world3dcallbackok(writer, __LINE__)) return -1;
    // Without a script writer the save gets a null function, and the USER chunk is then filled
    // from the world's stored user data. The adapter is passed only together with an entry, so it
    // has one to run.
    return world3dwithentry(
        writer, [&] { return zu_world3d_save(world, path, writer == nullptr ? nullptr : world3dwriteslots); });
}

// Failure is 0 here and not -1, in line with zu_world3d_savechunck, which returns 0 for a null
// world.
int world3dsavechunckscript(zu_tworld3d *world, int file, tplugincallback *writer)
{
    if (world == nullptr) {
        zu_wextools_error(world3drecordfile, __LINE__);
        return 0;
    }
    if (!world3dcallbackok(writer, __LINE__)) return 0;
    return world3dwithentry(
        writer, [&] { return zu_world3d_savechunck(world, file, writer == nullptr ? nullptr : world3dwriteslots); });
}

// With a null reader the loader keeps the raw bytes of USER as the world's user data; with one,
// reading them is left to the script.
zu_tworld3d *world3dloadscript(const char *path, tplugincallback *reader)
{
    if (!world3dcallbackok(reader, __LINE__)) return nullptr;
    return world3dwithentry(reader,
                            [&] { return zu_world3d_load(path, reader == nullptr ? nullptr : world3dreadslots); });
}

zu_tworld3d *world3dloadchunckscript(int file, int limit, int offset, tplugincallback *reader)
{
    if (!world3dcallbackok(reader, __LINE__)) return nullptr;
    // The lambda runs before world3dwithentry returns, so capturing the arguments by reference is
    // enough.
    return world3dwithentry(reader, [&] {
        return zu_world3d_loadchunck(file, limit, offset, reader == nullptr ? nullptr : world3dreadslots);
    });
}

void installrecord(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_world3d_ginstall);
    ZU_WORLD3D_BIND(c, zu_world3d_getparentclass);
    ZU_WORLD3D_BIND(c, zu_world3d_setparentclass);
    ZU_WEX_BIND(c, zu_world3d_new);
    // The four file operations are bound to the wrappers above under their public names, because
    // the plain functions expect a C++ function pointer while a script holds a registry entry.
    ZU_WEX_BINDAS(c, "zu_world3d_load", world3dloadscript);
    ZU_WEX_BINDAS(c, "zu_world3d_loadchunck", world3dloadchunckscript);
    ZU_WEX_BINDAS(c, "zu_world3d_save", world3dsavescript);
    ZU_WEX_BINDAS(c, "zu_world3d_savechunck", world3dsavechunckscript);
    ZU_WORLD3D_BIND(c, zu_world3d_free);
    ZU_WEX_BIND(c, zu_world3d_createemptyworld3d);
    // Both the world and the scene are handles here, so the mask has a bit for each of the first
    // two arguments. The other bindings with 0b11 follow the same pattern, and a change in
    // argument order must be carried into the mask.
    ZU_WORLD3D_BIND(c, zu_world3d_updatescn3d, .handles = 0b11, .each = true);
    ZU_WORLD3D_BIND(c, zu_world3d_freescn3d, .handles = 0b11, .each = true);
    ZU_WORLD3D_BIND(c, zu_world3d_generategeom);
    ZU_WORLD3D_BIND(c, zu_world3d_getflagstaticgeom);
    ZU_WORLD3D_BIND(c, zu_world3d_setflagstaticgeom);
    ZU_WORLD3D_BIND(c, zu_world3d_getflagdynamicgeom);
    ZU_WORLD3D_BIND(c, zu_world3d_setflagdynamicgeom);
    ZU_WORLD3D_BIND(c, zu_world3d_getflagnosubsector);
    ZU_WORLD3D_BIND(c, zu_world3d_setflagnosubsector);
    ZU_WORLD3D_BIND(c, zu_world3d_install);
    ZU_WORLD3D_BIND(c, zu_world3d_uninstall);
    ZU_WORLD3D_BIND(c, zu_world3d_sortmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_installmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_uninstallmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_ismaterial3dinstalled);
    ZU_WORLD3D_BIND(c, zu_world3d_isinstalled);
    ZU_WORLD3D_BIND(c, zu_world3d_installskin, .handles = 0b11, .each = true);
    ZU_WORLD3D_BIND(c, zu_world3d_uninstallskin, .handles = 0b11, .each = true);
    ZU_WORLD3D_BIND(c, zu_world3d_setuserptr);
    ZU_WORLD3D_BIND(c, zu_world3d_getuserptr);
    ZU_WORLD3D_BIND(c, zu_world3d_getuserdata);
    ZU_WORLD3D_BIND(c, zu_world3d_setuserdata);
    ZU_WORLD3D_BIND(c, zu_world3d_freeuserdata);
    ZU_WORLD3D_BIND(c, zu_world3d_getname);
    ZU_WORLD3D_BIND(c, zu_world3d_setname);
    ZU_WORLD3D_BIND(c, zu_world3d_insertmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_getnbmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_getindexedmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_getnamedmaterial3d);
    ZU_WORLD3D_BIND(c, zu_world3d_getmaterial3dindex);
}

// ---- Sectors, portals and occluders ----
void installsectors(zu_twex *c)
{
    ZU_WORLD3D_BIND(c, zu_world3d_insertsector, .handles = 0b11, .each = true);
    ZU_WORLD3D_BIND(c, zu_world3d_deletesector);
    ZU_WORLD3D_BIND(c, zu_world3d_getnbsector);
    ZU_WORLD3D_BIND(c, zu_world3d_getindexedsector);
    ZU_WORLD3D_BIND(c, zu_world3d_getnamedsector);
    ZU_WORLD3D_BIND(c, zu_world3d_getsectorindex);
    ZU_WORLD3D_BIND(c, zu_world3d_linksector);
    ZU_WORLD3D_BIND(c, zu_world3d_unlinksector);
    ZU_WORLD3D_BIND(c, zu_world3d_getsectorscn3d);
    ZU_WORLD3D_BIND(c, zu_world3d_testsector);
    ZU_WORLD3D_BIND(c, zu_world3d_getcurrentsector);
    ZU_WORLD3D_BIND(c, zu_world3d_issectorrendered);
    ZU_WORLD3D_BIND(c, zu_world3d_issectorlinked);
    ZU_WORLD3D_BIND(c, zu_world3d_check);
    ZU_WORLD3D_BIND(c, zu_world3d_insertoctree);
    ZU_WORLD3D_BIND(c, zu_world3d_deleteoctree);
    ZU_WORLD3D_BIND(c, zu_world3d_converttoscn3d);
    // This function answers a null world with a console message of its own, so no argument is
    // marked as a handle.
    ZU_WORLD3D_BIND(c, zu_world3d_printstatus, .handles = 0);
    ZU_WORLD3D_BIND(c, zu_world3d_getsectorlastportalparam);
    ZU_WORLD3D_BIND(c, zu_world3d_getnbportal);
    // Portal 0 is a valid answer, so failure has to be -1, the value the function itself returns
    // when no portal matches.
    ZU_WORLD3D_BIND(c, zu_world3d_getnamedportal, .fail = -1);
    ZU_WORLD3D_BIND(c, zu_world3d_getportalname);
    ZU_WORLD3D_BIND(c, zu_world3d_getportallink);
    ZU_WORLD3D_BIND(c, zu_world3d_lockportal);
    ZU_WORLD3D_BIND(c, zu_world3d_unlockportal);
    ZU_WORLD3D_BIND(c, zu_world3d_isportallocked);
    ZU_WORLD3D_BIND(c, zu_world3d_getnboccluder);
    ZU_WORLD3D_BIND(c, zu_world3d_getoccludertype);
    ZU_WORLD3D_BIND(c, zu_world3d_getoccluderpos);
    ZU_WORLD3D_BIND(c, zu_world3d_getoccluderradius);
    ZU_WORLD3D_BIND(c, zu_world3d_getoccludersize);
}

// ---- World build ----
void installbuild(zu_twex *c) { ZU_WEX_BIND(c, zu_world3d_build); }

// ---- World display ----

// Reports of the display, visibility and collision bindings name this
// module.
constexpr char viewfile[] = "sources/zu_world3d";

// The same binding as ZU_WORLD3D_BIND but without room for options; an operation that needs a
// handle mask or a failure value has to use the other macro.
#define ZU_WORLD3D_BINDVIEW(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, viewfile)

void installdisplay(zu_twex *c)
{
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_setcamera);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_getcamera);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_getmatrix);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_startdisplay);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_enddisplay);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_addambient);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_addomni);
}

// ---- Sector visibility tests ----
void installvisibility(zu_twex *c)
{
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_issphereboxvisible);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_issphereboxsectorvisible);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_issphereboxoccludervisible);
}

// ---- World collision ----
void installcollision(zu_twex *c)
{
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_testcol3dcylinder);
    ZU_WORLD3D_BINDVIEW(c, zu_world3d_testcol3dsphere);
}

} // namespace

// Runs every area's installer on the same context and returns 0 in all cases. A new area needs its
// installer called here, or its functions stay unknown to scripts.
int zu_world3d_ginstall(zu_twex *c)
{
    installrecord(c);
    installsectors(c);
    installbuild(c);
    installdisplay(c);
    installvisibility(c);
    installcollision(c);
    return 0;
}
