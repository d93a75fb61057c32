// Script plug-ins: the four labels, insertion and deletion, lookup by the
// name a plug-in gives, and the run of labels they rely on.
#include "zu_test.h"

#include "zu_mem.h"

#include "zu_lowmem.h"
#include "zu_velkoran.h"

#include <cstring>

namespace {

// Exercises script plug-ins with small classes assembled in memory instead of loaded from disk.
// Their labels call native functions that bump these counters, so a test can tell which label ran
// and how often. Inserted classes are handed over to the kernel's plug-in list, which runs their
// install and uninstall labels and frees them; a class that is never inserted is freed by its
// test. The fixture resets the counters before each test and empties the list after it.
int installs = 0, uninstalls = 0, mains = 0;

int32_t countinstall(void) { return ++installs; }
int32_t countuninstall(void) { return ++uninstalls; }
// The offset makes the result recognisable: the first run returns 101, which cannot be mistaken
// for a counter value of 1 or a register left at 0.
int32_t countmain(void) { return 100 + ++mains; }

// An engine call of the named operation.
void call(zu_twex *c, const char *operation)
{
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, 1);
    zu_wex_addoperand(c, operation, ZU_WEX_IMMCALL, -1, -1.0f, 0);
}

// Sets no result, so whatever the registers held before it stays there.
void ret(zu_twex *c) { zu_wex_addinstruction(c, ZU_WEX_OPRET, 1); }

// A plug-in class whose getname returns the display name; without the
// main label when main is false.
zu_twex *plugin(const char *displayname, bool main = true)
{
    // Instruction addresses follow from the order below: install takes 0 and 1, uninstall 2 and 3,
    // getname 4, and main 5 and 6. The label test depends on them, so an added or moved
    // instruction changes its numbers.
    zu_twex *c = zu_wex_new("plugin");
    zu_wex_addlabel(c, "install");
    call(c, "test_install");
    ret(c);
    zu_wex_addlabel(c, "uninstall");
    call(c, "test_uninstall");
    ret(c);
    zu_wex_addlabel(c, "getname");
    zu_wex_addinstruction(c, ZU_WEX_OPRETURN, 1);
    // The prefix marks the operand as text and is not part of the name: "string::Alpha" comes back
    // from getname as "Alpha".
    std::string text = std::string("string::") + displayname;
    zu_wex_addoperand(c, text.c_str(), ZU_WEX_IMMSTRING, 0, 0.0f, 0);
    if (main) {
        zu_wex_addlabel(c, "main");
        call(c, "test_main");
        ret(c);
    }
    // Ties the operation names used in the calls above to the native counters. test_main is
    // registered even when the main label is left out, so only the label is missing from such a
    // class.
    zu_wex_registerintfunction(c, "test_install", countinstall);
    zu_wex_registerintfunction(c, "test_uninstall", countuninstall);
    zu_wex_registerintfunction(c, "test_main", countmain);
    return c;
}

class PluginTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // Every block on its own, so that block counts show what was freed.
        zu_mem_nofreelist();
        // The counters are globals and would otherwise carry over from the test before.
        installs = uninstalls = mains = 0;
    }
    void TearDown() override
    {
        // Deletes from the end, so no remaining plug-in has to change its index. This comes before
        // the base class's teardown, as deleting a plug-in still runs its uninstall label.
        while (zu_velkoran_getnbplugin() > 0)
            zu_velkoran_deleteplugin(zu_velkoran_getnbplugin() - 1);
        zu_mem_usefreelist();
        ZuDriverTest::TearDown();
    }
};

TEST_F(PluginTest, LabelsRunUntilTheyReturn)
{
    zu_twex *c = plugin("Alpha");
    EXPECT_EQ(zu_wex_getlabeladress(c, "install"), 0);
    // Four instructions come before getname, hence 4, and the label is found whatever its case.
    EXPECT_EQ(zu_wex_getlabeladress(c, "GETNAME"), 4);
    EXPECT_EQ(zu_wex_getlabeladress(c, "missing"), -1);
    EXPECT_EQ(zu_wex_getlabeladress(nullptr, "main"), -1);
    EXPECT_EQ(zu_wex_execute(nullptr, 0, 0, 0.0f, nullptr), -1);
    // The class has only 7 instructions, so 99 lies past its end. The -1 that a failed label
    // lookup returns is refused in the same way, so a lookup can be passed straight to execute.
    EXPECT_EQ(zu_wex_execute(c, 99, 0, 0.0f, nullptr), -1);
    EXPECT_EQ(zu_wex_execute(c, -1, 0, 0.0f, nullptr), -1);

    // The result registers start from the values given; ret leaves them.
    int anchor = 0;
    zu_wex_resetnbexecutedinstruction();
    // Address 1 is the ret that closes install, so exactly one instruction runs and no native
    // function is called.
    EXPECT_EQ(zu_wex_execute(c, 1, 7, 1.5f, &anchor), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 7);
    EXPECT_FLOAT_EQ(zu_wex_getvariablefresult(), 1.5f);
    EXPECT_EQ(zu_wex_getvariablearesult(), &anchor);
    EXPECT_EQ(zu_wex_getnbexecutedinstruction(), 1);

    // An engine call's result lands in $d0; getname returns its text.
    EXPECT_EQ(zu_wex_execute(c, zu_wex_getlabeladress(c, "main"), 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 101);
    zu_wex_execute(c, zu_wex_getlabeladress(c, "getname"), 0, 0.0f, nullptr);
    EXPECT_STREQ(static_cast<const char *>(zu_wex_getvariablearesult()), "Alpha");
    zu_wex_free(c);
}

TEST_F(PluginTest, InsertRunsInstallAndRefusesIncompleteClasses)
{
    zu_velkoran_insertplugin(nullptr);
    EXPECT_EQ(zu_velkoran_getnbplugin(), 0);

    // Counted before the class is built, so the equal count afterwards shows that the refused
    // class left nothing behind. That only works with the free list off, as the fixture sets it.
    int blocks = zu_lowmem_getnbusedblock();
    zu_velkoran_insertplugin(plugin("NoMain", false));
    EXPECT_EQ(zu_velkoran_getnbplugin(), 0);
    // The missing main label is noticed before install is run.
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks); // the class was freed

    zu_twex *c = plugin("Alpha");
    zu_velkoran_insertplugin(c);
    EXPECT_EQ(zu_velkoran_getnbplugin(), 1);
    EXPECT_EQ(zu_velkoran_getindexedplugin(0), c);
    EXPECT_EQ(zu_velkoran_getindexedplugin(1), nullptr);
    EXPECT_EQ(installs, 1);
}

TEST_F(PluginTest, DeletingTheOnlyPluginFreesTheList)
{
    zu_velkoran_insertplugin(plugin("Alpha"));
    zu_velkoran_deleteplugin(0);
    EXPECT_EQ(uninstalls, 1);
    EXPECT_EQ(zu_velkoran_getnbplugin(), 0);
    // The list itself goes with its last plug-in, and the insertion further down has to create it
    // anew.
    EXPECT_EQ(ptr_tvelkoran.plugin, nullptr);
    zu_velkoran_deleteplugin(0); // nothing left to delete

    zu_velkoran_insertplugin(plugin("Beta"));
    EXPECT_EQ(zu_velkoran_getnbplugin(), 1);
    EXPECT_NE(ptr_tvelkoran.plugin, nullptr);
}

TEST_F(PluginTest, IndexesShiftWhenAnEarlierPluginLeaves)
{
    zu_twex *a = plugin("A"), *b = plugin("B"), *c = plugin("C");
    zu_velkoran_insertplugin(a);
    zu_velkoran_insertplugin(b);
    zu_velkoran_insertplugin(c);
    zu_velkoran_deleteplugin(1);
    ASSERT_EQ(zu_velkoran_getnbplugin(), 2);
    EXPECT_EQ(zu_velkoran_getindexedplugin(0), a);
    // C moves from index 2 to 1, so an index kept across a deletion may point at another plug-in.
    EXPECT_EQ(zu_velkoran_getindexedplugin(1), c);
}

TEST_F(PluginTest, NamedLookupIgnoresCaseAndTakesTheFirst)
{
    zu_twex *first = plugin("Tools"), *second = plugin("TOOLS");
    zu_velkoran_insertplugin(first);
    zu_velkoran_insertplugin(second);
    EXPECT_EQ(zu_velkoran_getnamedplugin("tools"), first);
    // This is the second plug-in's exact spelling, yet the first still wins: insertion order
    // decides, not the closer match.
    EXPECT_EQ(zu_velkoran_getnamedplugin("TOOLS"), first);
    EXPECT_EQ(zu_velkoran_getnamedplugin("other"), nullptr);
    EXPECT_EQ(zu_velkoran_getnamedplugin(nullptr), nullptr);
}

TEST_F(PluginTest, CancelledDialogsChangeNothing)
{
    zu_velkoran_insertplugin(plugin("Alpha"));
    int32_t d = 5;
    float f = 2.0f;
    void *a = nullptr;
    // No answer is queued for the dialog, which counts as a cancel. The caller's d keeps its 5 and
    // main is not run.
    EXPECT_EQ(zu_velkoran_pluginlaunch("", &d, &f, &a), 0);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(mains, 0);
    // A cancelled close returns -1, unlike the 0 of a cancelled launch.
    EXPECT_EQ(zu_velkoran_pluginclose(), -1);
    EXPECT_EQ(zu_velkoran_getnbplugin(), 1);
    zu_velkoran_pluginload();
    EXPECT_EQ(zu_velkoran_getnbplugin(), 1);
}

TEST_F(PluginTest, ScriptBindings)
{
    zu_velkoran_insertplugin(plugin("Alpha"));
    zu_twex *c = zu_testcall("t", "zu_velkoran_getnamedplugin", {zu_teststring("string::alpha")});
    // Binds the kernel's functions to the calling class, which has to happen before the call is
    // executed.
    zu_velkoran_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), zu_velkoran_getindexedplugin(0));
    zu_wex_free(c);

    // From a script, a null class is reported as an execution error on the console, and the list
    // keeps its one plug-in.
    c = zu_testcall("t", "zu_velkoran_insertplugin", {zu_testpointer(nullptr)});
    zu_velkoran_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    EXPECT_EQ(zu_velkoran_getnbplugin(), 1);
    zu_wex_free(c);
}

} // namespace
