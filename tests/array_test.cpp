// Counted arrays: exact insertion and deletion, access, typed cells, the
// two sorts and the script bindings.
#include "zu_test.h"

#include "zu_array.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <cstring>
#include <vector>

namespace {

using ArrayTest = ZuDriverTest;

// Expands to two arguments, the file and the line, which the debug functions take as their last
// parameters; the line is the one where F is written.
#define F __FILE__, __LINE__

// Owns a counted array of 4-byte ints for one test. The destructor frees the block, so pass it by
// pointer or reference: a copy would hold the same address and release it a second time.
struct intarray {
    int32_t nbcell = 0;
    void *pointer = nullptr;
    explicit intarray(std::initializer_list<int> values)
    {
        // The insert returns the address of the new last cell, and the value is written there at
        // offset 0.
        for (int v : values)
            zu_sys_setint(zu_array_insertcellenddebug(&nbcell, &pointer, 4, F), 0, v);
    }
    ~intarray() { zu_array_freedebug(&nbcell, &pointer, F); }
    std::vector<int> values() const
    {
        std::vector<int> v;
        for (int i = 0; i < nbcell; i++)
            v.push_back(zu_array_getcellint(nbcell, pointer, 4, i, 0));
        return v;
    }
};

TEST_F(ArrayTest, InsertBlockIntoABC)
{
    intarray a({'a', 'b', 'c'});
    // Two cells go in at index 1, so 'b' and 'c' move from 1 and 2 to 3 and 4. The gap is cleared,
    // and the block now needs 5 x 4 = 20 bytes.
    void *first = zu_array_insertblockdebug(&a.nbcell, &a.pointer, 4, 1, 2, F);
    EXPECT_EQ(a.values(), (std::vector<int>{'a', 0, 0, 'b', 'c'}));
    EXPECT_EQ(first, zu_array_getcell(a.nbcell, a.pointer, 4, 1, 0));
    EXPECT_EQ(zu_mem_getsize(a.pointer), 124) << "a 20-byte block is a class-0 cell";

    intarray b({'a', 'b', 'c'});
    void *before = b.pointer;
    // With 3 cells the valid insertion indexes are 0 to 3, where 3 appends. Index 4 or -1 returns
    // null and leaves the count and the block as they were.
    EXPECT_EQ(zu_array_insertcelldebug(&b.nbcell, &b.pointer, 4, 4, F), nullptr);
    EXPECT_EQ(b.nbcell, 3);
    EXPECT_EQ(b.pointer, before);
    EXPECT_EQ(zu_array_insertcelldebug(&b.nbcell, &b.pointer, 4, -1, F), nullptr);
    zu_sys_setint(zu_array_insertcelldebug(&b.nbcell, &b.pointer, 4, 3, F), 0, 'd');
    EXPECT_EQ(b.values(), (std::vector<int>{'a', 'b', 'c', 'd'}));

    int src[2] = {7, 8};
    zu_array_insertarraydebug(&b.nbcell, &b.pointer, 4, 0, 2, src, F);
    EXPECT_EQ(b.values(), (std::vector<int>{7, 8, 'a', 'b', 'c', 'd'}));
    EXPECT_EQ(zu_array_insertarraydebug(&b.nbcell, &b.pointer, 4, 0, 2, nullptr, F), nullptr);
}

// The unwritten insert moves the cells around the new ones as the cleared
// insert does and refuses the same requests; only the new cells differ.
TEST_F(ArrayTest, UnclearedInsertPlacesCellsAsTheClearedOne)
{
    // The first six cases succeed: into an empty array, at the front, inside, at the end, and with
    // growth from 160 to 1360 bytes. The last three are refused: an index past the end, a negative
    // index and a count of zero.
    const struct {
        int n, at, count;
    } cases[] = {{0, 0, 3}, {3, 0, 2}, {3, 1, 2}, {3, 3, 1}, {40, 7, 300}, {200, 200, 5},
                 {3, 4, 1}, {3, -1, 1}, {3, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " cells, " << c.count << " at " << c.at);
        intarray cleared({}), unwritten({});
        // Values from 1000 up are distinct and never 0, so a misplaced old cell cannot pass for a
        // cleared new one.
        for (int i = 0; i < c.n; i++)
            for (intarray *a : {&cleared, &unwritten})
                zu_sys_setint(zu_array_insertcellenddebug(&a->nbcell, &a->pointer, 4, F), 0, 1000 + i);
        void *a = zu_array_insertblockdebug(&cleared.nbcell, &cleared.pointer, 4, c.at, c.count, F);
        void *b = zu_array_insertblockuncleareddebug(&unwritten.nbcell, &unwritten.pointer, 4, c.at, c.count, F);
        ASSERT_EQ(a == nullptr, b == nullptr);
        ASSERT_EQ(cleared.nbcell, unwritten.nbcell);
        if (b == nullptr) continue;
        EXPECT_EQ(b, zu_array_getcell(unwritten.nbcell, unwritten.pointer, 4, c.at, 0));
        // The new cells have no defined content after this insert. Zeroing them here lets the
        // comparison of the whole arrays test the placement of the old cells.
        for (int i = 0; i < c.count; i++)
            zu_sys_setint(static_cast<int32_t *>(b) + i, 0, 0);
        EXPECT_EQ(cleared.values(), unwritten.values());
    }
}

TEST_F(ArrayTest, DeleteBlock)
{
    intarray a({1, 2, 3});
    // 2 + 2 is past the 3 cells, so the whole request is refused; it is not cut down to the one
    // cell that exists.
    zu_array_deleteblockdebug(&a.nbcell, &a.pointer, 4, 2, 2, F);
    EXPECT_EQ(a.values(), (std::vector<int>{1, 2, 3})) << "2 cells from index 2 do not fit";
    zu_array_deletecellfirstdebug(&a.nbcell, &a.pointer, 4, F);
    EXPECT_EQ(a.values(), (std::vector<int>{2, 3}));
    zu_array_deletecellenddebug(&a.nbcell, &a.pointer, 4, F);
    EXPECT_EQ(a.values(), (std::vector<int>{2}));

    intarray b({1, 2, 3});
    // Deleting the last cells releases the block and nulls the pointer. The check on this count
    // accepts an unchanged number and fails only if it rises.
    int blocks = zu_lowmem_getnbusedblock();
    zu_array_deleteblockdebug(&b.nbcell, &b.pointer, 4, 0, 3, F);
    EXPECT_EQ(b.nbcell, 0);
    EXPECT_EQ(b.pointer, nullptr);
    EXPECT_LE(zu_lowmem_getnbusedblock(), blocks);
}

TEST_F(ArrayTest, CreateCopyAquireAndRefusals)
{
    // A stale count and an address that is no array block: the zeros below show that a refused
    // create resets both.
    int32_t n = 9;
    void *p = &n;
    EXPECT_EQ(zu_array_createdebug(&n, &p, 0, 3, F), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(p, nullptr);
    // A cell size times a count beyond an int is refused, not wrapped.
    EXPECT_EQ(zu_array_createdebug(&n, &p, 1 << 16, 1 << 16, F), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_NE(zu_array_createdebug(&n, &p, 8, 3, F), nullptr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(zu_array_getcellint(n, p, 8, 2, 4), 0);
    // Four cells of 2^30 bytes would need 2^32 bytes, beyond an int. Unlike a refused create, a
    // refused insert keeps the existing array and its count.
    EXPECT_EQ(zu_array_insertcelldebug(&n, &p, 1 << 30, 0, F), nullptr);
    EXPECT_EQ(n, 3);

    int src[3] = {4, 5, 6};
    int32_t cn = 0;
    void *cp = nullptr;
    zu_array_copydebug(&cn, &cp, 4, 3, src, F);
    EXPECT_EQ(cn, 3);
    EXPECT_EQ(memcmp(cp, src, 12), 0);

    // Zero cells forgets the block without releasing it.
    void *kept = cp;
    int blocks = zu_lowmem_getnbusedblock();
    EXPECT_EQ(zu_array_aquiredebug(0, &cp, 4, F), nullptr);
    EXPECT_EQ(cp, nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks);
    // The call with zero cells cleared cp, so the saved address is the only way back to the block.
    cp = kept;
    zu_array_aquiredebug(200, &cp, 4, F);
    EXPECT_EQ(zu_array_getcellint(200, cp, 4, 2, 0), 6) << "contents kept while growing";
    EXPECT_GE(zu_mem_getsize(cp), 800);
    // The acquire call took its count by value and left cn at 3, so it is brought in line with the
    // block before the free.
    cn = 200;
    zu_array_freedebug(&cn, &cp, F);
    zu_array_freedebug(&n, &p, F);
}

TEST_F(ArrayTest, AccessAndTypedCells)
{
    int32_t n = 0;
    void *p = nullptr;
    EXPECT_EQ(zu_array_getcellend(n, p, 8, 0), nullptr);
    zu_array_createdebug(&n, &p, 8, 4, F);
    uint8_t *base = static_cast<uint8_t *>(p);
    // An address inside a cell counts as that cell: 21 / 8 gives 2.
    EXPECT_EQ(zu_array_getcellindex(n, p, 8, base + 2 * 8 + 5), 2);
    // Addresses outside the array give 0, the same answer as cell 0, so a result of 0 does not
    // prove that the address was inside.
    EXPECT_EQ(zu_array_getcellindex(n, p, 8, base - 1), 0);
    EXPECT_EQ(zu_array_getcellindex(n, p, 8, base + 4 * 8), 0);
    EXPECT_EQ(zu_array_getcell(n, p, 8, 4, 0), nullptr);
    // The offset is not checked against the cell size: 8 + 20 = 28 lies in cell 3.
    EXPECT_EQ(zu_array_getcell(n, p, 8, 1, 20), base + 28) << "any offset";
    EXPECT_EQ(zu_array_getcellend(n, p, 8, 0), base + 24);

    zu_array_setcellfloat64(n, p, 8, 1, 0, 0.5f);
    double half = 0.5;
    EXPECT_EQ(memcmp(base + 8, &half, 8), 0);
    EXPECT_EQ(zu_array_getcellfloat64(n, p, 8, 1, 0), 0.5f);
    // 200 does not fit a signed byte and reads back as 200 - 256 = -56.
    zu_array_setcellint8(n, p, 8, 2, 3, 200);
    EXPECT_EQ(zu_array_getcellint8(n, p, 8, 2, 3), -56);
    EXPECT_EQ(zu_array_getcelluint8(n, p, 8, 2, 3), 200);
    // Only bytes 24 to 27 become 0xFF. Bytes 28 to 31 keep the zeros from the create, so the sign
    // is not extended.
    zu_array_setcellint64(n, p, 8, 3, 0, -1);
    EXPECT_EQ(zu_array_getcelluint64(n, p, 8, 3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(zu_array_getcellint(n, p, 8, 3, 4), 0) << "int64 moves one word";
    zu_array_setcellvoid(n, p, 8, 0, 0, &n);
    EXPECT_EQ(zu_array_getcellvoid(n, p, 8, 0, 0), &n);
    // Index 9 of 4 cells: the write is dropped and the read gives 0.
    zu_array_setcellint(n, p, 8, 9, 0, 5);
    EXPECT_EQ(zu_array_getcellint(n, p, 8, 9, 0), 0);
    zu_array_freedebug(&n, &p, F);
}

// Nonzero when a belongs after b. Only the first word is compared, so cells with equal keys give 0
// whatever their tags.
int greater(void *a, void *b, void *) { return zu_sys_getint(a, 0) > zu_sys_getint(b, 0); }

TEST_F(ArrayTest, StableSortAgainstExchangeSort)
{
    // 5, 3, 5', 1: the key in the first word, a tag in the second.
    const int cells[] = {5, 0, 3, 1, 5, 2, 1, 3};
    // tmp has room for exactly one 8-byte cell and must grow with the cell size.
    int a[8], b[8], tmp[2];
    memcpy(a, cells, sizeof a);
    memcpy(b, cells, sizeof b);
    zu_array_sort(4, a, 8, greater, tmp, nullptr);
    EXPECT_EQ(std::vector<int>(a, a + 8), (std::vector<int>{1, 3, 3, 1, 5, 0, 5, 2}));
    // Exchanging a cell with a smaller later one can reverse equal keys: 5 3 5' 1, then 3 5 5' 1,
    // 1 5 5' 3 and 1 3 5' 5.
    zu_array_bubblesort(4, b, 8, greater, tmp, nullptr);
    EXPECT_EQ(std::vector<int>(b, b + 8), (std::vector<int>{1, 3, 3, 1, 5, 2, 5, 0}));
    // A single cell needs no comparison, so the null function must not be called.
    zu_array_sort(1, b, 8, nullptr, tmp, nullptr);
}

TEST_F(ArrayTest, ScriptBindingsWriteBackCountAndAddress)
{
    // Keeps the registers alive from one call to the next.
    zu_twex *keep = zu_wex_new("keep");
    zu_twex *c = zu_testcall("atest", "zu_array_create",
                             {zu_testregister('d', 5), zu_testregister('a', 5), zu_testint(4), zu_testint(3)});
    // Binds the operation named in the script, so it has to come before the run.
    zu_array_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    // Each register number takes three slots: d5 is read at 15 and a5 at 17.
    int32_t n = (int32_t)zu_testregistervalue(3 * 5);
    void *p = zu_ptr<void>(zu_testregistervalue(3 * 5 + 2));
    EXPECT_EQ(n, 3);
    ASSERT_NE(p, nullptr);
    zu_wex_free(c);

    c = zu_testcall("atest", "zu_array_insertcell",
                    {zu_testregister('d', 5), zu_testregister('a', 5), zu_testint(4), zu_testint(1)});
    zu_array_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(3 * 5), 4u);
    // The address is read again because the insert may have moved the block. Cell 1 then starts 4
    // bytes into it.
    void *q = zu_ptr<void>(zu_testregistervalue(3 * 5 + 2));
    EXPECT_EQ(zu_wex_getvariablearesult(), static_cast<uint8_t *>(q) + 4);
    zu_wex_free(c);

    struct {
        int size, nbblock;
    } refused[] = {{0, 3}, {4, 0}, {1 << 16, 1 << 16}};
    for (auto r : refused) {
        c = zu_testcall("atest", "zu_array_create",
                        {zu_testregister('d', 6), zu_testregister('a', 6), zu_testint(r.size), zu_testint(r.nbblock)});
        zu_array_ginstall(c);
        zu_winbox_printconsol("-");
        zu_wex_callengine(c, 0);
        // A refused create ends the script with an execution error and a result of -1.
        EXPECT_EQ(zu_wex_getvariabledresult(), -1) << r.size << " x " << r.nbblock;
        EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
        zu_wex_free(c);
    }

    c = zu_testcall("atest", "zu_array_free", {zu_testregister('d', 5), zu_testregister('a', 5)});
    zu_array_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_testregistervalue(3 * 5), 0u);
    EXPECT_EQ(zu_testregistervalue(3 * 5 + 2), 0u);
    zu_wex_free(c);
    zu_wex_free(keep);
}

} // namespace

namespace {

// Typed cells written and read by scripts: the script's value kinds reach
// the cell and come back with the cell type's sign and width.
TEST_F(ArrayTest, TypedCellsFromScripts)
{
    // Offset 2 in cell 1 is byte 10. A pointer stored there covers bytes 10 to 17 and runs into
    // cell 2, which still lies inside the 32 bytes.
    alignas(8) uint8_t cells[4 * 8] = {};
    zu_twex *keep = zu_wex_new("keep"); // keeps the result registers
    // Cell 1 at offset 2 of four 8-byte cells; a value after it for setters.
    auto run = [](zu_twex *c) {
        zu_array_ginstall(c);
        zu_wex_callengine(c, 0);
        zu_wex_free(c);
    };
    auto get = [&](const char *name) {
        run(zu_testcall("atest", name,
                        {zu_testint(4), zu_testpointer(cells), zu_testint(8), zu_testint(1), zu_testint(2)}));
    };
    auto set = [&](const char *name, zu_testarg value) {
        run(zu_testcall("atest", name,
                        {zu_testint(4), zu_testpointer(cells), zu_testint(8), zu_testint(1), zu_testint(2), value}));
    };
    set("zu_array_setcellint16", zu_testint(-3));
    // -3 is 0xFFFD in 16 bits, and the low byte comes first in memory.
    EXPECT_EQ(cells[8 + 2], 0xFD);
    get("zu_array_getcellint16");
    EXPECT_EQ(zu_wex_getvariabledresult(), -3);
    get("zu_array_getcelluint16");
    // The same two bytes read without a sign: 65536 - 3.
    EXPECT_EQ(zu_wex_getvariabledresult(), 65533);
    set("zu_array_setcellfloat", zu_testfloat(1.5f));
    get("zu_array_getcellfloat");
    EXPECT_EQ(zu_wex_getvariablefresult(), 1.5f);
    set("zu_array_setcellvoid", zu_testpointer(cells));
    get("zu_array_getcellvoid");
    EXPECT_EQ(zu_wex_getvariablearesult(), cells);
    zu_wex_free(keep);
}

} // namespace
