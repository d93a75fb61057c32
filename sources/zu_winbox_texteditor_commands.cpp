// Velkoran Zu window toolkit: the text editor's File, Bitmap, Wex and
// Plugin commands.
#include "zu_winbox_texteditor.h"

int zu_winbox_texteditorcommand(ttexteditorstate *, int) { return 0; }
