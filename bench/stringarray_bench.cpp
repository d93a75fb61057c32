// Hashed string tables against std::unordered_map<std::string, int> keyed
// by the case-folded text: inserting distinct texts into an empty table,
// and looking every one of them up (in another case) in a full one, for
// 1k, 100k and 1M texts. The per_entry counter (seconds) is the figure to
// compare.
// Each benchmark starts the driver for its own work and stops it after.
#include <benchmark/benchmark.h>

#include "zu_driver.h"
#include "zu_stringarray.h"
#include "zu_sys.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Names like those of a pack's files, and the same names in upper case,
// looked up in a shuffled order.
struct texts {
    std::vector<std::string> names, upper;
    std::vector<int> order;
};

const texts &textsof(int n)
{
    static std::unordered_map<int, texts> made;
    texts &t = made[n];
    if (!t.names.empty()) return t;
    char name[64];
    for (int i = 0; i < n; i++) {
        snprintf(name, sizeof name, "Data/Level%02d/Object%07d.vkp", i % 37, i);
        t.names.push_back(name);
        std::string u = name;
        for (char &c : u)
            c = (char)toupper((unsigned char)c);
        t.upper.push_back(u);
        t.order.push_back(i);
    }
    std::shuffle(t.order.begin(), t.order.end(), std::mt19937(5));
    return t;
}

std::string folded(const std::string &s)
{
    std::string k = s;
    for (char &c : k)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return k;
}

struct engine {
    zu_texternplugin *table;
    engine()
    {
        table = zu_driver_start(nullptr, 0x100000, "zu_bench");
        zu_driver_setexternplugin(table);
        zu_sys_setdebugmode(0); // as the game runs
    }
    ~engine() { zu_driver_stop(table); }
};

void perentry(benchmark::State &state, int n)
{
    state.counters["per_entry"] =
        benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void insert_stringarray(benchmark::State &state)
{
    int n = (int)state.range(0);
    const texts &t = textsof(n);
    engine e;
    for (auto _ : state) {
        zu_tstringarray *table = zu_stringarray_new();
        for (int i = 0; i < n; i++)
            zu_stringarray_insertstring(table, t.names[(size_t)i].c_str());
        state.PauseTiming();
        zu_stringarray_free(table);
        state.ResumeTiming();
    }
    perentry(state, n);
}

void insert_unorderedmap(benchmark::State &state)
{
    int n = (int)state.range(0);
    const texts &t = textsof(n);
    engine e;
    for (auto _ : state) {
        auto *map = new std::unordered_map<std::string, int>;
        for (int i = 0; i < n; i++)
            map->emplace(folded(t.names[(size_t)i]), i);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    perentry(state, n);
}

void lookup_stringarray(benchmark::State &state)
{
    int n = (int)state.range(0);
    const texts &t = textsof(n);
    engine e;
    zu_tstringarray *table = zu_stringarray_new();
    for (int i = 0; i < n; i++)
        zu_stringarray_insertstring(table, t.names[(size_t)i].c_str());
    for (auto _ : state)
        for (int i : t.order)
            benchmark::DoNotOptimize(zu_stringarray_getstringindex(table, t.upper[(size_t)i].c_str()));
    zu_stringarray_free(table);
    perentry(state, n);
}

void lookup_unorderedmap(benchmark::State &state)
{
    int n = (int)state.range(0);
    const texts &t = textsof(n);
    engine e;
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < n; i++)
        map.emplace(folded(t.names[(size_t)i]), i);
    for (auto _ : state)
        for (int i : t.order) {
            auto it = map.find(folded(t.upper[(size_t)i]));
            benchmark::DoNotOptimize(it);
        }
    perentry(state, n);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(insert_stringarray)->Apply(sizes);
BENCHMARK(insert_unorderedmap)->Apply(sizes);
BENCHMARK(lookup_stringarray)->Apply(sizes);
BENCHMARK(lookup_unorderedmap)->Apply(sizes);

} // namespace
