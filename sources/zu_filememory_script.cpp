// Velkoran Zu memory files: script bindings.
#include "zu_filememory.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// Script bindings -----------------------------------------------------------

namespace {

int32_t zu_gfilememory_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_filememory_ginstall(static_cast<zu_twex *>(c));
}

int32_t zu_gfilememory_directcreate(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    zu_filememory_directcreate(name);
    return 0;
}

int32_t zu_gfilememory_getbuffer(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    void *pointer = nullptr;
    int size = 0;
    zu_filememory_getbuffer(name, &pointer, &size);
    zu_wex_setargumentvoid(1, pointer);
    zu_wex_setargumentint(2, size);
    return 0;
}

} // namespace

int zu_filememory_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_filememory_ginstall", zu_gfilememory_ginstall);
    ZU_WEX_BIND(c, zu_filememory_install);
    ZU_WEX_BIND(c, zu_filememory_directinstall);
    zu_wex_registerintfunction(c, "zu_filememory_directcreate", zu_gfilememory_directcreate);
    zu_wex_registerintfunction(c, "zu_filememory_getbuffer", zu_gfilememory_getbuffer);
    ZU_WEX_BIND(c, zu_filememory_uninstall);
    return 0;
}
