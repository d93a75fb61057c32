// The base editor's texture editor over the world materials of a base: the
// statistic lines, the thumbnails' caption lines and colour counts (checked
// against ImageMagick), Export all and Import all in the four formats (the
// files checked with ImageMagick and read back as the same pictures), the
// window of eight boxes with its menu, and one texture edited in the
// picture editor.
#include "zu_testbaseedscene.h"

#include "zu_base.h"
#include "zu_kesta.h"
#include "zu_wex.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

class BaseedTextureTest : public ZuBaseedLevelTest {
  protected:
    // A picture of w x h at the depth, in 'colours' (at most 64) vertical
    // bands of distinct colours, exact in RGB565 (alpha 128 in the left
    // half when asked).
    static zu_tbitmap *picture(const char *name, int w, int h, int bits, int colours, bool alpha = false)
    {
        zu_tbitmap *b = zu_bitmap_create(name, w, h, 32);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int band = x * colours / w;
                int a = alpha && x < w / 2 ? 128 : 255;
                zu_bitmap_storepixel(b, (size_t)y * w + x, a, (band * 53 + 40) & 0xF8, (band * 4) & 0xFC,
                                     (band * 29) & 0xF8);
            }
        if (bits != 32) zu_bitmap_convert(b, bits);
        return b;
    }
    // A base whose world has one material per picture, each on a box: the
    // first box is the sector, the others stand in it.
    zu_tbase *worldbase(std::vector<zu_tbitmap *> pictures)
    {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, "gallery");
        // Each material goes in just before its box: making a box drops the
        // materials no face uses yet.
        for (size_t i = 0; i < pictures.size(); i++) {
            int material = zu_scn3d_insertmaterial3d(scene, pictures[i], 0);
            std::string name = i == 0 ? "sector_gallery" : "box" + std::to_string(i);
            float size = i == 0 ? 2000.0f : 50.0f;
            zu_scn3d_createbox(scene, name.c_str(), 100.0f * (float)i, 0, 0, size, size, size, material, 2, 255, 100,
                               100, 100);
            if (i > 0) zu_scn3d_linkobj3d(scene, (int)i, 0);
        }
        zu_tworld3d *world = quietly([scene] { return zu_world3d_build("gallery", scene); });
        base = zu_base_new();
        zu_base_insertworld3d(base, world);
        return base;
    }
    static zu_tworld3d *worldof(zu_tbase *b) { return zu_base_getworld3d(b); }
    static zu_tbitmap *texture(zu_tbase *b, int i)
    {
        return zu_material3d_getbitmap(zu_world3d_getindexedmaterial3d(worldof(b), i));
    }
    // The world keeps its materials sorted by picture name: the index of
    // the one named so, -1 when none is.
    static int indexof(zu_tbase *b, const char *name)
    {
        for (int i = 0; i < zu_world3d_getnbmaterial3d(worldof(b)); i++)
            if (std::string(zu_bitmap_getname(texture(b, i))) == name) return i;
        return -1;
    }
    // The pixels as RGB565 of a 16-bit copy.
    static std::vector<uint16_t> pixels16(zu_tbitmap *b)
    {
        zu_tbitmap *c = zu_bitmap_copy(b);
        zu_bitmap_crunch(c, 0);
        zu_bitmap_convert(c, 16);
        const uint16_t *p = static_cast<const uint16_t *>(zu_bitmap_getpicture(c));
        std::vector<uint16_t> v(p, p + (size_t)zu_bitmap_getsizex(c) * zu_bitmap_getsizey(c));
        zu_bitmap_free(c);
        return v;
    }
    static std::string run(const std::string &command)
    {
        FILE *p = popen((command + " 2>&1").c_str(), "r");
        std::string out;
        if (p == nullptr) return out;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        pclose(p);
        return out;
    }
    // The picture as a binary PPM, for ImageMagick's pixel compare.
    static void writeppm(zu_tbitmap *b, const std::string &path)
    {
        zu_tbitmap *c = zu_bitmap_copy(b);
        zu_bitmap_crunch(c, 0);
        std::ofstream f(path, std::ios::binary);
        int w = zu_bitmap_getsizex(c), h = zu_bitmap_getsizey(c);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (size_t i = 0; i < (size_t)w * h; i++) {
            int ch[4] = {};
            zu_bitmap_loadpixel(c, i, ch);
            f.put((char)ch[1]).put((char)ch[2]).put((char)ch[3]);
        }
        zu_bitmap_free(c);
    }
    static int redlines(int lines)
    {
        int n = 0;
        char text[ZU_WINBOX_CONSOLWIDTH + 1];
        for (int i = ZU_WINBOX_CONSOLNBLINE - lines; i < ZU_WINBOX_CONSOLNBLINE; i++) {
            int32_t colour = 0;
            zu_winbox_getconsolline(i, text, &colour);
            n += colour == 0xF800 && std::string(text).rfind("Warning, texture not found: ", 0) == 0;
        }
        return n;
    }
};

// ---- Statistic and thumbnails ------------------------------------------------

// Two 256 x 256 pictures: 4 bits 2 x (32768 + 1024), 8 bits 2 x (65536 +
// 64), 16 bits 262144, 32 bits 524288; s3tc a byte a pixel with alpha, half
// a byte without.
TEST_P(BaseedTextureTest, StatisticLinesForTwoPictures)
{
    const struct {
        bool alpha;
        const char *system, *s3tc;
    } cases[] = {{false, "Texture size in system memory: 265216", "Texture size s3tc in video memory: 65536"},
                 {true, "Texture size in system memory: 396288", "Texture size s3tc in video memory: 98304"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alpha);
        worldbase({picture("brick.vkp", 256, 256, 16, 4), picture("glass.vkp", 256, 256, c.alpha ? 32 : 16, 4, c.alpha)});
        ASSERT_EQ(zu_world3d_getnbmaterial3d(worldof(base)), 2);
        // The build packs the pictures; plain ones hold w x h x bytes.
        for (int i = 0; i < 2; i++)
            zu_bitmap_crunch(texture(base, i), 0);
        zu_baseed_printtexturestatistic(worldof(base));
        EXPECT_EQ(zu_test_consollines(7),
                  (std::vector<std::string>{"Number of textures: 2", c.system,
                                            "Texture size 4 bits in video memory: 67584",
                                            "Texture size 8 bits in video memory: 131200",
                                            "Texture size 16 bits in video memory: 262144", c.s3tc,
                                            "Texture size 32 bits in video memory: 524288"}));
        zu_base_free(base);
        base = nullptr;
    }
}

// The three caption lines, each cut to 17 characters, and the thumbnail's
// colours, which ImageMagick counts the same in the thumbnail's file.
TEST_P(BaseedTextureTest, ThumbnailCaptions)
{
    const struct {
        const char *name;
        int bits, crunch, colours;
        bool alpha;
        const char *line0, *line1;
    } cases[] = {
        {"stone.vkp", 16, 5, 6, false, "stone", "256*256*16*5*rgb"},
        {"textures/a_rather_long_name.vkp", 16, 0, 40, false, "a_rather_long_nam", "256*256*16*0*rgb"},
        {"leaf", 32, 0, 3, true, "leaf", "256*256*32*0*argb"},
        {"sky", 24, 0, 60, false, "sky", "256*256*24*0*rgb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tbitmap *b = picture(c.name, 256, 256, c.bits, c.colours, c.alpha);
        if (c.crunch != 0) zu_bitmap_crunch(b, c.crunch);
        tstr l0 = "", l1 = "", l2 = "";
        zu_tbitmap *thumb = zu_baseed_texturethumbnail(b, l0, l1, l2);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(zu_bitmap_getsizex(thumb), 128);
        EXPECT_EQ(zu_bitmap_getsizey(thumb), 128);
        EXPECT_EQ(zu_bitmap_getbitpixel(thumb), 16);
        EXPECT_STREQ(l0, c.line0);
        EXPECT_STREQ(l1, c.line1);
        std::string expected = std::to_string(c.colours) + "*" + std::to_string(zu_bitmap_getsize(b) + 1536);
        EXPECT_EQ(std::string(l2), expected.substr(0, 17));
        zu_bitmap_saveall(thumb, "thumb.tga");
        EXPECT_EQ(run("identify -format %k thumb.tga"), std::to_string(c.colours));
        zu_bitmap_free(thumb);
        zu_bitmap_free(b);
    }
    EXPECT_EQ(zu_baseed_texturethumbnail(nullptr, nullptr, nullptr, nullptr), nullptr);
}

// ---- Export all and Import all --------------------------------------------------

// Each format writes "<name without folder and extension><extension>" per
// world material; ImageMagick counts the same colours in the Targa and GIF
// files and finds no pixel apart from the picture; Import all reads every
// file back into the same record with the same pixels.
TEST_P(BaseedTextureTest, ExportAllAndImportBack)
{
    worldbase({picture("walls/brick.vkp", 64, 32, 16, 5), picture("wood.old.vkp", 32, 32, 16, 9),
               picture("sky", 48, 16, 16, 3)});
    zu_tworld3d *world = worldof(base);
    const int n = zu_world3d_getnbmaterial3d(world);
    ASSERT_EQ(n, 3);
    std::vector<std::vector<uint16_t>> original;
    std::vector<zu_tbitmap *> records;
    for (int i = 0; i < n; i++) {
        original.push_back(pixels16(texture(base, i)));
        records.push_back(texture(base, i));
    }
    std::vector<std::string> stems;
    for (int i = 0; i < n; i++) {
        std::string name = zu_bitmap_getname(texture(base, i));
        stems.push_back(name.substr(0, name.find('.')));
    }
    EXPECT_EQ(stems, (std::vector<std::string>{"brick", "sky", "wood"})) << "sorted by name, no folder";
    std::map<std::string, int> bands = {{"brick", 5}, {"wood", 9}, {"sky", 3}};
    for (int i = 0; i < n; i++) {
        zu_tbitmap *plain = zu_bitmap_copy(texture(base, i));
        zu_bitmap_crunch(plain, 0);
        zu_bitmap_convert(plain, 16);
        EXPECT_EQ(zu_bitmap_getnbcolor(plain), bands[stems[i]]) << stems[i];
        zu_bitmap_free(plain);
    }
    for (int format = 0; format < 4; format++) {
        std::string ext = zu_baseed_gettextureextension(format);
        SCOPED_TRACE(ext);
        EXPECT_EQ(zu_baseed_exportalltexture(base, ext.c_str()), 3);
        for (int i = 0; i < n; i++) {
            std::string file = std::string(stems[i]) + ext;
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            if (ext == ".tga" || ext == ".gif") {
                EXPECT_EQ(run("identify -format %k " + file), std::to_string(bands[stems[i]])) << file;
                writeppm(texture(base, i), "reference.ppm");
                EXPECT_EQ(run("compare -metric AE " + file + " reference.ppm null:"), "0") << file;
            }
        }
        // Blank the pictures, then read them back.
        for (int i = 0; i < n; i++) {
            zu_tbitmap *b = texture(base, i);
            zu_bitmap_crunch(b, 0);
            memset(zu_bitmap_getpicture(b), 0, (size_t)zu_bitmap_getsize(b));
        }
        EXPECT_EQ(quietly([&] { return zu_baseed_importalltexture(base, ext.c_str()); }), 3);
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(texture(base, i), records[i]) << "the record stays";
            EXPECT_EQ(pixels16(texture(base, i)), original[i]) << stems[i];
        }
    }
}

// Without the files, one red warning per world material and per base
// bitmap, and nothing changes; a found base bitmap replaces its picture.
TEST_P(BaseedTextureTest, ImportWarnsForMissingFiles)
{
    worldbase({picture("brick.vkp", 16, 16, 16, 2), picture("wood.vkp", 16, 16, 16, 2)});
    zu_base_insertbitmap(base, picture("logo.vkp", 8, 8, 16, 2));
    zu_base_insertbitmap(base, picture("title.vkp", 8, 8, 16, 2));
    std::vector<uint16_t> brick = pixels16(texture(base, 0));
    EXPECT_EQ(quietly([&] { return zu_baseed_importalltexture(base, ".tga"); }), 0);
    EXPECT_EQ(redlines(5), 4);
    EXPECT_EQ(pixels16(texture(base, 0)), brick);

    zu_tbitmap *logo = picture("logo", 8, 8, 16, 7);
    zu_bitmap_saveall(logo, "logo.tga");
    std::vector<uint16_t> expected = pixels16(logo);
    zu_bitmap_free(logo);
    EXPECT_EQ(quietly([&] { return zu_baseed_importalltexture(base, ".tga"); }), 1);
    EXPECT_EQ(redlines(5), 3);
    EXPECT_EQ(pixels16(zu_base_getindexedbitmap(base, 0)), expected);
}

// ---- The window ------------------------------------------------------------------

// Three materials fill the boxes Text0 to Text2 with their thumbnails and
// leave the other five empty; a press on Text5 does nothing; the File
// menu's Export all writes the files in the chosen format, Import all with
// a closed format list reads nothing, Exit leaves, Statistic prints.
TEST_P(BaseedTextureTest, WindowOfEightBoxes)
{
    worldbase({picture("red", 64, 64, 16, 1), picture("green", 64, 64, 16, 1), picture("blue", 64, 64, 16, 1)});
    std::vector<uint16_t> colour;
    for (int i = 0; i < 3; i++)
        colour.push_back(pixels16(texture(base, i))[0]);
    std::vector<uint16_t> seen(8, 0);
    auto inside = [](zu_twbwindow *w, const char *box, int dx, int dy) {
        return zu_testscreenpixel(zu_winbox_windowgetrealposxressource(w, box) + dx,
                                  zu_winbox_windowgetrealposyressource(w, box) + dy);
    };
    idle(3);
    step([&] {
        zu_twbwindow *w = zu_baseed_gettexturewindow();
        ASSERT_NE(w, nullptr);
        static const char *const names[8] = {"Text0", "Text1", "Text2", "Text3",
                                             "Text4", "Text5", "Text6", "Text7"};
        for (int i = 0; i < 8; i++)
            seen[i] = inside(w, names[i], 2 + 64, 2 + 64);
    });
    // Press Text5, then choose File > Statistic and close the console, then
    // File > Exit; the menu rows are found from the window when they go out.
    auto pressbox = [this](const char *box) {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([phase, box] {
                zu_twbwindow *w = zu_baseed_gettexturewindow();
                if (w == nullptr) return;
                zu_platform_testmouse(phase, zu_winbox_windowgetrealposxressource(w, box) + 20,
                                      zu_winbox_windowgetrealposyressource(w, box) + 20);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    };
    auto menuitem = [this](int row) {
        int fy = zu_winbox_getfontsizey(2);
        int bx = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
        auto at = [this, fy, bx, hy, row](int phase, bool title) {
            step([fy, bx, hy, row, phase, title] {
                zu_twbwindow *w = zu_baseed_gettexturewindow();
                if (w == nullptr) return;
                int sx = w->posx + bx + 5;
                int x = title ? sx + 4 : sx + 20;
                int y = title ? w->posy + hy + 2 : w->posy + hy + fy + 4 + 10 + row * fy + fy / 2;
                zu_platform_testmouse(phase, x, y);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
        };
        at(ZU_PLATFORM_TOUCHBEGAN, true);
        at(ZU_PLATFORM_TOUCHENDED, true);
        at(ZU_PLATFORM_TOUCHBEGAN, false);
        at(ZU_PLATFORM_TOUCHENDED, false);
    };
    pressbox("Text5");
    idle(3);
    // File > Export all as Targa into the folder the dialog leaves; File >
    // Import all with the format list closed reads nothing.
    step([] {
        zu_winbox_pushanswer("2");
        zu_winbox_pushanswer("");
    });
    menuitem(1);
    idle(3);
    step([] {
        zu_winbox_printconsol("-");
        zu_winbox_pushanswer("");
    });
    menuitem(0);
    idle(3);
    menuitem(4); // Exit
    EXPECT_EQ(zu_baseed_textureeditor(base), 0);
    EXPECT_FALSE(starved());
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    for (const char *file : {"red.tga", "green.tga", "blue.tga"})
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(zu_test_consollines(1)[0], "-") << "a closed format list imports nothing";
    EXPECT_EQ(zu_baseed_gettexturewindow(), nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(seen[i], colour[i]) << "Text" << i;
    for (int i = 3; i < 8; i++) {
        for (uint16_t c : colour)
            EXPECT_NE(seen[i], c) << "Text" << i << " is empty";
    }

    // File > Statistic prints its lines and opens the console, which is
    // then closed as nobody is left to answer (the editor with it).
    zu_winbox_printconsol("-");
    idle(3);
    menuitem(2);
    idle(3);
    step([] { zu_winbox_setnoanswer(1); });
    EXPECT_EQ(zu_baseed_textureeditor(base), 0);
    zu_winbox_setnoanswer(0);
    EXPECT_FALSE(starved());
    bool statistic = false;
    for (const std::string &l : zu_test_consollines(10))
        statistic = statistic || l == "Number of textures: 3";
    EXPECT_TRUE(statistic);

    EXPECT_EQ(zu_baseed_textureeditor(nullptr), 0);
}

// ---- One texture in the picture editor ---------------------------------------------

// The picture editor gets a copy; Cancel leaves the material's picture as
// it was, Ok takes the edited pixels under the material picture's own name
// even when the editor renamed it. -1 asks with the sorted names.
TEST_P(BaseedTextureTest, EditOneTexture)
{
    worldbase({picture("stone", 16, 16, 16, 2), picture("moss", 16, 16, 16, 2)});
    ASSERT_EQ(indexof(base, "moss"), 0);
    zu_tbitmap *moss = texture(base, 0);
    std::vector<uint16_t> before = pixels16(moss);
    for (const char *save : {"1", "0"}) {
        SCOPED_TRACE(save);
        idle(3);
        step([save] {
            zu_tbitmap *b = ptr_tkesta.bitmap;
            ASSERT_NE(b, nullptr);
            zu_bitmap_crunch(b, 0);
            memset(zu_bitmap_getpicture(b), 0xFF, (size_t)zu_bitmap_getsize(b));
            zu_bitmap_setname(b, "renamed");
            zu_winbox_pushanswer("0"); // quit the picture editor
            zu_winbox_pushanswer(save);
        });
        // The picture editor's close box, found when the press goes out.
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([phase] {
                zu_twbwindow *w = ptr_tkesta.window;
                if (w == nullptr) return;
                zu_platform_testmouse(phase, w->posx + w->sizex + 2 * w->headsizex - 3, w->posy + 3);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
        answer("0"); // "moss" sorts first
        zu_baseed_edittexture(base, -1);
        EXPECT_FALSE(starved());
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        EXPECT_EQ(texture(base, 0), moss) << "the record stays";
        EXPECT_STREQ(zu_bitmap_getname(moss), "moss");
        if (save[0] == '1') {
            EXPECT_EQ(pixels16(moss), before);
        } else {
            EXPECT_EQ(pixels16(moss)[0], 0xFFFF);
            EXPECT_NE(pixels16(moss), before);
        }
    }
    // Outside the list, or without a world: nothing.
    zu_baseed_edittexture(base, 2);
    zu_baseed_edittexture(nullptr, 0);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedTextureTest, ZU_BASEED_TEST_SIZE);

} // namespace
