// Velkoran Zu option fields.
#include "zu_field.h"

// No field can be made yet, so every store the engine holds is null.
int zu_field_setnamedkeyvalue(zu_tfield *field, const char *, const char *) { return field == nullptr ? -1 : 0; }
int zu_field_getnamedkeyint(zu_tfield *, const char *, int) { return 0; }
