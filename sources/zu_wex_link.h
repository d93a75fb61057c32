// Velkoran Zu Wex linking, between the compiler's finish and the linker.
#pragma once
#include "zu_wex.h"

// zu_wex_compilesetreference told the label each operand text entry names
// (-1 for none) for a class just compiled: labelof holds count entries, or
// is null.
void zu_wex_compilelinklabels(zu_twex *wexclass, const int32_t *labelof, int count);

// Whether the instruction's jumps name something, reported when not.
typedef bool (*zu_twexjumpcheck)(zu_twex *wexclass, twexinstruction &instruction, const int32_t *labelof, int count);
// zu_wex_compilestockparam and, given check, every instruction checked and
// the class linked in the same pass. False when a jump named nothing: the
// class is then linked no further.
bool zu_wex_compilestockandlink(zu_twex *wexclass, const int32_t *labelof, int count, zu_twexjumpcheck check);
