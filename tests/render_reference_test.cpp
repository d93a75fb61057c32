// The software rasteriser against a reference: the same camera-space
// triangles drawn by Mesa through GL ES 1.1 (platform test helper) at 320 x
// 480, RGB565 with 24-bit depth, less-or-equal, sampled on pixel edges as
// the software fill does. And a software frame presented through the
// platform layer reads back as the screen buffer.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "../platform/zu_platform.h"

#include <cmath>
#include <vector>

namespace {

constexpr int W = 320, H = 480;

struct tcam {
    float x, y, z, r, g, b;
    float u = 0, v = 0; // texture repeats
};
struct ttri {
    tcam p[3];
    int mode; // ZU_RENDER_FLAT, GOUR or MAP
};

int channel(uint16_t p, int c) { return c == 0 ? (p >> 8) & 0xF8 : c == 1 ? (p >> 3) & 0xFC : (p << 3) & 0xF8; }

// A texture smooth at texel scale: neighbouring texels differ by a few
// levels, so the sub-texel offsets and GL's nearest sampling agree.
std::vector<uint16_t> smoothtexture()
{
    std::vector<uint16_t> t(512 * 512);
    const float k = 6.2831853f / 512.0f;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            int r = 128 + (int)(100 * std::sin(k * x)), g = 128 + (int)(100 * std::cos(k * y));
            int b = 128 + (int)(60 * std::sin(k * (x + y)));
            t[y * 512 + x] = (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        }
    return t;
}

class RenderReferenceTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
    }
    void TearDown() override
    {
        if (ref) zu_platform_glrefend(ref);
        if (picture) zu_bitmap_free(picture);
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        zu_driver_stopscreen();
        zu_platform_setscreenbounds(320, 480);
        ZuDriverTest::TearDown();
    }
    void installsoft()
    {
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(W, H, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        zu_eng3d_install(0, 90);
        zu_render_start();
    }
    void clearsoft()
    {
        for (int i = 0; i < W * H; i++)
            ptr_teng3d.screenbuffer[i] = 0;
        zu_render_zbufferreset();
    }
    // Projects as the pipeline does and sends the face to the back end.
    void drawsoft(const ttri &t)
    {
        zu_render_polygonshader(nullptr, 255, t.mode, 1);
        ptr_trenderpolygon.texture = &texture;
        zu_render_polygonbegin(3);
        for (const tcam &c : t.p) {
            float w = 1.0f / c.z, k = w / ptr_teng3d.genericfov;
            zu_render_polygonvertex(ptr_teng3d.centrex + c.x * k, ptr_teng3d.centrey + c.y * k, w, c.r * 65536.0f * w,
                                    c.g * 65536.0f * w, c.b * 65536.0f * w, c.u * 256.0f * 65536.0f * w,
                                    c.v * 256.0f * 65536.0f * w);
        }
        zu_render_polygonend();
    }
    void drawgl(const ttri &t)
    {
        zu_tplatformglvertex v[3];
        for (int i = 0; i < 3; i++)
            v[i] = {t.p[i].x, t.p[i].y, t.p[i].z, t.p[i].r, t.p[i].g, t.p[i].b, t.p[i].u, t.p[i].v};
        int mode = t.mode == ZU_RENDER_FLAT   ? ZU_PLATFORM_GLREFFLAT
                   : t.mode == ZU_RENDER_GOUR ? ZU_PLATFORM_GLREFSMOOTH
                                              : ZU_PLATFORM_GLREFTEXTURED;
        zu_platform_glrefdraw(ref, v, 3, mode);
    }
    bool startref()
    {
        ref = zu_platform_glrefbegin(W, H, 0);
        if (ref == nullptr) return false;
        zu_platform_glrefprojection(ref, ptr_teng3d.centrex, ptr_teng3d.centrey, ptr_teng3d.genericfov, 1.0f,
                                    100000.0f);
        std::vector<uint16_t> t = smoothtexture();
        zu_platform_glreftexture(ref, t.data(), 512);
        picture = zu_bitmap_create("t", 512, 512, 16);
        std::copy(t.begin(), t.end(), (uint16_t *)picture->picture);
        texture = {3, picture};
        return true;
    }
    std::vector<uint16_t> readgl()
    {
        std::vector<uint16_t> out(W * H);
        zu_platform_glrefread(ref, out.data());
        return out;
    }
    void *ref = nullptr;
    zu_tbitmap *picture = nullptr;
    trendertexture texture{};
};

// Triangles of 160 to 320 rows and some thousands of pixels, both
// windings, slanted in depth, with gentle colour gradients.
const ttri triangles[] = {
    {{{-60, -90, 150, 200, 60, 40}, {70, -60, 200, 200, 60, 40}, {-20, 100, 170, 200, 60, 40}}, ZU_RENDER_FLAT},
    {{{30, -70, 180, 180, 120, 60}, {-70, 40, 160, 120, 160, 80}, {50, 110, 200, 150, 100, 140}}, ZU_RENDER_GOUR},
    {{{-80, -60, 300, 255, 255, 255, 0.1f, 0.2f},
      {70, -80, 260, 255, 255, 255, 0.9f, 0.1f},
      {20, 90, 240, 255, 255, 255, 0.4f, 1.3f}},
     ZU_RENDER_MAP},
    {{{-50, -20, 100, 255, 255, 255, -0.3f, 0.5f},
      {-30, 90, 120, 255, 255, 255, 0.2f, 1.1f},
      {60, 30, 130, 255, 255, 255, 0.6f, 0.4f}},
     ZU_RENDER_MAP},
    {{{-60, -100, 250, 90, 90, 200}, {80, -20, 220, 200, 90, 90}, {-10, 120, 230, 90, 200, 90}}, ZU_RENDER_GOUR},
};

TEST_F(RenderReferenceTest, TrianglesMatchMesaInCoverageAndColour)
{
    installsoft();
    if (!startref()) GTEST_SKIP() << "no GL ES 1.1 reference context";
    int index = 0;
    for (const ttri &t : triangles) {
        clearsoft();
        drawsoft(t);
        zu_platform_glrefclear(ref, 0, 0, 0);
        drawgl(t);
        std::vector<uint16_t> gl = readgl();
        const uint16_t *soft = ptr_teng3d.screenbuffer;
        // Coverage: pixels either renderer drew (no triangle colour is black).
        int both = 0, either = 0;
        double diff[3] = {0, 0, 0};
        for (int i = 0; i < W * H; i++) {
            bool s = soft[i] != 0, g = gl[i] != 0;
            either += s || g;
            if (!(s && g)) continue;
            both++;
            for (int c = 0; c < 3; c++)
                diff[c] += std::abs(channel(soft[i], c) - channel(gl[i], c));
        }
        ASSERT_GT(either, 300) << "triangle " << index;
        // Tolerances: coverage IoU 0.98, since the software edges start at
        // their vertex's own row position and step by 1 / (rows + 1), up to
        // a row's shift against GL's exact edges; colours within one RGB565
        // step on average (8 of 255 for red and blue, 4 for green) for the
        // ordered dither, the /256 colour scale, the sub-texel offsets and
        // colour interpolated linearly along the rows.
        EXPECT_GE((double)both / either, 0.98) << "triangle " << index;
        EXPECT_LE(diff[0] / both, 8.0) << "triangle " << index;
        EXPECT_LE(diff[1] / both, 4.0) << "triangle " << index;
        EXPECT_LE(diff[2] / both, 8.0) << "triangle " << index;
        index++;
    }
}

TEST_F(RenderReferenceTest, OverlappingTrianglesKeepMesasDepthOrder)
{
    installsoft();
    if (!startref()) GTEST_SKIP() << "no GL ES 1.1 reference context";
    // Three flat triangles at separate depths, each overlapping the others,
    // drawn middle, front, back.
    const ttri scene[] = {
        {{{-60, -20, 200, 248, 0, 0}, {60, -60, 230, 248, 0, 0}, {20, 80, 210, 248, 0, 0}}, ZU_RENDER_FLAT},
        {{{-30, -40, 100, 0, 252, 0}, {40, -30, 120, 0, 252, 0}, {0, 50, 110, 0, 252, 0}}, ZU_RENDER_FLAT},
        {{{-120, 0, 400, 0, 0, 248}, {100, -100, 450, 0, 0, 248}, {0, 160, 420, 0, 0, 248}}, ZU_RENDER_FLAT},
    };
    // Each face alone first: the order is compared only where both
    // renderers agree on which faces cover the pixel.
    std::vector<int> softmask(W * H, 0), glmask(W * H, 0);
    for (int f = 0; f < 3; f++) {
        clearsoft();
        drawsoft(scene[f]);
        zu_platform_glrefclear(ref, 0, 0, 0);
        drawgl(scene[f]);
        std::vector<uint16_t> gl = readgl();
        for (int i = 0; i < W * H; i++) {
            softmask[i] |= (ptr_teng3d.screenbuffer[i] != 0) << f;
            glmask[i] |= (gl[i] != 0) << f;
        }
    }
    clearsoft();
    zu_platform_glrefclear(ref, 0, 0, 0);
    for (const ttri &t : scene) {
        drawsoft(t);
        drawgl(t);
    }
    std::vector<uint16_t> gl = readgl();
    int compared = 0, same = 0;
    for (int i = 0; i < W * H; i++) {
        int m = softmask[i];
        if (m != glmask[i] || m == 0 || (m & (m - 1)) == 0) continue;
        compared++;
        same += ptr_teng3d.screenbuffer[i] == gl[i];
    }
    ASSERT_GT(compared, 3000);
    EXPECT_EQ(same, compared);
}

TEST_F(RenderReferenceTest, PresentedSoftwareFrameReadsBackAsTheScreen)
{
    zu_test_startsurface(W, H);
    if (ptr_tdriver.view == nullptr) GTEST_SKIP() << "no GL ES 1.1 surface";
    installsoft();
    clearsoft();
    zu_eng3d_setbackgroundcolor(10, 20, 30);
    zu_render_clearscreen();
    for (const ttri &t : triangles)
        if (t.mode != ZU_RENDER_MAP) drawsoft(t);
    zu_render_flush();
    std::vector<uint8_t> rgba(W * H * 4);
    int w = 0, h = 0;
    ASSERT_EQ(zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &w, &h), 0);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    int bad = 0;
    for (int i = 0; i < W * H; i++) {
        const uint8_t *p = &rgba[(size_t)i * 4];
        uint16_t back = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        bad += back != ptr_teng3d.screenbuffer[i];
    }
    EXPECT_EQ(bad, 0);
}

} // namespace
