// Texture variants and caches: the .txc writer's contents and order, the
// readers' version rule and messages, the lookup that writes a file once
// and reads it afterwards, the memory cache's copies, and names that
// would leave the cache folder.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_material3d.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace zu_testchunk;

namespace {

// The cache folder, the type masks, the mipmap switch and the memory cache are state of the
// library, not of a material, so they are set to a known start before each test and the caches are
// switched off after it.
class Material3dTextureTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_bitmap_install();
        zu_eng3d_install(0, 90);
        zu_material3d_setcachedtexturedirectory("");
        // All eight stored types start switched off. Tests that call zu_material3d_generatetxc
        // directly switch on the masks they need.
        for (int k = 0; k < 8; k++)
            zu_material3d_setcachedtexturedirectorymask(k, 0);
        zu_material3d_setcachedtexturedirectorymipmap(1);
    }
    void TearDown() override
    {
        // The memory cache goes first, because turning it off frees its pictures, and that should
        // happen while the engine is still installed.
        zu_material3d_setcachedtexturememory(0);
        zu_material3d_setcachedtexturedirectory("");
        zu_eng3d_uninstall();
        ZuFolderTest::TearDown();
    }
};

// A 32-bit picture; with alpha, half its pixels are clear.
zu_tbitmap *picture(const char *name, int side, bool alpha)
{
    zu_tbitmap *b = zu_bitmap_create(name, side, side, 32);
    uint8_t *p = static_cast<uint8_t *>(zu_bitmap_getpicture(b));
    // Odd pixels are the clear ones. Two of the colour bytes change with the position and one
    // stays at 77, so a mix-up of pixels or channels changes the picture.
    for (int i = 0; i < side * side; i++) {
        p[4 * i] = alpha && (i & 1) ? 0 : 255;
        p[4 * i + 1] = (uint8_t)i, p[4 * i + 2] = (uint8_t)(i >> 3), p[4 * i + 3] = 77;
    }
    return b;
}

bytes readfile(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), {});
}

void writefile(const char *path, const bytes &b)
{
    // The stream closes when the function returns, so the bytes are in the file before a reader
    // opens it.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

// The (type, size) of every BTCH of a file, in order.
std::vector<std::pair<int, int>> variants(const bytes &b)
{
    std::vector<std::pair<int, int>> out;
    // The walk starts behind the 8-byte header of the enclosing TXCH.
    size_t at = 8;
    while (at + 8 <= b.size()) {
        // A chunk's size counts its own 8-byte header, so adding it lands on the next chunk. The
        // walk needs well-formed input and is used here on files the library has written.
        int size = get32(b, at + 4);
        // In a BTCH the TYPE chunk comes first and takes 12 bytes, 8 of header and 4 of value, and
        // SIZE follows. For a BTCH at offset 32 the type is read at 48 and the size at 60.
        if (std::string(b.begin() + (long)at, b.begin() + (long)at + 4) == "BTCH")
            out.push_back({get32(b, at + 8 + 8), get32(b, at + 8 + 12 + 8)});
        at += (size_t)size;
    }
    return out;
}

bytes picturechunk(zu_tbitmap *b)
{
    return written([&](int h) { zu_bitmap_savechunck(b, h); });
}

TEST_F(Material3dTextureTest, FileHoldsEveryEnabledTypeAtEverySizeTypeMajor)
{
    // With every mask on, the picture alone decides which types are written.
    for (int k = 0; k < 8; k++)
        zu_material3d_setcachedtexturedirectorymask(k, 1);
    zu_tbitmap *b = picture("opaque", 256, false);
    ASSERT_EQ(zu_material3d_generatetxc(b, "all.txc"), 0);
    std::vector<std::pair<int, int>> expected;
    // Without alpha: types 0, 1, 3, 5, 6.
    for (int t : {0, 1, 3, 5, 6})
        for (int s = 256; s >= 1; s /= 2)
            expected.push_back({t, s});
    // The expected list has 45 entries: five types, each with the nine sides 256, 128 and so on
    // down to 1. All sides of one type come before the next type begins.
    bytes file = readfile("all.txc");
    EXPECT_EQ(variants(file), expected);
    // VERS is the first chunk inside the TXCH: 8 bytes of outer header and 8 of its own put the
    // value at offset 16.
    EXPECT_EQ(get32(file, 8 + 8), 6481);
    int alpha = -1, size = -1;
    EXPECT_EQ(zu_material3d_getinfotxc("all.txc", &alpha, &size), 1);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(size, 256);

    // Without mipmaps one variant per type remains, at the full side. The switch stays off for the
    // picture with alpha further down, which is why that one has no smaller sides either.
    zu_material3d_setcachedtexturedirectorymipmap(0);
    ASSERT_EQ(zu_material3d_generatetxc(b, "full.txc"), 0);
    EXPECT_EQ(variants(readfile("full.txc")),
              (std::vector<std::pair<int, int>>{{0, 256}, {1, 256}, {3, 256}, {5, 256}, {6, 256}}));
    zu_bitmap_free(b);

    // With alpha: 0, 2, 4, 5, 7.
    b = picture("clear", 4, true);
    // Types 0 and 5 are written for both kinds of picture. The others depend on alpha: 1, 3 and 6
    // for an opaque picture, 2, 4 and 7 for one with alpha, even though all the masks are on.
    ASSERT_EQ(zu_material3d_generatetxc(b, "alpha.txc"), 0);
    EXPECT_EQ(variants(readfile("alpha.txc")),
              (std::vector<std::pair<int, int>>{{0, 4}, {2, 4}, {4, 4}, {5, 4}, {7, 4}}));
    zu_bitmap_free(b);
}

TEST_F(Material3dTextureTest, ZutcVariantsAreOneRowOfBlockBytes)
{
    // A side of 16 gives 256 pixels in 16 blocks of 16. At 8 bytes a block type 1 takes 128 bytes,
    // at 16 bytes a block type 2 takes 256. With 8 bits a pixel, the width of the single row is
    // the byte count.
    zu_tbitmap *b = picture("blocks", 16, true);
    struct {
        int type, width;
    } cases[] = {{1, 16 * 8}, {2, 16 * 16}};
    for (auto c : cases) {
        zu_tbitmap *v = zu_material3d_generatetexture(nullptr, b, c.type, 16);
        ASSERT_NE(v, nullptr) << c.type;
        EXPECT_EQ(zu_bitmap_getsizex(v), c.width) << c.type;
        EXPECT_EQ(zu_bitmap_getsizey(v), 1);
        EXPECT_EQ(zu_bitmap_getbitpixel(v), 8);
        EXPECT_STREQ(zu_bitmap_getname(v), "blocks");
        // The variant is a bitmap of its own that the caller frees; the source goes on to the next
        // row.
        zu_bitmap_free(v);
    }
    zu_bitmap_free(b);
}

TEST_F(Material3dTextureTest, LookupWritesTheFileOnceAndReadsItAfterwards)
{
    std::filesystem::create_directory("cache");
    // SetUp left the eight masks at 0 and this test sets none, so the types found in the file come
    // from the library's own choice once a folder is in use.
    zu_material3d_setcachedtexturedirectory("cache");
    zu_tmaterial3d *m = zu_material3d_new();
    // The picture goes straight into the record and not through zu_material3d_setbitmap, so it is
    // not normalised first and keeps its 32 bits and its name, which becomes the file name.
    m->bitmap.address = zu_addr32(picture("wall", 16, true));

    zu_winbox_printconsol("-");
    // The masks cover types 0 to 7, yet 8 is a valid request, so the numbers asked for here are
    // not the numbers stored in the file.
    zu_tbitmap *first = zu_material3d_getcachedtexture(m, 8, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zu_bitmap_getbitpixel(first), 12);
    EXPECT_EQ(zu_bitmap_getsizex(first), 16);
    auto lines = zu_test_consollines(3);
    EXPECT_EQ(lines[0], "-");
    EXPECT_EQ(lines[1], "Saving TXC:");
    EXPECT_EQ(lines[2], "cache/wall.txc");
    // Types 0 to 4 on: with alpha 0, 2 and 4; 5 and 7 off.
    std::vector<std::pair<int, int>> expected;
    for (int t : {0, 2, 4})
        for (int s = 16; s >= 1; s /= 2)
            expected.push_back({t, s});
    bytes file = readfile("cache/wall.txc");
    EXPECT_EQ(variants(file), expected);

    zu_winbox_printconsol("-");
    zu_tbitmap *second = zu_material3d_getcachedtexture(m, 8, 16);
    ASSERT_NE(second, nullptr);
    // The marker is still the last line, so the second lookup saved nothing.
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    EXPECT_EQ(zu_bitmap_getbitpixel(second), 12);
    // A 12-bit pixel takes two bytes in memory, so the comparison covers 16 x 16 x 2 = 512 bytes.
    EXPECT_EQ(memcmp(zu_bitmap_getpicture(first), zu_bitmap_getpicture(second), 16 * 16 * 2), 0);

    // Stored type 3 is skipped for a picture with alpha: no match, the file
    // stays as it was, the variant comes from the texture.
    zu_tbitmap *third = zu_material3d_getcachedtexture(m, 3, 8);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(zu_bitmap_getbitpixel(third), 16);
    EXPECT_EQ(readfile("cache/wall.txc"), file);

    int alpha = -1, size = -1;
    zu_material3d_getcachedtextureinfo(m, &alpha, &size);
    EXPECT_EQ(alpha, 1);
    EXPECT_EQ(size, 16);
    // Each lookup hands out a bitmap that the caller frees, separately from the material and its
    // texture.
    zu_bitmap_free(first);
    zu_bitmap_free(second);
    zu_bitmap_free(third);
    zu_material3d_free(m);
}

TEST_F(Material3dTextureTest, NamesThatLeaveTheFolderGetNoFile)
{
    std::filesystem::create_directory("cache");
    zu_material3d_setcachedtexturedirectory("cache");
    // The names cover a step up, a subfolder, a backslash, a control character and a bare parent
    // folder.
    for (const char *name : {"../evil", "sub/evil", "a\\b", "bell\x07", ".."}) {
        zu_tmaterial3d *m = zu_material3d_new();
        // As a picture file may name it: set in the record as it is.
        zu_tbitmap *b = picture("x", 8, false);
        strcpy(b->name, name);
        m->bitmap.address = zu_addr32(b);
        zu_tbitmap *v = zu_material3d_getcachedtexture(m, 3, 8);
        // The lookup still has to deliver the variant. A name that cannot be used costs the cache
        // file, not the texture.
        EXPECT_NE(v, nullptr) << name;
        zu_bitmap_free(v);
        zu_material3d_free(m);
    }
    for (auto &f : std::filesystem::directory_iterator("cache"))
        ADD_FAILURE() << f.path();
    // From inside the cache folder, the first name would lead to evil.txc in the working folder,
    // where the loop above does not look.
    EXPECT_FALSE(std::filesystem::exists("evil.txc"));
}

TEST_F(Material3dTextureTest, OldFilesNumberTheStoredTypesDifferently)
{
    zu_tbitmap *b = zu_bitmap_create("old", 8, 8, 16);
    // One and the same BTCH goes into both files, so the version number is the only difference
    // between them.
    bytes btch = chunk("BTCH", cat({value("TYPE", 5), value("SIZE", 8), picturechunk(b)}));
    // 6223 and 6224 are the two sides of the rule. In the older file the stored 5 answers to a
    // request for 6 and not for 5; in the newer one the stored number counts as it is.
    writefile("old.txc", chunk("TXCH", cat({value("VERS", 6223), value("ALPH", 0), btch})));
    writefile("new.txc", chunk("TXCH", cat({value("VERS", 6224), value("ALPH", 0), btch})));
    // The stored picture has 16 bits, but a variant of type 4 is expected back with 12, so the
    // reader sets the depth from the type.
    bytes type4 = chunk("BTCH", cat({value("TYPE", 4), value("SIZE", 8), picturechunk(b)}));
    writefile("argb4444.txc", chunk("TXCH", cat({value("VERS", 6481), value("ALPH", 1), type4})));
    zu_bitmap_free(b);

    struct {
        const char *path;
        int type;
        bool found;
        int bitpixel;
    } cases[] = {
        {"old.txc", 6, true, 16}, {"old.txc", 5, false, 0},      {"new.txc", 5, true, 16},
        {"new.txc", 6, false, 0}, {"argb4444.txc", 4, true, 12}, {"missing.txc", 4, false, 0},
    };
    for (auto &c : cases) {
        zu_tbitmap *v = zu_material3d_loadtxc(c.path, c.type, 8);
        EXPECT_EQ(v != nullptr, c.found) << c.path << " " << c.type;
        if (v != nullptr) {
            EXPECT_EQ(zu_bitmap_getbitpixel(v), c.bitpixel) << c.path;
        }
        zu_bitmap_free(v);
    }
}

TEST_F(Material3dTextureTest, DamagedFilesGiveTheirMessages)
{
    zu_tbitmap *b = zu_bitmap_create("x", 8, 8, 16);
    bytes pic = picturechunk(b);
    zu_bitmap_free(b);
    // This VKPF is present but its four bytes make no picture, which separates the message "not
    // loaded" from "not found".
    bytes badpic = chunk("VKPF", {1, 2, 3, 4});
    // A packed picture of another side than the variant asked for is
    // refused, before it is unpacked: its side is the file's word alone.
    zu_tbitmap *large = zu_bitmap_create("x", 64, 64, 16);
    zu_bitmap_crunch(large, 5);
    bytes largepic = picturechunk(large);
    zu_bitmap_free(large);
    // The rows for each reader get further into the file one after the other: outer chunk,
    // version, alpha, then the parts of a BTCH. A reader stops at the first thing that is wrong,
    // so one message is expected per row.
    struct {
        bytes file;
        bool load; // loadtxc, else getinfotxc
        const char *message;
    } cases[] = {
        {chunk("TXCX", {}), true, "zu_material3d_loadtxc() error: [TXCH] not found:"},
        {chunk("TXCH", value("ALPH", 0)), true, "zu_material3d_loadtxc() error: [VERS] not found in [TXCH]:"},
        {chunk("TXCH", value("VERS", -1)), true, "zu_material3d_loadtxc() error: obsolete version found:"},
        {chunk("TXCH", value("VERS", 1)), true, "zu_material3d_loadtxc() error: [ALPH] not found in [TXCH]:"},
        {chunk("TXCH", cat({value("VERS", 1), value("ALPH", 0), chunk("BTCH", value("SIZE", 8))})), true,
         "zu_material3d_loadtxc() error: [TYPE] not found in [BTCH]:"},
        {chunk("TXCH", cat({value("VERS", 1), value("ALPH", 0), chunk("BTCH", value("TYPE", 3))})), true,
         "zu_material3d_loadtxc() error: [SIZE] not found in [BTCH]:"},
        {chunk("TXCH",
               cat({value("VERS", 1), value("ALPH", 0), chunk("BTCH", cat({value("TYPE", 3), value("SIZE", 8)}))})),
         true, "zu_material3d_loadtxc() error: [VKPF] not found in [BTCH]!"},
        {chunk("TXCH", cat({value("VERS", 1), value("ALPH", 0),
                            chunk("BTCH", cat({value("TYPE", 3), value("SIZE", 8), badpic}))})),
         true, "zu_material3d_loadtxc() error: [VKPF] not loaded in [BTCH]!"},
        {chunk("TXCH", cat({value("VERS", 1), value("ALPH", 0),
                            chunk("BTCH", cat({value("TYPE", 3), value("SIZE", 8), largepic}))})),
         true, "zu_material3d_loadtxc() error: [VKPF] not loaded in [BTCH]!"},
        {chunk("TXCX", {}), false, "zu_material3d_isalphatxc() error: [TXCH] not found:"},
        {chunk("TXCH", value("ALPH", 0)), false, "zu_material3d_isalphatxc() error: [VERS] not found in [TXCH]:"},
        {chunk("TXCH", value("VERS", -7)), false, "zu_material3d_isalphatxc() error: obsolete version found:"},
        {chunk("TXCH", cat({value("VERS", 1), value("ALPH", 0), chunk("BTCH", value("TYPE", 3))})), false,
         "zu_material3d_getsizetxc() error: [SIZE] not found in [BTCH]:"},
    };
    for (auto &c : cases) {
        writefile("bad.txc", c.file);
        zu_winbox_printconsol("-");
        if (c.load) {
            EXPECT_EQ(zu_material3d_loadtxc("bad.txc", 3, 8), nullptr) << c.message;
        } else {
            // The outputs start at 5, so a sum of 0 shows that a failed call clears them.
            int a = 5, s = 5;
            EXPECT_EQ(zu_material3d_getinfotxc("bad.txc", &a, &s), 0) << c.message;
            EXPECT_EQ(a + s, 0);
        }
        // An error takes two lines, the message and then the path, so the marker comes third from
        // the end.
        auto lines = zu_test_consollines(3);
        EXPECT_EQ(lines[0], "-") << c.message;
        EXPECT_EQ(lines[1], c.message);
        EXPECT_EQ(lines[2], "bad.txc");
    }
    // No ALPH, or no BTCH: information fails without a message.
    for (const bytes &f : {chunk("TXCH", value("VERS", 1)), chunk("TXCH", cat({value("VERS", 1), value("ALPH", 1)}))}) {
        // zu_material3d_loadtxc does report a missing ALPH; the information call treats the same
        // file as one that has nothing to tell.
        writefile("quiet.txc", f);
        zu_winbox_printconsol("-");
        int a = 0, s = 0;
        EXPECT_EQ(zu_material3d_getinfotxc("quiet.txc", &a, &s), 0);
        EXPECT_EQ(zu_test_consollines(1)[0], "-");
    }
}

TEST_F(Material3dTextureTest, TruncatedFilesReadCleanly)
{
    for (int k = 0; k < 8; k++)
        zu_material3d_setcachedtexturedirectorymask(k, 1);
    zu_tbitmap *b = picture("t", 8, false);
    ASSERT_EQ(zu_material3d_generatetxc(b, "good.txc"), 0);
    zu_bitmap_free(b);
    bytes good = readfile("good.txc");
    // A step of 7 moves the cuts through every alignment of the 4-byte fields, starting with an
    // empty file.
    for (size_t n = 0; n < good.size(); n += 7) {
        writefile("cut.txc", bytes(good.begin(), good.begin() + (long)n));
        // Type 6 at side 1 is the last variant in the file, so the reader has to walk past all the
        // others and meets the cut wherever it falls.
        zu_bitmap_free(zu_material3d_loadtxc("cut.txc", 6, 1));
        int a, s;
        zu_material3d_getinfotxc("cut.txc", &a, &s);
    }
}

TEST_F(Material3dTextureTest, MemoryCacheHandsOutDistinctCopies)
{
    zu_material3d_setcachedtexturememory(1);
    zu_tmaterial3d *m = zu_material3d_new();
    m->bitmap.address = zu_addr32(picture("mem", 32, false));
    zu_tbitmap *a = zu_material3d_getcachedtexture(m, 6, 16);
    zu_tbitmap *b = zu_material3d_getcachedtexture(m, 6, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Both callers free what they get, so the copies must share neither the record nor the pixels.
    // The content is compared over 16 x 16 pixels of 3 bytes.
    EXPECT_NE(zu_bitmap_getpicture(a), zu_bitmap_getpicture(b));
    EXPECT_EQ(memcmp(zu_bitmap_getpicture(a), zu_bitmap_getpicture(b), 16 * 16 * 3), 0);
    int alpha = -1, size = -1;
    zu_material3d_getcachedtextureinfo(m, &alpha, &size);
    EXPECT_EQ(size, 16) << "the largest size asked so far";
    // Turning the cache off frees its pictures, not the copies.
    zu_material3d_setcachedtexturememory(0);
    // Reading the copy after the cache has gone shows that it does not lean on the cached picture.
    EXPECT_EQ(zu_bitmap_getsizex(a), 16);
    zu_bitmap_free(a);
    zu_bitmap_free(b);
    // Out of range requests touch nothing.
    EXPECT_EQ(zu_material3d_getcachedtexture(m, 13, 16), nullptr);
    EXPECT_EQ(zu_material3d_getcachedtexture(m, 3, 0), nullptr);
    zu_material3d_free(m);
}

TEST_F(Material3dTextureTest, AFailedWriteKeepsTheOldFile)
{
    zu_tbitmap *b = picture("keep", 8, false);
    zu_material3d_setcachedtexturedirectorymask(3, 1);
    ASSERT_EQ(zu_material3d_generatetxc(b, "keep.txc"), 0);
    bytes before = readfile("keep.txc");
    // A second type would make the new file longer, so an unchanged file cannot be mistaken for a
    // successful rewrite with the same content.
    zu_material3d_setcachedtexturedirectorymask(6, 1);
    zu_file_safehook = [](int step, int) { return step == ZU_FILE_SAFE_RENAME ? -1 : 0; };
    EXPECT_NE(zu_material3d_generatetxc(b, "keep.txc"), 0);
    // The hook is global and would make later writes fail if it stayed in place.
    zu_file_safehook = nullptr;
    EXPECT_EQ(readfile("keep.txc"), before);
    zu_bitmap_free(b);
}

} // namespace
