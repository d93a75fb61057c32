// Bounded strings against the C library: copy, case-insensitive compare,
// integer and float parsing. Pairs run on the same inputs.
#include <benchmark/benchmark.h>

#include "zu_str.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Exactly four entries, because the loops pick one with i++ & 3. The lengths differ widely, so
// both short and long texts are measured.
const char *const names[] = {
    "data/maps/level1.bse",
    "velkoran_screenmode",
    "skins/standard/window_title_bar_left_corner.vkp",
    "x",
};

// Entry k is names[k] in upper case. The pairs differ in case alone, so a compare has to go
// through the whole text before it can report equality.
const char *const upper[] = {
    "DATA/MAPS/LEVEL1.BSE",
    "VELKORAN_SCREENMODE",
    "SKINS/STANDARD/WINDOW_TITLE_BAR_LEFT_CORNER.VKP",
    "X",
};

// Eight entries to match the & 7 in the loops; 2147483647 is the largest 32-bit int.
const char *const integers[] = {"12345", "-987654", "2147483647", "7", "-42", "100000", "31337", "-1"};
// Also eight entries, mixing signs, exponents and a number without a decimal point, so that
// different parsing paths are taken.
const char *const floats[] = {"123.456", "-0.0001", "2.5e3", "1.5", "-273.15", "0.333333", "6.02e2", "42"};

void copy_zu(benchmark::State &state)
{
    tstr dst;
    size_t i = 0;
    for (auto _ : state) {
        // The index changes on every pass, which keeps the compiler from treating the source as
        // one constant text.
        zu_str_copy(dst, names[i++ & 3]);
        benchmark::DoNotOptimize(dst);
    }
}

// The same bytes as zu_str_copy: the text up to 511 characters and its
// terminator, without strncpy's zero padding of the rest of the buffer.
void copy_memcpy(benchmark::State &state)
{
    tstr dst;
    size_t i = 0;
    for (auto _ : state) {
        const char *s = names[i++ & 3];
        // The limit of sizeof dst - 1 leaves room for the terminator: a 600-character text would
        // be cut to 511. Measuring the length belongs to the timed work, since a bounded copy has
        // to find the end as well.
        size_t n = strnlen(s, sizeof dst - 1);
        memcpy(dst, s, n);
        dst[n] = 0;
        benchmark::DoNotOptimize(dst);
    }
}

void cmpcase_zu(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ & 3;
        benchmark::DoNotOptimize(zu_str_cmpcase(names[k], upper[k]));
    }
}

void cmpcase_strcasecmp(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ & 3;
        // DoNotOptimize uses the result; without it the compiler could drop the call, as
        // strcasecmp has no side effects.
        benchmark::DoNotOptimize(strcasecmp(names[k], upper[k]));
    }
}

void dectoint_zu(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(zu_str_dectoint(integers[i++ & 7]));
}

void dectoint_strtol(benchmark::State &state)
{
    size_t i = 0;
    // Base 10 is fixed so that strtol does not spend time detecting a prefix.
    for (auto _ : state)
        benchmark::DoNotOptimize(strtol(integers[i++ & 7], nullptr, 10));
}

void dectofloat_zu(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(zu_str_dectofloat(floats[i++ & 7]));
}

void dectofloat_strtof(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(strtof(floats[i++ & 7], nullptr));
}

} // namespace

BENCHMARK(copy_zu);
BENCHMARK(copy_memcpy);
BENCHMARK(cmpcase_zu);
BENCHMARK(cmpcase_strcasecmp);
BENCHMARK(dectoint_zu);
BENCHMARK(dectoint_strtol);
BENCHMARK(dectofloat_zu);
BENCHMARK(dectofloat_strtof);
