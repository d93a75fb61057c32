// Velkoran Zu base editor: the play test. The edited base runs as the game
// runs it, with its compiled scripts, until they quit or escape is pressed.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_sound.h"
#include "zu_sys.h"
#include "zu_velkoran.h"

namespace {

constexpr char FASTRENDERING[] = "baseeditor_fastrendering";
// Engine key 0 is escape.
constexpr int KEYESCAPE = 0;

} // namespace

int zu_baseed_test(zu_tbase *base)
{
    if (base == nullptr || zu_base_getworld3d(base) == nullptr) return 0;
    // The fast rendering keeps a base's scripts from loading; the test
    // needs them, so the option reads "0" while it runs.
    zu_tfield *options = zu_sys_getfield();
    const bool fast = zu_field_getnamedkeyint(options, FASTRENDERING, 0) != 0;
    zu_field_setnamedkeyvalue(options, FASTRENDERING, "0");
    ptr_tbaseed.editmode = 2;
    zu_keyboard_install();
    zu_sound_init();
    zu_velkoran_installeng3d(ZU_ENG3D_HARDWARE);
    zu_base_install(base);
    // A level whose program could not be loaded is not installed: there is
    // nothing to play, and nothing would ever quit it.
    const bool installed = zu_base_isinstalled(base) != 0;
    while (installed && zu_base_manage(base) == -1 && zu_keyboard_getkey(KEYESCAPE) == 0) {
    }
    if (installed) zu_base_uninstall(base);
    zu_eng3d_uninstall();
    zu_sound_reset();
    zu_keyboard_uninstall();
    ptr_tbaseed.editmode = 0;
    if (fast) zu_field_setnamedkeyvalue(options, FASTRENDERING, "1");
    return installed ? 0 : -1;
}
