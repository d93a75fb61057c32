// Velkoran Zu script tools: glue between compiled classes and the engine.
#pragma once

#include "zu_types.h"

struct zu_twex;

// Reports a failed engine call made from a script (null handle, buffer or
// class): five console lines naming the class, script line, file and line.
void zu_wextools_error(const char *file, int line);
int zu_wextools_install(void);
void zu_wextools_uninstall(void);
// Loads a script class by its file's extension (".wex" source, else a
// compiled class) and binds the engine's operations to it; null when the
// file is missing or does not load.
zu_twex *zu_wextools_loadwex(const char *filename);
