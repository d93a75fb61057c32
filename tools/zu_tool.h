// Build-time tools: small programs over the engine library that make the
// data the build bundles. Like the host program, a tool runs the engine on
// a thread whose stack lies below 4 GiB, with the driver started.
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

inline int zu_tool_thread(void *argument)
{
    zu_ttool *tool = static_cast<zu_ttool *>(argument);
    zu_texternplugin *table = zu_driver_start(nullptr, 0x100000, tool->argv[0]);
    zu_driver_setexternplugin(table);
    // The tools write data; memory checks would only slow them down.
    zu_sys_setdebugmode(0);
    int result = tool->body(tool->argc, tool->argv);
    zu_driver_stop(table);
    return result;
}

inline int zu_tool_main(int argc, char **argv, int (*body)(int, char **))
{
    zu_ttool tool = {argc, argv, body};
    return zu_platform_runthread(zu_tool_thread, &tool, 16 * 1024 * 1024);
}
