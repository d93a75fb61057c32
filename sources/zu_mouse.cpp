// Velkoran Zu pointer state.
#include "zu_mouse.h"

tmouse ptr_tmouse;

int zu_mouse_getleftbutton(void) { return ptr_tmouse.button & 1; }
int zu_mouse_getrightbutton(void) { return (ptr_tmouse.button >> 1) & 1; }
