// The base editor's view on a device screen of a given size: the engine
// installed as the game installs it (options store, toolkit, editor
// record), the desktop's view-frame margins, the 3D engine installed as
// the desktop installs it around its redraws, and a level made by the
// engine's own operations with one of each kind of mark.
#pragma once

#include "zu_testharness.h"
#include "zu_testlevel.h"
#include "zu_testplay.h"
#include "zu_testrooms.h"
#include "zu_testsweep.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_keyboard.h"
#include "zu_light.h"
#include "zu_model.h"
#include "zu_mouse.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zu_testbaseed {

// The desktop's margins with its narrow left menu.
constexpr int TOP = 19, BOTTOM = 72, LEFT = 172, RIGHT = 0;

constexpr uint16_t rgb565(int r, int g, int b) { return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

inline void setoption(const char *key, const char *value)
{
    zu_tfield *options = zu_sys_getfield();
    if (zu_field_getkeyindex(options, key) < 0)
        zu_field_insertkey(options, key, value, "");
    else
        zu_field_setnamedkeyvalue(options, key, value);
}

inline std::string option(const char *key)
{
    const char *v = zu_field_getnamedkeyvalue(zu_sys_getfield(), key);
    return v == nullptr ? std::string("<missing>") : std::string(v);
}

// A level of two rooms with two actors, one path of three keys, a graph of
// two linked nodes, a box and a sphere event box and a light, all made
// through the base's own insert operations.
inline zu_tbase *markedlevel()
{
    zu_tbase *base = zu_testplay::level({}, {{"walker", "", 0.0f, 0.0f, -100.0f}, {"guard", "", 40.0f, 0.0f, -250.0f}});
    zu_model_setcolcylinder(zu_base_getindexedmodel(base, 0), 40.0f, 15.0f);

    zu_tpath *path = zu_path_new();
    zu_path_setname(path, "patrol");
    for (int k = 0; k < 3; k++) {
        zu_path_insertkey(path, k);
        zu_path_setkey(path, k, -60.0f + 60.0f * (float)k, -10.0f, -150.0f, 0, 0, 0);
    }
    zu_base_insertpath(base, path);

    zu_tpathfind *graph = zu_pathfind_new();
    zu_pathfind_setname(graph, "ways");
    for (int k = 0; k < 2; k++) {
        zu_pathfind_insertnode(graph);
        zu_pathfind_setnodename(graph, k, k == 0 ? "near" : "far");
        zu_pathfind_setnodepos(graph, k, 60.0f, -5.0f, -60.0f - 200.0f * (float)k);
        zu_pathfind_setnoderadius(graph, k, 12.0f);
    }
    zu_pathfind_linknode(graph, 0, 1, 8.0f);
    zu_base_insertpathfind(base, graph);

    zu_teventbox *box = zu_eventbox_new();
    zu_eventbox_setname(box, "door");
    zu_eventbox_setfirstpos(box, 0.0f, -30.0f, -100.0f);
    zu_eventbox_setsize(box, 30.0f, 30.0f, 10.0f);
    zu_eventbox_setang(box, 0, 512, 0);
    zu_base_inserteventbox(base, box);
    zu_teventbox *ball = zu_eventbox_new();
    zu_eventbox_setname(ball, "trap");
    zu_eventbox_settype(ball, 1);
    zu_eventbox_setfirstpos(ball, -50.0f, -20.0f, -300.0f);
    zu_eventbox_setradius(ball, 20.0f);
    zu_eventbox_setcollisionid(ball, 3);
    zu_base_inserteventbox(base, ball);

    zu_base_insertlight(base, "lamp");
    zu_tlight *lamp = zu_base_getindexedlight(base, 0);
    zu_light_setfirstpos(lamp, -40.0f, -60.0f, -200.0f);
    zu_light_setradius(lamp, 150.0f);
    return base;
}

// One room of half size 8000 about the origin, whose hidden volume finds
// the editor camera's sector, and, when floor, a slab whose top is the
// plane y = 0 (y points down) reaching 3000 from the axis.
inline zu_tbase *floorlevel(bool floor)
{
    zu_testrooms::tlevel level;
    // The room's own quad hangs high up behind the editor camera.
    level.rooms.push_back({0.0f, 0.0f, 0.0f, 8000.0f, {90, 90, 90}, {0.0f, -6000.0f, 7000.0f}});
    zu_tworld3d *world = zu_testrooms::build(level);
    if (floor) zu_testsweep::block(world, 0, "floor", 0.0f, 3000.0f, 0.0f, 3000.0f);
    zu_testsweep::relink(world);
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "floor");
    zu_base_insertworld3d(base, world);
    return base;
}

} // namespace zu_testbaseed

// The engine as the game installs it on a device screen of the test's size
// (800 x 600 unless a test starts again), software rendering unless a GL
// ES surface is asked for, the desktop's margins in the editor's record.
class ZuBaseedTest : public ::testing::Test {
  protected:
    zu_texternplugin *table = nullptr;
    zu_tbase *base = nullptr;
    int width = 800, height = 600;
    // The kernel's identity texts as they were before the install, which
    // sets them and whose uninstall leaves them: put back at the stop so that
    // later tests in the process see the engine as never installed.
    tvelkoran identity{};

    void start(int w, int h, bool surface)
    {
        width = w, height = h;
        memset(&ptr_tjoystick, 0, sizeof ptr_tjoystick);
        memset(&ptr_tkeyboard, 0, sizeof ptr_tkeyboard);
        zu_platform_testclock(1, zu_testharness::ORIGIN);
        zu_platform_testtilt(1, 0.0f, 0.0f, -1.0f);
        zu_platform_setscreenbounds(w, h);
        if (surface) zu_platform_testsurface(1);
        memcpy(identity.name, ptr_tvelkoran.name, sizeof identity.name);
        memcpy(identity.startupdirectory, ptr_tvelkoran.startupdirectory, sizeof identity.startupdirectory);
        table = zu_driver_start(nullptr, 0x100000, "zu_tests");
        if (surface) zu_platform_testsurface(0);
        zu_driver_setexternplugin(table);
        ASSERT_EQ(zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME), 1);
        zu_sys_setdebugmode(0);
        // A GL surface of the device's portrait shape may come up turned.
        if (!surface || w > h) {
            ASSERT_EQ(zu_screen_getsizex(), w);
            ASSERT_EQ(zu_screen_getsizey(), h);
        }
        width = zu_screen_getsizex(), height = zu_screen_getsizey();
        ptr_tbaseed.topmargin = zu_testbaseed::TOP;
        ptr_tbaseed.bottommargin = zu_testbaseed::BOTTOM;
        ptr_tbaseed.leftmargin = zu_testbaseed::LEFT;
        ptr_tbaseed.rightmargin = zu_testbaseed::RIGHT;
    }
    void stop()
    {
        if (base != nullptr) {
            if (zu_base_isinstalled(base)) zu_base_uninstall(base);
            zu_base_free(base);
            base = nullptr;
        }
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        zu_velkoran_uninstall();
        memcpy(ptr_tvelkoran.name, identity.name, sizeof identity.name);
        memcpy(ptr_tvelkoran.startupdirectory, identity.startupdirectory, sizeof identity.startupdirectory);
        zu_driver_stop(table);
        table = nullptr;
        zu_platform_setscreenbounds(320, 480);
        zu_platform_testtilt(0, 0.0f, 0.0f, 0.0f);
        zu_platform_testclock(0, 0);
    }
    void SetUp() override { start(800, 600, false); }
    void TearDown() override { stop(); }

    uint16_t pixel(int x, int y) const
    {
        return static_cast<const uint16_t *>(zu_screen_getbuffer())[(size_t)y * width + x];
    }
    void fillscreen(uint16_t colour)
    {
        auto *s = static_cast<uint16_t *>(zu_screen_getbuffer());
        for (int i = 0; i < width * height; i++)
            s[i] = colour;
    }
    // One redraw of the desktop: the 3D engine (when not installed yet),
    // the view installed, one frame drawn and the view uninstalled again.
    void redraw(zu_tbase *shown, int eng3dflags = 0)
    {
        if (!ptr_teng3d.installed) zu_velkoran_installeng3d(eng3dflags);
        zu_baseed_installdisplay(shown);
        zu_baseed_display(shown);
        zu_baseed_uninstalldisplay(shown);
    }
    void setviewmode(int mode) { zu_testbaseed::setoption("velkoran_viewmode", std::to_string(mode).c_str()); }
};
