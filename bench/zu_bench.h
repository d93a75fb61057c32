// What the engine's benchmarks share. Each benchmark starts the driver (and
// with it the memory manager) for its own work and stops it afterwards, so
// no benchmark runs on a manager that another one set up or reset. A memory
// error ends the program with status 1, and so does a run that reports an
// error (main.cpp).
#pragma once

#include "zu_driver.h"

#include <chrono>
#include <ctime>
#include <string>

// Clocks for the benchmarks that time two sides by hand: wall time and the
// process's CPU time, in milliseconds.
inline double zu_benchwallms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline double zu_benchcpums()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// The engine's side and a peer's side of one benchmark timed apart within
// each iteration: mark() before a side, engine() or peer() after it.
struct zu_benchtwosides {
    double enginewall = 0, enginecpu = 0, peerwall = 0, peercpu = 0;
    double w = 0, c = 0;
    void mark() { w = zu_benchwallms(), c = zu_benchcpums(); }
    void engine() { add(enginewall, enginecpu); }
    void peer() { add(peerwall, peercpu); }
    double ratiowall() const { return peerwall > 0 ? enginewall / peerwall : 0; }
    double ratiocpu() const { return peercpu > 0 ? enginecpu / peercpu : 0; }
    // engine_ms, engine_cpu_ms, <peer>_ms, <peer>_cpu_ms per iteration and
    // both ratios.
    template <class State> void counters(State &state, const std::string &peername) const
    {
        const double n = (double)state.iterations();
        state.counters["engine_ms"] = enginewall / n;
        state.counters["engine_cpu_ms"] = enginecpu / n;
        state.counters[peername + "_ms"] = peerwall / n;
        state.counters[peername + "_cpu_ms"] = peercpu / n;
        state.counters["ratio_wall"] = ratiowall();
        state.counters["ratio_cpu"] = ratiocpu();
    }

  private:
    void add(double &wall, double &cpu)
    {
        const double w1 = zu_benchwallms(), c1 = zu_benchcpums();
        wall += w1 - w, cpu += c1 - c;
        w = w1, c = c1;
    }
};

// The driver with a first heap of heapsize bytes, in the given debug mode,
// for the lifetime of the object.
struct zu_benchengine {
    zu_texternplugin *table;
    explicit zu_benchengine(int heapsize = 0x100000, int debugmode = 0);
    ~zu_benchengine();
    zu_benchengine(const zu_benchengine &) = delete;
    zu_benchengine &operator=(const zu_benchengine &) = delete;
};

// The window toolkit installed from the skin the program carries (any
// toolkit installed before is removed first); false when it fails.
bool zu_benchinstalltoolkit();

#include "zu_screen.h"

#include <vector>

// The screen of the mode w x h drawn into a buffer of the benchmark's own,
// put back as it was afterwards.
struct zu_benchscreen {
    std::vector<uint16_t> pixels;
    tscreen saved;
    zu_benchscreen(int w, int h) : pixels((size_t)w * h), saved(ptr_tscreen)
    {
        ptr_tscreen.current.sizex = w;
        ptr_tscreen.current.sizey = h;
        ptr_tscreen.buffer = pixels.data();
    }
    ~zu_benchscreen() { ptr_tscreen = saved; }
};
