// Velkoran Zu script tools.
#include "zu_wextools.h"

#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstdio>

int zu_wextools_install(void) { return 0; }
void zu_wextools_uninstall(void) {}

void zu_wextools_error(const char *file, int line)
{
    tstr name = "", text;
    int32_t scriptline = 0;
    zu_wex_getcurrentclass(name, nullptr, nullptr, &scriptline);
    zu_winbox_printconsol("Wex execution error detected:");
    snprintf(text, sizeof text, "  Error WEX namespace:\"%.480s\"", name);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error WEX line:%d", scriptline);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error C file:\"%.480s\"", file == nullptr ? "" : file);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error C line:%d", line);
    zu_winbox_printconsol(text);
}
