// The script machine: the instructions with their edge cases, typed memory
// operands, checked jumps, the stacks, nested runs and the debugger's stops.
#include "zu_testwex.h"
#include "zu_testwexasm.h"

#include "zu_mem.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

class WexMachineTest : public ZuDriverTest {
  protected:
    // Debug mode starts off, so tests that need growth warnings or the debugger turn it on
    // themselves.
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
        zu_sys_setdebugmode(0);
    }
    // The debugger is removed first, since the callback set by one test would otherwise still be
    // called in the next. The classes are freed before the base fixture closes down.
    void TearDown() override
    {
        zu_wextools_setdebugger(nullptr);
        zu_wex_freeall();
        ZuDriverTest::TearDown();
    }
};

// The three register banks share one index space, so the same setter and getter reach $d1 or $a1
// by index alone.
const int D1 = ZU_WEX_REGISTERD(1), F1 = ZU_WEX_REGISTERF(1), A1 = ZU_WEX_REGISTERA(1);

// One instruction "op a, b" on register 1 of the kind, preset to a.
struct tarith {
    int opcode;
    char kind;  // 'd', 'f' or 'a'
    double a;   // preset of the register
    char bkind; // 'i' int, 'f' float immediate, 'F' register $f2 preset to b
    // A double holds every int32 and every float exactly, so one table serves all three kinds. The
    // values are cast to the register's kind before they are used or compared.
    double b;
    double want; // the register afterwards
};

// The destination's kind decides the arithmetic. An int destination takes its operand as an int: 9
// divided by 2.9 is 9 / 2 = 4. Conversion to int saturates, so 3e9 gives INT_MAX, and not-a-number
// gives 0. A float register used with or and mod works on whole numbers: 1.9 or 2 is 1 | 2 = 3,
// and 7.5 mod 2.0 is 7 % 2 = 1.
TEST_F(WexMachineTest, ArithmeticByTheKindOfTheFirstOperand)
{
    const double nan = std::nan("");
    // Division truncates toward zero, and dividing by zero gives 0. INT_MIN / -1, which overflows
    // in C++, must give INT_MIN with remainder 0. Shift counts use their low eight bits: 257
    // shifts by 1, while 33 shifts every bit out. A right shift by 40 leaves only the sign, -1 or
    // 0. The square root of a negative number is 0; the preset 9 in that case proves that the 0
    // was really written.
    const tarith cases[] = {
        {ZU_WEX_OPDIV, 'd', 7, 'i', -2, -3},
        {ZU_WEX_OPDIV, 'd', 7, 'i', 0, 0},
        {ZU_WEX_OPMOD, 'd', -7, 'i', 2, -1},
        {ZU_WEX_OPMOD, 'd', 7, 'i', 0, 0},
        {ZU_WEX_OPDIV, 'd', INT_MIN, 'i', -1, INT_MIN},
        {ZU_WEX_OPMOD, 'd', INT_MIN, 'i', -1, 0},
        {ZU_WEX_OPDIV, 'a', INT_MIN, 'i', -1, INT_MIN},
        {ZU_WEX_OPMOD, 'a', INT_MIN, 'i', -1, 0},
        {ZU_WEX_OPDIV, 'f', 1.5, 'f', 0.0, 0.0},
        {ZU_WEX_OPMOD, 'f', 7.5, 'f', 2.0, 1.0},
        {ZU_WEX_OPSAL, 'd', 1, 'i', 33, 0},
        {ZU_WEX_OPSAL, 'd', 1, 'i', 257, 2},
        {ZU_WEX_OPSAR, 'd', -8, 'i', 40, -1},
        {ZU_WEX_OPSAR, 'd', 8, 'i', 40, 0},
        {ZU_WEX_OPSAR, 'd', -8, 'i', 1, -4},
        {ZU_WEX_OPADD, 'd', INT_MAX, 'i', 1, INT_MIN},
        {ZU_WEX_OPMUL, 'd', 65536, 'i', 65536, 0},
        {ZU_WEX_OPOR, 'f', 1.9, 'i', 2, 3.0},
        {ZU_WEX_OPMOV, 'd', 0, 'F', 3e9, INT_MAX},
        {ZU_WEX_OPMOV, 'd', 0, 'F', -3e9, INT_MIN},
        {ZU_WEX_OPMOV, 'd', 5, 'F', nan, 0},
        {ZU_WEX_OPDIV, 'd', 9, 'F', 2.9, 4},
        {ZU_WEX_OPMOV, 'f', 0, 'i', -3, -3.0},
        {0x20 /* abs */, 'd', 0, 'i', -5, 5},
        {0x20, 'd', 0, 'i', INT_MIN, INT_MIN},
        {0x20, 'f', 0, 'f', -2.5, 2.5},
        {0x21 /* sqrt */, 'f', 9, 'f', -4.0, 0.0},
        {0x21, 'f', 0, 'f', 16.0, 4.0},
        {0x21, 'd', 0, 'f', 10.0, 3},
    };
    for (const tarith &k : cases) {
        // The kind letter becomes part of the register name, "$d1" for 'd', and must agree with
        // the index chosen below, or the preset and the check would look at different registers.
        char name[8] = {'$', k.kind, '1', 0};
        ZuWexAsm w("arith");
        w.op(k.opcode).reg(name);
        if (k.bkind == 'i')
            w.num((int)k.b);
        else if (k.bkind == 'F')
            w.reg("$f2");
        else
            w.real((float)k.b);
        w.op(ZU_WEX_OPEND).num(0);
        zu_twex *c = w.link();
        int index = k.kind == 'd' ? D1 : k.kind == 'f' ? F1 : A1;
        if (k.kind == 'f')
            zu_wex_setvariablefloat(index, (float)k.a);
        else
            zu_wex_setvariableint(index, (int32_t)k.a);
        // The second operand's register is filled for every case, though only the 'F' cases read
        // it.
        zu_wex_setvariablefloat(ZU_WEX_REGISTERF(2), (float)k.b);
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
        if (k.kind == 'f')
            EXPECT_EQ(zu_test_fregister(index), (float)k.want) << k.opcode << " " << k.a << " " << k.b;
        else
            EXPECT_EQ((int32_t)zu_test_register(index), (int32_t)k.want) << k.opcode << " " << k.a << " " << k.b;
        // Division by zero, overflow and not-a-number are ordinary results here and must not mark
        // the run as failed.
        EXPECT_EQ(zu_wex_islastrunerror(), 0);
        zu_wex_free(c);
    }
}

TEST_F(WexMachineTest, ANotANumberIsNotEqual)
{
    // The jump goes to instruction 2, which ends with 1. If not-a-number counted as equal to 1.0,
    // the run would fall into instruction 1 and end with 0.
    ZuWexAsm w("nan");
    w.op(ZU_WEX_OPIFNOTEQU).reg("$f1").real(1.0f).to("yes", 2);
    w.op(ZU_WEX_OPEND).num(0);
    w.label("yes").op(ZU_WEX_OPEND).num(1);
    zu_twex *c = w.link();
    zu_wex_setvariablefloat(F1, std::nanf(""));
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
}

// peekuint8 $a1, 3 and the like over a buffer the register points at.
struct tpeek {
    int opcode;
    int offset;
    int32_t d;
    float f;
};

// One peek fills $d0, $f0 and $a0 together, each converted from the cell. Byte 200 read as int8 is
// 200 - 256 = -56. The unsigned 0x80000000 does not fit an int, so both the int and the float
// results show it as negative.
TEST_F(WexMachineTest, PeeksSetAllThreeFirstRegisters)
{
    uint8_t *b = static_cast<uint8_t *>(zu_mem_clearalloc(16));
    b[3] = 200;
    const uint32_t big = 0x80000000u;
    memcpy(b + 4, &big, 4);
    const double half = -2.5;
    memcpy(b + 8, &half, 8);
    const tpeek cases[] = {
        {0x31 /* peekuint8 */, 3, 200, 200.0f},
        {0x30 /* peekint8 */, 3, -56, -56.0f},
        {0x35 /* peekuint32 */, 4, INT_MIN, -2147483648.0f},
        {0x39 /* peekfloat64 */, 8, -2, -2.5f},
    };
    for (const tpeek &k : cases) {
        ZuWexAsm w("peek");
        w.op(k.opcode).reg("$a1").num(k.offset);
        // The run finishes with ret because end takes an operand and would overwrite the result
        // that the peek left in register 0.
        w.op(ZU_WEX_OPRET);
        zu_twex *c = w.link();
        zu_wex_setvariablevoid(A1, b);
        zu_wex_execute(c, 0, 0, 0.0f, nullptr);
        EXPECT_EQ(zu_wex_getvariabledresult(), k.d) << k.opcode;
        EXPECT_EQ(zu_wex_getvariablefresult(), k.f) << k.opcode;
        EXPECT_EQ(zu_wex_getvariablelresult(), k.d) << k.opcode;
        zu_wex_free(c);
    }
    // A null base reads 0.
    ZuWexAsm w("null");
    w.op(0x31).reg("$a2").num(3).op(ZU_WEX_OPEND).reg("$d0");
    zu_twex *c = w.link();
    // The 9 is passed in as the starting value of $d0, so the 0 found afterwards must come from
    // the peek through the null base and not from an untouched register.
    zu_wex_execute(c, 0, 9, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_wex_free(c);
    zu_mem_dealloc(b);
}

TEST_F(WexMachineTest, PokesWriteTheirCellsOnly)
{
    uint8_t *b = static_cast<uint8_t *>(zu_mem_alloc(16));
    // The 0xAA filling makes any byte written outside a cell visible.
    memset(b, 0xAA, 16);
    ZuWexAsm w("poke");
    w.op(0x43 /* pokefloat64 */).reg("$a1").num(0).real(1.5f);
    // Only four bytes are written: offsets 8 and 11 become 0xFF, while offset 12 still holds 0xAA.
    w.op(0x41 /* pokeint64 */).reg("$a1").num(8).num(-1);
    w.op(0x3e /* pokeint8 */).reg("$a2").num(0).num(7); // null base: nothing
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    zu_wex_setvariablevoid(A1, b);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    double d;
    memcpy(&d, b, 8);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(b[8], 0xFF);
    EXPECT_EQ(b[11], 0xFF);
    EXPECT_EQ(b[12], 0xAA);
    zu_wex_free(c);
    zu_mem_dealloc(b);
}

// mov $d2, $a1.<kind> and mov $f2, $a1.<kind> over one buffer.
struct taccess {
    // The access number selects how the bytes at the offset are read, and d and f are the values
    // expected in an int and a float register.
    int access;
    int offset;
    int32_t d;
    float f;
};

TEST_F(WexMachineTest, MemoryOperandsReadTheirKind)
{
    // The cells are laid out so that none overlaps another. Several access numbers read the same
    // bytes: 0xFE is -2 through 4 and 254 through 5, and the two bytes of -300 read as 65536 - 300
    // = 65236 through 7.
    uint8_t *b = static_cast<uint8_t *>(zu_mem_clearalloc(32));
    b[0] = 0xFE; // int8 -2, uint8 254
    const int16_t h = -300;
    memcpy(b + 2, &h, 2);
    const uint32_t big = 0x80000000u;
    memcpy(b + 4, &big, 4);
    const float f = -2.75f;
    memcpy(b + 8, &f, 4);
    const double g = 3.9;
    memcpy(b + 16, &g, 8);
    const taccess cases[] = {
        {4, 0, -2, -2.0f},
        {5, 0, 254, 254.0f},
        {6, 2, -300, -300.0f},
        {7, 2, 65236, 65236.0f},
        {9, 4, INT_MIN, -2147483648.0f},
        {11, 4, INT_MIN, -2147483648.0f},
        {2, 8, -2, -2.75f},
        {12, 8, -2, -2.75f},
        {13, 16, 3, 3.9f},
    };
    for (const taccess &k : cases) {
        ZuWexAsm w("access");
        // The same cell goes into both register kinds, because the conversion depends on the
        // destination: 3.9 becomes 3 in $d2 and stays 3.9f in $f2.
        w.op(ZU_WEX_OPMOV).reg("$d2").reg("$a1").at(k.access, k.offset);
        w.op(ZU_WEX_OPMOV).reg("$f2").reg("$a1").at(k.access, k.offset);
        w.op(ZU_WEX_OPEND).num(0);
        zu_twex *c = w.link();
        zu_wex_setvariablevoid(A1, b);
        zu_wex_execute(c, 0, 0, 0.0f, nullptr);
        EXPECT_EQ((int32_t)zu_test_register(ZU_WEX_REGISTERD(2)), k.d) << k.access;
        EXPECT_EQ(zu_test_fregister(ZU_WEX_REGISTERF(2)), k.f) << k.access;
        zu_wex_free(c);
    }

    // Writes: a float through a float64 cell is widened; an int through an
    // int8 cell keeps its low byte; a null base takes nothing.
    ZuWexAsm w("write");
    // The widened value is that of 1.9f, not of the double 1.9, so the check compares with
    // (double)1.9f. Offset 24 is the last place where eight bytes fit in this buffer.
    w.op(ZU_WEX_OPMOV).reg("$a1").at(13, 24).real(1.9f);
    w.op(ZU_WEX_OPMOV).reg("$d3").reg("$a1").at(13, 24);
    // 0x1FF is 511, and its low byte 0xFF lands in b[1]. The neighbouring cells are not meant to
    // change.
    w.op(ZU_WEX_OPMOV).reg("$a1").at(4, 1).num(0x1FF);
    w.op(ZU_WEX_OPMOV).reg("$a2").at(1, 0).num(5);
    // Pushed by its variable's kind: a float cell through a long register.
    w.op(ZU_WEX_OPPUSH).reg("$a1").at(2, 8);
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    zu_wex_setvariablevoid(A1, b);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    double wide;
    memcpy(&wide, b + 24, 8);
    EXPECT_EQ(wide, (double)1.9f);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(3)), 1);
    EXPECT_EQ(b[1], 0xFF);
    ASSERT_EQ(ptr_twexcontainer.nbstackdata, 1);
    // The entry's type follows the register $a1, which is long, and not the float cell it points
    // at, so -2.75 is stored as -2.
    EXPECT_EQ(ptr_twexcontainer.stackdata[0].type, ZU_WEX_LONG);
    EXPECT_EQ((int32_t)ptr_twexcontainer.stackdata[0].value, -2);
    // The data stack outlives the run, so the entry left there is dropped by hand.
    ptr_twexcontainer.nbstackdata = 0;
    zu_mem_dealloc(b);
}

// Each program's last executed instruction leads outside the class.
TEST_F(WexMachineTest, JumpsOutsideTheClassEndTheRun)
{
    struct tcase {
        const char *keyword;
        // A lambda without captures converts to a plain function pointer, which lets each row
        // carry its own program.
        void (*build)(ZuWexAsm &);
    };
    // The mov in front takes index 0, so each row starts at index 1. A nop or mov as the last
    // instruction fails by running on to index 2. In the ret row, goto 3 reaches the callfunction,
    // which enters ret at 2; the return address is then 4, outside the class, and the error is
    // reported for ret and not for the call.
    const tcase cases[] = {
        {"goto", [](ZuWexAsm &w) { w.op(ZU_WEX_OPGOTO).num(99); }},
        {"gosub", [](ZuWexAsm &w) { w.op(ZU_WEX_OPGOSUB).num(-1); }},
        {"ifequ", [](ZuWexAsm &w) { w.op(ZU_WEX_OPIFEQU).num(1).num(1).num(5); }},
        {"iflow", [](ZuWexAsm &w) { w.op(ZU_WEX_OPIFLOW).num(1).num(2).num(-3); }},
        {"nop", [](ZuWexAsm &w) { w.op(ZU_WEX_OPNOP); }},
        {"mov", [](ZuWexAsm &w) { w.op(ZU_WEX_OPMOV).reg("$d1").num(4); }},
        {"callfunction", [](ZuWexAsm &w) { w.op(ZU_WEX_OPCALLFUNCTION).num(40); }},
        // callfunction as the last instruction returns past the end.
        {"ret", [](ZuWexAsm &w) { w.op(ZU_WEX_OPGOTO).num(3).op(ZU_WEX_OPRET).op(ZU_WEX_OPCALLFUNCTION).num(2); }},
        {"return",
         [](ZuWexAsm &w) { w.op(ZU_WEX_OPGOTO).num(3).op(ZU_WEX_OPRETURN).num(1).op(ZU_WEX_OPCALLFUNCTION).num(2); }},
    };
    for (const tcase &k : cases) {
        ZuWexAsm w("jumps");
        w.op(ZU_WEX_OPMOV).reg("$d5").num(1);
        k.build(w);
        zu_twex *c = w.link();
        // The trace mode is cleared for each row, so the 1 found afterwards was set by this run.
        ptr_twexcontainer.tracemode = 0;
        // The return value is 0 even for a failed jump. Only zu_wex_islastrunerror tells the two
        // endings apart, and the call stack must be unwound all the same.
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0) << k.keyword;
        std::string message = std::string("Error: '") + k.keyword + "' pointer to an invalid address";
        EXPECT_TRUE(zu_test_printed(message)) << message;
        EXPECT_EQ(ptr_twexcontainer.tracemode, 1) << k.keyword;
        EXPECT_EQ(zu_wex_islastrunerror(), 1) << k.keyword;
        EXPECT_EQ(ptr_twexcontainer.nbstack, 0) << k.keyword;
        ptr_twexcontainer.nbstackdata = 0;
        zu_wex_free(c);
    }
    // A run that ends well clears the flag.
    ZuWexAsm w("fine");
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_islastrunerror(), 0);
}

TEST_F(WexMachineTest, RegisterSetsThroughTheDataStack)
{
    ZuWexAsm w("sets");
    // A set is the $d, $f and $a register of one number, held as three entries on the data stack.
    // Pushing set 3 and popping into set 5 therefore copies all three registers. The setreg
    // converts its one value for each kind: -2.5 gives -2 in $d7 and stays -2.5 in $f7.
    w.op(0x06 /* pushreg */).num(3);
    w.op(0x07 /* popreg */).num(5);
    w.op(ZU_WEX_OPSETREG).num(7).real(-2.5f);
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    zu_wex_setvariableint(ZU_WEX_REGISTERD(3), 11);
    zu_wex_setvariablefloat(ZU_WEX_REGISTERF(3), 1.25f);
    zu_wex_setvariableint(ZU_WEX_REGISTERA(3), 0x1234);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(5)), 11);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(5)), 1.25f);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERA(5)), 0x1234);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(7)), -2);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(7)), -2.5f);
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);

    // Two entries are too few for a set; a set number past 127 is none.
    ZuWexAsm e("short");
    // The refused popreg must take nothing, so both entries are still counted afterwards.
    e.op(ZU_WEX_OPPUSH).num(1).op(ZU_WEX_OPPUSH).num(2).op(0x07).num(1).op(ZU_WEX_OPEND).num(0);
    zu_twex *d = e.link();
    zu_wex_execute(d, 0, 0, 0.0f, nullptr);
    EXPECT_TRUE(zu_test_printed("Error: 'popreg' stackdata empty"));
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 2);
    ptr_twexcontainer.nbstackdata = 0;
    ZuWexAsm f("range");
    // Valid set numbers run from 0 to 127, which makes 128 the first one refused.
    f.op(0x06).num(128).op(ZU_WEX_OPEND).num(0);
    zu_wex_execute(f.link(), 0, 0, 0.0f, nullptr);
    EXPECT_TRUE(zu_test_printed("Error: 'pushreg' register index not valid"));
}

TEST_F(WexMachineTest, StacksOfNoCapacityGrow)
{
    ZuWexAsm w("grow");
    for (int i = 0; i < 6; i++)
        w.op(ZU_WEX_OPPUSH).num(i + 1);
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    // As a class file that stored capacities of 0 leaves them.
    twexcontainer &s = ptr_twexcontainer;
    // Blocks, addresses and capacities are reset together, so that no address of a freed block
    // stays behind. Growth must cope with a capacity of 0, which multiplying alone would never
    // raise. The run's own entry needs room in the call stack as well, hence at least 1 there.
    zu_mem_dealloc(s.stack.get());
    zu_mem_dealloc(s.stackdata.get());
    s.stack.address = s.stackdata.address = 0;
    s.sizestack = s.sizestackdata = 0;
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_GE(s.sizestackdata, 6);
    EXPECT_GE(s.sizestack, 1);
    ASSERT_EQ(s.nbstackdata, 6);
    // The values must survive every move of the block as it grows, in the order they were pushed.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s.stackdata[i].value, (uint32_t)i + 1);
    EXPECT_EQ(s.nbstack, 0);
    s.nbstackdata = 0;
}

TEST_F(WexMachineTest, GrowthWarnsInDebugModeOnly)
{
    // The sub routine pushes twice and returns, which makes the gosub and the second push each
    // exceed a capacity set below.
    ZuWexAsm w("warned");
    w.op(ZU_WEX_OPGOSUB).to("sub", 2).op(ZU_WEX_OPEND).num(0);
    w.label("sub").op(ZU_WEX_OPPUSH).num(1).op(ZU_WEX_OPPUSH).num(2).op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    for (int debug = 0; debug <= 1; debug++) {
        zu_sys_setdebugmode(debug);
        ptr_twexcontainer.tracemode = 0;
        // Room for the run's marker and one more entry of data.
        ptr_twexcontainer.sizestack = 1;
        // One of the two places is already taken. The first push fills the other and the second
        // has to grow the stack, so there is one push warning and the count ends at 3.
        ptr_twexcontainer.sizestackdata = 2;
        ptr_twexcontainer.nbstackdata = 1;
        // With debug mode off nothing may follow this line, and reading just the last console line
        // proves it.
        zu_winbox_printconsol("marker");
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
        EXPECT_EQ(ptr_twexcontainer.nbstackdata, 3);
        std::vector<std::string> lines = zu_test_consollines(debug ? 6 : 1);
        if (debug)
            EXPECT_EQ(lines, (std::vector<std::string>{"marker", "Warning: 'gosub' stack overflow", "Line:1", "warned",
                                                       "Warning: 'push' stackdata overflow", "Line:0"}));
        else
            EXPECT_EQ(lines, std::vector<std::string>{"marker"});
    }
    ptr_twexcontainer.nbstackdata = 0;
}

TEST_F(WexMachineTest, StringStack)
{
    // popstring with nothing pushed does nothing.
    ZuWexAsm w("strings");
    // One string is pushed and two are popped, so the second popstring meets an empty stack. It
    // must neither fail nor leave an error.
    w.op(0x10 /* pushstring */).reg("$a1");
    w.op(0x11 /* popstring */).op(0x11);
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_NE(zu_wex_getvariableint(A1), 0);
    EXPECT_EQ(ptr_twexthread.stringstack, nullptr);

    // A string left behind by the outermost run is reported.
    ZuWexAsm l("left");
    l.op(0x10).reg("$a1").op(ZU_WEX_OPEND).num(0);
    zu_twex *d = l.link();
    // The leftover string turns the result into -1 and is also removed, so the next run of the
    // other class starts from an empty stack and returns 0 again.
    EXPECT_EQ(zu_wex_execute(d, 0, 0, 0.0f, nullptr), -1);
    EXPECT_TRUE(zu_test_printed("Error: zu_wex_execute() stringstack not empty"));
    EXPECT_EQ(ptr_twexthread.stringstack, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
}

// An engine call that runs a label of another class by itself.
zu_twex *nestedclass = nullptr;
// The engine function takes no C++ parameters, so the test passes the class and address to it, and
// gets the results back, through these globals.
int nestedaddress = 0, nestedresult = 0;
int32_t seenbefore = 0, seenafter = 0;

// The same argument is read before and after the nested run. Both reads must give the caller's 42,
// which shows that the inner run does not disturb the arguments of the call in progress.
int32_t runnested(void)
{
    zu_wex_getargumentint(0, &seenbefore);
    nestedresult = zu_wex_execute(nestedclass, nestedaddress, 0, 0.0f, nullptr);
    zu_wex_getargumentint(0, &seenafter);
    return 5;
}

TEST_F(WexMachineTest, NestedRunsLeaveTheCallerInPlace)
{
    // inner: gosub a / mov $d5, 99 / a: gosub b / b: end 7
    ZuWexAsm in("inner");
    in.label("deep").op(ZU_WEX_OPGOSUB).to("a", 2);
    in.op(ZU_WEX_OPMOV).reg("$d5").num(99);
    in.label("a").op(ZU_WEX_OPGOSUB).to("b", 3);
    in.label("b").op(ZU_WEX_OPEND).num(7);
    nestedclass = in.link();
    nestedaddress = 0;

    // outer: callwexfunction inner, deep / mov $d6, $d0 / call run 42 / mov $d7, 1 / end 0
    ZuWexAsm out("outer");
    uint32_t self = zu_addr32(nestedclass);
    // The target class is given by its address, stored in each of the three kinds an operand can
    // be read as. The second operand holds the address of the instruction to enter.
    out.op(ZU_WEX_OPCALLWEXFUNCTION)
        .imm("class::inner", -16, (int32_t)self, (float)self, self)
        .imm("inner::deep", -17, 0, 0.0f, zu_addr32(&nestedclass->instruction[0]));
    out.op(ZU_WEX_OPMOV).reg("$d6").reg("$d0");
    out.call("test_runnested").num(42);
    // This mov runs only if the outer program goes on after the engine call, at its own next
    // instruction.
    out.op(ZU_WEX_OPMOV).reg("$d7").num(1);
    out.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = out.link();
    zu_wex_registerintfunction(c, "test_runnested", runnested);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(5)), 0);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(6)), 7);
    EXPECT_EQ(nestedresult, 0);
    EXPECT_EQ(seenbefore, 42);
    // Equal values here mean that the caller's arguments were restored or never touched by the
    // nested run.
    EXPECT_EQ(seenafter, 42);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(7)), 1);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    // Both the script call and the nested run have to give back their entries, and no class may
    // remain marked as current.
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    EXPECT_EQ(ptr_twexthread.current, nullptr);

    // A nested run leaves its string to the outermost one to report.
    ZuWexAsm s("pushes");
    s.op(0x10).reg("$a1").op(ZU_WEX_OPEND).num(0);
    nestedclass = s.link();
    // Starting at index 2 skips the callwexfunction and goes straight to the engine call, which
    // now runs the class that leaves a string. The nested run still reports 0, and the outer one
    // returns -1.
    EXPECT_EQ(zu_wex_execute(c, 2, 0, 0.0f, nullptr), -1);
    EXPECT_EQ(nestedresult, 0);
    EXPECT_TRUE(zu_test_printed("Error: zu_wex_execute() stringstack not empty"));
}

TEST_F(WexMachineTest, CallIntoAnotherClassPassesArguments)
{
    // add2: pop $d1 / pop $d2 / add $d1, $d2 / end $d1
    ZuWexAsm callee("callee");
    // The callee finds its arguments on the data stack and must pop exactly as many as were
    // passed. That is why the stack is checked to be empty after the run.
    callee.label("add2").op(ZU_WEX_OPPOP).reg("$d1").op(ZU_WEX_OPPOP).reg("$d2");
    callee.op(ZU_WEX_OPADD).reg("$d1").reg("$d2").op(ZU_WEX_OPEND).reg("$d1");
    zu_twex *target = callee.link();
    ZuWexAsm caller("caller");
    uint32_t self = zu_addr32(target);
    caller.op(ZU_WEX_OPCALLWEXFUNCTION)
        .imm("class::callee", -16, (int32_t)self, (float)self, self)
        .imm("callee::add2", -17, 0, 0.0f, 0)
        .num(30)
        .num(12);
    caller.op(ZU_WEX_OPEND).reg("$d0");
    // A value that is no class is refused.
    caller.op(ZU_WEX_OPCALLWEXFUNCTION).num(12345).num(0).op(ZU_WEX_OPEND).num(0);
    zu_twex *c = caller.link();
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);
    // The run starts at index 2, the call whose operand 12345 is no class. The run must end with
    // the error flag set and not follow that value.
    zu_wex_execute(c, 2, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_islastrunerror(), 1);
}

TEST_F(WexMachineTest, CompiledCallIntoAnotherClass)
{
    // The order of the arguments matters in this callee: the last one is popped first. Called with
    // 4 and 2, it computes 2 * 10 + 4 = 24, and with 7 and 4 it computes 4 * 10 + 7 = 47. The end
    // 0 in front shows that the call enters at the label and not at the start of the class.
    zu_twex *callee = zu_testcompile({"end 0", "label add2", "pop $d1", "pop $d2", "$d1 = $d1 * 10 + $d2", "end $d1"});
    ASSERT_NE(callee, nullptr);
    std::string name = callee->name;
    // The class name is known only after the callee is compiled, so the caller's text is built
    // around it and the callee has to be compiled first.
    zu_twex *caller =
        zu_testcompile({"$d5 = 4", "callwexfunction " + name + ", " + name + "::add2, $d5, 2", "$d6 = $d0",
                        "callwexfunction " + name + ", " + name + "::add2, 7, $d5", "$d7 = $d0 + $d6", "end $d7"});
    ASSERT_NE(caller, nullptr);
    EXPECT_EQ(zu_wex_execute(caller, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(6)), 24);
    EXPECT_EQ(zu_wex_getvariabledresult(), 24 + 47);
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    EXPECT_EQ(zu_wex_islastrunerror(), 0);
}

// The compiler writes abs with its source and sqrt in place.
TEST_F(WexMachineTest, CompiledAbsAndSqrt)
{
    // The abs of $f1 must leave its source at -2.5, because the last sqrt relies on that negative
    // value to give 0. The root of 10 in $d3 is cut to 3.
    zu_twex *c = zu_testcompile({"$f1 = -2.5", "abs $f2, $f1", "abs $d2, -7", "$f3 = 16.0", "sqrt $f3", "$d3 = 10",
                                 "sqrt $d3", "sqrt $f1", "end 0"});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(2)), 2.5f);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(2)), 7);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(3)), 4.0f);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(3)), 3);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(1)), 0.0f);
}

// The addresses at which the machine stopped, in order, and the answers still to be given. The
// callback has no other way to share data with the test.
std::vector<int> asked;
std::vector<int> answers;

int answer(zu_twex *, int address)
{
    asked.push_back(address);
    // The first registers the debugger changes are put back.
    zu_wex_setvariableint(0, -777);
    // When the prepared answers run out, tracing is switched off, so that a run with an unexpected
    // stop still comes to an end and shows the extra address in the list.
    if (answers.empty()) return zu_wex_tracedisable;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// An answer of 0 steps to the next instruction, and a positive address runs on until that
// instruction is reached. Stepping over at index 1 stops next at 2, so 4 and 5 inside the
// subroutine are not shown.
TEST_F(WexMachineTest, DebuggerAnswers)
{
    // 0 mov $d5, 1 / 1 gosub sub / 2 nop / 3 end $d0 / sub: 4 nop / 5 ret
    ZuWexAsm w("traced");
    w.op(ZU_WEX_OPMOV).reg("$d5").num(1);
    w.op(ZU_WEX_OPGOSUB).to("sub", 4);
    w.op(ZU_WEX_OPNOP);
    w.op(ZU_WEX_OPEND).reg("$d0");
    w.label("sub").op(ZU_WEX_OPNOP).op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    zu_wextools_setdebugger(answer);
    zu_sys_setdebugmode(1);
    struct tcase {
        std::vector<int> answers;
        std::vector<int> asked;
        int d5; // 0 when the first instruction never ran
    };
    const tcase cases[] = {
        // Stepping: every instruction, the ending one shown once more.
        {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 4, 5, 2, 3, 3}, 1},
        {{zu_wex_traceterminate}, {0}, 0},
        {{zu_wex_tracedisable}, {0}, 1},
        // Run to 2, then step once.
        {{2, 0, zu_wex_tracedisable}, {0, 2, 3}, 1},
        // Step over the subroutine.
        {{0, zu_wex_tracestepover, zu_wex_tracedisable}, {0, 1, 2}, 1},
    };
    for (const tcase &k : cases) {
        asked.clear();
        answers = k.answers;
        // $d5 starts at 0, and instruction 0 sets it to 1, so its value tells whether the run was
        // terminated before the first instruction.
        zu_wex_setvariableint(ZU_WEX_REGISTERD(5), 0);
        // An earlier case may have switched tracing off, so a stop is requested again before each
        // run.
        zu_wex_setbreakpoint();
        // The 31 starts in $d0 and comes back through end $d0. The callback writes -777 into that
        // register at every stop, so a result of 31 proves that the register was put back.
        EXPECT_EQ(zu_wex_execute(c, 0, 31, 0.0f, nullptr), 0);
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(5)), k.d5);
        if (k.d5 != 0) {
            EXPECT_EQ(zu_wex_getvariabledresult(), 31);
        }
        EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    }
    // An error asks for a stop at the next run, not at once.
    ZuWexAsm e("error");
    // The pop meets an empty data stack, which is the error that sets the trace mode.
    e.op(ZU_WEX_OPPOP).reg("$d1").op(ZU_WEX_OPEND).num(0);
    zu_twex *d = e.link();
    asked.clear();
    ptr_twexcontainer.tracemode = 0;
    zu_wex_execute(d, 0, 0, 0.0f, nullptr);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ptr_twexcontainer.tracemode, 1);
    // This run starts at index 2, and the stop asked for by the earlier error comes at that first
    // instruction. No answers are left, so tracing is switched off after the single stop.
    zu_wex_execute(c, 2, 0, 0.0f, nullptr);
    EXPECT_EQ(asked, std::vector<int>{2});
}

} // namespace
