// Velkoran Zu renderer: script bindings, the immediate interface's among
// them.
#include "zu_render.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this module.
constexpr char renderfile[] = "sources/zu_render";

} // namespace

// Binds the install pair and the fast drawing calls to class c, then passes c on so that one call
// also registers the immediate interface. The checked bind comes first, so a null class is caught
// before it reaches the plain binds.
int zu_render_ginstall(zu_twex *c)
{
    // A null class is reported; the installer answers 0.
    ZU_WEX_BINDCHECKEDAS(c, "zu_render_ginstall", zu_render_ginstall, renderfile, .answer = zu_wexanswer_zero);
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
    // Success gives the same 0 as a null class, so the result cannot tell a caller which of the
    // two happened.
    return 0;
}

// Makes no null check of its own: c has passed the one in zu_render_ginstall by the time that
// function calls here.
int zu_render_immediate_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_render_camera);
    ZU_WEX_BIND(c, zu_render_shader);
    ZU_WEX_BIND(c, zu_render_begin);
    ZU_WEX_BIND(c, zu_render_vertex);
    ZU_WEX_BIND(c, zu_render_mapchannel);
    ZU_WEX_BIND(c, zu_render_end);
    ZU_WEX_BIND(c, zu_render_abort);
    ZU_WEX_BIND(c, zu_render_sprite);
    ZU_WEX_BIND(c, zu_render_point);
    ZU_WEX_BIND(c, zu_render_line2d);
    ZU_WEX_BIND(c, zu_render_line3d);
    ZU_WEX_BIND(c, zu_render_sphere);
    ZU_WEX_BIND(c, zu_render_box);
    return 0;
}
