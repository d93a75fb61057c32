// Script tools: reading sources line by line and with their imports and
// includes expanded (cycles and runaway nesting stop), loading a script by
// its extension, the include buffer and the build steps, packing and the
// converters.
#include "zu_testwex.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_settings.h"
#include "zu_stringarray.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using lines = std::vector<std::string>;

class WexToolsTest : public ZuWexToolsTest {};

void write(const std::string &name, const std::string &text)
{
    std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary) << text;
}

std::string read(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string expanded(const char *name)
{
    int size = 0;
    void *block = nullptr;
    zu_wextools_readwex(name, &size, &block);
    std::string text(static_cast<const char *>(block) == nullptr ? "" : static_cast<const char *>(block), (size_t)size);
    zu_mem_dealloc(block);
    return text;
}

bool printed(const std::string &line, int nbline = 20)
{
    for (const std::string &l : zu_test_consollines(nbline))
        if (l == line) return true;
    return false;
}

TEST_F(WexToolsTest, ReadLineCutsLongLinesAndDropsCarriageReturns)
{
    write("long.txt", std::string(600, 'a') + "\r\nnext\r\n");
    int size = zu_file_getsize("long.txt");
    int file = -1;
    zu_file_open("long.txt", &file, 1);
    tstr line;
    int position = 0;
    lines got;
    while (zu_wextools_readline(file, size, line, &position) == 0)
        got.emplace_back(line);
    zu_file_close(file);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::string(511, 'a'));
    EXPECT_EQ(got[1], std::string(89, 'a'));
    EXPECT_EQ(got[2], "next");
    EXPECT_EQ(position, size);
}

// The expansion takes its lines as zu_wextools_readline takes them, and
// only a line whose first field is the keyword is a directive.
TEST_F(WexToolsTest, ExpansionTakesLinesAsReadLineAndFindsDirectivesByTheirFirstField)
{
    write("inc.wxh", "rem inc\n");
    const struct {
        std::string source, expanded;
    } cases[] = {
        {"a\r\nb\r", "a\nb\n"},
        {std::string(600, 'a') + "\nz", std::string(511, 'a') + "\n" + std::string(89, 'a') + "\nz\n"},
        {std::string("x\0y\nz\n", 6), "x\nz\n"},
        {"  INCLUDE \"inc.wxh\"\n", "  INCLUDE \"inc.wxh\"\nrem inc\n"},
        {"\"include\" \"inc.wxh\"\n", "\"include\" \"inc.wxh\"\nrem inc\n"},
        {"\tinclude \"inc.wxh\"\nrem include \"inc.wxh\"\nincluded \"inc.wxh\"\n",
         "\tinclude \"inc.wxh\"\nrem include \"inc.wxh\"\nincluded \"inc.wxh\"\n"},
    };
    for (const auto &c : cases) {
        write("lines.wex", c.source);
        EXPECT_EQ(expanded("lines.wex"), c.expanded) << c.source;
    }
}

TEST_F(WexToolsTest, IncludeAndImportInsertTheNamedFiles)
{
    write("x.wxh", "define A,1\ndefine B,2");
    write("modules/ammo", "dim rounds,int\n");
    write("velkoran.base", "rem base\n");
    write("main.wex", "rem top\ninclude \"x.wxh\"\nimport modules.ammo\nimport velkoran.base\nrem end\n");
    EXPECT_EQ(expanded("main.wex"), "rem top\ninclude \"x.wxh\"\ndefine A,1\ndefine B,2\nimport modules.ammo\n"
                                    "dim rounds,int\nimport velkoran.base\nrem base\nrem end\n");
    EXPECT_TRUE(printed("Importing: modules.ammo"));
    EXPECT_TRUE(printed("Including:\"x.wxh\"..."));
    // A file named beside the including one is found there too.
    write("game/main.wex", "include \"part.wex\"\n");
    write("game/part.wex", "rem part\n");
    EXPECT_EQ(expanded("game/main.wex"), "include \"part.wex\"\nrem part\n");
}

TEST_F(WexToolsTest, MissingFilesWarnAndTheExpansionGoesOn)
{
    write("main.wex", "include \"gone.wex\"\nimport gone.module\nrem after\n");
    EXPECT_EQ(expanded("main.wex"), "include \"gone.wex\"\nimport gone.module\nrem after\n");
    EXPECT_TRUE(printed("Warning, include file not found!"));
    EXPECT_TRUE(printed("Warning, import module not found!"));
    EXPECT_EQ(zu_wextools_getnberrorfound(), 0);
    EXPECT_EQ(expanded("nothing.wex"), "");
}

TEST_F(WexToolsTest, IncludeCyclesAndRunawayNestingStop)
{
    write("a.wex", "rem a\ninclude \"b.wex\"\n");
    write("b.wex", "rem b\ninclude \"a.wex\"\n");
    zu_wextools_setflag(0);
    EXPECT_EQ(expanded("a.wex"), "rem a\ninclude \"b.wex\"\nrem b\ninclude \"a.wex\"\n");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 1);
    EXPECT_TRUE(printed("Error: 'include' of \"a.wex\" would read it again or nest too deep."));
    int color = 0;
    tstr text;
    zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &color);
    EXPECT_EQ(color, 0xF800);

    write("self.wex", "include self.wex\n");
    zu_wextools_setflag(0);
    expanded("self.wex");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 1);

    // A chain of distinct files deeper than the bound.
    for (int i = 0; i < ZU_WEXTOOLS_MAXDEPTH + 4; i++)
        write("n" + std::to_string(i) + ".wex", "include \"n" + std::to_string(i + 1) + ".wex\"\n");
    zu_wextools_setflag(0);
    std::string chain = expanded("n0.wex");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 1);
    EXPECT_EQ(std::count(chain.begin(), chain.end(), '\n'), ZU_WEXTOOLS_MAXDEPTH);
}

TEST_F(WexToolsTest, LoadWexCompilesWithIncludesAndBindsTheClass)
{
    write("lib.wex", "declarefunction int,twice,int,v\n");
    write("main.WEX", "include \"lib.wex\"\ndim n,int\nzu_wextools_print \"string::from the script\"\n"
                      "n = twice(21)\nend n\nfunction twice,v\ndim r,int\nr = v * 2\nreturn r\nendfunction\n");
    zu_twex *c = zu_wextools_loadwex("main.WEX");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    EXPECT_TRUE(printed("from the script"));
    zu_wex_freelink(c);

    // A compile error gives null; a compiled class file loads and binds.
    write("bad.wex", "for x\n");
    EXPECT_EQ(zu_wextools_loadwex("bad.wex"), nullptr);
    EXPECT_EQ(zu_wextools_loadwex("missing.wex"), nullptr);
}

// Once the binding names are known, a class is bound only when one of its
// operands names one: however its case is written, a call is found.
TEST_F(WexToolsTest, ClassesCallingAnOperationAreBoundWhateverTheCase)
{
    write("first.wex", "dim n,int\nend n\n");
    zu_twex *first = zu_wextools_loadwex("first.wex");
    ASSERT_NE(first, nullptr);
    zu_wex_freelink(first);
    for (const char *call : {"zu_wextools_print", "ZU_WEXTOOLS_PRINT", "Zu_WexTools_Print"}) {
        std::string said = std::string("said by ") + call;
        write("call.wex", std::string(call) + " \"string::" + said + "\"\nend 0\n");
        zu_twex *c = zu_wextools_loadwex("call.wex");
        ASSERT_NE(c, nullptr) << call;
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0) << call;
        EXPECT_TRUE(printed(said)) << call;
        zu_wex_freelink(c);
    }
}

// An engine operation written prefix::operation inside an expression is
// typed as the operation it names: its int result is taken from register 0.
TEST_F(WexToolsTest, PrefixedEngineCallInsideAnExpressionGivesItsResult)
{
    write("prefixed.wex", "dim n,int\n"
                          "n = zu_wex::getlabeladress(this, \"string::there\") + 1\n"
                          "n = n * 10 + zu_wex::getlabeladress(this, \"string::there\")\n"
                          "label there\n"
                          "end n\n");
    zu_twex *c = zu_wextools_loadwex("prefixed.wex");
    ASSERT_NE(c, nullptr);
    int there = zu_wex_getlabeladress(c, "there");
    ASSERT_GT(there, 0);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), (there + 1) * 10 + there);
    zu_wex_freelink(c);
}

TEST_F(WexToolsTest, BuildStepsCompileSaveAndPack)
{
    write("prog.wex", "dim n,int\nmov n,7\nend n\n");
    zu_wextools_setflag(1); // without the standard header
    zu_wextools_compilewex("empty.wxx");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 1);
    EXPECT_TRUE(printed("Warning: Nothing to compile."));
    zu_wextools_setflag(1);
    zu_wextools_includewex("prog.wex");
    EXPECT_GT(ptr_twextools.includesize, 0);
    zu_wextools_compilewex("prog.wxx");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 0);
    EXPECT_EQ(ptr_twextools.includesize, 0);
    EXPECT_TRUE(printed("Saving executable:\"prog.wxx\"..."));

    // Two classes in one file load as one link group.
    zu_wextools_linkwxx("both.wxx", "prog.wxx");
    zu_wextools_linkwxx("both.wxx", "prog.wxx");
    zu_wextools_linkwxx("both.wxx", "none.wxx");
    EXPECT_TRUE(printed("Warning, file not found!"));
    zu_twex *both = zu_wex_load("both.wxx");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(zu_wex_getnblink(both), 2);
    zu_wex_freelink(both);

    // Packed with the loader's key, the class loads from the "wxc" file.
    EXPECT_EQ(zu_wextools_packwxc("prog.wxc", "prog.wxx", ZU_WEX_LOADERKEY, 1), 0);
    zu_twex *c = zu_wextools_loadwex("prog.wxc");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 7);
    zu_wex_freelink(c);
    EXPECT_EQ(zu_wextools_packwxz("prog.wxz", "prog.wxx"), 0);
    zu_twex *packed = zu_wextools_loadwex("prog.wxz");
    EXPECT_NE(packed, nullptr);
    zu_wex_freelink(packed);

    int before = zu_winbox_getconsolnbline();
    EXPECT_EQ(zu_wextools_packwxz("x.wxz", "none.wxx"), -1);
    EXPECT_EQ(zu_winbox_getconsolnbline(), before);
    // A target that cannot be written fails, and nothing is left behind.
    EXPECT_EQ(zu_wextools_packwxc("no/such/folder/prog.wxc", "prog.wxx", ZU_WEX_LOADERKEY, 1), -1);
    EXPECT_EQ(zu_wextools_packwxz("no/such/folder/prog.wxz", "prog.wxx"), -1);

    // Every class of a loaded file is bound, the second as well as the first.
    write("call.wex", "zu_wextools_printint \"string::bound\", 2\nend 0\n");
    zu_wextools_setflag(0);
    zu_wextools_includewex("call.wex");
    zu_wextools_compilewex("call.wxx");
    zu_wextools_linkwxx("pair.wxx", "call.wxx");
    zu_wextools_linkwxx("pair.wxx", "call.wxx");
    zu_twex *pair = zu_wextools_loadwex("pair.wxx");
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(zu_wex_getnblink(pair), 2);
    EXPECT_EQ(zu_wex_execute(zu_wex_getlink(pair, 1), 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_test_consollines(1)[0], "bound:2");
    zu_wex_freelink(pair);

    // The memory a class file takes, its classes freed again.
    int nbclass = ptr_twexcontainer.nbclass;
    zu_wextools_printwxxmemory("both.wxx");
    EXPECT_EQ(ptr_twexcontainer.nbclass, nbclass);
    lines last = zu_test_consollines(1);
    EXPECT_EQ(last[0].rfind("Wxx total memory size:", 0), 0u) << last[0];
    EXPECT_GT(atoi(last[0].c_str() + 22), 0);

    zu_wextools_killfile("prog.wxz");
    EXPECT_EQ(zu_file_getsize("prog.wxz"), 0);
    EXPECT_TRUE(printed("Deleting file:\"prog.wxz\"..."));
}

// A compile error names the file its line came from and the line there:
// an included file's own line, not the joined text's; a block left open is
// reported at the line that opened it. Built from the include buffer and
// through the loader alike.
// A memory file target grows in place class by class, linked from files or
// from bytes at hand; it ends with the same bytes as a disk file linked
// from the same classes, a missing or empty class adding nothing.
TEST_F(WexToolsTest, LinkingIntoAMemoryFileMatchesTheDiskFile)
{
    write("one.wex", "dim n,int\nmov n,1\nend n\n");
    write("two.wex", "dim n,int\nmov n,2\nend n\n");
    for (const char *name : {"one", "two"}) {
        zu_wextools_setflag(1);
        zu_wextools_includewex((std::string(name) + ".wex").c_str());
        zu_wextools_compilewex((std::string(name) + ".wxx").c_str());
        ASSERT_EQ(zu_wextools_getnberrorfound(), 0) << name;
    }
    zu_filememory_directinstall("two.wxx", nullptr, 0); // an empty memory file hides the disk one
    zu_filememory_directcreate("linked.wxx");
    zu_filememory_directcreate("bytes.wxx");
    int files = ptr_tfileglobal.nbfilememory;
    for (const char *source : {"one.wxx", "none.wxx", "two.wxx", "one.wxx"}) {
        zu_wextools_linkwxx("linked.wxx", source);
        zu_wextools_linkwxx("disk.wxx", source);
        // The same bytes handed over: the line names the source all the same.
        int size = 0;
        uint8_t *bytes = zu_file_readwhole(source, &size);
        zu_wextools_linkwxxbytes("bytes.wxx", source, bytes, size);
        zu_mem_dealloc(bytes);
        EXPECT_EQ(zu_test_consollines(1)[0], bytes != nullptr ? "Linking:\"bytes.wxx\" with \"" + std::string(source) + "\"..."
                                                                : "Warning, file not found!");
    }
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, files);
    int disksize = 0;
    uint8_t *disk = zu_file_readwhole("disk.wxx", &disksize);
    ASSERT_GT(disksize, 0);
    for (const char *name : {"linked.wxx", "bytes.wxx"}) {
        int memorysize = 0;
        uint8_t *memory = zu_file_readwhole(name, &memorysize);
        EXPECT_EQ(std::string((char *)memory, memorysize), std::string((char *)disk, disksize)) << name;
        zu_mem_dealloc(memory);
    }
    zu_mem_dealloc(disk);
    zu_twex *linked = zu_wex_load("linked.wxx");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(zu_wex_getnblink(linked), 2);
    zu_wex_freelink(linked);
    zu_filememory_uninstall("linked.wxx");
    zu_filememory_uninstall("bytes.wxx");
    zu_filememory_uninstall("two.wxx");
}

// The standard header is unpacked once and loaded from then on as it was:
// a header precompiled over it comes out the same the first time and after.
TEST_F(WexToolsTest, StandardHeaderLoadsTheSameEveryTime)
{
    write("decl.wex", "define SPEED,12\n");
    std::string made[3];
    for (std::string &bytes : made) {
        zu_wextools_setflag(0);
        zu_wextools_includewex("decl.wex");
        zu_wextools_precompilewph("decl.wph");
        ASSERT_EQ(zu_wextools_getnberrorfound(), 0);
        zu_wex_freeall();
        std::ifstream in("decl.wph", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_GT(made[0].size(), 100u) << "the standard declarations are in";
    EXPECT_EQ(made[1], made[0]);
    EXPECT_EQ(made[2], made[0]);
}

TEST_F(WexToolsTest, CompileErrorsNameTheFileAndItsOwnLine)
{
    struct tcase {
        const char *what;
        std::string main;
        const char *part;
        lines report;
    };
    const tcase cases[] = {
        {"error in the main file",
         "dim n,int\nmov n,1\nbogus n\n",
         "",
         {"Error: Syntax error", "Line:3 (main.wex:3)", "bogus n"}},
        {"error inside an included file",
         "rem a\nrem b\ninclude \"part.wxh\"\nrem c\n",
         "rem one\nrem two\nbogus x\n",
         {"Error: Syntax error", "Line:3 (part.wxh:3)", "bogus x"}},
        {"error after an include",
         "rem a\ninclude \"part.wxh\"\nbogus y\n",
         "rem one\nrem two\n",
         {"Error: Syntax error", "Line:3 (main.wex:3)", "bogus y"}},
        {"unclosed if at its opening line",
         "dim n,int\nif n, ==, 1\nmov n,2\nrem last\n",
         "",
         {"Error: 'if_then' used without 'endif'", "Line:2 (main.wex:2)", "if n, ==, 1"}},
        {"unclosed while inside an included file",
         "dim n,int\ninclude \"part.wxh\"\nrem c\n",
         "rem p\nwhile n, <, 3\nmov n,4\n",
         {"Error: 'while' used without 'wend'", "Line:2 (part.wxh:2)", "while n, <, 3"}},
        {"closed blocks before the open one",
         "dim n,int\nif n, ==, 1\nendif\nfor n, 0, ==, 3, 1\nif n, ==, 2\nnext\n",
         "",
         {"Error: 'for' used without 'next'", "Line:4 (main.wex:4)", "for n, 0, ==, 3, 1"}},
        {"jump to no label, found when finishing",
         "dim n,int\ngoto nowhere\n",
         "",
         {"Error: 'goto', label does not exist", "Line:2 (main.wex:2)", "goto nowhere"}},
        // A line longer than a text line is read in two pieces: one line
        // of the file still.
        // resetlinecounter 100 numbers the next line 101: "Line:" keeps
        // that numbering, the file's own line follows.
        {"error after resetlinecounter",
         "rem a\nresetlinecounter 100\nrem b\nrem c\nbogus r\n",
         "",
         {"Error: Syntax error", "Line:103 (main.wex:5)", "bogus r"}},
        {"line past a long line",
         "rem " + std::string(507, 'x') + "rem tail\nbogus z\n",
         "",
         {"Error: Syntax error", "Line:2 (main.wex:2)", "bogus z"}},
        {"lines ended by carriage returns",
         "rem a\r\ninclude \"part.wxh\"\r\nbogus e\r\n",
         "rem one\r\n",
         {"Error: Syntax error", "Line:3 (main.wex:3)", "bogus e"}},
    };
    for (const tcase &c : cases) {
        write("main.wex", c.main);
        write("part.wxh", c.part);
        zu_wextools_setflag(1); // without the standard header
        zu_wextools_includewex("main.wex");
        zu_wextools_compilewex("main.wxx");
        EXPECT_EQ(zu_wextools_getnberrorfound(), 1) << c.what;
        EXPECT_EQ(zu_test_consollines(3), c.report) << c.what;
    }
    // Through the loader, with the standard header.
    write("main.wex", "rem a\ninclude \"part.wxh\"\nrem b\n");
    write("part.wxh", "rem one\nbogus w\n");
    EXPECT_EQ(zu_wextools_loadwex("main.wex"), nullptr);
    EXPECT_EQ(zu_test_consollines(3), (lines{"Error: Syntax error", "Line:2 (part.wxh:2)", "bogus w"}));
}

TEST_F(WexToolsTest, PrecompiledHeaderFromTheIncludeBuffer)
{
    write("decl.wex", "define SPEED,12\ndeclareexternfunction int,zu_x_f,int,a\n");
    zu_wextools_setflag(1);
    zu_wextools_precompilewph("decl.wph");
    EXPECT_TRUE(printed("Warning: Nothing to precompile."));
    zu_wextools_setflag(1);
    zu_wextools_includewex("decl.wex");
    zu_wextools_precompilewph("decl.wph");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 0);
    zu_wex_freeall();
    zu_wextools_includewph("decl.wph");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 0);
    EXPECT_GE(zu_stringarray_getstringindex(ptr_twexcontainer.compiler.definename.get(), "SPEED"), 0);
    EXPECT_EQ(ptr_twexcontainer.compiler.nbfunction, 1);
    zu_wex_finishprecompilation();

    write("notaheader.wph", "plain text");
    zu_wextools_includewph("notaheader.wph");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 1);
    EXPECT_TRUE(printed("Error when loading precompiled header:\"notaheader.wph\""));
    zu_wextools_includewph("missing.wph");
    EXPECT_EQ(zu_wextools_getnberrorfound(), 1);
}

TEST_F(WexToolsTest, BinaryFilesBecomeSourceText)
{
    write("three.bin", std::string("\x01\x02\xff", 3));
    zu_wextools_convertbintoc("three.bin", "three.c", "tiny");
    EXPECT_EQ(read("three.c"), "zu_uint8 tiny[]=\n{\n  0x01,0x02,0xff\n};\n");
    zu_wextools_convertbintowex("three.bin", "three.wex", "tiny");
    EXPECT_EQ(read("three.wex"), "labeldatabyte tiny\ndatabyte 0x01,0x02,0xff\n");

    std::string bytes65;
    for (int i = 0; i < 65; i++)
        bytes65.push_back((char)i);
    write("b65.bin", bytes65);
    zu_wextools_convertbintoc("b65.bin", "b65.c", "data");
    std::string expected = "zu_uint8 data[]=\n{\n  ";
    for (int i = 0; i < 64; i++) {
        char b[8];
        snprintf(b, sizeof b, "0x%02x,", i);
        expected += b;
    }
    expected += "\n  0x40\n};\n";
    EXPECT_EQ(read("b65.c"), expected);
    zu_wextools_convertbintowex("b65.bin", "b65.wex", "data");
    std::string wex = read("b65.wex");
    EXPECT_EQ(std::count(wex.begin(), wex.end(), '\n'), 4); // label and 32 + 32 + 1 bytes

    zu_wextools_convertbintoc("missing.bin", "empty.c", "none");
    EXPECT_EQ(read("empty.c"), "zu_uint8 none[]=\n{\n};\n");
    zu_wextools_convertbintowex("missing.bin", "empty.wex", "none");
    EXPECT_EQ(read("empty.wex"), "labeldatabyte none\n");
    EXPECT_TRUE(printed("Converting:\"missing.bin\" to \"empty.wex\" named \"none\"..."));
}

} // namespace
