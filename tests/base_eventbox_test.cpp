// A level's event-box list: insertion makes the container, deletion and
// freeing free the boxes, look-ups by index, name and record, and the
// script bindings.
#include "zu_test.h"
#include "zu_testlevel.h"
#include "zu_testwex.h"

#include "zu_base.h"
#include "zu_eventbox.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <string>
#include <vector>

namespace {

// The tests work on the fixture's own base; these helpers only add boxes to it and read its list
// back.
class BaseEventboxTest : public ZuBaseTest {
  protected:
    // The base owns the box once it is inserted. The returned pointer is for comparing and
    // look-ups, and is dead as soon as the box is deleted or the list is freed.
    zu_teventbox *insert(const char *name)
    {
        zu_teventbox *b = zu_eventbox_new();
        zu_eventbox_setname(b, name);
        zu_base_inserteventbox(base, b);
        return b;
    }
    // Walks the list by index from 0 to the count, so one comparison of the result checks number
    // and order together.
    std::vector<std::string> names()
    {
        std::vector<std::string> n;
        for (int i = 0; i < zu_base_getnbeventbox(base); i++)
            n.emplace_back(zu_eventbox_getname(zu_base_getindexedeventbox(base, i)));
        return n;
    }
};

// Shared by all tests of the file, so a test that counts calls must set it back to 0 first.
int released = 0;
// The argument is ignored: only the number of calls matters.
void release(void *) { released++; }

} // namespace

TEST_F(BaseEventboxTest, InsertDeleteAndLookUp)
{
    EXPECT_FALSE(base->eventbox);
    zu_base_inserteventbox(base, nullptr);
    EXPECT_FALSE(base->eventbox) << "a null box makes no container";
    zu_teventbox *a = insert("Alpha");
    zu_teventbox *b = insert("beta");
    // Differs from the first box by case alone: the list accepts names that its look-up treats as
    // equal, and "alpha" still finds the earlier box.
    zu_teventbox *c = insert("ALPHA");
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "beta", "ALPHA"}));
    EXPECT_EQ(zu_base_getnamedeventbox(base, "alpha"), a) << "the first match, case ignored";
    EXPECT_EQ(zu_base_getnamedeventbox(base, "BETA"), b);
    EXPECT_EQ(zu_base_getnamedeventbox(base, "gamma"), nullptr);
    EXPECT_EQ(zu_base_geteventboxindex(base, c), 2);
    EXPECT_EQ(zu_base_getindexedeventbox(base, 3), nullptr);
    EXPECT_EQ(zu_base_getindexedeventbox(base, -1), nullptr);
    // 0 for a box that is not the base's, as for the first.
    zu_teventbox *stranger = zu_eventbox_new();
    // An index of 0 therefore does not prove membership; a caller who needs that must compare the
    // box at index 0 with its own.
    EXPECT_EQ(zu_base_geteventboxindex(base, stranger), 0);
    EXPECT_EQ(zu_base_geteventboxindex(base, a), 0);
    EXPECT_EQ(zu_base_geteventboxindex(base, nullptr), 0);
    // It was never inserted, so the base will not free it.
    zu_eventbox_free(stranger);
    // Deleting frees the box (its owner is told) and closes the gap.
    int owner = 0;
    released = 0;
    zu_eventbox_setparentclass(b, &owner, release);
    // Index 1 is "beta"; b must not be used after this, and c moves from index 2 to 1.
    zu_base_deleteeventbox(base, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "ALPHA"}));
    EXPECT_EQ(zu_base_geteventboxindex(base, c), 1);
    // Two boxes are left, at 0 and 1, so 2 and -1 lie just outside on either side and must change
    // nothing.
    zu_base_deleteeventbox(base, 2);
    zu_base_deleteeventbox(base, -1);
    EXPECT_EQ(zu_base_getnbeventbox(base), 2);
    // The base's free frees what is left (the fixture counts the blocks).
}

TEST_F(BaseEventboxTest, FreeingLeavesNoContainerAndTheNextInsertMakesOne)
{
    insert("a");
    insert("b");
    zu_base_freeeventbox(base);
    EXPECT_FALSE(base->eventbox);
    // With the container gone, the count and the look-ups must still answer as for an empty list.
    EXPECT_EQ(zu_base_getnbeventbox(base), 0);
    EXPECT_EQ(zu_base_getindexedeventbox(base, 0), nullptr);
    EXPECT_EQ(zu_base_getnamedeventbox(base, "a"), nullptr);
    insert("c");
    EXPECT_TRUE(base->eventbox);
    EXPECT_EQ(names(), (std::vector<std::string>{"c"}));
}

TEST_F(BaseEventboxTest, NullBaseIsIgnored)
{
    zu_teventbox *b = zu_eventbox_new();
    zu_base_inserteventbox(nullptr, b);
    zu_base_deleteeventbox(nullptr, 0);
    zu_base_freeeventbox(nullptr);
    EXPECT_EQ(zu_base_getnbeventbox(nullptr), 0);
    EXPECT_EQ(zu_base_getindexedeventbox(nullptr, 0), nullptr);
    EXPECT_EQ(zu_base_getnamedeventbox(nullptr, "No_name"), nullptr);
    EXPECT_EQ(zu_base_geteventboxindex(nullptr, b), 0);
    // The insertion into a null base did not take the box, so it still belongs to the test.
    zu_eventbox_free(b);
}

TEST_F(BaseEventboxTest, EditsOfAnInstalledBaseAreReportedAndDone)
{
    // Debug mode 0: the assertion prints and returns.
    zu_sys_setdebugmode(0);
    // Only the flag is set, which is enough to trigger the report without installing the level.
    base->flags |= ZU_BASE_FLAGINSTALLED;
    insert("late");
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready installed!");
    EXPECT_EQ(zu_base_getnbeventbox(base), 1);
    // Moves the console on by a line, so the next check cannot be met by the message the insertion
    // left there.
    zu_winbox_printconsol("-");
    zu_base_deleteeventbox(base, 0);
    EXPECT_EQ(zu_test_consollines(2)[0], "Message: Error, base is allready installed!");
    EXPECT_EQ(zu_base_getnbeventbox(base), 0);
    // The base goes to the fixture's teardown no longer marked as installed.
    base->flags = 0;
}

// Scripts ------------------------------------------------------------------------------------

using BaseEventboxScriptTest = ZuWithWexTools<BaseEventboxTest>;

TEST_F(BaseEventboxScriptTest, ScriptsFillAndSearchTheList)
{
    int32_t result = zu_testrunwexfile({"dim base,long",
                                        "dim box,long",
                                        "dim found,long",
                                        "dim n,int",
                                        "base = zu_base_new()",
                                        "box = zu_eventbox_new()",
                                        "zu_eventbox_setname box, \"string::first\"",
                                        "zu_base_inserteventbox base, box",
                                        "box = zu_eventbox_new()",
                                        "zu_eventbox_setname box, \"string::second\"",
                                        "zu_base_inserteventbox base, box",
                                        "found = zu_base_getnamedeventbox(base, \"string::SECOND\")",
                                        "n = zu_base_geteventboxindex(base, found) * 10",
                                        "zu_base_deleteeventbox base, 0",
                                        "n = n + zu_base_getnbeventbox(base)",
                                        "found = zu_base_getindexedeventbox(base, 0)",
                                        "if found, ==, box",
                                        "n = n + 100",
                                        "endif",
                                        "zu_base_free base",
                                        "end n"});
    // "second" is found at index 1, giving 10; one box remains after the deletion, giving 11; that
    // box, now at index 0, is the one still held in box, which adds 100. Each digit thus points to
    // the step that failed.
    EXPECT_EQ(result, 111);
}
