// Foreign picture files: files made by ImageMagick read to the pixels of
// ImageMagick's own dump, our GIF and TGA files read back by it, worked
// examples built byte by byte from the formats' descriptions, and damaged
// headers and data that must be refused or bounded.
#include "zu_test.h"
#include "zu_testbitmap.h"
#include "zu_testchunk.h"
#include "zu_testhash.h"

#include "zu_bitmap.h"
#include "zu_bitmap_foreign.h"
#include "zu_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using namespace zu_testchunk;

bytes readfile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writefile(const std::string &name, const bytes &b)
{
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

void put16(bytes &b, int v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void putbe16(bytes &b, int v)
{
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}

// Our picture as red, green, blue, alpha bytes, top row first.
bytes rgba(zu_tbitmap *b)
{
    bytes out;
    for (int y = 0; y < b->sizey; y++)
        for (int x = 0; x < b->sizex; x++) {
            Pixel p = zu_testreadpixel(b, x, y);
            out.insert(out.end(), {(uint8_t)p.r, (uint8_t)p.g, (uint8_t)p.b, (uint8_t)p.a});
        }
    return out;
}

bool havemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// ImageMagick's pixels of a file, its rows in the order the file's origin
// gives them.
bytes magickrgba(const std::string &file)
{
    std::string dump = "convert " + file + " -auto-orient -depth 8 rgba:" + file + ".raw 2>/dev/null";
    if (std::system(dump.c_str()) != 0) return {};
    return readfile(file + ".raw");
}

// A 13 x 7 picture of 91 colours as a plain PPM: odd sizes, few enough
// colours for every palette format to keep them all.
void writesource(const char *name)
{
    std::string text = "P6\n13 7\n255\n";
    bytes b(text.begin(), text.end());
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 13; x++)
            b.insert(b.end(), {(uint8_t)(x * 19), (uint8_t)(y * 37 + 5), (uint8_t)((x * y * 11) & 255)});
    writefile(name, b);
}

typedef zu_tbitmap *(*tloader)(const char *);

class BitmapForeignTest : public ZuFolderTest {
  protected:
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        ZuFolderTest::TearDown();
    }
};

TEST_F(BitmapForeignTest, MagickFilesReadToMagickPixels)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    writesource("src.ppm");
    struct {
        const char *options, *file;
        tloader load;
        int bitpixel;
    } cases[] = {
        {"", "plain.gif", zu_bitmap_loadgif, 8},
        {"-interlace GIF", "interlaced.gif", zu_bitmap_loadgif, 8},
        // The delay (44) and the comment put 0x2C bytes before the image.
        {"-delay 44 -set comment ,,,,", "comment.gif", zu_bitmap_loadgif, 8},
        {"-compress none", "t2.tga", zu_bitmap_loadtga, 24},
        {"-compress RLE", "t10.tga", zu_bitmap_loadtga, 24},
        {"-type Palette -compress none", "t1.tga", zu_bitmap_loadtga, 8},
        {"-type Palette -compress RLE", "t9.tga", zu_bitmap_loadtga, 8},
        {"-type TrueColorAlpha -compress none", "t32.tga", zu_bitmap_loadtga, 32},
        {"-compress none", "BMP3:b24.bmp", zu_bitmap_loadbmp, 24},
        {"-type Palette -compress none", "BMP3:b8.bmp", zu_bitmap_loadbmp, 8},
        {"-type Palette", "p.pcx", zu_bitmap_loadpcx, 8},
    };
    for (auto &c : cases) {
        std::string make = std::string("convert src.ppm +dither ") + c.options + " " + c.file + " 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        std::string file = c.file;
        if (file.find(':') != std::string::npos) file = file.substr(file.find(':') + 1);
        zu_tbitmap *b = c.load(file.c_str());
        ASSERT_NE(b, nullptr) << c.file;
        EXPECT_EQ(b->sizex, 13) << c.file;
        EXPECT_EQ(b->sizey, 7) << c.file;
        EXPECT_EQ(b->bitpixel, c.bitpixel) << c.file;
        EXPECT_EQ(b->crunch, 0) << c.file;
        EXPECT_EQ(std::string(b->name), file.substr(0, file.find('.'))) << c.file;
        bytes expected = magickrgba(file);
        ASSERT_FALSE(expected.empty()) << c.file;
        EXPECT_EQ(rgba(b), expected) << c.file;
        zu_bitmap_free(b);
    }
}

// A picture whose LZW stream fills the 4096-entry table several times.
zu_tbitmap *noisy(int sizex, int sizey, int bitpixel)
{
    zu_tbitmap *b = zu_bitmap_create("noisy", sizex, sizey, bitpixel);
    uint32_t seed = 12345;
    for (int y = 0; y < sizey; y++)
        for (int x = 0; x < sizex; x++) {
            seed = seed * 1103515245u + 12345u;
            int v = (int)(seed >> 16);
            zu_bitmap_storepixel(b, (size_t)y * sizex + x, 255 - (v & 0x70), v & 255, (v >> 3) & 255,
                                 (x * 7 + y) & 255);
        }
    return b;
}

TEST_F(BitmapForeignTest, OurGifAndTgaReadBackInMagick)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    struct {
        int sizex, sizey, bitpixel;
        bool gif;
    } cases[] = {
        {1, 1, 8, true},   {13, 7, 24, true}, {300, 200, 8, true}, {255, 3, 32, true},
        {1, 1, 24, false}, {13, 7, 8, false}, {31, 9, 32, false},
    };
    for (auto &c : cases) {
        zu_tbitmap *b = noisy(c.sizex, c.sizey, c.bitpixel);
        const char *file = c.gif ? "ours.gif" : "ours.tga";
        // What was saved: the picture at the file's depth.
        zu_tbitmap *saved = zu_bitmap_copy(b);
        zu_bitmap_convert(saved, c.gif ? 8 : 32);
        if (c.gif)
            zu_bitmap_savegif(b, file);
        else
            zu_bitmap_savetga(b, file);
        // GIF keeps no alpha: its colours read back opaque.
        bytes expected = rgba(saved);
        for (size_t i = 3; c.gif && i < expected.size(); i += 4)
            expected[i] = 255;
        EXPECT_EQ(magickrgba(file), expected) << c.sizex << " x " << c.sizey;
        zu_tbitmap *back = c.gif ? zu_bitmap_loadgif(file) : zu_bitmap_loadtga(file);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(rgba(back), expected) << c.sizex << " x " << c.sizey;
        zu_bitmap_free(back);
        zu_bitmap_free(saved);
        zu_bitmap_free(b);
    }
}

// GIF -------------------------------------------------------------------

// A GIF89a of a global table of 16 colours (entry i = 16i, 255 - 16i, i)
// around a 1 x 1 image of pixel 5, LZW minimum code size 4, with `extra`
// blocks before the image.
bytes smallgif(const bytes &extra)
{
    bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, 1);
    put16(b, 1);
    b.insert(b.end(), {0x83, 0, 0});
    for (int i = 0; i < 16; i++)
        b.insert(b.end(), {(uint8_t)(16 * i), (uint8_t)(255 - 16 * i), (uint8_t)i});
    b.insert(b.end(), extra.begin(), extra.end());
    b.push_back(0x2C);
    put16(b, 0), put16(b, 0), put16(b, 1), put16(b, 1);
    b.push_back(0);
    // Clear (16), 5, end (17) at 5 bits each: 0x44B0.
    b.insert(b.end(), {4, 2, 0xB0, 0x44, 0, 0x3B});
    return b;
}

TEST_F(BitmapForeignTest, GifExtensionBlocksAreWalkedNotScanned)
{
    struct {
        const char *what;
        bytes extra;
    } cases[] = {
        {"none", {}},
        {"graphic control delay 0x2C", {0x21, 0xF9, 4, 0, 0x2C, 0, 0, 0}},
        {"comment of 0x2C bytes", {0x21, 0xFE, 3, 0x2C, 0x2C, 0x2C, 0}},
        {"application block",
         {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0x2C, 0, 0}},
    };
    for (auto &c : cases) {
        writefile("small.gif", smallgif(c.extra));
        zu_tbitmap *b = zu_bitmap_loadgif("small.gif");
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(b->sizex, 1) << c.what;
        EXPECT_EQ(b->picture[0], 5) << c.what;
        // The file's 16 colours, opaque.
        EXPECT_EQ(zu_testreadpixel(b, 0, 0), (Pixel{255, 80, 175, 5})) << c.what;
        for (int i = 0; i < 16; i++) {
            const tpaletteentry &e = b->palette->entries[i];
            EXPECT_EQ(Pixel({e.alpha, e.red, e.green, e.blue}), (Pixel{255, 16 * i, 255 - 16 * i, i})) << i;
        }
        zu_bitmap_free(b);
    }
    // An extension running past the end of the file, and a trailer before
    // any image.
    bytes cut = smallgif({0x21, 0xFE, 200, 'x'});
    cut.resize(13 + 48 + 4);
    writefile("cut.gif", cut);
    EXPECT_EQ(zu_bitmap_loadgif("cut.gif"), nullptr);
    bytes trailer = smallgif({0x3B});
    writefile("trailer.gif", trailer);
    EXPECT_EQ(zu_bitmap_loadgif("trailer.gif"), nullptr);
}

// Offsets in our own GIF87a: the image flags and the code size byte.
constexpr size_t gifimageflags = 13 + 768 + 9;
constexpr size_t gifcodesize = gifimageflags + 1;

TEST_F(BitmapForeignTest, GifInterlacedRowsAndCodeSizes)
{
    // Ten rows 0..9 written in order, then marked interlaced: decoded row
    // k lands on the k-th row of the passes 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9.
    zu_tbitmap *b = zu_bitmap_create("column", 1, 10, 8);
    for (int y = 0; y < 10; y++)
        b->picture[y] = (uint8_t)y;
    zu_bitmap_savegif(b, "column.gif");
    bytes file = readfile("column.gif");
    ASSERT_GT(file.size(), gifcodesize);
    EXPECT_EQ(file[gifcodesize], 8);
    file[gifimageflags] = 0x40;
    writefile("interlaced.gif", file);
    zu_tbitmap *i = zu_bitmap_loadgif("interlaced.gif");
    ASSERT_NE(i, nullptr);
    const int rows[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int k = 0; k < 10; k++)
        EXPECT_EQ(i->picture[rows[k]], k) << "decoded row " << k;
    zu_bitmap_free(i);
    // A code size outside 2..8 decodes nothing; the picture keeps its size.
    for (int size : {1, 9, 0, 12}) {
        bytes bad = readfile("column.gif");
        bad[gifcodesize] = (uint8_t)size;
        writefile("badcode.gif", bad);
        zu_tbitmap *z = zu_bitmap_loadgif("badcode.gif");
        ASSERT_NE(z, nullptr) << size;
        EXPECT_EQ(z->sizex, 1);
        EXPECT_EQ(z->sizey, 10);
        EXPECT_EQ(bytes(z->picture, z->picture + 10), bytes(10, 0)) << size;
        zu_bitmap_free(z);
    }
    zu_bitmap_free(b);
}

TEST_F(BitmapForeignTest, GifWriterLayout)
{
    zu_tbitmap *b = zu_bitmap_create("dot", 1, 1, 8);
    b->picture[0] = 7;
    zu_bitmap_savegif(b, "dot.gif");
    bytes f = readfile("dot.gif");
    ASSERT_GT(f.size(), gifcodesize + 2);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
    EXPECT_EQ(f[10], 0xF7);
    EXPECT_EQ(f[13 + 768], 0x2C);
    // Clear 256, 7, end 257 at 9 bits: 27 bits in four bytes, one block.
    EXPECT_EQ(bytes(f.begin() + gifcodesize + 1, f.end()), (bytes{4, 0x00, 0x0F, 0x04, 0x04, 0, 0x3B}));
    zu_bitmap_free(b);
    // Large output goes in blocks of 254 bytes.
    zu_tbitmap *n = noisy(64, 64, 8);
    zu_bitmap_savegif(n, "noisy.gif");
    bytes g = readfile("noisy.gif");
    size_t pos = gifcodesize + 1, blocks = 0;
    while (pos < g.size() && g[pos] == 254) {
        pos += 255;
        blocks++;
    }
    EXPECT_GT(blocks, 2u);
    ASSERT_LT(pos, g.size());
    EXPECT_LT(g[pos], 254);
    EXPECT_EQ(g[pos + g[pos] + 1], 0);
    EXPECT_EQ(g.back(), 0x3B);
    zu_bitmap_free(n);
}

// TGA -------------------------------------------------------------------

bytes tgaheader(int idlength, int maptype, int type, int maplength, int mapentry, int sizex, int sizey, int depth,
                int descriptor)
{
    bytes b = {(uint8_t)idlength, (uint8_t)maptype, (uint8_t)type};
    put16(b, 0);
    put16(b, maplength);
    b.push_back((uint8_t)mapentry);
    put16(b, 0), put16(b, 0), put16(b, sizex), put16(b, sizey);
    b.push_back((uint8_t)depth);
    b.push_back((uint8_t)descriptor);
    return b;
}

TEST_F(BitmapForeignTest, TgaWorkedExamples)
{
    // Bottom-up 24-bit: the file's first row is the picture's last.
    bytes bottomup = cat({tgaheader(0, 0, 2, 0, 0, 2, 2, 24, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    writefile("up.tga", bottomup);
    zu_tbitmap *b = zu_bitmap_loadtga("up.tga");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bitpixel, 24);
    EXPECT_EQ(zu_testreadpixel(b, 0, 1), (Pixel{255, 3, 2, 1}));
    EXPECT_EQ(zu_testreadpixel(b, 1, 1), (Pixel{255, 6, 5, 4}));
    EXPECT_EQ(zu_testreadpixel(b, 0, 0), (Pixel{255, 9, 8, 7}));
    zu_bitmap_free(b);

    // 16 bits: A1R5G5B5 becomes RGB565, alpha dropped, green's low bit 0.
    writefile("w.tga", cat({tgaheader(0, 0, 2, 0, 0, 1, 1, 16, 0x20), {0x3F, 0xFC}}));
    b = zu_bitmap_loadtga("w.tga");
    ASSERT_NE(b, nullptr);
    int v = b->picture[0] | b->picture[1] << 8;
    EXPECT_EQ(v, ((0xFC3F >> 5) << 6 | 0x1F) & 0xFFFF);
    zu_bitmap_free(b);

    // RLE packets: a run of 3, then 2 raw pixels, 8 bits, top-down, with
    // an image ID and a 2-entry colour map of blue, green, red triples.
    bytes rle =
        cat({tgaheader(3, 1, 9, 2, 24, 5, 1, 8, 0x20), {'i', 'd', '!', 10, 20, 30, 40, 50, 60}, {0x82, 1, 0x01, 0, 1}});
    writefile("rle.tga", rle);
    b = zu_bitmap_loadtga("rle.tga");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytes(b->picture, b->picture + 5), (bytes{1, 1, 1, 0, 1}));
    EXPECT_EQ(zu_testreadpixel(b, 0, 0), (Pixel{255, 60, 50, 40}));
    EXPECT_EQ(zu_testreadpixel(b, 3, 0), (Pixel{255, 30, 20, 10}));
    EXPECT_EQ(b->palette->entries[2].red, 0);
    zu_bitmap_free(b);

    // Runs and raw data that end early leave the rest zero.
    for (const bytes &data : {bytes{0x85, 9}, bytes{0x04, 9, 9}, bytes{0x81}}) {
        writefile("short.tga", cat({tgaheader(0, 0, 10, 0, 0, 4, 2, 8, 0x20), data}));
        b = zu_bitmap_loadtga("short.tga");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->picture[7], 0);
        zu_bitmap_free(b);
    }
}

TEST_F(BitmapForeignTest, TgaRefusals)
{
    struct {
        const char *what;
        bytes file;
    } cases[] = {
        {"grey type 3", cat({tgaheader(0, 0, 3, 0, 0, 1, 1, 8, 0), {1}})},
        {"depth 15", cat({tgaheader(0, 0, 2, 0, 0, 1, 1, 15, 0), {1, 2}})},
        {"ID past the file", cat({tgaheader(200, 0, 2, 0, 0, 1, 1, 8, 0), {1}})},
        {"colour map past the file", cat({tgaheader(0, 1, 1, 256, 24, 1, 1, 8, 0), {1, 2, 3}})},
        {"zero width", cat({tgaheader(0, 0, 2, 0, 0, 0, 1, 8, 0), {1}})},
        {"huge from a few bytes", cat({tgaheader(0, 0, 10, 0, 0, 65535, 65535, 32, 0), {0xFF, 1, 2, 3, 4}})},
        {"short header", {0, 0, 2, 0}},
        {"empty", {}},
    };
    for (auto &c : cases) {
        writefile("bad.tga", c.file);
        EXPECT_EQ(zu_bitmap_loadtga("bad.tga"), nullptr) << c.what;
    }
    EXPECT_EQ(zu_bitmap_loadtga("missing.tga"), nullptr);
}

TEST_F(BitmapForeignTest, TgaWriterHeaderAndPixels)
{
    zu_tbitmap *b = zu_bitmap_create("two", 2, 1, 8);
    zu_bitmap_setpalette(b, 3, 128, 10, 20, 30);
    b->picture[0] = 3;
    b->picture[1] = 0;
    zu_bitmap_savetga(b, "two.tga");
    bytes f = readfile("two.tga");
    ASSERT_EQ(f.size(), 18u + 8u);
    EXPECT_EQ(bytes(f.begin(), f.begin() + 18), (bytes{0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x20}));
    // Blue, green, red, alpha of palette entry 3.
    EXPECT_EQ(bytes(f.begin() + 18, f.begin() + 22), (bytes{30, 20, 10, 128}));
    zu_bitmap_free(b);
}

// BMP -------------------------------------------------------------------

bytes bmpfile(int sizex, int sizey, int bits, uint32_t colours, const bytes &palette, const bytes &rows,
              int header = 40);

// A header size of 4000 in a file of 58 bytes.
bytes headerpast()
{
    bytes f = bmpfile(1, 1, 24, 0, {}, {1, 2, 3, 0});
    f[14] = 0xA0, f[15] = 0x0F;
    return f;
}

bytes bmpfile(int sizex, int sizey, int bits, uint32_t colours, const bytes &palette, const bytes &rows, int header)
{
    bytes b = {'B', 'M'};
    uint32_t offset = 14 + (uint32_t)header + (uint32_t)palette.size();
    put32(b, (int32_t)(offset + rows.size()));
    put32(b, 0);
    put32(b, (int32_t)offset);
    put32(b, header);
    put32(b, sizex);
    put32(b, sizey);
    put16(b, 1);
    put16(b, bits);
    put32(b, 0);
    put32(b, (int32_t)rows.size());
    put32(b, 2835), put32(b, 2835);
    put32(b, (int32_t)colours);
    put32(b, 0);
    b.resize(14 + (size_t)header, 0);
    return cat({b, palette, rows});
}

TEST_F(BitmapForeignTest, BmpRowsPaletteAndRefusals)
{
    // 3 pixels of 24 bits: rows of 12 bytes, 9 kept, bottom row first.
    bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    writefile("b.bmp", bmpfile(3, 2, 24, 0, {}, rows));
    zu_tbitmap *b = zu_bitmap_loadbmp("b.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytes(b->picture, b->picture + 18),
              (bytes{13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
    zu_bitmap_free(b);

    // A palette of 2 colours (colour count 2): the rows start after it.
    writefile("p.bmp", bmpfile(1, 1, 8, 2, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 0, 0, 0}));
    b = zu_bitmap_loadbmp("p.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(zu_testreadpixel(b, 0, 0), (Pixel{255, 6, 5, 4}));
    zu_bitmap_free(b);

    // 16 bits: X1R5G5B5 to RGB565.
    writefile("w.bmp", bmpfile(1, 1, 16, 0, {}, {0x3F, 0x7C, 0, 0}));
    b = zu_bitmap_loadbmp("w.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->picture[0] | b->picture[1] << 8, ((0x7C3F << 1) & 0xFFC0) | 0x1F);
    zu_bitmap_free(b);

    // Rows the file does not reach stay zero.
    writefile("cut.bmp", bmpfile(2, 2, 24, 0, {}, {9, 9, 9, 9, 9, 9, 0, 0}));
    b = zu_bitmap_loadbmp("cut.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytes(b->picture, b->picture + 6), bytes(6, 0));
    EXPECT_EQ(b->picture[6], 9);
    zu_bitmap_free(b);

    struct {
        const char *what;
        bytes file;
    } refused[] = {
        {"height 0", bmpfile(1, 0, 24, 0, {}, {1, 2, 3, 0})},
        {"top-down", bmpfile(1, -1, 24, 0, {}, {1, 2, 3, 0})},
        {"width below 0", bmpfile(-4, 1, 24, 0, {}, {1, 2, 3, 0})},
        {"32 bits", bmpfile(1, 1, 32, 0, {}, {1, 2, 3, 4})},
        {"header larger than the file", headerpast()},
        {"palette past the file", bmpfile(1, 1, 8, 0, {1, 2, 3, 0}, {})},
        {"not BM", {'M', 'B', 0, 0}},
        {"huge from a few bytes", bmpfile(60000, 60000, 24, 0, {}, {1, 2, 3, 0})},
    };
    for (auto &c : refused) {
        writefile("bad.bmp", c.file);
        EXPECT_EQ(zu_bitmap_loadbmp("bad.bmp"), nullptr) << c.what;
    }
}

// Pinned pixels -----------------------------------------------------------

// What a reader made of a file, folded into a hash: the size, the depth,
// the pixels and, for 8 bits, the palette; a refusal folds in a marker.
uint64_t fold(uint64_t h, zu_tbitmap *b)
{
    if (b == nullptr) return zu_testhash::fnv(h, "null", 4);
    int head[3] = {b->sizex, b->sizey, b->bitpixel};
    h = zu_testhash::fnv(h, head, sizeof head);
    h = zu_testhash::fnv(h, b->picture, (size_t)b->size);
    if (b->bitpixel == 8) h = zu_testhash::fnv(h, b->palette->entries, sizeof b->palette->entries);
    zu_bitmap_free(b);
    return h;
}

bytes noise(std::mt19937 &rng, size_t n)
{
    bytes b(n);
    for (uint8_t &c : b)
        c = (uint8_t)(rng() >> 24);
    return b;
}

// Run-length packets over pixels of `pixel` bytes: runs of a repeated
// pixel and stretches of plain ones, of seeded lengths up to 128.
bytes tgapackets(std::mt19937 &rng, int count, int pixel)
{
    bytes out;
    while (count > 0) {
        int n = 1 + (int)(rng() % 128);
        if (n > count) n = count;
        bool run = (rng() & 1) != 0;
        out.push_back((uint8_t)((run ? 0x80 : 0) | (n - 1)));
        bytes data = noise(rng, (size_t)(run ? 1 : n) * pixel);
        out.insert(out.end(), data.begin(), data.end());
        count -= n;
    }
    return out;
}

// The BMP and TGA readers' pixels over seeded files of every accepted
// depth, widths around the lengths a row loop works in, both origins,
// packed and plain data, and files cut short: the readers' output is
// pinned, whatever loops produce it, the wide ones and the plain ones.
void pinbmpandtga()
{
    const int widths[] = {1, 2, 3, 5, 7, 15, 16, 17, 31, 33, 64, 67, 130};
    std::mt19937 rng(20261217);
    struct {
        int bits;
        uint64_t hash;
    } bmp[] = {{8, 0x7aa4295a2edff9f5}, {16, 0xcdbd6ec507e6958e}, {24, 0x6af56924f77b90be}};
    for (auto &c : bmp) {
        uint64_t h = zu_testhash::start;
        for (int w : widths)
            for (int height : {1, 4}) {
                int row = (w * c.bits / 8 + 3) & ~3;
                bytes palette = c.bits == 8 ? noise(rng, 1024) : bytes{};
                bytes rows = noise(rng, (size_t)row * height);
                bytes f = bmpfile(w, height, c.bits, 0, palette, rows);
                writefile("pin.bmp", f);
                h = fold(h, zu_bitmap_loadbmp("pin.bmp"));
                // Cut inside the last stored row (the picture's first).
                f.resize(f.size() - (size_t)row / 2 - 1);
                writefile("pin.bmp", f);
                h = fold(h, zu_bitmap_loadbmp("pin.bmp"));
            }
        EXPECT_EQ(h, c.hash) << c.bits << " bits: 0x" << std::hex << h;
    }

    struct {
        int depth;
        uint64_t hash;
    } tga[] = {{8, 0xfc09364fdda096b8}, {16, 0x60f180ecdb6b0a0c}, {24, 0x023a0ef54db9a6ef}, {32, 0x8204064974a836df}};
    for (auto &c : tga) {
        uint64_t h = zu_testhash::start;
        int pixel = c.depth / 8;
        for (int type : {1, 2, 9, 10})
            for (int descriptor : {0, 0x20})
                for (int w : widths) {
                    const int height = 3;
                    bool mapped = type == 1 || type == 9;
                    bytes map = mapped ? noise(rng, 3 * 40) : bytes{};
                    bytes data =
                        type >= 9 ? tgapackets(rng, w * height, pixel) : noise(rng, (size_t)w * height * pixel);
                    bytes f = cat({tgaheader(0, mapped ? 1 : 0, type, mapped ? 40 : 0, mapped ? 24 : 0, w, height,
                                             c.depth, descriptor),
                                   map, data});
                    writefile("pin.tga", f);
                    h = fold(h, zu_bitmap_loadtga("pin.tga"));
                    f.resize(f.size() - data.size() / 3 - 1);
                    writefile("pin.tga", f);
                    h = fold(h, zu_bitmap_loadtga("pin.tga"));
                }
        EXPECT_EQ(h, c.hash) << c.depth << " bits: 0x" << std::hex << h;
    }
}

TEST_F(BitmapForeignTest, BmpAndTgaPixelsArePinned)
{
    for (int wide : {1, 0}) {
        SCOPED_TRACE(wide ? "wide rows" : "plain rows");
        int was = zu_bitmap_setwiderows(wide);
        pinbmpandtga();
        zu_bitmap_setwiderows(was);
    }
}

// PCX -------------------------------------------------------------------

bytes pcxfile(int version, int encoding, int xmax, int ymax, int bytesperline, const bytes &data, int marker = 12)
{
    bytes b = {10, (uint8_t)version, (uint8_t)encoding, 8};
    put16(b, 0), put16(b, 0), put16(b, xmax), put16(b, ymax), put16(b, 72), put16(b, 72);
    b.resize(65, 0);
    b.push_back(1);
    put16(b, bytesperline);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back((uint8_t)marker);
    for (int i = 0; i < 256; i++)
        b.insert(b.end(), {(uint8_t)i, (uint8_t)(255 - i), 7});
    return b;
}

TEST_F(BitmapForeignTest, PcxRowsRunsAndRefusals)
{
    // 3 wide, 4 bytes per line: the pad byte of each row is dropped.
    writefile("p.pcx", pcxfile(5, 1, 2, 1, 4, {0xC3, 5, 0, 0xC3, 6, 0xC1, 0}));
    zu_tbitmap *b = zu_bitmap_loadpcx("p.pcx");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sizex, 3);
    EXPECT_EQ(b->sizey, 2);
    EXPECT_EQ(b->size, 6);
    EXPECT_EQ(bytes(b->picture, b->picture + 6), (bytes{5, 5, 5, 6, 6, 6}));
    EXPECT_EQ(zu_testreadpixel(b, 0, 0), (Pixel{255, 5, 250, 7}));
    zu_bitmap_free(b);

    // Uncompressed, and data that ends early (a count with no byte).
    writefile("raw.pcx", pcxfile(5, 0, 1, 0, 2, {8, 9}));
    b = zu_bitmap_loadpcx("raw.pcx");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytes(b->picture, b->picture + 2), (bytes{8, 9}));
    zu_bitmap_free(b);
    writefile("short.pcx", pcxfile(5, 1, 3, 0, 4, {1, 0xC9}));
    b = zu_bitmap_loadpcx("short.pcx");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytes(b->picture, b->picture + 4), (bytes{1, 0, 0, 0}));
    zu_bitmap_free(b);

    struct {
        const char *what;
        bytes file;
    } refused[] = {
        {"version 3", pcxfile(3, 1, 0, 0, 2, {1})},
        {"no palette marker", pcxfile(5, 1, 0, 0, 2, {1}, 11)},
        {"xmax below xmin", pcxfile(5, 1, 0xFFFF, 0, 2, {1})},
        {"rows shorter than the width", pcxfile(5, 1, 9, 0, 4, {1})},
        {"under the header and palette", bytes(800, 0)},
        {"huge from a few bytes", pcxfile(5, 1, 65000, 65000, 65002, {0xFF, 1})},
    };
    for (auto &c : refused) {
        writefile("bad.pcx", c.file);
        EXPECT_EQ(zu_bitmap_loadpcx("bad.pcx"), nullptr) << c.what;
    }
}

// IFF -------------------------------------------------------------------

bytes ifffile(const char *type, int sizex, int sizey, int planes, int compression, const bytes &body)
{
    auto bechunk = [](const char *tag, const bytes &payload) {
        bytes b(tag, tag + 4);
        uint32_t n = (uint32_t)payload.size();
        b.insert(b.end(), {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n});
        b.insert(b.end(), payload.begin(), payload.end());
        if (payload.size() % 2 != 0) b.push_back(0);
        return b;
    };
    bytes bmhd;
    putbe16(bmhd, sizex), putbe16(bmhd, sizey), putbe16(bmhd, 0), putbe16(bmhd, 0);
    bmhd.insert(bmhd.end(), {(uint8_t)planes, 0, (uint8_t)compression, 0, 0, 0, 1, 1});
    putbe16(bmhd, sizex), putbe16(bmhd, sizey);
    bytes cmap;
    for (int i = 0; i < 256; i++)
        cmap.insert(cmap.end(), {(uint8_t)i, 3, (uint8_t)(255 - i)});
    bytes form(type, type + 4);
    form = cat({form, bechunk("BMHD", bmhd), bechunk("CMAP", cmap), bechunk("BODY", body)});
    return bechunk("FORM", form);
}

TEST_F(BitmapForeignTest, IffPbmRowsArePadded)
{
    // 3 x 2 rows stored 4 bytes wide; without skipping the pad the second
    // row would start one byte early.
    struct {
        const char *what;
        int compression;
        bytes body;
    } cases[] = {
        {"plain", 0, {1, 2, 3, 0, 4, 5, 6, 0}},
        {"ByteRun1", 1, {3, 1, 2, 3, 0, 0x80, 2, 4, 5, 6, 0}},
        {"ByteRun1 with runs", 1, {0xFF, 1, 0xFF, 0, 0xFF, 7, 0x01, 8, 9}},
    };
    const bytes expected[] = {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 1, 0, 7, 7, 8}};
    for (size_t k = 0; k < std::size(cases); k++) {
        writefile("p.lbm", ifffile("PBM ", 3, 2, 8, cases[k].compression, cases[k].body));
        zu_tbitmap *b = zu_bitmap_loadiff("p.lbm");
        ASSERT_NE(b, nullptr) << cases[k].what;
        EXPECT_EQ(bytes(b->picture, b->picture + 6), expected[k]) << cases[k].what;
        EXPECT_EQ(zu_testreadpixel(b, 0, 0), (Pixel{255, 1, 3, 254})) << cases[k].what;
        zu_bitmap_free(b);
    }
}

TEST_F(BitmapForeignTest, IffSizesTypesAndDamage)
{
    // 320 x 200 in runs of 128.
    bytes body;
    for (int i = 0; i < 500; i++)
        body.insert(body.end(), {0x81, (uint8_t)i});
    writefile("big.iff", ifffile("PBM ", 320, 200, 8, 1, body));
    zu_tbitmap *b = zu_bitmap_loadiff("big.iff");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 64000);
    EXPECT_EQ(b->bitpixel, 8);
    EXPECT_EQ(b->picture[63999], (uint8_t)499);
    zu_bitmap_free(b);

    // A truncated ByteRun1 literal leaves the rest zero.
    writefile("cut.iff", ifffile("PBM ", 4, 1, 8, 1, {7, 1, 2}));
    b = zu_bitmap_loadiff("cut.iff");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytes(b->picture, b->picture + 4), (bytes{1, 2, 0, 0}));
    zu_bitmap_free(b);

    struct {
        const char *what;
        bytes file;
    } refused[] = {
        {"planar ILBM", ifffile("ILBM", 2, 2, 8, 0, {1, 2, 3, 4})},
        {"5 planes", ifffile("PBM ", 2, 2, 5, 0, {1, 2, 3, 4})},
        {"zero width", ifffile("PBM ", 0, 2, 8, 0, {1, 2, 3, 4})},
        {"huge from a few bytes", ifffile("PBM ", 65000, 65000, 8, 1, {0x81, 1})},
        {"no FORM", {'F', 'O', 'R', 'X', 0, 0, 0, 4, 'P', 'B', 'M', ' '}},
    };
    for (auto &c : refused) {
        writefile("bad.iff", c.file);
        EXPECT_EQ(zu_bitmap_loadiff("bad.iff"), nullptr) << c.what;
    }
}

// Names ------------------------------------------------------------------

// A picture is named after its file up to the first dot of the file name,
// as every path is cut elsewhere: "a.b.tga" names "a", not "a.b".
TEST_F(BitmapForeignTest, PicturesAreNamedUpToTheFirstDot)
{
    zu_tbitmap *made = zu_bitmap_create("textures/a.b.tga", 1, 1, 24);
    EXPECT_STREQ(made->name, "a");
    zu_bitmap_savegif(made, "a.b.gif");
    zu_bitmap_savetga(made, "a.b.tga");
    zu_bitmap_free(made);
    writefile("a.b.bmp", bmpfile(1, 1, 24, 0, {}, {1, 2, 3, 0}));
    writefile("a.b.pcx", pcxfile(5, 0, 0, 0, 2, {8, 9}));
    writefile("a.b.iff", ifffile("PBM ", 2, 1, 8, 0, {1, 2}));
    struct {
        const char *file;
        tloader load;
    } cases[] = {
        {"a.b.gif", zu_bitmap_loadgif}, {"a.b.tga", zu_bitmap_loadtga}, {"a.b.bmp", zu_bitmap_loadbmp},
        {"a.b.pcx", zu_bitmap_loadpcx}, {"a.b.iff", zu_bitmap_loadiff},
    };
    for (auto &c : cases) {
        zu_tbitmap *b = c.load(c.file);
        ASSERT_NE(b, nullptr) << c.file;
        EXPECT_STREQ(b->name, "a") << c.file;
        zu_bitmap_free(b);
    }
}

// DDS -------------------------------------------------------------------

TEST_F(BitmapForeignTest, MagickDdsReadWithinTheBlockRule)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    writesource("src.ppm");
    struct {
        const char *compression, *size;
        int bitpixel;
    } cases[] = {
        {"dxt1", "13x7", 24}, {"dxt5", "13x7", 32}, {"dxt3", "13x7", 32}, {"dxt1", "8x4", 24}, {"dxt5", "5x9", 32},
    };
    for (auto &c : cases) {
        // Half alpha, so that the alpha layouts are written as asked.
        std::string alpha = c.bitpixel == 32 ? " -alpha set -channel A -evaluate set 50% +channel" : "";
        std::string make = std::string("convert src.ppm -resize ") + c.size + "!" + alpha +
                           " -define dds:compression=" + c.compression + " -define dds:mipmaps=0 out.dds 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        zu_tbitmap *b = zu_bitmap_loaddds("out.dds");
        ASSERT_NE(b, nullptr) << c.compression << " " << c.size;
        EXPECT_STREQ(b->name, "zutc");
        EXPECT_EQ(std::to_string(b->sizex) + "x" + std::to_string(b->sizey), c.size);
        EXPECT_EQ(b->bitpixel, c.bitpixel);
        bytes ours = rgba(b), theirs = magickrgba("out.dds");
        ASSERT_EQ(ours.size(), theirs.size()) << c.compression << " " << c.size;
        // The block decoder widens 5- and 6-bit fields with zero low bits
        // where ImageMagick repeats the high ones: colours agree to within
        // those bits and the rounding of the interpolated ones.
        int worst = 0;
        for (size_t i = 0; i < ours.size(); i++)
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, 9) << c.compression << " " << c.size;
        zu_bitmap_free(b);
    }
}

// The header of a DDS file of width x height and a four-character code.
bytes ddsheader(uint32_t width, uint32_t height, const char *code, uint32_t headersize = 124, uint32_t format = 32)
{
    bytes b = {'D', 'D', 'S', ' '};
    put32(b, (int32_t)headersize);
    put32(b, 0x1007);
    put32(b, (int32_t)height);
    put32(b, (int32_t)width);
    b.resize(76, 0);
    put32(b, (int32_t)format);
    put32(b, 4);
    b.insert(b.end(), code, code + 4);
    b.resize(128, 0);
    return b;
}

TEST_F(BitmapForeignTest, DdsBlocksAndRefusals)
{
    // 8 x 4 in DXT1: two blocks, the first red, the second of colour 0
    // black and colour 1 blue selecting colour 1.
    bytes red = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    bytes blue = {0x00, 0x00, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
    writefile("two.dds", cat({ddsheader(8, 4, "DXT1"), red, blue}));
    zu_tbitmap *b = zu_bitmap_loaddds("two.dds");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "zutc");
    EXPECT_EQ(b->bitpixel, 24);
    EXPECT_EQ(zu_testreadpixel(b, 3, 3), (Pixel{255, 248, 0, 0}));
    EXPECT_EQ(zu_testreadpixel(b, 4, 0), (Pixel{255, 0, 0, 248}));
    zu_bitmap_free(b);

    // 5 x 5 takes 2 x 2 blocks: one byte short is refused.
    bytes blocks(4 * 16, 0);
    writefile("odd.dds", cat({ddsheader(5, 5, "dxt5"), blocks}));
    b = zu_bitmap_loaddds("odd.dds");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bitpixel, 32);
    zu_bitmap_free(b);
    struct {
        const char *what;
        bytes file;
    } refused[] = {
        {"one byte short", cat({ddsheader(5, 5, "DXT5"), bytes(4 * 16 - 1, 0)})},
        {"zero width", cat({ddsheader(0, 4, "DXT1"), red})},
        {"zero height", cat({ddsheader(4, 0, "DXT1"), red})},
        {"other code", cat({ddsheader(4, 4, "DXT2"), bytes(16, 0)})},
        {"header size 100", cat({ddsheader(4, 4, "DXT1", 100), red})},
        {"pixel format size 24", cat({ddsheader(4, 4, "DXT1", 124, 24), red})},
        {"huge from a few bytes", cat({ddsheader(60000, 60000, "DXT1"), red})},
        {"header only", ddsheader(4, 4, "DXT1")},
    };
    for (auto &c : refused) {
        writefile("bad.dds", c.file);
        EXPECT_EQ(zu_bitmap_loaddds("bad.dds"), nullptr) << c.what;
    }
}

// Saving ------------------------------------------------------------------

int failsave(int step, int) { return step == ZU_FILE_SAFE_SYNC ? 1 : 0; }

TEST_F(BitmapForeignTest, FailedSavesKeepTheOldFile)
{
    zu_tbitmap *b = noisy(5, 4, 24);
    struct {
        const char *file;
        void (*save)(zu_tbitmap *, const char *);
    } cases[] = {{"keep.gif", zu_bitmap_savegif},
                 {"keep.tga", zu_bitmap_savetga},
                 {"keep.vko", zu_bitmap_savevko},
                 {"keep.vkp", zu_bitmap_save}};
    for (auto &c : cases) {
        writefile(c.file, {'o', 'l', 'd'});
        zu_file_safehook = failsave;
        c.save(b, c.file);
        zu_file_safehook = nullptr;
        EXPECT_EQ(readfile(c.file), (bytes{'o', 'l', 'd'})) << c.file;
        c.save(b, c.file);
        EXPECT_GT(readfile(c.file).size(), 3u) << c.file;
    }
    zu_bitmap_free(b);
}

} // namespace
