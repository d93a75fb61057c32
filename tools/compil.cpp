// The text console: usage compil [filename.wex | command | --help]
// Runs the engine without a screen, its console on standard input and
// output: the command line is opened by its extension or run as a console
// command; without one, lines are read after "> " until "exit" or the end
// of the input. The exit status says whether the last file or command
// succeeded (0) or failed (1); a signal ends it with 128 + its number.
#include "zu_tool.h"

#include "zu_velkoran.h"
#include "zu_wextools.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int compil(int argc, char **argv)
{
    // The arguments become one command line again; those with blanks keep
    // their quotes.
    std::string line;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (!line.empty()) line += ' ';
        line += a.find_first_of(" ,") == std::string::npos ? a : "\"" + a + "\"";
    }
    // Cut short it would run another command than the one given.
    if (line.size() > 511) {
        fputs("compil: the command line is longer than 511 characters; nothing of it ran\n", stderr);
        return 1;
    }
    zu_sys_setcommandline(line.c_str());
    zu_driver_setconsolemode(1);
    if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) == 0) return 1;
    zu_wextools_main();
    int status = zu_wextools_getstatus();
    zu_velkoran_uninstall();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // No window and no sound: the device stand-in runs its screen off-screen.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return zu_tool_main(argc, argv, compil);
}
