// Liquids: the grid and its sizes, the step factor of a frame, the update
// of one node, a flat surface with no drops, the fixed border under many
// drops, thin grids, the phases, the frames that leave the surface alone
// and the quads drawn.
#include "zu_testrecorder.h"
#include "zu_testrooms.h"

#include "zu_base.h"
#include "zu_driver.h"
#include "zu_liquid.h"
#include "zu_render.h"
#include "zu_sys.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace zu_testrooms;

// Two rooms without a door: the camera in room 0 renders it and never
// room 1. The liquid lies in room 0, below the camera's eye line.
class LiquidTest : public ZuRecorderTest {
  protected:
    // Rebuilt for every test. The world has no free call of its own in TearDown: it was inserted
    // into the base, which is freed last.
    zu_tbase *base = nullptr;
    zu_tworld3d *world = nullptr;
    zu_tliquid *liquid = nullptr;

    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        install(0, 4000);
        tlevel level;
        level.rooms.push_back({0, 0, 0, 100, {200, 40, 40}, {40, 25, -30}});
        level.rooms.push_back({0, 0, -400, 100, {40, 200, 40}, {40, 25, -30}});
        world = build(level);
        base = zu_base_new();
        zu_base_insertworld3d(base, world);
        zu_world3d_install(world);
        zu_world3d_installmaterial3d(world);
        // The camera stands at z 80 and looks towards smaller z, so the liquid at z 0 is in view
        // and one at z 95 is behind it.
        zu_base_setcamerapos(base, 0, 0, 80);
        liquid = zu_liquid_new();
        zu_liquid_setpos(liquid, 0, 50, 0);
        zu_liquid_setsize(liquid, 5, 5);
        zu_liquid_setwavessize(liquid, 4);
        // A default frame time with a step factor of 0.03; tests that depend on time set their
        // own.
        ptr_tdriver.timer = 7;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the liquid first, then the materials and the world's
        // installation, and the base at the end.
        zu_liquid_free(liquid);
        zu_world3d_uninstallmaterial3d(world);
        zu_world3d_uninstall(world);
        zu_base_free(base);
        ZuRecorderTest::TearDown();
    }
    // One world frame from the camera, which marks the sectors rendered.
    void render()
    {
        // Needed before zu_liquid_manage can have any effect, since a liquid in a room that wasn't
        // rendered stays still. That is why the tests render once before they move the surface.
        zu_world3d_setcamera(world, 0, 0, 80, 0, 0, 0);
        frame([&] {
            zu_world3d_startdisplay(world, 0);
            zu_world3d_enddisplay(world, 1);
        });
    }
    std::vector<tliquidnode> nodes()
    {
        // Returns copies of the nodes, row by row. The subdivisions count cells on each side of
        // the centre, so indices run from -sx to sx and there are (2 sx + 1)(2 sy + 1) nodes: 5 *
        // 7 = 35 for 2 by 3.
        int sx = 0, sy = 0;
        zu_liquid_getsubdiv(liquid, &sx, &sy);
        std::vector<tliquidnode> all;
        for (int j = -sy; j <= sy; j++)
            for (int i = -sx; i <= sx; i++)
                all.push_back(*zu_liquid_getnode(liquid, i, j));
        return all;
    }
};

// A seed whose first draws of the engine's generator start no drop.
int seedwithoutdrops(int draws)
{
    // A draw starts a drop when its low seven bits are all 0, one value in 128. Seeds are tried
    // upwards until the given number of draws has none, so the search takes longer as draws grows.
    // The trial uses the generator up, so callers seed it again with the result. They pass one
    // draw per interior node and frame.
    for (int seed = 1;; seed++) {
        zu_sys_initrandom(seed);
        bool quiet = true;
        for (int d = 0; d < draws && quiet; d++)
            quiet = (zu_sys_getrandom() & 0x7f) != 0;
        if (quiet) return seed;
    }
}

TEST_F(LiquidTest, GridSizes)
{
    // A new liquid has no grid until its subdivisions are set.
    EXPECT_EQ(liquid->grid.get(), nullptr);
    struct {
        int sx, sy, nodes;
    } cases[] = {{0, 0, 1}, {2, 3, 35}, {1, 0, 3}, {0, 4, 9}};
    for (auto c : cases) {
        // Dirty values, so that the zeros checked below can only come from zu_liquid_setsubdiv
        // resetting the phases.
        liquid->phase[0] = liquid->phase[1] = 77;
        zu_liquid_setsubdiv(liquid, c.sx, c.sy);
        int sx = -1, sy = -1;
        zu_liquid_getsubdiv(liquid, &sx, &sy);
        EXPECT_EQ(sx, c.sx);
        EXPECT_EQ(sy, c.sy);
        std::vector<tliquidnode> all = nodes();
        ASSERT_EQ((int)all.size(), c.nodes) << c.sx << "x" << c.sy;
        for (const tliquidnode &n : all) {
            EXPECT_EQ(n.height, 0.0f);
            EXPECT_EQ(n.velocity, 0.0f);
        }
        // One step past the edge along either axis gives null, not a node of the neighbouring row.
        EXPECT_EQ(zu_liquid_getnode(liquid, c.sx + 1, 0), nullptr);
        EXPECT_EQ(zu_liquid_getnode(liquid, 0, -c.sy - 1), nullptr);
        EXPECT_EQ(liquid->phase[0], 0);
        EXPECT_EQ(liquid->phase[1], 0);
    }
    // Counts no grid could hold are refused; the surface stays.
    zu_liquid_getnode(liquid, 0, 1)->height = 0.5f;
    // Negative counts, a product of about 6.4 billion nodes, and a count whose double exceeds an
    // int. Each must leave the last valid grid, 0 by 4, in place together with the height marked
    // in it.
    for (auto bad : {std::pair{-1, 2}, std::pair{2, -1}, std::pair{40000, 40000}, std::pair{0x7fffffff, 0}}) {
        zu_liquid_setsubdiv(liquid, bad.first, bad.second);
        int sx = -1, sy = -1;
        zu_liquid_getsubdiv(liquid, &sx, &sy);
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 4);
        EXPECT_EQ(zu_liquid_getnode(liquid, 0, 1)->height, 0.5f);
    }
}

TEST_F(LiquidTest, StepFactorOfAFrame)
{
    // The factor is 0.03 for each 7 units of time, capped at 0.4. The cap falls between 93, which
    // gives about 0.3986, and 94, which would give 0.4029.
    struct {
        int time;
        float k;
    } cases[] = {{0, 0.0f}, {7, 0.03f}, {14, 0.06f}, {70, 0.3f}, {93, 93 * 0.03f / 7}, {94, 0.4f}, {2000, 0.4f}};
    for (auto c : cases)
        EXPECT_NEAR(zu_liquid_getstep(c.time), c.k, 1e-6f) << c.time;

    // One raised node among still neighbours: v' = k ((3 H) / 8 - H).
    zu_liquid_setsubdiv(liquid, 1, 1);
    // The grid is 3 by 3 with a single interior node, so each update makes one draw and the seeds
    // below need to be quiet for just one.
    render();
    for (auto c : cases) {
        tliquidnode *centre = zu_liquid_getnode(liquid, 0, 0);
        // Each case starts again from the same state, because the update before it moved the node.
        centre->height = 1.0f;
        centre->velocity = 0.0f;
        ptr_tdriver.timer = c.time;
        zu_sys_initrandom(seedwithoutdrops(1));
        zu_liquid_manage(liquid, base);
        // At time 70 the factor is 0.3, so the velocity is -0.625 * 0.3 = -0.1875 and the height
        // falls to 0.8125: the new velocity is added in full, not scaled by the factor again.
        EXPECT_NEAR(centre->velocity, -0.625f * c.k, 1e-6f) << c.time;
        EXPECT_NEAR(centre->height, 1.0f - 0.625f * c.k, 1e-6f) << c.time;
    }
    // A moving node keeps nine tenths of its velocity.
    tliquidnode *centre = zu_liquid_getnode(liquid, 0, 0);
    // With every height at 0 there is no pull, so the result shows the damping alone, whatever the
    // step factor: 0.5 * 0.9 = 0.45.
    centre->height = 0.0f;
    centre->velocity = 0.5f;
    zu_sys_initrandom(seedwithoutdrops(1));
    zu_liquid_manage(liquid, base);
    EXPECT_NEAR(centre->velocity, 0.45f, 1e-6f);
    EXPECT_NEAR(centre->height, 0.45f, 1e-6f);
}

TEST_F(LiquidTest, TheUpdateSeesTheNewHeightsOfEarlierNodes)
{
    // Along x the first interior node (-1, 0) moves before (0, 0), which
    // then averages the new height of its left neighbour.
    zu_liquid_setsubdiv(liquid, 2, 1);
    // Five by three nodes leave three interior ones in a row, hence the three quiet draws below.
    render();
    zu_liquid_getnode(liquid, -1, 0)->height = 1.0f;
    ptr_tdriver.timer = 94;
    zu_sys_initrandom(seedwithoutdrops(3));
    zu_liquid_manage(liquid, base);
    // The left node's height after its own move: 1 - 0.25 = 0.75.
    const float first = 1.0f - 0.625f * 0.4f;
    EXPECT_NEAR(zu_liquid_getnode(liquid, -1, 0)->height, first, 1e-6f);
    // A neighbour along x counts for an eighth, so the velocity is 0.4 * 0.75 / 8 = 0.0375. An
    // update that read all heights from before the frame would give 0.05 and fail here.
    EXPECT_NEAR(zu_liquid_getnode(liquid, 0, 0)->velocity, 0.4f * first / 8.0f, 1e-6f);
}

TEST_F(LiquidTest, AFlatSurfaceWithoutDropsStaysFlat)
{
    zu_liquid_setsubdiv(liquid, 4, 4);
    render();
    // A grid of 9 by 9 nodes without its border leaves 7 by 7. Over 20 frames that is 980 draws,
    // and none of them may start a drop.
    const int frames = 20, interior = 7 * 7;
    ptr_tdriver.timer = 94;
    zu_sys_initrandom(seedwithoutdrops(frames * interior));
    for (int f = 0; f < frames; f++)
        zu_liquid_manage(liquid, base);
    for (const tliquidnode &n : nodes()) {
        EXPECT_EQ(n.height, 0.0f);
        EXPECT_EQ(n.velocity, 0.0f);
    }
}

TEST_F(LiquidTest, DropsNeverMoveTheBorder)
{
    zu_liquid_setsubdiv(liquid, 3, 2);
    render();
    ptr_tdriver.timer = 94;
    // A fixed seed makes the run repeatable. With 15 interior nodes over 2000 frames there are
    // 30000 draws, enough for drops to be expected many times.
    zu_sys_initrandom(4242);
    // Guards against a hollow pass: if no drop ever fell, the border would stay flat without
    // proving anything.
    bool moved = false;
    for (int f = 0; f < 2000; f++) {
        zu_liquid_manage(liquid, base);
        for (int j = -2; j <= 2; j++)
            for (int i = -3; i <= 3; i++) {
                const tliquidnode &n = *zu_liquid_getnode(liquid, i, j);
                // The border must be exactly 0, not merely close, because the update never touches
                // it.
                if (i == -3 || i == 3 || j == -2 || j == 2) {
                    ASSERT_EQ(n.height, 0.0f) << i << "," << j << " frame " << f;
                    ASSERT_EQ(n.velocity, 0.0f) << i << "," << j << " frame " << f;
                } else {
                    moved = moved || n.height != 0.0f;
                }
            }
    }
    EXPECT_TRUE(moved) << "no drop in 2000 frames";
}

// Grids one node wide have no node with four neighbours: nothing moves,
// and nothing is read or written beside them (AddressSanitizer watches).
TEST_F(LiquidTest, ThinGridsStayInsideTheirNodes)
{
    // A subdivision of 0 makes the grid one node wide along that axis, so each node is on the
    // border.
    struct {
        int sx, sy;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {3, 0}, {0, 3}};
    render();
    ptr_tdriver.timer = 94;
    for (auto c : cases) {
        zu_liquid_setsubdiv(liquid, c.sx, c.sy);
        zu_sys_initrandom(99);
        for (int f = 0; f < 300; f++)
            zu_liquid_manage(liquid, base);
        for (const tliquidnode &n : nodes())
            EXPECT_EQ(n.height, 0.0f) << c.sx << "x" << c.sy;
        // A quad needs two nodes along both axes, so a thin grid has nothing to draw.
        EXPECT_TRUE(frame([&] { zu_liquid_display(liquid, base); }).empty()) << c.sx << "x" << c.sy;
    }
}

TEST_F(LiquidTest, PhasesScrollByTimeAndWrap)
{
    zu_liquid_setsubdiv(liquid, 1, 1);
    render();
    zu_liquid_setscroll(liquid, 256, -3);
    ptr_tdriver.timer = 10;
    zu_liquid_manage(liquid, base);
    // The phase grows by scroll times frame time and keeps its low 16 bits. Here 256 * 10 = 2560,
    // and -3 * 10 wraps to 65506.
    EXPECT_EQ(liquid->phase[0], 2560);
    EXPECT_EQ(liquid->phase[1], (-30) & 0xffff);
    liquid->phase[0] = 0xff00;
    zu_liquid_manage(liquid, base);
    // 65280 + 2560 = 67840, which wraps to 2304.
    EXPECT_EQ(liquid->phase[0], (0xff00 + 2560) & 0xffff);
    // Large products wrap too, never overflow.
    zu_liquid_setscroll(liquid, 0x7fffffff, 0);
    // The product is far beyond an int, so only the 16-bit range of the result is checked.
    ptr_tdriver.timer = 2000;
    zu_liquid_manage(liquid, base);
    EXPECT_GE(liquid->phase[0], 0);
    EXPECT_LE(liquid->phase[0], 0xffff);
}

TEST_F(LiquidTest, OutOfSightOrWithoutALevelNothingChanges)
{
    zu_liquid_setsubdiv(liquid, 2, 2);
    zu_liquid_setscroll(liquid, 5, 5);
    // A raised node would sink on the first update, so an unchanged 0.75 shows that the update was
    // skipped.
    zu_liquid_getnode(liquid, 0, 0)->height = 0.75f;
    ptr_tdriver.timer = 94;
    render();
    struct {
        const char *what;
        float z;
        bool withbase;
    } cases[] = {{"unrendered room", -400, true}, {"no level", 0, false}};
    // The first case puts the liquid in room 1, which the camera never renders; the second passes
    // no base at all. Neither may move the nodes, advance the phases or draw.
    for (auto c : cases) {
        zu_liquid_setpos(liquid, 0, 50, c.z);
        zu_liquid_manage(liquid, c.withbase ? base : nullptr);
        EXPECT_EQ(zu_liquid_getnode(liquid, 0, 0)->height, 0.75f) << c.what;
        EXPECT_EQ(liquid->phase[0], 0) << c.what;
        EXPECT_TRUE(frame([&] { zu_liquid_display(liquid, c.withbase ? base : nullptr); }).empty()) << c.what;
    }
    // The last case had no level, so the liquid belongs to no sector.
    EXPECT_EQ(liquid->sector, -1);
    // Behind the camera, in a rendered room: out of view, so still.
    zu_liquid_setsize(liquid, 0.5f, 0.5f);
    // Size and waves are made small so that the whole surface stays behind the camera.
    zu_liquid_setwavessize(liquid, 1);
    zu_liquid_setpos(liquid, 0, 50, 95);
    zu_world3d_setcamera(world, 0, 0, 80, 0, 0, 0);
    render();
    zu_liquid_manage(liquid, base);
    // The sector is found, so what stops the update here is the view and not the room.
    EXPECT_EQ(liquid->sector, 0);
    EXPECT_EQ(liquid->phase[0], 0);
    // Back in view it moves.
    zu_liquid_setpos(liquid, 0, 50, 0);
    zu_liquid_manage(liquid, base);
    // One step from 0: the frames out of view added nothing to catch up on.
    EXPECT_EQ(liquid->phase[0], 5 * 94);
}

TEST_F(LiquidTest, TheSurfaceIsDrawnAsTwoChannelQuads)
{
    zu_liquid_setsubdiv(liquid, 2, 3);
    zu_liquid_setdiffusecolor(liquid, 160, 10, 20, 30);
    zu_liquid_setspecularcolor(liquid, 1, 40, 50, 60);
    render();
    auto seen = frame([&] { zu_liquid_display(liquid, base); });
    int diffuse = 0, reflection = 0;
    for (const tpolygonseen &p : seen) {
        // All quads keep their four corners, so the whole surface lies in view and none is
        // clipped.
        EXPECT_EQ(p.vertices.size(), 4u);
        diffuse += p.mode == ZU_RENDER_GOURMAPTRANS;
        reflection += p.mode == ZU_RENDER_GOURMAPADD;
    }
    // Cells number twice the subdivision along each axis: 4 * 6 = 24. Each is drawn once per
    // channel, so the additive pass counts 24 as well.
    EXPECT_EQ(diffuse, 4 * 6);
    EXPECT_EQ(liquid->sector, 0);
    // The slots as set for the frame.
    EXPECT_EQ(ptr_trenderdirect.slot[0].alpha, 160);
    EXPECT_EQ(ptr_trenderdirect.slot[0].red, 10);
    EXPECT_EQ(ptr_trenderdirect.slot[0].rendermode, ZU_RENDER_GOURMAPTRANS);
    // The additive slot has an alpha of 255, not the 1 passed to the setter.
    EXPECT_EQ(ptr_trenderdirect.slot[1].alpha, 255);
    EXPECT_EQ(ptr_trenderdirect.slot[1].blue, 60);
    EXPECT_EQ(ptr_trenderdirect.slot[1].rendermode, ZU_RENDER_GOURMAPADD);
    EXPECT_EQ(ptr_trenderdirect.nbchannel, 2);
    EXPECT_EQ(reflection, 4 * 6);
}

TEST_F(LiquidTest, HigherWaterIsBrighterWithinItsLimits)
{
    // Node (0, 0) is the third corner of the quad over (-1, -1) and the
    // fourth of the quad over (0, -1); the corner beside it in each lies
    // flat at the same depth (brightness 128), and so do both first
    // corners. Drawn colours keep the ratio of the brightness.
    zu_liquid_setsubdiv(liquid, 2, 2);
    // Only display is called in this test, never manage, so the heights set below stay as they
    // are.
    zu_liquid_setdiffusecolor(liquid, 255, 100, 100, 100);
    render();
    // Brightness is 128 - 256 * height, held between 64 and 255. A height of 0.2 gives 76.8, 1
    // would give -128 and stops at 64, and -0.5 would give 256 and stops at 255.
    struct {
        float height, brightness;
    } cases[] = {{0.25f, 64}, {0.2f, 76.8f}, {1.0f, 64}, {-0.25f, 192}, {-1.0f, 255}, {-0.5f, 255}};
    for (auto c : cases) {
        zu_liquid_getnode(liquid, 0, 0)->height = c.height;
        auto seen = frame([&] { zu_liquid_display(liquid, base); });
        std::vector<float> ratios;
        for (const tpolygonseen &p : seen) {
            if (p.mode != ZU_RENDER_GOURMAPTRANS || p.vertices.size() != 4) continue;
            // Drops the quads in which the raised node is the first or second corner; only those
            // with it as third or fourth are compared.
            if (p.vertices[0].red != p.vertices[1].red) continue;
            const float ratio = p.vertices[2].red / p.vertices[3].red;
            // Flat quads have a ratio of 1 and are left out. A height of 0 would therefore leave
            // nothing to measure, and the table has none.
            if (std::fabs(ratio - 1.0f) > 1e-4f) ratios.push_back(ratio);
        }
        std::sort(ratios.begin(), ratios.end());
        const float k = c.brightness / 128.0f;
        ASSERT_EQ(ratios.size(), 2u) << c.height;
        // The node is the third corner in one quad and the fourth in the other, so one ratio is k
        // and the other 1 / k. For a height of 0.25, k is 0.5 and the sorted ratios are 0.5 and 2.
        EXPECT_NEAR(ratios[0], std::min(k, 1.0f / k), 1e-3f) << c.height;
        EXPECT_NEAR(ratios[1], std::max(k, 1.0f / k), 1e-3f) << c.height;
    }
}

TEST_F(LiquidTest, FreeReleasesTheScriptOwner)
{
    // Static because the release function is a lambda without captures, which can't reach the
    // locals of the test.
    static int released = 0;
    static void *owner = nullptr;
    int object = 0;
    zu_tliquid *l = zu_liquid_new();
    zu_liquid_setparentclass(l, &object, [](void *p) {
        released++;
        owner = p;
    });
    EXPECT_EQ(zu_liquid_getparentclass(l), &object);
    zu_liquid_setsubdiv(l, 1, 1);
    zu_liquid_free(l);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(owner, &object);
    // Null liquids: nothing done, zeros read.
    zu_liquid_manage(nullptr, base);
    zu_liquid_display(nullptr, base);
    // Starting at 1 shows that the getter writes zeros for a null liquid.
    int a = 1, r = 1, g = 1, b = 1;
    zu_liquid_getdiffusecolor(nullptr, &a, &r, &g, &b);
    EXPECT_EQ(a + r + g + b, 0);
    EXPECT_EQ(zu_liquid_getwavesize(nullptr), 0.0f);
}

} // namespace

namespace {

class LiquidScriptTest : public ZuScriptCallTest {};

TEST_F(LiquidScriptTest, ANullLiquidIsAScriptErrorNamingTheModule)
{
    const char *operations[] = {"zu_liquid_setsubdiv", "zu_liquid_getwavesize", "zu_liquid_manage",
                                "zu_liquid_getdiffusematerial", "zu_liquid_free"};
    for (const char *operation : operations) {
        // A marker line, so that the six console lines read below begin with it and the report
        // starts at index 1.
        zu_winbox_printconsol("-");
        // The same arguments serve all operations: a null liquid first, then two integers for
        // those that take them.
        zu_testrun("nullliquid", operation, {zu_testpointer(nullptr), zu_testint(0), zu_testint(0)},
                   zu_liquid_ginstall);
        std::vector<std::string> lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << operation;
        EXPECT_EQ(lines[4], "  Error C file:\"sources/zu_liquid\"") << operation;
    }
}

} // namespace
