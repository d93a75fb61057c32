// The compiler's output pinned byte for byte: the demo's sources, the units
// of a generated project compiled as the project build compiles them,
// generated general code with and without the standard header, and the
// Wex programs the tests and benchmarks hold. Each hash is FNV-1a over the
// saved classes of the compilation's link group; a faster compiler must
// keep every one.
#include "zu_test.h"
#include "zu_testhash.h"
#include "zu_testwex.h"
#include "zu_testwexgen.h"

#include "zu_filememory.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string>;

// The fixture shared by the tests below, with no member of its own: what they need is brought up
// by the SetUp of its bases and taken down by their TearDown, which the framework calls around
// each test. The reinstall test further down also calls the two by hand to change the engine in
// mid test, so the pair has to work more than once within one test.
class WexBytesTest : public ZuWithWexTools<ZuDriverTest> {};

// Turns a list of source lines into one text and ends each line with a newline, the last one too:
// {"class one", "end 0"} gives "class one\nend 0\n". An empty list gives an empty text. Entry n of
// a list, counted from one, is therefore the line the messages call "Line:n", so an entry put into
// a faulty source moves the line numbers expected below it.
std::string joined(const lines &l)
{
    std::string s;
    for (const std::string &x : l)
        s += x + "\n";
    return s;
}

// Compiled without the standard header, as the compiler's own tests do.
uint64_t bare(const std::string &text)
{
    // The length is passed beside the pointer, so the text needs no terminating zero. The buffer
    // becomes a text editor object, which the precompilation reads as its source. The finishing
    // call returns the class, or null when the source has an error. The tests count on
    // zu_testlinkhash giving 0 for that null, which is how a failed compilation reaches them.
    zu_wex_precompile(zu_winbox_texteditorcreatefrombuffer(text.data(), (int)text.size()));
    return zu_testlinkhash(zu_wex_finishprecompilation());
}

// Compiled through the script tools with the standard header.
uint64_t withheader(const std::string &text)
{
    // The last argument, 1, asks for the standard header under the text; the kept-header test
    // passes 0 to go without it. As in bare, a source that does not compile is expected back as
    // hash 0, so the two helpers can be swapped for one another in the tables.
    return zu_testlinkhash(zu_wextools_compiletext(text.data(), (int)text.size(), 1));
}

// One expected result: the name is used only in failure messages, and in the demo test also as the
// path of the source. A hash of 0 stands for a source that must not compile, which only the test
// on the header's names uses, since expectpins refuses 0.
struct tpin {
    const char *name;
    uint64_t hash;
};

// Compares by position, so a caller has to fill got in the same order as the rows of want. The
// function returns void because ASSERT_EQ needs that, and a failed ASSERT_EQ leaves only this
// function: the calling test goes on after it.
void expectpins(const std::vector<tpin> &want, const std::vector<uint64_t> &got)
{
    // Checked before the loop, since the loop indexes got with the size of want and would read
    // past its end if a caller had pushed fewer hashes.
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) {
        // Zero is tested apart from the pin so that a source that fails to compile is named as
        // such and not just shown as a wrong hash. Both checks are EXPECT, so a failing row does
        // not hide the rows after it.
        EXPECT_NE(got[i], 0u) << want[i].name << " did not compile";
        // On a mismatch the hash found is written in hexadecimal, the notation of the tables, so
        // the two can be compared digit by digit.
        EXPECT_EQ(got[i], want[i].hash) << want[i].name << ": 0x" << std::hex << got[i];
    }
}

} // namespace

TEST_F(WexBytesTest, DemoSourcesCompileToPinnedBytes)
{
    // The sources are read from the source tree whose directory the build passes in as a macro, so
    // the test does not depend on the directory it is started from. The pins follow the content of
    // these four sources: editing a demo source changes its pin even if the compiler is untouched.
    const std::string dir = std::string(ZU_TEST_SOURCE_DIR) + "/";
    const std::vector<tpin> want = {
        {"game/init.wex", 0x19a3745b83730b5bull},
        {"game/base.wex", 0x6eb4835711f1de0dull},
        {"game/walker.wex", 0x8bc26c01e567de16ull},
        {"game/desktop/init.wex", 0xd65da3a727e92823ull},
    };
    // Filled in the order of want, which keeps row and hash together for expectpins.
    std::vector<uint64_t> got;
    for (const tpin &p : want)
        got.push_back(zu_testlinkhash(zu_wextools_compile((dir + p.name).c_str())));
    expectpins(want, got);
}

// The build's compile step on each unit: the unit's text and the shared
// header unit as memory files, the standard header loaded for every unit.
TEST_F(WexBytesTest, ProjectUnitsCompileToPinnedBytes)
{
    // The pin at the end covers exactly this number of units and this length. Changing either one
    // gives other bytes, and the pin then says nothing about the compiler.
    const int units = 12, length = 300;
    // The size is counted without the terminating zero: "define SHARED,3" has 15 characters and
    // the newline makes 16. It has to follow the text if the text is changed. The file is
    // installed before the units are compiled, because a unit may include it.
    zu_filememory_directinstall("basic/shared.wxh", "define SHARED,3\n", 16);
    // Keeps the text of each unit alive until the units are uninstalled. The vector may move its
    // strings when it grows, but strings this long hold their characters on the heap and keep that
    // block when moved, so the pointers already passed to the memory files stay valid.
    std::vector<std::string> texts;
    for (int u = 0; u < units; u++) {
        texts.push_back(joined(zu_testwexunit(u, length)));
        zu_filememory_directinstall(zu_testwexunitname(u).c_str(), texts.back().data(), (int)texts.back().size());
    }
    // With flag 0 the compile step lays the standard header under a unit by itself. The project
    // header cases of the next test set the flag to 1 and load the headers explicitly.
    zu_wextools_setflag(0);
    // One running hash for the twelve units: the result for a unit is the start value for the
    // next, so the order of the units counts as well as their bytes. A mismatch at the end tells
    // that some unit changed, not which one.
    uint64_t h = zu_testhash::start;
    for (int u = 0; u < units; u++) {
        // The order of the three calls matters: the unit is taken in as source, then the result is
        // created as an empty memory file, then the compile step writes the class into it. Without
        // the creation there would be no memory file of that name to write to.
        zu_wextools_includewex(zu_testwexunitname(u).c_str());
        zu_filememory_directcreate("unit.wxx");
        zu_wextools_compilewex("unit.wxx");
        // Set by zu_file_readwhole to the number of bytes read. It starts at 0, so the size check
        // below also fails if the call leaves it alone.
        int size = 0;
        uint8_t *bytes = zu_file_readwhole("unit.wxx", &size);
        // Both checks stop the test, because a null or empty result would leave nothing to hash
        // and the running hash would be wrong from this unit on. The unit number is added to the
        // message, as the final hash cannot name the unit.
        ASSERT_NE(bytes, nullptr) << u;
        ASSERT_GT(size, 0) << u;
        h = zu_testhash::fnv(h, bytes, (size_t)size);
        // The buffer returned by zu_file_readwhole belongs to the caller and is given back once
        // its bytes are in the hash.
        zu_mem_dealloc(bytes);
        // Removed after each unit, as the next round creates the same name again and must hash its
        // own bytes only.
        zu_filememory_uninstall("unit.wxx");
    }
    // The hash covers bytes and not messages, so the count of errors is checked on its own. It is
    // read once, after the last unit.
    EXPECT_EQ(zu_wextools_getnberrorfound(), 0);
    for (int u = 0; u < units; u++)
        zu_filememory_uninstall(zu_testwexunitname(u).c_str());
    // The units and the shared header are taken out again so that no later test meets them by
    // name. This comes before the last check, which is an EXPECT and has no need of the files.
    zu_filememory_uninstall("basic/shared.wxh");
    // The pin of the whole run of twelve units. On failure the new hash is printed in hexadecimal,
    // but without a leading 0x.
    EXPECT_EQ(h, 0xf72e4e456a9df59bull) << std::hex << h;
}

// The build's compile step in the ways the pin above does not take: in
// debug mode 0 (no kept source in the class), and with a project header
// precompiled once and loaded before every unit, as a project with header
// units compiles. Forty units, so that four of them include the shared
// header unit. Each file is hashed whole, as the build keeps it.
TEST_F(WexBytesTest, ProjectUnitsCompileToPinnedBytesInEveryBuildMode)
{
    // One way of building the project. With header set, project.wxh is precompiled once for the
    // case and loaded before each unit; without it, the units have the standard header alone.
    struct tcase {
        const char *name;
        int debugmode;
        bool header;
        uint64_t hash;
    };
    // The two cases in debug mode 0 share one hash: the project header holds only the defines STEP
    // and LIMIT, and loading it must leave no trace in the classes. The case in debug mode 1 has a
    // hash of its own. It cannot be compared with the pin of the test above, which covers twelve
    // units and not forty.
    const std::vector<tcase> cases = {
        {"debug 0", 0, false, 0xd0262ba38c6aa71eull},
        {"debug 1, project header", 1, true, 0x8aa9b607c19c9f75ull},
        {"debug 0, project header", 0, true, 0xd0262ba38c6aa71eull},
    };
    // Both numbers are part of what is pinned, as in the test above: other values give other
    // hashes for the three cases.
    const int units = 40, length = 300;
    // The precompiled header is made of a header unit of its own: the
    // shared unit is included by units as it stands.
    const std::string shared = "define SHARED,3\n", header = "define STEP,7\ndefine LIMIT,1000\n";
    // The sizes come from the strings here, so the texts can change without a count to keep in
    // step. The strings live to the end of the test, longer than the memory files made from them.
    zu_filememory_directinstall("basic/shared.wxh", shared.data(), (int)shared.size());
    zu_filememory_directinstall("basic/project.wxh", header.data(), (int)header.size());
    // Holds the texts for the three cases. The units are generated and installed once, so the
    // cases compile the same sources and differ only in how they are built.
    std::vector<std::string> texts;
    for (int u = 0; u < units; u++) {
        texts.push_back(joined(zu_testwexunit(u, length)));
        zu_filememory_directinstall(zu_testwexunitname(u).c_str(), texts.back().data(), (int)texts.back().size());
    }
    // The debug mode belongs to the engine and not to this test. It is read here and put back
    // after the last case.
    int mode = zu_sys_getdebugmode();
    for (const tcase &k : cases) {
        zu_sys_setdebugmode(k.debugmode);
        // Set at the start of each case, because a case with a header leaves the flag at 1. With
        // 0, the case without a header gets the standard header from the compile step, and the
        // project header is precompiled on top of the standard one.
        zu_wextools_setflag(0);
        if (k.header) {
            zu_wextools_includewex("basic/project.wxh");
            // As with the units, the result has to exist as a memory file before the
            // precompilation writes it.
            zu_filememory_directcreate("project.wph");
            zu_wextools_precompilewph("project.wph");
            // A header that failed to precompile is caught here by its name. Otherwise it would
            // show up only later, as a wrong hash over forty units.
            ASSERT_GT(zu_file_getsize("project.wph"), 0) << k.name;
            // From here on the compile step must not load the standard header itself: the loop
            // does it, so that the project header can be laid between it and the unit.
            zu_wextools_setflag(1);
        }
        uint64_t h = zu_testhash::start;
        for (int u = 0; u < units; u++) {
            // Loaded afresh for each unit, because a finished compilation does not hand its names
            // on to the next one. The order is standard header, project header, unit: the project
            // header was precompiled over the standard one and expects its names below it.
            if (k.header) {
                zu_wextools_loadstandardprecompiledheader();
                zu_wextools_includewph("project.wph");
            }
            zu_wextools_includewex(zu_testwexunitname(u).c_str());
            // The steps from here to the uninstall are those of the test above: create the result,
            // compile into it, read it whole, hash it, release the buffer and remove the file so
            // that the next unit starts with a fresh one.
            zu_filememory_directcreate("unit.wxx");
            zu_wextools_compilewex("unit.wxx");
            int size = 0;
            uint8_t *bytes = zu_file_readwhole("unit.wxx", &size);
            // Stops the test before a null buffer reaches the hash, and names case and unit, which
            // the hash of the whole case cannot do.
            ASSERT_NE(bytes, nullptr) << k.name << ", unit " << u;
            h = zu_testhash::fnv(h, bytes, (size_t)size);
            zu_mem_dealloc(bytes);
            zu_filememory_uninstall("unit.wxx");
        }
        // Checked per case, so a failure tells which way of building reported an error.
        EXPECT_EQ(zu_wextools_getnberrorfound(), 0) << k.name;
        EXPECT_EQ(h, k.hash) << k.name << ": 0x" << std::hex << h;
        // Done for each case, also for the one without a header, which has created no file of that
        // name. Removing it lets the next case create project.wph again in its own debug mode.
        zu_filememory_uninstall("project.wph");
    }
    // Gives later code the debug mode found at the start. The memory files are removed afterwards,
    // once no case needs them any more.
    zu_sys_setdebugmode(mode);
    for (int u = 0; u < units; u++)
        zu_filememory_uninstall(zu_testwexunitname(u).c_str());
    zu_filememory_uninstall("basic/shared.wxh");
    zu_filememory_uninstall("basic/project.wxh");
}

// What faulty sources print, warnings and errors with their line numbers,
// and whether they still compile: a faster compiler must say the same.
TEST_F(WexBytesTest, FaultySourcesPrintPinnedMessages)
{
    // The expected outcome of one faulty source. Whether it compiles is kept apart from its
    // messages, because a warning prints but still leaves a class, while an error leaves none.
    struct twant {
        const char *name;
        bool compiles;
        lines messages;
    };
    const std::vector<twant> want = {
        {"unused local", true, {"Warning: 'endfunction', local variable not used: t.", "Line:6", "endfunction"}},
        {"unused parameter", true, {}},
        {"use in one function only",
         false,
         {"Warning: 'endfunction', local variable not used: t.", "Line:15", "endfunction",
          "Error: 'function', function not declared.", "Line:16", "function f2"}},
        {"local named like a define", true, {}},
        {"local used only in a call",
         true,
         {"Warning: 'endfunction', local variable not used: s.", "Line:12", "endfunction"}},
        {"string and float locals",
         true,
         {"Warning: 'endfunction', local variable not used: s.", "Line:8", "endfunction",
          "Warning: 'endfunction', local variable not used: z.", "Line:8", "endfunction"}},
        {"undeclared operand",
         false,
         {"Error: Using invalid type", "Line:5", "y", "Error: Lexical expression error found", "Line:5", "t = y + 1",
          "Error: 'function' used without 'endfunction'", "Line:3", "function f,x"}},
        {"missing label", false, {"Error: 'goto', label does not exist", "Line:3", "goto nowhere"}},
        {"missing label in a test", false, {"Error: 'ifequ', label does not exist", "Line:6", "ifequ nowhere"}},
        {"function not declared", false, {"Error: 'function', function not declared.", "Line:2", "function nothing"}},
        {"unclosed function", false, {"Error: 'function' used without 'endfunction'", "Line:3", "function f,x"}},
        {"bad for",
         false,
         {"Error: 'for', invalid argument", "Line:3", "for(i, 0, <)", "Error: Lexical expression error found", "Line:3",
          "for(i, 0, <)"}},
        {"local twice", true, {}},
        {"classname and locals", true, {}},
        {"bad expression", false, {"Error: Lexical expression error found", "Line:4", "x = y - -3"}},
        {"label in two functions",
         false,
         {"Error: 'label', label_name error", "Line:10", "label again", "Error: 'function' used without 'endfunction'",
          "Line:9", "function g,x"}},
    };
    const std::vector<zu_testwexfaulty> sources = zu_testwexfaultysources();
    // The sources are listed elsewhere and paired with want by position, so a different count ends
    // the test before want is indexed past its end.
    ASSERT_EQ(sources.size(), want.size());
    for (size_t k = 0; k < sources.size(); k++) {
        // The console still holds what earlier compilations printed. The mark line divides that
        // from what the next compilation prints, and zu_testconsolsincemark returns the lines
        // after it.
        zu_winbox_printconsol("-- mark --");
        std::string text = joined(sources[k].source);
        zu_wex_precompile(zu_winbox_texteditorcreatefrombuffer(text.data(), (int)text.size()));
        // Null when the source has an error. Otherwise the class is owned here and is freed at the
        // end of the round.
        zu_twex *c = zu_wex_finishprecompilation();
        // Read directly after the compilation and before anything else can print, so the list
        // holds this source's messages and no others.
        lines got = zu_testconsolsincemark();
        // Guards the pairing by position: a source inserted or moved on one side shows as a wrong
        // name, not only as puzzling messages. One side is made a std::string, so the names are
        // compared by their characters and not by pointer.
        EXPECT_EQ(sources[k].name, std::string(want[k].name));
        EXPECT_EQ(c != nullptr, want[k].compiles) << want[k].name;
        EXPECT_EQ(got, want[k].messages) << want[k].name;
        // Only a source that compiled has a link group to free.
        if (c != nullptr) zu_wex_freelink(c);
    }
}

// General code at a few sizes, with and without the standard header, in
// both debug modes (the tools' mode keeps the source in the class).
TEST_F(WexBytesTest, GeneralCodeCompilesToPinnedBytes)
{
    // Each size has the same hash with and without the header: the standard header may add names
    // to look up, but nothing to the class. Debug mode 0 gives another hash, because the source is
    // not kept in the class. The rows stand in the order in which the hashes are pushed below.
    const std::vector<tpin> want = {
        {"1000 lines", 0x4e86a3770cc7feaull},           {"1000 lines, header", 0x4e86a3770cc7feaull},
        {"1000 lines, debug 0", 0xdfd23c9017b227a0ull}, {"1000 lines, header, debug 0", 0xdfd23c9017b227a0ull},
        {"6000 lines", 0xd089aff01ba16805ull},          {"6000 lines, header", 0xd089aff01ba16805ull},
    };
    std::vector<uint64_t> got;
    // The general text is generated anew for each call, so the pins also rest on the generator
    // giving the same text for the same size each time.
    got.push_back(bare(zu_testwexgeneral(1000)));
    got.push_back(withheader(zu_testwexgeneral(1000)));
    // Only the middle two compilations run in debug mode 0. The mode found at the start is
    // restored right after them, because the rows for 6000 lines are pinned in that mode.
    int mode = zu_sys_getdebugmode();
    zu_sys_setdebugmode(0);
    got.push_back(bare(zu_testwexgeneral(1000)));
    got.push_back(withheader(zu_testwexgeneral(1000)));
    zu_sys_setdebugmode(mode);
    got.push_back(bare(zu_testwexgeneral(6000)));
    got.push_back(withheader(zu_testwexgeneral(6000)));
    expectpins(want, got);
}

// A source compiles to the same bytes whatever was compiled before it:
// longer or shorter, with many operands a line or none, with or without
// the standard header. What one compilation leaves behind (the room its
// arrays took, kept answers) must not reach the next one's output.
TEST_F(WexBytesTest, BytesDoNotDependOnTheCompilationBefore)
{
    // Lines that emit nothing, and a few that do.
    auto sparseof = [](const char *name, int lines) {
        std::string s = std::string("class ") + name + "\ndim k,int\n";
        for (int i = 0; i < lines; i++)
            s += i % 100 == 0 ? "k = k + " + std::to_string(i) + "\n" : "rem line " + std::to_string(i) + "\n";
        return s + "end k\n";
    };
    // The two sources compiled after each predecessor. They are opposites in the number of
    // operands, so that room or answers left over from either kind of source would show in one of
    // them.
    const std::string sparse = sparseof("sparse", 3000);
    const std::string dense = zu_testwexgeneral(1000);
    const uint64_t densepin = 0x4e86a3770cc7feaull; // "1000 lines" of the pins above
    // Not a constant: this is the hash of the first compilation in this test, and the later ones
    // are compared with it. It shows whether the bytes stay the same within the run, while
    // densepin also holds them to a fixed value.
    const uint64_t sparsepin = bare(sparse);
    // If the sparse source did not compile, its hash would be 0 here and again later, and the
    // comparisons below would pass without having compared any bytes.
    ASSERT_NE(sparsepin, 0u);
    // A source to compile first, and whether it goes through the tools with the standard header or
    // through the compiler alone.
    struct tcase {
        const char *name;
        std::string before;
        bool beforeheader;
    };
    // Each one differs in size from the sources it comes before: 6000 remark lines against 3000,
    // general code of 6000 and 4000 lines against 1000, and then sources much shorter than both.
    // The longer ones leave more room behind than the next compilation needs, the shorter ones
    // less.
    const std::vector<tcase> befores = {
        {"a longer sparse source", sparseof("longsparse", 6000), false},
        {"a longer dense source", zu_testwexgeneral(6000), false},
        {"a longer dense source with the header", zu_testwexgeneral(4000), true},
        {"a short dense source", zu_testwexgeneral(60), false},
        {"one line", "class one\nend 0\n", false},
    };
    // The predecessor is compiled again before each of the three targets. Compiled only once, it
    // would precede just the first of them, and the second target would follow the first and not
    // the predecessor.
    for (const tcase &b : befores) {
        // The predecessor has to compile as well. One that broke off at an error would not leave
        // behind what a full compilation of its size does.
        EXPECT_NE(b.beforeheader ? withheader(b.before) : bare(b.before), 0u) << b.name;
        EXPECT_EQ(bare(dense), densepin) << "dense after " << b.name;
        EXPECT_NE(b.beforeheader ? withheader(b.before) : bare(b.before), 0u) << b.name;
        // The same dense source and the same pin, now through the tools: a predecessor without the
        // header must not disturb a compilation with it, nor the other way round.
        EXPECT_EQ(withheader(dense), densepin) << "dense with the header after " << b.name;
        EXPECT_NE(b.beforeheader ? withheader(b.before) : bare(b.before), 0u) << b.name;
        EXPECT_EQ(bare(sparse), sparsepin) << "sparse after " << b.name;
    }
}

// Programs the tests and benchmarks hold, and small ones over the
// declarations and statements the generated code does not reach. Each
// names its class: a class without a name gets a temporary one, which
// depends on what ran before.
TEST_F(WexBytesTest, HeldProgramsCompileToPinnedBytes)
{
    // One program with its pin. The flag chooses between withheader and bare, and with it whether
    // the program can use names that the header declares.
    struct tprogram {
        tpin pin;
        lines source;
        bool header;
    };
    // Names that stand for a global, a parameter or a local of either kind
    // by turns, and a name used as a local before it is declared a function:
    // every answer about a name must follow its declarations.
    const lines namesbyturns = {"class shade",
                                "declarefunction int,g,int,x",
                                "declarefunction float,h,float,y",
                                "declarefunction int,k,int,r",
                                "dim x,int",
                                "dim y,float",
                                "dim r,int",
                                "dim late,int",
                                "x = 3",
                                "y = 1.5",
                                "r = g(x)",
                                "late = k(r) + x",
                                "y = h(y)",
                                "x = x + r",
                                "end x",
                                "function g,x",
                                "dim y,int",
                                "dim t,int",
                                "y = x * 2",
                                "t = y + x",
                                "return t",
                                "endfunction",
                                "function h,y",
                                "dim x,float",
                                "dim t,float",
                                "x = y * 2.5",
                                "t = x + y",
                                "return t",
                                "endfunction",
                                "declarefunction int,t,int,n",
                                "function t,n",
                                "dim q,int",
                                "q = n + 1",
                                "return q",
                                "endfunction",
                                "function k,r",
                                "dim x,int",
                                "dim y,string",
                                "x = t(r)",
                                "r = r + x",
                                "late = late + r",
                                "return r",
                                "endfunction"};
    // Labels the optimiser merges or drops, named in jumps, in other
    // operands and with another case; jumps to a variable and to a number.
    const lines labels = {"class lbl",
                          "dim x,int",
                          "dim target,int",
                          "labeldata numbers",
                          "dataint 1,2,3",
                          "goto label@4",
                          "gosub LABEL@3",
                          "label label@3",
                          "label label@4",
                          "label label@9",
                          "label mine",
                          "label label@2",
                          "mov x,label@2",
                          "mov x,numbers",
                          "goto label@2",
                          "goto Mine",
                          "if x, ==, 1",
                          "mov x,2",
                          "endif",
                          "if x, ==, 3",
                          "goto target",
                          "endif",
                          "goto 0",
                          "label label@7",
                          "label label@8",
                          "mov x,label@8",
                          "ifequ x,1,label@7",
                          "end x"};
    // Names of the generated form the optimiser reads by number: numbers
    // of every width, one past what a table by number would hold, a label
    // named only with its class before it, and both cases.
    const lines numbered = {"class num",
                            "dim x,int",
                            "goto label@0",
                            "label label@0",
                            "label label@1",
                            "mov x,LABEL@1",
                            "label label@65",
                            "mov x,label@65",
                            "label label@4000000000",
                            "goto label@4000000000",
                            "label label@12",
                            "mov x,2",
                            "label label@13",
                            "mov x,1",
                            "label label@14",
                            "ifequ x,1,Label@14",
                            "end x"};
    // Names of that form with a leading zero or a letter among the digits:
    // not the same names as the plain numbers, merged all the same.
    const lines oddlabels = {"class odd",
                             "dim x,int",
                             "goto label@007",
                             "label label@007",
                             "label label@7",
                             "mov x,label@7",
                             "label label@x1",
                             "goto LABEL@X1",
                             "label label@5",
                             "label label@05",
                             "mov x,label@05",
                             "end x"};
    // Functions with more parameters and locals than the compiler makes
    // room for at once, of every kind, a label of each function's own, and
    // a second function reading the first one's names as its own.
    // Functions declaring the same locals in the same places, in other
    // places, of another kind or with parameters swapped, with the same
    // names used between them as globals and as a define: each use must
    // name what the declarations around it say.
    const lines localsagain = {"class again",
                               "declarefunction int,f,int,a,int,b",
                               "declarefunction int,g,int,a,int,b",
                               "declarefunction float,h,int,a,int,b",
                               "declarefunction int,m,int,b,int,a",
                               "declarefunction int,p,int,a",
                               "declarefunction int,q,int,a,int,b",
                               "declarefunction int,r,int,a,int,b",
                               "dim u,int",
                               "dim i,int",
                               "u = f(1, 2)",
                               "i = u + g(u, 3)",
                               "end i",
                               "function f,a,b",
                               "dim t,int",
                               "dim u,int",
                               "dim i,int",
                               "t = a * 3 + b",
                               "u = t - i",
                               "for i, 0, ==, 3, 1",
                               "t = t + i",
                               "next",
                               "return t",
                               "endfunction",
                               "function g,a,b",
                               "dim t,int",
                               "dim u,int",
                               "dim i,int",
                               "t = a * 3 + b",
                               "u = t - i",
                               "t = f(t, u)",
                               "return t",
                               "endfunction",
                               "u = u + 1",
                               "mov i,u",
                               "function h,a,b",
                               "dim t,float",
                               "dim u,int",
                               "dim i,int",
                               "t = a * 2.5",
                               "u = b - i",
                               "return t",
                               "endfunction",
                               "function m,b,a",
                               "dim t,int",
                               "dim u,int",
                               "dim i,int",
                               "t = a - b",
                               "u = t + i",
                               "return u",
                               "endfunction",
                               "define t,u",
                               "i = t + 1",
                               "undefine t",
                               "function p,a",
                               "dim t,int",
                               "dim u,int",
                               "dim i,int",
                               "t = a + i",
                               "u = t",
                               "return u",
                               "endfunction",
                               "function q,a,b",
                               "dim t,int",
                               "dim u,int",
                               "dim i,int",
                               "t = a + b",
                               "u = t * i",
                               "return u",
                               "endfunction",
                               "mov u,i",
                               "function r,a,b",
                               "dim t,int",
                               "dim u,int",
                               "dim i,int",
                               "t = b + a",
                               "u = t - i",
                               "return t",
                               "endfunction"};
    // Defines met in declarations and operands in another case than
    // declared, one taken away and given again between its uses.
    const lines definesbycase = {"class dcase",
                                 "define MYINT,int",
                                 "define Myfloat,float",
                                 "define SEVEN,7",
                                 "declarefunction myint,g,MYINT,x,MyFloat,y",
                                 "dim k,myInt",
                                 "dim w,MYFLOAT",
                                 "k = seven",
                                 "w = 1.5",
                                 "k = g(k, w)",
                                 "undefine SEVEN",
                                 "define Seven,8",
                                 "k = k + SEVEN",
                                 "end k",
                                 "function g,x,y",
                                 "dim t,Myint",
                                 "t = x + seven",
                                 "w = y",
                                 "return t",
                                 "endfunction"};
    // The wide functions the comment above localsagain begins with. Function w takes ten
    // parameters, typed int, float and void, and declares eleven locals, typed int, float, string
    // and long. Function v reads a, b, t1 and q1 again as its own, with q1 now an int where w has
    // a float. A compiler that kept the kind of a name from one function to the next would change
    // the pinned bytes.
    const lines wide = {"class wide",
                        "declarefunction int,w,int,a,int,b,int,c,int,d,float,e,int,f,int,g,int,h,int,i,void,j",
                        "declarefunction int,v,int,a,int,b",
                        "dim r,int",
                        "dim p,long",
                        "w 1,2,3,4,2.5,6,7,8,9,p",
                        "r = $d0",
                        "r = v(r, 3)",
                        "end r",
                        "function w,a,b,c,d,e,f,g,h,i,j",
                        "dim t1,int",
                        "dim t2,int",
                        "dim t3,int",
                        "dim t4,int",
                        "dim t5,int",
                        "dim q1,float",
                        "dim q2,float",
                        "dim s1,string",
                        "dim s2,string",
                        "dim z,long",
                        "dim t6,int",
                        "t1 = a + b",
                        "t2 = c + d",
                        "t3 = f + g",
                        "t4 = h + i",
                        "q1 = e * 2.0",
                        "q2 = q1 + e",
                        "mov z,j",
                        "mov z,s1",
                        "mov z,s2",
                        "label wagain",
                        "t5 = t1 + t2",
                        "if t5, <, 100",
                        "t1 = t1 + t3",
                        "goto wagain",
                        "endif",
                        "t6 = t5 + t4",
                        "return t6",
                        "endfunction",
                        "function v,a,b",
                        "dim t1,int",
                        "dim q1,int",
                        "label vagain",
                        "t1 = a * b",
                        "q1 = t1 - a",
                        "if q1, <, 50",
                        "a = a + 1",
                        "goto vagain",
                        "endif",
                        "return q1",
                        "endfunction"};
    // The last fourteen rows are seven programs pinned twice, with and without the standard
    // header, and the two hashes of a pair are equal: the header must not change the class. The
    // programs are compiled here and not run. Their numbers belong together all the same: in the
    // sort, 1600 bytes hold 400 values of 4 bytes each, and 1596 is the offset of the last one,
    // 399 * 4.
    const std::vector<tprogram> programs = {
        {{"fib", 0xe643e73de6fe66a6ull},
         {"class fib", "declarefunction int,fib,int,n", "dim r,int", "r = fib(27)", "end r", "function fib,n",
          "dim a,int", "dim b,int", "if n, <, 2", "return n", "endif", "a = n - 1", "a = fib(a)", "b = n - 2",
          "b = fib(b)", "a = a + b", "return a", "endfunction"},
         true},
        {{"nested loops", 0x69f2cb2f50a46f12ull},
         {"class loops", "dim i,int", "dim j,int", "dim s,int", "dim t,int", "s = 0", "for i, 0, ==, 500, 1",
          "for j, 0, ==, 500, 1", "t = i * j", "t = t & 7", "s = s + t", "next", "next", "end s"},
         true},
        {{"float arithmetic", 0xc269ed648688929dull},
         {"class floats", "dim i,int", "dim x,float", "dim r,int", "x = 0.0", "for i, 0, ==, 200000, 1",
          "x = x * 0.999 + 1.5", "next", "r = x", "end r"},
         true},
        {{"string building", 0x49ac3e7ba0c5231dull},
         {"class strings", "dim s,string", "dim i,int", "dim k,int", "dim n,int", "for k, 0, ==, 200, 1",
          "zu_str_clear s", "for i, 0, ==, 40, 1", "zu_str_appenddec s, i", "zu_str_appendchar s, 44", "next", "next",
          "n = zu_str_getsize(s)", "end n"},
         true},
        {{"selection sort", 0xb3d7586095a4d6b8ull},
         {"class sort",
          "dim p,long",
          "dim i,int",
          "dim j,int",
          "dim m,int",
          "dim v,int",
          "dim w,int",
          "dim seed,int",
          "dim at,int",
          "callcfunction zu_mem_alloc, 1600",
          "p = $a0",
          "seed = 7",
          "for i, 0, ==, 400, 1",
          "seed = seed * 75 + 74",
          "seed = seed % 65537",
          "at = i * 4",
          "pokeint32 p, at, seed",
          "next",
          "for i, 0, ==, 399, 1",
          "m = i",
          "at = i * 4",
          "peekint32 p, at",
          "v = $d0",
          "j = i + 1",
          "while j, <, 400",
          "at = j * 4",
          "peekint32 p, at",
          "w = $d0",
          "if w, <, v",
          "m = j",
          "v = w",
          "endif",
          "j = j + 1",
          "wend",
          "at = i * 4",
          "peekint32 p, at",
          "w = $d0",
          "pokeint32 p, at, v",
          "at = m * 4",
          "pokeint32 p, at, w",
          "next",
          "peekint32 p, 1596",
          "v = $d0",
          "peekint32 p, 0",
          "v = v + $d0",
          "callcfunction zu_mem_dealloc, p",
          "end v"},
         true},
        {{"blocks", 0x398939faf6343fb6ull},
         {"class blocks",
          "dim i,int",
          "dim j,int",
          "dim n,int",
          "dim k,int",
          "dim r,int",
          "while i, <, 5",
          "add i,1",
          "if i, ==, 2",
          "continue",
          "endif",
          "for j, 0, ==, 10, 1",
          "if j, ==, 3",
          "break",
          "endif",
          "add n,1",
          "next",
          "wend",
          "do",
          "add n,1",
          "loopwhile n, <, 4",
          "select k",
          "case 1",
          "mov r,10",
          "case 3",
          "mov r,30",
          "default",
          "mov r,99",
          "endselect",
          "if n, >, 1, and, n, <, 5",
          "mov r,1",
          "elseif n, ==, 1, or, n, ==, 7",
          "mov r,2",
          "elseif(n, ==, 3)",
          "mov r,3",
          "else",
          "mov r,40",
          "endif",
          "{",
          "}",
          "end r"},
         false},
        {{"declarations", 0x16ca34924b734130ull},
         {"class decl",
          "define LIMIT,1000",
          "define setto,mov",
          "const K,2.5",
          "const J,3",
          "dim x,int",
          "dim y,int",
          "dim fx,float",
          "dim s,string",
          "dim p,long",
          "setto x,LIMIT",
          "x = y + LIMIT",
          "fx = K + J",
          "ifdef NOTHING",
          "mov x,7",
          "elsedef",
          "mov x,8",
          "enddef",
          "ifdef LIMIT,>,2",
          "mov y,1",
          "enddef",
          "undefine LIMIT",
          "define LIMIT,2",
          "x -= LIMIT",
          "template bump, count",
          "count=count+1",
          "endtemplate",
          "bump x",
          "bump y",
          "type pair, nothing",
          "dim first,int",
          "dim second,int",
          "endtype",
          "mov p,s",
          "mov p.first,7",
          "mov p.second,72",
          "mov x,p.second",
          "sub x,p.first",
          "stringblock msg",
          "x = y + 1",
          "endstringblock",
          "conststring hello,\"hello\"",
          "labeldata numbers",
          "dataint 1,2,3",
          "x = 1 : y = x - 2",
          "x = (y + 1) * (x - 1)",
          "x = decl::y + 1",
          "end x"},
         false},
        {{"functions", 0xe356d762e7d4b88ull},
         {"class fns",
          "declarefunction int,fact,int,n",
          "declarefunction int,sq,int,n",
          "declarefunction nothing,g,float,v,void,p",
          "dim x,int",
          "x = (5 + 1) * sq(3)",
          "fact 5",
          "end $d0",
          "function fact,n",
          "dim t,int",
          "if n, <=, 1",
          "return 1",
          "endif",
          "mov t,n",
          "sub t,1",
          "fact t",
          "mul $d0,n",
          "return $d0",
          "endfunction",
          "function sq,n",
          "dim t,int",
          "t = n * n",
          "return t",
          "endfunction",
          "function g,v,p",
          "dim s,string",
          "dim h,float",
          "dim q,long",
          "h = v * 2.0",
          "mov q,p",
          "zu_str_copy s, \"string::x\"",
          "endfunction"},
         true},
        {{"labels", 0x6cbf8113f6686eaull}, labels, false},
        {{"labels, header", 0x6cbf8113f6686eaull}, labels, true},
        {{"numbered labels", 0x324f49549c661b97ull}, numbered, false},
        {{"numbered labels, header", 0x324f49549c661b97ull}, numbered, true},
        {{"odd labels", 0xd5c0a5e491a8b2b8ull}, oddlabels, false},
        {{"odd labels, header", 0xd5c0a5e491a8b2b8ull}, oddlabels, true},
        {{"names by turns", 0x7ab8d28ee8439f81ull}, namesbyturns, true},
        {{"names by turns, bare", 0x7ab8d28ee8439f81ull}, namesbyturns, false},
        {{"wide functions", 0x5c75f3ffaaf71676ull}, wide, true},
        {{"wide functions, bare", 0x5c75f3ffaaf71676ull}, wide, false},
        {{"locals again", 0xf6f88ed986fa62afull}, localsagain, true},
        {{"locals again, bare", 0xf6f88ed986fa62afull}, localsagain, false},
        {{"defines by case", 0x80da8dccae2ccdffull}, definesbycase, true},
        {{"defines by case, bare", 0x80da8dccae2ccdffull}, definesbycase, false},
    };
    // The pins are copied out of the programs in the loop that compiles them, so both lists have
    // the same order and length by construction.
    std::vector<tpin> want;
    std::vector<uint64_t> got;
    for (const tprogram &p : programs) {
        want.push_back(p.pin);
        std::string text = joined(p.source);
        // A program pinned both ways passes through both branches in neighbouring rows, and so
        // also checks that neither way of compiling disturbs the one after it.
        got.push_back(p.header ? withheader(text) : bare(text));
    }
    expectpins(want, got);
}

// Generated labels of every form in a class large enough for the optimiser
// to match them by number over the whole text table (a small class looks
// each label up instead): plain numbers of every width, one past what a
// table by number holds, a leading zero, a letter among the digits, both
// cases, labels that merge and one never named, amid many blocks whose labels the compiler makes.
TEST_F(WexBytesTest, GeneratedLabelsOfALargeClassCompileToPinnedBytes)
{
    // These lines come first, before the many blocks, so the written label names meet the labels
    // the compiler makes for the blocks later in the same class. Neighbouring labels with nothing
    // between them, such as label@12 and label@13, are the ones that can be merged, and the ifequ
    // and the mov after them each name one of the pair.
    lines source = {"class big",
                    "dim x,int",
                    "goto label@0",
                    "label label@0",
                    "label label@1",
                    "mov x,LABEL@1",
                    "label label@65",
                    "mov x,label@65",
                    "label label@4000000000",
                    "goto label@4000000000",
                    "label label@007",
                    "label label@7",
                    "mov x,label@7",
                    "label label@x1",
                    "goto LABEL@X1",
                    "label label@12",
                    "label label@13",
                    "ifequ x,1,Label@13",
                    "mov x,label@12",
                    "label label@9",
                    "label mine",
                    "label label@2",
                    "goto label@2"};
    // Adds 24000 lines, which with the 23 above and the end make 24024. The two remainders repeat
    // together after 45 blocks, so the text table sees the same few operands again and again while
    // the number of labels keeps growing. With far fewer blocks the class would count as small,
    // and the optimiser would take the other way, which the held programs already cover.
    for (int k = 0; k < 8000; k++) {
        source.push_back("if x, ==, " + std::to_string(k % 9));
        source.push_back("mov x," + std::to_string(k % 5));
        source.push_back("endif");
    }
    // Closes the class after the last block. The list is complete here and is joined once, so both
    // compilations read the same text.
    source.push_back("end x");
    const std::string text = joined(source);
    // The entries of a braced list are evaluated from left to right, so the compilation without
    // the header runs first and the hashes stand in the order of the two pins. Both pins are the
    // same value.
    expectpins({{"large class", 0xf6956e9fb7b76e50ull}, {"large class, header", 0xf6956e9fb7b76e50ull}},
               {bare(text), withheader(text)});
}

// Units that meet the standard header's names: a define undefined and
// defined again, declared again without that, a declared function, type
// or class-type prefix of the header declared again or used. Each unit
// starts from the header alone, whatever the unit before it changed, so the
// whole run is made twice and must give the same both times.
TEST_F(WexBytesTest, UnitsMeetingHeaderNamesCompileToPinnedBytes)
{
    // Holds the pin, the source and the lines expected on the console. An empty message list means
    // that the unit must compile without printing anything.
    struct tcase {
        tpin pin; // hash 0: does not compile
        lines source;
        lines messages;
    };
    // The order of the units is part of the test. The second reads zu_wex_tracestepinto right
    // after the first has set it to 7, and its own pin shows that the header's value is back. The
    // last one names tpoint, a type declared two units earlier, and must fail on it. Declaring a
    // define, a function or a type of the header again is an error, while declaring its class type
    // again compiles in silence.
    const std::vector<tcase> cases = {
        {{"header define undefined, defined again", 0x1f3e8f0925d1a02cull},
         {"class redefine", "dim x,int", "undefine zu_wex_tracestepinto", "define zu_wex_tracestepinto,7",
          "x = zu_wex_tracestepinto + true", "end x"},
         {}},
        {{"header define as the header has it", 0xfbe8ae7fb50e877aull},
         {"class after", "dim x,int", "x = zu_wex_tracestepinto + true", "end x"},
         {}},
        {{"header define defined again", 0},
         {"class twice", "define true,5", "end 0"},
         {"Error: 'define', define_name error", "Line:2", "define true,5"}},
        {{"header function declared again", 0},
         {"class again", "declareexternfunction int,zu_velkoran_getversion", "end 0"},
         {"Error: 'declareexternfunction', function_name error", "Line:2",
          "declareexternfunction int,zu_velkoran_getversion"}},
        {{"header function, type and class type used", 0x4250fc7321eaab16ull},
         {"class uses", "dim b,zu_tbitmap", "dim n,int", "useclass b, zu_bitmap", "n = sizeof::zu_tbitmap",
          "n = n + zu_velkoran_getversion()", "b = null", "end n"},
         {}},
        {{"header type declared again", 0},
         {"class retype", "type zu_tbitmap,nothing", "dim w,int", "endtype", "end 0"},
         {"Error: 'type', type_name error", "Line:2", "type zu_tbitmap,nothing"}},
        {{"header class type declared again", 0x25818c6ac238738bull},
         {"class reclass", "classtype zu_bitmap, zu_tbitmap", "end 0"},
         {}},
        {{"own type beside the header's", 0x6dd2fbe4fcc047edull},
         {"class owntype", "type tpoint,nothing", "dim x,int", "dim y,int", "endtype", "dim p,tpoint", "dim n,int",
          "n = sizeof::tpoint + sizeof::zu_tbitmap", "end n"},
         {}},
        {{"own functions beside the header's", 0x3e84d5c7774ff618ull},
         {"class ownfn", "declarefunction int,twice,int,v", "declarefunction int,zu_velkoran_getversionnot",
          "dim n,int", "function twice,v", "return v + v", "endfunction", "function zu_velkoran_getversionnot",
          "return 3", "endfunction", "n = twice(zu_velkoran_getversion()) + zu_velkoran_getversionnot()", "end n"},
         {}},
        {{"names of the unit before gone", 0},
         {"class gone", "dim x,int", "x = sizeof::tpoint", "end x"},
         {"Error: Using invalid type", "Line:3", "sizeof::tpoint", "Error: Lexical expression error found", "Line:3",
          "x = sizeof::tpoint"}},
    };
    // In the second round the first unit follows the last one of the round before, and each unit
    // meets the header after all the others have used it. The expected values are the same, so a
    // change that outlived its unit would show here at the latest.
    for (int round = 0; round < 2; round++) {
        // Fresh lists for each round, so the second round is compared with the pins from the start
        // again.
        std::vector<tpin> want;
        std::vector<uint64_t> got;
        for (const tcase &k : cases) {
            // Printed before the unit is compiled; the scan below uses it to find where this
            // unit's messages begin.
            zu_winbox_printconsol("-- mark --");
            std::string text = joined(k.source);
            // Has to come before the console is read, since the messages are printed while the
            // unit compiles.
            got.push_back(withheader(text));
            want.push_back(k.pin);
            // Takes all the lines the console keeps and clears the list at each mark, so only what
            // follows the last mark is left. From an old error, a mark, a second old error, a mark
            // and a new error, only the new error remains.
            lines printed = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE), said;
            for (const std::string &l : printed) {
                if (l == "-- mark --")
                    said.clear();
                else
                    said.push_back(l);
            }
            // Compared unit by unit, while the hashes wait for the end of the round. The round is
            // named, because a failure in the second round alone points at something kept from
            // earlier units.
            EXPECT_EQ(said, k.messages) << k.pin.name << ", round " << round;
        }
        // Compared here and not through expectpins, which takes a hash of 0 for a failure. In this
        // table 0 is the expected value of the units that must not compile.
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_EQ(got[i], want[i].hash) << want[i].name << ": 0x" << std::hex << got[i];
    }
}

// The control statements in every form, nested in one another, at the top
// level and in functions: plain and with parentheses, one condition and
// several, loops stepping up, down and by a variable, break and continue
// at each depth, selects inside selects, braces around blocks.
TEST_F(WexBytesTest, ControlStatementsCompileToPinnedBytes)
{
    // The conditions use ==, !=, <>, <, <=, >, >=, &&, ^^, !&, !^ and !|, joined by and, or and
    // xor; the digit in if2 and elseif3 is the number of conditions that follow. Steps come from a
    // number, from the define STEP and from the expression k - 7. The program is compiled and not
    // run, so a loop may use i again inside a loop over i.
    const lines nested = {"class nest",
                          "define LIMIT,6",
                          "define STEP,-2",
                          "declarefunction int,walk,int,n",
                          "dim i,int",
                          "dim j,int",
                          "dim k,int",
                          "dim r,int",
                          "dim s,int",
                          "dim f,float",
                          "r = walk(4)",
                          "for i, 0, ==, LIMIT, 1",
                          "for j, 10, <=, 0, STEP",
                          "if j, ==, 6",
                          "continue",
                          "elseif j, ==, 4",
                          "break",
                          "else",
                          "add s,j",
                          "endif",
                          "next",
                          "if i, >, 2",
                          "if i, ==, 4",
                          "add r,1",
                          "else",
                          "if i, &&, 1",
                          "add r,2",
                          "endif",
                          "endif",
                          "elseif(i, ==, 1, or, i, ==, 2)",
                          "add r,3",
                          "elseif(i + 1, <, r * 2)",
                          "add r,4",
                          "endif",
                          "next",
                          "while(k, <, LIMIT)",
                          "add k,1",
                          "do",
                          "add s,1",
                          "if s, >, 100",
                          "break",
                          "endif",
                          "loopwhile s, !&, 3",
                          "select k",
                          "case 2",
                          "for(j, 0, <, k, 1)",
                          "add r,j",
                          "if(j, ==, 1)",
                          "continue",
                          "endif",
                          "next",
                          "case(LIMIT)",
                          "continue",
                          "default",
                          "select j",
                          "case 1",
                          "add r,5",
                          "endselect",
                          "endselect",
                          "wend",
                          "{",
                          "if i,==,1,and,j,!=,2,or,k,<>,3",
                          "mov r,7",
                          "elseif i,>=,2,xor,j,<,k",
                          "mov r,8",
                          "endif",
                          "}",
                          "for f, 0.0, >=, 2.5, 0.5",
                          "select f",
                          "case 1.5",
                          "add r,1",
                          "endselect",
                          "next",
                          "for(i, r, >, 0, k - 7)",
                          "for i, 0, ==, 3, 1",
                          "next",
                          "break",
                          "next",
                          "end r",
                          "function walk,n",
                          "dim t,int",
                          "dim q,int",
                          "for t, 0, ==, n, 1",
                          "while q, <, t",
                          "add q,1",
                          "if q, ^^, 2",
                          "continue",
                          "endif",
                          "wend",
                          "do",
                          "sub q,1",
                          "if q, <, 0",
                          "break",
                          "elseif q, !^, 1",
                          "continue",
                          "endif",
                          "loopwhile q, >, 0",
                          "next",
                          "if2 q,==,1,or,t,==,2",
                          "q = q + 1",
                          "elseif3 q,==,2,and,t,==,3,or,n,!|,4",
                          "q = q + 2",
                          "endif",
                          "return q",
                          "endfunction"};
    // Conditions, limits, steps and loop variables named through defines,
    // chains of them and ones naming the comparator.
    const lines bydefines = {"class bydef",
                             "define LESS,<",
                             "define SAME,EQUAL",
                             "define EQUAL,==",
                             "define TOP,LIMIT",
                             "define LIMIT,9",
                             "define I,idx",
                             "define BY,STEP",
                             "define STEP,3",
                             "dim idx,int",
                             "dim r,int",
                             "for I, 0, SAME, TOP, BY",
                             "if I, LESS, TOP",
                             "add r,I",
                             "elseif I, SAME, 6",
                             "continue",
                             "endif",
                             "while r, LESS, LIMIT",
                             "add r,STEP",
                             "wend",
                             "do",
                             "loopwhile(r, LESS, TOP)",
                             "next",
                             "undefine LESS",
                             "define LESS,>",
                             "if r, LESS, TOP",
                             "mov r,0",
                             "endif",
                             "end r"};
    // The same statements spaced and quoted every way the field splitter
    // reads: blanks before the operands, around and within them, at the
    // end, quoted operands and empty ones.
    const lines spaced = {"class spaced",
                          "dim x,int",
                          "dim y,int",
                          "dim xy,int",
                          "  if x, ==, 1",
                          "mov x,2",
                          "endif",
                          "if   x,==,  2",
                          "mov x,3",
                          "endif",
                          "if x , ==, 3",
                          "mov x,4",
                          "endif",
                          "if x, ==, 4 ",
                          "mov x,5",
                          "endif",
                          "if x y, ==, 5",
                          "mov x,6",
                          "endif",
                          "if x, \"==\", 6",
                          "mov x,7",
                          "endif",
                          "if x,,==,7",
                          "mov x,8",
                          "endif",
                          "for x, 0, ==, 2 , 1",
                          "next",
                          "for  y,0,  ==,3,1",
                          "while y, <, 'x'",
                          "wend",
                          "next",
                          "if x, ==, 1, or, y, ==, 2 ",
                          "mov x,1",
                          "elseif x,==,3,and, y,!=,4",
                          "mov x,2",
                          "endif",
                          "ifequ_then x, 3",
                          "elseifequ_then  x,4",
                          "endif",
                          "if2 x,==,1,or,y , ==,2",
                          "endif",
                          "end x"};
    // Many blocks one after another and one inside another, enough for the
    // optimiser's labels of a large class.
    lines deep = {"class deep", "dim i,int", "dim j,int", "dim r,int"};
    // Each round adds a loop with an if chain in it and a while inside the else, 11 lines in all.
    // Every third round adds 3 more, so 1500 rounds give 16500 + 1500 = 18000 lines, and 18005
    // with the four at the start and the end.
    for (int k = 0; k < 1500; k++) {
        // The numbers vary the operands from round to round: a runs from 0 to 6 and b from 1 to 5,
        // and the pair repeats after 35 rounds. For k = 8 they are 1 and 4, which gives "for i, 0,
        // ==, 4, 1", "if i, ==, 1", "elseif i, >, 4" and "while j, <, 1".
        std::string a = std::to_string(k % 7), b = std::to_string(k % 5 + 1);
        deep.push_back("for i, 0, ==, " + b + ", 1");
        deep.push_back("if i, ==, " + a);
        deep.push_back("continue");
        deep.push_back("elseif i, >, " + b);
        deep.push_back("break");
        deep.push_back("else");
        deep.push_back("while j, <, " + a);
        deep.push_back("add j,1");
        deep.push_back("wend");
        deep.push_back("endif");
        deep.push_back("next");
        // True for k = 0, 3, 6 and so on, 500 times in all. The extra do loop breaks the regular
        // pattern, so the blocks do not all follow one another at the same distance.
        if (k % 3 == 0) {
            deep.push_back("do");
            deep.push_back("add r,1");
            deep.push_back("loopwhile r, <, " + b);
        }
    }
    deep.push_back("end r");
    // Seven rows for four programs: the spaced one is pinned without the header only, and the
    // others both ways with equal hashes.
    const std::vector<tpin> want = {
        {"nested", 0x137056be8449cbbdull},
        {"nested, header", 0x137056be8449cbbdull},
        {"by defines", 0x7b678d738f447193ull},
        {"by defines, header", 0x7b678d738f447193ull},
        {"spaced", 0xe5a6fc8644f9bfafull},
        {"deep", 0x28a3b8ed4e430ddcull},
        {"deep, header", 0x28a3b8ed4e430ddcull},
    };
    // The short names do not follow the order of the programs: a is the nested one, d the one by
    // defines, e the spaced one and b the deep one. The call below lists them in the order of the
    // rows above, which is what expectpins goes by.
    const std::string a = joined(nested), d = joined(bydefines), e = joined(spaced), b = joined(deep);
    expectpins(want, {bare(a), withheader(a), bare(d), withheader(d), bare(e), bare(b), withheader(b)});
}

// Blocks opened and closed out of order, left open at the end, or closed
// with none open: what is printed, in order with the line numbers, and
// that nothing compiles.
TEST_F(WexBytesTest, MisplacedControlStatementsPrintPinnedMessages)
{
    // No hash and no flag for compiling is needed here, because each of these sources must fail.
    struct twant {
        const char *name;
        lines source;
        lines messages;
    };
    const std::vector<twant> cases = {
        {"if left open",
         {"class a", "dim x,int", "if x, ==, 1", "mov x,2"},
         {"Error: 'if_then' used without 'endif'", "Line:3", "if x, ==, 1"}},
        {"next without for",
         {"class b", "dim x,int", "mov x,1", "next"},
         {"Error: 'next', without for", "Line:4", "next"}},
        {"endif over an open for",
         {"class c", "dim x,int", "if x, ==, 1", "for x, 0, ==, 3, 1", "endif"},
         {"Error: 'endif', 'for' used without 'next'", "Line:5", "endif", "Error: 'if_then' used without 'endif'",
          "Line:3", "if x, ==, 1"}},
        {"wend over an open if",
         {"class d", "dim x,int", "while x, <, 3", "if x, ==, 1", "wend"},
         {"Error: 'wend', 'if' used without 'endif'", "Line:5", "wend", "Error: 'while' used without 'wend'", "Line:3",
          "while x, <, 3"}},
        {"loopwhile over an open for",
         {"class e", "dim x,int", "do", "for x, 0, ==, 3, 1", "loopwhile x, <, 3"},
         {"Error: 'loopwhile', 'for' used without 'next'", "Line:5", "loopwhile x, <, 3",
          "Error: 'do' used without 'loopwhile'", "Line:3", "do"}},
        {"next over an open while",
         {"class f", "dim x,int", "for x, 0, ==, 3, 1", "while(x, <, 3)", "next"},
         {"Error: 'next', 'while' used without 'wend'", "Line:5", "next", "Error: 'for' used without 'next'", "Line:3",
          "for x, 0, ==, 3, 1"}},
        {"every kind left open",
         {"class g", "dim x,int", "{", "select x", "case 1", "for x, 0, ==, 3, 1", "while x, <, 3", "do",
          "if x, ==, 2"},
         {"Error: '{' used without '}'", "Line:3", "{", "Error: 'if_then' used without 'endif'", "Line:9",
          "if x, ==, 2", "Error: 'select' used without 'endselect'", "Line:4", "select x",
          "Error: 'for' used without 'next'", "Line:6", "for x, 0, ==, 3, 1", "Error: 'while' used without 'wend'",
          "Line:7", "while x, <, 3", "Error: 'do' used without 'loopwhile'", "Line:8", "do"}},
        {"break outside a loop",
         {"class h", "dim x,int", "if x, ==, 1", "break", "endif"},
         {"Error: 'break', without 'for', 'while' or 'do' loop", "Line:4", "break",
          "Error: 'if_then' used without 'endif'", "Line:3", "if x, ==, 1"}},
        {"continue with an operand",
         {"class i", "dim x,int", "do", "continue 1", "loopwhile x, <, 3"},
         {"Error: 'continue', invalid argument", "Line:4", "continue 1", "Error: 'do' used without 'loopwhile'",
          "Line:3", "do"}},
        {"else after endif",
         {"class j", "dim x,int", "if x, ==, 1", "endif", "else"},
         {"Error: 'else', without if", "Line:5", "else"}},
        {"bad comparator in a for",
         {"class k", "dim x,int", "for x, 0, =<, 3, 1", "next"},
         {"Error: 'if', invalid comparator.", "Line:3", "if x,=<,3", "Error: 'for' used without 'next'", "Line:3",
          "for x, 0, =<, 3, 1"}},
        {"closing brace first", {"class l", "}", "{"}, {"Error: '}', without '{'", "Line:2", "}"}},
    };
    for (const twant &k : cases) {
        // Parts the messages of this source from those of the one before, which also failed and
        // printed.
        zu_winbox_printconsol("-- mark --");
        std::string text = joined(k.source);
        // The compilation happens inside this check, so it has to stay above the reading of the
        // console. The hash must be 0, that is, no class may come out.
        EXPECT_EQ(bare(text), 0u) << k.name;
        lines got = zu_testconsolsincemark();
        EXPECT_EQ(got, k.messages) << k.name;
    }
}

// The standard header is read once and laid again from what was kept, and
// the names the bindings register are gathered once: the script tools and
// the language installed again, a new engine under them, or another debug
// mode must compile the same bytes and bind the same operations.
TEST_F(WexBytesTest, KeptHeaderCompilesTheSameBytesAfterAReinstall)
{
    // One state in which the same sources are compiled. The expected hash of the general source
    // depends on the debug mode alone and not on what was installed again before it.
    struct tround {
        const char *name;
        int debugmode;
        int reinstall; // 0 none, 1 the language and its tools, 2 a new engine
        uint64_t general;
    };
    const std::vector<tround> rounds = {
        {"as installed", 1, 0, 0x4e86a3770cc7feaull},
        {"tools installed again", 1, 1, 0x4e86a3770cc7feaull},
        {"a new engine", 1, 2, 0x4e86a3770cc7feaull},
        {"debug 0", 0, 0, 0xdfd23c9017b227a0ull},
        {"debug 0, a new engine", 0, 2, 0xdfd23c9017b227a0ull},
        {"debug 1 again", 1, 1, 0x4e86a3770cc7feaull},
    };
    // Generated once, so the six rounds compile the same text and a difference can only come from
    // the state around it.
    const std::string general = zu_testwexgeneral(1000);
    // Names of every kind the header declares, and an operation it binds.
    const std::string uses = joined({"class uses", "dim b,zu_tbitmap", "dim n,int", "useclass b, zu_bitmap",
                                     "n = sizeof::zu_tbitmap", "n = n + zu_velkoran_getversion()", "b = null",
                                     "end n"});
    // Small enough to run: the class returns the result of a header function plus one. Equal bytes
    // alone would not show whether the function is still bound to the right operation after a
    // reinstall, and running it does.
    const std::string calls = joined({"class calls", "dim n,int", "n = zu_velkoran_getversion() + 1", "end n"});
    int mode = zu_sys_getdebugmode();
    for (const tround &r : rounds) {
        if (r.reinstall == 2) {
            // Takes the whole engine down and brings up a new one through the fixture's own calls.
            // The framework's TearDown at the end of the test then meets the last engine brought
            // up here.
            TearDown();
            SetUp();
        } else if (r.reinstall == 1) {
            // Taken down in the reverse order of installing: the tools rest on the language, so
            // they go first and come back last.
            zu_wextools_uninstall();
            zu_wex_freeall();
            zu_wex_install();
            zu_wextools_install();
        }
        // Set after the reinstall and not before it, so the round compiles in its own mode
        // whatever mode a new installation starts with.
        zu_sys_setdebugmode(r.debugmode);
        EXPECT_EQ(withheader(general), r.general) << r.name;
        // The pin for this source was made with the source kept in the class, so it holds in debug
        // mode 1 only. It is the value that the test on the header's names has for the same text.
        if (r.debugmode == 1) {
            EXPECT_EQ(withheader(uses), 0x4250fc7321eaab16ull) << r.name;
        }
        // Compiled with the standard header, which declares zu_velkoran_getversion. The class is
        // kept here as a pointer and not hashed, since it has to be run.
        zu_twex *c = zu_wextools_compiletext(calls.data(), (int)calls.size(), 1);
        // Stops the test on null, because the lines below run the class and free it.
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0) << r.name;
        // The expected value is worked out by calling the same function directly, so the check
        // holds for any version number.
        EXPECT_EQ(zu_wex_getvariabledresult(), zu_velkoran_getversion() + 1) << r.name;
        // Freed within the round, before the next one may take down the engine the class was made
        // in.
        zu_wex_freelink(c);
    }
    // Puts back the mode found before the first round.
    zu_sys_setdebugmode(mode);
}

// A header read from memory into an empty state is kept and laid again
// while its bytes stay the same. Other bytes under the same name, of the
// same size or not, and the standard header between them are read afresh.
TEST_F(WexBytesTest, KeptHeaderFollowsTheBytesItWasReadFrom)
{
    // One header to compile over and the result the program must then return. The value -99 cannot
    // be mistaken for a result, as the headers used here give 8, 10 or 13.
    struct tcase {
        const char *name;
        const char *header; // nullptr: the standard header
        int32_t result;     // -99: does not compile
    };
    // The cases run in order, and each is aimed at what the one before it left. Going from 7 to 9
    // changes one character and neither name nor size, so a check on those two alone would give 8
    // again and not 10. The standard header does not define STEP, so the program must fail over it
    // and not find the value kept from the case before.
    const std::vector<tcase> cases = {
        {"step 7", "define STEP,7\n", 8},
        {"step 9, the same size", "define STEP,9\n", 10},
        {"step 7 again", "define STEP,7\n", 8},
        {"the standard header", nullptr, -99},
        {"step 7 after the standard header", "define STEP,7\n", 8},
        {"step 12, longer", "define STEP,12\n", 13},
        {"step 12 again", "define STEP,12\n", 13},
    };
    // Returns STEP + 1, so the result tells which header was really laid: 7 gives 8, 9 gives 10
    // and 12 gives 13.
    const std::string source = "class walk\ndim x,int\nx = STEP + 1\nend x\n";
    for (const tcase &k : cases) {
        // Precompiled without the standard header, which would be kept in
        // between.
        zu_wextools_setflag(1);
        // Set in both branches below, to the class or to null.
        zu_twex *c;
        if (k.header != nullptr) {
            // Installed again for each case under one name, so the name cannot tell the headers
            // apart. The length leaves out the terminating zero: 14 bytes for "define STEP,7\n"
            // and 15 for the one with 12.
            zu_filememory_directinstall("basic/project.wxh", k.header, (int)strlen(k.header));
            zu_wextools_includewex("basic/project.wxh");
            zu_filememory_directcreate("project.wph");
            zu_wextools_precompilewph("project.wph");
            // The source of the header can go as soon as it is precompiled; the reads below take
            // project.wph.
            zu_filememory_uninstall("basic/project.wxh");
            // Read twice into an empty state: kept by the first read, laid
            // from the copy by the second.
            for (int read = 0; read < 2; read++) {
                zu_wextools_includewph("project.wph");
                // A class of one statement, six bytes long, compiled only to use up the header
                // just read. Finishing it leaves the state empty, so the next read does not meet
                // the names of this one.
                zu_wex_precompile(zu_winbox_texteditorcreatefrombuffer("end 0\n", 6));
                zu_twex *empty = zu_wex_finishprecompilation();
                // The header has to be usable for even the smallest source; if it is not, the test
                // ends here and does not go on to run the real program.
                ASSERT_NE(empty, nullptr) << k.name;
                zu_wex_freelink(empty);
            }
            // The third read, and the one the program is compiled over. The last argument below is
            // 0, so the standard header stays out and STEP can only come from project.wph.
            zu_wextools_includewph("project.wph");
            c = zu_wextools_compiletext(source.data(), (int)source.size(), 0);
            // Removed after the program is compiled, so that the next case can create the name
            // again with other bytes.
            zu_filememory_uninstall("project.wph");
        } else {
            // Without a project header the program is compiled over the standard header, and STEP
            // has no definition.
            c = zu_wextools_compiletext(source.data(), (int)source.size(), 1);
        }
        // Expected to be 0 in the case that does not compile as well, so the failure there is seen
        // by the null class and not by this count.
        EXPECT_EQ(zu_wextools_getnberrorfound(), 0) << k.name;
        // Stays at -99 when there is no class, which is the value the table holds for that case.
        // One comparison at the end therefore covers both outcomes.
        int32_t result = -99;
        if (c != nullptr) {
            EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0) << k.name;
            // Read right after the run and before the class is freed.
            result = zu_wex_getvariabledresult();
            zu_wex_freelink(c);
        }
        EXPECT_EQ(result, k.result) << k.name;
    }
}
