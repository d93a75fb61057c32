// Velkoran Zu keyboard state.
#include "zu_keyboard.h"

#include <cstring>

tkeyboard ptr_tkeyboard;

int8_t *zu_keyboard_gettable(void) { return ptr_tkeyboard.state; }

void zu_keyboard_cleartable(void) { memset(ptr_tkeyboard.state, 0, sizeof ptr_tkeyboard.state); }
