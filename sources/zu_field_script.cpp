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
#include "zu_wextools.h"
#include "zu_winbox.h"

#include <cstring>
#include <strings.h>

// Script bindings: a null field is a script error and gives 0.

namespace {

bool nullhandle()
{
    void *p = nullptr;
    zu_wex_getargumentvoid(0, &p);
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, __LINE__);
    return true;
}

template <auto F> int32_t checked(void) { return nullhandle() ? 0 : zu_wex_wrap<F>(); }
template <auto F> float checkedfloat(void) { return nullhandle() ? 0.0f : zu_wex_wrapfloat<F>(); }

template <auto F> int bindchecked(zu_twex *c, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_floating_point_v<R>)
        return zu_wex_registerfloatfunction(c, name, checkedfloat<F>);
    else if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(c, name, checked<F>);
    else
        return zu_wex_registerintfunction(c, name, checked<F>);
}

// The colour getters write the four components into arguments 2 to 5.
template <typename K, void (*F)(zu_tfield *, K, int32_t *, int32_t *, int32_t *, int32_t *)> int32_t getcolor(void)
{
    if (nullhandle()) return 0;
    zu_twexarg<zu_tfield *> field;
    zu_twexarg<K> key;
    field.read(0);
    key.read(1);
    int32_t c[4];
    F(field.get(), key.get(), &c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 4; i++)
        zu_wex_setargumentint(2 + i, c[i]);
    return 0;
}

} // namespace

#define ZU_FIELD_BIND(c, operation) bindchecked<operation>((c), #operation)

int zu_field_ginstall(zu_twex *c)
{
    ZU_FIELD_BIND(c, zu_field_ginstall);
    ZU_FIELD_BIND(c, zu_field_getparentclass);
    ZU_FIELD_BIND(c, zu_field_setparentclass);
    ZU_WEX_BIND(c, zu_field_new);
    ZU_WEX_BIND(c, zu_field_load);
    ZU_WEX_BIND(c, zu_field_loadchunck);
    ZU_FIELD_BIND(c, zu_field_save);
    ZU_FIELD_BIND(c, zu_field_savechunck);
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
    zu_wex_registerintfunction(c, "zu_field_getindexedkeycolor", getcolor<int, zu_field_getindexedkeycolor>);
    ZU_FIELD_BIND(c, zu_field_setindexedkeycolor);
    ZU_FIELD_BIND(c, zu_field_getindexedkeyfield);
    ZU_FIELD_BIND(c, zu_field_setindexedkeyfield);
    ZU_FIELD_BIND(c, zu_field_moveindexedkeyup);
    ZU_FIELD_BIND(c, zu_field_moveindexedkeydown);
    ZU_FIELD_BIND(c, zu_field_moveindexedkeytopos);
    ZU_FIELD_BIND(c, zu_field_setnamedkeyname);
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
    zu_wex_registerintfunction(c, "zu_field_getnamedkeycolor", getcolor<const char *, zu_field_getnamedkeycolor>);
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
    return 0;
}
