// The compiler from source lines to a linked class: the keyword table, the
// instruction compilers, reference resolution, the label optimiser, the
// pass loop with its messages, and small programs run on the machine.
#include "zu_testchunk.h"
#include "zu_testwex.h"

#include "zu_dsp.h"
#include "zu_wex_text.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>

namespace {

using lines = std::vector<std::string>;

// Registers first, then the globals x, y (int), fx (float) and obj (long)
// that the programs use, as dim would leave them.
void layglobals()
{
    zu_wex_compilecreateregisters();
    zu_wex_compileaddint("x");
    zu_wex_compileaddint("y");
    zu_wex_compileaddfloat("fx");
    zu_wex_compileaddlong("obj");
}

class WexCompileTest : public ZuWexTest {
  protected:
    void SetUp() override
    {
        ZuWexTest::SetUp();
        globals();
    }
    // The registers and globals go with the last class freed: laid again.
    void globals() { layglobals(); }
};

const twexoperand &operand(zu_twex *c, int instruction, int k) { return c->instruction[instruction].operand[k]; }

int32_t intof(const char *name) { return (int32_t)zu_testvariable(name); }

int32_t zu_testtwice(void) { return 2 * zu_wex_argint(0); }

TEST(WexKeywordTest, TableHoldsEveryKeywordInOrder)
{
    EXPECT_STREQ(ptr_twexcompiler[0].text, "rem");
    EXPECT_STREQ(ptr_twexcompiler[77].text, "callcfunction");
    EXPECT_STREQ(ptr_twexcompiler[78].text, "resetlinecounter");
    EXPECT_EQ(ptr_twexcompiler[78].id, 0x50);
    EXPECT_STREQ(ptr_twexcompiler[79].text, "group");
    EXPECT_EQ(ptr_twexcompiler[79].id, 0x4e);
    EXPECT_STREQ(ptr_twexcompiler[80].text, "endgroup");
    EXPECT_EQ(ptr_twexcompiler[80].id, 0x4f);
    EXPECT_STREQ(ptr_twexcompiler[81].text, "declarefunction");
    EXPECT_STREQ(ptr_twexcompiler[86].text, "label");
    EXPECT_STREQ(ptr_twexcompiler[173].text, "{");
    EXPECT_STREQ(ptr_twexcompiler[174].text, "}");
    for (int i = 0; i < ZU_WEX_NBKEYWORD; i++) {
        const twexkeyword &k = ptr_twexcompiler[i];
        EXPECT_NE(k.compile, nullptr) << k.text;
        if (i < 78 || i > 80) {
            EXPECT_EQ(k.id, i) << k.text;
        }
        if (i >= ZU_WEX_NBOPCODE) {
            EXPECT_EQ(k.exec, nullptr) << k.text;
        }
        for (int j = 0; j < i; j++)
            EXPECT_NE(zu_str_cmpcase(k.text, ptr_twexcompiler[j].text), 0) << k.text;
    }
}

TEST_F(WexCompileTest, EmissionRecordsOperandTextsAndMemberAccess)
{
    zu_twex *c = zu_teststartcompile();
    int t = zu_testtype("box", 16);
    zu_testmember(t, "size", 8, 4, 12);
    zu_testmember(t, "inner", 14, 8, 4);
    const twexkeyword *mov = &ptr_twexcompiler[ZU_WEX_OPMOV];
    tstr line = "mov x,$d1";
    EXPECT_EQ(mov->compile(c, line, 3, mov), 1);
    zu_str_copy(line, "mov obj.size, 3");
    EXPECT_EQ(mov->compile(c, line, 4, mov), 1);
    zu_str_copy(line, "mov obj.inner, const::label@3");
    EXPECT_EQ(mov->compile(c, line, 5, mov), 1);
    ASSERT_EQ(c->nbinstruction, 3);
    EXPECT_EQ(zu_testinstructions(c), (lines{"mov x,$d1", "mov obj,3", "mov obj,label@3"}));
    zu_tstringarray *texts = c->operandtext.get();
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 2; k++) {
            EXPECT_EQ(zu_stringarray_getuservalue(texts, operand(c, i, k).text), i);
            EXPECT_EQ(zu_stringarray_getuserid(texts, operand(c, i, k).text), k);
        }
    EXPECT_EQ(operand(c, 1, 0).access, 8);
    EXPECT_EQ(operand(c, 1, 0).offset, 12);
    EXPECT_EQ(operand(c, 1, 1).access, 0);
    EXPECT_EQ(operand(c, 2, 0).access, 3); // a member of a declared type is a pointer
    EXPECT_EQ(operand(c, 2, 0).offset, 4);

    // An undefined operand is reported, and the instruction still stands.
    const twexkeyword *add = &ptr_twexcompiler[ZU_WEX_OPADD];
    zu_str_copy(line, "add x, undefinedname");
    EXPECT_EQ(add->compile(c, line, 9, add), 0);
    EXPECT_EQ(zu_test_consollines(3), (lines{"Error: Argument undefined: undefinedname", "Line:9", line}));
    EXPECT_EQ(zu_testinstruction(c, 3), "add x,undefinedname");
}

TEST_F(WexCompileTest, InstructionsWithTheirOwnRules)
{
    zu_twex *c = zu_teststartcompile();
    struct {
        const char *line;
        int result;
        const char *emitted; // null: nothing
    } cases[] = {
        {"goto top", 1, "goto top"},
        {"nop 5", 1, "nop"},
        {"ret 5", 1, "ret"},
        {"rem anything", 1, nullptr},
        {"abs x, y", 1, "abs x,y"},
        {"sqrt fx", 1, "sqrt fx"},
        {"return x", 1, "return x"},
        {"end(0)", 1, "end 0"},
        {"pushreg 1", 1, "pushreg 1"},
        {"popreg 1", 1, "popreg 1"},
        {"breakpoint", 1, "breakpoint"},
        {"ifequ x,1,somewhere", 1, "ifequ x,1,somewhere"},
        {"peekint8 obj,4", 1, "peekint8 obj,4"},
        {"pokefloat obj,4,fx", 1, "pokefloat obj,4,fx"},
        {"callwexfunction player, player::jump, x, 2", 1, "callwexfunction player,player::jump,x,2"},
    };
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    for (const auto &k : cases) {
        tstr line, keyword;
        zu_str_copy(line, k.line);
        zu_wex_getfield(keyword, line, 0);
        int i = zu_stringarray_getstringindex(s.keyword.get(), keyword);
        ASSERT_GE(i, 0) << k.line;
        int before = c->nbinstruction;
        EXPECT_EQ(ptr_twexcompiler[i].compile(c, line, 1, &ptr_twexcompiler[i]), k.result) << k.line;
        if (k.emitted == nullptr) {
            EXPECT_EQ(c->nbinstruction, before) << k.line;
        } else {
            ASSERT_EQ(c->nbinstruction, before + 1) << k.line;
            EXPECT_EQ(zu_testinstruction(c, before), k.emitted) << k.line;
            EXPECT_EQ(c->instruction[before].id, ptr_twexcompiler[i].id) << k.line;
        }
    }
    EXPECT_EQ(s.functionflags & 1, 1); // ret and return mark the function
}

TEST_F(WexCompileTest, ReturnInAFunctionWithLocalsGoesThroughItsExit)
{
    zu_twex *c = zu_teststartcompile();
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    zu_testfunction(0, "declarefunction int,f,int,a");
    s.functionindex = 0;
    zu_testlocal("a", "$d64", "int");
    const twexkeyword *ret = &ptr_twexcompiler[ZU_WEX_OPRETURN];
    tstr line = "return a";
    int before = c->nbinstruction;
    EXPECT_EQ(ret->compile(c, line, 1, ret), 1);
    EXPECT_EQ(c->nbinstruction, before);
    EXPECT_EQ(zu_testmacrolines(), (lines{"setreg 0,$d64", "goto const::f@end"}));
}

TEST_F(WexCompileTest, CallInstructionsTakeEveryOperandOfTheLine)
{
    zu_twex *c = zu_teststartcompile();
    zu_testfunction(2, "declareexternfunction int,zu_x_sum,int,a");
    std::string text = "callcfunction zu_x_sum";
    for (int i = 0; i < 240; i++)
        text += ",1";
    tstr line;
    zu_str_copy(line, text.c_str());
    const twexkeyword *call = &ptr_twexcompiler[ZU_WEX_OPCALLCFUNCTION];
    EXPECT_EQ(call->compile(c, line, 1, call), 1);
    EXPECT_EQ(c->instruction[0].nboperand, 241);
    // A line cut at 511 characters keeps the operands it still holds.
    for (int i = 0; i < 10; i++)
        text += ",2";
    zu_str_copy(line, text.c_str());
    EXPECT_EQ(call->compile(c, line, 1, call), 1);
    EXPECT_EQ(c->instruction[1].nboperand, 245);
}

TEST_F(WexCompileTest, LinkingGivesNumbersVariablesAndLabelsTheirCodes)
{
    lines source = {"mov x,1.5",
                    "mov x,2",
                    "mov x,-3",
                    "mov fx,-2.5",
                    "mov x,$d5",
                    "mov fx,0.5",
                    "nop",
                    "label top",
                    "goto top",
                    "mov obj,this",
                    "mov obj,'string::hi there'"};
    zu_twex *c = zu_testcompile(source);
    ASSERT_NE(c, nullptr);
    struct {
        int instruction, k, code, intvalue;
        float floatvalue;
    } cases[] = {
        {0, 1, -2, 1, 1.5f},  {1, 1, -1, 2, 2.0f}, {2, 1, -1, -3, -3.0f}, {3, 1, -2, -2, -2.5f},
        {4, 1, 15, 0, 15.0f}, {5, 1, -2, 0, 0.5f}, {7, 0, -4, 7, 7.0f},
    };
    for (const auto &k : cases) {
        const twexoperand &op = operand(c, k.instruction, k.k);
        EXPECT_EQ(op.index, k.code) << zu_testinstruction(c, k.instruction);
        EXPECT_EQ(op.intvalue, k.intvalue) << zu_testinstruction(c, k.instruction);
        EXPECT_EQ(op.floatvalue, k.floatvalue) << zu_testinstruction(c, k.instruction);
    }
    EXPECT_EQ(operand(c, 4, 1).pointer, zu_addr32(&ptr_twexcontainer.variable[15].value));
    EXPECT_EQ(operand(c, 7, 0).pointer, zu_addr32(&c->instruction[7]));
    EXPECT_EQ(operand(c, 8, 1).index, ZU_WEX_IMMTHIS);
    EXPECT_EQ(operand(c, 9, 1).index, ZU_WEX_IMMSTRING);
    EXPECT_STREQ(zu_ptr<const char>(operand(c, 9, 1).pointer), "hi there");
    for (int i = 0; i < c->nbinstruction; i++)
        EXPECT_NE(c->instruction[i].exec, 0u) << zu_testinstruction(c, i);
    EXPECT_EQ(c->flags, ZU_WEX_FLAGFINAL | ZU_WEX_FLAGLINKED);
}

// Short decimal integers are read once for their three forms; every
// literal must link to what the number readers give, bit for bit (-0 keeps
// its sign as a float), the longer and other forms included.
TEST_F(WexCompileTest, LinkedIntegersAgreeWithTheNumberReaders)
{
    const char *texts[] = {"0",        "-0",         "7",           "-7",      "1234567", "-1234567",
                           "9999999",  "12345678",   "16777217",    "-16777217", "2147483647", "-2147483648",
                           "4294967296", "007",      "-007",        "1e3",     "0x1F",    "-0x10",
                           "0b101",    "-",          "1a"};
    lines source;
    for (const char *t : texts)
        source.push_back(std::string("mov x,") + t);
    zu_twex *c = zu_testcompile(source);
    ASSERT_NE(c, nullptr) << zu_test_consollines(3)[0];
    for (size_t k = 0; k < sizeof texts / sizeof texts[0]; k++) {
        const char *t = texts[k];
        const twexoperand &op = operand(c, (int)k, 1);
        float f = zu_str_dectofloat(t);
        uint32_t fbits = 0, opbits = 0;
        memcpy(&fbits, &f, 4);
        memcpy(&opbits, &op.floatvalue, 4);
        EXPECT_EQ(op.index, ZU_WEX_IMMINT) << t;
        EXPECT_EQ(op.intvalue, zu_str_dectoint(t)) << t;
        EXPECT_EQ(opbits, fbits) << t;
        EXPECT_EQ(op.pointer, (uint32_t)zu_str_dectolong(t)) << t;
    }
}

TEST_F(WexCompileTest, CallIntoAnotherClassResolvesItsClassAndLabel)
{
    zu_twex *player = zu_wex_new("player");
    for (int i = 0; i < 3; i++)
        zu_wex_addinstruction(player, ZU_WEX_OPNOP, 1);
    zu_wex_addlabel(player, "jump");
    zu_wex_addinstruction(player, ZU_WEX_OPRET, 1);
    zu_twex *c = zu_testcompile({"callwexfunction player, player::jump, x", "callwexfunction enemy, enemy::run"});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(operand(c, 0, 0).index, ZU_WEX_IMMWEXCLASS);
    EXPECT_EQ((uint32_t)operand(c, 0, 0).intvalue, zu_addr32(player));
    EXPECT_EQ(operand(c, 0, 0).pointer, zu_addr32(player));
    EXPECT_EQ(operand(c, 0, 1).index, ZU_WEX_IMMWEXLABEL);
    EXPECT_EQ(operand(c, 0, 1).intvalue, 3);
    EXPECT_EQ(operand(c, 0, 1).pointer, zu_addr32(&player->instruction[3]));
    EXPECT_EQ(operand(c, 0, 2).index, 3 * 128); // x, the first global
    // A class that is not in memory yet leaves the call unresolved...
    EXPECT_EQ(operand(c, 1, 0).index, ZU_WEX_IMMWEXCLASS);
    EXPECT_EQ(operand(c, 1, 0).intvalue, -1);
    EXPECT_EQ(operand(c, 1, 1).index, ZU_WEX_IMMWEXLABEL);
    EXPECT_EQ(operand(c, 1, 1).intvalue, -1);
    EXPECT_EQ(operand(c, 1, 1).pointer, 0u);
    // ... until it comes and the class is linked again.
    zu_twex *enemy = zu_wex_new("enemy");
    zu_wex_addinstruction(enemy, ZU_WEX_OPNOP, 1);
    zu_wex_addlabel(enemy, "run");
    zu_wex_addinstruction(enemy, ZU_WEX_OPRET, 1);
    zu_wex_compilesetreference(c);
    EXPECT_EQ((uint32_t)operand(c, 1, 0).intvalue, zu_addr32(enemy));
    EXPECT_EQ(operand(c, 1, 1).intvalue, 1);
    EXPECT_EQ(operand(c, 0, 1).intvalue, 3); // resolved operands keep their values
}

TEST_F(WexCompileTest, GeneratedLabelsAtOneInstructionMerge)
{
    zu_twex *c = zu_testcompile({"goto label@4", "gosub label@3", "label label@3", "label label@4", "label label@9",
                                 "label mine", "label label@2", "nop", "goto label@2"});
    ASSERT_NE(c, nullptr);
    // label@9 was never named; label@4 joined label@3; label@2, at the same
    // instruction but after the author's own label, joined label@3 as well.
    ASSERT_EQ(c->nblabel, 2);
    EXPECT_STREQ(zu_stringarray_getstring(c->labelname.get(), 0), "label@3");
    EXPECT_STREQ(zu_stringarray_getstring(c->labelname.get(), 1), "mine");
    EXPECT_EQ(zu_testinstructions(c), (lines{"goto label@3", "gosub label@3", "nop", "goto label@3", "end 0"}));
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(operand(c, i, 0).index, ZU_WEX_IMMLABEL);
        EXPECT_EQ(operand(c, i, 0).intvalue, 2);
    }
}

TEST_F(WexCompileTest, OptimiserLeavesAuthorsLabelsAndClassesWithoutLabels)
{
    zu_twex *c = zu_testcompile({"label a", "label b", "nop"});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nblabel, 2);
    zu_wex_optimize(nullptr);
    zu_twex *bare = zu_wex_new("bare");
    zu_wex_optimize(bare);
    EXPECT_EQ(bare->nblabel, 0);
}

struct messagecase {
    const char *line;
    const char *message;
};

// Compiles the lines; the first line the console received after them.
std::string firsterror(const lines &source)
{
    zu_winbox_printconsol("-- mark --");
    zu_twex *c = zu_testcompile(source);
    EXPECT_EQ(c, nullptr);
    std::vector<std::string> console = zu_test_consollines(40);
    for (size_t i = console.size(); i-- > 0;)
        if (console[i] == "-- mark --") return i + 1 < console.size() ? console[i + 1] : "";
    return "(mark lost)";
}

TEST_F(WexCompileTest, EachBadLineGivesItsMessageAndNoClass)
{
    static const messagecase cases[] = {
        {"goto top, x", "Error: 'goto', label does not exist"},
        {"gosub", "Error: 'gosub', label does not exist"},
        {"goto nowhere", "Error: 'goto', label does not exist"},
        {"ifequ x,1,nowhere", "Error: 'ifequ', label does not exist"},
        {"callfunction nowhere", "Error: 'callfunction', label does not exist"},
        {"mov x", "Error: 'mov', invalid argument"},
        {"mov ,,", "Error: 'mov', invalid argument"},
        {"setreg 0", "Error: 'setreg', invalid argument"},
        {"add x, undefinedname", "Error: Argument undefined: undefinedname"},
        {"abs x", "Error: 'abs', invalid argument"},
        {"sqrt x, y", "Error: 'sqrt', invalid argument"},
        {"return", "Error: 'return', invalid argument"},
        {"callwexfunction obj", "Error: 'callwexfunction', fonction does not exist"},
        {"callwexfunction a, a::b, nosuch", "Error: 'callwexfunction' argument undefined: nosuch"},
        {"callfunction,f", "Error: 'callfunction', ' ' not found"},
        {"callfunction f, nosuch", "Error: 'callfunction' argument undefined: nosuch"},
        {"callcfunction", "Error: 'callcfunction', fonction_name not found"},
        {"callcfunction nosuch", "Error: 'callcfunction', function not found."},
        {"label", "Error: 'label', invalid argument"},
        {"label 1abc", "Error: 'label', label_name error"},
        {"label x", "Error: 'label', label_name error"},
        {"label goto", "Error: 'label', label_name error"},
        {"if x, =, 1", "Error: 'if', invalid comparator."},
        {"dim z", "Error: 'dim', invalid argument."},
        {"frobnicate 1", "Error: Syntax error"},
        {"x = y - -3", "Error: Lexical expression error found"},
        {"x = (y", "Error: Lexical expression error found"},
        {"x = nosuch + 1", "Error: Using invalid type"},
        {"for(x, 1, <)", "Error: 'for', invalid argument"},
        {"case(5)", "Error: 'case', without select"},
    };
    for (const messagecase &k : cases) {
        EXPECT_EQ(firsterror({"nop", k.line, "nop"}), k.message) << k.line;
        EXPECT_EQ(ptr_twexcontainer.nbclass, 0) << k.line;
        EXPECT_FALSE(ptr_twexcontainer.compiledclass) << k.line;
        EXPECT_EQ(ptr_twexcontainer.compiler.nbmacro, 0) << k.line;
        globals();
    }
    // The error names the line where the bad jump was written.
    firsterror({"nop", "nop", "goto nowhere"});
    EXPECT_EQ(zu_test_consollines(3), (lines{"Error: 'goto', label does not exist", "Line:3", "goto nowhere"}));
}

TEST_F(WexCompileTest, HostileLinesNeverCrashTheCompiler)
{
    static const char alphabet[] = "ab1.$_@:\"'(){},;=+-*/<>!&|^~ \t#xmovgtlabel";
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    std::vector<std::string> hostile = {
        std::string(511, '('),
        "x = " + std::string(507, '1'),
        "mov " + std::string(255, ',') + std::string(252, 'a'),
        "callfunction f" + std::string(496, ','),
        "x = f(" + std::string(250, 'a') + "," + std::string(250, 'b'),
        "for(" + std::string(400, ',') + ")",
        "label " + std::string(505, 'n'),
        "elseif(x, ==, 1)",
        "while(",
        ":::::",
        "x = 'unclosed",
        "\"",
    };
    for (int i = 0; i < 300; i++) {
        std::string line;
        int n = (int)(next() % 512);
        for (int k = 0; k < n; k++)
            line += alphabet[next() % (sizeof alphabet - 1)];
        hostile.push_back(line);
    }
    for (const std::string &line : hostile) {
        zu_twex *c = zu_testcompile({line});
        if (c != nullptr) zu_wex_free(c);
        ASSERT_EQ(ptr_twexcontainer.nbclass, 0) << line;
        globals();
    }
}

TEST_F(WexCompileTest, ProgramsRunOnTheMachine)
{
    zu_twex *c = zu_testcompile({"y = 3", "x = (y + 1) * (y - 1)", "end x"});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(intof("x"), 8);
    EXPECT_EQ(zu_wex_getvariabledresult(), 8);
    zu_wex_free(c);
    globals();

    // A jump forward, two calls of a label and its return.
    c = zu_testcompile({"x = 0", "goto skip", "x = 99", "label skip", "gosub addfive", "gosub addfive", "end x",
                        "label addfive", "x += 5", "ret"});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(intof("x"), 10);
    EXPECT_EQ(zu_wex_getvariabledresult(), 10);
    zu_wex_free(c);
    globals();

    // Negative literals, floats and the first operand's kind.
    c = zu_testcompile({"fx = -2.5", "fx = fx * 2 + 0.5", "x = -7 / 2", "y = 7", "y -= x * 2", "fx2 = 1"});
    EXPECT_EQ(c, nullptr); // fx2 names nothing
    globals();
    c = zu_testcompile({"fx = -2.5", "fx = fx * 2 + 0.5", "x = -7 / 2", "y = 7", "y -= x * 2"});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_testfloatvariable("fx"), -4.5f);
    EXPECT_EQ(intof("x"), -3);
    EXPECT_EQ(intof("y"), 13);
    zu_wex_free(c);
    globals();

    // An engine function declared for the class and bound after compiling.
    zu_wex_precompile(nullptr);
    zu_testfunction(2, "declareexternfunction int,zu_testtwice,int,v");
    c = zu_testcompile({"y = 20", "callcfunction zu_testtwice, y", "x = $d0 + 1"});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_registerintfunction(c, "zu_testtwice", zu_testtwice), 0);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(intof("x"), 41);
}

TEST_F(WexCompileTest, SeveralStatementsOnOneLine)
{
    zu_twex *c = zu_testcompile({"x = 1 : y = x + 1 : x = y * 10", "end x"});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(intof("x"), 20);
    // Statements split from a line keep its number.
    EXPECT_EQ(c->instruction[0].line, 1);
    EXPECT_EQ(c->instruction[c->nbinstruction - 3].line, 1);
    EXPECT_EQ(c->instruction[c->nbinstruction - 2].line, 2);
}

// Plain instruction lines are compiled from their fields at once; they
// still go through what any line goes through: a define that names the
// keyword, a part skipped by ifdef, a string block.
TEST_F(WexCompileTest, PlainLinesKeepDefinesSkippedPartsAndStringBlocks)
{
    zu_twex *c = zu_testcompile({"define setto,mov", "define two,2", "setto x,two", "ifdef NOTHING", "mov x,7",
                                 "label skipped", "enddef", "stringblock words", "mov x,9", "endstringblock",
                                 "add x,two", "label here", "mov y,x"});
    ASSERT_NE(c, nullptr) << zu_test_consollines(5)[0];
    EXPECT_EQ(zu_testinstructions(c), (lines{"mov x,2", "add x,2", "mov y,x", "end 0"}));
    EXPECT_EQ(zu_stringarray_getstringindex(c->labelname.get(), "skipped"), -1);
    EXPECT_GE(zu_stringarray_getstringindex(c->labelname.get(), "here"), 0);
    ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(intof("y"), 4);
}

// Conditional directives and string blocks are told whatever the case of
// their letters; a name that merely ends like one («mydef») is no directive.
TEST_F(WexCompileTest, DirectivesAreToldInAnyCase)
{
    const std::vector<lines> spellings = {
        {"ifdef", "elsedef", "enddef", "ifndef", "stringblock", "endstringblock"},
        {"IFDEF", "ElseDef", "ENDDEF", "IfNDef", "StringBlock", "EndStringBlock"},
    };
    for (const lines &w : spellings) {
        SCOPED_TRACE(w[0]);
        zu_twex *c = zu_testcompile({w[0] + " NOTHING", "mov x,7", w[1], "mov x,3", w[2], w[3] + " NOTHING", "add x,1",
                                     w[2], w[4] + " words", "mov x,9", w[5], "define mydef,add", "mydef x,2",
                                     "mov y,x"});
        ASSERT_NE(c, nullptr) << zu_test_consollines(5)[0];
        EXPECT_EQ(zu_testinstructions(c), (lines{"mov x,3", "add x,1", "add x,2", "mov y,x", "end 0"}));
        ASSERT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
        EXPECT_EQ(intof("y"), 6);
    }
}

TEST_F(WexCompileTest, FinishingWithoutAPassGivesNothing)
{
    EXPECT_EQ(zu_wex_finishprecompilation(), nullptr);
    EXPECT_EQ(zu_wex_precompile(nullptr), 0);
    EXPECT_EQ(zu_wex_finishprecompilation(), nullptr);
    zu_twex *c = zu_testcompile({});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_testinstructions(c), (lines{"end 0"}));
    EXPECT_EQ(ptr_twexcontainer.nblink, 1);
}

// A long program with a little of every statement: declarations, defines,
// expressions with groups and calls, every control form, labels, several
// statements on one line, comments, functions with locals, and tables.
std::vector<std::string> longprogram(int blocks)
{
    lines l = {"class pinned", "define LIMIT,1000",
               "dim a,int",    "dim b,int",
               "dim f,float",  "dim p,long",
               "dim s,string", "declareexternfunction nothing,zu_str_appenddec,string,s,int,v"};
    for (int k = 0; k < blocks; k++)
        l.push_back("declarefunction int,fn" + std::to_string(k) + ",int,n,float,w");
    for (int k = 0; k < blocks; k++) {
        std::string n = std::to_string(k), m = std::to_string(k % 97), q = std::to_string(k % 7 + 1);
        for (const std::string &line : lines{
                 "label top" + n,
                 "a = a + " + m + " ; counter",
                 "if a, >, LIMIT",
                 "a = a - 999",
                 "elseif(a, <, " + n + ")",
                 "b = (a + " + n + ") * (b - 1) // twice",
                 "else",
                 "f = f * 0.5 + " + m + ".25",
                 "endif",
                 "while b, <, " + std::to_string(k % 13),
                 "b += 1",
                 "wend",
                 "for(a, 0, <, " + q + ", 1)",
                 "b = b ^ a",
                 "next",
                 "for b, 0, ==, " + q + ", 1",
                 "a = a | b",
                 "next",
                 "b = fn" + n + "(a, f) + fn" + std::to_string((k + 1) % blocks) + "(b, 1.5)",
                 "p = p + 4",
                 "x = 1 : y = x + " + m + " : x = -y",
                 "if(x + " + q + ", ==, y)",
                 "goto skip" + n,
                 "endif",
                 "nop",
                 "label skip" + n,
                 "mov $d1, " + n,
                 "add a, $d1",
                 "fx = fx - 0." + m,
                 "zu_str_appenddec s, a",
             })
            l.push_back(line);
    }
    l.push_back("end a");
    for (int k = 0; k < blocks; k++) {
        std::string n = std::to_string(k);
        for (const std::string &line :
             lines{"function fn" + n + ",n,w", "dim t,int", "dim g,float", "g = w * 2", "t = n * " + n + " + 1",
                   "if t, >, 100", "return t", "endif", "return n", "endfunction", "labeldata tab" + n,
                   "dataint " + n + ",2,-3", "conststring msg" + n + ",\"text " + n + "\""})
            l.push_back(line);
    }
    return l;
}

// The compiled output is a stored format: the same source gives the same
// class, byte for byte, and the same instructions. Pinned on a program of a
// few thousand lines, so that a faster compiler must give what the slower one
// gave.
TEST_F(WexCompileTest, LongProgramCompilesToItsPinnedClass)
{
    lines source = longprogram(100);
    ASSERT_GT(source.size(), 3000u);
    zu_twex *c = zu_testcompile(source);
    ASSERT_NE(c, nullptr) << zu_test_consollines(5)[0];
    std::string listing;
    for (const std::string &line : zu_testinstructions(c))
        listing += line + "\n";
    std::vector<uint8_t> bytes = zu_testchunk::written([c](int f) { zu_wex_savechunck(c, f); });
    EXPECT_EQ(c->nbinstruction, 10202);
    EXPECT_EQ(listing.size(), 126378u);
    EXPECT_EQ(zu_dsp_getcrc(listing.data(), (int)listing.size()), 2486408762u);
    EXPECT_EQ(bytes.size(), 1377018u);
    EXPECT_EQ(zu_dsp_getcrc(bytes.data(), (int)bytes.size()), 3639730084u);
}

double threadseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// One compile of the program, in processor seconds.
double compileseconds(const std::vector<std::string> &source)
{
    // The globals the program uses go with the class freed before.
    zu_wex_compilecreateregisters();
    zu_wex_compileaddint("x");
    zu_wex_compileaddint("y");
    zu_wex_compileaddfloat("fx");
    zu_wex_compileaddlong("obj");
    zu_twbtexteditor *d = zu_testdocument(source);
    double start = threadseconds();
    zu_wex_precompile(d);
    zu_twex *c = zu_wex_finishprecompilation();
    double spent = threadseconds() - start;
    EXPECT_NE(c, nullptr);
    // In debug mode the class keeps its source, a document of every line.
    if (c != nullptr) {
        EXPECT_EQ(zu_winbox_texteditorgetnbline(c->source.get()), (int)source.size());
        zu_wex_freelink(c);
    }
    return spent;
}

// In debug mode the class keeps every document line it was compiled from,
// in the order read: lines a template directive reads for its body too,
// and the lines of a second pass after those of the first.
TEST_F(WexCompileTest, DebugModeKeepsEveryLineReadInOrder)
{
    ASSERT_NE(zu_sys_getdebugmode(), 0);
    const lines first = {"template bump, count", "count=count+1", "endtemplate", "bump x", "y = x * 2"};
    const lines second = {"x = y - 1", "", "mov y,x"};
    zu_twbtexteditor *d = zu_testdocument(first);
    ASSERT_EQ(zu_wex_precompile(d), 1);
    zu_winbox_texteditorfree(d);
    ASSERT_EQ(zu_wex_precompile(zu_testdocument(second)), 1);
    zu_twex *c = zu_wex_finishprecompilation();
    ASSERT_NE(c, nullptr);
    lines kept;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(c->source.get()); i++) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(c->source.get(), &text, nullptr, nullptr, i);
        kept.emplace_back(text != nullptr ? text : "?");
    }
    lines both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(kept, both);
    zu_wex_freelink(c);
}

// Compiling in debug mode, the tools' mode, takes time in proportion to the
// length of the source: four times the lines may not cost sixteen times the
// time, as it would if each line kept cost the source kept so far. A loose
// bound, not a speed goal.
TEST_F(WexCompileTest, DebugModeCompileTimeGrowsLinearly)
{
    ASSERT_NE(zu_sys_getdebugmode(), 0);
    lines shortsource = longprogram(50), longsource = longprogram(200);
    ASSERT_GT(longsource.size(), 8000u);
    // The fastest of seven compiles of each, taken in turn so that a spell
    // of a loaded machine slows both alike; a spell that still tips the
    // bound is measured again, where a cost that grows with the square
    // would fail every time.
    double one = 0, four = 0;
    for (int attempt = 0; attempt < 3; attempt++) {
        one = four = 1e9;
        for (int run = 0; run < 7; run++) {
            one = std::min(one, compileseconds(shortsource));
            four = std::min(four, compileseconds(longsource));
        }
        if (four < 7.0 * one) break;
    }
    EXPECT_LT(four, 7.0 * one) << one << " s against " << four << " s";
}

// The instruction checks read a line's fields in order and resume where the
// last field ended; they must agree with fields read one by one.
TEST(WexFieldTest, InstructionChecksAgreeWithFieldsReadAlone)
{
    auto nbparam = [](const char *line) {
        tstr field;
        if (zu_wex_getfield(field, line, 0) < 0) return 0;
        int count = 0;
        for (int i = 1; i <= 511; i++) {
            int code = zu_wex_getfield(field, line, i);
            if (code < 0) break;
            if ((code & 0x7f) != (i == 1 ? 32 : 44)) return -1;
            count++;
        }
        return count;
    };
    auto check = [](const char *line, int n) {
        tstr field;
        if (zu_wex_getfield(field, line, 0) < 0) return -1;
        for (int i = 1; i <= n; i++) {
            int code = zu_wex_getfield(field, line, i);
            if (code < 0 || (code & 0x7f) != (i == 1 ? 32 : 44)) return -1;
        }
        return zu_wex_getfield(field, line, n + 1) < 0 ? 0 : -1;
    };
    const char *cases[] = {"mov x,1",
                           "mov  x , 1",
                           "add $d1,\"a,b\",c",
                           "say 'it''s', x",
                           "say 'it''s'x, y",
                           "f(a, b, c)",
                           "f(a,(b),c)",
                           "f( a )",
                           "goto top ; comment",
                           "mov x,1 // c",
                           "mov x,1 /* c */ ,2",
                           "x",
                           "",
                           " ,x",
                           "mov ,x",
                           "mov x,,y",
                           "call \"unterminated, x",
                           "if x, ==, 1",
                           "mov x y",
                           "#hash x",
                           "mov x,#1",
                           "endif",
                           "Else_2",
                           "endif ",
                           " next",
                           "wend;",
                           "next\tx"};
    for (const char *line : cases) {
        EXPECT_EQ(zu_wex_compilegetnbparaminstruction(line), nbparam(line)) << line;
        for (int n = 0; n <= 5; n++)
            EXPECT_EQ(zu_wex_compilecheckinstruction(line, n), check(line, n)) << line << " / " << n;
    }
}

// Lines without quotes, comment starts or parentheses are split in one
// pass: every field, code, count and check as the general splitter gives
// them, for a table of such lines and their near misses and for seeded
// lines over the characters that decide a split.
TEST(WexFieldTest, PlainLinesSplitAsTheGeneralSplitter)
{
    struct tsplit {
        std::vector<std::pair<int, std::string>> fields;
        int nbparam = 0;
        std::vector<int> checks;
        bool operator==(const tsplit &) const = default;
    };
    auto split = [](const std::string &text, bool general) {
        zu_wex_compilegeneralonly(general ? 1 : 0);
        tstr line, field;
        zu_str_copy(line, text.c_str());
        tsplit out;
        for (int n = 0; n < 12; n++) {
            int code = zu_wex_getfield(field, line, n);
            out.fields.push_back({code, field});
        }
        out.nbparam = zu_wex_compilegetnbparaminstruction(line);
        for (int n = 0; n < 8; n++)
            out.checks.push_back(zu_wex_compilecheckinstruction(line, n));
        zu_wex_compilegeneralonly(0);
        return out;
    };
    // Lines seen before are kept split: four others push a line out.
    auto fresh = []() {
        tstr field;
        for (const char *other : {"a 1", "b 2", "c 3", "d 4"})
            zu_wex_getfield(field, other, 0);
    };
    std::vector<std::string> cases = {"if v0, >, 1000",
                                      "if a , == , b, or, c, !=, d",
                                      "  dim x , int",
                                      "dim x,int,",
                                      "mov,a,b",
                                      "mov x y z, w",
                                      "mov x,,y",
                                      "a  , , b",
                                      "x",
                                      "x,",
                                      " ,a",
                                      ", a",
                                      "   ",
                                      "",
                                      "mov\tx,1",
                                      "mov x,\t1",
                                      "mov x,1 ; c",
                                      "mov x,1 # c",
                                      "mov x,a/b",
                                      "mov x,a//b",
                                      "mov x,a/*b",
                                      "if a, ==, 'b'",
                                      "if a, ==, \"b\"",
                                      "f(a, b)",
                                      "if x, >, (1)",
                                      "goto label@3",
                                      "mov a::b, c.d, -1.5, $d1, @x, a>b<c=d!e|f&g^h%i"};
    uint32_t seed = 17;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char alphabet[] = "  ,,ab$>=<!.-:\t/*;#'\"()";
    for (int k = 0; k < 3000; k++) {
        std::string line;
        int size = (int)next(24);
        for (int i = 0; i < size; i++)
            line += alphabet[next(sizeof alphabet - 1)];
        cases.push_back(line);
    }
    cases.push_back(std::string(40, 'a') + std::string(200, ','));
    std::string many = "f";
    for (int i = 0; i < 200; i++)
        many += " a,";
    cases.push_back(many);
    for (const std::string &line : cases) {
        fresh();
        tsplit mine = split(line, false), general = split(line, true);
        EXPECT_TRUE(mine == general) << "[" << line << "]";
    }
}

// Lines of keyword, blank and comma-separated name or number operands are
// split without the general splitter: they must give its fields exactly,
// and every other line must be left to it.
TEST(WexFieldTest, SimpleLinesSplitAsTheGeneralSplitter)
{
    struct tcase {
        const char *line;
        bool simple;
    };
    const tcase cases[] = {{"mov $d1,v0", true},
                           {"goto const::label@3", true},
                           {"iflowequ v0,1000,label@12", true},
                           {"add $d1,-3", true},
                           {"mov p.x,1.5", true},
                           {"nop", true},
                           {"a b,c,d,e,f,g,h", true},
                           {"a b,c,d,e,f,g,h,i", false},
                           {"mov x, 1", false},
                           {"mov  x,1", false},
                           {" mov x,1", false},
                           {"mov x,1 ", false},
                           {"mov x,", false},
                           {"mov ,x", false},
                           {"mov x,,y", false},
                           {"mov x,\"a,b\"", false},
                           {"mov x,'c'", false},
                           {"f(a,b)", false},
                           {"x = y + 1", false},
                           {"mov x,1;c", false},
                           {"mov x,1//c", false},
                           {"mov x,#1", false},
                           {"mov x\ty", false},
                           {"o->m x", false},
                           {"", false}};
    for (const tcase &t : cases) {
        zu_twexsimpleline simple;
        ASSERT_EQ(zu_wex_splitsimple(t.line, simple), t.simple) << t.line;
        if (!t.simple) continue;
        tstr mine, general, kept;
        for (int i = 0; i <= simple.n + 1; i++) {
            // The splitter itself, then the fields kept for the line split
            // as a simple one, separator codes included.
            zu_wex_compilegeneralonly(1);
            int want = zu_wex_getfield(general, t.line, i);
            zu_wex_compilegeneralonly(0);
            EXPECT_EQ(zu_wex_simplefield(mine, t.line, simple, i) < 0, want < 0) << t.line << " / " << i;
            EXPECT_STREQ(mine, general) << t.line << " / " << i;
            EXPECT_EQ(zu_wex_getfield(kept, t.line, i), want) << t.line << " / " << i;
            EXPECT_STREQ(kept, general) << t.line << " / " << i;
        }
        // The separators the instruction checks ask for.
        EXPECT_EQ(zu_wex_compilecheckinstruction(t.line, simple.n - 1), 0) << t.line;
    }
}

} // namespace

namespace {

// What a compilation leaves: the class's bytes, or the console lines that
// followed the source when it did not compile.
struct toutcome {
    std::vector<uint8_t> bytes;
    lines console;
    bool operator==(const toutcome &) const = default;
};

// The console lines since the mark, and the class's bytes (check sees the
// class before it is freed).
toutcome outcomeof(zu_twex *c, int consolelines, const std::function<void(zu_twex *)> &check = {})
{
    zu_wex_compilegeneralonly(0);
    toutcome out;
    lines console = zu_test_consollines(consolelines);
    size_t i = console.size();
    while (i-- > 0 && console[i] != "-- mark --") {
    }
    out.console.assign(console.begin() + (ptrdiff_t)(i + 1), console.end());
    if (c != nullptr) {
        out.bytes = zu_testchunk::written([c](int f) { zu_wex_savechunck(c, f); });
        if (check) check(c);
        zu_wex_freelink(c);
    }
    return out;
}

toutcome compiledthrough(const lines &source, bool general)
{
    zu_wex_compilegeneralonly(general ? 1 : 0);
    zu_winbox_printconsol("-- mark --");
    return outcomeof(zu_testcompile(source), 40);
}

// A first pass that an error ends, a second pass reading what it left, and
// the class finished.
toutcome twopassesthrough(const lines &first, const lines &second, bool general,
                          const std::function<void(zu_twex *)> &check = {})
{
    zu_wex_compilegeneralonly(general ? 1 : 0);
    zu_winbox_printconsol("-- mark --");
    zu_twbtexteditor *document = zu_testdocument(first);
    EXPECT_EQ(zu_wex_precompile(document), 0);
    zu_wex_precompile(zu_testdocument(second));
    zu_twex *c = zu_wex_finishprecompilation();
    zu_winbox_texteditorfree(document);
    return outcomeof(c, 12, check);
}

std::string firstline(const lines &console) { return console.empty() ? "" : console[0]; }

// The source compiled the short way and the general way, the globals laid
// again after each: the same class byte for byte, or the same messages.
// The short way's outcome.
toutcome bothways(const lines &source, const std::string &what)
{
    toutcome shortway = compiledthrough(source, false);
    layglobals();
    toutcome general = compiledthrough(source, true);
    layglobals();
    EXPECT_TRUE(shortway == general) << what << ": " << firstline(shortway.console) << " / "
                                     << firstline(general.console);
    return shortway;
}

} // namespace

// The compiler's shorter ways (plain lines straight from their fields,
// names of generated labels answered without the tables, a filter over the
// labels, operands from shared blocks) against its general way: the same
// class byte for byte, or the same messages at the same lines. The sources
// bring author names that look like generated labels, which must send the
// short ways back to the tables.
TEST_F(WexCompileTest, ShortAndGeneralWaysGiveTheSameClass)
{
    const lines ifs = {"if x, >, 1", "x = x - 1", "elseif(x, <, y)", "y = 2", "else", "x = 3", "endif",
                       "while x, <, 10", "x += 1", "wend", "goto label@1"};
    auto with = [&ifs](lines head) {
        lines l = {"class same"};
        l.insert(l.end(), head.begin(), head.end());
        l.insert(l.end(), ifs.begin(), ifs.end());
        return l;
    };
    lines program = longprogram(12);
    program.insert(program.begin() + 1, "goto const::label@3");
    const std::vector<lines> sources = {
        program,
        with({}),
        with({"dim label@2,int", "label@2 = 5"}),
        with({"dim Label@4,float"}),
        with({"define label@0 7"}),
        with({"define label@0 7", "undefine label@0"}),
        with({"label label@1", "nop"}),
        with({"label LABEL@3"}),
        with({"conststring label@5,\"x\""}),
        with({"labeldata label@6", "dataint 1,2"}),
        with({"declarefunction int,label@0,int,n"}),
        with({"type label@8", "dim size,int", "endtype"}),
        with({"type t", "dim label@7,int", "endtype"}),
        with({"mov x, label@9", "goto label@0x"}),
        {"class same", "function fn,label@1", "dim label@3,int", "if label@1, >, 0", "label@3 = 1", "endif",
         "endfunction"},
        {"class same", "goto nowhere", "nop"},
        {"class same", "add x, undefinedname"},
        {"class same", "label x"},
        {"class same", "if x, >, 1", "label label@1", "endif"},
        {"class same", "mov x", "nop"},
        // Generated lines compiled where they lie on the stack: an error in
        // one, a keyword a define renames, colons, skipped parts, string
        // blocks, a local named like an instruction, templates.
        {"class same", "x = y + nosuchname", "nop"},
        {"class same", "x = (y + 1) * (nosuchname - 1)", "y = 2"},
        {"class same", "define mov add", "x = y + 1", "y = x"},
        {"class same", "define $d1 y", "x = y * 3 + 1"},
        {"class same", "x = y + 1 : y = x - 2 : mov x, const::y"},
        {"class same", "x = same::y + 1", "mov x,y::", "mov x, a::b"},
        {"class same", "ifdef NOTDEFINED", "x = y + 1", "elsedef", "y = x * 2", "enddef", "x = -y"},
        {"class same", "stringblock msg", "x = y + 1", "endstringblock", "x = 1"},
        {"class same", "function fn,n", "dim mov,int", "mov = n + 1", "return mov", "endfunction"},
        {"class same", "function fn,n", "dim t,int", "t = n * 2 + t", "return t", "endfunction", "x = fn(y) + 1"},
        {"class same", "template bump, count", "count=count+1", "endtemplate", "bump x", "bump y", "x = x + y"},
        // What a define or a local is replaced by, substituted again: a
        // define naming a local, locals of the same names in the next
        // function, a define naming a define whose answer is kept.
        {"class same", "declarefunction int,f,int,a", "declarefunction int,g,int,a", "define w,t", "function f,a",
         "dim t,int", "t = a + w", "mov t, w", "mov t, $d65", "add t, a", "return t", "endfunction", "function g,a",
         "dim u,int", "dim t,int", "t = w + a", "u = t", "return u", "endfunction"},
        {"class same", "dim n,int", "dim y,int", "dim x,int", "define k,m", "define m,n", "mov x, m", "mov x, k",
         "undefine m", "define m,y", "mov x, m", "mov x, k", "end x"},
        // A local's name, plain to every table but the locals, defined once
        // the function is over.
        {"class same", "declarefunction int,f,int,a", "dim x,int", "function f,a", "dim k,int", "k = a", "mov x, k",
         "return k", "endfunction", "define k,7", "mov x, k", "x = k + x", "end x"},
        {"class same", "for(x, 0, <, 10, 1)", "y = y + x", "next", "select x", "case(1)", "y = 2", "endselect"},
    };
    for (const lines &source : sources) {
        toutcome shortway = bothways(source, source[1] + " ... " + source.back());
        EXPECT_FALSE(shortway.bytes.empty() && shortway.console.empty()) << source[1];
    }
}

// Control statements compile the lines they generate at once instead of
// pushing them and reading them back; against the general way: the same
// class byte for byte or the same messages at the same lines, for every
// statement, names that turn a generated keyword into something else (a
// local of that name), author labels that clash with generated ones, errors
// amid the generated lines, blocks left open, and a second pass that reads
// the lines an error left queued.
TEST_F(WexCompileTest, ControlStatementsCompileTheirLinesAsTheGeneralWay)
{
    auto in = [](lines body) {
        lines l = {"class same", "declarefunction int,fn,int,n", "function fn,n"};
        l.insert(l.end(), body.begin(), body.end());
        l.push_back("return n");
        l.push_back("endfunction");
        return l;
    };
    const lines blocks = {"if n, >, 1",      "n = 1",        "elseif n, <, -1", "n = 2",    "elseif(n, ==, 0)",
                          "n = 3",           "else",         "n = 4",           "endif",    "if n, ==, 1",
                          "endif",           "while n, <, 9", "n += 1",          "if n, ==, 5", "break",
                          "endif",           "continue",     "wend",            "do",       "n -= 1",
                          "loopwhile n, >, 0", "for n, 0, ==, 3, 1", "continue", "next",  "select n",
                          "case 1",          "n = 5",        "case(2)",         "default",  "n = 6",
                          "endselect",       "if n, >, 1, and, n, <, 5", "elseif n, ==, 1, or, n, ==, 7", "else",
                          "endif",           "{",            "}"};
    const std::vector<lines> sources = {
        in(blocks),
        in({"dim label,int", "dim goto,int", "dim iflowequ,int", "label = 1"}),
        in({"dim goto,int", "if n, >, 1", "n = 1", "else", "n = 2", "endif", "while n, <, 3", "n += 1", "wend"}),
        in({"dim label,int", "if n, >, 1", "n = 1", "endif", "do", "n += 1", "loopwhile n, <, 3"}),
        in({"dim iflowequ,int", "if n, >, 1", "n = 1", "endif", "if n, <=, 1", "endif"}),
        in({"dim ifgreat_then,int", "if n, >, 1", "n = 1", "endif"}),
        {"class same", "label label@1", "if x, >, 1", "x = 1", "else", "x = 2", "endif"},
        {"class same", "label label@0", "if x, >, 1", "x = 1", "else", "x = 2", "endif"},
        {"class same", "if x, >, nosuchname", "x = 1", "endif", "nop"},
        {"class same", "if x, ==, 1", "x = 1", "elseif x, ==, nosuchname", "nop", "endif"},
        {"class same", "while x, <, nosuchname", "x += 1", "wend"},
        {"class same", "for x, 0, <, nosuchname, 1", "nop", "next"},
        {"class same", "if x, >, 1", "while x, <, 3", "endif", "wend"},
        {"class same", "while x, <, 3", "for y, 0, ==, 2, 1", "wend", "next"},
        {"class same", "do", "if x, >, 1", "loopwhile x, <, 3", "endif"},
        {"class same", "if x, >, 1", "x = 1"},
        {"class same", "while x, <, 3", "x = 1"},
        {"class same", "do", "x = 1"},
        {"class same", "break"},
        {"class same", "else"},
        {"class same", "if x, =, 1", "endif"},
        {"class same", "x = 1 : if x, >, 1 : x = 2 : endif : nop"},
        {"class same", "ifdef NOTDEFINED", "if x, >, 1", "elsedef", "if x, <, 1", "enddef", "x = 1", "endif"},
        {"class same", "if x, ==, 1", "if x, !=, 1", "if x, <>, 1", "if x, <, 1", "if x, <=, 1", "if x, >, 1",
         "if x, >=, 1", "if x, ||, 1", "if x, !|, 1", "if x, &&, 1", "if x, !&, 1", "if x, ^^, 1", "if x, !^, 1",
         "endif", "endif", "endif", "endif", "endif", "endif", "endif", "endif", "endif", "endif", "endif", "endif",
         "endif"},
        {"class same", "define K,y", "define E,", "define T,'a b'", "if K, >, classname", "endif", "if E, >, 1",
         "endif", "if T, ==, K", "endif", "if x, >, same::y", "endif", "if x:y, >, 1", "endif"},
        {"class same", "if x, >, " + std::string(300, '7'), "endif", "if " + std::string(250, 'x') + ", >, 1", "endif"},
        {"class same", "x = 1 : if x, >, 1 : y = 1 : endif", "if(x + 1, >, y)", "endif"},
    };
    for (const lines &source : sources)
        bothways(source, source[1] + " ... " + source.back());
    // A pass ended by an error amid generated lines: what is left is read by
    // the next pass in the same order both ways.
    auto twopasses = [this](bool general) {
        toutcome out = twopassesthrough({"class same", "x = 1", "for x, nosuchname, ==, 3, 1"},
                                        {"nop", "label label@2"}, general, [](zu_twex *c) {
                                            // After the first pass's end: the loop's lines left queued.
                                            EXPECT_EQ(c->instruction[2].id, ZU_WEX_OPEND);
                                            EXPECT_EQ(c->instruction[3].id, ZU_WEX_OPGOTO);
                                        });
        globals();
        return out;
    };
    toutcome shortway = twopasses(false), general = twopasses(true);
    EXPECT_FALSE(shortway.bytes.empty());
    EXPECT_TRUE(shortway == general) << testing::PrintToString(shortway.console) << " / "
                                     << testing::PrintToString(general.console);
}

// An endif places its block's labels itself when the pass would take their
// lines the simple way next; against the general way: names of the
// generated form declared or defined (a define makes placing fail, at the
// first label or the second), a keyword a local renames, and a
// second pass reading the label line an error left queued.
TEST_F(WexCompileTest, EndifPlacesItsLabelsAsTheGeneralWay)
{
    const std::vector<lines> sources = {
        {"class same", "if x, >, 1", "x = 1", "endif", "if x, <, 1", "endif", "goto label@1"},
        {"class same", "dim label@0,int", "label top", "if x, >, 1", "x = 1", "endif", "nop"},
        {"class same", "dim label@1,int", "label top", "if x, >, 1", "x = 1", "endif", "nop"},
        {"class same", "dim label@2,int", "label top", "if x, >, 1", "if x, <, 1", "endif", "endif"},
        {"class same", "define label@0,7", "label top", "if x, >, 1", "x = 1", "endif", "nop"},
        {"class same", "define label@1,7", "label top", "if x, >, 1", "x = 1", "endif", "nop"},
        {"class same", "declarefunction int,fn,int,n", "function fn,n", "label top", "dim label,int", "if n, >, 1",
         "n = 1", "endif", "return label", "endfunction"},
    };
    for (const lines &source : sources)
        bothways(source, source[1] + " ... " + source.back());
    for (const char *declared : {"define label@0,7", "define label@1,7"}) {
        auto twopasses = [declared](bool general) {
            return twopassesthrough({"class same", declared, "label top", "if x, >, 1", "x = 1", "endif"},
                                    {"nop", "goto label@0"}, general);
        };
        toutcome shortway = twopasses(false);
        globals();
        toutcome general = twopasses(true);
        globals();
        EXPECT_TRUE(shortway == general) << declared << ": " << testing::PrintToString(shortway.console) << " / "
                                         << testing::PrintToString(general.console);
    }
}

// The common statements («a = b», «a = b op c», «a op= b») are lowered
// without the element machinery; against the general lowering: the same
// class byte for byte or the same messages, for every kind of operand, the
// forms the peephole pass folds, keywords a define renames, locals (whose
// uses are counted as their kinds are asked), errors and lines that only
// look like the common forms.
TEST_F(WexCompileTest, CommonStatementsLowerAsTheGeneralWay)
{
    const lines fn = {"declarefunction int,fn,int,n", "function fn,n", "dim t,int", "dim g,float"};
    auto in = [&fn](lines body) {
        lines l = {"class same"};
        l.insert(l.end(), fn.begin(), fn.end());
        l.insert(l.end(), body.begin(), body.end());
        l.push_back("return t");
        l.push_back("endfunction");
        return l;
    };
    struct tcase {
        lines source;
        bool compiles;
    };
    const std::vector<tcase> cases = {
        {in({"x = y + 1", "fx = x * 2", "x = fx / 3", "obj = obj + 4", "fx = fx - 0.5", "x = 1.5", "x = y"}), true},
        {in({"x += 2", "fx -= x", "x <= 1", "x >= 2", "x |= y", "x %= 3", "obj *= 2", "fx /= 2.5"}), true},
        {in({"x = y % 7", "x = y & 3", "x = y ^ 1", "x = y | 2", "x = y < 2", "x = y > 1", "obj = fx - 1"}), true},
        {in({"x=y+1", "x  =  y  +  1  ", "x =y", "X = Y + 1", "fx = 2.5 * 1"}), true},
        {{"class same", "x = .5 + 1"}, false},
        {in({"x = y + $d1", "x = y + $D1", "x = y * $f1", "fx = fx + $a1", "x = y + $d2", "x = $d1"}), true},
        {in({"t = n + 1", "t = t * 2", "t += n", "n = t", "g = t / 2", "g = g + g", "x = t"}), true},
        {in({"x = y + 1 ; comment", "x = y + 1 // comment", "x = y /* c */", "x = y + 1 + 2"}), true},
        {{"class same", "typedef zu_point", "type point, nothing", "dim size,int", "endtype", "x = obj.size + 1",
          "obj.size = x * 2"},
         true},
        {{"class same", "x = nosuchname + 1"}, false},
        {{"class same", "x = nosuchname"}, false},
        {{"class same", "x += nosuchname"}, false},
        {{"class same", "nosuchname = y + 1"}, false},
        {{"class same", "x = y + nosuchname"}, false},
        // Keywords and variables cannot be defined: refused alike.
        {{"class same", "define mov,add", "x = y + 1", "y = x", "x += 1"}, false},
        {{"class same", "define add,sub", "x = y + 1", "x += 1"}, false},
        {{"class same", "define add,ADD", "x = y + 1", "x += 1"}, false},
        {{"class same", "define add,mov", "x = y + 1"}, false},
        {{"class same", "define y,5", "x = y + 1", "x = y"}, false},
        {{"class same", "define $d1,y", "x = y * 3", "x = y"}, false},
        {{"class same", "define LIMIT,1000", "x = y + LIMIT", "x = LIMIT", "x -= LIMIT"}, true},
        {{"class same", "for = 1"}, false},
        {{"class same", "case = 1"}, false},
        {{"class same", "while = 1", "wend"}, false},
        {{"class same", "if x, >, 1", "elseif = 1", "endif"}, true},
        {{"class same", "x = y + 1 : y = 2"}, true},
        {{"class same", "x = same::y + 1"}, false},
        {{"class same", "x = 'a' + 1"}, false},
        {{"class same", "x = y -> z"}, false},
        {{"class same", "x = -y", "x = y + -1"}, false},
        {{"class same", "x == y"}, false},
        // Sequences of operations, one line each from left to right: up to
        // the longest the short way takes and past it.
        {in({"x = y + 1 * 2", "x = y * 2 - n % 3 & 7", "fx = x * 2.5 + fx / 3 - 1", "g = t + g * n - 0.5",
             "x = 1 + 2 + 3 + 4 + 5 + 6 + 7", "x = 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8", "obj = obj + 1 - y ^ 4 | 2"}),
         true},
        // A temporary's name further along is an operand like another.
        {in({"x = y + 1 + $d1", "x = y * $d1 + 1", "fx = fx + 2 - $f1", "x = $d1 + y + 1"}), true},
        {in({"x = y + 1 + nosuchname"}), false},
        {in({"x = y + 1 +", "x = y + 1 + -2"}), false},
        {{"class same", "define LIMIT,9", "x = y + LIMIT * LIMIT - 1"}, true},
        {{"class same", "define mul,add", "x = y + 1 * 2"}, false},
    };
    for (const tcase &k : cases) {
        toutcome shortway = bothways(k.source, k.source.back());
        std::string said = firstline(shortway.console);
        if (shortway.console.size() > 2) said += shortway.console[2];
        EXPECT_EQ(!shortway.bytes.empty(), k.compiles) << k.source.back() << ": " << said;
    }
    // Seeded statements of the common forms and their near misses, inside
    // a function with locals and after it.
    uint32_t seed = 41;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char *names[] = {"x", "y", "fx", "obj", "t", "g", "n", "$d1", "$F1", "$a1", "$d3", "7", "-2", "2.5", "T"};
    const char *ops[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<", ">", "=", "!"};
    const char *gaps[] = {"", " ", "  "};
    auto name = [&]() { return std::string(names[next(sizeof names / sizeof names[0])]); };
    auto op = [&]() { return std::string(ops[next(sizeof ops / sizeof ops[0])]); };
    auto gap = [&]() { return std::string(gaps[next(3)]); };
    auto statement = [&]() {
        std::string a = name();
        switch (next(3)) {
        case 0:
            return a + gap() + "=" + gap() + name();
        case 1:
            return a + gap() + op() + "=" + gap() + name();
        default:
            return a + gap() + "=" + gap() + name() + gap() + op() + gap() + name() + gap();
        }
    };
    int compiled = 0;
    for (int k = 0; k < 150; k++) {
        lines source = in({statement(), statement()});
        toutcome shortway = bothways(source, source[5] + " / " + source[6]);
        compiled += shortway.bytes.empty() ? 0 : 1;
    }
    // Most statements are sound: the comparison is of classes, not only of
    // messages.
    EXPECT_GT(compiled, 50);
    // Sequences of two to nine operations over the same names.
    int sequences = 0;
    for (int k = 0; k < 60; k++) {
        std::string text = name() + gap() + "=" + gap() + name();
        for (uint32_t n = 2 + next(8); n > 0; n--)
            text += gap() + op() + gap() + name();
        lines source = in({text, statement()});
        toutcome shortway = bothways(source, source[5] + " / " + source[6]);
        sequences += shortway.bytes.empty() ? 0 : 1;
    }
    EXPECT_GT(sequences, 5);
}

// Calls written as statements («t = f(a, b)», «f(a, b)») are lowered
// without the element machinery when every argument is a plain name or
// number; against the general lowering: the same class byte for byte or the
// same messages, for functions of every call kind and result kind, a
// function that returns nothing, an undeclared one, a name a define turns
// into a function, locals that only a call uses (their uses are counted as
// the kinds are asked), names the pass would read as instructions, and
// lines that only look like the plain forms.
TEST_F(WexCompileTest, CallStatementsLowerAsTheGeneralWay)
{
    const lines head = {"class same",
                        "declarefunction int,fn,int,n",
                        "declarefunction float,ff,float,a,int,b",
                        "declarefunction nothing,fz,int,n",
                        "declarefunction long,fl",
                        "declareexternfunction int,zu_font_strgettextsize,long,f,string,t",
                        "declareexternfunction long,zu_bitmap_create,string,name,int,sizex,int,sizey,int,bitpixel"};
    const lines bodies = {"function ff,a,b", "return a",    "endfunction", "function fz,n",
                          "endfunction",     "function fl", "return obj",  "endfunction"};
    auto in = [&](lines body) {
        lines l = head;
        for (const char *d : {"function fn,n", "dim t,int", "dim g,float", "dim p,long"})
            l.push_back(d);
        l.insert(l.end(), body.begin(), body.end());
        l.push_back("return t");
        l.push_back("endfunction");
        l.insert(l.end(), bodies.begin(), bodies.end());
        return l;
    };
    auto outside = [&](lines body) {
        lines l = head;
        l.insert(l.end(), body.begin(), body.end());
        l.push_back("function fn,n");
        l.push_back("return n");
        l.push_back("endfunction");
        l.insert(l.end(), bodies.begin(), bodies.end());
        return l;
    };
    struct tcase {
        lines source;
        bool compiles;
    };
    const std::vector<tcase> cases = {
        {in({"t = fn(n)", "g = ff(g, t)", "p = fl()", "x = fn(7)", "fx = ff(2.5, x)", "obj = fl()", "g = p"}), true},
        {in({"t = fn( n )", "t=fn(n)", "t  =  fn ( n , )", "T = FN(N)", "g = ff(t,n)", "p = fl( )"}), true},
        {in({"fn(t)", "fz(t)", "fl()", "ff(g, 1)", "fn(1)", "fz(n)", "t = fz(n)", "g = fz(n)", "p = g"}), true},
        {in({"t = zu_font_strgettextsize(p, t)", "p = zu_bitmap_create(p, t, n, 8)", "zu_font_strgettextsize(obj, p)",
             "g = zu_font_strgettextsize(obj, p)"}),
         true},
        // Kinds that differ between the target and the result, and temporaries
        // as targets and arguments.
        {in({"g = fn(t)", "t = ff(g, n)", "p = ff(g, n)", "$d1 = fn($d1)", "t = fn($d2)", "$f3 = ff($f1, $d1)"}), true},
        // Locals used only by a call, as its target or as its argument.
        {in({"t = fn(n)"}), true},
        {in({"fn(p)"}), true},
        {in({"g = fn(n)", "t = fn(n)", "p = fl()"}), true},
        {outside({"x = fn(y)", "fx = ff(fx, x)", "obj = fl()", "fn(x)", "fz(y)"}), true},
        // Lines the plain forms do not take, beside them.
        {in({"t = fn(n) + 1", "t = fn(n + 1)", "t = fn(fn(n))", "t = 1 + fn(n)", "t = fn((n))", "t = (fn(n))",
             "t = -fn(n)", "t += fn(n)", "fn(n) : t = fn(n)", "t = fn(n) ; c", "t = fn(n) // c", "t = fn(\tn)"}),
         true},
        {in({"t = fn(n", "x = 1"}), false},
        {in({"t = fn(n))"}), false},
        {in({"t = fn n)"}), false},
        {in({"t == fn(n)"}), false},
        {in({"t = fn('a')"}), false},
        {in({"t = fn(same::x)"}), false},
        {in({"t = fn(n, )", "x = 1"}), true},
        {in({"t = fn(,n)"}), false},
        {outside({"x = nosuch(y)"}), false},
        {outside({"nosuch(y)"}), false},
        {outside({"nosuchname = fn(y)"}), false},
        {outside({"define callit,fn", "x = callit(y)", "callit(x)"}), true},
        {outside({"define y,fn", "x = fn(y)"}), false},
        // Names the peephole pass and the keyword table read as instructions.
        {outside({"x = mov(y)", "x = neg(5)", "x = sqrt(4)", "x = add(y, 1)", "x = nop()"}), false},
        {outside({"x = neg(5)"}), true},
        {outside({"for(x)"}), false},
        {outside({"case(x)"}), false},
        {outside({"while(x, <, 3)", "wend"}), true},
        {outside({"if x, >, 1", "elseif(x)", "endif"}), false},
        {outside({"x = for(y)"}), false},
    };
    auto told = [&head](const lines &source) {
        std::string what;
        for (size_t i = head.size(); i < source.size(); i++)
            what += source[i] + " / ";
        return what;
    };
    for (const tcase &k : cases) {
        toutcome shortway = bothways(k.source, told(k.source));
        std::string said = firstline(shortway.console);
        if (shortway.console.size() > 2) said += shortway.console[2];
        EXPECT_EQ(!shortway.bytes.empty(), k.compiles) << told(k.source) << ": " << said;
    }
    // Seeded calls of the plain forms and their near misses, inside a
    // function with locals and after it.
    uint32_t seed = 53;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char *targets[] = {"x", "fx", "obj", "t", "g", "p", "$d1", "$F2", "7"};
    // Each function with its number of parameters; now and then a call
    // gives one argument too many.
    const std::pair<const char *, uint32_t> functions[] = {
        {"fn", 1}, {"ff", 2},     {"fz", 1}, {"fl", 0}, {"zu_font_strgettextsize", 2},
        {"FN", 1}, {"nosuch", 1}, {"mov", 2}};
    const char *arguments[] = {"x", "y", "fx", "obj", "t", "g", "p", "n", "$d1", "$a2", "3", "-2", "2.5", ""};
    const char *gaps[] = {"", " ", "  "};
    auto pick = [&](const auto &pool) { return pool[next(sizeof pool / sizeof pool[0])]; };
    // Appended one by one: the seed is drawn in the same order by every
    // compiler.
    auto statement = [&]() {
        std::string text;
        if (next(4) != 0) {
            text += pick(targets);
            text += pick(gaps);
            text += "=";
            text += pick(gaps);
        }
        const auto [function, count] = pick(functions);
        text += function;
        text += pick(gaps);
        text += "(";
        for (uint32_t a = count + (next(8) == 0 ? 1 : 0); a > 0; a--) {
            text += pick(gaps);
            text += pick(arguments);
            text += pick(gaps);
            if (a > 1) text += ",";
        }
        text += ")";
        text += pick(gaps);
        return text;
    };
    int compiled = 0;
    for (int k = 0; k < 120; k++) {
        bool inside = next(3) != 0;
        std::string first = statement(), second = statement();
        lines source = inside ? in({first, second}) : outside({first, second});
        toutcome shortway = bothways(source, told(source));
        compiled += shortway.bytes.empty() ? 0 : 1;
    }
    // Enough of them compile for the comparison to be of classes.
    EXPECT_GT(compiled, 20);
}

// An operand written again is taken from what its first use made while the
// declarations stand: against the general way, names whose meaning changes
// between uses (a local over a global and back, members of a later type,
// defines made and undone, names differing in case) give the same class;
// and a name whose variable went with a freed class is unknown again.
TEST_F(WexCompileTest, RepeatedOperandsFollowTheDeclarations)
{
    const std::vector<lines> sources = {
        {"class same", "declarefunction int,fn,int,n", "mov x,y", "add x,y", "function fn,n", "dim y,int", "mov x,y", "add y,n", "return y",
         "endfunction", "mov x,y", "add x,y"},
        {"class same", "declarefunction int,fn,int,n", "dim t,int", "mov x,t", "function fn,n", "dim t,float", "mov t,n", "add x,t", "return x",
         "endfunction", "mov t,x", "mov x,t"},
        {"class same", "type a, nothing", "dim size,int", "endtype", "mov obj.size,x", "mov x,obj.size",
         "type b, nothing", "dim pad,int8", "dim more,int16", "endtype", "mov obj.size,x",
         "mov x,obj.more", "mov obj.more,x"},
        {"class same", "define K,1", "mov x,K", "undefine K", "define K,2", "mov x,K", "mov y,K"},
        {"class same", "mov x,Y", "mov x,y", "mov X,y", "add x,Y", "mov x,const::y", "mov x,const::Y"},
        {"class same", "mov x,1.5", "mov x,-3", "mov x,1.5", "mov x,-3", "mov fx,string::ab", "mov fx,string::ab"},
        {"class same", "label later", "mov x,later", "nop", "mov y,later"},
        {"class same", "mov x,y", "dim y,float", "mov x,y"},
        // Locals declared again by later functions: in the same places, of
        // another kind, with the parameters swapped, and the same names
        // used between the functions as globals and as a define.
        {"class same", "declarefunction int,f,int,a,int,b", "declarefunction int,g,int,a,int,b",
         "declarefunction float,h,int,a,int,b", "declarefunction int,m,int,b,int,a", "function f,a,b", "dim t,int",
         "dim y,int", "t = a * 3 + b", "y = t - b", "return t", "endfunction", "function g,a,b", "dim t,int",
         "dim y,int", "t = a + b", "y = f(t, y)", "return y", "endfunction", "y = x + 1", "mov x,y",
         "define t,y", "x = t + 1", "undefine t", "function h,a,b", "dim t,float", "dim y,int", "t = a * 2.5",
         "y = b", "return t", "endfunction", "function m,b,a", "dim t,int", "dim y,int", "t = a - b", "y = t",
         "return y", "endfunction", "mov x,y"},
    };
    for (const lines &source : sources)
        bothways(source, source[1] + " ... " + source.back());
    // Every compile of a source names the same operands: the second one
    // still asks whether they exist.
    const lines source = {"class same", "mov x,y", "add x,y"};
    EXPECT_FALSE(compiledthrough(source, false).bytes.empty());
    toutcome again = compiledthrough(source, false);
    EXPECT_TRUE(again.bytes.empty());
    ASSERT_FALSE(again.console.empty());
    EXPECT_EQ(again.console[0], "Error: Argument undefined: x");
    globals();
}

// A token's kind is kept while the declarations stand: against the general
// way, kinds that change with them (a local over a global of another kind
// and back, constants, defines made and undone, a table or label named
// later) give the same class or the same messages.
TEST_F(WexCompileTest, TokenKindsFollowTheDeclarations)
{
    const std::vector<lines> sources = {
        {"class same", "declarefunction int,fn,int,n", "x = fx + 1", "function fn,n", "dim fx,int", "x = fx + 1",
         "return n", "endfunction", "x = fx + 1", "fx = x * 2"},
        {"class same", "const K,2.5", "x = K + 1", "x = K * 2", "const J,3", "x = J + K"},
        {"class same", "define D,fx", "x = D + 1", "undefine D", "define D,y", "x = D + 1", "x = D"},
        {"class same", "x = lab + 1", "label lab", "x = lab + 1"},
        {"class same", "x = tab + 1", "labeldata tab", "dataint 1", "x = tab + 1"},
        {"class same", "x = y + 1", "dim z,float", "x = z + 1", "z = x + y", "x = z"},
        // The kinds of a call and of its arguments, from a declaration whose
        // type names a define renames between the calls, and of built-ins.
        {"class same", "define K1,float", "declarefunction K1,h,K1,v", "fx = h(x)", "x = h(fx) + 1", "undefine K1",
         "define K1,int", "fx = h(x)", "x = h(fx) * 2", "x = casttoint(fx) + h(fx)", "end 0",
         "function h,v", "return v", "endfunction"},
        {"class same", "declarefunction float,g,int,a,float,b", "fx = g(x, fx)", "function g,a,b", "dim t,float",
         "t = g(a, b)", "return t", "endfunction", "x = g(fx, x) + g(1, 2.5)"},
    };
    for (const lines &source : sources)
        bothways(source, source[1] + " ... " + source.back());
}

// Generated labels are found by their number while the class is compiled:
// author labels of the same form written otherwise (a leading zero, other
// case, numbers past any compilation's) must still be told apart, as the
// label table tells them.
TEST_F(WexCompileTest, GeneratedLabelsAnswerAsTheLabelTable)
{
    const lines blocks = {"if x, >, 1", "x = 1", "endif", "if x, <, 2", "y = 1", "else", "y = 2", "endif",
                          "if y, ==, 3", "endif", "while x, <, 10", "x += 1", "wend", "if x, >, 4", "x = 4", "endif"};
    auto with = [&blocks](lines head, lines tail) {
        lines l = {"class same"};
        l.insert(l.end(), head.begin(), head.end());
        l.insert(l.end(), blocks.begin(), blocks.end());
        l.insert(l.end(), tail.begin(), tail.end());
        return l;
    };
    const std::vector<lines> sources = {
        with({}, {}),
        with({"label label@07", "nop"}, {"goto label@07"}),
        with({"label LABEL@7", "nop"}, {"goto label@7"}),
        with({"label label@4", "nop"}, {"goto label@4"}),
        with({"label label@999999999", "nop"}, {"goto label@999999999"}),
        with({"label label@4294967296", "nop"}, {"goto label@4294967296"}),
        with({}, {"label label@3", "goto label@3"}),
        with({}, {"label label@100", "goto label@100", "if x, >, 1", "endif"}),
    };
    for (const lines &source : sources)
        bothways(source, source[1] + " ... " + source.back());
}

// A common statement's lines are compiled as they come from the lowering;
// when an error ends the pass amid them, the rest stays queued and a second
// pass reads it first, as it reads lines left on the stack.
TEST_F(WexCompileTest, StatementLinesLeftByAnErrorAreReadByTheNextPass)
{
    auto twopasses = [this](bool general) {
        zu_wex_compilegeneralonly(general ? 1 : 0);
        zu_twbtexteditor *first = zu_testdocument({"class same", "x = y + nosuchname", "y = 1"});
        EXPECT_EQ(zu_wex_precompile(first), 0);
        EXPECT_EQ(zu_wex_precompile(zu_testdocument({"nop", "x = y * 2"})), 1);
        zu_twex *c = zu_wex_finishprecompilation();
        zu_winbox_texteditorfree(first);
        zu_wex_compilegeneralonly(0);
        std::vector<uint8_t> bytes;
        if (c != nullptr) {
            bytes = zu_testchunk::written([c](int f) { zu_wex_savechunck(c, f); });
            // After the first pass's end, the line left queued («mov x,$d1»)
            // before the second pass's nop.
            EXPECT_EQ(c->instruction[2].id, ZU_WEX_OPEND);
            EXPECT_EQ(c->instruction[3].id, ZU_WEX_OPMOV);
            EXPECT_EQ(c->instruction[4].id, ZU_WEX_OPNOP);
            zu_wex_freelink(c);
        }
        globals();
        return bytes;
    };
    std::vector<uint8_t> shortway = twopasses(false), general = twopasses(true);
    EXPECT_FALSE(shortway.empty());
    EXPECT_EQ(shortway, general);
}
