// Direct-index tables: hash values checked against the width, cells kept in
// insertion order, out-of-range indexes refused, nested tables freed depth
// first with their release callbacks before the outer one's.
#include "zu_test.h"

#include "zu_hashtable.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <string>

namespace {

std::string order; // tables released, in order, during one test

// Gives each test a block count to compare with at its end. Equal counts mean that the tables,
// containers and nested tables were all given back.
struct HashtableTest : ZuDriverTest {
    int baseline = 0;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // The string is global and would otherwise still hold the releases of the test before.
        order.clear();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
        // Counted last, so that blocks taken by the set up before it are not mistaken for leaks.
        baseline = zu_lowmem_getnbusedblock();
    }
};

// Only the addresses matter: four different pointers to store in cells and recognise again.
int p[4];

TEST_F(HashtableTest, HashValuesBeyondTheWidthAreRefused)
{
    zu_thashtable *t8 = zu_hashtable_new8();
    zu_thashtable *t16 = zu_hashtable_new16();
    // Cut to eight bits, 256 and 65536 would become 0, and 65535 and -1 would become 255. The
    // table must refuse such values and not fold them into a valid bucket.
    for (int h : {256, 65535, 65536, -1, INT32_MIN}) {
        zu_hashtable_insertcell(t8, h, &p[0]);
        EXPECT_EQ(zu_hashtable_getnbcell(t8, h), 0) << h;
    }
    for (int h : {0, 255}) {
        zu_hashtable_insertcell(t8, h, &p[0]);
        EXPECT_EQ(zu_hashtable_getnbcell(t8, h), 1) << h;
    }
    // The same 256 that the narrow table refused is valid here, up to 65535.
    for (int h : {256, 65535}) {
        zu_hashtable_insertcell(t16, h, &p[1]);
        EXPECT_EQ(zu_hashtable_getnbcell(t16, h), 1) << h;
        EXPECT_EQ(zu_hashtable_getpointer(t16, h, 0), &p[1]) << h;
    }
    for (int h : {65536, -1}) {
        zu_hashtable_insertcell(t16, h, &p[1]);
        EXPECT_EQ(zu_hashtable_getnbcell(t16, h), 0) << h;
    }
    zu_hashtable_free(t8);
    zu_hashtable_free(t16);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(HashtableTest, CellsKeepInsertionOrderAndEmptyBucketsGo)
{
    zu_thashtable *t = zu_hashtable_new8();
    zu_hashtable_insertcell(t, 7, &p[0]);
    zu_hashtable_insertcell(t, 7, &p[1]);
    zu_hashtable_insertcell(t, 7, &p[2]);
    EXPECT_EQ(zu_hashtable_getnbcell(t, 7), 3);
    EXPECT_EQ(zu_hashtable_getpointer(t, 7, 0), &p[0]);
    EXPECT_EQ(zu_hashtable_getpointer(t, 7, 2), &p[2]);
    // Deleting a cell moves the later ones down by one: p[1] goes from index 1 to 0 and p[2] from
    // 2 to 1.
    zu_hashtable_deletecell(t, 7, 0);
    EXPECT_EQ(zu_hashtable_getpointer(t, 7, 0), &p[1]);
    EXPECT_EQ(zu_hashtable_getpointer(t, 7, 1), &p[2]);
    zu_hashtable_setpointer(t, 7, 1, &p[3]);
    EXPECT_EQ(zu_hashtable_getpointer(t, 7, 1), &p[3]);

    // The cells go from the back, so the index of the one still to be deleted does not change.
    zu_hashtable_deletecell(t, 7, 1);
    zu_hashtable_deletecell(t, 7, 0);
    EXPECT_EQ(zu_ptr<uint32_t>(t->buckets)[7], 0u); // the bucket's container is gone
    EXPECT_EQ(zu_hashtable_getnbcell(t, 7), 0);
    // An emptied bucket must get a new container on the next insert.
    zu_hashtable_insertcell(t, 7, &p[0]);
    EXPECT_EQ(zu_hashtable_getpointer(t, 7, 0), &p[0]);
    zu_hashtable_free(t);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(HashtableTest, IndexesOutsideTheBucketAreRefused)
{
    zu_thashtable *t = zu_hashtable_new8();
    zu_hashtable_insertcell(t, 3, &p[0]);
    // Bucket 3 has one cell, bucket 4 has none, and 300 is beyond the width. Index 1 is just past
    // the end of bucket 3, and INT32_MAX would overflow if one were added to it.
    for (int h : {3, 4, 300}) {
        for (int i : {-1, 1, INT32_MAX}) {
            zu_hashtable_setpointer(t, h, i, &p[1]);
            zu_hashtable_deletecell(t, h, i);
            zu_hashtable_deletehashtable(t, h, i);
            EXPECT_EQ(zu_hashtable_getpointer(t, h, i), nullptr) << h << " " << i;
            EXPECT_EQ(zu_hashtable_inserthashtable(t, h, i), nullptr) << h << " " << i;
            EXPECT_EQ(zu_hashtable_gethashtable(t, h, i), nullptr) << h << " " << i;
        }
    }
    // None of the refused calls may have touched the one real cell.
    EXPECT_EQ(zu_hashtable_getnbcell(t, 3), 1);
    EXPECT_EQ(zu_hashtable_getpointer(t, 3, 0), &p[0]);
    zu_hashtable_free(t);

    // A null table is accepted by these calls: there is nothing to insert or free, the count is 0
    // and the pointer null.
    zu_hashtable_insertcell(nullptr, 3, &p[0]);
    EXPECT_EQ(zu_hashtable_getnbcell(nullptr, 3), 0);
    EXPECT_EQ(zu_hashtable_getpointer(nullptr, 3, 0), nullptr);
    zu_hashtable_free(nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

// Indexed by the table's number, so the numbers given to onrelease must stay below 8.
int blocksatrelease[8];

// Parent classes are small numbers here: the callback records which table
// went, and how many blocks were still in use at that moment.
void onrelease(void *parent)
{
    // The number was put into the pointer with zu_ptr<void> and is read back as an address. The
    // pointer is never followed.
    int id = (int)zu_addr32(parent);
    order += std::to_string(id);
    blocksatrelease[id] = zu_lowmem_getnbusedblock();
}

TEST_F(HashtableTest, FreeGoesDepthFirstAndCallsEachReleaseAfterItsContents)
{
    // The tables form a tree: 1 holds 2 and 4 in its first and second cell of bucket 1000, and 2
    // holds 3.
    zu_thashtable *outer = zu_hashtable_new16();
    zu_hashtable_setparentclass(outer, zu_ptr<void>(1), onrelease);
    EXPECT_EQ(zu_hashtable_getparentclass(outer), zu_ptr<void>(1));
    zu_hashtable_insertcell(outer, 1000, &p[0]);
    zu_hashtable_insertcell(outer, 1000, &p[1]);
    zu_thashtable *a = zu_hashtable_inserthashtable(outer, 1000, 0);
    zu_thashtable *b = zu_hashtable_inserthashtable(outer, 1000, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 1); // nested tables take their owner's width
    EXPECT_EQ(zu_hashtable_gethashtable(outer, 1000, 0), a);
    zu_hashtable_setparentclass(a, zu_ptr<void>(2), onrelease);
    zu_hashtable_setparentclass(b, zu_ptr<void>(4), onrelease);
    zu_hashtable_insertcell(a, 9, &p[2]);
    zu_thashtable *deep = zu_hashtable_inserthashtable(a, 9, 0);
    zu_hashtable_setparentclass(deep, zu_ptr<void>(3), onrelease);
    // Hash 65535 is accepted this deep only because each nested table took over the 16 bit width.
    zu_hashtable_insertcell(deep, 65535, &p[3]);

    zu_hashtable_insertcell(outer, 5, &p[0]);
    // Table 6 has a parent but no callback. It must be freed without a call, so its number does
    // not appear in the order.
    zu_hashtable_setparentclass(zu_hashtable_inserthashtable(outer, 5, 0), zu_ptr<void>(6), nullptr);

    zu_hashtable_free(outer);
    // Table 3 goes before 2, which holds it, then 4 in the next cell, and the outer table 1 last.
    EXPECT_EQ(order, "3241");
    EXPECT_EQ(blocksatrelease[1], baseline + 1); // only the outer record was left
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

TEST_F(HashtableTest, DeletingCellsAndTablesFreesNestedTables)
{
    zu_thashtable *t = zu_hashtable_new8();
    zu_hashtable_insertcell(t, 1, &p[0]);
    zu_hashtable_insertcell(t, 2, &p[1]);
    zu_hashtable_insertcell(t, 2, &p[2]);
    zu_hashtable_setparentclass(zu_hashtable_inserthashtable(t, 1, 0), zu_ptr<void>(5), onrelease);
    zu_hashtable_setparentclass(zu_hashtable_inserthashtable(t, 2, 0), zu_ptr<void>(6), onrelease);
    zu_hashtable_setparentclass(zu_hashtable_inserthashtable(t, 2, 1), zu_ptr<void>(7), onrelease);

    // Removes only the table hanging on the second cell, so 7 is released and 6 stays.
    zu_hashtable_deletehashtable(t, 2, 1);
    EXPECT_EQ(order, "7");
    EXPECT_EQ(zu_hashtable_gethashtable(t, 2, 1), nullptr);
    EXPECT_EQ(zu_hashtable_getpointer(t, 2, 1), &p[2]); // the cell stays
    zu_hashtable_deletehashtable(t, 2, 1);              // nothing left to free
    // Deleting a cell also releases its nested table 6. The remaining cell moves to index 0.
    zu_hashtable_deletecell(t, 2, 0);
    EXPECT_EQ(order, "76");
    EXPECT_EQ(zu_hashtable_getpointer(t, 2, 0), &p[2]);

    // Table 5 in bucket 1 is the last one left. The table itself survives and only its cells go.
    zu_hashtable_deleteallcell(t);
    EXPECT_EQ(order, "765");
    EXPECT_EQ(zu_hashtable_getnbcell(t, 1), 0);
    EXPECT_EQ(zu_hashtable_getnbcell(t, 2), 0);
    zu_hashtable_insertcell(t, 1, &p[3]); // still usable
    EXPECT_EQ(zu_hashtable_getpointer(t, 1, 0), &p[3]);
    zu_hashtable_free(t);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);
}

struct Call {
    // What a script call left behind: whether an execution error was printed, and the integer and
    // pointer results.
    bool error;
    int32_t d;
    void *a;
};

// Links the bindings, executes the call and frees it. The caller must not use c afterwards.
Call run(zu_twex *c)
{
    zu_hashtable_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    auto lines = zu_test_consollines(6);
    // The six newest lines are taken oldest first. An error report fills the five after the dash,
    // so the dash comes first and the report's heading second. Any other number of printed lines
    // does not count as an error.
    Call r{lines[0] == "-" && lines[1] == "Wex execution error detected:", zu_wex_getvariabledresult(),
           zu_wex_getvariablearesult()};
    zu_wex_free(c);
    return r;
}

TEST_F(HashtableTest, BindingsReachTheTableAndReportNullOnes)
{
    // The table made by the script call is an ordinary one, so its results can be checked with
    // direct calls as well.
    zu_thashtable *t = static_cast<zu_thashtable *>(run(zu_testcall("game", "zu_hashtable_new8", {})).a);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 0);
    run(zu_testcall("game", "zu_hashtable_insertcell", {zu_testpointer(t), zu_testint(200), zu_testpointer(&p[1])}));
    EXPECT_EQ(run(zu_testcall("game", "zu_hashtable_getnbcell", {zu_testpointer(t), zu_testint(200)})).d, 1);
    EXPECT_EQ(
        run(zu_testcall("game", "zu_hashtable_getpointer", {zu_testpointer(t), zu_testint(200), zu_testint(0)})).a,
        &p[1]);
    void *nested =
        run(zu_testcall("game", "zu_hashtable_inserthashtable", {zu_testpointer(t), zu_testint(200), zu_testint(0)})).a;
    EXPECT_EQ(zu_hashtable_gethashtable(t, 200, 0), nested);
    // Freeing through the binding must take the nested table along, which the block count below
    // confirms.
    run(zu_testcall("game", "zu_hashtable_free", {zu_testpointer(t)}));

    zu_thashtable *t16 = static_cast<zu_thashtable *>(run(zu_testcall("game", "zu_hashtable_new16", {})).a);
    EXPECT_EQ(t16->width, 1);
    zu_hashtable_free(t16);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), baseline);

    const char *ops[] = {"zu_hashtable_ginstall",    "zu_hashtable_getparentclass",  "zu_hashtable_setparentclass",
                         "zu_hashtable_free",        "zu_hashtable_getnbcell",       "zu_hashtable_insertcell",
                         "zu_hashtable_deletecell",  "zu_hashtable_deleteallcell",   "zu_hashtable_getpointer",
                         "zu_hashtable_setpointer",  "zu_hashtable_inserthashtable", "zu_hashtable_deletehashtable",
                         "zu_hashtable_gethashtable"};
    // All names get the same three arguments with the null table first. Each must stop with an
    // execution error and leave the integer result at 0.
    for (const char *op : ops) {
        Call r = run(zu_testcall("game", op, {zu_testpointer(nullptr), zu_testint(0), zu_testint(0)}));
        EXPECT_TRUE(r.error) << op;
        EXPECT_EQ(r.d, 0) << op;
    }
}

} // namespace
