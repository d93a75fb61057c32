// The machine seen from native code: binding and arguments, functions
// called through their own type, the callback registry, variables,
// snapshots and the data stack, class queries, the disassembler, optimised
// classes and scripts that drive native sorts.
#include "zu_testwexasm.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_plugin.h"
#include "zu_stringarray.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Starts each test with the language installed and debug mode off. Classes are freed before the
// base fixture is taken down.
class WexHostTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_wex_install();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        zu_wex_freeall();
        ZuFolderTest::TearDown();
    }
};

uint32_t bits(float f)
{
    // Takes the float's bit pattern, not its value: 2.5f gives 0x40200000, not 2. The tests need
    // it wherever a word is carried over without conversion.
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// The fraction matters: 2.5 converted to an integer would be 2, while its raw word is 0x40200000,
// so the tests can tell a conversion from a copied word.
float half(void) { return 2.5f; }
int32_t seven(void) { return 7; }

TEST_F(WexHostTest, FunctionsAreCalledThroughTheirOwnType)
{
    // A script binds a float operation it was handed under the int kind:
    // the call site takes the float's word as an int, as the device did.
    ZuWexAsm w("own");
    w.call("zu_wex_registerintfunction").imm("this", -6, 0, 0.0f, 0).text("myop").reg("zu_test_half");
    w.call("myop");
    w.op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    // Operand 0 of the call is the operation's name, so operand 1 is "this". Its pointer can be
    // filled in only now, because the class's address is known once it exists.
    c->instruction[0].operand[1].pointer = zu_addr32(c);
    zu_wex_ginstall(c);
    // The script is handed zu_test_half by name, so that name must be bound in the class before
    // the run. The script's first call then registers it again as "myop", and the second call runs
    // it.
    EXPECT_EQ(zu_wex_registerfloatfunction(c, "zu_test_half", half), 0);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ((uint32_t)zu_wex_getvariabledresult(), bits(2.5f));
    EXPECT_EQ((uint32_t)zu_wex_getvariablelresult(), bits(2.5f));

    // The registry runs an entry through its own type as well.
    zu_wex_registerfloatfunction(nullptr, "zu_test_half", half);
    zu_wex_registerintfunction(nullptr, "zu_test_seven", seven);
    tplugincallback *f = zu_plugin_callbackgetnamedfunction("zu_test_half");
    tplugincallback *i = zu_plugin_callbackgetnamedfunction("zu_test_seven");
    ASSERT_NE(f, nullptr);
    // Run as an integer function, the float entry gives its raw word; run as a float function, the
    // integer entry gives a float whose bits are 7. Neither direction converts.
    EXPECT_EQ((uint32_t)zu_plugin_callbackrunintfunction(f), bits(2.5f));
    EXPECT_EQ(zu_plugin_callbackrunfloatfunction(f), 2.5f);
    EXPECT_EQ(zu_plugin_callbackrunintfunction(i), 7);
    EXPECT_EQ(bits(zu_plugin_callbackrunfloatfunction(i)), 7u);
    EXPECT_EQ(zu_wex_ispluginargument(), 0);
}

int32_t readargs(void);
// Filled by readargs during the run and compared afterwards, since the native function has no
// other way to hand back so many values.
int32_t readresult[8];
tstr readtexts[3];

// (float $f3, the number 5, an int label name, a long string, an unknown
// name, $d4 as an out-parameter)
int32_t readargs(void)
{
    // Argument 0 is $f3 with -3.9, read as an integer and so cut to -3. Argument 1 is the number
    // 5, read as a float and multiplied by ten to 50.
    zu_wex_getargumentint(0, &readresult[0]);
    float f = 0.0f;
    zu_wex_getargumentfloat(1, &f);
    readresult[1] = (int32_t)(f * 10);
    zu_wex_getargumentstring(2, readtexts[0]);
    zu_wex_getargumentstring(3, readtexts[1]);
    zu_wex_getargumentstring(4, readtexts[2]);
    // There are six arguments, so 9 is out of range: the call returns -1 and the output is 0.
    readresult[2] = zu_wex_getargumentint(9, &readresult[3]);
    readresult[4] = zu_wex_getargumenttype(0);
    readresult[5] = zu_wex_getargumenttype(3);
    uint32_t words[2] = {1, 1};
    // An argument has two words, the value and the reserved word beside it. The second is read
    // here and has to be the 0x77 the test put next to $d4; setting the argument then replaces
    // both.
    zu_wex_getargument(5, words);
    readresult[6] = (int32_t)words[1];
    zu_wex_setargument(5, 99, 0x55);
    zu_wex_setargumentint(1, 3); // an immediate: nothing written
    return 0;
}

TEST_F(WexHostTest, ArgumentsOfAnEngineCall)
{
    ZuWexAsm w("args");
    // The arguments follow the name in the operand list, so argument k of the native call is
    // operand k + 1.
    w.call("test_readargs").reg("$f3").num(5).to("here", 0).text("text").imm("main", -1, 0, 0.0f, 0).reg("$d4");
    w.label("here").op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    zu_wex_registerintfunction(c, "test_readargs", readargs);
    zu_wex_setvariablefloat(ZU_WEX_REGISTERF(3), -3.9f);
    ptr_twexcontainer.variable[ZU_WEX_REGISTERD(4)].reserved = 0x77;
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(readresult[0], -3);
    EXPECT_EQ(readresult[1], 50);
    // An int argument is never taken for a text's address.
    EXPECT_STREQ(readtexts[0], "here");
    EXPECT_STREQ(readtexts[1], "text");
    EXPECT_STREQ(readtexts[2], "main");
    EXPECT_EQ(readresult[2], -1);
    EXPECT_EQ(readresult[3], 0);
    EXPECT_EQ(readresult[4], ZU_WEX_FLOAT);
    EXPECT_EQ(readresult[5], ZU_WEX_LONG);
    EXPECT_EQ(readresult[6], 0x77);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(4)), 99);
    EXPECT_EQ(ptr_twexcontainer.variable[ZU_WEX_REGISTERD(4)].reserved, 0x55u);
    // Operand 2 is argument 1, the number 5. Writing to it from readargs must leave the
    // instruction as it was, or the next run would start from another constant.
    EXPECT_EQ(c->instruction[0].operand[2].intvalue, 5);
}

TEST_F(WexHostTest, TypeOfEveryOperandCode)
{
    // Codes -1 to -18 as immediates, then memory access kinds over them.
    const int want[18] = {0, 1, 2, 0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 0, 0};
    twexoperand op = {};
    for (int code = -1; code >= -18; code--) {
        op.index = code;
        // Code -1 is entry 0 of the table and code -18 is entry 17, hence -code - 1.
        EXPECT_EQ(zu_wex_execgetparamtype(&op), want[-code - 1]) << code;
    }
    const int kinds[15] = {2, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2};
    // The index stays at -5 from here on. Access 0 therefore gives the type of the code itself, 2,
    // and each other access kind sets the type on its own.
    op.index = -5;
    for (int access = 0; access <= 14; access++) {
        op.access = access;
        EXPECT_EQ(zu_wex_execgetparamtype(&op), kinds[access]) << access;
    }
}

TEST_F(WexHostTest, RegistryNamesMatchOnTheFirstByte)
{
    // Functions of different types are stored under one common pointer type. Here they are
    // compared and not called; a call has to go through the function's real type.
    auto a = reinterpret_cast<zu_tpluginfunction>(seven);
    auto b = reinterpret_cast<zu_tpluginfunction>(half);
    tplugincallback *abc = zu_plugin_callbackinsert("Abc", a);
    tplugincallback *other = zu_plugin_callbackinsert("aBC", b);
    EXPECT_NE(abc, other);
    EXPECT_EQ(zu_plugin_callbackgetnbfunction(), 2);
    // The first letter has to match exactly and the rest may differ in case. So "ABC" finds "Abc",
    // replaces its function and keeps the stored name, while "aBC" was a separate entry.
    EXPECT_EQ(zu_plugin_callbackinsert("ABC", b), abc);
    EXPECT_EQ(zu_plugin_callbackgetnbfunction(), 2);
    tstr name;
    zu_tpluginfunction f = nullptr;
    EXPECT_EQ(zu_plugin_callbackgetindexedfunction(0, name, &f), abc);
    EXPECT_STREQ(name, "Abc");
    EXPECT_EQ(f, b);
    // A null function adds no entry, so the count stays at 2.
    EXPECT_EQ(zu_plugin_callbackinsert("none", nullptr), nullptr);
    EXPECT_EQ(zu_plugin_callbackgetnbfunction(), 2);

    EXPECT_EQ(zu_plugin_callbackgetnextfunction(abc, name, &f), other);
    EXPECT_EQ(zu_plugin_callbackgetlastfunction(other, name, &f), abc);
    EXPECT_STREQ(name, "Abc");
    // Stepping back from the first entry returns null and also clears the name and the function,
    // so a caller doesn't go on with those of the entry before.
    EXPECT_EQ(zu_plugin_callbackgetlastfunction(abc, name, &f), nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(zu_plugin_callbackgetindex(other), 1);
    // Null gives 0, the same as the first entry; only an entry that isn't in the registry gives
    // -1. A caller can't take 0 as proof of a valid entry.
    EXPECT_EQ(zu_plugin_callbackgetindex(nullptr), 0);
    tplugincallback stranger = {};
    EXPECT_EQ(zu_plugin_callbackgetindex(&stranger), -1);

    // Removing the name leaves the entry at its place with an empty name, so the indices of the
    // others hold. Deleting it closes the gap and moves the next entry to index 0.
    zu_plugin_callbackremovename(abc);
    EXPECT_EQ(zu_plugin_callbackgetnamedfunction("Abc"), nullptr);
    EXPECT_EQ(zu_plugin_callbackgetindexedfunction(0, name, &f), abc);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(zu_plugin_callbackgetname(abc), nullptr);
    zu_plugin_callbackdelete(abc);
    EXPECT_EQ(zu_plugin_callbackgetnbfunction(), 1);
    EXPECT_EQ(zu_plugin_callbackgetindexedfunction(0, name, &f), other);

    // A slot holds a raw word: what was stored as a float comes back through the integer call as
    // its bit pattern. Slot 16 is out of range, so the write is dropped and the read gives 0.
    zu_plugin_callbacksetfloatparameter(3, 1.5f);
    EXPECT_EQ((uint32_t)zu_plugin_callbackgetintparameter(3), bits(1.5f));
    zu_plugin_callbacksetintparameter(16, 4);
    EXPECT_EQ(zu_plugin_callbackgetintparameter(16), 0);
}

int nestedmode = -1;
int32_t innermost(void) { return 1; }
int32_t outer(void)
{
    // A nested run must give the outer callback its argument mode back. If it just switched the
    // mode off, nestedmode would be 0 and the read of slot 2 below would look at a script's
    // arguments instead.
    zu_plugin_callbackrunintfunction(zu_plugin_callbackgetnamedfunction("inner"));
    nestedmode = zu_wex_ispluginargument();
    int32_t v = 0;
    zu_wex_getargumentint(2, &v); // slot 2
    return v;
}

TEST_F(WexHostTest, CallbacksReadTheSlots)
{
    zu_plugin_callbackinsert("inner", reinterpret_cast<zu_tpluginfunction>(innermost));
    tplugincallback *e = zu_plugin_callbackinsert("outer", reinterpret_cast<zu_tpluginfunction>(outer));
    // The parameter is set before the run and is still in slot 2 after the nested callback has
    // returned, which is how 12 becomes the result.
    zu_plugin_callbacksetintparameter(2, 12);
    EXPECT_EQ(zu_plugin_callbackrunintfunction(e), 12);
    EXPECT_EQ(nestedmode, 1);
    EXPECT_EQ(zu_wex_ispluginargument(), 0);
    EXPECT_EQ(zu_plugin_callbackrunintfunction(nullptr), 0);
    EXPECT_EQ(zu_plugin_installlibrary("missing.so"), nullptr);
}

zu_twex *boundclass = nullptr;
int32_t ginstallcb(void)
{
    // Slot 0 holds the class being installed, or null when the operations go into the registry.
    boundclass = static_cast<zu_twex *>(zu_plugin_callbackgetvoidparameter(0));
    return 0;
}

TEST_F(WexHostTest, PluginInstallerBindsItsOperationsAndCallsBack)
{
    zu_plugin_callbackinsert("ZU_EXTERNPLUGIN_GINSTALLCB", reinterpret_cast<zu_tpluginfunction>(ginstallcb));
    ZuWexAsm w("plugins");
    w.call("zu_plugin_callbackgetnbfunction").op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    // The installer binds the plugin operations to the class and then runs the registered
    // callback, which notes the class it was given. The script then counts one registry entry, the
    // callback itself.
    zu_plugin_ginstall(c);
    EXPECT_EQ(boundclass, c);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    // A script's entry that is none of the registry's is reported, not used.
    ZuWexAsm bad("stray");
    // The number 4096 stands where an entry's address belongs. It matches none of the registry's
    // entries, so the call ends in an execution error and the value isn't used as a pointer.
    bad.call("zu_plugin_callbackremovename").num(4096).op(ZU_WEX_OPRET);
    zu_twex *d = bad.link();
    zu_plugin_ginstall(d);
    zu_winbox_printconsol("marker");
    zu_wex_execute(d, 0, 0, 0.0f, nullptr);
    EXPECT_TRUE(zu_test_printed("Wex execution error detected:", 6));
    // Without a class every operation goes into the registry.
    zu_plugin_ginstall(nullptr);
    // The count takes in the callback inserted at the top of the test, next to the plugin
    // operations themselves.
    EXPECT_EQ(zu_plugin_callbackgetnbfunction(), 29);
    EXPECT_EQ(boundclass, nullptr);
}

TEST_F(WexHostTest, BothStackCapacitiesComeBackFromTheFile)
{
    zu_twex *c = zu_wex_new("stacks");
    // Two different capacities are used so that mixing them up in the file would show. Freeing all
    // classes brings the capacity back to 0, so the values checked at the end can come from the
    // file alone.
    zu_wexcontainer_allocstack(300);
    zu_wexcontainer_allocstackdata(500);
    zu_wex_save(c, "stacks.wxx");
    zu_wex_freeall();
    ASSERT_EQ(ptr_twexcontainer.sizestack, 0);
    c = zu_wex_load("stacks.wxx");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ptr_twexcontainer.sizestack, 300);
    EXPECT_EQ(ptr_twexcontainer.sizestackdata, 500);
}

TEST_F(WexHostTest, ConstantsChangeOnlyImmediates)
{
    ZuWexAsm w("consts");
    w.op(ZU_WEX_OPMOV).reg("$d1").imm("LIMIT", -1, 3, 3.0f, 3);
    w.op(ZU_WEX_OPADD).reg("$d1").imm("LIMIT", -1, 3, 3.0f, 3);
    w.op(ZU_WEX_OPMOV).reg("$f1").imm("LIMIT", -1, 3, 3.0f, 3);
    w.op(ZU_WEX_OPMOV).reg("$d2").reg("$d1");
    w.op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    // The name matches without regard to case. All three LIMIT operands change from 3 to 7, so $d1
    // becomes 7 + 7 = 14 and $f1 becomes 7.
    EXPECT_EQ(zu_wex_modifyconstint(c, "limit", 7), 0);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(1)), 14);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(1)), 7.0f);
    // The new value is stored for both types: the integer instructions see 2, giving 2 + 2 = 4,
    // and the float one sees 2.5.
    EXPECT_EQ(zu_wex_modifyconstfloat(c, "LIMIT", 2.5f), 0);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(1)), 4);
    EXPECT_EQ(zu_wex_getvariablefloat(ZU_WEX_REGISTERF(1)), 2.5f);
    EXPECT_EQ(zu_wex_modifyconstint(c, "nothing", 1), -1);
    EXPECT_EQ(zu_wex_modifyconstint(nullptr, "LIMIT", 1), -1);
    // A variable's name changes nothing: its operand still reaches it.
    uint32_t pointer = c->instruction[3].operand[1].pointer;
    EXPECT_EQ(zu_wex_modifyconstint(c, "$d1", 1234), -1);
    EXPECT_EQ(c->instruction[3].operand[1].pointer, pointer);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(2)), 4);
}

TEST_F(WexHostTest, VariablesAndSnapshots)
{
    zu_twex *c = zu_wex_new("actor");
    int life = zu_wex_addvariable(c, "life", ZU_WEX_INT, 10);
    zu_wex_addvariable(c, "speed", ZU_WEX_FLOAT, bits(1.5f));
    int handle = zu_wex_addvariable(c, "handle", ZU_WEX_LONG, 0x1000);
    zu_wex_addvariable(c, "x", ZU_WEX_INT, 1);
    zu_wex_addvariable(c, "y", ZU_WEX_INT, 2);
    // A global of the same name as a class variable. Looking up "LIFE" through the class has to
    // prefer the class's own; "score" exists only as a global and is found after it.
    int global = zu_wex_compileaddint("life");
    zu_wex_compileaddint("score");
    EXPECT_EQ(zu_wex_getnamedvariable(c, "LIFE"), life);
    EXPECT_EQ(zu_wex_getnamedvariable(c, "score"), global + 1);
    EXPECT_EQ(zu_wex_getnamedvariable(c, "none"), -1);
    EXPECT_STREQ(zu_wex_getvariablename(life), "actor::life");
    EXPECT_EQ(zu_wex_getvariablename(zu_wex_getnbvariable()), nullptr);
    EXPECT_EQ(zu_wex_getindexedvariabletype(handle), ZU_WEX_LONG);
    EXPECT_EQ(zu_wex_getindexedvariabletype(zu_wex_getnbvariable()), 0);
    EXPECT_EQ(zu_wex_getvariabletype(c, "speed"), ZU_WEX_FLOAT);
    EXPECT_EQ(zu_wex_getvariabletype(c, "none"), -1);
    // The cell is an int, so 3.7 is stored as 3 and reads back as 3.0.
    EXPECT_EQ(zu_wex_setvariablefloat(life, 3.7f), 0);
    EXPECT_EQ(zu_wex_getvariablefloat(life), 3.0f);
    EXPECT_EQ(zu_wex_setvariableint(zu_wex_getnbvariable(), 1), -1);

    // Five variables of 8 bytes each, a value word and a reserved word. The two globals don't
    // belong to the class and aren't counted.
    ASSERT_EQ(zu_wex_getsizeclonedvar(c), 40);
    EXPECT_EQ(zu_wex_getnbclonedvar(c), 5);
    ptr_twexcontainer.variable[life].reserved = 0xABCD;
    std::vector<uint8_t> snapshot(40, 0xEE);
    zu_wex_clonevar(c, snapshot.data());
    zu_wex_setvariableint(life, 99);
    ptr_twexcontainer.variable[life].reserved = 0;
    zu_wex_setvariableint(handle, 0x2000);
    // This restore skips the ZU_WEX_LONG variables: life returns to 3 with its reserved word,
    // while handle keeps 0x2000. The full restore below brings back 0x1000 too.
    zu_wex_restorenovoidclonedvar(c, snapshot.data());
    EXPECT_EQ(zu_wex_getvariableint(life), 3);
    EXPECT_EQ(ptr_twexcontainer.variable[life].reserved, 0xABCDu);
    EXPECT_EQ(zu_wex_getvariableint(handle), 0x2000);
    zu_wex_restoreclonedvar(c, snapshot.data());
    EXPECT_EQ(zu_wex_getvariableint(handle), 0x1000);

    // The index is the variable's place within the class, not its global cell, and it picks the
    // value out of the snapshot. Reads and writes convert to the variable's type: speed's 1.5
    // reads as 1, and an integer 4 is stored as 4.0.
    int k = zu_wex_getnamedclonedvar(c, "speed");
    EXPECT_EQ(k, 1);
    EXPECT_EQ(zu_wex_getnamedclonedvar(c, "score"), -1);
    EXPECT_EQ(zu_wex_getclonedvarint(c, snapshot.data(), k), 1);
    zu_wex_setclonedvarint(c, snapshot.data(), k, 4);
    EXPECT_EQ(zu_wex_getclonedvarfloat(c, snapshot.data(), k), 4.0f);
    EXPECT_EQ(zu_wex_getclonedvarint(c, snapshot.data(), 5), 0);
    zu_wex_setclonedvarint(c, snapshot.data(), -1, 4); // outside: nothing
}

TEST_F(WexHostTest, DataStackFromTheHost)
{
    int32_t i = 5;
    EXPECT_EQ(zu_wex_pushint(1), -1); // no class yet
    zu_twex *c = zu_wex_new("stack");
    EXPECT_EQ(zu_wex_pushint(1), 0);
    EXPECT_EQ(zu_wex_pushfloat(2.5f), 0);
    // Entries leave in reverse order and are converted from the type they were pushed with: 2.5
    // pops as the integer 2, and the integer 1 as 1.0.
    EXPECT_EQ(zu_wex_popint(&i), 0);
    EXPECT_EQ(i, 2);
    float f = 0.0f;
    EXPECT_EQ(zu_wex_popfloat(&f), 0);
    EXPECT_EQ(f, 1.0f);
    // Starting from 5 makes it visible that a failed pop sets the output to 0 instead of leaving
    // it alone.
    i = 5;
    EXPECT_EQ(zu_wex_popint(&i), -1);
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(zu_test_printed("Error: zu_wex_popint() stackdata empty"));

    // Past the capacity the stack grows and keeps every entry.
    int size = ptr_twexcontainer.sizestackdata;
    // One push more than fits, with the values 0 to size. The last one makes the stack grow by a
    // quarter of its capacity, and the pops below check that no value was lost in the move.
    for (int n = 0; n <= size; n++)
        zu_wex_pushlong(n);
    EXPECT_EQ(ptr_twexcontainer.sizestackdata, size + size / 4);
    for (int n = size; n >= 0; n--) {
        int32_t v = -1;
        zu_wex_poplong(&v);
        ASSERT_EQ(v, n);
    }
    zu_wex_free(c);
}

TEST_F(WexHostTest, QueriesWithoutAndWithClasses)
{
    tstr name = "kept";
    zu_twex *found = reinterpret_cast<zu_twex *>(1);
    int32_t address = -5, line = -6;
    // With no class loaded the call leaves its outputs alone, which the odd starting values make
    // visible.
    zu_wex_getcurrentclass(name, &found, &address, &line);
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(address, -5);
    EXPECT_EQ(zu_wex_getnbclass(), 0);

    ZuWexAsm w("query");
    for (int i = 0; i < 10; i++)
        w.op(ZU_WEX_OPNOP);
    zu_twex *c = w.link();
    EXPECT_EQ(zu_wex_getnbclass(), 1);
    EXPECT_EQ(zu_wex_getindexedclass(0), c);
    EXPECT_EQ(zu_wex_getindexedclass(1), nullptr);
    EXPECT_STREQ(zu_wex_getclassname(c), "query");
    EXPECT_EQ(zu_wex_getnblink(c), 1);
    EXPECT_EQ(zu_wex_getlink(c, 0), c);
    EXPECT_EQ(zu_wex_getlink(c, 1), nullptr);
    EXPECT_EQ(zu_wex_getnbadress(c), 10);
    ptr_twexcontainer.tracemode = 0;
    // Ten instructions have the addresses 0 to 9. A breakpoint at 10 is ignored and the trace mode
    // stays 0; 9 is the last one accepted.
    zu_wex_setuserbreakpoint(c, 10);
    EXPECT_EQ(ptr_twexcontainer.tracemode, 0);
    zu_wex_setuserbreakpoint(c, 9);
    EXPECT_EQ(ptr_twexcontainer.tracemode, 3);
    EXPECT_EQ(ptr_twexcontainer.traceaddress, 9);

    tstr label, instruction, parameters, source;
    // Outside the code the call returns -1 but still fills the texts, with the address in the
    // label, so a listing can show them without a check of its own.
    EXPECT_EQ(zu_wex_disassemble(c, 12, label, instruction, parameters, source), -1);
    EXPECT_STREQ(label, "12:0");
    EXPECT_STREQ(instruction, "(out of code)");
    EXPECT_STREQ(parameters, "");
}

int32_t dump(void)
{
    // Called by the script as an operation, so the state is printed while the class is running,
    // with a current address and entries on both stacks.
    zu_wex_displaystatus();
    return 0;
}

TEST_F(WexHostTest, StateDump)
{
    ZuWexAsm w("dump");
    zu_wex_addvariable(w.c, "speed", ZU_WEX_FLOAT, bits(1.5f));
    w.op(ZU_WEX_OPPUSH).num(5).op(ZU_WEX_OPPUSH).real(0.5f);
    w.call("test_dump").op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    zu_wex_registerintfunction(c, "test_dump", dump);
    zu_winbox_printconsol("before");
    // The third argument ends up in $d0, where the dump shows it as 7.
    zu_wex_execute(c, 0, 7, 0.0f, nullptr);
    ptr_twexcontainer.nbstackdata = 0;
    // 15 lines before the variables, one line for each of them.
    int n = 15 + zu_wex_getnbvariable();
    std::vector<std::string> lines = zu_test_consollines(n + 1);
    char self[16];
    // The dump prints 32-bit addresses that change from run to run, so the expected text is built
    // from the class's own address.
    snprintf(self, sizeof self, "0x%08x", zu_addr32(c));
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 17),
              (std::vector<std::string>{"before", "Wex state informations", "----------------------",
                                        std::string("Loaded class: ") + self + " \"dump\"",
                                        std::string("Current class: ") + self + " \"dump\"", "Adress:line:2:3",
                                        "Stack state", "-----------", "Index:(1)=2", "Index:(0)=-1", "Stackdata state",
                                        "---------------", "Index:(1)=(float)0.50000", "Index:(0)=(int)5",
                                        "Variables state", "---------------", "$d0=(int)7"}));
    EXPECT_EQ(lines[18], "$a0=(void)0x00000000");
    EXPECT_EQ(lines.back(), "dump::speed=(float)1.50000");
}

TEST_F(WexHostTest, DisassemblyAndListing)
{
    ZuWexAsm w("listed");
    zu_wex_addvariable(w.c, "count", ZU_WEX_FLOAT, 0);
    w.label("main").call("zu_test_seven").reg("$d0").num(7);
    w.op(ZU_WEX_OPGOTO).to("main", 0);
    w.op(ZU_WEX_OPIFEQU).reg("$d1").num(2).to("main", 0);
    w.call("zu_wextools_print").text("hello");
    w.op(ZU_WEX_OPMOV).reg("$a1").at(12, 8).num(1);
    zu_twex *c = w.link();
    zu_wex_registerintfunction(c, "zu_test_seven", seven);
    // Cell 0 is $d0. The single instruction view prints each operand with its current value in
    // brackets, so this 5 appears in "$d0(5)"; the listing written to a file leaves the values
    // out.
    zu_wex_setvariableint(0, 5);
    tstr label, instruction, parameters, source;
    EXPECT_EQ(zu_wex_disassemble(c, 0, label, instruction, parameters, source), 0);
    EXPECT_STREQ(label, "0:1 main");
    EXPECT_STREQ(instruction, "zu_test_seven(0)");
    EXPECT_STREQ(parameters, "$d0(5),7(7)");
    EXPECT_STREQ(source, "");
    // Address 4 is the mov, after the two engine calls, the goto and the ifequ. Its first operand
    // is a float access at offset 8 from $a1, written as $a1.8.float32.
    zu_wex_disassemble(c, 4, label, instruction, parameters, source);
    EXPECT_STREQ(instruction, "mov");
    EXPECT_STREQ(parameters, "$a1.8.float32(0x00000000),1(1)");

    zu_wex_disassembletofile(c, "listing.txt");
    std::ifstream in("listing.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Keywords padded to 21 characters, then one blank.
    auto line = [](std::string keyword, const char *operands) {
        keyword = "  " + keyword;
        keyword.resize(21, ' ');
        return keyword + " " + operands + "\n";
    };
    EXPECT_EQ(text.str(),
              "class listed\n\ndim listed::count,float\nlabel main\n" + line("callcfunction", "zu_test_seven,$d0,7") +
                  line("goto", "const::main") + line("ifequ", "$d1,2,const::main") +
                  line("callcfunction", "zu_wextools_print,string::\"hello\"") + line("mov", "$a1.8.float32,1"));
}

TEST_F(WexHostTest, ListingWithItsSource)
{
    // source: 1 "main:" / 2 "  mov $d1, 1" / 3 "\tmov $d2, 2 : mov $d3, 3"
    ZuWexAsm w("sourced");
    w.label("main").op(ZU_WEX_OPMOV).reg("$d1").num(1);
    w.op(ZU_WEX_OPMOV).reg("$d2").num(2).op(ZU_WEX_OPMOV).reg("$d3").num(3);
    zu_twex *c = w.link();
    c->label[0].line = 1;
    const int sourcelines[3] = {2, 3, 3};
    for (int i = 0; i < 3; i++)
        c->instruction[i].sourceline = sourcelines[i];
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    const char *text[3] = {"main:", "  mov $d1, 1", "\tmov $d2, 2 : mov $d3, 3"};
    for (int i = 0; i < 3; i++)
        zu_winbox_texteditorinsertline(document, text[i], 0, 0, i);
    // The class refers to its source by a 32-bit pointer, so the document is stored through
    // zu_p32set and not by plain assignment.
    zu_p32set(c->source, document);

    tstr label, instruction, parameters, source;
    zu_wex_disassemble(c, 1, label, instruction, parameters, source);
    // The line goes with the first instruction made from it. The next instruction has the same
    // source line and gets an empty text, so a line with two statements isn't shown twice.
    EXPECT_STREQ(source, "\tmov $d2, 2 : mov $d3, 3");
    zu_wex_disassemble(c, 2, label, instruction, parameters, source);
    EXPECT_STREQ(source, "");

    zu_wex_disassembletofile(c, "sourced.txt");
    std::ifstream in("sourced.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // A class line, a blank one, the label and three instructions. There are no variables, so no
    // dim lines stand in between.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], std::string("label main") + std::string(47, ' ') + " //main:");
    const std::string mov = "  mov" + std::string(17, ' ');
    // In the file the source follows as a comment with its leading blanks and tabs taken off,
    // unlike in the single instruction view above.
    EXPECT_EQ(lines[3], mov + "$d1,1 //mov $d1, 1");
    EXPECT_EQ(lines[4], mov + "$d2,2 //mov $d2, 2 : mov $d3, 3");
    EXPECT_EQ(lines[5], mov + "$d3,3");
}

TEST_F(WexHostTest, OptimisedClassesKeepTheirLabelsStringsAndVariables)
{
    // first: two variables that go; second keeps its own across the move.
    zu_twex *first = zu_wex_new("first");
    zu_wex_addvariable(first, "a", ZU_WEX_INT, 0);
    zu_wex_addvariable(first, "b", ZU_WEX_INT, 0);
    ZuWexAsm w("second");
    int v = zu_wex_addvariable(w.c, "v", ZU_WEX_INT, 0);
    w.label("main").op(ZU_WEX_OPMOV).reg("v").num(5);
    w.label("label@3").call("zu_sys_setcommandline").text("kept");
    w.op(ZU_WEX_OPRET);
    zu_twex *c = w.link();
    // The operand must name v's cell before the class is optimised, as the text that could find it
    // again is about to go.
    ASSERT_EQ(c->instruction[0].operand[0].index, v);
    zu_sys_ginstall(c); // bound first: an optimised class binds nothing
    zu_wex_optimizememory(c);
    // The label main keeps its name, while "label@3" and the operand texts are replaced by shared
    // placeholders. The string handed to the engine call is data and has to stay.
    EXPECT_EQ(zu_wex_getlabeladress(c, "main"), 0);
    EXPECT_STREQ(zu_stringarray_getstring(c->labelname.get(), 1), "@unreferenced");
    EXPECT_STREQ(zu_stringarray_getstring(c->operandtext.get(), c->instruction[0].operand[0].text), "unreferenced");

    // Freeing the first class moves v down by two cells. The operand's text no longer says "v", so
    // its index has to be followed from the cell's old number to the new one.
    zu_wex_free(first);
    ASSERT_EQ(c->variable[0], v - 2);
    EXPECT_EQ(c->instruction[0].operand[0].index, v - 2);
    zu_wex_execute(c, 0, 0, 0.0f, nullptr);
    EXPECT_EQ(zu_wex_getvariableint(v - 2), 5);
    EXPECT_STREQ(zu_sys_getcommandline(), "kept");
}

TEST_F(WexHostTest, FreeingAClassResetsWhatNamedIt)
{
    ZuWexAsm t("target");
    int shared = zu_wex_addvariable(t.c, "shared", ZU_WEX_INT, 3);
    t.label("go").op(ZU_WEX_OPEND).num(1);
    zu_twex *target = t.link();
    ZuWexAsm u("user");
    uint32_t self = zu_addr32(target);
    // The call names its target by two addresses: operand 0 holds the class and operand 1 the
    // instruction at its label. Both would point into freed memory once the target is gone.
    u.op(ZU_WEX_OPCALLWEXFUNCTION)
        .imm("class::target", -16, (int32_t)self, (float)self, self)
        .imm("target::go", -17, 0, 0.0f, zu_addr32(&target->instruction[0]));
    u.op(ZU_WEX_OPMOV).reg("$d2").reg("target::shared");
    u.op(ZU_WEX_OPEND).num(2);
    zu_twex *user = u.link();
    EXPECT_EQ(user->instruction[1].operand[1].index, shared);
    zu_wex_optimizememory(user); // names can no longer tell
    zu_wex_free(target);
    for (int k = 0; k < 2; k++) {
        // Both operands must have turned into plain integers with a null pointer, so the call
        // finds no class to enter.
        const twexoperand &op = user->instruction[0].operand[k];
        EXPECT_EQ(op.index, ZU_WEX_IMMINT);
        EXPECT_EQ(op.pointer, 0u);
    }
    EXPECT_EQ(user->instruction[1].operand[1].index, ZU_WEX_IMMINT);
    // Starting $d2 at 9 shows that the mov did run: its source, once target::shared, is now an
    // immediate 0. The run gets past the dead call and returns 2.
    zu_wex_setvariableint(ZU_WEX_REGISTERD(2), 9);
    EXPECT_EQ(zu_wex_execute(user, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(2)), 0);
}

// cmp: pop $a1 (second) / pop $a2 (first) / peekint $a2, 0 / mov $d3, $d0 /
// peekint $a1, 0 / ifgreat $d3, $d0, swap / end 0 / swap: end 1
TEST_F(WexHostTest, SortByAScriptLabel)
{
    ZuWexAsm w("sorter");
    w.label("cmp").op(ZU_WEX_OPPOP).reg("$a1").op(ZU_WEX_OPPOP).reg("$a2");
    // The peek leaves its result in $d0, so the first value is moved to $d3 before the second peek
    // overwrites it. With 4 before 1, $d3 is 4 and $d0 is 1, the jump is taken and 1 asks for a
    // swap.
    w.op(0x3a).reg("$a2").num(0).op(ZU_WEX_OPMOV).reg("$d3").reg("$d0");
    // Seven instructions come before swap: two pops, a peek, the mov, a peek, the jump and the end
    // returning 0, hence address 7.
    w.op(0x3a).reg("$a1").num(0).op(ZU_WEX_OPIFGREAT).reg("$d3").reg("$d0").to("swap", 7);
    w.op(ZU_WEX_OPEND).num(0);
    w.label("swap").op(ZU_WEX_OPEND).num(1);
    // fails: pop three times, the last on an empty stack.
    w.label("fails").op(ZU_WEX_OPPOP).reg("$a1").op(ZU_WEX_OPPOP).reg("$a1").op(ZU_WEX_OPPOP).reg("$a1");
    w.op(ZU_WEX_OPEND).num(1);
    zu_twex *c = w.link();
    int32_t cells[5] = {4, 1, 5, 3, 2};
    int32_t tmp;
    // The native comparison takes the class and the label's address from these two globals, so
    // they have to be set before the sort starts.
    zu_garray_processsor_ptrwex = c;
    zu_garray_processsor_adress = zu_wex_getlabeladress(c, "cmp");
    zu_array_sort(5, cells, 4, zu_garray_processsor, &tmp, nullptr);
    EXPECT_EQ(std::vector<int32_t>(cells, cells + 5), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The comparison pops both pointers it was given, so the stack has to be empty after the sort.
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);

    // A container sorts through the same comparison.
    zu_garray_processsor_adress = zu_wex_getlabeladress(c, "cmp");
    zu_txarray *x = zu_xarray_newarray(4);
    const int32_t values[4] = {9, -1, 7, 0};
    for (int32_t value : values)
        *static_cast<int32_t *>(zu_xarray_insertcellend(x)) = value;
    zu_xarray_sort(x, zu_garray_processsor, &tmp, nullptr);
    std::vector<int32_t> sorted;
    for (int i = 0; i < 4; i++)
        sorted.push_back(*static_cast<int32_t *>(zu_xarray_getcell(x, i, 0)));
    EXPECT_EQ(sorted, (std::vector<int32_t>{-1, 0, 7, 9}));
    zu_xarray_free(x);

    int32_t kept[3] = {3, 1, 2};
    // Two arguments are pushed for each comparison, so the third pop fails. The run is then no
    // answer to the comparison, and the cells keep their order.
    zu_garray_processsor_adress = zu_wex_getlabeladress(c, "fails");
    zu_array_sort(3, kept, 4, zu_garray_processsor, &tmp, nullptr);
    EXPECT_EQ(std::vector<int32_t>(kept, kept + 3), (std::vector<int32_t>{3, 1, 2}));
    // No class to run: the order stays and nothing is left on the stack.
    zu_garray_processsor_ptrwex = nullptr;
    zu_array_sort(3, kept, 4, zu_garray_processsor, &tmp, nullptr);
    EXPECT_EQ(std::vector<int32_t>(kept, kept + 3), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);
}

} // namespace
