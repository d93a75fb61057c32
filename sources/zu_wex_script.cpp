// Velkoran Zu script language: the language's own operations offered to
// scripts (class life cycle, class queries, variables, constants, the
// argument interface, the data stack, the debugger and nested runs, the
// records, the source line readers and the lexer).
//
// Wrappers take the script's arguments as their parameters. Out-parameters
// are written back after the call with the writer of their type; a null
// class where an operation needs one is reported and answered with 0.
#include "zu_wex.h"

#include "zu_wex_bind.h"
#include "zu_wextools.h"

namespace {

// Reports name this file.
constexpr char wexfile[] = __FILE__;

// Class queries and debugging ---------------------------------------------------

// (buffer, rvoid class, rint instruction, rint line): every output is
// written back, null and 0 when there is no running class.
void zu_gwex_getcurrentclass(char *name, void **wexclass, int32_t *instruction, int32_t *line)
{
    zu_twex *c = nullptr;
    int32_t i = 0, l = 0;
    zu_wex_getcurrentclass(name, &c, &i, &l);
    *wexclass = c;
    *instruction = i;
    *line = l;
}

// Constants and variables -------------------------------------------------------

// Long values are read and written with the long kind's reader and writer.
int zu_gwex_setvariablelong(int index, uint32_t value) { return zu_wex_setvariablelong(index, (int32_t)value); }

// Names taken as written (a label, a constant, a variable, an operation):
// their text is the argument, never a value it might have, so these read
// it themselves and are registered with their declared signature.

int32_t zu_gwex_getlabeladress(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(wexfile, __LINE__);
        return 0;
    }
    tstr label;
    zu_wex_getargumentstringonly(1, label);
    return zu_wex_getlabeladress(c, label);
}

template <typename T, int (*GET)(int, T *), int (*F)(zu_twex *, const char *, T)> int32_t modifyconst(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(wexfile, __LINE__);
        return 0;
    }
    tstr name;
    zu_wex_getargumentstringonly(1, name);
    T v{};
    GET(2, &v);
    return F(c, name, v);
}

// (class, name as written) -> index or type.
template <int (*F)(zu_twex *, const char *)> int32_t byname(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) {
        zu_wextools_error(wexfile, __LINE__);
        return 0;
    }
    tstr name;
    zu_wex_getargumentstringonly(1, name);
    return F(c, name);
}

// (class or null for the callback registry, name as written, function): a
// script binds the function it was handed, called later through the type
// it was defined with.
template <int KIND> int32_t zu_gwex_register(void)
{
    tstr name;
    zu_wex_getargumentstringonly(1, name);
    return zu_wex_registerfunction(static_cast<zu_twex *>(zu_wex_argvoid(0)), name, zu_addr32(zu_wex_argvoid(2)), KIND);
}

// The argument interface ----------------------------------------------------------
// Called from a script these address the arguments of their own engine call
// (or the parameter slots in plug-in argument mode), so the wrapper's own
// index and value go through the same functions. A value read is handed
// back only when the read succeeded.

template <typename T, int (*F)(int, T *)> int readargument(int index, T *value)
{
    T v{};
    int r = F(index, &v);
    if (r == 0) *value = v;
    return r;
}

int zu_gwex_getargumentlong(int index, uint32_t *value)
{
    int32_t v = 0;
    int r = zu_wex_getargumentlong(index, &v);
    if (r == 0) *value = (uint32_t)v;
    return r;
}

int zu_gwex_setargumentlong(int index, uint32_t value) { return zu_wex_setargumentlong(index, (int32_t)value); }

// Both words of a variable travel as they are: no typed value says them.
int32_t zu_gwex_getargument(void)
{
    uint32_t words[2] = {0, 0};
    int r = zu_wex_getargument(zu_wex_argint(0), words);
    if (r == 0) zu_wex_setargument(1, words[0], words[1]);
    return r;
}

int32_t zu_gwex_setargument(void)
{
    uint32_t words[2] = {0, 0};
    zu_wex_getargument(1, words);
    return zu_wex_setargument(zu_wex_argint(0), words[0], words[1]);
}

// Snapshots of a class's variables ----------------------------------------------------

void zu_gwex_setclonedvarlong(zu_twex *wexclass, void *buffer, int k, uint32_t value)
{
    zu_wex_setclonedvarlong(wexclass, buffer, k, (int32_t)value);
}

// The data stack ----------------------------------------------------------------------

int zu_gwex_pushlong(uint32_t value) { return zu_wex_pushlong((int32_t)value); }

// (variable that receives the popped value): written only when a value
// was popped.
template <typename T, int (*F)(T *)> int pop(T *value)
{
    T v{};
    int r = F(&v);
    if (r == 0) *value = v;
    return r;
}

int zu_gwex_poplong(uint32_t *value)
{
    int32_t v = 0;
    int r = zu_wex_poplong(&v);
    if (r == 0) *value = (uint32_t)v;
    return r;
}

// The lexer ---------------------------------------------------------------------------

// A null buffer gives -1 and no report.
int zu_gwex_lexicalgetsymbol(char *symbol, const char *line, int n)
{
    if (symbol == nullptr) return -1;
    return zu_wex_lexicalgetsymbol(symbol, line, n);
}

int zu_gwex_lexicalgetexpression(char *element, const char *line, int n)
{
    if (element == nullptr) return -1;
    return zu_wex_lexicalgetexpression(element, line, n);
}

} // namespace

// A class at argument 0 (or the handles named) is required: null is a
// script error answered with 0 (or the failure given); int *, float *,
// uint32_t * and void ** arguments are written back.
#define ZU_WEX_BINDCLASS(c, operation, ...)                                                                            \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, wexfile __VA_OPT__(, ) __VA_ARGS__)

void zu_wex_runtimeginstall(zu_twex *c)
{
    ZU_WEX_BINDCLASS(c, zu_wex_ginstall);
    ZU_WEX_BIND(c, zu_wex_precompile);
    ZU_WEX_BIND(c, zu_wex_finishprecompilation);
    ZU_WEX_BIND(c, zu_wex_loadprecompiledheader);
    ZU_WEX_BIND(c, zu_wex_saveprecompiledheader);
    ZU_WEX_BIND(c, zu_wex_compile);
    ZU_WEX_BIND(c, zu_wex_load);
    ZU_WEX_BIND(c, zu_wex_loadchunck);
    ZU_WEX_BIND(c, zu_wex_save);
    ZU_WEX_BIND(c, zu_wex_savechunck);
    ZU_WEX_BIND(c, zu_wex_saveall);
    ZU_WEX_BIND(c, zu_wex_saveallchunck);
    ZU_WEX_BINDCLASS(c, zu_wex_free);
    ZU_WEX_BINDCLASS(c, zu_wex_freelink);
    ZU_WEX_BIND(c, zu_wex_freeall);
    ZU_WEX_BINDCLASS(c, zu_wex_optimizememory);
    ZU_WEX_BINDCLASS(c, zu_wex_optimizememorylink);
    ZU_WEX_BIND(c, zu_wex_optimizememoryall);

    ZU_WEX_BIND(c, zu_wex_getnbclass);
    ZU_WEX_BIND(c, zu_wex_getindexedclass);
    ZU_WEX_BIND(c, zu_wex_getnamedclass);
    ZU_WEX_BINDCLASS(c, zu_wex_getclassname);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_getcurrentclass", zu_gwex_getcurrentclass, wexfile, .handles = 0);
    ZU_WEX_BINDCLASS(c, zu_wex_getnblink);
    ZU_WEX_BINDCLASS(c, zu_wex_getlink);
    ZU_WEX_BINDCLASS(c, zu_wex_getnbadress);
    ZU_WEX_BINDCLASS(c, zu_wex_setuserbreakpoint);
    ZU_WEX_BIND(c, zu_wex_setbreakpoint);
    ZU_WEX_BIND(c, zu_wex_resetnbexecutedinstruction);
    ZU_WEX_BIND(c, zu_wex_getnbexecutedinstruction);
    // Null buffers are allowed: the disassembler writes scratch texts then.
    ZU_WEX_BINDCLASS(c, zu_wex_disassemble);
    ZU_WEX_BINDCLASS(c, zu_wex_disassembletofile);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_getlabeladress", int(zu_twex *, const char *), zu_gwex_getlabeladress,
                            ZU_WEX_INT);

    ZU_WEX_REGISTERDECLARED(c, "zu_wex_modifyconstint", int(zu_twex *, const char *, int32_t),
                            (modifyconst<int32_t, zu_wex_getargumentint, zu_wex_modifyconstint>), ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_modifyconstfloat", int(zu_twex *, const char *, float),
                            (modifyconst<float, zu_wex_getargumentfloat, zu_wex_modifyconstfloat>), ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_modifyconstlong", int(zu_twex *, const char *, uint32_t),
                            (modifyconst<int32_t, zu_wex_getargumentlong, zu_wex_modifyconstlong>), ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_modifyconstvoid", int(zu_twex *, const char *, void *),
                            (modifyconst<void *, zu_wex_getargumentvoid, zu_wex_modifyconstvoid>), ZU_WEX_INT);
    ZU_WEX_BIND(c, zu_wex_getnbvariable);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_getnamedvariable", int(zu_twex *, const char *), byname<zu_wex_getnamedvariable>,
                            ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_getvariabletype", int(zu_twex *, const char *), byname<zu_wex_getvariabletype>,
                            ZU_WEX_INT);
    ZU_WEX_BIND(c, zu_wex_getvariablename);
    ZU_WEX_BIND(c, zu_wex_getindexedvariabletype);
    ZU_WEX_BIND(c, zu_wex_getvariableint);
    ZU_WEX_BIND(c, zu_wex_getvariablefloat);
    ZU_WEX_BINDLONG(c, zu_wex_getvariablelong);
    ZU_WEX_BIND(c, zu_wex_getvariablevoid);
    ZU_WEX_BIND(c, zu_wex_setvariableint);
    ZU_WEX_BIND(c, zu_wex_setvariablefloat);
    ZU_WEX_BINDAS(c, "zu_wex_setvariablelong", zu_gwex_setvariablelong);
    ZU_WEX_BIND(c, zu_wex_setvariablevoid);
    ZU_WEX_BIND(c, zu_wex_getvariabledresult);
    ZU_WEX_BIND(c, zu_wex_getvariablefresult);
    ZU_WEX_BINDLONG(c, zu_wex_getvariablelresult);
    ZU_WEX_BIND(c, zu_wex_getvariablearesult);

    ZU_WEX_BIND(c, zu_wex_getargumenttype);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_getargument", int(int, void **), zu_gwex_getargument, ZU_WEX_INT);
    ZU_WEX_BINDCLASS(c, zu_wex_getargumentstringonly, .handles = 0b10, .fail = -1);
    ZU_WEX_BINDCLASS(c, zu_wex_getargumentstring, .handles = 0b10, .fail = -1);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_getargumentint", (readargument<int32_t, zu_wex_getargumentint>), wexfile,
                         .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_getargumentfloat", (readargument<float, zu_wex_getargumentfloat>), wexfile,
                         .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_getargumentlong", zu_gwex_getargumentlong, wexfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_getargumentvoid", (readargument<void *, zu_wex_getargumentvoid>), wexfile,
                         .handles = 0);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_setargument", int(int, void *), zu_gwex_setargument, ZU_WEX_INT);
    ZU_WEX_BIND(c, zu_wex_setargumentint);
    ZU_WEX_BIND(c, zu_wex_setargumentfloat);
    ZU_WEX_BINDAS(c, "zu_wex_setargumentlong", zu_gwex_setargumentlong);
    ZU_WEX_BIND(c, zu_wex_setargumentvoid);
    ZU_WEX_BIND(c, zu_wex_pluginargumentbegin);
    ZU_WEX_BIND(c, zu_wex_pluginargumentend);
    ZU_WEX_BIND(c, zu_wex_ispluginargument);

    ZU_WEX_BINDCLASS(c, zu_wex_getsizeclonedvar);
    ZU_WEX_BINDCLASS(c, zu_wex_getnbclonedvar);
    ZU_WEX_BINDCLASS(c, zu_wex_restoreclonedvar);
    ZU_WEX_BINDCLASS(c, zu_wex_restorenovoidclonedvar);
    ZU_WEX_BINDCLASS(c, zu_wex_clonevar);
    ZU_WEX_BINDCLASS(c, zu_wex_getnamedclonedvar);
    ZU_WEX_BINDCLASS(c, zu_wex_getclonedvarint);
    ZU_WEX_BINDCLASS(c, zu_wex_getclonedvarfloat);
    ZU_WEX_BINDCLASS(c, zu_wex_getclonedvarlong, .kind = ZU_WEX_LONG);
    ZU_WEX_BINDCLASS(c, zu_wex_getclonedvarvoid);
    ZU_WEX_BINDCLASS(c, zu_wex_setclonedvarint);
    ZU_WEX_BINDCLASS(c, zu_wex_setclonedvarfloat);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_setclonedvarlong", zu_gwex_setclonedvarlong, wexfile);
    ZU_WEX_BINDCLASS(c, zu_wex_setclonedvarvoid);

    ZU_WEX_BIND(c, zu_wex_pushint);
    ZU_WEX_BIND(c, zu_wex_pushfloat);
    ZU_WEX_BINDAS(c, "zu_wex_pushlong", zu_gwex_pushlong);
    ZU_WEX_BIND(c, zu_wex_pushvoid);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_popint", (pop<int32_t, zu_wex_popint>), wexfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_popfloat", (pop<float, zu_wex_popfloat>), wexfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_poplong", zu_gwex_poplong, wexfile, .handles = 0);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wex_popvoid", (pop<void *, zu_wex_popvoid>), wexfile, .handles = 0);
    ZU_WEX_BIND(c, zu_wex_displaystatus);
    // A nested run; the engine call then stores its status in $d0, $f0, $a0,
    // so the run's own results reach the caller only through variables.
    ZU_WEX_BINDCLASS(c, zu_wex_execute);
}

// A null buffer (or source, or document) given to a line reader is reported
// and gives -1 without reading; the position is read before the call and
// written back after it.
#define ZU_WEX_BINDREADER(c, operation, mask)                                                                          \
    ZU_WEX_BINDCHECKEDAS((c), #operation, operation, wexfile, .handles = (mask), .fail = -1)

int zu_wex_ginstall(zu_twex *c)
{
    ZU_WEX_BIND(c, zu_wex_install);
    ZU_WEX_BIND(c, zu_wex_uninstall);
    ZU_WEX_BINDCLASS(c, zu_wex_getparentclass);
    ZU_WEX_BINDCLASS(c, zu_wex_setparentclass);
    ZU_WEX_BINDREADER(c, zu_wex_readrawline, 0b100);
    ZU_WEX_BINDREADER(c, zu_wex_unicodereadrawline, 0b100);
    ZU_WEX_BINDREADER(c, zu_wex_readvirtualrawline, 0b101);
    ZU_WEX_BINDREADER(c, zu_wex_unicodereadvirtualrawline, 0b101);
    ZU_WEX_BINDREADER(c, zu_wex_readwbtexteditorline, 0b11);
    ZU_WEX_BINDREADER(c, zu_wex_readline, 0b100);
    ZU_WEX_BINDREADER(c, zu_wex_unicodereadline, 0b100);
    ZU_WEX_BINDREADER(c, zu_wex_readvirtualline, 0b101);
    ZU_WEX_BINDREADER(c, zu_wex_unicodereadvirtualline, 0b101);
    ZU_WEX_BINDREADER(c, zu_wex_getfield, 0b1);
    ZU_WEX_BINDREADER(c, zu_wex_unicodegetfield, 0b11);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_registerintfunction", int(zu_twex *, const char *, void *),
                            zu_gwex_register<ZU_WEX_INT>, ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_registerfloatfunction", int(zu_twex *, const char *, void *),
                            zu_gwex_register<ZU_WEX_FLOAT>, ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_registerlongfunction", int(zu_twex *, const char *, void *),
                            zu_gwex_register<ZU_WEX_LONG>, ZU_WEX_INT);
    ZU_WEX_REGISTERDECLARED(c, "zu_wex_registervoidfunction", int(zu_twex *, const char *, void *),
                            zu_gwex_register<ZU_WEX_LONG>, ZU_WEX_INT);
    zu_wex_compileginstall(c);
    zu_wex_runtimeginstall(c);
    return 0;
}

int zu_wex_compileginstall(zu_twex *wexclass)
{
    ZU_WEX_BINDAS(wexclass, "zu_wex_lexicalgetsymbol", zu_gwex_lexicalgetsymbol);
    ZU_WEX_BINDAS(wexclass, "zu_wex_lexicalgetexpression", zu_gwex_lexicalgetexpression);
    return 0;
}
