// Engine picture files beside the picture chunk: the old "vko" file byte by
// byte, loading and saving by extension with the search over the known
// kinds, and the plug-in readers and writers of further extensions.
#include "zu_test.h"
#include "zu_testbitmap.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_file.h"
#include "zu_material3d.h"
#include "zu_plugin.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace zu_testchunk;

// A file that cannot be opened gives an empty vector, not an error, so the tests here check the
// size before they index into the result.
bytes readfile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// An existing file is replaced, and an empty b leaves a file of zero length. The stream closes on
// return, so a loader called next sees all the bytes.
void writefile(const std::string &name, const bytes &b)
{
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

class BitmapEngineFileTest : public ZuFolderTest {};

// The two sizes are hexadecimal and stored less one: 013f is 319 for a width of 320, 00c7 is 199
// for a height of 200. The text is 50 bytes without its closing null, hence the explicit length
// where it is compared.
const char vkohead[] = "KESTA 013f*00c7 00FF NC 00000000                 \x1A";

TEST_F(BitmapEngineFileTest, VkoHeaderLengthAndRoundTrip)
{
    zu_tbitmap *b = zu_bitmap_create("wide", 320, 200, 8);
    // The index wraps at 256, so pixel 1 holds index 7, the palette entry changed below, and the
    // last pixel holds 63999 * 7 mod 256 = 249.
    for (int i = 0; i < 64000; i++)
        b->picture[i] = (uint8_t)(i * 7);
    zu_bitmap_setpalette(b, 7, 0, 1, 2, 3);
    // The picture is packed before it is saved, yet the file must hold all 64000 plain bytes under
    // the code NC, so saving has to unpack the data first.
    zu_bitmap_crunch(b, 3);
    zu_bitmap_savevko(b, "wide.vko");
    bytes f = readfile("wide.vko");
    // 832 is the 50-byte header, 256 palette entries of 3 bytes and the 14-byte trailer.
    ASSERT_EQ(f.size(), 64000u + 832u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 50), std::string(vkohead, 50));
    // Entry 7 starts 7 * 3 = 21 bytes into the palette. Its three bytes are red, green and blue;
    // the alpha of 0 set above has no place in the file, so the entry comes back opaque.
    EXPECT_EQ(bytes(f.begin() + 50 + 21, f.begin() + 50 + 24), (bytes{1, 2, 3}));
    EXPECT_EQ(std::string(f.end() - 14, f.end()), "T_Morvesk_Lune");

    zu_tbitmap *back = zu_bitmap_loadvko("wide.vko");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "wide");
    EXPECT_EQ(back->sizex, 320);
    EXPECT_EQ(back->sizey, 200);
    EXPECT_EQ(back->bitpixel, 8);
    EXPECT_EQ(back->crunch, 0);
    EXPECT_EQ(back->size, 64000);
    EXPECT_EQ(back->picture[64000 - 1], (uint8_t)(63999 * 7));
    EXPECT_EQ(back->palette->entries[7].alpha, 255);
    EXPECT_EQ(zu_testreadpixel(back, 1, 0), (Pixel{255, 1, 2, 3}));
    zu_bitmap_free(back);
    zu_bitmap_free(b);

    // The trailer is not picture data: loads and saves keep the size.
    zu_tbitmap *small = zu_bitmap_create("small", 4, 2, 8);
    // Each round saves what the previous one loaded. If the trailer were taken for pixels, the
    // size would grow from 8 to 22 and then to 36.
    for (int round = 0; round < 3; round++) {
        zu_bitmap_savevko(small, "small.vko");
        zu_bitmap_free(small);
        small = zu_bitmap_loadvko("small.vko");
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->size, 8) << round;
        EXPECT_EQ(readfile("small.vko").size(), 832u + 8u) << round;
    }
    zu_bitmap_free(small);

    // Any depth is saved as its 8-bit conversion.
    zu_tbitmap *deep = zu_bitmap_create("deep", 3, 2, 24);
    // Six data bytes for 3 x 2 pixels, where the 24-bit picture itself would need 18.
    zu_bitmap_savevko(deep, "deep.vko");
    EXPECT_EQ(readfile("deep.vko").size(), 832u + 6u);
    zu_bitmap_free(deep);
}

// A vko file by hand: sizes as written, a code and n data bytes.
bytes vkofile(const char *magic, const char *sizes, const char *code, int n)
{
    // The magic must be 6 characters, the sizes 9 and the code 2: with the fixed text between them
    // that makes the 50 bytes on which the palette offset below depends.
    std::string head = std::string(magic) + sizes + " 00FF " + code + " 00000000" + std::string(17, ' ') + "\x1A";
    bytes b(head.begin(), head.end());
    // The palette is filled with 9 and the data with 4, so a loader that starts reading at the
    // wrong offset shows up in the first picture byte.
    b.resize(50 + 768, 9);
    b.resize(b.size() + (size_t)n, 4);
    return b;
}

TEST_F(BitmapEngineFileTest, VkoCodesAndRefusals)
{
    // All the 0003*0001 files describe 4 x 2 = 8 pixels. Extra plain data is cut only from 14
    // bytes upwards: 22 bytes load as 8, but 21 stay 21. The trailer here is filler and not its
    // usual text, so it is recognised by length alone.
    struct {
        const char *what;
        bytes file;
        int crunch; // -1: refused; -2: cut to 400 bytes, refused
        // Bytes of picture data and not pixels: a packed picture keeps its 5 stored bytes as they
        // are, with the packing noted in crunch.
        int size;
    } cases[] = {
        {"packed MC", vkofile("KESTA ", "0003*0001", "MC", 5), 2, 5},
        {"packed fc, lower case", vkofile("kesta ", "0003*0001", "fc", 5), 1, 5},
        {"XC", vkofile("KESTA ", "0003*0001", "XC", 5), 3, 5},
        {"unknown code", vkofile("KESTA ", "0003*0001", "QQ", 8), 0, 8},
        {"plain pixels and a trailer", vkofile("KESTA ", "0003*0001", "NC", 8 + 14), 0, 8},
        {"plain pixels and less than a trailer", vkofile("KESTA ", "0003*0001", "NC", 8 + 13), 0, 8 + 13},
        {"plain data shorter than the pixels", vkofile("KESTA ", "0003*0001", "NC", 7), -1, 0},
        {"no data", vkofile("KESTA ", "0000*0000", "MC", 0), -1, 0},
        {"wrong magic", vkofile("KESTO ", "0003*0001", "NC", 8), -1, 0},
        {"file shorter than its header", vkofile("KESTA ", "0003*0001", "NC", 8), -2, 0},
    };
    for (auto &c : cases) {
        // 400 bytes end inside the palette, which runs up to byte 818.
        if (c.crunch == -2) c.file.resize(400);
        writefile("old.vko", c.file);
        zu_tbitmap *b = zu_bitmap_loadvko("old.vko");
        if (c.crunch < 0) {
            EXPECT_EQ(b, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(b->crunch, c.crunch) << c.what;
        EXPECT_EQ(b->sizex, 4) << c.what;
        EXPECT_EQ(b->sizey, 2) << c.what;
        EXPECT_EQ(b->size, c.size) << c.what;
        EXPECT_EQ(b->picture[0], 4) << c.what;
        zu_bitmap_free(b);
    }
    EXPECT_EQ(zu_bitmap_loadvko("missing.vko"), nullptr);
}

// One picture per known kind, each of its own width so that the one
// loaded tells which file was taken.
void writekinds(const std::vector<std::string> &kinds)
{
    // Creating a folder that exists is no error, so this can run several times in one test. Files
    // of kinds not in the list stay from the earlier call.
    std::filesystem::create_directory("a");
    int width = 1;
    for (const std::string &k : kinds) {
        // The stored name differs from the file name, which shows whether a loader takes the name
        // from inside the file or from the path.
        zu_tbitmap *b = zu_bitmap_create("stored", width++, 1, 8);
        std::string path = "a/b." + k;
        if (k == "vkp")
            zu_bitmap_save(b, path.c_str());
        else if (k == "vko")
            zu_bitmap_savevko(b, path.c_str());
        else if (k == "gif")
            zu_bitmap_savegif(b, path.c_str());
        else if (k == "tga")
            zu_bitmap_savetga(b, path.c_str());
        else if (k == "bmp") {
            // A 14-byte file header with the pixel offset 54, then a 40-byte information header.
            // The 32 zero bytes added at the end cover one 24-bit row of up to 10 pixels.
            bytes f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
            put32(f, b->sizex), put32(f, 1);
            f.insert(f.end(), {1, 0, 24, 0});
            f.resize(54 + 32, 0);
            writefile(path, f);
        } else if (k == "pcx") {
            // The header holds the last column, not the width, and the bytes per row go in at
            // offset 66. The 768 palette bytes must follow the marker 12 at the end of the file.
            bytes f = {10, 5, 0, 8, 0, 0, 0, 0, (uint8_t)(b->sizex - 1), 0, 0, 0};
            f.resize(65, 0);
            f.insert(f.end(), {1, (uint8_t)b->sizex, 0});
            f.resize(128 + 8, 0);
            f.push_back(12);
            f.resize(f.size() + 768, 0);
            writefile(path, f);
        } else if (k == "dds") {
            bytes f = {'D', 'D', 'S', ' ', 124, 0, 0, 0, 7, 16, 0, 0, 1, 0, 0, 0, (uint8_t)b->sizex, 0, 0, 0};
            f.resize(76, 0);
            f.insert(f.end(), {32, 0, 0, 0, 4, 0, 0, 0, 'D', 'X', 'T', '1'});
            // DXT1 takes 8 bytes for a block of 4 x 4 pixels, rounded up: a width of 9 needs (9 +
            // 3) / 4 = 3 blocks, 24 bytes.
            f.resize(128 + 8 * ((b->sizex + 3) / 4), 0);
            writefile(path, f);
        } else if (k == "txc") {
            zu_bitmap_savetxc(b, path.c_str());
        } else { // iff, lbm
            // The numbers in this format are big-endian, so put32 is not used. The colour map is
            // empty, and the 8 body bytes are enough for one uncompressed row with its padding.
            bytes f = {'F', 'O', 'R', 'M', 0,   0,   0,   60,  'P', 'B', 'M',
                       ' ', 'B', 'M', 'H', 'D', 0,   0,   0,   20,  0,   (uint8_t)b->sizex,
                       0,   1,   0,   0,   0,   0,   8,   0,   0,   0,   0,
                       0,   1,   1,   0,   1,   0,   1,   'C', 'M', 'A', 'P',
                       0,   0,   0,   0,   'B', 'O', 'D', 'Y', 0,   0,   0,
                       8};
            f.resize(f.size() + 8, 0);
            writefile(path, f);
        }
        zu_bitmap_free(b);
    }
}

TEST_F(BitmapEngineFileTest, LoadAllSearchesTheKnownKindsInOrder)
{
    const std::vector<std::string> order = {"vkp", "vko", "iff", "lbm", "pcx", "tga", "gif", "bmp", "dds"};
    writekinds(order);
    // An empty picture file is passed over.
    writefile("a/b.vkp", {});
    // The loop starts at 1 because the vkp file at index 0 is empty. Each round deletes the file
    // just found, so the next kind in the list must win; the kind at index k was written k + 1
    // pixels wide.
    for (size_t k = 1; k < order.size(); k++) {
        zu_tbitmap *b = zu_bitmap_loadall("a/b.png");
        ASSERT_NE(b, nullptr) << order[k];
        EXPECT_EQ(b->sizex, (int)k + 1) << "expected a/b." << order[k];
        EXPECT_STREQ(b->name, "b");
        zu_bitmap_free(b);
        std::filesystem::remove("a/b." + order[k]);
    }
    // The empty vkp file is still there and must not count as a picture.
    EXPECT_EQ(zu_bitmap_loadall("a/b.png"), nullptr);

    // A texture cache file comes after vko and before iff.
    writekinds({"vkp", "vko", "iff"});
    std::filesystem::remove("a/b.vkp");
    zu_tbitmap *t = zu_bitmap_create("t", 8, 8, 24);
    zu_bitmap_savetxc(t, "a/b.txc");
    zu_bitmap_free(t);
    zu_tbitmap *found = zu_bitmap_loadall("a/b.x");
    ASSERT_NE(found, nullptr);
    // Width 2 is the vko file; the cache file is 8 wide and the iff file 3.
    EXPECT_EQ(found->sizex, 2);
    zu_bitmap_free(found);
    std::filesystem::remove("a/b.vko");
    found = zu_bitmap_loadall("a/b.x");
    ASSERT_NE(found, nullptr);
    // With vko gone the cache file must win over the iff file, which is still in the folder.
    EXPECT_EQ(found->sizex, 8);
    EXPECT_STREQ(found->name, "b");
    zu_bitmap_free(found);

    // A picture file found by the search keeps its stored name; one named
    // by its own extension loads directly, whatever the case.
    writekinds({"vkp", "vko"});
    zu_tbitmap *b = zu_bitmap_loadall("a/b.jpeg");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "stored");
    zu_bitmap_free(b);
    zu_tbitmap *wide = zu_bitmap_create("wide", 9, 1, 8);
    zu_bitmap_savevko(wide, "a/c.VKO");
    zu_bitmap_free(wide);
    b = zu_bitmap_loadall("a/c.VKO");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sizex, 9);
    zu_bitmap_free(b);
}

TEST_F(BitmapEngineFileTest, SaveAllByExtension)
{
    zu_tbitmap *b = zu_bitmap_create("pic", 2, 2, 24);
    struct {
        const char *file;
        // The tga start needs its length given, as its zero bytes would end a C string. An empty
        // start means that the file is checked by loading it as a picture file.
        std::string start;
    } cases[] = {
        {"x.tga", std::string("\0\0\2", 3)}, {"x.GIF", "GIF87a"}, {"x.vko", "KESTA "}, {"x.Vkp", ""}, {"x.jpg", ""},
    };
    for (auto &c : cases) {
        zu_bitmap_saveall(b, c.file);
        bytes f = readfile(c.file);
        ASSERT_GE(f.size(), 8u) << c.file;
        if (!c.start.empty()) {
            EXPECT_EQ(std::string(f.begin(), f.begin() + (long)c.start.size()), c.start) << c.file;
            continue;
        }
        // Any other extension: a picture file.
        zu_tbitmap *back = zu_bitmap_load(c.file);
        ASSERT_NE(back, nullptr) << c.file;
        EXPECT_STREQ(back->name, "pic");
        zu_bitmap_free(back);
    }
    zu_bitmap_free(b);
}

TEST_F(BitmapEngineFileTest, TextureCacheFilesByPreferredVariant)
{
    // These switches are shared state outside the picture and affect what a save writes, so the
    // test clears them before it starts and clears the masks again at the end.
    for (int type = 0; type < 8; type++)
        zu_material3d_setcachedtexturedirectorymask(type, 0);
    zu_material3d_setcachedtexturedirectorymipmap(0);
    // No variant switched on: saving switches on all eight with mipmaps.
    zu_tbitmap *b = zu_bitmap_create("wall", 16, 16, 24);
    // Pixel i has red i and green 255 - i, so pixel (5, 0) must read back as exactly 5, 250, 40.
    for (int i = 0; i < 256; i++)
        zu_bitmap_storepixel(b, (size_t)i, 255, i, 255 - i, 40);
    zu_bitmap_saveall(b, "wall.txc");
    for (int type = 0; type < 8; type++)
        EXPECT_EQ(zu_material3d_getcachedtexturedirectorymask(type), 1) << type;
    EXPECT_EQ(zu_material3d_getcachedtexturedirectorymipmap(), 1);
    // Without alpha the 24-bit variant comes first.
    zu_tbitmap *back = zu_bitmap_loadall("wall.txc");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->bitpixel, 24);
    EXPECT_EQ(back->sizex, 16);
    EXPECT_EQ(zu_testreadpixel(back, 5, 0), (Pixel{255, 5, 250, 40}));
    zu_bitmap_free(back);

    EXPECT_EQ(zu_bitmap_loadtxc("missing.txc"), nullptr);
    zu_bitmap_free(b);
    for (int type = 0; type < 8; type++)
        zu_material3d_setcachedtexturedirectorymask(type, 0);
}

// Plug-in callbacks: what they were asked, and what they answer.
int asked = 0;
// A copy of the text, so that it can be compared after the callback's parameters are gone.
std::string lastname;
zu_tbitmap *lastpicture = nullptr;

// Called in two ways: with no file name it writes the extension it handles into the buffer,
// otherwise it returns a picture for the file. The upper-case answer must still match a file
// ending in .png.
int32_t loadpng(void)
{
    auto *file = static_cast<const char *>(zu_plugin_callbackgetvoidparameter(0));
    auto *buffer = static_cast<char *>(zu_plugin_callbackgetvoidparameter(1));
    if (file == nullptr) {
        strcpy(buffer, "PNG");
        return 0;
    }
    // Only real loads are counted, so the tests need not know how often the extension is asked
    // for.
    asked++;
    lastname = file;
    // The callback's result is a 32-bit integer, so the picture goes back as an address; the code
    // that called the load frees it.
    return (int32_t)zu_addr32(zu_bitmap_create("fromplugin", 5, 5, 24));
}

// Answers to the same extension as loadpng but adds 100 per load, so the total tells which of the
// two ran. Its result of 0 stands for no picture.
int32_t loadother(void)
{
    auto *buffer = static_cast<char *>(zu_plugin_callbackgetvoidparameter(1));
    if (buffer != nullptr)
        strcpy(buffer, "png");
    else
        asked += 100;
    return 0;
}

// Here the buffer is parameter 2, and its presence marks the question for the extension. A real
// save only records its arguments and writes nothing, so a file on disk would prove that the
// built-in writer ran too.
int32_t savejpg(void)
{
    auto *buffer = static_cast<char *>(zu_plugin_callbackgetvoidparameter(2));
    if (buffer != nullptr) {
        strcpy(buffer, "jpg");
        return 0;
    }
    asked++;
    lastpicture = static_cast<zu_tbitmap *>(zu_plugin_callbackgetvoidparameter(0));
    lastname = static_cast<const char *>(zu_plugin_callbackgetvoidparameter(1));
    return 1;
}

zu_tpluginfunction fn(int32_t (*f)(void)) { return reinterpret_cast<zu_tpluginfunction>(f); }

class BitmapExtensionTest : public BitmapEngineFileTest {
  protected:
    void SetUp() override
    {
        BitmapEngineFileTest::SetUp();
        // The callbacks are plain functions and report through globals, which would otherwise
        // carry counts over from the previous test.
        asked = 0;
        lastname.clear();
        lastpicture = nullptr;
    }
    void TearDown() override
    {
        // Removes callbacks that a test leaves registered, also when a failed assertion ends it
        // early, so that they cannot answer in the next test.
        zu_plugin_callbackfree();
        BitmapEngineFileTest::TearDown();
    }
};

TEST_F(BitmapExtensionTest, LoadCallbackHandlesItsExtension)
{
    zu_bitmap_insertloadextension(fn(loadpng));
    // No such file exists, so the picture can come only from the callback.
    zu_tbitmap *b = zu_bitmap_loadall("dir/shot.png");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "fromplugin");
    EXPECT_EQ(lastname, "dir/shot.png");
    EXPECT_EQ(asked, 1);
    zu_bitmap_free(b);
    // Not its extension: not called for the file.
    EXPECT_EQ(zu_bitmap_loadall("dir/shot.tif"), nullptr);
    EXPECT_EQ(asked, 1);

    // A second insert replaces the first; deleting a function that is not
    // registered does nothing; deleting the registered one removes it.
    zu_bitmap_insertloadextension(fn(loadother));
    zu_bitmap_deleteloadextension(fn(loadpng));
    EXPECT_EQ(zu_bitmap_loadall("shot.png"), nullptr);
    // 1 from the earlier loadpng call plus 100 from loadother: the replaced function did not run
    // again, and deleting it left the new one in place.
    EXPECT_EQ(asked, 101);
    // Loading and saving are registered separately, so deleting loadother as a save function must
    // leave it registered for loading.
    zu_bitmap_deletesaveextension(fn(loadother));
    EXPECT_NE(zu_plugin_callbackgetnamedfunction("zu_bitmap_extensionload"), nullptr);
    zu_bitmap_deleteloadextension(fn(loadother));
    EXPECT_EQ(zu_plugin_callbackgetnamedfunction("zu_bitmap_extensionload"), nullptr);
    EXPECT_EQ(zu_bitmap_loadall("shot.png"), nullptr);
    EXPECT_EQ(asked, 101);
}

TEST_F(BitmapExtensionTest, SaveCallbackHandlesItsExtension)
{
    zu_tbitmap *b = zu_bitmap_create("pic", 2, 2, 8);
    zu_bitmap_insertsaveextension(fn(savejpg));
    zu_bitmap_saveall(b, "x.JPG");
    EXPECT_EQ(asked, 1);
    // The callback gets the caller's own picture, not a converted copy.
    EXPECT_EQ(lastpicture, b);
    EXPECT_EQ(lastname, "x.JPG");
    EXPECT_FALSE(std::filesystem::exists("x.JPG"));
    // Another extension falls back to a picture file.
    zu_bitmap_saveall(b, "x.png");
    EXPECT_EQ(asked, 1);
    zu_tbitmap *back = zu_bitmap_load("x.png");
    ASSERT_NE(back, nullptr);
    zu_bitmap_free(back);
    zu_bitmap_deletesaveextension(fn(savejpg));
    zu_bitmap_saveall(b, "y.jpg");
    EXPECT_EQ(asked, 1);
    // With the callback removed, the jpg extension falls back to a picture file like any unknown
    // one.
    EXPECT_TRUE(std::filesystem::exists("y.jpg"));
    zu_bitmap_free(b);
}

} // namespace
