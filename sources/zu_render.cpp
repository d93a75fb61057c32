// Velkoran Zu renderer: start-up and shut-down of the module and its script
// bindings (the immediate interface's among them).
#include "zu_render.h"

#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#define ZU_RENDER_SOURCE "sources/zu_render"

// The rasteriser's buffers belong to the pipeline's install; here their
// pointers only start out null.
void zu_render_install(void)
{
    zu_render_zbuffer = nullptr;
    ptr_trenderzbufscan = nullptr;
}

void zu_render_uninstall(void) { zu_render_install(); }

namespace {

int32_t ginstallwrap(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(ZU_RENDER_SOURCE, __LINE__);
        return 0;
    }
    zu_render_ginstall(c);
    return 0;
}

} // namespace

int zu_render_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_render_ginstall", ginstallwrap);
    ZU_WEX_BIND(c, zu_render_install);
    ZU_WEX_BIND(c, zu_render_uninstall);
    ZU_WEX_BIND(c, zu_render_fastpoint2d);
    ZU_WEX_BIND(c, zu_render_fastpoint3d);
    ZU_WEX_BIND(c, zu_render_fastline2d);
    ZU_WEX_BIND(c, zu_render_fastline3d);
    ZU_WEX_BIND(c, zu_render_fastsphere2d);
    ZU_WEX_BIND(c, zu_render_fastsphere3d);
    ZU_WEX_BIND(c, zu_render_fastbox2d);
    ZU_WEX_BIND(c, zu_render_fastbox3d);
    ZU_WEX_BIND(c, zu_render_fastprint);
    ZU_WEX_BIND(c, zu_render_fastprint2d);
    ZU_WEX_BIND(c, zu_render_fastprint3d);
    zu_render_immediate_ginstall(c);
    return 0;
}
