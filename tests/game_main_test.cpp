// The game's main function on the bundled demo pack, and the host program's
// answers when the game cannot start.
#include "zu_test.h"

#include "zu_driver.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string builddir = ZU_TEST_BUILD_DIR;

// A scratch resource folder, current while the test runs; with the demo pack
// copied in when asked.
struct tfolder {
    fs::path path;
    fs::path previous;
    explicit tfolder(bool withpack)
    {
        previous = fs::current_path();
        path = fs::temp_directory_path() / ("zu_game_" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        if (withpack) fs::copy_file(builddir + "/velkoranzu_iphone.dsk", path / "velkoranzu_iphone.dsk");
        fs::current_path(path);
    }
    ~tfolder()
    {
        fs::current_path(previous);
        fs::remove_all(path);
    }
};

struct tgamerun {
    int status;
    std::string output; // standard output: the console
    std::string errors; // standard error: why the game did not start
};

tgamerun rungame(std::vector<const char *> arguments)
{
    std::vector<char *> argv;
    for (const char *a : arguments)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = game_main((int)arguments.size(), argv.data());
    std::string output = testing::internal::GetCapturedStdout();
    return {status, output, testing::internal::GetCapturedStderr()};
}

bool has(const std::string &output, const char *text) { return output.find(text) != std::string::npos; }

TEST(GameMain, RunsTheDemoScriptAndTakesEverythingDown)
{
    tfolder folder(true);
    tgamerun run = rungame({"brimfold"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run.output, "Velkoran Zu 3d game engine"));
    EXPECT_TRUE(has(run.output, "Starting Brimfold..."));
    EXPECT_TRUE(has(run.output, "Brimfold demo: hello from init.wxc")) << run.output;
    EXPECT_TRUE(has(run.output, "Brimfold demo: the level is installed")) << run.output;
    EXPECT_TRUE(has(run.output, "Brimfold demo: frames played:240")) << run.output;
    EXPECT_TRUE(has(run.output, "Brimfold demo: quit value:1")) << run.output;
    // The game runs in debug mode 0: the stop lists nothing.
    EXPECT_FALSE(has(run.output, "Dumping blocks...")) << run.output;
}

TEST(GameMain, SaysWhyTheGameCannotStart)
{
    struct tcase {
        bool withpack;
        const char *variable;
        const char *value;
        const char *message;
    };
    const tcase cases[] = {
        {false, nullptr, nullptr, "\"velkoranzu_iphone.dsk\" was not found"},
        {true, "BRIMFOLD_INITCRC", "0x12345678", "does not match its expected checksum"},
        {true, "BRIMFOLD_LOADERKEY", "another key entirely, not the one the pack was made with....",
         "could not be loaded"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.message);
        tfolder folder(c.withpack);
        if (c.variable != nullptr) setenv(c.variable, c.value, 1);
        tgamerun run = rungame({"brimfold", ""});
        if (c.variable != nullptr) unsetenv(c.variable);
        EXPECT_EQ(run.status, 1);
        // Said once, on standard error.
        EXPECT_TRUE(has(run.errors, c.message)) << run.errors;
        EXPECT_FALSE(has(run.output, c.message)) << run.output;
        EXPECT_FALSE(has(run.output, "Brimfold demo")) << run.output;
        // Neither the checksum nor the key is ever shown.
        EXPECT_FALSE(has(run.output + run.errors, "12345678"));
        EXPECT_FALSE(has(run.output + run.errors, "another key"));
    }
}

std::vector<char> demopack()
{
    std::ifstream in(builddir + "/velkoranzu_iphone.dsk", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void writepack(const std::vector<char> &b)
{
    std::ofstream("velkoranzu_iphone.dsk", std::ios::binary).write(b.data(), (std::streamsize)b.size());
}

// A pack that is there but cannot be mounted is not reported as missing.
TEST(GameMain, TellsAMissingPackFromOneThatCannotBeRead)
{
    const std::vector<char> pack = demopack();
    ASSERT_GT(pack.size(), 100u);
    std::string sarr(pack.begin(), pack.end());
    // The pack's name table comes after the files it holds (the level holds
    // string tables of its own).
    size_t table = sarr.rfind("SARR");
    ASSERT_NE(table, std::string::npos);
    struct tcase {
        const char *what;
        std::function<void()> make;
        const char *message;
    };
    const tcase cases[] = {
        {"missing", [] {}, "\"velkoranzu_iphone.dsk\" was not found in the resource folder"},
        {"empty", [] { writepack({}); }, "is not a readable pack"},
        {"cut short", [&] { writepack(std::vector<char>(pack.begin(), pack.begin() + pack.size() / 2)); },
         "is not a readable pack"},
        {"damaged name table",
         [&] {
             std::vector<char> b = pack;
             b[table + 7] = 0x7F; // the table's size now runs past the pack
             writepack(b);
         },
         "is not a readable pack"},
        {"not a pack", [] { writepack(std::vector<char>(300, 'x')); }, "is not a readable pack"},
        {"a folder", [] { fs::create_directory("velkoranzu_iphone.dsk"); }, "is not a readable pack"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        tfolder folder(false);
        c.make();
        tgamerun run = rungame({"brimfold"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(has(run.errors, c.message)) << run.errors;
        EXPECT_EQ(has(run.errors, "was not found"), std::string(c.what) == "missing") << run.errors;
        EXPECT_FALSE(has(run.output, "Brimfold demo")) << run.output;
    }
}

} // namespace
