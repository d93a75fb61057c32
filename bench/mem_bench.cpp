// Allocation front end against malloc/free, and the general container
// against std::vector. Each benchmark runs the engine's workload and the
// reference workload on the same inputs and reports both times per
// operation and their ratio (engine / reference; below 1 is faster).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zu_bench.h"
#include "zu_benchtrace.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_xarray.h"

namespace {


struct timing {
    double zu = 0, ref = 0;
    void report(benchmark::State &state, double ops)
    {
        state.counters["zu_ns"] = zu / ops;
        state.counters["ref_ns"] = ref / ops;
        state.counters["ratio"] = zu / ref;
    }
};

// The thread's processor time: on a machine shared with other work, time
// spent waiting for a processor counts against neither side.
double threadns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

template <typename F> double timed(F f)
{
    double t0 = threadns();
    f();
    return threadns() - t0;
}

// Mixed small sizes (8 to 508 bytes) in a fixed pseudo-random order.
std::vector<int> sizes(int n)
{
    std::vector<int> v(n);
    uint32_t r = 12345;
    for (int &s : v) {
        r = r * 1103515245u + 12345u;
        s = 8 + (int)((r >> 8) % 501);
    }
    return v;
}

// The bytes of the size-class cell a small request takes, class word
// included: what the front end clears when it hands the cell out and, in
// debug mode, fills when it takes it back.
int cellbytes(int size) { return ((size + 3) / 128 + 1) * 128; }

// Slot i of a ring of live blocks is freed and refilled, so about `live`
// blocks are in use at any time. With clear set, the blocks are cleared
// ones against calloc. With equalwork set, malloc's side does the fills
// the front end does by contract: it clears a cell-sized block when it
// hands it out and, in debug mode, fills it with 0x88 before freeing it.
void BM_MixedSmallChurn(benchmark::State &state)
{
    const int mode = (int)state.range(0);
    zu_benchengine e(0x100000, mode);
    const bool clear = state.range(1) != 0;
    const bool equalwork = state.range(2) != 0;
    const int live = 1024, n = 1 << 16;
    std::vector<int> size = sizes(n);
    std::vector<void *> slot(live, nullptr);
    timing t;
    double ops = 0;
    for (auto _ : state) {
        t.zu += timed([&] {
            for (int i = 0; i < n; i++) {
                void *&s = slot[i & (live - 1)];
                zu_mem_dealloc(s);
                s = clear ? zu_mem_clearalloc(size[i]) : zu_mem_alloc(size[i]);
                benchmark::DoNotOptimize(s);
            }
            for (void *&s : slot)
                zu_mem_dealloc(s), s = nullptr;
        });
        if (equalwork) {
            t.ref += timed([&] {
                for (int i = 0; i < n; i++) {
                    const int k = i & (live - 1);
                    void *&s = slot[k];
                    if (s != nullptr && mode != 0) memset(s, 0x88, (size_t)cellbytes(size[i - live]));
                    free(s);
                    s = malloc((size_t)cellbytes(size[i]));
                    memset(s, 0, (size_t)cellbytes(size[i]));
                    benchmark::DoNotOptimize(s);
                }
                for (int k = 0; k < live; k++) {
                    if (mode != 0) memset(slot[k], 0x88, (size_t)cellbytes(size[n - live + k]));
                    free(slot[k]), slot[k] = nullptr;
                }
            });
        } else {
            t.ref += timed([&] {
                for (int i = 0; i < n; i++) {
                    void *&s = slot[i & (live - 1)];
                    free(s);
                    s = clear ? calloc(1, size[i]) : malloc(size[i]);
                    benchmark::DoNotOptimize(s);
                }
                for (void *&s : slot)
                    free(s), s = nullptr;
            });
        }
        ops += n;
    }
    t.report(state, ops);
}
BENCHMARK(BM_MixedSmallChurn)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->ArgNames({"debugmode", "clear", "equalwork"})
    ->Unit(benchmark::kMillisecond);

struct front {
    static void *alloc(int size) { return zu_mem_alloc(size); }
    static void *realloc(void *p, int size) { return zu_mem_realloc(p, size); }
    static void release(void *p) { zu_mem_dealloc(p); }
};

struct libc {
    static void *alloc(int size) { return malloc((size_t)size); }
    static void *realloc(void *p, int size) { return ::realloc(p, (size_t)size); }
    static void release(void *p) { free(p); }
};

// The allocation trace of zu_benchtrace.h (8 B to 64 KiB, resizes among
// them) through the front end and through malloc.
void BM_Trace(benchmark::State &state)
{
    zu_benchengine e(32 << 20, (int)state.range(0));
    const zu_tbenchtrace &trace = zu_benchtrace();
    std::vector<void *> slots((size_t)trace.nbslot);
    timing t;
    double ops = 0;
    for (auto _ : state) {
        t.zu += timed([&] { zu_benchreplay<front>(trace, slots); });
        t.ref += timed([&] { zu_benchreplay<libc>(trace, slots); });
        ops += (double)trace.ops.size();
    }
    t.report(state, ops);
}
BENCHMARK(BM_Trace)->Arg(0)->Arg(1)->ArgNames({"debugmode"})->Unit(benchmark::kMillisecond);

// A batch of small blocks allocated, then released in allocation order.
void BM_MixedSmallBatch(benchmark::State &state)
{
    zu_benchengine e;
    const int n = 4096;
    std::vector<int> size = sizes(n);
    std::vector<void *> block(n);
    timing t;
    double ops = 0;
    for (auto _ : state) {
        t.zu += timed([&] {
            for (int i = 0; i < n; i++)
                block[i] = zu_mem_alloc(size[i]);
            benchmark::DoNotOptimize(block.data());
            for (int i = 0; i < n; i++)
                zu_mem_dealloc(block[i]);
        });
        t.ref += timed([&] {
            for (int i = 0; i < n; i++)
                block[i] = malloc(size[i]);
            benchmark::DoNotOptimize(block.data());
            for (int i = 0; i < n; i++)
                free(block[i]);
        });
        ops += n;
    }
    t.report(state, ops);
}
BENCHMARK(BM_MixedSmallBatch)->Unit(benchmark::kMillisecond);

void BM_AppendInts(benchmark::State &state)
{
    zu_benchengine e;
    const int n = (int)state.range(0);
    timing t;
    double ops = 0;
    for (auto _ : state) {
        t.zu += timed([&] {
            zu_txarray *x = zu_xarray_newarray(4);
            for (int i = 0; i < n; i++)
                zu_sys_setint(zu_xarray_insertcellend(x), 0, i);
            benchmark::DoNotOptimize(zu_xarray_getptrcell(x));
            zu_xarray_free(x);
        });
        t.ref += timed([&] {
            std::vector<int> v;
            for (int i = 0; i < n; i++)
                v.push_back(i);
            benchmark::DoNotOptimize(v.data());
        });
        ops += n;
    }
    t.report(state, ops);
}
BENCHMARK(BM_AppendInts)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IndexedRead(benchmark::State &state)
{
    zu_benchengine e;
    const int n = 100000;
    zu_txarray *x = zu_xarray_newarray(4);
    std::vector<int> v;
    for (int i = 0; i < n; i++) {
        zu_sys_setint(zu_xarray_insertcellend(x), 0, i);
        v.push_back(i);
    }
    timing t;
    double ops = 0;
    for (auto _ : state) {
        int64_t a = 0, b = 0;
        t.zu += timed([&] {
            for (int i = 0; i < n; i++)
                a += zu_xarray_getcellint(x, i, 0);
            benchmark::DoNotOptimize(a);
        });
        t.ref += timed([&] {
            for (int i = 0; i < n; i++)
                b += v[i];
            benchmark::DoNotOptimize(b);
        });
        if (a != b) state.SkipWithError("sums differ");
        ops += n;
    }
    zu_xarray_free(x);
    t.report(state, ops);
}
BENCHMARK(BM_IndexedRead)->Unit(benchmark::kMillisecond);

} // namespace
