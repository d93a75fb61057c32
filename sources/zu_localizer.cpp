// Velkoran Zu localizer: dialogue lines as subtitles and positional voices.
#include "zu_localizer.h"
