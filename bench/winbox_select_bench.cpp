// The "Selector"'s list: 10,000 file names added, sorted (ascending by
// text ignoring case, the later-added of equal texts first) and listed back,
// against std::stable_sort on (case-folded text, reversed position) doing
// the same in the same run. Both orders must be identical.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int NAMES = 10000;

// File names as a project folder holds them: mixed case, shared stems and
// repeated names (in other cases too), so that the tie rule matters.
const std::vector<std::string> &names()
{
    static std::vector<std::string> list = [] {
        static const char *const stems[] = {"level", "Actor", "texture", "SOUND", "script", "Model", "light", "path"};
        static const char *const extensions[] = {"bse", "vkp", "wex", "snd", "fld", "etx"};
        std::vector<std::string> v;
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        for (int i = 0; i < NAMES; i++) {
            char name[64];
            snprintf(name, sizeof name, "%s_%03u.%s", stems[next() % 8], next() % 700, extensions[next() % 6]);
            std::string s = name;
            if (next() % 4 == 0)
                for (char &c : s)
                    c = (char)toupper((unsigned char)c);
            v.push_back(s);
        }
        return v;
    }();
    return list;
}

std::string fold(const std::string &s)
{
    std::string f = s;
    for (char &c : f)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return f;
}

// The reference order: positions.
std::vector<int> referenceorder(std::vector<std::string> *listed)
{
    const std::vector<std::string> &n = names();
    struct key {
        std::string folded;
        int position;
    };
    std::vector<key> keys;
    keys.reserve(n.size());
    for (int i = 0; i < (int)n.size(); i++)
        keys.push_back({fold(n[(size_t)i]), i});
    std::stable_sort(keys.begin(), keys.end(), [](const key &a, const key &b) {
        if (a.folded != b.folded) return a.folded < b.folded;
        return a.position > b.position;
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const key &k : keys) {
        order.push_back(k.position);
        if (listed != nullptr) listed->push_back(n[(size_t)k.position]);
    }
    return order;
}

// The selector's order: positions, and the texts listed back.
std::vector<int> selectororder(std::vector<std::string> *listed)
{
    const std::vector<std::string> &n = names();
    for (const std::string &s : n)
        zu_winbox_addselect(0, s.c_str(), 0);
    zu_winbox_sortselect();
    std::vector<int> order;
    order.reserve(n.size());
    tstr text;
    for (int i = 0; i < zu_winbox_getnbselect(); i++) {
        order.push_back(ptr_twinbox.ptrselect[i].position);
        if (listed != nullptr) {
            zu_winbox_getselect(i, nullptr, text, nullptr);
            listed->push_back(text);
        }
    }
    zu_winbox_freeselect();
    return order;
}

void BM_SelectorSort10000Names(benchmark::State &state)
{
    zu_benchengine engine(0x1000000);
    names();
    std::vector<std::string> mine, theirs;
    if (selectororder(&mine) != referenceorder(&theirs) || mine != theirs) {
        state.SkipWithError("the selector's order differs from std::stable_sort's");
        return;
    }
    for (auto _ : state) {
        std::vector<std::string> listed;
        listed.reserve(NAMES);
        std::vector<int> order = selectororder(&listed);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * NAMES);
}
BENCHMARK(BM_SelectorSort10000Names)->Unit(benchmark::kMillisecond);

void BM_StdStableSort10000Names(benchmark::State &state)
{
    names();
    for (auto _ : state) {
        std::vector<std::string> listed;
        listed.reserve(NAMES);
        std::vector<int> order = referenceorder(&listed);
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * NAMES);
}
BENCHMARK(BM_StdStableSort10000Names)->Unit(benchmark::kMillisecond);

} // namespace
