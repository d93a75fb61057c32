// Velkoran Zu file layer. So far: deleting a file by name.
#pragma once

#include "zu_types.h"

int zu_file_kill(const char *name);
