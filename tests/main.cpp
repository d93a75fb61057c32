// Test runner: like the host program, the process's main thread only starts
// the engine's thread, whose stack lies below 4 GiB, and waits for it.
#include <gtest/gtest.h>

#include "../platform/zu_platform.h"

namespace {

int runall(void *) { return RUN_ALL_TESTS(); }

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every test starts the device; a GL drawing surface costs more than most
    // tests, so only the tests that draw make one (zu_test_startsurface).
    zu_platform_testsurface(0);
    return zu_platform_runthread(runall, nullptr, 16 * 1024 * 1024);
}
