// Build-time tools: small programs over the engine library that make the
// data the build bundles. Like the host program, a tool runs the engine on
// a thread whose stack lies below 4 GiB, with the driver started.
//
// SIGTERM and SIGINT are answered as the host answers them: the driver
// stops in order and the tool ends with status 128 + the signal number.
// A tool pumps no events, so the signal is answered when its body returns
// (a body may end early once zu_platform_getquitstatus() is above 0), or
// at once should the body turn the event loop.
#pragma once

#include "../platform/zu_platform.h"
#include "zu_driver.h"
#include "zu_sys.h"

#include <cstdio>

struct zu_ttool {
    int argc;
    char **argv;
    int (*body)(int argc, char **argv);
};

inline zu_texternplugin *zu_tool_table;

inline void zu_tool_quit(void)
{
    if (zu_tool_table != nullptr) zu_driver_stop(zu_tool_table);
    zu_tool_table = nullptr;
}

// A signal leaves the engine where it stood: its blocks are in use, not
// leaked, so the stop lists none of them.
inline void zu_tool_signalquit(void)
{
    zu_sys_setdebugmode(0);
    zu_tool_quit();
}

inline int zu_tool_thread(void *argument)
{
    zu_ttool *tool = static_cast<zu_ttool *>(argument);
    zu_texternplugin *table = zu_driver_start(nullptr, 0x100000, tool->argv[0]);
    zu_driver_setexternplugin(table);
    zu_tool_table = table;
    zu_platform_setquithandler(zu_tool_signalquit);
    // The tools write data; memory checks would only slow them down.
    zu_sys_setdebugmode(0);
    int result = tool->body(tool->argc, tool->argv);
    zu_platform_setquithandler(nullptr);
    zu_tool_quit();
    int quit = zu_platform_getquitstatus();
    return quit > 0 ? quit : result;
}

inline int zu_tool_main(int argc, char **argv, int (*body)(int, char **))
{
    zu_platform_catchsignals();
    zu_ttool tool = {argc, argv, body};
    return zu_platform_runthread(zu_tool_thread, &tool, 16 * 1024 * 1024);
}
