// Velkoran Zu localizer: dialogue lines as subtitles and positional voices.
#pragma once

#include "zu_types.h"

struct zu_twex;

int zu_localizer_ginstall(zu_twex *wexclass);
