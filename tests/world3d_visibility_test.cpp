// Sector visibility: the view, the window of the door a sector was
// entered by and the occluders of the sector, as the last frame left them.
#include "zu_testrecorder.h"
#include "zu_testrooms.h"

#include "zu_world3d.h"
#include "zu_xarray.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zu_testrooms;

class World3dVisibilityTest : public ZuRecorderTest {
  protected:
    zu_tworld3d *world = nullptr;
    void SetUp() override
    {
        ZuRecorderTest::SetUp();
        install(0, 4000);
        world = build(row(4));
        zu_world3d_install(world);
        zu_world3d_installmaterial3d(world);
    }
    void TearDown() override
    {
        zu_world3d_uninstallmaterial3d(world);
        zu_world3d_uninstall(world);
        zu_world3d_free(world);
        ZuRecorderTest::TearDown();
    }
    // A frame from the first room looking down the row; room 3 stays dark
    // behind a locked door.
    void look(float z = 60)
    {
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, 2);
        for (int i = 0; i < s->nbportal; i++)
            if (s->portal[i].link == 3) zu_world3d_lockportal(world, 2, i);
        zu_world3d_setcamera(world, 0, 0, z, 0, 0, 0);
        frame([&] {
            zu_world3d_startdisplay(world, 0);
            zu_world3d_enddisplay(world, 1);
        });
    }
};

struct tsphere {
    const char *name;
    int sector;
    float x, y, z, r;
    int expected;
};

// Room 1 is seen through the door at z = -100 (sphere radius about 42,
// 160 in front of the camera): about a quarter of the depth off the axis.
TEST_F(World3dVisibilityTest, WindowOfTheEnteringDoorClips)
{
    look();
    ASSERT_EQ(zu_world3d_issectorrendered(world, 1), 2);
    ASSERT_GT(zu_world3d_getindexedsector(world, 1)->window[3], 40.0f);
    const tsphere cases[] = {
        {"inside the window", 1, 0, 0, -250, 5, 2},
        {"apart from the window", 1, 200, 0, -250, 5, 0},
        {"across the window's edge", 1, 82, 0, -250, 10, 1},
        {"in the camera's room", 0, 500, 0, -90, 5, 2},
        {"no sector", -1, 900, 0, -250, 5, 2},
        {"room not rendered", 3, 0, 0, -650, 5, 0},
        {"no such room", 4, 0, 0, -650, 5, 0},
    };
    for (const tsphere &c : cases)
        EXPECT_EQ(zu_world3d_issphereboxsectorvisible(world, c.sector, c.x, c.y, c.z, c.r, c.r, c.r, c.r), c.expected)
            << c.name;
    EXPECT_EQ(zu_world3d_issphereboxsectorvisible(nullptr, 1, 0, 0, -250, 5, 5, 5, 5), 0);
}

TEST_F(World3dVisibilityTest, OccludersHideWhatLiesWhollyBehindThem)
{
    struct tcase {
        const char *name;
        int type;
        float z, radius, h[3];
        tsphere sphere;
    };
    const tcase cases[] = {
        {"behind a sphere", 0, -40, 30, {30, 30, 30}, {"", 0, 0, 0, -90, 5, 0}},
        {"in front of a sphere", 0, -40, 30, {30, 30, 30}, {"", 0, 0, 0, 0, 5, 2}},
        {"beside a sphere", 0, -40, 30, {30, 30, 30}, {"", 0, 150, 0, -90, 5, 2}},
        {"half behind a sphere", 0, -40, 30, {30, 30, 30}, {"", 0, 38, 0, -90, 8, 1}},
        // Its near side is closer to the camera than 1.0: it hides nothing.
        {"sphere at the camera", 0, 30, 30, {30, 30, 30}, {"", 0, 0, 0, -90, 5, 2}},
        {"behind a box", 1, -40, 50, {40, 40, 5}, {"", 0, 0, 0, -90, 5, 0}},
        {"in front of a box", 1, -40, 50, {40, 40, 5}, {"", 0, 0, 0, 0, 5, 2}},
        {"no sector", 0, -40, 30, {30, 30, 30}, {"", -1, 0, 0, -90, 5, 2}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, 0);
        if (s->occluder) zu_xarray_free(s->occluder.get());
        s->occluder.address = 0;
        zu_world3d_insertoccluder(world, 0, c.type, 0, 0, c.z, c.radius, c.h[0], c.h[1], c.h[2]);
        look();
        const tsphere &t = c.sphere;
        EXPECT_EQ(zu_world3d_issphereboxoccludervisible(world, t.sector, t.x, t.y, t.z, t.r, t.r, t.r, t.r),
                  t.expected);
    }
    // A room without occluders hides nothing; a dark room everything.
    EXPECT_EQ(zu_world3d_issphereboxoccludervisible(world, 1, 0, 0, -250, 5, 5, 5, 5), 2);
    EXPECT_EQ(zu_world3d_issphereboxoccludervisible(world, 3, 0, 0, -650, 5, 5, 5, 5), 0);
}

// The full test takes the worst of the view, the window and the
// occluders.
TEST_F(World3dVisibilityTest, FullTestTakesTheWorstAnswer)
{
    zu_world3d_insertoccluder(world, 0, 0, 0, 0, -40, 30, 30, 30, 30);
    look();
    const tsphere cases[] = {
        {"behind the camera", 0, 0, 0, 200, 5, 0},
        {"wholly in view", 0, 0, 20, -60, 5, 2},
        {"across the screen's edge", 0, 0, 150, -90, 10, 1},
        {"hidden by the occluder", 0, 0, 0, -90, 5, 0},
        {"through the door", 1, 0, 0, -250, 5, 2},
        {"across the door's window", 1, 82, 0, -250, 10, 1},
        {"outside the door's window", 1, 200, 0, -250, 5, 0},
        {"no sector, in view", -1, 0, 20, -60, 5, 2},
    };
    for (const tsphere &c : cases)
        EXPECT_EQ(zu_world3d_issphereboxvisible(world, c.sector, c.x, c.y, c.z, c.r, c.r, c.r, c.r), c.expected)
            << c.name;
    EXPECT_EQ(zu_world3d_issphereboxvisible(nullptr, -1, 0, 0, -60, 5, 5, 5, 5), 0);
}

// The walk projects a sector's occluders only when they pass its window
// and lie in front of the camera, within the far plane.
TEST_F(World3dVisibilityTest, OccludersAreProjectedWhenSeen)
{
    const float at[][2] = {{0, -40}, {0, 200}, {500, -60}, {0, -9000}};
    const int seen[] = {1, 0, 1, 0};
    for (const auto &p : at)
        zu_world3d_insertoccluder(world, 0, 0, p[0], 0, p[1], 10, 10, 10, 10);
    zu_world3d_insertoccluder(world, 1, 1, 0, 0, -250, 20, 10, 10, 10);
    zu_world3d_insertoccluder(world, 1, 1, 300, 0, -250, 20, 10, 10, 10);
    look();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(zu_world3d_getindexedoccluder(world, 0, i)->visible & 1, seen[i]) << i;
    // In room 1 the second lies outside the door's window.
    tworld3doccluder *box = zu_world3d_getindexedoccluder(world, 1, 0);
    EXPECT_EQ(box->visible & 1, 1);
    EXPECT_EQ(zu_world3d_getindexedoccluder(world, 1, 1)->visible & 1, 0);
    // The projected box is the inner rectangle about the screen centre.
    EXPECT_LT(box->box[0], ptr_teng3d.centrex);
    EXPECT_GT(box->box[1], ptr_teng3d.centrex);
    EXPECT_FLOAT_EQ(box->box[4], 300.0f);
    EXPECT_FLOAT_EQ(box->box[5], 320.0f);
    EXPECT_FLOAT_EQ(box->sphere[2], 310.0f);
}

} // namespace
