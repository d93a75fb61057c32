// The hardware back end on Mesa's GL ES 1.1 (headless): frames drawn through
// the back end's shader, begin, vertex and end into the device's RGB565
// framebuffer and read back. Camera units at depth 100 are 2.4 pixels with
// the default view (a quarter turn of FOV), and the view's centre is the
// corner of pixels 159 and 160 across and 239 and 240 down.
#include "zu_testgles.h"

#include "zu_material3d.h"

#include <cmath>

namespace {

constexpr int W = 320, H = 480;

class DriverGlesTest : public ZuGlesTest {
  protected:
    std::vector<uint16_t> pixels;
    void frame(int red, int green, int blue)
    {
        zu_eng3d_setbackgroundcolor(red, green, blue);
        zu_driver_render3dclearscreen();
        zu_driver_render3dstart();
    }
    void read()
    {
        int w = 0, h = 0;
        pixels = zu_test_readrgb565(&w, &h);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    }
    uint16_t at(int x, int y) const { return pixels[(size_t)y * W + x]; }
    // Pixels of the rectangle [x0, x1] x [y0, y1] that are not the colour.
    int countnot(int x0, int y0, int x1, int y1, uint16_t colour) const
    {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                n += at(x, y) != colour;
        return n;
    }
};

// A camera-space square of half size h at depth z, corners clockwise on
// screen from the top left.
void square(zu_tmaterial3d *material, int alpha, int mode, float z, float h, int red, int green, int blue)
{
    float r = (float)red, g = (float)green, b = (float)blue;
    zu_test_glespolygon(material, alpha, mode,
                        {{-h, -h, z, r, g, b, 0, 0},
                         {h, -h, z, r, g, b, 256, 0},
                         {h, h, z, r, g, b, 256, 256},
                         {-h, h, z, r, g, b, 0, 256}});
}

// The per-mode state: for every mode a square of known colour and alpha
// over a known background, then an opaque square behind it that shows only
// where the first one wrote no depth. Expected pixels come from the blend
// factors over the background as the RGB565 buffer holds it.
TEST_F(DriverGlesTest, PerModeDepthBlendingAlphaTestAndTexture)
{
    ASSERT_TRUE(startgles());
    // A white texture's red and blue, half of its green: modulating with it
    // shows whether the mode textures.
    std::vector<uint16_t> texels(4, zu_test_rgb565(255, 128, 255));
    tdrivertexture texture = {3, 2, zu_platform_testtexture(texels.data(), 2, 1)};
    zu_tmaterial3d material{};
    material.flags = ZU_MATERIAL3D_NOMIPMAP;
    zu_material3d_sethandle3d(&material, &texture);

    enum { OPAQUE, TRANS, ADD, SUB, MUL, BINARY };
    const struct {
        int mode, blend;
        bool depth, textured;
    } table[] = {
        {ZU_RENDER_WIRE, OPAQUE, true, false},        {ZU_RENDER_FLAT, OPAQUE, true, false},
        {ZU_RENDER_FLATTRANS, TRANS, false, false},   {ZU_RENDER_FLATADD, ADD, false, false},
        {ZU_RENDER_FLATSUB, SUB, false, false},       {ZU_RENDER_FLATMUL, MUL, false, false},
        {ZU_RENDER_GOUR, OPAQUE, true, false},        {ZU_RENDER_GOURTRANS, TRANS, false, false},
        {ZU_RENDER_GOURADD, ADD, false, false},       {ZU_RENDER_GOURSUB, SUB, false, false},
        {ZU_RENDER_GOURMUL, MUL, false, false},       {ZU_RENDER_MAP, OPAQUE, true, true},
        {ZU_RENDER_MAPTRANS, TRANS, false, true},     {ZU_RENDER_MAPADD, ADD, false, true},
        {ZU_RENDER_MAPSUB, SUB, false, true},         {ZU_RENDER_MAPMUL, MUL, false, true},
        {ZU_RENDER_MAPBINARY, BINARY, true, true},    {ZU_RENDER_MAPALPHA, TRANS, false, true},
        {ZU_RENDER_GOURMAP, OPAQUE, true, true},      {ZU_RENDER_GOURMAPTRANS, TRANS, false, true},
        {ZU_RENDER_GOURMAPADD, ADD, false, true},     {ZU_RENDER_GOURMAPSUB, SUB, false, true},
        {ZU_RENDER_GOURMAPMUL, MUL, false, true},     {ZU_RENDER_GOURMAPBINARY, BINARY, true, true},
        {ZU_RENDER_GOURMAPALPHA, TRANS, false, true},
    };
    const int background[3] = {200, 100, 40}, source[3] = {60, 160, 220}, behind[3] = {0, 255, 0};
    const float texel[3] = {1.0f, 32.0f / 63.0f, 1.0f};
    const int steps[3] = {31, 63, 31};
    for (const auto &c : table)
        for (int alpha : {128, 192}) {
            SCOPED_TRACE(testing::Message() << zu_render_modename[c.mode] << " alpha " << alpha);
            frame(background[0], background[1], background[2]);
            if (c.mode == ZU_RENDER_WIRE) {
                // Lines of the outline only: a square's edge through the
                // centre row.
                zu_test_glespolygon(&material, alpha, c.mode,
                                    {{0.2f, -50, 100, 60, 160, 220, 0, 0}, {0.2f, 50, 100, 60, 160, 220, 0, 0}});
            } else {
                square(&material, alpha, c.mode, 100, 50, source[0], source[1], source[2]);
            }
            zu_driver_render3dstop();
            read();
            uint16_t d565 = at(10, 10);
            float d[3] = {zu_test_red5(d565) / 31.0f, zu_test_green6(d565) / 63.0f, zu_test_blue5(d565) / 31.0f};
            float a = (float)alpha / 256.0f;
            bool drawn = c.blend != BINARY || a > 0.5f;
            int expected[3];
            for (int i = 0; i < 3; i++) {
                float s = (float)source[i] / 256.0f * (c.textured ? texel[i] : 1.0f), v;
                switch (drawn ? c.blend : -1) {
                case TRANS:
                    v = s * a + d[i] * (1.0f - a);
                    break;
                case ADD:
                    v = s + d[i];
                    break;
                case SUB:
                    v = d[i] * (1.0f - s);
                    break;
                case MUL:
                    v = 2.0f * s * d[i];
                    break;
                case OPAQUE:
                case BINARY:
                    v = s;
                    break;
                default:
                    v = d[i];
                    break;
                }
                expected[i] = (int)std::lround((v < 1.0f ? v : 1.0f) * (float)steps[i]);
            }
            uint16_t want = (uint16_t)(expected[0] << 11 | expected[1] << 5 | expected[2]);
            int x = c.mode == ZU_RENDER_WIRE ? 160 : 180;
            EXPECT_TRUE(zu_test_near565(at(x, 239), want)) << std::hex << at(x, 239) << " expected " << want;

            // The same again, then an opaque square behind it.
            frame(background[0], background[1], background[2]);
            if (c.mode == ZU_RENDER_WIRE)
                zu_test_glespolygon(&material, alpha, c.mode,
                                    {{0.2f, -50, 100, 60, 160, 220, 0, 0}, {0.2f, 50, 100, 60, 160, 220, 0, 0}});
            else
                square(&material, alpha, c.mode, 100, 50, source[0], source[1], source[2]);
            square(nullptr, 255, ZU_RENDER_FLAT, 200, 100, behind[0], behind[1], behind[2]);
            zu_driver_render3dstop();
            read();
            bool hidden = c.depth && drawn;
            uint16_t green = zu_test_rgb565(0, 255, 0);
            EXPECT_EQ(at(x, 239) != green, hidden) << std::hex << at(x, 239);
        }
    zu_platform_testdeletetexture(texture.name);
}

// A polygon is a fan from its first vertex: corners a, b, c, d give the
// triangles (a, b, c) and (a, c, d), so the shaded quad's a-c diagonal
// carries the colour of a and c, and the quad is covered whole.
TEST_F(DriverGlesTest, QuadIsTheTrianglesABCAndACD)
{
    ASSERT_TRUE(startgles());
    frame(0, 0, 0);
    zu_test_glespolygon(nullptr, 255, ZU_RENDER_GOURMAP,
                        {{-40, -40, 100, 255, 255, 0, 0, 0},
                         {40, -40, 100, 0, 255, 0, 256, 0},
                         {40, 40, 100, 255, 255, 0, 256, 256},
                         {-40, 40, 100, 0, 255, 0, 0, 256}});
    const tdriver &d = ptr_tdriver;
    ASSERT_EQ(d.render3dbatchcount, 6);
    const tdriververtex *b = d.render3dbatch;
    const float xs[6] = {-40, 40, 40, -40, 40, -40}, ys[6] = {-40, -40, 40, -40, 40, 40};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(b[i].x, xs[i]) << i;
        EXPECT_EQ(b[i].y, ys[i]) << i;
        EXPECT_EQ(b[i].z, 100.0f);
        EXPECT_EQ(b[i].green, 255.0f / 256.0f);
        EXPECT_EQ(b[i].alpha, 255.0f / 256.0f);
        EXPECT_EQ(b[i].u, xs[i] > 0 ? 1.0f : 0.0f);
        EXPECT_EQ(b[i].v, ys[i] > 0 ? 1.0f : 0.0f);
    }
    zu_driver_render3dstop();
    read();
    // Corners on screen: x 64..256, y 143..335.
    EXPECT_GE(zu_test_red5(at(160, 239)), 29);
    EXPECT_GE(zu_test_red5(at(70, 150)), 26);
    EXPECT_LE(zu_test_red5(at(250, 150)), 5);
    int holes = 0;
    for (int y = 145; y <= 333; y++)
        for (int x = 66; x <= 254; x++)
            holes += zu_test_green6(at(x, y)) < 60;
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(at(60, 239), 0);
}

// In wire mode a triangle is its three edges, the closing one included,
// and nothing inside.
TEST_F(DriverGlesTest, WireTriangleIsThreeLinesWithTheClosingOne)
{
    ASSERT_TRUE(startgles());
    frame(0, 0, 0);
    zu_test_glespolygon(
        nullptr, 255, ZU_RENDER_WIRE,
        {{-40, -40, 100, 255, 255, 255, 0, 0}, {40, -40, 100, 255, 255, 255, 0, 0}, {0, 40, 100, 255, 255, 255, 0, 0}});
    const tdriver &d = ptr_tdriver;
    ASSERT_EQ(d.render3dbatchcount, 6);
    const float xs[6] = {-40, 40, 40, 0, 0, -40};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(d.render3dbatch[i].x, xs[i]) << i;
    zu_driver_render3dstop();
    read();
    // Corners (64, 143), (256, 143), (160, 335): the middle of each edge
    // has a lit pixel within one pixel.
    const int middles[3][2] = {{160, 143}, {208, 239}, {112, 239}};
    for (const auto &m : middles)
        EXPECT_LT(countnot(m[0] - 1, m[1] - 1, m[0] + 1, m[1] + 1, 0), 9) << m[0] << ", " << m[1];
    EXPECT_EQ(countnot(140, 190, 180, 230, 0), 0);
}

// Polygons sharing mode and material wait in one batch for one draw; a
// change of material or of mode draws what waits first.
TEST_F(DriverGlesTest, PolygonsSharingModeAndMaterialAreOneDraw)
{
    ASSERT_TRUE(startgles());
    zu_tmaterial3d one{}, two{};
    frame(0, 0, 0);
    const uint16_t black = 0;
    auto left = [](zu_tmaterial3d *m, int mode) {
        zu_test_glespolygon(m, 255, mode,
                            {{-60, -20, 100, 255, 0, 0, 0, 0},
                             {-20, -20, 100, 255, 0, 0, 0, 0},
                             {-20, 20, 100, 255, 0, 0, 0, 0},
                             {-60, 20, 100, 255, 0, 0, 0, 0}});
    };
    auto right = [](zu_tmaterial3d *m, int mode) {
        zu_test_glespolygon(m, 255, mode,
                            {{20, -20, 100, 0, 0, 255, 0, 0},
                             {60, -20, 100, 0, 0, 255, 0, 0},
                             {60, 20, 100, 0, 0, 255, 0, 0},
                             {20, 20, 100, 0, 0, 255, 0, 0}});
    };
    left(&one, ZU_RENDER_FLAT);
    right(&one, ZU_RENDER_FLAT);
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 12);
    read();
    EXPECT_EQ(at(70, 239), black);
    EXPECT_EQ(at(250, 239), black);

    // Another material: both are drawn, the new polygon waits.
    left(&two, ZU_RENDER_FLAT);
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 6);
    read();
    EXPECT_EQ(at(70, 239), zu_test_rgb565(255, 0, 0));
    EXPECT_EQ(at(250, 239), zu_test_rgb565(0, 0, 255));

    // Another mode, the same material: the waiting polygon is drawn.
    right(&two, ZU_RENDER_GOUR);
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 6);
    // The same mode and material with another alpha stays in the batch.
    zu_test_glespolygon(&two, 10, ZU_RENDER_GOUR,
                        {{-5, -5, 90, 0, 255, 0, 0, 0}, {5, -5, 90, 0, 255, 0, 0, 0}, {5, 5, 90, 0, 255, 0, 0, 0}});
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 9);
    EXPECT_EQ(ptr_tdriver.render3dbatch[8].alpha, 10.0f / 256.0f);
    zu_driver_render3dstop();
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 0);
    read();
    EXPECT_EQ(at(170, 232), zu_test_rgb565(0, 255, 0));
}

// Polygons of more than 89 points after the batch's threshold: the batch is
// drawn whenever the next triangle or line would not fit, and the polygon
// comes out whole.
TEST_F(DriverGlesTest, LargePolygonsFlushInsideAndDrawWhole)
{
    ASSERT_TRUE(startgles());
    const float pi2 = 6.2831853f;
    for (int mode : {ZU_RENDER_FLAT, ZU_RENDER_WIRE}) {
        SCOPED_TRACE(zu_render_modename[mode]);
        frame(0, 0, 0);
        // 2633 triangles far off the view's left: 7899 vertices, under the
        // threshold, so the big polygon's begin keeps them.
        for (int i = 0; i < 7899 / (mode == ZU_RENDER_WIRE ? 6 : 3); i++)
            zu_test_glespolygon(
                nullptr, 255, mode,
                {{-1000, 0, 100, 9, 9, 9, 0, 0}, {-1001, 0, 100, 9, 9, 9, 0, 0}, {-1000, 1, 100, 9, 9, 9, 0, 0}});
        int before = ptr_tdriver.render3dbatchcount;
        ASSERT_LE(before, ZU_DRIVER_BATCHTHRESHOLD);
        ASSERT_GT(before, ZU_DRIVER_NBBATCHVERTEX - 300);
        // A disc of radius 40 with 256 points.
        zu_driver_render3dshader(nullptr, 255, mode, 1);
        zu_driver_render3dbegin(256);
        for (int i = 0; i < 256; i++) {
            float a = pi2 * (float)i / 256.0f;
            zu_driver_render3dvertex(40.0f * std::cos(a), 40.0f * std::sin(a), 100, 255, 255, 255, 0, 0);
        }
        zu_driver_render3dend();
        int added = mode == ZU_RENDER_WIRE ? 512 : 762;
        int per = mode == ZU_RENDER_WIRE ? 2 : 3;
        int fitted = (ZU_DRIVER_NBBATCHVERTEX - before) / per * per;
        EXPECT_EQ(ptr_tdriver.render3dbatchcount, added - fitted);
        zu_driver_render3dstop();
        read();
        if (mode == ZU_RENDER_FLAT) {
            // Every pixel well inside the disc (radius 96 pixels) is lit.
            int holes = 0;
            for (int y = 239 - 94; y <= 239 + 94; y++)
                for (int x = 160 - 94; x <= 160 + 94; x++) {
                    float dx = (float)x + 0.5f - 160.0f, dy = (float)y + 0.5f - 239.0f;
                    if (dx * dx + dy * dy < 93.0f * 93.0f) holes += at(x, y) != 0xFFFF;
                }
            EXPECT_EQ(holes, 0);
        } else {
            // The whole outline: lit pixels near every point of the circle.
            int gaps = 0;
            for (int i = 0; i < 64; i++) {
                float a = pi2 * (float)i / 64.0f;
                int x = (int)std::lround(160.0f + 96.0f * std::cos(a)),
                    y = (int)std::lround(239.0f + 96.0f * std::sin(a));
                gaps += countnot(x - 1, y - 1, x + 1, y + 1, 0) == 0;
            }
            EXPECT_EQ(gaps, 0);
            EXPECT_EQ(countnot(140, 220, 180, 260, 0), 0);
        }
    }
}

// The projection: the view's centre at column 160 and row 240 (one to the
// right of and below the software renderer's pixel 159, 239), the near
// plane at 15.9, the far plane of the clip window, the viewport exactly on
// the clip window, its last row and column included, and the landscape
// mode drawn a quarter turn round on the portrait device.
TEST_F(DriverGlesTest, ProjectionNearPlaneViewportAndTurnedMode)
{
    ASSERT_TRUE(startgles());
    const uint16_t white = 0xFFFF;
    auto quarter = [](float z) {
        zu_test_glespolygon(nullptr, 255, ZU_RENDER_FLAT,
                            {{0, 0, z, 255, 255, 255, 0, 0},
                             {100, 0, z, 255, 255, 255, 0, 0},
                             {100, 100, z, 255, 255, 255, 0, 0},
                             {0, 100, z, 255, 255, 255, 0, 0}});
    };
    frame(0, 0, 0);
    quarter(100);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(at(160, 300), white);
    EXPECT_EQ(at(159, 300), 0);
    EXPECT_EQ(at(200, 240), white);
    EXPECT_EQ(at(200, 239), 0);
    // 100 units at depth 100 are 240 pixels: to the screen's edge.
    EXPECT_EQ(at(319, 300), white);
    EXPECT_EQ(at(200, 479), white);

    const struct {
        float z;
        bool drawn;
    } depths[] = {{15.0f, false}, {15.8f, false}, {16.0f, true}, {999.0f, true}, {1001.0f, false}};
    zu_eng3d_setclipping(0, 319, 0, 479, 1000);
    for (const auto &c : depths) {
        frame(0, 0, 0);
        square(nullptr, 255, ZU_RENDER_FLAT, c.z, c.z, 255, 255, 255);
        zu_driver_render3dstop();
        read();
        EXPECT_EQ(at(161, 240) == white, c.drawn) << "depth " << c.z;
    }

    // A clip window: the viewport covers its columns and its rows.
    zu_eng3d_setclipping(40, 199, 100, 299, 32767);
    frame(0, 0, 0);
    square(nullptr, 255, ZU_RENDER_FLAT, 100, 10000, 255, 255, 255);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(countnot(40, 100, 199, 299, white), 0);
    EXPECT_EQ(countnot(0, 0, 319, 479, 0), 160 * 200);

    // Landscape: screen (x, y) is device pixel (319 - y, x).
    zu_eng3d_uninstall();
    zu_screen_setmode(0, 0, 0, 1, "");
    zu_eng3d_install(ZU_ENG3D_HARDWARE, 90);
    ASSERT_EQ(zu_screen_getsizex(), 480);
    frame(0, 0, 0);
    quarter(100);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(ptr_tdriver.render3dturned, 1);
    EXPECT_EQ(at(159, 300), white);
    EXPECT_EQ(at(160, 300), 0);
    EXPECT_EQ(at(100, 240), white);
    EXPECT_EQ(at(100, 239), 0);
    // The view spans the 320 rows of the landscape screen: 100 units at
    // depth 100 are 160 pixels.
    EXPECT_EQ(at(0, 399), white);
    EXPECT_EQ(at(0, 400), 0);
}

// The clear: the background colour over the whole screen, nothing with an
// empty clip window; a mode 0 shader draws nothing.
TEST_F(DriverGlesTest, ClearAndTheNullMode)
{
    ASSERT_TRUE(startgles());
    frame(8, 64, 255);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(countnot(0, 0, W - 1, H - 1, zu_test_rgb565(8, 64, 255)), 0);

    zu_eng3d_setclipping(10, 5, 0, 479, 1000);
    ASSERT_EQ(ptr_teng3d.flags & ZU_ENG3D_CLIPVALID, 0);
    zu_eng3d_setbackgroundcolor(255, 0, 0);
    zu_driver_render3dclearscreen();
    read();
    EXPECT_EQ(countnot(0, 0, W - 1, H - 1, zu_test_rgb565(8, 64, 255)), 0);

    zu_eng3d_setclipping(0, 319, 0, 479, 1000);
    frame(0, 0, 0);
    square(nullptr, 255, ZU_RENDER_NULL, 100, 50, 255, 255, 255);
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 0);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(countnot(0, 0, W - 1, H - 1, 0), 0);

    // A blended mode's depth mask does not keep the next clear from
    // clearing depth: the opaque square at depth 200 shows.
    frame(0, 0, 0);
    square(nullptr, 255, ZU_RENDER_FLAT, 100, 50, 255, 0, 0);
    square(nullptr, 128, ZU_RENDER_FLATTRANS, 100, 50, 0, 0, 255);
    zu_driver_render3dflushbatch();
    frame(0, 0, 0);
    square(nullptr, 255, ZU_RENDER_FLAT, 200, 100, 0, 255, 0);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(at(180, 239), zu_test_rgb565(0, 255, 0));
}

// The shader's alpha is clamped to 0..255, as the software back end does:
// a negative one leaves the destination as it is.
TEST_F(DriverGlesTest, ShaderAlphaIsClamped)
{
    ASSERT_TRUE(startgles());
    const struct {
        int alpha;
        float stored;
    } cases[] = {{-50, 0.0f}, {-1, 0.0f}, {0, 0.0f}, {255, 255.0f / 256.0f}, {300, 255.0f / 256.0f}};
    for (const auto &c : cases) {
        zu_driver_render3dshader(nullptr, c.alpha, ZU_RENDER_FLATTRANS, 1);
        EXPECT_EQ(ptr_tdriver.render3dvertexalpha, c.stored) << c.alpha;
    }
    frame(40, 80, 120);
    square(nullptr, -50, ZU_RENDER_FLATTRANS, 100, 50, 255, 255, 255);
    EXPECT_EQ(ptr_tdriver.render3dbatch[0].alpha, 0.0f);
    zu_driver_render3dstop();
    read();
    EXPECT_EQ(at(180, 239), zu_test_rgb565(40, 80, 120));
}

// Filters: nearest unless the material filters, trilinear only when it
// asks for mip-maps and flag 0x20 is clear. A 2 x 2 checker of red and blue
// with a green 1 x 1 second level: magnified over a square, nearest keeps
// the texels pure where they meet and linear mixes them; minified 1024
// times, only a trilinear filter reaches the green level.
TEST_F(DriverGlesTest, FiltersFollowTheMaterialAndFlag0x20)
{
    ASSERT_TRUE(startgles());
    const uint16_t red = zu_test_rgb565(255, 0, 0), blue = zu_test_rgb565(0, 0, 255);
    std::vector<uint16_t> levels = {red, blue, blue, red, zu_test_rgb565(0, 255, 0)};
    tdrivertexture texture = {3, 2, zu_platform_testtexture(levels.data(), 2, 2)};
    const struct {
        int flags;
        bool nomipmapflag;
        int repeats;
        int expect; // 0 pure texel, 1 mixed texels, 2 the green level
    } cases[] = {
        {ZU_MATERIAL3D_NOMIPMAP | ZU_MATERIAL3D_NOFILTERING, false, 1, 0},
        {ZU_MATERIAL3D_NOMIPMAP, false, 1, 1},
        {ZU_MATERIAL3D_NOFILTERING, true, 1, 0},
        {0, true, 1, 1},
        {0, false, 1024, 2},
        {0, true, 1024, 1},
        {ZU_MATERIAL3D_NOMIPMAP, false, 1024, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " 0x20 " << c.nomipmapflag << " repeats "
                                        << c.repeats);
        zu_tmaterial3d material{};
        material.flags = c.flags;
        zu_material3d_sethandle3d(&material, &texture);
        if (c.nomipmapflag)
            ptr_teng3d.flags |= ZU_ENG3D_NOMIPMAP;
        else
            ptr_teng3d.flags &= ~ZU_ENG3D_NOMIPMAP;
        frame(0, 0, 0);
        // The square's centre (160, 239) is where four texels meet, and
        // (220, 299) the middle of a red one.
        float t = 256.0f * (float)c.repeats;
        zu_test_glespolygon(&material, 255, ZU_RENDER_MAP,
                            {{-50, -50, 100, 255, 255, 255, 0, 0},
                             {50, -50, 100, 255, 255, 255, t, 0},
                             {50, 50, 100, 255, 255, 255, t, t},
                             {-50, 50, 100, 255, 255, 255, 0, t}});
        zu_driver_render3dstop();
        read();
        uint16_t centre = at(160, 239), inside = at(220, 299);
        bool green = zu_test_green6(centre) > 40 && zu_test_red5(centre) < 4 && zu_test_blue5(centre) < 4;
        EXPECT_EQ(green, c.expect == 2) << std::hex << centre;
        if (c.repeats == 1) {
            EXPECT_TRUE(zu_test_near565(inside, red)) << std::hex << inside;
            bool mixed = zu_test_red5(centre) > 8 && zu_test_blue5(centre) > 8;
            EXPECT_EQ(mixed, c.expect == 1) << std::hex << centre;
        }
    }
    zu_platform_testdeletetexture(texture.name);
}

// The colour buffer read back as RGBA bytes, bottom row first; a request
// wider or taller than the framebuffer gets zeros where it ends.
TEST_F(DriverGlesTest, ColourBufferReadsBackBottomUp)
{
    ASSERT_TRUE(startgles());
    frame(0, 0, 0);
    zu_test_glespolygon(nullptr, 255, ZU_RENDER_FLAT,
                        {{-50, -50, 100, 255, 0, 0, 0, 0},
                         {50, -50, 100, 255, 0, 0, 0, 0},
                         {50, 0, 100, 0, 0, 255, 0, 0},
                         {-50, 0, 100, 0, 0, 255, 0, 0}});
    // Still in the batch: the read-back draws it first.
    std::vector<uint8_t> rgba((size_t)400 * 500 * 4, 7);
    ASSERT_EQ(zu_driver_render3dreadcolor(rgba.data(), 400, 500), 0);
    zu_driver_render3dstop();
    read();
    int bad = 0;
    for (int y = 0; y < 500; y++)
        for (int x = 0; x < 400; x++) {
            const uint8_t *p = &rgba[((size_t)y * 400 + x) * 4];
            uint16_t got = zu_test_rgb565(p[0], p[1], p[2]);
            bool outside = x >= W || y >= H;
            uint16_t want = outside ? 0 : at(x, H - 1 - y);
            bad += got != want || (outside && p[3] != 0);
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(zu_test_red5(at(160, 150)), zu_test_red5(at(160, 230)));
    EXPECT_NE(at(160, 230), 0);
    EXPECT_EQ(zu_driver_render3dreadcolor(nullptr, 4, 4), -1);
}

// The back end's operations are script operations of the driver, and
// without a drawing surface the batch still fills and empties.
TEST_F(DriverGlesTest, ScriptOperationsWithoutASurface)
{
    zu_screen_setmode(0, 0, 0, 0, "");
    zu_eng3d_install(ZU_ENG3D_HARDWARE, 90);
    ASSERT_NE(ptr_tdriver.render3dbatch, nullptr);
    auto install = [](zu_twex *c) { zu_driver_ginstall(c); };
    zu_testrun("t", "zu_driver_render3dstart", {}, install);
    zu_testrun("t", "zu_driver_render3dshader",
               {zu_testpointer(nullptr), zu_testint(64), zu_testint(ZU_RENDER_GOUR), zu_testint(1)}, install);
    EXPECT_EQ(ptr_tdriver.render3dcurrentmode, ZU_RENDER_GOUR);
    EXPECT_EQ(ptr_tdriver.render3dvertexalpha, 0.25f);
    zu_testrun("t", "zu_driver_render3dbegin", {zu_testint(3)}, install);
    for (int i = 0; i < 3; i++)
        zu_testrun("t", "zu_driver_render3dvertex",
                   {zu_testfloat((float)i), zu_testfloat(2), zu_testfloat(20), zu_testfloat(128), zu_testfloat(64),
                    zu_testfloat(32), zu_testfloat(256), zu_testfloat(512)},
                   install);
    zu_testrun("t", "zu_driver_render3dend", {}, install);
    ASSERT_EQ(ptr_tdriver.render3dbatchcount, 3);
    const tdriververtex &v = ptr_tdriver.render3dbatch[2];
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.red, 0.5f);
    EXPECT_EQ(v.blue, 0.125f);
    EXPECT_EQ(v.u, 1.0f);
    EXPECT_EQ(v.v, 2.0f);
    zu_testrun("t", "zu_driver_render3dstop", {}, install);
    EXPECT_EQ(ptr_tdriver.render3dbatchcount, 0);
    zu_eng3d_uninstall();
    EXPECT_EQ(ptr_tdriver.render3dbatch, nullptr);
}

} // namespace
