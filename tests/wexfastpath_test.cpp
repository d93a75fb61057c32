// The machine's fast forms (a plain variable as the first operand, plain
// other operands) against its general forms: the same instruction run once
// on a variable and once on a memory cell of the variable's kind, which
// takes the general readers and writers, must leave the same word.
#include "zu_testwex.h"
#include "zu_testwexasm.h"

#include "zu_mem.h"
#include "zu_wextools.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

class WexFastPathTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
        zu_sys_setdebugmode(0);
        cell = static_cast<uint32_t *>(zu_mem_clearalloc(16));
    }
    void TearDown() override
    {
        zu_mem_dealloc(cell);
        zu_wex_freeall();
        ZuDriverTest::TearDown();
    }
    uint32_t *cell = nullptr;
};

uint32_t word(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// Registers of set 1 are the plain variables; $a5 points at the cell.
const char *const regname[3] = {"$d1", "$f1", "$a1"};
const int regindex[3] = {ZU_WEX_REGISTERD(1), ZU_WEX_REGISTERF(1), ZU_WEX_REGISTERA(1)};
// Cell kinds read and written as int, float and long.
const int cellkind[3] = {1, 2, 3};

// The second operand: an immediate with its three forms, or register 2 of
// a kind preset to a word.
struct tsource {
    char form; // 'i' immediate, 'd', 'f' or 'a' register
    int32_t i;
    float f;
    uint32_t p;
    uint32_t preset;
};

void addsource(ZuWexAsm &w, const tsource &b)
{
    if (b.form == 'i')
        w.imm("7", ZU_WEX_IMMINT, b.i, b.f, b.p);
    else
        w.reg(b.form == 'd' ? "$d2" : b.form == 'f' ? "$f2" : "$a2");
}

void presetsource(const tsource &b)
{
    int index = b.form == 'd' ? ZU_WEX_REGISTERD(2) : b.form == 'f' ? ZU_WEX_REGISTERF(2) : ZU_WEX_REGISTERA(2);
    if (b.form != 'i') ptr_twexcontainer.variable[index].value = b.preset;
}

// The plain variable of a kind and the cell $a5 points at hold the same
// word, the second operand its preset.
void presetboth(uint32_t *cell, const tsource &b, int kind, uint32_t preset)
{
    presetsource(b);
    zu_wex_setvariablevoid(ZU_WEX_REGISTERA(5), cell);
    ptr_twexcontainer.variable[regindex[kind]].value = preset;
    cell[0] = preset;
}

const float notanumber = std::nanf("");

const tsource sources[] = {
    {'i', 3, 3.0f, 3, 0},
    {'i', 0, 0.0f, 0, 0},
    {'i', -1, -1.0f, 0xFFFFFFFFu, 0},
    {'i', INT_MIN, -2147483648.0f, 0x80000000u, 0},
    {'i', 2, 2.9f, 5, 0}, // three different forms: each reader takes its own
    {'d', 0, 0, 0, (uint32_t)-7},
    {'d', 0, 0, 0, 0},
    {'d', 0, 0, 0, (uint32_t)INT_MAX},
    {'f', 0, 0, 0, word(2.9f)},
    {'f', 0, 0, 0, word(-3e9f)},
    {'f', 0, 0, 0, word(0.0f)},
    {'f', 0, 0, 0, word(notanumber)},
    {'a', 0, 0, 0, 0x80000000u},
    {'a', 0, 0, 0, 65536},
};

const uint32_t presets[] = {0,           7,           (uint32_t)-7, (uint32_t)INT_MAX, 0x80000000u,
                            word(2.75f), word(-2.5f), word(3e9f),   word(notanumber),  65536};

} // namespace

TEST_F(WexFastPathTest, ArithmeticAndMovesAgree)
{
    const int opcodes[] = {ZU_WEX_OPMOV, ZU_WEX_OPADD, ZU_WEX_OPSUB, ZU_WEX_OPMUL, ZU_WEX_OPDIV,
                           ZU_WEX_OPMOD, ZU_WEX_OPAND, ZU_WEX_OPOR,  ZU_WEX_OPXOR};
    for (int opcode : opcodes) {
        for (int kind = 0; kind < 3; kind++) {
            for (const tsource &b : sources) {
                ZuWexAsm w("agree");
                w.op(opcode).reg(regname[kind]);
                addsource(w, b);
                w.op(opcode).reg("$a5").at(cellkind[kind], 0);
                addsource(w, b);
                w.op(ZU_WEX_OPEND).num(0);
                zu_twex *c = w.link();
                for (uint32_t preset : presets) {
                    presetboth(cell, b, kind, preset);
                    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
                    EXPECT_EQ(zu_test_register(regindex[kind]), cell[0])
                        << "opcode " << opcode << " kind " << kind << " b " << b.form << b.i << "/" << b.preset
                        << " preset " << preset;
                }
                EXPECT_EQ(zu_wex_islastrunerror(), 0);
                zu_wex_free(c);
            }
        }
    }
}

TEST_F(WexFastPathTest, ComparisonsAgree)
{
    const int opcodes[] = {ZU_WEX_OPIFEQU,      ZU_WEX_OPIFNOTEQU, ZU_WEX_OPIFGREAT,
                           ZU_WEX_OPIFGREATEQU, ZU_WEX_OPIFLOW,    ZU_WEX_OPIFLOWEQU};
    for (int opcode : opcodes) {
        for (int kind = 0; kind < 3; kind++) {
            for (const tsource &b : sources) {
                // $d3 := 1 when the plain form jumps, $d4 := 1 when the cell
                // form does.
                ZuWexAsm w("compare");
                w.op(opcode).reg(regname[kind]);
                addsource(w, b);
                w.to("plain", 2);
                w.op(ZU_WEX_OPGOTO).to("cell", 3);
                w.label("plain").op(ZU_WEX_OPMOV).reg("$d3").num(1);
                w.label("cell").op(opcode).reg("$a5").at(cellkind[kind], 0);
                addsource(w, b);
                w.to("taken", 5);
                w.op(ZU_WEX_OPEND).num(0);
                w.label("taken").op(ZU_WEX_OPMOV).reg("$d4").num(1);
                w.op(ZU_WEX_OPEND).num(0);
                zu_twex *c = w.link();
                for (uint32_t preset : presets) {
                    presetboth(cell, b, kind, preset);
                    zu_wex_setvariableint(ZU_WEX_REGISTERD(3), 0);
                    zu_wex_setvariableint(ZU_WEX_REGISTERD(4), 0);
                    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
                    EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERD(3)), zu_test_register(ZU_WEX_REGISTERD(4)))
                        << "opcode " << opcode << " kind " << kind << " b " << b.form << b.i << "/" << b.preset
                        << " preset " << preset;
                }
                EXPECT_EQ(zu_wex_islastrunerror(), 0);
                zu_wex_free(c);
            }
        }
    }
}

// A variable of a kind outside int, float and long takes no fast form: as
// a first operand it is never written, as a second it reads as zero.
TEST_F(WexFastPathTest, VariablesOfOtherKindsKeepTheGeneralRules)
{
    const int d4 = ZU_WEX_REGISTERD(4);
    for (int type : {3, -1}) {
        ZuWexAsm w("other");
        w.op(ZU_WEX_OPMOV).reg("$d4").num(9);
        w.op(ZU_WEX_OPADD).reg("$d4").num(9);
        w.op(ZU_WEX_OPAND).reg("$d4").num(9);
        w.op(ZU_WEX_OPPOP).reg("$d4");
        w.op(ZU_WEX_OPMOV).reg("$d1").reg("$d4");
        w.op(ZU_WEX_OPMOV).reg("$f1").reg("$d4");
        w.op(ZU_WEX_OPPUSH).reg("$d4");
        w.op(ZU_WEX_OPEND).num(0);
        zu_twex *c = w.link();
        ptr_twexcontainer.variable[d4].type = type;
        ptr_twexcontainer.variable[d4].value = 5;
        zu_wex_setvariableint(ZU_WEX_REGISTERD(1), 77);
        zu_wex_setvariablefloat(ZU_WEX_REGISTERF(1), 7.5f);
        ptr_twexcontainer.nbstackdata = 0;
        zu_wex_pushint(3);
        zu_wex_execute(c, 0, 0, 0.0f, nullptr);
        EXPECT_EQ(zu_test_register(d4), 5u) << type;
        EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(1)), 0) << type;
        EXPECT_EQ(zu_test_fregister(ZU_WEX_REGISTERF(1)), 0.0f) << type;
        // The push leaves its entry as it was made: no type, no value.
        ASSERT_EQ(ptr_twexcontainer.nbstackdata, 1);
        EXPECT_EQ(ptr_twexcontainer.stackdata[0].type, 0);
        EXPECT_EQ(ptr_twexcontainer.stackdata[0].value, 0u);
        ptr_twexcontainer.nbstackdata = 0;
        ptr_twexcontainer.variable[d4].type = ZU_WEX_INT;
        zu_wex_free(c);
    }
}

// Pops and gets into a plain variable against the same into a cell of the
// variable's kind; pushes of plain variables keep the word as it is.
TEST_F(WexFastPathTest, DataStackTransfersAgree)
{
    struct {
        int type;
        uint32_t value;
    } const entries[] = {{ZU_WEX_INT, (uint32_t)-7},
                         {ZU_WEX_INT, (uint32_t)INT_MIN},
                         {ZU_WEX_FLOAT, word(-2.75f)},
                         {ZU_WEX_FLOAT, word(3e9f)},
                         {ZU_WEX_FLOAT, word(notanumber)},
                         {ZU_WEX_LONG, 0x80000000u},
                         {ZU_WEX_LONG, 0xFFFFFFFFu},
                         {3, 12},
                         {-1, 12}};
    for (int kind = 0; kind < 3; kind++) {
        for (int opcode : {ZU_WEX_OPPOP, ZU_WEX_OPGET}) {
            ZuWexAsm w("transfer");
            w.op(opcode).reg(regname[kind]);
            if (opcode == ZU_WEX_OPGET) w.num(0);
            w.op(opcode).reg("$a5").at(cellkind[kind], 0);
            if (opcode == ZU_WEX_OPGET) w.num(0);
            w.op(ZU_WEX_OPEND).num(0);
            zu_twex *c = w.link();
            for (const auto &e : entries) {
                ptr_twexcontainer.nbstackdata = 0;
                zu_wexcontainer_allocstackdata(4);
                ptr_twexcontainer.stackdata[0] = {e.type, e.value, 0};
                ptr_twexcontainer.stackdata[1] = {e.type, e.value, 0};
                ptr_twexcontainer.nbstackdata = 2;
                ptr_twexcontainer.variable[regindex[kind]].value = 0x5A5A5A5Au;
                cell[0] = 0x5A5A5A5Au;
                zu_wex_setvariablevoid(ZU_WEX_REGISTERA(5), cell);
                zu_wex_execute(c, 0, 0, 0.0f, nullptr);
                EXPECT_EQ(zu_test_register(regindex[kind]), cell[0])
                    << "opcode " << opcode << " kind " << kind << " entry " << e.type << "/" << e.value;
            }
            ptr_twexcontainer.nbstackdata = 0;
            zu_wex_free(c);
        }
    }

    // Pushes: the variable's type and its word, a not-a-number's bits too.
    ZuWexAsm w("push");
    w.op(ZU_WEX_OPPUSH).reg("$d1");
    w.op(ZU_WEX_OPPUSH).reg("$f1");
    w.op(ZU_WEX_OPPUSH).reg("$a1");
    w.op(ZU_WEX_OPEND).num(0);
    zu_twex *c = w.link();
    const uint32_t quiet = 0x7FC01234u;
    ptr_twexcontainer.nbstackdata = 0;
    ptr_twexcontainer.variable[regindex[0]].value = (uint32_t)-9;
    ptr_twexcontainer.variable[regindex[1]].value = quiet;
    ptr_twexcontainer.variable[regindex[2]].value = 0x80000001u;
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    ASSERT_EQ(ptr_twexcontainer.nbstackdata, 3);
    EXPECT_EQ(ptr_twexcontainer.stackdata[0].type, ZU_WEX_INT);
    EXPECT_EQ(ptr_twexcontainer.stackdata[0].value, (uint32_t)-9);
    EXPECT_EQ(ptr_twexcontainer.stackdata[1].type, ZU_WEX_FLOAT);
    EXPECT_EQ(ptr_twexcontainer.stackdata[1].value, quiet);
    EXPECT_EQ(ptr_twexcontainer.stackdata[2].type, ZU_WEX_LONG);
    EXPECT_EQ(ptr_twexcontainer.stackdata[2].value, 0x80000001u);
    ptr_twexcontainer.nbstackdata = 0;
    zu_wex_free(c);
}

// setreg from a plain variable against the same from a cell of its kind.
TEST_F(WexFastPathTest, SetRegisterAgrees)
{
    for (int kind = 0; kind < 3; kind++) {
        ZuWexAsm w("setreg");
        w.op(ZU_WEX_OPSETREG).num(3).reg(regname[kind]);
        w.op(ZU_WEX_OPSETREG).num(4).reg("$a5").at(cellkind[kind], 0);
        w.op(ZU_WEX_OPEND).num(0);
        zu_twex *c = w.link();
        for (uint32_t preset : presets) {
            ptr_twexcontainer.variable[regindex[kind]].value = preset;
            cell[0] = preset;
            zu_wex_setvariablevoid(ZU_WEX_REGISTERA(5), cell);
            zu_wex_execute(c, 0, 0, 0.0f, nullptr);
            EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERD(3)), zu_test_register(ZU_WEX_REGISTERD(4)))
                << kind << " " << preset;
            EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERF(3)), zu_test_register(ZU_WEX_REGISTERF(4)))
                << kind << " " << preset;
            EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERA(3)), zu_test_register(ZU_WEX_REGISTERA(4)))
                << kind << " " << preset;
        }
        zu_wex_free(c);
    }
}

// An instruction short of its operands is refused by the general form.
TEST_F(WexFastPathTest, MissingOperandsAreRefused)
{
    for (int opcode : {ZU_WEX_OPMOV, ZU_WEX_OPADD, ZU_WEX_OPAND, ZU_WEX_OPIFLOW}) {
        ZuWexAsm w("short");
        w.op(opcode).reg("$d1");
        w.op(ZU_WEX_OPEND).num(0);
        zu_twex *c = w.link();
        zu_wex_setvariableint(ZU_WEX_REGISTERD(1), 4);
        zu_wex_execute(c, 0, 0, 0.0f, nullptr);
        EXPECT_EQ(zu_wex_islastrunerror(), 1) << opcode;
        EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(1)), 4) << opcode;
        ptr_twexcontainer.tracemode = 0;
        zu_wex_free(c);
    }
}

// The float arithmetic's NaN rule, in both loops and on both paths: a NaN
// operand comes back quieted, the first operand's when both are NaNs,
// whatever order the host's instruction takes commutative operands in.
TEST_F(WexFastPathTest, NotANumbersFollowOneRule)
{
    const uint32_t first = 0xFFFFFFF9u, second = 0x7FC00000u, signalling = 0x7F800001u;
    const struct {
        uint32_t a, b, expected;
    } cases[] = {{first, second, first}, {second, first, second}, {word(1.5f), first, first},
                 {first, word(0.0f), first}, {signalling, word(2.0f), 0x7FC00001u}, {word(2.0f), signalling, 0x7FC00001u}};
    for (int opcode : {ZU_WEX_OPADD, ZU_WEX_OPSUB, ZU_WEX_OPMUL, ZU_WEX_OPDIV}) {
        ZuWexAsm w("nan");
        w.op(opcode).reg("$f1").reg("$f2");
        w.op(opcode).reg("$a5").at(2, 0).reg("$f2");
        w.op(ZU_WEX_OPEND).num(0);
        zu_twex *c = w.link();
        for (int mode : {0, 1})
            for (const auto &k : cases) {
                // A division by a zero gives 0, not a NaN.
                uint32_t expected = opcode == ZU_WEX_OPDIV && k.b == word(0.0f) ? 0 : k.expected;
                zu_sys_setdebugmode(mode);
                ptr_twexcontainer.variable[ZU_WEX_REGISTERF(1)].value = k.a;
                ptr_twexcontainer.variable[ZU_WEX_REGISTERF(2)].value = k.b;
                zu_wex_setvariablevoid(ZU_WEX_REGISTERA(5), cell);
                cell[0] = k.a;
                zu_wex_execute(c, 0, 0, 0.0f, nullptr);
                zu_sys_setdebugmode(0);
                EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERF(1)), expected) << opcode << " " << k.a << " " << k.b;
                EXPECT_EQ(cell[0], expected) << opcode << " " << k.a << " " << k.b;
            }
        zu_wex_free(c);
    }
}
