// A level's path-finding graph list: appended without a name check,
// owned and freed by the base, found by name ignoring case, 0 as the
// index of a graph the base does not hold; edits of an installed base
// report and go on; the script bindings report a null base.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_base.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_pathfind.h"
#include "zu_wextools.h"

#include <string>
#include <vector>

namespace {

class BasePathfindTest : public ZuBaseScriptTest {
  protected:
    zu_tpathfind *named(const char *name)
    {
        zu_tpathfind *g = zu_pathfind_new();
        zu_pathfind_setname(g, name);
        return g;
    }
    std::string names()
    {
        std::string out;
        for (int i = 0; i < zu_base_getnbpathfind(base); i++)
            out += (i ? " " : "") + std::string(zu_pathfind_getname(zu_base_getindexedpathfind(base, i)));
        return out;
    }
};

TEST_F(BasePathfindTest, InsertAppendsEvenASecondOfTheSameName)
{
    zu_base_insertpathfind(base, named("walk"));
    zu_base_insertpathfind(base, named("fly"));
    zu_base_insertpathfind(base, named("WALK"));
    zu_base_insertpathfind(base, nullptr);
    zu_base_insertpathfind(nullptr, nullptr);
    EXPECT_EQ(names(), "walk fly WALK");
    EXPECT_EQ(zu_base_getnamedpathfind(base, "Walk"), zu_base_getindexedpathfind(base, 0));
    EXPECT_EQ(zu_base_getnamedpathfind(base, "swim"), nullptr);
    EXPECT_EQ(zu_base_getpathfindindex(base, zu_base_getindexedpathfind(base, 2)), 2);
    // 0 both for the first graph and for one the base does not hold.
    zu_tpathfind *stranger = named("stranger");
    EXPECT_EQ(zu_base_getpathfindindex(base, stranger), 0);
    zu_pathfind_free(stranger);
    EXPECT_EQ(zu_base_getindexedpathfind(base, 3), nullptr);
    EXPECT_EQ(zu_base_getindexedpathfind(base, -1), nullptr);
    EXPECT_EQ(zu_base_getnbpathfind(nullptr), 0);
}

TEST_F(BasePathfindTest, DeleteAndFreeGiveBackEveryBlock)
{
    int before = zu_lowmem_getnbusedblock();
    for (const char *n : {"a", "b", "c"}) {
        zu_tpathfind *g = named(n);
        zu_pathfind_insertnode(g);
        zu_pathfind_insertnode(g);
        zu_pathfind_linknode(g, 0, 1, 2.0f);
        zu_base_insertpathfind(base, g);
    }
    zu_base_deletepathfind(base, 1);
    zu_base_deletepathfind(base, 5);
    EXPECT_EQ(names(), "a c");
    zu_base_freepathfind(base);
    EXPECT_EQ(zu_base_getnbpathfind(base), 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
    // The list works again after being freed.
    zu_base_insertpathfind(base, named("d"));
    EXPECT_EQ(names(), "d");
}

TEST_F(BasePathfindTest, EditsOfAnInstalledBaseReportAndStillHappen)
{
    zu_sys_setdebugmode(0); // assertions report and return
    base->flags |= ZU_BASE_FLAGINSTALLED;
    zu_base_insertpathfind(base, named("late"));
    bool reported = false;
    for (const std::string &l : zu_test_consollines(4))
        reported |= l == "Message: Error, base is allready installed!";
    EXPECT_TRUE(reported);
    EXPECT_EQ(names(), "late");
    base->flags &= ~ZU_BASE_FLAGINSTALLED;
}

TEST_F(BasePathfindTest, ScriptBindingsCountAndReportANullBase)
{
    // The script machine's own blocks come and go with its runs.
    counted = false;
    zu_base_insertpathfind(base, named("one"));
    zu_testrun("graphs", "zu_base_getnbpathfind", {zu_testpointer(base)}, zu_base_ginstall);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    zu_testrun("graphs", "zu_base_getindexedpathfind", {zu_testpointer(base), zu_testint(0)}, zu_base_ginstall);
    EXPECT_EQ(zu_wex_getvariabledresult(), (int32_t)zu_addr32(zu_base_getindexedpathfind(base, 0)));
    zu_winbox_printconsol("-");
    zu_testrun("graphs", "zu_base_getnbpathfind", {zu_testpointer(nullptr)}, zu_base_ginstall);
    EXPECT_NE(zu_test_consollines(1)[0], "-"); // the null base was reported
}

} // namespace
