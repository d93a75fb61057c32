// Velkoran Zu localizer: dialogue lines as subtitles and positional voices: script bindings.
#include "zu_localizer.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

int zu_localizer_ginstall(zu_twex *) { return 0; }
