// Velkoran Zu base editor: the long and short names of the render modes,
// looked up both ways, and the two lists that offer them.
#include "zu_baseed.h"

#include "zu_eng3d.h"
#include "zu_str.h"
#include "zu_winbox.h"

namespace {

void nameof(const char *const *table, int mode, char *out)
{
    if (out == nullptr) return;
    out[0] = 0;
    // Negative modes fall outside as large unsigned ones.
    if ((unsigned)mode < (unsigned)ZU_RENDER_NBMODE) zu_str_copy(out, table[mode]);
}

int selectfrom(const char *const *table)
{
    zu_winbox_freeselect();
    for (int i = 0; i < ZU_RENDER_NBMODE; i++)
        zu_winbox_addselect(0, table[i], 0);
    int chosen = zu_winbox_select("Select shader", nullptr, nullptr, -1, -1, 0);
    return chosen < 0 || chosen >= ZU_RENDER_NBMODE ? 0 : chosen;
}

} // namespace

void zu_baseed_getindexedrendername(int mode, char *out) { nameof(zu_render_modename, mode, out); }

void zu_baseed_getindexedrendershortname(int mode, char *out) { nameof(zu_render_modeshortname, mode, out); }

int zu_baseed_getrendernameindex(const char *name) { return zu_render_getmodefromname(name); }

int zu_baseed_getrendershortnameindex(const char *name) { return zu_render_getmodefromshortname(name); }

int zu_baseed_selectnamedrender(void) { return selectfrom(zu_render_modename); }

int zu_baseed_selectshortnamedrender(void) { return selectfrom(zu_render_modeshortname); }
