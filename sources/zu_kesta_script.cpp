// Velkoran Zu picture editor: script bindings. The class of the installer
// and the pictures handed to the setters and the saves are checked: null is
// reported and the operation is not called.
#include "zu_kesta.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char kestafile[] = "sources/zu_kesta";

} // namespace

// For operations without a picture or class to check. The script name is the text of op, so
// renaming a C++ function here also renames it for scripts.
#define ZU_KESTA_BIND(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, kestafile, .handles = 0)
// For operations whose one handle must not be null. A null handle is reported, the operation is
// skipped and the script gets 0.
#define ZU_KESTA_BINDCHECKED(c, op) ZU_WEX_BINDCHECKEDAS(c, #op, op, kestafile, .handles = 1, .fail = 0)

int zu_kesta_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // The installer binds itself too, so a script can run it on another class; it is checked
    // because it would bind into whatever class it receives.
    ZU_KESTA_BINDCHECKED(c, zu_kesta_ginstall);
    ZU_KESTA_BIND(c, zu_kesta_main);
    ZU_KESTA_BIND(c, zu_kesta_displaywindow);
    ZU_KESTA_BIND(c, zu_kesta_display);
    ZU_KESTA_BIND(c, zu_kesta_recordundo);
    ZU_KESTA_BIND(c, zu_kesta_undo);
    ZU_KESTA_BIND(c, zu_kesta_getmousex);
    ZU_KESTA_BIND(c, zu_kesta_getmousey);
    ZU_KESTA_BIND(c, zu_kesta_getbitmap);
    ZU_KESTA_BINDCHECKED(c, zu_kesta_setbitmap);
    ZU_KESTA_BIND(c, zu_kesta_getbrush);
    // The check applies to scripts only. C++ code passes null on purpose, as
    // zu_kesta_brushgetpoint does to drop the brush, but a script cannot clear it this way.
    ZU_KESTA_BINDCHECKED(c, zu_kesta_setbrush);
    ZU_KESTA_BIND(c, zu_kesta_getbrushcolor);
    ZU_KESTA_BIND(c, zu_kesta_setbrushcolor);
    ZU_KESTA_BIND(c, zu_kesta_getprecision);
    ZU_KESTA_BIND(c, zu_kesta_getoldpalette);
    ZU_KESTA_BIND(c, zu_kesta_getlastpalette);
    ZU_KESTA_BIND(c, zu_kesta_getcurrentpalette);
    ZU_KESTA_BIND(c, zu_kesta_newpicture);
    ZU_KESTA_BIND(c, zu_kesta_setsize);
    ZU_KESTA_BIND(c, zu_kesta_changesize);
    // Gives null when the file dialog is left without a name. The two checked saves below catch
    // that value if a script passes it on.
    ZU_KESTA_BIND(c, zu_kesta_load);
    ZU_KESTA_BINDCHECKED(c, zu_kesta_save);
    ZU_KESTA_BINDCHECKED(c, zu_kesta_saveas);
    ZU_KESTA_BIND(c, zu_kesta_shiftview);
    ZU_KESTA_BIND(c, zu_kesta_shiftpicture);
    ZU_KESTA_BIND(c, zu_kesta_viewpict);
    ZU_KESTA_BIND(c, zu_kesta_drawpoint);
    ZU_KESTA_BIND(c, zu_kesta_drawline);
    ZU_KESTA_BIND(c, zu_kesta_drawsquare);
    ZU_KESTA_BIND(c, zu_kesta_drawbox);
    ZU_KESTA_BIND(c, zu_kesta_drawcurve);
    ZU_KESTA_BIND(c, zu_kesta_drawcircle);
    ZU_KESTA_BIND(c, zu_kesta_drawelipse);
    ZU_KESTA_BIND(c, zu_kesta_drawfill);
    ZU_KESTA_BIND(c, zu_kesta_drawfillh);
    ZU_KESTA_BIND(c, zu_kesta_drawfillv);
    // The text, disc and colour commands open the same dialogs as in the editor, so a script call
    // waits for the user.
    ZU_KESTA_BIND(c, zu_kesta_brushsetsmalltext);
    ZU_KESTA_BIND(c, zu_kesta_brushsettext);
    ZU_KESTA_BIND(c, zu_kesta_brushgetpoint);
    ZU_KESTA_BIND(c, zu_kesta_brushgetcolor);
    ZU_KESTA_BIND(c, zu_kesta_brushcreate);
    ZU_KESTA_BIND(c, zu_kesta_brushcreatesmooth);
    ZU_KESTA_BIND(c, zu_kesta_brushmove);
    ZU_KESTA_BIND(c, zu_kesta_brushcopy);
    ZU_KESTA_BIND(c, zu_kesta_brushmirrorh);
    ZU_KESTA_BIND(c, zu_kesta_brushmirrorv);
    ZU_KESTA_BIND(c, zu_kesta_brushrotate);
    ZU_KESTA_BIND(c, zu_kesta_brushsetsize);
    ZU_KESTA_BIND(c, zu_kesta_brushchangesize);
    // The palette commands work on the editor's own picture and marks, so a script sets the
    // picture first. The two palette write functions behind them are not bound here.
    ZU_KESTA_BIND(c, zu_kesta_colorsimport);
    ZU_KESTA_BIND(c, zu_kesta_colorsdefault);
    ZU_KESTA_BIND(c, zu_kesta_colorscopy);
    ZU_KESTA_BIND(c, zu_kesta_colorsgradient);
    ZU_KESTA_BIND(c, zu_kesta_colorsscan);
    ZU_KESTA_BIND(c, zu_kesta_colorsmonochrome);
    ZU_KESTA_BIND(c, zu_kesta_colorsadjust);
    ZU_KESTA_BIND(c, zu_kesta_colorscopyblock);
    ZU_KESTA_BIND(c, zu_kesta_colorsreduce);
    ZU_KESTA_BIND(c, zu_kesta_colorsorganize);
    // Each filter keeps asking for rectangles and returns to the script only when a click or the
    // rubber band is cancelled.
    ZU_KESTA_BIND(c, zu_kesta_filtersmooth);
    ZU_KESTA_BIND(c, zu_kesta_filtermonochrome);
    ZU_KESTA_BIND(c, zu_kesta_filteraddcolor);
    ZU_KESTA_BIND(c, zu_kesta_filterreplacecolor);
    ZU_KESTA_BIND(c, zu_kesta_filterrgbtoalpha);
    ZU_KESTA_BIND(c, zu_kesta_filteralphatorgb);
    ZU_KESTA_BIND(c, zu_kesta_createvideo);
    ZU_KESTA_BIND(c, zu_kesta_viewvideo);
    ZU_KESTA_BIND(c, zu_kesta_printvideoinfo);
    // The result is the same whatever happened in the bindings above, so it tells a caller nothing
    // about them.
    return 0;
}
