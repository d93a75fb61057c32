// Tracked allocations: blocks given back all at once, resizes tracked anew,
// stray releases fatal, bindings recorded under the module.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_memsecure.h"

#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// Starts each test with an empty tracking list and remembers how many blocks were in use before
// it. Tests compare against this baseline to see what was released.
struct MemsecureTest : ZuDriverTest {
    int baseline = 0;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // Every block straight from the memory manager, so that counts of
        // used blocks show each allocation.
        zu_mem_nofreelist();
        zu_memsecure_init();
        // Taken last, so that whatever the set-up itself allocated is already counted.
        baseline = zu_lowmem_getnbusedblock();
    }
};

// Death tests read stderr; the console writes to stdout.
void stdouttostderr() { dup2(2, 1); }

// The list holds 32-bit addresses in order of allocation. It must exist when this is called: after
// zu_memsecure_deallocall the list pointer is null.
uint32_t slot(int i) { return zu_memsecure_listalloc[i]; }

TEST_F(MemsecureTest, TrackedBlocksAreReleasedAllAtOnce)
{
    uint8_t *a = static_cast<uint8_t *>(zu_memsecure_alloc(600));
    uint8_t *b = static_cast<uint8_t *>(zu_memsecure_clearalloc(700));
    // Eight bytes are the seven letters and the terminating zero.
    char *c = static_cast<char *>(zu_memsecure_copyalloc("tracked", 8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[699], 0);
    EXPECT_STREQ(c, "tracked");
    EXPECT_EQ(zu_memsecure_nballoc, 3);
    EXPECT_EQ(slot(2), zu_addr32(c)); // the copy took one slot only
    // Three tracked blocks and the list itself, which is a block too.
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline + 4);

    // A release sets the slot to 0 but neither closes the gap nor lowers the count, so the slots
    // of other blocks keep their numbers.
    zu_memsecure_dealloc(b);
    EXPECT_EQ(zu_memsecure_nballoc, 3);
    EXPECT_EQ(slot(0), zu_addr32(a));
    EXPECT_EQ(slot(1), 0u);

    // Passes over the cleared slot, releases a and c, and then gives back the list.
    zu_memsecure_deallocall();
    EXPECT_EQ(zu_memsecure_nballoc, 0);
    EXPECT_EQ(zu_memsecure_listalloc, nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(MemsecureTest, ResizeTracksTheNewAddressInANewSlot)
{
    uint8_t *a = static_cast<uint8_t *>(zu_memsecure_alloc(600));
    memset(a, 0x5A, 600);
    // The contents move along, the old slot is cleared and the new address goes into the next
    // slot. The count therefore grows to 2 with only one block alive.
    uint8_t *b = static_cast<uint8_t *>(zu_memsecure_realloc(a, 5000));
    EXPECT_EQ(b[0], 0x5A);
    EXPECT_EQ(b[599], 0x5A);
    EXPECT_EQ(zu_memsecure_nballoc, 2);
    EXPECT_EQ(slot(0), 0u);
    EXPECT_EQ(slot(1), zu_addr32(b));

    // A resize to 0 releases the block and tracks null.
    EXPECT_EQ(zu_memsecure_realloc(b, 0), nullptr);
    EXPECT_EQ(zu_memsecure_nballoc, 3);
    EXPECT_EQ(slot(1), 0u);
    EXPECT_EQ(slot(2), 0u);
    // All three slots hold 0 by now, so only the list is left to release.
    zu_memsecure_deallocall();
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(MemsecureTest, NullMatchesAClearedSlotAndReleasesNothing)
{
    void *a = zu_memsecure_alloc(600);
    void *b = zu_memsecure_alloc(600);
    // Leaves a 0 in slot 0. The null released next is looked up like any other address and finds
    // that 0, so it counts as known.
    zu_memsecure_dealloc(a);
    zu_memsecure_dealloc(nullptr);
    EXPECT_EQ(slot(1), zu_addr32(b));
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline + 2); // b and the list
    zu_memsecure_deallocall();
}

TEST_F(MemsecureTest, ResetAndInitForgetBlocksWithoutReleasingThem)
{
    void *a = zu_memsecure_alloc(600);
    // Reset gives back the list but not the blocks in it, so a has to be released through
    // zu_mem_dealloc.
    zu_memsecure_reset();
    EXPECT_EQ(zu_memsecure_nballoc, 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline + 1); // the list went, a stays
    zu_mem_dealloc(a);

    void *b = zu_memsecure_alloc(600);
    // Init drops even the list without releasing it, which is why one more block stays in use than
    // after a reset.
    zu_memsecure_init();
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline + 2); // list and b both stay
    zu_mem_dealloc(b);
}

using MemsecureDeathTest = MemsecureTest;

TEST_F(MemsecureDeathTest, StrayReleasesEndTheProgram)
{
    // Static, so that the lambdas below can use it without a capture.
    static char outside[16];
    // Each case runs in its own child process, so it starts from the state SetUp left and not from
    // that of the case before.
    const std::function<void()> cases[] = {
        [] { zu_memsecure_deallocall(); },
        [] {
            // The first zu_memsecure_deallocall removes the list, so the second finds nothing to
            // release and is fatal, like the call in the case above.
            zu_memsecure_alloc(600);
            zu_memsecure_deallocall();
            zu_memsecure_deallocall();
        },
        [] {
            // The address was tracked once, but releasing everything forgot it.
            void *a = zu_memsecure_alloc(600);
            zu_memsecure_alloc(600);
            zu_memsecure_deallocall();
            zu_memsecure_dealloc(a);
        },
        [] {
            // The resize must move the block for this to be fatal. In the same place, its address
            // would stand in the new slot and the release would succeed.
            void *a = zu_memsecure_alloc(600);
            zu_memsecure_realloc(a, 1000);
            zu_memsecure_dealloc(a);
        },
        [] {
            // The first release cleared the slot, so the address is no longer found.
            void *a = zu_memsecure_alloc(600);
            zu_memsecure_dealloc(a);
            zu_memsecure_dealloc(a);
        },
        [] {
            // The block itself is still allocated here, but tracked addresses are all that counts
            // and the reset forgot them.
            void *a = zu_memsecure_alloc(600);
            zu_memsecure_reset();
            zu_memsecure_dealloc(a);
        },
        [] {
            zu_memsecure_alloc(600);
            zu_memsecure_dealloc(outside);
        },
        [] {
            zu_memsecure_alloc(600);
            zu_memsecure_dealloc(nullptr); // no cleared slot to match
        },
        [] { zu_memsecure_realloc(nullptr, 10); },
    };
    for (const auto &c : cases) {
        // Standard output is redirected inside the block, so only the child is affected.
        EXPECT_EXIT(
            {
                stdouttostderr();
                c();
            },
            testing::ExitedWithCode(1), "Memsecure: Block not allocated!");
    }
}

TEST_F(MemsecureTest, BindingsRecordBlocksUnderTheModule)
{
    zu_twex *c = zu_testcall("game", "zu_memsecure_alloc", {zu_testint(600)});
    zu_memsecure_ginstall(c);
    zu_wex_callengine(c, 0);
    void *a = zu_wex_getvariablearesult();
    zu_wex_free(c);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(slot(0), zu_addr32(a));
    // Steps back from the contents to the block's record: 4 bytes, then the header.
    const tlowmemblock *block = reinterpret_cast<const tlowmemblock *>(static_cast<char *>(a) - 4 - ZU_LOWMEM_HEADER);
    // The header has to be made readable before its file name can be looked at.
    zu_test_unpoison(block, ZU_LOWMEM_HEADER);
    // The name recorded is that of the C++ module and not of the script "game".
    EXPECT_STREQ(block->file, "u_memsecure.cpp"); // the last 15 characters of the path

    c = zu_testcall("game", "zu_memsecure_copyalloc", {zu_testpointer("abc"), zu_testint(4)});
    zu_memsecure_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_STREQ(static_cast<char *>(zu_wex_getvariablearesult()), "abc");
    zu_wex_free(c);

    // Script and C++ calls share one list, so this one call releases both blocks made above.
    c = zu_testcall("game", "zu_memsecure_deallocall", {});
    zu_memsecure_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    EXPECT_EQ(zu_memsecure_nballoc, 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

// Runs one engine call; true when it reported a script error.
bool scripterror(zu_twex *c, void **result = nullptr)
{
    // The marker stands directly before whatever the call prints.
    zu_memsecure_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    // Read while the class still exists.
    if (result != nullptr) *result = zu_wex_getvariablearesult();
    zu_wex_free(c);
    // A report is five lines long, so with the marker it fills exactly six. No output, or output
    // of another length, gives false.
    auto lines = zu_test_consollines(6);
    return lines[0] == "-" && lines[1] == "Wex execution error detected:";
}

TEST_F(MemsecureTest, BindingsRefuseNegativeSizesAndNullClasses)
{
    void *a = zu_memsecure_alloc(600);
    // Starts out non-null, so that the null checked below must come from the refused call.
    void *result = a;
    EXPECT_TRUE(scripterror(zu_testcall("game", "zu_memsecure_alloc", {zu_testint(-8)}), &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(scripterror(zu_testcall("game", "zu_memsecure_clearalloc", {zu_testint(-1)})));
    // The refused copy and the refused resize must leave a as it is: still allocated, still in
    // slot 0, and no slot added.
    EXPECT_TRUE(scripterror(zu_testcall("game", "zu_memsecure_copyalloc", {zu_testpointer(a), zu_testint(-4)})));
    EXPECT_TRUE(scripterror(zu_testcall("game", "zu_memsecure_realloc", {zu_testpointer(a), zu_testint(-4)})));
    EXPECT_EQ(zu_memsecure_nballoc, 1);
    EXPECT_EQ(slot(0), zu_addr32(a));
    EXPECT_TRUE(scripterror(zu_testcall("game", "zu_memsecure_ginstall", {zu_testpointer(nullptr)})));
    EXPECT_FALSE(scripterror(zu_testcall("game", "zu_memsecure_alloc", {zu_testint(0)})));
    EXPECT_EQ(zu_memsecure_nballoc, 2); // size 0 tracks null
    zu_memsecure_deallocall();
}

} // namespace
