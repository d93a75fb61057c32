// Velkoran Zu memory files: script bindings.
#include "zu_filememory.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

// Script bindings -----------------------------------------------------------

namespace {

// Reports name this file.
constexpr char filememoryfile[] = __FILE__;

// The array made is not handed to the script.
int zu_gfilememory_directcreate(const char *name)
{
    zu_filememory_directcreate(name);
    return 0;
}

} // namespace

int zu_filememory_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_filememory_ginstall", zu_filememory_ginstall, filememoryfile);
    ZU_WEX_BIND(c, zu_filememory_install);
    ZU_WEX_BIND(c, zu_filememory_directinstall);
    ZU_WEX_BINDAS(c, "zu_filememory_directcreate", zu_gfilememory_directcreate);
    // The address and size are written back into arguments 1 and 2.
    ZU_WEX_BINDCHECKEDAS(c, "zu_filememory_getbuffer", zu_filememory_getbuffer, filememoryfile, .handles = 0);
    ZU_WEX_BIND(c, zu_filememory_uninstall);
    return 0;
}
