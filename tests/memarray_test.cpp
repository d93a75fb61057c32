// Cell pools: hand-out order, reuse, reinit, the fatal over-return and the
// script bindings.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_memarray.h"

#include <cstdio>

namespace {

// Death tests read stderr; the report itself goes to the console.
void tostderr(const char *message, tlowmemblock *) { fprintf(stderr, "%s\n", message); }

using MemarrayTest = ZuDriverTest;

// Cells are 16 bytes, so cell i starts at storage + 16 * i. The pool hands them out from the last
// to the first: 32, 16, 0.
TEST_F(MemarrayTest, ThreeCellPool)
{
    zu_tmemarray *pool = zu_memarray_new(16, 3);
    uint8_t *storage = pool->storage;
    EXPECT_EQ(zu_memarray_getnbtotalcell(pool), 3);
    uint8_t *expected[] = {storage + 32, storage + 16, storage};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(zu_memarray_alloc(pool), expected[i]);
        EXPECT_EQ(zu_memarray_getnbusedcell(pool), i + 1);
    }
    // A pool with all its cells out answers null; it does not grow.
    EXPECT_EQ(zu_memarray_alloc(pool), nullptr);
    EXPECT_EQ(zu_memarray_getnbfreecell(pool), 0);

    zu_memarray_dealloc(pool, storage + 16);
    EXPECT_EQ(zu_memarray_alloc(pool), storage + 16) << "the returned cell comes back first";

    // The cell is dirtied before it goes back, so that the zero read afterwards can only come from
    // zu_memarray_clearalloc.
    storage[16] = 0x55;
    zu_memarray_dealloc(pool, storage + 16);
    EXPECT_EQ(zu_memarray_clearalloc(pool), storage + 16);
    EXPECT_EQ(storage[16], 0);

    // All three cells are out at this point. Reinit makes them free without a dealloc for each and
    // starts the order again at the top cell.
    zu_memarray_reinit(pool);
    EXPECT_EQ(zu_memarray_getnbfreecell(pool), 3);
    EXPECT_EQ(zu_memarray_alloc(pool), storage + 32);
    zu_memarray_free(pool);
}

TEST_F(MemarrayTest, ReturningMoreCellsThanThePoolHasIsFatal)
{
    // EXPECT_EXIT runs the block in a child process, so the exit ends only that child. The new
    // pool already has 3 of 3 cells free, and one more return would make 4.
    EXPECT_EXIT(
        {
            zu_lowmem_setcrccallback(tostderr);
            zu_tmemarray *pool = zu_memarray_new(16, 3);
            zu_memarray_dealloc(pool, pool->storage);
        },
        testing::ExitedWithCode(1), "Error found in zu_memarray_dealloc\\(\\)\\.");
}

TEST_F(MemarrayTest, RefusesPoolsNoIntCanSize)
{
    EXPECT_EQ(zu_memarray_new(0, 3), nullptr);
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(zu_memarray_new(1 << 16, 1 << 16), nullptr);
    EXPECT_EQ(zu_memarray_new(4, -1), nullptr);
}

TEST_F(MemarrayTest, ScriptBindings)
{
    // Held from before the first call until the end, so that a script class exists whenever one of
    // the c classes is freed.
    zu_twex *keep = zu_wex_new("keep");
    zu_twex *c = zu_testcall("ptest", "zu_memarray_new", {zu_testregister('a', 5), zu_testint(8), zu_testint(2)});
    zu_memarray_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    // Each register number spans three variables and the address is the third, so a5 is variable 3
    // * 5 + 2 = 17.
    zu_tmemarray *pool = zu_ptr<zu_tmemarray>(zu_testregistervalue(3 * 5 + 2));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->nbcell, 2);
    zu_wex_free(c);

    // The pool outlives the class whose call made it; it is freed by hand at the end.
    c = zu_testcall("ptest", "zu_memarray_alloc", {zu_testpointer(pool), zu_testregister('a', 6)});
    zu_memarray_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(3 * 6 + 2), zu_addr32(pool->storage + 8));
    zu_wex_free(c);

    struct {
        int cellsize, nbcell;
    } refused[] = {{0, 2}, {1 << 16, 1 << 16}};
    for (auto r : refused) {
        c = zu_testcall("ptest", "zu_memarray_new",
                        {zu_testregister('a', 7), zu_testint(r.cellsize), zu_testint(r.nbcell)});
        zu_memarray_ginstall(c);
        // The marker pushes an earlier report up by a line. Without it, a second round that
        // reported nothing would still find the first round's heading five lines from the end.
        zu_winbox_printconsol("-");
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariabledresult(), -1);
        EXPECT_EQ(zu_testregistervalue(3 * 7 + 2), 0u);
        EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
        zu_wex_free(c);
    }

    // A null pool has no used cells. The call before this one left -1, so a stale result would
    // show.
    c = zu_testcall("ptest", "zu_memarray_getnbusedcell", {zu_testint(0)});
    zu_memarray_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_wex_free(c);
    zu_memarray_free(pool);
    zu_wex_free(keep);
}

} // namespace
