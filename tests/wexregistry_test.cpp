// The registration dump: every installer run as the script tools run them,
// every registered name with its result kind, in order. Moving a module's
// script glue or typing its wrappers must leave it as it was; the fixture
// tests/fixtures/wexregistry.txt holds it, one "name kind" per line.
#include "zu_test.h"

#include "zu_wextools.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> dump;

void record(const char *name, int kind, const char *)
{
    dump.push_back(std::string(name) + " " + std::to_string(kind));
}

class WexRegistryTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
        zu_wextools_install();
    }
    void TearDown() override
    {
        zu_wextools_uninstall();
        zu_wex_freeall();
        ZuDriverTest::TearDown();
    }
};

TEST_F(WexRegistryTest, EveryInstallerRegistersWhatTheFixtureLists)
{
    dump.clear();
    zu_twex *host = zu_wex_new("registry");
    zu_wex_recorder = record;
    zu_wextools_ginstall(host);
    zu_wex_recorder = nullptr;
    zu_wex_free(host);

    std::ifstream in(ZU_TEST_SOURCE_DIR "/tests/fixtures/wexregistry.txt");
    ASSERT_TRUE(in.good()) << "the fixture is missing";
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) expected.push_back(line);

    // On a difference the whole dump is written beside the build, so a
    // change that is meant can be reviewed with diff and taken over.
    std::string actual = ZU_TEST_BUILD_DIR "/wexregistry.actual.txt";
    if (dump != expected) {
        std::ofstream out(actual);
        for (const std::string &line : dump)
            out << line << "\n";
    }
    size_t n = std::min(dump.size(), expected.size());
    size_t first = n;
    for (size_t i = 0; i < n && first == n; i++)
        if (dump[i] != expected[i]) first = i;
    ASSERT_EQ(first, n) << "registration " << first << ": \"" << dump[first] << "\", the fixture has \""
                        << expected[first] << "\" (whole dump in " << actual << ")";
    EXPECT_EQ(dump.size(), expected.size()) << "whole dump in " << actual;
}

} // namespace
