// Velkoran Zu kernel: the authoring desktop. For now only the redraw that
// the base editor's property windows ask for after each edit.
#include "zu_velkoran.h"

#include "zu_baseed.h"

void zu_velkoran_display(int forcerefresh)
{
    // The editor view can be drawn only while a drag or flight loop has it
    // installed; outside those loops the windows edit an uninstalled base.
    if (forcerefresh != 0 && zu_baseed_geteditmode() == 1)
        zu_baseed_display(zu_baseed_getptrbase());
}
