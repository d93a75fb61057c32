// Memory manager: what it shows over a seeded churn of every way in and out
// (block headers, heap bytes, the addresses and ids it hands out, the
// figures, status lines and block listings), pinned by hashes per debug
// mode, so that a change of how blocks are found and freed keeps all of it.
#include "zu_test.h"

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_testhash.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Heap memory, headers above all, is poisoned in sanitizer builds: read it
// byte by byte past the sanitizer.
[[gnu::no_sanitize_address]] void peekbytes(uint32_t address, void *to, size_t n)
{
    const volatile uint8_t *p = zu_ptr<const volatile uint8_t>(address);
    uint8_t *q = static_cast<uint8_t *>(to);
    for (size_t i = 0; i < n; i++)
        q[i] = p[i];
}

template <typename T> T peek(uint32_t address)
{
    T value;
    peekbytes(address, &value, sizeof value);
    return value;
}

struct heaprange {
    uint32_t start, size;
};

std::vector<heaprange> heaps()
{
    std::vector<heaprange> r;
    for (int i = 0; i < zu_lowmem_getnbheap(); i++) {
        uint32_t start = ptr_tlowmem.heap[i];
        r.push_back({start, peek<tlowmemheap>(start).size});
    }
    return r;
}

// Heaps lie wherever the driver maps them: an address of a live link is
// hashed as its heap index and offset.
uint64_t place(const std::vector<heaprange> &hs, uint32_t a)
{
    if (a == 0) return 0;
    for (size_t i = 0; i < hs.size(); i++)
        if (a >= hs[i].start && a - hs[i].start < hs[i].size) return (uint64_t)(i + 1) << 32 | (a - hs[i].start);
    return 1;
}

// A word of heap memory may be an address left behind (a header merged
// away, a container's link), maybe into a heap given back since: every
// word from 64 KiB to 2 GiB, where heaps and the program lie, counts as
// one mark. The test's bytes, the fill byte and the figures are outside.
uint64_t memoryword(uint32_t w) { return w >= 0x10000u && w < 0x80000000u ? 1 : w; }

uint64_t word(uint64_t h, uint64_t w) { return zu_testhash::fnv(h, &w, sizeof w); }

const char *const OWNERS[] = {"sources/zu_somemodule.cpp", "b.cpp", __FILE__};

// Blocks of the engine's own sources (the manager's, the front end's pools)
// carry lines that move whenever those sources change: such an owner
// counts as one mark; the churn's own owners are hashed as they are.
bool ownowner(const char *tag)
{
    for (const char *path : OWNERS) {
        char t[16];
        zu_lowmem_assignfile(t, path);
        if (strcmp(t, tag) == 0) return true;
    }
    return false;
}

uint64_t owner(uint64_t h, const char *tag, int line)
{
    if (!ownowner(tag)) return word(h, 0x0E);
    h = zu_testhash::fnv(h, tag, strlen(tag));
    return word(h, (uint32_t)line);
}

// A console line without the part from the owner on when that owner is
// not the churn's own.
std::string ownline(const std::string &line)
{
    size_t at = line.find(" file:");
    if (at == std::string::npos) return line;
    std::string tag = line.substr(at + 6, line.find(' ', at + 6) - (at + 6));
    return ownowner(tag.c_str()) ? line : line.substr(0, at);
}

// Every heap: its header, every block header in memory order (links as
// places, the tag up to its end, whether the check value matches) and,
// with checks on, the data of every used block.
uint64_t heapstate(uint64_t h)
{
    std::vector<heaprange> hs = heaps();
    for (const heaprange &r : hs) {
        // Reaches every byte of the heap: a part never written shows the
        // fill byte it counts as.
        void *start = nullptr;
        int size = 0;
        zu_lowmem_getheap((int)(&r - hs.data()), &start, &size);
        tlowmemheap hh = peek<tlowmemheap>(r.start);
        h = word(h, hh.flags);
        h = word(h, hh.size);
        h = word(h, hh.maxused);
        h = word(h, place(hs, hh.usedlist));
        h = word(h, place(hs, hh.freelist));
        for (uint32_t a = r.start + 20; a < r.start + r.size;) {
            tlowmemblock b = peek<tlowmemblock>(a);
            h = word(h, place(hs, a));
            h = word(h, place(hs, b.previous));
            h = word(h, place(hs, b.next));
            h = word(h, place(hs, b.previousmemory));
            h = word(h, place(hs, b.nextmemory));
            h = word(h, b.size);
            h = word(h, (uint32_t)b.used);
            h = word(h, (uint32_t)b.id);
            char tag[16];
            memcpy(tag, b.file, 16);
            tag[15] = 0;
            h = owner(h, tag, b.line);
            h = word(h, zu_dsp_getcrc(&b, 48) == b.crc);
            if (b.size < 52 || b.size > r.size) return word(h, 0xBAD);
            // With checks on, a block's data holds only what was written into
            // it and the fill byte. Elsewhere memory keeps what headers gone
            // left, check values of addresses among it.
            if (b.used && zu_sys_getdebugmode() >= 1) {
                std::vector<uint32_t> words((b.size - 52) / 4);
                peekbytes(a + 52, words.data(), words.size() * 4);
                for (uint32_t w : words)
                    h = word(h, memoryword(w));
            }
            a += b.size;
        }
    }
    return h;
}

// Which data words of every block, used or free, hold the fill byte: what
// the heap graph counts, and what a block handed out in mode 0 starts with.
// Word by word, since a header left behind by a merge keeps addresses and a
// check value that change with where the heaps lie, but never reads as four
// fill bytes (its used and size words alone never do).
uint64_t fillstate(uint64_t h)
{
    std::vector<heaprange> hs = heaps();
    for (const heaprange &r : hs) {
        void *start = nullptr;
        int size = 0;
        zu_lowmem_getheap((int)(&r - hs.data()), &start, &size);
        std::vector<uint32_t> words(r.size / 4);
        peekbytes(r.start, words.data(), words.size() * 4);
        for (uint32_t a = r.start + 20; a < r.start + r.size;) {
            tlowmemblock b = peek<tlowmemblock>(a);
            if (b.size < 52 || b.size > r.size) return word(h, 0xBAD);
            uint64_t bits = 0;
            uint32_t n = 0;
            for (uint32_t o = a + 52; o + 4 <= a + b.size; o += 4) {
                bits = bits << 1 | (words[(o - r.start) / 4] == 0x88888888u);
                if (++n % 64 == 0) h = word(h, bits);
            }
            h = word(h, bits);
            h = word(h, n);
            a += b.size;
        }
    }
    return h;
}

uint64_t figures(uint64_t h)
{
    for (uint32_t v : {zu_lowmem_gettotal(), zu_lowmem_gettotalmax(), zu_lowmem_getmaxused(), zu_lowmem_getfree(),
                       zu_lowmem_getlargest(), zu_lowmem_getused(), (uint32_t)zu_lowmem_getnbusedblock(),
                       (uint32_t)zu_lowmem_getnbfreeblock()})
        h = word(h, v);
    for (int i = 0; i < zu_lowmem_getnbheap(); i++)
        for (uint32_t v : {zu_lowmem_getheapmaxused(i), zu_lowmem_getheapfree(i), zu_lowmem_getheaplargest(i),
                           zu_lowmem_getheapused(i), (uint32_t)zu_lowmem_getheapnbusedblock(i),
                           (uint32_t)zu_lowmem_getheapnbfreeblock(i)})
            h = word(h, v);
    // The whole console after the status and the three listings.
    zu_lowmem_printstatus();
    for (int how = 0; how <= 2; how++)
        zu_lowmem_printblock(how * 100, how);
    for (const std::string &line : zu_test_consollines(ZU_WINBOX_CONSOLNBLINE)) {
        std::string own = ownline(line);
        h = zu_testhash::fnv(h, own.c_str(), own.size() + 1);
    }
    return h;
}

struct churnblock {
    uint8_t *p;
    int kind; // 0 memory manager, 1 front end, 2 aligned
    int size; // asked for
};

struct pins {
    uint64_t steps, snapshots, fill;
};

// A seeded churn in one debug mode: plain, cleared and copied blocks of the
// memory manager and of the front end, aligned blocks, resizes of both,
// releases; a custom heap, a primary heap for a while, and a stretch in
// no-free-list mode. Sizes mostly 8 B to 64 KiB, a few large enough for a
// heap of their own.
pins churn(int mode, unsigned seed, int nbstep)
{
    zu_sys_setdebugmode(mode);
    zu_mem_usefreelist();
    zu_lowmem_init(0x40000);
    // Aligned blocks depend on where the heap lies modulo their alignment.
    alignas(4096) static uint8_t custom[96 << 10];
    std::mt19937 rng(seed);
    std::vector<churnblock> live;
    std::vector<uint8_t> source(70000);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = (uint8_t)(0xA0 + (i * 7 + 3) % 32);
    auto size = [&]() {
        int r = (int)(rng() % 100);
        if (r == 0) return 300000 + (int)(rng() % 500000);
        if (r < 10) return 8 + (int)(rng() % 65529);
        if (r < 40) return 8 + (int)(rng() % 4000);
        return 8 + (int)(rng() % 500);
    };
    uint64_t steps = zu_testhash::start, snapshots = zu_testhash::start, fill = zu_testhash::start;
    for (int step = 0; step < nbstep; step++) {
        if (step == nbstep / 6) zu_lowmem_addcustomheap(custom, sizeof custom);
        if (step == nbstep / 3) zu_lowmem_setprimaryheap(reinterpret_cast<tlowmemheap *>(custom));
        if (step == nbstep / 2) zu_lowmem_setprimaryheap(nullptr);
        if (step == 2 * nbstep / 3) zu_mem_nofreelist();
        if (step == 5 * nbstep / 6) zu_mem_usefreelist();
        int what = (int)(rng() % 10);
        // Grow to about 120 live blocks, then hold there.
        if (live.size() > 120 && what < 4) what += 4;
        churnblock made{nullptr, 0, 0};
        const char *file = step % 3 ? "sources/zu_somemodule.cpp" : "b.cpp";
        if (what <= 3 || live.empty()) {
            int n = size(), how = (int)(rng() % 8);
            switch (how) {
            case 0: made = {static_cast<uint8_t *>(zu_lowmem_allocdebug(n, file, step)), 0, n}; break;
            case 1: made = {static_cast<uint8_t *>(zu_lowmem_clearallocdebug(n, file, step)), 0, n}; break;
            case 2:
                n = n < (int)source.size() ? n : (int)source.size();
                made = {static_cast<uint8_t *>(zu_lowmem_copyallocdebug(source.data(), n, file, step)), 0, n};
                break;
            case 3: made = {static_cast<uint8_t *>(zu_mem_allocdebug(n, file, step)), 1, n}; break;
            case 4: made = {static_cast<uint8_t *>(zu_mem_clearallocdebug(n, file, step)), 1, n}; break;
            case 5:
                n = n < (int)source.size() ? n : (int)source.size();
                made = {static_cast<uint8_t *>(zu_mem_copyallocdebug(source.data(), n, file, step)), 1, n};
                break;
            case 6:
                n = 1 + (int)(rng() % 508);
                made = {static_cast<uint8_t *>(zu_mem_allocdebug(n, file, step)), 1, n};
                break;
            default:
                made = {static_cast<uint8_t *>(zu_lowmem_allocaligndebug(n, 1 << (rng() % 9), file, step)), 2, n};
                break;
            }
            live.push_back(made);
        } else {
            size_t k = rng() % live.size();
            churnblock &b = live[k];
            if (what <= 6 || b.kind == 2) {
                if (b.kind == 1)
                    zu_mem_deallocdebug(b.p, file, step);
                else if (b.kind == 2)
                    zu_lowmem_deallocaligndebug(b.p, file, step);
                else
                    zu_lowmem_deallocdebug(b.p, file, step);
                live.erase(live.begin() + (long)k);
            } else {
                int old = b.kind == 1 ? zu_mem_getsize(b.p) : zu_lowmem_getsize(b.p);
                int r = (int)(rng() % 4);
                int n = r == 0 ? 1 + (int)(rng() % (unsigned)old)
                        : r == 1 ? old + 56 + (int)(rng() % 8)
                        : r == 2 ? old
                                 : old + 1 + (int)(rng() % 20000);
                b.p = static_cast<uint8_t *>(b.kind == 1 ? zu_mem_reallocdebug(b.p, n, file, step)
                                                         : zu_lowmem_reallocdebug(b.p, n, file, step));
                // A grown block is written in all it gained, as growing
                // arrays are: a neighbour taken whole leaves its header there.
                if (n > old) memset(b.p + old, 0xC0 + step % 32, (size_t)(n - old));
                b.size = n;
                made = b;
            }
        }
        std::vector<heaprange> hs = heaps();
        steps = word(steps, (uint64_t)step << 8 | (uint64_t)what);
        if (made.p != nullptr) {
            int usable = made.kind == 1 ? zu_mem_getsize(made.p)
                         : made.kind == 2 ? zu_lowmem_getsizealign(made.p)
                                          : zu_lowmem_getsize(made.p);
            steps = word(steps, place(hs, zu_addr32(made.p)));
            steps = word(steps, (uint64_t)usable);
            int id = made.kind == 1 ? zu_mem_getid(made.p) : made.kind == 0 ? zu_lowmem_getid(made.p) : -2;
            steps = word(steps, (uint64_t)(uint32_t)id);
            // The caller writes a part of what it asked for.
            memset(made.p, 0xA0 + step % 32, (size_t)made.size / 3);
        }
        if (step % 97 == 96) {
            fill = fillstate(fill);
            snapshots = heapstate(snapshots);
            snapshots = figures(snapshots);
        }
    }
    for (const churnblock &b : live) {
        if (b.kind == 1)
            zu_mem_deallocdebug(b.p, __FILE__, __LINE__);
        else if (b.kind == 2)
            zu_lowmem_deallocaligndebug(b.p, __FILE__, __LINE__);
        else
            zu_lowmem_deallocdebug(b.p, __FILE__, __LINE__);
    }
    fill = fillstate(fill);
    snapshots = heapstate(snapshots);
    snapshots = figures(snapshots);
    zu_lowmem_reset();
    zu_mem_usefreelist();
    return {steps, snapshots, fill};
}

// Blocks resized and released while young, as growing arrays and scratch
// buffers are, each written whole: the free neighbours that shrinking and
// growing move, and the blocks that merge into them, carry data that a
// fill must reach.
pins resizes(int mode, unsigned seed, int nbstep)
{
    zu_sys_setdebugmode(mode);
    zu_lowmem_init(0x40000);
    std::mt19937 rng(seed);
    struct block {
        uint8_t *p;
        int size;
    };
    std::vector<block> live;
    uint64_t steps = zu_testhash::start, fill = zu_testhash::start;
    for (int step = 0; step < nbstep; step++) {
        int what = (int)(rng() % 8);
        size_t k = live.size();
        if (live.size() < 8 || (what < 3 && live.size() < 200)) {
            int n = 8 + (int)(rng() % (rng() % 4 ? 600 : 12000));
            live.push_back({static_cast<uint8_t *>(zu_lowmem_allocdebug(n, "c.cpp", step)), n});
        } else {
            // Mostly one of the last few blocks.
            k = live.size() - 1 - (rng() % 4 ? rng() % 4 : rng() % live.size());
            if (what >= 5) {
                zu_lowmem_deallocdebug(live[k].p, "c.cpp", step);
                live.erase(live.begin() + (long)k);
                continue;
            }
            int n = live[k].size;
            n = rng() % 3 ? n + n / 2 : n / 2 + 8;
            live[k] = {static_cast<uint8_t *>(zu_lowmem_reallocdebug(live[k].p, n, "c.cpp", step)), n};
        }
        memset(live[k].p, 0x40 + step % 32, (size_t)live[k].size);
        steps = word(steps, place(heaps(), zu_addr32(live[k].p)));
        steps = word(steps, (uint64_t)zu_lowmem_getsize(live[k].p));
        if (step % 41 == 40) fill = fillstate(fill);
    }
    for (const block &b : live)
        zu_lowmem_deallocdebug(b.p, __FILE__, __LINE__);
    fill = fillstate(fill);
    zu_lowmem_reset();
    return {steps, 0, fill};
}

struct LowmemPinTest : ::testing::Test {
    void SetUp() override
    {
        zu_sys_install();
        zu_winbox_install();
    }
    void TearDown() override
    {
        zu_lowmem_reset();
        zu_winbox_uninstall();
        zu_sys_setdebugmode(1);
    }
};

TEST_F(LowmemPinTest, SeededChurnShowsTheSameInEveryDebugMode)
{
    const struct {
        int mode, nbstep;
        uint64_t steps, snapshots, fill;
    } cases[] = {
        {0, 6000, 0xde8f6c72ca47e28bull, 0x4b38f1dfb4d6addbull, 0x37d7e43c85998f6cull},
        {1, 6000, 0xf11d2316ccbe020eull, 0x8cb4dc03ffe9b05cull, 0x175e234997dc0390ull},
        {2, 1500, 0xa99e23f64bd4c571ull, 0x7ddd5f632b464850ull, 0xba38510af1c06605ull},
    };
    for (const auto &c : cases) {
        pins got = churn(c.mode, 900 + (unsigned)c.mode, c.nbstep);
        EXPECT_EQ(got.steps, c.steps) << "mode " << c.mode << std::hex << " steps 0x" << got.steps;
        EXPECT_EQ(got.snapshots, c.snapshots) << "mode " << c.mode << std::hex << " snapshots 0x" << got.snapshots;
        EXPECT_EQ(got.fill, c.fill) << "mode " << c.mode << std::hex << " fill 0x" << got.fill;
    }
}

TEST_F(LowmemPinTest, YoungResizesLeaveTheSameFreeMemoryInEveryDebugMode)
{
    const struct {
        int mode;
        uint64_t steps, fill;
    } cases[] = {
        {0, 0xb10c45957de22468ull, 0x650ac6111a46f6d4ull},
        {1, 0xba8b76da897e050full, 0x56fcc265b7356c6cull},
        {2, 0xb08ad0bfc1074680ull, 0x1ce63800c3296c6bull},
    };
    for (const auto &c : cases) {
        pins got = resizes(c.mode, 40 + (unsigned)c.mode, 5000);
        EXPECT_EQ(got.steps, c.steps) << "mode " << c.mode << std::hex << " steps 0x" << got.steps;
        EXPECT_EQ(got.fill, c.fill) << "mode " << c.mode << std::hex << " fill 0x" << got.fill;
    }
}

} // namespace
