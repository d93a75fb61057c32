// Velkoran Zu materials: script bindings of the record, the texture cache
// and the material dialog.
#include "zu_material3d.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this module.
constexpr char materialfile[] = "sources/zu_material3d";
// The few reports that name the areas' own source files.
constexpr zu_twexsourcefile recordfile(__FILE__, "zu_material3d.cpp");
// This name serves both the direct report in ggeneratetexture and, through zu_twexsourcetext, the
// binding of zu_material3d_generatetxc, so errors from either one name the same source file.
constexpr zu_twexsourcefile texturefile(__FILE__, "zu_material3d_texture.cpp");

// Material arrays: the count and cell pointer are script arguments 0 and
// 1, read together and written back together.
void garrayinsert(int *count, void **cells, zu_tbitmap *bitmap)
{
    // The script side holds the cell pointer as a plain void pointer, while the insert takes the
    // address of a typed one. The typed local bridges the two, and it must be stored back
    // afterwards because the insert can change it.
    auto *array = static_cast<zu_tmaterial3d *>(*cells);
    zu_material3d_arrayinsert(count, &array, bitmap);
    *cells = array;
}

void garrayinsertreference(int *count, void **cells, const char *name, void *palette, void *pixels)
{
    auto *array = static_cast<zu_tmaterial3d *>(*cells);
    zu_material3d_arrayinsertreference(count, &array, name, palette, pixels);
    *cells = array;
}

// One body serves both ways of releasing an array, since the two functions share a signature. Each
// instantiation is a function of its own with its own address, which is what the binding needs.
template <void (*F)(int32_t *, zu_tmaterial3d **)> void garrayrelease(int *count, void **cells)
{
    auto *array = static_cast<zu_tmaterial3d *>(*cells);
    F(count, &array);
    *cells = array;
}

// Generating needs a material or a picture; only both missing is reported.
zu_tbitmap *ggeneratetexture(zu_tmaterial3d *material, zu_tbitmap *source, int type, int size)
{
    // Either argument alone is enough. A material that turns out to have no picture passes this
    // test and gives null from zu_material3d_generatetexture without a script error.
    if (material == nullptr && source == nullptr) {
        zu_wextools_error(texturefile.text, __LINE__);
        return nullptr;
    }
    return zu_material3d_generatetexture(material, source, type, size);
}

} // namespace

// Unchecked wrappers pass their arguments on (int and pointer
// out-arguments written back); checked ones report a null material (first
// argument) as a script error and give 0; ZERO: the wrapper answers 0
// whatever the operation returns.
#define ZU_MATERIAL3D_BINDWITH(c, op, file, n, ...)                                                                    \
    ZU_WEX_BINDCHECKEDAS(c, #op, op, file, .handles = zu_wex_handlemask(op, n), __VA_ARGS__)
// The four shorthands differ in two choices only: whether the handle count is 0 or 1, and whether
// the answer is forced to zero. The script name is made from the function name, so renaming a
// function here also renames what scripts have to call.
#define ZU_MATERIAL3D_BIND(c, op) ZU_MATERIAL3D_BINDWITH(c, op, materialfile, 0)
#define ZU_MATERIAL3D_BINDZERO(c, op) ZU_MATERIAL3D_BINDWITH(c, op, materialfile, 0, .answer = zu_wexanswer_zero)
#define ZU_MATERIAL3D_BINDCHECKED(c, op) ZU_MATERIAL3D_BINDWITH(c, op, materialfile, 1)
#define ZU_MATERIAL3D_BINDCHECKEDZERO(c, op) ZU_MATERIAL3D_BINDWITH(c, op, materialfile, 1, .answer = zu_wexanswer_zero)

int zu_material3d_ginstall(zu_twex *wexclass)
{
    zu_twex *c = wexclass;
    // The installer binds itself too, under the record's source file name instead of the module
    // name that the bindings below report.
    ZU_MATERIAL3D_BINDWITH(c, zu_material3d_ginstall, zu_twexsourcetext<recordfile>::text, 1,
                           .answer = zu_wexanswer_zero);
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
    // This is the one binding here with a handle count of 2, so the null check reaches past the
    // material to the second argument.
    ZU_MATERIAL3D_BINDWITH(c, zu_material3d_setbitmap, materialfile, 2, .answer = zu_wexanswer_zero);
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
    // Both installers get the same class, so a single call of zu_material3d_ginstall registers the
    // record, the texture cache and the dialog together.
    zu_material3d_texture_ginstall(c);
    zu_material3d_edit_ginstall(c);
    ZU_MATERIAL3D_BIND(c, zu_material3d_arraygetbitmap);
    ZU_MATERIAL3D_BIND(c, zu_material3d_arraygetmaterial);
    ZU_MATERIAL3D_BIND(c, zu_material3d_arraygetmaterialindex);
    // The name is spelled out because the bound function is the local adapter; scripts must still
    // see the zu_material3d_ name. With handles at 0, a null cell pointer is not reported.
    ZU_WEX_BINDCHECKEDAS(c, "zu_material3d_arrayinsert", garrayinsert, materialfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_material3d_arrayinsertreference", garrayinsertreference, materialfile, .handles = 0);
    // The release adapters write the count and the cell pointer back as the inserts do, so the
    // script's two variables follow what the release did to the array.
    ZU_WEX_BINDCHECKEDAS(c, "zu_material3d_arrayfree", garrayrelease<zu_material3d_arrayfree>, materialfile,
                         .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_material3d_arrayfreereference", garrayrelease<zu_material3d_arrayfreereference>,
                         materialfile, .handles = 0);
    return 0;
}

// The texture cache.
void zu_material3d_texture_ginstall(zu_twex *c)
{
    // No handle check is asked for, because a null material is valid when a picture is given. The
    // adapter does its own test for both missing.
    ZU_WEX_BINDAS(c, "zu_material3d_generatetexture", ggeneratetexture);
    // Alpha and size read and written back.
    ZU_MATERIAL3D_BIND(c, zu_material3d_getcachedtextureinfo);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexture);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexturedirectory);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturedirectory);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexturedirectorymipmap);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturedirectorymipmap);
    ZU_WEX_BIND(c, zu_material3d_getcachedtexturedirectorymask);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturedirectorymask);
    ZU_WEX_BIND(c, zu_material3d_iscachedtexturememory);
    ZU_WEX_BIND(c, zu_material3d_setcachedtexturememory);
    ZU_MATERIAL3D_BIND(c, zu_material3d_getinfotxc);
    ZU_WEX_BIND(c, zu_material3d_loadtxc);
    // The checked first argument here is the picture, not a material. A null path is not reported,
    // and the -1 that the function returns for it, or for a file it can't open, reaches the script
    // as 0.
    ZU_MATERIAL3D_BINDWITH(c, zu_material3d_generatetxc, zu_twexsourcetext<texturefile>::text, 1,
                           .answer = zu_wexanswer_zero);
}

// The material dialog.
void zu_material3d_edit_ginstall(zu_twex *wexclass) { ZU_MATERIAL3D_BINDCHECKEDZERO(wexclass, zu_material3d_edit); }
