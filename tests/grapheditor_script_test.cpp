// Graphs from scripts: out-arguments come back into the script's
// variables, results as the operations give them, and null handles are
// reported once per missing handle, except where a null means something.
#include "zu_test.h"

#include "zu_grapheditor.h"
#include "zu_wextools.h"

namespace {

// Runs graph operations the way a script calls them. Each test gets a new graph g, hands its raw
// pointers to run as script arguments, then reads the answer from the script's result variables,
// or from its registers when the operation writes through out-arguments.
class GraphScriptTest : public ZuScriptCallTest {
  protected:
    zu_tgrapheditor *g = nullptr;
    void SetUp() override
    {
        ZuScriptCallTest::SetUp();
        g = zu_grapheditor_new();
    }
    void TearDown() override
    {
        zu_grapheditor_free(g);
        ZuScriptCallTest::TearDown();
    }
    void run(const char *operation, std::initializer_list<zu_testarg> args)
    {
        zu_testrun("graphs", operation, args, zu_wextools_ginstall);
    }
    // Register d n is read at slot 3 * n, so d4 is slot 12. The cast to int32_t lets a stored -8
    // compare as a signed number.
    int reg(int n) { return (int32_t)zu_testregistervalue(3 * n); }
};

TEST_F(GraphScriptTest, ScriptsBuildAndReadAGraph)
{
    run("zu_grapheditor_insertnode", {zu_testpointer(g)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    run("zu_grapheditor_insertnode", {zu_testpointer(g)});
    run("zu_grapheditor_getnbnode", {zu_testpointer(g)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 2);
    // The second node is used because index-of also answers 0 for a node it cannot find; only a 1
    // proves the search worked.
    zu_tgrapheditornode *n = zu_grapheditor_getindexednode(g, 1);
    run("zu_grapheditor_getindexednode", {zu_testpointer(g), zu_testint(1)});
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)n);
    run("zu_grapheditor_nodesetpos", {zu_testpointer(n), zu_testint(24), zu_testint(-8)});
    run("zu_grapheditor_nodegetpos", {zu_testpointer(n), zu_testregister('d', 4), zu_testregister('d', 5)});
    EXPECT_EQ(std::vector<int>({reg(4), reg(5)}), std::vector<int>({24, -8}));
    run("zu_grapheditor_nodeinsertlink", {zu_testpointer(g), zu_testpointer(n), zu_testint(0)});
    run("zu_grapheditor_nodeisparent",
        {zu_testpointer(g), zu_testpointer(n), zu_testpointer(zu_grapheditor_getindexednode(g, 0))});
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    run("zu_grapheditor_getnodeindex", {zu_testpointer(g), zu_testpointer(n)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
}

TEST_F(GraphScriptTest, NullHandlesAreReportedOncePerHandle)
{
    // Reports count the null handles, not the arguments: nodeinsertlink gets three nulls but its
    // third is a target number, so two are reported. For nodeisparent a null simply means "no",
    // without a report.
    struct {
        const char *operation;
        int result;
        int reports;
    } cases[] = {
        {"zu_grapheditor_getnbnode", 0, 1},       {"zu_grapheditor_getbackgroundbitmap", -1, 1},
        {"zu_grapheditor_eventgetbitmap", -1, 1}, {"zu_grapheditor_getnodeindex", 0, 2},
        {"zu_grapheditor_nodesetbitmap", 0, 2},   {"zu_grapheditor_nodeinsertlink", 0, 2},
        {"zu_grapheditor_insertbitmap", 0, 2},    {"zu_grapheditor_free", 0, 1},
        {"zu_grapheditor_nodeisparent", 0, 0},    {"zu_grapheditor_linksettargetnode", 0, 1},
    };
    for (auto &c : cases) {
        // The marker must come back as lines[0], so a report too many or too few shows. Each
        // report takes five lines: two reports put their headings at 1 and 6.
        zu_winbox_printconsol("-");
        run(c.operation, {zu_testpointer(nullptr), zu_testpointer(nullptr), zu_testpointer(nullptr)});
        EXPECT_EQ(zu_wex_getvariabledresult(), c.result) << c.operation;
        auto lines = zu_test_consollines(5 * c.reports + 1);
        EXPECT_EQ(lines[0], "-") << c.operation;
        for (int r = 0; r < c.reports; r++)
            EXPECT_EQ(lines[1 + 5 * r], "Wex execution error detected:") << c.operation;
    }
    // new takes no handle; the graph it gives is freed by the script.
    run("zu_grapheditor_new", {});
    zu_tgrapheditor *made = static_cast<zu_tgrapheditor *>(zu_wex_getvariablearesult());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(zu_grapheditor_getbackgroundbitmap(made), -1);
    // TearDown frees only g, so this graph is released here.
    zu_grapheditor_free(made);
}

} // namespace
