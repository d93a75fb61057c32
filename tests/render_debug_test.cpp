// Direct debug drawing: points, lines, circles and boxes in clip-window
// coordinates or projected, text in the toolkit's third font, and the
// script bindings of the renderer module.
#include "zu_test.h"

#include "zu_bitmap.h"
#include "zu_eng3d.h"
#include "zu_render.h"
#include "zu_screen.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class RenderDebugTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0);
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        zu_eng3d_install(0, 90);
        clear();
        zu_eng3d_matrixsetidentity(&identity);
    }
    void TearDown() override
    {
        zu_winbox_freefont();
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    uint16_t *screen() { return static_cast<uint16_t *>(zu_screen_getbuffer()); }
    uint16_t pixel(int x, int y) { return screen()[y * 320 + x]; }
    void clear() { std::memset(screen(), 0, 320 * 480 * 2); }
    // The screen pixels that are set.
    std::set<std::pair<int, int>> lit()
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 320; x++)
                if (pixel(x, y)) s.insert({x, y});
        return s;
    }
    // Three 8 x 12 fonts whose sheets hold: 'A' a full opaque cell, 'B' a
    // cell of alpha exactly 192, '.' one opaque pixel at (1, 10).
    void fonts()
    {
        zu_winbox_freefont();
        for (int f = 0; f < 3; f++) {
            // An 8-bit sheet: entry 0 clear, 1 opaque white, 2 white at
            // alpha 192.
            zu_tbitmap *sheet = zu_bitmap_create("f", 64, 144, 8);
            std::memset(sheet->picture, 0, 64 * 144);
            zu_bitmap_setpalette(sheet, 0, 0, 0, 0, 0);
            zu_bitmap_setpalette(sheet, 1, 255, 255, 255, 255);
            zu_bitmap_setpalette(sheet, 2, 192, 255, 255, 255);
            auto cell = [&](int code, int x, int y, int entry) {
                int g = code - 32;
                sheet->picture[(g / 8 * 12 + y) * 64 + g % 8 * 8 + x] = (uint8_t)entry;
            };
            for (int y = 0; y < 12; y++)
                for (int x = 0; x < 8; x++) {
                    cell('A', x, y, 1);
                    cell('B', x, y, 2);
                }
            cell('.', 1, 10, 1);
            ASSERT_EQ(zu_winbox_insertfont(sheet, 8, 12, f == 2 ? 1 : 0), f);
        }
    }
    zu_teng3dmatrix identity;
};

TEST_F(RenderDebugTest, PointsAreRelativeToTheClipWindowAndClippedToIt)
{
    zu_eng3d_setclipping(10, 100, 20, 200, 32767);
    zu_render_fastpoint2d(0, 0, 0x1234);
    zu_render_fastpoint2d(90.7f, 180.2f, 0x4321);
    zu_render_fastpoint2d(-1, 0, 0xFFFF);
    zu_render_fastpoint2d(91, 0, 0xFFFF);
    zu_render_fastpoint2d(0, 181, 0xFFFF);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{10, 20}, {100, 200}}));
    EXPECT_EQ(pixel(10, 20), 0x1234);
    EXPECT_EQ(pixel(100, 200), 0x4321);
}

TEST_F(RenderDebugTest, LinesStopShortOfTheirEndAndClipToTheWindow)
{
    // Eleven steps of 10/11: columns 0 (twice) to 9, not 10.
    zu_render_fastline2d(0, 5, 10, 5, 0xFFFF);
    std::set<std::pair<int, int>> want;
    for (int x = 0; x < 10; x++)
        want.insert({x, 5});
    EXPECT_EQ(lit(), want);

    clear();
    zu_render_fastline2d(7, 7, 7, 7, 0xFFFF);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{7, 7}}));

    clear();
    zu_eng3d_setclipping(50, 99, 50, 99, 32767);
    zu_render_fastline2d(-30, 5, -10, 40, 0xFFFF); // left of the window
    EXPECT_TRUE(lit().empty());
    zu_render_fastline2d(-100, 10, 300, 10, 0xFFFF); // across it
    zu_render_fastline2d(10, -100, 30, 400, 0xFFFF);
    std::set<std::pair<int, int>> across = lit();
    EXPECT_GE(across.size(), 90u);
    for (auto p : across) {
        EXPECT_GE(p.first, 50);
        EXPECT_LE(p.first, 99);
        EXPECT_GE(p.second, 50);
        EXPECT_LE(p.second, 99);
    }
    EXPECT_EQ(pixel(70, 60), 0xFFFF);
}

TEST_F(RenderDebugTest, RowLinesStepFromTheirClippedStart)
{
    // Window columns and rows 50 to 99; a row line keeps its direction, so
    // the pixel short of the end is at the far side from where it starts.
    zu_eng3d_setclipping(50, 99, 50, 99, 32767);
    struct {
        float x0, x1, y;
        int first, last; // lit columns, first > last for none
    } cases[] = {
        {-20, 20, 5, 50, 69},   // enters on the left: 50 to 70 short of 70
        {20, -20, 5, 50, 70},   // leaves on the left: starts at 70
        {40, 80, 5, 90, 98},    // leaves on the right at 99, short of it
        {80, 40, 5, 90, 99},    // enters on the right at 99
        {-100, 300, 49, 50, 98}, // across, on the last row
        {10, 20, 49.5f, 1, 0},  // below the last row
        {10, 20, -0.5f, 1, 0},  // above the first
        {-30, -10, 5, 1, 0},    // wholly left
        {12.5f, 12.5f, 0, 62, 62},
    };
    for (const auto &c : cases) {
        clear();
        zu_render_fastline2d(c.x0, c.y, c.x1, c.y, 0xFFFF);
        std::set<std::pair<int, int>> want;
        for (int x = c.first; x <= c.last; x++)
            want.insert({x, 50 + (int)c.y});
        EXPECT_EQ(lit(), want) << c.x0 << " to " << c.x1 << " on " << c.y;
    }
}

// A batch of lines reads the window and the screen once for all: each
// line must come out as drawn alone, in order (later lines over earlier
// ones). Seeded lines inside, across and beyond a window, rows, columns,
// points, far and non-finite ends, in several windows.
TEST_F(RenderDebugTest, LineBatchesDrawEachLineAsAlone)
{
    std::mt19937 rng(61);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const int windows[][4] = {{0, 319, 0, 479}, {50, 99, 60, 140}, {200, 330, 400, 490}, {-20, 40, -10, 30}};
    for (const auto &w : windows) {
        SCOPED_TRACE(testing::Message() << "window " << w[0] << " " << w[1] << " " << w[2] << " " << w[3]);
        zu_eng3d_setclipping(w[0], w[1], w[2], w[3], 32767);
        std::vector<zu_trenderline2d> lines;
        for (int k = 0; k < 400; k++) {
            zu_trenderline2d l{uniform(-80, 400), uniform(-80, 560), uniform(-80, 400), uniform(-80, 560),
                               (int)(rng() & 0xFFFF)};
            switch (k % 8) {
            case 0: l.y1 = l.y0; break;                     // a row
            case 1: l.x1 = l.x0; break;                     // a column
            case 2: l.x1 = l.x0, l.y1 = l.y0; break;        // a point
            case 3: l.x1 = l.x0 + uniform(-3, 3), l.y1 = l.y0 + uniform(-3, 3); break;
            case 4: l.x1 *= 1e6f; break;                    // far beyond
            case 5: l.y0 = k % 16 == 5 ? NAN : INFINITY; break;
            default: break;
            }
            lines.push_back(l);
        }
        clear();
        for (const zu_trenderline2d &l : lines)
            zu_render_fastline2d(l.x0, l.y0, l.x1, l.y1, l.colour);
        std::vector<uint16_t> alone(screen(), screen() + 320 * 480);
        clear();
        zu_render_fastlines2d(lines.data(), (int)lines.size());
        EXPECT_EQ(std::vector<uint16_t>(screen(), screen() + 320 * 480), alone);
        EXPECT_GT(lit().size(), 20u);
    }
    // Nothing to draw is no fault.
    zu_render_fastlines2d(nullptr, 3);
    zu_render_fastlines2d(nullptr, 0);
}

// A line wholly inside the window lights, for i = 0 to n - 1, the pixel
// truncated from its start plus i float sums of (end - start) / n, with n
// one more than its longer side in whole pixels. The first rows' steps
// (found by search) cross a power of two where a rounding step leaves the
// range by less than half a last place.
TEST_F(RenderDebugTest, LinesInsideTheWindowStepByFloatSums)
{
    struct {
        float x0, y0, x1, y1;
    } cases[] = {
        {260.042053f, 20.0f, 252.467606f, 300.5f}, {306.94696f, 20.0f, 225.636688f, 410.5f},
        {1.25f, 1.75f, 300.5f, 470.25f},           {300.5f, 470.25f, 1.25f, 1.75f},
        {0.5f, 3.0f, 255.9f, 3.0f},                {257.3f, 9.5f, 2.1f, 9.5f},
        {7.5f, 1.0f, 7.5f, 479.0f},                {12.0f, 478.9f, 12.0f, 0.2f},
        {100.0f, 100.0f, 103.0f, 101.0f},          {10.0f, 30.0f, 319.0f, 31.0f},
        // Shorter than a pixel: the upper end's pixel, the first's on a row.
        {100.7f, 50.2f, 101.1f, 50.9f},            {101.1f, 50.9f, 100.7f, 50.2f},
        {30.9f, 7.5f, 31.2f, 7.5f},                {31.2f, 7.5f, 30.9f, 7.5f},
    };
    for (const auto &c : cases) {
        clear();
        zu_render_fastline2d(c.x0, c.y0, c.x1, c.y1, 0xFFFF);
        // The line runs from its upper end; a row keeps its direction.
        float x = c.x0, y = c.y0, dx = c.x1 - c.x0, dy = c.y1 - c.y0;
        if (dy < 0.0f) x = c.x1, y = c.y1, dx = -dx, dy = -dy;
        const float longer = std::fabs(dx) > dy ? std::fabs(dx) : dy;
        const int n = (int)longer + 1;
        const float sx = dx / (float)n, sy = dy / (float)n;
        std::set<std::pair<int, int>> want;
        for (int i = 0; i < n; i++, x += sx, y += sy)
            want.insert({(int)x, (int)y});
        EXPECT_EQ(lit(), want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

// The pixels of direct lines are pinned by checksums of screens drawn
// before their stepping was made fast: each pixel is where summing the
// float step from the clipped start puts it. Seeded slanted, shallow,
// steep, row and column lines, short and long, across powers of two of
// their coordinates and near the screen's edge, in four windows; the
// steps' last-place rounding hits ties now and then (below 2 every other
// step does).
TEST_F(RenderDebugTest, LinePixelsMatchTheirPinnedChecksums)
{
    std::mt19937 rng(6161);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    struct {
        int window[4];
        uint64_t checksum;
    } cases[] = {
        {{0, 319, 0, 479}, 0xa4fe73ee55c8d803ull},
        {{0, 319, 0, 479}, 0x80636cf0e51c4611ull},
        {{1, 300, 2, 470}, 0xbb1d641df22aae8dull},
        {{37, 200, 65, 333}, 0xc8d875f1da77948bull},
        {{-20, 40, -10, 30}, 0xd2af0495a58c1a9aull},
    };
    for (auto &c : cases) {
        const int *w = c.window;
        zu_eng3d_setclipping(w[0], w[1], w[2], w[3], 32767);
        clear();
        for (int k = 0; k < 3000; k++) {
            float x0 = uniform(-40, 360), y0 = uniform(-40, 520), x1 = uniform(-40, 360), y1 = uniform(-40, 520);
            switch (k % 10) {
            case 0: y1 = y0 + uniform(-4, 4); break;            // shallow
            case 1: x1 = x0 + uniform(-4, 4); break;            // steep
            case 2: y1 = y0; break;                             // a row
            case 3: x1 = x0; break;                             // a column
            case 4: x1 = x0 + uniform(-6, 6), y1 = y0 + uniform(-6, 6); break;
            case 5: x0 = uniform(0, 3), y0 = uniform(0, 3); break; // from the corner, below 2
            case 6: x0 = 256.0f + uniform(-1, 1), x1 = x0 + uniform(-300, 60); break; // across 256
            default: break;
            }
            zu_render_fastline2d(x0, y0, x1, y1, (int)(rng() & 0xFFFF) | 1);
        }
        uint64_t hash = 1469598103934665603ull;
        for (int i = 0; i < 320 * 480; i++)
            hash = (hash ^ screen()[i]) * 1099511628211ull;
        EXPECT_EQ(hash, c.checksum) << "window " << w[0] << " " << w[1] << " " << w[2] << " " << w[3];
        EXPECT_GT(lit().size(), 1000u);
    }
}

// Lines with both ends inside the window take a short road (no clipping;
// half a pixel inside the pixels that may be set, no test per pixel). They
// must light what the float-sum model lights, cut to the window within the
// screen, in order. Seeded ends on and within a pixel or so of the window's
// edges, rows, columns and lines shorter than a pixel, in windows inside
// the screen, at its corner, and one left over from a larger screen that
// reaches beyond it; the same lines through the inside-line call, which
// draws nothing and says so for a line with an end outside.
TEST_F(RenderDebugTest, LinesInsideTheWindowMatchTheModelAtItsEdges)
{
    std::mt19937 rng(6162);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const int windows[][4] = {{0, 319, 0, 479}, {1, 300, 2, 470}, {290, 335, 440, 495}, {-6, 40, -7, 30}, {9, 12, 5, 60}};
    for (const auto &w : windows) {
        SCOPED_TRACE(testing::Message() << "window " << w[0] << " " << w[1] << " " << w[2] << " " << w[3]);
        zu_eng3d_setclipping(w[0], w[1], w[2], w[3], 32767);
        // The window keeps its far edges when the screen shrinks under it.
        teng3d &e = ptr_teng3d;
        if (w[1] > e.clipxmax) e.clipxmax = w[1], e.fclipxmax = (float)w[1] + 1.0f;
        if (w[3] > e.clipymax) e.clipymax = w[3], e.fclipymax = (float)w[3] + 1.0f;
        const float left = ptr_teng3d.fclipxmin, top = ptr_teng3d.fclipymin;
        const float xmin = left, xmax = ptr_teng3d.fclipxmax - 1.0f, ymin = top, ymax = ptr_teng3d.fclipymax - 1.0f;
        // An end on an edge, just inside or outside it, or anywhere inside.
        auto coordinate = [&](float lo, float hi) {
            switch (rng() % 5) {
            case 0: return lo + uniform(-0.2f, 1.2f);
            case 1: return hi - uniform(-0.2f, 1.2f);
            case 2: return (rng() & 1) ? lo : hi;
            default: return uniform(lo, hi);
            }
        };
        struct tline {
            float x0, y0, x1, y1;
            int colour;
        };
        std::vector<tline> lines;
        for (int k = 0; k < 600; k++) {
            tline l{coordinate(xmin, xmax), coordinate(ymin, ymax), coordinate(xmin, xmax), coordinate(ymin, ymax),
                    (int)(rng() & 0xFFFF) | 1};
            switch (k % 5) {
            case 0: l.y1 = l.y0; break; // a row
            case 1: l.x1 = l.x0; break; // a column
            case 2: l.x1 = l.x0 + uniform(-0.99f, 0.99f), l.y1 = l.y0 + uniform(-0.99f, 0.99f); break;
            default: break;
            }
            // Relative to the window, as the 2D calls take them.
            l.x0 -= left, l.y0 -= top, l.x1 -= left, l.y1 -= top;
            lines.push_back(l);
        }
        const int xlo = std::max(w[0], 0), xhi = std::min(w[1], 319), ylo = std::max(w[2], 0), yhi = std::min(w[3], 479);
        std::vector<uint16_t> model(320 * 480, 0);
        auto set = [&](int x, int y, int colour) {
            if (x >= xlo && x <= xhi && y >= ylo && y <= yhi) model[(size_t)y * 320 + (size_t)x] = (uint16_t)colour;
        };
        int inside = 0;
        for (const tline &l : lines) {
            float tx = l.x0 + left, ty = l.y0 + top, bx = l.x1 + left, by = l.y1 + top;
            if (!(tx >= xmin && tx <= xmax && bx >= xmin && bx <= xmax && ty >= ymin && ty <= ymax && by >= ymin &&
                  by <= ymax))
                continue;
            inside++;
            if (std::fabs(bx - tx) < 1.0f && std::fabs(by - ty) < 1.0f) {
                const bool first = ty <= by;
                set((int)(first ? tx : bx), (int)(first ? ty : by), l.colour);
                continue;
            }
            if (by < ty) std::swap(tx, bx), std::swap(ty, by);
            const float dx = bx - tx, dy = by - ty;
            const int n = (int)std::max(std::fabs(dx), std::fabs(dy)) + 1;
            const float sx = dx / (float)n, sy = dy / (float)n;
            float x = tx, y = ty;
            for (int i = 0; i < n; i++, x += sx, y += sy)
                set((int)x, (int)y, l.colour);
        }
        EXPECT_GT(inside, 300);
        // Only the lines inside the window, one by one.
        clear();
        for (const tline &l : lines) {
            const float tx = l.x0 + left, ty = l.y0 + top, bx = l.x1 + left, by = l.y1 + top;
            if (tx >= xmin && tx <= xmax && bx >= xmin && bx <= xmax && ty >= ymin && ty <= ymax && by >= ymin &&
                by <= ymax)
                zu_render_fastline2d(l.x0, l.y0, l.x1, l.y1, l.colour);
        }
        EXPECT_EQ(std::vector<uint16_t>(screen(), screen() + 320 * 480), model);
        // Every line through the inside-line call: the others are refused.
        clear();
        zu_trenderlinestate state;
        zu_render_getlinestate(&state);
        int taken = 0;
        for (const tline &l : lines)
            taken += zu_render_fastinsideline2d(state, l.x0 + left, l.y0 + top, l.x1 + left, l.y1 + top, l.colour);
        EXPECT_EQ(taken, inside);
        EXPECT_EQ(std::vector<uint16_t>(screen(), screen() + 320 * 480), model);
    }
}

TEST_F(RenderDebugTest, BoxesAndCirclesAreOutlines)
{
    zu_render_fastbox2d(50, 50, 10, 5, 0xFFFF);
    EXPECT_EQ(pixel(40, 45), 0xFFFF);
    EXPECT_EQ(pixel(55, 45), 0xFFFF);
    EXPECT_EQ(pixel(60, 50), 0xFFFF);
    EXPECT_EQ(pixel(50, 50), 0);
    clear();
    zu_render_fastsphere2d(100, 100, 20, 0xFFFF);
    EXPECT_EQ(pixel(100, 100), 0);
    for (auto p : lit()) {
        float dx = (float)p.first - 100, dy = (float)p.second - 100;
        float d = dx * dx + dy * dy;
        EXPECT_GT(d, 17.0f * 17.0f);
        EXPECT_LT(d, 21.5f * 21.5f);
    }
    EXPECT_GT(lit().size(), 80u);
}

TEST_F(RenderDebugTest, ProjectedDrawingRefusesOnlyWhatItsLimitsSay)
{
    // Identity camera at the origin: a point on the view axis lands on
    // the projection centre (160, 240).
    zu_render_fastpoint3d(0, 0, 0, &identity, 0, 0, 100000, 0xFFFF);
    EXPECT_EQ(pixel(160, 240), 0xFFFF);
    clear();
    zu_render_fastpoint3d(0, 0, 0, &identity, 0, 0, 9000000, 0xFFFF);
    zu_render_fastpoint3d(0, 0, 0, &identity, 0, 0, 0.5f, 0xFFFF);
    zu_render_fastsphere3d(0, 0, 0, &identity, 0, 0, 100000, 1000, 0xFFFF); // beyond the far plane
    EXPECT_TRUE(lit().empty());
    zu_render_fastsphere3d(0, 0, 0, &identity, 0, 0, 1000, 100, 0xFFFF);
    EXPECT_FALSE(lit().empty());
    EXPECT_EQ(pixel(160, 240), 0);

    // A line with one end behind the camera still draws; both behind, not.
    clear();
    zu_render_fastline3d(0, 0, 0, &identity, 0, 0, -5, 100, 0, 1000, 0xFFFF);
    EXPECT_FALSE(lit().empty());
    clear();
    zu_render_fastline3d(0, 0, 0, &identity, 0, 0, -5, 100, 0, 0, 0xFFFF);
    EXPECT_TRUE(lit().empty());
    zu_render_fastbox3d(0, 0, 0, &identity, 0, 0, 500, 50, 50, 50, 0xFFFF);
    EXPECT_FALSE(lit().empty());

    // Without a camera matrix nothing is drawn.
    clear();
    zu_render_fastpoint3d(0, 0, 0, nullptr, 0, 0, 100, 0xFFFF);
    zu_render_fastline3d(0, 0, 0, nullptr, 0, 0, 100, 10, 0, 100, 0xFFFF);
    zu_render_fastsphere3d(0, 0, 0, nullptr, 0, 0, 100, 10, 0xFFFF);
    zu_render_fastbox3d(0, 0, 0, nullptr, 0, 0, 100, 1, 1, 1, 0xFFFF);
    zu_render_fastprint3d(0, 0, 0, nullptr, 0, 0, 100, "A", 0xFFFF);
    EXPECT_TRUE(lit().empty());
}

TEST_F(RenderDebugTest, PrintLinesMoveDownAndStartAgainAfterTheFlush)
{
    fonts();
    zu_eng3d_setclipping(10, 300, 20, 400, 32767);
    for (int i = 0; i < 3; i++)
        zu_render_fastprint("A", 0xFFFF);
    // Cells of 8 x 12 at window x 2, y 2, 14 and 26. White glyph pixels
    // scaled by the colour's factors: 255 x 248 >> 8 = 247 for red and
    // blue, 255 x 252 >> 8 = 251 for green.
    for (int line = 0; line < 3; line++) {
        int top = 20 + 2 + 12 * line;
        EXPECT_EQ(pixel(12, top), 0xF7DE) << line;
        EXPECT_EQ(pixel(19, top + 11), 0xF7DE) << line;
    }
    EXPECT_EQ(pixel(11, 22), 0);
    EXPECT_EQ(pixel(20, 22), 0);
    EXPECT_EQ(pixel(12, 21), 0);
    EXPECT_EQ(pixel(12, 58), 0);
    EXPECT_EQ(lit().size(), 3u * 96);

    zu_eng3d_flush();
    clear();
    zu_render_fastprint("", 0xFFFF);
    EXPECT_TRUE(lit().empty());
    zu_render_fastprint("A", 0xF800);
    EXPECT_EQ(pixel(12, 34), 0xF000); // the empty line still took y 2
    EXPECT_EQ(pixel(12, 22), 0);

    // A pipeline taken down with lines unflushed: the next one prints from
    // the top again.
    zu_eng3d_uninstall();
    zu_eng3d_install(0, 90);
    zu_eng3d_setclipping(10, 300, 20, 400, 32767);
    clear();
    zu_render_fastprint("A", 0xFFFF);
    EXPECT_EQ(pixel(12, 22), 0xF7DE);
    EXPECT_EQ(pixel(12, 46), 0);
}

TEST_F(RenderDebugTest, TextReplacesStrangeCodesAndSkipsFaintPixels)
{
    fonts();
    const twinboxfont *font = zu_winbox_getfont(2);
    ASSERT_NE(font, nullptr);

    int dot = font->width[(uint8_t)'.'];
    // "\tA" centred on (40, 40): left 40 - 8, top 34; the tab is a '.'.
    zu_render_fastprint2d(40, 40, "\tA", 0xFFFF);
    EXPECT_EQ(pixel(33, 44), 0xF7DE);
    EXPECT_EQ(pixel(32 + dot, 34), 0xF7DE);
    EXPECT_EQ(pixel(32 + dot - 1, 34), 0);
    clear();
    const char high[] = {(char)200, 0};
    zu_render_fastprint2d(40, 40, high, 0xFFFF);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{37, 44}}));
    clear();
    // Alpha exactly 192 is not drawn.
    zu_render_fastprint2d(40, 40, "BBB", 0xFFFF);
    EXPECT_TRUE(lit().empty());
    // Mid grey: factors 128, 128, 128 give 127 per channel.
    zu_render_fastprint2d(40, 40, "A", 0x8410);
    EXPECT_EQ(pixel(36, 34), 0x7BEF);
}

// Text of several colours in turn, and a sheet whose palette changes
// between two prints: each print shows the colours of that moment.
TEST_F(RenderDebugTest, TextFollowsItsColourAndItsSheetsPalette)
{
    fonts();
    const twinboxfont *font = zu_winbox_getfont(2);
    ASSERT_NE(font, nullptr);
    // "A" centred on (40, 40) covers (36, 34); white, grey and pure
    // channels, then white again.
    const struct {
        int colour;
        uint16_t shown;
    } colours[] = {{0xFFFF, 0xF7DE}, {0x8410, 0x7BEF}, {0xF800, 0xF000}, {0x07E0, 0x07C0}, {0xFFFF, 0xF7DE}};
    for (const auto &c : colours) {
        zu_render_fastprint2d(40, 40, "A", c.colour);
        EXPECT_EQ(pixel(36, 34), c.shown) << std::hex << c.colour;
    }
    // Entry 1 (the 'A' cell) turns red, then faint: the same sheet prints
    // red, then nothing over what is there.
    zu_bitmap_setpalette(font->bitmap, 1, 255, 255, 0, 0);
    clear();
    zu_render_fastprint2d(40, 40, "A", 0xFFFF);
    EXPECT_EQ(pixel(36, 34), 0xF000);
    zu_bitmap_setpalette(font->bitmap, 1, 100, 255, 255, 255);
    screen()[34 * 320 + 36] = 0x1234;
    zu_render_fastprint2d(40, 40, "A", 0xFFFF);
    EXPECT_EQ(pixel(36, 34), 0x1234);
}

// Text from a byte sheet takes its opaque texels a row of eight at a time
// and remembers rows it has seen. Its pixels are pinned by checksums of
// screens printed texel by texel before: seeded sheets (texels over a
// palette whose alphas include 192 and 193), seeded texts, colours and
// places in windows that cut glyphs; printed twice (the second time from
// remembered rows); then the same sheet with texels and alphas changed in
// place, which must not print as remembered.
TEST_F(RenderDebugTest, TextFromAByteSheetMatchesItsPinnedChecksums)
{
    std::mt19937 rng(6163);
    zu_tbitmap *sheet = zu_bitmap_create("f", 64, 144, 8);
    // Draws for a call's arguments are made last argument first, as the
    // pinned sums were made (the compiler chose that order then).
    for (int i = 0; i < 16; i++) {
        const int alphas[] = {0, 192, 193, 255};
        int b = (int)(rng() % 256), g = (int)(rng() % 256), red = (int)(rng() % 256);
        zu_bitmap_setpalette(sheet, i, i < 4 ? alphas[i] : (int)(rng() % 256), red, g, b);
    }
    for (int i = 0; i < 64 * 144; i++)
        sheet->picture[i] = (uint8_t)(rng() % 4 == 0 ? rng() % 16 : 0);
    zu_winbox_freefont();
    for (int f = 0; f < 3; f++)
        ASSERT_EQ(zu_winbox_insertfont(f == 2 ? sheet : zu_bitmap_copy(sheet), 8, 12, f == 2 ? 1 : 0), f);
    // Seeded texts, each in its own window, over what the earlier ones left.
    std::vector<std::string> texts;
    for (int k = 0; k < 60; k++) {
        std::string t;
        for (int n = (int)(rng() % 12) + 1; n > 0; n--)
            t += (char)(rng() % 8 == 0 ? rng() % 256 : 32 + rng() % 96);
        texts.push_back(t);
    }
    auto print = [&]() {
        std::mt19937 places(61);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(places); };
        clear();
        for (const std::string &t : texts) {
            const int x0 = uniform(-10, 300), y0 = uniform(-10, 460);
            const int h = uniform(0, 40), w = uniform(0, 120);
            zu_eng3d_setclipping(x0, x0 + w, y0, y0 + h, 32767);
            const int colour = uniform(0, 0xFFFF), y = uniform(-10, 50), x = uniform(-20, 140);
            zu_render_fastprint2d((float)x, (float)y, t.c_str(), colour);
        }
        uint64_t hash = 1469598103934665603ull;
        for (int i = 0; i < 320 * 480; i++)
            hash = (hash ^ screen()[i]) * 1099511628211ull;
        EXPECT_GT(lit().size(), 400u);
        return hash;
    };
    const uint64_t pinned[3] = {0x30a7d82a27661276ull, 0xcadcc343737d8a10ull, 0x8f87f5faf601e32aull};
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        const uint64_t first = print();
        if (getenv("ZU_DUMP_GOLDEN") != nullptr) printf("text %d %016llx\n", round, (unsigned long long)first);
        EXPECT_EQ(first, pinned[round]);
        EXPECT_EQ(print(), first);
        // The sheet changes in place for the next round: other texels,
        // then the entry at 193 faint and the one at 192 opaque.
        if (round == 0)
            for (int i = 0; i < 64 * 144; i += 3)
                sheet->picture[i] = (uint8_t)(rng() % 16);
        if (round == 1) {
            zu_bitmap_setpalette(sheet, 1, 255, 10, 200, 30);
            zu_bitmap_setpalette(sheet, 2, 192, 40, 50, 60);
        }
    }
}

TEST_F(RenderDebugTest, TextIsCutAtTheWindowAndReadsWithinItsSheet)
{
    fonts();
    // "AA" centred on window (14, 20) in a window from (100, 200) to
    // (109, 210): the first glyph starts at column 106 and row 214, the
    // second further right.
    zu_eng3d_setclipping(100, 109, 200, 210, 32767);
    zu_render_fastprint2d(14, 20, "AA", 0xFFFF);
    EXPECT_TRUE(lit().empty()); // every row below the window
    zu_eng3d_setclipping(100, 109, 200, 215, 32767);
    zu_render_fastprint2d(14, 20, "AA", 0xFFFF);
    std::set<std::pair<int, int>> want;
    for (int y = 214; y <= 215; y++)
        for (int x = 106; x <= 109; x++)
            want.insert({x, y});
    EXPECT_EQ(lit(), want);

    // Text placed anywhere, however far out, draws nothing outside.
    clear();
    zu_eng3d_setclipping(0, 319, 0, 479, 32767);
    for (float far : {-3.0e9f, 3.0e9f, 1.0e30f, -1.0e30f})
        for (const char *text : {"A", "AAAA"}) {
            zu_render_fastprint2d(far, 40, text, 0xFFFF);
            zu_render_fastprint2d(40, far, text, 0xFFFF);
        }
    EXPECT_TRUE(lit().empty());

    // A sheet of one row of cells: the cell of 'A' lies below it and is
    // read from the sheet's last row, which holds one opaque texel.
    zu_winbox_freefont();
    for (int f = 0; f < 3; f++) {
        zu_tbitmap *sheet = zu_bitmap_create("f", 64, 12, 8);
        std::memset(sheet->picture, 0, 64 * 12);
        zu_bitmap_setpalette(sheet, 0, 0, 0, 0, 0);
        zu_bitmap_setpalette(sheet, 1, 255, 255, 255, 255);
        sheet->picture[11 * 64 + 8 + 3] = 1; // row 11, column 3 of the second cell
        ASSERT_EQ(zu_winbox_insertfont(sheet, 8, 12, f == 2 ? 1 : 0), f);
    }
    // 'A' is glyph 33: second column of cells, fifth row of cells.
    zu_render_fastprint2d(40, 40, "A", 0xFFFF);
    want.clear();
    for (int y = 34; y < 46; y++)
        want.insert({36 + 3, y});
    EXPECT_EQ(lit(), want);
}

TEST_F(RenderDebugTest, TextWithoutTheThirdFontDrawsNothing)
{
    zu_winbox_freefont();
    int cursor = ptr_teng3d.debuglinecursor;
    zu_render_fastprint("A", 0xFFFF);
    zu_render_fastprint2d(50, 50, "A", 0xFFFF);
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(ptr_teng3d.debuglinecursor, cursor + 12);
}

TEST_F(RenderDebugTest, BindingsDrawAndTheInstallerChecksItsClass)
{
    zu_twex *c = zu_testcall("game", "zu_render_fastpoint2d", {zu_testfloat(3), zu_testfloat(4), zu_testint(0x1234)});
    zu_render_ginstall(c);
    zu_wex_callengine(c, 0);
    EXPECT_EQ(pixel(3, 4), 0x1234);
    zu_wex_free(c);

    c = zu_testcall("game", "zu_render_ginstall", {zu_testpointer(nullptr)});
    zu_render_ginstall(c);
    zu_wex_callengine(c, 0);
    bool reported = false;
    for (const std::string &l : zu_test_consollines(8))
        reported |= l.find("sources/zu_render") != std::string::npos;
    EXPECT_TRUE(reported);
    zu_wex_free(c);
}

} // namespace
