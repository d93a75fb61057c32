// Velkoran Zu window toolkit: the field editor dialog.
#include "zu_winbox.h"

#include "zu_field.h"

zu_tfield *zu_winbox_field(zu_tfield *field, const char *, zu_twinboxtreeselect *, int, int)
{
    return field != nullptr ? field : zu_field_new();
}
