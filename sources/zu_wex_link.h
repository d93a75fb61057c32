// Velkoran Zu Wex linking, between the compiler's finish and the linker.
#pragma once
#include "zu_wex.h"

// zu_wex_compilesetreference told the label each operand text entry names
// (-1 for none) for a class just compiled: labelof holds count entries, or
// is null.
void zu_wex_compilelinklabels(zu_twex *wexclass, const int32_t *labelof, int count);
