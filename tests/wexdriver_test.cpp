// The compile driver: conditional compilation with its skip state, string
// blocks, the built-in defines, the blocks a source leaves open, several
// passes before one finishing step, and compiling a source file.
#include "zu_testwex.h"

#include "zu_file.h"
#include "zu_wex_text.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {

using lines = std::vector<std::string>;

class WexDriverTest : public ZuWexTest {
  protected:
    void SetUp() override
    {
        ZuWexTest::SetUp();
        zu_wex_compilecreateregisters();
        zu_wex_compileaddint("x");
    }
};

// The instructions of a source compiled in one pass, "end 0" left out;
// {"failed"} when it did not compile.
lines compiled(const lines &source)
{
    zu_twex *c = zu_testcompile(source);
    if (c == nullptr) return {"failed"};
    lines out = zu_testinstructions(c);
    if (!out.empty() && out.back() == "end 0") out.pop_back();
    return out;
}

// The red lines a failed source printed: its message first.
std::string firsterror(const lines &source, int nbline = 3)
{
    zu_twex *c = zu_testcompile(source);
    EXPECT_EQ(c, nullptr);
    return zu_test_consollines(nbline)[0];
}

TEST_F(WexDriverTest, EmptySourceGetsOnlyTheEnd)
{
    EXPECT_EQ(zu_wex_precompile(zu_testdocument({})), 1);
    zu_twex *c = zu_wex_finishprecompilation();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_testinstructions(c), (lines{"end 0"}));
}

TEST_F(WexDriverTest, ConditionalCompilationKeepsOnlyTheChosenLines)
{
    struct {
        lines source;
        lines expected;
    } cases[] = {
        // An undefined name: the elsedef part only.
        {{"ifdef FAST", "mov x,1", "elsedef", "mov x,2", "enddef"}, {"mov x,2"}},
        {{"define FAST,1", "ifdef FAST", "mov x,1", "elsedef", "mov x,2", "enddef"}, {"mov x,1"}},
        {{"ifndef FAST", "mov x,1", "elsedef", "mov x,2", "enddef"}, {"mov x,1"}},
        // Directives inside a skipped part only count the depth.
        {{"ifdef NO", "ifndef NO", "mov x,1", "elsedef", "mov x,2", "enddef", "mov x,3", "elsedef", "mov x,4", "enddef",
          "mov x,5"},
         {"mov x,4", "mov x,5"}},
        {{"ifndef NO", "ifdef NO", "mov x,1", "elsedef", "mov x,2", "enddef", "mov x,3", "enddef"},
         {"mov x,2", "mov x,3"}},
        // The comparing form compiles what follows when its comparison holds.
        {{"define LEVEL,3", "ifdef LEVEL,>,2", "mov x,1", "elsedef", "mov x,2", "enddef"}, {"mov x,1"}},
        {{"define LEVEL,3", "ifdef LEVEL >= 4", "mov x,1", "elsedef", "mov x,2", "enddef"}, {"mov x,2"}},
        {{"define NAME,Brim", "ifdef NAME,==,brim", "mov x,1", "enddef"}, {"mov x,1"}},
        {{"define NAME,Brim", "ifdef NAME,<>,brim", "mov x,1", "enddef"}, {}},
        {{"ifdef 6,&&,1", "mov x,1", "enddef", "ifdef 6,!&,1", "mov x,2", "enddef"}, {"mov x,2"}},
        {{"ifdef 0,||,0", "mov x,1", "enddef", "ifdef 3,^^,3", "mov x,2", "enddef", "ifdef 3,!^,3", "mov x,3",
          "enddef"},
         {"mov x,3"}},
        // Skipped lines are never compiled, not even a bad one.
        {{"ifdef NO", "no such thing at all", "enddef", "mov x,9"}, {"mov x,9"}},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(compiled(k.source), k.expected) << k.source[0] << " / " << k.source[1];
        zu_wex_freeall();
        zu_wex_compilecreateregisters();
        zu_wex_compileaddint("x");
    }
}

TEST_F(WexDriverTest, DirectiveAndOpenBlockErrors)
{
    struct {
        lines source;
        const char *message;
    } cases[] = {
        {{"mov x,1", "enddef"}, "Error: enddef without ifdef / ifndef"},
        {{"elsedef"}, "Error: elsedef without ifdef / ifndef"},
        {{"ifdef a,b"}, "Error: 'ifdef', invalid argument"},
        {{"ifdef 1,=~,2"}, "Error: 'ifdef', invalid argument"},
        {{"ifndef"}, "Error: 'ifndef', invalid argument"},
        {{"ifdef A", "elsedef x"}, "Error: 'elsedef', invalid argument"},
        {{"ifdef A", "enddef x"}, "Error: 'enddef', invalid argument"},
        {{"stringblock"}, "Error: 'stringblock', invalid argument"},
        {{"endstringblock"}, "Error: 'endstringblock', used without stringblock"},
        {{"declarefunction int,f,int,a", "function f,a"}, "Error: 'function' used without 'endfunction'"},
        {{"if x, ==, 1"}, "Error: 'if_then' used without 'endif'"},
        {{"select x"}, "Error: 'select' used without 'endselect'"},
        {{"for x, 0, ==, 10, 1"}, "Error: 'for' used without 'next'"},
        {{"while x, <, 5"}, "Error: 'while' used without 'wend'"},
        {{"do"}, "Error: 'do' used without 'loopwhile'"},
        {{"group g"}, "Error: 'group' used without 'endgroup'"},
        {{"enum e"}, "Error: 'enum' used without 'endenum'"},
        {{"type t, nothing", "dim a,int"}, "Error: 'type' used without 'endtype'"},
    };
    for (const auto &k : cases) {
        zu_twex *c = zu_testcompile(k.source);
        EXPECT_EQ(c, nullptr) << k.message;
        bool found = false;
        for (const std::string &l : zu_test_consollines(12))
            found = found || l == k.message;
        EXPECT_TRUE(found) << k.message;
        zu_wex_freeall();
        zu_wex_compilecreateregisters();
        zu_wex_compileaddint("x");
    }
    // The first error ends the pass: the later bad line prints nothing.
    EXPECT_EQ(firsterror({"enddef", "elsedef"}), "Error: enddef without ifdef / ifndef");
}

// A block left open is reported at the line that opened it, not at one
// that opened a block of its kind before, in this source or in the one
// compiled before it, which opened more of them.
TEST_F(WexDriverTest, AnOpenBlockIsReportedWhereItOpened)
{
    const lines deeper = {"if x, ==, 1", "if x, ==, 2", "if x, ==, 3", "endif", "endif", "endif"};
    struct {
        lines source;
        lines expected;
    } cases[] = {
        {{"if x, ==, 4", "endif", "mov x,1", "if x, ==, 5"}, {"Line:4", "if x, ==, 5"}},
        {{"if x, ==, 6", "if x, ==, 7", "endif"}, {"Line:1", "if x, ==, 6"}},
        {{"if x, ==, 8", "if x, ==, 9", "endif", "if x, ==, 10", "endif", "if x, ==, 11"}, {"Line:6", "if x, ==, 11"}},
    };
    for (const auto &k : cases) {
        ASSERT_NE(zu_testcompile(deeper), nullptr);
        zu_twex *c = zu_testcompile(k.source);
        EXPECT_EQ(c, nullptr) << k.source[0];
        lines printed = zu_test_consollines(3);
        EXPECT_EQ(printed[0], "Error: 'if_then' used without 'endif'") << k.source[0];
        EXPECT_EQ(lines(printed.begin() + 1, printed.end()), k.expected) << k.source[0];
        zu_wex_freeall();
        zu_wex_compilecreateregisters();
        zu_wex_compileaddint("x");
    }
}

// A line's keyword read where a blank, a parenthesis or a comma ends it,
// on lines that are not plain instructions: the same keyword, the same
// instructions and the same messages as the field splitter gives.
TEST_F(WexDriverTest, KeywordsEndedByABlankAParenthesisOrACommaReadAsTheirField)
{
    struct {
        lines source;
        lines expected;
    } cases[] = {
        {{"mov  x , 2"}, {"mov x,2"}},
        {{"MOV x ,3"}, {"mov x,3"}},
        {{"define MOVE,mov", "MOVE  x , 4"}, {"mov x,4"}},
        {{"ifdef  NO", "mov x,1", "elsedef", "mov x,5", "enddef  "}, {"mov x,5"}},
        {{"x = 1 + 2"}, {"mov $d1,1", "add $d1,2", "mov x,$d1"}},
        {{"x=(x + 1)"}, {"mov $d2,x", "add $d2,1", "mov x,$d2"}},
        {{"label top", "goto  top"}, {"goto top"}},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(compiled(k.source), k.expected) << k.source.back();
        zu_wex_freeall();
        zu_wex_compilecreateregisters();
        zu_wex_compileaddint("x");
    }
    struct {
        lines source;
        const char *message;
    } errors[] = {
        {{"goto,top"}, "Error: 'goto', label does not exist"},
        {{"mov,x,1"}, "Error: 'mov', invalid argument"},
        {{"abs(x)"}, "Error: 'abs', invalid argument"},
    };
    for (const auto &k : errors) {
        EXPECT_EQ(firsterror(k.source), k.message) << k.source.back();
        zu_wex_freeall();
        zu_wex_compilecreateregisters();
        zu_wex_compileaddint("x");
    }
}

TEST_F(WexDriverTest, StringBlocksBecomeByteData)
{
    zu_twex *c =
        zu_testcompile({"stringblock msg", "say \"hi\" twice", "  kept as written  ", "endstringblock", "mov x,1"});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->nbtablebyte, 1);
    EXPECT_STREQ(zu_stringarray_getstring(c->tablebytename.get(), 0), "msg");
    // Two lines of 512 bytes each, the quotes back as written.
    ASSERT_EQ(c->sizedatabyte, 2 * ZU_STRSIZE);
    EXPECT_STREQ(reinterpret_cast<const char *>(c->databyte.get()), "say \"hi\" twice");
    EXPECT_STREQ(reinterpret_cast<const char *>(c->databyte.get() + ZU_STRSIZE), "  kept as written  ");
    EXPECT_EQ(zu_testinstructions(c), (lines{"mov x,1", "end 0"}));
}

TEST_F(WexDriverTest, NestedStringBlockKeepsItsMarkersAsText)
{
    zu_twex *c = zu_testcompile({"stringblock outer", "stringblock inner", "text", "endstringblock", "endstringblock"});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->sizedatabyte, 3 * ZU_STRSIZE);
    EXPECT_STREQ(reinterpret_cast<const char *>(c->databyte.get()), "stringblock inner");
    EXPECT_STREQ(reinterpret_cast<const char *>(c->databyte.get() + 2 * ZU_STRSIZE), "endstringblock");
}

const char *definevalue(const char *name)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    int i = zu_stringarray_getstringindex(s.definename.get(), name);
    return i < 0 ? nullptr : static_cast<const char *>(zu_xarray_getcell(s.definevalue.get(), i, 0));
}

TEST_F(WexDriverTest, BuiltInDefinesGiveWayToAHeader)
{
    zu_wex_precompile(zu_testdocument({}));
    EXPECT_STREQ(definevalue("sizeof::long"), "4");
    EXPECT_STREQ(definevalue("true"), "1");
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    // What a header left: its own sizeof::var and sizeof::long.
    zu_testdefine("sizeof::var", "8");
    zu_testdefine("sizeof::long", "8");
    zu_wex_precompile(zu_testdocument({}));
    EXPECT_STREQ(definevalue("sizeof::long"), "8");
    EXPECT_EQ(definevalue("true"), nullptr);
}

TEST_F(WexDriverTest, PassesFeedOneClassUntilTheFinish)
{
    EXPECT_EQ(zu_wex_precompile(zu_testdocument({"mov x,1"})), 1);
    zu_twbtexteditor *first = ptr_twexcontainer.compiler.document.get();
    EXPECT_EQ(zu_wex_precompile(zu_testdocument({"mov x,2"})), 1);
    zu_winbox_texteditorfree(first);
    zu_twex *c = zu_wex_finishprecompilation();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_testinstructions(c), (lines{"mov x,1", "end 0", "mov x,2", "end 0"}));
    EXPECT_EQ(zu_wex_finishprecompilation(), nullptr);
    EXPECT_EQ(zu_wex_precompile(nullptr), 0);
}

// The registers are made in one block: each name must still lead to its
// cell, of its kind, ahead of the first declared variable.
TEST_F(WexDriverTest, RegistersHeadTheVariableTableWithTheirKinds)
{
    zu_tstringarray *names = ptr_twexcontainer.variablename.get();
    ASSERT_EQ(ptr_twexcontainer.nbvariable, ZU_WEX_NBREGISTER + 1);
    for (int n = 0; n < ZU_WEX_NBREGISTER / 3; n++) {
        const struct {
            char form;
            int index, kind;
        } registers[] = {{'d', ZU_WEX_REGISTERD(n), ZU_WEX_INT},
                         {'f', ZU_WEX_REGISTERF(n), ZU_WEX_FLOAT},
                         {'a', ZU_WEX_REGISTERA(n), ZU_WEX_LONG}};
        for (const auto &r : registers) {
            std::string name = std::string("$") + r.form + std::to_string(n);
            EXPECT_STREQ(zu_stringarray_getstring(names, r.index), name.c_str());
            EXPECT_EQ(zu_stringarray_getstringindex(names, name.c_str()), r.index) << name;
            EXPECT_EQ(ptr_twexcontainer.variable[r.index].type, r.kind) << name;
            EXPECT_EQ(ptr_twexcontainer.variable[r.index].value, 0u) << name;
        }
    }
    EXPECT_EQ(zu_stringarray_getstringindex(names, "x"), ZU_WEX_NBREGISTER);
    // A table that holds anything is left alone.
    zu_wex_compilecreateregisters();
    EXPECT_EQ(ptr_twexcontainer.nbvariable, ZU_WEX_NBREGISTER + 1);
    // A compiled register operand links to its cell.
    zu_twex *c = zu_testcompile({"mov $f7,2.5", "mov $a127,x"});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->instruction[0].operand[0].index, ZU_WEX_REGISTERF(7));
    EXPECT_EQ(c->instruction[1].operand[0].index, ZU_WEX_REGISTERA(127));
    EXPECT_EQ(c->instruction[1].operand[1].index, ZU_WEX_NBREGISTER);
}

// A generated label asked for by its number answers as the label table
// does for its name: author labels of that form written otherwise (other
// case, a leading zero, numbers past any compilation's), labels added
// between questions, and classes not under construction.
TEST_F(WexDriverTest, GeneratedLabelsByNumberAnswerAsByName)
{
    const int numbers[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, (1 << 22) - 1, 1 << 22, INT32_MAX};
    auto same = [&numbers](zu_twex *c, const char *when) {
        for (int n : numbers) {
            std::string name = "label@" + std::to_string(n);
            EXPECT_EQ(zu_wex_compilegeneratedlabelindex(c, n), zu_wex_compilelabelindex(c, name.c_str()))
                << when << ": " << name;
        }
    };
    EXPECT_EQ(zu_wex_compilegeneratedlabelindex(nullptr, 3), -1);
    ASSERT_EQ(zu_wex_precompile(zu_testdocument({"label label@3", "nop", "label LABEL@9", "label label@07",
                                                 "label label@4194304", "if x, >, 1", "mov x,2", "endif"})),
              1);
    zu_twbtexteditor *first = ptr_twexcontainer.compiler.document.get();
    zu_twex *c = ptr_twexcontainer.compiledclass.get();
    ASSERT_NE(c, nullptr);
    same(c, "first pass");
    zu_wex_compilegeneralonly(1);
    same(c, "general way");
    zu_wex_compilegeneralonly(0);
    ASSERT_EQ(zu_wex_precompile(zu_testdocument({"label label@40", "if x, <, 2", "nop", "else", "nop", "endif"})), 1);
    zu_winbox_texteditorfree(first);
    same(c, "second pass");
    zu_twex *done = zu_wex_finishprecompilation();
    ASSERT_EQ(done, c);
    same(done, "finished");
}

class WexCompileFileTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_wex_install();
    }
    void TearDown() override
    {
        zu_wex_freeall();
        ZuFolderTest::TearDown();
    }
};

TEST_F(WexCompileFileTest, CompilesSourceOrLoadsAClass)
{
    std::ofstream("prog.wex") << "dim n,int\r\nmov n,41\nadd n,1\nend n";
    zu_twex *c = zu_wex_compile("prog.wex");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    zu_wex_save(c, "prog.wxx");
    zu_wex_freeall();
    zu_twex *loaded = zu_wex_compile("prog.wxx");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(zu_wex_execute(loaded, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    EXPECT_EQ(zu_wex_compile("missing.wex"), nullptr);
}

} // namespace
