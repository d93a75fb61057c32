// The base editor's flying tools on the edited scene: camera recording
// resampled into keys 8 ms apart (spline positions, angles along the
// shorter arc, two samples in one 8 ms step), the flight step, and
// rendering the animation to numbered engine pictures with the software
// renderer, flown on the manual clock until an injected Escape.
#include "zu_testbaseedscene.h"

#include "zu_eng3d.h"
#include "zu_screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <filesystem>

namespace {

class BaseedCameraTest : public ZuBaseedSceneTest {
  protected:
    zu_tscn3d *edit(zu_tscn3d *scene)
    {
        zu_baseed_setptrscn3d(scene);
        return scene;
    }
    // A lit crate in front of a camera at (0, 0, 800) looking down -z.
    static zu_tscn3d *crate()
    {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, "crate");
        zu_tbitmap *picture = zu_bitmap_create("wood", 16, 16, 16);
        uint16_t *p = static_cast<uint16_t *>(zu_bitmap_getpicture(picture));
        for (int i = 0; i < 16 * 16; i++)
            p[i] = (uint16_t)((i & 1) != 0 ? 0xF800 : 0x07E0);
        zu_scn3d_insertmaterial3d(scene, picture, 0);
        zu_scn3d_createbox(scene, "crate", 0, 0, 0, 200, 200, 200, 0, 2, 255, 200, 180, 160);
        zu_scn3d_check(scene);
        return scene;
    }
    struct tkey {
        float x, y, z;
        int ax, ay, az;
    };
    static tkey keyat(zu_tscn3d *scene, int j)
    {
        tkey k{};
        zu_scn3d_getcameraanimangle(scene, j, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
        return k;
    }
};

// ---- Resampling into keys ------------------------------------------------------

struct tsample {
    int32_t stamp;
    float x, y, z;
    int32_t ax, ay, az;
};

int tokeys(zu_tscn3d *scene, const std::vector<tsample> &s)
{
    std::vector<int32_t> stamp, ang[3];
    std::vector<float> pos[3];
    for (const tsample &e : s) {
        stamp.push_back(e.stamp);
        pos[0].push_back(e.x), pos[1].push_back(e.y), pos[2].push_back(e.z);
        ang[0].push_back(e.ax), ang[1].push_back(e.ay), ang[2].push_back(e.az);
    }
    const float *p[3] = {pos[0].data(), pos[1].data(), pos[2].data()};
    const int32_t *a[3] = {ang[0].data(), ang[1].data(), ang[2].data()};
    return zu_baseed_recordtokeys(scene, (int)s.size(), stamp.data(), p, a);
}

// Angles per key: before the first sample's stamp the first sample's, then
// a straight blend between neighbours along the shorter arc; two samples
// with one stamp give the later one's angles instead of dividing by zero;
// a flight shorter than 8 ms gives no key.
TEST_P(BaseedCameraTest, SamplesBecomeKeysEvery8ms)
{
    const struct {
        const char *name;
        std::vector<tsample> samples;
        std::vector<std::array<int, 3>> angles; // per key
    } cases[] = {
        {"three frames of 16 ms",
         {{2, 0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 100, 200, 40}, {6, 0, 0, 0, 300, 0, 40}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {50, 100, 20}, {100, 200, 40}, {200, 100, 40}}},
        {"8000 then 100 turns through 8191",
         {{2, 0, 0, 0, 8000, 0, 0}, {4, 0, 0, 0, 100, 0, 0}},
         {{8000, 0, 0}, {8000, 0, 0}, {8000, 0, 0}, {8146, 0, 0}}},
        {"two frames in one 8 ms step",
         {{2, 0, 0, 0, 10, 10, 10}, {2, 0, 0, 0, 600, 700, 800}, {4, 0, 0, 0, 1000, 1100, 1200}},
         {{10, 10, 10}, {10, 10, 10}, {600, 700, 800}, {800, 900, 1000}}},
        {"a first frame shorter than 8 ms", {{0, 5, 5, 5, 1, 2, 3}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zu_tscn3d *scene = zu_scn3d_new();
        EXPECT_EQ(tokeys(scene, c.samples), (int)c.angles.size());
        ASSERT_EQ(zu_scn3d_getnbcameraanim(scene), (int)c.angles.size());
        for (size_t j = 0; j < c.angles.size(); j++) {
            tkey k = keyat(scene, (int)j);
            EXPECT_EQ((std::array<int, 3>{k.ax, k.ay, k.az}), c.angles[j]) << "key " << j;
        }
        zu_scn3d_free(scene);
    }
}

// Positions follow a spline through the samples: at a sample's stamp the
// key stands on the sample, before the first it holds the first.
TEST_P(BaseedCameraTest, KeyPositionsPassThroughTheSamples)
{
    zu_tscn3d *scene = zu_scn3d_new();
    std::vector<tsample> s = {{2, 0, 0, 0, 0, 0, 0}, {6, 100, -40, 8, 0, 0, 0}, {10, 300, 0, 16, 0, 0, 0},
                              {14, 300, 50, 24, 0, 0, 0}};
    ASSERT_EQ(tokeys(scene, s), 14);
    for (int j : {0, 1, 2}) {
        tkey k = keyat(scene, j);
        EXPECT_NEAR(k.x, 0.0f, 1e-3f) << j;
    }
    for (const tsample &e : {s[1], s[2]}) {
        tkey k = keyat(scene, e.stamp);
        EXPECT_NEAR(k.x, e.x, 1e-2f);
        EXPECT_NEAR(k.y, e.y, 1e-2f);
        EXPECT_NEAR(k.z, e.z, 1e-2f);
    }
    // Between samples the curve moves on, not back to the origin.
    EXPECT_GT(keyat(scene, 8).x, 100.0f);
    EXPECT_LT(keyat(scene, 8).x, 300.0f);
    zu_scn3d_free(scene);
}

// ---- Recording through the flight ----------------------------------------------

// 2000 ms of flight is 250 keys whatever the frame time; the old keys go,
// and the escape frame is still sampled.
TEST_P(BaseedCameraTest, TwoSecondsOfRecordingGive250Keys)
{
    const struct {
        int t, frames;
    } cases[] = {{16, 125}, {40, 50}, {80, 25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        zu_tscn3d *scene = edit(crate());
        for (int j = 0; j < 7; j++)
            zu_scn3d_insertcameraanimangle(scene, j, 1, 2, 3, 0, 0, 0);
        camera(0, 0, 800);
        zu_sys_forcetimer((float)c.t);
        // The Escape goes out at the end of a frame's pump, is read by the
        // next frame's and seen by the frame after: 3 frames from the key.
        idle(c.frames - 3);
        key(0x29);
        zu_baseed_scn3drecordcamera(scene);
        EXPECT_FALSE(starved());
        EXPECT_EQ(zu_scn3d_getnbcameraanim(scene), 250);
        tkey last = keyat(scene, 249);
        EXPECT_EQ(last.z, 800.0f) << "nothing moved the camera";
        zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }
}

// The left button flies along the view, whatever the yaw, 16 units a frame
// of 16 ms at speed 16; the right one back. The pointer turns four times
// as fast as in the walk-through: at 16 ms a frame a motion of 20 turns by
// the same 54 units the world walk-through turns at 64 ms. '+' makes the
// speed 33.
TEST_P(BaseedCameraTest, FlightStepMovesAlongTheView)
{
    const struct {
        int ax, ay, button;
        float dx, dy, dz; // the direction flown
    } cases[] = {{0, 0, 1, 0, 0, -1}, {0, 2048, 1, 1, 0, 0}, {2048, 0, 1, 0, -1, 0}, {0, 0, 3, 0, 0, 1},
                 {0, 4096, 1, 0, 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << " " << c.ay << " button " << c.button);
        zu_tscn3d *scene = edit(crate());
        camera(0, 0, 800, c.ax, c.ay);
        zu_sys_forcetimer(16.0f);
        idle(2);
        if (c.button == 1) {
            press(500, 400);
            release(500, 400);
        } else {
            buttonpress(3, 500, 400);
            buttonrelease(3, 500, 400);
        }
        idle(2);
        key(0x29);
        zu_baseed_scn3drecordcamera(scene);
        EXPECT_FALSE(starved());
        float mx = ptr_tbaseed.camerapos[0], my = ptr_tbaseed.camerapos[1], mz = ptr_tbaseed.camerapos[2] - 800.0f;
        float length = std::sqrt(mx * mx + my * my + mz * mz);
        ASSERT_GE(length, 16.0f - 1e-2f) << "the button was held for a frame at least";
        EXPECT_NEAR(std::fmod(length + 0.5f, 16.0f), 0.5f, 1e-2f) << "whole frames of 16 units";
        EXPECT_NEAR(mx / length, c.dx, 1e-3f);
        EXPECT_NEAR(my / length, c.dy, 1e-3f);
        EXPECT_NEAR(mz / length, c.dz, 1e-3f);
        zu_baseed_setptrscn3d(nullptr);
        zu_scn3d_free(scene);
    }

    zu_tscn3d *scene = edit(crate());
    const struct {
        int dx, yaw;
    } turns[] = {{1, 0}, {20, -54}, {-20, 88}};
    for (const auto &t : turns) {
        SCOPED_TRACE(t.dx);
        camera(0, 0, 800);
        zu_sys_forcetimer(16.0f);
        pointerturn(t.dx);
        zu_baseed_scn3drecordcamera(scene);
        EXPECT_FALSE(starved());
        EXPECT_EQ(ptr_tbaseed.cameraang[1], t.yaw);
        EXPECT_EQ(ptr_tbaseed.cameraang[0], 0);
    }
    ptr_tbaseed.cameraspeed = 16.0f;
    idle(2);
    type("+");
    idle(2);
    key(0x29);
    zu_baseed_scn3drecordcamera(scene);
    EXPECT_EQ(ptr_tbaseed.cameraspeed, 33.0f);
}

// ---- Rendering -------------------------------------------------------------------

TEST_P(BaseedCameraTest, RenderFileNames)
{
    const struct {
        int frame;
        const char *name;
    } cases[] = {{0, "shot0000.vkp"}, {7, "shot0007.vkp"},   {10, "shot0010.vkp"},
                 {99, "shot0099.vkp"}, {100, "shot0100.vkp"}, {1000, "shot1000.vkp"}, {9999, "shot9999.vkp"}};
    for (const auto &c : cases) {
        tstr name = "";
        zu_baseed_renderfilename(name, "shot", c.frame);
        EXPECT_STREQ(name, c.name);
    }
}

// From start frame 7 at 10 frames a second: shot0007.vkp, shot0008.vkp ...
// one per picture until Escape, the animation counter 0, 10, 20 ...; each
// file reads back as a screen-sized 16-bit engine picture at level 1, and
// the first is the frame the software renderer draws from the camera.
TEST_P(BaseedCameraTest, RendersANumberedSequence)
{
    zu_tscn3d *scene = edit(crate());
    camera(0, 0, 800);
    answer("shot0000.vkp");
    answer("7");
    answer("10");
    std::vector<int> counts;
    idle(1);
    for (int i = 0; i < 2; i++)
        step([&counts, scene] { counts.push_back(zu_scn3d_getcount(scene)); });
    key(0x29);
    zu_baseed_scn3drender(scene);
    EXPECT_FALSE(starved());
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".vkp" && e.path().filename().string().rfind("shot", 0) == 0)
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 3u);
    for (size_t i = 0; i < files.size(); i++) {
        tstr expected = "";
        zu_baseed_renderfilename(expected, "shot", 7 + (int)i);
        EXPECT_EQ(files[i], expected);
    }
    EXPECT_EQ(zu_scn3d_getcount(scene), 10 * ((int)files.size() - 1)) << "the last picture's counter stays";
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1] - counts[0], 10);
    EXPECT_EQ(counts[0] % 10, 0);

    std::vector<zu_tbitmap *> pictures;
    for (const std::string &f : files) {
        zu_tbitmap *b = zu_bitmap_load(f.c_str());
        ASSERT_NE(b, nullptr) << f;
        EXPECT_EQ(zu_bitmap_getsizex(b), width);
        EXPECT_EQ(zu_bitmap_getsizey(b), height);
        EXPECT_EQ(zu_bitmap_getbitpixel(b), 16);
        EXPECT_EQ(zu_bitmap_getcrunch(b), 1);
        zu_bitmap_crunch(b, 0);
        pictures.push_back(b);
    }

    // The golden first frame: the same scene, camera and counter drawn by
    // the software renderer into the screen.
    zu_velkoran_installeng3d(0);
    zu_scn3d_install(scene);
    zu_eng3d_clearscreen();
    zu_scn3d_setcamera(scene, 0, 0, 800, 0, 0, 0);
    zu_scn3d_setcount(scene, 0);
    zu_eng3d_begin3d();
    zu_scn3d_display(scene);
    zu_eng3d_end3d();
    const uint16_t *screen = static_cast<const uint16_t *>(zu_screen_getbuffer());
    std::vector<uint16_t> golden(screen, screen + (size_t)width * height);
    zu_scn3d_uninstall(scene);
    zu_eng3d_uninstall();
    const uint16_t *first = static_cast<const uint16_t *>(zu_bitmap_getpicture(pictures[0]));
    size_t differ = 0, drawn = 0;
    for (size_t i = 0; i < golden.size(); i++) {
        differ += first[i] != golden[i];
        drawn += golden[i] != golden[0];
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(drawn, (size_t)width * height / 50) << "the crate is on the picture";
    for (zu_tbitmap *b : pictures)
        zu_bitmap_free(b);
}

// A cancelled file dialog renders nothing; cancelled value dialogs keep
// start frame 0.
TEST_P(BaseedCameraTest, RenderCancelledOrWithStartingValues)
{
    zu_tscn3d *scene = edit(crate());
    camera(0, 0, 800);
    answer("");
    zu_baseed_scn3drender(scene);
    answer("take0000.vkp");
    answer("");
    answer("");
    key(0x29);
    zu_baseed_scn3drender(scene);
    EXPECT_FALSE(starved());
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".vkp" && e.path().filename() != "stone.vkp")
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0], "take0000.vkp") << "start frame 0 kept";
}

INSTANTIATE_TEST_SUITE_P(Baseed, BaseedCameraTest, ZU_BASEED_TEST_SIZE);

} // namespace
