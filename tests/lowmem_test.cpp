// Memory manager: layout numbers, split and merge, resizing, debug checks,
// fatal reports.
#include "zu_test.h"

#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"

#include <cstring>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct LowmemTest : ::testing::Test {
    void SetUp() override
    {
        zu_sys_setdebugmode(1);
        zu_mem_usefreelist(); // other suites may leave it set: it moves every resize
        zu_lowmem_init(0x100000);
    }
    void TearDown() override
    {
        zu_lowmem_reset();
        zu_lowmem_setfillwhole(0);
        zu_sys_setdebugmode(1);
    }
};

void *alloc(int size) { return zu_lowmem_allocdebug(size, __FILE__, __LINE__); }
void release(void *p) { zu_lowmem_deallocdebug(p, __FILE__, __LINE__); }
uint32_t a32(const void *p) { return (uint32_t)reinterpret_cast<uintptr_t>(p); }

// Death tests read stderr; the console writes to stdout.
void stdouttostderr() { dup2(2, 1); }

TEST(LowmemUninitialised, ReportsFixedFigures)
{
    zu_lowmem_init(0);
    EXPECT_EQ(zu_lowmem_gettotal(), 8000000u);
    EXPECT_EQ(zu_lowmem_getfree(), 8000000u);
    EXPECT_EQ(zu_lowmem_getlargest(), 8000000u);
    EXPECT_EQ(zu_lowmem_getused(), 0u);
    EXPECT_EQ(zu_lowmem_getblockid(0), -1);
    EXPECT_EQ(zu_lowmem_getline(0), -1);
    EXPECT_EQ(zu_lowmem_getblockline(0), 0);
    EXPECT_EQ(zu_lowmem_getsize("x"), 0);
    // Before initialisation blocks come straight from the driver, filled.
    uint8_t *p = static_cast<uint8_t *>(alloc(10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x88);
    EXPECT_EQ(p[9], 0x88);
    release(p);
}

TEST_F(LowmemTest, FreshHeapFigures)
{
    EXPECT_EQ(zu_lowmem_getnbheap(), 1);
    EXPECT_EQ(zu_lowmem_gettotal(), 1048576u);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
    EXPECT_EQ(zu_lowmem_getlargest(), 1048504u);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), 0);
    EXPECT_EQ(zu_lowmem_getmaxused(), 72u);
}

TEST_F(LowmemTest, OneByteBlock)
{
    void *p = alloc(1);
    EXPECT_EQ(zu_lowmem_getsize(p), 4);
    EXPECT_EQ(zu_lowmem_getused(), 108u);
    EXPECT_EQ(zu_lowmem_getblocksize(0), 56u);
    EXPECT_EQ(zu_lowmem_getmaxused(), 20u + 56u); // end offset of the block
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u - 56u);
    release(p);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
}

TEST_F(LowmemTest, OwnerTagIdsAndFill)
{
    uint8_t *p = static_cast<uint8_t *>(zu_lowmem_allocdebug(20, "/a/very/long/path/to/zu_something.cpp", 77));
    tstr file;
    ASSERT_EQ(zu_lowmem_getfile(file, 0), 0);
    EXPECT_STREQ(file, &"zu_something.cpp"[1]); // the last 15 characters
    EXPECT_EQ(zu_lowmem_getline(0), 77);
    // Ids: the first free block is 0, the split remainder 1, the block 2.
    EXPECT_EQ(zu_lowmem_getblockid(0), 2);
    for (int i = 0; i < 20; i++) EXPECT_EQ(p[i], 0x88);
    void *q = alloc(20);
    EXPECT_EQ(zu_lowmem_getblockid(0), 4); // newest first
    release(q);
    release(p);
}

TEST_F(LowmemTest, ExactFitIsHandedOutWhole)
{
    // Carve a hole of exactly needed + 52 bytes between two used blocks.
    void *a = alloc(100 + 52); // 204-byte block
    void *guard = alloc(4);
    release(a);
    void *b = alloc(100); // needs 152, the hole is 204 = 152 + 52: not split
    EXPECT_EQ(b, a);
    EXPECT_EQ(zu_lowmem_getsize(b), 152);
    release(b);
    void *c = alloc(96); // needs 148, 204 = 148 + 56: split
    EXPECT_EQ(zu_lowmem_getsize(c), 96);
    release(c);
    release(guard);
}

TEST_F(LowmemTest, BestFitFirstOfEqualSizes)
{
    std::vector<void *> blocks;
    for (int i = 0; i < 5; i++) blocks.push_back(alloc(64));
    release(blocks[1]);
    release(blocks[3]);
    void *p = alloc(64);
    EXPECT_EQ(p, blocks[1]);
    release(p);
    for (int i : {0, 2, 4}) release(blocks[i]);
}

// The heap's free last block against a hole of the same size below it:
// the hole wins the tie; the last block serves when it alone fits.
TEST_F(LowmemTest, FreeLastBlockLosesATieToAHoleBelow)
{
    // 1048556 free bytes: a 524248-byte block, a 60-byte guard, and a last
    // block of 524248 left.
    void *a = alloc(524196);
    void *guard = alloc(8);
    release(a);
    ASSERT_EQ(zu_lowmem_getnbfreeblock(), 2);
    void *first = alloc(524196);
    EXPECT_EQ(first, a);
    void *second = alloc(524196);
    EXPECT_EQ(a32(second), a32(guard) + 60);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 0);
    release(second);
    release(first);
    release(guard);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
}

TEST_F(LowmemTest, ThreeNeighboursMergeInAnyOrder)
{
    int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (auto &order : orders) {
        void *b[3] = {alloc(100), alloc(100), alloc(100)};
        void *guard = alloc(8);
        for (int k : order) release(b[k]);
        EXPECT_EQ(zu_lowmem_getnbfreeblock(), 2) << order[0] << order[1] << order[2];
        release(guard);
        EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
        EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
    }
}

TEST_F(LowmemTest, SecondHeapIsReturnedFirstIsKept)
{
    void *big = alloc(1000000);
    void *other = alloc(200000); // cannot fit the first heap
    EXPECT_EQ(zu_lowmem_getnbheap(), 2);
    EXPECT_EQ(zu_lowmem_gettotal(), 2u * 1048576u);
    release(other);
    EXPECT_EQ(zu_lowmem_getnbheap(), 1);
    EXPECT_EQ(zu_lowmem_gettotalmax(), 2u * 1048576u);
    release(big);
    EXPECT_EQ(zu_lowmem_getnbheap(), 1);
}

TEST_F(LowmemTest, LargeRequestGetsItsOwnHeapSize)
{
    void *p = alloc(3000000);
    ASSERT_NE(p, nullptr);
    uint32_t needed = 3000052;
    EXPECT_EQ(zu_lowmem_gettotal(), 1048576u + needed + needed / 2 + 65556);
    release(p);
}

// A heap given back and taken again may come from memory the system kept
// for reuse, dirty with its last contents: it is still filled whole, in
// mode 0 too, and holds its blocks as a fresh one does.
TEST_F(LowmemTest, HeapTakenAgainAfterChurnIsFilledWhole)
{
    zu_sys_setdebugmode(0);
    const int size = 20 << 20;
    for (int round = 0; round < 3; round++) {
        uint8_t *p = static_cast<uint8_t *>(alloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(zu_lowmem_getnbheap(), 2);
        bool filled = true;
        for (int i = 0; i < size && filled; i += 4093)
            filled = p[i] == 0x88;
        EXPECT_TRUE(filled && p[size - 1] == 0x88) << "round " << round;
        uint8_t *small = static_cast<uint8_t *>(alloc(1000));
        memset(p, 0x11 + round, (size_t)size);
        release(small);
        release(p);
        EXPECT_EQ(zu_lowmem_getnbheap(), 1);
    }
}

// The address of the first byte that the heap holding p has not written
// since it was made: from there on every byte reads as the fill byte once
// reached. 0 outside the heaps.
uint32_t freshfrom(const void *p)
{
    uint32_t a = zu_addr32(p);
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        uint32_t start = ptr_tlowmem.heap[i];
        zu_test_unpoison(zu_ptr<void>(start), 20);
        if (a >= start && a - start < zu_ptr<tlowmemheap>(start)->size) return start + zu_lowmem_getheapfresh(i);
    }
    return 0;
}

// Bytes from p to p + n that are not the fill byte as a reader sees them.
uint32_t notfill(const uint8_t *p, uint32_t n)
{
    uint32_t fresh = freshfrom(p), bad = 0;
    zu_test_unpoison(p, n);
    for (uint32_t o = 0; o < n; o++)
        bad += zu_addr32(p + o) < fresh && p[o] != 0x88;
    return bad;
}

// Bytes of every heap from its mark plus one header on: all fill bytes.
bool cleanabovemarks()
{
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        const uint8_t *p = zu_ptr<uint8_t>(ptr_tlowmem.heap[i]);
        zu_test_unpoison(p, 20);
        uint32_t size = zu_ptr<tlowmemheap>(ptr_tlowmem.heap[i])->size, from = zu_lowmem_getheapmaxused(i) + 52;
        if (from < size && notfill(p + from, size - from) != 0) return false;
    }
    return true;
}

// A shrink whose upper neighbour is free fills all of that neighbour, also
// what released blocks left there in mode 0; fills may stop where a heap has
// never been written, so that part must hold nothing but fill bytes. Heaps
// filled whole when made and heaps filled as they are reached alike.
TEST_F(LowmemTest, ShrinkIntoAFreeNeighbourFillsWhatReleasesLeft)
{
    for (int whole : {1, 0})
    for (int mode : {0, 1, 2}) {
        zu_lowmem_reset();
        zu_lowmem_setfillwhole(whole);
        zu_sys_setdebugmode(mode);
        zu_lowmem_init(0x100000);
        std::mt19937 rng(mode + 5);
        std::vector<uint8_t *> live;
        for (int step = 0; step < 1500; step++) {
            int what = (int)(rng() % 4);
            if (what <= 1 || live.empty()) {
                int size = 1 + (int)(rng() % (rng() % 8 == 0 ? 60000 : 600));
                uint8_t *p = static_cast<uint8_t *>(alloc(size));
                memset(p, 0x10 + step % 64, (size_t)size);
                live.push_back(p);
            } else {
                size_t k = rng() % live.size();
                uint8_t *p = live[k];
                if (what == 2) {
                    release(p);
                    live.erase(live.begin() + (long)k);
                } else {
                    int size = zu_lowmem_getsize(p);
                    int smaller = size > 60 ? size - 56 - (int)(rng() % (size_t)(size - 59)) : size;
                    if (smaller < 1) smaller = 1;
                    ASSERT_EQ(zu_lowmem_reallocdebug(p, smaller, __FILE__, __LINE__), p);
                    if (zu_lowmem_getsize(p) == size) continue;
                    // The block has given its tail to the free block after it,
                    // whose data must now be fill bytes throughout.
                    zu_test_unpoison(p - 52, 52);
                    const tlowmemblock *n = zu_ptr<tlowmemblock>(zu_ptr<tlowmemblock>(zu_addr32(p - 52))->nextmemory);
                    zu_test_unpoison(n, 52);
                    ASSERT_EQ(n->used, 0);
                    const uint8_t *d = reinterpret_cast<const uint8_t *>(n) + 52;
                    ASSERT_EQ(notfill(d, n->size - 52), 0u) << "whole " << whole << " mode " << mode << " step " << step;
                }
            }
            if (step % 100 == 99) {
                ASSERT_TRUE(cleanabovemarks()) << "whole " << whole << " mode " << mode << " step " << step;
            }
        }
        for (uint8_t *p : live) release(p);
        zu_lowmem_setfillwhole(0);
    }
}

// After a shrink has given the fill byte back to the free last block, what
// later blocks carved from that block write there must be filled again by
// the next shrink into it, in every mode, also far below the heap's mark.
TEST_F(LowmemTest, ShrinkIntoTheFreeLastBlockRefillsWhatWasWrittenSince)
{
    for (int mode : {0, 1, 2}) {
        zu_lowmem_reset();
        zu_sys_setdebugmode(mode);
        zu_lowmem_init(0x100000);
        uint8_t *p = static_cast<uint8_t *>(alloc(4000));
        // The mark goes high, then the blocks above p go back to the last block.
        uint8_t *high = static_cast<uint8_t *>(alloc(200000));
        memset(high, 0x11, 200000);
        release(high);
        ASSERT_EQ(zu_lowmem_reallocdebug(p, 2000, __FILE__, __LINE__), p);
        for (int round = 0; round < 3; round++) {
            const int sizes[] = {100, 3000, 60000 >> round};
            std::vector<uint8_t *> above;
            for (int size : sizes) {
                uint8_t *q = static_cast<uint8_t *>(alloc(size));
                memset(q, 0x20 + round, (size_t)size);
                above.push_back(q);
            }
            for (uint8_t *q : above) release(q);
            int size = zu_lowmem_getsize(p);
            ASSERT_EQ(zu_lowmem_reallocdebug(p, size - 200, __FILE__, __LINE__), p);
            zu_test_unpoison(p - 52, 52);
            const tlowmemblock *n = zu_ptr<tlowmemblock>(zu_ptr<tlowmemblock>(zu_addr32(p - 52))->nextmemory);
            zu_test_unpoison(n, 52);
            ASSERT_EQ(n->nextmemory, 0u);
            const uint8_t *d = reinterpret_cast<const uint8_t *>(n) + 52;
            EXPECT_EQ(notfill(d, n->size - 52), 0u) << "mode " << mode << " round " << round;
            EXPECT_TRUE(cleanabovemarks()) << "mode " << mode << " round " << round;
        }
        release(p);
    }
}

TEST_F(LowmemTest, ShrinkMakesFreeBlockOrChangesNothing)
{
    uint8_t *p = static_cast<uint8_t *>(alloc(400));
    void *guard = alloc(8);
    memset(p, 7, 400);
    EXPECT_EQ(zu_lowmem_reallocdebug(p, 400 - 52, __FILE__, __LINE__), p); // 52 less: no change
    EXPECT_EQ(zu_lowmem_getsize(p), 400);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
    EXPECT_EQ(zu_lowmem_reallocdebug(p, 400 - 56, __FILE__, __LINE__), p); // 56 less: a free block
    EXPECT_EQ(zu_lowmem_getsize(p), 344);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 2);
    EXPECT_EQ(zu_lowmem_getheapfree(0), 1048556u - 452u - 60u + 56u);
    EXPECT_EQ(p[343], 7);
    release(guard);
    release(p);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
}

TEST_F(LowmemTest, ShrinkIntoFreeNeighbourMovesItsHeader)
{
    uint8_t *p = static_cast<uint8_t *>(alloc(400));
    EXPECT_EQ(zu_lowmem_reallocdebug(p, 100, __FILE__, __LINE__), p);
    EXPECT_EQ(zu_lowmem_getsize(p), 100);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u - 152u);
    release(p);
}

TEST_F(LowmemTest, GrowInPlaceOrMove)
{
    uint8_t *p = static_cast<uint8_t *>(alloc(100));
    memset(p, 5, 100);
    EXPECT_EQ(zu_lowmem_reallocdebug(p, 1000, __FILE__, __LINE__), p);
    EXPECT_EQ(zu_lowmem_getsize(p), 1000);
    EXPECT_EQ(p[99], 5);
    void *guard = alloc(8);
    uint8_t *q = static_cast<uint8_t *>(zu_lowmem_reallocdebug(p, 2000, __FILE__, __LINE__));
    EXPECT_NE(q, p);
    EXPECT_EQ(q[0], 5);
    EXPECT_EQ(q[99], 5);
    release(guard);
    release(q);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
}

TEST_F(LowmemTest, ReallocEdges)
{
    void *p = zu_lowmem_reallocdebug(nullptr, 40, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zu_lowmem_reallocdebug(p, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), 0);
    EXPECT_EQ(alloc(0), nullptr);
    release(nullptr);
}

TEST_F(LowmemTest, AlignedBlocks)
{
    for (int align : {1, 2, 16, 64, 256}) {
        uint8_t *p = static_cast<uint8_t *>(zu_lowmem_allocaligndebug(100, align, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(a32(p) % align, 0u);
        uint8_t *start = p - 1;
        while (*start == 0xFF) start--;
        EXPECT_EQ(*start, 0);
        EXPECT_GE(p - start, 1);
        EXPECT_EQ(zu_lowmem_getsizealign(p), zu_lowmem_getsize(start));
        zu_lowmem_deallocaligndebug(p, __FILE__, __LINE__);
    }
    EXPECT_EQ(zu_lowmem_allocaligndebug(10, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), 0);
}

TEST_F(LowmemTest, ModeZeroKeepsOldContents)
{
    zu_sys_setdebugmode(0);
    uint8_t *p = static_cast<uint8_t *>(alloc(64));
    memset(p, 0x11, 64);
    release(p);
    uint8_t *q = static_cast<uint8_t *>(alloc(64));
    EXPECT_EQ(q, p);
    EXPECT_EQ(q[10], 0x11);
    release(q);
    zu_sys_setdebugmode(1);
    q = static_cast<uint8_t *>(alloc(64));
    EXPECT_EQ(q[10], 0x88);
    release(q);
    zu_test_unpoison(q, 64);
    EXPECT_EQ(q[10], 0x88);
}

TEST_F(LowmemTest, CustomHeapAndPrimaryHeap)
{
    static uint8_t area[65536];
    zu_lowmem_addcustomheap(area, sizeof area);
    ASSERT_EQ(zu_lowmem_getnbheap(), 2);
    zu_lowmem_setprimaryheap(reinterpret_cast<tlowmemheap *>(area));
    uint8_t *p = static_cast<uint8_t *>(alloc(100));
    EXPECT_TRUE(p > area && p < area + sizeof area);
    release(p);
    EXPECT_EQ(zu_lowmem_getnbheap(), 2); // custom heaps stay
    zu_lowmem_setprimaryheap(nullptr);
    p = static_cast<uint8_t *>(alloc(100));
    EXPECT_FALSE(p > area && p < area + sizeof area);
    release(p);
}

TEST_F(LowmemTest, IdCallbackFiresOnWatchedId)
{
    static int seen = -1;
    zu_lowmem_setidcallback([](tlowmemblock *b) { seen = b->id; }, 4);
    void *a = alloc(10); // id 2
    EXPECT_EQ(seen, -1);
    void *b = alloc(10); // id 4
    EXPECT_EQ(seen, 4);
    release(b);
    release(a);
}

using LowmemDeathTest = LowmemTest;

TEST_F(LowmemDeathTest, DamagedHeaderCaughtInModeTwo)
{
    EXPECT_EXIT(
        {
            stdouttostderr();
            zu_sys_setdebugmode(2);
            uint8_t *p = static_cast<uint8_t *>(zu_lowmem_allocdebug(10, "victim.cpp", 11));
            zu_test_unpoison(p - 52, 52);
            p[-52 + 48] ^= 1; // a bit of the stored check value
            zu_lowmem_allocdebug(10, "caller.cpp", 42);
        },
        testing::ExitedWithCode(1),
        "Velkoran Zu memory manager error:\nCrc check failled, file:caller.cpp, line:42\n"
        "Crash address:0x[0-9a-f]{8} Block id:2 File:victim.cpp Line:11");
}

TEST_F(LowmemDeathTest, UnknownBlockRelease)
{
    EXPECT_EXIT(
        {
            stdouttostderr();
            static char outside[16];
            release(outside + 4);
        },
        testing::ExitedWithCode(1), "Could not deallocate unknow block: 0x[0-9a-f]{8}\nCrash address:0x00000000");
}

// An address inside a heap that starts no block: what lies before it reads
// as links out of every heap, which the release must not follow.
TEST_F(LowmemDeathTest, ReleaseOfAnAddressInsideABlock)
{
    EXPECT_EXIT(
        {
            stdouttostderr();
            zu_sys_setdebugmode(2);
            uint8_t *p = static_cast<uint8_t *>(zu_lowmem_allocdebug(200, "a.cpp", 1));
            memset(p, 0xFF, 200);
            release(p + 100);
        },
        testing::ExitedWithCode(1), "Could not deallocate unknow block: 0x[0-9a-f]{8}\nCrash address:0x00000000");
}

TEST_F(LowmemDeathTest, ErrorCallbackReplacesReport)
{
    EXPECT_EXIT(
        {
            zu_lowmem_setcrccallback([](const char *message, tlowmemblock *) { fprintf(stderr, "cb<%s>\n", message); });
            static char outside[16];
            release(outside);
        },
        testing::ExitedWithCode(1), "cb<Could not deallocate unknow block: 0x");
}

TEST_F(LowmemDeathTest, PrimaryHeapErrors)
{
    EXPECT_EXIT(
        {
            stdouttostderr();
            static char notaheap[64];
            zu_lowmem_setprimaryheap(reinterpret_cast<tlowmemheap *>(notaheap));
        },
        testing::ExitedWithCode(1), "Error found in zu_lowmem_setprimaryheap\\(\\), unknow heap used");
}

TEST_F(LowmemDeathTest, OverrunInsideAHeapIsSeenBySanitizer)
{
#if defined(ZU_ASAN)
    EXPECT_DEATH(
        {
            uint8_t *p = static_cast<uint8_t *>(alloc(10));
            alloc(10);
            volatile uint8_t *q = p;
            q[10] = 1; // one byte past the request, inside the heap
        },
        "AddressSanitizer");
#else
    GTEST_SKIP() << "sanitizer build only";
#endif
}

TEST_F(LowmemDeathTest, OverrunOfASmallCellIsSeenBySanitizer)
{
#if defined(ZU_ASAN)
    EXPECT_DEATH(
        {
            uint8_t *p = static_cast<uint8_t *>(zu_mem_allocdebug(10, __FILE__, __LINE__));
            volatile uint8_t *q = p;
            q[10] = 1; // past the request, inside the 128-byte cell
        },
        "AddressSanitizer");
#else
    GTEST_SKIP() << "sanitizer build only";
#endif
}

TEST(HostAddresses, EngineAddressesFitIn32Bits)
{
    zu_lowmem_init(0x100000);
    void *block = zu_lowmem_allocdebug(16, __FILE__, __LINE__);
    static int staticvalue;
    tstr onstack = "stack";
    void *function = reinterpret_cast<void *>(&zu_lowmem_init);
    const void *pointers[] = {block, &staticvalue, onstack, function, "literal"};
    for (const void *p : pointers) {
        uint32_t a = zu_addr32(p);
        EXPECT_EQ(zu_ptr<const void>(a), p);
    }
    zu_lowmem_deallocdebug(block, __FILE__, __LINE__);
    zu_lowmem_reset();
}

TEST(HostAddressesDeathTest, PointerAbove4GiBIsFatal)
{
    EXPECT_EXIT(
        {
            stdouttostderr();
            zu_addr32(reinterpret_cast<void *>(0x100000000ull));
        },
        testing::ExitedWithCode(1), "Address above 4 GiB, file:lowmem_test.cpp");
}

// Headers and heap headers stay poisoned in sanitizer builds: the tests
// below read them byte by byte past the sanitizer.
template <typename T> [[gnu::no_sanitize_address]] T peek(uint32_t address)
{
    T value;
    const volatile uint8_t *p = zu_ptr<const volatile uint8_t>(address);
    uint8_t *q = reinterpret_cast<uint8_t *>(&value);
    for (size_t i = 0; i < sizeof value; i++)
        q[i] = p[i];
    return value;
}

uint32_t headercrc(const tlowmemblock &b) { return zu_dsp_getcrc(&b, 48); }

// Any report ends the test process with a failure, not the engine's exit.
void abortonerror(const char *message, tlowmemblock *)
{
    fprintf(stderr, "%s\n", message);
    abort();
}

// Walks every heap in memory order and checks what the manager keeps:
// blocks tile the heap, memory links agree, free blocks are never
// neighbours, the free list holds exactly the free blocks in address order,
// and every header's check value matches.
void expectconsistent()
{
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        void *start;
        int size;
        zu_lowmem_getheap(i, &start, &size);
        uint32_t ha = a32(start);
        tlowmemheap h = peek<tlowmemheap>(ha);
        std::vector<uint32_t> freeblocks;
        uint32_t a = ha + 20, previous = 0;
        bool previousfree = false;
        while (a < ha + h.size) {
            tlowmemblock b = peek<tlowmemblock>(a);
            ASSERT_EQ(headercrc(b), b.crc) << "header at +" << a - ha;
            ASSERT_EQ(b.previousmemory, previous);
            ASSERT_FALSE(previousfree && !b.used) << "two free neighbours";
            if (!b.used) freeblocks.push_back(a);
            previousfree = !b.used;
            previous = a;
            ASSERT_EQ(b.nextmemory, a + b.size == ha + h.size ? 0 : a + b.size);
            a += b.size;
        }
        ASSERT_EQ(a, ha + h.size);
        std::vector<uint32_t> list;
        uint32_t back = 0;
        for (uint32_t f = h.freelist; f != 0; f = peek<tlowmemblock>(f).next) {
            ASSERT_EQ(peek<tlowmemblock>(f).previous, back);
            list.push_back(f);
            back = f;
        }
        ASSERT_EQ(list, freeblocks);
    }
}

TEST(LowmemCrc, UpdateEqualsRecomputeForRandomLinkChanges)
{
    std::mt19937 rng(101);
    for (int round = 0; round < 20000; round++) {
        tlowmemblock b;
        uint8_t *p = reinterpret_cast<uint8_t *>(&b);
        for (size_t i = 0; i < sizeof b; i++)
            p[i] = (uint8_t)rng();
        b.crc = headercrc(b);
        uint32_t crc = b.crc;
        // A few words changed one after the other, some more than once.
        for (int k = 0; k < 1 + round % 4; k++) {
            int word = (int)(rng() % 6);
            uint32_t *w = reinterpret_cast<uint32_t *>(&b) + word;
            uint32_t value = rng() % 3 == 0 ? 0 : (uint32_t)rng();
            crc = zu_lowmem_updatecrc(crc, word, *w, value);
            *w = value;
        }
        ASSERT_EQ(crc, headercrc(b)) << round;
    }
    // A damaged header stays damaged through an update.
    tlowmemblock b{};
    b.crc = headercrc(b);
    b.line ^= 1;
    uint32_t crc = zu_lowmem_updatecrc(b.crc, 1, b.next, 0x1234);
    b.next = 0x1234;
    EXPECT_NE(crc, headercrc(b));
}

struct LowmemStressTest : ::testing::Test {
    void SetUp() override
    {
        zu_mem_usefreelist();
        zu_lowmem_init(0x100000);
        zu_lowmem_setcrccallback(abortonerror);
    }
    void TearDown() override
    {
        zu_lowmem_reset();
        zu_sys_setdebugmode(1);
    }
};

TEST_F(LowmemStressTest, EveryHeaderValidAfterEachOfManyStepsInModeTwo)
{
    zu_sys_setdebugmode(2);
    std::mt19937 rng(7);
    struct block {
        uint8_t *p;
        int size;
        uint8_t value;
    };
    std::vector<block> live;
    for (int step = 0; step < 200000; step++) {
        uint32_t r = rng() % 100;
        uint8_t value = (uint8_t)step;
        if (live.empty() || (r < 45 && live.size() < 96)) {
            // Mostly small, some large enough to need a second heap.
            int size = rng() % 50 == 0 ? 200000 + (int)(rng() % 900000) : 1 + (int)(rng() % (rng() % 4 ? 300 : 6000));
            uint8_t *p = static_cast<uint8_t *>(alloc(size));
            memset(p, value, (size_t)size);
            live.push_back({p, size, value});
        } else if (r < 80) {
            size_t k = rng() % live.size();
            release(live[k].p);
            live[k] = live.back();
            live.pop_back();
        } else {
            block &b = live[rng() % live.size()];
            int size = 1 + (int)(rng() % 8000);
            uint8_t *q = static_cast<uint8_t *>(zu_lowmem_reallocdebug(b.p, size, __FILE__, __LINE__));
            for (int i = 0; i < size && i < b.size; i += 61)
                ASSERT_EQ(q[i], b.value) << step;
            memset(q, value, (size_t)size);
            b = {q, size, value};
        }
        zu_lowmem_checkalldebug(__FILE__, __LINE__);
        if (step % 1000 == 0) {
            expectconsistent();
            if (HasFatalFailure()) return;
        }
    }
    for (block &b : live)
        release(b.p);
    expectconsistent();
    EXPECT_EQ(zu_lowmem_getnbheap(), 1);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
}

// The best fit as specified: in the primary heap, then every heap in table
// order, the smallest free block of at least the needed size, the first of
// equal sizes in the free list; 0 when no heap has one.
uint32_t linearbestfit(int size)
{
    uint32_t needed = ((uint32_t)size + 52 + 3) & ~3u;
    std::vector<uint32_t> heaps;
    if (tlowmemheap *primary = zu_lowmem_getprimaryheap()) heaps.push_back(a32(primary));
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        void *start;
        int n;
        zu_lowmem_getheap(i, &start, &n);
        heaps.push_back(a32(start));
    }
    for (uint32_t ha : heaps) {
        uint32_t best = 0, bestsize = 0;
        for (uint32_t f = peek<tlowmemheap>(ha).freelist; f != 0;) {
            tlowmemblock b = peek<tlowmemblock>(f);
            if (b.size >= needed && (best == 0 || b.size < bestsize)) {
                best = f;
                bestsize = b.size;
            }
            f = b.next;
        }
        if (best != 0) return best;
    }
    return 0;
}

TEST_F(LowmemStressTest, IndexedBestFitChoosesWhatTheLinearWalkChooses)
{
    for (int mode : {0, 1}) {
        zu_sys_setdebugmode(mode);
        static uint8_t custom[1 << 18];
        zu_lowmem_addcustomheap(custom, sizeof custom);
        std::mt19937 rng(1000 + mode);
        std::vector<uint8_t *> live;
        int chosen = 0;
        for (int step = 0; step < 60000; step++) {
            if (step == 20000) zu_lowmem_setprimaryheap(reinterpret_cast<tlowmemheap *>(custom));
            if (step == 40000) zu_lowmem_setprimaryheap(nullptr);
            // Fill up to a few thousand blocks, then free at random while
            // allocating, so that holes of all sizes pile up.
            bool grow = live.size() < 3000 ? rng() % 100 < 70 : rng() % 100 < 45;
            if (grow || live.empty()) {
                int size = 1 + (int)(rng() % (rng() % 8 ? 256 : 4000));
                uint32_t want = linearbestfit(size);
                uint8_t *p = static_cast<uint8_t *>(alloc(size));
                if (want != 0) {
                    ASSERT_EQ(a32(p) - 52, want) << "step " << step << " size " << size;
                    chosen++;
                }
                live.push_back(p);
            } else if (rng() % 8 == 0) {
                size_t k = rng() % live.size();
                int size = 1 + (int)(rng() % 2000);
                live[k] = static_cast<uint8_t *>(zu_lowmem_reallocdebug(live[k], size, __FILE__, __LINE__));
            } else {
                size_t k = rng() % live.size();
                release(live[k]);
                live[k] = live.back();
                live.pop_back();
            }
        }
        EXPECT_GT(chosen, 20000);
        EXPECT_GT(zu_lowmem_getnbfreeblock(), 150) << "the workload should fragment";
        expectconsistent();
        for (uint8_t *p : live)
            release(p);
        expectconsistent();
        zu_lowmem_reset();
        zu_lowmem_init(0x100000);
        zu_lowmem_setcrccallback(abortonerror);
    }
}

// Headers written one after another by owners that differ only in the
// line, in the bytes a short tag leaves behind its end, or in the contents
// of one reused path buffer: every check value is that of the bytes stored.
TEST_F(LowmemStressTest, CheckValuesFollowEveryOwnerChange)
{
    zu_sys_setdebugmode(0);
    const struct {
        const char *path;
        int line;
    } owners[] = {
        {"a.cpp", 1},  {"a.cpp", 2}, {"a/rather/long/path/to/some.cpp", 1},  {"a.cpp", 1}, {"", 0},
        {"bb.cpp", 1}, {"a.cpp", 1}, {"a/rather/long/path/to/other.cpp", 7},
    };
    char path[64]; // one buffer: the address stays, its contents change
    std::mt19937 rng(5);
    std::vector<void *> live;
    for (int round = 0; round < 400; round++) {
        for (const auto &o : owners) {
            snprintf(path, sizeof path, "%s", o.path);
            live.push_back(zu_lowmem_allocdebug(1 + (int)(rng() % 700), path, o.line));
        }
        for (int k = 0; k < 6 && !live.empty(); k++) {
            size_t i = rng() % live.size();
            release(live[i]);
            live[i] = live.back();
            live.pop_back();
        }
        if (round % 40 == 0) {
            expectconsistent();
            if (HasFatalFailure()) return;
        }
    }
    expectconsistent();
    for (void *p : live)
        release(p);
}

// --- Heaps filled as they are reached ---------------------------------------

uint64_t fnvword(uint64_t h, uint64_t w)
{
    for (int i = 0; i < 8; i++)
        h = (h ^ ((w >> (8 * i)) & 255)) * 0x100000001b3ull;
    return h;
}

// Heaps by address with their fresh offsets, as they stand.
std::vector<std::pair<uint32_t, uint32_t>> freshoffsets()
{
    std::vector<std::pair<uint32_t, uint32_t>> f;
    for (int i = 0; i < zu_lowmem_getnbheap(); i++)
        f.push_back({ptr_tlowmem.heap[i], zu_lowmem_getheapfresh(i)});
    return f;
}

// The bytes of a block's data from written on that lay where its heap had
// never been written before the step (by the offsets before; all of a heap
// made by the step) and are not the fill byte: what a caller would see
// there is the fill byte, whatever fresh pages or a dirty reused block hold.
uint32_t unfilledfresh(const std::vector<std::pair<uint32_t, uint32_t>> &before, const uint8_t *data, int written)
{
    uint32_t a = zu_addr32(data), usable = (uint32_t)zu_lowmem_getsize(data), from = 0;
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        uint32_t start = ptr_tlowmem.heap[i];
        if (a < start || a - start >= peek<tlowmemheap>(start).size) continue;
        from = start;
        for (auto &f : before)
            if (f.first == start) from = start + f.second;
    }
    uint32_t bad = 0;
    zu_test_unpoison(data, usable);
    for (uint32_t j = (uint32_t)written; j < usable; j++)
        bad += a + j >= from && data[j] != 0x88;
    return bad;
}

struct tchurnblock {
    uint8_t *p;
    int kind; // 0 memory manager, 1 front end, 2 aligned
};

// The memory manager block that holds a churn block's data.
uint8_t *database(const tchurnblock &b)
{
    if (b.kind == 1) return b.p - 4;
    if (b.kind == 2) {
        uint8_t *start = b.p - 1;
        while (*start == 0xFF)
            start--;
        return start;
    }
    return b.p;
}

// A seeded churn of every way to get, resize and release memory. Every
// step checks that the block it made or resized shows the fill byte
// wherever its heap had not been written before (beyond what the step
// itself writes), and records where the block lies, its size and id, so
// that a run with heaps filled whole can be compared; at the end every byte
// of every heap that had never been written reads as the fill byte through
// zu_lowmem_getheap. Blocks of 9 MB are made dirty before their release and
// come again, so that heaps are given back and taken dirty from what the
// driver keeps.
std::vector<uint64_t> churn(int mode, bool whole, unsigned seed)
{
    zu_lowmem_setfillwhole(whole);
    zu_sys_setdebugmode(mode);
    zu_mem_usefreelist();
    zu_lowmem_init(0x40000);
    std::mt19937 rng(seed);
    std::vector<tchurnblock> live;
    std::vector<uint64_t> seen;
    std::vector<uint8_t> source(500000);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = (uint8_t)(0xA0 + (i * 7 + 3) % 32);
    auto size = [&]() {
        int r = (int)(rng() % 100);
        if (r == 0) return 9 << 20;
        if (r < 6) return 1 + (int)(rng() % 400000);
        if (r < 30) return 1 + (int)(rng() % 60000);
        return 1 + (int)(rng() % 600);
    };
    // Where a block lies: heap index and offset, the same in every run.
    auto place = [](const uint8_t *p) -> uint64_t {
        uint32_t a = zu_addr32(p);
        for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
            uint32_t start = ptr_tlowmem.heap[i];
            if (a > start && a - start < peek<tlowmemheap>(start).size) return (uint64_t)i << 32 | (a - start);
        }
        return ~0ull;
    };
    for (int step = 0; step < 1200; step++) {
        int what = (int)(rng() % 10);
        uint64_t h = fnvword(0, (uint64_t)step);
        std::vector<std::pair<uint32_t, uint32_t>> before = freshoffsets();
        tchurnblock made{nullptr, 0};
        int written = 0; // data bytes the step itself gives their value
        if (what <= 3 || live.empty()) {
            int n = size(), how = (int)(rng() % 7);
            const char *f = __FILE__;
            if (how == 2 || how == 5) n = n < (int)source.size() ? n : (int)source.size();
            // Front-end requests beyond its size classes: memory manager
            // blocks (a class cell has no block of its own to look at).
            if (how >= 3 && how <= 5 && n <= 508) n += 508;
            switch (how) {
            case 0: made = {static_cast<uint8_t *>(zu_lowmem_allocdebug(n, f, step)), 0}; break;
            case 1: made = {static_cast<uint8_t *>(zu_lowmem_clearallocdebug(n, f, step)), 0}, written = n; break;
            case 2:
                made = {static_cast<uint8_t *>(zu_lowmem_copyallocdebug(source.data(), n, f, step)), 0};
                written = n;
                break;
            case 3: made = {static_cast<uint8_t *>(zu_mem_allocdebug(n, f, step)), 1}, written = 4; break;
            case 4: made = {static_cast<uint8_t *>(zu_mem_clearallocdebug(n, f, step)), 1}, written = 4 + n; break;
            case 5:
                made = {static_cast<uint8_t *>(zu_mem_copyallocdebug(source.data(), n, f, step)), 1};
                written = 4 + n;
                break;
            default:
                made = {static_cast<uint8_t *>(zu_lowmem_allocaligndebug(n, 1 << (rng() % 9), f, step)), 2};
                break;
            }
            if (made.kind == 2) written = (int)(made.p - database(made));
            live.push_back(made);
        } else {
            size_t k = rng() % live.size();
            tchurnblock &b = live[k];
            if (what <= 6 || b.kind == 2) {
                int usable = zu_lowmem_getsize(database(b));
                if (usable >= (9 << 20) && b.kind != 2) { // an aligned block's marks lead to its start
                    zu_test_unpoison(database(b), (size_t)usable);
                    memset(database(b), 0xC5, (size_t)usable);
                }
                if (b.kind == 1)
                    zu_mem_deallocdebug(b.p, __FILE__, step);
                else if (b.kind == 2)
                    zu_lowmem_deallocaligndebug(b.p, __FILE__, step);
                else
                    zu_lowmem_deallocdebug(b.p, __FILE__, step);
                live.erase(live.begin() + (long)k);
            } else {
                int old = b.kind == 1 ? zu_mem_getsize(b.p) : zu_lowmem_getsize(b.p);
                int n = rng() % 2 ? 1 + (int)(rng() % (unsigned)old) : old + 1 + (int)(rng() % 70000);
                if (rng() % 8 == 0) n = old + 56 + (int)(rng() % 8); // the neighbour absorbed whole
                b.p = static_cast<uint8_t *>(b.kind == 1 ? zu_mem_reallocdebug(b.p, n, __FILE__, step)
                                                         : zu_lowmem_reallocdebug(b.p, n, __FILE__, step));
                written = (n < old ? n : old) + (b.kind == 1 ? 4 : 0);
                made = b;
            }
        }
        if (made.p != nullptr) {
            uint8_t *data = database(made);
            uint32_t bad = unfilledfresh(before, data, written);
            EXPECT_EQ(bad, 0u) << "whole " << whole << " mode " << mode << " step " << step;
            if (bad != 0) return {};
            h = fnvword(h, place(data));
            h = fnvword(h, (uint64_t)zu_lowmem_getsize(data));
            h = fnvword(h, (uint64_t)zu_lowmem_getid(data));
            // The caller writes a part of what it asked for.
            if (made.kind != 2) memset(made.p, 0xA0 + step % 32, (size_t)(zu_lowmem_getsize(data) - written) / 3);
        }
        if (step % 50 == 49) {
            for (int i = 0; i < zu_lowmem_getnbusedblock(); i++) {
                h = fnvword(h, place(static_cast<uint8_t *>(zu_lowmem_getblock(i))));
                h = fnvword(h, (uint64_t)zu_lowmem_getblockid(i) << 32 | zu_lowmem_getblocksize(i));
            }
        }
        seen.push_back(h);
    }
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        uint32_t fresh = zu_lowmem_getheapfresh(i);
        void *start = nullptr;
        int size = 0;
        zu_lowmem_getheap(i, &start, &size);
        const uint8_t *p = static_cast<const uint8_t *>(start);
        zu_test_unpoison(p, (size_t)size);
        uint32_t bad = 0;
        for (uint32_t o = fresh; o < (uint32_t)size; o++)
            bad += p[o] != 0x88;
        EXPECT_EQ(bad, 0u) << "whole " << whole << " mode " << mode << " heap " << i;
        EXPECT_EQ(zu_lowmem_getheapfresh(i), (uint32_t)size);
    }
    zu_lowmem_reset();
    zu_lowmem_setfillwhole(0);
    return seen;
}

// A heap made for a large request: its tail stays unwritten, and so
// unfaulted, until something reaches it; a block grown over the whole tail
// sees the fill byte in all of it.
TEST_F(LowmemTest, FreshHeapTailIsNeitherWrittenNorFaultedUntilReached)
{
    zu_sys_setdebugmode(0);
    zu_driver_memdropkept(); // a kept block would come back resident
    const int size = 16 << 20;
    uint8_t *p = static_cast<uint8_t *>(alloc(size));
    ASSERT_EQ(zu_lowmem_getnbheap(), 2);
    int heapsize = 0;
    uint32_t fresh = zu_lowmem_getheapfresh(1);
    uint32_t ha = ptr_tlowmem.heap[1];
    heapsize = (int)peek<tlowmemheap>(ha).size;
    EXPECT_LT(fresh, (uint32_t)size + 200u) << "written up to the block and the header after it";
    // Whole pages from well past the block on: resident ones are at most a
    // huge page's worth (where the system backs memory with them).
    uintptr_t from = (ha + fresh + 8192) & ~(uintptr_t)4095, to = (ha + (uint32_t)heapsize) & ~(uintptr_t)4095;
    std::vector<unsigned char> in((to - from) / 4096);
    ASSERT_EQ(mincore(reinterpret_cast<void *>(from), to - from, in.data()), 0);
    size_t resident = 0;
    for (unsigned char c : in)
        resident += c & 1;
    EXPECT_LT(resident, in.size() / 2) << "of " << in.size() << " pages";
    // Grown over all of the free tail: the tail is absorbed whole.
    uint32_t blocksize = (uint32_t)zu_lowmem_getsize(p) + 52;
    uint32_t tail = (uint32_t)heapsize - 20 - blocksize;
    int grown = (int)(blocksize + tail - 4 - 52);
    ASSERT_EQ(zu_lowmem_reallocdebug(p, grown, __FILE__, __LINE__), p);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1) << "only the first heap's";
    // Past the absorbed block's header, which stays as it was.
    zu_test_unpoison(p, (size_t)zu_lowmem_getsize(p));
    uint32_t bad = 0;
    for (int i = (int)blocksize; i < zu_lowmem_getsize(p); i++)
        bad += p[i] != 0x88;
    EXPECT_EQ(bad, 0u);
    release(p);
}

// Heaps filled as they are reached: no caller ever sees a byte they have
// not written, and blocks lie, and are numbered, as with heaps filled whole.
TEST(LowmemFresh, SeededChurnSeesOnlyFillBytesWhereHeapsWereNeverWritten)
{
    for (int mode : {0, 1, 2}) {
        std::vector<uint64_t> whole = churn(mode, true, 40 + mode);
        std::vector<uint64_t> reached = churn(mode, false, 40 + mode);
        ASSERT_EQ(whole.size(), 1200u) << "mode " << mode;
        ASSERT_EQ(reached.size(), whole.size()) << "mode " << mode;
        size_t k = 0;
        while (k < whole.size() && whole[k] == reached[k])
            k++;
        EXPECT_EQ(k, whole.size()) << "mode " << mode << ": first difference at step " << k;
    }
    zu_sys_setdebugmode(1);
}

using LowmemDamageDeathTest = LowmemTest;

// In mode 0 nothing is verified, but a header damaged then is not given a
// matching check value when an operation changes its links: the damage is
// still found once checking is switched on.
TEST_F(LowmemDamageDeathTest, DamageInModeZeroStaysVisible)
{
    EXPECT_EXIT(
        {
            stdouttostderr();
            zu_sys_setdebugmode(0);
            void *a = zu_lowmem_allocdebug(10, "first.cpp", 1);
            uint8_t *b = static_cast<uint8_t *>(zu_lowmem_allocdebug(10, "victim.cpp", 11));
            void *c = zu_lowmem_allocdebug(10, "third.cpp", 3);
            zu_test_unpoison(b - 52, 52);
            b[-52 + 40] ^= 1; // the line, as an overrun would
            release(a);       // a's release rewrites b's used-list link
            release(c);       // and so does c's
            zu_sys_setdebugmode(2);
            zu_lowmem_allocdebug(10, "caller.cpp", 42);
        },
        testing::ExitedWithCode(1),
        "Crc check failled, file:caller.cpp, line:42\nCrash address:0x[0-9a-f]{8} Block id:4");
}

} // namespace
