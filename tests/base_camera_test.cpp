// Level camera: moves in its own frame, the follow placement, angles kept
// unmasked, and the script bindings: out-arguments and null handles.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_base.h"
#include "zu_light.h"

#include <cmath>

namespace {

class BaseCameraTest : public ZuBaseScriptTest {
  protected:
    std::vector<float> pos()
    {
        float x, y, z;
        zu_base_getcamerapos(base, &x, &y, &z);
        return {x, y, z};
    }
};

// Compares with a tolerance of 0.001, since turned positions carry rounding errors. The size check
// comes first so that want is not read past its end; a failed ASSERT leaves this helper, not the
// test that called it.
void expectnear(const std::vector<float> &got, const std::vector<float> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(got[i], want[i], 1e-3f) << "component " << i;
}

} // namespace

// Angles count 8192 steps to the full turn, so 2048 is a quarter. With ay = 2048, u = 10 takes z
// from 300 to 290, and w = 10 takes x from 100 to 110. The third angle stays 0 in these cases.
TEST_F(BaseCameraTest, MoveGoesAgainstTheVectorInTheCameraFrame)
{
    struct tcase {
        int ax, ay, az;
        float u, v, w;
        std::vector<float> want;
    } cases[] = {
        // Angles 0: each component moves its own axis back.
        {0, 0, 0, 10, 0, 0, {90, 200, 300}},
        {0, 0, 0, 0, 10, 0, {100, 190, 300}},
        {0, 0, 0, 0, 0, 10, {100, 200, 290}},
        // A quarter turn about y takes u onto z and w onto x.
        {0, 2048, 0, 10, 0, 0, {100, 200, 290}},
        {0, 2048, 0, 0, 0, 10, {110, 200, 300}},
        // A quarter turn about x takes v onto z, w onto y.
        {2048, 0, 0, 0, 10, 0, {100, 200, 310}},
        {2048, 0, 0, 0, 0, 10, {100, 190, 300}},
    };
    for (const tcase &c : cases) {
        // Moves add up, so position and angles are set again for each case. Both must be in place
        // before the move, which starts from the position and turns the vector by the angles.
        zu_base_setcamerapos(base, 100, 200, 300);
        zu_base_setcameraang(base, c.ax, c.ay, c.az);
        zu_base_movecamera(base, c.u, c.v, c.w);
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " by " << c.u << "," << c.v << "," << c.w);
        expectnear(pos(), c.want);
    }
}

// The camera ends at the point raised by height, then moved back by distance along its own view
// axis. For (5, 6, 7) with height 20 and distance 100 at angles 0 that is y = 6 + 20 = 26 and z =
// 7 + 100 = 107. With ay = 2048 the distance goes to x = -100 instead.
TEST_F(BaseCameraTest, FollowHangsTheCameraBehindThePointAndWritesItBack)
{
    struct tcase {
        float x, y, z;
        int ax, ay;
        float height, distance;
        std::vector<float> want;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 100, {0, 0, 100}},
        {5, 6, 7, 0, 0, 20, 100, {5, 26, 107}},
        {0, 0, 0, 0, 2048, 0, 100, {-100, 0, 0}},
        {0, 0, 0, 2048, 0, 0, 100, {0, 100, 0}},
    };
    for (const tcase &c : cases) {
        // The call overwrites the three coordinates with the camera's position, so it works on
        // copies and the table entry stays as it is.
        float x = c.x, y = c.y, z = c.z;
        zu_base_setcamerafollow(base, &x, &y, &z, c.ax, c.ay, 77, c.height, c.distance);
        expectnear(pos(), c.want);
        expectnear({x, y, z}, c.want);
        int ax, ay, az;
        zu_base_getcameraang(base, &ax, &ay, &az);
        // The third angle, 77, does not affect the placement here but must be stored. The
        // parentheses around the vectors are needed because the macro would otherwise split its
        // arguments at the commas inside the braces.
        EXPECT_EQ((std::vector<int>{ax, ay, az}), (std::vector<int>{c.ax, c.ay, 77}));
    }
}

TEST_F(BaseCameraTest, AnglesAreKeptUnmaskedAndTheSectorIsLeftAlone)
{
    // The value -1 serves as a marker: a move or a new position that looked up the sector would
    // replace it.
    base->camerasector = -1;
    // Each value lies outside 0 to 8191, so masking to one turn would show: 8193 would come back
    // as 1, -5 as 8187 and 70000 as 4464.
    zu_base_setcameraang(base, 8193, -5, 70000);
    int ax, ay, az;
    zu_base_getcameraang(base, &ax, &ay, &az);
    EXPECT_EQ((std::vector<int>{ax, ay, az}), (std::vector<int>{8193, -5, 70000}));
    zu_base_movecamera(base, 1, 2, 3);
    zu_base_setcamerapos(base, 1, 2, 3);
    EXPECT_EQ(zu_base_getcamerasector(base), -1);
    EXPECT_EQ(zu_base_getcamerasector(nullptr), 0);
    // The coordinates start at 9, so the zeros below show that a null base still writes its
    // out-arguments rather than leaving them alone.
    float x = 9, y = 9, z = 9;
    zu_base_getcamerapos(nullptr, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
}

// Checks the angles by their effect instead of against fixed numbers. The targets lie 100 away
// both ways along each axis, straight up and straight down included, where only one of the two
// angles decides the direction.
TEST_F(BaseCameraTest, TargetAimsAtThePointAndHandsTheAnglesBack)
{
    // Aimed at a point 100 away, the camera reaches it by moving 100 ahead
    // (w) in its own frame.
    std::vector<std::vector<float>> targets = {{10, 20, 130}, {10, 20, -70}, {110, 20, 30},
                                               {-90, 20, 30}, {10, 120, 30}, {10, -80, 30}};
    for (const std::vector<float> &t : targets) {
        SCOPED_TRACE(testing::Message() << t[0] << "," << t[1] << "," << t[2]);
        // The start value -1 makes an out-argument that is not written stand out from the angle
        // stored in the camera.
        int ax = -1, ay = -1;
        zu_base_setcameratarget(base, 10, 20, 30, t[0], t[1], t[2], &ax, &ay, 0);
        expectnear(pos(), {10, 20, 30});
        int bx, by, bz;
        zu_base_getcameraang(base, &bx, &by, &bz);
        EXPECT_EQ(bx, ax);
        EXPECT_EQ(by, ay);
        EXPECT_EQ(bz, 0);
        // A positive w moves ahead: at angles 0 it lowers z, so the target (10, 20, -70) is
        // reached from z = 30 by 30 - 100.
        zu_base_movecamera(base, 0, 0, 100);
        expectnear(pos(), t);
    }
    int ax, ay, az;
    // The last angle is taken as given: 9000 is more than a full turn and comes back unmasked.
    zu_base_setcameratarget(base, 0, 0, 0, 1, 2, 3, &ax, &ay, 9000);
    zu_base_getcameraang(base, &ax, &ay, &az);
    EXPECT_EQ(az, 9000);
}

TEST_F(BaseCameraTest, ScriptBindingsWriteTheirOutArgumentsBack)
{
    // The script machine's own blocks come and go with its runs.
    counted = false;
    // These values are exact in binary floating point, so the registers can be compared for
    // equality after the run.
    zu_base_setcamerapos(base, 1.5f, 2.5f, 3.5f);
    zu_testrun("camera", "zu_base_getcamerapos",
               {zu_testpointer(base), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3)},
               zu_base_ginstall);
    EXPECT_EQ(freg(1), 1.5f);
    EXPECT_EQ(freg(2), 2.5f);
    EXPECT_EQ(freg(3), 3.5f);
    // The registers still hold the position from the first run and are now both input and output.
    // With angles and height 0 and distance 10, z goes from 3.5 to 13.5 while x and y stay.
    zu_testrun("camera", "zu_base_setcamerafollow",
               {zu_testpointer(base), zu_testregister('f', 1), zu_testregister('f', 2), zu_testregister('f', 3),
                zu_testint(0), zu_testint(0), zu_testint(0), zu_testfloat(0.0f), zu_testfloat(10.0f)},
               zu_base_ginstall);
    EXPECT_NEAR(freg(3), 13.5f, 1e-4f);
    expectnear(pos(), {1.5f, 2.5f, 13.5f});
}

TEST_F(BaseCameraTest, ANullBaseOrLightIsAScriptError)
{
    // The script machine's own blocks come and go with its runs.
    counted = false;
    // Each operation is paired with the file that its error report must name and with the install
    // function that makes it known to the script.
    struct tcase {
        const char *operation;
        const char *file;
        int (*install)(zu_twex *);
    } cases[] = {
        {"zu_base_getname", "sources/zu_base", zu_base_ginstall},
        {"zu_base_movecamera", "sources/zu_base", zu_base_ginstall},
        {"zu_base_insertshadow", "sources/zu_base", zu_base_ginstall},
        {"zu_base_insertbundle", "sources/zu_base", zu_base_ginstall},
        {"zu_base_getnblight", "sources/zu_base", zu_base_ginstall},
        {"zu_light_setcolor", "sources/zu_light", zu_light_ginstall},
        {"zu_light_merge", "sources/zu_light", zu_light_ginstall},
    };
    for (const tcase &c : cases) {
        zu_winbox_printconsol("-");
        // One argument list serves all the operations, whatever their own parameters are: the null
        // handle first, then three zeros.
        zu_testrun("nullbase", c.operation, {zu_testpointer(nullptr), zu_testint(0), zu_testint(0), zu_testint(0)},
                   c.install);
        // The checks go by position: entry 1 is the heading and entry 4 the C file, so a change to
        // the number or order of the report's lines fails here too.
        std::vector<std::string> lines = zu_test_consollines(6);
        EXPECT_EQ(lines[1], "Wex execution error detected:") << c.operation;
        EXPECT_EQ(lines[4], std::string("  Error C file:\"") + c.file + "\"") << c.operation;
    }
}
