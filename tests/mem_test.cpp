// Allocation front end: size classes and their class word, no-free-list
// mode, resizing rules, pool life cycle and the script bindings.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_xarray.h"

#include <cstring>
#include <vector>

namespace {

using MemTest = ZuDriverTest;

// This uses no fixture, because the fixture would set the heaps up. Allocating, resizing and
// freeing must work before that, with the size reported as 0 because there is no class word to
// read.
TEST(MemUninitialised, PassesStraightToTheDriver)
{
    zu_sys_install();
    zu_lowmem_init(0);
    uint8_t *p = static_cast<uint8_t *>(zu_mem_alloc(10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x88) << "driver memory, filled, with no class word of ours";
    EXPECT_EQ(zu_mem_getsize(p), 0);
    p[9] = 7;
    p = static_cast<uint8_t *>(zu_mem_realloc(p, 4000));
    EXPECT_EQ(p[9], 7);
    zu_mem_dealloc(p);
    uint8_t *z = static_cast<uint8_t *>(zu_mem_clearalloc(16));
    EXPECT_EQ(z[15], 0);
    zu_mem_dealloc(z);
}

int classword(const void *p)
{
    // The word sits in the four bytes before the pointer handed out: 0 to 3 names a size class, -1
    // a block straight from the memory manager. memcpy reads it without asking for any alignment.
    int32_t c;
    memcpy(&c, static_cast<const uint8_t *>(p) - 4, 4);
    return c;
}

TEST_F(MemTest, SizeClassBoundaries)
{
    // A cell of class c takes 128 x (c + 1) bytes, 4 of them for the class word. 124 bytes fill a
    // class 0 cell exactly, while 125 + 4 = 129 needs class 1.
    struct {
        int size, cls, usable;
    } cases[] = {{1, 0, 124},   {124, 0, 124}, {125, 1, 252}, {252, 1, 252},
                 {253, 2, 380}, {380, 2, 380}, {381, 3, 508}, {508, 3, 508}};
    for (auto c : cases) {
        void *p = zu_mem_alloc(c.size);
        EXPECT_EQ(classword(p), c.cls) << c.size;
        EXPECT_EQ(zu_mem_getsize(p), c.usable) << c.size;
        zu_mem_dealloc(p);
    }
    for (int size : {509, 600}) {
        // The allocation must stay on the very next line, because its recorded line number is
        // compared with this value.
        int line = __LINE__ + 1;
        void *p = zu_mem_alloc(size);
        EXPECT_EQ(classword(p), -1) << size;
        EXPECT_GE(zu_mem_getsize(p), size);
        EXPECT_EQ(zu_lowmem_getblock(0), static_cast<uint8_t *>(p) - 4) << "a block of its own";
        // The recorded name is the last 15 characters of the path, so renaming this file changes
        // the string expected here.
        EXPECT_STREQ(zu_lowmem_getblockfile(0), "ts/mem_test.cpp");
        EXPECT_EQ(zu_lowmem_getblockline(0), line);
        zu_mem_dealloc(p);
    }
    EXPECT_EQ(zu_mem_alloc(0), nullptr);
    EXPECT_EQ(zu_mem_getsize(nullptr), 0);
}

TEST_F(MemTest, SmallBlocksShareChunksOfTheFrontEnd)
{
    // Take cells until one opens a fresh chunk, whatever the pool held.
    std::vector<void *> cells;
    int blocks = zu_lowmem_getnbusedblock();
    // Earlier tests may have left free cells, so the count of blocks has to move before the
    // position inside a chunk is known. The cell that moves it is the first of its chunk, and the
    // 15 below fill the rest.
    while (zu_lowmem_getnbusedblock() == blocks)
        cells.push_back(zu_mem_alloc(40));
    blocks = zu_lowmem_getnbusedblock();
    for (int i = 0; i < 15; i++)
        cells.push_back(zu_mem_alloc(40));
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks) << "16 cells per chunk, no block per request";
    EXPECT_STRNE(zu_lowmem_getblockfile(0), "ts/mem_test.cpp") << "a small request leaves no trace of its caller";
    cells.push_back(zu_mem_alloc(40));
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks + 2) << "the 17th cell opens a chunk: record and cell block";
    for (void *p : cells)
        zu_mem_dealloc(p);
}

TEST_F(MemTest, NoFreeListModeRecordsEveryCaller)
{
    // The result reads the other way round from the name: 0 while the free lists are in use, 1
    // after zu_mem_nofreelist.
    EXPECT_EQ(zu_mem_isfreelistused(), 0);
    zu_mem_nofreelist();
    EXPECT_EQ(zu_mem_isfreelistused(), 1);
    // The allocation has to follow directly on the next line. Its 10 bytes would fit a class 0
    // cell, but in this mode the class word is -1.
    int line = __LINE__ + 1;
    void *p = zu_mem_alloc(10);
    EXPECT_EQ(classword(p), -1);
    EXPECT_STREQ(zu_lowmem_getblockfile(0), "ts/mem_test.cpp");
    EXPECT_EQ(zu_lowmem_getblockline(0), line);
    zu_txarray *x = zu_xarray_newarray(4);
    EXPECT_EQ(zu_xarray_gettype(x), zu_xarray_typearray) << "containers stay exact too";
    zu_xarray_free(x);
    // The mode is global, so it is switched back before the test ends.
    zu_mem_usefreelist();
    EXPECT_EQ(zu_mem_isfreelistused(), 0);
    int blocks = zu_lowmem_getnbusedblock();
    // This block was allocated in the other mode. Its own class word, not the current mode, says
    // where it goes back to, so the modes may change while blocks are live.
    zu_mem_dealloc(p);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks - 1);
}

TEST_F(MemTest, Resizing)
{
    uint8_t *p = static_cast<uint8_t *>(zu_mem_alloc(100));
    for (int i = 0; i < 100; i++)
        p[i] = (uint8_t)i;
    // 200 bytes no longer fit the 124 of class 0, so the content moves to a class 1 cell.
    uint8_t *q = static_cast<uint8_t *>(zu_mem_realloc(p, 200));
    EXPECT_EQ(classword(q), 1);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(q[i], i);

    void *r = zu_mem_realloc(q, 150);
    EXPECT_NE(r, q) << "a class cell is never resized in place, even within its class";
    EXPECT_EQ(classword(r), 1);
    // 2000 is above the 508 bytes of the largest class, so the content leaves the cells. Byte 99
    // has now survived three moves.
    uint8_t *big = static_cast<uint8_t *>(zu_mem_realloc(r, 2000));
    EXPECT_EQ(classword(big), -1);
    EXPECT_EQ(big[99], 99);
    uint8_t *small = static_cast<uint8_t *>(zu_mem_realloc(big, 20));
    EXPECT_EQ(small, big) << "a memory manager block shrinks in place";
    EXPECT_EQ(small[19], 19);

    void *fresh = zu_mem_realloc(nullptr, 40);
    EXPECT_EQ(classword(fresh), 0);
    // Resizing to 0 returns null and ends the block's life, so it is not freed again below.
    EXPECT_EQ(zu_mem_realloc(fresh, 0), nullptr);
    EXPECT_EQ(zu_mem_copyalloc(nullptr, 10), nullptr);
    EXPECT_EQ(zu_mem_copyalloc(small, 0), nullptr);
    void *copy = zu_mem_copyalloc(small, 20);
    EXPECT_EQ(memcmp(copy, small, 20), 0);
    zu_mem_dealloc(copy);
    zu_mem_dealloc(small);
}

// A block's allocation id tells a block freed and allocated again at the
// same address from the one before; cells carry none.
TEST_F(MemTest, AllocationIdsTellReusedAddressesApart)
{
    void *a = zu_mem_alloc(5000);
    // 5000 bytes go to the memory manager, whose blocks carry an id of 0 or more. Cells and null
    // give -1, so an id can tell blocks apart only above the class sizes.
    const int id = zu_mem_getid(a);
    EXPECT_GE(id, 0);
    EXPECT_EQ(zu_mem_getid(a), id) << "the same block keeps its id";
    zu_mem_dealloc(a);
    void *b = zu_mem_alloc(5000); // mostly where a was
    EXPECT_NE(zu_mem_getid(b), id);
    zu_mem_dealloc(b);
    void *cell = zu_mem_alloc(40);
    EXPECT_EQ(zu_mem_getid(cell), -1);
    zu_mem_dealloc(cell);
    EXPECT_EQ(zu_mem_getid(nullptr), -1);
}

TEST_F(MemTest, UninstallFreesOnlyEmptyPools)
{
    // 300 bytes fall in class 2, which holds 253 to 380, hence pool[2] throughout.
    void *a = zu_mem_alloc(300);
    ASSERT_NE(ptr_tmem.pool[2], nullptr);
    zu_mem_uninstall();
    EXPECT_NE(ptr_tmem.pool[2], nullptr) << "a pool holding a cell stays";
    zu_mem_dealloc(a);
    int blocks = zu_lowmem_getnbusedblock();
    zu_mem_uninstall();
    EXPECT_EQ(ptr_tmem.pool[2], nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks - 3) << "handle, chunk and its cells";
    // The pool is built again on demand, so allocating after an uninstall needs no further set-up.
    void *b = zu_mem_alloc(300);
    EXPECT_NE(ptr_tmem.pool[2], nullptr);
    EXPECT_EQ(classword(b), 2);
    zu_mem_dealloc(b);
}

TEST(MemReset, APoolStillInUseGoesWithTheHeaps)
{
    zu_sys_install();
    zu_lowmem_init(0x100000);
    // The pointer is dropped, so the pool still holds a cell when the heaps below it are reset.
    zu_mem_alloc(300);
    zu_lowmem_reset();
    EXPECT_NE(ptr_tmem.pool[2], nullptr) << "kept, not freed";
    zu_lowmem_reset(); // must not touch the stale pool
    zu_lowmem_init(0x100000);
    EXPECT_EQ(ptr_tmem.pool[2], nullptr) << "the next install forgets it";
    zu_lowmem_reset();
}

TEST_F(MemTest, ScriptBindings)
{
    // 600 bytes are above the classes, so the block records its caller, which here is the script's
    // name and line.
    zu_twex *c = zu_testcall("mtest", "zu_mem_alloc", {zu_testint(600)});
    zu_mem_ginstall(c);
    zu_wex_callengine(c, 0);
    // The block outlives the script that asked for it. Two later scripts measure and free it
    // through the same pointer.
    void *p = zu_wex_getvariablearesult();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(zu_lowmem_getblockfile(0), "mtest.wex");
    EXPECT_EQ(zu_lowmem_getblockline(0), 1);
    zu_wex_free(c);

    c = zu_testcall("mtest", "zu_mem_getsize", {zu_testpointer(p)});
    zu_mem_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_GE(zu_wex_getvariabledresult(), 600);
    zu_wex_free(c);

    c = zu_testcall("mtest", "zu_mem_alloc", {zu_testint(-1)});
    zu_mem_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), nullptr) << "a negative size is no small block";
    // The error report takes five console lines, so its heading is the first of the last five.
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);

    c = zu_testcall("mtest", "zu_mem_dealloc", {zu_testpointer(p)});
    zu_mem_ginstall(c);
    // The count is taken after the script is built, because building it allocates blocks too. Only
    // the call itself may lower the count by one.
    int blocks = zu_lowmem_getnbusedblock();
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks - 1);
    zu_wex_free(c);

    c = zu_testcall("mtest", "zu_mem_ginstall", {zu_testint(0)});
    zu_mem_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
}

} // namespace
