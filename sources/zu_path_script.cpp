// Velkoran Zu paths: script bindings. Operations on a path report a null
// path and do nothing; new, load, loadchunck and savechunck check nothing.
// The key getters write into the script arguments after the path (and the
// index); getdistancefrompoint gives a float.
#include "zu_path.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char pathfile[] = "sources/zu_path";

#define ZU_PATH_BIND(c, operation, ...) ZU_WEX_BINDCHECKEDAS(c, #operation, operation, pathfile, __VA_ARGS__)

} // namespace

int zu_path_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    ZU_WEX_BIND(c, zu_path_ginstall);
    ZU_PATH_BIND(c, zu_path_getparentclass);
    ZU_PATH_BIND(c, zu_path_setparentclass);
    ZU_WEX_BIND(c, zu_path_new);
    ZU_WEX_BIND(c, zu_path_load);
    ZU_WEX_BIND(c, zu_path_loadchunck);
    ZU_PATH_BIND(c, zu_path_save);
    ZU_WEX_BIND(c, zu_path_savechunck);
    ZU_PATH_BIND(c, zu_path_free);
    ZU_PATH_BIND(c, zu_path_deleteall);
    ZU_PATH_BIND(c, zu_path_copy);
    ZU_PATH_BIND(c, zu_path_getname);
    ZU_PATH_BIND(c, zu_path_setname);
    ZU_PATH_BIND(c, zu_path_importscn3d, .handles = 0b11);
    ZU_PATH_BIND(c, zu_path_move);
    ZU_PATH_BIND(c, zu_path_getnbkey);
    ZU_PATH_BIND(c, zu_path_insertkey);
    ZU_PATH_BIND(c, zu_path_deletekey);
    ZU_PATH_BIND(c, zu_path_getanimationspeed);
    ZU_PATH_BIND(c, zu_path_setanimationspeed);
    ZU_PATH_BIND(c, zu_path_getmaxcount);
    ZU_PATH_BIND(c, zu_path_getcount);
    ZU_PATH_BIND(c, zu_path_setcount);
    ZU_PATH_BIND(c, zu_path_getkey);
    ZU_PATH_BIND(c, zu_path_setkey);
    ZU_PATH_BIND(c, zu_path_getcurrentkey);
    ZU_PATH_BIND(c, zu_path_tessellate);
    ZU_PATH_BIND(c, zu_path_recaletofloor);
    ZU_PATH_BIND(c, zu_path_getdistancefrompoint);
    return 0;
}
