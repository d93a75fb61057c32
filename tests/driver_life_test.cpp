// Driver life cycle: start and stop around the memory manager, the plug-in
// table and the leak listing.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_plugin.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// getline drops each newline, and a final newline adds no empty entry: "a\nb\n" gives two lines.
// Empty text gives an empty vector, so a caller that indexes the result must know that something
// was printed.
std::vector<std::string> splitlines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DriverLife, StartStoresEmptyCommandLineAndBuildsTable)
{
    // A null command line is stored as an empty string, not as a null pointer.
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    EXPECT_STREQ(zu_sys_getcommandline(), "");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->slot[0], 0u);
    EXPECT_EQ(t->slot[3], zu_addr32(reinterpret_cast<void *>(&zu_wex_getargumentint)));
    EXPECT_EQ(t->slot[15], zu_addr32(reinterpret_cast<void *>(&zu_plugin_callbackinsert)));
    EXPECT_EQ(t->slot[24], zu_addr32(reinterpret_cast<void *>(&zu_plugin_callbackrunvoidfunction)));
    EXPECT_EQ(zu_driver_gettimer(), 14);
    EXPECT_EQ(zu_driver_getexternplugin(), nullptr); // start does not store it
    zu_driver_setexternplugin(t);
    EXPECT_EQ(zu_driver_getexternplugin(), t);
    EXPECT_EQ(zu_lowmem_gettotal(), 0x100000u);
    // The capture has to begin before the stop, because that is the call that prints the leak
    // listing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(zu_driver_stop(t), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // nothing leaked
    EXPECT_EQ(zu_lowmem_gettotal(), 8000000u);              // reset

    // A second start after a full stop shows that the cycle can be repeated and that a given
    // command line replaces the empty one.
    t = zu_driver_start("game.bse", 0x100000, "x");
    EXPECT_STREQ(zu_sys_getcommandline(), "game.bse");
    zu_driver_stop(t);
}

TEST(DriverLife, LeakListingOfOneBlock)
{
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    // Set after the start and before the stop: the listing depends on the mode in force when the
    // driver stops.
    zu_sys_setdebugmode(1);
    // 1948 data bytes: a recorded size of 2000 with the header.
    uint8_t *p = static_cast<uint8_t *>(zu_lowmem_allocdebug(1948, "leaky.cpp", 321));
    for (int i = 0; i < 1948; i++) p[i] = (uint8_t)(i % 96 + 32);
    p[0] = 0x41;
    p[1] = 0x0A;
    // Read while the block is still live; after the stop there is no block left to ask.
    int id = zu_lowmem_getblockid(0);
    testing::internal::CaptureStdout();
    zu_driver_stop(t);
    std::vector<std::string> lines = splitlines(testing::internal::GetCapturedStdout());
    // Five heading lines, 13 pairs of dump lines and one closing line.
    ASSERT_EQ(lines.size(), 5u + 26u + 1u);
    EXPECT_EQ(lines[0], "Memory block still allocated found: 1");
    EXPECT_EQ(lines[1], "Dumping blocks...");
    EXPECT_EQ(lines[2], "Id:" + std::to_string(id) + " File:leaky.cpp Line:321");
    EXPECT_EQ(lines[3], "Size:2000");
    EXPECT_EQ(lines[4], "Binary dump:");
    // 12 full pairs of 80 bytes and a last pair of 64; hex line first.
    for (int pair = 0; pair < 13; pair++) {
        // 12 x 80 + 64 = 1024 bytes, so the dump ends before the 1948 data bytes do. Each byte
        // takes three characters in either line of a pair.
        size_t n = pair < 12 ? 80 : 64;
        EXPECT_EQ(lines[5 + 2 * pair].size(), 3 * n) << pair;
        EXPECT_EQ(lines[6 + 2 * pair].size(), 3 * n) << pair;
    }
    EXPECT_EQ(lines[5].substr(0, 6), "41 0a ");
    // 0x41 shows as its letter, while the newline 0x0A shows as a question mark, so a dumped byte
    // cannot break the line.
    EXPECT_EQ(lines[6].substr(0, 6), " A  ? ");
    // The closing line comes right after the dump, at index 5 + 26.
    EXPECT_EQ(lines[31], "Memory block still allocated found: 1 id:" + std::to_string(id) + " File:leaky.cpp Line:321");
}

TEST(DriverLife, ManyLeaksDumpThirtyTwoAndModeZeroListsNothing)
{
    zu_texternplugin *t = zu_driver_start(nullptr, 0x100000, "x");
    zu_sys_setdebugmode(1);
    // The loop counter serves as the line number, which lets the last output line tell which of
    // the 40 blocks it describes.
    for (int i = 0; i < 40; i++) zu_lowmem_allocdebug(8, "many.cpp", i);
    testing::internal::CaptureStdout();
    zu_driver_stop(t);
    std::vector<std::string> lines = splitlines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines.front(), "Memory block still allocated found: 40");
    int dumped = 0;
    // Each dumped block prints this heading once, so counting it counts the dumps. The first line
    // still reports all 40.
    for (auto &l : lines) dumped += l == "Binary dump:";
    EXPECT_EQ(dumped, 32);
    // Block 0 is the newest.
    EXPECT_NE(lines.back().find("File:many.cpp Line:39"), std::string::npos);

    t = zu_driver_start(nullptr, 0x100000, "x");
    zu_sys_setdebugmode(0);
    zu_lowmem_allocdebug(8, "quiet.cpp", 1);
    testing::internal::CaptureStdout();
    zu_driver_stop(t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The mode outlives the driver's stop, so it is put back for the tests that follow.
    zu_sys_setdebugmode(1);
}

TEST(DriverLife, FastTimerRunsOnlyInDebugModes)
{
    zu_sys_setdebugmode(0);
    EXPECT_EQ(zu_driver_getfasttimer(), 0);
    zu_sys_setdebugmode(1);
    int a = zu_driver_getfasttimer();
    zu_driver_sleep(2);
    int b = zu_driver_getfasttimer();
    // Only a lower bound is checked, since a sleep may last longer than asked on a busy machine.
    EXPECT_GE((uint32_t)(b - a), 1500u);
}

} // namespace
