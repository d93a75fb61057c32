// The base editor's object windows driven through the toolkit harness: the
// editor's record and an options store installed (the drags' 3D view reads
// it), a scratch folder for the files the commands write, and steps that
// find the open window only when they go out (the window exists only once
// the command runs). A test file names the window getter of its module.
#pragma once

#include "zu_testbaseedscene.h"
#include "zu_testwinbox.h"

#include "zu_baseed.h"

#include <memory>
#include <string>
#include <utility>

class ZuBaseedWindowTest : public ZuBaseedSceneTest {
  protected:
    zu_twbwindow *(*openwindow)(void) = nullptr;

    void SetUp() override
    {
        ZuBaseedSceneTest::SetUp();
        zu_winbox_clearanswer();
    }
    void TearDown() override
    {
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "a dialog the test answered did not open";
        ZuBaseedSceneTest::TearDown();
    }

    zu_twbwindow *current() const
    {
        zu_twbwindow *w = openwindow != nullptr ? openwindow() : nullptr;
        if (w == nullptr) ADD_FAILURE() << "no window is open";
        return w;
    }
    // A press held over a few passes and its release on a control of the
    // open window, placed when the press goes out.
    void clicknow(const char *name)
    {
        std::string n = name;
        auto at = std::make_shared<std::pair<int, int>>(0, 0);
        step([this, n, at] {
            zu_twbwindow *w = current();
            if (w == nullptr) return;
            int x = 0, y = 0;
            controlpoint(w, n.c_str(), &x, &y);
            *at = {x, y};
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, x, y);
            zu_testinput::get().held = true;
        });
        idle(2);
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    // Replaces the text of an input control: erased characters, the new
    // text, Enter.
    void typenow(const char *name, int erase, const std::string &text)
    {
        clicknow(name);
        for (int i = 0; i < erase; i++)
            key(0x2A);
        type(text);
        key(0x28);
    }
    // The open window's close box.
    void closenow()
    {
        for (int phase : {ZU_PLATFORM_TOUCHBEGAN, ZU_PLATFORM_TOUCHENDED})
            step([this, phase] {
                zu_twbwindow *w = current();
                if (w == nullptr) return;
                zu_platform_testmouse(phase, w->posx + w->sizex + 2 * w->headsizex - 3, w->posy + 3);
                zu_testinput::get().held = phase == ZU_PLATFORM_TOUCHBEGAN;
            });
    }
    // An answer queued once the input before it has been read, for a dialog
    // a control opens.
    void answernow(const char *text)
    {
        std::string queued = text;
        step([queued] { zu_winbox_pushanswer(queued.c_str()); });
    }
    // Holds the next steps back until the command has opened its window
    // (a window may read input while it opens).
    static void waitopen(zu_twbwindow *(*open)(void), int tries)
    {
        if (open() == nullptr && tries > 0)
            zu_testinput::get().steps.push_front([open, tries] { waitopen(open, tries - 1); });
    }
    void ready()
    {
        idle(2);
        step([open = openwindow] { waitopen(open, 400); });
    }
    void clickon(const char *control)
    {
        ready();
        clicknow(control);
    }
    // The open window's close box, once what came before has been read. The
    // window ends on the press, so the release goes where the press went
    // without asking for the window again.
    void closewindow()
    {
        ready();
        auto at = std::make_shared<std::pair<int, int>>(0, 0);
        step([this, at] {
            zu_twbwindow *w = current();
            if (w == nullptr) return;
            *at = {w->posx + w->sizex + 2 * w->headsizex - 3, w->posy + 3};
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    // Types into an input control of the open window, the old text wiped.
    void typeat(const char *control, const std::string &text)
    {
        ready();
        typenow(control, 12, text);
    }
    uint32_t screen() const { return zu_testscreenchecksum(0, 0, width, height); }
    // A middle-button stroke of dx pixels in the 3D view of a drag, then
    // Escape, which ends the drag.
    void middlestroke(int dx)
    {
        const int x = width / 2, y = height / 2;
        idle(2);
        buttonpress(2, x, y);
        idle(2);
        move(x + dx, y);
        idle(2);
        buttonrelease(2, x + dx, y);
        idle(2);
        key(0x29);
        // The drag's last frames and the window's redraw.
        idle(4);
    }
};

#define ZU_BASEED_WINDOW_SIZES ::testing::Values(zu_testscreensize{1024, 768}), zu_testscreensizename
