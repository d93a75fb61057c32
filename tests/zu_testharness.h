// The level harness: runs a level, or the game's main function, in the test
// process on the platform's manual clock, with the engine's random
// generator seeded, keys, touches and tilt injected at given frames, and a
// CRC kept of every presented frame, by either back end. Two runs with the
// same seed and the same input give the same CRCs.
#pragma once

#include "zu_test.h"

#include "zu_base.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_filevirtual.h"
#include "zu_joystick.h"
#include "zu_keyboard.h"
#include "zu_profile.h"
#include "zu_settings.h"
#include "zu_sound.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_wex.h"
#include "zu_xarray.h"
#include "../platform/zu_platform.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

int game_main(int argc, char **argv);

namespace zu_testharness {

// Where the manual clock starts, and the length of a frame.
constexpr int64_t ORIGIN = 1000000000000LL;
constexpr int FRAMEMS = 16;

// USB HID usages of the keys the demo reads.
constexpr int KEYESCAPE = 0x29;
constexpr int KEYRIGHT = 0x4F;
constexpr int KEYLEFT = 0x50;
constexpr int KEYDOWN = 0x51;
constexpr int KEYUP = 0x52;

// Something done to the device before a frame.
struct tinput {
    enum tkind { KEY, TOUCH, TILT } kind;
    int frame;
    int code;  // key: usage; touch: phase
    int value; // key: down
    std::vector<zu_tplatformtouch> touches;
    float tilt[3];
};

struct trun {
    std::vector<uint32_t> crc;  // of every presented frame, in order
    std::vector<bool> blank;    // the frame was one colour
    int quit = -1;              // the quit value that ended the run, -1 none
    int frames = 0;             // frames run
    std::vector<int> immediate; // immediate lights left after each frame
};

// The presented picture's CRC; blank when every pixel has one colour.
inline uint32_t framecrc(bool *blank)
{
    static std::vector<uint8_t> rgba(4096 * 4096 * 4);
    int w = 0, h = 0;
    *blank = true;
    if (zu_platform_testreadwindow(rgba.data(), (int)rgba.size(), &w, &h) != 0) return 0;
    uint32_t first;
    memcpy(&first, rgba.data(), 4);
    for (int i = 1; i < w * h && *blank; i++)
        *blank = memcmp(&first, &rgba[(size_t)i * 4], 4) == 0;
    return zu_dsp_getcrc(rgba.data(), w * h * 4);
}

// The GL ES back end clears its renderbuffer for the next frame once the
// frame is presented, so its frames are read when the present pumps the
// event loop: the first turn after a frame's present.
struct tpresented {
    bool pending = false;
    bool blank = true;
    uint32_t crc = 0;
};
inline tpresented presented;
inline void presentturn(int)
{
    if (!presented.pending) return;
    presented.pending = false;
    presented.crc = framecrc(&presented.blank);
}

class tharness {
  public:
    uint32_t seed = 1;
    std::vector<tinput> inputs;

    void key(int frame, int usage, int down) { inputs.push_back({tinput::KEY, frame, usage, down, {}, {}}); }
    void touch(int frame, int phase, std::vector<zu_tplatformtouch> touches)
    {
        inputs.push_back({tinput::TOUCH, frame, phase, 0, std::move(touches), {}});
    }
    void tilt(int frame, float x, float y, float z) { inputs.push_back({tinput::TILT, frame, 0, 0, {}, {x, y, z}}); }

    // What is injected before frame f.
    void inject(int f)
    {
        for (const tinput &i : inputs) {
            if (i.frame != f) continue;
            if (i.kind == tinput::KEY)
                zu_platform_testkey(i.code, i.value);
            else if (i.kind == tinput::TOUCH)
                zu_platform_testtouches(i.code, i.touches.data(), (int)i.touches.size());
            else
                zu_platform_testtilt(1, i.tilt[0], i.tilt[1], i.tilt[2]);
        }
    }

    // Runs frames of the installed base (at most n, fewer when a quit value
    // comes), each FRAMEMS long on the manual clock. after, when given, sees
    // the base after every frame.
    trun run(zu_tbase *base, int n, const std::function<void(int)> &after = nullptr)
    {
        trun r;
        const bool hardware = ptr_teng3d.installed && (ptr_teng3d.flags & ZU_ENG3D_HARDWARE) != 0;
        if (hardware) zu_platform_testturnhook(presentturn);
        for (int f = 0; f < n; f++) {
            inject(f);
            zu_platform_teststep(FRAMEMS);
            presented = {};
            presented.pending = hardware;
            int quit = zu_base_manage(base);
            bool blank = true;
            r.crc.push_back(hardware ? presented.crc : framecrc(&blank));
            r.blank.push_back(hardware ? presented.pending || presented.blank : blank);
            zu_txarray *lights = base->immediatelight.get();
            r.immediate.push_back(lights == nullptr ? 0 : zu_xarray_getnbcell(lights));
            r.frames++;
            if (after) after(f);
            if (quit != -1) {
                r.quit = quit;
                break;
            }
        }
        if (hardware) zu_platform_testturnhook(nullptr);
        return r;
    }
};

// The game as the host runs it: the device started, the engine installed in
// embedded game mode, the demo pack mounted, on the manual clock with the
// device lying flat and the random generator seeded.
class ZuLevelTest : public ::testing::Test {
  protected:
    zu_texternplugin *table = nullptr;
    zu_tfilevirtual *pack = nullptr;
    void SetUp() override
    {
        memset(&ptr_tjoystick, 0, sizeof ptr_tjoystick);
        memset(&ptr_tkeyboard, 0, sizeof ptr_tkeyboard);
        zu_platform_testclock(1, ORIGIN);
        zu_platform_testtilt(1, 0.0f, 0.0f, -1.0f);
        // The window with its drawing surface, whose pictures are read back.
        zu_platform_testsurface(1);
        table = zu_driver_start(nullptr, 0x100000, "zu_tests");
        zu_platform_testsurface(0);
        zu_driver_setexternplugin(table);
        ASSERT_EQ(zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME), 1);
        zu_sys_setdebugmode(0);
        // As the demo's start-up script does: the software back end draws,
        // the profiler's panel stays off, sounds play.
        zu_profile_disable();
        zu_eng3d_install(0, 2000);
        zu_sound_init();
        pack = zu_filevirtual_insert(ZU_TEST_BUILD_DIR "/velkoranzu_iphone.dsk", 0);
        ASSERT_NE(pack, nullptr);
    }
    void TearDown() override
    {
        if (pack != nullptr) zu_filevirtual_delete(pack);
        zu_sound_reset();
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        zu_velkoran_uninstall();
        zu_driver_stop(table);
        zu_platform_testtilt(0, 0.0f, 0.0f, 0.0f);
        zu_platform_testclock(0, 0);
    }
    // The device and the engine started anew, so that a run starts from the
    // clock's origin and the frame timer's first value like the first.
    void restart()
    {
        TearDown();
        SetUp();
    }
    // The demo level read from the pack, with the random generator seeded
    // as the harness says.
    zu_tbase *load(uint32_t seed)
    {
        zu_sys_initrandom((int)seed);
        return zu_base_load("demo.wld");
    }
};

// A script class's variable by its name ("class::name"), as an int or float.
inline int32_t classint(const char *name)
{
    int i = zu_stringarray_getstringindex(ptr_twexcontainer.variablename.get(), name);
    return i < 0 ? INT32_MIN : (int32_t)ptr_twexcontainer.variable[i].value;
}

// The game's main function on the demo pack copied into a scratch folder,
// on the manual clock with the inputs injected at the first turn of its
// event loop; the status and what it printed.
struct tgame {
    int status;
    std::string output;
};

// The inputs a game run injects once its event loop turns: the device
// and its window are made inside the game's main function.
inline std::vector<tinput> gameinputs;
inline void gameturn(int)
{
    if (gameinputs.empty()) return;
    tharness h;
    h.inputs.swap(gameinputs);
    for (tinput &i : h.inputs)
        i.frame = 0;
    h.inject(0);
}

inline tgame rungame(uint32_t seed, const std::vector<tinput> &inputs)
{
    std::string folder = zu_test_tempfile("");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZU_TEST_BUILD_DIR "/velkoranzu_iphone.dsk",
                               std::filesystem::path(folder) / "velkoranzu_iphone.dsk");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    memset(&ptr_tjoystick, 0, sizeof ptr_tjoystick);
    memset(&ptr_tkeyboard, 0, sizeof ptr_tkeyboard);
    zu_platform_testclock(1, ORIGIN);
    zu_platform_testtilt(1, 0.0f, 0.0f, -1.0f);
    zu_sys_initrandom((int)seed);
    // The game takes its loader key from the environment and keeps it: an
    // earlier run in this process may have left another one set.
    zu_wex_setloaderkey(ZU_WEX_LOADERKEY);
    gameinputs = inputs;
    zu_platform_testturnhook(gameturn);
    char name[] = "brimfold";
    char *argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    zu_platform_testsurface(1);
    int status = game_main(1, argv);
    zu_platform_testsurface(0);
    tgame g = {status, testing::internal::GetCapturedStdout()};
    zu_platform_testturnhook(nullptr);
    gameinputs.clear();
    zu_platform_testtilt(0, 0.0f, 0.0f, 0.0f);
    zu_platform_testclock(0, 0);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return g;
}

} // namespace zu_testharness
