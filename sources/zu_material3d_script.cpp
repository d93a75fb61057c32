// Velkoran Zu materials: script bindings of the record, the texture cache
// and the material dialog.
#include "zu_material3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

#include <tuple>
#include <type_traits>
#include <utility>

// Script bindings -------------------------------------------------------------------

namespace {

// Reports name this module.
constexpr char materialfile[] = "sources/zu_material3d";
// The few reports that name the areas' own source files.
constexpr zu_twexsourcefile recordfile(__FILE__, "zu_material3d.cpp");
constexpr zu_twexsourcefile texturefile(__FILE__, "zu_material3d_texture.cpp");

// The count and cell pointer of a material array: script arguments 0 and
// 1, read together and written back together.
struct tarrayargs {
    int32_t count = 0;
    zu_tmaterial3d *cells = nullptr;
    void read()
    {
        zu_wex_getargumentint(0, &count);
        void *p = nullptr;
        zu_wex_getargumentvoid(1, &p);
        cells = static_cast<zu_tmaterial3d *>(p);
    }
    void writeback()
    {
        zu_wex_setargumentint(0, count);
        zu_wex_setargumentvoid(1, cells);
    }
};

// A null among the first `checked` handle arguments is a script error and
// gives 0; zero: the wrapper answers 0 whatever the operation returns.
template <auto F, int checked, bool zero = false> void bind(zu_twex *c, const char *name)
{
    zu_wex_registercheckedargs<F, 0, checked, zero ? zu_wexanswer_zero : zu_wexanswer_result, materialfile>(c, name);
}

int32_t garrayinsert(void)
{
    tarrayargs a;
    a.read();
    void *b = nullptr;
    zu_wex_getargumentvoid(2, &b);
    zu_material3d_arrayinsert(&a.count, &a.cells, static_cast<zu_tbitmap *>(b));
    a.writeback();
    return 0;
}

int32_t garrayinsertreference(void)
{
    tarrayargs a;
    a.read();
    zu_twexarg<const char *> name;
    name.read(2);
    void *palette = nullptr, *pixels = nullptr;
    zu_wex_getargumentvoid(3, &palette);
    zu_wex_getargumentvoid(4, &pixels);
    zu_material3d_arrayinsertreference(&a.count, &a.cells, name.get(), palette, pixels);
    a.writeback();
    return 0;
}

template <void (*F)(int32_t *, zu_tmaterial3d **)> int32_t garrayrelease(void)
{
    tarrayargs a;
    a.read();
    F(&a.count, &a.cells);
    a.writeback();
    return 0;
}

int32_t gginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(recordfile.text, __LINE__);
        return 0;
    }
    zu_material3d_ginstall(static_cast<zu_twex *>(c));
    return 0;
}

} // namespace

// Unchecked wrappers pass their arguments on; checked ones report a null
// material (first argument) as a script error.
#define ZU_MATERIAL3D_BIND(c, op) bind<op, 0>((c), #op)
#define ZU_MATERIAL3D_BINDZERO(c, op) bind<op, 0, true>((c), #op)
#define ZU_MATERIAL3D_BINDCHECKED(c, op) bind<op, 1>((c), #op)
#define ZU_MATERIAL3D_BINDCHECKEDZERO(c, op) bind<op, 1, true>((c), #op)

int zu_material3d_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    zu_wex_registerintfunction(c, "zu_material3d_ginstall", gginstall);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_getparentclass);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setparentclass);
    ZU_MATERIAL3D_BIND(c, zu_material3d_new);
    ZU_MATERIAL3D_BIND(c, zu_material3d_create);
    ZU_MATERIAL3D_BIND(c, zu_material3d_load);
    ZU_MATERIAL3D_BIND(c, zu_material3d_loadchunck);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_save);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_savechunck);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_free);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_copy);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_check);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_checkbitmap);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_getbitmap);
    bind<zu_material3d_setbitmap, 2, true>(c, "zu_material3d_setbitmap");
    ZU_MATERIAL3D_BIND(c, zu_material3d_gethandle3dindex);
    ZU_MATERIAL3D_BINDZERO(c, zu_material3d_sethandle3dindex);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_gethandle3d);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_sethandle3d);
    ZU_MATERIAL3D_BINDZERO(c, zu_material3d_render3dloadmaterial);
    ZU_MATERIAL3D_BINDZERO(c, zu_material3d_render3dunloadmaterial);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_disableanimation);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_isanimationenabled);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setanimationtypeblock);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setanimationtypescroll);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setanimationtypewave);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setanimationtypetexture);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_isanimationtypeblock);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_isanimationtypescroll);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_isanimationtypewave);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_isanimationtypetexture);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_getanimationspeed);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setanimationspeed);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_getanimationsize);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setanimationsize);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_getmipmap);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_getcompression);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_getfiltering);
    ZU_MATERIAL3D_BINDCHECKED(c, zu_material3d_isdynamic);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setmipmap);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setcompression);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setfiltering);
    ZU_MATERIAL3D_BINDCHECKEDZERO(c, zu_material3d_setdynamic);
    zu_material3d_texture_ginstall(c);
    zu_material3d_edit_ginstall(c);
    ZU_MATERIAL3D_BIND(c, zu_material3d_arraygetbitmap);
    ZU_MATERIAL3D_BIND(c, zu_material3d_arraygetmaterial);
    ZU_MATERIAL3D_BIND(c, zu_material3d_arraygetmaterialindex);
    zu_wex_registerintfunction(c, "zu_material3d_arrayinsert", garrayinsert);
    zu_wex_registerintfunction(c, "zu_material3d_arrayinsertreference", garrayinsertreference);
    zu_wex_registerintfunction(c, "zu_material3d_arrayfree", garrayrelease<zu_material3d_arrayfree>);
    zu_wex_registerintfunction(c, "zu_material3d_arrayfreereference", garrayrelease<zu_material3d_arrayfreereference>);
    return 0;
}

// The texture cache -------------------------------------------------------------------

namespace {

int32_t ggeneratetexture(void)
{
    zu_tmaterial3d *m = static_cast<zu_tmaterial3d *>(zu_wex_argvoid(0));
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_wex_argvoid(1));
    int32_t type = 0, size = 0;
    zu_wex_getargumentint(2, &type);
    zu_wex_getargumentint(3, &size);
    if (m == nullptr && b == nullptr) {
        zu_wextools_error(texturefile.text, __LINE__);
        return 0;
    }
    return (int32_t)zu_addr32(zu_material3d_generatetexture(m, b, type, size));
}

int32_t ggetcachedtextureinfo(void)
{
    zu_tmaterial3d *m = static_cast<zu_tmaterial3d *>(zu_wex_argvoid(0));
    int32_t a = 0, s = 0;
    zu_wex_getargumentint(1, &a);
    zu_wex_getargumentint(2, &s);
    int alpha = a, size = s;
    zu_material3d_getcachedtextureinfo(m, &alpha, &size);
    zu_wex_setargumentint(1, alpha);
    zu_wex_setargumentint(2, size);
    return 0;
}

int32_t ggetinfotxc(void)
{
    tstr path = "";
    zu_wex_getargumentstring(0, path);
    int alpha = 0, size = 0;
    int found = zu_material3d_getinfotxc(path, &alpha, &size);
    zu_wex_setargumentint(1, alpha);
    zu_wex_setargumentint(2, size);
    return found;
}

int32_t ggeneratetxc(void)
{
    zu_tbitmap *b = static_cast<zu_tbitmap *>(zu_wex_argvoid(0));
    tstr path = "";
    zu_wex_getargumentstring(1, path);
    if (b == nullptr) {
        zu_wextools_error(texturefile.text, __LINE__);
        return 0;
    }
    zu_material3d_generatetxc(b, path);
    return 0;
}

} // namespace

void zu_material3d_texture_ginstall(zu_twex *c)
{
    zu_wex_registervoidfunction(c, "zu_material3d_generatetexture", ggeneratetexture);
    zu_wex_registerintfunction(c, "zu_material3d_getcachedtextureinfo", ggetcachedtextureinfo);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexture);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexturedirectory);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturedirectory);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexturedirectorymipmap);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturedirectorymipmap);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexturedirectorymask);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturedirectorymask);
    ZU_WEX_BIND(c, zu_material3d_iscachedtexturememory);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturememory);
    zu_wex_registerintfunction(c, "zu_material3d_getinfotxc", ggetinfotxc);
    ZU_WEX_BIND(c, zu_material3d_loadtxc);
    zu_wex_registerintfunction(c, "zu_material3d_generatetxc", ggeneratetxc);
}

// The material dialog.
void zu_material3d_edit_ginstall(zu_twex *wexclass)
{
    zu_wex_registercheckedargs<zu_material3d_edit, 0, 1, zu_wexanswer_zero, materialfile>(wexclass,
                                                                                          "zu_material3d_edit");
}

