// Benchmark runner: benchmarks run on the engine's low-stack thread, as the
// engine does.
#include <benchmark/benchmark.h>

#include "../platform/zu_platform.h"

namespace {

struct benchargs {
    int argc;
    char **argv;
};

int runall(void *data)
{
    benchargs *a = static_cast<benchargs *>(data);
    benchmark::Initialize(&a->argc, a->argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    benchargs args{argc, argv};
    return zu_platform_runthread(runall, &args, 16 * 1024 * 1024);
}
