// Velkoran Zu driver, device implementation: the process entry point and the
// application delegate, which runs the game once launching has finished.
//
// This file defines main and calls game_main, so it lives apart from the
// rest of the device: a program with a main of its own (the test and
// benchmark runners) never takes it from the engine library.
#include "zu_driver.h"

#include "../platform/zu_platform.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int global_argc;
char **global_argv;

namespace {

// Runs the whole game on the application's main thread, then ends the
// process; a game that could not start ends it with its failure status,
// and a signal that came while no input pump answered it with 128 + its
// number (the engine is down in order by now).
void startloop(void *)
{
    int status = game_main(global_argc, global_argv);
    if (zu_platform_getquitstatus() > 0) status = zu_platform_getquitstatus();
    if (status != 0) {
        fflush(stdout);
        exit(status);
    }
    zu_driver_exit();
}

void applicationdidfinishlaunching(void)
{
    tstr folder;
    zu_platform_getresourcedirectory(folder, sizeof folder);
    // Another folder's pack must not be played in its place.
    if (chdir(folder) != 0) {
        fprintf(stderr, "Resource folder not found: %s\n", folder);
        fflush(stdout);
        exit(1);
    }
    tstr documents;
    zu_platform_getdocumentsoption(documents, sizeof documents);
    if (documents[0] != 0) zu_driver_setdocumentsdirectory(documents);
    // The launch returns before the game starts.
    zu_platform_performonmainthread(startloop, nullptr);
}

void applicationwillterminate(void) {}

const zu_tplatformapplication zu_uiapplicationdelegate = {applicationdidfinishlaunching, applicationwillterminate};

} // namespace

int main(int argc, char **argv)
{
    global_argc = argc;
    global_argv = argv;
    zu_platform_catchsignals();
    return zu_platform_applicationmain(&global_argc, global_argv, &zu_uiapplicationdelegate);
}
