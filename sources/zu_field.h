// Velkoran Zu option fields: named lists of typed keys. So far only what
// system services ask of the options store; a null field does nothing.
#pragma once

#include "zu_types.h"

struct zu_tfield;

int zu_field_setnamedkeyvalue(zu_tfield *field, const char *key, const char *value);
int zu_field_getnamedkeyint(zu_tfield *field, const char *key, int component);
