// Velkoran Zu option fields: script bindings.
#include "zu_field.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_grapheditor.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstring>
#include <strings.h>

// Script bindings: a null field is a script error and gives 0.

namespace {

// Reports name this file.
constexpr char fieldfile[] = __FILE__;

} // namespace

// Checked: a null field. The colour getters write the four components
// back into arguments 2 to 5.
#define ZU_FIELD_BIND(c, operation) ZU_WEX_BINDCHECKEDAS((c), #operation, operation, fieldfile)

// Registers the field functions on the script class c, one line for each function. ZU_FIELD_BIND
// makes the script name from the identifier with #operation, so renaming a function here also
// renames it for the scripts that call it. The four ZU_WEX_BIND lines go without the null check.
int zu_field_ginstall(zu_twex *c)
{
    // The installer is bound too, so a script can call it with a class of its own; here the
    // checked argument is that class, not a field.
    ZU_FIELD_BIND(c, zu_field_ginstall);
    ZU_FIELD_BIND(c, zu_field_getparentclass);
    ZU_FIELD_BIND(c, zu_field_setparentclass);
    // Plain bindings for the next three: a null argument is not reported as a null field here.
    ZU_WEX_BIND(c, zu_field_new);
    ZU_WEX_BIND(c, zu_field_load);
    ZU_WEX_BIND(c, zu_field_loadchunck);
    ZU_FIELD_BIND(c, zu_field_save);
    ZU_FIELD_BIND(c, zu_field_savechunck);
    // Unlike zu_fifo_free, this is bound without the check, so a null field reaches zu_field_free
    // itself instead of ending as a script error.
    ZU_WEX_BIND(c, zu_field_free);
    ZU_FIELD_BIND(c, zu_field_importfromtexteditor);
    ZU_FIELD_BIND(c, zu_field_exporttotexteditor);
    ZU_FIELD_BIND(c, zu_field_getname);
    ZU_FIELD_BIND(c, zu_field_setname);
    ZU_FIELD_BIND(c, zu_field_deleteall);
    ZU_FIELD_BIND(c, zu_field_copy);
    ZU_FIELD_BIND(c, zu_field_insertkey);
    ZU_FIELD_BIND(c, zu_field_insertindexedkey);
    ZU_FIELD_BIND(c, zu_field_deletekey);
    ZU_FIELD_BIND(c, zu_field_renamekey);
    ZU_FIELD_BIND(c, zu_field_getnbkey);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyname);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyname);
    ZU_FIELD_BIND(c, zu_field_getkeyindex);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyvalue);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyvalue);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyint);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyint);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyfloat);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyfloat);
    ZU_FIELD_BIND(c, zu_field_getindexedkeycontrol);
    ZU_FIELD_BIND(c, zu_field_setindexedkeycontrol);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyid);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyid);
    // Arguments 2 to 5 are four places, one for each component, so a change in the parameter order
    // of this function must keep them there.
    ZU_FIELD_BIND(c, zu_field_getindexedkeycolor);
    ZU_FIELD_BIND(c, zu_field_setindexedkeycolor);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyfield);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyfield);
    ZU_FIELD_BIND(c, zu_field_moveindexedkeyup);
    ZU_FIELD_BIND(c, zu_field_moveindexedkeydown);
    ZU_FIELD_BIND(c, zu_field_moveindexedkeytopos);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyname);
    // The typed accessors bound above for indexed keys come again here for named keys; a new value
    // kind needs a line in both groups.
    ZU_FIELD_BIND(c, zu_field_getnamedkeyvalue);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyvalue);
    ZU_FIELD_BIND(c, zu_field_getnamedkeyint);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyint);
    ZU_FIELD_BIND(c, zu_field_getnamedkeyfloat);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyfloat);
    ZU_FIELD_BIND(c, zu_field_getnamedkeycontrol);
    ZU_FIELD_BIND(c, zu_field_setnamedkeycontrol);
    ZU_FIELD_BIND(c, zu_field_getnamedkeyid);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyid);
    ZU_FIELD_BIND(c, zu_field_getnamedkeycolor);
    ZU_FIELD_BIND(c, zu_field_setnamedkeycolor);
    ZU_FIELD_BIND(c, zu_field_getnamedkeyfield);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyfield);
    ZU_FIELD_BIND(c, zu_field_movenamedkeyup);
    ZU_FIELD_BIND(c, zu_field_movenamedkeydown);
    ZU_FIELD_BIND(c, zu_field_movenamedkeytopos);
    ZU_FIELD_BIND(c, zu_field_gettexteditor);
    ZU_FIELD_BIND(c, zu_field_settexteditor);
    ZU_FIELD_BIND(c, zu_field_getgrapheditor);
    ZU_FIELD_BIND(c, zu_field_setgrapheditor);
    ZU_FIELD_BIND(c, zu_field_controlkey);
    ZU_FIELD_BIND(c, zu_field_controlallkey);
    // The result is a constant and tells nothing about the bindings made above.
    return 0;
}
