// Debug mode 1, the mode of the console, the editors and every tool: small
// scripts run with the debugger hooked, each with what the mode must keep.
// The result, every stop the debugger is asked for (the instruction, its
// line and the executed-instruction count there), the messages printed,
// the count at the end, and whether the next run will stop at once.
#include "zu_testwex.h"

#include "zu_wextools.h"

#include <string>
#include <vector>

namespace {

// One stop as the debugger saw it. The instruction address alone would not tell two passes of a
// loop apart; the executed-instruction count does.
struct tstop {
    int address;
    int line;
    int executed;
    // All three fields must match, so a stop at the right instruction but after the wrong number
    // of executed instructions still fails the case.
    bool operator==(const tstop &o) const { return address == o.address && line == o.line && executed == o.executed; }
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of tstop.
// A failed comparison then prints stops in the same form as the table below.
void PrintTo(const tstop &s, std::ostream *out)
{
    *out << "{" << s.address << "," << s.line << "," << s.executed << "}";
}

// The debugger: records where it was asked and answers from the list,
// then lets the run go on.
std::vector<int> answers;
// Filled by the debugger and compared whole after a run. It outlives a run, so it has to be
// cleared before the next one.
std::vector<tstop> stops;

// The return value tells the run how to go on. Answers are taken from the front, one a stop, and
// an empty list answers with tracedisable, so a case may list fewer answers than it has stops.
int hook(zu_twex *c, int address)
{
    // An address outside the class's instructions is recorded with line -1 instead of reading past
    // the array.
    int line = address >= 0 && address < c->nbinstruction ? c->instruction[address].line : -1;
    stops.push_back({address, line, zu_wex_getnbexecutedinstruction()});
    if (answers.empty()) return zu_wex_tracedisable;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// Runs each test in debug mode 1 with the recording debugger hooked, on top of what the base
// fixture sets up.
class WexDebugModeTest : public ZuWexToolsTest {
  protected:
    void SetUp() override
    {
        ZuWexToolsTest::SetUp();
        zu_sys_setdebugmode(1);
        zu_wextools_setdebugger(hook);
    }
    void TearDown() override
    {
        zu_wextools_setdebugger(nullptr);
        // The trace mode lives in a global container, and an error in a script leaves it at 1.
        // Without this a later test could start with a stop pending.
        ptr_twexcontainer.tracemode = 0;
        ZuWexToolsTest::TearDown();
    }
};

zu_twex *compile(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return zu_wextools_compiletext(text.data(), (int)text.size(), 1);
}

// The console lines printed after the last marker.
std::vector<std::string> printedsince(const char *marker)
{
    std::vector<std::string> lines = zu_test_consollines(ZU_WINBOX_CONSOLNBLINE);
    size_t from = lines.size();
    // Searching from the end finds the latest marker, so what earlier cases printed is left out.
    // Without a marker the search reaches 0 and all the lines are returned.
    while (from > 0 && lines[from - 1] != marker)
        from--;
    return std::vector<std::string>(lines.begin() + (long)from, lines.end());
}

// One script and what its run must leave behind. The lists are compared whole: empty stops mean
// the debugger must not be called, and empty printed means the run must print nothing.
struct tcase {
    const char *what;
    std::vector<std::string> source; // after «class debugged» on line 1
    bool stopfirst;                  // a breakpoint is pending as the run starts
    std::vector<int> answers;
    int32_t result; // $d0
    std::vector<tstop> stops;
    std::vector<std::string> printed;
    int executed;
    int tracemode; // after the run: 1 when the next run stops at once
};

// Short names for the table. Stepping into stops at the next instruction. Stepping over a call
// stops after it: in the call case below the count goes from 2 to 15 between instructions 2 and 3,
// with the function's instructions counted but not shown.
const int into = zu_wex_tracestepinto, over = zu_wex_tracestepover, off = zu_wex_tracedisable,
          quit = zu_wex_traceterminate;

const tcase cases[] = {
    {"a loop runs without a stop",
     {"dim i,int", "dim s,int", "for i, 0, ==, 100, 1", "s = s + i", "next", "end s"},
     false,
     {},
     4950,
     {},
     {},
     605,
     0},
    {"a breakpoint before the run: every instruction, the ending one twice",
     {"dim a,int", "a = 1", "a = a + 2", "end a"},
     true,
     {into, into, into, into, into},
     3,
     {{0, 3, 0}, {1, 4, 1}, {2, 4, 2}, {3, 4, 3}, {4, 5, 4}, {4, 5, 5}},
     {},
     5,
     0},
    {"a breakpoint instruction in a loop stops after it on every pass",
     {"dim i,int", "dim s,int", "for i, 0, ==, 3, 1", "breakpoint", "s = s + i", "next", "end s"},
     false,
     {into, off, off, off},
     3,
     {{6, 6, 4}, {7, 6, 5}, {6, 6, 11}, {6, 6, 18}},
     {},
     26,
     0},
    {"a stop asked for by an engine call in the middle of a loop",
     {"dim i,int", "dim s,int", "for i, 0, ==, 50, 1", "if i, ==, 20", "zu_wex_setbreakpoint", "endif", "s = s + i",
      "next", "end s"},
     false,
     {into, into},
     1225,
     {{7, 8, 145}, {8, 8, 146}, {9, 8, 147}},
     {},
     356,
     0},
    {"run to a label past a hot loop",
     {"dim i,int", "dim s,int", "goto start", "label there", "s = s + 1", "end s", "label start",
      "zu_wex_setuserbreakpoint this, there", "for i, 0, ==, 200, 1", "s = s + i", "next", "goto there"},
     false,
     {into, off},
     19901,
     {{1, 6, 1207}, {2, 6, 1208}},
     {},
     1211,
     0},
    {"stepping over a call runs the function without stops",
     {"declarefunction int,twice,int,n", "dim r,int", "breakpoint", "r = twice(21)", "r = r + 1", "end r",
      "function twice,n", "dim t,int", "t = n + n", "return t", "endfunction"},
     false,
     {over, over, over, over, over, over, over, over},
     43,
     {{1, 5, 1}, {2, 5, 2}, {3, 5, 15}, {4, 5, 16}, {5, 6, 17}, {6, 6, 18}, {7, 6, 19}, {8, 7, 20}, {8, 7, 21}},
     {},
     21,
     0},
    {"terminating ends the run before the instruction shown",
     {"dim s,int", "s = 5", "breakpoint", "s = 6", "end s"},
     false,
     {quit},
     0,
     {{2, 5, 2}},
     {},
     2,
     0},
    {"disabling at the first stop lets a long loop run on",
     {"dim i,int", "dim j,int", "dim s,int", "for i, 0, ==, 30, 1", "for j, 0, ==, 30, 1", "s = s + j", "next", "next",
      "end s"},
     true,
     {off},
     13050,
     {{0, 5, 0}},
     {},
     5615,
     0},
    {"an error deep in a loop: message, line, class; the next run stops",
     {"dim i,int", "dim s,int", "for i, 0, ==, 100, 1", "if i, ==, 60", "get s, 5", "endif", "s = s + i", "next",
      "end s"},
     false,
     {},
     0,
     {},
     {"Error: 'get' index out of range", "Line:6", "debugged"},
     425,
     1},
    {"an error in a function reports the function's line",
     {"declarefunction int,take,int,n", "dim r,int", "r = take(4)", "end r", "function take,n", "dim t,int", "t = n",
      "get t, 50", "return t", "endfunction"},
     false,
     {},
     0,
     {},
     {"Error: 'get' index out of range", "Line:9", "debugged"},
     7,
     1},
    {"the data stack grows with its warning",
     {"dim i,int", "dim j,int", "for i, 0, ==, 300, 1", "push i", "next", "for i, 0, ==, 300, 1", "pop j", "next",
      "end j"},
     false,
     {},
     0,
     {},
     {"Warning: 'push' stackdata overflow", "Line:0"},
     2409,
     0},
    {"deep recursion grows both stacks with their warnings",
     {"declarefunction int,down,int,n", "dim r,int", "r = down(300)", "end r", "function down,n", "dim t,int",
      "if n, ==, 0", "return 0", "endif", "t = n - 1", "t = down(t)", "t = t + 1", "return t", "endfunction"},
     false,
     {},
     300,
     {},
     {"Warning: callfunction() stackdata overflow",
      "Line:0",
      "Warning: callfunction() stackdata overflow",
      "Line:0",
      "Warning: 'pushreg' stackdata overflow",
      "Line:0",
      "Warning: callfunction() stackdata overflow",
      "Line:0",
      "Warning: 'pushreg' stackdata overflow",
      "Line:0",
      "Warning: 'pushreg' stackdata overflow",
      "Line:0",
      "Warning: callfunction() stackdata overflow",
      "Line:0",
      "Warning: callfunction() stackdata overflow",
      "Line:0",
      "Warning: 'callfunction' stack overflow",
      "Line:12",
      "debugged",
      "Warning: 'pushreg' stackdata overflow",
      "Line:0"},
     6015,
     0},
    {"the count an engine call reads in the middle of a run",
     {"dim i,int", "dim s,int", "zu_wex_resetnbexecutedinstruction", "for i, 0, ==, 40, 1", "s = s + i", "next",
      "s = zu_wex_getnbexecutedinstruction()", "end s"},
     false,
     {},
     245,
     {},
     {},
     247,
     0},
    {"the line an engine call sees in the middle of a loop",
     {"dim i,int", "dim n,string", "dim c,long", "dim a,int", "dim l,int", "for i, 0, ==, 40, 1", "if i, ==, 33",
      "zu_wex_getcurrentclass n, c, a, l", "endif", "next", "end l"},
     false,
     {},
     9,
     {},
     {},
     166,
     0},
};

} // namespace

// Runs the whole table through one fixture, so each case sets the shared debugger state before its
// run and clears it after the checks.
TEST_F(WexDebugModeTest, ScriptsKeepTheirStopsMessagesAndCounts)
{
    for (const tcase &k : cases) {
        std::vector<std::string> source = {"class debugged"};
        source.insert(source.end(), k.source.begin(), k.source.end());
        zu_twex *c = compile(source);
        EXPECT_NE(c, nullptr) << k.what;
        // A script that does not compile fails its own case only; the rest of the table still
        // runs.
        if (c == nullptr) continue;
        answers = k.answers;
        stops.clear();
        ptr_twexcontainer.tracemode = k.stopfirst ? 1 : 0;
        // The expected counts start from 0 for each case.
        zu_wex_resetnbexecutedinstruction();
        // Printed after compiling, so the compiler's own messages are not compared with those of
        // the run.
        zu_winbox_printconsol("--");
        // The call must return 0 even for the cases that end by an error or by the debugger's
        // terminate answer; those are told apart by result, messages and trace mode.
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0) << k.what;
        EXPECT_EQ(zu_wex_getvariabledresult(), k.result) << k.what;
        EXPECT_EQ(stops, k.stops) << k.what;
        EXPECT_EQ(printedsince("--"), k.printed) << k.what;
        EXPECT_EQ(zu_wex_getnbexecutedinstruction(), k.executed) << k.what;
        // Has to be read before the reset below, since an error case expects the 1 it left.
        EXPECT_EQ(ptr_twexcontainer.tracemode, k.tracemode) << k.what;
        EXPECT_EQ(ptr_twexcontainer.nbstack, 0) << k.what;
        // What an error left on the data stack goes before the class.
        ptr_twexcontainer.nbstackdata = 0;
        ptr_twexcontainer.tracemode = 0;
        zu_wex_freelink(c);
    }
}

// A stop asked for inside a nested run, in another class, is made there;
// the debugger still following as the nested run ends stops the caller at
// its next instruction, and letting go runs the caller on.
TEST_F(WexDebugModeTest, AStopInANestedRunComesBackToTheCaller)
{
    zu_twex *callee = compile({"class callee", "end 0", "label inner", "breakpoint", "$d1 = 5", "end $d1"});
    ASSERT_NE(callee, nullptr);
    zu_twex *caller =
        compile({"class caller", "dim i,int", "dim s,int", "for i, 0, ==, 20, 1", "if i, ==, 10",
                 "callwexfunction callee, callee::inner", "s = s + $d0", "endif", "s = s + i", "next", "end s"});
    ASSERT_NE(caller, nullptr);
    // The first three answers serve the callee: its assignment, then its ending instruction twice.
    // The last one lets go at the caller's stop.
    answers = {into, into, into, off};
    stops.clear();
    // Takes the place of the fixture's debugger until TearDown. It captures nothing, so it
    // converts to a plain function pointer and works on the same global lists.
    zu_wextools_setdebugger([](zu_twex *c, int address) {
        int line = c->instruction[address].line;
        // Both classes have small line numbers, so the sign tells which class a stop was in.
        stops.push_back(
            {address, line * (c == zu_wex_getnamedclass("callee") ? -1 : 1), zu_wex_getnbexecutedinstruction()});
        if (answers.empty()) return (int)zu_wex_tracedisable;
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    zu_wex_resetnbexecutedinstruction();
    EXPECT_EQ(zu_wex_execute(caller, 0, 0, 0.0f, nullptr), 0);
    // The loop adds 0 to 19, which is 190, and the pass with i at 10 adds the 5 the callee
    // returned in $d0.
    EXPECT_EQ(zu_wex_getvariabledresult(), 195);
    // Lines of the callee are negative.
    EXPECT_EQ(stops, (std::vector<tstop>{{2, -5, 76}, {3, -6, 77}, {3, -6, 78}, {7, 7, 78}}));
    EXPECT_EQ(zu_wex_getnbexecutedinstruction(), 152);
    EXPECT_EQ(ptr_twexcontainer.tracemode, 0);
    EXPECT_EQ(ptr_twexcontainer.nbstack, 0);
    zu_wex_freelink(caller);
    zu_wex_freelink(callee);
}
