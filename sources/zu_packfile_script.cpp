// Velkoran Zu packed files: script bindings.
#include "zu_packfile.h"

#include "zu_wex.h"
#include "zu_wextools.h"



namespace {

int32_t zu_gpackfile_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_packfile_ginstall(static_cast<zu_twex *>(c));
}

// (name, name buffer, method, cryptmode, size): the last three come back
// through their arguments.
int32_t zu_gpackfile_getinfo(void)
{
    tstr name;
    void *nameout = nullptr;
    int method = 0, cryptmode = 0, size = 0;
    zu_wex_getargumentstring(0, name);
    zu_wex_getargumentvoid(1, &nameout);
    zu_packfile_getinfo(name, static_cast<char *>(nameout), &method, &cryptmode, &size);
    zu_wex_setargumentint(2, method);
    zu_wex_setargumentint(3, cryptmode);
    zu_wex_setargumentint(4, size);
    return 0;
}

// (name, name buffer, data, size, password): the block, owned by the
// script's class and line, and its size come back through arguments 2 and 3.
int32_t zu_gpackfile_load(void)
{
    tstr name, password, file;
    void *nameout = nullptr, *data = nullptr;
    int size = 0, line = 0;
    zu_wex_getargumentstring(0, name);
    zu_wex_getargumentvoid(1, &nameout);
    zu_wex_getargumentstring(4, password);
    zu_wex_getscriptowner(file, &line);
    zu_packfile_loaddebug(name, static_cast<char *>(nameout), &data, &size, password, file, line);
    zu_wex_setargumentvoid(2, data);
    zu_wex_setargumentint(3, size);
    return 0;
}

} // namespace

int zu_packfile_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_packfile_ginstall", zu_gpackfile_ginstall);
    zu_wex_registerintfunction(c, "zu_packfile_getinfo", zu_gpackfile_getinfo);
    zu_wex_registerintfunction(c, "zu_packfile_load", zu_gpackfile_load);
    ZU_WEX_BIND(c, zu_packfile_save);
    return 0;
}
