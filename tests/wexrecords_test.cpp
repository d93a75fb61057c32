// The language's records and state: the error printer, the class list and
// its run-time stacks, the global variables headed by the registers.
#include "zu_test.h"

#include "zu_mem.h"
#include "zu_stringarray.h"

#include <string>
#include <vector>

namespace {

using WexRecordsTest = ZuDriverTest;

// Counts back from the newest console line: fromend 1 reads index ZU_WINBOX_CONSOLNBLINE - 1, so
// it has to stay between 1 and ZU_WINBOX_CONSOLNBLINE. The text pointer is null because only the
// colour is wanted.
int colorof(int fromend)
{
    int color = 0;
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - fromend, nullptr, &color);
    return color;
}

TEST_F(WexRecordsTest, ErrorPrinterWritesTwoOrThreeRedLines)
{
    zu_winbox_printconsol("before");
    // A null source text leaves out the third line of the report, so "before" is still in view
    // three lines from the end.
    zu_wex_error("Error: 'goto', label does not exist", nullptr, 0);
    EXPECT_EQ(zu_test_consollines(3),
              (std::vector<std::string>{"before", "Error: 'goto', label does not exist", "Line:0"}));
    EXPECT_EQ(colorof(1), 0xF800);
    EXPECT_EQ(colorof(2), 0xF800);
    zu_wex_error("Warning: 'dim', unused", "dim x as int", 1234);
    EXPECT_EQ(zu_test_consollines(3),
              (std::vector<std::string>{"Warning: 'dim', unused", "Line:1234", "dim x as int"}));
    EXPECT_EQ(colorof(1), 0xF800);
    // An empty source text is not a null one: its line is printed, though blank. The line number
    // is printed as given, even when negative.
    zu_wex_error("e", "", -5);
    EXPECT_EQ(zu_test_consollines(3), (std::vector<std::string>{"e", "Line:-5", ""}));
}

TEST_F(WexRecordsTest, RegistersHeadTheVariableTable)
{
    zu_wex_compilecreateregisters();
    ASSERT_EQ(ptr_twexcontainer.nbvariable, ZU_WEX_NBREGISTER);
    zu_tstringarray *names = ptr_twexcontainer.variablename.get();
    // Registers are interleaved by number, so the index is 3 * number + bank, with $d, $f and $a
    // as banks 0, 1 and 2: $d5 is 15, $f5 is 16, $a5 is 17 and $A127 is 3 * 127 + 2 = 383. Lookup
    // ignores case but compares text, not numbers, which is why "$d05" is not found.
    EXPECT_EQ(zu_stringarray_getstringindex(names, "$d5"), 15);
    EXPECT_EQ(zu_stringarray_getstringindex(names, "$f5"), 16);
    EXPECT_EQ(zu_stringarray_getstringindex(names, "$a5"), 17);
    EXPECT_EQ(zu_stringarray_getstringindex(names, "$A127"), 383);
    EXPECT_EQ(zu_stringarray_getstringindex(names, "$d05"), -1);
    for (int i = 0; i < ZU_WEX_NBREGISTER; i++) {
        EXPECT_EQ(ptr_twexcontainer.variable[i].type, i % 3);
        EXPECT_EQ(ptr_twexcontainer.variable[i].value, 0u);
    }
    // The first index after the registers is 384, so script variables follow them without a gap
    // and a register's index never depends on what a script declares.
    EXPECT_EQ(zu_wex_compileaddint("score"), 384);
    EXPECT_EQ(zu_wex_compileaddfloat("speed"), 385);
    EXPECT_EQ(zu_wex_compileaddlong("name"), 386);
    EXPECT_EQ(ptr_twexcontainer.variable[385].type, ZU_WEX_FLOAT);
    EXPECT_EQ(ptr_twexcontainer.variable[386].type, ZU_WEX_LONG);
    // Made only when the table is empty.
    zu_wex_compilecreateregisters();
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 387);

    // The table goes with the last class and comes back with the next.
    zu_twex *c = zu_wex_new("first");
    // This is the only class, so freeing it also drops the whole variable table, the three
    // variables added above included.
    zu_wex_free(c);
    EXPECT_EQ(ptr_twexcontainer.nbvariable, 0);
    EXPECT_FALSE(ptr_twexcontainer.variablename);
    c = zu_wex_new("second");
    // Nothing here creates the registers by hand: zu_wex_new has done it, otherwise this first
    // variable would get index 0.
    EXPECT_EQ(zu_wex_compileaddint("global"), 384);
    zu_wex_free(c);
}

TEST_F(WexRecordsTest, ClassListAndTheStacksOfTheLastClass)
{
    zu_twex *a = zu_wex_new("a");
    zu_twex *b = zu_wex_new("b");
    EXPECT_EQ(ptr_twexcontainer.nbclass, 2);
    EXPECT_EQ(ptr_twexcontainer.wexclass[0].get(), a);
    EXPECT_EQ(ptr_twexcontainer.wexclass[1].get(), b);
    EXPECT_EQ(ptr_twexcontainer.sizestack, ZU_WEX_STACKSIZE);
    EXPECT_EQ(ptr_twexcontainer.sizestackdata, ZU_WEX_STACKSIZE);

    // A zeroed record that was never put in the list. Removing it, or null, must find no match and
    // leave both real classes in place.
    zu_twex *stranger = static_cast<zu_twex *>(zu_mem_clearalloc(sizeof(zu_twex)));
    zu_wex_deletecontainer(stranger);
    zu_wex_deletecontainer(nullptr);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 2);
    zu_wex_insertcontainer(nullptr);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 2);

    // The stacks are shared by the classes, so they keep their size while one class remains.
    zu_wex_free(a);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 1);
    EXPECT_EQ(ptr_twexcontainer.sizestack, ZU_WEX_STACKSIZE);

    // The last class leaves stacks still in use: both errors, both freed.
    ptr_twexcontainer.nbstackdata = 2;
    ptr_twexcontainer.nbstack = 1;
    zu_winbox_printconsol("marker");
    zu_wex_free(b);
    // Each error takes three lines, "No classes" being passed as its source text, so two errors
    // and the marker make seven. The data stack is checked before the other one.
    EXPECT_EQ(zu_test_consollines(7),
              (std::vector<std::string>{"marker", "Error: zu_wex_deletecontainer() stackdata not empty", "Line:0",
                                        "No classes", "Error: zu_wex_deletecontainer() stack not empty", "Line:0",
                                        "No classes"}));
    EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
    EXPECT_EQ(ptr_twexcontainer.sizestack, 0);
    // The depths are reset along with the blocks. A depth left at 1 or 2 would point into a stack
    // that no longer exists once the next class is made.
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    EXPECT_FALSE(ptr_twexcontainer.stack);
    EXPECT_EQ(ptr_twexcontainer.sizestackdata, 0);
    EXPECT_EQ(ptr_twexcontainer.nbstackdata, 0);
    EXPECT_FALSE(ptr_twexcontainer.stackdata);
    EXPECT_FALSE(ptr_twexcontainer.wexclass);

    // Removing from an empty list changes nothing.
    zu_winbox_printconsol("quiet");
    zu_wex_deletecontainer(stranger);
    EXPECT_EQ(zu_test_consollines(1)[0], "quiet");
    // The container never took this record over, so the test still owns it.
    zu_mem_dealloc(stranger);
}

TEST_F(WexRecordsTest, StacksOnlyGrow)
{
    zu_wexcontainer_allocstack(256);
    zu_wexcontainer_allocstackdata(256);
    ptr_twexcontainer.stack[10] = 77;
    ptr_twexcontainer.nbstack = 3;
    // A request below the current size is ignored, and so are zero and negative ones; the block
    // and the 77 in it stay.
    zu_wexcontainer_allocstack(100);
    EXPECT_EQ(ptr_twexcontainer.sizestack, 256);
    EXPECT_EQ(ptr_twexcontainer.stack[10], 77);
    zu_wexcontainer_allocstack(0);
    zu_wexcontainer_allocstack(-5);
    EXPECT_EQ(ptr_twexcontainer.sizestack, 256);
    zu_wexcontainer_allocstack(1000);
    EXPECT_EQ(ptr_twexcontainer.sizestack, 1000);
    // Growing hands out a fresh zeroed block and does not copy the old one, so the 77 is gone. A
    // caller must not grow a stack whose contents it still needs.
    EXPECT_EQ(ptr_twexcontainer.stack[10], 0);
    EXPECT_EQ(ptr_twexcontainer.stack[999], 0);
    EXPECT_EQ(ptr_twexcontainer.nbstack, 3); // the depth is not touched
    ptr_twexcontainer.stackdata[5].value = 9;
    zu_wexcontainer_allocstackdata(300);
    EXPECT_EQ(ptr_twexcontainer.sizestackdata, 300);
    EXPECT_EQ(ptr_twexcontainer.stackdata[5].value, 0u);
    EXPECT_EQ(ptr_twexcontainer.stackdata[299].type, 0);

    // Install clears the state; the blocks are the test's to free.
    int32_t *stack = ptr_twexcontainer.stack.get();
    twexvariable *data = ptr_twexcontainer.stackdata.get();
    zu_wex_install();
    EXPECT_EQ(ptr_twexcontainer.sizestack, 0);
    EXPECT_FALSE(ptr_twexcontainer.stack);
    EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
    zu_mem_dealloc(stack);
    zu_mem_dealloc(data);
}

// Filled by the callback below in order of release. It lives outside the test because the callback
// receives nothing but the parent pointer.
std::vector<std::string> released;
void release(void *parent) { released.emplace_back(static_cast<const char *>(parent)); }

TEST_F(WexRecordsTest, ParentClassIsReleasedWithTheClass)
{
    released.clear();
    static const char owner[] = "owner";
    zu_twex *c = zu_wex_new("owned");
    EXPECT_EQ(zu_wex_getparentclass(c), nullptr);
    EXPECT_EQ(zu_wex_getparentclass(nullptr), nullptr);
    zu_wex_setparentclass(c, (void *)owner, release);
    EXPECT_EQ(zu_wex_getparentclass(c), owner);
    // With two references, zu_wex_free gives up only one and the class stays alive with its
    // parent. The freelink call drops the second, and only then does the callback run, exactly
    // once.
    c->nbreference = 2;
    zu_wex_free(c);
    EXPECT_TRUE(released.empty());
    zu_wex_freelink(c);
    EXPECT_EQ(released, (std::vector<std::string>{"owner"}));
    EXPECT_EQ(ptr_twexcontainer.nbclass, 0);
    zu_wex_freelink(nullptr);
}

TEST_F(WexRecordsTest, OperandTextsLabelsAndStringLiterals)
{
    zu_twex *c = zu_wex_new("texts");
    zu_wex_addlabel(c, "main");
    zu_wex_addinstruction(c, ZU_WEX_OPCALLCFUNCTION, 3);
    zu_wex_addoperand(c, "zu_sys_setcommandline", ZU_WEX_IMMCALL, -1, -1.0f, 0);
    zu_wex_addoperand(c, "string::kept", ZU_WEX_IMMSTRING, 0, 0.0f, 0);
    // Many more texts: the table's storage moves, the literal follows.
    for (int i = 0; i < 200; i++) {
        zu_wex_addinstruction(c, ZU_WEX_OPNOP, 4 + i);
        std::string text = "operand" + std::to_string(i);
        zu_wex_addoperand(c, text.c_str(), ZU_WEX_IMMINT, i, (float)i, (uint32_t)i);
    }
    zu_wex_addlabel(c, "End");
    EXPECT_EQ(zu_wex_getlabeladress(c, "MAIN"), 0);
    EXPECT_EQ(zu_wex_getlabeladress(c, "end"), 201);
    EXPECT_EQ(c->label[1].line, 203);
    EXPECT_EQ(zu_wex_getlabeladress(c, "none"), -1);
    zu_tstringarray *texts = c->operandtext.get();
    int t = zu_stringarray_getstringindex(texts, "operand150");
    // The text table points back at its user: the value is the instruction, 1 + 150 = 151, and the
    // id is the operand within it, 0. The instruction's operand holds the text's index in turn, so
    // the two links have to agree.
    EXPECT_EQ(zu_stringarray_getuservalue(texts, t), 151);
    EXPECT_EQ(zu_stringarray_getuserid(texts, t), 0);
    EXPECT_EQ(c->instruction[151].operand[0].text, t);

    zu_sys_ginstall(c);
    zu_wex_callengine(c, 0);
    // The callee receives the literal without its "string::" prefix.
    EXPECT_STREQ(zu_sys_getcommandline(), "kept");
    zu_wex_free(c);
}

} // namespace
