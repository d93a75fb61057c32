// The software rasteriser: the z-buffer and its span test, the clear, the
// two line modes, fan triangles and their fill rules, and the span fillers
// (dither, sub-texel offsets, blends, texel formats, perspective blocks).
// Expected pixels are worked out by hand from the fill rules.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_render.h"
#include "zu_screen.h"

#include <cstring>
#include <initializer_list>
#include <random>
#include <algorithm>
#include <vector>

namespace {

// A vertex as a face gives it: screen x, y, camera depth, plain colour and
// texture units; sent with the attributes multiplied by 65536 / depth.
struct tvert {
    float x, y, z;
    float r = 0, g = 0, b = 0, u = 0, v = 0;
};

void send(const tvert &p)
{
    float w = 1.0f / p.z;
    zu_render_polygonvertex(p.x, p.y, w, p.r * 65536.0f * w, p.g * 65536.0f * w, p.b * 65536.0f * w, p.u * 65536.0f * w,
                            p.v * 65536.0f * w);
}

void poly(int mode, int alpha, std::initializer_list<tvert> points, const trendertexture *texture = nullptr)
{
    zu_render_polygonshader(nullptr, alpha, mode, 1);
    ptr_trenderpolygon.texture = texture;
    zu_render_polygonbegin((int)points.size());
    for (const tvert &p : points)
        send(p);
    zu_render_polygonend();
}

// The axis-aligned rectangle [x0, x1) x [y0, y1) as a quad of one depth and colour.
void rect(int mode, int alpha, float x0, float y0, float x1, float y1, float z, float r, float g, float b,
          const trendertexture *texture = nullptr)
{
    poly(mode, alpha, {{x0, y0, z, r, g, b}, {x1, y0, z, r, g, b}, {x1, y1, z, r, g, b}, {x0, y1, z, r, g, b}},
         texture);
}

uint16_t rgb(int r, int g, int b) { return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

class RenderSoftTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        ASSERT_EQ(zu_screen_getsizex(), 320);
        zu_eng3d_install(0, 90);
        ASSERT_EQ(ptr_teng3d.flags & ZU_ENG3D_HARDWARE, 0);
        zu_render_start();
        fillscreen(0);
    }
    void TearDown() override
    {
        for (zu_tbitmap *b : pictures)
            zu_bitmap_free(b);
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    uint16_t &pixel(int x, int y) { return ptr_teng3d.screenbuffer[y * 320 + x]; }
    uint32_t &depth(int x, int y) { return zu_render_zbuffer[y * 320 + x]; }
    void fillscreen(uint16_t c)
    {
        for (int i = 0; i < 320 * 480; i++)
            ptr_teng3d.screenbuffer[i] = c;
    }
    std::vector<uint16_t> screen() { return {ptr_teng3d.screenbuffer, ptr_teng3d.screenbuffer + 320 * 480}; }
    // A texture record over a picture of the kind's size; texel(x, y) fills it.
    template <typename F> trendertexture texture(int kind, F texel)
    {
        int size = kind == 0 ? 256 : 512;
        zu_tbitmap *b = zu_bitmap_create("t", size, size, kind == 0 ? 8 : 16);
        pictures.push_back(b);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                if (kind == 0)
                    b->picture[y * size + x] = (uint8_t)texel(x, y);
                else
                    ((uint16_t *)b->picture)[y * size + x] = (uint16_t)texel(x, y);
        return {kind, b};
    }
    std::vector<zu_tbitmap *> pictures;
};

// --- Z-buffer -------------------------------------------------------------------

TEST_F(RenderSoftTest, SpanTestStoresLinearDepthAndEqualPasses)
{
    // d runs 1024 -> 2048 over four pixels: one step short of the far end.
    ASSERT_EQ(zu_render_zbufferspan(10, 0.5f, 13, 0.25f, 7), 1);
    EXPECT_EQ(ptr_trenderzbufscan[0].first, 10);
    EXPECT_EQ(ptr_trenderzbufscan[0].last, 13);
    EXPECT_EQ(depth(10, 7), 1024u);
    EXPECT_EQ(depth(11, 7), 1280u);
    EXPECT_EQ(depth(12, 7), 1536u);
    EXPECT_EQ(depth(13, 7), 1792u);
    EXPECT_EQ(depth(14, 7), 0xFFFFFFFFu);
    // The same depth again passes; a farther one does not.
    EXPECT_EQ(zu_render_zbufferspanreadonly(10, 0.5f, 13, 0.25f, 7), 1);
    EXPECT_EQ(zu_render_zbufferspanreadonly(10, 0.25f, 13, 0.25f, 7), 0);
    // One pixel is one run of itself.
    ASSERT_EQ(zu_render_zbufferspan(40, 1.0f, 40, 1.0f, 0), 1);
    EXPECT_EQ(ptr_trenderzbufscan[0].first, 40);
    EXPECT_EQ(ptr_trenderzbufscan[0].last, 40);
    EXPECT_EQ(zu_render_zbufferspan(41, 1.0f, 40, 1.0f, 0), 0);
}

TEST_F(RenderSoftTest, SpanRunsFollowVisibleStretchesAndReadOnlyKeepsDepth)
{
    // Hidden pixels at 21, 22 and 25 of the span 20..26.
    depth(21, 3) = depth(22, 3) = depth(25, 3) = 0;
    ASSERT_EQ(zu_render_zbufferspanreadonly(20, 1.0f, 26, 1.0f, 3), 3);
    const int want[3][2] = {{20, 20}, {23, 24}, {26, 26}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ptr_trenderzbufscan[i].first, want[i][0]);
        EXPECT_EQ(ptr_trenderzbufscan[i].last, want[i][1]);
    }
    EXPECT_EQ(depth(20, 3), 0xFFFFFFFFu);
    EXPECT_EQ(zu_render_zbufferspan(20, 1.0f, 26, 1.0f, 3), 3);
    EXPECT_EQ(depth(20, 3), 512u);
}

TEST_F(RenderSoftTest, ResetClearsTheWholeScreenAndHardwareInstallsNothing)
{
    zu_eng3d_setclipping(10, 20, 10, 20, 32767);
    depth(0, 0) = depth(319, 479) = 5;
    zu_render_zbufferreset();
    EXPECT_EQ(depth(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(depth(319, 479), 0xFFFFFFFFu);

    ptr_teng3d.flags |= ZU_ENG3D_HARDWARE;
    zu_render_zbufferinstall();
    EXPECT_EQ(zu_render_zbuffer, nullptr);
    EXPECT_EQ(ptr_trenderzbufscan, nullptr);
    ptr_teng3d.flags &= ~ZU_ENG3D_HARDWARE;
}

TEST_F(RenderSoftTest, ClearFillsOnlyTheClipWindowWithThePackedColour)
{
    struct tcase {
        int r, g, b;
        uint16_t want;
    } cases[] = {{0, 0, 0, 0x0000}, {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800}, {9, 6, 15, 0x0821}};
    for (const tcase &c : cases) {
        fillscreen(0x1234);
        zu_eng3d_setclipping(10, 19, 5, 7, 32767);
        zu_eng3d_setbackgroundcolor(c.r, c.g, c.b);
        zu_render_clearscreen();
        for (int y = 4; y <= 8; y++)
            for (int x = 9; x <= 20; x++) {
                bool inside = x >= 10 && x <= 19 && y >= 5 && y <= 7;
                EXPECT_EQ(pixel(x, y), inside ? c.want : 0x1234) << x << "," << y << " colour " << c.r;
            }
    }
    // An invalid clip window clears nothing.
    fillscreen(0x1234);
    zu_eng3d_setclipping(30, 20, 5, 7, 32767);
    zu_render_clearscreen();
    EXPECT_EQ(pixel(25, 6), 0x1234);
}

// --- Lines ------------------------------------------------------------------------

TEST_F(RenderSoftTest, WireLineStopsOneStepShortOfItsEnd)
{
    // Eleven points 0, 10/11 ... 100/11: columns 0 to 9.
    zu_render_wire16(0.0f, 5.0f, 1.0f, 10.0f, 5.0f, 1.0f, 255, 255, 255);
    for (int x = 0; x <= 10; x++)
        EXPECT_EQ(pixel(x, 5), x < 10 ? 0xFFFF : 0) << x;
    // A line of length zero draws its pixel; an end beyond the window is
    // pulled back onto its last column.
    zu_render_wire16(3.0f, 9.0f, 1.0f, 3.0f, 9.0f, 1.0f, 255, 0, 0);
    EXPECT_EQ(pixel(3, 9), 0xF800);
    zu_render_wire16(318.0f, 20.0f, 1.0f, 400.0f, 20.0f, 1.0f, 0, 0, 255);
    EXPECT_EQ(pixel(318, 20), 0x001F);
    EXPECT_EQ(pixel(319, 20), 0);
    // Depth-tested: a farther line does not cover a nearer one.
    zu_render_wire16(0.0f, 5.0f, 0.5f, 10.0f, 5.0f, 0.5f, 0, 255, 0);
    EXPECT_EQ(pixel(4, 5), 0xFFFF);
}

TEST_F(RenderSoftTest, LineModesDrawOutlines)
{
    // The wire mode: depth-tested lines in the colour of the end vertex.
    poly(ZU_RENDER_WIRE, 255, {{10, 10, 2, 255, 0, 0}, {20, 10, 2, 0, 0, 255}, {20, 20, 2, 0, 0, 255}});
    EXPECT_EQ(pixel(12, 10), 0x001F); // 0 -> 1 takes vertex 1's blue
    EXPECT_EQ(pixel(15, 15), 0xF800); // closing 2 -> 0 takes vertex 0's red
    EXPECT_EQ(pixel(16, 12), 0);      // inside stays empty
    EXPECT_NE(depth(12, 10), 0xFFFFFFFFu);

    // Wireframe: any mode, white, no depth, no texture needed.
    fillscreen(0);
    zu_render_zbufferreset();
    ptr_teng3d.flags |= ZU_ENG3D_WIREFRAME;
    poly(ZU_RENDER_GOURMAP, 255, {{30, 30, 2}, {40, 30, 2}, {40, 40, 2}});
    ptr_teng3d.flags &= ~ZU_ENG3D_WIREFRAME;
    EXPECT_EQ(ptr_trenderpolygon.rendermode, ZU_RENDER_WIRE);
    EXPECT_EQ(pixel(35, 30), 0xFFFF);
    EXPECT_EQ(pixel(35, 35), 0xFFFF);
    EXPECT_EQ(depth(35, 30), 0xFFFFFFFFu);
}

// Wireframe outlines are the direct lines between the vertices, relative to
// the window of their own polygon: the window and screen a polygon's lines
// share are looked at again for each polygon. Seeded triangles and quads
// reaching a little past their window (within the screen), the window
// changing between them, against each edge drawn as a direct line in its
// polygon's window.
TEST_F(RenderSoftTest, WireframeOutlinesFollowTheWindowOfEachPolygon)
{
    std::mt19937 rng(6164);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const int windows[][4] = {{0, 319, 0, 479}, {20, 150, 30, 200}, {160, 300, 250, 470}, {100, 101, 100, 400}};
    struct tpolygon {
        int window;
        std::vector<tvert> points;
    };
    std::vector<tpolygon> polygons;
    for (int k = 0; k < 120; k++) {
        tpolygon p{(int)(rng() % 4) * (k % 3 != 0), {}};
        const int *w = windows[p.window];
        for (int n = k % 2 == 0 ? 3 : 4; n > 0; n--)
            p.points.push_back({uniform(std::max((float)w[0] - 10.0f, 0.0f), std::min((float)w[1] + 10.0f, 319.0f)),
                                uniform(std::max((float)w[2] - 10.0f, 0.0f), std::min((float)w[3] + 10.0f, 479.0f)),
                                2.0f});
        polygons.push_back(p);
    }
    fillscreen(0);
    ptr_teng3d.flags |= ZU_ENG3D_WIREFRAME;
    for (const tpolygon &p : polygons) {
        const int *w = windows[p.window];
        zu_eng3d_setclipping(w[0], w[1], w[2], w[3], 32767);
        zu_render_polygonshader(nullptr, 255, ZU_RENDER_FLAT, 1);
        zu_render_polygonbegin((int)p.points.size());
        for (const tvert &v : p.points)
            send(v);
        zu_render_polygonend();
    }
    ptr_teng3d.flags &= ~ZU_ENG3D_WIREFRAME;
    const std::vector<uint16_t> outlines = screen();
    fillscreen(0);
    for (const tpolygon &p : polygons) {
        const int *w = windows[p.window];
        zu_eng3d_setclipping(w[0], w[1], w[2], w[3], 32767);
        const float fx = ptr_teng3d.fclipxmin, fy = ptr_teng3d.fclipymin;
        for (size_t i = 0; i < p.points.size(); i++) {
            const tvert &a = p.points[i], &b = p.points[(i + 1) % p.points.size()];
            zu_render_fastline2d(a.x - fx, a.y - fy, b.x - fx, b.y - fy, 0xFFFF);
        }
    }
    EXPECT_EQ(outlines, screen());
    EXPECT_GT(std::count(outlines.begin(), outlines.end(), (uint16_t)0xFFFF), 2000);
}

// --- Polygons ---------------------------------------------------------------------

TEST_F(RenderSoftTest, QuadSharedEdgeHasNoGapAndNoPixelTwice)
{
    // Additive red 32 on black: a pixel drawn once reads 32, twice 64.
    poly(ZU_RENDER_FLATADD, 255,
         {{10.3f, 10.7f, 5, 32, 0, 0},
          {50.2f, 12.1f, 5, 32, 0, 0},
          {45.8f, 60.4f, 5, 32, 0, 0},
          {8.1f, 55.5f, 5, 32, 0, 0}});
    int drawn = 0;
    for (int y = 0; y < 80; y++) {
        int first = -1, last = -1;
        for (int x = 0; x < 80; x++) {
            uint16_t p = pixel(x, y);
            if (p == 0) continue;
            EXPECT_EQ(p, rgb(32, 0, 0)) << x << "," << y;
            if (first < 0) first = x;
            EXPECT_EQ(last, first < x ? x - 1 : -1) << "gap in row " << y;
            last = x;
            drawn++;
        }
        // Rows from the smallest truncated vertex row (10, where both
        // sides start at vertex 0) to one before the largest (60).
        if (y < 10 || y >= 60) {
            EXPECT_LT(first, 0) << y;
        } else if (y > 10) {
            EXPECT_GE(first, 0) << y;
        }
    }
    EXPECT_GT(drawn, 1500);
}

TEST_F(RenderSoftTest, BothWindingsFillTheSamePixels)
{
    const tvert a{12.5f, 3.2f, 4, 200, 100, 50}, b{70.9f, 40.1f, 4, 200, 100, 50}, c{5.2f, 66.6f, 4, 200, 100, 50};
    poly(ZU_RENDER_FLAT, 255, {a, b, c});
    std::vector<uint16_t> clockwise = screen();
    fillscreen(0);
    zu_render_zbufferreset();
    poly(ZU_RENDER_FLAT, 255, {a, c, b});
    EXPECT_EQ(screen(), clockwise);
    EXPECT_NE(clockwise[30 * 320 + 30], 0);
}

TEST_F(RenderSoftTest, DegenerateAndEmptyPolygonsDrawNothing)
{
    fillscreen(0x1111);
    poly(ZU_RENDER_FLAT, 255,
         {{10, 5.1f, 2, 255, 255, 255}, {50, 5.9f, 2, 255, 255, 255}, {30, 5.5f, 2, 255, 255, 255}});
    poly(ZU_RENDER_FLAT, 255, {{10, 5, 2, 255, 255, 255}, {50, 50, 2, 255, 255, 255}});
    poly(ZU_RENDER_NULL, 255, {{10, 5, 2}, {50, 5, 2}, {30, 50, 2}});
    // A textured mode without a texture record draws nothing.
    poly(ZU_RENDER_MAP, 255, {{10, 5, 2, 255, 255, 255}, {50, 5, 2, 255, 255, 255}, {30, 50, 2, 255, 255, 255}});
    for (uint16_t p : screen())
        ASSERT_EQ(p, 0x1111);
    // Mode null still walks the edges into the table.
    poly(ZU_RENDER_NULL, 255, {{10, 5, 2}, {50, 5, 2}, {30, 50, 2}});
    EXPECT_EQ(ptr_trenderpolygon.toprow, 5);
    EXPECT_EQ(ptr_trenderpolygon.bottomrow, 50);
    EXPECT_FLOAT_EQ(static_cast<trenderedge *>(ptr_teng3d.spanbuffer)[5].x[1], 10.0f);
}

TEST_F(RenderSoftTest, VertexOnTheWindowBottomAddsNoRow)
{
    zu_eng3d_setclipping(0, 319, 0, 99, 32767);
    zu_render_start();
    poly(ZU_RENDER_FLAT, 255, {{10, 90, 2, 255, 255, 255}, {60, 90, 2, 255, 255, 255}, {35, 100, 2, 255, 255, 255}});
    int last = -1;
    for (int y = 85; y < 110; y++)
        for (int x = 0; x < 80; x++)
            if (pixel(x, y)) last = y;
    EXPECT_EQ(last, 99);
}

TEST_F(RenderSoftTest, NearerFacesWinAndEqualDepthOverdraws)
{
    rect(ZU_RENDER_FLAT, 255, 0, 0, 20, 20, 10, 255, 0, 0);
    rect(ZU_RENDER_FLAT, 255, 0, 0, 20, 20, 20, 0, 255, 0); // behind
    EXPECT_EQ(pixel(5, 5) & 0xF800, 0xF800);
    rect(ZU_RENDER_FLAT, 255, 0, 0, 20, 20, 10, 0, 0, 255); // same depth
    EXPECT_EQ(pixel(5, 5) & 0x001F, 0x001F);
    EXPECT_EQ(pixel(5, 5) & 0xF800, 0);
}

TEST_F(RenderSoftTest, ScreenSizeChangeStopsDrawingUntilReinstalled)
{
    zu_screen_insertmode(480, 320, 16, 0, nullptr, nullptr, "iphone");
    zu_screen_setmode(480, 320, 16, -1, "iphone");
    ASSERT_EQ(zu_screen_getsizex(), 480);
    zu_render_start();
    uint16_t *now = static_cast<uint16_t *>(zu_screen_getbuffer());
    rect(ZU_RENDER_FLAT, 255, 0, 300, 470, 320, 2, 255, 255, 255);
    zu_render_clearscreen();
    zu_render_wire16(0, 310, 1, 470, 310, 1, 255, 255, 255);
    for (int i = 0; i < 480 * 320; i++)
        ASSERT_EQ(now[i], 0) << i;
    zu_eng3d_uninstall();
    zu_eng3d_install(0, 90);
    rect(ZU_RENDER_FLAT, 255, 0, 300, 470, 320, 2, 255, 255, 255);
    EXPECT_EQ(now[310 * 480 + 400], 0xFFFF);
}

// --- Fillers ----------------------------------------------------------------------

TEST_F(RenderSoftTest, DitherFollowsTheTablesAndStartsEachRunOnItsColumn)
{
    // Rows 0..3 of one triangle, each a single run from x 0 (spans 8, 6, 4
    // and 3 pixels wide). Red and blue 3 cross to the next step where the
    // red-blue entry is 5 or more; green 1 where the green entry is 3 or
    // more (never).
    poly(ZU_RENDER_FLAT, 255, {{0, 0, 2, 3, 1, 3}, {8, 0, 2, 3, 1, 3}, {0, 4, 2, 3, 1, 3}});
    const int crosses[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}};
    const int span[4] = {8, 6, 4, 3};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) {
            uint16_t want = x < span[y] && crosses[y][x & 3] ? 0x0801 : 0;
            EXPECT_EQ(pixel(x, y), want) << x << "," << y;
        }
    // A run from odd x 21 starts at column 2 (not 1): columns 2, 3, 0, 1.
    rect(ZU_RENDER_FLAT, 255, 21, 8, 25, 9, 2, 3, 1, 3);
    const int want[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pixel(21 + i, 8), want[i] ? 0x0801 : 0) << i;
}

TEST_F(RenderSoftTest, BlendsPerChannelWithSaturation)
{
    // Pixel (0, 0): row 0, column 0, no dither offset.
    struct tcase {
        int mode, alpha;
        uint16_t dst;
        int r, g, b;
        uint16_t want;
    } cases[] = {
        {ZU_RENDER_FLAT, 255, 0x1234, 100, 50, 200, rgb(100, 50, 200)},
        {ZU_RENDER_FLATTRANS, 128, 0x0000, 200, 100, 40, rgb(100, 50, 20)},
        {ZU_RENDER_FLATTRANS, 64, 0xFFFF, 0, 0, 0, rgb(248 - 62, 252 - 63, 248 - 62)},
        {ZU_RENDER_FLATADD, 255, rgb(200, 0, 96), 100, 8, 8, rgb(255, 8, 104)},
        {ZU_RENDER_FLATSUB, 255, rgb(200, 0, 96), 100, 8, 200, rgb(100, 0, 0)},
        {ZU_RENDER_FLATMUL, 255, rgb(200, 0, 96), 128, 255, 64, rgb(200, 0, 48)},
        {ZU_RENDER_FLATMUL, 255, rgb(200, 252, 96), 0, 255, 255, rgb(0, 255, 191)},
        {ZU_RENDER_GOURADD, 255, rgb(248, 252, 248), 8, 8, 8, 0xFFFF},
        {ZU_RENDER_GOURSUB, 255, 0x0000, 40, 40, 40, 0x0000},
        // A negative alpha (fog layers pass one on) is no alpha at all.
        {ZU_RENDER_FLATTRANS, -50, 0x1234, 255, 255, 255, 0x1234},
    };
    for (const tcase &c : cases) {
        pixel(0, 0) = c.dst;
        zu_render_zbufferreset();
        rect(c.mode, c.alpha, 0, 0, 2, 2, 2, (float)c.r, (float)c.g, (float)c.b);
        EXPECT_EQ(pixel(0, 0), c.want) << "mode " << c.mode << " alpha " << c.alpha;
    }
}

TEST_F(RenderSoftTest, TransShortcutsAtAlphaZeroAndFull)
{
    pixel(0, 0) = 0x1234;
    rect(ZU_RENDER_FLATTRANS, 0, 0, 0, 2, 2, 2, 255, 255, 255);
    EXPECT_EQ(pixel(0, 0), 0x1234);
    EXPECT_EQ(depth(0, 0), 0xFFFFFFFFu);
    // Full alpha is the opaque filler: same pixels, depth written.
    rect(ZU_RENDER_GOURTRANS, 255, 0, 0, 8, 4, 2, 100, 60, 30);
    std::vector<uint16_t> trans = screen();
    EXPECT_EQ(depth(0, 0), 1024u);
    fillscreen(0);
    zu_render_zbufferreset();
    rect(ZU_RENDER_GOUR, 255, 0, 0, 8, 4, 2, 100, 60, 30);
    EXPECT_EQ(screen(), trans);
    // Blended modes only test depth.
    zu_render_zbufferreset();
    rect(ZU_RENDER_FLATADD, 255, 0, 0, 8, 4, 2, 1, 1, 1);
    EXPECT_EQ(depth(0, 0), 0xFFFFFFFFu);
}

TEST_F(RenderSoftTest, GouraudStepsAcrossTheSpan)
{
    // Row 0 runs from red 0 at x 0 to red 255 at x 16: n = 17, so the step
    // is 255 x 65536 / 17, exactly 15 per pixel.
    poly(ZU_RENDER_GOUR, 255, {{0, 0, 2, 0, 0, 0}, {16, 0, 2, 255, 0, 0}, {0, 10, 2, 0, 0, 0}});
    const int drb[4] = {0, 4, 2, 6};
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(pixel(x, 0) >> 11, (15 * x + drb[x & 3]) >> 3) << x;
    EXPECT_EQ(pixel(16, 0), 0);
}

// A one-row span [0, length) whose texture coordinate moves one texel per
// pixel (the divisor is length + 1), at depths z0 and z1 at its ends.
void texturedrow(int mode, int length, float texel, float z0, float z1, const trendertexture *t, float u0 = 0,
                 float v0 = 0, float colour = 256)
{
    float u1 = u0 + texel * (float)(length + 1);
    poly(mode, 255,
         {{0, 0, z0, colour, colour, colour, u0, v0},
          {(float)length, 0, z1, colour, colour, colour, u1, v0},
          {0, 1, z0, colour, colour, colour, u0, v0}},
         t);
}

// Texel encoding its own column and row, kept exactly by a face colour of 256.
int columncode(int x, int y) { return ((x & 31) << 11) | ((y & 63) << 5) | ((x >> 5) & 31); }

TEST_F(RenderSoftTest, TexturedRunsOf15To17PixelsStepByBlocks)
{
    trendertexture t = texture(3, columncode);
    // Row 0 of the 512-texel sub-texel table.
    const int offset[4] = {0, 8 * 2048, 2 * 2048, 10 * 2048};
    for (int length : {15, 16, 17}) {
        fillscreen(0);
        zu_render_zbufferreset();
        // Half a u unit is one texel of a 512-texel texture, one per pixel.
        texturedrow(ZU_RENDER_MAP, length, 0.5f, 2, 2, &t);
        for (int x = 0; x < length; x++) {
            // 16 and 17: a block of exact one-texel steps (17: and a
            // remainder starting exact at 16). 15: a remainder only, whose
            // step spreads the 14 texels to the last pixel over 15 pixels.
            int u = length == 15 ? 30583 * x : 32768 * x;
            EXPECT_EQ(pixel(x, 0), columncode((u + offset[x & 3]) >> 15, 0)) << "length " << length << " x " << x;
        }
        EXPECT_EQ(pixel(length, 0), 0);
    }
}

TEST_F(RenderSoftTest, PerspectiveIsExactAtBlockStartsAndTheRunEnd)
{
    trendertexture t = texture(3, columncode);
    // 17 pixels from depth 1 to depth 4: one block and a remainder of one.
    texturedrow(ZU_RENDER_MAP, 17, 2.9f, 1, 4, &t);
    auto exact = [](int x) {
        // u and w as the edges carry them, divided at pixel x (n = 18).
        double ul = 0, ur = 2.9 * 18 * 65536 * 0.25, wl = 1, wr = 0.25;
        double u = ul + x * (ur - ul) / 18, w = wl + x * (wr - wl) / 18;
        return (int)(u / w);
    };
    // Pixels 0 and 16 sit on dither column 0 of row 0: no sub-texel offset.
    EXPECT_EQ(pixel(0, 0), columncode(exact(0) >> 15, 0));
    EXPECT_EQ(pixel(16, 0), columncode(exact(16) >> 15, 0));
    // Between them the coordinate grows without going back.
    int previous = -1;
    for (int x = 0; x < 17; x++) {
        int column = (pixel(x, 0) >> 11) | ((pixel(x, 0) & 31) << 5);
        EXPECT_GE(column, previous) << x;
        previous = column;
    }
}

TEST_F(RenderSoftTest, SubTexelOffsetsFollowTheBayerTable)
{
    // A quarter texel per pixel from column 0: the sample is column
    // (x / 4 + bayer / 16) truncated, Bayer row 0 being 0 8 2 10.
    trendertexture t = texture(3, columncode);
    texturedrow(ZU_RENDER_MAP, 16, 0.125f, 2, 2, &t);
    const int bayer[4] = {0, 8, 2, 10};
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(pixel(x, 0), columncode((x * 4 + bayer[x & 3]) / 16, 0)) << x;
    // 8-bit textures: 256 texels, one u unit per texel.
    trendertexture p = texture(0, [](int x, int) { return x & 255; });
    for (int i = 0; i < 256; i++)
        zu_bitmap_setpalette(p.picture, i, 255, (i * 8) & 255, 0, 0);
    fillscreen(0);
    zu_render_zbufferreset();
    texturedrow(ZU_RENDER_MAP, 16, 0.25f, 2, 2, &p);
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(pixel(x, 0) >> 11, (x * 4 + bayer[x & 3]) / 16) << x;
}

TEST_F(RenderSoftTest, TexelFormatsAndColourKeys)
{
    // 12-bit: full white decodes to 240, so face colour 255 shows 239.
    trendertexture white = texture(4, [](int, int) { return 0xFFFF; });
    texturedrow(ZU_RENDER_MAP, 4, 0.5f, 2, 2, &white, 0, 0, 255);
    EXPECT_EQ(pixel(0, 0), rgb(239, 239, 239));

    // Binary: alpha nibble 7 is skipped, 8 drawn (with its depth).
    trendertexture keyed = texture(4, [](int x, int) { return ((x & 15) << 12) | 0x0FFF; });
    fillscreen(0);
    zu_render_zbufferreset();
    texturedrow(ZU_RENDER_MAPBINARY, 16, 0.5f, 2, 2, &keyed);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(pixel(x, 0) != 0, x >= 8) << x;
        EXPECT_EQ(depth(x, 0), x >= 8 ? 1024u : 0xFFFFFFFFu) << x;
    }

    // Alpha: nibble 15 at polygon alpha 255 gives 254 / 256 of the texel.
    trendertexture opaque = texture(4, [](int, int) { return 0xF000 | 0x0F00; });
    fillscreen(0);
    zu_render_zbufferreset();
    texturedrow(ZU_RENDER_MAPALPHA, 4, 0.5f, 2, 2, &opaque);
    EXPECT_EQ(pixel(0, 0), rgb(238, 0, 0));

    // 8-bit keys: palette alpha 127 is skipped, 128 drawn.
    trendertexture p = texture(0, [](int x, int) { return 1 + (x & 1); });
    zu_bitmap_setpalette(p.picture, 1, 127, 255, 255, 255);
    zu_bitmap_setpalette(p.picture, 2, 128, 255, 255, 255);
    fillscreen(0);
    zu_render_zbufferreset();
    texturedrow(ZU_RENDER_GOURMAPBINARY, 16, 1.0f, 2, 2, &p, 0, 0, 255);
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(pixel(x, 0) != 0, (x & 1) == 1) << x;
}

TEST_F(RenderSoftTest, FarCoordinatesWrapAndFarFacesStayInRange)
{
    trendertexture t = texture(3, columncode);
    texturedrow(ZU_RENDER_GOURMAP, 40, 0.5f, 2, 2, &t, 3.3f, 7.3f, 255);
    std::vector<uint16_t> near = screen();
    for (float offset : {256.0f * 9, -256.0f * 7}) {
        fillscreen(0);
        zu_render_zbufferreset();
        texturedrow(ZU_RENDER_GOURMAP, 40, 0.5f, 2, 2, &t, 3.3f + offset, 7.3f - offset, 255);
        // Whole repeats away the same texels come back (the samples sit
        // 0.6 texel past an edge, clear of the rounding of larger values).
        int differ = 0;
        for (int x = 0; x < 40; x++)
            differ += pixel(x, 0) != near[x];
        EXPECT_EQ(differ, 0) << offset;
        EXPECT_NE(pixel(20, 0), 0);
    }
    // Coordinates beyond any int and faces at the far limit draw without
    // overflow.
    texturedrow(ZU_RENDER_GOURMAPTRANS, 40, 1e9f, 8388352.0f, 8388352.0f, &t, -3e9f, 5e9f);
    rect(ZU_RENDER_FLAT, 255, 100, 100, 110, 110, 8388352.0f, 255, 255, 255);
    EXPECT_EQ(pixel(105, 105) & 0xF800, 0xF800);
    EXPECT_LT(depth(105, 105), 0xFFFFFFFFu);
}

} // namespace
