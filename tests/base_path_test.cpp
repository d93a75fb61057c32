// Level path list: a path named like one in the list replaces it in its
// slot, deletion and copies, index-of answers, edits of an installed base,
// the status totals and the script bindings.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_base.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_path.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <string>
#include <vector>

namespace {

using BasePathTest = ZuBaseScriptTest;

std::vector<std::string> freed;
// The owner has to be a zero-terminated string here, since its text is what gets recorded.
void releasename(void *owner) { freed.push_back(static_cast<const char *>(owner)); }

// The caller owns the returned path until it is inserted into a base; a path that is never
// inserted must be freed by hand.
zu_tpath *named(const char *name, int keys = 0)
{
    zu_tpath *p = zu_path_new();
    zu_path_setname(p, name);
    for (int i = 0; i < keys; i++)
        zu_path_insertkey(p, 0);
    return p;
}

// Copies the names in slot order, so the result stays valid when paths are freed later.
std::vector<std::string> names(zu_tbase *base)
{
    std::vector<std::string> v;
    for (int i = 0; i < zu_base_getnbpath(base); i++)
        v.push_back(zu_path_getname(zu_base_getindexedpath(base, i)));
    return v;
}

} // namespace

TEST_F(BasePathTest, SameNameInAnyCaseReplacesThePathInItsSlot)
{
    // Static, so the text outlives the test body should the owner be released late, and not const
    // because it is passed as a void pointer.
    static char oldowner[] = "old";
    zu_tpath *old = named("Patrol", 1);
    zu_path_setparentclass(old, oldowner, releasename);
    zu_base_insertpath(base, named("gate"));
    zu_base_insertpath(base, old);
    zu_base_insertpath(base, named("exit"));
    // Emptied after the setup, so whatever is recorded next comes from the replacement alone.
    freed.clear();
    // Three keys against the old path's one, so the key count shows which path the slot holds.
    zu_tpath *replacement = named("PATROL", 3);
    zu_base_insertpath(base, replacement);
    // The old path was freed (its owner told) and the new one took slot 1.
    EXPECT_EQ(freed, (std::vector<std::string>{"old"}));
    EXPECT_EQ(names(base), (std::vector<std::string>{"gate", "PATROL", "exit"}));
    EXPECT_EQ(zu_base_getindexedpath(base, 1), replacement);
    // The same path again stays where it is, whole.
    zu_base_insertpath(base, replacement);
    // Freeing the slot before storing into it would destroy the very path being inserted; the
    // unchanged count and the three keys rule that out.
    EXPECT_EQ(zu_base_getnbpath(base), 3);
    EXPECT_EQ(zu_path_getnbkey(zu_base_getindexedpath(base, 1)), 3);
    zu_base_insertpath(base, nullptr);
    zu_base_insertpath(nullptr, nullptr);
    EXPECT_EQ(zu_base_getnbpath(base), 3);
}

TEST_F(BasePathTest, DeleteCopyAndFreeAll)
{
    for (const char *n : {"a", "b", "c"})
        zu_base_insertpath(base, named(n, 2));
    zu_base_deletepath(base, 1);
    // Only a and c are left, so 2 is already past the end.
    zu_base_deletepath(base, 2);
    zu_base_deletepath(base, -1);
    EXPECT_EQ(names(base), (std::vector<std::string>{"a", "c"}));
    // A copy is appended under the same name, keys its own.
    zu_base_copypath(base, 0);
    // Three paths exist after the first copy, so index 3 copies nothing.
    zu_base_copypath(base, 3);
    // Unlike an insert, a copy does not replace the path of the same name, so "a" is in the list
    // twice.
    EXPECT_EQ(names(base), (std::vector<std::string>{"a", "c", "a"}));
    zu_tpath *copy = zu_base_getindexedpath(base, 2);
    EXPECT_NE(copy, zu_base_getindexedpath(base, 0));
    // Both paths start with two keys. Removing one from the copy must leave the original at two.
    zu_path_deletekey(copy, 0);
    EXPECT_EQ(zu_path_getnbkey(zu_base_getindexedpath(base, 0)), 2);
    // The name finds the first.
    EXPECT_EQ(zu_base_getnamedpath(base, "A"), zu_base_getindexedpath(base, 0));
    EXPECT_EQ(zu_base_getnamedpath(base, "missing"), nullptr);
    zu_base_freepath(base);
    EXPECT_EQ(zu_base_getnbpath(base), 0);
    EXPECT_EQ(base->path.address, 0u);
    // The freed list must be usable again, starting from an empty address.
    zu_base_insertpath(base, named("again"));
    EXPECT_EQ(names(base), (std::vector<std::string>{"again"}));
}

TEST_F(BasePathTest, IndexOfAPathNotInTheListIsZero)
{
    zu_base_insertpath(base, named("a"));
    zu_base_insertpath(base, named("b"));
    // Has the same name as entry 1, so a search by name would answer 1. The expected 0 shows that
    // the path itself is compared.
    zu_tpath *stranger = named("b");
    EXPECT_EQ(zu_base_getpathindex(base, zu_base_getindexedpath(base, 1)), 1);
    EXPECT_EQ(zu_base_getpathindex(base, zu_base_getindexedpath(base, 0)), 0);
    EXPECT_EQ(zu_base_getpathindex(base, stranger), 0);
    EXPECT_EQ(zu_base_getpathindex(base, nullptr), 0);
    EXPECT_EQ(zu_base_getindexedpath(base, 2), nullptr);
    EXPECT_EQ(zu_base_getindexedpath(base, -1), nullptr);
    EXPECT_EQ(zu_base_getnbpath(nullptr), 0);
    EXPECT_EQ(zu_base_getnamedpath(nullptr, "a"), nullptr);
    // It never entered a list, so the base will not free it.
    zu_path_free(stranger);
}

TEST_F(BasePathTest, EditsOfAnInstalledBaseAreReportedAndDone)
{
    zu_sys_setdebugmode(0);
    base->flags = ZU_BASE_FLAGINSTALLED;
    zu_base_insertpath(base, named("p"));
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready installed!");
    EXPECT_EQ(zu_base_getnbpath(base), 1);
    // This marker pushes the first report back, so finding the text at the same position again
    // proves that the copy reported too.
    zu_winbox_printconsol("-");
    zu_base_copypath(base, 0);
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready installed!");
    EXPECT_EQ(zu_base_getnbpath(base), 2);
    base->flags = 0;
}

TEST_F(BasePathTest, StatusCountsPathsAndTheirKeys)
{
    zu_base_insertpath(base, named("a", 3));
    zu_base_insertpath(base, named("b", 4));
    zu_base_printstatus(base);
    // The second line sums the keys of all the paths: 3 + 4 = 7.
    EXPECT_EQ(zu_test_consollines(2), (std::vector<std::string>{"Nb path:2", "Nb path key:7"}));
}

TEST_F(BasePathTest, ScriptBindings)
{
    // The script machine's own blocks come and go with its runs.
    counted = false;
    zu_tpath *p = named("scripted");
    zu_testrun("paths", "zu_base_insertpath", {zu_testpointer(base), zu_testpointer(p)}, zu_base_ginstall);
    // The pointer must come through the script call unchanged and be the one stored.
    EXPECT_EQ(zu_base_getindexedpath(base, 0), p);
    zu_testrun("paths", "zu_base_getnbpath", {zu_testpointer(base)}, zu_base_ginstall);
    EXPECT_EQ(zu_testregistervalue(0), 1u);
    zu_winbox_printconsol("-");
    // The C function answers 0 for a null base, but the script binding stops with an execution
    // error that names the C source.
    zu_testrun("paths", "zu_base_getnbpath", {zu_testpointer(nullptr)}, zu_base_ginstall);
    std::vector<std::string> lines = zu_test_consollines(6);
    EXPECT_EQ(lines[1], "Wex execution error detected:");
    EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_base\"");
}
