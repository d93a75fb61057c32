// Brimfold: the host program's game. The device shell calls game_main on
// the application's main thread once launching has finished.
#include "zu_driver.h"
#include "zu_sys.h"

int game_main(int argc, char **argv)
{
    const char *commandline = argc > 1 ? argv[1] : nullptr;
    zu_texternplugin *table = zu_driver_start(commandline, 0x100000, argc > 0 ? argv[0] : nullptr);
    zu_driver_setexternplugin(table);
    zu_driver_printconsol("Velkoran Zu: driver started");
    zu_driver_stop(table);
    return 0;
}
