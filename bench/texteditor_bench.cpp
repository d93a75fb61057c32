// The text editor: what one pass draws on a 1024 x 768 screen (the window,
// the cursor line, the visible text in syntax colours and the pictures) of
// a 300-line script with pictures, against SDL's software surfaces
// composing the same window, rectangles, glyphs and pictures.
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_bitmap.h"
#include "zu_screen.h"
#include "zu_winbox.h"
#include "zu_winbox_texteditor.h"
#include "../platform/zu_platform.h"

#include <string>
#include <vector>

namespace {

constexpr int SW = 1024, SH = 768, LINES = 300, PW = 160, PH = 96;
// Lines that carry a picture: three in the first screen, the rest below.
constexpr int PICTURELINES[] = {4, 22, 40, 120, 200, 280};

std::string scriptline(int i)
{
    switch (i % 6) {
    case 0:
        return "function step" + std::to_string(i) + "(count, speed)   // moves the actor once";
    case 1:
        return "    var position = position + speed * 16 - " + std::to_string(i * 7);
    case 2:
        return "    print(\"frame \" + count + \" of the level\", 'a')";
    case 3:
        return "    if (position > 1024) { position = 0; count = count + 1; }";
    case 4:
        return "    /* the sector the actor stands in */ sector = findsector(position)";
    default:
        return "end";
    }
}

zu_tbitmap *picture(int n)
{
    zu_tbitmap *p = zu_bitmap_create(("picture" + std::to_string(n)).c_str(), PW, PH, 16);
    if (p == nullptr) return nullptr;
    auto *px = static_cast<uint16_t *>(zu_bitmap_getpicture(p));
    for (int y = 0; y < PH; y++)
        for (int x = 0; x < PW; x++)
            px[y * PW + x] = (uint16_t)zu_bitmap_pixelconvert24to16(x * 255 / PW, y * 255 / PH, n * 40);
    return p;
}

zu_twbtexteditor *document()
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    int next = 0;
    for (int i = 0; i < LINES; i++) {
        int num = -1;
        if (next < (int)std::size(PICTURELINES) && PICTURELINES[next] == i) {
            num = zu_winbox_texteditorinsertbitmap(d, picture(next));
            next++;
        }
        zu_winbox_texteditorinsertline(d, scriptline(i).c_str(), -1, num, -1);
    }
    return d;
}

// The engine, the screen and the editor open on the document, for one
// benchmark.
struct teditor {
    zu_benchengine engine{64 << 20};
    zu_benchscreen screen{SW, SH};
    zu_twbtexteditor *doc = nullptr;
    ttexteditorstate *ed = nullptr;
    bool open(benchmark::State &state)
    {
        if (zu_benchinstalltoolkit()) {
            doc = document();
            ed = zu_winbox_texteditoropen("Bench", doc, -1, -1, -1, -1, 0);
        }
        if (ed == nullptr) state.SkipWithError("the editor did not open");
        return ed != nullptr;
    }
    ~teditor()
    {
        if (ed != nullptr) zu_winbox_texteditorfinish(ed, &doc);
        if (doc != nullptr) zu_winbox_texteditorfree(doc);
        zu_winbox_uninstall();
    }
};

void BM_TextEditorPass(benchmark::State &state)
{
    teditor t;
    if (!t.open(state)) return;
    for (auto _ : state) {
        zu_winbox_texteditordraw(t.ed);
        benchmark::DoNotOptimize(t.screen.pixels.data());
    }
    state.counters["lines"] = t.ed->nbchary;
    state.counters["columns"] = t.ed->nbcharx + 1;
}

// Colour classes of a character as the editor's colouring tells them
// apart (letters, digits, other), so SDL changes its modulation as often.
int colourclass(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return 0;
    if (c >= '0' && c <= '9') return 1;
    return 2;
}

// The same picture for SDL: the window as one 16-bit picture, the text box
// and the cursor line as fills, each visible character as a glyph blit in
// runs of one colour, the visible parts of the pictures as 16-bit blits.
void BM_TextEditorPassSDL(benchmark::State &state)
{
    teditor t;
    if (!t.open(state)) return;
    zu_twbwindow *w = t.ed->window;
    int wx = w->posx, wy = w->posy, ww = w->sizex + 2 * w->headsizex, wh = w->sizey + w->headsizey;
    int ox = zu_winbox_windowgetrealposxressource(w, "Editor"), oy = zu_winbox_windowgetrealposyressource(w, "Editor");
    int bw = zu_winbox_windowgetsizexressource(w, "Editor"), bh = zu_winbox_windowgetsizeyressource(w, "Editor");
    int cw = zu_winbox_getfontsizex(1), ch = zu_winbox_getfontsizey(1);
    int nbcharx = t.ed->nbcharx, nbchary = t.ed->nbchary;
    std::vector<int> fills = {ox, oy, bw, bh, ox + 3, oy + 3, (nbcharx + 1) * cw, ch};
    // Glyph runs: colour class, then the rectangles.
    std::vector<std::vector<int>> runs;
    std::vector<int> runclass;
    for (int i = 0; i < nbchary && i < LINES; i++) {
        std::string text = scriptline(i);
        for (int k = 0; k < (int)text.size() && k <= nbcharx; k++) {
            int c = colourclass(text[k]);
            if (runs.empty() || runclass.back() != c || k == 0) {
                runs.emplace_back();
                runclass.push_back(c);
            }
            int g = (unsigned char)text[k] - 32;
            runs.back().insert(runs.back().end(), {g % 16 * 8, g / 16 * 12, 8, 12, ox + 3 + k * cw, oy + 3 + i * ch});
        }
    }
    std::vector<uint16_t> window((size_t)ww * wh, 0xC618), pictures((size_t)PW * PH, 0x7BEF);
    std::vector<uint32_t> atlas(128 * 96);
    for (size_t i = 0; i < atlas.size(); i++)
        atlas[i] = (i * 7 % 3) == 0 ? 0xFFFFFFFF : 0x00FFFFFF;
    void *win = zu_platform_benchblitbegin(window.data(), ww, wh, 16, nullptr, t.screen.pixels.data(), SW, SH);
    void *pic = zu_platform_benchblitbegin(pictures.data(), PW, PH, 16, nullptr, t.screen.pixels.data(), SW, SH);
    void *glyphs = zu_platform_benchglyphbegin(atlas.data(), 128, 96, t.screen.pixels.data(), SW, SH);
    if (win == nullptr || pic == nullptr || glyphs == nullptr) {
        state.SkipWithError("no SDL surfaces");
    } else {
        static const int rgb[3][3] = {{0, 0, 0}, {248, 0, 0}, {0, 0, 248}};
        int bottom = oy + 3 + bh - 7;
        for (auto _ : state) {
            zu_platform_benchblitrect(win, 0, 0, ww, wh, wx, wy);
            zu_platform_benchglyphfill(glyphs, fills.data(), 2, 255, 255, 255);
            for (int line : PICTURELINES) {
                int y = oy + 3 + line * ch, h = bottom - y + 1 < PH ? bottom - y + 1 : PH;
                if (line < nbchary && h > 0) zu_platform_benchblitrect(pic, 0, 0, PW, h, ox + 3 + (bw - PW - 6) / 2, y);
            }
            for (size_t r = 0; r < runs.size(); r++) {
                const int *c = rgb[runclass[r]];
                zu_platform_benchglyphframe(glyphs, runs[r].data(), (int)runs[r].size() / 6, 255, c[0], c[1], c[2]);
            }
            benchmark::DoNotOptimize(t.screen.pixels.data());
        }
    }
    size_t n = 0;
    for (const auto &r : runs)
        n += r.size() / 6;
    state.counters["glyphs"] = (double)n;
    zu_platform_benchglyphend(glyphs);
    zu_platform_benchblitend(pic);
    zu_platform_benchblitend(win);
}

} // namespace

BENCHMARK(BM_TextEditorPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextEditorPassSDL)->Unit(benchmark::kMicrosecond);
