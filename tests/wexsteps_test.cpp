// The run loop's decoded steps, in debug modes 0 and 1, against the traced
// loop, which runs every instruction by its own run function (a debugger
// stepping through the run): the same class run from the same state
// through each must leave the same registers, variables, memory, stacks,
// executed-instruction count and errors. Tables of opcodes
// by operand kinds by values, the lowering's sequences the steps loop
// runs as one step (entered at every instruction they cover), and the
// changes after which steps must be decoded again.
#include "zu_testwex.h"
#include "zu_testwexasm.h"

#include "../platform/zu_platform.h"
#include "zu_mem.h"
#include "zu_wextools.h"

#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the bits with memcpy, so the register gets the float's exact pattern and no conversion
// takes place: word(1.5f) is 0x3FC00000, where a cast would give 1. The value tables store floats,
// infinitesimals and NaNs as plain 32-bit words this way.
uint32_t word(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// A NaN compares unequal to itself as a float, but the states hold it as a 32-bit word, so two
// runs that leave the same NaN bits count as equal.
const float notanumber = std::nanf("");

// Everything a run may change.
struct tstate {
    // One raw word per variable of the container, in index order, with the kinds in the parallel
    // list below. Keeping bits instead of numbers makes -0.0 differ from 0.0 and one NaN pattern
    // differ from another.
    std::vector<uint32_t> value;
    std::vector<int32_t> type;
    uint32_t cell[4];
    // Copies of the entries in use, bottom first, so the size of this list is the depth of the
    // data stack at the end of the run.
    std::vector<twexvariable> data;
    int32_t nbstack;
    int32_t executed;
    int error;
    std::string message;
    int result;

    // The depths are compared first, because the loop indexes both lists by the size of one.
    // Entries are compared by kind and value, field by field, so padding or other contents of an
    // entry cannot make two runs differ.
    bool operator==(const tstate &o) const
    {
        if (data.size() != o.data.size()) return false;
        for (size_t i = 0; i < data.size(); i++)
            if (data[i].type != o.data[i].type || data[i].value != o.data[i].value) return false;
        return value == o.value && type == o.type && memcmp(cell, o.cell, sizeof cell) == 0 && nbstack == o.nbstack &&
               executed == o.executed && error == o.error && message == o.message && result == o.result;
    }
};

// Writes the differences alone, with the value from a on the left of the slash and that from b on
// the right. In agree() a is a run by steps and b the traced one, so " var3:14/7" means that the
// steps left 14 where the instructions left 7.
std::string describe(const tstate &a, const tstate &b)
{
    std::string s;
    for (size_t i = 0; i < a.value.size() && i < b.value.size(); i++)
        if (a.value[i] != b.value[i])
            s += " var" + std::to_string(i) + ":" + std::to_string(a.value[i]) + "/" + std::to_string(b.value[i]);
    for (int i = 0; i < 4; i++)
        if (a.cell[i] != b.cell[i]) s += " cell" + std::to_string(i);
    if (a.data.size() != b.data.size())
        s += " depth " + std::to_string(a.data.size()) + "/" + std::to_string(b.data.size());
    // Stops at the shorter stack; a difference in depth has already been written just above, and
    // the entries common to both still help to find where the runs parted.
    for (size_t i = 0; i < a.data.size() && i < b.data.size(); i++)
        if (a.data[i].type != b.data[i].type || a.data[i].value != b.data[i].value)
            s += " entry" + std::to_string(i) + ":" + std::to_string(a.data[i].type) + "," +
                 std::to_string(a.data[i].value) + "/" + std::to_string(b.data[i].type) + "," +
                 std::to_string(b.data[i].value);
    if (a.nbstack != b.nbstack) s += " calls";
    if (a.executed != b.executed) s += " executed " + std::to_string(a.executed) + "/" + std::to_string(b.executed);
    if (a.error != b.error || a.message != b.message) s += " error '" + a.message + "'/'" + b.message + "'";
    if (a.result != b.result) s += " result";
    return s;
}

class WexStepsTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
        zu_sys_setdebugmode(0);
        // Sixteen bytes, the four words that tstate::cell copies. Operands and pokes that go
        // through $a5 must stay inside this block, so a larger offset in a table needs a larger
        // block here and in tstate.
        cell = static_cast<uint32_t *>(zu_mem_clearalloc(16));
    }
    void TearDown() override
    {
        zu_sys_setdebugmode(0);
        zu_mem_dealloc(cell);
        // The stack is emptied before the classes are freed, for the reason given in agree():
        // freeing a class while the data stack is in use opens the console.
        ptr_twexcontainer.nbstackdata = 0;
        // Drops the callback that agree() installs, so that it does not outlive the test that
        // asked for stepping.
        zu_wextools_setdebugger(nullptr);
        zu_wex_freeall();
        ZuDriverTest::TearDown();
    }

    uint32_t *cell = nullptr;

    // Registers of sets 1 to 4 and the cell take words from the table of
    // values; $a5 points at the cell; the data stack holds three entries,
    // or more up to the depth given.
    void preset(const std::vector<uint32_t> &words, int depth = 0)
    {
        // Indices 3 to 14 are the three registers of each of sets 1 to 4, so $d1 takes word 3 and
        // $d2 word 6, taken modulo the size of the list. With four words $d2 therefore gets word
        // 2. The list must not be empty, as its size is the divisor. Set 0 is not written here and
        // keeps what the caller restored.
        twexvariable *r = ptr_twexcontainer.variable.get();
        for (int i = 3; i < 15; i++)
            r[i].value = words[(size_t)i % words.size()];
        // Set again before every run, since a program may overwrite $a5; one of the programs below
        // ends by moving 7 into it.
        r[ZU_WEX_REGISTERA(5)].value = zu_addr32(cell);
        // The cell starts from word 5 on, so with eight words it holds words 5, 6, 7 and 0, and
        // differs from the registers that are used together with it.
        for (int i = 0; i < 4; i++)
            cell[i] = words[(size_t)(i + 5) % words.size()];
        resetdatastack();
        // One entry of each kind, with the long on top. Programs that pop more than three entries,
        // or get an entry numbered 3 or more, count on this depth to reach past the bottom.
        zu_wex_pushint((int32_t)words[1 % words.size()]);
        zu_wex_pushfloat(1.5f);
        zu_wex_pushlong((int32_t)words[2 % words.size()]);
        // Each filler holds its own index, as the argument is read before the push: entry 3 holds
        // 3, entry 4 holds 4. A step that reads the wrong slot then gets a visibly different
        // number.
        while (ptr_twexcontainer.nbstackdata < depth)
            zu_wex_pushint(ptr_twexcontainer.nbstackdata);
        // The counter is cleared last among the preparations of the run, so that capture() reads
        // the instructions of this run and not a running total.
        zu_wex_resetnbexecutedinstruction();
        ptr_twexcontainer.tracemode = 0;
    }

    // The data stack back at its first capacity: a run that pushed past it
    // grew it, and each later "nearly full" run would fill the larger
    // stack, so the stacks of a table of runs would grow without bound.
    void resetdatastack()
    {
        twexcontainer &w = ptr_twexcontainer;
        w.nbstackdata = 0;
        // The block is freed by its raw pointer, then the pointer and the size are cleared before
        // the new allocation, so that nothing in the container still refers to the freed block
        // when the stack is allocated at ZU_WEX_STACKSIZE.
        zu_mem_dealloc(w.stackdata.get());
        zu_p32set(w.stackdata, static_cast<twexvariable *>(nullptr));
        w.sizestackdata = 0;
        zu_wexcontainer_allocstackdata(ZU_WEX_STACKSIZE);
    }

    // Has to be called directly after the run, before the data stack is emptied or another run
    // starts, because it reads the live container, the counter, the error flag and the console.
    tstate capture(int result)
    {
        tstate s;
        twexcontainer &w = ptr_twexcontainer;
        for (int i = 0; i < w.nbvariable; i++) {
            s.value.push_back(w.variable[i].value);
            s.type.push_back(w.variable[i].type);
        }
        memcpy(s.cell, cell, sizeof s.cell);
        for (int i = 0; i < w.nbstackdata; i++)
            s.data.push_back(w.stackdata[i]);
        s.nbstack = w.nbstack;
        s.executed = zu_wex_getnbexecutedinstruction();
        s.error = zu_wex_islastrunerror();
        std::vector<std::string> lines = zu_test_consollines(3);
        // The console text is kept for a failed run only. Without an error those lines may come
        // from something earlier, and would make equal runs look different.
        s.message = s.error ? lines[0] + "|" + lines[1] + "|" + lines[2] : "";
        s.result = result;
        return s;
    }

    // The class run from address with debug mode 0 and 1 (the steps), and
    // with a debugger stepping into every instruction (each by its run
    // function). A full data stack has room for two entries as the run
    // starts.
    void agree(zu_twex *c, int address, const std::vector<uint32_t> &words, const std::string &what, bool full = false)
    {
        // The stack is brought to its first capacity before the depth is worked out, so a stack
        // grown by an earlier call cannot raise it. The depth is then the same for the three runs,
        // and preset() resets the capacity again before each of them.
        resetdatastack();
        int depth = full ? ptr_twexcontainer.sizestackdata - 2 : 0;
        // Runs 0 and 1 are the steps in debug modes 0 and 1; run 2 is the traced one and serves as
        // the reference for both.
        tstate run[3];
        // Every run starts from every variable as it was.
        std::vector<uint32_t> before;
        // Registers that preset() leaves alone, such as $d0 or $d64, still hold what the last
        // program left. Saving them here and putting them back before each run means the start may
        // differ between two calls of agree(), but not between the three runs of one call.
        for (int i = 0; i < ptr_twexcontainer.nbvariable; i++)
            before.push_back(ptr_twexcontainer.variable[i].value);
        // Answers every stop with a step into the next instruction, so once the breakpoint of the
        // third run has started the stepping, it goes on instruction by instruction to the end.
        zu_wextools_setdebugger([](zu_twex *, int) { return (int)zu_wex_tracestepinto; });
        for (int k = 0; k < 3; k++) {
            for (int i = 0; i < ptr_twexcontainer.nbvariable; i++)
                ptr_twexcontainer.variable[i].value = before[(size_t)i];
            // Comes after the variables are restored, because the words of the table must win over
            // the saved values of registers in sets 1 to 4.
            preset(words, depth);
            zu_sys_setdebugmode(k == 0 ? 0 : 1);
            // Set after preset(), which clears tracemode, and after the debug mode is 1. The first
            // two runs have the same debugger installed but no breakpoint, so the breakpoint is
            // what separates run 2 from run 1.
            if (k == 2) zu_wex_setbreakpoint();
            int result = zu_wex_execute(c, address, 0, 0.0f, nullptr);
            zu_sys_setdebugmode(0);
            // The state is taken before tracemode and the stack depth are cleared below; the other
            // way round, each captured stack would be empty and a wrong depth would go unnoticed.
            run[k] = capture(result);
            ptr_twexcontainer.tracemode = 0;
            // A class freed over a data stack in use opens the console.
            ptr_twexcontainer.nbstackdata = 0;
        }
        // Each debug mode is compared with the traced run on its own, and EXPECT lets the second
        // comparison happen after a first failure, so a report shows whether one mode or both went
        // wrong.
        for (int k = 0; k < 2; k++)
            EXPECT_TRUE(run[k] == run[2])
                << what << " at " << address << ", debug mode " << k << ":" << describe(run[k], run[2]);
    }
};

// Operands by kind: registers of the three value kinds, a memory cell of
// each kind, immediates of the three forms, a variable of no value kind.
struct toperand {
    // Serves both as the text in a failure message and as the key by which addoperand() finds the
    // entry, so names must be unique and the lists of names below must spell them exactly.
    const char *name;
    void (*add)(ZuWexAsm &w);
};

// The three cells lie at offsets 0, 4 and 8 from $a5 and do not overlap. The last two immediates
// carry different values in their forms, such as 2, 2.9 and 5, so an instruction decoded with the
// wrong form gives another result instead of the same one by luck.
const toperand operands[] = {
    {"$d1", [](ZuWexAsm &w) { w.reg("$d1"); }},
    {"$f1", [](ZuWexAsm &w) { w.reg("$f1"); }},
    {"$a1", [](ZuWexAsm &w) { w.reg("$a1"); }},
    {"$d2", [](ZuWexAsm &w) { w.reg("$d2"); }},
    {"$f2", [](ZuWexAsm &w) { w.reg("$f2"); }},
    {"$a2", [](ZuWexAsm &w) { w.reg("$a2"); }},
    {"$a5", [](ZuWexAsm &w) { w.reg("$a5"); }},
    {"int cell", [](ZuWexAsm &w) { w.reg("$a5").at(1, 0); }},
    {"float cell", [](ZuWexAsm &w) { w.reg("$a5").at(2, 4); }},
    {"int8 cell", [](ZuWexAsm &w) { w.reg("$a5").at(4, 8); }},
    {"7", [](ZuWexAsm &w) { w.num(7); }},
    {"-1", [](ZuWexAsm &w) { w.num(-1); }},
    {"0", [](ZuWexAsm &w) { w.num(0); }},
    {"-2.5", [](ZuWexAsm &w) { w.real(-2.5f); }},
    {"three forms", [](ZuWexAsm &w) { w.imm("x", ZU_WEX_IMMINT, 2, 2.9f, 5); }},
    {"long form", [](ZuWexAsm &w) { w.imm("y", ZU_WEX_IMMLONG, -4, -4.0f, 0x80000000u); }},
};

// Words the registers and the cell start with.
const std::vector<std::vector<uint32_t>> valuesets = {
    {0, 7, (uint32_t)-1, (uint32_t)INT_MIN, word(2.75f), word(-3e9f), (uint32_t)INT_MAX, 0},
    {word(notanumber), (uint32_t)INT_MIN, word(3e38f), (uint32_t)-1, 0x7FC01234u, word(-0.0f), 65536, 3},
    {(uint32_t)-7, word(1e-40f), 2, word(0.5f), 0xFFC00000u, 31, 33, (uint32_t)INT_MIN},
};

// Values that only a first operand's own register can hold.
const char *const firsts[] = {"$d1", "$f1", "$a1", "int cell", "float cell", "int8 cell", "7", "-2.5"};

void addoperand(ZuWexAsm &w, const char *name)
{
    // A name that is not in the table adds nothing, and the instruction is then emitted without
    // that operand. A new name in one of the lists therefore needs an entry in the table first.
    for (const toperand &o : operands)
        if (strcmp(o.name, name) == 0) return o.add(w);
}

} // namespace

TEST_F(WexStepsTest, EveryOpcodeByOperandKindsAndValues)
{
    // Sixteen opcodes by eight first operands by sixteen second ones make 2048 classes, each run
    // three times for each of three value sets, or 18432 runs. One more entry in any of these
    // lists multiplies in the same way.
    const int twoops[] = {ZU_WEX_OPMOV, ZU_WEX_OPADD, ZU_WEX_OPSUB,    ZU_WEX_OPMUL, ZU_WEX_OPDIV, ZU_WEX_OPMOD,
                          ZU_WEX_OPAND, ZU_WEX_OPOR,  ZU_WEX_OPXOR,    ZU_WEX_OPSAL, ZU_WEX_OPSAR, ZU_WEX_OPXCHG,
                          ZU_WEX_OPGET, ZU_WEX_OPPUT, ZU_WEX_OPSETREG, ZU_WEX_OPABS};
    const int oneop[] = {ZU_WEX_OPNEG,         ZU_WEX_OPNOT,        ZU_WEX_OPPUSH,   ZU_WEX_OPPOP,
                         ZU_WEX_OPPUSHREG,     ZU_WEX_OPPOPREG,     ZU_WEX_OPRETURN, ZU_WEX_OPCASTTOINT,
                         ZU_WEX_OPCASTTOFLOAT, ZU_WEX_OPCASTTOLONG, ZU_WEX_OPSQRT,   ZU_WEX_OPGETSTACKPOINTER};
    const int pokes[] = {0x3e, 0x3f, 0x40, 0x41, 0x42, 0x44, 0x45, 0x46, 0x47};
    for (int opcode : twoops)
        for (const char *a : firsts)
            for (const toperand &b : operands) {
                // The first operand may also be an immediate, 7 or -2.5, which is an odd place to
                // write a result. No outcome is expected by number here: whatever the run function
                // does, including reporting an error, the steps must do too.
                ZuWexAsm w("two");
                w.op(opcode);
                addoperand(w, a);
                b.add(w);
                w.op(ZU_WEX_OPEND).num(0);
                zu_twex *c = w.link();
                // The sets are chosen for their edges. In the first, $d1 takes word 3, which is
                // INT_MIN, so dividing it by the operand -1 gives a quotient that does not fit in
                // 32 bits, and the operand 0 divides by zero. In the third, $d2 takes word 6,
                // which is 33, a shift count wider than the register.
                for (const auto &values : valuesets)
                    agree(c, 0, values, "opcode " + std::to_string(opcode) + " " + a + ", " + b.name);
                // agree() leaves the data stack empty, so the class can be freed here without
                // opening the console.
                zu_wex_free(c);
            }
    for (int opcode : oneop)
        for (const toperand &a : operands) {
            ZuWexAsm w("one");
            w.op(opcode);
            a.add(w);
            w.op(ZU_WEX_OPEND).num(0);
            zu_twex *c = w.link();
            for (const auto &values : valuesets)
                agree(c, 0, values, "opcode " + std::to_string(opcode) + " " + a.name);
            zu_wex_free(c);
        }
    // Peeks through the cell's address (or none), at offsets inside it.
    for (int opcode = 0x30; opcode <= 0x3d; opcode++)
        for (const char *base : {"$a5", "0"})
            for (int offset : {0, 4, 8}) {
                // The cell is 16 bytes long, so the largest offset, 8, still leaves 8 bytes to
                // read. With base 0 the same offsets are added to no address, and the loops must
                // agree on that outcome as well.
                ZuWexAsm w("peek");
                w.op(opcode);
                addoperand(w, base);
                w.num(offset);
                w.op(ZU_WEX_OPEND).num(0);
                zu_twex *c = w.link();
                for (const auto &values : valuesets)
                    agree(c, 0, values, "opcode " + std::to_string(opcode) + " " + base + " " + std::to_string(offset));
                zu_wex_free(c);
            }
    // Pokes through the cell's address, at offsets inside the cell.
    for (int opcode : pokes)
        for (const toperand &z : operands) {
            // The value to write may itself be a cell operand: "float cell" reads the very word at
            // offset 4 that the poke writes, so reading and writing have to happen in the same
            // order in both loops. The result shows in the copy of the cell that capture() takes.
            ZuWexAsm w("poke");
            w.op(opcode).reg("$a5").num(4);
            z.add(w);
            w.op(ZU_WEX_OPEND).num(0);
            zu_twex *c = w.link();
            for (const auto &values : valuesets)
                agree(c, 0, values, "opcode " + std::to_string(opcode) + " " + z.name);
            zu_wex_free(c);
        }
}

// Comparisons jump or not by the same rule, NaN and mixed kinds included.
TEST_F(WexStepsTest, ComparisonsByOperandKindsAndValues)
{
    // Walks the opcode values from the first comparison to the last, so a comparison added between
    // these two is covered without a change here.
    for (int opcode = ZU_WEX_OPIFEQU; opcode <= ZU_WEX_OPIFNOTXOR; opcode++)
        for (const char *a : firsts)
            for (const toperand &b : operands) {
                ZuWexAsm w("compare");
                w.op(opcode);
                addoperand(w, a);
                b.add(w);
                // The number is the index of the instruction that carries the label: comparison 0,
                // move 1, end 2, label 3. Adding an instruction before the label changes it.
                w.to("taken", 3);
                // Each way out sets a register of its own, $d3 when the comparison falls through
                // and $d4 when it jumps, so a wrong decision shows as a difference in both
                // registers.
                w.op(ZU_WEX_OPMOV).reg("$d3").num(1);
                w.op(ZU_WEX_OPEND).num(0);
                w.label("taken").op(ZU_WEX_OPMOV).reg("$d4").num(1);
                w.op(ZU_WEX_OPEND).num(0);
                zu_twex *c = w.link();
                for (const auto &values : valuesets)
                    agree(c, 0, values, "opcode " + std::to_string(opcode) + " " + a + ", " + b.name);
                zu_wex_free(c);
            }
}

// The lowering's sequences, with the temporary aliased to each operand,
// entered at each instruction they cover: what the untraced loop runs as
// one step leaves the state the instructions leave one by one.
TEST_F(WexStepsTest, SequencesLeaveTheStateOfTheirInstructions)
{
    // t is the temporary, x the destination of the last move or the right side of the comparison,
    // y the first source and b the second operand of op. The builders write the instructions
    // alone; the ends are added by the loop below.
    struct tsequence {
        const char *what;
        void (*build)(ZuWexAsm &w, int op, const char *t, const char *x, const char *y, const char *b);
    };
    const tsequence sequences[] = {
        {"mov/op/mov",
         [](ZuWexAsm &w, int op, const char *t, const char *x, const char *y, const char *b) {
             // This is x = y op b worked out in t. When b is t itself, the first move overwrites b
             // before op reads it: with t and b both $d1, y 7 and an addition, the instructions
             // give 7 + 7 = 14, not 7 plus the old $d1. A step that reads its operands up front
             // would get this wrong.
             w.op(ZU_WEX_OPMOV);
             addoperand(w, t);
             addoperand(w, y);
             w.op(op);
             addoperand(w, t);
             addoperand(w, b);
             w.op(ZU_WEX_OPMOV);
             addoperand(w, x);
             addoperand(w, t);
         }},
        {"mov/op/op/mov",
         [](ZuWexAsm &w, int op, const char *t, const char *x, const char *y, const char *b) {
             w.op(ZU_WEX_OPMOV);
             addoperand(w, t);
             addoperand(w, y);
             w.op(op);
             addoperand(w, t);
             addoperand(w, b);
             // Reads y a second time, after t has changed. If y is t, this subtracts the temporary
             // from itself, so an integer register ends at 0; a step that kept the first value of
             // y would leave something else.
             w.op(ZU_WEX_OPSUB);
             addoperand(w, t);
             addoperand(w, y);
             w.op(ZU_WEX_OPMOV);
             addoperand(w, x);
             addoperand(w, t);
         }},
        {"op/compare",
         [](ZuWexAsm &w, int op, const char *t, const char *x, const char *, const char *b) {
             w.op(op);
             addoperand(w, t);
             addoperand(w, b);
             // The comparison reads the temporary just computed, and x may be the same register,
             // in which case it compares the new value with itself. The temporary must still be
             // written, as it is part of the state compared afterwards.
             w.op(ZU_WEX_OPIFLOW);
             addoperand(w, t);
             addoperand(w, x);
             w.to("out", 4);
             // Marks the way that does not jump. The label "out" is at index 4: op 0, comparison
             // 1, this move 2, and the two ends that the loop adds, 3 and 4.
             w.op(ZU_WEX_OPMOV).reg("$d3").num(1);
         }},
    };
    // One temporary of each value kind, so the intermediate result is converted to that kind
    // before the next instruction reads it. The lists of other operands repeat these registers,
    // which is what produces the aliasing.
    const char *const temporaries[] = {"$d1", "$f1", "$a1"};
    const char *const others[] = {"$d1", "$f1", "$a1", "$d2", "$f2", "7", "-2.5", "int cell"};
    const int ops[] = {ZU_WEX_OPADD, ZU_WEX_OPSUB, ZU_WEX_OPMUL, ZU_WEX_OPDIV, ZU_WEX_OPAND, ZU_WEX_OPSAR};
    // Three sequences, 6 operations, 3 temporaries, 4 values of x, 8 of y and 8 of b give 13824
    // classes. This is the largest table of the file, so a longer list here costs the most time.
    for (const tsequence &q : sequences)
        for (int op : ops)
            for (const char *t : temporaries)
                for (const char *x : {"$d2", "$f2", "$d1", "int cell"})
                    for (const char *y : others)
                        for (const char *b : others) {
                            ZuWexAsm w("sequence");
                            q.build(w, op, t, x, y, b);
                            w.op(ZU_WEX_OPEND).num(0);
                            w.label("out").op(ZU_WEX_OPEND).num(1);
                            zu_twex *c = w.link();
                            std::string what = std::string(q.what) + " op " + std::to_string(op) + " " + t + " " + x +
                                               " " + y + " " + b;
                            // Leaves out the two ends. For "mov/op/mov" there are five
                            // instructions and the entries are 0, 1 and 2. Entering at 1 or 2
                            // starts in the middle of what a step from 0 covers, and must run just
                            // the remaining instructions.
                            for (int address = 0; address < c->nbinstruction - 2; address++)
                                for (const auto &values : valuesets)
                                    agree(c, address, values, what);
                            zu_wex_free(c);
                        }
}

// Calls, returns and the data stack: a script function with locals and
// arguments, recursion, register sets saved around calls, a stack that
// must grow, and a return to an address outside the class.
TEST_F(WexStepsTest, CallsAndStacksAgree)
{
    // The function leaves some of its arguments on the stack, and the register sets popped do not
    // match those pushed one for one. What is checked is that both loops treat the stack alike,
    // not that the program is balanced.
    ZuWexAsm w("calls");
    w.op(ZU_WEX_OPPUSHREG).num(1);                                                         // 0
    w.op(ZU_WEX_OPCALLFUNCTION).to("f", 6).real(1.5f).reg("$f2").reg("$a2").reg("$d2");    // 1
    w.op(ZU_WEX_OPPOPREG).num(1);                                                          // 2
    w.op(ZU_WEX_OPMOV).reg("$d3").reg("$d0");                                              // 3
    w.op(ZU_WEX_OPPOP).num(0);                                                             // 4
    w.op(ZU_WEX_OPEND).reg("$d3");                                                         // 5
    w.label("f").op(ZU_WEX_OPPUSH).reg("$d64");                                            // 6
    // Entry 0 is the top, which is the $d64 saved one line earlier, so entry 1 is the last
    // argument of the call: $d2 in the first call and the lowered $d64 in the inner ones.
    w.op(ZU_WEX_OPGET).reg("$d64").num(1);                                                 // 7
    // Entry 3 is the second argument of the four. It is $f2 in the first call but $a2 in the
    // recursive one, so the same get reads a float entry once and a long entry later, into a float
    // register.
    w.op(ZU_WEX_OPGET).reg("$f64").num(3);                                                 // 8
    w.op(ZU_WEX_OPPUT).reg("$a2").num(1);                                                  // 9
    // Ends the recursion: with a depth of 3 the function is entered with 3, 2, 1 and 0, and the
    // last of these jumps to "done". A depth of 0 jumps at once.
    w.op(ZU_WEX_OPIFLOWEQU).reg("$d64").num(0).to("done", 14);                             // 10
    w.op(ZU_WEX_OPSUB).reg("$d64").num(1);                                                 // 11
    w.op(ZU_WEX_OPCALLFUNCTION).to("f", 6).reg("$f64").reg("$a2").reg("$d64").reg("$d64"); // 12
    w.op(ZU_WEX_OPPOPREG).num(6);                                                          // 13
    w.label("done").op(ZU_WEX_OPSETREG).num(0).reg("$d64");                                // 14
    w.op(ZU_WEX_OPPOP).reg("$d64");                                                        // 15
    w.op(ZU_WEX_OPRETURN).reg("$d64");                                                     // 16
    zu_twex *c = w.link();
    for (int depth : {0, 3, 40}) {
        // $d2, the first call's depth, takes the third word.
        std::vector<uint32_t> values = {0, 0, (uint32_t)depth, word(2.5f)};
        agree(c, 0, values, "depth " + std::to_string(depth));
    }
    // From inside the function: the return finds the run's marker.
    agree(c, 6, {2, 2, 0, 5}, "entered at f");
    agree(c, 14, {2, 2, 0, 5}, "entered at done");
    zu_wex_free(c);

    // Pops past the bottom of the data stack inside a subroutine.
    ZuWexAsm bad("bad");
    bad.op(ZU_WEX_OPGOSUB).to("sub", 3);
    bad.op(ZU_WEX_OPPOP).reg("$d1");
    bad.op(ZU_WEX_OPEND).num(0);
    bad.label("sub").op(ZU_WEX_OPPOP).reg("$d2");
    bad.op(ZU_WEX_OPPOP).reg("$d2");
    bad.op(ZU_WEX_OPPOP).reg("$d2");
    // preset() leaves three entries, so the three pops before this one empty the stack and this
    // fourth finds nothing. The error then arises while a call is still open, and the call stack
    // has to be left alike too.
    bad.op(ZU_WEX_OPPOP).reg("$d2");
    bad.op(ZU_WEX_OPRET);
    zu_twex *d = bad.link();
    agree(d, 0, {1, 2, 3}, "pops past the stack");
    zu_wex_free(d);
}

// Runs of pushes, pops and gets (with the ret after them), a register set
// saved around a call and restored before a move, and gotos that the
// untraced loop skips: each entered at every instruction, from a shallow
// and from a fuller data stack, leaves the state of its instructions.
TEST_F(WexStepsTest, RunsAndSkippedGotosLeaveTheStateOfTheirInstructions)
{
    struct tprogram {
        const char *what;
        void (*build)(ZuWexAsm &w);
    };
    const tprogram programs[] = {
        {"push, get and pop run, then ret",
         [](ZuWexAsm &w) {
             // The depth goes from 3 to 6 through three pushes, and six pops bring it back to 0
             // before the ret. Entered at the first pop instead, the program has three entries for
             // six pops, so the same run of pops also goes past the bottom.
             w.op(ZU_WEX_OPPUSH).reg("$d1");
             w.op(ZU_WEX_OPGET).reg("$f2").num(1);
             w.op(ZU_WEX_OPPUSH).real(-2.5f);
             w.op(ZU_WEX_OPPUSH).reg("$a5").at(1, 0);
             w.op(ZU_WEX_OPGET).reg("$d2").num(0);
             // The destination is an immediate, so this get has no register to write to, and it
             // stands in the middle of a run of stack operations.
             w.op(ZU_WEX_OPGET).num(7).num(2);
             w.op(ZU_WEX_OPPOP).reg("$a1");
             w.op(ZU_WEX_OPPOP).reg("$f1");
             w.op(ZU_WEX_OPPOP).num(0);
             w.op(ZU_WEX_OPPOP).reg("$d1");
             w.op(ZU_WEX_OPPOP).reg("$d2");
             w.op(ZU_WEX_OPPOP).reg("$a2");
             w.op(ZU_WEX_OPRET);
         }},
        {"gets past the depth and pops past the bottom",
         [](ZuWexAsm &w) {
             // With three entries the valid numbers are 0 to 2, so 3 is one below the bottom. On
             // the nearly full stack the same number names a real entry, and the get goes through.
             w.op(ZU_WEX_OPGET).reg("$d1").num(3);
             w.op(ZU_WEX_OPPOP).reg("$d2");
             w.op(ZU_WEX_OPGET).reg("$f1").num(1);
             // A negative number would lie above the top. Since the program is also entered at
             // this instruction, it is reached even if an earlier one ends the run with an error.
             w.op(ZU_WEX_OPGET).reg("$d1").num(-1);
             w.op(ZU_WEX_OPPOP).reg("$d2");
             w.op(ZU_WEX_OPPOP).reg("$d2");
             w.op(ZU_WEX_OPPOP).reg("$d2");
             w.op(ZU_WEX_OPEND).reg("$d2");
         }},
        {"pushes past the capacity",
         [](ZuWexAsm &w) {
             // Fifteen pushes in three runs of five. On a nearly full stack there is room for two,
             // so the third push of the first run comes upon the limit with pushes done before it
             // and others still to come.
             for (int k = 0; k < 3; k++) {
                 w.op(ZU_WEX_OPPUSH).reg("$d1");
                 w.op(ZU_WEX_OPPUSH).reg("$f1");
                 w.op(ZU_WEX_OPPUSH).reg("$a1");
                 w.op(ZU_WEX_OPPUSH).num(7);
                 w.op(ZU_WEX_OPPUSH).real(-2.5f);
                 // Separates the runs of pushes and changes $d1, so the next run pushes 0, and the
                 // one after it 1, in place of the starting word.
                 w.op(ZU_WEX_OPMOV).reg("$d1").num(k);
             }
             w.op(ZU_WEX_OPEND).num(0);
         }},
        {"register sets saved around calls, restored before moves",
         [](ZuWexAsm &w) {
             w.op(ZU_WEX_OPPUSHREG).num(1);                                        // 0
             w.op(ZU_WEX_OPCALLFUNCTION).to("f", 14).reg("$d2").real(1.5f);        // 1
             w.op(ZU_WEX_OPPOPREG).num(1);                                         // 2
             w.op(ZU_WEX_OPMOV).reg("$f3").reg("$d0");                             // 3
             w.op(ZU_WEX_OPPUSHREG).num(2);                                        // 4
             w.op(ZU_WEX_OPCALLFUNCTION).to("f", 14).reg("$f1").reg("$a1").num(3); // 5
             w.op(ZU_WEX_OPPOPREG).num(2);                                         // 6
             w.op(ZU_WEX_OPMOV).reg("$d3").reg("$f0");                             // 7
             w.op(ZU_WEX_OPPUSHREG).num(3);                                        // 8
             w.op(ZU_WEX_OPCALLFUNCTION).to("f", 14);                              // 9
             w.op(ZU_WEX_OPPOPREG).num(3);                                         // 10
             w.op(ZU_WEX_OPMOV).reg("$a4").real(-2.5f);                            // 11
             w.op(ZU_WEX_OPPOPREG).num(1);                                         // 12
             w.op(ZU_WEX_OPEND).reg("$d3");                                        // 13
             // Takes two entries per call, here and at "out", whatever the caller passed. The call
             // with three arguments leaves one behind, and the call with none takes two from what
             // lies below, so the registers restored after it come from shifted entries.
             w.label("f").op(ZU_WEX_OPPOP).reg("$f1");                             // 14
             w.op(ZU_WEX_OPSETREG).num(0).reg("$f1");                              // 15
             w.op(ZU_WEX_OPGOTO).to("out", 18);                                    // 16
             // Jumped over by the goto above it, and so reached just when the program is entered
             // at 17. The 9 in $d4 would betray a goto that was skipped without being followed.
             w.op(ZU_WEX_OPMOV).reg("$d4").num(9);                                 // 17
             w.label("out").op(ZU_WEX_OPPOP).reg("$d1");                           // 18
             w.op(ZU_WEX_OPRET);                                                   // 19
         }},
        {"peeks and moves in pairs",
         [](ZuWexAsm &w) {
             // The first three peeks are followed by a move out of register set 0, into registers
             // of the same or another kind. The fourth is followed by a move that does not read
             // set 0, so the pair has nothing in common.
             w.op(0x34).reg("$a5").num(0);
             w.op(ZU_WEX_OPMOV).reg("$d3").reg("$d0");
             w.op(0x3a).reg("$a5").num(4);
             w.op(ZU_WEX_OPMOV).reg("$f3").reg("$d0");
             w.op(0x3c).num(0).reg("$d4");
             w.op(ZU_WEX_OPMOV).reg("$d4").reg("$f0");
             w.op(0x35).reg("$a5").num(8);
             w.op(ZU_WEX_OPMOV).reg("$a1").real(-2.5f);
             // The second move reads what the first has written. With 5 in $d1 and 9 in $d2 both
             // end at 9; a pair that read both sources before writing would swap them instead.
             w.op(ZU_WEX_OPMOV).reg("$d1").reg("$d2");
             w.op(ZU_WEX_OPMOV).reg("$d2").reg("$d1");
             w.op(ZU_WEX_OPMOV).reg("$f1").real(-2.5f);
             w.op(ZU_WEX_OPMOV).reg("$a2").reg("$a5").at(1, 0);
             w.op(ZU_WEX_OPMOV).reg("$f2").reg("$f1");
             // Replaces the address of the cell, so no operand through $a5 may follow it. preset()
             // puts the address back before the next run.
             w.op(ZU_WEX_OPMOV).reg("$a5").num(7);
             w.op(ZU_WEX_OPEND).reg("$d3");
         }},
        {"gotos after steps and at jump targets, in chains",
         [](ZuWexAsm &w) {
             w.op(ZU_WEX_OPIFLOW).reg("$d1").reg("$d2").to("a", 3); // 0
             w.op(ZU_WEX_OPGOTO).to("b", 4);                        // 1
             w.op(ZU_WEX_OPMOV).reg("$d4").num(1);                  // 2
             w.label("a").op(ZU_WEX_OPGOTO).to("c", 7);             // 3
             w.label("b").op(ZU_WEX_OPSETREG).num(3).reg("$f1");    // 4
             // Lands on instruction 3, itself a goto to 7, so a loop that skips gotos has to
             // follow 5, 3, 7 in a row. The skipped gotos still count as executed instructions,
             // since the traced loop counts them and the two totals are compared.
             w.op(ZU_WEX_OPGOTO).to("a", 3);                        // 5
             w.op(ZU_WEX_OPMOV).reg("$d4").num(2);                  // 6
             w.label("c").op(ZU_WEX_OPMOV).reg("$d1").reg("$f2");   // 7
             w.op(ZU_WEX_OPADD).reg("$d1").num(1);                  // 8
             w.op(ZU_WEX_OPMOV).reg("$d3").reg("$d1");              // 9
             w.op(ZU_WEX_OPGOTO).to("d", 12);                       // 10
             w.op(ZU_WEX_OPMOV).reg("$d4").num(3);                  // 11
             w.label("d").op(ZU_WEX_OPSUB).reg("$d2").num(1);       // 12
             // Jumps back to the subtraction while $d2 is above 0. Starting at 5 it runs the
             // subtraction five times; starting at -3 it runs it once, reaches -4 and goes on.
             w.op(ZU_WEX_OPIFGREAT).reg("$d2").num(0).to("d", 12);  // 13
             // Its target is the instruction right after it, the shortest goto possible. Following
             // it and ignoring it lead to the same place, so just the executed count can tell the
             // two apart.
             w.op(ZU_WEX_OPGOTO).to("e", 15);                       // 14
             w.label("e").op(ZU_WEX_OPEND).reg("$d3");              // 15
         }},
    };
    // $d2 (word 6) counts a loop down: it takes a small word.
    const std::vector<std::vector<uint32_t>> counted = {
        {0, 7, (uint32_t)-1, (uint32_t)INT_MIN, word(2.75f), word(-3e9f), 5, 0},
        {word(notanumber), (uint32_t)INT_MIN, word(3e38f), (uint32_t)-1, 0x7FC01234u, word(-0.0f), 2, 3},
        {(uint32_t)-7, word(1e-40f), 2, word(0.5f), 0xFFC00000u, 31, (uint32_t)-3, (uint32_t)INT_MIN},
    };
    for (const tprogram &p : programs) {
        ZuWexAsm w("run");
        p.build(w);
        zu_twex *c = w.link();
        // Takes in each instruction, those behind a goto and the last one as well, so code that a
        // run from 0 cannot reach is still compared.
        for (int address = 0; address < c->nbinstruction; address++)
            for (const auto &values : counted) {
                agree(c, address, values, p.what);
                agree(c, address, values, std::string(p.what) + ", stack nearly full", true);
            }
        zu_wex_free(c);
    }
}

// Functions as the compiler lays them out: the entry saves the registers
// it takes, reads its arguments and saves its locals' registers; the exit
// pops them and the arguments and returns. Recursion, many arguments of
// every kind, results of every kind, a recursion deep enough that both
// stacks grow, and an entry reading past the stack: each entered at every
// instruction (the deep one from its start), from a shallow and from a
// nearly full data stack.
TEST_F(WexStepsTest, FunctionEntriesAndReturnsLeaveTheStateOfTheirInstructions)
{
    struct tprogram {
        const char *what;
        // When false the program is run from address 0 alone. It is for programs where an entry
        // further on would take its recursion depth from the table of words.
        bool everywhere;
        void (*build)(ZuWexAsm &w);
    };
    const tprogram programs[] = {
        {"recursion with locals", true,
         [](ZuWexAsm &w) {
             w.op(ZU_WEX_OPPUSHREG).num(1);                              // 0
             w.op(ZU_WEX_OPCALLFUNCTION).to("fib", 5).num(9);            // 1
             w.op(ZU_WEX_OPPOPREG).num(1);                               // 2
             w.op(ZU_WEX_OPMOV).reg("$d3").reg("$d0");                   // 3
             w.op(ZU_WEX_OPEND).reg("$d3");                              // 4
             w.label("fib").op(ZU_WEX_OPPUSH).reg("$d64");               // 5
             // Read straight after the one push, so the argument is entry 1. Had the other two
             // locals been saved first, it would be entry 3.
             w.op(ZU_WEX_OPGET).reg("$d64").num(1);                      // 6
             w.op(ZU_WEX_OPPUSH).reg("$d65");                            // 7
             w.op(ZU_WEX_OPPUSH).reg("$d66");                            // 8
             w.op(ZU_WEX_OPIFLOW).reg("$d64").num(2).to("base", 11);     // 9
             // Lets the recursion start for 2 to 10 only; a larger number falls through to the
             // base. A run entered at "fib" finds a word of the table where its argument should
             // be, such as the bits of 3e38f, over two billion, and without this limit it would
             // recurse that deep, twice per call.
             w.op(ZU_WEX_OPIFLOWEQU).reg("$d64").num(10).to("body", 13); // 10
             w.label("base").op(ZU_WEX_OPSETREG).num(0).reg("$d64");     // 11
             w.op(ZU_WEX_OPGOTO).to("exit", 31);                         // 12
             w.label("body").op(ZU_WEX_OPMOV).reg("$d1").reg("$d64");    // 13
             w.op(ZU_WEX_OPSUB).reg("$d1").num(1);                       // 14
             w.op(ZU_WEX_OPMOV).reg("$d65").reg("$d1");                  // 15
             // Keeps set 1 across the inner call, which uses $d1 as its own temporary. The result
             // comes back in $d0, outside the restored set, and is moved to a local before the
             // next call overwrites it.
             w.op(ZU_WEX_OPPUSHREG).num(1);                              // 16
             w.op(ZU_WEX_OPCALLFUNCTION).to("fib", 5).reg("$d65");       // 17
             w.op(ZU_WEX_OPPOPREG).num(1);                               // 18
             w.op(ZU_WEX_OPMOV).reg("$d65").reg("$d0");                  // 19
             w.op(ZU_WEX_OPMOV).reg("$d1").reg("$d64");                  // 20
             w.op(ZU_WEX_OPSUB).reg("$d1").num(2);                       // 21
             w.op(ZU_WEX_OPMOV).reg("$d66").reg("$d1");                  // 22
             w.op(ZU_WEX_OPPUSHREG).num(1);                              // 23
             w.op(ZU_WEX_OPCALLFUNCTION).to("fib", 5).reg("$d66");       // 24
             w.op(ZU_WEX_OPPOPREG).num(1);                               // 25
             w.op(ZU_WEX_OPMOV).reg("$d66").reg("$d0");                  // 26
             w.op(ZU_WEX_OPADD).reg("$d65").reg("$d66");                 // 27
             // Leaves the sum in register set 0 before the exit restores $d65. From address 0 the
             // argument is 9 and the result 21 + 13 = 34.
             w.op(ZU_WEX_OPSETREG).num(0).reg("$d65");                   // 28
             w.op(ZU_WEX_OPGOTO).to("exit", 31);                         // 29
             w.op(ZU_WEX_OPMOV).reg("$d4").num(1);                       // 30
             // The exit pops the locals in the reverse order of the pushes at the entry, then
             // discards the one argument. Changing one side without the other would give registers
             // back the wrong values.
             w.label("exit").op(ZU_WEX_OPPOP).reg("$d66");               // 31
             w.op(ZU_WEX_OPPOP).reg("$d65");                             // 32
             w.op(ZU_WEX_OPPOP).reg("$d64");                             // 33
             w.op(ZU_WEX_OPPOP).num(0);                                  // 34
             w.op(ZU_WEX_OPRET);                                         // 35
         }},
        {"many arguments, float reads, results of each kind", true,
         [](ZuWexAsm &w) {
             w.op(ZU_WEX_OPPUSHREG).num(2); // 0
             w.op(ZU_WEX_OPCALLFUNCTION)
                 .to("g", 10)
                 .num(7)
                 .real(-2.5f)
                 .reg("$f1")
                 .reg("$a1")
                 .reg("$d1")
                 .imm("x", ZU_WEX_IMMINT, 2, 2.9f, 5);                               // 1
             w.op(ZU_WEX_OPPOPREG).num(2);                                           // 2
             w.op(ZU_WEX_OPMOV).reg("$f3").reg("$f0");                               // 3
             w.op(ZU_WEX_OPMOV).reg("$d3").reg("$d0");                               // 4
             w.op(ZU_WEX_OPCALLFUNCTION).to("h", 32).reg("$a1").num(-1);             // 5
             w.op(ZU_WEX_OPMOV).reg("$a3").reg("$a0");                               // 6
             w.op(ZU_WEX_OPCALLFUNCTION).to("h", 32).reg("$f2").real(3e38f);         // 7
             w.op(ZU_WEX_OPMOV).reg("$d4").reg("$f0");                               // 8
             w.op(ZU_WEX_OPEND).reg("$d3");                                          // 9
             w.label("g").op(ZU_WEX_OPPUSH).reg("$d64");                             // 10
             w.op(ZU_WEX_OPPUSH).reg("$f64");                                        // 11
             w.op(ZU_WEX_OPPUSH).reg("$a64");                                        // 12
             // Three registers have been saved, in entries 0 to 2, and the six arguments follow in
             // 3 to 8 with the last one nearest. Entry 8 is thus the first argument, the integer
             // 7, read into a float register, and entry 7 the second, -2.5, read into an integer
             // one.
             w.op(ZU_WEX_OPGET).reg("$f64").num(8);                                  // 13
             w.op(ZU_WEX_OPGET).reg("$d64").num(7);                                  // 14
             w.op(ZU_WEX_OPGET).reg("$a64").num(5);                                  // 15
             // The remaining locals are saved after the gets, so the entry numbers above count
             // three saved registers. Saved before them, they would turn 8, 7 and 5 into 10, 9 and
             // 7.
             w.op(ZU_WEX_OPPUSH).reg("$d65");                                        // 16
             w.op(ZU_WEX_OPPUSH).reg("$f65");                                        // 17
             w.op(ZU_WEX_OPADD).reg("$f64").reg("$d64");                             // 18
             w.op(ZU_WEX_OPSETREG).num(0).reg("$f64");                               // 19
             w.op(ZU_WEX_OPPOP).reg("$f65");                                         // 20
             w.op(ZU_WEX_OPPOP).reg("$d65");                                         // 21
             w.op(ZU_WEX_OPPOP).reg("$a64");                                         // 22
             w.op(ZU_WEX_OPPOP).reg("$f64");                                         // 23
             w.op(ZU_WEX_OPPOP).reg("$d64");                                         // 24
             // From here on six pops remove the six arguments. Five discard their value and the
             // last goes to a float register, so the pops before the ret are not all alike.
             w.op(ZU_WEX_OPPOP).num(0);                                              // 25
             w.op(ZU_WEX_OPPOP).num(0);                                              // 26
             w.op(ZU_WEX_OPPOP).num(0);                                              // 27
             w.op(ZU_WEX_OPPOP).num(0);                                              // 28
             w.op(ZU_WEX_OPPOP).num(0);                                              // 29
             w.op(ZU_WEX_OPPOP).reg("$f66");                                         // 30: a float argument
             w.op(ZU_WEX_OPRET);                                                     // 31
             w.label("h").op(ZU_WEX_OPPUSH).reg("$a64");                             // 32
             w.op(ZU_WEX_OPGET).reg("$a64").num(2);                                  // 33
             w.op(ZU_WEX_OPGET).reg("$f65").num(1);                                  // 34
             // Chooses between two exits that return a float register and a long immediate, so one
             // function gives results of different kinds, and the moves after the calls read them
             // from $a0 and $f0.
             w.op(ZU_WEX_OPIFEQU).reg("$a64").num(-1).to("long", 40);                // 35
             w.op(ZU_WEX_OPPOP).reg("$a64");                                         // 36
             w.op(ZU_WEX_OPPOP).num(0);                                              // 37
             w.op(ZU_WEX_OPPOP).num(0);                                              // 38
             w.op(ZU_WEX_OPRETURN).reg("$f65");                                      // 39
             w.label("long").op(ZU_WEX_OPPOP).reg("$a64");                           // 40
             w.op(ZU_WEX_OPPOP).num(0);                                              // 41
             w.op(ZU_WEX_OPPOP).reg("$d66");                                         // 42
             w.op(ZU_WEX_OPRETURN).imm("y", ZU_WEX_IMMLONG, -4, -4.0f, 0x80000000u); // 43
         }},
        {"recursion past both stacks' first capacity", false,
         [](ZuWexAsm &w) {
             // Makes 301 nested calls, from 300 down to 0. Each holds its argument and two saved
             // registers, 903 entries on the data stack, besides one open call each. Entered at
             // "r" instead, the function could take the bits of 3e38f as its depth, which is why
             // this program runs from its start alone.
             w.op(ZU_WEX_OPCALLFUNCTION).to("r", 3).num(300);           // 0
             w.op(ZU_WEX_OPMOV).reg("$d3").reg("$d0");                  // 1
             w.op(ZU_WEX_OPEND).reg("$d3");                             // 2
             w.label("r").op(ZU_WEX_OPPUSH).reg("$d64");                // 3
             w.op(ZU_WEX_OPGET).reg("$d64").num(1);                     // 4
             w.op(ZU_WEX_OPPUSH).reg("$f64");                           // 5
             w.op(ZU_WEX_OPIFLOWEQU).reg("$d64").num(0).to("base", 11); // 6
             w.op(ZU_WEX_OPMOV).reg("$d1").reg("$d64");                 // 7
             w.op(ZU_WEX_OPSUB).reg("$d1").num(1);                      // 8
             w.op(ZU_WEX_OPCALLFUNCTION).to("r", 3).reg("$d1");         // 9
             w.op(ZU_WEX_OPGOTO).to("exit", 12);                        // 10
             w.label("base").op(ZU_WEX_OPSETREG).num(0).reg("$d64");    // 11
             w.label("exit").op(ZU_WEX_OPPOP).reg("$f64");              // 12
             w.op(ZU_WEX_OPPOP).reg("$d64");                            // 13
             w.op(ZU_WEX_OPPOP).num(0);                                 // 14
             w.op(ZU_WEX_OPRET);                                        // 15
         }},
        {"an entry reading past the stack", true,
         [](ZuWexAsm &w) {
             w.op(ZU_WEX_OPCALLFUNCTION).to("f", 2);     // 0
             w.op(ZU_WEX_OPEND).reg("$d3");              // 1
             w.label("f").op(ZU_WEX_OPPUSH).reg("$d64"); // 2
             // The three entries of preset() and the saved $d64 make four, numbered 0 to 3, so
             // entry 5 does not exist. On the nearly full stack it does, and the same entry
             // sequence then succeeds.
             w.op(ZU_WEX_OPGET).reg("$d64").num(5);      // 3
             w.op(ZU_WEX_OPPUSH).reg("$d65");            // 4
             w.op(ZU_WEX_OPPOP).reg("$d65");             // 5
             w.op(ZU_WEX_OPPOP).reg("$d64");             // 6
             w.op(ZU_WEX_OPRET);                         // 7
         }},
    };
    const std::vector<std::vector<uint32_t>> values = {
        {0, 7, (uint32_t)-1, (uint32_t)INT_MIN, word(2.75f), word(-3e9f), 5, 0},
        {word(notanumber), (uint32_t)INT_MIN, word(3e38f), (uint32_t)-1, 0x7FC01234u, word(-0.0f), 2, 3},
    };
    for (const tprogram &p : programs) {
        ZuWexAsm w("function");
        p.build(w);
        zu_twex *c = w.link();
        for (int address = 0; address < (p.everywhere ? c->nbinstruction : 1); address++)
            for (const auto &v : values) {
                agree(c, address, v, p.what);
                agree(c, address, v, std::string(p.what) + ", stack nearly full", true);
            }
        zu_wex_free(c);
    }
}

// The class's end: falling off it, and jumps outside it, are reported as
// the general forms report them.
TEST_F(WexStepsTest, MovesOutsideTheClassAreRefused)
{
    // The target is given as a number, since no label can stand for 99 in a class of three
    // instructions. The register is compared with itself, so with an integer the jump is always
    // taken.
    ZuWexAsm w("edge");
    w.op(ZU_WEX_OPIFEQU).reg("$d1").reg("$d1").num(99);
    w.op(ZU_WEX_OPMOV).reg("$d2").num(5);
    // The last instruction of the class, with no end after it. Started at 1, the run sets $d2 to
    // 5, then to 6, and moves on to index 3, which is outside; both the 6 and the error text must
    // match.
    w.op(ZU_WEX_OPADD).reg("$d2").num(1);
    zu_twex *c = w.link();
    agree(c, 0, {1, 1}, "jump out");
    agree(c, 1, {1, 1}, "run off the end");
    zu_wex_free(c);
}

// Steps follow what they were decoded from: a constant changed, an
// operation bound, operand texts dropped, another class freed under them.
TEST_F(WexStepsTest, StepsFollowChangesToTheClass)
{
    ZuWexAsm w("changes");
    // Two operands carry the name "limit", so changing the constant has to reach both
    // instructions: 3 + 3 gives 6 first, and 10 + 10 gives 20 after the change. A step still
    // holding one old value would give 13.
    w.op(ZU_WEX_OPMOV).reg("$d1").imm("limit", ZU_WEX_IMMINT, 3, 3.0f, 3);
    w.op(ZU_WEX_OPADD).reg("$d1").imm("limit", ZU_WEX_IMMINT, 3, 3.0f, 3);
    w.op(ZU_WEX_OPEND).reg("$d1");
    zu_twex *c = w.link();
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 6);
    // An ASSERT, because the results checked below mean nothing if the constant was not changed.
    ASSERT_EQ(zu_wex_modifyconstint(c, "limit", 10), 0);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 20);
    // Run again after this call with nothing else altered, so 20 shows that the result no longer
    // needs what it dropped.
    zu_wex_optimizememory(c);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 20);

    // A class whose variables come first goes: the variables move down,
    // and the steps of the class left follow them.
    ZuWexAsm first("first");
    // Added before the variable of the second class, so it has the lower index, and freeing its
    // class is what makes the other one move.
    zu_wex_addvariable(first.c, "a", ZU_WEX_INT, 1);
    first.op(ZU_WEX_OPEND).num(0);
    first.link();
    ZuWexAsm second("second");
    // The index is kept for the check at the end. It is valid as long as the first class exists;
    // after that the variable is one place lower.
    int v = zu_wex_addvariable(second.c, "b", ZU_WEX_INT, 4);
    second.op(ZU_WEX_OPMUL).reg("second::b").num(3);
    second.op(ZU_WEX_OPEND).reg("second::b");
    zu_twex *s = second.link();
    zu_wex_execute(s, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 12);
    // Freed between two runs of the other class, whose steps have already been decoded with the
    // old index of its variable.
    zu_wex_free(first.c);
    zu_wex_execute(s, 0, 0, 0.0f, nullptr);
    // The variable keeps its value over both the run and the move: 4 times 3 is 12, then 12 times
    // 3 is 36. A result of 12 or some unrelated number would mean that the step had not followed
    // it.
    EXPECT_EQ(zu_wex_getvariabledresult(), 36);
    // Looks at the variable itself at its new index, and so shows that the product was written
    // there and not just returned.
    EXPECT_EQ(zu_wex_getvariableint(v - 1), 36);
    zu_wex_free(s);
    zu_wex_free(c);
}

namespace {

// A script that spins without pumping input.
void spin(int debugmode)
{
    // Must come before the raise further down: with the default action the signal would kill the
    // process on the spot, and neither the loop nor the quit handler would run.
    zu_platform_catchsignals();
    zu_wex_install();
    ZuWexAsm w("spin");
    // Two instructions that go round for ever with no end and no call, so the loop has to notice
    // the quit by itself, even where it skips the goto.
    w.label("top").op(ZU_WEX_OPADD).reg("$d1").num(1);
    w.op(ZU_WEX_OPGOTO).to("top", 0);
    zu_twex *c = w.link();
    zu_sys_setdebugmode(debugmode);
    // The text goes to stderr because that is what EXPECT_EXIT matches, which proves that the
    // handler ran and not just that the process ended with the right code.
    zu_driver_setquithandler([] { fputs("spin: quit handler ran\n", stderr); });
    // Raised before the run starts, so the quit is already pending at the first instruction and
    // the test needs no timer or second thread.
    raise(SIGTERM);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    fputs("spin: the run returned\n", stderr);
    // Reached just when the run returns. The code 3 differs from 128 + SIGTERM, so the test then
    // fails instead of hanging or passing.
    exit(3);
}

} // namespace

// A quit asked for while a script spins ends the run through the quit
// handler, and the process with 128 + the signal, in both loops.
TEST_F(WexStepsTest, APendingQuitEndsASpinningRun)
{
    // EXPECT_EXIT runs the call in a child process, so the signal, the handlers and the exit leave
    // the test program itself untouched. With SIGTERM being 15, the expected code is 143.
    EXPECT_EXIT(spin(0), testing::ExitedWithCode(128 + SIGTERM), "spin: quit handler ran");
    EXPECT_EXIT(spin(1), testing::ExitedWithCode(128 + SIGTERM), "spin: quit handler ran");
}
