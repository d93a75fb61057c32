// The authoring desktop driven as a start-up script runs it: the editor's
// record, the options store and the toolkit harness on a 1024 x 768 screen
// in a scratch folder that is also the start-up folder. A test queues its
// presses, then runs zu_velkoran_main until File > Exit is confirmed; steps
// that look at the tree run while the desktop waits for the next press.
#pragma once

#include "zu_testbaseedscene.h"

#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_mouse.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A tree row as the desktop should print it.
struct zu_testtreerow {
    std::string text;
    bool heading;
};
inline zu_testtreerow zu_testheading(const std::string &text) { return {text, true}; }
inline zu_testtreerow zu_testitem(const std::string &text) { return {text, false}; }

class ZuDesktopTest : public ZuBaseedSceneTest {
  protected:
    tvelkoran kept{};
    std::string startup;
    int popupx = 0, popupy = 0;

    void SetUp() override
    {
        ZuBaseedSceneTest::SetUp();
        memcpy(&kept, &ptr_tvelkoran, sizeof kept);
        tvelkoran &v = ptr_tvelkoran;
        v.projectchanged = 0;
        v.leftwindow = v.bottomwindow = nullptr;
        v.menubar = nullptr;
        v.zoom = 0;
        v.treeshiftx = v.treefirstrow = v.treenbrow = 0;
        memset(v.treeexpand, 0, sizeof v.treeexpand);
        startup = folder;
        zu_str_copy(v.startupdirectory, startup.c_str());
        zu_sys_setcommandline("");
    }
    void TearDown() override
    {
        if (ptr_tbaseed.base != nullptr) zu_base_free(ptr_tbaseed.base);
        ptr_tbaseed.base = nullptr;
        zu_sys_setcommandline("");
        memcpy(&ptr_tvelkoran, &kept, sizeof kept);
        ZuBaseedSceneTest::TearDown();
    }

    // The desktop until it quits; every queued step must have gone out.
    void run()
    {
        zu_velkoran_main();
        EXPECT_FALSE(starved());
        EXPECT_TRUE(zu_testinput::get().steps.empty()) << zu_testinput::get().steps.size() << " steps left";
        zu_testinput::get().steps.clear();
    }

    // Where the tree prints: its text origin and the rows it shows.
    static void treebox(int *x0, int *y0, int *visible)
    {
        zu_twbwindow *w = ptr_tvelkoran.leftwindow;
        *x0 = zu_winbox_windowgetrealposxressource(w, "Tree") + 8;
        *y0 = zu_winbox_windowgetrealposyressource(w, "Tree") + 8;
        *visible = (zu_winbox_windowgetsizeyressource(w, "Tree") - 12) / 12;
    }
    // The middle of shown row r of the tree, when the step goes out.
    static std::pair<int, int> rowpoint(int r)
    {
        int x0 = 0, y0 = 0, visible = 0;
        treebox(&x0, &y0, &visible);
        return {x0 + 24, y0 + (r - ptr_tvelkoran.treefirstrow) * 12 + 6};
    }
    void leftrow(int r)
    {
        auto at = std::make_shared<std::pair<int, int>>();
        step([at, r] {
            *at = rowpoint(r);
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    // A right press on row r; its pop-up opens at the pointer.
    void rightrow(int r)
    {
        step([this, r] {
            std::tie(popupx, popupy) = rowpoint(r);
            zu_platform_testbutton(3, 1, popupx, popupy);
        });
        step([this] { zu_platform_testbutton(3, 0, popupx, popupy); });
    }
    // Entry k of the pop-up opened by the last right press; -1 presses
    // beside it.
    void choose(int k)
    {
        auto at = std::make_shared<std::pair<int, int>>();
        step([this, at, k] {
            const int fy = zu_winbox_getfontsizey(2);
            *at = k < 0 ? std::make_pair(popupx + 300, popupy + 5) : std::make_pair(popupx + 20, popupy + 10 + k * fy + fy / 2);
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    // A control of one of the desktop's windows, found when the press goes
    // out (the windows are made again after "Zoom").
    void controlclick(bool left, const char *name, int dx = -1, int dy = -1)
    {
        auto at = std::make_shared<std::pair<int, int>>();
        std::string n = name;
        step([this, at, left, n, dx, dy] {
            zu_twbwindow *w = left ? ptr_tvelkoran.leftwindow : ptr_tvelkoran.bottomwindow;
            controlpoint(w, n.c_str(), &at->first, &at->second);
            if (dx >= 0) at->first = zu_winbox_windowgetrealposxressource(w, n.c_str()) + dx;
            if (dy >= 0) at->second = zu_winbox_windowgetrealposyressource(w, n.c_str()) + dy;
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    // An entry of the menu bar: its title, then the entry in the pop-up.
    void menubar(const char *title, const char *entry)
    {
        auto at = std::make_shared<std::pair<int, int>>();
        std::string t = title, e = entry;
        step([at, t, e] {
            zu_twinboxmenu *bar = ptr_tvelkoran.menubar;
            const int code = zu_winbox_getmenu(bar, t.c_str(), e.c_str());
            if (code < 0) ADD_FAILURE() << t << " > " << e << " is not in the menu bar";
            const int fx = zu_winbox_getfontsizex(2), fy = zu_winbox_getfontsizey(2), slot = fx * 7;
            const int sx = 17 + (code >> 8) * (slot + 3);
            *at = {sx + 20, 18 + 10 + ((code & 255) - 1) * fy + fy / 2};
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, sx + 5, 6);
            zu_testinput::get().held = true;
        });
        idle(2);
        step([] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, zu_mouse_getposx(), zu_mouse_getposy());
            zu_testinput::get().held = false;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHBEGAN, at->first, at->second);
            zu_testinput::get().held = true;
        });
        step([at] {
            zu_platform_testmouse(ZU_PLATFORM_TOUCHENDED, at->first, at->second);
            zu_testinput::get().held = false;
        });
    }
    // File > Exit with the quit question answered ("0" Ok, else Cancel),
    // and the questions after it (the project's save).
    void quit(std::initializer_list<const char *> answers = {"0"})
    {
        std::vector<std::string> a(answers.begin(), answers.end());
        step([a] {
            for (const std::string &text : a)
                zu_winbox_pushanswer(text.c_str());
        });
        menubar("File", "Exit");
    }
    // Runs f while the desktop waits for its next press.
    void check(std::function<void()> f)
    {
        idle(2);
        step(std::move(f));
    }

    // The tree drawn again, then compared row by row with the rows printed
    // as expected over the same window: texts, places and colours.
    // With whole, the rows after the list must print nothing; otherwise only
    // the rows listed are compared.
    static void expectrows(const std::vector<zu_testtreerow> &rows, bool whole = true)
    {
        zu_twbwindow *w = ptr_tvelkoran.leftwindow;
        ASSERT_NE(w, nullptr);
        int x0 = 0, y0 = 0, visible = 0;
        treebox(&x0, &y0, &visible);
        const int width = zu_winbox_windowgetsizexressource(w, "Tree") - 8;
        zu_velkoran_display(0);
        std::vector<uint32_t> shown;
        for (int k = 0; k < visible; k++)
            shown.push_back(zu_testscreenchecksum(x0, y0 + 12 * k, width, 12));
        zu_winbox_windowdisplay(w);
        const int item = zu_bitmap_pixelconvert24to16(0, 64, 128);
        for (int k = 0; k < visible && k < (int)rows.size(); k++)
            zu_winbox_printfont(rows[k].text.c_str(), x0, y0 + 12 * k, 1, rows[k].heading ? 0 : item);
        for (int k = 0; k < visible && (whole || k < (int)rows.size()); k++) {
            const std::string want = k < (int)rows.size() ? "\"" + rows[k].text + "\"" : "nothing";
            EXPECT_EQ(shown[k], zu_testscreenchecksum(x0, y0 + 12 * k, width, 12))
                << "shown row " << k << " is not " << want << "; screen: " << zu_testdumpscreen("tree");
        }
    }
    // The four top headings open, all below them closed, nothing loaded.
    static std::vector<zu_testtreerow> emptyrows()
    {
        std::vector<zu_testtreerow> rows = {zu_testheading("- Project"), zu_testheading("  + Basic"),
                                            zu_testheading("- Base")};
        for (const char *h : {"Name", "Material", "Sector", "Object", "Portal", "Occluder", "Model", "Actor", "Light",
                              "Shadow", "Bundle", "Bitmap", "Eventbox", "Path", "Pathfind"})
            rows.push_back(zu_testheading(std::string("  + ") + h));
        rows.push_back(zu_testheading("- World"));
        for (const char *h : {"Name", "Material", "Sector", "Object", "Portal", "Occluder"})
            rows.push_back(zu_testheading(std::string("  + ") + h));
        rows.push_back(zu_testheading("- Scene"));
        for (const char *h : {"Name", "Material", "Object"})
            rows.push_back(zu_testheading(std::string("  + ") + h));
        return rows;
    }
};
