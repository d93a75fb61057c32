// The file, directory and volume name lists of the current directory: one
// block of NUL-ended names in enumeration order, never null.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the name lists that the toolkit returns as one allocated block, in a folder filled with
// five files and three directories. A test passes the address of a pointer, reads the block
// through names with the count returned, and frees it with zu_mem_dealloc. The names are sorted
// before they are compared, so the order of the enumeration does not matter.
class WinboxNameListTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        ASSERT_EQ(zu_test_installtoolkit(), 0);
        for (const char *f : {"a.bse", "B.BSE", "c.txt", "noext", "d.bse.txt"})
            std::ofstream(f) << "x";
        for (const char *d : {"one", "two.bse", "three"})
            fs::create_directory(d);
    }
};

// The names of a block, read up to its closing empty name.
std::vector<std::string> names(char *block, int count)
{
    std::vector<std::string> list;
    size_t at = 0;
    for (int i = 0; i < count; i++) {
        list.emplace_back(block + at);
        // The added 1 steps over the NUL: after "one" at offset 0 the next name starts at 4.
        at += list.back().size() + 1;
    }
    EXPECT_EQ(block[at], 0);
    // Byte order puts capitals first, which is why the expected lists have B.BSE before a.bse.
    std::sort(list.begin(), list.end());
    return list;
}

TEST_F(WinboxNameListTest, FilesMatchTheirWholeExtensionIgnoringCase)
{
    // What counts is the part after the last dot: d.bse.txt is listed for txt but not for bse, and
    // bs does not find a.bse.
    const struct {
        const char *extension;
        std::vector<std::string> expected;
    } cases[] = {
        {"*", {"B.BSE", "a.bse", "c.txt", "d.bse.txt", "noext"}},
        {"bse", {"B.BSE", "a.bse"}},
        {"BsE", {"B.BSE", "a.bse"}},
        {"txt", {"c.txt", "d.bse.txt"}},
        {"bs", {}},
        {"xyz", {}},
    };
    for (const auto &c : cases) {
        char *block = nullptr;
        int n = zu_winbox_getfile(c.extension, &block);
        ASSERT_NE(block, nullptr) << c.extension;
        EXPECT_EQ(n, (int)c.expected.size()) << c.extension;
        EXPECT_EQ(names(block, n), c.expected) << c.extension;
        zu_mem_dealloc(block);
    }
}

TEST_F(WinboxNameListTest, DirectoriesAndVolumesTakeEveryName)
{
    char *block = nullptr;
    int n = zu_winbox_getdir(&block);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(names(block, n), (std::vector<std::string>{"one", "three", "two.bse"}));
    zu_mem_dealloc(block);

    block = nullptr;
    n = zu_winbox_getvol(&block);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(names(block, n), (std::vector<std::string>{"/"}));
    zu_mem_dealloc(block);
}

TEST_F(WinboxNameListTest, EmptyListsAreOneByteBlocks)
{
    fs::create_directory("empty");
    fs::current_path("empty");
    char *block = nullptr;
    EXPECT_EQ(zu_winbox_getdir(&block), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    zu_mem_dealloc(block);
    block = nullptr;
    EXPECT_EQ(zu_winbox_getfile("*", &block), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    zu_mem_dealloc(block);
    fs::current_path("..");
}

TEST_F(WinboxNameListTest, WithoutTheToolkitNothingIsListed)
{
    zu_winbox_uninstall();
    // A pointer that is not null and no heap block shows that the failing calls leave the caller's
    // variable as it was.
    char *block = reinterpret_cast<char *>(this);
    EXPECT_EQ(zu_winbox_getfile("*", &block), -1);
    EXPECT_EQ(zu_winbox_getdir(&block), -1);
    EXPECT_EQ(zu_winbox_getvol(&block), -1);
    EXPECT_EQ(block, reinterpret_cast<char *>(this));
    int used = zu_lowmem_getnbusedblock();
    EXPECT_EQ(zu_winbox_getfile("*", nullptr), -1);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), used);
}

} // namespace
