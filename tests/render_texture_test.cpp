// Software textures and screen capture: the texture records of a material
// set (path, kinds, wireframe, shrinking, unload), the copy of the screen
// bottom row first with nearest sampling and the guards before its
// divisions, and the screen copied into a dynamic material.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_render.h"
#include "zu_screen.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

class RenderTextureTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        zu_eng3d_install(0, 90);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 320; x++)
                screen()[y * 320 + x] = pattern(x, y);
    }
    void TearDown() override
    {
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    uint16_t *screen() { return static_cast<uint16_t *>(zu_screen_getbuffer()); }
    static uint16_t pattern(int x, int y) { return (uint16_t)(x * 131 + y * 7 + 1); }
};

TEST_F(RenderTextureTest, CaptureIsBottomRowFirstWithNearestSampling)
{
    // Same size elsewhere: mirrored top to bottom.
    std::vector<uint16_t> full(320 * 480);
    zu_render_screencapture(full.data(), 320, 480);
    int bad = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 320; x++)
            bad += full[y * 320 + x] != pattern(x, 479 - y);
    EXPECT_EQ(bad, 0);

    // Half size: every second column of every second row from the bottom.
    std::vector<uint16_t> half(160 * 240);
    zu_render_screencapture(half.data(), 160, 240);
    EXPECT_EQ(half[0], pattern(0, 479));
    EXPECT_EQ(half[1], pattern(2, 479));
    EXPECT_EQ(half[160 + 3], pattern(6, 477));
    EXPECT_EQ(half[239 * 160 + 159], pattern(318, 1));

    // 1 x 1: column 0 of the bottom row.
    uint16_t one = 0;
    zu_render_screencapture(&one, 1, 1);
    EXPECT_EQ(one, pattern(0, 479));
}

TEST_F(RenderTextureTest, CaptureRefusesEmptySizesAndItsOwnScreen)
{
    // The sizes are checked before they divide anything.
    uint16_t keep[4] = {1, 2, 3, 4};
    zu_render_screencapture(keep, 0, 2);
    zu_render_screencapture(keep, 2, 0);
    zu_render_screencapture(keep, -2, -2);
    zu_render_screencapture(nullptr, 2, 2);
    EXPECT_EQ(keep[0], 1);
    EXPECT_EQ(keep[3], 4);
    // Into the screen itself at full size: nothing changes.
    zu_render_screencapture(screen(), 320, 480);
    EXPECT_EQ(screen()[0], pattern(0, 0));
    EXPECT_EQ(screen()[479 * 320], pattern(0, 479));
}

// A material array in engine memory: pictures of 64 x 64, 16-bit without
// alpha (solid colour) or 32-bit fully transparent (with alpha).
struct tmaterials {
    zu_tmaterial3d *cells;
    int count;
    tmaterials(std::initializer_list<const char *> kinds)
    {
        count = (int)kinds.size();
        cells = static_cast<zu_tmaterial3d *>(zu_mem_clearalloc(count * (int)sizeof(zu_tmaterial3d)));
        int i = 0;
        for (const char *k : kinds) {
            bool alpha = k[0] == 'a';
            zu_tbitmap *b = zu_bitmap_create(alpha ? "alpha" : "solid", 64, 64, alpha ? 32 : 16);
            if (!alpha)
                for (int p = 0; p < 64 * 64; p++)
                    ((uint16_t *)b->picture)[p] = 0xF800;
            zu_material3d_setbitmap(&cells[i], b);
            // Letters after the first: c compression off, d dynamic.
            zu_material3d_setcompression(&cells[i], std::strchr(k + 1, 'c') == nullptr);
            zu_material3d_setdynamic(&cells[i], std::strchr(k + 1, 'd') != nullptr);
            i++;
        }
    }
    ~tmaterials()
    {
        for (int i = 0; i < count; i++)
            zu_bitmap_free(zu_material3d_getbitmap(&cells[i]));
        zu_mem_dealloc(cells);
    }
    const trendertexture *texture(int i) { return zu_render_gettexture(&cells[i]); }
};

TEST_F(RenderTextureTest, LoadChoosesOnePathFromTheFirstMaterial)
{
    struct tcase {
        int flags;
        std::initializer_list<const char *> set;
        int kind[3], size;
    } cases[] = {
        // Compressed, not dynamic, high quality off: compact for all, the
        // later dynamic one and the one with alpha included.
        {0, {"s", "sd", "a"}, {0, 0, 0}, 256},
        // First dynamic, or compression off, or high quality: full, the
        // picture with alpha in the 12-bit kind.
        {0, {"sd", "s", "a"}, {3, 3, 4}, 512},
        {0, {"sc", "s", "a"}, {3, 3, 4}, 512},
        {ZU_ENG3D_HIGHQUALITY, {"s", "s", "a"}, {3, 3, 4}, 512},
    };
    for (const tcase &c : cases) {
        tmaterials m(c.set);
        ptr_teng3d.flags = (ptr_teng3d.flags & ~ZU_ENG3D_HIGHQUALITY) | c.flags;
        zu_render_loadmaterial(m.count, m.cells);
        for (int i = 0; i < 3; i++) {
            const trendertexture *t = m.texture(i);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->kind, c.kind[i]) << *c.set.begin() << " " << i;
            ASSERT_NE(t->picture, nullptr);
            EXPECT_EQ(t->picture->sizex, c.size);
            EXPECT_EQ(t->picture->sizey, c.size);
        }
        zu_render_unloadmaterial(m.count, m.cells);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(m.texture(i), nullptr);
    }
    ptr_teng3d.flags &= ~ZU_ENG3D_HIGHQUALITY;
}

TEST_F(RenderTextureTest, LoadedMaterialTexturesFaces)
{
    tmaterials m({"sc"});
    zu_render_loadmaterial(m.count, m.cells);
    zu_render_start();
    // A map face of colour 256 shows the texel (red) as it is.
    zu_render_polygonshader(&m.cells[0], 255, ZU_RENDER_MAP, 1);
    zu_render_polygonbegin(3);
    const float w = 0.5f, c = 256.0f * 65536.0f * w;
    zu_render_polygonvertex(0, 0, w, c, c, c, 0, 0);
    zu_render_polygonvertex(40, 0, w, c, c, c, 10 * 65536.0f * w, 0);
    zu_render_polygonvertex(0, 40, w, c, c, c, 0, 10 * 65536.0f * w);
    zu_render_polygonend();
    EXPECT_EQ(screen()[5 * 320 + 5], 0xF800);
    zu_render_unloadmaterial(m.count, m.cells);
}

TEST_F(RenderTextureTest, WireframeAndEmptySetsMakeNoTextures)
{
    // An empty set records the flags and reads no first material.
    ptr_teng3d.flags |= ZU_ENG3D_HIGHQUALITY;
    zu_render_loadmaterial(0, nullptr);
    EXPECT_EQ(zu_render_eng3dflag, ptr_teng3d.flags);
    ptr_teng3d.flags &= ~ZU_ENG3D_HIGHQUALITY;

    tmaterials m({"s", "a"});
    ptr_teng3d.flags |= ZU_ENG3D_WIREFRAME;
    zu_render_loadmaterial(m.count, m.cells);
    EXPECT_EQ(m.texture(0), nullptr);
    EXPECT_EQ(m.texture(1), nullptr);
    // The rasteriser stays in wireframe after the pipeline leaves it: a map
    // face is a white outline, needing no texture.
    ptr_teng3d.flags &= ~ZU_ENG3D_WIREFRAME;
    zu_render_start();
    zu_render_polygonshader(&m.cells[0], 255, ZU_RENDER_MAP, 1);
    zu_render_polygonbegin(3);
    zu_render_polygonvertex(10, 10, 1, 0, 0, 0, 0, 0);
    zu_render_polygonvertex(30, 10, 1, 0, 0, 0, 0, 0);
    zu_render_polygonvertex(30, 30, 1, 0, 0, 0, 0, 0);
    zu_render_polygonend();
    EXPECT_EQ(screen()[10 * 320 + 20], 0xFFFF);
    // Its unload frees nothing, even with wireframe off by now.
    zu_render_unloadmaterial(m.count, m.cells);
    zu_render_loadmaterial(0, nullptr);
}

TEST_F(RenderTextureTest, ShrinkCropsTheSourcePictures)
{
    tmaterials m({"sc"});
    ptr_teng3d.flags |= ZU_ENG3D_SHRINKTEXTURE;
    zu_render_loadmaterial(m.count, m.cells);
    ptr_teng3d.flags &= ~ZU_ENG3D_SHRINKTEXTURE;
    EXPECT_EQ(zu_material3d_getbitmap(&m.cells[0])->sizex, 1);
    EXPECT_EQ(m.texture(0)->picture->sizex, 512);
    zu_render_unloadmaterial(m.count, m.cells);
}

TEST_F(RenderTextureTest, ScreenToMaterialOnlyForDynamicFullColourTextures)
{
    tmaterials m({"sd", "ad"});
    ptr_teng3d.flags |= ZU_ENG3D_HIGHQUALITY;
    zu_render_loadmaterial(m.count, m.cells);
    const uint16_t *t0 = (const uint16_t *)m.texture(0)->picture->picture;
    const uint16_t *t1 = (const uint16_t *)m.texture(1)->picture->picture;
    uint16_t before1 = t1[0];
    zu_render_screentomaterial(&m.cells[0]);
    zu_render_screentomaterial(&m.cells[1]); // 12-bit: kept
    // 512 x 512 from 320 x 480: row 0 is the screen's bottom row.
    EXPECT_EQ(t0[0], pattern(0, 479));
    EXPECT_EQ(t0[511], pattern(511 * 40960 >> 16, 479));
    EXPECT_EQ(t1[0], before1);
    // High quality off: kept.
    ptr_teng3d.flags &= ~ZU_ENG3D_HIGHQUALITY;
    for (int y = 0; y < 480; y++)
        screen()[y * 320] = 0x1234;
    zu_render_screentomaterial(&m.cells[0]);
    EXPECT_EQ(t0[0], pattern(0, 479));
    zu_render_unloadmaterial(m.count, m.cells);
}

} // namespace
