// What the engine's benchmarks share. Each benchmark starts the driver (and
// with it the memory manager) for its own work and stops it afterwards, so
// no benchmark runs on a manager that another one set up or reset. A memory
// error ends the program with status 1, and so does a run that reports an
// error (main.cpp).
#pragma once

#include "zu_driver.h"

// The driver with a first heap of heapsize bytes, in the given debug mode,
// for the lifetime of the object.
struct zu_benchengine {
    zu_texternplugin *table;
    explicit zu_benchengine(int heapsize = 0x100000, int debugmode = 0);
    ~zu_benchengine();
    zu_benchengine(const zu_benchengine &) = delete;
    zu_benchengine &operator=(const zu_benchengine &) = delete;
};
