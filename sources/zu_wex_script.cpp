// Velkoran Zu script language: the language's own operations offered to
// scripts (class life cycle, class queries, variables, constants, the
// argument interface, the data stack, the debugger and nested runs, the
// records, the source line readers and the lexer).
//
// Wrappers read their arguments by position. Out-parameters are written
// back after the call with the writer of their type; a null class where an
// operation needs one is reported and answered with 0.
#include "zu_wex.h"

#include "zu_wextools.h"

namespace {

// The class at argument 0, or null after the script error naming the
// wrapper's line.
zu_twex *classat0(int line)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (c == nullptr) zu_wextools_error(__FILE__, line);
    return c;
}

#define ZU_CLASS0(c)                                                                                                   \
    zu_twex *c = classat0(__LINE__);                                                                                   \
    if (c == nullptr) return 0

// A buffer argument the operation writes into; null is reported like a
// null handle and answered with -1.
char *bufferat(int index, int line)
{
    char *b = static_cast<char *>(zu_wex_argvoid(index));
    if (b == nullptr) zu_wextools_error(__FILE__, line);
    return b;
}

// Typed argument reads through the reader of the operation's type.
template <typename T, int (*GET)(int, T *)> T arg(int index)
{
    T v{};
    GET(index, &v);
    return v;
}

#define ZU_INT zu_wex_getargumentint
#define ZU_FLOAT zu_wex_getargumentfloat
#define ZU_LONG zu_wex_getargumentlong
#define ZU_VOID zu_wex_getargumentvoid

// A result as the engine call's 32-bit word.
inline int32_t word(int32_t v) { return v; }
inline int32_t word(const void *v) { return zu_wex_returnvoid(v); }

// Class life cycle ------------------------------------------------------------

int32_t zu_gwex_ginstall(void)
{
    ZU_CLASS0(c);
    zu_wex_ginstall(c);
    return 0;
}

int32_t zu_gwex_precompile(void) { return zu_wex_precompile(static_cast<zu_twbtexteditor *>(zu_wex_argvoid(0))); }

int32_t zu_gwex_finishprecompilation(void) { return word(zu_wex_finishprecompilation()); }

int32_t zu_gwex_compile(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return word(zu_wex_compile(name));
}

// (file name) -> the operation's result.
template <int (*F)(const char *)> int32_t onfile(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return F(name);
}

int32_t zu_gwex_load(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return word(zu_wex_load(name));
}

int32_t zu_gwex_loadchunck(void)
{
    return word(zu_wex_loadchunck(zu_wex_argint(0), zu_wex_argint(1), zu_wex_argint(2)));
}

int32_t zu_gwex_save(void)
{
    tstr name;
    zu_wex_getargumentstring(1, name);
    zu_wex_save(static_cast<zu_twex *>(zu_wex_argvoid(0)), name);
    return 0;
}

int32_t zu_gwex_savechunck(void)
{
    return zu_wex_savechunck(static_cast<zu_twex *>(zu_wex_argvoid(0)), zu_wex_argint(1));
}

int32_t zu_gwex_saveall(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    zu_wex_saveall(name);
    return 0;
}

int32_t zu_gwex_saveallchunck(void)
{
    zu_wex_saveallchunck(zu_wex_argint(0));
    return 0;
}

// (class) -> 0, the class required.
template <void (*F)(zu_twex *)> int32_t onclass(void)
{
    ZU_CLASS0(c);
    F(c);
    return 0;
}

template <void (*F)(void)> int32_t noargument(void)
{
    F();
    return 0;
}

// Class queries and debugging ---------------------------------------------------

int32_t zu_gwex_getnbclass(void) { return zu_wex_getnbclass(); }
int32_t zu_gwex_getindexedclass(void) { return word(zu_wex_getindexedclass(zu_wex_argint(0))); }

int32_t zu_gwex_getnamedclass(void)
{
    tstr name;
    zu_wex_getargumentstring(0, name);
    return word(zu_wex_getnamedclass(name));
}

int32_t zu_gwex_getclassname(void)
{
    ZU_CLASS0(c);
    return word(zu_wex_getclassname(c));
}

// (buffer, rvoid class, rint instruction, rint line)
int32_t zu_gwex_getcurrentclass(void)
{
    zu_twex *c = nullptr;
    int32_t instruction = 0, line = 0;
    zu_wex_getcurrentclass(static_cast<char *>(zu_wex_argvoid(0)), &c, &instruction, &line);
    zu_wex_setargumentvoid(1, c);
    zu_wex_setargumentint(2, instruction);
    zu_wex_setargumentint(3, line);
    return 0;
}

int32_t zu_gwex_getnblink(void)
{
    ZU_CLASS0(c);
    return zu_wex_getnblink(c);
}

int32_t zu_gwex_getlink(void)
{
    ZU_CLASS0(c);
    return word(zu_wex_getlink(c, zu_wex_argint(1)));
}

int32_t zu_gwex_getnbadress(void)
{
    ZU_CLASS0(c);
    return zu_wex_getnbadress(c);
}

int32_t zu_gwex_setuserbreakpoint(void)
{
    ZU_CLASS0(c);
    zu_wex_setuserbreakpoint(c, zu_wex_argint(1));
    return 0;
}

int32_t zu_gwex_getnbexecutedinstruction(void) { return zu_wex_getnbexecutedinstruction(); }

int32_t zu_gwex_disassemble(void)
{
    ZU_CLASS0(c);
    // Null buffers are allowed: the disassembler writes scratch texts then.
    return zu_wex_disassemble(c, zu_wex_argint(1), static_cast<char *>(zu_wex_argvoid(2)),
                              static_cast<char *>(zu_wex_argvoid(3)), static_cast<char *>(zu_wex_argvoid(4)),
                              static_cast<char *>(zu_wex_argvoid(5)));
}

int32_t zu_gwex_disassembletofile(void)
{
    ZU_CLASS0(c);
    tstr name;
    zu_wex_getargumentstring(1, name);
    zu_wex_disassembletofile(c, name);
    return 0;
}

int32_t zu_gwex_getlabeladress(void)
{
    ZU_CLASS0(c);
    tstr label;
    zu_wex_getargumentstringonly(1, label);
    return zu_wex_getlabeladress(c, label);
}

// Constants and variables -------------------------------------------------------

template <typename T, int (*GET)(int, T *), int (*F)(zu_twex *, const char *, T)> int32_t modifyconst(void)
{
    ZU_CLASS0(c);
    tstr name;
    zu_wex_getargumentstringonly(1, name);
    return F(c, name, arg<T, GET>(2));
}

int32_t zu_gwex_getnbvariable(void) { return zu_wex_getnbvariable(); }

// (class, name as written) -> index or type.
template <int (*F)(zu_twex *, const char *)> int32_t byname(void)
{
    ZU_CLASS0(c);
    tstr name;
    zu_wex_getargumentstringonly(1, name);
    return F(c, name);
}

int32_t zu_gwex_getvariablename(void) { return word(zu_wex_getvariablename(zu_wex_argint(0))); }
int32_t zu_gwex_getindexedvariabletype(void) { return zu_wex_getindexedvariabletype(zu_wex_argint(0)); }

template <typename R, R (*F)(int)> int32_t getvariable(void) { return word(F(zu_wex_argint(0))); }
float zu_gwex_getvariablefloat(void) { return zu_wex_getvariablefloat(zu_wex_argint(0)); }

template <typename T, int (*GET)(int, T *), int (*F)(int, T)> int32_t setvariable(void)
{
    return F(zu_wex_argint(0), arg<T, GET>(1));
}

template <typename R, R (*F)(void)> int32_t result(void) { return word(F()); }
float zu_gwex_getvariablefresult(void) { return zu_wex_getvariablefresult(); }

// The argument interface ----------------------------------------------------------
// Called from a script these address the arguments of their own engine call
// (or the parameter slots in plug-in argument mode), so the wrapper's own
// index and value go through the same functions.

int32_t zu_gwex_getargumenttype(void) { return zu_wex_getargumenttype(zu_wex_argint(0)); }

int32_t zu_gwex_getargument(void)
{
    uint32_t words[2] = {0, 0};
    int r = zu_wex_getargument(zu_wex_argint(0), words);
    if (r == 0) zu_wex_setargument(1, words[0], words[1]);
    return r;
}

template <int (*F)(int, char *)> int32_t getargumentstring(void)
{
    char *buffer = bufferat(1, __LINE__);
    if (buffer == nullptr) return -1;
    return F(zu_wex_argint(0), buffer);
}

// (index, variable that receives the value read)
template <typename T, int (*F)(int, T *), int (*SET)(int, T)> int32_t getargument(void)
{
    T v{};
    int r = F(zu_wex_argint(0), &v);
    if (r == 0) SET(1, v);
    return r;
}

int32_t zu_gwex_setargument(void)
{
    uint32_t words[2] = {0, 0};
    zu_wex_getargument(1, words);
    return zu_wex_setargument(zu_wex_argint(0), words[0], words[1]);
}

template <typename T, int (*GET)(int, T *), int (*F)(int, T)> int32_t setargument(void)
{
    return F(zu_wex_argint(0), arg<T, GET>(1));
}

int32_t zu_gwex_ispluginargument(void) { return zu_wex_ispluginargument(); }

// Snapshots of a class's variables ----------------------------------------------------

template <int (*F)(zu_twex *)> int32_t classcount(void)
{
    ZU_CLASS0(c);
    return F(c);
}

template <typename B, void (*F)(zu_twex *, B *)> int32_t classbuffer(void)
{
    ZU_CLASS0(c);
    F(c, static_cast<B *>(zu_wex_argvoid(1)));
    return 0;
}

int32_t zu_gwex_getnamedclonedvar(void)
{
    ZU_CLASS0(c);
    tstr name;
    zu_wex_getargumentstring(1, name);
    return zu_wex_getnamedclonedvar(c, name);
}

template <typename R, R (*F)(zu_twex *, const void *, int)> int32_t getclonedvar(void)
{
    ZU_CLASS0(c);
    return word(F(c, zu_wex_argvoid(1), zu_wex_argint(2)));
}

float zu_gwex_getclonedvarfloat(void)
{
    ZU_CLASS0(c);
    return zu_wex_getclonedvarfloat(c, zu_wex_argvoid(1), zu_wex_argint(2));
}

template <typename T, int (*GET)(int, T *), void (*F)(zu_twex *, void *, int, T)> int32_t setclonedvar(void)
{
    ZU_CLASS0(c);
    F(c, zu_wex_argvoid(1), zu_wex_argint(2), arg<T, GET>(3));
    return 0;
}

// The data stack ----------------------------------------------------------------------

template <typename T, int (*GET)(int, T *), int (*F)(T)> int32_t push(void) { return F(arg<T, GET>(0)); }

// (variable that receives the popped value)
template <typename T, int (*F)(T *), int (*SET)(int, T)> int32_t pop(void)
{
    T v{};
    int r = F(&v);
    if (r == 0) SET(0, v);
    return r;
}

// A nested run; the engine call then stores this status in $d0, $f0, $a0,
// so the run's own results reach the caller only through variables.
int32_t zu_gwex_execute(void)
{
    ZU_CLASS0(c);
    return zu_wex_execute(c, zu_wex_argint(1), zu_wex_argint(2), zu_wex_argfloat(3), zu_wex_argvoid(4));
}

void pluginargumentbegin(void) { zu_wex_pluginargumentbegin(); }
void pluginargumentend(void) { zu_wex_pluginargumentend(); }

} // namespace

void zu_wex_runtimeginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_wex_ginstall", zu_gwex_ginstall);
    zu_wex_registerintfunction(c, "zu_wex_precompile", zu_gwex_precompile);
    zu_wex_registervoidfunction(c, "zu_wex_finishprecompilation", zu_gwex_finishprecompilation);
    zu_wex_registerintfunction(c, "zu_wex_loadprecompiledheader", onfile<zu_wex_loadprecompiledheader>);
    zu_wex_registerintfunction(c, "zu_wex_saveprecompiledheader", onfile<zu_wex_saveprecompiledheader>);
    zu_wex_registervoidfunction(c, "zu_wex_compile", zu_gwex_compile);
    zu_wex_registervoidfunction(c, "zu_wex_load", zu_gwex_load);
    zu_wex_registervoidfunction(c, "zu_wex_loadchunck", zu_gwex_loadchunck);
    zu_wex_registerintfunction(c, "zu_wex_save", zu_gwex_save);
    zu_wex_registerintfunction(c, "zu_wex_savechunck", zu_gwex_savechunck);
    zu_wex_registerintfunction(c, "zu_wex_saveall", zu_gwex_saveall);
    zu_wex_registerintfunction(c, "zu_wex_saveallchunck", zu_gwex_saveallchunck);
    zu_wex_registerintfunction(c, "zu_wex_free", onclass<zu_wex_free>);
    zu_wex_registerintfunction(c, "zu_wex_freelink", onclass<zu_wex_freelink>);
    zu_wex_registerintfunction(c, "zu_wex_freeall", noargument<zu_wex_freeall>);
    zu_wex_registerintfunction(c, "zu_wex_optimizememory", onclass<zu_wex_optimizememory>);
    zu_wex_registerintfunction(c, "zu_wex_optimizememorylink", onclass<zu_wex_optimizememorylink>);
    zu_wex_registerintfunction(c, "zu_wex_optimizememoryall", noargument<zu_wex_optimizememoryall>);

    zu_wex_registerintfunction(c, "zu_wex_getnbclass", zu_gwex_getnbclass);
    zu_wex_registervoidfunction(c, "zu_wex_getindexedclass", zu_gwex_getindexedclass);
    zu_wex_registervoidfunction(c, "zu_wex_getnamedclass", zu_gwex_getnamedclass);
    zu_wex_registervoidfunction(c, "zu_wex_getclassname", zu_gwex_getclassname);
    zu_wex_registerintfunction(c, "zu_wex_getcurrentclass", zu_gwex_getcurrentclass);
    zu_wex_registerintfunction(c, "zu_wex_getnblink", zu_gwex_getnblink);
    zu_wex_registervoidfunction(c, "zu_wex_getlink", zu_gwex_getlink);
    zu_wex_registerintfunction(c, "zu_wex_getnbadress", zu_gwex_getnbadress);
    zu_wex_registerintfunction(c, "zu_wex_setuserbreakpoint", zu_gwex_setuserbreakpoint);
    zu_wex_registerintfunction(c, "zu_wex_setbreakpoint", noargument<zu_wex_setbreakpoint>);
    zu_wex_registerintfunction(c, "zu_wex_resetnbexecutedinstruction", noargument<zu_wex_resetnbexecutedinstruction>);
    zu_wex_registerintfunction(c, "zu_wex_getnbexecutedinstruction", zu_gwex_getnbexecutedinstruction);
    zu_wex_registerintfunction(c, "zu_wex_disassemble", zu_gwex_disassemble);
    zu_wex_registerintfunction(c, "zu_wex_disassembletofile", zu_gwex_disassembletofile);
    zu_wex_registerintfunction(c, "zu_wex_getlabeladress", zu_gwex_getlabeladress);

    zu_wex_registerintfunction(c, "zu_wex_modifyconstint", modifyconst<int32_t, ZU_INT, zu_wex_modifyconstint>);
    zu_wex_registerintfunction(c, "zu_wex_modifyconstfloat", modifyconst<float, ZU_FLOAT, zu_wex_modifyconstfloat>);
    zu_wex_registerintfunction(c, "zu_wex_modifyconstlong", modifyconst<int32_t, ZU_LONG, zu_wex_modifyconstlong>);
    zu_wex_registerintfunction(c, "zu_wex_modifyconstvoid", modifyconst<void *, ZU_VOID, zu_wex_modifyconstvoid>);
    zu_wex_registerintfunction(c, "zu_wex_getnbvariable", zu_gwex_getnbvariable);
    zu_wex_registerintfunction(c, "zu_wex_getnamedvariable", byname<zu_wex_getnamedvariable>);
    zu_wex_registerintfunction(c, "zu_wex_getvariabletype", byname<zu_wex_getvariabletype>);
    zu_wex_registervoidfunction(c, "zu_wex_getvariablename", zu_gwex_getvariablename);
    zu_wex_registerintfunction(c, "zu_wex_getindexedvariabletype", zu_gwex_getindexedvariabletype);
    zu_wex_registerintfunction(c, "zu_wex_getvariableint", getvariable<int32_t, zu_wex_getvariableint>);
    zu_wex_registerfloatfunction(c, "zu_wex_getvariablefloat", zu_gwex_getvariablefloat);
    zu_wex_registerlongfunction(c, "zu_wex_getvariablelong", getvariable<int32_t, zu_wex_getvariablelong>);
    zu_wex_registervoidfunction(c, "zu_wex_getvariablevoid", getvariable<void *, zu_wex_getvariablevoid>);
    zu_wex_registerintfunction(c, "zu_wex_setvariableint", setvariable<int32_t, ZU_INT, zu_wex_setvariableint>);
    zu_wex_registerintfunction(c, "zu_wex_setvariablefloat", setvariable<float, ZU_FLOAT, zu_wex_setvariablefloat>);
    zu_wex_registerintfunction(c, "zu_wex_setvariablelong", setvariable<int32_t, ZU_LONG, zu_wex_setvariablelong>);
    zu_wex_registerintfunction(c, "zu_wex_setvariablevoid", setvariable<void *, ZU_VOID, zu_wex_setvariablevoid>);
    zu_wex_registerintfunction(c, "zu_wex_getvariabledresult", result<int32_t, zu_wex_getvariabledresult>);
    zu_wex_registerfloatfunction(c, "zu_wex_getvariablefresult", zu_gwex_getvariablefresult);
    zu_wex_registerlongfunction(c, "zu_wex_getvariablelresult", result<int32_t, zu_wex_getvariablelresult>);
    zu_wex_registervoidfunction(c, "zu_wex_getvariablearesult", result<void *, zu_wex_getvariablearesult>);

    zu_wex_registerintfunction(c, "zu_wex_getargumenttype", zu_gwex_getargumenttype);
    zu_wex_registerintfunction(c, "zu_wex_getargument", zu_gwex_getargument);
    zu_wex_registerintfunction(c, "zu_wex_getargumentstringonly", getargumentstring<zu_wex_getargumentstringonly>);
    zu_wex_registerintfunction(c, "zu_wex_getargumentstring", getargumentstring<zu_wex_getargumentstring>);
    zu_wex_registerintfunction(c, "zu_wex_getargumentint",
                               getargument<int32_t, zu_wex_getargumentint, zu_wex_setargumentint>);
    zu_wex_registerintfunction(c, "zu_wex_getargumentfloat",
                               getargument<float, zu_wex_getargumentfloat, zu_wex_setargumentfloat>);
    zu_wex_registerintfunction(c, "zu_wex_getargumentlong",
                               getargument<int32_t, zu_wex_getargumentlong, zu_wex_setargumentlong>);
    zu_wex_registerintfunction(c, "zu_wex_getargumentvoid",
                               getargument<void *, zu_wex_getargumentvoid, zu_wex_setargumentvoid>);
    zu_wex_registerintfunction(c, "zu_wex_setargument", zu_gwex_setargument);
    zu_wex_registerintfunction(c, "zu_wex_setargumentint", setargument<int32_t, ZU_INT, zu_wex_setargumentint>);
    zu_wex_registerintfunction(c, "zu_wex_setargumentfloat", setargument<float, ZU_FLOAT, zu_wex_setargumentfloat>);
    zu_wex_registerintfunction(c, "zu_wex_setargumentlong", setargument<int32_t, ZU_LONG, zu_wex_setargumentlong>);
    zu_wex_registerintfunction(c, "zu_wex_setargumentvoid", setargument<void *, ZU_VOID, zu_wex_setargumentvoid>);
    zu_wex_registerintfunction(c, "zu_wex_pluginargumentbegin", noargument<pluginargumentbegin>);
    zu_wex_registerintfunction(c, "zu_wex_pluginargumentend", noargument<pluginargumentend>);
    zu_wex_registerintfunction(c, "zu_wex_ispluginargument", zu_gwex_ispluginargument);

    zu_wex_registerintfunction(c, "zu_wex_getsizeclonedvar", classcount<zu_wex_getsizeclonedvar>);
    zu_wex_registerintfunction(c, "zu_wex_getnbclonedvar", classcount<zu_wex_getnbclonedvar>);
    zu_wex_registerintfunction(c, "zu_wex_restoreclonedvar", classbuffer<const void, zu_wex_restoreclonedvar>);
    zu_wex_registerintfunction(c, "zu_wex_restorenovoidclonedvar",
                               classbuffer<const void, zu_wex_restorenovoidclonedvar>);
    zu_wex_registerintfunction(c, "zu_wex_clonevar", classbuffer<void, zu_wex_clonevar>);
    zu_wex_registerintfunction(c, "zu_wex_getnamedclonedvar", zu_gwex_getnamedclonedvar);
    zu_wex_registerintfunction(c, "zu_wex_getclonedvarint", getclonedvar<int32_t, zu_wex_getclonedvarint>);
    zu_wex_registerfloatfunction(c, "zu_wex_getclonedvarfloat", zu_gwex_getclonedvarfloat);
    zu_wex_registerlongfunction(c, "zu_wex_getclonedvarlong", getclonedvar<int32_t, zu_wex_getclonedvarlong>);
    zu_wex_registervoidfunction(c, "zu_wex_getclonedvarvoid", getclonedvar<void *, zu_wex_getclonedvarvoid>);
    zu_wex_registerintfunction(c, "zu_wex_setclonedvarint", setclonedvar<int32_t, ZU_INT, zu_wex_setclonedvarint>);
    zu_wex_registerintfunction(c, "zu_wex_setclonedvarfloat", setclonedvar<float, ZU_FLOAT, zu_wex_setclonedvarfloat>);
    zu_wex_registerintfunction(c, "zu_wex_setclonedvarlong", setclonedvar<int32_t, ZU_LONG, zu_wex_setclonedvarlong>);
    zu_wex_registerintfunction(c, "zu_wex_setclonedvarvoid", setclonedvar<void *, ZU_VOID, zu_wex_setclonedvarvoid>);

    zu_wex_registerintfunction(c, "zu_wex_pushint", push<int32_t, ZU_INT, zu_wex_pushint>);
    zu_wex_registerintfunction(c, "zu_wex_pushfloat", push<float, ZU_FLOAT, zu_wex_pushfloat>);
    zu_wex_registerintfunction(c, "zu_wex_pushlong", push<int32_t, ZU_LONG, zu_wex_pushlong>);
    zu_wex_registerintfunction(c, "zu_wex_pushvoid", push<void *, ZU_VOID, zu_wex_pushvoid>);
    zu_wex_registerintfunction(c, "zu_wex_popint", pop<int32_t, zu_wex_popint, zu_wex_setargumentint>);
    zu_wex_registerintfunction(c, "zu_wex_popfloat", pop<float, zu_wex_popfloat, zu_wex_setargumentfloat>);
    zu_wex_registerintfunction(c, "zu_wex_poplong", pop<int32_t, zu_wex_poplong, zu_wex_setargumentlong>);
    zu_wex_registerintfunction(c, "zu_wex_popvoid", pop<void *, zu_wex_popvoid, zu_wex_setargumentvoid>);
    zu_wex_registerintfunction(c, "zu_wex_displaystatus", noargument<zu_wex_displaystatus>);
    zu_wex_registerintfunction(c, "zu_wex_execute", zu_gwex_execute);
}

// Script bindings of the records and of the source line readers.

namespace {

// Reports a null buffer or handle given to a reader; the wrapper then
// returns -1 without reading.
bool missing(const void *p, int line)
{
    if (p != nullptr) return false;
    zu_wextools_error(__FILE__, line);
    return true;
}

int32_t zu_gwex_install(void)
{
    zu_wex_install();
    return 0;
}

int32_t zu_gwex_uninstall(void)
{
    zu_wex_uninstall();
    return 0;
}

int32_t zu_gwex_getparentclass(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (missing(c, __LINE__)) return 0;
    return zu_wex_returnvoid(zu_wex_getparentclass(c));
}

int32_t zu_gwex_setparentclass(void)
{
    zu_twex *c = static_cast<zu_twex *>(zu_wex_argvoid(0));
    if (missing(c, __LINE__)) return 0;
    zu_wex_setparentclass(c, zu_wex_argvoid(1), reinterpret_cast<zu_tdeleteparentclass>(zu_wex_argvoid(2)));
    return 0;
}

// (file, size, line buffer, rint position)
template <typename C, int (*F)(int, int, C *, int32_t *)> int32_t filereader(void)
{
    C *line = static_cast<C *>(zu_wex_argvoid(2));
    if (missing(line, __LINE__)) return -1;
    int32_t position = zu_wex_argint(3);
    int r = F(zu_wex_argint(0), zu_wex_argint(1), line, &position);
    zu_wex_setargumentint(3, position);
    return r;
}

// (data, size, line buffer, rint position)
template <typename C, int (*F)(const void *, int, C *, int32_t *)> int32_t memoryreader(void)
{
    void *data = zu_wex_argvoid(0);
    C *line = static_cast<C *>(zu_wex_argvoid(2));
    if (missing(data, __LINE__) || missing(line, __LINE__)) return -1;
    int32_t position = zu_wex_argint(3);
    int r = F(data, zu_wex_argint(1), line, &position);
    zu_wex_setargumentint(3, position);
    return r;
}

int32_t zu_gwex_readwbtexteditorline(void)
{
    zu_twbtexteditor *document = static_cast<zu_twbtexteditor *>(zu_wex_argvoid(0));
    char *line = static_cast<char *>(zu_wex_argvoid(1));
    if (missing(document, __LINE__) || missing(line, __LINE__)) return -1;
    int32_t index = zu_wex_argint(2);
    int r = zu_wex_readwbtexteditorline(document, line, &index);
    zu_wex_setargumentint(2, index);
    return r;
}

int32_t zu_gwex_getfield(void)
{
    char *field = static_cast<char *>(zu_wex_argvoid(0));
    if (missing(field, __LINE__)) return -1;
    tstr line;
    zu_wex_getargumentstring(1, line);
    return zu_wex_getfield(field, line, zu_wex_argint(2));
}

int32_t zu_gwex_unicodegetfield(void)
{
    uint16_t *field = static_cast<uint16_t *>(zu_wex_argvoid(0));
    const uint16_t *line = static_cast<const uint16_t *>(zu_wex_argvoid(1));
    if (missing(field, __LINE__) || missing(line, __LINE__)) return -1;
    return zu_wex_unicodegetfield(field, line, zu_wex_argint(2));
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

} // namespace

int zu_wex_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_wex_install", zu_gwex_install);
    zu_wex_registerintfunction(c, "zu_wex_uninstall", zu_gwex_uninstall);
    zu_wex_registervoidfunction(c, "zu_wex_getparentclass", zu_gwex_getparentclass);
    zu_wex_registerintfunction(c, "zu_wex_setparentclass", zu_gwex_setparentclass);
    zu_wex_registerintfunction(c, "zu_wex_readrawline", filereader<char, zu_wex_readrawline>);
    zu_wex_registerintfunction(c, "zu_wex_unicodereadrawline", filereader<uint16_t, zu_wex_unicodereadrawline>);
    zu_wex_registerintfunction(c, "zu_wex_readvirtualrawline", memoryreader<char, zu_wex_readvirtualrawline>);
    zu_wex_registerintfunction(c, "zu_wex_unicodereadvirtualrawline",
                               memoryreader<uint16_t, zu_wex_unicodereadvirtualrawline>);
    zu_wex_registerintfunction(c, "zu_wex_readwbtexteditorline", zu_gwex_readwbtexteditorline);
    zu_wex_registerintfunction(c, "zu_wex_readline", filereader<char, zu_wex_readline>);
    zu_wex_registerintfunction(c, "zu_wex_unicodereadline", filereader<uint16_t, zu_wex_unicodereadline>);
    zu_wex_registerintfunction(c, "zu_wex_readvirtualline", memoryreader<char, zu_wex_readvirtualline>);
    zu_wex_registerintfunction(c, "zu_wex_unicodereadvirtualline",
                               memoryreader<uint16_t, zu_wex_unicodereadvirtualline>);
    zu_wex_registerintfunction(c, "zu_wex_getfield", zu_gwex_getfield);
    zu_wex_registerintfunction(c, "zu_wex_unicodegetfield", zu_gwex_unicodegetfield);
    zu_wex_registerintfunction(c, "zu_wex_registerintfunction", zu_gwex_register<ZU_WEX_INT>);
    zu_wex_registerintfunction(c, "zu_wex_registerfloatfunction", zu_gwex_register<ZU_WEX_FLOAT>);
    zu_wex_registerintfunction(c, "zu_wex_registerlongfunction", zu_gwex_register<ZU_WEX_LONG>);
    zu_wex_registerintfunction(c, "zu_wex_registervoidfunction", zu_gwex_register<ZU_WEX_LONG>);
    zu_wex_compileginstall(c);
    zu_wex_runtimeginstall(c);
    return 0;
}

// Script bindings of the lexer.

namespace {

int32_t zu_gwex_lexicalgetsymbol(void)
{
    char *symbol = static_cast<char *>(zu_wex_argvoid(0));
    if (symbol == nullptr) return -1;
    tstr line;
    zu_wex_getargumentstring(1, line);
    return zu_wex_lexicalgetsymbol(symbol, line, zu_wex_argint(2));
}

int32_t zu_gwex_lexicalgetexpression(void)
{
    char *element = static_cast<char *>(zu_wex_argvoid(0));
    if (element == nullptr) return -1;
    tstr line;
    zu_wex_getargumentstring(1, line);
    return zu_wex_lexicalgetexpression(element, line, zu_wex_argint(2));
}

} // namespace

int zu_wex_compileginstall(zu_twex *wexclass)
{
    zu_wex_registerintfunction(wexclass, "zu_wex_lexicalgetsymbol", zu_gwex_lexicalgetsymbol);
    zu_wex_registerintfunction(wexclass, "zu_wex_lexicalgetexpression", zu_gwex_lexicalgetexpression);
    return 0;
}
