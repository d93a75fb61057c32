// Memory manager against glibc malloc on one mixed-size workload, and the
// engine's CRC-32 against zlib's: each pair side by side in one run.
#include <benchmark/benchmark.h>

#include "zu_dsp.h"
#include "zu_lowmem.h"
#include "zu_sys.h"

#include <cstdlib>
#include <vector>
#include <zlib.h>

namespace {

// The same pseudo-random sizes (16 bytes to 4 KiB) and release order for
// both allocators.
struct workload {
    std::vector<int> sizes;
    std::vector<int> order;
    workload()
    {
        uint32_t x = 12345;
        for (int i = 0; i < 1024; i++) {
            x = x * 1664525u + 1013904223u;
            sizes.push_back(16 + (int)((x >> 8) % 4080));
            order.push_back(i);
        }
        for (int i = 1023; i > 0; i--) {
            x = x * 1664525u + 1013904223u;
            std::swap(order[i], order[(x >> 8) % (uint32_t)(i + 1)]);
        }
    }
};

const workload &theworkload()
{
    static workload w;
    return w;
}

void BM_LowmemMixed(benchmark::State &state)
{
    const workload &w = theworkload();
    zu_sys_setdebugmode(0);
    zu_lowmem_init(8 * 1024 * 1024);
    std::vector<void *> blocks(w.sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < w.sizes.size(); i++) blocks[i] = zu_lowmem_allocdebug(w.sizes[i], __FILE__, __LINE__);
        for (int i : w.order) zu_lowmem_deallocdebug(blocks[i], __FILE__, __LINE__);
    }
    zu_lowmem_reset();
    state.SetItemsProcessed(state.iterations() * (int64_t)w.sizes.size());
}
BENCHMARK(BM_LowmemMixed);

void BM_MallocMixed(benchmark::State &state)
{
    const workload &w = theworkload();
    std::vector<void *> blocks(w.sizes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < w.sizes.size(); i++) blocks[i] = malloc(w.sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i : w.order) free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)w.sizes.size());
}
BENCHMARK(BM_MallocMixed);

std::vector<uint8_t> &crcdata()
{
    static std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 131 + 7);
    return data;
}

void BM_EngineCrc(benchmark::State &state)
{
    auto &d = crcdata();
    for (auto _ : state) benchmark::DoNotOptimize(zu_dsp_getcrc(d.data(), (int)d.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)d.size());
}
BENCHMARK(BM_EngineCrc);

void BM_ZlibCrc(benchmark::State &state)
{
    auto &d = crcdata();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, d.data(), (uInt)d.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)d.size());
}
BENCHMARK(BM_ZlibCrc);

} // namespace
