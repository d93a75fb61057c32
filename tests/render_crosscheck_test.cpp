// The two renderers check each other: the same frames, handed to the
// pipeline through the immediate interface, drawn by the software
// rasteriser into the screen buffer and by the GL ES back end into the
// drawing surface, must agree in coverage, colour and depth order, in the
// portrait and the rotated screen mode.
//
// Tolerances, and why:
// - Coverage may differ only within two pixels of a polygon's edge: the
//   software centres its projection on pixel (min + max) / 2 of the clip
//   window, GL on the window's middle, up to a pixel apart, and the fill
//   conventions differ by a fraction of a pixel (the software walks edges
//   from each vertex's own row, GL samples pixel centres). The clip
//   window's own border is exact: both cover it to its last row and column.
// - Over pixels both drew farther than that from every edge, the mean
//   absolute difference per channel is within one and a half RGB565 steps
//   (12 of 255 for red and blue, 6 for green): one step for the colour
//   scales, since the GL back end hands colour / 256 to a framebuffer of 31
//   or 63 levels per unit where the software keeps the top bits of the byte
//   (a flat red of 200 is 24 of 31 on GL and 25 on the software side), and
//   half a step for the ordered dither and the rounding of interpolated
//   colours and texel positions. Measured: up to 1.1 steps (gouraud green).
// - Depth order: where opaque layers of distinct colours overlap, every
//   interior pixel shows the same layer in both.
// No vertex is nearer than 16 units: the GL near plane cuts at 15.9.
#include "zu_test.h"
#include "zu_testobj3d.h"
#include "zu_testrooms.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_shadow3d.h"
#include "zu_skin.h"
#include "zu_world3d.h"
#include "zu_xarray.h"
#include "../platform/zu_platform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int SIDE = 512; // texture edge

struct tvertex {
    float x = 0, y = 0, z = 0;
    float r = 255, g = 255, b = 255;
    float u = 0, v = 0; // 256 per repeat
};

struct tpolygon {
    int mode;
    int alpha, r, g, b; // the shader slot
    std::vector<tvertex> v;
};

struct tframe {
    const char *name;
    std::vector<tpolygon> polygons;
    bool layers; // opaque layers of distinct flat colours: depth order compared
};

tpolygon flat(int mode, int alpha, int r, int g, int b, std::vector<tvertex> v)
{
    for (tvertex &p : v)
        p.r = p.g = p.b = 255;
    return {mode, alpha, r, g, b, v};
}

tpolygon gour(int mode, int alpha, std::vector<tvertex> v) { return {mode, alpha, 255, 255, 255, v}; }

// A square at depth z, half size h, centred at x, y.
std::vector<tvertex> square(float x, float y, float z, float h)
{
    return {{x - h, y - h, z, 0, 0, 0, 0, 0},
            {x + h, y - h, z, 0, 0, 0, 255, 0},
            {x + h, y + h, z, 0, 0, 0, 255, 255},
            {x - h, y + h, z, 0, 0, 0, 0, 255}};
}

std::vector<tframe> frames()
{
    std::vector<tframe> f;
    f.push_back(
        {"flat",
         {flat(ZU_RENDER_FLAT, 255, 200, 60, 40, {{-40, -50, 100}, {30, -45, 110}, {35, 40, 120}, {-35, 45, 105}}),
          flat(ZU_RENDER_FLAT, 255, 60, 180, 90, {{10, -60, 200}, {90, -20, 220}, {40, 70, 210}})},
         false});
    f.push_back({"gouraud",
                 {gour(ZU_RENDER_GOUR, 255,
                       {{-60, -70, 150, 250, 40, 40}, {60, -50, 180, 40, 250, 40}, {-10, 80, 160, 40, 40, 250}}),
                  gour(ZU_RENDER_GOUR, 255,
                       {{20, 10, 90, 200, 200, 60},
                        {50, 20, 100, 60, 200, 200},
                        {45, 50, 95, 200, 60, 200},
                        {15, 45, 92, 120, 120, 120}})},
                 false});
    // An opaque back with translucent, additive and multiplied layers in
    // front, drawn far to near from the depth buckets.
    std::vector<tvertex> back = square(0, 0, 300, 150);
    back[0].r = 200, back[0].g = 60, back[0].b = 60;
    back[1].r = 60, back[1].g = 200, back[1].b = 60;
    back[2].r = 60, back[2].g = 60, back[2].b = 200;
    back[3].r = 180, back[3].g = 180, back[3].b = 180;
    f.push_back(
        {"blended",
         {gour(ZU_RENDER_GOUR, 255, back), flat(ZU_RENDER_FLATTRANS, 128, 250, 200, 0, square(-15, -20, 150, 45)),
          flat(ZU_RENDER_FLATADD, 255, 60, 40, 90, square(20, 10, 120, 30)),
          flat(ZU_RENDER_FLATMUL, 255, 200, 128, 255, square(0, 40, 180, 50)),
          gour(ZU_RENDER_GOURTRANS, 100,
               {{-50, 30, 130, 250, 250, 250}, {10, 60, 140, 250, 60, 60}, {-40, 90, 135, 60, 60, 250}})},
         false});
    std::vector<tvertex> mapped = square(-5, -10, 160, 80);
    std::vector<tvertex> shaded = {{-30, 20, 90, 250, 200, 120, 30, 40},
                                   {40, 30, 110, 120, 250, 200, 220, 60},
                                   {0, 70, 100, 200, 120, 250, 120, 240}};
    f.push_back(
        {"textured", {flat(ZU_RENDER_MAP, 255, 255, 255, 255, mapped), gour(ZU_RENDER_GOURMAP, 255, shaded)}, false});
    // Opaque layers drawn out of depth order.
    f.push_back({"layers",
                 {flat(ZU_RENDER_FLAT, 255, 250, 30, 30, square(-10, -10, 120, 40)),
                  flat(ZU_RENDER_FLAT, 255, 30, 30, 250, square(25, 25, 200, 70)),
                  flat(ZU_RENDER_FLAT, 255, 30, 250, 30, square(-30, 0, 80, 20)),
                  flat(ZU_RENDER_FLAT, 255, 250, 250, 30, square(0, -30, 160, 50))},
                 true});
    return f;
}

// A texture smooth at texel scale: neighbouring texels differ by a few
// levels, so GL's and the software's sub-texel positions give near colours.
zu_tbitmap *smoothtexture()
{
    zu_tbitmap *b = zu_bitmap_create("smooth", SIDE, SIDE, 16);
    const float k = 6.2831853f / SIDE;
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            int r = 128 + (int)(100 * std::sin(k * x)), g = 128 + (int)(100 * std::cos(k * y));
            int bl = 128 + (int)(60 * std::sin(k * (x + y)));
            ((uint16_t *)b->picture)[y * SIDE + x] = (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (bl >> 3));
        }
    return b;
}

int channel(uint16_t p, int c) { return c == 0 ? (p >> 8) & 0xF8 : c == 1 ? (p >> 3) & 0xFC : (p << 3) & 0xF8; }

struct tclip {
    int xmin, xmax, ymin, ymax;
};

struct tpicture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
};

class RenderCrossCheckTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        zu_test_startsurface(320, 480);
        if (ptr_tdriver.view == nullptr) GTEST_SKIP() << "no GL ES 1.1 surface";
        cells = static_cast<zu_tmaterial3d *>(zu_mem_clearalloc((int)sizeof(zu_tmaterial3d)));
        zu_material3d_setbitmap(cells, smoothtexture());
        // Dynamic: the software renderer takes its full RGB565 path; no
        // mip-maps and no filtering: both sample the nearest texel.
        zu_material3d_setdynamic(cells, 1);
        zu_material3d_setmipmap(cells, 0);
        zu_material3d_setfiltering(cells, 0);
    }
    void TearDown() override
    {
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        if (cells != nullptr) {
            zu_bitmap_free(zu_material3d_getbitmap(cells));
            zu_mem_dealloc(cells);
        }
        zu_driver_stopscreen();
        zu_platform_setscreenbounds(320, 480);
        ZuDriverTest::TearDown();
    }

    // The frame drawn by one renderer, as the screen mode shows it.
    // The clip window is the whole screen unless one is given.
    tpicture draw(const tframe &frame, bool hardware, int screenmode, const tclip *clip = nullptr)
    {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        zu_eng3d_install(hardware ? ZU_ENG3D_HARDWARE : 0, 2000);
        if (clip != nullptr)
            zu_eng3d_setclipping(clip->xmin, clip->xmax, clip->ymin, clip->ymax, 4000);
        else
            zu_eng3d_setclipping(0, w - 1, 0, h - 1, 4000);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_material3d_render3dloadmaterial(1, cells);
        if (!hardware) {
            uint16_t *screen = ptr_teng3d.screenbuffer;
            for (int i = 0; i < w * h; i++)
                screen[i] = 0;
        }
        zu_eng3d_clearscreen();
        zu_teng3dmatrix identity;
        zu_eng3d_matrixsetidentity(&identity);
        zu_eng3d_begin3d();
        zu_render_camera(0, 0, 0, &identity);
        for (const tpolygon &p : frame.polygons) {
            zu_render_shader(0, 0, p.alpha, p.r, p.g, p.b, p.mode);
            zu_render_begin(2);
            for (const tvertex &v : p.v) {
                zu_render_vertex(v.x, v.y, v.z, v.r, v.g, v.b);
                zu_render_mapchannel(v.u, v.v);
            }
            zu_render_end();
        }
        zu_eng3d_end3d();

        tpicture out;
        out.width = w, out.height = h;
        out.pixels.resize((size_t)w * h);
        if (!hardware) {
            std::copy(ptr_teng3d.screenbuffer, ptr_teng3d.screenbuffer + (size_t)w * h, out.pixels.begin());
        } else {
            std::vector<uint8_t> rgba(320 * 480 * 4);
            int bw = 0, bh = 0;
            EXPECT_EQ(zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &bw, &bh), 0);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    // The rotated mode is drawn a quarter turn round into
                    // the portrait surface: screen (x, y) lies at column
                    // 319 - y of row x.
                    size_t at = screenmode == 0 ? (size_t)y * bw + x : (size_t)x * bw + (bw - 1 - y);
                    const uint8_t *p = &rgba[at * 4];
                    out.pixels[(size_t)y * w + x] = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
                }
        }
        zu_material3d_render3dunloadmaterial(1, cells);
        zu_eng3d_uninstall();
        return out;
    }

    // Pixels within two pixels of a projected polygon edge or the border.
    std::vector<uint8_t> edges(const tframe &frame, int screenmode)
    {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        zu_eng3d_install(0, 2000);
        float cx = ptr_teng3d.centrex, cy = ptr_teng3d.centrey, g = ptr_teng3d.genericfov;
        zu_eng3d_uninstall();
        std::vector<std::vector<std::array<float, 2>>> outlines;
        for (const tpolygon &p : frame.polygons) {
            outlines.emplace_back();
            for (const tvertex &v : p.v)
                outlines.back().push_back({cx + v.x / (v.z * g), cy + v.y / (v.z * g)});
        }
        return edgemask(outlines, screenmode);
    }

    // Pixels within two pixels of an outline's edge or the border.
    std::vector<uint8_t> edgemask(const std::vector<std::vector<std::array<float, 2>>> &outlines, int screenmode)
    {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        std::vector<uint8_t> near((size_t)w * h, 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) near[(size_t)y * w + x] = 1;
        for (const auto &o : outlines) {
            size_t n = o.size();
            for (size_t i = 0; i < n; i++) {
                float ax = o[i][0], ay = o[i][1], bx = o[(i + 1) % n][0], by = o[(i + 1) % n][1];
                float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
                // The edge's box, kept on the screen before it is made integer.
                auto span = [](float a, float b, int last, int &lo, int &hi) {
                    lo = (int)std::clamp(std::min(a, b) - 3.0f, 0.0f, (float)last);
                    hi = (int)std::clamp(std::max(a, b) + 3.0f, 0.0f, (float)last);
                };
                int x0, x1, y0, y1;
                span(ax, bx, w - 1, x0, x1);
                span(ay, by, h - 1, y0, y1);
                for (int y = y0; y <= y1; y++)
                    for (int x = x0; x <= x1; x++) {
                        float px = x + 0.5f - ax, py = y + 0.5f - ay;
                        float t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
                        t = t < 0 ? 0 : t > 1 ? 1 : t;
                        float ex = px - t * dx, ey = py - t * dy;
                        if (ex * ex + ey * ey <= 4.0f) near[(size_t)y * w + x] = 1;
                    }
            }
        }
        return near;
    }

    // A frame of the scene at its count by one renderer, and the outlines
    // of the faces it showed (software only: both place the same points).
    tpicture drawscene(zu_tscn3d *scene, bool hardware, int screenmode,
                       std::vector<std::vector<std::array<float, 2>>> *outlines)
    {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        zu_eng3d_install(hardware ? ZU_ENG3D_HARDWARE : 0, 2000);
        zu_eng3d_setclipping(0, w - 1, 0, h - 1, 4000);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_scn3d_install(scene);
        if (!hardware)
            for (int i = 0; i < w * h; i++)
                ptr_teng3d.screenbuffer[i] = 0;
        zu_eng3d_clearscreen();
        zu_eng3d_begin3d();
        zu_scn3d_display(scene);
        zu_eng3d_end3d();
        if (outlines != nullptr)
            for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
                zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
                if (!(o->flags & ZU_OBJ3D_DISPLAY)) continue;
                for (int f = 0; f < o->nbface; f++) {
                    outlines->emplace_back();
                    for (int c = 0; c < o->face[f].nbpoint; c++) {
                        const float *p = o->projectedpoints.get() + 3 * o->pointface[o->face[f].firstpoint + c].point;
                        outlines->back().push_back({p[0], p[1]});
                    }
                }
            }
        tpicture out = readback(hardware, screenmode, w, h);
        zu_scn3d_uninstall(scene);
        zu_eng3d_uninstall();
        return out;
    }

    tpicture readback(bool hardware, int screenmode, int w, int h)
    {
        tpicture out;
        out.width = w, out.height = h;
        out.pixels.resize((size_t)w * h);
        if (!hardware) {
            std::copy(ptr_teng3d.screenbuffer, ptr_teng3d.screenbuffer + (size_t)w * h, out.pixels.begin());
            return out;
        }
        std::vector<uint8_t> rgba(320 * 480 * 4);
        int bw = 0, bh = 0;
        EXPECT_EQ(zu_platform_testreadrenderbuffer(rgba.data(), (int)rgba.size(), &bw, &bh), 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                size_t at = screenmode == 0 ? (size_t)y * bw + x : (size_t)x * bw + (bw - 1 - y);
                const uint8_t *p = &rgba[at * 4];
                out.pixels[(size_t)y * w + x] = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            }
        return out;
    }

    zu_tmaterial3d *cells = nullptr;
};

// The index of the layer colour nearest to a pixel.
// The two renderers agree away from polygon edges (near marks those pixels):
// the same pixels covered, colours within a few levels on average, and,
// given layer, the same polygon in front everywhere.
void expectagree(const tpicture &soft, const tpicture &gl, const std::vector<uint8_t> &near,
                 const std::function<int(uint16_t)> &layer)
{
    ASSERT_EQ(soft.pixels.size(), gl.pixels.size());
    int covered = 0, coverage = 0, interior = 0, order = 0;
    double diff[3] = {0, 0, 0};
    for (size_t i = 0; i < soft.pixels.size(); i++) {
        uint16_t s = soft.pixels[i], g = gl.pixels[i];
        covered += s != 0;
        if (near[i]) continue;
        if ((s != 0) != (g != 0)) {
            coverage++;
            continue;
        }
        if (s == 0) continue;
        interior++;
        for (int c = 0; c < 3; c++)
            diff[c] += std::abs(channel(s, c) - channel(g, c));
        if (layer) order += layer(s) != layer(g);
    }
    ASSERT_GT(covered, 2000);
    ASSERT_GT(interior, covered / 2);
    EXPECT_EQ(coverage, 0);
    EXPECT_LE(diff[0] / interior, 12.0) << "red";
    EXPECT_LE(diff[1] / interior, 6.0) << "green";
    EXPECT_LE(diff[2] / interior, 12.0) << "blue";
    EXPECT_EQ(order, 0);
}

int layerof(const tframe &frame, uint16_t p)
{
    int best = -1, bestd = 1 << 30;
    for (size_t i = 0; i < frame.polygons.size(); i++) {
        const tpolygon &l = frame.polygons[i];
        int d = std::abs(channel(p, 0) - l.r) + std::abs(channel(p, 1) - l.g) + std::abs(channel(p, 2) - l.b);
        if (d < bestd) best = (int)i, bestd = d;
    }
    return best;
}

TEST_F(RenderCrossCheckTest, SoftwareAndGlesFramesAgree)
{
    for (int screenmode = 0; screenmode < 2; screenmode++)
        for (const tframe &frame : frames()) {
            SCOPED_TRACE(std::string(frame.name) + (screenmode ? " rotated" : " portrait"));
            tpicture soft = draw(frame, false, screenmode);
            tpicture gl = draw(frame, true, screenmode);
            ASSERT_GT(std::count_if(gl.pixels.begin(), gl.pixels.end(), [](uint16_t p) { return p != 0; }), 2000);
            expectagree(soft, gl, edges(frame, screenmode),
                        frame.layers ? std::function<int(uint16_t)>([&](uint16_t p) { return layerof(frame, p); })
                                     : nullptr);
        }
}

// A wall far wider than the view covers exactly the clip window in both
// renderers: its first and last rows and columns drawn, nothing outside,
// for the whole screen and for a window off the screen's centre.
TEST_F(RenderCrossCheckTest, ClipWindowIsCoveredToItsLastRowAndColumn)
{
    tframe wall = {"wall", {flat(ZU_RENDER_FLAT, 255, 200, 60, 40, square(0, 0, 100, 4000))}, false};
    for (int screenmode = 0; screenmode < 2; screenmode++) {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        const tclip windows[] = {{0, w - 1, 0, h - 1}, {10, w - 31, 20, h - 41}};
        for (const tclip &c : windows)
            for (bool hardware : {false, true}) {
                SCOPED_TRACE(std::string(hardware ? "GL" : "software") + (screenmode ? " rotated " : " portrait ") +
                             std::to_string(c.xmin) + ".." + std::to_string(c.xmax) + " x " + std::to_string(c.ymin) +
                             ".." + std::to_string(c.ymax));
                tpicture p = draw(wall, hardware, screenmode, &c);
                int missing = 0, outside = 0;
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++) {
                        bool inside = x >= c.xmin && x <= c.xmax && y >= c.ymin && y <= c.ymax;
                        bool drawn = p.pixels[(size_t)y * w + x] != 0;
                        missing += inside && !drawn;
                        outside += !inside && drawn;
                    }
                EXPECT_EQ(missing, 0);
                EXPECT_EQ(outside, 0);
            }
    }
}

// The layer colour of the layered scene nearest to a pixel.
int scenelayer(uint16_t p)
{
    const int colour[4][3] = {{250, 30, 30}, {30, 30, 250}, {30, 250, 30}, {250, 250, 30}};
    int best = -1, bestd = 1 << 30;
    for (int i = 0; i < 4; i++) {
        int d = std::abs(channel(p, 0) - colour[i][0]) + std::abs(channel(p, 1) - colour[i][1]) +
                std::abs(channel(p, 2) - colour[i][2]);
        if (d < bestd) best = i, bestd = d;
    }
    return best;
}

// A scene for both renderers: flat, gouraud, textured, blended, morphing
// and key-animated objects in front of a camera moved by keys. Every point
// stays deeper than 16 units along the whole path.
struct tscenebuild {
    zu_tscn3d *scene;
    int object = -1;

    // A quad of half size h about the pivot, facing the camera.
    zu_tobj3d *quad(float x, float y, float z, float h, int mode, std::array<int, 4> colour)
    {
        zu_scn3d_insertobj3d(scene, "quad", x, y, z);
        object = zu_scn3d_getnbobj3d(scene) - 1;
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, object);
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto &c : corner)
            zu_obj3d_insertpoint(o, c[0] * h, c[1] * h, 0);
        zu_obj3d_insertface(o, 0, 1, 2);
        tobj3dpointface *p = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
        p->point = 3;
        o->face[0].nbpoint = 4;
        o->face[0].flags = zu_obj3dface_flagtwosided | (zu_render_flag[mode] & 2 ? zu_obj3dface_flagblended : 0);
        o->face[0].rendermode[0] = (uint8_t)mode;
        for (int k = 0; k < 4; k++)
            o->face[0].color[0][k] = (uint8_t)colour[(size_t)k];
        for (int c = 0; c < 4; c++) {
            tobj3dpointface &pf = o->pointface[o->face[0].firstpoint + c];
            const uint8_t shade[4][3] = {{250, 60, 60}, {60, 250, 60}, {60, 60, 250}, {200, 200, 80}};
            pf.color[0] = 255;
            for (int k = 0; k < 3; k++)
                pf.color[k + 1] = shade[c][k];
            pf.u[0] = corner[c][0] > 0 ? 255.0f : 0.0f;
            pf.v[0] = corner[c][1] > 0 ? 255.0f : 0.0f;
        }
        o->sphere = h * 1.5f;
        for (int a = 0; a < 3; a++)
            o->size[a] = h + 0.5f;
        return o;
    }
};

zu_tscn3d *crosscheckscene(zu_tbitmap *texture, bool layers)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_tmaterial3d *m = zu_array_insertp32(scene->nbmaterial, scene->material, 0);
    zu_material3d_setbitmap(m, texture);
    zu_material3d_setdynamic(m, 1);
    zu_material3d_setmipmap(m, 0);
    zu_material3d_setfiltering(m, 0);
    tscenebuild b{scene};
    if (layers) {
        // Opaque layers of distinct flat colours, out of depth order.
        b.quad(-10, -10, -220, 40, ZU_RENDER_FLAT, {255, 250, 30, 30});
        b.quad(25, 25, -300, 70, ZU_RENDER_FLAT, {255, 30, 30, 250});
        b.quad(-30, 0, -180, 20, ZU_RENDER_FLAT, {255, 30, 250, 30});
        b.quad(0, -30, -260, 50, ZU_RENDER_FLAT, {255, 250, 250, 30});
    } else {
        b.quad(-60, -70, -260, 45, ZU_RENDER_FLAT, {255, 200, 60, 40});
        b.quad(60, -60, -280, 45, ZU_RENDER_GOUR, {255, 255, 255, 255});
        b.quad(0, 60, -300, 60, ZU_RENDER_MAP, {255, 255, 255, 255});
        b.quad(-20, 10, -200, 40, ZU_RENDER_FLATTRANS, {128, 250, 200, 0});
        // Morphing: a gouraud quad whose second frame is twice as wide.
        zu_tobj3d *o = b.quad(70, 70, -320, 30, ZU_RENDER_GOUR, {255, 255, 255, 255});
        std::vector<std::vector<std::array<float, 3>>> frames(2);
        for (int i = 0; i < 4; i++) {
            const float *p = o->point.get() + 3 * i;
            frames[0].push_back({p[0], p[1], p[2]});
            frames[1].push_back({p[0] * 2, p[1], p[2]});
        }
        zu_testobj3d::setmorph(o, frames);
        o->sphere = 100;
        // Key-animated: a textured quad travelling and turning.
        o = b.quad(0, 0, 0, 35, ZU_RENDER_GOURMAP, {255, 255, 255, 255});
        for (int k = 0; k < 3; k++) {
            double a = 0.3 * k;
            zu_teng3dquatern key = {{(float)(-80 + 60 * k), (float)(-20 * k), (float)(-240 - 20 * k), 0,
                                     (float)std::sin(a / 2), 0, (float)std::cos(a / 2)}};
            zu_obj3d_insertquaternanim(o, k, &key);
        }
    }
    // Camera keys: a slow pan and turn.
    for (int k = 0; k < 3; k++) {
        tcameraanim *c = zu_array_insertp32(scene->nbcameraanim, scene->cameraanim, scene->nbcameraanim);
        *c = {{(float)(10 * k), (float)(-5 * k), (float)(15 * k)}, {0, (float)(40 * k), (float)(20 * k)}, 0};
    }
    zu_scn3d_setcameraspeed(scene, 65536 / 64);
    zu_scn3d_setquaternspeed(scene, 65536 / 64);
    zu_scn3d_setmorphspeed(scene, 65536 / 64);
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
    return scene;
}

TEST_F(RenderCrossCheckTest, SceneAlongACameraPathAgrees)
{
    for (bool layers : {false, true}) {
        zu_tscn3d *scene = crosscheckscene(smoothtexture(), layers);
        for (int count : {0, 50, 100, 150}) {
            zu_scn3d_setcount(scene, count);
            for (int screenmode = 0; screenmode < 2; screenmode++) {
                SCOPED_TRACE(std::string(layers ? "layers" : "scene") + " at " + std::to_string(count) +
                             (screenmode ? " rotated" : " portrait"));
                std::vector<std::vector<std::array<float, 2>>> outlines;
                tpicture soft = drawscene(scene, false, screenmode, &outlines);
                tpicture gl = drawscene(scene, true, screenmode, nullptr);
                expectagree(soft, gl, edgemask(outlines, screenmode),
                            layers ? std::function<int(uint16_t)>(scenelayer) : nullptr);
            }
        }
        zu_scn3d_free(scene);
    }
}

// A cube's shadow on a wall, cast through the shadow projection into both
// renderers: a translucent dark polygon per face facing the light over an
// opaque wall. The cube itself is hidden, so only its shadow is drawn.
TEST_F(RenderCrossCheckTest, ShadowOnAWallAgrees)
{
    const float light[3] = {-40, -50, 20}, centre[3] = {0, 0, 150}, h = 30, wallz = 300, lift = 1;
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_insertobj3d(scene, "cube", centre[0], centre[1], centre[2]);
    zu_tobj3d *cube = zu_scn3d_getindexedobj3d(scene, 0);
    for (int k = 0; k < 8; k++)
        zu_obj3d_insertpoint(cube, (k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h);
    // Each face's fan turns outward.
    for (auto f : std::vector<std::vector<int>>{
             {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}})
        zu_testobj3d::addface(cube, f);
    zu_obj3d_makesphere(cube);
    zu_obj3d_makepointer(cube, scene);
    zu_obj3d_hide(cube);
    tshadow3d saved = ptr_tshadow3d;
    zu_shadow3d_setcolor(140, 10, 10, 40);
    zu_shadow3d_setrender(ZU_RENDER_FLATTRANS);
    zu_shadow3d_setmaterial(0);
    zu_shadow3d_setprecision(lift);

    // The wall and, for the edge mask, every face's shadow worked out
    // apart from the projection.
    tframe wall = {"shadow", {flat(ZU_RENDER_FLAT, 255, 200, 190, 120, square(0, 0, wallz, 160))}, false};
    tframe outlines = wall;
    for (int f = 0; f < cube->nbface; f++) {
        std::vector<tvertex> v;
        for (int c = 0; c < cube->face[f].nbpoint; c++) {
            const float *p = &cube->point[3 * cube->pointface[cube->face[f].firstpoint + c].point];
            double t = (wallz - light[2]) / (centre[2] + p[2] - light[2]);
            tvertex q;
            q.x = (float)(light[0] + t * (centre[0] + p[0] - light[0]));
            q.y = (float)(light[1] + t * (centre[1] + p[1] - light[1]));
            q.z = wallz - lift;
            v.push_back(q);
        }
        outlines.polygons.push_back(flat(ZU_RENDER_FLAT, 255, 0, 0, 0, v));
    }
    auto shadowed = [&](int screenmode, bool hardware) {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int w = zu_screen_getsizex(), hgt = zu_screen_getsizey();
        zu_eng3d_install(hardware ? ZU_ENG3D_HARDWARE : 0, 2000);
        zu_eng3d_setclipping(0, w - 1, 0, hgt - 1, 4000);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_material3d_render3dloadmaterial(1, cells);
        if (!hardware)
            for (int i = 0; i < w * hgt; i++)
                ptr_teng3d.screenbuffer[i] = 0;
        zu_eng3d_clearscreen();
        zu_teng3dmatrix identity;
        zu_eng3d_matrixsetidentity(&identity);
        zu_eng3d_begin3d();
        zu_render_camera(0, 0, 0, &identity);
        const tpolygon &p = wall.polygons[0];
        zu_render_shader(0, 0, p.alpha, p.r, p.g, p.b, p.mode);
        zu_render_begin(2);
        for (const tvertex &v : p.v)
            zu_render_vertex(v.x, v.y, v.z, v.r, v.g, v.b);
        zu_render_end();
        zu_shadow3d_projectsrc(0, 0, 0, &identity, 0, scene, 0, 0, wallz, 0, 0, -1, light[0], light[1], light[2], 1000);
        zu_eng3d_end3d();
        tpicture out = readback(hardware, screenmode, w, hgt);
        zu_material3d_render3dunloadmaterial(1, cells);
        zu_eng3d_uninstall();
        return out;
    };
    for (int screenmode = 0; screenmode < 2; screenmode++) {
        SCOPED_TRACE(screenmode ? "rotated" : "portrait");
        tpicture soft = shadowed(screenmode, false), gl = shadowed(screenmode, true);
        std::vector<uint8_t> near = edges(outlines, screenmode);
        int coverage = 0, interior = 0, dark[2] = {0, 0};
        double diff[3] = {0, 0, 0};
        for (size_t i = 0; i < soft.pixels.size(); i++) {
            uint16_t s = soft.pixels[i], g = gl.pixels[i];
            if (near[i]) continue;
            if ((s != 0) != (g != 0)) {
                coverage++;
                continue;
            }
            if (s == 0) continue;
            interior++;
            dark[0] += channel(s, 0) < 150;
            dark[1] += channel(g, 0) < 150;
            for (int c = 0; c < 3; c++)
                diff[c] += std::abs(channel(s, c) - channel(g, c));
        }
        ASSERT_GT(interior, 10000);
        // The shadow covers a good part of the wall in both.
        EXPECT_GT(dark[0], 2000);
        EXPECT_NEAR(dark[0], dark[1], dark[0] / 20);
        EXPECT_EQ(coverage, 0);
        EXPECT_LE(diff[0] / interior, 12.0) << "red";
        EXPECT_LE(diff[1] / interior, 6.0) << "green";
        EXPECT_LE(diff[2] / interior, 12.0) << "blue";
    }
    ptr_tshadow3d = saved;
    zu_scn3d_free(scene);
}

// A world of rooms in a row drawn through its doors: every room's quad,
// each clipped to the window of the door it is seen by, alike in both.
TEST_F(RenderCrossCheckTest, WorldThroughItsDoorsAgrees)
{
    zu_tworld3d *world = zu_testrooms::build(zu_testrooms::row(4));
    auto drawworld = [&](bool hardware, int screenmode, float x,
                         std::vector<std::vector<std::array<float, 2>>> *outlines) {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int w = zu_screen_getsizex(), h = zu_screen_getsizey();
        zu_eng3d_install(hardware ? ZU_ENG3D_HARDWARE : 0, 2000);
        zu_eng3d_setclipping(0, w - 1, 0, h - 1, 4000);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_world3d_install(world);
        zu_world3d_installmaterial3d(world);
        if (!hardware)
            for (int i = 0; i < w * h; i++)
                ptr_teng3d.screenbuffer[i] = 0;
        zu_eng3d_clearscreen();
        zu_world3d_setcamera(world, x, 4, 60, 0, 0, 0);
        zu_world3d_startdisplay(world, 0);
        zu_world3d_enddisplay(world, 1);
        int rendered = 0;
        for (int k = 0; k < zu_world3d_getnbsector(world); k++) {
            rendered += zu_world3d_issectorrendered(world, k) != 0;
            zu_tscn3d *scene = zu_world3d_getindexedsector(world, k)->scene.get();
            for (int i = 0; outlines != nullptr && i < zu_scn3d_getnbobj3d(scene); i++) {
                zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
                if (!(o->flags & ZU_OBJ3D_DISPLAY) || (o->flags & ZU_OBJ3D_HIDE)) continue;
                for (int f = 0; f < o->nbface; f++) {
                    outlines->emplace_back();
                    for (int c = 0; c < o->face[f].nbpoint; c++) {
                        const float *p = o->projectedpoints.get() + 3 * o->pointface[o->face[f].firstpoint + c].point;
                        outlines->back().push_back({p[0], p[1]});
                    }
                }
            }
        }
        EXPECT_EQ(rendered, 4);
        tpicture out = readback(hardware, screenmode, w, h);
        zu_world3d_uninstallmaterial3d(world);
        zu_world3d_uninstall(world);
        zu_eng3d_uninstall();
        return out;
    };
    for (float x : {0.0f, 12.0f})
        for (int screenmode = 0; screenmode < 2; screenmode++) {
            SCOPED_TRACE(std::to_string(x) + (screenmode ? " rotated" : " portrait"));
            std::vector<std::vector<std::array<float, 2>>> outlines;
            tpicture soft = drawworld(false, screenmode, x, &outlines);
            tpicture gl = drawworld(true, screenmode, x, nullptr);
            expectagree(soft, gl, edgemask(outlines, screenmode), nullptr);
        }
    zu_world3d_free(world);
}

} // namespace

// An animated skin posed in mode 2, its level welded so that the pose
// transforms, stitches and then draws the transformed points: both
// renderers show the same frames.
TEST_F(RenderCrossCheckTest, PosedSkinAgrees)
{
    zu_tscn3d *scene = crosscheckscene(smoothtexture(), false);
    zu_scn3d_setflag(scene, ZU_SCN3D_PLACEMENT);
    zu_tworld3d *world = zu_world3d_new("world");
    zu_eng3d_matrixsetidentity(&world->cameramatrix);
    zu_tskin *skin = zu_skin_new();
    zu_p32set(skin->scn3d[0], scene);
    // The flat quad's corner 1 follows the gouraud quad's corner 0.
    tskinweld *w = zu_array_insertp32(skin->nbweld[0], skin->weld[0], 0);
    w->srcobj3d = 1;
    w->dstobj3d = 0;
    zu_p32set(w->vertexlink, zu_xarray_newarray((int)sizeof(tskinvertexlink)));
    *static_cast<tskinvertexlink *>(zu_xarray_insertcellend(w->vertexlink.get())) = {0, 1};
    auto posed = [&](int count, bool hardware, int screenmode,
                     std::vector<std::vector<std::array<float, 2>>> *outlines) {
        zu_screen_setmode(0, 0, 0, screenmode, "");
        int width = zu_screen_getsizex(), height = zu_screen_getsizey();
        zu_eng3d_install(hardware ? ZU_ENG3D_HARDWARE : 0, 2000);
        zu_eng3d_setclipping(0, width - 1, 0, height - 1, 4000);
        zu_eng3d_setbackgroundcolor(0, 0, 0);
        zu_scn3d_install(scene);
        if (!hardware)
            for (int i = 0; i < width * height; i++)
                ptr_teng3d.screenbuffer[i] = 0;
        zu_eng3d_clearscreen();
        zu_eng3d_begin3d();
        zu_skin_process(skin, world, 0, 5, -10, 20, 0, 0, 0, nullptr, nullptr, 0, nullptr, count, 0, 1.0f, 2);
        zu_eng3d_end3d();
        if (outlines != nullptr)
            for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
                zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
                if (!(o->flags & ZU_OBJ3D_DISPLAY)) continue;
                for (int f = 0; f < o->nbface; f++) {
                    outlines->emplace_back();
                    for (int c = 0; c < o->face[f].nbpoint; c++) {
                        const float *p = o->projectedpoints.get() + 3 * o->pointface[o->face[f].firstpoint + c].point;
                        outlines->back().push_back({p[0], p[1]});
                    }
                }
            }
        tpicture out = readback(hardware, screenmode, width, height);
        zu_scn3d_uninstall(scene);
        zu_eng3d_uninstall();
        return out;
    };
    for (int count : {0, 70, 140})
        for (int screenmode = 0; screenmode < 2; screenmode++) {
            SCOPED_TRACE("skin at " + std::to_string(count) + (screenmode ? " rotated" : " portrait"));
            std::vector<std::vector<std::array<float, 2>>> outlines;
            tpicture soft = posed(count, false, screenmode, &outlines);
            tpicture gl = posed(count, true, screenmode, nullptr);
            expectagree(soft, gl, edgemask(outlines, screenmode), nullptr);
        }
    zu_tobj3d *flat = zu_scn3d_getindexedobj3d(scene, 0), *gour = zu_scn3d_getindexedobj3d(scene, 1);
    EXPECT_EQ(flat->projectedpoints[3], gour->projectedpoints[0]);
    // The world shares none of the scene's pictures, so the skin frees them.
    zu_skin_free(world, skin);
    zu_world3d_free(world);
}
