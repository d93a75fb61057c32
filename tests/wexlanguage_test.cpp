// The Wex language's directives and statements: what each line generates
// for the compiler, what it records, the message of each bad line, and
// whole programs compiled and run on the machine.
#include "zu_testwex.h"

#include <cstdint>

namespace {

using lines = std::vector<std::string>;

// A compilation under way: lines are handed to their compile function one
// at a time and the lines they leave on the macro stack read back.
class WexLanguageTest : public ZuWexTest {
  protected:
    // The class being compiled, taken from zu_teststartcompile in SetUp. It is borrowed: a test
    // that calls zu_wex_freeall and goes on compiling must fetch it again, as
    // ExpandedLinesStayWithinAText does.
    zu_twex *c = nullptr;
    void SetUp() override
    {
        ZuWexTest::SetUp();
        c = zu_teststartcompile();
        // These two names let any test use an int and a float operand without a dim of its own.
        // The select test relies on the difference: x goes to $d127, fx to $f127.
        zu_wex_compileaddint("x");
        zu_wex_compileaddfloat("fx");
    }
    // The result of the line's compile function (or of the call or
    // template compiler); out gets the lines it generated, in read order.
    int compile(const char *text, lines &out, int number = 7)
    {
        // Only one step is run here: the keyword is split off, run through the defines and
        // dispatched. Generated lines are not compiled in turn, and zu_wex_lexical is not called,
        // so tests pass the plain spaced form of a line, such as "ifequ_then x,3".
        tstr line, keyword;
        zu_str_copy(line, text);
        zu_wex_getfield(keyword, line, 0);
        zu_wex_compilecheckalldefine(c, keyword);
        // The position in the keyword array is also the row of ptr_twexcompiler, so the two must
        // keep the same order. A negative index means the word is no keyword, and the line is then
        // tried as a call of a declared function or template.
        int k = zu_stringarray_getstringindex(ptr_twexcontainer.compiler.keyword.get(), keyword);
        int r = k >= 0 ? ptr_twexcompiler[k].compile(c, line, number, &ptr_twexcompiler[k])
                       : zu_wex_compileautofunction(c, line, number);
        // As the driver does after a line that may declare.
        zu_wex_compiledeclared();
        // Reading the lines back also takes them off the macro stack, so the next call sees only
        // what its own line generates.
        out = zu_testmacrolines();
        return r;
    }
    // For lines that must be accepted. The check is an EXPECT, so after a failure the test still
    // goes on with whatever lines were generated.
    lines compiled(const char *text)
    {
        lines out;
        EXPECT_EQ(compile(text, out), 1) << text;
        return out;
    }
    // Compiles the line and, like the driver, every line it generates.
    int drive(const char *text)
    {
        // The text goes through the macro stack like a generated line. Handlers push their output
        // on the same stack, so one loop compiles the line, its expansions and the expansions of
        // those, until the pop reports nothing left.
        zu_wex_compilepushmacroinstruction(text);
        tstr line, keyword;
        twexcompilerstate &s = ptr_twexcontainer.compiler;
        while (zu_wex_compilepopmacroinstruction(line) == 0) {
            zu_wex_getfield(keyword, line, 0);
            zu_wex_compilecheckalldefine(c, keyword);
            // A nonzero result means this line is not to be compiled itself; the loop goes on with
            // what the stack now holds. This is the step that compile() lacks, so forms such as
            // "if(0,!=,0)" are handed to drive.
            if (zu_wex_lexical(c, line) != 0) continue;
            int k = zu_stringarray_getstringindex(s.keyword.get(), keyword);
            int r = k >= 0 ? ptr_twexcompiler[k].compile(c, line, 1, &ptr_twexcompiler[k])
                           : zu_wex_compileautofunction(c, line, 1);
            zu_wex_compiledeclared();
            if (r == 0) {
                // Called for its effect: the lines still waiting after a failure are taken off, so
                // they cannot turn up in the output of the test's next line.
                zu_testmacrolines();
                return 0;
            }
        }
        return 1;
    }
    // The replacement text of a define, or "(none)" when the name is not recorded, so that a
    // missing define simply fails the comparison.
    std::string define(const char *name)
    {
        twexcompilerstate &s = ptr_twexcontainer.compiler;
        // Names and values are kept in two arrays in step: the index found in definename is the
        // cell of definevalue.
        int i = zu_stringarray_getstringindex(s.definename.get(), name);
        if (i < 0) return "(none)";
        return static_cast<const char *>(zu_xarray_getcell(s.definevalue.get(), i, 0));
    }
    // Finds a member by its name alone, whatever its type, because all types share the one
    // membername array. The result is null for an unknown name and otherwise points into the
    // compiler's own records.
    const twexmember *member(const char *name)
    {
        twexcompilerstate &s = ptr_twexcontainer.compiler;
        int i = zu_stringarray_getstringindex(s.membername.get(), name);
        if (i < 0) return nullptr;
        // Each member name carries two numbers: its user value is the index of the owning type,
        // its user id the cell of the member within that type.
        twextype *t = static_cast<twextype *>(
            zu_xarray_getcell(s.types.get(), zu_stringarray_getuservalue(s.membername.get(), i), 0));
        return static_cast<twexmember *>(
            zu_xarray_getcell(t->member.get(), zu_stringarray_getuserid(s.membername.get(), i), 0));
    }
    // The size in bytes recorded for a type, or -1 for an unknown name, which no size expected in
    // these tests equals.
    int typesize(const char *name)
    {
        twexcompilerstate &s = ptr_twexcontainer.compiler;
        int i = zu_stringarray_getstringindex(s.typesname.get(), name);
        if (i < 0) return -1;
        return static_cast<twextype *>(zu_xarray_getcell(s.types.get(), i, 0))->size;
    }
};

// Functions: declarations, bodies, locals, calls.

TEST_F(WexLanguageTest, FunctionPrologueAndEpilogue)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // A declaration only records the function: no line is generated, but the counts and the call
    // kind below are filled in.
    EXPECT_TRUE(compiled("declarefunction int,f,int,x,int,y").empty());
    ASSERT_EQ(s.nbfunction, 1);
    EXPECT_EQ(s.function[0].callkind, 0);
    EXPECT_EQ(s.function[0].nbparameter, 2);
    // Both registers are saved before the arguments are fetched. The two pushes lie above the
    // arguments, so the last argument, b, is read at 2 and the first, a, at 3; another push placed
    // before the gets would shift both numbers.
    EXPECT_EQ(compiled("function f,a,b"), (lines{"label f", "push $d65", "push $d64", "get b,2", "get a,3"}));
    // Parameters took int registers 64 and 65, so the first local gets 66.
    EXPECT_EQ(compiled("dim t,int"), (lines{"push $d66"}));
    // The body reads its parameters: each counts as used.
    ASSERT_EQ(drive("get b,2"), 1);
    ASSERT_EQ(drive("get a,3"), 1);
    zu_winbox_printconsol("-- mark --");
    // The epilogue undoes the prologue in reverse: $d66 was pushed last and is popped first, then
    // $d64, then $d65. The two "pop 0" lines match the two parameters, and ret comes last, when
    // the stack is back to where the call left it.
    EXPECT_EQ(compiled("endfunction"),
              (lines{"label f@end", "pop $d66", "pop $d64", "pop $d65", "pop 0", "pop 0", "ret"}));
    EXPECT_EQ(zu_test_consollines(4),
              (lines{"-- mark --", "Warning: 'endfunction', local variable not used: t.", "Line:7", "endfunction"}));
    // An index of -1 means that no function is open.
    EXPECT_EQ(s.functionindex, -1);
    // No local outlives its function (the array itself is kept for the next).
    EXPECT_EQ(zu_xarray_getnbcell(s.local.get()), 0);
    // The next function can start again at $d64, since this one's registers have been given back.
    EXPECT_EQ(s.nextintregister, 64);
}

TEST_F(WexLanguageTest, LocalsOfEveryKind)
{
    // Registers are numbered from 64 separately for each family: the float parameter takes $f64
    // while the void one takes $a64.
    compiled("declarefunction nothing,g,float,v,void,p");
    EXPECT_EQ(compiled("function g,v,p"), (lines{"label g", "push $a64", "push $f64", "get p,2", "get v,3"}));
    // A string local needs two lines: its address register is saved, then pushstring provides the
    // text that s refers to.
    EXPECT_EQ(compiled("dim s,string"), (lines{"push $a65", "pushstring s"}));
    EXPECT_EQ(compiled("dim h,float"), (lines{"push $f65"}));
    EXPECT_EQ(compiled("dim q,long"), (lines{"push $a66"}));
    // The record of s shows that a string local is kept as type void, with a use count of -1 where
    // an ordinary local would have a count of its uses.
    twexlocal *l = static_cast<twexlocal *>(zu_xarray_getcell(ptr_twexcontainer.compiler.local.get(), 4, 0));
    EXPECT_STREQ(l->name, "s");
    EXPECT_STREQ(l->type, "void");
    EXPECT_EQ(l->nbuse, -1);
    // Only the start of the epilogue is checked. The string is released ahead of every register,
    // although $f65 and $a66 were pushed after it, so the order is not a plain reversal of the dim
    // lines.
    lines end = compiled("endfunction");
    ASSERT_GE(end.size(), 3u);
    EXPECT_EQ(end[0], "label g@end");
    EXPECT_EQ(end[1], "popstring");
    EXPECT_EQ(end[2], "pop $a66");
}

TEST_F(WexLanguageTest, LocalsStopBelowTheScratchRegister)
{
    compiled("declarefunction nothing,g,nothing");
    compiled("function g");
    lines out;
    // Registers 64 to 126 make 63 int locals, each accepted and each saving the register of its
    // own number.
    for (int i = 64; i < 127; i++) {
        std::string line = "dim v" + std::to_string(i) + ",int";
        ASSERT_EQ(compile(line.c_str(), out), 1) << line;
        EXPECT_EQ(out, (lines{"push $d" + std::to_string(i)}));
    }
    // The 64th int local would take $d127, which select and the multi-
    // condition tests use: refused, naming the local.
    EXPECT_EQ(compile("dim last,int", out), 0);
    // A message takes three console lines: the text, the line number and the source line. Asking
    // for the last three and taking the first therefore gives the text of the latest message; the
    // tests below use the same idiom.
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'dim', no register left for local last");
    EXPECT_TRUE(out.empty());
    // Other kinds still have room.
    EXPECT_EQ(compile("dim f,float", out), 1);
}

// What a declaration leaves in the function table, on which later argument checks depend, and
// which functions may be declared a second time.
TEST_F(WexLanguageTest, DeclarationsRecordKindsAndTypes)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    compiled("typedef zu_tthing");
    compiled("declareexternfunction nothing,zu_x_y,nothing");
    // The word nothing in the parameter list stands for an empty list, not for a parameter of that
    // type.
    EXPECT_EQ(s.function[0].nbparameter, 0);
    compiled("declareexternfunction int,zu_x_z,rint,a,pfloat,b,zu_tthing,t,const::float,k,string,s");
    const twexfunction &f = s.function[1];
    ASSERT_EQ(f.nbparameter, 5);
    // One entry for each parameter in order: rint is recorded as kind 1, const::float as 2, and
    // pfloat, zu_tthing and string as 3.
    int kinds[] = {1, 3, 3, 2, 3};
    // Only a parameter of a named type has a type index. zu_tthing was the first typedef, so t
    // gets 0; -1 marks the others.
    int types[] = {-1, -1, 0, -1, -1};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(f.parameter[i].kind, kinds[i]) << i;
        EXPECT_EQ(f.parameter[i].typeindex, types[i]) << i;
    }
    // The declaration is kept word for word beside the parsed parameters.
    EXPECT_STREQ(f.line.get(), "declareexternfunction int,zu_x_z,rint,a,pfloat,b,zu_tthing,t,const::float,k,string,s");
    // A script function may be declared again; an engine function may not.
    compiled("declarefunction int,h,int,a");
    // The helper expects acceptance, so this repeated line is itself the check.
    compiled("declarefunction int,h,int,a");
    lines out;
    // The same declaration was accepted above; the refusal comes purely from the name being taken
    // by an extern function.
    EXPECT_EQ(compile("declareexternfunction nothing,zu_x_y,nothing", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'declareexternfunction', function_name error");
}

TEST_F(WexLanguageTest, CallsOfDeclaredFunctions)
{
    // The type and its member are registered directly, without compiling type and dim lines, so
    // the test depends only on the call handling. The member health lies 4 bytes into point.
    int t = zu_testtype("point", 9);
    zu_testmember(t, "health", 1, 4, 4);
    // A pointer to a structure is held in a long variable; the dot in p.health then reaches
    // through it.
    zu_wex_compileaddlong("p");
    compiled("declarefunction int,f,int,a,float,b");
    compiled("declarewexfunction nothing,player::jump,int,a");
    compiled("declareexternfunction nothing,zu_x_set,point,p,int,v");
    ASSERT_EQ(drive("f x, 2.5"), 1);
    ASSERT_EQ(drive("player::jump 3"), 1);
    ASSERT_EQ(drive("zu_x_set p, p.health"), 1);
    // Each kind of declaration gives its own call instruction, and the wex call names its function
    // twice. The printed text shows p for both arguments of the last call; that the second one is
    // p.health can be seen only in the operand checked below.
    EXPECT_EQ(zu_testinstructions(c), (lines{"callfunction f,x,2.5", "callwexfunction player::jump,player::jump,3",
                                             "callcfunction zu_x_set,p,p"}));
    EXPECT_EQ(c->instruction[0].id, ZU_WEX_OPCALLFUNCTION);
    EXPECT_EQ(c->instruction[1].id, ZU_WEX_OPCALLWEXFUNCTION);
    EXPECT_EQ(c->instruction[2].id, ZU_WEX_OPCALLCFUNCTION);
    // Operand 0 is the function name, so operand 2 is the second argument. Its offset is that of
    // health, and its access equals the type code 1 given when the member was registered.
    const twexoperand &arg = c->instruction[2].operand[2];
    EXPECT_EQ(arg.access, 1);
    EXPECT_EQ(arg.offset, 4);
    EXPECT_EQ(zu_stringarray_getuserid(c->operandtext.get(), c->instruction[1].operand[1].text), 1);
}

TEST_F(WexLanguageTest, ArgumentErrorsKeepTheInstruction)
{
    compiled("typedef tone");
    compiled("typedef ttwo");
    compiled("declarefunction int,f,tone,a");
    compiled("declarefunction int,g,ttwo,q,tone,r");
    // The function is left open on purpose: q and r exist only as its parameters, which gives the
    // calls below one argument of each type.
    compiled("function g,q,r");
    lines out;
    EXPECT_EQ(compile("f nosuch", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: Argument undefined: nosuch");
    // The function f wants a tone while q is a ttwo, so the types are compared by name of type,
    // not merely as two pointers.
    EXPECT_EQ(compile("f q", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: Argument type instruction does not match.");
    EXPECT_EQ(compile("f r", out), 1);
    // All three calls have left an instruction, the two refused ones included. The lines generated
    // by "function g,q,r" were only read back, never compiled, so they add nothing to the count.
    EXPECT_EQ(c->nbinstruction, 3);
}

// Types, members, templates, classes.

TEST_F(WexLanguageTest, TypesLayMembersBackToBack)
{
    // Sizes add up without padding: point is 4 + 4 + 1 = 9, point3 is 9 + 4 = 13, raw is 100 + 1 +
    // 3 + 8 = 112. A type without members, and a typedef, count as 8.
    for (const char *line :
         {"typedef zu_point", "type point, nothing", "dim x2,float", "dim y2,float", "dim flags,uint8", "endtype",
          "type point3, point", "dim z2,float", "endtype", "type empty, nothing", "endtype", "type raw, nothing",
          "dim buffer,100", "dim b1,1", "dim w3,3", "dim h,zu_point", "endtype"})
        compiled(line);
    EXPECT_EQ(typesize("point"), 9);
    EXPECT_EQ(typesize("point3"), 13);
    EXPECT_EQ(typesize("empty"), 8);
    EXPECT_EQ(typesize("raw"), 112);
    EXPECT_EQ(typesize("zu_point"), 8);
    // A parent is stored as a first member named after the child, here point3_@parent with size 9,
    // so z2 starts at 9. In raw, a member of one byte gets the same code 5 as a uint8, and each
    // offset is the sum of the sizes before it.
    struct {
        const char *name;
        int code, size, offset;
    } members[] = {{"x2", 2, 4, 0},  {"y2", 2, 4, 4},       {"flags", 5, 1, 8}, {"point3_@parent", 3, 9, 0},
                   {"z2", 2, 4, 9},  {"buffer", 1, 100, 0}, {"b1", 5, 1, 100},  {"w3", 7, 3, 101},
                   {"h", 14, 8, 104}};
    for (const auto &m : members) {
        const twexmember *p = member(m.name);
        ASSERT_NE(p, nullptr) << m.name;
        EXPECT_EQ(p->type, m.code) << m.name;
        EXPECT_EQ(p->size, m.size) << m.name;
        EXPECT_EQ(p->offset, m.offset) << m.name;
    }
    // Each member also leaves a define of its size, the generated parent member included.
    EXPECT_EQ(define("sizeof::flags"), "1");
    EXPECT_EQ(define("sizeof::point3_@parent"), "9");
    // The size of a whole type is reached through define replacement, which rewrites the text in
    // place.
    tstr text = "sizeof::point";
    zu_wex_compilecheckalldefine(c, text);
    EXPECT_STREQ(text, "9");
    // A variable of type point3 reaches the parent's member at its offset.
    zu_wex_compileaddlong("p3");
    ASSERT_EQ(drive("mov p3.y2, 1"), 1);
    // The member y2 belongs to point, yet p3 was never given a type: the member name alone decides
    // the offset, 0 for the parent plus 4, and the access, which is the member's code 2.
    EXPECT_EQ(c->instruction[0].operand[0].access, 2);
    EXPECT_EQ(c->instruction[0].operand[0].offset, 4);
}

TEST_F(WexLanguageTest, TemplatesExpandInStoredOrder)
{
    // The variables are added to the compilation that SetUp started, before the document is read,
    // so the expanded lines find their operands.
    zu_wex_compileaddint("a");
    zu_wex_compileaddint("b");
    zu_wex_compileaddint("counter");
    zu_wex_precompile(
        zu_testdocument({"template swap, $x, $y", "mov $d1,$x", "mov $x,$y", "mov $y,$d1", "endtemplate", "swap a, b",
                         "template bump, count", "count=count+1", "counter=0", "endtemplate", "bump a"}));
    // Finishing compiles the collected lines and appends "end 0", which is why the list below ends
    // with an instruction that no source line holds.
    zu_twex *k = zu_wex_finishprecompilation();
    ASSERT_NE(k, nullptr);
    // Parameters are replaced as whole words: in bump, count becomes a, giving three instructions
    // for a=a+1, while counter keeps its name and gives "mov counter,0".
    EXPECT_EQ(zu_testinstructions(k), (lines{"mov $d1,a", "mov a,b", "mov b,$d1", "mov $d1,a", "add $d1,1", "mov a,$d1",
                                             "mov counter,0", "end 0"}));
}

TEST_F(WexLanguageTest, TemplateThatNamesItselfStops)
{
    // The mark proves that the depth message is the first output: four lines are read back, the
    // mark is entry 0 and the message entry 1.
    zu_winbox_printconsol("-- mark --");
    zu_wex_precompile(zu_testdocument({"template loop, nothing", "nop", "loop", "endtemplate", "loop"}));
    // Each expansion of loop yields another loop line, so without a limit on depth the compilation
    // would not end. The limit turns it into an ordinary failure with a null result.
    EXPECT_EQ(zu_wex_finishprecompilation(), nullptr);
    lines console = zu_test_consollines(4);
    EXPECT_EQ(console[1], "Error: 'autofunction_name', template expansion too deep");
    // Two templates naming each other, with arguments that grow the line.
    zu_wex_precompile(zu_testdocument(
        {"template ping, a", "pong a$a", "endtemplate", "template pong, b", "ping b$b", "endtemplate", "ping x"}));
    // Only the null result is checked for the pair, not which message ended it.
    EXPECT_EQ(zu_wex_finishprecompilation(), nullptr);
}

TEST_F(WexLanguageTest, ExpandedLinesStayWithinAText)
{
    // The compilation from SetUp is ended and everything freed before a fresh one starts. The old
    // c no longer counts after that, so it is read again below.
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    zu_wex_precompile(zu_testdocument({"template twice, $v", "rem $v $v", "endtemplate"}));
    c = ptr_twexcontainer.compiledclass.get();
    // The call is 406 characters and fits in a text, but its expansion would be 4 + 400 + 1 + 400
    // = 805.
    std::string call = "twice " + std::string(400, 'q');
    lines out;
    EXPECT_EQ(compile(call.c_str(), out), 1);
    ASSERT_EQ(out.size(), 1u);
    // A text holds 511 characters and its terminator, so the expansion is cut there; the start of
    // the line stays intact.
    EXPECT_EQ(out[0].size(), 511u);
    EXPECT_EQ(out[0].substr(0, 5), "rem q");
}

TEST_F(WexLanguageTest, ClassesAndClassTypes)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // Opening a class names the compiled class and makes player::self another word for this.
    EXPECT_EQ(compiled("class player"), (lines{"define player::self,this"}));
    EXPECT_STREQ(c->name, "player");
    lines out;
    EXPECT_EQ(compile("class player", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'class', class allready defined.");
    compiled("typedef zu_tsound");
    // Linking a class name to a type has two effects, checked below: a word such as zu_sound::play
    // is rewritten to the function name zu_sound_play, and variables of the type zu_tsound are
    // tied to the class.
    compiled("classtype zu_sound, zu_tsound");
    tstr name = "zu_sound::play";
    zu_wex_compilecheckalldefine(c, name);
    EXPECT_STREQ(name, "zu_sound_play");
    compiled("dim snd,zu_tsound");
    // The dim alone was enough to record snd among the class variables; useclass does the same for
    // a name without a dim.
    EXPECT_GE(zu_stringarray_getstringindex(s.classtypename.get(), "snd"), 0);
    EXPECT_EQ(compile("useclass h, zu_nothing", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'useclass', classtype not found");
    // The value stored for h is 0, the same link that the only class type declared so far would
    // have as first entry.
    compiled("useclass h, zu_sound");
    EXPECT_EQ(
        zu_stringarray_getuservalue(s.classtypename.get(), zu_stringarray_getstringindex(s.classtypename.get(), "h")),
        0);
}

// Variables, defines, constants, data.

TEST_F(WexLanguageTest, EnumerationsDefineRunningOffsets)
{
    // Inside an enum, dim makes a define instead of a variable: the name gets the running value,
    // which then grows by the given size. From 0, a is 0 and b is 4; from -8, m is -8.
    for (const char *line : {"enum 0", "dim a,4", "dim b,2", "endenum", "enum -8", "dim m,4", "endenum"})
        compiled(line);
    EXPECT_EQ(define("a"), "0");
    EXPECT_EQ(define("b"), "4");
    EXPECT_EQ(define("m"), "-8");
    // The running value is already past m, -8 + 4 = -4, and endenum does not clear it; the next
    // enum sets its own start.
    EXPECT_EQ(ptr_twexcontainer.compiler.enumvalue, -4);
    compiled("enum 0");
    lines out;
    EXPECT_EQ(compile("dim d,x", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'dim', invalid argument 2, must be a valid type.");
    // The name is defined before the size is examined, so d keeps the running value 0 even though
    // its line was refused.
    EXPECT_EQ(define("d"), "0");
}

TEST_F(WexLanguageTest, GlobalsStringsAndConstants)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // Globals are stored under the class name, so naming the class game makes the variable v
    // appear as game::v.
    zu_str_copy(c->name, "game");
    compiled("dim v,float");
    compiled("dim q,bool");
    compiled("dim gs,string");
    EXPECT_EQ(zu_testvariable("game::v"), 0u);
    int v = zu_stringarray_getstringindex(ptr_twexcontainer.variablename.get(), "game::v");
    ASSERT_GE(v, 0);
    // Type 1 stands for a float variable here; the bool below is kept as type 0.
    EXPECT_EQ(ptr_twexcontainer.variable[v].type, 1);
    int q = zu_stringarray_getstringindex(ptr_twexcontainer.variablename.get(), "game::q");
    ASSERT_GE(q, 0);
    EXPECT_EQ(ptr_twexcontainer.variable[q].type, 0);
    // The string gs is not among the variables: it takes one 512-byte block of datastring and one
    // entry in the string table instead.
    EXPECT_EQ(c->nbvariable, 2);
    EXPECT_EQ(c->sizedatastring, 512);
    EXPECT_EQ(c->nbtablestring, 1);
    lines out;
    EXPECT_EQ(compile("dim v,float", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'dim', name error.");

    compiled("const speed,float");
    EXPECT_EQ(
        zu_stringarray_getuservalue(s.constantname.get(), zu_stringarray_getstringindex(s.constantname.get(), "speed")),
        1);
    EXPECT_EQ(compile("const speed,int", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'const', const_name error");
    // An unknown type is reported but does not stop the compilation: the result is still 1, and k
    // is recorded with type 0, as checked below.
    EXPECT_EQ(compile("const k,nosuchtype", out), 1);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'const', const_type invalid");
    EXPECT_EQ(
        zu_stringarray_getuservalue(s.constantname.get(), zu_stringarray_getstringindex(s.constantname.get(), "k")), 0);

    compiled("define width,320");
    // Outside an enum or a type, the second argument must name a type; a define that stands for a
    // number does not serve as one.
    EXPECT_EQ(compile("dim w,width", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'dim', invalid argument 2, must be a valid type.");
    compiled("undefine width");
    // The define is really gone, so a second undefine of the same name is refused.
    EXPECT_EQ(define("width"), "(none)");
    EXPECT_EQ(compile("undefine width", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'undefine', define_name not defined");
}

TEST_F(WexLanguageTest, DataTables)
{
    compiled("define width,320");
    compiled("labeldata tab");
    compiled("dataint width,2,-3");
    compiled("dataint");
    compiled("datafloat 1.5");
    compiled("labeldatabyte bytes");
    compiled("databyte 256,7");
    compiled("datastring string::abc");
    compiled("conststring hello,\"hi there\"");
    // Three values from the first dataint and one from datafloat make four entries; the dataint
    // without arguments adds none.
    ASSERT_EQ(c->nbdata, 4);
    // Each entry takes two 32-bit words, so entry n starts at word 2n: the first value is at 0, -3
    // at 4 and the float at 6.
    const uint32_t *d = c->data.get();
    EXPECT_EQ(d[0], 320u);
    EXPECT_EQ(d[1], 0u);
    EXPECT_EQ((int32_t)d[4], -3);
    float f;
    // The float is stored by its bit pattern; copying the bytes reads it back without an integer
    // conversion.
    memcpy(&f, &d[6], 4);
    EXPECT_EQ(f, 1.5f);
    // Two single bytes come first, then a full 512-byte block for the string, whatever the length
    // of its text.
    ASSERT_EQ(c->sizedatabyte, 2 + 512);
    // Values are reduced to one byte: 256 becomes 0, and 7 stays as it is.
    EXPECT_EQ(c->databyte[0], 0);
    EXPECT_EQ(c->databyte[1], 7);
    EXPECT_STREQ(reinterpret_cast<const char *>(c->databyte.get() + 2), "abc");
    EXPECT_STREQ(reinterpret_cast<const char *>(c->datastring.get()), "hi there");
    // A data string longer than a text is cut, never written past its block.
    std::string longtext = "datastring " + std::string(600, 'z');
    compiled(longtext.c_str());
    // The sum comes to 1026: the two bytes and two blocks of 512. The second block therefore
    // starts at 2 + 512 = 514.
    EXPECT_EQ(c->sizedatabyte, 2 + 3 * 512 - 512);
    // The source line itself is cut to 511 characters, and "datastring " takes 11 of them, which
    // leaves 500 of the 600 letters.
    EXPECT_EQ(strlen(reinterpret_cast<const char *>(c->databyte.get() + 514)), 500u);
}

TEST_F(WexLanguageTest, GroupsIncludesAndLineCounter)
{
    // Groups nest: two openings accept two endgroup lines, and the third is refused.
    compiled("group a");
    compiled("group b");
    compiled("endgroup");
    compiled("endgroup");
    lines out;
    EXPECT_EQ(compile("endgroup", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'endgroup', without 'group'");
    EXPECT_TRUE(compiled("include basic/door.wxh").empty());
    EXPECT_TRUE(compiled("import zu_sound").empty());
    // None of the lines so far, include and import among them, adds an instruction.
    EXPECT_EQ(c->nbinstruction, 0);
    zu_twex *k = nullptr;
    zu_wex_finishprecompilation();
    zu_wex_precompile(zu_testdocument({"nop", "resetlinecounter 100", "nop"}));
    k = zu_wex_finishprecompilation();
    ASSERT_NE(k, nullptr);
    // The directive sets the counter to 100 and generates nothing, so instruction 1 is the second
    // nop, on the line counted as 101.
    EXPECT_EQ(k->instruction[1].line, 101);
}

// Control statements.

TEST_F(WexLanguageTest, IfElseEndifLabels)
{
    // An if is lowered in two steps: first to a form named after the comparator, then to a jump on
    // the opposite condition. The jump skips the body, so x equal to 3 falls through and anything
    // else goes to label 0.
    EXPECT_EQ(compiled("if x, ==, 3"), (lines{"ifequ_then x,3"}));
    EXPECT_EQ(compiled("ifequ_then x,3"), (lines{"ifnotequ x,3,const::label@0"}));
    // Each if reserves two labels, the first for the else branch and the second for the end.
    // Without an else both are placed here, so the jump to label 0 still has a target.
    EXPECT_EQ(compiled("endif"), (lines{"label label@1", "label label@0"}));
    EXPECT_EQ(ptr_twexcontainer.compiler.nbif, 0);
    // With an else, endif places only the end label.
    ASSERT_EQ(drive("if x, <, 3"), 1);
    // The finished body jumps over the else branch to the end label 3; label 2, the target of a
    // failed test, then starts that branch.
    EXPECT_EQ(compiled("else"), (lines{"goto const::label@3", "label label@2"}));
    ASSERT_EQ(drive("label label@2"), 1);
    EXPECT_EQ(compiled("endif"), (lines{"label label@3"}));
    // Each comparator takes its jump.
    struct {
        const char *op, *jump;
    } table[] = {{"!=", "ifequ"},    {"<>", "ifequ"}, {"<", "ifgreatequ"}, {"<=", "ifgreat"},
                 {">", "iflowequ"},  {">=", "iflow"}, {"||", "ifnotor"},   {"!|", "ifor"},
                 {"&&", "ifnotand"}, {"!&", "ifand"}, {"^^", "ifnotxor"},  {"!^", "ifxor"}};
    for (const auto &k : table) {
        std::string line = std::string("if x,") + k.op + ",1";
        ASSERT_EQ(drive(line.c_str()), 1) << line;
        // The last instruction must be the jump that skips the body, hence the opposite of the
        // comparator: for <, ifgreatequ leaves when x is 1 or more.
        EXPECT_EQ(ptr_twexcompiler[c->instruction[c->nbinstruction - 1].id].text, std::string(k.jump)) << line;
        // Closing each if keeps the stack of open ones from growing through the table.
        drive("endif");
    }
}

TEST_F(WexLanguageTest, MultiConditionsFoldIntoRegister127)
{
    EXPECT_EQ(compiled("if a, ==, b, or, c, ==, d"), (lines{"if2(a,==,b,or,c,==,d)"}));
    // The first test sets $d127 to 1 or 0, and each further one combines its own 1 or 0 into it.
    // With a different from b but c equal to d, it goes 0, then 0 or 1 = 1, so the body runs. Both
    // tests are made even when the first has settled the result.
    EXPECT_EQ(compiled("if2 a,==,b,or,c,==,d"),
              (lines{"if(a,==,b)", "$d127=1", "else", "$d127=0", "endif", "if(c,==,d)", "or $d127,1", "else",
                     "or $d127,0", "endif", "if($d127,!=,0)"}));
}

TEST_F(WexLanguageTest, PlainElseifClosesThePreviousBranch)
{
    ASSERT_EQ(drive("if x, ==, 1"), 1);
    EXPECT_EQ(compiled("elseif x, ==, 2"), (lines{"elseifequ_then x,2"}));
    // After "if" took label 0 for else and 1 for the end, this line ends the body with a jump to
    // 1, places 0 for the failed test, and takes label 2 as the next else target.
    EXPECT_EQ(compiled("elseifequ_then x,2"),
              (lines{"goto const::label@1", "label label@0", "ifnotequ x,2,const::label@2"}));
    // The chain stays one entry on the stack of open ifs; only its else label moves on, so a
    // single endif closes it all.
    EXPECT_EQ(ptr_twexcontainer.compiler.ifstack[0].elselabel, 2);
}

TEST_F(WexLanguageTest, SelectCasesAndDefault)
{
    // The value is copied to the scratch register, then an if that is never true is opened. It
    // gives the first case something to close, so every case can generate the same lines.
    EXPECT_EQ(compiled("select x"), (lines{"mov $d127,x", "if(0,!=,0)"}));
    ASSERT_EQ(drive("if(0,!=,0)"), 1);
    // Each case ends the previous branch with a jump to the select's end label, so branches do not
    // fall through, and then opens its own if on $d127.
    EXPECT_EQ(compiled("case 1"), (lines{"goto const::label@0", "endif", "if($d127,==,1)"}));
    // The default is an ordinary case whose test is true, so endselect closes it in the same way.
    EXPECT_EQ(compiled("default"), (lines{"goto const::label@0", "endif", "if(1,==,1)"}));
    EXPECT_EQ(compiled("endselect"), (lines{"endif", "label label@0"}));
    EXPECT_EQ(compiled("select fx"), (lines{"mov $f127,fx", "if(0,!=,0)"}));
}

TEST_F(WexLanguageTest, LoopLayouts)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // The step comes first in the layout and is jumped over on entry, so the test at label 1 runs
    // before the first pass. The condition says when to stop: x reaching 10 goes to the exit label
    // 2.
    EXPECT_EQ(compiled("for x, 0, ==, 10, 1"), (lines{"mov x,0", "goto const::label@1", "label label@0", "add x,1",
                                                      "label label@1", "if x,==,10", "goto const::label@2", "endif"}));
    EXPECT_EQ(compiled("break"), (lines{"goto const::label@2"}));
    // Label 3 is placed by next, ahead of the jump back to the step, so continue still advances
    // the counter.
    EXPECT_EQ(compiled("continue"), (lines{"goto const::label@3"}));
    EXPECT_EQ(compiled("next"), (lines{"label label@3", "goto const::label@0", "label label@2"}));
    // The plain while places its own top label.
    EXPECT_EQ(compiled("while x, <, 10"),
              (lines{"label label@4", "if(x,<,10)", "else", "goto const::label@5", "endif"}));
    // The loop took labels 4 for the top, 5 for the exit and 6 for continue. Since wend places 6
    // before the jump to 4, the condition is tested again after a continue.
    EXPECT_EQ(compiled("wend"), (lines{"label label@6", "goto const::label@4", "label label@5"}));
    EXPECT_EQ(compiled("do"), (lines{"label label@7"}));
    // The continue label 9 stands before the test, so continue in a do loop evaluates the
    // condition rather than repeating the body at once. The exit label 8 comes after it for break.
    EXPECT_EQ(compiled("loopwhile x, >, 0"),
              (lines{"label label@9", "if(x,>,0)", "goto const::label@7", "endif", "label label@8"}));
    // Every loop has been taken off its stack again.
    EXPECT_EQ(s.nbfor + s.nbwhile + s.nbdo, 0);
}

TEST_F(WexLanguageTest, BreakInNestedLoopsLeavesTheInnermost)
{
    compiled("while x, <, 10");
    EXPECT_EQ(compiled("for x, 0, ==, 10, 1").size(), 8u);
    // The while holds labels 0 to 2 and the for 3 to 6, so the exit of the inner loop is 5 and its
    // continue point 6.
    EXPECT_EQ(compiled("break"), (lines{"goto const::label@5"}));
    EXPECT_EQ(compiled("continue"), (lines{"goto const::label@6"}));
    lines out;
    EXPECT_EQ(compile("wend", out), 0);
    EXPECT_EQ(zu_test_consollines(3)[0], "Error: 'wend', 'for' used without 'next'");
    // The refused wend also drops the open for from its count.
    EXPECT_EQ(ptr_twexcontainer.compiler.nbfor, 0);
}

// Every directive's refusals: the first console line and no class.

struct messagecase {
    // A small program, and the first message expected from compiling it.
    lines source;
    const char *message;
};

// Compiles a source that must fail and returns the first console line it printed. A mark is
// written beforehand; an empty result means that nothing followed it, and "(mark lost)" that the
// output exceeded the 40 lines read back.
std::string firsterror(const lines &source)
{
    zu_winbox_printconsol("-- mark --");
    zu_twex *k = zu_testcompile(source);
    EXPECT_EQ(k, nullptr);
    std::vector<std::string> console = zu_test_consollines(40);
    // The search runs from the newest line backwards because marks of earlier cases may still be
    // within the 40 lines.
    for (size_t i = console.size(); i-- > 0;)
        if (console[i] == "-- mark --") return i + 1 < console.size() ? console[i + 1] : "";
    return "(mark lost)";
}

TEST_F(WexLanguageTest, EachBadLineGivesItsMessage)
{
    // Each case below starts a compilation of its own, so the one from SetUp is ended and freed
    // first.
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    // Messages are compared whole, spelling and punctuation included, so a change of wording must
    // be made here too. Earlier lines of a source only set up the state that the bad line needs,
    // such as an open function or loop.
    const messagecase cases[] = {
        {{"declarefunction int"}, "Error: 'declarefunction', invalid argument"},
        {{"declarefunction int,1f"}, "Error: 'declarefunction', function_name error"},
        {{"declarewexfunction bool2,f"}, "Error: 'declarewexfunction', invalid returntype error"},
        {{"declarefunction int,f,int,a,float"}, "Error: 'declarefunction', param name not present error"},
        {{"declareexternfunction int,f,int,a,nothing,b"}, "Error: 'declareexternfunction', param typeerror"},
        {{"declarewexexternfunction int,f,widget,a"}, "Error: 'declarewexexternfunction', param type not valid."},
        {{"frobnicate 1"}, "Error: Syntax error"},
        {{"declarefunction int,f,int,a,int,b", "f 1"}, "Error: 'autofunction_name', invalid argument"},
        {{"function g"}, "Error: 'function', function not declared."},
        {{"declarefunction int,f,int,a,int,b", "function f,a"}, "Error: 'function', invalid argument"},
        {{"declarefunction int,f,nothing", "function f", "function f"},
         "Error: 'function', can not be used in a function"},
        {{"endfunction"}, "Error: 'endfunction', with no starting 'function'."},
        {{"declarefunction int,f,nothing", "function f", "endfunction 1"}, "Error: 'endfunction', invalid argument."},
        {{"declarefunction int,f,nothing", "function f", "if 1, ==, 1", "endfunction"},
         "Error: 'endfunction', 'if' used without 'endif'"},
        {{"declarefunction int,f,nothing", "function f", "dim i,int", "for i, 0, ==, 1, 1", "endfunction"},
         "Error: 'endfunction', 'for' used without 'next'."},
        {{"declarefunction int,f,nothing", "function f", "while 1, ==, 1", "endfunction"},
         "Error: 'endfunction', 'while' used without 'wend'."},
        {{"declarefunction int,f,nothing", "function f", "do", "endfunction"},
         "Error: 'endfunction', 'do' used without 'loopwhile'."},
        {{"declarefunction int,f,nothing", "function f", "return 1", "dim x,int"},
         "Error: 'dim', must be used at the begining of a function."},
        {{"dim a"}, "Error: 'dim', invalid argument."},
        {{"dim a,widget"}, "Error: 'dim', invalid argument 2, must be a valid type."},
        {{"enum 0", "dim 1a,4"}, "Error: 'dim', name error"},
        {{"define a"}, "Error: 'define', invalid argument"},
        {{"define goto,1"}, "Error: 'define', define_name error"},
        {{"undefine"}, "Error: 'undefine', invalid argument"},
        {{"const a"}, "Error: 'const', invalid argument"},
        {{"define k,1", "const k,int"}, "Error: 'const', const_name allready defined"},
        {{"enum"}, "Error: 'enum', invalid argument"},
        {{"enum 0", "enum 1"}, "Error: 'enum', can not be used in an 'enum'"},
        {{"endenum 1"}, "Error: 'endenum', invalid argument"},
        {{"endenum"}, "Error: 'endenum', used without 'enum'"},
        {{"conststring a"}, "Error: 'conststring', invalid argument"},
        {{"conststring goto,x"}, "Error: 'conststring', string_name error"},
        {{"labeldata"}, "Error: 'labeldata', invalid argument"},
        {{"labeldata a", "labeldata a"}, "Error: 'labeldata', data_name error"},
        {{"dataint,1,2"}, "Error: 'dataint', invalid argument"},
        {{"datafloat,1.5"}, "Error: 'datafloat', invalid argument"},
        {{"labeldatabyte"}, "Error: 'labeldatabyte', invalid argument"},
        {{"labeldatabyte 9"}, "Error: 'labeldatabyte', data_name error"},
        {{"databyte,1"}, "Error: 'databyte', invalid argument"},
        {{"datastring a,b"}, "Error: 'datastring', invalid argument"},
        {{"stringblock"}, "Error: 'stringblock', invalid argument"},
        {{"endstringblock"}, "Error: 'endstringblock', used without stringblock"},
        {{"group"}, "Error: 'group', invalid argument"},
        {{"endgroup 1"}, "Error: 'endgroup', invalid argument"},
        {{"resetlinecounter"}, "Error: 'resetlinecounter', invalid argument"},
        {{"typedef"}, "Error: 'typedef', invalid argument"},
        {{"typedef goto"}, "Error: 'typedef', type_name error"},
        {{"type a,nothing", "typedef b"}, "Error: 'typedef', can not be used in an other 'type'."},
        {{"type a"}, "Error: 'type', invalid argument"},
        {{"type a,nothing", "type b,nothing"}, "Error: 'type', can not be used in an other 'type'."},
        {{"type b, nosuchtype"}, "Error: 'type', inherited_name error"},
        {{"type a,nothing", "dim m1,int", "endtype", "type b,nothing", "dim m1,int"}, "Error: 'dim', name error."},
        {{"type a,nothing", "dim m1,big"}, "Error: 'dim', invalid argument 2, must be a valid type."},
        {{"endtype"}, "Error: 'endtype', used without 'type'."},
        {{"type a,nothing", "endtype 1"}, "Error: 'endtype', invalid argument"},
        {{"template t"}, "Error: 'template', invalid argument"},
        {{"template t, a", "nop"}, "Error: 'template', 'endtemplate' instruction missing"},
        {{"template t, a", "endtemplate 1"}, "Error: 'endtemplate', invalid argument"},
        {{"endtemplate"}, "Error: 'endtemplate', 'template' instruction missing"},
        {{"template swap, $x, $y", "endtemplate", "swap a"}, "Error: 'autofunction_name', template argument error"},
        {{"class"}, "Error: 'class', invalid argument"},
        {{"classtype a"}, "Error: 'classtype', invalid argument"},
        {{"useclass a"}, "Error: 'useclass', invalid argument"},
        {{"ifdef a,b"}, "Error: 'ifdef', invalid argument"},
        {{"ifndef"}, "Error: 'ifndef', invalid argument"},
        {{"elsedef"}, "Error: elsedef without ifdef / ifndef"},
        {{"enddef"}, "Error: enddef without ifdef / ifndef"},
        {{"include a.wxh, b.wxh"}, "Error: 'include', invalid argument"},
        {{"import"}, "Error: 'import', invalid argument"},
        {{"if x, =, 3"}, "Error: 'if', invalid comparator."},
        {{"if a, ==, b, or"}, "Error: 'if', invalid argument"},
        {{"ifequ_then 1"}, "Error: 'ifequ_then', invalid argument"},
        {{"if2 1,==,1"}, "Error: 'if2', invalid argument"},
        {{"if8 1"}, "Error: 'if8', invalid argument"},
        {{"elseif 1,=="}, "Error: 'elseif', invalid argument"},
        {{"elseif 1,==,1"}, "Error: 'elseif', without if"},
        {{"if 1,==,1", "elseif 1,=,1"}, "Error: 'elseif', invalid comparator."},
        {{"elseifequ_then 1,1"}, "Error: 'elseifequ_then', without if"},
        {{"elseifxor_then 1"}, "Error: 'elseifxor_then', invalid argument"},
        {{"elseif2 1,==,1,or,1,==,1"}, "Error: 'elseif2', without if"},
        {{"else"}, "Error: 'else', without if"},
        {{"if 1,==,1", "else 1"}, "Error: 'else', invalid argument"},
        {{"endif"}, "Error: 'endif', without if"},
        {{"if 1,==,1", "endif 1"}, "Error: 'endif', invalid argument"},
        {{"if 1,==,1", "do", "endif"}, "Error: 'endif', 'do' used without 'loopwhile'"},
        {{"if 1,==,1", "while 1,==,1", "endif"}, "Error: 'endif', 'while' used without 'wend'"},
        {{"select"}, "Error: 'select', invalid argument"},
        {{"case 1"}, "Error: 'case', without select"},
        {{"select 1", "default"}, "Error: 'default', used without case"},
        {{"select 1", "case 1", "default", "case 3"}, "Error: 'case', used after default"},
        {{"select 1", "case 1", "default", "default"}, "Error: 'default', allready used"},
        {{"select 1", "endselect"}, "Error: 'endselect', used without case"},
        {{"endselect"}, "Error: 'endselect', used without select"},
        {{"default"}, "Error: 'default', without select"},
        {{"for a,1"}, "Error: 'for', invalid argument"},
        {{"next"}, "Error: 'next', without for"},
        {{"dim i,int", "for i,0,==,1,1", "if 1,==,1", "next"}, "Error: 'next', 'if' used without 'endif'"},
        {{"dim i,int", "for i,0,==,1,1", "do", "next"}, "Error: 'next', 'do' used without 'loopwhile'"},
        {{"while 1"}, "Error: 'while', invalid argument"},
        {{"wend"}, "Error: 'wend', without while"},
        {{"while 1,==,1", "if 1,==,1", "wend"}, "Error: 'wend', 'if' used without 'endif'"},
        {{"do 1"}, "Error: 'do', invalid argument"},
        {{"loopwhile 1,==,1"}, "Error: 'loopwhile', without 'do'"},
        {{"do", "while 1,==,1", "loopwhile 1,==,1"}, "Error: 'loopwhile', 'while' used without 'wend'"},
        {{"break"}, "Error: 'break', without 'for', 'while' or 'do' loop"},
        {{"continue"}, "Error: 'continue', without 'for', 'while' or 'do' loop"},
        {{"do", "break 1"}, "Error: 'break', invalid argument"},
        {{"}"}, "Error: '}', without '{'"},
        {{"{ 1"}, "Error: '{', invalid argument"},
        {{"{", "} 1"}, "Error: }', invalid argument"},
    };
    for (const messagecase &k : cases) {
        EXPECT_EQ(firsterror(k.source), k.message) << k.source.back();
        // A failed compilation must leave no class behind, or the next case would not start from
        // an empty container.
        EXPECT_EQ(ptr_twexcontainer.nbclass, 0) << k.source.back();
    }
}

// Whole programs on the machine.

int32_t runresult(const lines &source)
{
    // Compiles, runs and frees one program, and returns its int result, the value given to end.
    // The result is read before zu_wex_freeall, and INT32_MIN stands for a program that did not
    // compile.
    zu_twex *k = zu_testcompile(source);
    EXPECT_NE(k, nullptr);
    if (k == nullptr) return INT32_MIN;
    EXPECT_EQ(zu_wex_execute(k, 0, 0, 0.0f, nullptr), 0);
    int32_t r = zu_wex_getvariabledresult();
    zu_wex_freeall();
    return r;
}

// Each program reduces its behaviour to one number. The factorial relies on the prologue and
// epilogue: "mul $d0,n" after the recursive call needs the caller's own n back in its register. In
// the nested loops, i runs from 1 to 5 with 2 skipped, and break stops j after three additions, so
// n is 4 * 3 = 12.
TEST_F(WexLanguageTest, ProgramsRun)
{
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    // Recursion through a declared function with a local.
    EXPECT_EQ(
        runresult({"declarefunction int,fact,int,n", "fact 5", "end $d0", "function fact,n", "dim t,int", "if n, <=, 1",
                   "return 1", "endif", "mov t,n", "sub t,1", "fact t", "mul $d0,n", "return $d0", "endfunction"}),
        120);
    // A temporary live across a call of a script function survives it, though the function's own expression
    // uses the same temporary: (5 + 1) * sq(3) is 54, not 81.
    EXPECT_EQ(runresult({"declarefunction int,sq,int,n", "dim x,int", "x = (5 + 1) * sq(3)", "end x", "function sq,n",
                         "dim t,int", "t = n * n", "return t", "endfunction"}),
              54);
    // Members reached through a typed pointer read and write memory at their offsets.
    EXPECT_EQ(runresult({"type pair, nothing", "dim first,int", "dim second,int", "endtype", "dim s,string", "dim p,long",
                         "dim x,int", "mov p,s", "mov p.first,7", "mov p.second,72", "mov x,p.second", "sub x,p.first",
                         "end x"}),
              65);
    // for: ends when its condition holds.
    EXPECT_EQ(runresult({"dim i,int", "dim n,int", "dim last,int", "for i, 0, ==, 10, 1", "add n,1", "mov last,i",
                         "next", "mul n,100", "add n,last", "end n"}),
              1009);
    // The condition is the one that ends the loop, so 0 < 10 stops it before the first pass. With
    // == above, the body ran ten times, i from 0 to 9, which gives 10 * 100 + 9 = 1009.
    EXPECT_EQ(runresult({"dim i,int", "dim n,int", "for i, 0, <, 10, 1", "add n,1", "next", "end n"}), 0);
    // Nested loops with break and continue, the plain while included.
    EXPECT_EQ(runresult({"dim i,int", "dim j,int", "dim n,int", "while i, <, 5", "add i,1", "if i, ==, 2", "continue",
                         "endif", "for j, 0, ==, 10, 1", "if j, ==, 3", "break", "endif", "add n,1", "next", "wend",
                         "end n"}),
              12);
    // do runs its body at least once.
    EXPECT_EQ(runresult({"dim n,int", "do", "add n,1", "loopwhile n, <, 0", "end n"}), 1);
    // The test comes after the body: n goes 1, 2, 3, 4, and 4 < 4 then ends the loop.
    EXPECT_EQ(runresult({"dim n,int", "do", "add n,1", "loopwhile n, <, 4", "end n"}), 4);
    // A select with a default.
    for (auto [k, r] : {std::pair{1, 10}, std::pair{3, 30}, std::pair{7, 99}}) {
        // The value 7 matches neither case and must reach the default, while 1 and 3 must not run
        // on into the branches after theirs.
        EXPECT_EQ(runresult({"dim k,int", "dim r,int", "mov k," + std::to_string(k), "select k", "case 1", "mov r,10",
                             "case 3", "mov r,30", "default", "mov r,99", "endselect", "end r"}),
                  r)
            << k;
    }
    // Multi-condition ifs and elseif chains, plain and with parentheses.
    for (auto [v, r] : {std::pair{0, 0}, std::pair{3, 1}, std::pair{6, 0}}) {
        // Of the three values, 0 fails the first condition, 6 fails the second and 3 meets both.
        // Where the body is skipped, r keeps the 0 that variables start with.
        EXPECT_EQ(runresult({"dim v,int", "dim r,int", "mov v," + std::to_string(v), "if v, >, 1, and, v, <, 5",
                             "mov r,1", "endif", "end r"}),
                  r)
            << v;
    }
    // One value for each branch: the if, the plain elseif, the one with parentheses, and the else.
    for (auto [v, r] : {std::pair{1, 10}, std::pair{2, 20}, std::pair{3, 30}, std::pair{4, 40}}) {
        EXPECT_EQ(runresult({"dim v,int", "dim r,int", "mov v," + std::to_string(v), "if v, ==, 1", "mov r,10",
                             "elseif v, ==, 2", "mov r,20", "elseif(v, ==, 3)", "mov r,30", "else", "mov r,40", "endif",
                             "end r"}),
                  r)
            << v;
    }
    // A hand-written multi-condition elseif closes the branch before its
    // test, so its conditions are evaluated when the first one failed.
    for (auto [v, r] : {std::pair{1, 10}, std::pair{2, 20}, std::pair{3, 20}, std::pair{4, 0}}) {
        // Both 2 and 3 must reach the second branch, one through each condition. There is no else,
        // so 4 leaves r at 0.
        EXPECT_EQ(runresult({"dim v,int", "dim r,int", "mov v," + std::to_string(v), "if v, ==, 1", "mov r,10",
                             "elseif2 v,==,2,or,v,==,3", "mov r,20", "endif", "end r"}),
                  r)
            << v;
    }
    // A label written «name:».
    EXPECT_EQ(runresult({"dim n,int", "goto skip", "mov n,5", "skip:", "add n,1", "end n"}), 1);
}

TEST_F(WexLanguageTest, StringLocalsRun)
{
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    // The string block is set up and released around the body. The call still has to read its
    // argument, return to the caller and deliver 6 + 1 = 7 in $d0.
    EXPECT_EQ(runresult({"declarefunction int,g,int,a", "g 6", "end $d0", "function g,a", "dim s,string", "dim n,int",
                         "mov n,a", "add n,1", "return n", "endfunction"}),
              7);
}

} // namespace

namespace {

// Directive keywords with arguments drawn from a small pool, several lines
// a source: every source compiles or fails, never overruns or leaks.
TEST_F(WexLanguageTest, HostileDirectivesNeverCrash)
{
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    // The mix covers numbers, types, comparators, template and member forms, prefixed words and
    // lone brackets, so that handlers meet arguments of the wrong sort in each position.
    static const char *const pool[] = {
        "x",  "1",       "int", "float", "string", "nothing",   "==",       "<",       "or", "$a", "$x$x", "a.b",
        "-8", "9999999", "",    "point", "\"q\"",  "string::s", "const::k", "label@1", "(",  ")",  "this", "f"};
    // The fixed seed gives the same sources on every run, so a failing round can be repeated.
    uint32_t seed = 777;
    // A linear congruential generator on 32 bits. The upper half is returned because the low bits
    // of such a generator repeat after short periods; results run from 0 to 65535.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Longer than the 511 characters a text can hold, so any line with this word has to be cut
    // somewhere.
    std::string wide(600, 'w');
    for (int round = 0; round < 400; round++) {
        lines source;
        int n = 1 + (int)(next() % 8);
        for (int i = 0; i < n; i++) {
            // The table lists the opcodes first, so an index from ZU_WEX_NBOPCODE up to
            // ZU_WEX_NBKEYWORD picks directives and statements only.
            std::string line = ptr_twexcompiler[ZU_WEX_NBOPCODE + next() % (ZU_WEX_NBKEYWORD - ZU_WEX_NBOPCODE)].text;
            // From 0 to 8 arguments follow, the first after a space and the others after commas;
            // about one in fifty is the overlong word.
            int args = (int)(next() % 9);
            for (int k = 0; k < args; k++) {
                line += k == 0 ? " " : ",";
                line += next() % 50 == 0 ? wide : pool[next() % (sizeof pool / sizeof pool[0])];
            }
            source.push_back(line);
        }
        zu_twex *k = zu_testcompile(source);
        // Only a successful compilation returns a class to free; a refused source leaves none.
        if (k != nullptr) zu_wex_freeall();
        // The macro stack must be empty after success and failure alike, since lines left on it
        // would be compiled as part of the next source. The assertion stops at the first round
        // that breaks this.
        ASSERT_EQ(ptr_twexcontainer.compiler.nbmacro, 0);
    }
}

} // namespace
