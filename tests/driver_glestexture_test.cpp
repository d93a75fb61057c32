// The hardware back end's textures and capture on Mesa: material sets
// uploaded with their kinds, sizes and mip levels, the size limit, progress
// and the keyboard during the upload, unload, dynamic updates sampled with
// 16.16 steps, the screen copied into a dynamic texture, the frame read
// back into RGB565, and the guards that keep empty sizes from dividing.
// Textures are checked by drawing them texel for texel and reading the
// colour renderbuffer back.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "../platform/zu_platform.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int W = 320, H = 480;

uint16_t pack565(const uint8_t *p) { return (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

// A solid 16-bit picture, or a 32-bit one with alpha; neither black nor
// white anywhere.
zu_tbitmap *picture(const char *name, int side, bool alpha)
{
    zu_tbitmap *b = zu_bitmap_create(name, side, side, alpha ? 32 : 16);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            int i = y * side + x;
            if (!alpha) {
                ((uint16_t *)b->picture)[i] =
                    (uint16_t)(((x * 5) & 31) << 11 | ((y * 3) & 31) << 5 | ((x + y) & 15) | 16);
            } else {
                uint8_t *p = b->picture + 4 * i;
                p[0] = (uint8_t)(x * 4), p[1] = (uint8_t)(x * 16), p[2] = (uint8_t)(y * 16),
                p[3] = (uint8_t)(255 - y * 4);
            }
        }
    return b;
}

// A material array in engine memory. Kinds: 's' solid, 'a' with alpha;
// letters after it: d dynamic, c compression off, m no mip-maps.
struct tmaterials {
    zu_tmaterial3d *cells;
    int count;
    tmaterials(std::initializer_list<const char *> kinds, int side = 64)
    {
        count = (int)kinds.size();
        cells = static_cast<zu_tmaterial3d *>(zu_mem_clearalloc(count * (int)sizeof(zu_tmaterial3d)));
        int i = 0;
        for (const char *k : kinds) {
            std::string name = std::string(k) + std::to_string(i);
            zu_material3d_setbitmap(&cells[i], picture(name.c_str(), side, k[0] == 'a'));
            zu_material3d_setcompression(&cells[i], std::strchr(k + 1, 'c') == nullptr);
            zu_material3d_setdynamic(&cells[i], std::strchr(k + 1, 'd') != nullptr);
            zu_material3d_setmipmap(&cells[i], std::strchr(k + 1, 'm') == nullptr);
            zu_material3d_setfiltering(&cells[i], 0);
            i++;
        }
    }
    ~tmaterials()
    {
        for (int i = 0; i < count; i++)
            zu_bitmap_free(zu_material3d_getbitmap(&cells[i]));
        zu_mem_dealloc(cells);
    }
    tdrivertexture *texture(int i) { return static_cast<tdrivertexture *>(zu_material3d_gethandle3d(&cells[i])); }
};

std::vector<std::string> progress;
int keyboardduringupload = -1, uploadingduringupload = -1;
void onprogress(const char *text)
{
    progress.emplace_back(text);
    keyboardduringupload = zu_keyboard_isinstalled();
    uploadingduringupload = ptr_tdriver.render3duploading;
}

class GlesTextureTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        zu_test_startsurface(W, H);
        if (ptr_tdriver.view == nullptr) GTEST_SKIP() << "no GL ES 1.1 surface";
        zu_screen_setmode(0, 0, 0, 0, "");
        progress.clear();
    }
    void TearDown() override
    {
        zu_sys_setprogressbar(nullptr, 0, nullptr);
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        if (field != nullptr) {
            zu_sys_setfield(nullptr);
            zu_field_free(field);
        }
        zu_driver_stopscreen();
        zu_platform_setscreenbounds(320, 480);
        ZuDriverTest::TearDown();
    }
    void install(int flags) { zu_eng3d_install(ZU_ENG3D_HARDWARE | flags, 90); }
    void setlimit(const char *value)
    {
        if (field == nullptr) {
            field = zu_field_new();
            zu_field_insertkey(field, "render_texturelimit", value, "");
            zu_sys_setfield(field);
        }
        zu_field_setnamedkeyvalue(field, "render_texturelimit", value);
    }
    // The colour renderbuffer as RGB565, top row first.
    std::vector<uint16_t> readback()
    {
        std::vector<uint8_t> rgba(W * H * 4);
        int w = 0, h = 0;
        EXPECT_EQ(zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &w, &h), 0);
        std::vector<uint16_t> out(W * H);
        for (int i = 0; i < W * H; i++)
            out[i] = pack565(&rgba[(size_t)i * 4]);
        return out;
    }
    // The texture drawn texel for texel at the top-left corner.
    std::vector<uint16_t> texels(const tdrivertexture *t, int size, int mipmapped = 0)
    {
        EXPECT_EQ(zu_platform_testdrawtexture(t->name, 0, 0, size, mipmapped), 0);
        std::vector<uint16_t> all = readback(), out((size_t)size * size);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                out[(size_t)y * size + x] = all[(size_t)y * W + x];
        return out;
    }
    // The software screen shown on the drawing surface.
    void showscreen(uint16_t (*colour)(int x, int y))
    {
        uint16_t *screen = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                screen[y * W + x] = colour(x, y);
        zu_driver_screenflush2d();
    }
    zu_tfield *field = nullptr;
};

TEST_F(GlesTextureTest, UploadGivesKindsSizesAndTheSameTexels)
{
    install(0);
    tmaterials set({"s", "ad", "a", "ac"});
    zu_material3d_render3dloadmaterial(set.count, set.cells);
    ASSERT_NE(ptr_tdriver.render3dtexture, nullptr);
    EXPECT_EQ(ptr_tdriver.render3dnbmaterial, 4);
    EXPECT_EQ(ptr_tdriver.render3dmaterial, set.cells);
    EXPECT_EQ(ptr_tdriver.render3dcurrentmode, -1);
    // Without alpha 3; with alpha 8 when compressed or dynamic, else 9.
    const int kinds[4] = {3, 8, 8, 9};
    for (int i = 0; i < 4; i++) {
        const tdrivertexture *t = set.texture(i);
        ASSERT_EQ(t, &ptr_tdriver.render3dtexture[i]) << i;
        EXPECT_EQ(t->kind, kinds[i]) << i;
        EXPECT_EQ(t->size, 64) << i;
        EXPECT_NE(t->name, 0u) << i;
    }
    // Level 0 of the RGB565 texture is the picture itself.
    const uint16_t *source = (const uint16_t *)zu_material3d_getbitmap(&set.cells[0])->picture;
    std::vector<uint16_t> got = texels(set.texture(0), 64);
    int bad = 0;
    for (int i = 0; i < 64 * 64; i++)
        bad += got[i] != source[i];
    EXPECT_EQ(bad, 0);
    // The RGBA 4444 one keeps red, green and blue to 4 bits.
    const uint8_t *argb = zu_material3d_getbitmap(&set.cells[1])->picture;
    got = texels(set.texture(1), 64);
    bad = 0;
    for (int i = 0; i < 64 * 64; i++) {
        int r = (argb[4 * i + 1] >> 4) * 17, g = (argb[4 * i + 2] >> 4) * 17, b = (argb[4 * i + 3] >> 4) * 17;
        int gr = (got[i] >> 8) & 0xF8, gg = (got[i] >> 3) & 0xFC, gb = (got[i] << 3) & 0xF8;
        bad += std::abs(r - gr) > 8 || std::abs(g - gg) > 4 || std::abs(b - gb) > 8;
    }
    EXPECT_EQ(bad, 0);

    zu_material3d_render3dunloadmaterial(set.count, set.cells);
    EXPECT_EQ(ptr_tdriver.render3dtexture, nullptr);
    EXPECT_EQ(ptr_tdriver.render3dnbmaterial, 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(set.texture(i), nullptr) << i;
}

TEST_F(GlesTextureTest, SizeLimitComesFromTheDeviceAnd2048AndTheOption)
{
    struct tcase {
        const char *option; // null: no options store
        int side, flags;
        int size;      // -1: no records at all
        bool textures; // names made
    } cases[] = {
        {nullptr, 64, 0, 64, true},
        {"2048", 64, 0, 64, true},
        {"32", 64, 0, 32, true},
        {"64", 128, 0, 64, true},
        // A limit of 1 or less makes records but no texture.
        {"1", 64, 0, 0, false},
        {"0", 64, 0, 0, false},
        // Wireframe makes nothing.
        {nullptr, 64, ZU_ENG3D_WIREFRAME, -1, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.option ? c.option : "none") << " side " << c.side);
        if (c.option) setlimit(c.option);
        install(c.flags);
        tmaterials set({"s", "ad"}, c.side);
        zu_material3d_render3dloadmaterial(set.count, set.cells);
        if (c.size < 0) {
            EXPECT_EQ(ptr_tdriver.render3dtexture, nullptr);
        } else {
            ASSERT_NE(ptr_tdriver.render3dtexture, nullptr);
            for (int i = 0; i < 2; i++) {
                const tdrivertexture &t = ptr_tdriver.render3dtexture[i];
                EXPECT_EQ(t.size, c.size);
                EXPECT_EQ(t.name != 0, c.textures);
                EXPECT_EQ(set.texture(i), c.textures ? &t : nullptr);
            }
        }
        if (c.textures) {
            // The texture at the limit holds the whole picture, sampled.
            const uint16_t *source = (const uint16_t *)zu_material3d_getbitmap(&set.cells[0])->picture;
            std::vector<uint16_t> got = texels(set.texture(0), c.size);
            int step = c.side / c.size;
            EXPECT_EQ(got[0], source[0]);
            EXPECT_EQ(got[(size_t)(c.size - 1) * c.size + c.size - 1],
                      source[(size_t)(c.side - step) * c.side + c.side - step]);
        }
        zu_material3d_render3dunloadmaterial(set.count, set.cells);
        EXPECT_EQ(ptr_tdriver.render3dtexture, nullptr);
        zu_eng3d_uninstall();
    }
}

TEST_F(GlesTextureTest, MipLevelsOnlyWhenAskedAndFlag0x20Clear)
{
    struct tcase {
        int flags;
        const char *kind;
        bool complete; // every level down to 1 x 1 uploaded
    } cases[] = {
        {0, "s", true},
        {0, "a", true},
        {0, "ac", true},
        {ZU_ENG3D_NOMIPMAP, "s", false},
        {ZU_ENG3D_NOMIPMAP, "a", false},
        // A material without mip-maps, and a dynamic one (never mip-mapped).
        {0, "sm", false},
        {0, "sd", false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " " << c.kind);
        install(c.flags);
        tmaterials set({c.kind});
        zu_material3d_render3dloadmaterial(set.count, set.cells);
        // Drawn at a quarter of its size through the nearest mip level: a
        // texture of level 0 alone is incomplete and samples no texel, so
        // the square keeps the fragment colour (white) or goes black.
        std::vector<uint16_t> got = texels(set.texture(0), 16, 1);
        const uint16_t *source = (const uint16_t *)zu_material3d_getbitmap(&set.cells[0])->picture;
        int textured = 0;
        for (int i = 0; i < 16 * 16; i++)
            textured += got[i] != 0xFFFF && got[i] != 0;
        if (c.complete)
            EXPECT_GT(textured, 200);
        else
            EXPECT_EQ(textured, 0);
        if (c.complete && c.kind[0] == 's') {
            EXPECT_EQ(got[0], source[0]);
        }
        zu_material3d_render3dunloadmaterial(set.count, set.cells);
        zu_eng3d_uninstall();
    }
}

TEST_F(GlesTextureTest, UploadReportsProgressWithTheKeyboardInstalled)
{
    install(0);
    zu_sys_setprogressbar(nullptr, 0, onprogress);
    struct tcase {
        int count, reports;
        bool keyboard; // installed before
    } cases[] = {{3, 3, false}, {25, 10, false}, {1, 1, true}};
    for (const tcase &c : cases) {
        progress.clear();
        keyboardduringupload = uploadingduringupload = -1;
        if (c.keyboard) zu_keyboard_install();
        tmaterials set({"s"});
        zu_tmaterial3d *cells = static_cast<zu_tmaterial3d *>(zu_mem_clearalloc(c.count * (int)sizeof(zu_tmaterial3d)));
        for (int i = 0; i < c.count; i++)
            zu_material3d_setbitmap(&cells[i], zu_material3d_getbitmap(&set.cells[0]));
        zu_material3d_render3dloadmaterial(c.count, cells);
        EXPECT_EQ((int)progress.size(), c.reports) << c.count;
        if (!progress.empty()) {
            EXPECT_EQ(progress[0], "Uploading textures...");
        }
        EXPECT_EQ(keyboardduringupload, 1);
        EXPECT_EQ(uploadingduringupload, 1);
        EXPECT_EQ(ptr_tdriver.render3duploading, 0);
        // Installed for the upload only, unless it was installed before.
        EXPECT_EQ(zu_keyboard_isinstalled(), c.keyboard ? 1 : 0);
        if (c.keyboard) zu_keyboard_uninstall();
        zu_material3d_render3dunloadmaterial(c.count, cells);
        for (int i = 0; i < c.count; i++)
            zu_material3d_setbitmap(&cells[i], nullptr);
        zu_mem_dealloc(cells);
    }
}

// Every pixel of a 300 x 200 picture differs: value y * 300 + x.
std::vector<uint16_t> numbered(int width, int height)
{
    std::vector<uint16_t> p((size_t)width * height);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = (uint16_t)i;
    return p;
}

TEST_F(GlesTextureTest, DynamicUpdateSamplesNearestWith1616Steps)
{
    install(0);
    tmaterials set({"sd", "s"});
    zu_material3d_render3dloadmaterial(set.count, set.cells);
    ASSERT_EQ(zu_driver_render3dgettexturesize(&set.cells[0]), 64);
    // Not dynamic: no size, no update.
    EXPECT_EQ(zu_driver_render3dgettexturesize(&set.cells[1]), 0);

    std::vector<uint16_t> picture = numbered(300, 200);
    zu_eng3d_updatematerial(&set.cells[0], picture.data(), 300, 200);
    EXPECT_EQ(ptr_tdriver.render3dcurrentmaterial, &set.cells[0]);
    std::vector<uint16_t> got = texels(set.texture(0), 64);
    const int stepx = 300 * 65536 / 64, stepy = 200 * 65536 / 64;
    int bad = 0;
    for (int i = 0; i < 64; i++)
        for (int j = 0; j < 64; j++)
            bad += got[i * 64 + j] != picture[(size_t)((i * stepy) >> 16) * 300 + ((j * stepx) >> 16)];
    EXPECT_EQ(bad, 0);
    // The last column and row come from columns 295 and rows 196, not the
    // edge a rounded step would reach.
    EXPECT_EQ(got[63 * 64 + 63], picture[196 * 300 + 295]);

    // The static texture is left as uploaded.
    const uint16_t *source = (const uint16_t *)zu_material3d_getbitmap(&set.cells[1])->picture;
    std::vector<uint16_t> before = texels(set.texture(1), 64);
    zu_eng3d_updatematerial(&set.cells[1], picture.data(), 300, 200);
    EXPECT_EQ(texels(set.texture(1), 64), before);
    EXPECT_EQ(before[5], source[5]);
}

TEST_F(GlesTextureTest, UpdateOfAnRgba4444TextureKeepsTheCallersPixels)
{
    install(0);
    tmaterials set({"ad"});
    zu_material3d_render3dloadmaterial(set.count, set.cells);
    ASSERT_EQ(set.texture(0)->kind, 8);
    // RGBA 4444 values as the caller gives them: red 15 - x, green x, blue
    // y, alpha 3 (drawn replacing, so alpha plays no part).
    std::vector<uint16_t> picture(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            picture[y * 64 + x] = (uint16_t)((15 - (x & 15)) << 12 | (x & 15) << 8 | (y & 15) << 4 | 3);
    zu_eng3d_updatematerial(&set.cells[0], picture.data(), 64, 64);
    std::vector<uint16_t> got = texels(set.texture(0), 64);
    int bad = 0;
    for (int i = 0; i < 64 * 64; i++) {
        int r = (picture[i] >> 12) * 17, g = ((picture[i] >> 8) & 15) * 17, b = ((picture[i] >> 4) & 15) * 17;
        int gr = (got[i] >> 8) & 0xF8, gg = (got[i] >> 3) & 0xFC, gb = (got[i] << 3) & 0xF8;
        bad += std::abs(r - gr) > 8 || std::abs(g - gg) > 4 || std::abs(b - gb) > 8;
    }
    EXPECT_EQ(bad, 0);
}

// Four bands of pure colours down the screen.
uint16_t bands(int, int y)
{
    static const uint16_t colour[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    return colour[y * 4 / H];
}

uint16_t gradient(int x, int y) { return (uint16_t)((x * 7 + y * 131) ^ (y << 3)); }

TEST_F(GlesTextureTest, ScreenToMaterialCopiesTheFrameInTheTexturesOwnFormat)
{
    install(0);
    // An RGB565 texture and an RGBA 4444 one, both dynamic.
    tmaterials set({"sd", "ad"});
    zu_material3d_render3dloadmaterial(set.count, set.cells);
    for (int m = 0; m < 2; m++) {
        SCOPED_TRACE(m);
        showscreen(bands);
        zu_eng3d_screentomaterial(&set.cells[m]);
        std::vector<uint16_t> got = texels(set.texture(m), 64);
        // Row i of the texture is the screen's top row i x 480 / 64 down:
        // the same colours in the same order, opaque.
        int bad = 0;
        for (int i = 0; i < 64; i++)
            for (int j = 0; j < 64; j++)
                bad += got[i * 64 + j] != bands(0, (i * (480 * 65536 / 64)) >> 16);
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(GlesTextureTest, CaptureAtScreenSizeIsTheVerticalFlipOfTheReadBack)
{
    install(0);
    showscreen(gradient);
    // The read-back runs bottom-up; the capture puts the top row first, as
    // the platform's reader does.
    std::vector<uint16_t> shown = readback();
    std::vector<uint16_t> full(W * H);
    zu_eng3d_screencapture(full.data(), W, H);
    EXPECT_EQ(full, shown);
    int bad = 0;
    for (int i = 0; i < W * H; i++)
        bad += full[i] != gradient(i % W, i / W);
    EXPECT_EQ(bad, 0);

    // Smaller: nearest with 16.16 steps, here every second row and column.
    std::vector<uint16_t> half(160 * 240);
    zu_driver_render3dscreencapture(half.data(), 160, 240);
    EXPECT_EQ(half[0], shown[0]);
    EXPECT_EQ(half[3 * 160 + 5], shown[6 * W + 10]);
    EXPECT_EQ(half[239 * 160 + 159], shown[478 * W + 318]);
    // Larger than the screen: texels repeat.
    std::vector<uint16_t> wide(640 * 4);
    zu_driver_render3dscreencapture(wide.data(), 640, 4);
    EXPECT_EQ(wide[1], shown[0]);
    EXPECT_EQ(wide[640 + 3], shown[120 * W + 1]);
}

TEST_F(GlesTextureTest, EmptySizesAndMissingTexturesChangeNothing)
{
    std::vector<uint16_t> picture = numbered(300, 200);
    // Capture: no width, no height, no buffer.
    install(0);
    showscreen(gradient);
    std::vector<uint16_t> buffer(64, 0x1234);
    const std::pair<int, int> sizes[] = {{0, 4}, {4, 0}, {-3, 4}, {4, -1}};
    for (auto [w, h] : sizes) {
        zu_driver_render3dscreencapture(buffer.data(), w, h);
        zu_eng3d_screencapture(buffer.data(), w, h);
    }
    zu_driver_render3dscreencapture(nullptr, 4, 4);
    EXPECT_EQ(buffer, std::vector<uint16_t>(64, 0x1234));

    // A dynamic material never uploaded (no handle).
    tmaterials lone({"sd"});
    EXPECT_EQ(zu_driver_render3dgettexturesize(&lone.cells[0]), 0);
    zu_eng3d_updatematerial(&lone.cells[0], picture.data(), 300, 200);
    zu_eng3d_screentomaterial(&lone.cells[0]);
    zu_driver_render3dupdatematerial(nullptr, picture.data(), 300, 200);
    zu_driver_render3dscreentomaterial(nullptr);
    EXPECT_EQ(zu_material3d_gethandle3d(&lone.cells[0]), nullptr);

    // Uploaded: an empty or missing picture leaves the texture as it was.
    tmaterials set({"sd"});
    zu_material3d_render3dloadmaterial(set.count, set.cells);
    std::vector<uint16_t> before = texels(set.texture(0), 64);
    const std::pair<int, int> pictures[] = {{0, 200}, {300, 0}, {-300, 200}, {300, -2}};
    for (auto [w, h] : pictures)
        zu_eng3d_updatematerial(&set.cells[0], picture.data(), w, h);
    zu_eng3d_updatematerial(&set.cells[0], nullptr, 300, 200);
    EXPECT_EQ(texels(set.texture(0), 64), before);
    zu_material3d_render3dunloadmaterial(set.count, set.cells);

    // A dynamic material without a picture gets a record of size 0.
    zu_tmaterial3d *bare = static_cast<zu_tmaterial3d *>(zu_mem_clearalloc((int)sizeof(zu_tmaterial3d)));
    zu_material3d_setdynamic(bare, 1);
    zu_material3d_render3dloadmaterial(1, bare);
    const tdrivertexture *t = static_cast<tdrivertexture *>(zu_material3d_gethandle3d(bare));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, 0);
    EXPECT_EQ(zu_driver_render3dgettexturesize(bare), 0);
    zu_eng3d_updatematerial(bare, picture.data(), 300, 200);
    zu_eng3d_screentomaterial(bare);
    zu_material3d_render3dunloadmaterial(1, bare);
    zu_mem_dealloc(bare);
    zu_eng3d_uninstall();

    // Texture size 0: a limit of 1, and wireframe.
    struct tcase {
        const char *limit;
        int flags;
    } cases[] = {{"1", 0}, {"0", 0}, {nullptr, ZU_ENG3D_WIREFRAME}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.flags);
        if (c.limit) setlimit(c.limit);
        install(c.flags);
        tmaterials empty({"sd", "ad"});
        zu_material3d_render3dloadmaterial(empty.count, empty.cells);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(zu_driver_render3dgettexturesize(&empty.cells[i]), 0);
            zu_eng3d_updatematerial(&empty.cells[i], picture.data(), 300, 200);
            zu_eng3d_screentomaterial(&empty.cells[i]);
            EXPECT_EQ(zu_material3d_gethandle3d(&empty.cells[i]), nullptr);
        }
        zu_material3d_render3dunloadmaterial(empty.count, empty.cells);
        zu_eng3d_uninstall();
        if (c.limit) setlimit("2048");
    }
}

TEST_F(GlesTextureTest, ScriptsReachTheOperationsThroughTheDriver)
{
    install(0);
    tmaterials set({"sd"});
    zu_material3d_render3dloadmaterial(set.count, set.cells);
    // A class kept alive keeps the result registers between the calls.
    zu_twex *keep = zu_wex_new("keep");
    zu_testrun("t", "zu_driver_render3dgettexturesize", {zu_testpointer(&set.cells[0])}, zu_driver_ginstall);
    EXPECT_EQ((int32_t)zu_testregistervalue(0), 64);
    zu_testrun("t", "zu_driver_render3dunloadmaterial", {zu_testint(1), zu_testpointer(set.cells)}, zu_driver_ginstall);
    EXPECT_EQ(ptr_tdriver.render3dtexture, nullptr);
    EXPECT_EQ(set.texture(0), nullptr);
    zu_wex_free(keep);
}

} // namespace
