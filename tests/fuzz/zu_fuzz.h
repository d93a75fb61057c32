// The convention of the fuzz targets in this folder. Every <name>_fuzz.cpp
// defines LLVMFuzzerTestOneInput and zu_fuzz_seeds, and usually
// LLVMFuzzerInitialize; replay_main.cpp drives it, through libFuzzer in the
// clang fuzz build, or alone to write the seeds and to replay the seeds and
// the kept crashes (tests/fuzz/regressions/<name>/).
//
// A crash found: minimise it (<name>_fuzz -minimize_crash=1 -runs=100000
// crash-...), mend the reader, and keep the small input in
// regressions/<name>/, where every test run replays it.
#pragma once

#include "../zu_testchunk.h"
#include "zu_driver.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Writes the target's seed inputs into folder, which exists. Seeds are
// made by the engine's own writers, so they follow the formats as written.
void zu_fuzz_seeds(const char *folder);

using zu_fuzz_bytes = zu_testchunk::bytes;

// Starts the driver the first time, later calls do nothing: libFuzzer and
// the replay both call the target's initialisation, the seeds may too.
inline void zu_fuzz_start(const char *name)
{
    static bool started = false;
    if (started) return;
    started = true;
    zu_driver_start(nullptr, 16 << 20, name);
}

inline std::string zu_fuzz_path(const char *folder, const char *name) { return std::string(folder) + "/" + name; }

// A seed that cannot be written must fail the build, not thin the corpus.
inline void zu_fuzz_writeseed(const char *folder, const char *name, const zu_fuzz_bytes &b)
{
    std::string path = zu_fuzz_path(folder, name);
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(b.data(), 1, b.size(), f) != b.size() || fclose(f) != 0) {
        fprintf(stderr, "zu_fuzz_writeseed: %s not written\n", path.c_str());
        abort();
    }
}

// The bytes of a disk file, for seeds that a saver wrote to a name.
inline zu_fuzz_bytes zu_fuzz_readfile(const std::string &path)
{
    zu_fuzz_bytes b;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        fprintf(stderr, "zu_fuzz_readfile: %s missing\n", path.c_str());
        abort();
    }
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        b.insert(b.end(), buffer, buffer + n);
    fclose(f);
    return b;
}

// The input's leading parameter bytes in front of a format's bytes.
inline zu_fuzz_bytes zu_fuzz_prefix(std::initializer_list<uint8_t> head, const zu_fuzz_bytes &b)
{
    zu_fuzz_bytes out(head);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}
