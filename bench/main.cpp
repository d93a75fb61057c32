// Benchmark runner: benchmarks run on the engine's low-stack thread, as the
// engine does. The program exits non-zero when any benchmark reports an
// error or the engine reports a memory error.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_lowmem.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "../platform/zu_platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The memory manager's report would end the program with status 0.
void memoryerror(const char *message, tlowmemblock *)
{
    fprintf(stderr, "zu_bench: memory manager error: %s\n", message);
    fflush(stdout);
    fflush(stderr);
    std::_Exit(1);
}

struct failurereporter : benchmark::ConsoleReporter {
    bool failed = false;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.error_occurred) failed = true;
        ConsoleReporter::ReportRuns(runs);
    }
};

struct benchargs {
    int argc;
    char **argv;
};

int runall(void *data)
{
    benchargs *a = static_cast<benchargs *>(data);
    benchmark::Initialize(&a->argc, a->argv);
    failurereporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}

} // namespace

zu_benchengine::zu_benchengine(int heapsize, int debugmode)
{
    table = zu_driver_start(nullptr, heapsize, "zu_bench");
    zu_lowmem_setcrccallback(memoryerror);
    zu_sys_setdebugmode(debugmode);
}

zu_benchengine::~zu_benchengine() { zu_driver_stop(table); }

bool zu_benchinstalltoolkit()
{
    const char *name = "velkoran_filebuffer.dsk";
    zu_filevirtual_install();
    zu_filememory_directinstall(name, zu_velkoran_getfilebufferpointer(), zu_velkoran_getfilebuffersize());
    zu_tfilevirtual *pack = zu_filevirtual_insert(name, 0);
    zu_winbox_uninstall();
    int result = zu_winbox_install();
    zu_filevirtual_delete(pack);
    zu_filememory_uninstall(name);
    zu_filevirtual_uninstall();
    return result == 0;
}

int main(int argc, char **argv)
{
    benchargs args{argc, argv};
    int status = zu_platform_runthread(runall, &args, 16 * 1024 * 1024);
    return status == 0 ? 0 : 1;
}
