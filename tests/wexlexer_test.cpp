// The compiler's lexer: symbols and elements of a line, the substitutions
// of defines, type names and locals, and the kinds of tokens and names.
#include "zu_testwex.h"

#include <functional>

namespace {

using WexLexerTest = ZuWexTest;

// The lexer answers one symbol per index, so the helper counts up from 0 until a call returns
// something other than 0. An empty line fails at index 0 and gives an empty list.
std::vector<std::string> symbols(const char *line)
{
    std::vector<std::string> out;
    tstr s;
    for (int i = 0; zu_wex_lexicalgetsymbol(s, line, i) == 0; i++)
        out.emplace_back(s);
    return out;
}

// The loop stops on any nonzero return, and an unclosed group returns -1 just as the end of the
// line does. A caller that must tell the two apart has to look at the compiler's error field as
// well.
std::vector<std::string> elements(const char *line)
{
    std::vector<std::string> out;
    tstr e;
    for (int i = 0; zu_wex_lexicalgetexpression(e, line, i) == 0; i++)
        out.emplace_back(e);
    return out;
}

using lines = std::vector<std::string>;

TEST_F(WexLexerTest, SymbolsAreNameRunsOrSingleCharacters)
{
    // Spaces separate symbols and vanish, while a tab comes back as a symbol of its own. Dots,
    // double colons and @ stay inside a name, operators of two characters come out as two symbols,
    // and a quoted text keeps its quotes, even when the closing one is absent.
    struct {
        const char *line;
        lines expect;
    } cases[] = {
        {"$d0=$d1*2.5", {"$d0", "=", "$d1", "*", "2.5"}},
        {"a.b = c::d", {"a.b", "=", "c::d"}},
        {"x = a // c", {"x", "=", "a"}},
        {"x = a ; c", {"x", "=", "a"}},
        {"x = 'hello world' + y", {"x", "=", "'hello world'", "+", "y"}},
        {"'it''s'", {"'it''s'"}},
        {"a >= -1", {"a", ">", "=", "-", "1"}},
        {"a&&b", {"a", "&", "&", "b"}},
        {"a\tb", {"a", "\t", "b"}},
        {"label@3 x", {"label@3", "x"}},
        {"\"open", {"\"open"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(symbols(c.line), c.expect) << "«" << c.line << "»";
}

TEST_F(WexLexerTest, ElementsTakeGroupsAndCallsWhole)
{
    // A group loses its outer brackets and keeps the inner ones, so "(a + (b * c))" gives
    // "a+(b*c)". A call becomes its name and a brace list with each argument in parentheses, and a
    // call without arguments still holds one empty pair. Calls inside an argument keep their
    // source form, as h(1) does.
    struct {
        const char *line;
        lines expect;
    } cases[] = {
        {"x = f(a, b) + 2", {"x", "=", "f{(a),(b)}", "+", "2"}},
        {"(a + (b * c))", {"a+(b*c)"}},
        {"g(h(1), 2)", {"g{(h(1)),(2)}"}},
        {"f()", {"f{()}"}},
        {"{a, {b}} c", {"a,{b}", "c"}},
        {"x = 'a b' + 1", {"x", "=", "'a b'", "+", "1"}},
    };
    for (const auto &c : cases) {
        // Cleared for each case so that the check below speaks of this line alone and not of an
        // earlier one.
        ptr_twexcontainer.compiler.error = 0;
        EXPECT_EQ(elements(c.line), c.expect) << "«" << c.line << "»";
        EXPECT_EQ(ptr_twexcontainer.compiler.error, 0) << "«" << c.line << "»";
    }
}

TEST_F(WexLexerTest, AnUnclosedGroupIsAnErrorAndTheEndIsNot)
{
    tstr e;
    // Index 1 is the "=" before the open group. It is returned without an error, so the fault is
    // raised only when the element that holds the group is asked for.
    EXPECT_EQ(zu_wex_lexicalgetexpression(e, "x = (a", 1), 0);
    EXPECT_EQ(ptr_twexcontainer.compiler.error, 0);
    EXPECT_EQ(zu_wex_lexicalgetexpression(e, "x = (a", 2), -1);
    EXPECT_EQ(ptr_twexcontainer.compiler.error, 1);
    ptr_twexcontainer.compiler.error = 0;
    EXPECT_EQ(zu_wex_lexicalgetexpression(e, "x = f(a, g(b)", 2), -1);
    EXPECT_EQ(ptr_twexcontainer.compiler.error, 1);
    ptr_twexcontainer.compiler.error = 0;
    // The line has elements 0 to 2, so index 3 is past the end: the return is -1 as for a broken
    // group, but the error field stays 0.
    EXPECT_EQ(zu_wex_lexicalgetexpression(e, "x = a", 3), -1);
    EXPECT_EQ(ptr_twexcontainer.compiler.error, 0);
}

TEST_F(WexLexerTest, ElementsOfALongLineStayInOneString)
{
    // 255 nested groups, then a group whose text is cut at 511 characters.
    std::string deep = std::string(255, '(') + "1" + std::string(255, ')');
    tstr e;
    EXPECT_EQ(zu_wex_lexicalgetexpression(e, deep.c_str(), 0), 0);
    // The line is 255 + 1 + 255 = 511 characters long, and dropping the outer pair of parentheses
    // leaves 509.
    EXPECT_EQ(strlen(e), 509u);
    // The source is only 510 characters, but as an element it becomes "f{(" + 507 + ")}", which is
    // 512, one more than the 511 that are kept. The overflow thus comes from the rewriting and not
    // from the input.
    std::string wide = "f(" + std::string(507, 'a') + ")";
    EXPECT_EQ(zu_wex_lexicalgetexpression(e, wide.c_str(), 0), 0);
    EXPECT_EQ(strlen(e), 511u);
}

TEST_F(WexLexerTest, FullSubstitutionOfDefinesTypesMembersAndLocals)
{
    zu_twex *c = zu_teststartcompile();
    zu_testdefine("WIDTH", "320");
    zu_testdefine("SIZE", "WIDTH");
    // The returned index ties the members below to this type. The 12 is the size that
    // "sizeof::point" gives back, and the last argument of a member is the offset its bare name
    // turns into, 8 for "py".
    int point = zu_testtype("point", 12);
    zu_testmember(point, "px", 1, 4, 0);
    zu_testmember(point, "py", 2, 4, 8);
    twexlocal *a = zu_testlocal("a", "$d64", "int");
    // Substitution goes on until nothing changes: "SIZE" becomes "WIDTH" and then "320". After a
    // dot a define is still replaced, but a member name is not, so "obj.py" stays while "py"
    // becomes "8". A local is replaced before the dot, and text after "string::" is left alone.
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"WIDTH", "320"},         {"SIZE", "320"},
        {"obj.WIDTH", "obj.320"}, {"rfloat", "float"},
        {"rstring", "string"},    {"pstring", "void"},
        {"pint", "void"},         {"point", "void"},
        {"sizeof::point", "12"},  {"py", "8"},
        {"obj.py", "obj.py"},     {"a", "$d64"},
        {"a.px", "$d64.px"},      {"string::a.b", "string::a.b"},
        {"12.5", "12.5"},         {"sizeof::long", "4"},
        {"nothing", "nothing"},
    };
    for (const auto &k : cases) {
        // The name is rewritten in place, so the literal is first copied into a full tstr, which
        // has room for a result longer than the input.
        tstr name;
        zu_str_copy(name, k.in);
        EXPECT_EQ(zu_wex_compilecheckalldefine(c, name), strcmp(k.in, k.out) != 0 ? 1 : 0) << k.in;
        EXPECT_STREQ(name, k.out) << k.in;
    }
    // The two uses are the cases "a" and "a.px"; the "a" inside "string::a.b" is literal text and
    // does not count.
    EXPECT_EQ(a->nbuse, 2);
    tstr name = "classname";
    zu_wex_compilecheckalldefine(c, name);
    EXPECT_STREQ(name, c->name);
}

TEST_F(WexLexerTest, OneNameLookupLeavesLocalsAndSizesAlone)
{
    zu_twex *c = zu_teststartcompile();
    zu_testdefine("WIDTH", "320");
    zu_testtype("point", 12);
    zu_testlocal("a", "$d64", "int");
    // Defines and the r and p type names are still replaced here, also after a dot. Locals, bare
    // type names and sizes come back unchanged, unlike in the full substitution.
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"WIDTH", "320"},
        {"a.WIDTH", "a.320"},
        {"rint", "int"},
        {"plong", "void"},
        {"a", "a"},
        {"point", "point"},
        {"sizeof::point", "sizeof::point"},
    };
    for (const auto &k : cases) {
        tstr name;
        zu_str_copy(name, k.in);
        zu_wex_compilecheckdefine(c, name);
        EXPECT_STREQ(name, k.out) << k.in;
    }
    // Locals have a lookup of their own. The second call returns 0 because the name is by then
    // "$d64", which is not the name of a local.
    tstr local = "a";
    EXPECT_EQ(zu_wex_compilechecklocal(c, local), 1);
    EXPECT_STREQ(local, "$d64");
    EXPECT_EQ(zu_wex_compilechecklocal(c, local), 0);
}

// The one-name lookup asked again as the defines and class-type prefixes
// change under it: a name asked before it is defined, in another case, a
// define taken away and given again, a prefix declared after its names
// were asked.
TEST_F(WexLexerTest, OneNameLookupFollowsTheDefinesAsTheyChange)
{
    zu_twex *c = zu_teststartcompile();
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    // Names and values of defines lie in two arrays matched by index, so the same cell must go
    // from both or later names would get the wrong values. The two compile calls come after the
    // edit, since the arrays are changed here directly. A failed assertion leaves only the lambda,
    // before anything is deleted.
    auto undefine = [&](const char *name) {
        int i = zu_stringarray_getstringindex(s.definename.get(), name);
        ASSERT_GE(i, 0) << name;
        zu_stringarray_deletestring(s.definename.get(), i);
        zu_xarray_deletecell(s.definevalue.get(), i);
        zu_wex_compilenameremoved();
        zu_wex_compiledeclared();
    };
    // The steps share one state and depend on their order. An empty change asks again with the
    // tables as the previous step left them, and "WIDTH" ends as "void" because its new value
    // "pint" is itself substituted.
    struct {
        std::function<void()> change;
        const char *in;
        const char *out;
    } steps[] = {
        {[] {}, "Width", "Width"},
        {[] {}, "zu_pic::draw", "zu_pic::draw"},
        {[] { zu_testdefine("WIDTH", "320"); }, "width", "320"},
        {[] {}, "WIDTH", "320"},
        {[&] { undefine("width"); }, "Width", "Width"},
        {[] { zu_testdefine("wIDTH", "pint"); }, "WIDTH", "void"},
        {[&] { zu_testinsert(s.classtypeprefix, "zu_pic"); }, "zu_pic::draw", "zu_pic_draw"},
        {[] {}, "::draw", "::draw"},
        {[] {}, "rlong", "long"},
    };
    for (const auto &k : steps) {
        k.change();
        tstr name;
        zu_str_copy(name, k.in);
        EXPECT_EQ(zu_wex_compilecheckdefine(c, name), strcmp(k.in, k.out) != 0 ? 1 : 0) << k.in;
        EXPECT_STREQ(name, k.out) << k.in;
    }
}

// The full substitution asked again as the tables it reads grow under it:
// each name is asked before what stands for it is declared, and after, in
// another case.
TEST_F(WexLexerTest, FullSubstitutionFollowsTheTablesAsTheyGrow)
{
    zu_twex *c = zu_teststartcompile();
    // Captured by reference and set by the step that declares the type, so the step that adds
    // "Corner" must come after it.
    int shape = -1;
    struct {
        std::function<void()> change;
        const char *in;
        const char *out;
    } steps[] = {
        {[] {}, "Shape", "Shape"},
        {[] {}, "sizeof::shape", "sizeof::shape"},
        {[] {}, "corner", "corner"},
        {[] {}, "HEIGHT", "HEIGHT"},
        {[&] { shape = zu_testtype("shape", 24); }, "SHAPE", "void"},
        {[] {}, "SizeOf::Shape", "24"},
        {[&] { zu_testmember(shape, "Corner", 1, 4, 20); }, "CORNER", "20"},
        {[] {}, "obj.corner", "obj.corner"},
        {[] { zu_testdefine("height", "corner"); }, "Height", "20"},
        {[] { zu_testlocal("h", "$d70", "int"); }, "H", "$d70"},
    };
    for (const auto &k : steps) {
        k.change();
        tstr name;
        zu_str_copy(name, k.in);
        EXPECT_EQ(zu_wex_compilecheckalldefine(c, name), strcmp(k.in, k.out) != 0 ? 1 : 0) << k.in;
        EXPECT_STREQ(name, k.out) << k.in;
    }
}

TEST_F(WexLexerTest, DefinesThatNameThemselvesEndAtTheBound)
{
    zu_twex *c = zu_teststartcompile();
    zu_testdefine("self", "self");
    zu_testdefine("ping", "pong");
    zu_testdefine("pong", "ping");
    zu_testdefine("grow", std::string(300, 'g').c_str());
    tstr name = "self";
    // A define that yields its own name counts as no change, so the return is 0 although a define
    // matched.
    EXPECT_EQ(zu_wex_compilecheckalldefine(c, name), 0);
    EXPECT_STREQ(name, "self");
    zu_str_copy(name, "ping");
    zu_wex_compilecheckalldefine(c, name);
    EXPECT_STREQ(name, "ping"); // an even number of rounds
    zu_str_copy(name, "pong.ping");
    zu_wex_compilecheckdefine(c, name);
    EXPECT_STREQ(name, "pong.ping");
    // Fully expanded the text would be 300 + 1 + 300 = 601 characters; it is cut to the 511 a tstr
    // can hold.
    zu_str_copy(name, "grow.grow");
    zu_wex_compilecheckalldefine(c, name);
    EXPECT_EQ(strlen(name), 511u);
}

TEST_F(WexLexerTest, KindsOfTokens)
{
    zu_twex *c = zu_teststartcompile();
    zu_wex_compileaddfloat("speed");
    // Declared under the class name as prefix, yet found below by the bare name "owner".
    zu_wex_compileaddlong((std::string(c->name) + "::owner").c_str());
    zu_testfunction(0, "declarefunction float,getf,int,a,string,s");
    zu_testfunction(2, "declareexternfunction nothing,zu_x_y,nothing");
    int point = zu_testtype("point", 8);
    zu_testmember(point, "px", 12, 4, 0);
    zu_testmember(point, "link", 14, 8, 4);
    zu_wex_addlabel(c, "top");
    // Kind 0 is an integer, 1 a float, 2 a long or pointer, and -1 a token without a kind. The
    // digits alone do not decide: "1." is a float because of its dot.
    struct {
        const char *token;
        int kind;
    } cases[] = {
        {"12", 0},         {"-1.5", 1},        {"1.", 1},        {"this", 2},     {"top", 0},
        {"nosuch", -1},    {"$f3", 1},         {"$a0", 2},       {"speed", 1},    {"owner", 2},
        {"obj.px", 1},     {"obj.link", 2},    {"string::x", 2}, {"class::a", 2}, {"const::k", 0},
        {"peekuint16", 0}, {"casttofloat", 1}, {"addressof", 2}, {"getf", 1},     {"zu_x_y", -1},
    };
    for (const auto &k : cases)
        EXPECT_EQ(zu_wex_gettype(c, k.token), k.kind) << k.token;
    // Without a class even a plain number has no kind.
    EXPECT_EQ(zu_wex_gettype(nullptr, "12"), -1);
    EXPECT_EQ(zu_wex_getfunctioncalltype(c, "getf"), 0);
    EXPECT_EQ(zu_wex_getfunctioncalltype(c, "zu_x_y"), 2);
    EXPECT_EQ(zu_wex_getfunctioncalltype(c, ""), -1);
    // A function that returns nothing gives -1, the same answer as an unknown name. The call type
    // of 2 above shows that it was found.
    EXPECT_EQ(zu_wex_getfunctiontype(c, "zu_x_y"), -1);
    EXPECT_EQ(zu_wex_getfunctionparamtype(c, "getf", 0), 0);
    EXPECT_EQ(zu_wex_getfunctionparamtype(c, "getf", 1), 2);
    EXPECT_EQ(zu_wex_getfunctionparamtype(c, "getf", 2), -1);
    EXPECT_EQ(zu_wex_getfunctionparamtype(c, "zu_x_y", 0), 0); // "nothing" as a parameter type
}

TEST_F(WexLexerTest, ReferenceCodesOfNames)
{
    zu_twex *c = zu_teststartcompile();
    zu_wex_compileaddint("score");
    zu_wex_compileaddfloat((std::string(c->name) + "::speed").c_str());
    zu_testfunction(2, "declareexternfunction int,zu_x_get,nothing");
    zu_testfunction(0, "declarefunction int,own,nothing");
    int point = zu_testtype("point", 8);
    zu_testmember(point, "px", 12, 4, 0);
    // A member typed 14 plus a type index points to that type. It is answered with 4 plus the same
    // index, just as "px" with type 12 is answered with 2.
    zu_testmember(point, "next", 14 + point, 4, 4);
    zu_testlocal("p", "$a64", "point");
    zu_testlocal("n", "$d65", "int");
    zu_wex_addlabel(c, "top");
    // Code 0 stands for text that is not judged as a name, such as an expression or a keyword, and
    // -1 for a name that is refused. The operand matters: the float "speed" gives 2 as operand 1
    // but -1 as operand 0. An extern function is accepted as operand 0 with 3, while "own" is
    // refused.
    struct {
        const char *name;
        int operand;
        int code;
    } cases[] = {
        {"", 1, 0},
        {"12", 1, 1},
        {"1.5", 1, 2},
        {"a+b", 1, 0},
        {"f(x)", 1, 0},
        {"goto", 1, 0},
        {"nosuch", 1, -1},
        {"top", 0, 1},
        {"zu_x_get", 0, 3},
        {"own", 0, -1},
        {"score", 0, 1},
        {"speed", 1, 2},
        {"speed", 0, -1},
        {"p", 0, 4 + point},
        {"n", 0, 1},
        {"p.px", 1, 2},
        {"p.next", 1, 4 + point},
        {"obj.nosuchmember", 1, -1},
        {"$d3", 1, 1},
        {"this", 0, 3},
        {"string::a.b", 0, 3},
        {"point", 0, 3},
        {"sizeof::point", 0, 1},
        {"const::k", 0, 0},
    };
    for (const auto &k : cases)
        EXPECT_EQ(zu_wex_compilecheckreference(c, k.name, k.operand), k.code) << k.name << " operand " << k.operand;
}

TEST_F(WexLexerTest, ArrowCallsOnClassTypeNamesAreRewritten)
{
    zu_teststartcompile();
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    zu_testinsert(s.classtypeprefix, "zu_bitmap");
    zu_testinsert(s.classtypetypename, "zu_tbitmap");
    int pic = zu_testinsert(s.classtypename, "pic");
    // The user value links the variable to its class type by index, here entry 0, from which the
    // rewritten calls take the prefix "zu_bitmap".
    zu_stringarray_setuservalue(s.classtypename.get(), pic, 0);
    // The variable before the arrow becomes the first argument, followed by a comma only if there
    // are others. Nested calls are rewritten too, while quoted text and names that are not
    // registered stay as they are.
    struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"x = pic->draw(1, 2)", "x = zu_bitmap_draw(pic,1, 2)"},
        {"  pic->free()", "  zu_bitmap_free(pic)"},
        {"pic->a(pic->b())", "zu_bitmap_a(pic,zu_bitmap_b(pic))"},
        {"print 'pic->draw()'", "print 'pic->draw()'"},
        {"other->draw(1)", "other->draw(1)"},
        {"pic->size", "zu_bitmap_size"},
    };
    for (const auto &k : cases) {
        tstr line;
        zu_str_copy(line, k.in);
        zu_wex_precompileclasstype(line);
        EXPECT_STREQ(line, k.out) << k.in;
    }
}

TEST_F(WexLexerTest, ScriptBindingsWriteIntoTheCallersBuffer)
{
    tstr symbol = "", element = "";
    // The script gets the address of the local buffer, so the binding writes straight into it.
    // Symbol 2 is "=", because ">=" is split in two.
    zu_twex *c = zu_testcall("lexer", "zu_wex_lexicalgetsymbol",
                             {zu_testpointer(symbol), zu_teststring("string::a >= b"), zu_testint(2)});
    zu_wex_ginstall(c);
    ASSERT_EQ(zu_wex_callengine(c, 0), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_STREQ(symbol, "=");
    c = zu_testcall("elements", "zu_wex_lexicalgetexpression",
                    {zu_testpointer(element), zu_teststring("string::x = f(a, b)"), zu_testint(2)});
    zu_wex_ginstall(c);
    ASSERT_EQ(zu_wex_callengine(c, 0), 0);
    EXPECT_STREQ(element, "f{(a),(b)}");
    // The buffer still holds the element from the previous call, so the empty string at the end
    // shows that a failed lookup clears it. The engine itself returns 0 here; the -1 is the result
    // of the called function.
    c = zu_testcall("past", "zu_wex_lexicalgetexpression",
                    {zu_testpointer(element), zu_teststring("string::x"), zu_testint(1)});
    zu_wex_ginstall(c);
    ASSERT_EQ(zu_wex_callengine(c, 0), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    EXPECT_STREQ(element, "");
}

} // namespace
