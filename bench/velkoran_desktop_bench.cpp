// The authoring desktop: one pass without refresh (zu_velkoran_display(0):
// the tree window with the rows it shows and the console strip) over a base
// of 5,000 objects with every heading open, the tree scrolled into the
// middle of the rows, on a 1024 x 768 screen; against SDL's software
// surfaces composing the same: both windows' and their controls'
// rectangles (SDL_FillRect) and, for every row shown and every strip line,
// as many 8 x 12 glyph blits as the row can show at most (SDL_BlitSurface
// with colour modulation), side by side in every iteration. Counters: wall
// and CPU milliseconds of both and their ratio (the goal is at most 2.0; a
// run that misses it reports an error), the rows counted and the glyphs
// SDL blits. The rows above and below the window are only counted, so the
// pass must not grow with the base.
#include <benchmark/benchmark.h>

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_eventbox.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_path.h"
#include "zu_pathfind.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"
#include "../platform/zu_platform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int SW = 1024, SH = 768;

// 5,000 objects: 1,000 sector objects in 10 sectors, 1,000 actors on one
// model, 1,000 lights, 1,000 event boxes, 500 paths and 500 graphs.
zu_tbase *makebase()
{
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "bench");
    zu_tworld3d *world = zu_world3d_new("bench");
    for (int s = 0; s < 10; s++) {
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, ("sector" + std::to_string(s)).c_str());
        for (int i = 0; i < 100; i++)
            zu_scn3d_createbox(scene, ("object" + std::to_string(i)).c_str(), 20.0f * (float)i, 0, 100.0f * (float)s,
                               5, 5, 5, 0, 2, 255, 100, 100, 100);
        zu_world3d_insertsector(world, scene);
    }
    zu_base_insertworld3d(base, world);
    zu_base_insertmodel(base, "body");
    for (int i = 0; i < 1000; i++) {
        const std::string n = std::to_string(i);
        zu_base_insertactor(base, ("actor" + n).c_str(), 0, 0, 0, 0, 0, 0, 0);
        zu_base_insertlight(base, ("light" + n).c_str());
        zu_teventbox *box = zu_eventbox_new();
        zu_eventbox_setname(box, ("box" + n).c_str());
        zu_base_inserteventbox(base, box);
        if (i < 500) {
            zu_tpath *path = zu_path_new();
            zu_path_setname(path, ("path" + n).c_str());
            zu_base_insertpath(base, path);
            zu_tpathfind *graph = zu_pathfind_new();
            zu_pathfind_setname(graph, ("graph" + n).c_str());
            zu_base_insertpathfind(base, graph);
        }
    }
    return base;
}

// The desktop's two windows with its narrow layout, as its first pass
// makes them.
void makewindows()
{
    tvelkoran &v = ptr_tvelkoran;
    static int32_t low = 0, high = 504, vertical = 0, horizontal = 0;
    const int c1 = zu_winbox_getcolor1(), c2 = zu_winbox_getcolor2(), c3 = zu_winbox_getcolor3();
    v.leftwindow = zu_winbox_windowcreate(
        "Leftmenu", zu_winbox_windowcreatebitmap("Leftmenu", 85, (SH - 19) >> 1, nullptr, c1, c2, c3), nullptr, 7, 0, 19);
    zu_winbox_windowcreatebuttonressource(v.leftwindow, "Zoom", ">", nullptr, 73, 1, 0, 0, 0);
    zu_winbox_windowcreatevscrollerressource(v.leftwindow, "Vscroller", "", 73, 14, &low, &v.treenbrow, 10,
                                             &v.treefirstrow, &vertical, 0);
    zu_winbox_windowcreatehscrollerressource(v.leftwindow, "Hscroller", "", 1, (SH >> 1) - 22, &low, &high, 10,
                                             &v.treeshiftx, &horizontal, 0);
    zu_winbox_windowcreatewhiteboxressource(v.leftwindow, "Tree", "", 1, 1, 68, (SH >> 1) - 26, 0);
    v.bottomwindow = zu_winbox_windowcreate(
        "Bottommenu", zu_winbox_windowcreatebitmap("Bottommenu", (SW - 172) >> 1, 36, nullptr, c1, c2, c3), nullptr,
        7, 172, SH - 72);
    zu_winbox_windowcreatewhiteboxressource(v.bottomwindow, "Text", "", 2, 2, (SW - 172 - 10) >> 1, 31, 0);
}

void killwindows()
{
    tvelkoran &v = ptr_tvelkoran;
    zu_winbox_windowkill(v.leftwindow);
    zu_winbox_windowkill(v.bottomwindow);
    v.leftwindow = v.bottomwindow = nullptr;
}

// The screen rectangles of a window and its controls.
void rectangles(zu_twbwindow *w, std::vector<int> &boxes)
{
    boxes.insert(boxes.end(), {w->posx, w->posy, w->sizex + 2 * w->headsizex, w->sizey + w->headsizey});
    for (int i = 0; i < w->nbressource; i++) {
        const zu_twbressource &r = w->ptrressource[i];
        boxes.insert(boxes.end(), {zu_winbox_windowgetrealposxressource(w, r.name),
                                   zu_winbox_windowgetrealposyressource(w, r.name), r.sizex, r.sizey});
    }
}

void BM_DesktopPassAgainstSdlGlyphs(benchmark::State &state)
{
    zu_benchengine engine(64 << 20);
    if (zu_velkoran_install(ZU_VELKORAN_EMBEDDEDGAME) == 0) {
        state.SkipWithError("the engine did not install");
        return;
    }
    zu_profile_disable();
    {
        zu_benchscreen screen(SW, SH);
        tvelkoran kept = ptr_tvelkoran;
        tvelkoran &v = ptr_tvelkoran;
        zu_field_setnamedkeyvalue(zu_sys_getfield(), "velkoran_viewmode", "0");
        zu_tbase *base = makebase();
        zu_baseed_setptrbase(base);
        for (int32_t &flag : v.treeexpand)
            flag = 1;
        v.zoom = 0;
        v.treeshiftx = 0;
        v.menubar = nullptr;
        makewindows();
        zu_velkoran_display(0);
        const int rows = v.treenbrow;
        v.treefirstrow = rows / 2;
        const int tx = zu_winbox_windowgetrealposxressource(v.leftwindow, "Tree") + 8;
        const int ty = zu_winbox_windowgetrealposyressource(v.leftwindow, "Tree") + 8;
        const int shown = (zu_winbox_windowgetsizeyressource(v.leftwindow, "Tree") - 12) / 12;
        const int sx = zu_winbox_windowgetrealposxressource(v.bottomwindow, "Text") + 4;
        const int sy = zu_winbox_windowgetrealposyressource(v.bottomwindow, "Text") + 4;
        const int strip = (zu_winbox_windowgetsizexressource(v.bottomwindow, "Text") - 16) / 8 + 1;
        const int gx = zu_winbox_getfontsizex(1), gy = zu_winbox_getfontsizey(1);
        std::vector<int> boxes, glyphs;
        rectangles(v.leftwindow, boxes);
        rectangles(v.bottomwindow, boxes);
        for (int r = 0; r < shown; r++)
            for (int k = 0; k < 16; k++)
                glyphs.insert(glyphs.end(), {(k % 16) * 8, (r % 8) * 12, gx, gy, tx + k * gx, ty + 12 * r});
        for (int l = 0; l < 5; l++)
            for (int k = 0; k < strip && k < 70; k++)
                glyphs.insert(glyphs.end(), {(k % 16) * 8, (l % 8) * 12, gx, gy, sx + k * gx, sy + 12 * l});
        for (int i = 0; i < 5; i++)
            zu_winbox_printconsol("A console line long enough to fill the strip of the desktop from one side");
        std::vector<uint16_t> peer((size_t)SW * SH);
        std::vector<uint32_t> atlas(128 * 96, 0xFFFFFFFF);
        void *sdl = zu_platform_benchglyphbegin(atlas.data(), 128, 96, peer.data(), SW, SH);
        if (sdl == nullptr) {
            state.SkipWithError("no SDL surfaces");
        } else {
            zu_benchtwosides t;
            for (auto _ : state) {
                t.mark();
                zu_velkoran_display(0);
                t.engine();
                zu_platform_benchglyphfill(sdl, boxes.data(), (int)boxes.size() / 4, 192, 192, 192);
                zu_platform_benchglyphframe(sdl, glyphs.data(), (int)glyphs.size() / 6, 255, 0, 64, 128);
                t.peer();
                benchmark::DoNotOptimize(screen.pixels.data());
                benchmark::DoNotOptimize(peer.data());
            }
            const double n = (double)state.iterations(), ratiocpu = t.ratiocpu();
            t.counters(state, "sdl");
            state.counters["rows"] = rows;
            state.counters["glyphs"] = (double)(glyphs.size() / 6);
            if (v.treenbrow != rows) state.SkipWithError("the pass counted another number of rows");
            if (ratiocpu > 2.0) {
                char text[160];
                snprintf(text, sizeof text, "goal missed: the desktop pass takes %.2f x SDL's CPU time (%.3f ms, %.3f ms)",
                         ratiocpu, t.enginecpu / n, t.peercpu / n);
                fprintf(stderr, "%s\n", text);
                state.SkipWithError(text);
            }
            zu_platform_benchglyphend(sdl);
        }
        killwindows();
        zu_baseed_setptrbase(nullptr);
        zu_base_free(base);
        ptr_tvelkoran = kept;
    }
    zu_velkoran_uninstall();
}
BENCHMARK(BM_DesktopPassAgainstSdlGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
