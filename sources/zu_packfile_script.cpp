// Velkoran Zu packed files: script bindings.
#include "zu_packfile.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this file.
constexpr char packfilefile[] = __FILE__;

// (name, name buffer, data, size, password): the block, owned by the
// script's class and line, and its size come back through arguments 2 and 3.
void zu_gpackfile_load(const char *name, char *nameout, void **data, int *size, const char *password)
{
    zu_twexowner o;
    zu_packfile_loaddebug(name, nameout, data, size, password, o.file, o.line);
}

} // namespace

int zu_packfile_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_packfile_ginstall", zu_packfile_ginstall, packfilefile);
    // (name, name buffer, method, cryptmode, size): the last three come back
    // through their arguments.
    ZU_WEX_BINDCHECKEDAS(c, "zu_packfile_getinfo", zu_packfile_getinfo, packfilefile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_packfile_load", zu_gpackfile_load, packfilefile, .handles = 0);
    ZU_WEX_BIND(c, zu_packfile_save);
    return 0;
}
