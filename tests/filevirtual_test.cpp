// Virtual-file packs: the stored layout, mounting at an offset and attached
// to a host, the older directory form, mount order in the file layer, the
// builder's directory walk and its all-or-nothing replace, extraction of a
// real folder (and refusal of names that leave it), damaged packs, bindings.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_filevirtual.h"
#include "zu_mem.h"
#include "zu_stringarray.h"
#include "zu_xarray.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

class FileVirtualTest : public ZuDriverTest {
  protected:
    fs::path dir, oldcwd;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_filevirtual_install();
        char name[] = "/tmp/zu_filevirtual_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        oldcwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        while (zu_filevirtual_getnbfilevirtual() > 0)
            zu_filevirtual_delete(zu_filevirtual_getindexedfilevirtual(0));
        zu_filevirtual_uninstall();
        while (ptr_tfileglobal.nbfilememory > 0)
            zu_filememory_uninstall(ptr_tfileglobal.filememory[0].name);
        for (int h = ptr_tfileglobal.nbfile - 1; h >= 0; h--)
            zu_file_close(h);
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        ZuDriverTest::TearDown();
    }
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
        b[(size_t)i] = (uint8_t)(i * 13 + seed);
    return b;
}

int32_t le32(const bytes &b, size_t at)
{
    int32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(bytes &b, int32_t v)
{
    uint8_t q[4];
    memcpy(q, &v, 4);
    b.insert(b.end(), q, q + 4);
}

// Every byte of a file the layer opens by name.
bytes readname(const char *name)
{
    int size = zu_file_getsize(name);
    int h = -1;
    zu_file_open(name, &h, 1);
    if (h < 0) return {};
    bytes b((size_t)size);
    int r = zu_file_read(h, b.data(), size);
    zu_file_close(h);
    b.resize((size_t)(r < 0 ? 0 : r));
    return b;
}

// A pack of "a.txt" (10 bytes) and "b.txt" (20 bytes).
void buildsmall(const char *packname)
{
    writefile("a.bin", pattern(10, 1));
    writefile("b.bin", pattern(20, 2));
    zu_filevirtual_createopen(packname);
    EXPECT_EQ(zu_filevirtual_createaddfile("a.bin", "a.txt"), 0);
    EXPECT_EQ(zu_filevirtual_createaddfile("b.bin", "dir/b.txt"), 0);
    zu_filevirtual_createclose();
}

TEST_F(FileVirtualTest, StoredLayoutAndMountAtZero)
{
    buildsmall("small.dsk");
    EXPECT_EQ(zu_test_temporaries("small.dsk"), 0);
    bytes p = readfile("small.dsk");
    ASSERT_GT(p.size(), 58u);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 4), "FVRT");
    EXPECT_EQ(le32(p, 4), (int32_t)p.size());
    EXPECT_EQ(std::string(p.begin() + 8, p.begin() + 12), "VERS");
    EXPECT_EQ(le32(p, 12), 12);
    EXPECT_EQ(le32(p, 16), 6481);
    EXPECT_EQ(std::string(p.begin() + 20, p.begin() + 24), "FILE");
    EXPECT_EQ(le32(p, 24), 38);
    EXPECT_EQ(bytes(p.begin() + 28, p.begin() + 38), pattern(10, 1));
    EXPECT_EQ(bytes(p.begin() + 38, p.begin() + 58), pattern(20, 2));
    EXPECT_EQ(std::string(p.begin() + 58, p.begin() + 62), "SARR");

    zu_tfilevirtual *pack = zu_filevirtual_insert("small.dsk", 0);
    ASSERT_NE(pack, nullptr);
    EXPECT_STREQ(zu_filevirtual_getname(pack), "small.dsk");
    ASSERT_EQ(zu_filevirtual_getnbfile(pack), 2);
    EXPECT_EQ(zu_filevirtual_getfileoffset(pack, 0), 28);
    EXPECT_EQ(zu_filevirtual_getfileoffset(pack, 1), 38);
    EXPECT_EQ(zu_filevirtual_getfilesize(pack, 1), 20);
    EXPECT_EQ(zu_filevirtual_getnamedfile(pack, "DIR/B.TXT"), 1);
    int index = -5;
    EXPECT_EQ(zu_filevirtual_findfile("dir/b.txt", &index), pack);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(zu_filevirtual_findfile("nothere", &index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(zu_file_getsize("a.txt"), 10);
    EXPECT_EQ(readname("a.txt"), pattern(10, 1));
    EXPECT_EQ(readname("dir/b.txt"), pattern(20, 2));
    // Packs are read only: writing opens the disk.
    int h = -1;
    zu_file_open("a.txt", &h, 0);
    EXPECT_EQ(ptr_tfileglobal.file[h].kind, ZU_FILE_DISK);
    zu_file_close(h);
    // A pack without an open file hides its names without falling to disk.
    writefile("dir_b.txt", {1});
    int saved = zu_filevirtual_gethandle(pack);
    zu_filevirtual_sethandle(pack, -1);
    zu_file_open("a.txt", &h, 1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(zu_file_error, -1);
    zu_filevirtual_sethandle(pack, saved);
}

TEST_F(FileVirtualTest, AttachedToHost)
{
    buildsmall("small.dsk");
    int packsize = (int)fs::file_size("small.dsk");
    writefile("host.exe", pattern(1000, 7));
    zu_filevirtual_attach("small.dsk", "host.exe");
    bytes host = readfile("host.exe");
    ASSERT_EQ((int)host.size(), 1000 + packsize + 4);
    EXPECT_EQ(bytes(host.begin(), host.begin() + 1000), pattern(1000, 7));
    EXPECT_EQ(le32(host, host.size() - 4), 1000);

    zu_tfilevirtual *pack = zu_filevirtual_insert("host.exe", -1);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(zu_filevirtual_getfileoffset(pack, 0), 1028);
    EXPECT_EQ(zu_filevirtual_getfileoffset(pack, 1), 1038);
    EXPECT_EQ(readname("a.txt"), pattern(10, 1));
    EXPECT_EQ(readname("dir/b.txt"), pattern(20, 2));

    // Missing pieces do nothing.
    zu_filevirtual_attach("none.dsk", "host.exe");
    zu_filevirtual_attach("small.dsk", "none.exe");
    EXPECT_EQ((int)fs::file_size("host.exe"), 1000 + packsize + 4);
    EXPECT_FALSE(fs::exists("none.exe"));
}

// Two entries: "ab" (size 5, offset 0) and "c" (size 3, offset 5).
bytes olddirectory()
{
    bytes b(80, 0xEE);
    const char *names[] = {"ab", "c"};
    int sizes[] = {5, 3}, offsets[] = {0, 5};
    for (int i = 0; i < 2; i++) {
        b.insert(b.end(), names[i], names[i] + strlen(names[i]) + 1);
        put32(b, sizes[i]);
        put32(b, offsets[i]);
    }
    b.push_back(0);
    for (int i = 0; i < 8; i++)
        b.push_back((uint8_t)('0' + i));
    return b;
}

TEST_F(FileVirtualTest, OlderDirectoryForm)
{
    writefile("old.dsk", olddirectory());
    zu_tfilevirtual *pack = zu_filevirtual_insert("old.dsk", 0);
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(zu_filevirtual_getnbfile(pack), 2);
    EXPECT_EQ(zu_filevirtual_getfileoffset(pack, 0), 102);
    EXPECT_EQ(zu_filevirtual_getfileoffset(pack, 1), 107);
    EXPECT_EQ(readname("ab"), bytes({'0', '1', '2', '3', '4'}));
    EXPECT_EQ(readname("c"), bytes({'5', '6', '7'}));
    zu_filevirtual_delete(pack);

    // A name of 511 characters without its end stops the mount.
    bytes b(80, 0);
    b.insert(b.end(), 600, 'x');
    writefile("long.dsk", b);
    EXPECT_EQ(zu_filevirtual_insert("long.dsk", 0), nullptr);
    EXPECT_EQ(zu_test_consollines(2)[0], "zu_filevirtual_insert() error: Terminal character not found:");
    EXPECT_EQ(zu_test_consollines(1)[0], "long.dsk");
    EXPECT_EQ(zu_filevirtual_getnbfilevirtual(), 0);
}

TEST_F(FileVirtualTest, MountOrderAndLookups)
{
    writefile("one.bin", {1, 1, 1});
    writefile("two.bin", {2, 2});
    zu_filevirtual_createopen("one.dsk");
    zu_filevirtual_createaddfile("one.bin", "same");
    zu_filevirtual_createclose();
    zu_filevirtual_createopen("two.dsk");
    zu_filevirtual_createaddfile("two.bin", "same");
    zu_filevirtual_createclose();

    zu_tfilevirtual *one = zu_filevirtual_insert("one.dsk", 0);
    zu_tfilevirtual *two = zu_filevirtual_insert("two.dsk", 0);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(zu_filevirtual_getnbfilevirtual(), 2);
    EXPECT_EQ(zu_filevirtual_getindexedfilevirtual(1), two);
    EXPECT_EQ(zu_filevirtual_getindexedfilevirtual(2), nullptr);
    EXPECT_EQ(zu_filevirtual_getnamedfilevirtual("TWO.DSK"), two);
    EXPECT_EQ(zu_filevirtual_getnamedfilevirtual("three.dsk"), nullptr);
    EXPECT_EQ(zu_file_getsize("same"), 3);
    EXPECT_EQ(readname("same"), bytes({1, 1, 1}));

    // A memory file of the name comes before every pack.
    uint8_t m[1] = {9};
    zu_filememory_directinstall("same", m, 1);
    EXPECT_EQ(readname("same"), bytes({9}));
    zu_filememory_uninstall("same");

    // Failed mounts leave the list alone.
    writefile("bad.dsk", {'F', 'V', 'R', 'T', 8, 0, 0, 0});
    EXPECT_EQ(zu_filevirtual_insert("bad.dsk", 0), nullptr);
    EXPECT_EQ(zu_filevirtual_insert("missing.dsk", 0), nullptr);
    EXPECT_EQ(zu_filevirtual_getnbfilevirtual(), 2);

    int released = 0;
    static int *counter;
    counter = &released;
    zu_filevirtual_setparentclass(one, &released, [](void *p) { *static_cast<int *>(p) += 1; });
    EXPECT_EQ(zu_filevirtual_getparentclass(one), &released);
    zu_filevirtual_delete(one);
    EXPECT_EQ(*counter, 1);
    EXPECT_EQ(readname("same"), bytes({2, 2}));
    zu_filevirtual_delete(nullptr);
}

TEST_F(FileVirtualTest, AddDirectoryRanges)
{
    fs::create_directory("five");
    for (const char *n : {"e", "C", "a", "d", "B"})
        writefile(fs::path("five") / n, {(uint8_t)n[0]});
    struct {
        int first, count;
        std::vector<std::string> names;
    } cases[] = {
        {2, 0, {"in/C", "in/d", "in/e"}},
        {1, 2, {"in/B", "in/C"}},
        {-3, 1, {"in/a"}},
        {4, 9, {"in/e"}},
    };
    for (auto &c : cases) {
        zu_filevirtual_createopen("dir.dsk");
        EXPECT_EQ(zu_filevirtual_createadddirectory("five/", "in", c.first, c.count), 0);
        zu_filevirtual_createclose();
        zu_tfilevirtual *pack = zu_filevirtual_insert("dir.dsk", 0);
        ASSERT_NE(pack, nullptr);
        std::vector<std::string> got;
        for (int i = 0; i < zu_filevirtual_getnbfile(pack); i++)
            got.emplace_back(zu_filevirtual_getfilename(pack, i));
        EXPECT_EQ(got, c.names) << c.first << " " << c.count;
        zu_filevirtual_delete(pack);
    }
    zu_filevirtual_createopen("dir.dsk");
    EXPECT_EQ(zu_filevirtual_createadddirectory("five/", "in", 5, 0), -1);
    EXPECT_EQ(zu_filevirtual_createadddirectory("nowhere/", "in", 0, 0), -1);
    EXPECT_EQ(zu_test_consollines(2)[0], "Error: Directory error found!");
    EXPECT_EQ(zu_filevirtual_createaddfile("nofile", "x"), -1);
    EXPECT_EQ(zu_test_consollines(2)[0], "Error: File not found:");
    zu_filevirtual_createclose();
    EXPECT_EQ(fs::current_path(), dir);
}

// A build that cannot be written leaves the old pack as it was.
TEST_F(FileVirtualTest, FailedBuildKeepsOldPack)
{
    buildsmall("keep.dsk");
    bytes before = readfile("keep.dsk");
    // The new pack cannot be written whole.
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_SYNC ? 1 : 0; };
    zu_filevirtual_createopen("keep.dsk");
    zu_filevirtual_createaddfile("a.bin", "other");
    zu_filevirtual_createclose();
    zu_file_safehook = nullptr;
    EXPECT_EQ(zu_test_temporaries("keep.dsk"), 0);
    EXPECT_EQ(readfile("keep.dsk"), before);
    EXPECT_EQ(zu_test_consollines(2)[0], "Error: Pack not written, the old one is kept:");
}

TEST_F(FileVirtualTest, PackedFilesAndMemoryPack)
{
    writefile("text.bin", bytes(3000, 'z'));
    zu_filememory_directcreate("mem.dsk");
    zu_filevirtual_createopen("mem.dsk");
    EXPECT_EQ(zu_filevirtual_createaddpackfile("text.bin", "t.pak", 5, "", 0), 0);
    zu_filevirtual_createclose();
    EXPECT_FALSE(fs::exists("mem.dsk"));
    EXPECT_EQ(zu_test_temporaries("mem.dsk"), 0);
    zu_tfilevirtual *pack = zu_filevirtual_insert("mem.dsk", 0);
    ASSERT_NE(pack, nullptr);
    EXPECT_LT(zu_filevirtual_getfilesize(pack, 0), 3000);
    bytes t = readname("t.pak");
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 4), "PAKF");
}

// Installed package documentation copied into the test folder, packed,
// extracted elsewhere and compared file by file.
TEST_F(FileVirtualTest, ExtractRealFolder)
{
    fs::path source;
    for (const char *p : {"/usr/share/doc/cmake", "/usr/share/doc/libsdl2-dev", "/usr/share/doc/libgtest-dev"})
        if (fs::is_directory(p)) {
            source = p;
            break;
        }
    ASSERT_FALSE(source.empty());
    fs::create_directory("src");
    int count = 0;
    for (auto &e : fs::directory_iterator(source))
        if (e.is_regular_file()) {
            fs::copy_file(e.path(), fs::path("src") / e.path().filename());
            count++;
        }
    ASSERT_GT(count, 0);
    zu_filevirtual_createopen("docs.dat");
    EXPECT_EQ(zu_filevirtual_createadddirectory("src", "doc", 0, 0), 0);
    zu_filevirtual_createclose();

    fs::create_directories("out/doc");
    fs::current_path("out");
    zu_filevirtual_extract("../docs.dat");
    fs::current_path(dir);
    EXPECT_EQ(zu_filevirtual_getnbfilevirtual(), 0);
    int compared = 0;
    for (auto &e : fs::directory_iterator("src")) {
        EXPECT_EQ(readfile(fs::path("out/doc") / e.path().filename()), readfile(e.path())) << e.path();
        compared++;
    }
    EXPECT_EQ(compared, count);
    EXPECT_EQ(std::distance(fs::directory_iterator("out/doc"), fs::directory_iterator()), count);
}

TEST_F(FileVirtualTest, ExtractRefusesNamesLeavingTheFolder)
{
    writefile("x.bin", {'x'});
    zu_filevirtual_createopen("evil.dat");
    for (const char *n :
         {"../up.txt", "/tmp/zu_filevirtual_abs.txt", "c:drive.txt", "a/../../up2.txt", "..\\up3.txt", "fine.txt"})
        zu_filevirtual_createaddfile("x.bin", n);
    zu_filevirtual_createclose();
    fs::create_directory("in");
    fs::current_path("in");
    zu_filevirtual_extract("../evil.dat");
    fs::current_path(dir);
    EXPECT_TRUE(fs::exists("in/fine.txt"));
    EXPECT_FALSE(fs::exists("up.txt"));
    EXPECT_FALSE(fs::exists("up2.txt"));
    EXPECT_FALSE(fs::exists("/tmp/zu_filevirtual_abs.txt"));
    EXPECT_FALSE(fs::exists("in/c:drive.txt"));
    EXPECT_FALSE(fs::exists("in/..\\up3.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator("in"), fs::directory_iterator()), 1);
    EXPECT_EQ(zu_test_consollines(3)[0], "zu_filevirtual_extract() error: Name leaves the folder:");
}

// Every shortened and every byte-damaged copy of a pack, held in a memory
// file, mounts or fails without reading outside it; files of what mounts
// read inside the file.
TEST_F(FileVirtualTest, DamagedPacks)
{
    zu_mem_nofreelist();
    buildsmall("small.dsk");
    for (const bytes &good : {readfile("small.dsk"), olddirectory()}) {
        for (size_t cut = 0; cut <= good.size(); cut++) {
            for (int flip = -1; flip < (int)cut; flip += (cut == good.size() ? 1 : 1000000)) {
                bytes b(good.begin(), good.begin() + (long)cut);
                if (flip >= 0) b[(size_t)flip] ^= 0xA5;
                zu_filememory_directinstall("d.dsk", b.data(), (int)b.size());
                zu_tfilevirtual *pack = zu_filevirtual_insert("d.dsk", 0);
                if (pack != nullptr) {
                    for (int i = 0; i < zu_filevirtual_getnbfile(pack); i++) {
                        int at = zu_filevirtual_getfileoffset(pack, i), n = zu_filevirtual_getfilesize(pack, i);
                        EXPECT_TRUE(at >= 0 && n >= 0 && (int64_t)at + n <= (int64_t)b.size());
                        readname(zu_filevirtual_getfilename(pack, i));
                    }
                    zu_filevirtual_delete(pack);
                }
                EXPECT_EQ(zu_filevirtual_insert("d.dsk", -1), nullptr);
                zu_filememory_uninstall("d.dsk");
            }
        }
    }
    EXPECT_EQ(zu_filevirtual_getnbfilevirtual(), 0);
}

TEST_F(FileVirtualTest, Bindings)
{
    buildsmall("small.dsk");
    zu_tfilevirtual *pack = zu_filevirtual_insert("small.dsk", 0);
    zu_twex *c =
        zu_testcall("game", "zu_filevirtual_findfile", {zu_teststring("string::dir/b.txt"), zu_testregister('d', 4)});
    zu_filevirtual_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariablearesult(), (void *)pack);
    EXPECT_EQ((int)zu_testregistervalue(12), 1);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_filevirtual_getfilesize", {zu_testpointer(pack), zu_testint(1)});
    zu_filevirtual_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 20);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_filevirtual_getnbfile", {zu_testpointer(nullptr)});
    zu_filevirtual_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
}

} // namespace
