// Whole-file helpers (copy, append, middle, backup), recursive directories
// and the save container: its stored layout, every result code, damaged and
// lying containers, and the load binding's out-parameters.
#include "zu_test.h"

#include "zu_dsp.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

class FileUtilTest : public ZuDriverTest {
  protected:
    fs::path dir, oldcwd;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        char name[] = "/tmp/zu_fileutil_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        oldcwd = fs::current_path();
        fs::current_path(dir);
        fs::create_directory("docs");
        zu_driver_setdocumentsdirectory((dir / "docs").c_str());
    }
    void TearDown() override
    {
        while (ptr_tfileglobal.nbfilememory > 0)
            zu_filememory_uninstall(ptr_tfileglobal.filememory[0].name);
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        ZuDriverTest::TearDown();
    }
    fs::path card(const char *name) { return dir / "docs" / (std::string("velkoran_") + name + ".sav"); }
};

void writefile(const fs::path &name, const bytes &b)
{
    std::ofstream(name, std::ios::binary).write((const char *)b.data(), (std::streamsize)b.size());
}

bytes readfile(const fs::path &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bytes pattern(int n, int seed)
{
    bytes b((size_t)n);
    for (int i = 0; i < n; i++)
        b[(size_t)i] = (uint8_t)((i * 31 + i / 253 + seed) & 255);
    return b;
}

int32_t le32(const bytes &b, size_t at)
{
    int32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

void set32(bytes &b, size_t at, int32_t v) { memcpy(b.data() + at, &v, 4); }

// Recomputes the check value after a field was changed on purpose.
void reseal(bytes &b) { set32(b, 4, (int32_t)zu_dsp_getcrc(b.data() + 8, (int)b.size() - 8)); }

TEST_F(FileUtilTest, CopyAcrossBlockEdges)
{
    for (int n : {1, 65535, 65536, 65537, 3 * 65536 + 5}) {
        writefile("s.bin", pattern(n, n));
        writefile("d.bin", pattern(200000, 1)); // longer: must be replaced, not overwritten
        zu_file_copy("s.bin", "d.bin");
        EXPECT_EQ(readfile("d.bin"), pattern(n, n)) << n;
    }
    // A missing or empty source does nothing.
    zu_file_copy("none", "d2.bin");
    zu_file_copy("", "d2.bin");
    EXPECT_FALSE(fs::exists("d2.bin"));
    // The source may be a memory file.
    bytes m = pattern(70, 3);
    zu_filememory_directinstall("mem.bin", m.data(), (int)m.size());
    zu_file_copy("mem.bin", "fromram.bin");
    EXPECT_EQ(readfile("fromram.bin"), m);
}

TEST_F(FileUtilTest, CopyOntoItselfKeepsTheFile)
{
    writefile("self.bin", pattern(1000, 9));
    zu_file_copy("self.bin", "self.bin");
    zu_file_copy("self.bin", "SELF.BIN");
    zu_file_middle("self.bin", "self.bin", 10, 20);
    EXPECT_EQ(readfile("self.bin"), pattern(1000, 9));
}

TEST_F(FileUtilTest, AppendAndMiddle)
{
    writefile("s.bin", pattern(100, 4));
    zu_file_append("s.bin", "new.bin"); // a missing destination is made
    EXPECT_EQ(readfile("new.bin"), pattern(100, 4));
    zu_file_append("s.bin", "new.bin");
    bytes twice = pattern(100, 4);
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(readfile("new.bin"), twice);

    zu_file_middle("s.bin", "m.bin", 10, 30);
    bytes s = pattern(100, 4);
    EXPECT_EQ(readfile("m.bin"), bytes(s.begin() + 10, s.begin() + 40));
    zu_file_middle("s.bin", "empty.bin", 10, 0);
    EXPECT_TRUE(fs::exists("empty.bin"));
    EXPECT_EQ(fs::file_size("empty.bin"), 0u);
    struct {
        int offset, length;
    } refused[] = {{90, 20}, {-1, 5}, {5, -1}, {100, 1}};
    for (auto r : refused) {
        zu_file_middle("s.bin", "no.bin", r.offset, r.length);
        EXPECT_FALSE(fs::exists("no.bin")) << r.offset << " " << r.length;
    }
}

TEST_F(FileUtilTest, Backup)
{
    zu_file_backup("absent.txt");
    EXPECT_FALSE(fs::exists("absent.txt.bak"));
    writefile("game.cfg", pattern(50, 5));
    zu_file_backup("game.cfg");
    EXPECT_EQ(readfile("game.cfg.bak"), pattern(50, 5));
}

TEST_F(FileUtilTest, DirectoriesOnThisHost)
{
    zu_file_createdirectoryrecursive("a/b/c/file.txt");
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    EXPECT_FALSE(fs::exists("a/b/c/file.txt"));
    tstr here, name;
    zu_file_getcurrentdirectory(here);
    EXPECT_EQ(fs::path(here), dir);
    zu_file_setcurrentdirectory("a/b");
    zu_file_setparentdirectory();
    zu_file_getcurrentdirectory(name);
    EXPECT_EQ(fs::path(name), dir / "a");
    zu_file_setcurrentdirectory(here);

    writefile("a/one", {1});
    writefile("a/two", {2});
    zu_file_setcurrentdirectory("a");
    std::vector<std::string> files, dirs;
    for (zu_file_getfirstfile(name); name[0] != 0; zu_file_getnextfile(name))
        files.emplace_back(name);
    zu_file_closegetfile();
    for (zu_file_getfirstdirectory(name); name[0] != 0; zu_file_getnextdirectory(name))
        dirs.emplace_back(name);
    zu_file_closegetdirectory();
    zu_file_setcurrentdirectory(here);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(dirs, (std::vector<std::string>{"b"}));

    fs::remove("a/one");
    fs::remove("a/two");
    zu_file_deletedirectoryrecursive("a/b/c/");
    EXPECT_FALSE(fs::exists("a"));
}

TEST_F(FileUtilTest, SaveContainerLayoutAndRoundTrip)
{
    bytes data = pattern(100, 6);
    EXPECT_EQ(zu_file_memorycardsave("slot", data.data(), 100, 9), 0);
    bytes c = readfile(card("slot"));
    ASSERT_GT(c.size(), 20u);
    EXPECT_EQ(std::string(c.begin(), c.begin() + 4), "SAVE");
    EXPECT_EQ(le32(c, 8), 100);
    EXPECT_EQ(le32(c, 12), 5); // clamped
    EXPECT_EQ(le32(c, 16), (int32_t)c.size() - 20);
    EXPECT_EQ((uint32_t)le32(c, 4), zu_dsp_getcrc(c.data() + 8, (int)c.size() - 8));

    for (int method : {-4, 0, 1, 2, 3, 4, 5}) {
        ASSERT_EQ(zu_file_memorycardsave("slot", data.data(), 100, method), 0);
        EXPECT_EQ(le32(readfile(card("slot")), 12), method < 0 ? 0 : method);
        void *out = nullptr;
        int size = -1;
        ASSERT_EQ(zu_file_memorycardload("slot", &out, &size), 0) << method;
        ASSERT_EQ(size, 100);
        EXPECT_EQ(bytes((uint8_t *)out, (uint8_t *)out + 100), data);
        zu_mem_dealloc(out);
    }
    // Bytes after the container are ignored.
    bytes longer = readfile(card("slot"));
    longer.insert(longer.end(), 37, 0xCC);
    writefile(card("slot"), longer);
    void *out = nullptr;
    int size = 0;
    EXPECT_EQ(zu_file_memorycardload("slot", &out, &size), 0);
    EXPECT_EQ(size, 100);
    zu_mem_dealloc(out);
}

// Every way a stored container can be wrong, with the code it gives; the
// block stays null and the size 0.
TEST_F(FileUtilTest, SaveContainerCodes)
{
    zu_mem_nofreelist();
    bytes data = pattern(600, 8);
    ASSERT_EQ(zu_file_memorycardsave("good", data.data(), 600, 3), 0);
    const bytes good = readfile(card("good"));
    int p = le32(good, 16);

    struct test {
        const char *what;
        bytes stored;
        int code;
    };
    std::vector<test> cases;
    auto changed = [&](const char *what, auto edit, bool sealed, int code) {
        bytes b = good;
        edit(b);
        if (sealed) reseal(b);
        cases.push_back({what, b, code});
    };
    changed(
        "data byte", [&](bytes &b) { b[25] ^= 1; }, false, 3);
    changed(
        "method 6", [&](bytes &b) { set32(b, 12, 6); }, false, 3);
    changed(
        "method 6 sealed", [&](bytes &b) { set32(b, 12, 6); }, true, 3);
    changed(
        "method -1 sealed", [&](bytes &b) { set32(b, 12, -1); }, true, 3);
    changed(
        "packed 0", [&](bytes &b) { set32(b, 16, 0); }, true, 3);
    changed(
        "packed negative", [&](bytes &b) { set32(b, 16, -8); }, true, 3);
    changed(
        "packed past the end", [&](bytes &b) { set32(b, 16, p + 1); }, false, 3);
    changed(
        "packed = length", [&](bytes &b) { set32(b, 16, (int)b.size()); }, false, 3);
    changed(
        "cut short", [&](bytes &b) { b.resize(b.size() - 3); }, false, 3);
    changed(
        "unpacked negative", [&](bytes &b) { set32(b, 8, -5); }, true, 3);
    changed(
        "stream lies about its length", [&](bytes &b) { set32(b, 8, 5000); }, true, 3);
    changed(
        "store method longer than data",
        [&](bytes &b) {
            set32(b, 12, 0);
            set32(b, 8, p + 1);
        },
        true, 3);
    changed(
        "other letters", [&](bytes &b) { b[0] = 'X'; }, false, 1);
    cases.push_back({"20 bytes", bytes(good.begin(), good.begin() + 20), 3});
    cases.push_back({"5 bytes", bytes(good.begin(), good.begin() + 5), 3});
    cases.push_back({"empty", {}, 1});

    for (const test &t : cases) {
        writefile(card("t"), t.stored);
        void *out = &data;
        int size = 77;
        EXPECT_EQ(zu_file_memorycardload("t", &out, &size), t.code) << t.what;
        EXPECT_EQ(out, nullptr) << t.what;
        EXPECT_EQ(size, 0) << t.what;
    }
    void *out = &data;
    int size = 77;
    EXPECT_EQ(zu_file_memorycardload("missing", &out, &size), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilTest, SaveContainerBindings)
{
    // Script addresses lie below 4 GiB: the data comes from the engine's heap.
    bytes data = pattern(40, 2);
    uint8_t *engine = static_cast<uint8_t *>(zu_mem_alloc(40));
    memcpy(engine, data.data(), 40);
    zu_twex *c = zu_testcall("game", "zu_file_memorycardsave",
                             {zu_teststring("string::bound"), zu_testpointer(engine), zu_testint(40), zu_testint(4)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_file_memorycardload",
                    {zu_teststring("string::bound"), zu_testregister('a', 4), zu_testregister('d', 5)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    void *block = zu_ptr<void>(zu_testregistervalue(3 * 4 + 2));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((int)zu_testregistervalue(3 * 5), 40);
    EXPECT_EQ(bytes((uint8_t *)block, (uint8_t *)block + 40), data);
    zu_mem_dealloc(block);
    zu_mem_dealloc(engine);
    zu_wex_free(c);
}

} // namespace
