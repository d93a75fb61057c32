// Material fonts and render points: fonts cut from a world material's
// texture, and what printing hands to the 3D pipeline, read back from a
// recording back end.
#include "zu_testfont.h"
#include "zu_testrecorder.h"

#include "zu_material3d.h"
#include "zu_render.h"
#include "zu_world3d.h"

#include <algorithm>

namespace {

// The back end receives texture coordinates in 20.12 fixed point.
constexpr float TEXEL = 4096.0f;

// Quads of one depth come in no set order: left to right.
void sortbyx(std::vector<tpolygonseen> &seen)
{
    std::sort(seen.begin(), seen.end(), [](const tpolygonseen &a, const tpolygonseen &b) {
        return a.vertices.empty() || (!b.vertices.empty() && a.vertices[0].x < b.vertices[0].x);
    });
}

class FontMaterialTest : public ZuRecorderTest {
  protected:
    zu_tworld3d *world = nullptr;
    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        zu_bitmap_install();
        zu_font_install();
        install();
        // "other" first, so that the font's material is entry 1.
        world = zu_world3d_new("world");
        zu_tmaterial3d *other = zu_material3d_new();
        zu_material3d_setbitmap(other, zu_bitmap_create("other", 16, 16, 32));
        zu_world3d_insertmaterial3d(world, other);
        // 32 x 32 texel cells, 8 per row: 'A' inked over columns 4-19,
        // 'B' over the whole cell, 'C' empty.
        zu_tmaterial3d *page = zu_material3d_new();
        zu_tbitmap *texture =
            zu_testglyphs(32, 32, 8, {{4, 19}, {0, 31}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}});
        zu_bitmap_changesize(texture, 256, 256);
        zu_bitmap_setname(texture, "fontpage");
        zu_material3d_setbitmap(page, texture);
        zu_world3d_insertmaterial3d(world, page);
        zu_material3d_render3dloadmaterial(zu_world3d_getnbmaterial3d(world),
                                           zu_world3d_getindexedmaterial3d(world, 0));
    }
    void TearDown() override
    {
        while (zu_font_getnbfont() > 0)
            zu_font_free(zu_font_getindexedfont(0));
        zu_font_uninstall();
        zu_material3d_render3dunloadmaterial(zu_world3d_getnbmaterial3d(world),
                                             zu_world3d_getindexedmaterial3d(world, 0));
        zu_world3d_free(world);
        ZuRecorderTest::TearDown();
    }
    zu_tfont *materialfont(int type)
    {
        return zu_font_new("m", nullptr, world, "FontPage", 'A', 3, 32, 32, 8.0f, 6.0f, 8, type);
    }
};

TEST_F(FontMaterialTest, AMaterialFontMeasuresItsTexture)
{
    EXPECT_EQ(zu_font_new("m", nullptr, world, "missing", 'A', 3, 32, 32, 8.0f, 6.0f, 8, 3), nullptr);
    EXPECT_EQ(zu_font_new("m", nullptr, nullptr, "fontpage", 'A', 3, 32, 32, 8.0f, 6.0f, 8, 3), nullptr);
    zu_tfont *f = materialfont(zu_font_type3dproportionnal);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zu_font_getmaterialindex(f), 1);
    EXPECT_EQ(zu_font_getscreensizex(f), 8.0f);
    EXPECT_EQ(zu_font_getscreensizey(f), 6.0f);
    EXPECT_EQ(zu_font_getspacesizex(f), 16);
    EXPECT_EQ(zu_font_getproportionnalstartx(f, 'A'), 4);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 'A'), 16);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 'B'), 32);
    EXPECT_EQ(zu_font_getproportionnalsizex(f, 'C'), 16);
    EXPECT_EQ(zu_font_pixeltoscreenx(f, 16.0f), 4.0f);
    // The world keeps its texture; the font keeps none of its own.
    EXPECT_EQ(zu_font_getbitmap(f), nullptr);
    zu_tfont *mono = materialfont(zu_font_type3dmonospaced);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(zu_font_getproportionnalsizex(mono, 'A'), 32);
    EXPECT_EQ(zu_font_getspacesizex(mono), 32);
}

// The clip window is 256 pixels wide and high, so render units are pixels.
// 'A' at (10, 20): a quad 16 texels = 4 units wide and 6 high whose bottom
// edge the italic offset moves right by 2; 'B' follows 4 units on.
TEST_F(FontMaterialTest, MaterialFontsQueueSlantedQuads)
{
    zu_eng3d_setclipping(0, 255, 0, 255, 1000);
    zu_tfont *f = materialfont(zu_font_type3dproportionnal);
    ASSERT_NE(f, nullptr);
    zu_font_setitalicoffset(2.0f);
    for (int twin = 0; twin < 2; twin++) {
        auto seen = frame([&] {
            if (twin == 0)
                zu_font_strprint(f, "AB", 10.0f, 20.0f, 200, 10, 20, 30);
            else
                zu_font_unicodeprint(f, zu_testunicode("AB").data(), 10.0f, 20.0f, 200, 10, 20, 30);
        });
        ASSERT_EQ(seen.size(), 2u) << twin;
        sortbyx(seen);
        struct quadseen {
            float x0, x1, u0, u1;
        } want[] = {{10.0f, 14.0f, 4.0f, 19.0f}, {14.0f, 22.0f, 32.0f, 63.0f}};
        for (int q = 0; q < 2; q++) {
            const tpolygonseen &p = seen[(size_t)q];
            EXPECT_EQ(p.material, zu_world3d_getindexedmaterial3d(world, 1));
            EXPECT_EQ(p.mode, 25);
            EXPECT_EQ(p.alpha, 200);
            ASSERT_EQ(p.vertices.size(), 4u);
            const quadseen &w = want[q];
            const float xy[4][2] = {{w.x0, 20.0f}, {w.x1, 20.0f}, {w.x1 + 2.0f, 26.0f}, {w.x0 + 2.0f, 26.0f}};
            const float uv[4][2] = {{w.u0, 0.0f}, {w.u1, 0.0f}, {w.u1, 31.0f}, {w.u0, 31.0f}};
            for (int i = 0; i < 4; i++) {
                EXPECT_FLOAT_EQ(p.vertices[(size_t)i].x, xy[i][0]) << q << " " << i;
                EXPECT_FLOAT_EQ(p.vertices[(size_t)i].y, xy[i][1]) << q << " " << i;
                EXPECT_FLOAT_EQ(p.vertices[(size_t)i].u / TEXEL, uv[i][0]) << q << " " << i;
                EXPECT_FLOAT_EQ(p.vertices[(size_t)i].v / TEXEL, uv[i][1]) << q << " " << i;
            }
        }
    }
    // An effect cell's italic offset replaces the module's from its
    // character on.
    zu_font_seteffecttablesize(2);
    zu_font_seteffecttablecell(0, 0.0f, 255, 255, 255, 255, 2.0f);
    zu_font_seteffecttablecell(1, 0.0f, 255, 255, 255, 255, -1.0f);
    zu_font_enableeffecttable();
    auto seen = frame([&] { zu_font_strprint(f, "AB", 10.0f, 20.0f, 255, 255, 255, 255); });
    ASSERT_EQ(seen.size(), 2u);
    sortbyx(seen);
    ASSERT_EQ(seen[1].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(seen[1].vertices[3].x, 13.0f);
    zu_font_seteffecttablesize(0);
    zu_font_setitalicoffset(0.0f);
}

// Render points: one small square per glyph pixel with alpha above 127,
// centred on the pixel, flat and opaque in the print colour.
TEST_F(FontMaterialTest, RenderPointsMarkTheInkedPixels)
{
    zu_eng3d_setclipping(0, 255, 0, 255, 1000);
    zu_tbitmap *bm = zu_bitmap_create("dots", 4, 4, 32);
    zu_bitmap_drawpixel(bm, 1, 0, 255, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_drawpixel(bm, 2, 3, 128, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_bitmap_drawpixel(bm, 3, 2, 127, 255, 255, 255, zu_bitmap_drawflat, 255, 255, 255, 255);
    zu_tfont *f = zu_font_new("dots", bm, nullptr, "", 'a', 1, 4, 4, 0.0f, 0.0f, 1, zu_font_type2dmonospaced);
    ASSERT_NE(f, nullptr);
    zu_font_settarget(zu_ptr<void>(zu_font_targetrenderpoint));
    auto seen = frame([&] { zu_font_strprint(f, " a", 30.0f, 40.0f, 9, 60, 70, 80); });
    zu_font_settarget(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    sortbyx(seen);
    const float centre[2][2] = {{34.0f + 1.0f, 40.0f}, {34.0f + 2.0f, 43.0f}};
    for (int k = 0; k < 2; k++) {
        const tpolygonseen &p = seen[(size_t)k];
        EXPECT_EQ(p.mode, 2);
        EXPECT_EQ(p.alpha, 255);
        ASSERT_EQ(p.vertices.size(), 4u);
        float cx = 0.0f, cy = 0.0f;
        for (const tvertexseen &v : p.vertices) {
            cx += v.x / 4.0f;
            cy += v.y / 4.0f;
            // The back end receives 1 / depth.
            EXPECT_FLOAT_EQ(1.0f / v.z, zu_font_getdepth());
        }
        EXPECT_FLOAT_EQ(cx, centre[k][0]) << k;
        EXPECT_FLOAT_EQ(cy, centre[k][1]) << k;
    }
}

} // namespace
