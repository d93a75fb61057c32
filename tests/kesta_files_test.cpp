// The picture editor on files made outside: pictures ImageMagick writes in
// every format the readers take load through the editor's Load button to
// ImageMagick's own pixels, and pictures the editor saves as tga and gif
// read back in ImageMagick to the same pixels.
#include "zu_testbitmap.h"
#include "zu_testwinbox.h"

#include "zu_kesta.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The shell's exit status decides: 0 means convert was found and ran, and any other status makes
// the tests skip rather than fail.
bool havemagick() { return std::system("convert -version >/dev/null 2>&1") == 0; }

// A file that can't be opened gives an empty vector instead of an error, so callers have to check
// for empty before comparing.
std::vector<uint8_t> readfile(const std::string &name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ImageMagick's pixels of a file as red, green, blue, alpha bytes.
std::vector<uint8_t> magickrgba(const std::string &file)
{
    // The dump lands beside the picture as a headerless .raw file. -auto-orient puts the rows and
    // columns upright first, and -depth 8 fixes one byte per channel, so the layout matches rgba()
    // below.
    std::string dump = "convert " + file + " -auto-orient -depth 8 rgba:" + file + ".raw 2>/dev/null";
    if (std::system(dump.c_str()) != 0) return {};
    return readfile(file + ".raw");
}

// Goes row by row from y 0, four bytes a pixel, the order of ImageMagick's dump. A 13 x 7 picture
// gives 364 bytes whatever its own depth.
std::vector<uint8_t> rgba(zu_tbitmap *b)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < b->sizey; y++)
        for (int x = 0; x < b->sizex; x++) {
            Pixel p = zu_testreadpixel(b, x, y);
            out.insert(out.end(), {(uint8_t)p.r, (uint8_t)p.g, (uint8_t)p.b, (uint8_t)p.a});
        }
    return out;
}

class KestaFilesTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    void SetUp() override
    {
        ZuInFolder::SetUp();
        zu_winbox_clearanswer();
        zu_bitmap_setglobalflag(15);
    }
    void TearDown() override
    {
        zu_winbox_clearanswer();
        zu_kesta_freestate();
        ZuInFolder::TearDown();
    }
    // Queues a press and a release as two separate steps. The button's place is looked up inside
    // each step, because the editor's window doesn't exist yet when the test queues the click.
    void clickon(const std::string &name)
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([name, phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                ASSERT_NE(w, nullptr);
                // The click goes to the middle of the button: a left edge at 100 and a width of 40
                // give x 120.
                int x = zu_winbox_windowgetrealposxressource(w, name.c_str()) +
                        zu_winbox_windowgetsizexressource(w, name.c_str()) / 2;
                int y = zu_winbox_windowgetrealposyressource(w, name.c_str()) +
                        zu_winbox_windowgetsizeyressource(w, name.c_str()) / 2;
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
};

INSTANTIATE_TEST_SUITE_P(Screens, KestaFilesTest, ::testing::Values(zu_testscreensize{1024, 768}),
                         zu_testscreensizename);

TEST_P(KestaFilesTest, MagickPicturesLoadThroughTheEditor)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // 13 x 7 pixels of 91 colours: odd sizes, few enough colours for every
    // palette format to keep them all.
    {
        // The inner block closes the stream, so the whole picture is on disk before convert reads
        // it.
        std::ofstream ppm("src.ppm", std::ios::binary);
        ppm << "P6\n13 7\n255\n";
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 13; x++)
                ppm << (char)(x * 19) << (char)(y * 37 + 5) << (char)((x * y * 11) & 255);
    }
    struct tcase {
        const char *options, *file;
        int bitpixel;
        // DXT colours: the reader widens the 5- and 6-bit endpoints by a
        // shift, ImageMagick by repeating their top bits.
        int tolerance;
    } const cases[] = {
        {"", "plain.gif", 8, 0},
        {"-compress none", "t2.tga", 24, 0},
        {"-compress RLE", "t10.tga", 24, 0},
        {"-type Palette -compress RLE", "t9.tga", 8, 0},
        {"-alpha set -channel A -fx 'i/13' +channel -type TrueColorAlpha -compress none", "t32.tga", 32, 0},
        {"-compress none", "BMP3:b24.bmp", 24, 0},
        {"-type Palette -compress none", "BMP3:b8.bmp", 8, 0},
        {"-type Palette", "p.pcx", 8, 0},
        {"-define dds:compression=dxt1 -define dds:mipmaps=0", "d1.dds", 24, 7},
        {"-alpha set -channel A -fx 'j/7' +channel -define dds:compression=dxt5 -define dds:mipmaps=0", "d5.dds", 32,
         7},
    };
    // One editor session loads them all in turn through its Load button.
    for (const tcase &c : cases) {
        std::string file = c.file;
        // A prefix such as BMP3: only tells convert which format to write; the file on disk for
        // "BMP3:b24.bmp" is b24.bmp.
        if (file.find(':') != std::string::npos) file = file.substr(file.find(':') + 1);
        std::string convert = std::string("convert src.ppm +dither ") + c.options + " " + c.file + " 2>/dev/null";
        ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
        // The reference is read from the converted file, not from src.ppm, so what DXT compression
        // loses is missing on both sides.
        std::vector<uint8_t> want = magickrgba(file);
        ASSERT_FALSE(want.empty()) << file;
        step([file] { zu_winbox_pushanswer(file.c_str()); });
        clickon("Load");
        idle(3);
        // The steps run later, inside zu_kesta_main, so file and want are copied into the lambda.
        // The reference to c holds because cases outlives that call.
        step([file, want, &c] {
            SCOPED_TRACE(file);
            zu_tbitmap *b = ptr_tkesta.bitmap;
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(std::vector<int>({b->sizex, b->sizey, b->bitpixel}), std::vector<int>({13, 7, c.bitpixel}));
            EXPECT_EQ(b->crunch, 0);
            std::vector<uint8_t> got = rgba(b);
            ASSERT_EQ(got.size(), want.size());
            int largest = 0;
            for (size_t i = 0; i < got.size(); i++)
                largest = std::max(largest, std::abs(got[i] - want[i]));
            // A full 5-bit endpoint, 31, becomes 248 by shifting and 255 by repeating bits, which
            // is where the 7 comes from.
            EXPECT_LE(largest, c.tolerance);
        });
    }
    step([] { zu_winbox_pushanswer("0"); });
    clickon("Quit");
    // Everything above was only queued; this call plays it, up to the click on Quit. The picture
    // it returns is the test's to free.
    zu_bitmap_free(zu_kesta_main(nullptr));
    EXPECT_FALSE(starved());
}

TEST_P(KestaFilesTest, EditorSavesTgaAndGifThatMagickReadsBack)
{
    if (!havemagick()) GTEST_SKIP() << "ImageMagick is not installed";
    struct tcase {
        int bitpixel;
        const char *file;
    } const cases[] = {{24, "out24.tga"}, {32, "out32.tga"}, {8, "out8.tga"}, {8, "out8.gif"}, {24, "OUT24.GIF"}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        zu_tbitmap *b = zu_bitmap_create("saved", 19, 11, 32);
        // Alpha runs from 40 to 238 in the 32-bit case, so a lost or constant alpha channel shows
        // up. The other depths are drawn opaque.
        for (int y = 0; y < 11; y++)
            for (int x = 0; x < 19; x++)
                zu_bitmap_drawpixel(b, x, y, c.bitpixel == 32 ? 40 + x * 11 : 255, (x * 13) & 255, (y * 23) & 255,
                                    ((x + y) * 7) & 255, zu_bitmap_drawflat, 255, 255, 255, 255);
        if (c.bitpixel != 32) zu_bitmap_convert(b, c.bitpixel);
        zu_winbox_pushanswer(c.file);
        zu_kesta_saveas(b);
        EXPECT_STREQ(ptr_tkesta.filename, c.file);
        // What the file holds: a gif keeps the picture at 8 bits.
        zu_tbitmap *saved = zu_bitmap_copy(b);
        if (std::string(c.file).find(".gif") != std::string::npos ||
            std::string(c.file).find(".GIF") != std::string::npos)
            zu_bitmap_convert(saved, 8);
        std::vector<uint8_t> back = magickrgba(c.file);
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(back, rgba(saved));
        zu_bitmap_free(saved);
        zu_bitmap_free(b);
    }
}

} // namespace
