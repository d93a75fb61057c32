// Test runner: like the host program, the process's main thread only starts
// the engine's thread, whose stack lies below 4 GiB, and waits for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "../platform/zu_platform.h"

namespace {

bool finished = false;

int runall(void *)
{
    int result = RUN_ALL_TESTS();
    finished = true;
    return result;
}

// The engine ends the process with status 0 on its fatal paths; a test that
// ends that way outside a death test must not count as passed.
void exitedearly()
{
    if (!finished) {
        fputs("test runner: the process ended before the tests finished\n", stderr);
        _exit(3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    bool deathtestchild = false;
    for (int i = 1; i < argc; i++)
        if (strstr(argv[i], "internal_run_death_test") != nullptr) deathtestchild = true;
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!deathtestchild) atexit(exitedearly);
    return zu_platform_runthread(runall, nullptr, 16 * 1024 * 1024);
}
