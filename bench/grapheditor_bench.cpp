// The graph display: one pass of a graph of 2,000 nodes and 4,000 labelled
// links on a 1024 x 768 screen, against SDL's software renderer drawing the
// same lines, boxes and glyphs (the toolkit font's cells, modulated and
// blended) into an RGB565 surface, side by side in every iteration.
// Counters: wall and CPU milliseconds per pass of both, the ratio of the
// engine's to SDL's (the goal is at most 1.5), the shapes SDL draws, the
// share of each picture that is not background, and the share of pixels on
// which the two pictures differ by more than one RGB565 step (lines may
// round the other way; a large share would mean that they do not draw the
// same picture).
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_grapheditor.h"
#include "zu_screen.h"
#include "zu_winbox.h"
#include "../platform/zu_platform.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int SW = 1024, SH = 768, NBNODE = 2000, NBLINK = 4000, STRIP = 12, CUT = 30;

// Nodes spread over the screen with names and types of ten to twenty
// characters, two links from each to other nodes, each link named.
zu_tgrapheditor *makegraph()
{
    zu_tgrapheditor *g = zu_grapheditor_new();
    uint32_t seed = 2024;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int i = 0; i < NBNODE; i++) {
        zu_grapheditor_insertnode(g);
        zu_tgrapheditornode *n = zu_grapheditor_getindexednode(g, i);
        zu_grapheditor_nodesetname(n, ("state " + std::to_string(i) + " of the door").c_str());
        zu_grapheditor_nodesettype(n, ("kind " + std::to_string(i % 37)).c_str());
        zu_grapheditor_nodesetpos(n, next(SW - 128), next(SH - STRIP - 32));
        zu_grapheditor_nodesetcolor(n, 255, 64 + next(192), 64 + next(192), 64 + next(192));
    }
    for (int k = 0; k < NBLINK; k++) {
        int from = k % NBNODE, to = (from + 1 + next(NBNODE - 1)) % NBNODE;
        zu_tgrapheditornode *n = zu_grapheditor_getindexednode(g, from);
        zu_grapheditor_nodeinsertlink(g, n, to);
        zu_tgrapheditorlink *l = zu_grapheditor_nodegetindexedlink(n, zu_grapheditor_nodegetnblink(n) - 1);
        zu_grapheditor_linksetname(l, ("go " + std::to_string(k)).c_str());
        zu_grapheditor_linksetcolor(l, 255, next(256), next(256), next(256));
    }
    return g;
}

// The shapes of one pass, in the display's order and geometry.
struct tshapes {
    std::vector<zu_tplatformbenchshape> list;
    const twinboxfont *font;

    void add(int kind, int color, float x, float y, float x2, float y2, int sx = 0, int sy = 0)
    {
        zu_tplatformbenchshape s = {};
        s.kind = kind;
        s.alpha = 255;
        s.red = (uint8_t)((color >> 16) & 255), s.green = (uint8_t)((color >> 8) & 255),
        s.blue = (uint8_t)(color & 255);
        s.x = x, s.y = y, s.x2 = x2, s.y2 = y2, s.sx = sx, s.sy = sy;
        list.push_back(s);
    }
    // Text in a toolkit palette colour (RGB565), cell by cell as the
    // toolkit prints it.
    void text(const char *t, int x, int y, int color565)
    {
        int rgb = (((color565 >> 8) & 0xF8) << 16) | (((color565 >> 3) & 0xFC) << 8) | ((color565 << 3) & 0xF8);
        int perrow = font->bitmap->sizex / font->sizex;
        for (int i = 0; i < CUT && t[i] != 0; i++) {
            int c = (signed char)t[i];
            c = c >= 32 && c <= 127 ? c : '.';
            int g = c - 32;
            add(ZU_PLATFORM_BENCHGLYPH, rgb, (float)x, (float)y, (float)font->sizex, (float)font->sizey,
                g % perrow * font->sizex, g / perrow * font->sizey);
            x += font->width[c];
        }
    }
};

int rgb(const int32_t *argb) { return (argb[1] << 16) | (argb[2] << 8) | argb[3]; }

tshapes makeshapes(zu_tgrapheditor *g)
{
    tshapes s;
    s.font = zu_winbox_getfont(0);
    s.add(ZU_PLATFORM_BENCHBOX, 0xFFFFFF, 0, 0, SW, SH);
    for (int i = 0; i < zu_grapheditor_getnbnode(g); i++) {
        const zu_tgrapheditornode *a = zu_grapheditor_getindexednode(g, i);
        for (int k = 0; k < a->nblink; k++) {
            const zu_tgrapheditorlink &l = a->link[k];
            const zu_tgrapheditornode *b = zu_grapheditor_getindexednode(g, l.target);
            int c = rgb(l.color);
            s.add(ZU_PLATFORM_BENCHLINE, c, (float)(a->posx + 64), (float)(a->posy + 16 + STRIP), (float)(b->posx + 64),
                  (float)(b->posy + 16 + STRIP));
            float dx = (float)(a->posx - b->posx), dy = (float)(a->posy - b->posy);
            float len = zu_driver_sqrt(dx * dx + dy * dy);
            if (len != 0.0f) dx /= len, dy /= len;
            int mx = (a->posx + b->posx) >> 1, my = (a->posy + b->posy) >> 1;
            float tx = (float)(mx + 64), ty = (float)(my + 28);
            s.add(ZU_PLATFORM_BENCHLINE, c, tx, ty, mx + 5 * dx + 5 * dy + 64, my + 5 * dy - 5 * dx + 28);
            s.add(ZU_PLATFORM_BENCHLINE, c, tx, ty, mx + 5 * dx - 5 * dy + 64, my + 5 * dx + 5 * dy + 28);
            s.text(l.name, mx + 74, my + 28, zu_winbox_getcolor0());
        }
    }
    for (int i = 0; i < zu_grapheditor_getnbnode(g); i++) {
        const zu_tgrapheditornode *n = zu_grapheditor_getindexednode(g, i);
        int x = n->posx, y = n->posy + STRIP;
        s.add(ZU_PLATFORM_BENCHBOX, rgb(n->color), (float)x, (float)y, 128, 32);
        s.add(ZU_PLATFORM_BENCHBOX, 0xFFFFFF, (float)(x + 1), (float)(y + 17), 126, 14);
        s.text(n->name, x + 2, y + 6, zu_winbox_getcolor4());
        s.text(n->type, x + 2, y + 20, zu_winbox_getcolor0());
    }
    return s;
}

// The toolkit font's sheet as ARGB8888 words for SDL's atlas.
std::vector<uint32_t> atlas(const twinboxfont *f)
{
    zu_tbitmap *b = f->bitmap;
    std::vector<uint32_t> out((size_t)b->sizex * b->sizey);
    for (int y = 0; y < b->sizey; y++)
        for (int x = 0; x < b->sizex; x++) {
            int a = 0, r = 0, g = 0, bl = 0;
            zu_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
            out[(size_t)y * b->sizex + x] = (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)bl;
        }
    return out;
}

// Pixels that are not the white background.
double inked(const std::vector<uint16_t> &a)
{
    size_t n = 0;
    for (uint16_t p : a)
        n += p != 0xFFFF;
    return (double)n / (double)a.size();
}

// Pixels whose colours differ by more than one step in a channel.
double differing(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) {
        int d[3] = {(a[i] >> 11) - (b[i] >> 11), ((a[i] >> 5) & 63) - ((b[i] >> 5) & 63), (a[i] & 31) - (b[i] & 31)};
        n += std::abs(d[0]) > 1 || std::abs(d[1]) > 1 || std::abs(d[2]) > 1;
    }
    return (double)n / (double)a.size();
}

void BM_GraphDisplayAgainstSdlRenderer(benchmark::State &state)
{
    zu_benchengine e(64 << 20);
    zu_benchscreen screen(SW, SH);
    if (!zu_benchinstalltoolkit() || zu_winbox_getfont(0) == nullptr) {
        state.SkipWithError("no toolkit");
        return;
    }
    zu_tgrapheditor *g = makegraph();
    tshapes shapes = makeshapes(g);
    std::vector<uint32_t> sheet = atlas(shapes.font);
    std::vector<uint16_t> peer((size_t)SW * SH);
    void *sdl = zu_platform_benchrenderbegin(peer.data(), SW, SH, sheet.data(), shapes.font->bitmap->sizex,
                                             shapes.font->bitmap->sizey);
    if (sdl == nullptr) {
        state.SkipWithError("no SDL software renderer");
        zu_grapheditor_free(g);
        zu_winbox_uninstall();
        return;
    }
    zu_benchtwosides t;
    for (auto _ : state) {
        t.mark();
        zu_grapheditor_display(g);
        t.engine();
        zu_platform_benchrenderframe(sdl, shapes.list.data(), (int)shapes.list.size());
        t.peer();
    }
    t.counters(state, "sdl");
    state.counters["shapes"] = (double)shapes.list.size();
    state.counters["differing"] = differing(screen.pixels, peer);
    state.counters["engine_inked"] = inked(screen.pixels);
    state.counters["sdl_inked"] = inked(peer);
    zu_platform_benchrenderend(sdl);
    zu_grapheditor_free(g);
    zu_winbox_uninstall();
}
BENCHMARK(BM_GraphDisplayAgainstSdlRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
