// Lowering of expression statements: strictly left to right into numbered
// temporaries, calls with their saved registers, the control forms written
// with parentheses, and the peephole pass over the result.
#include "zu_testwex.h"

namespace {

using lines = std::vector<std::string>;

// x and y int, fx float, p and s long; myfunc a script function returning
// int, getf an engine function returning float.
class WexLoweringTest : public ZuWexTest {
  protected:
    // The class under compilation. It is opened in SetUp and handed to zu_wex_lexical for each
    // line, and a label can be added to it to change what later lines lower to.
    zu_twex *c = nullptr;
    // The declared kinds decide the expected registers: x and y give $d temporaries, fx gives $f,
    // and p and s give $a. Changing a kind here changes the expected lines in the tables below.
    void SetUp() override
    {
        ZuWexTest::SetUp();
        c = zu_teststartcompile();
        zu_wex_compileaddint("x");
        zu_wex_compileaddint("y");
        zu_wex_compileaddfloat("fx");
        zu_wex_compileaddlong("p");
        zu_wex_compileaddlong("s");
        zu_testfunction(0, "declarefunction int,myfunc,int,a,int,b");
        zu_testfunction(2, "declareexternfunction float,getf,float,v");
        zu_testfunction(3, "declarewexexternfunction nothing,runs,int,a");
    }
    // The result of lowering the line and the lines it left, in read order.
    int lower(const char *text, lines &out)
    {
        // The return value is 1 when the line was lowered and 0 when it was left alone or a case
        // was refused. It is -1 for a blank line, and for the forms whose output is partly source
        // text that must be lowered again, such as "x=1".
        tstr line;
        zu_str_copy(line, text);
        int r = zu_wex_lexical(c, line);
        out = zu_testmacrolines();
        return r;
    }
};

// There is no operator precedence: 1 + myfunc(y, 2) * 3 means (1 + result) * 3. A > inside an
// expression shifts right, so 16 > 2 gives 4, while a > standing as its own argument of if stays a
// comparison. Two constants are not folded, as 2 + 3 shows. In y * 2 + fx the float is added
// straight into $d1, so the int temporary keeps its kind.
TEST_F(WexLoweringTest, ExpressionsFromTheWorkedExamples)
{
    struct {
        const char *line;
        lines expect;
    } cases[] = {
        {"x = y + 1", {"mov $d1,y", "add $d1,1", "mov x,$d1"}},
        {"x = (y + 1) * (y - 1)",
         {"mov $d2,y", "add $d2,1", "mov $d1,$d2", "mov $d3,y", "sub $d3,1", "mul $d1,$d3", "mov x,$d1"}},
        {"x = fx + 1", {"mov $f1,fx", "add $f1,1", "mov x,$f1"}},
        {"p = s + 4", {"mov $a1,s", "add $a1,4", "mov p,$a1"}},
        {"x = 1 + myfunc(y, 2) * 3",
         {"mov $d1,1", "pushreg 1", "myfunc y,2", "popreg 1", "add $d1,$d0", "mul $d1,3", "mov x,$d1"}},
        {"x = getf(fx)", {"getf fx", "mov x,$f0"}},
        {"myfunc(1, 2)", {"myfunc 1,2", "mov $d1,$d0"}},
        {"x += 1", {"add x,1"}},
        {"x = 7", {"mov x,7"}},
        {"if(x + 1, >, y)", {"mov $d2,x", "add $d2,1", "if $d2,>,y"}},
        {"x = -5", {"mov x,-5"}},
        {"fx = -2.5", {"mov fx,-2.5"}},
        {"x = 2 + 3", {"mov $d1,2", "add $d1,3", "mov x,$d1"}},
        {"x = 16 > 2", {"mov $d1,16", "sar $d1,2", "mov x,$d1"}},
        {"x = y * 2 + fx", {"mov $d1,y", "mul $d1,2", "add $d1,fx", "mov x,$d1"}},
        {"x -= (y)", {"sub x,y"}},
    };
    // Each expected list holds the lines of one case only, so nothing of an earlier case may
    // remain on the macro stack when the next one is read.
    for (const auto &k : cases) {
        lines out;
        EXPECT_EQ(lower(k.line, out), 1) << k.line;
        EXPECT_EQ(out, k.expect) << k.line;
        EXPECT_EQ(ptr_twexcontainer.compiler.error, 0) << k.line;
    }
}

// The saves must nest: the registers are popped in the reverse of the order they were pushed,
// otherwise each value would return to another temporary. Register 0 is not saved, because it
// carries the result back. With y = 2 and a result of 5, the first case computes 2 + 5 = 7 in $d2
// and then 2 * 7 = 14 in $d1.
TEST_F(WexLoweringTest, CallsThatRunScriptCodeSaveTheTemporariesAroundThem)
{
    struct {
        const char *line;
        lines expect;
    } cases[] = {
        // Temporaries 1 and 2 hold the outer values while myfunc runs.
        {"x = y * (2 + myfunc(y, 3))",
         {"mov $d1,y", "mov $d2,2", "pushreg 1", "pushreg 2", "myfunc y,3", "popreg 2", "popreg 1", "add $d2,$d0",
          "mul $d1,$d2", "mov x,$d1"}},
        // Deeper: more lines than a short statement list holds.
        {"x = y * (2 + (3 + (5 + myfunc(y, 4))))",
         {"mov $d1,y", "mov $d2,2", "mov $d3,3", "mov $d4,5", "pushreg 1", "pushreg 2", "pushreg 3", "pushreg 4",
          "myfunc y,4", "popreg 4", "popreg 3", "popreg 2", "popreg 1", "add $d4,$d0", "add $d3,$d4", "add $d2,$d3",
          "mul $d1,$d2", "mov x,$d1"}},
        // An engine function that runs scripts is saved around as well.
        {"x = y + runs(1)", {"mov $d1,y", "pushreg 1", "runs 1", "popreg 1", "add $d1,$d2", "mov x,$d1"}},
        // A plain engine function is not.
        {"fx = fx * getf(fx)", {"mov $f1,fx", "getf fx", "mul $f1,$f0", "mov fx,$f1"}},
    };
    for (const auto &k : cases) {
        lines out;
        EXPECT_EQ(lower(k.line, out), 1) << k.line;
        EXPECT_EQ(out, k.expect) << k.line;
    }
}

// A call spelt prefix::operation (a class-type prefix) or through a define
// reaches its function only once substituted: its result and parameter
// kinds are those of that function, so the result is moved out of register 0
// and arguments are lowered in the parameter's kind.
TEST_F(WexLoweringTest, CallsSpeltThroughAPrefixOrADefineTakeTheKindsOfTheFunctionTheyName)
{
    // The call keeps its spelling in the lowered line, yet the kinds are already those of the real
    // function: sizex returns int and is read from $d0, scale returns float and is read from $f0.
    // The second parameter of scaled is float, so y + 1 is computed in $f3 although y is int. MYF
    // stands for a script function, so $d1 is saved around it.
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    zu_testinsert(s.classtypeprefix, "zu_pic");
    zu_testinsert(s.classtypetypename, "zu_tpic");
    zu_testfunction(2, "declareexternfunction int,zu_pic_sizex,void,p");
    zu_testfunction(2, "declareexternfunction float,zu_pic_scale,void,p");
    zu_testfunction(2, "declareexternfunction int,zu_pic_scaled,void,p,float,f");
    zu_testdefine("MYF", "myfunc");
    struct {
        const char *line;
        lines expect;
    } cases[] = {
        {"x = zu_pic::sizex(p) + 1", {"zu_pic::sizex p", "mov $d1,$d0", "add $d1,1", "mov x,$d1"}},
        {"fx = zu_pic::scale(p)", {"zu_pic::scale p", "mov fx,$f0"}},
        {"x = zu_pic::scaled(p, y + 1)", {"mov $f3,y", "add $f3,1", "zu_pic::scaled p,$f3", "mov x,$d0"}},
        {"if(zu_pic::sizex(p), >, 3)", {"zu_pic::sizex p", "mov $d2,$d0", "if $d2,>,3"}},
        {"x = 1 + MYF(y, 2) * 3",
         {"mov $d1,1", "pushreg 1", "MYF y,2", "popreg 1", "add $d1,$d0", "mul $d1,3", "mov x,$d1"}},
    };
    for (const auto &k : cases) {
        lines out;
        EXPECT_EQ(lower(k.line, out), 1) << k.line;
        EXPECT_EQ(out, k.expect) << k.line;
        EXPECT_EQ(s.error, 0) << k.line;
    }
}

TEST_F(WexLoweringTest, LinesWithoutParenthesesOrAssignmentAreLeftAlone)
{
    // A line that is left alone gives 0 and a blank one gives -1. In both cases nothing may be
    // pushed, or the caller would read lines that belong to no statement.
    lines out;
    EXPECT_EQ(lower("mov x, 7", out), 0);
    EXPECT_EQ(lower("goto top", out), 0);
    EXPECT_EQ(lower("dim a, int", out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(lower("", out), -1);
    EXPECT_EQ(lower("   ", out), -1);
    EXPECT_TRUE(out.empty());
}

TEST_F(WexLoweringTest, ControlFormsWithParentheses)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    lines out;
    // The while form uses the current counter value for its label and does not advance it.
    s.labelcounter = 4;
    EXPECT_EQ(lower("while(x, <, 10)", out), 1);
    EXPECT_EQ(out, (lines{"label label@4", "while x,<,10"}));
    EXPECT_EQ(s.labelcounter, 4);

    // The for form reserves four numbers, 8 to 11, and records the first on forstack. The step
    // stands at label@8 ahead of the test at label@9, and the first entry jumps over it. With
    // start 1, limit 10 and step 2, a loop that returns to label@8 tests 1, 3, 5, 7, 9 and then
    // 11, which leaves through label@10.
    s.labelcounter = 8;
    EXPECT_EQ(lower("for(x, 1, <, 10, 2)", out), -1);
    EXPECT_EQ(out, (lines{"x=1", "goto const::label@9", "label label@8", "x+=2", "label label@9", "if(x,<,10)", "else",
                          "goto const::label@10", "endif"}));
    EXPECT_EQ(s.labelcounter, 12);
    ASSERT_EQ(s.nbfor, 1);
    EXPECT_EQ(s.forstack[0], 8);

    // Fields of several tokens and a negative step are one argument each.
    s.labelcounter = 8;
    EXPECT_EQ(lower("for(x, 0, <=, y * 2, -3)", out), -1);
    EXPECT_EQ(out, (lines{"x=0", "goto const::label@9", "label label@8", "x+=-3", "label label@9", "if(x,<=,y*2)",
                          "else", "goto const::label@10", "endif"}));
    // The step line produced by the for is lowered in turn, and its negative constant must stay
    // one operand.
    EXPECT_EQ(lower("x+=-3", out), 1);
    EXPECT_EQ(out, (lines{"add x,-3"}));

    // An open if is entered by hand. The insertion may move the block, so the new address has to
    // be stored back before the compiler looks at the stack. The elseif then ends the previous
    // branch with a jump to endlabel 6 and places elselabel 5 in front of its own test.
    void *block = s.ifstack.get();
    twexifentry *e = static_cast<twexifentry *>(
        zu_array_insertblockdebug(&s.nbif, &block, (int)sizeof(twexifentry), 0, 1, __FILE__, __LINE__));
    s.ifstack.address = zu_addr32(block);
    e->elselabel = 5;
    e->endlabel = 6;
    EXPECT_EQ(lower("elseif(x, ==, 1)", out), 1);
    EXPECT_EQ(out, (lines{"goto const::label@6", "label label@5", "elseif x,==,1"}));
    // Once the branch's label exists, the next elseif only tests.
    zu_wex_addlabel(c, "label@5");
    EXPECT_EQ(lower("elseif2(x, ==, 2)", out), 1);
    EXPECT_EQ(out, (lines{"elseif2 x,==,2"}));
}

TEST_F(WexLoweringTest, CaseTestsRegister127OfTheSelectedKind)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    lines out;
    // An error prints several console lines with the message first, so element 0 of the last three
    // is the message.
    EXPECT_EQ(lower("case(5)", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'case', without select");
    zu_p32set(s.selectstack, zu_xarray_newarray((int)sizeof(twexselectentry)));
    twexselectentry *e = static_cast<twexselectentry *>(zu_xarray_insertcellend(s.selectstack.get()));
    *e = {0, 0, 12};
    s.error = 0;
    // Even the first case begins by closing a branch: it jumps to the select's label 12, ends the
    // open if and starts a new one. The if is still source text, hence the -1.
    EXPECT_EQ(lower("case(5)", out), -1);
    EXPECT_EQ(out, (lines{"goto const::label@12", "endif", "if($d127,==,5)"}));
    EXPECT_EQ(e->nbcase, 1);
    e->type = 1;
    EXPECT_EQ(lower("case(y + 1)", out), -1);
    EXPECT_EQ(out, (lines{"goto const::label@12", "endif", "if($f127,==,y+1)"}));
    EXPECT_EQ(lower("case(1, 2)", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'case', invalid argument");
    // A count of -1 marks that the default was already given, and a case after it is refused.
    e->nbcase = -1;
    EXPECT_EQ(lower("case(5)", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'case', used after default");
}

TEST_F(WexLoweringTest, MalformedExpressionsSetTheErrorFlag)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    const char *bad[] = {
        "x = y - -3",         "x = (y",       "x = y +",
        "x = y ** 2",         "x = ()",       "x = f(a, (b)",
        "x = y $ 2",          "for(x, 1, <)", "for(x, 1, <, 10, 2, 3)",
        "for x(1, <, 10, 2)",
    };
    // The flag stays set once raised, so it is cleared before each line. Otherwise the first bad
    // line would make all the later ones pass.
    for (const char *line : bad) {
        s.error = 0;
        lines out;
        lower(line, out);
        EXPECT_EQ(s.error, 1) << line;
    }
    s.error = 0;
    lines out;
    lower("x = nosuch + 1", out);
    EXPECT_EQ(s.error, 1);
    EXPECT_EQ(zu_test_consollines(3), (lines{"Error: Using invalid type", "Line:0", "nosuch"}));
}

TEST_F(WexLoweringTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // Both lines are balanced and use only known names, so the error can come only from their
    // size, not from their syntax.
    std::string deep = "x = " + std::string(250, '(') + "1" + std::string(250, ')');
    lines out;
    lower(deep.c_str(), out);
    EXPECT_EQ(s.error, 1);
    s.error = 0;
    std::string calls = "x = ";
    for (int i = 0; i < 50; i++)
        calls += "myfunc(1,";
    calls += "1" + std::string(50, ')');
    lower(calls.c_str(), out);
    EXPECT_EQ(s.error, 1);
}

TEST_F(WexLoweringTest, PeepholeFoldsOnlyUnaryOperationsOfConstants)
{
    // The sign is merged into the mov when the operand is a constant, also through parentheses,
    // and -0 becomes plain 0. A variable's value is unknown here, so its neg has to stay.
    struct {
        const char *line;
        lines expect;
    } cases[] = {
        {"x = -0", {"mov x,0"}},
        {"fx = -(1.5)", {"mov fx,-1.5"}},
        {"x = -(y)", {"mov $d1,y", "neg $d1", "mov x,$d1"}},
        {"x = -y + 1", {"mov $d1,y", "neg $d1", "add $d1,1", "mov x,$d1"}},
    };
    for (const auto &k : cases) {
        lines out;
        lower(k.line, out);
        EXPECT_EQ(out, k.expect) << k.line;
    }
}

TEST_F(WexLoweringTest, MacroStackIsLastInFirstOutAndBounded)
{
    // Popping an empty stack must leave the caller's text untouched. Because the last line pushed
    // is read first, a sequence has to be pushed from its end to its beginning.
    tstr line = "unchanged";
    EXPECT_EQ(zu_wex_compilepopmacroinstruction(line), -1);
    EXPECT_STREQ(line, "unchanged");
    zu_wex_compilepushmacroinstruction("A");
    zu_wex_compilepushmacroinstruction("B");
    EXPECT_EQ(zu_testmacrolines(), (lines{"B", "A"}));
    // Ten pushes beyond the limit must leave the count at the limit and raise the error, not write
    // past the array.
    for (int i = 0; i < ZU_WEX_NBMACROMAX + 10; i++)
        zu_wex_compilepushmacroinstruction("nop");
    EXPECT_EQ(ptr_twexcontainer.compiler.nbmacro, ZU_WEX_NBMACROMAX);
    EXPECT_EQ(ptr_twexcontainer.compiler.error, 1);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: macro instruction stack full");
}

} // namespace
