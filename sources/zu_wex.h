// Velkoran Zu script language (Wex).
//
// The records compiled Wex code is made of, as the compiler builds them and
// the machine and the class files read them: script classes with their
// labels, instructions, operands, tables and debug source; the global
// variable table headed by the 384 registers; link groups; the language's
// state with the compiler's working state. Also the source line readers and
// the field splitter, the binding of engine operations to the call sites
// of a class, and the argument interface every script wrapper reads
// through. Records keep addresses in 32-bit words.
#pragma once

#include "zu_types.h"

#include <cstring>

struct zu_tstringarray;
struct zu_txarray;
struct zu_twbtexteditor;

// Engine operation as scripts call it: no parameters, one 32-bit result.
// Pointers travel as their 32-bit address (zu_addr32).
typedef int32_t (*zu_twexfunction)(void);
typedef float (*zu_twexfloatfunction)(void);
// Execution function of an opcode: 0 to go on, non-zero to end the run.
typedef int (*zu_twexexecfunction)(void);

// Value kinds.
#define ZU_WEX_INT 0
#define ZU_WEX_FLOAT 1
#define ZU_WEX_LONG 2

// Immediate codes of an operand's reference (negative references).
#define ZU_WEX_IMMINT -1
#define ZU_WEX_IMMFLOAT -2
#define ZU_WEX_IMMLONG -3
#define ZU_WEX_IMMLABEL -4
#define ZU_WEX_IMMSTRING -5
#define ZU_WEX_IMMTHIS -6
#define ZU_WEX_IMMDATATABLE -7
#define ZU_WEX_IMMSTRINGTABLE -8
#define ZU_WEX_IMMBYTETABLE -9
#define ZU_WEX_IMMCALL -15
#define ZU_WEX_IMMWEXCLASS -16
#define ZU_WEX_IMMWEXLABEL -17

// The registers head the global variable table: $d<N> at 3N, $f<N> at
// 3N + 1, $a<N> at 3N + 2, for N from 0 to 127.
#define ZU_WEX_NBREGISTER 384
#define ZU_WEX_REGISTERD(n) (3 * (n))
#define ZU_WEX_REGISTERF(n) (3 * (n) + 1)
#define ZU_WEX_REGISTERA(n) (3 * (n) + 2)
// Registers 64 to 127 of each kind hold the locals of script functions.
#define ZU_WEX_FIRSTLOCAL 64

// Class flags: operand codes settled (a stored class, or resolved once),
// references resolved.
#define ZU_WEX_FLAGFINAL 1
#define ZU_WEX_FLAGLINKED 2

// Run-time stacks of a new compilation.
#define ZU_WEX_STACKSIZE 256

// One operand: seven 32-bit words, stored as they are in class files.
struct twexoperand {
    int32_t text;  // entry of the class's operand texts
    int32_t index; // >= 0: global variable; < 0: immediate code
    int32_t intvalue;
    float floatvalue;
    uint32_t pointer; // address value
    int32_t access;   // 0 plain, 1 to 13 memory-access kinds
    int32_t offset;   // of a memory access
};
static_assert(sizeof(twexoperand) == 28, "operand is seven words");

struct twexinstruction {
    int32_t line;       // source line, as error messages show it
    int32_t sourceline; // line in the class's debug source
    uint32_t exec;      // zu_twexexecfunction, set at link time
    int32_t id;         // opcode
    int32_t nboperand;
    zu_p32<twexoperand> operand;
};
static_assert(sizeof(twexinstruction) == 24, "instruction is six words");

struct twexlabel {
    int32_t address; // instructions before the label
    int32_t line;
};
static_assert(sizeof(twexlabel) == 8, "label is two words");

struct twexvariable {
    int32_t type; // value kind; above 2 counts as 2
    uint32_t value;
    uint32_t reserved; // copied with the value, never read
};
static_assert(sizeof(twexvariable) == 12, "variable is three words");

// A compiled script class.
struct zu_twex {
    int32_t flags;
    uint32_t parentclass;       // owning script object
    uint32_t deleteparentclass; // zu_tdeleteparentclass, called first when freed
    tstr name;
    int32_t nbreference;
    int32_t nbvariable; // own globals, as indexes into the global table
    zu_p32<int32_t> variable;
    int32_t nblabel;
    zu_p32<twexlabel> label;
    zu_p32<zu_tstringarray> labelname; // entry i names label i
    int32_t nbinstruction;
    zu_p32<twexinstruction> instruction;
    zu_p32<twexoperand> operandpool; // every operand in one block once complete
    // Text of every operand; user value = instruction, user id = position.
    zu_p32<zu_tstringarray> operandtext;
    int32_t nbtablestring;
    zu_p32<int32_t> tablestring; // byte offsets into datastring
    zu_p32<zu_tstringarray> tablestringname;
    int32_t sizedatastring;
    zu_p32<uint8_t> datastring;
    int32_t nbtable;
    zu_p32<int32_t> table; // first cell in data
    zu_p32<zu_tstringarray> tablename;
    int32_t nbdata;
    zu_p32<uint32_t> data; // 8-byte cells, the value in the first word
    int32_t nbtablebyte;
    zu_p32<int32_t> tablebyte; // byte offsets into databyte
    zu_p32<zu_tstringarray> tablebytename;
    int32_t sizedatabyte;
    zu_p32<uint8_t> databyte;
    zu_p32<zu_twbtexteditor> source; // the lines read, made in debug mode
};
static_assert(sizeof(zu_twex) == 628, "class is a name and 29 words");

// Classes compiled or loaded together.
struct twexlink {
    int32_t nbclass;
    zu_p32<zu_p32<zu_twex>> wexclass;
};
static_assert(sizeof(twexlink) == 8, "link group is two words");

// Compiler records of functions, locals, types and templates.
struct twexparameter {
    int32_t kind; // 1 int, 2 float, 3 long, void, string or a declared type
    int32_t typeindex;
};
static_assert(sizeof(twexparameter) == 8, "parameter is two words");

struct twexfunction {
    int32_t callkind; // 0 script, 1 script of a class, 2 engine, 3 engine that runs scripts
    zu_p32<char> line;
    int32_t nbparameter;
    zu_p32<twexparameter> parameter;
};
static_assert(sizeof(twexfunction) == 16, "function is four words");

struct twexlocal {
    tstr name;
    tstr replace; // register or replacement name
    tstr type;
    int32_t nbuse; // -1 for a string local
};
static_assert(sizeof(twexlocal) == 1540, "local is three names and a count");

struct twextype {
    int32_t size;
    zu_p32<zu_txarray> member; // twexmember cells
};
static_assert(sizeof(twextype) == 8, "type is two words");

struct twexmember {
    int32_t nameindex;
    int32_t type; // 1 to 13 access kinds, 14 + i declared type i
    int32_t size;
    int32_t offset;
};
static_assert(sizeof(twexmember) == 16, "member is four words");

struct twextemplate {
    zu_p32<char> header;
    int32_t nbparameter;
    int32_t nbline;
    zu_p32<zu_p32<char>> line;
};
static_assert(sizeof(twextemplate) == 16, "template is four words");

struct twexifentry {
    int32_t elselabel;
    int32_t endlabel;
};

struct twexselectentry {
    int32_t nbcase; // -1 once a default was seen
    int32_t type;
    int32_t endlabel;
};

// The compiler's working state: valid from the start of a compilation to
// its end, zero otherwise (tables a precompiled header filled excepted).
struct twexcompilerstate {
    zu_p32<zu_twbtexteditor> document;
    int32_t documentindex;
    int32_t linecounter;
    int32_t absolutelinecounter;
    int32_t skip;
    int32_t skiplevel;
    int32_t conditionaldepth;
    int32_t stringblockdepth;
    int32_t nbdefinebefore;
    zu_p32<zu_tstringarray> definename;
    zu_p32<zu_txarray> definevalue; // 512-byte strings
    int32_t nbconstantbefore;
    zu_p32<zu_tstringarray> constantname; // user value = kind
    int32_t enumopen;
    int32_t enumvalue;
    int32_t nbmacro;
    zu_p32<zu_p32<char>> macro;
    int32_t nbtemplatebefore;
    int32_t nbtemplate;
    zu_p32<twextemplate> templates;
    zu_p32<zu_tstringarray> templatename;
    int32_t nbfunctionbefore;
    int32_t nbfunction;
    zu_p32<twexfunction> function;
    zu_p32<zu_tstringarray> functionname;
    int32_t functionindex;
    int32_t functionflags;
    zu_p32<zu_txarray> local; // twexlocal cells
    int32_t nextintregister;
    int32_t nextfloatregister;
    int32_t nextvoidregister;
    int32_t nbstringlocal;
    int32_t loweringcounter;
    int32_t error;
    int32_t labelcounter;
    int32_t bracedepth;
    int32_t nbfor;
    zu_p32<int32_t> forstack;
    int32_t nbif;
    zu_p32<twexifentry> ifstack;
    zu_p32<zu_txarray> selectstack; // twexselectentry cells
    int32_t nbwhile;
    zu_p32<int32_t> whilestack;
    int32_t nbdo;
    zu_p32<int32_t> dostack;
    zu_p32<zu_txarray> groupstack; // 512-byte names
    int32_t nbtypebefore;
    zu_p32<zu_txarray> types; // twextype cells
    zu_p32<zu_tstringarray> typesname;
    zu_p32<zu_tstringarray> typesizename;
    zu_p32<zu_tstringarray> membername;
    int32_t typeindex;
    int32_t nbclasstypeprefixbefore;
    zu_p32<zu_tstringarray> classtypeprefix;
    zu_p32<zu_tstringarray> classtypetypename;
    int32_t nbclasstypenamebefore;
    zu_p32<zu_tstringarray> classtypename; // user value = the pair
    zu_p32<zu_tstringarray> keyword;
};
static_assert(sizeof(twexcompilerstate) == 58 * 4, "compiler state is 58 words");

// The language's state.
struct twexcontainer {
    zu_p32<zu_twex> compiledclass;
    int32_t tracemode; // 0 off, 1 step, 2 step over, 3 run to
    zu_p32<zu_twex> traceclass;
    int32_t traceaddress; // or the saved call depth
    int32_t nbexecutedinstruction;
    int32_t nbclass;
    zu_p32<zu_p32<zu_twex>> wexclass; // in order of insertion
    int32_t nblink;
    zu_p32<twexlink> link;
    int32_t nbvariable;
    zu_p32<twexvariable> variable;
    zu_p32<zu_tstringarray> variablename;
    uint8_t pluginargument;
    uint8_t unused[3];
    int32_t sizestack;
    zu_p32<int32_t> stack; // return addresses; -1 marks an outer run
    int32_t nbstack;
    int32_t sizestackdata;
    zu_p32<twexvariable> stackdata;
    int32_t nbstackdata;
    twexcompilerstate compiler;
};
static_assert(sizeof(twexcontainer) == (19 + 58) * 4, "language state is 77 words");

// Execution state of the machine.
struct twexthread {
    zu_twex *current;
    int32_t address;
    twexinstruction *instruction;
    zu_txarray *stringstack; // 512-byte cells, the last pushed first
};

// Debugger answers: stop before the next instruction, run over calls, run
// without stops, end the run; a positive answer runs to that address.
#define zu_wex_tracestepinto 0
#define zu_wex_tracestepover -1
#define zu_wex_tracedisable -2
#define zu_wex_traceterminate -3

extern twexcontainer ptr_twexcontainer;
extern twexthread ptr_twexthread;

int zu_wex_ginstall(zu_twex *wexclass);
// The runtime's own operations (class life cycle, queries, variables,
// arguments, data stack, debugger, nested runs); part of zu_wex_ginstall.
void zu_wex_runtimeginstall(zu_twex *wexclass);
void zu_wex_install(void);
void zu_wex_uninstall(void);
void *zu_wex_getparentclass(zu_twex *wexclass);
void zu_wex_setparentclass(zu_twex *wexclass, void *parentclass, zu_tdeleteparentclass deleteparentclass);
// The class list.
void zu_wex_insertcontainer(zu_twex *wexclass);
void zu_wex_deletecontainer(zu_twex *wexclass);
// Call and data stacks of at least size entries (never shrunk).
void zu_wexcontainer_allocstack(int size);
void zu_wexcontainer_allocstackdata(int size);
// The compiler's error printer: the message, "Line:" and the number, the
// text when given, as red console lines.
void zu_wex_error(const char *message, const char *text, int line);
// A global variable of kind 0, 1 or 2 named name; its index.
int zu_wex_compileaddint(const char *name);
int zu_wex_compileaddfloat(const char *name);
int zu_wex_compileaddlong(const char *name);
// The 384 registers, made when the variable table is empty.
void zu_wex_compilecreateregisters(void);

// Opcodes: the position of their keyword in the keyword table.
#define ZU_WEX_OPNOP 0x01
#define ZU_WEX_OPGOTO 0x02
#define ZU_WEX_OPGOSUB 0x03
#define ZU_WEX_OPCALLFUNCTION 0x04
#define ZU_WEX_OPCALLWEXFUNCTION 0x05
#define ZU_WEX_OPSETREG 0x08
#define ZU_WEX_OPRETURN 0x09
#define ZU_WEX_OPRET 0x0a
#define ZU_WEX_OPEND 0x0b
#define ZU_WEX_OPBREAKPOINT 0x0c
#define ZU_WEX_OPGETSTACKPOINTER 0x0d
#define ZU_WEX_OPPUSH 0x0e
#define ZU_WEX_OPPOP 0x0f
#define ZU_WEX_OPGET 0x12
#define ZU_WEX_OPPUT 0x13
#define ZU_WEX_OPMOV 0x14
#define ZU_WEX_OPXCHG 0x15
#define ZU_WEX_OPNOT 0x16
#define ZU_WEX_OPOR 0x17
#define ZU_WEX_OPAND 0x18
#define ZU_WEX_OPXOR 0x19
#define ZU_WEX_OPNEG 0x1a
#define ZU_WEX_OPADD 0x1b
#define ZU_WEX_OPSUB 0x1c
#define ZU_WEX_OPMUL 0x1d
#define ZU_WEX_OPDIV 0x1e
#define ZU_WEX_OPMOD 0x1f
#define ZU_WEX_OPSAL 0x22
#define ZU_WEX_OPSAR 0x23
#define ZU_WEX_OPIFEQU 0x24
#define ZU_WEX_OPIFNOTEQU 0x25
#define ZU_WEX_OPIFGREAT 0x26
#define ZU_WEX_OPIFGREATEQU 0x27
#define ZU_WEX_OPIFLOW 0x28
#define ZU_WEX_OPIFLOWEQU 0x29
#define ZU_WEX_OPIFOR 0x2a
#define ZU_WEX_OPIFNOTOR 0x2b
#define ZU_WEX_OPIFAND 0x2c
#define ZU_WEX_OPIFNOTAND 0x2d
#define ZU_WEX_OPIFXOR 0x2e
#define ZU_WEX_OPIFNOTXOR 0x2f
#define ZU_WEX_OPCASTTOINT 0x49
#define ZU_WEX_OPCASTTOFLOAT 0x4a
#define ZU_WEX_OPCASTTOLONG 0x4b
#define ZU_WEX_OPCASTTOVOID 0x4c
#define ZU_WEX_OPCALLCFUNCTION 0x4d
#define ZU_WEX_NBOPCODE 78

#define ZU_WEX_OPPUSHREG 0x06
#define ZU_WEX_OPPOPREG 0x07
#define ZU_WEX_OPABS 0x20
#define ZU_WEX_OPSQRT 0x21
// Keywords: the 78 instructions, then the directives, which only compile.
#define ZU_WEX_NBKEYWORD 175

struct twexkeyword;
// Compile function of a keyword: 1 when the line compiled, 0 after an
// error printed with zu_wex_error.
typedef int (*zu_twexcompilefunction)(zu_twex *wexclass, char *line, int number, const twexkeyword *entry);

// The keyword table. Positions 0 to 77 are the opcodes, with the function
// that runs each (null for "rem", never emitted as an instruction); the
// directives after them only compile and have none. Positions 78 to 80
// hold ids 0x50, 0x4e, 0x4f, every other id equals its position.
struct twexkeyword {
    const char *text;
    int32_t id;
    zu_twexcompilefunction compile;
    zu_twexexecfunction exec;
};
extern const twexkeyword ptr_twexcompiler[ZU_WEX_NBKEYWORD];

// Banner stored in every class file.
extern const char zu_wex_info[];

// Classes built by hand, without a source (tools, tests and benchmarks).
zu_twex *zu_wex_new(const char *name);
int zu_wex_addinstruction(zu_twex *wexclass, int opcode, int line);
int zu_wex_addoperand(zu_twex *wexclass, const char *text, int reference, int intvalue, float floatvalue,
                      uint32_t pointer);
// Adds a label at the next instruction's address; returns its index.
int zu_wex_addlabel(zu_twex *wexclass, const char *name);
// A variable of the class ("class::name" in the global table) with its
// initial value; its global index.
int zu_wex_addvariable(zu_twex *wexclass, const char *name, int type, uint32_t value);
// Named tables of the class; the table's index.
int zu_wex_adddatatable(zu_twex *wexclass, const char *name, const int32_t *values, int count);
int zu_wex_addstringtable(zu_twex *wexclass, const char *name, const char *text);
int zu_wex_addbytetable(zu_twex *wexclass, const char *name, const void *bytes, int count);
// A new link group of the classes; its index.
int zu_wex_insertlink(zu_twex *const *classes, int count);
zu_twex *zu_wex_getnamedclass(const char *name);

// Linking: every operand's reference from its text, every instruction's
// run function from its opcode.
void zu_wex_compilesetreference(zu_twex *wexclass);
// Moves every operand of the class into one block.
void zu_wex_compilestockparam(zu_twex *wexclass);

// Class life cycle.
void zu_wex_free(zu_twex *wexclass);
void zu_wex_freelink(zu_twex *wexclass);
void zu_wex_freeall(void);

// Class files: WEXX chunks; "wxx" files of them, packed "wxz", packed and
// scrambled "wxc".
zu_twex *zu_wex_loadchunck(int filenum, int filelen, int offset);
zu_twex *zu_wex_load(const char *filename);
int zu_wex_savechunck(zu_twex *wexclass, int filenum);
void zu_wex_save(zu_twex *wexclass, const char *filename);
void zu_wex_saveall(const char *filename);
void zu_wex_saveallchunck(int filenum);
// The key scrambled class files open with (ZU_WEX_LOADERKEY unless set).
void zu_wex_setloaderkey(const char *key);

// Native functions are called through their own type: the float ones are
// known from their registration, any other is called as returning an int.
void zu_wex_setfloatfunction(const void *function);
int zu_wex_isfloatfunction(uint32_t function);
// Calls the function and hands back its 32-bit result word (a float's bits
// for a float function).
uint32_t zu_wex_callnative(uint32_t function);

// Runs instruction address of the class as an engine call: calls the
// operation bound to operand 0 and delivers its result to $d0, $f0, $a0.
int zu_wex_callengine(zu_twex *wexclass, int address);

// The NaN rule of the machine's float arithmetic: a result that is not a
// number because an operand is not one is that operand, quieted (the first
// operand's when both are), whichever order the compiler gave the host's
// instruction for a commutative operation. Every path of the machine that
// adds, subtracts, multiplies or divides floats passes its result here.
inline float zu_wex_floatresult(float r, float x, float y)
{
    if (r == r) [[likely]]
        return r;
    uint32_t w;
    if (x != x)
        memcpy(&w, &x, 4);
    else if (y != y)
        memcpy(&w, &y, 4);
    else
        return r;
    w |= 0x00400000u;
    memcpy(&r, &w, 4);
    return r;
}

// Operand access.
int32_t zu_wex_execgetparamint(const twexoperand *op);
float zu_wex_execgetparamfloat(const twexoperand *op);
int32_t zu_wex_execgetparamlong(const twexoperand *op);
void *zu_wex_execgetparamvoid(const twexoperand *op);
void zu_wex_execsetparamint(const twexoperand *op, int32_t value);
void zu_wex_execsetparamfloat(const twexoperand *op, float value);
void zu_wex_execsetparamlong(const twexoperand *op, int32_t value);
void zu_wex_execsetparamvoid(const twexoperand *op, void *value);
int zu_wex_execgetparamtype(const twexoperand *op);
void zu_wex_execputstack(twexvariable *entry, const twexoperand *op);
void zu_wex_execgetstack(const twexvariable *entry, const twexoperand *op);

// Run functions of the instructions: 0 to go on, non-zero to end the run.
int zu_wex_execnop(void);
int zu_wex_execgoto(void);
int zu_wex_execgosub(void);
int zu_wex_execcallfunction(void);
int zu_wex_execcallwexfunction(void);
int zu_wex_execpushreg(void);
int zu_wex_execpopreg(void);
int zu_wex_execsetreg(void);
int zu_wex_execreturn(void);
int zu_wex_execret(void);
int zu_wex_execend(void);
int zu_wex_execbreakpoint(void);
int zu_wex_execgetstackpointer(void);
int zu_wex_execpush(void);
int zu_wex_execpop(void);
int zu_wex_execpushstring(void);
int zu_wex_execpopstring(void);
int zu_wex_execget(void);
int zu_wex_execput(void);
int zu_wex_execmov(void);
int zu_wex_execxchg(void);
int zu_wex_execnot(void);
int zu_wex_execor(void);
int zu_wex_execand(void);
int zu_wex_execxor(void);
int zu_wex_execneg(void);
int zu_wex_execadd(void);
int zu_wex_execsub(void);
int zu_wex_execmul(void);
int zu_wex_execdiv(void);
int zu_wex_execmod(void);
int zu_wex_execabs(void);
int zu_wex_execsqrt(void);
int zu_wex_execsal(void);
int zu_wex_execsar(void);
int zu_wex_execifequ(void);
int zu_wex_execifnotequ(void);
int zu_wex_execifgreat(void);
int zu_wex_execifgreatequ(void);
int zu_wex_execiflow(void);
int zu_wex_execiflowequ(void);
int zu_wex_execifor(void);
int zu_wex_execifnotor(void);
int zu_wex_execifand(void);
int zu_wex_execifnotand(void);
int zu_wex_execifxor(void);
int zu_wex_execifnotxor(void);
int zu_wex_execpeekint8(void);
int zu_wex_execpeekuint8(void);
int zu_wex_execpeekint16(void);
int zu_wex_execpeekuint16(void);
int zu_wex_execpeekint32(void);
int zu_wex_execpeekuint32(void);
int zu_wex_execpeekint64(void);
int zu_wex_execpeekuint64(void);
int zu_wex_execpeekfloat32(void);
int zu_wex_execpeekfloat64(void);
int zu_wex_execpeekint(void);
int zu_wex_execpeekfloat(void);
int zu_wex_execpeeklong(void);
int zu_wex_execpeekvoid(void);
int zu_wex_execpokeint8(void);
int zu_wex_execpokeint16(void);
int zu_wex_execpokeint32(void);
int zu_wex_execpokeint64(void);
int zu_wex_execpokefloat32(void);
int zu_wex_execpokefloat64(void);
int zu_wex_execpokeint(void);
int zu_wex_execpokefloat(void);
int zu_wex_execpokelong(void);
int zu_wex_execpokevoid(void);
int zu_wex_execaddressof(void);
int zu_wex_execcasttoint(void);
int zu_wex_execcasttofloat(void);
int zu_wex_execcasttolong(void);
int zu_wex_execcasttovoid(void);
int zu_wex_execcallcfunction(void);

// Binding.
// Recording mode (the standard header's generator): while a recorder is
// set, every registration also hands it the name, the result kind
// (ZU_WEX_INT, ZU_WEX_FLOAT or ZU_WEX_LONG) and the C++
// signature of a bound operation, "result(parameter,...)" (null for a
// hand-written wrapper).
typedef void (*zu_twexrecorder)(const char *name, int kind, const char *signature);
extern zu_twexrecorder zu_wex_recorder;
extern const char *zu_wex_recordsignature;
int zu_wex_registerintfunction(zu_twex *wexclass, const char *name, zu_twexfunction function);
int zu_wex_registerfloatfunction(zu_twex *wexclass, const char *name, zu_twexfloatfunction function);
int zu_wex_registerlongfunction(zu_twex *wexclass, const char *name, zu_twexfunction function);
int zu_wex_registervoidfunction(zu_twex *wexclass, const char *name, zu_twexfunction function);
// Binds the function word under name with the result kind, without
// marking it a float function: scripts bind what they were handed.
int zu_wex_registerfunction(zu_twex *wexclass, const char *name, uint32_t function, int kind);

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
// Raw access: a variable's value and reserved words; an immediate's
// pointer form (read only).
int zu_wex_getargument(int index, uint32_t *words);
int zu_wex_setargument(int index, uint32_t first, uint32_t second);
int zu_wex_getargumenttype(int index);

int32_t zu_wex_getvariabledresult(void);
float zu_wex_getvariablefresult(void);
int32_t zu_wex_getvariablelresult(void);
void *zu_wex_getvariablearesult(void);

void zu_wex_pluginargumentbegin(void);
void zu_wex_pluginargumentend(void);
int zu_wex_ispluginargument(void);


// Running labels; the data stack.
int zu_wex_getlabeladress(zu_twex *wexclass, const char *label);
int zu_wex_execute(zu_twex *wexclass, int address, int32_t d, float f, void *a);
// Runs the thread's instruction by its own run function: 0 to go on,
// non-zero when the run ends (an instruction outside the class, or none to
// run, is an error).
int zu_wex_execstep(void);
// The untraced run loop: from the thread's instruction until the run ends,
// over steps decoded once per class from its instructions and operands.
void zu_wex_fastrun(void);
// The decoded steps of every class are out of date (a link, a binding, a
// constant or an instruction changed); they are decoded again when the
// class next runs. Freeing a class drops its steps; installing the language
// forgets every class's.
void zu_wex_fastforget(void);
void zu_wex_fastfree(zu_twex *wexclass);
void zu_wex_fastreset(void);
// 1 when the last run that ended was ended by a run-time error (the run
// itself still returns 0).
int zu_wex_islastrunerror(void);
// How many runs have ended by a run-time error since the machine started:
// a host that plays labels for a while compares two readings.
int zu_wex_getnbfailedrun(void);

// Constants compiled into a class: every immediate written as name takes
// the value; 0, or -1 when none did.
int zu_wex_modifyconstint(zu_twex *wexclass, const char *name, int32_t value);
int zu_wex_modifyconstfloat(zu_twex *wexclass, const char *name, float value);
int zu_wex_modifyconstlong(zu_twex *wexclass, const char *name, int32_t value);
int zu_wex_modifyconstvoid(zu_twex *wexclass, const char *name, void *value);

// Global variables by name and index.
int zu_wex_getnbvariable(void);
int zu_wex_getnamedvariable(zu_twex *wexclass, const char *name);
const char *zu_wex_getvariablename(int index);
int zu_wex_getindexedvariabletype(int index);
int zu_wex_getvariabletype(zu_twex *wexclass, const char *name);
int32_t zu_wex_getvariableint(int index);
float zu_wex_getvariablefloat(int index);
int32_t zu_wex_getvariablelong(int index);
void *zu_wex_getvariablevoid(int index);
int zu_wex_setvariableint(int index, int32_t value);
int zu_wex_setvariablefloat(int index, float value);
int zu_wex_setvariablelong(int index, int32_t value);
int zu_wex_setvariablevoid(int index, void *value);

// Snapshots of a class's variables: 8 bytes each (value, reserved), in the
// class's order; entries are converted by the live variable's type.
int zu_wex_getsizeclonedvar(zu_twex *wexclass);
int zu_wex_getnbclonedvar(zu_twex *wexclass);
void zu_wex_clonevar(zu_twex *wexclass, void *buffer);
void zu_wex_restoreclonedvar(zu_twex *wexclass, const void *buffer);
void zu_wex_restorenovoidclonedvar(zu_twex *wexclass, const void *buffer);
int zu_wex_getnamedclonedvar(zu_twex *wexclass, const char *name);
int32_t zu_wex_getclonedvarint(zu_twex *wexclass, const void *buffer, int k);
float zu_wex_getclonedvarfloat(zu_twex *wexclass, const void *buffer, int k);
int32_t zu_wex_getclonedvarlong(zu_twex *wexclass, const void *buffer, int k);
void *zu_wex_getclonedvarvoid(zu_twex *wexclass, const void *buffer, int k);
void zu_wex_setclonedvarint(zu_twex *wexclass, void *buffer, int k, int32_t value);
void zu_wex_setclonedvarfloat(zu_twex *wexclass, void *buffer, int k, float value);
void zu_wex_setclonedvarlong(zu_twex *wexclass, void *buffer, int k, int32_t value);
void zu_wex_setclonedvarvoid(zu_twex *wexclass, void *buffer, int k, void *value);

// The data stack seen from the host.
int zu_wex_pushint(int32_t value);
int zu_wex_pushfloat(float value);
int zu_wex_pushlong(int32_t value);
int zu_wex_pushvoid(void *value);
int zu_wex_popint(int32_t *out);
int zu_wex_popfloat(float *out);
int zu_wex_poplong(int32_t *out);
int zu_wex_popvoid(void **out);

// Class queries.
int zu_wex_getnbclass(void);
zu_twex *zu_wex_getindexedclass(int index);
char *zu_wex_getclassname(zu_twex *wexclass);
void zu_wex_getcurrentclass(char *name, zu_twex **wexclass, int32_t *instruction, int32_t *line);
int zu_wex_getnblink(zu_twex *wexclass);
zu_twex *zu_wex_getlink(zu_twex *wexclass, int index);
int zu_wex_getnbadress(zu_twex *wexclass);

// Debugging: stops, the executed-instruction counter, the state dump and
// the disassembler (four 512-byte buffers; the listing file of a class).
void zu_wex_setbreakpoint(void);
void zu_wex_setuserbreakpoint(zu_twex *wexclass, int address);
void zu_wex_resetnbexecutedinstruction(void);
int zu_wex_getnbexecutedinstruction(void);
void zu_wex_displaystatus(void);
int zu_wex_disassemble(zu_twex *wexclass, int address, char *label, char *instruction, char *parameters, char *source);
void zu_wex_disassembletofile(zu_twex *wexclass, const char *filename);

// For a finished game: drops the operand texts, compiler label names, table
// names and the debug source of a class, of its link group, of every class.
void zu_wex_optimizememory(zu_twex *wexclass);
void zu_wex_optimizememorylink(zu_twex *wexclass);
void zu_wex_optimizememoryall(void);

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
// The macro-instruction stack: lines generated by the compiler, read before
// the next source line, most recent first.
void zu_wex_compilepushmacroinstruction(const char *line);
int zu_wex_compilepopmacroinstruction(char *line);
// The compiler's reader: a pending macro instruction (1), else the next
// source line of the document (0), -1 past the last. A label's trailing
// colon goes; a single ":" outside quotes and comments ends a statement and
// the rest is pushed as the next line to read.
int zu_wex_compilereadvirtualline(zu_twbtexteditor *document, char *line, int32_t *index);
// The macro-instruction stack holds at most this many lines: a push past it
// is a compile error, so runaway expansion ends the compilation.
#define ZU_WEX_NBMACROMAX 8192

// The compiler.

// Lexer. Symbols are name runs (letters, digits and . $ _ @ : and quoted
// parts) or single characters; elements are symbols, bracketed groups (their
// inside) and calls, written name{(a),(b)}. Both give 0, or -1 past the
// last; an unclosed group also sets the error flag.
int zu_wex_lexicalgetsymbol(char *symbol, const char *line, int n);
int zu_wex_lexicalgetexpression(char *element, const char *line, int n);
// Substitutions in place, 1 when the text changed: defines and parameter
// type spellings; the full set (also type sizes, member offsets, locals,
// "classname"); locals only.
int zu_wex_compilecheckdefine(zu_twex *wexclass, char *name);
int zu_wex_compilecheckalldefine(zu_twex *wexclass, char *name);
int zu_wex_compilechecklocal(zu_twex *wexclass, char *name);
// Rewrites obj->method(args) on class-type names into prefix_method(obj,args).
void zu_wex_precompileclasstype(char *line);
// Call kind 0 to 3 of a declared function; value kinds (0 int, 1 float,
// 2 long/void, -1 none) of a result, a parameter, a token.
int zu_wex_getfunctioncalltype(zu_twex *wexclass, const char *name);
int zu_wex_getfunctiontype(zu_twex *wexclass, const char *name);
int zu_wex_getfunctionparamtype(zu_twex *wexclass, const char *name, int n);
int zu_wex_gettype(zu_twex *wexclass, const char *token);
// -1 undeclared, 0 accepted without a kind, 1 int, 2 float, 3 long/void,
// 4 + t an object of declared type t.
int zu_wex_compilecheckreference(zu_twex *wexclass, const char *name, int operand);

// Lowering of expression statements into plain lines on the macro stack.
struct twexstatementlist {
    int32_t nbline;
    char (*line)[ZU_STRSIZE];
};
int zu_wex_lexical(zu_twex *wexclass, char *line);
int zu_wex_lexicalprocess(zu_twex *wexclass, char *result, const char *expression, int kind, twexstatementlist *list);

// Emission of one instruction with count operands from fields 1 to count.
int zu_wex_compileaddinstruction(zu_twex *wexclass, const char *line, int opcode, int count, int number);
// A line whose field 0 is no keyword: a template or a declared function.
int zu_wex_compileautofunction(zu_twex *wexclass, char *line, int number);
// Operand of instruction at position from its substituted text: "const::"
// removed, a member access given its kind and offset, the text recorded.
void zu_wex_compilesetoperand(zu_twex *wexclass, twexoperand *operand, char *text, int instruction, int position);

// What every directive compiler shares. The error prints "Error: '<keyword>',
// <what>" with the line and its number and gives 0. The new-name rule: the
// name, once substituted in place, names nothing yet (1) or is refused (0).
// Lines generated for the compiler are pushed so that they are read in the
// order given.
int zu_wex_directiveerror(const char *keyword, const char *what, const char *line, int number);
int zu_wex_directivenewname(zu_twex *wexclass, char *name);
void zu_wex_directivepush(const char *const *lines, int count);
// Template expansions per source line are bounded, so a template that names
// itself ends the compilation instead of running forever; the driver starts
// the count again for every source line.
#define ZU_WEX_NBEXPANSIONMAX 4096
void zu_wex_compiletemplatereset(void);

#define ZU_WEX_COMPILER(keyword)                                                                                       \
    int zu_wex_compile##keyword(zu_twex *wexclass, char *line, int number, const twexkeyword *entry)
// Machine instructions.
ZU_WEX_COMPILER(rem);
ZU_WEX_COMPILER(nop);
ZU_WEX_COMPILER(goto);
ZU_WEX_COMPILER(gosub);
ZU_WEX_COMPILER(callfunction);
ZU_WEX_COMPILER(callwexfunction);
ZU_WEX_COMPILER(pushreg);
ZU_WEX_COMPILER(popreg);
ZU_WEX_COMPILER(setreg);
ZU_WEX_COMPILER(return);
ZU_WEX_COMPILER(ret);
ZU_WEX_COMPILER(end);
ZU_WEX_COMPILER(breakpoint);
ZU_WEX_COMPILER(getstackpointer);
ZU_WEX_COMPILER(push);
ZU_WEX_COMPILER(pop);
ZU_WEX_COMPILER(pushstring);
ZU_WEX_COMPILER(popstring);
ZU_WEX_COMPILER(get);
ZU_WEX_COMPILER(put);
ZU_WEX_COMPILER(mov);
ZU_WEX_COMPILER(xchg);
ZU_WEX_COMPILER(not);
ZU_WEX_COMPILER(or);
ZU_WEX_COMPILER(and);
ZU_WEX_COMPILER(xor);
ZU_WEX_COMPILER(neg);
ZU_WEX_COMPILER(add);
ZU_WEX_COMPILER(sub);
ZU_WEX_COMPILER(mul);
ZU_WEX_COMPILER(div);
ZU_WEX_COMPILER(mod);
ZU_WEX_COMPILER(abs);
ZU_WEX_COMPILER(sqrt);
ZU_WEX_COMPILER(sal);
ZU_WEX_COMPILER(sar);
ZU_WEX_COMPILER(ifequ);
ZU_WEX_COMPILER(ifnotequ);
ZU_WEX_COMPILER(ifgreat);
ZU_WEX_COMPILER(ifgreatequ);
ZU_WEX_COMPILER(iflow);
ZU_WEX_COMPILER(iflowequ);
ZU_WEX_COMPILER(ifor);
ZU_WEX_COMPILER(ifnotor);
ZU_WEX_COMPILER(ifand);
ZU_WEX_COMPILER(ifnotand);
ZU_WEX_COMPILER(ifxor);
ZU_WEX_COMPILER(ifnotxor);
ZU_WEX_COMPILER(peekint8);
ZU_WEX_COMPILER(peekuint8);
ZU_WEX_COMPILER(peekint16);
ZU_WEX_COMPILER(peekuint16);
ZU_WEX_COMPILER(peekint32);
ZU_WEX_COMPILER(peekuint32);
ZU_WEX_COMPILER(peekint64);
ZU_WEX_COMPILER(peekuint64);
ZU_WEX_COMPILER(peekfloat32);
ZU_WEX_COMPILER(peekfloat64);
ZU_WEX_COMPILER(peekint);
ZU_WEX_COMPILER(peekfloat);
ZU_WEX_COMPILER(peeklong);
ZU_WEX_COMPILER(peekvoid);
ZU_WEX_COMPILER(pokeint8);
ZU_WEX_COMPILER(pokeint16);
ZU_WEX_COMPILER(pokeint32);
ZU_WEX_COMPILER(pokeint64);
ZU_WEX_COMPILER(pokefloat32);
ZU_WEX_COMPILER(pokefloat64);
ZU_WEX_COMPILER(pokeint);
ZU_WEX_COMPILER(pokefloat);
ZU_WEX_COMPILER(pokelong);
ZU_WEX_COMPILER(pokevoid);
ZU_WEX_COMPILER(addressof);
ZU_WEX_COMPILER(casttoint);
ZU_WEX_COMPILER(casttofloat);
ZU_WEX_COMPILER(casttolong);
ZU_WEX_COMPILER(casttovoid);
ZU_WEX_COMPILER(callcfunction);
// Directives.
ZU_WEX_COMPILER(resetlinecounter);
ZU_WEX_COMPILER(group);
ZU_WEX_COMPILER(endgroup);
ZU_WEX_COMPILER(declarefunction);
ZU_WEX_COMPILER(function);
ZU_WEX_COMPILER(endfunction);
ZU_WEX_COMPILER(dim);
ZU_WEX_COMPILER(declarewexfunction);
ZU_WEX_COMPILER(label);
ZU_WEX_COMPILER(declareexternfunction);
ZU_WEX_COMPILER(declarewexexternfunction);
ZU_WEX_COMPILER(conststring);
ZU_WEX_COMPILER(labeldata);
ZU_WEX_COMPILER(dataint);
ZU_WEX_COMPILER(datafloat);
ZU_WEX_COMPILER(datalong);
ZU_WEX_COMPILER(datavoid);
ZU_WEX_COMPILER(labeldatabyte);
ZU_WEX_COMPILER(databyte);
ZU_WEX_COMPILER(datastring);
ZU_WEX_COMPILER(stringblock);
ZU_WEX_COMPILER(endstringblock);
ZU_WEX_COMPILER(define);
ZU_WEX_COMPILER(undefine);
ZU_WEX_COMPILER(const);
ZU_WEX_COMPILER(enum);
ZU_WEX_COMPILER(endenum);
ZU_WEX_COMPILER(typedef);
ZU_WEX_COMPILER(type);
ZU_WEX_COMPILER(endtype);
ZU_WEX_COMPILER(template);
ZU_WEX_COMPILER(endtemplate);
ZU_WEX_COMPILER(ifdef);
ZU_WEX_COMPILER(ifndef);
ZU_WEX_COMPILER(elsedef);
ZU_WEX_COMPILER(enddef);
ZU_WEX_COMPILER(class);
ZU_WEX_COMPILER(include);
ZU_WEX_COMPILER(import);
ZU_WEX_COMPILER(if);
ZU_WEX_COMPILER(if2);
ZU_WEX_COMPILER(if3);
ZU_WEX_COMPILER(if4);
ZU_WEX_COMPILER(if5);
ZU_WEX_COMPILER(if6);
ZU_WEX_COMPILER(if7);
ZU_WEX_COMPILER(if8);
ZU_WEX_COMPILER(ifequ_then);
ZU_WEX_COMPILER(ifnotequ_then);
ZU_WEX_COMPILER(ifgreat_then);
ZU_WEX_COMPILER(ifgreatequ_then);
ZU_WEX_COMPILER(iflow_then);
ZU_WEX_COMPILER(iflowequ_then);
ZU_WEX_COMPILER(ifor_then);
ZU_WEX_COMPILER(ifnotor_then);
ZU_WEX_COMPILER(ifand_then);
ZU_WEX_COMPILER(ifnotand_then);
ZU_WEX_COMPILER(ifxor_then);
ZU_WEX_COMPILER(ifnotxor_then);
ZU_WEX_COMPILER(elseif);
ZU_WEX_COMPILER(elseif2);
ZU_WEX_COMPILER(elseif3);
ZU_WEX_COMPILER(elseif4);
ZU_WEX_COMPILER(elseif5);
ZU_WEX_COMPILER(elseif6);
ZU_WEX_COMPILER(elseif7);
ZU_WEX_COMPILER(elseif8);
ZU_WEX_COMPILER(elseifequ_then);
ZU_WEX_COMPILER(elseifnotequ_then);
ZU_WEX_COMPILER(elseifgreat_then);
ZU_WEX_COMPILER(elseifgreatequ_then);
ZU_WEX_COMPILER(elseiflow_then);
ZU_WEX_COMPILER(elseiflowequ_then);
ZU_WEX_COMPILER(elseifor_then);
ZU_WEX_COMPILER(elseifnotor_then);
ZU_WEX_COMPILER(elseifand_then);
ZU_WEX_COMPILER(elseifnotand_then);
ZU_WEX_COMPILER(elseifxor_then);
ZU_WEX_COMPILER(elseifnotxor_then);
ZU_WEX_COMPILER(else);
ZU_WEX_COMPILER(endif);
ZU_WEX_COMPILER(select);
ZU_WEX_COMPILER(case);
ZU_WEX_COMPILER(default);
ZU_WEX_COMPILER(endselect);
ZU_WEX_COMPILER(for);
ZU_WEX_COMPILER(next);
ZU_WEX_COMPILER(while);
ZU_WEX_COMPILER(wend);
ZU_WEX_COMPILER(do);
ZU_WEX_COMPILER(loopwhile);
ZU_WEX_COMPILER(break);
ZU_WEX_COMPILER(continue);
ZU_WEX_COMPILER(classtype);
ZU_WEX_COMPILER(useclass);
ZU_WEX_COMPILER(symbol_openbracket);
ZU_WEX_COMPILER(symbol_closebracket);

// The label optimiser: generated labels (label@N) that nothing names go,
// those at one instruction merge into the first.
void zu_wex_optimize(zu_twex *wexclass);
// The compile driver: a pass over a document (1, or 0 after an error), then
// the finishing step that links the class and returns it (null after an
// error, the class freed).
int zu_wex_precompile(zu_twbtexteditor *document);
zu_twex *zu_wex_finishprecompilation(void);
// Where the lines of the next passes come from, for error reports: from
// document line documentline (counted from 1) on, the lines of file from
// its line fileline on. Without any, lines are those of the document,
// named by its name. The finishing step forgets them.
void zu_wex_compileaddsource(int documentline, const char *file, int fileline);
// During a compilation: the file and own line of the line numbered line
// (the current line number's count); false when no compilation runs.
bool zu_wex_compilelocate(int line, char *file, int *fileline);
// Script bindings of the compiler.
int zu_wex_compileginstall(zu_twex *wexclass);
// A class file (or a pack of one) loaded, else the file compiled as source
// without the standard header or bindings; null when neither works.
zu_twex *zu_wex_compile(const char *filename);
// Precompiled headers: what the latest pass added, saved (1); a header
// read into the compiler's working state (1), 0 when it is none, of a
// refused version or damaged.
int zu_wex_saveprecompiledheader(const char *filename);
int zu_wex_loadprecompiledheader(const char *filename);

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

// Wrapper of an operation (handle, out) -> int that writes the value it
// read back into argument 1 with the writer of its type.
template <typename T, int (*F)(int, T *), int (*SET)(int, T)> int32_t zu_wex_wrapread(void)
{
    T v{};
    int r = F(zu_wex_argint(0), &v);
    SET(1, v);
    return r;
}

// Generated wrappers: zu_wex_wrap<F> reads F's arguments by position with the
// reader of each parameter's type (int: int, uint32_t: long, float: float,
// const char *: a copied 512-byte text, any other pointer: a 32-bit
// address), calls F and returns its result as the engine call expects
// (nothing: 0; a pointer: its 32-bit address). Hand-written wrappers remain
// for operations with handle checks or out-parameters.
#include <tuple>
#include <typeinfo>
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

// The script signature a registration binds, as the C++ types' names
// "result(parameter,...)": the standard header's declaration is made from
// it, so every registration hands one to the recorder.
const char *zu_wex_signaturetext(const std::type_info *const *types, int count);
template <typename S> struct zu_twexsignature;
template <typename R, typename... A> struct zu_twexsignature<R(A...)> {
    static const char *text()
    {
        const std::type_info *types[] = {&typeid(R), &typeid(A)...};
        return zu_wex_signaturetext(types, (int)sizeof...(A) + 1);
    }
};
template <typename R, typename... A> const char *zu_wex_signature(R (*)(A...))
{
    return zu_twexsignature<R(A...)>::text();
}

// Hands the recorder the signature S (a C++ function type) of the
// registration that follows.
template <typename S> void zu_wex_recordas(void)
{
    if (zu_wex_recorder != nullptr) zu_wex_recordsignature = zu_twexsignature<S>::text();
}

// The argument kind of an immediate operand code, as the run functions take it.
inline int zu_wex_immediatetype(int code)
{
    switch (code) {
    case -2:
        return ZU_WEX_FLOAT;
    case -3:
    case -5:
    case -6:
    case -7:
    case -8:
    case -9:
    case -10:
    case -12:
    case -13:
    case -14:
    case -15:
    case -16:
        return ZU_WEX_LONG;
    default:
        return ZU_WEX_INT;
    }
}

// Registers F under name with the result kind its return type implies.
template <auto F> int zu_wex_registerwrap(zu_twex *wexclass, const char *name)
{
    using R = typename zu_twexresult<decltype(F)>::type;
    zu_wex_recordas<std::remove_pointer_t<decltype(F)>>();
    if constexpr (std::is_floating_point_v<R>)
        return zu_wex_registerfloatfunction(wexclass, name, zu_wex_wrapfloat<F>);
    else if constexpr (std::is_pointer_v<R>)
        return zu_wex_registervoidfunction(wexclass, name, zu_wex_wrap<F>);
    else
        return zu_wex_registerintfunction(wexclass, name, zu_wex_wrap<F>);
}

// The same with the long result kind.
template <auto F> int zu_wex_registerwraplong(zu_twex *wexclass, const char *name)
{
    zu_wex_recordas<std::remove_pointer_t<decltype(F)>>();
    return zu_wex_registerlongfunction(wexclass, name, zu_wex_wrap<F>);
}

// A hand wrapper whose arguments no C++ signature can say (a variable
// count, a kind chosen at run time): registered with the kind given
// (ZU_WEX_INT, or ZU_WEX_LONG for a long or pointer result) and declared
// with the signature S, a C++ function type.
template <typename S>
int zu_wex_registerdeclared(zu_twex *wexclass, const char *name, zu_twexfunction function, int kind)
{
    zu_wex_recordas<S>();
    return kind == ZU_WEX_LONG ? zu_wex_registerlongfunction(wexclass, name, function)
                               : zu_wex_registerintfunction(wexclass, name, function);
}
template <typename S> int zu_wex_registerdeclared(zu_twex *wexclass, const char *name, zu_twexfloatfunction function)
{
    zu_wex_recordas<S>();
    return zu_wex_registerfloatfunction(wexclass, name, function);
}

// Binds an engine operation under its own name.
#define ZU_WEX_BIND(wexclass, operation) zu_wex_registerwrap<operation>((wexclass), #operation)
// The same with the long result kind (32-bit values that scripts keep as long).
#define ZU_WEX_BINDLONG(wexclass, operation) zu_wex_registerwraplong<operation>((wexclass), #operation)
// Binds a typed wrapper under the operation's name: the wrapper's parameters
// are exactly the script's arguments, read as ZU_WEX_BIND reads them, and
// its result is the operation's.
#define ZU_WEX_BINDAS(wexclass, name, wrapper) zu_wex_registerwrap<wrapper>((wexclass), (name))
#define ZU_WEX_BINDLONGAS(wexclass, name, wrapper) zu_wex_registerwraplong<wrapper>((wexclass), (name))
// A hand wrapper with its declared signature, e.g.
// ZU_WEX_REGISTERDECLARED(c, "zu_x_print", int(const char *), zu_gx_print, ZU_WEX_INT).
#define ZU_WEX_REGISTERDECLARED(wexclass, name, signature, ...)                                                        \
    zu_wex_registerdeclared<signature>((wexclass), (name), __VA_ARGS__)
