// An allocation trace that the memory benchmarks replay through the engine
// and through malloc: 405,000 operations generated from a seeded model of
// how the engine uses memory while it loads and plays a level. Requests
// from 8 B to 64 KiB, most of them small; most blocks die young and in
// roughly the reverse order of their birth, some live long; growing arrays
// are resized by half again their size; everything left is released at the
// end.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct zu_tbenchop {
    int kind; // 0 allocate into slot, 1 resize slot, 2 release slot
    int slot;
    int size;
};

struct zu_tbenchtrace {
    std::vector<zu_tbenchop> ops;
    int nbslot = 0;
};

inline const zu_tbenchtrace &zu_benchtrace()
{
    static const zu_tbenchtrace trace = [] {
        zu_tbenchtrace t;
        const int total = 405000;
        uint32_t x = 20240611;
        auto next = [&]() {
            x = x * 1664525u + 1013904223u;
            return x >> 8;
        };
        // Log-uniform within bands: 8-256 B, 256 B-4 KiB, 4-16 KiB, 16-64 KiB.
        auto size = [&]() {
            uint32_t r = next() % 100;
            int lo = r < 62 ? 8 : r < 88 ? 256 : r < 97 ? 4096 : 16384;
            int hi = r < 62 ? 256 : r < 88 ? 4096 : r < 97 ? 16384 : 65536;
            double f = (double)(next() % 65536) / 65536.0;
            int s = (int)((double)lo * std::pow((double)hi / lo, f));
            return s < 8 ? 8 : s > 65536 ? 65536 : s;
        };
        std::vector<int> live, sizes, freeslots;
        auto release = [&](size_t k) {
            t.ops.push_back({2, live[k], 0});
            freeslots.push_back(live[k]);
            live[k] = live.back();
            live.pop_back();
        };
        while ((int)(t.ops.size() + live.size()) < total) {
            uint32_t r = next() % 100;
            // The live set breathes between a few hundred and 6000 blocks.
            bool grow = live.size() < 300 || (live.size() < 6000 && r < 50);
            if (grow) {
                int slot;
                if (!freeslots.empty()) {
                    slot = freeslots.back();
                    freeslots.pop_back();
                } else {
                    slot = t.nbslot++;
                    sizes.push_back(0);
                }
                int s = size();
                sizes[(size_t)slot] = s;
                t.ops.push_back({0, slot, s});
                live.push_back(slot);
            } else if (r < 62) {
                // Resize a recent block, mostly growing.
                size_t k = live.size() - 1 - next() % (live.size() < 32 ? live.size() : 32);
                int &s = sizes[(size_t)live[k]];
                s = next() % 4 ? s + s / 2 : s / 2 + 8;
                if (s > 65536) s = 65536;
                t.ops.push_back({1, live[k], s});
            } else {
                // Young blocks die first, others at random.
                size_t k = next() % 3 ? live.size() - 1 - next() % (live.size() < 16 ? live.size() : 16)
                                      : next() % live.size();
                release(k);
            }
        }
        while (!live.empty())
            release(live.size() - 1);
        return t;
    }();
    return trace;
}

// Replays the trace with the given allocator; slots has trace.nbslot
// entries.
template <typename A> void zu_benchreplay(const zu_tbenchtrace &trace, std::vector<void *> &slots)
{
    for (const zu_tbenchop &op : trace.ops) {
        void *&p = slots[(size_t)op.slot];
        if (op.kind == 0)
            p = A::alloc(op.size);
        else if (op.kind == 1)
            p = A::realloc(p, op.size);
        else
            A::release(p);
    }
}
