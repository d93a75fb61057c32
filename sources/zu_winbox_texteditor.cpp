// Velkoran Zu window toolkit: the text and script editor window.
#include "zu_winbox.h"

int zu_winbox_texteditor(const char *, zu_twbtexteditor **, int, int, int, int, int) { return 0; }
