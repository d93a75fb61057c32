// Mounting large packs: an older-form directory of a million entries mounts
// in seconds and its last entry is found; its files read back through the
// file layer.
#include "zu_test.h"

#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_stringarray.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileVirtualMount : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_filevirtual_install();
    }
    void TearDown() override
    {
        while (zu_filevirtual_getnbfilevirtual() > 0)
            zu_filevirtual_delete(zu_filevirtual_getindexedfilevirtual(0));
        zu_filevirtual_uninstall();
        ZuFolderTest::TearDown();
    }
};

std::string nameof(int i)
{
    char name[32];
    snprintf(name, sizeof name, "data/Level%02d/file%07d.bin", i % 50, i);
    return name;
}

// The older directory form: an 80-byte header, then per file its name, its
// zero byte, its size and its offset after the directory, then an empty
// name; file i holds the 4 bytes of i.
void writeolderpack(const char *path, int n)
{
    std::vector<uint8_t> b(80, 0xEE);
    b.reserve((size_t)n * 40);
    auto put32 = [&](int32_t v) {
        for (int k = 0; k < 4; k++)
            b.push_back((uint8_t)(v >> (8 * k)));
    };
    for (int i = 0; i < n; i++) {
        std::string name = nameof(i);
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        put32(4);
        put32(4 * i);
    }
    b.push_back(0);
    for (int i = 0; i < n; i++)
        put32(i);
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(b.data(), 1, b.size(), f), b.size());
    ASSERT_EQ(fclose(f), 0);
}

int readint(const char *name)
{
    int h = -1, v = -1;
    zu_file_open(name, &h, 1);
    if (h < 0) return -1;
    zu_file_readint32(h, &v);
    zu_file_close(h);
    return v;
}

TEST_F(FileVirtualMount, OlderFormOfAMillionEntriesMountsAndFindsItsLastEntry)
{
    const int n = 1000000;
    writeolderpack("big.dsk", n);
    auto t0 = std::chrono::steady_clock::now();
    zu_tfilevirtual *pack = zu_filevirtual_insert("big.dsk", 0);
    auto t1 = std::chrono::steady_clock::now();
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(zu_filevirtual_getnbfile(pack), n);
    std::string last = nameof(n - 1);
    int index = -1;
    EXPECT_EQ(zu_filevirtual_findfile(last.c_str(), &index), pack);
    EXPECT_EQ(index, n - 1);
    auto t2 = std::chrono::steady_clock::now();
    printf("[ timing ] mounting %d entries: %.3f s; finding the last: %.1f us\n", n,
           std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double, std::micro>(t2 - t1).count());

    // Names fold case; files read their own bytes.
    for (int i : {0, 1, 4711, n / 2, n - 1}) {
        std::string name = nameof(i);
        for (char &c : name)
            c = (char)toupper((unsigned char)c);
        EXPECT_EQ(zu_filevirtual_getnamedfile(pack, name.c_str()), i);
        EXPECT_EQ(readint(nameof(i).c_str()), i);
    }
    EXPECT_EQ(zu_filevirtual_getnamedfile(pack, "data/Level00/file1000000.bin"), -1);
    zu_filevirtual_delete(pack);
}

} // namespace
