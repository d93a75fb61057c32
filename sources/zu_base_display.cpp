// Velkoran Zu levels: the end of display of a frame.
#include "zu_base.h"

// Stand-in until the display lands.
void zu_base_enddisplay(zu_tbase *) {}
