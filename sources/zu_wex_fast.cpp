// Velkoran Zu script machine, runs over pre-decoded steps.
//
// When a class first runs after a change, each of its
// instructions is decoded once into a step specialised for its opcode and
// the kinds of its operands: the value words of its variables and of its
// immediates' forms are located, conversions chosen, jump targets
// resolved. The lowering's common sequences become single steps: a
// temporary loaded, worked on and stored ("mov $d1,y / add $d1,1 /
// mov x,$d1"), an operation followed by a test of its result (a loop's
// step and test), a function's pushes and gets of its locals and its pops
// before the ret, a register set saved around a call and restored before
// the result is moved, a peek and the move of its result. A goto that
// follows a step or is a jump's target is no step of its own: the step
// goes straight where it leads. A step leaves registers, variables,
// stacks and the executed-instruction counter as its instructions would,
// at every instruction a traced run would stop at. Whatever a step
// was not decoded for (a memory cell, a full stack, an error, an engine
// call) runs the instruction's own run function, so messages and edge cases
// stay those of the general forms. Instruction records are never changed:
// the steps live beside them, one block per class, and are decoded again
// after anything that changes what they were decoded from.
//
// The debugger's stops are the traced loop's. They can only come up
// inside an instruction's own run function (a breakpoint, an error, an
// engine call, a nested run), so a run in debug mode looks for a stop
// after each of those and hands over to the traced loop there; the steps
// themselves pay nothing for the mode.
#include "zu_wex.h"

#include "zu_driver.h"
#include "zu_wex_fast.h"

#include <cstdlib>
#include <cstring>

namespace {

// Step kinds: I works on int and long words, F on float words; a source
// named IF is a float word taken by its int form, FI an int word taken
// as float.
#define ZU_WEX_STEPS(X)                                                                                                \
    X(GENERIC)                                                                                                         \
    X(NOP)                                                                                                             \
    X(GOTO)                                                                                                            \
    X(MOVW)                                                                                                            \
    X(MOVIF)                                                                                                           \
    X(MOVFI)                                                                                                           \
    X(ADDI)                                                                                                            \
    X(SUBI)                                                                                                            \
    X(MULI)                                                                                                            \
    X(DIVI)                                                                                                            \
    X(MODI)                                                                                                            \
    X(ANDI)                                                                                                            \
    X(ORI)                                                                                                             \
    X(XORI)                                                                                                            \
    X(SALI)                                                                                                            \
    X(SARI)                                                                                                            \
    X(ADDF)                                                                                                            \
    X(SUBF)                                                                                                            \
    X(MULF)                                                                                                            \
    X(DIVF)                                                                                                            \
    X(ADDIF)                                                                                                           \
    X(SUBIF)                                                                                                           \
    X(MULIF)                                                                                                           \
    X(DIVIF)                                                                                                           \
    X(ADDFI)                                                                                                           \
    X(SUBFI)                                                                                                           \
    X(MULFI)                                                                                                           \
    X(DIVFI)                                                                                                           \
    X(NEGI)                                                                                                            \
    X(NEGF)                                                                                                            \
    X(NOTI)                                                                                                            \
    X(EQI)                                                                                                             \
    X(NEI)                                                                                                             \
    X(GTI)                                                                                                             \
    X(GEI)                                                                                                             \
    X(LTI)                                                                                                             \
    X(LEI)                                                                                                             \
    X(EQF)                                                                                                             \
    X(NEF)                                                                                                             \
    X(GTF)                                                                                                             \
    X(GEF)                                                                                                             \
    X(LTF)                                                                                                             \
    X(LEF)                                                                                                             \
    X(ADDEQI)                                                                                                          \
    X(ADDNEI)                                                                                                          \
    X(ADDGTI)                                                                                                          \
    X(ADDGEI)                                                                                                          \
    X(ADDLTI)                                                                                                          \
    X(ADDLEI)                                                                                                          \
    X(SUBEQI)                                                                                                          \
    X(SUBNEI)                                                                                                          \
    X(SUBGTI)                                                                                                          \
    X(SUBGEI)                                                                                                          \
    X(SUBLTI)                                                                                                          \
    X(SUBLEI)                                                                                                          \
    X(ADDEQF)                                                                                                          \
    X(ADDNEF)                                                                                                          \
    X(ADDGTF)                                                                                                          \
    X(ADDGEF)                                                                                                          \
    X(ADDLTF)                                                                                                          \
    X(ADDLEF)                                                                                                          \
    X(SUBEQF)                                                                                                          \
    X(SUBNEF)                                                                                                          \
    X(SUBGTF)                                                                                                          \
    X(SUBGEF)                                                                                                          \
    X(SUBLTF)                                                                                                          \
    X(SUBLEF)                                                                                                          \
    X(PUSH)                                                                                                            \
    X(POPI)                                                                                                            \
    X(POPF)                                                                                                            \
    X(POPDROP)                                                                                                         \
    X(GETI)                                                                                                            \
    X(GETF)                                                                                                            \
    X(GETDROP)                                                                                                         \
    X(PUT)                                                                                                             \
    X(SETREGI)                                                                                                         \
    X(SETREGF)                                                                                                         \
    X(SETREGIMM)                                                                                                       \
    X(PUSHREG)                                                                                                         \
    X(POPREG)                                                                                                          \
    X(CALL)                                                                                                            \
    X(RET)                                                                                                             \
    X(RETURNI)                                                                                                         \
    X(RETURNF)                                                                                                         \
    X(PEEKW)                                                                                                           \
    X(PEEKF)                                                                                                           \
    X(PEEKN)                                                                                                           \
    X(POKEW)                                                                                                           \
    X(POKEF)                                                                                                           \
    X(POKEN)                                                                                                           \
    X(STACKRUN)                                                                                                        \
    X(PUSHRUN)                                                                                                         \
    X(POPRUN)                                                                                                          \
    X(CALLREG)                                                                                                         \
    X(CALLENTER)                                                                                                       \
    X(CALLREGENTER)                                                                                                    \
    X(ENTER)                                                                                                           \
    X(POPREGMOV)                                                                                                       \
    X(PEEKWMOV)                                                                                                        \
    X(MOVMOV)

enum : uint16_t {
#define ZU_WEX_STEPKIND(name) K_##name,
    ZU_WEX_STEPS(ZU_WEX_STEPKIND)
#undef ZU_WEX_STEPKIND
};

// One step, at the index of the instruction it starts at. a to d are the
// words it reads and writes: variables' value words, or slots of the step
// holding an immediate's form as the instruction reads it. A step that
// goes on goes to next: the step after its instructions, or, when a goto
// follows them, straight to where the goto leads; a jump's target likewise
// skips gotos. The counts say how many instructions each way runs.
struct tstep {
    uint16_t kind;
    uint16_t count;     // instructions it runs when it jumps (its own, gotos skipped)
    uint16_t nextcount; // instructions it runs when it goes on to next
    uint16_t ret;       // a stack run: a ret follows its instructions
    int32_t n;          // kind's own number: arguments, accessor, return address
    int32_t spare;
    const tstep *target;
    const tstep *next;
    const void *handler; // where the run loop runs the kind
    uint32_t *a, *b, *c, *d;
    uint32_t slot[4];
};
static_assert(sizeof(tstep) == 88, "steps are packed");

// An argument of a call: pushed as its type and word.
struct targument {
    uint32_t *word;
    int32_t type;
    uint32_t slot;
};

// One instruction of a run of pushes, pops and gets: its step kind (PUSH,
// POPI, POPF, POPDROP, GETI, GETF, GETDROP), the pushed entry's type or the
// get's index, and its word.
struct tstackop {
    uint32_t *word;
    int16_t kind;
    int16_t type;
    int32_t index;
    uint32_t slot;
    int32_t spare;
};

// Runs hold at most this many instructions, so that decoding stays linear.
constexpr int nbstackrunmax = 8;

// The steps of a class and what they were decoded from.
struct tform {
    zu_twex *wexclass;
    uint32_t generation;
    bool handled; // steps know where the run loop runs them
    int32_t nbinstruction;
    twexinstruction *instruction;
    void *block;
    tstep *step;
    targument *argument;
    int32_t nbargument;
    int32_t sizeargument;
    tstackop *stackop;
    int32_t nbstackop;
    int32_t sizestackop;
    twexvariable *variable; // the variable table the words lie in
    int32_t nbvariable;
};

// Changes to what steps are decoded from (links, bindings, constants,
// the variable table, freed classes) make every form out of date. Forms
// hold native pointers that no script ever sees; they live outside the
// engine's heaps, so that neither a leak listing nor a restart of the
// memory manager under classes left unfreed concerns them.
uint32_t generation = 1;
tform **forms = nullptr;
int nbform = 0;

inline float wordtofloat(uint32_t w)
{
    float f;
    memcpy(&f, &w, 4);
    return f;
}

inline uint32_t floattoword(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

bool ismemory(const twexoperand &op) { return (uint32_t)(op.access - 1) < 13u; }

twexvariable *variableof(const twexoperand &op)
{
    if ((uint32_t)op.index >= (uint32_t)ptr_twexcontainer.nbvariable) return nullptr;
    return &ptr_twexcontainer.variable[op.index];
}

// Decoding of one step.
struct tdecode {
    tstep *s;
    int nslot = 0;

    // Where an operand's value lies when read by a kind: a variable's word
    // (convert says it is of the other of int and float), or a slot holding
    // the immediate's form of that kind. Variables of no value kind read 0.
    // False for a memory cell, or when the slots are used up.
    bool read(const twexoperand &op, int kind, uint32_t *&word, bool &convert)
    {
        convert = false;
        if (ismemory(op)) return false;
        twexvariable *v = variableof(op);
        if (v != nullptr && (uint32_t)v->type <= (uint32_t)ZU_WEX_LONG) {
            word = &v->value;
            convert = (kind == ZU_WEX_FLOAT) != (v->type == ZU_WEX_FLOAT);
            return true;
        }
        if (nslot >= 4) return false;
        uint32_t value = 0;
        if (v == nullptr)
            value = kind == ZU_WEX_FLOAT  ? floattoword(op.floatvalue)
                    : kind == ZU_WEX_LONG ? op.pointer
                                          : (uint32_t)op.intvalue;
        s->slot[nslot] = value;
        word = &s->slot[nslot++];
        return true;
    }

    // The same, as it stands: false when it needs a conversion.
    bool direct(const twexoperand &op, int kind, uint32_t *&word)
    {
        bool convert;
        return read(op, kind, word, convert) && !convert;
    }

    // A slot holding a value.
    uint32_t *constant(uint32_t value)
    {
        s->slot[nslot] = value;
        return &s->slot[nslot++];
    }
};

// The word of a plain variable of a value kind, which an instruction
// writes by that kind; null for anything else. isfloat tells the kind.
uint32_t *written(const twexoperand &op, bool &isfloat)
{
    if (ismemory(op)) return nullptr;
    twexvariable *v = variableof(op);
    if (v == nullptr || (uint32_t)v->type > (uint32_t)ZU_WEX_LONG) return nullptr;
    isfloat = v->type == ZU_WEX_FLOAT;
    return &v->value;
}

// Whether two operands are the same plain variable.
bool same(const twexoperand &x, const twexoperand &y)
{
    return !ismemory(x) && !ismemory(y) && x.index >= 0 && x.index == y.index;
}

// The kind of the arithmetic step of an opcode on int (or long) or float
// words; GENERIC when there is none.
uint16_t arithkind(int opcode, bool isfloat)
{
    switch (opcode) {
    case ZU_WEX_OPADD:
        return isfloat ? K_ADDF : K_ADDI;
    case ZU_WEX_OPSUB:
        return isfloat ? K_SUBF : K_SUBI;
    case ZU_WEX_OPMUL:
        return isfloat ? K_MULF : K_MULI;
    case ZU_WEX_OPDIV:
        return isfloat ? K_DIVF : K_DIVI;
    case ZU_WEX_OPMOD:
        return isfloat ? K_GENERIC : K_MODI;
    case ZU_WEX_OPAND:
        return isfloat ? K_GENERIC : K_ANDI;
    case ZU_WEX_OPOR:
        return isfloat ? K_GENERIC : K_ORI;
    case ZU_WEX_OPXOR:
        return isfloat ? K_GENERIC : K_XORI;
    case ZU_WEX_OPSAL:
        return isfloat ? K_GENERIC : K_SALI;
    case ZU_WEX_OPSAR:
        return isfloat ? K_GENERIC : K_SARI;
    default:
        return K_GENERIC;
    }
}

// Arithmetic whose source is of the other kind: only the four operations.
uint16_t mixedkind(int opcode, bool isfloat)
{
    switch (opcode) {
    case ZU_WEX_OPADD:
        return isfloat ? K_ADDFI : K_ADDIF;
    case ZU_WEX_OPSUB:
        return isfloat ? K_SUBFI : K_SUBIF;
    case ZU_WEX_OPMUL:
        return isfloat ? K_MULFI : K_MULIF;
    case ZU_WEX_OPDIV:
        return isfloat ? K_DIVFI : K_DIVIF;
    default:
        return K_GENERIC;
    }
}

// The position of a comparison among the six, or -1.
int relation(int opcode)
{
    return opcode >= ZU_WEX_OPIFEQU && opcode <= ZU_WEX_OPIFLOWEQU ? opcode - ZU_WEX_OPIFEQU : -1;
}

// Every instruction an opcode's step may stand for runs its keyword's own
// run function and has the operands that function reads.
bool runsas(const twexinstruction &ins, int opcode, int nboperand)
{
    if (ins.id != opcode || ins.nboperand < nboperand) return false;
    zu_twexexecfunction exec = ptr_twexcompiler[opcode].exec;
    return exec != nullptr && ins.exec == zu_addr32(reinterpret_cast<void *>(exec));
}

bool isarith(const twexinstruction &ins)
{
    return ins.id >= ZU_WEX_OPOR && ins.id <= ZU_WEX_OPSAR && ins.id != ZU_WEX_OPNEG && ins.id != ZU_WEX_OPABS &&
           ins.id != ZU_WEX_OPSQRT && ins.id != ZU_WEX_OPNOT && runsas(ins, ins.id, 2);
}

struct tdecoder {
    zu_twex *c;
    tform *f;

    twexinstruction &at(int i) { return c->instruction[i]; }
    bool inclass(int i) { return i >= 0 && i < c->nbinstruction; }

    // A jump target taken from an operand's int form, when it is an
    // immediate inside the class.
    const tstep *targetof(const twexoperand &op)
    {
        if (ismemory(op) || variableof(op) != nullptr) return nullptr;
        return inclass(op.intvalue) ? &f->step[op.intvalue] : nullptr;
    }

    // "op a,b" as a step writing a (and d), reading a and b.
    bool arith(tstep &s, int i)
    {
        twexinstruction &ins = at(i);
        if (!isarith(ins)) return false;
        bool isfloat;
        uint32_t *a = written(ins.operand[0], isfloat);
        if (a == nullptr) return false;
        tdecode d{&s};
        uint32_t *b;
        bool convert;
        int kind = isfloat ? ZU_WEX_FLOAT : variableof(ins.operand[0])->type;
        if (!d.read(ins.operand[1], kind, b, convert)) return false;
        uint16_t k = convert ? mixedkind(ins.id, isfloat) : arithkind(ins.id, isfloat);
        if (k == K_GENERIC) return false;
        s.kind = k;
        s.count = 1;
        s.a = a;
        s.b = b;
        s.c = s.d = a;
        return true;
    }

    // "mov t,y / op t,b [/ mov x,t]" with every word of one kind.
    bool movop(tstep &s, int i)
    {
        if (!inclass(i + 2)) return false;
        twexinstruction &mov = at(i), &op = at(i + 1);
        if (!runsas(mov, ZU_WEX_OPMOV, 2) || !isarith(op) || !same(mov.operand[0], op.operand[0])) return false;
        bool isfloat;
        uint32_t *t = written(mov.operand[0], isfloat);
        if (t == nullptr) return false;
        int kind = isfloat ? ZU_WEX_FLOAT : variableof(mov.operand[0])->type;
        uint16_t k = arithkind(op.id, isfloat);
        tdecode d{&s};
        uint32_t *y, *b;
        if (k == K_GENERIC || !d.direct(mov.operand[1], kind, y) || !d.direct(op.operand[1], kind, b)) return false;
        // The temporary read by the operation holds y by then.
        if (same(op.operand[1], mov.operand[0])) b = y;
        s.kind = k;
        s.count = 2;
        s.a = y;
        s.b = b;
        s.c = s.d = t;
        if (!inclass(i + 3)) return true;
        twexinstruction &store = at(i + 2);
        bool xfloat;
        uint32_t *x;
        if (runsas(store, ZU_WEX_OPMOV, 2) && same(store.operand[1], mov.operand[0]) &&
            (x = written(store.operand[0], xfloat)) != nullptr && xfloat == isfloat) {
            s.count = 3;
            s.d = x;
        }
        return true;
    }

    // "op t,b / mov x,t".
    bool opmov(tstep &s, int i)
    {
        if (!inclass(i + 2) || !arith(s, i)) return false;
        twexinstruction &op = at(i), &store = at(i + 1);
        bool isfloat = false, xfloat = false;
        written(op.operand[0], isfloat);
        uint32_t *x;
        if (s.kind > K_DIVF || !runsas(store, ZU_WEX_OPMOV, 2) || !same(store.operand[1], op.operand[0]) ||
            (x = written(store.operand[0], xfloat)) == nullptr || xfloat != isfloat)
            return false;
        s.count = 2;
        s.d = x;
        return true;
    }

    // "add a,b / ifcc a,z,L" and the same with sub.
    bool opcompare(tstep &s, int i)
    {
        if (!inclass(i + 2)) return false;
        twexinstruction &op = at(i), &test = at(i + 1);
        if (op.id != ZU_WEX_OPADD && op.id != ZU_WEX_OPSUB) return false;
        int r = relation(test.id);
        if (r < 0 || !runsas(test, test.id, 3) || !same(test.operand[0], op.operand[0]) || !arith(s, i)) return false;
        if (s.kind != K_ADDI && s.kind != K_SUBI && s.kind != K_ADDF && s.kind != K_SUBF) return false;
        bool isfloat = s.kind == K_ADDF || s.kind == K_SUBF;
        int kind = isfloat ? ZU_WEX_FLOAT : variableof(op.operand[0])->type;
        tdecode d{&s, 1};
        uint32_t *z;
        const tstep *to = targetof(test.operand[2]);
        if (to == nullptr || !d.direct(test.operand[1], kind, z)) return false;
        uint16_t first =
            isfloat ? (op.id == ZU_WEX_OPADD ? K_ADDEQF : K_SUBEQF) : (op.id == ZU_WEX_OPADD ? K_ADDEQI : K_SUBEQI);
        s.kind = (uint16_t)(first + r);
        s.count = 2;
        s.c = z;
        s.target = to;
        return true;
    }

    // The data-stack entry an operand makes: its type and word.
    bool pushed(tdecode &d, const twexoperand &op, uint32_t *&word, int32_t &type)
    {
        if (ismemory(op)) return false;
        twexvariable *v = variableof(op);
        if (v != nullptr) {
            if ((uint32_t)v->type <= (uint32_t)ZU_WEX_LONG) {
                word = &v->value;
                type = v->type;
            } else {
                // The entry stays as made: int 0.
                word = d.constant(0);
                type = ZU_WEX_INT;
            }
            return true;
        }
        type = zu_wex_immediatetype(op.index);
        bool convert;
        return d.read(op, type, word, convert);
    }

    // A register set named by an immediate; its $d word.
    uint32_t *registerset(const twexoperand &op)
    {
        if (ismemory(op) || variableof(op) != nullptr) return nullptr;
        uint32_t n = (uint32_t)op.intvalue;
        if (n > 127 || (int)ZU_WEX_REGISTERA(n) >= ptr_twexcontainer.nbvariable) return nullptr;
        return &ptr_twexcontainer.variable[ZU_WEX_REGISTERD(n)].value;
    }

    bool single(tstep &s, int i)
    {
        twexinstruction &ins = at(i);
        if (ins.id < 0 || ins.id >= ZU_WEX_NBOPCODE || !runsas(ins, ins.id, 0)) return false;
        tdecode d{&s};
        bool isfloat, convert;
        uint32_t *a, *b;
        s.count = 1;
        // Steps that go on to the next instruction need it in the class.
        bool next = inclass(i + 1);
        switch (ins.id) {
        case ZU_WEX_OPNOP:
            s.kind = K_NOP;
            return next;
        case ZU_WEX_OPGOTO:
            if (ins.nboperand < 1 || (s.target = targetof(ins.operand[0])) == nullptr) return false;
            s.kind = K_GOTO;
            return true;
        case ZU_WEX_OPMOV: {
            if (!next || ins.nboperand < 2 || (a = written(ins.operand[0], isfloat)) == nullptr) return false;
            int kind = isfloat ? ZU_WEX_FLOAT : variableof(ins.operand[0])->type;
            if (!d.read(ins.operand[1], kind, b, convert)) return false;
            s.kind = !convert ? K_MOVW : isfloat ? K_MOVFI : K_MOVIF;
            s.a = a;
            s.b = b;
            return true;
        }
        case ZU_WEX_OPNEG:
        case ZU_WEX_OPNOT:
            if (!next || ins.nboperand < 1 || (a = written(ins.operand[0], isfloat)) == nullptr) return false;
            if (ins.id == ZU_WEX_OPNOT && isfloat) return false;
            s.kind = ins.id == ZU_WEX_OPNOT ? K_NOTI : isfloat ? K_NEGF : K_NEGI;
            s.a = a;
            return true;
        case ZU_WEX_OPPUSH:
            if (!next || ins.nboperand < 1 || !pushed(d, ins.operand[0], s.a, s.n)) return false;
            s.kind = K_PUSH;
            return true;
        case ZU_WEX_OPPUT:
            if (!next || ins.nboperand < 2 || !d.direct(ins.operand[1], ZU_WEX_INT, s.b)) return false;
            if (variableof(ins.operand[0]) != nullptr && written(ins.operand[0], isfloat) == nullptr) return false;
            if (!pushed(d, ins.operand[0], s.a, s.n)) return false;
            s.kind = K_PUT;
            return true;
        case ZU_WEX_OPPOP:
        case ZU_WEX_OPGET: {
            bool get = ins.id == ZU_WEX_OPGET;
            if (!next || ins.nboperand < (get ? 2 : 1) || ismemory(ins.operand[0])) return false;
            if (get && !d.direct(ins.operand[1], ZU_WEX_INT, s.b)) return false;
            a = written(ins.operand[0], isfloat);
            // An immediate or a variable of no value kind takes nothing.
            bool none = a == nullptr && (variableof(ins.operand[0]) == nullptr ||
                                         (uint32_t)variableof(ins.operand[0])->type > (uint32_t)ZU_WEX_LONG);
            if (a == nullptr && !none) return false;
            s.a = a;
            s.kind = get ? (none      ? K_GETDROP
                            : isfloat ? K_GETF
                                      : K_GETI)
                         : (none      ? K_POPDROP
                            : isfloat ? K_POPF
                                      : K_POPI);
            return true;
        }
        case ZU_WEX_OPSETREG: {
            if (!next || ins.nboperand < 2 || (s.a = registerset(ins.operand[0])) == nullptr) return false;
            const twexoperand &v = ins.operand[1];
            if (ismemory(v)) return false;
            twexvariable *var = variableof(v);
            if (var != nullptr && (uint32_t)var->type <= (uint32_t)ZU_WEX_LONG) {
                s.kind = var->type == ZU_WEX_FLOAT ? K_SETREGF : K_SETREGI;
                s.b = &var->value;
            } else {
                bool other = var != nullptr;
                s.kind = K_SETREGIMM;
                s.slot[0] = other ? 0 : (uint32_t)v.intvalue;
                s.slot[1] = other ? 0 : floattoword(v.floatvalue);
                s.slot[2] = other ? 0 : v.pointer;
            }
            return true;
        }
        case ZU_WEX_OPPUSHREG:
        case ZU_WEX_OPPOPREG:
            if (!next || ins.nboperand < 1 || (s.a = registerset(ins.operand[0])) == nullptr) return false;
            s.kind = ins.id == ZU_WEX_OPPUSHREG ? K_PUSHREG : K_POPREG;
            return true;
        case ZU_WEX_OPCALLFUNCTION: {
            if (ins.nboperand < 1 || !inclass(i + 1) || (s.target = targetof(ins.operand[0])) == nullptr) return false;
            int k = ins.nboperand - 1;
            if (f->nbargument + k > f->sizeargument) return false;
            targument *args = f->argument + f->nbargument;
            for (int j = 0; j < k; j++) {
                tdecode one{&s};
                uint32_t *word;
                int32_t type;
                if (!pushed(one, ins.operand[1 + j], word, type)) return false;
                // An immediate's form moves into the argument's own slot.
                if (word >= s.slot && word < s.slot + 4) {
                    args[j].slot = *word;
                    word = &args[j].slot;
                }
                args[j].word = word;
                args[j].type = type;
            }
            f->nbargument += k;
            s.kind = K_CALL;
            s.a = reinterpret_cast<uint32_t *>(args);
            s.n = k;
            s.slot[0] = (uint32_t)(i + 1);
            return true;
        }
        case ZU_WEX_OPRET:
            s.kind = K_RET;
            return true;
        case ZU_WEX_OPRETURN: {
            if (ins.nboperand < 1 || ismemory(ins.operand[0])) return false;
            const twexoperand &v = ins.operand[0];
            twexvariable *var = variableof(v);
            int type = var == nullptr              ? zu_wex_immediatetype(v.index)
                       : (uint32_t)var->type <= 2u ? var->type
                                                   : ZU_WEX_LONG;
            if (!d.direct(v, type, s.a)) return false;
            s.kind = type == ZU_WEX_FLOAT ? K_RETURNF : K_RETURNI;
            return true;
        }
        default:
            break;
        }
        if (ins.id >= ZU_WEX_OPIFEQU && ins.id <= ZU_WEX_OPIFLOWEQU) {
            if (!next || ins.nboperand < 3 || (a = written(ins.operand[0], isfloat)) == nullptr) return false;
            int kind = isfloat ? ZU_WEX_FLOAT : variableof(ins.operand[0])->type;
            if (!d.direct(ins.operand[1], kind, b) || (s.target = targetof(ins.operand[2])) == nullptr) return false;
            s.kind = (uint16_t)((isfloat ? K_EQF : K_EQI) + relation(ins.id));
            s.a = a;
            s.b = b;
            return true;
        }
        if (ins.id >= 0x30 && ins.id <= 0x47) return memory(s, ins, next);
        return false;
    }

    // Peeks and pokes of 8, 16 and 32-bit words and of floats.
    bool memory(tstep &s, twexinstruction &ins, bool next)
    {
        static const int8_t peekkind[14] = {0, 1, 2, 3, -1, -1, -1, -1, -3, 99, -1, -3, -2, -1};
        static const int8_t pokekind[10] = {4, 5, -1, -2, -3, 99, -1, -3, -2, -2};
        tdecode d{&s};
        bool peek = ins.id < 0x3e;
        int k = peek ? peekkind[ins.id - 0x30] : pokekind[ins.id - 0x3e];
        if (!next || k == 99 || ins.nboperand < (peek ? 2 : 3)) return false;
        // Bases are read as void (a long for peeklong), offsets as int.
        if (!d.direct(ins.operand[0], ZU_WEX_LONG, s.a) || !d.direct(ins.operand[1], ZU_WEX_INT, s.b)) return false;
        if (peek) {
            s.kind = k >= 0 ? K_PEEKN : k == -3 ? K_PEEKF : K_PEEKW;
            s.n = k;
            return true;
        }
        // The value by the poke's own kind: -1 int, -2 long or void, -3
        // float; 4 and 5 the low byte and the low 16 bits of the int form.
        int kind = k == -3 ? ZU_WEX_FLOAT : k == -2 ? ZU_WEX_LONG : ZU_WEX_INT;
        if (!d.direct(ins.operand[2], kind, s.c)) return false;
        s.kind = k >= 0 ? K_POKEN : k == -3 ? K_POKEF : K_POKEW;
        s.n = k;
        return true;
    }

    // An instruction's word moved into a slot of another step when it lies
    // in a slot of the step it was decoded into.
    static uint32_t *rehome(uint32_t *word, tstep &from, tstep &to, int k)
    {
        if (word < from.slot || word >= from.slot + 4) return word;
        to.slot[k] = *word;
        return &to.slot[k];
    }

    // Pushes, pops and gets in a row, and a ret after them: checked for
    // room and depth once, run as one step.
    bool stackrun(tstep &s, int i)
    {
        int ops = 0, depth = 0, need = 0, room = 0;
        tstackop *run = f->stackop + f->nbstackop;
        while (ops < nbstackrunmax && inclass(i + ops + 1)) {
            twexinstruction &ins = at(i + ops);
            if (ins.id != ZU_WEX_OPPUSH && ins.id != ZU_WEX_OPPOP && ins.id != ZU_WEX_OPGET) break;
            // A get's index is an immediate, so that no instruction of the
            // run can change it.
            if (ins.id == ZU_WEX_OPGET &&
                (ins.nboperand < 2 || ismemory(ins.operand[1]) || variableof(ins.operand[1]) != nullptr))
                break;
            if (f->nbstackop + ops >= f->sizestackop) break;
            tstep one{};
            if (!single(one, i + ops)) break;
            tstackop &o = run[ops];
            o = tstackop{};
            o.kind = (int16_t)one.kind;
            o.word = one.a;
            if (o.word != nullptr && o.word >= one.slot && o.word < one.slot + 4) {
                o.slot = *o.word;
                o.word = &o.slot;
            }
            // A pop of nothing stores into the run's own slot, so that a run
            // of pops stores every entry alike.
            if (one.kind == K_POPDROP) o.word = &o.slot;
            switch (one.kind) {
            case K_PUSH:
                o.type = (int16_t)one.n;
                depth++;
                if (depth > room) room = depth;
                break;
            case K_POPI:
            case K_POPF:
            case K_POPDROP:
                if (1 - depth > need) need = 1 - depth;
                depth--;
                break;
            default:
                o.index = (int32_t)*one.b;
                if (o.index < 0) return false;
                if (o.index + 1 - depth > need) need = o.index + 1 - depth;
                break;
            }
            ops++;
        }
        bool ret = ops > 0 && inclass(i + ops) && runsas(at(i + ops), ZU_WEX_OPRET, 0);
        if (ops < 2 && !(ops == 1 && ret)) return false;
        f->nbstackop += ops;
        bool pushes = true, pops = true;
        for (int k = 0; k < ops; k++) {
            pushes = pushes && run[k].kind == K_PUSH;
            pops = pops && (run[k].kind == K_POPI || run[k].kind == K_POPF || run[k].kind == K_POPDROP);
        }
        // A function's entry: the saves of its registers, the reads of its
        // arguments, the saves of its locals' registers.
        int saves = 0, gets = 0;
        while (saves < ops && run[saves].kind == K_PUSH)
            saves++;
        while (saves + gets < ops && (run[saves + gets].kind == K_GETI || run[saves + gets].kind == K_GETF))
            gets++;
        int locals = 0;
        while (saves + gets + locals < ops && run[saves + gets + locals].kind == K_PUSH)
            locals++;
        bool enter = !ret && gets > 0 && saves + gets + locals == ops;
        s.kind = pushes ? K_PUSHRUN : pops ? K_POPRUN : enter ? K_ENTER : K_STACKRUN;
        s.slot[2] = (uint32_t)saves;
        s.slot[3] = (uint32_t)gets;
        // Whether every entry it takes is stored into an int or long word.
        s.spare = 1;
        for (int k = 0; k < ops; k++)
            if (run[k].kind == K_POPF || run[k].kind == K_GETF) s.spare = 0;
        s.count = (uint16_t)ops;
        s.ret = ret;
        s.n = ops;
        s.a = reinterpret_cast<uint32_t *>(run);
        s.slot[0] = (uint32_t)need;
        s.slot[1] = (uint32_t)room;
        return true;
    }

    // "pushreg n / callfunction L,..." as one step.
    bool callreg(tstep &s, int i)
    {
        if (!inclass(i + 2) || at(i).id != ZU_WEX_OPPUSHREG || at(i + 1).id != ZU_WEX_OPCALLFUNCTION) return false;
        tstep save{}, call{};
        if (!single(save, i) || save.kind != K_PUSHREG || !single(call, i + 1) || call.kind != K_CALL) return false;
        s.kind = K_CALLREG;
        s.count = 2;
        s.a = save.a;
        s.b = call.a;
        s.n = call.n;
        s.target = call.target;
        s.slot[0] = call.slot[0];
        return true;
    }

    // "popreg n / mov x,y" as one step.
    bool popregmov(tstep &s, int i)
    {
        if (!inclass(i + 2) || at(i).id != ZU_WEX_OPPOPREG || at(i + 1).id != ZU_WEX_OPMOV) return false;
        tstep restore{}, mov{};
        if (!single(restore, i) || restore.kind != K_POPREG || !single(mov, i + 1)) return false;
        if (mov.kind != K_MOVW && mov.kind != K_MOVIF && mov.kind != K_MOVFI) return false;
        s.kind = K_POPREGMOV;
        s.count = 2;
        s.a = restore.a;
        s.c = mov.a;
        s.d = rehome(mov.b, mov, s, 0);
        s.n = mov.kind == K_MOVW ? 0 : mov.kind == K_MOVIF ? 1 : 2;
        return true;
    }

    // "peek p,o / mov x,y" for a peek of a word, and two word moves in a
    // row, each as one step.
    bool pair(tstep &s, int i)
    {
        if (!inclass(i + 2) || at(i + 1).id != ZU_WEX_OPMOV) return false;
        if (at(i).id != ZU_WEX_OPMOV && !(at(i).id >= 0x30 && at(i).id <= 0x3d)) return false;
        tstep first{}, mov{};
        if (!single(first, i) || !single(mov, i + 1)) return false;
        if (first.kind == K_MOVW && mov.kind == K_MOVW) {
            s.kind = K_MOVMOV;
            s.a = first.a;
            s.b = rehome(first.b, first, s, 0);
            s.c = mov.a;
            s.d = rehome(mov.b, mov, s, 1);
        } else if (first.kind == K_PEEKW && (mov.kind == K_MOVW || mov.kind == K_MOVIF || mov.kind == K_MOVFI)) {
            s.kind = K_PEEKWMOV;
            s.a = rehome(first.a, first, s, 0);
            s.b = rehome(first.b, first, s, 1);
            s.c = mov.a;
            s.d = rehome(mov.b, mov, s, 2);
            s.n = mov.kind == K_MOVW ? 0 : mov.kind == K_MOVIF ? 1 : 2;
        } else {
            return false;
        }
        s.count = 2;
        return true;
    }

    void decode(int i)
    {
        tstep &s = f->step[i];
        s = tstep{};
        if (movop(s, i) || opmov((s = tstep{}), i) || opcompare((s = tstep{}), i) || arith((s = tstep{}), i) ||
            stackrun((s = tstep{}), i) || callreg((s = tstep{}), i) || popregmov((s = tstep{}), i) ||
            pair((s = tstep{}), i)) {
            if (inclass(i + s.count)) return;
        }
        s = tstep{};
        if (single(s, i)) return;
        s = tstep{};
        s.kind = K_GENERIC;
        s.count = 1;
    }

    static bool jumps(const tstep &s) { return s.kind == K_GOTO || (s.kind >= K_EQI && s.kind <= K_SUBLEF); }

    // Where each step goes on, gotos skipped, once every step is decoded.
    void link()
    {
        const int hops = 8;
        for (int i = 0; i < c->nbinstruction; i++) {
            tstep &s = f->step[i];
            s.nextcount = s.count;
            s.next = inclass(i + s.count) ? &f->step[i + s.count] : nullptr;
        }
        for (int i = 0; i < c->nbinstruction; i++) {
            tstep &s = f->step[i];
            if (jumps(s) && s.target != nullptr)
                for (int k = 0; k < hops && s.target->kind == K_GOTO && s.count + s.target->count < 0xFFFF; k++) {
                    s.count = (uint16_t)(s.count + s.target->count);
                    s.target = s.target->target;
                }
            // A call whose label starts with a function's entry runs it at once.
            if (s.kind == K_CALL && s.target->kind == K_ENTER) s.kind = K_CALLENTER;
            if (s.kind == K_CALLREG && s.target->kind == K_ENTER) s.kind = K_CALLREGENTER;
            if (s.kind == K_GOTO || s.kind == K_GENERIC || s.ret || s.next == nullptr) continue;
            for (int k = 0; k < hops && s.next->kind == K_GOTO && s.nextcount + s.next->count < 0xFFFF; k++) {
                s.nextcount = (uint16_t)(s.nextcount + s.next->count);
                s.next = s.next->target;
            }
        }
    }
};

void freeform(tform *f)
{
    free(f->block);
    free(f);
}

int findform(const zu_twex *c)
{
    for (int i = 0; i < nbform; i++)
        if (forms[i]->wexclass == c) return i;
    return -1;
}

// The class's steps as decoded now; null when it cannot have any.
tform *formof(zu_twex *c)
{
    if (c == nullptr || c->nbinstruction <= 0 || ptr_twexcontainer.nbvariable < 3) return nullptr;
    int i = findform(c);
    tform *f = i >= 0 ? forms[i] : nullptr;
    twexcontainer &w = ptr_twexcontainer;
    if (f != nullptr && f->generation == generation && f->variable == w.variable.get() && f->nbvariable == w.nbvariable)
        return f;
    // A call's arguments are decoded for its own step and for a step of
    // the register save before it; a stack instruction for the runs of up
    // to nbstackrunmax instructions that hold it.
    int nbargument = 0, nbstackop = 0;
    for (int k = 0; k < c->nbinstruction; k++) {
        const twexinstruction &ins = c->instruction[k];
        if (ins.id == ZU_WEX_OPCALLFUNCTION && ins.nboperand > 1) nbargument += 2 * (ins.nboperand - 1);
        if (ins.id == ZU_WEX_OPPUSH || ins.id == ZU_WEX_OPPOP || ins.id == ZU_WEX_OPGET) nbstackop += nbstackrunmax;
    }
    if (f == nullptr) {
        tform **grown = static_cast<tform **>(realloc(forms, (size_t)(nbform + 1) * sizeof(tform *)));
        f = static_cast<tform *>(calloc(1, sizeof(tform)));
        if (grown == nullptr || f == nullptr) {
            free(f);
            if (grown != nullptr) forms = grown;
            return nullptr;
        }
        forms = grown;
        forms[nbform++] = f;
        f->wexclass = c;
    }
    if (f->block == nullptr || f->nbinstruction != c->nbinstruction || f->sizeargument != nbargument ||
        f->sizestackop != nbstackop) {
        free(f->block);
        // Steps start on a cache line of their own.
        size_t size = 64 + (size_t)c->nbinstruction * sizeof(tstep) + (size_t)nbargument * sizeof(targument) +
                      (size_t)nbstackop * sizeof(tstackop);
        f->block = malloc(size);
        if (f->block == nullptr) {
            f->generation = 0;
            f->nbinstruction = 0;
            return nullptr;
        }
        uintptr_t p = (reinterpret_cast<uintptr_t>(f->block) + 63) & ~(uintptr_t)63;
        f->step = reinterpret_cast<tstep *>(p);
        f->argument = reinterpret_cast<targument *>(f->step + c->nbinstruction);
        f->stackop = reinterpret_cast<tstackop *>(f->argument + nbargument);
    }
    f->nbinstruction = c->nbinstruction;
    f->sizeargument = nbargument;
    f->sizestackop = nbstackop;
    f->nbstackop = 0;
    f->instruction = c->instruction.get();
    f->variable = w.variable.get();
    f->nbvariable = w.nbvariable;
    f->nbargument = 0;
    tdecoder d{c, f};
    for (int k = 0; k < c->nbinstruction; k++)
        d.decode(k);
    d.link();
    f->handled = false;
    f->generation = generation;
    return f;
}

// The general loop, for what has no steps outside debug mode; a run in
// debug mode goes on in the traced loop instead.
int generalloop(int traced)
{
    if (traced) return 2;
    twexcontainer &w = ptr_twexcontainer;
    for (;;) {
        if (zu_driver_isquitasked()) [[unlikely]] {
            zu_driver_answerquit();
            return 0;
        }
        w.nbexecutedinstruction++;
        if (zu_wex_execstep() != 0) return 0;
    }
}

inline int32_t wrapadd(int32_t x, int32_t y) { return (int32_t)((uint32_t)x + (uint32_t)y); }
inline int32_t wrapsub(int32_t x, int32_t y) { return (int32_t)((uint32_t)x - (uint32_t)y); }
inline int32_t wrapmul(int32_t x, int32_t y) { return (int32_t)((uint32_t)x * (uint32_t)y); }
inline int32_t shiftleft(int32_t x, int32_t y)
{
    uint32_t s = (uint32_t)y & 255u;
    return s >= 32 ? 0 : (int32_t)((uint32_t)x << s);
}
inline int32_t shiftright(int32_t x, int32_t y)
{
    uint32_t s = (uint32_t)y & 255u;
    return s >= 32 ? (x < 0 ? -1 : 0) : x >> s;
}
inline float floatdiv(float x, float y) { return y == 0.0f ? 0.0f : x / y; }

// $d0, $f0 and $a0 lead the variable table.
inline void setr0int(twexvariable *r, int32_t v)
{
    r[0].value = r[2].value = (uint32_t)v;
    r[1].value = floattoword((float)v);
}

inline void setr0float(twexvariable *r, float v)
{
    r[1].value = floattoword(v);
    r[0].value = r[2].value = (uint32_t)zu_ftoi(v);
}

// A data-stack entry stored into a word of a kind, as the general forms
// store it: the word as it stands between entries and words of the same
// kind, converted between int and float, nothing from an entry of no kind.
inline void storeentry(const twexvariable &e, uint32_t *word, bool isfloat)
{
    static_assert(ZU_WEX_INT == 0 && ZU_WEX_FLOAT == 1 && ZU_WEX_LONG == 2, "int and long differ in one bit");
    uint32_t type = (uint32_t)e.type;
    if ((type & ~2u) == 0) [[likely]]
        *word = isfloat ? floattoword((float)(int32_t)e.value) : e.value;
    else if (type == ZU_WEX_FLOAT)
        *word = isfloat ? e.value : (uint32_t)zu_ftoi(wordtofloat(e.value));
}

// The register set (int, float and long register 0, each three words
// apart) as three data-stack entries, and back.
inline void pushregisters(twexvariable *e, const uint32_t *r)
{
    e[0].type = ZU_WEX_INT;
    e[0].value = r[0];
    e[1].type = ZU_WEX_FLOAT;
    e[1].value = r[3];
    e[2].type = ZU_WEX_LONG;
    e[2].value = r[6];
}

inline void popregisters(const twexvariable *e, uint32_t *r)
{
    storeentry(e[2], r + 6, false);
    storeentry(e[1], r + 3, true);
    storeentry(e[0], r, false);
}

inline uint8_t *cell(const tstep *s)
{
    uint32_t base = *s->a;
    return base == 0 ? nullptr : zu_ptr<uint8_t>(base) + (int32_t)*s->b;
}

} // namespace

void zu_wex_fastforget(void)
{
    if (++generation == 0) generation = 1;
}

void zu_wex_fastreset(void)
{
    for (int i = 0; i < nbform; i++)
        freeform(forms[i]);
    free(forms);
    forms = nullptr;
    nbform = 0;
    zu_wex_fastforget();
}

void zu_wex_fastfree(zu_twex *wexclass)
{
    int i = findform(wexclass);
    if (i < 0) return;
    freeform(forms[i]);
    forms[i] = forms[--nbform];
    if (nbform == 0) {
        free(forms);
        forms = nullptr;
    }
    zu_wex_fastforget();
}

namespace {

// The loop. Its position is a step of the running class; the thread's
// address and instruction are brought up to date before anything else
// may look at them (a run function, an error, the end of the run), and the
// executed-instruction counter likewise.
int fastloop(int traced)
{
    twexcontainer &w = ptr_twexcontainer;
    twexthread &t = ptr_twexthread;
    uint32_t executed = 0;
    static const void *const table[] = {
#define ZU_WEX_STEPLABEL(name) &&step_##name,
        ZU_WEX_STEPS(ZU_WEX_STEPLABEL)
#undef ZU_WEX_STEPLABEL
    };
    // Each step holds where its kind runs, once its form is decoded.
#define HANDLE()                                                                                                       \
    do {                                                                                                               \
        if (!f->handled) {                                                                                             \
            for (int k = 0; k < f->nbinstruction; k++)                                                                 \
                f->step[k].handler = table[f->step[k].kind];                                                           \
            f->handled = true;                                                                                         \
        }                                                                                                              \
    } while (0)
    tform *f = formof(t.current);
    if (f == nullptr) return generalloop(traced);
    HANDLE();
    uint32_t gen = generation;
    const tstep *base = f->step;
    const tstep *s = base + t.address;
    // The two stacks as the steps keep them: in the container's fields only
    // while something else may look at them.
    twexvariable *sd;
    int32_t sdn, sds, *cs, csn, css;
#define LOADSTACKS()                                                                                                   \
    do {                                                                                                               \
        sd = w.stackdata.get();                                                                                        \
        sdn = w.nbstackdata;                                                                                           \
        sds = w.sizestackdata;                                                                                         \
        cs = w.stack.get();                                                                                            \
        csn = w.nbstack;                                                                                               \
        css = w.sizestack;                                                                                             \
    } while (0)
#define SAVESTACKS()                                                                                                   \
    do {                                                                                                               \
        w.nbstackdata = sdn;                                                                                           \
        w.nbstack = csn;                                                                                               \
    } while (0)
    LOADSTACKS();

#define DISPATCH() goto * s->handler
    // A jump back (a goto skipped on the way on may be one) or a call first
    // answers a quit asked for meanwhile.
#define MOVETO(countfield, stepfield)                                                                                  \
    do {                                                                                                               \
        executed += s->countfield;                                                                                     \
        const tstep *to = s->stepfield;                                                                                \
        if (to <= s && zu_driver_isquitasked()) [[unlikely]] {                                                         \
            s = to;                                                                                                    \
            goto quit;                                                                                                 \
        }                                                                                                              \
        s = to;                                                                                                        \
        DISPATCH();                                                                                                    \
    } while (0)
#define NEXT() MOVETO(nextcount, next)
#define JUMP() MOVETO(count, target)
#define ARITHI(name, expression)                                                                                       \
    step_##name:                                                                                                       \
    {                                                                                                                  \
        int32_t x = (int32_t)*s->a, y = (int32_t)*s->b;                                                                \
        uint32_t r = (uint32_t)(expression);                                                                           \
        *s->c = r;                                                                                                     \
        *s->d = r;                                                                                                     \
        NEXT();                                                                                                        \
    }
#define ARITHF(name, expression)                                                                                       \
    step_##name:                                                                                                       \
    {                                                                                                                  \
        float x = wordtofloat(*s->a), y = wordtofloat(*s->b);                                                          \
        uint32_t r = floattoword(zu_wex_floatresult(expression, x, y));                                                \
        *s->c = r;                                                                                                     \
        *s->d = r;                                                                                                     \
        NEXT();                                                                                                        \
    }
#define ARITHIF(name, expression)                                                                                      \
    step_##name:                                                                                                       \
    {                                                                                                                  \
        int32_t x = (int32_t)*s->a, y = zu_ftoi(wordtofloat(*s->b));                                                   \
        *s->c = (uint32_t)(expression);                                                                                \
        NEXT();                                                                                                        \
    }
#define ARITHFI(name, expression)                                                                                      \
    step_##name:                                                                                                       \
    {                                                                                                                  \
        float x = wordtofloat(*s->a), y = (float)(int32_t)*s->b;                                                       \
        *s->c = floattoword(zu_wex_floatresult(expression, x, y));                                                     \
        NEXT();                                                                                                        \
    }
#define COMPAREI(name, op)                                                                                             \
    step_##name : if ((int32_t)*s->a op(int32_t) * s->b) JUMP();                                                       \
    NEXT();
#define COMPAREF(name, op)                                                                                             \
    step_##name : if (wordtofloat(*s->a) op wordtofloat(*s->b)) JUMP();                                                \
    NEXT();
#define STEPCOMPAREI(name, expression, op)                                                                             \
    step_##name:                                                                                                       \
    {                                                                                                                  \
        int32_t x = (int32_t)*s->a, y = (int32_t)*s->b;                                                                \
        int32_t r = expression;                                                                                        \
        *s->a = (uint32_t)r;                                                                                           \
        if (r op(int32_t) * s->c) JUMP();                                                                              \
        NEXT();                                                                                                        \
    }
#define STEPCOMPAREF(name, expression, op)                                                                             \
    step_##name:                                                                                                       \
    {                                                                                                                  \
        float x = wordtofloat(*s->a), y = wordtofloat(*s->b);                                                          \
        uint32_t r = floattoword(zu_wex_floatresult(expression, x, y));                                                \
        *s->a = r;                                                                                                     \
        if (wordtofloat(r) op wordtofloat(*s->c)) JUMP();                                                              \
        NEXT();                                                                                                        \
    }
#define STEPCOMPARE(op, expressioni, expressionf)                                                                      \
    STEPCOMPAREI(op##EQI, expressioni, ==)                                                                             \
    STEPCOMPAREI(op##NEI, expressioni, !=)                                                                             \
    STEPCOMPAREI(op##GTI, expressioni, >)                                                                              \
    STEPCOMPAREI(op##GEI, expressioni, >=)                                                                             \
    STEPCOMPAREI(op##LTI, expressioni, <)                                                                              \
    STEPCOMPAREI(op##LEI, expressioni, <=)                                                                             \
    STEPCOMPAREF(op##EQF, expressionf, ==)                                                                             \
    STEPCOMPAREF(op##NEF, expressionf, !=)                                                                             \
    STEPCOMPAREF(op##GTF, expressionf, >)                                                                              \
    STEPCOMPAREF(op##GEF, expressionf, >=)                                                                             \
    STEPCOMPAREF(op##LTF, expressionf, <)                                                                              \
    STEPCOMPAREF(op##LEF, expressionf, <=)

    DISPATCH();

step_GENERIC:
    // The instruction's own run function, from the thread's position.
    w.nbexecutedinstruction = (int32_t)((uint32_t)w.nbexecutedinstruction + executed + 1);
    executed = 0;
    t.address = (int32_t)(s - base);
    t.instruction = &t.current->instruction[t.address];
    SAVESTACKS();
    if (zu_wex_execstep() != 0) return 0;
    if (traced && w.tracemode != 0) [[unlikely]]
        return 1;
    LOADSTACKS();
    if (gen != generation || t.current != f->wexclass || w.variable.get() != f->variable) goto changed;
    s = base + t.address;
    DISPATCH();

changed:
    // Something the steps were decoded from changed, or the run function
    // left for another class: decode again where the thread stands.
    f = formof(t.current);
    if (f == nullptr) return generalloop(traced);
    HANDLE();
    gen = generation;
    base = f->step;
    s = base + t.address;
    DISPATCH();

quit:
    // The quit is answered as the input pump answers it; when it cannot be
    // (its handler is running already), the run ends.
    w.nbexecutedinstruction = (int32_t)((uint32_t)w.nbexecutedinstruction + executed);
    t.address = (int32_t)(s - base);
    t.instruction = &t.current->instruction[t.address];
    SAVESTACKS();
    zu_driver_answerquit();
    return 0;

step_NOP:
    NEXT();

step_GOTO:
    JUMP();

step_MOVW:
    *s->a = *s->b;
    NEXT();

step_MOVIF:
    *s->a = (uint32_t)zu_ftoi(wordtofloat(*s->b));
    NEXT();

step_MOVFI:
    *s->a = floattoword((float)(int32_t)*s->b);
    NEXT();

    ARITHI(ADDI, wrapadd(x, y))
    ARITHI(SUBI, wrapsub(x, y))
    ARITHI(MULI, wrapmul(x, y))
    ARITHI(DIVI, zu_idiv(x, y))
    ARITHI(MODI, zu_imod(x, y))
    ARITHI(ANDI, x & y)
    ARITHI(ORI, x | y)
    ARITHI(XORI, x ^ y)
    ARITHI(SALI, shiftleft(x, y))
    ARITHI(SARI, shiftright(x, y))
    ARITHF(ADDF, x + y)
    ARITHF(SUBF, x - y)
    ARITHF(MULF, x * y)
    ARITHF(DIVF, floatdiv(x, y))
    ARITHIF(ADDIF, wrapadd(x, y))
    ARITHIF(SUBIF, wrapsub(x, y))
    ARITHIF(MULIF, wrapmul(x, y))
    ARITHIF(DIVIF, zu_idiv(x, y))
    ARITHFI(ADDFI, x + y)
    ARITHFI(SUBFI, x - y)
    ARITHFI(MULFI, x * y)
    ARITHFI(DIVFI, floatdiv(x, y))

step_NEGI:
    *s->a = 0u - *s->a;
    NEXT();

step_NEGF:
    *s->a = floattoword(-wordtofloat(*s->a));
    NEXT();

step_NOTI:
    *s->a = ~*s->a;
    NEXT();

    COMPAREI(EQI, ==)
    COMPAREI(NEI, !=)
    COMPAREI(GTI, >)
    COMPAREI(GEI, >=)
    COMPAREI(LTI, <)
    COMPAREI(LEI, <=)
    COMPAREF(EQF, ==)
    COMPAREF(NEF, !=)
    COMPAREF(GTF, >)
    COMPAREF(GEF, >=)
    COMPAREF(LTF, <)
    COMPAREF(LEF, <=)
    STEPCOMPARE(ADD, wrapadd(x, y), x + y)
    STEPCOMPARE(SUB, wrapsub(x, y), x - y)

step_PUSH:
    if (sdn >= sds) goto step_GENERIC;
    {
        twexvariable &e = sd[sdn++];
        e.type = s->n;
        e.value = *s->a;
    }
    NEXT();

step_PUT:
    if ((uint32_t)*s->b >= (uint32_t)sdn) goto step_GENERIC;
    {
        twexvariable &e = sd[sdn - 1 - (int32_t)*s->b];
        e.type = s->n;
        e.value = *s->a;
    }
    NEXT();

step_POPI:
    if (sdn <= 0) goto step_GENERIC;
    storeentry(sd[--sdn], s->a, false);
    NEXT();

step_POPF:
    if (sdn <= 0) goto step_GENERIC;
    storeentry(sd[--sdn], s->a, true);
    NEXT();

step_POPDROP:
    if (sdn <= 0) goto step_GENERIC;
    sdn--;
    NEXT();

step_GETI:
    if ((uint32_t)*s->b >= (uint32_t)sdn) goto step_GENERIC;
    storeentry(sd[sdn - 1 - (int32_t)*s->b], s->a, false);
    NEXT();

step_GETF:
    if ((uint32_t)*s->b >= (uint32_t)sdn) goto step_GENERIC;
    storeentry(sd[sdn - 1 - (int32_t)*s->b], s->a, true);
    NEXT();

step_GETDROP:
    if ((uint32_t)*s->b >= (uint32_t)sdn) goto step_GENERIC;
    NEXT();

step_SETREGI : {
    uint32_t v = *s->b;
    s->a[0] = v;
    s->a[3] = floattoword((float)(int32_t)v);
    s->a[6] = v;
}
    NEXT();

step_SETREGF : {
    uint32_t v = *s->b, i = (uint32_t)zu_ftoi(wordtofloat(v));
    s->a[0] = i;
    s->a[3] = v;
    s->a[6] = i;
}
    NEXT();

step_SETREGIMM:
    // The three words of a register set lie 12 bytes apart.
    s->a[0] = s->slot[0];
    s->a[3] = s->slot[1];
    s->a[6] = s->slot[2];
    NEXT();

step_PUSHREG:
    if (sdn + 3 > sds) goto step_GENERIC;
    {
        pushregisters(&sd[sdn], s->a);
        sdn += 3;
    }
    NEXT();

step_POPREG:
    if (sdn < 3) goto step_GENERIC;
    {
        popregisters(&sd[sdn - 3], s->a);
        sdn -= 3;
    }
    NEXT();

    // A call: the register set saved first when it is a pushreg's (saves 3),
    // its arguments pushed, its return address, then the label's step; a
    // function's entry there runs without a dispatch.
#define CALL(saves, arguments, entered)                                                                                \
    {                                                                                                                  \
        int n = s->n;                                                                                                  \
        if (csn + 1 > css || sdn + (saves) + n + 1 >= sds) goto step_GENERIC;                                          \
        twexvariable *e = &sd[sdn];                                                                                    \
        if (saves) pushregisters(e, s->a);                                                                             \
        const targument *arg = reinterpret_cast<const targument *>(arguments);                                         \
        for (int k = 0; k < n; k++) {                                                                                  \
            e[(saves) + k].type = arg[k].type;                                                                         \
            e[(saves) + k].value = *arg[k].word;                                                                       \
        }                                                                                                              \
        sdn += (saves) + n;                                                                                            \
        cs[csn++] = (int32_t)s->slot[0];                                                                               \
        executed += (saves) ? 2 : 1;                                                                                   \
        s = s->target;                                                                                                 \
        if (zu_driver_isquitasked()) [[unlikely]]                                                                      \
            goto quit;                                                                                                 \
        entered;                                                                                                       \
    }
step_CALL:
    CALL(0, s->a, DISPATCH())
step_CALLENTER:
    CALL(0, s->a, goto step_ENTER)

step_ENTER : {
    // Pushes, then gets, then pushes: the registers the function takes for
    // its arguments saved, the arguments read, its locals' registers saved.
    int32_t depth = sdn;
    if (depth < (int32_t)s->slot[0] || depth + (int32_t)s->slot[1] > sds) goto step_GENERIC;
    const tstackop *o = reinterpret_cast<const tstackop *>(s->a);
    int saves = (int)s->slot[2], gets = (int)s->slot[3], locals = s->n - saves - gets;
    twexvariable *e = sd + depth;
    for (int k = 0; k < saves; k++) {
        e[k].type = o[k].type;
        e[k].value = *o[k].word;
    }
    depth += saves;
    o += saves;
    if (s->spare)
        for (int k = 0; k < gets; k++)
            storeentry(sd[depth - 1 - o[k].index], o[k].word, false);
    else
        for (int k = 0; k < gets; k++)
            storeentry(sd[depth - 1 - o[k].index], o[k].word, o[k].kind == K_GETF);
    o += gets;
    e = sd + depth;
    for (int k = 0; k < locals; k++) {
        e[k].type = o[k].type;
        e[k].value = *o[k].word;
    }
    sdn = depth + locals;
}
    NEXT();

step_RET : {
    if (csn == 0) goto ended;
    int32_t to = cs[csn - 1];
    // The run's marker (-1) and an address outside the class, in one test.
    if ((uint32_t)to >= (uint32_t)f->nbinstruction) [[unlikely]] {
        if (to == -1) goto ended;
        goto step_GENERIC;
    }
    csn--;
    executed++;
    s = base + to;
    DISPATCH();
}

step_RETURNI:
    setr0int(f->variable, (int32_t)*s->a);
    goto step_RET;

step_RETURNF:
    setr0float(f->variable, wordtofloat(*s->a));
    goto step_RET;

step_PEEKW : {
    const uint8_t *p = cell(s);
    int32_t v = 0;
    if (p != nullptr) memcpy(&v, p, 4);
    setr0int(f->variable, v);
}
    NEXT();

step_PEEKF : {
    const uint8_t *p = cell(s);
    float v = 0.0f;
    if (p != nullptr) memcpy(&v, p, 4);
    setr0float(f->variable, v);
}
    NEXT();

step_PEEKN : {
    const uint8_t *p = cell(s);
    int32_t v = 0;
    if (p != nullptr) {
        switch (s->n) {
        case 0:
            v = (int8_t)p[0];
            break;
        case 1:
            v = p[0];
            break;
        case 2: {
            int16_t h;
            memcpy(&h, p, 2);
            v = h;
            break;
        }
        default: {
            uint16_t h;
            memcpy(&h, p, 2);
            v = h;
            break;
        }
        }
    }
    setr0int(f->variable, v);
}
    NEXT();

step_POKEW:
step_POKEF : {
    uint8_t *p = cell(s);
    if (p != nullptr) memcpy(p, s->c, 4);
}
    NEXT();

step_POKEN : {
    uint8_t *p = cell(s);
    if (p != nullptr) {
        uint32_t v = *s->c;
        if (s->n == 4) {
            p[0] = (uint8_t)v;
        } else {
            uint16_t h = (uint16_t)v;
            memcpy(p, &h, 2);
        }
    }
}
    NEXT();

step_STACKRUN : {
    int32_t depth = sdn;
    if (depth < (int32_t)s->slot[0] || depth + (int32_t)s->slot[1] > sds) goto step_GENERIC;
    const tstackop *o = reinterpret_cast<const tstackop *>(s->a);
    twexvariable *stack = sd;
    for (int k = 0; k < s->n; k++, o++) {
        switch (o->kind) {
        case K_PUSH:
            stack[depth].type = o->type;
            stack[depth].value = *o->word;
            depth++;
            break;
        case K_POPI:
            storeentry(stack[--depth], o->word, false);
            break;
        case K_POPF:
            storeentry(stack[--depth], o->word, true);
            break;
        case K_POPDROP:
            depth--;
            break;
        case K_GETI:
            storeentry(stack[depth - 1 - o->index], o->word, false);
            break;
        case K_GETF:
            storeentry(stack[depth - 1 - o->index], o->word, true);
            break;
        default:
            break;
        }
    }
    sdn = depth;
    if (s->ret) {
        executed += s->count;
        s += s->count;
        goto step_RET;
    }
}
    NEXT();

step_PUSHRUN : {
    int32_t depth = sdn;
    if (depth + s->n > sds) goto step_GENERIC;
    const tstackop *o = reinterpret_cast<const tstackop *>(s->a);
    twexvariable *e = &sd[depth];
    for (int k = 0; k < s->n; k++) {
        e[k].type = o[k].type;
        e[k].value = *o[k].word;
    }
    sdn = depth + s->n;
    if (s->ret) {
        executed += s->count;
        s += s->count;
        goto step_RET;
    }
}
    NEXT();

step_POPRUN : {
    int32_t depth = sdn;
    if (depth < s->n) goto step_GENERIC;
    const tstackop *o = reinterpret_cast<const tstackop *>(s->a);
    const twexvariable *e = &sd[depth - 1];
    if (s->spare)
        for (int k = 0; k < s->n; k++, e--)
            storeentry(*e, o[k].word, false);
    else
        for (int k = 0; k < s->n; k++, e--)
            storeentry(*e, o[k].word, o[k].kind == K_POPF);
    sdn = depth - s->n;
    if (s->ret) {
        executed += s->count;
        s += s->count;
        goto step_RET;
    }
}
    NEXT();

step_CALLREG:
    CALL(3, s->b, DISPATCH())
step_CALLREGENTER:
    CALL(3, s->b, goto step_ENTER)

step_POPREGMOV:
    if (sdn < 3) goto step_GENERIC;
    {
        popregisters(&sd[sdn - 3], s->a);
        sdn -= 3;
        uint32_t v = *s->d;
        *s->c = s->n == 0 ? v : s->n == 1 ? (uint32_t)zu_ftoi(wordtofloat(v)) : floattoword((float)(int32_t)v);
    }
    NEXT();

step_PEEKWMOV : {
    const uint8_t *p = cell(s);
    int32_t v = 0;
    if (p != nullptr) memcpy(&v, p, 4);
    setr0int(f->variable, v);
    uint32_t x = *s->d;
    *s->c = s->n == 0 ? x : s->n == 1 ? (uint32_t)zu_ftoi(wordtofloat(x)) : floattoword((float)(int32_t)x);
}
    NEXT();

step_MOVMOV:
    *s->a = *s->b;
    *s->c = *s->d;
    NEXT();

ended:
    // A ret with no return address: the run ends here.
    w.nbexecutedinstruction = (int32_t)((uint32_t)w.nbexecutedinstruction + executed + 1);
    t.address = (int32_t)(s - base);
    t.instruction = &t.current->instruction[t.address];
    SAVESTACKS();
    return 0;
#undef HANDLE
#undef LOADSTACKS
#undef SAVESTACKS
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef MOVETO
#undef ARITHI
#undef ARITHF
#undef ARITHIF
#undef ARITHFI
#undef COMPAREI
#undef COMPAREF
#undef STEPCOMPAREI
#undef STEPCOMPAREF
#undef STEPCOMPARE
#undef CALL
}

} // namespace

void zu_wex_fastrun(void) { fastloop(0); }

int zu_wex_fastruntraced(void) { return fastloop(1); }
