// What the engine's benchmarks share. Each benchmark starts the driver (and
// with it the memory manager) for its own work and stops it afterwards, so
// no benchmark runs on a manager that another one set up or reset. A memory
// error ends the program with status 1, and so does a run that reports an
// error (main.cpp).
#pragma once

#include "zu_driver.h"

#include <chrono>
#include <ctime>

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
