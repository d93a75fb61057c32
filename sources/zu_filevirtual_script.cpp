// Velkoran Zu virtual-file packs: script bindings.
#include "zu_filevirtual.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -------------------------------------------------------------

namespace {

// Reports name this file.
constexpr char filevirtualfile[] = __FILE__;

} // namespace

// Operations on a pack report a null one and give 0.
#define ZU_FILEVIRTUAL_BINDPACK(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, filevirtualfile)

// Gives the script class it receives the pack functions and answers 0 whatever happens. The
// checked form is for calls whose first argument is a pack, so a null one is stopped before the
// function runs; calls that start from a name, an index or nothing use the plain form.
int zu_filevirtual_ginstall(zu_twex *c)
{
    // The installer goes through the checked form too, because its argument is a class pointer.
    ZU_WEX_BINDCHECKEDAS(c, "zu_filevirtual_ginstall", zu_filevirtual_ginstall, filevirtualfile);
    ZU_WEX_BIND(c, zu_filevirtual_install);
    ZU_WEX_BIND(c, zu_filevirtual_uninstall);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getparentclass);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_setparentclass);
    // Mounting starts from a file name and yields the pack, so there is no pack to check yet.
    ZU_WEX_BIND(c, zu_filevirtual_insert);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_delete);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getname);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_gethandle);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_sethandle);
    ZU_WEX_BIND(c, zu_filevirtual_getnbfilevirtual);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getfilename);
    ZU_WEX_BIND(c, zu_filevirtual_getindexedfilevirtual);
    ZU_WEX_BIND(c, zu_filevirtual_getnamedfilevirtual);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getnbfile);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getnamedfile);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getfileoffset);
    ZU_FILEVIRTUAL_BINDPACK(c, zu_filevirtual_getfilesize);
    // The index is written back into argument 1.
    ZU_WEX_BINDCHECKEDAS(c, "zu_filevirtual_findfile", zu_filevirtual_findfile, filevirtualfile, .handles = 0);
    // The builder calls work on one shared record, so a script opens a pack, adds to it and closes
    // it before opening another.
    ZU_WEX_BIND(c, zu_filevirtual_createopen);
    ZU_WEX_BIND(c, zu_filevirtual_createaddfile);
    ZU_WEX_BIND(c, zu_filevirtual_createadddirectory);
    ZU_WEX_BIND(c, zu_filevirtual_createaddpackfile);
    ZU_WEX_BIND(c, zu_filevirtual_createaddpackdirectory);
    ZU_WEX_BIND(c, zu_filevirtual_createclose);
    // Extracting and attaching take file names; neither needs a mounted pack from the script.
    ZU_WEX_BIND(c, zu_filevirtual_extract);
    ZU_WEX_BIND(c, zu_filevirtual_attach);
    return 0;
}
