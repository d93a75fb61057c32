// Velkoran Zu kernel: the desktop's menu bar. For now only the File title
// with its "Exit" entry, so that the desktop can be left.
#include "zu_velkoran.h"

#include "zu_winbox.h"

zu_twinboxmenu *zu_velkoran_menubarcreate(void)
{
    zu_twinboxmenu *menu = zu_winbox_createmenu();
    zu_winbox_addmenu(menu, "File", "Exit");
    return menu;
}

int zu_velkoran_menubarrun(int code)
{
    if (code < 0) return 0;
    return code == zu_winbox_getmenu(ptr_tvelkoran.menubar, "File", "Exit") ? 2 : 0;
}
