// General container: growth of fast arrays, free-list chunks, insertion by
// index and beside a cell, reference counts, access, sorts, copies and
// the script bindings.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_xarray.h"

#include <cstring>
#include <vector>

namespace {

using XarrayTest = ZuDriverTest;

// Builds an empty container of one of the three kinds, so one test body can run over all of them.
// The free lists are off only while the plain array is created: with them on, as
// CopyKeepsCellsAndKindRules shows, even a copy of a plain array comes out as a fast array. They
// are switched on again unconditionally, so a test that wants them off must turn them off after
// calling this.
zu_txarray *make(int type, int size)
{
    if (type == zu_xarray_typearray) {
        zu_mem_nofreelist();
        zu_txarray *x = zu_xarray_newarray(size);
        zu_mem_usefreelist();
        return x;
    }
    return type == zu_xarray_typefastarray ? zu_xarray_newfastarray(size) : zu_xarray_newfreelist(size);
}

// Collects the first int of each cell by following the next-cell calls until null, so a comparison
// checks the order of the links as well as the values. In wider cells the bytes after the first
// four are not looked at.
std::vector<int> ints(zu_txarray *x)
{
    std::vector<int> v;
    for (void *c = zu_xarray_getcellfirst(x, 0); c != nullptr; c = zu_xarray_getnextcell(x, c))
        v.push_back(zu_sys_getint(c, 0));
    return v;
}

// Appends one cell per value and writes it at offset 0. The rest of a wider cell stays zero, since
// this insert hands out cleared cells.
void fill(zu_txarray *x, std::initializer_list<int> values)
{
    for (int v : values)
        zu_sys_setint(zu_xarray_insertcellend(x), 0, v);
}

// True when n bytes all hold 0x88, the byte that marks spare and released cells. With n of 0 it is
// true, so a full array passes the checks on its spare cells.
bool all88(const void *p, int n)
{
    for (int i = 0; i < n; i++)
        if (static_cast<const uint8_t *>(p)[i] != 0x88) return false;
    return true;
}

const int KINDS[] = {zu_xarray_typearray, zu_xarray_typefastarray, zu_xarray_typefreelist};

// On growth the spare is the new count divided by 16, and it is added only when it is at least as
// large as the number of cells being inserted. Up to 15 cells the division gives 0, so each append
// allocates the exact size.
TEST_F(XarrayTest, FastArrayGrowsBySpareOfOnePerSixteen)
{
    zu_txarray *x = zu_xarray_newfastarray(4);
    ASSERT_EQ(zu_xarray_gettype(x), zu_xarray_typefastarray);
    for (int i = 1; i <= 15; i++) {
        zu_xarray_insertcellend(x);
        EXPECT_EQ(x->nbcell, i) << "append " << i << " reallocates to the exact size";
    }
    // The count becomes 16 and 16 / 16 = 1 spare covers the one cell appended, so the capacity is
    // 16 + 1 = 17.
    zu_xarray_insertcellend(x);
    EXPECT_EQ(x->nbcell, 17);
    EXPECT_TRUE(all88(zu_ptr<uint8_t>(x->pointer) + 16 * 4, 4)) << "the spare cell holds the fill byte";
    uint32_t block = x->pointer;
    // The spare cell held 0x88 until now, so a zero here shows that an append clears a spare cell
    // when it hands it out, without touching the block's address.
    int *c17 = static_cast<int *>(zu_xarray_insertcellend(x));
    EXPECT_EQ(x->pointer, block) << "the 17th append uses the spare cell";
    EXPECT_EQ(*c17, 0);
    EXPECT_EQ(x->nbcell, 17);
    EXPECT_EQ(zu_xarray_getnbcell(x), 17);
    zu_xarray_free(x);
}

// Starting from a full block of 40: adding 3 gives 43 / 16 = 2, less than 3, so the capacity is
// exactly 43. Adding 1 gives 41 + 2 = 43, and adding 2 gives 42 + 2 = 44, the boundary where the
// spare just covers the insert.
TEST_F(XarrayTest, FullFastArrayGrowsByCountPlusSpareOnlyWhenSpareCovers)
{
    struct {
        int append, capacity;
    } cases[] = {{3, 43}, {1, 43}, {2, 44}};
    for (auto c : cases) {
        zu_txarray *x = zu_xarray_newfastarray(4);
        zu_xarray_insertblock(x, 0, 40);
        ASSERT_EQ(x->nbcell, 40) << "a block append of 40 leaves no spare (40 / 16 < 40)";
        zu_xarray_insertblock(x, 40, c.append);
        EXPECT_EQ(x->nbcell, c.capacity) << "append " << c.append;
        EXPECT_EQ(zu_xarray_getnbcell(x), 40 + c.append);
        zu_xarray_free(x);
    }
}

TEST_F(XarrayTest, FastArrayDeleteKeepsCapacityUntilPurge)
{
    zu_txarray *x = zu_xarray_newfastarray(4);
    fill(x, {1, 2, 3, 4, 5});
    int capacity = x->nbcell;
    zu_xarray_deletecell(x, 1);
    EXPECT_EQ(ints(x), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(x->nbcell, capacity);
    // Four live cells of 4 bytes end at byte 16, so this looks at the fifth cell, which the delete
    // vacated by moving the later cells down.
    EXPECT_TRUE(all88(static_cast<uint8_t *>(zu_xarray_getptrcell(x)) + 16, 4)) << "the freed end cell is refilled";
    zu_xarray_purge(x);
    EXPECT_EQ(x->nbcell, 4);
    zu_xarray_deleteall(x);
    EXPECT_EQ(x->nbcell, 4) << "deleting all keeps the block";
    EXPECT_NE(zu_xarray_getptrcell(x), nullptr);
    // A purge cuts the block to the live count. With no live cells that means no block at all,
    // whereas deleteall alone only resets the count.
    zu_xarray_purge(x);
    EXPECT_EQ(x->nbcell, 0);
    EXPECT_EQ(zu_xarray_getptrcell(x), nullptr) << "purging an empty fast array frees its block";
    zu_xarray_free(x);
}

// The cell size is rounded up to a multiple of 4, and a standard chunk holds 65536 / cell size
// cells but never fewer than 32. For example 101 becomes 104 and 65536 / 104 = 630, while 2049
// becomes 2052, which would give 31 and is raised to 32. A dynamic list takes 16 cells per chunk
// whatever the size.
TEST_F(XarrayTest, FreeListChunkSizes)
{
    struct {
        int size, cellsize, perchunk;
        bool dynamic;
    } cases[] = {{100, 100, 655, false},  {101, 104, 630, false},  {4, 4, 16384, false},
                 {128, 128, 512, false},  {2048, 2048, 32, false}, {2049, 2052, 32, false},
                 {3000, 3000, 32, false}, {100, 100, 16, true},    {1, 4, 16, true}};
    for (auto c : cases) {
        zu_txarray *x = c.dynamic ? zu_xarray_newdynamicfreelist(c.size) : zu_xarray_newfreelist(c.size);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(zu_xarray_gettype(x), zu_xarray_typefreelist);
        EXPECT_EQ(zu_xarray_getsize(x), c.cellsize) << c.size;
        EXPECT_EQ(x->nbcellperchunk, c.perchunk) << c.size;
        zu_xarray_free(x);
    }
    EXPECT_EQ(zu_xarray_newfreelist(0), nullptr);
    EXPECT_EQ(zu_xarray_newarray(0), nullptr);
    EXPECT_EQ(zu_xarray_newfreelist(INT32_MAX), nullptr) << "a chunk no int can size is refused";
}

TEST_F(XarrayTest, InsertBlockIntoABC)
{
    for (int kind : KINDS) {
        zu_txarray *x = make(kind, 4);
        fill(x, {'a', 'b', 'c'});
        // The block goes in front of the cell now at index 1, so 'b' and 'c' move up by two and
        // the new cells read as zero.
        void *first = zu_xarray_insertblock(x, 1, 2);
        EXPECT_EQ(ints(x), (std::vector<int>{'a', 0, 0, 'b', 'c'})) << "kind " << kind;
        EXPECT_EQ(first, zu_xarray_getcell(x, 1, 0)) << "kind " << kind;
        // With 5 cells, index 5 would be an append and 6 is the first index refused. The count
        // checked next shows that the refusal leaves the container unchanged.
        EXPECT_EQ(zu_xarray_insertcell(x, 6), nullptr) << "index past the end, kind " << kind;
        EXPECT_EQ(zu_xarray_getnbcell(x), 5);
        zu_xarray_free(x);
    }
}

// An empty free list ignores the index it is given and makes the cell its first, so index 7 ends
// up at 0. The two array kinds apply the range check even when empty and refuse the same call.
TEST_F(XarrayTest, EmptyFreeListTakesFirstCellsAtAnyIndex)
{
    zu_txarray *f = zu_xarray_newfreelist(4);
    void *c = zu_xarray_insertcell(f, 7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_xarray_getcell(f, 0, 0), c);
    // Empties the list so that the block insert also starts from no live cells, this time in a
    // list that already has a chunk.
    zu_xarray_deleteall(f);
    void *first = zu_xarray_insertblock(f, 0, 5);
    EXPECT_EQ(zu_xarray_getnbcell(f), 5);
    EXPECT_EQ(first, zu_xarray_getcell(f, 0, 0));
    zu_xarray_free(f);
    for (int kind : {zu_xarray_typearray, zu_xarray_typefastarray}) {
        zu_txarray *x = make(kind, 4);
        EXPECT_EQ(zu_xarray_insertcell(x, 7), nullptr) << "kind " << kind;
        zu_xarray_free(x);
    }
}

TEST_F(XarrayTest, InsertBesideACell)
{
    for (int kind : KINDS) {
        zu_txarray *x = make(kind, 4);
        void *only = zu_xarray_insertnextcurrentcell(x, nullptr);
        ASSERT_NE(only, nullptr) << "a null cell makes the first cell of an empty container";
        zu_sys_setint(only, 0, 2);
        // Null stands for "no neighbour" and is accepted only while the container is empty; now
        // that a cell exists the same call is refused.
        EXPECT_EQ(zu_xarray_insertnextcurrentcell(x, nullptr), nullptr);
        // This one inserts before the given cell, the next line after it. The neighbour is looked
        // up again for each insert because an array may have moved its cells in the meantime,
        // which would leave an older pointer stale.
        zu_sys_setint(zu_xarray_insertlastcurrentcell(x, zu_xarray_getcell(x, 0, 0)), 0, 1);
        zu_sys_setint(zu_xarray_insertnextcurrentcell(x, zu_xarray_getcellend(x, 0)), 0, 3);
        EXPECT_EQ(ints(x), (std::vector<int>{1, 2, 3})) << "kind " << kind;
        zu_xarray_free(x);
    }
}

// Each insert at the front pushes the first cell's index up by one, to 2000 in the end, while its
// address stays the same. Callers may therefore keep pointers to free-list cells, which the array
// kinds do not allow across inserts.
TEST_F(XarrayTest, FreeListCellsNeverMove)
{
    zu_txarray *x = zu_xarray_newfreelist(16);
    void *a = zu_xarray_insertcellend(x);
    for (int i = 0; i < 2000; i++)
        zu_xarray_insertcellfirst(x);
    EXPECT_EQ(zu_xarray_getcellend(x, 0), a);
    EXPECT_EQ(zu_xarray_getcellindex(x, a), 2000);
    zu_xarray_free(x);
}

// The list's count is one per live cell plus the extra references held on cells. Deleting a cell
// that has an extra reference only gives that reference back; the cell itself goes with the next
// delete.
TEST_F(XarrayTest, CellReferenceLifeCycle)
{
    zu_txarray *x = zu_xarray_newfreelist(8);
    fill(x, {10, 20, 30});
    void *b = zu_xarray_getcell(x, 1, 0);
    EXPECT_EQ(zu_xarray_getref(x), 3) << "one per live cell";
    EXPECT_EQ(zu_xarray_currentcellincref(x, b), 1);
    EXPECT_EQ(zu_xarray_getref(x), 4);
    // Takes back the extra reference, so the cell keeps its place and its value.
    zu_xarray_deletecurrentcell(x, b);
    EXPECT_EQ(zu_xarray_getcell(x, 1, 0), b) << "still live, same place";
    EXPECT_EQ(zu_sys_getint(b, 0), 20);
    // No extra reference is left, so this call unlinks the cell and releases it.
    zu_xarray_deletecurrentcell(x, b);
    EXPECT_EQ(ints(x), (std::vector<int>{10, 30}));
    EXPECT_TRUE(all88(b, 8)) << "debug mode fills a released cell";
    void *reused = zu_xarray_insertcellend(x);
    EXPECT_EQ(reused, b) << "released cells are taken first";
    // The cell held 0x88 bytes after its release, so both ints reading zero shows that reuse
    // clears the whole cell.
    EXPECT_EQ(zu_sys_getint(reused, 0), 0);
    EXPECT_EQ(zu_sys_getint(reused, 4), 0);

    // A cell still held keeps the list alive through one free.
    zu_xarray_currentcellincref(x, reused);
    // Each of the three cells loses one reference. The two that nobody holds go away, the held one
    // stays, and the list stays with it until the second free.
    zu_xarray_free(x);
    EXPECT_EQ(zu_xarray_getnbcell(x), 1);
    EXPECT_EQ(zu_xarray_getcell(x, 0, 0), reused);
    zu_xarray_free(x);
}

int released;
// Adds 1 when called with the expected parent and 100 otherwise, so a total of exactly 1 means one
// call with the right pointer. The counter's own address serves as the parent.
void onrelease(void *parent) { released += parent == &released ? 1 : 100; }

TEST_F(XarrayTest, ContainerReferenceNeedsOneFreeEach)
{
    zu_mem_dealloc(zu_mem_alloc(4)); // the front end's class-0 pool stays
    for (int kind : KINDS) {
        // The baseline is taken before the container exists, so the last check covers the handle,
        // the cells and anything else the container allocated.
        int blocks = zu_lowmem_getnbusedblock();
        released = 0;
        zu_txarray *x = make(kind, 4);
        zu_xarray_setparentclass(x, &released, onrelease);
        EXPECT_EQ(zu_xarray_getparentclass(x), &released);
        fill(x, {1, 2});
        // A free list counts its two live cells plus the new reference, giving 3. An array does
        // not count cells, so its first extra reference makes 1.
        EXPECT_EQ(zu_xarray_incref(x), kind == zu_xarray_typefreelist ? 3 : 1);
        // The first free removes the cells but only uses up the extra reference, so the handle is
        // still valid and the release callback has not run. The second free ends the container and
        // calls it.
        zu_xarray_free(x);
        EXPECT_EQ(zu_xarray_getnbcell(x), 0) << "the cells go on the first free, kind " << kind;
        EXPECT_EQ(released, 0);
        zu_xarray_free(x);
        EXPECT_EQ(released, 1) << "kind " << kind;
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks) << "handle and cells returned, kind " << kind;
    }
}

TEST_F(XarrayTest, PurgeReturnsOnlyEmptyChunks)
{
    zu_txarray *x = zu_xarray_newdynamicfreelist(4);
    // Counted after the list was created, so the handle is left out and the differences below come
    // from chunks alone.
    int blocks = zu_lowmem_getnbusedblock();
    for (int i = 0; i < 40; i++)
        zu_xarray_insertcellend(x);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks + 6) << "three chunks of 16, each a record and a cell block";
    void *last = zu_xarray_getcellend(x, 0);
    // Cells 0 to 31 fill exactly the first two chunks of 16, which leaves the third with its 8
    // live cells. The purge can return those two without moving a live cell, as the unchanged
    // address of the last one shows.
    zu_xarray_deleteblock(x, 0, 32);
    zu_xarray_purge(x);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks + 2) << "the two chunks that emptied went back";
    EXPECT_EQ(zu_xarray_getcellend(x, 0), last);
    EXPECT_EQ(zu_xarray_getnbcell(x), 8);
    zu_xarray_free(x);
}

TEST_F(XarrayTest, AccessAtTheEdges)
{
    for (int kind : KINDS) {
        zu_txarray *x = make(kind, 8);
        fill(x, {1, 2, 3});
        EXPECT_EQ(zu_xarray_getcell(x, -1, 0), nullptr);
        EXPECT_EQ(zu_xarray_getcell(x, 3, 0), nullptr);
        // Only the index is checked against the count; the byte offset is added as it is, even
        // beyond the 8-byte cell. The pointer is compared here and not read through.
        EXPECT_EQ(zu_xarray_getcell(x, 2, 100), static_cast<uint8_t *>(zu_xarray_getcell(x, 2, 0)) + 100);
        EXPECT_EQ(zu_xarray_getcellindex(x, zu_xarray_getcell(x, 0, 0)), 0);
        EXPECT_EQ(zu_xarray_getcellindex(x, zu_xarray_getcell(x, 2, 0)), 2);
        // An address that belongs to no cell gives 0, the same as the first cell, so a result of 0
        // does not prove that the cell is in the container.
        EXPECT_EQ(zu_xarray_getcellindex(x, &released), 0);
        EXPECT_EQ(zu_xarray_getnextcell(x, zu_xarray_getcellend(x, 0)), nullptr);
        EXPECT_EQ(zu_xarray_getlastcell(x, zu_xarray_getcellfirst(x, 0)), nullptr);
        EXPECT_EQ(zu_xarray_getlastcell(x, zu_xarray_getcellend(x, 0)), zu_xarray_getcell(x, 1, 0));
        // A write through an index past the end is dropped and a read from there gives 0, so
        // neither adds a cell nor changes the existing ones.
        zu_xarray_setcellint(x, 5, 0, 7);
        EXPECT_EQ(zu_xarray_getcellint(x, 5, 0), 0);
        EXPECT_EQ(ints(x), (std::vector<int>{1, 2, 3}));
        // The value is passed and read back as a float but stored as an 8-byte double, which the
        // byte comparison shows. 1.5 is exact in both formats, so no rounding gets in the way.
        zu_xarray_setcellfloat64(x, 1, 0, 1.5f);
        double d = 1.5;
        EXPECT_EQ(memcmp(zu_xarray_getcell(x, 1, 0), &d, 8), 0) << "kind " << kind;
        EXPECT_EQ(zu_xarray_getcellfloat64(x, 1, 0), 1.5f);
        zu_xarray_setcellint16(x, 0, 2, -2);
        EXPECT_EQ(zu_xarray_getcellint16(x, 0, 2), -2);
        // The bits of -2 in 16 bits are 0xFFFE, which the unsigned reader returns as 65534 without
        // sign extension.
        EXPECT_EQ(zu_xarray_getcelluint16(x, 0, 2), 0xFFFE);
        zu_xarray_free(x);
    }
    EXPECT_EQ(zu_xarray_getcell(nullptr, 0, 0), nullptr);
    EXPECT_EQ(zu_xarray_getnbcell(nullptr), 0);
}

// Records the calls and orders by the first int.
struct calls {
    // The keys of each comparison in call order, first argument first, so a test can check both
    // the argument order and the number of calls.
    std::vector<std::pair<int, int>> seen;
};

// Returns 1 only when a must come after b, and 0 for smaller and for equal keys. Equal keys thus
// never ask for a move, which the stability checks depend on.
int bykey(void *a, void *b, void *user)
{
    int ka = zu_sys_getint(a, 0), kb = zu_sys_getint(b, 0);
    static_cast<calls *>(user)->seen.push_back({ka, kb});
    return ka > kb;
}

// The key goes at offset 0 and the tag at offset 4, so the cells must be at least 8 bytes wide.
// The comparison never reads the tag, which lets it tell equal keys apart after a sort.
void pairs(zu_txarray *x, std::initializer_list<std::pair<int, int>> values)
{
    for (auto v : values) {
        void *c = zu_xarray_insertcellend(x);
        zu_sys_setint(c, 0, v.first);
        zu_sys_setint(c, 4, v.second);
    }
}

// Reads the tags in cell order, which gives the original position of each cell's data after a
// sort.
std::vector<int> tags(zu_txarray *x)
{
    std::vector<int> v;
    for (void *c = zu_xarray_getcellfirst(x, 0); c != nullptr; c = zu_xarray_getnextcell(x, c))
        v.push_back(zu_sys_getint(c, 4));
    return v;
}

TEST_F(XarrayTest, InsertionSortIsStableExchangeSortIsNot)
{
    for (int kind : KINDS) {
        // Two ints, the size of one 8-byte cell, as the working space handed to the sorts.
        int buffer[2];
        calls log;
        zu_txarray *x = make(kind, 8);
        pairs(x, {{3, 0}, {1, 1}, {2, 2}});
        zu_xarray_sort(x, bykey, buffer, &log);
        EXPECT_EQ(tags(x), (std::vector<int>{1, 2, 0})) << "kind " << kind;
        ASSERT_FALSE(log.seen.empty());
        // The cell that stands earlier is passed first: 3 comes before 1 in the input, so the
        // first recorded pair is (3, 1).
        EXPECT_EQ(log.seen[0], std::make_pair(3, 1));
        zu_xarray_free(x);

        // 5, 3, 5', 1 with the two fives told apart by their tag.
        x = make(kind, 8);
        pairs(x, {{5, 0}, {3, 1}, {5, 2}, {1, 3}});
        void *first = zu_xarray_getcellfirst(x, 0);
        zu_xarray_sort(x, bykey, buffer, &log);
        // Sorted keys 1, 3, 5, 5 with tags 3, 1, 0, 2: the fives keep their original order, 0
        // before 2.
        EXPECT_EQ(tags(x), (std::vector<int>{3, 1, 0, 2})) << "kind " << kind;
        EXPECT_EQ(zu_xarray_getcellfirst(x, 0), first) << "cells stay, data moves";
        zu_xarray_deleteall(x);
        pairs(x, {{5, 0}, {3, 1}, {5, 2}, {1, 3}});
        // The log still holds the comparisons of the earlier sorts, and the count below must cover
        // this one alone.
        log.seen.clear();
        zu_xarray_bubblesort(x, bykey, buffer, &log);
        // The result is that of comparing each place with every later one. The first pass gives 1,
        // 5, 5', 3; the second swaps the first five with 3 and so carries it behind the other,
        // giving 1, 3, 5', 5. Four cells take 4 * 3 / 2 = 6 comparisons.
        EXPECT_EQ(tags(x), (std::vector<int>{3, 1, 2, 0})) << "kind " << kind;
        EXPECT_EQ(log.seen.size(), 6u) << "n(n - 1) / 2 comparisons";
        zu_xarray_free(x);
    }
}

TEST_F(XarrayTest, CopyKeepsCellsAndKindRules)
{
    zu_txarray *plain = make(zu_xarray_typearray, 4);
    fill(plain, {1, 2, 3, 4, 5});
    zu_txarray *copy = zu_xarray_copy(plain);
    EXPECT_EQ(zu_xarray_gettype(copy), zu_xarray_typefastarray) << "front end pools are on";
    EXPECT_EQ(copy->nbcell, 5);
    EXPECT_EQ(ints(copy), (std::vector<int>{1, 2, 3, 4, 5}));
    zu_xarray_free(copy);
    zu_xarray_free(plain);

    zu_txarray *fast = zu_xarray_newfastarray(4);
    // Seventeen appends leave a capacity of 17, and the delete then makes one of those cells
    // spare. The copy must have 16 live cells in a block of 17.
    for (int i = 0; i < 17; i++)
        zu_xarray_insertcellend(fast);
    zu_xarray_deletecellend(fast);
    copy = zu_xarray_copy(fast);
    EXPECT_EQ(copy->nbcell, fast->nbcell) << "the copy keeps the spare cells";
    EXPECT_EQ(zu_xarray_getnbcell(copy), 16);
    zu_xarray_free(copy);
    zu_xarray_free(fast);

    zu_txarray *list = zu_xarray_newdynamicfreelist(4);
    copy = zu_xarray_copy(list);
    EXPECT_EQ(zu_xarray_gettype(copy), zu_xarray_typefreelist);
    EXPECT_EQ(zu_xarray_getnbcell(copy), 0);
    // The source has 16 cells per chunk as a dynamic list, but the copy is sized by the standard
    // rule, 65536 / 4 = 16384.
    EXPECT_EQ(copy->nbcellperchunk, 16384) << "a copy gets the standard chunk size";
    zu_xarray_free(copy);
    fill(list, {7, 8});
    zu_xarray_currentcellincref(list, zu_xarray_getcellfirst(list, 0));
    copy = zu_xarray_copy(list);
    EXPECT_EQ(ints(copy), (std::vector<int>{7, 8}));
    // Extra references on cells stay with the source. The copy's count is therefore 2, one for
    // each of its cells.
    EXPECT_EQ(zu_xarray_currentcellgetref(copy, zu_xarray_getcellfirst(copy, 0)), 0);
    EXPECT_EQ(zu_xarray_getref(copy), 2);
    zu_xarray_free(copy);
    // Gives back the extra reference taken above. Without this the free would leave the held cell,
    // and with it the list, alive.
    zu_xarray_deletecellfirst(list);
    zu_xarray_free(list);
}

TEST_F(XarrayTest, InsertOneContainerIntoAnother)
{
    zu_txarray *fast = zu_xarray_newfastarray(4), *list = zu_xarray_newfreelist(4);
    fill(fast, {1, 2});
    fill(list, {7, 8, 9});
    // The cells of a free list do go in, as the next check shows, but the call returns null for
    // such a source. Null here is no sign of failure, unlike in the refused inserts below.
    EXPECT_EQ(zu_xarray_insertxarray(fast, 1, list), nullptr);
    EXPECT_EQ(ints(fast), (std::vector<int>{1, 7, 8, 9, 2}));

    zu_txarray *other = zu_xarray_newfastarray(4);
    fill(other, {5, 6});
    void *first = zu_xarray_insertxarray(fast, 5, other);
    EXPECT_EQ(first, zu_xarray_getcell(fast, 5, 0));
    EXPECT_EQ(ints(fast), (std::vector<int>{1, 7, 8, 9, 2, 5, 6}));
    // The source is also the target, so the cells to copy move while room is made. With 5, 6 and
    // index 1, the pair lands between the two originals, giving 5, 5, 6, 6.
    zu_xarray_insertxarray(other, 1, other);
    EXPECT_EQ(ints(other), (std::vector<int>{5, 5, 6, 6})) << "a container into itself";

    zu_txarray *wide = zu_xarray_newfastarray(8);
    EXPECT_EQ(zu_xarray_insertxarray(wide, 0, other), nullptr);
    EXPECT_EQ(zu_xarray_getnbcell(wide), 0) << "cells of another size are refused";
    EXPECT_EQ(zu_xarray_insertxarray(fast, 8, other), nullptr);
    for (zu_txarray *x : {fast, list, other, wide})
        zu_xarray_free(x);
}

// Blocks the memory manager hands out again keep what was written in them
// (debug mode 0): a grown cell that nobody writes shows as 0x5a.
struct tdirtyheap {
    // Saved by the member initializer, which runs before the constructor body changes the mode, so
    // the destructor can restore what the test started with.
    int mode = zu_sys_getdebugmode();
    tdirtyheap()
    {
        zu_sys_setdebugmode(0);
        std::vector<void *> blocks;
        // All blocks are held at once and released only after the loop, so each size gets a block
        // of its own instead of the one just returned. The sizes range from small to large, to
        // reach the blocks that growing arrays will ask for.
        for (int size : {64, 600, 4000, 70000, 300000}) {
            void *p = zu_mem_alloc(size);
            memset(p, 0x5a, (size_t)size);
            blocks.push_back(p);
        }
        for (void *p : blocks)
            zu_mem_dealloc(p);
    }
    ~tdirtyheap() { zu_sys_setdebugmode(mode); }
};

TEST_F(XarrayTest, ReserveGrowsAFastArrayOnceWithSpareCellsFilled)
{
    tdirtyheap dirty;
    zu_txarray *x = zu_xarray_newfastarray(4);
    fill(x, {1, 2, 3});
    // A reserve allocates exactly the count asked for, with no extra sixteenth on top, and the
    // live cells come over to the new block.
    ASSERT_EQ(zu_xarray_reserve(x, 1000), 1);
    EXPECT_EQ(x->nbcell, 1000);
    EXPECT_EQ(ints(x), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(all88(zu_ptr<uint8_t>(x->pointer) + 3 * 4, 997 * 4)) << "every reserved cell is spare";
    uint32_t block = x->pointer;
    for (int i = 3; i < 1000; i++) {
        int *c = static_cast<int *>(zu_xarray_insertcellend(x));
        // Each spare cell holds 0x88 until its append, so this fails at the first one handed out
        // without being cleared.
        ASSERT_EQ(*c, 0) << "append " << i;
        *c = i + 1;
    }
    EXPECT_EQ(x->pointer, block) << "appends up to the reserve never move the block";
    EXPECT_EQ(x->nbcell, 1000);
    EXPECT_EQ(zu_xarray_getcellint(x, 999, 0), 1000);
    EXPECT_EQ(zu_xarray_reserve(x, 10), 1) << "a smaller reserve leaves the block";
    EXPECT_EQ(x->nbcell, 1000);
    EXPECT_EQ(x->pointer, block);
    EXPECT_EQ(zu_xarray_reserve(x, -1), 0);
    EXPECT_EQ(zu_xarray_reserve(nullptr, 10), 0);
    // At 4 bytes a cell the size in bytes would not fit an int. The refusal leaves the capacity as
    // it was.
    EXPECT_EQ(zu_xarray_reserve(x, INT32_MAX), 0) << "a block no int counts is refused";
    EXPECT_EQ(x->nbcell, 1000);
    zu_xarray_free(x);

    // The other two kinds accept the call and return 1, but their capacity stays at the live
    // count, so success does not promise room there.
    for (int kind : {zu_xarray_typearray, zu_xarray_typefreelist}) {
        zu_txarray *y = make(kind, 4);
        fill(y, {4, 5});
        EXPECT_EQ(zu_xarray_reserve(y, 100), 1) << kind;
        EXPECT_EQ(y->nbcell, 2) << "kind " << kind << " keeps no room";
        EXPECT_EQ(ints(y), (std::vector<int>{4, 5}));
        zu_xarray_free(y);
    }
}

// The copying insert and the growth without clearing, against a plain
// insert and copy, on every kind: seeded inserts anywhere, small and
// large, into arrays with and without room.
TEST_F(XarrayTest, InsertArrayEqualsInsertThenCopy)
{
    tdirtyheap dirty;
    // The fixed seed makes every run draw the same sequence, so a failing round and step can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        // Unsigned arithmetic wraps without undefined behaviour. The low bits of such a generator
        // repeat after short periods, so the next line drops eight of them before taking the
        // remainder. The result lies in 0 to n - 1, and n must be at least 1.
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int kind : KINDS)
        for (int round = 0; round < 20; round++) {
            zu_txarray *a = make(kind, 4), *b = make(kind, 4);
            // Every third round starts with room for 50 cells, so inserts into spare cells are
            // tried as well as those that grow the block.
            if (round % 3 == 0) {
                zu_xarray_reserve(a, 50);
                zu_xarray_reserve(b, 50);
            }
            int value = 1;
            for (int step = 0; step < 12; step++) {
                int n = zu_xarray_getnbcell(a);
                // Steps 3, 7 and 11 insert up to 300 cells and the others up to 5. Drawing the
                // index from n + 1 values includes n itself, the append, and keeps the argument
                // above zero while the array is empty.
                int k = 1 + (step % 4 == 3 ? next(300) : next(5)), at = next(n + 1);
                std::vector<int> cells((size_t)k);
                for (int &c : cells)
                    c = value++;
                void *p = zu_xarray_insertarray(a, at, k, cells.data());
                void *q = zu_xarray_insertblock(b, at, k);
                ASSERT_NE(p, nullptr);
                ASSERT_NE(q, nullptr);
                // Checked before the values are written, since b must receive cleared cells even
                // from the dirtied heap.
                for (int i = 0; i < k; i++)
                    EXPECT_EQ(*static_cast<int *>(zu_xarray_getcell(b, at + i, 0)), 0) << "inserted cells are zero";
                for (int i = 0; i < k; i++)
                    zu_sys_setint(zu_xarray_getcell(b, at + i, 0), 0, cells[(size_t)i]);
                EXPECT_EQ(p, zu_xarray_getcell(a, at, 0)) << "the first inserted cell";
                ASSERT_EQ(ints(a), ints(b)) << "kind " << kind << " round " << round << " step " << step;
                if (kind == zu_xarray_typefastarray) {
                    ASSERT_EQ(a->nbcell, b->nbcell) << "the same growth";
                    // The cells from nbused up to nbcell are the spare ones, and they must hold
                    // the fill byte after every kind of insert.
                    EXPECT_TRUE(all88(zu_ptr<uint8_t>(a->pointer) + a->nbused * 4, (a->nbcell - a->nbused) * 4));
                    EXPECT_TRUE(all88(zu_ptr<uint8_t>(b->pointer) + b->nbused * 4, (b->nbcell - b->nbused) * 4));
                }
            }
            // Cells of the array itself, which the insert moves or reallocates.
            int n = zu_xarray_getnbcell(a), k = n < 40 ? n : 40, at = next(n + 1);
            if (kind != zu_xarray_typefreelist && k > 0) {
                // The expected result is taken from copies made beforehand, because the insert
                // changes the very cells it reads from.
                std::vector<int> expect = ints(a), cells(expect.begin(), expect.begin() + k);
                // Drops the spare cells, so the insert into a fast array has to allocate a new
                // block while its source still lies in the old one.
                zu_xarray_purge(a);
                // Released blocks read 0x88 in debug mode: a stale read shows.
                zu_sys_setdebugmode(1);
                zu_xarray_insertarray(a, at, k, zu_xarray_getcell(a, 0, 0));
                zu_sys_setdebugmode(0);
                expect.insert(expect.begin() + at, cells.begin(), cells.end());
                EXPECT_EQ(ints(a), expect) << "kind " << kind << " round " << round;
            }
            EXPECT_EQ(zu_xarray_insertarray(a, zu_xarray_getnbcell(a) + 1, 1, &value), nullptr);
            EXPECT_EQ(zu_xarray_insertarray(a, 0, 1, nullptr), nullptr);
            EXPECT_EQ(zu_xarray_insertarray(a, 0, 0, &value), nullptr);
            zu_xarray_free(a);
            zu_xarray_free(b);
        }
}

// The insert that leaves cells as they come grows and moves an array as
// the clearing insert does; a fast array's new cells keep their spare
// fill byte or what the heap held, the other kinds clear them.
TEST_F(XarrayTest, UnclearedInsertGrowsAsTheClearingInsert)
{
    tdirtyheap dirty;
    uint32_t seed = 777;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int kind : KINDS)
        for (int round = 0; round < 12; round++) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " round " << round);
            zu_txarray *a = make(kind, 4), *b = make(kind, 4);
            if (round % 3 == 0) {
                zu_xarray_reserve(a, 60);
                zu_xarray_reserve(b, 60);
            }
            int value = 1;
            for (int step = 0; step < 10; step++) {
                int n = zu_xarray_getnbcell(a);
                int k = 1 + (step % 4 == 3 ? next(400) : next(6)), at = next(n + 1);
                // Worked out before the insert, which changes both counts. Only an append that
                // fits in the spare cells has known contents; a grown or shifted block may show
                // anything the memory held.
                bool spare = kind == zu_xarray_typefastarray && a->nbcell - a->nbused >= k && at == n;
                void *p = zu_xarray_insertblockuncleared(a, at, k);
                void *q = zu_xarray_insertblock(b, at, k);
                ASSERT_NE(p, nullptr);
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(p, zu_xarray_getcell(a, at, 0)) << "the first inserted cell";
                if (kind != zu_xarray_typefastarray) {
                    for (int i = 0; i < k; i++)
                        EXPECT_EQ(zu_xarray_getcellint(a, at + i, 0), 0) << "cleared";
                } else if (spare) {
                    EXPECT_TRUE(all88(p, 4 * k)) << "appended spare cells come as they were";
                }
                for (int i = 0; i < k; i++) {
                    zu_sys_setint(zu_xarray_getcell(a, at + i, 0), 0, value);
                    // The value advances only after the second write, so both containers get the
                    // same number in the same cell.
                    zu_sys_setint(zu_xarray_getcell(b, at + i, 0), 0, value++);
                }
                ASSERT_EQ(ints(a), ints(b)) << "step " << step;
                if (kind == zu_xarray_typefastarray) {
                    ASSERT_EQ(a->nbcell, b->nbcell) << "the same growth";
                    EXPECT_TRUE(all88(zu_ptr<uint8_t>(a->pointer) + a->nbused * 4, (a->nbcell - a->nbused) * 4))
                        << "spare cells hold the fill byte";
                }
            }
            EXPECT_EQ(zu_xarray_insertblockuncleared(a, zu_xarray_getnbcell(a) + 1, 1), nullptr);
            EXPECT_EQ(zu_xarray_insertblockuncleared(a, 0, 0), nullptr);
            EXPECT_EQ(zu_xarray_insertblockuncleared(nullptr, 0, 1), nullptr);
            zu_xarray_free(a);
            zu_xarray_free(b);
        }
    // A grown block is not cleared: what the heap held shows.
    zu_txarray *x = zu_xarray_newfastarray(4);
    fill(x, {1});
    bool dirtyseen = false;
    // Adding 5000 cells is always more than the spare of one in sixteen, for example 5001 / 16 =
    // 312, so each round has to grow the block. Up to eight tries are allowed because a single
    // block from the heap could happen to hold zeros; one nonzero byte is enough.
    for (int round = 0; round < 8 && !dirtyseen; round++) {
        int n = zu_xarray_getnbcell(x);
        auto *p = static_cast<uint8_t *>(zu_xarray_insertblockuncleared(x, n, 5000));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 4 * 5000; i++)
            dirtyseen = dirtyseen || p[i] != 0;
        memset(p, 0, 4 * 5000);
    }
    EXPECT_TRUE(dirtyseen) << "no cell is cleared before the caller writes it";
    zu_xarray_free(x);
}

// Each call gets a class of its own: it is built, its operations are bound, it runs from
// instruction 0, and its result is read before the class is freed. The array made by the first
// class outlives it and is used by the later ones.
TEST_F(XarrayTest, ScriptBindings)
{
    zu_twex *c = zu_testcall("xtest", "zu_xarray_newarray", {zu_testint(1 << 20)});
    zu_xarray_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_txarray *x = static_cast<zu_txarray *>(zu_wex_getvariablearesult());
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(zu_lowmem_getblockfile(0), "xtest.wex") << "the script owns the handle";
    zu_wex_free(c);

    // A cell size times a count beyond an int is an error, not a block.
    c = zu_testcall("xtest", "zu_xarray_insertblock", {zu_testpointer(x), zu_testint(0), zu_testint(4096)});
    zu_xarray_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), nullptr);
    // Entry 0 is the oldest of the five newest lines, so the heading must be where a five-line
    // report begins.
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    EXPECT_EQ(zu_xarray_getnbcell(x), 0);
    zu_wex_free(c);

    zu_txarray *list = zu_xarray_newfreelist(1 << 20);
    c = zu_testcall("xtest", "zu_xarray_insertblock", {zu_testpointer(list), zu_testint(0), zu_testint(4096)});
    zu_xarray_ginstall(c);
    // Pushes the previous report's heading out of the last five lines, so the check below can pass
    // only on a heading printed by this call.
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), nullptr) << "no 4 GiB of cells";
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
    zu_xarray_free(list);

    // A zero in place of the container pointer must end in a reported error and a result of 0.
    c = zu_testcall("xtest", "zu_xarray_gettype", {zu_testint(0)});
    zu_xarray_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);

    // The array is still usable after the refused insert, and the pointer the script gets is the
    // address of the cell itself.
    c = zu_testcall("xtest", "zu_xarray_insertcellend", {zu_testpointer(x)});
    zu_xarray_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), zu_xarray_getcell(x, 0, 0));
    zu_wex_free(c);

    c = zu_testcall("xtest", "zu_xarray_setcellfloat",
                    {zu_testpointer(x), zu_testint(0), zu_testint(4), zu_testfloat(2.5f)});
    // The value goes in through one class and comes back through another, so it must have been
    // stored in the array at offset 4 of cell 0. 2.5 is exact as a float, which allows the plain
    // comparison.
    zu_xarray_ginstall(c);
    zu_wex_callengine(c, 0);
    zu_wex_free(c);
    c = zu_testcall("xtest", "zu_xarray_getcellfloat", {zu_testpointer(x), zu_testint(0), zu_testint(4)});
    zu_xarray_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablefresult(), 2.5f);
    zu_wex_free(c);
    zu_xarray_free(x);
}

} // namespace
