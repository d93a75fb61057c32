// The language's own operations called from scripts: results in the
// registers, write-backs into variables, null-class reports, arguments of
// the script's own call and nested runs.
#include "zu_testwexasm.h"

#include "zu_plugin.h"
#include "zu_wextools.h"

#include <cstring>

namespace {

// Gives each test a freshly installed language with debug mode off, and frees whatever classes the
// test left behind.
class WexRuntimeTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        // Classes go first, while what the base fixture set up is still there; the order mirrors
        // SetUp.
        zu_wex_freeall();
        ZuDriverTest::TearDown();
    }
    // Links, binds and runs the class from address 0; the run's status.
    int run(ZuWexAsm &w)
    {
        // Linking comes before binding and binding before execution. The class is not freed
        // afterwards, so a test can still read its variables; it goes with w.c or in TearDown.
        zu_twex *c = w.link();
        zu_wex_ginstall(c);
        return zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    }
};

bool reported() { return zu_test_printed("Wex execution error detected:", 6); }

TEST_F(WexRuntimeTest, ClassCountReachesTheRegisters)
{
    zu_twex *other = zu_wex_new("other");
    zu_wex_insertlink(&other, 1);
    ZuWexAsm w("counting");
    w.call("zu_wex_getnbclass").op(ZU_WEX_OPRET);
    ASSERT_EQ(run(w), 0);
    // The count is 2 because the running class is in the list as well as "other". The same result
    // is readable as an int and as a float.
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    EXPECT_EQ(zu_wex_getvariablefresult(), 2.0f);
}

// Every operation that needs a class, given null: the script error with
// this module's file, result 0 and no call made.
TEST_F(WexRuntimeTest, NullClassIsReportedAndAnsweredWithZero)
{
    const char *const operations[] = {
        "zu_wex_ginstall",          "zu_wex_free",
        "zu_wex_freelink",          "zu_wex_optimizememory",
        "zu_wex_getclassname",      "zu_wex_getnblink",
        "zu_wex_getlink",           "zu_wex_getnbadress",
        "zu_wex_disassemble",       "zu_wex_getlabeladress",
        "zu_wex_modifyconstfloat",  "zu_wex_getnamedvariable",
        "zu_wex_getvariabletype",   "zu_wex_getnbclonedvar",
        "zu_wex_clonevar",          "zu_wex_getnamedclonedvar",
        "zu_wex_getclonedvarfloat", "zu_wex_setclonedvarint",
        "zu_wex_execute",           "zu_wex_setuserbreakpoint",
    };
    for (const char *operation : operations) {
        SCOPED_TRACE(operation);
        zu_winbox_printconsol("-");
        ZuWexAsm w("nullclass");
        // Loads the result register with 77 first, so the 0 expected below can only come from the
        // operation and not from a register nobody wrote.
        w.op(ZU_WEX_OPMOV).reg("$d0").num(77);
        // One argument list serves all the operations, whatever they take after the class, since
        // the null class is answered before the rest matters.
        w.call(operation).imm("null", ZU_WEX_IMMLONG, 0, 0.0f, 0).text("main").num(1);
        w.op(ZU_WEX_OPRET);
        ASSERT_EQ(run(w), 0);
        EXPECT_TRUE(reported());
        EXPECT_TRUE(zu_test_printed("zu_wex_script.cpp", 6));
        EXPECT_EQ(zu_wex_getvariabledresult(), 0);
        EXPECT_EQ(zu_wex_getvariablearesult(), nullptr);
        // Frees this round's class so that the next one of the same name starts alone.
        zu_wex_free(w.c);
    }
}

TEST_F(WexRuntimeTest, PopWritesThePoppedValueByItsOwnType)
{
    ZuWexAsm w("popping");
    int x = zu_wex_addvariable(w.c, "x", ZU_WEX_INT, 9);
    w.call("zu_wex_popint").reg("popping::x");
    w.op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    zu_wex_ginstall(c);
    // Pushed from outside the script, before the run, as a float. The pop converts it for the int
    // variable, so 2.5 arrives as 2, while $d0 carries only the status.
    ASSERT_EQ(zu_wex_pushfloat(2.5f), 0);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_test_register(x), 2u);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);

    // An empty stack answers -1 and leaves the variable alone.
    zu_wex_setvariableint(x, 9);
    // The class is already linked and bound, so it can simply run again; the first run took the
    // one value there was.
    ASSERT_EQ(zu_wex_execute(w.c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    EXPECT_EQ(zu_test_register(x), 9u);
}

TEST_F(WexRuntimeTest, RegisteringWithoutClassFillsTheRegistryWithoutError)
{
    ZuWexAsm w("registering");
    w.call("zu_wex_registerintfunction").imm("null", ZU_WEX_IMMLONG, 0, 0.0f, 0).text("zu_test_fromscript");
    // The number is only stored as the function's address. The test looks the name up and never
    // calls it.
    w.imm("fn", ZU_WEX_IMMLONG, 0, 0.0f, 0x1234);
    w.op(ZU_WEX_OPRET);
    zu_winbox_printconsol("-");
    ASSERT_EQ(run(w), 0);
    // The answer is still -1 for the missing class, yet the name is registered: a -1 here does not
    // mean that nothing happened.
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    EXPECT_FALSE(reported());
    EXPECT_NE(zu_plugin_callbackgetnamedfunction("zu_test_fromscript"), nullptr);
}

TEST_F(WexRuntimeTest, NestedRunLeavesOnlyItsStatusInTheRegisters)
{
    ZuWexAsm w("nesting");
    int seen = zu_wex_addvariable(w.c, "seen", ZU_WEX_INT, 0);
    w.label("main");
    // The arguments after the class mirror zu_wex_execute: address 3, then zeros. Labels take no
    // address, so the call, the mov and the ret are 0 to 2 and "five" starts at 3.
    w.call("zu_wex_execute").imm("this", ZU_WEX_IMMTHIS, 0, 0.0f, 0).num(3).num(0).real(0.0f).num(0);
    w.op(ZU_WEX_OPMOV).reg("nesting::seen").reg("$d1");
    w.op(ZU_WEX_OPRET);
    w.label("five"); // address 3
    w.op(ZU_WEX_OPMOV).reg("$d0").num(5);
    w.op(ZU_WEX_OPMOV).reg("$d1").num(5);
    w.op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    // Operand 0 of the call is the function's name, so operand 1 is the "this" argument. It was
    // assembled with pointer 0 and gets the real class here, before the run.
    c->instruction[0].operand[1].pointer = zu_addr32(c);
    zu_wex_ginstall(c);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    // The nested run set $d0 to 5, but the call's own status 0 replaced it on return. $d1 is not a
    // result of the call, so its 5 survives long enough to be copied into "seen".
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_test_register(seen), 5u); // through a variable only
}

// The argument operations address the arguments of their own call: index 2
// is the value given after the out-parameter.
TEST_F(WexRuntimeTest, ArgumentReadersReadTheirOwnCall)
{
    ZuWexAsm w("args");
    tstr buffer = "";
    // Arguments count from 0: the index itself is argument 0, the out-parameter 1 and the value 99
    // is 2. In the type query below there is no out-parameter, so its value is argument 1.
    w.call("zu_wex_getargumentint").num(2).reg("$d7").num(99);
    w.call("zu_wex_getargumentfloat").num(2).reg("$f7").real(1.5f);
    w.call("zu_wex_getargumentstring").num(2).imm("buffer", ZU_WEX_IMMLONG, 0, 0.0f, zu_addr32(buffer)).text("hello");
    w.call("zu_wex_getargumenttype").num(1).real(2.5f);
    w.op(ZU_WEX_OPRET);
    ASSERT_EQ(run(w), 0);
    EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERD(7)), 99u);
    EXPECT_EQ(zu_test_fregister(ZU_WEX_REGISTERF(7)), 1.5f);
    EXPECT_STREQ(buffer, "hello");
    // Every call overwrites $d0, so this is the answer of the last one, the type of 2.5.
    EXPECT_EQ(zu_wex_getvariabledresult(), ZU_WEX_FLOAT);
}

TEST_F(WexRuntimeTest, CurrentClassWritesItsOutParametersBack)
{
    ZuWexAsm w("where");
    tstr name = "";
    // Moves the call away from address 0, so the 1 expected in $d5 cannot be mistaken for a
    // register that was never written.
    w.op(ZU_WEX_OPNOP);
    w.call("zu_wex_getcurrentclass").imm("buffer", ZU_WEX_IMMLONG, 0, 0.0f, zu_addr32(name));
    w.reg("$a5").reg("$d5").reg("$d6");
    w.op(ZU_WEX_OPRET);
    ASSERT_EQ(run(w), 0);
    EXPECT_STREQ(name, "where");
    EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERA(5)), zu_addr32(w.c));
    EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERD(5)), 1u);
    EXPECT_EQ(zu_test_register(ZU_WEX_REGISTERD(6)), 2u);
}

// Typed families: the value written by the script comes back through the
// operation of the same type.
TEST_F(WexRuntimeTest, VariablesAndStackKeepTheirTypes)
{
    ZuWexAsm w("typed");
    int f = zu_wex_addvariable(w.c, "f", ZU_WEX_FLOAT, 0);
    int copy = zu_wex_addvariable(w.c, "copy", ZU_WEX_FLOAT, 0);
    // The variable is passed by its index as a plain number, not as a variable operand, which
    // would hand over its value.
    w.call("zu_wex_setvariablefloat").num(f).real(6.25f);
    w.call("zu_wex_getvariablefloat").num(f);
    // The result has to be saved at once, since the calls that follow write the result registers
    // again.
    w.op(ZU_WEX_OPMOV).reg("typed::copy").reg("$f0");
    w.call("zu_wex_pushlong").num(-4);
    // Pops what the line before pushed as a long; the value is converted to the type of the
    // receiving register, so -4 becomes -4.0.
    w.call("zu_wex_popfloat").reg("$f9");
    w.call("zu_wex_getvariablename").num(f);
    w.op(ZU_WEX_OPRET);
    ASSERT_EQ(run(w), 0);
    EXPECT_EQ(zu_test_fregister(f), 6.25f);
    EXPECT_EQ(zu_test_fregister(copy), 6.25f);
    EXPECT_EQ(zu_test_fregister(ZU_WEX_REGISTERF(9)), -4.0f);
    // The variable was added as "f" but is stored under its class name, which keeps equal names in
    // different classes apart.
    EXPECT_STREQ(static_cast<const char *>(zu_wex_getvariablearesult()), "typed::f");
}

} // namespace
