// Base editor: the editor camera, its presets, the view and cursor modes,
// the 3D cursor placed with the mouse, the drop point, and the editor view
// (four viewports, one view, full screen) with its frame, grid, marks and
// helper model, on the software renderer and on GL ES.
#include "zu_testbaseed.h"
#include "zu_testgles.h"
#include "zu_testwinbox.h"
#include "zu_testworld3d.h"

#include "zu_render.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <map>
#include <random>
#include <set>

namespace {

using zu_testbaseed::option;
using zu_testbaseed::rgb565;
using zu_testbaseed::setoption;

class BaseedViewTest : public ZuBaseedTest {
  protected:
    void setcamera(float x, float y, float z, int ax, int ay, int az)
    {
        ptr_tbaseed.camerapos[0] = x, ptr_tbaseed.camerapos[1] = y, ptr_tbaseed.camerapos[2] = z;
        ptr_tbaseed.cameraang[0] = ax, ptr_tbaseed.cameraang[1] = ay, ptr_tbaseed.cameraang[2] = az;
    }
    // The colours drawn anywhere on the screen.
    std::set<uint16_t> colours()
    {
        std::set<uint16_t> s;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                s.insert(pixel(x, y));
        return s;
    }
};

// Camera, presets and modes --------------------------------------------------------------------------

TEST_F(BaseedViewTest, PresetsTurnTheCameraAndResetPutsItBack)
{
    struct tcase {
        const char *name;
        void (*preset)(void);
        int ax, ay, az;
    };
    const tcase cases[] = {{"front", zu_baseed_setfrontview, 0, 0, 0},
                           {"left", zu_baseed_setleftview, 0, 2048, 0},
                           {"top", zu_baseed_settopview, -2048, 0, 0}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        setcamera(5.0f, 6.0f, 7.0f, 100, 200, 300);
        c.preset();
        EXPECT_EQ(ptr_tbaseed.cameraang[0], c.ax);
        EXPECT_EQ(ptr_tbaseed.cameraang[1], c.ay);
        EXPECT_EQ(ptr_tbaseed.cameraang[2], c.az);
        // Only the angles change.
        EXPECT_EQ(ptr_tbaseed.camerapos[0], 5.0f);
        EXPECT_EQ(ptr_tbaseed.camerapos[1], 6.0f);
        EXPECT_EQ(ptr_tbaseed.camerapos[2], 7.0f);
    }
    // The top view looks straight down: +y is down.
    float dx = 0, dy = 0, dz = 0;
    zu_eng3d_rotatepoint3d(0.0f, 0.0f, -1.0f, -2048, 0, 0, &dx, &dy, &dz);
    EXPECT_NEAR(dy, 1.0f, 1e-4f);

    zu_baseed_setcursorpos(4, 5, 6);
    zu_baseed_resetview();
    EXPECT_EQ(ptr_tbaseed.camerapos[0], 0.0f);
    EXPECT_EQ(ptr_tbaseed.camerapos[1], -1000.0f);
    EXPECT_EQ(ptr_tbaseed.camerapos[2], 2000.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ptr_tbaseed.cameraang[i], 0);
        EXPECT_EQ(ptr_tbaseed.cursorpos[i], 0.0f);
    }
}

TEST_F(BaseedViewTest, ChangeViewCyclesThroughTheThreeModes)
{
    struct tcase {
        const char *before, *after;
    };
    const tcase cases[] = {{"0", "1"}, {"1", "2"}, {"2", "0"}};
    for (const tcase &c : cases) {
        setoption("velkoran_viewmode", c.before);
        zu_baseed_changeview();
        EXPECT_EQ(option("velkoran_viewmode"), c.after) << c.before;
    }
    // Without the key in the options store nothing is written.
    const int key = ptr_tbaseed.viewmodekey;
    ptr_tbaseed.viewmodekey = -1;
    setoption("velkoran_viewmode", "1");
    zu_baseed_changeview();
    EXPECT_EQ(option("velkoran_viewmode"), "1");
    ptr_tbaseed.viewmodekey = key;
}

TEST_F(BaseedViewTest, CursorModeKeepsBitZeroAndClearsTheCursor)
{
    zu_baseed_setcursorpos(10, 20, 30);
    EXPECT_EQ(zu_baseed_setcursormode(3), 1);
    EXPECT_EQ(zu_baseed_getcursormode(), 1);
    int x = -1, y = -1, z = -1;
    zu_baseed_getcursorpos(&x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    // "Change cursor" twice comes back.
    zu_baseed_setcursormode(zu_baseed_getcursormode() ^ 1);
    zu_baseed_setcursormode(zu_baseed_getcursormode() ^ 1);
    EXPECT_EQ(zu_baseed_getcursormode(), 1);
    EXPECT_EQ(zu_baseed_setcursormode(2), 0);

    // Read back truncated toward zero.
    ptr_tbaseed.cursorpos[0] = 2.7f, ptr_tbaseed.cursorpos[1] = -2.7f, ptr_tbaseed.cursorpos[2] = 0.0f;
    zu_baseed_getcursorpos(&x, &y, &z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(z, 0);
}

TEST_F(BaseedViewTest, CameraGoesToTheBaseAndComesBack)
{
    base = zu_base_new();
    setcamera(1.0f, 2.0f, 3.0f, 10, 20, 30);
    zu_baseed_updatecamera(base);
    float x, y, z;
    int ax, ay, az;
    zu_base_getcamerapos(base, &x, &y, &z);
    zu_base_getcameraang(base, &ax, &ay, &az);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(z, 3.0f);
    EXPECT_EQ(ay, 20);
    zu_base_setcamerapos(base, 7.0f, 8.0f, 9.0f);
    zu_base_setcameraang(base, 1, 2, 3);
    zu_baseed_aquirecamera(base);
    EXPECT_EQ(ptr_tbaseed.camerapos[1], 8.0f);
    EXPECT_EQ(ptr_tbaseed.cameraang[2], 3);
    // A null base changes nothing.
    zu_baseed_aquirecamera(nullptr);
    zu_baseed_updatecamera(nullptr);
    EXPECT_EQ(ptr_tbaseed.camerapos[1], 8.0f);
}

// 3D cursor and drop point ---------------------------------------------------------------------------

// The frame of 800 x 600 minus the desktop's margins: x 172..800, y 19..528.
TEST_F(BaseedViewTest, CursorClickCountsOnlyInsideTheViewFrame)
{
    base = zu_testbaseed::floorlevel(true);
    setviewmode(1);
    setcamera(0.0f, -1000.0f, 2000.0f, -2048, 0, 0);
    redraw(base);
    zu_baseed_setcursormode(1);
    struct tcase {
        int x, y;
        bool inside;
    };
    const tcase cases[] = {{486, 273, true},  {172, 19, true},  {800, 528, true}, {171, 300, false},
                           {500, 18, false},  {500, 529, false}, {100, 100, false}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        zu_baseed_setcursorpos(11, 22, 33);
        zu_mouse_setposx(c.x);
        zu_mouse_setposy(c.y);
        EXPECT_EQ(zu_baseed_updatecursorpos(base), c.inside ? 1 : 0);
        if (!c.inside) {
            EXPECT_EQ(ptr_tbaseed.cursorpos[0], 11.0f);
            EXPECT_EQ(ptr_tbaseed.cursorpos[2], 33.0f);
        }
    }
    // At the view's centre the ray goes straight down onto the floor.
    zu_mouse_setposx(486);
    zu_mouse_setposy(273);
    ASSERT_EQ(zu_baseed_updatecursorpos(base), 1);
    EXPECT_NEAR(ptr_tbaseed.cursorpos[0], 0.0f, 2.0f);
    EXPECT_NEAR(ptr_tbaseed.cursorpos[1], 0.0f, 2.0f);
    EXPECT_NEAR(ptr_tbaseed.cursorpos[2], 2000.0f, 2.0f);

    // Cursor mode 0 leaves the cursor; a null base clears it.
    zu_baseed_setcursormode(0);
    zu_baseed_setcursorpos(1, 2, 3);
    EXPECT_EQ(zu_baseed_updatecursorpos(base), 0);
    EXPECT_EQ(ptr_tbaseed.cursorpos[0], 1.0f);
    EXPECT_EQ(zu_baseed_updatecursorpos(nullptr), 0);
    EXPECT_EQ(ptr_tbaseed.cursorpos[0], 0.0f);
    EXPECT_EQ(ptr_tbaseed.cursorpos[2], 0.0f);
}

TEST_F(BaseedViewTest, CursorRayThatMeetsNothingStopsJustAheadOfTheCamera)
{
    base = zu_testbaseed::floorlevel(false);
    setviewmode(1);
    setcamera(0.0f, -1000.0f, 2000.0f, -2048, 0, 0);
    redraw(base);
    zu_baseed_setcursormode(1);
    zu_mouse_setposx(486);
    zu_mouse_setposy(273);
    EXPECT_EQ(zu_baseed_updatecursorpos(base), 1);
    EXPECT_NEAR(ptr_tbaseed.cursorpos[0], 0.0f, 0.05f);
    EXPECT_NEAR(ptr_tbaseed.cursorpos[1], -999.0f, 0.05f);
    EXPECT_NEAR(ptr_tbaseed.cursorpos[2], 2000.0f, 0.05f);
}

TEST_F(BaseedViewTest, DropPointIsAheadBelowOrTheCamera)
{
    struct tcase {
        const char *name;
        bool floor;
        bool wall; // a block straight ahead of the camera
        float x, y, z;
    };
    const tcase cases[] = {
        {"floor below", true, false, 0.0f, 0.0f, 2000.0f},
        {"nothing", false, false, 0.0f, -1000.0f, 2000.0f},
        {"wall ahead", true, true, 0.0f, -1000.0f, -1500.0f},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tbase *b = zu_testbaseed::floorlevel(c.floor);
        if (c.wall) {
            zu_tworld3d *world = zu_base_getworld3d(b);
            zu_testsweep::block(world, 0, "wall", 0.0f, -1000.0f, -2000.0f, 500.0f);
            zu_testsweep::relink(world);
        }
        zu_baseed_resetview();
        float x = 0, y = 0, z = 0;
        zu_baseed_getdroppoint(b, &x, &y, &z);
        EXPECT_NEAR(x, c.x, 2.0f);
        EXPECT_NEAR(y, c.y, 2.0f);
        EXPECT_NEAR(z, c.z, 2.0f);
        // In cursor mode 1 the 3D cursor is the drop point.
        zu_baseed_setcursormode(1);
        zu_baseed_setcursorpos(-5, 6, 7);
        zu_baseed_getdroppoint(b, &x, &y, &z);
        EXPECT_EQ(x, -5.0f);
        EXPECT_EQ(z, 7.0f);
        zu_baseed_setcursormode(0);
        zu_base_free(b);
    }
}

// Install and uninstall --------------------------------------------------------------------------------

TEST_F(BaseedViewTest, HelperModelIsThereOnlyWhileTheViewIs)
{
    base = zu_testplay::level({}, {{"a", "", 0, 0, -50}});
    zu_base_insertmodel(base, "lamp");
    zu_base_insertmodel(base, "chest");
    ASSERT_EQ(zu_base_getnbmodel(base), 3);
    ptr_tbaseed.helpermodel = zu_testlevel::keyscene("helper", 1);
    setcamera(10.0f, -20.0f, 30.0f, 0, 100, 0);
    zu_velkoran_installeng3d(0);
    zu_baseed_installdisplay(base);
    EXPECT_EQ(ptr_tbaseed.editmode, 1);
    EXPECT_TRUE(zu_base_isinstalled(base));
    EXPECT_EQ(zu_base_getnbmodel(base), 4);
    EXPECT_EQ(ptr_tbaseed.helpermodelindex, 3);
    EXPECT_STREQ(zu_model_getname(zu_base_getindexedmodel(base, 3)), "helpermodel");
    zu_tactor *helper = zu_base_getnamedactor(base, "helpermodel");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->modelindex, 3);
    // The base looks through the editor camera; moves made meanwhile last.
    float x, y, z;
    zu_base_getcamerapos(base, &x, &y, &z);
    EXPECT_EQ(z, 30.0f);
    zu_baseed_display(base);
    zu_base_setcamerapos(base, 1.0f, 2.0f, 3.0f);
    zu_baseed_uninstalldisplay(base);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
    EXPECT_FALSE(zu_base_isinstalled(base));
    EXPECT_EQ(zu_base_getnbmodel(base), 3);
    EXPECT_EQ(zu_base_getnamedactor(base, "helpermodel"), nullptr);
    EXPECT_NE(zu_base_getnamedactor(base, "a"), nullptr);
    EXPECT_EQ(ptr_tbaseed.camerapos[2], 3.0f);
    EXPECT_EQ(ptr_tbaseed.cameraang[1], 100);
    zu_scn3d_free(ptr_tbaseed.helpermodel);
    ptr_tbaseed.helpermodel = nullptr;
}

TEST_F(BaseedViewTest, WorldOrSceneAloneAndNothingOnlySetTheEditMode)
{
    zu_velkoran_installeng3d(0);
    EXPECT_EQ(zu_baseed_installdisplay(nullptr), 0);
    EXPECT_EQ(ptr_tbaseed.editmode, 1);
    zu_baseed_display(nullptr);
    EXPECT_EQ(zu_baseed_uninstalldisplay(nullptr), 0);
    EXPECT_EQ(ptr_tbaseed.editmode, 0);

    // An empty edited scene leaves the current object at 0; another is
    // clamped to its last object.
    zu_tscn3d *empty = zu_scn3d_new();
    zu_baseed_setptrscn3d(empty);
    ptr_tbaseed.currentobj3d = 5;
    zu_baseed_installdisplay(nullptr);
    zu_baseed_display(nullptr);
    zu_baseed_uninstalldisplay(nullptr);
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 0);
    zu_tscn3d *two = zu_testworld3d::boxscene("one", 0, 0, 0, 50);
    zu_testworld3d::addbox(two, "two", 200, 0, 0, 50);
    zu_baseed_setptrscn3d(two);
    ptr_tbaseed.currentobj3d = 7;
    zu_baseed_installdisplay(nullptr);
    zu_baseed_display(nullptr);
    zu_baseed_uninstalldisplay(nullptr);
    EXPECT_EQ(ptr_tbaseed.currentobj3d, 1);
    zu_baseed_setptrscn3d(nullptr);
    zu_scn3d_free(empty);
    zu_scn3d_free(two);
}

// The screen ---------------------------------------------------------------------------------------------

// Every viewport's clip window on 800 x 600 with the desktop's margins
// (w 628, h 509): its background reaches to its edges and the crosshair of
// cursor mode 0 sits at its centre.
TEST_F(BaseedViewTest, ViewportClipWindowsOf800By600)
{
    struct tcase {
        int mode, viewport;
        int x0, x1, y0, y1;
        uint16_t background;
    };
    const uint16_t grey = rgb565(92, 92, 92), black = 0;
    const tcase cases[] = {
        {0, 0, 175, 484, 22, 270, grey},  {0, 1, 488, 796, 22, 270, grey}, {0, 2, 175, 484, 275, 524, grey},
        {0, 3, 488, 796, 275, 524, black}, {1, 0, 175, 796, 22, 524, black}, {2, 0, 0, 799, 0, 599, black},
    };
    base = zu_testbaseed::floorlevel(false);
    setoption("baseeditor_displaygrid", "0");
    const uint16_t marker = rgb565(255, 0, 255);
    for (const tcase &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " viewport " + std::to_string(c.viewport));
        setviewmode(c.mode);
        fillscreen(marker);
        redraw(base);
        const int cx = c.x0 + (c.x1 - c.x0 + 1) / 2, cy = c.y0 + (c.y1 - c.y0 + 1) / 2;
        EXPECT_EQ(pixel(cx, cy), 0xFFFF); // the centre point
        // The ticks, 7 to 13 pixels out, over the circles.
        for (int d : {-12, -10, -8, 8, 10, 12}) {
            EXPECT_EQ(pixel(cx + d, cy), rgb565(255, 0, 0)) << d;
            EXPECT_EQ(pixel(cx, cy + d), rgb565(255, 0, 0)) << d;
        }
        // The white circle between two green ones, all about the centre.
        std::map<uint16_t, int> ring;
        for (int y = cy - 12; y <= cy + 12; y++)
            for (int x = cx - 12; x <= cx + 12; x++)
                ring[pixel(x, y)]++;
        EXPECT_GE(ring[0xFFFF], 40);
        EXPECT_GE(ring[rgb565(0, 255, 0)], 80);
        EXPECT_GE(ring[rgb565(255, 0, 0)], 20);
        EXPECT_EQ(pixel(cx, cy - 14), c.background);
        EXPECT_EQ(pixel(c.x0, c.y0), c.background);
        EXPECT_EQ(pixel(c.x1, c.y1 - 1), c.background);
        if (c.mode == 2) continue;
        // Just outside: the frame's bars.
        EXPECT_NE(pixel(c.x0 - 1, cy), c.background);
        EXPECT_NE(pixel(cx, c.y0 - 1), c.background);
        EXPECT_EQ(zu_eng3d_getclippingxmin(), c.mode == 1 ? 175 : 488);
    }
    // The last viewport's clip window stays for the mouse ray.
    EXPECT_EQ(zu_eng3d_getclippingxmax(), 799);
}

TEST_F(BaseedViewTest, FrameBarsPerViewMode)
{
    const uint16_t bar = rgb565(192, 192, 0), marker = rgb565(255, 0, 255);
    // A pixel of each of the six bars: top, middle, bottom rows; left,
    // middle, right columns (outer four first).
    const int spots[6][2] = {{300, 20}, {300, 526}, {173, 400}, {798, 400}, {300, 273}, {486, 400}};
    const int expected[3] = {6, 4, 0};
    base = zu_testbaseed::floorlevel(false);
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        setviewmode(mode);
        fillscreen(marker);
        redraw(base);
        int bars = 0;
        for (int i = 0; i < 6; i++) {
            bool is = pixel(spots[i][0], spots[i][1]) == bar;
            bars += is;
            if (i < 4 && mode < 2) {
                EXPECT_TRUE(is) << i;
            }
        }
        EXPECT_EQ(bars, expected[mode]);
        // The margins stay untouched except in full screen.
        EXPECT_EQ(pixel(100, 300) == marker, mode != 2);
        EXPECT_EQ(pixel(400, 560) == marker, mode != 2);
    }
}

// Lines crossing one screen row inside [x0, x1]: (centre column, colour).
std::vector<std::pair<int, uint16_t>> crossings(const BaseedViewTest &, const std::function<uint16_t(int)> &at, int x0,
                                                int x1, uint16_t background)
{
    std::vector<std::pair<int, uint16_t>> runs;
    for (int x = x0; x <= x1; x++) {
        uint16_t p = at(x);
        if (p == background) continue;
        int start = x;
        while (x + 1 <= x1 && at(x + 1) == p)
            x++;
        runs.push_back({(start + x) / 2, p});
    }
    return runs;
}

TEST_F(BaseedViewTest, GridHighlightsEveryFifthLineFromZero)
{
    const uint16_t plain = rgb565(64, 64, 64), xline = rgb565(128, 64, 64), zline = rgb565(64, 128, 64);
    // Looking straight down from 3000 above x = 6400, a line of the view
    // modes 1 and 2 (spacing 256, count 25) but not of view mode 0 (512);
    // the axes and their labels lie outside the view or along its centre
    // row.
    struct tcase {
        int mode;
        int x0, x1, y0, y1; // the clip window of the view (viewport 0)
        uint16_t background;
        bool lineatcentre;
    };
    const uint16_t grey = rgb565(92, 92, 92);
    const tcase cases[] = {{1, 175, 796, 22, 524, 0, true}, {0, 175, 484, 22, 270, grey, false}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.mode);
        setviewmode(c.mode);
        setcamera(6400.0f, -3000.0f, 0.0f, -2048, 0, 0);
        redraw(nullptr);
        const int cx = c.x0 + (c.x1 - c.x0 + 1) / 2, cy = c.y0 + (c.y1 - c.y0 + 1) / 2;
        // A row between two lines of constant z, clear of the axis labels
        // along the centre row.
        const int row = cy + (c.y1 - cy) * 2 / 5;
        auto runs = crossings(*this, [&](int x) { return pixel(x, row); }, c.x0, c.x1, c.background);
        ASSERT_GE(runs.size(), 8u);
        std::vector<int> majors;
        bool centre = false;
        for (size_t i = 0; i < runs.size(); i++) {
            EXPECT_TRUE(runs[i].second == plain || runs[i].second == xline) << runs[i].first;
            if (runs[i].second == xline) majors.push_back((int)i);
            if (std::abs(runs[i].first - cx) <= 1) centre = runs[i].second == xline;
        }
        EXPECT_EQ(centre, c.lineatcentre);
        ASSERT_GE(majors.size(), 2u);
        for (size_t k = 1; k < majors.size(); k++)
            EXPECT_EQ(majors[k] - majors[k - 1], 5);
        // Lines of constant z cross a column the same way, in their colour.
        const int column = cx + (c.x1 - cx) * 2 / 5;
        auto down = crossings(*this, [&](int y) { return pixel(column, y); }, c.y0, c.y1, c.background);
        int zmajors = 0;
        for (auto &r : down) {
            if (std::abs(r.first - cy) <= 8) continue; // the axis line and labels
            EXPECT_TRUE(r.second == plain || r.second == zline) << r.first;
            zmajors += r.second == zline;
        }
        EXPECT_GE(zmajors, 1);
    }
}

// The grid passes over the runs of segments that cannot leave a pixel.
// Against every segment drawn plainly as a direct 3D line, in the grid's
// order and colours, into the same clip window: wherever the view shows
// grid or background (not the labels and axis lines drawn over it), the
// two pictures agree. Cameras: the default one, on the ground plane, just
// above and below it, beyond the grid's edge, straight up and down (also
// from close by, where whole runs lie just in front), and seeded ones
// anywhere; one view and full screen (spacing 256); the field of view left
// as it is and narrowed to 256 (as the side viewports of four have it),
// where runs far ahead lie only just beside the window (cameras far above
// and far in front, as those viewports place theirs).
TEST_F(BaseedViewTest, GridDrawsWhatItsSegmentsDrawOneByOne)
{
    const uint16_t plain = rgb565(64, 64, 64), xline = rgb565(128, 64, 64), zline = rgb565(64, 128, 64);
    struct tcamera {
        float x, y, z;
        int ax, ay, az;
    };
    std::vector<tcamera> cameras = {{0, -1000, 2000, 0, 0, 0},        {300, 0, 700, 0, 1000, 0},
                                    {-200, -0.5f, 100, 30, 0, 0},    {-200, 0.5f, 100, -30, 300, 0},
                                    {40000, -500, -36000, 0, 1500, 0}, {1000, -3000, 0, -2048, 0, 0},
                                    {1000, 3000, 0, 2048, 0, 0},       {0, -200, 0, -900, 4096, 700},
                                    {20, -20, -15, -2048, 0, 0},       {-25, 18, 30, 2048, 700, 0},
                                    {64, -3, -64, -1800, 200, 0},       {0, -17384, 2000, -2048, 0, 0},
                                    {0, -1000, 18384, 0, 0, 0},         {2900, -16800, -2400, -2048, 0, 0},
                                    {-2600, -40, 18000, 0, 40, 0}};
    std::mt19937 rng(61);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int k = 0; k < 16; k++)
        cameras.push_back({uniform(-40000, 40000), k % 3 == 0 ? uniform(-30, 30) : uniform(-8000, 3000),
                           uniform(-40000, 40000), (int)uniform(-2048, 2048), (int)uniform(0, 8192),
                           (int)uniform(-600, 600)});
    zu_teng3dmatrix *m = zu_eng3d_newmatrix();
    std::vector<uint16_t> shown((size_t)width * height);
    long compared = 0, gridpixels = 0;
    const int keptfov = ptr_teng3d.fov;
    const int views[4][2] = {{keptfov, 1}, {keptfov, 2}, {256, 1}, {256, 2}}; // field of view, view mode
    for (const auto &view : views)
        for (const tcamera &c : cameras) {
            const int fov = view[0], mode = view[1];
            SCOPED_TRACE(testing::Message() << "fov " << fov << " mode " << mode << " camera " << c.x << " " << c.y
                                            << " " << c.z << " " << c.ax << " " << c.ay << " " << c.az);
            setviewmode(mode);
            setcamera(c.x, c.y, c.z, c.ax, c.ay, c.az);
            zu_eng3d_setfov(fov);
            fillscreen(0);
            redraw(nullptr);
            memcpy(shown.data(), zu_screen_getbuffer(), shown.size() * sizeof(uint16_t));
            // The view leaves its clip window and field of view set.
            fillscreen(0);
            zu_eng3d_angletomatrixxzy(m, c.ax, c.ay, c.az);
            auto line = [&](float x0, float y0, float z0, float x1, float y1, float z1, uint16_t colour) {
                zu_render_fastline3d(c.x, c.y, c.z, m, x0, y0, z0, x1, y1, z1, colour);
            };
            auto major = [](int v) { return (v / 256) % 5 == 0; };
            const int spacing = 256, n = 65536 / spacing;
            for (int i = 0; i < n; i++) {
                const float y = (float)(-32768 + i * spacing);
                line(0, y, 0, 0, y + spacing, 0, major(-32768 + i * spacing) ? xline : plain);
            }
            for (int j = 0; j < n; j++) {
                const int v = -32768 + j * spacing;
                for (int i = 0; i < n; i++) {
                    const float a = (float)(-32768 + i * spacing), b = a + (float)spacing;
                    line(a, 0, (float)v, b, 0, (float)v, major(v) ? zline : plain);
                    line((float)v, 0, a, (float)v, 0, b, major(v) ? xline : plain);
                }
            }
            const uint16_t *reference = static_cast<const uint16_t *>(zu_screen_getbuffer());
            int wrong = 0;
            for (size_t p = 0; p < shown.size(); p++) {
                const uint16_t v = shown[p];
                if (v != 0 && v != plain && v != xline && v != zline) continue;
                compared++;
                gridpixels += v != 0;
                if (v != reference[p] && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << p % width << ", " << p / width << ": " << v << " against "
                                  << reference[p];
            }
            EXPECT_EQ(wrong, 0);
        }
    zu_eng3d_setfov(keptfov);
    zu_eng3d_freematrix(m);
    EXPECT_GT(gridpixels, compared / 50);
}

// Axis labels: every multiple of 32 within 1024 of the camera along an axis
// the camera is near (at most 1024 from its segment), else every multiple of
// 256 within 4096. The view's labels against each value tried in turn,
// printed with the axis lines and names over an empty screen: the label
// grey lies in the same places. Cameras near and far from each axis, near
// the segment's end (labels beyond the grid), looking along an axis to the
// values exactly at the reach, and far away (no labels).
TEST_F(BaseedViewTest, AxisLabelsAreTheValuesNearTheCamera)
{
    struct tcamera {
        float x, y, z;
        int ax, ay, az;
        bool labels; // any label in view
    };
    const tcamera cameras[] = {
        {0, -1000, 2000, 0, 0, 0, true},          {300, -20, 30, -200, 1024, 0, true},
        {4864, -300, 2000, 0, 0, 0, true},        {-2000, -700, -300, -300, 2048, 0, true},
        {33500, -100, 200, 0, 2048, 0, true},     {40, 33200, -60, 2048, 0, 0, true},
        {3e6f, -1000, 2000, 0, 0, 0, false},
        // Looking along the x axis both ways: the last value each way lies
        // exactly at the reach.
        {4864, -1100, 0, 0, 2048, 0, true},       {4864, -1100, 0, 0, 6144, 0, true},
        {320, -20, 30, 0, 2048, 0, true},         {320, -20, 30, 0, 6144, 0, true},
    };
    const uint16_t grey = rgb565(128, 128, 128);
    setviewmode(1);
    for (const tcamera &c : cameras) {
        SCOPED_TRACE(testing::Message() << "camera " << c.x << " " << c.y << " " << c.z);
        setcamera(c.x, c.y, c.z, c.ax, c.ay, c.az);
        fillscreen(0);
        redraw(nullptr);
        std::vector<uint16_t> shown((size_t)width * height);
        memcpy(shown.data(), zu_screen_getbuffer(), shown.size() * sizeof(uint16_t));
        // The view leaves its clip window and field of view set. First the
        // labels alone, for the shades they leave; then with the axis lines
        // and names over them, as the view draws them.
        zu_teng3dmatrix *m = zu_eng3d_newmatrix();
        zu_eng3d_angletomatrixxzy(m, c.ax, c.ay, c.az);
        const float pos[3] = {c.x, c.y, c.z};
        auto labels = [&]() {
            char text[32];
            for (int axis = 0; axis < 3; axis++) {
                float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
                a[axis] = -32768.0f, b[axis] = 32768.0f;
                const bool near =
                    zu_eng3d_getdistpointsegment(c.x, c.y, c.z, a[0], a[1], a[2], b[0], b[1], b[2]) <= 1024.0f;
                for (int v = near ? -131072 : -32768; v < (near ? 131072 : 32768); v += near ? 32 : 256) {
                    if (std::fabs((float)v - pos[axis]) > (near ? 1024.0f : 4096.0f)) continue;
                    float p[3] = {0, 0, 0};
                    p[axis] = (float)v;
                    snprintf(text, sizeof text, "%d", v);
                    zu_render_fastprint3d(c.x, c.y, c.z, m, p[0], p[1], p[2], text, grey);
                }
            }
        };
        fillscreen(0);
        labels();
        std::set<uint16_t> shades = colours();
        shades.erase(0);
        const char *names[3] = {"X axis", "Y axis", "Z axis"};
        for (int axis = 0; axis < 3; axis++) {
            float e[3] = {0, 0, 0};
            e[axis] = 256.0f;
            zu_render_fastline3d(c.x, c.y, c.z, m, 0, 0, 0, e[0], e[1], e[2], rgb565(0, 64, 255));
            zu_render_fastprint3d(c.x, c.y, c.z, m, e[0], e[1], e[2], names[axis], rgb565(255, 255, 255));
        }
        zu_eng3d_freematrix(m);
        int wrong = 0, labelled = 0;
        for (int i = 0; i < width * height; i++) {
            const bool want = shades.count(pixel(i % width, i / width)) != 0, got = shades.count(shown[(size_t)i]) != 0;
            labelled += want;
            if (want != got && wrong++ < 3) ADD_FAILURE() << "pixel " << i % width << ", " << i / width;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(labelled > 0, c.labels);
    }
}

TEST_F(BaseedViewTest, EachMarkKindFollowsItsOption)
{
    struct tcase {
        const char *key;
        uint16_t colour; // a colour only that kind of mark draws; 0: the label covers its point
    };
    const tcase cases[] = {
        {"baseeditor_displaylight", 0},                       // the light's point and name
        {"baseeditor_displaypath", rgb565(0, 255, 255)},      // the path's lines
        {"baseeditor_displaypathfind", rgb565(0, 255, 128)},  // the link arrows
        {"baseeditor_displayeventbox", 0},                    // the boxes' volumes, points and names
        {"baseeditor_displaycollision", rgb565(255, 0, 0)},   // the actors' prisms
        {"baseeditor_displaygrid", rgb565(64, 64, 64)},       // the grid
    };
    base = zu_testbaseed::markedlevel();
    setviewmode(1);
    setcamera(0.0f, -300.0f, 300.0f, -600, 0, 0);
    // The cursor lies behind the camera, so no crosshair draws in red.
    zu_baseed_setcursormode(1);
    ptr_tbaseed.cursorpos[2] = 5000.0f;
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.key);
        setoption(c.key, "1");
        redraw(base);
        const uint32_t on = zu_testscreenchecksum(0, 0, width, height);
        if (c.colour != 0) {
            EXPECT_EQ(colours().count(c.colour), 1u);
        }
        setoption(c.key, "0");
        redraw(base);
        EXPECT_NE(zu_testscreenchecksum(0, 0, width, height), on);
        if (c.colour != 0) {
            EXPECT_EQ(colours().count(c.colour), 0u);
        }
        setoption(c.key, "1");
    }
}

// Shadow entries show their point and label with the lights, and their
// sphere only when the user has added a non-zero "baseeditor_displayshadow".
TEST_F(BaseedViewTest, ShadowEntriesFollowTheLightAndShadowOptions)
{
    base = zu_testbaseed::floorlevel(false);
    setviewmode(1);
    setoption("baseeditor_displaygrid", "0");
    zu_baseed_setcursormode(1);
    ptr_tbaseed.cursorpos[2] = 5000.0f;
    auto picture = [&]() {
        redraw(base);
        return zu_testscreenchecksum(0, 0, width, height);
    };
    const uint32_t empty = picture();
    zu_base_insertshadow(base, "sector_0", "thing_0");
    zu_base_setshadowpos(base, 0, 100.0f, -1000.0f, 1500.0f);
    ASSERT_EQ(option("baseeditor_displayshadow"), "<missing>");
    const uint32_t labelled = picture();
    EXPECT_NE(labelled, empty);
    setoption("baseeditor_displayshadow", "1");
    EXPECT_NE(picture(), labelled);
    setoption("baseeditor_displayshadow", "0");
    EXPECT_EQ(picture(), labelled);
    // Without the lights' marks the entry leaves no trace.
    setoption("baseeditor_displaylight", "0");
    EXPECT_EQ(picture(), empty);
}

TEST_F(BaseedViewTest, ActorsAnimateOncePerViewportWhenAsked)
{
    base = zu_testbaseed::markedlevel();
    zu_sys_forcetimer(16.0f);
    struct tcase {
        const char *animate;
        int mode;
        int advance;
    };
    const tcase cases[] = {{"1", 0, 64}, {"1", 1, 16}, {"1", 2, 16}, {"0", 0, 0}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::string(c.animate) + " mode " + std::to_string(c.mode));
        setoption("baseeditor_animateactor", c.animate);
        setviewmode(c.mode);
        if (!ptr_teng3d.installed) zu_velkoran_installeng3d(0);
        zu_baseed_installdisplay(base);
        zu_tactor *a = zu_base_getindexedactor(base, 0);
        zu_actor_setanimcount(a, 100);
        zu_baseed_display(base);
        EXPECT_EQ(zu_actor_getanimcount(a), c.advance == 0 ? 0 : 100 + c.advance);
        zu_baseed_uninstalldisplay(base);
    }
    zu_sys_forcetimer(0.0f);
}

TEST_F(BaseedViewTest, SceneSelectionOutlinesFacingFaces)
{
    zu_tscn3d *scene = zu_testworld3d::boxscene("one", -150, 0, -600, 60);
    zu_testworld3d::addbox(scene, "two", 150, 0, -600, 60);
    zu_baseed_setptrscn3d(scene);
    setviewmode(1);
    setcamera(0.0f, -200.0f, 0.0f, -300, 0, 0);
    const uint16_t selected = rgb565(127, 0, 64), current = rgb565(255, 0, 128);
    redraw(nullptr);
    EXPECT_EQ(colours().count(current), 1u);
    EXPECT_EQ(colours().count(selected), 0u);
    *static_cast<int32_t *>(zu_xarray_insertcell(ptr_tbaseed.selectionobj3d, 0)) = 1;
    redraw(nullptr);
    EXPECT_EQ(colours().count(current), 1u);
    EXPECT_EQ(colours().count(selected), 1u);
    // Each outline keeps to its own box: one box per half of the view.
    int side[2][2] = {{0, 0}, {0, 0}}; // [current, selected][left, right]
    for (int y = 22; y < 525; y++)
        for (int x = 175; x < 797; x++) {
            side[0][x > 486] += pixel(x, y) == current;
            side[1][x > 486] += pixel(x, y) == selected;
        }
    EXPECT_GT(side[0][0] + side[0][1], 40);
    EXPECT_GT(side[1][0] + side[1][1], 40);
    EXPECT_TRUE(side[0][0] == 0 || side[0][1] == 0);
    EXPECT_TRUE(side[1][0] == 0 || side[1][1] == 0);
    EXPECT_NE(side[0][0] == 0, side[1][0] == 0);
    zu_baseed_setptrscn3d(nullptr);
    zu_scn3d_free(scene);
}

// Whole pictures of the three view modes over the marked level, from the
// software renderer (ZU_DUMP_GOLDEN=1 prints the sums and writes them out).
TEST_F(BaseedViewTest, GoldenViewModes)
{
    const uint32_t golden[3] = {0x814ab98cu, 0x2fbb5b3du, 0x1cbdc133u};
    base = zu_testbaseed::markedlevel();
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        setviewmode(mode);
        zu_baseed_resetview();
        setcamera(100.0f, -400.0f, 500.0f, -500, 200, 0);
        fillscreen(0);
        redraw(base);
        uint32_t sum = zu_testscreenchecksum(0, 0, width, height);
        if (getenv("ZU_DUMP_GOLDEN") != nullptr)
            printf("golden %d %08x %s\n", mode, sum, zu_testdumpscreen(("mode" + std::to_string(mode)).c_str()).c_str());
        EXPECT_EQ(sum, golden[mode]);
    }
}

// Script bindings --------------------------------------------------------------------------------------------

TEST_F(BaseedViewTest, ScriptsReadTheCursorIntoVariablesAndCannotPassANullBase)
{
    // A class kept alive keeps the result registers between the calls.
    zu_twex *keep = zu_wex_new("keep");
    zu_baseed_setcursormode(1);
    ptr_tbaseed.cursorpos[0] = 12.9f, ptr_tbaseed.cursorpos[1] = -3.5f, ptr_tbaseed.cursorpos[2] = 7.0f;
    // $d0 takes the call's answer; the cursor goes to $d1 to $d3.
    zu_testrun("cursor", "zu_baseed_getcursorpos",
               {zu_testregister('d', 1), zu_testregister('d', 2), zu_testregister('d', 3)}, zu_baseed_ginstall);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(1)), 12);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(2)), -3);
    EXPECT_EQ(zu_wex_getvariableint(ZU_WEX_REGISTERD(3)), 7);

    setcamera(1.0f, 2.0f, 3.0f, 0, 0, 0);
    testing::internal::CaptureStdout();
    zu_testrun("camera", "zu_baseed_aquirecamera", {zu_testpointer(nullptr)}, zu_baseed_ginstall);
    zu_testrun("test", "zu_baseed_test", {zu_testpointer(nullptr)}, zu_baseed_ginstall);
    std::string out = testing::internal::GetCapturedStdout();
    int reports = 0;
    for (size_t at = out.find("sources/zu_baseed"); at != std::string::npos; at = out.find("sources/zu_baseed", at + 1))
        reports++;
    EXPECT_EQ(reports, 2) << out;
    EXPECT_EQ(ptr_tbaseed.camerapos[2], 3.0f);
    zu_wex_free(keep);
}

// The GL ES back end ---------------------------------------------------------------------------------------

// The same views drawn through GL ES 1.1 (the hardware flag): the 3D content
// stays inside each viewport's clip window and the picture is the same
// from one redraw to the next.
class BaseedViewGlesTest : public BaseedViewTest {
  protected:
    void SetUp() override
    {
        start(800, 600, true);
        if (ptr_tdriver.view == nullptr) GTEST_SKIP() << "no GL ES 1.1 surface";
    }
    // Checksums of the regions of the renderbuffer: the margins, the
    // view frame's four quarters.
    std::vector<uint32_t> regions()
    {
        int w = 0, h = 0;
        std::vector<uint16_t> p = zu_test_readrgb565(&w, &h);
        EXPECT_EQ(w, width);
        auto sum = [&](int x0, int y0, int x1, int y1) {
            uint32_t s = 2166136261u;
            for (int y = y0; y < y1 && y < h; y++)
                for (int x = x0; x < x1 && x < w; x++)
                    s = (s ^ p[(size_t)y * w + x]) * 16777619u;
            return s;
        };
        const int L = zu_testbaseed::LEFT, T = zu_testbaseed::TOP, mx = 486, my = 273;
        return {sum(0, 0, L, height),  sum(L, 0, width, T), sum(L, T, mx, my), sum(mx, T, width, my),
                sum(L, my, mx, 528), sum(mx, my, width, 528)};
    }
    std::vector<uint32_t> draw(zu_tbase *shown, int mode)
    {
        setviewmode(mode);
        zu_velkoran_installeng3d(ZU_ENG3D_HARDWARE);
        EXPECT_NE(ptr_teng3d.flags & ZU_ENG3D_HARDWARE, 0);
        zu_eng3d_clearscreen();
        zu_baseed_installdisplay(shown);
        zu_baseed_display(shown);
        zu_baseed_uninstalldisplay(shown);
        std::vector<uint32_t> r = regions();
        zu_eng3d_uninstall();
        return r;
    }
};

TEST_F(BaseedViewGlesTest, ViewModesKeepTheirContentInsideTheFrame)
{
    base = zu_testbaseed::markedlevel();
    zu_tbase *empty = zu_testbaseed::floorlevel(false);
    setcamera(0.0f, -300.0f, 300.0f, -600, 0, 0);
    for (int mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        std::vector<uint32_t> shown = draw(base, mode), again = draw(base, mode), none = draw(empty, mode);
        EXPECT_EQ(shown, again);
        if (mode == 2) {
            // Full screen: the view has no frame to keep to.
            EXPECT_NE(shown, none);
            continue;
        }
        // The margins see nothing of the level; the view does.
        EXPECT_EQ(shown[0], none[0]);
        EXPECT_EQ(shown[1], none[1]);
        // Mode 0 shows the saved camera in the top left and bottom right
        // quarters; mode 1 spreads one view over all four.
        EXPECT_NE(shown[2], none[2]);
        EXPECT_NE(shown[5], none[5]);
    }
    zu_base_free(empty);
}

} // namespace
