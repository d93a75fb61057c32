// The base editor's shared drag and camera loops driven through injected
// input on the manual clock: the middle-button drag along the window's
// axes, the turn velocity's decay, the speed keys, and the Move, Pan and
// Rotate view loops, each ended by Escape with the camera where the input
// put it; then the shared object list and field helpers.
#include "zu_testbaseedscene.h"
#include "zu_testbaseed.h"

#include "zu_base.h"
#include "zu_eng3d.h"
#include "zu_field.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class BaseedEditTest : public ZuBaseedSceneTest {
  protected:
    static constexpr int X = 500, Y = 400;

    // The camera at a steady speed of 16.
    void camera(float x, float y, float z, int ax = 0, int ay = 0)
    {
        ZuBaseedSceneTest::camera(x, y, z, ax, ay);
        ptr_tbaseed.cameraspeed = 16.0f;
    }
    // A press of button (2 middle, 3 right) at the test point, the pointer
    // moved by (dx, dy) while it is held, then the release.
    void stroke(int button, int dx, int dy = 0)
    {
        idle(2);
        buttonpress(button, X, Y);
        idle(2);
        move(X + dx, Y + dy);
        idle(2);
        buttonrelease(button, X + dx, Y + dy);
        idle(2);
    }
    void escape()
    {
        idle(2);
        key(0x29);
    }
    static std::vector<float> vec(const float *v) { return {v[0], v[1], v[2]}; }
};

// The axis state machine on its own: the first axis from the boxes, the
// keys that pick an axis only when its box is set, and the axis after a
// released drag (a lone y box keeps y, as a lone x or z box does).
TEST_P(BaseedEditTest, AxisStates)
{
    const struct {
        int mask, start;
    } starts[] = {{0, 6}, {7, 0}, {6, 2}, {4, 4}, {5, 0}};
    for (const auto &c : starts)
        EXPECT_EQ(zu_baseed_dragstartaxis(c.mask), c.start) << c.mask;
    const struct {
        int state, key, mask, after;
    } keys[] = {{2, 'x', 2, 2}, {2, 'X', 3, 0}, {0, 'z', 7, 4}, {0, 'Y', 5, 0}, {4, 'y', 2, 2}, {6, 'q', 7, 6}};
    for (const auto &c : keys)
        EXPECT_EQ(zu_baseed_dragaxiskey(c.state, c.key, c.mask), c.after) << c.state << " " << (char)c.key;
    const struct {
        int state, mask, next;
    } released[] = {{1, 7, 2}, {3, 7, 4}, {5, 7, 0}, {7, 7, 0}, {3, 2, 2}, {1, 5, 4}, {3, 1, 0},
                    {5, 2, 2}, {1, 1, 0}, {7, 0, 6}, {5, 4, 4}, {3, 4, 4}};
    for (const auto &c : released)
        EXPECT_EQ(zu_baseed_dragnextaxis(c.state, c.mask), c.next) << c.state << " " << c.mask;
}

// Middle-button strokes move the value by the horizontal motion along the
// current axis; a release passes to the next axis whose box is set. With
// every box cleared nothing moves, with only y every stroke moves y and X
// does nothing; the camera stays put (no stroke turns or flies it).
TEST_P(BaseedEditTest, MiddleButtonDragsAlongTheAxes)
{
    const struct {
        const char *name;
        int mask;
        std::vector<std::string> script; // "m<dx>" a middle stroke, else keys typed
        std::vector<float> value;
    } cases[] = {
        {"all axes", 7, {"m30", "m20", "m-5", "m7"}, {37.0f, 20.0f, -5.0f}},
        {"none", 0, {"m30", "m20"}, {0.0f, 0.0f, 0.0f}},
        {"only y", 2, {"m30", "x", "m20"}, {0.0f, 50.0f, 0.0f}},
        {"z picked", 7, {"z", "m12", "y", "m3"}, {0.0f, 3.0f, 12.0f}},
        {"vertical motion moves nothing", 7, {"v40"}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        camera(0, 0, 0);
        zu_sys_forcetimer(16.0f);
        float value[3] = {0.0f, 0.0f, 0.0f};
        int32_t cx = 12, cy = 34;
        for (const std::string &s : c.script) {
            if (s[0] == 'm')
                stroke(2, std::stoi(s.substr(1)));
            else if (s[0] == 'v')
                stroke(2, 0, std::stoi(s.substr(1)));
            else {
                idle(2);
                type(s);
            }
        }
        escape();
        tbaseeddrag drag;
        drag.axismask = c.mask;
        drag.clickx = &cx;
        drag.clicky = &cy;
        drag.add = zu_baseed_dragaddfloat;
        drag.user = value;
        zu_baseed_drag(&drag);
        EXPECT_FALSE(starved());
        EXPECT_EQ(vec(value), c.value);
        EXPECT_EQ(vec(ptr_tbaseed.camerapos), (std::vector<float>{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(ptr_tbaseed.cameraang[0], 0);
        EXPECT_EQ(ptr_tbaseed.cameraang[1], 0);
        EXPECT_EQ(cx, -1) << "the click position is cleared after a drag";
        EXPECT_EQ(cy, -1);
        EXPECT_EQ(ptr_tbaseed.editmode, 0);
    }
}

// A turn of 9 decays through 7, 6, 5, 4, 3, 2 and a turn of -9 through -7,
// -5, -3 (the shift rounds down); the drag subtracts the velocities from
// the angles, while the held right button flies the camera back. The
// light window's drag turns only up and down and leaves the click
// position alone.
TEST_P(BaseedEditTest, DragTurnDecays)
{
    const struct {
        int dx, dy, pitchonly;
        int ax, ay;
    } cases[] = {
        {9, 0, 0, 0, -27},
        {-9, 0, 0, 0, 15},
        {0, 9, 0, -27, 0},
        {0, -9, 0, 15, 0},
        {9, -9, 1, 15, 0},
        {1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + (c.pitchonly ? " pitch only" : ""));
        camera(0, 0, 0);
        zu_sys_forcetimer(16.0f);
        stroke(3, c.dx, c.dy);
        idle(12);
        escape();
        int32_t cx = 12, cy = 34;
        tbaseeddrag drag;
        drag.clickx = &cx;
        drag.clicky = &cy;
        drag.pitchonly = c.pitchonly;
        drag.keepclick = c.pitchonly;
        zu_baseed_drag(&drag);
        EXPECT_FALSE(starved());
        EXPECT_EQ(ptr_tbaseed.cameraang[0], c.ax);
        EXPECT_EQ(ptr_tbaseed.cameraang[1], c.ay);
        EXPECT_EQ(cx, c.pitchonly ? 12 : -1);
        EXPECT_GT(ptr_tbaseed.camerapos[2], 0.0f) << "the held right button flies back";
    }
}

// '+' makes the speed 2 x speed + 1 and '-' halves it: 16 gives 33, 67
// and 135, and 135 halved 67.5. The speed outlives the loop; the wheel
// then flies by wheel x speed x t / 16.
TEST_P(BaseedEditTest, SpeedKeysAndWheel)
{
    const struct {
        const char *keys;
        float speed;
    } cases[] = {{"+", 33.0f}, {"++", 67.0f}, {"+++", 135.0f}, {"+++-", 67.5f}, {"-", 8.0f}, {"", 16.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        camera(0, 0, 0);
        zu_sys_forcetimer(16.0f);
        for (const char *k = c.keys; *k != 0; k++) {
            idle(2);
            type(std::string(1, *k));
        }
        idle(2);
        wheel(1);
        escape();
        tbaseeddrag drag;
        zu_baseed_drag(&drag);
        EXPECT_FALSE(starved());
        EXPECT_EQ(ptr_tbaseed.cameraspeed, c.speed);
        EXPECT_EQ(ptr_tbaseed.camerapos[2], -c.speed);
    }
}

// The three view loops end on Escape with the camera where the input put
// it: the wheel flies along the view (16 units at speed 16 and 16 ms), a
// middle-button motion slides the camera in Move and in Pan view (by
// speed x motion x t / 64), and in Rotate view the motion orbits the point
// 16 x speed ahead, the angle turning by the decayed velocities.
TEST_P(BaseedEditTest, ViewLoopsEndOnEscape)
{
    const struct {
        const char *name;
        void (*loop)(zu_tbase *);
        int wheel, dx, dy;
        std::vector<float> pos;
        int ay;
    } cases[] = {
        {"move wheel", zu_baseed_move, 1, 0, 0, {0.0f, 0.0f, -16.0f}, 0},
        {"move slide", zu_baseed_move, 0, 8, 4, {32.0f, -16.0f, 0.0f}, 0},
        {"pan slide", zu_baseed_pan, 0, 8, 4, {32.0f, -16.0f, 0.0f}, 0},
        {"pan wheel", zu_baseed_pan, -2, 0, 0, {0.0f, 0.0f, 32.0f}, 0},
        {"rotate ignores the wheel", zu_baseed_rotate, 3, 0, 0, {0.0f, 0.0f, 0.0f}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        camera(0, 0, 0);
        zu_sys_forcetimer(16.0f);
        if (c.wheel != 0) {
            idle(2);
            wheel(c.wheel);
        }
        if (c.dx != 0 || c.dy != 0) stroke(2, c.dx, c.dy);
        escape();
        c.loop(nullptr);
        EXPECT_FALSE(starved());
        EXPECT_EQ(vec(ptr_tbaseed.camerapos), c.pos);
        EXPECT_EQ(ptr_tbaseed.cameraang[1], c.ay);
        EXPECT_EQ(ptr_tbaseed.editmode, 0);
        EXPECT_FALSE(ptr_teng3d.installed) << "the 3D view is left";
    }

    // Rotate: a motion of -9 turns by 7 + 6 + 5 + 4 + 3 + 2 = 27 units
    // about the pivot 256 ahead, which stays 256 away.
    camera(0, 0, 0);
    zu_sys_forcetimer(16.0f);
    stroke(2, -9);
    idle(12);
    type("+");
    escape();
    zu_baseed_rotate(nullptr);
    EXPECT_FALSE(starved());
    EXPECT_EQ(ptr_tbaseed.cameraang[1], 27);
    EXPECT_EQ(ptr_tbaseed.cameraspeed, 33.0f) << "the speed changes, the pivot does not";
    const float *p = ptr_tbaseed.camerapos;
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + (p[2] + 256.0f) * (p[2] + 256.0f)), 256.0f, 1e-3f);
    EXPECT_LT(p[0], 0.0f) << "turned about the pivot";
    EXPECT_EQ(p[1], 0.0f);
}

// With a base the loops fly its camera: the base's camera ends where the
// editor camera does, and the base is uninstalled again.
TEST_P(BaseedEditTest, MoveViewFliesTheBaseCamera)
{
    zu_tbase *base = zu_testbaseed::floorlevel(true);
    camera(100, -50, 0);
    zu_sys_forcetimer(16.0f);
    idle(2);
    wheel(2);
    escape();
    zu_baseed_move(base);
    EXPECT_FALSE(starved());
    float p[3] = {0, 0, 0};
    zu_base_getcamerapos(base, &p[0], &p[1], &p[2]);
    EXPECT_EQ(vec(p), (std::vector<float>{100.0f, -50.0f, -32.0f}));
    EXPECT_EQ(vec(ptr_tbaseed.camerapos), vec(p));
    EXPECT_FALSE(zu_base_isinstalled(base));
    zu_base_free(base);
}

// The index list: -1 asks with the names (the answer is the position as
// built, whatever the sorted order shown); a cancel, or an index outside
// the objects, gives -1. Choosing oneself for "Copy field" is a cancel.
TEST_P(BaseedEditTest, IndexSelection)
{
    static const char *const names[] = {"zeta", "alpha", "Mid"};
    auto name = [](void *, int i, char *out) { zu_str_copy(out, names[i]); };
    const struct {
        int index;
        const char *answer; // nullptr: none queued
        int result;
    } cases[] = {{-1, "0", 0}, {-1, "2", 2}, {-1, "", -1}, {-1, "7", -1}, {1, nullptr, 1}, {3, nullptr, -1},
                 {-2, nullptr, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + (c.answer ? c.answer : "-"));
        if (c.answer != nullptr) answer(c.answer);
        EXPECT_EQ(zu_baseed_selectindex("Select thing", 3, name, nullptr, c.index), c.result);
        EXPECT_EQ(zu_winbox_getnbanswer(), 0);
        EXPECT_EQ(zu_winbox_getnbselect(), 0) << "the list is emptied";
    }
    answer("1");
    EXPECT_EQ(zu_baseed_selectother("Select thing", 3, name, nullptr, 1), -1);
    answer("2");
    EXPECT_EQ(zu_baseed_selectother("Select thing", 3, name, nullptr, 1), 2);

    // The list offered is sorted for the eye.
    std::vector<std::string> rows;
    capturelist(&rows);
    EXPECT_EQ(zu_baseed_selectindex("Select thing", 3, name, nullptr, -1), -1);
    EXPECT_EQ(rows, (std::vector<std::string>{"alpha", "Mid", "zeta"}));
}

// Edit field with dropempty: an empty field goes, one with a key stays;
// Copy field replaces a field by a copy and leaves the source alone.
TEST_P(BaseedEditTest, FieldHelpers)
{
    answer("");
    EXPECT_EQ(zu_baseed_editfield(nullptr, "Actor field", 1), nullptr);
    answer("");
    zu_tfield *kept = zu_baseed_editfield(nullptr, "Light field", 0);
    ASSERT_NE(kept, nullptr) << "without dropempty an empty field is stored";
    EXPECT_EQ(zu_field_getnbkey(kept), 0);
    zu_field_insertkey(kept, "speed", "3", "");
    answer("");
    EXPECT_EQ(zu_baseed_editfield(kept, "Actor field", 1), kept);

    zu_tfield *own = zu_field_new();
    zu_field_insertkey(own, "old", "1", "");
    own = zu_baseed_replacefield(own, kept);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, kept);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(own, "speed"), "3");
    EXPECT_EQ(zu_field_getkeyindex(own, "old"), -1);
    EXPECT_EQ(zu_baseed_replacefield(own, own), own) << "a field copied over itself stays";
    EXPECT_STREQ(zu_field_getnamedkeyvalue(own, "speed"), "3");
    zu_field_free(own);
    zu_field_free(kept);
}

// Find floor and Cursor cast on a level with a floor at y = 0: the floor
// under a point above it, nothing without a floor; the cursor cast hits
// what the camera looks at in cursor mode 0, the 3D cursor in mode 1.
TEST_P(BaseedEditTest, FloorAndCursorCasts)
{
    zu_tbase *floor = zu_testbaseed::floorlevel(true), *empty = zu_testbaseed::floorlevel(false);
    const float above[3] = {10.75f, -500.0f, 20.0f};
    float y = 123.0f;
    EXPECT_EQ(zu_baseed_findfloor(floor, above, &y), 1);
    EXPECT_NEAR(y, 0.0f, 1.5f);
    y = 123.0f;
    EXPECT_EQ(zu_baseed_findfloor(empty, above, &y), 0);
    EXPECT_EQ(y, 123.0f);

    camera(0, -400, 0, -2048, 0); // looking straight down
    float p[3] = {1, 2, 3};
    EXPECT_EQ(zu_baseed_cursorcast(floor, p), 1);
    EXPECT_NEAR(p[0], 0.0f, 1e-2f);
    EXPECT_NEAR(p[1], 0.0f, 1.5f);
    EXPECT_NEAR(p[2], 0.0f, 1e-2f);
    float q[3] = {1, 2, 3};
    EXPECT_EQ(zu_baseed_cursorcast(empty, q), 0);
    EXPECT_EQ(vec(q), (std::vector<float>{1, 2, 3}));
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(5, 6, 7);
    EXPECT_EQ(zu_baseed_cursorcast(empty, q), 1);
    EXPECT_EQ(vec(q), (std::vector<float>{5, 6, 7}));
    zu_baseed_setcursormode(0);

    // Goto camera and Locate move the cameras, not the object.
    zu_base_setcamerapos(floor, 7, 8, 9);
    zu_base_setcameraang(floor, 1, 2, 3);
    zu_baseed_gotocamera(floor, 0, p);
    EXPECT_EQ(vec(p), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(ptr_tbaseed.cameraang[1], 0) << "angles only when asked";
    zu_baseed_gotocamera(floor, 1, p);
    EXPECT_EQ(ptr_tbaseed.cameraang[1], 2);
    const float at[3] = {-1, -2, -3};
    zu_baseed_locate(floor, at);
    zu_base_getcamerapos(floor, &p[0], &p[1], &p[2]);
    EXPECT_EQ(vec(p), vec(at));
    EXPECT_EQ(vec(ptr_tbaseed.camerapos), vec(at));
    zu_base_free(floor);
    zu_base_free(empty);
}

INSTANTIATE_TEST_SUITE_P(Screens, BaseedEditTest, ZU_BASEED_TEST_SIZE);

} // namespace
