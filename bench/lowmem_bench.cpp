// The memory manager against glibc malloc, and the engine's CRC-32 against
// zlib's, each pair side by side in one run on the same inputs.
// - mixed: 1024 blocks of 16 bytes to 4 KiB allocated, then released in a
//   shuffled order.
// - fragmenting: 4096 live blocks of mixed sizes; each step releases one at
//   random and allocates another, so the free lists fill with holes of all
//   sizes and best fit has to choose among them.
// - trace: the allocation trace of zu_benchtrace.h (405k operations of
//   8 B to 64 KiB, resizes among them).
// Each also runs on malloc with the manager's headers and used list kept
// beside it (malloc_usedlist), which tells how much of the gap is that
// bookkeeping.
// The memory manager runs in debug mode 0 (as the game does).
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_benchtrace.h"
#include "zu_dsp.h"
#include "zu_lowmem.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>
#include <zlib.h>

namespace {

uint32_t next(uint32_t &x)
{
    x = x * 1664525u + 1013904223u;
    return x >> 8;
}

struct mixed {
    std::vector<int> sizes, order;
    mixed()
    {
        uint32_t x = 12345;
        for (int i = 0; i < 1024; i++) {
            sizes.push_back(16 + (int)(next(x) % 4080));
            order.push_back(i);
        }
        for (int i = 1023; i > 0; i--)
            std::swap(order[i], order[next(x) % (uint32_t)(i + 1)]);
    }
};

const mixed &themixed()
{
    static const mixed w;
    return w;
}

struct lowmem {
    static void *alloc(int size) { return zu_lowmem_allocdebug(size, __FILE__, __LINE__); }
    static void *realloc(void *p, int size) { return zu_lowmem_reallocdebug(p, size, __FILE__, __LINE__); }
    static void release(void *p) { zu_lowmem_deallocdebug(p, __FILE__, __LINE__); }
};

struct libc {
    static void *alloc(int size) { return malloc((size_t)size); }
    static void *realloc(void *p, int size) { return ::realloc(p, (size_t)size); }
    static void release(void *p) { free(p); }
};

// malloc doing the part of the manager's work that it does not need for
// itself: the manager's header in front of every block (owner tag and
// line, a running id, a check value, the links) and the used list, newest
// first, that the block listing walks; a release relinks both neighbours
// and updates their check values the way the manager does. What is left
// between this and the manager is finding, splitting and merging free
// blocks in the heaps' own headers. Links are 32-bit, as the engine's
// addresses: here offsets from a base near the first block, since malloc
// serves this thread from an arena above 4 GiB; a block out of their reach
// ends the run.
struct libcusedlist {
    static inline uint32_t head = 0;
    static inline int32_t nextid = 0;
    static inline uintptr_t base = 0;
    enum { PREVIOUS, NEXT };
    static tlowmemblock *at(uint32_t a) { return reinterpret_cast<tlowmemblock *>(base + a); }
    static uint32_t place(const void *p)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (base == 0) base = a - ((uintptr_t)1 << 31);
        if (a <= base || a - base > UINT32_MAX) {
            fprintf(stderr, "lowmem_bench: a malloc block out of reach of 32-bit links\n");
            std::exit(1);
        }
        return (uint32_t)(a - base);
    }
    static void link(uint32_t a, int word, uint32_t value)
    {
        tlowmemblock *b = at(a);
        uint32_t &w = word == PREVIOUS ? b->previous : b->next;
        b->crc = zu_lowmem_updatecrc(b->crc, word, w, value);
        w = value;
    }
    static void *alloc(int size)
    {
        tlowmemblock *b = static_cast<tlowmemblock *>(malloc(sizeof(tlowmemblock) + (size_t)size));
        uint32_t ba = place(b);
        b->previous = 0;
        b->next = head;
        b->previousmemory = b->nextmemory = 0;
        if (head != 0) link(head, PREVIOUS, ba);
        head = ba;
        b->size = (uint32_t)size + sizeof(tlowmemblock);
        b->used = 1;
        b->id = nextid++;
        zu_lowmem_assignfile(b->file, __FILE__);
        b->line = __LINE__;
        b->crc = zu_dsp_getcrcfold(b, 48);
        return b + 1;
    }
    static void unlink(tlowmemblock *b)
    {
        if (b->previous != 0)
            link(b->previous, NEXT, b->next);
        else
            head = b->next;
        if (b->next != 0) link(b->next, PREVIOUS, b->previous);
    }
    static void *realloc(void *p, int size)
    {
        tlowmemblock *b = static_cast<tlowmemblock *>(p) - 1;
        unlink(b);
        b = static_cast<tlowmemblock *>(::realloc(b, sizeof(tlowmemblock) + (size_t)size));
        uint32_t ba = place(b);
        b->previous = 0;
        b->next = head;
        if (head != 0) link(head, PREVIOUS, ba);
        head = ba;
        b->size = (uint32_t)size + sizeof(tlowmemblock);
        b->crc = zu_dsp_getcrcfold(b, 48);
        return b + 1;
    }
    static void release(void *p)
    {
        tlowmemblock *b = static_cast<tlowmemblock *>(p) - 1;
        unlink(b);
        free(b);
    }
};

// The timed work of each pair is a function of its own, so that an
// instruction count can take it apart from the set-up around it.
template <typename A> [[gnu::noinline]] void mixedround(const mixed &w, std::vector<void *> &blocks)
{
    for (size_t i = 0; i < w.sizes.size(); i++)
        blocks[i] = A::alloc(w.sizes[i]);
    benchmark::DoNotOptimize(blocks.data());
    for (int i : w.order)
        A::release(blocks[i]);
}

template <typename A> void BM_Mixed(benchmark::State &state)
{
    zu_benchengine e(8 << 20, 0);
    const mixed &w = themixed();
    std::vector<void *> blocks(w.sizes.size());
    for (auto _ : state)
        mixedround<A>(w, blocks);
    state.SetItemsProcessed(state.iterations() * (int64_t)w.sizes.size());
}
BENCHMARK_TEMPLATE(BM_Mixed, lowmem)->Name("alloc_mixed/lowmem");
BENCHMARK_TEMPLATE(BM_Mixed, libc)->Name("alloc_mixed/malloc");
BENCHMARK_TEMPLATE(BM_Mixed, libcusedlist)->Name("alloc_mixed/malloc_usedlist");

const int LIVE = 4096, STEPS = 1 << 16;

// Sizes mostly small, a quarter up to 4 KiB, a few up to 32 KiB.
struct fragmenting {
    std::vector<int> first, sizes, slots;
    fragmenting()
    {
        uint32_t x = 777;
        auto size = [&]() {
            uint32_t r = next(x) % 32;
            if (r == 0) return 4096 + (int)(next(x) % 28672);
            if (r < 8) return 512 + (int)(next(x) % 3584);
            return 8 + (int)(next(x) % 504);
        };
        for (int i = 0; i < LIVE; i++)
            first.push_back(size());
        for (int i = 0; i < STEPS; i++) {
            sizes.push_back(size());
            slots.push_back((int)(next(x) % LIVE));
        }
    }
};

const fragmenting &thefragmenting()
{
    static const fragmenting w;
    return w;
}

template <typename A> [[gnu::noinline]] void fragmentinground(const fragmenting &w, std::vector<void *> &live)
{
    for (int i = 0; i < STEPS; i++) {
        void *&slot = live[(size_t)w.slots[i]];
        A::release(slot);
        slot = A::alloc(w.sizes[i]);
    }
    benchmark::DoNotOptimize(live.data());
}

template <typename A> void BM_Fragmenting(benchmark::State &state)
{
    zu_benchengine e(32 << 20, 0);
    const fragmenting &w = thefragmenting();
    std::vector<void *> live(LIVE);
    for (int i = 0; i < LIVE; i++)
        live[i] = A::alloc(w.first[i]);
    for (auto _ : state)
        fragmentinground<A>(w, live);
    if constexpr (std::is_same_v<A, lowmem>) state.counters["free_blocks"] = zu_lowmem_getnbfreeblock();
    for (void *p : live)
        A::release(p);
    state.SetItemsProcessed(state.iterations() * (int64_t)STEPS);
}
BENCHMARK_TEMPLATE(BM_Fragmenting, lowmem)->Name("alloc_fragmenting/lowmem");
BENCHMARK_TEMPLATE(BM_Fragmenting, libc)->Name("alloc_fragmenting/malloc");
BENCHMARK_TEMPLATE(BM_Fragmenting, libcusedlist)->Name("alloc_fragmenting/malloc_usedlist");

template <typename A> [[gnu::noinline]] void traceround(const zu_tbenchtrace &t, std::vector<void *> &slots)
{
    zu_benchreplay<A>(t, slots);
    benchmark::DoNotOptimize(slots.data());
}

template <typename A> void BM_Trace(benchmark::State &state)
{
    zu_benchengine e(32 << 20, 0);
    const zu_tbenchtrace &t = zu_benchtrace();
    std::vector<void *> slots((size_t)t.nbslot);
    for (auto _ : state)
        traceround<A>(t, slots);
    state.SetItemsProcessed(state.iterations() * (int64_t)t.ops.size());
}
BENCHMARK_TEMPLATE(BM_Trace, lowmem)->Name("alloc_trace/lowmem");
BENCHMARK_TEMPLATE(BM_Trace, libc)->Name("alloc_trace/malloc");
BENCHMARK_TEMPLATE(BM_Trace, libcusedlist)->Name("alloc_trace/malloc_usedlist");

const std::vector<uint8_t> &crcdata()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(1 << 20);
        for (size_t i = 0; i < d.size(); i++)
            d[i] = (uint8_t)(i * 131 + 7);
        return d;
    }();
    return data;
}

// The engine's register is ~crc32(0xFFFFFFFF, d) of zlib; a mismatch fails
// the run.
template <uint32_t (*F)(const void *, int)> void BM_EngineCrc(benchmark::State &state)
{
    const auto &d = crcdata();
    if (F(d.data(), (int)d.size()) != ~(uint32_t)crc32(0xFFFFFFFFul, d.data(), (uInt)d.size()))
        state.SkipWithError("register differs from zlib's");
    for (auto _ : state)
        benchmark::DoNotOptimize(F(d.data(), (int)d.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)d.size());
}
BENCHMARK_TEMPLATE(BM_EngineCrc, zu_dsp_getcrc)->Name("crc32_1mib/engine");
BENCHMARK_TEMPLATE(BM_EngineCrc, zu_dsp_getcrcportable)->Name("crc32_1mib/engine_portable");

void BM_ZlibCrc(benchmark::State &state)
{
    const auto &d = crcdata();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, d.data(), (uInt)d.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)d.size());
}
BENCHMARK(BM_ZlibCrc)->Name("crc32_1mib/zlib");

} // namespace
