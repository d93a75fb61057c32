// Brimfold: the host program. The process's main thread only starts the
// engine's thread (its stack below 4 GiB) and waits for it.
#include "zu_driver.h"
#include "zu_sys.h"
#include "../platform/zu_platform.h"

namespace {

struct gameargs {
    int argc;
    char **argv;
};

int game_main(void *data)
{
    gameargs *args = static_cast<gameargs *>(data);
    const char *commandline = args->argc > 1 ? args->argv[1] : nullptr;
    zu_texternplugin *table = zu_driver_start(commandline, 0x100000, args->argv[0]);
    zu_driver_setexternplugin(table);
    zu_driver_printconsol("Velkoran Zu: driver started");
    zu_driver_stop(table);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    gameargs args{argc, argv};
    return zu_platform_runthread(game_main, &args, 8 * 1024 * 1024);
}
