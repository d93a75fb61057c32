// Velkoran Zu script machine: operand access, the run loop with its
// debugger stops, the instructions, the binding of engine operations and
// the argument interface of engine calls.
#include "zu_wex.h"

#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_wex_fast.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Whether an instruction of the run going on reported an error, and
// whether the last run that ended did.
bool runfailed = false;
bool lastrunfailed = false;
// Counts the runs that ended with an error. zu_wex_execute() adds one at the end of such a run,
// nested runs included, and nothing here sets it back.
int failedruns = 0;

// Functions known to return a float: an open-addressed set of their
// addresses, filled by the float registrations. Code addresses never move,
// so the set is never emptied; it stops taking entries when three
// quarters full.
const int floatsetsize = 8192;
// A zero slot means free, which is why address 0 is refused both when entering a function and when
// looking one up.
uint32_t floatset[floatsetsize];
int floatsetcount = 0;

// Multiplicative hash: the product wraps to 32 bits and its top 13 bits are kept, giving a slot
// from 0 to 8191. The shift of 19 is tied to the table size of 8192, so the two must change
// together. For example f = 1 gives 2654435761 >> 19 = 5062.
inline uint32_t floatslot(uint32_t f) { return (f * 2654435761u) >> 19; }

// Takes the word as the bits of a float, not as a number: 0x3f800000 gives 1.0. Copying with
// memcpy keeps to the language's aliasing rules, and compilers reduce it to a move.
inline float wordtofloat(uint32_t w)
{
    float f;
    memcpy(&f, &w, 4);
    return f;
}

// The reverse of wordtofloat(): 1.0 gives 0x3f800000. Values and results are stored as 32-bit
// words, so a float has to pass through one of these two on its way in or out.
inline uint32_t floattoword(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// The operand readers run several times per instruction: they are forced
// inline so that the run functions' common forms compile to a few loads.
#define ZU_WEXHOT [[gnu::always_inline]] inline

ZU_WEXHOT twexvariable *variableof(const twexoperand *op)
{
    // The unsigned comparison catches a negative index too, since -1 becomes 4294967295. Callers
    // take null to mean that the operand is an immediate, so an index past the last variable is
    // read as one as well.
    if ((uint32_t)op->index >= (uint32_t)ptr_twexcontainer.nbvariable) return nullptr;
    return &ptr_twexcontainer.variable[op->index];
}

// One comparison for the range 1 to 13: access 0 wraps round to 4294967295 and fails, 13 gives 12
// and passes, 14 gives 13 and fails. The switches on access below rely on this range for their
// default case.
ZU_WEXHOT bool ismemory(const twexoperand *op) { return (uint32_t)(op->access - 1) < 13u; }

// The variable a plain operand (no memory cell) names, when its type is
// int, float or long: the case where every read and write of the operand
// is the variable's value word as it stands. Null for immediates, memory
// cells and variables of other types, which take the general readers.
ZU_WEXHOT twexvariable *plainvariable(const twexoperand *op)
{
    if (ismemory(op)) return nullptr;
    twexvariable *v = variableof(op);
    // The unsigned comparison also turns away a negative type. Callers can therefore treat a
    // non-null result as exactly one of three kinds and let their default case stand for int.
    return v != nullptr && (uint32_t)v->type <= (uint32_t)ZU_WEX_LONG ? v : nullptr;
}

// The base of a memory operand: an immediate's pointer form, or the value
// of the variable.
void *cellbase(const twexoperand *op)
{
    twexvariable *v = variableof(op);
    if (v == nullptr) return zu_ptr<void>(op->pointer);
    // The value word is used as an address as it stands, without conversion, even when the
    // variable is a float. A variable of another type gives a null base. The offset is not added
    // here but handed to the accessor together with the base.
    return v->type <= ZU_WEX_LONG ? zu_ptr<void>(v->value) : nullptr;
}

// Reads a memory cell and brings it to a 32-bit int whatever its kind, float cells through
// zu_ftoi(). Callers have checked ismemory(), so the default case is kind 13. The flag aslong
// matters for kind 3 alone, where it picks the long accessor instead of the void one.
[[gnu::noinline]] int32_t cellint(const twexoperand *op, bool aslong)
{
    void *b = cellbase(op);
    int o = op->offset;
    switch (op->access) {
    case 1:
        return zu_sys_getint(b, o);
    case 2:
        return zu_ftoi(zu_sys_getfloat(b, o));
    case 3:
        return aslong ? zu_sys_getlong(b, o) : (int32_t)zu_addr32(zu_sys_getvoid(b, o));
    case 4:
        return zu_sys_getint8(b, o);
    case 5:
        return zu_sys_getuint8(b, o);
    case 6:
        return zu_sys_getint16(b, o);
    case 7:
        return zu_sys_getuint16(b, o);
    case 8:
        return zu_sys_getint32(b, o);
    case 9:
        return (int32_t)zu_sys_getuint32(b, o);
    case 10:
        return zu_sys_getint64(b, o);
    case 11:
        return (int32_t)zu_sys_getuint64(b, o);
    case 12:
        return zu_ftoi(zu_sys_getfloat32(b, o));
    default:
        return zu_ftoi(zu_sys_getfloat64(b, o));
    }
}

[[gnu::noinline]] float cellfloat(const twexoperand *op)
{
    switch (op->access) {
    case 2:
        return zu_sys_getfloat(cellbase(op), op->offset);
    case 12:
        return zu_sys_getfloat32(cellbase(op), op->offset);
    case 13:
        return zu_sys_getfloat64(cellbase(op), op->offset);
    default:
        // The other cells are read as ints and then converted, so an int beyond 24 significant
        // bits is rounded: 16777217 becomes 16777216.0.
        return (float)cellint(op, false);
    }
}

// The counterpart of cellint(): the int is converted to what the cell holds, so 3 written to a
// float cell is stored as 3.0. As there, kind 3 is the one case that looks at aslong, and the
// default case is kind 13.
[[gnu::noinline]] void cellsetint(const twexoperand *op, int32_t v, bool aslong)
{
    void *b = cellbase(op);
    int o = op->offset;
    switch (op->access) {
    case 1:
        zu_sys_setint(b, o, v);
        break;
    case 2:
        zu_sys_setfloat(b, o, (float)v);
        break;
    case 3:
        if (aslong)
            zu_sys_setlong(b, o, v);
        else
            zu_sys_setvoid(b, o, zu_ptr<void>((uint32_t)v));
        break;
    // Signed and unsigned cells of one width share a setter. The difference shows when the cell is
    // read back: a byte 0xff is -1 through kind 4 and 255 through kind 5.
    case 4:
    case 5:
        zu_sys_setint8(b, o, v);
        break;
    case 6:
    case 7:
        zu_sys_setint16(b, o, v);
        break;
    case 8:
    case 9:
        zu_sys_setint32(b, o, v);
        break;
    case 10:
    case 11:
        zu_sys_setint64(b, o, v);
        break;
    case 12:
        zu_sys_setfloat32(b, o, (float)v);
        break;
    default:
        zu_sys_setfloat64(b, o, (float)v);
        break;
    }
}

[[gnu::noinline]] void cellsetfloat(const twexoperand *op, float f)
{
    switch (op->access) {
    case 2:
        zu_sys_setfloat(cellbase(op), op->offset, f);
        break;
    case 12:
        zu_sys_setfloat32(cellbase(op), op->offset, f);
        break;
    case 13:
        zu_sys_setfloat64(cellbase(op), op->offset, f);
        break;
    default:
        // A float for a non-float cell is converted to an int first and then stored by that cell's
        // own setter. With aslong false, a cell of kind 3 is written as a void pointer word.
        cellsetint(op, zu_ftoi(f), false);
        break;
    }
}

ZU_WEXHOT int32_t readint(const twexoperand *op)
{
    // The memory test has to come first: a memory operand may also name a variable, but that
    // variable holds the base address, and reading it as a plain operand would return the address
    // instead of the cell's content.
    if (ismemory(op)) [[unlikely]]
        return cellint(op, false);
    twexvariable *v = variableof(op);
    // An immediate carries an int, a float and a pointer form side by side. Each reader takes its
    // own, so nothing is converted at run time.
    if (v == nullptr) return op->intvalue;
    switch (v->type) {
    case ZU_WEX_INT:
    case ZU_WEX_LONG:
        return (int32_t)v->value;
    case ZU_WEX_FLOAT:
        return zu_ftoi(wordtofloat(v->value));
    default:
        // A variable of another type reads as 0. Together with operandtype(), which reports such a
        // variable as long, this makes an instruction treat it as a long with the value 0.
        return 0;
    }
}

ZU_WEXHOT float readfloat(const twexoperand *op)
{
    if (ismemory(op)) [[unlikely]]
        return cellfloat(op);
    twexvariable *v = variableof(op);
    if (v == nullptr) return op->floatvalue;
    switch (v->type) {
    case ZU_WEX_INT:
    case ZU_WEX_LONG:
        // The word is made signed before it becomes a float. For 0xffffffff that gives -1.0;
        // converting the unsigned word would give 4294967296.0.
        return (float)(int32_t)v->value;
    case ZU_WEX_FLOAT:
        return wordtofloat(v->value);
    default:
        return 0.0f;
    }
}

// The long and void forms: the same word, told apart only by a cell of
// kind 3, which reads through its own accessor.
ZU_WEXHOT uint32_t readword(const twexoperand *op, bool aslong)
{
    if (ismemory(op)) [[unlikely]]
        return (uint32_t)cellint(op, aslong);
    twexvariable *v = variableof(op);
    // The pointer form is returned here, not intvalue. The two are set separately: a bound
    // function's operand, for instance, has its kind in intvalue and its address in pointer.
    if (v == nullptr) return op->pointer;
    switch (v->type) {
    case ZU_WEX_INT:
    case ZU_WEX_LONG:
        return v->value;
    case ZU_WEX_FLOAT:
        return (uint32_t)zu_ftoi(wordtofloat(v->value));
    default:
        return 0;
    }
}

ZU_WEXHOT uint32_t readlong(const twexoperand *op) { return readword(op, true); }
ZU_WEXHOT uint32_t readvoid(const twexoperand *op) { return readword(op, false); }

// An immediate is never written.
inline void writeword(const twexoperand *op, uint32_t w, bool aslong)
{
    // As with reading, the cell is dealt with before the variable, which here is only the base: a
    // later step would overwrite the address instead of the memory it points to.
    if (ismemory(op)) return cellsetint(op, (int32_t)w, aslong);
    twexvariable *v = variableof(op);
    if (v == nullptr) return;
    // The variable keeps its type and the value is converted to suit it. Writing the int 1 to a
    // float variable stores 0x3f800000. A variable of another type is left as it was.
    if (v->type == ZU_WEX_INT || v->type == ZU_WEX_LONG)
        v->value = w;
    else if (v->type == ZU_WEX_FLOAT)
        v->value = floattoword((float)(int32_t)w);
}

inline void writeint(const twexoperand *op, int32_t v) { writeword(op, (uint32_t)v, false); }
inline void writelong(const twexoperand *op, uint32_t w) { writeword(op, w, true); }
inline void writevoid(const twexoperand *op, uint32_t w) { writeword(op, w, false); }

inline void writefloat(const twexoperand *op, float f)
{
    if (ismemory(op)) return cellsetfloat(op, f);
    twexvariable *v = variableof(op);
    if (v == nullptr) return;
    // The same rule in the other direction: an int or long variable takes the float through
    // zu_ftoi() and a float variable takes its bits. Immediates and other types stay unchanged,
    // with no error.
    if (v->type == ZU_WEX_INT || v->type == ZU_WEX_LONG)
        v->value = (uint32_t)zu_ftoi(f);
    else if (v->type == ZU_WEX_FLOAT)
        v->value = floattoword(f);
}

// Tells in which kind an instruction works on this operand. A memory cell answers by its access
// kind, not by the type of the variable that holds its address, so a float cell reached through a
// long variable is a float.
inline int operandtype(const twexoperand *op)
{
    switch (op->access) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        return ZU_WEX_INT;
    case 2:
    case 12:
    case 13:
        return ZU_WEX_FLOAT;
    case 3:
        return ZU_WEX_LONG;
    default:
        break;
    }
    twexvariable *v = variableof(op);
    // Types above long are reported as long, so callers have three kinds to deal with and no more.
    // The readers give 0 for such a variable and the writers leave it alone.
    if (v != nullptr) return v->type > ZU_WEX_LONG ? ZU_WEX_LONG : v->type;
    // An immediate has no stored type. Its kind follows from the index value, which for immediates
    // is a marker rather than a position.
    return zu_wex_immediatetype(op->index);
}

void setr0int(int32_t v)
{
    // The first three variables are the int, float and long forms of r0. Before they exist there
    // is nowhere to put a result, and it is dropped.
    if (ptr_twexcontainer.nbvariable < 3) return;
    twexvariable *r = ptr_twexcontainer.variable.get();
    // The three forms are kept in step so that a result can be read in whichever kind is wanted.
    // The int 3 leaves 3 in the first and third variable and 0x40400000, the bits of 3.0, in the
    // second.
    r[0].value = r[2].value = (uint32_t)v;
    r[1].value = floattoword((float)v);
}

void setr0float(float v)
{
    if (ptr_twexcontainer.nbvariable < 3) return;
    twexvariable *r = ptr_twexcontainer.variable.get();
    r[1].value = floattoword(v);
    // The float form keeps the exact value while the int and long forms get the converted one, so
    // a fraction is found in the second variable alone.
    r[0].value = r[2].value = (uint32_t)zu_ftoi(v);
}

// r0 := a read by its type.
void setr0from(const twexoperand *op)
{
    switch (operandtype(op)) {
    case ZU_WEX_FLOAT:
        setr0float(readfloat(op));
        break;
    case ZU_WEX_LONG:
        setr0int((int32_t)readlong(op));
        break;
    default:
        setr0int(readint(op));
        break;
    }
}

// A call site's result: the function's 32-bit word taken by the site's
// kind, as the device's registers hand it over.
void deliver(int kind, uint32_t word)
{
    if (kind == ZU_WEX_FLOAT)
        setr0float(wordtofloat(word));
    else
        setr0int((int32_t)word);
}

// Checked by the argument functions before they look at the thread: a class must be loaded and one
// must be running. Without that, operands of an earlier call could not be told from current ones.
bool running() { return ptr_twexcontainer.nbclass != 0 && ptr_twexthread.current != nullptr; }

twexoperand *argument(int index)
{
    twexinstruction *ins = ptr_twexthread.instruction;
    // Operand 0 names what is called, so argument 0 is operand 1. An instruction with 3 operands
    // has the arguments 0 and 1, and index 2 is already refused since 2 >= 3 - 1.
    if (ins == nullptr || index < 0 || index >= ins->nboperand - 1) return nullptr;
    return &ins->operand[index + 1];
}

const char *operandtext(const twexoperand *op)
{
    zu_twex *c = ptr_twexthread.current;
    // The text is the operand as the script wrote it. The pointer leads into the class's own
    // string table, so it is to be copied, as copytext() does, and not kept beyond the class.
    const char *text = c == nullptr ? nullptr : zu_stringarray_getstring(c->operandtext.get(), op->text);
    return text == nullptr ? "" : text;
}

void copytext(char *buffer, const char *text)
{
    // Copies at most 511 characters and adds the end mark, so the buffer must have room for 512
    // bytes. A longer text is cut without notice.
    size_t n = strnlen(text, 511);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

twexoperand *operandat(zu_twex *c, int instruction, int position)
{
    // The two numbers come from the operand text table, where an entry's user value is the
    // instruction and its user id the operand position. Both are checked against the class before
    // they are used as indexes.
    if (instruction < 0 || instruction >= c->nbinstruction) return nullptr;
    twexinstruction *ins = &c->instruction[instruction];
    if (position < 0 || position >= ins->nboperand) return nullptr;
    return &ins->operand[position];
}

int registerfunction(zu_twex *wexclass, const char *name, uint32_t function, int kind)
{
    if (name == nullptr) return -1;
    // When a recorder is set, it is told of each named registration before the binding is tried,
    // so names that no script uses are seen too.
    if (zu_wex_recorder != nullptr) {
        zu_wex_recorder(name, kind, zu_wex_recordsignature);
        // The signature belongs to one registration. Clearing it keeps it from being reported
        // again with the next name.
        zu_wex_recordsignature = nullptr;
    }
    // Without a class the function is entered in the plugin callback table under its name. The
    // result is -1 here too, the same as for a name that was not found.
    if (wexclass == nullptr) {
        zu_plugin_callbackinsert(name, zu_ptr<void()>(function));
        return -1;
    }
    zu_tstringarray *texts = wexclass->operandtext.get();
    int i = zu_stringarray_getstringindex(texts, name);
    if (i < 0) return -1;
    // Called before the first operand changes, as in modifyconst(), the other place that rewrites
    // operands of a compiled class. It comes after the name lookup, so a registration for an
    // unused name does not reach it.
    zu_wex_fastforget();
    // A name can occur at several call sites, each with an entry of its own in the text table. The
    // loop goes through the equal entries and binds each one that leads to an operand of the
    // class.
    for (; i >= 0; i = zu_stringarray_getnextstringindex(texts, i)) {
        twexoperand *op =
            operandat(wexclass, zu_stringarray_getuservalue(texts, i), zu_stringarray_getuserid(texts, i));
        if (op == nullptr) continue;
        // The call instruction finds the result kind in intvalue and the address in pointer. The
        // index is not touched: an operand that was not compiled as a call target stays what it is
        // and is not called.
        op->intvalue = kind;
        op->floatvalue = 0.0f;
        op->pointer = function;
    }
    return 0;
}

} // namespace

// Operand access.

int32_t zu_wex_execgetparamint(const twexoperand *op) { return readint(op); }
float zu_wex_execgetparamfloat(const twexoperand *op) { return readfloat(op); }
int32_t zu_wex_execgetparamlong(const twexoperand *op) { return (int32_t)readlong(op); }
// Addresses travel through the machine as 32-bit words. zu_ptr() makes a pointer of one here and
// zu_addr32() turns a pointer back into one in the setter below.
void *zu_wex_execgetparamvoid(const twexoperand *op) { return zu_ptr<void>(readvoid(op)); }
void zu_wex_execsetparamint(const twexoperand *op, int32_t value) { writeint(op, value); }
void zu_wex_execsetparamfloat(const twexoperand *op, float value) { writefloat(op, value); }
void zu_wex_execsetparamlong(const twexoperand *op, int32_t value) { writelong(op, (uint32_t)value); }
void zu_wex_execsetparamvoid(const twexoperand *op, void *value) { writevoid(op, zu_addr32(value)); }
int zu_wex_execgetparamtype(const twexoperand *op) { return operandtype(op); }

namespace {

[[gnu::noinline]] void putstackgeneral(twexvariable *entry, const twexoperand *op)
{
    // The kind of the variable or immediate, whatever cell it reaches.
    twexvariable *v = variableof(op);
    // For a memory operand this is the type of the base variable. A float cell holding 2.0 that is
    // reached through a long variable is therefore pushed as a long with the value 2, not as the
    // float it is in memory.
    int type = v != nullptr ? v->type : zu_wex_immediatetype(op->index);
    switch (type) {
    case ZU_WEX_INT:
        entry->value = (uint32_t)readint(op);
        break;
    case ZU_WEX_FLOAT:
        entry->value = floattoword(readfloat(op));
        break;
    case ZU_WEX_LONG:
        entry->value = readlong(op);
        break;
    default:
        // Another type leaves the entry as it was. pushentry() has set it to zero beforehand,
        // while a 'put' keeps the old entry.
        return;
    }
    entry->type = type;
}

// A plain variable's entry is its type and value word as they stand.
ZU_WEXHOT void putstack(twexvariable *entry, const twexoperand *op)
{
    if (const twexvariable *v = plainvariable(op)) {
        entry->type = v->type;
        entry->value = v->value;
        return;
    }
    putstackgeneral(entry, op);
}

[[gnu::noinline]] void getstackgeneral(const twexvariable *entry, const twexoperand *op)
{
    // The test is repeated here so that this function keeps the rule by itself and does not depend
    // on its caller having made it.
    if (op->index == ZU_WEX_IMMINT) return;
    switch (entry->type) {
    // The entry's type picks the writer, and the writer converts to the type of the operand. An
    // int entry 3 taken into a float variable ends up as 0x40400000, the bits of 3.0.
    case ZU_WEX_INT:
        writeint(op, (int32_t)entry->value);
        break;
    case ZU_WEX_FLOAT:
        writefloat(op, wordtofloat(entry->value));
        break;
    case ZU_WEX_LONG:
        writelong(op, entry->value);
        break;
    default:
        break;
    }
}

// Between a plain variable and an entry of the same value kind (int and
// long share theirs) the word moves as it is.
ZU_WEXHOT void getstack(const twexvariable *entry, const twexoperand *op)
{
    // An integer literal takes nothing (a pop that only drops an entry).
    if (op->index == ZU_WEX_IMMINT) return;
    if (twexvariable *v = plainvariable(op)) {
        uint32_t type = (uint32_t)entry->type;
        // The word may move unchanged when both sides are floats or neither is. In the mixed cases
        // the bits mean different things, and the general form has to convert them.
        if (type <= (uint32_t)ZU_WEX_LONG && (type == ZU_WEX_FLOAT) == (v->type == ZU_WEX_FLOAT)) {
            v->value = entry->value;
            return;
        }
    }
    getstackgeneral(entry, op);
}

} // namespace

// These two give code outside the unnamed namespace the same push and pop rules that the
// instructions use. Neither changes the number of entries on the stack; that is the caller's part.
void zu_wex_execputstack(twexvariable *entry, const twexoperand *op) { putstack(entry, op); }
void zu_wex_execgetstack(const twexvariable *entry, const twexoperand *op) { getstack(entry, op); }

// Native functions.

void zu_wex_setfloatfunction(const void *function)
{
    uint32_t f = zu_addr32(function);
    if (f == 0) return;
    // Linear probing: from the hashed slot the search moves on by one, and the mask, which needs a
    // power of two, takes it from 8191 back to 0. It ends at the function itself or at a free
    // slot.
    for (uint32_t i = floatslot(f);; i = (i + 1) & (floatsetsize - 1)) {
        if (floatset[i] == f) return;
        if (floatset[i] != 0) continue;
        // The limit is 6144 entries. It keeps free slots in the table, and both search loops
        // depend on meeting one to come to an end.
        if (floatsetcount >= floatsetsize * 3 / 4) return;
        floatset[i] = f;
        floatsetcount++;
        return;
    }
}

int zu_wex_isfloatfunction(uint32_t function)
{
    if (function == 0) return 0;
    // The first free slot proves that the function is absent. This holds because entries are not
    // removed: a gap made by a removal would hide those placed behind it.
    for (uint32_t i = floatslot(function); floatset[i] != 0; i = (i + 1) & (floatsetsize - 1))
        if (floatset[i] == function) return 1;
    return 0;
}

// Natives are called through one generic type, whatever their own: clang's
// check of the called type stays off here.
#ifdef __clang__
__attribute__((no_sanitize("function")))
#endif
uint32_t zu_wex_callnative(uint32_t function)
{
    if (function == 0) return 0;
    // A function must be called with the result type it really has, because floats and ints can
    // come back in different registers. The float's bits are then returned as a word, so callers
    // handle one result type and deliver() turns it back. No arguments are passed; a native
    // fetches them through the argument functions.
    if (zu_wex_isfloatfunction(function)) return floattoword(zu_ptr<float()>(function)());
    return (uint32_t)zu_ptr<int32_t()>(function)();
}

// The run loop.

namespace {

// The thread's position: an address outside the running class leaves no
// instruction, which the run loop refuses to run.
void moveto(int address)
{
    twexthread &t = ptr_twexthread;
    t.address = address;
    zu_twex *c = t.current;
    // Address and instruction pointer are set together because next() advances both without
    // looking the instruction up again.
    t.instruction = c != nullptr && address >= 0 && address < c->nbinstruction ? &c->instruction[address] : nullptr;
}

// A run-time error of the running instruction: its message, line and
// class; the debugger stops at the next run; the run ends.
[[gnu::noinline]] int runerror(const char *message)
{
    twexthread &t = ptr_twexthread;
    // The position must still be that of the failing instruction here, as the line is taken from
    // it. The move functions report before they change anything for the same reason.
    zu_wex_error(message, t.current != nullptr ? t.current->name : nullptr,
                 t.instruction != nullptr ? t.instruction->line : 0);
    ptr_twexcontainer.tracemode = 1;
    runfailed = true;
    // Handlers return this value directly, and a non-zero result is what ends the run.
    return 1;
}

const char *keywordof(const twexinstruction *ins)
{
    // The id is checked against the opcode table, so the error message can be built even for an
    // instruction whose id is not valid. Such an instruction is shown with an empty name.
    return ins != nullptr && ins->id >= 0 && ins->id < ZU_WEX_NBOPCODE ? ptr_twexcompiler[ins->id].text : "";
}

// The instruction's target (or the instruction after it) lies outside the
// class.
[[gnu::noinline]] int badaddress()
{
    tstr text;
    snprintf(text, sizeof text, "Error: '%s' pointer to an invalid address", keywordof(ptr_twexthread.instruction));
    return runerror(text);
}

// Every move of a run is checked: no address outside the class is run.
ZU_WEXHOT int jumpto(int address)
{
    twexthread &t = ptr_twexthread;
    // A single unsigned comparison refuses negative addresses as well. On failure the thread stays
    // at the instruction that jumped, so the message names that one and its line.
    if ((uint32_t)address >= (uint32_t)t.current->nbinstruction) [[unlikely]]
        return badaddress();
    t.address = address;
    t.instruction = &t.current->instruction[address];
    return 0;
}

// The instruction record of address + 1 lies right after the current one:
// no handler that goes next has moved the class's instructions.
ZU_WEXHOT int next()
{
    twexthread &t = ptr_twexthread;
    int address = t.address + 1;
    // Running past the end of a class is an error, not a normal end: in a class of 10
    // instructions, going on from address 9 gives 10 and is refused. A script has to finish by an
    // instruction that ends the run.
    if ((uint32_t)address >= (uint32_t)t.current->nbinstruction) [[unlikely]]
        return badaddress();
    t.address = address;
    t.instruction++;
    return 0;
}

// Stacks grow by a quarter plus extra, to at least the entries needed and
// never below 4 entries, so that a capacity of 0 or 3 grows too; the
// warning only in debug mode.
int grownsize(int size, int needed, int extra)
{
    // Growth in proportion to the size keeps the number of reallocations low. With no extra, a
    // size of 100 that needs 101 becomes 125; a size of 0 that needs 1 becomes 1 and is then
    // raised to 4.
    int grown = size + size / 4 + extra;
    if (grown < needed) grown = needed;
    return grown < 4 ? 4 : grown;
}

[[gnu::noinline]] void growcallslow(int entries, const char *warning, zu_twex *c)
{
    twexcontainer &w = ptr_twexcontainer;
    if (warning != nullptr && zu_sys_getdebugmode() != 0) {
        twexinstruction *ins = ptr_twexthread.instruction;
        zu_wex_error(warning, c != nullptr ? c->name : nullptr, ins != nullptr ? ins->line : 0);
    }
    int size = grownsize(w.sizestack, w.nbstack + entries, 0);
    // The block may move when it grows. For that reason the stack is reached through the container
    // with an index, and no pointer into it is kept across a growth.
    zu_p32set(w.stack, static_cast<int32_t *>(zu_mem_realloc(w.stack.get(), size * 4)));
    w.sizestack = size;
}

inline void growcall(int entries, const char *warning, zu_twex *c)
{
    // The writes to the call stack do not check for room themselves. This has to be called before
    // each of them, with the number of entries about to be pushed.
    if (ptr_twexcontainer.nbstack + entries > ptr_twexcontainer.sizestack) growcallslow(entries, warning, c);
}

// Grows the data stack when entries do not fit; extra (the instruction's
// own addition) forces the growth.
[[gnu::noinline]] void growdata(int entries, const char *warning, int extra)
{
    twexcontainer &w = ptr_twexcontainer;
    // A non-zero extra grows the stack even when the entries would just fit. For a call with 4
    // operands and 98 of 100 entries in use, the new size is 100 + 25 + 4 = 129.
    if (w.nbstackdata + entries <= w.sizestackdata && extra == 0) return;
    if (warning != nullptr && zu_sys_getdebugmode() != 0) zu_wex_error(warning, nullptr, 0);
    int size = grownsize(w.sizestackdata, w.nbstackdata + entries, extra);
    zu_p32set(w.stackdata,
              static_cast<twexvariable *>(zu_mem_realloc(w.stackdata.get(), size * (int)sizeof(twexvariable))));
    w.sizestackdata = size;
}

// Runs the current instruction by calling the handler whose address is stored in it. The handler
// moves the thread itself, so the loop around this needs nothing but the result: 0 to go on,
// non-zero to stop.
int step()
{
    twexinstruction *ins = ptr_twexthread.instruction;
    if (ins == nullptr) return runerror("Error: zu_wex_execute() invalid address");
    if (ins->exec == 0) return runerror("Error: zu_wex_execute() instruction cannot be run");
    return zu_ptr<int()>(ins->exec)();
}

// Whether the trace state stops here; a step-over or run-to stop turns
// into stepping.
bool tracestop()
{
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    // Mode 1 stops at each instruction. traceaddress has two meanings: in mode 2 it is a call
    // stack depth, in mode 3 an instruction address in traceclass.
    switch (w.tracemode) {
    case 1:
        return true;
    case 2:
        // Stepping over works by depth. Asked for at depth 5 on a 'gosub', the called code runs at
        // depth 6 without a stop, and the first instruction back at depth 5 stops again.
        if (w.nbstack > w.traceaddress) return false;
        break;
    case 3:
        if (w.traceclass.get() != t.current || w.traceaddress != t.address) return false;
        break;
    default:
        return false;
    }
    w.tracemode = 1;
    return true;
}

// Asks the debugger about the current instruction, the first registers
// kept as they were, and follows its answer.
int askdebugger()
{
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    uint32_t saved[3] = {0, 0, 0};
    // Registers are saved only when they exist. The count is looked at again before they are put
    // back, since the variables may have changed while the debugger was active.
    bool registers = w.nbvariable >= 3;
    for (int i = 0; registers && i < 3; i++)
        saved[i] = w.variable[i].value;
    int answer = zu_wextools_debugger(t.current, t.address);
    for (int i = 0; registers && w.nbvariable >= 3 && i < 3; i++)
        w.variable[i].value = saved[i];
    switch (answer) {
    case zu_wex_tracestepinto:
        w.tracemode = 1;
        break;
    case zu_wex_tracestepover:
        w.tracemode = 2;
        // Taken after the debugger has returned and before the instruction runs, so this is the
        // depth the run must come back to.
        w.traceaddress = w.nbstack;
        break;
    case zu_wex_tracedisable:
    // Both answers switch tracing off. The answer is passed on as well, and it is there that
    // tracedloop() sees the difference: only the terminating one ends the run.
    case zu_wex_traceterminate:
        w.tracemode = 0;
        break;
    default:
        // A positive answer that is none of the named ones is the address to run to, in the class
        // that is running now. Other values leave the trace state as it is.
        if (answer > 0) {
            w.tracemode = 3;
            zu_p32set(w.traceclass, t.current);
            w.traceaddress = answer;
        }
        break;
    }
    return answer;
}

// Every instruction by its own run function, each stop the trace state
// asks for made: true when the run has ended. With leave, false as soon as
// the debugger follows the run no more, for the steps to run it on.
bool tracedloop(bool leave)
{
    twexcontainer &w = ptr_twexcontainer;
    for (;;) {
        // With no instruction the loop goes on even when tracing is off, so that step() reports
        // the invalid address as an error instead of leaving silently.
        if (leave && w.tracemode == 0 && ptr_twexthread.instruction != nullptr) return false;
        // A quit asked for while the script pumps no input is answered
        // here, as the input pump would answer it.
        if (zu_driver_isquitasked()) [[unlikely]] {
            zu_driver_answerquit();
            return true;
        }
        if (tracestop() && askdebugger() == zu_wex_traceterminate) return true;
        // Counted before the instruction runs, so one that fails or ends the run is included.
        w.nbexecutedinstruction++;
        // The instruction that ended the run is shown once more when the
        // debugger was following the run; an error's own stop request
        // waits for the next run.
        bool following = w.tracemode != 0;
        if (step() != 0) {
            // A failed instruction has set the trace mode to 1, so tracestop() would agree even in
            // a run nobody follows. The state remembered from before the step is what prevents
            // that.
            if (following && ptr_twexthread.instruction != nullptr && tracestop()) askdebugger();
            return true;
        }
    }
}

} // namespace

// Runs a class from an address, with d, f and a as the three forms of r0. The result is -1 for an
// address outside the class, a damaged call stack or strings left over by an outermost run, else
// 0. An error of the script itself does not change it; zu_wex_islastrunerror() tells about that.
// Calls can nest, from natives or from 'callwexfunction'.
int zu_wex_execute(zu_twex *wexclass, int address, int32_t d, float f, void *a)
{
    if (wexclass == nullptr || address < 0 || address >= wexclass->nbinstruction) return -1;
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    if (w.nbstackdata >= w.sizestackdata) growdata(1, "Warning: zu_wex_pushexecute() stackdata overflow", 0);
    zu_twex *caller = t.current;
    // One entry is for the marker -1 and, in a nested run, one more for the caller's address. For
    // a caller at address 12 the stack receives 12 and then -1, and both are taken off again at
    // the end.
    growcall(caller != nullptr ? 2 : 1, "Warning: zu_wex_execute() stack overflow", wexclass);
    if (caller != nullptr) w.stack[w.nbstack++] = t.address;
    // While the script runs, natives must read their arguments from the instruction, not from a
    // plugin call. The old mode is remembered and switched on again at the very end if it was on.
    bool pluginmode = zu_wex_ispluginargument() != 0;
    zu_wex_pluginargumentend();
    t.current = wexclass;
    // The marker separates this run from the one below it. A 'ret' that finds it on top ends the
    // run instead of taking a return address that belongs to the caller.
    w.stack[w.nbstack++] = -1;
    zu_wex_compilecreateregisters();
    // Fetched after the registers have been created, since the variable array may be a different
    // one from then on. The three writes rely on that call having made at least three variables.
    twexvariable *r = w.variable.get();
    r[0].value = (uint32_t)d;
    r[1].value = floattoword(f);
    r[2].value = zu_addr32(a);
    moveto(address);
    // The flag covers one run. An outer run that called this one is still free of errors, since an
    // error would have ended it, so clearing the flag here and below loses nothing.
    runfailed = false;
    if (zu_sys_getdebugmode() == 0) {
        zu_wex_fastrun();
    } else {
        // The steps run whatever the debugger does not follow.
        int how = w.tracemode == 0 ? zu_wex_fastruntraced() : 1;
        // A result of 0 means that the run has ended. With 1 the traced loop hands the run back
        // once tracing is off, and the outer loop lets the faster form continue. With another
        // value the traced loop keeps the run until it ends.
        while (how != 0 && !tracedloop(how == 1))
            how = zu_wex_fastruntraced();
    }
    lastrunfailed = runfailed;
    if (runfailed) failedruns++;
    runfailed = false;
    // Remembered before the caller's position is restored, because the messages below are about
    // the place where this run stopped.
    int line = t.instruction != nullptr ? t.instruction->line : 0;
    // The run's frame: return addresses left above its marker, the marker.
    while (w.nbstack > 0 && w.stack[w.nbstack - 1] != -1)
        w.nbstack--;
    int result = 0;
    // The loop above went down to the bottom without meeting the marker, so something took off
    // more entries than it had pushed. Otherwise the top entry is the marker, and it is removed.
    if (w.nbstack == 0) {
        zu_wex_error("Error: zu_wex_execute() stackdata empty", wexclass->name, line);
        result = -1;
    } else {
        w.nbstack--;
    }
    t.current = caller;
    if (caller != nullptr) {
        if (w.nbstack > 0) {
            // Puts the caller back on the instruction that started this run, address and pointer
            // both, so the native or handler that called still finds its own operands.
            moveto(w.stack[--w.nbstack]);
        } else {
            // One message is enough: when the marker was already missing, the error has been
            // reported.
            if (result == 0) zu_wex_error("Error: zu_wex_execute() stackdata empty", wexclass->name, line);
            result = -1;
            t.instruction = nullptr;
        }
    } else {
        t.address = 0;
        t.instruction = nullptr;
        // The string stack is shared by nested runs and released when the outermost one ends. It
        // is detached from the thread first, so the thread no longer refers to it when it is
        // freed.
        zu_txarray *strings = t.stringstack;
        t.stringstack = nullptr;
        // Strings still on the stack mean that the script pushed more than it popped. This turns
        // the result into -1, although the strings are freed all the same.
        if (strings != nullptr && zu_xarray_getnbcell(strings) > 0) {
            zu_wex_error("Error: zu_wex_execute() stringstack not empty", wexclass->name, line);
            result = -1;
        }
        zu_xarray_free(strings);
    }
    if (pluginmode) zu_wex_pluginargumentbegin();
    return result;
}

int zu_wex_islastrunerror(void) { return lastrunfailed ? 1 : 0; }

// Lets a caller compare the count before and after some work and so notice errors of nested runs,
// which the flag for the last run may no longer show.
int zu_wex_getnbfailedrun(void) { return failedruns; }

int zu_wex_execstep(void) { return step(); }

// Carries out a single engine call outside the run loop. The thread is pointed at the instruction
// so that the argument functions find its operands, and the result goes to r0 as usual. The result
// is 0 for a valid address with at least one operand, also when that operand is not a bound
// function and nothing was called.
int zu_wex_callengine(zu_twex *wexclass, int address)
{
    if (wexclass == nullptr || address < 0 || address >= wexclass->nbinstruction) return -1;
    twexinstruction *ins = &wexclass->instruction[address];
    if (ins->nboperand < 1) return -1;
    twexthread saved = ptr_twexthread;
    uint8_t savedmode = ptr_twexcontainer.pluginargument;
    // Plugin mode would make the native read its arguments from a plugin call, so it is off during
    // the call and put back afterwards.
    ptr_twexcontainer.pluginargument = 0;
    ptr_twexthread.current = wexclass;
    ptr_twexthread.address = address;
    ptr_twexthread.instruction = ins;
    const twexoperand *op = &ins->operand[0];
    if (op->index == ZU_WEX_IMMCALL && op->pointer != 0 && op->intvalue >= ZU_WEX_INT && op->intvalue <= ZU_WEX_LONG)
        deliver(op->intvalue, zu_wex_callnative(op->pointer));
    // The three position fields are restored one by one rather than the whole thread. A string
    // stack created during the call therefore stays with the thread.
    ptr_twexthread.current = saved.current;
    ptr_twexthread.address = saved.address;
    ptr_twexthread.instruction = saved.instruction;
    ptr_twexcontainer.pluginargument = savedmode;
    return 0;
}

// The machine's instructions. Each runs the instruction of ptr_twexthread,
// moves the thread on and returns 0, or non-zero to end the run.

namespace {

// Does not check k. A handler calls operands() first, or looks at nboperand itself.
inline twexoperand *operand(int k) { return &ptr_twexthread.instruction->operand[k]; }

// A handler reads at most its operands; a stored instruction with fewer
// than its opcode needs is refused rather than read past.
inline bool operands(int n)
{
    if (ptr_twexthread.instruction->nboperand >= n) return true;
    runerror("Error: instruction with missing operands");
    return false;
}

// The label is read like other int operands, so a target can also come from a variable or a memory
// cell. jumpto() checks whatever value results.
inline int jump(const twexoperand *label) { return jumpto(readint(label)); }

// The fast forms below are the ones the compiler gives expressions: a is
// a plain variable (plainvariable) and the other operands are plain too,
// variables or immediates, never memory cells. The operands of the
// running instruction when it has its n operands in those forms, else
// null; the general forms then decide everything as the readers do.
ZU_WEXHOT twexoperand *fastoperands(int n)
{
    twexinstruction *ins = ptr_twexthread.instruction;
    if (ins->nboperand < n) return nullptr;
    twexoperand *op = ins->operand.get();
    // Starts at 1 because operand 0 is tested by the caller through plainvariable(), which refuses
    // memory cells and immediates together.
    for (int k = 1; k < n; k++)
        if (ismemory(&op[k])) return nullptr;
    return op;
}

// a op b by the type of a, written back into a.
template <typename I, typename F> [[gnu::noinline]] int arithgeneral(I intop, F floatop)
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    // The type of a decides, and b is read in that type. An int a is calculated in ints even when
    // b is a float, so the order of the operands matters for the result.
    switch (operandtype(a)) {
    case ZU_WEX_FLOAT: {
        // Both values are read before anything is written, so a and b may be the same operand. The
        // inputs go along with the result to zu_wex_floatresult(), which has the last word on what
        // is stored.
        float x = readfloat(a), y = readfloat(b);
        writefloat(a, zu_wex_floatresult(floatop(x, y), x, y));
        break;
    }
    case ZU_WEX_LONG:
        writelong(a, (uint32_t)intop((int32_t)readlong(a), (int32_t)readlong(b)));
        break;
    default:
        writeint(a, intop(readint(a), readint(b)));
        break;
    }
    return next();
}

// A plain variable a is decoded once and worked on in place.
template <typename I, typename F> ZU_WEXHOT int arith(I intop, F floatop)
{
    twexoperand *op = fastoperands(2);
    twexvariable *v = op != nullptr ? plainvariable(op) : nullptr;
    if (v == nullptr) return arithgeneral(intop, floatop);
    // The same three cases as the general form with the same results. What is saved is the
    // decoding of a, which is not looked up again for the write.
    switch (v->type) {
    case ZU_WEX_FLOAT: {
        float x = wordtofloat(v->value), y = readfloat(&op[1]);
        v->value = floattoword(zu_wex_floatresult(floatop(x, y), x, y));
        break;
    }
    case ZU_WEX_LONG:
        v->value = (uint32_t)intop((int32_t)v->value, (int32_t)readlong(&op[1]));
        break;
    default:
        v->value = (uint32_t)intop((int32_t)v->value, readint(&op[1]));
        break;
    }
    return next();
}

// Bitwise operations use the int forms for int and float, the long forms
// for long.
template <typename I> [[gnu::noinline]] int bitwisegeneral(I op)
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    // A float a is worked on through its int form and converted back: 6.0 and 3 combined by 'and'
    // give 2, stored as 2.0.
    if (operandtype(a) == ZU_WEX_LONG)
        writelong(a, (uint32_t)op((int32_t)readlong(a), (int32_t)readlong(b)));
    else
        writeint(a, op(readint(a), readint(b)));
    return next();
}

// The fast form takes int and long variables; a float one goes through
// its int form in the general form.
template <typename I> ZU_WEXHOT int bitwise(I bitop)
{
    twexoperand *op = fastoperands(2);
    twexvariable *v = op != nullptr ? plainvariable(op) : nullptr;
    if (v == nullptr || v->type == ZU_WEX_FLOAT) return bitwisegeneral(bitop);
    // b is read by the reader that goes with the type of a. As b is no memory cell here, both
    // readers give the same word for int and long variables, but an immediate has separate int and
    // pointer forms.
    uint32_t y = v->type == ZU_WEX_LONG ? readlong(&op[1]) : (uint32_t)readint(&op[1]);
    v->value = (uint32_t)bitop((int32_t)v->value, (int32_t)y);
    return next();
}

// Jumps to z when a compares with b as asked, by the type of a.
template <typename C> [[gnu::noinline]] int comparegeneral(C relation)
{
    if (!operands(3)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    bool taken;
    // b is converted to the type of a before comparing. Comparing an int a with a float b drops
    // the fraction of b, while the same two values in swapped order are compared as floats.
    switch (operandtype(a)) {
    case ZU_WEX_FLOAT:
        taken = relation(readfloat(a), readfloat(b));
        break;
    case ZU_WEX_LONG:
        taken = relation((int32_t)readlong(a), (int32_t)readlong(b));
        break;
    default:
        taken = relation(readint(a), readint(b));
        break;
    }
    // The label is read only when the jump is taken, so an invalid target in a branch that is not
    // taken causes no error.
    return taken ? jump(operand(2)) : next();
}

template <typename C> ZU_WEXHOT int compare(C relation)
{
    twexoperand *op = fastoperands(3);
    const twexvariable *v = op != nullptr ? plainvariable(op) : nullptr;
    if (v == nullptr) return comparegeneral(relation);
    bool taken;
    switch (v->type) {
    case ZU_WEX_FLOAT:
        taken = relation(wordtofloat(v->value), readfloat(&op[1]));
        break;
    case ZU_WEX_LONG:
        taken = relation((int32_t)v->value, (int32_t)readlong(&op[1]));
        break;
    default:
        taken = relation((int32_t)v->value, readint(&op[1]));
        break;
    }
    return taken ? jump(&op[2]) : next();
}

// Bit tests: int forms for int and float, long forms for long.
template <typename C> int bittest(C test)
{
    if (!operands(3)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    bool taken =
        operandtype(a) == ZU_WEX_LONG ? test((int32_t)readlong(a), (int32_t)readlong(b)) : test(readint(a), readint(b));
    // As with the comparisons, the third operand is looked at only when the test holds.
    return taken ? jump(operand(2)) : next();
}

// Overflow of signed ints is undefined in C++, while unsigned arithmetic wraps. Calculating
// unsigned and converting back makes 2147483647 + 1 give -2147483648.
inline int32_t wrapadd(int32_t x, int32_t y) { return (int32_t)((uint32_t)x + (uint32_t)y); }
inline int32_t wrapsub(int32_t x, int32_t y) { return (int32_t)((uint32_t)x - (uint32_t)y); }
inline int32_t wrapmul(int32_t x, int32_t y) { return (int32_t)((uint32_t)x * (uint32_t)y); }

// Shifts a in place, by the int form when a is an int or float and by the long form when it is a
// long. A float is converted to an int, shifted and converted back.
int shift(bool left)
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    bool islong = operandtype(a) == ZU_WEX_LONG;
    int32_t x = islong ? (int32_t)readlong(a) : readint(a);
    // The count is reduced to its low 8 bits: 256 becomes 0 and leaves the value alone, and -1
    // becomes 255, which shifts everything out.
    uint32_t s = (uint32_t)(islong ? (int32_t)readlong(b) : readint(b)) & 255u;
    int32_t r;
    // C++ does not define shifts of 32 or more, so these are spelled out: to the left nothing
    // remains, to the right the sign fills the word. By 40 to the right, -8 gives -1 and 8 gives
    // 0; by 1, -8 gives -4.
    if (left)
        r = s >= 32 ? 0 : (int32_t)((uint32_t)x << s);
    else
        r = s >= 32 ? (x < 0 ? -1 : 0) : x >> s;
    if (islong)
        writelong(a, (uint32_t)r);
    else
        writeint(a, r);
    return next();
}

// Pushes an operand on the data stack, grown first when full.
ZU_WEXHOT void pushentry(const twexoperand *op, const char *warning)
{
    twexcontainer &w = ptr_twexcontainer;
    if (w.nbstackdata >= w.sizestackdata) [[unlikely]]
        growdata(1, warning, 0);
    // The pointer is taken after the growth, since the block may have moved. Type and value are
    // cleared because putstack() does not write an entry for an operand of another type, and an
    // old value would otherwise show through.
    twexvariable *e = &w.stackdata[w.nbstackdata];
    e->type = 0;
    e->value = 0;
    putstack(e, op);
    w.nbstackdata++;
}

void pushvalue(int type, uint32_t value)
{
    // Does not check for room. Its callers grow the stack first: three entries for 'pushreg', one
    // for the host's pushes.
    twexcontainer &w = ptr_twexcontainer;
    twexvariable *e = &w.stackdata[w.nbstackdata++];
    e->type = type;
    e->value = value;
}

// The register set named by a: its number, or -1 when it is none.
ZU_WEXHOT int registerset(const twexoperand *a)
{
    // Read as unsigned, a negative number is larger than 127 and fails the same test. The set's A
    // register must also exist as a variable before the number is accepted.
    uint32_t s = (uint32_t)readint(a);
    if (s > 127 || (int)ZU_WEX_REGISTERA(s) >= ptr_twexcontainer.nbvariable) return -1;
    return (int)s;
}

// Pops the return address a nested call pushed and goes on after it.
int returnfromcall(zu_twex *c)
{
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    // The class is set first because the jump is checked against the instructions of the current
    // class, and a nested run may have changed it.
    t.current = c;
    // The address this call pushed should be on top. An empty stack or a run marker in its place
    // means that the called code left the stack out of balance.
    if (w.nbstack == 0 || w.stack[w.nbstack - 1] == -1) return runerror("Error: call stack damaged");
    int a = w.stack[--w.nbstack];
    // The address is that of the call itself, so after a call at 20 the run goes on at 21.
    // jumpto() has to come before next(), which only advances the instruction pointer and needs it
    // to be right already.
    if (jumpto(a) != 0) return 1;
    return next();
}

// Whether p is a class in memory: a script may hand any value as a class.
bool isclass(const zu_twex *p)
{
    twexcontainer &w = ptr_twexcontainer;
    // The pointer is compared with the loaded classes and not followed, so a value that points
    // nowhere can be tested as well.
    for (int i = 0; i < w.nbclass; i++)
        if (w.wexclass[i].get() == p) return true;
    return false;
}

// The accessors of the peeks, by opcode - 0x30.
int peek(int kind)
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0);
    // Base and offset go to the accessor separately. For kind 12 the base is read in the long
    // form, which makes a difference only if the operand is itself a memory cell of kind 3.
    const void *b = zu_ptr<void>(kind == 12 ? readlong(a) : readvoid(a));
    int o = readint(operand(1));
    // The value is not written to an operand but to r0, where all three forms are set. A script
    // can therefore use the result of an int peek as a float without a further conversion.
    switch (kind) {
    case 0:
        setr0int(zu_sys_getint8(b, o));
        break;
    case 1:
        setr0int(zu_sys_getuint8(b, o));
        break;
    case 2:
        setr0int(zu_sys_getint16(b, o));
        break;
    case 3:
        setr0int(zu_sys_getuint16(b, o));
        break;
    case 4:
        setr0int(zu_sys_getint32(b, o));
        break;
    case 5:
        setr0int((int32_t)zu_sys_getuint32(b, o));
        break;
    case 6:
        setr0int(zu_sys_getint64(b, o));
        break;
    case 7:
        setr0int((int32_t)zu_sys_getuint64(b, o));
        break;
    case 8:
        setr0float(zu_sys_getfloat32(b, o));
        break;
    case 9:
        setr0float(zu_sys_getfloat64(b, o));
        break;
    case 10:
        setr0int(zu_sys_getint(b, o));
        break;
    case 11:
        setr0float(zu_sys_getfloat(b, o));
        break;
    case 12:
        setr0int(zu_sys_getlong(b, o));
        break;
    default:
        setr0int((int32_t)zu_addr32(zu_sys_getvoid(b, o)));
        break;
    }
    return next();
}

// The accessors of the pokes, by opcode - 0x3e.
int poke(int kind)
{
    if (!operands(3)) return 1;
    void *b = zu_ptr<void>(readvoid(operand(0)));
    int o = readint(operand(1));
    // The value operand is not read yet: each case reads it in the form its setter needs, so a
    // float variable poked as an int is converted first.
    twexoperand *z = operand(2);
    switch (kind) {
    case 0:
        zu_sys_setint8(b, o, readint(z));
        break;
    case 1:
        zu_sys_setint16(b, o, readint(z));
        break;
    case 2:
        zu_sys_setint32(b, o, readint(z));
        break;
    case 3:
        // The word is made signed before it is passed on, so 0xffffffff arrives as -1.
        zu_sys_setint64(b, o, (int32_t)readvoid(z));
        break;
    case 4:
        zu_sys_setfloat32(b, o, readfloat(z));
        break;
    case 5:
        zu_sys_setfloat64(b, o, readfloat(z));
        break;
    case 6:
        zu_sys_setint(b, o, readint(z));
        break;
    case 7:
        zu_sys_setfloat(b, o, readfloat(z));
        break;
    case 8:
        zu_sys_setlong(b, o, (int32_t)readlong(z));
        break;
    default:
        zu_sys_setvoid(b, o, zu_ptr<void>(readvoid(z)));
        break;
    }
    return next();
}

} // namespace

int zu_wex_execnop(void) { return next(); }

int zu_wex_execgoto(void) { return operands(1) ? jump(operand(0)) : 1; }

int zu_wex_execgosub(void)
{
    if (!operands(1)) return 1;
    // Room is made before the push, which does not check for it.
    growcall(1, "Warning: 'gosub' stack overflow", ptr_twexthread.current);
    // Stores the address to go on from, so a later 'ret' jumps straight there: a 'gosub' at 7
    // pushes 8. If that lies behind the last instruction, the error appears at the 'ret', not
    // here.
    ptr_twexcontainer.stack[ptr_twexcontainer.nbstack++] = ptr_twexthread.address + 1;
    return jump(operand(0));
}

// Calls a function within the class. The arguments are pushed in order, so the last one ends up on
// top: with two arguments 'get' finds the second at index 0 and the first at index 1. Nothing
// takes them off on return; that is left to the script.
int zu_wex_execcallfunction(void)
{
    if (!operands(1)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    int n = t.instruction->nboperand;
    growcall(1, "Warning: 'callfunction' stack overflow", t.current);
    // The growth is done for the whole call at once, which is why the pushes that follow have no
    // warning of their own.
    if (w.nbstackdata + n >= w.sizestackdata) growdata(n, "Warning: callfunction() stackdata overflow", n);
    for (int k = 1; k < n; k++)
        pushentry(operand(k), nullptr);
    int target = readint(operand(0));
    // Checked before the return address is pushed, so a refused call leaves the call stack as it
    // was.
    if (target < 0 || target >= t.current->nbinstruction) return badaddress();
    w.stack[w.nbstack++] = t.address + 1;
    moveto(target);
    return 0;
}

// Calls a function in another class through a nested run. Operand 0 is the class, operand 1 the
// address in it, and the rest are arguments. A null class makes the instruction do nothing.
int zu_wex_execcallwexfunction(void)
{
    if (!operands(2)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    zu_twex *target = zu_ptr<zu_twex>(readvoid(operand(0)));
    if (target == nullptr) return next();
    if (!isclass(target)) return runerror("Error: 'callwexfunction' class not valid");
    int n = t.instruction->nboperand;
    growcall(1, "Warning: 'callwexfunction' stack overflow", t.current);
    if (w.nbstackdata + n >= w.sizestackdata) growdata(n, "Warning: callwexfunction() stackdata overflow", n);
    // Pushes the address of the call itself, as returnfromcall() expects. For a call at 20 the
    // nested run puts 20 and -1 on top of this and removes them again, which leaves this 20 for
    // the return to 21.
    w.stack[w.nbstack++] = t.address;
    for (int k = 2; k < n; k++)
        pushentry(operand(k), nullptr);
    zu_twex *c = t.current;
    // The result is not used: if the address is outside the target class, nothing runs and the
    // script goes on after the call. Otherwise r0 starts at zero and holds what the called code
    // left in it.
    zu_wex_execute(target, readint(operand(1)), 0, 0.0f, nullptr);
    return returnfromcall(c);
}

int zu_wex_execpushreg(void)
{
    if (!operands(1)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    // Room for the three entries is made in one go, since pushvalue() does not look for it.
    if (w.nbstackdata + 3 > w.sizestackdata) growdata(3, "Warning: 'pushreg' stackdata overflow", 3);
    int s = registerset(operand(0));
    if (s < 0) return runerror("Error: 'pushreg' register index not valid");
    twexvariable *r = w.variable.get();
    // The order int, float, long is half of an agreement with 'popreg', which takes them off in
    // reverse. Each entry carries its kind, so it can also be popped singly.
    pushvalue(ZU_WEX_INT, r[ZU_WEX_REGISTERD(s)].value);
    pushvalue(ZU_WEX_FLOAT, r[ZU_WEX_REGISTERF(s)].value);
    pushvalue(ZU_WEX_LONG, r[ZU_WEX_REGISTERA(s)].value);
    return next();
}

int zu_wex_execpopreg(void)
{
    if (!operands(1)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    // Tested for all three entries before the first is taken, so a stack that is too short is left
    // whole.
    if (w.nbstackdata < 3) return runerror("Error: 'popreg' stackdata empty");
    int s = registerset(operand(0));
    if (s < 0) return runerror("Error: 'popreg' register index not valid");
    twexvariable *r = w.variable.get();
    // The reverse of the order in which 'pushreg' pushes.
    const int order[3] = {ZU_WEX_REGISTERA(s), ZU_WEX_REGISTERF(s), ZU_WEX_REGISTERD(s)};
    for (int reg : order) {
        const twexvariable &e = w.stackdata[--w.nbstackdata];
        bool tofloat = reg == ZU_WEX_REGISTERF(s);
        // An entry need not come from 'pushreg', so it is converted to the kind of its register:
        // an int 5 taken for the F register is stored as 5.0. An entry of another type is dropped
        // and the register keeps its value.
        if (e.type == ZU_WEX_FLOAT)
            r[reg].value = tofloat ? e.value : (uint32_t)zu_ftoi(wordtofloat(e.value));
        else if (e.type == ZU_WEX_INT || e.type == ZU_WEX_LONG)
            r[reg].value = tofloat ? floattoword((float)(int32_t)e.value) : e.value;
    }
    return next();
}

int zu_wex_execsetreg(void)
{
    if (!operands(2)) return 1;
    int s = registerset(operand(0));
    if (s < 0) return runerror("Error: 'setreg' register index not valid");
    twexvariable *r = ptr_twexcontainer.variable.get();
    twexoperand *b = operand(1);
    if (const twexvariable *v = plainvariable(b)) {
        // The word is copied before the registers are written, because b may be one of the
        // registers of this very set. A float variable with 3.0 gives 3 in D and A and the
        // unchanged bits in F.
        uint32_t word = v->value;
        if (v->type == ZU_WEX_FLOAT) {
            int32_t truncated = zu_ftoi(wordtofloat(word));
            r[ZU_WEX_REGISTERD(s)].value = (uint32_t)truncated;
            r[ZU_WEX_REGISTERF(s)].value = word;
            r[ZU_WEX_REGISTERA(s)].value = (uint32_t)truncated;
        } else {
            r[ZU_WEX_REGISTERD(s)].value = word;
            r[ZU_WEX_REGISTERF(s)].value = floattoword((float)(int32_t)word);
            r[ZU_WEX_REGISTERA(s)].value = word;
        }
        return next();
    }
    r[ZU_WEX_REGISTERD(s)].value = (uint32_t)readint(b);
    r[ZU_WEX_REGISTERF(s)].value = floattoword(readfloat(b));
    r[ZU_WEX_REGISTERA(s)].value = readlong(b);
    return next();
}

int zu_wex_execret(void)
{
    twexcontainer &w = ptr_twexcontainer;
    // With the run's marker on top there is no call left to return from, and the run ends
    // normally. The marker stays where it is, for zu_wex_execute() to remove.
    if (w.nbstack == 0 || w.stack[w.nbstack - 1] == -1) return 1;
    return jumpto(w.stack[--w.nbstack]);
}

int zu_wex_execreturn(void)
{
    if (!operands(1)) return 1;
    // The value is put in r0 before the jump because the operand belongs to the current
    // instruction, and the jump replaces that one.
    setr0from(operand(0));
    return zu_wex_execret();
}

int zu_wex_execend(void)
{
    // The value is optional; without it r0 keeps what it held. The run ends even inside nested
    // 'gosub' calls, and zu_wex_execute() clears away their return addresses.
    if (ptr_twexthread.instruction->nboperand >= 1) setr0from(operand(0));
    return 1;
}

int zu_wex_execbreakpoint(void)
{
    // Switches the trace state to stop, and the thread then moves on. In the traced loop the stop
    // comes before the instruction that follows, not on this one.
    ptr_twexcontainer.tracemode = 1;
    return next();
}

int zu_wex_execgetstackpointer(void)
{
    if (!operands(1)) return 1;
    // The stack pointer is the number of entries on the data stack, so an empty stack gives 0.
    writeint(operand(0), ptr_twexcontainer.nbstackdata);
    return next();
}

int zu_wex_execpush(void)
{
    if (!operands(1)) return 1;
    pushentry(operand(0), "Warning: 'push' stackdata overflow");
    return next();
}

int zu_wex_execpop(void)
{
    if (!operands(1)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    if (w.nbstackdata <= 0) return runerror("Error: 'pop' stackdata empty");
    // The entry is still in memory after the count has gone down, as the stack is not made
    // smaller. Nothing is pushed before it has been read.
    w.nbstackdata--;
    getstack(&w.stackdata[w.nbstackdata], operand(0));
    return next();
}

int zu_wex_execpushstring(void)
{
    if (!operands(1)) return 1;
    twexthread &t = ptr_twexthread;
    // The string stack is created by the first push of a run and lives until the outermost run
    // ends.
    if (t.stringstack == nullptr) t.stringstack = zu_xarray_newdynamicfreelist(ZU_STRSIZE);
    void *cell = zu_xarray_insertcellfirst(t.stringstack);
    // Cleared to zeros, so the script starts with an empty text. If no cell could be had, the
    // operand receives 0.
    if (cell != nullptr) memset(cell, 0, ZU_STRSIZE);
    writevoid(operand(0), zu_addr32(cell));
    return next();
}

int zu_wex_execpopstring(void)
{
    zu_txarray *strings = ptr_twexthread.stringstack;
    // Inserting and deleting both work at the front, which makes the array a stack: the string
    // pushed last goes first. With none left the instruction does nothing and reports nothing.
    if (strings != nullptr && zu_xarray_getnbcell(strings) > 0) zu_xarray_deletecellfirst(strings);
    return next();
}

int zu_wex_execget(void)
{
    if (!operands(2)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    int i = readint(operand(1));
    if (i < 0 || i >= w.nbstackdata) return runerror("Error: 'get' index out of range");
    // Counted from the top: with 5 entries, index 0 is entry 4 and index 1 is entry 3. The entry
    // stays on the stack.
    getstack(&w.stackdata[w.nbstackdata - 1 - i], operand(0));
    return next();
}

int zu_wex_execput(void)
{
    if (!operands(2)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    int i = readint(operand(1));
    if (i < 0 || i >= w.nbstackdata) return runerror("Error: 'put' index out of range");
    // Replaces type and value together, so an int entry becomes a float one when a float variable
    // is put there. The stack keeps its height.
    putstack(&w.stackdata[w.nbstackdata - 1 - i], operand(0));
    return next();
}

namespace {

[[gnu::noinline]] int movgeneral()
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    // The type of a decides how b is read, and a keeps it. When a is an immediate nothing is
    // written and the script simply goes on.
    switch (operandtype(a)) {
    case ZU_WEX_FLOAT:
        writefloat(a, readfloat(b));
        break;
    case ZU_WEX_LONG:
        writelong(a, readlong(b));
        break;
    default:
        writeint(a, readint(b));
        break;
    }
    return next();
}

} // namespace

int zu_wex_execmov(void)
{
    twexoperand *op = fastoperands(2);
    twexvariable *v = op != nullptr ? plainvariable(op) : nullptr;
    if (v == nullptr) return movgeneral();
    // a is known to be a plain variable, so its word can be set directly. b may still be an
    // immediate, and its reader then picks the form that fits the type of a.
    switch (v->type) {
    case ZU_WEX_FLOAT:
        v->value = floattoword(readfloat(&op[1]));
        break;
    case ZU_WEX_LONG:
        v->value = readlong(&op[1]);
        break;
    default:
        v->value = (uint32_t)readint(&op[1]);
        break;
    }
    return next();
}

int zu_wex_execxchg(void)
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    // Both values are read before either is written. They are exchanged in the type of a: with an
    // int a, the fraction of a float b is lost.
    switch (operandtype(a)) {
    case ZU_WEX_FLOAT: {
        float x = readfloat(a), y = readfloat(b);
        writefloat(a, y);
        writefloat(b, x);
        break;
    }
    case ZU_WEX_LONG: {
        uint32_t x = readlong(a), y = readlong(b);
        writelong(a, y);
        writelong(b, x);
        break;
    }
    default: {
        int32_t x = readint(a), y = readint(b);
        writeint(a, y);
        writeint(b, x);
        break;
    }
    }
    return next();
}

int zu_wex_execnot(void)
{
    if (!operands(1)) return 1;
    twexoperand *a = operand(0);
    // Works on the int form of a float: 5.0 becomes ~5 = -6 and is stored as -6.0.
    if (operandtype(a) == ZU_WEX_LONG)
        writelong(a, ~readlong(a));
    else
        writeint(a, ~readint(a));
    return next();
}

int zu_wex_execor(void)
{
    return bitwise([](int32_t x, int32_t y) { return x | y; });
}

int zu_wex_execand(void)
{
    return bitwise([](int32_t x, int32_t y) { return x & y; });
}

int zu_wex_execxor(void)
{
    return bitwise([](int32_t x, int32_t y) { return x ^ y; });
}

int zu_wex_execneg(void)
{
    if (!operands(1)) return 1;
    twexoperand *a = operand(0);
    switch (operandtype(a)) {
    case ZU_WEX_FLOAT:
        writefloat(a, -readfloat(a));
        break;
    case ZU_WEX_LONG:
        writelong(a, 0u - readlong(a));
        break;
    default:
        // Subtracting from zero in unsigned arithmetic avoids the undefined overflow for the
        // lowest int, which stays -2147483648.
        writeint(a, (int32_t)(0u - (uint32_t)readint(a)));
        break;
    }
    return next();
}

int zu_wex_execadd(void)
{
    // The int version serves ints and longs, the float version floats. This is the pattern for the
    // arithmetic instructions, and the choice between the two is made in arith().
    return arith(wrapadd, [](float x, float y) { return x + y; });
}

int zu_wex_execsub(void)
{
    return arith(wrapsub, [](float x, float y) { return x - y; });
}

int zu_wex_execmul(void)
{
    return arith(wrapmul, [](float x, float y) { return x * y; });
}

int zu_wex_execdiv(void)
{
    // For floats a divisor of zero gives 0.0 as the quotient, not an infinity. Ints and longs are
    // left to zu_idiv().
    return arith(zu_idiv, [](float x, float y) { return y == 0.0f ? 0.0f : x / y; });
}

int zu_wex_execmod(void)
{
    // Floats take the remainder of their int forms.
    return bitwise(zu_imod);
}

int zu_wex_execabs(void)
{
    if (!operands(2)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    switch (operandtype(a)) {
    case ZU_WEX_FLOAT:
        writefloat(a, std::fabs(readfloat(b)));
        break;
    case ZU_WEX_LONG: {
        uint32_t x = readlong(b);
        // Unlike 'neg', this reads b and writes a. The negation is unsigned, so the lowest value,
        // which has no positive counterpart, remains as it is.
        writelong(a, (int32_t)x < 0 ? 0u - x : x);
        break;
    }
    default: {
        uint32_t x = (uint32_t)readint(b);
        writeint(a, (int32_t)((int32_t)x < 0 ? 0u - x : x));
        break;
    }
    }
    return next();
}

// sqrt a works in place; sqrt a, b takes its value from b.
int zu_wex_execsqrt(void)
{
    if (!operands(1)) return 1;
    float f = readfloat(operand(ptr_twexthread.instruction->nboperand >= 2 ? 1 : 0));
    // The comparison is false for zero, for negative values and for a NaN, so all of these give
    // 0.0 and the root is taken of positive numbers alone.
    writefloat(operand(0), f > 0.0f ? zu_driver_sqrt(f) : 0.0f);
    return next();
}

int zu_wex_execsal(void) { return shift(true); }
int zu_wex_execsar(void) { return shift(false); }

int zu_wex_execifequ(void)
{
    // The parameters are declared auto so that one relation serves ints and floats; the type of a
    // picks the version that is used.
    return compare([](auto x, auto y) { return x == y; });
}

int zu_wex_execifnotequ(void)
{
    return compare([](auto x, auto y) { return x != y; });
}

int zu_wex_execifgreat(void)
{
    return compare([](auto x, auto y) { return x > y; });
}

int zu_wex_execifgreatequ(void)
{
    return compare([](auto x, auto y) { return x >= y; });
}

int zu_wex_execiflow(void)
{
    return compare([](auto x, auto y) { return x < y; });
}

int zu_wex_execiflowequ(void)
{
    return compare([](auto x, auto y) { return x <= y; });
}

int zu_wex_execifor(void)
{
    // True when either value has a bit set, in other words when they are not both zero.
    return bittest([](int32_t x, int32_t y) { return (x | y) != 0; });
}

int zu_wex_execifnotor(void)
{
    return bittest([](int32_t x, int32_t y) { return (x | y) == 0; });
}

int zu_wex_execifand(void)
{
    // True when the values share a set bit: 6 and 2 jump, 6 and 1 do not.
    return bittest([](int32_t x, int32_t y) { return (x & y) != 0; });
}

int zu_wex_execifnotand(void)
{
    // The long form of a meets the int form of b.
    if (!operands(3)) return 1;
    twexoperand *a = operand(0), *b = operand(1);
    int32_t x = operandtype(a) == ZU_WEX_LONG ? (int32_t)readlong(a) : readint(a);
    return (x & readint(b)) == 0 ? jump(operand(2)) : next();
}

int zu_wex_execifxor(void)
{
    // True when the values differ in a bit. Floats are tested in their int forms, so two that
    // differ only in the fraction do not count as different.
    return bittest([](int32_t x, int32_t y) { return (x ^ y) != 0; });
}

int zu_wex_execifnotxor(void)
{
    return bittest([](int32_t x, int32_t y) { return (x ^ y) == 0; });
}

// The number is the case in peek(), so the order here and the order of that switch have to stay
// the same.
int zu_wex_execpeekint8(void) { return peek(0); }
int zu_wex_execpeekuint8(void) { return peek(1); }
int zu_wex_execpeekint16(void) { return peek(2); }
int zu_wex_execpeekuint16(void) { return peek(3); }
int zu_wex_execpeekint32(void) { return peek(4); }
int zu_wex_execpeekuint32(void) { return peek(5); }
int zu_wex_execpeekint64(void) { return peek(6); }
int zu_wex_execpeekuint64(void) { return peek(7); }
int zu_wex_execpeekfloat32(void) { return peek(8); }
int zu_wex_execpeekfloat64(void) { return peek(9); }
int zu_wex_execpeekint(void) { return peek(10); }
int zu_wex_execpeekfloat(void) { return peek(11); }
int zu_wex_execpeeklong(void) { return peek(12); }
int zu_wex_execpeekvoid(void) { return peek(13); }
// Likewise the case in poke(). There are fewer of these because signed and unsigned cells are
// stored alike.
int zu_wex_execpokeint8(void) { return poke(0); }
int zu_wex_execpokeint16(void) { return poke(1); }
int zu_wex_execpokeint32(void) { return poke(2); }
int zu_wex_execpokeint64(void) { return poke(3); }
int zu_wex_execpokefloat32(void) { return poke(4); }
int zu_wex_execpokefloat64(void) { return poke(5); }
int zu_wex_execpokeint(void) { return poke(6); }
int zu_wex_execpokefloat(void) { return poke(7); }
int zu_wex_execpokelong(void) { return poke(8); }
int zu_wex_execpokevoid(void) { return poke(9); }

int zu_wex_execaddressof(void)
{
    if (!operands(1)) return 1;
    twexoperand *a = operand(0);
    uint32_t address;
    // For a memory operand this variable is the base, so the memory test below has to win over it.
    // The result is then the cell's address, for a variable the address of its value word, and for
    // an immediate its pointer form.
    twexvariable *v = variableof(a);
    if (ismemory(a))
        address = zu_addr32(cellbase(a)) + (uint32_t)a->offset;
    else if (v != nullptr)
        address = zu_addr32(&v->value);
    else
        address = a->pointer;
    setr0int((int32_t)address);
    return next();
}

int zu_wex_execcasttoint(void)
{
    if (!operands(1)) return 1;
    // A cast does not change its operand. The converted value is left in r0, as with the peeks.
    setr0int(readint(operand(0)));
    return next();
}

int zu_wex_execcasttofloat(void)
{
    if (!operands(1)) return 1;
    setr0float(readfloat(operand(0)));
    return next();
}

int zu_wex_execcasttolong(void)
{
    if (!operands(1)) return 1;
    // A long result is an int word to r0, so there is no separate way to deliver it.
    setr0int((int32_t)readlong(operand(0)));
    return next();
}

int zu_wex_execcasttovoid(void) { return zu_wex_execcasttolong(); }

int zu_wex_execcallcfunction(void)
{
    if (!operands(1)) return 1;
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    // The rest of the operands are not touched here. The native reads them itself through the
    // argument functions, which works because the thread stays on this instruction during the
    // call.
    const twexoperand &f = t.instruction->operand[0];
    // Only a bound operation is called; a variable's value word is no
    // function.
    if (f.index != ZU_WEX_IMMCALL || f.pointer == 0) return next();
    int kind = f.intvalue;
    // The kind was stored at binding time. A value outside the three kinds skips the call and the
    // script goes on.
    if (kind < ZU_WEX_INT || kind > ZU_WEX_LONG) return next();
    growcall(1, "Warning: 'callcfunction' stack overflow", t.current);
    // Pushes its own address, as returnfromcall() expects. If the native changes the call stack
    // and does not put it back, the return finds something else on top and reports the stack as
    // damaged.
    w.stack[w.nbstack++] = t.address;
    // Remembered on this side because the native may start runs of other classes.
    zu_twex *c = t.current;
    deliver(kind, zu_wex_callnative(f.pointer));
    // The operation may have run script code of its own.
    w.pluginargument = 0;
    return returnfromcall(c);
}

// Binding.

int zu_wex_registerintfunction(zu_twex *wexclass, const char *name, zu_twexfunction function)
{
    return registerfunction(wexclass, name, zu_addr32(reinterpret_cast<void *>(function)), ZU_WEX_INT);
}

int zu_wex_registerfloatfunction(zu_twex *wexclass, const char *name, zu_twexfloatfunction function)
{
    // Entered before the binding, and whether or not the name is found. zu_wex_callnative() goes
    // by this set and not by the kind at the call site when it chooses how to call.
    zu_wex_setfloatfunction(reinterpret_cast<void *>(function));
    return registerfunction(wexclass, name, zu_addr32(reinterpret_cast<void *>(function)), ZU_WEX_FLOAT);
}

int zu_wex_registerlongfunction(zu_twex *wexclass, const char *name, zu_twexfunction function)
{
    return registerfunction(wexclass, name, zu_addr32(reinterpret_cast<void *>(function)), ZU_WEX_LONG);
}

int zu_wex_registervoidfunction(zu_twex *wexclass, const char *name, zu_twexfunction function)
{
    // Void pointers share the long kind, as both are one 32-bit word.
    return registerfunction(wexclass, name, zu_addr32(reinterpret_cast<void *>(function)), ZU_WEX_LONG);
}

int zu_wex_registerfunction(zu_twex *wexclass, const char *name, uint32_t function, int kind)
{
    // Takes an address and a kind as they are. The kind alone does not enter a float function in
    // the set, so for one that is not there yet zu_wex_setfloatfunction() has to be called too.
    return registerfunction(wexclass, name, function, kind);
}

int zu_wex_getlabeladress(zu_twex *wexclass, const char *label)
{
    if (wexclass == nullptr || label == nullptr) return -1;
    // The name table and the label array run in parallel: the position of a name is the position
    // of its label.
    int i = zu_stringarray_getstringindex(wexclass->labelname.get(), label);
    if (i < 0 || i >= wexclass->nblabel) return -1;
    return wexclass->label[i].address;
}

// Arguments of the running engine call.

int zu_wex_getargumentint(int index, int32_t *out)
{
    if (ptr_twexcontainer.pluginargument) {
        *out = zu_plugin_callbackgetintparameter(index);
        // In plugin mode the result is 0 for whatever index is given; the range is not checked
        // here.
        return 0;
    }
    // With no script running the output is left untouched. For an argument that does not exist it
    // is set to zero, and the result is -1 in both cases.
    if (!running()) return -1;
    twexoperand *op = argument(index);
    *out = op == nullptr ? 0 : readint(op);
    return op == nullptr ? -1 : 0;
}

int zu_wex_getargumentfloat(int index, float *out)
{
    if (ptr_twexcontainer.pluginargument) {
        *out = zu_plugin_callbackgetfloatparameter(index);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    *out = op == nullptr ? 0.0f : readfloat(op);
    return op == nullptr ? -1 : 0;
}

int zu_wex_getargumentlong(int index, int32_t *out)
{
    if (ptr_twexcontainer.pluginargument) {
        *out = zu_plugin_callbackgetlongparameter(index);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    *out = op == nullptr ? 0 : (int32_t)readlong(op);
    return op == nullptr ? -1 : 0;
}

int zu_wex_getargumentvoid(int index, void **out)
{
    if (ptr_twexcontainer.pluginargument) {
        *out = zu_plugin_callbackgetvoidparameter(index);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    *out = op == nullptr ? nullptr : zu_ptr<void>(readvoid(op));
    return op == nullptr ? -1 : 0;
}

int zu_wex_getargumentstring(int index, char *buffer)
{
    if (ptr_twexcontainer.pluginargument) {
        const char *p = static_cast<const char *>(zu_plugin_callbackgetvoidparameter(index));
        // A null text leaves the buffer as it was, unlike a missing argument of a script call,
        // which empties it.
        if (p == nullptr) return -1;
        copytext(buffer, p);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) {
        buffer[0] = 0;
        return -1;
    }
    // Only a long or void value can be a text's address: an int or float
    // argument (a number, a label) gives its text as written.
    uint32_t w = operandtype(op) == ZU_WEX_LONG ? readvoid(op) : 0;
    // A zero address falls back to the text as the script has it. The buffer must take 512 bytes
    // in each of these cases.
    copytext(buffer, w != 0 ? zu_ptr<const char>(w) : operandtext(op));
    return 0;
}

int zu_wex_getargumentstringonly(int index, char *buffer)
{
    if (ptr_twexcontainer.pluginargument) {
        const char *p = static_cast<const char *>(zu_plugin_callbackgetvoidparameter(index));
        if (p == nullptr) return -1;
        copytext(buffer, p);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) {
        buffer[0] = 0;
        return -1;
    }
    // Takes the operand's written text even when its value could be an address. This is what
    // distinguishes the function from the one above, and it concerns script calls only.
    const char *text = operandtext(op);
    // The prefix is matched without regard to case: "String::door" gives "door", and the prefix
    // alone gives an empty text.
    if (strlen(text) > 7 && strncasecmp(text, "string::", 8) == 0) text += 8;
    copytext(buffer, text);
    return 0;
}

int zu_wex_setargumentint(int index, int32_t value)
{
    if (ptr_twexcontainer.pluginargument) {
        zu_plugin_callbacksetintparameter(index, value);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) return -1;
    // Writes through the operand, so the script's own variable or memory cell changes and an
    // argument can serve as an output. For an immediate nothing is written, but the result is 0
    // nevertheless.
    writeint(op, value);
    return 0;
}

int zu_wex_setargumentfloat(int index, float value)
{
    if (ptr_twexcontainer.pluginargument) {
        zu_plugin_callbacksetfloatparameter(index, value);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) return -1;
    writefloat(op, value);
    return 0;
}

int zu_wex_setargumentlong(int index, int32_t value)
{
    if (ptr_twexcontainer.pluginargument) {
        zu_plugin_callbacksetlongparameter(index, value);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) return -1;
    writelong(op, (uint32_t)value);
    return 0;
}

int zu_wex_setargumentvoid(int index, void *value)
{
    if (ptr_twexcontainer.pluginargument) {
        zu_plugin_callbacksetvoidparameter(index, value);
        return 0;
    }
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) return -1;
    writevoid(op, zu_addr32(value));
    return 0;
}

int zu_wex_getargument(int index, uint32_t *words)
{
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) {
        words[0] = 0;
        return -1;
    }
    // Hands over the two stored words without conversion. For a memory operand these belong to the
    // base variable, not to the cell. For an immediate only the first word is set and the second
    // is left alone.
    twexvariable *v = variableof(op);
    if (v != nullptr) {
        words[0] = v->value;
        words[1] = v->reserved;
    } else {
        words[0] = op->pointer;
    }
    return 0;
}

int zu_wex_setargument(int index, uint32_t first, uint32_t second)
{
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) return -1;
    twexvariable *v = variableof(op);
    // Both words are replaced and the variable's type is not looked at, so the caller has to
    // supply a word that fits it. An immediate stays unchanged and still gives 0.
    if (v != nullptr) {
        v->value = first;
        v->reserved = second;
    }
    return 0;
}

int zu_wex_getargumenttype(int index)
{
    if (!running()) return -1;
    twexoperand *op = argument(index);
    if (op == nullptr) return -1;
    return operandtype(op);
}

int32_t zu_wex_getvariabledresult(void)
{
    // After a run the host finds the script's result here. The first three variables are the int,
    // float and long forms of r0, and the functions below read the other two.
    return ptr_twexcontainer.nbvariable < 3 ? 0 : (int32_t)ptr_twexcontainer.variable[0].value;
}

float zu_wex_getvariablefresult(void)
{
    return ptr_twexcontainer.nbvariable < 3 ? 0.0f : wordtofloat(ptr_twexcontainer.variable[1].value);
}

int32_t zu_wex_getvariablelresult(void)
{
    return ptr_twexcontainer.nbvariable < 3 ? 0 : (int32_t)ptr_twexcontainer.variable[2].value;
}

void *zu_wex_getvariablearesult(void)
{
    return ptr_twexcontainer.nbvariable < 3 ? nullptr : zu_ptr<void>(ptr_twexcontainer.variable[2].value);
}

// While this mode is on, the argument functions for single values and texts ask the plugin
// interface instead of the running instruction. zu_wex_execute() switches it off for the length of
// a run.
void zu_wex_pluginargumentbegin(void) { ptr_twexcontainer.pluginargument = 1; }
void zu_wex_pluginargumentend(void) { ptr_twexcontainer.pluginargument = 0; }
int zu_wex_ispluginargument(void) { return ptr_twexcontainer.pluginargument; }

// Host access to constants, variables and the data stack.

namespace {

// A stored word read and written by a kind: int and long/void as they are,
// float by its bits; another kind reads 0 and takes nothing.
int32_t wordint(int type, uint32_t w)
{
    if (type == ZU_WEX_INT || type == ZU_WEX_LONG) return (int32_t)w;
    return type == ZU_WEX_FLOAT ? zu_ftoi(wordtofloat(w)) : 0;
}

float wordfloat(int type, uint32_t w)
{
    if (type == ZU_WEX_INT || type == ZU_WEX_LONG) return (float)(int32_t)w;
    return type == ZU_WEX_FLOAT ? wordtofloat(w) : 0.0f;
}

void setwordint(int type, uint32_t *w, int32_t v)
{
    if (type == ZU_WEX_INT || type == ZU_WEX_LONG)
        *w = (uint32_t)v;
    else if (type == ZU_WEX_FLOAT)
        *w = floattoword((float)v);
}

void setwordfloat(int type, uint32_t *w, float f)
{
    if (type == ZU_WEX_INT || type == ZU_WEX_LONG)
        *w = (uint32_t)zu_ftoi(f);
    else if (type == ZU_WEX_FLOAT)
        *w = floattoword(f);
}

// Sets the three forms of every immediate written as name.
int modifyconst(zu_twex *c, const char *name, int32_t i, float f, uint32_t p)
{
    if (c == nullptr || name == nullptr) return -1;
    zu_tstringarray *texts = c->operandtext.get();
    // Counts the operands changed, so that a name found only as a variable is reported as -1, the
    // same as one not found.
    int changed = 0;
    zu_wex_fastforget();
    for (int e = zu_stringarray_getstringindex(texts, name); e >= 0; e = zu_stringarray_getnextstringindex(texts, e)) {
        twexoperand *op = operandat(c, zu_stringarray_getuservalue(texts, e), zu_stringarray_getuserid(texts, e));
        // A variable's operand keeps its pointer at its value word.
        if (op == nullptr || op->index >= 0) continue;
        op->intvalue = i;
        op->floatvalue = f;
        op->pointer = p;
        changed++;
    }
    return changed > 0 ? 0 : -1;
}

twexvariable *globalat(int index)
{
    twexcontainer &w = ptr_twexcontainer;
    // The pointer leads into the variable array, so callers use it at once and do not store it.
    return index >= 0 && index < w.nbvariable ? &w.variable[index] : nullptr;
}

int findvariable(const char *name)
{
    twexcontainer &w = ptr_twexcontainer;
    if (name == nullptr || !w.variablename) return -1;
    int i = zu_stringarray_getstringindex(w.variablename.get(), name);
    // A lookup that failed is negative and passes through the test unchanged; an index beyond the
    // variables is turned into -1.
    return i < w.nbvariable ? i : -1;
}

// The live variable of snapshot entry k, or null.
twexvariable *clonedat(zu_twex *c, int k)
{
    // The class holds a list of global variable indexes. Entry k of a snapshot belongs to the k-th
    // of that list, not to global variable k.
    if (c == nullptr || k < 0 || k >= c->nbvariable) return nullptr;
    return globalat(c->variable[k]);
}

// An entry takes two words, so entry 3 begins at word 6, which is byte 24.
uint32_t *clonedword(void *buffer, int k) { return static_cast<uint32_t *>(buffer) + 2 * k; }

uint32_t clonedvalue(const void *buffer, int k)
{
    uint32_t w;
    memcpy(&w, static_cast<const uint8_t *>(buffer) + 8 * k, 4);
    return w;
}

void restore(zu_twex *c, const void *buffer, bool voids)
{
    if (c == nullptr || buffer == nullptr) return;
    const uint8_t *b = static_cast<const uint8_t *>(buffer);
    for (int k = 0; k < c->nbvariable; k++) {
        twexvariable *v = globalat(c->variable[k]);
        // Without voids, long variables are passed over and keep their current values. They
        // include pointers, whose saved addresses need not hold any more when the snapshot is
        // restored.
        if (v == nullptr || (!voids && v->type == ZU_WEX_LONG)) continue;
        memcpy(&v->value, b + 8 * k, 4);
        memcpy(&v->reserved, b + 8 * k + 4, 4);
    }
}

int pushhost(int type, uint32_t value, const char *warning)
{
    twexcontainer &w = ptr_twexcontainer;
    // Host pushes need at least one loaded class and give -1 without one, leaving the stack as it
    // was.
    if (w.nbclass == 0) return -1;
    if (w.nbstackdata >= w.sizestackdata) growdata(1, warning, 0);
    pushvalue(type, value);
    return 0;
}

// The top entry, taken off; null (with the error) when the stack is empty.
const twexvariable *pophost(const char *error)
{
    twexcontainer &w = ptr_twexcontainer;
    if (w.nbstackdata <= 0) {
        zu_wex_error(error, nullptr, 0);
        return nullptr;
    }
    // The entry is no longer counted but still lies in the stack's memory. The pointer is good
    // until the next push, so callers read it straight away.
    return &w.stackdata[--w.nbstackdata];
}

} // namespace

int zu_wex_modifyconstint(zu_twex *wexclass, const char *name, int32_t value)
{
    // The three forms are set together because each reader takes its own. The value 5 is stored as
    // 5, 5.0 and the word 5.
    return modifyconst(wexclass, name, value, (float)value, (uint32_t)value);
}

int zu_wex_modifyconstfloat(zu_twex *wexclass, const char *name, float value)
{
    // The int form also serves as the pointer form, so a long operation sees the converted number
    // and not the bits of the float.
    int32_t i = zu_ftoi(value);
    return modifyconst(wexclass, name, i, value, (uint32_t)i);
}

int zu_wex_modifyconstlong(zu_twex *wexclass, const char *name, int32_t value)
{
    return modifyconst(wexclass, name, value, (float)value, (uint32_t)value);
}

int zu_wex_modifyconstvoid(zu_twex *wexclass, const char *name, void *value)
{
    uint32_t p = zu_addr32(value);
    return modifyconst(wexclass, name, (int32_t)p, (float)(int32_t)p, p);
}

int zu_wex_getnbvariable(void) { return ptr_twexcontainer.nbvariable; }

int zu_wex_getnamedvariable(zu_twex *wexclass, const char *name)
{
    if (wexclass == nullptr || name == nullptr) return -1;
    tstr full;
    // Variables of a class are named class::name. Each part is cut at 250 characters, so the
    // result has at most 502.
    snprintf(full, sizeof full, "%.250s::%.250s", wexclass->name, name);
    int i = findvariable(full);
    // The class's own variable has precedence; a variable under the bare name is used when there
    // is none.
    return i >= 0 ? i : findvariable(name);
}

const char *zu_wex_getvariablename(int index)
{
    if (globalat(index) == nullptr) return nullptr;
    return zu_stringarray_getstring(ptr_twexcontainer.variablename.get(), index);
}

int zu_wex_getindexedvariabletype(int index)
{
    twexvariable *v = globalat(index);
    // An index out of range and a variable of another type are both reported as int. Use
    // zu_wex_getvariabletype() to learn that a name does not exist, which it shows by -1.
    return v != nullptr && (v->type == ZU_WEX_FLOAT || v->type == ZU_WEX_LONG) ? v->type : ZU_WEX_INT;
}

int zu_wex_getvariabletype(zu_twex *wexclass, const char *name)
{
    int i = zu_wex_getnamedvariable(wexclass, name);
    return i < 0 ? -1 : zu_wex_getindexedvariabletype(i);
}

int32_t zu_wex_getvariableint(int index)
{
    twexvariable *v = globalat(index);
    // Reading converts to the requested kind and leaves the variable as it is. An index out of
    // range gives 0, which cannot be told from a stored 0.
    return v == nullptr ? 0 : wordint(v->type, v->value);
}

float zu_wex_getvariablefloat(int index)
{
    twexvariable *v = globalat(index);
    return v == nullptr ? 0.0f : wordfloat(v->type, v->value);
}

int32_t zu_wex_getvariablelong(int index) { return zu_wex_getvariableint(index); }

void *zu_wex_getvariablevoid(int index) { return zu_ptr<void>((uint32_t)zu_wex_getvariableint(index)); }

int zu_wex_setvariableint(int index, int32_t value)
{
    twexvariable *v = globalat(index);
    if (v == nullptr) return -1;
    // The variable's type stays and the value is converted to it, so 2 set on a float variable is
    // stored as 2.0. A variable of another type is not changed, though the result is 0.
    setwordint(v->type, &v->value, value);
    return 0;
}

int zu_wex_setvariablefloat(int index, float value)
{
    twexvariable *v = globalat(index);
    if (v == nullptr) return -1;
    setwordfloat(v->type, &v->value, value);
    return 0;
}

int zu_wex_setvariablelong(int index, int32_t value) { return zu_wex_setvariableint(index, value); }

int zu_wex_setvariablevoid(int index, void *value) { return zu_wex_setvariableint(index, (int32_t)zu_addr32(value)); }

// The size of the buffer the snapshot functions need, at 8 bytes for each variable: 3 variables
// take 24 bytes. The functions take the buffer's size on trust from this number and do not check
// it.
int zu_wex_getsizeclonedvar(zu_twex *wexclass) { return wexclass == nullptr ? 0 : 8 * wexclass->nbvariable; }

int zu_wex_getnbclonedvar(zu_twex *wexclass) { return wexclass == nullptr ? 0 : wexclass->nbvariable; }

void zu_wex_clonevar(zu_twex *wexclass, void *buffer)
{
    if (wexclass == nullptr || buffer == nullptr) return;
    uint8_t *b = static_cast<uint8_t *>(buffer);
    for (int k = 0; k < wexclass->nbvariable; k++) {
        twexvariable *v = globalat(wexclass->variable[k]);
        // An entry without a live variable is skipped, and its 8 bytes keep what the buffer held.
        // The remaining entries keep their places.
        if (v == nullptr) continue;
        memcpy(b + 8 * k, &v->value, 4);
        memcpy(b + 8 * k + 4, &v->reserved, 4);
    }
}

void zu_wex_restoreclonedvar(zu_twex *wexclass, const void *buffer) { restore(wexclass, buffer, true); }

void zu_wex_restorenovoidclonedvar(zu_twex *wexclass, const void *buffer) { restore(wexclass, buffer, false); }

int zu_wex_getnamedclonedvar(zu_twex *wexclass, const char *name)
{
    if (wexclass == nullptr || name == nullptr) return -1;
    tstr full;
    snprintf(full, sizeof full, "%.250s::%.250s", wexclass->name, name);
    int g = findvariable(full);
    // Only the variable of the class itself is looked for, without falling back to the bare name
    // as zu_wex_getnamedvariable() does.
    if (g < 0) return -1;
    // Turns the global index into the position in the snapshot. If the class lists the globals 7,
    // 9 and 4, the variable 9 gives 1.
    for (int k = 0; k < wexclass->nbvariable; k++)
        if (wexclass->variable[k] == g) return k;
    return -1;
}

int32_t zu_wex_getclonedvarint(zu_twex *wexclass, const void *buffer, int k)
{
    twexvariable *v = clonedat(wexclass, k);
    // A snapshot holds words without types. The live variable tells how to read one, so it must
    // still exist and have the type it had when the snapshot was made.
    return v == nullptr || buffer == nullptr ? 0 : wordint(v->type, clonedvalue(buffer, k));
}

float zu_wex_getclonedvarfloat(zu_twex *wexclass, const void *buffer, int k)
{
    twexvariable *v = clonedat(wexclass, k);
    return v == nullptr || buffer == nullptr ? 0.0f : wordfloat(v->type, clonedvalue(buffer, k));
}

int32_t zu_wex_getclonedvarlong(zu_twex *wexclass, const void *buffer, int k)
{
    return zu_wex_getclonedvarint(wexclass, buffer, k);
}

void *zu_wex_getclonedvarvoid(zu_twex *wexclass, const void *buffer, int k)
{
    return zu_ptr<void>((uint32_t)zu_wex_getclonedvarint(wexclass, buffer, k));
}

void zu_wex_setclonedvarint(zu_twex *wexclass, void *buffer, int k, int32_t value)
{
    twexvariable *v = clonedat(wexclass, k);
    if (v == nullptr || buffer == nullptr) return;
    // Loaded first so that a variable of another type, for which setwordint() does nothing, gets
    // its old word written back. Only the buffer changes; the live variable follows when the
    // snapshot is restored.
    uint32_t w = clonedvalue(buffer, k);
    setwordint(v->type, &w, value);
    memcpy(clonedword(buffer, k), &w, 4);
}

void zu_wex_setclonedvarfloat(zu_twex *wexclass, void *buffer, int k, float value)
{
    twexvariable *v = clonedat(wexclass, k);
    if (v == nullptr || buffer == nullptr) return;
    uint32_t w = clonedvalue(buffer, k);
    setwordfloat(v->type, &w, value);
    memcpy(clonedword(buffer, k), &w, 4);
}

void zu_wex_setclonedvarlong(zu_twex *wexclass, void *buffer, int k, int32_t value)
{
    zu_wex_setclonedvarint(wexclass, buffer, k, value);
}

void zu_wex_setclonedvarvoid(zu_twex *wexclass, void *buffer, int k, void *value)
{
    zu_wex_setclonedvarint(wexclass, buffer, k, (int32_t)zu_addr32(value));
}

int zu_wex_pushint(int32_t value)
{
    // The entry carries its kind, so a script or the host may pop it as another kind and receive
    // the converted value.
    return pushhost(ZU_WEX_INT, (uint32_t)value, "Warning: zu_wex_pushint() stackdata overflow");
}

int zu_wex_pushfloat(float value)
{
    return pushhost(ZU_WEX_FLOAT, floattoword(value), "Warning: zu_wex_pushfloat() stackdata overflow");
}

int zu_wex_pushlong(int32_t value)
{
    return pushhost(ZU_WEX_LONG, (uint32_t)value, "Warning: zu_wex_pushlong() stackdata overflow");
}

int zu_wex_pushvoid(void *value)
{
    return pushhost(ZU_WEX_LONG, zu_addr32(value), "Warning: zu_wex_pushvoid() stackdata overflow");
}

int zu_wex_popint(int32_t *out)
{
    // With no class loaded the output is left untouched. On an empty stack it is set to 0 and an
    // error is reported; both give -1.
    if (ptr_twexcontainer.nbclass == 0) return -1;
    const twexvariable *e = pophost("Error: zu_wex_popint() stackdata empty");
    *out = e == nullptr ? 0 : wordint(e->type, e->value);
    return e == nullptr ? -1 : 0;
}

int zu_wex_popfloat(float *out)
{
    if (ptr_twexcontainer.nbclass == 0) return -1;
    // An int entry is converted, so a pushed 3 comes out as 3.0. The entry is gone afterwards,
    // whatever its type was.
    const twexvariable *e = pophost("Error: zu_wex_popfloat() stackdata empty");
    *out = e == nullptr ? 0.0f : wordfloat(e->type, e->value);
    return e == nullptr ? -1 : 0;
}

int zu_wex_poplong(int32_t *out)
{
    if (ptr_twexcontainer.nbclass == 0) return -1;
    const twexvariable *e = pophost("Error: zu_wex_poplong() stackdata empty");
    *out = e == nullptr ? 0 : wordint(e->type, e->value);
    return e == nullptr ? -1 : 0;
}

int zu_wex_popvoid(void **out)
{
    if (ptr_twexcontainer.nbclass == 0) return -1;
    // A float entry goes through its int form on the way to a pointer, so it does not hand over
    // the float's bits as an address.
    const twexvariable *e = pophost("Error: zu_wex_popvoid() stackdata empty");
    *out = e == nullptr ? nullptr : zu_ptr<void>((uint32_t)wordint(e->type, e->value));
    return e == nullptr ? -1 : 0;
}
