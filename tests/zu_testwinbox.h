// Harness for toolkit tests: the device started with a screen of the
// test's size, the toolkit installed from the in-program pack, the
// platform's manual clock, and a queue of injected input (presses of the
// three buttons, the wheel, keys, typed text, "click control X") handed to
// the device one step per input pump. A blocking wait that runs out of
// injected input fails the test, dumps the screen and is then freed: the
// toolkit is told that no answer will come (dialogs answer at once, a
// question Ok, windows read as closed) and escape input goes on (release,
// press in the far corner, Esc), so a test never hangs. Dialog and editor
// tests reuse it.
#pragma once

#include "zu_test.h"
#include "zu_testwex.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_keyboard.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_winbox.h"
#include "zu_winbox_texteditor.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct zu_testscreensize {
    int width;
    int height;
};

inline std::string zu_testscreensizename(const ::testing::TestParamInfo<zu_testscreensize> &info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The screen as RGB565 pixels; checksums of regions of it.
inline uint16_t zu_testscreenpixel(int x, int y)
{
    const uint16_t *s = static_cast<const uint16_t *>(zu_screen_getbuffer());
    return s[(size_t)y * zu_screen_getsizex() + x];
}

// FNV-1a over the RGB565 pixels of a rectangle (clipped to the screen).
inline uint32_t zu_testscreenchecksum(int x, int y, int w, int h)
{
    uint32_t sum = 2166136261u;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) {
            if (i < 0 || j < 0 || i >= zu_screen_getsizex() || j >= zu_screen_getsizey()) continue;
            uint16_t p = zu_testscreenpixel(i, j);
            sum = (sum ^ (p & 0xFF)) * 16777619u;
            sum = (sum ^ (p >> 8)) * 16777619u;
        }
    return sum;
}

// The lines of a document (zu_testwex.h makes a document of lines).
inline std::vector<std::string> zu_testlines(zu_twbtexteditor *d)
{
    std::vector<std::string> lines;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *text = nullptr;
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
        lines.emplace_back(text);
    }
    return lines;
}

// Writes the screen as a binary PPM; returns the path.
// A console line and its colour.
struct zu_testconsolline {
    std::string text;
    int colour;
};

// The console lines printed after the last line reading mark.
inline std::vector<zu_testconsolline> zu_testconsolsince(const char *mark)
{
    std::vector<zu_testconsolline> lines;
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    int start = -1;
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        zu_winbox_getconsolline(i, text, nullptr);
        if (std::string(text) == mark) start = i;
    }
    for (int i = start + 1; start >= 0 && i < ZU_WINBOX_CONSOLNBLINE; i++) {
        int colour = 0;
        zu_winbox_getconsolline(i, text, &colour);
        lines.push_back({text, colour});
    }
    return lines;
}

inline std::string zu_testdumpscreen(const char *tag)
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info != nullptr ? info->name() : "none";
    for (char &c : test)
        if (c == '/') c = '_';
    std::string name = "/tmp/zu_screen_" + test + "_" + tag + ".ppm";
    FILE *f = fopen(name.c_str(), "wb");
    if (f == nullptr || zu_screen_getbuffer() == nullptr) {
        if (f != nullptr) fclose(f);
        return name;
    }
    int w = zu_screen_getsizex(), h = zu_screen_getsizey();
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint16_t p = zu_testscreenpixel(x, y);
            unsigned char rgb[3] = {(unsigned char)((p >> 8) & 0xF8), (unsigned char)((p >> 3) & 0xFC),
                                    (unsigned char)((p << 3) & 0xF8)};
            fwrite(rgb, 1, 3, f);
        }
    fclose(f);
    return name;
}

// The injected-input queue, fed to the device from the event loop's turn
// hook: a step goes out once the pump that delivered the previous one has
// ended, so every step is seen by its own input read.
struct zu_testinput {
    std::deque<std::function<void()>> steps;
    int quiet = 0;   // turns without anything handled since the last step went out
    int starved = 0; // turns without anything handled while no step is left
    int escapes = 0; // escape steps sent after the test failed
    bool failed = false;
    bool held = false; // a left touch is down
    int width = 320, height = 480;

    static zu_testinput &get()
    {
        static zu_testinput input;
        return input;
    }

    // Unhandled turns of an input pump with nothing to read: a pump ends
    // with two of them, so a few hundred mean that a wait got nothing.
    static constexpr int STARVED = 400;

    // handled: 1 an event, 2 only an accelerometer sample. Samples come with
    // the clock whatever the test does, so they end a quiet spell (a pump
    // goes on after them) but are no input to a starved wait.
    static void turn(int handled)
    {
        zu_testinput &in = get();
        if (handled == 1) {
            in.quiet = 0;
            in.starved = 0;
            return;
        }
        in.quiet = handled == 0 ? in.quiet + 1 : 0;
        if (!in.steps.empty()) {
            if (in.quiet < 2) return;
            std::function<void()> step = std::move(in.steps.front());
            in.steps.pop_front();
            in.quiet = 0;
            step();
            return;
        }
        if (++in.starved < STARVED) return;
        in.starved = 0;
        if (!in.failed) {
            in.failed = true;
            ADD_FAILURE() << "a blocking wait ran out of injected input; screen: " << zu_testdumpscreen("starved");
            // From now on dialogs answer at once (a question Ok) and windows
            // read as closed, so that the editors and dialogs waiting end.
            zu_winbox_setnoanswer(1);
        }
        if (++in.escapes > 64) {
            fprintf(stderr, "toolkit test harness: the wait does not end on escape input\n");
            std::abort();
        }
        in.escape();
    }

    void escape()
    {
        int x = width - 1, y = height - 1;
        if (held) {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, x, y);
            held = false;
        } else {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x, y);
            held = true;
        }
        zu_platform_testbutton(3, 0, x, y);
        zu_platform_testbutton(2, 0, x, y);
        zu_platform_testkey(0x29, 1);
        zu_platform_testkey(0x29, 0);
    }

    void reset()
    {
        steps.clear();
        quiet = starved = escapes = 0;
        failed = held = false;
        zu_winbox_setnoanswer(0);
    }
};

class ZuWinboxTest : public ZuDriverTest, public ::testing::WithParamInterface<zu_testscreensize> {
  protected:
    int width = 320, height = 480;

    void SetUp() override
    {
        ZuDriverTest::SetUp();
        // The toolkit again once the screen and the mouse are there, so the
        // cursor it hands the mouse survives the mouse's install.
        zu_winbox_uninstall();
        width = GetParam().width;
        height = GetParam().height;
        zu_driver_stopscreen();
        zu_platform_setscreenbounds(width, height);
        zu_driver_startscreen();
        zu_screen_setmode(0, 0, 0, 0, "");
        zu_platform_testclock(1, 1000000000000LL);
        zu_mouse_install();
        zu_mouse_resetclipping();
        zu_testinput &in = zu_testinput::get();
        in.reset();
        in.width = width;
        in.height = height;
        zu_platform_testturnhook(zu_testinput::turn);
        zu_test_installtoolkit();
        ASSERT_EQ(zu_winbox_getcolor3(), 0xC618) << "the toolkit is not installed";
        ASSERT_NE(zu_screen_getbuffer(), nullptr);
        ASSERT_EQ(zu_screen_getsizex(), width);
        ASSERT_EQ(zu_screen_getsizey(), height);
    }

    void TearDown() override
    {
        zu_testinput::get().reset();
        // Whatever the test left pressed goes up before the next one.
        zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, 0, 0);
        zu_platform_testbutton(3, 0, 0, 0);
        zu_platform_testbutton(2, 0, 0, 0);
        for (int i = 0; i < 4; i++)
            zu_driver_readinput();
        while (zu_keyboard_inkey() != 0) {
        }
        zu_platform_testturnhook(nullptr);
        zu_winbox_uninstall();
        zu_mouse_uninstall();
        zu_driver_stopscreen();
        zu_platform_setscreenbounds(320, 480);
        zu_platform_testclock(0, 0);
        ZuDriverTest::TearDown();
    }

    // Input steps, each seen by its own input read.
    void step(std::function<void()> f) { zu_testinput::get().steps.push_back(std::move(f)); }
    void press(int x, int y)
    {
        step([x, y] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x, y);
            zu_testinput::get().held = true;
        });
    }
    void move(int x, int y)
    {
        step([x, y] { zu_platform_testmouse(ZU_PLATFORM_TOUCHMOVED, x, y); });
    }
    void release(int x, int y)
    {
        step([x, y] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, x, y);
            zu_testinput::get().held = false;
        });
    }
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
    }
    // button 2 middle, 3 right.
    void buttonpress(int button, int x, int y)
    {
        step([=] { zu_platform_testbutton(button, 1, x, y); });
    }
    void buttonrelease(int button, int x, int y)
    {
        step([=] { zu_platform_testbutton(button, 0, x, y); });
    }
    void wheel(int steps)
    {
        step([steps] { zu_platform_testwheel(steps); });
    }
    // USB usage codes: 0x28 Enter, 0x29 Esc, 0x2A Backspace, 0x49 Insert,
    // 0x4A Home, 0x4C Delete, 0x4D End, 0x4F Right, 0x50 Left.
    void key(int usage)
    {
        step([usage] {
            zu_platform_testkey(usage, 1);
            zu_platform_testkey(usage, 0);
        });
    }
    // One character per step, as typed by hand.
    void type(const std::string &text)
    {
        for (char c : text)
            step([c] {
                char one[2] = {c, 0};
                zu_platform_testtext(one);
            });
    }
    // The middle of a control on the screen, from the control queries.
    void controlpoint(zu_twbwindow *w, const char *name, int *x, int *y)
    {
        *x = zu_winbox_windowgetrealposxressource(w, name) + zu_winbox_windowgetsizexressource(w, name) / 2;
        *y = zu_winbox_windowgetrealposyressource(w, name) + zu_winbox_windowgetsizeyressource(w, name) / 2;
    }
    void clickcontrol(zu_twbwindow *w, const char *name, int dx = -1, int dy = -1)
    {
        int x, y;
        controlpoint(w, name, &x, &y);
        if (dx >= 0) x = zu_winbox_windowgetrealposxressource(w, name) + dx;
        if (dy >= 0) y = zu_winbox_windowgetrealposyressource(w, name) + dy;
        click(x, y);
    }
    // Pumps input until every queued step went out and was read.
    void settle()
    {
        for (int i = 0; i < 1000 && !zu_testinput::get().steps.empty(); i++)
            zu_driver_readinput();
        // The last step goes out at the end of a pump: one more reads it
        // (a press reads 1 then, just pressed).
        zu_driver_readinput();
    }
    // Steps that inject nothing: the input after them waits n pumps.
    void idle(int n)
    {
        for (int i = 0; i < n; i++)
            step([] {});
    }
    // Closes the innermost text editor through its close box, found when
    // the press goes out; outside read-only its quit question takes Ok.
    void closetexteditor(bool ask = true)
    {
        if (ask) step([] { zu_winbox_pushanswer("0"); });
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([phase] {
                ttexteditorstate *ed = zu_winbox_texteditorcurrent();
                if (ed == nullptr || ed->window == nullptr) {
                    ADD_FAILURE() << "no text editor is open";
                    return;
                }
                zu_twbwindow *w = ed->window;
                zu_platform_testmouse(phase, w->posx + w->sizex + 2 * w->headsizex - 3, w->posy + 3);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
    // One pump: what the one-pass loops see per frame.
    void pump() { zu_driver_readinput(); }
    bool starved() const { return zu_testinput::get().failed; }
};

#define ZU_WINBOX_TEST_SIZES                                                                                           \
    ::testing::Values(zu_testscreensize{320, 480}, zu_testscreensize{1024, 768}), zu_testscreensizename
