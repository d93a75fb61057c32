// Range allocator: best fit, split and merge over a range it never touches,
// the fixed descriptor pool as the only limit besides space, owners of
// pieces, aligned pieces and the script bindings.
#include "zu_test.h"

#include "zu_memarray.h"
#include "zu_virtualmem.h"

#include <map>
#include <random>
#include <vector>

namespace {

using VirtualmemTest = ZuDriverTest;

typedef zu_tvirtualmemblock tblock;

tblock *blk(uint32_t a) { return zu_ptr<tblock>(a); }

// The pieces tile the range in address order, the free list holds exactly
// the free pieces in address order, no two free pieces touch, and the used
// list holds the rest.
void expecttiling(zu_tvirtualmem *vm)
{
    tblock *first = vm->freelist;
    for (tblock *u = vm->usedlist; u != nullptr; u = blk(u->next))
        if (first == nullptr || u->address < first->address) first = u;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->previousmemory, 0u);
    EXPECT_EQ(first->address, vm->startadress);
    std::vector<tblock *> freeinrange;
    uint64_t end = vm->startadress;
    int nbused = 0;
    tblock *below = nullptr;
    for (tblock *b = first; b != nullptr; b = blk(b->nextmemory)) {
        ASSERT_EQ(b->address, end);
        ASSERT_EQ(blk(b->previousmemory), below);
        if (b->used) {
            nbused++;
            EXPECT_EQ(b->size % 4, 0u);
        } else {
            EXPECT_TRUE(below == nullptr || below->used) << "two free pieces touch";
            freeinrange.push_back(b);
        }
        end += b->size;
        below = b;
    }
    EXPECT_EQ(end, (uint64_t)vm->startadress + vm->sizemax);
    std::vector<tblock *> freelist;
    for (tblock *b = vm->freelist, *prev = nullptr; b != nullptr; prev = b, b = blk(b->next)) {
        EXPECT_EQ(blk(b->previous), prev);
        freelist.push_back(b);
    }
    EXPECT_EQ(freelist, freeinrange);
    EXPECT_EQ(zu_virtualmem_getnbusedblock(vm), nbused);
    EXPECT_EQ(zu_virtualmem_getfree(vm) + zu_virtualmem_getused(vm), vm->sizemax);
    EXPECT_EQ(zu_memarray_getnbusedcell(vm->blockarray), nbused + (int)freelist.size());
}

TEST_F(VirtualmemTest, FirstAllocationSplitsTheRange)
{
    const uint32_t start = 0x40000000; // never mapped: the range is not touched
    zu_tvirtualmem *vm = zu_virtualmem_new(start, 1000, 4);
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(zu_virtualmem_getmaxused(vm), 0u);
    tblock *b = nullptr;
    EXPECT_EQ(zu_virtualmem_alloc(vm, &b, 10), start);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->address, start);
    EXPECT_EQ(b->size, 12u);
    EXPECT_EQ(zu_virtualmem_getsize(vm, b), 12u);
    EXPECT_EQ(zu_virtualmem_getfree(vm), 988u);
    EXPECT_EQ(zu_virtualmem_getused(vm), 12u);
    EXPECT_EQ(zu_virtualmem_getlargest(vm), 988u);
    EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 1);
    EXPECT_EQ(zu_virtualmem_getnbusedblock(vm), 1);
    EXPECT_EQ(zu_virtualmem_getmaxused(vm), start);
    EXPECT_EQ(zu_virtualmem_gettotal(vm), 1000u);
    // The remainder took the next id, the piece the one after.
    EXPECT_EQ(vm->freelist->id, 1);
    EXPECT_EQ(zu_virtualmem_getid(vm, 0), 2);
    expecttiling(vm);
    zu_virtualmem_free(vm);
}

TEST_F(VirtualmemTest, DescriptorsAndSpaceBoundTheAllocations)
{
    // The whole range takes the single free piece without a new descriptor.
    zu_tvirtualmem *vm = zu_virtualmem_new(0x1000, 1000, 1);
    tblock *b = nullptr, *c = reinterpret_cast<tblock *>(1);
    EXPECT_EQ(zu_virtualmem_alloc(vm, &b, 998), 0x1000u);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 1000u);
    EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 0);
    EXPECT_EQ(zu_virtualmem_getlargest(vm), 0u);
    EXPECT_EQ(zu_virtualmem_alloc(vm, &c, 4), 0u);
    EXPECT_EQ(c, nullptr);
    // Released, the piece covers the range again; a split now needs a
    // second descriptor, which a pool of one does not have.
    zu_virtualmem_dealloc(vm, b);
    c = b;
    EXPECT_EQ(zu_virtualmem_alloc(vm, &c, 10), 0u);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 1);
    EXPECT_EQ(zu_virtualmem_getfree(vm), 1000u);
    expecttiling(vm);
    zu_virtualmem_free(vm);

    // With two descriptors the first split uses the second one; a second
    // split fails although space remains; an exact fit still works.
    vm = zu_virtualmem_new(0x1000, 1000, 2);
    EXPECT_EQ(zu_virtualmem_alloc(vm, &b, 100), 0x1000u);
    EXPECT_EQ(zu_virtualmem_alloc(vm, &c, 100), 0u);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(zu_virtualmem_alloc(vm, &c, 900), 0x1000u + 100);
    EXPECT_EQ(zu_virtualmem_getfree(vm), 0u);
    EXPECT_EQ(zu_virtualmem_getmaxused(vm), 0x1000u + 100);
    expecttiling(vm);

    // Sizes that do not fit, or round up past 4 GiB, are refused cleanly.
    zu_virtualmem_dealloc(vm, c);
    for (uint32_t size : {0u, 901u, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
        EXPECT_EQ(zu_virtualmem_alloc(vm, &c, size), 0u) << size;
        EXPECT_EQ(c, nullptr);
    }
    EXPECT_EQ(zu_virtualmem_allocalign(vm, &c, 0xFFFFFFF0u, 64), 0u);
    expecttiling(vm);
    zu_virtualmem_free(vm);
    EXPECT_EQ(zu_virtualmem_new(0, 100, 0), nullptr);
}

TEST_F(VirtualmemTest, BestFitTakesTheSmallestThenTheLowest)
{
    zu_tvirtualmem *vm = zu_virtualmem_new(0x2000, 100, 16);
    tblock *p[6];
    const uint32_t sizes[] = {8, 16, 8, 16, 8, 44};
    for (int i = 0; i < 6; i++)
        zu_virtualmem_alloc(vm, &p[i], sizes[i]);
    EXPECT_EQ(zu_virtualmem_getfree(vm), 0u);
    zu_virtualmem_dealloc(vm, p[1]); // 16 at 0x2008
    zu_virtualmem_dealloc(vm, p[3]); // 16 at 0x2020
    zu_virtualmem_dealloc(vm, p[5]); // 44 at 0x2038
    tblock *b;
    EXPECT_EQ(zu_virtualmem_alloc(vm, &b, 13), 0x2008u) << "first of equal sizes";
    EXPECT_EQ(zu_virtualmem_alloc(vm, &b, 20), 0x2038u) << "the only one large enough";
    EXPECT_EQ(zu_virtualmem_alloc(vm, &b, 16), 0x2020u) << "exact fit over a larger piece";
    EXPECT_EQ(zu_virtualmem_getmaxused(vm), 0x2038u) << "highest, not latest";
    expecttiling(vm);
    zu_virtualmem_free(vm);
}

TEST_F(VirtualmemTest, ReleaseMergesWithTouchingFreePieces)
{
    // Neighbours released in either order become one free piece and give
    // their descriptors back.
    for (int order = 0; order < 2; order++) {
        zu_tvirtualmem *vm = zu_virtualmem_new(0x3000, 64, 4);
        tblock *a, *b, *c;
        zu_virtualmem_alloc(vm, &a, 16);
        zu_virtualmem_alloc(vm, &b, 16);
        zu_virtualmem_alloc(vm, &c, 32); // exact fit: no remainder
        EXPECT_EQ(zu_memarray_getnbusedcell(vm->blockarray), 3);
        zu_virtualmem_dealloc(vm, order == 0 ? a : b);
        zu_virtualmem_dealloc(vm, order == 0 ? b : a);
        EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 1);
        EXPECT_EQ(vm->freelist->address, 0x3000u);
        EXPECT_EQ(vm->freelist->size, 32u);
        EXPECT_EQ(zu_memarray_getnbusedcell(vm->blockarray), 2);
        expecttiling(vm);
        // A second release of the same descriptor is ignored, and so is a
        // descriptor merged away (its cell is back in the pool).
        zu_virtualmem_dealloc(vm, a);
        zu_virtualmem_dealloc(vm, b);
        zu_virtualmem_dealloc(vm, nullptr);
        EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 1);
        expecttiling(vm);
        zu_virtualmem_free(vm);
    }

    // A piece between a used one below and a free one above finds its
    // free-list place through the piece above, and merges upwards only.
    zu_tvirtualmem *vm = zu_virtualmem_new(0x4000, 40, 8);
    tblock *p[5];
    for (int i = 0; i < 5; i++)
        zu_virtualmem_alloc(vm, &p[i], 8);
    zu_virtualmem_dealloc(vm, p[0]);
    zu_virtualmem_dealloc(vm, p[3]);
    zu_virtualmem_dealloc(vm, p[2]);
    EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 2);
    EXPECT_EQ(vm->freelist->address, 0x4000u);
    EXPECT_EQ(blk(vm->freelist->next)->address, 0x4010u);
    EXPECT_EQ(blk(vm->freelist->next)->size, 16u);
    expecttiling(vm);
    // The last one in the middle joins all three.
    zu_virtualmem_dealloc(vm, p[1]);
    EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 1);
    EXPECT_EQ(zu_virtualmem_getlargest(vm), 32u);
    expecttiling(vm);
    zu_virtualmem_free(vm);
}

TEST_F(VirtualmemTest, RandomWorkKeepsThePiecesTiled)
{
    std::mt19937 rng(7);
    zu_tvirtualmem *vm = zu_virtualmem_new(0x10000, 4096, 24);
    std::vector<tblock *> live;
    std::map<uint32_t, uint32_t> spans; // address -> size of live pieces
    for (int step = 0; step < 600; step++) {
        if (!live.empty() && (rng() % 100 < 45 || live.size() > 20)) {
            size_t i = rng() % live.size();
            spans.erase(live[i]->address);
            zu_virtualmem_dealloc(vm, live[i]);
            live.erase(live.begin() + (long)i);
        } else {
            tblock *b = nullptr;
            uint32_t size = 1 + rng() % 300;
            uint32_t a = zu_virtualmem_alloc(vm, &b, size);
            if (b == nullptr) {
                EXPECT_EQ(a, 0u);
                continue;
            }
            EXPECT_GE(b->size, size);
            live.push_back(b);
            spans[a] = b->size;
        }
        expecttiling(vm);
        if (HasFailure()) break;
    }
    // Live pieces never overlap.
    uint32_t end = 0;
    for (auto &s : spans) {
        EXPECT_GE(s.first, end);
        end = s.first + s.second;
    }
    for (tblock *b : live)
        zu_virtualmem_dealloc(vm, b);
    EXPECT_EQ(zu_virtualmem_getnbfreeblock(vm), 1);
    EXPECT_EQ(zu_virtualmem_getfree(vm), 4096u);
    zu_virtualmem_free(vm);
}

TEST_F(VirtualmemTest, AlignedPiecesAndOwners)
{
    zu_tvirtualmem *vm = zu_virtualmem_new(100, 1000, 8);
    tblock *b = nullptr, *c = nullptr;
    EXPECT_EQ(zu_virtualmem_allocalign(vm, &b, 10, 64), 128u);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->address, 100u);
    EXPECT_EQ(b->size, 76u);
    // An aligned start, and align 0 or 1, give the piece's own address.
    EXPECT_EQ(zu_virtualmem_allocalign(vm, &c, 8, 4), 176u);
    EXPECT_EQ(zu_virtualmem_allocalign(vm, &c, 8, 1), 188u);
    EXPECT_EQ(zu_virtualmem_allocaligndebug(vm, &c, 8, 0, "owner.cpp", 77), 200u);

    // Owners of the used pieces, newest first.
    EXPECT_EQ(zu_virtualmem_getline(vm, 0), 77);
    EXPECT_EQ(zu_virtualmem_getid(vm, 0), zu_virtualmem_getid(vm, 1) + 2);
    tstr file = "";
    EXPECT_EQ(zu_virtualmem_getfile(vm, file, 0), 0);
    EXPECT_STREQ(file, "owner.cpp");
    zu_virtualmem_allocdebug(vm, &c, 4, "sources/a_very_long_module_name.cpp", 5);
    EXPECT_EQ(zu_virtualmem_getfile(vm, file, 0), 0);
    EXPECT_STREQ(file, "module_name.cpp");
    for (int n : {5, -1}) {
        EXPECT_EQ(zu_virtualmem_getid(vm, n), -1);
        EXPECT_EQ(zu_virtualmem_getline(vm, n), -1);
        EXPECT_EQ(zu_virtualmem_getfile(vm, file, n), -1);
    }

    zu_virtualmem_deallocalign(vm, b);
    EXPECT_EQ(zu_virtualmem_getsize(vm, b), 0u);
    EXPECT_EQ(zu_virtualmem_getnbusedblock(vm), 4);
    expecttiling(vm);
    zu_virtualmem_free(vm);
}

struct Call {
    bool error;
    int32_t d;
    void *a;
};

Call run(zu_twex *c)
{
    zu_virtualmem_ginstall(c);
    zu_winbox_printconsol("-");
    zu_wex_callengine(c, 0);
    auto lines = zu_test_consollines(6);
    Call r{lines[0] == "-" && lines[1] == "Wex execution error detected:", zu_wex_getvariabledresult(),
           zu_wex_getvariablearesult()};
    zu_wex_free(c);
    return r;
}

TEST_F(VirtualmemTest, BindingsRecordTheScriptAsOwner)
{
    zu_twex *keep = zu_wex_new("keep"); // registers live across calls
    Call r = run(zu_testcall("game", "zu_virtualmem_new", {zu_testint(100), zu_testint(1000), zu_testint(4)}));
    zu_tvirtualmem *vm = static_cast<zu_tvirtualmem *>(r.a);
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->startadress, 100u);

    r = run(zu_testcall("game", "zu_virtualmem_allocalign",
                        {zu_testpointer(vm), zu_testregister('a', 5), zu_testint(10), zu_testint(64)}));
    EXPECT_FALSE(r.error);
    EXPECT_EQ(zu_addr32(r.a), 128u);
    tblock *b = zu_ptr<tblock>(zu_testregistervalue(3 * 5 + 2));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->address, 100u);
    EXPECT_STREQ(b->file, "game.wex");
    EXPECT_EQ(b->line, 1);

    r = run(zu_testcall("game", "zu_virtualmem_alloc", {zu_testpointer(vm), zu_testregister('a', 6), zu_testint(8)}));
    EXPECT_EQ(zu_addr32(r.a), 176u);
    EXPECT_EQ(run(zu_testcall("game", "zu_virtualmem_getsize", {zu_testpointer(vm), zu_testpointer(b)})).d, 76);
    EXPECT_EQ(run(zu_testcall("game", "zu_virtualmem_getnbusedblock", {zu_testpointer(vm)})).d, 2);
    EXPECT_EQ(run(zu_testcall("game", "zu_virtualmem_getfree", {zu_testpointer(vm)})).d, 1000 - 76 - 8);
    tstr file = "";
    EXPECT_EQ(
        run(zu_testcall("game", "zu_virtualmem_getfile", {zu_testpointer(vm), zu_testpointer(file), zu_testint(1)})).d,
        0);
    EXPECT_STREQ(file, "game.wex");
    run(zu_testcall("game", "zu_virtualmem_deallocalign", {zu_testpointer(vm), zu_testpointer(b)}));
    EXPECT_EQ(zu_virtualmem_getnbusedblock(vm), 1);

    // Null allocator, null descriptor, null text, aligned size 0: reported,
    // nothing done.
    struct {
        const char *op;
        std::initializer_list<zu_testarg> args;
    } refused[] = {
        {"zu_virtualmem_ginstall", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_free", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_alloc", {zu_testpointer(nullptr), zu_testregister('a', 7), zu_testint(8)}},
        {"zu_virtualmem_allocalign", {zu_testpointer(vm), zu_testregister('a', 7), zu_testint(0), zu_testint(8)}},
        {"zu_virtualmem_dealloc", {zu_testpointer(vm), zu_testpointer(nullptr)}},
        {"zu_virtualmem_deallocalign", {zu_testpointer(nullptr), zu_testpointer(b)}},
        {"zu_virtualmem_getsize", {zu_testpointer(vm), zu_testpointer(nullptr)}},
        {"zu_virtualmem_gettotal", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getmaxused", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getfree", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getlargest", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getused", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getnbusedblock", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getnbfreeblock", {zu_testpointer(nullptr)}},
        {"zu_virtualmem_getid", {zu_testpointer(nullptr), zu_testint(0)}},
        {"zu_virtualmem_getfile", {zu_testpointer(vm), zu_testpointer(nullptr), zu_testint(0)}},
        {"zu_virtualmem_getline", {zu_testpointer(nullptr), zu_testint(0)}},
    };
    for (auto &c : refused) {
        Call e = run(zu_testcall("game", c.op, c.args));
        EXPECT_TRUE(e.error) << c.op;
        EXPECT_EQ(e.d, 0) << c.op;
    }
    EXPECT_EQ(zu_virtualmem_getnbusedblock(vm), 1);
    run(zu_testcall("game", "zu_virtualmem_free", {zu_testpointer(vm)}));
    zu_wex_free(keep);
}

} // namespace
