// Base editor scene and world tests: the toolkit harness on a 1024 x 768
// screen in a scratch folder, the kernel's options store, the editor record
// installed; scenes of named boxes made by the engine's own code; and the
// dialogs of the commands answered or closed through injected input.
#pragma once

#include "zu_testwinbox.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_field.h"
#include "zu_material3d.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_world3d.h"
#include "zu_xarray.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ZuBaseedSceneTest : public ZuInFolder<ZuWinboxTest> {
  protected:
    zu_tfield *previous = nullptr;
    zu_tfield *options = nullptr;
    int cache = 0;

    void SetUp() override
    {
        ZuInFolder<ZuWinboxTest>::SetUp();
        previous = zu_sys_getfield();
        options = zu_field_new();
        zu_sys_setfield(options);
        zu_velkoran_updateoption();
        cache = zu_material3d_iscachedtexturememory();
        zu_baseed_install();
    }
    void TearDown() override
    {
        zu_sys_forcetimer(0);
        zu_winbox_clearanswer();
        if (ptr_tbaseed.world3d != nullptr) zu_world3d_free(ptr_tbaseed.world3d);
        ptr_tbaseed.world3d = nullptr;
        zu_tscn3d *scene = ptr_tbaseed.scn3d;
        zu_baseed_setptrscn3d(nullptr);
        if (scene != nullptr) zu_scn3d_free(scene);
        zu_baseed_uninstall();
        zu_material3d_setcachedtexturememory(cache);
        zu_sys_setfield(previous);
        zu_field_free(options);
        ZuInFolder<ZuWinboxTest>::TearDown();
    }

    // A scene of n boxes "o0", "o1", ... along x, one material whose
    // picture "stone.vkp" is also a file of the folder, where the exchange
    // readers find it again.
    static zu_tscn3d *boxes(int n, const char *name = "boxes")
    {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, name);
        zu_tbitmap *picture = zu_bitmap_create("stone.vkp", 8, 8, 16);
        zu_bitmap_saveall(picture, "stone.vkp");
        zu_scn3d_insertmaterial3d(scene, picture, 0);
        for (int i = 0; i < n; i++) {
            std::string o = "o" + std::to_string(i);
            zu_scn3d_createbox(scene, o.c_str(), 100.0f * (float)i, 0, 0, 10, 10, 10, 0, 2, 255, 100, 100, 100);
        }
        return scene;
    }
    static std::vector<std::string> names(zu_tscn3d *scene)
    {
        std::vector<std::string> v;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            v.emplace_back(zu_obj3d_getname(zu_scn3d_getindexedobj3d(scene, i)));
        return v;
    }
    static int faces(zu_tscn3d *scene)
    {
        int n = 0;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            n += zu_obj3d_getnbface(zu_scn3d_getindexedobj3d(scene, i));
        return n;
    }
    static std::vector<int> selection()
    {
        std::vector<int> v;
        zu_txarray *a = ptr_tbaseed.selectionobj3d;
        for (int i = 0; i < zu_xarray_getnbcell(a); i++)
            v.push_back(zu_xarray_getcellint(a, i, 0));
        return v;
    }
    static void select(const std::vector<int> &cells)
    {
        zu_txarray *a = ptr_tbaseed.selectionobj3d;
        zu_xarray_deleteall(a);
        for (int c : cells)
            *static_cast<int32_t *>(zu_xarray_insertcellend(a)) = c;
    }
    // The newest console line and whether it is red.
    static std::string lastline(bool *red = nullptr)
    {
        char text[ZU_WINBOX_CONSOLWIDTH + 1];
        int32_t colour = 0;
        zu_winbox_getconsolline(ZU_WINBOX_CONSOLNBLINE - 1, text, &colour);
        if (red != nullptr) *red = colour == 0xF800;
        return text;
    }
    static void answer(const std::string &a) { zu_winbox_pushanswer(a.c_str()); }
    // Runs f, a command whose long steps pump input through their progress
    // window without waiting for any: those pumps are no starved wait.
    template <typename F> auto quietly(F f)
    {
        idle(100000);
        auto result = f();
        zu_testinput::get().steps.clear();
        return result;
    }
    // Triangles of a scene (the readers join triangle pairs into quads).
    static int triangles(zu_tscn3d *scene)
    {
        int n = 0;
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            n += zu_obj3d_getnbtriangle(zu_scn3d_getindexedobj3d(scene, i));
        return n;
    }
    static void writefile(const std::string &path, const std::string &text)
    {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    static std::string readfile(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // A window of a client picture of cw x ch pixels opened at the default
    // place: its origin and its client origin on the screen.
    struct tplace {
        int x, y, ux, uy, closex, closey;
    };
    tplace placed(int cw, int ch) const
    {
        int hx = ptr_twinbox.winborderleft->sizex, hy = ptr_twinbox.winbutton->sizey;
        tplace p{};
        p.x = (width - cw) >> 1;
        p.y = (height - ch - hy) >> 1;
        p.ux = p.x + hx;
        p.uy = p.y + hy;
        p.closex = p.x + cw + 2 * hx - ptr_twinbox.winbutton->sizex / 4;
        p.closey = p.y + 4;
        return p;
    }
    // The "Selector" list that opens next: its rows (sorted as shown) are
    // copied into rows, then it is closed (a cancel).
    void capturelist(std::vector<std::string> *rows)
    {
        idle(2);
        step([rows] {
            rows->clear();
            for (int i = 0; i < ptr_twinbox.nbselect; i++)
                rows->emplace_back(ptr_twinbox.ptrselect[i].text);
        });
        tplace p = placed(640, 412);
        click(p.closex, p.closey);
    }
    // The editor camera at (x, y, z), turned by ax about x and ay about y.
    static void camera(float x, float y, float z, int ax = 0, int ay = 0)
    {
        ptr_tbaseed.camerapos[0] = x;
        ptr_tbaseed.camerapos[1] = y;
        ptr_tbaseed.camerapos[2] = z;
        ptr_tbaseed.cameraang[0] = ax;
        ptr_tbaseed.cameraang[1] = ay;
        ptr_tbaseed.cameraang[2] = 0;
    }
    // A press at (500, 400) dragged dx pixels across and released, the
    // turn left to run down over the frames after; Escape then ends the view.
    void pointerturn(int dx)
    {
        idle(2);
        press(500, 400);
        idle(2);
        step([dx] { zu_platform_testmouse(ZU_PLATFORM_TOUCHMOVED, 500 + dx, 400); });
        idle(2);
        release(500 + dx, 400);
        idle(30);
        key(0x29);
    }
};

// The scene fixture owning the level a test makes, freed after the test.
class ZuBaseedLevelTest : public ZuBaseedSceneTest {
  protected:
    zu_tbase *base = nullptr;

    void TearDown() override
    {
        if (base != nullptr) zu_base_free(base);
        base = nullptr;
        ZuBaseedSceneTest::TearDown();
    }
};

#define ZU_BASEED_TEST_SIZE ::testing::Values(zu_testscreensize{1024, 768}), zu_testscreensizename
