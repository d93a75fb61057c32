// Velkoran Zu script language (Wex).
//
// So far: the records a compiled class is made of, the binding of engine
// operations to the call sites of a class, and the argument interface that
// every script wrapper reads through. The compiler, the class loader and
// the virtual machine grow here.
#pragma once

#include "zu_types.h"

// Engine operation as scripts call it: no parameters, one 32-bit result.
// Pointers travel as their 32-bit address (zu_addr32).
typedef int32_t (*zu_twexfunction)(void);
typedef float (*zu_twexfloatfunction)(void);

// Value kinds.
#define ZU_WEX_INT 0
#define ZU_WEX_FLOAT 1
#define ZU_WEX_LONG 2

// Immediate codes of an operand's reference (negative references).
#define ZU_WEX_IMMINT -1
#define ZU_WEX_IMMFLOAT -2
#define ZU_WEX_IMMLONG -3
#define ZU_WEX_IMMSTRING -5
#define ZU_WEX_IMMCALL -15

#define ZU_WEX_NBREGISTER 384

// One operand: seven 32-bit words, stored as they are in class files.
struct twexoperand {
    int32_t textindex;
    int32_t reference; // >= 0: global variable index; < 0: immediate code
    int32_t intvalue;
    float floatvalue;
    uint32_t pointer; // address value
    int32_t access;   // 0 plain, 1..13 member access kinds
    int32_t offset;
};
static_assert(sizeof(twexoperand) == 28, "operand is seven words");

struct twexinstruction {
    int32_t line;
    int32_t documentline;
    void *handler;
    int32_t opcode;
    int32_t nboperand;
    twexoperand *operand;
};

struct twexvariable {
    int32_t kind;
    uint32_t value;
    uint32_t second;
};
static_assert(sizeof(twexvariable) == 12, "variable is three words");

// A label: a named instruction address.
struct twexlabel {
    char *name;
    int32_t address;
};

// A compiled script class.
struct zu_twex {
    int32_t flags;
    void *parent;
    void (*deleteparent)(void *);
    tstr name;
    int32_t refcount;
    int32_t nbinstruction;
    twexinstruction *instruction;
    int32_t nboperandtext;
    char **operandtext; // text of operand i of instruction j, in order
    int32_t *operandtextinstruction;
    int32_t *operandtextposition;
    int32_t nblabel;
    twexlabel *label;
};

// Execution state of the machine.
struct twexthread {
    zu_twex *current;
    int32_t address;
    twexinstruction *instruction;
};

struct twexcontainer {
    int32_t nbclass;
    int32_t nbvariable;
    twexvariable *variable;
    uint8_t pluginargument;
    int32_t nbexecutedinstruction;
};

extern twexcontainer ptr_twexcontainer;
extern twexthread ptr_twexthread;

struct zu_twbtexteditor;

// Classes (so far built by hand; the compiler and loader come later).
zu_twex *zu_wex_new(const char *name);
void zu_wex_free(zu_twex *wexclass);
int zu_wex_addinstruction(zu_twex *wexclass, int opcode, int line);
int zu_wex_addoperand(zu_twex *wexclass, const char *text, int reference, int intvalue, float floatvalue,
                      uint32_t pointer);
// Opcodes the machine runs so far.
#define ZU_WEX_OPNOP 0x01
#define ZU_WEX_OPGOTO 0x02
#define ZU_WEX_OPRETURN 0x09
#define ZU_WEX_OPRET 0x0a
#define ZU_WEX_OPEND 0x0b
#define ZU_WEX_OPCALLCFUNCTION 0x4d

// Adds a label at the next instruction's address; returns its index.
int zu_wex_addlabel(zu_twex *wexclass, const char *name);
void zu_wex_freelink(zu_twex *wexclass);
// Runs instruction address of the class as an engine call: calls the
// operation bound to operand 0 and delivers its result to $d0, $f0, $a0.
int zu_wex_callengine(zu_twex *wexclass, int address);

// Binding.
int zu_wex_registerintfunction(zu_twex *wexclass, const char *name, zu_twexfunction function);
int zu_wex_registerfloatfunction(zu_twex *wexclass, const char *name, zu_twexfloatfunction function);
int zu_wex_registerlongfunction(zu_twex *wexclass, const char *name, zu_twexfunction function);
int zu_wex_registervoidfunction(zu_twex *wexclass, const char *name, zu_twexfunction function);

// Arguments of the running engine call (argument i is operand i + 1).
int zu_wex_getargumentint(int index, int32_t *out);
int zu_wex_getargumentfloat(int index, float *out);
int zu_wex_getargumentlong(int index, int32_t *out);
int zu_wex_getargumentvoid(int index, void **out);
int zu_wex_getargumentstring(int index, char *buffer);
int zu_wex_getargumentstringonly(int index, char *buffer);
int zu_wex_setargumentint(int index, int32_t value);
int zu_wex_setargumentfloat(int index, float value);
int zu_wex_setargumentlong(int index, int32_t value);
int zu_wex_setargumentvoid(int index, void *value);
int zu_wex_getargumenttype(int index);

int32_t zu_wex_getvariabledresult(void);
float zu_wex_getvariablefresult(void);
int32_t zu_wex_getvariablelresult(void);
void *zu_wex_getvariablearesult(void);

void zu_wex_pluginargumentbegin(void);
void zu_wex_pluginargumentend(void);
int zu_wex_ispluginargument(void);

void zu_wex_getcurrentclass(char *name, zu_twex **wexclass, int32_t *instruction, int32_t *line);

// Running labels and the data stack; the machine itself comes later.
int zu_wex_getlabeladress(zu_twex *wexclass, const char *label);
int zu_wex_execute(zu_twex *wexclass, int address, int32_t d, float f, void *a);
int zu_wex_pushvoid(void *value);
int zu_wex_getnbexecutedinstruction(void);
void zu_wex_resetnbexecutedinstruction(void);

// Source lines. Readers clear the line, deliver at most 511 characters
// (a newline ends a line and is consumed) and advance the position; 0 when
// a line was delivered, -1 at the end of the data. The raw ones drop
// carriage returns and NULs and turn tabs into blanks; the others also
// remove comments outside quotes.
int zu_wex_readrawline(int file, int size, char *line, int32_t *position);
int zu_wex_unicodereadrawline(int file, int size, uint16_t *line, int32_t *position);
int zu_wex_readline(int file, int size, char *line, int32_t *position);
int zu_wex_unicodereadline(int file, int size, uint16_t *line, int32_t *position);
int zu_wex_readvirtualrawline(const void *data, int size, char *line, int32_t *position);
int zu_wex_unicodereadvirtualrawline(const void *data, int size, uint16_t *line, int32_t *position);
int zu_wex_readvirtualline(const void *data, int size, char *line, int32_t *position);
int zu_wex_unicodereadvirtualline(const void *data, int size, uint16_t *line, int32_t *position);
int zu_wex_readwbtexteditorline(zu_twbtexteditor *document, char *line, int32_t *index);

// Field splitter: field n of the line (0 is the keyword) and its separator
// code: 0 none, 32 blank (or "(" before field 1), 44 comma, plus 0x80 when
// the field held a quoted part; -1 when there is no such field.
#define ZU_WEX_FIELDQUOTED 0x80
int zu_wex_getfield(char *field, const char *line, int n);
int zu_wex_unicodegetfield(uint16_t *field, const uint16_t *line, int n);
// Operands of an instruction line: their number (0 for an empty line), -1
// for a wrong separator; the check wants exactly n.
int zu_wex_compilegetnbparaminstruction(const char *line);
int zu_wex_compilecheckinstruction(const char *line, int n);

// The file and line a script binding passes for blocks it allocates: the
// running class's name + ".wex" and its current line.
void zu_wex_getscriptowner(char *file, int *line);

// Argument readers for hand-written wrappers: the argument's value, or 0
// when the call has no such argument.
inline int32_t zu_wex_argint(int index)
{
    int32_t v = 0;
    zu_wex_getargumentint(index, &v);
    return v;
}

inline float zu_wex_argfloat(int index)
{
    float v = 0.0f;
    zu_wex_getargumentfloat(index, &v);
    return v;
}

inline int32_t zu_wex_arglong(int index)
{
    int32_t v = 0;
    zu_wex_getargumentlong(index, &v);
    return v;
}

inline void *zu_wex_argvoid(int index)
{
    void *v = nullptr;
    zu_wex_getargumentvoid(index, &v);
    return v;
}

// A pointer as an engine call's result: its 32-bit address.
inline int32_t zu_wex_returnvoid(const void *pointer) { return (int32_t)zu_addr32(pointer); }

// Where blocks that a script allocates are recorded: the running class's
// name + ".wex" and its current line.
struct zu_twexowner {
    tstr file;
    int line;
    zu_twexowner() { zu_wex_getscriptowner(file, &line); }
};

// Generated wrappers: zu_wex_wrap<F> reads F's arguments by position with the
// reader of each parameter's type (int: int, uint32_t: long, float: float,
// const char *: a copied 512-byte text, any other pointer: a 32-bit
// address), calls F and returns its result as the engine call expects
// (nothing: 0; a pointer: its 32-bit address). Hand-written wrappers remain
// for operations with handle checks or out-parameters.
#include <tuple>
#include <type_traits>
#include <utility>

template <typename T> struct zu_twexarg {
    T value{};
    void read(int index)
    {
        if constexpr (std::is_pointer_v<T>) {
            void *p = nullptr;
            zu_wex_getargumentvoid(index, &p);
            value = reinterpret_cast<T>(p);
        } else if constexpr (std::is_same_v<T, float>) {
            zu_wex_getargumentfloat(index, &value);
        } else if constexpr (std::is_same_v<T, uint32_t>) {
            int32_t v = 0;
            zu_wex_getargumentlong(index, &v);
            value = (uint32_t)v;
        } else {
            int32_t v = 0;
            zu_wex_getargumentint(index, &v);
            value = (T)v;
        }
    }
    T get() const { return value; }
};

template <> struct zu_twexarg<const char *> {
    tstr text = "";
    void read(int index) { zu_wex_getargumentstring(index, text); }
    const char *get() const { return text; }
};

template <typename R, typename... A, size_t... I> inline R zu_wex_invoke(R (*function)(A...), std::index_sequence<I...>)
{
    std::tuple<zu_twexarg<std::remove_cv_t<A>>...> store;
    (std::get<I>(store).read((int)I), ...);
    return function(std::get<I>(store).get()...);
}

template <typename R, typename... A> inline R zu_wex_invoke(R (*function)(A...))
{
    return zu_wex_invoke(function, std::index_sequence_for<A...>{});
}

template <typename F> struct zu_twexresult;
template <typename R, typename... A> struct zu_twexresult<R (*)(A...)> {
    using type = R;
};

template <auto F> int32_t zu_wex_wrap(void)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_void_v<R>) {
        zu_wex_invoke(F);
        return 0;
    } else if constexpr (std::is_pointer_v<R>) {
        return (int32_t)zu_addr32(zu_wex_invoke(F));
    } else if constexpr (std::is_floating_point_v<R>) {
        return zu_ftoi(zu_wex_invoke(F));
    } else {
        return (int32_t)zu_wex_invoke(F);
    }
}

template <auto F> float zu_wex_wrapfloat(void) { return (float)zu_wex_invoke(F); }

// Registers F under name with the result kind its return type implies.
template <auto F> int zu_wex_registerwrap(zu_twex *wexclass, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    if constexpr (std::is_floating_point_v<R>)
        return zu_wex_registerfloatfunction(wexclass, name, zu_wex_wrapfloat<F>);
    else if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(wexclass, name, zu_wex_wrap<F>);
    else
        return zu_wex_registerintfunction(wexclass, name, zu_wex_wrap<F>);
}

// Binds an engine operation under its own name.
#define ZU_WEX_BIND(wexclass, operation) zu_wex_registerwrap<operation>((wexclass), #operation)
// The same with the long result kind (32-bit values that scripts keep as long).
#define ZU_WEX_BINDLONG(wexclass, operation) zu_wex_registerlongfunction((wexclass), #operation, zu_wex_wrap<operation>)
