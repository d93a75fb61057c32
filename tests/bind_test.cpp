// Script bindings of the base modules: arguments in, results and
// out-parameters back, null handles reported.
#include "zu_test.h"

#include "zu_dsp.h"

namespace {

using BindTest = ZuDriverTest;

// A call is built, a module's wrappers are installed into it, then it runs; the answer is read
// from result variables that take no handle.
TEST_F(BindTest, GeneratedWrappersReadArgumentsAndDeliverResults)
{
    // With 1024 as one, 1536 is 1.5, and 1.5 * 1.5 = 2.25 comes back as 2304. The float result
    // holds that same raw number, not 2.25.
    zu_twex *c = zu_testcall("game", "zu_sys_fixed16mul", {zu_testint(1536), zu_testint(1536)});
    zu_sys_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 2304);
    EXPECT_FLOAT_EQ(zu_wex_getvariablefresult(), 2304.0f);
    zu_wex_free(c);

    // A float answer also fills the integer result, cut to a whole number: 1.5 reads as 1.
    c = zu_testcall("game", "zu_sys_fixed16tofloat", {zu_testint(1536)});
    zu_sys_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_FLOAT_EQ(zu_wex_getvariablefresult(), 1.5f);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    zu_wex_free(c);

    // The CRC has its top bit set, so a signed 32-bit result holds it as a negative number; the
    // cast compares it unsigned.
    c = zu_testcall("game", "zu_dsp_getcrc", {zu_testpointer("abc"), zu_testint(3)});
    zu_dsp_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ((uint32_t)zu_wex_getvariabledresult(), 0xCA6598D0u);
    zu_wex_free(c);
}

TEST_F(BindTest, StringArgumentsAndPointerResults)
{
    // The "string::" mark is taken off before the function gets the text.
    zu_twex *c = zu_testcall("game", "zu_sys_setcommandline", {zu_teststring("string::level2.bse")});
    zu_sys_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_STREQ(zu_sys_getcommandline(), "level2.bse");
    zu_wex_free(c);

    // Compares addresses, not text: the script must receive the engine's own pointer.
    c = zu_testcall("game", "zu_sys_getcommandline", {});
    zu_sys_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), zu_sys_getcommandline());
    zu_wex_free(c);
}

TEST_F(BindTest, NullAddressIsAScriptError)
{
    // The namespace given here has to turn up in the report.
    zu_twex *c = zu_testcall("mygame", "zu_sys_getint", {zu_testpointer(nullptr), zu_testint(0)});
    EXPECT_EQ(zu_sys_ginstall(c), 0);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    auto lines = zu_test_consollines(5);
    EXPECT_EQ(lines[0], "Wex execution error detected:");
    EXPECT_EQ(lines[1], "  Error WEX namespace:\"mygame\"");
    EXPECT_EQ(lines[2], "  Error WEX line:1");
    // Named as the source tree names it, whichever folder it was built in:
    // the binding module's script file.
    EXPECT_EQ(lines[3], "  Error C file:\"sources/zu_sys_script.cpp\"");
    zu_wex_free(c);
}

TEST_F(BindTest, NameNotUsedByClassIsNotBound)
{
    // The call uses one engine name, so another name answers -1; the match ignores case, and a
    // null class answers -1 too.
    zu_twex *c = zu_testcall("game", "zu_sys_getrandom", {});
    EXPECT_EQ(zu_wex_registerintfunction(c, "zu_sys_nosuchthing", zu_wex_wrap<zu_sys_getrandom>), -1);
    EXPECT_EQ(zu_wex_registerintfunction(c, "ZU_SYS_GETRANDOM", zu_wex_wrap<zu_sys_getrandom>), 0);
    EXPECT_EQ(zu_wex_registerintfunction(nullptr, "zu_sys_getrandom", zu_wex_wrap<zu_sys_getrandom>), -1);
    zu_wex_free(c);
}

} // namespace
