// The window toolkit: one display pass of a large dialog (about 600 x 470
// pixels, 30 controls with their texts) and a screen of 8 x 12 glyphs,
// against SDL's software surfaces composing the same rectangles and glyph
// blits (SDL_FillRect, SDL_BlitSurface with colour modulation).
#include <benchmark/benchmark.h>

#include "zu_bench.h"
#include "zu_screen.h"
#include "zu_winbox.h"
#include "../platform/zu_platform.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both sides divide evenly into 8 x 12 cells: 1024 / 8 = 128 columns and 768 / 12 = 64 rows, so a
// full screen is 8192 glyphs with no partial cell at an edge.
constexpr int SW = 1024, SH = 768;

// Points the global screen at a private 16-bit buffer for the life of one benchmark. The old state
// is copied in the initialiser list, before the constructor body overwrites it, and the destructor
// puts it back before the vector is freed, so the global does not keep a pointer to dead pixels.
struct benchscreen {
    std::vector<uint16_t> pixels = std::vector<uint16_t>((size_t)SW * SH);
    tscreen saved;
    benchscreen() : saved(ptr_tscreen)
    {
        ptr_tscreen.current.sizex = SW;
        ptr_tscreen.current.sizey = SH;
        ptr_tscreen.buffer = pixels.data();
    }
    ~benchscreen() { ptr_tscreen = saved; }
};

// The toolkit with the bundled skin's colours.
bool installtoolkit() { return zu_benchinstalltoolkit() && zu_winbox_getcolor3() == 0xC618; }

struct tdialog {
    zu_twbwindow *window = nullptr;
    // Each check box is given the address of its own entry here, so the struct must stay in place
    // until the window is killed.
    int32_t flags[10] = {};
    std::vector<std::string> texts;
    std::vector<int> boxes; // x, y, w, h of each control, in screen pixels
};

// 300 x 235 units (600 x 470 pixels): 10 texts, 10 check boxes, 5 buttons,
// 5 boxes.
void makedialog(tdialog &d)
{
    d.window = zu_winbox_windowcreate(
        "Bench", zu_winbox_windowcreatebitmap("Bench", 300, 235, nullptr, 0x4208, 0x8410, 0xC618), nullptr, 0, -1, -1);
    for (int i = 0; i < 10; i++) {
        std::string name = "t" + std::to_string(i), text = "Setting number " + std::to_string(i) + " of the dialog";
        d.texts.push_back(text);
        zu_winbox_windowcreatetextressource(d.window, name.c_str(), text.c_str(), 4, 4 + i * 11, 0);
        name = "c" + std::to_string(i);
        text = "Option " + std::to_string(i);
        d.texts.push_back(text);
        zu_winbox_windowcreatecheckboxressource(d.window, name.c_str(), text.c_str(), 160, 4 + i * 11, 1, 0,
                                                &d.flags[i], 0);
    }
    // The fifth column starts at 4 + 4 * 58 = 236 and ends at 290, inside the 300 units. The boxes
    // span 130 to 190 and the buttons 200 to 214, below the last text row at 4 + 9 * 11 = 103.
    for (int i = 0; i < 5; i++) {
        std::string name = "b" + std::to_string(i), text = "Button " + std::to_string(i);
        d.texts.push_back(text);
        zu_winbox_windowcreatesimplebuttonressource(d.window, name.c_str(), text.c_str(), 4 + i * 58, 200, 54, 14, 0);
        name = "x" + std::to_string(i);
        zu_winbox_windowcreateboxressource(d.window, name.c_str(), "", 4 + i * 58, 130, 54, 60, 0);
    }
    const char *prefixes[] = {"t", "c", "b", "x"};
    for (const char *p : prefixes)
        for (int i = 0; i < 10; i++) {
            std::string name = p + std::to_string(i);
            // Ten names are asked for under each prefix, but buttons and boxes stop at 4. A name
            // that reports no positive width adds nothing to the list.
            if (zu_winbox_windowgetsizexressource(d.window, name.c_str()) <= 0) continue;
            d.boxes.insert(d.boxes.end(), {zu_winbox_windowgetrealposxressource(d.window, name.c_str()),
                                           zu_winbox_windowgetrealposyressource(d.window, name.c_str()),
                                           zu_winbox_windowgetsizexressource(d.window, name.c_str()),
                                           zu_winbox_windowgetsizeyressource(d.window, name.c_str())});
        }
}

void BM_ToolkitDialogDisplay(benchmark::State &state)
{
    // Declared before the screen, so it is destroyed after it: the global screen is restored while
    // the engine still exists.
    zu_benchengine e(32 << 20);
    benchscreen screen;
    if (!installtoolkit()) {
        state.SkipWithError("the toolkit did not install");
        return;
    }
    tdialog d;
    makedialog(d);
    if (d.window == nullptr) {
        state.SkipWithError("no dialog");
        return;
    }
    for (auto _ : state) {
        zu_winbox_windowdisplay(d.window);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.counters["controls"] = (double)(d.boxes.size() / 4);
    // The window goes before the toolkit that made it, and both go before the destructors of the
    // screen and the engine run.
    zu_winbox_windowkill(d.window);
    zu_winbox_uninstall();
}

// The same composition through SDL: the window's area, its header, each
// control's rectangle and each character of its text as an 8 x 12 glyph,
// taken from the same dialog.
void BM_ToolkitDialogSDL(benchmark::State &state)
{
    zu_benchengine e(32 << 20);
    benchscreen screen;
    if (!installtoolkit()) {
        state.SkipWithError("the toolkit did not install");
        return;
    }
    tdialog d;
    makedialog(d);
    if (d.window == nullptr) {
        state.SkipWithError("no dialog");
        return;
    }
    // The whole window comes first, its header second and the controls last, since later
    // rectangles paint over earlier ones. The header's height is added because sizey does not
    // include it.
    std::vector<int> boxes = {d.window->posx, d.window->posy, d.window->sizex, d.window->sizey + d.window->headsizey,
                              d.window->posx, d.window->posy, d.window->sizex, d.window->headsizey};
    boxes.insert(boxes.end(), d.boxes.begin(), d.boxes.end());
    // Six ints a glyph: x, y, width and height in the atlas, then x and y on the screen. The cell
    // follows from the character's place in its text, not from its code: place 17 gives column 1,
    // row 1, so (8, 12).
    std::vector<int> glyphs;
    size_t n = 0;
    for (size_t i = 0; i + 3 < d.boxes.size() && n < d.texts.size(); i += 4, n++)
        for (size_t k = 0; k < d.texts[n].size(); k++)
            glyphs.insert(glyphs.end(),
                          {(int)(k % 16) * 8, (int)(k / 16 % 8) * 12, 8, 12, d.boxes[i] + (int)k * 8, d.boxes[i + 1]});
    // The geometry is now held in plain ints, so the toolkit can go before timing starts. The
    // window's fields must be read above this line.
    zu_winbox_windowkill(d.window);
    zu_winbox_uninstall();
    // 128 x 96 holds 16 x 8 cells of 8 x 12. Every cell is solid white, so the choice of cell does
    // not change the pixels drawn.
    std::vector<uint32_t> atlas(128 * 96, 0xFFFFFFFF);
    void *b = zu_platform_benchglyphbegin(atlas.data(), 128, 96, screen.pixels.data(), SW, SH);
    if (b == nullptr) {
        state.SkipWithError("no SDL surfaces");
        return;
    }
    for (auto _ : state) {
        // 192, 192, 192 is the skin colour 0xC618 read as 5-6-5 bits: 24 * 8, 48 * 4 and 24 * 8.
        zu_platform_benchglyphfill(b, boxes.data(), (int)boxes.size() / 4, 192, 192, 192);
        zu_platform_benchglyphframe(b, glyphs.data(), (int)glyphs.size() / 6, 255, 0, 0, 0);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.counters["glyphs"] = (double)(glyphs.size() / 6);
    // The handle was given pointers to the atlas and the screen's pixels, so it is ended while
    // both still exist.
    zu_platform_benchglyphend(b);
}

void BM_ToolkitGlyphScreen(benchmark::State &state)
{
    zu_benchengine e(32 << 20);
    benchscreen screen;
    if (!installtoolkit()) {
        state.SkipWithError("the toolkit did not install");
        return;
    }
    // One character per column, codes 33 to 122 and then again from 33: column 89 gets 122, column
    // 90 gets 33. No zero occurs, so c_str() passes the full 128 characters.
    std::string row(SW / 8, 'a');
    for (size_t i = 0; i < row.size(); i++)
        row[i] = (char)(33 + i % 90);
    for (auto _ : state) {
        for (int y = 0; y + 12 <= SH; y += 12)
            zu_winbox_printfont(row.c_str(), 0, y, 1, 0xFFFF);
        benchmark::DoNotOptimize(screen.pixels.data());
    }
    state.counters["glyphs"] = (double)(row.size() * (SH / 12));
    zu_winbox_uninstall();
}

void BM_ToolkitGlyphScreenSDL(benchmark::State &state)
{
    // A local buffer is enough here, as neither the engine nor the global screen takes part.
    std::vector<uint16_t> pixels((size_t)SW * SH);
    std::vector<uint32_t> atlas(128 * 96, 0xFFFFFFFF);
    void *b = zu_platform_benchglyphbegin(atlas.data(), 128, 96, pixels.data(), SW, SH);
    if (b == nullptr) {
        state.SkipWithError("no SDL surfaces");
        return;
    }
    std::vector<int> glyphs;
    for (int y = 0; y + 12 <= SH; y += 12)
        for (int x = 0; x + 8 <= SW; x += 8) {
            // The same cycle of 90 as the toolkit's row: x = 720 is column 90 and gives cell 0
            // again. The highest cell, 89, lies in atlas row 5, so the row needs no wrapping.
            int k = (x / 8) % 90;
            glyphs.insert(glyphs.end(), {(k % 16) * 8, (k / 16) * 12, 8, 12, x, y});
        }
    for (auto _ : state) {
        zu_platform_benchglyphframe(b, glyphs.data(), (int)glyphs.size() / 6, 255, 255, 255, 255);
        benchmark::DoNotOptimize(pixels.data());
    }
    zu_platform_benchglyphend(b);
}

} // namespace

BENCHMARK(BM_ToolkitDialogDisplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitDialogSDL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitGlyphScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolkitGlyphScreenSDL)->Unit(benchmark::kMicrosecond);
