// File layer: open order, the handle table, clamped reads and seeks, the
// read-ahead window counted in driver reads, typed values, packed strings
// and data, asynchronous reads, failure reporting and the bindings.
#include "zu_test.h"

#include "zu_array.h"
#include "zu_crunch.h"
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

// Each test runs in a fresh temporary folder made the current directory.
class FileTest : public ZuDriverTest {
  protected:
    fs::path dir, oldcwd;
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        char name[] = "/tmp/zu_file_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        oldcwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        while (ptr_tfileglobal.nbfilememory > 0)
            zu_filememory_uninstall(ptr_tfileglobal.filememory[0].name);
        for (int h = ptr_tfileglobal.nbfile - 1; h >= 0; h--)
            zu_file_close(h);
        zu_file_setcachesize(0);
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        ZuDriverTest::TearDown();
    }
};

void writefile(const char *name, const std::vector<uint8_t> &bytes)
{
    std::ofstream(name, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<uint8_t> readfile(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> pattern(int n)
{
    std::vector<uint8_t> b((size_t)n);
    for (int i = 0; i < n; i++)
        b[(size_t)i] = (uint8_t)((i * 7 + i / 251) & 255);
    return b;
}

std::string text(const std::vector<uint8_t> &b) { return std::string(b.begin(), b.end()); }

int openfile(const char *name, int mode)
{
    int h = -2;
    zu_file_open(name, &h, mode);
    return h;
}

tfile &rec(int h) { return ptr_tfileglobal.file[h]; }

// A record standing for a member of a mounted pack: size bytes at offset
// inside the host handle's file.
int member(int host, int offset, int size)
{
    int h = ptr_tfileglobal.nbfile;
    tfile *f = static_cast<tfile *>(zu_array_insertcellenddebug(
        &ptr_tfileglobal.nbfile, reinterpret_cast<void **>(&ptr_tfileglobal.file), sizeof(tfile), __FILE__, __LINE__));
    f->kind = ZU_FILE_MEMBER;
    f->host = host;
    f->size = size;
    f->memberoffset = offset;
    f->cachecursor = -1;
    zu_file_seek(h, 0, 0);
    return h;
}

TEST_F(FileTest, OpenOrderAndMemoryFilesOfOneName)
{
    writefile("data.bin", {'d', 'i', 's', 'k'});
    zu_filememory_directinstall("DATA.BIN", "old", 3);
    zu_filememory_directinstall("data.bin", "newer", 5);
    // Open and kill reach the newest, getsize the oldest.
    int h = openfile("Data.Bin", 1);
    EXPECT_EQ(zu_file_error, 0);
    EXPECT_EQ(rec(h).kind, ZU_FILE_MEMORY);
    char buf[8] = {};
    EXPECT_EQ(zu_file_read(h, buf, 8), 5);
    EXPECT_STREQ(buf, "newer");
    zu_file_close(h);
    EXPECT_EQ(zu_file_getsize("data.bin"), 3);
    zu_file_kill("data.bin");
    void *p;
    int n;
    zu_filememory_getbuffer("data.bin", &p, &n);
    EXPECT_EQ(n, 3); // the older one is untouched
    EXPECT_EQ(ptr_tfileglobal.nbfilememory, 2);
    // Writing reaches the memory file too; the disk file never changes.
    h = openfile("data.bin", 0);
    zu_file_write(h, "mem", 3);
    zu_file_close(h);
    EXPECT_EQ(text(readfile("data.bin")), "disk");
    // Slashes are not folded: another name reaches the disk.
    fs::create_directory("sub");
    writefile("sub/x", {'1'});
    zu_filememory_directinstall("sub\\x", "2", 1);
    h = openfile("sub/x", 1);
    EXPECT_EQ(rec(h).kind, ZU_FILE_DISK);
    zu_file_close(h);
}

TEST_F(FileTest, MissingFilesAndTheErrorFlag)
{
    EXPECT_EQ(openfile("", 1), -1);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(openfile("missing", 1), -1);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0); // the record made for it is gone
    // Calls on handle -1 fail quietly.
    char b[4];
    EXPECT_EQ(zu_file_read(-1, b, 4), 0);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(zu_file_write(-1, b, 4), 0);
    EXPECT_EQ(zu_file_getpos(-1), 0);
    EXPECT_EQ(zu_file_error, -1);
    zu_file_error = 5;
    zu_file_close(-1);
    EXPECT_EQ(zu_file_error, 5); // untouched
    EXPECT_EQ(zu_file_read(-1, b, 0), 0);
    EXPECT_EQ(zu_file_error, 5); // a request of 0 bytes leaves it
    // getsize leaves what its own calls left.
    EXPECT_EQ(zu_file_getsize("missing"), 0);
    EXPECT_EQ(zu_file_error, -1);
    writefile("here", {1, 2});
    EXPECT_EQ(zu_file_getsize("here"), 2);
    EXPECT_EQ(zu_file_error, 0);
    EXPECT_EQ(zu_file_getsize(""), 0);
    // Mode 0 creates a missing disk file.
    int h = openfile("created", 0);
    EXPECT_EQ(h, 0);
    zu_file_close(h);
    EXPECT_TRUE(fs::exists("created"));
    zu_file_kill("created");
    EXPECT_FALSE(fs::exists("created"));
}

TEST_F(FileTest, HandleNumbersComeBackOnceHigherOnesClose)
{
    writefile("f", {1});
    int a = openfile("f", 1), b = openfile("f", 1), c = openfile("f", 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    zu_file_close(1);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 3);
    zu_file_close(1); // a closed handle again: nothing more
    EXPECT_EQ(ptr_tfileglobal.nbfile, 3);
    zu_file_close(2);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 1);
    EXPECT_EQ(openfile("f", 1), 1);
    zu_file_close(1);
    zu_file_close(0);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0);
    EXPECT_EQ(ptr_tfileglobal.file, nullptr);
}

TEST_F(FileTest, ReadsAndSeeksStayInsideTheFile)
{
    writefile("four", {1, 2, 3, 4});
    zu_filememory_directinstall("mem", "\x01\x02\x03\x04", 4);
    for (const char *name : {"four", "mem"}) {
        int h = openfile(name, 1);
        uint8_t b[10] = {};
        EXPECT_EQ(zu_file_read(h, b, 10), 4) << name;
        EXPECT_EQ(zu_file_getpos(h), 4) << name;
        EXPECT_EQ(zu_file_read(h, b, 10), 0) << name;
        EXPECT_EQ(zu_file_error, 0) << name;
        struct {
            int start, offset, origin, at;
        } seeks[] = {
            {2, -5, 0, 0}, {0, 10, 0, 4}, {0, 3, 2, 4},  {0, -1, 2, 3},        {0, -9, 2, 0},
            {2, 1, 1, 3},  {2, 7, 1, 4},  {2, -3, 1, 0}, {1, INT32_MAX, 1, 4}, {3, INT32_MIN, 1, 0},
        };
        for (auto &s : seeks) {
            zu_file_seek(h, s.start, 0);
            zu_file_seek(h, s.offset, s.origin);
            EXPECT_EQ(zu_file_getpos(h), s.at) << name << " " << s.offset << " from " << s.origin;
        }
        zu_file_seek(h, -1, 2);
        EXPECT_EQ(zu_file_read(h, b, 1), 1);
        EXPECT_EQ(b[0], 4);
        zu_file_close(h);
    }
}

TEST_F(FileTest, PackMembersReadThroughTheirHost)
{
    // A host holding "....ABCD...." and a member of 4 bytes at offset 4.
    zu_filememory_directinstall("pack", "....ABCD....", 12);
    int host = openfile("pack", 1);
    int m = member(host, 4, 4);
    EXPECT_EQ(zu_file_getpos(host), 4); // opening moved the host
    char b[12] = {};
    EXPECT_EQ(zu_file_read(m, b, 10), 4);
    EXPECT_STREQ(b, "ABCD");
    EXPECT_EQ(zu_file_write(m, "x", 1), 0); // members are read only
    EXPECT_EQ(zu_file_error, -1);
    zu_file_seek(m, 1, 0);
    EXPECT_EQ(zu_file_getpos(host), 5);
    EXPECT_EQ(zu_file_read(m, b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "BC");
    // At the member's end the host delivers nothing: the member fails.
    zu_file_seek(m, 0, 2);
    EXPECT_EQ(zu_file_read(m, b, 4), 0);
    EXPECT_EQ(zu_file_error, -1);
    zu_file_seek(m, 0, 0);
    EXPECT_EQ(zu_file_error, -1);
    zu_file_close(m);
    EXPECT_EQ(zu_file_error, -1); // closed all the same
    zu_file_close(host);
    EXPECT_EQ(ptr_tfileglobal.nbfile, 0);
}

// Whole-file helpers: the length a handle knows (growing with writes, the
// position left alone), and the open/read/load of a named file that
// refuse a missing, empty or unnamed file without a handle left open.
TEST_F(FileTest, WholeFileHelpers)
{
    writefile("disk.bin", pattern(300));
    writefile("empty.bin", {});
    zu_filememory_directinstall("memory.bin", "abcdef", 6);
    struct tcase {
        const char *name;
        int size; // 0: refused
    };
    const tcase cases[] = {{"disk.bin", 300}, {"memory.bin", 6}, {"empty.bin", 0}, {"missing.bin", 0}, {"", 0},
                           {nullptr, 0}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "null" : c.name);
        int size = -7;
        int h = zu_file_openwhole(c.name, &size);
        EXPECT_EQ(h >= 0, c.size > 0);
        if (h >= 0) {
            EXPECT_EQ(size, c.size);
            zu_file_seek(h, 2, 0);
            EXPECT_EQ(zu_file_getlength(h), c.size);
            EXPECT_EQ(zu_file_getpos(h), 2);
            zu_file_close(h);
        }
        uint8_t *bytes = zu_file_readwhole(c.name, &size);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(bytes != nullptr, c.size > 0);
        if (bytes != nullptr) {
            EXPECT_EQ(bytes[1], c.size == 6 ? 'b' : pattern(300)[1]);
            zu_mem_dealloc(bytes);
        }
        // The loader gets the whole file from its start; a refused file
        // never reaches it and gives its empty value.
        int calls = 0;
        int got = zu_file_loadwhole(c.name, [&](int file, int limit, int offset) {
            calls++;
            EXPECT_EQ(zu_file_getpos(file), 0);
            EXPECT_EQ(offset, 0);
            return limit;
        });
        EXPECT_EQ(got, c.size);
        EXPECT_EQ(calls, c.size > 0 ? 1 : 0);
        EXPECT_EQ(ptr_tfileglobal.nbfile, 0) << "a handle was left open";
    }
    // Writes past the end grow the length; a closed handle has none.
    int h = openfile("grow.bin", 0);
    EXPECT_EQ(zu_file_getlength(h), 0);
    zu_file_write(h, "12345", 5);
    zu_file_seek(h, 1, 0);
    EXPECT_EQ(zu_file_getlength(h), 5);
    EXPECT_EQ(zu_file_getpos(h), 1);
    zu_file_close(h);
    EXPECT_EQ(zu_file_getlength(h), 0);
    EXPECT_EQ(zu_file_error, -1);
}

TEST_F(FileTest, MemoryFileWritesGrowAtTheEnd)
{
    std::vector<uint8_t> hundred(100, 'a');
    zu_filememory_directinstall("m", hundred.data(), 100);
    int h = openfile("m", 0);
    zu_file_write(h, "0123456789", 10);
    EXPECT_EQ(zu_file_getsize("m"), 100);
    zu_file_seek(h, 95, 0);
    zu_file_write(h, "0123456789", 10);
    EXPECT_EQ(zu_file_getsize("m"), 105);
    EXPECT_EQ(zu_file_getpos(h), 105);
    // Many small writes: the file holds exactly what was written.
    for (int i = 0; i < 20000; i++)
        zu_file_writeint8(h, i);
    EXPECT_EQ(zu_file_getsize("m"), 20105);
    void *p;
    int n;
    zu_filememory_getbuffer("m", &p, &n);
    // Every byte as written, none left from growing the block.
    std::vector<uint8_t> want(hundred);
    memcpy(want.data(), "0123456789", 10);
    want.resize(95);
    for (const char *d = "0123456789"; *d != 0; d++)
        want.push_back((uint8_t)*d);
    for (int i = 0; i < 20000; i++)
        want.push_back((uint8_t)i);
    ASSERT_EQ(n, (int)want.size());
    EXPECT_EQ(memcmp(p, want.data(), want.size()), 0);
    zu_file_close(h);
}

// A handle keeps its position when its memory file is emptied behind it:
// its next write leaves zeros before what it lays, whether the file's
// block still has the room or must grow, and a write from the start lays
// exactly its bytes.
TEST_F(FileTest, MemoryFileEmptiedBehindAHandleReadsZerosBeforeItsNextWrite)
{
    struct tcase {
        int at, length;
    };
    const std::vector<tcase> cases = {{60, 3}, {60, 5000}, {0, 40}, {0, 7000}, {99, 1}};
    for (const tcase &c : cases) {
        std::vector<uint8_t> hundred(100, 'a');
        zu_filememory_directinstall("m", hundred.data(), 100);
        int h = openfile("m", 0);
        zu_file_seek(h, c.at, 0);
        zu_file_kill("m");
        std::vector<uint8_t> laid((size_t)c.length);
        for (int i = 0; i < c.length; i++)
            laid[(size_t)i] = (uint8_t)(i * 7 + 1);
        EXPECT_EQ(zu_file_write(h, laid.data(), c.length), c.length) << c.at << "+" << c.length;
        zu_file_close(h);
        std::vector<uint8_t> want((size_t)c.at, 0);
        want.insert(want.end(), laid.begin(), laid.end());
        void *p = nullptr;
        int n = 0;
        zu_filememory_getbuffer("m", &p, &n);
        ASSERT_EQ(n, (int)want.size()) << c.at << "+" << c.length;
        EXPECT_EQ(memcmp(p, want.data(), want.size()), 0) << c.at << "+" << c.length;
        zu_filememory_uninstall("m");
    }
}

TEST_F(FileTest, CacheSizeIsAMultipleOfFour)
{
    EXPECT_EQ(zu_file_setcachesize(8195), 8192);
    EXPECT_EQ(zu_file_getcachesize(), 8192);
    writefile("f", {1});
    int h = openfile("f", 1);
    zu_file_setcachesize(0);
    EXPECT_EQ(rec(h).cachesize, 8192); // fixed at open
    zu_file_close(h);
}

// The read-ahead with a window of 8192 bytes over a 100000-byte file,
// counted in driver reads.
class ReadAheadTest : public FileTest {
  protected:
    std::vector<uint8_t> data = pattern(100000);
    int h = -1;
    void SetUp() override
    {
        FileTest::SetUp();
        writefile("big", data);
        zu_file_setcachesize(8192);
        h = openfile("big", 0);
        zu_driver_filereadcount = 0;
        zu_driver_filereadlast = 0;
    }
    // Reads n bytes and checks them against the file.
    void expectread(int n)
    {
        int at = zu_file_getpos(h);
        std::vector<uint8_t> b((size_t)n);
        ASSERT_EQ(zu_file_read(h, b.data(), n), n);
        ASSERT_EQ(zu_file_error, 0);
        ASSERT_TRUE(std::equal(b.begin(), b.end(), data.begin() + at)) << "at " << at;
    }
};

TEST_F(ReadAheadTest, WindowSlidesByAQuarterThenAHalf)
{
    expectread(4);
    EXPECT_EQ(zu_driver_filereadcount, 1);
    EXPECT_EQ(zu_driver_filereadlast, 8192);
    EXPECT_EQ(rec(h).cachecursor, 4);
    while (zu_file_getpos(h) < 4092)
        expectread(4);
    EXPECT_EQ(zu_driver_filereadcount, 1);
    expectread(4); // the cursor reaches 4096
    EXPECT_EQ(zu_driver_filereadcount, 2);
    EXPECT_EQ(zu_driver_filereadlast, 2048);
    EXPECT_EQ(rec(h).cachestart, 2048);
    while (zu_file_getpos(h) < 6144)
        expectread(4);
    EXPECT_EQ(zu_driver_filereadcount, 3);
    EXPECT_EQ(rec(h).cachestart, 4096);
    // Read on to the end of the file through the sliding window.
    while (zu_file_getpos(h) < 100000)
        expectread(4);
    EXPECT_EQ(zu_driver_filereadcount, 1 + (100000 - 4096) / 2048 + 1);
    uint8_t b[4];
    EXPECT_EQ(zu_file_read(h, b, 4), 0);
    EXPECT_EQ(zu_file_error, 0);
}

TEST_F(ReadAheadTest, SeekInsideTheWindowCostsNoDriverRead)
{
    expectread(4);
    zu_file_seek(h, 6200, 0);
    EXPECT_EQ(rec(h).cachecursor, 6200);
    expectread(4); // past three quarters: the window moves by half
    EXPECT_EQ(zu_driver_filereadcount, 2);
    EXPECT_EQ(zu_driver_filereadlast, 4096);
    EXPECT_EQ(rec(h).cachestart, 4096);
    zu_file_seek(h, 5000, 0); // backwards, still inside
    expectread(4);
    EXPECT_EQ(zu_driver_filereadcount, 2);
    zu_file_seek(h, 4096, 0); // on the window's first byte: out
    EXPECT_EQ(rec(h).cachecursor, -1);
    expectread(4);
    EXPECT_EQ(zu_driver_filereadcount, 3);
    EXPECT_EQ(rec(h).cachestart, 4096);
}

TEST_F(ReadAheadTest, LargeReadsBypassTheWindow)
{
    expectread(2048);
    EXPECT_EQ(zu_driver_filereadcount, 1);
    EXPECT_EQ(zu_driver_filereadlast, 2048);
    EXPECT_EQ(rec(h).cachecursor, -1);
    EXPECT_EQ(rec(h).cachebuffer, nullptr);
    expectread(2047);
    EXPECT_EQ(zu_driver_filereadlast, 8192);
}

TEST_F(ReadAheadTest, ReadAcrossTheWindowsEnd)
{
    expectread(4);
    zu_file_seek(h, 8190, 0);
    expectread(4); // 2 bytes from the window, 2 from the driver
    EXPECT_EQ(zu_driver_filereadcount, 2);
    EXPECT_EQ(zu_driver_filereadlast, 2);
    EXPECT_EQ(rec(h).cachecursor, -1);
    expectread(100);
}

TEST_F(ReadAheadTest, SeekFromTheEndAndBeyondTheWindow)
{
    expectread(4);
    zu_file_seek(h, -4, 2);
    EXPECT_EQ(zu_file_getpos(h), 99996);
    expectread(4);
    zu_file_seek(h, 0, 0);
    expectread(4);
    zu_file_seek(h, 20000, 1);
    EXPECT_EQ(rec(h).cachecursor, -1);
    expectread(4);
    zu_file_resetcache(h);
    EXPECT_EQ(rec(h).cachecursor, -1);
    expectread(16);
}

TEST_F(ReadAheadTest, WriteAfterCachedReadsLandsAtThePosition)
{
    expectread(4);
    EXPECT_EQ(zu_file_write(h, "WXYZ", 4), 4);
    EXPECT_EQ(zu_file_getpos(h), 8);
    EXPECT_EQ(rec(h).cachecursor, -1);
    expectread(4);
    zu_file_close(h);
    h = -1;
    auto back = readfile("big");
    ASSERT_EQ(back.size(), 100000u);
    EXPECT_EQ(std::string(back.begin() + 4, back.begin() + 8), "WXYZ");
    EXPECT_TRUE(std::equal(back.begin() + 8, back.end(), data.begin() + 8));
}

// A file cut short behind an open handle: the caller hears of it and the
// position counts only what arrived.
TEST_F(FileTest, ShortDriverReadsAreReported)
{
    writefile("cut", pattern(10000));
    int h = openfile("cut", 1);
    fs::resize_file("cut", 50);
    std::vector<uint8_t> b(200);
    EXPECT_EQ(zu_file_read(h, b.data(), 100), 50);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(zu_file_getpos(h), 50);
    zu_file_close(h);

    zu_file_setcachesize(8192);
    writefile("cut", pattern(10000));
    h = openfile("cut", 1);
    fs::resize_file("cut", 6);
    EXPECT_EQ(zu_file_read(h, b.data(), 4), 4);
    EXPECT_EQ(zu_file_error, 0);
    EXPECT_EQ(zu_file_read(h, b.data() + 4, 4), 2);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(zu_file_getpos(h), 6);
    EXPECT_EQ(zu_file_read(h, b.data(), 4), 0);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(zu_file_getpos(h), 6);
    auto want = pattern(6);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), b.begin()));
    zu_file_close(h);

    // Cut while the window is in use: the window's bytes stay good, the
    // next refill finds the file short and the reads report it.
    writefile("cut", pattern(10000));
    h = openfile("cut", 1);
    EXPECT_EQ(zu_file_read(h, b.data(), 4), 4);
    fs::resize_file("cut", 5000);
    auto all = pattern(10000);
    int got = 0;
    for (int i = 0; i < 3000; i++) {
        uint8_t v[4];
        int r = zu_file_read(h, v, 4);
        ASSERT_TRUE(std::equal(v, v + r, all.begin() + 4 + got));
        got += r;
        if (r < 4) break;
    }
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_EQ(zu_file_getpos(h), 4 + got);
    EXPECT_GE(4 + got, 5000);
    zu_file_close(h);
}

TEST_F(FileTest, TypedValuesHaveTheirWidthsAndOrder)
{
    zu_filememory_directcreate("t");
    int h = openfile("t", 0);
    tstr s = "str";
    int sizes[] = {
        zu_file_writeint8(h, -1),        zu_file_writeint16(h, -2),     zu_file_writeint32(h, 0x01020304),
        zu_file_writeint64(h, -3),       zu_file_writefloat32(h, 1.0f), zu_file_writefloat64(h, 0.5f),
        zu_file_writeint(h, 7),          zu_file_writefloat(h, -2.0f),  zu_file_writelong(h, 0x7fffffff),
        zu_file_writevoid(h, (void *)s), zu_file_writestring(h, s),
    };
    int want[] = {1, 2, 4, 4, 4, 8, 4, 4, 4, 4, 512};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(sizes[i], want[i]) << i;
    void *p;
    int n;
    zu_filememory_getbuffer("t", &p, &n);
    ASSERT_EQ(n, 551);
    const uint8_t head[] = {0xFF, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFD, 0xFF, 0xFF, 0xFF, 0x00,
                            0x00, 0x80, 0x3F, 0,    0,    0,    0,    0,    0,    0xE0, 0x3F};
    EXPECT_EQ(memcmp(p, head, sizeof head), 0);

    zu_file_seek(h, 0, 0);
    int i8, u8, i16, u16;
    zu_file_readint8(h, &i8);
    zu_file_seek(h, 0, 0);
    zu_file_readuint8(h, &u8);
    zu_file_readint16(h, &i16);
    zu_file_seek(h, 1, 0);
    zu_file_readuint16(h, &u16);
    EXPECT_EQ(i8, -1);
    EXPECT_EQ(u8, 255);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 65534);
    int i32, i64, iv;
    float f32, f64, fv;
    int32_t lv;
    void *vv;
    tstr sv;
    zu_file_readint32(h, &i32);
    EXPECT_EQ(zu_file_readint64(h, &i64), 4);
    zu_file_readfloat32(h, &f32);
    EXPECT_EQ(zu_file_readfloat64(h, &f64), 8);
    zu_file_readint(h, &iv);
    zu_file_readfloat(h, &fv);
    zu_file_readlong(h, &lv);
    zu_file_readvoid(h, &vv);
    EXPECT_EQ(zu_file_readstring(h, sv), 512);
    EXPECT_EQ(i32, 0x01020304);
    EXPECT_EQ(i64, -3);
    EXPECT_EQ(f32, 1.0f);
    EXPECT_EQ(f64, 0.5f);
    EXPECT_EQ(iv, 7);
    EXPECT_EQ(fv, -2.0f);
    EXPECT_EQ(lv, 0x7fffffff);
    EXPECT_EQ(vv, (void *)s);
    EXPECT_STREQ(sv, "str");
    // Past the end: nothing read, the value 0.
    iv = 5;
    EXPECT_EQ(zu_file_readint(h, &iv), 0);
    EXPECT_EQ(iv, 0);
    zu_file_close(h);

    zu_filememory_directinstall("i64", "\x01\0\0\0\x02\0\0\0", 8);
    h = openfile("i64", 1);
    zu_file_readint64(h, &i64);
    EXPECT_EQ(i64, 1);
    EXPECT_EQ(zu_file_getpos(h), 4);
    // A string field without a terminator still reads as a string.
    zu_file_close(h);
    std::vector<uint8_t> full(512, 'z');
    zu_filememory_directinstall("nozero", full.data(), 512);
    h = openfile("nozero", 1);
    memset(sv, 1, sizeof sv);
    zu_file_readstring(h, sv);
    EXPECT_EQ(strlen(sv), 511u);
    zu_file_close(h);
}

TEST_F(FileTest, PackedStringsAndDataBlocks)
{
    zu_filememory_directcreate("p");
    int h = openfile("p", 0);
    int n = zu_file_writepackedstring(h, "abc");
    void *p;
    int size;
    zu_filememory_getbuffer("p", &p, &size);
    ASSERT_GE(size, 4);
    const uint8_t *b = (const uint8_t *)p;
    int packed = b[2] | b[3] << 8;
    EXPECT_EQ(b[0] | b[1] << 8, 4);
    EXPECT_EQ(n, 4 + packed);
    EXPECT_EQ(size, n);
    // The packed bytes are method 3 of "abc" and its terminator.
    uint8_t want[64];
    int count = 4;
    zu_crunch_pack((const uint8_t *)"abc", nullptr, want, 0, &count, 3);
    ASSERT_EQ(count, packed);
    EXPECT_EQ(memcmp(b + 4, want, (size_t)count), 0);

    std::vector<uint8_t> data = pattern(5000);
    int stored = zu_file_writedata(h, 5000, data.data(), 5);
    EXPECT_GT(stored, 0);
    EXPECT_EQ(zu_file_writedata(h, 5, "plain", 0), 5);
    EXPECT_EQ(zu_file_writedata(h, 5, "plain", 9), 0); // no such method
    EXPECT_EQ(zu_file_error, -1);

    zu_file_seek(h, 0, 0);
    tstr s;
    memset(s, 'x', sizeof s);
    EXPECT_EQ(zu_file_readpackedstring(h, s), n);
    EXPECT_EQ(memcmp(s, "abc", 4), 0);
    std::vector<uint8_t> back(5000);
    zu_file_readdata(h, stored, 5000, back.data(), 5);
    EXPECT_EQ(zu_file_error, 0);
    EXPECT_EQ(back, data);
    char plain[6] = {};
    zu_file_readdata(h, 5, 5, plain, 0);
    EXPECT_STREQ(plain, "plain");
    zu_file_close(h);
}

// Packed strings that lie: longer than a tstr, or claiming more packed
// bytes than the file holds. The destination is never overrun (the memory
// manager poisons what lies past a block in sanitizer builds).
TEST_F(FileTest, PackedStringsNeverOverrunTheirBuffer)
{
    std::string longtext(1999, 'w');
    int l = 2000;
    std::vector<uint8_t> packed((size_t)zu_crunch_getsize(l));
    int p = l;
    zu_crunch_pack((const uint8_t *)longtext.c_str(), nullptr, packed.data(), 0, &p, 3);
    std::vector<uint8_t> file = {(uint8_t)(l & 255), (uint8_t)(l >> 8), (uint8_t)(p & 255), (uint8_t)(p >> 8)};
    file.reserve(file.size() + (size_t)p + 1); // room first: gcc 12 misjudges an insert that grows a 4-byte vector
    file.insert(file.end(), packed.begin(), packed.begin() + p);
    file.push_back('!');
    zu_filememory_directinstall("long", file.data(), (int)file.size());
    int h = openfile("long", 1);
    char *s = static_cast<char *>(zu_mem_alloc(512));
    EXPECT_EQ(zu_file_readpackedstring(h, s), 4 + p);
    EXPECT_EQ(std::string(s), std::string(511, 'w'));
    EXPECT_EQ(zu_file_getpos(h), 4 + p); // the whole packed text was passed
    char next;
    zu_file_read(h, &next, 1);
    EXPECT_EQ(next, '!');
    zu_file_close(h);

    const uint8_t lying[] = {0x00, 0x01, 0xFF, 0xFF, 'a', 'b'};
    zu_filememory_directinstall("lying", lying, 6);
    h = openfile("lying", 1);
    EXPECT_EQ(zu_file_readpackedstring(h, s), 4 + 65535);
    EXPECT_EQ(zu_file_error, -1);
    EXPECT_LT(strlen(s), 256u);
    zu_file_close(h);
    zu_mem_dealloc(s);
}

TEST_F(FileTest, AsynchronousReadsGoBlockByBlock)
{
    auto data = pattern(10000);
    zu_filememory_directinstall("a", data.data(), 10000);
    int h = openfile("a", 1);
    std::vector<uint8_t> b(10000);
    zu_tfileasync *job = zu_file_asyncstart(h, 10000, b.data(), 4096);
    EXPECT_EQ(zu_file_getpos(h), 0); // nothing read yet
    EXPECT_EQ(zu_file_asyncread(job), 1);
    EXPECT_EQ(zu_file_asyncread(job), 1);
    EXPECT_EQ(zu_file_asyncread(job), 0);
    EXPECT_EQ(b, data);
    zu_file_asyncstop(job);
    // Stop finishes a job; a block of 0 still ends.
    zu_file_seek(h, 0, 0);
    std::vector<uint8_t> c(10000);
    zu_file_asyncstop(zu_file_asyncstart(h, 10000, c.data(), 0));
    EXPECT_EQ(c, data);
    EXPECT_EQ(zu_file_asyncread(nullptr), 0);
    zu_file_asyncstop(nullptr);
    zu_file_close(h);
}

TEST_F(FileTest, Bindings)
{
    writefile("b.bin", {0x2A, 0, 0, 0, 'x'});
    zu_twex *c =
        zu_testcall("game", "zu_file_open", {zu_teststring("string::b.bin"), zu_testregister('d', 4), zu_testint(1)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    int h = (int)zu_testregistervalue(12);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(rec(h).kind, ZU_FILE_DISK);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_file_readint", {zu_testint(h), zu_testregister('d', 6)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 4);
    EXPECT_EQ((int)zu_testregistervalue(18), 42);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_file_read", {zu_testint(h), zu_testpointer(nullptr), zu_testint(1)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), -1);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    EXPECT_EQ(zu_file_getpos(h), 4); // nothing read
    zu_wex_free(c);

    char one = 0;
    c = zu_testcall("game", "zu_file_read", {zu_testint(h), zu_testpointer(&one), zu_testint(1)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 1);
    EXPECT_EQ(one, 'x');
    zu_wex_free(c);

    c = zu_testcall("game", "zu_file_getsize", {zu_teststring("string::b.bin")});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 5);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_file_asyncread", {zu_testpointer(nullptr)});
    zu_file_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
    zu_file_close(h);
}

} // namespace
